// How the script runner reads a line's arguments (internal to the runner).
#pragma once
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace zq::comms::script {

inline std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

inline std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// The text argument: from the quotation mark one blank after the command
// word to one character before the end of the line (the closing mark).
inline std::string quoted(std::string_view line, size_t cmdLen) {
    const size_t open = cmdLen + 1;
    if (line.size() < open + 2) return {};
    return std::string(line.substr(open + 1, line.size() - open - 2));
}

// The same, or a blank when the quotation mark is missing.
inline std::string quotedOrBlank(std::string_view line, size_t cmdLen) {
    if (line.size() <= cmdLen + 1 || line[cmdLen + 1] != '"') return " ";
    return quoted(line, cmdLen);
}

// The arguments after the command word: quoted texts (up to their closing
// mark) and blank-separated words, in order.
using Args = std::vector<std::string>;
inline Args tokens(std::string_view line, size_t from) {
    Args out;
    size_t i = from;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string_view::npos ? line.size() : close;
            out.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            const size_t end = std::min(line.find(' ', i), line.size());
            out.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

}  // namespace zq::comms::script
