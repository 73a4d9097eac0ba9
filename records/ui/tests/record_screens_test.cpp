// The medical-record screens played by scripts: the entry list, the editors
// of every type, the dispatch errors and the navigation codes.
#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "records/entries.hpp"
#include "records/ui/screens.hpp"

namespace zq::records::ui {
namespace {

namespace gui = platform::gui;
using database::testing::DataDir;
using database::testing::putRow;
using platform::Date;

// Plays scripted dialogs against the patient selection, entry list, editor and report functions,
// then checks the navigation code they return, the stored records or the captured print jobs. A
// script is built and handed to the kit before the screen function runs, because that call
// consumes it; expectFinished afterwards shows that no scripted step was left over. The fixture
// seeds one patient, P0000001, and makes the same kit serve as the session's dialogs and its
// message output. Entries are numbered from R0000001 in a fresh directory for each test.
struct RecordScreens : ::testing::Test {
    DataDir d;
    gui::ScriptedKit kit;
    RecordsContext c;
    // Fills the entry id's place in a list code that has a patient but no chosen entry: 9 digits,
    // 8 characters of patient id, then these 8 blanks.
    const std::string blank8 = std::string(8, ' ');
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        // The three name fields give the "ANNA M SMITH" that the dialog titles are matched
        // against, and ALT-9 is looked for later on the printed entry.
        putRow(d.s(), "qdb040", std::vector<std::pair<std::string, std::string>>{
                                    {"QDB04A", "P0000001"}, {"QDB04B", "ANNA"}, {"QDB04C", "M"}, {"QDB04D", "SMITH"},
                                    {"QDB04Q", "ALT-9"}});
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        c.folder = (d.dir.path() / "mr").string();
        c.provider = "DR000001";
        c.systemId = "ZQ";
    }
    // Members are destroyed in reverse order, so the kit goes before the data directory; the
    // message output is detached while both still exist.
    void TearDown() override { d.s().setMessages(nullptr); }
};

// Follows one note through its life: created from the empty list, edited and saved, then reopened
// and left without saving. The code returned by the list is the very one passed to the editor in
// the next step.
TEST_F(RecordScreens, AddEditAndReopenAProgressNote) {
    gui::Script list;
    list.expectDialog("Roze Dovirez Ivizur Selection for : ANNA M SMITH").expectRows(0).press("Add Entry")
        .expectDialog("Record Type").press("Progress Note");
    kit.play(list);
    // The result is 25 characters long: three groups of three digits, the patient id and the id of
    // the entry just created.
    EXPECT_EQ(CTLD29400(d.s(), "000231294", "P0000001", c), "236294294P0000001R0000001");
    kit.expectFinished();

    gui::Script edit;
    edit.expectDialog("Progress Note for : ANNA M SMITH").set("Subject:", "Follow-up")
        .set("Text", "Better today.\r\nContinue.").press("Save");
    kit.play(edit);
    // Saving swaps the first two groups, 236 294 294 becoming 294 236 294, and keeps the patient.
    // The tail is ten blanks here, not eight, the same width as the claim id that the Encounter
    // button puts there.
    EXPECT_EQ(CTLD23600(d.s(), "236294294P0000001R0000001", "P0000001", "R0000001", c),
              "294236294P0000001" + std::string(10, ' '));
    kit.expectFinished();
    EXPECT_EQ(findEntry(d.s(), "R0000001")->subject, "Follow-up");
    // The text must come back byte for byte, with its CRLF kept and no line end added after the
    // last line.
    EXPECT_EQ(readText(d.s(), c.folder, "R0000001"), "Better today.\r\nContinue.");

    // Reopened: the text is back; "Exit" writes nothing.
    gui::Script reopen;
    // The subject is changed before leaving, so the check at the end would notice if "Exit" stored
    // anything.
    reopen.expectDialog("Progress Note for : ANNA M SMITH").expectValue("Text", "Better today.\r\nContinue.")
        .set("Subject:", "Ignored").press("Exit");
    kit.play(reopen);
    // Called from itself (characters 7-9 "236"), the code goes back up.
    EXPECT_EQ(CTLD23600(d.s(), "294236236P0000001R0000001", "P0000001", "R0000001", c),
              "000236000P0000001" + std::string(10, ' '));
    kit.expectFinished();
    EXPECT_EQ(findEntry(d.s(), "R0000001")->subject, "Follow-up");
}

// Adds one entry for each of the type letters A to E and opens it through the same function. The
// dialog title shows which editor was chosen, and a different subject per type shows that its Save
// reached the right entry.
TEST_F(RecordScreens, EveryTypeOpensItsEditor) {
    const std::pair<const char*, const char*> kinds[] = {{"A", "Progress Note for : "},
                                                         {"B", "Diagnostic Test Record for : "},
                                                         {"C", "Prescription Order for : "},
                                                         {"D", "Prescription Intake for : "},
                                                         {"E", "Nutritional Intake for : "}};
    for (const auto& [type, title] : kinds) {
        const std::string id = addEntry(d.s(), "P0000001", type, "DR000001", Date::today(), "10:00:00");
        gui::Script s;
        s.expectDialog(std::string(title) + "ANNA M SMITH").set("Subject:", std::string("Type ") + type).press("Save");
        kit.play(s);
        // The returned code is ignored here; the dialog title and the stored subject are what this
        // test is about.
        CTLD23600(d.s(), "236294294", "P0000001", id, c);
        kit.expectFinished();
        EXPECT_EQ(findEntry(d.s(), id)->subject, std::string("Type ") + type);
    }
}

TEST_F(RecordScreens, NavigationCodes) {
    const std::string id = addEntry(d.s(), "P0000001", "A", "DR000001", Date::today(), "10:00:00");
    struct Case {
        const char* code;
        // Adds the final button press to a script that already expects the list dialog, so a case
        // holds just what differs from the others.
        std::function<void(gui::Script&)> play;
        std::string expected;
    };
    // The answer to a failed dispatch: nine zeros, then blanks in place of both the patient id and
    // the entry id, 25 characters in total.
    const std::string errorCode = "000000000" + std::string(16, ' ');
    // "Exit" depends on the third group of the incoming code. With 231 it gives 231294231 and
    // keeps the patient; with 294 it gives zeros around the unchanged middle group, 000231294
    // becoming 000231000, and blanks both ids. "Select" and "Demographics" carry the id of the
    // entry in the list.
    const std::vector<Case> listCases = {
        {"000231294", [](gui::Script& s) { s.press("Exit"); }, "000231000" + std::string(16, ' ')},
        {"000231231", [](gui::Script& s) { s.press("Exit"); }, "231294231P0000001" + blank8},
        {"231294294", [](gui::Script& s) { s.press("Exit"); }, "000294000" + std::string(16, ' ')},
        {"000231231", [](gui::Script& s) { s.press("Select"); }, "236294231P0000001" + id},
        {"000231231", [](gui::Script& s) { s.press("Demographics"); }, "129294294P0000001" + id},
    };
    for (const Case& k : listCases) {
        gui::Script s;
        s.expectDialog("Roze Dovirez Ivizur Selection for : ANNA M SMITH");
        k.play(s);
        kit.play(s);
        EXPECT_EQ(CTLD29400(d.s(), k.code, "P0000001", c), k.expected) << k.code;
        kit.expectFinished();
    }
    // Dispatch errors.
    EXPECT_EQ(CTLD23600(d.s(), "236294294", "P0000001", "?", c), errorCode);
    // R00001 has six characters instead of eight and is refused for its length; R0000099 has the
    // right length but was not added, so the search runs out. The message ends with the incoming
    // code, and the result is the same error code in both cases.
    for (auto [bad, msg] : {std::pair{"R00001", "MRSID=LEN"}, {"R0000099", "MRSID=EOF"}}) {
        gui::Script s;
        s.expectMessage(std::string("Error Code: CTLDW236 ") + msg + " : 236294294");
        kit.play(s);
        EXPECT_EQ(CTLD23600(d.s(), "236294294", "P0000001", bad, c), errorCode);
        kit.expectFinished();
    }
    // An entry can be stored with a type that has no editor; opening it shows an error dialog
    // before the error code is returned.
    const std::string odd = addEntry(d.s(), "P0000001", "Z", "DR000001", Date::today(), "10:00:00");
    gui::Script s;
    s.expectDialog("Medical Record Editor Error").press("Continue");
    kit.play(s);
    EXPECT_EQ(CTLD23600(d.s(), "236294294", "P0000001", odd, c), errorCode);
    kit.expectFinished();
}

// Presses "Encounter" twice on the same entry. The same claim id, I000000001, must come back both
// times, because a second press that made a new claim would leave one entry with two.
TEST_F(RecordScreens, EncounterLinksOneClaimAndTheListMarksIt) {
    const std::string id = addEntry(d.s(), "P0000001", "A", "DR000001", Date::today(), "10:00:00");
    gui::Script s;
    s.expectDialog("Progress Note for : ANNA M SMITH").set("Text", "Seen.").press("Encounter");
    kit.play(s);
    EXPECT_EQ(CTLD23600(d.s(), "236294294", "P0000001", id, c), "139236236P0000001I000000001");
    kit.expectFinished();
    // The text was typed just before "Encounter" and "Save" was not pressed, so finding it here
    // proves that the button stores the note as well.
    EXPECT_EQ(readText(d.s(), c.folder, id), "Seen.");
    gui::Script again;
    again.expectDialog("Progress Note for : ANNA M SMITH").press("Encounter");
    kit.play(again);
    EXPECT_EQ(CTLD23600(d.s(), "236294294", "P0000001", id, c), "139236236P0000001I000000001");
    kit.expectFinished();
    gui::Script list;
    // The leading asterisk marks an entry that has a claim; the type name, date and time follow
    // it.
    list.expectDialog("Roze Dovirez Ivizur Selection for : ANNA M SMITH").expectRow(1, "* Progress Note  " + Date::today().dtoc(false) + " 10:00:00").press("Exit");
    kit.play(list);
    CTLD29400(d.s(), "000231231", "P0000001", c);
    kit.expectFinished();
}

// Adds a test result from inside the diagnostic editor. The selection dialog closes back into the
// editor, where the script goes on with the new row, the subject and the final Save.
TEST_F(RecordScreens, DiagnosticRecordAddsATestResult) {
    putRow(d.s(), "qdb620", std::vector<std::pair<std::string, std::string>>{{"QDB62A", "DT000001"}, {"QDB62B", "GLUCOSE"}});
    const std::string id = addEntry(d.s(), "P0000001", "B", "DR000001", Date::today(), "10:00:00");
    gui::Script s;
    s.expectDialog("Diagnostic Test Record for : ANNA M SMITH").expectRows(0).press("Add Test")
        .expectDialog("Select Diagnostic Test").pick("GLUCOSE").press("Select")
        .expectRow(1, "GLUCOSE" + std::string(25, ' ') + "0" + std::string(21, ' ') + "Error")
        .set("Subject:", "Labs").press("Select").expectMessage(" Not present").press("Save");
    kit.play(s);
    CTLD23600(d.s(), "236294294", "P0000001", id, c);
    kit.expectFinished();
    const auto r = results(d.s(), id);
    // An ASSERT, because the next line indexes the first result.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(resultRow(r[0]), "GLUCOSE" + std::string(25, ' ') + "0" + std::string(21, ' ') + "Error");
}

// Calls the two dialogs directly, outside the editor, so that their own return value and their
// effect on the stored results can be checked apart from it.
TEST_F(RecordScreens, TestAndPanelDialogsOfTheDiagnosticRecord) {
    putRow(d.s(), "qdb620", std::vector<std::pair<std::string, std::string>>{{"QDB62A", "DT000001"}, {"QDB62B", "GLUCOSE"},
                                                                             {"QDB62C", "TC000003"}});
    putRow(d.s(), "qdb630", std::vector<std::pair<std::string, std::string>>{{"QDB63A", "XP000001"}, {"QDB63B", "LIPIDS"}});
    // The end marker of the panel table. With LIPIDS it makes two stored rows, yet the dialog
    // below must show one.
    putRow(d.s(), "qdb630", std::vector<std::pair<std::string, std::string>>{{"QDB63A", "XP999999"}, {"QDB63B", "END"}});
    const std::string id = addEntry(d.s(), "P0000001", "B", "DR000001", Date::today(), "10:00:00");

    // "Exit" adds nothing; "Select" adds the test with its unit and result 0.
    gui::Script leave;
    leave.expectDialog("Select Diagnostic Test").expectRow(1, "GLUCOSE").press("Exit");
    kit.play(leave);
    // Leaving without a choice returns "?", where a successful pick returns the id of the test.
    EXPECT_EQ(CTLD23609(d.s(), id), "?");
    kit.expectFinished();
    EXPECT_TRUE(results(d.s(), id).empty());
    gui::Script pick;
    pick.expectDialog("Select Diagnostic Test").pick("GLUCOSE").press("Select");
    kit.play(pick);
    EXPECT_EQ(CTLD23609(d.s(), id), "DT000001");
    kit.expectFinished();
    const auto r = results(d.s(), id);
    ASSERT_EQ(r.size(), 1u);
    // The unit is copied from the QDB62C field of the chosen test.
    EXPECT_EQ(r[0].unit, "TC000003");
    // Compared as text, so the zero must also carry the nine decimals the value is kept with.
    EXPECT_EQ(r[0].value.str(), platform::Decimal(0, 9).str());

    // The panel list shows the panels, never the sentinel row, and changes nothing.
    gui::Script panels;
    panels.expectDialog("Diagnostic Test Panel Database").expectRows(1).expectRow(1, "LIPIDS").press("Select");
    kit.play(panels);
    CTLD23610(d.s());
    kit.expectFinished();
    EXPECT_EQ(results(d.s(), id).size(), 1u);
}

TEST_F(RecordScreens, PrintButtonSavesAndPrintsTheEntry) {
    const std::string id = addEntry(d.s(), "P0000001", "A", "DR000001", Date::fromYMD(2026, 1, 2), "10:00:00");
    // With preview off no further dialog is scripted between "Print" and the end of the call, and
    // the job is read back from the kit.
    c.preview = false;
    gui::Script s;
    // Eighty characters without a space cannot break at a word, so they show the hard wrap at 72:
    // one line of 72 and one of 8.
    s.expectDialog("Progress Note for : ANNA M SMITH").set("Subject:", "Rounds").set("Text", std::string(80, 'z')).press("Print");
    kit.play(s);
    CTLD23600(d.s(), "236294294", "P0000001", id, c);
    kit.expectFinished();
    ASSERT_EQ(kit.printJobs().size(), 1u);
    const auto texts = kit.printJobs()[0].pages.at(0).texts();
    std::string all;
    // The newline after each text lets the searches below match the end of a printed line, so a
    // line of 73 characters would not pass as one of 72.
    for (const auto& t : texts) all += t + "\n";
    EXPECT_NE(all.find("Medical Record Entry"), std::string::npos) << all;
    EXPECT_NE(all.find("Subject : Rounds"), std::string::npos);
    EXPECT_NE(all.find("Alternate ID :ALT-9"), std::string::npos);
    EXPECT_NE(all.find(" " + std::string(72, 'z') + "\n"), std::string::npos);
    EXPECT_NE(all.find(" " + std::string(8, 'z') + "\n"), std::string::npos);
    EXPECT_NE(all.find("End of record entry."), std::string::npos);
}

// Prints two reports over the same two entries, with a filter in each that must leave out the
// first: a start time in the listing, a record type in the rounds report.
TEST_F(RecordScreens, ListingAndRoundsPrintFromTheirDialogs) {
    putRow(d.s(), "qdb010", std::vector<std::pair<std::string, std::string>>{
                                {"QDB01A", "DR000001"}, {"QDB01B", "JONES"}, {"QDB01S", "MARY"}, {"QDB01R", "MD"}});
    const Date day = Date::fromYMD(2026, 4, 1);
    addEntry(d.s(), "P0000001", "A", "DR000001", day, "09:00:00");
    addEntry(d.s(), "P0000001", "B", "DR000001", day, "10:00:00");
    c.preview = false;
    gui::Script list;
    // The dialog proposes 09:00:00, the time of the earlier entry. Moving it one second later
    // drops R0000001 and keeps R0000002 of 10:00:00. The last "Exit" closes the list, which is
    // still open after printing.
    list.expectDialog("Roze Dovirez Ivizur Selection for : ANNA M SMITH").press("Print")
        .expectDialog("Print Information on patient : ANNA M SMITH").expectValue("Start Time:", "09:00:00")
        .set("Start Time:", "09:00:01").press("Print").press("Exit");
    kit.play(list);
    CTLD29400(d.s(), "000231231", "P0000001", c);
    kit.expectFinished();
    ASSERT_EQ(kit.printJobs().size(), 1u);
    std::string all;
    for (const auto& t : kit.printJobs()[0].pages.at(0).texts()) all += t + "\n";
    EXPECT_EQ(all.find("R0000001"), std::string::npos) << all;
    EXPECT_NE(all.find("Record ID:R0000002"), std::string::npos) << all;
    // The same provider is printed as M.JONES MD here but shown as MARY JONES MD in the selection
    // dialog below.
    EXPECT_NE(all.find("Provider :M.JONES MD"), std::string::npos);

    gui::Script rounds;
    rounds.expectDialog("Provider Data").expectRow(1, "DR000001  MARY JONES MD").press("Select")
        .expectDialog("Provider Rounds Report").set("Record Type:", "Vitals").press("Print");
    kit.play(rounds);
    // With "?" as the provider the selection dialog comes first; the report dialog opens after a
    // row is chosen.
    EXPECT_TRUE(CTLD23700(d.s(), "?", c));
    kit.expectFinished();
    // The kit keeps earlier jobs, so the rounds report is the second one, at index 1.
    ASSERT_EQ(kit.printJobs().size(), 2u);
    all.clear();
    for (const auto& t : kit.printJobs()[1].pages.at(0).texts()) all += t + "\n";
    EXPECT_NE(all.find("Include Record Types :Vitals"), std::string::npos) << all;
    EXPECT_NE(all.find("Record ID:R0000002"), std::string::npos);
    EXPECT_EQ(all.find("Record ID:R0000001"), std::string::npos);
}

TEST_F(RecordScreens, PatientSelectionCodes) {
    struct Case {
        const char* button;
        std::string expected;
    };
    // These codes have 17 characters, with a single id after the digits. "Exit" hands back the
    // S0000001 passed in, not the patient. "Demographics" and "Add Patient" both start with 129
    // but differ in the third group, 231 against 294, and the new patient gets the number after
    // P0000001.
    const std::vector<Case> cases = {{"Records", "294231231P0000001"},
                                     {"Demographics", "129231231P0000001"},
                                     {"Exit", "000231231S0000001"},
                                     {"Add Patient", "129231294P0000002"}};
    for (const Case& k : cases) {
        gui::Script s;
        s.expectDialog("Roze Dovirez Ivizur Patient Selection ").press("Patient Name").press(k.button);
        kit.play(s);
        EXPECT_EQ(CTLD23100(d.s(), "000000231", "S0000001", c), k.expected) << k.button;
        kit.expectFinished();
    }
}

}  // namespace
}  // namespace zq::records::ui
