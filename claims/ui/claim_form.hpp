// Claim screen 139: the professional claim form of one invoice with its
// sub-dialogs (code pickers, modifiers, diagnosis link, attributes, line
// information, referral, documentation, co-pay, line remittance) and the
// save chain behind "Save", "Release", "Cancel" and "Reorder".
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "claims/claim_entry.hpp"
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

// The professional form of screen 139 on the loaded values `v`; `ret` is
// the code the form returns to. The navigation code it leaves behind.
std::string CTLD13919(platform::Session& s, ClaimValues& v, const ClaimContext& c, int mode, std::string_view ret,
                      const std::string& title, const std::string& statusText);
// The institutional form of screen 139 (institution form type "A") on the
// same values and save chain: each line carries a revenue code, DX1 comes
// from the invoice's case, and the attending and operating physicians are
// linked ids 6 and 8.
std::string CTLD13927(platform::Session& s, ClaimValues& v, const ClaimContext& c, int mode, std::string_view ret,
                      const std::string& title, const std::string& statusText);
// "Reorder": the reorder by the invoice's status with its "Claim Reorder"
// message, offering to mark the batch item complete when it could not
// reorder; returns ret + "139" + ret (ret: characters 4-6 of `code`).
std::string CTLD13906(platform::Session& s, std::string_view code, std::string_view invoice, std::string_view person);

// The claim form on an invoice from another screen (the invoice list's
// "Add Claim" and "Edit"): screen 139 in mode 1 returning to `self`;
// the navigation code it leaves behind.
std::string runClaimForm(platform::Session& s, std::string_view self, std::string_view person,
                         std::string_view invoice, const ClaimContext& c);

// ---- the dialogs of the form

// The diagnosis picker "Add or Edit Diagnosis Code in Claim" labelled by
// `label` 1-4 (99: "Primary Diagnosis", and a code of two or more
// characters is returned without a dialog); the code, unchanged on "Exit".
std::string CTLD13901(platform::Session& s, std::string_view code, int label);
// The procedure picker "Add or Edit Procedure Code of Claim" labelled by
// `label` 1-6; 5 blanks without a dialog when `flag` is blank or `label` 0.
std::string CTLD13902(platform::Session& s, std::string_view code, int label, std::string_view flag);
// The referring source (mode 1), attending (2) or operating (3) physician
// choice: the id, 8 blanks for "Unlink", `source` on "Exit".
std::string CTLD13903(platform::Session& s, std::string_view source, int mode);
// "Claim Attributes" on the claim-level values of `v`; `owner` is whose
// facilities the site number names.
void CTLD13904(platform::Session& s, ClaimValues& v, std::string_view owner, const ClaimContext& c);
// "Provider Facilities": site number (2) + place-of-service letter, the
// ones given when nothing was selected.
std::string CTLD13924(platform::Session& s, std::string_view owner, std::string_view site, char letter);
// "Claim Documentation" of an invoice.
void CTLD13905(platform::Session& s, std::string_view invoice);
// "Co-Pay" of an invoice (writes its payment row on "Continue").
void CTLD13922(platform::Session& s, std::string_view invoice);
// "Line Rimittance Information" of form line `line`, and "Procedure Line
// Reconciliation" (which records nothing).
void CTLD13925(platform::Session& s, std::string_view person, std::string_view invoice, int line);
void CTLD13925E(platform::Session& s, std::string_view person, std::string_view coverage, int line, int mode,
                std::string_view claimLineKey);
// "Additional Procedure Line Information" of line `line` (1-based) of the
// form; `formType` "B" professional, "A" institutional (keeps nothing).
// Returns the line's attributes.
std::string CTLD13920(platform::Session& s, ClaimLine& l, const std::array<std::string, 4>& dx,
                      const ClaimContext& c, std::string_view person, std::string_view invoice, int line,
                      char formType);

}  // namespace zq::claims::ui
