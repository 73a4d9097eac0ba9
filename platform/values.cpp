// Dates as Julian day numbers and exact decimals with a fixed scale.
#include "platform/values.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zq::platform {

namespace {

// Proleptic Gregorian calendar <-> Julian day number (Fliegel & Van Flandern).
int32_t toJulian(int y, int m, int d) {
    // a is 1 for January and February and 0 otherwise. Those two months count as months 10 and 11
    // of the previous year, which puts the leap day at the end of the counted year.
    int a = (14 - m) / 12;
    int yy = y + 4800 - a;
    int mm = m + 12 * a - 3;
    // (153 * mm + 2) / 5 gives the days before month mm counted from March. For 2000-01-01, yy is
    // 6799 and mm is 10, so 306 days precede the month and the result is 2451545.
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Undoes toJulian by peeling off centuries (b), years (dd) and March-based months (mm), each by
// integer division. 2451545 gives b = 67, dd = 99, mm = 10 and so 2000-01-01.
void fromJulian(int32_t jd, int& y, int& m, int& d) {
    int a = jd + 32044;
    int b = (4 * a + 3) / 146097;
    int c = a - 146097 * b / 4;
    int dd = (4 * c + 3) / 1461;
    int e = c - 1461 * dd / 4;
    int mm = (5 * e + 2) / 153;
    d = e - (153 * mm + 2) / 5 + 1;
    m = mm + 3 - 12 * (mm / 10);
    y = 100 * b + dd - 4800 + mm / 10;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; fromYMD tests the month first and relies on
// || stopping there.
int daysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}

// Indexed by scale, 0 to 18. 10^18 is the largest power of ten a signed 64-bit integer holds,
// which is why scales stop at 18.
const int64_t kPow10[] = {1LL,
                          10LL,
                          100LL,
                          1000LL,
                          10000LL,
                          100000LL,
                          1000000LL,
                          10000000LL,
                          100000000LL,
                          1000000000LL,
                          10000000000LL,
                          100000000000LL,
                          1000000000000LL,
                          10000000000000LL,
                          100000000000000LL,
                          1000000000000000LL,
                          10000000000000000LL,
                          100000000000000000LL,
                          1000000000000000000LL};

int clampScale(int s) { return s < 0 ? 0 : (s > 18 ? 18 : s); }

// Divides rounding half away from zero.
__int128 divRound(__int128 n, __int128 d) {
    if (d == 0) return 0;
    bool neg = (n < 0) != (d < 0);
    if (n < 0) n = -n;
    if (d < 0) d = -d;
    __int128 q = n / d;
    __int128 r = n % d;
    // Works on magnitudes, with the sign put back afterwards, so halves move away from zero on
    // both sides: 12345 / 10 leaves 5 and gives 1235, and -12345 / 10 gives -1235.
    if (r * 2 >= d) ++q;
    return neg ? -q : q;
}

// Computed in 128 bits because mul and div can need powers up to 10^36, far beyond the kPow10
// table.
__int128 pow10w(int s) {
    __int128 r = 1;
    for (int i = 0; i < s; ++i) r *= 10;
    return r;
}

[[noreturn]] void overflow() { throw DecimalOverflow("numeric overflow: the result has more digits than a number holds"); }

// A result's units as a Decimal holds them. The most negative 64-bit value
// is refused too, so that every Decimal can be negated.
int64_t narrow(__int128 v) {
    if (v > INT64_MAX || v <= INT64_MIN) overflow();
    return static_cast<int64_t>(v);
}

}  // namespace

// ---------------------------------------------------------------- Date

Date Date::fromYMD(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month))
        return Date();
    return fromSerial(toJulian(year, month, day));
}

// Reads the first eight characters as groups of 4, 2 and 2 digits; anything after them is ignored.
// A blank field fails at its first character and gives the empty date.
Date Date::fromDTOS(std::string_view s) {
    if (s.size() < 8) return Date();
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    size_t p = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < widths[k]; ++i, ++p) {
            char c = s[p];
            if (c < '0' || c > '9') return Date();
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    return fromYMD(v[0], v[1], v[2]);
}

