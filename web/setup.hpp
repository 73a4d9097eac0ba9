// The set-up side of the web interface: the recorded server choice
// (server.xml), the base pages of a site, the page functions the pages'
// placeholders call, the folder check and small text helpers.
#pragma once
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace zq::web {

namespace fs = std::filesystem;

// The date line "Thursday, December 17 2026" (month names as the system
// spells them, "Febuary " included) and the time line "02:05:09 PM".
std::string dateLine(const std::tm& t);
std::string timeLine(const std::tm& t);
std::tm localNow();

// Page functions for placeholders: the date line and the time line of now.
std::string CTL45400A();
std::string CTL45400B();

// Writes the server choice into folder/server.xml. No letter writes
// nothing. When the file does not record STATUS "SERVER", it is written with
// STATUS "SERVER" and SERVER_TYPE "ZQWEBSERVER" (A) or "APACHE_2.0" (B; no
// type for other letters); otherwise with STATUS "WINDOWS": the calls
// alternate. DATE and TIME are always added. Returns the debug text ("This
// program will end now. ...") for the first form, else "".
std::string writeServerChoice(const fs::path& folder, std::string_view letter);
// 1 for STATUS "SERVER" with type "ZQWEBSERVER", 2 with "APACHE_2.0", else `dflt`.
int readServerChoice(const fs::path& folder, int dflt);

// Writes index.htm and results.htm into the page folder; returns
// name + " Started.".
std::string writeBasePages(std::string_view name, const fs::path& pageFolder);

// "Data Subdirectory Present : " + folder when it exists, else it is created:
// "Created Subdirectory : " or "Created Subdirectory Failure : " + folder;
// followed by `eol`.
std::string folderCheck(const fs::path& folder, std::string_view eol);

// "\" to "/".
std::string forwardSlashes(std::string_view path);
// A hexadecimal text (an optional leading "-") as a number; 0 for nothing valid.
long hexToNumber(std::string_view text);

}  // namespace zq::web
