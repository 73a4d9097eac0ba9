// Screens of the patient account: the claim selectors 309 (solo practice)
// and 310 (institution or group), single-claim processing 254 and the
// invoice inquiry 282.
#include <algorithm>
#include <functional>

#include "claims/batch.hpp"
#include "claims/names.hpp"
#include "claims/single.hpp"
#include "claims/tables.hpp"
#include "claims/master_data.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/provider_data.hpp"
#include "claims/ui/screens.hpp"
#include "database/schema.hpp"
#include "platform/gui/source.hpp"
#include "platform/gui/table_source.hpp"
#include "shell/dates.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Date;
using platform::Decimal;
using platform::Table;

namespace {

// "I-12" for "I000000012".
std::string claimDisplay(std::string_view id) {
    const std::string t = trimmed(id);
    if (t.size() < 2) return t;
    // The search for a non-zero digit starts at index 1, so the leading letter stays out of it.
    // "I000000120" gives "I-120", and an id of zeros after its letter gives "I-0" because nothing
    // is found. Ids of fewer than two characters come back as they are.
    const size_t i = t.find_first_not_of("0", 1);
    return t.substr(0, 1) + "-" + (i == std::string::npos ? "0" : t.substr(i));
}

// A position past the end reads as a blank, so callers test for ' ' once and cover both a short
// field and an empty one.
char letterOf(const std::string& s, size_t i = 0) { return s.size() > i && s[i] != ' ' ? s[i] : ' '; }

// The patient's primary carrier: the coverage of the enrollment with order
// letter B and status B; empty when none.
std::string primaryCarrier(Tables& db, std::string_view patient) {
    Table& en = db.get("qdb070", 2);
    std::string coverage;
    // The prefix is the patient id padded to 8 plus "B", so the scan sees only enrollments with
    // that order letter. The callback returns true to go on and false to stop, so the first row
    // with status B wins.
    scanPrefix(en, "QDB07B", padded(patient, 8) + "B", [&](Table& t) {
        if (letterOf(t.str("QDB07C")) != 'B') return true;
        coverage = t.trim("QDB07A");
        return false;
    });
    if (coverage.empty()) return {};
    Table& cov = db.get("qdb060");
    // An enrollment whose coverage row is missing gives the same empty result as no enrollment,
    // and claimScreen then tries the batch instead.
    return findExact(cov, "QDB06A", coverage) ? cov.trim("QDB06C") : std::string();
}

// The code of the claim screen (139) for a claim of the selector.
std::string claimScreen(platform::Session& s, const char* self, std::string_view patient,
                        std::string_view invoice) {
    const InvoiceBatchRow row = invoiceBatchRow(s, invoice, 'A');
    // An invoice without a batch gets "?" and 11 blanks, again 12 characters, so the invoice id
    // behind it keeps its position in the code.
    const std::string batch = row.batch.empty() ? "?" + std::string(11, ' ') : padded(row.batch, 12);
    std::string carrier;
    {
        // The block ends the life of this Tables object before batchCarriers is called below.
        Tables db(s, false);
        carrier = primaryCarrier(db, patient);
    }
    // The patient's enrollment comes first. Only when it names no carrier is the first carrier of
    // the batch taken, and without either the code carries "?".
    if (carrier.empty() && !row.batch.empty()) {
        const std::vector<BatchCarrier> cs = batchCarriers(s, row.batch);
        if (!cs.empty()) carrier = cs.front().carrier;
    }
    if (carrier.empty()) carrier = "?";
    // The ids are fixed-width: carrier 8, batch 12, invoice 10. The selector's own number is given
    // as both caller and return screen, so 139 leads back to it.
    return nav("139", self, self, padded(carrier, 8) + batch + padded(invoice, 10));
}

// "Provider Data": the chosen provider, "" for none.
std::string pickProvider(platform::Session& s) {
    struct Row {
        std::string id, name;
    };
    std::vector<Row> all;
    {
        Tables db(s, false);
        Table& t = db.get("qdb010");
        // The providers are read once into memory and the table is released before the dialog
        // opens; the buttons then work on the vector.
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) all.push_back({t.trim("QDB01A"), CTL00601(db, t.trim("QDB01A"))});
    }
    gui::RowsSource rows;
    auto load = [&] {
        std::vector<std::vector<std::string>> r;
        // The rows are built in the order of `all`, so the list position is also the index into
        // `all`. Whatever reorders or extends the vector must call load() and refresh the list, or
        // Select would return another provider than the one shown.
        for (const Row& p : all) r.push_back({padded(p.id, 8) + " " + p.name});
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(*s.kit, "Provider Data", 60, 60, 420, 520);
    gui::Browse& list = dlg.browse(10, 10, 280, 440, rows, {.columns = {{"ID       Name", 60}}});
    list.setId("Providers");
    std::string chosen;
    dlg.button(300, 10, "Select", [&] {
        // With no providers the dialog stays open. Leaving by Exit keeps `chosen` empty, which the
        // caller takes as a cancelled choice.
        if (all.empty()) return;
        chosen = all[list.current()].id;
        dlg.end(1);
    });
    dlg.button(300, 80, "Add Provider", [&] {
        const std::string id = addProvider(s, "I0000001");
        if (id.empty()) return;
        CTLD17503(s, id, "I0000001");
        Tables db(s, false);
        Table& t = db.get("qdb010");
        // The provider is read back from the table after CTLD17503 has run, so the list shows the
        // stored name, and an id no longer on file is not listed. The new row goes to the end
        // until one of the sort buttons is used.
        if (findExact(t, "QDB01A", id)) all.push_back({id, CTL00601(db, id)});
        load();
        list.refresh();
    }, {.width = 100});
    dlg.button(300, 190, "Name", [&] {
        // The sort is stable: pressing ID and then Name leaves providers of the same name in id
        // order.
        std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
        load();
        list.refresh();
    });
    dlg.button(300, 250, "ID", [&] {
        std::stable_sort(all.begin(), all.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
        load();
        list.refresh();
    });
    dlg.button(300, 310, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

// A new claim of the patient: invoice "I0" + 8 (taken under the table's
// lock) with status "A" and today, and its detail row. "" when refused.
std::string addClaim(platform::Session& s, std::string_view patient, std::string_view provider, int kind) {
    Tables db(s, false);
    // The head row comes first because its id keys the detail row. Both refusals return "" before
    // commit is reached, and the selector then stays open.
    const std::string id = db.newInvoiceHead();
    if (id.empty()) return {};
    Table& detail = db.get("qdb120");
    if (!db.append(detail)) return {};
    detail.put("QDB12A", id);
    // The selector passes 0 for an institution or group and 1 for a solo practice.
    detail.put("QDB12B", Decimal(kind, 0));
    // The status letter follows the patient id padded to 8, at index 8 of the field. The selectors
    // rely on this position, both for their index order and when they read the letter back.
    detail.put("QDB12C", padded(patient, 8) + "A");
    detail.put("QDB12D", std::string(provider));
    detail.put("QDB12F", Decimal(0, 2));
    detail.put("QDB12G", Date::today());
    db.done(detail);
    db.commit();
    return id;
}

// Runs the dialog for both selectors. Each button that leaves stores the code of the following
// screen in `next` and ends the dialog; Exit leaves `next` at the code for 000. A patient id that
// is not 8 characters long returns that same code without opening anything.
std::string selector(platform::Session& s, std::string_view code, const Processing& p, std::string_view patient,
                     bool toolbar, bool group) {
    const char* self = group ? "310" : "309";
    const std::string none = nav("000", self, self);
    if (trimmed(patient).size() != 8) return none;
    (void)code;
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    std::string next = none;
    {
        Tables db(s, false);
        // This order limits the list to one patient by prefix and groups the claims by status
        // letter.
        Table& claims = db.get("qdb120", 2);   // patient + status letter
        Table& head = db.get("qdb110");
        Table& rows220 = db.get("qdb220", 3);
        auto hasRow = [&](const std::string& inv, char st) {
            return rows220.seek(padded(inv, 10) + st) && !rows220.eof();
        };
        gui::TableSource source(claims, [&](Table& t) {
            const std::string inv = t.trim("QDB12A");
            std::string line = padded(claimDisplay(inv), group ? 12 : 11);
            // A claim without its head row is still listed, with a message in place of the
            // remaining columns, so the number of rows matches the table.
            if (!findExact(head, "QDB11A", inv)) return std::vector<std::string>{line + "Not found in select qdb110"};
            // The group selector takes the status from the detail row, the solo selector from the
            // head row. A blank counts as 'A' in both.
            char st = group ? letterOf(t.str("QDB12C"), 8) : letterOf(head.str("QDB11B"));
            if (st == ' ') st = 'A';
            line += codeText("0092", std::string(1, st));
            // Only letters after C are marked. The qdb220 row with A is looked for first, so a
            // claim having both A and B rows shows one star, and two stars mean that only B
            // exists.
            if (st > 'C') {
                if (hasRow(inv, 'A')) line += " *";
                else if (hasRow(inv, 'B')) line += " **";
            }
            if (group) {
                std::string prov = CTL00601(db, t.trim("QDB12D"));
                // A provider without a name shows its id and " error ", so the row can still be
                // told apart and selected.
                if (prov.empty()) prov = t.trim("QDB12D") + " error ";
                line = at(line, 32, prov);
            }
            line = at(line, group ? 58 : 48, shell::dateText(s, t.date("QDB12G")));
            line = at(line, group ? 71 : 61, t.num("QDB12F").str(9, 2));
            return std::vector<std::string>{line};
        }, padded(patient, 8));
        const std::string heading = group ? at(at(at(at("Claim No.", 14, "Status"), 37, "Provider"), 58, "Claim Date"),
                                               71, "Claim Amount")
                                          : at(at(at("Claim No.", 14, "Status"), 48, "Claim Date"), 61, "Claim Amount");
        gui::Dialog dlg(kit, group ? "Claims Selector (Institution/Group)" : "Claims Selector (Solo)", 30, 20, 460,
                        630);
        gui::Browse& list = dlg.browse(10, 10, 300, 600, source, {.columns = {{heading, 90}}});
        list.setId("Claims");
        auto current = [&]() -> std::string {
            // Drawing the rows moves the table, so the selected record is positioned again before
            // its id is read. An empty list gives "", which the buttons treat as nothing to do.
            if (source.rowCount() == 0) return {};
            claims.go(source.recnoAt(source.current()));
            return claims.trim("QDB12A");
        };
        dlg.button(330, 10, "Select", [&] {
            const std::string inv = current();
            if (inv.empty()) return;
            next = claimScreen(s, self, patient, inv);
            dlg.end(1);
        });
        dlg.button(330, 80, "Add Claim", [&] {
            // A solo practice uses the provider of the processing settings. A group must choose
            // one, and leaving that choice empty returns to the open selector without adding a
            // claim.
            std::string provider = p.provider;
            if (group) {
                provider = pickProvider(s);
                if (provider.empty()) return;
            }
            const std::string inv = addClaim(s, patient, provider, group ? 0 : 1);
            if (inv.empty()) return;
            next = claimScreen(s, self, patient, inv);
            dlg.end(1);
        }, {.width = 90});
        dlg.button(330, 180, "Demographics", [&] {
            next = nav("129", self, self);
            dlg.end(1);
        }, {.width = 100});
        dlg.button(330, 290, "Guarantor", [&] {
            next = nav("130", self, self);
            dlg.end(1);
        }, {.width = 90});
        dlg.button(330, 390, "Coverage", [&] {
            next = nav("140", self, self);
            dlg.end(1);
        }, {.width = 90});
        dlg.button(330, 490, "Exit", [&] { dlg.end(0); });
        if (toolbar) {
            // The claim review views: enabled by a click in the dialog for
            // one second.
            std::vector<gui::Button*> views;
            for (int i = 1; i <= 6; ++i) {
                // The index is captured by value because the click comes after the loop has ended.
                // Views 1 to 6 stand at columns 10, 80 and so on to 360, with the images 60.bmp to
                // 65.bmp.
                gui::Button& b = dlg.button(370, 10 + (i - 1) * 70, "View " + std::to_string(i), [&, i] {
                    const std::string inv = current();
                    if (inv.empty()) return;
                    const std::string c = claimScreen(s, self, patient, inv);
                    // The code for 139 is reused: its first three characters are replaced by 278
                    // and the view number is appended. "139309309" plus ids becomes "278309309"
                    // plus the same ids and, for view 4, a final "4".
                    next = "278" + c.substr(3) + std::to_string(i);
                    dlg.end(1);
                }, {.image = std::to_string(59 + i) + ".bmp"});
                b.disable();
                views.push_back(&b);
            }
            gui::Timer& off = dlg.timer(1000, [&views] {
                for (gui::Button* b : views) b->disable();
            }, true);
            off.setId("Toolbar");
            dlg.onClick([&views, &off] {
                for (gui::Button* b : views) b->enable();
                off.start();
            });
            // The dialog runs inside this branch because the click and timer callbacks hold
            // references to `views` and `off`, which end with the block.
            dlg.run();
        } else {
            dlg.run();
        }
    }
    // The tables' block has ended here, so the claim source and its formatter are gone before the
    // areas are closed.
    s.areas().closeAll();
    return next;
}

// The rows of a table in its controlling order, read only as far as they are
// shown: opening the browse costs the rows on the screen, not the size of
// the table. Until the last row has been read the row count is the table's
// record count (rows marked deleted are passed over when read, and the
// count becomes exact once the end is reached).
class LazyTableSource : public gui::BrowseSource {
public:
    using Format = std::function<std::vector<std::string>(Table&)>;
    // The source keeps a reference to the table, which must therefore outlive it. It does not rely
    // on where the table stands between calls: reading a row and continuing the list both position
    // it first.
    LazyTableSource(Table& t, Format f) : t_(t), fmt_(std::move(f)) {}

    size_t rowCount() override {
        if (complete_) return recnos_.size();
        // With 100 records of which 3 are deleted, the count is 100 until the end has been read
        // and 97 from then on.
        return std::max<size_t>(recnos_.size(), t_.recCount());
    }
    std::vector<std::string> row(size_t index) override {
        // The count can be too high before the end is reached, so an index past the last row is a
        // normal request and is answered with one empty cell.
        if (!fill(index)) return {""};
        t_.go(recnos_[index]);
        return fmt_(t_);
    }
    size_t current() override { return current_; }
    void setCurrent(size_t index) override {
        // A position past the last row leaves the selection where it was.
        if (fill(index)) current_ = index;
    }
    bool seek(std::string_view key, bool soft) override {
        if (!t_.seek(key, soft) || t_.eof()) return false;
        // The record number is saved first, because fill() moves the table. The list is then
        // extended from the top until it contains that record, so a key far down costs reading the
        // rows before it.
        const uint32_t target = t_.recno();
        for (size_t i = 0;; ++i) {
            if (!fill(i)) return false;
            if (recnos_[i] == target) {
                current_ = i;
                return true;
            }
        }
    }
    void reload() override {
        recnos_.clear();
        complete_ = false;
        current_ = 0;
    }
    // The record of row `index` (0 when there is none).
    uint32_t recnoAt(size_t index) { return fill(index) ? recnos_[index] : 0; }

private:
    bool fill(size_t upto) {
        if (recnos_.size() > upto) return true;
        if (complete_) return false;
        // An empty list means that no undeleted row has been read yet, so reading starts at the
        // top. Otherwise it resumes one record after the last listed one.
        if (recnos_.empty()) {
            t_.goTop();
        } else {
            t_.go(recnos_.back());
            t_.skip();
        }
        // Reading stops as soon as index `upto` exists. With 3 rows known and `upto` 4, two more
        // are added, and deleted records passed on the way do not count.
        while (!t_.eof() && recnos_.size() <= upto) {
            if (!t_.deleted()) recnos_.push_back(t_.recno());
            t_.skip();
        }
        // Once the end is reached, later requests past the last row return false without touching
        // the table, and rowCount() becomes exact.
        if (t_.eof()) complete_ = true;
        return recnos_.size() > upto;
    }
    Table& t_;
    Format fmt_;
    std::vector<uint32_t> recnos_;
    bool complete_ = false;
    size_t current_ = 0;
};

}  // namespace

std::string CTLD30900(platform::Session& s, std::string_view code, const Processing& p, std::string_view patient,
                      bool toolbar) {
    return selector(s, code, p, patient, toolbar, false);
}

std::string CTLD31000(platform::Session& s, std::string_view code, const Processing& p, std::string_view patient,
                      bool toolbar) {
    return selector(s, code, p, patient, toolbar, true);
}

std::string CTLD25400(platform::Session& s, std::string_view code, const Processing& p,
                      std::string_view invoiceId, std::string_view patientId) {
    const std::string ret = returnScreen(code, "254");
    // The caller stands in characters 4 to 6 of the code; a shorter code falls back to the return
    // screen. `back` is then the answer for Exit and for each outcome except a processed claim.
    const std::string caller = substr1(code, 4, 3).size() == 3 ? substr1(code, 4, 3) : ret;
    const std::string back = nav(caller, "254", ret);
    const std::string invoice = trimmed(invoiceId);
    if (invoice.size() != 10) return back;
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;

    std::string patient = trimmed(patientId);
    std::string billing, statusLine, amount;
    char st = ' ';
    {
        Tables db(s, false);
        Table& d = db.get("qdb120");
        if (!findExact(d, "QDB12A", invoice)) return back;
        const std::string c = d.str("QDB12C");
        // A patient id passed in is used only if it has 8 characters; otherwise the claim's own is
        // taken from the front of the field.
        if (patient.size() != 8) patient = trimmed(c.substr(0, 8));
        st = letterOf(c, 8);
        billing = shell::dateText(s, d.date("QDB12G"));
        amount = d.num("QDB12F").str(9, 2);
        // A blank status is shown as 'A', but `st` itself stays blank, so such a claim fails the
        // test for 'C' below.
        statusLine = codeText("0092", std::string(1, st == ' ' ? 'A' : st));
    }
    if (st != 'C') {
        lines(s, "Cannot Process Claim",
              {"Claim is not in a RELEASED STATUS.", "Use SELECT to display claim detail.",
               "Use RELEASE to release claim for", "processing."});
        return back;
    }

    struct Enrollment {
        std::string coverage;
        char order = ' ';
    };
    std::vector<Enrollment> enrolled;
    std::vector<std::vector<std::string>> r;
    {
        Tables db(s, false);
        Table& cov = db.get("qdb060");
        Table& car = db.get("qdb100");
        Table& per = db.get("qdb040");
        // The enrollments come in the order of their order letter, whatever their status. Missing
        // coverage, carrier or guarantor rows put an error text in the column, and the enrollment
        // stays selectable.
        scanPrefix(db.get("qdb070", 2), "QDB07B", padded(patient, 8), [&](Table& t) {
            const std::string id = t.trim("QDB07A");
            const char order = letterOf(t.str("QDB07B"), 8);
            std::string carrier, guarantor;
            if (findExact(cov, "QDB06A", id)) {
                const std::string carrierId = cov.trim("QDB06C"), g = cov.trim("QDB06B");
                carrier = findExact(car, "QDB10A", carrierId) ? car.trim("QDB10B") : carrierId + " err in 100";
                guarantor = findExact(per, "QDB04A", g) ? per.trim("QDB04B") + " " + per.trim("QDB04D")
                                                        : g + " err in 040";
            } else {
                carrier = id + "err in 060";
            }
            std::string line = padded(carrier, 28);
            line = at(line, 36, codeText("0008", std::string(1, order)));
            line = at(line, 46, codeText("0009", std::string(1, letterOf(t.str("QDB07C")))));
            line = at(line, 62, guarantor);
            r.push_back({line});
            // The two vectors grow together, so the list position finds the coverage id and order
            // letter that the text row does not contain.
            enrolled.push_back({id, order});
            return true;
        });
    }
    gui::RowsSource rows;
    rows.setRows(std::move(r));
    gui::Dialog dlg(kit, "Single Claim Processing Carrier Selection", 40, 40, 460, 620);
    dlg.say(10, 10, "     Invoice : " + claimDisplay(invoice), 300).setId("Invoice");
    dlg.say(30, 10, "Billing Date : " + billing, 300);
    dlg.say(50, 10, "Invoice Status : " + statusLine, 300);
    dlg.say(70, 10, "      Amount : " + amount, 300).setId("Amount");
    dlg.say(100, 10, "Select the coverage that you wish to process", 400);
    dlg.say(120, 10, "this insurance claim for:", 400);
    gui::Browse& list = dlg.browse(150, 10, 200, 580, rows,
                                   {.columns = {{padded("Carrier", 36) + "Order     Status           Guarantor", 90}}});
    list.setId("Coverages");
    std::string next = back;
    dlg.button(370, 10, "Select", [&] {
        if (enrolled.empty()) return;
        const Enrollment& e = enrolled[list.current()];
        // The cancel question is passed as a callback, so CTLD25401 decides whether and when it is
        // asked. The lookup tables above were released before the dialog opened.
        const SingleClaim done = CTLD25401(s, p, invoice, patient, e.coverage, e.order, [&] {
            return s.messages().yesNo("WARNING:Remove Claim From System", "Cancel this claim?", false);
        });
        using O = SingleClaim::Outcome;
        switch (done.outcome) {
            // This outcome alone returns and leaves the dialog open for another choice. The others
            // reach dlg.end(1) after their message, if they have one.
            case O::None: return;
            case O::NotReleased: s.messages().message("Cannot Process Claim", "Claim not in a RELEASED Status."); break;
            case O::NotComplete: s.messages().message("Cannot Process Claim", "Claim not Updated as Complete."); break;
            case O::Cancelled:
            case O::Kept: break;
            case O::Failed:
                s.messages().message("Cannot Process Claim", "The claim is in use by another user; it was not processed.");
                break;
            case O::Processed: {
                gui::Dialog res(kit, "Single Claim Processing Results", 120, 120, 320, 520);
                res.say(10, 10, "Processing Batch Number :" + done.batch, 360).setId("Batch");
                res.say(30, 10, "Claim Invoice Number :" + invoice, 360);
                res.say(50, 10, "Billed Amount :" + done.amount.str(9, 2), 360).setId("Billed");
                res.say(80, 10, "PROCESSING SUCCESSFUL", 360);
                res.button(120, 10, "Continue", [&] { res.end(1); });
                res.run();
                // Screen 059 gets the carrier and batch that processing reported, since the list
                // row holds only display text.
                next = nav("059", "254", ret, padded(done.carrier, 8) + padded(done.batch, 12) + padded(invoice, 10));
                break;
            }
        }
        dlg.end(1);
    });
    dlg.button(370, 80, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return next;
}

std::string CTLD28200(platform::Session& s, bool openFlag) {
    (void)openFlag;
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    // "?" is returned when the user leaves without choosing an invoice.
    std::string chosen = "?";
    {
        Tables db(s, false);
        Table& inv = db.get("qdb120");
        Table& head = db.get("qdb110");
        Table& per = db.get("qdb040");
        // The formatter reads this variable by reference, so show() only has to change it and
        // refresh. The buttons change the columns; they do not switch the table's order.
        int view = 0;   // 0 date, 1 patient, 2 status
        LazyTableSource source(inv, [&](Table& t) {
            const std::string id = t.trim("QDB12A");
            const std::string amount = t.num("QDB12F").str(8, 2);
            std::string line = padded(id, 10) + " ";
            if (view == 0) {
                line += shell::dateText(s, t.date("QDB12G")) + "  " + amount;
                // Only the first 8 characters are the patient id; the status letter follows them.
                // A patient not on file leaves the name column blank.
                const std::string pat = trimmed(t.str("QDB12C").substr(0, 8));
                line = at(line, 46, findExact(per, "QDB04A", pat) ? per.trim("QDB04B") + " " + per.trim("QDB04D")
                                                                 : std::string());
            } else if (view == 1) {
                const std::string pat = trimmed(t.str("QDB12C").substr(0, 8));
                if (findExact(per, "QDB04A", pat))
                    line += per.trim("QDB04B") + ", " + per.trim("QDB04C") + " " + per.trim("QDB04D");
                line = at(line, 46, amount);
            } else {
                // A missing head row and a blank status both end up as 'A'.
                const char st = findExact(head, "QDB11A", id) ? letterOf(head.str("QDB11B")) : ' ';
                line += codeText("0092", std::string(1, st == ' ' ? 'A' : st));
                line = at(line, 46, amount);
            }
            return std::vector<std::string>{line};
        });
        gui::Dialog dlg(kit, "Invoice Inquiry", 30, 20, 460, 600);
        gui::Browse& list = dlg.browse(10, 10, 300, 560, source, {.columns = {{"Invoice", 80}}});
        list.setId("Invoices");
        auto show = [&](int v) {
            view = v;
            list.refresh();
        };
        dlg.button(330, 10, "Select", [&] {
            const uint32_t rec = source.recnoAt(source.current());
            // Because the row count may include deleted records, the selected position can lie
            // past the last real row. Record 0 reports that, and the dialog stays open.
            if (rec == 0) return;
            inv.go(rec);
            chosen = inv.trim("QDB12A");
            dlg.end(1);
        });
        dlg.button(330, 80, "Date", [&] { show(0); });
        dlg.button(330, 160, "Patient", [&] { show(1); });
        dlg.button(330, 240, "Status", [&] { show(2); });
        dlg.button(330, 320, "Exit", [&] { dlg.end(0); });
        dlg.run();
    }
    s.areas().closeAll();
    return chosen;
}

}  // namespace zq::claims::ui
