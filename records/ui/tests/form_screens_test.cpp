// The form-layout claim editor played by a script.
#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "records/ui/form_screens.hpp"

namespace zq::records::ui {
namespace {

namespace gui = platform::gui;
using database::testing::DataDir;
using Row = std::vector<std::pair<std::string, std::string>>;

// Each test gets a fresh data directory and a scripted kit that stands in for the GUI. The kit is
// declared after the directory and is thus destroyed first.
struct FormScreens : ::testing::Test {
    DataDir d;
    gui::ScriptedKit kit;
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        auto put = [&](const char* t, const Row& r) { database::testing::putRow(d.s(), t, r); };
        // The rows are tied together by their ids: QDB06B names the patient P0000001 and QDB06C
        // the carrier I0000001, while qdb110 and qdb120 share I000000042, which the screens show
        // as I-42. Changing one id means changing its partners.
        put("qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "ANNA"}, {"QDB04D", "SMITH"}, {"QDB04N", "C"}});
        put("qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "ACME"}, {"QDB10N", "A"}});
        put("qdb060", {{"QDB06A", "C000000001"}, {"QDB06B", "P0000001"}, {"QDB06C", "I0000001"}, {"QDB06D", "INS12345"}});
        put("qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000001B"}, {"QDB07C", "B"}});
        put("qdb110", {{"QDB11A", "I000000042"}, {"QDB11B", "A"}});
        put("qdb120", {{"QDB12A", "I000000042"}, {"QDB12C", "P0000001A"}, {"QDB12D", "DR000001"}, {"QDB12F", "12.50"}});
        // The kit serves both as the session's GUI and as its message target, so dialogs and
        // message answers can be played from one script.
        d.s().kit = &kit;
        d.s().setMessages(&kit);
    }
    // Detaches the kit from the session's messages before the kit member is destroyed.
    void TearDown() override { d.s().setMessages(nullptr); }
    // The title expected while no claim is loaded; claim holds the title for I-42 once a test has
    // filled it.
    std::string none = "Claim # :?     Status : error";
    std::string claim;
};

TEST_F(FormScreens, BoxNamesFirstThenALocatedClaimAndSaveThatStoresNothing) {
    claim = CTL37000A(d.s(), "I000000042");
    // The first 24 characters run up to and including "Status : ". The status text after them is
    // not fixed here, but the full title is still used to recognise the dialog later.
    ASSERT_EQ(claim.substr(0, 24), "Claim # :I-42  Status : ");
    gui::Script s;
    s.expectDialog(none).expectValue("Row 1", "BOX 2").expectValue("Row 19", "BOX 1a")
        .press("Save")   // nothing changed: the editor ends
        ;
    kit.play(s);
    EXPECT_EQ(CTLD37000(d.s(), {}), "000000000");
    kit.expectFinished();

    // Loads the claim through both pickers, then changes a row so that "Save" raises its question.
    // After "Yes" the same dialog is expected again; after "No" the editor ends.
    gui::Script locate;
    locate.expectDialog(none).press("Locate Claim")
        .expectDialog("Select Patient").press("Select")
        .expectDialog("Select Claim").expectValue("Patient", "SMITH, ANNA .")
        .pick("I-42").press("Select")
        .expectDialog(claim)
        .expectValue("Row 20", "SAME").expectValue("Row 19", "INS12345")
        .expectValue("Female", "X")
        .set("Row 16", "ACME CORP").press("Save")
        .answer("Yes", "does not store claims")
        .expectDialog(claim).press("Save").answer("No", "does not store claims");
    kit.play(locate);
    FormEditorArgs a;
    a.carrier = "I0000001";
    EXPECT_EQ(CTLD37000(d.s(), a), "000000000");
    kit.expectFinished();
    // Nothing was written back.
    EXPECT_EQ(claimRows(d.s(), "P0000001").size(), 1u);
}

// The editor is expected under the same title after each page button, and leaving from a later
// page gives the same "000000000" as leaving from the first.
TEST_F(FormScreens, PagesMoveByTheirArrowsAndExitEnds) {
    gui::Script s;
    s.expectDialog(none).press("Page 2").expectDialog(none).press("Page 4")
        .expectDialog(none).press("Page 6").expectDialog(none).press("Exit");
    kit.play(s);
    EXPECT_EQ(CTLD37000(d.s(), {}), "000000000");
    kit.expectFinished();
}

TEST_F(FormScreens, DxLinkLocateAndDateDefault) {
    database::testing::putRow(d.s(), "qdb080", Row{{"QDB08A", "250.00"}, {"QDB08B", "DIABETES"}});
    const std::array<std::string, 4> dx = {"250.00", "", "401.9", ""};
    // These two calls come before any script is played, so their answers are expected without
    // dialog steps: with four empty codes the link 3 is kept, and with codes present it becomes 1.
    EXPECT_EQ(CTLD37010(d.s(), "99213", 3, {"", "", "", ""}, 1, 2), 3);
    EXPECT_EQ(CTLD37010(d.s(), "99213", 3, dx, 1, 2), 1);
    gui::Script s;
    // "401.9" sits in the third slot of dx, so pressing it gives 3. Removing the line gives 0, and
    // "Exit" keeps the link 1 that was passed in.
    s.expectDialog("DX Code Link").expectButton("401.9", true).press("401.9")
        .expectDialog("DX Code Link").press("Remove Procedure Line")
        .expectDialog("DX Code Link").press("Exit")
        .expectDialog("Locate Referring Source").set("Enter Last Name :", "JONES").press("Continue");
    kit.play(s);
    EXPECT_EQ(CTLD37010(d.s(), "99213", 0, dx, 1, 1), 3);
    EXPECT_EQ(CTLD37010(d.s(), "99213", 1, dx, 1, 1), 0);
    EXPECT_EQ(CTLD37010(d.s(), "99213", 1, dx, 1, 1), 1);
    // The fixture has no row for JONES; the typed name itself is expected back.
    EXPECT_EQ(CTLD37009(d.s(), 3, ""), "JONES");
    kit.expectFinished();

    const platform::Date from = platform::Date::fromYMD(2026, 2, 3), to = platform::Date::fromYMD(2026, 2, 5);
    // A zero fifth argument or an empty procedure code gives an empty date. Otherwise the start
    // date is expected, with or without an end date, and today when both dates are empty.
    EXPECT_TRUE(CTLD37009A(d.s(), "S0000000", from, to, 0, "99213", 1).empty());
    EXPECT_TRUE(CTLD37009A(d.s(), "S0000000", from, to, 1, "", 1).empty());
    EXPECT_EQ(CTLD37009A(d.s(), "S0000000", from, to, 1, "99213", 1), from);
    EXPECT_EQ(CTLD37009A(d.s(), "S0000000", from, {}, 1, "99213", 2), from);
    EXPECT_EQ(CTLD37009A(d.s(), "S0000000", {}, {}, 1, "99213", 2), platform::Date::today());
}

TEST_F(FormScreens, DiagnosisCodeChosenByLocating) {
    database::testing::putRow(d.s(), "qdb080", Row{{"QDB08A", "250.00"}, {"QDB08B", "DIABETES"}});
    database::testing::putRow(d.s(), "qdb080", Row{{"QDB08A", "401.9"}, {"QDB08B", "HYPERTENSION"}});
    // With 99 as the last argument the code comes back unchanged, before any script has been
    // played.
    EXPECT_EQ(CTLD37008(d.s(), "401.9", 99), "401.9");
    gui::Script s;
    // Typing "401" is enough to reach 401.9, which "Select" returns in place of 250.00. The second
    // dialog starts from an empty code, shown as "None Selected", and "Exit" returns it still
    // empty.
    s.expectDialog("Add or Edit Diagnosis Code in Claim").expectValue("Current", "250.00   DIABETES")
        .set("Locate Code :", "401").press("Select")
        .expectDialog("Add or Edit Diagnosis Code in Claim").expectValue("Current", "None Selected").press("Exit");
    kit.play(s);
    EXPECT_EQ(CTLD37008(d.s(), "250.00", 1), "401.9");
    EXPECT_EQ(CTLD37008(d.s(), "", 2), "");
    kit.expectFinished();
}

}  // namespace
}  // namespace zq::records::ui
