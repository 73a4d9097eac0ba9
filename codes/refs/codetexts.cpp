/*
 * Parses a file of LIST|CODE|TEXT lines into a two-level map, list name to code to text, and
 * answers lookups from it. loadFrom() builds the path, load() reads the bytes and parse() does the
 * work, so text from memory and text from disk follow the same rules. A line that cannot be used
 * adds a message to the problems and parsing goes on. Lookups differ in how they report a gap:
 * find() gives nullptr, textOr() the code itself, and missingText() words a message for callers
 * that want one.
 */
#include "codes/refs/codetexts.hpp"
#include "codes/refs/x12dict.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zq::codes {

namespace {

// Carriage returns are cut only at the end, which lets files with CR LF line ends parse like those
// with LF. The result is a view into the caller's text.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string missingText(std::string_view code) {
    return std::string(code) + ": no description on file (" + std::string(CodeTexts::fileName) + ")";
}

// "277 STC01-2" is added by hand because no element of the dictionary refers to it.
std::vector<std::string> codeTextLists() {
    std::vector<std::string> out = {"CARC", "RARC"};
    for (const std::string& l : x12TextLists())
        if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    out.push_back("277 STC01-2");
    return out;
}

CodeTexts CodeTexts::parse(std::string_view text, std::string_view name) {
    CodeTexts t;
    size_t lineNo = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so reported numbers match what an
        // editor shows.
        ++lineNo;
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';') continue;
        auto problem = [&](const char* why) {
            t.problems_.push_back(std::string(name) + " line " + std::to_string(lineNo) + ": " + why);
        };
        const size_t bar1 = line.find('|');
        // Without a first bar there is no second one to look for, so both cases end in the same
        // message.
        const size_t bar2 = bar1 == std::string_view::npos ? bar1 : line.find('|', bar1 + 1);
        if (bar2 == std::string_view::npos) {
            problem("not LIST|CODE|TEXT");
            continue;
        }
        const std::string_view list = trimBlanks(line.substr(0, bar1));
        const std::string_view code = trimBlanks(line.substr(bar1 + 1, bar2 - bar1 - 1));
        // Only the first two bars separate fields: "RARC|M100|a|b" gives the text "a|b".
        const std::string_view desc = trimBlanks(line.substr(bar2 + 1));
        if (list.empty()) { problem("no list name"); continue; }
        if (code.empty()) { problem("no code"); continue; }
        if (desc.empty()) { problem("no text"); continue; }
        t.texts_[std::string(list)][std::string(code)] = std::string(desc);
    }
    return t;
}

CodeTexts CodeTexts::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream all;
    all << in.rdbuf();
    // Only the file name is passed on, so messages do not carry the directory.
    return parse(all.str(), file.filename().string());
}

CodeTexts CodeTexts::loadFrom(const std::filesystem::path& dir) {
    return load(dir / std::string(fileName));
}

// The pointer leads into the map and holds only as long as this object does. The inner map has no
// transparent comparison, so the code is copied to a string for the lookup.
const std::string* CodeTexts::find(std::string_view list, std::string_view code) const {
    auto l = texts_.find(list);
    if (l == texts_.end()) return nullptr;
    auto c = l->second.find(std::string(code));
    return c == l->second.end() ? nullptr : &c->second;
}

std::string CodeTexts::textOr(std::string_view list, std::string_view code) const {
    const std::string* t = find(list, code);
    return t ? *t : std::string(code);
}

std::vector<std::pair<std::string, std::string>> CodeTexts::list(std::string_view list) const {
    std::vector<std::pair<std::string, std::string>> out;
    auto l = texts_.find(list);
    if (l == texts_.end()) return out;
    // Map order compares codes as text, so "10" comes before "2".
    out.assign(l->second.begin(), l->second.end());
    return out;
}

}  // namespace zq::codes
