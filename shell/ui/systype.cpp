/*
 * Tells a solo-provider database from a group one by probing for their base records, creates those
 * records once the user picks a type, and maintains the list of databases. The probe looks in a
 * set of work areas of its own, while the row writers and the list use area 1 of the session and
 * close all its areas when done, so a caller must not count on tables it left open there. In the
 * list, the browse and the editor share one table object: whichever row is current in it is the
 * one that gets selected, edited or deleted.
 */
#include "shell/ui/systype.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/table_source.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace gui = platform::gui;

namespace {

using platform::rtrimmed;

// A table that does not open counts as not holding the row, so the caller goes on to its next
// question instead of failing. The row must be found by the seek and the table must not stand at
// its end.
bool holds(platform::WorkAreas& areas, bool (*opener)(platform::WorkAreas&), std::string_view id) {
    areas.select(1);
    if (!opener(areas)) return false;
    platform::Table& t = areas.current();
    bool found = t.seek(id) && !t.eof();
    areas.closeAll();
    return found;
}

// Appends a row holding `id` in `field` unless `onlyWhenMissing` finds it.
void addRow(platform::Session& s, bool (*opener)(platform::Session&), const char* field, std::string_view id,
            bool onlyWhenMissing, const std::function<void(platform::Table&)>& fill = {}) {
    s.areas().select(1);
    if (!opener(s)) return;
    platform::Table& t = s.areas().current();
    // With `onlyWhenMissing` false the seek is skipped and the row is appended even if `id` is
    // already there, so such callers must know that it is missing. When the append fails nothing
    // is written, but the areas are still closed below.
    if (!(onlyWhenMissing && t.seek(id) && !t.eof()) && t.append()) {
        t.put(field, id);
        if (fill) fill(t);
        t.commit();
    }
    s.areas().closeAll();
}

// Both kinds of system get this row, keyed by their own id. A row that already exists keeps its
// values, since the defaults are filled in only after an append.
void dunningRow(platform::Session& s, std::string_view id) {
    addRow(s, database::QDBF2701, "QDB27A", id, true, [](platform::Table& t) {
        t.put("QDB27D", int64_t{0});
        t.put("QDB27G", int64_t{30});
        t.put("QDB27J", int64_t{60});
        t.put("QDB27M", int64_t{90});
        t.put("QDB27P", int64_t{120});
        t.put("QDB27U", "B");
    });
}

}  // namespace

// The first row is added without a look for an existing one; the other two are added only when
// missing. The key of the third is the id with "00" behind it: "P0000001" gives "P000000100".
void PROV21700(platform::Session& s, std::string_view providerId) {
    addRow(s, database::QDBF0101, "QDB01A", providerId, false);
    dunningRow(s, providerId);
    addRow(s, database::QDBF1801, "QDB18A", std::string(providerId) + "00", true);
}

void INST21700(platform::Session& s, std::string_view institutionId) {
    addRow(s, database::QDBF2601, "QDB26A", institutionId, false);
    dunningRow(s, institutionId);
}

int CTLD21700(platform::Session& s, int current) {
    {
        // The group record is looked for first, so a database holding both records is type 2. The
        // areas opened here are local to the block and gone before the dialog shows.
        platform::WorkAreas areas(s);
        if (holds(areas, database::QDBF2601, "I0000001")) return 2;
        if (holds(areas, database::QDBF0101, "P0000001")) return 1;
    }
    int type = current;
    gui::Dialog dlg(*s.kit, "Select System Type", 150, 140, 300, 500);
    dlg.button(20, 20, "Solo Provider Based System", [&] {
        type = 1;
        dlg.end(1);
    }, {.width = 320});
    dlg.button(55, 20, "Group/Institution Based System", [&] {
        type = 2;
        dlg.end(2);
    }, {.width = 320});
    dlg.button(90, 20, "Exit", [&] {
        type = 0;
        dlg.end(0);
    }, {.width = 320});
    dlg.run();
    // The dialog's result decides, not `type`: when no button was pressed `type` still holds
    // `current`, which may be 1 or 2, and no records may be created then.
    if (dlg.result() == 1) PROV21700(s, "P0000001");
    if (dlg.result() == 2) INST21700(s, "I0000001");
    return type;
}

// ---- the database list

