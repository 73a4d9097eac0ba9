// One patient's invoices as the type 2 claim screens work on them: the
// invoice list, the item list of one invoice with its running balance, the
// status writes (retain, release, cancel), the recompute of the invoice
// amount, and the rows the item editors add, change and remove (diagnoses,
// procedure lines, modifiers, cash entries).
//
// Keys: an invoice "I0" + 8 digits; a diagnosis invoice + number (2); a
// procedure line invoice + diagnosis number + line number (14); a payment
// row invoice + the line's 4 characters (line-level) or "00" + 2-digit
// sequence (invoice-level).
//
// Every write takes the row's record lock; a refused lock skips that write.
// Line amounts come from ClaimFiler::lineAmount.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

// ---------------------------------------------------------------- invoices

struct InvoiceListRow {
    std::string invoice;   // "I0" + 8 digits
    std::string text;      // the row as the invoice list shows it
};
// The person's invoices (qdb120 order 2), each as a row of screen 031.
std::vector<InvoiceListRow> patientInvoices(platform::Session& s, std::string_view person);

// ADD03100A: a new invoice of `person` with status "A": the id is the next
// "I0" + 8 digits, taken under qdb110's lock. "" when the lock or the append
// was refused.
std::string ADD03100A(platform::Session& s, std::string_view person, std::string_view provider,
                      const platform::Date& billing);

// An invoice as ADD03100A leaves it: status "A", amount zero, no diagnosis
// and no line.
bool invoiceBlank(platform::Session& s, std::string_view invoice);
// Removes a blank invoice (its qdb120 and qdb110 rows), each under its lock;
// true when it was blank and is gone. An invoice with anything in it stays.
bool dropBlankInvoice(platform::Session& s, std::string_view invoice);

struct InvoiceHeader {
    std::string invoice, person, provider, referring;
    bool statusOnFile = false;    // qdb110 has the invoice
    char status = ' ';            // QDB11B
    platform::Date statusDate;    // QDB11C
    char headerStatus = ' ';      // character 9 of QDB12C
    platform::Decimal amount;     // QDB12F
    platform::Date billing;       // QDB12G
    char signature = ' ';         // QDB12I
    char routine = ' ';           // QDB12K
    int diagnoses = 0;            // QDB12B
};
std::optional<InvoiceHeader> invoiceHeader(platform::Session& s, std::string_view invoice);

// A status letter past "C" (released): the claim has been processed and is
// no longer retained, released, cancelled or changed here.
inline bool processedStatus(char letter) { return letter >= 'D'; }

// One row of screen 032's item list.
struct InvoiceItem {
    char kind = 'A';          // A diagnosis, B procedure line, C line payment, D invoice payment
    std::string code;         // diagnosis or procedure code
    std::string seq;          // diagnosis + "00" (A), diagnosis + line (B, C), "00" + sequence (D)
    platform::Date date;
    platform::Decimal amount;
    platform::Decimal balance;   // running balance after this row
    char type = ' ';          // payment type letter (C, D)
    uint32_t recno = 0;       // the qdb150 row of a payment
};
// The invoice's items in the order of seq + kind, with the running balance:
// a line adds its amount, a payment adds its amount when its type is "A"
// and subtracts it otherwise. `isysini` decides how units count.
std::vector<InvoiceItem> invoiceItems(platform::Session& s, std::string_view invoice, std::string_view isysini);

// ---------------------------------------------------------------- status writes

// CTLD03200G: status "A" (when not "A") with today, QDB12C person + "A" and
// the billing date `billing`.
void CTLD03200G(platform::Session& s, std::string_view invoice, std::string_view person,
                const platform::Date& billing);
// CTLD03200J retain (status "A") and CTLD03200I release (status "C"): the
// letter with today, QDB12C person + letter, the billing date `billing`.
void CTLD03200J(platform::Session& s, std::string_view invoice, std::string_view person,
                const platform::Date& billing);
void CTLD03200I(platform::Session& s, std::string_view invoice, std::string_view person,
                const platform::Date& billing);
// CTLD03200F cancel: status "L" with today; every line's unit fee and the
// invoice amount become 0 and the invoice leaves its batches (qdb220). The
// payment rows are kept as they are.
void CTLD03200F(platform::Session& s, std::string_view invoice, std::string_view person);
// CTLD03200H: recomputes and writes the invoice amount: every modifier row
// takes the units of its code (0 when unknown), each line's amount comes
// from the line-amount function, and the payments of type "A" are added and
// those of type "B" subtracted. Returns the amount.
platform::Decimal CTLD03200H(platform::Session& s, std::string_view isysini, std::string_view invoice);

// The cash entries of an invoice as the claim form counts them, each once.
// Payments are cash or check "C", credit card "D" and insurance "E"; the
// adjustments are not payments: a debit adjustment "A" raises what is due,
// a credit adjustment "B" and a credit contract adjustment "F" lower it.
// Other letters count nowhere.
struct CashTotals {
    platform::Decimal paid{0, 2};
    platform::Decimal debit{0, 2};      // "A"
    platform::Decimal credit{0, 2};     // "B"
    platform::Decimal contract{0, 2};   // "F"
    // What the adjustments add to the balance due.
    platform::Decimal adjusted() const { return debit - credit - contract; }
};
// Adds one cash entry (its type letter and amount).
void addCashEntry(CashTotals& t, char type, const platform::Decimal& amount);

