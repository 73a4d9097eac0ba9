/*
 * Shows and edits the rows of providers, facilities, insurance contracts, fees, dunning messages,
 * institutions and referring sources. Most editors read named fields into a Form with readRow,
 * bind the dialog's inputs to its strings and store them with writeRow, which finds the row again
 * by its key. The list screens keep their keys in a vector beside the displayed rows; a load step
 * fills both together and runs again after a sub-screen, so that a list position still fits the
 * keys. Contracts and fees run as state machines: "01" lists, "02" adds, "03" edits and "00"
 * leaves, so the list dialog is gone before the next one opens.
 */
#include <algorithm>

#include "claims/master_data.hpp"
#include "claims/names.hpp"
#include "claims/patients.hpp"
#include "claims/tables.hpp"
#include "claims/ui/carrier_data.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/provider_data.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"
#include "codes/maint/codesets.hpp"
#include "codes/ui/codeset_screens.hpp"
#include "x12out/ui/contract_screens.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Session;
using platform::Table;
namespace gui = platform::gui;

namespace {

// The fields of a row by name, read and written as text.
struct Form {
    // Kept in the order in which the names were first used. Dialog inputs hold references to these
    // strings, and appending a pair may move them, so readRow names the fields before a dialog
    // binds to them.
    std::vector<std::pair<std::string, std::string>> values;
    // A name that is not there yet is appended with an empty value. writeRow goes through the
    // whole vector, so even a mere lookup of a new name makes that field part of the next write.
    std::string& operator[](const std::string& field) {
        for (auto& [f, v] : values)
            if (f == field) return v;
        values.push_back({field, {}});
        return values.back().second;
    }
};

// Reads `fields` of the row of `table` whose first field is `key`; false when missing.
bool readRow(Session& s, const char* table, const char* keyField, std::string_view key,
             const std::vector<std::string>& fields, Form& f) {
    // The key must match the row exactly, and callers pad it to the stored width where it is built
    // from parts. When the row is missing the Form is left untouched, and the editors then return
    // without opening a dialog.
    Tables db(s, false);
    Table& t = db.get(table, 1);
    if (!findExact(t, keyField, key)) return false;
    // Values are trimmed for display, so a blank field arrives as "".
    for (const std::string& name : fields) f[name] = trimmed(t.str(name));
    return true;
}

// Stored digits shown through a picture of 9s and literals, and back.
std::string throughPicture(std::string_view digits, std::string_view picture) {
    // Each 9 takes the next digit, or a space when the digits have run out; other characters are
    // copied. "0123456789" through "(999) 999-9999" gives "(012) 345-6789", and "12" through
    // "99-9999999" gives "12-" followed by seven spaces. Digits beyond the last 9 are dropped.
    std::string out;
    size_t k = 0;
    for (char c : picture) {
        if (c == '9') out += k < digits.size() ? digits[k++] : ' ';
        else out += c;
    }
    return out;
}
// The way back from throughPicture: literals and spaces fall out, so "(012) 345-6789" becomes
// "0123456789" again and an unfilled picture becomes "".
std::string digitsOf(std::string_view shown) {
    std::string out;
    for (char c : shown)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// Writes the form back under the record lock; a refused lock skips the write.
bool writeRow(Session& s, const char* table, const char* keyField, std::string_view key, Form& f) {
    // Returns false when the row is missing or the lock is refused; nothing has been put into the
    // row at that point.
    Tables db(s, false);
    Table& t = db.get(table, 1);
    if (!findExact(t, keyField, key) || !db.lock(t)) return false;
    for (const auto& [name, value] : f.values) {
        // A Form name that the table does not have is passed over, and the other fields are still
        // written.
        if (t.fieldIndex(name) < 0) continue;
        const auto& def = t.fields()[static_cast<size_t>(t.fieldIndex(name))];
        if (def.type == 'N') {
            platform::Decimal d;
            // For a numeric field an empty text is stored as 0. A text that does not parse skips
            // this field, so its stored number remains.
            if (!platform::Decimal::parse(value.empty() ? "0" : value, d)) continue;
            t.put(name, d);
        } else {
            t.put(name, value);
        }
    }
    db.done(t);
    return true;
}

std::string carrierName(Session& s, std::string_view carrier) {
    Tables db(s, false);
    Table& t = db.get("qdb100", 1);
    // An unknown carrier still gives a text, its id followed by " not on file", so a contract
    // whose carrier is missing keeps its line in the list and can be selected.
    return findExact(t, "QDB10A", carrier) ? t.trim("QDB10B") : std::string(carrier) + " not on file";
}

// The owner's qdb020 rows: carrier ids.
std::vector<std::string> contractCarriers(Session& s, std::string_view owner) {
    // QDB02A is the owner id (8 characters) followed by the carrier id (8 characters). The padded
    // owner is the prefix to scan for, and the part from position 8 is what the contract screens
    // work with.
    std::vector<std::string> out;
    Tables db(s, false);
    Table& t = db.get("qdb020", 1);
    scanPrefix(t, "QDB02A", padded(owner, 8), [&](Table& r) {
        out.push_back(r.str("QDB02A").substr(8, 8));
        return true;
    });
    return out;
}

// "Select Insurance Carrier Add Contract" / "... Add ID": the carrier id, "" for none.
std::string chooseCarrier(Session& s, const std::string& title) {
    // Offers the carriers in id or name order, by reading qdb100 through index 1 or 2, and lets
    // the user edit or add one on the way. It returns the trimmed id, or "" when the dialog is
    // left with Exit.
    gui::Kit& kit = *s.kit;
    bool byName = false;
    std::vector<std::pair<std::string, std::string>> rows;
    gui::RowsSource source;
    auto load = [&] {
        rows.clear();
        {
            Tables db(s, false);
            Table& t = db.get("qdb100", byName ? 2 : 1);
            // The walk meets rows marked as deleted as well, so they are tested and left out here.
            for (t.goTop(); !t.eof(); t.skip())
                if (!t.deleted()) rows.push_back({t.str("QDB10A"), t.trim("QDB10B")});
        }
        std::vector<std::vector<std::string>> r;
        for (const auto& [id, name] : rows) r.push_back({id + "  " + name});
        source.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, title, 40, 40, 440, 620);
    dlg.say(8, 10, "Carrier ID             Carrier Name", 440);
    std::string chosen;
    // A pointer, because `edit` uses the list but must exist before it: the browse call takes
    // `edit` as its activation handler. It is set by that call, before dlg.run() lets a handler
    // run.
    gui::Browse* list = nullptr;
    auto edit = [&] {
        if (rows.empty()) return;
        CTLD15401(s, "?", rows[list->current()].first);
        // The editor may have changed the carrier's name, and with it the place in name order, so
        // the rows are read again before the list is redrawn.
        load();
        list->refresh();
    };
    list = &dlg.browse(24, 10, 330, 450, source, {.onActivate = edit});
    list->setId("Carriers");
    dlg.button(24, 470, "Select", [&] {
        if (rows.empty()) return;
        chosen = trimmed(rows[list->current()].first);
        dlg.end(1);
    }, {.width = 110});
    dlg.button(60, 470, "Name", [&] { byName = true; load(); list->refresh(); }, {.width = 110});
    dlg.button(96, 470, "ID", [&] { byName = false; load(); list->refresh(); }, {.width = 110});
    dlg.button(132, 470, "Edit", edit, {.width = 110});
    dlg.button(168, 470, "Add Carrier", [&] {
        const std::string id = addCarrier(s, "?", "");
        // An empty id means there is no new carrier to edit, and the list stays as it is.
        if (id.empty()) return;
        CTLD15401(s, "?", id);
        load();
        list->refresh();
    }, {.width = 110});
    dlg.button(370, 470, "Exit", [&] { dlg.end(0); }, {.width = 110});
    dlg.run();
    return chosen;
}

// Declared ahead because the two wrappers below call it before its definition.
void insuranceIdData(Session& s, std::string_view provider, std::string_view carrier, bool referring);

// "Provider Insurance ID Data" of one group contract.
void CTLD17502(Session& s, std::string_view provider, std::string_view carrier) {
    insuranceIdData(s, provider, carrier, false);
}

// "Referring Source Insurance ID Data".
void CTLD06406(Session& s, std::string_view source, std::string_view carrier) {
    insuranceIdData(s, source, carrier, true);
}

// The delete confirmation of a referring source's insurance id.
std::string CTLD06409(Session& s, std::string_view carrier, std::string_view answer) {
    // A carrier of "?" is not asked about: the caller's default comes back at once.
    if (trimmed(carrier) == "?") return std::string(answer);
    std::string typed, result(answer);
    gui::Dialog dlg(*s.kit, "Delete Referring Source Insurance ID", 120, 100, 300, 520);
    dlg.say(10, 10, "Select EXIT to not delete this insurance ID", 400);
    dlg.say(30, 10, "Are you sure you want to delete this insurance ID?", 400);
    dlg.get(55, 10, "(YES/NO)", typed, {}, {.width = 3});
    dlg.button(100, 40, "Continue", [&] {
        // `result` changes here alone. Exit and any other typed text return `answer`, so a caller
        // that passes "N" and tests for "Y" deletes nothing without the typed confirmation.
        if (confirmedYes(typed)) result = "Y";
        dlg.end(1);
    });
    dlg.button(100, 220, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// Serves group providers and referring sources alike; `referring` selects the titles, a label and
// the delete confirmation. A carrier id that is not 8 characters long returns at once, since the
// qdb020 key is made of two 8-character ids, 16 characters together.
void insuranceIdData(Session& s, std::string_view provider, std::string_view carrier, bool referring) {
    if (trimmed(carrier).size() != 8) return;
    const std::string key = padded(provider, 8) + padded(carrier, 8);
    Form f;
    if (!readRow(s, "qdb020", "QDB02A", key, {"QDB02B", "QDB02V", "QDB02C"}, f)) return;
    // The combo works on the text of code list 0027 while the row stores the letter, so the value
    // is translated here and back again in Save.
    std::string pcp = codeText("0027", f["QDB02C"]);
    gui::Dialog dlg(*s.kit, referring ? "Referring Source Insurance ID Data" : "Provider Insurance ID Data", 80, 60,
                    300, 580);
    dlg.say(10, 10, "     Insurance Carrier: " + carrierName(s, carrier), 500);
    dlg.get(34, 10, "          Insurance ID:", f["QDB02B"], {}, {.width = 18});
    dlg.get(58, 10, referring ? "               ID Type:" : " ID Type:", f["QDB02V"], {}, {.width = 2});
    dlg.combo(82, 10, " Primary Care Provider:", pcp, codeItems("0027"));
    dlg.button(130, 10, "Save", [&] {
        f["QDB02C"] = codeLetter("0027", pcp);
        writeRow(s, "qdb020", "QDB02A", key, f);
        dlg.end(1);
    });
    dlg.button(130, 150, "Delete", [&] {
        // Both confirmations get "N" as their default. Unless "Y" comes back, the dialog stays
        // open and the row is not touched.
        if ((referring ? CTLD06409(s, carrier, "N") : CTLD17506(s, carrier, "N")) != "Y") return;
        Tables db(s, false);
        Table& t = db.get("qdb020", 1);
        // The row is looked up again, since it may have gone while the dialog was open, and it is
        // marked deleted only once its lock is held.
        if (findExact(t, "QDB02A", key) && db.lock(t)) {
            t.del();
            db.done(t);
        }
        dlg.end(2);
    });
    dlg.button(130, 290, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// The contract state machine of the provider screens.
void contractLoop(Session& s, std::string_view owner, ContractOwner kind, int mode) {
    const std::string o = padded(owner, 8);
    // `carrier` carries the choice from the list or the add step to the edit step. The loop runs
    // until a pass through the list leaves the state at "00".
    std::string state = "01", carrier;
    while (state != "00") {
        if (state == "01") {
            // Read anew on every return to the list, so contracts added or deleted in the other
            // states show up. `texts` follows the order of `carriers`, which ties the list
            // position to the id.
            const std::vector<std::string> carriers = contractCarriers(s, o);
            std::vector<std::string> texts;
            for (const std::string& c : carriers) texts.push_back(carrierName(s, c));
            gui::RowsSource source = gui::RowsSource::lines(texts);
            const char* title = kind == ContractOwner::Referring     ? "Referring Source Insurance ID Table"
                                : kind == ContractOwner::Institution ? "Institution Insurance Contract Table"
                                                                     : "Provider Insurance Contract Table";
            gui::Dialog dlg(*s.kit, title, 40, 40, 420, 560);
            dlg.say(8, 10, kind == ContractOwner::Referring ? "ID           Name" : "Carrier Name", 400);
            gui::Browse& list = dlg.browse(24, 10, 300, 500, source);
            // Set before the dialog runs, so leaving it in any way other than Select or Add ends
            // the loop.
            state = "00";
            dlg.button(340, 10, "Select", [&] {
                if (carriers.empty()) return;
                carrier = carriers[list.current()];
                state = "03";
                dlg.end(1);
            });
            dlg.button(340, 160, kind == ContractOwner::Referring ? "Add ID" : "Add Contract", [&] {
                state = "02";
                dlg.end(1);
            }, {.width = 110});
            dlg.button(340, 330, "Exit", [&] { dlg.end(0); });
            dlg.run();
        } else if (state == "02") {
            // Back to the list is the default here. Only a contract that was really added moves on
            // to "03" and opens its editor.
            state = "01";
            const std::string chosen = chooseCarrier(
                s, kind == ContractOwner::Referring ? "Select Carrier for Referring Source ID"
                   : kind == ContractOwner::Group   ? "Select Insurance Carrier Add ID"
                                                    : "Select Insurance Carrier Add Contract");
            // Leaving the carrier choice with Exit passes "" on to addContract. When none of the
            // three results below comes back, the list is shown again without a message.
            const AddResult r = addContract(s, kind, o, chosen, mode);
            if (r == AddResult::Duplicate) {
                const auto [title, text] = duplicateContractMessage(kind);
                s.kit->message(title, text);
            } else if (r == AddResult::Busy) {
                s.kit->alert({"qdb020 is in use by another user."});
            } else if (r == AddResult::Added) {
                carrier = chosen;
                state = "03";
            }
        } else {
            // Referring sources and group providers use the small insurance id dialog. Solo
            // providers and institutions open the contract screen instead, with call mode 1 for a
            // solo provider and 2 for an institution.
            if (kind == ContractOwner::Referring) {
                CTLD06406(s, o, carrier);
            } else if (kind == ContractOwner::Group) {
                CTLD17502(s, o, carrier);
            } else {
                x12out::ContractCall call;
                call.mode = kind == ContractOwner::Institution ? 2 : 1;
                call.owner = o;
                call.carrier = padded(carrier, 8);
                x12out::CTLD06900(s, call);
            }
            state = "01";
        }
    }
}

// "Facilities Place of Service Editor": letter, code and description.
void placeOfService(Session& s, Form& f) {
    // Works on copies, so Exit leaves the facility's Form as it was. The two "Use" buttons change
    // the Form but not the table; the facility editor's Save does the writing.
    std::string pos = codeText("0024", f["QDB18J"]), code = f["QDB18N"], text = f["QDB18O"];
    gui::Dialog dlg(*s.kit, "Facilities Place of Service Editor", 100, 60, 300, 600);
    dlg.combo(10, 10, "Facility Place of Service:", pos, codeItems("0024"));
    dlg.get(40, 10, "Extended Facility Code:", code, {}, {.width = 2});
    dlg.get(70, 10, "Extended Facility Description:", text, {}, {.width = 30});
    dlg.button(120, 10, "Use Basic Place of Service", [&] {
        f["QDB18J"] = codeLetter("0024", pos);
        // Clearing the extended code makes the facility editor show the basic text again. The
        // description QDB18O may stay, because it is shown only together with a code.
        f["QDB18N"] = "";
        dlg.end(1);
    }, {.width = 200});
    dlg.button(120, 230, "Use Extended Place of Service", [&] {
        f["QDB18J"] = codeLetter("0024", pos);
        // The basic letter is stored as well, so both forms are kept; the facility editor shows
        // the extended one as long as this code is not blank.
        f["QDB18N"] = code;
        f["QDB18O"] = text;
        dlg.end(1);
    }, {.width = 220});
    dlg.button(160, 10, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// One editor for the solo provider and for group providers: `solo` decides the title, whether the
// id is shown and which sub-screens are offered. A provider that is not on file returns without a
// dialog.
void providerEditor(Session& s, std::string_view provider, bool solo, std::string_view institution) {
    (void)institution;
    const std::string id = padded(provider, 8);
    // Names the same 15 fields as the table of inputs below, and the two must be kept in step: an
    // input whose field is not read here would start blank and be saved blank over the stored
    // value.
    const std::vector<std::string> fields = {"QDB01B", "QDB01S", "QDB01T", "QDB01R", "QDB01C", "QDB01D",
                                             "QDB01E", "QDB01F", "QDB01G", "QDB01I", "QDB01J", "QDB01K",
                                             "QDB01L", "QDB01Q", "QDB01V"};
    Form f;
    if (!readRow(s, "qdb010", "QDB01A", id, fields, f)) return;
    gui::Dialog dlg(*s.kit, solo ? " Solo Provider Data" : "Provider Data", 10, 20, 470, 620);
    int row = 8;
    if (!solo) {
        dlg.say(row, 10, "            Provider ID: " + trimmed(id), 400);
        row += 22;
    }
    // An empty `picture` makes a plain input of `width` characters. With a picture the width is
    // not used and stands at 0.
    struct Field {
        const char* label;
        const char* name;
        const char* picture;
        int width;
    };
    const Field list[] = {
        {"     Provider Last Name:", "QDB01B", "", 40},    {"    Provider First Name:", "QDB01S", "", 20},
        {"Provider Middle Initial:", "QDB01T", "", 1},     {"            Credentials:", "QDB01R", "", 12},
        {"Provider Address Line 1:", "QDB01C", "", 40},    {"Provider Address Line 2:", "QDB01D", "", 40},
        {"          Provider City:", "QDB01E", "", 32},    {"         Provider State:", "QDB01F", "", 2},
        {"      Provider Zip Code:", "QDB01G", "", 10},    {"  Provider Phone Number:", "QDB01I", "(999) 999-9999", 0},
        {" Social Security Number:", "QDB01J", "999-99-9999", 0}, {"         Federal Tax ID:", "QDB01K", "99-9999999", 0},
        {"       State License ID:", "QDB01L", "", 12},    {"   Specialty License ID:", "QDB01Q", "", 18},
        {"   National Provider ID:", "QDB01V", "", 12},
    };
    for (const Field& x : list) {
        std::string& v = f[x.name];
        // From here on the Form holds the masked text, such as "12-3456789" for the digits
        // 123456789, so it must not be written to the table directly; `write` turns it back.
        if (x.picture[0]) v = throughPicture(v, x.picture);
        if (x.picture[0]) dlg.get(row, 10, x.label, v, gui::Picture(x.picture));
        else dlg.get(row, 10, x.label, v, {}, {.width = x.width});
        row += 22;
    }
    // Phone, social security number and tax id are stored as their digits.
    auto write = [&] {
        // Strips the masks in a copy, because the inputs are still bound to `f` and the editor
        // goes on after a sub-screen returns.
        Form stored = f;
        for (const Field& x : list)
            if (x.picture[0]) stored[x.name] = digitsOf(f[x.name]);
        writeRow(s, "qdb010", "QDB01A", id, stored);
    };
    row += 6;
    dlg.button(row, 10, "Save", [&] {
        write();
        dlg.end(1);
    });
    dlg.button(row, 90, "Exit", [&] { dlg.end(0); });
    dlg.button(row, 170, "Facility", [&] {
        // Stores the edits before the sub-screen opens, as the other sub-screen buttons do too.
        // Leaving the editor with Exit afterwards does not take them back.
        write();
        // The "?" is not an 8-character link, so the facility editor leaves each site's stored
        // QDB18K alone.
        CTLD15304(s, solo ? "P0000001" : id, "?");
    });
    if (solo) {
        dlg.button(row, 260, "Insurance Contract Table", [&] {
            write();
            ICT15300(s, id, 1);
        }, {.width = 170});
        dlg.button(row + 32, 260, "Statement Configuration", [&] {
            write();
            CTLD15310(s, "P0000001");
        }, {.width = 170});
    } else {
        dlg.button(row, 260, "Insurance ID Table", [&] {
            write();
            ICT17503(s, id);
        }, {.width = 150});
        dlg.button(row, 420, "Procedure Fee Table", [&] {
            write();
            PFT17503(s, id);
        }, {.width = 150});
        dlg.button(row + 32, 260, "Supervising Provider", [&] {
            write();
            CTLD17510(s, id);
        }, {.width = 150});
    }
    dlg.run();
}

struct ProviderRow {
    std::string id, name, last;
};

// Lists providers in id order (index 1) or name order (index 2). Only an institution id of 8
// characters filters; "?" and "" give the whole table. When filtering, the first pass collects the
// owners of sites linked to the institution, and the second keeps the providers found among them.
std::vector<ProviderRow> providerRows(Session& s, std::string_view institution, bool byName) {
    std::vector<ProviderRow> rows;
    std::vector<std::string> linked;
    const bool filter = trimmed(institution).size() == 8;
    Tables db(s, false);
    if (filter) {
        Table& f = db.get("qdb180", 1);
        // QDB18K is not the key that this index is searched by elsewhere, so the whole table is
        // walked. An owner with three linked sites is collected three times but still gives one
        // row, because the rows come from qdb010.
        for (f.goTop(); !f.eof(); f.skip())
            if (!f.deleted() && f.trim("QDB18K") == trimmed(institution)) linked.push_back(f.str("QDB18A").substr(0, 8));
    }
    Table& t = db.get("qdb010", byName ? 2 : 1);
    for (t.goTop(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        const std::string id = t.str("QDB01A");
        if (filter && std::find(linked.begin(), linked.end(), id) == linked.end()) continue;
        // Builds "First M. Last Credentials" and leaves out the middle initial and the credentials
        // when blank. With no first name the text starts with a space, which the trim below
        // removes.
        std::string name = t.trim("QDB01S");
        if (!t.trim("QDB01T").empty()) name += " " + t.trim("QDB01T") + ".";
        name += " " + t.trim("QDB01B");
        if (!t.trim("QDB01R").empty()) name += " " + t.trim("QDB01R");
        rows.push_back({id, trimmed(name), t.trim("QDB01B")});
    }
    return rows;
}

}  // namespace

// The counterpart of CTLD06409 for a provider's insurance id. A carrier of "?" returns `answer`
// without asking; otherwise a confirmed yes followed by Continue gives "Y".
std::string CTLD17506(Session& s, std::string_view carrier, std::string_view answer) {
    if (trimmed(carrier) == "?") return std::string(answer);
    std::string typed, result(answer);
    gui::Dialog dlg(*s.kit, "Delete Insurance ID", 120, 100, 300, 520);
    dlg.say(10, 10, "Select EXIT to not delete this insurance ID", 400);
    dlg.say(30, 10, "Are you sure you want to delete this insuranec ID?", 400);
    dlg.get(55, 10, "(YES/NO)", typed, {}, {.width = 3});
    dlg.button(100, 40, "Continue", [&] {
        if (confirmedYes(typed)) result = "Y";
        dlg.end(1);
    });
    dlg.button(100, 220, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

void CTLD15300(Session& s, int mode) {
    (void)mode;
    // A solo database keeps its provider in the fixed row "P0000001". If that row is missing, the
    // call returns without showing anything.
    providerEditor(s, "P0000001", true, "?");
}

void CTLD17503(Session& s, std::string_view provider, std::string_view institution) {
    // Keeps placeholder ids such as "?" and blank ones out of the editor.
    if (trimmed(provider).size() != 8) return;
    providerEditor(s, provider, false, institution);
}

void CTLD17500(Session& s, std::string_view institution) {
    bool byName = false;
    std::vector<ProviderRow> rows;
    gui::RowsSource source;
    auto load = [&] {
        rows = providerRows(s, institution, byName);
        std::vector<std::vector<std::string>> r;
        for (const ProviderRow& p : rows) r.push_back({p.id + " " + p.name});
        source.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(*s.kit, "Provider Data", 40, 40, 440, 620);
    dlg.say(8, 10, "ID       Name", 400);
    gui::Browse* list = nullptr;
    auto edit = [&] {
        if (rows.empty()) return;
        // The position is noted before the editor runs, because the reload replaces the rows.
        const size_t at = list->current();
        CTLD17503(s, rows[at].id, institution);
        load();
        list->refresh();
        // Puts the selection back on the same position if the list is still long enough. It is the
        // position that is kept, not the provider: in name order a changed last name can bring
        // another row there.
        if (at < rows.size()) list->setCurrent(at);
    };
    list = &dlg.browse(24, 10, 330, 450, source, {.onActivate = edit});
    list->setId("Providers");
    dlg.button(24, 470, "Select", edit, {.width = 110});
    dlg.button(60, 470, "Add Provider", [&] {
        // A new provider needs an institution even when the list is unfiltered: "?" leads to
        // "I0000001", while an 8-character id is used as it is.
        const std::string inst = trimmed(institution).size() == 8 ? std::string(institution) : "I0000001";
        const std::string id = addProvider(s, inst);
        if (id.empty()) {
            s.kit->alert({"qdb010 is locked by another user."});
            return;
        }
        CTLD17503(s, id, institution);
        load();
        list->refresh();
    }, {.width = 110});
    dlg.button(96, 470, "ID", [&] { byName = false; load(); list->refresh(); }, {.width = 110});
    dlg.button(132, 470, "Name", [&] { byName = true; load(); list->refresh(); }, {.width = 110});
    dlg.button(370, 470, "Exit", [&] { dlg.end(0); }, {.width = 110});
    dlg.run();
}

void CTLD15304(Session& s, std::string_view owner, std::string_view ownerLink) {
    // QDB18A is the owner id (8 characters) followed by a two-character site, so "P000000101" is
    // site "01" of "P0000001". The list shows the facility names, and `sites` holds the matching
    // site numbers in the same order.
    const std::string o = padded(owner, 8);
    std::vector<std::string> sites;
    gui::RowsSource source;
    auto load = [&] {
        sites.clear();
        std::vector<std::string> names;
        Tables db(s, false);
        Table& t = db.get("qdb180", 1);
        scanPrefix(t, "QDB18A", o, [&](Table& r) {
            sites.push_back(r.str("QDB18A").substr(8, 2));
            names.push_back(r.trim("QDB18B"));
            return true;
        });
        std::vector<std::vector<std::string>> rows;
        for (const std::string& n : names) rows.push_back({n});
        source.setRows(std::move(rows));
    };
    load();
    gui::Dialog dlg(*s.kit, "Provider Facilities", 60, 60, 400, 560);
    dlg.say(8, 10, "Facility Name", 300);
    gui::Browse& list = dlg.browse(24, 10, 280, 480, source);
    list.setId("Facilities");
    dlg.button(320, 10, "Select", [&] {
        if (sites.empty()) return;
        CTLD15303(s, o, sites[list.current()], ownerLink);
        // Read again because the editor can change the name shown in the list.
        load();
        list.refresh();
    });
    dlg.button(320, 140, "Add Facility", [&] {
        const std::string site = addSite(s, o, ownerLink);
        // An empty site means none was added, so there is nothing to edit. Otherwise the editor
        // opens on the new site before the list is read again, and the name entered there appears.
        if (site.empty()) {
            s.kit->alert({"qdb180 is locked by another user."});
            return;
        }
        CTLD15303(s, o, site, ownerLink);
        load();
        list.refresh();
    }, {.width = 110});
    dlg.button(320, 300, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD15303(Session& s, std::string_view owner, std::string_view site, std::string_view ownerLink) {
    // Rebuilds the 10-character key that the list split up. If the site has gone in the meantime,
    // readRow fails and no dialog opens.
    const std::string key = padded(owner, 8) + padded(site, 2);
    Form f;
    if (!readRow(s, "qdb180", "QDB18A", key,
                 {"QDB18B", "QDB18C", "QDB18D", "QDB18E", "QDB18F", "QDB18G", "QDB18I", "QDB18J", "QDB18N", "QDB18O",
                  "QDB18R", "QDB18S", "QDB18T"},
                 f))
        return;
    gui::Dialog dlg(*s.kit, "Provider Facilities Editor", 20, 20, 420, 620);
    dlg.say(8, 10, "Facility: " + std::string(site), 200);
    int row = 30;
    const std::pair<const char*, const char*> fields[] = {
        {"     Name:", "QDB18B"},     {"Address 1:", "QDB18C"},    {"Address 2:", "QDB18D"},
        {"     City:", "QDB18E"},     {"State:", "QDB18F"},        {"Zip:", "QDB18G"},
        {"Phone Number:", "QDB18I"},  {"Facility NPI:", "QDB18R"}, {"Other Facility ID:", "QDB18S"},
        {"Other ID Type:", "QDB18T"},
    };
    for (const auto& [label, name] : fields) {
        dlg.get(row, 10, label, f[name], {}, {.width = 40});
        row += 24;
    }
    // A non-blank extended code takes precedence: code "X1" with description "Annex" shows "(X1)
    // Annex". Otherwise the text of the basic letter from list 0024 is shown.
    auto posText = [&] {
        return trimmed(f["QDB18N"]).empty() ? codeText("0024", f["QDB18J"])
                                             : "(" + f["QDB18N"] + ") " + f["QDB18O"];
    };
    gui::Say& pos = dlg.say(row, 10, "Facility Place of Service: " + posText(), 560);
    row += 30;
    dlg.button(row, 10, "Save", [&] {
        // The link field is not among the fields read above, so it is written only when a full id
        // was handed in; with "?" the stored link stays as it is.
        if (trimmed(ownerLink).size() == 8) f["QDB18K"] = std::string(ownerLink);
        writeRow(s, "qdb180", "QDB18A", key, f);
        dlg.end(1);
    });
    dlg.button(row, 130, "Place of Service", [&] {
        // Changes the Form alone; the label is redrawn from it, and the row gets the new place of
        // service with Save.
        placeOfService(s, f);
        pos.setText("Facility Place of Service: " + posText());
    }, {.width = 130});
    dlg.button(row, 300, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// `mode` goes through the loop to addContract and plays no part in how an existing contract is
// opened.
void ICT15300(Session& s, std::string_view provider, int mode) { contractLoop(s, provider, ContractOwner::Solo, mode); }

void ICT17503(Session& s, std::string_view provider) { contractLoop(s, provider, ContractOwner::Group, 1); }

void PFT17503(Session& s, std::string_view provider) {
    // The fee loop has the same states as contractLoop, with `code` carried from the list or the
    // add step into the fee editor.
    const std::string p = padded(provider, 8);
    std::string state = "01", code;
    while (state != "00") {
        if (state == "01") {
            std::vector<std::string> codes, texts;
            {
                Tables db(s, false);
                Table& t = db.get("qdb030", 1);
                Table& d = db.get("qdb090", 1);
                // QDB03A is the provider id (8 characters) plus the procedure code (5 characters).
                // The codes are gathered first and looked up in qdb090 afterwards, and a code
                // missing there shows "error" in place of its description.
                scanPrefix(t, "QDB03A", p, [&](Table& r) { codes.push_back(r.str("QDB03A").substr(8, 5)); return true; });
                for (const std::string& c : codes)
                    texts.push_back(c + "  " + (findExact(d, "QDB09A", c) ? d.trim("QDB09B") : "error"));
            }
            gui::RowsSource source = gui::RowsSource::lines(texts);
            gui::Dialog dlg(*s.kit, "Provider Procedure Fee Table", 40, 40, 420, 560);
            dlg.say(8, 10, "Code     Description", 400);
            gui::Browse& list = dlg.browse(24, 10, 300, 500, source);
            // Preset so that any way out other than Select and Add Fee ends the loop.
            state = "00";
            dlg.button(340, 10, "Select", [&] {
                if (codes.empty()) return;
                code = codes[list.current()];
                state = "03";
                dlg.end(1);
            });
            dlg.button(340, 160, "Add Fee", [&] { state = "02"; dlg.end(1); });
            dlg.button(340, 330, "Exit", [&] { dlg.end(0); });
            dlg.run();
        } else if (state == "02") {
            state = "01";
            std::vector<std::pair<std::string, std::string>> rows;
            bool byDescription = false;
            gui::RowsSource source;
            auto load = [&] {
                rows.clear();
                {
                    Tables db(s, false);
                    Table& t = db.get("qdb090", 1);
                    for (t.goTop(); !t.eof(); t.skip())
                        if (!t.deleted()) rows.push_back({t.trim("QDB09A"), t.trim("QDB09B")});
                }
                // qdb090 is read through index 1 in either case, and the description order is made
                // in memory. The stable sort keeps codes with equal descriptions in the order in
                // which they were read.
                if (byDescription)
                    std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second < b.second; });
                std::vector<std::vector<std::string>> r;
                for (const auto& [c, d] : rows) r.push_back({padded(c, 5) + "  " + d});
                source.setRows(std::move(r));
            };
            load();
            std::string chosen;
            gui::Dialog dlg(*s.kit, "Procedure Code Data", 40, 40, 420, 560);
            gui::Browse& list = dlg.browse(10, 10, 320, 420, source);
            dlg.say(10, 440, "Sort", 100);
            dlg.button(30, 440, "Description", [&] { byDescription = true; load(); list.refresh(); }, {.width = 100});
            dlg.button(66, 440, "Code", [&] { byDescription = false; load(); list.refresh(); }, {.width = 100});
            dlg.button(110, 440, "Select", [&] {
                if (rows.empty()) return;
                chosen = rows[list.current()].first;
                dlg.end(1);
            }, {.width = 100});
            dlg.button(146, 440, "Add Code", [&] {
                codes::CodeRow r;
                const codes::CodeSet& m = codes::codeSet('P');
                // The editor gets a blank row: the code as wide as code set 'P' prescribes for new
                // codes, and a description of 48 spaces. The list is reloaded afterwards whatever
                // the outcome.
                r.code = std::string(static_cast<size_t>(m.addWidth), ' ');
                r.description = std::string(48, ' ');
                codes::ui::editCode(s, m, r);
                load();
                list.refresh();
            }, {.width = 100});
            dlg.button(350, 440, "Exit", [&] { dlg.end(0); }, {.width = 100});
            dlg.run();
            // The state is already "01", so leaving without a choice goes back to the fee list.
            if (chosen.empty()) continue;
            // A new fee goes straight to its editor through state "03". A duplicate is reported
            // and leads back to the list.
            const AddResult r = addFee(s, p, chosen);
            if (r == AddResult::Duplicate) s.kit->message("Provider Fee Table Error", " Fee already on file.");
            else if (r == AddResult::Added) {
                code = chosen;
                state = "03";
            }
        } else {
            // Set first, so that a missing fee row, which skips the editor below, also returns to
            // the list.
            state = "01";
            const std::string key = p + padded(code, 5);
            Form f;
            if (!readRow(s, "qdb030", "QDB03A", key, {"QDB03B", "QDB03C"}, f)) continue;
            std::string description;
            {
                Tables db(s, false);
                Table& d = db.get("qdb090", 1);
                description = findExact(d, "QDB09A", code) ? d.trim("QDB09B") : "error";
            }
            gui::Dialog dlg(*s.kit, "Provider Procedure Fee Table Editor", 80, 60, 320, 580);
            dlg.say(10, 10, trimmed(p), 300);
            dlg.say(32, 10, "         Procedure Code: " + trimmed(code), 400);
            dlg.say(54, 10, "Procedure Description: " + description, 500);
            // The fee and the units are edited as text in the Form. If the table field is numeric,
            // writeRow converts it, and a field left blank is then stored as 0.
            dlg.get(80, 10, "       Procedure Fee:", f["QDB03B"], gui::Picture("9999.99"));
            dlg.get(106, 10, "          Units Value:", f["QDB03C"], gui::Picture("999"));
            dlg.button(150, 10, "Save", [&] {
                writeRow(s, "qdb030", "QDB03A", key, f);
                dlg.end(1);
            });
            dlg.button(150, 150, "Delete", [&] { dlg.end(2); });
            dlg.button(150, 290, "Exit", [&] { dlg.end(0); });
            dlg.run();
        }
    }
}

namespace {

// "Transmission Script Editor": the script lines stored under `prefix`,
// edited as one text in memory (no scratch table or text file with a fixed
// name is shared with other users of the data directory).
void scriptEditor(Session& s, std::string_view prefix, std::string_view id, std::string_view name) {
    // The memo edits this string in place, and saveNotes receives the whole text under the same
    // prefix. Leaving with Exit drops the string, and the stored lines are not written.
    std::string text = readNotes(s, prefix);
    gui::Dialog dlg(*s.kit, "Transmission Script Editor", 20, 20, 440, 620);
    dlg.say(8, 10, std::string(id) + "  " + std::string(name), 580);
    dlg.memo(28, 10, 330, 590, text).setId("script");
    dlg.button(372, 150, "Save", [&] {
        saveNotes(s, prefix, text);
        dlg.end(1);
    });
    dlg.button(372, 350, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace

void CTLD15309(Session& s, std::string_view prefix, std::string_view id, std::string_view name) {
    scriptEditor(s, prefix, id, name);
}

void CTLD17509(Session& s, std::string_view prefix, std::string_view id, std::string_view name) {
    scriptEditor(s, prefix, id, name);
}

std::string CTLD06409A(Session& s, std::string_view value) {
    gui::Dialog dlg(*s.kit, "ID Type", 120, 160, 240, 480);
    dlg.say(20, 20, "ID Type: " + std::string(value), 260).setId("type");
    dlg.button(70, 110, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return std::string(value);
}

void CTLD17510(Session& s, std::string_view provider) {
    // The supervising provider is kept in the provider's facility row, in field QDB18L of site
    // "01", not in the provider row itself.
    const std::string site = padded(provider, 8) + "01";
    // Reads the stored choice afresh on each call. It gives "None" when the facility row is
    // missing or the field is blank, the name when the provider is on file, and the bare id
    // otherwise.
    auto current = [&] {
        Tables db(s, false);
        Table& f = db.get("qdb180", 1);
        if (!findExact(f, "QDB18A", site) || f.trim("QDB18L").empty()) return std::string("None");
        const std::string sup = f.trim("QDB18L");
        Table& p = db.get("qdb010", 1);
        return findExact(p, "QDB01A", sup) ? trimmed(p.trim("QDB01S") + " " + p.trim("QDB01B")) : sup;
    };
    // Writes at once. This dialog has no Save, so Select and Deselect take effect immediately and
    // Exit does not undo them.
    auto store = [&](const std::string& value) {
        Tables db(s, false);
        Table& f = db.get("qdb180", 1);
        if (!findExact(f, "QDB18A", site) || !db.lock(f)) return;
        f.put("QDB18L", value);
        db.done(f);
    };
    bool byName = false;
    std::vector<ProviderRow> rows;
    gui::RowsSource source;
    auto load = [&] {
        // The empty institution turns the filter off, so every provider that is not deleted can be
        // chosen.
        rows = providerRows(s, "", byName);
        std::vector<std::vector<std::string>> r;
        for (const ProviderRow& p : rows) r.push_back({p.id + " " + p.name});
        source.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(*s.kit, "Supervising Provider", 40, 40, 440, 620);
    gui::Say& cur = dlg.say(8, 10, "Current Supervising Provider: " + current(), 560);
    dlg.say(30, 10, "ID       Name", 400);
    gui::Browse& list = dlg.browse(46, 10, 310, 450, source);
    dlg.button(46, 470, "Select", [&] {
        if (rows.empty()) return;
        store(rows[list.current()].id);
        // The label comes from the table and not from the selected row, so it shows what is really
        // stored, even when the row was missing or its lock was refused.
        cur.setText("Current Supervising Provider: " + current());
    }, {.width = 110});
    dlg.button(82, 470, "Deselect", [&] {
        // Eight spaces blank the field, which `current` then reads as "None".
        store(std::string(8, ' '));
        cur.setText("Current Supervising Provider: " + current());
    }, {.width = 110});
    dlg.button(118, 470, "Name", [&] { byName = true; load(); list.refresh(); }, {.width = 110});
    dlg.button(154, 470, "ID", [&] { byName = false; load(); list.refresh(); }, {.width = 110});
    dlg.button(370, 470, "Exit", [&] { dlg.end(0); }, {.width = 110});
    dlg.run();
}

void CTLD15310(Session& s, std::string_view owner) {
    const std::string key = std::string(owner);
    // QDB27B..QDB27P: five levels of message A, message B and trigger days;
    // QDB27Q..QDB27T the general messages.
    std::vector<std::string> names;
    // Gives 19 names, 'B' at index 0 to 'T' at index 18: five levels of three fields and four
    // general messages. The inputs below find their field by index, so the order must stay as it
    // is.
    for (char c = 'B'; c <= 'T'; ++c) names.push_back(std::string("QDB27") + c);
    Form f;
    // Without a row for this owner there is nothing to edit, and the call returns without a
    // dialog.
    if (!readRow(s, "qdb270", "QDB27A", key, names, f)) return;
    gui::Dialog dlg(*s.kit, "Provider Dunning Messages and Statement Configuration", 5, 10, 475, 630);
    int row = 6;
    for (int level = 0; level < 5; ++level) {
        const std::string n = std::to_string(level + 1);
        // Level n starts at index 3n. For the third level n is 2, so the indexes are 6, 7 and 8,
        // which are QDB27H, QDB27I and QDB27J.
        dlg.get(row, 10, "Message " + n + "-A:", f[names[static_cast<size_t>(level * 3)]], {}, {.width = 48});
        row += 20;
        dlg.get(row, 10, "Message " + n + "-B:", f[names[static_cast<size_t>(level * 3 + 1)]], {}, {.width = 48});
        row += 20;
        dlg.get(row, 10, "Trigger Days " + n, f[names[static_cast<size_t>(level * 3 + 2)]], gui::Picture("999"));
        row += 22;
    }
    for (int g = 0; g < 4; ++g) {
        // The general messages follow the 15 level fields: index 15 is QDB27Q and index 18 is
        // QDB27T.
        dlg.get(row, 10, "General Message " + std::to_string(g + 1) + ":", f[names[static_cast<size_t>(15 + g)]], {},
                {.width = 48});
        row += 20;
    }
    row += 6;
    dlg.button(row, 100, "Save", [&] {
        writeRow(s, "qdb270", "QDB27A", key, f);
        dlg.end(1);
    });
    dlg.button(row, 300, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// ---------------------------------------------------------------- institution

std::string CTLD16402A(Session& s) {
    // The ids keep their stored width for the display column, and Select trims the one it returns.
    // Leaving without a choice returns "?", which callers test for before using the result as a
    // key.
    std::vector<std::pair<std::string, std::string>> rows;
    bool byName = false;
    gui::RowsSource source;
    auto load = [&] {
        rows.clear();
        {
            Tables db(s, false);
            Table& t = db.get("qdb260", byName ? 2 : 1);
            for (t.goTop(); !t.eof(); t.skip())
                if (!t.deleted()) rows.push_back({t.str("QDB26A"), t.trim("QDB26B")});
        }
        std::vector<std::vector<std::string>> r;
        for (const auto& [id, name] : rows) r.push_back({id + " " + name});
        source.setRows(std::move(r));
    };
    load();
    std::string chosen = "?";
    gui::Dialog dlg(*s.kit, "Institution Selector", 40, 40, 420, 600);
    dlg.say(8, 10, "ID       Name", 400);
    gui::Browse& list = dlg.browse(24, 10, 320, 450, source);
    dlg.button(24, 470, "Select", [&] {
        if (rows.empty()) return;
        chosen = trimmed(rows[list.current()].first);
        dlg.end(1);
    }, {.width = 100});
    dlg.button(60, 470, "Name", [&] { byName = true; load(); list.refresh(); }, {.width = 100});
    dlg.button(96, 470, "ID", [&] { byName = false; load(); list.refresh(); }, {.width = 100});
    dlg.button(350, 470, "Exit", [&] { dlg.end(0); }, {.width = 100});
    dlg.run();
    return chosen;
}

void CTLD16400(Session& s, std::string_view institution, int mode, const std::function<void()>& seedInstitution) {
    (void)mode;
    gui::Kit& kit = *s.kit;
    // Any other id means a solo database. This branch either converts it or gives up, and in both
    // cases returns without opening the editor.
    if (trimmed(institution) != "I0000001") {
        kit.message("Invalid Selection", "Function not available for solo database.");
        if (!kit.yesNo("WARNING: Convert Database.",
                       "Would you like to convert this database to an incorperated group practice database?", false))
            return;
        // A second question, after which the conversion starts; answering no to either one leaves
        // the database as it is.
        if (!kit.yesNo("WARNING: Danger", "Are you sure? Have you done a backup of this database?", false)) return;
        // The callback is handed on so that the conversion can create the institution rows; this
        // screen does not call it itself. A conversion that was not done shows its own message.
        const ConversionResult r = convertToGroup(s, seedInstitution);
        if (!r.done) {
            kit.message("Conversion Not Done", r.message);
            return;
        }
        kit.message("Conversion Complete", "You will need to exit and restart this program.");
        return;
    }
    std::string id = "I0000001";
    {
        // Counts the institutions that are not deleted. With one or none the fixed id stands and
        // no selector appears; from two on, the user has to pick one, and "?" ends the call.
        long count = 0;
        Tables db(s, false);
        Table& t = db.get("qdb260", 1);
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) ++count;
        if (count > 1) {
            // The selector opens qdb260 again and waits for the user, so this function's tables
            // are closed before it starts.
            db.closeAll();
            id = CTLD16402A(s);
            if (id == "?") return;
        }
    }
    Form f;
    if (!readRow(s, "qdb260", "QDB26A", id,
                 {"QDB26B", "QDB26C", "QDB26D", "QDB26E", "QDB26F", "QDB26G", "QDB26I", "QDB26L", "QDB26M", "QDB26O",
                  "QDB26K"},
                 f))
        return;
    // A blank type reads as Professional.
    std::string type = codeText("0101", trimmed(f["QDB26K"]).empty() ? "B" : f["QDB26K"]);
    gui::Dialog dlg(kit, " Institution/Group Data", 20, 20, 420, 620);
    int row = 10;
    const std::pair<const char*, const char*> fields[] = {
        {"       Institution Name:", "QDB26B"}, {"         Address Line 1:", "QDB26C"},
        {"         Address Line 2:", "QDB26D"}, {"                   City:", "QDB26E"},
        {"                  State:", "QDB26F"}, {"               Zip Code:", "QDB26G"},
        {"           Phone Number:", "QDB26I"}, {"         Federal Tax ID:", "QDB26L"},
        {"          Taxonomy Code:", "QDB26M"}, {"   National Provider ID:", "QDB26O"},
    };
    for (const auto& [label, name] : fields) {
        dlg.get(row, 10, label, f[name], {}, {.width = 40});
        row += 24;
    }
    dlg.combo(row, 10, "       Institution Type:", type, codeItems("0101"));
    row += 36;
    // Turns the type text back into its letter. Text without a letter falls back to "B", the same
    // default a blank field gets on reading, so the field is not stored blank.
    auto write = [&] {
        f["QDB26K"] = codeLetter("0101", type);
        if (trimmed(f["QDB26K"]).empty()) f["QDB26K"] = "B";
        writeRow(s, "qdb260", "QDB26A", id, f);
    };
    dlg.button(row, 10, "Save", [&] {
        write();
        dlg.end(1);
    });
    dlg.button(row, 90, "Exit", [&] { dlg.end(0); });
    dlg.button(row, 170, "Insurance Contract Table", [&] {
        // Saved first, so edits made so far are kept even if the editor is left with Exit after
        // the sub-screen.
        write();
        ICT16400(s, id, 2);
    }, {.width = 180});
    dlg.button(row, 370, "Statement Configuration", [&] {
        write();
        CTLD16410(s);
    }, {.width = 180});
    dlg.run();
}

void ICT16400(Session& s, std::string_view institution, int mode) {
    contractLoop(s, institution, ContractOwner::Institution, mode);
}

void CTLD16410(Session& s) { CTLD15310(s, "I0000001"); }

void ZQ_PROV(Session& s, std::string_view institution, int mode) {
    // The "?" switches the institution filter off, so a group database lists its providers whether
    // or not their sites are linked. With any other id the solo provider's editor opens.
    if (institution == "I0000001") CTLD17500(s, "?");
    else CTLD15300(s, mode);
}

// ---------------------------------------------------------------- referring sources

void CTLD06405(Session& s, std::string_view source) {
    // Blank and placeholder ids do not open the contract table, because the contract key needs a
    // full 8-character owner id.
    if (trimmed(source).size() != 8) return;
    contractLoop(s, source, ContractOwner::Referring, 1);
}

void CTLD06401(Session& s, std::string_view source) {
    // The id is trimmed before the length test, so a padded one is accepted, and the trimmed form
    // serves as the key for both reading and writing.
    const std::string id = trimmed(source);
    if (id.size() != 8) return;
    Form f;
    if (!readRow(s, "qdb320", "QDB32A", id,
                 {"QDB32B", "QDB32C", "QDB32D", "QDB32E", "QDB32F", "QDB32G", "QDB32H", "QDB32Q", "QDB32J", "QDB32R",
                  "QDB32N", "QDB32O", "QDB32P"},
                 f))
        return;
    gui::Dialog dlg(*s.kit, "Referring Source Editor", 10, 20, 440, 620);
    dlg.say(8, 10, " Referring Source System ID: " + id, 400);
    int row = 30;
    const std::pair<const char*, const char*> fields[] = {
        {" Referring Source Last Name:", "QDB32B"}, {"Referring Source First Name:", "QDB32C"},
        {"             Address Line 1:", "QDB32D"}, {"             Address Line 2:", "QDB32E"},
        {"                       City:", "QDB32F"}, {"                      State:", "QDB32G"},
        {"                   Zip Code:", "QDB32H"}, {"                     Tax ID:", "QDB32Q"},
        {"         Voice Phone Number:", "QDB32J"}, {"              Taxonomy Code:", "QDB32R"},
        {"     Social Security Number:", "QDB32N"}, {"               Alternate ID:", "QDB32O"},
        {"       National Provider ID:", "QDB32P"},
    };
    for (const auto& [label, name] : fields) {
        dlg.get(row, 10, label, f[name], {}, {.width = 36});
        row += 24;
    }
    row += 6;
    dlg.button(row, 10, "Save", [&] {
        writeRow(s, "qdb320", "QDB32A", id, f);
        dlg.end(1);
    });
    dlg.button(row, 120, "Insurance ID Table", [&] {
        // Saves the edits and ends the dialog with 2, a result of its own that tells this button
        // from Save (1) and Exit (0).
        writeRow(s, "qdb320", "QDB32A", id, f);
        dlg.end(2);
    }, {.width = 150});
    dlg.button(row, 300, "Exit", [&] { dlg.end(0); });
    // The insurance id table opens after the editor's dialog has ended its run. Leaving that table
    // returns to the caller, not to this editor.
    if (dlg.run() == 2) CTLD06405(s, id);
}

void CTLD06400(Session& s, int order) {
    // Order 2 starts with the list by name and any other value with the list by id. The Name and
    // ID buttons switch it later.
    bool byName = order == 2;
    std::vector<std::string> ids;
    gui::RowsSource source;
    auto load = [&] {
        ids.clear();
        std::vector<std::vector<std::string>> r;
        Tables db(s, false);
        Table& t = db.get("qdb320", byName ? 2 : 1);
        for (t.goTop(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            // `ids` and the display rows grow in the same step, so the list position finds the id.
            // Deleted rows are skipped before either one is filled.
            ids.push_back(t.str("QDB32A"));
            r.push_back({t.str("QDB32A") + "   " + t.trim("QDB32B") + ", " + t.trim("QDB32C")});
        }
        source.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(*s.kit, "Referring Source", 40, 40, 440, 620);
    dlg.say(8, 10, "ID           Name", 400);
    gui::Browse* list = nullptr;
    auto edit = [&] {
        if (ids.empty()) return;
        // Noted before the editor runs and restored after the reload, provided the list still
        // reaches that far.
        const size_t at = list->current();
        CTLD06401(s, ids[at]);
        load();
        list->refresh();
        if (at < ids.size()) list->setCurrent(at);
    };
    list = &dlg.browse(24, 10, 330, 450, source, {.onActivate = edit});
    list->setId("Sources");
    dlg.button(24, 470, "Select", edit, {.width = 110});
    dlg.button(60, 470, "Add Source", [&] {
        const std::string id = ADDA06400(s);
        // An empty id means no source was added, and the list stays unchanged after the alert.
        // Otherwise the new source is edited first and then read into the list under its new name.
        if (id.empty()) {
            s.kit->alert({"qdb320 is locked by another user."});
            return;
        }
        CTLD06401(s, id);
        load();
        list->refresh();
    }, {.width = 110});
    dlg.say(100, 470, "Sort", 110);
    dlg.button(118, 470, "Name", [&] { byName = true; load(); list->refresh(); }, {.width = 110});
    dlg.button(154, 470, "ID", [&] { byName = false; load(); list->refresh(); }, {.width = 110});
    dlg.button(370, 470, "Exit", [&] { dlg.end(0); }, {.width = 110});
    dlg.run();
}

}  // namespace zq::claims::ui
