/*
 * Links an invoice to one of a person's pre-authorizations and edits or adds them. CTLD27900 is
 * the loop: it runs the list dialog CTLD27909, whose result starts with "0" to finish with the id
 * that follows, or with "2" to open the editor CTLD27902 on that id and then show the list again.
 * The list and the editor work on PreAuth copies of qdb430 rows, and textOf joins such a copy with
 * its computed usage for the text functions. The invoice's link changes through linkPreAuth in the
 * list dialog; the fields of a pre-authorization are written by the editor's Save.
 */
#include "claims/ui/preauth.hpp"

#include "claims/master_data.hpp"
#include "claims/patients.hpp"
#include "claims/tables.hpp"
#include "claims/ui/common.hpp"
#include "database/ids.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"

namespace zq::claims::ui {

using namespace detail;
using platform::Date;
using platform::Decimal;
using platform::Session;
using platform::Table;
namespace gui = platform::gui;

namespace {

// A qdb430 row held in memory. The type letters are those of the editor's type dialog: 'A' single,
// 'B' multi visit, 'C' dollar amount, 'D' time span. The status is a letter of code list 0014.
struct PreAuth {
    std::string id, coverage, number;
    char type = 'A', status = 'B';
    long visits = 0;
    Decimal amount{0, 2};
    Date start, end;
};

// Collects the rows through index 2, with the person id padded to the 8 characters that the key
// prefix is compared with. The list dialog keeps this order, so a list position is also an index
// into the returned vector.
std::vector<PreAuth> personPreAuths(Session& s, std::string_view person) {
    std::vector<PreAuth> out;
    Tables db(s, false);
    Table& t = db.get("qdb430", 2);
    scanPrefix(t, "QDB43B", padded(person, 8), [&](Table& r) {
        PreAuth p;
        p.id = r.str("QDB43A");
        p.coverage = r.str("QDB43C");
        // Indexing an empty std::string at 0 is defined and yields '\0', so an empty field gives a
        // null letter here.
        p.type = r.str("QDB43D")[0];
        p.status = r.str("QDB43E")[0];
        p.number = r.trim("QDB43F");
        p.visits = static_cast<long>(r.num("QDB43G").toInt());
        p.amount = r.num("QDB43H");
        p.start = r.date("QDB43I");
        p.end = r.date("QDB43J");
        out.push_back(p);
        return true;
    });
    return out;
}

// Looks one row up by id through index 1. When the id is not on file it returns false and leaves
// `p` as it was, so callers must test the result.
bool readPreAuth(Session& s, std::string_view id, PreAuth& p) {
    Tables db(s, false);
    Table& t = db.get("qdb430", 1);
    if (!findExact(t, "QDB43A", id)) return false;
    p.id = t.str("QDB43A");
    p.coverage = t.str("QDB43C");
    p.type = t.str("QDB43D")[0];
    p.status = t.str("QDB43E")[0];
    p.number = t.trim("QDB43F");
    p.visits = static_cast<long>(t.num("QDB43G").toInt());
    p.amount = t.num("QDB43H");
    p.start = t.date("QDB43I");
    p.end = t.date("QDB43J");
    return true;
}

// Combines the stored limits with the usage computed for this type, id and end date. A single
// pre-authorization shows at most one visit: a usage of 3 becomes 1 for type 'A' but stays 3 for
// type 'B'. The editor's Save tests the uncapped count.
PreAuthText textOf(Session& s, const PreAuth& p, const Date& today) {
    const PreAuthUsage u = CTL27902(s, p.type, p.id, p.end, today);
    return {.id = p.id, .status = p.status, .type = p.type,
            .visitsUsed = p.type == 'A' ? (u.visitsUsed > 0 ? 1 : 0) : u.visitsUsed, .visitsAuthorized = p.visits,
            .amountUsed = u.amountUsed, .amountAuthorized = p.amount, .daysLeft = u.daysLeft, .number = p.number};
}

// The carrier name of a coverage, or "CSID Error=" + the coverage id.
std::string coverageCarrier(Session& s, std::string_view coverage) {
    // Goes from the coverage to its carrier id (QDB06C) and from there to the carrier name. A
    // missing coverage and a missing carrier give the same text, with the coverage id in both
    // cases.
    Tables db(s, false);
    Table& c = db.get("qdb060", 1);
    if (!findExact(c, "QDB06A", coverage)) return "CSID Error=" + std::string(coverage);
    const std::string carrier = c.str("QDB06C");
    Table& k = db.get("qdb100", 1);
    if (!findExact(k, "QDB10A", carrier)) return "CSID Error=" + std::string(coverage);
    return k.trim("QDB10B");
}

// "Select the insurance coverage issuing the Pre Authorization.": a coverage id or "".
std::string chooseCoverage(Session& s, std::string_view person) {
    // `texts` gets one line per element of `rows` in the same order, so the list position picks
    // the coverage directly. `chosen` stays "" when the dialog is left with Exit.
    const std::vector<EnrollmentRow> rows = patientCoverages(s, person);
    std::vector<std::string> texts;
    for (const EnrollmentRow& e : rows) texts.push_back(e.text);
    gui::RowsSource source = gui::RowsSource::lines(texts);
    std::string chosen;
    gui::Dialog dlg(*s.kit, "Add Pre Authorization", 40, 30, 430, 630);
    dlg.say(8, 10, "Select the insurance coverage issuing", 500);
    dlg.say(26, 10, "the Pre Authorization.", 500);
    dlg.say(48, 10, "Carrier                             Order     Status           ", 580);
    gui::Browse& list = dlg.browse(64, 10, 280, 580, source);
    dlg.button(360, 100, "Select", [&] {
        // With no rows there is no element at the list position to read, so Select does nothing.
        if (rows.empty()) return;
        chosen = rows[list.current()].coverage;
        dlg.end(1);
    });
    dlg.button(360, 350, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return chosen;
}

}  // namespace

std::string CTLD27909(Session& s, std::string_view person, std::string_view preAuth, std::string_view invoice,
                      const Date& today) {
    gui::Kit& kit = *s.kit;
    std::string linked = padded(preAuth, 8);
    // The starting value keeps the present link: Exit, or an action that fails, returns it
    // unchanged. The buttons overwrite it just before they end the dialog.
    std::string result = "0" + linked;
    const std::vector<PreAuth> rows = personPreAuths(s, person);
    std::vector<std::string> texts;
    for (const PreAuth& p : rows) {
        const PreAuthText t = textOf(s, p, today);
        // Builds the columns by padding: the id fills 9 characters, the carrier follows, and the
        // line is padded to 58 before the status and to 68 before the type.
        std::string line = padded(preAuthDisplayId(p.id), 9) + coverageCarrier(s, p.coverage);
        line = padded(line, 58) + codeText("0014", std::string(1, p.status));
        line = padded(line, 68) + CTL27900(t, 1);
        texts.push_back(line);
    }
    gui::RowsSource source = gui::RowsSource::lines(texts);
    gui::Dialog dlg(kit, "Pre Authorization Information", 20, 20, 440, 620);
    int row = 8;
    // A blank or shorter id counts as not linked, and the three link lines are left out.
    if (trimmed(linked).size() == 8) {
        dlg.say(row, 10, "Invoice:" + database::displayId(invoice) + " is linked to pre authorization " +
                              preAuthDisplayId(linked) + ".", 580);
        row += 18;
        dlg.say(row, 10, CTL27904(s, linked, 4, today), 580);
        row += 18;
        dlg.say(row, 10, CTL27904(s, linked, 5, today), 580);
        row += 18;
    }
    dlg.say(row + 4, 10, "ID       Carrier                                          Status      Type ", 580);
    // The height makes up for the link lines above. Without them `row` is 8, so the list starts at
    // 30 and is 292 high; with them `row` is 62, so it starts at 84 and is 238 high. Both end at
    // 322, above the buttons at 350.
    gui::Browse& list = dlg.browse(row + 22, 10, 300 - row, 580, source);
    list.setId("PreAuths");
    const int b = 350;
    dlg.button(b, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(b, 80, "Link", [&] {
        if (rows.empty()) return;
        const PreAuth& p = rows[list.current()];
        const std::string refusal = preAuthLinkRefusal(s, p.id, invoice, today);
        // A refusal of "-" stops without a message, another text is shown as the reason, and an
        // empty one lets the link go on. In both refused cases the dialog stays open for another
        // choice.
        if (refusal == "-") return;
        if (!refusal.empty()) {
            kit.message("Pre Authorization Not Linked", refusal);
            return;
        }
        const PreAuthText t = textOf(s, p, today);
        const std::string question =
            "           System ID : " + preAuthDisplayId(p.id) + "\n             Carrier : " +
            coverageCarrier(s, p.coverage) + "\n              Status : " +
            padded(codeText("0014", std::string(1, p.status)), 30) + "      Type : " + CTL27900(t, 1) +
            "\nAuthorization Number : " + p.number + "\n" + CTL27900(t, 2) + "\n" + CTL27900(t, 3) +
            "\nLink this visit to this pre authorization?";
        if (!kit.yesNo("Link Invoice Pre Authorization", question, false)) return;
        // The new id is returned only when the link was stored; otherwise the caller gets the
        // former one.
        if (linkPreAuth(s, invoice, p.id)) result = "0" + p.id;
        dlg.end(1);
    });
    dlg.button(b, 150, "Edit", [&] {
        if (rows.empty()) return;
        result = "2" + rows[list.current()].id;
        dlg.end(1);
    });
    dlg.button(b, 220, "Remove", [&] {
        if (!kit.yesNo("Remove Pre Authorization Link", "Remove Pre Authorization link from this Invoice?", false))
            return;
        // Eight spaces stand for no link. The result is then "0" plus eight spaces, which the loop
        // passes on as a blank id.
        if (linkPreAuth(s, invoice, std::string(8, ' '))) result = "0" + std::string(8, ' ');
        dlg.end(1);
    });
    dlg.button(b, 310, "Add Pre Authorization", [&] {
        const std::string coverage = chooseCoverage(s, person);
        if (coverage.empty()) return;
        const std::string id = addPreAuth(s, person, coverage);
        // Without a new id the list stays open. With one, the "2" result leads to the editor
        // first; the invoice is not passed to addPreAuth, so Link in the list is the step that
        // connects the two.
        if (id.empty()) return;
        result = "2" + id;
        dlg.end(1);
    }, {.width = 170});
    dlg.run();
    return result;
}

// `id` need not change inside the loop, because Edit and Add, the two ways to get another round,
// leave the invoice's link alone. Link and Remove return a "0" result and so end the loop.
std::string CTLD27900(Session& s, std::string_view person, std::string_view preAuth, std::string_view invoice,
                      const Date& today) {
    std::string id = padded(preAuth, 8);
    for (;;) {
        const std::string r = CTLD27909(s, person, id, invoice, today);
        if (r.empty() || r[0] == '0') return padded(r.size() > 1 ? r.substr(1) : id, 8);
        CTLD27902(s, r.substr(1), today);
    }
}

// Edits a copy: type, limits and dates live in `p`, status and number in their own strings, until
// Save writes them. An id that is not 8 characters long or not on file returns without a dialog.
void CTLD27902(Session& s, std::string_view id, const Date& today) {
    if (trimmed(id).size() != 8) return;
    gui::Kit& kit = *s.kit;
    PreAuth p;
    if (!readPreAuth(s, id, p)) return;
    std::string status = codeText("0014", std::string(1, p.status)), number = p.number;
    gui::Dialog dlg(kit, "Pre Authorization", 40, 30, 360, 610);
    gui::Say& title = dlg.say(10, 10, "", 560);
    gui::Say& usage = dlg.say(30, 10, "", 560);
    gui::Say& type = dlg.say(56, 10, "", 300);
    // Recomputes the texts from the unsaved values, with the status now chosen in the combo. If
    // that text has no letter in list 0014, the status read from the row is used.
    auto refresh = [&] {
        PreAuth shown = p;
        shown.status = codeLetter("0014", status).empty() ? p.status : codeLetter("0014", status)[0];
        const PreAuthText t = textOf(s, shown, today);
        title.setText(CTL27900(t, 2));
        usage.setText(CTL27900(t, 3));
        type.setText("Type: " + CTL27900({.id = p.id, .type = p.type, .daysLeft = 1}, 1));
    };
    refresh();
    dlg.button(56, 320, "-", [&] {
        // "Pre Authorization Type", then the detail of the type chosen.
        char chosen = 0;
        {
            // The enclosing block destroys this dialog before the detail dialog of the chosen type
            // is opened.
            gui::Dialog t(kit, "Pre Authorization Type", 80, 80, 300, 420);
            const std::pair<const char*, char> types[] = {
                {"Single", 'A'}, {"Multi Visit", 'B'}, {"Dollar Amount", 'C'}, {"Time Span", 'D'}};
            int r = 10;
            for (const auto& [label, letter] : types) {
                t.say(r, 10, label, 150);
                // The button callback runs inside t.run(), after this loop has ended, so it
                // captures its own copy of the letter.
                const char l = letter;
                t.button(r, 180, "-", [&, l] { chosen = l; t.end(1); }).setId(std::string(label));
                r += 34;
            }
            t.button(r, 10, "Exit", [&] { t.end(0); });
            t.run();
        }
        if (!chosen) return;
        p.type = chosen;
        if (chosen == 'B') {
            std::string visits = std::to_string(p.visits);
            gui::Dialog d(kit, "Multi Visit", 100, 100, 220, 420);
            d.get(10, 10, "Number of Visits:", visits, gui::Picture("999"));
            d.button(60, 100, "Continue", [&] { d.end(1); });
            d.run();
            // Blank text gives 0 visits, since atol returns 0 when it finds no digits.
            p.visits = std::atol(trimmed(visits).c_str());
        } else if (chosen == 'C') {
            std::string amount = p.amount.rescaled(2).str();
            gui::Dialog d(kit, "Dollar Amount", 100, 100, 220, 420);
            d.get(10, 10, "Total Amount Authorized:", amount, gui::Picture("99999.99"));
            d.button(60, 100, "Continue", [&] { d.end(1); });
            d.run();
            Decimal v;
            // A blank amount counts as 0. Text that does not parse leaves the earlier amount in
            // place.
            if (Decimal::parse(trimmed(amount).empty() ? "0" : amount, v)) p.amount = v.rescaled(2);
        } else if (chosen == 'D') {
            std::string start = p.start.dtos(), end = p.end.dtos();
            gui::Dialog d(kit, "Time Span", 100, 100, 240, 420);
            d.get(10, 10, "Start Date:", start, gui::Picture("99999999"));
            d.get(40, 10, "  End Date:", end, gui::Picture("99999999"));
            d.button(90, 100, "Continue", [&] { d.end(1); });
            d.run();
            p.start = Date::fromDTOS(trimmed(start));
            p.end = Date::fromDTOS(trimmed(end));
        }
        refresh();
    });
    dlg.combo(90, 10, "Status:", status, codeItems("0014")).onChange(refresh);
    dlg.get(120, 10, "Authorization Number:", number, {}, {.width = 24});
    dlg.button(170, 100, "Save", [&] {
        // The usage is computed for 'A' because the type may just have been changed. A multi-visit
        // pre-authorization used by 2 invoices therefore cannot be saved as single, and the editor
        // stays open.
        if (p.type == 'A' && CTL27902(s, 'A', p.id, p.end, today).visitsUsed > 1) {
            kit.message("Pre Authorization Information Not Saved", "Singular Pre Authorization with Multiple Invoices");
            return;
        }
        Tables db(s, false);
        Table& t = db.get("qdb430", 1);
        // The table is opened and the row locked for the write alone, so no lock is held while the
        // user edits.
        if (findExact(t, "QDB43A", p.id) && db.lock(t)) {
            t.put("QDB43D", std::string(1, p.type));
            const std::string letter = codeLetter("0014", status);
            // A status text without a letter leaves the stored status alone.
            if (!letter.empty()) t.put("QDB43E", letter);
            t.put("QDB43F", number);
            t.put("QDB43G", int64_t{p.visits});
            t.put("QDB43H", p.amount);
            t.put("QDB43I", p.start);
            t.put("QDB43J", p.end);
            db.done(t);
        }
        dlg.end(1);
    });
    dlg.button(170, 300, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace zq::claims::ui
