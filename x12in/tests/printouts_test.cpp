// The viewers' print-outs ("Send to:", the segment dump, text lines, the
// 997 data sheet, the 864 report) and the report writer, through the
// scripted kit; the HTML read back by python3's parser, the RTF by unrtf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/pdf/writer.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "x12in/loader.hpp"
#include "x12in/rawview.hpp"
#include "x12in/tests/fixtures.hpp"
#include "x12in/tests/screen_env.hpp"
#include "x12in/ui/printouts.hpp"

using namespace zq::x12in;
using namespace zq::x12in::ui;
namespace gui = zq::platform::gui;
namespace fs = std::filesystem;

namespace {

using Env = fx::ScreenEnv;

// Binary mode keeps CR LF as written, which the checks on line ends rely on. A file that cannot be
// opened gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// Every text of every page of the kit's only print job.
std::vector<std::string> pageTexts(const gui::PrintedJob& j, std::size_t page) {
    std::vector<std::string> out;
    // Pages count from 0. at() throws if the page does not exist, so a print-out that is too short
    // fails the test instead of reading past the end.
    for (const gui::PrintOp& op : j.pages.at(page).ops)
        if (op.kind == gui::PrintOp::Kind::Text) out.push_back(op.text);
    return out;
}

// Compares whole texts, not parts of them, so leading blanks such as those before "Page :" must be
// given exactly.
bool has(const std::vector<std::string>& v, const std::string& t) {
    return std::find(v.begin(), v.end(), t) != v.end();
}

}  // namespace

// The dump works on raw text and a terminator; the model is optional and only adds the error
// notes.
TEST(SegmentDump, LinesNumbersAndErrorNotes) {
    const std::string longSeg = "NTE*" + std::string(195, 'A') + "~";   // 200 characters
    ASSERT_EQ(longSeg.size(), 200u);
    const std::string data = "ISA*1~\r\nGS*2~\r\nST*3~\r\n" + longSeg + "\r\nSE*4~";
    const std::vector<DumpLine> lines = dumpLines(data, '~', nullptr);
    // Seven lines: one each for ISA, GS and ST, three for the long NTE and one for SE. The CR LF
    // between segments is dropped, and the final terminator does not open an empty eighth line.
    ASSERT_EQ(lines.size(), 7u);
    // The first three lines carry no number, and counting starts with the fourth. The numbers
    // count lines, not segments: the NTE takes 1 to 3, so SE is 4 although it is the fifth
    // segment.
    EXPECT_EQ(lines[0].text, "    > ISA*1~");
    EXPECT_EQ(lines[2].text, "    > ST*3~");
    // 81, 81 and 38 characters, each numbered; only the last ends the segment
    EXPECT_EQ(lines[3].text, "1> " + longSeg.substr(0, 81));
    EXPECT_EQ(lines[4].text, "2> " + longSeg.substr(81, 81));
    EXPECT_EQ(lines[5].text, "3> " + longSeg.substr(162));
    EXPECT_FALSE(lines[3].endsSegment);
    EXPECT_FALSE(lines[4].endsSegment);
    EXPECT_TRUE(lines[5].endsSegment);
    EXPECT_EQ(lines[6].text, "4> SE*4~");

    // A line break that is the terminator stays on the line.
    const std::vector<DumpLine> nl = dumpLines("ISA*1\nGS*2\n", '\n', nullptr);
    // The newline that ends the text must not produce a third, empty line.
    ASSERT_EQ(nl.size(), 2u);
    EXPECT_EQ(nl[1].text, "    > GS*2\n");

    // Error notes of the model mark the line and follow it.
    LoadResult r = loadBytes(fx::join(fx::interchange(1, {fx::set("850", "1", {"BEG*00*SA*PO1**20230101"})})), "PO.X12");
    ASSERT_TRUE(r.x12);
    // Position 3 is the BEG, after ISA, GS and ST.
    r.segments.setSegmentNotes(3, {"Segment Not Expected"});
    r.segments.setElementNotes(3, {"Bad Date"});
    const std::string text = fx::join(fx::interchange(1, {fx::set("850", "1", {"BEG*00*SA*PO1**20230101"})}));
    // The text has to be the same interchange the model was loaded from, since the notes are found
    // by segment position.
    const std::vector<DumpLine> marked = dumpLines(text, '~', &r.segments);
    // the ISA takes two lines: BEG, the fourth segment, is on the fifth
    ASSERT_GT(marked.size(), 4u);
    // The two stars go in front of the usual label. The label is 2 because the BEG is on the fifth
    // line and the first three are not numbered.
    EXPECT_TRUE(marked[4].text.starts_with("**2> BEG*")) << marked[4].text;
    // Segment notes come first, then element notes, which are indented further.
    ASSERT_EQ(marked[4].notes.size(), 2u);
    EXPECT_EQ(marked[4].notes[0], "          - Segment Error : Segment Not Expected");
    EXPECT_EQ(marked[4].notes[1], "               - Element Error : Bad Date");
    // Neither a star nor a note may spill over to a neighbouring line, including the two lines of
    // the ISA.
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (i == 4) continue;
        EXPECT_TRUE(marked[i].notes.empty() && marked[i].text[0] != '*') << marked[i].text;
    }
}

