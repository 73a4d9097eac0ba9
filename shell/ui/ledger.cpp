// Screens of the loops themselves: the patient account ledger (434) and the
// ambulance line supplement of ZQXOP.
#include <algorithm>

#include "codes/lines/status_lines.hpp"
#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "shell/ui/admin.hpp"
#include "shell/dates.hpp"
#include "shell/ui/navigation.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace gui = platform::gui;
using platform::Decimal;

// ---- ambulance supplement

namespace {

// A fixed field inside the supplement string. Since positions count from one, the helpers below
// subtract one before indexing: kMiles{7, 8} covers characters 7 to 14, which start at offset 6.
struct Slot {
    size_t from, length;   // 1-based characters of the supplement string
};
// The slots must not overlap, because each is rewritten on its own. Characters 15 and 196 to 200
// belong to no slot and pass through unchanged; characters 2 and 3 hold the transport and reason
// letters and are handled separately.
constexpr Slot kWeight{4, 3}, kMiles{7, 8}, kAddress1{16, 50}, kAddress2{66, 50}, kStretcher{116, 80};

// Needs a string that reaches the slot: substr throws when the start lies beyond the end, which is
// why the caller pads to 200 first.
std::string slot(const std::string& s, Slot f) { return s.substr(f.from - 1, f.length); }
// Cuts or pads the value to exactly the slot's length, so that the replacement never shifts the
// fields behind it. A weight of "85" is written as "85 ", while a longer entry loses its tail.
void put(std::string& s, Slot f, const std::string& v) {
    std::string value = v.substr(0, f.length);
    value.resize(f.length, ' ');
    s.replace(f.from - 1, f.length, value);
}

}  // namespace

// Edits a 200-character copy of the supplement. After "Continue" that padded copy comes back with
// the fields written in; after any other way of closing, the caller gets its own text back,
// neither cut nor padded.
std::string CTLD43200(platform::Session& s, std::string_view supplement) {
    std::string sup(supplement.substr(0, 200));
    sup.resize(200, ' ');
    const codes::CodeTable& transport = *codes::codeTable(95);
    const codes::CodeTable& reason = *codes::codeTable(96);
    const codes::CodeTable& condition = *codes::codeTable(97);

    // Offset 1 is the second character of the supplement and offset 2 the third. The same letter
    // picks both the text shown first and the list offered, and is written back to the same offset
    // after the dialog.
    std::string transportText = codes::codeText(transport, sup.substr(1, 1));
    std::string reasonText = codes::codeText(reason, sup.substr(2, 1));
    std::string weight = slot(sup, kWeight), miles = slot(sup, kMiles);
    std::string address1 = slot(sup, kAddress1), address2 = slot(sup, kAddress2), stretcher = slot(sup, kStretcher);
    std::string conditions[5];
    const char* defaults = "IKKKK";

    gui::Dialog dlg(*s.kit, "Ambulance Trasportation Information", 40, 40, 440, 600);
    dlg.combo(10, 10, "Transport:", transportText, codes::codeList(transport, sup.substr(1, 1)));
    dlg.combo(34, 10, "Transport Reason:", reasonText, codes::codeList(reason, sup.substr(2, 1)));
    dlg.get(58, 10, "Patient Weight :", weight, "999");
    dlg.get(82, 10, "Transport Miles:", miles);
    dlg.get(106, 10, "Address 1:", address1);
    dlg.get(130, 10, "Address 2:", address2);
    dlg.get(154, 10, "Stretcher :", stretcher, {}, {.width = 54});
    for (int i = 0; i < 5; ++i) {
        const std::string letter(1, defaults[i]);
        conditions[i] = codes::codeText(condition, letter);
        dlg.combo(182 + 24 * i, 10, "Condition :", conditions[i], codes::codeList(condition, letter))
            .setId("Condition " + std::to_string(i + 1));
    }
    // Set by "Continue" alone, so closing the dialog in another way counts as leaving without
    // saving.
    bool saved = false;
    dlg.button(312, 240, "Continue", [&] {
        saved = true;
        dlg.end(1);
    });
    dlg.run();
    if (!saved) return std::string(supplement);
    std::string letter = codes::codeLetter(transport, transportText);
    // A text that matches no letter of the table is stored as 'A', so this position always gets a
    // letter or code rather than staying empty.
    sup[1] = letter.empty() ? 'A' : letter[0];
    letter = codes::codeLetter(reason, reasonText);
    sup[2] = letter.empty() ? 'A' : letter[0];
    put(sup, kWeight, weight);
    put(sup, kMiles, miles);
    put(sup, kAddress1, address1);
    put(sup, kAddress2, address2);
    put(sup, kStretcher, stretcher);
    return sup;
}

