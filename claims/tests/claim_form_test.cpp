// Claim screen 139 and its dialogs played by a script.
#include <gtest/gtest.h>

#include "claims/invoices.hpp"
#include "claims/tests/fixture.hpp"
#include "claims/ui/claim_form.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using testing::DataDir;

const std::string kInv = "I000000030";
// Repeats the invoice id as text, so it has to change together with kInv. Tests append the status
// wording to it.
const std::string kTitle = "Type 1 Claim Screen    (Invoice:I000000030)    Status:";

// Each test queues its script in the kit first and then calls the screen, which runs through the
// steps before it returns. expectFinished() afterwards catches steps that were not reached.
struct ClaimFormTest : ::testing::Test {
    void SetUp() override {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        d.person("P0000030", {{"QDB04B", "ANN"}, {"QDB04D", "LEE"}});
        d.addRow("qdb080", {{"QDB08A", "4011"}, {"QDB08B", "HYPERTENSION"}});
        d.addRow("qdb080", {{"QDB08A", "4019"}, {"QDB08B", "HYPERTENSION NOS"}});
        d.addRow("qdb080", {{"QDB08A", "2500"}, {"QDB08B", "DIABETES"}});
        // The 40.00 and the 1 are the fee and units that the form fills in when this procedure is
        // picked.
        d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}, {"QDB09C", "40.00"}, {"QDB09F", "1"}});
        c.isysini = std::string(16, 'A');
    }
    // Members are destroyed in reverse order, so the kit goes before d. Detaching it here keeps
    // the session from holding a message pointer to a dead object.
    void TearDown() override { d.s().setMessages(nullptr); }
    // An invoice with DX1 and dated lines under the given suffixes.
    void invoice(const std::vector<std::string>& suffixes, char status = 'A') {
        d.invoice(kInv, "P0000030", "P0000001", status, {});
        d.addRow("qdb130", {{"QDB13A", kInv + "01"}, {"QDB13B", "4011"}});
        // Lines are written directly so that they carry both dates of service. Without them a
        // press of Save would end in the error dialog.
        for (const std::string& s : suffixes)
            d.addRow("qdb140", {{"QDB14A", kInv + s}, {"QDB14B", "99213"}, {"QDB14C", "20260302"},
                                {"QDB14D", "20260302"}, {"QDB14G", "10.00"}, {"QDB14I", "1"}});
    }
    // A normal end returns the screen id with its first two groups of three digits swapped:
    // "139031031" gives "031139031".
    std::string open(int mode = 1) { return CTLD13900(d.s(), "139031031", "P0000030", kInv, mode, c); }
    DataDir d;
    gui::ScriptedKit kit;
    ClaimContext c;
};

TEST_F(ClaimFormTest, AllLinesAreCarriedAndAChangedLineIsSaved) {
    invoice({"0101", "0102", "0103", "0104", "0105", "0106", "0107", "0108"});
    gui::Script script;
    script.expectDialog(kTitle + "New Invoice")
        .expectValue("Lines", "Lines 1-6 of 12")
        .expectValue("DX1 Code", "4011  ")
        .set("Charges 2", "55.25")
        .press("Next Lines")
        .expectValue("Lines", "Lines 7-12 of 12")
        .expectValue("Code 2", "99213")
        .expectValue("Code 3", "     ")
        .press("Save");
    kit.play(script);
    EXPECT_EQ(open(), "031139031");
    kit.expectFinished();
    const std::vector<std::string> rows = d.rows("qdb140", {"QDB14A", "QDB14G"});
    std::vector<std::string> lines;
    for (const std::string& r : rows)
        if (r.starts_with(kInv)) lines.push_back(r.substr(10));
    EXPECT_EQ(lines, (std::vector<std::string>{"0101|10.00", "0102|55.25", "0103|10.00", "0104|10.00", "0105|10.00",
                                              "0106|10.00", "0107|10.00", "0108|10.00"}));
    // Seven lines at 10.00 and one at 55.25 make 125.25, so saving also recomputes the invoice
    // total.
    EXPECT_EQ(d.field("qdb120", kInv, "QDB12F"), "125.25");
    // python3-dbf reads the saved row back.
    EXPECT_NE(testing::dbfRows(d, "qdb140", "qdb14a,qdb14g").find(kInv + "0102|55.25"), std::string::npos);
}

