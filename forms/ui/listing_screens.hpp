// The table listings on the GUI kit: the "Basic Reporting" panel and the six
// listing dialogs (one design), with their sort and field-switch dialogs.
// The lines of a run are kept in memory by the process that prints them.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "forms/listings.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::forms::ui {

// Prints (or previews) a listing in `order` (1-based) with the field
// switches `switches` through the kit's printing; `pdfFile` prints into that
// file instead. "ERROR PLEN=0" when the printer's page height reads 0, else
// "Complete". `status` (optional) gets "Starting", "Sorting", "Printing" /
// "Preparing" and "Complete".
std::string printListing(platform::Session& s, Listing which, int order, const std::string& switches, bool preview,
                         const std::string& pdfFile = {});

// Prints (or previews) text lines on the listing pages of `head` (today's
// date put in when head.date is empty): a status window titled "Printing " /
// "Preview " + `name` shows "Starting", "Sorting" while `build` makes the
// lines (an exception it throws is shown and ends the run, "ERROR " + why),
// then "Printing" / "Preparing" while the print job `jobTitle` runs.
// A character is 1/`columns` of 8 inches wide (`columns` 0: 1/140, narrower
// when a line would run past the 140th place), a line 1/66 of 11 inches
// high. Returns "ERROR PLEN=0" when the printer's page height reads 0, else
// "Complete"; `pdfFile` prints into that file instead of the printer.
std::string printLines(platform::Session& s, const std::string& name, const std::string& jobTitle,
                       const std::function<std::vector<std::string>()>& build, ListingPageHead head, bool preview,
                       const std::string& pdfFile = {}, int columns = 140);

// The sort dialog: the chosen order (1-based), or `current` on "Exit".
int sortDialog(platform::Session& s, Listing which, int current);
// "Select Fields to Include in Listing ": the switches as the user left them.
std::string fieldSwitchDialog(platform::Session& s, Listing which, std::string switches);

// A listing dialog: "Preview" (when "preview.dll" or "prev32.dll" is in the
// program folder), "Print", "Exit", "Printer Setup" and the sort order.
void listingDialog(platform::Session& s, Listing which, const std::filesystem::path& programFolder);
void CTLD32700(platform::Session& s, const std::filesystem::path& programFolder);   // carriers
void CTLD32800(platform::Session& s, const std::filesystem::path& programFolder);   // diagnosis codes
void CTLD32900(platform::Session& s, const std::filesystem::path& programFolder);   // procedure codes
void CTLD33000(platform::Session& s, const std::filesystem::path& programFolder);   // modifier codes
void CTLD33100(platform::Session& s, const std::filesystem::path& programFolder);   // referring sources
void CTLD33600(platform::Session& s, const std::filesystem::path& programFolder);   // patients

// The "Basic Reporting" panel; "Set Reporting Date" keeps the date the
// dialog returns for as long as the panel is open.
void CTLD33301(platform::Session& s, const std::filesystem::path& programFolder, platform::Date reportingDate);

}  // namespace zq::forms::ui
