/*
 * Checks how lines of key files are normalised, matched and collected. A raw line becomes a
 * KeyLine holding trimmed text, an upper-cased copy and its length; matching works on the
 * upper-cased copy, while values can be fetched in either spelling. KeyFile splits whole texts
 * into such lines and finds them by key, and applyFlags turns a matching line into a letter in a
 * flag string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/keyfile.hpp"

using namespace zq::shell;

TEST(KeyFile, LineForms) {
    struct Case { const char* raw; const char* text; const char* upper; size_t length; };
    const Case cases[] = {
        {"  checkdob=on  ", "checkdob=on", "CHECKDOB=ON", 11},
        {"ab", "ab   ", "AB   ", 2},                 // padded to five
        {"", "     ", "     ", 0},
        {"Run=notepad.exe", "Run=notepad.exe", "RUN=NOTEPAD.EXE", 15},
        {"\xe9t\xe9=x", "\xe9t\xe9=x", "\xe9T\xe9=X", 5},  // only a-z change case
    };
    for (const auto& c : cases) {
        KeyLine l = makeKeyLine(c.raw, 1);
        EXPECT_EQ(l.text, c.text) << c.raw;
        EXPECT_EQ(l.upper, c.upper) << c.raw;
        EXPECT_EQ(l.length, c.length) << c.raw;
        // length is taken before padding and size() after it: "ab" has length 2 and size 5.
        EXPECT_EQ(l.size(), std::max<size_t>(c.length, 5)) << c.raw;
    }
}

TEST(KeyFile, Matching) {
    KeyLine l = makeKeyLine(" Analizer=Once ");
    EXPECT_TRUE(l.startsWith("ANALIZER=ON"));          // a longer value counts as the listed one
    EXPECT_FALSE(l.startsWith("ANALIZER=OFF"));
    EXPECT_FALSE(makeKeyLine("checkdob = on").startsWith("CHECKDOB=ON"));  // inner blanks count
    EXPECT_EQ(l.after("ANALIZER="), "ONCE");
    EXPECT_EQ(l.afterText("ANALIZER="), "Once");
    // "RUN" is padded to "RUN  ", five characters. Skipping the four of "RUN=" leaves one blank,
    // whereas "RUN=X" already fills five and leaves just "X".
    EXPECT_EQ(makeKeyLine("RUN").after("RUN="), " ");   // padding of a short line stays
    EXPECT_EQ(makeKeyLine("RUN=X").after("RUN="), "X");

    EXPECT_TRUE(makeKeyLine("TOPOFFSET=5").is("TOPOFFSET=5"));
    // is() compares the complete line, unlike startsWith(), which would accept the 55 here.
    EXPECT_FALSE(makeKeyLine("TOPOFFSET=55").is("TOPOFFSET=5"));
    EXPECT_TRUE(makeKeyLine("[X12]").is("[X12]"));
    EXPECT_TRUE(makeKeyLine("ab").is("AB"));            // pad blanks ignored

    KeyLine h = makeKeyLine("[X12-i0000123]");
    // headerId() takes up to eight characters after the prefix, whatever the prefix's length. When
    // fewer are left, as in "[X12-AB]" below, the closing bracket becomes part of the result.
    EXPECT_EQ(h.headerId("[X12-"), "I0000123");         // characters 6 to 13
    EXPECT_EQ(h.at(6, 8), "I0000123");
    EXPECT_EQ(h.at(14), "]");
    EXPECT_EQ(h.at(40), "");
    EXPECT_EQ(makeKeyLine("[PROCESSING-S0000000]").headerId("[PROCESSING-"), "S0000000");
    EXPECT_EQ(makeKeyLine("[X12-AB]").headerId("[X12-"), "AB]");
    EXPECT_TRUE(makeKeyLine("  [X12278]").isHeader());
    EXPECT_FALSE(makeKeyLine("GS=ON").isHeader());

    // The result is the zero-based place in the list of keys, or -1 when none of them starts the
    // line.
    EXPECT_EQ(firstKey(makeKeyLine("CONVERTDBF=Carrier"), {"CONVERTBCU=", "CONVERTDBF="}), 1);
    EXPECT_EQ(firstKey(makeKeyLine("COMMENT"), {"CONVERTBCU=", "CONVERTDBF="}), -1);
}

TEST(KeyFile, FlagRulesFirstMatchInOrder) {
    // Rules match by prefix unless their last member is true, so the longer CLEARINGSOLO and
    // CLEARINGGROUP must stand before CLEARING, which would otherwise take their lines. The exact
    // rules let TOPOFFSET=55 pass the rule for 5, and TOPOFFSET=50 matches neither.
    static const FlagRule rules[] = {
        {"PURGESYSTEM=ON", 2, 'B'},           {"PURGESYSTEM=CLEARINGSOLO", 2, 'C'},
        {"PURGESYSTEM=CLEARINGGROUP", 2, 'D'}, {"PURGESYSTEM=CLEARING", 2, 'H'},
        {"TOPOFFSET=5", 3, 'B', true},         {"TOPOFFSET=55", 3, 'L', true},
        {"FAR=ON", 40, 'B'},
    };
    struct Case { const char* line; char letter2; char letter3; bool matched; };
    const Case cases[] = {
        {"purgesystem=clearing", 'H', 'A', true},
        {"PURGESYSTEM=CLEARINGGROUP", 'D', 'A', true},
        {"PURGESYSTEM=ONCE", 'B', 'A', true},
        {"TOPOFFSET=55", 'A', 'L', true},
        {"TOPOFFSET=5", 'A', 'B', true},
        {"TOPOFFSET=50", 'A', 'A', false},
        {"FAR=ON", 'A', 'A', true},           // beyond the string: matched, nothing set
        {"PURGE=ON", 'A', 'A', false},
    };
    for (const auto& c : cases) {
        // Positions in the rules count from 1, so position 2 changes flags[1]. Position 40 lies
        // outside these four letters: the rule is still returned, and the string must not grow.
        std::string flags = "AAAA";
        const FlagRule* r = applyFlags(makeKeyLine(c.line), rules, flags);
        EXPECT_EQ(r != nullptr, c.matched) << c.line;
        EXPECT_EQ(flags.size(), 4u);
        EXPECT_EQ(flags[1], c.letter2) << c.line;
        EXPECT_EQ(flags[2], c.letter3) << c.line;
    }
}

TEST(KeyFile, FirstLastAndAll) {
    // CR LF, LF and CR alone each end a line here. The blank line and the comment count too, which
    // gives seven lines and makes the second DIRECTORY line number 5.
    KeyFile f = KeyFile::fromText(
        "DIRECTORY=C:\\One\r\nloadacu=a.acu\r\n\r\n; comment\r\nDirectory=C:\\Two\n"
        "LOADACU=b.acu\rLOADACU=\r\n", 256);
    ASSERT_TRUE(f.found());
    EXPECT_EQ(f.size(), 7u);
    ASSERT_NE(f.first("DIRECTORY="), nullptr);
    EXPECT_EQ(f.first("DIRECTORY=")->afterText("DIRECTORY="), "C:\\One");
    EXPECT_EQ(f.last("DIRECTORY=")->afterText("DIRECTORY="), "C:\\Two");
    EXPECT_EQ(f.last("DIRECTORY=")->number, 5u);
    auto loads = f.all("LOADACU=");
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0]->afterText("LOADACU="), "a.acu");
    // A key without a value still counts as a match; its line is just the eight characters of
    // "LOADACU=".
    EXPECT_EQ(loads[2]->size(), 8u);
    EXPECT_EQ(f.first("X12SCAN="), nullptr);
}

// Damaged files still give lines: overlong lines are cut, every kind of line
// end and the byte 26 work, control bytes are dropped and reported.
TEST(KeyFile, DamagedInput) {
    // The 100 Z's run into UNITS=FREEFORM, and the cut at 80 removes that key altogether. LF and
    // byte 26 form one break, so three lines result. Byte 26 and "ANALIZER" must stay in separate
    // literals, because \x1a would swallow the A as another hex digit.
    std::string bytes = "[SYSTEM]\r" + std::string(100, 'Z') + "UNITS=FREEFORM\n\x1a" +
                        "ANALIZER=\tON\r\n\x1a";
    KeyFile f = KeyFile::fromText(bytes, 80);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f.lines()[1].upper, std::string(80, 'Z'));
    EXPECT_TRUE(f.lines()[2].startsWith("ANALIZER=ON"));
    EXPECT_NE(f.errors().find("Control Character # 9"), std::string::npos);

    namespace fs = std::filesystem;
    // A missing file is no exception: it loads as an empty KeyFile with found() false.
    KeyFile none = KeyFile::load(fs::path("/nonexistent/zq.ini"), 80);
    EXPECT_FALSE(none.found());
    EXPECT_EQ(none.size(), 0u);
}
