/*
 * Checks the zq.ini calls that work through a session: reading values, saving and showing the
 * editor's text, merging two directories at program start, and replacing the text from a picked
 * file. Each test builds its own TestDir and writes the files it needs there.
 */
#include <gtest/gtest.h>

#include "shell/zqini.hpp"
#include "shell/tests/testdir.hpp"

using namespace zq::shell;
using zq::shell::shtest::TestDir;
namespace fs = std::filesystem;

// zq.ini is read again on every call: a changed file is seen at once.
TEST(ZqIniSession, ReadsTheCurrentDirectoryOnEveryCall) {
    TestDir t;
    const SettingsStrings d = SettingsStrings::defaults();
    EXPECT_EQ(ZQINI(t.s(), 1, "?", d), d.isysini);
    t.write("ZQ.INI", "[SYSTEM]\r\nSUPPORT=ONLINE\r\nDATADIRECTORY=c:\\zq\\data\r\n");
    EXPECT_EQ(ZQINI(t.s(), 28, "?", d), "1");
    // DATADIRECTORY was written in small letters; the answer comes back in capitals.
    EXPECT_EQ(ZQINIA(t.s(), 1, "X"), "C:\\ZQ\\DATA");
    zqIniEditorSave(t.s(), "[SYSTEM]\r\nPASSWORD=YES\r\n");
    EXPECT_TRUE(fs::exists(t.path() / "ZQ.INI"));           // the file keeps its name
    EXPECT_FALSE(fs::exists(t.path() / "zq.ini"));
    EXPECT_EQ(ZQINI(t.s(), 28, "?", d), "0");
    // Index 7 is letter 8, which PASSWORD=YES turns from 'A' to 'B'.
    EXPECT_EQ(ZQINI(t.s(), 1, "?", d)[7], 'B');
    EXPECT_EQ(zqIniEditorText(t.s()), "[SYSTEM]\r\nPASSWORD=YES\r\n");
}

TEST(ZqIniSession, EditorWithoutFile) {
    TestDir t;
    EXPECT_EQ(zqIniEditorText(t.s()), "");
    zqIniEditorSave(t.s(), "[X12]\r\n");
    EXPECT_TRUE(fs::exists(t.path() / "zq.ini"));
}

TEST(ZqIniSession, ProgramStartReadsProgramThenDataDirectory) {
    TestDir prog;
    fs::path data = prog.path() / "data";
    fs::create_directories(data);
    prog.write("zq.ini", "[SYSTEM]\r\nPURGESYSTEM=ALL\r\nANALIZER=ON\r\n");
    std::ofstream(data / "zq.ini", std::ios::binary) << "[SYSTEM]\r\nPURGESYSTEM=CARRIER\r\n";
    zq::platform::Session s(prog.path(), data);
    SettingsStrings st = startSettings(s);
    EXPECT_EQ(st.isysini[1], 'I');    // the data directory's key wins
    EXPECT_EQ(st.isysini[13], 'B');   // the program directory's key stays
    // With one directory in both roles there is no second file to override PURGESYSTEM=ALL, so its
    // 'J' stays.
    zq::platform::Session same(prog.path(), prog.path());
    EXPECT_EQ(startSettings(same).isysini[1], 'J');
}

TEST(ZqIniSession, ReplaceFromAnotherFile) {
    TestDir t;
    t.write("other.ini", "[X12]\r\nNPI=OFF\r\n");
    auto pick = [&]() -> std::optional<fs::path> { return t.path() / "other.ini"; };
    // A refused question must hand back the old text even though a file was picked.
    t.sink.answer = false;
    EXPECT_EQ(CTLD28100A(t.s(), "old", pick), "old");
    EXPECT_TRUE(t.sink.said("WARNING ? Replace current initialization file"));
    t.sink.answer = true;
    EXPECT_EQ(CTLD28100A(t.s(), "old", pick), "[X12]\r\nNPI=OFF\r\n");
    // The answer is still yes here, so it is the empty pick alone that keeps the old text.
    EXPECT_EQ(CTLD28100A(t.s(), "old", [] { return std::optional<fs::path>(); }), "old");
}
