/*
 * Merges the codes of a published CSV file into one list of the code-text file. The text is
 * brought to Windows-1252, split into rows, and its columns are chosen from the header; the usable
 * rows are then collected by code. The old file is copied line by line without the entries being
 * replaced, and the new ones follow at its end. The list name and the CSV are checked before the
 * one write, so refusing either leaves the data file untouched, while a bad row is only noted as a
 * problem.
 */
#include "translator/codetext_import.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "codes/refs/codetexts.hpp"
#include "platform/gui/codepage.hpp"
#include "platform/paths.hpp"
#include "translator/editors.hpp"

namespace zq::translator {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    // The cast is needed because std::tolower does not take negative values, which bytes above
    // 0x7F are where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Makes a field fit on one line: line breaks and tabs become blanks, then leading, trailing and
// repeated blanks go, so "  A\r\n B " gives "A B".
std::string clean(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    std::string out;
    for (char c : s)
        if (!(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Tells UTF-8 from Windows-1252. Plain ASCII gives false too, as it is the same in both. A
// Windows-1252 byte E9 followed by a letter fails, since in UTF-8 E9 calls for two continuation
// bytes.
bool validUtf8WithHighBytes(std::string_view s) {
    bool high = false;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // C0 and C1 could only start overlong forms of ASCII, so they are refused like a stray
        // continuation byte.
        if (n < 0 || (n == 1 && c < 0xC2)) return false;
        if (n > 0 && i + static_cast<std::size_t>(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        high = high || n > 0;
        i += static_cast<std::size_t>(n) + 1;
    }
    return high;
}

// The list and code of a codetext.txt line; false for comments and lines
// of another form.
bool lineKey(std::string_view line, std::string& list, std::string& code) {
    auto trim = [](std::string_view v) {
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r')) v.remove_suffix(1);
        return v;
    };
    line = trim(line);
    if (line.empty() || line.front() == ';') return false;
    const std::size_t a = line.find('|');
    const std::size_t b = a == std::string_view::npos ? a : line.find('|', a + 1);
    if (b == std::string_view::npos) return false;
    list = std::string(trim(line.substr(0, a)));
    code = std::string(trim(line.substr(a + 1, b - a - 1)));
    return true;
}

}  // namespace

CodeTextImport importCodeTexts(const fs::path& dataDir, std::string_view list, const fs::path& csv) {
    CodeTextImport r;
    const std::vector<std::string> lists = codes::codeTextLists();
    if (std::find(lists.begin(), lists.end(), list) == lists.end()) {
        std::string known;
        for (const std::string& l : lists) known += (known.empty() ? "" : ", ") + l;
        r.error = "\"" + std::string(list) + "\" is no code list of " + std::string(codes::CodeTexts::fileName) +
                  " (" + known + ")";
        return r;
    }
    std::ifstream in(csv, std::ios::binary);
    if (!in) {
        r.error = csv.string() + " cannot be read";
        return r;
    }
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (text.starts_with("\xEF\xBB\xBF")) text = platform::gui::utf8ToCp1252(std::string_view(text).substr(3));
    else if (validUtf8WithHighBytes(text)) text = platform::gui::utf8ToCp1252(text);

    std::vector<std::vector<std::string>> rows = readCsv(text).records;
    // Blank lines (and the empty record after the last line end) hold nothing.
    std::erase_if(rows, [](const std::vector<std::string>& row) {
        return std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); });
    });
    if (rows.empty()) {
        r.error = csv.filename().string() + " holds no rows";
        return r;
    }
    std::size_t codeCol = 0, textCol = 1, first = 0;
    const std::vector<std::string>& head = rows[0];
    for (std::size_t c = 0; c < head.size(); ++c) {
        const std::string t = lower(clean(head[c]));
        if (t == "code" || t.ends_with(" code")) {
            codeCol = c;
            first = 1;
            break;
        }
    }
    if (first == 1) {
        // The column after the code is only the starting choice: for "Reason
        // Code,Start,Description" it is 1, and the search below moves it to 2.
        textCol = codeCol + 1;
        for (std::size_t c = 0; c < head.size(); ++c) {
            const std::string t = lower(head[c]);
            if (c != codeCol && (t.find("description") != std::string::npos || t.find("definition") != std::string::npos ||
                                 t.find("text") != std::string::npos || t.find("name") != std::string::npos)) {
                textCol = c;
                break;
            }
        }
    }
    std::map<std::string, std::string> texts;
    for (std::size_t n = first; n < rows.size(); ++n) {
        const std::vector<std::string>& row = rows[n];
        // The number counts the rows left after the blank ones are dropped, the header included.
        const std::string where = csv.filename().string() + " row " + std::to_string(n + 1) + ": ";
        const std::string code = row.size() > codeCol ? clean(row[codeCol]) : std::string();
        const std::string desc = row.size() > textCol ? clean(row[textCol]) : std::string();
        if (code.empty()) {
            r.problems.push_back(where + "no code");
        } else if (code.find('|') != std::string::npos) {
            // A bar ends the code in a stored line, so lineKey would read such a code cut short.
            r.problems.push_back(where + "the code " + code + " holds \"|\"");
        } else if (desc.empty()) {
            r.problems.push_back(where + "no text for " + code);
        } else {
            // A code given twice keeps its last text and counts once in the result.
            texts[code] = desc;
        }
    }
    if (texts.empty()) {
        r.error = csv.filename().string() + " holds no code with a text";
        return r;
    }

    // Keep every line of the file but the list's lines for these codes.
    const fs::path file = dataDir / std::string(codes::CodeTexts::fileName);
    std::string out;
    {
        // The enclosing block closes the old file before it is replaced. If there is none yet,
        // nothing is copied and the output holds just the new lines.
        std::ifstream old(file, std::ios::binary);
        std::string line;
        while (old && std::getline(old, line)) {
            // The CR is taken off so that lines ended by LF alone and by CR LF both come out with
            // one CR LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string l, c;
            // List and code must match exactly, case included. Comments and lines of another form
            // fail lineKey and are kept.
            if (lineKey(line, l, c) && l == list && texts.count(c)) continue;
            out += line + "\r\n";
        }
    }
    // The map yields the codes in byte order, so "10" comes before "2".
    for (const auto& [code, desc] : texts) out += std::string(list) + "|" + code + "|" + desc + "\r\n";
    try {
        platform::writeFileAtomic(file, out);
    } catch (const std::exception& e) {
        r.error = file.string() + " cannot be written: " + e.what();
        return r;
    }
    r.imported = static_cast<int>(texts.size());
    return r;
}

}  // namespace zq::translator
