// Cases, the claims of a case, their diagnoses and single claim processing
// of an institutional claim.
#include <gtest/gtest.h>

#include "claims/cases.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

using platform::Date;
using testing::DataDir;

// Calls the functions beneath the screens directly and checks the rows they write, from creating a
// case to filing its claim. ADD27700 creates a case, the CTLD356xx functions edit parts of it,
// loadCase reads it back, and ADD27300 makes a claim that copies its diagnoses. CTLD27401 then
// files a claim for a coverage, refuses it, or cancels one already sent. Tests build their own
// data directory, so ids start from the rows a test has put there. Claim status is kept in two
// tables, and the run tests check that both move together.
TEST(Cases, NewCaseIdsCountOnFromTheLastCase) {
    DataDir d;
    EXPECT_EQ(ADD27700(d.s(), "I0000001", "P0000001", "P0000030"), "CM000001");
    EXPECT_EQ(d.field("qdb510", "CM000001", "QDB51X"), "AAAAAAAA");
    // Creating a case adds rows under the same id in three tables. The row for value codes is not
    // among them and comes with the first save of such codes.
    EXPECT_EQ(d.field("qdb590", "CM000001", "QDB59A"), "CM000001");
    EXPECT_EQ(d.field("qdb390", "CM000001", "QDB39F"), "A");
    EXPECT_EQ(d.field("qdb390", "CM000001", "QDB39D"), "P0000030");
    // This case belongs to another person, yet the next id follows it: numbering runs over the
    // whole table, not per person, and the gap from 2 to 98 is not filled.
    d.addRow("qdb390", {{"QDB39A", "CM000099"}, {"QDB39D", "P0000031"}});
    EXPECT_EQ(ADD27700(d.s(), "?", "P0000001", "P0000030"), "CM000100");
    EXPECT_EQ(d.field("qdb390", "CM000100", "QDB39B"), "?");
    // The list holds the person's own cases in id order, so CM000099 is left out. The size is
    // asserted first because the next line reads the second element.
    const std::vector<CaseRow> mine = personCases(d.s(), "P0000030");
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[1].id, "CM000100");
}

TEST(Cases, CaseRowsDropLeadingZerosOfTheNumber) {
    CaseRow c{"CM000120", Date::fromYMD(2026, 3, 2), Date::fromYMD(2026, 3, 9), 'A'};
    // The number loses its leading zeros only, so 000120 becomes 120, and the id is padded to nine
    // columns to keep the dates aligned.
    EXPECT_EQ(DISP27700(c, false), "CM-120   03/02/26 03/09/26          ");
    // An all-zero number must still show one digit. Only the first nine columns are compared,
    // since the dates are empty here.
    c.id = "CM000000";
    c.admission = c.discharge = Date();
    EXPECT_EQ(DISP27700(c, false).substr(0, 9), "CM-0     ");
}

