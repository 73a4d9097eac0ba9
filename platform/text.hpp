// Small text helpers every layer uses.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform {

// `text` with the characters that steer HTML markup written as entities
// (& < > " '), for values put into pages and reports.
inline std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// `s` without blanks at either end (a view into `s`).
inline std::string_view trimBlanks(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// `s` without blanks at either end.
inline std::string trimmed(std::string_view s) { return std::string(trimBlanks(s)); }

// `s` without blanks or tabs at either end (lines of the definition and
// command files).
inline std::string trimmedSpace(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

// The lines of `text` split at every CR or LF, empty lines dropped.
inline std::vector<std::string> nonEmptyLines(std::string_view text) {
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

// `s` without trailing blanks.
inline std::string rtrimmed(std::string_view s) {
    const size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// `s` without leading blanks.
inline std::string ltrimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// `s` cut or blank-padded to exactly `n` characters.
inline std::string padded(std::string_view s, size_t n) {
    std::string r(s.substr(0, n));
    r.resize(n, ' ');
    return r;
}

// `s` blank-padded to at least `n` characters, never cut.
inline std::string padTo(std::string s, size_t n) {
    if (s.size() < n) s.resize(n, ' ');
    return s;
}

// `s` with the letters a-z upper-cased (other bytes as they are).
inline std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// `s` with the letters A-Z lower-cased (other bytes as they are).
inline std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// `a` and `b` equal once the letters a-z are upper-cased (no copies made).
inline bool equalsUpperAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Nothing but blanks (or nothing at all).
inline bool isBlank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// At least one character, every one a digit 0-9.
inline bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// SUBSTR(s, from, count) as a view: `count` characters from position
// `from`, counted from 1 (0 counts as 1); "" beyond the end.
inline std::string_view substr1View(std::string_view s, size_t from, size_t count) {
    if (from == 0) from = 1;
    if (from > s.size()) return {};
    return s.substr(from - 1, count);
}

// SUBSTR(s, from, count) as a string.
inline std::string substr1(std::string_view s, size_t from, size_t count) {
    return std::string(substr1View(s, from, count));
}

}  // namespace zq::platform
