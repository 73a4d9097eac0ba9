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

struct FormScreens : ::testing::Test {
    DataDir d;
    gui::ScriptedKit kit;
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        auto put = [&](const char* t, const Row& r) { database::testing::putRow(d.s(), t, r); };
        put("qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "ANNA"}, {"QDB04D", "SMITH"}, {"QDB04N", "C"}});
        put("qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "ACME"}, {"QDB10N", "A"}});
        put("qdb060", {{"QDB06A", "C000000001"}, {"QDB06B", "P0000001"}, {"QDB06C", "I0000001"}, {"QDB06D", "INS12345"}});
        put("qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000001B"}, {"QDB07C", "B"}});
        put("qdb110", {{"QDB11A", "I000000042"}, {"QDB11B", "A"}});
        put("qdb120", {{"QDB12A", "I000000042"}, {"QDB12C", "P0000001A"}, {"QDB12D", "DR000001"}, {"QDB12F", "12.50"}});
        d.s().kit = &kit;
        d.s().setMessages(&kit);
    }
    void TearDown() override { d.s().setMessages(nullptr); }
    std::string none = "Claim # :?     Status : error";
    std::string claim;
};

TEST_F(FormScreens, BoxNamesFirstThenALocatedClaimAndSaveThatStoresNothing) {
    claim = CTL37000A(d.s(), "I000000042");
    ASSERT_EQ(claim.substr(0, 24), "Claim # :I-42  Status : ");
    gui::Script s;
    s.expectDialog(none).expectValue("Row 1", "BOX 2").expectValue("Row 19", "BOX 1a")
        .press("Save")   // nothing changed: the editor ends
        ;
    kit.play(s);
    EXPECT_EQ(CTLD37000(d.s(), {}), "000000000");
    kit.expectFinished();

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

TEST_F(FormScreens, PagesMoveByTheirArrowsAndExitEnds) {
    gui::Script s;
    s.expectDialog(none).press("Page 2").expectDialog(none).press("Page 4")
        .expectDialog(none).press("Page 6").expectDialog(none).press("Exit");
    kit.play(s);
    EXPECT_EQ(CTLD37000(d.s(), {}), "000000000");
    kit.expectFinished();
}

}  // namespace
}  // namespace zq::records::ui
