/*
 * Screens for browsing, editing, importing and exporting the code sets, one body of code serving
 * them all. The CTLD functions at the end pick a CodeSet by its letter and call browseCodes,
 * editCode, importCodesDialog or exportCodesDialog; the CodeSet's fields and letter decide which
 * inputs appear. Inputs are held as padded strings while a dialog is open and turned back into
 * numbers, letters and trimmed text when Save or Continue is pressed. Saving and file exchange are
 * left to saveCode, importCodes and exportCodes, whose results are shown as messages.
 */
#include "codes/ui/codeset_screens.hpp"

#include <algorithm>
#include <functional>

#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/table_source.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace zq::codes::ui {

namespace gui = platform::gui;
using platform::padded;
using platform::rtrimmed;
using platform::trimmed;

namespace {

// The choices for a combo box: the first listCount texts in table order. Unlike codeList it puts
// no current text on top, so nothing appears twice. An unknown table gives an empty list.
std::vector<std::string> items(std::string_view table) {
    std::vector<std::string> out;
    if (const CodeTable* t = codeTable(table))
        for (int i = 0; i < t->listCount && i < static_cast<int>(t->texts.size()); ++i)
            out.emplace_back(t->texts[static_cast<size_t>(i)]);
    return out;
}

// Turns a stored letter into the text a combo box shows; letterOf is the way back. A letter
// without a text shows the text of "A", so saving such a row unchanged stores the letter of that
// text.
std::string textOf(std::string_view table, char letter) {
    const CodeTable* t = codeTable(table);
    return t ? codeText(*t, std::string(1, letter)) : std::string();
}

// Padding from the combo box is cut off before the match. Text that matches nothing gives 'A', so
// the caller always has a letter to store.
char letterOf(std::string_view table, const std::string& text) {
    const CodeTable* t = codeTable(table);
    const std::string l = t ? codeLetter(*t, rtrimmed(text)) : std::string();
    return l.empty() ? 'A' : l[0];
}

// Blank or unreadable input gives the fallback, so callers choose what an empty field means: 0, 1
// or the value held before.
int numberOf(const std::string& text, int fallback = 0) {
    platform::Decimal d;
    return platform::Decimal::parse(trimmed(text), d) ? static_cast<int>(d.toInt()) : fallback;
}

std::string kindWord(const CodeSet& m) { return std::string(m.kind); }

// The lines of a result box: what was done and the first problems.
std::string summary(size_t added, size_t replaced, const std::vector<std::string>& problems, bool import) {
    // The line of counts belongs to imports; the export passes zeros for both, and they are not
    // shown.
    std::string text = import ? std::to_string(added) + " codes added, " + std::to_string(replaced) +
                                    " descriptions replaced.\r\n"
                              : std::string();
    text += std::to_string(problems.size()) + (problems.size() == 1 ? " problem:" : " problems:");
    // Keeps the message box to a readable height: with 15 problems, 12 are listed and the last
    // line says "... and 3 more".
    const size_t shown = std::min<size_t>(problems.size(), 12);
    for (size_t i = 0; i < shown; ++i) text += "\r\n" + problems[i];
    if (problems.size() > shown) text += "\r\n... and " + std::to_string(problems.size() - shown) + " more";
    return text;
}

// Reads the record the table stands on, so the caller must position it first. The QDB09 fields are
// read for procedure sets only; for the others the row keeps its defaults there.
CodeRow rowFromTable(platform::Table& t, const CodeSet& m) {
    CodeRow r;
    r.code = t.str(m.codeField);
    r.description = t.str(m.descField);
    if (m.procedure) {
        r.fee = t.num("QDB09C").rescaled(2);
        r.units = static_cast<int>(t.num("QDB09F").toInt());
        const std::string method = t.str("QDB09D"), type = t.str("QDB09E");
        // A blank or empty stored letter counts as 'A', the same entry that codeText falls back
        // to, so the editor opens with a valid choice.
        r.method = method.empty() || method[0] == ' ' ? 'A' : method[0];
        r.type = type.empty() || type[0] == ' ' ? 'A' : type[0];
        r.substitution = t.str("QDB09G");
    }
    return r;
}

// ---- the browse

void browseCodes(platform::Session& s, const CodeSet& m, int order, const std::string& directory,
                 const std::string& title) {
    // Opens the set's table in work area 1, runs the list over it, and starts an import or export
    // only after the list has ended and the table is closed.
    gui::Kit& kit = *s.kit;
    platform::WorkAreas areas(s);
    areas.select(1);
    // Order 2 sorts by description and is honoured only for sets that have that order; any other
    // request opens in code order.
    const int firstOrder = m.descriptionOrder && order == 2 ? 2 : 1;
    if (!database::openTable(areas, database::table(m.table), firstOrder)) {
        kit.message("Database Access Error", std::string(m.table) + " is locked by another user.");
        return;
    }
    platform::Table& t = areas.current();
    gui::TableSource rows(t, [&m](platform::Table& r) {
        return std::vector<std::string>{r.str(m.codeField) + "  " + r.str(m.descField)};
    });
    gui::Dialog dlg(kit, title, 20, 20, 460, 620);
    // Declared before the list because the list's onActivate refers to it, and filled in
    // afterwards because it needs the list itself. Both the Select button and activating a row run
    // it.
    std::function<void()> edit;
    gui::Browse& list = dlg.browse(10, 10, 330, 580, rows,
                                   {.columns = {{"Code       Description"}}, .onActivate = [&] { edit(); }});
    edit = [&] {
        if (list.empty()) return;
        // rowFromTable reads the table's current record, so the highlighted row is made current
        // again before it is read.
        list.setCurrent(list.current());
        editCode(s, m, rowFromTable(t, m));
        list.refresh();
    };
    list.setCurrent(0);
    const int row = 350;
    dlg.button(row, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(row, 80, "Select", edit);
    // The all-blank code marks the row as new: editCode trims it to nothing and then uses addWidth
    // for the field.
    dlg.button(row, 150, "Add Code", [&] {
        CodeRow r;
        r.code = std::string(static_cast<size_t>(m.addWidth), ' ');
        r.description = std::string(48, ' ');
        editCode(s, m, r);
        list.refresh();
    }, {.width = 80});
    // The browse closes before an import or export, so that the table is
    // free for the import's own open.
    enum class Then { Nothing, Import, Export } then = Then::Nothing;
    dlg.button(row, 240, "Import Codes", [&] {
        then = Then::Import;
        dlg.end(1);
    }, {.width = 100});
    dlg.button(row, 350, "Export Codes", [&] {
        then = Then::Export;
        dlg.end(1);
    }, {.width = 100});
    if (m.descriptionOrder) {
        dlg.button(row + 30, 10, "Sort by Description", [&] { rows.setOrder(2); list.refresh(); }, {.width = 150});
        dlg.button(row + 30, 170, "Sort by Code", [&] { rows.setOrder(1); list.refresh(); }, {.width = 120});
    }
    dlg.run();
    areas.closeAll();
    if (then == Then::Import) importCodesDialog(s, m, directory);
    if (then == Then::Export) exportCodesDialog(s, m, directory);
}

}  // namespace

// ---- editor

bool editCode(platform::Session& s, const CodeSet& m, CodeRow row, const std::string& title) {
    // Edits a copy of the row and returns true only after saveCode reports Saved. The fields are
    // bound to local strings, so leaving by Exit changes nothing.
    gui::Kit& kit = *s.kit;
    const std::string word = kindWord(m);
    // The code as it was before editing. It goes to saveCode beside the edited row, so a changed
    // code can be told from an unchanged one; empty means the row is being added.
    const std::string opened = rtrimmed(row.code);
    const size_t width = static_cast<size_t>(opened.empty() ? m.addWidth : m.codeWidth);
    // The field grows to fit a stored code longer than the set's width, so that it is not cut: a
    // 7-character code in a set of width 5 gets a field of 7.
    std::string code = padded(row.code, std::max(width, rtrimmed(row.code).size()));
    std::string desc = padded(row.description, 48);
    // Eight characters with two decimals match the picture 99999.99 used below, as three without
    // decimals match 999 for the units.
    std::string fee = row.fee.str(8, 2);
    std::string method = textOf("0033", row.method), type = textOf("0034", row.type);
    std::string units = platform::Decimal::fromInt(row.units).str(3, 0);
    std::string subst = padded(row.substitution, 15);

    gui::Dialog dlg(kit, title.empty() ? word + " Code Editor" : title, 80, 15, 360, 625);
    dlg.get(10, 10, std::string(7, ' ') + word + " Code:", code);
    dlg.get(30, 10, word + " Description:", desc);
    if (m.procedure) {
        dlg.get(50, 10, "       Basic Unit Fee:", fee, gui::Picture("@N 99999.99"));
        dlg.combo(70, 10, "        Coding Method:", method, items("0033"));
        dlg.combo(90, 10, "          Coding Type:", type, items("0034"));
        dlg.get(110, 10, "     Basic Unit Value:", units, gui::Picture("@N 999"));
        dlg.get(130, 10, "   Substitution Value:", subst);
    }
    bool saved = false;
    dlg.button(170, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(170, 80, "Save", [&] {
        // Starts from the incoming row, so in a set without procedure fields the fee, units,
        // method, type and substitution pass through as they came.
        CodeRow r = row;
        r.code = rtrimmed(code);
        r.description = rtrimmed(desc);
        if (m.procedure) {
            platform::Decimal f;
            // A fee that cannot be read as a number is saved as 0.00, not refused.
            r.fee = platform::Decimal::parse(trimmed(fee), f) ? f.rescaled(2) : platform::Decimal(0, 2);
            r.method = letterOf("0033", method);
            r.type = letterOf("0034", type);
            r.units = numberOf(units);
            r.substitution = rtrimmed(subst);
        }
        // Refused and Locked leave the dialog open with the entries in place, so the user can
        // correct them or try again; Saved closes it.
        switch (saveCode(s, m, opened, r)) {
            case SaveResult::Refused:
                kit.message(word + " Code error", refusedText(m));
                return;
            case SaveResult::Locked:
                kit.message("Database Access Error",
                            word + " code " + r.code + " is in use by another user; nothing was saved.");
                return;
            case SaveResult::Saved:
                saved = true;
                dlg.end(1);
                return;
        }
    });
    dlg.run();
    return saved;
}

// ---- import and export

std::optional<Exchange> chooseExchange(platform::Session& s, bool import) {
    // Stays empty when the dialog ends without a choice, which the import and export dialogs take
    // as a cancel.
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, import ? "Import Type" : "Export Type", 120, 200, 300, 460);
    std::optional<Exchange> chosen;
    int row = 10;
    for (Exchange t : {Exchange::Blocked, Exchange::Delimited, Exchange::Xml, Exchange::Dbf}) {
        // The chooser says "Blocked" where the dialog titles say "Block".
        const std::string caption = t == Exchange::Blocked ? "Blocked Sequential ASCII" : std::string(exchangeWords(t));
        // The type is captured by value because the button is pressed long after its turn of the
        // loop has ended.
        dlg.button(row, 10, caption, [&, t] {
            chosen = t;
            dlg.end(1);
        }, {.width = 230});
        row += 30;
    }
    dlg.run();
    return chosen;
}

// Asks for the file type first, then builds a form that fits the set and type. Continue copies the
// form into the options and runs the import; a missing file or a fatal error returns to the form
// for another try.
void importCodesDialog(platform::Session& s, const CodeSet& m, const std::string& directory) {
    const std::optional<Exchange> type = chooseExchange(s, true);
    if (!type) return;
    gui::Kit& kit = *s.kit;
    const std::string word = kindWord(m);
    const Exchange t = *type;
    ImportOptions o = importDefaults(m, t, directory);
    std::string file = padded(o.file, 40);
    // Blank bounds as wide as the set's boundWidth; left untouched they reach the import as empty
    // strings, since Continue trims them.
    std::string start(static_cast<size_t>(m.boundWidth), ' '), end = start;
    auto num = [](int n, int w) { return platform::Decimal::fromInt(n).str(w, 0); };
    std::string codePos = num(o.codePos, 2), codeLen = num(o.codeLen, 2), descPos = num(o.descPos, 2),
                descLen = num(o.descLen, 2);
    std::string modification = textOf("0032", o.modification);
    std::string fee = o.defaultFee.str(8, 2), units = num(o.defaultUnits, 3);
    std::string feePos = num(0, 2), unitsPos = num(0, 2);
    std::string method = textOf("0033", 'A'), codeType = textOf("0034", 'A');
    // Passed on for every file type, though the fields to change them appear only for delimited
    // files of sets other than 'D' and 'P'.
    std::string fd = "*", rd = "&";

    gui::Dialog dlg(kit, "Import " + std::string(exchangeWords(t)) + " " + word + " Codes", 40, 40, 460, 620);
    // Running top position of the form. Each optional block adds its own height, so the meter and
    // buttons follow whatever is shown. A blocked 'P' import with procedure fields goes 10, 32,
    // 76, 160, 182, 306, which puts the buttons at 336. A new block must add its height as well.
    int row = 10;
    dlg.get(row, 10, "File Name:", file);
    dlg.button(row, 470, "Browse", [&] {
        gui::FileQuery q;
        q.title = "Select Import File";
        q.mask = "*." + std::string(exchangeExtension(t));
        q.folder = directory;
        // A picked path longer than 40 characters widens the string so that it is kept whole; a
        // shorter one is padded back to 40.
        if (auto f = kit.pickFile(q)) file = padded(*f, std::max<size_t>(40, f->size()));
        dlg.update();
    });
    row += 22;
    dlg.get(row, 10, "Starting Code:", start);
    dlg.get(row + 20, 10, "Ending Code:", end);
    row += 44;
    // Set 'D' shows the positions for every file type, the other sets for blocked files only.
    if (t == Exchange::Blocked || m.id == 'D') {
        dlg.get(row, 10, "Code Starting Position:", codePos, gui::Picture("@N 99"));
        dlg.get(row + 20, 10, "Code Length:", codeLen, gui::Picture("@N 99"));
        dlg.get(row + 40, 10, "Description Starting Position:", descPos, gui::Picture("@N 99"));
        dlg.get(row + 60, 10, "Description Length:", descLen, gui::Picture("@N 99"));
        row += 84;
    }
    if (m.id == 'D' || m.id == 'P') {
        dlg.combo(row, 10, "Code Modification:", modification, items("0032"));
        row += 22;
    }
    if (m.procedure) {
        dlg.get(row, 10, "Default Fee:", fee, gui::Picture("@N 99999.99"));
        dlg.get(row + 20, 10, "Default Base Units:", units, gui::Picture("@N 999"));
        dlg.get(row + 40, 10, "Fee Starting Position:", feePos, gui::Picture("@N 99"));
        dlg.get(row + 60, 10, "Base Units Starting Position:", unitsPos, gui::Picture("@N 99"));
        dlg.combo(row + 80, 10, "Code Method:", method, items("0033"));
        dlg.combo(row + 100, 10, "Code Type:", codeType, items("0034"));
        row += 124;
    }
    const bool ub = m.id != 'D' && m.id != 'P';
    if (ub && t == Exchange::Delimited) {
        dlg.get(row, 10, "Field Delimiter :", fd);
        dlg.get(row + 20, 10, "Record Delimiter :", rd);
        row += 44;
    }
    gui::Meter& meter = dlg.meter(row, 10, 400);
    // Set around the importCodes call. The progress callback pumps the user interface meanwhile,
    // and onClose answers false while the flag is up, because the import still uses this dialog's
    // meter and options.
    bool running = false;
    dlg.onClose([&] { return !running; });
    dlg.button(row + 30, 10, "Continue", [&] {
        o.file = trimmed(file);
        o.start = rtrimmed(start);
        o.end = rtrimmed(end);
        // An unreadable position or length keeps the value already in o: the set's default on the
        // first try, or the number used last time when Continue is pressed again after an error.
        o.codePos = numberOf(codePos, o.codePos);
        o.codeLen = numberOf(codeLen, o.codeLen);
        o.descPos = numberOf(descPos, o.descPos);
        o.descLen = numberOf(descLen, o.descLen);
        o.modification = m.id == 'D' || m.id == 'P' ? letterOf("0032", modification) : 'A';
        if (m.procedure) {
            platform::Decimal f;
            // The fallbacks differ: an unreadable fee becomes 0.00, the base units 1, and the two
            // starting positions 0.
            o.defaultFee = platform::Decimal::parse(trimmed(fee), f) ? f.rescaled(2) : platform::Decimal(0, 2);
            o.defaultUnits = numberOf(units, 1);
            o.feePos = numberOf(feePos);
            o.unitsPos = numberOf(unitsPos);
            o.method = letterOf("0033", method);
            o.codeType = letterOf("0034", codeType);
        }
        // Takes the first character only; an emptied field gives an empty delimiter, as substr(0,
        // 1) of an empty string is valid.
        o.fieldDelimiter = fd.substr(0, 1);
        o.recordDelimiter = rd.substr(0, 1);
        running = true;
        ImportResult r = importCodes(s, m, o, [&](int pc) {
            meter.set(pc);
            kit.pump();
        });
        running = false;
        // The order matters: a missing file and a fatal error return early and keep the dialog
        // open. An import that ran to its end closes it, even with problems, after listing them.
        if (!r.fileFound) {
            kit.message("File Not Present", " File Not Found: " + o.file);
            return;
        }
        if (!r.fatal.empty()) {
            kit.message("Import Error", r.fatal);
            return;
        }
        if (r.clean()) kit.message("Complete", "Import Complete");
        else kit.message("Import Incomplete", summary(r.added, r.replaced, r.problems, true));
        dlg.end(1);
    });
    dlg.button(row + 30, 100, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// Like the import, asks for the type and then shows a form with the inputs that apply. There is no
// meter; a status line shows that the export is under way.
void exportCodesDialog(platform::Session& s, const CodeSet& m, const std::string& directory) {
    const std::optional<Exchange> type = chooseExchange(s, false);
    if (!type) return;
    gui::Kit& kit = *s.kit;
    const Exchange t = *type;
    std::string file = padded(defaultExchangeFile(m, t, directory), 40);
    std::string removePoint = textOf("0027", 'A');
    std::string fd = "*", rd = "&";
    gui::Dialog dlg(kit, "Export " + std::string(exchangeWords(t)) + " " + kindWord(m) + " Codes", 100, 60, 340,
                    600);
    dlg.get(10, 10, "           File Name:", file);
    int row = 35;
    if (t == Exchange::Blocked && (m.id == 'D' || m.id == 'P')) {
        dlg.combo(row, 10, "Remove Decimal Point:", removePoint, items("0027"));
        row += 22;
    }
    // Only 'P' goes without delimiter inputs here, whereas the import form leaves them out for 'D'
    // as well.
    if (t == Exchange::Delimited && m.id != 'P') {
        dlg.get(row, 10, "Field Delimiter :", fd);
        dlg.get(row + 20, 10, "Record Delimiter :", rd);
        row += 44;
    }
    gui::Say& status = dlg.say(row, 10, "         Ready          ", 300);
    status.setId("status");
    dlg.button(row + 30, 10, "Continue", [&] {
        ExportOptions o;
        o.type = t;
        o.file = trimmed(file);
        // 'B' is the letter of "Yes" in table 0027. The box starts at the text of 'A', and where
        // it is not shown that value stays, so the point is kept.
        o.removeDecimalPoint = letterOf("0027", removePoint) == 'B';
        // In all other cases the delimiters keep the values ExportOptions starts with.
        if (t == Exchange::Delimited && m.id != 'P') {
            o.fieldDelimiter = fd.substr(0, 1);
            o.recordDelimiter = rd.substr(0, 1);
        }
        // The name is resolved through the session before the test. Answering no returns to the
        // form, so another name can be typed; an empty name skips the question and goes on to
        // exportCodes.
        if (!o.file.empty() && platform::isFile(s.resolve(o.file)) &&
            !kit.yesNo("File Exists", "The " + o.file + " exists. Overwrite it?", false))
            return;
        status.setText("    Please Stand By     ");
        // Lets the new status text be drawn before exportCodes, which is given no progress
        // callback, takes over.
        kit.pump();
        ExportResult r = exportCodes(s, m, o);
        // Nothing was written: the status goes back to Ready and the form stays open for another
        // try.
        if (!r.written) {
            status.setText("         Ready          ");
            kit.message("Export Error", r.fatal);
            return;
        }
        // An export with problems still closes the form; the message gives the number of codes
        // written, then the problems.
        if (r.clean()) kit.message("Complete", "Export Complete");
        else kit.message("Export Incomplete", std::to_string(r.rows) + " codes written.\r\n" +
                                                  summary(0, 0, r.problems, false));
        dlg.end(1);
    });
    dlg.button(row + 30, 100, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// ---- the named screens

void CTLD02500(platform::Session& s, int order, const std::string& dir) {
    // The screens below differ only in the letter that selects the CodeSet and in the title. The
    // order reaches browseCodes, which falls back to code order where a set has no description
    // order.
    browseCodes(s, codeSet('D'), order, dir, "Diagnosis Code Data");
}
// The kind changes the title and nothing else: kind 2 still browses set 'P', while CTLD31600 shows
// set 'R' under the same title.
void CTLD02600(platform::Session& s, int order, const std::string& dir, int kind) {
    browseCodes(s, codeSet('P'), order, dir, kind == 2 ? "Revenue Code Data" : "Procedure Code Data");
}
void CTLD31300(platform::Session& s, int order, const std::string& dir) {
    browseCodes(s, codeSet('C'), order, dir, "Condition Code Data");
}
void CTLD31400(platform::Session& s, int order, const std::string& dir) {
    browseCodes(s, codeSet('O'), order, dir, "Occurrence Code Data");
}
void CTLD31500(platform::Session& s, int order, const std::string& dir) {
    browseCodes(s, codeSet('V'), order, dir, "Value Code Data");
}
void CTLD31600(platform::Session& s, int order, const std::string& dir) {
    browseCodes(s, codeSet('R'), order, dir, "Revenue Code Data");
}

// Only code and description are given; the rest of the CodeRow keeps its defaults, which the
// editor shows only for procedure sets. An empty code opens the editor for adding.
bool CTLD02501(platform::Session& s, const std::string& code, const std::string& d) {
    return editCode(s, codeSet('D'), CodeRow{code, d});
}
// Takes a whole CodeRow, so that fee, units, method, type and substitution can be filled in
// beforehand. The unnamed int is ignored.
bool CTLD02601(platform::Session& s, int, const CodeRow& row) { return editCode(s, codeSet('P'), row); }
bool CTLD31301(platform::Session& s, const std::string& code, const std::string& d) {
    return editCode(s, codeSet('C'), CodeRow{code, d});
}
bool CTLD31401(platform::Session& s, const std::string& code, const std::string& d) {
    return editCode(s, codeSet('O'), CodeRow{code, d});
}
bool CTLD31501(platform::Session& s, const std::string& code, const std::string& d) {
    return editCode(s, codeSet('V'), CodeRow{code, d});
}
bool CTLD31601(platform::Session& s, const std::string& code, const std::string& d) {
    return editCode(s, codeSet('R'), CodeRow{code, d});
}

// In these names the ending 03 imports and 04 exports, and the digits before it go with the same
// set letter as in the browse screens above.
void CTLD02503(platform::Session& s, const std::string& dir) { importCodesDialog(s, codeSet('D'), dir); }
void CTLD02603(platform::Session& s, const std::string& dir) { importCodesDialog(s, codeSet('P'), dir); }
void CTLD31303(platform::Session& s, const std::string& dir) { importCodesDialog(s, codeSet('C'), dir); }
void CTLD31403(platform::Session& s, const std::string& dir) { importCodesDialog(s, codeSet('O'), dir); }
void CTLD31503(platform::Session& s, const std::string& dir) { importCodesDialog(s, codeSet('V'), dir); }
void CTLD31603(platform::Session& s, const std::string& dir) { importCodesDialog(s, codeSet('R'), dir); }
void CTLD02504(platform::Session& s, const std::string& dir) { exportCodesDialog(s, codeSet('D'), dir); }
void CTLD02604(platform::Session& s, const std::string& dir) { exportCodesDialog(s, codeSet('P'), dir); }
void CTLD31304(platform::Session& s, const std::string& dir) { exportCodesDialog(s, codeSet('C'), dir); }
void CTLD31404(platform::Session& s, const std::string& dir) { exportCodesDialog(s, codeSet('O'), dir); }
void CTLD31504(platform::Session& s, const std::string& dir) { exportCodesDialog(s, codeSet('V'), dir); }
void CTLD31604(platform::Session& s, const std::string& dir) { exportCodesDialog(s, codeSet('R'), dir); }

}  // namespace zq::codes::ui