// A claim just added and left with nothing entered leaves no empty invoice
// behind; a patient without any coverage is told so on the form. One with
// lines entered stays.
TEST_F(ClaimFormTest, AClaimLeftEmptyIsNotKeptAndMissingCoverageIsSaid) {
    // The id is made at run time, so the dialog title below is built from it and kTitle can't be
    // used.
    const std::string id = ADD03100A(d.s(), "P0000030", "P0000001", platform::Date::today());
    ASSERT_EQ(id.size(), 10u);
    bool said = false;
    gui::Script script;
    script.expectDialog("Type 1 Claim Screen    (Invoice:" + id + ")    Status:New Invoice")
        .inspect("the coverage line", [&](gui::Dialog& dlg) {
            // Text lines are searched by their wording, and the kind is tested first because the
            // cast is valid for a Say control alone. The flag is checked after the screen closes,
            // so a missing line fails the test.
            for (const auto& ctl : dlg.controls())
                if (ctl->kind() == gui::Control::Kind::Say &&
                    static_cast<const gui::Say&>(*ctl).text().starts_with("No insurance coverage on file"))
                    said = true;
        })
        .press("Exit");
    kit.play(script);
    CTLD13900(d.s(), "139031031", "P0000030", id, 1, c);
    kit.expectFinished();
    EXPECT_TRUE(said);
    EXPECT_FALSE(invoiceHeader(d.s(), id).has_value());
    // Looks at the raw rows as well, so a header that is merely no longer found would not pass for
    // a deleted one.
    for (const std::string& r : d.rows("qdb110", {"QDB11A"})) EXPECT_NE(r, id);

    invoice({"0101"});
    gui::Script kept;
    kept.expectDialog(kTitle + "New Invoice").press("Exit");
    kit.play(kept);
    open();
    kit.expectFinished();
    EXPECT_TRUE(invoiceHeader(d.s(), kInv).has_value());
}

// The "?" id ends the screen silently, before any script is queued, while ids of the wrong length
// show a message first. All three calls return nine zeros and sixteen blanks, which a caller can
// tell from a normal return.
TEST_F(ClaimFormTest, BadIdsEndTheScreen) {
    const std::string idError = "000000000" + std::string(16, ' ');
    EXPECT_EQ(CTLD13900(d.s(), "139031031", "P0000030", "?", 1, c), idError);
    gui::Script script;
    script.expectMessage("Error Code: CTLDW139 PERSID=LEN : 139031031")
        .expectMessage("Error Code: CTLDW139 INVSID=LEN : 139031031");
    kit.play(script);
    EXPECT_EQ(CTLD13900(d.s(), "139031031", "P00", kInv, 1, c), idError);
    EXPECT_EQ(CTLD13900(d.s(), "139031031", "P0000030", "I0001", 1, c), idError);
    kit.expectFinished();
}

// One script covers both openings, so the order of the two open() calls must match it. The forms
// share a title and are told apart by their buttons: "Attributes" on one, "Case Data" on the
// other.
TEST_F(ClaimFormTest, TheInstitutionsFormLetterChoosesTheForm) {
    invoice({"0101"});
    d.addRow("qdb260", {{"QDB26A", "I0000001"}, {"QDB26B", "CLINIC"}});
    d.addRow("qdb260", {{"QDB26A", "I0000002"}, {"QDB26B", "HOSPITAL"}, {"QDB26K", "A"}});
    c.institution = "I0000001";   // blank letter: the professional form
    gui::Script script;
    script.expectDialog(kTitle + "New Invoice")
        .expectButton("Attributes", true)
        .press("Exit")
        .expectDialog(kTitle + "New Invoice")   // letter "A": the institutional form
        .expectButton("Case Data", true)
        .expectValue("Revenue 1", "    ")
        .press("Exit");
    kit.play(script);
    EXPECT_EQ(open(), "031139031");
    c.institution = "I0000002";
    EXPECT_EQ(open(), "031139031");
    kit.expectFinished();
}

// Both inputs count. At 'C', mode 2 offers neither Release nor Print Form, but mode 4 offers both.
// At 'D', Save and Release disappear and Reorder takes their place, with Reprint Form added in
// mode 4.
TEST_F(ClaimFormTest, ButtonsFollowTheStatusAndMode) {
    const struct {
        char status;
        int mode;
        bool save, release, print, reprint, reorder;
        const char* text;
    } cases[] = {
        {'A', 1, true, true, false, false, false, "New Invoice"},
        {'C', 2, true, false, false, false, false, nullptr},
        {'C', 4, true, true, true, false, false, nullptr},
        {'D', 1, false, false, false, false, true, nullptr},
        {'D', 4, false, false, false, true, true, nullptr},
    };
    for (const auto& cs : cases) {
        DataDir fresh;
        // SetUp() connected the kit to the session of d, so a separate data directory needs it
        // connected again.
        fresh.s().kit = &kit;
        fresh.s().setMessages(&kit);
        fresh.person("P0000030");
        fresh.invoice(kInv, "P0000030", "P0000001", cs.status, {{"0101", "10.00", "1"}});
        gui::Script script;
        script.inspect("buttons", [&](gui::Dialog& dlg) {
            // A button counts as shown if it exists and is visible, so a form may either hide it
            // or leave it out.
            auto shown = [&](const char* caption) {
                const gui::Control* b = dlg.find(caption, gui::Control::Kind::Button);
                return b && b->visible();
            };
            EXPECT_EQ(shown("Save"), cs.save) << cs.status << cs.mode;
            EXPECT_EQ(shown("Release"), cs.release) << cs.status << cs.mode;
            EXPECT_EQ(shown("Print Form"), cs.print) << cs.status << cs.mode;
            EXPECT_EQ(shown("Reprint Form"), cs.reprint) << cs.status << cs.mode;
            EXPECT_EQ(shown("Reorder"), cs.reorder) << cs.status << cs.mode;
        });
        script.press("Exit");
        kit.play(script);
        CTLD13900(fresh.s(), "139031031", "P0000030", kInv, cs.mode, c);
        kit.expectFinished();
        fresh.s().setMessages(nullptr);
    }
}