// ---- patient account ledger

namespace {

// One printed line of the ledger. A charge keeps paymentKind at a blank, and an invoice payment
// has an empty code, which later suppresses the description.
struct LedgerRow {
    std::string invoice;
    char kind = 'A';                  // A charge, B line payment, C invoice payment
    platform::Date date;
    Decimal amount{0, 2};
    std::string code;                 // procedure code (charges and line payments)
    char paymentKind = ' ';
    Decimal balance{0, 2};
};

// Brings table amounts to two decimals, the same scale as the running balance.
Decimal money(const Decimal& d) { return d.rescaled(2); }

// Every charge and payment of the person's invoices of provider P0000001,
// by date, with the running balance.
std::vector<LedgerRow> ledgerRows(platform::Session& s, const std::string& person) {
    // The result stays empty when one of the five tables cannot be opened, so the screen then
    // shows an empty list.
    std::vector<LedgerRow> rows;
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1202(areas)) return rows;
    platform::Table& invoices = areas.current();
    areas.select(2);
    if (!database::QDBF1401(areas)) return rows;
    platform::Table& lines = areas.current();
    areas.select(3);
    if (!database::QDBF1501(areas)) return rows;
    platform::Table& payments = areas.current();
    areas.select(4);
    if (!database::QDBF1601(areas)) return rows;
    platform::Table& modifiers = areas.current();
    areas.select(5);
    if (!database::QDBF3301(areas)) return rows;
    platform::Table& supplements = areas.current();

    // Seeks the first payment whose key starts with `key` and walks on while the prefix holds,
    // which relies on the table being in key order. The first ten characters of either kind of key
    // are the invoice number.
    auto addPayments = [&](const std::string& key, char kind, const std::string& code) {
        for (payments.seek(key); !payments.eof() && payments.str("QDB15A").starts_with(key); payments.skip()) {
            LedgerRow r;
            r.invoice = key.substr(0, 10);
            r.kind = kind;
            r.date = payments.date("QDB15C");
            r.amount = money(payments.num("QDB15E"));
            r.code = code;
            r.paymentKind = payments.str("QDB15F")[0];
            rows.push_back(r);
        }
    };

    for (invoices.seek(person); !invoices.eof() && invoices.str("QDB12C").starts_with(person); invoices.skip()) {
        if (invoices.str("QDB12D") != "P0000001") continue;
        const std::string invoice = invoices.str("QDB12A");
        for (lines.seek(invoice); !lines.eof() && lines.str("QDB14A").starts_with(invoice); lines.skip()) {
            const std::string lineKey = lines.str("QDB14A");
            // The charge is billed on combined units: those of the line, of each of its modifiers,
            // and of one supplement record if there is one. With 1 unit on the line, 2 on
            // modifiers and none on a supplement, a price of 40.00 gives 120.00.
            Decimal units = lines.num("QDB14I");
            for (modifiers.seek(lineKey); !modifiers.eof() && modifiers.str("QDB16A").starts_with(lineKey);
                 modifiers.skip())
                units += modifiers.num("QDB16C");
            if (supplements.seek(lineKey) && !supplements.eof()) units += supplements.num("QDB33C");
            LedgerRow charge;
            charge.invoice = invoice;
            charge.date = lines.date("QDB14C");
            charge.code = lines.str("QDB14B");
            charge.amount = units.mul(lines.num("QDB14G"), 2);
            rows.push_back(charge);
            addPayments(lineKey, 'B', charge.code);
        }
        // Payments on the invoice as a whole are found under "00" where a service line's number
        // would stand, so they are collected once per invoice, after its lines.
        addPayments(invoice + "00", 'C', "");
    }
    areas.closeAll();

