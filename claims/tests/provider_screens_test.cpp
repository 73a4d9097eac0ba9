// The provider screens played by a script.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "claims/ui/provider_data.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using testing::DataDir;

struct ProviderScreensTest : ::testing::Test {
    void SetUp() override {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
    }
    void TearDown() override { d.s().setMessages(nullptr); }
    DataDir d;
    gui::ScriptedKit kit;
};

TEST_F(ProviderScreensTest, GroupProviderWithFacilityAndInsuranceId) {
    d.carrier("I0000001", "ACME HEALTH");
    gui::Script script;
    script.expectDialog("Provider Data")
        .expectRows(0)
        .press("Add Provider")
        .expectDialog("Provider Data")
        .set("Provider Last Name:", "JONES")
        .set("Provider First Name:", "AMY")
        .set("Provider Phone Number:", "2125551212")
        .press("Facility")
        .expectDialog("Provider Facilities")
        .expectRows(1)
        .press("Add Facility")
        .expectDialog("Provider Facilities Editor")
        .set("Name:", "ANNEX")
        .press("Save")
        .expectRows(2)
        .press("Exit")
        .press("Insurance ID Table")
        .expectDialog("Provider Insurance Contract Table")
        .press("Add Contract")
        .expectDialog("Select Insurance Carrier Add ID")
        .press("Select")
        .expectDialog("Provider Insurance ID Data")
        .set("Insurance ID:", "XY123")
        .press("Save")
        .expectDialog("Provider Insurance Contract Table")
        .expectRow(1, "ACME HEALTH")
        .press("Add Contract")
        .expectDialog("Select Insurance Carrier Add ID")
        .press("Select")
        .answer("OK", " Contract already on file.")
        .expectDialog("Provider Insurance Contract Table")
        .press("Select")
        .expectDialog("Provider Insurance ID Data")
        .press("Delete")
        .expectDialog("Delete Insurance ID")
        .set("(YES/NO)", "yes")
        .press("Continue")
        .expectDialog("Provider Insurance Contract Table")
        .expectRows(0)
        .press("Exit")
        .press("Save")
        .expectRow(1, "P0000001 AMY JONES")
        .press("Exit");
    kit.play(script);
    CTLD17500(d.s(), "?");
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb010", {"QDB01A", "QDB01B", "QDB01S", "QDB01I", "QDB01M"}),
              (std::vector<std::string>{"P0000001|JONES|AMY|2125551212|A"}));
    EXPECT_EQ(d.rows("qdb180", {"QDB18A", "QDB18B", "QDB18J", "QDB18K"}),
              (std::vector<std::string>{"P000000101||A|I0000001", "P000000102|ANNEX|A|"}));
    EXPECT_TRUE(d.rows("qdb020", {"QDB02A"}).empty());
}

TEST_F(ProviderScreensTest, SoloDunningMessages) {
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SOLO"}});
    d.addRow("qdb270", {{"QDB27A", "P0000001"}, {"QDB27D", "30"}});
    gui::Script script;
    script.expectDialog(" Solo Provider Data")
        .press("Statement Configuration")
        .expectDialog("Provider Dunning Messages and Statement Configuration")
        .expectValue("Trigger Days 1", "30")
        .set("Message 1-A:", "PLEASE PAY")
        .set("General Message 4:", "THANK YOU")
        .press("Save")
        .press("Exit");
    kit.play(script);
    CTLD15300(d.s(), 1);
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb270", {"QDB27A", "QDB27B", "QDB27D", "QDB27T"}),
              (std::vector<std::string>{"P0000001|PLEASE PAY|30|THANK YOU"}));
}

}  // namespace
}  // namespace zq::claims::ui
