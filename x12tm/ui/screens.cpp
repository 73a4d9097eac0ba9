/*
 * Builds the dialogs through which an operator scans a folder of X12 files and looks at the
 * result. The main dialog owns the file list and the summary text, and its buttons run the other
 * dialogs nested inside it. They share no widgets: the scan leaves its rows in the session's
 * tables, and the viewing, listing, reporting and document dialogs read them through the x12tm
 * functions. Button handlers capture locals by reference, which holds because each function stays
 * in dlg.run() until its dialog ends. The session's kit must be set before any of them is called.
 */
#include "x12tm/ui/screens.hpp"

#include <algorithm>

#include "platform/error.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"
#include "shell/cmdlog.hpp"
#include "shell/dates.hpp"
#include "translator/ui/editors.hpp"
#include "web/face.hpp"
#include "x12in/ui/screens.hpp"
#include "x12tm/report.hpp"
#include "x12tm/scan.hpp"
#include "x12tm/views.hpp"

namespace zq::x12tm::ui {

namespace fs = std::filesystem;
namespace gui = platform::gui;

namespace {

// Time first, then the date, with no blank in front: withStatus joins it straight to its text,
// while the scan messages bring their own blank.
std::string stamp(platform::Session& s) { return shell::timeText() + " " + shell::todayText(s); }

// A dialog that shows a status line while it runs another.
void withStatus(platform::Session& s, gui::Say& status, const std::function<void()>& dialog) {
    status.setText("View Data" + stamp(s));
    // Blocks until the nested dialog has ended, so the closing text appears only after the
    // operator comes back. If the dialog throws, the first text stays.
    dialog();
    status.setText("View Data Complete");
}

}  // namespace

void CTLD44900(platform::Session& s, const OrvaltContext& c) {
    gui::Kit& kit = *s.kit;
    FileList list;
    std::string why;
    // A failure is reported but does not stop the screen; the dialog still opens, and Scan Folder
    // tries to prepare the tables again.
    if (!CTL44900D(s, list, &why)) kit.alert({"The transaction tables could not be made.", why});
    // Declared before the dialog so that it outlives the memo showing it. The scan handler assigns
    // a new text to this same variable and then refreshes the memo.
    std::string text = CTL44900E(s, list, c.folder, 0);
    gui::Dialog dlg(kit, "Orvalt", 40, 60, 440, 580);
    gui::Memo& memo = dlg.memo(10, 10, 250, 500, text, true);
    memo.setId("Status Text");
    gui::Say& status = dlg.say(270, 10, "Ready", 500);
    status.setId("Status");
    dlg.button(300, 10, "View Data", [&] { withStatus(s, status, [&] { CTLD44901(s, c); }); }, {.width = 90});
    dlg.button(300, 110, "Reports", [&] { CTLD44902(s, c); }, {.width = 90});
    dlg.button(300, 210, "Listings", [&] { withStatus(s, status, [&] { CTLD44903(s, c); }); }, {.width = 90});
    dlg.button(300, 310, "Generate", [&] { withStatus(s, status, [&] { CTLD44904(s, c); }); }, {.width = 90});
    dlg.button(340, 10, "Scan Folder", [&] {
        status.setText("Scan Started: " + stamp(s));
        // The screen's scan always starts from empty tables.
        if (!CTL44900F(s, &why)) {
            // Leaving here keeps the file list and the memo as they were and the status at "Scan
            // Started", since nothing was scanned.
            kit.alert({"The transaction tables could not be made.", why});
            return;
        }
        x12in::ui::ProgressMeter meter(&kit);
        // Links the scan to the progress window without the scan knowing about any GUI. The same
        // callbacks serve both the listing and the reading of the files.
        ScanMeter m;
        m.status = [&](const std::string& t) { meter.CTL394MTRD(t); };
        // The two sides order their arguments differently: the scan passes the title first, the
        // meter takes it last.
        m.open = [&](const std::string& title, const std::string& t) { meter.CTL394MTRA(t, title); };
        m.move = [&](int p) { meter.CTL394MTRC(p); };
        m.close = [&] { meter.CTL394MTRB(); };
        CTL44900A(s, list, c.folder + c.separator, "*.*", m);
        // Made from the list that CTL44900A has just worked on, before CTL44900C runs, so it says
        // nothing of problems found in that second step.
        text = CTLD44900A(list);
        memo.refresh();
        const ScanReport r = CTL44900C(s, list, c.folder, c.separator, m);
        // Closes the meter whether or not the scan has called m.close, so that no progress window
        // is left over the dialog.
        meter.CTL394MTRB();
        // What was passed over goes to the command log.
        for (const std::string& p : r.problems) shell::ZQ_CR(s, 2, 0, "X12 scan: " + p, "");
        status.setText("Scan Complete: " + stamp(s));
    }, {.width = 90});
    dlg.button(340, 410, "Exit", [&] { dlg.end(0); }, {.width = 90});
    dlg.run();
}

void CTLD44901(platform::Session& s, const OrvaltContext&) {
    gui::Kit& kit = *s.kit;
    // Until a transaction button is pressed there is no kind, and both change handlers do nothing,
    // which leaves the "Ready" rows in place.
    int kind = kNone;
    std::vector<Item> items;
    gui::RowsSource sorts = gui::RowsSource::lines({"Ready"});
    gui::RowsSource itemRows = gui::RowsSource::lines({"Ready"});
    gui::RowsSource data = gui::RowsSource::lines({"Ready"});
    gui::Dialog dlg(kit, "Orvalt View Data", 10, 10, 470, 630);
    // Refilling a list or moving its current row can fire onChange. While this is set the handlers
    // ignore that, so one choice does not load the items or the data repeatedly.
    bool loading = false;
    // Pointers, because the lambdas that use the lists are written before the lists exist. They
    // are set before dlg.run(), and so before an operator can cause a call.
    gui::Browse* itemList = nullptr;
    gui::Browse* dataList = nullptr;
    auto showData = [&](std::size_t item) {
        std::vector<std::string> lines = CTL44901C(s, item, items, kind);
        if (lines.empty()) lines = {"Ready"};
        data.setRows({});
        for (std::string& l : lines) data.rows().push_back({std::move(l)});
        dataList->refresh();
    };
    // Keeps items and itemRows in step: the row number in the list is used directly as the index
    // into items. With no items one "Ready" row stands in, and showData(0) still runs, so
    // CTL44901C must accept index 0 with an empty vector.
    auto loadItems = [&](int sort) {
        loading = true;
        items = CTL44901B(s, kind, sort);
        itemRows.setRows({});
        for (const Item& i : items) itemRows.rows().push_back({i.shown});
        if (items.empty()) itemRows.rows().push_back({"Ready"});
        itemList->refresh();
        itemList->setCurrent(0);
        loading = false;
        showData(0);
    };
    gui::Browse* sortList = nullptr;
    // The list counts rows from 0 and CTL44901B counts sorts from 1, hence the + 1: the sixth row,
    // index 5, asks for sort 6.
    gui::Browse& sl = dlg.browse(10, 10, 160, 150, sorts, {.columns = {{"Sort by:", 0}}, .onChange = [&] {
        // Another sort: the items in that order and the data of the first.
        if (!loading && kind != kNone) loadItems(static_cast<int>(sortList->current()) + 1);
    }});
    sl.setId("Sort by:");
    sortList = &sl;
    gui::Browse& il = dlg.browse(10, 170, 160, 430, itemRows, {.columns = {{"Item", 0}}, .onChange = [&] {
        if (!loading && kind != kNone) showData(itemList->current());
    }});
    il.setId("Item");
    itemList = &il;
    gui::Browse& dl = dlg.browse(180, 10, 204, 590, data, {.columns = {{"Data", 0}}});
    dl.setId("Data");
    dataList = &dl;
    gui::Say& status = dlg.say(392, 10, "Ready", 590);
    status.setId("Status");
    // Switches the whole dialog to another kind. The sort list is replaced under the loading guard
    // and set to its first row, and only then are the items loaded once, with sort 1 to match that
    // row.
    auto choose = [&](int k, const std::string& text) {
        kind = k;
        status.setText(text);
        loading = true;
        sorts.setRows({});
        for (const std::string& l : CTL44901A(k)) sorts.rows().push_back({l});
        sortList->refresh();
        sortList->setCurrent(0);
        loading = false;
        loadItems(1);
    };
    const int row = 414, w = 53;
    int col = 10;
    // Hands out the buttons' columns from left to right, 59 apart: 10, 69, 128 and so on. The
    // tenth starts at 541 and ends at 594, inside the dialog's 630, so the order of the calls is
    // the order on screen.
    auto next = [&] {
        const int at = col;
        col += w + 6;
        return at;
    };
    dlg.button(row, next(), "837", [&] { choose(k837, "View 837 Health Care Claim"); }, {.width = w});
    dlg.button(row, next(), "835", [&] { choose(k835, "View 835 Health Care Claim Payment Advice"); }, {.width = w});
    dlg.button(row, next(), "277", [&] {
        choose(k277, "View 277 Health Care Claim Status Response");
        // Must follow choose, which sets a status of its own; this shorter text is the one that
        // remains.
        status.setText("View 277 Data");
    }, {.width = w});
    dlg.button(row, next(), "997", [&] { choose(k997, "View 997 Functional Acknowledgement"); }, {.width = w});
    dlg.button(row, next(), "270", [&] { status.setText("View 270 Health Care Eligibility Benefit Inquiry"); }, {.width = w});
    dlg.button(row, next(), "271", [&] { status.setText("View 271 Health Care Eligibility Benefit Response"); }, {.width = w});
    dlg.button(row, next(), "276", [&] { status.setText("View 276 Health Care Claim Status Inquiry"); }, {.width = w});
    dlg.button(row, next(), "278", [] {}, {.width = w});
    dlg.button(row, next(), "864", [] {}, {.width = w});
    dlg.button(row, next(), "Exit", [&] { dlg.end(0); }, {.width = w});
    dlg.run();
}

void CTLD44902(platform::Session& s, const OrvaltContext& c) {
    gui::Kit& kit = *s.kit;
    const fs::path folder = platform::resolvePath(c.folder.empty() ? std::string(".") : c.folder, s.cwd());
    auto listReports = [&] {
        std::vector<std::string> found;
        std::error_code ec;
        // The error_code forms do not throw, so a folder that is missing or cannot be read gives
        // an empty list instead of ending the dialog.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && maskMatches("*.rpt", it->path().filename().string()))
                found.push_back(it->path().filename().string());
        // Directory order is unspecified. Sorting gives a steady list, and the rows are filled in
        // this same order because Run uses the row number as the index into reports.
        std::sort(found.begin(), found.end());
        return found;
    };
    std::vector<std::string> reports = listReports();
    gui::RowsSource src = gui::RowsSource::lines(reports);
    gui::Dialog dlg(kit, "EDI Reporting", 60, 120, 400, 520);
    gui::Browse& list = dlg.browse(10, 10, 260, 380, src, {.columns = {{"Available Reports", 0}}});
    list.setId("Available Reports");
    // The report configuration editor; a report it adds joins the list.
    dlg.button(290, 10, "Editor", [&] {
        translator::ui::CTLD30000(s, folder.string(), 3, "", c.textEditors);
        // Read again once the editor has closed; reports and the rows must change together, or Run
        // would pick the wrong name.
        reports = listReports();
        src.setRows({});
        for (const std::string& r : reports) src.rows().push_back({r});
        list.refresh();
    });
    dlg.button(290, 110, "Run", [&] {
        // Without reports there is no valid index for the line below.
        if (reports.empty()) return;
        const ReportRun r = CTL44902B(s, c.folder, reports[list.current()]);
        // "Not open in" is left out of the alert because CTL44902B already sends it to the
        // session's messages; it would otherwise be shown twice.
        std::vector<std::string> problems;
        for (const std::string& p : r.problems)
            if (p.rfind("Not open in", 0) != 0) problems.push_back(p);
        if (!problems.empty()) kit.alert(problems);
    });
    dlg.button(290, 300, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD44903(platform::Session& s, const OrvaltContext&) {
    gui::Kit& kit = *s.kit;
    // Taken once, before the dialog opens, so the rows do not change while it is on screen.
    std::vector<std::string> lines = CTL44901D(s);
    if (lines.empty()) lines = {"Ready"};
    gui::RowsSource src = gui::RowsSource::lines(lines);
    gui::Dialog dlg(kit, "Orvalt View Data", 10, 10, 470, 630);
    gui::Browse& list = dlg.browse(10, 10, 370, 590, src, {.columns = {{"Claim", 0}}});
    list.setId("Claim");
    gui::Say& status = dlg.say(390, 10, "View 837 Health Care Claim", 590);
    status.setId("Status");
    dlg.button(414, 10, "Select", [&] { status.setText("View 835 Health Care Claim Payment Advice"); });
    dlg.button(414, 500, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD44904(platform::Session& s, const OrvaltContext& c) {
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, "Orvalt View Data", 120, 200, 260, 440);
    gui::Say& status = dlg.say(20, 20, "Database Document", 200);
    status.setId("Status");
    dlg.button(80, 20, "Start", [&] {
        const std::string page = CTL44904A(s, "\r\n", shell::todayText(s), shell::timeText());
        // The separator is a backslash by default, so the joined name is not yet a native path;
        // resolvePath turns it into one, relative to the session's directory where needed.
        const fs::path file = platform::resolvePath(c.folder + c.separator + "x12table.htm", s.cwd());
        try {
            platform::writeFileAtomic(file, page);
        } catch (const platform::Error& e) {
            kit.alert({"x12table.htm cannot be written.", e.what()});
            // Ends the handler before the status changes and before a page is opened, so a failed
            // write does not bring up an older page.
            return;
        }
        status.setText("Generated");
        if (c.openPage) c.openPage(file.string());
        else web::RUNBROWSER("", "", "file://" + file.string(), 1, c.browsers);
    });
    dlg.button(80, 140, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace zq::x12tm::ui
