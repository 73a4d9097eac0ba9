// The table listings: page breaks at 53 and 54 lines, the empty table, and
// the code listings' lines with their field switches.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "forms/listings.hpp"
#include "platform/text.hpp"

namespace zq::forms {
namespace {

// Checks the listing text without any screen or printer: listingPages lays ready lines out into
// pages under this heading, and the builders turn table rows into such lines. A page is 60
// strings, of which slots 0 to 3 are the heading, the listing lines start at slot 4 and slot 59 is
// the closing line. The builders take a sort order and a string of switches, one letter per field,
// where A prints the field and B leaves it out.
const ListingPageHead kHead{"Diagnosis Code Database Listing", 52, "Code", "   Code      Description", "01/02/2026"};

TEST(Listing, PageBreaksAt53And54Lines) {
    // 53 is the most that fits on one page: the lines fill slots 4 to 56. One more line does not
    // use the free slot 57 but opens a second page.
    const std::vector<std::string> l53(53, "  X"), l54(54, "  X");
    const auto one = listingPages(l53, kHead);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 60u);
    EXPECT_EQ(one[0][4 + 52], "  X");
    EXPECT_EQ(one[0][4 + 53], "");                      // the 54th slot stays blank
    EXPECT_EQ(one[0][59], std::string(91, ' ') + "End of Diagnosis Code Database Listing");
    const auto two = listingPages(l54, kHead);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0][59], std::string(120, ' ') + "Continued.");
    EXPECT_EQ(two[1][4], "  X");
    EXPECT_EQ(two[1][5], "");
    // The number is set off by four blanks here, so the text ends at the same column for page
    // numbers of one digit.
    EXPECT_TRUE(two[1][0].ends_with("Page :    2"));
    EXPECT_EQ(two[1][0].find("Diagnosis Code Database Listing"), 52u);
    EXPECT_EQ(two[0][1].find("Sorted by : Code"), 58u);
    // The column follows from the width: "Printed : 01/02/2026" is 20 characters, and 112 + 20 =
    // 132, the length of the rule in slot 3.
    EXPECT_EQ(two[0][1].find("Printed : 01/02/2026"), 112u);
    EXPECT_EQ(two[0][3], std::string(132, '='));
}

TEST(Listing, CodeListingsAndSwitches) {
    claims::testing::DataDir d;
    // This has to run before the rows are added. An empty table yields one line of text rather
    // than an empty vector, so there is still something to print.
    EXPECT_EQ(diagnosisListing(d.s(), 1), std::vector<std::string>{"Empty Database"});
    d.addRow("qdb080", {{"QDB08A", "401.9"}, {"QDB08B", "HYPERTENSION"}});
    d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}, {"QDB09C", "75.5"}, {"QDB09F", "2"}});
    // The description is filled to 48 columns, here 12 letters and 36 blanks, and the trailing
    // blanks are part of the line.
    EXPECT_EQ(diagnosisListing(d.s(), 1).at(0), "  401.9  " "    HYPERTENSION" + std::string(36, ' '));
    // The first switch drops the description and the third, below, the units. The fee 75.5 is
    // written with two decimals, right-aligned in nine columns.
    EXPECT_EQ(procedureListing(d.s(), 1, "BAAAAAAAAAAAAAAA").at(0), "  99213" "     " "    75.50" "     " "  2");
    EXPECT_EQ(procedureListing(d.s(), 1, "AABAAAAAAAAAAAAA").at(0),
              "  99213    OFFICE VISIT" + std::string(36, ' ') + "     " + "    75.50");
}

std::vector<std::string> rtrimmed(std::vector<std::string> v) {
    // On a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased and becomes empty.
    for (auto& l : v) l.erase(l.find_last_not_of(' ') + 1);
    return v;
}

