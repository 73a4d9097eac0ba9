// The 837 screens through the scripted kit: the listing with its claim
// dialog, search and "Create 276", X12 File Information and the
// de-identifier.
#include <gtest/gtest.h>

#include "forms/pdf/writer.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/session.hpp"
#include "x12in/loader.hpp"
#include "x12in/tests/fixtures837.hpp"
#include "x12in/tests/screen_env.hpp"
#include "x12in/ui/claims837.hpp"
#include "x12in/viewer.hpp"

using namespace zq::x12in;
namespace gui = zq::platform::gui;

namespace {

using Env = fx::ScreenEnv;

// Returns the first column of each row of the Browse named id. A missing control gives an empty
// list instead of a crash, so the callers' at(0) then throws and fails the test. The cast is
// unchecked, so id must name a Browse; a row without columns throws too.
std::vector<std::string> browseRows(gui::Dialog& d, const std::string& id) {
    auto* b = static_cast<gui::Browse*>(d.find(id));
    std::vector<std::string> out;
    for (std::size_t i = 0; b && i < b->rowCount(); ++i) out.push_back(b->row(i).at(0));
    return out;
}

}  // namespace

// The whole script is queued before the viewer starts, because CTLD39400 runs its dialogs inside
// the one call. The listing shows items, not claims: prof5010 has four claims under three
// subscribers, hence three rows, with JONES holding both PAT002 and PAT003.
TEST(Claims837Screens, ListingClaimDialogSearchAndCreate276) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    gui::Script sc;
    sc.expectDialog("View X12 837 Version 5010")
        .expectRows(3, "Claim")
        .pick("JONES", "Claim")
        .press("Select")
        .expectDialog(" Claim Data ")
        .inspect("claim data", [](gui::Dialog& d) {
            // The claim dialog opens on the first claim of the item picked, PAT002 for JONES. The
            // rows are searched instead of indexed, so lines added above the claim id do not break
            // the check.
            auto rows = browseRows(d, "Claim Data");
            EXPECT_NE(std::find(rows.begin(), rows.end(), "Claim ID : PAT002"), rows.end());
        })
        .press("Change View")
        .inspect("loops", [](gui::Dialog& d) {
            // After "Change View" the same control is filled with the claim's loops, so its first
            // row is now a loop heading.
            EXPECT_EQ(browseRows(d, "Claim Data").at(0), "Loop 2000A : - Billing Pay-Provider Name");
        })
        .press("Exit")
        .press("Search").expectDialog("Search").set("Find:", "nobody").press("Find")
        .expectMessage("nobody Not Found")
        .press("Search").expectDialog("Search").set("Find:", "pat004").press("Find")
        .inspect("found", [](gui::Dialog& d) {
            // current() counts from zero: PAT004 belongs to the third item, so row 2. The text was
            // typed as "pat004", which also shows that the search ignores case.
            EXPECT_EQ(static_cast<gui::Browse*>(d.find("Claim"))->current(), 2u);
        })
        .press("Create 276")
        .answer("Yes", "Overwrite any existing files?")
        .press("Exit");
    // play must come before the viewer call, which takes its answers from the script, and
    // expectFinished after it, so that steps never reached are noticed.
    e.play(sc);
    ViewerResult r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = kViewAsk});
    e.kit->expectFinished();
    // "Create 276" writes one file per item, named by the item's first claim id. JONES's second
    // claim, PAT003, therefore has no file of its own in this list.
    for (const char* f : {"PAT001.276", "PAT002.276", "PAT004.276"}) {
        ASSERT_TRUE(std::filesystem::exists(e.dir.path / f)) << f;
        // Existence alone would accept an empty or cut file, so each request is read back through
        // the loader, whose report explains a failure.
        LoadResult back = loadFile(e.dir.path / f);
        EXPECT_TRUE(back.whole()) << back.report();
    }
}

