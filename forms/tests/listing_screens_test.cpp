// The table listings on the scripted kit: the "Basic Reporting" panel
// opening a listing, the sort and field-switch dialogs, the printed pages
// on the listing grid, and the printer whose page height reads 0.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "claims/tests/fixture.hpp"
#include "forms/ui/listing_screens.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/session.hpp"

namespace zq::forms {
namespace {

namespace gui = platform::gui;

// Runs a listing screen against a scripted kit and keeps what it printed. play() builds the kit,
// points the session's kit and messages at it, runs the screen, detaches both and only then checks
// the script and copies the print jobs and window titles out. The tests add their rows before
// play() and read printed and titles after it, since the kit itself is gone by then.
struct Listings {
    claims::testing::DataDir d;
    std::vector<gui::PrintedJob> printed;
    std::vector<std::string> titles;
    int dpi = 300;
    template <class F>
    void play(const gui::Script& script, F screen) {
        gui::ScriptedKit kit(script);
        // Both the kit's printer and its default printer get the resolution, so a screen meets the
        // same page whichever of the two it asks for.
        kit.printer.dpiX = kit.printer.dpiY = dpi;
        kit.defaultPrinter = kit.printer;
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        screen();
        // The kit dies when play() returns, so the session must let go of it here; the messages go
        // back to the fixture's sink.
        d.s().kit = nullptr;
        d.s().setMessages(&d.sink());
        kit.expectFinished();
        printed = kit.printJobs();
        titles = kit.titles();
    }
};

// The text of printed row n (1-based) of a 300 dpi page: rows 1/66 of 11
// inches from 0.3 of a row down.
std::string rowAt(const gui::PrintedPage& page, int n) {
    // A row is 300 * 11 / 66 = 50 dots high, so row 1 lies at 0.3 * 50 = 15, row 5 at 4.3 * 50 =
    // 215 and row 60 at 2965. The match is exact, so a page printed at another resolution finds
    // nothing.
    const int y = static_cast<int>(std::lround((0.3 + n - 1) * 300 * 11.0 / 66.0));
    for (const gui::PrintOp& op : page.ops)
        if (op.kind == gui::PrintOp::Kind::Text && op.y1 == y) return op.text;
    // A row without text gives an empty string, which the callers' comparisons then report.
    return {};
}

TEST(ListingScreens, PanelOpensTheDiagnosisListingSortedByDescription) {
    Listings l;
    // The rows are added in code order, which is the reverse of their order by description, so the
    // printed order shows whether the sort choice took effect.
    l.d.addRow("qdb080", {{"QDB08A", "250.00"}, {"QDB08B", "DIABETES"}});
    l.d.addRow("qdb080", {{"QDB08A", "401.9"}, {"QDB08B", "ARTERIAL HYPERTENSION"}});
    // Preview is expected as false here, where the data directory has no preview.dll, and as true
    // in the next test, which writes one.
    gui::Script script;
    script.press("Diagnosis Code Listing")
        .expectButton("Preview", false)
        .expectValue("sort", "    Sort Order : Code")
        .press("Sort")
        .press("order Description")
        .expectValue("sort", "    Sort Order : Description")
        .press("Print")
        .press("Exit")
        .press("Carrier Reconciliation Report")
        .expectDialog("Insurance Carrier Reconciliaition Report")
        .press("Exit")
        .press("Set Reporting Date")
        .press("Continue")
        .press("Exit");
    l.play(script, [&] { ui::CTLD33301(l.d.s(), l.d.path(), platform::Date::today()); });
    ASSERT_EQ(l.printed.size(), 1u);
    const auto& job = l.printed[0];
    EXPECT_EQ(job.job.title, "Diagnosis Code Database Listing");
    EXPECT_FALSE(job.job.preview);
    ASSERT_EQ(job.pages.size(), 1u);
    const auto& page = job.pages[0];
    EXPECT_EQ(rowAt(page, 1).find("Diagnosis Code Database Listing"), 52u);
    EXPECT_NE(rowAt(page, 2).find("Sorted by : Description"), std::string::npos);
    EXPECT_EQ(rowAt(page, 3), "   Description                                        Code");
    // Rows 1 to 4 hold the heading, so the first listing line is on row 5.
    EXPECT_EQ(rowAt(page, 5).substr(0, 25), "  ARTERIAL HYPERTENSION  ");
    EXPECT_EQ(rowAt(page, 6).substr(0, 10), "  DIABETES");
    EXPECT_EQ(rowAt(page, 60), std::string(91, ' ') + "End of Diagnosis Code Database Listing");
    // The font has to come before any text on the page, hence the check on the very first
    // operation.
    EXPECT_EQ(page.ops.front().kind, gui::PrintOp::Kind::Font);
    EXPECT_EQ(page.ops.front().font.face, "Courier New");
    EXPECT_EQ(page.ops.front().font.height, 55);   // 3300 / 60
    EXPECT_NE(std::find(l.titles.begin(), l.titles.end(), "Printing Diagnosis Code Listing"), l.titles.end());
}

TEST(ListingScreens, FieldSwitchesAndPreview) {
    Listings l;
    // An empty file is enough: the Preview button depends on its being there.
    std::ofstream(l.d.path() / "preview.dll") << "";
    l.d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}, {"QDB09C", "75.5"}, {"QDB09F", "2"}});
    gui::Script script;
    script.expectButton("Preview", true)
        .press("Preview")
        .expectValue("field 2", "Basic Unit Fee = ON")
        .press("switch 2")
        .expectValue("field 2", "Basic Unit Fee = OFF")
        .press("switch 1")
        .press("Continue")
        .press("Exit");
    l.play(script, [&] { ui::CTLD32900(l.d.s(), l.d.path()); });
    ASSERT_EQ(l.printed.size(), 1u);
    EXPECT_TRUE(l.printed[0].job.preview);
    // With switches 1 and 2 off, the description and the fee vanish together with their gaps, so
    // the units follow the code directly instead of leaving blank columns.
    EXPECT_EQ(rowAt(l.printed[0].pages[0], 5), "  99213     " "  2");
    EXPECT_NE(std::find(l.titles.begin(), l.titles.end(), "Preview Procedure Code Listing"), l.titles.end());
}

TEST(ListingScreens, CarrierSwitchFiveSpellingAndPrinterWithoutHeight) {
    Listings l;
    // Zero dots per inch make the page height come out as 0, which the screen must report without
    // starting a print job.
    l.dpi = 0;
    // The ON text spells "Payor" and the OFF text "payor". Both are compared exactly, so making
    // them alike in the screen would fail here.
    gui::Script script;
    script.press("Print")
        .expectValue("field 5", "Carrier Type and Payor ID = ON")
        .press("switch 5")
        .expectValue("field 5", "Carrier Type and payor ID = OFF")
        .press("Continue")
        .expectMessage("ERROR PLEN=0")
        .press("Exit");
    l.play(script, [&] { ui::CTLD32700(l.d.s(), l.d.path()); });
    EXPECT_TRUE(l.printed.empty());
}

}  // namespace
}  // namespace zq::forms
