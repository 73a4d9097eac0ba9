// The configured checks, the 997/999 overlay and the raw view lines.
#include <gtest/gtest.h>

#include "platform/session.hpp"
#include "x12in/checks.hpp"
#include "x12in/loader.hpp"
#include "x12in/rawview.hpp"
#include "x12in/tests/fixtures.hpp"

using namespace zq::x12in;
using fx::Segs;

namespace {

// Takes a finished interchange, so tests can choose the group number and the number of sets. The
// ST keeps its third element here, which matters to the lookups by full segment text.
SegmentArray load(const Segs& segs) {
    LoadResult r = loadBytes(fx::join(segs), "t.x12");
    EXPECT_TRUE(r.whole()) << r.report();
    return std::move(r.segments);
}

// Two 837 sets in one interchange (group control number 7).
Segs twoSet837() {
    return fx::interchange(7, {fx::set("837", "0001", fx::body837p({1})), fx::set("837", "0002", fx::body837p({1}))});
}

// Finds the nth segment whose whole text matches, counting from 1; the counter drops only on a
// match because the comparison comes first. A text that is absent gives SIZE_MAX, so adding an
// offset to a failed lookup wraps round to a small index.
std::size_t position(const SegmentArray& a, std::string_view text, std::size_t nth = 1) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.text(i) == text && --nth == 0) return i;
    return SIZE_MAX;
}

// An empty list and a list whose first note is blank both read as an empty string, so the checks
// for untouched segments accept either.
std::string note(const std::vector<std::string>& n) { return n.empty() ? "" : n.front(); }

}  // namespace

TEST(CheckTable, FillsAHundredPairsAndIgnoresTheRest) {
    // The 120 pairs exceed the limit before COMMAND=0 is reached, so it is the limit that ends the
    // table at NAME100. Names and values come out in upper case, and the text after a second
    // equals sign is dropped. The pair under SYSTEM must not appear.
    std::string ini = "[SYSTEM]\r\nX=1\r\n[X12CHECKTABLE]\r\n";
    for (int i = 1; i <= 120; ++i) ini += "name" + std::to_string(i) + "=v" + std::to_string(i) + "=dropped\r\n";
    ini += "COMMAND=0\r\nLATER=1\r\n";
    const CheckTable t = checkTableFromText(ini);
    ASSERT_EQ(t.size(), 100u);
    EXPECT_EQ(t.front(), std::make_pair(std::string("NAME1"), std::string("V1")));
    EXPECT_EQ(t.back().first, "NAME100");
    EXPECT_TRUE(checkTableFromText("").empty());
}

// Each check line against one 837: what it reports (nothing when it holds).
TEST(CheckRun, CheckLinesAsATable) {
    zq::platform::LogSink log;
    fx::TempDir dir;
    zq::platform::Session s(dir.path, dir.path);
    s.setMessages(&log);
    const SegmentArray a = load(fx::interchange(1, {fx::set("837", "0001", fx::body837p({1}))}));
    // A check value starting with a percent sign is looked up here by name. PLACE holds 11:B:1,
    // which equals the claim's fifth element, so that line holds; FREQ holds 1 while the second
    // element is 100, so that one is reported.
    const CheckTable table = {{"FREQ", "1"}, {"PLACE", "11:B:1"}};
    struct Row {
        const char* line;
        const char* finding;   // "" : the line holds
    } rows[] = {
        {"LOOP2300,CLM,2,100", ""},
        {"LOOP2300,CLM,2,200", "Data Element 2 in the CLM Segment in Loop2300 the value 200 was expected and 100 was found."},
        {"LOOP2300,CLM,5,%PLACE", ""},
        {"LOOP2300,CLM,2,%FREQ", "the value in a table was expected and 100 was found."},
        {"LOOP2300,CLM,12", "Data Element 12 not found in the CLM Segment in Loop2300"},
        {"LOOP2400,SV2,1", "SV2 Segment not found in Loop2400"},
        {"LOOP2000CA,HL,1", ""},   // not loop 2000C: no segment of it, nothing to say
    };
    for (const Row& r : rows) {
        log.clear();
        const CheckRun run = runChecks(s, std::string("[X12CHECK]\r\n") + r.line + "\r\nCOMMAND=0\r\n", table, a);
        const std::string first = run.findings.empty() ? "" : run.findings.front();
        if (*r.finding == 0) {
            // A row names a single segment id, so other segments of the file may be reported as
            // unexpected even when the line itself holds. Findings of check lines come before
            // those, which is why looking at the first finding is enough.
            EXPECT_TRUE(first.empty() || first.starts_with("Found unexpected")) << r.line << ": " << first;
        } else {
            EXPECT_NE(first.find(r.finding), std::string::npos) << r.line << ": " << first;
        }
        EXPECT_EQ(run.configured, 1u);
    }
    // The line number counts from the ST; a missing segment names the last line.
    const CheckRun run = runChecks(s, "[X12CHECK]\r\nLOOP2300,CLM,2,200\r\nLOOP2400,SV2,1\r\nCOMMAND=0\r\n", table, a);
    const std::size_t clm = position(a, "CLM*C1-1*100***11:B:1*Y*A*Y*Y");
    EXPECT_TRUE(run.findings[0].starts_with("In line " + std::to_string(clm + 1 - 2) + " "));
    // The same count applied to the last segment, the IEA at index size - 1, gives size - 2.
    EXPECT_TRUE(run.findings[1].starts_with("In line " + std::to_string(a.size() - 2) + " SV2"));
    std::string all;
    for (const auto& l : log.lines()) all += l + "\n";
    EXPECT_NE(all.find("CHECK COMPLETE"), std::string::npos);
    EXPECT_NE(all.find("2 configured items have been checked"), std::string::npos);
}

