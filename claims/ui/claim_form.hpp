// Claim screen 139: the professional claim form of one invoice with its
// sub-dialogs (code pickers, modifiers, diagnosis link, attributes, line
// information, referral, documentation, co-pay, line remittance) and the
// save chain behind "Save", "Release", "Cancel" and "Reorder".
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "claims/process.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; }

namespace zq::claims::ui {

// What screen 139 takes besides the navigation code and ids.
struct ClaimContext {
    std::string systemId = "S0000000";   // whose user defaults (place/type of service, dates) apply
    std::string isysini;                 // [SYSTEM]: letter 13 UNITS=, 14 ANALIZER=, 15 OPTION=
    std::string iesini;
    std::string institution = "?", provider = "P0000001";
    // The date picker beside a date field: the date chosen, or the one given.
    std::function<platform::Date(const platform::Date&)> pickDate;
    // The option screen of OPTION= (DME, anesthesia, spinal manipulation):
    // takes the line supplement string and returns the one to keep. Empty
    // when the program has none registered.
    std::function<std::string(std::string_view supplement)> optionScreen;
};

// Screen 139 on `invoice` of `person`. `mode` 1 type 2 patient accounts,
// 2 carrier batch entry, 3 and 5 encounter, 4 claims processor. Returns the
// next navigation code ("000000000" + 16 blanks on an id error).
std::string CTLD13900(platform::Session& s, std::string_view code, std::string_view person,
                      std::string_view invoice, int mode, const ClaimContext& c);

// The claim form on an invoice from another screen (the invoice list's
// "Add Claim" and "Edit"): screen 139 in mode 1 returning to `self`;
// the navigation code it leaves behind.
std::string runClaimForm(platform::Session& s, std::string_view self, std::string_view person,
                         std::string_view invoice, const ClaimContext& c);

}  // namespace zq::claims::ui
