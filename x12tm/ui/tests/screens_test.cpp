// The transaction manager's screens through the scripted kit: a scan from
// "Orvalt", then each of its dialogs on what the scan wrote.
#include <gtest/gtest.h>

#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "x12tm/tables.hpp"
#include "x12tm/tests/fixtures.hpp"
#include "x12tm/ui/screens.hpp"

namespace zq::x12tm::ui {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using database::testing::DataDir;

struct Screens : ::testing::Test {
    DataDir d;
    OrvaltContext ctx;
    // Owned by the fixture because the session keeps only a raw pointer to it, as kit and as
    // message receiver, and needs it for the whole run of a screen.
    std::unique_ptr<gui::ScriptedKit> kit;
    std::vector<std::string> opened;

    void SetUp() override {
        fs::create_directories(d.file("x12"));
        fxtm::write(d.file("x12/c.837"), fxtm::file({fx::interchange(1, {fxtm::set837(1, 2)})}));
        fxtm::write(d.file("x12/p.835"), fxtm::file({fx::interchange(2, {fxtm::set835(1, 2)})}));
        fxtm::write(d.file("x12/a.997"), fxtm::file({fx::interchange(3, {fxtm::ack("0001")})}));
        // The output name has no folder. It is taken from the data directory and not from x12,
        // which is where the test looks for the page.
        fxtm::write(d.file("x12/paid.rpt"), "DATABASE=835\r\nCOLUMN1=CLAIMPATCTL,10\r\nOUTPUT=HTML\r\nOUTPUTFILE=paid.htm\r\n");
        ctx.folder = d.file("x12").string();
        // Takes the place of the browser launcher, so that no program starts and the test can see
        // which file would have been opened.
        ctx.openPage = [this](const std::string& f) { opened.push_back(f); };
    }
    // Has to come before the screen is called, since the screens take their kit from the session.
    void play(gui::Script& sc) {
        kit = std::make_unique<gui::ScriptedKit>(sc);
        d.s().kit = kit.get();
        d.s().setMessages(kit.get());
    }
    // Members are destroyed in reverse order, the kit before the data directory, so the session
    // must drop its message receiver first.
    void TearDown() override { d.s().setMessages(nullptr); }
};

// A missing or different control gives "?", which fails the comparison in the test instead of
// dereferencing null.
std::string statusOf(gui::Dialog& dlg) {
    auto* say = dynamic_cast<gui::Say*>(dlg.find("Status"));
    return say ? say->text() : "?";
}

TEST_F(Screens, OrvaltScansTheFolderAndOpensEachDialog) {
    gui::Script sc;
    std::string summary, viewStatus;
    // Nothing happens while this chain is built; the steps are played when CTLD44900 runs its
    // dialogs. Rows count from 1 in pick and expectRow, so item 4 is items[3], the first line of
    // claim 2.
    sc.expectDialog("Orvalt")
        .press("Scan Folder")
        .inspect("summary", [&](gui::Dialog& dlg) {
            auto* memo = dynamic_cast<gui::Memo*>(dlg.find("Status Text"));
            // Copied out here because the dialog is gone by the time CTLD44900 returns and the
            // value is compared.
            summary = memo ? memo->value() : "?";
        })
        // View Data: the 837 lines, another item, another sort.
        .press("View Data")
        .expectDialog("Orvalt View Data")
        .expectRows(1, "Item")
        .expectRow(1, "Ready", "Data")
        .press("837")
        .expectRows(10, "Sort by:")
        .expectRows(6, "Item")
        .expectRow(1, "LAST1, M. FIRST", "Item")
        .pick(4, "Item")
        .inspect("claim 2", [&](gui::Dialog& dlg) {
            auto* data = dynamic_cast<gui::Browse*>(dlg.find("Data"));
            ASSERT_NE(data, nullptr);
            bool claim2 = false;
            // Looks through all the rows, as the claim's segment comes after heading lines and has
            // no fixed place that the test relies on.
            for (size_t i = 0; i < data->rowCount(); ++i) claim2 |= data->rowText(i).find("CLM*PCN2") != std::string::npos;
            EXPECT_TRUE(claim2);
            // Read after an item was picked, which shows that moving through the items leaves the
            // view's status text alone.
            viewStatus = statusOf(dlg);
        })
        .pick(6, "Sort by:")
        .expectRows(6, "Item")
        .press("997")
        .expectRows(1, "Item")
        .inspect("997", [&](gui::Dialog& dlg) {
            auto* data = dynamic_cast<gui::Browse*>(dlg.find("Data"));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->rowText(0).substr(0, 5), "Ready");
            // Only the prefix is compared, because the item's key follows it.
            EXPECT_EQ(data->rowText(1).substr(0, 6), "found ");
        })
        .press("270")
        .inspect("270", [&](gui::Dialog& dlg) { EXPECT_EQ(statusOf(dlg), "View 270 Health Care Eligibility Benefit Inquiry"); })
        .press("Exit")
        .inspect("back", [&](gui::Dialog& dlg) { EXPECT_EQ(statusOf(dlg), "View Data Complete"); })
        // Reports: the editor adds a report, which joins the list; a report runs.
        .press("Reports")
        .expectDialog("EDI Reporting")
        .expectRows(1, "Available Reports")
        .press("Editor")
        .expectDialog("Report Configuration Editor Selection")
        .set("Report Configuration File Name", "report2")
        .press("Add")
        .expectDialog("Report Configuration Editor")
        .press("Exit")
        .expectRows(2, "Available Reports")
        .press("Run")
        .press("Exit")
        // The claim listing.
        .press("Listings")
        .expectDialog("Orvalt View Data")
        .expectRows(14, "Claim")
        .inspect("listing", [&](gui::Dialog& dlg) {
            auto* list = dynamic_cast<gui::Browse*>(dlg.find("Claim"));
            ASSERT_NE(list, nullptr);
            // rowText counts from 0: row 0 is the file, row 1 its 997, row 2 a service line and
            // row 3 its payment. Names agree in both files here, so the 14 rows are 2 heading
            // lines plus 6 service lines with an 835 line each.
            EXPECT_EQ(list->rowText(1).substr(0, 8), "   997  ");
            EXPECT_EQ(list->rowText(3).substr(0, 17), "   835 Subscriber");
        })
        .press("Select")
        .inspect("select", [&](gui::Dialog& dlg) { EXPECT_EQ(statusOf(dlg), "View 835 Health Care Claim Payment Advice"); })
        .press("Exit")
        // The Database Document.
        .press("Generate")
        .expectDialog("Orvalt View Data")
        .press("Start")
        .press("Exit")
        .press("Exit");
    play(sc);
    // Returns only after the script's last Exit, so the checks below see the state after every
    // dialog has closed.
    CTLD44900(d.s(), ctx);
    kit->expectFinished();

