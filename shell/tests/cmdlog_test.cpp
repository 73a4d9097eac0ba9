/*
 * Exercises ZQ_CR from three sides: the text it returns, the rows it adds to the log table, and
 * the command.log file it exports. The helpers create and read the table through work areas of
 * their own, so the session's areas show only what ZQ_CR or the test itself did to them.
 */
#include <gtest/gtest.h>

#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "shell/cmdlog.hpp"
#include "shell/tests/testdir.hpp"

using namespace zq::shell;
using zq::shell::shtest::TestDir;
namespace fs = std::filesystem;

namespace {

// The table and its index are closed again before ZQ_CR gets to open them.
void makeLog(TestDir& t) {
    const auto& def = zq::database::table("vtx070");
    zq::platform::createTable(t.s(), def.file(), def.layout());
    zq::platform::WorkAreas areas(t.s());
    areas.select(1);
    areas.use(def.file());
    areas.current().createIndex(def.indexFile(1), def.keyExpr(1));
    areas.closeAll();
}

std::vector<std::string> entries(TestDir& t) {
    zq::platform::WorkAreas areas(t.s());
    areas.select(1);
    areas.use("vtx070.dbf");
    auto& tb = areas.current();
    // Order 0 is record order, so the entries come back in the order they were added, not by key.
    tb.setOrder(0);
    std::vector<std::string> out;
    for (tb.goTop(); !tb.eof(); tb.skip()) out.push_back(tb.trim("VTX07E"));
    return out;
}

}  // namespace

TEST(CommandLog, RunTextByMode) {
    TestDir t;
    makeLog(t);
    struct Case { int mode; int width; const char* text; std::string want; };
    // In mode 3 the width pads "ab" to 8 characters or cuts "abcdef" to 3. Mode 7 pads to 45
    // although its width is 0, and mode 98 returns the prefix alone.
    const Case cases[] = {
        {0, 0, "line", "acc:line\n\r"},
        {4, 0, "line", "acc:line\n\r"},
        {3, 8, "ab", "acc:ab      "},
        {3, 3, "abcdef", "acc:abc"},
        {7, 0, "x", "acc:x" + std::string(44, ' ')},
        {98, 0, "x", "acc:"},
    };
    for (const auto& c : cases) EXPECT_EQ(ZQ_CR(t.s(), c.mode, c.width, c.text, "acc:"), c.want) << c.mode;
    EXPECT_TRUE(entries(t).empty());   // none of these log
}

TEST(CommandLog, EntriesFileAndEmptying) {
    TestDir t;
    makeLog(t);
    // The caller's work areas are left alone.
    zq::platform::createTable(t.s(), "mine.dbf", {{"A", 'C', 5, 0}});
    t.s().areas().select(1);
    t.s().areas().use("mine.dbf");

    const std::string hundred(100, 'h');
    EXPECT_EQ(ZQ_CR(t.s(), 2, 0, hundred, ""), hundred + "\n\r");   // all 100 returned
    // The width shortens only the returned text, to 10 characters; the log keeps all 13. The entry
    // before it is returned whole but logged with 64 of its 100 characters.
    EXPECT_EQ(ZQ_CR(t.s(), 1, 10, "  Start Time:", ""), "  Start Ti");
    EXPECT_EQ(entries(t), (std::vector<std::string>{std::string(64, 'h'), "  Start Time:"}));
    ASSERT_NE(t.s().areas().area(1), nullptr);
    EXPECT_EQ(t.s().areas().area(1)->alias(), "MINE");

    // The export drops the leading blanks of an entry and ends lines with "\r\n", the reverse of
    // the "\n\r" in returned text.
    ZQ_CR(t.s(), 98, 0, "", "");
    EXPECT_EQ(zq::platform::readFile(t.path() / "command.log"),
              std::string(64, 'h') + "\r\nStart Time:\r\n");

    ZQ_CR(t.s(), 99, 0, "", "");
    EXPECT_TRUE(entries(t).empty());
    // Logging once more shows that mode 99 leaves a usable table behind.
    ZQ_CR(t.s(), 2, 0, "again", "");
    EXPECT_EQ(entries(t), std::vector<std::string>{"again"});
}

// makeLog is left out on purpose: logging, emptying and exporting must all still return their
// text, and no export file may appear.
TEST(CommandLog, MissingTableStillBuildsText) {
    TestDir t;
    EXPECT_EQ(ZQ_CR(t.s(), 2, 0, "x", "a"), "ax\n\r");
    EXPECT_EQ(ZQ_CR(t.s(), 99, 0, "x", "a"), "a");
    EXPECT_EQ(ZQ_CR(t.s(), 98, 0, "x", "a"), "a");
    EXPECT_FALSE(fs::exists(t.path() / "command.log"));
}
