// The remittance and acknowledgement viewers through the viewer shell: the
// 835 listing with its "Remittance Data" dialog, the 997/999, 864, 277 and
// 271 dialogs (scripted kit), and their batch modes (no dialog, text or
// files).
#include <gtest/gtest.h>

#include "forms/pdf/writer.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/process.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "x12in/loader.hpp"
#include "x12in/tests/fixtures835.hpp"
#include "x12in/tests/screen_env.hpp"
#include "x12in/viewer.hpp"

using namespace zq::x12in;
namespace gui = zq::platform::gui;

namespace {

using Env = fx::ScreenEnv;

// Collects the first column of every row in the named list, so a test can look for a line wherever
// it stands. The cast is unchecked, so the id must belong to a Browse; when find gives null, the
// loop condition stops at once and the vector comes back empty.
std::vector<std::string> browseRows(gui::Dialog& d, const std::string& id) {
    auto* b = static_cast<gui::Browse*>(d.find(id));
    std::vector<std::string> out;
    for (std::size_t i = 0; b && i < b->rowCount(); ++i) out.push_back(b->row(i).at(0));
    return out;
}

// Matches a substring anywhere in the session's log. Lines from earlier calls on the same session
// can match too, so a test that makes several calls has to look for texts that differ from call to
// call.
bool logHas(zq::platform::Session& s, const std::string& text) {
    for (const std::string& l : s.log().lines())
        if (l.find(text) != std::string::npos) return true;
    return false;
}

std::string file(const std::string& st01, const fx::Segs& body) {
    fx::Segs s = fx::interchange(1, {fx::set(st01, "0001", body)});
    // ISA and GS come first, so index 2 is the ST. It is rewritten with just the set id and
    // control number, which drops the version 005010X222A1 that the fixture's own ST carries and
    // that belongs to an 837.
    s[2] = "ST*" + st01 + "*0001";
    return fx::join(s);
}

}  // namespace