// The carrier, modifier, referring-source and patient builders over one
// small set of rows: orders, switches, the source's contract whose carrier
// is missing, and the middle initial.
TEST(Listing, OtherListBuilders) {
    claims::testing::DataDir d;
    d.addRow("qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "ACME HEALTH"}, {"QDB10C", "1 PARK AVE"},
                        {"QDB10E", "DAYTON"}, {"QDB10F", "OH"}, {"QDB10G", "45402"}, {"QDB10I", "9375550100"},
                        {"QDB10H", "12345"}});
    // The rows are added as 26, 25, which is also their order by description. Only sorting by code
    // gives 25, 26, so the expected result for order 2 cannot come from the other two orders.
    d.addRow("qdb170", {{"QDB17A", "26"}, {"QDB17B", "PROFESSIONAL"}, {"QDB17C", "5"}});
    d.addRow("qdb170", {{"QDB17A", "25"}, {"QDB17B", "ZEBRA"}, {"QDB17C", "12"}});
    d.addRow("qdb320", {{"QDB32A", "RS000001"}, {"QDB32B", "SMITH"}, {"QDB32C", "ANN"}, {"QDB32J", "5551234"}});
    // The key joins the source id and the carrier id: RS000001 with I0000001 here, and in the next
    // row with I0000099, for which no carrier row exists.
    d.addRow("qdb020", {{"QDB02A", "RS000001I0000001"}, {"QDB02B", "INS-77"}});
    d.addRow("qdb020", {{"QDB02A", "RS000001I0000099"}, {"QDB02B", "LOST-1"}});
    // The first person has the number 123456789, printed as 123-45-6789; the second has none, so
    // order 3 prints 14 blanks for it and puts it first.
    d.person("P0000001", {{"QDB04B", "JANE"}, {"QDB04C", "Q"}, {"QDB04D", "DOE"}, {"QDB04L", "123456789"}});
    d.person("P0000002", {{"QDB04B", "AL"}, {"QDB04D", "BROWN"}, {"QDB04Q", "A-LONG-ALTERN-ID"}});
    const std::string off = "BBBBBBBBBBBBBBBB";
    struct Case {
        const char* what;
        std::vector<std::string> got, want;
    };
    // Names are filled to 48 columns, as in "DOE, JANE Q" with 11 + 37. The dot after the initial
    // appears in order 1 but not in orders 3 and 4. The number column is 14 wide, and an alternate
    // id of 16 characters pushes the name right instead of being cut.
    const Case cases[] = {
        {"carriers by id, every switch", rtrimmed(carrierListing(d.s(), 1, "AAAAAAAAAAAAAAAA")),
         {"  I0000001    ACME HEALTH", "     1 PARK AVE", "", "     DAYTON, OH 45402", "     9375550100",
          "     " + platform::padded("12345", 32) + "  Standard Private"}},
        {"carriers by name, no switch", rtrimmed(carrierListing(d.s(), 2, off)),
         {"  ACME HEALTH" + std::string(37, ' ') + "    I0000001"}},
        {"modifiers by description keep the key order", rtrimmed(modifierListing(d.s(), 2, "ABAA")),
         {"  ZEBRA" + std::string(43, ' ') + "    25", "  PROFESSIONAL" + std::string(36, ' ') + "    26"}},
        {"modifiers by code with units", rtrimmed(modifierListing(d.s(), 1, "BAAA")), {"  25" + std::string(14, ' ') + "12", "  26" + std::string(15, ' ') + "5"}},
        {"referring source, the missing carrier left out", rtrimmed(referringListing(d.s(), 1, "BBBAA")),
         {"  RS000001    SMITH, ANN", "     5551234", "     INS-77" + std::string(12, ' ') + "  ACME HEALTH",
          "             - - - - - - - - - - - - -"}},
        {"patients by id, initial only when present", rtrimmed(patientListing(d.s(), 1, off)),
         {"  P0000001    DOE, JANE Q.", "  P0000002    BROWN, AL"}},
        {"patients by number", rtrimmed(patientListing(d.s(), 3, off)),
         {"  " + std::string(14, ' ') + "BROWN, AL" + std::string(39, ' ') + "P0000002",
          "  123-45-6789   DOE, JANE Q" + std::string(37, ' ') + "P0000001"}},
        {"patients by alternate id, a long id not cut", rtrimmed(patientListing(d.s(), 4, off)),
         {"  A-LONG-ALTERN-IDBROWN, AL" + std::string(39, ' ') + "P0000002",
          "  ALTP0000001   DOE, JANE Q" + std::string(37, ' ') + "P0000001"}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the label names
    // the one that failed.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    // A second, untouched data directory, because the first now has rows in these tables.
    claims::testing::DataDir empty;
    EXPECT_EQ(referringListing(empty.s(), 2, "AAAAA"), std::vector<std::string>{"Empty Database"});
    EXPECT_EQ(patientListing(empty.s(), 1, "AAAAA"), std::vector<std::string>{"Empty Database"});
}

}  // namespace
}  // namespace zq::forms
