// The box values of the claim review, each gatherer as a table of cases
// over one claim (review_fixture.hpp).
#include <gtest/gtest.h>

#include <functional>

#include "platform/session.hpp"
#include "review/boxes.hpp"
#include "review/tests/review_fixture.hpp"

namespace zq::review {
namespace {

using testing::ReviewClaim;
using Gather = std::function<std::string(BoxReader&, int)>;

// Checks the text that each gatherer of BoxReader returns for each item of a form box, using the
// claim that ReviewClaim sets up. A test changes rows or copies the context, then hands
// expectItems a gatherer and a table of item numbers with the wanted texts. Every expectItems call
// makes its own BoxReader, so it must come after the row changes it is meant to see. Row changes
// stay in force until the ReviewClaim ends, which makes the order of steps inside a test matter.
// The last test compares one long-lived reader with the CTLD functions, which take the session and
// context directly.
struct Case {
    int item;
    std::string want;
};

// One reader serves the whole table, so the cases also show that reading one item does not disturb
// the next. A mismatch does not stop the loop; `what` and the item number tell which case failed.
void expectItems(platform::Session& s, const Context& c, const Gather& g, const std::vector<Case>& cases,
                 const std::string& what) {
    BoxReader r(s, c);
    for (const Case& k : cases) EXPECT_EQ(g(r, k.item), k.want) << what << " item " << k.item;
}

// The wrappers give the gatherers one common signature, so that expectItems can run any of them.
const Gather kPatient = [](BoxReader& r, int i) { return r.patient(i); };
const Gather kProgram = [](BoxReader& r, int i) { return r.program(i); };
const Gather kOther = [](BoxReader& r, int i) { return r.otherInsured(i); };
const Gather kRelated = [](BoxReader& r, int i) { return r.relatedTo(i); };
const Gather kInsured = [](BoxReader& r, int i) { return r.insured(i); };
const Gather kClaim = [](BoxReader& r, int i) { return r.claimData(i); };
const Gather kTotals = [](BoxReader& r, int i) { return r.totals(i); };
const Gather kBilling = [](BoxReader& r, int i) { return r.billing(i); };
const Gather kSignature = [](BoxReader& r, int i) { return r.insuredSignature(i); };
// serviceLine also needs the line number, which is bound here by value so that the returned
// function stays valid after the call.
Gather line(int n) {
    return [n](BoxReader& r, int i) { return r.serviceLine(i, n); };
}

TEST(ReviewBoxes, PatientInsuredAndClaimBoxes) {
    ReviewClaim k;
    platform::Session& s = k.d.s();
    // A telephone number and a birth date are split over several items: 309 and 555-1234, then 03,
    // 15 and 1975. Items 0 and 23 lie outside the range and give "Error"; otherInsured does the
    // same, while the other gatherers tested here give "ERR".
    expectItems(s, k.c, kPatient,
                {{1, "PUBLIC, JOHN Q."}, {2, "1 MAIN ST"}, {3, "PEORIA"}, {4, "IL"}, {5, "61602"}, {6, "309"},
                 {7, "555-1234"}, {8, "03"}, {9, "15"}, {10, "1975"}, {11, "X"}, {12, ""}, {13, ""}, {14, "X"},
                 {15, ""}, {16, ""}, {17, ""}, {18, "X"}, {19, ""}, {20, ""}, {22, ""}, {0, "Error"}, {23, "Error"}},
                "27806");
    // The spouse is the insured of the primary coverage.
    expectItems(s, k.c, kInsured,
                {{1, "POL-1"}, {2, "PUBLIC, MARY"}, {3, "7 ELM ST"}, {4, "PEORIA"}, {5, "IL"}, {6, "61602"},
                 {7, "309"}, {8, "555-9876"}, {9, "GRP-77"}, {10, "07"}, {11, "04"}, {12, "1977"}, {13, ""},
                 {14, "X"}, {15, ""}, {16, "STATE EMPLOYEES"}, {17, ""}, {18, "X"}, {19, "ERR"}},
                "27810");
    // Related to "F": an auto accident.
    expectItems(s, k.c, kRelated, {{1, ""}, {2, "X"}, {3, "X"}, {4, ""}, {5, ""}, {6, "X"}, {7, ""}, {8, "ERR"}},
                "27809");
    // Made only for its current date. Item 2 is expected to be that date, formatted with the
    // session's century setting, so the table holds on whatever day it runs.
    BoxReader today(s, k.c);
    expectItems(s, k.c, kClaim,
                {{1, "Signature on file"}, {2, today.today.dtoc(s.sw.century)}, {3, "01"}, {4, "03"}, {5, "26"},
                 {6, ""}, {9, "ALEXANDRIN REFERRERSONLONG"}, {10, "REF55"}, {12, "250.00"}, {13, "401.9"},
                 {14, ""}, {15, ""}, {16, "ERR"}},
                "27811");
    expectItems(s, k.c, kSignature, {{1, "Signature on file"}, {2, ""}, {18, ""}, {19, "AUTH-4242"}, {20, "ERR"}},
                "27815");
    // No secondary coverage: box 9 stays empty.
    expectItems(s, k.c, kOther, {{1, ""}, {2, ""}, {9, ""}, {10, "Error"}}, "27808");
}

// Box 6 reads the relation of the insured to this patient, not the
// insured's first relation row.
TEST(ReviewBoxes, RelationOfTheInsuredToThisPatient) {
    ReviewClaim k;
    // Her first row now names another patient (a parent of); his comes after.
    k.d.setField("qdb050", "P0000003", "QDB05B", "P0000009");
    // The relation letter changes as well as the patient, so a reader that took the first row
    // would find "D" instead of the "C" of the matching row. The wanted marks are those of the
    // unchanged claim: item 14 alone.
    k.d.setField("qdb050", "P0000003", "QDB05C", "D");
    k.d.addRow("qdb050", {{"QDB05A", "P0000003"}, {"QDB05B", "P0000002"}, {"QDB05C", "C"}});
    expectItems(k.d.s(), k.c, kPatient, {{13, ""}, {14, "X"}, {15, ""}, {16, ""}}, "27806");
}

TEST(ReviewBoxes, ProgramOfBox1ByPlanType) {
    // Each plan letter with the one item it marks. Several letters share an item: A, J and Q mark
    // 5, while G, T and a blank mark 7.
    const std::vector<std::pair<char, int>> plans = {{'B', 1}, {'C', 2}, {'D', 3}, {'E', 4}, {'A', 5}, {'J', 5},
                                                     {'Q', 5}, {'F', 6}, {'G', 7}, {'T', 7}, {' ', 7}};
    ReviewClaim k;
    for (const auto& [plan, n] : plans) {
        k.d.setField("qdb100", "I0000001", "QDB10N", std::string(1, plan));
        // Made anew for each plan, after setField, so that it reads the letter just stored.
        BoxReader r(k.d.s(), k.c);
        // All seven items are read for each plan, which proves that the right one is marked and
        // that no second one is.
        for (int item = 1; item <= 7; ++item)
            EXPECT_EQ(r.program(item), item == n ? "X" : "") << "plan '" << plan << "' item " << item;
    }
    // A carrier that is not found marks nothing, unlike a blank plan letter, which marks item 7.
    // An item past the last still gives "ERR".
    Context unknown = k.c;
    unknown.carrier = "I0000404";
    BoxReader r(k.d.s(), unknown);
    for (int item = 1; item <= 7; ++item) EXPECT_EQ(r.program(item), "") << item;
    EXPECT_EQ(r.program(8), "ERR");
}

TEST(ReviewBoxes, SignaturesOfBoxes12And13) {
    struct Sig {
        std::string source, onFile;   // QDB12I; the qdb420 letter ("-": no row)
        bool box12, box13;
    };
    // Sources A, blank and B sign neither box, C signs both, E only box 12 and F only box 13. D
    // leaves the choice to the letter of the qdb420 row: B for box 12, C for box 13, D or E for
    // both, A for none. D without a row gives the same result as letter C.
    const std::vector<Sig> cases = {
        {"A", "-", false, false}, {" ", "-", false, false}, {"B", "-", false, false}, {"C", "-", true, true},
        {"E", "-", true, false},  {"F", "-", false, true},  {"D", "-", false, true},  {"D", "B", true, false},
        {"D", "C", false, true},  {"D", "D", true, true},   {"D", "E", true, true},   {"D", "A", false, false},
    };
    for (const Sig& c : cases) {
        // A new claim for each case keeps a qdb420 row added for one from deciding the next.
        ReviewClaim k;
        k.d.setField("qdb120", "I000000001", "QDB12I", c.source);
        if (c.onFile != "-")
            k.d.addRow("qdb420", {{"QDB42A", "P0000001"}, {"QDB42B", "C000000001"}, {"QDB42C", "P0000002"},
                                  {"QDB42D", c.onFile}});
        const std::string what = "source '" + c.source + "' row " + c.onFile;
        EXPECT_EQ(CTLD27811(k.d.s(), k.c, 1), c.box12 ? "Signature on file" : "") << what;
        // Item 2 is the date beside the signature. It changes from day to day, so only its
        // presence is checked, and it must appear exactly when the signature text does.
        EXPECT_EQ(CTLD27811(k.d.s(), k.c, 2).empty(), !c.box12) << what;
        EXPECT_EQ(CTLD27815(k.d.s(), k.c, 1), c.box13 ? "Signature on file" : "") << what;
    }
}

TEST(ReviewBoxes, SameNoneAndOtherInsured) {
    // The patient insured by himself at the primary coverage.
    {
        // Lives only in this block, so the row added here does not reach the secondary coverage
        // cases below.
        ReviewClaim k;
        // QDB07B is the person's id followed by a letter: B here for the primary coverage, C below
        // for the secondary.
        k.d.addRow("qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000003B"}, {"QDB07C", "B"}});
        Context self = k.c;
        self.person = "P0000003";
        // Policy and group numbers still print. "SAME" replaces the name and the street, and the
        // rest of the address, the birth date, the sex marks and the employer stay empty.
        expectItems(k.d.s(), self, kInsured,
                    {{1, "POL-1"}, {2, "SAME"}, {3, "SAME"}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""},
                     {9, "GRP-77"}, {10, ""}, {11, ""}, {12, ""}, {13, ""}, {14, ""}, {16, ""}},
                    "self-insured 27810");
    }
    // A secondary coverage of his own at another carrier.
    ReviewClaim k;
    // The secondary coverage takes two rows: this one holds the group and the plan name, and the
    // qdb070 row after it ties the patient to the coverage.
    k.d.addRow("qdb060", {{"QDB06A", "C000000002"}, {"QDB06B", "P0000002"}, {"QDB06C", "I0000009"},
                          {"QDB06E", "G2"}, {"QDB06F", "SECOND PLAN"}});
    k.d.addRow("qdb070", {{"QDB07A", "C000000002"}, {"QDB07B", "P0000002C"}, {"QDB07C", "B"}});
    expectItems(k.d.s(), k.c, kOther,
                {{1, "SAME"}, {2, "G2"}, {3, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}, {9, "SECOND PLAN"}},
                "secondary 27808");
    // The yes mark of box 11d moves to item 17; without a second coverage the mark stands in item
    // 18, as in the first test.
    expectItems(k.d.s(), k.c, kInsured, {{17, "X"}, {18, ""}}, "secondary 27810");
    // Medicare: "NONE" in box 11, nothing in box 9 or 11d.
    k.d.setField("qdb100", "I0000001", "QDB10N", "B");
    // The secondary coverage rows are still in place, so the empty items here come from the plan
    // letter alone and not from missing data.
    expectItems(k.d.s(), k.c, kInsured, {{9, "NONE"}, {17, ""}, {18, ""}}, "Medicare 27810");
    expectItems(k.d.s(), k.c, kOther, {{1, ""}, {2, ""}, {9, ""}}, "Medicare 27808");
}

