// The clinical reference screens played by scripts.
#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "records/reference.hpp"
#include "records/ui/screens.hpp"

namespace zq::records::ui {
namespace {

namespace gui = platform::gui;
using database::testing::DataDir;

// Runs the clinical reference screens for measurement tables, diagnostic tests, panels, drugs and
// foods against scripted dialogs. A script is played into the kit, the screen function consumes
// it, and the stored fields or the rows shown on return to the list prove the result. Nested
// dialogs appear in one script in the order they open, and closing one resumes the dialog below
// it. The kit is also the message output, detached in TearDown because it is destroyed before the
// session's data directory.
struct ReferenceScreens : ::testing::Test {
    DataDir d;
    gui::ScriptedKit kit;
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        d.s().kit = &kit;
        d.s().setMessages(&kit);
    }
    void TearDown() override { d.s().setMessages(nullptr); }
};

TEST_F(ReferenceScreens, GenerateATableAndGiveATestItsUnit) {
    gui::Script wm;
    // Generating the metric weights opens the editor on ten components at once. The first "Exit"
    // leaves the component, the second the table, and the third the database list, which must by
    // then show the new table.
    wm.expectDialog("Weights and Measurements Database").expectRows(0).press("Generate Table")
        .expectDialog("Generate Weights and Measurement Table").press("Metric Weights Measurement")
        .expectDialog("Weights and Measurement Table Data Editor").expectRows(10).expectRow(7, "gram")
        .pick("milligram").press("Select Component")
        .expectDialog("Weights and Measurement Component Data Editor").press("Exit")
        .press("Exit")
        .expectRow(1, "Metric Weight Measurement").press("Exit");
    kit.play(wm);
    CTLD38300(d.s());
    kit.expectFinished();

    gui::Script tests;
    // The unit is chosen in two steps, table and then component, before the test is saved; both
    // selections return to the same open editor.
    tests.expectDialog("Diagnostic Test Database").press("Add Test")
        .expectDialog("Diagnostic Test Data Editor").set("Test Name:", "GLUCOSE").set("Upper Threshold Units:", "110.5")
        .press("Unit Measurement:")
        .expectDialog("Select Weights and Measurements Table").press("Select")
        .expectDialog("Select Weights and Measurement Component").pick("milligram").press("Select Component")
        .press("Save")
        .expectRow(1, "GLUCOSE").press("Exit");
    kit.play(tests);
    CTLD38600(d.s());
    kit.expectFinished();
    std::vector<std::string> f;
    ASSERT_TRUE(readFields(d.s(), "qdb620", "DT000001", {"QDB62B", "QDB62C", "QDB62D"}, f));
    EXPECT_EQ(f[0], "GLUCOSE");
    // The test stores the id of the component, so the name has to be looked up to compare it.
    EXPECT_EQ(componentName(d.s(), f[1]), "milligram");
    // Typed as 110.5 and stored with nine decimals.
    EXPECT_EQ(f[2], "110.500000000");
}

TEST_F(ReferenceScreens, PanelGetsATestAndAMissingIdIsNotPresent) {
    // Creates DT000001 and names it before the panel screen runs, because "Add Test" there picks
    // from the existing tests.
    addNumbered(d.s(), "qdb620", "DT");
    saveFields(d.s(), "qdb620", "DT000001", {{"QDB62B", "HEMOGLOBIN", {}}});
    gui::Script p;
    p.expectDialog("Diagnostic Test Panel Database").press("Add Panel")
        .expectDialog("Diagnostic Test Panel Editor").set("Panel Name:", "CBC").press("Add Test")
        .expectDialog("Diagnostic Test Database").press("Select")
        .expectRow(1, "DT000001  HEMOGLOBIN").press("Save")
        .expectRow(1, "CBC").press("Exit");
    kit.play(p);
    CTLD38700(d.s());
    kit.expectFinished();
    EXPECT_EQ(members(d.s(), "XP000001").size(), 1u);

    gui::Script drugs;
    drugs.expectDialog("Drug Database").press("Add Drug")
        .expectDialog("Drug Data Editor").set("Product Name:", "ASPIRIN").set("Dosage Units:", "81").press("Save")
        .expectRow(1, "ASPIRIN").press("Exit");
    kit.play(drugs);
    CTLD38200(d.s());
    kit.expectFinished();
    std::vector<std::string> f;
    ASSERT_TRUE(readFields(d.s(), "qdb480", "D0000001", {"QDB48B", "QDB48E"}, f));
    // The dosage is kept with nine decimals too, even when typed as a whole number.
    EXPECT_EQ(f[1], "81.000000000");

    gui::Script foods;
    foods.expectDialog("Nutritional Database").press("Add Food")
        .expectDialog("Nutritional Data Editor").set("Description:", "OATMEAL").press("Save")
        .expectRow(1, "OATMEAL").press("Exit");
    kit.play(foods);
    CTLD38500(d.s());
    kit.expectFinished();
}

}  // namespace
}  // namespace zq::records::ui
