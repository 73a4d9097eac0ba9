/*
 * Text work behind the editors for command files, communications scripts and report
 * configurations: naming a file, starting it, checking it, searching it and measuring a line, plus
 * a separate CSV reader. The editor number selects the titles and default extension, and the same
 * entry supplies the caption that goes into a new file's heading. The heading's PATH= and
 * DIRECTORY= lines are the ones the verify step later compares with the data directory. Nothing
 * here reads or writes files or keeps state between calls; text goes in and comes back, and
 * questions go through the message sink.
 */
#include "translator/editors.hpp"

#include <algorithm>
#include <cctype>

#include "platform/messages.hpp"
#include "platform/text.hpp"

namespace zq::translator {

namespace {

std::string upper(std::string_view s) { return platform::upperAscii(s); }
std::string trim(std::string_view s) { return platform::trimmedSpace(s); }

// Only the line is folded to upper case, so the key must already be upper case. Leading space is
// ignored, which lets the indented lines of a new heading match.
bool startsUpper(std::string_view line, std::string_view key) {
    return upper(trim(line)).starts_with(key);
}

// Pads only; a longer string is returned uncut.
std::string padTo(std::string s, size_t n) {
    if (s.size() < n) s.append(n - s.size(), ' ');
    return s;
}

}  // namespace

std::vector<std::string> editorLines(std::string_view text) { return platform::nonEmptyLines(text); }

std::optional<EditorKind> editorKind(int kind) {
    switch (kind) {
    case 1:
        return EditorKind{"Command File Editor", ".cmd", "Command File Editor Selection", "Command File Name",
                          " Command File Generated :"};
    case 2:
        return EditorKind{"ZQ Communications Script Editor", ".zqs", "ZQ Communications Script Editor Selection",
                          "Script File Name", " ZQ Script Generated :"};
    case 3:
        return EditorKind{"Report Configuration Editor", ".rpt", "Report Configuration Editor Selection",
                          "Report Configuration File Name", " Report Configuration Generated :"};
    default:
        return std::nullopt;
    }
}

std::string commandFileName(std::string_view dataDir, std::string_view name, std::string_view extension) {
    std::string file = std::string(dataDir) + "\\" + std::string(name);
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || dot + 1 >= name.size()) file += extension;
    return file;
}

// An unknown kind gives an empty string. Only kind 1, the command file, gets the two directory
// statements.
std::string newCommandFileHeader(int kind, std::string_view fileName, std::string_view dataDir,
                                 std::string_view date, std::string_view time) {
    const auto k = editorKind(kind);
    if (!k) return {};
    const std::string crlf = "\r\n";
    std::string out;
    out += std::string(20, '*') + std::string(fileName) + crlf;
    out += std::string(10, '*') + " Data Directory : " + std::string(dataDir) + crlf;
    out += std::string(10, '*') + k->generated + std::string(date) + " " + std::string(time) + crlf;
    out += std::string(40, '*') + crlf;
    out += std::string(40, '*') + crlf;
    if (kind == 1) {
        out += " PATH=" + std::string(dataDir) + crlf;
        out += " DIRECTORY=" + std::string(dataDir) + crlf + crlf + crlf;
    }
    return out;
}

// Returns the text with mismatched directory statements replaced where the user agrees. A refused
// line is kept as it was, and each line returned ends in CR LF.
std::string CTLD30000A(std::string_view text, std::string_view dataDir, platform::MessageSink& sink) {
    std::string out;
    for (const std::string& line : editorLines(text)) {
        std::string kept = line;
        for (const auto& [key, what, verb] :
             {std::tuple{std::string_view("DIRECTORY="), "directory statement.", "directory"},
              std::tuple{std::string_view("PATH="), "path statement.", "path"}}) {
            if (!startsUpper(line, key)) continue;
            const std::string value = trim(trim(line).substr(key.size()));
            // Case is ignored, so directory=c:\data raises no question when the data directory is
            // C:\DATA.
            if (upper(value) == upper(dataDir)) break;
            const std::string question = std::string("The current directory does not match your ") + what + "\r" +
                                         "Change the " + verb + " to match the current directory?";
            if (sink.yesNo("Verify", question, false)) kept = std::string(key) + std::string(dataDir);
            break;
        }
        out += kept + "\r\n";
    }
    sink.message("Verify", "Verify Complete");
    return out;
}

CsvTable readCsv(std::string_view bytes) {
    std::vector<std::vector<std::string>> raw(1);
    std::string field;
    bool quoted = false, inQuotes = false;
    auto endField = [&] {
        raw.back().push_back(std::move(field));
        // A moved-from string has no specified content, so it is cleared before the next field.
        field.clear();
        quoted = false;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens quoting only as the first character of a field; later ones, as in ab"c,
        // are ordinary text. Inside quotes, commas and line breaks are data and a doubled quote
        // stands for one.
        if (c == '"' && field.empty() && !quoted) {
            inQuotes = quoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            endField();
            raw.emplace_back();
        } else {
            field += c;
        }
    }
    // Closes the field still open at the end of input. After a final line break this yields one
    // more record of empty cells.
    endField();

    CsvTable t;
    // The first record fixes the width for all records.
    t.columns = raw.front().size();
    for (auto& r : raw) {
        std::vector<std::string> cells(t.columns);
        // Longer records lose their surplus fields.
        if (r.size() >= t.columns) {
            std::move(r.begin(), r.begin() + static_cast<long>(t.columns), cells.begin());
        } else {
            // A short record fills from the left, but its last field goes into the last column:
            // with four columns, a,b becomes a, empty, empty, b. Each record holds at least one
            // field, so back() is valid.
            for (size_t i = 0; i + 1 < r.size(); ++i) cells[i] = std::move(r[i]);
            cells.back() = std::move(r.back());
        }
        t.records.push_back(std::move(cells));
    }
    return t;
}

// The search ignores case and includes line from itself, so finding the next match means passing
// the last result plus one.
std::optional<size_t> locate(const std::vector<std::string>& lines, size_t from, std::string_view text) {
    // An empty needle would match every line.
    if (text.empty()) return std::nullopt;
    const std::string needle = upper(text);
    for (size_t i = from; i < lines.size(); ++i)
        if (upper(lines[i]).find(needle) != std::string::npos) return i;
    return std::nullopt;
}

// Lists the blank-separated runs of a line with 1-based columns and lengths. "AB CDE " gives
// column 1 length 2, column 4 length 3, total 5.
std::vector<std::string> lineAnalysis(std::string_view line, long recno) {
    std::vector<std::string> items;
    items.push_back(std::string(28, ' ') + "Line  : " + std::to_string(recno));
    long total = 0;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ') ++end;
        if (end < line.size()) {   // a blank follows the run
            const size_t len = end - i;
            std::string item = padTo("Column : " + std::to_string(i + 1), 16);
            item = padTo(item + "Length : " + std::to_string(len), 36);
            items.push_back(item + std::string(line.substr(i, len)));
            total += static_cast<long>(len);
        }
        i = end;
    }
    // The heading is always item one, so a total appears only when a run was listed.
    if (items.size() > 1) items.push_back(std::string(27, ' ') + "Total : " + std::to_string(total));
    return items;
}

}  // namespace zq::translator
