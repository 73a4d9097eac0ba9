// The institutional screens played by a script: cases, the claims of a
// case, the type 3 claim screen, single claim processing, the case editor
// with its code dialogs, and the institutional claim form.
#include <gtest/gtest.h>

#include "claims/cases.hpp"
#include "claims/claim_entry.hpp"
#include "claims/tests/fixture.hpp"
#include "claims/ui/cases.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using platform::Date;
using testing::DataDir;

// Plays a user at the claim screens and checks two results: the code a screen returns and the rows
// it leaves in the tables. A test builds a Script, hands it to the kit with play and calls the
// screen functions, which take their presses and entries from it; expectFinished then checks that
// the script was played out. A returned code starts with the number of the screen to open next and
// may carry ids after its nine digits. The data directory, kit and claim context are shared by the
// calls of a test, so later calls see rows stored by earlier ones.
struct CaseScreensTest : ::testing::Test {
    void SetUp() override {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        d.s().sw.epoch = 1950;   // two-digit years typed here are 20xx
        d.person("P0000030", {{"QDB04B", "ANN"}, {"QDB04D", "LEE"}});
        d.carrier("I0000009", "MUTUAL");
        d.coverage("C000000001", "P0000030", "I0000009", "P0000030");
        d.addRow("qdb080", {{"QDB08A", "4019"}, {"QDB08B", "HYPERTENSION NOS"}});
        d.addRow("qdb080", {{"QDB08A", "2500"}, {"QDB08B", "DIABETES"}});
        // The 80.00 is what the institutional form shows as the charge once 99221 is picked, so a
        // change here also changes what that test must expect.
        d.addRow("qdb090", {{"QDB09A", "99221"}, {"QDB09B", "HOSPITAL CARE"}, {"QDB09C", "80.00"}, {"QDB09F", "1"}});
        d.addRow("qdb560", {{"QDB56A", "0120"}, {"QDB56B", "ROOM AND BOARD"}});
        c.institution = "I0000001";
        c.provider = "P0000001";
        // With 'A' throughout, units count as whole: 2 units at 80.00 bill as 160.00. The run
        // tests in cases_test.cpp end their settings with a 'B' instead, and there units are
        // tenths.
        c.isysini = std::string(16, 'A');
    }
    // Members are destroyed in reverse order, so kit goes before d. Clearing the message pointer
    // here keeps d from holding a pointer to a kit that is gone.
    void TearDown() override { d.s().setMessages(nullptr); }
    DataDir d;
    gui::ScriptedKit kit;
    ClaimContext c;
};