// Answering Yes closes the form, so the first script has no Exit step. A refusal leaves it open,
// which is why the second script must press Exit itself.
TEST_F(ClaimFormTest, CancelAsksKeepsPaymentsAndIsRefusedOnceProcessed) {
    invoice({"0101"});
    d.addRow("qdb150", {{"QDB15A", kInv + "0101"}, {"QDB15E", "5.00"}, {"QDB15F", "A"}});
    gui::Script script;
    script.expectDialog(kTitle + "New Invoice").press("Cancel").answer("Yes", "Cancel this invoice?");
    kit.play(script);
    EXPECT_EQ(open(), "031139031");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "L");
    EXPECT_EQ(d.rows("qdb150", {"QDB15E"}), std::vector<std::string>{"5.00"});

    DataDir done;
    done.s().kit = &kit;
    done.s().setMessages(&kit);
    done.person("P0000030");
    done.invoice(kInv, "P0000030", "P0000001", 'D', {{"0101", "10.00", "1"}});
    gui::Script refused;
    refused.press("Cancel").expectMessage("This claim has gone past a RELEASED status.").press("Exit");
    kit.play(refused);
    CTLD13900(done.s(), "139031031", "P0000030", kInv, 1, c);
    kit.expectFinished();
    EXPECT_EQ(done.field("qdb110", kInv, "QDB11B"), "D");
    done.s().setMessages(nullptr);
}

// A line has to point at a diagnosis, and this invoice has none. The procedure button therefore
// asks for DX1 first and then links the new line to it.
TEST_F(ClaimFormTest, PickingAProcedureAsksForDx1FirstAndFillsFeeAndDates) {
    d.invoice(kInv, "P0000030", "P0000001", 'A', {});
    c.systemId = "S0000000";
    gui::Script script;
    script.expectDialog(kTitle + "New Invoice")
        .press("Procedure 1")
        .expectDialog("Add or Edit Diagnosis Code in Claim")
        .expectValue("Current", "None Selected")
        .set("Locate Code", "25")
        .press("Select")
        .expectDialog("Add or Edit Procedure Code of Claim")
        .pick("99213")
        .press("Select")
        .expectValue("DX1 Code", "2500  ")
        .expectValue("Code 1", "99213")
        .expectValue("Pointer 1", "DX1")
        .expectValue("Charges 1", "   40.00")
        .expectValue("Units 1", "  1")
        .press("Save");
    kit.play(script);
    open();
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb130", kInv + "01", "QDB13B"), "2500");
    EXPECT_EQ(d.field("qdb140", kInv + "0101", "QDB14G"), "40.00");
    // The script never enters a date, so the form must have supplied one. The test asks just for a
    // value, not for a particular day.
    EXPECT_NE(d.field("qdb140", kInv + "0101", "QDB14C"), "");
}

// Continue in the error dialog leads back to the form, so Exit is still needed. The stored end
// date keeps its old value because a failed check stops the writes.
TEST_F(ClaimFormTest, ACheckFailureKeepsTheFormOpenAndSavesNothing) {
    invoice({"0101"});
    gui::Script script;
    script.expectDialog(kTitle + "New Invoice")
        .set("To 1", "")
        .press("Save")
        .expectDialog("Claim Error")
        .expectValue("Message 1", "Date of Service in line 1 is incomplete.")
        .press("Continue")
        .press("Exit");
    kit.play(script);
    open();
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb140", kInv + "0101", "QDB14D"), "20260302");
}

