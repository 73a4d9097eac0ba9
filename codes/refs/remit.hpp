// The 835's published code lists: claim adjustment reason codes (CAS) and
// remittance advice remark codes. Only the codes ship; their texts come from
// the data directory's code-text file (codetext.txt, lists "CARC" and
// "RARC"). A code that the list does not hold comes back unchanged; a
// listed code whose text was not loaded comes back as missingText(code).
// Codes match whole and with their case.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "codes/refs/codetexts.hpp"

namespace zq::codes {

// Claim adjustment reason code -> description (or the code).
std::string CTL00015(std::string_view code, const CodeTexts& texts = {});
// Remittance advice remark code -> description (or the code).
std::string CTL00016(std::string_view code, const CodeTexts& texts = {});

// The codes of each list, in list order (280 and 781).
const std::vector<std::string>& adjustmentReasonCodes();
const std::vector<std::string>& remarkCodes();

}  // namespace zq::codes
