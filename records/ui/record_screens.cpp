/*
 * Runs the dialogs around medical records: picking a patient, listing that patient's entries,
 * editing an entry, and printing entries, listings and rounds reports. The main screens do not
 * open one another; each returns a navigation code whose first three characters name the next
 * screen, with two more groups of three for the way back and then ids. CTLD23600 checks an entry
 * id and passes the entry to a shared editor set up by kind. Edits stay in local strings until a
 * save writes them, and since printing reads the text back from the file, a save has to come
 * first.
 */
#include <algorithm>

#include "claims/patients.hpp"
#include "claims/tables.hpp"
#include "claims/ui/person_list.hpp"
#include "codes/ui/phrase_screens.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/text.hpp"
#include "records/reference.hpp"
#include "records/ui/screens.hpp"
#include "shell/sysdef.hpp"
#include "shell/ui/settings_screens.hpp"

namespace zq::records::ui {

namespace gui = platform::gui;
using platform::Date;
using platform::padded;
using platform::rtrimmed;

namespace {

// Characters `from`-(from+2) (1-based) of a navigation code.
std::string part(std::string_view code, size_t from) {
    // A missing group becomes three blanks, so codes joined from parts keep their nine-character
    // layout. The test also keeps substr from throwing when the start lies past the end. For
    // "236294231", from 4 gives "294" and from 7 gives "231".
    if (code.size() < from) return "   ";
    return padded(code.substr(from - 1, 3), 3);
}

// Nine zeros, then 16 blanks where other codes carry two ids of eight characters.
const std::string errorCode = "000000000" + std::string(16, ' ');

// The lock refusal and the other reasons a save wrote nothing.
void saidNotSaved(gui::Kit& kit, Write w) {
    // Write::Done matches none of the branches and shows nothing, so callers can pass on each
    // result without testing it first.
    if (w == Write::Locked)
        kit.message("Database Access Error",
                    "The entry is in use by another user; neither the entry nor its text was saved.");
    else if (w == Write::NotFound)
        kit.message("Database Access Error", "The entry is no longer on file; nothing was saved.");
    else if (w == Write::BadName)
        kit.message("Database Access Error", "The entry id cannot name a text file; nothing was saved.");
}

struct Person {
    std::string name, alternate;
};
Person person(platform::Session& s, std::string_view id) {
    return {personName(s, id), {}};
}

// The editors' common part: date, time, subject and the text box; `extra`
// adds what a type has of its own. Returns the navigation code.
enum class Kind { Progress, Diagnostic, Plain };

// The fields work on local strings, and `e` stays as it was when opened. The returned code is the
// way back whether the user saved or left; only Encounter replaces it.
std::string editor(platform::Session& s, std::string_view code, std::string_view patient, Entry e,
                   const RecordsContext& c, Kind kind, const std::string& titleHead) {
    gui::Kit& kit = *s.kit;
    const std::string c46 = part(code, 4), c79 = part(code, 7);
    // The way back swaps the first two groups: code "236294231" gives "294236231", followed by the
    // patient id in 8 characters and 10 blanks.
    std::string back = c46 + "236" + c79 + padded(patient, 8) + std::string(10, ' ');
    // A third group that names this editor itself is not carried on. Code "236294236" gives
    // "000294000", and substr(9) keeps the patient id and blanks behind the nine characters.
    if (c79 == "236") back = "000" + c46 + "000" + back.substr(9);
    std::string result = back;

    std::string text = readText(s, c.folder, e.id);
    std::string date = e.date.dtos();
    std::string time = padded(e.time, 8);
    std::string subject = padded(e.subject, 48);
    const bool diag = kind == Kind::Diagnostic;

    gui::Dialog dlg(kit, titleHead + personName(s, patient), 20, 20, 460, 620);
    dlg.say(10, 10, std::string(diag ? "MR#" : "Record ID:") + " " + e.id);
    dlg.get(30, 10, "Date:", date, gui::Picture::date(true, s.sw.epoch));
    dlg.button(30, 200, "-", [&] {
        const Date d = shell::ZQDATE(s, Date::fromDTOS(date));
        // An empty date from the picker leaves the field as it was. The update is needed because
        // the string changed behind the dialog's back.
        if (!d.empty()) date = d.dtos();
        dlg.update();
    }, {.width = 20}).setId("Date-");
    dlg.get(30, 240, "Time:", time, gui::Picture("99:99:99"));
    dlg.button(30, 400, "-", [&] {
        time = padded(shell::ZQTIME(s, time), 8);
        dlg.update();
    }, {.width = 20}).setId("Time-");
    dlg.get(50, 10, "Subject:", subject);

    gui::RowsSource resultRows;
    // Rebuilds the rows from the stored results, so it has to run again after a test is added; the
    // list then needs its own refresh.
    auto loadResults = [&] {
        std::vector<std::vector<std::string>> rows;
        for (const Result& r : results(s, e.id)) rows.push_back({resultRow(r)});
        resultRows.setRows(std::move(rows));
    };
    // Stays null for the other kinds; only the Add Test button uses it, and that button exists
    // only when `diag` is set.
    gui::Browse* resultList = nullptr;
    if (diag) {
        loadResults();
        resultList = &dlg.browse(75, 10, 120, 590, resultRows,
                                 {.columns = {{"Test Name                        Results           Units", 0}}});
        resultList->setId("Results");
        dlg.memo(205, 10, 150, 590, text).setId("Text");
    } else {
        dlg.memo(75, 10, 280, 590, text).setId("Text");
    }

    // A copy of the opened entry with the fields' present values laid over it. The id, type,
    // patient and link come from `e` unchanged.
    auto current = [&] {
        Entry n = e;
        n.date = Date::fromDTOS(date);
        n.time = time;
        n.subject = rtrimmed(subject);
        return n;
    };
    // Writes entry and text together and reports a refusal itself. Callers only need to stop on
    // false, which leaves the dialog open with the typed text still in it.
    auto save = [&]() -> bool {
        const Write w = saveEntry(s, c.folder, current(), text);
        saidNotSaved(kit, w);
        return w == Write::Done;
    };

    const int row = 370;
    dlg.button(row, 10, "Save", [&] {
        if (save()) dlg.end(1);
    });
    if (kind == Kind::Progress) {
        dlg.button(row, 70, "Print", [&] {
            if (!save()) return;
            // Printing takes the text from the file, so the save above is what brings the latest
            // edits onto paper. The entry is read again for the same reason: `e` still holds the
            // values from opening.
            if (auto saved = findEntry(s, e.id)) CTLD23601(s, *saved, c);
            dlg.end(1);
        });
        dlg.button(row, 130, "Phrase", [&] {
            // Saved first; the phrase lands on the clipboard for pasting
            // into the text, so the entry stays open.
            if (!save()) return;
            codes::ui::CTLD35703(s, 2);
        });
        dlg.button(row, 190, "Word", [&] { codes::ui::CTLD35703(s, 1); });
        dlg.button(row, 250, "Encounter", [&] {
            const shell::UserDefaults u = shell::readUserDefaults(s, c.systemId);
            const Date billing = u.billingDate.empty() ? Date::today() : u.billingDate;
            Entry n = current();
            // The link is taken from the file, not from `e`, because it may have changed since the
            // editor opened. `e` serves only when the entry is not found.
            n.link = findEntry(s, e.id).value_or(e).link;
            const std::string invoice = encounter(s, c.folder, n, text, billing);
            if (invoice.empty()) {
                kit.message("Database Access Error",
                            "The claim tables or the entry are in use by another user; no claim was made.");
                return;
            }
            // Goes to screen 139 with this editor in both return groups. The invoice id follows
            // the padded patient id, so it starts at character 18.
            result = "139236236" + padded(patient, 8) + invoice;
            dlg.end(1);
        }, {.width = 80});
    }
    if (diag) {
        dlg.button(row, 70, "Add Test", [&] {
            // CTLD23609 files the result at once, independently of Save, so leaving by Exit does
            // not take an added test back. The list is reloaded even if nothing was picked.
            CTLD23609(s, e.id);
            loadResults();
            resultList->refresh();
        }, {.width = 70});
        dlg.button(row, 310, "Select", [&] {
            // Writes the entry and opens the test entry for the empty test
            // id, which is never on file.
            if (!save()) return;
            CTLD23611(s, "");
        });
        dlg.button(row, 150, "Add Panel", [&] { CTLD23610(s); }, {.width = 70});
    }
    // The column follows the last button of each kind's row: 340 after the wide Encounter button,
    // 230 after Add Panel, 70 when Save stands alone.
    dlg.button(row, diag ? 230 : (kind == Kind::Progress ? 340 : 70), "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

}  // namespace

std::string CTLD23609(platform::Session& s, std::string_view entryId) {
    gui::Kit& kit = *s.kit;
    const std::vector<RefRow> tests = rows(s, "qdb620");
    gui::RowsSource source;
    std::vector<std::vector<std::string>> r;
    for (const RefRow& t : tests) r.push_back({t.name});
    source.setRows(std::move(r));
    // Returned when the user leaves without adding a test.
    std::string added = "?";
    gui::Dialog dlg(kit, "Select Diagnostic Test", 60, 80, 420, 560);
    gui::Browse& list = dlg.browse(10, 10, 300, 460, source, {.columns = {{"Test Name", 0}}});
    list.setId("List");
    dlg.button(320, 10, "Select", [&] {
        // Needed before the next line: with no tests, size() - 1 would wrap to a huge number and
        // the index would run past the end. The list shows `tests` in the same order, so the row
        // number serves as the index.
        if (tests.empty()) return;
        const std::string test = tests[std::min(list.current(), tests.size() - 1)].id;
        if (!addResult(s, entryId, test, Date::today(), nowText())) {
            kit.message("Database Access Error", "The test is not on file or the results are in use; nothing was added.");
            return;
        }
        added = test;
        dlg.end(1);
    }, {.width = 110});
    dlg.button(320, 400, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return added;
}

void CTLD23610(platform::Session& s) {
    gui::RowsSource source;
    std::vector<std::vector<std::string>> r;
    for (const RefRow& p : panels(s)) r.push_back({p.name});
    source.setRows(std::move(r));
    gui::Dialog dlg(*s.kit, "Diagnostic Test Panel Database", 60, 60, 400, 500);
    dlg.browse(10, 10, 280, 420, source, {.columns = {{"Diagnostic Test Panel Name", 0}}}).setId("List");
    // Neither button does more than close the list.
    dlg.button(300, 10, "Select", [&] { dlg.end(1); });
    dlg.button(300, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

std::string CTLD23603(platform::Session& s, std::string_view given) {
    // Without a press on one of the buttons the given type comes back unchanged.
    std::string chosen(given);
    gui::Dialog dlg(*s.kit, "Record Type", 100, 200, 260, 440);
    const std::pair<const char*, const char*> types[] = {
        {"Progress Note", "A"}, {"Diagnostic Record", "B"}, {"Prescription Order", "C"}};
    int r = 10;
    for (const auto& [caption, letter] : types) {
        // The letter is captured by value, since the loop's binding is gone by the time run()
        // handles a press. `chosen` outlives the dialog and can be captured by reference.
        dlg.button(r, 10, caption, [&, l = letter] {
            chosen = l;
            dlg.end(1);
        }, {.width = 200});
        r += 30;
    }
    dlg.run();
    return chosen;
}

std::string CTLD29400(platform::Session& s, std::string_view code, std::string_view patient, const RecordsContext& c) {
    gui::Kit& kit = *s.kit;
    const std::string c46 = part(code, 4), c79 = part(code, 7);
    const std::string pid = padded(patient, 8);
    // The result when no button sets another: back to the screen in the third group. Code
    // "294236231" gives "231294231", the patient id and 8 blanks.
    std::string result = c79 + "294" + c79 + pid + std::string(8, ' ');
    std::vector<Entry> entries;
    gui::RowsSource rows;
    auto load = [&] {
        entries = patientEntries(s, patient);
        std::vector<std::vector<std::string>> r;
        for (const Entry& e : entries) {
            // The star marks an entry whose link is filled and still live. The blank test comes
            // first, so liveLink is asked only about real links.
            const std::string mark = !rtrimmed(e.link).empty() && liveLink(s, e.link) ? "* " : "  ";
            // The two-character mark and the type text share 17 characters, which is where "Date"
            // begins in the column heading below. Changing one means changing the other.
            r.push_back({padded(mark + typeText(e.type), 17) + e.date.dtoc(s.sw.century) + " " + rtrimmed(e.time) +
                         "   " + e.subject});
        }
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, "Roze Dovirez Ivizur Selection for : " + personName(s, patient), 20, 20, 440, 620);
    gui::Browse& list = dlg.browse(10, 10, 330, 590, rows,
                                   {.columns = {{"  Record Type    Date       Time       Subject", 0}}});
    list.setId("Entries");
    // "?" stands for an empty list. CTLD23600 answers that id with the error code and no message,
    // so Select on an empty list does no harm. The early return also keeps size() - 1 from
    // wrapping.
    auto currentId = [&]() -> std::string {
        if (entries.empty()) return "?";
        return entries[std::min(list.current(), entries.size() - 1)].id;
    };
    dlg.button(350, 10, "Select", [&] {
        result = "236294" + c79 + pid + currentId();
        dlg.end(1);
    });
    dlg.button(350, 70, "Add Entry", [&] {
        // CTLD23603 hands back the "A" given here if no type button is pressed, so the new entry
        // then becomes a progress note.
        const std::string type = CTLD23603(s, "A");
        const std::string id = addEntry(s, patient, type, c.provider, Date::today(), nowText());
        if (id.empty()) {
            kit.message("Database Access Error", "The medical records are in use by another user; no entry was added.");
            return;
        }
        // The same code as Select but with the new id, so the entry opens in the editor straight
        // after it is added.
        result = "236294" + c79 + pid + id;
        dlg.end(1);
    }, {.width = 80});
    dlg.button(350, 160, "Print", [&] { CTLD29401(s, patient, c); });
    dlg.button(350, 220, "Demographics", [&] {
        result = "129294294" + pid + currentId();
        dlg.end(1);
    }, {.width = 100});
    dlg.button(350, 330, "Exit", [&] {
        // When the third group is this list itself, the plain result would lead back here. Code
        // "294231294" gives "000231000" and 16 blanks instead; with another third group the result
        // set at the top stands.
        if (c79 == "294") result = "000" + c46 + "000" + std::string(16, ' ');
        dlg.end(0);
    });
    dlg.run();
    return result;
}

std::string CTLD23604(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c) {
    return editor(s, code, patient, e, c, Kind::Progress, "Progress Note for : ");
}

std::string CTLD23605(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c) {
    return editor(s, code, patient, e, c, Kind::Diagnostic, "Diagnostic Test Record for : ");
}

std::string CTLD23606(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c) {
    return editor(s, code, patient, e, c, Kind::Plain, "Prescription Order for : ");
}

std::string CTLD23607(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c) {
    return editor(s, code, patient, e, c, Kind::Plain, "Prescription Intake for : ");
}

std::string CTLD23608(platform::Session& s, std::string_view code, std::string_view patient, const Entry& e,
                      const RecordsContext& c) {
    return editor(s, code, patient, e, c, Kind::Plain, "Nutritional Intake for : ");
}

std::string CTLD23600(platform::Session& s, std::string_view code, std::string_view patient, std::string_view entryId,
                      const RecordsContext& c) {
    gui::Kit& kit = *s.kit;
    // "?" is the list's mark for no entry, so it is turned away quietly, before the check that
    // would show a message.
    if (rtrimmed(entryId) == "?") return errorCode;
    const std::string problem = checkEntryId(s, entryId, code);
    if (!problem.empty()) {
        kit.message("Module Error", problem);
        return errorCode;
    }
    // The dereference relies on checkEntryId having accepted the id just above; keep that order.
    const Entry e = *findEntry(s, entryId);
    // The type picker offers only A to C, but entries of type D and E open here as well. Any other
    // letter ends in the error dialog below.
    if (e.type == "A") return CTLD23604(s, code, patient, e, c);
    if (e.type == "B") return CTLD23605(s, code, patient, e, c);
    if (e.type == "C") return CTLD23606(s, code, patient, e, c);
    if (e.type == "D") return CTLD23607(s, code, patient, e, c);
    if (e.type == "E") return CTLD23608(s, code, patient, e, c);
    gui::Dialog dlg(kit, "Medical Record Editor Error", 150, 200, 250, 440);
    dlg.say(10, 10, "Invalid Record Type");
    dlg.button(40, 10, "Continue", [&] { dlg.end(0); });
    dlg.run();
    return errorCode;
}

// Prints pages of 66 rows and 80 columns through the kit (preview first
// unless the context says otherwise); lines half a row apart get a font
// half a row high.
bool printPages(platform::Session& s, const std::string& title, const std::vector<PrintedPage>& pages,
                const RecordsContext& c) {
    gui::Kit& kit = *s.kit;
    // Output to a PDF file switches the preview off, even when the context asks for one.
    auto p = kit.startPrint({.title = title, .preview = c.preview && c.pdfFile.empty(), .pdfFile = c.pdfFile});
    const gui::PrinterInfo info = p->info();
    if (info.pageHeight <= 0 || info.pageWidth <= 0) {
        kit.message("Printer Error", "The printer reports no page; nothing was printed.");
        return false;
    }
    // Whole-number division: a page 3400 units high gives rows of 51, which fill 3366 and leave 34
    // blank at the foot.
    const int rowH = info.pageHeight / 66;
    const int colW = info.pageWidth / 80;
    const gui::PrintFont halfFont{.height = rowH / 2, .width = colW * 3 / 5};
    const gui::PrintFont bodyFont{.height = rowH, .width = colW};
    for (const PrintedPage& page : pages) {
        p->startPage();
        for (const PrintedLine& l : page) {
            p->setFont(l.half ? halfFont : bodyFont);
            // `halfRow` counts half rows, so 2 is the second full row. Multiplying before halving
            // keeps odd heights exact for longer: with rows of 51, half row 3 lies at 153 / 2 =
            // 76, while 51 / 2 * 3 would give 75.
            p->text(l.col * colW, l.halfRow * rowH / 2, l.text);
        }
        p->endPage();
    }
    return p->end();
}

namespace {

// The order matters, because filterLetter turns a position into a letter: "All Types" is A and
// "Progress Note" is B. These are not the entry types, where a progress note is A.
const std::vector<std::string> filterItems = {"All Types", "Progress Note", "Vitals", "Prescription"};
std::string filterLetter(const std::string& text) {
    for (size_t i = 0; i < filterItems.size(); ++i)
        if (filterItems[i] == text) return std::string(1, static_cast<char>('A' + i));
    // A text that is not in the list counts as "All Types".
    return "A";
}

// The range dialog of the listing and the rounds report: true on "Print".
bool rangeDialog(platform::Session& s, const std::string& title, ListingRange& r, std::string_view provider) {
    gui::Kit& kit = *s.kit;
    // The dialog starts with the span from the first to the last entry found. With no entry it
    // offers today from 00:00:00 to 23:59:59.
    const auto span = firstAndLast(s, provider);
    r.startDate = span ? span->first.date : Date::today();
    r.startTime = span ? span->first.time : "00:00:00";
    r.endDate = span ? span->second.date : Date::today();
    r.endTime = span ? span->second.time : "23:59:59";
    std::string sd = r.startDate.dtos(), ed = r.endDate.dtos(), st = padded(r.startTime, 8), et = padded(r.endTime, 8);
    std::string filter = filterItems[0];
    bool print = false;
    gui::Dialog dlg(kit, title, 80, 120, 300, 540);
    dlg.get(10, 10, "Start Date:", sd, gui::Picture::date(true, s.sw.epoch));
    dlg.button(10, 250, "-", [&] {
        const Date d = shell::ZQDATE(s, Date::fromDTOS(sd));
        if (!d.empty()) sd = d.dtos();
        dlg.update();
    }, {.width = 20}).setId("Start Date-");
    dlg.get(35, 10, "Start Time:", st, gui::Picture("99:99:99"));
    dlg.button(35, 250, "-", [&] {
        st = padded(shell::ZQTIME(s, st), 8);
        dlg.update();
    }, {.width = 20}).setId("Start Time-");
    dlg.get(60, 10, "End Date:", ed, gui::Picture::date(true, s.sw.epoch));
    dlg.button(60, 250, "-", [&] {
        const Date d = shell::ZQDATE(s, Date::fromDTOS(ed));
        if (!d.empty()) ed = d.dtos();
        dlg.update();
    }, {.width = 20}).setId("End Date-");
    dlg.get(85, 10, "End Time:", et, gui::Picture("99:99:99"));
    dlg.button(85, 250, "-", [&] {
        et = padded(shell::ZQTIME(s, et), 8);
        dlg.update();
    }, {.width = 20}).setId("End Time-");
    dlg.combo(110, 10, "Record Type:", filter, filterItems);
    dlg.button(150, 10, "Print", [&] {
        print = true;
        dlg.end(1);
    });
    dlg.button(150, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
    // The fields are copied back after Exit too, so `r` is a range to print only when the return
    // value is true; both callers stop on false.
    r.startDate = Date::fromDTOS(sd);
    r.endDate = Date::fromDTOS(ed);
    r.startTime = st;
    r.endTime = et;
    r.filter = filterLetter(filter);
    return print;
}

}  // namespace

bool CTLD23601(platform::Session& s, const Entry& e, const RecordsContext& c) {
    s.kit->setStatusText(" Printing Medical Record Entry...");
    EntryHead head{typeText(e.type), personName(s, e.patient), e.patient, alternateId(s, e.patient)};
    // The heading comes from the `e` passed in but the text from the file, so a caller holding
    // edits must save them and pass the entry as stored.
    return printPages(s, "Medical Record Entry", entryPages(e, head, readText(s, c.folder, e.id), Date::today()), c);
}

bool CTLD29401(platform::Session& s, std::string_view patient, const RecordsContext& c) {
    const std::string name = personName(s, patient);
    ListingRange r;
    // Leaving the range dialog returns false, the same answer as a print that did not go through.
    if (!rangeDialog(s, "Print Information on patient : " + name, r, {})) return false;
    s.kit->setStatusText("Printing Patient Medical Record Listing for " + name + "...");
    return printPages(s, "Patient Medical Record Listing",
                      listingPages(s, c.folder, patient, c.provider, r, Date::today(), nowText()), c);
}

std::string CTLD23703(platform::Session& s) {
    struct Row {
        std::string id, name, line;
    };
    std::vector<Row> all;
    {
        // The work areas last only for this block; the dialog afterwards runs on the rows copied
        // into `all`. If the table does not open, the list is simply empty.
        platform::WorkAreas a(s);
        a.select(1);
        if (database::openTable(a, database::table("qdb010"), 1)) {
            platform::Table& t = a.current();
            for (t.goTop(); !t.eof(); t.skip()) {
                if (t.deleted()) continue;
                const std::string mi = t.trim("QDB01T");
                // The id keeps its full field width so that the names line up under the heading. A
                // QDB01T of "J" is added as "J. ", and an empty one adds nothing.
                std::string line = t.str("QDB01A") + "  " + t.trim("QDB01S") + " " + (mi.empty() ? "" : mi + ". ") +
                                   t.trim("QDB01B") + " " + t.trim("QDB01R");
                // The second value is only the sort key for the "Name" button: QDB01B first, then
                // QDB01S. It is not shown.
                all.push_back({t.trim("QDB01A"), t.trim("QDB01B") + t.trim("QDB01S"), rtrimmed(line)});
            }
        }
    }
    gui::RowsSource rows;
    auto load = [&] {
        std::vector<std::vector<std::string>> r;
        for (const Row& x : all) r.push_back({x.line});
        rows.setRows(std::move(r));
    };
    load();
    std::string chosen = "?";
    gui::Dialog dlg(*s.kit, "Provider Data", 40, 60, 420, 580);
    gui::Browse& list = dlg.browse(10, 10, 300, 500, rows, {.columns = {{"ID       Name", 0}}});
    list.setId("Providers");
    dlg.button(320, 10, "Select", [&] {
        if (all.empty()) return;
        chosen = all[std::min(list.current(), all.size() - 1)].id;
        dlg.end(1);
    });
    dlg.button(320, 80, "ID", [&] {
        // `all` itself is sorted and the rows are rebuilt from it, because Select uses the row
        // number as an index into `all`. Sorting only the shown rows would return the wrong
        // provider.
        std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
        load();
        list.refresh();
    });
    dlg.button(320, 140, "Name", [&] {
        std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
        load();
        list.refresh();
    });
    dlg.button(320, 440, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

bool CTLD23700(platform::Session& s, std::string_view provider, const RecordsContext& c) {
    std::string who = rtrimmed(provider);
    // A blank id or "?" asks the user; a "?" that comes back from the picker means it was left,
    // and nothing is printed.
    if (who.empty() || who == "?") who = CTLD23703(s);
    if (who == "?") return false;
    ListingRange r;
    if (!rangeDialog(s, "Provider Rounds Report", r, who)) return false;
    s.kit->setStatusText("Printing Provider Rounds Report ....");
    return printPages(s, "Rounds Report.", roundsPages(s, c.folder, who, r, Date::today(), nowText()), c);
}

void CTLD23611(platform::Session& s, std::string_view testId) {
    gui::Kit& kit = *s.kit;
    std::vector<std::string> f;
    // The values arrive in the order of the field names, so f[0] is QDB62B and f[3] is QDB62E; the
    // lines below depend on that order.
    if (!readFields(s, "qdb620", testId, {"QDB62B", "QDB62C", "QDB62D", "QDB62E"}, f)) {
        kit.message("Message", std::string(testId) + " Not present");
        return;
    }
    std::string name = padded(f[0], 48);
    gui::Dialog dlg(kit, "Diagnostic Test Entry", 100, 100, 240, 560);
    dlg.say(10, 10, "Test ID: " + std::string(testId));
    dlg.get(30, 10, "Test Name:", name);
    dlg.button(60, 10, "Save", [&] {
        platform::Decimal up, low;
        platform::Decimal::parse(f[2], up);
        platform::Decimal::parse(f[3], low);
        // Only the name can be edited. The other three fields are written back with the values
        // read when the dialog opened, the last two as decimals instead of text.
        const Saved r = saveFields(s, "qdb620", testId,
                                   {{"QDB62B", rtrimmed(name), {}}, {"QDB62C", f[1], {}}, {"QDB62D", "", up}, {"QDB62E", "", low}});
        if (r == Saved::Locked)
            kit.message("Database Access Error", "The test is in use by another user; nothing was saved.");
        if (r == Saved::Done) dlg.end(1);
    });
    dlg.button(60, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

std::string CTLD23100(platform::Session& s, std::string_view code, std::string_view callerId, const RecordsContext& c) {
    gui::Kit& kit = *s.kit;
    const std::string c79 = part(code, 7);
    // The caller's third group is passed along in the Records code, so the list opened from here
    // can still lead back to it.
    std::string result = "000231" + c79;
    const shell::UserDefaults defaults = shell::readUserDefaults(s, c.systemId);
    // Has to stay open while the dialog runs, since the list reads its rows through `t` instead of
    // from a copy.
    claims::Tables db(s, false);
    platform::Table& t = db.get("qdb040", 1);
    claims::ui::PersonList source(t, claims::PickerKind::Patient);
    source.setOrder(1);
    gui::Dialog dlg(kit, "Roze Dovirez Ivizur Patient Selection ", 20, 20, 450, 620);
    gui::Browse& list = dlg.browse(10, 10, 310, 580, source, {.columns = {{"Patient/Guarantor", 0}}});
    list.setId("Patients");
    // Empty when the list has no rows; Records and Demographics then do nothing and the dialog
    // stays open.
    auto current = [&]() -> std::string { return list.empty() ? std::string() : source.currentId(); };
    int col = 10;
    for (int o = 1; o <= 4; ++o) {
        static const char* const captions[] = {"Patient ID", "Patient Name", "Patient SSN", "Alternate ID"};
        // `o` is captured by value because the loop has moved on before a press. Orders count from
        // 1 and captions from 0, so "Patient Name" is captions[1] and sets order 2.
        dlg.button(330, col, captions[o - 1], [&, o] {
            source.setOrder(o);
            list.refresh();
        }, {.width = 110});
        col += 120;
    }
    dlg.button(360, 10, "Records", [&] {
        const std::string id = current();
        if (id.empty()) return;
        result = "294231" + c79 + id;
        dlg.end(1);
    });
    dlg.button(360, 80, "Demographics", [&] {
        const std::string id = current();
        if (id.empty()) return;
        result = "129231231" + id;
        dlg.end(1);
    }, {.width = 100});
    dlg.button(360, 190, "Add Patient", [&] {
        const std::string id = claims::ADDPERSID(s, defaults.state, defaults.areaCode);
        if (id.empty()) {
            kit.message("Database Access Error", "The person file is in use by another user; no patient was added.");
            return;
        }
        result = "129231294" + id;
        dlg.end(1);
    }, {.width = 90});
    dlg.button(360, 290, "Report", [&] { CTLD23700(s, "?", c); });
    dlg.button(360, 360, "Exit", [&] {
        // Exit hands back the id the caller came with, whichever row is marked in the list.
        result = "000231" + c79 + std::string(callerId);
        dlg.end(0);
    });
    dlg.run();
    return result;
}

}  // namespace zq::records::ui
