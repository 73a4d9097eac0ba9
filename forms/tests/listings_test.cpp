// The table listings: page breaks at 53 and 54 lines, the empty table, and
// the code listings' lines with their field switches.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "forms/listings.hpp"

namespace zq::forms {
namespace {

const ListingPageHead kHead{"Diagnosis Code Database Listing", 52, "Code", "   Code      Description", "01/02/2026"};

TEST(Listing, PageBreaksAt53And54Lines) {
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
    EXPECT_TRUE(two[1][0].ends_with("Page :    2"));
    EXPECT_EQ(two[1][0].find("Diagnosis Code Database Listing"), 52u);
    EXPECT_EQ(two[0][1].find("Sorted by : Code"), 58u);
    EXPECT_EQ(two[0][1].find("Printed : 01/02/2026"), 112u);
    EXPECT_EQ(two[0][3], std::string(132, '='));
}

TEST(Listing, CodeListingsAndSwitches) {
    claims::testing::DataDir d;
    EXPECT_EQ(diagnosisListing(d.s(), 1), std::vector<std::string>{"Empty Database"});
    d.addRow("qdb080", {{"QDB08A", "401.9"}, {"QDB08B", "HYPERTENSION"}});
    d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}, {"QDB09C", "75.5"}, {"QDB09F", "2"}});
    EXPECT_EQ(diagnosisListing(d.s(), 1).at(0), "  401.9  " "    HYPERTENSION" + std::string(36, ' '));
    EXPECT_EQ(procedureListing(d.s(), 1, "BAAAAAAAAAAAAAAA").at(0), "  99213" "     " "    75.50" "     " "  2");
    EXPECT_EQ(procedureListing(d.s(), 1, "AABAAAAAAAAAAAAA").at(0),
              "  99213    OFFICE VISIT" + std::string(36, ' ') + "     " + "    75.50");
}

}  // namespace
}  // namespace zq::forms
