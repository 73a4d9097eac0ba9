#include <gtest/gtest.h>

#include "shell/helpers.hpp"

using namespace zq::shell;

TEST(Helpers, HelpAndLetterSpacedPrint) {
    EXPECT_EQ(ZQHELP("patient Screen"), "PATIENT SCREEN");
    std::vector<std::tuple<double, double, char>> printed;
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
