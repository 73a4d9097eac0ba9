// The pre-authorization screens played by a script.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "claims/ui/preauth.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using platform::Date;
using testing::DataDir;

// Plays the pre-authorization dialogs against a small data set and checks what they return and
// store. SetUp makes the scripted kit serve both the windows and the messages, then adds one
// insured person and two invoices. The test creates an authorization and links it to the first
// invoice, then tries it on the second, so the second half needs the row and the used visit left
// by the first.
struct PreAuthScreensTest : ::testing::Test {
    void SetUp() override {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        d.carrier("I0000001", "ACME HEALTH");
        d.person("P0000009");
        d.coverage("C000000001", "P0000009", "I0000001", "P0000009");
        d.addRow("qdb120", {{"QDB12A", "I000000001"}, {"QDB12F", "40"}});
        d.addRow("qdb120", {{"QDB12A", "I000000002"}, {"QDB12F", "40"}});
    }
    // kit is declared after d and so is destroyed first; the message pointer is cleared while both
    // still exist.
    void TearDown() override { d.s().setMessages(nullptr); }
    DataDir d;
    gui::ScriptedKit kit;
    const Date today = Date::fromYMD(2026, 12, 17);
};

TEST_F(PreAuthScreensTest, AddEditAndLinkAMultiVisitAuthorization) {
    gui::Script script;
    script.expectDialog("Pre Authorization Information")
        .expectRows(0)
        .press("Add Pre Authorization")
        .expectDialog("Add Pre Authorization")
        .press("Select")
        .expectDialog("Pre Authorization")
        .press("-")
        .expectDialog("Pre Authorization Type")
        .press("Multi Visit")
        .expectDialog("Multi Visit")
        .set("Number of Visits:", "1")
        .press("Continue")
        .set("Authorization Number:", "AUTH-9")
        .press("Save")
        .expectDialog("Pre Authorization Information")
        .expectRows(1)
        .press("Link")
        .answer("Yes", "Link this visit to this pre authorization?");
    kit.play(script);
    // The screen returns the id of the authorization that was linked, here the first one created.
    EXPECT_EQ(CTLD27900(d.s(), "P0000009", "", "I000000001", today), "PA000001");
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb430", {"QDB43A", "QDB43C", "QDB43D", "QDB43E", "QDB43F", "QDB43G"}),
              (std::vector<std::string>{"PA000001|C000000001|B|B|AUTH-9|1"}));
    EXPECT_EQ(d.field("qdb120", "I000000001", "QDB12J"), "PA000001");

    // The one visit is used: a second invoice is refused.
    gui::Script again;
    again.expectDialog("Pre Authorization Information")
        .press("Link")
        .answer("OK", "Pre Authorization Usage Exceeded ")
        .press("Exit");
    kit.play(again);
    // Leaving without a link gives eight blanks, the width of an id such as PA000001.
    EXPECT_EQ(CTLD27900(d.s(), "P0000009", "", "I000000002", today), "        ");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb120", "I000000002", "QDB12J"), "");
}

}  // namespace
}  // namespace zq::claims::ui
