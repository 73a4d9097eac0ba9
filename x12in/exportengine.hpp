// CTL39404G: the X12 data export engine. A loaded 837, 835, 277 or 271 is
// written one record per claim (or item) with the values of the chosen
// names, each read through the set's named-field accessors.
//
//     x12in::ExportJob job{.target = 'A', .setType = "835", .a = segs, .index = idx,
//                          .kind = x12in::ItemKind::Set, .names = names, .params = params,
//                          .dataDir = dir};
//     x12in::ExportOutcome r = x12in::CTL39404G(job);
//
// Every output is written to a temporary file beside its target and moved
// over it in one step at the end: a refused or failed export leaves no
// file that looks complete.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "x12in/exportfields.hpp"
#include "x12in/fields837.hpp"
#include "x12in/segments.hpp"

namespace zq::codes { class CodeTexts; }
namespace zq::platform { class Session; }

namespace zq::x12in {

// The export lines of zq.ini (the whole file, one line at a time).
struct ExportOptions {
    std::string letters = std::string(12, ' ');   // the 12-letter option string ('X' on)
    bool dropEmpty = false;                        // XML=DROPEMPTYFIELDS
    bool debug = false;                            // DEBUG=ON
    int dbfFieldCount = 255;
    long maxFieldCount = 999999;
    std::string xmlEncoding = "ISO-8859-1";
};
ExportOptions readExportOptions(std::string_view zqIni, bool oneBillingProvider);

// CTL39404AA: a filter value against a field value. "#" start ":" length
// ":" text compares a slice ignoring case; ">" and "<" compare as text;
// anything else is trimmed, upper-cased equality. `plainOnly` (the "SL"
// rows) uses equality for every value.
bool CTL39404AA(std::string_view filter, std::string_view value, bool plainOnly = false);

// A name an XML element may carry.
bool isXmlName(std::string_view name);

struct ExportJob {
    char target = 'A';                 // 'A' CSV, 'B' XML, 'C' DBF, 'D' ODBC, 'E' 835
    std::string setType;               // "837", "835", "277", "271"
    const SegmentArray& a;
    const ItemIndex& index;
    ItemKind kind = ItemKind::Set;
    std::vector<std::string> names;    // the chosen names
    std::vector<ExportField> defaults; // the set's default list (DBF, fixed layout)
    bool header = false;               // "HO"
    std::vector<std::string> params;   // parse parameters (type, source, folder, options, file)
    std::filesystem::path dataDir;     // zq.ini, separate.dat, temp.log
    std::filesystem::path output;      // "" : from the parse parameters
    std::vector<UdfField> udf;
    const codes::CodeTexts* texts = nullptr;
    platform::Session* session = nullptr;   // the DBF target's tables
    std::string odbcTarget;            // 'D': data source ":" table ("" : the destination file entry)
    int mode = 109;                    // the viewer's mode (the debug log's XFunction)
};

struct ExportOutcome {
    bool written = false;              // a file was created
    std::filesystem::path file;
    int records = 0;
    std::string message;               // why nothing was written ("" when written)
    std::string batchText;             // the viewer's batch line
};

// The output file of a batch export: the destination file name + "." +
// extension in the destination folder (when it exists, else `dataDir`);
// "MF": the folder entry is the complete name; "MN": no extension added.
std::filesystem::path exportOutputPath(const std::vector<std::string>& params, const std::filesystem::path& dataDir,
                                       std::string_view extension);

ExportOutcome CTL39404G(const ExportJob& job);

// CTLD47801I: the export hook. For a parameter entry it answers the number
// of ODBC targets (query 0) and, for target k, its data source (11), table
// (12) and field list (1). This build has no hook: every answer is empty,
// and an ODBC export that needs one stops with a message.
std::vector<std::string> CTLD47801I(std::string_view entry, int query, int target);

// The ODBC target "data source:table": the data source, and the table with
// every "." dropped. False when either part is missing.
bool splitOdbcTarget(std::string_view target, std::string& dataSource, std::string& table);

// The record key of the n-th row ("RECID" + at least six digits).
std::string recordKey(long n);

}  // namespace zq::x12in
