/*
 * Runs a communications script inside a dialog and gives the script runner its user interface.
 * DialogHost answers the runner's requests with kit dialogs, a printer job, the web launcher or
 * the port picker, and passes status texts to the dialog's controls. A timer drives the runner one
 * tick at a time until it reports the end or the user closes the dialog. The runner is started
 * before the dialog is built and finished while the dialog still exists.
 */
#include "comms/ui/script_display.hpp"

#include <cstdio>

#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/gui/printer.hpp"
#include "platform/session.hpp"
#include "shell/textfile.hpp"

namespace zq::comms::ui {

namespace gui = platform::gui;

namespace {

// The runner's host on the GUI kit.
class DialogHost : public ScriptHost {
public:
    DialogHost(platform::Session& s, PortPicker picker) : s_(s), kit_(*s.kit), picker_(std::move(picker)) {}

    // These stay null until ZQD06908 has built its dialog, and the runner may report before that,
    // so each use tests them. The dialog owns the controls.
    gui::Say* statusSay = nullptr;
    gui::Say* line1 = nullptr;
    gui::Say* line2 = nullptr;

    void status(const std::string& t) override {
        if (statusSay) statusSay->setText(t);
    }
    void statusLines(const std::string& a, const std::string& b) override {
        if (line1) line1->setText(a);
        if (line2) line2->setText(b);
    }
    void pump() override { kit_.pump(); }
    void debug(const std::string& t) override { s_.log().message("Script", t); }
    void message(const std::string& title, const std::string& text) override { kit_.message(title, text); }

    // Returns the label of the pressed button, not its caption; closing the menu gives an empty
    // string. Three items make it 60 + 3 * 30 = 150 pixels high. Each handler holds its own copy
    // of the label, as the loop variable does not last until the press.
    std::string popupMenu(const std::string& title,
                          const std::vector<std::pair<std::string, std::string>>& items) override {
        const int height = 60 + 30 * static_cast<int>(items.size());
        gui::Dialog dlg(kit_, title, 100, 200, 100 + height, 440);
        std::string chosen;
        int row = 20;
        for (const auto& [caption, label] : items) {
            const std::string l = label;
            dlg.button(row, 20, caption, [&dlg, &chosen, l] {
                chosen = l;
                dlg.end(1);
            }, gui::ButtonOptions {.width = 200});
            row += 30;
        }
        dlg.run();
        return chosen;
    }

    // "View" leaves this dialog open, so the user can look at the file first and then still print
    // or cancel. The script waits here until the dialog ends.
    void printFile(const std::string& title, int columns, const fs::path& file) override {
        const std::string shown = file.filename().string();
        gui::Dialog dlg(kit_, "Print  File:" + shown + " " + std::to_string(columns) + " column format ", 140, 160,
                        240, 480);
        dlg.button(40, 20, "Print", [&] {
            print(title, columns, file);
            dlg.end(1);
        });
        dlg.button(40, 120, "View", [&] { view(file); });
        dlg.button(40, 220, "Cancel", [&] { dlg.end(0); });
        dlg.run();
    }

    void openWebPage(const std::string& address) override {
        const gui::LaunchResult r = gui::openAddress(address);
        // A failed launch is only shown to the user; the call returns normally and the runner is
        // not told.
        if (!r.started) kit_.message("Script Message", r.error);
    }

    std::string pickPort(const std::string& id, const std::string& word) override {
        return picker_ ? picker_(id, word) : word;
    }

private:
    std::vector<std::string> linesOf(const fs::path& file) {
        return shell::loadTextFile(file, 1, 0).lines;
    }
    void view(const fs::path& file) {
        std::string text;
        for (const std::string& l : linesOf(file)) text += l + "\r\n";
        gui::Dialog v(kit_, "View File:" + file.filename().string(), 20, 20, 460, 620);
        v.memo(10, 10, 380, 590, text, true);
        v.button(400, 260, "Continue", [&] { v.end(0); });
        v.run();
    }
    void print(const std::string& title, int columns, const fs::path& file) {
        if (statusSay) statusSay->setText("Printing File ....");
        auto p = kit_.startPrint({.title = title});
        const gui::PrinterInfo info = p->info();
        // a character cell that fits the columns across the page
        const int cw = std::max(1, info.pageWidth / (columns + 4));
        // The width comes from the page: 80 columns on a page 2520 units wide give 2520 / 84 = 30,
        // and the height is twice that, 60. The four extra columns leave room for the start at
        // column 2 and a right margin.
        p->setFont({.face = "Courier New", .height = cw * 2, .width = cw});
        // Must follow setFont, since lineHeight depends on the font. The 6 lines kept back cover
        // the heading, the blank lines and the footer: 3300 / 60 - 6 = 49 text lines, with the
        // footer on row 52. The minimum of 5 keeps the page loop moving forward on a very low
        // page.
        const int perPage = std::max(5, info.pageHeight / std::max(1, p->lineHeight()) - 6);
        const std::vector<std::string> lines = linesOf(file);
        int page = 0;
        size_t i = 0;
        // The test comes last so that an empty or unreadable file still prints one page with
        // heading and footer.
        do {
            ++page;
            p->startPage();
            char num[16];
            std::snprintf(num, sizeof num, "%04d", page);
            p->say(0, 2, title + "        Page : " + num);
            int row = 2;
            for (int n = 0; n < perPage && i < lines.size(); ++n, ++i) p->say(row++, 2, lines[i]);
            // Decided after the page's lines are out, so 98 lines at 49 a page end on page 2 with
            // "End of Print File." and no empty third page follows.
            p->say(row + 1, 2, i < lines.size() ? "Continued on next page." : "End of Print File.");
            p->endPage();
        } while (i < lines.size());
        p->end();
        if (statusSay) statusSay->setText("End of Print File.");
    }

    platform::Session& s_;
    gui::Kit& kit_;
    PortPicker picker_;
};

}  // namespace

bool ZQD06908(platform::Session& s, const std::string& script, const std::filesystem::path& logDir, PortPicker picker,
              int logLevel) {
    DialogHost host(s, std::move(picker));
    ScriptRunner run(s, host, {.script = script, .logDir = logDir, .logLevel = logLevel});
    if (!run.start()) return false;
    gui::Dialog dlg(*s.kit, "Script Display", 120, 100, 300, 540);
    dlg.say(20, 20, "Script Status :");
    // start() has already run without this control, so the status it left is fetched from the
    // runner.
    host.statusSay = &dlg.say(20, 150, run.statusText(), 36);
    host.line1 = &dlg.say(60, 20, "", 52);
    host.line2 = &dlg.say(90, 20, "", 52);
    bool busy = false;
    dlg.timer(100, [&] {
        // Dialogs opened by a command run their own message loop, in which this timer fires again.
        // Dropping those ticks keeps a second command from starting inside the first.
        if (busy) return;   // a command at work lets window messages through
        busy = true;
        const bool more = run.tick();
        busy = false;
        if (!more) dlg.end(1);
    }).start();
    dlg.onClose([] { return true; });
    dlg.run();
    // Reached both when the script ends and when the user closes the dialog early. The controls
    // that `host` points to are still alive here.
    run.finish();
    return true;
}

}  // namespace zq::comms::ui
