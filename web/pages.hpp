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
};

// "&", "<", ">", '"' and "'" as HTML entities.
using platform::htmlEscape;
// "%" + two hexadecimal digits becomes that character, then every "+" a blank.
std::string urlUnescape(std::string_view text);

// The page number a simple-interface command answers with (a command
// matches when it begins with the name): 101 "mainmenu", 102 "entries",
// 103 "files", 104 "utilities", 200 "patientaccounts", else 999.
int simplePageNumber(std::string_view command);
// The page of a simple-interface command.
std::string simplePage(const PageContext& c, std::string_view command);

// The page frame: header.dat, the head with the product and page title,
// and the closing rule, footer.dat and end.
std::string pageOpening(const PageContext& c, std::string_view pageTitle);
std::string pageClosing(const PageContext& c);

// The timeout page (999).
std::string timeoutPage(const PageContext& c);

// The command of a query: the text between its first and second ":"
// ("command:files:U01" gives "files"); "" without a ":".
std::string queryCommand(std::string_view query);

// The query page: the page of the query's command, built for the script
// "index.htm" and written whole to `output`. False when it could not be
// written.
bool queryPage(std::string_view query, PageContext c, const fs::path& output);

// The simple exchange on a site's cgi folder: when "request.dat" exists, its
// COMMAND is read and the request deleted; when no "reply.dat" is waiting
// the page is written to it. True when a request was taken.
bool simpleExchange(const fs::path& cgiFolder, const PageContext& c);

}  // namespace zq::web
