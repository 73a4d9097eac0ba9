/*
 * Builds the text lines of an insurance batch listing, carrier by carrier, and the page heading
 * and closing lines that go around them. CTL06801 makes a Listing for one call; build walks the
 * batch's carriers and claims, and invoice writes one claim, with codeDetail or a printing pass of
 * balance adding detail when the format letter asks for it. They all append to out_, so the order
 * of calls is the order on the page. Carrier and batch totals add the invoice amount on file
 * (QDB12F), while the balance total is worked out from claim lines and payments, so the two can
 * differ.
 */
#include "claims/listing.hpp"

#include "claims/batch.hpp"
#include "claims/names.hpp"
#include "claims/tables.hpp"
#include "codes/tables/codetables.hpp"
#include "platform/session.hpp"

namespace zq::claims {

using platform::Date;
using platform::Decimal;
using platform::Table;

namespace {

// Text of a one-letter code; a table that codeTable does not find gives "" and so leaves a gap in
// the row.
std::string code(std::string_view table, char letter) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeText(*t, std::string(1, letter)) : std::string();
}

// Puts text at 0-based column col. A shorter line is filled with blanks, a longer one loses
// everything from col on: in the guarantor row 10 blanks, the 10-character id and a 13-character
// label leave 57 characters for the name before column 90.
std::string at(std::string line, size_t col, std::string_view text) {
    if (line.size() < col) line.resize(col, ' ');
    return line.substr(0, col) + std::string(text);
}

// Reads one character without running past a short string; a missing position counts as blank.
char letterOf(const std::string& s, size_t i = 0) { return s.size() > i && s[i] != ' ' ? s[i] : ' '; }

// "LAST, FIRST M" of a person; the id when not on file.
std::string listName(Table& persons, std::string_view id) {
    // The lookup also positions persons on the row that the reads below use.
    if (!findExact(persons, "QDB04A", id)) return std::string(id);
    std::string out = persons.trim("QDB04D") + ", " + persons.trim("QDB04B");
    const std::string mi = persons.trim("QDB04C");
    if (!mi.empty()) out += " " + mi;
    return out;
}

// A payment or adjustment: a debit adjustment adds to what is owed,
// everything else takes from it.
Decimal signedPayment(char type, const Decimal& amount) { return type == 'A' ? amount : -amount; }

class Listing {
public:
    // format picks the detail printed under a claim; the format in a carrier's heading comes from
    // its own batch row.
    Listing(platform::Session& s, const Processing& p, char format)
        : s_(s), db_(s, false), filer_(db_, p), format_(format) {}