// "CMS-1500" of the claim dialog prints the current claim; the listing's
// asks "Select Format" and prints every claim of the file.
TEST(Claims837Screens, Cms1500OfOneClaimAndOfTheFile) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    gui::Script sc;
    sc.expectDialog("View X12 837 Version 5010")
        .pick("JONES", "Claim")
        .press("Select")
        .expectDialog(" Claim Data ")
        .press("CMS-1500")
        .press("Exit")
        .press("CMS-1500")
        .expectDialog("Select Format")
        .press("Cancel")
        .press("CMS-1500")
        .expectDialog("Select Format")
        .press("Print")
        .press("Exit");
    e.play(sc);
    CTLD39400(e.s, {.file = "CLAIMS.837", .mode = kViewAsk});
    e.kit->expectFinished();
    // "CMS-1500" is pressed three times but leaves two jobs, as Cancel in "Select Format" prints
    // nothing. The jobs lie in the order of the presses: the claim dialog's first, then the
    // listing's.
    ASSERT_EQ(e.kit->printJobs().size(), 2u);
    EXPECT_EQ(e.kit->printJobs()[0].job.title, " CMS-1500 Printing/Preview ");
    // JONES's item holds two claims, yet one page comes out: the claim dialog prints the current
    // claim and not the whole item.
    EXPECT_EQ(e.kit->printJobs()[0].pages.size(), 1u);
    // The file has four claims, and each needs at least a page of its own. The bound is open
    // upwards because a claim may run over to further pages.
    EXPECT_GE(e.kit->printJobs()[1].pages.size(), 4u);
}

// "Print" of the claim dialog and of the listing prints what they show as
// "X12 837 Claim Data"; "Format" writes the listing through the report
// writer in the format chosen (Cancel writes nothing).
TEST(Claims837Screens, PrintAndFormatTheListing) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    // The path is fixed before the script is built, because the script gives it to the file picker
    // and the checks below read the same file.
    const auto report = e.dir.path / "claims.htm";
    gui::Script sc;
    sc.expectDialog("View X12 837 Version 5010")
        .pick("JONES", "Claim")
        .press("Select")
        .expectDialog(" Claim Data ")
        .press("Print")
        .expectDialog("Send to:").press("Printer")
        .press("Exit")
        .press("Print")
        .expectDialog("Send to:").press("Printer")
        .press("Format")
        .expectDialog("Select Format").press("Cancel")
        .press("Format")
        .expectDialog("Select Format").press("HTML")
        .pickFile(report.string())
        .press("Exit");
    e.play(sc);
    ViewerCall call{.file = "CLAIMS.837", .folder = e.dir.path.string(), .mode = kViewAsk};
    // The command "true" stands in for a browser: it exits at once with success, so a test run
    // opens no window for the HTML report.
    call.browsers = {"true"};
    CTLD39400(e.s, call);
    e.kit->expectFinished();
    ASSERT_EQ(e.kit->printJobs().size(), 2u);
    for (const auto& j : e.kit->printJobs()) EXPECT_EQ(j.job.title, "Preview X12 837 Claim Data.");
    // Joins the text operations of all pages of one job, one per line, and skips the other kinds
    // of operation. A string is therefore found only if it was drawn in a single operation.
    auto texts = [&](std::size_t job) {
        std::string all;
        for (const auto& page : e.kit->printJobs()[job].pages)
            for (const gui::PrintOp& op : page.ops)
                if (op.kind == gui::PrintOp::Kind::Text) all += op.text + "\n";
        return all;
    };
    // Job 0 comes from the claim dialog and shows claim detail; job 1 comes from the listing and
    // shows the subscribers. Swapping the two "Print" steps in the script would swap these
    // indexes.
    EXPECT_NE(texts(0).find("Claim ID : PAT002"), std::string::npos);
    EXPECT_NE(texts(1).find("JONES"), std::string::npos);
    const std::string html = zq::platform::readFile(report);
    EXPECT_TRUE(html.starts_with("<HTML>")) << html.substr(0, 200);
    EXPECT_NE(html.find("<TITLE>X12 Report</TITLE>"), std::string::npos);
    EXPECT_NE(html.find("JONES"), std::string::npos);
}

