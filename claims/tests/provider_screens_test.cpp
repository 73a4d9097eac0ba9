// The provider screens played by a script.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "claims/ui/provider_data.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using testing::DataDir;

// Plays the provider, statement, institution, referring source, fee and transmission screens and
// checks the rows they leave behind. Each test queues the user's steps and the expected windows
// with kit.play, calls the screen, and then uses expectFinished to see that no step was left over.
// The script must be queued before the call, since the screen takes its answers from it while it
// runs. SetUp routes windows and messages to the same kit, so a message is one more step in the
// same sequence.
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
    // With one carrier on file, the chooser's Select picks the same carrier each time, which is
    // how the second Add Contract runs into the contract already stored.
    d.carrier("I0000001", "ACME HEALTH");
    gui::Script script;
    // A new provider starts with one facility, so the annex makes two. The delete dialog accepts
    // yes in lower case, and the contract table is empty again before the provider itself is
    // saved.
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
    // A facility key is the provider id and a two-digit number. The facility that was there from
    // the start has no name, and the one typed in has no value in QDB18K.
    EXPECT_EQ(d.rows("qdb180", {"QDB18A", "QDB18B", "QDB18J", "QDB18K"}),
              (std::vector<std::string>{"P000000101||A|I0000001", "P000000102|ANNEX|A|"}));
    // Delete removes the contract row instead of marking it.
    EXPECT_TRUE(d.rows("qdb020", {"QDB02A"}).empty());
}

TEST_F(ProviderScreensTest, SoloDunningMessages) {
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SOLO"}});
    // The row exists with trigger days but no messages; the screen must show the 30 and keep it
    // when only messages are typed.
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

TEST_F(ProviderScreensTest, SoloDatabaseConvertsOnlyAfterTwoYes) {
    d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20B", "P0000001"}});
    int seeded = 0;
    // The first pass refuses at the first question; the second says yes there and refuses at the
    // next one. Neither may run the callback or change the batch's owner, which is checked after
    // both.
    for (const char* no : {"first", "second"}) {
        gui::Script script;
        script.expectMessage("Function not available for solo database.");
        if (std::string(no) == "second") script.answer("Yes", "incorperated group practice");
        script.answer("No");
        kit.play(script);
        CTLD16400(d.s(), "?", 1, [&] { ++seeded; });
        kit.expectFinished();
    }
    EXPECT_EQ(seeded, 0);
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20B"), "P0000001");
    gui::Script yes;
    yes.expectMessage("Function not available for solo database.")
        .answer("Yes", "incorperated group practice")
        .answer("Yes", "Have you done a backup")
        .answer("OK", "You will need to exit and restart this program.");
    kit.play(yes);
    // The callback adds the institution row during the conversion, and the batch's owner changes
    // from P0000001 to that row's id, I0000001. The edit further down opens the same row.
    CTLD16400(d.s(), "?", 1, [&] {
        ++seeded;
        d.addRow("qdb260", {{"QDB26A", "I0000001"}});
    });
    kit.expectFinished();
    EXPECT_EQ(seeded, 1);
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20B"), "I0000001");

    // Now a group: one institution row opens at once; a blank type saves as "B".
    gui::Script edit;
    edit.expectDialog(" Institution/Group Data")
        .expectValue("Institution Type:", "Professional")
        .set("Institution Name:", "GROUP ONE")
        .press("Save");
    kit.play(edit);
    // An institution row now exists, so no conversion questions are scripted and the callback can
    // be empty.
    CTLD16400(d.s(), "I0000001", 1, {});
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb260", {"QDB26A", "QDB26B", "QDB26K"}), (std::vector<std::string>{"I0000001|GROUP ONE|B"}));
}

TEST_F(ProviderScreensTest, ReferringSourceWithInsuranceIds) {
    d.carrier("I0000001", "ACME HEALTH");
    gui::Script script;
    // The second Add ID picks the same carrier and is refused. Typing no in the delete dialog
    // keeps the id, so the table still has one row. The source appears in the list although the
    // only Save pressed is that of the ID dialog.
    script.expectDialog("Referring Source")
        .press("Add Source")
        .expectDialog("Referring Source Editor")
        .set("Referring Source Last Name:", "WELBY")
        .press("Insurance ID Table")
        .expectDialog("Referring Source Insurance ID Table")
        .press("Add ID")
        .expectDialog("Select Carrier for Referring Source ID")
        .press("Select")
        .expectDialog("Referring Source Insurance ID Data")
        .set("Insurance ID:", "REF1")
        .press("Save")
        .press("Add ID")
        .expectDialog("Select Carrier for Referring Source ID")
        .press("Select")
        .answer("OK", " Carrier ID already in database.")
        .press("Select")
        .expectDialog("Referring Source Insurance ID Data")
        .press("Delete")
        .expectDialog("Delete Referring Source Insurance ID")
        .set("(YES/NO)", "no")
        .press("Continue")
        .press("Exit")
        .expectRows(1)
        .press("Exit")
        .expectRow(1, "RS000001   WELBY, ")
        .press("Exit");
    kit.play(script);
    CTLD06400(d.s(), 1);
    kit.expectFinished();
    // The key is the new source's id followed by the carrier id.
    EXPECT_EQ(d.rows("qdb020", {"QDB02A", "QDB02B", "QDB02C", "QDB02I"}),
              (std::vector<std::string>{"RS000001I0000001|REF1|A|A"}));
}

TEST_F(ProviderScreensTest, FeeTableAddCodeThenFee) {
    // "Add Code" in the procedure chooser makes a new procedure code, which
    // the list then shows and a fee can be added for.
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "JONES"}});
    gui::Script script;
    script.expectDialog("Provider Procedure Fee Table")
        .press("Add Fee")
        .expectDialog("Procedure Code Data")
        .expectRows(0)
        .press("Add Code")
        .expectDialog("Procedure Code Editor")
        .set("Procedure Code:", "99213")
        .set("Procedure Description:", "OFFICE VISIT")
        .press("Save")
        .expectRow(1, "99213  OFFICE VISIT")
        .press("Select")
        .expectDialog("Provider Procedure Fee Table Editor")
        .press("Save")
        .expectDialog("Provider Procedure Fee Table")
        .expectRow(1, "99213  OFFICE VISIT")
        .press("Exit");
    kit.play(script);
    PFT17503(d.s(), "P0000001");
    kit.expectFinished();
    EXPECT_EQ(d.rows("qdb090", {"QDB09A", "QDB09B", "QDB09D", "QDB09E"}),
              (std::vector<std::string>{"99213|OFFICE VISIT|A|A"}));
    // The fee's key joins the provider id P0000001 and the code 99213. Nothing was typed in the
    // fee editor, so the 1 in QDB03C is filled in by the screen.
    EXPECT_EQ(d.rows("qdb030", {"QDB03A", "QDB03C"}),
              (std::vector<std::string>{"P000000199213|1"}));
}