bool UPDA25601(platform::Session& s, platform::Table& list, std::string_view name, std::string_view subdirectory) {
    // For a blank or empty text the search gives npos, which min() cuts to the length so that
    // substr() does not throw: four blanks give an empty `sub`, which is refused. "  \DATA2"
    // passes as "\DATA2".
    std::string_view sub = subdirectory.substr(std::min(subdirectory.find_first_not_of(' '), subdirectory.size()));
    if (sub.empty() || sub.front() != '\\') {
        s.messages().message("WARNING:Data Not Saved", "Missing \\ in start of subdirectory name.");
        return false;
    }
    if (!list.rlock()) return false;
    list.put("VTX05E", name);
    list.put("VTX05K", subdirectory);
    list.commit();
    return true;
}

// Asks first and locks second, so the row is not kept locked while the question is open.
bool DEL25601(platform::Session& s, platform::Table& list) {
    if (!s.messages().yesNo("Remove Link to database", "Are you sure?", false)) return false;
    if (!list.rlock()) return false;
    list.del();
    list.commit();
    return true;
}

void CTLD25601(platform::Session& s, platform::Table& list, std::string_view mode) {
    if (mode == "N" || list.eof() || list.bof()) return;
    // The fields edit these copies; the table changes only through "Save" or "Delete Entry".
    std::string name = list.str("VTX05E"), subdirectory = list.str("VTX05K");
    gui::Dialog dlg(*s.kit, "Database Configuration Editor", 150, 40, 290, 600);
    dlg.get(15, 10, " Database Name:", name);
    dlg.get(40, 10, "  Subdirectory:", subdirectory);
    dlg.button(80, 30, "Save", [&] {
        UPDA25601(s, list, name, subdirectory);
        dlg.end(1);
    });
    dlg.button(80, 170, "Delete Entry", [&] {
        DEL25601(s, list);
        dlg.end(2);
    });
    dlg.button(80, 330, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

std::vector<std::string> CTLD25600(platform::Session& s, std::vector<std::string> result) {
    s.areas().select(1);
    if (!database::VTXF0501(s)) return result;
    platform::Table& list = s.areas().current();
    list.goTop();
    gui::TableSource rows(list, [](platform::Table& t) { return std::vector<std::string>{t.str("VTX05E")}; });
    gui::Dialog dlg(*s.kit, "Database Selection", 80, 120, 400, 520);
    gui::Browse& browse = dlg.browse(10, 10, 230, 380, rows, {.columns = {{"Database Name     "}}});
    // Without a row "Select" and "Edit" do nothing and the dialog stays open.
    auto haveRow = [&] { return !browse.empty() && !list.eof(); };
    dlg.button(260, 10, "Select", [&] {
        if (!haveRow()) return;
        // Makes room for two elements and keeps any further ones: an empty `result` grows to 2,
        // one of 5 stays at 5.
        result.resize(std::max<size_t>(result.size(), 2));
        result[0] = rtrimmed(list.str("VTX05K"));
        result[1] = rtrimmed(list.str("VTX05E"));
        dlg.end(1);
    });
    dlg.button(260, 100, "Edit", [&] {
        if (!haveRow()) return;
        CTLD25601(s, list);
        dlg.end(2);
    });
    dlg.button(260, 190, "Add Database", [&] {
        if (!s.messages().yesNo("Create Database", "Are you Sure?", false)) return;
        // The appended row is the current one, so the editor opens on it; the refresh then shows
        // it in the list, which is still open.
        if (!list.append()) return;
        list.commit();
        CTLD25601(s, list);
        browse.refresh();
    }, {.width = 110});
    dlg.button(260, 310, "Exit", [&] { dlg.end(0); });
    dlg.run();
    // Only after the run, as the browse and the buttons read `list` until then.
    s.areas().closeAll();
    return result;
}

void CTLD21700A(platform::Session& s) {
    std::vector<std::string> lines;
    std::vector<std::filesystem::path> entries;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(s.cwd(), ec)) entries.push_back(e.path());
    // A directory is read in no fixed order, so the paths are sorted before they are numbered.
    // Files count too: with a file "a", a folder "b" and a file "c" the lines are "3" and "2 b".
    std::sort(entries.begin(), entries.end());
    lines.push_back(std::to_string(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::filesystem::is_directory(entries[i], ec))
            lines.push_back(std::to_string(i + 1) + " " + entries[i].filename().string());
    s.messages().alert(lines);
}

}  // namespace zq::shell
