// Benefit table maintenance played by a script.
#include <gtest/gtest.h>

#include "codes/maint/benefits.hpp"
#include "codes/ui/benefit_screens.hpp"
#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "database/tests/purge_rows.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::codes::ui {
namespace {

namespace gui = platform::gui;
using database::testing::DataDir;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Gives a test a fresh data directory with one procedure, one diagnosis and one carrier, and a
// scripted kit that plays the user. The scripts pick these rows by code or name, so changing a
// seeded value means changing the scripts too.
struct BenefitScreens : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        database::testing::putRow(d.s(), "qdb090", Fields{{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}});
        database::testing::putRow(d.s(), "qdb080", Fields{{"QDB08A", "250.00"}, {"QDB08B", "DIABETES"}});
        database::testing::putRow(d.s(), "qdb100", Fields{{"QDB10A", "I0000007"}, {"QDB10B", "ACME HEALTH"}});
        d.s().kit = &kit;
        d.s().setMessages(&kit);
    }
    // Members are destroyed in reverse order, kit before d, so the session has to drop its message
    // pointer to the kit here first.
    void TearDown() override { d.s().setMessages(nullptr); }
    DataDir d;
    gui::ScriptedKit kit;
};

// Follows a global benefit from creation to its printed listing. Save is refused while the
// diagnosis is missing; then procedure 99213 and diagnosis 250.00 make one detail, and the same
// pair a second time is refused. In that second round Select is pressed without a pick, which
// works because one procedure and one diagnosis are seeded.
TEST_F(BenefitScreens, GlobalBenefitWithADetailAndItsListing) {
    gui::Script script;
    script.expectDialog("Benefit Table Maintenance").press("Global")
        .expectDialog("Global Benefit Selection").expectRows(0).press("Add Benefit")
        .expectDialog("Global Benefit Detail").set("Benefit Title", "DIABETES CARE").press("Save")
        .press("Add Benefit Detail")
        .expectDialog("Benefit Detail").expectValue("Procedure Information", "Not Applicable")
        .press("Save").expectMessage("Diagnosis not complete.")
        .press("Procedure")
        .expectDialog("Select Procedure Code for Benefit").pick("99213").press("Select")
        .expectValue("Procedure Information", "99213   OFFICE VISIT")
        .press("Diagnosis")
        .expectDialog("Select Diagnosis Code for Benefit").pick("250.00").press("Select")
        .set("Benefit Detail Description", "FOLLOW UP").press("Save")
        .expectRows(1)
        .expectRow(1, platform::padded(platform::padded("FOLLOW UP", 50) + "250.00", 58) + "99213")
        // the same pair again is refused
        .press("Add Benefit Detail")
        .expectDialog("Benefit Detail")
        .press("Procedure").expectDialog("Select Procedure Code for Benefit").press("Select")
        .press("Diagnosis").expectDialog("Select Diagnosis Code for Benefit").press("Select")
        .press("Save").expectMessage("99213 250.00 procedure and diagnosis on file").press("Exit")
        .press("Listing")
        .expectDialog("Benefit Detail Listing").press("Print").press("Exit")
        .press("Exit")
        .expectDialog("Global Benefit Selection").expectRows(1).expectRow(1, "DIABETES CARE").press("Exit");
    // The script has to be loaded before the screen opens, because the call below returns when its
    // dialogs have ended.
    kit.play(script);
    CTLD26200(d.s(), d.dir.path().string());
    kit.expectFinished();
    // Stops here unless exactly one job was printed, as the next line reads element 0.
    ASSERT_EQ(kit.printJobs().size(), 1u);
    const auto texts = kit.printJobs()[0].pages.at(0).texts();
    // Each text is "y x text".
    auto has = [&](const std::string& t) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& x) { return x.ends_with(" " + t); });
    };
    EXPECT_TRUE(has("Benefit Detail Listing"));
    EXPECT_TRUE(has("DIABETES CARE"));
    // The count of 1 also shows that the refused pair left no second detail behind.
    EXPECT_TRUE(has(std::string(20, '-') + "  99213  has  1 diagnosis."));
    EXPECT_TRUE(has("End of Benefit Detail Listing"));
}

// The carrier's name is changed, a second carrier is added, and a benefit of the first is created
// and removed. Leaving the new benefit's detail with Exit still leaves one row in the selection,
// and that is the row removed.
TEST_F(BenefitScreens, CarrierBenefitsWithTheCarrierEditor) {
    gui::Script script;
    script.expectDialog("Benefit Table Maintenance").press("Carrier Specific")
        .expectDialog("Insurance Carrier Benefit Table")
        .pick("ACME").press("Edit")
        .expectDialog("Insurance Carrier Edit").set("Carrier Name:", "ACME HEALTH PLAN").press("Save")
        .expectRow(1, "I0000007  ACME HEALTH PLAN")
        .press("Add Carrier")
        .expectDialog("Insurance Carrier Edit").set("Carrier Name:", "ZENITH").press("Save")
        .expectRows(2)
        .pick("ACME").press("Select")
        .expectDialog("Insurance Carrier Benefit Selection").press("Add Benefit")
        .expectDialog("Insurance Carrier Benefit Detail").press("Exit")
        .expectDialog("Insurance Carrier Benefit Selection").expectRows(1).press("Remove Benefit")
        .answer("Yes", "Delete this benefit and it's details?")
        .expectRows(0).press("Exit");
    kit.play(script);
    CTLD26200(d.s(), d.dir.path().string());
    kit.expectFinished();
    EXPECT_TRUE(benefits(d.s(), "I0000007").empty());
    // A multiset ignores row order but counts duplicates, so this fails if the edit adds a row
    // instead of rewriting ACME HEALTH.
    EXPECT_EQ(database::testing::liveValues(d.s(), "qdb100", "QDB10B"),
              (std::multiset<std::string>{"ACME HEALTH PLAN", "ZENITH"}));
}

}  // namespace
}  // namespace zq::codes::ui
