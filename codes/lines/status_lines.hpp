// The invoice status text and the seven patient header lines shown above
// patient and claim screens.
#pragma once
#include <string>
#include <string_view>
#include "platform/session.hpp"

namespace zq::codes {

// The text of an invoice status letter (" " or empty "New", "A" "New
// Invoice" ... "M" "Reordered"); any other value gives `fallback`.
std::string QDB00003(std::string_view letter, std::string_view fallback);

// Header line `line` (1-7) of the person `personId`: 1 name and short id,
// 2 address line 1 and social security number, 3 address line 2 (or city
// line) and phone, 4 the city line after an address line 2, 5-7 the first
// three coverages (or "Self pay" / "Guarantor not on file." on line 5).
// `options` beginning with "B" marks an active pre-authorization on line 5
// with " *". Reads the tables in work areas of its own: the caller's work
// areas and open tables are not touched. A line outside 1-7 gives "".
std::string QDB00004(platform::Session& s, std::string_view options, int line,
                     std::string_view personId);

}  // namespace zq::codes
