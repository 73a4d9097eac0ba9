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
};

// The pages, each a list of text lines in print order: header 1-3, rule,
// 54 slots, rule, "Continued." / end line. An empty list is one page.
std::vector<std::vector<std::string>> listingPages(const std::vector<std::string>& lines, const ListingPageHead& h);

// The list builder of the code listings: diagnosis codes (qdb080) and
// procedure codes (qdb090) in order 1 (code) or 2 (description); `switches`
// the 16 field letters ("A" on). An empty table gives "Empty Database".
std::vector<std::string> diagnosisListing(platform::Session& s, int order);
std::vector<std::string> procedureListing(platform::Session& s, int order, const std::string& switches);

}  // namespace zq::forms