// Two items with the same claim id: one file; the second replaces the
// first only when overwriting was chosen.
TEST(Claims837Screens, Create276ForAllItemsWithOneClaimId) {
    fx::Segs segs = fx837::prof5010();
    // "CLM*" takes four characters and the id six, so replace(4, 6, ...) turns CLM*PAT004 into
    // CLM*PAT001 and leaves the rest of the segment alone. Items 1 and 3 now share a claim id.
    for (std::string& s : segs)
        if (s.starts_with("CLM*PAT004")) s.replace(4, 6, "PAT001");
    LoadResult r = loadBytes(fx::join(segs), "same.837");
    ItemIndex index = CTL39400C(r.segments, ItemKind::Set);
    Fields837 f(r.segments, index, ItemKind::Set);
    Env e;
    // Without overwriting, the third item finds the PAT001.276 just written for the first and is
    // not counted. A file made earlier in the same run thus counts as existing.
    EXPECT_EQ(ui::create276All(e.s, f, e.dir.path, false), 2);   // PAT001 (first item), PAT002
    std::string text = zq::platform::readFile(e.dir.path / "PAT001.276");
    EXPECT_NE(text.find("SMITH"), std::string::npos);
    EXPECT_EQ(text.find("BROWN"), std::string::npos);
    // The result counts writes, not distinct files: three items are written but only two names
    // exist. Items go in file order, so BROWN's request is the one left in PAT001.276.
    EXPECT_EQ(ui::create276All(e.s, f, e.dir.path, true), 3);
    text = zq::platform::readFile(e.dir.path / "PAT001.276");
    EXPECT_NE(text.find("BROWN"), std::string::npos);
}

TEST(Claims837Screens, FileInformationAndDeidentifier) {
    Env e;
    // The segments are joined with a line break here, so both screens are tried on a file with one
    // segment per line.
    const auto file = e.dir.write("IN.X12", fx::join(fx837::prof5010(), "\r\n"));
    gui::Script sc;
    sc.expectDialog("X12 File Information")
        .press("Select a File")
        .pickFile(file.string())
        .inspect("tree", [](gui::Dialog& d) {
            auto* t = static_cast<gui::Tree*>(d.find("Tree"));
            // An ASSERT inside a lambda leaves only the lambda: it protects the lines below from a
            // null tree, while the script itself goes on.
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->nodes().at(1).text, "IN.X12");
            int clm = 0;
            // Each comparison adds 0 or 1, so clm counts the nodes of claim segments. There are
            // four, one for each claim, although the file has three items.
            for (const auto& n : t->nodes()) clm += n.text.starts_with("CLM PAT");
            EXPECT_EQ(clm, 4);
        })
        .selectNode("SBR", "Tree")
        .press("Exit");
    e.play(sc);
    ui::CTLD47300(e.s);
    e.kit->expectFinished();

    // The de-identifier is a second screen with its own script, played only after the first was
    // checked as finished. It asks for nothing but the source file, since no copy exists yet.
    gui::Script de;
    de.pickFile(file.string());
    e.play(de);
    ui::CTLD49200(e.s);
    e.kit->expectFinished();
    // The copy takes the source's name with "DI_" in front and lies in the same folder, so the
    // source IN.X12 is not overwritten.
    const std::string copy = zq::platform::readFile(e.dir.path / "DI_IN.X12");
    EXPECT_EQ(copy.find("SMITH"), std::string::npos);

    // An existing copy: "No" leaves it as it was.
    e.dir.write("DI_IN.X12", "old");
    gui::Script again;
    again.pickFile(file.string()).answer("No", "Replace DI_IN.X12?");
    e.play(again);
    ui::CTLD49200(e.s);
    e.kit->expectFinished();
    EXPECT_EQ(zq::platform::readFile(e.dir.path / "DI_IN.X12"), "old");
}

