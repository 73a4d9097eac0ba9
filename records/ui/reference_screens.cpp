/*
 * Puts the reference tables on screen as a list that opens an editor for the chosen or newly added
 * row and is loaded again afterwards. The list, plain-field editor and picker are shared helpers;
 * the entry points at the end supply table names, id prefixes, captions and field lists. Editors
 * work on local copies that reach the database through saveFields when "Save" is pressed, while
 * adding and removing rows takes effect at once, independent of that button. Pickers hand back an
 * id or an agreed "left" value, which callers must test before using it as an id.
 */
#include "database/schema.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/text.hpp"
#include "records/reference.hpp"
#include "records/ui/screens.hpp"

namespace zq::records::ui {

namespace gui = platform::gui;
using platform::Decimal;
using platform::padded;
using platform::rtrimmed;

namespace {

// The platform's message window.
void notPresent(gui::Kit& kit, const std::string& text) { kit.message("Message", text); }

// Done produces no message, so a caller that closes its dialog on success has to test the result
// itself.
void saidSaved(gui::Kit& kit, Saved r) {
    if (r == Saved::Locked)
        kit.message("Database Access Error", "The row is in use by another user; nothing was saved.");
    else if (r == Saved::NotFound)
        kit.message("Database Access Error", "The row is no longer on file; nothing was saved.");
}

// A number entry: a text that must read as an exact decimal.
bool isNumber(const std::string& v) {
    Decimal d;
    return Decimal::parse(v, d);
}
// The outcome of the parse is dropped here, so the text must already have passed isNumber, which
// the number entries name as their validity rule.
Decimal numberOf(const std::string& v) {
    Decimal d;
    Decimal::parse(v, d);
    return d;
}

// A single-column list of rows with "Select", an add button and "Exit";
// reopened after each editor.
void listScreen(platform::Session& s, const std::string& title, const std::string& column, const std::string& addCaption,
                const std::function<std::vector<RefRow>()>& load, const std::function<std::string()>& add,
                const std::function<void(const std::string&)>& edit,
                const std::function<void(gui::Dialog&, const std::function<void()>&)>& more = nullptr) {
    // rows, source and reload are declared before the dialog because its callbacks hold them by
    // reference; they have to stay alive until run() returns.
    gui::Kit& kit = *s.kit;
    std::vector<RefRow> rows;
    gui::RowsSource source;
    // The list index and the rows vector must describe the same order, so both are refilled
    // together from one load. Callers follow reload with list.refresh() to redraw what the source
    // now holds.
    auto reload = [&] {
        rows = load();
        std::vector<std::vector<std::string>> r;
        for (const RefRow& x : rows) r.push_back({x.name});
        source.setRows(std::move(r));
    };
    reload();
    gui::Dialog dlg(kit, title, 40, 60, 440, 580);
    gui::Browse& list = dlg.browse(10, 10, 320, 500, source, {.columns = {{column, 0}}});
    list.setId("List");
    dlg.button(340, 10, "Select", [&] {
        // The empty test must come first: size() is unsigned, so size() - 1 on an empty vector
        // would wrap to a huge index. The min then keeps a stale position in range; with position
        // 4 and 3 rows left it picks index 2.
        if (rows.empty()) return;
        // edit receives a reference into rows, so reload, which replaces the vector, has to wait
        // until the editor has returned.
        edit(rows[std::min(list.current(), rows.size() - 1)].id);
        reload();
        list.refresh();
    });
    dlg.button(340, 80, addCaption, [&] {
        // The row is created before its editor opens, because the editors start by reading the row
        // by id. Leaving the editor with "Exit" therefore does not take the new row away again.
        const std::string id = add();
        if (id.empty()) {
            kit.message("Database Access Error", "The table is in use by another user; nothing was added.");
            return;
        }
        edit(id);
        reload();
        list.refresh();
    }, {.width = 90});
    // Extra buttons are added before run(). The refresh function passed along refers to reload and
    // list in this frame, so it may be called while the dialog runs but not kept beyond it.
    if (more) more(dlg, [&] {
        reload();
        list.refresh();
    });
    dlg.button(340, 440, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// One editable field of an editor.
struct FieldSpec {
    // The label is left empty for a unit row, which shows unitLabel instead. A spec is either
    // text, number or unit; unitLabel is tested first when the dialog is built.
    const char* label;
    const char* field;
    bool number = false;
    const char* unitLabel = nullptr;   // a component id field shown by name with its "-" picker
};

// An editor of plain fields: shows the id, the fields and the unit pickers;
// "Save" writes them under the record lock.
void fieldEditor(platform::Session& s, const std::string& title, const char* idLabel, std::string_view table,
                 const std::string& id, const std::vector<FieldSpec>& specs) {
    gui::Kit& kit = *s.kit;
    // names, values and specs run parallel: index i means the same field in each, from the read
    // through the widgets to the save.
    std::vector<std::string> names;
    for (const FieldSpec& f : specs) names.push_back(f.field);
    std::vector<std::string> values;
    if (!readFields(s, table, id, names, values)) {
        notPresent(kit, id + " Not present");
        return;
    }
    const database::TableDef& def = database::table(table);
    // Text is padded to the field length in the schema, and "Save" trims it again. Numbers and
    // component ids keep the form in which they were read.
    for (size_t i = 0; i < specs.size(); ++i)
        if (!specs[i].number && !specs[i].unitLabel)
            values[i] = padded(values[i], static_cast<size_t>(def.field(specs[i].field)->len));
    std::vector<std::string> unitNames(specs.size());
    gui::Dialog dlg(kit, title, 30, 40, 440, 600);
    dlg.say(10, 10, std::string(idLabel) + " " + id);
    int row = 30;
    for (size_t i = 0; i < specs.size(); ++i) {
        const FieldSpec& f = specs[i];
        if (f.unitLabel) {
            // A unit field stores a component id but shows that component's name, so the id stays
            // in values[i] and the name is looked up again after a pick.
            unitNames[i] = componentName(s, values[i]);
            gui::Say& shown = dlg.say(row, 10, std::string(f.unitLabel) + " " + unitNames[i], 480);
            // The button outlives this loop pass, so i and the label are captured by value and
            // shown is bound to the Say object itself. All these buttons carry the caption "-",
            // hence the separate id taken from the unit label.
            dlg.button(row, 500, "-", [&, i, &shown = shown, label = std::string(f.unitLabel)] {
                // CTLD38202 returns the id it was given when the user leaves it, so the assignment
                // needs no test for a cancelled pick.
                values[i] = CTLD38202(s, values[i]);
                shown.setText(label + " " + componentName(s, values[i]));
            }, {.width = 20}).setId(f.unitLabel);
        } else if (f.number) {
            dlg.get(row, 10, f.label, values[i], gui::Picture::number(18, 9), {.valid = isNumber});
        } else {
            dlg.get(row, 10, f.label, values[i]);
        }
        row += 22;
    }
    dlg.button(row + 10, 10, "Save", [&] {
        std::vector<FieldValue> out;
        // Every listed field is written, changed or not. Each gets its trimmed text plus a
        // decimal, which is parsed for number fields and default-constructed for the others; an
        // entry of "2.5" goes out as the text "2.5" and the number 2.5.
        for (size_t i = 0; i < specs.size(); ++i)
            out.push_back({specs[i].field, rtrimmed(values[i]), specs[i].number ? numberOf(values[i]) : Decimal()});
        const Saved r = saveFields(s, table, id, out);
        saidSaved(kit, r);
        // After a locked or missing row the editor stays open with what was typed, so the user can
        // press "Save" again.
        if (r == Saved::Done) dlg.end(1);
    });
    dlg.button(row + 10, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// A picker of rows: the chosen row's id, or "" for "Exit".
std::string pickRow(platform::Session& s, const std::string& title, const std::string& column,
                    const std::vector<RefRow>& rows, const std::string& selectCaption = "Select",
                    const std::string& extraCaption = {}, const std::string& extraResult = {}) {
    gui::RowsSource source;
    std::vector<std::vector<std::string>> r;
    for (const RefRow& x : rows) r.push_back({x.name});
    source.setRows(std::move(r));
    // Stays empty unless a button sets it, so "Exit" yields "". An extraResult must therefore be
    // non-empty if the caller is to tell the extra button from "Exit".
    std::string chosen;
    gui::Dialog dlg(*s.kit, title, 60, 80, 420, 560);
    gui::Browse& list = dlg.browse(10, 10, 300, 460, source, {.columns = {{column, 0}}});
    list.setId("List");
    dlg.button(320, 10, selectCaption, [&] {
        if (rows.empty()) return;
        chosen = rows[std::min(list.current(), rows.size() - 1)].id;
        dlg.end(1);
    }, {.width = 110});
    if (!extraCaption.empty())
        dlg.button(320, 130, extraCaption, [&] {
            chosen = extraResult;
            dlg.end(1);
        });
    dlg.button(320, 400, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

std::string kindText(const std::string& k) { return k == "B" ? "Relational" : "Base"; }

// The component editor.
void componentEditor(platform::Session& s, const std::string& tableId, const std::string& id) {
    gui::Kit& kit = *s.kit;
    // The "-" buttons change this copy and the labels on screen; the row itself is written when
    // "Save" is pressed, so "Exit" drops all changes made here.
    Component c;
    if (!readComponent(s, id, c)) {
        notPresent(kit, id + " Not present 1");
        return;
    }
    std::string name = padded(c.name, 48);
    gui::Dialog dlg(kit, "Weights and Measurement Component Data Editor", 40, 40, 330, 600);
    dlg.say(10, 10, "Component ID: " + c.id);
    dlg.get(30, 10, "Component Name:", name);
    gui::Say& kind = dlg.say(55, 10, "Component Type: " + kindText(c.kind), 400);
    // Looks the name up from c.relative on each call, so the same lambda serves the first display
    // and the update after a new link.
    auto relName = [&] {
        const std::string n = componentName(s, c.relative);
        return n.empty() ? std::string("Not Applicable") : n;
    };
    gui::Say& rel = dlg.say(80, 10, "Relative Component: " + relName(), 400);
    gui::Say& value = dlg.say(105, 10, "Component Value: " + c.value.str(), 400);
    dlg.button(55, 500, "-", [&] {
        gui::Dialog k(kit, "Component Type", 120, 200, 220, 440);
        k.button(10, 10, "Base", [&] {
            // Choosing "Base" also replaces the value with Decimal(1, 0), while "Relative" leaves
            // the value as it was. That is why both labels are set again after the dialog.
            c.kind = "A";
            c.value = Decimal(1, 0);
            k.end(1);
        });
        k.button(10, 100, "Relative", [&] {
            c.kind = "B";
            k.end(1);
        });
        k.run();
        kind.setText("Component Type: " + kindText(c.kind));
        value.setText("Component Value: " + c.value.str());
    }, {.width = 20}).setId("Component Type");
    dlg.button(80, 500, "-", [&] {
        // The component being edited is left out of the choices, so it can't be linked to itself.
        // Its siblings come from tableId, which is used for nothing else here.
        std::vector<RefRow> same;
        for (const RefRow& r : components(s, tableId))
            if (r.id != c.id) same.push_back(r);
        // "Unlink" returns eight spaces, which is not empty and so differs from "Exit". Trimming
        // then turns them into an empty relative id, whereas "Exit" leaves the present link
        // untouched.
        const std::string chosen = pickRow(s, "Link to Relative Component", "Component Name", same, "Select",
                                           "Unlink", std::string(8, ' '));
        if (!chosen.empty()) c.relative = rtrimmed(chosen);
        rel.setText("Relative Component: " + relName());
    }, {.width = 20}).setId("Relative Component");
    dlg.button(105, 500, "-", [&] {
        // The entry edits a text copy, which is parsed back into c.value once the small dialog has
        // closed.
        std::string v = c.value.str();
        gui::Dialog vd(kit, "Component Value", 120, 200, 240, 500);
        vd.get(10, 10, "Value:", v, gui::Picture::number(18, 9), {.valid = isNumber});
        vd.button(40, 10, "Continue", [&] { vd.end(1); });
        vd.run();
        c.value = numberOf(v);
        value.setText("Component Value: " + c.value.str());
    }, {.width = 20}).setId("Component Value");
    dlg.button(140, 10, "Save", [&] {
        // Tables and their components share qdb600, so this writes to the same table as
        // tableEditor, with the component's own id. The value travels in the number part of its
        // FieldValue, with the text part left empty.
        const Saved r = saveFields(s, "qdb600", id,
                                   {{"QDB60B", rtrimmed(name), {}},
                                    {"QDB60C", c.kind, {}},
                                    {"QDB60D", "", c.value},
                                    {"QDB60E", c.relative, {}}});
        saidSaved(kit, r);
        if (r == Saved::Done) dlg.end(1);
    });
    dlg.button(140, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void tableEditor(platform::Session& s, const std::string& id) {
    gui::Kit& kit = *s.kit;
    // CTLD38306 answers "?" when no table was generated, and CTLD38300 passes that straight on;
    // returning here avoids a "Not present" message for it.
    if (id == "?") return;
    std::vector<std::string> f;
    if (!readFields(s, "qdb600", id, {"QDB60B"}, f)) {
        notPresent(kit, id + " Not present 1");
        return;
    }
    std::string name = padded(f[0], 48);
    std::vector<RefRow> comps;
    gui::RowsSource source;
    auto reload = [&] {
        comps = components(s, id);
        std::vector<std::vector<std::string>> r;
        for (const RefRow& c : comps) r.push_back({c.name});
        source.setRows(std::move(r));
    };
    reload();
    gui::Dialog dlg(kit, "Weights and Measurement Table Data Editor", 30, 40, 440, 600);
    dlg.say(10, 10, "Table ID: " + id);
    dlg.get(30, 10, "Table Name:", name);
    gui::Browse& list = dlg.browse(55, 10, 270, 540, source, {.columns = {{"Component Name", 0}}});
    list.setId("Components");
    dlg.button(340, 10, "Save", [&] {
        // The kind "A" is written along with the name at each save. Components are not part of
        // this save, since componentEditor stores them itself.
        const Saved r = saveFields(s, "qdb600", id, {{"QDB60B", rtrimmed(name), {}}, {"QDB60C", "A", {}}});
        saidSaved(kit, r);
        if (r == Saved::Done) dlg.end(1);
    });
    dlg.button(340, 70, "Add Component", [&] {
        const std::string c = addComponent(s, id);
        if (c.empty()) {
            kit.message("Database Access Error", "The table is in use by another user; nothing was added.");
            return;
        }
        componentEditor(s, id, c);
        reload();
        list.refresh();
    }, {.width = 110});
    dlg.button(340, 190, "Select Component", [&] {
        if (comps.empty()) return;
        // As in listScreen, the id is a reference into comps, so comps may be reloaded only after
        // the editor returns.
        componentEditor(s, id, comps[std::min(list.current(), comps.size() - 1)].id);
        reload();
        list.refresh();
    }, {.width = 120});
    dlg.button(340, 320, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void panelEditor(platform::Session& s, const std::string& id) {
    gui::Kit& kit = *s.kit;
    std::vector<std::string> f;
    if (!readFields(s, "qdb630", id, {"QDB63B"}, f)) {
        notPresent(kit, id + " Not present 1");
        return;
    }
    std::string name = padded(f[0], 48);
    std::vector<Member> ms;
    gui::RowsSource source;
    // Each Member has the text shown in the list and the id of its own row; the list index leads
    // from one to the other, so ms and source are refilled together.
    auto reload = [&] {
        ms = members(s, id);
        std::vector<std::vector<std::string>> r;
        for (const Member& m : ms) r.push_back({m.row});
        source.setRows(std::move(r));
    };
    reload();
    gui::Dialog dlg(kit, "Diagnostic Test Panel Editor", 30, 40, 440, 600);
    dlg.say(10, 10, "Table ID: " + id);
    dlg.get(30, 10, "Panel Name:", name);
    gui::Browse& list = dlg.browse(55, 10, 270, 540, source, {.columns = {{"Test ID   Test Name", 0}}});
    list.setId("Tests");
    dlg.button(340, 10, "Save", [&] {
        const Saved r = saveFields(s, "qdb630", id, {{"QDB63B", rtrimmed(name), {}}});
        saidSaved(kit, r);
        if (r == Saved::Done) dlg.end(1);
    });
    dlg.button(340, 70, "Add Test", [&] {
        const std::string test = CTLD38702(s);
        // "?" means the test picker was left, so nothing is added and the list needs no reload.
        if (test == "?") return;
        if (addMember(s, id, test).empty())
            kit.message("Database Access Error", "The panel table is in use by another user; nothing was added.");
        reload();
        list.refresh();
    }, {.width = 80});
    dlg.button(340, 160, "Remove Test", [&] {
        if (ms.empty()) return;
        // The id removed is that of the membership row in qdb630, the table that also holds the
        // panel itself; the test in qdb620 is not touched. The list is reloaded whatever the
        // result, so it also drops a row that was already gone.
        saidSaved(kit, removeRow(s, "qdb630", ms[std::min(list.current(), ms.size() - 1)].id));
        reload();
        list.refresh();
    }, {.width = 90});
    dlg.button(340, 320, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace

// Works in two steps, first the table and then one of its components. Leaving either step gives
// back current, so callers can assign the result directly.
std::string CTLD38202(platform::Session& s, std::string_view current) {
    const std::string table = pickRow(s, "Select Weights and Measurements Table", "Weights and Measures Table Name",
                                      unitTables(s));
    if (table.empty()) return std::string(current);
    std::vector<std::string> f;
    // The table's fields are read just to confirm that it is still on file after the pick; the
    // name in f is not used.
    if (!readFields(s, "qdb600", table, {"QDB60B"}, f)) {
        notPresent(*s.kit, table + " Not present 1");
        return std::string(current);
    }
    const std::string comp = pickRow(s, "Select Weights and Measurement Component", "Component Name",
                                     components(s, table), "Select Component");
    return comp.empty() ? std::string(current) : comp;
}

// Turns the picker's empty answer into "?", the value panelEditor tests for.
std::string CTLD38702(platform::Session& s) {
    const std::string id = pickRow(s, "Diagnostic Test Database", "Test Name", rows(s, "qdb620"));
    return id.empty() ? "?" : id;
}

std::string CTLD38306(platform::Session& s) {
    gui::Kit& kit = *s.kit;
    std::string result = "?";
    gui::Dialog dlg(kit, "Generate Weights and Measurement Table", 40, 120, 360, 520);
    int row = 10;
    for (size_t n = 0; n < standardTables().size(); ++n) {
        // n is captured by value because the callback runs after the loop has moved on; the index
        // selects both the caption and the table to generate.
        dlg.button(row, 10, standardTables()[n].button, [&, n] {
            const std::string id = generateStandardTable(s, n);
            if (id.empty())
                kit.message("Database Access Error", "The weights and measurements are in use by another user; the table is not complete.");
            else
                result = id;
            // The dialog closes after a failure too, and result is then still "?", so the caller
            // opens no editor.
            dlg.end(1);
        }, {.width = 360});
        row += 34;
    }
    // row has moved 34 down per button, so "Exit" lands below the last one; three tables would put
    // it at 112.
    dlg.button(row, 10, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

void CTLD38200(platform::Session& s) {
    listScreen(s, "Drug Database", "Drug Name", "Add Drug", [&] { return rows(s, "qdb480"); },
               [&] { return addNumbered(s, "qdb480", "D0"); },
               [&](const std::string& id) {
                   // The order of the specs is the order on screen, which places each unit picker
                   // directly under the number it belongs to. The explicit false in a unit row is
                   // there to reach the fourth member, unitLabel.
                   fieldEditor(s, "Drug Data Editor", "Drug ID:", "qdb480", id,
                               {{"Product Name:", "QDB48B"},
                                {"Generic Name:", "QDB48H"},
                                {"Manufacturer:", "QDB48C"},
                                {"Category:", "QDB48I"},
                                {"Dosage Units:", "QDB48E", true},
                                {"", "QDB48D", false, "Dosage Unit Measurement:"},
                                {"Frequency Units:", "QDB48G", true},
                                {"", "QDB48F", false, "Dosage Frequency Measurement:"}});
               });
}

void CTLD38500(platform::Session& s) {
    listScreen(s, "Nutritional Database", "Food Name", "Add Food", [&] { return rows(s, "qdb610"); },
               [&] { return addNumbered(s, "qdb610", "ND"); },
               [&](const std::string& id) {
                   // Same pattern as the drug editor: each number is followed by the picker for
                   // its unit.
                   fieldEditor(s, "Nutritional Data Editor", "Food ID:", "qdb610", id,
                               {{"Description:", "QDB61B"},
                                {"Category:", "QDB61C"},
                                {"Intake Units:", "QDB61E", true},
                                {"", "QDB61D", false, "Intake Unit Measurement:"},
                                {"Frequency Units:", "QDB61G", true},
                                {"", "QDB61F", false, "Intake Frequency Measurement:"}});
               });
}

void CTLD38600(platform::Session& s) {
    listScreen(s, "Diagnostic Test Database", "Test Name", "Add Test", [&] { return rows(s, "qdb620"); },
               [&] { return addNumbered(s, "qdb620", "DT"); },
               [&](const std::string& id) {
                   // One unit picker stands above both thresholds, unlike the drug and food
                   // editors, where each number has its own.
                   fieldEditor(s, "Diagnostic Test Data Editor", "Test ID:", "qdb620", id,
                               {{"Test Name:", "QDB62B"},
                                {"", "QDB62C", false, "Unit Measurement:"},
                                {"Upper Threshold Units:", "QDB62D", true},
                                {"Lower Threshold Units:", "QDB62E", true}});
               });
}

void CTLD38300(platform::Session& s) {
    listScreen(s, "Weights and Measurements Database", "Weights and Measures Table Name", "Add Table",
               [&] { return unitTables(s); }, [&] { return addSentinel(s, "qdb600", "WM"); },
               [&](const std::string& id) { tableEditor(s, id); },
               [&](gui::Dialog& dlg, const std::function<void()>& refresh) {
                   // refresh is captured by value because the parameter refers to a temporary that
                   // is gone once this setup function returns, long before the button is pressed.
                   dlg.button(340, 180, "Generate Table", [&s, refresh] {
                       tableEditor(s, CTLD38306(s));
                       refresh();
                   }, {.width = 110});
               });
}

// A panel needs its member list as well as its name, so it uses panelEditor rather than the plain
// fieldEditor.
void CTLD38700(platform::Session& s) {
    listScreen(s, "Diagnostic Test Panel Database", "Diagnostic Test Panel Name", "Add Panel",
               [&] { return panels(s); }, [&] { return addSentinel(s, "qdb630", "XP"); },
               [&](const std::string& id) { panelEditor(s, id); });
}

}  // namespace zq::records::ui
