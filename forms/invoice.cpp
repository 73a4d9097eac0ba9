/*
 * Builds the text of patient invoices from the base tables and cuts it into pages of 52 lines. On
 * the first request the Composer reads one invoice, filling a fixed heading and a growing list of
 * detail lines while it carries a running balance. The public formatters hand out parts of that
 * stored text, and pages() joins them into full pages. A batch run first lists its invoice rows,
 * then builds a new InvoiceLines for each. Lookups on the same table and order share one cursor,
 * so a field has to be read before the next lookup there moves it.
 */
#include "forms/invoice.hpp"

#include "claims/process.hpp"
#include "claims/tables.hpp"
#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "forms/cms1500.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::forms {

namespace {

using platform::Decimal;
using platform::Table;
using platform::trimmed;

// The tables an invoice reads, each in an area of its own.
class InvoiceTables {
public:
    explicit InvoiceTables(platform::Session& s) : areas_(s) {}
    ~InvoiceTables() { areas_.closeAll(); }
    // Opens the table on first use and returns the same Table afterwards. The key is the name plus
    // the order as one character, so order must be 0 to 9, and one table in two orders gets two
    // areas with cursors that do not disturb each other. The reference holds until the destructor
    // closes the areas.
    Table& get(const char* name, int order) {
        const std::string key = std::string(name) + char('0' + order);
        for (auto& [k, t] : open_)
            if (k == key) return *t;
        areas_.select(0);
        if (!database::openTable(areas_, database::table(name), order))
            throw platform::Error(std::string("The table ") + name + " is in use by another user.");
        open_.emplace_back(key, &areas_.current());
        return *open_.back().second;
    }
    // `table` in `order` positioned on `key`; false when not on file.
    bool find(const char* name, int order, std::string_view key) {
        // A blank key counts as not found without a seek, so an empty id field cannot land on some
        // row by accident. On success, get() with the same name and order returns the table
        // standing on the row.
        return !trimmed(key).empty() && get(name, order).seek(key);
    }

private:
    // Table pointers in open_ refer to tables opened through this member, so none may be used
    // after closeAll().
    platform::WorkAreas areas_;
    std::vector<std::pair<std::string, Table*>> open_;
};

std::string money(const Decimal& d) { return d.rescaled(2).str(9, 2); }
std::string date(const platform::Date& d) { return d.dtoc(false); }
std::string code(const char* table, std::string_view letter) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeText(*t, letter) : std::string();
}
// Cuts first and trims afterwards, so blanks left at the end by the cut go too.
std::string cut(std::string_view s, size_t n) { return trimmed(s.substr(0, std::min(n, s.size()))); }
// Groups the digits 3-3-4 and drops those after the tenth: 1234567890 gives (123) 456-7890. A
// shorter number keeps the punctuation, so 12345 gives (123) 45-, and a blank one gives an empty
// text.
std::string phone(std::string_view digits) {
    const std::string d = trimmed(digits);
    if (d.empty()) return "";
    auto part = [&](size_t from, size_t n) { return from < d.size() ? d.substr(from, n) : std::string(); };
    return "(" + part(0, 3) + ") " + part(3, 3) + "-" + part(6, 4);
}
std::string cityLine(const Table& t, const char* city, const char* state, const char* zip, size_t cityWidth,
                     size_t zipWidth) {
    return cut(t.str(city), cityWidth) + ", " + trimmed(t.str(state)) + " " + cut(t.str(zip), zipWidth);
}

}  // namespace

// The lines of one invoice, built once when the invoice is first read.
class InvoiceLines::Composer {
public:
    Composer(platform::Session& s, const InvoicePage& c)
        : t_(s), c_(c), db_(s, false), filer_(db_, processing(c)) {}