TEST(ReviewBoxes, ServiceLines) {
    ReviewClaim k;
    platform::Session& s = k.d.s();
    // Units as stored ("A"): line 1 (2 + modifier 1 + supplement 2) x 50.00.
    expectItems(s, k.with('A'), line(1),
                {{1, "01"}, {2, "05"}, {3, "26"}, {4, "01"}, {5, "06"}, {6, "26"}, {7, "21"}, {8, "1"},
                 {9, "99213"}, {10, "25"}, {11, "59"}, {12, ""}, {13, "1"}, {14, "  250"}, {15, "00"},
                 {16, " 5"}, {17, ""}, {18, ""}, {19, "01052026"}, {20, "01062026"}, {22, "ERR"}},
                "line 1");
    // 3 units x 10.00. This line has no second date, so both of its forms, items 4 and 20, are
    // empty.
    expectItems(s, k.with('A'), line(2),
                {{4, ""}, {7, "11"}, {8, "5"}, {13, "2"}, {14, "   30"}, {15, "00"}, {16, " 3"}, {20, ""}},
                "line 2");
    // Units mode "C" counts one unit: 10.00 x 1 for line 2, units still 3.
    expectItems(s, k.with('C'), line(2), {{14, "   10"}, {15, "00"}, {16, " 3"}}, "line 2, units C");
    // Only the stored units drop to one; modifier and supplement still count: (1 + 1 + 2) x 50.00
    // = 200.00, against 250.00 in mode "A".
    expectItems(s, k.with('C'), line(1), {{14, "  200"}, {15, "00"}}, "line 1, units C");
    // Tenths ("B"): 0.3 units x 10.00.
    expectItems(s, k.with('B'), line(2), {{14, "    3"}, {15, "00"}}, "line 2, units B");
    // A claim of two lines leaves lines 3-6 empty.
    for (int n = 3; n <= 6; ++n)
        expectItems(s, k.c, line(n), {{1, ""}, {9, ""}, {14, ""}, {16, ""}, {21, ""}}, "line " + std::to_string(n));
    // The form has six lines. A seventh is an error, whereas an unused line from 3 to 6 is merely
    // empty.
    EXPECT_EQ(CTLD27813(s, k.c, 1, 7), "ERR");
    // Box 24K by form option 14.
    k.d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20B", "P0000009"}});
    // The key is the owner's id followed by the carrier's. This id is used under letter D and is
    // longer than the item, so BATCHOWN1234 is cut to nine characters, BATCHOWN1.
    k.d.contract("P0000009I0000001", {{"QDB02B", "BATCHOWN1234"}});
    const std::vector<std::pair<char, std::string>> ids = {
        {'A', ""}, {'B', "PIN123456"}, {'C', "REF55"}, {'D', "BATCHOWN1"}};
    for (const auto& [o14, want] : ids)
        EXPECT_EQ(CTLD27813(s, k.with('A', std::string(13, '.') + o14), 21, 1), want) << o14;
}

