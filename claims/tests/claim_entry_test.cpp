// The claim form values of screen 139 and the writes behind its buttons.
#include <gtest/gtest.h>

#include "claims/claim_entry.hpp"
#include "claims/tests/fixture.hpp"
#include "platform/values.hpp"

namespace zq::claims {
namespace {

using platform::Date;
using platform::Decimal;
using testing::DataDir;

// The ten characters matter: lineKeys() cuts the first ten off a stored key to leave its
// four-digit suffix.
const std::string kInv = "I000000020";

// Sixteen setting letters, 'A' unless a test says otherwise. Position 12 picks how units are
// counted in CTLD13909, and 'B' at position 13 turns the analyser on, which makes CTLD13912 answer
// 2 instead of 0.
std::string isysini(char units = 'A', char analyser = 'A') {
    std::string s(16, 'A');
    s[12] = units;
    s[13] = analyser;
    return s;
}

// Holds one patient, two diagnosis codes and one procedure code, so the save check passes unless a
// test breaks something. Codes such as "9999" and "00000" are left out on purpose and serve as
// unknown ones.
struct ClaimEntryTest : ::testing::Test {
    void SetUp() override {
        d.person("P0000020");
        d.addRow("qdb080", {{"QDB08A", "4011"}, {"QDB08B", "HYPERTENSION"}});
        d.addRow("qdb080", {{"QDB08A", "2500"}, {"QDB08B", "DIABETES"}});
        d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09C", "40.00"}, {"QDB09F", "1"}});
    }
    // An invoice with DX1 "4011" and DX2 "2500" and lines under the given
    // suffixes.
    void invoice(const std::vector<std::string>& suffixes, char status = 'A') {
        std::vector<DataDir::Line> lines;
        for (const std::string& s : suffixes) lines.push_back({s, "10.00", "1"});
        d.invoice(kInv, "P0000020", "P0000001", status, lines);
        // A diagnosis row is keyed by the invoice and a two-digit diagnosis number. A line suffix
        // starts with the same two digits and then counts the lines under that diagnosis, so
        // "0201" is the first line of DX2.
        d.addRow("qdb130", {{"QDB13A", kInv + "01"}, {"QDB13B", "4011"}});
        d.addRow("qdb130", {{"QDB13A", kInv + "02"}, {"QDB13B", "2500"}});
    }
    // Dereferences the result directly, so the invoice must be stored before the call.
    ClaimValues load() { return *loadClaim(d.s(), kInv, {}); }
    // Takes the suffixes of this invoice's lines and sorts them, so expectations don't depend on
    // the order in which rows come back.
    std::vector<std::string> lineKeys() {
        std::vector<std::string> keys;
        for (const std::string& r : d.rows("qdb140", {"QDB14A"}))
            if (r.starts_with(kInv)) keys.push_back(r.substr(10));
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // Runs the check before the write and hands its result on, since the writes take that result
    // as their go-ahead. A failed ASSERT leaves this helper but not the calling test. v comes back
    // renumbered to match what was filed, so it can be changed and saved again.
    void save(ClaimValues& v) {
        const CheckResult r = CTLD13912(d.s(), isysini(), v);
        ASSERT_EQ(r.result, 0) << r.line1 << r.line2;
        CTLD13907(d.s(), r.result, v);
    }
    // Builds a line that passes the check: a known code, both dates filled and a fee of 25.00,
    // which is 2500 with two decimals.
    static ClaimLine line(int dx, const std::string& code = "99213") {
        ClaimLine l;
        l.dx = dx;
        l.code = code;
        l.from = l.to = Date::fromYMD(2026, 3, 2);
        l.fee = Decimal(2500, 2);
        l.units = 1;
        return l;
    }
    DataDir d;
};

// Numbers run separately within each diagnosis, in screen order. For {2, 2, 0, 2, 1} the DX2 lines
// get 0201, 0202 and 0203, and the DX1 line gets 0101 although it stands last. A line with dx 0
// gets an empty key and uses up no number.
TEST_F(ClaimEntryTest, LinesAreFiledByDiagnosisInScreenOrder) {
    struct Case {
        std::vector<int> dx;
        std::vector<std::string> keys;
    } cases[] = {
        {{1, 2, 1, 1}, {"0101", "0201", "0102", "0103"}},
        {{1, 0, 1}, {"0101", "", "0102"}},
        {{2, 2, 0, 2, 1}, {"0201", "0202", "", "0203", "0101"}},
    };
    for (const Case& c : cases) {
        ClaimValues v;
        v.invoice = kInv;
        for (int dx : c.dx) v.lines.push_back(line(dx));
        std::vector<std::string> want;
        // Unfiled lines keep an empty entry, so that keys and lines still match by position.
        for (const std::string& k : c.keys) want.push_back(k.empty() ? "" : kInv + k);
        EXPECT_EQ(filingKeys(v), want);
    }
}

TEST_F(ClaimEntryTest, EveryStoredLineIsLoadedAndAnUnchangedSaveKeepsThemAll) {
    invoice({"0101", "0102", "0103", "0104", "0105", "0106", "0107", "0201"});
    ClaimValues v = load();
    ASSERT_EQ(v.lines.size(), 8u);
    EXPECT_EQ(v.dx[0], "4011");
    EXPECT_EQ(v.lines[7].dx, 2);
    // The check refuses a line with an incomplete date of service, so dates are filled in before
    // saving.
    for (ClaimLine& l : v.lines) l.from = l.to = Date::fromYMD(2026, 3, 2);
    save(v);
    EXPECT_EQ(lineKeys(), (std::vector<std::string>{"0101", "0102", "0103", "0104", "0105", "0106", "0107", "0201"}));
    // QDB13H holds the number of lines filed under the diagnosis: seven for DX1 and one for DX2.
    EXPECT_EQ(d.field("qdb130", kInv + "01", "QDB13H"), "7");
    EXPECT_EQ(d.field("qdb130", kInv + "02", "QDB13H"), "1");
}

// Dropping 0102 turns 0103 into 0102, and rows keyed by the old suffix have to follow. Otherwise
// the 7.00 payment would point at a line that no longer exists.
TEST_F(ClaimEntryTest, RemovingAMiddleLineMovesThePaymentsAndSupplementOfTheLaterOnes) {
    invoice({"0101", "0102", "0103"});
    d.addRow("qdb150", {{"QDB15A", kInv + "0103"}, {"QDB15E", "7.00"}, {"QDB15F", "B"}});
    // Suffix 0001 names no diagnosis, so this payment belongs to no procedure line and must keep
    // its key through the renumbering.
    d.addRow("qdb150", {{"QDB15A", kInv + "0001"}, {"QDB15E", "3.00"}, {"QDB15F", "C"}});
    d.addRow("qdb330", {{"QDB33A", kInv + "0103"}, {"QDB33B", "1OXYGEN"}});
    // Belongs to the line being removed. It has to go before the row of 0103 takes over key 0102,
    // or the surviving line would end up with the wrong supplement.
    d.addRow("qdb330", {{"QDB33A", kInv + "0102"}, {"QDB33B", "0GONE"}});
    ClaimValues v = load();
    for (ClaimLine& l : v.lines) l.from = l.to = Date::fromYMD(2026, 3, 2);
    v.lines[2].code = "99213";
    v.lines[1].dx = 0;                       // "Remove Procedure Line"
    v.lines[1].code = "";
    save(v);
    EXPECT_EQ(lineKeys(), (std::vector<std::string>{"0101", "0102"}));
    EXPECT_EQ(d.rows("qdb150", {"QDB15A", "QDB15E"}),
              (std::vector<std::string>{kInv + "0001|3.00", kInv + "0102|7.00"}));
    EXPECT_EQ(d.rows("qdb330", {"QDB33A", "QDB33B"}), (std::vector<std::string>{kInv + "0102|1OXYGEN"}));
    ASSERT_EQ(v.lines.size(), 2u);
    // The key in memory is updated too; a later save or check looks up payments under it.
    EXPECT_EQ(v.lines[1].key, kInv + "0102");

    // A line with payments is not dropped: the check says why.
    v.lines[1].dx = 0;
    v.lines[1].code = "";
    // The 7.00 payment now sits under 0102, so the same removal that worked before is refused. The
    // message counts by screen position.
    const CheckResult r = CTLD13912(d.s(), isysini(), v);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.line1, "Procedure Line 2 has payments on file");
}

// Diagnosis 5 has no DX field among the four on the screen, yet its line must survive a save. The
// changed fee shows that the line is really written under 0501 and not just left alone.
TEST_F(ClaimEntryTest, LinesOfADiagnosisPastDx4AreKeptAsFiled) {
    invoice({"0101", "0501"});
    d.addRow("qdb130", {{"QDB13A", kInv + "05"}, {"QDB13B", "2500"}});
    ClaimValues v = load();
    ASSERT_EQ(v.lines.size(), 2u);
    EXPECT_EQ(v.lines[1].dx, 5);
    for (ClaimLine& l : v.lines) l.from = l.to = Date::fromYMD(2026, 3, 2);
    v.lines[1].fee = Decimal(1234, 2);
    save(v);
    EXPECT_EQ(lineKeys(), (std::vector<std::string>{"0101", "0501"}));
    EXPECT_EQ(d.field("qdb140", kInv + "0501", "QDB14G"), "12.34");
}

// After the move, key 0101 belongs to what was the second line. A modifier left under its old key
// would attach itself to the wrong procedure, so modifier rows move with their line. Their key is
// the line key, a blank and the modifier's position.
TEST_F(ClaimEntryTest, ALineMovedToAnotherDiagnosisTakesItsModifiersAlong) {
    invoice({"0101", "0102"});
    d.addRow("qdb170", {{"QDB17A", "25"}, {"QDB17C", "1"}});
    ClaimValues v = load();
    for (ClaimLine& l : v.lines) l.from = l.to = Date::fromYMD(2026, 3, 2);
    v.lines[0].modifiers[0] = "25";
    save(v);
    v.lines[0].dx = 2;                       // 0101 -> 0201, 0102 -> 0101
    save(v);
    EXPECT_EQ(lineKeys(), (std::vector<std::string>{"0101", "0201"}));
    EXPECT_EQ(d.rows("qdb160", {"QDB16A", "QDB16B"}), (std::vector<std::string>{kInv + "0201 1|25"}));
}

// Later tests overwrite the message of earlier ones. The last case has both an unknown procedure
// code and a missing end date, and the date message is the one that comes out.
TEST_F(ClaimEntryTest, SaveCheckReportsTheLastFailingTest) {
    invoice({});
    struct Case {
        std::function<void(ClaimValues&)> change;
        int result;
        std::string line1, line2;
    } cases[] = {
        {[](ClaimValues&) {}, 0, "", ""},
        {[](ClaimValues& v) { v.dx[1] = ""; v.lines[0].dx = 2; }, 1,
         "Procedure Line 1 is linked to the blank", "diagnosis code in DX2."},
        {[](ClaimValues& v) { v.dx[1] = ""; v.dx[2] = "2500"; v.lines[0].dx = 3; }, 1,
         "Procedure Line 1 is linked to DX3,", "which follows a blank diagnosis code."},
        {[](ClaimValues& v) { v.dx[0] = "9999"; }, 1, "Diagnosis Code 9999 is not in the diagnosis ", "code database."},
        {[](ClaimValues& v) { v.lines[0].code = "00000"; }, 1, "Procedure Code 00000 is not in the procedure ",
         "code database."},
        {[](ClaimValues& v) { v.lines[0].to = {}; }, 1, "Date of Service in line 1 is incomplete.", ""},
        {[](ClaimValues& v) { v.lines[0].code = "00000"; v.lines[0].to = {}; }, 1,
         "Date of Service in line 1 is incomplete.", ""},
    };
    for (const Case& c : cases) {
        ClaimValues v = load();
        v.lines.push_back(line(1));
        c.change(v);
        const CheckResult r = CTLD13912(d.s(), isysini(), v);
        EXPECT_EQ(r.result, c.result) << c.line1;
        EXPECT_EQ(r.line1, c.line1);
        EXPECT_EQ(r.line2, c.line2);
    }
    ClaimValues v = load();
    v.lines.push_back(line(1));
    EXPECT_EQ(CTLD13912(d.s(), isysini('A', 'B'), v).result, 2);   // the analyser, no error
}

// DX codes must be filled without gaps. Blanking DX2 therefore removes row 03 as well, even though
// it still holds a code.
TEST_F(ClaimEntryTest, ABlankDiagnosisRemovesTheLaterOnes) {
    invoice({"0101"});
    d.addRow("qdb130", {{"QDB13A", kInv + "03"}, {"QDB13B", "2500"}});
    ClaimValues v = load();
    v.lines[0].from = v.lines[0].to = Date::fromYMD(2026, 3, 2);
    v.dx[1] = "";
    save(v);
    EXPECT_EQ(d.rows("qdb130", {"QDB13A"}), std::vector<std::string>{kInv + "01"});
    EXPECT_EQ(lineKeys(), std::vector<std::string>{"0101"});
}

TEST_F(ClaimEntryTest, RecomputeCountsUnitsByTheUnitsSetting) {
    invoice({"0101"});
    // The stored count of 9 is deliberately out of date. Recomputing replaces it with the 1 that
    // qdb170 gives for modifier 25.
    d.addRow("qdb160", {{"QDB16A", kInv + "0101 1"}, {"QDB16B", "25"}, {"QDB16C", "9"}});
    d.addRow("qdb170", {{"QDB17A", "25"}, {"QDB17C", "1"}});
    d.addRow("qdb150", {{"QDB15A", kInv + "0101"}, {"QDB15E", "5.00"}, {"QDB15F", "A"}});
    d.addRow("qdb150", {{"QDB15A", kInv + "0001"}, {"QDB15E", "2.00"}, {"QDB15F", "B"}});
    // 10.00 a unit, 1 unit, a modifier of 1 unit; +5.00 -2.00.
    const struct {
        char units;
        std::string amount;
    } cases[] = {{'A', "23.00"}, {'B', "5.00"}, {'C', "23.00"}};
    // Under 'A' and 'C' the line counts 1 + 1 = 2 units, so 2 x 10.00 = 20.00, and 20.00 + 5.00 -
    // 2.00 = 23.00. The returned amount must also be the one stored in QDB12F.
    for (const auto& c : cases) {
        EXPECT_EQ(CTLD13909(d.s(), isysini(c.units), 0, kInv).str(), c.amount) << c.units;
        EXPECT_EQ(d.field("qdb120", kInv, "QDB12F"), c.amount);
    }
    EXPECT_EQ(d.field("qdb160", kInv + "0101 1", "QDB16C"), "1");
    EXPECT_EQ(CTLD13909(d.s(), isysini(), 1, kInv).str(), "0.00");   // after a failed check: nothing
}

// Cancelling keeps the line rows and sets their charges to zero, so payments still have a line to
// refer to. The invoice's row in the claim batch is deleted.
TEST_F(ClaimEntryTest, CancelZeroesChargesButKeepsPayments) {
    invoice({"0101", "0102"});
    d.addRow("qdb150", {{"QDB15A", kInv + "0101"}, {"QDB15E", "5.00"}, {"QDB15F", "A"}});
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000004" + kInv + "B"}, {"QDB22C", "A"}});
    ASSERT_TRUE(CTLD13918(d.s(), kInv, "P0000020"));
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "L");
    // QDB12C joins the patient id and the status letter, so it must change whenever QDB11B does.
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12C"), "P0000020L");
    EXPECT_EQ(d.rows("qdb140", {"QDB14G"}), (std::vector<std::string>{"0.00", "0.00"}));
    EXPECT_EQ(d.rows("qdb150", {"QDB15E"}), std::vector<std::string>{"5.00"});
    EXPECT_TRUE(d.rows("qdb220", {"QDB22A"}).empty());
}

// The cancel and beforeProcessing() have to agree on these letters. A refusal must leave the
// charges untouched, and an invoice already at 'L' can't be cancelled again.
TEST_F(ClaimEntryTest, ProcessedInvoicesAreNotCancelled) {
    for (char status : {'D', 'E', 'L'}) {
        DataDir fresh;
        fresh.invoice(kInv, "P0000020", "P0000001", status, {{"0101", "10.00", "1"}});
        EXPECT_FALSE(CTLD13918(fresh.s(), kInv, "P0000020")) << status;
        EXPECT_EQ(fresh.rows("qdb140", {"QDB14G"}), std::vector<std::string>{"10.00"});
        EXPECT_FALSE(beforeProcessing(status));
    }
    EXPECT_TRUE(beforeProcessing('C'));
    EXPECT_TRUE(beforeProcessing(' '));
}

TEST_F(ClaimEntryTest, SaveAndReleaseSetTheStatus) {
    invoice({"0101"}, 'C');
    const Date billing = Date::fromYMD(2026, 4, 1);
    // A plain save puts a released invoice back to 'A', so it has to be released again.
    CTLD13910(d.s(), 0, kInv, "P0000020", billing);
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "A");
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12G"), "20260401");
    CTLD13911(d.s(), 1, kInv, "P0000020", "?", billing);           // failed check: nothing
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "A");
    CTLD13911(d.s(), 0, kInv, "P0000020", "?", billing);
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "C");
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12C"), "P0000020C");
    // The "?" passed as the source id stands for no link and is stored as a blank.
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12J"), "");
}