// Runs the same dump to each target and then through the ways of backing out. The return value is
// true when something was written or printed.
TEST(SegmentDump, FilePrinterAndCancel) {
    Env e;
    fx::Segs body;
    for (int i = 0; i < 40; ++i) body.push_back("NTE*" + std::to_string(i));
    const fs::path file = e.dir.write("BIG.X12", fx::join(fx::interchange(1, {fx::set("850", "1", body)}), "\r\n"));
    LoadResult r = loadFile(file);
    ASSERT_TRUE(r.x12);

    // File: the numbered lines without page headers
    gui::Script sc;
    // The script answers the dialogs in the order they open: the target first, then the file name.
    sc.expectDialog("Send to:").press("File").pickFile((e.dir.path / "x12data.txt").string());
    e.play(sc);
    EXPECT_TRUE(CTL394PRTA(e.s, r.segments));
    // Fails if a scripted answer was left over, which would mean that an expected dialog did not
    // open.
    e.kit->expectFinished();
    const std::string out = slurp(e.dir.path / "x12data.txt");
    EXPECT_TRUE(out.starts_with("    > ISA*")) << out;
    EXPECT_NE(out.find("\r\n2> NTE*0~\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Page :"), std::string::npos);
    EXPECT_EQ(out.find("-----"), std::string::npos);
    EXPECT_TRUE(e.kit->printJobs().empty());

    // Printer: a rule after every segment, 50 rows a page, closing lines
    gui::Script pr;
    pr.expectDialog("Send to:").press("Printer");
    e.play(pr);
    EXPECT_TRUE(CTL394PRTA(e.s, r.segments));
    ASSERT_EQ(e.kit->printJobs().size(), 1u);
    const gui::PrintedJob& job = e.kit->printJobs()[0];
    EXPECT_EQ(job.job.title, "Preview X12 File.");
    // The 46 segments are ISA, GS, ST, 40 NTE, SE, GE and IEA. With a rule after each they need
    // more than one page of 50 rows, but fit on two.
    ASSERT_EQ(job.pages.size(), 2u);   // 46 segments: 92 rows
    const auto first = pageTexts(job, 0), last = pageTexts(job, 1);
    EXPECT_TRUE(has(first, "ANSI X12 837 File Printing (80 column segment dump)"));
    EXPECT_TRUE(has(first, "  File : " + file.string()));
    EXPECT_TRUE(has(first, "      Page :  1"));
    EXPECT_TRUE(has(first, "Continued on next page."));
    EXPECT_TRUE(has(first, std::string(80, '-')));
    EXPECT_TRUE(has(last, "      Page :  2"));
    EXPECT_TRUE(has(last, "End of X12 File Printing."));

    // Cancel, and a printer without resolution: nothing at all
    fs::remove(e.dir.path / "x12data.txt");
    gui::Script none;
    none.expectDialog("Send to:").press("Cancel")
        .expectDialog("Send to:").press("File").cancel()
        .expectDialog("Send to:").press("Printer");
    e.play(none);
    // A resolution of zero makes the third call fail after "Printer" was chosen; the first two
    // calls end in the dialogs.
    e.kit->printer.dpiX = e.kit->printer.dpiY = 0;
    EXPECT_FALSE(CTL394PRTA(e.s, r.segments));
    EXPECT_FALSE(CTL394PRTA(e.s, r.segments));
    EXPECT_FALSE(CTL394PRTA(e.s, r.segments));
    e.kit->expectFinished();
    // The job printed earlier is no longer listed, so this covers just the three calls above.
    EXPECT_TRUE(e.kit->printJobs().empty());
    EXPECT_FALSE(fs::exists(e.dir.path / "x12data.txt"));
}

