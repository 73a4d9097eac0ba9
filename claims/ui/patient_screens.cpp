// The patient-account screens on the GUI kit.
#include <algorithm>
#include <memory>

#include "claims/patients.hpp"
#include "claims/tables.hpp"
#include "claims/ui/carrier_data.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/patients.hpp"
#include "claims/ui/person_list.hpp"
#include "codes/lines/status_lines.hpp"
#include "database/ids.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/gui/table_source.hpp"
#include "shell/sysdef.hpp"

namespace zq::claims::ui {

namespace gui = platform::gui;
using detail::birthEpoch;
using detail::codeItems;
using detail::codeLetter;
using detail::codeText;
using detail::nav;
using platform::Session;
using platform::Table;
using platform::padTo;
using platform::substr1;

namespace {

// A navigation code is read as three groups of three characters, and this takes the third, the
// screen to go back to. Positions count from 1, so "129000031" gives "031".
std::string ret(std::string_view code) { return substr1(code, 7, 3); }

// The code tables are looked up by string, so the single letter stored in a record is wrapped in
// one first.
std::string letterText(std::string_view table, char letter) { return codeText(table, std::string(1, letter)); }
// The way back from the text of a combo to its stored letter. A text the table does not know
// becomes 'A', whichever table is asked, so a form can be saved without a separate check for an
// empty code.
char textLetter(std::string_view table, const std::string& text) {
    const std::string l = codeLetter(table, text);
    return l.empty() ? 'A' : l[0];
}

// A date field with the small blank-captioned picker button beside it. A
// birth date typed with two digits of the year is never in a year to come.
void dateField(gui::Dialog& dlg, Session& s, int row, int col, const std::string& label, std::string& value,
               int buttonCol, const PatientContext& c, bool birth = false) {
    // The field works on the caller's string, and the button added next captures the same string.
    // Both are used only once the dialog runs, long after this function has returned, so `value`
    // must outlive the dialog.
    gui::Get& g = dlg.get(row, col, label, value, gui::Picture::date(s.sw.century, birth ? birthEpoch() : s.sw.epoch));
    // The captures are named one by one because this function has ended by the time the button is
    // pressed. Each of them refers to an object of the caller or of the dialog; the local
    // parameters `label` and `birth` would be gone by then.
    dlg.button(row, buttonCol, "", [&s, &value, &g, &c] {
           if (!c.pickDate) {
               s.kit->notAvailable("The date picker");
               return;
           }
           // The value is kept as the text form of a date, so it is turned into a date for the
           // picker and back again. The field has to be refreshed by hand, since its string
           // changes without the user typing in it.
           const platform::Date d = c.pickDate(platform::Date::fromDTOS(value));
           value = d.dtos();
           g.refresh();
       }, {.width = 16, .height = 14})
        .setId(label + " date");
}

// What differs between the four seek dialogs; askSeek builds the window from one entry. An empty
// picture means free text, and `width` is the number of characters that can be typed.
struct SeekDialog {
    const char* title;
    const char* label;
    const char* picture;
    size_t width;
};
// Entry n - 1 belongs to sort order n of the person list: ID, name, social security number,
// alternate ID. The width of 11 for the third counts the two hyphens of its picture. Changing the
// sequence here means changing the captions in pickPerson too.
constexpr SeekDialog kSeeks[] = {
    {"Seek Person by System ID", " Locate Person's ID : P-", "999999", 6},
    {"Seek Person by Name", " Locate Person's Name :", "", 56},
    {"Seek Person by Social Security Number", " Locate Person's SSN :", "999-99-9999", 11},
    {"Seek Person by Alternate ID", " Locate Person's Alternate ID :", "", 6},
};

// CTLD02801-CTLD02804: what was typed; "" when the dialog was closed.
std::string askSeek(Session& s, int order) {
    // `order` must be 1 to 4, as nothing here checks it; pickPerson calls with the number of its
    // loop.
    const SeekDialog& d = kSeeks[order - 1];
    std::string typed(d.width, ' ');
    gui::Dialog dlg(*s.kit, d.title, 120, 60, 220, 600);
    const gui::Picture picture = d.picture[0] ? gui::Picture(d.picture) : gui::Picture();
    if (d.width > 40) {
        // A long field goes under its label, in the dialog's width.
        dlg.say(6, 10, d.label, 500);
        // The label is drawn as separate text here, so the field gets its id from that label
        // explicitly.
        dlg.get(26, 10, typed, picture, {.width = static_cast<int>(d.width)}).setId(gui::nameKey(d.label));
    } else {
        dlg.get(20, 10, d.label, typed, picture, {.width = static_cast<int>(d.width)});
    }
    bool go = false;
    dlg.button(56, 230, "Continue", [&] {
        go = true;
        dlg.end(1);
    });
    dlg.run();
    // "Continue" on an untouched field gives a string of blanks, not an empty one. The caller
    // therefore trims before it decides whether anything was typed.
    return go ? typed : std::string();
}

// Tells whether the name index, order 2, is built on upper-cased names, so that seekValue can
// shape the typed name the same way. The key expression is upper-cased before the test, so
// "upper(" in the index file counts as well.
bool upperNameKey(const Table& t) {
    return platform::upperAscii(t.indexKeyExpr(2)).starts_with("UPPER(");
}

// The common body of the patient and the guarantor picker. One table handle serves the list, the
// sort buttons and the seek buttons, and `result` collects the answer: the id of the chosen or
// newly added person, or "?" when nobody was chosen.
std::string pickPerson(Session& s, PickerKind kind, int order, std::string_view person, const PatientContext& c) {
    // The order is used below for the index, the tag text and the list, so a number outside 1 to 4
    // is replaced by the ID order before any of them sees it.
    if (order < 1 || order > 4) order = 1;
    const shell::UserDefaults defaults = shell::readUserDefaults(s, c.systemId);
    Tables db(s, false);
    Table& t = db.get("qdb040", order);
    PersonList source(t, kind);
    source.setOrder(order);
    // The list opens on the given person only in ID order, because the key is an id and would mean
    // nothing in the other indexes. If the exact seek fails, the list keeps the start setOrder
    // gave it, the top of the index.
    if (order == 1 && trimmed(person).size() == 8) source.seek(person, false);

    const bool patient = kind == PickerKind::Patient;
    // Set before the dialog runs, so closing the window without a button counts as choosing
    // nobody.
    std::string result = "?";
    gui::Dialog dlg(*s.kit, patient ? "Select Patient" : "Locate or Add Guarantor", 20, 20, 450, 620);
    gui::Say& tag = dlg.say(8, 10, SORTDISP(order), 40);
    gui::Browse& list = dlg.browse(26, 10, 300, 580, source);
    // The source must change its order before the list refreshes, since the refresh reads the rows
    // again. The list then starts at the top of the new order; the person selected before is not
    // looked up again.
    auto reorder = [&](int o) {
        source.setOrder(o);
        tag.setText(SORTDISP(o));
        list.refresh();
    };
    auto select = [&] {
        if (list.empty()) return;
        result = source.currentId();
        // The source can still have no current row even when the list is not empty, so an empty id
        // is also turned into "?".
        if (result.empty()) result = "?";
        dlg.end(1);
    };
    int col = 10;
    // Buttons are 110 wide and placed every 120: at 10, 130 and 250 for this row. `col` is shared
    // with the two rows of buttons further down, which set it back to 10 before they start.
    auto place = [&](const char* caption, std::function<void()> fn) {
        dlg.button(336, col, caption, std::move(fn), {.width = 110});
        col += 120;
    };
    place("Select", select);
    place(patient ? "Add Patient" : "Add Person", [&] {
        std::string id;
        // Adding can fail in two ways: an exception when no id is free, and an empty id when the
        // person file is locked. Both show a message and return without ending the dialog, so the
        // user can still pick somebody or try again.
        try {
            id = ADDPERSID(s, defaults.state, defaults.areaCode);
        } catch (const platform::Error& e) {   // every person id is taken
            s.messages().alert({e.what(), "No person was added."});
            return;
        }
        if (id.empty()) {
            s.messages().alert({"The person file is locked by another user.", "No person was added."});
            return;
        }
        // The new id is the answer at once, without a look at the list. For a patient the name is
        // typed afterwards in CTLD12900, which can drop the record again if it stays unnamed.
        result = id;
        dlg.end(1);
    });
    place("Exit", [&] {
        result = "?";
        dlg.end(0);
    });
    const char* const orderCaptions[2][4] = {{"Patient ID", "Patient Name", "Patient SSN", "Alt ID"},
                                             {"System ID", "Patient Name", "Patient SSN", "Alt ID"}};
    col = 10;
    for (int o = 1; o <= 4; ++o) {
        // `o` is captured by value because the buttons are pressed after the loop has ended; a
        // reference would point to a variable that no longer exists.
        dlg.button(364, col, orderCaptions[patient ? 0 : 1][o - 1], [&, o] { reorder(o); }, {.width = 110});
        col += 120;
    }
    if (patient) {
        const char* const seekCaptions[] = {"Seek ID", "Seek Name", "Seek SSN", "Seek Alt ID"};
        col = 10;
        for (int o = 1; o <= 4; ++o) {
            dlg.button(392, col, seekCaptions[o - 1], [&, o] {
                // The list is switched to the order being searched before the question is asked,
                // since the key only fits that index. Leaving the seek dialog empty therefore
                // still leaves the list in the new order, at its top.
                reorder(o);
                const std::string typed = askSeek(s, o);
                if (trimmed(typed).empty()) return;
                const std::string value = seekValue(o, typed, upperNameKey(t));
                if (!list.seek(value)) list.refresh();   // not found: the first row
            }, {.width = 110});
            col += 120;
        }
    }
    dlg.run();
    return result;
}

// The patient header lines above screens 130 and 140.
void headerLines(gui::Dialog& dlg, Session& s, std::string_view person, int lines, int width) {
    // Lines are 14 apart from 6 on. The four lines that CTLD13000 and CTLD14000 ask for stand at
    // 6, 20, 34 and 48, just above their column headings at 66; a fifth would run into them.
    for (int n = 1; n <= lines; ++n) dlg.say(6 + 14 * (n - 1), 10, codes::QDB00004(s, "", n, person), width);
}

}  // namespace


// ---------------------------------------------------------------- the person list

PersonList::PersonList(Table& t, PickerKind kind) : t_(t), kind_(kind) {}

// The record numbers already collected follow the old index, so they must be thrown away whenever
// the order changes. Mixing the two would repeat some persons and leave out others.
void PersonList::setOrder(int order) {
    order_ = order;
    t_.setOrder(order);
    reload();
}

// The count is exact only once the end of the index has been reached. Until then the record count
// of the table stands in, which avoids reading the whole index but can be too high, as it also
// covers deleted records and persons before the starting row.
size_t PersonList::rowCount() {
    fill(kPage);
    if (complete_) return recnos_.size();
    return std::max<size_t>(recnos_.size(), t_.recCount());
}

// A row past the last person gives one blank cell, which is needed because rowCount can promise
// too many rows. Reading a row moves the shared table to that record, so other code must not count
// on the table's position.
std::vector<std::string> PersonList::row(size_t index) {
    if (!fill(index)) return {""};
    t_.go(recnos_[index]);
    return {personListRow(t_, order_, kind_)};
}

// An index past the end is ignored and the earlier current row stays.
void PersonList::setCurrent(size_t index) {
    if (fill(index)) current_ = index;
}

// Moves the list to the person found. When nothing is found, the collected rows and the current
// row stay as they were, but the table itself has been moved.
bool PersonList::seek(std::string_view key, bool soft) {
    // The row found and the rows before it in one read of the index.
    Table::Reading reading(t_);
    // The end-of-file test covers a soft seek that lands behind the last key, where there is no
    // record to start from.
    if (!t_.seek(key, soft) || t_.eof()) return false;
    startAt(t_.recno());
    return true;
}

// A `start_` of 0 means the top of the index. Record numbers begin at 1, so 0 can't be mistaken
// for a record.
void PersonList::reload() {
    recnos_.clear();
    complete_ = false;
    current_ = 0;
    start_ = 0;
}

// The table may stand on any record, as drawing rows moves it, so it is put back on the current
// row before the id is read. An empty result means the list has no such row.
std::string PersonList::currentId() {
    if (!fill(current_)) return {};
    t_.go(recnos_[current_]);
    return t_.str("QDB04A");
}

// Rebuilds the list around one record. Suppose kBefore were 2, the record found is 50 and 30 and
// 20 come before it: walking back collects 30, 20, reversing gives 20, 30, and 50 is added at
// index 2, which is `current_`. Whether the found record is deleted is noted first, because the
// walk moves the table away from it.
void PersonList::startAt(uint32_t recno) {
    // Up to kBefore persons before the one found, kept as they are passed
    // on the way back; the rows after it are read as they are shown.
    const bool foundShown = !t_.deleted();
    recnos_.clear();
    complete_ = false;
    if (t_.eof() || t_.recno() != recno) t_.go(recno);   // a seek leaves the index on it: no second look-up
    while (recnos_.size() < static_cast<size_t>(kBefore)) {
        t_.skip(-1);
        if (t_.bof()) break;
        if (!t_.deleted()) recnos_.push_back(t_.recno());
    }
    // The number of rows before the found one is also its index after the reversal. If the found
    // record is deleted it is not added, and this index then belongs to the next undeleted person,
    // which fill reads later.
    current_ = recnos_.size();
    std::reverse(recnos_.begin(), recnos_.end());
    if (foundShown) recnos_.push_back(recno);
    // With no row collected, which happens when the found record is deleted and nothing comes
    // before it, fill has no last row to continue from. It then begins at this record and passes
    // over it.
    start_ = recnos_.empty() ? recno : recnos_.front();
}

// Extends the collected rows until row `upto` is known, and tells whether it exists. `recnos_`
// holds undeleted records in index order without gaps, and it grows only at its end. With 2 rows
// known and `upto` 4, reading goes on from the second row until 5 are held or the index ends.
bool PersonList::fill(size_t upto) {
    if (recnos_.size() > upto) return true;
    if (complete_) return false;
    Table::Reading reading(t_);
    if (recnos_.empty()) {
        if (start_) t_.go(start_);
        else t_.goTop();
    } else {
        // Reading resumes behind the last row already held. The skip is needed, or that person
        // would be added a second time.
        t_.go(recnos_.back());
        t_.skip();
    }
    while (!t_.eof() && recnos_.size() <= upto) {
        if (!t_.deleted()) recnos_.push_back(t_.recno());
        t_.skip();
    }
    // Once the end is seen, later calls for missing rows return at once without touching the
    // table. An empty table ends up here too, complete with no rows.
    if (t_.eof()) complete_ = true;
    return recnos_.size() > upto;
}

std::string CTLD02800(Session& s, int order, std::string_view person, const PatientContext& c) {
    return pickPerson(s, PickerKind::Patient, order, person, c);
}

// Differs from CTLD02800 only in the kind: the wording changes and the row of seek buttons is left
// out.
std::string CTLD13002(Session& s, int order, std::string_view person, const PatientContext& c) {
    return pickPerson(s, PickerKind::Guarantor, order, person, c);
}

// ---------------------------------------------------------------- demographics

namespace {

// The fields both demographics screens show; `patient` adds the name
// prefix and suffix, the mode 2 fields follow the screen's mode.
struct DemographicsForm {
    PersonForm p;
    // While the dialog is open these texts are what the user edits, and the two letters inside `p`
    // are out of date. Anything that stores the form must go through personOf, which turns the
    // texts back into letters.
    std::string gender, marital;
};

DemographicsForm formOf(const PersonForm& p) {
    return {p, letterText("0015", p.gender), letterText("0018", p.marital)};
}

// Works on a copy, so the form on the screen is untouched. A text that its table does not hold is
// stored as 'A'.
PersonForm personOf(const DemographicsForm& f) {
    PersonForm p = f.p;
    p.gender = textLetter("0015", f.gender);
    p.marital = textLetter("0018", f.marital);
    return p;
}

}  // namespace

// Shows one person for editing and returns where to go next. An unknown person gives "000000000"
// without a dialog; closing the window gives the same code as "Save", but writes nothing.
std::string CTLD12900(Session& s, std::string_view code, std::string_view person, int mode, const PatientContext& c) {
    std::optional<PersonForm> found = readPerson(s, person);
    if (!found) return "000000000";
    const std::string r = ret(code);
    std::string result = nav(r, "129", r);
    DemographicsForm f = formOf(*found);
    // Taken before any field is edited. Only a person who came in without a last name can be
    // dropped when the dialog closes, and not when the user goes on to the guarantor screen, which
    // needs the record.
    const bool unnamed = trimmed(f.p.last).empty();

    gui::Dialog dlg(*s.kit, "Patient Demographics", 10, 20, 470, 620);
    int row = 8;
    const int left = 10, right = 320;
    dlg.say(row, left, "Patient ID: " + database::displayId(f.p.id));
    row += 22;
    dlg.get(row, left, "Last Name:", f.p.last);
    row += 22;
    dlg.get(row, left, "First Name:", f.p.first);
    dlg.get(row, right + 150, "MI.:", f.p.initial);
    row += 22;
    dlg.get(row, left, "Name Prefix:", f.p.prefix);
    dlg.get(row, right, "Name Suffix:", f.p.suffix);
    row += 22;
    dlg.get(row, left, "Address Line 1:", f.p.address1, {}, {.width = 48});
    row += 22;
    dlg.get(row, left, "Address Line 2:", f.p.address2, {}, {.width = 48});
    row += 22;
    dlg.get(row, left, "City:", f.p.city);
    dlg.get(row, right + 30, "State:", f.p.state);
    dlg.get(row, right + 130, "Zip:", f.p.zip);
    row += 22;
    dlg.get(row, left, "Home Phone:", f.p.homePhone, "(999) 999-9999");
    dlg.get(row, right, "Work Phone:", f.p.workPhone, "(999) 999-9999");
    row += 22;
    dlg.get(row, left, "Soc.Sec.Num.:", f.p.ssn, "999-99-9999");
    dateField(dlg, s, row, right, "Date of Birth:", f.p.birth, right + 220, c, true);
    row += 22;
    dlg.combo(row, left, "Marital Status:", f.marital, codeItems("0018"));
    dlg.combo(row, right, "Gender:", f.gender, codeItems("0015"));
    row += 22;
    // Both captions edit the same field, `altId`; mode 2 only names it differently and adds the
    // medical record number beside it.
    dlg.get(row, left, mode == 2 ? "Control Num.:" : "Alternate ID:", f.p.altId);
    if (mode == 2) dlg.get(row, right, "Med. Rec. Num.:", f.p.medicalRecord);
    row += 34;

    auto writeBack = [&] { writePerson(s, personOf(f)); };
    int col = 60;
    for (const char* caption : {"Save", "Guarantor", "Notes", "Exit"}) {
        // Each button keeps its own copy of its caption, as the handler runs after the loop
        // variable is gone. The one handler then tells the buttons apart by that text.
        const std::string cap = caption;
        dlg.button(row, col, caption, [&, cap] {
            if (cap == "Exit") {
                // When the return screen is this screen itself, going back there would open it
                // again, so "Exit" gives "000129000" instead.
                result = r == "129" ? "000129000" : nav(r, "129", r);
                dlg.end(0);
                return;
            }
            // Every button but "Exit" stores the form first. The guarantor and notes screens read
            // by person id, so unsaved changes would not be seen there, and the form is read again
            // from the table after the notes.
            writeBack();
            if (cap == "Save") {
                result = nav(r, "129", r);
                dlg.end(1);
            } else if (cap == "Guarantor") {
                result = nav("130", "129", r);
                dlg.end(1);
            } else {
                const std::string name = trimmed(f.p.last) + ", " + trimmed(f.p.first) + " " + trimmed(f.p.initial);
                CTLD12901(s, notePrefix(f.p.id), f.p.id, name);
                // The form is assigned in place, because the fields on the screen refer to its
                // members. dlg.update then shows the values just read. If the person can no longer
                // be read, the typed values stay.
                if (auto again = readPerson(s, f.p.id)) f = formOf(*again);
                dlg.update();
            }
        });
        col += 130;
    }
    dlg.run();
    // A patient just added and left without a name is not kept.
    if (unnamed && !result.starts_with("130") && dropUnnamedPerson(s, f.p.id)) result = "000129000";
    return result;
}

// `prefix` selects the notes that are read and saved; `person` and `name` appear only in the
// heading line. The text is stored by "Save" alone, so leaving in another way drops the changes.
void CTLD12901(Session& s, std::string_view prefix, std::string_view person, std::string_view name) {
    // The text is edited in memory: no scratch table or text file with a
    // fixed name is shared with other users of the data directory.
    std::string text = readNotes(s, prefix);
    gui::Dialog dlg(*s.kit, "Patient Notes", 20, 20, 440, 620);
    dlg.say(8, 10, std::string(person) + "  " + std::string(name), 580);
    dlg.memo(28, 10, 330, 590, text);
    dlg.button(372, 150, "Save", [&] {
        saveNotes(s, prefix, text);
        dlg.end(1);
    });
    dlg.button(372, 350, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// ---------------------------------------------------------------- guarantor selector

std::string CTLD13000(Session& s, std::string_view code, std::string_view person, std::string_view guarantor,
                      const PatientContext& c) {
    // The way back is worked out before the person id is checked, so a person id that is not 8
    // characters long sends the user back without showing the screen.
    const std::string r = ret(code);
    std::string result = nav(r, "130", r);
    if (trimmed(person).size() != 8) return result;
    std::vector<GuarantorRow> rows = guarantorRows(s, person);
    std::vector<std::string> texts;
    for (const GuarantorRow& g : rows) texts.push_back(g.text);
    // The list gets one line for each guarantor row, in the same order. That is what allows
    // list.current() to be used as an index into `rows` on "Select".
    gui::RowsSource source = gui::RowsSource::lines(texts);

    gui::Dialog dlg(*s.kit, "Guarantor Selector", 20, 20, 440, 620);
    headerLines(dlg, s, person, 4, 580);
    dlg.say(66, 10, "System ID      Guarantor Name                      Relationship to Patient", 580);
    gui::Browse& list = dlg.browse(82, 10, 290, 580, source);
    std::string chosen(guarantor);
    // Shared by both add buttons. `chosen` starts as the guarantor passed in, so if adding fails
    // or is cancelled the user goes to that guarantor on screen 137, or back to this screen if
    // there was none.
    auto afterAdd = [&] {
        result = chosen.size() == 8 ? nav("137", "130", r, chosen) : nav("130", "130", r);
        dlg.end(1);
    };
    dlg.button(384, 10, "Select", [&] {
        if (list.empty()) return;
        result = nav("137", "130", r, rows[list.current()].guarantor);
        dlg.end(1);
    });
    dlg.button(384, 130, "Add as Self", [&] {
        if (addSelfRelation(s, person)) chosen = std::string(person);
        afterAdd();
    });
    dlg.button(384, 270, "Add Guarantor", [&] {
        // The picker answers "?" when nobody was chosen, which the length test sorts out, since a
        // person id has 8 characters. The new relation starts with letter 'A' and can be changed
        // in CTLD13701.
        const std::string g = CTLD13002(s, 2, "", c);
        if (g.size() == 8 && addRelation(s, g, person, 'A')) chosen = g;
        afterAdd();
    });
    dlg.button(384, 420, "Exit", [&] {
        result = nav(r, "130", r);
        dlg.end(0);
    });
    dlg.run();
    return result;
}

// A list to look at only: no row can be chosen, and the answer is "?" however it is closed.
std::string CTLD02700(Session& s) {
    const std::vector<std::string> rows = suspendedInvoices(s);
    gui::RowsSource source = gui::RowsSource::lines(rows);
    gui::Dialog dlg(*s.kit, "Suspended Inquiry", 20, 20, 440, 620);
    dlg.say(8, 10, "Invoice       Reason                           Patient Name", 580);
    dlg.browse(24, 10, 340, 590, source);
    dlg.button(380, 270, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return "?";
}

// ---------------------------------------------------------------- guarantor information

namespace {

// "First I. Last" padded so that "(P-n)" ends at column 52.
std::string nameWithId(Session& s, std::string_view id) {
    Tables db(s, false);
    Table& t = db.get("qdb040");
    // A missing person is shown as text rather than treated as an error, so the screens that use
    // this line still open.
    if (!findExact(t, "QDB04A", id)) return std::string(id) + " Not in 040";
    std::string name = t.trim("QDB04B");
    if (!t.trim("QDB04C").empty()) name += " " + t.trim("QDB04C") + ".";
    name += " " + t.trim("QDB04D");
    const std::string tag = "(" + database::displayId(trimmed(id)) + ")";
    // For "(P-1234)", which has 8 characters, the name is padded to 44, and 44 + 8 = 52. The
    // comparison comes before the subtraction because both sizes are unsigned: a tag longer than
    // 52 would otherwise wrap to a huge width.
    return padTo(name + " ", tag.size() < 52 ? 52 - tag.size() : 0) + tag;
}

}  // namespace

// The hub for one patient and guarantor pair. It lists their coverages and leads on to the
// enrollment editor, the carrier selection and the guarantor's demographics. A guarantor id that
// is not 8 characters long returns at once.
std::string CTLD13700(Session& s, std::string_view code, std::string_view person, std::string_view guarantor,
                      const PatientContext& c) {
    const std::string r = ret(code);
    std::string result = nav(r, "137", r);
    if (trimmed(guarantor).size() != 8) return result;
    const std::string g(guarantor);

    std::vector<EnrollmentRow> rows;
    gui::RowsSource source;
    // Refills `rows` and the list's source together. They must stay in step, as "Select" uses the
    // list position to find the coverage in `rows`.
    auto load = [&] {
        rows = guarantorCoverages(s, person, g);
        std::vector<std::vector<std::string>> cells;
        for (const EnrollmentRow& e : rows) cells.push_back({e.text});
        source.setRows(std::move(cells));
    };
    load();
    gui::Dialog dlg(*s.kit, "Guarantor Information", 20, 20, 440, 620);
    gui::Say& patientLine = dlg.say(8, 10, "  Patient : " + nameWithId(s, person), 580);
    gui::Say& guarantorLine = dlg.say(24, 10, "Guarantor : " + nameWithId(s, g), 580);
    gui::Say& relation = dlg.say(40, 10, "Relationship: " + letterText("0017", relationship(s, person, g)), 580);
    relation.setId("Relationship");
    dlg.say(62, 10, " Insurance Carrier                  Order     Status", 580);
    gui::Browse& list = dlg.browse(78, 10, 290, 580, source);
    dlg.button(380, 10, "Select", [&] {
        if (list.empty()) return;
        result = nav("196", "137", r, rows[list.current()].coverage);
        dlg.end(1);
    });
    dlg.button(380, 100, "Add Coverage", [&] {
        // The code handed over is what the carrier selection returns on "Exit", so leaving it
        // without a choice reopens this screen for the same guarantor. It also carries `r` in its
        // third group, from where CTLD13706 takes the return screen. Order 2 opens the carriers by
        // name.
        result = CTLD13706(s, nav("137", "137", r, g), 2, person, g, c.processing.isysini);
        dlg.end(1);
    });
    dlg.button(380, 230, "Remove Relation", [&] {
        // The user goes to the guarantor selector whether or not the relation could be removed; a
        // relation that is still enrolled only adds the message.
        if (CTLD13705(s, person, g) == RemoveRelation::Enrolled)
            s.messages().message("Can't Remove Relation", "Reason : Enrolled in coverage.");
        result = nav("130", "137", r);
        dlg.end(1);
    });
    dlg.button(380, 380, "Demographics", [&] {
        // Both name lines are read again afterwards, not just the guarantor's. Patient and
        // guarantor can be the same person, after "Add as Self", and then the edit changes both.
        CTLD13701(s, person, g, c);
        patientLine.setText("  Patient : " + nameWithId(s, person));
        guarantorLine.setText("Guarantor : " + nameWithId(s, g));
        relation.setText("Relationship: " + letterText("0017", relationship(s, person, g)));
        load();
        list.refresh();
    });
    dlg.button(380, 510, "Continue", [&] {
        // The same case as on screen 129: with this screen as its own return screen, "Continue"
        // gives "000137000" so that it is not opened again.
        result = r == "137" ? "000137000" : nav(r, "137", r);
        dlg.end(0);
    });
    dlg.run();
    return result;
}

// Does nothing when the guarantor is not on file. A patient who can't be read only leaves the name
// out of the heading.
void CTLD13701(Session& s, std::string_view person, std::string_view guarantor, const PatientContext& c) {
    std::optional<PersonForm> found = readPerson(s, guarantor);
    if (!found) return;
    DemographicsForm f = formOf(*found);
    std::string rel = letterText("0017", relationship(s, person, guarantor));
    std::string patientLine = "Patient: " + database::displayId(trimmed(person)) + "  ";
    if (auto p = readPerson(s, person))
        patientLine += trimmed(p->first) + " " + trimmed(p->initial) + " " + trimmed(p->last);

    gui::Dialog dlg(*s.kit, "Guarantor Demographics", 10, 20, 470, 620);
    const int left = 10, right = 320;
    dlg.say(8, left, patientLine, 580);
    dlg.say(24, left, "Guarantor System ID: " + database::displayId(trimmed(guarantor)), 580);
    int row = 46;
    dlg.get(row, left, "Last Name:", f.p.last);
    row += 22;
    dlg.get(row, left, "First Name:", f.p.first);
    dlg.get(row, right + 150, "MI.:", f.p.initial);
    row += 22;
    dlg.get(row, left, "Address Line 1:", f.p.address1, {}, {.width = 48});
    row += 22;
    dlg.get(row, left, "Address Line 2:", f.p.address2, {}, {.width = 48});
    row += 22;
    dlg.get(row, left, "City:", f.p.city);
    dlg.get(row, right + 30, "State:", f.p.state);
    dlg.get(row, right + 130, "Zip:", f.p.zip);
    row += 22;
    dlg.get(row, left, "Home Phone:", f.p.homePhone, "(999) 999-9999");
    dlg.get(row, right, "Work Phone:", f.p.workPhone, "(999) 999-9999");
    row += 22;
    dlg.get(row, left, "Soc.Sec.Num.:", f.p.ssn, "999-99-9999");
    dateField(dlg, s, row, right, "Date of Birth:", f.p.birth, right + 220, c, true);
    row += 22;
    dlg.combo(row, left, "Marital Status:", f.marital, codeItems("0018"));
    dlg.combo(row, right, "Gender:", f.gender, codeItems("0015"));
    row += 22;
    dlg.get(row, left, "Alternate ID:", f.p.altId);
    dlg.combo(row, right, "Relationship:", rel, codeItems("0017"));
    row += 34;
    dlg.button(row, 180, "Save", [&] {
        writePerson(s, personOf(f));
        // The relationship belongs to the pair of patient and guarantor, not to the guarantor's
        // person record, so "Save" needs this second write.
        setRelationship(s, person, guarantor, textLetter("0017", rel));
        dlg.end(1);
    });
    dlg.button(row, 380, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// Returns `code` unchanged unless a carrier is selected. The caller therefore decides through
// `code` where "Exit" and closing the window lead.
std::string CTLD13706(Session& s, std::string_view code, int order, std::string_view person,
                      std::string_view guarantor, std::string_view isysini) {
    std::string result(code);
    const std::string r = ret(code);
    Tables db(s, false);
    Table& t = db.get("qdb100", order == 2 ? 2 : 1);
    // The rows come straight from the table, not from a copy. The handlers below read QDB10A from
    // `t` itself and so count on the list keeping the table on its current row.
    gui::TableSource source(t, [](Table& row) { return std::vector<std::string>{row.str("QDB10A") + "  " + row.trim("QDB10B")}; });
    gui::Dialog dlg(*s.kit, "Insurance Carrier Selection", 20, 20, 440, 620);
    dlg.say(8, 10, "Carrier ID             Carrier Name", 580);
    // The row's handler refreshes the list it belongs to: it reaches the list
    // through a pointer set once the list exists.
    gui::Browse* listp = nullptr;
    gui::Browse& list = dlg.browse(24, 10, 330, 580, source,
                                   {.onActivate = [&] {
                                       if (t.eof()) return;
                                       CTLD15401(s, "?", t.str("QDB10A"));
                                       // Passing the order the table already has keeps the user's
                                       // choice of name or ID while the list picks up the edited
                                       // carrier.
                                       source.setOrder(t.order());
                                       listp->refresh();
                                   }});
    listp = &list;
    dlg.button(370, 10, "Select", [&] {
        if (list.empty()) return;
        // "?" means that no coverage was added. The user then returns to the guarantor's screen
        // instead of opening an enrollment that does not exist.
        const std::string coverage = ADDA13706(s, person, guarantor, t.str("QDB10A"));
        result = coverage != "?" ? nav("196", "137", r, coverage) : nav("137", "137", r, guarantor);
        dlg.end(1);
    });
    dlg.button(370, 110, "Name", [&] {
        source.setOrder(2);
        list.refresh();
    });
    dlg.button(370, 200, "ID", [&] {
        source.setOrder(1);
        list.refresh();
    });
    dlg.button(370, 290, "Add Carrier", [&] {
        // An empty id means no carrier was added, and the list stays as it is. Otherwise the new
        // carrier is opened for editing at once and the list refreshed after that, so it shows
        // what was entered.
        const std::string id = addCarrier(s, "?", isysini);
        if (id.empty()) return;
        CTLD15401(s, "?", id);
        source.setOrder(t.order());
        list.refresh();
    });
    dlg.button(370, 430, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// Lists the coverages of the patient across guarantors, while screen 137 shows those of one. A
// person id that is not 8 characters long goes straight back.
std::string CTLD14000(Session& s, std::string_view code, std::string_view person) {
    const std::string r = ret(code);
    std::string result = nav(r, "140", r);
    if (trimmed(person).size() != 8) return result;
    const std::vector<EnrollmentRow> rows = patientCoverages(s, person);
    std::vector<std::string> texts;
    for (const EnrollmentRow& e : rows) texts.push_back(e.text);
    gui::RowsSource source = gui::RowsSource::lines(texts);
    gui::Dialog dlg(*s.kit, "Coverage Selector", 20, 20, 440, 620);
    headerLines(dlg, s, person, 4, 580);
    dlg.say(66, 10, "Order      Carrier                         Guarantor", 580);
    gui::Browse& list = dlg.browse(82, 10, 290, 580, source);
    dlg.button(384, 60, "Select", [&] {
        if (list.empty()) return;
        const EnrollmentRow& e = rows[list.current()];
        // The two ids are padded so the receiver can cut them out by position: after nine
        // characters of navigation come 10 for the coverage and 8 for the insured. A row whose
        // coverage record was not found can't be edited and leads back instead.
        result = e.coverageFound ? nav("196", "140", r, padded(e.coverage, 10) + padded(e.insured, 8))
                                 : nav(r, "140", r);
        dlg.end(1);
    });
    dlg.button(384, 230, "Add Coverage", [&] {
        // A coverage is added under a guarantor, so the way to a new one starts at the guarantor
        // selector.
        result = nav("130", "140", r);
        dlg.end(1);
    });
    dlg.button(384, 420, "Exit", [&] {
        result = nav(r, "140", r);
        dlg.end(0);
    });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- enrollment editor

namespace {

struct EnrollmentHeader {
    std::string patient, guarantor, carrier, carrierId;
};

// Gives "Last, First I."; without an initial the blank and the full stop are left out too. A
// missing person gives an empty text, so the heading simply shows no name.
std::string editorName(Session& s, std::string_view id) {
    Tables db(s, false);
    Table& t = db.get("qdb040");
    if (!findExact(t, "QDB04A", id)) return {};
    std::string name = t.trim("QDB04D") + ", " + t.trim("QDB04B");
    if (!t.trim("QDB04C").empty()) name += " " + t.trim("QDB04C") + ".";
    return name;
}

std::string carrierOf(Session& s, std::string_view carrier) {
    Tables db(s, false);
    Table& t = db.get("qdb100");
    return findExact(t, "QDB10A", carrier) ? t.trim("QDB10B") : std::string();
}

// Both enrollment editors test this before they read any record. Person and guarantor ids must
// have 8 characters and the coverage id 10, not counting blanks around them.
bool idsValid(std::string_view person, std::string_view guarantor, std::string_view coverage) {
    return trimmed(person).size() == 8 && trimmed(guarantor).size() == 8 && trimmed(coverage).size() == 10;
}

}  // namespace

std::string CTLD19600(Session& s, std::string_view code, std::string_view person, std::string_view guarantor,
                      std::string_view coverage, const PatientContext& c) {
    // The screen that called becomes the target: "196137031" turns into "137196031" followed by
    // the guarantor. It is fixed here and returned whichever button is pressed; only an enrollment
    // that can't be read gives another code.
    const std::string result = substr1(code, 4, 3) + "196" + substr1(code, 7, 3) + std::string(guarantor);
    if (!idsValid(person, guarantor, coverage)) return result;
    std::optional<EnrollmentForm> found = readEnrollment(s, c.owner(), person, coverage);
    if (!found) return "000000000";
    EnrollmentForm f = *found;
    std::string order = letterText("0008", f.order), status = letterText("0009", f.status);

    gui::Dialog dlg(*s.kit, "Enrollment Editor", 40, 40, 330, 600);
    dlg.say(10, 10, "          Patient : " + editorName(s, person), 540);
    dlg.say(26, 10, "        Guarantor : " + editorName(s, guarantor), 540);
    dlg.say(42, 10, "Insurance Carrier : " + carrierOf(s, f.carrier), 540).setId("Carrier");
    dlg.combo(70, 10, "Order:", order, codeItems("0008"));
    dlg.combo(96, 10, "Status:", status, codeItems("0009"));
    dlg.get(122, 10, "Insured's Number:", f.insuredNumber);
    // Puts the two combo texts back into the form as letters before storing it. The insured's
    // number needs no such step, as its field edits the form directly.
    auto write = [&] {
        f.order = textLetter("0008", order);
        f.status = textLetter("0009", status);
        UPD19600(s, c.owner(), person, coverage, f);
    };
    dlg.button(170, 10, "Save", [&] {
        write();
        dlg.end(1);
    });
    dlg.button(170, 90, "Additional Information", [&] {
        // The form is stored first because the second dialog reads the enrollment again from the
        // tables. This dialog closes when the second one returns, so its older copy of the
        // enrollment is not written back over the new data.
        write();
        CTLD19601(s, code, person, guarantor, coverage, c);
        dlg.end(1);
    });
    dlg.button(170, 300, "Delete", [&] {
        // The deletion sits behind the && and so runs only after a yes. The message appears only
        // if the deletion is refused because a claim has been sent; the dialog closes in each
        // case, also after a no.
        if (s.messages().yesNo(" WARNING: Delete this enrollment?", "Are you Sure?", false) &&
            deleteEnrollment(s, person, guarantor, coverage, f.carrier) == EnrollmentDelete::ClaimSent)
            s.messages().message("Can't Remove Coverage", "Reason : Claim has gone to carrier");
        dlg.end(1);
    });
    dlg.button(170, 400, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// Edits the rest of the enrollment that CTLD19600 opens with, from its own fresh reading of the
// record. The return code is built in the same way, so CTLD19600 can ignore it and use its own.
std::string CTLD19601(Session& s, std::string_view code, std::string_view person, std::string_view guarantor,
                      std::string_view coverage, const PatientContext& c) {
    const std::string result = substr1(code, 4, 3) + "196" + substr1(code, 7, 3) + std::string(guarantor);
    if (!idsValid(person, guarantor, coverage)) return result;
    std::optional<EnrollmentForm> found = readEnrollment(s, c.owner(), person, coverage);
    if (!found) return "000000000";
    EnrollmentForm f = *found;
    // The fields are given texts of fixed length: a short or empty value is filled with blanks,
    // here to 16 characters, before the field that edits it is made.
    f.groupNumber = padded(f.groupNumber, 16);
    f.groupName = padded(f.groupName, 32);
    f.memberNumber = padded(f.memberNumber, 12);
    f.organization = padded(f.organization, 5);
    f.office = padded(f.office, 4);
    f.employer = padded(f.employer, 32);
    std::string signature = letterText("0019", f.signature);

    gui::Dialog dlg(*s.kit, "Enrollment Editor Additional Information", 20, 40, 440, 600);
    dlg.say(8, 10, "          Patient :(" + std::string(person) + ") " + editorName(s, person), 540);
    dlg.say(24, 10, "        Guarantor :(" + std::string(guarantor) + ") " + editorName(s, guarantor), 540);
    dlg.say(40, 10, "Insurance Carrier :(" + f.carrier + ") " + carrierOf(s, f.carrier), 540);
    int row = 66;
    dlg.get(row, 10, "    Group Number:", f.groupNumber);
    row += 24;
    dlg.get(row, 10, "      Group Name:", f.groupName);
    row += 24;
    dlg.get(row, 10, "   Member Number:", f.memberNumber);
    row += 24;
    // This date and the next are not birth dates, so two-digit years follow the session's epoch.
    dateField(dlg, s, row, 10, "  Effective Date:", f.effective, 260, c);
    row += 24;
    dateField(dlg, s, row, 10, "     Ending Date:", f.ending, 260, c);
    row += 24;
    dlg.combo(row, 10, "       Signature:", signature, codeItems("0019"));
    row += 24;
    dlg.get(row, 10, " Organization ID:", f.organization);
    row += 24;
    dlg.get(row, 10, "   Office Number:", f.office);
    row += 24;
    dlg.get(row, 10, " Employer/School:", f.employer);
    row += 36;
    dlg.button(row, 150, "Save", [&] {
        f.signature = textLetter("0019", signature);
        UPD19601(s, c.owner(), person, coverage, f);
        dlg.end(1);
    });
    dlg.button(row, 330, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- account inquiries

namespace {

// Shared by the three history buttons. The heading must be built on the same columns as the rows
// passed in, because both are plain text lines.
void historyList(Session& s, const std::string& title, const std::string& heading, const std::vector<std::string>& rows) {
    gui::RowsSource source = gui::RowsSource::lines(rows);
    gui::Dialog dlg(*s.kit, title, 40, 20, 420, 620);
    dlg.say(8, 10, heading, 580);
    dlg.browse(24, 10, 310, 590, source);
    dlg.button(344, 260, "Continue", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace

std::string CTLD11200(Session& s, std::string_view code, std::string_view person, std::string_view invoice) {
    const std::string r = ret(code);
    const std::string result = nav(r, "112", r);
    // "?" is what the pickers answer when nobody was chosen, so it counts as no person here. The
    // histories themselves are read by invoice.
    if (trimmed(person).empty() || trimmed(person) == "?") return result;
    const std::string inv(invoice);
    gui::Dialog dlg(*s.kit, "Invoice History", 60, 120, 300, 520);
    dlg.say(10, 10, "Invoice : " + database::displayId(trimmed(inv)), 380);
    dlg.button(40, 40, "Activity for Insurance", [&] {
        // The nested calls build the heading from the inside out, each placing the next title at
        // its column: "Status" at 10, "Date" at 21, "Batch" at 33 and the carrier at 47. The rows
        // are read when the button is pressed, so each opening shows the current state.
        historyList(s, "Activity for Insurance Invoice History",
                    detail::at(detail::at(detail::at(detail::at("   Code", 10, "Status"), 21, "Date"), 33, "Batch"), 47,
                               "Insurance Carrier"),
                    insuranceHistory(s, inv));
    }, {.width = 320});
    dlg.button(76, 40, "Activity for Patient/Guarantor", [&] {
        historyList(s, "Activity for Patient/Guarantor Invoice History",
                    detail::at(detail::at(detail::at(detail::at("   Code", 10, "Status"), 21, "Date"), 33, "Batch"), 47,
                               "Guarantor"),
                    guarantorHistory(s, inv));
    }, {.width = 320});
    dlg.button(112, 40, "Invoice Status History", [&] {
        historyList(s, "Invoice Status History", detail::at("   Date", 15, "Status"), statusHistory(s, inv));
    }, {.width = 320});
    dlg.button(160, 150, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

std::string CTLD16800(Session& s, std::string_view code, std::string_view person, const PatientContext& c) {
    // Without a person the caller's own code comes back, unlike in CTLD11200, which turns it into
    // a return code.
    if (trimmed(person).empty() || trimmed(person) == "?") return std::string(code);
    const std::string r = ret(code);
    // The rows are built in memory: no work table with a fixed name in the
    // shared data directory.
    const std::vector<LedgerEntry> rows = accountByDate(s, person, c.processing);
    std::vector<std::string> texts;
    for (const LedgerEntry& e : rows) texts.push_back(e.text);
    gui::RowsSource source = gui::RowsSource::lines(texts);

    // The result if the window is closed, and also if a row is activated: target "000". Only the
    // "Select" button opens the claim screen.
    std::string result = nav("000", "168", r);
    gui::Dialog dlg(*s.kit, "Patient Account by Date Inquiry", 20, 20, 440, 620);
    dlg.say(8, 10, codes::QDB00004(s, "", 1, person), 580);
    dlg.say(28, 10,
            detail::at(detail::at(detail::at(detail::at(detail::at("Date", 12, "Code"), 24, "Description"), 46, "Debit"),
                                  56, "Credit"),
                       66, "Balance"),
            580);
    gui::Browse& list = dlg.browse(44, 10, 330, 590, source, {.onActivate = [&] {
                                       result = nav("000", "168", r);
                                       dlg.end(0);
                                   }});
    dlg.button(384, 150, "Select", [&] {
        if (list.empty()) return;
        // The list position is the index into `rows`, as the texts were made from it in order, so
        // the entry's invoice goes with the code to screen 032.
        result = nav("032", "168", r, rows[list.current()].invoice);
        dlg.end(1);
    });
    dlg.button(384, 350, "Exit", [&] {
        result = r == "168" ? "000168000" : nav(r, "168", r);
        dlg.end(0);
    });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- line supplements

namespace {

std::string yesNoText(char letter) { return letterText("0027", letter); }
char yesNoLetter(const std::string& text) { return textLetter("0027", text); }

std::string quantityText(const platform::Decimal& d) { return d.str(); }
// Blank or unreadable text counts as zero. The value is set again after a failed parse, so the
// result does not depend on what the parse left behind.
platform::Decimal quantityOf(const std::string& text) {
    platform::Decimal d(0, 0);
    if (!platform::Decimal::parse(trimmed(text), d)) d = platform::Decimal(0, 0);
    return d;
}

// Gives exactly 200 characters, cutting a longer text and filling a shorter one with blanks.
// Callers can then read any position without a length check, even for an empty supplement.
std::string whole(std::string_view supplement) {
    std::string s(supplement.substr(0, std::min<size_t>(200, supplement.size())));
    s.resize(200, ' ');
    return s;
}

}  // namespace

// Asks for the kind of a new supplement. The answer is a full 200-character supplement with only
// its first character set, or an empty string when nothing was chosen.
std::string CTLD20302(Session& s) {
    static const char* const kZero[] = {"Hospital Beds (01.02A)",
                                        "Support Surfaces (01.02B)",
                                        "Motorized Wheelchairs (02.03A)",
                                        "Manual Wheelchairs (02.03B)",
                                        "Continuious Positive Airway Pressure (03.02) ",
                                        "Lymphedema Pumps (04.03B)",
                                        "Osteogenesis Stimulators (04.03C)",
                                        "Transcutaneous Electrical Nerve Stimulator (06.02B)",
                                        "Seat Lift Mechanism (07.02A)",
                                        "Power Operated Vehicle (07.02B)",
                                        "Immunosuppressive Drugs (08.02)",
                                        "External Infusion Pump (09.02)",
                                        "Parenteral Nutrition (10.02A)",
                                        "Enteral Nutrition (10.02B)",
                                        "Continuation Form (11.01)"};
    std::string result;
    gui::Dialog dlg(*s.kit, "DME Procedure Line Type Selection", 5, 60, 475, 580);
    int row = 6;
    for (const char* caption : kZero) {
        dlg.button(row, 20, caption, [&] {
            // The fifteen captions of the table all give kind "0"; which one was pressed is not
            // recorded. With a step of 25 they end at 381, where the oxygen button, the only one
            // for kind "1", follows.
            result = "0" + std::string(199, ' ');
            dlg.end(1);
        }, {.width = 470});
        row += 25;
    }
    dlg.button(row, 20, "Oxygen (484.2)", [&] {
        result = "1" + std::string(199, ' ');
        dlg.end(1);
    }, {.width = 470});
    dlg.button(row + 30, 220, "Exit", [&] {
        result.clear();
        dlg.end(0);
    });
    dlg.run();
    return result;
}

// Sends a supplement to its editor by the first character: "0" to CTLD20305, "1" to CTLD20303, and
// any other comes back unchanged. An empty or blank one gets its kind chosen first, and cancelling
// that choice returns an empty string.
std::string CTLD20300(Session& s, std::string_view supplement, const PatientContext& c) {
    std::string sup(supplement);
    if (sup.empty() || sup[0] == ' ') {
        sup = CTLD20302(s);
        if (sup.empty()) return sup;
    }
    if (sup[0] == '0') return CTLD20305(s, sup, c);
    if (sup[0] == '1') return CTLD20303(s, sup);
    return std::string(supplement);
}

std::string CTLD20305(Session& s, std::string_view supplement, const PatientContext& c) {
    std::string sup(supplement);
    // Not met when coming from CTLD20300, which has already settled the kind; it serves callers
    // that come here directly.
    if (sup.empty() || sup[0] == ' ') {
        sup = CTLD20302(s);
        if (sup.empty()) return sup;
    }
    CertificateSupplement cert = readCertificate(sup);
    std::string type = letterText("0029", cert.type), signature = yesNoText(cert.signature);
    // Closing the window returns the supplement as it was opened, including a kind just chosen for
    // a new one. Edits reach it only through "Continue".
    std::string result = sup;
    gui::Dialog dlg(*s.kit, "Certificate of Medical Necessity DMERC 01.02A", 40, 40, 330, 600);
    dlg.say(10, 10, "Hospital Beds", 300);
    dlg.combo(36, 10, "Certificate Type :", type, codeItems("0029"));
    dateField(dlg, s, 62, 10, "Initial Date :", cert.initialDate, 260, c);
    dateField(dlg, s, 88, 10, "Revised Date :", cert.revisedDate, 260, c);
    dlg.combo(114, 10, "Physician Signature on File :", signature, codeItems("0027"));
    dlg.button(160, 10, "Continue", [&] {
        cert.type = textLetter("0029", type);
        cert.signature = yesNoLetter(signature);
        result = writeCertificate(cert);
        dlg.end(1);
    });
    dlg.button(160, 110, "Remove", [&] {
        // 200 blanks stand for no supplement. As the first character is then blank, opening the
        // line's supplement again asks for the kind first.
        result = std::string(200, ' ');
        dlg.end(1);
    });
    dlg.button(160, 210, "Print Form", [&] { result = sup = CTLD20301(s, sup, c); });
    dlg.button(160, 330, "Narrative", [&] { result = sup = CTLD20301(s, sup, c); });
    dlg.run();
    return result;
}

std::string CTLD20304(Session& s, std::string_view supplement, const PatientContext& c) {
    std::string sup(supplement);
    if (sup.empty() || sup[0] == ' ') {
        sup = CTLD20302(s);
        if (sup.empty()) return sup;
    }
    CertificateSupplement cert = readCertificate(sup);
    std::string documentation = letterText("0093", cert.documentation), type = letterText("0029", cert.type);
    std::string condition = yesNoText(cert.condition), signature = yesNoText(cert.signature),
                replacement = yesNoText(cert.replacement);
    // The quantity is edited as text of 10 characters, beside the decimal it came from. "Continue"
    // parses it again, so an entry that is not a number is stored as zero.
    std::string units = cert.units, quantity = padded(quantityText(cert.quantity), 10);
    std::string result = sup;
    gui::Dialog dlg(*s.kit, "Durable Medical Equipment Procedure Line Information", 20, 40, 360, 600);
    dlg.combo(10, 10, "Certificate of Medical Necessity :", documentation, codeItems("0093"));
    dlg.combo(36, 10, "Certificate Type :", type, codeItems("0029"));
    dlg.get(62, 10, "Measurement Utnits :", units);
    dlg.get(88, 10, "Quantity :", quantity);
    dlg.combo(114, 10, "Applicable Condition :", condition, codeItems("0027"));
    dlg.combo(140, 10, "Physician Signature on File :", signature, codeItems("0027"));
    dlg.combo(166, 10, "Replacement Item :", replacement, codeItems("0027"));
    dlg.button(210, 10, "Continue", [&] {
        cert.documentation = textLetter("0093", documentation);
        cert.type = textLetter("0029", type);
        cert.units = units;
        cert.quantity = quantityOf(quantity);
        cert.condition = yesNoLetter(condition);
        cert.signature = yesNoLetter(signature);
        cert.replacement = yesNoLetter(replacement);
        result = writeCertificate(cert);
        dlg.end(1);
    });
    dlg.button(210, 120, "Remove", [&] {
        result = std::string(200, ' ');
        dlg.end(1);
    });
    // This does not end the dialog. CTLD20301 hands back the text it was given, so the fields
    // already on the screen still match `sup`.
    dlg.button(210, 230, "Additional Information", [&] { result = sup = CTLD20301(s, sup, c); });
    dlg.run();
    return result;
}

std::string CTLD20303(Session& s, std::string_view supplement) {
    OxygenSupplement o = readOxygen(supplement);
    // With no exit button here, closing the window is the way to leave the supplement as it was.
    std::string result(supplement);
    std::string type = letterText("0029", o.type), test = letterText("0094", o.test);
    std::string treatment = padded(quantityText(o.treatment), 10), saturation = padded(quantityText(o.saturation), 10);
    // Ties a question to one letter of the oxygen record. `letter` points into `o`, and the combo
    // edits `text`, so the record and this array must both stay in place until the dialog has
    // finished.
    struct YesNo {
        const char* label;
        char* letter;
        std::string text;
    };
    YesNo answers[] = {{"Dependent Edema suggesting congestive heart failure :", &o.edema, {}},
                       {"Pulmonale on EKG :", &o.pulmonale, {}},
                       {"Erythrocythemia with a hematocrit > 56% :", &o.erythrocythemia, {}},
                       {"Applicable Condition :", &o.condition, {}},
                       {"Delivery Equipment Stationary :", &o.stationary, {}},
                       {"Physician Signature on File :", &o.signature, {}},
                       {"Ambulation  Limitations :", &o.ambulation, {}},
                       {"Patient Discharged from First facility :", &o.discharged, {}}};
    for (YesNo& a : answers) a.text = yesNoText(*a.letter);

    gui::Dialog dlg(*s.kit, "Oxygen Therapy Procedure Line Information", 10, 20, 470, 620);
    int row = 8;
    dlg.combo(row, 10, "Certificate Type :", type, codeItems("0029"));
    row += 26;
    dlg.get(row, 10, "Treatment Quantity :", treatment);
    row += 26;
    dlg.get(row, 10, "Oxygen Saturation Quantity :", saturation);
    row += 26;
    dlg.combo(row, 10, "Oxygen Test Condition :", test, codeItems("0094"));
    row += 26;
    // Taken by reference, since the combo must edit the array's own text and not a copy. The eight
    // questions run from 112 in steps of 26 and leave `row` at 320, which puts the buttons at 328.
    for (YesNo& a : answers) {
        dlg.combo(row, 10, a.label, a.text, codeItems("0027"));
        row += 26;
    }
    dlg.button(row + 8, 150, "Continue", [&] {
        o.type = textLetter("0029", type);
        o.test = textLetter("0094", test);
        o.treatment = quantityOf(treatment);
        o.saturation = quantityOf(saturation);
        // The letters change only here, so "Remove" or closing the window never leaves a
        // half-edited record behind.
        for (YesNo& a : answers) *a.letter = yesNoLetter(a.text);
        result = writeOxygen(o);
        dlg.end(1);
    });
    dlg.button(row + 8, 350, "Remove", [&] {
        result = std::string(200, ' ');
        dlg.end(1);
    });
    dlg.run();
    return result;
}

std::string CTLD20301(Session& s, std::string_view supplement, const PatientContext& c) {
    static const char* const kQuestions[] = {
        "Ambulatory:",         "Ambulation Therapy:", "Confined Bed/Chair:",  "Confined Room:",
        "Ambulation Mobility:", "Body Positioning:",  "Res./Other:",          "Breathing Impared:",
        "Freq/Immed Changes:", "Operate Ctls:",       "Siderails Part/Bed:",  "Owns Equipment:",
        "Planned Reg.:",       "Decubitus Ulcers:",   "Orthopedic Impared:",  "Insulin Dep.:",
        "Diabetic Control:",   "Apnea Episodes:",     "Surgery Alt.:",        "Total Knee Replace:",
        "Lymphedema:",         "Resp. Tract:",        "Supervise Use:",       "Propel/Lift Chair:",
        "Leg Elevation:",      "Patient Weight:",     "Recline Wheelchair:",  "Manual Op.:",
        "Side Transfer Chair:", "Nursing Home:",      "Cert On File:",        "Medical Necessity:"};
    const std::string sup = whole(supplement);
    // Created at its full size of 32 and not grown later, because each combo keeps a reference to
    // its element; a vector that moved its elements would break them.
    std::vector<std::string> answers(32, yesNoText('B'));
    // The second character of the supplement fills the first question if it is not blank. The
    // index is valid for any input, as whole() has made the text 200 characters long.
    if (sup[1] != ' ') answers[0] = yesNoText(sup[1]);
    std::string certDate = platform::Date::today().dtos(), surgeryDate = certDate;
    std::string prognosis(32, ' ');
    gui::Dialog dlg(*s.kit, "Additional DME Procedure Line Information", 5, 5, 475, 635);
    for (int i = 0; i < 32; ++i)
        dlg.combo(6 + 22 * (i / 2), 6 + 310 * (i % 2), kQuestions[i], answers[static_cast<size_t>(i)],
                  codeItems("0027"));
    // The questions stand in two columns, so 32 of them take 16 rows of 22 and the next free row
    // is 6 + 352 = 358. Question index 5, for example, stands in row 2 of the right column, at 50
    // and 316. A longer list needs a new number here.
    const int row = 6 + 22 * 16;
    dateField(dlg, s, row, 6, "Cert Date:", certDate, 200, c);
    // "Cert Date:" and "CPM Date:" show one value.
    dateField(dlg, s, row, 316, "CPM Date:", certDate, 510, c);
    dateField(dlg, s, row + 26, 6, "Surg. Date:", surgeryDate, 200, c);
    dlg.get(row + 52, 6, "Prognosis:", prognosis);
    dlg.button(row + 82, 270, "Continue", [&] { dlg.end(1); });
    dlg.run();
    // The supplement comes back exactly as it came in, at its own length and not as the
    // 200-character copy used above.
    return std::string(supplement);
}

std::string CTLD22900(Session& s, std::string_view supplement) {
    std::string number(4, ' '), total(4, ' '), units(4, ' '), period(4, ' '), monthly(4, ' ');
    std::string level(8, ' '), level2(8, ' '), description1(40, ' '), description2(40, ' '), nature(2, ' ');
    std::string complications = yesNoText('B'), xray = yesNoText('B');
    gui::Dialog dlg(*s.kit, "Additional Spinal Manipulation Service", 20, 40, 420, 600);
    int row = 10;
    // The list holds pointers, so copying a pair in the loop is harmless: the field still edits
    // the string declared above, which lives until the dialog ends. Ten fields in steps of 24 take
    // `row` from 10 to 250, where the two combos share a line.
    for (auto [label, value] : std::initializer_list<std::pair<const char*, std::string*>>{
             {"Treatment Number:", &number},
             {"Treatment Service Total:", &total},
             {"Units of Measure", &units},
             {"Treatment Period Count:", &period},
             {"Monthly Treatment Count:", &monthly},
             {"           Subluxation Level:", &level},
             {"Additional Subluxation Level:", &level2},
             {"Description 1:", &description1},
             {"Description 2:", &description2},
             {"Nature of Condition:", &nature}}) {
        dlg.get(row, 10, label, *value);
        row += 24;
    }
    dlg.combo(row, 10, "Complications:", complications, codeItems("0027"));
    dlg.combo(row, 300, "X-Ray Availability:", xray, codeItems("0027"));
    dlg.button(row + 36, 250, "Continue", [&] { dlg.end(1); });
    dlg.run();
    return std::string(supplement);
}

}  // namespace zq::claims::ui
