/*
 * Brings X12 segments into the form in which they are sent and writes them to a file. Cleaning
 * removes empty trailing elements, upper-cases letters and blanks characters that may not stand in
 * data, while the separators chosen by compileSeparators pass untouched. CTL21300B cleans and
 * appends one segment at a time; SegmentOutput gathers many in memory and writes them together
 * with writeTo. The cleaning rules exist twice, in appendCleaned and in the fast path of
 * SegmentOutput::add, so a change to one must be made in the other.
 */
#include "x12out/writer.hpp"

#include <array>
#include <cstring>
#include <system_error>

#include "platform/error.hpp"
#include "platform/paths.hpp"

namespace zq::x12out {

namespace {

constexpr int kControlCodes[] = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
// Replaced by a blank in data, unless the character is one of the separators in use; callers must
// therefore test for separators first.
constexpr std::string_view kBlanked = "%~@[]_{}\\|<>#$";

char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A separator is one character that data cannot be mistaken for: no
// letter, digit or blank.
bool usable(char c) {
    if (c == 0 || c == ' ') return false;
    return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
}

// The old content is read and written back with the new bytes behind it, so each append costs as
// much as the whole file. A file that does not exist yet counts as empty, and a failure is
// reported as false instead of an exception.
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

// The text must match exactly: "10" is a code, "010" and "10 " are not.
bool isSeparatorCode(std::string_view text) {
    for (int code : kControlCodes)
        if (text == std::to_string(code)) return true;
    return false;
}

// "13" gives a carriage return and "*" gives itself, but "99" is not a listed code and gives its
// first character, '9'. Empty text gives a zero character. Only listed codes reach stoi, so it
// cannot throw.
char CTL21302J(std::string_view text) {
    if (isSeparatorCode(text)) return static_cast<char>(std::stoi(std::string(text)));
    return text.empty() ? '\0' : text.front();
}

Separators compileSeparators(const ElementTable& elements, bool controlCodes) {
    Separators d;
    Separators s;
    auto take = [&](std::string_view name, char& target) {
        std::string sw = elements.switchOf(name);
        // A blank switch keeps the default.
        if (sw.find_first_not_of(' ') == std::string::npos) return;
        sw.erase(sw.find_last_not_of(' ') + 1);
        // With control codes allowed, "13" becomes a carriage return and skips the usable() test.
        // Without them its first character '1' is a digit, so the default stays.
        const bool code = controlCodes && isSeparatorCode(sw);
        const char c = code ? CTL21302J(sw) : sw.front();
        if (code || usable(c)) target = c;
    };
    take("X12DS", s.element);
    take("X12SS", s.sub);
    take("X12ST", s.segment);
    // Two equal separators would make segments ambiguous. All three then fall back to the
    // defaults, including a switch that was fine by itself.
    if (s.element == s.sub || s.element == s.segment || s.sub == s.segment) return d;
    return s;
}

namespace {

// Appends `segment` to `out` without the element separators before each
// terminator and at its end; unless `raw`, every character but a separator
// upper-cased, or blanked when it may not stand in a segment.
void appendCleaned(std::string& out, std::string_view segment, bool raw, const Separators& seps) {
    // `out` may already hold earlier segments; dropping stops here so that their endings are not
    // touched.
    const size_t start = out.size();
    auto dropTrailing = [&] {
        while (out.size() > start && out.back() == seps.element) out.pop_back();
    };
    for (char c : segment) {
        // With '*' and '~' as separators, "AB*1**~" becomes "AB*1~".
        if (c == seps.segment) dropTrailing();
        out.push_back(c);
    }
    dropTrailing();
    if (raw) return;
    // Indexed through unsigned char, because a negative char would reach outside the array.
    static const auto kBlank = [] {
        std::array<bool, 256> b{};
        for (char c : kBlanked) b[static_cast<unsigned char>(c)] = true;
        return b;
    }();
    for (size_t i = start; i < out.size(); ++i) {
        char& c = out[i];
        if (seps.isSeparator(c)) continue;
        if (kBlank[static_cast<unsigned char>(c)]) c = ' ';
        else c = upperChar(c);
    }
}

}  // namespace

std::string cleanSegment(std::string_view segment, bool raw, const Separators& seps,
                         const TableList& tables, bool substitute) {
    std::string t;
    t.reserve(segment.size());
    appendCleaned(t, segment, raw, seps);

    if (substitute) {
        // The CHARACTER rows are applied one after another, so a later row also sees what an
        // earlier one inserted.
        for (const ConfigRow& r : tables) {
            if (r.name != "CHARACTER") continue;
            std::string replacement = r.value;
            // A separator inside a replacement would start a new element or segment, so it is
            // blanked first.
            for (char& c : replacement)
                if (seps.isSeparator(c)) c = ' ';
            std::string out;
            out.reserve(t.size());
            for (char c : t) {
                if (seps.isSeparator(c)) out.push_back(c);
                else if (r.sw.size() == 1 && upperChar(c) == r.sw[0]) out += replacement;
                else out.push_back(upperChar(c));
            }
            // If the replacements removed every character, the text from before this row is kept.
            if (!out.empty()) t = std::move(out);
        }
    }
    return t;
}

// Mode 1 creates the file or empties it, and mode 2 appends one cleaned segment. Any other mode
// writes nothing and returns false.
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

// An empty or blank segment is not counted, just as SegmentOutput::add skips it.
int CTL21300D(std::string_view segment, int count) {
    return segment.find_first_not_of(' ') == std::string_view::npos ? count : count + 1;
}

void appendCleanSegment(std::string& out, std::string_view segment, bool raw, const Separators& seps,
                        const TableList& tables, bool substitute) {
    bool characters = false;
    if (substitute)
        for (const ConfigRow& r : tables)
            if (r.name == "CHARACTER") characters = true;
    if (characters) {
        out += cleanSegment(segment, raw, seps, tables, substitute);
        return;
    }
    // No character substitutions: cleaned straight into `out`.
    appendCleaned(out, segment, raw, seps);
}

SegmentOutput::SegmentOutput(const Separators& seps, const TableList& tables, bool substitutions)
    : seps_(seps), tables_(tables) {
    for (const ConfigRow& r : tables_)
        if (r.name == "CHARACTER") substitutions_ = substitutions;
    // The result for each possible byte is worked out once, separators first, so that add() needs
    // a single lookup per character.
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        clean_[static_cast<size_t>(i)] =
            seps_.isSeparator(c) ? c : kBlanked.find(c) != std::string_view::npos ? ' ' : upperChar(c);
    }
}

// A blank segment returns false and changes neither the text nor the counts. segments_ grows with
// each segment added, count_ only with those passed as kCounted.
bool SegmentOutput::add(std::string_view segment, Counting counting, bool raw) {
    if (segment.find_first_not_of(' ') == std::string_view::npos) return false;
    if (raw || substitutions_) {
        appendCleanSegment(text_, segment, raw, seps_, tables_, substitutions_);
    } else {
        // The writer's steps in one pass: trailing element separators go,
        // every character as the table says.
        // Written in place: room for the whole segment first, cut back to
        // what was kept at the end.
        const size_t start = text_.size();
        // Cleaning without substitutions never lengthens a segment, so its own size is always
        // enough room.
        text_.resize(start + segment.size());
        char* const first = text_.data() + start;
        char* out = first;
        const char element = seps_.element;
        const char terminator = seps_.segment;
        const size_t n = segment.size();
        // The blank check above guarantees at least one character, so back() and n - 1 are valid
        // here.
        if (segment.back() == terminator && std::memchr(segment.data(), terminator, n - 1) == nullptr) {
            // One segment with its terminator at the end (as builders make
            // them): the characters through the table, then the ending.
            const unsigned char* in = reinterpret_cast<const unsigned char*>(segment.data());
            for (size_t i = 0; i + 1 < n; ++i) out[i] = clean_[in[i]];
            out += n - 1;
            while (out > first && out[-1] == element) --out;
            *out++ = clean_[static_cast<unsigned char>(terminator)];
        } else {
            for (char c : segment) {
                if (c == terminator)
                    while (out > first && out[-1] == element) --out;
                *out++ = clean_[static_cast<unsigned char>(c)];
            }
        }
        while (out > first && out[-1] == element) --out;
        text_.resize(static_cast<size_t>(out - text_.data()));
    }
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
    // The text is dropped even when writing failed, so a second call would not write it again; the
    // caller has to act on the returned false.
    text_.clear();
    return ok;
}

}  // namespace zq::x12out
