// Separators and the segment writer.
#include <filesystem>
#include <gtest/gtest.h>

#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "shell/keyfile.hpp"
#include "x12out/writer.hpp"

namespace zq::x12out {
namespace {

// Parses the text in memory with the library's own reader, for one fixed carrier, so the cases
// need no file.
ElementTable elementsOf(std::string_view text) {
    return readElements(shell::KeyFile::fromText(text, 80), "I0000123");
}
TableList tablesOf(std::string_view text) {
    return readTables(shell::KeyFile::fromText(text, 80), "I0000123");
}

TEST(Separators, FromTheSwitches) {
    struct Case {
        const char* cfg;
        char element, sub, segment;
    } cases[] = {
        {"", '*', '>', '~'},
        {"X12ST=13", '*', '>', '\r'},
        {"X12DS=|", '|', '>', '~'},
        {"X12DS=29\r\nX12SS=31\r\nX12ST=30", '\x1d', '\x1f', '\x1e'},
        {"X12SS=:\r\nX12ST=!", '*', ':', '!'},
        {"X12DS=A", '*', '>', '~'},         // a letter would eat the data
        {"X12DS=5", '*', '>', '~'},         // a digit that is no control code
        {"X12DS=||", '|', '>', '~'},        // one character
        {"X12DS=~", '*', '>', '~'},         // two separators alike: the defaults
        {"X12SS=*\r\nX12DS=>", '>', '*', '~'},  // swapped is fine
    };
    for (const auto& c : cases) {
        // An empty cfg becomes a section with no switches. Two digits are a decimal character
        // code: 13 is a carriage return and 29 is \x1d. A clash is judged on the final set of
        // separators, which is why > and * can change places.
        Separators s = compileSeparators(elementsOf(std::string("[X12837]\r\n") + c.cfg));
        EXPECT_EQ(s.element, c.element) << c.cfg;
        EXPECT_EQ(s.sub, c.sub) << c.cfg;
        EXPECT_EQ(s.segment, c.segment) << c.cfg;
        EXPECT_EQ(s.repetition, 0) << c.cfg;
    }
    EXPECT_TRUE(isSeparatorCode("28"));
    EXPECT_FALSE(isSeparatorCode("8"));
    // The conversion itself accepts a one-digit code; refusing one, as with 8 above, is left to
    // isSeparatorCode().
    EXPECT_EQ(CTL21302J("7"), '\a');
}

TEST(SegmentWriter, CleansTheText) {
    const Separators d;
    const TableList none;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"NM1*85*2*NAME****~", "NM1*85*2*NAME~"},
        {"SV1*HC>CODE>>*~", "SV1*HC>CODE>>~"},           // sub-element separators stay
        {"NM1*QC*1*o'brien & co~", "NM1*QC*1*O'BRIEN & CO~"},
        {"NM1*QC*1*A#B~", "NM1*QC*1*A B~"},
        {"N3*%@[]_{}\\|<#$ST~", "N3*            ST~"},   // 12 characters blanked
        {"REF*87* *~", "REF*87* ~"},                     // a blank is data
        {"PRV**", "PRV"},                                // no terminator: trailing at the end
        {"A*1**~B*2*~", "A*1~B*2~"},
    };
    // Each unwanted character becomes one blank, so the text keeps its length. Trimming takes only
    // element separators before a terminator or the end of the text, so the > in the SV1 row and
    // the blank in the REF row stop it.
    for (const auto& c : cases) EXPECT_EQ(cleanSegment(c.in, false, d, none), c.out) << c.in;
    EXPECT_EQ(cleanSegment("NM1*x#y*~", true, d, none, false), "NM1*x#y~");   // raw: only trailing separators
}