// Mode 103: each claim's detail as pages of the open document; qpdf checks
// the file and pdftotext reads the claims back.
TEST(Claims837Screens, PdfReportThroughTheWriter) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    zq::forms::PdfDocument pdf;
    // The caller owns the document: it opens and closes it, and the viewer only adds pages through
    // the pointer. That is why mode 103 needs no destination here.
    pdf.open(e.dir.path / "claims.pdf");
    ViewerResult r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 103, .pdf = &pdf});
    EXPECT_FALSE(r.failed);
    const int pages = pdf.pageCount();
    // The file has to be closed before qpdf and pdftotext read it from disk; the page count is
    // taken from the document while it is still open.
    pdf.close();
    const auto pdftotext = zq::platform::findProgram("pdftotext");
    // A missing tool fails the test instead of skipping it, so pdftotext and qpdf must be
    // installed wherever it runs.
    ASSERT_FALSE(pdftotext.empty());
    const auto qpdf = zq::platform::findProgram("qpdf");
    ASSERT_FALSE(qpdf.empty());
    EXPECT_EQ(zq::platform::runProgram(qpdf, {"--check", "claims.pdf"}, e.dir.path, true).exitCode, 0);
    zq::platform::runProgram(pdftotext, {"-layout", "claims.pdf", "claims.txt"}, e.dir.path, true);
    const std::string text = zq::platform::readFile(e.dir.path / "claims.txt");
    EXPECT_GE(pages, 3) << text;   // a page a claim, then the raw view the viewer adds
    // The first thing printed must be the heading of claim 1. On empty text both sides are npos
    // and this passes, but the loop below then fails.
    EXPECT_EQ(text.find("Claim # :1"), text.find_first_not_of(" \n"));
    // "Claim # :" numbers the items: PAT004 is the fourth claim of the file but stands under
    // number 3, because PAT002 and PAT003 share number 2.
    for (const char* want : {"Claim # :1", "Claim ID : PAT001", "Claim # :3", "Claim ID : PAT004", "Subscriber: MARY JONES"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
}

// "Load 997/999": an acknowledgement of another file leaves the lines as
// they were; the file's own puts its first note after column 32.
TEST(Claims837Screens, LoadAcknowledgement) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    // AK1 names the group being acknowledged. This one names 55 while the file's group is 1, so
    // nothing matches and the message names batch 1.
    const auto other = e.dir.write("OTHER.997", fx::join(fx::interchange(9, {fx::set("997", "1", {"AK1*HC*55", "AK9*A*1*1*1"})})));
    // AK1 and AK2 name the file's own group 1 and set 0001. AK3 reports the CLM at segment 35 of
    // that set with code 8, data element errors, and AK5 rejects the set.
    const auto own = e.dir.write("OWN.997", fx::join(fx::interchange(9, {fx::set("997", "1",
        {"AK1*HC*1", "AK2*837*0001", "AK3*CLM*35**8", "AK5*R*5", "AK9*R*1*1*0"})})));
    gui::Script sc;
    sc.expectDialog("View X12 837 Version 5010")
        .press("Load 997/999").pickFile(other.string())
        .expectMessage("The 997/999 for batch 1 was not found in this file.")
        .inspect("unchanged", [](gui::Dialog& d) {
            // Without a note the row still ends in its claim id, so nothing was appended by the
            // acknowledgement that did not match.
            EXPECT_TRUE(browseRows(d, "Claim").at(0).ends_with("PAT001"));
        })
        .press("Load 997/999").pickFile(own.string())
        .inspect("notes", [](gui::Dialog& d) {
            auto rows = browseRows(d, "Claim");
            // substr(32) drops the 32 characters of the listing line itself and leaves the note; a
            // row shorter than that would throw. The blank at the end is part of the text
            // expected.
            EXPECT_EQ(rows.at(0).substr(32), "No Errors Noted ");
            // The error goes to the second row because segment 35 lies in JONES's item. The other
            // items of the same rejected set are judged by their own segments, as the first row
            // shows.
            EXPECT_EQ(rows.at(1).substr(32), "Segment Error Segment has data element errors");
        })
        .press("Exit");
    e.play(sc);
    CTLD39400(e.s, {.file = "CLAIMS.837", .mode = kViewAsk});
    e.kit->expectFinished();
}

