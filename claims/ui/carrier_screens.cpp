// Screens 104, 105 and 106 of the carrier batch loop, the carrier choice and
// the processing run's dialogs.
#include <algorithm>

#include "claims/batch.hpp"
#include "claims/master_data.hpp"
#include "claims/carrier.hpp"
#include "claims/names.hpp"
#include "claims/tables.hpp"
#include "claims/ui/carrier_data.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/quick_entry.hpp"
#include "claims/ui/screens.hpp"
#include "database/ids.hpp"
#include "platform/gui/source.hpp"
#include "shell/dates.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Date;
using platform::Decimal;
using platform::Table;

namespace {

// The output screen of a carrier row's format letter; "" for a letter
// without one.
std::string outputScreen(char letter) {
    // The result becomes the first three characters of the code that CTLD10400's Select button
    // returns. A letter outside this list, and the ' ' that carrierBatches leaves for a batch
    // without a carrier row, gives "", and Select then stays on the list.
    switch (letter) {
        case 'B': return "059";
        case 'C': return "307";
        case 'H': return "107";
        case 'I': return "125";
        case 'J': return "213";
        case 'K': return "467";
        case 'L': return "481";
        default: return "";
    }
}

// A row of screen 104's list.
struct BatchRow {
    // The batch and carrier are kept trimmed here, so code that builds a screen code from them has
    // to pad them again to 12 and 8 characters. The ' ' defaults below mark a format or carrier
    // status that was never found.
    std::string carrierName, batch, carrier;
    Date date;
    char status = 'A', format = ' ', carrierStatus = ' ';
};

// The owner's carrier batches (type F or K) below Closed, by carrier name,
// with the carrier and format letter of each batch's first carrier row.
std::vector<BatchRow> carrierBatches(platform::Session& s, const std::string& owner) {
    // Works in two passes: the scan of qdb200 collects the headers that qualify, then the loop
    // fills in the carrier columns from qdb210. The sort has to come last because the names it
    // compares are set in the second pass.
    std::vector<BatchRow> rows;
    Tables db(s, false);
    scanPrefix(db.get("qdb200", 2), "QDB20B", padded(owner, 8), [&](Table& t) {
        const std::string st = t.str("QDB20C"), type = t.str("QDB20E");
        // An empty column becomes ' '. That value lies below 'A' and is neither F nor K, so a
        // header with a blank status or type drops out of the list by the test below.
        const char status = st.empty() ? ' ' : st[0];
        const char kind = type.empty() ? ' ' : type[0];
        // Statuses 'A' to 'F' pass, while 'G' and above are left out. Returning true without
        // adding a row moves the scan on to the next header.
        if (status >= 'G' || status < 'A' || (kind != 'F' && kind != 'K')) return true;
        // The values are given by position in BatchRow's order: name, batch, carrier, date,
        // status, format, carrier status. A field inserted in the middle of BatchRow would shift
        // them.
        rows.push_back({{}, t.trim("QDB20A"), {}, t.date("QDB20D"), status, ' ', ' '});
        return true;
    });
    for (BatchRow& r : rows) {
        Table& c = db.get("qdb210");
        // The key of qdb210 starts with the batch in 12 characters, followed by the carrier in 8
        // and the format letter. Matching on the batch alone therefore stops at its first carrier
        // row.
        if (findPrefix(c, "QDB21A", padded(r.batch, 12))) {
            const std::string k = c.str("QDB21A");
            r.carrier = trimmed(k.substr(12, 8));
            // The format letter sits at index 12 + 8 = 20, so the key needs at least 21 characters
            // to have one. A key of exactly 20 leaves the format at ' '.
            r.format = k.size() > 20 ? k[20] : ' ';
            const std::string cs = c.str("QDB21B");
            r.carrierStatus = cs.empty() ? ' ' : cs[0];
        }
        // Runs for batches without a carrier row as well, with an empty carrier, so they still get
        // a place in the sorted list.
        r.carrierName = carrierName(db, r.carrier);
    }
    // The stable sort keeps batches of the same carrier in the order in which the scan delivered
    // them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BatchRow& a, const BatchRow& b) { return a.carrierName < b.carrierName; });
    return rows;
}

// "Batch Type": A primary, B secondary, C review request; 0 for none.
char carrierBatchKind(platform::Session& s) {
    gui::Dialog dlg(*s.kit, "Batch Type", 150, 140, 330, 500);
    // Stays 0 unless one of the three claim buttons sets it, so Exit and any other way out of the
    // dialog give the 0 that Create Batch takes as a cancel.
    char kind = 0;
    int row = 15;
    for (const auto& [caption, letter] : {std::pair<const char*, char>{"Primary Insurance Claims", 'A'},
                                          {"Secondary Insurance Claims", 'B'},
                                          {"Health Care Services Request for Review", 'C'}}) {
        // The handler runs inside dlg.run(), after this loop has ended, so it takes its own copy
        // of the letter. A reference to the loop variable would dangle by then.
        const char l = letter;
        dlg.button(row, 20, caption, [&dlg, &kind, l] {
            kind = l;
            dlg.end(1);
        }, {.width = 330});
        row += 35;
    }
    // The loop has moved row from 15 by three steps of 35, so Exit lands at 120, just below the
    // last choice.
    dlg.button(row, 20, "Exit", [&] { dlg.end(0); }, {.width = 330});
    dlg.run();
    return kind;
}

}  // namespace

