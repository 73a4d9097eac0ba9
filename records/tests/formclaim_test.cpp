// The form-layout claim editor's field table loaded from a fixture claim.
#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/text.hpp"
#include "records/formclaim.hpp"

namespace zq::records {
namespace {

using database::testing::DataDir;
using Row = std::vector<std::pair<std::string, std::string>>;

// One claim spread over the tables the form reads. The keys tie the rows together: C000000001
// joins patient P0000001 to carrier I0000001, and I000000042 is the invoice in qdb110 and qdb120
// and the start of the longer key in qdb130.
struct FormClaim : ::testing::Test {
    DataDir d;
    // Names the patient, carrier and invoice to load. A test changes these and loads again to see
    // another claim.
    FormIds ids;
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        // The typed Row parameter lets the calls below pass plain brace lists.
        auto put = [&](const char* t, const Row& r) { database::testing::putRow(d.s(), t, r); };
        put("qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "ANNA"}, {"QDB04C", "M"}, {"QDB04D", "SMITH"},
                       {"QDB04E", "1 MAIN ST"}, {"QDB04G", "SPRINGFIELD"}, {"QDB04H", "IL"}, {"QDB04I", "62701"},
                       {"QDB04K", "2175551212"}, {"QDB04M", "19800315"}, {"QDB04N", "C"}});
        put("qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "ACME"}, {"QDB10N", "A"}});
        // The two carriers differ in QDB10N: "A" above and "B" here, which is what the plan type
        // test relies on.
        put("qdb100", {{"QDB10A", "I0000002"}, {"QDB10B", "MEDICARE"}, {"QDB10N", "B"}});
        put("qdb060", {{"QDB06A", "C000000001"}, {"QDB06B", "P0000001"}, {"QDB06C", "I0000001"},
                       {"QDB06D", "INS12345"}, {"QDB06E", "GRP77"}, {"QDB06F", "GOLD PLAN"}});
        put("qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000001B"}, {"QDB07C", "B"}});
        put("qdb110", {{"QDB11A", "I000000042"}, {"QDB11B", "A"}});
        put("qdb120", {{"QDB12A", "I000000042"}, {"QDB12C", "P0000001A"}, {"QDB12D", "DR000001"}, {"QDB12F", "0"}});
        put("qdb130", {{"QDB13A", "I00000004201"}, {"QDB13B", " 250.00"}, {"QDB13C", "20260110"}});
        ids.patient = "P0000001";
        ids.carrier = "I0000001";
        ids.invoice = "I000000042";
    }
};

// The claim has no qdb140 rows, so this test covers the patient and insured boxes and checks that
// the service lines stay blank.
TEST_F(FormClaim, SelfInsuredShowsSameAndNoServiceRowsLeaveLineOneEmpty) {
    const FormTable f = CTL37000B(d.s(), ids);
    // Names are padded to the 28 characters of their box, so the comparison has to include the
    // blanks.
    EXPECT_EQ(f[1].value, platform::padded("SMITH, ANNA M", 28));
    EXPECT_EQ(f[1].box, "BOX 2");
    // The stored number 2175551212 is split into area code 217 and the remaining seven digits.
    EXPECT_EQ(f[6].value, "217");
    EXPECT_EQ(f[7].value, "5551212");
    EXPECT_EQ(f[10].value, "1980");
    EXPECT_EQ(f[19].value, "INS12345");   // the insured's id, not the plan name
    EXPECT_EQ(f[20].value, "SAME");
    EXPECT_EQ(f[21].value, "SAME");
    EXPECT_EQ(f[22].value, "");
    EXPECT_EQ(f[27].value, "GRP77");
    // The stored date 20260110 is spread over three rows as 01, 10 and 26: month, day and a
    // two-digit year. The birth year in row 10 keeps all four digits.
    EXPECT_EQ(f[33].value + f[34].value + f[35].value, "011026");
    // Stored with a leading blank, which the form drops.
    EXPECT_EQ(f[39].value, "250.00");
    EXPECT_EQ(f[16].value, "");   // no source: empty, never a filler
    for (int r = 60; r <= 79; ++r) EXPECT_EQ(f[static_cast<size_t>(r)].value, "") << r;
    EXPECT_EQ(f[183].value, "I000000042");
    EXPECT_EQ(f.error, "");
    // The title part drops the leading zeros, so I000000042 becomes I-42. It is padded to 15
    // characters, which is why the status is looked for at offset 15.
    EXPECT_EQ(CTL37000A(d.s(), "I000000042").substr(0, 15), "Claim # :I-42  ");
    EXPECT_EQ(CTL37000A(d.s(), "I000000099").substr(15), "Status : error");
}

