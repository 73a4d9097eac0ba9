// Benefit table maintenance: global or carrier benefits, their details by
// hand or generated from the invoices on file, and the printed listing.
#pragma once
#include <string>
#include "platform/session.hpp"

namespace zq::codes::ui {

// "Benefit Table Maintenance": "Global", "Carrier Specific", "Exit".
void CTLD26200(platform::Session& s, const std::string& directory);

// The steps, each returning a one-character next step and an 8-character
// id: "0" ends, "1" global benefit selection, "2" carrier choice, "3" carrier
// benefit selection, "4" the benefit detail screen.
std::string benefitSelection(platform::Session& s, const std::string& owner);   // steps 1 and 3
std::string carrierChoice(platform::Session& s);                                 // step 2
std::string benefitDetail(platform::Session& s, const std::string& benefit);     // step 4

// The procedure (kind 'P') or diagnosis ('D') picker: the chosen code, or
// `code` on "Exit".
std::string benefitCodePicker(platform::Session& s, char kind, const std::string& code);

}  // namespace zq::codes::ui