// ---------------------------------------------------------------- carrier choice

std::string selectCarrier(platform::Session& s, std::string_view newCarrierLetters) {
    gui::Kit& kit = *s.kit;
    gui::RowsSource rows;
    // Captured by reference in load, so the order last picked with "ID" or "Name" still holds when
    // the list is read again after an edit or an added carrier.
    bool byName = false;
    // Reads all of qdb100 again on each call and replaces the rows. It doesn't touch the browse,
    // since its first call comes before the browse exists; later callers have to follow it with
    // list.refresh().
    auto load = [&] {
        std::vector<std::vector<std::string>> r;
        Tables db(s, false);
        Table& t = db.get("qdb100");
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) r.push_back({t.trim("QDB10A"), t.trim("QDB10B")});
        // Both columns are compared as text, so an ID of "10" sorts before "9". Carriers with
        // equal names keep their table order.
        std::stable_sort(r.begin(), r.end(), [&](const auto& a, const auto& b) {
            return byName ? a[1] < b[1] : a[0] < b[0];
        });
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, "Select Insurance Carrier", 60, 80, 420, 560);
    gui::Browse& list = dlg.browse(10, 10, 280, 460, rows,
                                   {.columns = {{"Carrier ID", 10}, {"Carrier Name", 40}}});
    list.setId("Carriers");
    // Set by Select alone, so leaving the dialog in any other way returns an empty string, which
    // callers have to treat as no choice made.
    std::string chosen;
    dlg.button(300, 10, "ID", [&] {
        byName = false;
        load();
        list.refresh();
    });
    dlg.button(300, 76, "Name", [&] {
        byName = true;
        load();
        list.refresh();
    });
    dlg.button(300, 146, "Edit", [&] {
        // An empty list has no current row, and indexing rows() would then read past the end.
        // Select has the same guard.
        if (rows.rowCount() == 0) return;
        CTLD15401(s, "?", rows.rows()[list.current()][0]);
        load();
        list.refresh();
    });
    dlg.button(300, 216, "Add Carrier", [&] {
        if (!kit.yesNo("DATABASE WARNING", "Are you sure?", false)) return;
        Tables db(s, false);
        Table& t = db.get("qdb100");
        // An empty id means that no row was added, and the handler stops before it writes any
        // column.
        const std::string id = db.appendId(t, database::table("qdb100"));
        if (id.empty()) {
            kit.alert({"qdb100 is locked by another user."});
            return;
        }
        // Padding to three characters lets each letter be cut out by position: "BBE" fills QDB10J,
        // QDB10K and QDB10L with B, B and E. A shorter text leaves the remaining columns blank.
        const std::string l = padded(newCarrierLetters, 3);
        t.put("QDB10J", l.substr(0, 1));
        t.put("QDB10K", l.substr(1, 1));
        t.put("QDB10L", l.substr(2, 1));
        t.put("QDB10N", "A");
        t.put("QDB10O", "A");
        t.commit();
        // The new row is committed and its tables are closed before the editor opens on the id, so
        // the editor finds a stored carrier.
        db.closeAll();
        CTLD15401(s, "?", id);
        load();
        list.refresh();
        // Where the new carrier lands depends on the sort order in use, so it is looked up by id
        // to put the cursor on it.
        for (size_t i = 0; i < rows.rowCount(); ++i)
            if (rows.rows()[i][0] == id) list.setCurrent(i);
    }, {.width = 90});
    dlg.button(300, 326, "Select", [&] {
        if (rows.rowCount() == 0) return;
        chosen = rows.rows()[list.current()][0];
        dlg.end(1);
    });
    dlg.button(300, 396, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

// Returns "YES", "NO" or, if the dialog was left without a valid answer, an empty string.
// CTLD10400 hands this function to the batch creation as its answer callback.
std::string includeReleasedInvoices(platform::Session& s) {
    gui::Dialog dlg(*s.kit, "Include Released Invoices", 140, 180, 340, 460);
    dlg.say(10, 20, "Include invoices that are in", 240);
    dlg.say(25, 20, "a released status for patient", 240);
    dlg.say(40, 20, "claims with this carrier as", 240);
    dlg.say(55, 20, "their primary coverage?", 240);
    std::string answer(3, ' ');
    dlg.get(80, 20, "(Yes/No)", answer, gui::Picture("@! XXX"));
    // Y, YES, N or NO; anything else is asked again instead of being taken as no.
    dlg.button(120, 100, "Continue", [&] {
        // Tests whether there is an answer, not whether the answer is yes: "NO" gives an optional
        // that holds false and passes here. Only an empty optional brings up the message and keeps
        // the dialog open.
        if (!yesNoAnswer(answer)) {
            s.messages().message("Include Released Invoices", "Answer Yes or No.");
            return;
        }
        dlg.end(1);
    });
    dlg.run();
    // Evaluated again after the run, because the dialog may have been closed without Continue and
    // its check.
    const std::optional<bool> yes = yesNoAnswer(answer);
    return yes ? (*yes ? "YES" : "NO") : std::string();
}

// ---------------------------------------------------------------- the run's dialog

RunTotals CTLD10501(platform::Session& s, const Processing& p, std::string_view batch, std::string_view carrier,
                    std::optional<long> enteredCount, std::optional<Decimal> enteredAmount, int display) {
    // The run itself is done by claims::CTLD10501; this function puts the progress display around
    // it. With display 0 the user confirms first and sees a result dialog, with 2 nothing is
    // shown, and any other value starts at once and closes when done.
    BatchRunRequest r{std::string(batch), std::string(carrier), enteredCount, enteredAmount};
    // A session without a kit takes this path whatever display says, so the code below can rely on
    // s.kit.
    if (display == 2 || !s.kit) return claims::CTLD10501(s, p, r);
    gui::Kit& kit = *s.kit;
    Tables look(s, false);
    // Taken before the run, for the heading and as the divisor of the progress meter. The carrier
    // comes first here, the reverse of this function's own parameters; both are string views, so a
    // swap would still compile.
    const BatchTotals before = batchTotals(look, carrier, batch);
    look.closeAll();

    gui::Dialog dlg(kit, display == 0 ? "Provider Carrier Batch Processing" : "Carrier Batch Processing", 100,
                    150, 380, 490);
    dlg.say(10, 10, "Batch Number: " + batchDisplay(batch), 300);
    dlg.say(25, 10, "Batch Claim Count: " + std::to_string(before.count), 300);
    dlg.say(40, 10, "Batch Dollar Total: " + before.amount.str(), 300);
    gui::Say& invoice = dlg.say(55, 10, "Invoice Number:", 300);
    gui::Say& suspended = dlg.say(70, 10, "Suspended Claim Count: 0", 300);
    dlg.say(85, 10, "Status:", 300);
    gui::Meter& meter = dlg.meter(105, 10, 300, 14);
    meter.setId("Progress");
    gui::Say& line1 = dlg.say(130, 10, "Ready", 300);
    gui::Say& line2 = dlg.say(145, 10, "to Process", 300);
    // Declared outside work so that the figures outlive the handler. If the user leaves by Exit,
    // it is returned as constructed, without a run.
    RunTotals totals;
    auto work = [&] {
        // The status callback goes on a copy because p is const. The callback refers to locals of
        // work and to the dialog's widgets, so it must not outlive them; the copy ends together
        // with work.
        Processing q = p;
        long n = 0;
        q.status = [&](const std::string& text) {
            // The progress display depends on the exact wording of the run's status texts. The
            // prefix is 18 characters long, so "Processing Record 12" is read from offset 18 and
            // gives 12.
            if (text.starts_with("Processing Record ")) {
                n = std::atol(text.c_str() + 18);
                invoice.setText("Invoice Number: " + std::to_string(n));
                // The share of the records counted beforehand: record 3 of 12 sets the meter to
                // 25. A count of zero goes straight to 100 instead of dividing by it.
                meter.set(before.count > 0 ? static_cast<int>(n * 100 / before.count) : 100);
                line1.setText("Processing Record " + std::to_string(n));
            } else if (text == "Processing Complete") {
                line1.setText("Processing");
                line2.setText("Complete");
            } else {
                // Other texts go on the second line, so the record number on the first stays
                // visible.
                line2.setText(text);
            }
            // The run occupies this handler until it is done, so the kit gets its chance to handle
            // events and repaint at each status text.
            kit.pump();
        };
        totals = claims::CTLD10501(s, q, r);
        suspended.setText("Suspended Claim Count: " + std::to_string(totals.suspended));
        meter.set(100);
    };
    if (display == 0) {
        dlg.button(220, 60, "Continue", [&] {
            work();
            dlg.end(1);
        });
        dlg.button(220, 200, "Exit", [&] { dlg.end(0); });
        // run() returns the value given to end(), so only Continue, which has already done the
        // work by then, gets as far as the result dialog.
        if (dlg.run() != 1) return totals;
        gui::Dialog done(kit, "Batch Processing Complete", 140, 170, 300, 470);
        const gui::Look look{.fg = totals.suspended > 0 ? std::optional(gui::colors::red) : std::nullopt};
        done.say(15, 20, "Batch Number: " + batchDisplay(batch), 260).setLook(look);
        // Shows the claims the run filed, while the count in the first dialog was taken before it.
        // The two can differ.
        done.say(35, 20, "Batch Claim Count: " + std::to_string(totals.filed), 260)
            .setLook(look)
            .setId("Batch Claim Count");
        done.say(55, 20, "Suspended Claim Count: " + std::to_string(totals.suspended), 260)
            .setLook(look)
            .setId("Suspended Claim Count");
        done.button(90, 110, "Continue", [&] { done.end(1); });
        done.run();
    } else {
        // Without buttons to press, the work is started from the dialog's init event, and the
        // dialog ends itself as soon as the work returns.
        dlg.onInit([&] {
            work();
            dlg.end(1);
        });
        dlg.run();
    }
    return totals;
}

// ---------------------------------------------------------------- screen 104

std::string CTLD10400(platform::Session& s, std::string_view code, const Processing& p) {
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    const std::string ret = returnScreen(code, "104");
    // batches and rows are filled together in the same order, so the browse's current index is
    // also the index into batches. Sorting or filtering one without the other would make the
    // buttons act on the wrong batch.
    std::vector<BatchRow> batches;
    gui::RowsSource rows;
    auto load = [&] {
        batches = carrierBatches(s, p.owner());
        std::vector<std::vector<std::string>> r;
        for (const BatchRow& b : batches)
            r.push_back({b.carrierName, batchDisplay(b.batch), shell::dateText(s, b.date), statusText(b.status)});
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, "Carrier Batch Selection", 40, 30, 440, 610);
    gui::Browse& list = dlg.browse(10, 10, 300, 560, rows,
                                   {.columns = {{"Carrier", 34}, {"Batch#", 14}, {"Date", 10}, {"Status", 9}}});
    list.setId("Batches");
    // A code holds the next screen, the current one and the return screen in three characters
    // each, with data from position 10 on. This first value leads to "000" and is what Exit
    // returns, since it doesn't set next.
    std::string next = nav("000", "104", ret);
    auto current = [&]() -> const BatchRow* {
        return batches.empty() ? nullptr : &batches[list.current()];
    };
    dlg.button(330, 10, "Select", [&] {
        const BatchRow* b = current();
        if (!b) return;
        // An open batch goes to its header on screen 105. Only the batch is passed, because 105
        // looks up the carrier in qdb210 itself.
        if (b->status == status::Open) {
            next = nav("105", "104", ret, padded(b->batch, 12));
            dlg.end(1);
            return;
        }
        // A batch that is no longer open can go to its output screen only while its first carrier
        // row has status A. One without a carrier row carries ' ' and gets the message too.
        if (b->carrierStatus != 'A') {
            lines(s, "Batch Item Complete",
                  {"These claims have been updated as complete.", "Use reorder if you wish include a processed",
                   "claim in a new batch."});
            return;
        }
        const std::string out = outputScreen(b->format);
        if (out.empty()) return;
        // The carrier in 8 and the batch in 12 characters follow the nine characters of the
        // screens, putting them at positions 10 and 18. "Batch Listing" and "Register" pass the
        // same data, but without a status test.
        next = nav(out, "104", ret, padded(b->carrier, 8) + padded(b->batch, 12));
        dlg.end(1);
    });
    dlg.button(330, 84, "Batch Listing", [&] {
        if (const BatchRow* b = current()) {
            next = nav("068", "104", ret, padded(b->carrier, 8) + padded(b->batch, 12));
            dlg.end(1);
        }
    }, {.width = 100});
    dlg.button(330, 214, "Register", [&] {
        if (const BatchRow* b = current()) {
            next = nav("090", "104", ret, padded(b->carrier, 8) + padded(b->batch, 12));
            dlg.end(1);
        }
    });
    dlg.button(330, 304, "Create Batch", [&] {
        const char kind = carrierBatchKind(s);
        if (!kind) return;
        // The three letters matter only if the user adds a carrier from within the choice; they
        // become the new row's letter columns. An empty result leaves the user on the batch list.
        const std::string carrier = selectCarrier(s, "BBE");
        if (carrier.empty()) return;
        const std::string batch =
            claims::CTLD10402(s, p, {.carrier = carrier, .kind = kind, .mode = 0,
                                     .answer = [&] { return includeReleasedInvoices(s); }});
        // A created batch opens on its header. Otherwise the code leads back to 104, which reads
        // its list afresh on entry.
        next = given(batch) ? nav("105", "104", ret, padded(batch, 12)) : nav("104", "104", ret);
        dlg.end(1);
    }, {.width = 100});
    dlg.button(330, 426, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return next;
}

// ---------------------------------------------------------------- screen 105

std::string CTLD10500(platform::Session& s, std::string_view code, const Processing& p) {
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    const std::string ret = returnScreen(code, "104");
    // Reads the batch from positions 10 to 21, where screens 104 and 106 put it. It must still
    // have 12 characters after trimming, or the screen gives up with an error.
    const std::string batch = trimmed(substr1(code, 10, 12));
    if (batch.size() < 12) {
        kit.message("Module Error", "Error Code: CTLDW105 PBSID=LEN : " + std::string(code));
        return "000000000";
    }
    // The institution takes precedence: if one is given, it supplies the owner's name and the
    // titles, and the provider isn't looked up.
    const bool inst = given(p.institution);

    // What the header shows.
    Tables db(s, false);
    // This reference is used until db.closeAll() further down. Whatever the dialog shows is copied
    // into strings before that, so that no table stays open while the user edits.
    Table& b = db.get("qdb200");
    if (!findExact(b, "QDB20A", batch)) {
        kit.alert({"Batch " + batch + " is not on file."});
        return nav("104", "105", ret);
    }
    std::string carrier;
    char format = ' ';
    // The same key layout as in carrierBatches: batch, carrier, format letter. Without a row the
    // carrier stays empty and the format ' '.
    if (findPrefix(db.get("qdb210"), "QDB21A", batch)) {
        const std::string k = db.get("qdb210").str("QDB21A");
        carrier = trimmed(k.substr(12, 8));
        format = k.size() > 20 ? k[20] : ' ';
    }
    // These totals are worked out from the claims and shown as fixed text. The editable count and
    // amount below are the figures stored in the header, so the two pairs can be compared.
    const BatchTotals counted = batchTotals(db, carrier, batch);
    const std::string ownerName = inst ? institutionName(db, p.institution) : CTL00601(db, p.provider);
    const std::string statusDate = shell::dateText(s, b.date("QDB20D"));
    std::string count = b.num("QDB20F").str(5, 0), amount = b.num("QDB20G").str(8, 2);
    const std::string posStored = b.str("QDB20H");
    // The place of service is stored with its letter in the third character, so "00B" gives B.
    // Shorter values are shown as A.
    std::string pos = codeText("0024", posStored.size() >= 3 ? posStored.substr(2, 1) : "A");
    std::string tos = codeText("0025", b.str("QDB20I"));
    std::string related = codeText("0016", b.str("QDB20J"));
    bool professional = !inst;
    if (inst) {
        Table& i = db.get("qdb260");
        // The three code lists appear for a provider, and for an institution only if its row is
        // found and QDB26K isn't "A". The same flag decides whether write stores them.
        professional = findExact(i, "QDB26A", p.institution) && i.str("QDB26K") != "A";
    }
    const std::string carrierShown = carrierName(db, carrier);
    db.closeAll();

    gui::Dialog dlg(kit, inst ? "Institution Claim Batch Header" : "Provider Claim Batch Header", 40, 60, 440, 580);
    dlg.say(10, 10, (inst ? "     Institution : " : "    Provider Name: ") + ownerName, 480);
    dlg.say(25, 10, "Insurance Carrier: " + carrierShown, 480);
    dlg.say(40, 10, "     Batch Number: " + batchDisplay(batch), 480);
    dlg.say(55, 10, "     Batch Format: " + codeText("0003", std::string(1, format)), 480);
    dlg.say(70, 10, "Batch Status Date: " + statusDate, 480);
    dlg.say(85, 10, "      Claim Count: " + std::to_string(counted.count), 480).setId("Claim Count");
    dlg.say(100, 10, "          Balance: " + counted.amount.str(), 480).setId("Balance");
    // The count field holds three digits: a larger count is refused.
    dlg.get(125, 10, "Batch Claim Count:", count, gui::Picture("@N 99999"),
            {.valid = [](const std::string& v) { return trimmed(v).size() <= 3; }});
    dlg.get(145, 10, "     Batch Amount:", amount, gui::Picture("@N 99999.99"));
    std::string serviceDate = Date::today().dtos();
    dlg.get(165, 10, "  Date of Service:", serviceDate, gui::Picture::date(s.sw.century, s.sw.epoch));
    if (professional) {
        dlg.combo(190, 10, " Place of Service:", pos, codeItems("0024"), 40);
        dlg.combo(210, 10, "  Type of Service:", tos, codeItems("0025"), 40);
        dlg.combo(230, 10, "       Related To:", related, codeItems("0016"), 40);
    }

    // Every button writes the header first.
    auto write = [&] {
        // The header is found and locked anew, because the tables were closed before the dialog
        // opened. The columns are changed only with the lock held.
        Tables w(s, false);
        Table& t = w.get("qdb200");
        if (!findExact(t, "QDB20A", batch) || !w.lock(t)) return;
        Decimal c, a;
        // A count or amount that doesn't parse leaves the stored number as it was.
        if (Decimal::parse(trimmed(count), c)) t.put("QDB20F", c);
        if (Decimal::parse(trimmed(amount), a)) t.put("QDB20G", a);
        if (professional) {
            // The combo variables hold the text of a code, which is turned back into its letter
            // here. A text without a letter is stored as "00A", in the three-character form that
            // is read on entry.
            const std::string letter = codeLetter("0024", pos);
            t.put("QDB20H", "00" + (letter.empty() ? std::string("A") : letter));
            t.put("QDB20I", codeLetter("0025", tos));
            t.put("QDB20J", codeLetter("0016", related));
        }
        t.commit();
    };
    std::string next = nav(ret, "105", ret);
    dlg.button(260, 10, "Exit", [&] {
        write();
        dlg.end(0);
    });
    dlg.button(260, 80, "Batch Detail", [&] {
        write();
        next = nav("106", "105", ret, padded(carrier, 8) + padded(batch, 12));
        dlg.end(1);
    }, {.width = 100});
    dlg.button(260, 190, "Process Batch", [&] {
        write();
        Decimal c, a;
        Decimal::parse(trimmed(count), c);
        Decimal::parse(trimmed(amount), a);
        // Passes the entered figures on for the run, the amount at two decimals. Display 0 lets
        // the user still back out with Exit; either way this screen then closes and goes to its
        // return screen.
        CTLD10501(s, p, batch, carrier, static_cast<long>(c.toInt()), a.rescaled(2), 0);
        next = nav(ret, "105", ret);
        dlg.end(1);
    }, {.width = 100});
    dlg.run();
    s.areas().closeAll();
    return next;
}

// ---------------------------------------------------------------- screen 106

std::string CTLD10600(platform::Session& s, std::string_view code, const Processing& p) {
    s.areas().closeAll();
    gui::Kit& kit = *s.kit;
    const std::string ret = returnScreen(code, "104");
    // The carrier is read from positions 10 to 17 and the batch from 18 to 29, as built by "Batch
    // Detail" on screen 105.
    const std::string carrier = trimmed(substr1(code, 10, 8));
    const std::string batch = trimmed(substr1(code, 18, 12));
    const bool inst = given(p.institution);

    // Runs parallel to the rows of the list, which show nothing but patient names. The current
    // index is therefore the one link from a selected row to its invoice.
    std::vector<std::string> invoices;
    gui::RowsSource rows;
    std::string carrierShown, ownerName;
    auto load = [&] {
        Tables db(s, false);
        carrierShown = carrierName(db, carrier);
        ownerName = inst ? institutionName(db, p.institution) : CTL00601(db, p.provider);
        invoices.clear();
        std::vector<std::string> patients;
        scanPrefix(db.get("qdb220"), "QDB22A", padded(carrier, 8) + padded(batch, 12), [&](Table& t) {
            // The key of qdb220 is the carrier in 8, the batch in 12 and the invoice in 10
            // characters, so the invoice starts at index 20.
            invoices.push_back(t.str("QDB22A").substr(20, 10));
            patients.push_back(t.trim("QDB22F"));
            return true;
        });
        std::vector<std::vector<std::string>> r;
        for (size_t i = 0; i < invoices.size(); ++i) {
            std::string patient = patients[i];
            // A batch row without a patient takes it from the invoice, whose QDB12C begins with
            // the person in eight characters.
            if (patient.empty()) {
                Table& inv = db.get("qdb120");
                if (findExact(inv, "QDB12A", invoices[i])) patient = trimmed(inv.str("QDB12C").substr(0, 8));
            }
            r.push_back({personName(db, patient)});
        }
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit,
                    std::string(inst ? "Institution Claim Batch Detail " : "Provider Claim Batch Detail ") +
                        batchDisplay(batch),
                    40, 60, 440, 580);
    dlg.say(10, 10, carrierShown, 480);
    dlg.say(25, 10, ownerName, 480);
    gui::Browse& list = dlg.browse(45, 10, 250, 480, rows, {.columns = {{"Patient", 50}}});
    list.setId("Claims");
    std::string next = nav("105", "106", ret, padded(batch, 12));
    dlg.button(310, 10, "Select", [&] {
        if (invoices.empty()) return;
        const std::string invoice = invoices[list.current()];
        // The claim's carrier: the patient's primary active coverage.
        std::string claimCarrier = carrier;
        {
            Tables db(s, false);
            Table& inv = db.get("qdb120");
            if (findExact(inv, "QDB12A", invoice)) {
                const std::string patient = trimmed(inv.str("QDB12C").substr(0, 8));
                // The prefix is the patient in eight characters plus the order letter B. The first
                // such coverage with status B ends the scan by returning false; if there is none,
                // the batch's own carrier stays in place.
                scanPrefix(db.get("qdb070", 2), "QDB07B", padded(patient, 8) + "B", [&](Table& t) {
                    if (t.str("QDB07C") != "B") return true;
                    Table& cov = db.get("qdb060");
                    if (findExact(cov, "QDB06A", t.str("QDB07A"))) claimCarrier = cov.trim("QDB06C");
                    return false;
                });
            }
        }
        // The return screen is 106 itself and not ret, so that leaving 139 leads back to this
        // batch. The data is 8 + 12 + 10 = 30 characters long.
        next = nav("139", "106", "106", padded(claimCarrier, 8) + padded(batch, 12) + padded(invoice, 10));
        dlg.end(1);
    });
    dlg.button(310, 80, "Add Claim to Batch", [&] {
        // An empty invoice means that nothing was added, and the dialog stays open. For an added
        // claim the batch's carrier is passed on, without the coverage lookup that Select makes.
        const std::string invoice = addClaimToBatch(s, carrier, batch, p);
        if (invoice.empty()) return;
        next = nav("139", "106", "106", padded(carrier, 8) + padded(batch, 12) + padded(invoice, 10));
        dlg.end(1);
    }, {.width = 150});
    dlg.button(310, 240, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return next;
}

}  // namespace zq::claims::ui
