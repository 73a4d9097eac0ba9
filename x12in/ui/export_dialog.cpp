/*
 * Lets the user pick fields of an X12 set and send them to a file, an ODBC table or the printer.
 * exportButton asks for a target and calls CTLD39404, which loads the field definitions and the
 * kept selection and edits that selection as a list of field names. Begin turns the names into an
 * ExportJob and runs it between beginExportLog and finishExportLog; the print form sends the names
 * through CTL39404H, which reads the set and lays out the lines. In mode kExport no dialog opens
 * and the work goes straight to exportBatch.
 */
#include "x12in/ui/export_dialog.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <ctime>

#include "codes/refs/codetexts.hpp"
#include "conversion/odbc.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "x12in/acks.hpp"
#include "x12in/export_batch.hpp"
#include "x12in/exportengine.hpp"
#include "x12in/fields835.hpp"
#include "x12in/fields837.hpp"
#include "x12in/ui/map_wizard.hpp"
#include "x12in/ui/printouts.hpp"

namespace zq::x12in::ui {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using platform::padded;
using platform::trimmed;
using platform::upperAscii;

namespace {

// Formats the local time. The result must stay below 32 characters with its end mark, which the
// date and time formats used here do.
std::string now(const char* format) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, format, &tm);
    return b;
}

// A missing file or a folder gives an empty text, so the optional logs can be appended without a
// test at each place.
std::string readIfThere(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) ? platform::readFile(p) : std::string();
}

// A file that is not there, or cannot be removed, is passed over without an exception.
void erase(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The items the dialog offers: the subscriber HLs of an 837, the CLPs of
// an 835, the HLs of a 277 or 271.
int itemCount(const SegmentArray& a, std::string_view setType) {
    // Each comparison adds 0 or 1. CTLD39404 only asks whether the sum is zero, in which case it
    // opens no dialog.
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (setType == "837") n += a.is(i, "HL") && a[i].element(3) == "22";
        else if (setType == "835") n += a.is(i, "CLP");
        else n += a.is(i, "HL");
    }
    return n;
}

