// The carrier reconciliation report on the GUI kit: its dialog, the "Sort
// Order" and "Report Type" choosers, and the print run (the listings'
// printing and preview).
#pragma once
#include <string>
#include <string_view>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::forms::ui {

// Builds the lines (sort letter, type letter, dates of service from `start`
// to `end`) and prints them, `preview` instead when asked; `pdfFile` prints
// into that file. "Complete", "ERROR PLEN=0" when the printer's page height
// reads 0, or "ERROR " + why when the lines could not be built.
std::string CTLD41501(platform::Session& s, std::string_view sort, std::string_view type, const platform::Date& start,
                      const platform::Date& end, bool preview, const std::string& pdfFile = {});

// The choosers: the letter chosen, or `letter` when the user leaves with
// "Exit".
std::string CTLD41502(platform::Session& s, std::string_view letter);   // "Sort Order"
std::string CTLD41503(platform::Session& s, std::string_view letter);   // "Report Type"

// "Insurance Carrier Reconciliaition Report": sort order, report type, start
// and end date of service (both today at first), "Preview", "Print",
// "Printer Setup" and "Exit". The default printer is made current first.
// `reportingDate` is taken from the caller and not used by the report.
void CTLD41500(platform::Session& s, const platform::Date& reportingDate);

// The same dialog titled "Date of Service Report", on the printer the
// program already has (no caller opens it).
void dateOfServiceReport(platform::Session& s);

}  // namespace zq::forms::ui
