// The batch listing's text in its summary, code detail and balance detail
// formats.
#include <gtest/gtest.h>

#include "claims/listing.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;

// Compares the listing of one batch, blanks included, with literal text in three formats, and
// checks the page heading and closing line by column. SetUp fills the tables before each test with
// one carrier and two claims: I000000010 has procedure lines, payments and notes, while I000000011
// has none. listing() joins the lines CTL06801 returns, so the three format tests differ just in
// the letter passed and the text expected. A changed row in SetUp can therefore alter several
// expected texts at once.
struct ListingTest : ::testing::Test {
    void SetUp() override {
        d.carrier("I0000001", "ACME HEALTH");
        d.person("P0000010", {{"QDB04B", "ANN"}, {"QDB04C", "Q"}, {"QDB04D", "LEE"}});
        d.person("P0000011", {{"QDB04B", "BOB"}, {"QDB04D", "KAY"}});
        // The 92.50 is handed in as the invoice's amount and equals 2 x 40.00 + 12.50. The 71045
        // line of 5.00 and the supplement unit added below are not part of it, so it differs from
        // the balance figures.
        d.invoice("I000000010", "P0000010", "P0000001", 'D', {}, "92.50");
        d.addRow("qdb140", {{"QDB14A", "I0000000100101"}, {"QDB14B", "99213"}, {"QDB14C", "20250102"},
                            {"QDB14G", "40.00"}, {"QDB14I", "2"}});
        d.addRow("qdb140", {{"QDB14A", "I0000000100102"}, {"QDB14B", "99213"}, {"QDB14C", "20250102"},
                            {"QDB14G", "12.50"}, {"QDB14I", "1"}});
        d.invoice("I000000011", "P0000011", "P0000001", 'D', {}, "0.00");
        d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}});
        d.addRow("qdb130", {{"QDB13A", "I00000001001"}, {"QDB13B", "J45.909"}});
        d.addRow("qdb140", {{"QDB14A", "I0000000100103"}, {"QDB14B", "71045"}, {"QDB14C", "20250103"},
                            {"QDB14G", "5.00"}, {"QDB14I", "1"}, {"QDB14E", "26"}});
        d.addRow("qdb330", {{"QDB33A", "I0000000100102"}, {"QDB33C", "1"}});
        d.addRow("qdb150", {{"QDB15A", "I0000000100101"}, {"QDB15C", "20250201"}, {"QDB15E", "30.00"},
                            {"QDB15F", "E"}});
        // Keyed by the invoice alone, so it prints after the procedure lines. Type A raises the
        // balance by its 2.00.
        d.addRow("qdb150", {{"QDB15A", "I000000010"}, {"QDB15C", "20250202"}, {"QDB15E", "2.00"}, {"QDB15F", "A"}});
        d.addRow("qdb360", {{"QDB36A", "I000000010      E   1"}, {"QDB36B", "CALL BEFORE BILLING"}});
        // A note row without QDB36B text; format D prints no line for it.
        d.addRow("qdb360", {{"QDB36A", "I000000010      E9999"}});
        d.addRow("qdb200", {{"QDB20A", "PB0000000003"}, {"QDB20B", "P0000001"}, {"QDB20C", "B"}, {"QDB20E", "F"}});
        d.addRow("qdb210", {{"QDB21A", "PB0000000003I0000001J"}, {"QDB21B", "A"}, {"QDB21C", "20250105"}});
        d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000003I000000010J"}, {"QDB22B", "P0000010"},
                            {"QDB22F", "P0000010"}});
        // QDB22B names P0000010 and QDB22F names P0000011, so this claim shows LEE as guarantor
        // and KAY as patient. In the row before, both are the same person.
        d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000003I000000011J"}, {"QDB22B", "P0000010"},
                            {"QDB22F", "P0000011"}});
    }
    std::string listing(char format) {
        std::string out;
        // Each line gets a newline, the last one included, so the expected literals must end with
        // a line break before the closing quote.
        for (const std::string& l : CTL06801(d.s(), d.processing(), "PB0000000003", "", format)) out += l + "\n";
        return out;
    }
    DataDir d;
};

// Format B: claim and invoice lines only, no code or balance detail.
TEST_F(ListingTest, InvoiceSummary) {
    // The carrier total adds the invoice amounts, 92.50 + 0.00. The balance batch total of 82.00
    // rests on procedure lines and payments that this format leaves out, so it changes with them
    // even though no such line is visible here.
    EXPECT_EQ(listing('B'), R"(     ACME HEALTH
     ANSI ASC X12 837                                                                               Status : Pending   01/05/25
     --------------------------------------------------------------------------------------------------------------
          I000000010 Guarantor : LEE, ANN Q                                               Invoice Amount :     92.50
                       Patient : LEE, ANN Q                                               To Primary
          I000000011 Guarantor : LEE, ANN Q                                               Invoice Amount :      0.00
                       Patient : KAY, BOB                                                 To Primary
     --------------------------------------------------------------------------------------------------------------
                                                                                          Carrier Total :      92.50
------------------------------------------------------------------------------------------------------------------------------------
                                                            INSURANCE BATCH TOTAL                              92.50
                                                            INSURANCE BALANCE BATCH TOTAL                      82.00
)");
}