// Three calls share one script: a print-out over two pages, a copy to the clipboard, and a list
// with nothing to print.
TEST(TextLinesPrint, PagesClipboardAndEmpty) {
    Env e;
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
    gui::Script sc;
    // The third answer is needed because the target is asked for even when the only line is empty;
    // the call gives up after that.
    sc.expectDialog("Send to:").press("Printer")
        .expectDialog("Send to:").press("Clipboard")
        .expectDialog("Send to:").press("Printer");
    e.play(sc);
    EXPECT_TRUE(CTL394PRTC(e.s, lines, "X12 277 Response", false));
    EXPECT_TRUE(CTL394PRTC(e.s, {"a & b", "<c>"}, "X12 277 Response", false));
    EXPECT_FALSE(CTL394PRTC(e.s, {""}, "X12 277 Response", false));   // one empty line prints nothing
    e.kit->expectFinished();
    // Each line ends with CR LF, the last one too, and & and < are copied as they are, without
    // HTML escapes.
    EXPECT_EQ(e.kit->clipboardText(), "a & b\r\n<c>\r\n");
    ASSERT_EQ(e.kit->printJobs().size(), 1u);
    const gui::PrintedJob& job = e.kit->printJobs()[0];
    EXPECT_EQ(job.job.title, "Preview X12 277 Response.");
    ASSERT_EQ(job.pages.size(), 2u);   // 56 rows a portrait page
    EXPECT_TRUE(has(pageTexts(job, 0), "Continued."));
    EXPECT_TRUE(has(pageTexts(job, 1), "line 57"));
    EXPECT_TRUE(has(pageTexts(job, 1), "End of X12 277 Response."));
}

// The data sheet needs both the file on disk and the loaded segments; good segments do not make up
// for a missing file.
TEST(AckDataSheet, NoErrorsAndMissingFile) {
    Env e;
    fx::Segs s = fx::interchange(1, {fx::set("997", "0001", {"AK1*HC*17", "AK9*A*1*1*1"})});
    // Segment 2 is the ST. It is replaced by one with just the set id and control number.
    s[2] = "ST*997*0001";
    const fs::path file = e.dir.write("ACK.997", fx::join(s));
    LoadResult r = loadFile(file);
    ASSERT_TRUE(r.x12);
    // An empty script: neither call may open a dialog, since this print-out goes to the printer
    // without asking for a target.
    e.play({});
    EXPECT_FALSE(CTL394PRTE(e.s, (e.dir.path / "GONE.997").string(), r.segments));
    EXPECT_TRUE(e.kit->printJobs().empty());
    EXPECT_TRUE(CTL394PRTE(e.s, file.string(), r.segments));
    ASSERT_EQ(e.kit->printJobs().size(), 1u);
    const gui::PrintedJob& job = e.kit->printJobs()[0];
    EXPECT_EQ(job.job.title, "Preview X12 997 Data Sheet.");
    const auto t = pageTexts(job, 0);
    EXPECT_TRUE(has(t, "ANSI X12 997 Acknowledgement Data Sheet"));
    // The set holds AK1 and AK9 but no AK3 or AK4, so there is nothing to count.
    EXPECT_TRUE(has(t, "Total Error Count = 0"));
    EXPECT_TRUE(has(t, "End of 997 Acknowledgement Data Sheet."));
}

