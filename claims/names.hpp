// Names as the batch screens show them.
#pragma once
#include <string>
#include <string_view>

namespace zq::claims {

class Tables;

// CTL00601: a provider's display name: first name, the middle initial with
// ". ", last name and suffix (QDB01R), blank-separated; "" when the provider
// is not on file.
std::string CTL00601(Tables& db, std::string_view provider);
// A person as "LAST, FIRST M."; "" when not on file.
std::string personName(Tables& db, std::string_view person);
// The carrier's name (QDB10B); "" when not on file.
std::string carrierName(Tables& db, std::string_view carrier);
// The institution's name (QDB26B); "" when not on file.
std::string institutionName(Tables& db, std::string_view institution);

}  // namespace zq::claims
