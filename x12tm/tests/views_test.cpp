// The views over the scanned rows, the report run and the Database Document.
#include <gtest/gtest.h>

#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "x12tm/report.hpp"
#include "x12tm/scan.hpp"
#include "x12tm/tests/fixtures.hpp"
#include "x12tm/views.hpp"

namespace zq::x12tm {
namespace {

namespace fs = std::filesystem;
using database::testing::DataDir;
using platform::padTo;

// Matches any part of a line, so a check can name just the start of a segment. An empty listing
// gives false, so an absence check means something only beside a check that the listing has lines.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// A page an HTML parser takes without a complaint.
void expectCleanHtml(const fs::path& page) {
    // The page must already be on disk, because xmllint is given its path and not its text.
    // ASSERT_TRUE leaves only this helper when the program does not start; the calling test
    // carries on with the failure recorded.
    const platform::RunResult r = platform::runProgram("/usr/bin/xmllint", {"--html", "--noout", page.string()},
                                                       page.parent_path(), true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0) << page;
}

// A folder with an 837 of two claims, its 997 (with a TA1), an 835 paying
// both, and a 277; names with markup in them.
struct Views : ::testing::Test {
    DataDir d;
    platform::Session& s() { return d.s(); }
    fs::path folder() { return d.dir.path() / "x12"; }
    // Joined by hand with a backslash, not by fs::path, because SetUp hands the scan its folder
    // with that separator and the views show the names in the same form.
    std::string path(const std::string& name) { return folder().string() + "\\" + name; }

    void SetUp() override {
        fs::create_directories(folder());
        fx::Segs claims = fxtm::set837(1, 2);
        // Only claim 1's subscriber is renamed; claim 2 stays LAST2. The star after LAST1 in the
        // prefix keeps the match to that exact name.
        for (std::string& seg : claims)
            if (seg.rfind("NM1*IL*1*LAST1*", 0) == 0) seg = "NM1*IL*1*O<B>RIEN&*FIRST*M***MI*ID1";
        fxtm::write(folder() / "c.837", fxtm::file({fx::interchange(1, {claims})}));
        fx::Segs ack = fx::interchange(3, {fxtm::ack("0001")});
        // Goes in right behind the interchange's first segment, ahead of the functional group,
        // which is where X12 puts a TA1. It names interchange 000000001, the number the 837 was
        // written under.
        ack.insert(ack.begin() + 1, "TA1*000000001*230102*0930*A*000");
        fxtm::write(folder() / "a.997", fxtm::file({ack}));
        fx::Segs paid = fxtm::set835(1, 2);
        // Claim 1's patient now differs from its 837 subscriber while claim 2's still agrees. The
        // listing test depends on this: one claim finds its payment by name and the other does
        // not.
        for (std::string& seg : paid)
            if (seg.rfind("NM1*QC*1*LAST1*", 0) == 0) seg = "NM1*QC*1*SMITH<B>&JONES*FIRST";
        fxtm::write(folder() / "p.835", fxtm::file({fx::interchange(2, {paid})}));
        fxtm::write(folder() / "s.277", fxtm::file({fx::interchange(5, {fxtm::set277()})}));
        FileList list;
        // The order matters: the tables must exist, then the list is filled from the folder, then
        // the listed files are scanned. A fatal failure here keeps the test body from running on
        // half-made data.
        ASSERT_TRUE(CTL44900D(s(), list));
        CTL44900A(s(), list, folder().string() + "\\", "*.*");
        ASSERT_TRUE(CTL44900C(s(), list, folder().string(), "\\").problems.empty());
    }
};

TEST_F(Views, DataLinesShowTheClaimWithItsAcknowledgement) {
    EXPECT_EQ(CTL44901A(k997), (std::vector<std::string>{"File Name", "Batch Number"}));
    // Items are service lines, not claims: two claims of three lines give six. In sort 1, items 0
    // to 2 belong to claim 1 and items 3 to 5 to claim 2.
    const std::vector<Item> items = CTL44901B(s(), k837, 1);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].shown, "O<B>RIEN&, M. FIRST");
    EXPECT_EQ(items[0].type, "837");

    const std::vector<std::string> first = CTL44901C(s(), 0, items, k837);
    ASSERT_GT(first.size(), 3u);
    EXPECT_EQ(first[0], padTo("File Name: " + path("c.837"), 60) + "   Batch ID:0001");
    EXPECT_EQ(first[1], "    997 :    Date/Time:230102 0930   Accepted (Functional Group Response)");
    EXPECT_EQ(first[2], "");
    // The claim's own stretch of the file: its claim, not the next one.
    EXPECT_TRUE(contains(first, "CLM*PCN1*300"));
    EXPECT_FALSE(contains(first, "CLM*PCN2"));
    // Item 3 is the first line of claim 2. No claim follows it, so its stretch runs on to the
    // interchange trailer, which is why the IEA is expected here.
    const std::vector<std::string> second = CTL44901C(s(), 3, items, k837);
    EXPECT_TRUE(contains(second, "CLM*PCN2*300"));
    EXPECT_TRUE(contains(second, "IEA*1*"));