// One hundred messages are more than two pages can hold, so the report has to carry on through a
// third.
TEST(Report864, GoesOnOverFurtherPages) {
    Env e;
    fx::Segs body{"BMG*00*TITLE", "MIT*1*REJECTS"};
    for (int i = 1; i <= 100; ++i) body.push_back("MSG*message " + std::to_string(i));
    fx::Segs s = fx::interchange(1, {fx::set("864", "0001", body)});
    const fs::path file = e.dir.write("TEXT.864", fx::join(s));
    LoadResult r = loadFile(file);
    ASSERT_TRUE(r.x12);
    e.play({});
    EXPECT_TRUE(CTL394PRTG(e.s, r.segments));
    ASSERT_EQ(e.kit->printJobs().size(), 1u);
    const gui::PrintedJob& job = e.kit->printJobs()[0];
    EXPECT_TRUE(job.job.landscape);
    // Two pages take 90 lines and three take 135; 100 messages with their headings fall in
    // between.
    ASSERT_EQ(job.pages.size(), 3u);   // 45 lines a page: nothing lost after the first
    EXPECT_TRUE(has(pageTexts(job, 0), "Continued."));
    EXPECT_TRUE(has(pageTexts(job, 2), "message 100"));
    // The closing line ends with the time of printing, which changes from run to run. It is
    // therefore compared up to "Printed:", which has() cannot do.
    bool closing = false;
    for (const std::string& t : pageTexts(job, 2))
        closing |= t.starts_with("End of 864 Report.     File:" + file.string() + "     Printed:");
    EXPECT_TRUE(closing);
}

namespace {

// python3's HTML parser: the text inside <PRE>, entities resolved.
std::string preText(const fs::path& html, const fs::path& out) {
    // The script writes the tag names on the first line and the text of PRE after it, so one
    // result shows both structure and content. latin-1 gives every byte a character, so reading
    // cannot fail on an odd byte.
    const std::string script =
        "import sys, html.parser\n"
        "class P(html.parser.HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(convert_charrefs=True); self.inpre=False; self.text=''; self.tags=[]\n"
        "    def handle_starttag(self, t, a):\n"
        "        self.tags.append(t)\n"
        "        if t == 'pre': self.inpre = True\n"
        "    def handle_endtag(self, t):\n"
        "        if t == 'pre': self.inpre = False\n"
        "    def handle_data(self, d):\n"
        "        if self.inpre: self.text += d\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='latin-1').read())\n"
        "open(sys.argv[2], 'w').write(' '.join(p.tags) + '\\n' + p.text)\n";
    const auto py = zq::platform::findProgram("python3");
    EXPECT_FALSE(py.empty());
    // Script and paths are separate arguments, so blanks or quotes in a path need no escaping.
    const auto run = zq::platform::runProgram(py, {"-c", script, html.string(), out.string()}, out.parent_path(), true);
    EXPECT_EQ(run.exitCode, 0) << run.error;
    return slurp(out);
}

std::string unrtfText(const fs::path& rtf, const fs::path& dir) {
    const fs::path out = dir / "unrtf.out";
    // unrtf writes to standard output: a small python3 wrapper catches it
    const auto py = zq::platform::findProgram("python3");
    // check=True makes the wrapper fail when unrtf does, so the exit code tested below also covers
    // unrtf itself.
    const auto run = zq::platform::runProgram(
        py, {"-c", "import subprocess,sys; open(sys.argv[2],'wb').write(subprocess.run(['unrtf','--text',sys.argv[1]],"
                   "capture_output=True,check=True).stdout)",
             rtf.string(), out.string()},
        dir, true);
    EXPECT_EQ(run.exitCode, 0) << "unrtf is not installed (scripts/setup.sh)";
    return slurp(out);
}

}  // namespace