// Modes 110 and 111: a file per claim item in DESTINATIONFOLDER; existing
// files stay unless OW is given.
TEST(Claims837Screens, ClaimFilesPerItem) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    std::filesystem::create_directories(e.dir.path / "OUT");
    // The third parameter is the destination folder, taken relative to the session's folder, and
    // the fourth holds the options, left empty here.
    ViewerResult r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 110, .params = {"", "", "OUT", "", ""}});
    for (const char* f : {"PAT001.837", "PAT002.837", "PAT004.837"}) {
        ASSERT_TRUE(std::filesystem::exists(e.dir.path / "OUT" / f)) << f << r.text;
        LoadResult back = loadFile(e.dir.path / "OUT" / f);
        EXPECT_TRUE(back.whole()) << back.report();
    }
    // "old" is no X12, so the later checks can tell an untouched file from a rewritten one.
    e.dir.write("OUT/PAT001.276", "old");
    CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 111, .params = {"", "", "OUT", "", ""}});
    EXPECT_EQ(zq::platform::readFile(e.dir.path / "OUT" / "PAT001.276"), "old");
    // An existing file holds back only its own item: PAT001.276 is kept, and the items after it
    // are still written.
    EXPECT_TRUE(std::filesystem::exists(e.dir.path / "OUT" / "PAT004.276"));
    CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 111, .params = {"", "", "OUT", "OW", ""}});
    EXPECT_TRUE(loadFile(e.dir.path / "OUT" / "PAT001.276").whole());
}

// Mode 114: one HL7-style message for every claim item, named after the
// loaded file; an existing one stays unless OW is given.
TEST(Claims837Screens, Hl7FileForAllClaims) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    std::filesystem::create_directories(e.dir.path / "OUT");
    ViewerResult r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 114, .params = {"", "", "OUT", "", ""}});
    const auto file = e.dir.path / "OUT" / "CLAIMS.hl7";
    ASSERT_TRUE(std::filesystem::exists(file)) << r.text;
    const std::string hl7 = zq::platform::readFile(file);
    // These eight characters are MSH, the file's segment, element and component separators, and a
    // line break.
    EXPECT_EQ(hl7.substr(0, 8), "MSH~*:\r\n");
    EXPECT_NE(hl7.find("PID*1\r\n~"), std::string::npos);
    EXPECT_NE(hl7.find("PID*3\r\n~"), std::string::npos);
    // PID counts items, not claims: four claims under three subscribers give PID*1 to PID*3.
    EXPECT_EQ(hl7.find("PID*4"), std::string::npos);
    e.dir.write("OUT/CLAIMS.hl7", "old");
    CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 114, .params = {"", "", "OUT", "", ""}});
    EXPECT_EQ(zq::platform::readFile(file), "old");
    CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 114, .params = {"", "", "OUT", "OW", ""}});
    // With OW the same input gives the same bytes again, so the message must hold nothing that
    // changes between runs, such as the time.
    EXPECT_EQ(zq::platform::readFile(file), hl7);
}

