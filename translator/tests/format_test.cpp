// Formatted X12 output and the FORMAT step: text, HTML and RTF goldens
// read back by xmllint and unrtf, the types, and bad input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "translator/console.hpp"
#include "translator/format.hpp"
#include "translator/tests/support.hpp"
#include "x12in/tests/fixtures.hpp"
#include "x12in/tests/fixtures837.hpp"
#include "x12in/viewer.hpp"

// Formats small X12 files in a temporary data directory and checks the report written, first by
// calling CTL52010C directly and then through whole command-file runs. Plain text is compared with
// the exact expected text, while HTML and RTF go through xmllint and unrtf, started by output(),
// to see that a reader gets the original characters back. po() and call() supply the shared source
// and request. Where a report carries a date, the fixed clock keeps it the same on each run. POSIX
// leaves the declaration of environ to the program, and posix_spawn() needs it to hand the
// environment on.
extern char** environ;

using namespace zq::translator;
using zq::translator::testing::DataDirectory;

namespace {

// Runs a program (argument list, no shell) with its standard output in a file.
std::string output(const std::string& name, const std::vector<std::string>& args, int* code = nullptr) {
    const auto program = zq::platform::findProgram(name);
    EXPECT_FALSE(program.empty()) << name << " is not installed (scripts/setup.sh)";
    char tmpl[] = "/tmp/zq_fmt_outXXXXXX";
    // mkstemp() replaces the X's in place, so tmpl must be a writable array; the resulting name is
    // needed again for reading and unlinking.
    const int fd = mkstemp(tmpl);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only descriptor 1 of the child goes to the file. Its error stream stays that of the test, so
    // parser warnings cannot mix with output that is compared exactly.
    posix_spawn_file_actions_adddup2(&fa, fd, 1);
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers are taken only once `all` is complete, because a later insertion could move the
    // strings and leave argv dangling. The list must end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    close(fd);
    // The exit code is -1 for a program ended by a signal and also for one that could not be
    // started, since status then keeps its initial -1, which does not read as a normal exit.
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string out = zq::platform::readFile(tmpl);
    unlink(tmpl);
    return out;
}

// The note holds an HTML tag, an ampersand, braces and an RTF control word, so the same source
// puts the escaping of both formats to the test.
std::string po() {
    return fx::join(fx::interchange(1, {fx::set("850", "1", {"NTE*<script>alert(1)</script> & {\\b bold}"})}));
}

FormatCall call(const DataDirectory& d, std::string dest, std::string type) {
    return {.source = "PO.X12", .destination = std::move(dest), .type = std::move(type), .dataDir = d.path(),
            .sourceDir = d.path(), .destinationDir = d.path()};
}

}  // namespace

TEST(FormatOutput, TextGolden) {
    // false gives a folder without the database tables; formatting needs only the source file.
    DataDirectory d(false);
    d.write("PO.X12", fx::join(fx::interchange(1, {fx::set("850", "1", {"BEG*00*SA*1"})})));
    const FormatResult r = CTL52010C(d.s(), call(d, "PO.TXT", "txt"), zq::translator::testing::fixedClock());
    EXPECT_EQ(r.status, "  Format Text Complete");
    EXPECT_FALSE(r.failed);
    // The ISA line is taken from the fixture that also built the input, so its padded fields need
    // not be repeated here.
    const std::string isa = fx::isa(1);
    // Numbering starts at the ST segment: ISA and GS have blanks in place of a number, ST is 1,
    // and the count runs on through GE and IEA to 5.
    EXPECT_EQ(d.read("PO.TXT"), "X12 Report\r\n" + std::string(60, '-') + "\r\n\r\n"
                                "       > - " + isa + "\r\n"
                                "       > - GS*HC*SENDER*RECEIVER*20230101*1200*1*X*005010X222A1\r\n"
                                "     1> - ST*850*1*005010X222A1\r\n"
                                "     2> - BEG*00*SA*1\r\n"
                                "     3> - SE*3*1\r\n"
                                "     4> - GE*1*1\r\n"
                                "     5> - IEA*1*000000001\r\n");
}