// 277 "Add Case", the case editor, 277 "Select", 273 "Add Claim", 275 with
// "Claim Diagnosis Codes", then 274 files the released claim.
TEST_F(CaseScreensTest, ACaseAndItsClaimFromTheSelectorToProcessing) {
    gui::Script script;
    script.expectDialog("HCFA-1450 Case Selector").expectRows(0, "Cases").press("Add Case");
    kit.play(script);
    // Adding a case returns the selector's own code, so 277 is the next screen again. The case is
    // already stored by then: the next script finds one row.
    EXPECT_EQ(CTLD27700(d.s(), "277000277", "P0000030", c), "277000277");

    script = {};
    script.expectDialog("HCFA-1450 Case Selector")
        .expectRows(1, "Cases")
        .press("Edit Case")
        .expectDialog("Patient Case Editor ")
        .expectValue("Case Number", "Case Number : CM000001")
        .set("Principal Diagnosis", "4019")
        .set("Admission Date", "03/02/26")
        .press("Save");
    kit.play(script);
    // The code reads as next screen 356, then 277 twice, with the id of the chosen case appended
    // from the tenth character on.
    EXPECT_EQ(CTLD27700(d.s(), "277000277", "P0000030", c), "356277277CM000001");
    EXPECT_EQ(CTLD35600(d.s(), "356277277CM000001", "CM000001", "P0000030", c), "277277277");
    kit.expectFinished();
    // One save writes the principal diagnosis to two tables, and both must agree. The typed date
    // 03/02/26 is stored as 20260302.
    EXPECT_EQ(d.field("qdb390", "CM000001", "QDB39H"), "4019");
    EXPECT_EQ(d.field("qdb510", "CM000001", "QDB51B"), "4019");
    EXPECT_EQ(d.field("qdb390", "CM000001", "QDB39E"), "20260302");

    script = {};
    // The list shortens CM000001 to CM-1, and the discharge date that was never entered shows as
    // blanks between slashes. The row text is compared with its padding, so column widths matter
    // here.
    script.expectDialog("HCFA-1450 Case Selector")
        .expectRow(1, "CM-1     03/02/26   /  /            01 Discharged to home or selfcare", "Cases")
        .press("Select");
    kit.play(script);
    EXPECT_EQ(CTLD27700(d.s(), "277000277", "P0000030", c), "273277277CM000001");

    script = {};
    script.expectDialog("HCFA-1450 Claims Selector Case Number:CM000001").expectRows(0, "Claims").press("Add Claim");
    kit.play(script);
    // After nine digits the code holds 8 characters of carrier id, 12 of batch and 10 of invoice
    // id. Without a batch the middle field is "?" and 11 blanks, which keeps the invoice id at the
    // same offset as when a batch like PB0000000001 is there.
    const std::string code = CTLD27300(d.s(), "273277277CM000001", "P0000030", "CM000001", c);
    // The carrier is the patient's primary one; no batch yet.
    EXPECT_EQ(code, "275273277I0000009?           I000000001");

    script = {};
    // The principal code is there before anything is typed, because adding the claim copied it
    // from the case. The inner dialog stores 2500 with its own Save, so leaving the outer screen
    // with Exit does not lose it.
    script.expectDialog("Type 3 Claim Screen    (Invoice:I000000001)    Status:New Invoice")
        .expectValue("Principal", "4019  ")
        .expectButton("Reorder", false)
        .press("Diagnosis Codes")
        .expectDialog("Claim Diagnosis Codes")
        .expectValue("Principal", "4019  ")
        .set("Admitting", "2500")
        .press("Save")
        .expectDialog("Type 3 Claim Screen    (Invoice:I000000001)    Status:New Invoice")
        .press("Exit");
    kit.play(script);
    // 275 leaves for the screen in the last three digits of the code it was given and puts its own
    // number in the middle: 275273277 becomes 277275277. 274 and 139 do the same below.
    EXPECT_EQ(CTLD27500(d.s(), code, "P0000030", "I000000001", "CM000001", 1, c), "277275277");
    kit.expectFinished();
    // A diagnosis row is keyed by the invoice id and a two-digit position: 01 is the principal
    // code, 02 the admitting one.
    EXPECT_EQ(d.rows("qdb130", {"QDB13A", "QDB13B"}),
              (std::vector<std::string>{"I00000000101|4019", "I00000000102|2500"}));

    // Released with one line, the claim is filed for its primary coverage.
    d.addRow("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99221"}, {"QDB14G", "80.00"}, {"QDB14I", "2"}});
    // A new claim has status 'A', while the run files a claim of status 'C', so these calls have
    // to come before 274 is opened.
    CTLD13911(d.s(), 0, "I000000001", "P0000030", "        ", Date::fromYMD(2026, 3, 9));
    CTLD13909(d.s(), c.isysini, 0, "I000000001");
    script = {};
    // The 160.00 is the single line's 2 units at 80.00. The same figure must appear before the
    // run, in its results and in the line row read back at the end.
    script.expectDialog("Select Carrier for Claim")
        .expectValue("Amount", "      Amount :    160.00")
        .expectRow(1, "MUTUAL                              Primary   Active          ANN, LEE", "Coverages")
        .press("Select")
        .expectDialog("Single Claim Processing Results")
        .expectValue("Batch", "Processing Batch Number :PB0000000001")
        .expectValue("Billed", "Billed Amount :   160.00")
        .press("Continue");
    kit.play(script);
    EXPECT_EQ(CTLD27400(d.s(), "274275277", "P0000030", "I000000001", "P0000030", c), "277274277");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb110", "I000000001", "QDB11B"), "D");
    EXPECT_EQ(testing::dbfRows(d, "qdb230", "qdb23a,qdb23f"), "I000000001I0000009PB0000000001|160.00\n");
}

