// One claim's processing: each edit check and its extended reason, the
// line amount under the three unit rules, and the payer search.
#include <gtest/gtest.h>

#include "claims/process.hpp"
#include "claims/tables.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;
using testing::Fields;

// Checks how a claim is judged, priced and matched to a payer, by writing rows into a DataDir,
// opening Tables on its session and asking a ClaimFiler. Letters in Processing choose the edit
// checks and the unit rule, so those tests change a letter and compare results on the same rows.
// The payer search depends on the relation, birth date and coverage rows instead.
TEST(EditCheckTest, EachCheckAndItsReason) {
    DataDir d;
    d.carrier("I0000001", "ACME", "DCF");
    d.carrier("I0000002", "NO PAYER ID", "DCF", "", "");
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}});
    d.addRow("qdb010", {{"QDB01A", "P0000002"}, {"QDB01B", ""}});        // no last name
    d.addRow("qdb010", {{"QDB01A", "P0000003"}, {"QDB01B", "JONES"}});   // no contract
    // A contract's key is the provider or referring id followed by the carrier id. P0000003 gets
    // no contract with either carrier, which the case for check 8 relies on.
    for (const char* c : {"I0000001", "I0000002"}) {
        d.contract(std::string("P0000001") + c, {{"QDB02B", "PROV-1"}});
        d.contract(std::string("P0000002") + c, {{"QDB02B", "PROV-2"}});
        d.contract(std::string("RS000001") + c, {{"QDB02B", "REF-1"}});
        d.contract(std::string("RS000002") + c, {});                    // no id
    }

    // The defaults describe a claim that passes, so a case lists only what it breaks. Values are
    // filled in order: to blank the insured id, case 6 has to repeat the provider, referring
    // source and carrier before it.
    struct Case {
        int check;
        char extended;
        Fields patient, guarantor;
        const char* provider = "P0000001";
        const char* referring = "RS000001";
        const char* carrier = "I0000001";
        const char* insuredId = "MRN1";
    };
    const Case cases[] = {
        {1, 'B', {{"QDB04B", ""}}, {}},
        {2, 'E', {}, {{"QDB04G", ""}}},   // the guarantor is checked as well
        {3, 'D', {{"QDB04M", ""}}, {}},
        {4, 'H', {}, {}, "P0000001", "RS000002"},
        {5, 'G', {{"QDB04Q", ""}}, {}},
        {6, 'F', {}, {}, "P0000001", "RS000001", "I0000001", ""},
        {7, 'I', {}, {}, "P0000002"},
        {8, 'J', {}, {}, "P0000003"},
        {9, 'K', {}, {{"QDB04N", "A"}}},
        {10, 'L', {}, {}, "P0000001", "RS000001", "I0000002"},
    };
    // Counting from 11 gives every case a two-digit number and so ids of equal length: the first
    // has patient P0000111, guarantor P0000211 and invoice I000000011.
    int n = 10;
    for (const Case& c : cases) {
        ++n;
        const std::string p = "P00001" + std::to_string(n), g = "P00002" + std::to_string(n);
        const std::string inv = "I0000000" + std::to_string(n);
        d.person(p, c.patient);
        d.person(g, c.guarantor);
        d.relation(g, p, 'C');
        d.coverage("C0000000" + std::to_string(n), g, c.carrier, p, 'B', 'B', c.insuredId);
        d.addRow("qdb120", {{"QDB12A", inv}, {"QDB12C", p + "C"}, {"QDB12D", c.provider}, {"QDB12E", c.referring}});
    }
    Tables db(d.s(), false);
    n = 10;
    for (const Case& c : cases) {
        ++n;
        const std::string p = "P00001" + std::to_string(n), g = "P00002" + std::to_string(n);
        const std::string inv = "I0000000" + std::to_string(n);
        Processing on = d.processing();
        // Check numbers start at 1 and the letters at index 0, so check 10 is switched on at index
        // 9.
        on.iprocini[static_cast<size_t>(c.check) - 1] = 'B';
        const Verdict v = ClaimFiler(db, on).editChecks(p, g, inv, c.carrier);
        EXPECT_EQ(std::string() + v.status + v.reason + v.extended, std::string("BO") + c.extended)
            << "check " << c.check;
        // Switched off, the same claim passes.
        const Verdict off = ClaimFiler(db, d.processing()).editChecks(p, g, inv, c.carrier);
        EXPECT_FALSE(off.suspended()) << "check " << c.check;
    }

    // Two failures: the later check's reason stays.
    d.person("P0000300", {{"QDB04B", ""}, {"QDB04N", "A"}});
    Processing both = d.processing();
    // Indexes 0 and 8 are checks 1 and 9, which give B and K on their own. One person is both
    // patient and guarantor here, and the invoice is the first case's.
    both.iprocini[0] = 'B';
    both.iprocini[8] = 'B';
    EXPECT_EQ(ClaimFiler(db, both).editChecks("P0000300", "P0000300", "I000000011", "I0000001").extended, 'K');
}

