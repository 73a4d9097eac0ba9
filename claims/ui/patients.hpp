// The patient-account screens on the GUI kit: the person pickers, patient
// and guarantor demographics with the patient's notes, the guarantor
// selector and guarantor information, coverages and the enrollment editor,
// the account inquiries, and the DME and spinal line supplement dialogs.
//
// Each screen controller takes the navigation code it is called with and
// returns the next one (characters 1-3 the next screen, 4-6 this screen,
// 7-9 the screen to return to, then the ids). The administration program
// registers them in its screen table (apps/zqk4m510/wiring.cpp).
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "claims/patients.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// What the patient screens take besides the code and ids.
struct PatientContext {
    std::string systemId = "S0000000";   // whose user defaults (state, area code) new persons get
    std::string iesini;
    std::string institution = "?", provider = "P0000001";
    Processing processing;               // screen 168's line amounts
    // The date picker beside a date field: the date chosen, or the one given.
    std::function<platform::Date(const platform::Date&)> pickDate;
    // The owner of enrollment details: the institution, else the provider.
    std::string owner() const { return institution.empty() || institution == "?" ? provider : institution; }
};

// ---- persons

// "Select Patient": the chosen person id, "?" for "Exit". `order` 1-4 is
// the list order to start in; `person` (order 1) the row to start at.
std::string CTLD02800(platform::Session& s, int order, std::string_view person, const PatientContext& c);
// "Locate or Add Guarantor": the same picker for guarantors.
std::string CTLD13002(platform::Session& s, int order, std::string_view person, const PatientContext& c);
// Screen 129 "Patient Demographics"; mode 1 professional, 2 institutional.
std::string CTLD12900(platform::Session& s, std::string_view code, std::string_view person, int mode,
                      const PatientContext& c);
// "Patient Notes" of the note prefix.
void CTLD12901(platform::Session& s, std::string_view prefix, std::string_view person, std::string_view name);
// Screen 130 "Guarantor Selector".
std::string CTLD13000(platform::Session& s, std::string_view code, std::string_view person,
                      std::string_view guarantor, const PatientContext& c);
// Screen 027 "Suspended Inquiry": lists the suspended invoices; "?".
std::string CTLD02700(platform::Session& s);

// ---- guarantors and coverages

// Screen 137 "Guarantor Information".
std::string CTLD13700(platform::Session& s, std::string_view code, std::string_view person,
                      std::string_view guarantor, const PatientContext& c);
// "Guarantor Demographics".
void CTLD13701(platform::Session& s, std::string_view person, std::string_view guarantor, const PatientContext& c);
// "Insurance Carrier Selection": `code` is the code to go back with
// (screen 137 and its guarantor); a coverage made goes to screen 196.
// `isysini` decides whether a carrier added here is offered the clearing service.
std::string CTLD13706(platform::Session& s, std::string_view code, int order, std::string_view person,
                      std::string_view guarantor, std::string_view isysini = {});
// Screen 140 "Coverage Selector".
std::string CTLD14000(platform::Session& s, std::string_view code, std::string_view person);
// Screen 196 "Enrollment Editor" and its "Additional Information".
std::string CTLD19600(platform::Session& s, std::string_view code, std::string_view person,
                      std::string_view guarantor, std::string_view coverage, const PatientContext& c);
std::string CTLD19601(platform::Session& s, std::string_view code, std::string_view person,
                      std::string_view guarantor, std::string_view coverage, const PatientContext& c);

// ---- account inquiries

// Screen 112 "Invoice History".
std::string CTLD11200(platform::Session& s, std::string_view code, std::string_view person, std::string_view invoice);
// Screen 168 "Patient Account by Date Inquiry".
std::string CTLD16800(platform::Session& s, std::string_view code, std::string_view person, const PatientContext& c);

// ---- line supplements (ZQXOP option screens)

// The DME entry: the supplement string to keep ("" after "Exit" of the
// type selection, which the supplement write does not store).
std::string CTLD20300(platform::Session& s, std::string_view supplement, const PatientContext& c = {});
std::string CTLD20301(platform::Session& s, std::string_view supplement, const PatientContext& c = {});
std::string CTLD20302(platform::Session& s);
std::string CTLD20303(platform::Session& s, std::string_view supplement);
std::string CTLD20304(platform::Session& s, std::string_view supplement, const PatientContext& c = {});
std::string CTLD20305(platform::Session& s, std::string_view supplement, const PatientContext& c = {});
// "Additional Spinal Manipulation Service": the string unchanged.
std::string CTLD22900(platform::Session& s, std::string_view supplement);

}  // namespace zq::claims::ui
