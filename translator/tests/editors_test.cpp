// Verify, the CSV reader, the command-log search and the raw-line
// analysis behind the editors and viewers.
#include <gtest/gtest.h>

#include "database/tests/fixture.hpp"
#include "translator/editors.hpp"

namespace zq::translator {
namespace {

TEST(Verify, DirectoryAndPathLines) {
    struct Case {
        const char* text;
        bool answer;
        const char* expected;
        int questions;
    } cases[] = {
        // a last line without a line ending is kept; empty lines are dropped
        {"DIRECTORY=C:\\OLD\r\n\r\nCONVERTFCU=ON", true, "DIRECTORY=\\DATA\r\nCONVERTFCU=ON\r\n", 1},
        {" directory=C:\\OLD\nPATH=C:\\X\r", false, " directory=C:\\OLD\r\nPATH=C:\\X\r\n", 2},
        {"path=c:\\elsewhere\rX=1", true, "PATH=\\DATA\r\nX=1\r\n", 1},
        // the same folder in another case asks nothing
        {"DIRECTORY=\\data\r\nPATH=\\DATA\r\n", true, "DIRECTORY=\\data\r\nPATH=\\DATA\r\n", 0},
    };
    for (const Case& c : cases) {
        database::testing::ScriptedSink sink;
        sink.answer = c.answer;
        EXPECT_EQ(CTLD30000A(c.text, "\\DATA", sink), c.expected) << c.text;
        EXPECT_EQ(sink.questions, c.questions) << c.text;
        EXPECT_TRUE(sink.said("Verify Complete"));
    }
    database::testing::ScriptedSink sink;
    CTLD30000A("DIRECTORY=C:\\OLD", "\\DATA", sink);
    EXPECT_TRUE(sink.said("Verify? The current directory does not match your directory statement.\r"
                          "Change the directory to match the current directory?"));
}

TEST(CsvReader, RecordsAndFields) {
    struct Case {
        std::string bytes;
        size_t columns;
        std::vector<std::vector<std::string>> records;
    } cases[] = {
        // a header and two lines ending CR LF: the empty record at the end counts
        {"A,B\r\n1,2\r\n3,4\r\n", 2, {{"A", "B"}, {"1", "2"}, {"3", "4"}, {"", ""}}},
        // LF alone and CR alone end records too
        {"A,B\n1,2", 2, {{"A", "B"}, {"1", "2"}}},
        {"A,B\r1,2\r", 2, {{"A", "B"}, {"1", "2"}, {"", ""}}},
        // quotes: commas, doubled quotes and line ends inside a field
        {"N,T\n\"Doe, Jane\",\"say \"\"hi\"\"\"\n\"a\r\nb\",x", 2,
         {{"N", "T"}, {"Doe, Jane", "say \"hi\""}, {"a\r\nb", "x"}}},
        // more fields than the header: dropped; fewer: the last in the last column
        {"A,B,C\n1,2,3,4\n5,6", 3, {{"A", "B", "C"}, {"1", "2", "3"}, {"5", "", "6"}}},
    };
    for (const Case& c : cases) {
        const CsvTable t = readCsv(c.bytes);
        EXPECT_EQ(t.columns, c.columns) << c.bytes;
        EXPECT_EQ(t.records, c.records) << c.bytes;
    }
}

TEST(CommandLog, Locate) {
    const std::vector<std::string> lines = {"Run started", "CONVERT FCU", "Run ended at 10:00", "convert fcu"};
    EXPECT_EQ(locate(lines, 0, "10:00"), 2u);            // at the very end of a line
    EXPECT_EQ(locate(lines, 1, "convert"), 1u);          // from the highlighted record on
    EXPECT_EQ(locate(lines, 1, "convert"), 1u);          // pressed again: the same record
    EXPECT_EQ(locate(lines, 2, "Convert"), 3u);
    EXPECT_EQ(locate(lines, 0, "missing"), std::nullopt);
    EXPECT_EQ(locate(lines, 0, ""), std::nullopt);
}

TEST(FcuLines, Analysis) {
    EXPECT_EQ(lineAnalysis("AB  1234", 7),
              (std::vector<std::string>{std::string(28, ' ') + "Line  : 7",
                                        "Column : 1      Length : 2          AB",
                                        std::string(27, ' ') + "Total : 2"}));
    const auto items = lineAnalysis("AB  1234 ", 7);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[2], "Column : 5      Length : 4          1234");
    EXPECT_EQ(items[3], std::string(27, ' ') + "Total : 6");
    EXPECT_EQ(lineAnalysis("X", 1).size(), 1u);   // only the line number
}

TEST(CommandFiles, NamesAndHeader) {
    EXPECT_EQ(commandFileName("\\DATA", "run1", ".cmd"), "\\DATA\\run1.cmd");
    EXPECT_EQ(commandFileName("\\DATA", "run1.txt", ".cmd"), "\\DATA\\run1.txt");
    EXPECT_EQ(newCommandFileHeader(1, "run1.cmd", "\\DATA", "12/17/2026", "11:00:00"),
              "********************run1.cmd\r\n"
              "********** Data Directory : \\DATA\r\n"
              "********** Command File Generated :12/17/2026 11:00:00\r\n" +
                  std::string(40, '*') + "\r\n" + std::string(40, '*') +
                  "\r\n PATH=\\DATA\r\n DIRECTORY=\\DATA\r\n\r\n\r\n");
    EXPECT_TRUE(newCommandFileHeader(2, "a.zqs", "\\D", "d", "t").ends_with(std::string(40, '*') + "\r\n"));
    EXPECT_EQ(newCommandFileHeader(4, "a", "\\D", "d", "t"), "");
}

}  // namespace
}  // namespace zq::translator