    // Reads the invoice once and remembers the outcome. loaded_ is set before the lookup, so an
    // invoice not on file is not sought again. patient_ and amount_ must be filled before
    // header(), which prints both. The closing loops strip the trailing blanks from every line.
    bool load() {
        if (loaded_) return found_;
        loaded_ = true;
        if (!t_.find("qdb120", 1, platform::padded(c_.invoice, 10))) return found_ = false;
        Table& inv = t_.get("qdb120", 1);
        patient_ = inv.str("QDB12C").substr(0, 8);
        amount_ = inv.num("QDB12F");
        header();
        details();
        for (auto& l : head_) l = platform::rtrimmed(l);
        for (auto& l : detail_) l = platform::rtrimmed(l);
        return found_ = true;
    }
    // Line n (1-52) of the heading; detail line n (from 1).
    std::string line(int n) const { return n >= 1 && n <= kInvoiceLines ? head_[static_cast<size_t>(n)] : std::string(); }
    std::string detail(int n) const {
        return n >= 1 && static_cast<size_t>(n) <= detail_.size() ? detail_[static_cast<size_t>(n) - 1] : std::string();
    }
    int detailCount() const { return static_cast<int>(detail_.size()); }

private:
    // Line numbers count from 1; head_ has one element more than the page has lines, and element 0
    // stays unused.
    std::string& L(int n) { return head_[static_cast<size_t>(n)]; }

    void header() {
        head_.assign(kInvoiceLines + 1, std::string());
        practice();
        at(L(1), 53, "INVOICE DATE :");
        at(L(1), 69, date(c_.today));
        at(L(2), 61, "PAGE :          ");
        at(L(3), 51, "PATIENT NUMBER :");
        at(L(3), 69, shortId(patient_));
        at(L(4), 51, "INVOICE AMOUNT :");
        at(L(4), 69, money(amount_));
        at(L(5), 58, "INVOICE :");
        at(L(5), 69, shortId(c_.invoice));
        at(L(6), 37, "PATIENT :");
        if (t_.find("qdb040", 1, patient_)) {
            const Table& p = t_.get("qdb040", 1);
            at(L(7), 44, invoiceName(p.str("QDB04D"), p.str("QDB04B"), p.str("QDB04C")));
            at(L(8), 44, cut(p.str("QDB04E"), 32));
            at(L(9), 44, cut(p.str("QDB04F"), 32));
            at(L(10), 44, cityLine(p, "QDB04G", "QDB04H", "QDB04I", 22, 10));
        }
        L(10) = " BILLED TO :" + (L(10).size() > 12 ? L(10).substr(12) : std::string());
        if (t_.find("qdb040", 1, c_.guarantor)) {
            // This is the same Table object the patient was read from, now on the guarantor's row;
            // patient fields can no longer be read here.
            const Table& g = t_.get("qdb040", 1);
            at(L(11), 8, invoiceName(g.str("QDB04D"), g.str("QDB04B"), g.str("QDB04C")));
            at(L(12), 8, cut(g.str("QDB04E"), 32));
            at(L(13), 8, cut(g.str("QDB04F"), 32));
            at(L(14), 8, cityLine(g, "QDB04G", "QDB04H", "QDB04I", 22, 10));
        }
        coverages();
        L(19) = L(21) = L(52) = std::string(78, '-');
        at(L(20), 4, "DATE");
        at(L(20), 16, "DESCRIPTION");
        at(L(20), 47, "CHARGES");
        at(L(20), 57, "PAYMENTS");
        at(L(20), 69, "BALANCE");
    }

    // Chooses who heads the invoice. The first service line gives a two-character site; unless
    // that is 00 or blank, provider plus site leads through qdb180 to an institution in qdb260. If
    // a step of that chain fails, the provider's own name and address are printed instead.
    void practice() {
        std::string site = "00";
        Table& lines = t_.get("qdb140", 1);
        if (lines.seek(platform::padded(c_.invoice, 10))) site = lines.str("QDB14E").substr(0, 2);
        if (site != "00" && trimmed(site) != "" &&
            t_.find("qdb180", 1, platform::padded(c_.provider, 8) + site)) {
            const std::string inst = t_.get("qdb180", 1).str("QDB18K");
            if (t_.find("qdb260", 1, inst)) {
                const Table& i = t_.get("qdb260", 1);
                at(L(1), 4, cut(i.str("QDB26B"), 32));
                at(L(2), 4, cut(i.str("QDB26C"), 32));
                at(L(3), 4, cityLine(i, "QDB26E", "QDB26F", "QDB26G", 28, 5));
                at(L(4), 4, phone(i.str("QDB26I")));
                if (t_.find("qdb010", 1, platform::padded(c_.provider, 8))) {
                    const Table& p = t_.get("qdb010", 1);
                    at(L(5), 4, trimmed(p.str("QDB01S")) + " " + trimmed(p.str("QDB01B")) + " " +
                                    trimmed(p.str("QDB01R")));
                }
                return;
            }
        }
        if (t_.find("qdb010", 1, platform::padded(c_.provider, 8))) {
            const Table& p = t_.get("qdb010", 1);
            at(L(1), 4, cut(p.str("QDB01B"), 32));
            at(L(2), 4, cut(p.str("QDB01C"), 32));
            at(L(3), 4, cityLine(p, "QDB01E", "QDB01F", "QDB01G", 28, 5));
            at(L(4), 4, phone(p.str("QDB01I")));
        }
    }