// ---------------------------------------------------------------- single invoice fields

void setReferring(platform::Session& s, std::string_view invoice, std::string_view source);
void setBillingDate(platform::Session& s, std::string_view invoice, const platform::Date& d);
void setSignature(platform::Session& s, std::string_view invoice, char letter);
void setRoutine(platform::Session& s, std::string_view invoice, char letter);

// ---------------------------------------------------------------- adding items

// The result of adding a numbered row: its key, or why there is none.
struct Added {
    std::string key;          // empty when nothing was added
    bool full = false;        // the numbers of its kind are used up
    uint32_t recno = 0;       // the new row
};
// A new diagnosis: the highest number + 1 (also into QDB12B), QDB13G "C".
// Full past 99.
Added addDiagnosis(platform::Session& s, std::string_view invoice, std::string_view code);
// A new invoice-level cash entry ("00" + the next sequence): "A", today,
// amount 0, type "C". Full after the 99th: a 100th would take a line's key.
Added addCashEntry(platform::Session& s, std::string_view invoice);

// What a new procedure line takes besides its code.
struct NewLine {
    platform::Date from, to;
    std::string site;          // QDB14E: site (2) + place-of-service letter
    std::string typeOfService;
    std::string provider;      // whose fee table (qdb030) overrides the code's fee and units
};
// A new procedure line under the diagnosis key (12): its number is the
// diagnosis's line count + 1 (written back). Full past 99.
Added addProcedure(platform::Session& s, std::string_view diagnosisKey, std::string_view code, const NewLine& l);

// ---------------------------------------------------------------- code look-ups

std::optional<std::string> diagnosisDescription(platform::Session& s, std::string_view code);
struct ProcedureCode {
    std::string description;
    platform::Decimal fee;
    int units = 0;
};
std::optional<ProcedureCode> procedureCode(platform::Session& s, std::string_view code);
struct ModifierCode {
    std::string description;
    int units = 0;
};
std::optional<ModifierCode> modifierCode(platform::Session& s, std::string_view key);

// ---------------------------------------------------------------- diagnosis editor

struct DiagnosisRow {
    std::string key, code;
    platform::Date date;
    int lines = 0;
};
std::optional<DiagnosisRow> readDiagnosis(platform::Session& s, std::string_view key);
// Code and date; false when the row is gone or locked.
bool saveDiagnosis(platform::Session& s, std::string_view key, std::string_view code, const platform::Date& d);
// The diagnoses of the invoice in key order.
std::vector<DiagnosisRow> invoiceDiagnoses(platform::Session& s, std::string_view invoice);

enum class Removal { Removed, NotLast, HasPayments, Missing, Busy };
// Only the invoice's last diagnosis goes, with its lines, their modifiers
// and supplements. A diagnosis whose lines have payment rows is not removed
// (HasPayments): its lines are removed one by one first.
Removal removeDiagnosis(platform::Session& s, std::string_view key);

// ---------------------------------------------------------------- procedure editor

struct ProcedureLine {
    std::string key, code;
    platform::Date from, to;
    std::string site;              // QDB14E
    std::string typeOfService;     // QDB14F
    platform::Decimal fee;         // QDB14G
    int units = 0;                 // QDB14I
    std::string attributes;        // QDB14J
};
std::optional<ProcedureLine> readLine(platform::Session& s, std::string_view key);
// Writes an existing line (a line no longer on file is not created).
bool saveLine(platform::Session& s, const ProcedureLine& l);
// Only the last line of its diagnosis goes, with its modifiers, payment
// rows and supplement; the diagnosis's line count drops by one.
Removal removeLine(platform::Session& s, std::string_view key);

// ---------------------------------------------------------------- modifiers

struct LineModifier {
    std::string key;       // QDB16B
    int units = 0;         // QDB16C
    uint32_t recno = 0;
};
std::vector<LineModifier> lineModifiers(platform::Session& s, std::string_view lineKey);
// Appends a modifier row of the line: the line key (sequence blank), the
// qdb170 key and its units. False when nothing was added.
bool addModifier(platform::Session& s, std::string_view lineKey, std::string_view modifierKey);
bool removeModifier(platform::Session& s, uint32_t recno);

// ---------------------------------------------------------------- cash entries

struct CashEntry {
    std::string key, comment;
    platform::Date date;
    platform::Decimal amount;
    char type = ' ';
};
std::optional<CashEntry> readCash(platform::Session& s, uint32_t recno);
bool saveCash(platform::Session& s, uint32_t recno, std::string_view comment, const platform::Date& d,
              const platform::Decimal& amount);
bool removeCash(platform::Session& s, uint32_t recno);

// ---------------------------------------------------------------- documentation

// The four 72-character documentation lines of an invoice (qdb360 under the
// invoice padded to 16 + "E"); blank lines when there are none.
std::array<std::string, 4> readDocumentation(platform::Session& s, std::string_view invoice);
// Writes the four lines (and the end row "9999"), each under its lock.
void saveDocumentation(platform::Session& s, std::string_view invoice, const std::array<std::string, 4>& lines);
// The prefix of the invoice's note lines: the invoice padded to 16 + "B".
std::string invoiceNotePrefix(std::string_view invoice);

}  // namespace zq::claims
