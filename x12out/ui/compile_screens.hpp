// The screens of the X12 837 compile on the GUI kit (session.kit): the
// "ANSI X12 837" dialog of screen 213 (run mode 0) and its progress dialog
// (run mode 1), the "Transmission Script Editor" and the "X12 837 Print"
// dialog with its 80-column segment dump.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "x12out/control.hpp"
#include "x12out/family.hpp"

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; }

namespace zq::x12out {

// CTLD21300 with a display: run mode 0 opens the interactive dialog (its
// buttons decide the navigation code), run mode 1 a small dialog with the
// meter and the status line while the worker runs; run mode 2, and any
// mode without a kit, is the head of x12out/control.hpp.
std::string CTLD21300(platform::Session& s, const HeadCall& call, platform::gui::Kit& kit);

// CTLD21304 "Transmission Script Editor": the template lines of `key` in a
// multi-line entry, with the carrier id and name under it. "Save" stores the
// edited lines (UPD21304) and writes them to <first 8 of the key>.txt in the
// data directory; "Run Script" does the same and starts the communications
// program (`call.comm`) with that text file; "Exit" leaves.
void CTLD21304(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call);
// The editor of a family: the same dialog, storing through the family's own
// companions. The members' entry points follow.
void scriptEditor(platform::Session& s, const Family& family, std::string_view key, std::string_view carrier,
                  std::string_view name, const HeadCall& call);
void CTLD43904(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call);   // 835
void CTLD42504(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call);   // 270
void CTLD42604(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call);   // 271
void CTLD43704(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call);   // 276
void CTLD43804(platform::Session& s, std::string_view key, std::string_view carrier, std::string_view name,
               const HeadCall& call);   // 277

// The 80-column segment dump of an interchange, page by page: the page
// header, the segments cut into lines of at most 80 characters (a segment
// terminator always ends a line), each "<" + running number + "> ", a line
// of 80 "-" after each segment, 50 lines a page.
// The texts name the family's dialog ("ANSI X12 837 File Printing ...").
std::vector<std::vector<std::string>> segmentDump(std::string_view x12, std::string_view batchLabel,
                                                  std::string_view carrierName, std::string_view date,
                                                  std::string_view time, const Family& family = claimFamily());
// The page header of the dump (page numbers from 1).
std::vector<std::string> dumpPageHeader(std::string_view batchLabel, std::string_view carrierName, size_t page,
                                        std::string_view date, std::string_view time,
                                        const Family& family = claimFamily());

// CTLD21303 "X12 837 Print" (only when the data file exists): "Printer
// Setup", "Print 80 Column Segment Dump" (CTLD21307, on the default
// printer) and "Exit".
void CTLD21303(platform::Session& s, const std::filesystem::path& dataFile, std::string_view batch,
               std::string_view carrierName);
// The print dialog of a family ("X12 837 Print" for the 837 and the 835,
// which shows the 837's texts).
void printDialog(platform::Session& s, const Family& family, const std::filesystem::path& dataFile,
                 std::string_view batch, std::string_view carrierName);

// The 835 member's print dialog, dump and page header, which nothing in
// the programs calls: the 837's under the 835's names.
void CTLD43903(platform::Session& s, const std::filesystem::path& dataFile, std::string_view batch,
               std::string_view carrierName);
std::vector<std::vector<std::string>> CTLD43907(std::string_view x12, std::string_view batchLabel,
                                                std::string_view carrierName, std::string_view date,
                                                std::string_view time);
std::vector<std::string> CTLD43908(std::string_view batchLabel, std::string_view carrierName, size_t page,
                                   std::string_view date, std::string_view time);

}  // namespace zq::x12out