// Uses the local time zone's calendar day. tm counts years from 1900 and months from 0, hence the
// two corrections.
Date Date::today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromYMD(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int Date::year() const {
    // The empty date must be caught before decoding, since serial 0 would otherwise come out as a
    // real day; month() and day() do the same.
    if (empty()) return 0;
    int y, m, d;
    fromJulian(day_, y, m, d);
    return y;
}

int Date::month() const {
    if (empty()) return 0;
    int y, m, d;
    fromJulian(day_, y, m, d);
    return m;
}

int Date::day() const {
    if (empty()) return 0;
    int y, m, d;
    fromJulian(day_, y, m, d);
    return d;
}

// For 2000-01-01, serial 2451545, (2451545 + 1) % 7 is 6 and the result is 7, a Saturday.
int Date::dayOfWeek() const {
    if (empty()) return 0;
    // Julian day 0 was a Monday; +1 shifts to Sunday = 1.
    return static_cast<int>((day_ + 1) % 7) + 1;
}

std::string Date::dtos() const {
    if (empty()) return std::string(8, ' ');
    int y, m, d;
    fromJulian(day_, y, m, d);
    // Adding days does not hold a date to the years 1 to 9999. The digit code below can write just
    // four year digits, so other years go through snprintf.
    if (y < 0 || y > 9999 || m < 0 || m > 99 || d < 0 || d > 99) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        return buf;
    }
    // the digits written directly: this is on every date put into a row
    std::string out(8, '0');
    out[0] = static_cast<char>('0' + y / 1000);
    out[1] = static_cast<char>('0' + y / 100 % 10);
    out[2] = static_cast<char>('0' + y / 10 % 10);
    out[3] = static_cast<char>('0' + y % 10);
    out[4] = static_cast<char>('0' + m / 10);
    out[5] = static_cast<char>('0' + m % 10);
    out[6] = static_cast<char>('0' + d / 10);
    out[7] = static_cast<char>('0' + d % 10);
    return out;
}

std::string Date::dtoc(bool century) const {
    if (empty()) return century ? "  /  /    " : "  /  /  ";
    int y, m, d;
    fromJulian(day_, y, m, d);
    char buf[32];
    if (century)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", m, d, y);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, d, y % 100);
    return buf;
}

// k is the part being read: 0 month, 1 day, 2 year. Digits build up the current part and a
// separator moves on to the next; fromYMD then decides whether the three numbers make a real date.
Date Date::ctod(std::string_view text, int epoch) {
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            // Four digits at most per part, which also keeps the int from overflowing on long
            // input.
            if (digits[k] >= 4) return Date();
            parts[k] = parts[k] * 10 + (c - '0');
            ++digits[k];
        } else if (c == '/' || c == '-' || c == '.') {
            if (++k > 2) return Date();
        } else if (c == ' ') {
            // blanks inside an empty date ("  /  /  ") or trailing
            continue;
        } else {
            return Date();
        }
    }
    if (digits[0] == 0 && digits[1] == 0 && digits[2] == 0) return Date();
    // Two separators and at least one digit in each part are required, so "12/17" is the empty
    // date.
    if (k != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0) return Date();
    int year = parts[2];
    // Years of one or two digits get a century; three or four digits are taken as written. With
    // epoch 1950, 49 first becomes 1949, which is before the epoch, and then 2049.
    if (digits[2] <= 2) {
        year = (epoch / 100) * 100 + parts[2];
        if (year < epoch) year += 100;
    }
    return fromYMD(year, parts[0], parts[1]);
}

// An empty date stays empty whatever is added; otherwise the serial simply moves, so month ends
// and leap years need no handling here.
Date Date::operator+(int days) const {
    if (empty()) return Date();
    return fromSerial(day_ + days);
}

int Date::operator-(const Date& other) const {
    if (empty() || other.empty()) return 0;
    return day_ - other.day_;
}

// ---------------------------------------------------------------- Decimal

