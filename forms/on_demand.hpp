// The batches of the "On Demand Forms" screen: a one-claim processing batch
// for one coverage (then printed on the CMS-1500 form), or a one-invoice
// batch for one guarantor (then printed as a patient invoice). Batch ids
// come from the locked id generator, so two users never share one.
#pragma once
#include <string>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::forms {

struct OnDemand {
    std::string invoice;            // 10
    std::string patient;            // 8
    std::string institution = "?";
    std::string provider;
    std::string isysini;            // the system string: letter 13 says how units count
    platform::Date today;
};

// CTLD08101D: batch header (kind "E"), a claim detail row per procedure line
// of the invoice (the line amount of the batch runs), the claim header of the coverage and the carrier header.
// Returns the batch id; "" when a table could not be locked (nothing added).
std::string newClaimBatch(platform::Session& s, const OnDemand& d, const std::string& coverage,
                          const std::string& carrier, const std::string& insured);

// The invoice batch: batch header (kind "E") and the invoice row of the
// guarantor (key batch + the guarantor's zip + the patient). Returns the
// batch id; "" when nothing could be added.
std::string newInvoiceBatch(platform::Session& s, const OnDemand& d, const std::string& guarantor);

}  // namespace zq::forms
