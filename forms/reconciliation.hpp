// The carrier reconciliation report: one line per claim-line processing row
// of qdb230 saying whether a remittance has been posted against it
// ("Not Reconciled", or the remittance batch number), sorted by the chosen
// key, over a range of dates of service. The lines are built in memory by
// the process that prints them (two users of one data directory never share
// a line store) and are printed on the listing pages.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "forms/listings.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::forms {

// The sort name (the "Sort Order" chooser's text) and the report-type name
// of a letter "A" to "C"; "" for any other letter.
std::string CTL41500A(std::string_view letter);   // "Reconciliation Batch ID", ...
std::string CTL41500B(std::string_view letter);   // "All", "Unreconciled", "Reconciled"

// The report's lines in print order: sort letter "A" (remittance batch),
// "B" (processing batch) or "C" (patient), type letter "A" (all), "B"
// (unreconciled) or "C" (reconciled), dates of service from `start` to
// `end`. Rows of status "F" are left out; a row whose invoice line is
// missing reads "error" and stays in whatever the dates. Nothing is cut:
// the three amounts stand whole from position 93 (a line is up to 139
// characters, longer when a name runs past position 92). No row gives the
// one line "Empty Database".
std::vector<std::string> CTL41501(platform::Session& s, std::string_view sort, std::string_view type,
                                  const platform::Date& start, const platform::Date& end);

// The report's page head for a sort letter, printed `date`.
ListingPageHead reconciliationHead(std::string_view sort, const std::string& date);

inline constexpr const char* kReconciliationName = "Insurance Carrier Reconciliation Report";

}  // namespace zq::forms
