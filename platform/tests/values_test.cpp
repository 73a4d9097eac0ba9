/*
 * Checks Date and Decimal through their public calls, comparing the text they print with expected
 * strings. The date cases turn text or numbers into a date, move it by days and read it back, with
 * invalid input expected to come out as the empty date. The decimal cases cover parsing, rounding,
 * fixed-width output and arithmetic, then push results past 64 bits to see DecimalOverflow thrown.
 * The tests share no state; those with many cases loop over a local table and print the failing
 * case's input or name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/error.hpp"
#include "platform/values.hpp"

namespace zq::platform {
namespace {

// The epoch decides the century of short years: with 2001, year 26 becomes 2026, but 00 would be
// 2000, before the epoch, and so moves to 2100. Impossible days and unreadable text give eight
// blanks.
TEST(DateTest, CtodWithEpochAndCentury) {
    struct Case {
        const char* text;
        int epoch;
        const char* dtos;
    } cases[] = {
        {"12/17/26", 1900, "19261217"},  {"12/17/26", 2001, "20261217"}, {"01/01/00", 2001, "21000101"},
        {"01/01/01", 2001, "20010101"},  {"02/29/2024", 1900, "20240229"}, {"02/29/2023", 1900, "        "},
        {"13/01/2024", 1900, "        "}, {"  /  /  ", 1900, "        "}, {"", 2001, "        "},
        {"1/2/99", 1950, "19990102"},    {"1/2/49", 1950, "20490102"},   {"12/31/1899", 1900, "18991231"},
        {"ab/cd/ef", 1900, "        "},
    };
    for (const auto& c : cases) EXPECT_EQ(Date::ctod(c.text, c.epoch).dtos(), c.dtos) << c.text << " epoch " << c.epoch;
}

TEST(DateTest, FormsAndArithmetic) {
    Date d = Date::fromYMD(2024, 2, 28);
    EXPECT_EQ(d.dtoc(false), "02/28/24");
    EXPECT_EQ(d.dtoc(true), "02/28/2024");
    EXPECT_EQ((d + 1).dtos(), "20240229");
    EXPECT_EQ((d + 2).dtos(), "20240301");
    // February 28 is day 59 of its year, so going back 59 days lands on the last day of the year
    // before.
    EXPECT_EQ((d - 59).dtos(), "20231231");
    EXPECT_EQ(Date::fromYMD(2024, 3, 1) - d, 2);
    EXPECT_EQ(Date::fromYMD(2026, 12, 17).dayOfWeek(), 5);  // a Thursday
    EXPECT_EQ(Date::fromDTOS("20261217"), Date::fromYMD(2026, 12, 17));
    // Covers the first and last accepted years and the step from three to four significant year
    // digits, where a lost leading zero would show.
    for (const char* text : {"00010101", "09990909", "10001010", "99991231"})
        EXPECT_EQ(Date::fromDTOS(text).dtos(), text) << "every digit in its place";
    EXPECT_TRUE(Date::fromDTOS("2026121").empty());
    Date e;
    EXPECT_EQ(e.dtoc(false), "  /  /  ");
    EXPECT_EQ(e.dtoc(true), "  /  /    ");
    EXPECT_EQ(e.dtos(), "        ");
    EXPECT_TRUE((e + 5).empty());
    // The empty date has serial 0, so it sorts before real dates.
    EXPECT_LT(Date(), d);
}

// Where ok is false the str column is not looked at. Eighteen digits are accepted and nineteen
// refused.
TEST(DecimalTest, ParseTable) {
    struct Case {
        const char* text;
        bool ok;
        const char* str;
    } cases[] = {
        {"-12.50", true, "-12.50"}, {" 3", true, "3"},        {"1.", true, "1"},        {".5", true, "0.5"},
        {"   ", true, "0"},         {"+7.25 ", true, "7.25"}, {"1,000", false, ""},     {"12a", false, ""},
        {"-", false, ""},           {".", false, ""},         {"1.2.3", false, ""},     {"- 4.10", true, "-4.10"},
        {"123456789012345678", true, "123456789012345678"},   {"1234567890123456789", false, ""},
    };
    for (const auto& c : cases) {
        Decimal d;
        EXPECT_EQ(Decimal::parse(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d.str(), c.str) << c.text;
        }
    }
}

// The out column is compared only where the number fits; the other rows expect a full width of
// asterisks.
TEST(DecimalTest, RoundingAndStr) {
    struct Case {
        Decimal v;
        int width, dec;
        const char* out;
        bool fits;
    } cases[] = {
        {Decimal(12345, 3), 8, 2, "   12.35", true},   // half away from zero
        {Decimal(-12345, 3), 8, 2, "  -12.35", true},
        {Decimal(5, 1), 3, 0, "  1", true},
        {Decimal(-5, 1), 3, 0, " -1", true},
        {Decimal(99999, 2), 6, 2, "999.99", true},
        {Decimal(100000, 2), 6, 2, "******", false},
        {Decimal(-10000, 2), 6, 2, "-100.00", false},
        {Decimal(7, 0), 10, 2, "      7.00", true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so the check fails if str() does not
        // write the flag.
        bool fits = !c.fits;
        std::string s = c.v.str(c.width, c.dec, &fits);
        if (c.fits) {
            EXPECT_EQ(s, c.out) << c.v.str();
        } else {
            EXPECT_EQ(s, std::string(static_cast<size_t>(c.width), '*'));
        }
        EXPECT_EQ(fits, c.fits) << c.v.str();
    }
}

TEST(DecimalTest, ExactMoneyArithmetic) {
    // a thousand additions of 0.10 are exactly 100.00 (no binary drift)
    Decimal sum;
    for (int i = 0; i < 1000; ++i) sum += Decimal(10, 2);
    EXPECT_EQ(sum.str(), "100.00");
    EXPECT_EQ((Decimal(1, 1) + Decimal(2, 1)), Decimal(3, 1));
    EXPECT_EQ(Decimal(1999, 2).mul(Decimal(3, 0), 2).str(), "59.97");
    // 1000 / 3 leaves remainder 1 and stays 333, while 2000 / 3 leaves 2, over half of 3, and goes
    // up to 667.
    EXPECT_EQ(Decimal(1000, 2).div(Decimal(3, 0), 2).str(), "3.33");
    EXPECT_EQ(Decimal(2000, 2).div(Decimal(3, 0), 2).str(), "6.67");
    EXPECT_EQ(Decimal(5, 0).div(Decimal(), 2).str(), "0.00");
    // The nearest binary values of 1.005 and 2.675 lie slightly below them, so rounding the raw
    // double would lose the last cent.
    EXPECT_EQ(Decimal::fromDouble(1.005, 2).str(), "1.01");
    EXPECT_EQ(Decimal::fromDouble(-2.675, 2).str(), "-2.68");
    EXPECT_EQ(Decimal(-1550, 2).toInt(), -15);
    EXPECT_EQ(Decimal(150, 2) <=> Decimal(15, 1), std::strong_ordering::equal);
    EXPECT_LT(Decimal(-1, 0), Decimal(0, 2));
}

TEST(DecimalTest, OverflowIsAnErrorNeverAWrongNumber) {
    const Decimal big(9'000'000'000'000'000'000, 0);   // 19 digits
    // Each calculation sits in a lambda so that it runs inside EXPECT_THROW and not while the
    // table is being built.
    const std::pair<const char*, std::function<Decimal()>> overflows[] = {
        {"sum", [&] { return big + big; }},
        {"difference", [&] { return -big - big; }},
        {"sum at another scale", [&] { return big + Decimal(1, 2); }},
        {"negated minimum", [] { return -Decimal(INT64_MIN, 0); }},
        {"rescaled up", [] { return Decimal(10'000'000'000, 0).rescaled(10); }},
        {"product", [] { return Decimal(1'000'000'000'000, 0).mul(Decimal(10'000'000, 0), 0); }},
        {"product given decimals", [] { return Decimal(1'000'000'000'000, 0).mul(Decimal(1, 0), 8); }},
        {"quotient", [] { return Decimal(1'000'000'000'000'000, 0).div(Decimal(1, 18), 0); }},
        {"quotient past 128 bits", [&] { return big.div(Decimal(1, 18), 18); }},
        {"huge double", [] { return Decimal::fromDouble(1e30, 2); }},
        {"infinite double", [] { return Decimal::fromDouble(HUGE_VAL, 2); }},
    };
    for (const auto& [what, f] : overflows) EXPECT_THROW(f(), DecimalOverflow) << what;

    // at the limit, and a wide text of a large number, still exact
    EXPECT_EQ((big + Decimal(223'372'036'854'775'807, 0)).str(), "9223372036854775807");
    // The lowest value a result may have is -INT64_MAX, one above the 64-bit minimum.
    EXPECT_EQ((-big - Decimal(223'372'036'854'775'807, 0)).str(), "-9223372036854775807");
    // Bringing these units to scale 4 would overflow, so the zeros must be added as text; 19
    // digits, a point and 4 zeros fill the 24 columns exactly.
    EXPECT_EQ(big.str(24, 4), "9000000000000000000.0000");
    EXPECT_EQ(big.str(10, 2), "**********");
    EXPECT_EQ(Decimal(-5, 1).str(8, 3), "  -0.500");
    EXPECT_EQ(Decimal(1'000'000'000'000, 0).mul(Decimal(1'000'000, 0), 0).str(), "1000000000000000000");
    EXPECT_EQ(Decimal::fromDouble(1e17, 1).str(), "100000000000000000.0");
    // a double keeps as many of the decimals asked for as there is room for
    EXPECT_EQ(Decimal::fromDouble(9e17, 2).str(), "900000000000000000.0");
    // Eight decimals would need about 1.2e19 units, too many for 64 bits, so seven are kept.
    EXPECT_EQ(Decimal::fromDouble(123456789012.5, 8).str(), "123456789012.5000000");

    // a running total of money adds in cents and leaves out what it cannot hold
    Decimal total(0, 2);
    EXPECT_TRUE(addToTotal(total, Decimal(125, 0)));
    EXPECT_TRUE(addToTotal(total, Decimal(999'999'999'999'999'999, 17)));   // 9.99999999999999999
    // 9e18 in cents does not fit, so the total stays at 125.00 + 10.00.
    EXPECT_FALSE(addToTotal(total, Decimal(9'000'000'000'000'000'000, 0)));
    EXPECT_EQ(total.str(), "135.00");
}

}  // namespace
}  // namespace zq::platform