    // The sort must be stable: rows of the same date keep the order they were collected in, so a
    // charge stays ahead of its own payments.
    std::stable_sort(rows.begin(), rows.end(), [](const LedgerRow& x, const LedgerRow& y) { return x.date < y.date; });
    Decimal balance(0, 2);
    for (LedgerRow& r : rows) {
        // A payment of kind 'A' raises the balance just as a charge does; other payments lower it.
        // A charge of 100.00, a payment of 30.00 and a kind 'A' payment of 10.00 give balances of
        // 100.00, 70.00 and 80.00.
        if (r.kind == 'A' || r.paymentKind == 'A') balance += r.amount;
        else balance -= r.amount;
        r.balance = balance;
    }
    return rows;
}

using platform::padTo;

}  // namespace

// Builds the code for leaving the ledger. A ledger that was its own starting screen gives
// "000...", which ends the loop; one called from "031" gives "031434031", which goes back there.
std::string EXIT43400(std::string_view returnScreen) {
    if (returnScreen == "434") return "000434000";
    return std::string(returnScreen) + "434" + std::string(returnScreen);
}

std::string CTLD43400(ScreenCall& call) {
    platform::Session& s = call.s;
    const std::string person = call.ids.person;
    if (person == "?" || person.empty()) return call.code;
    // Characters 7 to 9 of the navigation code name the screen to return to.
    const std::string ret = platform::substr1(call.code, 7, 3);
    std::vector<LedgerRow> rows = ledgerRows(s, person);

    // Procedure descriptions, looked up once.
    std::map<std::string, std::string> descriptions;
    {
        // The table is open only inside this block, so its work area is released before the dialog
        // runs. If it cannot be opened, the map stays empty and the codes are listed without a
        // description.
        platform::WorkAreas areas(s);
        areas.select(1);
        if (database::QDBF0901(areas)) {
            platform::Table& codes = areas.current();
            for (const LedgerRow& r : rows) {
                if (r.code.empty() || descriptions.count(r.code)) continue;
                descriptions[r.code] = codes.seek(r.code) && !codes.eof() ? codes.str("QDB09B").substr(0, 20) : "Not on file";
            }
        }
        areas.closeAll();
    }
    // Built in the order of `rows`, one line per row. "Select" depends on this, because it uses
    // the list position as an index into `rows`.
    std::vector<std::string> lines;
    for (const LedgerRow& r : rows) {
        std::string line = " " + r.date.dtoc(s.sw.century) + " ";
        if (!r.code.empty()) line += r.code + " " + descriptions[r.code];
        // Debits begin after column 45 and credits after column 55, matching the heading below; a
        // kind 'A' payment is placed among the debits because it raises the balance.
        line = padTo(line, r.kind == 'A' || r.paymentKind == 'A' ? 45 : 55);
        line += r.amount.str(9, 2);
        line = padTo(line, 65) + r.balance.str(10, 2);
        lines.push_back(padTo(line, 67));
    }
    gui::RowsSource source = gui::RowsSource::lines(lines);

    // Starts as the exit code, so closing the window without a button acts like "Exit".
    std::string code = EXIT43400(ret);
    gui::Dialog dlg(*s.kit, "Patient Account Ledger", 20, 20, 440, 620);
    dlg.say(8, 10, codes::QDB00004(s, "", 1, person), 580);
    const std::string heading =
        padTo(padTo(padTo(padTo(" Date", 10) + "Code  Description", 45) + "    Debit", 55) + "   Credit", 65) + "   Balance";
    dlg.say(30, 10, heading, 580);
    gui::Browse& list = dlg.browse(46, 10, 330, 580, source);
    dlg.button(384, 150, "Select", [&] {
        if (list.empty()) return;
        // Goes to screen 032 with the ledger as the calling screen. The invoice follows the nine
        // navigation characters, so it starts at character 10, where the loop's kTakeInvoice rule
        // reads it.
        code = "032434" + ret + rows[list.current()].invoice;
        dlg.end(1);
    });
    dlg.button(384, 350, "Exit", [&] {
        code = EXIT43400(ret);
        dlg.end(0);
    });
    dlg.run();
    return code;
}

}  // namespace zq::shell
