/*
 * Checks the text loader together with real tables, and the loading of key files by name through a
 * session. VTX_0026 reads a file and appends its lines to whichever table is open in work area 1,
 * so a test has to open one there first. The control number decides which field is filled and how
 * lines are split.
 */
#include <gtest/gtest.h>

#include "platform/dbf.hpp"
#include "shell/keyfile.hpp"
#include "shell/textfile.hpp"
#include "shell/tests/testdir.hpp"

using namespace zq::shell;
using zq::shell::shtest::TestDir;
namespace fs = std::filesystem;
using zq::platform::FieldDef;

namespace {

// The scratch line table as callers make it, open in work area 1.
zq::platform::Table& scratch(TestDir& t, const std::vector<FieldDef>& layout) {
    const std::string file = t.s().scratch("qdb00x.dbf").string();
    zq::platform::createTable(t.s(), file, layout);
    // The area must be selected before use(), which opens the table in the current area, and the
    // loader writes to area 1.
    t.s().areas().select(1);
    t.s().areas().use(file, "qdb00x");
    return t.s().areas().current();
}

std::vector<std::string> rows(zq::platform::Table& tb, std::string_view field) {
    std::vector<std::string> out;
    // Moves the table's record pointer to the end. trim() removes the padding of the field, so
    // blanks at the end of a line don't show in the result.
    for (tb.goTop(); !tb.eof(); tb.skip()) out.push_back(tb.trim(field));
    return out;
}

}  // namespace

TEST(TextLoaderTable, AppendsLinesToWorkAreaOne) {
    TestDir t;
    t.write("Claims.TXT", "first\r\n\r\nsecond\tline\r\n" + std::string(100, 'x') + "\x1a");
    auto& tb = openLineTable(t.s(), 80);
    EXPECT_EQ(tb.path().parent_path(), t.s().scratchDir());
    EXPECT_EQ(tb.alias(), "QDB00X");
    std::string errors = VTX_0026(t.s(), "CLAIMS.TXT", 1);   // any spelling of the name
    EXPECT_EQ(rows(tb, "QDB00A"),
              (std::vector<std::string>{"first", "", "secondline", std::string(80, 'x')}));
    // Positions count bytes from 0: "first" and two CR LF pairs take 9, "second" takes 6, so the
    // tab is at 15. The name is reported as the caller spelled it, not as it is on disk.
    EXPECT_TRUE(errors.starts_with("Cfile <ERROR> FC-Fread Control Character # 9\n\rPosition : 15\n\r"
                                   "File : CLAIMS.TXT\n\r6 Control : 1"));
    // A second file appends after the first; a missing file adds nothing.
    t.write("more.txt", "third");
    EXPECT_EQ(VTX_0026(t.s(), "more.txt", 1), "");
    EXPECT_EQ(VTX_0026(t.s(), "none.txt", 1), "");
    // Four lines from the first file and one from the second.
    EXPECT_EQ(rows(tb, "QDB00A").size(), 5u);
    EXPECT_EQ(rows(tb, "QDB00A").back(), "third");
    // Control 0 needs QDB00B, which this table lacks.
    EXPECT_THROW(VTX_0026(t.s(), "more.txt", 0), zq::platform::Error);
}

TEST(TextLoaderTable, Control36SplitsIntoRecords) {
    TestDir t;
    std::string text;
    // The text has 180 characters. Twelve words with their blanks fill 72, and without the last
    // blank a row holds 71. Two such rows use 144 characters, leaving 36, or six words, for the
    // third.
    for (int i = 0; i < 30; ++i) text += "lorem ";
    t.write("note.txt", text + "\r\n");
    auto& tb = scratch(t, {{"QDB36A", 'C', 14, 0}, {"QDB36B", 'C', 72, 0}});
    EXPECT_EQ(VTX_0026(t.s(), "note.txt", 36), "");
    auto r = rows(tb, "QDB36B");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].size(), 71u);
    EXPECT_EQ(r[2], "lorem lorem lorem lorem lorem lorem");
}

TEST(TextLoaderTable, NoTableInAreaOne) {
    TestDir t;
    t.write("a.txt", "x");
    // Without an open table the loader throws instead of silently losing the lines.
    EXPECT_THROW(VTX_0026(t.s(), "a.txt", 1), zq::platform::Error);
}

TEST(KeyFileSession, NamesResolveInTheCurrentDirectory) {
    TestDir t;
    t.write("RUN.CMD", "Directory=C:\\Data\r\n");
    // The file is found although its name is spelled in the other case.
    KeyFile f = KeyFile::load(t.s(), "run.cmd", 256);
    ASSERT_TRUE(f.found());
    EXPECT_EQ(f.first("DIRECTORY=")->afterText("DIRECTORY="), "C:\\Data");
    EXPECT_FALSE(KeyFile::load(t.s(), "other.cmd", 256).found());
}
