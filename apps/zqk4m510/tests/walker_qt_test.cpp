// The screen walker: the administration program on the Qt backend
// (offscreen, 1280 x 1024), on a small data directory, walked as a new
// user would: from the main window every menu item and bar button; in every
// dialog it reaches (the first time a dialog of that title shows, down to
// sub-dialogs of sub-dialogs) it types into every field, activates the
// first row of every list (Enter, then a double click) and presses every
// button, then leaves it with Escape. It fails on
//   - a crash or memory error (the path being walked is printed first),
//   - a dialog outside the screen or wholly outside the window it opened from,
//   - a trap: a dialog that does not close after Escape, its exit button
//     or its close box, or screens that keep opening each other after
//     Escape,
//   - a box that says "not available" or shows an internal code,
//   - an error that reaches the walker,
//   - a fault of the layout check (apps/zqk4m510/tests/layout_check.hpp),
// and prints the path to each failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/zqk4m510/tests/admin_data.hpp"
#include "apps/zqk4m510/tests/layout_check.hpp"
#include "apps/zqk4m510/wiring.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/qt/qtkit_impl.hpp"
#include "shell/ui/mainwin.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_WALKER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZQ_WALKER_ASAN 1
#endif
#ifdef ZQ_WALKER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace zq {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

// The path being walked, kept where a crash handler can print it.
char gPath[4096];

void printPath() {
    static const char head[] = "\nscreen walker: failed while at: ";
    ssize_t ignored = ::write(2, head, sizeof head - 1);
    ignored = ::write(2, gPath, std::strlen(gPath));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
}