TEST(ReviewBoxes, TotalsAndBillingProvider) {
    ReviewClaim k;
    platform::Session& s = k.d.s();
    // Paid: the 40.00 payment ("C"); the 5.00 debit adjustment ("A") is owed
    // on top of the balance; "G" is ignored.
    expectItems(s, k.c, kTotals,
                {{1, "   150"}, {2, "00"}, {3, "   40"}, {4, "00"}, {5, "  115"}, {6, "00"}, {7, "M.WELBY MD"},
                 {8, "9 CLINIC RD"}, {9, "SUITE 4"}, {10, "SPRINGFIELD IL 62701"}, {11, "PIN12345678901"},
                 {12, ""}, {13, "ERR"}},
                "27812");
    // An amount too wide for box 28 keeps all of its dollars.
    k.d.setField("qdb120", "I000000001", "QDB12F", "1234567.89");
    // Seven digits overrun the six-character width and are neither cut nor padded. The balance
    // follows the same sum: 1234567.89 - 40.00 + 5.00 = 1234532.89.
    expectItems(s, k.c, kTotals, {{1, "1234567"}, {2, "89"}, {5, "1234532"}, {6, "89"}}, "wide 27812");
    // A group: the institution's name, address and its own id.
    k.d.addRow("qdb260", {{"QDB26A", "G0000001"}, {"QDB26B", "RIVERSIDE MEDICAL GROUP"}, {"QDB26C", "1 RIVER RD"},
                          {"QDB26E", "ALTON"}, {"QDB26F", "IL"}, {"QDB26G", "62002"}});
    k.d.contract("G0000001I0000001", {{"QDB02B", "GRP998"}});
    Context group = k.c;
    group.institution = "G0000001";
    // For a group the id moves from item 11 to item 12. The added row has no second address line,
    // so item 9 is empty; city, state and zip are joined by single spaces.
    expectItems(s, group, kTotals,
                {{7, "RIVERSIDE MEDICAL GROUP"}, {8, "1 RIVER RD"}, {9, ""}, {10, "ALTON IL 62002"}, {12, "GRP998"}},
                "group 27812");
    // Accept assignment follows the owner's contract: the group has none.
    expectItems(s, group, kBilling, {{5, ""}, {6, "X"}}, "group 27814");

    BoxReader today(s, k.c);
    // dtos gives yyyymmdd, so month and day are taken from position 4 and the year is put behind
    // them: 20260105 becomes 01052026.
    const std::string mmddyyyy = today.today.dtos().substr(4, 4) + today.today.dtos().substr(0, 4);
    // Item 1 is a "P-" and the number of the patient's id without its leading zeros: P0000002
    // gives P-2. Items 14 and 18 return their own number as text.
    expectItems(s, k.c, kBilling,
                {{1, "P-2"}, {2, "361234567"}, {3, ""}, {4, "X"}, {5, "X"}, {6, ""}, {7, "M.WELBY MD"},
                 {8, "IL-998877"}, {9, mmddyyyy}, {10, "WEST SIDE CLINIC"}, {11, "12 WEST ST"}, {12, "FLOOR 2"},
                 {13, "SPRINGFIELD IL 62701"}, {14, "14"}, {18, "18"}, {19, "ERR"}},
                "27814");
    // The first letter of the option string selects the kind of account number in item 1; the box
    // 24K cases above use position 14 of the same string.
    expectItems(s, k.with('A', "B"), kBilling, {{1, "ALTP0000002"}}, "account B");
    expectItems(s, k.with('A', "C"), kBilling, {{1, "987654321"}}, "account C");
    // Without a tax id the SSN stands in box 25 and its mark moves.
    k.d.setField("qdb010", "P0000001", "QDB01K", "");
    expectItems(s, k.c, kBilling, {{2, "123456789"}, {3, "X"}, {4, ""}}, "no tax id");
    // An office visit first (place letter "D") leaves box 32 empty.
    k.d.setField("qdb140", "I0000000010101", "QDB14E", "11D");
    // Only the first line was changed, yet all four facility items go empty; the same claim
    // printed WEST SIDE CLINIC there a few steps earlier.
    expectItems(s, k.c, kBilling, {{10, ""}, {11, ""}, {12, ""}, {13, ""}}, "office");
}

