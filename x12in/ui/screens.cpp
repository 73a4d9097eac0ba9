/*
 * Holds the dialogs the X12 viewers share, built on the kit's Dialog, with list rows in a
 * RowsSource. Most block in run() and hand back a string or a number, where empty or 0 means the
 * user left; the progress meter instead stays open while its caller works. From the raw view the
 * user goes down to a segment's elements and then to one element's value. List rows follow the
 * order of the data, so a row index converts directly to a segment position, an element number or
 * a batch number.
 */
#include "x12in/ui/screens.hpp"
#include "x12in/ui/printouts.hpp"

#include <cstdlib>

#include "platform/error.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "platform/paths.hpp"
#include "x12in/queries.hpp"
#include "x12in/rawview.hpp"

namespace zq::x12in::ui {

// ---- progress meter

ProgressMeter::ProgressMeter(gui::Kit* kit, bool off) : kit_(kit), off_(off) {}
// Closes a meter left open when its owner returns or throws. It is defined here because the header
// only forward-declares gui::Dialog, which unique_ptr must see complete to delete.
ProgressMeter::~ProgressMeter() { CTL394MTRB(); }

// Replaces any meter already open, then shows the dialog without running it, so control returns to
// the working caller. The pump gives the kit a turn to draw it.
void ProgressMeter::CTL394MTRA(const std::string& text, const std::string& title) {
    if (off_ || !kit_) return;
    CTL394MTRB();
    dlg_ = std::make_unique<gui::Dialog>(*kit_, title, 0, 0, 120, 400, gui::DialogOptions{.centered = true});
    dlg_->say(10, 20, text, 360);
    bar_ = &dlg_->meter(35, 20, 360);
    dlg_->say(60, 20, "Percent");
    dlg_->say(60, 300, "Complete");
    status_ = &dlg_->say(85, 20, "", 360);
    dlg_->show();
    kit_->pump();
}

// Can be called repeatedly: once dlg_ is empty it returns at once. bar_ and status_ point to
// controls of the dialog, so they are cleared with it, and their null value is what turns later
// updates into no-ops.
void ProgressMeter::CTL394MTRB() {
    if (!dlg_) return;
    dlg_->end(0);
    dlg_.reset();
    bar_ = nullptr;
    status_ = nullptr;
}

// A non-null bar_ implies an open dialog and therefore a kit, so kit_ needs no test of its own.
// The value is passed on without clamping.
void ProgressMeter::CTL394MTRC(int percent) {
    if (!bar_) return;
    bar_->set(percent);
    kit_->pump();
}

void ProgressMeter::CTL394MTRD(const std::string& text) {
    if (!status_) return;
    status_->setText(text);
    kit_->pump();
}

int ProgressMeter::percentShown() const { return bar_ ? bar_->value() : 0; }

// ---- small dialogs

std::string CTL394SEEK(gui::Kit& kit, const std::string& text) {
    std::string value = platform::padded(text, 40);
    gui::Dialog dlg(kit, "Search", 100, 100, 200, 520);
    dlg.get(20, 20, "Find:", value);
    dlg.button(60, 20, "Find", [&] { dlg.end(1); });
    dlg.button(60, 200, "Exit", [&] { dlg.end(0); });
    // "Find" on an empty field returns 40 blanks, not "", so callers must trim before testing for
    // no input. Leaving the dialog returns "".
    return dlg.run() == 1 ? platform::padded(value, 40) : std::string();
}

std::string CTL394GOTO(gui::Kit& kit, const std::string& number) {
    std::string value = platform::padded(number, 10);
    gui::Dialog dlg(kit, "Go To Segement", 100, 150, 200, 450);
    dlg.get(20, 20, "Segment:", value);
    dlg.button(60, 20, "Go To", [&] { dlg.end(1); });
    dlg.button(60, 160, "Exit", [&] { dlg.end(0); });
    // Trimmed, unlike CTL394SEEK, so a blank field and leaving the dialog both give "".
    return dlg.run() == 1 ? platform::trimmed(value) : std::string();
}

// Needs a session with a kit, which is dereferenced without a test. The result is the bare file
// name, not the resolved path: "IN" gives "IN.tmp".
std::string CTL394PRTQ(platform::Session& s, const std::string& name) {
    gui::Kit& kit = *s.kit;
    std::string text;
    std::string written;
    gui::Dialog dlg(kit, "Paste and Load X12 File", 20, 20, 460, 620);
    dlg.memo(10, 10, 380, 590, text).setId("X12 Text");
    dlg.button(400, 10, "Continue", [&] {
        // Only the test is trimmed; the text is written as pasted. Blank input closes the dialog
        // and leaves no file.
        if (platform::trimmed(text).empty()) {
            dlg.end(0);
            return;
        }
        const std::string file = name + ".tmp";
        try {
            platform::writeFileAtomic(s.resolve(file), text);
            // Reached only when the write did not throw, so after a failure the user sees the
            // alert, the dialog closes and the caller gets "".
            written = file;
        } catch (const platform::Error& e) {
            s.messages().alert({file + " cannot be written.", e.what()});
        }
        dlg.end(1);
    });
    dlg.run();
    return written;
}

std::string CTL39400Q(gui::Kit& kit, int first, const std::string& mask) {
    if (first != 0) return "";
    auto f = kit.pickFile({.title = "Select 997 File", .mask = mask.empty() ? "*.*" : mask});
    return f ? *f : std::string();
}

// ---- segment and element screens

void CTLD39402(gui::Kit& kit, std::string_view segmentId, std::size_t element, std::string_view value) {
    gui::Dialog dlg(kit, "Segment " + std::string(segmentId) + " Element " + std::to_string(element), 80, 60, 220,
                    580);
    dlg.say(20, 20, "Current Value:");
    dlg.say(45, 20, std::string(value), 500);
    dlg.button(100, 20, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// Lists the elements of one segment, one per row, and opens CTLD39402 on the chosen one. A
// position past the end shows nothing.
void CTLD39401(gui::Kit& kit, const SegmentArray& a, std::size_t pos) {
    if (pos >= a.size()) return;
    const std::size_t count = a.elementCount(pos);
    std::vector<std::string> lines;
    // Elements count from 1 after the segment id, and `count` is an exclusive bound: a count of 4
    // lists elements 1 to 3.
    for (std::size_t n = 1; n < count; ++n) {
        const std::string_view v = a.element(pos, n);
        const std::size_t subs = CTL39400F(v, a.separators().component);
        std::string line = "Element " + std::to_string(n) + " = ";
        // The count appears only for composite values: with ":" as component separator, "A:B" as
        // element 1 reads "Element 1 = 2 Subelements A:B".
        if (subs > 1) line += std::to_string(subs) + " Subelements ";
        lines.push_back(line + std::string(v));
    }
    gui::RowsSource rows = gui::RowsSource::lines(lines);
    gui::Dialog dlg(kit, std::string(a.id(pos)) + " Segment", 40, 40, 420, 600);
    auto select = [&] {
        // A segment without elements has no row to open. Otherwise row 0 is element 1, hence the
        // added 1.
        if (rows.rowCount() == 0) return;
        const std::size_t n = rows.current() + 1;
        CTLD39402(kit, a.id(pos), n, a.element(pos, n));
    };
    dlg.browse(10, 10, 320, 540, rows, {.onActivate = select}).setId("Line Data");
    dlg.button(340, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(340, 150, "Select", select);
    dlg.run();
}

// ---- raw view

void CTLD39420(platform::Session& s, const SegmentArray& a, const std::function<void()>& print) {
    gui::Kit& kit = *s.kit;
    int view = 2;
    // Makes one row per segment in array order, so a row index is also a segment position; Select
    // and Change View rely on this. It reads `view` by reference and so follows each change.
    auto fill = [&] {
        std::vector<std::vector<std::string>> rows;
        rows.reserve(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) rows.push_back({CTL39400A(a, i, view)});
        return rows;
    };
    gui::RowsSource rows(fill());
    gui::Dialog dlg(kit, "View X12 ", 10, 10, 470, 630);
    gui::Say& header = dlg.say(5, 10, CTL39400N(view), 600);
    gui::Browse& browse = dlg.browse(25, 10, 330, 610, rows);
    browse.setId("Line Data");
    dlg.say(360, 10, CTL39420B(a), 600);
    dlg.button(400, 10, "Exit", [&] { dlg.end(0); });
    // A caller's own print function takes precedence; without one the segment dump is offered.
    dlg.button(400, 90, "Print", [&] {
        if (print) print();
        else CTL394PRTA(s, a);
    });
    dlg.button(400, 170, "Change View", [&] {
        // The view must change first, since both the header and fill() read it. The row is saved
        // before the rows are replaced and set again after the refresh, which keeps the user on
        // the same segment.
        view = CTL39400M(view);
        header.setText(CTL39400N(view));
        const std::size_t at = rows.current();
        rows.setRows(fill());
        browse.refresh();
        browse.setCurrent(at);
    });
    dlg.button(400, 290, "Go To", [&] {
        const std::string n = CTL394GOTO(kit, "");
        if (n.empty()) return;
        // strtol turns text that does not start with a number into 0; CTL39420C works out the row
        // from that number and the current one.
        browse.setCurrent(CTL39420C(a, rows.current(), std::strtol(n.c_str(), nullptr, 10)));
    });
    dlg.button(400, 370, "Search", [&] {
        const std::string t = CTL394SEEK(kit, "");
        // Trimmed for the test because "Find" on an empty field returns blanks; the search itself
        // gets the padded text.
        if (platform::trimmed(t).empty()) return;
        browse.setCurrent(CTL39420A(kit, a, t, rows.current()));
    });
    dlg.button(400, 450, "Select", [&] {
        if (!a.empty()) CTLD39401(kit, a, rows.current());
    });
    dlg.run();
}

// ---- selection dialogs

std::vector<std::string> interchangeLines(const SegmentArray& a) {
    // Makes one line per interchange, numbered from 1 as CTL39400AB expects, so row 0 is
    // interchange 1.
    std::vector<std::string> lines;
    const std::size_t n = CTL39400AA("ISA", a);
    for (std::size_t k = 1; k <= n; ++k)
        lines.push_back(std::to_string(k) + "  " + CTL39400AB(a, k, 1, "ISA") + "  " + CTL39400AB(a, k, 2, "ISA") +
                        "  " + CTL39400AB(a, k, 3, "ISA"));
    // Gives the list a visible row when there is no ISA. CTLD39405 tests the ISA count, not the
    // rows, so this line cannot be chosen.
    if (lines.empty()) lines.push_back("Error");
    return lines;
}

// Built like interchangeLines, but over ST segments and with fields 1, 3 and 11.
std::vector<std::string> setLines(const SegmentArray& a) {
    std::vector<std::string> lines;
    const std::size_t n = CTL39400AA("ST", a);
    for (std::size_t k = 1; k <= n; ++k)
        lines.push_back(std::to_string(k) + "  " + CTL39400AB(a, k, 1, "ST") + "  " + CTL39400AB(a, k, 3, "ST") +
                        "  " + CTL39400AB(a, k, 11, "ST"));
    if (lines.empty()) lines.push_back("Error");
    return lines;
}

std::size_t CTLD39405(gui::Kit& kit, const SegmentArray& a, const std::function<void()>& viewData,
                      const std::function<void()>& listing) {
    const std::size_t count = CTL39400AA("ISA", a);
    gui::RowsSource rows = gui::RowsSource::lines(interchangeLines(a));
    gui::Dialog dlg(kit, "Select Interchange Control Batch (ISA)", 40, 40, 440, 600);
    // Stays 0 unless select runs, so leaving by any other way returns 0 and the result of run() is
    // not needed.
    std::size_t chosen = 0;
    auto select = [&] {
        if (count == 0) return;
        chosen = rows.current() + 1;
        dlg.end(1);
    };
    dlg.browse(10, 10, 320, 540, rows, {.onActivate = select}).setId("Batches");
    dlg.button(350, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(350, 100, "Select Batch", select);
    dlg.button(350, 230, "View Data", [&] { if (viewData) viewData(); });
    // A missing `listing` is reported to the user, while a missing `viewData` leaves its button
    // without effect.
    dlg.button(350, 350, "Listing", [&] {
        if (listing) listing();
        else kit.notAvailable("Listing");
    });
    dlg.run();
    return chosen;
}

// Works like CTLD39405 for ST sets, without a Listing button. The result counts the sets of `a`
// from 1, so the third row returns 3; with no ST the "Error" row cannot be selected.
std::size_t CTLD39424(gui::Kit& kit, const SegmentArray& a, const std::function<void()>& viewData) {
    const std::size_t count = CTL39400AA("ST", a);
    gui::RowsSource rows = gui::RowsSource::lines(setLines(a));
    gui::Dialog dlg(kit, "Select Transaction Set (ST)", 40, 40, 440, 600);
    std::size_t chosen = 0;
    auto select = [&] {
        if (count == 0) return;
        chosen = rows.current() + 1;
        dlg.end(1);
    };
    dlg.browse(10, 10, 320, 540, rows, {.onActivate = select}).setId("Batch Sets");
    dlg.button(350, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(350, 100, "Select Set", select);
    dlg.button(350, 230, "View Data", [&] { if (viewData) viewData(); });
    dlg.run();
    return chosen;
}

}  // namespace zq::x12in::ui
