// Processing one released claim on its own: the claim goes into a new
// one-claim batch (type "E" Claim, status "B") for one of the patient's
// coverages, ready for claim-form printing.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "claims/process.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

struct SingleClaim {
    enum class Outcome {
        None,            // the coverage id is not 10 characters: nothing done
        NotReleased,     // "Claim not in a RELEASED Status."
        NotComplete,     // "Claim not Updated as Complete." (a pending batch row)
        Cancelled,       // the claim was cancelled (status "L")
        Kept,            // a processed claim the user chose not to cancel
        Failed,          // no batch could be made, or the invoice was locked
        Processed,
    };
    Outcome outcome = Outcome::None;
    std::string batch = "?";
    std::string carrier;
    platform::Decimal amount{0, 2};
};

// CTLD25401: processes `invoice` of `patient` for the enrollment in
// `coverage` with order letter `order` (C moves the claim to "F" To Other
// Insurance, any other letter to "D" To Primary). A claim already sent on
// (status above "C") whose batch row is complete may be cancelled:
// `cancel` is asked "Cancel this claim?" and a Yes sets status "L" with
// today and zeroes the charges of its lines and the invoice amount; its
// payment rows are kept as they are.
SingleClaim CTLD25401(platform::Session& s, const Processing& p, std::string_view invoice,
                      std::string_view patient, std::string_view coverage, char order,
                      const std::function<bool()>& cancel);

// The invoice's status letter (qdb110 QDB11B; else character 9 of qdb120
// QDB12C); ' ' when the invoice is missing.
char invoiceStatus(platform::Session& s, std::string_view invoice);
// The batch-claim row of an invoice with row status `rowStatus` ("A"
// pending, "B" complete): its batch and carrier; empty when none.
struct InvoiceBatchRow {
    std::string carrier, batch;
};
InvoiceBatchRow invoiceBatchRow(platform::Session& s, std::string_view invoice, char rowStatus);

}  // namespace zq::claims
