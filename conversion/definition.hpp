// Conversion definition files (zq.fcu, zq.ncu, *.bcu, *.acu): what the four
// conversion definitions have in common.
//
// A definition is a keyed text file read through the shared key-file reader
// (shell/keyfile.hpp): lines cut at 80 characters (255 for parts of *.acu),
// trimmed, kept as written and upper-cased, padded to 5. It is read once per
// run; every selector and section reader answers from the lines in memory
// (the file does not change during a run).
//
//   Definition d = Definition::load(s, "claims.bcu");
//   std::string options = d.optionString(kBcuFlags, {"[FIELDS]"});
//   for (const KeyLine* l : d.configLines({"[FIELDS]"})) ...      // value lines
//   for (const KeyLine* l : d.sectionLines("[FIELDS]")) ...      // FIELD= lines
//   ValueTable t = d.valueTable(kBcuKinds);
//   std::string code = lookupUpper("PATREL", "1", t);
//
// Sections: a header is a line that begins with "[CONFIG]", "[FIELDS]",
// "[RECORDS]", "[SEGMENTS]", "[ELEMENTS]" or "[TABLES]". The option reader
// sees the lines after a "[CONFIG]" header up to the next header that ends
// it (the caller names them: "[FIELDS]", also "[RECORDS]" or "COMMAND=0" for
// some kinds); a later "[CONFIG]" opens it again. Every other reader sees the
// lines from its own header to the end of the file and takes only the lines
// that begin with its keys.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/keyfile.hpp"
#include "platform/text.hpp"

namespace zq::platform { class Session; }

namespace zq::conversion {

using shell::FlagRule;
using shell::KeyLine;

// The option string before a definition is read: 16 letters "A".
inline constexpr std::string_view kBlankOptions = "AAAAAAAAAAAAAAAA";

class Definition {
public:
    Definition() = default;
    // Reads `name` (a name as the system writes it, resolved in the session's
    // current directory). A missing file gives found() false and no lines.
    static Definition load(platform::Session& s, std::string_view name, size_t width = 80);
    static Definition fromText(std::string_view bytes, size_t width = 80);

    bool found() const { return file_.found(); }
    const std::vector<KeyLine>& lines() const { return file_.lines(); }

    // The lines the option reader looks at: after a "[CONFIG]" header until
    // a line that begins with one of `enders` (upper case).
    std::vector<const KeyLine*> configLines(std::initializer_list<std::string_view> enders) const;
    // The lines after the first line that begins with `header`, to the end.
    std::vector<const KeyLine*> sectionLines(std::string_view header) const;

    // The option string: 16 "A", then every flag line of the [CONFIG]
    // section applied in file order (the first matching rule of a line sets
    // its letter; a later line setting the same position wins).
    std::string optionString(std::span<const FlagRule> rules,
                             std::initializer_list<std::string_view> enders) const;

    // The value of the last [CONFIG] line that begins with `key`: the rest
    // of the line, upper-cased, or as written with `keepCase`; trailing
    // blanks removed. `found` (when given) tells whether any line had it.
    std::string lastValue(std::string_view key, std::initializer_list<std::string_view> enders,
                          bool keepCase = false, bool* found = nullptr) const;

private:
    shell::KeyFile file_;
};

// ---- value tables ([TABLES]: KIND=source value,code)

struct TableRow {
    std::string kind;
    std::string source;
    std::string code;
};
using ValueTable = std::vector<TableRow>;

inline constexpr size_t kMaxTableRows = 500;

// The rows of the [TABLES] section whose kind (the text before "=") is one
// of `kinds`, upper-case, at most 500. The source value ends at the first
// comma; the code is the rest of the line with further commas left out.
ValueTable readValueTable(const Definition& d, std::span<const std::string_view> kinds);
// The number of leading rows with a kind.
size_t tableCount(const ValueTable& rows);

// Look-ups: rows in file order; a row matches when its kind begins with
// `kind` and its source value begins with `value`; the first match wins; the
// scan stops at the first row without a kind; "" when nothing matches.
// lookupUpper compares the upper-cased, trimmed value (basic and X12 837
// conversions); lookupStored compares the trimmed value as given (nested
// conversion: small letters find nothing).
std::string lookupUpper(std::string_view kind, std::string_view value, const ValueTable& rows);
std::string lookupStored(std::string_view kind, std::string_view value, const ValueTable& rows);

// ---- code letters shared by the conversions

// Relation code "11" B (self), "12" C (spouse), "13" D (child), "14" E
// (other); anything else A (none).
char relationLetter(std::string_view code);
// Sex code "1" B (male), "2" C (female); anything else: `keep`.
char sexLetter(std::string_view code, char keep);
// Place-of-service code "0000" A, "1001".."1025" B..Z; anything else A.
char posLetter(std::string_view code);
// Type-of-service (and units-type) code "000" A, "101".."125" B..Z; else A.
char tosLetter(std::string_view code);
// Carrier type code "100" A, "101".."119" B..T; anything else: `keep`.
char carrierTypeLetter(std::string_view code, char keep);

// ---- source-file diagnostics of the byte loaders

// "Cfile <ERROR> FC-Open #02", "File : <path>", "1 Control : " ... one value
// a line, as the warning box shows them. `step`: 1 open, 2 seek to end,
// 3 seek to start, 4 seek in the loop, 5 read.
std::vector<std::string> fileErrorLines(int step, int err, std::string_view path);
// "Cfile <ERROR> FC-Fread Control Character # 7", "Position : 12", ...
std::vector<std::string> controlCharLines(unsigned char code, size_t position, std::string_view path);

// ---- small text helpers used by every conversion

using platform::trimmed;
using platform::upperAscii;
// The definition file an entry of a load list names: `fallback` when the
// entry is blank, the entry with `extension` added when it has none.
std::string definitionFileName(std::string_view entry, std::string_view fallback, std::string_view extension);
// A decimal number read from the start of the text (blanks skipped), 0
// when there is none ("12abc" -> 12).
long long leadingNumber(std::string_view s);
using platform::substr1;  // SUBSTR(), counted from 1

}  // namespace zq::conversion
