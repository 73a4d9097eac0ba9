// The type 2 patient-account screens: invoice list, claim screen, the
// additional functions and the item editors with their pickers.
#include <algorithm>
#include <array>
#include <memory>

#include "claims/invoices.hpp"
#include "claims/master_data.hpp"
#include "claims/patients.hpp"
#include "claims/tables.hpp"
#include "claims/ui/common.hpp"
#include "claims/ui/invoices.hpp"
#include "claims/ui/provider_data.hpp"
#include "codes/lines/status_lines.hpp"
#include "codes/maint/phrases.hpp"
#include "codes/ui/codeset_screens.hpp"
#include "codes/ui/modifier_screens.hpp"
#include "codes/ui/phrase_screens.hpp"
#include "database/ids.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/gui/table_source.hpp"
#include "shell/sysdef.hpp"

namespace zq::claims::ui {

namespace gui = platform::gui;
using detail::codeItems;
using detail::codeLetter;
using detail::codeText;
using detail::nav;
using platform::Date;
using platform::Decimal;
using platform::Session;
using platform::Table;
using platform::padTo;
using platform::substr1;

namespace {

constexpr const char* kPastReleased = "This claim has gone past a RELEASED status.";

// Has no fallback, unlike returnScreen: a code that ends before its ninth character gives a
// shorter or empty result, and the codes built from it are shorter as well.
std::string ret(std::string_view code) { return substr1(code, 7, 3); }

// "Exit" of a loop screen: back to the return screen, or the end of the
// loop when the screen was its own return screen.
std::string exitCode(const std::string& r, const char* self) {
    // From screen 032 with return screen "031" this gives "031032031". Screen 031 returning to
    // itself gives "031" as the middle part only: "000031000".
    return r == self ? nav("000", self, "000") : nav(r, self, r);
}

gui::Picture datePicture(Session& s) { return gui::Picture::date(s.sw.century, s.sw.epoch); }

// A date field (stored as DTOS) with the picker button beside it.
gui::Get& dateField(gui::Dialog& dlg, Session& s, int row, int col, const std::string& label, std::string& value,
                    int buttonCol, const PatientContext& c) {
    gui::Get& g = dlg.get(row, col, label, value, datePicture(s));
    // The handler holds references to the caller's string, the field and the context, so all of
    // them must outlive the dialog's run(). The picked date replaces the string behind the field,
    // hence the refresh; without a pickDate callback the string is left alone.
    dlg.button(row, buttonCol, "", [&s, &value, &g, &c] {
           if (!c.pickDate) {
               s.kit->notAvailable("The date picker");
               return;
           }
           value = c.pickDate(Date::fromDTOS(value)).dtos();
           g.refresh();
       }, {.width = 16, .height = 14})
        .setId(platform::trimmed(label) + " date");
    return g;
}

std::string letterText(std::string_view table, char letter) { return codeText(table, std::string(1, letter)); }
// The reverse of letterText. A text the table does not know gives the fallback, so the caller ends
// up with a usable letter in every case.
char textLetter(std::string_view table, const std::string& text, char fallback) {
    const std::string l = codeLetter(table, text);
    return l.empty() ? fallback : l[0];
}

Date parseDate(const std::string& dtos) { return Date::fromDTOS(dtos); }
// Blank or unreadable text counts as 0.00 and no error is reported. Other input is brought to two
// decimals, so "12.5" becomes 12.50.
Decimal parseAmount(const std::string& text) {
    Decimal d(0, 2);
    if (platform::trimmed(text).empty() || !Decimal::parse(text, d)) return Decimal(0, 2);
    return d.rescaled(2);
}

// An unknown code gives a text that contains the code and the error instead of a failure. The
// editors show it as the description while the user types, so a wrong code is visible but is not
// refused here.
std::string diagnosisText(Session& s, const std::string& code) {
    const auto d = diagnosisDescription(s, code);
    return d ? *d : code + " Not in 080 Error";
}
std::string procedureText(Session& s, const std::string& code) {
    const auto p = procedureCode(s, code);
    return p ? p->description : code + " Not in 090 Error";
}

// Message boxes that say a row could not be removed.
void removeError(Session& s, Removal r, const std::string& notLast) {
    // Removed and Missing show nothing: the callers treat both as done and close their editor
    // before they get here.
    switch (r) {
    case Removal::NotLast: s.messages().message("Remove Error", notLast); break;
    case Removal::HasPayments:
        s.messages().message("Remove Error",
                             "Unable to remove this diagnosis since its procedures have payments or adjustments."
                             " Remove those procedures first.");
        break;
    case Removal::Busy: s.messages().message("Remove Error", "The invoice is in use by another user."); break;
    default: break;
    }
}

// One row of screen 032's item list.
std::string itemText(Session& s, const InvoiceItem& i) {
    const std::string date = i.date.dtoc(s.sw.century);
    // Puts the date at column 50, the amount at 62 and the balance at 72, counted from 0. Each
    // padTo must come before the text it positions, since the columns rest on the length of the
    // line so far.
    auto money = [&](std::string line) {
        line = padTo(padTo(line, 50) + date, 62) + i.amount.str(9, 2);
        return padTo(line, 72) + i.balance.str(9, 2);
    };
    // Kind 'A' is a diagnosis and 'B' a procedure; any other kind is an invoice-level entry, whose
    // text comes from its type letter. The leading blanks grow from kind to kind, which indents
    // procedures under their diagnosis.
    switch (i.kind) {
    case 'A': {
        const auto d = diagnosisDescription(s, i.code);
        // The cut at 38 protects the columns: 6 characters of code, 2 blanks and 38 of text make
        // 46, which stays short of the date at column 50.
        const std::string text = d ? d->substr(0, std::min<size_t>(38, d->size())) : i.code + " Not in 080 Error";
        // A diagnosis row has no amount or balance. A date without a month counts as not set and
        // is replaced by 11 blanks, the width of a date with century and the blank after it.
        return padTo(padded(i.code, 6) + "  " + text, 50) + (i.date.month() > 0 ? date + " " : std::string(11, ' '));
    }
    case 'B': {
        const auto p = procedureCode(s, i.code);
        const std::string text =
            p ? p->description.substr(0, std::min<size_t>(38, p->description.size())) : i.code + " Not in 090 Error";
        return money(" " + padded(i.code, 6) + " " + text);
    }
    default: return money("  " + letterText("0083", i.type));
    }
}

// The status gate of "Retain", "Release" and "Cancel": the invoice's
// status letter must be below "D".
bool notProcessed(Session& s, std::string_view invoice, const char* title) {
    // The header is read afresh at each click, so a status changed since the screen was opened
    // counts. The status on file takes precedence over the header's own letter. A missing header
    // refuses the action without a message.
    const auto h = invoiceHeader(s, invoice);
    if (!h) return false;
    const char letter = h->statusOnFile ? h->status : h->headerStatus;
    if (!processedStatus(letter)) return true;
    s.messages().message(title, kPastReleased);
    return false;
}

// The modifier editor after the procedure editor asked for it, until the
// procedure editor is left without.
void editLine(Session& s, std::string_view invoice, std::string_view diagLine, const PatientContext& c) {
    while (CTLD03500(s, invoice, diagLine, c) == 2) CTLD04100(s, invoice, diagLine);
}

}  // namespace

// ---------------------------------------------------------------- screen 031

std::string CTLD03100(Session& s, std::string_view code, std::string_view person, const PatientContext& c) {
    // A person id that is not 8 characters long hands the incoming code back unchanged, before any
    // table is read or dialog opened.
    if (platform::trimmed(person).size() != 8) return std::string(code);
    const std::string r = ret(code);
    std::string result = nav("000", "031", r);
    // The rows stay in memory beside the texts shown, in the same order, so that the list position
    // finds the invoice id on "Select".
    std::vector<InvoiceListRow> rows = patientInvoices(s, person);
    std::vector<std::string> texts;
    for (const InvoiceListRow& i : rows) texts.push_back(i.text);
    gui::RowsSource source = gui::RowsSource::lines(texts);

    gui::Dialog dlg(*s.kit, "Patient Invoice Selection", 20, 20, 470, 620);
    for (int n = 1; n <= 7; ++n) dlg.say(6 + 14 * (n - 1), 10, codes::QDB00004(s, "", n, person), 580);
    dlg.say(110, 10, "Invoice No.   Status              Billing Date  Status Date  Invoice Amount", 580);
    gui::Browse& list = dlg.browse(126, 10, 264, 580, source, {.onActivate = [&] {
                                       result = nav("000", "031", r);
                                       dlg.end(0);
                                   }});
    // Used by the buttons that leave for another screen without an invoice: screen 031 stays in
    // the middle of the code and the original return screen is passed on.
    auto go = [&](const char* next) {
        result = nav(next, "031", r);
        dlg.end(1);
    };
    dlg.button(398, 10, "Exit", [&] {
        result = exitCode(r, "031");
        dlg.end(0);
    });
    dlg.button(398, 90, "Select", [&] {
        if (list.empty()) return;
        result = nav("032", "031", r, rows[list.current()].invoice);
        dlg.end(1);
    });
    dlg.button(398, 170, "Add Claim", [&] {
        // The claim is added at once, before the next screen opens. An empty id means that nothing
        // was added, so the list stays open and the user can try again.
        const std::string id = ADD03100A(s, person, "P0000001", Date::today());
        if (id.empty()) {
            s.messages().message("Add Claim", "The invoice table is in use by another user. No invoice was added.");
            return;
        }
        result = nav("139", "031", r, id);
        dlg.end(1);
    });
    dlg.button(398, 260, "Inquiry", [&] { go("168"); });
    dlg.button(424, 10, "Demographics", [&] { go("129"); });
    dlg.button(424, 130, "Guarantor", [&] { go("130"); });
    dlg.button(424, 230, "Coverage", [&] { go("140"); });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- screen 032

std::string CTLD03200(Session& s, std::string_view code, std::string_view person, std::string_view invoice,
                      const PatientContext& c) {
    if (platform::trimmed(person).size() != 8) return std::string(code);
    const std::string r = ret(code);
    // Set before the invoice is looked up, so an unknown invoice reports its error and then leaves
    // the same way as "Exit".
    std::string result = exitCode(r, "032");
    const std::string inv = platform::trimmed(invoice);
    const auto head = invoiceHeader(s, inv);
    if (!head) {
        s.messages().message("Module Error", "CTLD03200 Invoice Error " + inv);
        return result;
    }
    const std::string isysini = c.processing.isysini;
    // Read once for the life of the screen. The items, their texts and the browse share one order,
    // and an edit is seen only when the screen is entered again.
    const std::vector<InvoiceItem> items = invoiceItems(s, inv, isysini);
    std::vector<std::string> texts;
    for (const InvoiceItem& i : items) texts.push_back(itemText(s, i));
    gui::RowsSource source = gui::RowsSource::lines(texts);

    // The error text serves twice: it is shown when no status is on file, and it is passed to
    // QDB00003 as the text to go with the status letter.
    std::string status = "Invoice Error " + inv;
    if (head->statusOnFile) status = codes::QDB00003(std::string(1, head->status), "Invoice Error " + inv);
    std::string referring = "None";
    // "None" also stands when the header names a source that qdb320 does not hold. The tables are
    // opened in this block only and are released before the dialog appears.
    if (given(head->referring)) {
        Tables db(s, false);
        Table& t = db.get("qdb320");
        if (findExact(t, "QDB32A", head->referring)) referring = t.trim("QDB32B") + ", " + t.trim("QDB32C");
    }

    gui::Dialog dlg(*s.kit, "Type 2 Claim Screen", 20, 20, 470, 620);
    dlg.say(6, 10, codes::QDB00004(s, "", 1, person), 580);
    dlg.say(20, 10, "  Invoice Number : " + inv, 310);
    dlg.say(20, 320, "Invoice Amount : " + head->amount.str(9, 2), 260);
    dlg.say(34, 10, "  Billing Date : " + head->billing.dtoc(s.sw.century), 310);
    dlg.say(48, 10, "  Invoice Status : " + status, 310);
    dlg.say(48, 320, "     Status Date : " + head->statusDate.dtoc(s.sw.century), 260);
    dlg.say(62, 10, "Referring Source : " + referring, 580);
    dlg.say(80, 10,
            padTo(padTo(padTo("    Item Description", 52) + "Date", 64) + "Amount", 74) + "Balance", 580);
    gui::Browse& list = dlg.browse(96, 10, 300, 580, source);
    // Leads back to this screen while keeping the original return screen: with r "031" it is
    // "032032031". "Exit" therefore still leads to 031 after any number of edits.
    const std::string again = nav("032", "032", r);
    dlg.button(410, 10, "Exit", [&] {
        result = exitCode(r, "032");
        dlg.end(0);
    });
    // The editors and the panel open once this screen is closed.
    std::function<void()> then;
    dlg.button(410, 80, "Select", [&] {
        if (list.empty()) return;
        const InvoiceItem item = items[list.current()];
        result = again;
        // Runs after the dialog has ended, so the invoice and the item are captured by value;
        // `item` is local to the click handler and would be gone by then.
        then = [&s, &c, inv, item] {
            // `seq` holds the diagnosis number in its first two characters and, for a procedure,
            // the line number in the next two. "0203" is the third procedure of the second
            // diagnosis: a diagnosis needs just "02", a procedure all four. Other entries have no
            // such number here and are found by record number.
            if (item.kind == 'A') CTLD03400(s, inv, item.seq.substr(0, 2), c);
            else if (item.kind == 'B') editLine(s, inv, item.seq, c);
            else CTLD03600(s, inv, item.recno, c);
        };
        dlg.end(1);
    });
    dlg.button(410, 160, "Additional Functions", [&] {
        // `again` is handed over as the code to return when no function picks another screen, so
        // the claim screen comes back by default. Capturing by reference works because `then` is
        // called before this function returns.
        then = [&] { result = CTLD03300(s, again, person, inv, c); };
        dlg.end(1);
    });
    // Read once when the screen opens; "Retain" and "Release" both pass this same date to their
    // steps.
    const Date billing = shell::readUserDefaults(s, c.systemId).billingDate;
    dlg.button(410, 345, "Retain", [&] {
        if (!notProcessed(s, inv, "Cannot Retain Claim")) return;
        CTLD03200G(s, inv, person, billing);
        CTLD03200H(s, isysini, inv);
        CTLD03200J(s, inv, person, billing);
        result = exitCode(r, "032");
        dlg.end(1);
    });
    dlg.button(410, 420, "Release", [&] {
        if (!notProcessed(s, inv, "Cannot Release Claim")) return;
        CTLD03200G(s, inv, person, billing);
        CTLD03200H(s, isysini, inv);
        CTLD03200I(s, inv, person, billing);
        result = exitCode(r, "032");
        dlg.end(1);
    });
    dlg.button(410, 500, "Cancel", [&] {
        if (!notProcessed(s, inv, "Cannot Cancel Claim")) return;
        // Answering no skips the removal, but the screen is left in either case.
        if (s.messages().yesNo("WARNING: Remove Invoice From System", "Cancel this invoice?", false))
            CTLD03200F(s, inv, person);
        result = exitCode(r, "032");
        dlg.end(1);
    });
    dlg.run();
    // Called after run() has returned, so an editor does not open on top of this screen. It is
    // empty after "Exit", "Retain", "Release" and "Cancel", which have set the result themselves.
    if (then) then();
    return result;
}

// ---------------------------------------------------------------- additional functions

// "Claim Referring Source".
void CTLD03301(Session& s, const std::string& invoice) {
    struct Source {
        std::string id, text;
    };
    // The index order of qdb320: 2 sorts by name and 1 by id, as the two sort buttons set it. The
    // list opens by name.
    int order = 2;
    // Opens the table for the length of the call and returns copies. The id is trimmed for
    // lookups, while the text keeps the id at its stored width so that the names line up.
    auto load = [&s](int o) {
        std::vector<Source> out;
        Tables db(s, false);
        Table& t = db.get("qdb320", o);
        for (t.goTop(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            out.push_back({t.trim("QDB32A"), t.str("QDB32A") + "   " + t.trim("QDB32B") + ", " + t.trim("QDB32C")});
        }
        return out;
    };
    // Reads the invoice header again on each call, so after "Link" or "Unlink" the line shows what
    // is stored rather than what was clicked. A source id that qdb320 does not hold gives the "Not
    // Linked" text too.
    auto current = [&s, &invoice] {
        const auto h = invoiceHeader(s, invoice);
        if (h && given(h->referring)) {
            Tables db(s, false);
            Table& t = db.get("qdb320");
            if (findExact(t, "QDB32A", h->referring)) return t.trim("QDB32B") + ", " + t.trim("QDB32C");
        }
        return std::string("Claim Not Linked to a Referring Source");
    };
    std::vector<Source> rows = load(order);
    gui::RowsSource source;
    auto fill = [&] {
        std::vector<std::vector<std::string>> r;
        for (const Source& x : rows) r.push_back({x.text});
        source.setRows(std::move(r));
    };
    fill();
    std::string linked = current();
    gui::Dialog dlg(*s.kit, "Claim Referring Source", 20, 20, 440, 620);
    dlg.say(8, 10, "Current Referring Source:", 200);
    gui::Say& shown = dlg.say(8, 220, linked, 370);
    dlg.say(28, 10, "ID           Name", 580);
    // A pointer, because the browse needs `edit` when it is created and `edit` needs the browse.
    // It is set before run(), and neither `reload` nor `edit` may be called earlier.
    gui::Browse* list = nullptr;
    // The order matters: the rows are read, handed to the source and refreshed in the list before
    // the position is set, since the position counts in the new order. The sort buttons pass an
    // empty id and so ask for no particular row.
    auto reload = [&](const std::string& seek) {
        rows = load(order);
        fill();
        list->refresh();
        for (size_t n = 0; n < rows.size(); ++n)
            if (rows[n].id == seek) list->setCurrent(n);
        shown.setText(current());
    };
    auto edit = [&] {
        if (list->empty()) return;
        // Must be a copy: `reload` replaces `rows` while it still uses the id, and a reference
        // into the old rows would dangle.
        const std::string id = rows[list->current()].id;
        CTLD06401(s, id);
        reload(id);
    };
    list = &dlg.browse(44, 10, 320, 580, source, {.onActivate = edit});
    dlg.button(376, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(376, 70, "Link", [&] {
        if (list->empty()) return;
        setReferring(s, invoice, rows[list->current()].id);
        shown.setText(current());
    });
    dlg.button(376, 130, "Unlink", [&] {
        // "?" is written in place of a source id, and the line above the list is then read back
        // from the header.
        setReferring(s, invoice, "?");
        shown.setText(current());
    });
    dlg.button(376, 200, "Edit", edit);
    dlg.button(376, 260, "Add Source", [&] {
        // The row exists before its editor opens, so leaving the editor does not undo the
        // addition. The list is reloaded afterwards and placed on the new source.
        const std::string id = ADDA06400(s);
        if (id.empty()) {
            s.messages().message("Add Source", "The referring source table is in use by another user.");
            return;
        }
        CTLD06401(s, id);
        reload(id);
    });
    dlg.button(376, 360, "Sort by Name", [&] {
        order = 2;
        reload({});
    });
    dlg.button(376, 490, "Sort by ID", [&] {
        order = 1;
        reload({});
    });
    dlg.run();
}

// "Invoice Notes": edited in memory; the lines go to the notes table on
// "Save" (no text file is shared with other users or other invoices).
void CTLD03302(Session& s, const std::string& invoice) {
    const std::string prefix = invoiceNotePrefix(invoice);
    // The memo edits this string alone. Leaving with "Exit" drops it, and the stored notes stay as
    // they were.
    std::string text = readNotes(s, prefix);
    gui::Dialog dlg(*s.kit, "Invoice Notes", 20, 20, 440, 620);
    dlg.say(8, 10, "Invoice:" + invoice, 580);
    dlg.memo(28, 10, 330, 590, text);
    dlg.button(372, 150, "Save", [&] {
        saveNotes(s, prefix, text);
        dlg.end(1);
    });
    dlg.button(372, 350, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// "Claim Documentation": four lines of 72 characters.
void CTLD03303(Session& s, const std::string& invoice) {
    std::array<std::string, 4> lines = readDocumentation(s, invoice);
    gui::Dialog dlg(*s.kit, "Claim Documentation", 20, 20, 300, 620, {.font = gui::FontSize::Small});
    std::array<gui::Get*, 4> gets{};
    // Trailing blanks go first; otherwise the new text would be put behind the 72nd character of a
    // padded line. Padding afterwards restores the field's width. No blank is added between the
    // old text and the new.
    auto append = [](std::string& line, const std::string& text) {
        line = padded(platform::rtrimmed(line) + text, 72);
    };
    for (size_t n = 0; n < 4; ++n) {
        const int row = 10 + static_cast<int>(n) * 54;
        gets[n] = &dlg.get(row, 10, std::to_string(n + 1) + ")", lines[n], {}, {.width = 72});
        // `n` is captured by value because the loop has finished when the button is pressed;
        // `lines` and `gets` belong to the function and can be captured by reference.
        dlg.button(row + 24, 30, "Words", [&, n] {
               const std::string id = codes::ui::CTLD35703(s, 1);
               // Both an empty id and "?" count as no choice and leave the line as it is.
               if (id.empty() || id == "?") return;
               append(lines[n], codes::CTLD35705G(s, id));
               gets[n]->refresh();
           })
            .setId("Words " + std::to_string(n + 1));
    }
    dlg.button(230, 10, "Phrase", [&] {
        const std::string id = codes::ui::CTLD35703(s, 2);
        if (id.empty() || id == "?") return;
        // A phrase has up to four parts, numbered from 1, and part n + 1 is added to the end of
        // line n. The lines are extended, not replaced, so a second phrase follows the first.
        for (size_t n = 0; n < 4; ++n) {
            append(lines[n], codes::CTLD35707G(s, id, static_cast<int>(n) + 1));
            gets[n]->refresh();
        }
    });
    dlg.button(230, 100, "Clear", [&] {
        // Blanks the fields only; the stored documentation changes on "Save" and not before, so
        // "Exit" after "Clear" keeps it.
        for (size_t n = 0; n < 4; ++n) {
            lines[n] = std::string(72, ' ');
            gets[n]->refresh();
        }
    });
    dlg.button(230, 190, "Save", [&] {
        saveDocumentation(s, invoice, lines);
        dlg.end(1);
    });
    dlg.button(230, 280, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

namespace {

// A dialog with one drop-down of a code table: the letter chosen on
// "Save", nothing on "Exit".
std::optional<char> pickLetter(Session& s, const char* title, const char* label, const char* table, char current) {
    std::string text = letterText(table, current);
    const std::vector<std::string> items = codeItems(table);
    // The drop-down needs a text from its own list. When the current letter has none there, the
    // first item is shown, and "Save" without a further choice then returns that item's letter,
    // not the current one.
    if (std::find(items.begin(), items.end(), text) == items.end() && !items.empty()) text = items.front();
    std::optional<char> out;
    gui::Dialog dlg(*s.kit, title, 100, 100, 200, 460);
    dlg.combo(10, 10, label, text, items);
    dlg.button(50, 60, "Save", [&] {
        // The current letter is the fallback, so a text the table cannot translate leaves the
        // setting as it was.
        out = textLetter(table, text, current);
        dlg.end(1);
    });
    dlg.button(50, 220, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return out;
}

// "Insurance Payment": the coverage, then the lines not yet on a
// remittance. Nothing is recorded.
void insurancePayment(Session& s, const std::string& invoice, std::string_view person) {
    const std::vector<EnrollmentRow> coverages = patientCoverages(s, person);
    std::vector<std::string> texts;
    for (const EnrollmentRow& e : coverages) texts.push_back(e.text);
    gui::RowsSource source = gui::RowsSource::lines(texts);
    // Records just that a coverage was selected, which is the condition for going on. The first
    // dialog has its own block so that it is destroyed before the second one is built.
    bool chosen = false;
    {
        gui::Dialog dlg(*s.kit, "Select Coverage", 20, 20, 400, 620);
        dlg.say(8, 10, padTo(padTo("Order", 12) + "Carrier", 45) + "Guarantor", 580);
        gui::Browse& list = dlg.browse(24, 10, 300, 580, source);
        dlg.button(340, 150, "Select", [&] {
            if (list.empty()) return;
            chosen = true;
            dlg.end(1);
        });
        dlg.button(340, 350, "Exit", [&] { dlg.end(0); });
        dlg.run();
    }
    if (!chosen) return;
    // The invoice's claim lines that no remittance has taken yet, read into
    // memory (no scratch table shared with other users).
    std::vector<std::string> lines;
    {
        Tables db(s, false);
        Table& out = db.get("qdb230", 2);
        std::vector<std::string> keys;
        // The prefix covers all of this person's rows, whatever the invoice, so the first ten
        // characters of QDB23A pick out the ones for this invoice. The keys are gathered first and
        // looked up in qdb140 once the scan is over.
        scanPrefix(out, "QDB23E", "RB0000000000" + padded(person, 8), [&](Table& t) {
            if (t.str("QDB23A").substr(0, 10) == padded(invoice, 10))
                keys.push_back(padded(invoice, 10) + t.str("QDB23B"));
            return true;
        });
        Table& line = db.get("qdb140");
        for (const std::string& key : keys) {
            // A key without a claim line gets a row with an error text instead of being dropped,
            // so the mismatch shows in the list.
            if (!findExact(line, "QDB14A", key)) {
                lines.push_back("03305a key error : " + key);
                continue;
            }
            std::string text = padTo(line.trim("QDB14B"), 10) + line.date("QDB14C").dtoc(s.sw.century);
            text = padTo(text, 18) + line.date("QDB14D").dtoc(s.sw.century);
            text = padTo(text, 40) + line.num("QDB14G").str(9, 2);
            text = padTo(text, 50) + line.num("QDB14I").str(3, 0);
            lines.push_back(text);
        }
    }
    gui::RowsSource procs = gui::RowsSource::lines(lines);
    gui::Dialog dlg(*s.kit, "Select Procedure", 20, 20, 400, 620);
    dlg.say(8, 10, padTo(padTo("Code", 10) + "Date of Service", 43) + "Amount  Units", 580);
    dlg.browse(24, 10, 300, 580, procs);
    dlg.button(340, 150, "Select", [&] { dlg.end(1); });
    dlg.button(340, 350, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// "Add Procedure": the diagnosis, the code, then the new line in its editor.
void addProcedureFlow(Session& s, const std::string& invoice, const PatientContext& c) {
    const shell::UserDefaults defaults = shell::readUserDefaults(s, c.systemId);
    NewLine l;
    l.from = l.to = Date::today();
    // The first two characters tell whether an institution is set, the third is the
    // place-of-service letter: with an institution and place "B" the site is "01B". The procedure
    // editor reads the letter back from that third position.
    l.site = (given(c.institution) ? "01" : "00") + padded(defaults.placeOfService, 1);
    l.typeOfService = padded(defaults.typeOfService, 1);
    l.provider = c.provider;
    // Three kinds of answer: "?" for leaving, "#" for a diagnosis still to be added, and otherwise
    // the key of a diagnosis already on the invoice.
    std::string diagnosis = CTLD03504(s, invoice);
    if (diagnosis == "?" || diagnosis.empty()) return;
    if (diagnosis == "#") {
        // The diagnosis picked here joins the invoice as its next diagnosis
        // and the new line is filed under it.
        const std::string code = CTLD03401(s, "", 1);
        if (platform::trimmed(code).empty()) return;
        // Stored at once: if the user then leaves the procedure picker, the new diagnosis stays on
        // the invoice.
        const Added d = addDiagnosis(s, invoice, code);
        if (d.full) s.messages().message("Add Diagnosis", "This invoice already has 99 diagnoses.");
        // An empty key means that nothing was added, whether or not the invoice was full. Going on
        // would file the procedure under no diagnosis.
        if (d.key.empty()) return;
        diagnosis = d.key;
    }
    const std::string code = CTLD03501(s, "");
    if (platform::trimmed(code).empty()) return;
    const Added a = addProcedure(s, diagnosis, code, l);
    if (a.full) s.messages().message("Add Procedure", "This diagnosis already has 99 procedures.");
    if (a.key.empty()) return;
    // The key is 10 characters of invoice, 2 of diagnosis and 2 of line, so four characters from
    // position 10 name the new line for the editor. The line is already stored, and "Exit" there
    // does not take it back.
    editLine(s, invoice, a.key.substr(10, 4), c);
}

}  // namespace

std::string CTLD03300(Session& s, std::string_view code, std::string_view person, std::string_view invoice,
                      const PatientContext& c) {
    std::string result(code);
    if (platform::trimmed(person).size() != 8) return result;
    const std::string inv = platform::trimmed(invoice);
    // Holds the action of the button pressed until this panel has closed, so an action's own
    // dialogs do not open above it.
    std::function<void()> then;
    gui::Dialog dlg(*s.kit, "Additional Functions", 40, 40, 330, 560);
    int n = 0;
    // Places the buttons in columns of ten, so the order of the calls below is the layout. The
    // twelfth call has n = 11 and goes to row 10 + 1 * 28 = 38 and column 10 + 1 * 170 = 180.
    auto add = [&](const char* caption, std::function<void()> action) {
        const int row = 10 + (n % 10) * 28;
        const int col = 10 + (n / 10) * 170;
        ++n;
        // The handler owns its action and copies it into `then`; the panel and `then` are captured
        // by reference because they outlive the clicks. The actions themselves refer to this
        // function's variables and so must run before it returns.
        dlg.button(row, col, caption, [&dlg, &then, action = std::move(action)] {
               then = action;
               dlg.end(1);
           }, {.width = 160});
    };
    // Header letters below 'D' pass: 'C' is accepted, 'D' refused with the message. A missing
    // header is refused silently. The actions call this before they open their dialog, so a
    // refused change is never offered for editing.
    auto gate = [&](const char* title) {
        const auto h = invoiceHeader(s, inv);
        if (!h) return false;
        if (h->headerStatus < 'D') return true;
        s.messages().message(title, kPastReleased);
        return false;
    };
    add("Exit", [] {});
    add("Add Diagnosis", [&] {
        const auto h = invoiceHeader(s, inv);
        // The number the new diagnosis will have, used for the picker's label: with one diagnosis
        // on file it is 2 and the label reads "Secondary Diagnosis". The stored number comes from
        // addDiagnosis.
        const int next = h ? h->diagnoses + 1 : 1;
        const std::string picked = CTLD03401(s, "", next);
        if (platform::trimmed(picked).empty()) return;
        const Added a = addDiagnosis(s, inv, picked);
        if (a.full) s.messages().message("Add Diagnosis", "This invoice already has 99 diagnoses.");
        // Characters 10 and 11 of the key are the diagnosis number, which is what the editor
        // expects beside the invoice.
        if (!a.key.empty()) CTLD03400(s, inv, a.key.substr(10, 2), c);
    });
    add("Add Procedure", [&] { addProcedureFlow(s, inv, c); });
    add("Cash/Check Payment", [&] {
        const Added a = addCashEntry(s, inv);
        if (a.full)
            s.messages().message("Cash/Check Payment",
                                 "This invoice already has 99 invoice-level entries. No more can be added.");
        // A cash entry is opened by record number, so the one returned by addCashEntry is passed
        // on. An empty key means that there is no entry to edit.
        if (!a.key.empty()) CTLD03600(s, inv, a.recno, c);
    });
    add("Referring Source", [&] { CTLD03301(s, inv); });
    add("Documentation", [&] { CTLD03303(s, inv); });
    add("Invoice Notes", [&] { CTLD03302(s, inv); });
    // In nav's layout: next screen 081, coming from 032 and returning to 032. It replaces the code
    // given by the caller, which otherwise goes back unchanged.
    add("On Demand Form", [&] { result = "081032032"; });
    add("Billing Date", [&] {
        if (!gate("Cannot Modify Billing Date")) return;
        const auto h = invoiceHeader(s, inv);
        // Edited as DTOS text, the form dateField works on, and turned back into a date on "Save"
        // alone.
        std::string value = h->billing.dtos();
        gui::Dialog d(*s.kit, "Invoice Billing Date", 100, 100, 190, 440);
        dateField(d, s, 10, 10, "Billing Date :", value, 250, c);
        d.button(50, 60, "Save", [&] {
            setBillingDate(s, inv, parseDate(value));
            d.end(1);
        });
        d.button(50, 220, "Exit", [&] { d.end(0); });
        d.run();
    });
    add("Signatutes", [&] {
        if (!gate("Cannot Modify Signature Type")) return;
        const auto h = invoiceHeader(s, inv);
        // An empty optional means "Exit" and skips the write, so a letter is stored only when the
        // user confirmed it.
        if (auto l = pickLetter(s, "Invoice Signatures Control", "Signature Source :", "0020", h->signature))
            setSignature(s, inv, *l);
    });
    add("Routine", [&] {
        if (!gate("Cannot Modify Routine Switch")) return;
        const auto h = invoiceHeader(s, inv);
        if (auto l = pickLetter(s, "Invoice Routine Switch", "Routine :", "0027", h->routine)) setRoutine(s, inv, *l);
    });
    add("Insurance Payment", [&] { insurancePayment(s, inv, person); });
    add("Invoice History", [&] { result = "112032032"; });
    add("Recalculate", [&] { CTLD03200H(s, c.processing.isysini, inv); });
    add("Demographics", [&] { result = "129032032"; });
    add("Credit Card Payment", [] {});
    add("Rejection", [] {});
    add("Adjustments", [] {});
    dlg.run();
    if (then) then();
    return result;
}

// ---------------------------------------------------------------- pickers

namespace {

const char* diagnosisLabel(int n) {
    switch (n) {
    case 1: case 99: return "Primary Diagnosis";
    case 2: return "Secondary Diagnosis";
    case 3: return "Tertiary Diagnosis";
    case 4: return "Quadinary Diagnosis";
    default: return "Diagnosis";
    }
}

// The code list of `table` ("Code       Description"): the chosen code or
// `code` unchanged.
std::string pickCode(Session& s, const char* title, const std::string& label, std::string_view code,
                     const char* table, const char* codeField, const char* textField,
                     const std::function<bool()>& addCode) {
    std::string result(code);
    // Must stay open as long as the dialog: the browse reads its rows through this table while the
    // user scrolls, unlike the pickers that copy their rows into memory.
    Tables db(s, false);
    Table& t = db.get(table, 1);
    const std::string shownCode = platform::trimmed(code);
    std::string current = "None Selected";
    // The search must match the whole code; a code that is not in the table is shown as "None
    // Selected", yet it is still returned unchanged on "Exit".
    if (!shownCode.empty() && findExact(t, codeField, shownCode)) current = shownCode + "  " + t.trim(textField);
    gui::TableSource source(t, [codeField, textField](Table& r) {
        return std::vector<std::string>{padded(r.trim(codeField), 9) + "  " + r.trim(textField)};
    });
    gui::Dialog dlg(*s.kit, title, 20, 20, 440, 620);
    dlg.say(8, 10, label + " : " + current, 580);
    dlg.say(28, 10, "Code       Description", 580);
    gui::Browse& list = dlg.browse(44, 10, 320, 580, source);
    dlg.button(376, 10, "Select", [&] {
        if (list.empty()) return;
        // The table's position follows the browse and the lookups, not the highlighted row, so the
        // record has to be fetched explicitly before its code is read.
        t.go(source.recnoAt(list.current()));
        result = t.trim(codeField);
        dlg.end(1);
    });
    dlg.button(376, 90, "Exit", [&] { dlg.end(0); });
    dlg.button(376, 170, "Add Code", [&] {
        if (addCode()) list.refresh();
    });
    dlg.button(376, 270, "Code", [&] {
        // Switches between the table's own indexes, 1 for the code and 2 for the description.
        // Nothing is re-sorted in memory, but the list must be refreshed to show the new order.
        source.setOrder(1);
        list.refresh();
    });
    dlg.button(376, 350, "Description", [&] {
        source.setOrder(2);
        list.refresh();
    });
    dlg.run();
    return result;
}

}  // namespace

std::string CTLD03401(Session& s, std::string_view code, int label) {
    // Label 99 asks only when it must: a code of at least two characters is returned at once
    // without a dialog, and a shorter one opens the list under "Primary Diagnosis". Other labels
    // open the list whatever the code is.
    if (label == 99 && platform::trimmed(code).size() >= 2) return std::string(code);
    return pickCode(s, "Add or Edit Diagnosis Code in Claim", diagnosisLabel(label), code, "qdb080", "QDB08A",
                    "QDB08B", [&s] { return codes::ui::CTLD02501(s, "", ""); });
}

std::string CTLD03501(Session& s, std::string_view code) {
    return pickCode(s, "Add or Edit Procedure Code in Claim", "Procedure", code, "qdb090", "QDB09A", "QDB09B",
                    [&s] {
                        codes::CodeRow row;   // a new code: amount 0, letters "A", "A"
                        return codes::ui::CTLD02601(s, 1, row);
                    });
}

std::string CTLD04101(Session& s, int order) {
    struct Modifier {
        std::string key, description, text;
    };
    std::vector<Modifier> mods;
    gui::RowsSource source;
    // Rebuilds `mods` and the shown rows in one order, since "Select" indexes `mods` by list
    // position. The table is closed again before the sort.
    auto load = [&] {
        mods.clear();
        {
            Tables db(s, false);
            Table& t = db.get("qdb170", 1);
            for (t.goTop(); !t.eof(); t.skip()) {
                if (t.deleted()) continue;
                // Read with its blanks, because positions carry meaning: the modifier code is in
                // characters 0 and 1 and the carrier starts at 3. A blank carrier is shown as
                // "N/A".
                const std::string key = t.str("QDB17A");
                const std::string carrier = platform::trimmed(key.substr(3));
                std::string text = padTo(key.substr(0, 2), 11) + t.trim("QDB17B");
                text = padTo(text, 54) + t.num("QDB17C").str(3, 0);
                text = padTo(text, 64) + (carrier.empty() ? "N/A" : database::displayId(carrier));
                mods.push_back({key, t.trim("QDB17B"), text});
            }
        }
        // The table has one index (its key); the description order is made here.
        if (order == 2)
            std::stable_sort(mods.begin(), mods.end(),
                             [](const Modifier& a, const Modifier& b) { return a.description < b.description; });
        std::vector<std::vector<std::string>> rows;
        for (const Modifier& m : mods) rows.push_back({m.text});
        source.setRows(std::move(rows));
    };
    load();
    std::string result;
    gui::Dialog dlg(*s.kit, "Invoice Add Modifier Code", 20, 20, 440, 620);
    dlg.say(8, 10, padTo(padTo("Code       Description", 54) + "Units", 64) + "Carrier", 580);
    gui::Browse& list = dlg.browse(24, 10, 340, 580, source);
    // Rereads the table as well as re-sorting, so "Add Code" can call it with the order in force
    // to bring in the new row.
    auto reorder = [&](int o) {
        order = o;
        load();
        list.refresh();
    };
    dlg.button(376, 10, "Exit", [&] { dlg.end(0); });
    dlg.button(376, 90, "Select", [&] {
        if (list.empty()) return;
        // Returns the whole key with its carrier part, not just the two characters shown: the same
        // modifier code can stand in several rows that differ by carrier.
        result = mods[list.current()].key;
        dlg.end(1);
    });
    dlg.button(376, 170, "Add Code", [&] {
        if (codes::ui::CTLD04001(s, "", "", 0, 1, 0)) reorder(order);
    });
    dlg.button(376, 270, "Description", [&] { reorder(2); });
    dlg.button(376, 400, "Code", [&] { reorder(1); });
    dlg.run();
    return result;
}

std::string CTLD03504(Session& s, std::string_view invoice) {
    // The answer for "Exit". It has to differ from "#", which asks the caller to add a diagnosis,
    // and from a diagnosis key.
    std::string result = "?";
    const std::vector<DiagnosisRow> rows = invoiceDiagnoses(s, invoice);
    std::vector<std::string> texts;
    for (const DiagnosisRow& d : rows) {
        const auto text = diagnosisDescription(s, d.code);
        // A diagnosis whose code has no description is still listed and can be selected, because
        // the choice returns its key and not its code.
        texts.push_back(text ? padded(d.code, 10) + *text : "Error " + d.code);
    }
    gui::RowsSource source = gui::RowsSource::lines(texts);
    gui::Dialog dlg(*s.kit, "Select Diagnosis Code in Claim", 20, 20, 400, 620);
    dlg.say(8, 10, "Code       Description", 580);
    gui::Browse& list = dlg.browse(24, 10, 300, 580, source);
    dlg.button(340, 60, "Select", [&] {
        if (list.empty()) return;
        result = rows[list.current()].key;
        dlg.end(1);
    });
    dlg.button(340, 180, "Add Diagnosis to Claim", [&] {
        result = "#";
        dlg.end(1);
    });
    dlg.button(340, 400, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- screen 034

void CTLD03400(Session& s, std::string_view invoice, std::string_view number, const PatientContext& c) {
    // The invoice is padded to 10 characters so that the number falls in a fixed place: invoice
    // "12345678" and number "01" give "12345678  01", with two blanks between.
    const std::string key = padded(invoice, 10) + std::string(number);
    const auto row = readDiagnosis(s, key);
    if (!row) {
        s.messages().message("Module Error", "CTLD03400 Diagnosis Error " + key);
        return;
    }
    std::string code = row->code;
    // A diagnosis without a date is offered today's date; the date reaches the file only if the
    // user saves.
    std::string date = (row->date.empty() ? Date::today() : row->date).dtos();
    gui::Dialog dlg(*s.kit, "Invoice Diagnosis Editor", 40, 40, 220, 620);
    dlg.say(10, 10, "       Invoice Number :", 190);
    dlg.say(10, 210, std::string(invoice), 200);
    dlg.say(34, 10, "Diagnosis Description :", 190);
    gui::Say& text = dlg.say(34, 210, diagnosisText(s, code), 350);
    gui::Get* codeGet = nullptr;
    codeGet = &dlg.get(58, 10, "       Diagnosis Code :", code, {},
                       {.width = 7, .changed = [&] { text.setText(diagnosisText(s, platform::trimmed(code))); }});
    dlg.button(58, 330, "-", [&] {
           // The number also picks the dialog's label: "01" becomes 1, "Primary Diagnosis". The
           // picker returns the old code on "Exit", so the refresh and the new description that
           // follow do no harm then.
           code = CTLD03401(s, code, std::atoi(std::string(number).c_str()));
           codeGet->refresh();
           text.setText(diagnosisText(s, platform::trimmed(code)));
       }, {.width = 16, .height = 15})
        .setId("Diagnosis Code picker");
    dateField(dlg, s, 82, 10, "       Diagnosis Date :", date, 330, c);
    dlg.button(130, 60, "Save", [&] {
        saveDiagnosis(s, key, platform::trimmed(code), parseDate(date));
        dlg.end(1);
    });
    dlg.button(130, 220, "Remove", [&] {
        if (!s.messages().yesNo("DELETE WARNING",
                                "Delete this diagnosis and any associated procedures from this invoice?", false))
            return;
        // Missing counts as success, since the diagnosis is no longer there and the editor has
        // nothing left to show. On any other outcome the reason is reported and the editor stays
        // open.
        const Removal r = removeDiagnosis(s, key);
        if (r == Removal::Removed || r == Removal::Missing) {
            dlg.end(1);
            return;
        }
        removeError(s, r, "Unable to remove this diagnosis since it is not the last one in this invoice.");
    });
    dlg.button(130, 380, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// ---------------------------------------------------------------- screen 035

// "Invoice Procedure Basic Units": the units entered, or `units` on "Exit".
int CTLD03502(Session& s, int units) {
    std::string value = std::to_string(units);
    int out = units;
    gui::Dialog dlg(*s.kit, "Invoice Procedure Basic Units", 100, 100, 190, 440);
    dlg.get(10, 10, " Procedure Basic Units :", value, "999");
    dlg.button(50, 60, "Continue", [&] {
        // The picture admits three digits; a blank field is read as 0.
        out = std::atoi(value.c_str());
        dlg.end(1);
    });
    dlg.button(50, 220, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return out;
}

// "Additional Procedure Line Information": the 20 attribute characters.
std::string CTLD03503(Session& s, const std::string& attributes, const std::string& invoice, int diagnosis) {
    // A fixed layout of 20 characters: 0 to 3 hold one flag for each of the first four diagnoses,
    // 4 and 5 EPSDT, 6 and 7 emergency, 8 and 9 COB, 10 to 18 local use. Padding comes first so
    // that the substr calls below find their positions in a shorter string.
    std::string a = padded(attributes, 20);
    if (diagnosis <= 0) return attributes;
    const std::vector<DiagnosisRow> dx = invoiceDiagnoses(s, invoice);
    std::string epsdt = a.substr(4, 2), emergency = a.substr(6, 2), cob = a.substr(8, 2), local = a.substr(10, 9);
    std::string flags = a.substr(0, 4);
    gui::Dialog dlg(*s.kit, "Additional Procedure Line Information", 40, 40, 330, 560);
    dlg.get(10, 10, "EPSDT Family Plan:", epsdt, "XX");
    dlg.get(34, 10, "        Emergency:", emergency, "XX");
    dlg.get(58, 10, "              COB:", cob, "XX");
    dlg.get(82, 10, "        Local Use:", local, "XXXXXXXXX");
    dlg.say(110, 10, "Supporting Diagnosis", 300);
    std::array<gui::Say*, 4> texts{};
    // The line's own diagnosis is tested first, so it reads "Primary Diagnosis" whatever its flag
    // says. `n` counts from 0 and `diagnosis` from 1, hence the + 1. A slot without a code is "Not
    // Applicable"; flag 'B' means supporting, other letters "Available".
    auto statusOf = [&](size_t n) -> std::string {
        const std::string code = n < dx.size() ? dx[n].code : "";
        if (static_cast<int>(n) + 1 == diagnosis) return "Primary Diagnosis";
        if (platform::trimmed(code).empty()) return "Not Applicable";
        return flags[n] == 'B' ? "Supporting Diagnosis" : "Available";
    };
    for (size_t n = 0; n < 4; ++n) {
        const int row = 130 + static_cast<int>(n) * 24;
        const std::string code = n < dx.size() ? dx[n].code : "";
        dlg.say(row, 10, "DX" + std::to_string(n + 1) + ": " + padded(code, 8), 120);
        texts[n] = &dlg.say(row, 140, statusOf(n), 200);
        // Neither the line's own diagnosis nor an empty slot gets a button, so their flags keep
        // the value they came with.
        if (static_cast<int>(n) + 1 == diagnosis || platform::trimmed(code).empty()) continue;
        dlg.button(row, 350, "-", [&, n, code] {
               const bool yes = s.messages().yesNo("Additional Diagnosis Association",
                                                   "Diagnosis " + code + " is a supporting diagnosis?", false);
               flags[n] = yes ? 'B' : 'A';
               texts[n]->setText(statusOf(n));
           }, {.width = 16, .height = 15})
            .setId("DX" + std::to_string(n + 1) + " -");
    }
    // Stays as passed in, unpadded, unless "Continue" is pressed; changed flags are dropped with
    // the dialog otherwise.
    std::string out = attributes;
    dlg.button(240, 100, "Continue", [&] {
        // Each part is padded to its width before joining, or a short entry would shift the ones
        // after it: 4 + 2 + 2 + 2 + 9 = 19. The last character has no field here and is carried
        // over from the input.
        out = padded(flags + padded(epsdt, 2) + padded(emergency, 2) + padded(cob, 2) + padded(local, 9), 19) +
              a.substr(19, 1);
        dlg.end(1);
    });
    dlg.run();
    return out;
}

// Returns 2 when the user asked for the modifiers and 0 in the other cases; editLine repeats both
// editors for as long as it gets 2.
int CTLD03500(Session& s, std::string_view invoice, std::string_view diagLine, const PatientContext& c) {
    const std::string key = padded(invoice, 10) + std::string(diagLine);
    const shell::UserDefaults defaults = shell::readUserDefaults(s, c.systemId);
    // The values for a line that is not on file. A stored line replaces the whole struct, so none
    // of these defaults mix with stored data.
    ProcedureLine l;
    l.key = key;
    l.site = "00" + padded(defaults.placeOfService, 1);
    l.typeOfService = padded(defaults.typeOfService, 1);
    l.attributes = "AAAA" + std::string(14, ' ');
    l.from = l.to = Date::today();
    l.fee = Decimal(0, 2);
    if (const auto onFile = readLine(s, key)) l = *onFile;
    // The first 12 characters, invoice and diagnosis number, are the key of the diagnosis the line
    // is filed under. If it is missing, its description and code stay blank and the line can still
    // be edited.
    const auto diag = readDiagnosis(s, key.substr(0, 12));
    const std::string diagCode = diag ? diag->code : "";

    std::string code = l.code, from = l.from.dtos(), to = l.to.dtos();
    // The place of service is the third character of the site; a shorter site counts as 'A'. Place
    // and type are edited as texts and turned back into letters by `save`.
    std::string pos = letterText("0024", l.site.size() >= 3 ? l.site[2] : 'A');
    std::string tos = letterText("0025", l.typeOfService.empty() ? 'A' : l.typeOfService[0]);
    std::string amount = l.fee.str();
    int modifierUnits = 0;
    const std::vector<LineModifier> mods = lineModifiers(s, key);
    // The sum over all modifiers of the line, for display only. It is worked out again when
    // editLine reopens this editor after the modifier screen.
    for (const LineModifier& m : mods) modifierUnits += m.units;
    int result = 0;

    gui::Dialog dlg(*s.kit, "Invoice Procedure Editor", 20, 20, 470, 620);
    dlg.say(8, 10, "       Invoice Number :", 190);
    dlg.say(8, 210, std::string(invoice), 200);
    dlg.say(30, 10, "Diagnosis Description :", 190);
    dlg.say(30, 210, diag ? diagnosisText(s, diagCode) : "", 380);
    dlg.say(52, 10, "       Diagnosis Code :", 190);
    dlg.say(52, 210, diagCode, 200);
    dlg.say(74, 10, "Procedure Description :", 190);
    gui::Say& procText = dlg.say(74, 210, code.empty() ? "" : procedureText(s, code), 380);
    // The picker's handler below needs this label, which is created further down to keep the
    // fields in screen order. It is set before run(), and handlers run no earlier than that.
    gui::Say* unitsSay = nullptr;
    gui::Get& codeGet = dlg.get(96, 10, "       Procedure Code :", code, {},
                                {.width = 5, .changed = [&] { procText.setText(procedureText(s, platform::trimmed(code))); }});
    dlg.button(96, 330, "-", [&] {
           const std::string picked = CTLD03501(s, code);
           // Leaving the picker returns the same code. Stopping here keeps units the user has
           // entered from being overwritten by the code table's.
           if (platform::trimmed(picked) == platform::trimmed(code)) return;
           code = platform::trimmed(picked);
           codeGet.refresh();
           procText.setText(procedureText(s, code));
           if (const auto p = procedureCode(s, code)) {
               // The units go straight into the line, not into a field of their own, so the label
               // has to be updated by hand.
               l.units = p->units;
               unitsSay->setText(std::to_string(l.units));
           }
       }, {.width = 16, .height = 15})
        .setId("Procedure Code picker");
    dateField(dlg, s, 118, 10, "            From Date :", from, 330, c);
    dateField(dlg, s, 140, 10, "              To Date :", to, 330, c);
    dlg.combo(162, 10, "     Place of Service :", pos, codeItems("0024"));
    dlg.combo(186, 10, "      Type of Service :", tos, codeItems("0025"));
    dlg.say(210, 10, "            Modifiers :", 190);
    dlg.say(210, 210, mods.empty() ? "None Present" : "  Present", 120);
    dlg.get(234, 10, "     Procedure Amount :", amount, gui::Picture::number(10, 2));
    dlg.say(258, 10, "    Basic Units =", 150);
    unitsSay = &dlg.say(258, 170, std::to_string(l.units), 60);
    dlg.button(258, 240, "-", [&] {
           l.units = CTLD03502(s, l.units);
           unitsSay->setText(std::to_string(l.units));
       }, {.width = 16, .height = 15})
        .setId("Basic Units");
    dlg.say(282, 10, "Modifying Units =", 150);
    dlg.say(282, 170, std::to_string(modifierUnits), 60);
    dlg.say(306, 10, "Additional Information :", 190);
    dlg.button(306, 210, "-", [&] {
           // Characters 10 and 11 of the key are the diagnosis number, by which the dialog knows
           // the slot that is the line's own diagnosis.
           l.attributes = CTLD03503(s, l.attributes, std::string(invoice), std::atoi(key.substr(10, 2).c_str()));
       }, {.width = 16, .height = 15})
        .setId("Additional Information");
    // Starts from a copy of the line, so the units and attributes changed by the side dialogs are
    // saved along with the fields. The site is rebuilt in full: its first two characters follow
    // the institution now set, not the stored ones. An unreadable amount is saved as 0.00.
    auto save = [&] {
        ProcedureLine w = l;
        w.code = platform::trimmed(code);
        w.from = parseDate(from);
        w.to = parseDate(to);
        w.site = (given(c.institution) ? "01" : "00") + std::string(1, textLetter("0024", pos, 'A'));
        w.typeOfService = std::string(1, textLetter("0025", tos, 'A'));
        w.fee = parseAmount(amount);
        saveLine(s, w);
    };
    dlg.button(210, 330, "-", [&] {
           // Saving has to come first: this editor closes, and when editLine opens it again after
           // the modifier screen the fields are filled from the file. Unsaved entries would be
           // lost.
           save();
           result = 2;
           dlg.end(2);
       }, {.width = 16, .height = 15})
        .setId("Modifiers");
    dlg.button(340, 60, "Save", [&] {
        save();
        dlg.end(1);
    });
    dlg.button(340, 220, "Remove", [&] {
        if (!s.messages().yesNo("DELETE WARNING",
                                "Delete this procedure with any associated modifiers and insurance payments"
                                " from this invoice?",
                                false))
            return;
        const Removal r = removeLine(s, key);
        // A line that is already gone is treated like one just removed, and `result` stays 0, so
        // editLine does not open the modifier screen for it.
        if (r == Removal::Removed || r == Removal::Missing) {
            dlg.end(1);
            return;
        }
        removeError(s, r, "Unable to remove this Procedure since it is not the last one with this diagnosis.");
    });
    dlg.button(340, 380, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return result;
}

// ---------------------------------------------------------------- screen 041

void CTLD04100(Session& s, std::string_view invoice, std::string_view diagLine) {
    // Ten characters of invoice, then two each for the diagnosis and the line. The same key finds
    // the line and its modifiers, and its first 12 characters the diagnosis.
    const std::string key = padded(invoice, 10) + std::string(diagLine);
    std::vector<LineModifier> mods;
    gui::RowsSource source;
    // Called at the start and after each change. `mods` and the rows are replaced together, so the
    // list position keeps pointing at the right record number.
    auto load = [&] {
        mods = lineModifiers(s, key);
        std::vector<std::vector<std::string>> rows;
        for (const LineModifier& m : mods) {
            // Looked up by the full key, carrier included. A modifier missing from the code table
            // still gets a row, with an error text as its description, so it can be seen and
            // removed.
            const auto mc = modifierCode(s, m.key);
            const std::string mod = m.key.substr(0, 2);
            std::string text = " " + mod + "    " + (mc ? mc->description : mod + " Not in 17");
            text = padTo(text, 59) + std::to_string(m.units);
            // The carrier starts at position 3; the length test is needed because substr throws
            // when it starts past the end of a shorter key.
            const std::string carrier = m.key.size() > 3 ? platform::trimmed(m.key.substr(3)) : "";
            text = padTo(text, 68) + (carrier.empty() ? "N/A" : database::displayId(carrier));
            rows.push_back({text});
        }
        source.setRows(std::move(rows));
    };
    load();
    const auto diag = readDiagnosis(s, key.substr(0, 12));
    const auto line = readLine(s, key);
    // A missing diagnosis or line leaves the code empty, and the heading then shows the error text
    // of the lookup while the modifiers are listed all the same.
    const std::string dc = diag ? diag->code : "", pc = line ? line->code : "";
    gui::Dialog dlg(*s.kit, "Invoice Procedure Modifier Editor", 20, 20, 440, 620);
    dlg.say(8, 10, "Diagnosis : " + padTo("(" + dc + ")", 10) + diagnosisText(s, dc), 580);
    dlg.say(24, 10, "Procedure : " + padTo("(" + pc + ")", 10) + procedureText(s, pc), 580);
    dlg.say(44, 10, padTo(padTo(padTo("Code", 8) + "Description", 58) + "Units", 68) + "Carrier", 580);
    gui::Browse& list = dlg.browse(60, 10, 300, 580, source);
    dlg.button(376, 60, "Add", [&] {
        const std::string picked = CTLD04101(s, 1);
        // "Exit" in the picker gives an empty key, which fails the length test. The list is
        // reloaded only if addModifier reports that it stored something.
        if (platform::trimmed(picked).size() > 2 && addModifier(s, key, picked)) {
            load();
            list.refresh();
        }
    });
    dlg.button(376, 220, "Remove", [&] {
        if (list.empty()) return;
        if (!s.messages().yesNo(" Remove Modifier from Procedure", "Are you sure?", false)) return;
        // Removes by record number, which tells apart two entries with the same modifier. The
        // change is stored at once; "Continue" merely closes the screen.
        removeModifier(s, mods[list.current()].recno);
        load();
        list.refresh();
    });
    dlg.button(376, 380, "Continue", [&] { dlg.end(0); });
    dlg.run();
}

// ---------------------------------------------------------------- screen 036

void CTLD03600(Session& s, std::string_view invoice, uint32_t recno, const PatientContext& c) {
    const auto entry = readCash(s, recno);
    // A record number alone does not prove that the entry belongs here, so the first ten
    // characters of its key must equal the padded invoice. Otherwise the editor could change
    // another invoice's entry.
    if (!entry || entry->key.substr(0, 10) != padded(invoice, 10)) {
        s.messages().message("Module Error", "CTLD03600 Cash Entry Error " + std::string(invoice));
        return;
    }
    // Padded to the width of the field for editing; the trailing blanks are taken off again on
    // "Save".
    std::string comment = padded(entry->comment, 24);
    // An entry without a date is offered today's; nothing is stored until "Save".
    std::string date = (entry->date.empty() ? Date::today() : entry->date).dtos();
    std::string amount = entry->amount.str();
    gui::Dialog dlg(*s.kit, "Invoice Cash Editor", 40, 40, 200, 560);
    dlg.get(10, 10, "  Cash Entry Comment :", comment, {}, {.width = 24});
    dateField(dlg, s, 34, 10, "     Cash Entry Date :", date, 330, c);
    dlg.get(58, 10, "  Cash Entry Ammount :", amount, gui::Picture::number(10, 2));
    dlg.button(100, 60, "Save", [&] {
        saveCash(s, recno, platform::rtrimmed(comment), parseDate(date), parseAmount(amount));
        dlg.end(1);
    });
    dlg.button(100, 220, "Remove", [&] {
        if (!s.messages().yesNo("DELETE WARNING", "Delete this cash entry from this invoice?", false)) return;
        removeCash(s, recno);
        dlg.end(1);
    });
    dlg.button(100, 380, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

// ---------------------------------------------------------------- anesthesia option

std::string CTLD06300(Session& s, std::string_view supplement) {
    // The letter is the second character of the supplement; a short supplement or a blank in that
    // place starts the drop-down at 'B'.
    const char letter = supplement.size() >= 2 && supplement[1] != ' ' ? supplement[1] : 'B';
    std::string value = letterText("0027", letter);
    gui::Dialog dlg(*s.kit, "Additional DME Procedure Line Information", 100, 100, 190, 440);
    dlg.combo(10, 10, "Ambulatory:", value, codeItems("0027"));
    dlg.button(50, 150, "Continue", [&] { dlg.end(1); });
    dlg.run();
    return std::string(supplement);
}

}  // namespace zq::claims::ui
