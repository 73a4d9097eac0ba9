// The field lists of the X12 data export: the default lists per set (name,
// title, width, level, type), the built-in 837 professional list, and the
// map files users keep per set in the data folder (XML and CSV forms), with
// the map log zqmap.log that records what each load found.
//
//     std::string log;
//     auto defaults = x12in::CTL39404C("835", "", true, &log);
//     auto names = x12in::CTL39404J(dataDir, "835", "", mapOption, defaults, log);
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::x12in {

struct ExportField {
    std::string name, title, width, level, type;   // level "H" claim, "T" total; type "C" text, "$" amount
    bool operator==(const ExportField&) const = default;
};

// The built-in 837 professional list (164 names).
const std::vector<std::string>& professionalList837();

// CTL39404C: the default list of a set ("837" by claim type, "835", "277",
// "271"); appends "Maptype = ..." to `mapLog`. An 837 of another claim
// type gives the single row {"ERROR", "Error", "35", "H", "C"} and
// `claimTypeError` is set.
std::vector<ExportField> CTL39404C(std::string_view setType, std::string_view claimType, bool shortForm,
                                   std::string* mapLog = nullptr, bool* claimTypeError = nullptr);

// CTL39404U: the rows of `names` found in the default list (exact name).
std::vector<ExportField> CTL39404U(const std::vector<std::string>& names, const std::vector<ExportField>& defaults);

// CTL39404W: the field dictionary's row of each name (the names of the 835
// and 837 field tables), an empty row for a name outside it.
std::vector<ExportField> CTL39404W(const std::vector<std::string>& names);

// The map file names of a set ("" where the set has none).
std::string xmlMapName(std::string_view setType, std::string_view claimType);
std::string csvMapName(std::string_view setType, std::string_view claimType);

// Map file texts: the names between each <FIELD> and the next </FIELD>
// (tags in any case); the CSV form's comma-separated names (CR and
// character 11 skipped).
std::vector<std::string> readXmlMap(std::string_view text);
std::vector<std::string> readCsvMap(std::string_view text);
std::string xmlMapText(const std::vector<std::string>& names);

// CTL39404J: the names to export. `mapOption` is the MAP= file of the
// option words ("" none). What the load found is appended to `mapLog`
// (the caller writes it to zqmap.log).
std::vector<std::string> CTL39404J(const std::filesystem::path& dataDir, std::string_view setType,
                                   std::string_view claimType, std::string_view mapOption,
                                   const std::vector<ExportField>& defaults, std::string& mapLog);

// CTL39404K: writes the XML map of the non-empty names (837 by claim type
// and 835 only; false: nothing written). The caller asks before an
// existing file is replaced. CTL39404L erases it.
bool CTL39404K(const std::filesystem::path& dataDir, std::string_view setType,
               const std::vector<std::string>& names, std::string_view claimType);
void CTL39404L(const std::filesystem::path& dataDir, std::string_view setType, std::string_view claimType);

// Appends `text` to zqmap.log in `dataDir`.
void appendMapLog(const std::filesystem::path& dataDir, std::string_view text);

}  // namespace zq::x12in
