// The database output export: the claim lines of one batch written into a
// table file whose name and columns the data directory's zq.dbo defines.
//
// zq.dbo (lines trimmed and upper-cased):
//     [CONFIG]
//     DATAFILE=EXPORT.DBF          the output table (last line wins)
//     [FIELDS]
//     =01,PROVNAME,C,48            label "=" suffix "," item "," type "," width
//     =02,PROCAMT1,N,11
// Each field line makes the column "FIELD" + suffix. One record is written
// for every batch-line row of every invoice of every carrier of the batch.
//
// Where this export is stricter than the definition file allows:
//   - the output stays inside the data directory and may not be one of the
//     system's own tables (qdbNNN, vtxNNN and the conversion work tables);
//   - a numeric column of an amount item (PROCAMT1, ALLOWEDAMT, PAIDAMT)
//     keeps two decimals, so 125.50 is stored as 125.50;
//   - widths are held to what the table format takes (C 1-254, N 1-20), a
//     date column is 8 wide and a logical column 1 wide;
//   - a column name that repeats an earlier one is dropped (with an Alert).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/keyfile.hpp"
#include "translator/steps.hpp"

namespace zq::platform { class Session; class Table; }

namespace zq::translator {

// One entry of the field table.
struct DboField {
    std::string item;
    std::string suffix;
    std::string type;
    std::string width;
    std::string value;
};

// The field section of zq.dbo (lines read 80 characters wide): at most
// 1,000 entries in file order.
std::vector<DboField> CTL44302(const shell::KeyFile& lines);
// The entries the export uses: from the first up to the first unnamed one,
// at most 999.
int CTL44302A(const std::vector<DboField>& fields);
// A configuration key by number: 1 DATAFILE=, 2 FILETYPE=, 3 DEBUG= ("1"
// when "ON" follows the key, else "0"), 4 SKIP= or BREAK=. The last line
// wins; "" when absent.
std::string CTL44302B(const shell::KeyFile& lines, int n);

// The value of one item for one line key (invoice id 10 + carrier id 8 +
// line key 4) of the batch.
std::string CTL44302D(platform::Session& s, std::string_view item, std::string_view lineKey,
                      std::string_view batchId);

// The line keys of a batch in the export's order.
std::vector<std::string> batchLineKeys(platform::Session& s, std::string_view batchId);

// The meter of the export dialog: the whole-number percentage.
int CTL443(size_t done, size_t total);

// The export of one batch from the data directory's zq.dbo. `meter` gets
// the percentage after every record. False when the output table was not
// written (the definition is missing or unusable, the table refused); the
// reason is alerted.
bool CTLD44300A(platform::Session& s, const std::filesystem::path& dataDir, std::string_view batchId,
                const std::function<void(int)>& meter = {});

// The export screen. Mode 1 (the command-file run): with a display the small
// "Database Output" dialog runs the export from its start-up block and
// closes itself; without one the export just runs. Mode 0: the larger
// dialog with "Compile Database Output" and "Exit" (a display is needed).
// Returns the navigation code with 443 as the from-screen.
std::string CTLD44300(const StepContext& ctx, int mode, std::string_view navigation = "000000000");

}  // namespace zq::translator
