/*
 * Checks small text helpers and the writers that put a string into a file of the session's folder.
 * Text results are compared directly, printing is observed through a callback, and the writers are
 * judged by reading the file back after each call.
 */
#include <gtest/gtest.h>

#include "shell/helpers.hpp"

using namespace zq::shell;

TEST(Helpers, HelpAndLetterSpacedPrint) {
    EXPECT_EQ(ZQHELP("patient Screen"), "PATIENT SCREEN");
    std::vector<std::tuple<double, double, char>> printed;
    // The call passes the start column 10, the row 4 and the step 2.5, while the callback receives
    // the row first. The third character therefore lands at column 10 + 2 * 2.5 = 15.
    ZQPRNTLINE([&](double row, double col, char c, std::string_view font) {
        EXPECT_EQ(font, "Courier New");
        printed.emplace_back(row, col, c);
    }, 10.0, 4.0, 2.5, 0, "AB1", "Courier New");
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0], std::make_tuple(4.0, 10.0, 'A'));
    EXPECT_EQ(printed[2], std::make_tuple(4.0, 15.0, '1'));
    // The empty entry points take anything and do nothing.
    QDBT0000();
    GETPRINTDE(1, "x");
    CTLD47801I();
    DBFDBT("a", 2);
    CTLD367();
    CTL48001A(nullptr);
}

#include "shell/tagged.hpp"
#include "platform/paths.hpp"
#include "shell/tests/testdir.hpp"

TEST(SmallFileWriters, CreateAppendAndModes) {
    zq::shell::shtest::TestDir t;
    const auto file = t.path() / "queue.xml";
    // Mode 1 replaces the content and mode 2 appends to it.
    EXPECT_TRUE(VTX_0001E(t.s(), "<A>1</A>", "queue.xml", 1));
    EXPECT_TRUE(VTX_0001E(t.s(), "<B>2</B>", "queue.xml", 2));
    EXPECT_EQ(zq::platform::readFile(file), "<A>1</A><B>2</B>");
    EXPECT_TRUE(VTX_0001F(t.s(), "", "queue.xml", 1));          // empties
    EXPECT_EQ(zq::platform::readFile(file), "");
    EXPECT_TRUE(VTX_0001D(t.s(), "x", "ignored", "new.txt", 2));  // append creates
    EXPECT_EQ(zq::platform::readFile(t.path() / "new.txt"), "x");
    EXPECT_FALSE(VTX_0001F(t.s(), "x", "queue.xml", 10));       // E alone knows 10-12
    EXPECT_FALSE(VTX_0001E(t.s(), "x", "queue.xml", 3));
    // The two refused modes above must leave the file as it was, here still empty.
    EXPECT_EQ(zq::platform::readFile(file), "");
    // Mode 10 leaves the file without the owner's write permission.
    EXPECT_TRUE(VTX_0001E(t.s(), "ro", "ro.txt", 10));
    auto perms = std::filesystem::status(t.path() / "ro.txt").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
    EXPECT_FALSE(VTX_0001E(t.s(), "x", "no/such/dir/f.txt", 1));  // failures are ignored
}
