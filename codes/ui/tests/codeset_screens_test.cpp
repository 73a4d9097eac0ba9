// The code database screens played by a script.
#include <gtest/gtest.h>

#include "codes/ui/codeset_screens.hpp"
#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"

namespace zq::codes::ui {
namespace {

namespace gui = platform::gui;
using database::testing::DataDir;

// Sets up a new data directory and a scripted kit that serves the session as both its screen and
// its message sink.
struct Screens : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        d.s().kit = &kit;
        d.s().setMessages(&kit);
    }
    // The session must let go of the kit here: as the later member, kit is destroyed before d.
    void TearDown() override { d.s().setMessages(nullptr); }
    DataDir d;
    gui::ScriptedKit kit;
};

// Two scripts share one directory. The first adds 250.00, is refused when adding it again, and
// exports; the second imports a file holding 250.00 and 401.9 and ends up with two rows, so the
// import replaces the description of a code already there.
TEST_F(Screens, DiagnosisBrowseAddsEditsExportsAndImports) {
    const std::string dir = d.dir.path().string();
    const std::string xml = d.file("dia.xml").string();
    gui::Script script;
    script.expectDialog("Diagnosis Code Data").expectRows(0).press("Add Code")
        .expectDialog("Diagnosis Code Editor")
        .set("Diagnosis Code", "250.00").set("Diagnosis Description", "DIABETES & CO").press("Save")
        .expectRows(1).expectRow(1, "250.00   DIABETES & CO")
        .press("Add Code")
        .expectDialog("Diagnosis Code Editor")
        .set("Diagnosis Code", "250.00").press("Save")
        .expectMessage(" Diagnosis Code is already in database or is blank.")
        .press("Exit")
        .press("Export Codes")
        .expectDialog("Export Type").press("XML")
        .expectDialog("Export XML Diagnosis Codes")
        .set("File Name", xml).press("Continue")
        .expectMessage("Export Complete");
    kit.play(script);
    CTLD02500(d.s(), 1, dir);
    kit.expectFinished();
    // The ampersand typed in DIABETES & CO comes out of the export as the word "and".
    EXPECT_NE(platform::readFile(xml).find("DIABETES and CO"), std::string::npos);

    // The import: a file that is not there is named and the dialog stays;
    // a good file completes.
    platform::writeFileAtomic(d.file("new.seq"), "401.9*HYPERTENSION&250.00*DIABETES MELLITUS&");
    // In the file written above, * parts a code from its description and & ends the record.
    gui::Script again;
    again.expectDialog("Diagnosis Code Data").press("Import Codes")
        .expectDialog("Import Type").press("Delimited Sequential ASCII")
        .expectDialog("Import Delimited Sequential ASCII Diagnosis Codes")
        .expectValue("Code Modification", "Add decimal after third position.")
        .set("File Name", d.file("none.seq").string()).press("Continue")
        .expectMessage("none.seq")
        .set("File Name", d.file("new.seq").string()).press("Continue")
        .expectMessage("Import Complete")
        .expectDialog("Diagnosis Code Data").expectRows(2).press("Sort by Description")
        .expectRow(1, "250.00   DIABETES MELLITUS").pick("HYPERTENSION").press("Select")
        .expectDialog("Diagnosis Code Editor").expectValue("Diagnosis Code", "401.9 ")
        .set("Diagnosis Description", "ESSENTIAL HYPERTENSION").press("Save")
        .expectRow(2, "401.9    ESSENTIAL HYPERTENSION")
        .activate(1).expectDialog("Diagnosis Code Editor").expectValue("Diagnosis Code", "250.00").press("Exit")
        .press("Exit");
    kit.play(again);
    // The browse closes after an import, so the second call opens the one in which the script
    // checks the rows, sorts and edits.
    CTLD02500(d.s(), 1, dir);
    CTLD02500(d.s(), 1, dir);
    kit.expectFinished();
}

// Calls the editor directly, with no browse around it, and reads the record back from the table.
TEST_F(Screens, ProcedureEditorWritesEveryField) {
    gui::Script script;
    script.expectDialog("Procedure Code Editor")
        .set("Procedure Code", "99213").set("Procedure Description", "OFFICE VISIT")
        .set("Basic Unit Fee", "55.50").set("Coding Method", "CPT-4").set("Coding Type", "Surgical")
        .set("Basic Unit Value", "2").press("Save");
    kit.play(script);
    CodeRow r;
    // Blanks stand for a new code here; the script types the real one.
    r.code = "     ";
    EXPECT_TRUE(CTLD02601(d.s(), 1, r));
    kit.expectFinished();
    platform::WorkAreas areas(d.s());
    areas.select(1);
    ASSERT_TRUE(database::QDBF0901(areas));
    platform::Table& t = areas.current();
    // The field checks below need the table standing on this record, hence an assert.
    ASSERT_TRUE(t.seek("99213"));
    EXPECT_EQ(t.num("QDB09C").str(), "55.50");
    // The two choices are stored as letters: CPT-4 gives B and Surgical gives C.
    EXPECT_EQ(t.str("QDB09D"), "B");
    EXPECT_EQ(t.str("QDB09E"), "C");
    EXPECT_EQ(t.num("QDB09F").str(), "2");
}

}  // namespace
}  // namespace zq::codes::ui