TEST(CheckRun, UnexpectedSegmentsAndStopping) {
    zq::platform::LogSink log;
    fx::TempDir dir;
    zq::platform::Session s(dir.path, dir.path);
    s.setMessages(&log);
    const SegmentArray a = load(fx::interchange(1, {fx::set("837", "0001", fx::body837p({1}))}));
    // Every id named (CONTROL lines name ids without a loop to check) except
    // DTP: the DTP (loop 2400) is the one unexpected segment.
    std::string ini = "[X12CHECK]\r\n";
    // These lines only make the ids known. Leaving out one that the fixture uses would add a
    // finding and break the count of one.
    for (const char* id : {"ISA", "GS", "ST", "BHT", "NM1", "PER", "HL", "PRV", "N3", "N4", "REF", "SBR", "DMG",
                           "CLM", "HI", "LX", "SV1", "SE", "GE", "IEA"})
        ini += std::string("CONTROL,") + id + "\r\n";
    const CheckRun run = runChecks(s, ini + "COMMAND=0\r\n", {}, a);
    ASSERT_EQ(run.findings.size(), 1u);
    // DTP is followed by SE, GE and IEA, so its index is size - 4 and its line from the ST is size
    // - 4 + 1 - 2 = size - 5. A fixture change that puts a segment after the DTP changes this
    // number.
    EXPECT_EQ(run.findings[0], "Found unexpected segment in  line " + std::to_string(a.size() - 5) +
                                   " Segment=DTP Loop=2400");

    // A person who answers No stops the run at the first finding.
    struct No : zq::platform::LogSink {
        bool yesNo(const std::string&, const std::string&, bool) override { return false; }
    } no;
    s.setMessages(&no);
    // The claim amount is 100, so both lines would fail; a single finding shows that the second
    // was not reached.
    const CheckRun stopped =
        runChecks(s, "[X12CHECK]\r\nLOOP2300,CLM,2,1\r\nLOOP2300,CLM,2,2\r\nCOMMAND=0\r\n", {}, a);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.findings.size(), 1u);
    // The No object is destroyed before the session, so the session must not be left pointing at
    // it.
    s.setMessages(nullptr);
}

