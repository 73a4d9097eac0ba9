/*
 * Runs the claim form as a chain of modal dialogs over one shared state. Each page binds its
 * entries straight to the field table and leaves a code saying what comes next; the loop in
 * CTLD37000 reads that code to open another page, to pick a patient or claim and load the form
 * again, or to stop. A copy of the values as first shown tells whether the user changed anything.
 * The claim, diagnosis and link pickers are dialogs of their own that hand back the value they
 * were given when the user leaves without choosing.
 */
#include "records/ui/form_screens.hpp"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "claims/ui/patients.hpp"
#include "codes/ui/codeset_screens.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/gui/table_source.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/text.hpp"

namespace zq::records::ui {

namespace gui = platform::gui;
using platform::rtrimmed;

namespace {

// The background: the claim form drawn from its box grid at build time
// (forms/form_image_gen.cpp) into the program folder.
std::string formPicture(platform::Session& s) { return (s.programDir() / "A1531.ZQX").string(); }

// A group of check boxes of which at most one is marked ("X").
struct Group {
    // Holds "X" or an empty text for each box, rebuilt from the flags whenever a box is clicked.
    std::vector<std::string> marks;
    // A plain bool array, because each check box binds to a real bool and std::vector<bool> hands
    // out proxies instead. Being on the heap, it also keeps its address when the group is moved.
    std::unique_ptr<bool[]> on;   // the boxes' bound values
    explicit Group(size_t n) : marks(n), on(new bool[n]()) {}
    // Runs after box `k` has changed: clears the others and rebuilds the marks. Box `k` itself is
    // not forced on, so a second click leaves the whole group empty. With box 0 on in a group of
    // three, clicking box 2 gives the marks "", "", "X".
    void mark(size_t k) {
        for (size_t i = 0; i < marks.size(); ++i) {
            if (i != k) on[i] = false;
            marks[i] = on[i] ? "X" : "";
        }
    }
    // Loads marks from data, up to the shorter of the two lists. It does not enforce the single
    // mark, so the caller must pass at most one "X".
    void set(const std::vector<std::string>& x) {
        for (size_t i = 0; i < marks.size() && i < x.size(); ++i) {
            marks[i] = x[i];
            on[i] = x[i] == "X";
        }
    }
};

struct Groups {
    // The sizes must match the loops in CTLD37001, which index the boxes without a check.
    Group coverage{7}, sex{2}, relation{4}, status{3}, employment{3}, otherSex{2};
};

// The form's state kept between its pages.
struct Editor {
    // The session and the arguments are only referenced and must outlive the editor. The dialogs
    // in turn bind to strings in `f` and flags in `groups`, so the editor must stay in place while
    // a page is open.
    platform::Session& s;
    const FormEditorArgs& a;
    FormIds ids;
    FormTable f;
    // One element more than the rows, so that the index is the row number; element 0 is not used.
    std::array<std::string, 101> copy;   // rows 1-100 as first shown
    Groups groups;
    // What the last page asked for: the number of a page, or a code for saving, leaving or
    // locating.
    std::string code = "000";
};

// Fills the form with box names as long as no claim is loaded; row 1, for example, shows "BOX 2".
// Rows without a name keep their value.
void showBoxNames(Editor& e) {
    for (size_t r = 1; r <= 99; ++r)
        if (!e.f[r].box.empty()) e.f[r].value = e.f[r].box;
}

// Must run after each fill of the table, or changed() would take the loaded values for edits by
// the user.
void keepCopy(Editor& e) {
    for (size_t r = 1; r <= 100; ++r) e.copy[r] = e.f[r].value;
}

// Replaces the whole table with the rows for the current ids, so edits not yet saved are lost. The
// copy is taken before the message, and an error does not stop the form from opening with what
// could be loaded.
void load(Editor& e) {
    e.f = CTL37000B(e.s, e.ids);
    const auto sex = sexBoxes(sexLetter(e.s, e.f[180].value));
    e.groups.sex.set({sex[0], sex[1]});
    keepCopy(e);
    if (!e.f.error.empty()) e.s.kit->message("Claim Form", e.f.error);
}

// A check box of a group at (row, col) in form units.
void box(gui::Dialog& dlg, Group& g, size_t k, int row, int col, const std::string& id) {
    // Form units are half a dialog unit, hence the doubling. The group is captured by reference
    // because it lives in the editor, and `k` by value because the callers' loops change it.
    dlg.check(row * 2, col * 2, "", g.on[k]).onChange([&g, k] { g.mark(k); }).setId(id);
}

// A bound entry of field row `r`.
void field(gui::Dialog& dlg, Editor& e, size_t r, int row, int col, int width, bool readOnly = false) {
    // The entry writes straight into the table, so edits survive a change of page without being
    // copied. Widths are given in form units, four to a character, with a minimum of 2: 120 gives
    // 30 characters, and 10 gives 2.
    dlg.get(row * 2, col * 2, e.f[r].value, {}, {.width = std::max(2, width / 4), .readOnly = readOnly})
        .setId("Row " + std::to_string(r));
}

// Page 1 (CTLD37001) or the one-page form (CTLD37011).
void CTLD37001(Editor& e, bool onePage) {
    gui::Kit& kit = *e.s.kit;
    const std::string title = CTL37000A(e.s, e.f[183].value);
    gui::Dialog dlg(kit, title, 20, 20, onePage ? 470 : 430, onePage ? 630 : 620);
    dlg.image(0, 0, onePage ? 450 : 410, onePage ? 610 : 600, formPicture(e.s));
    field(dlg, e, 1, 22, 1, 120);
    field(dlg, e, 2, 37, 1, 120);
    field(dlg, e, 3, 52, 1, 90);
    field(dlg, e, 4, 52, 112, 12);
    field(dlg, e, 5, 66, 1, 50);
    field(dlg, e, 6, 66, 66, 12);
    field(dlg, e, 7, 66, 82, 38);
    field(dlg, e, 8, 23, 132, 10);
    field(dlg, e, 9, 23, 146, 10);
    field(dlg, e, 10, 23, 160, 10);
    field(dlg, e, 11, 81, 1, 120);
    field(dlg, e, 12, 96, 1, 120);
    field(dlg, e, 13, 112, 5, 10);
    field(dlg, e, 14, 112, 16, 10);
    field(dlg, e, 15, 112, 30, 10);
    field(dlg, e, 16, 126, 1, 120);
    field(dlg, e, 17, 140, 1, 120);
    field(dlg, e, 18, 140, 130, 80);
    // The insured's side: read-only on page 1, editable on the one-page form.
    const std::pair<size_t, int> right[] = {{19, 8}, {20, 22}, {21, 37}, {22, 52}, {27, 81}, {31, 111}, {32, 128}};
    // The same rows are drawn on both forms; only the read-only flag differs.
    for (auto [r, row] : right) field(dlg, e, r, row, 220, 80, !onePage);
    field(dlg, e, 23, 66, 220, 50, !onePage);
    field(dlg, e, 25, 66, 280, 40, !onePage);
    field(dlg, e, 28, 96, 220, 40, !onePage);
    // These four rows are shown on the one-page form only.
    if (onePage) {
        field(dlg, e, 24, 81, 280, 40);
        field(dlg, e, 26, 96, 280, 40);
        field(dlg, e, 29, 111, 280, 12);
        field(dlg, e, 30, 126, 280, 16);
    }
    // Moves the check boxes 60 units down on the one-page form. The first coverage box is at row
    // 108 there without the shift and at 168 with it, before box() doubles the number.
    const int g = onePage ? 60 : 0;
    const int cov[] = {1, 32, 63, 102, 132, 167, 198};
    for (size_t k = 0; k < 7; ++k) box(dlg, e.groups.coverage, k, 8 + g + 100, cov[k], "Coverage " + std::to_string(k + 1));
    box(dlg, e.groups.sex, 0, 24 + g + 100, 184, "Male");
    box(dlg, e.groups.sex, 1, 24 + g + 100, 206, "Female");
    const int rel[] = {143, 166, 184, 206};
    for (size_t k = 0; k < 4; ++k) box(dlg, e.groups.relation, k, 39 + g + 100, rel[k] - 140, "Relation " + std::to_string(k + 1));
    const int st[] = {153, 179, 206};
    for (size_t k = 0; k < 3; ++k) {
        box(dlg, e.groups.status, k, 54 + g + 100, st[k] - 140 + 60, "Status " + std::to_string(k + 1));
        box(dlg, e.groups.employment, k, 68 + g + 100, st[k] - 140 + 60, "Employment " + std::to_string(k + 1));
    }
    box(dlg, e.groups.otherSex, 0, 114 + g + 40, 150, "Other Male");
    box(dlg, e.groups.otherSex, 1, 114 + g + 40, 170, "Other Female");
    // The code has to be set before the dialog ends, since the loop reads it as soon as the page
    // returns.
    auto go = [&](const std::string& c) {
        e.code = c;
        dlg.end(1);
    };
    const int bc = onePage ? 180 : 0;
    dlg.button(183, 10 + bc, "Save", [&] { go("99999"); });
    dlg.button(195, 10 + bc, "Exit", [&] { go("00000"); });
    dlg.button(183, 50 + bc, "Locate Patient", [&] { go("99998"); }, {.width = 90});
    dlg.button(195, 50 + bc, "Locate Claim", [&] { go("99997"); }, {.width = 90});
    dlg.button(183, 140 + bc, "Print Claim", [&] { go("99998"); }, {.width = 80});
    if (!onePage) {
        dlg.button(188, 280, ">", [&] { go("37002"); }, {.width = 20}).setId("Page 2");
        dlg.button(196, 270, ">>", [&] { go("37003"); }, {.width = 20}).setId("Page 3");
    }
    // Set before the dialog runs, so closing the window without a button counts as "Exit" and the
    // code of an earlier page is not acted on again.
    e.code = "00000";
    dlg.run();
}

// Pages 2-6: further parts of the form with arrows between them; their
// "Save", "Exit" and "Locate Claim" end the editor.
void laterPage(Editor& e, int n) {
    gui::Kit& kit = *e.s.kit;
    // Indexed by the page number, so the first two lists are empty placeholders for 0 and 1. Page
    // 2, for example, leads to pages 4 and 1. A new page needs an entry here and one in the map in
    // CTLD37000.
    static const std::vector<std::vector<int>> arrows = {{}, {}, {4, 1}, {1, 4, 5}, {2, 6, 3}, {3, 6}, {4, 5}};
    gui::Dialog dlg(kit, CTL37000A(e.s, e.f[183].value), 20, 20, 430, 620);
    dlg.image(0, 0, 410, 600, formPicture(e.s));
    e.code = "00000";
    auto go = [&](const std::string& c) {
        e.code = c;
        dlg.end(1);
    };
    dlg.button(366, 20, "Save", [&] { go("00000"); });
    dlg.button(390, 20, "Exit", [&] { go("00000"); });
    dlg.button(366, 100, "Locate Claim", [&] { go("00000"); }, {.width = 90});
    int col = 400;
    for (int to : arrows[static_cast<size_t>(n)]) {
        // `to` is captured by value because the loop variable is gone by the time the button is
        // pressed. The code built here must be a key of the page map: 4 gives "37004".
        dlg.button(380, col, "Page " + std::to_string(to), [&, to] { go("3700" + std::to_string(to)); }, {.width = 50});
        col += 60;
    }
    dlg.run();
}

// The pages by their own names (page 1 and the one-page form share
// CTLD37001).
void CTLD37011(Editor& e) { CTLD37001(e, true); }
void CTLD37002(Editor& e) { laterPage(e, 2); }
void CTLD37003(Editor& e) { laterPage(e, 3); }
void CTLD37004(Editor& e) { laterPage(e, 4); }
void CTLD37005(Editor& e) { laterPage(e, 5); }
void CTLD37006(Editor& e) { laterPage(e, 6); }

// Compares the text exactly, padding included, and looks at the text rows only, not at the check
// boxes.
bool changed(const Editor& e) {
    for (size_t r = 1; r <= 98; ++r)
        if (e.f[r].value != e.copy[r]) return true;
    return false;
}

// "?" stands for no patient and is passed on as an empty id. The caller must also treat both an
// empty answer and "?" as no choice.
std::string pickPatient(Editor& e) {
    claims::ui::PatientContext pc;
    pc.systemId = e.a.systemId;
    return claims::ui::CTLD02800(e.s, 1, e.ids.patient == "?" ? "" : e.ids.patient, pc);
}

}  // namespace

// Returns the invoice passed in unless a claim is selected. A caller that must notice "Exit"
// passes a value that cannot be an invoice, as CTLD37000 does with "?".
std::string CTLD37007(platform::Session& s, std::string_view invoice, std::string_view patient) {
    const std::vector<ClaimRow> claims = claimRows(s, patient);
    gui::RowsSource rows;
    std::vector<std::vector<std::string>> r;
    // The rows are built in the order of `claims`, so a position in the list is also an index into
    // it.
    for (const ClaimRow& c : claims) r.push_back({c.text});
    rows.setRows(std::move(r));
    std::string chosen(invoice);
    gui::Dialog dlg(*s.kit, "Select Claim", 40, 40, 420, 600);
    dlg.say(10, 10, selectName(s, patient), 500).setId("Patient");
    gui::Browse& list = dlg.browse(30, 10, 280, 540, rows,
                                   {.columns = {{"Invoice #     Status              Provider               Amount", 0}}});
    list.setId("Claims");
    dlg.button(320, 10, "Select", [&] {
        // Needed before the next line: with no claims, size() - 1 would wrap round to a huge
        // index.
        if (claims.empty()) return;
        chosen = claims[std::min(list.current(), claims.size() - 1)].invoice;
        dlg.end(1);
    });
    dlg.button(320, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

std::string CTLD37008(platform::Session& s, std::string_view code, int number) {
    gui::Kit& kit = *s.kit;
    // 99 means "ask only if there is no code yet": a code that is not blank is returned as it is,
    // and a blank one is chosen as the primary diagnosis.
    if (number == 99) {
        if (!rtrimmed(code).empty()) return std::string(code);
        number = 1;
    }
    static const char* const heads[] = {"Primary Diagnosis", "Secondary Diagnosis", "Tertiary Diagnosis",
                                        "Quadinary Diagnosis"};
    // A number outside 1 to 4 falls back to the first heading, so the array is never read out of
    // bounds.
    const char* head = heads[(number >= 1 && number <= 4 ? number : 1) - 1];
    // Starts as the code passed in, which is therefore what a refused table or "Exit" returns.
    std::string result(code);
    // Separate work areas keep the list's position and order away from tables the session already
    // has selected. They must live as long as the dialog, because the list reads its rows from
    // them.
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::openTable(areas, database::table("qdb080"), 1)) {
        kit.message("Database Access Error", "The diagnosis codes are in use by another user.");
        return result;
    }
    platform::Table& t = areas.current();
    gui::TableSource source(t, [](platform::Table& r) {
        return std::vector<std::string>{r.str("QDB08A") + "  " + r.trim("QDB08B")};
    });
    const std::string current = rtrimmed(code).empty() ? "None Selected"
                                                       : rtrimmed(code) + "   " + diagnosisText(s, code);
    std::string locate(16, ' ');
    gui::Dialog dlg(kit, "Add or Edit Diagnosis Code in Claim", 30, 40, 450, 600);
    dlg.say(8, 10, head, 300);
    dlg.say(24, 10, current, 500).setId("Current");
    // The locate field is built before the list it moves, so its handler works through this
    // pointer, which stays null until the list exists.
    gui::Browse* listPtr = nullptr;
    dlg.get(44, 10, "Locate Code :", locate, {}, {.width = 16, .changed = [&] {
        if (listPtr && !rtrimmed(locate).empty()) listPtr->seek(rtrimmed(locate));
    }});
    dlg.button(44, 300, "-", [&] {
        // Asks for the code in a small dialog of its own; an empty answer leaves the list where it
        // is.
        const std::string typed = CTLD37009(s, 1, "");
        if (!typed.empty() && listPtr) listPtr->seek(typed);
    }, {.width = 20}).setId("Locate Diagnosis Code");
    gui::Browse& list = dlg.browse(70, 10, 280, 560, source, {.columns = {{"Code       Description", 0}}});
    list.setId("Codes");
    listPtr = &list;
    dlg.button(360, 10, "Select", [&] {
        if (list.empty()) return;
        // Reads the table's current record, not the text of the list row, so the list and `t` must
        // share one position.
        result = t.trim("QDB08A");
        dlg.end(1);
    });
    dlg.button(360, 80, "Code", [&] {
        // Changing the order alone does not redraw the list, so it is refreshed afterwards.
        source.setOrder(1);
        list.refresh();
    });
    dlg.button(360, 140, "Description", [&] {
        source.setOrder(2);
        list.refresh();
    }, {.width = 90});
    dlg.button(360, 240, "Add Code", [&] {
        if (!kit.yesNo(" DATABASE WARNING", "Are you sure?", false)) return;
        codes::ui::CTLD02501(s, "", "");
        // The reload comes before the refresh, so that the list is drawn again from rows that
        // include the code just added.
        source.reload();
        list.refresh();
    }, {.width = 80});
    dlg.button(360, 330, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// One prompt for four kinds of search, chosen by `mode`. A mode outside 1 to 4 returns the value
// unchanged without a dialog, which also guards the two arrays.
std::string CTLD37009(platform::Session& s, int mode, std::string_view value) {
    static const char* const titles[] = {"Locate Diagnosis Code", "Locate Procedure Code", "Locate Referring Source",
                                         "Locate Referring Source"};
    static const char* const prompts[] = {"Enter Diagnosis :", "Enter Procedure :", "Enter Last Name :",
                                          "       Enter ID :"};
    if (mode < 1 || mode > 4) return std::string(value);
    // The padding gives the entry its length: 32 characters for a last name and 8 for a code or
    // id. It is trimmed off again on return.
    std::string v = platform::padded(value, mode == 3 ? 32 : 8);
    gui::Dialog dlg(*s.kit, titles[mode - 1], 150, 150, 250, 500);
    dlg.get(10, 10, prompts[mode - 1], v);
    dlg.button(40, 10, "Continue", [&] { dlg.end(1); });
    // The result of the dialog is not looked at, so closing the window returns the typed text just
    // as "Continue" does.
    dlg.run();
    return rtrimmed(v);
}

// Returns the diagnosis number 1 to 4 to link to, 0 to remove the procedure line, or the old link
// on "Exit".
int CTLD37010(platform::Session& s, std::string_view procedure, int link, const std::array<std::string, 4>& dx,
              int line, int mode) {
    // Mode 2 asks nothing: it links to the first diagnosis if there is one and otherwise keeps the
    // old link.
    if (mode == 2) return rtrimmed(dx[0]).empty() ? link : 1;
    int result = link;
    gui::Dialog dlg(*s.kit, "DX Code Link", 60, 80, 400, 560);
    dlg.say(10, 10, "Procedure Line " + std::to_string(line));
    dlg.say(26, 10, "Procedure Code : " + std::string(procedure));
    // The range check must come first, because the link is used as an index; 0 and other values
    // count as not linked.
    if (link >= 1 && link <= 4)
        dlg.say(42, 10, "Current link to DX" + std::to_string(link) + " Diagnosis Code:" + rtrimmed(dx[static_cast<size_t>(link - 1)]), 440);
    else
        dlg.say(42, 10, "Current procedure is not linked to a Diagnosis", 440);
    int row = 70;
    for (int n = 1; n <= 4; ++n) {
        const std::string code = rtrimmed(dx[static_cast<size_t>(n - 1)]);
        // An empty slot takes no space, but the numbers do not move up. With only the first and
        // third filled, the buttons stand at rows 70 and 100, and the second one returns 3.
        if (code.empty()) continue;
        dlg.button(row, 10, code, [&, n] {
            result = n;
            dlg.end(1);
        }, {.width = 80});
        dlg.say(row, 100, diagnosisText(s, code), 340);
        row += 30;
    }
    dlg.button(row + 10, 10, "Remove Procedure Line", [&] {
        result = 0;
        dlg.end(1);
    }, {.width = 160});
    dlg.button(row + 10, 180, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// Each pass shows one page and acts on the code it left. The return value is the same constant
// however the editor ends, so a caller cannot learn from it which claim was shown.
std::string CTLD37000(platform::Session& s, const FormEditorArgs& a) {
    Editor e{s, a, {}, {}, {}, {}, "000"};
    e.ids.sysini = a.sysini;
    e.ids.formOptions = a.formOptions;
    // No patient or claim is set yet, so this load supplies the empty table whose box names are
    // shown next.
    e.f = CTL37000B(s, e.ids);
    showBoxNames(e);
    // Compared on "Save" with what the form first showed.
    keepCopy(e);
    std::string pageCode = a.onePage == 1 ? "37011" : "37001";
    for (;;) {
        // Maps the page codes to functions. Page 1 needs a small lambda because CTLD37001 takes a
        // second argument; having no captures, it still converts to a plain function pointer.
        static const std::map<std::string, void (*)(Editor&)> pages = {
            {"37001", [](Editor& x) { CTLD37001(x, false); }}, {"37011", CTLD37011}, {"37002", CTLD37002},
            {"37003", CTLD37003}, {"37004", CTLD37004}, {"37005", CTLD37005}, {"37006", CTLD37006}};
        const auto page = pages.find(pageCode);
        if (page == pages.end()) break;
        page->second(e);
        const std::string c = e.code;
        // A jump between pages keeps the table as it is, so edits made on one page are still there
        // on the next.
        if (c == "37002" || c == "37003" || c == "37004" || c == "37005" || c == "37006" || c == "37001") {
            pageCode = c;
            continue;
        }
        const std::string first = a.onePage == 1 ? "37011" : "37001";
        if (c == "99998" || c == "99997") {
            const std::string patient = pickPatient(e);
            // Leaving the patient list without a choice ends the whole editor; it does not return
            // to the page.
            if (patient.empty() || patient == "?") break;
            e.ids.patient = rtrimmed(patient);
            if (c == "99997") {
                // "?" goes in as the current invoice so that coming back with it means no claim
                // was selected.
                const std::string inv = CTLD37007(s, "?", e.ids.patient);
                if (inv == "?") break;
                e.ids.invoice = inv;
                // The processing key and the carrier follow from the invoice and patient just
                // chosen. They must be set before load(), which fills the form from these ids.
                e.ids.processingKey = CTL37000M(s, inv);
                e.ids.carrier = CTL37000N(s, e.ids.patient, e.ids.carrier);
            }
            load(e);
            pageCode = first;
            continue;
        }
        if (c == "99999") {
            // The question is asked only when something changed. "Yes" goes back without a reload,
            // so the edits are still on the form; "No", or nothing changed, ends the editor.
            if (changed(e) &&
                s.kit->yesNo("Claim Form",
                             "This editor does not store claims; the changes are not saved. Go back to the form?",
                             false)) {
                pageCode = first;
                continue;
            }
            break;
        }
        break;   // "Exit" and any other code
    }
    // Closes the tables in the session's own work areas on every way out of the loop, since each
    // exit is a break that ends here.
    s.areas().closeAll();
    return "000000000";
}

}  // namespace zq::records::ui
