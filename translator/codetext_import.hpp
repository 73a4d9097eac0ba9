// The import of a published code list's texts into the data directory's
// code-text file (codes/refs/codetexts.hpp): the CSV file that the list's
// maintainers publish, one code a row, becomes "LIST|CODE|TEXT" lines of
// codetext.txt. Started as
//
//   zqk4m520 --import-code-texts DIR LIST FILE.csv
//
// The CSV (RFC 4180: "," between fields, fields in double quotes may hold
// commas, quotes written twice and line breaks) has a header row naming its
// columns: the code is the column whose title is "Code" or ends in " Code"
// ("Reason Code"), the text the first other column whose title holds
// "Description", "Definition", "Text" or "Name" (else the column after the
// code). Without such a header the first row is data, the code in column 1
// and the text in column 2. A text's line breaks and tabs become blanks. A
// file in UTF-8 (with or without its byte-order mark) is stored in
// Windows-1252, as every text file of the system.
//
// The file is rewritten whole in one step: the list's lines for the codes
// imported are replaced, every other line (other lists, comments, codes the
// CSV does not hold) is kept as it was.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::translator {

struct CodeTextImport {
    int imported = 0;                     // codes written
    std::vector<std::string> problems;    // rows left out, "FILE row N: ..."
    std::string error;                    // nothing was written, and why
    bool ok() const { return error.empty() && imported > 0; }
};

// `list` must be one of codes::codeTextLists() ("CARC", "RARC", "837 SBR09" ...).
CodeTextImport importCodeTexts(const std::filesystem::path& dataDir, std::string_view list,
                               const std::filesystem::path& csv);

}  // namespace zq::translator
