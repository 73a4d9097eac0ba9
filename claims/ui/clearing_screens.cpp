// Screen 291 (clearing-service master data) and screen 292 (clearing-service
// batches with its step codes).
#include <algorithm>

#include "claims/batch.hpp"
#include "claims/clearing.hpp"
#include "claims/gather.hpp"
#include "claims/tables.hpp"
#include "claims/ui/carrier_data.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/screens.hpp"
#include "x12out/ui/contract_screens.hpp"
#include "forms/print_image.hpp"
#include "shell/zqini.hpp"
#include "database/ids.hpp"
#include "platform/gui/launch.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Table;

namespace {

std::vector<ClearingService> services(platform::Session& s) {
    std::vector<ClearingService> out;
    Tables db(s, false);
    Table& t = db.get("qdb500");
    for (t.goTop(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        // A new object for each row keeps the fields of one service from carrying over into the
        // next.
        ClearingService c;
        readClearingService(s, t.trim("QDB50A"), c);
        out.push_back(c);
    }
    return out;
}

// The width of 19 is the distance between "System ID" and "Company Name" in the list headings.
std::string serviceRow(const ClearingService& c) { return padded(batchDisplay(c.id), 19) + c.name; }

// A text of qdb360 rows edited as one text: notes "G", script "I".
void textEditor(platform::Session& s, const std::string& title, std::string_view id, char kind,
                bool withRun, const ScriptRunner& run = {}) {
    // The id and the kind letter form one key, so a service's notes and its script are separate
    // texts handled by the same editor.
    const std::string key = textKey(id, kind);
    std::string text;
    for (const std::string& l : readTextRows(s, key)) text += l + "\r\n";
    gui::Dialog dlg(*s.kit, title, 40, 60, 440, 580);
    // The memo edits `text` directly, and save() splits whatever it holds at that moment. Leaving
    // by Exit writes nothing.
    dlg.memo(10, 10, 320, 500, text).setId("Text");
    auto save = [&] {
        std::vector<std::string> lines;
        size_t at = 0;
        // Splits at line feeds and drops a carriage return before them. "A\r\n\r\nB\r\n" gives
        // "A", an empty line and "B"; the final line end adds no fourth row because the loop stops
        // at the end of the text. An empty text passes no lines.
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            std::string l = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        writeTextRows(s, key, lines);
    };
    dlg.button(345, 10, "Save", [&] {
        save();
        dlg.end(1);
    });
    if (withRun)
        dlg.button(345, 80, "Run Script", [&] {
            // Saving first makes the stored rows, which are read back below, the same as the text
            // on the screen. This happens even when no runner is set and only the notice appears.
            save();
            if (!run) {
                s.kit->notAvailable("Running a transmission script");
                return;
            }
            // The script goes to the communications program in a file of
            // this run's own, readable by its owner only, removed once the
            // program is done with it.
            const std::filesystem::path file = s.scratch(trimmed(id) + ".txt");
            std::string out;
            for (const std::string& l : readTextRows(s, key)) out += l + "\r\n";
            platform::writeFileAtomic(file, out, 0600);
            // The file is deleted as soon as this call returns, so a runner must not come back
            // before the program has finished reading the script.
            run(file.string());
            // With an error code the removal reports failure through `ec` and does not throw out
            // of the button's callback.
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }, {.width = 100});
    dlg.button(345, 190, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// The clearing service's notes and its transmission script (with "Run").
void CTLD29102(platform::Session& s, std::string_view id) {
    textEditor(s, "Clearing Service Vendor Notes", id, 'G', false);
}
void CTLD29103(platform::Session& s, std::string_view id, const ScriptRunner& run) {
    textEditor(s, "Transmission Script Editor", id, 'I', true, run);
}

// "Link Insurance Carrier to Clearing Service Selector".
void CTLD29106(platform::Session& s, std::string_view service) {
    gui::Kit& kit = *s.kit;
    gui::RowsSource rows;
    std::vector<CarrierRow> carriers;
    int sortBy = 1;   // 0 name, 1 id, 2 assignment
    auto load = [&] {
        // The carriers are read again on each load, so the status column follows links and edits
        // made in between. The vector is sorted before the rows are built from it, which keeps
        // list position and vector index the same.
        carriers = allCarriers(s);
        std::stable_sort(carriers.begin(), carriers.end(), [&](const CarrierRow& a, const CarrierRow& b) {
            if (sortBy == 0) return a.name < b.name;
            // False sorts before true, so carriers that have a service come first and unassigned
            // ones last. Within each group the stable sort keeps the order in which allCarriers
            // returned them.
            if (sortBy == 2) return a.service.empty() < b.service.empty();
            return a.id < b.id;
        });
        std::vector<std::vector<std::string>> r;
        for (const CarrierRow& c : carriers)
            r.push_back({padded(c.id, 15) + padded(c.name, 47) + (c.service.empty() ? "  Unassigned" : "  Assigned")});
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, "Link Insurance Carrier to Clearing Service Selector", 40, 30, 440, 610);
    gui::Browse& list = dlg.browse(
        10, 10, 300, 560, rows,
        {.columns = {{"Carrier ID     Carrier Name                                   Status", 74}}});
    list.setId("Carriers");
    dlg.button(330, 10, "Link", [&] {
        if (carriers.empty()) return;
        const LinkResult r = linkCarrier(s, service, carriers[list.current()].id);
        // Only this result brings a message; after any other the reloaded list shows the state of
        // the link.
        if (r == LinkResult::AlreadyAssigned)
            kit.message("WARNING: Carrier Not Linked", "This carrier is already assigned to a clearing house.");
        load();
        list.refresh();
    });
    dlg.button(330, 60, "Edit", [&] {
        if (carriers.empty()) return;
        CTLD15401(s, service, carriers[list.current()].id);
        load();
        list.refresh();
    });
    dlg.button(330, 110, "Add Carrier", [&] {
        Tables db(s, false);
        Table& t = db.get("qdb100");
        const std::string id = db.appendId(t, database::table("qdb100"));
        // Without an id no record was added, so the field defaults are not written and the editor
        // is not opened.
        if (id.empty()) return;
        t.put("QDB10J", "B");
        t.put("QDB10K", "C");
        t.put("QDB10L", "E");
        t.put("QDB10N", "A");
        t.put("QDB10O", "A");
        // The new row is committed and the tables of this callback are closed before the editor is
        // called with its id, so the editor works on a stored row.
        t.commit();
        db.closeAll();
        CTLD15401(s, service, id);
        load();
        list.refresh();
    }, {.width = 90});
    // The chosen order stays in `sortBy`, so later reloads after Link, Edit or Add Carrier keep
    // it.
    dlg.button(330, 210, "Sort by Name", [&] { sortBy = 0; load(); list.refresh(); }, {.width = 100});
    dlg.button(330, 320, "Sort by ID", [&] { sortBy = 1; load(); list.refresh(); }, {.width = 90});
    dlg.button(330, 420, "Sort by Assignment", [&] { sortBy = 2; load(); list.refresh(); }, {.width = 130});
    dlg.button(360, 10, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// "Clearing Service Insurance Carrier Data": the carriers linked to the service.
void CTLD29105(platform::Session& s, std::string_view service) {
    gui::RowsSource rows;
    std::vector<CarrierRow> carriers;
    auto load = [&] {
        // Only carriers linked to this service are read, so a removed one disappears with the next
        // load, and rows and vector are renewed together.
        carriers = linkedCarriers(s, service);
        std::vector<std::vector<std::string>> r;
        for (const CarrierRow& c : carriers) r.push_back({padded(c.id, 23) + c.name});
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(*s.kit, "Clearing Service Insurance Carrier Data", 60, 60, 420, 580);
    gui::Browse& list = dlg.browse(10, 10, 280, 500, rows, {.columns = {{"Carrier ID             Carrier Name", 70}}});
    list.setId("Carriers");
    dlg.button(300, 10, "Remove", [&] {
        if (carriers.empty()) return;
        unlinkCarrier(s, carriers[list.current()].id);
        load();
        list.refresh();
    });
    dlg.button(300, 80, "Link Carrier", [&] {
        CTLD29106(s, service);
        // Links may have changed in the selector, which has its own list, so this one is read
        // again when the selector closes.
        load();
        list.refresh();
    }, {.width = 100});
    dlg.button(300, 190, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// The first carrier row of a batch: carrier and format letter.
std::pair<std::string, char> firstCarrierRow(platform::Session& s, std::string_view batch) {
    const std::vector<BatchCarrier> rows = batchCarriers(s, batch);
    // A batch without carrier rows gives a blank letter. Step 5 of screen 292 has no case for it
    // and returns to the batch list.
    if (rows.empty()) return {"", ' '};
    return {rows.front().carrier, rows.front().format};
}

// The ids of a code from screen 292: carrier, batch, invoice (blank) and
// the clearing service in characters 40-47.
std::string clearingIds(std::string_view carrier, std::string_view batch, std::string_view service) {
    // The three screen numbers take characters 1 to 9, carrier 10 to 17, batch 18 to 29 and the
    // blank invoice 30 to 39. Leaving out the ten blanks would move the service away from
    // character 40.
    return padded(carrier, 8) + padded(batch, 12) + std::string(10, ' ') + padded(service, 8);
}

}  // namespace

// ---------------------------------------------------------------- screen 291

void CTLD29101(platform::Session& s, std::string_view id, const ScriptRunner& run) {
    // An id that is not 8 characters long, or one not on file, returns without a dialog or a
    // message.
    if (trimmed(id).size() != 8) return;
    gui::Kit& kit = *s.kit;
    ClearingService c;
    if (!readClearingService(s, id, c)) return;
    // The fields are edited in padded copies, whose lengths set the room for input. The record `c`
    // is changed only by Save, so typed text is lost on Exit.
    std::string name = padded(c.name, 48), a1 = padded(c.address1, 48), a2 = padded(c.address2, 48),
                city = padded(c.city, 32), state = padded(c.state, 2), zip = padded(c.zip, 10), phone = padded(c.phone, 15);
    gui::Dialog dlg(kit, "Clearing Service Data Editor", 40, 40, 440, 600);
    dlg.say(10, 10, "System ID : " + batchDisplay(c.id), 300);
    dlg.get(35, 10, "Company Name :", name);
    dlg.get(55, 10, "Address Line 1 :", a1);
    dlg.get(75, 10, "Address Line 2 :", a2);
    dlg.get(95, 10, "City :", city);
    dlg.get(115, 10, "State :", state);
    dlg.get(135, 10, "Zip :", zip);
    dlg.get(155, 10, "Phone :", phone);
    dlg.button(200, 10, "Save", [&] {
        c.name = trimmed(name);
        c.address1 = trimmed(a1);
        c.address2 = trimmed(a2);
        c.city = trimmed(city);
        c.state = trimmed(state);
        c.zip = trimmed(zip);
        c.phone = trimmed(phone);
        // The dialog stays open whether or not the save succeeds, so after a lock the typed values
        // are still there for another try.
        if (!saveClearingService(s, c)) kit.alert({"The clearing service is locked by another user."});
    });
    dlg.button(200, 70, "Delete", [&] {
        if (!kit.yesNo(" WARNING: Are You Sure?", "Delete this  Clearing Service from the Database?", false))
            return;
        if (!deleteClearingService(s, c.id)) {
            kit.message("Clearing Service Not Deleted",
                        "The clearing service tables are in use by another user; nothing was deleted.");
            return;
        }
        // Only a successful deletion closes the editor. When the question is declined or the
        // tables are in use, the service stays on the screen.
        dlg.end(0);
    });
    dlg.button(200, 140, "Notes", [&] { CTLD29102(s, c.id); });
    dlg.button(230, 10, "Assigned Carriers", [&] { CTLD29105(s, c.id); }, {.width = 130});
    dlg.button(230, 150, "Transmission Script",
               [&] { CTLD29103(s, c.id, run); }, {.width = 140});
    dlg.button(230, 300, "Contract Data", [&] {
        // The contract must be in place before its screen is opened. That screen gets this
        // service's id both as owner and as clearing service.
        if (!serviceContract(s, c.id)) {
            kit.alert({"The contract cannot be made: qdb020 is locked."});
            return;
        }
        x12out::CTLD06900(s, {.mode = 3, .owner = c.id, .carrier = "I0000000", .clearing = c.id, .variant = 3});
    }, {.width = 110});
    dlg.button(260, 10, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void CTLD29100(platform::Session& s, bool soloPractice, const ScriptRunner& run) {
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    std::vector<ClearingService> list = services(s);
    if (list.empty()) {
        // With no service on file the user is first offered to add one; declining, or an add that
        // returns no id, ends the screen. The list is read again so that it holds the new service.
        if (!kit.yesNo(" WARNING: Are You Sure?", "Add a Clearing Service to the Database?", false)) return;
        if (addClearingService(s).empty()) return;
        list = services(s);
    }
    if (soloPractice) {
        // A solo practice skips the selector and edits the first service in the table directly.
        if (!list.empty()) CTLD29101(s, list.front().id, run);
        return;
    }
    gui::RowsSource rows;
    auto load = [&] {
        // List and rows are renewed together, since the editor may have renamed or deleted the
        // service and the browse position is used as index into `list`.
        list = services(s);
        std::vector<std::vector<std::string>> r;
        for (const ClearingService& c : list) r.push_back({serviceRow(c)});
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, "Clearing Service Data", 60, 60, 420, 580);
    gui::Browse& browse = dlg.browse(10, 10, 280, 500, rows, {.columns = {{"System ID          Company Name", 70}}});
    browse.setId("Services");
    dlg.button(300, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(300, 70, "Select", [&] {
        if (list.empty()) return;
        CTLD29101(s, list[browse.current()].id, run);
        load();
        browse.refresh();
    });
    dlg.button(300, 140, "Add Clearing Service", [&] {
        const std::string id = addClearingService(s);
        if (!id.empty()) CTLD29101(s, id, run);
        load();
        browse.refresh();
    }, {.width = 150});
    dlg.run();
    s.areas().closeAll();
}

// ---------------------------------------------------------------- screen 292

std::string CTLD29200(platform::Session& s, std::string_view code, const Processing& p, bool soloPractice,
                      std::string_view clearing, char format, bool unattendedStart, const ScriptRunner& run) {
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    // Without a given clearing service the screen starts with CS000001. Step 2 later replaces this
    // value with the chosen service, and step 5 uses it when it returns to the batches.
    std::string service = given(clearing) ? trimmed(clearing) : "CS000001";
    std::string step;
    // An unattended start takes precedence over the practice type: it begins at step 8, which
    // shows no selector of this screen. A solo practice starts at its batches, any other at the
    // list of services.
    if (unattendedStart) {
        step = "8";
    } else if (soloPractice) {
        // A solo practice goes straight to the batches, so a service is added first if the table
        // has none.
        if (services(s).empty()) addClearingService(s);
        step = "2" + service;
    } else {
        step = "1";
    }
    (void)code;
    for (;;) {
        // The first character of `step` is the state and the rest its argument: "2CS000001" lists
        // the batches of that service. A case either returns the code of another screen or sets
        // `step` and breaks, which starts the next turn. An empty step counts as '0' and leaves.
        const char what = step.empty() ? '0' : step[0];
        const std::string rest = step.size() > 1 ? step.substr(1) : std::string();
        switch (what) {
            case '0':
                return nav("000", "292", "292");
            case '1': {
                std::vector<ClearingService> list = services(s);
                gui::RowsSource rows;
                std::vector<std::vector<std::string>> r;
                for (const ClearingService& c : list) r.push_back({serviceRow(c)});
                rows.setRows(std::move(r));
                gui::Dialog dlg(kit, "Clearing Service Batch Processing", 60, 60, 420, 580);
                gui::Browse& b =
                    dlg.browse(10, 10, 280, 500, rows, {.columns = {{"System ID          Company Name", 70}}});
                b.setId("Services");
                // Set before the dialog runs, so Exit leaves the screen unless a button has stored
                // another step.
                step = "0";
                auto pick = [&](char next) {
                    if (list.empty()) return;
                    // The step letter and the id of the selected service are joined, for instance
                    // '4' and CS000001 to "4CS000001".
                    step = std::string(1, next) + list[b.current()].id;
                    dlg.end(1);
                };
                dlg.button(300, 10, "Exit", [&] { dlg.end(0); });
                dlg.button(300, 70, "Select", [&] { pick('2'); });
                dlg.button(300, 140, "Processing Register", [&] { pick('4'); }, {.width = 140});
                dlg.button(330, 10, "Edit Clearing Service", [&] {
                    if (list.empty()) return;
                    CTLD29101(s, list[b.current()].id, run);
                    // Going through step 1 again builds the dialog from newly read services, which
                    // is how edits and deletions reach the list.
                    step = "1";
                    dlg.end(1);
                }, {.width = 150});
                dlg.button(330, 170, "Add Clearing Service", [&] {
                    const std::string id = addClearingService(s);
                    if (!id.empty()) CTLD29101(s, id, run);
                    step = "1";
                    dlg.end(1);
                }, {.width = 150});
                dlg.run();
                break;
            }
            case '2': {
                service = trimmed(rest);
                // An argument that is not a full service id leads back to the selector.
                if (service.size() != 8) {
                    step = "1";
                    break;
                }
                ClearingService c;
                // A service missing from the table does not stop the step: its batches are still
                // read, and the heading says that it is not on file.
                const bool onFile = readClearingService(s, service, c);
                std::vector<ServiceBatch> batches = serviceBatches(s, service);
                gui::RowsSource rows;
                auto load = [&] {
                    batches = serviceBatches(s, service);
                    std::vector<std::vector<std::string>> r;
                    for (const ServiceBatch& sb : batches) r.push_back({serviceBatchRow(sb)});
                    rows.setRows(std::move(r));
                };
                load();
                gui::Dialog dlg(kit, "Clearing Service Batch Processing", 40, 40, 440, 600);
                dlg.say(10, 10, "Clearing Service", 150);
                dlg.say(10, 170, onFile ? c.name : service + " not on file", 380);
                gui::Browse& b = dlg.browse(35, 10, 270, 540, rows,
                                            {.columns = {{"Batch ID    Status    Carriers      Claims", 60}}});
                b.setId("Batches");
                // Leaving the batch list ends the screen for a solo practice, which never saw the
                // selector; the others return to the list of services.
                step = soloPractice ? "0" : "1";
                dlg.button(320, 10, "Exit", [&] { dlg.end(0); });
                dlg.button(320, 70, "Create Batch", [&] {
                    if (!kit.yesNo("Create Batch", "Are you Sure?", false)) return;
                    gui::Dialog work(kit, "Creating Batch", 180, 200, 260, 440);
                    gui::Say& count = work.say(20, 20, "Claim Count :", 200);
                    count.setId("Claim Count");
                    // The batch is made from the init callback, so the counter window exists while
                    // the work runs. The window closes itself when CTLD29207 returns.
                    work.onInit([&] {
                        // A copy takes the service and the status callback, so the caller's
                        // settings stay unchanged. The callback refers to `n` and `count`, which
                        // live until the call is over.
                        Processing q = p;
                        q.clearingService = service;
                        long n = 0;
                        q.status = [&](const std::string& text) {
                            // Only texts starting with "Processing " are counted, so the third of
                            // them shows "Claim Count : 3". Other messages leave the number alone,
                            // but each one lets the window handle its events.
                            if (text.starts_with("Processing ")) count.setText("Claim Count : " + std::to_string(++n));
                            kit.pump();
                        };
                        CTLD29207(s, q, service, 0);
                        work.end(1);
                    });
                    work.run();
                    load();
                    b.refresh();
                }, {.width = 100});
                dlg.button(320, 180, "Select", [&] {
                    if (batches.empty()) return;
                    step = "5" + batches[b.current()].batch;
                    dlg.end(1);
                });
                dlg.button(320, 250, "Batch Listing", [&] {
                    if (batches.empty()) return;
                    step = "3" + batches[b.current()].batch;
                    dlg.end(1);
                }, {.width = 100});
                // The other practices reach the register from the list of services, which a solo
                // practice does not see.
                if (soloPractice)
                    dlg.button(320, 360, "Register", [&] {
                        step = "4" + service;
                        dlg.end(1);
                    });
                dlg.run();
                break;
            }
            case '3': {
                // The argument is the batch id; only the carrier of its first row is needed, and a
                // batch without rows gives a blank carrier field.
                const auto [carrier, letter] = firstCarrierRow(s, rest);
                (void)letter;
                return nav("068", "292", "292", clearingIds(carrier, rest, service));
            }
            case '4':
                // The register covers a whole service, so carrier and batch are passed as blanks
                // of full width.
                return nav("090", "292", "292", clearingIds("", "", trimmed(rest)));
            case '5': {
                const std::string batch = trimmed(rest);
                const auto [carrier, letter] = firstCarrierRow(s, batch);
                if (letter == 'H') {
                    // Set before the dialog runs, so Exit returns to the service's batches; only
                    // the forms button replaces it.
                    step = "2" + service;
                    gui::Dialog dlg(kit, "Transmit Clearing Service Batch", 60, 80, 420, 560);
                    ClearingService c;
                    readClearingService(s, service, c);
                    dlg.say(10, 10, "Clearing Service", 150);
                    dlg.say(10, 170, c.name, 300);
                    // Batch padded to 12 and service padded to 8 form a 20-character prefix. The
                    // check for an earlier transmission and Purge use the same key, so they
                    // concern the same rows.
                    const std::string key = padded(batch, 12) + padded(service, 8);
                    bool sent = false;
                    {
                        // One row under the key is enough to label the button "Retransmit" when
                        // the dialog is built. The block releases the table before the buttons can
                        // be used.
                        Tables db(s, false);
                        sent = findPrefix(db.get("qdb280"), "QDB28A", key);
                    }
                    // The print image of the service's batch: compiled and sent
                    // ("Transmit"), or the stored pages written and shown ("Preview").
                    auto image = [&](int mode) {
                        forms::PrintImageCall pi;
                        pi.institution = given(p.institution) ? p.institution : "?";
                        pi.provider = p.provider;
                        pi.batch = batch;
                        pi.carrier = carrier;
                        pi.clearing = service;
                        pi.dataDir = s.cwd();
                        pi.options = shell::ZQINI(s, 6, padded(carrier, 8), shell::SettingsStrings::defaults());
                        pi.isysini = p.isysini;
                        pi.mode = mode;
                        const forms::PrintImageResult r = forms::CTLD10701(s, pi);
                        if (!r.ok) {
                            // A result beginning with "Batch key:" ends the action without a
                            // message; any other failure text is shown.
                            if (r.result.rfind("Batch key:", 0) != 0) kit.alert({r.result});
                            return;
                        }
                        // Mode 3 passes the script made by CTLD10701 to the runner, or says that
                        // none can be started. Preview uses mode 0 and opens the data file.
                        if (mode == 3) {
                            sent = true;
                            if (run) run(r.script.string());
                            else kit.alert({"The communications program cannot be started from here."});
                        } else {
                            gui::openDocument(r.dataFile.string());
                        }
                    };
                    dlg.button(40, 10, "Preview", [&] { image(0); });
                    // The communications program with no script; this
                    // dialog stays open.
                    dlg.button(40, 90, "Data Comm.", [&] {
                        if (run) run("");
                        else kit.alert({"The communications program cannot be started from here."});
                    }, {.width = 90});
                    dlg.button(40, 190, "Script", [&] {
                        CTLD29103(s, service, run);
                    });
                    dlg.button(70, 10, sent ? "Retransmit" : "Transmit", [&] { image(3); }, {.width = 90});
                    dlg.button(70, 110, "Purge", [&] {
                        Tables db(s, false);
                        Table& t = db.get("qdb280");
                        // A shared table must be locked as a whole before rows are collected; if
                        // the lock is refused, nothing is deleted. A table not opened shared needs
                        // no lock.
                        if (t.isShared() && !t.flock()) {
                            kit.alert({"The transmission rows are locked by another user."});
                            return;
                        }
                        // The record numbers are collected first and deleted afterwards, so the
                        // scan is finished before any row under its prefix changes.
                        std::vector<uint32_t> recs;
                        scanPrefix(t, "QDB28A", key, [&](Table& x) {
                            recs.push_back(x.recno());
                            return true;
                        });
                        for (uint32_t r : recs) {
                            t.go(r);
                            t.del();
                        }
                        // The deletions are committed while the lock is still held, so another
                        // user cannot get the lock between the two.
                        t.commit();
                        t.unlock();
                    });
                    dlg.button(70, 180, "Print HCFA-1500 Forms", [&] {
                        // A button callback cannot return from the screen itself, so the finished
                        // code is stored behind a "7". Step 7 returns it without that digit:
                        // "7059292292" plus ids becomes "059292292" plus the same ids.
                        step = "7" + nav("059", "292", "292", clearingIds(carrier, batch, service));
                        dlg.end(1);
                    }, {.width = 160});
                    // The dialog stays open after the update, so the batch can still be
                    // transmitted or printed.
                    dlg.button(100, 10, "Update as Complete", [&] { CTLD29203(s, batch); }, {.width = 140});
                    dlg.button(100, 160, "Exit", [&] { dlg.end(0); });
                    dlg.run();
                    break;
                }
                if (letter == 'I') return nav("125", "292", "292", clearingIds(carrier, batch, service));
                if (letter == 'J') return nav("213", "292", "292", clearingIds(carrier, batch, service));
                // Reached for letters without a case of their own, including the blank of a batch
                // that has no carrier rows.
                step = "2" + service;
                break;
            }
            case '6': {
                const std::filesystem::path file = s.resolve(service + ".tcf");
                if (platform::fileExists(service + ".tcf", s.cwd())) gui::openDocument(file.string());
                else kit.alert({file.string(), "not found"});
                step = "2" + service;
                break;
            }
            case '7':
                return rest;
            case '8': {
                // The unattended run makes one batch for CS000001 in the format given, or 'J' when
                // `format` is 0, and passes the new batch with its first carrier to screen 213.
                // The settings are copied so that the caller's stay as they are.
                Processing q = p;
                q.clearingService = "CS000001";
                const RunTotals t = CTLD29207(s, q, "CS000001", format ? format : 'J');
                const auto [carrier, letter] = firstCarrierRow(s, t.batchId);
                (void)letter;
                return nav("213", "292", "292", clearingIds(carrier, t.batchId, "CS000001"));
            }
            default:
                // A step with an unknown first character leaves the screen in the same way as '0',
                // so the loop cannot repeat on it.
                return nav("000", "292", "292");
        }
    }
}

}  // namespace zq::claims::ui
