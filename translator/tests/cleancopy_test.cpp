// Clean file copy: pattern files and the copies a command file asks for.
#include <gtest/gtest.h>

#include "translator/cleancopy.hpp"
#include "translator/tests/support.hpp"

namespace zq::translator {
namespace {

using namespace std::string_literals;

TEST(CleanCopyTest, PatternFileText) {
    EXPECT_EQ(parseCleanPattern("13,10,"), (std::vector<int>{13, 10}));
    // 999 is any byte; "." ends a code too; other characters are ignored;
    // digits after the last separator are ignored; codes are bytes.
    EXPECT_EQ(parseCleanPattern("999, 0.\r\n x27,12"), (std::vector<int>{-1, 0, 27}));
    EXPECT_EQ(parseCleanPattern("256,"), (std::vector<int>{0}));
    EXPECT_TRUE(parseCleanPattern("").empty());
}

TEST(CleanCopyTest, RemovesEveryOccurrence) {
    struct Case {
        const char* pattern;
        std::string source, expected;
        long removed;
    } cases[] = {
        {"13,10,", "A\r\nB\rC\r\n", "AB\rC", 2},                 // lone CR stays
        {"999,0,", "a\0b\0\0c"s, "\0c"s, 2},                    // any byte followed by 0
        {"13,10,", "x\r\r\ny", "x\ry", 1},                       // a broken match gives its byte back
        {"65,65,66,", "AAAB", "A", 1},                           // restart inside the held bytes
        {"65,66,", "AAB", "A", 1},
        {"65,66,", "ABA", "A", 1},                               // a partial match at the end is kept
        {"", "keep", "keep", 0},                                 // empty pattern copies
    };
    for (const Case& c : cases) {
        long removed = -1;
        EXPECT_EQ(cleanBytes(c.source, parseCleanPattern(c.pattern), &removed), c.expected) << c.pattern;
        EXPECT_EQ(removed, c.removed) << c.pattern;
    }
}

TEST(CleanCopyTest, CommandFileLinesWithPath) {
    testing::DataDirectory d(false);
    std::filesystem::create_directories(d.file("in"));
    d.write("in/src.txt", "one\r\ntwo\r\n");
    d.write("in/crlf.pat", "13,10,");
    d.write("plain.txt", "a\x1b" "b");
    d.write("esc.pat", "27.");
    d.write("run.cmd",
            "CLEANFILECOPY=plain.txt,plain.out,esc.pat\r\n"
            "CLEANFILECOPY=a,bc\r\n"                               // 18 characters: ignored
            "PATH=" + d.path().string() + "/in\r\n"
            "CLEANFILECOPY=src.txt,clean.txt,crlf.pat\r\n"
            "CLEANFILECOPY=missing.txt,x.txt,crlf.pat\r\n");
    std::vector<std::string> log = cleanCopies(d.s(), "run.cmd");
    EXPECT_EQ(d.read("plain.out"), "ab");
    // The PATH= value goes in front (upper-cased, found through the path layer).
    EXPECT_EQ(d.read("in/clean.txt"), "onetwo");
    EXPECT_FALSE(d.exists("b"));
    const std::vector<std::string> expected = {
        "CLEANFILECOPY      From:plain.txt",
        "CLEANFILECOPY        To:plain.out",
        "CLEANFILECOPY    Config:esc.pat",
        "Loaded CLEANFILECOPY Cofiguration ",
        "     Segment Length of: 1 bytes",
        "CLEANFILECOPY Source ",
        "     File Size: 3 bytes",
        "     Segements Cleaned: 1",
    };
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 8), expected);
    const std::string upperPath = [&] {
        std::string p = d.path().string() + "/IN";
        for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return p;
    }();
    EXPECT_EQ(log[16], "CLEANFILECOPY      From:" + upperPath + "\\missing.txt");
    EXPECT_EQ(log[19], "<Error> CLEANFILECOPY Source file not found.");
    EXPECT_EQ(CTL52000C(d.s(), 1000, "run.cmd"), "");
}

}  // namespace
}  // namespace zq::translator