    void coverages() {
        Table& e = t_.get("qdb070", 2);
        int line = 16;
        bool any = false;
        // Walks the patient's rows in order 2, where the first eight characters of QDB07B are the
        // patient id. The lookups inside use other tables, so they leave this cursor alone.
        for (e.seek(patient_); !e.eof() && e.str("QDB07B").compare(0, 8, patient_) == 0; e.skip()) {
            any = true;
            if (e.str("QDB07C") != "B" || line > 18) continue;
            std::string& l = L(line++);
            l = "   " + code("0008", e.str("QDB07B").substr(8, 1));
            std::string carrier;
            // The row leads to qdb060 and from there to qdb100. The second lookup reads the row
            // the first one found, so their order matters; if either fails, the carrier stays
            // blank.
            if (t_.find("qdb060", 1, e.str("QDB07A")) && t_.find("qdb100", 1, t_.get("qdb060", 1).str("QDB06C")))
                carrier = trimmed(t_.get("qdb100", 1).str("QDB10B"));
            at(l, 15, carrier);
            at(l, 65, code("0009", e.str("QDB07C")));
        }
        if (!any) L(16) = t_.find("qdb050", 2, patient_) ? "   Self pay" : "   Guarantor not on file.";
    }

    // Appending can move the whole vector, so a returned reference is good only until the next
    // add(). Callers finish one line before they start another.
    std::string& add() { return detail_.emplace_back(); }

    std::string carrierName(std::string_view id) {
        const std::string c = trimmed(id);
        if (t_.find("qdb100", 1, platform::padded(c, 8))) return trimmed(t_.get("qdb100", 1).str("QDB10B"));
        return c + " not on file.";
    }

    // Prints the qdb150 rows whose key starts with `key` and moves the running balance. Kind A
    // adds and stands in the charges column; every other kind subtracts and stands under payments.
    // From a balance of 100.00, a payment of 30.00 leaves 70.00, and a kind A row of 5.00 then
    // makes it 75.00.
    void cash(const std::string& key, bool carrierLine) {
        Table& p = t_.get("qdb150", 1);
        for (p.seek(key); !p.eof() && p.str("QDB15A").compare(0, key.size(), key) == 0; p.skip()) {
            std::string& l = add();
            const std::string kind = p.str("QDB15F");
            l = "  " + date(p.date("QDB15C")) + "  " + kind;
            const Decimal amount = p.num("QDB15E");
            if (kind == "A") {
                balance_ += amount;
                at(l, 45, money(amount));
            } else {
                balance_ -= amount;
                at(l, 56, money(amount));
            }
            at(l, 67, money(balance_));
            const std::string comment = trimmed(p.str("QDB15D"));
            // A comment of a single character is not printed.
            if (comment.size() > 1) at(add(), 12, comment);
            if (carrierLine && kind == "E") at(add(), 16, carrierName(p.str("QDB15B").substr(0, 8)));
        }
    }