    std::vector<std::string> build(std::string_view batch, std::string_view onlyCarrier) {
        Decimal batchTotal(0, 2), balanceTotal(0, 2);
        Table& rows = db_.get("qdb210");
        for (const BatchCarrier& c : batchCarriers(s_, batch)) {
            // Skipped before anything is added, so with a carrier given the batch totals cover
            // that carrier alone.
            if (given(onlyCarrier) && trimmed(onlyCarrier) != c.carrier) continue;
            std::string name = carrierName(db_, c.carrier);
            if (name.empty()) name = c.carrier;
            // Declared inside the loop, so a carrier without a qdb210 row does not show the date
            // of the one before it.
            Date date;
            if (findExact(rows, "QDB21A", padded(batch, 12) + padded(c.carrier, 8) + c.format))
                date = rows.date("QDB21C");
            out_.push_back("     " + name);
            out_.push_back(at("     " + code("0003", c.format), 100,
                              std::string("Status : ") + (c.status == 'A' ? "Pending   " : "Complete  ") +
                                  date.dtoc(s_.sw.century)));
            out_.push_back("     " + std::string(110, '-'));
            Decimal carrierTotal(0, 2);
            for (const BatchClaim& k : batchClaims(s_, c.carrier, batch, false)) {
                // invoice() also sets balance_, which has to be read before the next claim
                // overwrites it.
                const Decimal amount = invoice(k);
                carrierTotal += amount;
                balanceTotal += balance_;
            }
            out_.push_back("     " + std::string(110, '-'));
            out_.push_back(at("", 90, "Carrier Total : " + carrierTotal.str(10, 2)));
            batchTotal += carrierTotal;
        }
        out_.push_back(std::string(132, '-'));
        out_.push_back(at(at("", 60, "INSURANCE BATCH TOTAL"), 105, batchTotal.str(11, 2)));
        out_.push_back(at(at("", 60, "INSURANCE BALANCE BATCH TOTAL"), 105, balanceTotal.str(11, 2)));
        // Hands the collected lines over and leaves out_ moved from, so a Listing serves one
        // build.
        return std::move(out_);
    }

private:
    // The lines of one claim; returns its invoice amount and leaves its
    // balance in balance_.
    Decimal invoice(const BatchClaim& k) {
        Table& detail = db_.get("qdb120");
        Table& persons = db_.get("qdb040");
        const std::string id = padded(k.invoice, 10);
        Decimal amount(0, 2);
        char st = 'A';
        std::string patient = k.patient;
        // A claim whose invoice is not in qdb120 is still listed, with amount 0, status "A" and
        // the patient from the batch row.
        if (findExact(detail, "QDB12A", id)) {
            amount = detail.num("QDB12F");
            // QDB12C holds the person in its first 8 characters and the status letter at index 8;
            // a blank or missing letter counts as "A".
            st = letterOf(detail.str("QDB12C"), 8);
            if (st == ' ') st = 'A';
            if (trimmed(patient).empty()) patient = trimmed(detail.str("QDB12C").substr(0, 8));
        }
        out_.push_back(at(std::string(10, ' ') + id + " Guarantor : " + listName(persons, k.insured), 90,
                          "Invoice Amount : " + amount.str(9, 2)));
        // 22 blanks and an 11-character label start this name at column 33, right under the
        // guarantor's.
        out_.push_back(at(std::string(22, ' ') + " Patient : " + listName(persons, patient), 90,
                          code("0092", st)));
        // The silent pass supplies the total for every format. The printing pass below runs the
        // same sums again and its result is dropped, so nothing is counted twice.
        balance_ = balance(id, false);
        if (format_ == 'D' || format_ == 'F') codeDetail(id);
        if (format_ == 'G' || format_ == 'I') balance(id, true);
        return amount;
    }

    void codeDetail(const std::string& id) {
        Table& dx = db_.get("qdb130");
        Table& lines = db_.get("qdb140");
        bool any = false;
        std::vector<std::pair<std::string, std::string>> diagnoses;   // key, code
        // The key is kept untrimmed, at full width, because it serves as the prefix for finding
        // the diagnosis's lines.
        scanPrefix(dx, "QDB13A", id, [&](Table& t) {
            diagnoses.emplace_back(t.str("QDB13A"), t.trim("QDB13B"));
            return true;
        });
        for (const auto& [key, dxCode] : diagnoses) {
            any = true;
            const std::string head = std::string(32, ' ') + " DX=" + dxCode;
            bool line = false;
            scanPrefix(lines, "QDB14A", key, [&](Table& l) {
                out_.push_back(head + " PROC=" + l.trim("QDB14B") + " DOS=" + l.date("QDB14C").dtoc(s_.sw.century) +
                               " MOD=" + l.trim("QDB14E"));
                line = true;
                return true;
            });
            // A diagnosis without lines still gets a row of its own.
            if (!line) out_.push_back(head);
        }
        if (!any) out_.push_back("           Empty Invoice ");
        Table& notes = db_.get("qdb360");
        scanPrefix(notes, "QDB36A", padded(id, 16) + "E", [&](Table& t) {
            // The prefix is 17 characters long, so the row number starts at index 17; "9999" is
            // the end row and carries no text to print.
            if (t.str("QDB36A").substr(17, 4) != "9999") out_.push_back(std::string(34, ' ') + t.trim("QDB36B"));
            return true;
        });
    }

