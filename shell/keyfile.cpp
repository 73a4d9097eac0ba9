/*
 * Turns text lines into KeyLines and answers key lookups on them. Text and files pass through the
 * text loader first and then through fromLines, where makeKeyLine trims, pads and upper-cases each
 * line. Lookups return pointers into the KeyFile's own list, so they are valid only while that
 * object lives and is not assigned to. Flag rules are tried in table order, and applyFlags changes
 * the string for the first match alone.
 */
#include "shell/keyfile.hpp"

#include "shell/textfile.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace {

using platform::trimBlanks;

using platform::substr1;

}  // namespace

bool KeyLine::is(std::string_view key) const {
    // Padding has to go before comparing, or a line "ON", stored as "ON" and three blanks, would
    // not equal the key "ON".
    std::string_view u = upper;
    while (!u.empty() && u.back() == ' ') u.remove_suffix(1);
    return u == trimBlanks(key);
}

std::string KeyLine::at(size_t from, size_t count) const { return substr1(upper, from, count); }
std::string KeyLine::atText(size_t from, size_t count) const { return substr1(text, from, count); }
std::string KeyLine::after(std::string_view key) const {
    // Only the key's length is used; whether the line starts with it is for the caller to test
    // first. "DIR=A" after "DIR=" gives "A", and a key as long as the line gives "".
    return key.size() >= upper.size() ? std::string() : upper.substr(key.size());
}
std::string KeyLine::afterText(std::string_view key) const {
    return key.size() >= text.size() ? std::string() : text.substr(key.size());
}

KeyLine makeKeyLine(std::string_view raw, size_t number, size_t pad) {
    KeyLine l;
    l.number = number;
    std::string_view t = trimBlanks(raw);
    // Taken before padding, so blank() can tell an empty line from its five pad blanks.
    l.length = t.size();
    l.text.assign(t);
    if (l.text.size() < pad) l.text.resize(pad, ' ');
    // Copied after padding, so both forms have the same length and a column found in one fits the
    // other.
    l.upper = l.text;
    for (char& c : l.upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return l;
}

KeyFile KeyFile::fromLines(const std::vector<std::string>& lines, size_t pad) {
    KeyFile f;
    f.found_ = true;
    f.lines_.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) f.lines_.push_back(makeKeyLine(lines[i], i + 1, pad));
    return f;
}

KeyFile KeyFile::fromText(std::string_view bytes, size_t width, size_t pad) {
    TextLoad load = splitTextLines(bytes, 1, width);
    KeyFile f = KeyFile::fromLines(load.lines, pad);
    f.errors_ = load.errorText();
    return f;
}

KeyFile KeyFile::fromLoad(const TextLoad& load, size_t pad) {
    // A missing file stays apart from an empty one: both have no lines, but only the empty one has
    // found() true.
    if (!load.found) return {};
    KeyFile f = KeyFile::fromLines(load.lines, pad);
    f.errors_ = load.errorText();
    return f;
}

KeyFile KeyFile::load(const std::filesystem::path& file, size_t width, size_t pad) {
    return fromLoad(loadTextFile(file, 1, width), pad);
}

const KeyLine* KeyFile::first(std::string_view key) const {
    for (const auto& l : lines_) {
        if (l.startsWith(key)) return &l;
    }
    return nullptr;
}

const KeyLine* KeyFile::last(std::string_view key) const {
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (it->startsWith(key)) return &*it;
    }
    return nullptr;
}

std::vector<const KeyLine*> KeyFile::all(std::string_view key) const {
    std::vector<const KeyLine*> out;
    for (const auto& l : lines_) {
        if (l.startsWith(key)) out.push_back(&l);
    }
    return out;
}

int firstKey(const KeyLine& line, std::span<const std::string_view> keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (line.startsWith(keys[i])) return static_cast<int>(i);
    }
    return -1;
}

int firstKey(const KeyLine& line, std::initializer_list<std::string_view> keys) {
    return firstKey(line, std::span<const std::string_view>(keys.begin(), keys.size()));
}

const FlagRule* matchFlag(const KeyLine& line, std::span<const FlagRule> rules) {
    for (const auto& r : rules) {
        if (r.whole ? line.is(r.key) : line.startsWith(r.key)) return &r;
    }
    return nullptr;
}

const FlagRule* applyFlags(const KeyLine& line, std::span<const FlagRule> rules, std::string& flags) {
    const FlagRule* r = matchFlag(line, rules);
    // A position of 0 or beyond the string changes nothing, yet the rule is still returned, so the
    // caller sees the line as matched. Position 14 sets index 13 and needs at least 14 letters.
    if (r && r->position >= 1 && static_cast<size_t>(r->position) <= flags.size()) {
        flags[static_cast<size_t>(r->position) - 1] = r->letter;
    }
    return r;
}

}  // namespace zq::shell