    void details() {
        const std::string inv = platform::padded(c_.invoice, 10);
        // The sixth option letter B prints the description alone, cut to 28 characters; otherwise
        // the procedure code comes first and the description is cut to 24. The seventh does the
        // same for the reason codes of rejections. A shorter option string counts as not set.
        const bool descriptionOnly = c_.options.size() >= 6 && c_.options[5] == 'B';
        const bool reasonTextOnly = c_.options.size() >= 7 && c_.options[6] == 'B';
        Table& dx = t_.get("qdb130", 1);
        std::vector<std::string> diagnoses;
        for (dx.seek(inv); !dx.eof() && dx.str("QDB13A").compare(0, 10, inv) == 0; dx.skip())
            diagnoses.push_back(dx.str("QDB13A").substr(10, 2));
        for (const std::string& d : diagnoses) {
            // Line keys are gathered before printing, because the printing loop seeks on the same
            // qdb140 cursor that this walk steps along.
            std::vector<std::string> keys;
            Table& lines = t_.get("qdb140", 1);
            for (lines.seek(inv + d); !lines.eof() && lines.str("QDB14A").compare(0, 12, inv + d) == 0; lines.skip())
                keys.push_back(lines.str("QDB14A"));
            for (const std::string& key : keys) {
                t_.find("qdb140", 1, key);
                Table& pl = t_.get("qdb140", 1);
                // A line whose procedure is not in qdb090 is left out whole: no charge, cash or
                // rejection of it is printed or counted in the balance.
                if (!t_.find("qdb090", 1, pl.str("QDB14B"))) continue;
                const std::string description = t_.get("qdb090", 1).str("QDB09B");
                // The line amount every road bills (claim entry, the batch
                // runs, the claim form and the 837).
                const Decimal charge = filer_.lineAmount(pl);
                balance_ += charge;
                std::string& l = add();
                l = "  " + date(pl.date("QDB14C")) + "  " +
                    (descriptionOnly ? cut(description, 28)
                                     : trimmed(pl.str("QDB14B")) + " " + cut(description, 24));
                at(l, 45, money(charge));
                at(l, 67, money(balance_));
                cash(key, true);
                // Characters 11 to 14 of the key, the diagnosis and the two after it, identify the
                // service line in the rejection rows.
                rejections(inv, key.substr(10, 4), reasonTextOnly);
            }
        }
        // Cash keyed with 00 in place of a diagnosis comes after all service lines, so the balance
        // is complete before the total is printed.
        cash(inv + "00", false);
        add();
        std::string& total = add();
        at(total, 44, "TOTAL BALANCE DUE :");
        at(total, 67, money(balance_));
    }

    void rejections(const std::string& inv, const std::string& line, bool textOnly) {
        Table& cd = t_.get("qdb230", 1);
        struct Rejected {
            platform::Date day;
            std::string carrier;
            std::vector<std::string> reasons;
        };
        std::vector<Rejected> found;
        // Goes through all rows of the invoice for each service line and keeps those with status D
        // for this line. The key holds the invoice in its first ten characters and the carrier in
        // the next eight.
        for (cd.seek(inv); !cd.eof() && cd.str("QDB23A").compare(0, 10, inv) == 0; cd.skip()) {
            if (cd.str("QDB23C") != "D" || cd.str("QDB23B") != line) continue;
            Rejected r{cd.date("QDB23D"), cd.str("QDB23A").substr(10, 8), {}};
            for (const char* f : {"QDB23J", "QDB23K", "QDB23L", "QDB23M"}) r.reasons.push_back(cd.str(f));
            found.push_back(std::move(r));
        }
        for (const Rejected& r : found) {
            add() = "  " + date(r.day) + "  Insurance claim rejected.";
            at(add(), 16, carrierName(r.carrier));
            for (const std::string& reason : r.reasons) {
                const std::string c = trimmed(reason);
                // Reason texts are filed in qdb520 under D plus the code; blank and unknown codes
                // are passed over.
                if (c.empty() || !t_.find("qdb520", 1, "D" + c)) continue;
                const std::string text = trimmed(t_.get("qdb520", 1).str("QDB52B"));
                at(add(), 16, textOnly ? text : c + "  " + text);
            }
        }
    }

    static claims::Processing processing(const InvoicePage& c) {
        claims::Processing p;
        p.isysini = c.isysini;
        return p;
    }

    InvoiceTables t_;
    // Only a reference: the InvoicePage must outlive the Composer. InvoiceLines passes its own
    // copy, declared before the Composer pointer and so destroyed after it.
    const InvoicePage& c_;
    claims::Tables db_;
    // Built on db_, so it must stay declared after it.
    claims::ClaimFiler filer_;
    std::string patient_;
    Decimal amount_;
    Decimal balance_{0, 2};
    std::vector<std::string> head_;
    std::vector<std::string> detail_;
    bool loaded_ = false, found_ = false;
};

// A last name of 29 or more characters stands alone. The first name is written out if both
// together have fewer than 30 characters, otherwise as an initial: 20 and 12 letters make 32, so
// the initial is used. Lengths are tested before the separator is added, so 25 and 4 letters give
// 31 characters.
std::string invoiceName(std::string_view last, std::string_view first, std::string_view middle) {
    std::string r = trimmed(last);
    const std::string f = trimmed(first), m = trimmed(middle);
    if (r.size() < 29) {
        if (r.size() + f.size() < 30)
            r += ", " + f;
        else if (!f.empty())
            r += ", " + f.substr(0, 1) + ".";
    }
    if (r.size() < 29 && !m.empty()) r += " " + m + ".";
    return r;
}

