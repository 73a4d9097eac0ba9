// Batch and claim look-ups over a work copy of batch-claim rows.
#include <gtest/gtest.h>

#include "database/schema.hpp"
#include "shell/zqini.hpp"
#include "x12out/lookups.hpp"
#include "x12out/tests/fixture.hpp"

namespace zq::x12out {
namespace {

class Lookups : public testing::BuilderTest {
protected:
    // The path without its extension: SetUp() adds .tmp to create the table, while the look-ups
    // are handed this bare form.
    std::string work = s.scratch("work").string();

    void SetUp() override {
        platform::createTable(s, work + ".tmp", database::table("qdb220").layout());
        auto t = platform::openTable(s, work + ".tmp");
        ASSERT_TRUE(t);
        // The key joins carrier, batch, invoice and one letter: I0000123, PB0000000123,
        // I000000100, A. Row 3 repeats the batch and invoice of row 1 under another carrier, to
        // test the carrier check. The order matters, since the tests address rows by number, from
        // 1.
        for (auto [key, subscriber, coverage] : {
                 std::tuple{"I0000123PB0000000123I000000100A", "P0000011", "C000000001"},
                 std::tuple{"I0000123PB0000000123I000000200A", "P0000012", "C000000002"},
                 std::tuple{"I0000124PB0000000123I000000100A", "P0000011", "C000000003"},
             }) {
            ASSERT_TRUE(t->append());
            t->put("QDB22A", key);
            t->put("QDB22B", subscriber);
            t->put("QDB22E", coverage);
        }
        t->close();
    }
    // Holds the institution, provider and batch fixed, so a case varies only the mode, the row and
    // the carrier.
    std::string at(int mode, int row, const char* carrier = "I0000123") {
        return CTL21301(s, mode, row, "I0000001", "P0000001", "PB0000000123", carrier, work);
    }
};

TEST_F(Lookups, BatchClaimRows) {
    // Modes 1 to 3 return the row's own invoice, subscriber and coverage. The answer for a row
    // that does not match depends on the mode: a question mark for 1 and 2, but A for 6 and 7.
    struct Case {
        int mode, row;
        const char* carrier;
        const char* value;
    } cases[] = {
        {1, 1, "I0000123", "I000000100"}, {2, 1, "I0000123", "P0000011"}, {3, 1, "I0000123", "C000000001"},
        {4, 1, "I0000123", "P0000010"},   {5, 1, "I0000123", "RS000001"}, {6, 1, "I0000123", ""},
        {7, 1, "I0000123", "A"},          {8, 1, "I0000123", ""},         {9, 1, "I0000123", "P0000001"},
        {10, 1, "I0000123", "1"},         {10, 2, "I0000123", "0"},       {11, 1, "I0000123", "RS000002"},
        {13, 1, "I0000123", "RS000003"},  {14, 1, "I0000123", ""},
        {12, 1, "I0000123", "P0000001"},  // the facility's site id
        {12, 2, "I0000123", "I0000001"},  // no line, no facility: the institution
        // A row of another carrier: the bracketed answers.
        {1, 3, "I0000123", "?"}, {2, 3, "I0000123", "?"}, {6, 3, "I0000123", "A"}, {7, 3, "I0000123", "A"},
        {8, 3, "I0000123", ""},  {10, 3, "I0000123", ""},
        {11, 3, "I0000123", "RS000002"},   // tests only the batch number
        {2, 3, "I0000124", "P0000011"},   {10, 3, "I0000124", "0"},
        // Rows that do not exist.
        {1, 9, "I0000123", "?"}, {1, 0, "I0000123", "?"}, {7, 9, "I0000123", "A"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.mode, c.row, c.carrier), c.value) << c.mode << "/" << c.row;
    EXPECT_EQ(CTL21301(s, 1, 1, "?", "P0000001", "PB0000000123", "I0000123", s.scratch("none").string()), "?");

    // The result is a row number: the only row of I0000124 is the third. An unknown batch also
    // gives 1, so 1 alone does not prove a match.
    EXPECT_EQ(CTL21300E(s, "?", "P0000001", "PB0000000123", "I0000124", work), 3);
    EXPECT_EQ(CTL21300E(s, "?", "P0000001", "PB0000000123", "I0000123", work), 1);
    EXPECT_EQ(CTL21300E(s, "?", "P0000001", "PB0000000999", "I0000123", work), 1);
}

TEST_F(Lookups, LinesAndOtherCoverages) {
    EXPECT_EQ(CTL21300C(s, "I000000100"), 2);
    EXPECT_EQ(CTL21300C(s, "I000000200"), 0);
    EXPECT_EQ(CTL21300H(s, "I000000100"), (std::vector<std::string>{"0101", "0102"}));
    EXPECT_TRUE(CTL21300H(s, "I000000200").empty());

    std::string x12 = shell::SettingsStrings::defaults().ix12ini;
    // Mode 1 tells whether there is another coverage, mode 2 gives the id of the nth one and mode
    // 3 its subscriber, with n counted from 1. Asking for one too many gives an empty text.
    EXPECT_EQ(CTL21300F(s, 1, 0, "P0000010", "C000000001", "I000000100", x12), "1");
    EXPECT_EQ(CTL21300F(s, 2, 1, "P0000010", "C000000001", "I000000100", x12), "C000000003");
    EXPECT_EQ(CTL21300F(s, 3, 1, "P0000010", "C000000001", "I000000100", x12), "P0000011");
    EXPECT_EQ(CTL21300F(s, 2, 2, "P0000010", "C000000001", "I000000100", x12), "");
    EXPECT_EQ(CTL21300F(s, 1, 0, "P0000012", "C000000002", "I000000200", x12), "0");
    x12[10] = 'B';   // OTHERINSURANCE=PAID, and the invoice has no payment
    EXPECT_EQ(CTL21300F(s, 1, 0, "P0000010", "C000000001", "I000000100", x12), "0");
}

TEST(CodeLookups, UnitsAndPlaceOfService) {
    // These inputs lose at most one zero at each end, even when they are whole numbers: 0100 gives
    // 10 and 10 gives 1.
    struct Case {
        const char* in;
        const char* out;
    } units[] = {{"0100", "10"}, {"1", "1"}, {"10", "1"}, {"01", "1"}, {"00", ""}, {"", ""}, {"2.50", "2.5"}};
    for (const auto& u : units) EXPECT_EQ(CTL21302K(u.in), u.out) << u.in;

    // In these rows CTL21303A gives the letter's place in the alphabet up to U, which is 21, and
    // nothing for V and Z. CTL21303 answers A with a blank, which is not the same as the empty
    // text for bad input.
    struct Place {
        const char* letter;
        const char* code;
        const char* a;
    } places[] = {{"A", " ", "01"}, {"B", "21", "02"}, {"D", "11", "04"}, {"J", "99", "10"},
                  {"U", "34", "21"}, {"V", "42", ""}, {"Z", "61", ""},   {"a", "", ""},
                  {"AB", "", ""},   {"", "", ""},    {"1", "", ""}};
    for (const auto& p : places) {
        EXPECT_EQ(CTL21303(p.letter), p.code) << p.letter;
        EXPECT_EQ(CTL21303A(p.letter), p.a) << p.letter;
    }
}

}  // namespace
}  // namespace zq::x12out
