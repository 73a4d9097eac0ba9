// The rows of the claim at hand that nearly every builder reads (the
// invoice, its procedure lines, a line's modifiers, documentation and
// charge, the relationship of subscriber and patient), kept by the compile
// for one invoice at a time so that a claim's hundred-odd segments read
// them once. A compile never writes these rows while it builds segments.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"
#include "x12out/rows.hpp"

namespace zq::x12out {

struct Compile;

// The claim a party segment belongs to.
struct ClaimIds {
    std::string subscriber;   // person id of the insured (for other coverages: QDB06B)
    std::string patient;      // person id of the patient
    std::string coverage;     // coverage id (10)
    std::string invoice;      // invoice id (10)
    // The claim's provider (the invoice's QDB12D) for PRV kind 1; "" takes
    // the compile's provider.
    std::string provider;
    // The billing provider of a transaction set (NM1, N3, N4 kind 3) when it
    // is not the compile's owner (several sets per interchange); "" = owner.
    std::string billingOwner;
    int line = 0;             // line n for the line-level kinds

    bool operator==(const ClaimIds&) const = default;
};

struct ClaimRows {
    struct Line {
        bool modifiersRead = false;
        std::vector<std::string> modifiers;
        bool documentationRead = false;
        Row documentation;
        bool chargeKnown = false;
        platform::Decimal charge;
        std::string chargeText;           // the charge as the segments write it
        bool compositeBuilt = false;
        std::vector<std::string> composite;   // "HC", code, modifiers
    };
    std::string invoiceId;
    bool invoiceRead = false;
    Row invoice;
    bool linesRead = false;
    std::vector<Row> lines;
    std::vector<Line> lineData;
    std::map<std::string, std::string, std::less<>> relations;   // subscriber + patient -> letter
    bool diagnosesRead = false;
    Row diagnoses[5];   // [0] the first row of the invoice, [1]-[4] rows "01"-"04"
    // A party's address as the N3 builder found it, kept for the N4 that
    // follows (the same party kind and ids); kind 0 = none kept.
    struct Address {
        bool applies = false;
        std::string line1, line2, city, state, zip;
    };
    int addressKind = 0;
    ClaimIds addressIds;
    Address address;
    void reset(std::string_view invoice);
};

// Calls take(row) for the rows of `table` (whose order 1 key is the one
// field `keyField`) with a key beginning with `key`, in key order, at most
// `limit` of them, until take returns false. They are found in one query of
// the key's first ten characters (the invoice's part of a claim's or a
// line's key), so that a claim and each of its lines share one seek.
template <class Take>
void eachUnderInvoice(RowReader& r, std::string_view table, std::string_view keyField, std::string_view key,
                      size_t limit, Take take) {
    constexpr size_t kInvoice = 10;
    const std::string_view invoice = key.substr(0, kInvoice);
    const bool byInvoice = key.size() > kInvoice && invoice.find_first_not_of(' ') != std::string_view::npos;
    size_t taken = 0;
    bool inside = false;
    for (const Row& row : r.rows(table, 1, byInvoice ? invoice : key, byInvoice ? static_cast<size_t>(-1) : limit)) {
        if (taken >= limit) break;
        if (!row.view(keyField).starts_with(key)) {
            if (inside) break;   // past the rows of `key` (they lie together)
            continue;
        }
        inside = true;
        ++taken;
        if (!take(row)) break;
    }
}

// The invoice row of `id`.
const Row& invoiceOf(const Compile& c, RowReader& r, std::string_view id);
// Its procedure lines in key order.
const std::vector<Row>& linesOf(const Compile& c, RowReader& r, std::string_view id);
// Line n (1-based); an empty row for 0 or a line past the last.
Row lineOf(const Compile& c, RowReader& r, std::string_view id, int n);
// Up to four modifiers of line n (first two characters of QDB16B).
const std::vector<std::string>& modifiersOf(const Compile& c, RowReader& r, std::string_view id, int n);
// The documentation row (qdb330) of line n.
const Row& documentationOf(const Compile& c, RowReader& r, std::string_view id, int n);
// The invoice's diagnosis row n ("01" to "04"), or for n 0 its first
// diagnosis row in key order.
const Row& diagnosisOf(const Compile& c, RowReader& r, std::string_view id, int n);
// The relationship letter of subscriber and patient (QDB05C; "B" when they
// are the same person without a row; "" without a row).
const std::string& relationOf(const Compile& c, RowReader& r, std::string_view subscriber, std::string_view patient);

}  // namespace zq::x12out