    const std::vector<Item> paid = CTL44901B(s(), k835, 1);
    ASSERT_EQ(paid.size(), 6u);
    const std::vector<std::string> remit = CTL44901C(s(), 0, paid, k835);
    EXPECT_EQ(remit[0], padTo("File Name: " + path("p.835"), 60) + "   Batch ID:");
    EXPECT_TRUE(contains(remit, "CLP*PCN1*1*225.50"));
    EXPECT_FALSE(contains(remit, "CLP*PCN2"));

    // 997 and 277 items show no claim detail.
    for (int kind : {k997, k277}) {
        const std::vector<Item> other = CTL44901B(s(), kind, 1);
        ASSERT_EQ(other.size(), 1u) << kind;
        EXPECT_EQ(CTL44901C(s(), 0, other, kind), (std::vector<std::string>{"Ready", "found " + other[0].key}));
    }
}

// The listing opens with the file line and its 997 line, then gives each service line, followed by
// an 835 line when a payment matches. The expected text is built with padTo so that the column
// positions stay visible.
TEST_F(Views, ClaimListingPairsLinesWithTheir997And835) {
    const std::vector<std::string> listing = CTL44901D(s());
    ASSERT_GE(listing.size(), 4u);
    EXPECT_EQ(listing[0], "12:30  01-01-2023    " + path("c.837"));
    EXPECT_EQ(listing[1], "   997  0001   Accepted (Functional Group Response)");
    // The walk runs from the last line back: claim 2, line 3 first.
    EXPECT_EQ(listing[2], padTo(padTo(padTo("        LAST2, M. FIRST", 35) + "  01-03-2023", 50) + "99213", 56) +
                              "      100.00");
    // The widths are running totals, not field sizes. The label's 17 characters are padded to 24,
    // Billed:100.00 brings that to 37 and it is padded to 43, Allowed:90.00 makes 56 padded to 64,
    // and Paid starts there.
    EXPECT_EQ(listing[3], padTo(padTo(padTo("   835 Subscriber", 24) + "Billed:100.00", 43) + "Allowed:90.00", 64) +
                              "Paid:60.00");
    // Claim 1's subscriber is not the 835's (its patient has another
    // name there): its lines get no 835 line.
    EXPECT_EQ(listing.back(),
              padTo(padTo(padTo("        O<B>RIEN&, M. FIRST", 35) + "  01-01-2023", 50) + "99211", 56) + "      100.00");
}

TEST_F(Views, SearchesByClaimIdAndSubscriberName) {
    const std::vector<Found> byId = CTL44901E(s(), "PCN2");
    // One hit for each claim in each kind of file, not one for each service line: PCN2 has three
    // lines in the 837 and three in the 835, yet gives two entries.
    ASSERT_EQ(byId.size(), 2u);
    EXPECT_EQ(byId[0].shown, padTo("PCN2", 16) + "LAST2, M. FIRST");
    EXPECT_EQ(byId[0].type, "837");
    EXPECT_EQ(byId[1].type, "835");
    const std::vector<Found> byName = CTL44901F(s(), "LAST2");
    ASSERT_EQ(byName.size(), 2u);
    EXPECT_EQ(byName[1].shown, padTo(padTo("PCN2", 16) + "LAST2, M. FIRST", 60) + "835");
    // A search without a match still returns an entry that carries the message, so index 0 can be
    // read here.
    EXPECT_EQ(CTL44901E(s(), "NOBODY")[0].shown, "NOBODY Not Found");
}

