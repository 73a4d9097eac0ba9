// The viewer's screens through the scripted kit: the raw view with its
// element, search and go-to dialogs, the interchange and set selections,
// the non-X12 questions, "Paste and Load X12 File" and the meter.
#include <gtest/gtest.h>

#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "x12in/tests/fixtures.hpp"
#include "x12in/tests/screen_env.hpp"
#include "x12in/ui/screens.hpp"
#include "x12in/viewer.hpp"

using namespace zq::x12in;
namespace gui = zq::platform::gui;
using fx::Segs;

namespace {

using Env = fx::ScreenEnv;

// Eight segments in all: ISA, GS, ST, BEG, PO1, SE, GE, IEA. The raw view gives each one a row,
// which is where the row counts and positions below come from.
std::string po() { return fx::join(fx::interchange(1, {fx::set("850", "1", {"BEG*00*SA*PO1**20230101", "PO1*1*2*EA"})})); }

}  // namespace

TEST(ViewerScreens, RawViewMainPath) {
    Env e;
    const auto file = e.dir.write("PO.X12", po());
    gui::Script sc;
    // The call below names no file, so the script first has to answer the file chooser. After one
    // Change View the ST row shows just the segment id; three more presses lead to the indented
    // form.
    sc.pickFile(file.string())
        .expectDialog("View X12 ")
        .expectRows(8, "Line Data")
        .expectRow(3, "     1> - ST*850*1*005010X222A1", "Line Data")
        .press("Change View")
        .expectRow(3, "     1> - ST ", "Line Data")
        .press("Change View").press("Change View").press("Change View")
        .expectRow(3, "     1>      --- ST*850*1*005010X222A1", "Line Data")
        .press("Go To").expectDialog("Go To Segement").set("Segment:", "2").press("Go To")
        .inspect("on BEG", [](gui::Dialog& d) {
            auto* b = static_cast<gui::Browse*>(d.find("Line Data"));
            // Go To counts inside the set, where ST is 1 and BEG is 2. The list's own index counts
            // from 0 and includes ISA and GS, so BEG is at 3.
            EXPECT_EQ(b->current(), 3u);
        })
        .press("Select")
        .expectDialog("BEG Segment")
        .expectRow(3, "Element 3 = PO1", "Line Data")
        .pick(3, "Line Data").press("Select")
        .expectDialog("Segment BEG Element 3").press("Exit")
        .press("Exit")
        .press("Search").expectDialog("Search").set("Find:", "nothing here").press("Find")
        .expectMessage("nothing here Not Found")
        .press("Search").expectDialog("Search").set("Find:", "po1*1").press("Find")
        .inspect("on PO1", [](gui::Dialog& d) {
            // Lower-case po1*1 finds PO1*1*2*EA, so the search ignores case. BEG also contains
            // PO1, but with two separators after it, so it does not match; the hit is the fifth
            // row, index 4.
            EXPECT_EQ(static_cast<gui::Browse*>(d.find("Line Data"))->current(), 4u);
        })
        .press("Print").expectDialog("Send to:").press("Cancel")
        .press("Exit");
    e.play(sc);
    const ViewerResult r = CTLD39400(e.s, {.mode = 2});
    e.kit->expectFinished();
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(e.kit->titles().front(), "Please Wait..");   // the loading meter
}

TEST(ViewerScreens, SetSelectionAndUnavailableViewer) {
    Env e;
    // The 850 has no viewer of its own here and opens in the raw view. Its seven rows are ISA, GS,
    // ST, BEG, SE, GE and IEA: the chosen set inside its envelope, without the segments of the
    // other two sets. Closing a viewer leads back to the selection.
    const Segs three = fx::interchange(7, {fx::set("837", "0001", fx::body837p({1})),
                                           fx::set("835", "0002", fx::body835(1)),
                                           fx::set("850", "0003", {"BEG*00*SA*PO1**20230101"})});
    e.dir.write("THREE.X12", fx::join(three));
    gui::Script sc;
    sc.answer("Yes", "Would you like to see the individual batchs?")
        .expectDialog("Select Transaction Set (ST)")
        .expectRows(3, "Batch Sets")
        .expectRow(1, "1  837  005010X222A1  SUBMITTER CLINIC", "Batch Sets")
        .pick(2, "Batch Sets").press("Select Set")
        .expectDialog("View X12 835 Version 5010").expectRows(1, "Remittance Items").press("Exit")
        .expectDialog("Select Transaction Set (ST)")
        .pick(3, "Batch Sets").press("Select Set")
        .expectDialog("View X12 ").expectRows(7, "Line Data").press("Exit")
        .expectDialog("Select Transaction Set (ST)").press("Exit");
    e.play(sc);
    CTLD39400(e.s, {.file = "THREE.X12", .mode = 1});
    e.kit->expectFinished();
}