TEST(SegmentWriter, CharacterSubstitutions) {
    const Separators d;
    struct Case {
        const char* tables;
        const char* in;
        const char* out;
    } cases[] = {
        {"CHARACTER=&,+", "NM1*A & B~", "NM1*A + B~"},
        {"CHARACTER=&,AND", "NM1*A&B~", "NM1*AANDB~"},
        {"CHARACTER=A,B\r\nCHARACTER=B,C", "NM1*A~", "NM1*C~"},     // each row takes the last result
        {"STRING=A,B", "NM1*A~", "NM1*A~"},                          // STRING changes nothing
        // Separators are never replaced, and a replacement never adds one.
        {"CHARACTER=*,-", "NM1*A-B*C~", "NM1*A-B*C~"},
        {"CHARACTER=&,X*Y~Z", "NM1*A&B~", "NM1*AX Y ZB~"},
    };
    // In the last row the & in A&B first becomes X*Y~Z, whose separators are then blanked: AX Y ZB
    // is still one element in one segment.
    for (const auto& c : cases)
        EXPECT_EQ(cleanSegment(c.in, false, d, tablesOf(std::string("[TABLES]\r\n") + c.tables)), c.out)
            << c.tables;
    // Other separators: "|" stays as the element separator, "*" becomes
    // data and stays.
    Separators pipe;
    pipe.element = '|';
    // With the default separators the | would be blanked, as in the N3 row of CleansTheText; here
    // it is kept between elements and trimmed at the end.
    EXPECT_EQ(cleanSegment("NM1|A*B||~", false, pipe, {}), "NM1|A*B~");
}

TEST(SegmentWriter, FileModesAndCounting) {
    database::testing::TempDir dir;
    const auto file = dir.path() / "I0000123.tcf";
    const Separators d;
    const TableList none;
    // Old content goes in first, so the empty file after mode 1 shows that the mode replaces. Mode
    // 2 appends, and each call cleans its own text: bht comes out as BHT.
    platform::writeFileAtomic(file, "OLD");
    EXPECT_TRUE(CTL21300B(1, file, "", false, d, none));
    EXPECT_EQ(platform::readFile(file), "");
    EXPECT_TRUE(CTL21300B(2, file, "ST*837*1001**~", false, d, none));
    EXPECT_TRUE(CTL21300B(2, file, "bht*0019~", false, d, none));
    EXPECT_EQ(platform::readFile(file), "ST*837*1001~BHT*0019~");
    EXPECT_FALSE(CTL21300B(2, dir.path() / "missing-folder" / "x.tcf", "ST~", false, d, none));

    // A segment raises the count by one, while blank text leaves it as it was, so a segment that
    // was not built does not count.
    EXPECT_EQ(CTL21300D("ST*837~", 4), 5);
    EXPECT_EQ(CTL21300D("   ", 4), 4);

    SegmentOutput out(d, tablesOf("[TABLES]\r\nCHARACTER=&,+\r\n"));
    EXPECT_TRUE(out.add("ISA*00~", SegmentOutput::kNotCounted));
    out.startSet();
    EXPECT_FALSE(out.add(""));
    EXPECT_TRUE(out.add("NM1*41*2*A & B***~"));
    EXPECT_TRUE(out.add("N3*1 MAIN~"));
    // Only NM1 and N3 were added as counted segments, so startSet() has to begin the count at 2,
    // which fits an X12 set total that includes ST and SE. segments() also takes in the uncounted
    // ISA, but not the empty text that add() refused.
    EXPECT_EQ(out.count(), 4);
    EXPECT_EQ(out.segments(), 3);
    EXPECT_TRUE(out.writeTo(file, true));
    EXPECT_EQ(platform::readFile(file), "ST*837*1001~BHT*0019~ISA*00~NM1*41*2*A + B~N3*1 MAIN~");
    // Writing empties the buffer, so the next write holds the IEA alone. Passing true appended to
    // the file; false below replaces it.
    EXPECT_EQ(out.text(), "");
    out.add("IEA*1~", SegmentOutput::kNotCounted);
    EXPECT_TRUE(out.writeTo(file, false));
    EXPECT_EQ(platform::readFile(file), "IEA*1~");
}

}  // namespace
}  // namespace zq::x12out
