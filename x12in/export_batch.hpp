// The export dialog's batch path (viewer mode 109, CTLD39404 without a
// dialog): the export type of the parse parameters picks the target.
//
//     if (mode == kExport) return exportBatch(sv, "835", "835");
//
// Types and targets: "CSV" A, "XML" B, "DBF" C, "ODBC" D, "835" E, "ACU" F.
// Targets A-E write the export engine's files or ODBC rows; target F hands
// the loaded selection to the X12 posting of the conversion that started
// the run (ViewerCall::posting). Another type exports nothing and says so.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "x12in/exportengine.hpp"
#include "x12in/viewer.hpp"

namespace zq::x12in {

// The target letter of an export type ('\0' for none).
char exportTarget(std::string_view type);

// The export of the view's selection to `target` with the chosen names
// (an 837 also takes the user-defined fields of zq.ini).
ExportJob exportJob(SetView& sv, char target, std::string_view setType, std::vector<std::string> names,
                    std::vector<ExportField> defaults, bool header, const std::filesystem::path& dataDir);

// The batch text: " Export Type : " + claim type and " Export To : " +
// export type (each ending in "<BR>"), then what the target returned.
std::string exportBatch(SetView& sv, std::string_view setType, std::string_view claimType);

}  // namespace zq::x12in
