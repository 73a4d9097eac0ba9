// The batch listing: a 132-column report of the claims of a processing
// batch, by carrier row, in one of the listing formats of code table
// CTLDT0056 (A "Claims Summary" ... I "Combined Balance Detail").
//
// Formats D and F add the diagnosis and procedure codes of each claim and
// its notes; G and I add the balance detail (lines with their amounts, the
// payments and adjustments, and the claim's subtotal). The others list the
// claim and invoice lines only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "claims/process.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

// CTL06801: the body lines of the listing of `batch` (every carrier row,
// or only `carrier`'s when one is given).
std::vector<std::string> CTL06801(platform::Session& s, const Processing& p, std::string_view batch,
                                  std::string_view carrier, char format);

// CTL06800: the heading lines of page `page` (kind 1) or the end lines
// (kind 2). `owner` is the owner's name.
std::vector<std::string> CTL06800(platform::Session& s, int kind, std::string_view batch, char format,
                                  std::string_view owner, int page);

}  // namespace zq::claims