TEST(Cases, ANewClaimCopiesTheCaseDiagnosesUpToTheFirstBlank) {
    const struct {
        // Columns of the case's codes row with their codes: B is the principal diagnosis, C the
        // admitting one, D to K the eight others. Copying follows this order, so V700 in E is not
        // reached when D is blank.
        std::vector<std::pair<const char*, std::string>> codes;
        std::vector<std::string> copied;
    } cases[] = {
        {{{"QDB51B", "4019"}}, {"4019"}},                                                 // admitting blank
        {{{"QDB51B", "4019"}, {"QDB51C", "2500"}, {"QDB51E", "V700"}}, {"4019", "2500"}},  // first other blank
        {{{"QDB51C", "2500"}}, {}},                                                       // principal blank
        {{{"QDB51B", "A1"}, {"QDB51C", "A2"}, {"QDB51D", "A3"}, {"QDB51E", "A4"}, {"QDB51F", "A5"}, {"QDB51G", "A6"},
          {"QDB51H", "A7"}, {"QDB51I", "A8"}, {"QDB51J", "A9"}, {"QDB51K", "A10"}},
         {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10"}},
    };
    for (const auto& c : cases) {
        DataDir d;
        // This invoice gives the numbering a last id to count on from, which makes the new claim
        // I000000042.
        d.invoice("I000000041", "P0000030", "P0000001", 'A', {});
        const std::string id = ADD27700(d.s(), "I0000001", "P0000001", "P0000030");
        for (const auto& [field, code] : c.codes) {
            // The case's codes row is updated in place.
            CaseData k = loadCase(d.s(), id);
            // The whole array is written back, so it has to start from the codes just loaded.
            // Starting from an empty one would wipe those stored by earlier passes.
            std::array<std::string, 8> others = k.otherDx;
            // The names have equal length, so comparing them as text separates columns D to K from
            // B and C.
            if (std::string(field) >= "QDB51D") {
                // The sixth character gives the index: 'E' - 'D' is 1, and the last column, K,
                // gives 7, the end of the array.
                others[static_cast<size_t>(field[5] - 'D')] = code;
                CTLD35602A(d.s(), id, others);
            } else {
                CaseEdit e;
                // Principal and admitting codes are written by the same call. The one not being
                // set is carried over from the loaded case, or it would be blanked.
                e.principal = field[5] == 'B' ? code : k.principal;
                e.admitting = field[5] == 'C' ? code : k.admitting;
                CTLD35600A(d.s(), id, e);
            }
        }
        const std::string inv = ADD27300(d.s(), "P0000030", "P0000001", Date::fromYMD(2026, 3, 2), id, 'C');
        EXPECT_EQ(inv, "I000000042");   // after the last invoice on file
        std::vector<std::string> want;
        // Builds the expected key with a two-digit position: "01" to "09" get a zero in front, the
        // tenth code gives "10".
        for (size_t k = 0; k < c.copied.size(); ++k)
            want.push_back(inv + (k + 1 < 10 ? "0" : "") + std::to_string(k + 1) + "|" + c.copied[k] + "|C|C");
        EXPECT_EQ(d.rows("qdb130", {"QDB13A", "QDB13B", "QDB13E", "QDB13G"}), want);
        EXPECT_EQ(d.field("qdb120", inv, "QDB12H"), id);
        EXPECT_EQ(d.field("qdb110", inv, "QDB11B"), "A");
    }
}

TEST(Cases, ClaimDiagnosisWriteAddsChangesAndRemovesRows) {
    DataDir d;
    const std::string inv = "I000000050";
    // Rows 01 and 02 start with 3 and 2 in QDB13H, so the zeros expected below show that the write
    // resets this field even in a row whose code stays the same.
    d.addRow("qdb130", {{"QDB13A", inv + "01"}, {"QDB13B", "4011"}, {"QDB13E", "C"}, {"QDB13G", "C"}, {"QDB13H", "3"}});
    d.addRow("qdb130", {{"QDB13A", inv + "02"}, {"QDB13B", "2500"}, {"QDB13E", "C"}, {"QDB13G", "C"}, {"QDB13H", "2"}});
    d.addRow("qdb130", {{"QDB13A", inv + "03"}, {"QDB13B", "V700"}, {"QDB13E", "C"}, {"QDB13G", "C"}});
    std::array<std::string, 10> codes;
    codes[0] = "4019";   // changed: row 01 also takes "A" and "A"
    codes[1] = "2500";   // kept
    // codes[2] blank: row 03 goes
    codes[4] = "E8889";  // new row 05
    // Index i of the array stands for row i + 1: codes[4] becomes row 05, though 03 and 04 are
    // absent. Rows keep their positions and do not close up over a gap.
    CTLD27501A(d.s(), inv, codes);
    EXPECT_EQ(d.rows("qdb130", {"QDB13A", "QDB13B", "QDB13E", "QDB13G", "QDB13H"}),
              (std::vector<std::string>{inv + "01|4019|A|A|0", inv + "02|2500|C|C|0", inv + "05|E8889|A|A|0"}));
    // The reader pads a code to six characters and gives six blanks for a missing row, so the two
    // cases have the same width.
    EXPECT_EQ(CTLD27500A(d.s(), "05", inv), "E8889 ");
    EXPECT_EQ(CTLD27500A(d.s(), "03", inv), "      ");
}

TEST(Cases, CaseCodeDialogsWriteOnlyTheirOwnFields) {
    DataDir d;
    const std::string id = ADD27700(d.s(), "I0000001", "P0000001", "P0000030");
    std::array<OtherProcedure, 5> procs;
    procs[0] = {"12345", Date::fromYMD(2026, 3, 3)};
    procs[4] = {"54321", Date::fromYMD(2026, 3, 4)};
    // The other procedures are stored first, and the editor's save follows. They must still be
    // there afterwards, in the first and fifth places, which shows that CTLD35600A leaves fields
    // outside CaseEdit alone.
    CTLD35605A(d.s(), id, procs);
    CaseEdit e;
    e.principal = "4019";
    e.procedure = "99221";
    e.status = 'C';
    CTLD35600A(d.s(), id, e);
    const CaseData k = loadCase(d.s(), id);
    EXPECT_EQ(k.otherProcedures[0].code, "12345");
    EXPECT_EQ(k.otherProcedures[4].date, Date::fromYMD(2026, 3, 4));
    EXPECT_EQ(k.principal, "4019");
    EXPECT_EQ(k.status, 'C');
    EXPECT_EQ(CTLD13927A(d.s(), id), "4019");
    // Value codes append their row on the first save.
    EXPECT_FALSE(k.hasValues);
    std::array<std::string, 8> values;
    values[0] = "01";
    CTLD35607A(d.s(), id, values);
    EXPECT_EQ(d.field("qdb690", id, "QDB69B"), "01");
    // A case without its rows: nothing is written, nothing breaks.
    CTLD35602A(d.s(), "CM999999", {});
    CTLD35609A(d.s(), "CM999999", {"01"});
    EXPECT_FALSE(loadCase(d.s(), "CM999999").found);
    d.addRow("qdb540", {{"QDB54A", "11"}, {"QDB54B", "ONSET OF SYMPTOMS"}});
    EXPECT_EQ(CTLD35603B(d.s(), "11"), "ONSET OF SYMPTOMS");
    EXPECT_EQ(CTLD35603B(d.s(), "42"), "42Not on File");
    // A blank code gives an empty text and not the "Not on File" notice, so an unused field shows
    // no warning.
    EXPECT_EQ(CTLD35603B(d.s(), "  "), "");
}

TEST(Cases, ClaimRowsMarkPendingAndCompleteBatchRows) {
    DataDir d;
    // This claim has no qdb110 row, so its list entry shows a notice in place of the usual
    // details. The claim after it belongs to another case and must not be listed.
    d.addRow("qdb120", {{"QDB12A", "I000000124"}, {"QDB12C", "P0000030A"}, {"QDB12H", "CM000001"}});
    d.addRow("qdb120", {{"QDB12A", "I000000125"}, {"QDB12C", "P0000031A"}, {"QDB12H", "CM000002"}});
    std::vector<CaseClaimRow> rows = caseClaims(d.s(), "CM000001", false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text.substr(0, 11), "I-124      ");
    EXPECT_EQ(rows[0].text.substr(11, 26), "Not found in select qdb110");
    // The processed claim of a case shows both marks.
    d.addRow("qdb120", {{"QDB12A", "I000000126"}, {"QDB12C", "P0000030D"}, {"QDB12H", "CM000003"},
                        {"QDB12F", "125.50"}, {"QDB12G", "20260302"}});
    d.addRow("qdb110", {{"QDB11A", "I000000126"}, {"QDB11B", "D"}});
    // The key joins an 8-character id, the batch, the invoice and a closing "B". QDB22C is "A" for
    // a pending batch row and "B" for a complete one; with one of each, both marks appear in the
    // list.
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000001I000000126B"}, {"QDB22C", "A"}});
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000002I000000126B"}, {"QDB22C", "B"}});
    rows = caseClaims(d.s(), "CM000003", false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].text.find(" * **"), std::string::npos) << rows[0].text;
    EXPECT_EQ(rows[0].text.substr(50), "03/02/26     125.50");
    EXPECT_EQ(CTLD27301(d.s(), "I000000126"), "PB0000000001");
    // A claim without a batch gives "?" and 11 blanks, as wide as a real batch id of 12
    // characters.
    EXPECT_EQ(CTLD27301(d.s(), "I000000124"), "?" + std::string(11, ' '));
}

// ---------------------------------------------------------------- single claim processing

struct InstitutionalRunTest : ::testing::Test {
    void SetUp() override {
        d.person("P0000030");
        d.carrier("I0000009", "MUTUAL");
        d.coverage("C000000001", "P0000030", "I0000009", "P0000030");
        // The 'C' makes this a coverage that is not primary, which the run refuses.
        d.coverage("C000000002", "P0000030", "I0000009", "P0000030", 'C');
    }
    // The cancel flag is the answer the run gets if it asks whether a sent claim should be
    // cancelled. The settings end in 'B', so units are counted in tenths.
    InstitutionalRun run(const std::string& coverage = "C000000001", bool cancel = false) {
        return CTLD27401(d.s(), "I0000001", "P0000001", kInv, "P0000030", "P0000030", coverage,
                         std::string(12, 'A') + "B", [cancel] { return cancel; });
    }
    static constexpr const char* kInv = "I000000060";
    DataDir d;
};

TEST_F(InstitutionalRunTest, AReleasedClaimIsFiledToDInABatchOfItsOwn) {
    // UNITS=B counts units in tenths: 15 tenths at 20.00 and a modifier of 5 tenths.
    d.invoice(kInv, "P0000030", "P0000001", 'C', {{"0101", "20.00", "15"}, {"0102", "10.00", "10"}}, "40.00");
    d.addRow("qdb160", {{"QDB16A", std::string(kInv) + "0101 1"}, {"QDB16C", "5"}});
    const InstitutionalRun r = run();
    ASSERT_EQ(r.outcome, InstitutionalRun::Outcome::Processed);
    EXPECT_EQ(r.batch, "PB0000000001");
    // This is the amount stored with the invoice, not the sum of the line rows, which is 50.00.
    EXPECT_EQ(r.amount.str(), "40.00");
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "D");
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11D"), "A");
    // The status is held twice, in qdb110 and as the letter after the person id in qdb120. A
    // change to one needs the same change to the other.
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12C"), "P0000030D");
    EXPECT_EQ(d.rows("qdb200", {"QDB20A", "QDB20B", "QDB20C", "QDB20E"}),
              std::vector<std::string>{"PB0000000001|I0000001|B|E"});
    EXPECT_EQ(d.rows("qdb210", {"QDB21A", "QDB21B"}), std::vector<std::string>{"PB0000000001I0000009B|A"});
    EXPECT_EQ(d.rows("qdb220", {"QDB22A", "QDB22C", "QDB22E"}),
              std::vector<std::string>{"I0000009PB0000000001I000000060B|A|C000000001"});
    // python3-dbf reads the line rows back: amounts from the one line-amount rule.
    EXPECT_EQ(testing::dbfRows(d, "qdb230", "qdb23b,qdb23f,qdb23e"),
              "0101|40.00|RB0000000000P0000030\n0102|10.00|RB0000000000P0000030\n");
}

