// The export dialog of the set viewers (CTLD39404): the user picks the
// fields of a loaded 837, 835, 277 or 271 and exports them to CSV, XML,
// DBF or an ODBC table through the export engine, or prints a field
// listing, the field descriptions or the amount totals. In the viewers'
// batch mode the same entry exports without a dialog.
//
//     ui::CTLD39404(sv, 1, 'A', "835");   // "Export Data to CSV"
//     ui::CTLD39404(sv, 2, 'A', "835");   // "Print Field Select"
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "x12in/exportfields.hpp"
#include "x12in/viewer.hpp"

namespace zq::platform::gui { class Kit; }

namespace zq::x12in::ui {

// The dialog's title for a form (1 export, 2 print) and target letter.
std::string exportTitle(int form, char target);

// CTLD39404: form 1 export, 2 print. In batch mode (kExport) the engine's
// batch text; else "" after the dialog.
std::string CTLD39404(SetView& sv, int form, char target, std::string_view setType);

// The viewers' "Export" button: the target (CSV, XML, DBF or ODBC), then
// the export dialog.
void exportButton(SetView& sv, std::string_view setType);

// The data source and table of an ODBC export ("source:table", "" when
// cancelled).
std::string odbcTargetDialog(platform::gui::Kit& kit);

// CTL39404H: the print-out lines of kind 1 "Fields", 2 "Totals" or 3
// "Listing" of the chosen names (an 835 by claim, the other sets by item).
std::vector<std::string> CTL39404H(const SetView& sv, std::string_view setType, const std::vector<std::string>& names,
                                   const std::vector<ExportField>& defaults, int kind);

// The export log export.log of one export started from the dialog: the
// title, the run text of temp.log, the end time, the folder, the map log
// (zqmap.log, then erased) and the debug log. temp.log is erased.
void beginExportLog(const std::filesystem::path& dir, const std::string& model);
void finishExportLog(const std::filesystem::path& dir, const std::string& model);

}  // namespace zq::x12in::ui