// An amount as whole cents; false when the text is no number.
bool cents(std::string_view text, long long& out) {
    // Works on digits and not on floating point, so sums stay exact. "-12.5" splits into 12 and 5,
    // the 5 becomes 50, and the result is -1250. `out` is left untouched whenever the answer is
    // false.
    std::string t = trimmed(text);
    if (t.empty()) return false;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        t.erase(0, 1);
    }
    const std::size_t dot = t.find('.');
    std::string whole = t.substr(0, dot), frac = dot == std::string::npos ? "" : t.substr(dot + 1);
    // Accepts "5." and ".5" but not a lone point or sign, which has no digits on either side.
    if (whole.empty() && frac.empty()) return false;
    // Also rejects a second point: "1.2.3" leaves "2.3" as the fraction, which is not all digits.
    for (const std::string* p : {&whole, &frac})
        if (!std::all_of(p->begin(), p->end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    // Fifteen digits times 100 still fit a long long, so neither the conversion nor the
    // multiplication can overflow.
    if (whole.size() > 15) return false;
    // Brings the fraction to exactly two digits. Further digits are cut and not rounded, so
    // "12.345" counts as 1234 cents.
    frac = (frac + "00").substr(0, 2);
    out = (whole.empty() ? 0 : std::stoll(whole)) * 100 + std::stoll(frac);
    if (negative) out = -out;
    return true;
}

std::string money(long long c) {
    const long long a = c < 0 ? -c : c;
    char b[40];
    std::snprintf(b, sizeof b, "%s%lld.%02lld", c < 0 ? "-" : "", a / 100, a % 100);
    return b;
}

// The width is kept as text in the field definition. Zero or less becomes 1, so a column never
// vanishes, and text that does not start with a number becomes 10.
int widthOf(const ExportField& f) {
    try {
        return std::max(1, std::stoi(f.width));
    } catch (...) {
        return 10;
    }
}

// A listing cell: the value formatted by its type, cut to its width and a
// blank, or padded to width + 1.
std::string cell(const std::string& value, const ExportField& f) {
    // For a "$" field of width 8, "1234.5" becomes "1234.50" and is padded to 9. A "$" value that
    // is no number stays as it is, and a value that is too long is cut to the width, which leaves
    // the last place as the gap to the next column.
    std::string v = value;
    long long c = 0;
    if (f.type == "$" && cents(v, c)) v = money(c);
    const std::size_t w = std::size_t(widthOf(f));
    if (v.size() > w) v.resize(w);
    return padded(v, w + 1);
}

// True for a name that ends in a two digit line number. It must be longer than two characters, so
// that something is left when listingRecords cuts the digits off to ask for another line.
bool endsInLine(const std::string& name) {
    return name.size() > 2 && std::isdigit(static_cast<unsigned char>(name[name.size() - 1])) &&
           std::isdigit(static_cast<unsigned char>(name[name.size() - 2]));
}

// The records of a set for the listing: `row` gets each record's values and
// the count of its further service lines; `line(k)` the values of line k.
struct ListingRecord {
    // One value per chosen column, in the same order, so position k here belongs to column k
    // everywhere.
    std::vector<std::string> values;
    std::vector<std::vector<std::string>> lines;   // lines 2 .. n (835 line columns only)
};

// Reads the chosen columns of the whole set into records, one per claim or item. Any set type
// other than 835, 837 and 277 is read as a 271.
std::vector<ListingRecord> listingRecords(const SetView& sv, std::string_view setType,
                                          const std::vector<ExportField>& cols) {
    std::vector<ListingRecord> out;
    // The field readers below receive the address of this table, so it must be declared before
    // them and live as long as they do.
    const codes::CodeTexts texts = codes::CodeTexts::loadFrom(sv.s.cwd());
    if (setType == "835") {
        Fields835 f(sv.segments, sv.index, indexKind(sv.segments, sv.index), &texts);
        for (int item = 1; item <= f.claimCount(); ++item) {
            ListingRecord r;
            for (const ExportField& c : cols) {
                std::string v = f.claim(item, c.name);
                if (v.empty()) v = f.transaction(c.name, item);
                if (v.empty()) v = f.line(item, c.name, 1);
                r.values.push_back(std::move(v));
            }
            for (int l = 2; l <= f.lineCount(item); ++l) {
                std::vector<std::string> line;
                for (const ExportField& c : cols) {
                    // Columns of other levels get an empty entry instead of being left out, which
                    // keeps the positions in step with the columns. A numbered name is asked for
                    // without its two digits, as the line now comes from l.
                    if (c.level != "L") line.emplace_back();
                    else line.push_back(f.line(item, endsInLine(c.name) ? c.name.substr(0, c.name.size() - 2) : c.name, l));
                }
                r.lines.push_back(std::move(line));
            }
            out.push_back(std::move(r));
        }
    } else if (setType == "837") {
        Fields837 f(sv.segments, sv.index, indexKind(sv.segments, sv.index), {}, &texts);
        for (int item = 1; item <= f.itemCount(); ++item)
            for (int k = 1; k <= f.claimCount(item); ++k) {
                ListingRecord r;
                // An item can hold several claims, and each gives a record. Fields with a group
                // above 200 differ by claim; the rest come from the header and repeat in each
                // record.
                for (const ExportField& c : cols)
                    r.values.push_back(f.group(c.name) > 200 ? f.claim(item, c.name, k) : f.header(c.name));
                out.push_back(std::move(r));
            }
    } else if (setType == "277") {
        Fields277 f(sv.segments, &texts);
        for (int item = 1; item <= f.itemCount(); ++item) {
            ListingRecord r;
            for (const ExportField& c : cols) r.values.push_back(f.value(item, c.name));
            out.push_back(std::move(r));
        }
    } else {
        Fields271 f(sv.segments, &texts);
        for (int item = 1; item <= f.itemCount(); ++item) {
            ListingRecord r;
            for (const ExportField& c : cols) r.values.push_back(f.value(item, c.name));
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::string operatingSystem() {
    utsname u{};
    // A failure only costs the name in the log heading; the export goes on.
    if (::uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release;
}

}  // namespace

// The ODBC target of an export from the dialog: a data source and a table.
std::string odbcTargetDialog(gui::Kit& kit) {
    // Returns the source and the table as "source:table", such as "MAIN:CLAIMS". Cancel and an
    // empty entry both give an empty text, which the Begin button takes as a reason to stop.
    std::vector<std::string> sources = conversion::odbc::dataSources();
    std::string dsn = sources.empty() ? std::string() : sources.front();
    // The entry starts as 30 blanks, so what comes back has to be trimmed before it can be tested
    // or used.
    std::string table(30, ' ');
    gui::Dialog d(kit, "ODBC Target", 60, 60, 220, 500);
    // Without any registered data source the name has to be typed; otherwise it is chosen from the
    // list, with the first one preset.
    if (sources.empty()) d.get(10, 10, "Data Source:", dsn, {}, {.width = 30});
    else d.combo(10, 10, "Data Source:", dsn, sources, 250);
    d.get(40, 10, "Table:", table);
    d.button(90, 10, "OK", [&] { d.end(1); });
    d.button(90, 100, "Cancel", [&] { d.end(0); });
    if (d.run() != 1) return {};
    const std::string t = trimmed(table);
    if (trimmed(dsn).empty() || t.empty()) return {};
    return trimmed(dsn) + ":" + t;
}


void exportButton(SetView& sv, std::string_view setType) {
    if (!sv.s.kit) return;
    // Stays zero until a target button is pressed, so Exit leaves nothing to export.
    char target = '\0';
    gui::Dialog d(*sv.s.kit, "Export To", 80, 80, 200, 500);
    d.say(10, 10, "Export the X12 " + std::string(setType) + " data to:", 360);
    int col = 10;
    for (const auto& [caption, letter] : {std::pair{"CSV", 'A'}, {"XML", 'B'}, {"DBF", 'C'}, {"ODBC", 'D'}}) {
        // Copied for each button, because the callback runs long after the loop variable is gone.
        // The letter is the one that exportTitle and the Begin button branch on.
        const char l = letter;
        d.button(45, col, caption, [&d, &target, l] {
            target = l;
            d.end(1);
        });
        col += 70;
    }
    d.button(45, col, "Exit", [&] { d.end(0); });
    if (d.run() != 1 || !target) return;
    CTLD39404(sv, 1, target, setType);
}

std::string exportTitle(int form, char target) {
    if (form == 2) return "Print Field Select";
    switch (target) {
        case 'A': return "Export Data to CSV";
        case 'B': return "Export Data to XML";
        case 'C': return "Export Data to DBF";
        case 'D': return "Export Data to ODBC";
        case 'E': return "Export Data to 835";
        case 'F': return "Export Data to ACU";
        default: return "Export Data";
    }
}

void beginExportLog(const fs::path& dir, const std::string& model) {
    // Leftovers of an earlier run go first, since finishExportLog would copy them into the new
    // log. For this reason the call must come before the export starts. zqmap.log is left alone
    // here, as finishExportLog takes it in and removes it.
    erase(dir / "temp.log");
    erase(dir / "zqdebug.log");
    const std::string eol = "\r\n";
#ifdef __VERSION__
    const std::string compiler = __VERSION__;
#else
    const std::string compiler = "unknown";
#endif
    const std::string text = "Tarn Software Model " + model + " X12 Export Log" + eol + "Started " + now("%m/%d/%Y") +
                             "  " + now("%H:%M:%S") + eol + "Parser Version Number : " + " 1.18H-20" + eol +
                             "   Sub Version Number : " + " 1.18H-20" + eol + "     Operating System : " +
                             operatingSystem() + eol + "     Compiler Version : " + compiler + eol;
    platform::writeFileAtomic(dir / "temp.log", text);
}

// Joins temp.log, the map log and the debug log into export.log, which is replaced on each run. It
// depends on beginExportLog having written temp.log for the same folder; a missing part simply
// adds nothing.
void finishExportLog(const fs::path& dir, const std::string& model) {
    const std::string eol = "\r\n";
    std::string text = "Tarn Software Model " + model + " X12 Export Log" + eol;
    text += readIfThere(dir / "temp.log");
    text += "Ended   " + now("%m/%d/%Y") + "  " + now("%H:%M:%S") + eol;
    text += "Current Operating Directory:" + eol + "   " + dir.string() + eol;
    const std::string mapLog = readIfThere(dir / "zqmap.log");
    if (!mapLog.empty()) {
        text += "Map Log Data." + eol + mapLog;
        // Ends an unfinished last line, so that the debug log starts on a line of its own.
        if (!mapLog.ends_with("\n")) text += eol;
        erase(dir / "zqmap.log");
    } else {
        text += "No Map Log Available." + eol;
    }
    text += readIfThere(dir / "zqdebug.log");
    platform::writeFileAtomic(dir / "export.log", text);
    // Removed only once export.log is written, so a write that throws leaves the collected text on
    // disk.
    erase(dir / "temp.log");
}

// Lays out the chosen fields as printable lines: kind 1 describes them, kind 2 adds up the
// amounts, and any other kind lists the records.
std::vector<std::string> CTL39404H(const SetView& sv, std::string_view setType, const std::vector<std::string>& names,
                                   const std::vector<ExportField>& defaults, int kind) {
    std::vector<ExportField> cols;
    for (const std::string& n : names) {
        const std::string t = trimmed(n);
        // Names without a definition, blank ones included, are dropped. The rest keep the order of
        // `names`, and a name given twice makes two columns.
        const auto f = std::find_if(defaults.begin(), defaults.end(), [&](const ExportField& d) { return d.name == t; });
        if (f != defaults.end()) cols.push_back(*f);
    }
    std::vector<std::string> out;
    // Answered before the records are read, because the descriptions need nothing from the set.
    if (kind == 1) {
        out.push_back("Field Descriptions");
        out.push_back(std::string(80, '-'));
        for (std::size_t k = 0; k < cols.size(); ++k)
            out.push_back(padded("Field_" + std::to_string(k + 1), 14) + padded(cols[k].name, 32) + cols[k].title);
        return out;
    }
    const std::vector<ListingRecord> records = listingRecords(sv, setType, cols);
    if (kind == 2) {
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (cols[k].type != "$") continue;
            long long total = 0;
            for (const ListingRecord& r : records) {
                long long c = 0;
                // Amounts are added as whole cents, and texts that are no amount add nothing. With
                // "10.10" and "0.05" the total is 1015, printed as 10.15 after two blanks that
                // fill it to seven places. The empty entries of further lines fall out in the same
                // way.
                if (cents(r.values[k], c)) total += c;
                for (const auto& line : r.lines)
                    if (cents(line[k], c)) total += c;
            }
            const std::string t = money(total);
            out.push_back(padded(cols[k].title, 60) + (t.size() < 7 ? std::string(7 - t.size(), ' ') : "") + t);
        }
        return out;
    }
    for (const ListingRecord& r : records) {
        // The record's own row comes first and its further service lines follow directly, cut to
        // the same widths so that the columns stay aligned.
        std::string line;
        for (std::size_t k = 0; k < cols.size(); ++k) line += cell(r.values[k], cols[k]);
        out.push_back(line);
        for (const auto& more : r.lines) {
            std::string l;
            for (std::size_t k = 0; k < cols.size(); ++k) l += cell(more[k], cols[k]);
            out.push_back(l);
        }
    }
    return out;
}

std::string CTLD39404(SetView& sv, int form, char target, std::string_view setType) {
    // The batch path comes before the test for a display and so works without one. The claim type
    // is taken from the first claim of an 837; other sets use the set type itself.
    if (sv.mode == kExport) {
        std::string claimType = std::string(setType);
        if (setType == "837") {
            Fields837 f(sv.segments, sv.index, indexKind(sv.segments, sv.index));
            claimType = f.itemCount() > 0 ? upperAscii(f.claim(1, "CLAIMTYPE")) : std::string();
        }
        return exportBatch(sv, setType, claimType);
    }
    if (!sv.s.kit) return {};
    gui::Kit& kit = *sv.s.kit;
    if (itemCount(sv.segments, setType) == 0) return {};
    std::string claimType;
    if (setType == "837") {
        Fields837 f(sv.segments, sv.index, indexKind(sv.segments, sv.index));
        claimType = f.itemCount() > 0 ? upperAscii(f.claim(1, "CLAIMTYPE")) : std::string();
    }
    const fs::path dir = sv.s.cwd();
    std::string mapLog;
    bool typeError = false;
    // This order has to stay as it is, because `left` shows these definitions by position and Add
    // uses the row number as an index into them.
    const std::vector<ExportField> defaults = CTL39404C(setType, claimType, setType == "835", &mapLog, &typeError);
    if (typeError) {
        kit.alert({"Claim Type Error " + claimType});
        kit.yesNo("Claim Type Error.", "Suppress this warning?", true);
    }
    // The working copy of the selection. Add, Remove and Default change only this list; it reaches
    // the map file through Save.
    std::vector<std::string> names = CTL39404J(dir, setType, claimType, "", defaults, mapLog);
    appendMapLog(dir, mapLog);

    // Gives the title of a known field and the name itself for an unknown one, so an entry without
    // a definition stays visible and can be removed.
    auto shown = [&](const std::string& name) {
        const std::string t = trimmed(name);
        for (const ExportField& f : defaults)
            if (f.name == t) return f.title;
        return name;
    };
    std::vector<std::string> titles;
    for (const ExportField& f : defaults) titles.push_back(f.title);
    gui::RowsSource available = gui::RowsSource::lines(titles);
    gui::RowsSource chosen;
    // Rebuilds the right-hand rows from `names`, keeping row k and name k the same field. It has
    // to follow each change of `names`, before the list is refreshed, or Remove would hit the
    // wrong entry.
    auto refill = [&] {
        std::vector<std::vector<std::string>> rows;
        for (const std::string& n : names) rows.push_back({shown(n)});
        chosen.setRows(std::move(rows));
    };
    refill();
    const std::string listName = form == 2 ? "Print Fields" : "Export Fields";
    bool header = false;

    gui::Dialog dlg(kit, exportTitle(form, target), 10, 10, 440, 620);
    dlg.say(5, 10, "Available Fields", 280);
    auto& left = dlg.browse(25, 10, 300, 290, available);
    left.setId("Available Fields");
    dlg.say(5, 320, listName, 280);
    auto& right = dlg.browse(25, 320, 300, 290, chosen);
    right.setId(listName);
    dlg.button(335, 10, "Add", [&] {
        if (defaults.empty()) return;
        // Safe from wrapping below zero only through the test for empty definitions above; the
        // minimum keeps a stray cursor on the last field.
        const std::size_t at = std::min(available.current(), defaults.size() - 1);
        // A lone blank name stands for an empty selection and makes way for the first real field.
        if (names.size() == 1 && trimmed(names[0]).empty()) names.clear();
        names.push_back(defaults[at].name);
        refill();
        right.refresh();
        right.setCurrent(names.size() - 1);
        // Moves on to the next available field, so pressing Add repeatedly takes the fields in
        // order.
        if (at + 1 < defaults.size()) left.setCurrent(at + 1);
    });
    dlg.button(335, 90, "Remove", [&] {
        const std::size_t at = chosen.current();
        // Covers the empty list as well, where the row is 0 and so is the size.
        if (at >= names.size()) return;
        names.erase(names.begin() + long(at));
        refill();
        right.refresh();
        // Keeps the cursor in place, or on the new last row when the last one was removed: of
        // three names, removing row 2 leaves two and selects row 1.
        if (!names.empty()) right.setCurrent(std::min(at, names.size() - 1));
    });
    // CTL39404L has to run before the names are read again. The result replaces the working list,
    // so additions and removals not yet saved are lost.
    dlg.button(335, 320, "Default", [&] {
        CTL39404L(dir, setType, claimType);
        std::string log;
        names = CTL39404J(dir, setType, claimType, "", defaults, log);
        appendMapLog(dir, log);
        refill();
        right.refresh();
    });
    dlg.button(335, 400, "Save", [&] {
        const std::string file = xmlMapName(setType, claimType);
        if ((setType == "837" || setType == "835") && !file.empty() && platform::isFile(platform::resolvePath(file, dir)) &&
            !kit.yesNo(" WARNING.", file + " Already Exists. Overwrite it?", false))
            return;
        // A false answer is shown as the set type having no map file; the selection then lasts
        // only as long as this dialog.
        if (!CTL39404K(dir, setType, names, claimType)) kit.message("Save", "The field list of an X12 " + std::string(setType) + " is not kept in a map file.");
    });
    if (form == 1) {
        // The pointer is copied into the callback because this variable ends with the block,
        // before the dialog runs. `header` belongs to the whole function and can be held by
        // reference.
        gui::Say* label = &dlg.say(370, 200, "Header in file is OFF", 220);
        auto& toggle = dlg.button(365, 120, "-", [&header, label] {
            header = !header;
            label->setText(header ? "Header in file is ON" : "Header in file is OFF");
        });
        toggle.setId("Header");
        dlg.button(400, 10, "Begin", [&] {
            // Built at the press of the button, so it holds the selection and the header switch as
            // they are now. Each early return below leaves the dialog open with both intact.
            ExportJob job = exportJob(sv, target, setType, names, defaults, header, dir);
            job.mode = sv.mode;
            if (target == 'D') {
                job.odbcTarget = odbcTargetDialog(kit);
                if (job.odbcTarget.empty()) return;
            } else if (target == 'A' || target == 'B' || target == 'C') {
                const std::string ext = target == 'A' ? "csv" : target == 'B' ? "xml" : "dbf";
                const std::optional<std::string> file =
                    kit.pickFile({"Export to File", "*." + ext, dir.string(), "export." + ext, true});
                if (!file || trimmed(*file).empty()) return;
                job.output = sv.s.resolve(trimmed(*file));
                std::error_code ec;
                // A DBF table is appended to; a text file is replaced only on Yes.
                if (target != 'C' && fs::exists(job.output, ec) &&
                    !kit.yesNo("Overwite File?", job.output.filename().string() + " already exists. Overwrite it?", false))
                    return;
            }
            const std::string model = sv.call.userModule.empty() ? std::string("ZQK4M510") : sv.call.userModule;
            beginExportLog(dir, model);
            const ExportOutcome r = CTL39404G(job);
            // Runs before the outcome is looked at, so an export that reports failure leaves its
            // log too.
            finishExportLog(dir, model);
            // On failure the dialog stays open for another try with the same fields; only success
            // closes it.
            if (!r.written) {
                kit.alert({r.message});
                return;
            }
            dlg.end(1);
        });
    } else {
        // The buttons hold copies of this helper, since its name ends with the block before the
        // dialog runs. What it refers to in turn lives until the function returns. Printing closes
        // the dialog.
        auto print = [&](int kind, const char* title) {
            CTL394PRTC(sv.s, CTL39404H(sv, setType, names, defaults, kind), title, true);
            dlg.end(1);
        };
        dlg.button(400, 10, "Print", [print] { print(3, "Listing"); });
        dlg.button(400, 90, "Totals", [print] { print(2, "Totals"); });
        dlg.button(400, 170, "Fields", [print] { print(1, "Fields"); });
    }
    dlg.button(400, 430, "Map Wizard", [&] { CTL394MAPA(sv.s, dir, sv.call.textEditors); }, {.width = 90});
    dlg.button(400, 540, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return {};
}

}  // namespace zq::x12in::ui
