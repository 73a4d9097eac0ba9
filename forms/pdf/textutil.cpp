// Small text helpers of the PDF writer.
#include <cstdio>
#include <filesystem>
#include "forms/pdf/writer.hpp"

namespace zq::forms {

// The set holds a zero byte, so the view needs the explicit size; built from the pointer alone it
// would end before its first character.
std::string_view pdfWordSeparators() {
    static constexpr char kSeps[] = {'\0', '\t', '\n', '\r', '\x1A', ' ', '\x8A', '\x8D'};
    return std::string_view(kSeps, sizeof kSeps);
}

// Reads two digits at offsets 0 and 3, so "13:05:00" gives "01:05 pm" and "00:30" gives "12:30
// am". Missing digits count as nothing, and an empty time becomes "12:00 am".
std::string TIMEASAMPM(std::string_view time) {
    auto num = [&](size_t at) {
        int v = 0;
        for (size_t i = at; i < at + 2 && i < time.size(); ++i)
            if (time[i] >= '0' && time[i] <= '9') v = v * 10 + (time[i] - '0');
        return v;
    };
    int h = num(0), m = num(3);
    const char* half = h >= 12 ? " pm" : " am";
    h %= 12;
    if (h == 0) h = 12;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d%s", h, m % 60, half);
    return buf;
}

namespace {

// Calls f(start, length) for each word; stops when f returns false.
template <class F>
void eachWord(std::string_view text, std::string_view delims, F f) {
    // A run of delimiters is skipped as one, so empty words do not occur and delimiters at either
    // end of the text add nothing.
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && delims.find(text[i]) != std::string_view::npos) ++i;
        if (i >= text.size()) break;
        size_t start = i;
        while (i < text.size() && delims.find(text[i]) == std::string_view::npos) ++i;
        if (!f(start, i - start)) return;
    }
}

}  // namespace

int NUMTOKEN(std::string_view text, std::string_view delimiters) {
    if (delimiters.empty()) delimiters = pdfWordSeparators();
    int n = 0;
    eachWord(text, delimiters, [&](size_t, size_t) { ++n; return true; });
    return n;
}

// Words count from 1. An n below 1 or past the last word gives an empty string.
std::string TOKEN(std::string_view text, std::string_view delimiters, int n) {
    if (delimiters.empty()) delimiters = pdfWordSeparators();
    std::string out;
    int k = 0;
    eachWord(text, delimiters, [&](size_t start, size_t len) {
        if (++k == n) { out = std::string(text.substr(start, len)); return false; }
        return true;
    });
    return out;
}

// The result is a 1-based character position, which leaves 0 free to mean that there is no such
// word.
int ATTOKEN(std::string_view text, std::string_view delimiters, int n) {
    if (delimiters.empty()) delimiters = pdfWordSeparators();
    int at = 0, k = 0;
    eachWord(text, delimiters, [&](size_t start, size_t) {
        if (++k == n) { at = static_cast<int>(start) + 1; return false; }
        return true;
    });
    return at;
}

std::string ALLTOKEN(std::string_view text, std::string_view delimiters, int n, int mode) {
    if (mode == 1) return TOKEN(text, delimiters, n);
    if (mode == 2) return std::to_string(ATTOKEN(text, delimiters, n));
    return std::to_string(NUMTOKEN(text, delimiters));
}

// Matches do not overlap: "aa" is found twice in "aaaa". An empty search must return early,
// because the step to the next match would be zero and the loop would not end.
int NUMAT(std::string_view search, std::string_view text) {
    if (search.empty()) return 0;
    int n = 0;
    for (size_t at = text.find(search); at != std::string_view::npos; at = text.find(search, at + search.size())) ++n;
    return n;
}

int64_t FILESIZE(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// Scales a colour byte to the range 0 to 1 with two decimals: 128 gives "0.50" and 255 gives
// "1.00".
std::string CHR_RGB(unsigned char code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.2f", code / 255.0);
    return buf;
}

}  // namespace zq::forms