// Result 2 from the check is not a failure: the analyser dialog comes up and the claim is saved
// after it. Unlike a plain Save the form stays open, and leaving through Exit must not lose the
// 12.00.
TEST_F(ClaimFormTest, TheAnalyserShowsThenSavesAndTheFormStaysOpen) {
    invoice({"0101"});
    c.isysini[13] = 'B';
    gui::Script script;
    script.expectDialog(kTitle + "New Invoice")
        .set("Charges 1", "12.00")
        .press("Save")
        .expectDialog("Claim Analizer")
        .press("Continue")
        .press("Exit");
    kit.play(script);
    EXPECT_EQ(open(), "031139031");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb140", kInv + "0101", "QDB14G"), "12.00");
}

// Removing blanks the line in place and leaves the others where they are. The gap closes on Save,
// when the third line is filed as 0102.
TEST_F(ClaimFormTest, RemovingALineThroughTheLinkDialog) {
    invoice({"0101", "0102", "0103"});
    gui::Script script;
    script.expectDialog(kTitle + "New Invoice")
        .press("Link 2")
        .expectDialog("DX Code Link")
        .expectValue("Current", "Current link to DX1 Diagnosis Code:4011")
        .press("Remove Procedure Line")
        .expectValue("Code 2", "     ")
        .press("Save");
    kit.play(script);
    open();
    kit.expectFinished();
    std::vector<std::string> keys;
    for (const std::string& r : d.rows("qdb140", {"QDB14A"}))
        if (r.starts_with(kInv)) keys.push_back(r.substr(10));
    EXPECT_EQ(keys, (std::vector<std::string>{"0101", "0102"}));
}

// The last two digits of a payment key run through the whole invoice. With 01 and 02 taken the
// co-pay gets 03, and the leading "00" ties it to no diagnosis.
TEST_F(ClaimFormTest, CoPayTakesTheNextFreeSequence) {
    invoice({"0101", "0102"});
    d.addRow("qdb150", {{"QDB15A", kInv + "0101"}, {"QDB15E", "5.00"}, {"QDB15F", "A"}});
    d.addRow("qdb150", {{"QDB15A", kInv + "0102"}, {"QDB15E", "6.00"}, {"QDB15F", "A"}});
    gui::Script script;
    script.expectDialog("Co-Pay").set("Co-Pay Amount", "15.00").set("Comment", "AT DESK").press("Continue");
    kit.play(script);
    CTLD13922(d.s(), kInv);
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb150", kInv + "0003", "QDB15E"), "15.00");
    EXPECT_EQ(d.field("qdb150", kInv + "0003", "QDB15F"), "C");
    // The same dialog again updates that row.
    gui::Script again;
    again.expectDialog("Co-Pay").expectValue("Co-Pay Amount", "     15.00").set("Co-Pay Amount", "20.00").press("Continue");
    kit.play(again);
    CTLD13922(d.s(), kInv);
    kit.expectFinished();
    // Still three rows, so the second round changed the co-pay and added none. It is listed first
    // because 0003 sorts before 0101.
    EXPECT_EQ(d.rows("qdb150", {"QDB15E"}), (std::vector<std::string>{"20.00", "5.00", "6.00"}));
}

// Digits alone are enough: "12" is padded to RS000012. The second of two sources is chosen so that
// a dialog simply staying on the first row would fail.
TEST_F(ClaimFormTest, ReferringSourceSeekById) {
    d.addRow("qdb320", {{"QDB32A", "RS000003"}, {"QDB32B", "ADAMS"}, {"QDB32C", "AL"}});
    d.addRow("qdb320", {{"QDB32A", "RS000012"}, {"QDB32B", "BAKER"}, {"QDB32C", "BO"}});
    gui::Script script;
    script.expectDialog("Claim Referring Source")
        .expectValue("Current", "Claim Not Linked to a Referring Source")
        .press("Seek ID")
        .expectDialog("Locate Referring Source")
        .set("Enter ID", "12")
        .press("Continue")
        .press("Link");
    kit.play(script);
    EXPECT_EQ(CTLD13903(d.s(), "?", 1), "RS000012");
    kit.expectFinished();
}

// Continue after a successful reorder also closes the claim form, so no Exit follows. The status
// on file is then 'C' again.
TEST_F(ClaimFormTest, ReorderFromTheForm) {
    invoice({"0101"}, 'D');
    d.addRow("qdb230", {{"QDB23A", kInv + "I0000001PB0000000004"}, {"QDB23B", "0101"}, {"QDB23C", "B"}});
    gui::Script script;
    script.press("Reorder").expectDialog("Claim Reorder").expectValue("Message", "Invoice Reorder Successful.")
        .press("Continue");
    kit.play(script);
    EXPECT_EQ(open(), "031139031");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb110", kInv, "QDB11B"), "C");
}

}  // namespace
}  // namespace zq::claims::ui