TEST(ViewerScreens, InterchangeSelection) {
    Env e;
    // Each interchange has seven segments, so View Data, which shows the whole file, has 14 rows.
    // Select Batch opens just the picked one.
    e.dir.write("TWO.X12", fx::join(fx::cat(fx::interchange(1, {fx::set("850", "1", {"BEG*00*SA*A"})}),
                                            fx::interchange(2, {fx::set("850", "1", {"BEG*00*SA*B"})}))));
    gui::Script sc;
    sc.expectDialog("Select Interchange Control Batch (ISA)")
        .expectRows(2, "Batches")
        .expectRow(2, "2  850  000000002  005010X222A1", "Batches")
        .press("Listing").expectMessage("not available in this version")
        .press("View Data").expectDialog("View X12 ").expectRows(14, "Line Data").press("Exit")
        .pick(2, "Batches").press("Select Batch")
        .expectDialog("View X12 ").expectRow(3, "     1> - ST*850*1*005010X222A1", "Line Data").press("Exit")
        .expectDialog("Select Interchange Control Batch (ISA)").press("Exit");
    e.play(sc);
    CTLD39400(e.s, {.file = "TWO.X12", .mode = 1});
    e.kit->expectFinished();
}

// A file with text before its ISA: go on, not in the text editor; it loads
// from the ISA found.
TEST(ViewerScreens, NonStandardFileLoadsFromTheIsaFound) {
    Env e;
    // The view still has eight rows, the same as for the plain order, so the header line is not
    // loaded as a segment.
    e.dir.write("ODD.X12", "REPORT HEADER\r\n" + po());
    gui::Script sc;
    sc.expectMessage("ISA segment is unreadable. This may not be a standard X12 file.")
        .answer("Yes", "Do you wish to Continue to try and read this file?")
        .answer("No", "Do you wish to use the text editor?")
        .expectDialog("View X12 ").expectRows(8, "Line Data").press("Exit");
    e.play(sc);
    CTLD39400(e.s, {.file = "ODD.X12", .mode = 1});
    e.kit->expectFinished();
}

TEST(ViewerScreens, PasteAndLoadAndMeter) {
    Env e;
    gui::Script sc;
    sc.expectDialog("Paste and Load X12 File").set("X12 Text", po()).press("Continue");
    e.play(sc);
    // The pasted text is stored in the session's folder under the given name plus .tmp, and that
    // file name comes back to the caller.
    const std::string name = ui::CTL394PRTQ(e.s, "PASTE");
    e.kit->expectFinished();
    EXPECT_EQ(name, "PASTE.tmp");
    EXPECT_EQ(zq::platform::readFile(e.dir.path / "PASTE.tmp"), po());

    e.play(gui::Script().expectDialog("Paste and Load X12 File").press("Continue"));
    // Continue with nothing pasted gives an empty name, which a caller has to test before it loads
    // anything.
    EXPECT_EQ(ui::CTL394PRTQ(e.s, "EMPTY"), "");

    // Each play destroys the kit before it. The meter is handed a bare pointer to the kit, so it
    // must be built after the last play or it would point at a dead one.
    e.play(gui::Script());
    ui::ProgressMeter m(e.kit.get());
    m.CTL394MTRA("Loading File X", "Please Wait..");
    m.CTL394MTRC(40);
    m.CTL394MTRD("half way");
    EXPECT_TRUE(m.shown());
    EXPECT_EQ(m.percentShown(), 40);
    m.CTL394MTRB();
    EXPECT_FALSE(m.shown());
    // The second argument switches the meter off: the opening call is accepted, but shown() stays
    // false.
    ui::ProgressMeter off(e.kit.get(), true);
    off.CTL394MTRA("x", "Switched Off");
    EXPECT_FALSE(off.shown());
}