TEST(Remit835Screens, ListingRemittanceDataAndSearch) {
    Env e;
    e.dir.write("REMIT.835", fx::join(fx835::file()));
    gui::Script sc;
    sc.expectDialog("View X12 835 Version 5010")
        .expectRows(3, "Remittance Items")
        .inspect("rows", [](gui::Dialog& d) {
            EXPECT_EQ(browseRows(d, "Remittance Items").at(1), "2     RICHARD ROE                     80.00      0.00       80.00");
        })
        .expectButton("Export", true)
        .pick("RICHARD", "Remittance Items")
        .press("Select")
        .expectDialog("Remittance Data")
        .inspect("view 1", [](gui::Dialog& d) {
            auto rows = browseRows(d, "Remittance Data Detail");
            EXPECT_NE(std::find(rows.begin(), rows.end(), "Patient Claim Control Number = PCN2"), rows.end());
        })
        .press("Change View")
        .inspect("view 2", [](gui::Dialog& d) {
            EXPECT_EQ(browseRows(d, "Remittance Data Detail").front(), "Transaction Handle Code : I");
        })
        .press("EOB")
        .press("Print")
        .press("Exit")
        .press("Search").expectDialog("Search").set("Find:", "nobody").press("Find")
        .expectMessage("nobody Not Found")
        .press("Search").expectDialog("Search").set("Find:", "-150").press("Find")
        .inspect("found", [](gui::Dialog& d) {
            // current() counts from 0, so 2 is the third claim, whose row holds the amount. The
            // miss on "nobody" has to leave the listing open for this second search.
            EXPECT_EQ(static_cast<gui::Browse*>(d.find("Remittance Items"))->current(), 2u);
        })
        .press("Print All")
        .press("EOB All")
        .press("Exit");
    // play builds the kit from the script and hangs it on the session, so it has to run before the
    // viewer call, which works through the steps in order. The print jobs are read from this same
    // kit afterwards.
    e.play(sc);
    CTLD39400(e.s, {.file = "REMIT.835", .mode = kViewAsk});
    e.kit->expectFinished();
    // the claim's EOB (landscape) and data sheet, then every claim on its own pages
    const auto& jobs = e.kit->printJobs();
    // Jobs stand in the order of the button presses: EOB, Print, Print All, EOB All. The size is
    // asserted, not just expected, because jobs[0] to jobs[3] are indexed below.
    ASSERT_EQ(jobs.size(), 4u);
    EXPECT_EQ(jobs[0].job.title, "Preview EOB.");
    EXPECT_TRUE(jobs[0].job.landscape);
    EXPECT_EQ(jobs[1].job.title, "Preview Remittance Data Sheet.");
    EXPECT_EQ(jobs[1].pages.size(), 1u);
    EXPECT_GE(jobs[2].pages.size(), 3u);   // a claim starts a page
    EXPECT_EQ(jobs[3].pages.size(), 3u);
    bool found = false;
    for (const std::string& t : jobs[1].pages[0].texts()) found |= t.find("Patient Claim Control Number = PCN2") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST(Remit835Screens, AcknowledgementAndResponseDialogs) {
    Env e;
    // AK3 names the rejected segment: NM1, position 8, loop 2010BA. The dialog has to turn these
    // three elements into "1) In Segment 8, Loop 2010BA, the NM1".
    e.dir.write("ACK.997", file("997", {"AK1*HC*17", "AK2*837*0001", "AK3*NM1*8*2010BA*8", "AK4*3*1035*1",
                                        "AK5*R*5", "AK9*R*1*1*0"}));
    e.dir.write("MSG.864", file("864", {"BMG*00*T", "MIT*1*QUARTERLY NOTICE", "MSG*HELLO"}));
    // The listing row draws on two segments: DOE JOHN from NM1 and 150 from the fourth element of
    // STC. PCN1 from TRN is looked for in the detail dialog.
    e.dir.write("STAT.277", file("277", {"BHT*0010*08*1*20230110*1200*DG", "HL*1**22*0",
                                         "NM1*IL*1*DOE*JOHN", "TRN*2*PCN1", "STC*F1:65*20230108**150"}));
    e.dir.write("ELIG.271", file("271", {"BHT*0022*11*1*20230110*1319", "HL*1**20*1", "HL*2*1*22*0",
                                         "NM1*IL*1*DOE*JOHN****MI*M100", "EB*1*IND*30**GOLD PLAN"}));
    gui::Script sc;
    sc.expectDialog("997/999 Acknowledgement")
        .inspect("errors", [](gui::Dialog& d) {
            auto rows = browseRows(d, "Error Information");
            EXPECT_NE(std::find(rows.begin(), rows.end(), "1) In Segment 8, Loop 2010BA, the NM1"), rows.end());
        })
        .press("Exit")
        .expectDialog("View X12 864")
        .press("Exit")
        .expectDialog("View X12 277")
        .expectRow(1, "DOE JOHN                        150", "Response")
        .press("Select")
        .expectDialog("X12 277 Response Data")
        .inspect("detail", [](gui::Dialog& d) {
            auto rows = browseRows(d, "X12 277 Response Data");
            EXPECT_NE(std::find(rows.begin(), rows.end(), "      Claim Trace Reference ID : PCN1"), rows.end());
        })
        .press("Exit")
        .press("Exit")
        .expectDialog("View X12 271")
        .expectRow(1, "DOE JOHN", "Eligibility Response")
        .press("Select")
        .expectDialog("Eligibility Data Detail")
        .inspect("detail", [](gui::Dialog& d) {
            auto rows = browseRows(d, "Eligibility Data Detail");
            EXPECT_NE(std::find(rows.begin(), rows.end(), "Plan Description : GOLD PLAN"), rows.end());
        })
        .press("Exit")
        .press("Exit");
    e.play(sc);
    // All four calls share one kit, so the files must be opened in the order in which the script
    // expects their dialogs.
    for (const char* f : {"ACK.997", "MSG.864", "STAT.277", "ELIG.271"}) CTLD39400(e.s, {.file = f, .mode = kViewAsk});
    e.kit->expectFinished();
}

// "Format" of the 835 and 277 listings: the report writer over the
// listing's own batch text, in the format chosen.
TEST(Remit835Screens, FormatWritesTheListingReport) {
    Env e;
    e.dir.write("REMIT.835", fx::join(fx835::file()));
    e.dir.write("STAT.277", file("277", {"BHT*0010*08*1*20230110*1200*DG", "HL*1**22*0",
                                         "NM1*IL*1*DOE*JOHN", "TRN*2*PCN1", "STC*F1:65*20230108**150"}));
    const auto text = e.dir.path / "remit.txt";
    const auto rtf = e.dir.path / "status.rtf";
    gui::Script sc;
    sc.expectDialog("View X12 835 Version 5010")
        .press("Format").expectDialog("Select Format").press("Text")
        .pickFile(text.string())
        .press("Exit")
        .expectDialog("View X12 277")
        .press("Format").expectDialog("Select Format").press("RTF")
        .pickFile(rtf.string())
        .press("Exit");
    e.play(sc);
    ViewerCall call{.file = "REMIT.835", .mode = kViewAsk};
    // true is the Unix program that does nothing and reports success. Naming it as both text
    // editor and word processor keeps a report from opening in a real program during the run.
    call.textEditors = call.wordProcessors = {"true"};
    CTLD39400(e.s, call);
    call.file = "STAT.277";
    CTLD39400(e.s, call);
    e.kit->expectFinished();
    const std::string t = zq::platform::readFile(text);
    EXPECT_TRUE(t.starts_with("X12 Report\r\n")) << t.substr(0, 100);
    EXPECT_NE(t.find("RICHARD ROE"), std::string::npos);
    const std::string r = zq::platform::readFile(rtf);
    EXPECT_TRUE(r.starts_with("{\\rtf1")) << r.substr(0, 100);
    EXPECT_NE(r.find("DOE"), std::string::npos);
}

// Batch modes: text without a dialog, files for mode 113, refusals.
TEST(Remit835Screens, BatchModes) {
    fx::TempDir dir;
    // No kit is set on this session, unlike in the screen tests, so a batch mode has no scripted
    // dialog to lean on.
    zq::platform::Session s(dir.path, dir.path);
    dir.write("REMIT.835", fx::join(fx835::file()));
    ViewerResult r = CTLD39400(s, {.file = "REMIT.835", .mode = kFormatText});
    // Claim 2 alone is billed at 80.00, so a total of $80.00 over three claims means that the
    // other two cancel out. The sum has to take the negative claim with its sign.
    EXPECT_NE(r.text.find("3 claims  Billed = $80.00   Paid = $0.00\r\n"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("Claim # :3\r\n"), std::string::npos);

    std::filesystem::create_directories(dir.path / "out");
    // The third parameter is the output folder, the fourth asks for one file per claim, and the
    // fifth is the base name of the joined output. With IC the files take the claim control
    // numbers, as in PCN1.835; without it the next call aims at R.835.
    r = CTLD39400(s, {.file = "REMIT.835", .mode = kClaimFilesJoined, .params = {"835", "REMIT.835", "out", "IC", "R"}});
    for (const char* f : {"PCN1.835", "PCN2.835", "PCN3.835"})
        EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / f)) << f << " " << r.text;
    EXPECT_NE(r.text.find(" Individual Claims = ON "), std::string::npos);
    // Without IC and without OW over an existing output: nothing written over it.
    zq::platform::writeFileAtomic(dir.path / "out" / "R.835", "keep");
    r = CTLD39400(s, {.file = "REMIT.835", .mode = kClaimFilesJoined, .params = {"835", "REMIT.835", "out", "", "R"}});
    EXPECT_NE(r.text.find("Error: R.835 File Exists"), std::string::npos) << r.text;
    EXPECT_EQ(zq::platform::readFile(dir.path / "out" / "R.835"), "keep");

    r = CTLD39400(s, {.file = "REMIT.835", .mode = 110});
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(logHas(s, "276 cannot be created from an 835."));

    dir.write("ELIG.271", file("271", {"BHT*0022*11*1*20230110*1319", "HL*1**20*1", "HL*2*1*22*0",
                                       "NM1*IL*1*DOE*JOHN****MI*M100"}));
    for (int mode : {100, 101, 102}) {
        r = CTLD39400(s, {.file = "ELIG.271", .mode = mode});
        EXPECT_NE(r.text.find("DOE JOHN"), std::string::npos) << mode;
    }
    r = CTLD39400(s, {.file = "ELIG.271", .mode = 111});
    // The refusal from mode 110 is in the same log, but it names 276, so it cannot satisfy this
    // check.
    EXPECT_TRUE(logHas(s, "270 or 271 cannot be created from a 835."));
}

