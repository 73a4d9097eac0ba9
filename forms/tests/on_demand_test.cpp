// Screen 081 through the scripted GUI kit: a one-claim batch for a coverage
// (then screen 059), a one-invoice batch for a guarantor (then screen 052)
// with ids from the locked generator, and the statement button that prints
// nothing.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "forms/ui/on_demand_screens.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/session.hpp"

namespace zq::forms {
namespace {

namespace gui = platform::gui;

// Sets up one small family with an invoice and plays button scripts through the on-demand forms
// screen. The screen answers with a string naming the next screen and the ids it needs, while the
// batch itself is left in the tables, so the tests check both. Each test builds its own fixture,
// so batch numbering starts from the same point every time.
struct OnDemandScreen {
    claims::testing::DataDir d;
    OnDemandScreen() {
        d.person("P0000010", {{"QDB04I", "44101"}});
        d.person("P0000011", {{"QDB04B", "JOHN"}, {"QDB04I", "10001"}});
        d.relation("P0000011", "P0000010", 'D');
        d.carrier("I0000001", "MEDICARE");
        // The coverage belongs to P0000011 with P0000010 as the other person, so the batch rows
        // show which of the two ids went into which column.
        d.coverage("C000000001", "P0000011", "I0000001", "P0000010");
        // The invoice amount agrees with its single line below: 3 times 40.00 is 120.00, the
        // amount expected in the batch rows.
        d.addRow("qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000010C"}, {"QDB12F", "120.00"}});
        d.addRow("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14G", "40.00"}, {"QDB14I", "3"}});
        // One batch already exists. Its number makes the next id PB0000000042, and it is why an
        // unchanged table still counts one row.
        d.addRow("qdb200", {{"QDB20A", "PB0000000041"}});
    }
    std::string play(const gui::Script& script) {
        gui::ScriptedKit kit(script);
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        ui::Screen081Call c{.navigation = "081725725", .person = "P0000010", .invoice = "I000000001",
                            .provider = "P0000001"};
        const std::string r = ui::CTLD08100(d.s(), c);
        // The kit is local to this call, so the session is detached from it before it goes out of
        // scope.
        d.s().kit = nullptr;
        d.s().setMessages(&d.sink());
        kit.expectFinished();
        return r;
    }
};

TEST(OnDemandScreen081, CoverageMakesAOneClaimBatchForScreen059) {
    OnDemandScreen v;
    gui::Script script;
    script.expectDialog("On Demand Forms")
        .press("Print HCFA-1500 Insurance Form")
        .expectDialog("On Demand Form Coverage Selection")
        .press("Select");
    // Read in pieces: 059 is the next screen, 081 this one, 725 comes from the navigation passed
    // in, and then follow the carrier, batch and invoice ids.
    EXPECT_EQ(v.play(script), "059081725I0000001PB0000000042I000000001");
    EXPECT_EQ(v.d.rows("qdb200", {"QDB20A", "QDB20B", "QDB20C", "QDB20E"}).back(), "PB0000000042|P0000001|B|E");
    // The same three ids are joined in a different order in each table: invoice, carrier, batch
    // here; carrier, batch, invoice and a B in qdb220; batch, carrier and a B in qdb210.
    EXPECT_EQ(v.d.rows("qdb230", {"QDB23A", "QDB23B", "QDB23C", "QDB23E", "QDB23F"}),
              std::vector<std::string>{"I000000001I0000001PB0000000042|0101|A|RB0000000000P0000010|120.00"});
    EXPECT_EQ(v.d.rows("qdb220", {"QDB22A", "QDB22B", "QDB22C", "QDB22E"}),
              std::vector<std::string>{"I0000001PB0000000042I000000001B|P0000011|A|C000000001"});
    EXPECT_EQ(v.d.rows("qdb210", {"QDB21A", "QDB21B"}), std::vector<std::string>{"PB0000000042I0000001B|A"});
}

TEST(OnDemandScreen081, GuarantorMakesAnInvoiceBatchForScreen052) {
    OnDemandScreen v;
    gui::Script script;
    script.expectDialog("On Demand Forms")
        .press("Print Invoice for Visit")
        .expectDialog("On Demand Form Guarantor Selector")
        .press("Select");
    // Built like the answer for screen 059, but the guarantor's id stands where the carrier's was.
    EXPECT_EQ(v.play(script), "052081725P0000011PB0000000042I000000001");
    // The key is the batch id, then 10001, the QDB04I value of P0000011, filled to ten columns,
    // then the seven characters P000001.
    EXPECT_EQ(v.d.rows("qdb240", {"QDB24A", "QDB24B", "QDB24C", "QDB24E", "QDB24F"}),
              std::vector<std::string>{"PB000000004210001     P000001|P0000011|A|120.00|I000000001"});
}

TEST(OnDemandScreen081, StatementOfAccountPrintsNothing) {
    OnDemandScreen v;
    gui::Script script;
    script.expectDialog("On Demand Forms").press("Print Statement of Account");
    // The answer leads to 725 and carries no ids after the navigation, because no batch was made.
    EXPECT_EQ(v.play(script), "725081725");
    EXPECT_EQ(v.d.rows("qdb200", {"QDB20A"}).size(), 1u);
}

// The selectors by their own names: no patient, no list and no batch;
// leaving the list makes nothing either.
TEST(OnDemandScreen081, SelectorsWithoutAPatientOrAChoiceMakeNoBatch) {
    OnDemandScreen v;
    gui::Script script;
    script.expectDialog("On Demand Form Guarantor Selector").press("Exit");
    // One kit serves all three calls. The script holds a single dialog, meant for the last call,
    // so the first two must return before opening anything.
    gui::ScriptedKit kit(script);
    v.d.s().kit = &kit;
    EXPECT_EQ(ui::CTLD08101(v.d.s(), {.person = "?", .invoice = "I000000001"}), "");
    EXPECT_EQ(ui::CTLD08102(v.d.s(), {.person = "P00010", .invoice = "I000000001"}), "");
    EXPECT_EQ(ui::CTLD08102(v.d.s(), {.navigation = "081725725", .person = "P0000010", .invoice = "I000000001"}), "");
    v.d.s().kit = nullptr;
    kit.expectFinished();
    // Only the batch from the fixture's constructor is left, so no id was used up by the calls
    // above.
    EXPECT_EQ(v.d.rows("qdb200", {"QDB20A"}).size(), 1u);
    EXPECT_TRUE(v.d.rows("qdb240", {"QDB24A"}).empty());
}

}  // namespace
}  // namespace zq::forms
