// The splash, the product title and the browser launcher's modes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gui/scripted.hpp"
#include "web/face.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;

// "ABCDE510" gets the same title as "ZQK4M510", so the first five characters do not count. An
// unknown "530", a code too short to have three characters there and an empty code all give
// "Product Error".
TEST(FaceTest, TitleByCharactersSixToEightOfTheModelCode) {
    struct Case { const char* code; const char* title; };
    for (Case c : {Case{"ZQK4M510", "Vantrel Administration"}, Case{"ZQK4M520", "Vantrel"},
                   Case{"ABCDE510", "Vantrel Administration"}, Case{"ZQK4M530", "Product Error"},
                   Case{"ZQK4M5", "Product Error"}, Case{"", "Product Error"}})
        EXPECT_EQ(ZQTITLE(c.code), c.title) << c.code;
}

// With 0 as the second argument one tick ends both the splash and the main window, so the first
// script needs no close step. With 1 the tick ends only the splash, and the second script has to
// close the window itself.
TEST(FaceTest, SplashClosesItselfAndWhenQuittingTheMainWindowToo) {
    gui::Script script;
    script.expectDialog("Model").tick();
    gui::ScriptedKit kit(script);
    gui::MainWindow win(kit, "Model", gui::Box::cells(10, 10, 18, 95));
    // Kept outside the callback so that it lives through runWindow and can be asked afterwards
    // whether it ended.
    std::unique_ptr<gui::Dialog> splash;
    win.onInit([&] {
        splash = ZQSPLASH(kit, 0, &win, "ZQK4M510", " 1.18H-20");
        EXPECT_EQ(splash->title(), "M510 Vantrel Administration");
        // An empty text line shows up as two bars in a row. The version is passed with a leading
        // blank, which appears after "Version:".
        std::string texts;
        for (auto& c : splash->controls())
            if (c->kind() == gui::Control::Kind::Say) texts += static_cast<gui::Say&>(*c).text() + "|";
        EXPECT_EQ(texts, "Vantrel|Administration||Model : ZQK4M510|Version: 1.18H-20|");
    });
    EXPECT_EQ(win.runWindow(), 0);   // the quit timer ended it
    EXPECT_TRUE(splash->ended());
    kit.expectFinished();

    // At start-up only the splash goes.
    gui::Script s2;
    s2.expectDialog("Model").tick().close();
    gui::ScriptedKit kit2(s2);
    gui::MainWindow win2(kit2, "Model", gui::Box::cells(10, 10, 18, 95));
    win2.onInit([&] { splash = ZQSPLASH(kit2, 1, &win2, "ZQK4M510", " 1.18H-20"); });
    win2.runWindow();
    EXPECT_TRUE(splash->ended());
    kit2.expectFinished();
}

TEST(FaceTest, BrowserOpensOnlyInModeOneWithTheAddressAsItsArgument) {
    std::string t = (fs::temp_directory_path() / "zqface.XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    fs::path dir = t, browser = dir / "browser", out = dir / "args";
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out.string() << ".tmp'\nmv '"
                           << out.string() << ".tmp' '" << out.string() << "'\n";
    ::chmod(browser.c_str(), 0755);

    EXPECT_FALSE(RUNBROWSER("", "", "https://example.com/", 2, {browser.string()}).started);
    // The first candidate does not exist, so the second must be tried. The address holds &, ? and
    // $(x), which a shell would act on; it has to arrive as one unchanged argument.
    auto r = RUNBROWSER("", "", "https://example.com/a?b=1&c=$(x)", 1, {"/no/such/firefox", browser.string()});
    ASSERT_TRUE(r.started) << r.error;
    for (int i = 0; i < 100 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::stringstream got;
    got << std::ifstream(out).rdbuf();
    EXPECT_EQ(got.str(), "https://example.com/a?b=1&c=$(x)\n");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zq::web
