/*
 * Runs the dialogs that edit command files, scripts and report configurations, and those that view
 * CSV files, logs, imported data and ODBC tables; it also prints lines and copies an ODBC table to
 * testdata.dbf. An editor call turns a kind number into a title, label and extension, asks for a
 * name when none is given, finds the file in the data directory and passes its text to the shared
 * editor. The table viewers load their rows into memory first, and the buttons then move an index
 * over them. Button callbacks capture locals by reference, so a dialog has to run to its end
 * inside the function that owns those locals.
 */
#include "translator/ui/editors.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "conversion/acu.hpp"
#include "conversion/bcu.hpp"
#include "conversion/definition.hpp"
#include "conversion/fcu.hpp"
#include "conversion/odbc.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/gui/source.hpp"
#include "platform/gui/table_source.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/values.hpp"
#include "translator/editors.hpp"
#include "conversion/ui/text_editor.hpp"
#include "database/ui/dbf_viewer.hpp"

namespace zq::translator::ui {

namespace gui = platform::gui;
namespace fs = std::filesystem;
using conversion::ui::Extra;
using conversion::ui::isFile;
using conversion::ui::openInEditor;
using conversion::ui::readText;
using conversion::ui::runEditor;
using conversion::ui::writeText;
using database::ui::browseTable;

namespace {

std::string nowDate(platform::Session& s) { return platform::Date::today().dtoc(s.sw.century); }
std::string nowTime() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // "HH:MM:SS" needs 8 characters and a terminator, so 16 is enough.
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values, which bytes
    // above 127 have where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The plain name of a picked path.
std::string plainName(const std::string& picked) { return fs::path(picked).filename().string(); }

// The existing file of a command file, script or report configuration
// name (a plain name inside the data directory); nothing otherwise.
std::optional<fs::path> editedFile(const std::string& dataDir, const EditorKind& k, std::string name) {
    name = platform::trimmed(name);
    // Both separators are refused here, before the extension is dealt with, so a typed path gives
    // no file.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return std::nullopt;
    const std::string full = commandFileName(dataDir, name, k.extension);
    fs::path file = platform::resolvePath(fs::path(full).filename().string(), dataDir);
    // filename() splits only at "/" on a POSIX system, so a backslash in full needs a cut of its
    // own: "C:\data\a.cmd" gives "a.cmd".
    if (full.find('\\') != std::string::npos)
        file = platform::resolvePath(full.substr(full.rfind('\\') + 1), dataDir);
    // Callers take the empty result as a reason to return, and show no message for it.
    if (!isFile(file)) return std::nullopt;
    return file;
}

}  // namespace

// ---- command files, scripts, report configurations

std::string CTLD30001A(platform::Session& s, const std::string& name, const std::string& dataDir, int kind) {
    // Creates a new file and returns its plain name. An empty string stands for a refusal or a
    // failed write, so a caller can pass the result on as "no file".
    const auto k = editorKind(kind);
    if (!k) {
        s.messages().message("Editor", "Editor Add Control Error");
        return {};
    }
    const std::string trimmedName = platform::trimmed(name);
    if (trimmedName.empty()) {
        s.messages().message(k->title, "Blank Command File Name.");
        return {};
    }
    const std::string full = commandFileName(dataDir, trimmedName, k->extension);
    const std::string plain = platform::resolvePath(full, dataDir).filename().string();
    // A name is a plain name inside the data directory.
    if (trimmedName.find_first_of("/\\") != std::string::npos || trimmedName == "." || trimmedName == "..") {
        s.messages().message(k->title, "A file name without a folder is needed.");
        return {};
    }
    const fs::path file = fs::path(dataDir) / plain;
    // The name is tested both joined to dataDir and as resolvePath returns it; a file under either
    // form stops the write, so an existing one is not replaced by a bare header.
    if (isFile(file) || isFile(platform::resolvePath(plain, dataDir))) {
        s.messages().message(k->title, "Error File Exists.");
        return {};
    }
    // The header goes to disk at once. The returned name therefore belongs to a real file, which
    // editedFile needs in order to find it.
    if (!writeText(s, file, newCommandFileHeader(kind, plain, dataDir, nowDate(s), nowTime()))) return {};
    return plain;
}

// Returns the trimmed name on Edit, the name of the new file on Add, and an empty string on Exit.
// Edit does not check that the file exists; CTLD30000 and CTLD45900 do that afterwards through
// editedFile.
std::string CTLD30001(platform::Session& s, const std::string& name, const std::string& dataDir, int kind) {
    const auto k = editorKind(kind);
    if (!k) return {};
    std::string entry = name;
    // The entry field works on a string of fixed width: a shorter name is padded with blanks, a
    // longer one is cut at 48.
    entry.resize(48, ' ');
    std::string result;
    gui::Dialog dlg(*s.kit, k->selection, 60, 30, 200, 600);
    // A name of 48 characters beside its label; the report configuration's
    // longer label leaves room for 34.
    const int width = std::min(48, 64 - static_cast<int>(std::string_view(k->label).size()));
    dlg.get(20, 20, k->label, entry, {}, {.width = width});
    dlg.button(80, 20, "Browse", [&] {
        const auto picked = s.kit->pickFile({.title = "Select File", .mask = "*" + k->extension, .folder = dataDir});
        if (picked) {
            // The folder of the pick is dropped. editedFile looks the name up in dataDir, so a
            // file picked elsewhere opens only if dataDir holds one of the same name.
            entry = plainName(*picked);
            entry.resize(48, ' ');
            dlg.update();
        }
    });
    dlg.button(80, 120, "Edit", [&] {
        result = platform::trimmed(entry);
        dlg.end(1);
    });
    dlg.button(80, 220, "Add", [&] {
        // entry goes in with its padding, which CTLD30001A trims. The dialog closes even when the
        // add is refused; result is then empty and the caller opens nothing.
        result = CTLD30001A(s, entry, dataDir, kind);
        dlg.end(2);
    });
    dlg.button(80, 320, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// Opens the editor on name, or on the answer of the selection dialog when name is blank. Exit in
// that dialog gives an empty name, which editedFile turns into a quiet return.
void CTLD30000(platform::Session& s, const std::string& dataDir, int kind, std::string name,
               const TextEditors& editors) {
    const auto k = editorKind(kind);
    if (!k) {
        s.messages().message("Editor Error ", "Editor Error ");
        return;
    }
    if (platform::trimmed(name).empty()) name = CTLD30001(s, "", dataDir, kind);
    const auto found = editedFile(dataDir, *k, name);
    if (!found) return;
    fs::path file = *found;
    auto text = readText(s, file);
    if (!text) return;
    std::string info;
    if (kind == 1) {
        bool convert = false;
        // Case and surrounding blanks do not count, so " convertfcu=no" matches too: only the key
        // is looked at, not the value after it.
        for (const std::string& l : editorLines(*text))
            if (upper(platform::trimmed(l)).starts_with("CONVERTFCU=")) convert = true;
        if (convert) {
            // The definition is looked for in the session's working folder, not in dataDir.
            // Testing for it first gives a missing file its own note and keeps load from being
            // called without one.
            if (!platform::fileExists("zq.fcu", s.cwd())) {
                info = "FCU File Error";
            } else {
                const conversion::Definition d = conversion::Definition::load(s, "zq.fcu");
                info = conversion::readFcuConfig(d, "?").file + " is the source file specified in the ZQ.FCU";
            }
        }
    }
    // The callbacks refer to file, text and editors, which all outlive runEditor. Note Pad works
    // on the file on disk, while Verify puts its result into the same string that is passed to
    // runEditor.
    std::vector<Extra> extras = {
        {"Note Pad", [&] { openInEditor(s, file, editors); return true; }},
        {"Verify", [&] {
             *text = CTLD30000A(*text, dataDir, s.messages());
             return false;
         }},
    };
    runEditor(s, k->title, file, *text, extras, info);
}

std::string CTLD45901A(platform::Session& s, const std::string& name, const std::string& dataDir, int kind) {
    // Forwards unchanged, so the checks and results are those of CTLD30001A; a change there shows
    // here too.
    return CTLD30001A(s, name, dataDir, kind);
}

std::string CTLD45901(platform::Session& s, const std::string& name, const std::string& dataDir, int kind) {
    return CTLD30001(s, name, dataDir, kind);
}

// Follows the same path as CTLD30000 but adds neither the FCU note nor the Note Pad and Verify
// buttons, which is why it needs no TextEditors.
void CTLD45900(platform::Session& s, const std::string& dataDir, int kind, std::string name) {
    const auto k = editorKind(kind);
    if (!k) {
        s.messages().message("Editor Error ", "Editor Error ");
        return;
    }
    if (platform::trimmed(name).empty()) name = CTLD45901(s, "", dataDir, kind);
    const auto found = editedFile(dataDir, *k, name);
    if (!found) return;
    fs::path file = *found;
    auto text = readText(s, file);
    if (!text) return;
    runEditor(s, k->title, file, *text, {});
}

// ---- conversion definitions

void CTLD48200(platform::Session& s, const std::string& startFolder, const std::string& given) {
    fs::path file;
    // A given name wins only if it resolves to a file; otherwise the user picks one, and a
    // cancelled pick ends the call.
    if (!given.empty() && isFile(s.resolve(given))) {
        file = s.resolve(given);
    } else {
        const auto picked = s.kit->pickFile({.title = "Select a CSV file", .mask = "*.*", .folder = startFolder});
        if (!picked || !isFile(*picked)) return;
        file = *picked;
    }
    auto bytes = readText(s, file);
    if (!bytes) return;
    const CsvTable t = readCsv(*bytes);
    size_t record = 0;
    bool headerOn = true;
    gui::RowsSource rows;
    std::string gotoText(8, ' ');
    gui::Dialog dlg(*s.kit, "View CSV File", 10, 10, 470, 560);
    gui::Say& header = dlg.say(10, 10, "", 520);
    header.setId("header");
    // Shows one record on its side: each field becomes a row, so the current row of the list is
    // the column number. Records may differ in length, so the old position is restored only if the
    // new record reaches that far: from the fifth field, a record of three fields does not get it
    // back.
    auto fill = [&] {
        std::vector<std::vector<std::string>> r;
        if (record < t.records.size())
            for (const std::string& f : t.records[record]) r.push_back({f});
        const size_t cur = rows.current();
        rows.setRows(std::move(r));
        if (cur < rows.rowCount()) rows.setCurrent(cur);
    };
    fill();
    // paint is defined before the list exists and captures this pointer by reference, so it starts
    // as null and paint tests it before the refresh.
    gui::Browse* list = nullptr;
    gui::Say& status = dlg.say(330, 10, "", 520);
    status.setId("status");
    auto paint = [&] {
        const size_t col = rows.current();
        status.setText("Current Row = " + std::to_string(record + 1) + "   Current Column = " +
                       std::to_string(col + 1) + "   Total Records = " + std::to_string(t.records.size()) +
                       "   Total Columns = " + std::to_string(t.columns));
        // The first record serves as the header line. A column beyond its end, or a file without
        // records, gives an empty header instead of a read past the vector.
        header.setText(!headerOn ? "Header Display Off"
                       : t.records.empty() || col >= t.records[0].size() ? std::string()
                                                                          : t.records[0][col]);
        if (list) list->refresh();
    };
    list = &dlg.browse(30, 10, 290, 520, rows, {.columns = {{"Row File Data"}}, .onChange = [&] { paint(); }});
    list->setId("fields");
    // Moves by a signed amount and holds the result inside the table. With 5 records, index 7
    // becomes 4 and -1 becomes 0; with none, max(0, -1) keeps 0. The sum is made in long because
    // an unsigned index would wrap below zero.
    auto step = [&](long by) {
        const long n = static_cast<long>(t.records.size());
        long r = static_cast<long>(record) + by;
        if (r < 0) r = 0;
        if (r > n - 1) r = std::max(0L, n - 1);
        record = static_cast<size_t>(r);
        fill();
        paint();
    };
    dlg.button(360, 10, "<", [&] { step(-1); });
    dlg.button(360, 60, ">", [&] { step(1); });
    dlg.get(360, 120, "Go To Record", gotoText, {}, {.width = 8});
    dlg.button(360, 300, "Go", [&] {
        // Turns a one-based record number into a relative step: at index 2, "5" gives 5 - 1 - 2 =
        // 2 and lands on index 4, the fifth record. Text that is no number reads as 0 and ends at
        // the first record.
        const long want = std::atol(platform::trimmed(gotoText).c_str());
        step(want - 1 - static_cast<long>(record));
    });
    dlg.button(400, 10, "Header", [&] {
        headerOn = !headerOn;
        paint();
    });
    dlg.button(400, 120, "Exit", [&] { dlg.end(0); });
    // Sets the status and header for the first record before the dialog appears.
    paint();
    dlg.run();
}

// ---- log and data viewer

std::string CTLD33501(platform::Session& s, const std::string& name) {
    // Returns the trimmed name on Continue and an empty string on Exit. A pick from Browse keeps
    // only its file name, so the caller resolves it against the session and not against the folder
    // it was picked in.
    std::string entry = name;
    entry.resize(64, ' ');
    std::string result;
    gui::Dialog dlg(*s.kit, "Enter File Name", 60, 10, 180, 620);
    dlg.get(20, 20, "View File:", entry, {}, {.width = 48});
    dlg.button(70, 20, "Browse", [&] {
        const auto picked = s.kit->pickFile({.title = "Select File", .mask = "*.*", .folder = s.cwd().string()});
        if (picked) {
            entry = plainName(*picked);
            entry.resize(64, ' ');
            dlg.update();
        }
    });
    dlg.button(70, 120, "Continue", [&] {
        result = platform::trimmed(entry);
        dlg.end(1);
    });
    dlg.button(70, 220, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

namespace {

// text is taken by value, so whatever the memo does with it stays out of the caller's string, and
// nothing here writes it back to a file.
void showText(platform::Session& s, const std::string& title, std::string text) {
    gui::Dialog dlg(*s.kit, title, 10, 10, 470, 620);
    dlg.memo(10, 10, 410, 590, text, true).setId("text");
    dlg.button(430, 10, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// A log that is missing or cannot be read gives an empty string, so the viewer opens blank instead
// of failing.
std::string logText(platform::Session& s, const std::string& name) {
    const fs::path f = s.resolve(name);
    if (!isFile(f)) return {};
    auto t = readText(s, f);
    return t ? *t : std::string();
}

// Rows "n>" + text of a table's first character field (or the field named).
struct Lines {
    // The three vectors run in step: the same index in each belongs to the same record. rows is
    // what the list shows, while text and recnos serve the search and the popups, so an entry must
    // be added to all three together.
    std::vector<std::string> text;
    std::vector<std::vector<std::string>> rows;
    std::vector<long> recnos;
};

// Loads the whole table and closes it before any dialog opens. An empty field name selects the raw
// first field. Record 12 holding "ABC" becomes the row "12>ABC". A table that use() declines gives
// empty Lines; exceptions pass through to the callers, which show them.
Lines tableLines(platform::Session& s, const std::string& file, const std::string& field) {
    Lines l;
    platform::WorkAreas areas(s);
    if (!areas.use(file, {}, platform::OpenMode{.readOnly = true})) return l;
    platform::Table& t = areas.current();
    for (t.goTop(); !t.eof(); t.skip()) {
        const std::string v = field.empty() ? std::string(t.raw(0)) : t.str(field);
        l.text.push_back(v);
        l.recnos.push_back(static_cast<long>(t.recno()));
        l.rows.push_back({std::to_string(t.recno()) + ">" + v});
    }
    areas.closeAll();
    return l;
}

void commandLog(platform::Session& s) {
    Lines l;
    try {
        // Reading inside the try, before the dialog is built, means a failed read ends in a
        // message and no half-filled window.
        l = tableLines(s, "vtx070", "VTX07E");
    } catch (const std::exception& e) {
        s.messages().message("View Command Log", std::string("The command log cannot be read: ") + e.what());
        return;
    }
    gui::RowsSource rows(l.rows);
    gui::Dialog dlg(*s.kit, "View Command Log", 10, 10, 470, 620);
    // A right click shows the whole line of the row.
    auto popup = [&]() -> std::vector<std::string> {
        const size_t i = rows.current();
        // An empty log has no line at the current index, so the popup gets nothing.
        if (i >= l.text.size()) return {};
        return {l.text[i]};
    };
    gui::Browse& list = dlg.browse(10, 10, 400, 590, rows, {.popup = popup});
    list.setId("log");
    dlg.button(430, 10, "Search", [&] {
        std::string what(48, ' ');
        gui::Dialog ask(*s.kit, "Command Log Search for String", 80, 100, 180, 560);
        ask.get(20, 20, what, {}, {.width = 48}).setId("search");
        ask.button(60, 20, "Locate", [&] {
            // The search runs over the bare text, so the "n>" prefix cannot match. Indexes of text
            // and list agree, so a hit can be set directly; a miss leaves the list where it was,
            // and the box closes either way.
            if (auto hit = locate(l.text, list.current(), platform::trimmed(what))) list.setCurrent(*hit);
            ask.end(1);
        });
        ask.button(60, 120, "Exit", [&] { ask.end(0); });
        ask.run();
    });
    dlg.button(430, 120, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void fcuData(platform::Session& s) {
    // Testing for the file first gives a missing import its own message, apart from a file that is
    // there but cannot be read.
    if (!platform::fileExists("fcu.dbf", s.cwd())) {
        s.messages().message("View FCU Imported Data", "File Not Present");
        return;
    }
    Lines l;
    try {
        l = tableLines(s, "fcu", "");
    } catch (const std::exception& e) {
        s.messages().message("View FCU Imported Data", std::string("fcu.dbf cannot be read: ") + e.what());
        return;
    }
    gui::RowsSource rows(l.rows);
    gui::Dialog dlg(*s.kit, "View FCU Imported Data", 10, 10, 470, 620);
    // A right click analyses the line: its runs of characters with their
    // columns and lengths.
    auto popup = [&]() -> std::vector<std::string> {
        const size_t i = rows.current();
        if (i >= l.text.size()) return {};
        // The record number is passed along with the text so that the analysis can use the table's
        // own number and not the list index.
        return lineAnalysis(l.text[i], l.recnos[i]);
    };
    gui::Browse& list = dlg.browse(10, 10, 400, 590, rows, {.popup = popup});
    list.setId("lines");
    dlg.button(430, 10, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace

namespace {

// Only lengthens: a string already at n or beyond comes back whole, so long column names are not
// cut.
std::string padTo(std::string s, size_t n) {
    if (s.size() < n) s.append(n - s.size(), ' ');
    return s;
}

// "Select Table": a table of the source's own list, or nothing.
std::optional<std::string> chooseTable(platform::Session& s, conversion::odbc::Connection& c, const std::string& dsn) {
    // Opens the caller's connection and leaves it open. odbcData relies on that: it reads, purges
    // or drops the chosen table through the same connection.
    if (!c.open(dsn)) {
        s.messages().message("ODBC Error", "session not successfully initialized");
        return std::nullopt;
    }
    const std::vector<std::string> names = c.tables();
    if (names.empty()) {
        s.messages().message("ODBC Table Selection Error", "There are not tables on that database.");
        return std::nullopt;
    }
    gui::RowsSource rows = gui::RowsSource::lines(names);
    std::optional<std::string> chosen;
    gui::Dialog dlg(*s.kit, "Select Table", 40, 100, 360, 460);
    gui::Browse& list = dlg.browse(10, 10, 270, 340, rows, {.columns = {{"ODBC File"}}});
    list.setId("tables");
    dlg.button(290, 10, "Select", [&] {
        // chosen is set only by Select, so Cancel returns nothing.
        if (list.current() < names.size()) chosen = names[list.current()];
        dlg.end(1);
    });
    dlg.button(290, 120, "Cancel", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

void odbcData(platform::Session& s) {
    // table, columns, records and position describe the loaded table together and must change
    // together. A position of 0 means the field list is shown, and 1 to the number of records
    // means that record is.
    std::vector<std::string> sources = conversion::odbc::dataSources();
    const bool none = sources.empty();
    // The placeholder keeps the list from being empty, which back() requires. none remembers that
    // it is not a real source, and the buttons test it before connecting.
    if (none) sources.push_back("No Data Sets Available");
    std::string dsn = sources.back();
    conversion::odbc::Connection conn;
    std::string table;
    std::vector<conversion::odbc::Column> columns;
    std::vector<std::vector<std::string>> records;
    size_t position = 0;   // 0: the field list
    gui::RowsSource rows = gui::RowsSource::lines({"Not Loaded"});
    gui::Dialog dlg(*s.kit, "View ODBC Data", 10, 10, 470, 620);
    dlg.combo(10, 10, "Data Source", dsn, sources, 300);
    gui::Browse& list = dlg.browse(40, 10, 330, 590, rows);
    list.setId("data");
    gui::Say& status = dlg.say(380, 10, "Table Not Loaded.", 590);
    status.setId("status");
    // Returns to the field list. A first column NAME of type CHAR and length 10 reads "1  > NAME",
    // padded to 28 characters, then " Type=CHAR Len=10".
    auto fields = [&] {
        position = 0;
        std::vector<std::string> lines;
        for (size_t i = 0; i < columns.size(); ++i)
            lines.push_back(padTo(padTo(std::to_string(i + 1), 3) + "> " + columns[i].name, 28) + " Type=" +
                            columns[i].typeName + " Len=" + std::to_string(columns[i].length));
        rows = gui::RowsSource::lines(lines);
        status.setText(table + "   " + std::to_string(columns.size()) + " Fields.  " +
                       std::to_string(records.size()) + " Records");
        list.refresh();
    };
    // Needs a position of at least 1, since it reads records[position - 1]; stepBy sees to that
    // before calling.
    auto record = [&] {
        std::vector<std::string> lines;
        for (const std::string& v : records[position - 1]) lines.push_back(platform::rtrimmed(v));
        rows = gui::RowsSource::lines(lines);
        status.setText(table + "  Record " + std::to_string(position) + "  of  " + std::to_string(records.size()) +
                       " Records");
        list.refresh();
    };
    // Drops the loaded table and shows text in its place. With table empty, the "<", ">" and "^"
    // buttons do nothing until the next load.
    auto result = [&](const std::string& text) {
        table.clear();
        columns.clear();
        records.clear();
        position = 0;
        rows = gui::RowsSource::lines({text});
        status.setText(text);
        list.refresh();
    };
    dlg.button(410, 10, "Load Table", [&] {
        // The comma expression shows the message and then yields an empty optional, so having no
        // source and cancelling the choice leave by the same return.
        const auto chosen = none ? (s.messages().message("ODBC Error", "session not successfully initialized"),
                                    std::optional<std::string>())
                                 : chooseTable(s, conn, platform::trimmed(dsn));
        if (!chosen) return;
        // The name is set before the read; if the read fails, result() clears it again along with
        // whatever was read.
        table = *chosen;
        if (!conn.readTable(table, columns, records)) {
            s.messages().alert({"odbc open error", conn.error()});
            result("Table Not Loaded.");
            return;
        }
        fields();
    });
    auto stepBy = [&](int by) {
        // Empty records must be turned away first: clamp is undefined when its upper bound, here
        // 0, lies below its lower bound of 1.
        if (table.empty() || records.empty()) return;
        long p = static_cast<long>(position) + by;
        // With 3 records, ">" goes from the field list (0) to 1 and stays at 3 on the last; "<"
        // from 0 gives -1 and is raised to 1. Only "^" returns to the field list.
        p = std::clamp<long>(p, 1, static_cast<long>(records.size()));
        position = static_cast<size_t>(p);
        record();
    };
    dlg.button(410, 110, "<", [&] { stepBy(-1); });
    dlg.button(410, 170, ">", [&] { stepBy(1); });
    dlg.button(410, 230, "^", [&] {
        if (!table.empty()) fields();
    });
    dlg.button(410, 290, "Purge Table", [&] {
        if (none) return s.messages().message("ODBC Error", "session not successfully initialized");
        const auto chosen = chooseTable(s, conn, platform::trimmed(dsn));
        if (!chosen) return;
        // Asked after the choice, so the question names the table whose records will go; any
        // answer but yes leaves it untouched.
        if (!s.messages().yesNo("Purge Table", "Delete every record of " + *chosen + "?", false)) return;
        long deleted = 0;
        if (!conn.purgeTable(*chosen, deleted)) return s.messages().alert({"odbc open error", conn.error()});
        s.messages().message("Purge Table", "Complete " + std::to_string(deleted));
        // The view is cleared whichever table was purged, so records read earlier do not stay on
        // display.
        result("Complete " + std::to_string(deleted));
    });
    dlg.button(410, 410, "Delete Table", [&] {
        if (none) return s.messages().message("ODBC Error", "session not successfully initialized");
        const auto chosen = chooseTable(s, conn, platform::trimmed(dsn));
        if (!chosen) return;
        if (!s.messages().yesNo("Delete Table", "Delete the table " + *chosen + "?", false)) return;
        if (!conn.dropTable(*chosen)) return s.messages().alert({"odbc open error", conn.error()});
        s.messages().message("Delete Table", "Delete Table Complete");
        // As after a purge, the loaded data is dropped even if it came from another table.
        result("Delete Table Complete");
    });
    dlg.button(410, 530, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace

// ---- ODBC print and copy

std::string CTL33500M(platform::Session& s, const std::vector<std::string>& lines) {
    // Prints 60 lines to a page and returns an empty string on success or an "ERROR" text
    // otherwise. The page height is checked before a print job is started, so that failure leaves
    // no job open.
    constexpr int perPage = 60;
    const gui::PrinterInfo info = s.kit->printerInfo();
    if (info.pageHeight <= 0) {
        s.messages().message(" ODBC View ", "Windows Printer Device OS Error");
        return "ERROR PLEN=0";
    }
    auto p = s.kit->startPrint({.title = " ODBC View "});
    // A page height of 6600 gives a step of 110 and a font height of 99, leaving a tenth of the
    // step as space between lines. The lower limit keeps the font height from becoming 0 on a very
    // small page.
    const int step = info.pageHeight / perPage;
    p->setFont({.face = "Courier New", .height = std::max(1, step * 9 / 10)});
    int onPage = 0;
    for (const std::string& l : lines) {
        if (onPage == perPage) {
            p->endPage();
            onPage = 0;
        }
        if (onPage == 0) p->startPage();
        p->text(0, onPage * step, l);
        ++onPage;
    }
    // Closes the last page, full or not. With no lines, no page was started and none is ended.
    if (onPage > 0) p->endPage();
    return p->end() ? std::string() : std::string("ERROR PRINT");
}

namespace {

// A table field name for a column name: upper case, letters, digits and
// "_", a letter first, at most 10 characters, unique in `layout`.
std::string localFieldName(const std::string& name, const std::vector<platform::FieldDef>& layout) {
    std::string n;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // The 0x80 test keeps out letters that isalnum may accept in some locales; such bytes
        // become "_".
        n += std::isalnum(u) && u < 0x80 ? static_cast<char>(std::toupper(u)) : '_';
    }
    // The prefix goes on before the cut, so the limit of 10 still holds: "2nd" becomes "F2ND".
    if (n.empty() || !std::isalpha(static_cast<unsigned char>(n[0]))) n = "F" + n;
    if (n.size() > 10) n.resize(10);
    auto taken = [&](const std::string& x) {
        return std::any_of(layout.begin(), layout.end(), [&](const platform::FieldDef& f) { return f.name == x; });
    };
    const std::string base = n;
    // The number replaces the tail of base, not of the last attempt. If "ORDER_DATE" is taken,
    // "ORDER_DAT1" is tried, then "ORDER_DAT2"; from 10 on, only 8 characters of base remain.
    for (int k = 1; taken(n); ++k) {
        const std::string suffix = std::to_string(k);
        n = base.substr(0, std::min(base.size(), 10 - suffix.size())) + suffix;
    }
    return n;
}

// Chooses the local type and size for one column. layout holds the fields made so far and is
// needed only to keep the name unique.
platform::FieldDef localField(const conversion::odbc::Column& c, const std::vector<platform::FieldDef>& layout) {
    platform::FieldDef f{localFieldName(c.name, layout), 'C', 1, 0};
    using K = conversion::odbc::Column::Kind;
    if (c.kind == K::Date) {
        f.type = 'D';
        f.len = 8;
    } else if (c.kind == K::Number) {
        f.type = 'N';
        f.dec = std::clamp(c.decimals, 0, 15);
        // One place is added for the sign and one for the decimal point: length 10 with 2 decimals
        // gives 12. A column without a usable length gets 20.
        const long len = c.length > 0 ? c.length + (f.dec > 0 ? 1 : 0) + 1 : 20;
        f.len = static_cast<int>(std::clamp<long>(len, 1, 20));
        // Leaves room for a digit and the point: length 1 with 3 decimals gives a field of 3, so
        // the decimals drop to 1.
        if (f.dec > 0 && f.dec > f.len - 2) f.dec = std::max(0, f.len - 2);
    } else {
        // A length of 0 becomes 1 and a long text column becomes 254; CTL33500N counts the values
        // that are longer than their field.
        f.len = static_cast<int>(std::clamp<long>(c.length, 1, 254));
    }
    return f;
}

}  // namespace

// Copies an ODBC table into testdata.dbf. False means that nothing was copied and a message was
// shown; values that do not fit are only counted, and the result is still true.
bool CTL33500N(platform::Session& s, conversion::odbc::Connection& conn, const std::string& table) {
    std::vector<conversion::odbc::Column> columns;
    std::vector<std::vector<std::string>> records;
    if (!conn.readTable(table, columns, records)) {
        s.messages().alert({"odbc open error", conn.error()});
        return false;
    }
    std::vector<platform::FieldDef> layout;
    // Fields are added one at a time because localField compares its name with those already in
    // layout. Their order is that of the columns, which lets the loop below use one index for
    // both.
    for (const auto& c : columns) layout.push_back(localField(c, layout));
    if (layout.empty()) {
        s.messages().message("ODBC Copy", "The table " + table + " has no fields.");
        return false;
    }
    // Built under a name of this process and renamed over testdata when whole.
    const std::string work = "zqtd" + std::to_string(::getpid());
    const fs::path workFile = s.resolve(work + ".dbf");
    long problems = 0;
    try {
        platform::createTable(s, work, layout);
        auto t = platform::openTable(s, work, platform::OpenMode{.shared = false});
        if (!t) throw std::runtime_error("the new table cannot be opened");
        for (const auto& r : records) {
            if (!t->append()) throw std::runtime_error("a row cannot be added");
            // A row shorter than the layout leaves its last fields as append made them, and
            // surplus values are ignored.
            for (size_t i = 0; i < layout.size() && i < r.size(); ++i) {
                const platform::FieldDef& f = layout[i];
                const std::string& v = r[i];
                if (v.empty()) continue;
                if (f.type == 'D') {
                    // Takes year, month and day by position: "2024-03-05 10:20" gives 2024, 03 and
                    // 05, and the time is dropped without being counted. Text shorter than 10
                    // characters gives an empty date, which counts as a problem.
                    const platform::Date d =
                        v.size() >= 10 ? platform::Date::fromYMD(std::atoi(v.substr(0, 4).c_str()),
                                                                 std::atoi(v.substr(5, 2).c_str()),
                                                                 std::atoi(v.substr(8, 2).c_str()))
                                       : platform::Date();
                    if (d.empty()) ++problems;
                    else t->putAt(static_cast<int>(i), d);
                } else if (f.type == 'N') {
                    platform::Decimal n;
                    if (!platform::Decimal::parse(platform::trimmed(v), n)) {
                        ++problems;
                        continue;
                    }
                    // A value with more decimals than the field keeps is rounded: counted.
                    if (n.scale() > f.dec && !(n.rescaled(f.dec) == n)) ++problems;
                    // Caught for each value, so one number too large for its field is counted and
                    // the copy goes on, where the outer catch would give up the whole table.
                    try {
                        t->putAt(static_cast<int>(i), n);
                    } catch (const platform::NumericOverflow&) {
                        ++problems;
                    }
                } else {
                    if (v.size() > static_cast<size_t>(f.len)) ++problems;
                    t->putAt(static_cast<int>(i), v);
                }
            }
        }
        // The table is closed before the rename, so the file is complete when it takes the name
        // testdata. A failure earlier leaves the previous testdata.dbf in place.
        t->close();
        t.reset();
        fs::rename(workFile, s.resolve("testdata.dbf"));
    } catch (const std::exception& e) {
        std::error_code ec;
        // By now unwinding has destroyed t. The error_code form does not throw, so the message
        // below is still shown if the removal fails or there is no file to remove.
        fs::remove(workFile, ec);
        s.messages().message("ODBC Copy", "testdata was not written: " + std::string(e.what()));
        return false;
    }
    if (problems)
        s.messages().message("ODBC Copy", std::to_string(problems) + " values of " + table +
                                              " did not fit their fields of testdata.");
    return true;
}

// Picks the viewer by number; an unknown mode does nothing. Mode 1 is the only one that asks for a
// file name, the others work on fixed names or on ODBC sources.
void CTLD33500(platform::Session& s, int mode, const TextEditors& editors) {
    switch (mode) {
    case 1: {
        const std::string name = CTLD33501(s, "");
        if (name.empty()) return;
        const fs::path f = s.resolve(name);
        if (!isFile(f)) {
            s.messages().message("View File", "The file " + name + " does not exist.");
            return;
        }
        if (auto t = readText(s, f)) showText(s, "View File", *t);
        return;
    }
    case 2: commandLog(s); return;
    case 3: fcuData(s); return;
    case 4: showText(s, "View Status Log", logText(s, "status.log")); return;
    case 5: odbcData(s); return;
    case 6: showText(s, "View Suspend Log", logText(s, "suspend.log")); return;
    case 7:
        // A missing bcudata.dbf opens nothing and shows no message, unlike the missing import in
        // mode 3.
        if (platform::fileExists("bcudata.dbf", s.cwd())) browseTable(s, s.resolve("bcudata.dbf").string(), "bcudata.dbf");
        return;
    case 8: openInEditor(s, s.resolve("parse.log"), editors); return;
    case 9: openInEditor(s, s.resolve("zqmap.log"), editors); return;
    case 10:
        // Tested here because logText would give a missing file as empty text; the window names
        // the folder searched instead.
        if (platform::fileExists("conv.log", s.cwd())) showText(s, "Conversion Log", logText(s, "conv.log"));
        else showText(s, "Conversion Log", "conv.log  Not found " + s.cwd().string());
        return;
    default: return;
    }
}

}  // namespace zq::translator::ui
