/*
 * Prints the database listings and runs their dialogs. CTLD33301 is the menu; its entries open
 * listingDialog for one listing, which asks for a sort order and field switches and then calls
 * printListing. That takes titles, headings and the build function from the listing's
 * ListingMember and leaves the paging and drawing to printLines, which can also print lines from
 * another source. Orders are numbered from 1 throughout, and a switch is on when its letter is
 * 'A'.
 */
#include "forms/ui/listing_screens.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "database/ui/purge_screens.hpp"
#include "forms/ui/reconciliation_screens.hpp"
#include "platform/gui/kit.hpp"
#include "platform/session.hpp"

namespace zq::forms::ui {

namespace gui = platform::gui;
namespace fs = std::filesystem;

namespace {

const std::string kAllOn = "AAAAAAAAAAAAAAAA";

// Keeps a status window open for as long as the object lives; the destructor closes it on each way
// out of printLines, errors included. The text member refers to a line of dlg, so dlg must be
// declared first. say() pumps the kit because no dialog loop is running to repaint the window.
struct Status {
    gui::Dialog dlg;
    gui::Say& text;
    Status(gui::Kit& kit, const std::string& title)
        : dlg(kit, title, 200, 200, 280, 520), text(dlg.say(20, 20, "Starting", 260)) {
        text.setId("status");
        dlg.show();
        kit.pump();
    }
    ~Status() {
        if (!dlg.ended()) dlg.end();
    }
    void say(const std::string& t) {
        text.setText(t);
        dlg.kit().pump();
    }
};

}  // namespace

// Takes the lines as a function rather than a finished list, so that the slow part runs after the
// printer check and under the "Sorting" status, and so that its exceptions are caught here. They
// are shown to the user and returned as "ERROR " plus the text, and no job has been started by
// then.
std::string printLines(platform::Session& s, const std::string& name, const std::string& jobTitle,
                       const std::function<std::vector<std::string>()>& build, ListingPageHead head, bool preview,
                       const std::string& pdfFile, int columns) {
    gui::Kit& kit = *s.kit;
    const gui::PrinterInfo info = kit.printerInfo();
    const double height = info.dpiY * 11.0, width = info.dpiX * 8.0;
    if (height <= 0) {
        s.messages().alert({"ERROR PLEN=0"});
        return "ERROR PLEN=0";
    }
    Status status(kit, (preview ? "Preview " : "Printing ") + name);
    status.say("Sorting");
    std::vector<std::string> lines;
    try {
        lines = build();
    } catch (const std::exception& e) {
        s.messages().alert({e.what()});
        return std::string("ERROR ") + e.what();
    }
    status.say(preview ? "Preparing" : "Printing");
    // A caller that leaves the date empty gets today's date in the page heading.
    if (head.date.empty()) head.date = platform::Date::today().dtoc(true);
    const auto pages = listingPages(lines, head);
    auto job = kit.startPrint({.title = jobTitle, .preview = preview, .pdfFile = pdfFile});
    // Without a given width the page is divided into 140 columns, or more when a line is longer,
    // so that the longest line still fits with one column spare. At 600 dpi the 8 inches are 4800
    // pixels: 140 columns give 34.3 pixels each, while a line of 159 characters makes it 160
    // columns of 30 pixels. A positive columns value is used as given and is not widened.
    if (columns <= 0) {
        columns = 140;
        for (const std::string& l : lines) columns = std::max(columns, static_cast<int>(l.size()) + 1);
    }
    const double row = height / 66.0, col = width / columns;
    // The font height is a sixtieth of the page while rows are a sixty-sixth apart: at 600 dpi the
    // letters get 110 pixels on a row pitch of 100.
    job->setFont({.face = "Courier New", .height = static_cast<int>(std::lround(height / 60.0)),
                  .width = static_cast<int>(std::lround(col))});
    for (const auto& page : pages) {
        job->startPage();
        for (size_t n = 0; n < page.size(); ++n) {
            if (page[n].empty()) continue;
            // Page lines count from 0 here, unlike the form lines of the claim printing. Row
            // positions are computed from the fractional row height each time, so rounding does
            // not build up towards the bottom.
            job->text(static_cast<int>(std::lround(0.01 * col)), static_cast<int>(std::lround((0.3 + n) * row)),
                      page[n]);
        }
        job->endPage();
    }
    job->end();
    status.say("Complete");
    return "Complete";
}

std::string printListing(platform::Session& s, Listing which, int order, const std::string& switches, bool preview,
                         const std::string& pdfFile) {
    const ListingMember& m = listingMember(which);
    // An order outside the list falls back to the first one for the heading's name and column
    // titles. The build function below still receives the order as it was passed.
    const size_t k = static_cast<size_t>(order >= 1 && order <= static_cast<int>(m.orders.size()) ? order - 1 : 0);
    const ListingPageHead head{m.title, m.titleColumn, m.orders[k].name, m.orders[k].heading, {}};
    return printLines(s, m.shortName, m.title, [&] { return m.build(s, order, switches); }, head, preview, pdfFile);
}

// Returns the chosen order counted from 1, or current when the user leaves by "Exit" or closes the
// window, so the caller can assign the result without a check.
int sortDialog(platform::Session& s, Listing which, int current) {
    const ListingMember& m = listingMember(which);
    const int rows = static_cast<int>(m.orders.size());
    gui::Dialog dlg(*s.kit, m.sortTitle, 120, 200, 120 + 80 + rows * 30, 560);
    int chosen = current;
    for (int i = 0; i < rows; ++i) {
        const int top = 15 + i * 30;
        // The index is captured by value because the handler runs in dlg.run(), when the loop
        // variable no longer exists. Everything else may be captured by reference, as it outlives
        // the dialog's run.
        dlg.button(top, 20, "-", [&, i] {
            chosen = i + 1;
            dlg.end(1);
        }, {.width = 30}).setId("order " + m.orders[i].button);
        dlg.say(top + 4, 60, m.orders[i].button, 260);
    }
    dlg.button(15 + rows * 30, 20, "Exit", [&] { dlg.end(0); }, {.width = 100});
    dlg.setCloseResult(0);
    dlg.run();
    return chosen;
}

// Lets the user flip the switches and returns them. There is no way to cancel: closing the window
// returns the flips made so far, just as "Continue" does.
std::string fieldSwitchDialog(platform::Session& s, Listing which, std::string switches) {
    const ListingMember& m = listingMember(which);
    const int rows = static_cast<int>(m.switches.size());
    // A short string is filled up with 'A', so missing switches count as on and the fixed look at
    // the fifth switch below stays within the string.
    if (switches.size() < 16) switches.resize(16, 'A');
    gui::Dialog dlg(*s.kit, "Select Fields to Include in Listing ", 100, 200, 100 + 90 + rows * 30, 600);
    std::vector<gui::Say*> says;
    // Builds the caption from the current letter, so the same function serves the first display
    // and each later flip.
    auto shown = [&](int i) {
        std::string name = m.switches[i];
        // the carrier listing shows its fifth switch in two spellings
        if (which == Listing::Carriers && i == 4 && switches[4] == 'B') name = "Carrier Type and payor ID";
        return name + (switches[i] == 'A' ? " = ON" : " = OFF");
    };
    for (int i = 0; i < rows; ++i) {
        const int top = 15 + i * 30;
        dlg.button(top, 20, "-", [&, i] {
            switches[i] = switches[i] == 'A' ? 'B' : 'A';
            // says is filled in the same order as the buttons, one entry for each row, so says[i]
            // is the text beside button i. The handler can rely on the entry because no click is
            // handled before the loop has ended.
            says[i]->setText(shown(i));
        }, {.width = 30}).setId("switch " + std::to_string(i + 1));
        says.push_back(&dlg.say(top + 4, 60, shown(i), 300));
        says.back()->setId("field " + std::to_string(i + 1));
    }
    dlg.button(15 + rows * 30, 20, "Continue", [&] { dlg.end(1); }, {.width = 100});
    dlg.setCloseResult(0);
    dlg.run();
    return switches;
}

void listingDialog(platform::Session& s, Listing which, const fs::path& programFolder) {
    gui::Kit& kit = *s.kit;
    const ListingMember& m = listingMember(which);
    kit.useDefaultPrinter();
    int order = 1;
    std::error_code ec;
    // Looked up once when the dialog opens. The error_code overload makes a failed lookup count as
    // not found instead of throwing.
    const bool canPreview =
        fs::exists(programFolder / "preview.dll", ec) || fs::exists(programFolder / "prev32.dll", ec);
    gui::Dialog dlg(kit, m.title, 80, 120, 300, 600);
    gui::Say& sortSay = dlg.say(20, 60, "", 360);
    sortSay.setId("sort");
    // Indexing with order - 1 relies on order staying between 1 and the number of orders. It
    // starts at 1, and sortDialog returns either a listed order or the one it was given, so a
    // listing needs at least one order.
    auto showSort = [&] { sortSay.setText("    Sort Order : " + m.orders[static_cast<size_t>(order - 1)].button); };
    showSort();
    dlg.button(16, 20, "-", [&] {
        order = sortDialog(s, which, order);
        showSort();
    }, {.width = 30}).setId("Sort");
    // Both print buttons come through here. The switches start all on for every run, so the user
    // chooses the fields again each time, while the sort order is kept until the dialog closes. A
    // listing without switches skips the question.
    auto run = [&](bool preview) {
        std::string switches = kAllOn;
        if (!m.switches.empty()) switches = fieldSwitchDialog(s, which, switches);
        printListing(s, which, order, switches, preview);
    };
    dlg.button(70, 20, "Preview", [&] { run(true); }, {.width = 130}).showIf([&] { return canPreview; });
    dlg.button(70, 170, "Print", [&] { run(false); }, {.width = 130});
    dlg.button(110, 20, "Printer Setup", [&] { kit.printerSetup(); }, {.width = 130});
    dlg.button(110, 170, "Exit", [&] { dlg.end(0); }, {.width = 130});
    dlg.setCloseResult(0);
    dlg.run();
    // Closes the session's work areas once the dialog is done, after the last listing has been
    // built.
    s.areas().closeAll();
}

// These six share one signature so that the menu below can hold them in a table of function
// pointers.
void CTLD32700(platform::Session& s, const fs::path& p) { listingDialog(s, Listing::Carriers, p); }
void CTLD32800(platform::Session& s, const fs::path& p) { listingDialog(s, Listing::Diagnoses, p); }
void CTLD32900(platform::Session& s, const fs::path& p) { listingDialog(s, Listing::Procedures, p); }
void CTLD33000(platform::Session& s, const fs::path& p) { listingDialog(s, Listing::Modifiers, p); }
void CTLD33100(platform::Session& s, const fs::path& p) { listingDialog(s, Listing::Referring, p); }
void CTLD33600(platform::Session& s, const fs::path& p) { listingDialog(s, Listing::Patients, p); }

// reportingDate is the menu's own copy. "Set Reporting Date" replaces it and "Carrier
// Reconciliation Report" uses the value current at the click, so the order of those two clicks
// matters. The caller's variable does not change.
void CTLD33301(platform::Session& s, const fs::path& programFolder, platform::Date reportingDate) {
    gui::Dialog dlg(*s.kit, "Basic Reporting", 60, 120, 60 + 330, 560);
    struct Entry {
        const char* caption;
        void (*open)(platform::Session&, const fs::path&);
    };
    static constexpr Entry kListings[] = {
        {"Insurance Carrier Listing", CTLD32700}, {"Diagnosis Code Listing", CTLD32800},
        {"Procedure Code Listing", CTLD32900},    {"Modifier Code Listing", CTLD33000},
        {"Refering Source Listing", CTLD33100},   {"Patient Listing Database", CTLD33600},
    };
    // Each row moves top down by 35. Six listings and two more buttons put "Exit" at 15 + 8 * 35 =
    // 295, within the 330 allowed for in the dialog's size; that number is fixed, so it has to
    // grow with further entries.
    int top = 15;
    for (const Entry& e : kListings) {
        dlg.button(top, 20, e.caption, [&s, &programFolder, open = e.open] { open(s, programFolder); },
                   {.width = 360});
        top += 35;
    }
    dlg.button(top, 20, "Set Reporting Date", [&] { reportingDate = database::ui::CTLD12300(s, reportingDate); },
               {.width = 360});
    top += 35;
    dlg.button(top, 20, "Carrier Reconciliation Report", [&] { CTLD41500(s, reportingDate); }, {.width = 360});
    top += 35;
    dlg.button(top, 20, "Exit", [&] { dlg.end(0); }, {.width = 360});
    dlg.setCloseResult(0);
    dlg.run();
}

}  // namespace zq::forms::ui
