// The patient-account screens played by a script.
#include <gtest/gtest.h>

#include <cstdio>

#include "claims/tests/fixture.hpp"
#include "claims/tables.hpp"
#include "claims/ui/patients.hpp"
#include "claims/ui/person_list.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using testing::DataDir;

// Checks what the screen calls return and what they leave in the tables after a fixed run of
// entries and presses. A test fills the tables through d, queues a gui::Script with play, and then
// calls the screen function, which works through the script before it returns. The returned string
// is a code, sometimes with ids behind it, and expectFinished confirms that the script was used
// up. Runs within one test share the session and its tables, so rows added by one run are there
// for the next. The paging test at the end needs no script and drives PersonList directly.
struct PatientScreensTest : ::testing::Test {
    void SetUp() override {
        d.s().kit = &kit;
        // The session reports through the same kit that plays the dialogs, so a script can wait
        // for a message box with expectMessage just as it waits for a dialog.
        d.s().setMessages(&kit);
        c.processing = d.processing();
    }
    // Members are destroyed in reverse order, so kit goes before d. Clearing the pointer here
    // keeps the session from holding a message target that no longer exists.
    void TearDown() override { d.s().setMessages(nullptr); }
    void play(gui::Script& script) { kit.play(script); }
    DataDir d;
    gui::ScriptedKit kit;
    PatientContext c;
};

TEST_F(PatientScreensTest, SelectPatientListsSeeksAndAdds) {
    d.person("P0000001", {{"QDB04D", "BROWN"}, {"QDB04B", "ANN"}, {"QDB04L", "111223333"}});
    d.person("P0000002", {{"QDB04D", "SMITH"}, {"QDB04B", "JOHN"}, {"QDB04C", "Q"}, {"QDB04L", "222334444"}});
    d.person("P0000003", {{"QDB04D", "SMITH"}, {"QDB04B", "ALICE"}, {"QDB04L", "333445555"}});
    gui::Script script;
    // The typed name is a last name and the start of a first name. ALICE sorts before JO and JOHN
    // begins with it, so the seek passes P0000003 and lands on P0000002. Select then returns the
    // id of the row the seek stopped at, without a pick in the script.
    script.expectDialog("Select Patient")
        .expectRows(3)
        .expectRow(2, "P-2      SMITH,  JOHN  Q.")
        .press("Seek Name")
        .expectDialog("Seek Person by Name")
        .set("Locate Person's Name", "Smith, Jo")
        .press("Continue")
        .expectValue("#2", "#2")
        .press("Select");
    play(script);
    EXPECT_EQ(CTLD02800(d.s(), 1, "", c), "P0000002");
    kit.expectFinished();

    // A seek that finds nothing goes to the first row; SSN order.
    gui::Script again;
    // No number on file reaches 999999999. The rows now begin with the SSN, and 111-22-3333 is the
    // lowest of the three, so row 1 is BROWN and Select returns P0000001.
    again.expectDialog("Select Patient")
        .press("Seek SSN")
        .expectDialog("Seek Person by Social Security Number")
        .set("Locate Person's SSN", "999999999")
        .press("Continue")
        .expectRow(1, "111-22-3333   BROWN,  ANN  ")
        .press("Select");
    play(again);
    EXPECT_EQ(CTLD02800(d.s(), 1, "", c), "P0000001");
    kit.expectFinished();

    gui::Script add;
    // Adding needs no further dialog: the screen ends at once and returns the new id, one above
    // the highest on file (P0000003 gives P0000004).
    add.expectDialog("Select Patient").press("Add Patient");
    play(add);
    EXPECT_EQ(CTLD02800(d.s(), 2, "", c), "P0000004");
    kit.expectFinished();

    gui::Script leave;
    leave.expectDialog("Select Patient").press("Exit");
    play(leave);
    // Leaving without a choice returns "?" in place of an id, so a caller has to test for it
    // before using the result as a key.
    EXPECT_EQ(CTLD02800(d.s(), 1, "", c), "?");
    kit.expectFinished();
}

