/*
 * Runs the insurance carrier windows over the qdb100 table: a list, an editor with notes, and the
 * import and export dialogs. The list works on a copy of the rows in memory and reloads it after
 * an edit, an added carrier or a change of sort order. The editor likewise fills local strings,
 * and its save opens the table again, finds the record and locks it before writing. Import and
 * export start only after the list has closed; both ask for a format first and pass the entries on
 * to importCarriers or exportCarriers. Button handlers use the function's locals by reference,
 * which works because run returns before those locals end.
 */
#include <algorithm>
#include <charconv>

#include "claims/carrier_data.hpp"
#include "claims/patients.hpp"
#include "claims/tables.hpp"
#include "claims/ui/carrier_data.hpp"
#include "claims/ui/common.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Session;
using platform::Table;
namespace gui = platform::gui;
namespace fs = std::filesystem;

namespace {

// The id is kept as the field delivers it and only the name is trimmed, so an id has to be trimmed
// before it is compared with another.
struct CarrierRow {
    std::string id, name;
};

// The sort order comes from the index chosen, 2 for name and 1 for id, not from sorting here.
// Records marked as deleted are still met on the walk and are skipped. The result is a snapshot
// that does not follow later changes to the table.
std::vector<CarrierRow> carrierRows(Session& s, bool byName) {
    std::vector<CarrierRow> rows;
    Tables db(s, false);
    Table& t = db.get("qdb100", byName ? 2 : 1);
    for (t.goTop(); !t.eof(); t.skip())
        if (!t.deleted()) rows.push_back({t.str("QDB10A"), t.trim("QDB10B")});
    return rows;
}

// Trailing separators of either kind are removed first, so "data" and "data//" both give
// "data\ins." plus the format's extension.
std::string exchangeFile(std::string_view directory, CarrierFormat f) {
    std::string dir(directory);
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    return dir + "\\ins." + carrierFileExtension(f);
}

// Accepts a number only if it fills the whole trimmed text: "12" passes, while "12a" and an empty
// text fail. For "12a" the 12 has already been stored in out, so callers must not use out after a
// false result.
bool toInt(const std::string& text, int& out) {
    const std::string t = platform::trimmed(text);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && p == t.data() + t.size();
}

// "Master Insurance Carrier Index".
void masterIndex(Session& s, const std::string& id, const std::string& name, const std::string& master) {
    gui::Dialog dlg(*s.kit, "Master Insurance Carrier Index", 80, 80, 240, 520);
    dlg.say(10, 10, name, 420);
    dlg.say(30, 10, "System Carrier ID :" + id, 420);
    dlg.say(50, 10, "Master Index ID :" + master, 420);
    dlg.button(90, 180, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// "Insurance Carrier Notes": the text is edited in memory, so no file named
// after the carrier is shared with other users of the data directory.
void carrierNotes(Session& s, const std::string& id, const std::string& name) {
    // The notes key is 17 characters: the id filled to 8, 8 blanks and a G. Loading and saving
    // share this one string; if they differed, saved notes would not be found again.
    const std::string prefix = padded(id, 8) + std::string(8, ' ') + "G";
    std::string text = readNotes(s, prefix);
    gui::Dialog dlg(*s.kit, "Insurance Carrier Notes", 20, 20, 440, 620);
    dlg.say(8, 10, id + "  " + name, 580);
    dlg.memo(28, 10, 330, 590, text);
    dlg.button(372, 150, "Save", [&] {
        saveNotes(s, prefix, text);
        dlg.end(1);
    });
    dlg.button(372, 350, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace

std::string addCarrier(Session& s, std::string_view clearing, std::string_view isysini) {
    gui::Kit& kit = *s.kit;
    std::string id;
    try {
        // ADDA15400 receives the question as a callback and decides itself whether to ask it. A
        // busy table and an empty id both end in a message and an empty result, so callers can
        // simply stop without reporting anything more.
        id = ADDA15400(s, clearing, isysini,
                       [&] { return kit.yesNo(" Link?", "Link this carrier to the Clearing Service?", false); });
    } catch (const TableBusy& e) {
        kit.alert({e.what()});
        return {};
    }
    if (id.empty()) kit.alert({"qdb100 is locked by another user."});
    return id;
}

void CTLD15401(Session& s, std::string_view clearing, std::string_view carrier) {
    (void)clearing;
    const std::string id = trimmed(carrier);
    // The length is checked after trimming, so a blank-padded id still opens; anything not exactly
    // 8 characters long returns without a message.
    if (id.size() != 8) return;
    gui::Kit& kit = *s.kit;
    std::string name, a1, a2, city, state, zip, phone, type, payer, service, master;
    {
        // The block ends the use of the table before the dialog opens, so it is not held while the
        // user types.
        Tables db(s, false);
        Table& t = db.get("qdb100", 1);
        if (!findExact(t, "QDB10A", id)) {
            kit.message("EOF Update Error", "Unable to locate record for update :" + id);
            return;
        }
        name = t.trim("QDB10B");
        a1 = t.trim("QDB10C");
        a2 = t.trim("QDB10D");
        city = t.trim("QDB10E");
        state = t.trim("QDB10F");
        zip = t.trim("QDB10G");
        phone = t.trim("QDB10I");
        // The type is shown as text and turned back into its letter on saving. The combo's items,
        // this call and codeLetter must all use the same code table, 0036, or the choice would not
        // convert back.
        type = codeText("0036", t.str("QDB10N"));
        payer = t.trim("QDB10H");
        service = t.trim("QDB10Q");
        master = t.trim("QDB10S");
    }
    // This line is for display only: None without a service, the service's name when it is on
    // file, and an error text when the carrier points to a service that is missing from qdb500.
    std::string info = "None";
    if (!service.empty()) {
        Tables db(s, false);
        Table& c = db.get("qdb500", 1);
        info = findExact(c, "QDB50A", service) ? "Clearing Service Assigned " + c.trim("QDB50B")
                                                : "Error " + service + " not on file 500";
    }
    gui::Dialog dlg(kit, "Insurance Carrier Edit", 20, 20, 420, 620);
    const int col = 10;
    int row = 10;
    dlg.say(row, col, "Insurance System ID: " + id, 400);
    row += 24;
    // Places one field and moves row down by 24, so the order of the calls is the order on screen.
    // The value is bound by reference, and save reads the edited text from the same strings.
    auto field = [&](const char* label, std::string& value, int width) {
        dlg.get(row, col, label, value, {}, {.width = width});
        row += 24;
    };
    field("       Carrier Name:", name, 48);
    field("     Address Line 1:", a1, 48);
    field("     Address Line 2:", a2, 48);
    field("               City:", city, 32);
    field("              State:", state, 2);
    field("           Zip Code:", zip, 10);
    field("              Phone:", phone, 15);
    dlg.combo(row, col, "       Carrier Type:", type, codeItems("0036"));
    row += 24;
    field("           Payor ID:", payer, 32);
    dlg.say(row, col, "   Additional Info.:  " + info, 580);
    row += 36;
    // The record is searched again because another user may have removed it since the editor
    // opened. The lock has to come before the first put, and db.done closes the update. If the
    // record is missing or the lock fails, the user is told and nothing is written. The service
    // and the master index are only shown in this window, so they are not written back.
    auto save = [&] {
        Tables db(s, false);
        Table& t = db.get("qdb100", 1);
        if (!findExact(t, "QDB10A", id)) {
            kit.message("EOF Update Error", "Unable to locate record for update :" + id);
            return;
        }
        if (!db.lock(t)) {
            kit.message("Network Lock Error", "Unable lock record for update.");
            return;
        }
        t.put("QDB10B", name);
        t.put("QDB10C", a1);
        t.put("QDB10D", a2);
        t.put("QDB10E", city);
        t.put("QDB10F", state);
        t.put("QDB10G", zip);
        t.put("QDB10I", phone);
        t.put("QDB10N", codeLetter("0036", type));
        t.put("QDB10H", payer);
        db.done(t);
    };
    dlg.button(row, 10, "Save", [&] {
        save();
        dlg.end(1);
    });
    // Notes are stored by their own Save button, so leaving the carrier with Exit does not undo
    // them.
    dlg.button(row, 130, "Notes", [&] { carrierNotes(s, id, name); });
    dlg.button(row, 250, "Master Index", [&] { masterIndex(s, id, name, master); }, {.width = 120});
    dlg.button(row, 400, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

int CTLD15405(Session& s, int mode) {
    gui::Dialog dlg(*s.kit, mode == 1 ? "Import Type" : "Export Type", 100, 100, 300, 420);
    // Starting from mode means that Exit or closing the window returns 1 or 2, which the callers
    // recognise as no choice because it lies outside 10 to 13.
    int result = mode;
    const char* items[] = {"Blocked Sequential ASCII", "Delimited Sequential ASCII", "XML", "DBF File"};
    // The loop index is captured by value, as each button must keep its own number. XML, for
    // example, is i = 2: it sits at 10 + 2 * 36 = 82 and returns 12.
    for (int i = 0; i < 4; ++i)
        dlg.button(10 + i * 36, 20, items[i], [&, i] {
            result = 10 + i;
            dlg.end(1);
        }, {.width = 260});
    dlg.button(10 + 4 * 36, 20, "Exit", [&] { dlg.end(0); }, {.width = 260});
    dlg.run();
    return result;
}

void CTLD15403(Session& s, std::string_view directory) {
    const int choice = CTLD15405(s, 1);
    if (choice < 10 || choice > 13) return;
    // The button results 10 to 13 become the format values 1 to 4, so the order of the buttons in
    // CTLD15405 and that of the CarrierFormat values have to stay in step. The export does the
    // same.
    const auto format = static_cast<CarrierFormat>(choice - 9);
    gui::Kit& kit = *s.kit;
    std::string file = exchangeFile(directory, format), startId, endId;
    CarrierImport in;
    in.format = format;
    // Holds the seven fields as text for editing, with the start position at even places and the
    // length at odd ones: the third field, i = 2, uses blocked[4] and blocked[5].
    std::array<std::string, 14> blocked;
    for (int i = 0; i < 7; ++i) {
        blocked[i * 2] = std::to_string(in.layout.start[i]);
        blocked[i * 2 + 1] = std::to_string(in.layout.length[i]);
    }
    std::string fieldDelim = "*", recordDelim = "&";
    const std::string title = std::string("Import ") + carrierFormatTitle(format) + " Insurance Carriers";
    gui::Dialog dlg(kit, title, 20, 20, 420, 620);
    int row = 10;
    dlg.get(row, 10, "                    File Name:", file, {}, {.width = 36});
    row += 26;
    dlg.button(row, 420, "Browse", [&] {
        const std::string ext = carrierFileExtension(format);
        // When no file is picked, the name already entered stays as it is.
        if (auto picked = kit.pickFile({.title = "Select Import File", .mask = "*." + ext,
                                        .folder = s.resolve(directory).string()}))
            file = *picked;
    });
    dlg.get(row, 10, "            Starting Payor ID:", startId, {}, {.width = 5});
    row += 24;
    dlg.get(row, 10, "              Ending Payor ID:", endId, {}, {.width = 5});
    row += 30;
    if (format == CarrierFormat::Blocked) {
        const char* labels[14] = {"   Payor ID Starting Position:", "                    ID Length:",
                                  "       Name Starting Position:", "                  Name Length:",
                                  "  Address 1 Starting Position:", "             Address 1 Length:",
                                  "  Address 2 Starting Position:", "             Address 2 Length:",
                                  "       City Starting Position:", "                  City Length:",
                                  "      State Starting Position:", "                 State Length:",
                                  "   Zip Code Starting Position:", "              Zip Code Length:"};
        for (int i = 0; i < 14; ++i) {
            // Each pair shares a line, start on the left and length on the right: i = 5 lands two
            // lines down at column 300 as the length of Address 1. The picture limits an entry to
            // three digits.
            dlg.get(row + (i / 2) * 24, i % 2 == 0 ? 10 : 300, labels[i], blocked[i], gui::Picture("999"));
        }
        row += 7 * 24 + 6;
    } else if (format == CarrierFormat::Delimited) {
        dlg.get(row, 10, "             Field Delimiter :", fieldDelim, {}, {.width = 1});
        row += 24;
        dlg.get(row, 10, "            Record Delimiter :", recordDelim, {}, {.width = 1});
        row += 30;
    }
    gui::Meter& meter = dlg.meter(row, 10, 400, 14);
    meter.setId("Complete");
    dlg.say(row, 420, "Complete", 100);
    row += 30;
    // The progress callback pumps events during the import, so Exit can be pressed while
    // importCarriers is still running. This flag makes Exit do nothing until the import has
    // returned.
    bool running = false;
    dlg.button(row, 120, "Continue", [&] {
        // The test is also the transfer: toInt puts the typed numbers into in.layout. Starts count
        // from 1, and a length of 0 is accepted. Other formats skip it, since they have no
        // positions to enter.
        for (int i = 0; i < 7; ++i)
            if (format == CarrierFormat::Blocked &&
                (!toInt(blocked[i * 2], in.layout.start[i]) || !toInt(blocked[i * 2 + 1], in.layout.length[i]) ||
                 in.layout.start[i] < 1 || in.layout.length[i] < 0)) {
                kit.message("Invalid Entry", "Enter a starting position from 1 and a length for every field.");
                return;
            }
        // The entries are copied on every press, so a second try after a failure uses the
        // corrected values.
        in.file = s.resolve(trimmed(file));
        in.startId = startId;
        in.endId = endId;
        in.fieldDelimiter = fieldDelim;
        in.recordDelimiter = recordDelim;
        in.progress = [&](long done, long total) {
            // Multiplying before dividing keeps the whole-number percentage: 50 of 200 gives 25,
            // where dividing first would give 0. A total of zero counts as finished and avoids a
            // division by zero.
            meter.set(total > 0 ? static_cast<int>(done * 100 / total) : 100);
            kit.pump();
        };
        running = true;
        const ExchangeResult r = importCarriers(s, in);
        running = false;
        // After a failure the dialog stays open for another try. A missing file is recognised by
        // the words "File Not Found" in the message, so that wording must stay the same in
        // importCarriers.
        if (!r.ok) {
            if (r.message.find("File Not Found") != std::string::npos)
                kit.message("File Not Present", " File Not Found ");
            else
                kit.message("Import Failed", r.message);
            return;
        }
        meter.set(100);
        kit.message("Complete", "Import Complete");
        dlg.end(1);
    });
    dlg.button(row, 320, "Exit", [&] {
        if (!running) dlg.end(0);
    });
    dlg.run();
}

void CTLD15404(Session& s, std::string_view directory) {
    const int choice = CTLD15405(s, 2);
    if (choice < 10 || choice > 13) return;
    const auto format = static_cast<CarrierFormat>(choice - 9);
    gui::Kit& kit = *s.kit;
    std::string file = exchangeFile(directory, format), fieldDelim = "*", recordDelim = "&";
    const std::string title = std::string("Export ") + carrierFormatTitle(format) + " Insurance Carriers";
    gui::Dialog dlg(kit, title, 40, 40, 300, 600);
    int row = 10;
    dlg.get(row, 10, "           File Name:", file, {}, {.width = 50});
    row += 26;
    if (format == CarrierFormat::Delimited) {
        dlg.get(row, 10, "Field Delimiter :", fieldDelim, {}, {.width = 1});
        row += 24;
        dlg.get(row, 10, "Record Delimiter :", recordDelim, {}, {.width = 1});
        row += 30;
    }
    gui::Say& status = dlg.say(row, 10, "         Ready          ", 300);
    row += 30;
    dlg.button(row, 100, "Continue", [&] {
        // The path is resolved once, so the file that is checked for overwriting is the one that
        // gets written. Answering no returns to the dialog with nothing exported.
        const fs::path target = s.resolve(trimmed(file));
        if (platform::isFile(target) &&
            !kit.yesNo("File Exists", "The " + trimmed(file) + " exists. Overwrite it?", false))
            return;
        status.setText("    Please Stand By     ");
        // The export reports no progress, so events are pumped once here to let the new status
        // text appear before the work begins.
        kit.pump();
        const ExchangeResult r = exportCarriers(
            s, {.format = format, .file = target, .fieldDelimiter = fieldDelim, .recordDelimiter = recordDelim});
        // The status is reset before the result is examined, so it is right for another try after
        // a failure as well.
        status.setText("         Ready          ");
        if (!r.ok) {
            kit.message("Export Failed", r.message);
            return;
        }
        kit.message("Complete", "Export Complete");
        dlg.end(1);
    });
    dlg.button(row, 300, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD15400(Session& s, int order, std::string_view directory, std::string_view isysini) {
    gui::Kit& kit = *s.kit;
    // Any order other than 2 lists by id.
    bool byName = order == 2;
    std::vector<CarrierRow> rows = carrierRows(s, byName);
    gui::RowsSource source;
    // Refills rows and source together, so that line n of the browse is always rows[n]. It does
    // not refresh the browse, because the first call comes before the browse exists; later callers
    // do that themselves.
    auto load = [&] {
        rows = carrierRows(s, byName);
        std::vector<std::vector<std::string>> r;
        for (const CarrierRow& c : rows) r.push_back({c.id + "  " + c.name});
        source.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, "Insurance Carrier Data", 20, 20, 440, 620);
    dlg.say(8, 10, "Carrier ID             Carrier Name", 480);
    // The edit handler needs the browse and the browse needs the handler, so the pointer is
    // declared first and set once the browse has been created. The handler reads it only when it
    // is used.
    gui::Browse* list = nullptr;
    auto edit = [&] {
        // Without this check, an empty list would make rows[list->current()] read past the end.
        if (rows.empty()) return;
        CTLD15401(s, "?", rows[list->current()].id);
        const size_t at = list->current();
        load();
        list->refresh();
        // The position is restored by row number, and only if the reloaded list is still long
        // enough, as it may have become shorter in the meantime.
        if (at < rows.size()) list->setCurrent(at);
    };
    list = &dlg.browse(24, 10, 330, 450, source, {.onActivate = edit});
    list->setId("Carriers");
    int col = 470;
    dlg.button(24, col, "Select", edit, {.width = 120});
    dlg.button(60, col, "Add Carrier", [&] {
        const std::string id = addCarrier(s, "?", isysini);
        if (id.empty()) return;
        CTLD15401(s, "?", id);
        load();
        list->refresh();
        // A new carrier can land anywhere in the current sort order, so its row is looked up by id
        // after the reload.
        for (size_t i = 0; i < rows.size(); ++i)
            if (trimmed(rows[i].id) == id) list->setCurrent(i);
    }, {.width = 120});
    dlg.button(96, col, "Sort by Name", [&] {
        byName = true;
        load();
        list->refresh();
    }, {.width = 120});
    dlg.button(132, col, "Sort by ID", [&] {
        byName = false;
        load();
        list->refresh();
    }, {.width = 120});
    dlg.button(168, col, "Import Carriers", [&] {
        dlg.end(2);
    }, {.width = 120});
    dlg.button(204, col, "Export Carriers", [&] { dlg.end(3); }, {.width = 120});
    dlg.button(370, col, "Exit", [&] { dlg.end(0); }, {.width = 120});
    const int r = dlg.run();
    // The exchange dialogs open only after the list has ended with code 2 or 3, and the list does
    // not come back afterwards, so imported carriers appear the next time the screen is opened.
    if (r == 2) CTLD15403(s, directory);
    if (r == 3) CTLD15404(s, directory);
}

}  // namespace zq::claims::ui