// A refused reorder leaves the status letter as it was. D, J and K go back to 'C', while F goes to
// 'B'. The message alone doesn't tell the outcome: "Not sure" comes with both, so callers must
// look at the reordered flag.
TEST_F(ClaimEntryTest, ReorderByStatusLetter) {
    const struct {
        char status;
        bool reordered;
        char after;
        std::string message;
    } cases[] = {
        {'A', false, 'A', "Invoice in NEW status"},
        {'B', false, 'B', "Invoice in SUSPEND status"},
        {'C', false, 'C', "Invoice in RELEASE status"},
        {'D', true, 'C', "Invoice Reorder Successful."},
        {'E', false, 'E', "Primary has been reconciled"},
        {'F', true, 'B', "Not sure"},   // the batch-claim row's coverage is not the patient's
        {'G', false, 'G', "Other insurance has been reconciled"},
        {'H', false, 'H', "Not sure"},  // no statement row
        {'J', true, 'C', "Not sure"},
        {'K', true, 'C', "Invoice Paid In Full."},
        {'L', false, 'L', "Not sure"},
    };
    for (const auto& c : cases) {
        DataDir fresh;
        fresh.invoice(kInv, "P0000020", "P0000001", c.status, {{"0101", "10.00", "1"}});
        fresh.addRow("qdb230", {{"QDB23A", kInv + "I0000001PB0000000004"}, {"QDB23B", "0101"}, {"QDB23C", "B"}});
        fresh.addRow("qdb220", {{"QDB22A", "I0000001PB0000000004" + kInv + "B"}, {"QDB22C", "B"}});
        const ReorderOutcome r = reorderInvoice(fresh.s(), kInv, "P0000020");
        EXPECT_EQ(r.reordered, c.reordered) << c.status;
        EXPECT_EQ(r.message, c.message) << c.status;
        EXPECT_EQ(fresh.field("qdb110", kInv, "QDB11B"), std::string(1, c.after)) << c.status;
        // Reordering from 'D' also marks the invoice's rows in both batch tables 'F' and adds two
        // rows to qdb250.
        if (c.status == 'D') {
            EXPECT_EQ(fresh.field("qdb230", kInv + "I0000001PB0000000004", "QDB23C"), "F");
            EXPECT_EQ(fresh.field("qdb220", "I0000001PB0000000004" + kInv + "B", "QDB22C"), "F");
            EXPECT_EQ(fresh.rows("qdb250", {"QDB25B"}), (std::vector<std::string>{"D", "M"}));
        }
    }
}