// Loads the form twice with the same rows on file and changes only the carrier id, so each
// difference comes from the carrier chosen.
TEST_F(FormClaim, PlanTypeBGivesNoneAndNoOtherInsurance) {
    database::testing::putRow(d.s(), "qdb060", Row{{"QDB06A", "C000000002"}, {"QDB06B", "P0000001"}, {"QDB06C", "I0000002"}});
    database::testing::putRow(d.s(), "qdb070", Row{{"QDB07A", "C000000002"}, {"QDB07B", "P0000001C"}, {"QDB07C", "B"}});
    ids.carrier = "I0000002";
    FormTable f = CTL37000B(d.s(), ids);
    EXPECT_EQ(f[11].value, "");
    // Carrier I0000002 has "B" in QDB10N, which gives "NONE" here where the first carrier shows
    // the group number.
    EXPECT_EQ(f[27].value, "NONE");
    ids.carrier = "I0000001";
    f = CTL37000B(d.s(), ids);
    // Seen from the first carrier, the contract added above counts as other insurance. The patient
    // holds it too, so the name box says "SAME", padded to 28.
    EXPECT_EQ(f[11].value, platform::padded("SAME", 28));
}

TEST_F(FormClaim, ServiceLineChargeAndAChargeTooWide) {
    // Child rows are found by key prefix: I000000042 plus 1201 is the procedure row, and the
    // qdb160 row below adds 01 to that key.
    database::testing::putRow(d.s(), "qdb140", Row{{"QDB14A", "I0000000421201"}, {"QDB14B", "99213"}, {"QDB14C", "20260110"},
                                                   {"QDB14D", "20260111"}, {"QDB14E", "11D"}, {"QDB14F", "B"},
                                                   {"QDB14G", "55.25"}, {"QDB14I", "2"}});
    database::testing::putRow(d.s(), "qdb160", Row{{"QDB16A", "I000000042120101"}, {"QDB16B", "25"}, {"QDB16C", "1"}});
    FormTable f = CTL37000B(d.s(), ids);
    EXPECT_EQ(f[66].value, "99213");
    EXPECT_EQ(f[67].value, "25");
    EXPECT_EQ(f[70].value, "2");
    EXPECT_EQ(f[71].value + "." + f[72].value, "  165.75");   // 55.25 x (2 + 1)
    EXPECT_EQ(f[73].value, " 3");
    EXPECT_EQ(f[76].value, "01102026");
    EXPECT_EQ(f.error, "");

    // 999999.99 x 20 is 19999999.80, whose whole part has eight digits, while the row for whole
    // dollars holds five characters.
    database::testing::putRow(d.s(), "qdb140", Row{{"QDB14A", "I0000000431201"}, {"QDB14G", "999999.99"}, {"QDB14I", "20"}});
    ids.invoice = "I000000043";
    f = CTL37000B(d.s(), ids);
    // A charge that does not fit leaves the box empty and reports an error. A cut-off amount would
    // look like a valid smaller charge.
    EXPECT_EQ(f[71].value, "");
    EXPECT_NE(f.error.find("does not fit box 24f"), std::string::npos);
}