TEST_F(PatientScreensTest, AddPatientPastTheLastIdSaysSoAndStays) {
    // Ids are counted up from the highest one on file, so this single row is enough to use up the
    // range. The failed add must leave the dialog open, which is why the script can still press
    // Exit.
    d.person("P0999999");
    gui::Script script;
    script.expectDialog("Select Patient")
        .press("Add Patient")
        .expectMessage("qdb040: no free id after P0999999\nNo person was added.")
        .press("Exit");
    play(script);
    EXPECT_EQ(CTLD02800(d.s(), 1, "", c), "?");
    kit.expectFinished();
}

TEST_F(PatientScreensTest, DemographicsWritesThroughThePicturesAndKeepsNotes) {
    d.person("P0000007", {{"QDB04J", "UNCHANGED"}, {"QDB04R", "R1"}});
    gui::Script script;
    // Last Name is typed before Notes is opened and checked again after the notes are saved. Going
    // into the inner dialog and back must not lose entries that are not yet saved. The first Save
    // belongs to the notes, the second to the person.
    script.expectDialog("Patient Demographics")
        .set("Home Phone:", "2125551212")
        .set("Soc.Sec.Num.:", "123456789")
        .set("Gender:", "Male")
        .set("Last Name:", "ROE")
        .press("Notes")
        .expectDialog("Patient Notes")
        .inspect("notes", [](gui::Dialog& dlg) {
            // The memo is found by its kind and not by a label. The cast is sound only because
            // kind() was tested on the line before.
            for (const auto& ctl : dlg.controls())
                if (ctl->kind() == gui::Control::Kind::Memo)
                    static_cast<gui::Memo&>(*ctl).enter("first line\r\nsecond line\r\n");
        })
        .press("Save")
        .expectValue("Last Name:", "ROE")
        .press("Save");
    play(script);
    // Save returns 031129031, while Exit further down returns 000129000, so the caller can tell
    // the two ways out apart.
    EXPECT_EQ(CTLD12900(d.s(), "129031031", "P0000007", 1, c), "031129031");
    kit.expectFinished();
    // Phone and SSN are stored as bare digits, and "Male" is stored as the letter B. QDB04J and
    // QDB04R are not set by the script and must come through the save as they were.
    EXPECT_EQ(d.rows("qdb040", {"QDB04D", "QDB04K", "QDB04L", "QDB04N", "QDB04J", "QDB04R"}),
              (std::vector<std::string>{"ROE|2125551212|123456789|B|UNCHANGED|R1"}));
    // A note row's key is the person id filled to 16 characters, a C, and a line number
    // right-aligned in four. Two lines therefore make rows 1 and 2, and an empty row numbered 9999
    // closes the set.
    EXPECT_EQ(d.rows("qdb360", {"QDB36A", "QDB36B"}),
              (std::vector<std::string>{"P0000007        C   1|first line", "P0000007        C   2|second line",
                                        "P0000007        C9999|"}));

    gui::Script leave;
    leave.expectDialog("Patient Demographics").press("Exit");
    play(leave);
    EXPECT_EQ(CTLD12900(d.s(), "129129129", "P0000007", 2, c), "000129000");
    kit.expectFinished();
    // A malformed id and a well-formed id that is not on file give the same code, 000000000. No
    // script is queued for either call, so neither is expected to open a dialog.
    EXPECT_EQ(CTLD12900(d.s(), "129031031", "P07", 1, c), "000000000");
    EXPECT_EQ(CTLD12900(d.s(), "129031031", "P0000099", 1, c), "000000000");
}

