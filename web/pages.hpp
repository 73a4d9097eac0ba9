// The web interface's simple command processor: a browser's command becomes
// a complete HTML page. Pages reach the browser two ways: through the
// request.dat / reply.dat exchange in a site's "cgi" folder (written by a
// CGI script, answered by the poll of the set-up), or from the built-in
// server, which hands over the query of a request ("command:mainmenu:U01").
//
// Every value that came with a request and is put into a page is
// HTML-escaped, so no request can add markup or a merge placeholder ("<<").
#pragma once
#include "platform/text.hpp"
#include <filesystem>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::web {

namespace fs = std::filesystem;

// What a page is built for: the product (model code, for the title), the
// script the links go to ("interface.pl" for CGI, "index.htm" for the
// built-in server), the account that asked, and the site folder that holds
// the page fragments header.dat and footer.dat.
struct PageContext {
    std::string modelCode = "ZQK4M510";
    std::string script = "interface.pl";
    std::string account;
    fs::path siteFolder;
    bool testAccount = false;    // the menu column leads back to the test-account menu
    // The session whose data directory holds the patient file (qdb040) the
    // patient-account pages list; without one they say there is none.
    platform::Session* session = nullptr;
};

// "&", "<", ">", '"' and "'" as HTML entities.
using platform::htmlEscape;
// "%" + two hexadecimal digits becomes that character, then every "+" a blank.
std::string urlUnescape(std::string_view text);

// The page number a simple-interface command answers with (a command
// matches when it begins with the name): 101 "mainmenu", 102 "entries",
// 103 "files", 104 "utilities", 200 "patientaccounts", else 999.
int simplePageNumber(std::string_view command);
// The page of a simple-interface command; `parameter` is what followed the
// command and its empty field ("U01:3": request key and page number).
std::string simplePage(const PageContext& c, std::string_view command, std::string_view parameter = {});

// The patient-account list of the patient file in the session's current
// directory: one page of person links in the order the command names
// ("patientaccountsbysid", "...byname", "...byssn", "...byaltid"; else by
// id), page number = what follows the last ":" of `parameter` (0 first),
// then the links of the pages from there on.
std::string patientAccountList(const PageContext& c, std::string_view command, std::string_view parameter);

// Rows per page of the patient-account list.
inline constexpr int kPatientRowsPerPage = 20;

// The page frame: header.dat, the head with the product and page title,
// and the closing rule, footer.dat and end.
std::string pageOpening(const PageContext& c, std::string_view pageTitle);
std::string pageClosing(const PageContext& c);

// The timeout page (999).
std::string timeoutPage(const PageContext& c);

// The command of a query: the text between its first and second ":"
// ("command:files:U01" gives "files"); "" without a ":".
std::string queryCommand(std::string_view query);
// The parameter of a query: everything after its third ":"
// ("command:patientaccountsbyname::U01:3" gives "U01:3").
std::string queryParameter(std::string_view query);

// The query page: the page of the query's command, built for the script
// "index.htm" and written whole to `output`. False when it could not be
// written.
bool queryPage(std::string_view query, PageContext c, const fs::path& output);

// The simple exchange on a site's cgi folder: when "request.dat" exists, its
// COMMAND and PARAMETER are read and the request deleted; when no "reply.dat" is waiting
// the page is written to it. True when a request was taken.
bool simpleExchange(const fs::path& cgiFolder, const PageContext& c);

}  // namespace zq::web
