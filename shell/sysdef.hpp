// The system defaults file "<system id>.def" in the current directory: the
// user defaults that new records take (state, area code, place and type of
// service, related-to, three dates). It is a saved set of named variables
// in the table engine's variable-file format (platform::MemVars):
//
//   SYSDEFA .. SYSDEFO  fixed values ("", "", "A", 0, "A", "A", "H", "B",
//                       "D", "A", "C", "A", "H", "E", "H"), read by nothing
//   SYSDEFP  1 state (2)            two blanks   when absent
//   SYSDEFQ  2 area code (3)        three blanks
//   SYSDEFR  3 place-of-service letter (CTLDT0024)   "D"
//   SYSDEFS  4 type-of-service letter  (CTLDT0025)   "B"
//   SYSDEFT  5 related-to letter       (CTLDT0016)   "B"
//   SYSDEFU  6 start date           today
//   SYSDEFV  7 billing date         today
//   SYSDEFW  8 date of service      today
//   SYSDEFZ  9 (nine characters)    nine blanks
//
// A missing file gives the values on the right. A damaged file (truncated,
// not a variable file, a variable of the wrong type) gives them too, after
// an "Alert" naming the file; the next ZQIDEF writes a sound file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/expr.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::shell {

struct UserDefaults {
    std::string state = "  ";           // SYSDEFP
    std::string areaCode = "   ";       // SYSDEFQ
    std::string placeOfService = "D";   // SYSDEFR
    std::string typeOfService = "B";    // SYSDEFS
    std::string relatedTo = "B";        // SYSDEFT
    platform::Date startDate;           // SYSDEFU
    platform::Date billingDate;         // SYSDEFV
    platform::Date serviceDate;         // SYSDEFW
    std::string nine = "         ";     // SYSDEFZ
};

// The built-in values (dates today).
UserDefaults builtInUserDefaults();
// The defaults of a system, read once (built-in values for a missing or
// damaged file; a damaged file shows one "Alert").
UserDefaults readUserDefaults(platform::Session& s, std::string_view systemId);

// SETDEF: default n (1..9, table above) of the system's defaults file, read
// from the file on every call; Nil for any other n.
platform::Value SETDEF(platform::Session& s, std::string_view systemId, int n);

// ZQIDEF: at the start of both programs. Writes the file anew: SYSDEFA ..
// SYSDEFO fixed, SYSDEFP .. SYSDEFU from the file (or built in), SYSDEFV and
// SYSDEFW today. A file that cannot be written gives an "Alert".
void ZQIDEF(platform::Session& s, std::string_view systemId, std::string_view version);

// GEN01600: saves the "User Defaults" dialog. The three texts become letters
// through their code tables (mode "U"); the file is written whole.
void GEN01600(platform::Session& s, std::string_view systemId, const platform::Date& startDate,
              const platform::Date& billingDate, const platform::Date& serviceDate,
              std::string_view state, std::string_view areaCode, std::string_view placeOfServiceText,
              std::string_view typeOfServiceText, std::string_view relatedToText);

// "Exit" of the "User Defaults" dialog: does nothing.
void CTL01600A();

// What the "User Defaults" dialog (CTLD01600) shows: the eight defaults,
// the three letters as texts (mode "C") and their pick lists (mode "D").
// Labels, in order: "      Start Date :", "    Billing Date :",
// " Date of Service :", "           State :", "       Area Code :",
// "Place of Service :", " Type of Service :", "      Related To :".
struct UserDefaultsForm {
    platform::Date startDate, billingDate, serviceDate;
    std::string state, areaCode;
    std::string placeOfService, typeOfService, relatedTo;   // texts
    std::vector<std::string> placeOfServiceList, typeOfServiceList, relatedToList;
};
UserDefaultsForm userDefaultsForm(platform::Session& s, std::string_view systemId);
// "Save": writes the form through GEN01600.
void saveUserDefaultsForm(platform::Session& s, std::string_view systemId, const UserDefaultsForm& f);

}  // namespace zq::shell