// The 837 text report is written as it is made: the file holds the
// viewer's whole text, every claim of a subscriber with two claims among it.
TEST(FormatOutput, TextOfAn837) {
    DataDirectory d(false);
    d.write("CL.837", fx::join(fx837::prof5010()));
    FormatCall c = call(d, "CL.TXT", "TXT");
    c.source = "CL.837";
    const FormatResult r = CTL52010C(d.s(), c, zq::translator::testing::fixedClock());
    EXPECT_EQ(r.status, "  Format Text Complete");
    EXPECT_FALSE(r.failed);
    zq::x12in::ViewerCall v;
    v.file = d.file("CL.837").string();
    v.mode = zq::x12in::kFormatText;
    v.quiet = true;
    // The expected body comes from the viewer itself, so this case checks what the report adds
    // around it (heading, rule, blank line, final CR LF) and that nothing is lost on the way to
    // the file.
    const std::string body = zq::x12in::CTLD39400(d.s(), v).text;
    const std::string text = d.read("CL.TXT");
    EXPECT_EQ(text, "X12 Report\r\n" + std::string(60, '-') + "\r\n\r\n" + body + "\r\n");
    const std::size_t two = text.find("Claim # :2\r\n");
    // PAT002 and PAT003 must both lie between the headings of claim entries 2 and 3. A missing
    // PAT002 would give npos and fail the next comparison.
    EXPECT_LT(two, text.find("Claim ID : PAT002"));
    EXPECT_LT(text.find("Claim ID : PAT002"), text.find("Claim ID : PAT003"));
    EXPECT_LT(text.find("Claim ID : PAT003"), text.find("Claim # :3\r\n"));

    // A destination that cannot be made: nothing written, the run told.
    c.destination = "NOFOLDER/CL.TXT";
    const FormatResult bad = CTL52010C(d.s(), c, zq::translator::testing::fixedClock());
    EXPECT_TRUE(bad.failed);
    // failed and written are separate results: the first tells that the run went wrong, the second
    // whether a report came out.
    EXPECT_FALSE(bad.written);
    EXPECT_NE(bad.status.find("cannot be written"), std::string::npos) << bad.status;
    EXPECT_FALSE(d.exists("NOFOLDER"));
}

TEST(FormatOutput, HtmlAndRtfReadBackWithTheirMarkupEscaped) {
    DataDirectory d(false);
    d.write("PO.X12", po());
    FormatResult r = CTL52010C(d.s(), call(d, "PO.HTM", "html"), zq::translator::testing::fixedClock());
    EXPECT_EQ(r.status, "  Format HTML Complete");
    const std::string html = d.read("PO.HTM");
    // The type was given in lower case here and in upper case for RTF; either is accepted.
    EXPECT_TRUE(html.starts_with("<HTML>\r\n<HEAD>\r\n<TITLE>X12 Formatted File.</TITLE>\r\n</HEAD>\r\n"));
    EXPECT_NE(html.find("<SMALL><I>Generated : 12/17/2026  10:11:12</I></SMALL><BR>"), std::string::npos);
    int code = -1;
    // With --noout only the exit code matters: 0 means that the parser got through the whole page.
    output("xmllint", {"--html", "--noout", d.file("PO.HTM").string()}, &code);
    EXPECT_EQ(code, 0);
    // A count of 0 shows that the tag in the note arrived as text and not as an element.
    EXPECT_EQ(output("xmllint", {"--html", "--xpath", "count(//script)", d.file("PO.HTM").string()}), "0\n");
    // string() resolves the entities, so the note must come back character for character.
    EXPECT_NE(output("xmllint", {"--html", "--xpath", "string(//body)", d.file("PO.HTM").string()})
                  .find("NTE*<script>alert(1)</script> & {\\b bold}"),
              std::string::npos);

    r = CTL52010C(d.s(), call(d, "PO.RTF", "RTF"), zq::translator::testing::fixedClock());
    EXPECT_EQ(r.status, "  Format RTF Complete");
    // Unescaped, the braces would open an RTF group and \b would switch to bold, and both would
    // vanish from the text that unrtf prints.
    const std::string text = output("unrtf", {"--text", d.file("PO.RTF").string()});
    EXPECT_NE(text.find("X12 Report"), std::string::npos);
    EXPECT_NE(text.find("NTE*<script>alert(1)</script> & {\\b bold}"), std::string::npos) << text;
    EXPECT_NE(text.find("Generated - Date:12/17/2026 Time:10:11:12"), std::string::npos);
}

