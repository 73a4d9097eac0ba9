// Screens 046 and 080 of the general batch loop, the batch-type dialog and
// the general processing run's dialog.
#include "claims/batch.hpp"
#include "claims/carrier.hpp"
#include "claims/general.hpp"
#include "claims/tables.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/screens.hpp"
#include "platform/gui/source.hpp"
#include "shell/dates.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Table;

namespace {

struct GeneralRow {
    std::string batch;
    char status = 'A', type = ' ';
    platform::Date date;
};

// The owner's batches below Closed, leaving out reception batches (type I).
std::vector<GeneralRow> ownerBatches(platform::Session& s, const std::string& owner) {
    std::vector<GeneralRow> out;
    Tables db(s, false);
    // The owner is padded to 8 characters so that a shorter name does not also match owners that
    // merely begin with it. Returning true goes on to the next row, for skipped batches too.
    scanPrefix(db.get("qdb200", 2), "QDB20B", padded(owner, 8), [&](Table& t) {
        const std::string st = t.str("QDB20C"), ty = t.str("QDB20E");
        // A missing status or type becomes a blank. A blank sorts below 'A', so a batch without a
        // status fails the range test below, which lets through 'A' to 'F'.
        const char status = st.empty() ? ' ' : st[0];
        const char type = ty.empty() ? ' ' : ty[0];
        if (status < 'A' || status >= 'G' || type == batchtype::Reception) return true;
        out.push_back({t.trim("QDB20A"), status, type, t.date("QDB20D")});
        return true;
    });
    return out;
}

// The list part both screens share. Returns the next code.
std::string generalList(platform::Session& s, std::string_view code, const Processing& p, const char* self,
                        const char* title, const char* batchHeading,
                        const std::function<std::string(const std::string& ret)>& create) {
    gui::Kit& kit = *s.kit;
    // A code without a return part makes this screen its own return screen.
    const std::string ret = returnScreen(code, self);
    const std::string owner = p.owner();
    std::vector<GeneralRow> batches;
    gui::RowsSource rows;
    // Rebuilds the batches and the displayed rows together and in the same order, because "Select"
    // uses the list position as an index into the batches.
    auto load = [&] {
        batches = ownerBatches(s, owner);
        std::vector<std::vector<std::string>> r;
        for (const GeneralRow& b : batches)
            r.push_back({batchDisplay(b.batch), statusText(b.status), shell::dateText(s, b.date),
                         codeText("0005", std::string(1, b.type))});
        rows.setRows(std::move(r));
    };
    load();
    gui::Dialog dlg(kit, title, 40, 40, 440, 600);
    gui::Browse& list = dlg.browse(10, 10, 300, 540, rows,
                                   {.columns = {{batchHeading, 14}, {"Status", 10}, {"Date", 10}, {"Type", 24}}});
    list.setId("Batches");
    // Stays in force unless a button replaces it, so "Exit" on screen 046 with no other return
    // screen gives "000046046".
    std::string next = nav("000", self, ret);
    dlg.button(330, 10, "Select", [&] {
        if (batches.empty()) return;
        next = nav("047", self, ret, padded(batches[list.current()].batch, 12));
        dlg.end(1);
    });
    dlg.button(330, 84, "Create Batch", [&] {
        // A non-empty result of `create` is the next code and closes the list. An empty one keeps
        // the list open, and it is reread because a run may have added or changed batches.
        const std::string r = create(ret);
        if (!r.empty()) {
            next = r;
            dlg.end(1);
            return;
        }
        load();
        list.refresh();
    }, {.width = 100});
    dlg.button(330, 206, "Register", [&] {
        next = nav("090", self, ret, padded(owner, 8));
        dlg.end(1);
    });
    dlg.button(330, 296, "Exit", [&] { dlg.end(0); });
    dlg.run();
    s.areas().closeAll();
    return next;
}

}  // namespace

// Returns the letter of the button pressed, or 0 on "Exit", so a caller must test for 0 before it
// starts a run.
char CTLD04601(platform::Session& s) {
    gui::Dialog dlg(*s.kit, "Batch Type Selection", 120, 180, 380, 460);
    char type = 0;
    int row = 10;
    for (const BatchTypeChoice& c : kBatchTypeChoices) {
        // The handler runs after this loop iteration has ended, so the letter is captured by
        // value; the dialog and the result outlive it and are captured by reference.
        const char letter = c.type;
        dlg.button(row, 20, c.caption, [&dlg, &type, letter] {
            type = letter;
            dlg.end(1);
        }, {.width = 240});
        row += 32;
    }
    dlg.button(row, 20, "Exit", [&] { dlg.end(0); }, {.width = 240});
    dlg.run();
    return type;
}

RunTotals CTLD04602(platform::Session& s, const Processing& p, char type) {
    // Without a GUI kit the run goes ahead with the caller's own status callback and no dialog.
    if (!s.kit) return generalBatch(s, p, type);
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, "Claim Batch Processing", 180, 170, 260, 470);
    gui::Say& line = dlg.say(20, 20, "Start Processing", 260);
    line.setId("Status");
    RunTotals t;
    // The whole run takes place inside the init handler, and the handler then ends the dialog
    // itself, so no button is needed and the totals are complete when run() returns.
    dlg.onInit([&] {
        // The caller's Processing is const, so a copy takes the callback that writes to this
        // dialog's line.
        Processing q = p;
        q.status = [&](const std::string& text) {
            // Texts that already read as a full message are shown as they are; "Sorting" would
            // appear as "Processing Status : Sorting".
            if (text.starts_with("Processing Invoice ") || text == "Start Processing" ||
                text == "Processing Complete")
                line.setText(text);
            else
                line.setText("Processing Status : " + text);
            kit.pump();
        };
        t = generalBatch(s, q, type);
        dlg.end(1);
    });
    dlg.run();
    return t;
}

std::string CTLD04600(platform::Session& s, std::string_view code, const Processing& p, bool fromCommandFile) {
    s.areas().closeAll();
    // A command-file run handles all batch types without showing the list and returns a code whose
    // next screen is "000".
    if (fromCommandFile) {
        CTLD04602(s, p, batchtype::All);
        return nav("000", "046", returnScreen(code, "046"));
    }
    return generalList(s, code, p, "046", "Solo Practice General Batch Processing", "Batch",
                       [&](const std::string&) {
                           const char type = CTLD04601(s);
                           if (type) CTLD04602(s, p, type);
                           return std::string();   // the list again
                       });
}

std::string CTLD08000(platform::Session& s, std::string_view code, const Processing& p) {
    s.areas().closeAll();
    return generalList(s, code, p, "080", "Institution/Group Practice General Batch Selection", "Batch ",
                       [&](const std::string& ret) {
                           // Leaving the carrier choice empty returns to the open list. Once a
                           // carrier is chosen the list closes either way: a new batch goes on to
                           // screen 105 with its id, and no batch reopens screen 080.
                           const std::string carrier = selectCarrier(s, "BCE");
                           if (carrier.empty()) return std::string();
                           const std::string batch = claims::CTLD10402(
                               s, p, {.carrier = carrier, .kind = 'A', .mode = 0,
                                      .answer = [&] { return includeReleasedInvoices(s); }});
                           return given(batch) ? nav("105", "080", ret, padded(batch, 12)) : nav("080", "080", ret);
                       });
}

}  // namespace zq::claims::ui
