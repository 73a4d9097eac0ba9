// The key-file reader shared by every reader of the system's keyed text
// files: zq.ini, command files (*.cmd), zq.cfg and the conversion
// definitions (zq.fcu, zq.ncu, *.bcu, *.acu).
//
// How a key file is read, the same for all of them:
//   1. The file goes through the text-file loader (shell/textfile.hpp):
//      CR, LF and byte 26 end lines, control bytes are dropped, and each
//      line is cut at the reader's width (80 for zq.ini, zq.cfg and most
//      definitions, 255 for parts of *.acu, 256 for command files). So a
//      value beyond that column is lost, as it always was.
//   2. Each line is trimmed of blanks at both ends and kept in two forms:
//      `text` (case kept) and `upper` (a-z upper-cased). Both are padded
//      with blanks to the minimum length (5) when shorter, so a reader may
//      always look at the first five characters.
//   3. A key matches a line when the upper-cased line STARTS WITH the key
//      (keys are written in upper case, e.g. "CHECKDOB=ON"). Blanks inside
//      a line count: "checkdob = on" is not CHECKDOB=ON. A longer value that
//      starts with a listed one counts as that one (ANALIZER=ONCE is
//      ANALIZER=ON), which is why each reader tests its keys in a fixed
//      order, longer keys first where one is the beginning of another.
//   4. Which of several matching lines counts is the reader's own rule:
//      first match (command files: first(key)), last match (zq.ini and the
//      conversion option lines: apply every line in file order, or
//      last(key)), or all of them (LOADBCU= lines: all(key)).
//
// A typical reader is a short table of rules tested in order:
//
//     static const FlagRule kRules[] = {
//         {"ANALIZER=OFF", 14, 'A'}, {"ANALIZER=ON", 14, 'B'}, ...};
//     KeyFile f = KeyFile::load(session, "zq.ini", 80);
//     for (const KeyLine& l : f) {
//         if (l.startsWith("[SYSTEM]")) { ...; continue; }
//         if (applyFlags(l, kRules, flags)) continue;       // first rule wins
//         if (l.startsWith("DATACOMMUNICATIONS=") && l.size() > 20)
//             program = l.after("DATACOMMUNICATIONS=");    // later lines win
//     }
//
// Section headers with an id ("[X12-I0000123]", "[PROCESSING-S0000000]",
// "[X12837-I0000001]") are read with headerId(prefix): the eight characters
// after the prefix.
#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::shell {

struct TextLoad;

// One line of a key file in the forms the readers test.
struct KeyLine {
    size_t number = 0;    // 1-based record number in the file
    size_t length = 0;    // length after trimming, before padding
    std::string text;     // trimmed, case kept, padded to the minimum length
    std::string upper;    // trimmed, upper-cased, padded to the minimum length

    // LEN() of the tested line: the padded length (never below the pad).
    size_t size() const { return upper.size(); }
    bool blank() const { return length == 0; }
    // The upper-cased line begins with `key` (given in upper case).
    bool startsWith(std::string_view key) const { return std::string_view(upper).starts_with(key); }
    // The whole upper-cased line equals `key` (trailing pad blanks ignored).
    bool is(std::string_view key) const;
    // SUBSTR(line, from, count): 1-based, "" or shorter beyond the end.
    std::string at(size_t from, size_t count = std::string::npos) const;
    std::string atText(size_t from, size_t count = std::string::npos) const;
    // The rest of the line after the first key.size() characters, from the
    // upper-cased line / from the line as written. Padding blanks of short
    // lines stay (callers that test size() first never see them).
    std::string after(std::string_view key) const;
    std::string afterText(std::string_view key) const;
    // Any section header: the line begins with "[".
    bool isHeader() const { return !upper.empty() && upper.front() == '['; }
    // The id of a header "[NAME-id]": the `idLength` characters after
    // `prefix` ("[X12-" -> characters 6 to 13).
    std::string headerId(std::string_view prefix, size_t idLength = 8) const {
        return at(prefix.size() + 1, idLength);
    }
};

class KeyFile {
public:
    KeyFile() = default;
    // Reads a file through the text-file loader, lines cut at `width`
    // (0: no cut). A missing file gives an empty KeyFile with found() false.
    static KeyFile load(const std::filesystem::path& file, size_t width, size_t pad = 5);
    // The same for a name as the system writes it ("zq.ini", "C:\ZQ\RUN.CMD"),
    // resolved in the session's current directory (case-insensitively).
    static KeyFile load(platform::Session& s, std::string_view name, size_t width, size_t pad = 5);
    // From bytes or from lines already loaded.
    static KeyFile fromText(std::string_view bytes, size_t width, size_t pad = 5);
    static KeyFile fromLines(const std::vector<std::string>& lines, size_t pad = 5);

    bool found() const { return found_; }
    // The loader's error text (control bytes dropped, read failures).
    const std::string& errors() const { return errors_; }
    const std::vector<KeyLine>& lines() const { return lines_; }
    auto begin() const { return lines_.begin(); }
    auto end() const { return lines_.end(); }
    size_t size() const { return lines_.size(); }

    // The first / last line that starts with `key`; nullptr when none.
    const KeyLine* first(std::string_view key) const;
    const KeyLine* last(std::string_view key) const;
    // Every line that starts with `key`, in file order.
    std::vector<const KeyLine*> all(std::string_view key) const;

private:
    static KeyFile fromLoad(const TextLoad& load, size_t pad);
    bool found_ = false;
    std::string errors_;
    std::vector<KeyLine> lines_;
};

// Trims, upper-cases and pads one line as KeyFile does.
KeyLine makeKeyLine(std::string_view raw, size_t number = 0, size_t pad = 5);

// The first of `keys` (tested in order) that the line starts with: its
// index, or -1.
int firstKey(const KeyLine& line, std::span<const std::string_view> keys);
int firstKey(const KeyLine& line, std::initializer_list<std::string_view> keys);

// A key that sets one letter of a flag string (a settings string of zq.ini,
// the option string of a conversion definition). `position` is 1-based.
// With `whole` the entire line must equal the key (TOPOFFSET=5 is not taken
// by TOPOFFSET=55).
struct FlagRule {
    std::string_view key;
    int position;
    char letter;
    bool whole = false;
};

// The first rule (in order) that matches the line, or nullptr.
const FlagRule* matchFlag(const KeyLine& line, std::span<const FlagRule> rules);
// Applies the first matching rule: flags[position - 1] = letter, when the
// string is that long (a string never changes its length). Returns the rule
// applied, or nullptr when none matched.
const FlagRule* applyFlags(const KeyLine& line, std::span<const FlagRule> rules, std::string& flags);

}  // namespace zq::shell