    // Four files, because the mask *.* takes in paid.rpt as well; only the three X12 files have an
    // ISA.
    EXPECT_EQ(summary, "Scan Complete.\r\n4 Files.\r\n3 ISA Count.\r\n");
    EXPECT_EQ(viewStatus, "View 837 Health Care Claim");
    // Two claims of three lines give six rows for the 837 and six for the 835. The single row in
    // table 2 comes from the 997, as this folder has no 277.
    EXPECT_EQ(rowCount(d.s(), 3), 6);
    EXPECT_EQ(rowCount(d.s(), 4), 6);
    EXPECT_EQ(rowCount(d.s(), 2), 1);
    // The added report2.rpt sorts behind paid.rpt, so Run on the first row still runs the report
    // that writes this page.
    EXPECT_NE(platform::readFile(d.file("paid.htm")).find(" PCN1\r\n"), std::string::npos);
    // The name was entered without an extension; the editor's file is found with .rpt added, which
    // is also what lets it join the list.
    EXPECT_NE(platform::readFile(d.file("x12/report2.rpt")).find(" Report Configuration Generated :"), std::string::npos);
    ASSERT_EQ(opened.size(), 1u);
    // The path arrives with native separators although the context's separator is a backslash.
    EXPECT_EQ(fs::path(opened[0]), d.file("x12/x12table.htm"));
    EXPECT_NE(platform::readFile(d.file("x12/x12table.htm")).find("LAST2, M. FIRST"), std::string::npos);
}

TEST_F(Screens, OrvaltOpensOnTheTablesItFindsOrMakes) {
    gui::Script sc;
    std::string text;
    sc.expectDialog("Orvalt")
        .inspect("text", [&](gui::Dialog& dlg) {
            auto* memo = dynamic_cast<gui::Memo*>(dlg.find("Status Text"));
            text = memo ? memo->value() : "?";
        })
        .press("Exit");
    play(sc);
    // No scan is pressed here, so whatever the tables hold comes from opening the screen alone.
    CTLD44900(d.s(), ctx);
    kit->expectFinished();
    // Made on opening: present, and nothing in them yet.
    EXPECT_TRUE(CTL44900H(d.s(), d.dir.path().string(), "/"));
    // The counts come from the tables and not from the folder: four files lie in x12, yet the text
    // says 0 until a scan has run.
    EXPECT_EQ(text, "File Tables Are Present\r\n\r\nThere are 0 Files in the " + ctx.folder +
                        " data folder.\r\nThere are 0 X12 Files.\r\nThere are 0 837 Service Records.\r\n"
                        "There are 0 835 Service Records.\r\nThere are 0 277 Service Records.\r\n"
                        "There are 0 997 Service Records.\r\n");
}

}  // namespace
}  // namespace zq::x12tm::ui