// With a statement on file, 'H' can be reordered, unlike in the table above. The batch row at 'C'
// brings the invoice to 'E', and of the two statement rows the one at 'B' becomes 'F'.
TEST_F(ClaimEntryTest, StatementReorderCountsTheReconciledBatches) {
    invoice({"0101"}, 'H');
    d.addRow("qdb240", {{"QDB24A", "A"}, {"QDB24C", "A"}, {"QDB24F", kInv}});
    d.addRow("qdb240", {{"QDB24A", "B"}, {"QDB24C", "B"}, {"QDB24F", kInv}});
    d.addRow("qdb230", {{"QDB23A", kInv + "I0000001PB0000000004"}, {"QDB23B", "0101"}, {"QDB23C", "C"}});
    const ReorderOutcome r = reorderInvoice(d.s(), kInv, "P0000020");
    EXPECT_TRUE(r.reordered);
    EXPECT_EQ(r.newStatus, 'E');
    EXPECT_EQ(d.rows("qdb240", {"QDB24C"}), (std::vector<std::string>{"A", "F"}));
}

// The first call refuses but names the batch in its outcome. That batch and carrier are what
// markBatchComplete() needs, so they must be used before r is overwritten by the second call.
TEST_F(ClaimEntryTest, ReorderOfABatchNotMarkedCompleteGoesOnceItIs) {
    invoice({"0101"}, 'D');
    d.addRow("qdb200", {{"QDB20A", "PB0000000004"}, {"QDB20E", "F"}, {"QDB20C", "A"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000004I0000001B"}, {"QDB21B", "A"}});
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000004" + kInv + "B"}, {"QDB22C", "A"}});
    d.addRow("qdb230", {{"QDB23A", kInv + "I0000001PB0000000004"}, {"QDB23B", "0101"}, {"QDB23C", "A"}});
    ReorderOutcome r = reorderInvoice(d.s(), kInv, "P0000020");
    EXPECT_FALSE(r.reordered);
    EXPECT_EQ(r.message, "Claim batch not updated");
    EXPECT_EQ(r.batch, "PB0000000004");
    markBatchComplete(d.s(), r.batch, r.carrier);
    EXPECT_EQ(d.field("qdb200", "PB0000000004", "QDB20C"), "E");
    EXPECT_EQ(d.field("qdb210", "PB0000000004I0000001B", "QDB21B"), "B");
    r = reorderInvoice(d.s(), kInv, "P0000020");
    EXPECT_TRUE(r.reordered);
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "C");
}

}  // namespace
}  // namespace zq::claims
