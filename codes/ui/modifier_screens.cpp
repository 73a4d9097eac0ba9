/*
 * Lets the user browse, add and change modifier codes and link them to an insurance carrier. The
 * browse works on a copy of the table in memory, hands the chosen row and its record number to the
 * editor, and reads the table again when the editor returns. The editor splits the 11-character
 * key into modifier (2), type letter (1) and carrier id (8) and joins them again on Save. A
 * carrier picked in between stays in the editor's memory until that Save.
 */
#include "codes/ui/modifier_screens.hpp"

#include <algorithm>

#include "codes/maint/modifiers.hpp"
#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/gui/table_source.hpp"
#include "platform/text.hpp"

namespace zq::codes::ui {

namespace gui = platform::gui;
using platform::padded;
using platform::rtrimmed;
using platform::trimmed;

namespace {

struct ModifierRow {
    uint32_t recno;
    std::string key, description;
    int units;
};

// Walks the table from the top and copies the rows not marked deleted, with the record number that
// a later rewrite needs. A failed open gives an empty list. In description order, equal
// descriptions keep the order of that walk.
std::vector<ModifierRow> readModifiers(platform::Session& s, int order) {
    std::vector<ModifierRow> out;
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1701(areas)) return out;
    platform::Table& t = areas.current();
    for (t.goTop(); !t.eof(); t.skip())
        if (!t.deleted())
            out.push_back({t.recno(), t.str("QDB17A"), t.str("QDB17B"), static_cast<int>(t.num("QDB17C").toInt())});
    // The description order is held here, for this screen only: the table
    // itself has no description index.
    if (order == 2)
        std::stable_sort(out.begin(), out.end(),
                         [](const ModifierRow& a, const ModifierRow& b) { return a.description < b.description; });
    return out;
}

std::string browseLine(const ModifierRow& r) {
    std::string line = r.key.substr(0, 2) + "  " + padded(r.description, 54) + " " +
                       platform::Decimal::fromInt(r.units).str(3, 0);
    return padded(line, 65) + modifierCarrierShown(r.key);
}

std::string header() { return padded(padded("Code       Description", 54) + "Units", 64) + "Carrier"; }

// The carrier line of the editor.
std::string carrierLine(platform::Session& s, const std::string& carrier) {
    // A modifier without a carrier has eight blanks here, which trim to length 0; a full id such
    // as I0000007 keeps length 8 and is looked up.
    if (trimmed(carrier).size() != 8) return "Not Applicable";
    platform::WorkAreas areas(s);
    areas.select(1);
    if (database::QDBF1001(areas)) {
        platform::Table& t = areas.current();
        if (t.seek(carrier) && !t.deleted()) return rtrimmed(t.str("QDB10B"));
    }
    return "Error " + carrier + " not on file";
}

std::vector<std::string> typeItems() {
    std::vector<std::string> out;
    if (const CodeTable* t = codeTable("0040"))
        for (int i = 0; i < t->listCount; ++i) out.emplace_back(t->texts[static_cast<size_t>(i)]);
    return out;
}

}  // namespace