// A patient just added and left without a name is not kept. Dates show and
// take four-digit years; a birth date typed with two digits of the year is
// never read into a year to come.
TEST_F(PatientScreensTest, AnUnnamedNewPatientIsNotKeptAndBirthYearsAreNeverToCome) {
    // The year is read once, so the epoch set here and the dates expected below agree with each
    // other. The test follows the clock and does not depend on the year it is run in.
    const int year = platform::Date::today().year();
    d.s().sw.century = true;
    d.s().sw.epoch = year - 50;
    const std::string dropped = ADDPERSID(d.s(), "NY", "212");
    gui::Script leave;
    // A first name alone does not count as a name: the row made by ADDPERSID is gone after Exit,
    // although ANN was typed.
    leave.expectDialog("Patient Demographics").set("First Name:", "ANN").press("Exit");
    play(leave);
    EXPECT_EQ(CTLD12900(d.s(), "129031031", dropped, 1, c), "000129000");
    kit.expectFinished();
    EXPECT_TRUE(d.rows("qdb040", {"QDB04A"}).empty());

    const std::string kept = ADDPERSID(d.s(), "NY", "212");
    char nextYear[8];
    // Two digits with a leading zero are needed to make a six-digit date. A year of 2029 gives
    // "30", while 2104 gives "05" and not "5".
    std::snprintf(nextYear, sizeof nextYear, "%02d", (year + 1) % 100);
    gui::Script save;
    // The epoch lies 50 years back, so next year's two digits would fall in next year. For a birth
    // date the century before is taken instead: in 2030, "010131" becomes 01/01/1931, which is
    // year - 99. The last entry has all four digits of the year and replaces the earlier ones, so
    // 19850315 is what gets stored.
    save.expectDialog("Patient Demographics")
        .set("Last Name:", "LEE")
        .set("Date of Birth:", "031585")
        .expectValue("Date of Birth:", "03/15/1985")
        .set("Date of Birth:", std::string("0101") + nextYear)
        .expectValue("Date of Birth:", "01/01/" + std::to_string(year - 99))
        .set("Date of Birth:", "03151985")
        .press("Save");
    play(save);
    EXPECT_EQ(CTLD12900(d.s(), "129031031", kept, 1, c), "031129031");
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb040", {"QDB04D", "QDB04M"}), (std::vector<std::string>{"LEE|19850315"}));
}

TEST_F(PatientScreensTest, GuarantorSelectorAddsSelfAndAnotherGuarantor) {
    d.person("P0000001");
    gui::Script script;
    // The patient starts with no relation, hence no rows. "Add as Self" writes one with the
    // patient as guarantor and the letter B, then returns the code with the guarantor's id behind
    // it.
    script.expectDialog("Guarantor Selector").expectRows(0).press("Add as Self");
    play(script);
    EXPECT_EQ(CTLD13000(d.s(), "130031031", "P0000001", "", c), "137130031P0000001");
    kit.expectFinished();

    gui::Script add;
    // The one row is the self relation from the run before. "Add Person" creates P0000002 in the
    // inner dialog and ties it to the patient in the same step, with the letter A because no
    // relationship has been chosen yet.
    add.expectDialog("Guarantor Selector")
        .expectRows(1)
        .press("Add Guarantor")
        .expectDialog("Locate or Add Guarantor")
        .press("Add Person");
    play(add);
    EXPECT_EQ(CTLD13000(d.s(), "130031031", "P0000001", "", c), "137130031P0000002");
    kit.expectFinished();
    // QDB05A holds the guarantor and QDB05B the patient, so both rows carry P0000001 in the second
    // column.
    EXPECT_EQ(d.rows("qdb050", {"QDB05A", "QDB05B", "QDB05C"}),
              (std::vector<std::string>{"P0000001|P0000001|B", "P0000002|P0000001|A"}));

    // A second "Add as Self" adds nothing and goes on with the guarantor given.
    gui::Script self;
    self.expectDialog("Guarantor Selector").press("Add as Self");
    play(self);
    EXPECT_EQ(CTLD13000(d.s(), "130031031", "P0000001", "", c), "130130031");
    kit.expectFinished();
    // A malformed patient id returns a code of its own, 031130031, without a script to play.
    EXPECT_EQ(CTLD13000(d.s(), "130031031", "P01", "", c), "031130031");
}