    // The claim's balance: its line amounts with the payments and
    // adjustments of the lines and of the invoice; `print` lists them.
    Decimal balance(const std::string& id, bool print) {
        Table& lines = db_.get("qdb140");
        Table& procs = db_.get("qdb090");
        Table& pays = db_.get("qdb150");
        Decimal total(0, 2);
        struct L {
            std::string key, proc;
            Date date;
            Decimal amount;
        };
        std::vector<L> ls;
        // Amounts are taken while the scan stands on the row, since lineAmount works from the
        // current qdb140 record. The lines are then held in ls, and their payments are read after
        // this scan has ended.
        scanPrefix(lines, "QDB14A", id, [&](Table& l) {
            ls.push_back({l.str("QDB14A"), l.trim("QDB14B"), l.date("QDB14C"), filer_.lineAmount(l)});
            return true;
        });
        // Adds payments to total and, when printing, lists them with the same sign, so the printed
        // column adds up to the subtotal.
        auto payments = [&](const std::string& key, bool exact) {
            scanPrefix(pays, "QDB15A", key, [&](Table& t) {
                if (exact && trimmed(t.str("QDB15A")) != trimmed(key)) return true;
                const char type = letterOf(t.str("QDB15F"));
                const Decimal a = t.num("QDB15E");
                total += signedPayment(type, a);
                if (print)
                    out_.push_back(at(std::string(40, ' ') + code("0083", type) + " " +
                                          t.date("QDB15C").dtoc(s_.sw.century),
                                      85, signedPayment(type, a).str(11, 2)));
                return true;
            });
        };
        for (const L& l : ls) {
            // Added before the procedure lookup: a code missing from qdb090 prints a message
            // instead of its amount, yet the amount still counts.
            total += l.amount;
            if (print) {
                if (findExact(procs, "QDB09A", l.proc))
                    out_.push_back(at(std::string(30, ' ') + padded(l.proc, 6) + padded(procs.trim("QDB09B"), 30) +
                                          " " + l.date.dtoc(s_.sw.century),
                                      85, l.amount.str(11, 2)));
                else
                    out_.push_back("      " + l.proc + " Not in 090");
            }
            // A line's 14-character key is the prefix of its payment rows, so they print directly
            // under the line.
            payments(l.key, false);
        }
        payments(id, true);   // payments of the invoice as a whole
        if (print) out_.push_back(at(std::string(70, ' ') + "Subtotal for Invoice:", 107, total.str(11, 2)));
        return total;
    }

    platform::Session& s_;
    Tables db_;
    // Built from db_, so it must stay declared after it: members are initialized in order of
    // declaration.
    ClaimFiler filer_;
    char format_;
    Decimal balance_{0, 2};
    std::vector<std::string> out_;
};

}  // namespace

std::vector<std::string> CTL06801(platform::Session& s, const Processing& p, std::string_view batch,
                                  std::string_view carrier, char format) {
    Listing l(s, p, format);
    return l.build(batch, carrier);
}

// Kind 2 gives the two closing lines; any other kind gives the four heading lines.
std::vector<std::string> CTL06800(platform::Session& s, int kind, std::string_view batch, char format,
                                  std::string_view owner, int page) {
    if (kind == 2)
        return {std::string(91, ' ') + "End of Insurance Batch Process Listing", std::string(132, '=')};
    std::string n = std::to_string(page);
    // Right-aligns the page number in 4 places, 7 becoming "   7"; longer numbers are left whole.
    if (n.size() < 4) n.insert(0, 4 - n.size(), ' ');
    const std::string title = code("0056", format) + " " + std::string(owner);
    // A 30-character title starts at column 50. From 130 characters on it starts at 0, as the
    // unsigned subtraction would otherwise wrap to a huge column once half the length passed 65.
    const size_t centre = title.size() / 2 < 65 ? 65 - title.size() / 2 : 0;   // centred on column 66
    return {at(at("INSURANCE", 52, "Batch Process Listing"), 121, "Page : " + n),
            at(at("Batch : " + std::string(batch), 61, "for"), 112,
               "Printed : " + Date::today().dtoc(s.sw.century)),
            at("", centre, title), std::string(132, '-')};
}

}  // namespace zq::claims