TEST_F(Views, ReportRunWritesEscapedHtmlAndLoadsEachFileOnce) {
    fs::create_directories(d.dir.path() / "out");
    fxtm::write(folder() / "paid.rpt",
                "REPORTNAME=Paid claims\r\n  database=835\r\nSORT=nothing like it\r\nCOLUMN1=patlname,20\r\n"
                "COLUMN2=CLAIMPATCTL,10\r\nCOLUMN3=PROCPAYAMT,8\r\nCOLUMN4=TRACEREFID,12\r\nCOLUMN4=IGNORED,1\r\n"
                "SUBSORT1=PATLNAME\r\nOUTPUT=html\r\nOUTPUTFILE=out\\paid.htm\r\n");
    const std::string rpt = path("paid.rpt");
    EXPECT_EQ(CTL44902C(s(), 1, rpt), "Paid claims");
    EXPECT_EQ(CTL44902C(s(), 2, rpt), "835");
    // COLUMN4 stands twice in the file and the first one counts. The last argument picks the
    // number behind the key, here 4.
    EXPECT_EQ(CTL44902C(s(), 4, rpt, 4), "TRACEREFID,12");
    EXPECT_EQ(CTL44902C(s(), 5, rpt, 2), "");
    EXPECT_EQ(CTL44902C(s(), 7, rpt), "out\\paid.htm");
    // Fields count from zero and an empty one keeps its place: a is 0, b is 1, the gap is 2 and c
    // is 3. An index past the end, as in the next check, gives an empty string.
    EXPECT_EQ(CTL44902E("a,b,,c", 3), "c");
    EXPECT_EQ(CTL44902E("a,b", 2), "");

    const ReportRun run = CTL44902B(s(), folder().string(), "paid.rpt");
    // front() is evaluated only when the check fails, that is, when there is a first problem to
    // print; on an empty list it is not reached.
    EXPECT_TRUE(run.problems.empty()) << run.problems.front();
    // Six records are the three service lines of each of two claims. They all come from p.835, so
    // one load serves the whole run.
    EXPECT_EQ(run.records, 6);
    EXPECT_EQ(run.fileLoads, 1);
    const std::string html = platform::readFile(d.dir.path() / "out" / "paid.htm");
    // 86 is the exact length of the expected text, line ends included, so a change to the page's
    // opening needs a new count as well.
    EXPECT_EQ(html.substr(0, 86), "<HTML>\r\n<HEAD>\r\n<TITLE>REPORT</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=\"ffffff\">\r\n<TABLE>\r\n"
                                  "<TD ");
    EXPECT_NE(html.find(" SMITH&lt;B&gt;&amp;JONES\r\n"), std::string::npos) << html;
    EXPECT_NE(html.find(" PCN2\r\n"), std::string::npos);
    EXPECT_NE(html.find(" TRACE0042\r\n"), std::string::npos);
    EXPECT_EQ(html.find("<B>&"), std::string::npos);
    expectCleanHtml(d.dir.path() / "out" / "paid.htm");

    // Keys left out: no output kind writes no page; HTML without a file
    // says so rather than claim a page.
    fxtm::write(folder() / "bare.rpt", "DATABASE=835\r\nCOLUMN1=CLAIMPATCTL,10\r\n");
    const ReportRun noOutput = CTL44902B(s(), folder().string(), "bare.rpt");
    EXPECT_EQ(noOutput.records, 6);
    EXPECT_EQ(noOutput.output, "");
    EXPECT_TRUE(noOutput.problems.empty());
    fxtm::write(folder() / "nofile.rpt", "DATABASE=835\r\nOUTPUT=HTML\r\n");
    const ReportRun nofile = CTL44902B(s(), folder().string(), "nofile.rpt");
    ASSERT_EQ(nofile.problems.size(), 1u);
    EXPECT_NE(nofile.problems[0].find("OUTPUTFILE="), std::string::npos);

    // No such report: nothing happens. No tables: "Not open in".
    EXPECT_FALSE(CTL44902B(s(), folder().string(), "none.rpt").ran);
    // This name leads back to the existing paid.rpt by way of the parent folder and still does not
    // run, so it is not enough that the file can be reached.
    EXPECT_FALSE(CTL44902B(s(), folder().string(), "..\\x12\\paid.rpt").ran);
    DataDir bare;
    database::testing::ScriptedSink sink;
    bare.s().setMessages(&sink);
    // The report file exists in the first fixture's folder, but the tables are looked for in the
    // session's own data directory, so the message names the bare one.
    EXPECT_EQ(CTL44902B(bare.s(), folder().string(), "paid.rpt").records, 0);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0], "Not open in" + bare.dir.path().string());
    // The sink is destroyed before the session it was given to, as it was declared later, so the
    // session must let go of it first.
    bare.s().setMessages(nullptr);
}

TEST_F(Views, DatabaseDocumentEscapesWhatComesFromTheFiles) {
    const std::string page = CTL44904A(s(), "\r\n", "12/17/2026", "10:11:12");
    EXPECT_EQ(page.substr(0, 88), "<HTML>\r\n<HEAD>\r\n<TITLE>Database Document</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=\"ffffff\">\r\n"
                                  "Gene");
    EXPECT_NE(page.find("Generated :12/17/2026  10:11:12<BR>\r\n"), std::string::npos);
    EXPECT_NE(page.find("Institution Records = 0</A><BR>\r\n"), std::string::npos);
    // The path is escaped in the expected text too, as a temporary folder's name could hold a
    // character that HTML escapes. 300.00 is the claim's total, three lines of 100.00.
    EXPECT_NE(page.find("O&lt;B&gt;RIEN&amp;, M. FIRST" + platform::htmlEscape(path("c.837")) + "300.00<BR>\r\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("Generatedd : 12/17/2026  10:11:12\r\n</BODY>\r\n</HTML>\r\n"), std::string::npos);
    // The page exists only as a string so far, and the parser needs a file.
    fxtm::write(d.dir.path() / "x12table.htm", page);
    expectCleanHtml(d.dir.path() / "x12table.htm");
}

}  // namespace
}  // namespace zq::x12tm