TEST_F(PatientScreensTest, GuarantorInformationAddsCoveragesAndRefusesToRemoveACoveredRelation) {
    d.person("P0000001");
    d.person("P0000002");
    // The arguments are guarantor, patient and letter. The letter C is what the dialog shows as
    // Spouse.
    d.relation("P0000002", "P0000001", 'C');
    d.carrier("I0000001", "ACME HEALTH");
    gui::Script script;
    // Three dialogs are nested here. Saving the new carrier returns to the carrier selection,
    // which now has two rows, and ACME is picked by its text and not by its place. Select creates
    // the coverage and ends the screen, so the id C000000001 comes back behind the code.
    script.expectDialog("Guarantor Information")
        .expectValue("Relationship", "Relationship: Spouse")
        .expectRows(0)
        .press("Add Coverage")
        .expectDialog("Insurance Carrier Selection")
        .press("Add Carrier")
        .expectDialog("Insurance Carrier Edit")
        .set("Carrier Name:", "ZED CARE")
        .press("Save")
        .expectRows(2)
        .pick("ACME")
        .press("Select");
    play(script);
    EXPECT_EQ(CTLD13700(d.s(), "137130031P0000002", "P0000001", "P0000002", c), "196137031C000000001");
    kit.expectFinished();

    gui::Script remove;
    // The coverage made in the first run is what blocks the removal. As the patient's first it
    // shows Primary and Active; the carrier name fills 36 characters, 11 for the name and 25
    // blanks. The screen ends after the message, and the relation row must still be there.
    remove.expectDialog("Guarantor Information")
        .expectRow(1, "ACME HEALTH" + std::string(25, ' ') + "Primary   Active")
        .press("Remove Relation")
        .expectMessage("Reason : Enrolled in coverage.");
    play(remove);
    EXPECT_EQ(CTLD13700(d.s(), "137130031P0000002", "P0000001", "P0000002", c), "130137031");
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb050", {"QDB05A"}).size(), 1u);
    // The refusal's box is titled so (titles() lists dialogs only; the transcript has the box).
    EXPECT_NE(kit.transcriptText().find("Can't Remove Relation"), std::string::npos);

    gui::Script demo;
    // One Save writes to two tables: the phone goes to the guarantor's person row in qdb040, and
    // the relationship to the relation row in qdb050, where Parent is the letter D. The outer
    // dialog must show the new relationship at once.
    demo.expectDialog("Guarantor Information")
        .press("Demographics")
        .expectDialog("Guarantor Demographics")
        .set("Relationship:", "Parent")
        .set("Work Phone:", "3095551234")
        .press("Save")
        .expectValue("Relationship", "Relationship: Parent")
        .press("Continue");
    play(demo);
    EXPECT_EQ(CTLD13700(d.s(), "137137137P0000002", "P0000001", "P0000002", c), "000137000");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb040", "P0000002", "QDB04P"), "3095551234");
    EXPECT_EQ(d.rows("qdb050", {"QDB05C"}), (std::vector<std::string>{"D"}));
}

TEST_F(PatientScreensTest, CoverageSelectorHandsOverCoverageAndInsured) {
    d.person("P0000001");
    d.person("P0000002");
    d.carrier("I0000001", "ACME HEALTH");
    // Insured and patient differ on purpose. The result has to name P0000002, who holds the
    // policy, and not P0000001, whose list is open.
    d.coverage("C000000004", "P0000002", "I0000001", "P0000001");
    gui::Script script;
    script.expectDialog("Coverage Selector").expectRows(1).pick(1).press("Select");
    play(script);
    EXPECT_EQ(CTLD14000(d.s(), "140031031", "P0000001"), "196140031C000000004P0000002");
    kit.expectFinished();
    gui::Script add;
    add.expectDialog("Coverage Selector").press("Add Coverage");
    play(add);
    // Adding returns a bare code with no ids behind it and leaves the actual adding to whoever
    // called.
    EXPECT_EQ(CTLD14000(d.s(), "140031031", "P0000001"), "130140031");
    kit.expectFinished();
}

