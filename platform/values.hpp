// Runtime values shared by every layer: calendar dates and exact decimals.
#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace zq::platform {

// A calendar date, or the empty date (a blank D field).
// Stored as a day number so arithmetic and comparison are cheap.
class Date {
public:
    Date() = default;                                   // empty
    static Date fromYMD(int year, int month, int day);  // invalid -> empty
    static Date fromDTOS(std::string_view yyyymmdd);    // "20261217"; blank/invalid -> empty
    static Date today();

    bool empty() const { return day_ == 0; }
    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const;                 // 1 = Sunday ... 7 = Saturday; 0 when empty
    std::string dtos() const;              // "YYYYMMDD", 8 blanks when empty
    // MM/DD/YY or MM/DD/YYYY by `century`; blanks ("  /  /  ") when empty.
    std::string dtoc(bool century) const;
    // Parses MM/DD/YY or MM/DD/YYYY; a two-digit year is placed in the
    // hundred years starting at `epoch` (e.g. epoch 1900: 00..99 -> 1900..1999;
    // epoch 2001: 01..99 -> 2001..2099, 00 -> 2100).
    static Date ctod(std::string_view text, int epoch);

    Date operator+(int days) const;
    Date operator-(int days) const { return *this + (-days); }
    int operator-(const Date& other) const;  // days between; 0 when either is empty
    auto operator<=>(const Date&) const = default;

    int32_t serial() const { return day_; }  // Julian day number, 0 when empty
    static Date fromSerial(int32_t julianDay) { Date d; d.day_ = julianDay; return d; }

private:
    int32_t day_ = 0;  // Julian day number
};

// An exact decimal: `units` / 10^scale. Money is a Decimal of scale 2.
// + and - are exact; * and / round half away from zero to the larger
// scale of the operands (or the scale asked for). A result whose units do
// not fit 64 bits throws DecimalOverflow (platform/error.hpp).
class Decimal {
public:
    Decimal() = default;
    Decimal(int64_t units, int scale) : units_(units), scale_(static_cast<int8_t>(scale)) {}
    static Decimal fromInt(int64_t v) { return Decimal(v, 0); }
    // Rounded half away from zero to `scale` decimals, or to fewer where the
    // number's digits leave no room for them.
    static Decimal fromDouble(double v, int scale);
    // Parses "-12.50", " 3", "1.", ".5" (blanks allowed around). Returns false on
    // anything else; an all-blank text is 0.
    static bool parse(std::string_view text, Decimal& out);

    int64_t units() const { return units_; }
    int scale() const { return scale_; }
    Decimal rescaled(int scale) const;  // rounds half away from zero when shrinking
    double toDouble() const;
    int64_t toInt() const;              // truncated toward zero
    bool isZero() const { return units_ == 0; }
    // Plain text with exactly `scale()` decimals, no padding ("-12.50").
    std::string str() const;
    // xBase STR(): right-aligned in `width` with `dec` decimals; when it does
    // not fit, the result is `width` asterisks and `fits` (if given) is false.
    std::string str(int width, int dec, bool* fits = nullptr) const;

    Decimal operator+(const Decimal& o) const;
    Decimal operator-(const Decimal& o) const;
    Decimal operator-() const;
    Decimal mul(const Decimal& o, int scale) const;
    Decimal div(const Decimal& o, int scale) const;  // division by zero yields 0
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    std::strong_ordering operator<=>(const Decimal& o) const;
    bool operator==(const Decimal& o) const { return (*this <=> o) == 0; }

private:
    int64_t units_ = 0;
    int8_t scale_ = 0;
};

// Adds an amount to a running total of money, in cents. An amount the total
// cannot hold (beyond any real sum: about 92 thousand trillion) is left out
// and false returned, so a report over a file from outside never stops on
// one.
bool addToTotal(Decimal& total, const Decimal& amount);

}  // namespace zq::platform
