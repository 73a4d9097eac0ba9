// Screens 047 (output control) and 090 (processing register) played by a
// script.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "claims/ui/screens.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using testing::DataDir;

// Plays the output control, register and batch listing screens and checks where they lead, what
// they print and how closing changes the batch. A screen is called with a string that holds three
// screen numbers and then its keys, and it returns a string that starts with the numbers for the
// next screen. SetUp gives each test a provider, two carriers and a batch of status E; the tests
// add the carrier rows and claims they need.
struct ReportScreensTest : ::testing::Test {
    void SetUp() override {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}, {"QDB01S", "JOHN"}});
        d.carrier("I0000001", "ACME HEALTH");
        d.carrier("I0000002", "BETA MUTUAL");
        d.addRow("qdb200", {{"QDB20A", "PB0000000007"}, {"QDB20B", "P0000001"}, {"QDB20C", "E"}, {"QDB20E", "A"}});
    }
    void TearDown() override { d.s().setMessages(nullptr); }
    DataDir d;
    gui::ScriptedKit kit;
};

// CTLD04701 takes no session and opens no window, so this test runs without the fixture.
TEST(OutputControlRouting, FormatLetterAndRowStatusChooseTheNextScreen) {
    struct Case {
        char format, status;
        const char* next;
    };
    // The format letter picks the first number of the answer; 047 moves to second place as the
    // screen just left, and 046 stays last. Letter H leads back to 047 with no carrier id. A
    // complete row (B) gives an empty string, so no screen follows.
    const Case cases[] = {
        {'B', 'A', "059047046I0000001PB0000000007"}, {'C', 'A', "307047046I0000001PB0000000007"},
        {'I', 'A', "125047046I0000001PB0000000007"}, {'J', 'A', "213047046I0000001PB0000000007"},
        {'H', 'A', "047047046PB0000000007"},         {'J', 'B', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTLD04701("047046046PB0000000007", c.format, "PB0000000007", "I0000001", c.status), c.next)
            << c.format << c.status;
}

TEST_F(ReportScreensTest, OutputControlRoutesPendingRowsAndRefusesCompleteOnes) {
    d.addRow("qdb210", {{"QDB21A", "PB0000000007I0000001J"}, {"QDB21B", "A"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000007I0000002B"}, {"QDB21B", "B"}});
    // I0000009 is not among the carriers on file, so the list shows its id and the word error in
    // place of a name.
    d.addRow("qdb210", {{"QDB21A", "PB0000000007I0000009J"}, {"QDB21B", "A"}});
    gui::Script script;
    // The title shortens PB0000000007 to PB-7. Selecting the complete second row gives a message
    // and leaves the dialog open, so the script can go on to the first.
    script.expectDialog("Batch Processing Output Control" + std::string(60, ' ') + "Batch# PB-7")
        .expectRows(3, "Carriers")
        .expectRow(1, "    ACME HEALTH                           ANSI ASC X12 837          Pending", "Carriers")
        .expectRow(3, "    I0000009 error                        ANSI ASC X12 837          Pending", "Carriers")
        .expectButton("Print Invoices", false)
        .pick(2, "Carriers").press("Select")
        .expectMessage("These claims have been updated as complete.")
        .pick(1, "Carriers").press("Select");
    kit.play(script);
    EXPECT_EQ(CTLD04700(d.s(), "047046046PB0000000007", d.processing()), "213047046I0000001PB0000000007");
    kit.expectFinished();

    // A short batch id returns at once.
    EXPECT_EQ(CTLD04700(d.s(), "047046046PB07", d.processing()), "046047046");
}

TEST_F(ReportScreensTest, RegisterClosesOnlyAfterItWasPreviewed) {
    d.addRow("qdb210", {{"QDB21A", "PB0000000007I0000001J"}, {"QDB21B", "B"}});
    gui::Script script;
    // The first close fails because nothing was previewed yet. A preview counts as printed, so the
    // same button then works.
    script.expectDialog("Processing Register")
        .expectValue("Owner", "  Provider : JOHN SMITH")
        .press("Close Completed Batches").answer("Yes", "Are you Sure?")
        .expectMessage("Error Not Printed or Downloaded")
        .press("Preview")
        .press("Close Completed Batches").answer("Yes", "Are you Sure?")
        .expectMessage("Complete")
        .press("Exit");
    kit.play(script);
    Processing p = d.processing();
    p.isysini[3] = 'A';   // closing needs the register first
    EXPECT_EQ(CTLD09000(d.s(), "090046046P0000001", p), "046090046");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb200", "PB0000000007", "QDB20C"), "G");
    // The two close attempts print nothing; the one job is the preview.
    ASSERT_EQ(kit.printJobs().size(), 1u);
    const gui::PrintedJob& job = kit.printJobs()[0];
    EXPECT_EQ(job.job.title, " Invoice Status Report ");
    ASSERT_FALSE(job.pages.empty());
    std::string all;
    for (const std::string& t : job.pages[0].texts()) all += t + "\n";
    EXPECT_NE(all.find("Processing Batch Register"), std::string::npos) << all;
    EXPECT_NE(all.find("PB0000000007"), std::string::npos) << all;
    EXPECT_NE(all.find("End of Processing Batch Register"), std::string::npos) << all;
}

TEST_F(ReportScreensTest, ListingPrintsTheChosenFormatPageByPage) {
    d.addRow("qdb210", {{"QDB21A", "PB0000000007I0000001J"}, {"QDB21B", "A"}});
    // Running from 10 to 39 gives 30 claims and keeps every invoice id at ten characters without
    // padding the number.
    for (int i = 10; i < 40; ++i) {   // enough claims for two pages
        const std::string inv = "I0000000" + std::to_string(i);
        d.invoice(inv, "P00000" + std::to_string(i), "P0000001", 'D', {});
        d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000007" + inv + "J"}});
    }
    gui::Script script;
    script.expectDialog("Batch Listing").set("Listing Format", "Claims Code Detail")
        .press("Preview Batch Listing").press("Exit");
    kit.play(script);
    // The eight blanks take the place of a carrier id, and the batch id follows them.
    EXPECT_EQ(CTLD06800(d.s(), "068047046        PB0000000007", d.processing()), "047068046");
    kit.expectFinished();
    ASSERT_EQ(kit.printJobs().size(), 1u);
    const gui::PrintedJob& job = kit.printJobs()[0];
    EXPECT_EQ(job.job.title, " Batch Listing ");
    EXPECT_TRUE(job.job.preview);
    ASSERT_EQ(job.pages.size(), 2u);
    auto text = [&](size_t page) {
        std::string all;
        for (const std::string& t : job.pages[page].texts()) all += t + "\n";
        return all;
    };
    EXPECT_NE(text(0).find("Claims Code Detail JOHN SMITH"), std::string::npos) << text(0);
    EXPECT_NE(text(0).find("Continued."), std::string::npos);
    EXPECT_NE(text(0).find("Empty Invoice"), std::string::npos);
    EXPECT_NE(text(1).find("Page :    2"), std::string::npos);
    EXPECT_NE(text(1).find("End of Insurance Batch Process Listing"), std::string::npos);

    // A batch id that is not 12 characters is shown and nothing opens.
    kit.play(gui::Script().expectMessage("PB07"));
    // The batch id starts after three screen numbers and an eight-character carrier id, which
    // leaves PB07 here.
    CTLD06800(d.s(), "068047046I0000001PB07", d.processing());
    kit.expectFinished();
}

TEST_F(ReportScreensTest, PageLengthZeroStopsTheRegister) {
    // The height is set before the screen runs. With no page length the screen gives a message,
    // stays open for Exit, and leaves no print job.
    kit.printer.pageHeight = 0;
    gui::Script script;
    script.expectDialog("Processing Register").press("Print Register")
        .expectMessage("ERROR PLEN=0").press("Exit");
    kit.play(script);
    CTLD09000(d.s(), "090046046P0000001", d.processing());
    kit.expectFinished();
    EXPECT_TRUE(kit.printJobs().empty());
}

}  // namespace
}  // namespace zq::claims::ui