TEST_F(PatientScreensTest, EnrollmentEditorSavesAndRefusesADeleteAfterAClaimWent) {
    d.person("P0000001");
    d.carrier("I0000001", "ACME HEALTH");
    d.coverage("C000000001", "P0000001", "I0000001", "P0000001");
    gui::Script script;
    // Only the inner dialog's Save is pressed, yet order and insured's number typed in the outer
    // one must be stored too. That single Save writes both dialogs and ends the screen.
    script.expectDialog("Enrollment Editor")
        .expectValue("Carrier", "Insurance Carrier : ACME HEALTH")
        .set("Order:", "Secondary")
        .set("Insured's Number:", "XY123")
        .press("Additional Information")
        .expectDialog("Enrollment Editor Additional Information")
        .set("Group Number:", "GRP9")
        .set("Signature:", "Both")
        .set("Organization ID:", "ORG01")
        .press("Save");
    play(script);
    EXPECT_EQ(CTLD19600(d.s(), "196137031", "P0000001", "P0000001", "C000000001", c), "137196031P0000001");
    kit.expectFinished();
    // The order is the last letter of QDB07B, behind the person id, so Secondary turns the key
    // into P0000001C. The signature choice Both is stored as D in qdb420.
    EXPECT_EQ(d.rows("qdb070", {"QDB07B"}), (std::vector<std::string>{"P0000001C"}));
    EXPECT_EQ(d.rows("qdb060", {"QDB06D", "QDB06E", "QDB06G"}), (std::vector<std::string>{"XY123|GRP9|ORG01"}));
    EXPECT_EQ(d.rows("qdb420", {"QDB42A", "QDB42D"}), (std::vector<std::string>{"P0000001|D"}));

    d.invoice("I000000001", "P0000001", "P0000001", 'D', {{"0101", "100.00", "1"}});
    // The two claim rows hold the same parts in a different order: qdb230 starts with the invoice,
    // qdb220 with the carrier. QDB22E names the coverage, which ties the claim to the enrollment
    // about to be deleted.
    d.addRow("qdb230", {{"QDB23A", "I000000001I0000001PB0000000003"}, {"QDB23B", "0101"}});
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000003I000000001J"}, {"QDB22E", "C000000001"}});
    gui::Script del;
    del.expectDialog("Enrollment Editor")
        .press("Delete")
        .answer("Yes", "Are you Sure?")
        .expectMessage("Reason : Claim has gone to carrier");
    play(del);
    // The refusal comes only after the question was answered Yes, and it returns the same code as
    // a save. The caller cannot tell them apart by the result; the row count below shows that the
    // enrollment stayed.
    EXPECT_EQ(CTLD19600(d.s(), "196137031", "P0000001", "P0000001", "C000000001", c), "137196031P0000001");
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb070", {"QDB07A"}).size(), 1u);
    // An unknown coverage and a malformed one differ here: C000000009 gives 000000000, while C01
    // gives the ordinary way back with the person id.
    EXPECT_EQ(CTLD19600(d.s(), "196137031", "P0000001", "P0000001", "C000000009", c), "000000000");
    EXPECT_EQ(CTLD19600(d.s(), "196137031", "P0000001", "P0000001", "C01", c), "137196031P0000001");
}