// The claim dialog's "Create 837" and "Create 276": the picker proposes the
// claim id's name; an existing file is replaced only after Yes.
TEST(Claims837Screens, ClaimDialogCreatesFiles) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    // This file must exist before the viewer starts, since it is what makes "Create 276" ask.
    // "Create 837" gets a new name and so no question.
    const auto old276 = e.dir.write("PAT004.276", "old");
    gui::Script sc;
    sc.expectDialog("View X12 837 Version 5010")
        .pick("BROWN", "Claim").press("Select")
        .expectDialog(" Claim Data ")
        .press("Create 837").pickFile((e.dir.path / "PAT004.837").string())
        .press("Create 276").pickFile(old276.string())
        .answer("No", "PAT004.276 already exists. Overwrite it?")
        .press("Create 276").pickFile(old276.string())
        .answer("Yes", "PAT004.276 already exists. Overwrite it?")
        .press("Exit")
        .press("Exit");
    e.play(sc);
    CTLD39400(e.s, {.file = "CLAIMS.837", .mode = kViewAsk});
    e.kit->expectFinished();
    LoadResult one = loadFile(e.dir.path / "PAT004.837");
    EXPECT_TRUE(one.whole()) << one.report();
    const std::string text = zq::platform::readFile(e.dir.path / "PAT004.837");
    // BROWN's copy carries the billing provider of its own item, the second one of the file, and
    // none of the first subscriber's claims.
    EXPECT_NE(text.find("SECOND CLINIC"), std::string::npos);
    EXPECT_EQ(text.find("PAT001"), std::string::npos);
    // "old" would not load as whole X12, so this proves that the Yes given after the No did
    // replace the file.
    EXPECT_TRUE(loadFile(old276).whole());
}

// A file without HL 22: "No Claims Detected", and the buttons act on no item.
TEST(Claims837Screens, NoClaimsDetected) {
    Env e;
    // The set has a billing provider level (HL 20) but no subscriber level (HL 22), and items are
    // built from the latter.
    e.dir.write("EMPTY.837", fx::join(fx837::wrap({"BHT*0019*00*1*20230101*1200*CH", "NM1*41*2*S*****46*S1",
                                                   "HL*1**20*1", "NM1*85*2*CLINIC*****XX*1"}, "5010")));
    gui::Script sc;
    sc.expectDialog("View X12 837 Version 5010")
        .inspect("lines", [](gui::Dialog& d) {
            EXPECT_EQ(browseRows(d, "Claim"), std::vector<std::string>{"No Claims Detected"});
        })
        .press("Select")
        .press("Create 276")
        .press("Exit");
    e.play(sc);
    CTLD39400(e.s, {.file = "EMPTY.837", .mode = kViewAsk});
    e.kit->expectFinished();
    // claimstatus.276 is the name used when a claim id cannot serve as a file name. With no item
    // the id would be empty, so a request written by mistake would appear here.
    EXPECT_FALSE(std::filesystem::exists(e.dir.path / "claimstatus.276"));
}

// The claim dialog's batch modes return the claim's text or conversion.
TEST(Claims837Screens, ClaimBatchModes) {
    Env e;
    LoadResult r = loadBytes(fx::join(fx837::prof5010()), "c.837");
    ItemIndex index = CTL39400C(r.segments, ItemKind::Set);
    Fields837 f(r.segments, index, ItemKind::Set);
    // Item 2, claim 2 within it, mode 100: JONES's second claim, which is PAT003. The call is kept
    // and only its mode changes below.
    ui::ClaimCall c{e.s, f, 2, 2, 100};
    EXPECT_NE(ui::CTLD39403(c).find("Claim ID : PAT003\r\n"), std::string::npos);
    c.mode = 111;
    // In the batch modes the result comes back as a string and not as a file, so it goes straight
    // to loadBytes.
    EXPECT_TRUE(loadBytes(ui::CTLD39403(c), "c.276").whole());
    c.mode = 110;
    EXPECT_NE(ui::CTLD39403(c).find("CLM*PAT003"), std::string::npos);
    c.mode = 114;
    // The claim comes from item 2, but the message is made for it alone, so its PID starts at 1.
    EXPECT_EQ(ui::CTLD39403(c), "MSH~*:\r\nPID*1\r\n~");
}

