#include "x12out/writer.hpp"

#include <system_error>

#include "platform/error.hpp"
#include "platform/paths.hpp"

namespace zq::x12out {

namespace {

constexpr int kControlCodes[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
constexpr std::string_view kBlanked = "%~@[]_{}\\|<>#$";

char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A separator is one character that data cannot be mistaken for: no
// letter, digit or blank.
bool usable(char c) {
    if (c == 0 || c == ' ') return false;
    return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
}

bool appendFile(const std::filesystem::path& file, std::string_view bytes) {
    try {
        std::string old;
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) old = platform::readFile(file);
        old.append(bytes);
        platform::writeFileAtomic(file, old);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool isSeparatorCode(std::string_view text) {
    for (int code : kControlCodes)
        if (text == std::to_string(code)) return true;
    return false;
}

char CTL21302J(std::string_view text) {
    if (isSeparatorCode(text)) return static_cast<char>(std::stoi(std::string(text)));
    return text.empty() ? '\0' : text.front();
}

Separators compileSeparators(const ElementTable& elements) {
    Separators d;
    Separators s;
    auto take = [&](std::string_view name, char& target) {
        std::string sw = elements.switchOf(name);
        // A blank switch keeps the default.
        if (sw.find_first_not_of(' ') == std::string::npos) return;
        sw.erase(sw.find_last_not_of(' ') + 1);
        char c = CTL21302J(sw);
        if (isSeparatorCode(sw) || usable(c)) target = c;
    };
    take("X12DS", s.element);
    take("X12SS", s.sub);
    take("X12ST", s.segment);
    if (s.element == s.sub || s.element == s.segment || s.sub == s.segment) return d;
    return s;
}

std::string cleanSegment(std::string_view segment, bool raw, const Separators& seps,
                         const TableList& tables, bool substitute) {
    // Trailing element separators before each terminator and at the end.
    std::string t;
    t.reserve(segment.size());
    auto dropTrailing = [&] {
        while (!t.empty() && t.back() == seps.element) t.pop_back();
    };
    for (char c : segment) {
        if (c == seps.segment) dropTrailing();
        t.push_back(c);
    }
    dropTrailing();

    if (!raw) {
        for (char& c : t) {
            if (seps.isSeparator(c)) continue;
            if (kBlanked.find(c) != std::string_view::npos) c = ' ';
            else c = upperChar(c);
        }
    }

    if (substitute) {
        for (const ConfigRow& r : tables) {
            if (r.name != "CHARACTER") continue;
            std::string replacement = r.value;
            for (char& c : replacement)
                if (seps.isSeparator(c)) c = ' ';
            std::string out;
            out.reserve(t.size());
            for (char c : t) {
                if (seps.isSeparator(c)) out.push_back(c);
                else if (r.sw.size() == 1 && upperChar(c) == r.sw[0]) out += replacement;
                else out.push_back(upperChar(c));
            }
            if (!out.empty()) t = std::move(out);
        }
    }
    return t;
}

bool CTL21300B(int mode, const std::filesystem::path& file, std::string_view segment, bool raw,
               const Separators& seps, const TableList& tables) {
    if (mode == 1) {
        try {
            platform::writeFileAtomic(file, "");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    if (mode != 2) return false;
    return appendFile(file, cleanSegment(segment, raw, seps, tables, true));
}

int CTL21300D(std::string_view segment, int count) {
    return segment.find_first_not_of(' ') == std::string_view::npos ? count : count + 1;
}

bool SegmentOutput::add(std::string_view segment, Counting counting, bool raw) {
    if (segment.find_first_not_of(' ') == std::string_view::npos) return false;
    text_ += cleanSegment(segment, raw, seps_, tables_, true);
    ++segments_;
    if (counting == kCounted) ++count_;
    return true;
}

bool SegmentOutput::writeTo(const std::filesystem::path& file, bool append) {
    bool ok;
    if (append) {
        ok = appendFile(file, text_);
    } else {
        try {
            platform::writeFileAtomic(file, text_);
            ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
    }
    text_.clear();
    return ok;
}

}  // namespace zq::x12out