TEST_F(PatientScreensTest, AccountInquiriesListAndOpenTheClaim) {
    d.person("P0000001");
    d.addRow("qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000001C"}, {"QDB12D", "P0000001"}});
    // QDB14A is the invoice id followed by a four-digit line number, 0101. The inquiry lists the
    // line but returns the id of the invoice it belongs to.
    d.addRow("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14C", "20250101"},
                        {"QDB14G", "40.00"}, {"QDB14I", "1"}});
    d.addRow("qdb250", {{"QDB25A", "I000000001"}, {"QDB25B", "C"}, {"QDB25C", "20250105"}});
    gui::Script script;
    script.expectDialog("Patient Account by Date Inquiry").expectRows(1).pick(1).press("Select");
    play(script);
    EXPECT_EQ(CTLD16800(d.s(), "168031031", "P0000001", c), "032168031I000000001");
    kit.expectFinished();
    EXPECT_EQ(CTLD16800(d.s(), "168031031", "?", c), "168031031");

    gui::Script history;
    // The status row's date 20250105 is shown with a two-digit year, as this test does not switch
    // the century on. Its letter C reads as Released.
    history.expectDialog("Invoice History")
        .press("Invoice Status History")
        .expectDialog("Invoice Status History")
        .expectRow(1, "  01/05/25  Released")
        .press("Continue")
        .press("Exit");
    play(history);
    EXPECT_EQ(CTLD11200(d.s(), "112031031", "P0000001", "I000000001"), "031112031");
    kit.expectFinished();

    d.addRow("qdb110", {{"QDB11A", "I000000001"}, {"QDB11B", "B"}, {"QDB11D", "O"}, {"QDB11E", "C"}});
    gui::Script suspended;
    // No name was given to d.person, so the fixture's own shows: DOE001, JANE for P0000001. The
    // inquiry reaches it through the invoice.
    suspended.expectDialog("Suspended Inquiry")
        .expectRow(1, "I000000001 I000000001 Missing SSN" + std::string(13, ' ') + "DOE001, JANE")
        .press("Exit");
    play(suspended);
    EXPECT_EQ(CTLD02700(d.s()), "?");
    kit.expectFinished();
}

TEST_F(PatientScreensTest, DmeSupplementsChooseTheKindAndWriteTheirPositions) {
    gui::Script oxygen;
    oxygen.expectDialog("DME Procedure Line Type Selection")
        .press("Oxygen (484.2)")
        .expectDialog("Oxygen Therapy Procedure Line Information")
        .expectValue("Oxygen Test Condition :", "At rest on room air")
        .set("Treatment Quantity :", "3")
        .press("Continue");
    play(oxygen);
    // A string of blanks has no kind yet, so the type selection opens first. Choosing oxygen puts
    // a 1 in the first character, and the quantity 3 is right-aligned in ten characters from
    // offset 155.
    const std::string o = CTLD20300(d.s(), std::string(200, ' '), c);
    kit.expectFinished();
    EXPECT_EQ(o.substr(0, 1), "1");
    EXPECT_EQ(o.substr(148, 1), "B");
    EXPECT_EQ(o.substr(155, 10), "         3");

    gui::Script cert;
    cert.expectDialog("Certificate of Medical Necessity DMERC 01.02A")
        .set("Certificate Type :", "Revised")
        .press("Continue");
    play(cert);
    // A leading 0 already names the kind, so the certificate opens without the selection. Only the
    // type changes, to C for Revised; the letters at offsets 128 and 145 to 147 are the defaults
    // written for blank positions.
    const std::string k = CTLD20300(d.s(), "0" + std::string(199, ' '), c);
    kit.expectFinished();
    EXPECT_EQ(k.substr(34, 1), "C");
    EXPECT_EQ(k.substr(128, 1), "E");
    EXPECT_EQ(k.substr(145, 3), "AAA");

    gui::Script leave;
    leave.expectDialog("DME Procedure Line Type Selection").press("Exit");
    play(leave);
    EXPECT_EQ(CTLD20300(d.s(), "", c), "");
    kit.expectFinished();

    // The general DME form writes units and quantity; its additional
    // questions hand the string back unchanged.
    gui::Script general;
    // Controls are found by label, so these strings must match the screen letter for letter. The
    // first Continue closes the additional questions, the second the form itself.
    general.expectDialog("Durable Medical Equipment Procedure Line Information")
        .set("Measurement Utnits :", "EA")
        .set("Quantity :", "12.5")
        .press("Additional Information")
        .expectDialog("Additional DME Procedure Line Information")
        .set("Ambulatory:", "No")
        .press("Continue")
        .press("Continue");
    play(general);
    const std::string g = CTLD20304(d.s(), "0" + std::string(199, ' '), c);
    kit.expectFinished();
    EXPECT_EQ(g.substr(129, 2), "EA");
    EXPECT_EQ(g.substr(131, 10), "      12.5");
    EXPECT_EQ(g.substr(128, 1), "E");

    gui::Script spinal;
    spinal.expectDialog("Additional Spinal Manipulation Service").set("Treatment Number:", "2").press("Continue");
    play(spinal);
    // Typing 2 over a string that already begins with 2 gives the same string back, with the XYZ
    // behind it kept.
    EXPECT_EQ(CTLD22900(d.s(), "2XYZ"), "2XYZ");
    kit.expectFinished();
}

}  // namespace
}  // namespace zq::claims::ui