// Mode 103: the listing and each claim's detail as pages of the open
// document; qpdf checks the file and pdftotext reads the claims back.
TEST(Remit835Screens, PdfReportThroughTheWriter) {
    fx::TempDir dir;
    zq::platform::Session s(dir.path, dir.path);
    dir.write("REMIT.835", fx::join(fx835::file()));
    zq::forms::PdfDocument pdf;
    pdf.open(dir.path / "remit.pdf");
    ViewerResult r = CTLD39400(s, {.file = "REMIT.835", .mode = kFormatPdf, .pdf = &pdf});
    EXPECT_FALSE(r.failed);
    // The count is taken while the document is still open. close has to come before the outside
    // programs run, because they read the finished file from disk.
    const int pages = pdf.pageCount();
    pdf.close();
    const auto pdftotext = zq::platform::findProgram("pdftotext");
    // A machine without pdftotext or qpdf fails the test here instead of skipping it.
    ASSERT_FALSE(pdftotext.empty());
    const auto qpdf = zq::platform::findProgram("qpdf");
    ASSERT_FALSE(qpdf.empty());
    EXPECT_EQ(zq::platform::runProgram(qpdf, {"--check", "remit.pdf"}, dir.path, true).exitCode, 0);
    zq::platform::runProgram(pdftotext, {"-layout", "remit.pdf", "remit.txt"}, dir.path, true);
    const std::string text = zq::platform::readFile(dir.path / "remit.txt");
    EXPECT_GE(pages, 4) << text;   // the listing, a page a claim, then the raw view
    for (const char* want : {"X12 835 Remittance Report.", "Billed = $80.00", "Claim # :2",
                             "Patient Claim Control Number = PCN3"})
        EXPECT_NE(text.find(want), std::string::npos) << want;
}