TEST(ReviewBoxes, MissingRowsLeaveBoxesEmpty) {
    ReviewClaim k;
    // The copy points the invoice, person, provider and carrier at ids that have no rows, while
    // the claim's own data stays as it was.
    Context none = k.c;
    none.invoice = "I000000404";
    none.person = "P0000404";
    none.provider = "P0000404";
    none.carrier = "?";
    BoxReader r(k.d.s(), none);
    // The loops end before the first item that gives an error text, so each item read here must be
    // plainly empty: no stray mark and no "Error".
    for (int i = 1; i <= 19; ++i) EXPECT_EQ(r.patient(i), "") << i;
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(r.insured(i), "") << i;
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(r.totals(i), "") << i;
    for (int i = 1; i <= 21; ++i) EXPECT_EQ(r.serviceLine(i, 1), "") << i;
    for (int i : {2, 3, 4, 7, 8, 10, 13}) EXPECT_EQ(r.billing(i), "") << i;
    // The account number is built from the person id in the context, so it prints even though that
    // person has no row.
    EXPECT_EQ(r.billing(1), "P-404");
    EXPECT_EQ(r.claimData(1), "");
    EXPECT_EQ(r.insuredSignature(19), "");
}

// A page reads the claim once; what it shows equals the per-item calls.
TEST(ReviewBoxes, OneReadEqualsPerItemCalls) {
    ReviewClaim k;
    k.d.addRow("qdb070", {{"QDB07A", "C000000002"}, {"QDB07B", "P0000002C"}, {"QDB07C", "B"}});
    platform::Session& s = k.d.s();
    BoxReader page(s, k.c);
    // The range starts below the first item and runs past the last one of most gatherers, so the
    // error texts are compared as well as the values.
    for (int i = 0; i <= 23; ++i) {
        // The gatherers take turns on the same reader, so anything one of them left behind would
        // show as a difference in another.
        EXPECT_EQ(page.patient(i), CTLD27806(s, k.c, i)) << i;
        EXPECT_EQ(page.program(i), CTLD27807(s, k.c, i)) << i;
        EXPECT_EQ(page.otherInsured(i), CTLD27808(s, k.c, i)) << i;
        EXPECT_EQ(page.relatedTo(i), CTLD27809(s, k.c, i)) << i;
        EXPECT_EQ(page.insured(i), CTLD27810(s, k.c, i)) << i;
        EXPECT_EQ(page.claimData(i), CTLD27811(s, k.c, i)) << i;
        EXPECT_EQ(page.totals(i), CTLD27812(s, k.c, i)) << i;
        EXPECT_EQ(page.billing(i), CTLD27814(s, k.c, i)) << i;
        EXPECT_EQ(page.insuredSignature(i), CTLD27815(s, k.c, i)) << i;
        for (int n = 1; n <= 6; ++n) EXPECT_EQ(page.serviceLine(i, n), CTLD27813(s, k.c, i, n)) << i << "/" << n;
    }
}

}  // namespace
}  // namespace zq::review