// Modes 105-108: the CMS-1500 form of every claim on the printer, as text,
// as test.pdf and on screen; mode 103 with IC: one PDF per claim item,
// named by its claim id, an existing one kept without OW.
TEST(Claims837Screens, FormRenderingsAndOnePdfPerClaim) {
    Env e;
    e.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    gui::Script sc;
    // Only mode 108 opens dialogs. The script is queued now, passes unused through modes 105 to
    // 107, and is checked as finished after 108.
    sc.expectDialog("Select Format").press("BMP").expectDialog("test").press("Exit");
    e.play(sc);
    e.kit->screen = {1280, 1024};
    ViewerResult r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 105});
    EXPECT_FALSE(r.failed) << r.text;
    ASSERT_EQ(e.kit->printJobs().size(), 1u);
    EXPECT_EQ(e.kit->printJobs()[0].pages.size(), 4u);   // four claims of one page

    r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 106});
    // Each form is 72 lines of text, so four claims give 288 line ends; a form that grew or lost a
    // line would shift all forms after it.
    EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '\n'), 4 * 72);
    EXPECT_NE(r.text.find("SMITH, JOHN Q."), std::string::npos) << r.text;

    r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 107, .pdfReaders = {"true"}});
    EXPECT_TRUE(std::filesystem::exists(e.dir.path / "test.pdf")) << r.text;

    r = CTLD39400(e.s, {.file = "CLAIMS.837", .mode = 108});
    e.kit->expectFinished();
    EXPECT_EQ(e.kit->pictures().size(), 2u);

    // Without a display the printer and the screen say so.
    Env quiet;
    quiet.dir.write("CLAIMS.837", fx::join(fx837::prof5010()));
    r = CTLD39400(quiet.s, {.file = "CLAIMS.837", .mode = 105});
    // The failure comes back in the result's text and not in a message box, which could not be
    // shown without a display.
    EXPECT_NE(r.text.find("<ERROR> The CMS-1500 printing needs a display."), std::string::npos) << r.text;

    // Mode 103 without an open document and without IC writes nothing.
    r = CTLD39400(quiet.s, {.file = "CLAIMS.837", .mode = 103, .params = {"", "", "", "", ""}});
    EXPECT_NE(r.text.find("<ERROR>"), std::string::npos) << r.text;

    std::filesystem::create_directories(quiet.dir.path / "OUT");
    // The existing file belongs to the last item, so the first two PDFs are written before the run
    // meets it.
    quiet.dir.write("OUT/PAT004.pdf", "old");
    r = CTLD39400(quiet.s, {.file = "CLAIMS.837", .mode = 103, .params = {"", "", "OUT", "IC", ""}});
    EXPECT_EQ(zq::platform::readFile(quiet.dir.path / "OUT" / "PAT004.pdf"), "old");
    EXPECT_NE(r.text.find("PAT004.pdf exists; not replaced."), std::string::npos) << r.text;
    // Options are combined in one parameter, separated by a comma. PAT001 and PAT002 exist from
    // the run before, so OW now replaces all three files.
    r = CTLD39400(quiet.s, {.file = "CLAIMS.837", .mode = 103, .params = {"", "", "OUT", "OW,IC", ""}});
    const auto pdftotext = zq::platform::findProgram("pdftotext");
    ASSERT_FALSE(pdftotext.empty());
    for (const char* f : {"PAT001", "PAT002", "PAT004"}) {
        const std::string pdf = std::string(f) + ".pdf", txt = std::string(f) + ".txt";
        ASSERT_TRUE(std::filesystem::exists(quiet.dir.path / "OUT" / pdf)) << f << r.text;
        // The tool runs inside OUT, so the bare file names resolve there and the text lands beside
        // its PDF. PAT004 passes only if "old" was replaced by a real PDF.
        zq::platform::runProgram(pdftotext, {"-layout", pdf, txt}, quiet.dir.path / "OUT", true);
        const std::string text = zq::platform::readFile(quiet.dir.path / "OUT" / txt);
        EXPECT_NE(text.find(std::string("Claim ID : ") + f), std::string::npos) << text;
        EXPECT_EQ(text.find("ISA*"), std::string::npos);   // no raw view with IC
    }
}