TEST(LineAmountTest, UnitsOnlyAreAddedThenTimesTheFee) {
    DataDir d;
    d.addRow("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14G", "12.34"}, {"QDB14I", "15"}});
    d.addRow("qdb160", {{"QDB16A", "I0000000010101 1"}, {"QDB16B", "25"}, {"QDB16C", "2"}});
    d.addRow("qdb160", {{"QDB16A", "I0000000010101 2"}, {"QDB16B", "59"}, {"QDB16C", "1"}});
    d.addRow("qdb330", {{"QDB33A", "I0000000010101"}, {"QDB33B", "0"}, {"QDB33C", "0.5"}});
    d.addRow("qdb140", {{"QDB14A", "I0000000010102"}, {"QDB14G", "0.10"}, {"QDB14I", "3"}});   // no extras

    // Letter B takes a tenth of the line's and the modifiers' units but the full supplement units:
    // 2.3 x 12.34 = 28.382, which becomes 28.38. Letter C counts the line's 15 units as 1. For the
    // second line the three rules give 3, 0.3 and 1 times 0.10.
    const struct {
        char letter;
        const char* first;    // (units + modifier units + supplement units) x fee
        const char* second;
    } cases[] = {
        {'A', "228.29", "0.30"},   // (15 + 3 + 0.5) x 12.34 = 228.29
        {'B', "28.38", "0.03"},    // (1.5 + 0.3 + 0.5) x 12.34 = 28.382
        {'C', "55.53", "0.10"},    // (1 + 3 + 0.5) x 12.34
    };
    Tables db(d.s(), false);
    for (const auto& c : cases) {
        Processing p = d.processing();
        p.isysini.resize(16, 'A');
        p.isysini[12] = c.letter;
        ClaimFiler f(db, p);
        platform::Table& l = db.get("qdb140");
        // lineAmount works on the row the table stands on, so each amount needs its own find
        // first; a failed find ends the test before a wrong row is priced.
        ASSERT_TRUE(findExact(l, "QDB14A", "I0000000010101"));
        EXPECT_EQ(f.lineAmount(l).str(), c.first) << c.letter;
        ASSERT_TRUE(findExact(l, "QDB14A", "I0000000010102"));
        EXPECT_EQ(f.lineAmount(l).str(), c.second) << c.letter;
    }
}

TEST(PayerTest, GuarantorsByRelationThenBirthDate) {
    DataDir d;
    d.carrier("I0000001", "ACME");
    d.carrier("I0000002", "BETA");
    d.person("P0000010");
    d.person("P0000011", {{"QDB04M", "19900101"}});
    d.person("P0000012", {{"QDB04M", "19600101"}});
    d.relation("P0000010", "P0000010", 'B');   // self, no coverage
    // The younger guarantor has the lower id and is added first, so neither order would put
    // P0000012 ahead; the birth date does.
    d.relation("P0000011", "P0000010", 'D');
    d.relation("P0000012", "P0000010", 'D');
    d.relation("P0000013", "P0000010", 'A');   // "none": not a guarantor
    d.coverage("C000000011", "P0000011", "I0000001", "P0000010");
    d.coverage("C000000012", "P0000012", "I0000002", "P0000010");
    Tables db(d.s(), false);
    ClaimFiler f(db, d.processing());

    const Payer p = f.payer("P0000010", 'B');
    EXPECT_FALSE(p.verdict.suspended());
    // P0000010 stays the guarantor even without coverage; only the insured moves on to the person
    // whose coverage is used.
    EXPECT_EQ(p.guarantor, "P0000010");
    EXPECT_EQ(p.insured, "P0000012");   // the older of the two children's guarantors
    EXPECT_EQ(p.coverage, "C000000012");
    EXPECT_EQ(p.carrier, "I0000002");

    // No enrollment in the order: billed to the first guarantor.
    const Payer none = f.payer("P0000010", 'C');
    EXPECT_EQ(none.verdict.status, 'H');
    EXPECT_EQ(none.guarantor, "P0000010");
    // No guarantor at all.
    EXPECT_EQ(f.payer("P0000099", 'B').verdict.reason, reason::NoGuarantor);
}

}  // namespace
}  // namespace zq::claims
