// The main window on the Qt backend, offscreen: its menu and bar are built
// and a picture of it is written to the test's build folder
// (zqk4m510_main_window.png) for people to look at; nothing compares it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/gui/qtkit.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/tests/testdir.hpp"

namespace zq::shell {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

TEST(MainWindowQt, ShownOffscreenAndPictured) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "zq_shell_ui_qt_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<gui::Kit> kit;
    try {
        kit = gui::makeQtKit(argc, argv, {.imageFolder = ZQ_SOURCE_DIR "/apps/zqk4m510/images"});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no offscreen Qt platform: " << e.what();
    }
    shtest::TestDir dir;
    for (const char* f : {"NIGHTLY.CMD", "CARRIER.CMD", "zq.ini", "status.log"}) dir.write(f, "x");
    dir.s().kit = kit.get();
    dir.s().setMessages(kit.get());
    Admin admin(dir.s());
    registerShellActions(admin);
    auto window = makeMainWindow(admin);
    const std::string png = (fs::current_path() / "zqk4m510_main_window.png").string();
    fs::remove(png);
    bool saved = false;
    size_t menus = 0;
    window->onInit([&] {
        menus = window->menuBar().items().size();
        saved = window->saveImage(png);
        window->end(0);
    });
    EXPECT_EQ(window->runWindow(gui::WindowState::Normal), 0);
    dir.s().setMessages(nullptr);
    EXPECT_EQ(menus, 7u);   // Utilities, Files, Editors, Logs, Functions, Help, Exit
    EXPECT_TRUE(saved);
    EXPECT_GT(fs::file_size(png), 1000u);
}

}  // namespace
}  // namespace zq::shell