TEST(FormatOutput, TypesAndBadInput) {
    DataDirectory d(false);
    d.write("PO.X12", po());
    d.write("NOTE.X12", "not x12\r\n");
    FormatResult r = CTL52010C(d.s(), call(d, "PO.DOC", "DOC"));
    // A type that is not known is answered by the status alone, before any destination file is
    // made.
    EXPECT_EQ(r.status, "  Format Not On File");
    EXPECT_FALSE(d.exists("PO.DOC"));
    // An 850 holds no claims to put on forms: nothing written, a failure.
    r = CTL52010C(d.s(), call(d, "PO.FRM", "FORMTXT"));
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.status.find("holds no 837 claims"), std::string::npos) << r.status;
    EXPECT_FALSE(d.exists("PO.FRM"));
    FormatCall bad = call(d, "NOTE.TXT", "TXT");
    bad.source = "NOTE.X12";
    r = CTL52010C(d.s(), bad);
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(d.exists("NOTE.TXT"));
    // The status names the segment that could not be read, so the user learns that the source is
    // no interchange.
    EXPECT_NE(r.status.find("ISA segment is unreadable"), std::string::npos);
}

// FORMAT after a run: INPATH= and OUTPATH= name the folders; a missing source
// is in the run text and the run does not complete.
TEST(FormatStep, InTheRun) {
    // Unlike the direct calls, a whole run needs the database tables, so the folder is made with
    // them.
    DataDirectory d;
    std::filesystem::create_directories(d.file("in"));
    std::filesystem::create_directories(d.file("out"));
    d.write("in/PO.X12", po());
    // The source is asked for as po.x12 though the file is PO.X12, so it must be found whatever
    // its case. The destination keeps the case written in the command.
    d.write("fmt.cmd", "INPATH=" + d.file("in").string() + "\r\nOUTPATH=" + d.file("out").string() +
                           "\r\nFORMAT po.x12,po.htm,HTML\r\n");
    RunResult r = zq::translator::testing::runCommandFile(d.s(), "fmt.cmd");
    EXPECT_TRUE(r.completed()) << r.text;
    EXPECT_TRUE(d.exists("out/po.htm"));

    // Without INPATH= and OUTPATH= this run also shows that a failed FORMAT leaves no empty
    // destination behind.
    d.write("gone.cmd", "FORMAT gone.x12,gone.txt,TXT\r\n");
    r = zq::translator::testing::runCommandFile(d.s(), "gone.cmd");
    EXPECT_FALSE(r.completed());
    EXPECT_NE(r.text.find("gone.x12 Source File Not Present."), std::string::npos) << r.text;
    EXPECT_FALSE(d.exists("gone.txt"));
}

// FORMAT ...,FORMTXT in a run: the CMS-1500 text form of every claim of the
// 837 (72 lines a claim, CR LF), the body only, and the run completes.
TEST(FormatStep, FormTextOfAn837) {
    DataDirectory d;
    std::filesystem::create_directories(d.file("in"));
    std::filesystem::create_directories(d.file("out"));
    d.write("in/claims.837", fx::join(fx837::prof5010()));
    // The blanks around the commas and the lower-case type are deliberate: they must be trimmed,
    // or the file would not be named claims.frm.
    d.write("frm.cmd", "INPATH=" + d.file("in").string() + "\r\nOUTPATH=" + d.file("out").string() +
                           "\r\nFORMAT claims.837 , claims.frm ,formtxt\r\n");
    RunResult r = zq::translator::testing::runCommandFile(d.s(), "frm.cmd");
    EXPECT_TRUE(r.completed()) << r.text;
    ASSERT_TRUE(d.exists("out/claims.frm"));
    const std::string text = d.read("out/claims.frm");
    std::size_t lines = 0;
    // Each search resumes after the two characters of the last CR LF. Four claims of 72 lines make
    // 288.
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(lines, 4u * 72) << text;   // SMITH, JONES (two claims), BROWN
    EXPECT_TRUE(text.starts_with("\r\n\r\n\r\n"));
    // The form goes to preprinted positions line by line, so the heading of the TXT report would
    // shift each claim.
    EXPECT_EQ(text.find("X12 Report"), std::string::npos);
    for (const char* seen : {"ACME INSURANCE", "SMITH, JOHN Q.", "JONES, MARY", "PAT001"})
        EXPECT_NE(text.find(seen), std::string::npos) << seen;
}
