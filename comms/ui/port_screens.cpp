/*
 * Shows the rows of vtx020 as a list, lets the user edit, add, delete or pick one, and searches
 * the serial ports for a modem. The list and the picker run the same dialog; a flag adds "Select"
 * and leaves out the packing. Record numbers, not table pointers, carry the chosen row from one
 * step to the next, because the editor closes all work areas when it returns and each step opens
 * the table again through openPorts. The modem search stands apart: it uses no table and talks to
 * the serial library through LibraryCalls.
 */
#include "comms/ui/port_screens.hpp"

#include <cstdio>
#include <vector>

#include "comms/serial_ports.hpp"
#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/text.hpp"

namespace zq::comms::ui {

namespace gui = platform::gui;

namespace {

constexpr const char* kListTitle = "Data Communications Port Configuration";

// Takes the first character of the field. An empty value becomes a blank, so a PortRow holds a
// character in each setting even for a row that was never filled in.
char letterOf(const platform::Table& t, PortSetting setting) {
    const std::string v = t.str(portField(setting));
    return v.empty() ? ' ' : v[0];
}

PortRow rowOf(const platform::Table& t) {
    PortRow r;
    r.port = letterOf(t, PortSetting::Port);
    r.type = letterOf(t, PortSetting::Type);
    r.speed = letterOf(t, PortSetting::Speed);
    r.parity = letterOf(t, PortSetting::Parity);
    r.stopBits = letterOf(t, PortSetting::StopBits);
    r.wordLength = letterOf(t, PortSetting::WordLength);
    return r;
}

// Opens vtx020 in work area 1 and gives back that area's table, or null when the open fails. Call
// it again after anything that closes the areas instead of keeping the pointer.
platform::Table* openPorts(platform::Session& s) {
    s.areas().select(1);
    if (!database::VTXF0201(s)) return nullptr;
    return &s.areas().current();
}

// The list's rows, read afresh: the line of each row and its record number.
struct PortRows {
    // recnos[i] is the record behind row i of source. Both are filled in one pass and skip the
    // same deleted rows: with records 1, 2, 3 and record 2 deleted, recnos is {1, 3}. Change them
    // only together.
    gui::RowsSource source;
    std::vector<uint32_t> recnos;