Decimal Decimal::fromDouble(double v, int scale) {
    scale = clampScale(scale);
    // Infinity has no decimal form and counts as an overflow, whereas a NaN becomes zero at the
    // requested scale.
    if (std::isinf(v)) overflow();
    if (std::isnan(v)) return Decimal(0, scale);
    // as many of the decimals asked for as the number's digits leave room for
    while (scale > 0 && !(std::fabs(v) * static_cast<double>(kPow10[scale]) < 9.2e18)) --scale;
    // Fifteen significant digits is what a double carries; rounding that
    // text avoids 1.005 becoming 1.00 through binary representation.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    Decimal d;
    // %g switches to exponent form for very large or small values, which parse() refuses. The
    // number is written again in fixed form, with three spare decimals for rescaled() to round
    // away.
    if (std::string_view(buf).find('e') != std::string_view::npos) {
        std::snprintf(buf, sizeof buf, "%.*f", scale + 3, v);
    }
    // parse() refuses more than 18 digits, so large values are scaled directly as doubles. 1e17
    // with one decimal prints as 22 digits and ends up here as 10^18 units.
    if (!parse(buf, d)) {
        const double units = std::round(v * static_cast<double>(kPow10[scale]));
        // Written as a negated comparison against a bound just under 2^63, so the cast below
        // cannot go out of range.
        if (!(std::fabs(units) < 9.2e18)) overflow();
        return Decimal(static_cast<int64_t>(units), scale);
    }
    return d.rescaled(scale);
}

// Gathers the digits into one integer and counts those after the point as the scale: "-12.50"
// becomes units -1250, scale 2. Trailing zeros thus keep their decimals. On failure `out` is left
// untouched.
bool Decimal::parse(std::string_view t, Decimal& out) {
    size_t b = 0, e = t.size();
    while (b < e && (t[b] == ' ' || t[b] == '\t')) ++b;
    while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
    if (b == e) {
        out = Decimal(0, 0);
        return true;
    }
    bool neg = false;
    if (t[b] == '-' || t[b] == '+') {
        neg = t[b] == '-';
        ++b;
        while (b < e && t[b] == ' ') ++b;
    }
    // at most 18 significant digits: the units fit a 64-bit word
    uint64_t units = 0;
    int scale = 0, digits = 0;
    bool point = false, any = false;
    for (size_t i = b; i < e; ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            if (point) {
                if (scale >= 18) continue;  // beyond what a scale can hold: dropped
                ++scale;
            }
            any = true;
            units = units * 10 + static_cast<uint64_t>(c - '0');
            // Leading zeros do not use up the 18 digits: "0.05" counts as one digit, though its
            // scale is 2.
            if (units != 0) ++digits;
            if (digits > 18) return false;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!any) return false;  // "-", "." alone
    out = Decimal(neg ? -static_cast<int64_t>(units) : static_cast<int64_t>(units), scale);
    return true;
}

// The total is assigned only after both rescalings and the sum have succeeded, so a refused amount
// leaves it unchanged. The amount is rounded to cents before adding, not after.
bool addToTotal(Decimal& total, const Decimal& amount) {
    try {
        total = total.rescaled(2) + amount.rescaled(2);
        return true;
    } catch (const DecimalOverflow&) {
        return false;
    }
}

Decimal Decimal::rescaled(int scale) const {
    scale = clampScale(scale);
    if (scale == scale_) return *this;
    if (scale > scale_) {
        // Growing the scale multiplies the units and may overflow; shrinking divides by at least
        // 10, so that branch needs no narrow().
        return Decimal(narrow(static_cast<__int128>(units_) * pow10w(scale - scale_)), scale);
    }
    return Decimal(static_cast<int64_t>(divRound(units_, pow10w(scale_ - scale))), scale);
}

double Decimal::toDouble() const {
    return static_cast<double>(units_) / static_cast<double>(kPow10[clampScale(scale_)]);
}

int64_t Decimal::toInt() const { return units_ / kPow10[clampScale(scale_)]; }

std::string Decimal::str() const {
    int64_t p = kPow10[clampScale(scale_)];
    // Takes the magnitude without negating INT64_MIN directly, which would overflow. The
    // constructor accepts that value even though arithmetic results never hold it.
    uint64_t a = units_ < 0 ? static_cast<uint64_t>(-(units_ + 1)) + 1 : static_cast<uint64_t>(units_);
    std::string s = std::to_string(a / static_cast<uint64_t>(p));
    if (scale_ > 0) {
        std::string frac = std::to_string(a % static_cast<uint64_t>(p));
        s += '.';
        // Puts back the zeros that to_string drops: 5 units at scale 2 have the fraction "5" and
        // print as 0.05.
        s.append(static_cast<size_t>(scale_) - frac.size(), '0');
        s += frac;
    }
    if (units_ < 0) s.insert(s.begin(), '-');
    return s;
}

