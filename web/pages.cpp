/*
 * Builds whole HTML pages for simple commands and delivers them as a string, as a written file or
 * as the reply to a request file. A command is matched to a page number, the number picks the
 * content, and the frame sets that content beside the menu column between a shared opening and
 * closing. The page context is handed down with the account, link target and fragment folder;
 * nothing is kept between calls.
 */
#include "web/pages.hpp"

#include <array>
#include <system_error>

#include "claims/patients.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/dates.hpp"
#include "shell/tagged.hpp"
#include "web/face.hpp"

namespace zq::web {

namespace {

constexpr std::string_view kEol = "\r\n";

// -1 marks a character that is no hexadecimal digit, so test both results before combining them.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An empty folder, a missing file and a failed read all give an empty string, so a page is still
// built without its header or footer.
std::string fragment(const PageContext& c, const char* name) {
    if (c.siteFolder.empty()) return {};
    const fs::path p = c.siteFolder / name;
    if (!platform::isFile(p)) return {};
    try {
        return platform::readFile(p);
    } catch (...) {
        return {};
    }
}

// With script "index.htm", command "files" and account "U01" the target is
// "index.htm?command:files:U01". The account is escaped here, but command and caption go in as
// they are, so pass fixed text for them.
std::string link(const PageContext& c, std::string_view command, std::string_view caption) {
    return "<A HREF=\"" + c.script + "?command:" + std::string(command) + ":" + htmlEscape(c.account) + "\">[" +
           std::string(caption) + "]</A><BR>";
}

std::string opening(const PageContext& c, std::string_view pageTitle) {
    const std::string title = ZQTITLE(c.modelCode) + "  (" + std::string(pageTitle) + ")";
    std::string out = fragment(c, "header.dat");
    for (const std::string& l : {std::string("<HTML>"), std::string("<HEAD>"), "<TITLE>" + title + "</TITLE>",
                                 std::string("</HEAD>"), std::string("<BODY BGCOLOR=\"ffffff\">"),
                                 "<H3>" + title + "</H3>", std::string("<HR>")})
        out += l + std::string(kEol);
    return out;
}

std::string closing(const PageContext& c) {
    std::string out = "<HR>" + std::string(kEol) + fragment(c, "footer.dat");
    for (const char* l : {"<P>", "</BODY>", "</HTML>"}) out += std::string(l) + std::string(kEol);
    return out;
}

std::string menuColumn(const PageContext& c) {
    std::string out = "<CENTER>" + std::string(kEol);
    if (c.testAccount) out += "<A HREF=\"testmenu.pl\">[Test Account Main Menu]</A><BR>" + std::string(kEol);
    out += link(c, "mainmenu", "Main Menu") + std::string(kEol);
    out += link(c, "entries", "Entries") + std::string(kEol);
    out += link(c, "files", "Files") + std::string(kEol);
    out += link(c, "utilities", "Utilities") + std::string(kEol);
    out += "<A HREF=\"" + c.script + "?logout:" + htmlEscape(c.account) + "\">[Logout]</A><BR>" + std::string(kEol);
    out += "<SMALL><I>" + std::string(kEol) + "</CENTER></I></SMALL>" + std::string(kEol);
    return out;
}

struct Link {
    const char* caption;
    const char* command;
};

// A page of the menu column and a content column (with a spacer column on
// the lists of links).
std::string framed(const PageContext& c, std::string_view title, const std::string& content, bool spacer) {
    std::string out = opening(c, title);
    out += "<TABLE><TR><TD WIDTH=200 VALIGN=TOP>" + std::string(kEol) + menuColumn(c) + "</TD>" + std::string(kEol);
    if (spacer) out += "<TD WIDTH=50></TD>" + std::string(kEol);
    out += "<TD WIDTH=600 VALIGN=TOP>" + std::string(kEol) + content + "</TD></TR></TABLE>" + std::string(kEol);
    return out + closing(c);
}

std::string linkList(const PageContext& c, std::initializer_list<Link> links) {
    std::string out;
    for (const Link& l : links) out += link(c, l.command, l.caption) + std::string(kEol);
    return out;
}

}  // namespace

std::string urlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An incomplete or malformed escape is copied as it stands: "%4" stays "%4", while "%41"
        // gives "A" (4 * 16 + 1 = 65).
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

std::string pageOpening(const PageContext& c, std::string_view pageTitle) { return opening(c, pageTitle); }
std::string pageClosing(const PageContext& c) { return closing(c); }

int simplePageNumber(std::string_view command) {
    static constexpr std::array<std::pair<std::string_view, int>, 5> kPages = {{
        {"mainmenu", 101}, {"entries", 102}, {"files", 103}, {"utilities", 104}, {"patientaccounts", 200},
    }};
    // The first prefix that fits wins. None of these names begins with another, so their order is
    // free; a new name that extends an old one would have to stand ahead of it.
    for (const auto& [name, page] : kPages)
        if (command.starts_with(name)) return page;
    return 999;
}

std::string timeoutPage(const PageContext& c) {
    std::string out;
    for (const std::string& l :
         {std::string("<HTML>"), std::string("<HEAD>"), std::string("<TITLE>Tarn Software, Inc. 999 Timeout</TITLE>"),
          std::string("<META HTTP-EQUIV=REFRESH CONTENT=\"1;URL=interface.pl?command:mainmenu\">"),
          std::string("</HEAD>"), std::string("<BODY BGCOLOR=\"ffffff\">"), std::string("<H3>999 Timeout Error</H3>"),
          "<A HREF=\"" + c.script + "?command:mainmenu\"> - Main Menu</A>", std::string("</BODY>"),
          std::string("</HTML>")})
        out += l + std::string(kEol);
    return out;
}

// No session, no persons and an exception all give the same line of text, so the caller can put
// the result into a page without a check.
std::string patientAccountList(const PageContext& c, std::string_view command, std::string_view parameter) {
    if (!c.session) return "<P>There are no patient accounts.</P>" + std::string(kEol);
    // Order 1 needs no test of its own: "patientaccountsbysid" and plain "patientaccounts" both
    // keep it.
    int order = 1;
    if (command.starts_with("patientaccountsbyname")) order = 2;
    else if (command.starts_with("patientaccountsbyssn")) order = 3;
    else if (command.starts_with("patientaccountsbyaltid")) order = 4;
    const size_t colon = parameter.rfind(':');
    const std::string_view pageText = colon == std::string_view::npos ? std::string_view{} : parameter.substr(colon + 1);
    long page = 0;
    // A character that is no digit sends the list back to page 0. The size test stops the loop
    // before `long` can overflow: page is at most 1000000 ahead of a further digit, so it never
    // passes 10000009.
    for (char ch : pageText) {
        if (ch < '0' || ch > '9' || page > 1000000) {
            page = 0;
            break;
        }
        page = page * 10 + (ch - '0');
    }
    claims::PageLinks links;
    links.requestKey = c.account;
    links.address = c.script;
    links.lineBreak = std::string(kEol);
    try {
        const long persons = claims::CTL02800D(*c.session, kPatientRowsPerPage, order, 1);
        if (persons <= 0) return "<P>There are no patient accounts.</P>" + std::string(kEol);
        // Every person is on a page: the last page may be short.
        const long pages = (persons + kPatientRowsPerPage - 1) / kPatientRowsPerPage;
        // With 41 persons and 20 rows the sum above gives (41 + 19) / 20 = 3 pages, numbered 0 to
        // 2, so a request for page 3 shows page 0.
        if (page >= pages) page = 0;
        return claims::CTL02800A(*c.session, links, order, std::to_string(page), kPatientRowsPerPage) + "<HR>" +
               std::string(kEol) + claims::CTL02800B(links, static_cast<int>(page), static_cast<int>(pages), order);
    } catch (const std::exception&) {
        return "<P>There are no patient accounts.</P>" + std::string(kEol);
    }
}

std::string simplePage(const PageContext& c, std::string_view command, std::string_view parameter) {
    switch (simplePageNumber(command)) {
        case 101:
            return framed(c, "Main Menu", "<HR>" + std::string(kEol), false);
        case 102:
            return framed(c, "Entries",
                          linkList(c, {{"Patient Accounts", "patientaccounts"},
                                       {"Carrier Batch Processing", "carrierbatchprocessing"},
                                       {"Clearing Service Batch Processing", "clearingservicebatchprocessing"},
                                       {"X12 Que Processing", "x12queprocessing"},
                                       {"Suspened Inquiry", "suspendedinquiry"},
                                       {"Basic Reporting", "basicreporting"}}),
                          true);
        case 103:
            return framed(c, "Files",
                          linkList(c, {{"Clearing Service", "clearingservice"},
                                       {"Insurance Carrier", "insurancecarrier"},
                                       {"Diagnosis Codes", "diagnosiscodes"},
                                       {"Procedure Codes", "procedurecodes"},
                                       {"Modifier Codes", "modiifiercodes"},
                                       {"Referring Source", "referringsource"},
                                       {"Provider Data", "providerdata"},
                                       {"Institution Data", "institutiondata"}}),
                          true);
        case 104:
            return framed(c, "Utilities", linkList(c, {{"X12 Viewer", "x12viewer"}}), false);
        // Commands such as "patientaccountsbyname" share this number, so the whole command is
        // passed on and the list reads the order from its ending.
        case 200:
            return framed(c, "Main Menu", patientAccountList(c, command, parameter), false);
        default:
            return timeoutPage(c);
    }
}

std::string queryCommand(std::string_view query) {
    const size_t a = query.find(':');
    if (a == std::string_view::npos) return {};
    const size_t b = query.find(':', a + 1);
    // For "command:files:U01", a is 7 and b is 13, so 13 - 7 - 1 = 5 characters are taken; without
    // a second colon the rest of the query is.
    return std::string(query.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
}

std::string queryParameter(std::string_view query) {
    size_t at = 0;
    // Each round leaves `at` just after a colon. Fewer than three colons give an empty string, and
    // later ones stay part of the result.
    for (int n = 0; n < 3; ++n) {
        at = query.find(':', at);
        if (at == std::string_view::npos) return {};
        ++at;
    }
    return std::string(query.substr(at));
}

bool queryPage(std::string_view query, PageContext c, const fs::path& output) {
    c.script = "index.htm";
    try {
        platform::writeFileAtomic(output, simplePage(c, queryCommand(query), queryParameter(query)));
    } catch (...) {
        return false;
    }
    return true;
}

bool simpleExchange(const fs::path& cgiFolder, const PageContext& c) {
    const fs::path request = cgiFolder / "request.dat", reply = cgiFolder / "reply.dat";
    if (!platform::isFile(request)) return false;
    std::string text;
    try {
        text = platform::readFile(request);
    } catch (...) {
        // The request is left in place here, so a later call can try it again.
        return false;
    }
    std::error_code ec;
    // Deleted before the page is built, so a page that fails is not tried again on the next call.
    fs::remove(request, ec);
    if (fs::exists(reply, ec)) return true;   // a reply is still waiting: this request gets none
    const std::string command = shell::VTX_0001A(text, "COMMAND");
    try {
        platform::writeFileAtomic(reply, simplePage(c, command, shell::VTX_0001A(text, "PARAMETER")));
    } catch (...) {
    }
    // True even when the write above failed: it reports a request taken, not a reply written.
    return true;
}

}  // namespace zq::web