TEST_F(InstitutionalRunTest, RefusalsWriteNothing) {
    // One row per refusal. A claim in status 'D' with a batch row still at "A" is not complete,
    // the second coverage is not primary, and the five-character coverage id ends the run with
    // None.
    const struct {
        char status;
        std::vector<DataDir::Line> lines;
        const char* coverage;
        const char* batchRow;   // a batch-claim row's status, "" none
        InstitutionalRun::Outcome outcome;
    } cases[] = {
        {'B', {{"0101", "10.00", "1"}}, "C000000001", "", InstitutionalRun::Outcome::NotReleased},
        {'D', {{"0101", "10.00", "1"}}, "C000000001", "A", InstitutionalRun::Outcome::NotComplete},
        {'C', {{"0101", "10.00", "1"}}, "C000000002", "", InstitutionalRun::Outcome::NotPrimary},
        {'C', {}, "C000000001", "", InstitutionalRun::Outcome::NoLines},
        {'C', {{"0101", "10.00", "1"}}, "C0001", "", InstitutionalRun::Outcome::None},
    };
    for (const auto& c : cases) {
        DataDir fresh;
        fresh.person("P0000030");
        fresh.carrier("I0000009", "MUTUAL");
        fresh.coverage("C000000001", "P0000030", "I0000009", "P0000030");
        fresh.coverage("C000000002", "P0000030", "I0000009", "P0000030", 'C');
        fresh.invoice(kInv, "P0000030", "P0000001", c.status, c.lines);
        // Looks at the first character, so an empty text adds no batch row.
        if (*c.batchRow) fresh.addRow("qdb220", {{"QDB22A", "I0000009PB0000000007I000000060B"}, {"QDB22C", c.batchRow}});
        // Calls the run directly, because the helper works on the fixture's own directory and each
        // case here needs a fresh one. No cancel answer is supplied, as none of these outcomes
        // depends on it.
        const InstitutionalRun r = CTLD27401(fresh.s(), "I0000001", "P0000001", kInv, "P0000030", "P0000030",
                                             c.coverage, "", {});
        EXPECT_EQ(r.outcome, c.outcome) << c.status << c.coverage;
        EXPECT_TRUE(fresh.rows("qdb200", {"QDB20A"}).empty()) << c.status;
        EXPECT_EQ(fresh.field("qdb110", kInv, "QDB11B"), std::string(1, c.status));
    }
}

