// The table listings as text: the list builder's lines of a member and the
// printed pages around them (header lines, "=" rules, 54 line slots that take
// up to 53 lines, "Continued." or the end line), one design for every member.
#pragma once
#include <string>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::forms {

struct ListingPageHead {
    std::string title;                    // "Diagnosis Code Database Listing"
    int titleColumn = 52;                 // 60 for the patient listing
    std::string orderName;                // "Code"
    std::string heading;                  // the order's column heading
    std::string date;                     // today as printed
    std::string endLine;                  // the last page's last line; "" for 91 blanks + "End of " + title
};

// The pages, each a list of text lines in print order: header 1-3, rule,
// 54 slots, rule, "Continued." / end line. An empty list is one page.
std::vector<std::vector<std::string>> listingPages(const std::vector<std::string>& lines, const ListingPageHead& h);

// The list builder of the code listings: diagnosis codes (qdb080) and
// procedure codes (qdb090) in order 1 (code) or 2 (description); `switches`
// the 16 field letters ("A" on). An empty table gives "Empty Database".
std::vector<std::string> diagnosisListing(platform::Session& s, int order);
std::vector<std::string> procedureListing(platform::Session& s, int order, const std::string& switches);

// The other list builders, each in order 1 or 2 (patients 1-4) with the
// field switches: carriers (qdb100), modifier codes (qdb170, always in its
// key order), referring sources (qdb320, with their insurance ids from
// qdb020) and patients (qdb040).
std::vector<std::string> carrierListing(platform::Session& s, int order, const std::string& switches);
std::vector<std::string> modifierListing(platform::Session& s, int order, const std::string& switches);
std::vector<std::string> referringListing(platform::Session& s, int order, const std::string& switches);
std::vector<std::string> patientListing(platform::Session& s, int order, const std::string& switches);

// One listing as the dialogs offer it: its title, sort dialog, orders and
// field switches, and its list builder.
struct ListingOrder {
    std::string button;                   // the sort dialog's label ("ID")
    std::string name;                     // "Sorted by : " + name
    std::string heading;                  // header line 3
};
struct ListingMember {
    std::string title;                    // "Insurance Carrier Database Listing"
    std::string shortName;                // "Insurance Carrier Listing"
    std::string sortTitle;                // "Sort Insurance Carriers"
    int titleColumn = 52;
    std::vector<ListingOrder> orders;     // order k + 1
    std::vector<std::string> switches;    // the shown names of field switches 1-5
    std::vector<std::string> (*build)(platform::Session&, int order, const std::string& switches) = nullptr;
};
enum class Listing { Carriers, Diagnoses, Procedures, Modifiers, Referring, Patients };
const ListingMember& listingMember(Listing which);

}  // namespace zq::forms
