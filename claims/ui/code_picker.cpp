/*
 * Runs a modal list over one code table and returns the code chosen, with a small text prompt for
 * jumping within it. Undeleted rows are read into memory, sorted there and handed to the browse as
 * finished lines, so a position in the list is also an index into the in-memory rows. Rereading or
 * re-sorting must therefore be followed by rebuilding the lines and refreshing the list. The
 * result starts as the caller's code and changes only on "Select".
 */
#include "claims/ui/code_picker.hpp"

#include <algorithm>
#include <vector>

#include "claims/tables.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/text.hpp"

namespace zq::claims::ui {

namespace gui = platform::gui;
using platform::padded;
using platform::Session;
using platform::Table;
using platform::trimmed;

std::string locate(Session& s, const std::string& title, const std::string& label) {
    // The buffer is 20 blanks and is trimmed on "Continue", so a blank entry gives the same empty
    // result as "Exit".
    std::string text(20, ' ');
    std::string result;
    gui::Dialog dlg(*s.kit, title, 120, 100, 210, 540);
    dlg.get(10, 10, label, text);
    dlg.button(40, 10, "Continue", [&] {
        result = trimmed(text);
        dlg.end(1);
    });
    dlg.button(40, 120, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

std::string pickCode(Session& s, const CodePicker& p, std::string_view current) {
    struct Row {
        std::string code, text;
    };
    std::vector<Row> all;
    // The table is opened for this call alone; its texts are copied out, so no row depends on an
    // open table.
    auto read = [&] {
        all.clear();
        Tables db(s, false);
        Table& t = db.get(p.table);
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) all.push_back({t.trim(p.codeField), t.trim(p.textField)});
    };
    int order = 1;
    auto sortRows = [&] {
        std::stable_sort(all.begin(), all.end(), [&](const Row& a, const Row& b) {
            return order == 2 && p.descriptionOrder ? a.text < b.text : a.code < b.code;
        });
    };
    gui::RowsSource rows;
    auto load = [&] {
        sortRows();
        std::vector<std::vector<std::string>> r;
        for (const Row& x : all) r.push_back({padded(x.code, 9) + "  " + x.text});
        rows.setRows(std::move(r));
    };
    read();
    load();
    const std::string now = trimmed(current);
    std::string desc;
    // Without `describe`, a current code that is not in the list leaves the description empty.
    if (p.describe && !now.empty()) desc = p.describe(s, now);
    else
        for (const Row& x : all)
            if (x.code == now) desc = x.text;
    std::string result(current);
    gui::Dialog dlg(*s.kit, p.title, 40, 40, 420, 600);
    dlg.say(6, 10, p.label, 400).setId("Label");
    dlg.say(22, 10, now.empty() ? std::string("None Selected") : now + "   " + desc, 530).setId("Current");
    dlg.say(40, 10, "Code       Description", 530);
    gui::Browse& list = dlg.browse(54, 10, 220, 530, rows);
    list.setId("Codes");
    std::string typed(16, ' ');
    // Stops at the first row whose leading characters are not below the text, else at the last
    // row. With codes 100, 250 and 300, "2" lands on 250 and "9" on 300. Blank text matches the
    // first row.
    auto seekTyped = [&](const std::string& text) {
        const std::string want = trimmed(text);
        for (size_t i = 0; i < all.size(); ++i) {
            const std::string& key = order == 2 && p.descriptionOrder ? all[i].text : all[i].code;
            if (key.compare(0, want.size(), want) >= 0 || i + 1 == all.size()) {
                list.setCurrent(i);
                return;
            }
        }
    };
    dlg.get(284, 10, "Locate Code :", typed, {}, {.changed = [&] { seekTyped(typed); }});
    dlg.button(284, 260, "", [&] {
           const std::string t = locate(s, p.locateTitle, p.locatePrompt);
           if (!t.empty()) seekTyped(t);
       }, {.width = 16, .height = 16})
        .setId("Locate");
    dlg.button(310, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(310, 80, "Select", [&] {
        if (list.empty()) return;
        result = all[list.current()].code;
        dlg.end(1);
    });
    dlg.button(310, 160, "Add Code", [&] {
        if (!s.kit->yesNo(" DATABASE WARNING", "Are you sure?", false)) return;
        if (!p.addCode(s)) return;
        read();
        load();
        list.refresh();
    });
    dlg.button(310, 260, "Description", [&] {
        order = 2;
        load();
        list.refresh();
    });
    dlg.button(310, 380, "Code", [&] {
        order = 1;
        load();
        list.refresh();
    });
    dlg.run();
    return result;
}

}  // namespace zq::claims::ui