TEST_F(CaseScreensTest, AClaimWithoutLinesIsNotProcessed) {
    d.invoice("I000000001", "P0000030", "P0000001", 'C', {});
    gui::Script script;
    script.expectDialog("Select Carrier for Claim")
        .press("Select")
        .expectMessage("Claim has no service lines.");
    kit.play(script);
    CTLD27400(d.s(), "274273277", "P0000030", "I000000001", "P0000030", c);
    kit.expectFinished();
    // No batch row may exist after the refusal, and the status stays 'C', so the claim can still
    // be run once it has lines.
    EXPECT_TRUE(d.rows("qdb200", {"QDB20A"}).empty());
    EXPECT_EQ(d.field("qdb110", "I000000001", "QDB11B"), "C");
}

TEST_F(CaseScreensTest, ShortIdsEndTheScreens) {
    // 275 answers a bad id with nine zeros and 16 blanks, 25 characters in all, in place of a
    // screen number. The other screens hand back the code they were given.
    const std::string idError = "000000000" + std::string(16, ' ');
    gui::Script script;
    // One script serves both calls below: the first uses up the PERSID message, the second the
    // INVSID one. P00 has 3 characters where a person id has 8, and I0001 has 5 where an invoice
    // id has 10.
    script.expectMessage("Error Code: CTLDW275 PERSID=LEN : 273277277")
        .expectMessage("Error Code: CTLDW275 INVSID=LEN : 273277277");
    kit.play(script);
    EXPECT_EQ(CTLD27500(d.s(), "275273277", "P00", "I000000001", "CM000001", 1, c), idError);
    EXPECT_EQ(CTLD27500(d.s(), "275273277", "P0000030", "I0001", "CM000001", 1, c), idError);
    kit.expectFinished();
    // The selectors open nothing for a short person id.
    EXPECT_EQ(CTLD27700(d.s(), "277000277", "P00", c), "277000277");
    EXPECT_EQ(CTLD27300(d.s(), "273277277", "?", "CM000001", c), "273277277");
    EXPECT_EQ(CTLD27400(d.s(), "274273277", "", "I000000001", "", c), "274273277");
}

