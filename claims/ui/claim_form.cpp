// Claim screen 139 and its dialogs on the GUI kit (claims/claim_entry.hpp
// does the writes).
#include "claims/ui/claim_form.hpp"

#include <algorithm>

#include "claims/cases.hpp"
#include "claims/invoices.hpp"
#include "claims/claim_entry.hpp"
#include "claims/master_data.hpp"
#include "claims/ui/cases.hpp"
#include "claims/patients.hpp"
#include "claims/single.hpp"
#include "claims/tables.hpp"
#include "claims/ui/code_picker.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/preauth.hpp"
#include "claims/ui/provider_data.hpp"
#include "codes/lines/status_lines.hpp"
#include "codes/maint/phrases.hpp"
#include "codes/ui/codeset_screens.hpp"
#include "codes/ui/phrase_screens.hpp"
#include "forms/database_doc.hpp"
#include "database/ids.hpp"
#include "database/schema.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"
#include "shell/sysdef.hpp"

namespace zq::claims::ui {

namespace gui = platform::gui;
using namespace detail;
using platform::Date;
using platform::Decimal;
using platform::Session;
using platform::Table;

namespace {

// Line `n` (1-7) of the patient's lines at the top of the claim form; a
// patient without any coverage is told so on the first empty coverage line.
std::string patientLine(Session& s, const std::string& person, int n) {
    std::string text = codes::QDB00004(s, "", n, person);
    // The notice needs both conditions: a blank sixth line alone can belong to a patient who does
    // have coverage, and that line then stays blank.
    if (n == 6 && text.empty() && patientCoverages(s, person).empty())
        text = "No insurance coverage on file: add one before this claim can go to a carrier.";
    return text;
}

// The page size of the grid. ClaimForm keeps the number of lines at a multiple of it, so every row
// of every page has a line behind it.
constexpr size_t kRows = 6;   // lines shown at a time

std::string letterString(char c) { return std::string(1, c); }

// ---------------------------------------------------------------- look-ups

std::string diagnosisText(Session& s, std::string_view code) {
    Tables db(s, false);
    Table& t = db.get("qdb080");
    // An unknown code gives an empty text and no message, so a caller can show the result as it
    // comes.
    return findExact(t, "QDB08A", trimmed(code)) ? t.trim("QDB08B") : std::string();
}

// CTLD13913: the fee and units of a code, the provider's fee table first.
struct Fee {
    // `found` tells a code that is on file with a zero fee from a code that is not on file at all;
    // both leave `fee` at 0.00.
    Decimal fee{0, 2};
    int units = 0;
    bool found = false;
};
// The general table qdb090 decides whether the code exists; a code missing there returns at once,
// even if the provider has a row of its own. When the provider's row is found, it replaces fee and
// units together, so a zero in it also wins over the general value.
Fee feeOf(Session& s, std::string_view provider, std::string_view code) {
    Fee f;
    Tables db(s, false);
    Table& px = db.get("qdb090");
    if (!findExact(px, "QDB09A", trimmed(code))) return f;
    f.found = true;
    f.fee = px.num("QDB09C").rescaled(2);
    f.units = static_cast<int>(px.num("QDB09F").toInt());
    Table& own = db.get("qdb030");
    // The key is the provider filled to eight characters, then the code filled to five. Without
    // the padding a short provider id would shift the code and the exact search would miss.
    if (findExact(own, "QDB03A", padded(provider, 8) + padded(trimmed(code), 5))) {
        f.fee = own.num("QDB03B").rescaled(2);
        f.units = static_cast<int>(own.num("QDB03C").toInt());
    }
    return f;
}

// Both label lists are read at `label` - 1, so the order of the entries is the numbering.
const char* const kDiagnosisLabels[] = {"Primary Diagnosis", "Secondary Diagnosis", "Tertiary Diagnosis",
                                        "Quadinary Diagnosis"};
const char* const kProcedureLabels[] = {"First Procedure",   "Second Procedure", "Third Procedure",
                                        "Fourth Procuedure", "Fifth Procuedure", "Sixth Procuedure"};

// The code pickers (CTLD13901 diagnoses, CTLD13902 procedures).
std::string codePicker(Session& s, bool diagnoses, std::string_view current, int label) {
    // The clamp keeps a label outside the list from reading past the array: procedure label 9
    // becomes 6 and takes index 5, and label 0 becomes 1 and takes index 0.
    CodePicker p{diagnoses ? "qdb080" : "qdb090", diagnoses ? "QDB08A" : "QDB09A", diagnoses ? "QDB08B" : "QDB09B",
                 diagnoses ? "Add or Edit Diagnosis Code in Claim" : "Add or Edit Procedure Code of Claim",
                 diagnoses ? kDiagnosisLabels[std::clamp(label, 1, 4) - 1] : kProcedureLabels[std::clamp(label, 1, 6) - 1]};
    p.locateTitle = diagnoses ? "Locate Diagnosis Code" : "Locate Procedure Code";
    p.locatePrompt = diagnoses ? "Enter Diagnosis :" : "Enter Procedure :";
    if (diagnoses) p.describe = [](Session& s, const std::string& code) { return diagnosisText(s, code); };
    // A new procedure starts with a zero fee and 'A' as both method and type. The diagnosis branch
    // does not use the row.
    p.addCode = [diagnoses](Session& s) {
        codes::CodeRow row;
        row.fee = Decimal(0, 2);
        row.method = row.type = 'A';
        return diagnoses ? codes::ui::CTLD02501(s, "", "") : codes::ui::CTLD02601(s, 1, row);
    };
    return pickCode(s, p, current);
}

}  // namespace

// ---------------------------------------------------------------- pickers

std::string CTLD13901(Session& s, std::string_view code, int label) {
    // Label 99 means "ask only if needed": a code of two or more characters comes straight back
    // and no picker opens, while a shorter one opens the picker under the first label. With
    // "25000" the caller gets "25000" at once; with "" the user sees "Primary Diagnosis".
    if (label == 99) {
        if (trimmed(code).size() >= 2) return std::string(code);
        label = 1;
    }
    return codePicker(s, true, code, label);
}

std::string CTLD13902(Session& s, std::string_view code, int label, std::string_view flag) {
    // A blank flag or label 0 opens nothing and gives five spaces, the width of a procedure code.
    // The claim form trims the answer, so there it would become an empty code; its own calls pass
    // "B".
    if (trimmed(flag).empty() || label == 0) return std::string(5, ' ');
    return codePicker(s, false, code, label);
}

// ---------------------------------------------------------------- referring source

std::string CTLD13903(Session& s, std::string_view source, int mode) {
    static const char* const titles[] = {"Claim Referring Source", "Claim Attending Physician",
                                         "Claim Operating Physician"};
    static const char* const none[] = {"Claim Not Linked to a Referring Source", "Claim Attending Physician Not Linked",
                                       "Claim Ordering Physician Not Linked"};
    // The mode counts from 1 and picks the title and the "not linked" text at the same index, so
    // the two lists must stay in step.
    const int m = std::clamp(mode, 1, 3) - 1;
    struct Row {
        std::string id, last, first;
    };
    // `all` is kept in the order of the rows on screen, because the position in the browse is used
    // as an index into it. Whatever changes or sorts it has to rebuild the rows and refresh the
    // list.
    std::vector<Row> all;
    auto read = [&] {
        all.clear();
        Tables db(s, false);
        Table& t = db.get("qdb320");
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) all.push_back({t.trim("QDB32A"), t.trim("QDB32B"), t.trim("QDB32C")});
    };
    // 1 sorts by id and 2 by last and first name; the list opens by name.
    int order = 2;
    gui::RowsSource rows;
    auto load = [&] {
        // The vector itself is sorted, not a copy, so that list.current() goes on pointing at the
        // row the user sees.
        std::stable_sort(all.begin(), all.end(), [&](const Row& a, const Row& b) {
            return order == 1 ? a.id < b.id : a.last + a.first < b.last + b.first;
        });
        std::vector<std::vector<std::string>> r;
        for (const Row& x : all) r.push_back({padded(x.id, 8) + "   " + x.last + ", " + x.first});
        rows.setRows(std::move(r));
    };
    read();
    load();
    // A blank id and an id that is no longer on file both end in the "not linked" text.
    auto currentText = [&](std::string_view id) {
        for (const Row& x : all)
            if (x.id == trimmed(id)) return x.last + ", " + x.first;
        return std::string(none[m]);
    };
    // Starting from the received id makes "Exit" hand it back unchanged; only "Link" and "Unlink"
    // replace it.
    std::string result(source);
    gui::Dialog dlg(*s.kit, titles[m], 40, 40, 420, 600);
    dlg.say(6, 10, "Current Referring Source:", 300);
    gui::Say& current = dlg.say(20, 10, currentText(source), 530);
    current.setId("Current");
    dlg.say(38, 10, "ID           Name", 530);
    gui::Browse& list = dlg.browse(52, 10, 240, 530, rows);
    list.setId("Sources");
    // The pointer leads into `all`, and read() clears that vector. Use it before a reload and do
    // not keep it afterwards.
    auto chosen = [&]() -> const Row* { return list.empty() ? nullptr : &all[list.current()]; };
    auto reload = [&] {
        read();
        load();
        list.refresh();
    };
    dlg.button(304, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(304, 70, "Link", [&] {
        if (const Row* r = chosen()) {
            result = r->id;
            dlg.end(1);
        }
    });
    // Unlinking answers with eight blanks, which differs from "Exit". The callers test for the
    // blank: the referral button turns it into "?", the physician buttons store it as an empty
    // slot.
    dlg.button(304, 130, "Unlink", [&] {
        result = std::string(8, ' ');
        dlg.end(1);
    });
    dlg.button(304, 200, "Edit", [&] {
        if (const Row* r = chosen()) {
            CTLD06401(s, r->id);
            reload();
        }
    });
    dlg.button(304, 260, "Add Source", [&] {
        // The id is taken and the row finished inside its own block, so the tables object is gone
        // before the editor starts on the new row. An empty id means that no row was added. The
        // new source is only put on file here; it is linked to the claim when the user presses
        // "Link".
        std::string id;
        {
            Tables db(s, false);
            Table& t = db.get("qdb320");
            id = db.appendId(t, database::table("qdb320"));
            if (!id.empty()) db.done(t);
        }
        if (id.empty()) {
            s.kit->message("Referring Source", "The referring source table is in use; no source was added.");
            return;
        }
        CTLD06401(s, id);
        reload();
    });
    dlg.button(330, 10, "Sort by Name", [&] {
        order = 2;
        load();
        list.refresh();
    });
    dlg.button(330, 140, "Sort by ID", [&] {
        order = 1;
        load();
        list.refresh();
    });
    // The list is first put in the order of the search, then walked from the top. A name matches
    // on its beginning, so "SMI" stops at the first SMITH; an id has to match in full. Without a
    // match the first row becomes current.
    auto seek = [&](const std::string& want, bool byName) {
        order = byName ? 2 : 1;
        load();
        list.refresh();
        for (size_t i = 0; i < all.size(); ++i) {
            const std::string key = byName ? all[i].last : all[i].id;
            if (byName ? key.compare(0, want.size(), want) == 0 : key == want) {
                list.setCurrent(i);
                return;
            }
        }
        if (!all.empty()) list.setCurrent(0);
    };
    dlg.button(330, 250, "Seek Name", [&] {
        const std::string t = locate(s, "Locate Referring Source", "Enter Last Name :");
        if (!t.empty()) seek(t, true);
    });
    dlg.button(330, 360, "Seek ID", [&] {
        std::string t = locate(s, "Locate Referring Source", "       Enter ID :");
        if (t.empty()) return;
        // Ids are searched as "RS" and six digits. "42" is filled to "000042" and looked up as
        // "RS000042"; of a longer entry the last six characters count, so "1234567" becomes
        // "RS234567".
        if (t.size() < 6) t = std::string(6 - t.size(), '0') + t;
        seek("RS" + t.substr(t.size() - 6), false);
    });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- facilities and attributes

std::string CTLD13924(Session& s, std::string_view owner, std::string_view site, char letter) {
    struct Row {
        std::string site, name;
        char letter = 'A';
    };
    // Filled once and shown in the same order, so the browse position is an index into it. Edit
    // and add do not reread it; they close the dialog instead.
    std::vector<Row> all;
    auto read = [&] {
        all.clear();
        Tables db(s, false);
        scanPrefix(db.get("qdb180"), "QDB18A", padded(owner, 8), [&](Table& t) {
            const std::string k = t.str("QDB18A");
            // The key is the owner in eight characters followed by the site in two. A blank letter
            // is read as 'A', so a selected row always yields a usable third character.
            all.push_back({k.substr(8, 2), t.trim("QDB18B"), t.str("QDB18J")[0] == ' ' ? 'A' : t.str("QDB18J")[0]});
            return true;
        });
    };
    read();
    gui::RowsSource rows;
    std::vector<std::vector<std::string>> r;
    for (const Row& x : all) r.push_back({x.name});
    rows.setRows(std::move(r));
    // The answer is three characters, site then letter, for instance "02B". It starts as the
    // received pair, so leaving by "Exit", "Edit Facility" or "Add Facility" changes nothing in
    // the claim.
    std::string result = padded(site, 2) + letter;
    gui::Dialog dlg(*s.kit, "Provider Facilities", 60, 60, 360, 560);
    dlg.say(6, 10, "Facility Name", 400);
    gui::Browse& list = dlg.browse(20, 10, 230, 480, rows);
    list.setId("Facilities");
    dlg.button(262, 10, "Select", [&] {
        if (list.empty()) return;
        const Row& x = all[list.current()];
        result = x.site + x.letter;
        dlg.end(1);
    });
    dlg.button(262, 80, "Edit Facility", [&] {
        if (list.empty()) return;
        CTLD15303(s, owner, all[list.current()].site, owner);
        dlg.end(0);
    });
    dlg.button(262, 200, "Add Facility", [&] {
        // The new number is one past the highest in use, not the first gap: sites 01, 02 and 05
        // lead to 06. The site has two characters in the key, so 99 is the last possible number.
        int high = 0;
        for (const Row& x : all) high = std::max(high, std::atoi(x.site.c_str()));
        if (high >= 99) {
            s.kit->message("Provider Facilities", "Every site number is in use.");
            return;
        }
        const std::string next = (high + 1 < 10 ? "0" : "") + std::to_string(high + 1);
        // The row has to be on file, with its key and letter, and the tables object gone before
        // the facility editor is called for it. If the append fails, `added` stays false and the
        // editor is skipped.
        bool added = false;
        {
            Tables db(s, false);
            Table& t = db.get("qdb180");
            if (db.append(t)) {
                t.put("QDB18A", padded(owner, 8) + next);
                t.put("QDB18J", "A");
                db.done(t);
                added = true;
            }
        }
        if (added) CTLD15303(s, owner, next, owner);
        dlg.end(0);
    });
    dlg.button(262, 320, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

namespace {

// Gives the facility name and, when QDB18N is filled, a second line with it in brackets and QDB18O
// after it. A site not on file gives an empty text.
std::string facilityText(Session& s, std::string_view owner, std::string_view site) {
    Tables db(s, false);
    Table& t = db.get("qdb180");
    if (!findPrefix(t, "QDB18A", padded(owner, 8) + padded(site, 2))) return {};
    std::string text = t.trim("QDB18B");
    if (!t.trim("QDB18N").empty()) text += "\n(" + t.trim("QDB18N") + ") " + t.trim("QDB18O");
    return text;
}

// The date layout follows the session's century and epoch settings, so every date field of these
// screens reads a typed year in the same way.
gui::Picture datePicture(Session& s) { return gui::Picture::date(s.sw.century, s.sw.epoch); }

// A date field bound to a Date through its stored text.
struct DateText {
    // A reference, not a copy: the Date has to outlive this object, and it changes only when
    // store() is called. Until then the edit lives in `text`.
    Date& date;
    std::string text;
    explicit DateText(Date& d) : date(d), text(d.dtos()) {}
    void store() { date = Date::fromDTOS(text); }
};

// The field and its button keep references to `value` and `c`, so both must outlive the dialog.
// The button writes the picked date into the string and then refreshes the field, which would
// otherwise go on showing the old text.
void dateField(gui::Dialog& dlg, Session& s, int row, int col, const std::string& label, std::string& value,
               const ClaimContext& c, const std::string& id) {
    gui::Get& g = dlg.get(row, col, label, value, datePicture(s));
    g.setId(id);
    // The picker button after the field's ten characters (four-digit years).
    dlg.button(row, col + static_cast<int>(label.size()) * 8 + 100, "", [&s, &value, &g, &c] {
           // The picker is an optional hook of the context; calling an empty one would throw,
           // hence the test.
           if (!c.pickDate) {
               s.kit->notAvailable("The date picker");
               return;
           }
           value = c.pickDate(Date::fromDTOS(value)).dtos();
           g.refresh();
       }, {.width = 16, .height = 16})
        .setId(id + " date");
}

}  // namespace

// Each coded attribute is shown as its table text and turned back into a letter after the dialog.
// There is no way to cancel: the dialog is not closable and offers only "Continue", so what the
// fields hold at the end always goes into `v`. Nothing is written to a table here; the form's save
// does that.
void CTLD13904(Session& s, ClaimValues& v, std::string_view owner, const ClaimContext& c) {
    // The stored value is the two-character site followed by the place letter: "01A" splits into
    // site "01" and letter 'A'. Padding to three keeps the index valid for a short or empty value.
    std::string site = padded(v.placeOfService, 3).substr(0, 2);
    std::string place = codeText("0024", letterString(padded(v.placeOfService, 3)[2]));
    std::string type = codeText("0025", letterString(v.typeOfService));
    std::string related = codeText("0016", letterString(v.relatedTo));
    std::string signatures = codeText("0020", letterString(v.signatures));
    std::string routine = codeText("0027", letterString(v.routine));
    std::string encounter = codeText("0027", letterString(v.encounter));
    std::string lab = codeText("0027", letterString(v.outsideLab));
    Decimal charges(0, 2);
    Decimal::parse(v.outsideLabCharges, charges);
    std::string chargesText = charges.str(9, 2);
    std::string resub = padded(v.resubmission, 12), ref = padded(v.originalRef, 12), local = padded(v.localUse, 48);
    // These hold the edited dates as text and point back at the fields of `v`; the loop at the end
    // of the function carries them over.
    DateText dxDate(v.diagnosisDate), prior(v.priorIllness), unFrom(v.unableFrom), unTo(v.unableTo),
        hoFrom(v.hospitalFrom), hoTo(v.hospitalTo);

    gui::Dialog dlg(*s.kit, "Claim Attributes", 20, 20, 460, 620, {.closable = false});
    dlg.say(6, 10, "Site Number: " + site, 200).setId("Site");
    gui::Say& facility = dlg.say(6, 220, facilityText(s, owner, site), 300);
    facility.setId("Facility");
    gui::Say* siteSay = dynamic_cast<gui::Say*>(dlg.find("Site"));
    dlg.button(6, 530, "Browse", [&] {
        // The letter of the place now chosen goes along with the site, so leaving the facility
        // list gives back the same pair. The padding keeps the index valid when the text has no
        // letter.
        const std::string r = CTLD13924(s, owner, site, padded(codeLetter("0024", place), 1)[0]);
        site = r.substr(0, 2);
        place = codeText("0024", r.substr(2, 1));
        siteSay->setText("Site Number: " + site);
        facility.setText(facilityText(s, owner, site));
        dlg.update();
    });
    dlg.combo(40, 10, "Place of Service:", place, codeItems("0024"), 320);
    dlg.combo(66, 10, " Type of Service:", type, codeItems("0025"), 320);
    dlg.combo(92, 10, "     Related To:", related, codeItems("0016"), 320);
    dateField(dlg, s, 118, 10, "   Diagnosis Date:", dxDate.text, c, "Diagnosis Date");
    dlg.combo(144, 10, "     Signatures:", signatures, codeItems("0020"), 320);
    dlg.combo(170, 10, "         Routine:", routine, codeItems("0027"), 120);
    dlg.combo(170, 330, "Encounter:", encounter, codeItems("0027"), 120);
    dateField(dlg, s, 196, 10, "   Prior Illness:", prior.text, c, "Prior Illness");
    dateField(dlg, s, 222, 10, "  Unable to Work:", unFrom.text, c, "Unable From");
    dateField(dlg, s, 222, 330, "", unTo.text, c, "Unable To");
    dateField(dlg, s, 248, 10, "    Hospitalized:", hoFrom.text, c, "Hospitalized From");
    dateField(dlg, s, 248, 330, "", hoTo.text, c, "Hospitalized To");
    dlg.combo(274, 10, "     Outside Lab:", lab, codeItems("0027"), 120);
    dlg.get(274, 330, "Charges:", chargesText, "@N 999999.99");
    dlg.get(300, 10, "Resubmission code:", resub);
    dlg.get(326, 10, "Original Ref. No.:", ref);
    dlg.get(352, 10, "       Local Use:", local);
    dlg.button(352, 560, "", [&] {
           const std::string id = codes::ui::CTLD35703(s, 2);
           // "?" or an empty id means that no phrase was chosen, and the local text stays as it
           // is.
           if (id == "?" || id.empty()) return;
           // The phrase is added behind the existing text with one blank between them, or without
           // the blank when the text was empty.
           local = padded(trimmed(local) + (trimmed(local).empty() ? "" : " ") + codes::CTLD35707G(s, id, 1), 48);
           dlg.update();
       }, {.width = 16, .height = 16})
        .setId("Phrase");
    dlg.button(390, 10, "Continue", [&] { dlg.end(1); });
    dlg.run();

    // A text that is not in the code table keeps the letter the claim had before, so an unmatched
    // combo text cannot blank out an attribute.
    auto letter = [](std::string_view table, const std::string& text, char fallback) {
        const std::string l = codeLetter(table, text);
        return l.empty() ? fallback : l[0];
    };
    // Site and letter are joined again in the layout they were split from: site "02" with letter
    // 'B' is stored as "02B".
    v.placeOfService = padded(site, 2) + letter("0024", place, padded(v.placeOfService, 3)[2]);
    v.typeOfService = letter("0025", type, v.typeOfService);
    v.relatedTo = letter("0016", related, v.relatedTo);
    v.signatures = letter("0020", signatures, v.signatures);
    v.routine = letter("0027", routine, v.routine);
    v.encounter = letter("0027", encounter, v.encounter);
    v.outsideLab = letter("0027", lab, v.outsideLab);
    v.outsideLabCharges = trimmed(chargesText).empty() ? "0.00" : trimmed(chargesText);
    v.resubmission = resub;
    v.originalRef = ref;
    v.localUse = local;
    // Without this step the edited dates would stay in the texts and be lost when the function
    // returns.
    for (DateText* d : {&dxDate, &prior, &unFrom, &unTo, &hoFrom, &hoTo}) d->store();
}

// ---------------------------------------------------------------- documentation, co-pay

void CTLD13905(Session& s, std::string_view invoice) {
    const std::string prefix = padded(invoice, 16) + "E";
    std::array<std::string, 4> lines;
    {
        Tables db(s, false);
        Table& t = db.get("qdb360");
        for (int n = 1; n <= 4; ++n) {
            const std::string key = prefix + std::string(3, ' ') + std::to_string(n);
            // A line without a row is shown as 72 blanks, so each field has its full width to type
            // in.
            lines[n - 1] = findExact(t, "QDB36A", key) ? t.str("QDB36B") : std::string(72, ' ');
        }
    }
    gui::Dialog dlg(*s.kit, "Claim Documentation", 60, 20, 260, 620);
    for (int n = 0; n < 4; ++n) dlg.get(10 + 26 * n, 10, lines[static_cast<size_t>(n)]).setId("Line " + std::to_string(n + 1));
    auto save = [&] {
        Tables db(s, false);
        Table& t = db.get("qdb360");
        for (int n = 1; n <= 4; ++n) {
            const std::string key = prefix + std::string(3, ' ') + std::to_string(n);
            const bool have = findExact(t, "QDB36A", key);
            // An existing row has to be locked and a missing one appended. If either fails, that
            // line is skipped and the others are still written.
            if (have ? !db.lock(t) : !db.append(t)) continue;
            t.put("QDB36A", key);
            t.put("QDB36B", lines[static_cast<size_t>(n - 1)]);
            db.done(t);
        }
        // A row with "9999" in place of the line number is added once and sorts behind the four
        // lines, whose keys have blanks at that point. A later save finds it and leaves it alone.
        const std::string end = prefix + "9999";
        if (!findExact(t, "QDB36A", end) && db.append(t)) {
            t.put("QDB36A", end);
            db.done(t);
        }
    };
    // The word or phrase chosen lands on the clipboard for pasting.
    dlg.button(130, 10, "Words", [&] { codes::ui::CTLD35703(s, 1); });
    dlg.button(130, 90, "Phrase", [&] { codes::ui::CTLD35703(s, 2); });
    // Clears the fields only. The file changes with a following "Save", which then writes blank
    // text into the rows instead of deleting them.
    dlg.button(130, 170, "Clear", [&] {
        for (std::string& l : lines) l = std::string(72, ' ');
        dlg.update();
    });
    dlg.button(130, 250, "Save", [&] {
        save();
        dlg.end(1);
    });
    dlg.button(130, 330, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD13922(Session& s, std::string_view invoice) {
    const std::string inv = padded(invoice, 10);
    // The record number of the co-pay row to change; 0 means there is none and "Continue" adds
    // one. Record numbers start at 1, so 0 is free for this.
    uint32_t found = 0;
    std::string foundKey;
    Decimal amount(0, 2);
    Date date = Date::today();
    std::string comment(24, ' ');
    int count = 0;
    {
        Tables db(s, false);
        // Invoice-level entries have "00" after the invoice number; rows with other characters
        // there are passed over. The scan does not stop at a type "C" row, so with several the
        // last one is edited.
        scanPrefix(db.get("qdb150"), "QDB15A", inv, [&](Table& t) {
            const std::string k = t.str("QDB15A");
            if (k.substr(10, 2) != "00") return true;
            if (t.str("QDB15F").substr(0, 1) == "C") {
                found = t.recno();
                foundKey = k;
                amount = t.num("QDB15E").rescaled(2);
                date = t.date("QDB15C");
                comment = t.str("QDB15D");
            }
            return true;
        });
        // The sequence counts every row of the invoice from "0001" on, line
        // payments included, as the invoice list numbers them.
        count = 0;
        // Row "0000" is not counted. With rows 0000, 0001 and 0101 the count is 2, and the search
        // for a free key starts at 3, that is "0003".
        scanPrefix(db.get("qdb150"), "QDB15A", inv, [&](Table& t) {
            if (t.str("QDB15A").substr(10) >= "0001") ++count;
            return true;
        });
    }
    std::string amountText = amount.str(10, 2);
    std::string dateText = date.dtos();
    gui::Dialog dlg(*s.kit, "Co-Pay", 100, 100, 260, 540);
    dlg.get(10, 10, "Co-Pay Amount:", amountText, "@N 9999999.99");
    dlg.get(36, 10, "Date:", dateText, datePicture(s));
    dlg.get(62, 10, "Comment:", comment);
    dlg.button(100, 10, "Continue", [&] {
        Decimal value(0, 2);
        Decimal::parse(amountText, value);
        Tables db(s, false);
        Table& t = db.get("qdb150");
        // The table was closed while the dialog was open, so the row may have changed since. It is
        // written only if it is not deleted, still has the same key and type "C", and can be
        // locked; otherwise the dialog closes and nothing is written.
        if (found) {
            t.go(found);
            if (t.deleted() || t.str("QDB15A") != foundKey || t.str("QDB15F").substr(0, 1) != "C" || !db.lock(t)) {
                dlg.end(1);
                return;
            }
        } else {
            // The next sequence, passing over one already on file.
            // Invoice-level entries hold "00" + two digits: a 100th would
            // take the key of a line.
            int n = count + 1;
            // Number 3 gives the invoice followed by "0003". The zero in front of one digit keeps
            // the key at a fixed width and the entries in numeric order.
            auto keyOf = [&](int k) { return inv + "00" + (k < 10 ? "0" : "") + std::to_string(k); };
            while (n <= 99 && findPrefix(t, "QDB15A", keyOf(n))) ++n;
            if (n > 99) {
                s.kit->message("Co-Pay", "This invoice has no room for another payment entry.");
                dlg.end(1);
                return;
            }
            const std::string key = keyOf(n);
            if (!db.append(t)) {
                dlg.end(1);
                return;
            }
            t.put("QDB15A", key);
            t.put("QDB15F", "C");
        }
        // Date, comment and amount are written for an old and a new row alike; the key and the
        // type are set only when the row is new.
        t.put("QDB15C", Date::fromDTOS(dateText));
        t.put("QDB15D", comment);
        t.put("QDB15E", value);
        db.done(t);
        dlg.end(1);
    });
    dlg.run();
}

// ---------------------------------------------------------------- line remittance

void CTLD13925E(Session& s, std::string_view person, std::string_view coverage, int line, int mode,
                std::string_view claimLineKey) {
    (void)line;
    (void)mode;
    // These texts stay on screen when the coverage, its carrier or the order cannot be found, so a
    // failed look-up shows in the dialog and does not stop it.
    std::string carrierName = "Carrier Error", order = "Error";
    Decimal billed(0, 2), allowed(0, 2), paid(0, 2);
    {
        Tables db(s, false);
        Table& cov = db.get("qdb060");
        // The carrier name takes two steps: the coverage row gives the carrier id in QDB06C, and
        // that id finds the name in qdb100.
        if (findExact(cov, "QDB06A", coverage)) {
            Table& car = db.get("qdb100");
            if (findExact(car, "QDB10A", cov.str("QDB06C"))) carrierName = car.trim("QDB10B");
        }
        // One coverage can have rows for several persons, so the scan goes on until the first
        // eight characters of QDB07B match. The ninth is the order letter, with 'B' as the first:
        // 'C' gives index 1, "Secondary". Another letter leaves "Error".
        scanPrefix(db.get("qdb070"), "QDB07A", padded(coverage, 10), [&](Table& t) {
            const std::string b = t.str("QDB07B");
            if (b.substr(0, 8) != padded(person, 8)) return true;
            static const char* const names[] = {"Primary", "Secondary", "Tertiary", "Quadinary"};
            const char o = b.size() > 8 ? b[8] : ' ';
            if (o >= 'B' && o <= 'E') order = names[o - 'B'];
            return false;
        });
        // "Add" passes an empty key because no claim line belongs to it yet; the three amounts
        // then stay at 0.00.
        if (!claimLineKey.empty()) {
            Table& cl = db.get("qdb230");
            if (findPrefix(cl, "QDB23A", claimLineKey)) {
                billed = cl.num("QDB23F").rescaled(2);
                allowed = cl.num("QDB23G").rescaled(2);
                paid = cl.num("QDB23H").rescaled(2);
            }
        }
    }
    std::string accept = codeText("0027", "A");
    gui::Dialog dlg(*s.kit, "Procedure Line Reconciliation", 80, 80, 300, 560);
    dlg.say(10, 10, "Carrier : " + carrierName, 460).setId("Carrier");
    dlg.say(26, 10, "Coverage Order : " + order, 460).setId("Order");
    dlg.say(42, 10, "Billed Amount : " + billed.str(), 460).setId("Billed");
    dlg.say(58, 10, "Allowed Amount : " + allowed.str(), 460).setId("Allowed");
    dlg.say(74, 10, "Paid Amount : " + paid.str(), 460).setId("Paid");
    dlg.combo(96, 10, "Accept Assignment :", accept, codeItems("0027"), 120);
    // What a posted line remittance should record is not defined: "Post"
    // closes the dialog as "Exit" does and records nothing.
    dlg.button(140, 10, "Post", [&] { dlg.end(1); });
    dlg.button(140, 90, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// Shows the first row of the invoice in qdb230 that belongs to procedure line `line`. Its key also
// leads to the coverage, which the detail dialog needs for carrier and order.
void CTLD13925(Session& s, std::string_view person, std::string_view invoice, int line) {
    const std::string inv = padded(invoice, 10);
    std::string key, coverage, text = "None on file";
    {
        Tables db(s, false);
        scanPrefix(db.get("qdb230"), "QDB23A", inv, [&](Table& t) {
            if (std::atoi(t.str("QDB23B").substr(2, 2).c_str()) != line) return true;
            key = t.str("QDB23A");
            text = key.substr(10, 8) + "  " + key.substr(18, 12) + "  " + t.str("QDB23B");
            Table& bc = db.get("qdb220");
            // The qdb220 key has the same parts in another order: the eight and the twelve
            // characters that follow the invoice here come first there, and the invoice comes
            // last. If no such row exists, `coverage` stays empty.
            if (findPrefix(bc, "QDB22A", key.substr(10, 8) + key.substr(18, 12) + inv)) coverage = bc.str("QDB22E");
            return false;
        });
    }
    gui::RowsSource rows = gui::RowsSource::lines({text});
    gui::Dialog dlg(*s.kit, "Line Rimittance Information", 60, 60, 260, 560);
    dlg.browse(10, 10, 120, 480, rows).setId("Remittance");
    // With "None on file" in the list `key` is empty, and the button does nothing.
    dlg.button(150, 10, "Select", [&] {
        if (!key.empty()) CTLD13925E(s, person, coverage, line, 1, key);
    });
    dlg.button(150, 90, "Add", [&] {
        // The texts are built in the order of `en`, so the position in the browse is also the
        // index of the coverage.
        const std::vector<EnrollmentRow> en = patientCoverages(s, person);
        std::vector<std::string> texts;
        for (const EnrollmentRow& e : en) texts.push_back(e.text);
        gui::RowsSource covRows = gui::RowsSource::lines(texts);
        gui::Dialog pick(*s.kit, "Select Coverage", 80, 40, 400, 620);
        pick.say(6, 10, "Order      Carrier                         Guarantor", 560);
        gui::Browse& list = pick.browse(20, 10, 230, 560, covRows);
        list.setId("Coverages");
        std::string chosen;
        pick.button(262, 10, "Select", [&] {
            if (list.empty()) return;
            chosen = en[list.current()].coverage;
            pick.end(1);
        });
        pick.button(262, 90, "Exit", [&] { pick.end(0); });
        pick.run();
        // The detail dialog opens only after the picker has ended, and only if a coverage was
        // chosen; "Exit" leaves `chosen` empty.
        if (!chosen.empty()) CTLD13925E(s, person, chosen, line, 2, {});
    });
    dlg.button(150, 160, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// ---------------------------------------------------------------- line dialogs

namespace {

// CTLD13900H: the four modifiers of a line.
void modifiersDialog(Session& s, std::array<std::string, 4>& mods) {
    // The fields edit a copy. "Continue" brings it back trimmed, and closing the dialog in another
    // way leaves the line's modifiers as they were.
    std::array<std::string, 4> text;
    for (size_t j = 0; j < 4; ++j) text[j] = padded(mods[j], 2);
    gui::Dialog dlg(*s.kit, "Procedure Line Modifiers", 120, 160, 230, 460);
    for (size_t j = 0; j < 4; ++j)
        dlg.get(10, 10 + 70 * static_cast<int>(j), text[j], "XX").setId("Modifier " + std::to_string(j + 1));
    dlg.button(50, 10, "Continue", [&] {
        for (size_t j = 0; j < 4; ++j) mods[j] = trimmed(text[j]);
        dlg.end(1);
    });
    dlg.run();
}

// The pointer text of a diagnosis number (code table 0048).
std::string pointerText(int dx) {
    if (dx > 4) return "DX" + std::to_string(dx);   // a diagnosis past DX4, filed on the item list
    // The number becomes a letter of the table: 0 gives 'A' for a line without a link, 1 gives 'B'
    // and 4 gives 'E'. A negative number is treated as 0.
    return codeText("0048", letterString(static_cast<char>('A' + std::clamp(dx, 0, 4))));
}

}  // namespace

// Edits the extra information of one line on copies and joins it again on "Continue". A line
// without a diagnosis opens nothing and returns an empty string. With form type 'A' the fields can
// be typed in, but the line does not take them over.
std::string CTLD13920(Session& s, ClaimLine& l, const std::array<std::string, 4>& dx, const ClaimContext& c,
                      std::string_view person, std::string_view invoice, int line, char formType) {
    if (l.dx == 0) return {};
    // The attributes are one text of twenty characters: four diagnosis flags, then two each for
    // EPSDT, emergency and COB, nine for local use, and one last character that is only carried
    // along.
    l.attributes = padded(l.attributes, 20);
    // A flag is 'B' for a supporting diagnosis and 'A' otherwise; blanks become 'A' here. This
    // changes the line itself, so it remains even when the dialog is closed without "Continue".
    for (int k = 0; k < 4; ++k)
        if (l.attributes[k] == ' ') l.attributes[k] = 'A';
    // The fifteenth character of the settings chooses the extra screen. Settings that are too
    // short count as 'A', which offers none.
    const char option = c.isysini.size() >= 15 ? c.isysini[14] : 'A';
    const std::string optionName = option == 'B' ? "DME" : option == 'C' ? "Ambulance" : option == 'D' ? "Anesthesia"
                                   : option == 'E' ? "Chiropractic" : "";
    std::string supplement = padded(l.supplement, 200);
    // For the ambulance option the first character of the supplement is set to '1' before the
    // screen opens. It is set in the copy and reaches the line only if "Continue" keeps the
    // changes.
    if (option == 'C') supplement[0] = '1';
    std::string flags = l.attributes.substr(0, 4);
    std::string epsdt = l.attributes.substr(4, 2), emergency = l.attributes.substr(6, 2), cob = l.attributes.substr(8, 2),
                local = l.attributes.substr(10, 9);

    gui::Dialog dlg(*s.kit, "Additional Procedure Line Information", 40, 40, 330, 600);
    dlg.get(10, 10, "EPSDT Family Plan:", epsdt, "XX");
    dlg.get(34, 10, "        Emergency:", emergency, "XX");
    dlg.get(58, 10, "              COB:", cob, "XX");
    dlg.get(82, 10, "        Local Use:", local, "XXXXXXXXX");
    dlg.say(112, 10, "Supporting Diagnosis", 300);
    std::array<gui::Say*, 4> states{};
    // The order of the tests matters: the linked diagnosis is always "Primary Diagnosis" whatever
    // its flag says, and a diagnosis without a code is "Not Applicable" before its flag is looked
    // at.
    auto stateText = [&](int k) -> std::string {
        if (k + 1 == l.dx) return "Primary Diagnosis";
        if (trimmed(dx[static_cast<size_t>(k)]).empty()) return "Not Applicable";
        return flags[static_cast<size_t>(k)] == 'B' ? "Supporting Diagnosis" : "Available";
    };
    for (int k = 0; k < 4; ++k) {
        const int row = 130 + 22 * k;
        const std::string name = "DX" + std::to_string(k + 1);
        dlg.say(row, 10, name + ": " + padded(dx[static_cast<size_t>(k)], 8), 120);
        states[static_cast<size_t>(k)] = &dlg.say(row, 140, stateText(k), 220);
        states[static_cast<size_t>(k)]->setId(name + " Status");
        // Only a diagnosis that has a code and is not the primary one can be marked as supporting,
        // so the others get no button. `k` is captured by value because the loop variable is gone
        // when the button is pressed.
        if (k + 1 != l.dx && !trimmed(dx[static_cast<size_t>(k)]).empty())
            dlg.button(row, 380, "-", [&, k] {
                   const bool yes = s.kit->yesNo("Additional Diagnosis Association",
                                                 "Diagnosis " + trimmed(dx[static_cast<size_t>(k)]) +
                                                     " is a supporting diagnosis?",
                                                 false);
                   flags[static_cast<size_t>(k)] = yes ? 'B' : 'A';
                   states[static_cast<size_t>(k)]->setText(stateText(k));
               })
                .setId(name + " Support");
    }
    // Stays false unless "Continue" is pressed on a form other than type 'A', so closing the
    // dialog drops the edits.
    bool keep = false;
    dlg.button(230, 10, "Continue", [&] {
        keep = formType != 'A';
        dlg.end(1);
    });
    if (formType != 'A') {
        dlg.button(230, 100, "Remittance", [&] { CTLD13925(s, person, invoice, line); });
        // `optionName` is empty for 'A' and for unknown letters; the button appears only for the
        // four named options.
        if (option != 'A' && !optionName.empty())
            dlg.button(230, 200, optionName, [&] {
                if (!c.optionScreen) {
                    s.kit->notAvailable("The " + optionName + " screen");
                    return;
                }
                supplement = padded(c.optionScreen(supplement), 200);
            });
    }
    dlg.run();
    if (keep) {
        // The parts must be joined in the order and widths they were cut with: 4 + 2 + 2 + 2 + 9 +
        // 1 = 20. A different width would shift all the parts behind it the next time the line is
        // opened.
        l.attributes = flags + padded(epsdt, 2) + padded(emergency, 2) + padded(cob, 2) + padded(local, 9) +
                       l.attributes.substr(19, 1);
        l.supplement = supplement;
    }
    return l.attributes;
}

// ---------------------------------------------------------------- the form

namespace {

// The blanks at the end separate the title from "(Invoice:", which the form adds directly behind
// it.
const char* modeTitle(int mode) {
    switch (mode) {
    case 1: return "Type 1 Claim Screen    ";
    case 2: return "Carrier Batch Entry Claim Screen    ";
    case 3:
    case 5: return "Encounter Screen    ";
    case 4: return "Claim Processor Claim Screen    ";
    default: return "Error";
    }
}

// The values the reprint compares (CTLD13900A).
std::string snapshot(const ClaimValues& v) {
    // Puts the claim's values into one string, so that two states can be compared with a single
    // test. Codes, modifiers and attributes are padded because the form trims and pads them on the
    // way to the screen and back; a blank at the end must not count as a change. The marks after
    // numbers of varying length keep neighbouring values apart.
    std::string t;
    for (const std::string& d : v.dx) t += padded(d, 7) + "|";
    for (const ClaimLine& l : v.lines) {
        t += padded(l.code, 5) + l.from.dtos() + l.to.dtos() + std::to_string(l.dx) + l.fee.str() + "/" +
             std::to_string(l.units) + "|";
        for (const std::string& m : l.modifiers) t += padded(m, 2);
        t += padded(l.attributes, 20) + padded(l.supplement, 200) + "|";
    }
    t += v.placeOfService + v.typeOfService + v.relatedTo + v.signatures + v.routine + v.encounter + v.outsideLab +
         v.outsideLabCharges + "|" + v.localUse + v.resubmission + v.originalRef + v.referring + v.preauth +
         v.diagnosisDate.dtos() + v.priorIllness.dtos() + v.unableFrom.dtos() + v.unableTo.dtos() +
         v.hospitalFrom.dtos() + v.hospitalTo.dtos();
    return t;
}

// CTLD13900G: the batch of the invoice's open batch-claim row.
std::string openBatch(Session& s, std::string_view invoice) {
    // Index 3 is searched by invoice and "A". The batch is the twelve characters after the first
    // eight of the row's key. No such row gives an empty string, which "Reprint Form" takes as a
    // claim already complete.
    Tables db(s, false);
    Table& t = db.get("qdb220", 3);
    return t.seek(padded(invoice, 10) + "A") && !t.eof() ? t.str("QDB22A").substr(8, 12) : std::string();
}

// CTLD13900F mode 1: the carrier of the batch's first batch-carrier row.
std::string batchCarrier(Session& s, std::string_view batch) {
    Tables db(s, false);
    Table& t = db.get("qdb210");
    // A batch key is the batch in twelve characters and the carrier in eight. If none is found,
    // "?" with seven blanks keeps the eight characters that the next screen's code needs.
    return findPrefix(t, "QDB21A", batch) ? t.str("QDB21A").substr(12, 8) : std::string("?" + std::string(7, ' '));
}

// 'B' is the answer without an institution, for one that is not on file and for one with a blank
// type. Only a stored 'A' brings up the institutional form.
char formTypeOf(Session& s, std::string_view institution) {
    if (!given(institution)) return 'B';
    Tables db(s, false);
    Table& t = db.get("qdb260");
    if (!findExact(t, "QDB26A", institution)) return 'B';
    const char k = t.str("QDB26K")[0];
    return k == ' ' ? 'B' : k;
}

// The grid's text for one line.
struct RowText {
    // The input fields are bound to these strings and not to the claim lines. The vector of lines
    // can therefore grow or be replaced while the dialog is open without leaving a field on freed
    // memory.
    std::string from, to, code, modifier, pointer, charges, units, revenue;
};

// Holds a claim in two shapes: the values in `v_` and the texts on screen in `rows_` and `dx_`.
// store() carries the texts into the values and show() goes the other way. An action that uses the
// values calls store() first, or typed text is missed, and show() after changing what the grid
// displays, or the old text stays and the next store() writes it back.
class ClaimForm {
public:
    // The result is preset to the code for leaving the form, so closing the window without a
    // button acts like "Exit". With return screen "273" it is "273139273".
    ClaimForm(Session& s, ClaimValues& v, const ClaimContext& c, int mode, std::string ret)
        : s_(s), v_(v), c_(c), mode_(mode), ret_(std::move(ret)), result_(ret_ + "139" + ret_) {
        ud_ = shell::readUserDefaults(s, c.systemId);
        // The number of lines is rounded up to full pages of six, at least one: 0 lines give 6, 6
        // stay 6, and 7 give 12.
        size_t n = std::max(kRows, v_.lines.size());
        n = (n + kRows - 1) / kRows * kRows;
        v_.lines.resize(n);
        for (size_t k = 0; k < 4; ++k) dx_[k] = padded(v_.dx[k], 6);
        // Taken after the lines are filled up and before any editing, so the blank lines added
        // above are part of both sides of the comparison.
        snapshot_ = snapshot(v_);
    }

    std::string run(const std::string& title, const std::string& statusText);
    // The institutional form (form type "A") on the same values and save chain.
    std::string runInstitutional(const std::string& title, const std::string& statusText);

private:
    // The reference becomes invalid when `v_.lines` is resized or replaced, which "Next Lines" and
    // the save chain do. Do not hold it across those.
    ClaimLine& line(size_t r) { return v_.lines[page_ * kRows + r]; }
    size_t pages() const { return v_.lines.size() / kRows; }
    void store();
    void show();
    void syncDx() {
        for (size_t k = 0; k < 4; ++k) v_.dx[k] = trimmed(dx_[k]);
    }
    void showDx() {
        for (size_t k = 0; k < 4; ++k) dx_[k] = padded(v_.dx[k], 6);
    }
    void derive(ClaimLine& l);
    void pickProcedure(size_t r);
    // Row r's dates with their pickers, procedure code with `pick`, modifier
    // and the modifiers button (both claim forms).
    void serviceCells(gui::Dialog& dlg, size_t r, std::function<void()> pick);
    // The line count and the paging buttons under the grid.
    void lineButtons(gui::Dialog& dlg);
    // "Cancel" (removes an invoice not yet past release) and "Referral" on
    // button row `row` (both claim forms).
    void cancelAndReferral(gui::Dialog& dlg, int row);
    void pickInstitutional(size_t r);
    void linkDialog(size_t r);
    void saveChain(bool release, bool print);
    bool showCheck(const CheckResult& r);
    void reorder();

    // The form owns none of these three; the caller has to keep session, values and context alive
    // while it runs. Edits go straight into the caller's values.
    Session& s_;
    ClaimValues& v_;
    const ClaimContext& c_;
    int mode_;
    // `ret_` is the screen to go back to, and `result_` the navigation code that run() hands out
    // when the dialog has ended.
    std::string ret_, result_;
    shell::UserDefaults ud_;
    std::array<std::string, 4> dx_;
    std::array<RowText, kRows> rows_;
    size_t page_ = 0;
    std::string snapshot_;
    // Set only while a dialog is running. show() tests it, so it can also be called when there is
    // nothing to repaint.
    gui::Dialog* dlg_ = nullptr;
    gui::Say* pageSay_ = nullptr;
    std::string preauth1_, preauth2_;
};

// Takes over only the six rows of the current page, so it has to run before `page_` changes. The
// pointer is not read back: that field is read-only, and the link is changed in the line itself.
void ClaimForm::store() {
    syncDx();
    for (size_t r = 0; r < kRows; ++r) {
        ClaimLine& l = line(r);
        const RowText& t = rows_[r];
        l.from = Date::fromDTOS(t.from);
        l.to = Date::fromDTOS(t.to);
        l.code = trimmed(t.code);
        l.modifiers[0] = trimmed(t.modifier);
        // The professional form has no revenue field, but show() loads this text from the line all
        // the same, so the value comes back here unchanged.
        l.additional = padded(t.revenue, 4);
        Decimal fee(0, 2);
        // A charge or a unit count that cannot be read as a number leaves the line's earlier value
        // in place, and the next show() brings it back on screen.
        if (Decimal::parse(t.charges, fee)) l.fee = fee.rescaled(2);
        Decimal units(0, 0);
        if (Decimal::parse(t.units, units)) l.units = static_cast<int>(units.toInt());
    }
}

void ClaimForm::show() {
    showDx();
    for (size_t r = 0; r < kRows; ++r) {
        const ClaimLine& l = line(r);
        RowText& t = rows_[r];
        t.from = l.from.dtos();
        t.to = l.to.dtos();
        t.code = padded(l.code, 5);
        t.modifier = padded(l.modifiers[0], 2);
        t.revenue = padded(l.additional, 4);
        t.pointer = pointerText(l.dx);
        t.charges = l.fee.str(8, 2);
        t.units = std::to_string(l.units);
        // Units are right-aligned in three characters: 5 becomes "  5". The min keeps the unsigned
        // subtraction from wrapping around when the number has more than three digits.
        t.units = std::string(3 - std::min<size_t>(3, t.units.size()), ' ') + t.units;
    }
    if (pageSay_)
        pageSay_->setText("Lines " + std::to_string(page_ * kRows + 1) + "-" + std::to_string(page_ * kRows + kRows) +
                          " of " + std::to_string(v_.lines.size()));
    if (dlg_) dlg_->update();
}

// Steps 4-5 of the procedure pick: charges, units and dates.
void ClaimForm::derive(ClaimLine& l) {
    // A line without a diagnosis link carries no charge and no dates, so removing the link also
    // clears them.
    if (l.dx == 0) {
        l.fee = Decimal(0, 2);
        l.from = l.to = Date();
        return;
    }
    // Only what is missing is filled in from the fee table. With 2 units and a zero fee the fee
    // comes from the table and the 2 units stay; a fee typed by the user is not replaced.
    if (l.fee.isZero() || l.units == 0) {
        const Fee f = feeOf(s_, v_.provider, l.code);
        if (f.found && l.fee.isZero()) l.fee = f.fee;
        if (f.found && l.units == 0) l.units = f.units;
    }
    // The first date falls back to the user's default service date and the second copies the
    // first, so the order of these two lines matters.
    if (l.from.empty()) l.from = ud_.serviceDate;
    if (l.to.empty()) l.to = l.from;
}

// The steps build on each other: DX1 is asked for if the claim has none, the line is linked to it,
// the code is chosen, and derive() fills in the rest. If DX1 is still empty after the first step,
// the line stays unlinked and derive() clears its charge and dates.
void ClaimForm::pickProcedure(size_t r) {
    store();
    ClaimLine& l = line(r);
    if (v_.dx[0].empty()) v_.dx[0] = trimmed(CTLD13901(s_, v_.dx[0], 99));
    // A line that is not linked yet goes to DX1; a line already linked
    // keeps its diagnosis.
    if (!v_.dx[0].empty() && l.dx == 0) l.dx = 1;
    l.code = trimmed(CTLD13902(s_, l.code, 1, "B"));
    derive(l);
    show();
}

// The pick button of an institutional line: the case's principal diagnosis,
// the revenue code, the link to DX1, the procedure, then charges, units and
// dates as on the professional form.
void ClaimForm::pickInstitutional(size_t r) {
    // Takes DX1 from the case each time and overwrites the claim's own, and links the line to it
    // again, where the professional form leaves an existing link alone. If the case gives no
    // diagnosis, the claim's DX1 and the link stay.
    store();
    ClaimLine& l = line(r);
    const std::string dx1 = trimmed(CTLD13927A(s_, v_.caseId));
    l.additional = padded(trimmed(CTLD13928(s_, l.additional, trimmed(v_.caseId))), 4);
    if (!dx1.empty()) {
        v_.dx[0] = dx1;
        l.dx = 1;
    }
    // Without a case no procedure is picked and the code is emptied. The revenue code above is
    // kept, as its picker hands it back when there is no case id.
    if (trimmed(v_.caseId).empty())
        l.code.clear();
    else
        l.code = trimmed(CTLD13902(s_, l.code, 1, "B"));
    derive(l);
    show();
}

void ClaimForm::linkDialog(size_t r) {
    store();
    ClaimLine& l = line(r);
    const size_t n = page_ * kRows + r + 1;
    int chosen = l.dx;
    // Tells a choice from "Exit". The value of `chosen` cannot do that, because the user may press
    // the button of the diagnosis that is already linked.
    bool acted = false;
    {
        gui::Dialog dlg(*s_.kit, "DX Code Link", 60, 40, 330, 600);
        dlg.say(6, 10, "Procedure Line " + std::to_string(n), 400);
        dlg.say(20, 10, "Procedure Code : " + l.code, 400);
        // The claim holds four diagnosis codes here; for a link beyond DX4 the number is shown
        // without a code.
        dlg.say(34, 10,
                l.dx == 0 ? std::string("Current procedure is not linked to a Diagnosis")
                          : "Current link to DX" + std::to_string(l.dx) + " Diagnosis Code:" + (l.dx <= 4 ? v_.dx[static_cast<size_t>(l.dx - 1)] : std::string()),
                500)
            .setId("Current");
        int row = 56;
        for (int k = 1; k <= 4; ++k) {
            const std::string code = v_.dx[static_cast<size_t>(k - 1)];
            // A diagnosis without a code gets no button, and the row moves on only after a shown
            // one, so the buttons follow each other without gaps.
            if (code.empty()) continue;
            dlg.button(row, 10, code, [&, k] {
                chosen = k;
                acted = true;
                dlg.end(1);
            }, {.width = 80});
            dlg.say(row, 100, diagnosisText(s_, code), 420);
            row += 24;
        }
        dlg.button(row + 10, 10, "Remove Procedure Line", [&] {
            chosen = 0;
            acted = true;
            dlg.end(1);
        });
        dlg.button(row + 10, 220, "Exit", [&] { dlg.end(0); });
        dlg.run();
    }
    if (!acted) {
        show();
        return;
    }
    // The new link is set before the picker opens because it also chooses the label: a link to DX3
    // shows "Third Procedure". Removing the line empties its code, and derive() then clears charge
    // and dates.
    l.dx = chosen;
    if (l.dx == 0) {
        l.code.clear();
    } else {
        l.code = trimmed(CTLD13902(s_, l.code, l.dx, "B"));
    }
    derive(l);
    show();
}

// Result 1 is an error that stops the save; a message of the analyser alone is shown and lets it
// go on. With neither, no dialog opens.
bool ClaimForm::showCheck(const CheckResult& r) {
    if (r.result != 1 && !r.analyser) return true;
    std::string analysis;
    if (r.analyser) {
        forms::AnalyserLine a;
        a.carrier = primaryCarrierOf(s_, v_.person);
        for (size_t k = 0; k < 4; ++k) a.dx[k] = v_.dx[k];
        // The analysis looks at the first line with a procedure code only. Its pointer goes along
        // when it is one of DX1 to DX4, otherwise as 0.
        for (const ClaimLine& l : v_.lines)
            if (!trimmed(l.code).empty()) {
                a.procedure = l.code;
                a.pointer = l.dx <= 4 ? l.dx : 0;
                break;
            }
        analysis = forms::CTLD36800A(s_, 1, a);
    }
    gui::Dialog dlg(*s_.kit, r.analyser ? "Claim Analizer" : "Claim Error", 80, 30, 360, 610);
    dlg.say(6, 10, r.result == 1 ? "This claim contains the following error:" : "This claim contains the analysis :", 500);
    dlg.say(24, 10, r.line1, 540).setId("Message 1");
    dlg.say(38, 10, r.line2, 540).setId("Message 2");
    if (r.analyser) dlg.memo(60, 10, 150, 540, analysis, true);
    dlg.button(230, 10, "Continue", [&] { dlg.end(1); });
    dlg.run();
    return r.result != 1;
}

// "Save", "Release" and "Print Form".
void ClaimForm::saveChain(bool release, bool print) {
    store();
    const CheckResult r = CTLD13912(s_, c_.isysini, v_);
    showCheck(r);
    if (r.result == 1) return;
    // The claim is written from a copy that the writer may change. `v_` keeps its values for the
    // calls that follow and takes over the copy only at the end.
    ClaimValues written = v_;
    CTLD13907(s_, r.result, written,
              [&](const std::string& title, const std::string& text) { s_.kit->message(title, text); });
    // Both branches use the user's billing date; the release also hands over the
    // pre-authorization. The step after them runs for both.
    if (release)
        CTLD13911(s_, r.result, v_.invoice, v_.person, v_.preauth, ud_.billingDate);
    else
        CTLD13910(s_, r.result, v_.invoice, v_.person, ud_.billingDate);
    CTLD13909(s_, c_.isysini, r.result, v_.invoice);
    // The form goes on with the lines as filed (new keys, dropped lines gone).
    size_t n = std::max(kRows, written.lines.size());
    n = (n + kRows - 1) / kRows * kRows;
    written.lines.resize(n);
    v_ = std::move(written);
    // Fewer lines may come back than were on screen. If page index 2 was open and six lines
    // remain, there is one page and the index drops to 0.
    page_ = std::min(page_, pages() - 1);
    show();
    if (print) result_ = "254139" + ret_;
    // Only result 0 closes the form. Any other result that gets this far leaves it open on the
    // saved lines, and for that reason "Exit" sets the return code anew.
    if (r.result == 0) dlg_->end(1);
}

// CTLD13906 reads the return screen from characters 4 to 6 of this code. Its answer is not used,
// because the buttons set `result_` themselves.
void ClaimForm::reorder() { CTLD13906(s_, "139" + ret_ + ret_, v_.invoice, v_.person); }

void ClaimForm::serviceCells(gui::Dialog& dlg, size_t r, std::function<void()> pick) {
    const int row = 180 + 20 * static_cast<int>(r);
    const std::string n = std::to_string(r + 1);
    RowText& t = rows_[r];
    // One helper serves both date columns; the member pointer says which text of the row it works
    // on. The button's action copies `r` and `field`, since it runs long after this function has
    // returned.
    auto dateButton = [&, r](std::string RowText::*field, const std::string& id, int col) {
        dlg.button(row, col, "", [this, r, field] {
               if (!c_.pickDate) {
                   s_.kit->notAvailable("The date picker");
                   return;
               }
               // The first store() saves what was typed elsewhere on the page. The second carries
               // the picked date into the line, because show() rebuilds the texts from the lines
               // and would otherwise undo the pick.
               store();
               rows_[r].*field = c_.pickDate(Date::fromDTOS(rows_[r].*field)).dtos();
               store();
               show();
           }, {.width = 16, .height = 16})
            .setId(id);
    };
    // Dates with four-digit years: each date field has room for ten characters.
    dlg.get(row, 6, t.from, datePicture(s_)).setId("From " + n);
    dateButton(&RowText::from, "From " + n + " date", 98);
    dlg.get(row, 116, t.to, datePicture(s_)).setId("To " + n);
    dateButton(&RowText::to, "To " + n + " date", 208);
    dlg.get(row, 228, t.code, "XXXXX").setId("Code " + n);
    dlg.button(row, 280, "-", std::move(pick), {.width = 16, .height = 16}).setId("Procedure " + n);
    dlg.get(row, 298, t.modifier, "XX").setId("Modifier " + n);
    // The first modifier can be edited in the grid and in the dialog. Storing before and showing
    // after keeps the two the same.
    dlg.button(row, 328, "-", [this, r] {
           store();
           modifiersDialog(s_, line(r).modifiers);
           show();
       }, {.width = 16, .height = 16})
        .setId("Modifiers " + n);
}

void ClaimForm::cancelAndReferral(gui::Dialog& dlg, int row) {
    dlg.button(row, 6, "Cancel", [this, &dlg] {
        // The status is read from file at the moment of the click, not taken from `v_.status`, so
        // a claim that has moved on while the form was open is refused.
        if (!beforeProcessing(invoiceStatus(s_, v_.invoice))) {
            s_.kit->message("Cancel", "This claim has gone past a RELEASED status.");
            return;
        }
        if (!s_.kit->yesNo("WARNING: Remove Invoice From System", "Cancel this invoice?", false)) return;
        CTLD13918(s_, v_.invoice, v_.person);
        result_ = ret_ + "139" + ret_;
        dlg.end(1);
    });
    dlg.button(row, 82, "Referral", [this] {
        store();
        // "?" stands for no referring source in the claim, while the picker works with blanks. The
        // value is translated on the way in and on the way back.
        const std::string id = CTLD13903(s_, v_.referring == "?" ? std::string(8, ' ') : v_.referring, 1);
        v_.referring = trimmed(id).empty() ? "?" : trimmed(id);
    });
}

void ClaimForm::lineButtons(gui::Dialog& dlg) {
    // Every line of the invoice is carried; the grid shows six at a time.
    pageSay_ = &dlg.say(302, 6, "", 200);
    pageSay_->setId("Lines");
    dlg.button(300, 220, "Previous Lines", [this] {
           store();
           if (page_ > 0) --page_;
           show();
       }).enableIf([this] { return page_ > 0; });
    dlg.button(300, 400, "Next Lines", [this] {
        store();
        // On the last page a full page of blank lines is added first, so that the new page index
        // has lines behind it. store() has already run by then, on the page being left.
        if (page_ + 1 == pages()) v_.lines.resize(v_.lines.size() + kRows);
        ++page_;
        show();
    });
}

// Builds the professional form, fills it once with show() and runs it. The status is taken when
// the form opens and decides for the whole run which buttons are visible.
std::string ClaimForm::run(const std::string& title, const std::string& statusText) {
    gui::Dialog dlg(*s_.kit, title + "(Invoice:" + v_.invoice + ")    Status:" + statusText, 0, 0, 390, 630);
    dlg_ = &dlg;
    const char status = v_.status;
    const bool early = beforeProcessing(status);
    const Date today = Date::today();
    for (int n = 1; n <= 7; ++n) dlg.say(4 + 14 * (n - 1), 6, patientLine(s_, v_.person, n), 600);
    preauth1_ = CTL27904(s_, v_.preauth, 2, today);
    preauth2_ = CTL27904(s_, v_.preauth, 3, today);
    gui::Say& pa1 = dlg.say(104, 6, preauth1_, 290);
    gui::Say& pa2 = dlg.say(104, 300, preauth2_, 290);
    pa1.setId("Pre Authorization 1");
    pa2.setId("Pre Authorization 2");
    // The claim holds the id while the two texts show what belongs to it, so both have to be
    // looked up again after the choice.
    dlg.button(104, 600, "-", [&] {
           store();
           v_.preauth = padded(CTLD27900(s_, v_.person, v_.preauth, v_.invoice, Date::today()), 8);
           pa1.setText(CTL27904(s_, v_.preauth, 2, Date::today()));
           pa2.setText(CTL27904(s_, v_.preauth, 3, Date::today()));
       }, {.width = 16, .height = 16})
        .setId("Pre Authorization");

    for (int k = 0; k < 4; ++k) {
        const int col = 6 + 150 * k;
        const std::string name = "DX" + std::to_string(k + 1);
        // `k` counts from 0, the picker's label from 1: the button "DX2" works on index 1 and
        // opens with "Secondary Diagnosis". The same code can also be typed into the field beside
        // it.
        dlg.button(122, col, name, [this, k] {
            store();
            v_.dx[static_cast<size_t>(k)] = trimmed(CTLD13901(s_, v_.dx[static_cast<size_t>(k)], k + 1));
            show();
        }, {.width = 36});
        dlg.get(122, col + 42, dx_[static_cast<size_t>(k)], "XXXXXX").setId(name + " Code");
    }
    const gui::Look small{.size = gui::FontSize::Small};
    dlg.say(150, 6,
            std::string("    Dates of Service   ") + std::string(12, ' ') + "Procedure           " + " Primary DX   " +
                std::string(14, ' ') + "    Add.",
            600)
        .setLook(small);
    // The encounter modes 3 and 5 call the money column "Value"; the field below is the same in
    // every mode.
    dlg.say(164, 6,
            std::string("    From              To   ") + "          Code    " + " Modifiers  " + " Code       " +
                (mode_ == 3 || mode_ == 5 ? " Value     " : " Charges   ") + " Units Info.",
            600)
        .setLook(small);
    for (size_t r = 0; r < kRows; ++r) {
        const int row = 180 + 20 * static_cast<int>(r);
        const std::string n = std::to_string(r + 1);
        RowText& t = rows_[r];
        serviceCells(dlg, r, [this, r] { pickProcedure(r); });
        dlg.button(row, 346, "-", [this, r] { linkDialog(r); }, {.width = 16, .height = 16}).setId("Link " + n);
        // Read-only because the link decides which diagnosis the line points to. It is changed
        // with the button before it or by picking a procedure.
        dlg.get(row, 364, t.pointer, {}, {.width = 3, .readOnly = true}).setId("Pointer " + n);
        dlg.get(row, 408, t.charges, "@N 99999.99").setId("Charges " + n);
        dlg.get(row, 490, t.units, "@N 999").setId("Units " + n);
        dlg.button(row, 528, "-", [this, r] {
               store();
               // The line number is worked out at the click, so it follows the page shown at that
               // time.
               CTLD13920(s_, line(r), v_.dx, c_, v_.person, v_.invoice, static_cast<int>(page_ * kRows + r + 1), 'B');
               show();
           }, {.width = 16, .height = 16})
            .setId("Info " + n);
    }
    lineButtons(dlg);

    const int b1 = 326, b2 = 352;
    dlg.button(b1, 6, "Exit", [&] {
        result_ = ret_ + "139" + ret_;
        dlg.end(0);
    });
    // Co-pay and documentation write to their own tables at once; they do not wait for "Save" and
    // are not undone by "Exit".
    dlg.button(b1, 66, "Co-Pay", [&] { CTLD13922(s_, v_.invoice); });
    // Buttons not offered for the invoice's status or the mode are hidden.
    dlg.button(b1, 142, "Save", [&] { saveChain(false, false); }).show(early);
    // Mode 2, the carrier batch entry, can save but not release from here.
    dlg.button(b1, 202, "Release", [&] { saveChain(true, false); })
        .show(early && (mode_ == 1 || mode_ == 3 || mode_ == 4 || mode_ == 5));
    dlg.button(b1, 286, "Print Form", [&] { saveChain(true, true); }).show(early && (mode_ == 4 || mode_ == 5));
    dlg.button(b1, 394, "Reprint Form", [&] {
           store();
           // The warning does not stop the reprint: the form goes on to the print screen, and the
           // changes on screen are not saved on the way.
           if (snapshot(v_) != snapshot_)
               s_.kit->message("WARNING: Changes Not Saved",
                               "In order to make changes to this invoice it must first be REORDERED from this screen.");
           std::string batch = openBatch(s_, v_.invoice);
           if (batch.empty()) {
               s_.kit->message("WARNING: Claim updated as complete", "To print this claim REORDERED it first.");
               batch = "?" + std::string(11, ' ');
           }
           const std::string carrier = batch[0] == '?' ? "?" + std::string(7, ' ') : batchCarrier(s_, batch);
           // The code for screen 059 has fixed positions: with a return screen of three characters
           // the carrier is at 10-17, the batch at 18-29 and the invoice at 30-39. The padding,
           // also for the "?" values, keeps each part in its place.
           result_ = "059139" + ret_ + padded(carrier, 8) + padded(batch, 12) + padded(v_.invoice, 10);
           dlg.end(1);
       })
        .show(status > 'C' && (mode_ == 4 || mode_ == 5));
    dlg.button(b2, 414, "Reorder", [&] {
           reorder();
           result_ = ret_ + "139" + ret_;
           dlg.end(1);
       })
        .show(status > 'C' && (mode_ == 1 || mode_ == 4 || mode_ == 5));
    // Offered only for status 'D' and a patient with a secondary coverage; otherwise it stays
    // hidden.
    dlg.button(b2, 498, "Secondary", [&] {
           secondaryStatus(s_, v_.invoice, v_.person);
           result_ = ret_ + "139" + ret_;
           dlg.end(1);
       })
        .show(status == 'D' && hasSecondary(s_, v_.person));
    cancelAndReferral(dlg, b2);
    dlg.button(b2, 174, "Documentation", [&] { CTLD13905(s_, v_.invoice); });
    dlg.button(b2, 306, "Attributes", [&] {
        // The attributes dialog edits `v_` directly, so the texts on screen are stored first and
        // rebuilt afterwards.
        store();
        CTLD13904(s_, v_, v_.provider, c_);
        show();
    });
    // Fills the texts and the line count before the dialog starts; until then the rows are empty.
    show();
    dlg.run();
    // The dialog is local to this function, so the pointer must not outlive it.
    dlg_ = nullptr;
    return result_;
}

// Has no diagnosis fields, pointers or attributes: the diagnosis comes from the case when a line
// is picked. The texts in `dx_` are still filled by show() and read by store(), so the codes pass
// through unchanged.
std::string ClaimForm::runInstitutional(const std::string& title, const std::string& statusText) {
    gui::Dialog dlg(*s_.kit, title + "(Invoice:" + v_.invoice + ")    Status:" + statusText, 0, 0, 390, 630);
    dlg_ = &dlg;
    const char status = v_.status;
    const bool early = beforeProcessing(status);
    for (int n = 1; n <= 7; ++n) dlg.say(4 + 14 * (n - 1), 6, patientLine(s_, v_.person, n), 600);
    gui::Say& caseSay = dlg.say(104, 6, "Case# :" + v_.caseId, 300);
    caseSay.setId("Case");
    const gui::Look small{.size = gui::FontSize::Small};
    dlg.say(150, 6,
            std::string("    Dates of Service   ") + std::string(12, ' ') + "Procedure           " + " Revenue      " +
                std::string(28, ' '),
            600)
        .setLook(small);
    dlg.say(164, 6,
            std::string("    From              To   ") + "          Code    " + " Modifiers  " + "Code     " +
                (mode_ == 3 || mode_ == 5 ? " Value     " : " Charges   ") + " Units",
            600)
        .setLook(small);
    for (size_t r = 0; r < kRows; ++r) {
        const int row = 180 + 20 * static_cast<int>(r);
        const std::string n = std::to_string(r + 1);
        RowText& t = rows_[r];
        serviceCells(dlg, r, [this, r] { pickInstitutional(r); });
        dlg.get(row, 348, t.revenue, "XXXX").setId("Revenue " + n);
        dlg.button(row, 394, "-", [this, r] {
               store();
               // The revenue picker needs a case; without one the code comes back as it was. This
               // button changes the revenue code alone, while the pick button beside the procedure
               // also sets link, charges and dates.
               line(r).additional = padded(trimmed(CTLD13928(s_, line(r).additional, trimmed(v_.caseId))), 4);
               show();
           }, {.width = 16, .height = 16})
            .setId("Revenue Code " + n);
        dlg.get(row, 416, t.charges, "@N 99999.99").setId("Charges " + n);
        dlg.get(row, 498, t.units, "@N 999").setId("Units " + n);
    }
    lineButtons(dlg);

    const int b1 = 326, b2 = 352;
    dlg.button(b1, 6, "Exit", [&] {
        result_ = ret_ + "139" + ret_;
        dlg.end(0);
    });
    dlg.button(b1, 66, "Save", [&] { saveChain(false, false); }).show(early);
    dlg.button(b1, 126, "Release", [&] { saveChain(true, false); })
        .show(early && (mode_ == 1 || mode_ == 3 || mode_ == 4 || mode_ == 5));
    dlg.button(b1, 210, "Reorder", [&] {
           reorder();
           result_ = ret_ + "139" + ret_;
           dlg.end(1);
       })
        .show(status > 'C' && (mode_ == 1 || mode_ == 4 || mode_ == 5));
    dlg.button(b1, 294, "Case Data", [&] {
        store();
        // The case number changes in the values only and is filed with the next save. Leaving the
        // case selector by "Exit" returns the same number.
        v_.caseId = padded(trimmed(CTLD13923(s_, v_.invoice, trimmed(v_.caseId), v_.person, c_)), 8);
        caseSay.setText("Case# :" + v_.caseId);
        show();
    });
    dlg.button(b1, 390, "Documentation", [&] { CTLD13905(s_, v_.invoice); });
    cancelAndReferral(dlg, b2);
    // The attending physician is linked id 6, the operating physician id 8.
    auto physician = [this](int mode, size_t slot) {
        store();
        v_.linked = padded(v_.linked, 64);
        const std::string id = CTLD13903(s_, v_.linked.substr(slot * 8, 8), mode);
        v_.linked.replace(slot * 8, 8, padded(trimmed(id), 8));
    };
    dlg.button(b2, 174, "Attending", [physician] { physician(2, 5); });
    dlg.button(b2, 270, "Operating", [physician] { physician(3, 7); });
    show();
    dlg.run();
    dlg_ = nullptr;
    return result_;
}

}  // namespace

// Checks the ids, loads the claim and hands it to the form that fits the institution. The form's
// navigation code is passed on; every failed check gives the error code instead, and no form
// opens.
std::string CTLD13900(Session& s, std::string_view code, std::string_view person, std::string_view invoice, int mode,
                      const ClaimContext& c) {
    const std::string ret = returnScreen(code, "000");
    // Nine zeros and sixteen blanks, 25 characters in all, returned for each id that cannot be
    // used.
    const std::string idError = "000000000" + std::string(16, ' ');
    const std::string inv = trimmed(invoice), per = trimmed(person);
    // "?" means that no invoice was chosen, so it returns without a message; a person or invoice
    // id that is too short is reported.
    if (inv == "?") return idError;
    if (per.size() < 8) {
        s.kit->message("Module Error", "Error Code: CTLDW139 PERSID=LEN : " + std::string(code));
        return idError;
    }
    if (inv.size() < 10) {
        s.kit->message("Module Error", "Error Code: CTLDW139 INVSID=LEN : " + std::string(code));
        return idError;
    }
    s.areas().closeAll();
    const char formType = formTypeOf(s, c.institution);
    const shell::UserDefaults ud = shell::readUserDefaults(s, c.systemId);
    ClaimDefaults d;
    // Each default is one letter; the padding keeps the index valid when the user has not set one,
    // and a blank is passed on then.
    d.placeOfService = padded(ud.placeOfService, 1)[0];
    d.typeOfService = padded(ud.typeOfService, 1)[0];
    d.relatedTo = padded(ud.relatedTo, 1)[0];
    d.institution = given(c.institution);
    std::optional<ClaimValues> v = loadClaim(s, inv, d);
    if (!v) {
        s.kit->message("Module Error", "Error Code: CTLDW139 INVSID=NOTFOUND : " + std::string(code));
        return idError;
    }
    // The claim's own person and provider come first; the values of the call fill in only where
    // the claim has none.
    if (v->person.empty()) v->person = per;
    if (trimmed(v->provider).empty()) v->provider = c.provider;
    const std::string status = codes::QDB00003(std::string(1, v->status), "?");
    // A claim just added and left with nothing entered leaves no empty invoice behind.
    const bool blankOnEntry = invoiceBlank(s, inv);
    const std::string next = formType == 'A' ? CTLD13927(s, *v, c, mode, ret, modeTitle(mode), status)
                                             : CTLD13919(s, *v, c, mode, ret, modeTitle(mode), status);
    // The question was put before the form ran, so an invoice that already held data on entry is
    // never dropped here, even if the user emptied it.
    if (blankOnEntry) dropBlankInvoice(s, inv);
    return next;
}

std::string CTLD13919(Session& s, ClaimValues& v, const ClaimContext& c, int mode, std::string_view ret,
                      const std::string& title, const std::string& statusText) {
    // The return screen is copied into the form, so the view passed in need not last beyond this
    // line.
    ClaimForm form(s, v, c, mode, std::string(ret));
    return form.run(title, statusText);
}

std::string CTLD13927(Session& s, ClaimValues& v, const ClaimContext& c, int mode, std::string_view ret,
                      const std::string& title, const std::string& statusText) {
    ClaimForm form(s, v, c, mode, std::string(ret));
    return form.runInstitutional(title, statusText);
}

// Tries the reorder, shows its message, and on a refusal offers to mark the batch item as
// complete. After that it tries again, so the loop ends with a reorder, with "No" or when no batch
// is known. The code returned leads back to the calling screen in each case.
std::string CTLD13906(Session& s, std::string_view code, std::string_view invoice, std::string_view person) {
    for (;;) {
        const ReorderOutcome o = reorderInvoice(s, invoice, person);
        {
            gui::Dialog dlg(*s.kit, "Claim Reorder", 120, 120, 220, 520);
            dlg.say(10, 10, o.message, 380).setId("Message");
            dlg.button(40, 10, "Continue", [&] { dlg.end(1); });
            dlg.run();
        }
        if (o.reordered) break;
        // CTLD13921
        if (!s.kit->yesNo("Update as Complete Batch:" + o.batch, "Update the batch item as complete?", false)) break;
        // Without a batch there is nothing to mark, and another round would only repeat the same
        // refusal.
        if (o.batch == "?" || trimmed(o.batch).empty()) break;
        markBatchComplete(s, o.batch, o.carrier);
    }
    // Characters 4 to 6 name the screen to return to: "139273273" gives "273" and the answer
    // "273139273". A code that is too short returns to "000".
    const std::string ret = code.size() >= 6 ? std::string(code.substr(3, 3)) : "000";
    return ret + "139" + ret;
}

std::string runClaimForm(Session& s, std::string_view self, std::string_view person, std::string_view invoice,
                         const ClaimContext& c) {
    // `self` goes in twice because a navigation code has the sending screen followed by the return
    // screen; with this call the two are the same. The form runs in mode 1.
    return CTLD13900(s, "139" + std::string(self) + std::string(self), person, invoice, 1, c);
}

}  // namespace zq::claims::ui
