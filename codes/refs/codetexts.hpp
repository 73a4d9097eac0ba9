// Texts of published code lists that this system ships without texts.
//
// X12 publishes its code lists (claim adjustment reason codes, remittance
// advice remark codes, the element code lists) under copyright; the system
// ships only the codes. An office entitled to the lists saves them in the
// data directory as "codetext.txt", one code a line:
//
//   LIST|CODE|TEXT
//
// LIST names the list ("CARC", "RARC", "837 SBR09", "277 STC01-3" ...; the
// full set is in codes/refs/README.md), CODE is the code exactly as it
// stands in a file, TEXT the rest of the line (it may hold "|"). Blank lines
// and lines starting with ";" are skipped. A later line for the same list
// and code replaces an earlier one.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zq::codes {

// What stands for the description of a listed code that the file does not
// hold: the code and ": no description on file (codetext.txt)".
std::string missingText(std::string_view code);

// The list names the file may hold: "CARC", "RARC", the dictionary's lists
// ("837 SBR09" ...) and "277 STC01-2".
std::vector<std::string> codeTextLists();

class CodeTexts {
public:
    // The file's name in the data directory.
    static constexpr std::string_view fileName = "codetext.txt";

    // Reads `file`. A missing file gives empty texts and no problem; each
    // line that cannot be used is listed in problems() as
    // "codetext.txt line 12: no code" and skipped.
    static CodeTexts load(const std::filesystem::path& file);
    // The file of the data directory `dir`.
    static CodeTexts loadFrom(const std::filesystem::path& dir);
    // From text (tests, and load()).
    static CodeTexts parse(std::string_view text, std::string_view name = fileName);

    // The text of `code` in `list`; nullptr when none was loaded.
    const std::string* find(std::string_view list, std::string_view code) const;
    // The text, or the code itself when none was loaded.
    std::string textOr(std::string_view list, std::string_view code) const;
    // Every code loaded for `list`, in code order.
    std::vector<std::pair<std::string, std::string>> list(std::string_view list) const;

    bool empty() const { return texts_.empty(); }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::map<std::string, std::map<std::string, std::string>, std::less<>> texts_;
    std::vector<std::string> problems_;
};

}  // namespace zq::codes