TEST_F(ProviderScreensTest, TransmissionScriptAndIdType) {
    // The script lines of a prefix are edited as one text and stored line by
    // line with the end row; "Exit" stores nothing.
    const std::string prefix = "I0000001        J";
    // One script runs through three screen calls, so expectFinished comes after the last. The
    // first call saves two lines, the second shows them joined again and drops the new text on
    // Exit, and the third returns the type it was given.
    gui::Script script;
    script.expectDialog("Transmission Script Editor")
        .set("script", "DIAL 5551212\r\nSEND $SENDFILE\r\n")
        .press("Save")
        .expectDialog("Transmission Script Editor")
        .expectValue("script", "DIAL 5551212\r\nSEND $SENDFILE\r\n")
        .set("script", "lost")
        .press("Exit")
        .expectDialog("ID Type")
        .expectValue("type", "ID Type: 1C")
        .press("Exit");
    kit.play(script);
    CTLD15309(d.s(), prefix, "I0000001", "ACME HEALTH");
    CTLD17509(d.s(), prefix, "I0000001", "ACME HEALTH");
    EXPECT_EQ(CTLD06409A(d.s(), "1C"), "1C");
    kit.expectFinished();
    // Each key is the prefix and a number four characters wide, right-aligned: three blanks and 1
    // for the first line. The end row is 9999 with no text, and the line break after the last line
    // adds no empty row.
    EXPECT_EQ(d.rows("qdb360", {"QDB36A", "QDB36B"}),
              (std::vector<std::string>{prefix + "   1|DIAL 5551212", prefix + "   2|SEND $SENDFILE",
                                        prefix + "9999|"}));
}

}  // namespace
}  // namespace zq::claims::ui