void CTLD04000(platform::Session& s, int order) {
    gui::Kit& kit = *s.kit;
    std::vector<ModifierRow> rows = readModifiers(s, order);
    gui::RowsSource source;
    auto fill = [&] {
        std::vector<std::vector<std::string>> lines;
        for (const ModifierRow& r : rows) lines.push_back({browseLine(r)});
        source.setRows(std::move(lines));
    };
    fill();
    gui::Dialog dlg(kit, "Modifier Code Data", 20, 20, 460, 620);
    gui::Browse& list = dlg.browse(10, 10, 330, 580, source, {.columns = {{header()}}});
    // Storing o in order makes the sort stick: after Description is pressed, the reload that
    // follows an edit passes 2 again. rows and the shown lines are rebuilt together because select
    // uses the list position as an index into rows.
    auto reload = [&](int o) {
        order = o;
        rows = readModifiers(s, order);
        fill();
        list.refresh();
    };
    auto select = [&] {
        if (rows.empty()) return;
        // The empty check above must come first, since size() - 1 would wrap round at zero rows.
        // The clamp covers a position past the end: position 5 with 3 rows gives row 2. The copy
        // does not depend on the vector that reload replaces.
        const ModifierRow r = rows[std::min(list.current(), rows.size() - 1)];
        CTLD04001(s, r.key, r.description, r.units, 0, r.recno);
        reload(order);
    };
    const int row = 350;
    dlg.button(row, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(row, 80, "Select", select);
    dlg.button(row, 150, "Add Code", [&] {
        CTLD04001(s, "", "", 0, 1, 0);
        reload(order);
    }, {.width = 80});
    dlg.say(row + 5, 300, "Sort");
    dlg.button(row, 340, "Description", [&] { reload(2); }, {.width = 100});
    dlg.button(row, 450, "Code", [&] { reload(1); });
    dlg.run();
}

bool CTLD04001(platform::Session& s, const std::string& key, const std::string& description, int units, int add,
               uint32_t recno) {
    gui::Kit& kit = *s.kit;
    // Padding to 11 keeps the substr calls below valid for the empty key of Add Code, as substr
    // throws when its offset lies past the end.
    const std::string k = padded(key, 11);
    std::string modifier = k.substr(0, 2);
    std::string desc = padded(description, 48);
    const CodeTable* types = codeTable("0040");
    std::string type = types ? codeText(*types, k.substr(2, 1)) : std::string();
    std::string carrier = k.substr(3, 8);
    std::string unitsText = platform::Decimal::fromInt(units).str(3, 0);
    bool saved = false;

    gui::Dialog dlg(kit, "Modifier Code Editor", 80, 25, 320, 615);
    dlg.get(10, 10, "Modifier", modifier);
    dlg.get(30, 10, "Modifier Description", desc);
    dlg.combo(50, 10, "Modifier Type", type, typeItems());
    dlg.say(70, 10, "Insurance Carrier");
    gui::Say& carrierSay = dlg.say(70, 180, carrierLine(s, carrier), 360);
    carrierSay.setId("Insurance Carrier");
    dlg.get(90, 10, "Units Value", unitsText, gui::Picture("@N 999"));
    dlg.button(130, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(130, 80, "Save", [&] {
        std::string letter = types ? codeLetter(*types, rtrimmed(type)) : std::string();
        // A type without a letter, or a missing type table, is filed under A, so letter[0] below
        // has a character to read. Units that do not parse become 0.
        if (letter.empty()) letter = "A";
        platform::Decimal u;
        const int n = platform::Decimal::parse(trimmed(unitsText), u) ? static_cast<int>(u.toInt()) : 0;
        switch (saveModifier(s, modifierKey(modifier, letter[0], carrier), rtrimmed(desc), n, add == 1, recno)) {
            // Refused and Locked return without dlg.end, so the editor stays open with what was
            // typed; saved turns true for Saved alone.
            case ModifierSave::Refused:
                kit.message("Modifier Code Error", std::string(modifierRefused));
                return;
            case ModifierSave::Locked:
                kit.message("Database Access Error", "The modifier is in use by another user; nothing was saved.");
                return;
            case ModifierSave::Saved:
                saved = true;
                dlg.end(1);
                return;
        }
    });
    dlg.button(130, 150, "Select Carrier", [&] {
        carrier = padded(CTLD04002(s, carrier), 8);
        carrierSay.setText(carrierLine(s, carrier));
    }, {.width = 120});
    dlg.run();
    return saved;
}

// Exit returns the given id because chosen starts as a copy of it, and a failed open returns it
// too. The other two buttons set chosen before they end the dialog.
std::string CTLD04002(platform::Session& s, const std::string& carrier) {
    gui::Kit& kit = *s.kit;
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1002(areas)) {
        kit.message("Database Access Error", "The carrier table is locked by another user.");
        return carrier;
    }
    platform::Table& t = areas.current();
    gui::TableSource source(t, [](platform::Table& r) { return std::vector<std::string>{r.str("QDB10B")}; });
    source.setFilter([](platform::Table& r) { return !r.deleted(); });
    std::string chosen = carrier;
    gui::Dialog dlg(kit, "Select Carrier for Carrier Specific Modifier", 40, 60, 440, 580);
    gui::Browse& list = dlg.browse(10, 10, 300, 500, source, {.columns = {{"Insurance Carrier Name"}}});
    list.setCurrent(0);
    dlg.button(330, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(330, 80, "Remove Carrier Link", [&] {
        chosen = std::string(8, ' ');
        dlg.end(1);
    }, {.width = 150});
    dlg.button(330, 240, "Link Carrier to Modifier", [&] {
        if (list.empty()) return;
        // The id is read from the table's current record and not from the list, so the list's
        // current row is set again right before the read.
        list.setCurrent(list.current());
        chosen = t.str("QDB10A");
        dlg.end(1);
    }, {.width = 180});
    dlg.run();
    return chosen;
}

}  // namespace zq::codes::ui