TEST_F(CaseScreensTest, CaseEditorKeepsWhatItsDialogsStored) {
    const std::string id = ADD27700(d.s(), "I0000001", "P0000001", "P0000030");
    d.addRow("qdb540", {{"QDB54A", "11"}, {"QDB54B", "ONSET OF SYMPTOMS"}});
    gui::Script script;
    // The inner dialogs store their fields while the editor is still open, and the editor's own
    // Save afterwards must not put back the older values. The picker also replaces the typed
    // occurrence code 42 with 11, the one code on file.
    script.expectDialog("Patient Case Editor ")
        .press("Other Procedure")
        .expectDialog("Other Procedure Codes")
        .set("Procedure A", "12345")
        .set("Date A", "03/04/26")
        .press("Save")
        .press("Occurrence Data")
        .expectDialog("Occurrence Codes Data")
        .set("Occurrence Code 1", "42")
        .press("Occurrence 1")     // the picker lists the codes on file
        .expectDialog("Add or Edit Occurance Code")
        .expectValue("Label", "Occurance Code")
        .pick(1, "Codes")
        .press("Select")
        .expectValue("Occurrence Text 1", "ONSET OF SYMPTOMS")
        .set("Span Code 1", "42")
        .press("Save")
        .set("Principal Procedure", "99221")
        .press("Save");
    kit.play(script);
    EXPECT_EQ(CTLD35600(d.s(), "356277277" + id, id, "P0000030", c), "277277277");
    kit.expectFinished();
    const CaseData k = loadCase(d.s(), id);
    EXPECT_EQ(k.otherProcedures[0].code, "12345");
    EXPECT_EQ(k.otherProcedures[0].date, Date::fromYMD(2026, 3, 4));
    EXPECT_EQ(k.procedure, "99221");
    EXPECT_EQ(k.occurrences[0].code, "11");
    EXPECT_EQ(k.spans[0].code, "42");
    // Span code 42 was saved although no row describes it. The lookup then returns the code itself
    // followed by the notice, so an unknown code is still readable.
    EXPECT_EQ(CTLD35603B(d.s(), k.spans[0].code), "42Not on File");

    // "Value Codes" and "Condition Codes" from the claim-side editor; the
    // value codes' row is made by their first save.
    script = {};
    script.expectDialog("Patient Case Editor ")
        .press("Value")
        .expectDialog("Value Codes")
        .set("Code 1", "01")
        .press("Save")
        .press("Condition")
        .expectDialog("Condition Codes")
        .set("Code 7", "A1")
        .press("Save")
        .press("Exit");
    kit.play(script);
    CTLD13926(d.s(), id, "P0000030", c);
    kit.expectFinished();
    // Both codes are stored although the editor was left with Exit, since each dialog saves for
    // itself. Value codes have a table of their own, while condition codes sit in the case row.
    EXPECT_EQ(d.field("qdb690", id, "QDB69B"), "01");
    EXPECT_EQ(d.field("qdb390", id, "QDB39Q"), "A1");

    // "Demographics" leaves without writing and comes back to the editor.
    script = {};
    script.expectDialog("Patient Case Editor ").set("Principal Procedure", "00000").press("Demographics");
    kit.play(script);
    EXPECT_EQ(CTLD35600(d.s(), "356277277" + id, id, "P0000030", c), "356277277" + id);
    EXPECT_EQ(loadCase(d.s(), id).procedure, "99221");
}

TEST_F(CaseScreensTest, PickersTakeCodesAndAddThroughTheCodeEditors) {
    // Label 99 takes a code of two or more characters without a dialog.
    EXPECT_EQ(CTLD35601(d.s(), "4019", 99), "4019");
    // With label 0 the code passed in is not kept: the result is five blanks, the width of a
    // procedure code.
    EXPECT_EQ(CTLD35604(d.s(), "99221", 0), "     ");
    EXPECT_EQ(CTLD13928(d.s(), "0120", ""), "0120");   // no case: nothing opens
    gui::Script script;
    // Answering "No" leaves the picker open, and Exit then returns the code that was passed in.
    // The case id only has to be given: no row for CM000001 exists in this test.
    script.expectDialog("Add or Edit Revenue Code in Claim")
        .expectValue("Current", "0120   ROOM AND BOARD")
        .press("Add Code")
        .answer("No", "Are you sure?")
        .press("Exit");
    kit.play(script);
    EXPECT_EQ(CTLD13928(d.s(), "0120", "CM000001"), "0120");
    kit.expectFinished();
}

// ---------------------------------------------------------------- the institutional form