TEST_F(InstitutionalRunTest, CancellingASentClaimKeepsItsPayments) {
    d.invoice(kInv, "P0000030", "P0000001", 'D', {{"0101", "20.00", "1"}}, "20.00");
    // Status "B" marks the batch row as complete. With "A" the run would stop at NotComplete and
    // never reach the cancel question.
    d.addRow("qdb220", {{"QDB22A", "I0000009PB0000000007I000000060B"}, {"QDB22C", "B"}});
    d.addRow("qdb150", {{"QDB15A", std::string(kInv) + "0101"}, {"QDB15E", "15.00"}, {"QDB15F", "A"}});
    // The refused cancel comes first because it changes nothing, so the same invoice can then be
    // cancelled for real.
    EXPECT_EQ(run("C000000001", false).outcome, InstitutionalRun::Outcome::Kept);
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "D");
    EXPECT_EQ(run("C000000001", true).outcome, InstitutionalRun::Outcome::Cancelled);
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "L");
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12C"), "P0000030L");
    // Cancelling sets the claim and its line to zero and removes the batch row, while the 15.00
    // already paid stays on record.
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12F"), "0.00");
    EXPECT_EQ(d.rows("qdb140", {"QDB14G"}), std::vector<std::string>{"0.00"});
    EXPECT_TRUE(d.rows("qdb220", {"QDB22A"}).empty());
    EXPECT_EQ(d.rows("qdb150", {"QDB15E"}), std::vector<std::string>{"15.00"});
}

}  // namespace
}  // namespace zq::claims
