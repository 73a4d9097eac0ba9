/*
 * Rewrites a definition text in two passes. The first sorts the non-empty lines into three lists:
 * lines that keep their place, FIELD= lines given a new number, and FIELD= lines that cannot take
 * one. The second writes the kept lines and puts both FIELD= lists directly below the first
 * [FIELDS] header. Headers and keys are tested through startsUpper, so their case does not matter.
 */
#include "conversion/beautify.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/text.hpp"

namespace zq::conversion {

namespace {

std::string upper(std::string_view s) { return platform::upperAscii(s); }
std::string trim(std::string_view s) { return platform::trimmedSpace(s); }

bool startsUpper(std::string_view line, std::string_view key) { return upper(trim(line)).starts_with(key); }

// Keeps empty parts: "7,,X" gives three parts, and an empty text gives one empty part.
std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

// Lines split at every CR or LF, empty lines dropped.
std::vector<std::string> editorLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!cur.empty()) lines.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(std::move(cur));
    return lines;
}

}  // namespace

std::string beautify(std::string_view text) {
    constexpr size_t kMaxEntries = 249;
    const std::vector<std::string> lines = editorLines(text);
    bool hasFields = false;
    // Looked up before the sorting because a FIELD= line may stand above the header. Without a
    // header the FIELD= lists would never be written out, so those lines must stay in kept.
    for (const std::string& l : lines)
        if (startsUpper(l, "[FIELDS]")) hasFields = true;

    std::vector<std::string> kept;              // the lines in order, FIELD= lines taken out
    std::vector<std::string> renumbered;        // "  FIELD=n,..." under [FIELDS]
    std::vector<std::string> leftAsWritten;     // FIELD= lines that cannot be renumbered
    for (const std::string& l : lines) {
        if (!hasFields || !startsUpper(l, "FIELD=")) {
            kept.push_back(l);
            continue;
        }
        const std::string rest = trim(l).substr(6);
        std::vector<std::string> parts = split(rest, ',');
        // Pads short lines so that parts[1] to parts[3] exist: "FIELD=7,NAME" as the first entry
        // becomes "  FIELD=1,NAME,,".
        parts.resize(std::max<size_t>(parts.size(), 4));
        if (parts[1].empty() || renumbered.size() >= kMaxEntries) {
            leftAsWritten.push_back(l);
            continue;
        }
        renumbered.push_back("  FIELD=" + std::to_string(renumbered.size() + 1) + "," + parts[1] + "," + parts[2] +
                             "," + parts[3]);
    }

    std::string out;
    bool fieldsWritten = false;
    for (const std::string& l : kept) {
        if (startsUpper(l, "[CONFIG]") || startsUpper(l, "[FIELDS]") || startsUpper(l, "[TABLES]")) {
            out += "\r\n\r\n\r\n" + upper(trim(l)) + "\r\n";
            // A repeated [FIELDS] header is still written, but the entries are not written a
            // second time.
            if (startsUpper(l, "[FIELDS]") && !fieldsWritten) {
                fieldsWritten = true;
                for (const std::string& f : renumbered) out += f + "\r\n";
                for (const std::string& f : leftAsWritten) out += f + "\r\n";
            }
            continue;
        }
        out += l + "\r\n";
    }
    return out;
}

}  // namespace zq::conversion