namespace zq::claims::ui {
namespace {

TEST(PersonListPaging, SeekStartsAFewRowsBeforeTheOneFound) {
    testing::DataDir d;
    for (int n = 1; n <= 30; ++n) {
        char id[16];
        std::snprintf(id, sizeof id, "P%07d", n);
        // Names run from NAME101 to NAME130. Adding 100 keeps them at three digits, so they sort
        // as text in the same order as the ids, and NAME120 belongs to P0000020.
        d.person(id, {{"QDB04D", "NAME" + std::to_string(100 + n)}});
    }
    Tables db(d.s(), false);
    PersonList list(db.get("qdb040"), PickerKind::Patient);
    list.setOrder(2);
    EXPECT_EQ(list.rowCount(), 30u);
    // The list is filled from eight rows before the match: NAME112 is row 0, NAME120 is row 8, and
    // NAME130, the last on file, is row 18.
    ASSERT_TRUE(list.seek(seekValue(2, "NAME120"), false));
    EXPECT_EQ(list.currentId(), "P0000020");
    EXPECT_EQ(list.current(), 8u);
    EXPECT_EQ(list.row(0)[0].substr(0, 7), "NAME112");
    EXPECT_EQ(list.row(18)[0].substr(0, 7), "NAME130");
    EXPECT_FALSE(list.seek(seekValue(2, "ZZZ"), false));
    // Only NAME101 and NAME102 come before this one, so the match stands at index 2 and not at 8.
    ASSERT_TRUE(list.seek(seekValue(2, "NAME103"), false));   // fewer than 8 before it
    EXPECT_EQ(list.current(), 2u);
    list.setOrder(1);
    EXPECT_EQ(list.currentId(), "P0000001");

    // Rows marked deleted are passed over, before the one found and as the
    // one found (the session shows them here; the list never does).
    platform::Table& t = db.get("qdb040", 2);
    // The mark is set through a table and not through the list. The record must be locked before
    // del and is released afterwards.
    ASSERT_TRUE(t.seek(seekValue(2, "NAME115")));
    ASSERT_TRUE(t.rlock());
    t.del();
    t.unlock();
    list.setOrder(2);
    // Eight live rows are still counted back from NAME120. Leaving out NAME115 they are 119 to 116
    // and 114 to 111, so row 0 moves to NAME111 and row 4 is NAME116.
    ASSERT_TRUE(list.seek(seekValue(2, "NAME120"), false));
    EXPECT_EQ(list.current(), 8u);
    EXPECT_EQ(list.row(0)[0].substr(0, 7), "NAME111");
    EXPECT_EQ(list.row(4)[0].substr(0, 7), "NAME116");
    // Seeking the deleted name itself still succeeds but lands on the next live row, NAME116, with
    // NAME114 directly before it.
    ASSERT_TRUE(list.seek(seekValue(2, "NAME115"), false));
    EXPECT_EQ(list.row(list.current())[0].substr(0, 7), "NAME116");
    EXPECT_EQ(list.row(list.current() - 1)[0].substr(0, 7), "NAME114");
}

}  // namespace
}  // namespace zq::claims::ui