// A 997 and the equivalent 999 mark the same segments of the second set:
// positions count from the ST that AK2 / IK2 names.
TEST(Overlay, AcknowledgementsMarkTheNamedSet) {
    zq::platform::LogSink log;
    fx::TempDir dir;
    zq::platform::Session s(dir.path, dir.path);
    s.setMessages(&log);
    // AK1 names group 7, the group of the 837 file; the 9 is the acknowledgement's own number. AK2
    // picks the second set. The NM1 gets two AK4 segments, codes 7 and then 1, to show which one
    // remains.
    const Segs ack997 = fx::interchange(
        9, {fx::set("997", "0001",
                    {"AK1*HC*7", "AK2*837*0002", "AK3*NM1*5*2010AA*8", "AK4*3*66*7", "AK4*3*66*1", "AK3*CLM*9**2",
                     "AK5*R*5", "AK9*R*2*2*0"})});
    const Segs ack999 = fx::interchange(
        9, {fx::set("999", "0001",
                    {"AK1*HC*7*005010X222A1", "AK2*837*0002", "IK3*NM1*5*2010AA*8", "CTX*CLM01:C2-1",
                     "IK4*3*66*7", "IK4*3*66*1", "IK3*CLM*9**2", "IK5*R*5", "AK9*R*2*2*0"})});
    for (const Segs& ack : {ack997, ack999}) {
        // The overlay writes its notes into this array, so a fresh 837 is loaded for each
        // acknowledgement; otherwise the 999 could pass on notes left by the 997.
        SegmentArray a = load(twoSet837());
        const SegmentArray ackArray = load(ack);
        const OverlayResult r = overlay(s, ackArray, a);
        EXPECT_TRUE(r.found);
        // Marked segments are counted, not element errors: two AK3 or IK3 segments give 2,
        // although two element segments follow the first.
        EXPECT_EQ(r.marked, 2u);
        const std::size_t st2 = position(a, "ST*837*0002*005010X222A1");
        // AK3 position 5 is the fifth segment of set 2 (ST is 1).
        const std::size_t nm1 = st2 + 4;
        EXPECT_EQ(a.text(nm1).substr(0, 6), "NM1*40");
        // Only the start is compared because the 999 adds its CTX text to this note while the 997
        // has none.
        EXPECT_TRUE(note(a.segmentNotes(nm1)).starts_with("Segment has data element errors"));
        // The second AK4 replaces the first.
        EXPECT_EQ(note(a.elementNotes(nm1)), "Mandatory data element missing");
        EXPECT_EQ(note(a.segmentNotes(st2 + 8)), "Unexpected segment");
        // The first set is untouched.
        for (std::size_t i = 0; i < st2; ++i) EXPECT_EQ(note(a.segmentNotes(i)), "") << i;
        // The last argument selects the text: 1 gives that of the acknowledgement code R, 2 that
        // of the error code 5.
        EXPECT_EQ(acknowledgementText(ackArray, a, 1), "Rejected Advised");
        EXPECT_EQ(acknowledgementText(ackArray, a, 2), "One or more segments in error");
    }
    // The CTX context is added to the 999's segment note.
    SegmentArray a = load(twoSet837());
    overlay(s, load(ack999), a);
    // The colon in CLM01:C2-1 becomes a space, and the context follows the segment text after one
    // more space.
    EXPECT_EQ(note(a.segmentNotes(position(a, "ST*837*0002*005010X222A1") + 4)),
              "Segment has data element errors CLM01 C2-1");

    // An acknowledgement of another group leaves the notes alone.
    log.clear();
    SegmentArray other = load(twoSet837());
    // Group 55 does not match the file's group 7, so nothing is marked even though the AK3
    // position exists in the file. The message names the file's group, not the one in the
    // acknowledgement.
    const OverlayResult r = overlay(s, load(fx::interchange(9, {fx::set("997", "1", {"AK1*HC*55", "AK3*NM1*3**8"})})),
                                    other);
    EXPECT_FALSE(r.found);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("The 997/999 for batch 7 was not found in this file."), std::string::npos);
    for (std::size_t i = 0; i < other.size(); ++i) EXPECT_EQ(note(other.segmentNotes(i)), "");
    s.setMessages(nullptr);
}