    void read(platform::Session& s) {
        std::vector<std::vector<std::string>> rows;
        recnos.clear();
        if (platform::Table* t = openPorts(s)) {
            for (t->goTop(); !t->eof(); t->skip()) {
                if (t->deleted()) continue;
                rows.push_back({portListLine(rowOf(*t))});
                recnos.push_back(t->recno());
            }
        }
        // The position is saved before the rows are replaced and set again only if it still
        // exists, so the cursor stays in place after an edit but never points past a list that has
        // become shorter.
        const size_t keep = source.current();
        source.setRows(std::move(rows));
        if (keep < recnos.size()) source.setCurrent(keep);
    }
    // Gives 0 for an empty list, which the callers take as "no row", since record numbers start at
    // 1. The position is clamped to the last row, so a stale cursor cannot index past recnos.
    uint32_t current() {
        return recnos.empty() ? 0 : recnos[std::min(source.current(), recnos.size() - 1)];
    }
};

// Appends a row with the defaults and the caller's id; its record number, 0
// when the append was refused.
uint32_t addPort(platform::Session& s, std::string_view id) {
    platform::Table* t = openPorts(s);
    if (!t || !t->append()) return 0;
    const PortRow& d = kNewPortRow;
    t->put("VTX02A", id);
    t->put("VTX02B", std::string(1, d.port));
    t->put("VTX02C", std::string(1, d.type));
    t->put("VTX02D", std::string(1, d.speed));
    t->put("VTX02E", std::string(1, d.parity));
    t->put("VTX02F", std::string(1, d.stopBits));
    t->put("VTX02G", std::string(1, d.wordLength));
    t->put("VTX02I", "D");
    t->commit();
    // Read while the new row is still the current one; the caller needs the number to open the
    // editor and to find the row again in the list.
    const uint32_t recno = t->recno();
    t->unlock();
    return recno;
}

// Asks, then marks the row deleted (nothing when its lock is refused).
void markDeleted(platform::Session& s, uint32_t recno) {
    if (!s.messages().yesNo(" WARNING: DELETE THE PORT?", "Are you sure?", false)) return;
    platform::Table* t = openPorts(s);
    // An empty list arrives here as recno 0 and ends after the question, with nothing marked.
    if (!t || recno == 0) return;
    t->go(recno);
    // The record may have gone since the list was read, for example when another user packed the
    // table; eof then stops the delete before a lock is tried.
    if (t->eof() || !t->rlock()) return;
    t->del();
    t->commit();
    t->unlock();
}

// Packs vtx020 under exclusive use, then opens it shared again. Nothing is
// packed while another user has the table open.
void packPorts(platform::Session& s) {
    // This program's own shared open has to go first, as it would stand in the way of the
    // exclusive one. Packing renumbers the rows: if record 2 of 3 is removed, the old record 3
    // becomes 2. Record numbers read earlier are stale afterwards, so the caller has to read the
    // list again.
    s.areas().closeAll();
    s.areas().select(1);
    if (database::openTable(s.areas(), database::table("vtx020"), 1, platform::OpenMode{.shared = false})) {
        s.areas().current().pack();
        s.areas().close();
    }
    openPorts(s);
}

// Runs the dialog for both portList and portPicker. Only "Select" writes `word`, so any other way
// out leaves it as it came in. All work areas are closed on entry and on return; a caller with
// tables open has to open them again.
void list(platform::Session& s, std::string_view id, bool picker, std::string& word) {
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    PortRows rows;
    rows.read(s);
    gui::Dialog dlg(kit, kListTitle, 40, 40, 420, 600);
    auto& br = dlg.browse(10, 10, 300, 540, rows.source, {.columns = {{std::string(kPortListHeader)}}});
    auto again = [&] {
        rows.read(s);
        br.refresh();
    };
    int col = 10;
    auto add = [&](const char* caption, std::function<void()> fn) {
        dlg.button(330, col, caption, std::move(fn), {.width = 100});
        col += 108;
    };
    if (picker)
        add("Select", [&] {
            // With no table or no current row `word` keeps its value, yet the dialog still ends,
            // so the picker then answers the same as for "Exit".
            if (platform::Table* t = openPorts(s); t && rows.current()) {
                t->go(rows.current());
                word = codeWord(rowOf(*t));
            }
            dlg.end(1);
        });
    add("Edit Port", [&] {
        if (uint32_t r = rows.current()) portEditor(s, r);
        // Needed even if nothing was saved: the editor has closed all areas, and again() opens the
        // table once more as well as reading it.
        again();
    });
    add("Add Port", [&] {
        if (uint32_t r = addPort(s, id)) {
            portEditor(s, r);
            again();
            // The new row is looked up by record number because its place in the list can differ:
            // with two deleted rows among seven records, record 7 stands at index 4.
            for (size_t i = 0; i < rows.recnos.size(); ++i)
                if (rows.recnos[i] == r) br.setCurrent(i);
        } else {
            again();
        }
    });
    add("Delete Port", [&] {
        markDeleted(s, rows.current());
        // In the picker a marked row stays in the file and is merely skipped by PortRows::read.
        // The list packs, which renumbers the records, so again() has to come after it.
        if (!picker) packPorts(s);
        again();
    });
    add("Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
}

// A choice dialog: one "-" button a letter; "Exit" keeps `letter`.
char choose(gui::Kit& kit, const char* title, PortSetting setting, char letter) {
    const auto letters = portLetters(setting);
    // Each letter takes 26 pixels. Four letters need 104, so the dialog runs from 60 to 234 and
    // "Exit" sits at 124, below the last row.
    const int rowsHeight = static_cast<int>(letters.size()) * 26;
    gui::Dialog dlg(kit, title, 60, 120, 60 + rowsHeight + 70, 540);
    char chosen = letter;
    int row = 10;
    for (const PortLetter& l : letters) {
        // The letter is captured by value because `l` is gone by the time the button is pressed.
        dlg.button(row, 10, "-", [&, c = l.letter] {
            chosen = c;
            dlg.end(1);
        }, {.width = 24}).setId(std::string(l.choice));
        dlg.say(row + 4, 44, std::string(l.choice));
        row += 26;
    }
    dlg.button(row + 10, 10, "Exit", [&] { dlg.end(0); }, {.width = 80});
    dlg.run();
    return chosen;
}

}  // namespace

void portList(platform::Session& s, std::string_view id) {
    std::string unused;
    list(s, id, false, unused);
}

std::string portPicker(platform::Session& s, std::string_view id, std::string_view word) {
    std::string w(word);
    list(s, id, true, w);
    return w;
}

// Edits a copy of the row while the dialog is open and holds no lock meanwhile. "Save" writes all
// six settings, so it also overwrites what another user stored in that row in between. Record 0, a
// failed open or a record past the end returns false without a dialog.
bool portEditor(platform::Session& s, uint32_t recno) {
    platform::Table* t = recno ? openPorts(s) : nullptr;
    bool saved = false;
    if (t) t->go(recno);
    if (!t || t->eof()) {
        s.areas().closeAll();
        return false;
    }
    PortRow row = rowOf(*t);
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, "Data Communications Port Editor", 60, 80, 330, 560);
    struct Line {
        const char* label;
        const char* title;
        PortSetting setting;
        // Points into `row`, so a choice made through a line changes the copy that "Save" writes.
        char* letter;
    };
    const Line lines[] = {
        {"Port:", "Communications Port", PortSetting::Port, &row.port},
        {"Speed:", "Comspeed Speed", PortSetting::Speed, &row.speed},
        {"Word Length:", "Word Length", PortSetting::WordLength, &row.wordLength},
        {"Parity:", "Parity", PortSetting::Parity, &row.parity},
        {"Stop Bits:", "Stop Bits", PortSetting::StopBits, &row.stopBits},
        {"Port Type:", "Port Type", PortSetting::Type, &row.type},
    };
    int at = 14;
    for (const Line& l : lines) {
        dlg.say(at, 14, l.label);
        gui::Say& value = dlg.say(at, 120, portEditorText(l.setting, *l.letter), 260);
        // The label without its colon becomes the control id: "Word Length:" gives "Word Length"
        // for the button and "Word Length value" for the text.
        const std::string name = platform::trimmed(std::string(l.label).substr(0, std::string(l.label).size() - 1));
        value.setId(name + " value");
        dlg.button(at - 3, 400, "-", [&kit, &value, l] {
            *l.letter = choose(kit, l.title, l.setting, *l.letter);
            value.setText(portEditorText(l.setting, *l.letter));
        }, {.width = 24}).setId(name);
        at += 30;
    }
    dlg.button(at + 20, 14, "Save", [&] {
        // The table is opened and positioned afresh, and the lock is taken only for the write. If
        // the open, the position or the lock fails, the dialog still closes and `saved` stays
        // false, which is how the caller learns of it.
        if (platform::Table* w = openPorts(s)) {
            w->go(recno);
            if (!w->eof() && w->rlock()) {
                w->put("VTX02B", std::string(1, row.port));
                w->put("VTX02C", std::string(1, row.type));
                w->put("VTX02D", std::string(1, row.speed));
                w->put("VTX02E", std::string(1, row.parity));
                w->put("VTX02F", std::string(1, row.stopBits));
                w->put("VTX02G", std::string(1, row.wordLength));
                w->commit();
                w->unlock();
                saved = true;
            }
        }
        dlg.end(1);
    }, {.width = 80});
    dlg.button(at + 20, 110, "Exit", [&] { dlg.end(0); }, {.width = 80});
    dlg.run();
    s.areas().closeAll();
    return saved;
}

void modemDetection(platform::Session& s, LibraryCalls& calls) {
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, "Automatic Modem Detection", 120, 160, 260, 480);
    dlg.say(14, 20, "Searching For Modem");
    gui::Say& status = dlg.say(44, 20, "Starting Search", 280);
    dlg.button(90, 20, "Cancel", [&] { dlg.end(0); }, {.width = 80});
    // The whole search runs inside the init handler, so the dialog appears with its text changing
    // only because pump() is called before the loop and again at each attempt.
    dlg.onInit([&] {
        kit.pump();
        for (int port = 1; port <= 10; ++port) {
            for (int attempt = 1; attempt <= 12; ++attempt) {
                char text[48];
                std::snprintf(text, sizeof text, "Checking COM%d at %2d", port, attempt);
                status.setText(text);
                kit.pump();
                // Library loads and releases are paired within one attempt. A failed load skips
                // the rest, including the release, and the loop goes on with the next attempt.
                if (!calls.load(kSerlink)) continue;
                CallResult r = calls.call("ZQX06900AC", {"COM", port, 9600, 8, serlinkParityCode(1),
                                                          serlinkStopBitsCode(1), 1024, 1024});
                // The port counts as open only when the call returns the port's own number;
                // sending, reading and closing are left out otherwise.
                if (r.ok() && r.value == port) {
                    calls.call("ZQX06900AE", {port, "AT"});
                    calls.call("ZQX06900AG", {port});
                    calls.call("ZQX06900AF", {port});
                    calls.call("ZQX06900AD", {port});
                }
                calls.release(kSerlink);
            }
        }
        status.setText("Search Complete");
    });
    dlg.run();
}

}  // namespace zq::comms::ui