// Writes one awkward string in three formats and has independent readers turn it back. Then it
// checks that every way of backing out leaves no file and no message.
TEST(ReportWriter, EscapedHtmlRtfTextAndCancel) {
    Env e;
    // Has the characters with a meaning in HTML (<, >, &, quotes) and in RTF (braces and
    // backslash), so a missing escape in either format changes what is read back.
    const std::string raw = "NM1*<script>alert(1)</script>*\"O'NEIL & {SONS}\\";
    // The command "true" accepts any arguments, does nothing and exits with 0, so no viewer opens
    // during the test.
    const ReportPrograms quiet{{"true"}, {"true"}, {"true"}, {"true"}};
    ReportView view;
    view.folder = e.dir.path.string();
    int asked = 0;
    // The writer passes a mode for the format: 101 for HTML, 102 for RTF, 103 for PDF. The view
    // returns finished markup, so escaping is its job; the writer adds the text around it.
    view.text = [&](int mode, zq::forms::PdfDocument*) -> std::string {
        ++asked;
        if (mode == 101) return zq::platform::htmlEscape(raw) + "<BR>";
        if (mode == 102) return rtfEscape(raw) + "\\par\r\n";
        return raw + "\r\n";
    };
    gui::Script sc;
    // Three files are picked and the fourth dialog, for the PDF, is cancelled. The two calls after
    // it have no answers left, so they must return without a file dialog.
    sc.pickFile((e.dir.path / "format.htm").string())
        .pickFile((e.dir.path / "format.rtf").string())
        .pickFile((e.dir.path / "format.txt").string())
        .cancel();
    e.play(sc);
    EXPECT_EQ(CTL394RPTA(e.s, ReportFormat::Html, view, quiet), "Format File " + (e.dir.path / "format.htm").string() + " Complete");
    EXPECT_EQ(CTL394RPTA(e.s, ReportFormat::Rtf, view, quiet), "Format File " + (e.dir.path / "format.rtf").string() + " Complete");
    // The message for the text format ends with CR LF, unlike those for HTML and RTF.
    EXPECT_EQ(CTL394RPTA(e.s, ReportFormat::Text, view, quiet),
              "Format File " + (e.dir.path / "format.txt").string() + " Complete\r\n");
    // Cancel in the file dialog or in "Select Format", and the batch modes: nothing
    EXPECT_EQ(CTL394RPTA(e.s, ReportFormat::Pdf, view, quiet), "");
    EXPECT_EQ(CTL394RPTA(e.s, std::nullopt, view, quiet), "");
    EXPECT_EQ(CTL394RPTA(e.s, ReportFormat::Text, view, quiet, 100), "");
    e.kit->expectFinished();
    // The view was asked once for each file written. The calls that gave up did so before any
    // content was built.
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(fs::exists(e.dir.path / "format.pdf"));

    const std::string parsed = preText(e.dir.path / "format.htm", e.dir.path / "parsed.txt");
    // The tag list is the proof of escaping: an unescaped <script> would show up in it as a tag of
    // its own.
    EXPECT_TRUE(parsed.starts_with("html head title body pre br hr br hr\n")) << parsed;   // no script tag
    // Finding the raw string again means each character was escaped exactly once; a second round
    // would leave entities such as &lt; in the text.
    EXPECT_NE(parsed.find(raw), std::string::npos) << parsed;

    const std::string rtf = unrtfText(e.dir.path / "format.rtf", e.dir.path);
    EXPECT_NE(rtf.find("X12 Report"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(raw), std::string::npos) << rtf;

    const std::string txt = slurp(e.dir.path / "format.txt");
    // The text file takes the string as it is, after the title, a rule of 60 dashes and an empty
    // line.
    EXPECT_TRUE(txt.starts_with("X12 Report\r\n" + std::string(60, '-') + "\r\n\r\n" + raw + "\r\n")) << txt;
    EXPECT_NE(txt.find("Generated - Date:"), std::string::npos);
}

// For a PDF the view draws into the document it is handed, and an outside program judges the file.
TEST(ReportWriter, PdfPassesQpdf) {
    Env e;
    ReportView view;
    view.text = [&](int mode, zq::forms::PdfDocument* pdf) -> std::string {
        EXPECT_EQ(mode, 103);
        // The document comes as a pointer that may be null, so drawing is guarded. The returned
        // text stays empty because the content is in the document.
        if (pdf) {
            pdf->newPage("LETTER", "P");
            pdf->setFont("Courier", 1, 10);
            pdf->atSay("CLP*PCN1*1*100*80", 750, 20, "B");
        }
        return {};
    };
    gui::Script sc;
    sc.pickFile((e.dir.path / "format.pdf").string());
    e.play(sc);
    // Success returns a message and cancelling an empty text, so a non-empty result means the file
    // was written. Only the fourth program entry is filled, the one for PDF.
    EXPECT_FALSE(CTL394RPTA(e.s, ReportFormat::Pdf, view, {{}, {}, {}, {"true"}}).empty());
    e.kit->expectFinished();
    const auto qpdf = zq::platform::findProgram("qpdf");
    ASSERT_FALSE(qpdf.empty());
    // qpdf exits with 0 when it finds neither errors nor warnings, so a file that is merely
    // repairable fails too.
    EXPECT_EQ(zq::platform::runProgram(qpdf, {"--check", (e.dir.path / "format.pdf").string()}, e.dir.path, true).exitCode, 0);
}