// The five raw views of one segment with both notes, one without any.
TEST(RawView, FiveViewsWithNotes) {
    SegmentArray a = load(fx::interchange(1, {fx::set("837", "0001", fx::body837p({1}))}));
    const std::size_t clm = position(a, "CLM*C1-1*100***11:B:1*Y*A*Y*Y");
    a.setSegmentNotes(clm, {"Segment has data element errors"});
    a.setElementNotes(clm, {"Invalid code value"});
    // Views 1 to 4 number from the ST and view 5 from the ISA, both right-aligned in six columns:
    // a segment at index 20 would show 19 in the first four and 21 in the fifth.
    const std::string n = std::to_string(clm + 1 - 2), n6 = std::string(6 - n.size(), ' ') + n;
    const std::string text(a.text(clm));
    struct Row {
        int view;
        std::string line;
    } rows[] = {
        {1, "**" + n6 + ">2300  --------" + " " + text + "  Error"},
        {2, "**" + n6 + "> - " + text},
        {3, n6 + "> - CLM Segment has data element errors"},
        {4, n6 + "> - CLM Invalid code value"},
        {5, std::string(6 - std::to_string(clm + 1).size(), ' ') + std::to_string(clm + 1) + "> - " + text},
    };
    for (const Row& r : rows) EXPECT_EQ(CTL39400A(a, clm, r.view), r.line) << "view " << r.view;
    // The ISA comes before the ST, so its number column stays blank.
    EXPECT_EQ(CTL39400A(a, 0, 2), "       > - " + std::string(a.text(0)));
    // A blank element note counts as none. With only the segment note left, view 1 ends in Segment
    // Error instead of Error.
    a.setElementNotes(clm, {""});
    EXPECT_TRUE(CTL39400A(a, clm, 1).ends_with("  Segment Error"));
    EXPECT_EQ(CTL39400M(5), 1);
    // The +2 fits view 5's numbers, which exceed the others by the ISA and GS.
    EXPECT_EQ(CTL39400N(5), "Data Segment +2");
    // The text of the whole view is the same lines.
    const std::string body = rawViewText(a, 100);
    EXPECT_NE(body.find("*" + n6 + "> - " + text + "\r\n"), std::string::npos);
    // CR LF separates the lines but does not follow the last one.
    EXPECT_TRUE(body.ends_with("> - IEA*1*000000001"));
}

TEST(RawView, SearchGoToAndSummary) {
    zq::platform::LogSink log;
    const SegmentArray a = load(fx::interchange(1, {fx::set("837", "0001", fx::body837p({2}))}));
    const std::size_t first = position(a, "CLM*C1-1*100***11:B:1*Y*A*Y*Y");
    EXPECT_EQ(CTL39420A(log, a, "clm*c1-", 0), first);
    // The search ignores case and begins after the given index, so passing the last hit moves on
    // to the next claim instead of finding the same one again.
    EXPECT_EQ(CTL39420A(log, a, "clm*c1-", first), position(a, "CLM*C1-2*100***11:B:1*Y*A*Y*Y"));
    // Trailing blanks are dropped from the search text; otherwise it could not match at the end of
    // the IEA.
    EXPECT_EQ(CTL39420A(log, a, "000000001   ", 3), a.size() - 1);   // at the end of the last line
    // A failed search returns the starting index, so the position does not move, and posts one
    // message; the successful searches before it posted none.
    EXPECT_EQ(CTL39420A(log, a, "NOPE", 4), 4u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("NOPE Not Found"), std::string::npos);
    // Number n counted from the ST maps to index n + 1. Asking for the segment count itself would
    // give size + 1, past the last index, so the current index 7 is returned.
    EXPECT_EQ(CTL39420C(a, 7, 1), 2u);                 // segment 1 is the ST, line 3
    EXPECT_EQ(CTL39420C(a, 7, long(a.size())), 7u);    // beyond the file: stays
    EXPECT_EQ(CTL39420B(a), std::to_string(a.size()) + " Segments\r\nST=CHR(126) DS=CHR(42) SS=CHR(58) ");
}

TEST(RawView, MarkupIsEscaped) {
    // The text mixes characters special to HTML with braces, a backslash and a byte above 127,
    // which are special to RTF, so one segment serves both modes.
    const SegmentArray a = load(fx::interchange(1, {fx::set("850", "1", {"NTE*<script>a&b</script>{\\rtf}\xe9"})}));
    const std::string html = rawViewText(a, 101);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // The ampersand must be escaped before the angle brackets, or in the same pass; done
    // afterwards, it would escape the ampersands of their replacements again.
    EXPECT_NE(html.find("&lt;script&gt;a&amp;b&lt;/script&gt;"), std::string::npos);
    const std::string rtf = rawViewText(a, 102);
    // Braces and the backslash get a backslash in front, and byte E9 is written as a hex escape,
    // since RTF text is plain ASCII.
    EXPECT_NE(rtf.find("\\{\\\\rtf\\}\\'e9\\par \r\n"), std::string::npos);
}