// The number is rounded to `dec` first and measured afterwards, sign and point included, so
// rounding up to an extra digit can make it too wide.
std::string Decimal::str(int width, int dec, bool* fits) const {
    if (width < 1) width = 1;
    dec = clampScale(dec);
    std::string s;
    if (dec > scale_) {
        // more decimals: zeros written out, so that a number near the
        // limit with many decimals still shows (or does not fit) whole
        s = str();
        if (scale_ <= 0) s += '.';
        s.append(static_cast<size_t>(dec - std::max<int>(scale_, 0)), '0');
    } else {
        s = rescaled(dec).str();
    }
    if (s.size() > static_cast<size_t>(width)) {
        if (fits) *fits = false;
        return std::string(static_cast<size_t>(width), '*');
    }
    if (fits) *fits = true;
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

Decimal Decimal::operator+(const Decimal& o) const {
    // With equal scales the units add directly. The sum is formed in 128 bits so that narrow()
    // sees the true value rather than a wrapped one.
    if (scale_ == o.scale_ && scale_ == clampScale(scale_)) return Decimal(narrow(static_cast<__int128>(units_) + o.units_), scale_);
    int s = scale_ > o.scale_ ? scale_ : o.scale_;
    // The operand with fewer decimals is brought up to the larger scale, so nothing is rounded:
    // 1.5 + 0.25 adds 150 and 25. This step can itself overflow, even if the other operand is
    // tiny.
    return Decimal(narrow(static_cast<__int128>(rescaled(s).units_) + o.rescaled(s).units_), s);
}

Decimal Decimal::operator-(const Decimal& o) const {
    if (scale_ == o.scale_ && scale_ == clampScale(scale_)) return Decimal(narrow(static_cast<__int128>(units_) - o.units_), scale_);
    int s = scale_ > o.scale_ ? scale_ : o.scale_;
    return Decimal(narrow(static_cast<__int128>(rescaled(s).units_) - o.rescaled(s).units_), s);
}

Decimal Decimal::operator-() const { return Decimal(narrow(-static_cast<__int128>(units_)), scale_); }

Decimal Decimal::mul(const Decimal& o, int scale) const {
    scale = clampScale(scale);
    // Two 64-bit factors always fit in 128 bits, so the full product is exact and rounding happens
    // once, at the end.
    __int128 prod = static_cast<__int128>(units_) * o.units_;  // scale_ + o.scale_
    int have = scale_ + o.scale_;
    if (have >= scale) return Decimal(narrow(divRound(prod, pow10w(have - scale))), scale);
    // more decimals than the operands have: a product past 64 bits stays past them
    return Decimal(narrow(narrow(prod) * pow10w(scale - have)), scale);
}

Decimal Decimal::div(const Decimal& o, int scale) const {
    scale = clampScale(scale);
    // Tested before any scaling; a zero divisor gives zero at the requested scale and no
    // exception.
    if (o.units_ == 0) return Decimal(0, scale);
    // (u1/10^s1) / (u2/10^s2) * 10^scale = u1 * 10^(s2 + scale - s1) / u2
    int shift = o.scale_ + scale - scale_;
    __int128 n = units_, d = o.units_;
    if (shift >= 0) {
        // |d| < 2^63: a dividend past what 128 bits hold gives a quotient past 64 bits
        const __int128 p = pow10w(shift);
        const __int128 limit = ~static_cast<unsigned __int128>(0) >> 1;
        // The limit is the largest signed 128-bit value. Dividing it by p tests the product before
        // it is formed, as overflow in the multiplication itself would be undefined.
        if ((n < 0 ? -n : n) > limit / p) overflow();
        n *= p;
    } else {
        // When the dividend has more decimals than needed, the divisor is scaled up instead, which
        // keeps the digits for divRound to round on.
        d *= pow10w(-shift);
    }
    return Decimal(narrow(divRound(n, d)), scale);
}

// Compares at the larger scale in 128 bits, without narrow(), so 1.50 equals 1.5 and large values
// compare without throwing. operator== is built on this.
std::strong_ordering Decimal::operator<=>(const Decimal& o) const {
    int s = scale_ > o.scale_ ? scale_ : o.scale_;
    __int128 a = static_cast<__int128>(units_) * pow10w(s - scale_);
    __int128 b = static_cast<__int128>(o.units_) * pow10w(s - o.scale_);
    return a < b ? std::strong_ordering::less : (a > b ? std::strong_ordering::greater : std::strong_ordering::equal);
}

}  // namespace zq::platform
