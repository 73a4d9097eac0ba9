// The type 2 patient-account screens on the GUI kit: screen 031 "Patient
// Invoice Selection", screen 032 "Type 2 Claim Screen" with its
// "Additional Functions" panel, and the item editors it opens (034
// diagnosis, 035 procedure line, 036 cash entry, 041 line modifiers) with
// their code pickers.
//
// 031 and 032 are loop screens: they take the navigation code they are
// called with and return the next one (apps/zqk4m510/wiring.cpp registers
// them). The editors and pickers are dialogs that return to their caller.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "claims/ui/patients.hpp"

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// Screen 031: the person's invoices. "Select" gives "032031" + ret + the
// invoice, "Add Claim" a new invoice on claim screen 139 ("139031" + ret +
// id). A person id that is not 8 characters returns `code` unchanged.
std::string CTLD03100(platform::Session& s, std::string_view code, std::string_view person,
                      const PatientContext& c);
// Screen 032: the items of one invoice with its running balance; "Retain",
// "Release" and "Cancel" only while the invoice is not yet processed.
std::string CTLD03200(platform::Session& s, std::string_view code, std::string_view person,
                      std::string_view invoice, const PatientContext& c);
// "Additional Functions" of screen 032: the code is returned unchanged
// except by the buttons that lead to another screen.
std::string CTLD03300(platform::Session& s, std::string_view code, std::string_view person,
                      std::string_view invoice, const PatientContext& c);

// "Claim Referring Source", "Invoice Notes" and "Claim Documentation" of
// the invoice.
void CTLD03301(platform::Session& s, const std::string& invoice);
void CTLD03302(platform::Session& s, const std::string& invoice);
void CTLD03303(platform::Session& s, const std::string& invoice);

// ---- the item editors
// Screen 034 on diagnosis `number` ("01".."99") of the invoice.
void CTLD03400(platform::Session& s, std::string_view invoice, std::string_view number, const PatientContext& c);
// Screen 035 on the line `diagLine` (diagnosis + line numbers): 2 when the
// user asked for the modifier editor, else 0.
int CTLD03500(platform::Session& s, std::string_view invoice, std::string_view diagLine, const PatientContext& c);
// "Invoice Procedure Basic Units": the units entered, or `units` on "Exit".
int CTLD03502(platform::Session& s, int units);
// "Additional Procedure Line Information": the line's 20 attribute
// characters after "Continue" (unchanged without a diagnosis number).
std::string CTLD03503(platform::Session& s, const std::string& attributes, const std::string& invoice,
                      int diagnosis);
// Screen 041: the modifiers of one line.
void CTLD04100(platform::Session& s, std::string_view invoice, std::string_view diagLine);
// Screen 036 on the qdb150 row `recno` of the invoice.
void CTLD03600(platform::Session& s, std::string_view invoice, uint32_t recno, const PatientContext& c);

// ---- pickers: the chosen code, or `code` unchanged on "Exit"
// Diagnoses; `label` 1-4 names the diagnosis ("Primary" ...); 99 returns a
// code of 2 or more characters at once.
std::string CTLD03401(platform::Session& s, std::string_view code, int label);
// Procedures.
std::string CTLD03501(platform::Session& s, std::string_view code);
// Modifiers in `order` (1 code, 2 description): the 11-character key, or
// "" on "Exit".
std::string CTLD04101(platform::Session& s, int order);
// The invoice's diagnoses: the 12-character key, "#" for "Add Diagnosis to
// Claim", "?" for "Exit".
std::string CTLD03504(platform::Session& s, std::string_view invoice);

// "Additional DME Procedure Line Information": the supplement unchanged.
std::string CTLD06300(platform::Session& s, std::string_view supplement);

}  // namespace zq::claims::ui
