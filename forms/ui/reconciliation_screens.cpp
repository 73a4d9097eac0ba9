/*
 * Runs the carrier reconciliation report from a dialog that keeps sort letter, type letter and the
 * two dates in local variables. Each row's button changes one of them through a chooser or the
 * date dialog and refreshes the text beside it. "Preview" and "Print" pass the current values to
 * CTLD41501, which joins the line builder to the listings' printing. The dialog stays open after a
 * run, and its settings are gone once it closes.
 */
#include "forms/ui/reconciliation_screens.hpp"

#include <algorithm>

#include "forms/reconciliation.hpp"
#include "forms/ui/listing_screens.hpp"
#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "shell/ui/settings_screens.hpp"

namespace zq::forms::ui {

namespace gui = platform::gui;
using platform::Date;

namespace {

// A chooser of the three letters "A" to "C" by their names.
std::string chooser(platform::Session& s, const std::string& title, std::string (*nameOf)(std::string_view),
                    std::string_view letter) {
    // The third number is the bottom edge: top 120, 80 for margins and "Exit", and three rows of
    // 30 give 290.
    gui::Dialog dlg(*s.kit, title, 120, 200, 120 + 80 + 3 * 30, 560);
    std::string chosen(letter);
    for (int i = 0; i < 3; ++i) {
        const std::string l(1, static_cast<char>('A' + i));
        const int top = 15 + i * 30;
        // `l` is captured by value because it ends with its loop pass, long before the click;
        // `chosen` and `dlg` outlive run().
        dlg.button(top, 20, "-", [&, l] {
            chosen = l;
            dlg.end(1);
        }, {.width = 30}).setId("choose " + l);
        dlg.say(top + 4, 60, nameOf(l), 260);
    }
    dlg.button(15 + 3 * 30, 20, "Exit", [&] { dlg.end(0); }, {.width = 100});
    dlg.setCloseResult(0);
    dlg.run();
    return chosen;
}

// Needs s.kit to be set, as it is used without a test.
void reportDialog(platform::Session& s, const std::string& title) {
    gui::Kit& kit = *s.kit;
    std::string sort = "A", type = "A";
    Date start = Date::today(), end = start;
    gui::Dialog dlg(kit, title, 80, 120, 80 + 255, 120 + 470);
    struct Row {
        const char* id;
        const char* label;
    };
    // The position in this table is the `i` of shown() and change(), so a row added or moved here
    // must be changed in both switches as well.
    static constexpr Row kRows[] = {{"Sort", "    Sort Order : "},
                                    {"Type", "   Report Type : "},
                                    {"Start", "    Start Date : "},
                                    {"End", "      End Date : "}};
    // Filled while the rows are laid out below; change() uses it only on a click, when run() has
    // started and all four are set.
    gui::Say* says[4] = {};
    auto shown = [&](int i) -> std::string {
        switch (i) {
            case 0: return CTL41500A(sort);
            case 1: return CTL41500B(type);
            case 2: return start.dtoc(s.sw.century);
            default: return end.dtoc(s.sw.century);
        }
    };
    auto change = [&](int i) {
        switch (i) {
            case 0: sort = CTLD41502(s, sort); break;
            case 1: type = CTLD41503(s, type); break;
            case 2: start = shell::ZQDATE(s, start); break;
            default: end = shell::ZQDATE(s, end); break;
        }
        says[i]->setText(kRows[i].label + shown(i));
    };
    for (int i = 0; i < 4; ++i) {
        const int top = 16 + i * 35;
        dlg.button(top, 20, "-", [&change, i] { change(i); }, {.width = 30}).setId(kRows[i].id);
        says[i] = &dlg.say(top + 4, 60, kRows[i].label + shown(i), 390);
        says[i]->setId(std::string(kRows[i].id) + " value");
    }
    const int top = 16 + 4 * 35 + 10;
    dlg.button(top, 20, "Preview", [&] { CTLD41501(s, sort, type, start, end, true); }, {.width = 130});
    dlg.button(top, 170, "Print", [&] { CTLD41501(s, sort, type, start, end, false); }, {.width = 130});
    dlg.button(top + 40, 20, "Printer Setup", [&] { kit.printerSetup(); }, {.width = 130});
    dlg.button(top + 40, 170, "Exit", [&] { dlg.end(0); }, {.width = 130});
    dlg.setCloseResult(0);
    dlg.run();
    s.areas().closeAll();
}

}  // namespace

// The lines are built inside printLines, while its status window is up, so an exception from the
// builder comes back as an "ERROR " text instead of reaching the dialog. The page head is given an
// empty date, which printLines fills with today's.
std::string CTLD41501(platform::Session& s, std::string_view sort, std::string_view type, const Date& start,
                      const Date& end, bool preview, const std::string& pdfFile) {
    const std::string jobTitle =
        preview ? "Insurance Carrier Reconcliation Report" : "Insurance Carrier Reconciliation Report";
    // nothing is cut: a line past the 140 places of a page prints narrower
    return printLines(s, kReconciliationName, jobTitle, [&] { return forms::CTL41501(s, sort, type, start, end); },
                      reconciliationHead(sort, {}), preview, pdfFile, 0);
}

std::string CTLD41502(platform::Session& s, std::string_view letter) {
    return chooser(s, "Sort Order", CTL41500A, letter);
}

std::string CTLD41503(platform::Session& s, std::string_view letter) {
    return chooser(s, "Report Type", CTL41500B, letter);
}

void CTLD41500(platform::Session& s, const Date&) {
    s.kit->useDefaultPrinter();
    reportDialog(s, "Insurance Carrier Reconciliaition Report");
}

void dateOfServiceReport(platform::Session& s) { reportDialog(s, "Date of Service Report"); }

}  // namespace zq::forms::ui
