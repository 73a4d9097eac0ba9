// The patient invoice as text: the pages of one invoice row of a batch on
// the invoice grid (52 lines of 80 columns), as the invoice printing lays
// them over the invoice stock or its image.
//
//     InvoicePage call{.invoice = "I000000001", .guarantor = "P0000002", ...};
//     std::vector<std::vector<std::string>> pages = invoicePages(s, call);
//     // pages[k][n]: line n (1-52) of page k; index 0 unused
//
// Thirty detail lines fit a page. A longer invoice goes on over further
// pages, each with the same heading, so the total line is never lost; the
// total stands on the last page.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::forms {

struct InvoicePage {
    std::string invoice;            // invoice id (10)
    std::string guarantor;          // person id of the guarantor (the invoice row's QDB24B)
    std::string institution = "?";
    std::string provider;
    std::string options;            // the claim-form options (ihcfaini)
    std::string isysini;            // the system string: letter 13 says how units count
    platform::Date today;           // the invoice date
};

inline constexpr int kInvoiceLines = 52;
inline constexpr int kInvoiceDetailLines = 30;

// The name form of the invoice: last, first (or its initial) and the middle
// initial, as far as 29 characters allow.
std::string invoiceName(std::string_view last, std::string_view first, std::string_view middle);
// P0001234 gives P-1234.
std::string shortId(std::string_view id);

// The line formatters of one invoice. The invoice is read once, on the
// first call; every formatter gives "" for a part it does not have or an
// invoice not on file.
class InvoiceLines {
public:
    InvoiceLines(platform::Session& s, const InvoicePage& call);
    ~InvoiceLines();
    InvoiceLines(const InvoiceLines&) = delete;
    InvoiceLines& operator=(const InvoiceLines&) = delete;

    bool found();                       // the invoice is on file
    // Lines 1-5: the practice block and the labels (invoice date, page,
    // patient number, invoice amount, invoice id).
    std::string CTLD05203(int part);
    // Lines 6-14: the patient and the guarantor billed.
    std::string CTLD05204(int part);
    // Lines 15-20: the coverages (16-18), the rule and the column heading.
    std::string CTLD05205(int part);
    // Detail line `part` (from 1); part 999 gives the number of detail
    // lines, the total line included, as text.
    std::string CTLD05206(int part);
    // Part 1: the rule of 78 "-".
    static std::string CTLD05207(int part);

    // Every page: the heading repeated, thirty detail lines a page.
    std::vector<std::vector<std::string>> pages();

private:
    class Composer;
    InvoicePage call_;
    std::unique_ptr<Composer> c_;
};

// The pages of one invoice; empty when the invoice is not on file.
std::vector<std::vector<std::string>> invoicePages(platform::Session& s, const InvoicePage& call);

// The pages of every invoice row of a processing batch (qdb240), in key
// order: batch id + the guarantor's zip + the patient, so a batch comes out
// sorted by the guarantor's zip. `call.invoice` and `call.guarantor` are
// taken from each row.
struct InvoiceOfBatch {
    std::string invoice;
    std::vector<std::vector<std::string>> pages;   // empty: the invoice is not on file
};
std::vector<InvoiceOfBatch> invoiceBatchPages(platform::Session& s, const std::string& batch, InvoicePage call);

}  // namespace zq::forms
