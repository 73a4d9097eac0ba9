// Every way out of the administration program on the Qt backend (offscreen):
// Exit > Quit Application, the window's close box, the EXIT button of the
// bar and a fatal error. Each ends with the program's exit code, the splash
// and the main window gone, and no crash (the sanitizer build runs these).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/qtkit.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/ui/systype.hpp"

namespace zq::shell {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

const char* kWindow = "Model ZQK4M510 Vantrel Administration";

QMainWindow* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mw = qobject_cast<QMainWindow*>(w); mw && mw->isVisible() && mw->windowTitle() == kWindow) return mw;
    return nullptr;
}

QAction* menuAction(QMainWindow* mw, const QString& menu, const QString& item) {
    for (QAction* m : mw->menuBar()->actions())
        if (m->text() == menu && m->menu())
            for (QAction* a : m->menu()->actions())
                if (a->text() == item) return a;
    return nullptr;
}

struct ExitWay {
    const char* name;
    int code;                             // the exit code the program gives
    std::function<void(QMainWindow*)> leave;
};

void PrintTo(const ExitWay& w, std::ostream* os) { *os << w.name; }

class Exit : public testing::TestWithParam<ExitWay> {};

TEST_P(Exit, EndsWithTheProgramsCodeAndNoCrash) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "zq_shell_exit_qt_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<gui::Kit> kit;
    try {
        kit = gui::makeQtKit(argc, argv, {.imageFolder = ZQ_SOURCE_DIR "/apps/zqk4m510/images"});
    } catch (const std::exception& e) {
        GTEST_SKIP() << "no offscreen Qt platform: " << e.what();
    }
    database::testing::TempDir tmp;
    const fs::path prog = tmp.path() / "prog", data = tmp.path() / "data";
    fs::create_directories(prog);
    {
        // A complete data directory of a solo-provider system: no question at start.
        platform::Session setup(prog, prog);
        ASSERT_TRUE(database::createDataDirectory(setup, data, "ZQK4M510", SettingsStrings::defaults().isysini));
        platform::Session inData(prog, data);
        PROV21700(inData, "P0000001");
    }
    int exitCode = -1;
    {
        platform::Session s(prog, prog);
        s.kit = kit.get();
        s.setMessages(kit.get());
        Admin admin(s);
        registerShellActions(admin);
        admin.actions.add("Files/Insurance Carriers",
                          [](Admin&, const std::string&) { throw std::runtime_error("a failing screen"); });

        // Once the main window shows, leave it the way under test; answer
        // the error dialog of a fatal error with "Exit Program".
        bool left = false;
        int ticks = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (++ticks > 400) QApplication::exit(99);   // 20 s: the run hangs
            if (QWidget* modal = QApplication::activeModalWidget()) {
                for (QPushButton* b : modal->findChildren<QPushButton*>())
                    if (b->text() == "Exit Program") return b->click();
                return;
            }
            QMainWindow* mw = mainWindow();
            if (!left && mw) {
                left = true;
                GetParam().leave(mw);
            }
        });
        poll.start(50);
        exitCode = runAdministration(admin, data.string());
        poll.stop();
        s.setMessages(nullptr);
        EXPECT_TRUE(left);
        EXPECT_EQ(mainWindow(), nullptr);
    }
    EXPECT_EQ(exitCode, GetParam().code);
    EXPECT_EQ(fs::exists(prog / "Error.log") || fs::exists(data / "Error.log"), GetParam().code == 1);
    kit.reset();   // the application object goes last, with every window gone
}

INSTANTIATE_TEST_SUITE_P(
    AdminQt, Exit,
    testing::Values(
        ExitWay{"QuitApplication", 0,
                [](QMainWindow* mw) {
                    QAction* a = menuAction(mw, "Exit", "Quit Application");
                    ASSERT_TRUE(a);
                    a->trigger();
                }},
        ExitWay{"CloseBox", 0, [](QMainWindow* mw) { mw->close(); }},
        ExitWay{"ExitButton", 0,
                [](QMainWindow* mw) {
                    for (QToolButton* b : mw->findChildren<QToolButton*>())
                        if (b->toolTip() == "Exit Application") return b->click();
                    ADD_FAILURE() << "no Exit Application button";
                }},
        ExitWay{"FatalError", 1,
                [](QMainWindow* mw) {
                    QAction* a = menuAction(mw, "Files", "Insurance Carriers");
                    ASSERT_TRUE(a);
                    a->trigger();
                }}),
    [](const testing::TestParamInfo<ExitWay>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zq::shell