TEST_F(FormClaim, LaterServiceLinesFillTheirOwnRows) {
    // Two procedure rows in key order: the second goes to rows 80-97.
    database::testing::putRow(d.s(), "qdb140", Row{{"QDB14A", "I0000000420102"}, {"QDB14B", "85025"}, {"QDB14C", "20260212"},
                                                   {"QDB14D", "20260212"}, {"QDB14G", "10.00"}, {"QDB14I", "1"}});
    // Key ...0101 is added after ...0102 on purpose: the form must follow the key and not the
    // order in which the rows were stored.
    database::testing::putRow(d.s(), "qdb140", Row{{"QDB14A", "I0000000420101"}, {"QDB14B", "99213"}, {"QDB14C", "20260110"},
                                                   {"QDB14G", "40.00"}, {"QDB14I", "1"}});
    database::testing::putRow(d.s(), "qdb160", Row{{"QDB16A", "I000000042010201"}, {"QDB16B", "59"}, {"QDB16C", "1"}});
    // This row adds two more units to the second procedure, beside its own one and the one from
    // qdb160, so the total is 4.
    database::testing::putRow(d.s(), "qdb330", Row{{"QDB33A", "I0000000420102"}, {"QDB33C", "2"}});
    const FormTable f = CTL37000B(d.s(), ids);
    EXPECT_EQ(f[66].value, "99213");
    EXPECT_EQ(f[86].value, "85025");
    EXPECT_EQ(f[87].value, "59");
    EXPECT_EQ(f[88].value, "");
    EXPECT_EQ(f[90].value, "1");
    EXPECT_EQ(f[80].value + f[81].value + f[82].value, "021226");
    EXPECT_EQ(f[91].value + "." + f[92].value, "   40.00");   // 10.00 x (1 + 1 + 2)
    EXPECT_EQ(f[93].value, " 4");
    EXPECT_EQ(f[96].value, "02122026");
    EXPECT_EQ(f[98].value, "");   // place and type of service belong to line 1 only
    for (int r = 100; r <= 177; ++r) EXPECT_EQ(f[static_cast<size_t>(r)].value, "") << r;   // lines 3-6: no rows

    EXPECT_EQ(CTL37000O(d.s(), ids, 66, 2), "85025");
    EXPECT_EQ(CTL37000O(d.s(), ids, 66, 3), "");   // fewer rows than the line number
    // Row 59 lies just before the first service row and gives "ERR", unlike a line without data,
    // which gives an empty text.
    EXPECT_EQ(CTL37000O(d.s(), ids, 59, 1), "ERR");
    ids.sysini = std::string(12, 'A') + "C";      // units free form: the fee counts once
    EXPECT_EQ(CTL37000O(d.s(), ids, 71, 2), "   40");
    EXPECT_EQ(CTL37000O(d.s(), ids, 73, 2), " 4");
}

// The contract number is looked up in qdb020 under an owner id followed by the carrier id. Three
// owners have a contract with the same carrier, so the number returned shows which owner the
// letter chose.
TEST_F(FormClaim, Item21TakesTheContractThatLetter14Names) {
    auto put = [&](const char* t, const Row& r) { database::testing::putRow(d.s(), t, r); };
    put("qdb120", {{"QDB12A", "I000000050"}, {"QDB12C", "P0000001A"}, {"QDB12D", "DR000001"}, {"QDB12E", "RS000001"}});
    put("qdb020", {{"QDB02A", "DR000001I0000001"}, {"QDB02B", "PROV123456789"}});
    put("qdb020", {{"QDB02A", "RS000001I0000001"}, {"QDB02B", "REF55"}});
    put("qdb020", {{"QDB02A", "IN000001I0000001"}, {"QDB02B", "GROUP999"}});
    // The owner for letter D comes from the batch named by the processing key: batch ...07 belongs
    // to IN000001, and batch ...08 to the claim's own provider.
    put("qdb200", {{"QDB20A", "PB0000000007"}, {"QDB20B", "IN000001"}});
    put("qdb200", {{"QDB20A", "PB0000000008"}, {"QDB20B", "DR000001"}});
    ids.invoice = "I000000050";
    struct Case {
        char letter;
        const char* batch;
        // The stored PROV123456789 comes back as its first nine characters, PROV12345; the shorter
        // numbers are returned whole.
        const char* expected;
    } cases[] = {{'B', "PB0000000007", "PROV12345"},
                 {'C', "PB0000000007", "REF55"},
                 {'D', "PB0000000007", "GROUP999"},
                 {'D', "PB0000000008", ""},   // the owner is the provider
                 {'E', "PB0000000007", ""}};
    for (const Case& c : cases) {
        // Thirteen filler letters put the tested one in position 14.
        ids.formOptions = std::string(13, 'A') + c.letter;
        ids.processingKey = c.batch;
        EXPECT_EQ(CTL37000O(d.s(), ids, 21, 1), c.expected) << c.letter << c.batch;
    }
}

// "B" marks the first box and "C" the second. Another letter, such as "A", marks neither instead
// of falling back to one of them.
TEST(FormClaimBoxes, SexLetters) {
    EXPECT_EQ(sexBoxes("B"), (std::array<std::string, 2>{"X", ""}));
    EXPECT_EQ(sexBoxes("C"), (std::array<std::string, 2>{"", "X"}));
    EXPECT_EQ(sexBoxes("A"), (std::array<std::string, 2>{"", ""}));
}

}  // namespace
}  // namespace zq::records