std::string shortId(std::string_view id) {
    const std::string t = trimmed(id);
    if (t.empty()) return "";
    // The first character is always kept; after it, zeros and non-digits are skipped up to the
    // first digit from 1 to 9. I000000001 gives I-1, and an id with no such digit, like P0000000,
    // gives P-0.
    size_t i = 1;
    while (i < t.size() && (t[i] == '0' || !std::isdigit(static_cast<unsigned char>(t[i])))) ++i;
    return t.substr(0, 1) + "-" + (i < t.size() ? t.substr(i) : std::string("0"));
}

InvoiceLines::InvoiceLines(platform::Session& s, const InvoicePage& call)
    : call_(call), c_(std::make_unique<Composer>(s, call_)) {}
// Defined here because unique_ptr needs the complete Composer to delete it.
InvoiceLines::~InvoiceLines() = default;

bool InvoiceLines::found() { return c_->load(); }

std::string InvoiceLines::CTLD05203(int part) {
    return part >= 1 && part <= 5 && found() ? c_->line(part) : std::string();
}
std::string InvoiceLines::CTLD05204(int part) {
    return part >= 1 && part <= 9 && found() ? c_->line(5 + part) : std::string();
}
std::string InvoiceLines::CTLD05205(int part) {
    return part >= 1 && part <= 6 && found() ? c_->line(14 + part) : std::string();
}
std::string InvoiceLines::CTLD05206(int part) {
    // The count is "0" here rather than empty, so a caller can still convert it to a number.
    if (!found()) return part == 999 ? "0" : std::string();
    if (part == 999) return std::to_string(c_->detailCount());
    return c_->detail(part);
}
std::string InvoiceLines::CTLD05207(int part) { return part == 1 ? std::string(78, '-') : std::string(); }

std::vector<std::vector<std::string>> InvoiceLines::pages() {
    if (!found()) return {};
    std::vector<std::string> head(kInvoiceLines + 1);
    for (int p = 1; p <= 5; ++p) head[static_cast<size_t>(p)] = CTLD05203(p);
    for (int p = 1; p <= 9; ++p) head[static_cast<size_t>(5 + p)] = CTLD05204(p);
    for (int p = 1; p <= 6; ++p) head[static_cast<size_t>(14 + p)] = CTLD05205(p);
    head[21] = head[kInvoiceLines] = CTLD05207(1);
    const int count = std::stoi(CTLD05206(999));
    std::vector<std::vector<std::string>> out;
    for (int from = 1; from == 1 || from <= count; from += kInvoiceDetailLines) {
        std::vector<std::string> page = head;
        for (int i = 0; i < kInvoiceDetailLines && from + i <= count; ++i)
            page[static_cast<size_t>(22 + i)] = CTLD05206(from + i);
        out.push_back(std::move(page));
    }
    return out;
}

std::vector<std::vector<std::string>> invoicePages(platform::Session& s, const InvoicePage& call) {
    InvoiceLines lines(s, call);
    return lines.pages();
}

std::vector<InvoiceOfBatch> invoiceBatchPages(platform::Session& s, const std::string& batch, InvoicePage call) {
    std::vector<std::pair<std::string, std::string>> rows;   // invoice, guarantor
    {
        // The block closes these tables before the invoices open their own.
        InvoiceTables t(s);
        Table& r = t.get("qdb240", 1);
        const std::string key = platform::padded(batch, 12);
        // A blank batch id gives no rows; its padded key would otherwise match rows with a blank
        // batch.
        if (!trimmed(batch).empty())
            for (r.seek(key); !r.eof() && r.str("QDB24A").compare(0, 12, key) == 0; r.skip())
                rows.emplace_back(r.str("QDB24F"), r.str("QDB24B"));
    }
    std::vector<InvoiceOfBatch> out;
    for (const auto& [invoice, guarantor] : rows) {
        call.invoice = invoice;
        call.guarantor = guarantor;
        // Every row gets an entry, so an invoice not on file shows up with empty pages.
        out.push_back({trimmed(invoice), invoicePages(s, call)});
    }
    return out;
}

}  // namespace zq::forms
