/*
 * Converts field values between their stored form and the characters on screen, steered by a
 * picture string. The constructor splits that string into function letters and a mask and settles
 * the kind, on which the other methods branch. type() lays typed keys out along the mask without
 * judging them, store() checks the shown text and produces the stored form, and display() turns
 * the stored form back into shown text. Numbers travel as an integer plus a count of decimals, so
 * no binary floating-point rounding enters.
 */
#include "platform/gui/picture.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include "platform/text.hpp"
#include "platform/values.hpp"

namespace zq::platform::gui {
namespace {

bool isInputChar(char m) {
    switch (m) {
    case '9': case '#': case 'A': case 'N': case 'X': case '!': case 'L': case 'Y':
        return true;
    default:
        return false;
    }
}

char up(char c) {
    // The cast matters: toupper() is undefined for negative char values, which accented letters
    // have where char is signed.
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Letters of Windows-1252: ASCII letters and the accented range.
bool isLetter(char c) {
    auto b = static_cast<unsigned char>(c);
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit in the middle of the
    // accented letters.
    return std::isalpha(b) || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A ||
           b == 0x9C || b == 0x9E || b == 0x9F || (b >= 0xC0 && b != 0xD7 && b != 0xF7);
}

using platform::trimmed;

// A plain decimal number: blanks around, optional sign, digits, optional
// point and digits. At most 18 digits in all.
bool parseNumber(std::string_view text, int64_t& units, int& scale) {
    std::string s = trimmed(text);
    units = 0;
    scale = 0;
    // Blank text counts as zero and succeeds, whereas a lone sign or point fails further down for
    // want of a digit.
    if (s.empty()) return true;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') { neg = s[0] == '-'; ++i; }
    int digits = 0;
    bool point = false, any = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '.' && !point) { point = true; continue; }
        if (!isDigit(c)) return false;
        // Eighteen digits always fit int64_t, so the multiplication below cannot overflow. Leading
        // zeros count towards the limit.
        if (++digits > 18) return false;
        units = units * 10 + (c - '0');
        any = true;
        // The point is dropped and only its place kept: "12.50" gives units 1250 and scale 2.
        if (point) ++scale;
    }
    if (!any) return false;
    if (neg) units = -units;
    return true;
}

int64_t pow10(int n) {
    int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// Rounds half away from zero to `dec` decimals and writes the number
// right-aligned in `width`; empty when it does not fit.
std::string formatNumber(int64_t units, int scale, int width, int dec) {
    if (scale > dec) {
        int64_t p = pow10(scale - dec);
        int64_t q = units / p, r = units % p;
        // The remainder has the sign of units, so its magnitude is compared with half of p. For
        // 1.255 at two decimals, 1255 splits into 125 and 5, and 2 * 5 >= 10 lifts it to 126;
        // -1.255 goes to -126.
        if (2 * (r < 0 ? -r : r) >= p) q += units < 0 ? -1 : 1;
        units = q;
    } else if (scale < dec) {
        units *= pow10(dec - scale);
    }
    bool neg = units < 0;
    // Adding one before negating keeps even the smallest int64_t, which has no positive
    // counterpart, from overflowing.
    uint64_t mag = neg ? static_cast<uint64_t>(-(units + 1)) + 1 : static_cast<uint64_t>(units);
    std::string digits = std::to_string(mag);
    if (dec > 0) {
        // Zeros are added until one digit stands before the point: 5 at two decimals becomes
        // "005", then "0.05".
        if (digits.size() <= static_cast<size_t>(dec))
            digits.insert(0, static_cast<size_t>(dec) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(dec), ".");
    }
    if (neg && mag != 0) digits.insert(0, "-");
    // The sign and the point take up width too. Callers tell this case by the empty result, so a
    // number that fits must never come back empty.
    if (static_cast<int>(digits.size()) > width) return {};
    return std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits;
}

bool twoDigits(std::string_view s, size_t pos, int& out) {
    if (pos + 2 > s.size() || !isDigit(s[pos]) || !isDigit(s[pos + 1])) return false;
    out = (s[pos] - '0') * 10 + (s[pos + 1] - '0');
    return true;
}

bool allBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

}  // namespace

Picture::Picture(std::string_view text) : text_(text) {
    std::string_view t = text;
    // The function letters run from "@" to the first blank and the rest is the mask: "@R 99-99"
    // gives the letter R and the mask "99-99". Unknown letters are ignored, and of N and D the
    // later one wins.
    if (!t.empty() && t[0] == '@') {
        size_t end = t.find(' ');
        std::string_view fn = t.substr(1, end == std::string_view::npos ? t.size() - 1 : end - 1);
        t = end == std::string_view::npos ? std::string_view{} : t.substr(end + 1);
        for (char f : fn) {
            switch (up(f)) {
            case '!': upper_ = true; break;
            case 'R': raw_ = true; break;
            case 'N': kind_ = Kind::Number; break;
            case 'D': kind_ = Kind::Date; break;
            default: break;
            }
        }
    }
    mask_ = std::string(t);
    if (kind_ == Kind::Date) {
        // A date always gets this mask, whatever was written after the letters; date() widens it
        // afterwards.
        mask_ = "99/99/99";
    } else if (kind_ == Kind::Number) {
        size_t dot = mask_.find('.');
        // Decimals are the mask characters after the point: "9999.99" has 7 characters with the
        // point at 4, so 7 - 4 - 1 = 2. This comes before the default mask is filled in, which has
        // none.
        decimals_ = dot == std::string::npos ? 0 : static_cast<int>(mask_.size() - dot - 1);
        if (mask_.empty()) mask_ = "9999999999";
    } else if (!mask_.empty()) {
        kind_ = Kind::Template;
    }
}

Picture Picture::number(int width, int decimals) {
    std::string m(static_cast<size_t>(width), '9');
    // For width 7 and 2 decimals the point lands at index 4, giving "9999.99". The condition keeps
    // at least one digit place before it.
    if (decimals > 0 && decimals < width - 1) m[static_cast<size_t>(width - decimals - 1)] = '.';
    return Picture("@N " + m);
}

Picture Picture::date(bool century, int epoch) {
    Picture p("@D");
    p.century_ = century;
    p.epoch_ = epoch;
    // Must follow construction, because the constructor sets the short mask for every date.
    if (century) p.mask_ = "99/99/9999";
    p.text_ = century ? "@D 99/99/9999" : "@D";
    return p;
}

bool Picture::isLiteral(size_t pos) const {
    // Numbers are edited as free text, so even the point in their mask is no fixed character.
    if (kind_ == Kind::Text || kind_ == Kind::Number) return false;
    return pos < mask_.size() && !isInputChar(mask_[pos]);
}

bool Picture::accepts(size_t pos, char c) const {
    switch (kind_) {
    case Kind::Text:
        return static_cast<unsigned char>(c) >= 32;
    case Kind::Number:
        // Position plays no part here; whether the characters form a number is decided by store().
        return isDigit(c) || c == ' ' || c == '.' || c == '-' || c == '+';
    case Kind::Date:
    case Kind::Template:
        break;
    }
    if (pos >= mask_.size()) return false;
    char m = mask_[pos];
    if (!isInputChar(m)) return c == m;
    // A blank is taken at every input position, so a partly filled field can still be stored.
    if (c == ' ') return true;
    switch (m) {
    case '9': return isDigit(c);
    case '#': return isDigit(c) || c == '-' || c == '+' || c == '.';
    case 'A': return isLetter(c);
    case 'N': return isLetter(c) || isDigit(c);
    case 'L': { char u = up(c); return u == 'T' || u == 'F' || u == 'Y' || u == 'N'; }
    case 'Y': { char u = up(c); return u == 'Y' || u == 'N'; }
    default: return static_cast<unsigned char>(c) >= 32;   // X and !
    }
}

std::string Picture::display(std::string_view stored, size_t freeWidth) const {
    switch (kind_) {
    case Kind::Text: {
        std::string s(stored);
        // Pads or cuts to the width; zero leaves the length as it is.
        if (freeWidth) s.resize(freeWidth, ' ');
        if (upper_)
            for (char& c : s) c = up(c);
        return s;
    }
    case Kind::Number: {
        int64_t units;
        int scale;
        // Stored text that is no number is still shown, cut to the mask and right-aligned, so that
        // it can be seen and corrected.
        if (!parseNumber(stored, units, scale)) {
            std::string s = trimmed(stored);
            if (s.size() > mask_.size()) s.resize(mask_.size());
            return std::string(mask_.size() - s.size(), ' ') + s;
        }
        std::string s = formatNumber(units, scale, width(), decimals_);
        // Asterisks mark a number too wide for the mask, rather than showing a truncated and
        // misleading value.
        return s.empty() ? std::string(mask_.size(), '*') : s;
    }
    case Kind::Date: {
        std::string out = century_ ? "  /  /    " : "  /  /  ";
        int y = 0, m = 0, d = 0;
        // The stored form is YYYYMMDD: "20261215" shows as "12/15/2026", or "12/15/26" without the
        // century. Anything that yields no date shows the blank form.
        if (stored.size() >= 8 && twoDigits(stored, 4, m) && twoDigits(stored, 6, d)) {
            int hi = 0, lo = 0;
            if (twoDigits(stored, 0, hi) && twoDigits(stored, 2, lo)) y = hi * 100 + lo;
        }
        if (platform::Date::fromYMD(y, m, d).empty()) return out;
        char buf[16];
        if (century_) std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
        else std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
        return buf;
    }
    case Kind::Template:
        break;
    }
    std::string out(mask_.size(), ' ');
    // Raw values hold no literals, so they need their own index: with the mask "99-99", stored
    // "1234" shows as "12-34". Otherwise stored and mask positions match one to one.
    size_t next = 0;   // raw: next stored character
    for (size_t i = 0; i < mask_.size(); ++i) {
        char m = mask_[i];
        if (!isInputChar(m)) { out[i] = m; continue; }
        char c = ' ';
        if (raw_) { if (next < stored.size()) c = stored[next++]; }
        else if (i < stored.size()) c = stored[i];
        if (upper_ || m == '!') c = up(c);
        out[i] = c;
    }
    return out;
}

std::string Picture::type(std::string_view keys, size_t freeWidth) const {
    if (kind_ == Kind::Text || kind_ == Kind::Number) {
        std::string s(keys);
        if (kind_ == Kind::Text && freeWidth && s.size() > freeWidth) s.resize(freeWidth);
        return s;
    }
    // Starts from blanks with the literals in place. On "99/99/99" the keys "121526" and
    // "12/15/26" both give "12/15/26"; keys beyond the mask are dropped.
    std::string out(mask_.size(), ' ');
    for (size_t i = 0; i < mask_.size(); ++i)
        if (!isInputChar(mask_[i])) out[i] = mask_[i];
    size_t pos = 0;
    for (char k : keys) {
        // Literals in the way are skipped; typing the literal itself steps over it.
        while (pos < mask_.size() && !isInputChar(mask_[pos]) && k != mask_[pos]) ++pos;
        if (pos >= mask_.size()) break;
        if (!isInputChar(mask_[pos])) {
            ++pos;
            continue;
        }
        // The key is not tested against the mask here, so a wrong one stays visible until store()
        // refuses it.
        out[pos] = (upper_ || mask_[pos] == '!') ? up(k) : k;
        ++pos;
    }
    return out;
}

// `stored` is assigned only on success, so a refused entry leaves the old value intact. `error`
// may be null and is written only on failure.
bool Picture::store(std::string_view shown, std::string& stored, std::string* error,
                    size_t freeWidth) const {
    switch (kind_) {
    case Kind::Text: {
        std::string s(shown);
        for (char c : s)
            if (static_cast<unsigned char>(c) < 32) {
                if (error) *error = "Control characters are not allowed";
                return false;
            }
        if (freeWidth) s.resize(freeWidth, ' ');
        if (upper_)
            for (char& c : s) c = up(c);
        stored = std::move(s);
        return true;
    }
    case Kind::Number: return storeNumber(shown, stored, error);
    case Kind::Date: return storeDate(shown, stored, error);
    case Kind::Template: return storeTemplate(shown, stored, error);
    }
    return false;
}

bool Picture::storeTemplate(std::string_view shown, std::string& stored, std::string* error) const {
    std::string out;
    out.reserve(mask_.size());
    for (size_t i = 0; i < mask_.size(); ++i) {
        char m = mask_[i];
        // Text shorter than the mask is read as if padded with blanks.
        char c = i < shown.size() ? shown[i] : ' ';
        if (!isInputChar(m)) {
            // The literal comes from the mask, whatever `shown` has there. Raw pictures leave it
            // out, matching what display() expects.
            if (!raw_) out += m;
            continue;
        }
        if (!accepts(i, c)) {
            if (error)
                *error = "Position " + std::to_string(i + 1) + " does not take '" + std::string(1, c) + "'";
            return false;
        }
        // Logical answers are stored in capitals even without the "!" function, so "y" is kept as
        // "Y".
        if (upper_ || m == '!' || m == 'L' || m == 'Y') c = up(c);
        out += c;
    }
    if (shown.size() > mask_.size() && !allBlank(shown.substr(mask_.size()))) {
        if (error) *error = "Longer than the picture " + mask_;
        return false;
    }
    stored = std::move(out);
    return true;
}

bool Picture::storeNumber(std::string_view shown, std::string& stored, std::string* error) const {
    int64_t units;
    int scale;
    if (!parseNumber(shown, units, scale)) {
        if (error) *error = "Not a number";
        return false;
    }
    // Entry is stricter than display, which rounds. With one decimal, "1.50" is 150 at scale 2 and
    // reduces to 15, while "1.55" leaves a remainder and is refused.
    if (scale > decimals_) {
        // Only zeros may stand beyond the picture's decimals.
        int64_t p = pow10(scale - decimals_);
        if (units % p != 0) {
            if (error) *error = "At most " + std::to_string(decimals_) + " decimals";
            return false;
        }
        units /= p;
        scale = decimals_;
    }
    std::string s = formatNumber(units, scale, width(), decimals_);
    if (s.empty()) {
        if (error) *error = "Does not fit " + mask_;
        return false;
    }
    stored = std::move(s);
    return true;
}

bool Picture::storeDate(std::string_view shown, std::string& stored, std::string* error) const {
    std::string digitsOnly;
    // A field with nothing but separators and blanks is an empty date, stored as eight blanks and
    // not treated as an error.
    for (size_t i = 0; i < shown.size(); ++i)
        if (!isLiteral(i) && shown[i] != ' ') digitsOnly += shown[i];
    if (digitsOnly.empty()) {
        stored = std::string(8, ' ');
        return true;
    }
    int m = 0, d = 0, y = 0;
    // Month, day and year are read at fixed offsets 0, 3 and 6; text that ends too early fails in
    // twoDigits() and is reported as invalid.
    bool ok = twoDigits(shown, 0, m) && twoDigits(shown, 3, d);
    // Only two digits of the year: the field's form, or typed alone into a
    // four-digit field ("12/15/26  "); both are read in the epoch's window.
    const bool shortYear = !century_ || (shown.size() >= 10 && shown.substr(8, 2) == "  ");
    if (ok && !shortYear) {
        int hi = 0, lo = 0;
        ok = twoDigits(shown, 6, hi) && twoDigits(shown, 8, lo);
        y = hi * 100 + lo;
    } else if (ok) {
        int yy = 0;
        ok = twoDigits(shown, 6, yy);
        // The year falls in the hundred years starting at the epoch. With epoch 1950, "50" gives
        // 1950, while "49" gives 1949, which is below it and becomes 2049.
        y = epoch_ / 100 * 100 + yy;
        if (y < epoch_) y += 100;
    }
    if (!ok || platform::Date::fromYMD(y, m, d).empty()) {
        if (error) *error = "Invalid date";
        return false;
    }
    char buf[16];
    // Year first with leading zeros, the layout display() reads back.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    stored = buf;
    return true;
}

}  // namespace zq::platform::gui
