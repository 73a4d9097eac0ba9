// Institutional claims on the GUI kit (claims/cases.hpp does the writes):
// the case selector 277, the claims selector 273 of a case, single claim
// processing 274, the type 3 claim screen 275 with "Claim Diagnosis Codes",
// the patient case editor 356 with its UB code dialogs and pickers, and the
// case dialogs of the institutional claim form (case selector, claim-side
// case editor, revenue picker).
#pragma once
#include <string>
#include <string_view>

#include "claims/ui/claim_form.hpp"

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// Screen 277 "HCFA-1450 Case Selector" of `person`; the next navigation code
// (the case id at characters 10-17).
std::string CTLD27700(platform::Session& s, std::string_view code, std::string_view person, const ClaimContext& c);
// Screen 273 "HCFA-1450 Claims Selector Case Number:" of `caseId`; the next
// code (carrier 10-17, batch 18-29, invoice 30-39, digit 40).
std::string CTLD27300(platform::Session& s, std::string_view code, std::string_view person, std::string_view caseId,
                      const ClaimContext& c);
// Screen 274 "Select Carrier for Claim" and single claim processing.
std::string CTLD27400(platform::Session& s, std::string_view code, std::string_view person, std::string_view invoice,
                      std::string_view guarantor, const ClaimContext& c);
// Screen 275 "Type 3 Claim Screen" of `invoice` under `caseId`.
std::string CTLD27500(platform::Session& s, std::string_view code, std::string_view person, std::string_view invoice,
                      std::string_view caseId, int mode, const ClaimContext& c);
// "Claim Diagnosis Codes" of `invoice`, starting from the case's codes.
void CTLD27501(platform::Session& s, std::string_view caseId, std::string_view person, std::string_view invoice);

// Screen 356 "Patient Case Editor "; "277277" + return screen after "Exit"
// and "Save", the received code after "Demographics" and "Print".
std::string CTLD35600(platform::Session& s, std::string_view code, std::string_view caseId, std::string_view person,
                      const ClaimContext& c);
// The UB code dialogs of a case; each writes its own fields on "Save".
void CTLD35602(platform::Session& s, std::string_view caseId, std::string_view person);   // "Edit Other Diagnosis"
void CTLD35603(platform::Session& s, std::string_view caseId, std::string_view person, const ClaimContext& c);   // occurrences
void CTLD35605(platform::Session& s, std::string_view caseId, std::string_view person, const ClaimContext& c);   // other procedures
void CTLD35607(platform::Session& s, std::string_view caseId, std::string_view person);   // "Value Codes"
void CTLD35609(platform::Session& s, std::string_view caseId, std::string_view person);   // "Condition Codes"

// The UB code pickers: the chosen code, or `code` on "Exit".
std::string CTLD35601(platform::Session& s, std::string_view code, int label);   // diagnoses
std::string CTLD35604(platform::Session& s, std::string_view code, int label);   // procedures
std::string CTLD35606(platform::Session& s, std::string_view code, int label);   // occurrence codes
std::string CTLD35608(platform::Session& s, std::string_view code, int label);   // value codes
std::string CTLD35610(platform::Session& s, std::string_view code, int label);   // condition codes
// "Add or Edit Revenue Code in Claim"; without a case id nothing opens and
// the code comes back.
std::string CTLD13928(platform::Session& s, std::string_view code, std::string_view caseId);

// "Invoice Case Selector" of the person: the chosen case id, `caseId` on "Exit".
std::string CTLD13923(platform::Session& s, std::string_view invoice, std::string_view caseId, std::string_view person,
                      const ClaimContext& c);
// The claim-side "Patient Case Editor ".
void CTLD13926(platform::Session& s, std::string_view caseId, std::string_view person, const ClaimContext& c);

}  // namespace zq::claims::ui