extern "C" void onFatalSignal(int sig) {
    printPath();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Answers a box may give on a path without being a fault (a path step and
// the text the box shows); none at present.
struct Known {
    const char* step;
    const char* text;
};
const std::vector<Known> kKnownAnswers = {};

// Texts no user should be shown: what is not there, and the program's own
// codes for faults of its screens.
const char* const kInternal[] = {"not available in this version", "Error Code", "Module Error", "Base Loop Error", "Function Error",
                                 "Len Error", "Stucture Error", "Configuration Mapping Error", "err in"};

bool contains(const std::string& text, const std::string& part) {
    return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

// Thrown to leave screens that keep opening each other.
struct Trapped {};

class Walker {
public:
    Walker(gui::qt::QtKit& kit, apptest::LayoutCheck& layout) : kit_(kit), layout_(layout) {}

    std::vector<std::string> failures;
    int dialogs = 0;

    // The steps from the main window to here; a step lasts as long as the
    // object at() gives.
    struct Step {
        Walker* w;
        Step(Walker* walker, const std::string& step) : w(walker) {
            w->steps_.push_back(step);
            w->updatePath();
        }
        Step(const Step&) = delete;
        ~Step() {
            w->steps_.pop_back();
            w->updatePath();
        }
    };
    Step at(const std::string& step) { return Step(this, step); }
    std::string path() const { return gPath; }

    void fail(const std::string& what) {
        const std::string line = path() + ": " + what;
        for (const std::string& f : failures)
            if (f == line) return;
        failures.push_back(line);
    }

    // A dialog still open after its start-up block.
    void ready(gui::qt::Form& f) {
        gui::Dialog& d = f.dialog();
        ++dialogs;
        const std::string title = d.title().empty() ? std::string("(untitled)") : d.title();
        const Step step = at("\"" + title + "\"");
        // ZQ_WALKER_TRACE=1 prints every dialog's path as it is reached.
        if (getenv("ZQ_WALKER_TRACE")) std::printf("%s\n", gPath);
        layout_.dialog(f, path());
        placed(f);
        const int depth = ++depth_;
        struct Out {
            int& depth;
            ~Out() { --depth; }
        } out{depth_};
        if (depth <= kExploreDepth && !finished_.count(title)) {
            idle_ = 0;
            if (!explore(f, progress_[title])) finished_.insert(title);
        } else if (++idle_ > kTrapSteps) {
            fail("a trap: after Escape the same screens keep opening (" + title + " among them)");
            idle_ = 0;
            throw Trapped{};
        }
        leave(f);
    }

    bool box(QMessageBox& b) {
        layout_.box(b, path());
        const std::string text = (b.windowTitle() + " " + b.text()).toStdString();
        for (const char* bad : kInternal) {
            if (!contains(text, bad)) continue;
            bool known = false;
            for (const Known& k : kKnownAnswers) known = known || (contains(path(), k.step) && contains(text, k.text));
            if (!known) fail("the box \"" + text + "\"");
            break;
        }
        // "Yes" while exploring (on the throwaway data), so that what it
        // asks about opens; "No" while leaving.
        return !leaving_;
    }

    // Every menu item and bar button of the main window.
    void walkMainWindow(shell::Admin& admin, gui::MainWindow& win, const std::set<std::string>& skip) {
        auto run = [&](const std::string& name, const std::function<void()>& fn) {
            const Step step = at(name);
            idle_ = 0;
            try {
                admin.changeDir(admin.dataDir);
                fn();
            } catch (const Trapped&) {
            } catch (const std::exception& e) {
                fail(std::string("an error: ") + e.what());
            } catch (...) {
                fail("an unknown error");
            }
        };
        std::set<std::string> done;
        for (const shell::MenuRow& row : shell::menuRows()) {
            const std::string action = row.actionName();
            if (skip.count(action) || !done.insert(action).second) continue;
            run("menu " + action, [&] {
                kit_.noteChoice(row.item);
                if (!admin.actions.has(action)) kit_.notAvailable(row.item);
                else admin.run(action, row.arg);
            });
        }
        const std::deque<gui::BarButton> bar = win.barButtons();
        for (const gui::BarButton& b : bar) {
            if (skip.count("bar " + b.text)) continue;
            run("bar button " + b.text, [&] { win.pressBar(b.text); });
        }
    }

private:
    static constexpr int kExploreDepth = 4;   // dialogs below the main window that are explored
    // Dialogs that open one after another while the walker only leaves
    // them (no press, row or typing in between) before it is a trap.
    static constexpr int kTrapSteps = 12;

    void updatePath() {
        std::string p;
        for (const std::string& s : steps_) p += (p.empty() ? "" : " > ") + s;
        std::snprintf(gPath, sizeof gPath, "%s", p.c_str());
    }

    // On the screen, and over the window it was opened from.
    void placed(gui::qt::Form& f) {
        QWidget* top = f.top();
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect frame = top->frameGeometry();
        if (!avail.contains(frame))
            fail("the window " + apptest::LayoutCheck::text(frame) + " leaves the screen " + apptest::LayoutCheck::text(avail));
        if (QWidget* parent = top->parentWidget()) {
            const QRect by = parent->window()->frameGeometry();
            if (!by.intersects(frame))
                fail("the dialog " + apptest::LayoutCheck::text(frame) + " lies outside its window " +
                     apptest::LayoutCheck::text(by));
        }
    }

    static bool leaves(const std::string& caption) {
        return caption == "Exit" || caption == "Cancel" || caption == "Close" || caption == "Quit" ||
               caption.starts_with("Exit ");
    }

    // The dialog's actions in order: typing into each field, Enter and a
    // double click on the first row of each list, each button that does not
    // leave. An action that ends the dialog (a screen that goes on to
    // another) ends this visit; the next visit of a dialog of that title
    // goes on with the action after it. True while actions are left.
    bool explore(gui::qt::Form& f, size_t& done) {
        gui::Dialog& d = f.dialog();
        auto gone = [&] { return d.ended() || !d.running() || !f.top(); };
        std::vector<std::pair<std::string, std::function<void()>>> actions;
        for (const auto& c : d.controls()) {
            if (!c->visible() || !c->enabled() || c->kind() != gui::Control::Kind::Get) continue;
            auto* g = static_cast<gui::Get*>(c.get());
            actions.emplace_back("type into " + (g->label().empty() ? g->id() : g->label()), [&f, g, gone] {
                auto* le = qobject_cast<QLineEdit*>(f.widgetOf(*g));
                if (!le || le->isReadOnly() || !le->isVisible()) return;
                le->setFocus();
                le->selectAll();
                QTest::keyClicks(le, "1");
                if (!gone()) QTest::keyClick(le, Qt::Key_Tab);
            });
        }
        for (const auto& c : d.controls()) {
            if (!c->visible() || !c->enabled() || c->kind() != gui::Control::Kind::Browse) continue;
            auto* b = static_cast<gui::Browse*>(c.get());
            const std::string name = b->id().empty() ? "the list" : b->id();
            auto view = [&f, b]() -> QTableView* {
                auto* v = qobject_cast<QTableView*>(f.widgetOf(*b));
                return v && v->model() && v->model()->rowCount() > 0 ? v : nullptr;
            };
            actions.emplace_back("Enter on row 1 of " + name, [view] {
                if (QTableView* v = view()) {
                    v->setFocus();
                    v->setCurrentIndex(v->model()->index(0, 0));
                    QTest::keyClick(v, Qt::Key_Return);
                }
            });
            actions.emplace_back("double click on row 1 of " + name, [view] {
                if (QTableView* v = view())
                    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(0, 0)).center());
            });
        }
        for (const auto& c : d.controls()) {
            if (c->kind() != gui::Control::Kind::Button) continue;
            auto* b = static_cast<gui::Button*>(c.get());
            const std::string caption = gui::nameKey(b->caption());
            if (leaves(caption)) continue;
            actions.emplace_back(
                "press " + (caption.empty() ? (b->options().tooltip.empty() ? b->id() : b->options().tooltip) : caption),
                [b] {
                    if (b->visible() && b->enabled()) b->press();
                });
        }
        while (done < actions.size()) {
            if (gone()) return true;
            const auto& [name, act] = actions[done++];
            const Step step = at(name);
            idle_ = 0;
            act();
        }
        return false;
    }

    // Escape; then its exit button; then its close box.
    void leave(gui::qt::Form& f) {
        gui::Dialog& d = f.dialog();
        leaving_ = true;
        struct Back {
            bool& flag;
            ~Back() { flag = false; }
        } back{leaving_};
        if (d.ended()) return;
        {
            const Step step = at("Escape");
            QTest::keyClick(f.top(), Qt::Key_Escape);
        }
        if (d.ended()) return;
        for (const auto& c : d.controls()) {
            if (c->kind() != gui::Control::Kind::Button || !c->visible() || !c->enabled()) continue;
            auto* b = static_cast<gui::Button*>(c.get());
            if (!leaves(gui::nameKey(b->caption()))) continue;
            const Step step = at("press " + b->caption());
            b->press();
            break;
        }
        if (d.ended()) return;
        {
            const Step step = at("close box");
            d.requestClose();
        }
        if (d.ended()) return;
        fail("a trap: the dialog does not close after Escape, its exit button or its close box");
        d.end(d.closeResult());
    }

    gui::qt::QtKit& kit_;
    apptest::LayoutCheck& layout_;
    std::vector<std::string> steps_;
    int depth_ = 0;
    std::map<std::string, size_t> progress_;   // actions done, by dialog title
    std::set<std::string> finished_;           // titles whose actions are all done
    int idle_ = 0;
    bool leaving_ = false;
};

TEST(ScreenWalker, EveryMenuItemBarButtonAndDialogOpensAndLeavesCleanly) {
    database::testing::TempDir tmp;
    std::string reason;
    std::unique_ptr<gui::Kit> kit = apptest::offscreenKit(tmp.path(), "zqk4m510_walker_tests", 1280, 1024, 1, reason);
    if (!kit) GTEST_SKIP() << "no offscreen Qt platform: " << reason;
    auto& qtKit = static_cast<gui::qt::QtKit&>(*kit);

    const fs::path prog = tmp.path() / "prog", data = tmp.path() / "data";
    apptest::makeProgramAndData(prog, data);
    if (testing::Test::HasFatalFailure()) return;

    // A crash or memory error names the path it happened on.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, onFatalSignal);
#ifdef ZQ_WALKER_ASAN
    __sanitizer_set_death_callback(printPath);
#endif
    // Buttons are pressed: no outside program (viewer, browser) may start.
    const fs::path noPrograms = tmp.path() / "no-programs";
    fs::create_directories(noPrograms);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", noPrograms.c_str(), 1);
    struct Restore {
        std::string path;
        ~Restore() {
            setenv("PATH", path.c_str(), 1);
            for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
        }
    } restore{oldPath};

    apptest::LayoutCheck layout(fs::current_path() / "walker-1280x1024", 1);
    Walker walker(qtKit, layout);
    {
        platform::Session s(prog, data);
        s.kit = kit.get();
        s.setMessages(kit.get());
        shell::setAdministrationSwitches(s);
        shell::Admin admin(s);
        apptest::wireAdmin(admin, prog, data);
        // Pickers and previews answer as cancelled while a probe is set.
        qtKit.dialogShown = [](gui::qt::Form&) {};
        qtKit.boxShown = [&](QMessageBox& b) { return walker.box(b); };
        // What ends the program or only starts other programs (the web
        // pages, the product support) is left out.
        const std::set<std::string> skip = {"Exit/Quit Application", "Help/Documentation (web page)",
                                            "Help/Product Support", "bar Exit Application", "bar Product Support ",
                                            "bar Product Documentation"};
        const Walker::Step top = walker.at("main window");
        auto window = shell::makeMainWindow(admin);
        gui::MainWindow& win = *window;
        admin.window = &win;
        qtKit.dialogReady = [&](gui::qt::Form& f) {
            if (&f.dialog() != &win) return walker.ready(f);
            // The main window: everything it offers, then it closes.
            layout.dialog(f, walker.path());
            walker.walkMainWindow(admin, win, skip);
            win.end(0);
        };
        window->runWindow(gui::WindowState::Normal);
        admin.window = nullptr;
        qtKit.dialogReady = nullptr;
        qtKit.dialogShown = nullptr;
        qtKit.boxShown = nullptr;
        s.areas().closeAll();
        s.setMessages(nullptr);
    }
    std::printf("screen walker: %d dialogs walked, %d measured, %d boxes\n", walker.dialogs, layout.dialogs(), layout.boxes());
    EXPECT_GT(walker.dialogs, 50);
    std::string text;
    for (const std::string& f : walker.failures) text += "  " + f + "\n";
    EXPECT_TRUE(walker.failures.empty()) << walker.failures.size() << " failures:\n" << text;
    std::string worst;
    const auto findings = layout.findings();
    for (size_t i = 0; i < findings.size() && i < 40; ++i)
        worst += "  " + std::to_string(findings[i].badness) + " px  " + findings[i].text + "\n";
    EXPECT_TRUE(findings.empty()) << findings.size() << " layout faults in the dialogs walked; the worst:\n" << worst;
    kit.reset();
}

}  // namespace
}  // namespace zq
