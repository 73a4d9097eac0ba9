/*
 * Checks the splitting of raw bytes into lines, first on strings and then on files. splitTextLines
 * applies the break rules, drops and reports control bytes, and cuts lines at a width or wraps
 * them for control 36. loadTextFile adds opening the file and tells a missing file from one that
 * can't be read. Both return a TextLoad with the lines and the error texts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/textfile.hpp"

using namespace zq::shell;
namespace fs = std::filesystem;

TEST(TextLoader, LineBreakRules) {
    struct Case { std::string bytes; std::vector<std::string> lines; };
    // CR, LF and byte 26 are break bytes, and two in a row make one break whatever their order. So
    // "A", CR, LF, CR, LF, "B" has two breaks and one empty line between them. A break at the end
    // of the text adds no further line.
    const Case cases[] = {
        {"A\r\n\r\nB", {"A", "", "B"}},          // a third break byte starts a new break
        {"A\n\r\n\rB", {"A", "", "B"}},
        {"A\r\n\r\n\r\nB", {"A", "", "", "B"}},
        {"A\n\nB", {"A", "B"}},                  // two break bytes are one break
        {"A\r\rB", {"A", "B"}},
        {"A\rB\nC", {"A", "B", "C"}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\n\x1a", {"A"}},                     // old end-of-file mark after a break
        {"A\x1a", {"A"}},
        {"A\x1a" "B", {"A", "B"}},               // byte 26 ends a line, not the file
        {"A\x1a\r\nB", {"A", "", "B"}},       // 26 CR pair, then LF alone
        {"", {}},
        {"\x1a", {}},
        {"\r\n", {""}},
        {"  padded  \r\n", {"  padded  "}},      // the loader keeps blanks
    };
    for (const auto& c : cases) {
        // A width of 0 means no limit.
        TextLoad r = splitTextLines(c.bytes, 1, 0);
        EXPECT_EQ(r.lines, c.lines) << testing::PrintToString(c.bytes);
        EXPECT_TRUE(r.errors.empty());
    }
}

TEST(TextLoader, ControlBytesAreDroppedAndReported) {
    // The tab is byte 1, and the bytes 1 and 27 are at positions 6 and 7, since dropped bytes and
    // line breaks count as well. "D" is a literal of its own because \x1b would take it as another
    // hex digit.
    TextLoad r = splitTextLines("A\tB\r\nC\x01\x1b" "D", 1, 0, "x.txt");
    EXPECT_EQ(r.lines, (std::vector<std::string>{"AB", "CD"}));
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0],
              "Cfile <ERROR> FC-Fread Control Character # 9\n\rPosition : 1\n\rFile : x.txt\n\r6 Control : 1");
    EXPECT_TRUE(r.errors[2].starts_with("Cfile <ERROR> FC-Fread Control Character #27\n\rPosition : 7"));
    EXPECT_EQ(r.errorText(), r.errors[0] + "\n\r" + r.errors[1] + "\n\r" + r.errors[2] + "\n\r");
}

TEST(TextLoader, WidthCutsLongLines) {
    std::string longLine(90, 'x');
    // The marker starts at column 85, past the width of 80. It must disappear and not turn up as a
    // line of its own.
    longLine.replace(85, 5, "VALUE");
    TextLoad r = splitTextLines(longLine + "\r\nshort", 1, 80);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0], std::string(80, 'x'));
    EXPECT_EQ(r.lines[1], "short");
}

TEST(TextLoader, Control36SplitsAt72Columns) {
    std::string words;
    for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";  // 110 characters
    TextLoad r = splitTextLines(words + "\r\n" + std::string(150, 'y') + "\r\nshort", 36, 0);
    ASSERT_EQ(r.lines.size(), 6u);
    // Each piece ends at the last blank within 72 characters, trimmed.
    EXPECT_EQ(r.lines[0], "word0 word1 word2 word3 word4 word5 word6 word7 word8 word9 word10");
    // The remaining 63 characters fit, so this last piece isn't cut and keeps its trailing blank.
    EXPECT_EQ(r.lines[1], "word11 word12 word13 word14 word15 word16 word17 word18 word19 ");
    EXPECT_EQ(r.lines[2], std::string(72, 'y'));   // no blank: cut at 72
    EXPECT_EQ(r.lines[3], std::string(72, 'y'));
    EXPECT_EQ(r.lines[4], std::string(6, 'y'));
    EXPECT_EQ(r.lines[5], "short");
    for (const auto& l : r.lines) EXPECT_LE(l.size(), 72u);
}

TEST(TextLoader, Files) {
    fs::path dir = fs::temp_directory_path() / ("zq_textfile_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        // The temporary stream is closed when the statement ends, so the file is complete before
        // it is loaded.
        std::ofstream(dir / "a.txt", std::ios::binary) << "one\r\ntwo\r\n\x1a";
    }
    TextLoad r = loadTextFile(dir / "a.txt", 1, 80);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(r.errors.empty());

    // A missing file is told by found alone, without an error text.
    TextLoad missing = loadTextFile(dir / "none.txt", 1, 80);
    EXPECT_FALSE(missing.found);
    EXPECT_TRUE(missing.lines.empty());
    EXPECT_EQ(missing.errorText(), "");

    // A folder exists but can't be read as a file, so it gives an open error. The message shows
    // the name passed as the last argument instead of the real path.
    TextLoad folder = loadTextFile(dir, 38, 80, "DATA");
    ASSERT_EQ(folder.errors.size(), 1u);
    EXPECT_EQ(folder.errors[0], "Cfile <ERROR> FC-Open #05\n\rFile : DATA\n\r1 Control : 38");
    fs::remove_all(dir);
}

TEST(TextLoader, FieldOfEachControl) {
    EXPECT_EQ(loaderField(0), "QDB00B");
    EXPECT_EQ(loaderField(1), "QDB00A");
    EXPECT_EQ(loaderField(36), "QDB36B");
    EXPECT_EQ(loaderField(38), "QDB00A");
    // A control without a field gives an empty name rather than an error.
    EXPECT_EQ(loaderField(5), "");
}