// Format D: the diagnosis and procedure codes and the notes of each claim.
TEST_F(ListingTest, ClaimsCodeDetail) {
    // The single diagnosis J45.909 repeats on each procedure line. The claim without procedure
    // lines gets " Empty Invoice " instead, and its trailing blank is part of the comparison.
    EXPECT_EQ(listing('D'), R"(     ACME HEALTH
     ANSI ASC X12 837                                                                               Status : Pending   01/05/25
     --------------------------------------------------------------------------------------------------------------
          I000000010 Guarantor : LEE, ANN Q                                               Invoice Amount :     92.50
                       Patient : LEE, ANN Q                                               To Primary
                                 DX=J45.909 PROC=99213 DOS=01/02/25 MOD=
                                 DX=J45.909 PROC=99213 DOS=01/02/25 MOD=
                                 DX=J45.909 PROC=71045 DOS=01/03/25 MOD=26
                                  CALL BEFORE BILLING
          I000000011 Guarantor : LEE, ANN Q                                               Invoice Amount :      0.00
                       Patient : KAY, BOB                                                 To Primary
           Empty Invoice 
     --------------------------------------------------------------------------------------------------------------
                                                                                          Carrier Total :      92.50
------------------------------------------------------------------------------------------------------------------------------------
                                                            INSURANCE BATCH TOTAL                              92.50
                                                            INSURANCE BALANCE BATCH TOTAL                      82.00
)");
}

// Format I: the lines with their amounts ((units + modifier units +
// supplement units) x fee), the payments and the claim's balance.
TEST_F(ListingTest, CombinedBalanceDetail) {
    // The subtotal is 80.00 - 30.00 + 25.00 + 5.00 + 2.00 = 82.00: the 5.00 of 71045 counts
    // although its line shows no amount. The claim without lines goes straight to a subtotal of
    // 0.00, with no "Empty Invoice" text.
    EXPECT_EQ(listing('I'), R"(     ACME HEALTH
     ANSI ASC X12 837                                                                               Status : Pending   01/05/25
     --------------------------------------------------------------------------------------------------------------
          I000000010 Guarantor : LEE, ANN Q                                               Invoice Amount :     92.50
                       Patient : LEE, ANN Q                                               To Primary
                              99213 OFFICE VISIT                   01/02/25                80.00
                                        Payment by Insurance 02/01/25                     -30.00
                              99213 OFFICE VISIT                   01/02/25                25.00
      71045 Not in 090
                                        Debit Adjustment 02/02/25                           2.00
                                                                      Subtotal for Invoice:                      82.00
          I000000011 Guarantor : LEE, ANN Q                                               Invoice Amount :      0.00
                       Patient : KAY, BOB                                                 To Primary
                                                                      Subtotal for Invoice:                       0.00
     --------------------------------------------------------------------------------------------------------------
                                                                                          Carrier Total :      92.50
------------------------------------------------------------------------------------------------------------------------------------
                                                            INSURANCE BATCH TOTAL                              92.50
                                                            INSURANCE BALANCE BATCH TOTAL                      82.00
)");
}

TEST_F(ListingTest, PageHeadingAndEnd) {
    const std::vector<std::string> head = CTL06800(d.s(), 1, "PB0000000003", 'B', "JOHN SMITH", 2);
    // The size is asserted first because the checks below index the vector directly.
    ASSERT_EQ(head.size(), 4u);
    EXPECT_EQ(head[0].find("Batch Process Listing"), 52u);
    // substr runs to the end of the line, so this also fixes the right edge: 121 + 11 characters
    // make 132.
    EXPECT_EQ(head[0].substr(121), "Page :    2");
    EXPECT_EQ(head[1].find("for"), 61u);
    EXPECT_EQ(head[1].find("Printed : "), 112u);
    EXPECT_EQ(head[2], std::string(52, ' ') + "Invoice Summary JOHN SMITH");
    const std::vector<std::string> end = CTL06800(d.s(), 2, "PB0000000003", 'B', "", 1);
    // at() throws on an empty result, so a missing closing line fails the test instead of reading
    // past the end.
    EXPECT_EQ(end.at(0), std::string(91, ' ') + "End of Insurance Batch Process Listing");
}

}  // namespace
}  // namespace zq::claims