struct InstitutionalFormTest : CaseScreensTest {
    // This override replaces the base SetUp, so it has to call it. Otherwise the kit would not be
    // set, and the codes 0120 and 99221 that the pickers offer would be missing.
    void SetUp() override {
        CaseScreensTest::SetUp();
        d.addRow("qdb260", {{"QDB26A", "I0000001"}, {"QDB26B", "HOSPITAL"}, {"QDB26K", "A"}});
        d.addRow("qdb320", {{"QDB32A", "RS000007"}, {"QDB32B", "HOUSE"}, {"QDB32C", "GREG"}});
    }
    std::string open() { return CTLD13900(d.s(), "139273273", "P0000030", kInv, 1, c); }
    static constexpr const char* kInv = "I000000070";
    // The invoice id is written out again here and must match kInv. "New Invoice" is the text for
    // status 'A', with which both tests create the invoice.
    static std::string title() { return "Type 1 Claim Screen    (Invoice:I000000070)    Status:New Invoice"; }
};

TEST_F(InstitutionalFormTest, LinesCarryRevenueCodesAndThePhysiciansAreLinked) {
    const std::string id = ADD27700(d.s(), "I0000001", "P0000001", "P0000030");
    CaseEdit e;
    e.principal = "4019";
    CTLD35600A(d.s(), id, e);
    d.invoice(kInv, "P0000030", "P0000001", 'A', {});
    {
        // The invoice belongs to the case.
        ClaimValues v = *loadClaim(d.s(), kInv, {});
        // The whole claim is loaded, one field changed and everything written back, so the other
        // values stay as they were.
        v.caseId = id;
        CTLD13907(d.s(), 0, v);
    }
    gui::Script script;
    // One press of "Procedure 1" opens two pickers in turn, revenue code first and procedure
    // second. The form then fills in the charge from the procedure's row.
    script.expectDialog(title())
        .expectValue("Case", "Case# :" + id)
        .press("Procedure 1")
        .expectDialog("Add or Edit Revenue Code in Claim")
        .pick("0120", "Codes")
        .press("Select")
        .expectDialog("Add or Edit Procedure Code of Claim")
        .pick("99221", "Codes")
        .press("Select")
        .expectValue("Revenue 1", "0120")
        .expectValue("Code 1", "99221")
        .expectValue("Charges 1", "   80.00")
        .press("Attending")
        .expectDialog("Claim Attending Physician")
        .pick("RS000007", "Sources")
        .press("Link")
        .press("Save");
    kit.play(script);
    EXPECT_EQ(open(), "273139273");
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb140", {"QDB14A", "QDB14B", "QDB14M", "QDB14G"}),
              std::vector<std::string>{std::string(kInv) + "0101|99221|0120|80.00"});
    // The invoice was created without diagnosis rows, so 4019 can only have come from the case.
    EXPECT_EQ(d.field("qdb130", std::string(kInv) + "01", "QDB13B"), "4019");
    // The linked ids lie end to end, 8 characters each, so id n starts at (n - 1) * 8. For id 6
    // that is offset 40.
    EXPECT_EQ(loadClaim(d.s(), kInv, {})->linked.substr(40, 8), "RS000007");   // linked id 6
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12H"), id);
}

TEST_F(InstitutionalFormTest, WithoutACaseThePickClearsTheCode) {
    d.invoice(kInv, "P0000030", "P0000001", 'A', {});
    gui::Script script;
    // Without a case the revenue picker returns at once, and the typed 99221 is replaced by
    // blanks. Adding a case from this selector opens the editor directly, unlike in 277, and the
    // case is kept even when the editor is left with Exit.
    script.expectDialog(title())
        .set("Code 1", "99221")
        .press("Procedure 1")   // neither the revenue nor the procedure picker opens
        .expectValue("Code 1", "     ")
        .press("Revenue Code 1")
        .press("Case Data")
        .expectDialog("Invoice Case Selector")
        .expectRows(0, "Cases")
        .press("Add Case")
        .expectDialog("Patient Case Editor ")
        .press("Exit")
        .expectDialog("Invoice Case Selector")
        .expectRows(1, "Cases")
        .press("Select")
        .expectValue("Case", "Case# :CM000001")
        .press("Exit");
    kit.play(script);
    EXPECT_EQ(open(), "273139273");
    kit.expectFinished();
}

}  // namespace
}  // namespace zq::claims::ui