// The export mode's batch path: type ACU hands the set to the caller's
// posting; without one it says the posting runs only there; an ODBC
// target that names no table does nothing.
TEST(Remit835Screens, ExportModeHandsTheSetToThePosting) {
    fx::TempDir dir;
    zq::platform::Session s(dir.path, dir.path);
    dir.write("REMIT.835", fx::join(fx835::file()));
    std::string seen;
    ViewerCall call{.file = "REMIT.835", .mode = kExport, .params = {"ACU", "", "", "", "", "state"}};
    // Plays the part of the conversion's posting. It records the set type, the number of ST
    // segments it can see and the sixth parameter, which gives "835 1 state". The text it returns
    // is appended to the mode's own two lines, so the result ends in posted<BR>.
    call.posting = [&](SetView& sv, std::string_view set) {
        int sets = 0;
        for (std::size_t i = 0; i < sv.segments.size(); ++i) sets += sv.segments.id(i) == "ST";
        seen = std::string(set) + " " + std::to_string(sets) + " " + sv.params.at(5);
        return std::string("posted<BR>");
    };
    ViewerResult r = CTLD39400(s, call);
    EXPECT_EQ(seen, "835 1 state");
    EXPECT_EQ(r.text, " Export Type : 835<BR> Export To : ACU<BR>posted<BR>");

    // The same call with no posting attached: the mode has to answer with a message and not call
    // an empty function.
    call.posting = nullptr;
    r = CTLD39400(s, call);
    EXPECT_NE(r.text.find("The posting of X12 835 data runs only in an X12 conversion."), std::string::npos)
        << r.text;
    // The fifth parameter is the ODBC target. R has no colon, so it cannot be split into a data
    // source and a table.
    call.params = {"ODBC", "", "", "", "R"};
    r = CTLD39400(s, call);
    EXPECT_NE(r.text.find("The ODBC target \"R\" is not data source:table."), std::string::npos) << r.text;
}
