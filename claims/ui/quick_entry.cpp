/*
 * Takes the user from choosing a provider and a patient to a new invoice in a batch, and returns
 * that invoice's id. Control starts in addClaimToBatch, which runs the two pickers, then the
 * demographics dialogs when a person must be added, and writes the invoice rows last. The dialogs
 * only fill a form in memory, and separate helpers store it. Throughout, an empty id means the
 * user left or a row was refused, and callers stop or skip on it. A picker can also return "+",
 * which must be turned into a real id before anything is written.
 */
#include "claims/ui/quick_entry.hpp"

#include <algorithm>

#include "claims/names.hpp"
#include "claims/tables.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/provider_data.hpp"
#include "database/ids.hpp"
#include "platform/gui/source.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Date;
using platform::Decimal;
using platform::Table;

namespace {

// The fields of the two quick-entry demographics dialogs.
struct PersonForm {
    // The text fields start as blanks of a fixed width and are edited in place. addPerson trims
    // them before storing, so padding does not reach the table.
    std::string last = std::string(24, ' '), first = std::string(16, ' '), mi = " ";
    std::string address1 = std::string(48, ' '), address2 = std::string(48, ' ');
    std::string city = std::string(32, ' '), state = "  ", zip = std::string(10, ' ');
    std::string home = std::string(10, ' '), work = std::string(10, ' '), ssn = std::string(9, ' ');
    std::string birth = std::string(8, ' ');
    // These are captions as the combos show them, not stored codes. codeLetter turns them into
    // letters when the form is saved.
    std::string marital = "Not Sure", gender = "Not Sure", relationship = "Self";
    std::string altId = std::string(16, ' '), policy = std::string(16, ' ');
};

// "Batch Entry Patient Demographics" / "Batch Entry Guarantor Demographics".
// True when saved.
bool demographics(platform::Session& s, const std::string& title, PersonForm& f, bool guarantor) {
    gui::Dialog dlg(*s.kit, title, 20, 40, 460, 600);
    dlg.say(10, 10, "Patient ID: (new)", 300).setId("Patient ID:");
    int row = 30;
    // Binds the input directly to the form member and moves down 20 for the next one, so the order
    // of the calls below is the order on screen. Because edits go straight into f, the form may be
    // changed even when the user exits, and callers must drop it when the result is false.
    auto field = [&](const char* label, std::string& v, gui::Picture pic = {}) {
        dlg.get(row, 10, label, v, pic);
        row += 20;
    };
    field("Last Name:", f.last);
    field("First Name:", f.first);
    field("MI.:", f.mi);
    field("Address Line 1:", f.address1);
    field("Address Line 2:", f.address2);
    field("City:", f.city);
    field("State:", f.state);
    field("Zip:", f.zip);
    field("Home Phone:", f.home, gui::Picture("@R (999) 999-9999"));
    field("Work Phone:", f.work, gui::Picture("@R (999) 999-9999"));
    field("Soc.Sec.Num.:", f.ssn, gui::Picture("@R 999-99-9999"));
    // The date is held as DTOS text, eight characters in year, month, day order, which is what
    // addPerson hands to Date::fromDTOS.
    field("Date of Birth:", f.birth, gui::Picture::date(s.sw.century, birthEpoch()));
    dlg.combo(row, 10, "Marital Status:", f.marital, codeItems("0018"));
    row += 20;
    dlg.combo(row, 10, "Gender:", f.gender, codeItems("0015"));
    row += 20;
    // The patient's guarantor is the patient ("Self") or another person.
    dlg.combo(row, 10, guarantor ? "Relationship:" : "Guarantor:", f.relationship, codeItems("0017"));
    row += 20;
    field("Alternate ID:", f.altId);
    field("Policy Number:", f.policy);
    // Seventeen inputs of 20 each from 30 leave row at 370, so both buttons sit at 375. Adding an
    // input moves them down without further change.
    dlg.button(row + 5, 10, "Save", [&] { dlg.end(1); });
    dlg.button(row + 5, 90, "Exit", [&] { dlg.end(0); });
    // Only Save ends with 1, so any other way out counts as not saved.
    return dlg.run() == 1;
}

// Writes a new person from the form; its id, or "" when refused.
std::string addPerson(Tables& db, const PersonForm& f) {
    Table& t = db.get("qdb040");
    // The new row and its id come first, since the puts below fill the row just appended. On
    // refusal nothing has been written. The form's relationship and policy number are not stored
    // here; they go to cover.
    const std::string id = db.appendId(t, database::table("qdb040"));
    if (id.empty()) return {};
    t.put("QDB04B", trimmed(f.first));
    t.put("QDB04C", trimmed(f.mi));
    t.put("QDB04D", trimmed(f.last));
    t.put("QDB04E", trimmed(f.address1));
    t.put("QDB04F", trimmed(f.address2));
    t.put("QDB04G", trimmed(f.city));
    t.put("QDB04H", trimmed(f.state));
    t.put("QDB04I", trimmed(f.zip));
    t.put("QDB04K", trimmed(f.home));
    t.put("QDB04L", trimmed(f.ssn));
    t.put("QDB04M", Date::fromDTOS(f.birth));
    t.put("QDB04N", codeLetter("0015", f.gender));
    t.put("QDB04O", codeLetter("0018", f.marital));
    t.put("QDB04P", trimmed(f.work));
    t.put("QDB04Q", trimmed(f.altId));
    t.commit();
    return id;
}

// The relation row, the insured's coverage at the carrier with the policy
// number, and the patient's primary active enrollment in it.
bool cover(Tables& db, const std::string& guarantor, const std::string& patient, char relation,
           std::string_view carrier, const std::string& policy) {
    // For a patient who is their own guarantor, both ids are the same and the relation is 'B'.
    Table& rel = db.get("qdb050");
    if (!db.append(rel)) return false;
    rel.put("QDB05A", guarantor);
    rel.put("QDB05B", patient);
    rel.put("QDB05C", std::string(1, relation));
    Table& cov = db.get("qdb060");
    // The coverage must exist before the enrollment, because its id is what links the two in
    // QDB07A.
    const std::string coverage = db.appendId(cov, database::table("qdb060"));
    if (coverage.empty()) return false;
    cov.put("QDB06B", guarantor);
    cov.put("QDB06C", trimmed(carrier));
    cov.put("QDB06D", trimmed(policy));
    cov.put("QDB06H", "A");
    cov.put("QDB06P", "A");
    cov.put("QDB06Q", "  ");
    cov.put("QDB06R", "A");
    cov.commit();
    Table& en = db.get("qdb070");
    if (!db.append(en)) return false;
    en.put("QDB07A", coverage);
    en.put("QDB07B", patient + "B");
    en.put("QDB07C", "B");
    // Commits through db rather than one table, as the relation row was also written without a
    // commit of its own.
    db.commit();
    return true;
}

// "Select Patient" / "Select Guarantor": a person id, "+" for "Add ...", or
// "" when left.
std::string selectPerson(platform::Session& s, const std::string& title, const std::string& addCaption) {
    gui::Kit& kit = *s.kit;
    gui::RowsSource rows;
    // The number doubles as the column index in each row built by load, so the column order there
    // and the sort buttons below must stay in step.
    int sortBy = 0;   // 0 id, 1 name, 2 SSN, 3 alternate id
    auto load = [&] {
        std::vector<std::vector<std::string>> r;
        Tables db(s, false);
        Table& t = db.get("qdb040");
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted())
                r.push_back({t.trim("QDB04A"), t.trim("QDB04D") + ", " + t.trim("QDB04B"), t.trim("QDB04L"),
                             t.trim("QDB04Q")});
        // Values compare as text, and the stable sort keeps table order among equal ones, such as
        // two people with no SSN.
        std::stable_sort(r.begin(), r.end(),
                         [&](const auto& a, const auto& b) { return a[static_cast<size_t>(sortBy)] < b[static_cast<size_t>(sortBy)]; });
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, title, 40, 40, 440, 600);
    gui::Browse& list = dlg.browse(
        10, 10, 260, 540, rows,
        {.columns = {{"ID", 10}, {"Name", 34}, {"SSN", 11}, {"Alternate ID", 16}}});
    list.setId("Persons");
    std::string seek(24, ' ');
    dlg.get(280, 10, "Seek:", seek);
    dlg.button(280, 300, "Seek", [&] {
        const std::string want = trimmed(seek);
        // Finds the first row whose sorted column begins with the text, matching case. Sorted by
        // name, "Smi" finds "Smith, John"; sorted by ID, the same text is compared with ids. Blank
        // input matches the first row, and no match leaves the selection where it was.
        for (size_t i = 0; i < rows.rowCount(); ++i)
            if (rows.rows()[i][static_cast<size_t>(sortBy)].starts_with(want)) {
                list.setCurrent(i);
                break;
            }
    });
    const char* sorts[] = {"ID", "Name", "SSN", "Alternate ID"};
    for (int i = 0; i < 4; ++i)
        dlg.button(310, 10 + i * 110, sorts[i], [&, i] {
            sortBy = i;
            load();
            list.refresh();
        }, {.width = 100});
    // Carries the result out of the dialog, so the value of run is not needed. Exit leaves it
    // empty.
    std::string chosen;
    dlg.button(340, 10, "Select", [&] {
        // With no rows, current() would index into an empty list.
        if (rows.rowCount() == 0) return;
        chosen = rows.rows()[list.current()][0];
        dlg.end(1);
    });
    dlg.button(340, 90, addCaption, [&] {
        chosen = "+";
        dlg.end(1);
    }, {.width = 110});
    dlg.button(340, 210, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

}  // namespace

// Lets the user pick, edit or add a provider and returns the chosen id, or "" on exit. Adding a
// provider only highlights it; Select must still be pressed to choose it.
std::string selectProvider(platform::Session& s) {
    gui::Kit& kit = *s.kit;
    gui::RowsSource rows;
    auto load = [&] {
        std::vector<std::vector<std::string>> r;
        Tables db(s, false);
        // The ids are gathered before any name is looked up, because CTL00601 works through the
        // same db and could otherwise move the table under the scan.
        std::vector<std::string> ids;
        Table& t = db.get("qdb010");
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) ids.push_back(t.trim("QDB01A"));
        for (const std::string& id : ids) r.push_back({id, CTL00601(db, id)});
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, "Select Provider", 60, 80, 420, 560);
    gui::Browse& list = dlg.browse(10, 10, 280, 460, rows, {.columns = {{"ID", 10}, {"Name", 40}}});
    list.setId("Providers");
    std::string chosen;
    dlg.button(300, 10, "Edit", [&] {
        if (rows.rowCount() == 0) return;
        CTLD17503(s, rows.rows()[list.current()][0], "?");
        // The edit may have changed the name shown, so the rows are read again.
        load();
        list.refresh();
    });
    dlg.button(300, 70, "Add Provider", [&] {
        if (!kit.yesNo("DATABASE WARNING", "Are you sure?", false)) return;
        Tables db(s, false);
        Table& t = db.get("qdb010");
        // The row is created before the edit dialog opens, since that dialog works on an existing
        // id.
        const std::string id = db.appendId(t, database::table("qdb010"));
        if (id.empty()) {
            kit.alert({"qdb010 is locked by another user."});
            return;
        }
        t.put("QDB01M", "A");
        t.put("QDB01N", "A");
        t.commit();
        Table& f = db.get("qdb180");
        if (db.append(f)) {
            f.put("QDB18A", id + "01");
            f.commit();
        }
        // Releases the tables before the edit dialog, which gets the session and not this db.
        db.closeAll();
        CTLD17503(s, id, "?");
        load();
        list.refresh();
        // Puts the highlight on the new provider, wherever the reload placed it.
        for (size_t i = 0; i < rows.rowCount(); ++i)
            if (rows.rows()[i][0] == id) list.setCurrent(i);
    }, {.width = 100});
    dlg.button(300, 180, "Select", [&] {
        if (rows.rowCount() == 0) return;
        chosen = rows.rows()[list.current()][0];
        dlg.end(1);
    });
    dlg.button(300, 250, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

std::string addClaimToBatch(platform::Session& s, std::string_view carrier, std::string_view batch,
                            const Processing&) {
    const std::string provider = selectProvider(s);
    // Leaving either picker, or the patient form, ends the call before any row is written here.
    if (provider.empty()) return {};
    std::string patient = selectPerson(s, "Select Patient", "Add Patient");
    if (patient.empty()) return {};
    if (patient == "+") {
        PersonForm pf;
        if (!demographics(s, "Batch Entry Patient Demographics", pf, false)) return {};
        Tables db(s, false);
        patient = addPerson(db, pf);
        if (patient.empty()) return {};
        const std::string rel = codeLetter("0017", pf.relationship);
        // A relationship without a code falls back to 'A', which takes the path that asks for a
        // guarantor.
        const char letter = rel.empty() ? 'A' : rel[0];
        if (letter == 'B') {
            cover(db, patient, patient, 'B', carrier, pf.policy);
        } else {
            // The picker opens its own tables, so these are closed first. addPerson and cover
            // fetch theirs again through db.get.
            db.closeAll();
            std::string guarantor = selectPerson(s, "Select Guarantor", "Add Guarantor");
            char relation = letter;
            std::string policy = pf.policy;
            if (guarantor == "+") {
                PersonForm gf;
                // The answers already given on the patient's form are carried over as defaults,
                // and the guarantor's form has the last word on both.
                gf.relationship = pf.relationship;
                gf.policy = pf.policy;
                // Drops the "+" so that exiting the form, or a refused add, leaves no guarantor
                // instead of passing "+" on as an id.
                guarantor.clear();
                if (demographics(s, "Batch Entry Guarantor Demographics", gf, true)) {
                    guarantor = addPerson(db, gf);
                    const std::string r = codeLetter("0017", gf.relationship);
                    relation = r.empty() ? 'A' : r[0];
                    policy = gf.policy;
                }
            }
            // Without a guarantor the coverage is skipped, yet the new patient stays and the
            // invoice is still made.
            if (!guarantor.empty()) cover(db, guarantor, patient, relation, carrier, policy);
        }
    }

    // The invoice, New, in the batch.
    Tables db(s, false);
    Table& head = db.get("qdb110");
    // The header comes first because the detail and batch rows below both carry its id.
    const std::string invoice = db.appendId(head, database::table("qdb110"));
    if (invoice.empty()) {
        s.messages().alert({"qdb110 is locked by another user."});
        return {};
    }
    const Date today = Date::today();
    head.put("QDB11B", "A");
    head.put("QDB11C", today);
    head.commit();
    Table& detail = db.get("qdb120");
    if (db.append(detail)) {
        detail.put("QDB12A", invoice);
        detail.put("QDB12B", Decimal(1, 0));
        // Padding to 8 keeps the letter at the ninth character for shorter ids too.
        detail.put("QDB12C", padded(patient, 8) + "A");
        detail.put("QDB12D", provider);
        detail.put("QDB12F", Decimal(0, 2));
        detail.put("QDB12G", today);
        detail.put("QDB12I", "A");
        detail.commit();
    }
    Table& rows = db.get("qdb220");
    if (db.append(rows)) {
        // A fixed-width key: carrier in characters 1 to 8, batch in 9 to 20, invoice from 21.
        // Changing a width would break any lookup by position.
        rows.put("QDB22A", padded(carrier, 8) + padded(batch, 12) + invoice);
        rows.put("QDB22C", "A");
        rows.put("QDB22D", today);
        rows.put("QDB22F", patient);
        rows.commit();
    }
    return invoice;
}

}  // namespace zq::claims::ui
