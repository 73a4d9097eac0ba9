// Screen 081 "On Demand Forms" on the GUI kit: one invoice of a patient
// printed at once, on the CMS-1500 form for a chosen coverage (a one-claim
// batch, then screen 059) or as a patient invoice for a chosen guarantor (a
// one-invoice batch, then screen 052).
#pragma once
#include <string>

namespace zq::platform { class Session; }

namespace zq::forms::ui {

struct Screen081Call {
    std::string navigation = "000000000";
    std::string person = "?";             // the patient
    std::string invoice;                  // 10
    std::string institution = "?";
    std::string provider;
    std::string isysini;                  // letter 13: how units count in the line amounts
};
// CTLD08100: returns the next navigation code: "059" or "052" with the
// carrier (or guarantor), batch and invoice in characters 10-17, 18-29 and
// 30-39 after a selection, else the screen's own code.
std::string CTLD08100(platform::Session& s, const Screen081Call& c);

// The selectors of screen 081; each returns the next navigation code after
// "Select" (the one-claim or one-invoice batch made), "" when nothing was
// chosen or no batch could be made.
// CTLD08101 "On Demand Form Coverage Selection": the patient's coverages;
// nothing when the person id is "?".
std::string CTLD08101(platform::Session& s, const Screen081Call& c);
// CTLD08102 "On Demand Form Guarantor Selector": the patient's guarantors;
// nothing unless the person id is 8 characters.
std::string CTLD08102(platform::Session& s, const Screen081Call& c);

}  // namespace zq::forms::ui
