// The program version and the data directory's version.xml.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zq::database {

// The version text both programs carry (with its leading blank).
inline constexpr std::string_view kProgramVersion = " 1.18H-20";

// The value of a tag in tagged text (all occurrences joined; tags compared
// without case); empty when absent.
std::string tagValue(std::string_view text, std::string_view tag);

// version.xml as written: CR LF lines, the version and the program code.
std::string versionXmlText(std::string_view version, std::string_view programCode);
// Writes version.xml in `dir` whole and in one step.
void writeVersionXml(const std::filesystem::path& dir, std::string_view programCode,
                     std::string_view version = kProgramVersion);
// The version recorded in `dir`'s version.xml; empty when the file is
// missing or unreadable.
std::string readDataVersion(const std::filesystem::path& dir);

// Orders two version texts ("1.18H-20": release 1, level 18, letter H,
// build 20; blanks around are ignored). nullopt when either is not of that
// form.
std::optional<int> compareVersions(std::string_view a, std::string_view b);

}  // namespace zq::database
