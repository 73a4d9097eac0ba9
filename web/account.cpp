/*
 * Answers a web account's requests, which arrive as cgi/request.dat and are answered with an HTML
 * page in cgi/reply.dat. accountExchange takes the request, carries out its action or save, and
 * only then builds the page, so the page shows the result. The command table gives each command a
 * page number for users and another for the administrator (mode 1), and accountPage turns that
 * number into content inside a common frame. Claims and batches are read with the session moved to
 * the account's "database" folder. Separately, a proxy status is kept in two small files.
 */
#include "web/account.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <system_error>
#include <vector>

#include "claims/batch.hpp"
#include "claims/tables.hpp"
#include "codes/lines/status_lines.hpp"
#include "database/ids.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/dates.hpp"
#include "platform/text.hpp"
#include "shell/tagged.hpp"

namespace zq::web {

namespace {

// Many expressions wrap this in std::string because two plain character pointers cannot be joined
// with "+".
constexpr const char* kEol = "\r\n";

// One command of the web address and the page it leads to. Access is decided here:
// accountPageNumber picks the `admin` number in mode 1 and the `user` number otherwise, and 999
// means the command is not offered to that side.
struct Command {
    std::string_view name;
    int user, admin;
    // Gives page 996 instead of the command's own page when the account context is restricted.
    bool restricted;
};
// Commands that act on a file share the number of the page that lists it: a user's
// "deletefileupload" leads to 102, as "uploads" does, so the list is shown again after the
// deletion. An administrator who uses a user's listing command gets page 1, the main menu.
constexpr std::array<Command, 32> kCommands = {{
    {"mainmenu", 101, 1, false},
    {"profile", 102, 2, false},
    {"addaccount", 999, 3, true},
    {"deleteaccount", 999, 8, true},
    {"selectaccount", 999, 4, false},
    {"editaccount", 999, 6, false},
    {"updateaccount", 999, 7, false},
    {"editcommandfile", 999, 9, false},
    {"updateaccountcommandfile", 999, 10, false},
    {"manuals", 105, 5, false},
    {"jobprocessingservershutdown", 999, 997, true},
    {"proxyservershutdown", 999, 998, true},
    {"uploads", 102, 1, false},
    {"deletefileupload", 102, 1, false},
    {"deletefiledownload", 102, 1, false},
    {"processfile", 301, 1, false},
    {"downloads", 103, 1, false},
    {"filearchive", 104, 1, false},
    {"transactions", 201, 1, false},
    {"processinglogs", 314, 1, false},
    {"processing", 301, 1, false},
    {"claims", 310, 1, false},
    {"batchs", 311, 1, false},
    {"jobs", 312, 1, false},
    {"databases", 313, 1, false},
    {"entries", 401, 1, false},
    {"patientaccounts", 402, 1, false},
    {"serverlogs", 999, 801, true},
    {"viewapacheaccesslog", 999, 802, true},
    {"clearapacheaccesslog", 999, 803, true},
    {"viewapacheerrorlog", 999, 804, true},
    {"clearapacheerrorlog", 999, 805, true},
}};

// Escapes byte by byte, so "a b" becomes "a%20b". A ":" becomes "%3A" and cannot be mistaken for
// the separator between command, account and parameter. The unsigned type keeps both hex indexes
// within 0-15 and is what std::isalnum needs for bytes above 127.
std::string urlEscape(std::string_view s) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Builds an address of the form script?command:NAME:ACCOUNT, with ":PARAMETER" added only when
// there is one. The account and parameter are escaped here, but the caption goes in as it is, so a
// caller showing a file name or an id must pass it through htmlEscape first.
std::string link(const AccountContext& c, std::string_view command, std::string_view caption,
                 std::string_view parameter = {}) {
    std::string href = c.page.script + "?command:" + std::string(command) + ":" + urlEscape(c.page.account);
    if (!parameter.empty()) href += ":" + urlEscape(parameter);
    return "<A HREF=\"" + href + "\">" + std::string(caption) + "</A>";
}

// The left column of each framed page. Logout has its own "?logout:" address and so does not go
// through the command table.
std::string menuColumn(const AccountContext& c) {
    std::string out = "<CENTER>" + std::string(kEol);
    for (const auto& [cmd, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"mainmenu", "[Information]"}, {"entries", "[Entries]"}, {"transactions", "[Transactions]"},
             {"processing", "[Processing]"}, {"filearchive", "[File Archive]"}, {"uploads", "[Uploads]"},
             {"downloads", "[Downloads]"}, {"manuals", "[Manuals]"}})
        out += link(c, cmd, caption) + "<BR>" + kEol;
    out += "<A HREF=\"" + c.page.script + "?logout:" + urlEscape(c.page.account) + "\">[Logout]</A><BR>" + kEol;
    out += "Job Processing Server Status<BR>" + std::string(kEol);
    const fs::path status = c.accountFolder / "cgi" / "jobsstat.xml";
    std::string text;
    if (platform::isFile(status)) {
        // A file that cannot be read leaves `text` empty and is then treated as a missing one: the
        // column says that no jobs are pending instead of failing the whole page.
        try {
            text = platform::readFile(status);
        } catch (...) {
        }
    }
    if (!text.empty())
        out += htmlEscape(shell::VTX_0001A(text, "STATUS")) + " : " + htmlEscape(shell::VTX_0001A(text, "DATE")) +
               " at " + htmlEscape(shell::VTX_0001A(text, "TIME")) + "<BR>" + kEol;
    else
        out += "There are no jobs pending for your account<BR><BR>" + std::string(kEol);
    out += "<SMALL><I>" + std::string(kEol) + "</CENTER></I></SMALL>" + std::string(kEol);
    return out;
}

// Places `content` beside the menu without escaping it, so callers must already have escaped
// whatever comes from files or requests.
std::string framed(const AccountContext& c, std::string_view title, const std::string& content) {
    return pageOpening(c.page, title) + "<TABLE><TR><TD WIDTH=200 VALIGN=TOP>" + kEol + menuColumn(c) + "</TD>" +
           kEol + "<TD WIDTH=600 VALIGN=TOP>" + kEol + content + "</TD></TR></TABLE>" + kEol + pageClosing(c.page);
}

// The modification time in local time, or an empty string when the file cannot be examined, for
// example because it was deleted after the folder was listed. A format must give fewer than 32
// characters; the date and time formats used here need 10 and 8.
std::string fileTime(const fs::path& p, const char* format) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return {};
    const std::time_t t = st.st_mtime;
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, format, &tm);
    return b;
}

// `extension` must be in lower case with its dot, since it is compared with the lower-cased
// extension of the file: ".log" also finds "RUN.LOG". An empty one takes every regular file. A
// folder that cannot be opened gives an empty list.
std::vector<fs::path> filesOf(const fs::path& folder, std::string_view extension = {}) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        if (!extension.empty() && platform::lowerAscii(e.path().extension().string()) != extension) continue;
        out.push_back(e.path());
    }
    // Directory iteration has no defined order, so sorting is what keeps a list the same from one
    // request to the next.
    std::sort(out.begin(), out.end());
    return out;
}

// A file list: uploads, downloads, archive, manuals, processing logs.
std::string fileList(const AccountContext& c, const char* folder, std::string_view extension,
                     const char* deleteCommand) {
    // The files lie in a folder directly under the account folder, and the download link names
    // that folder relative to the script. The name is escaped in two ways: for HTML where it is
    // shown and for the address where it is linked. A null `deleteCommand` gives a list without
    // delete links.
    const std::vector<fs::path> files = filesOf(c.accountFolder / folder, extension);
    if (files.empty()) return "There are no files in the " + std::string(folder) + " folder.<HR>" + kEol;
    std::string out;
    for (const fs::path& f : files) {
        const std::string name = f.filename().string();
        std::error_code ec;
        // On failure file_size returns the largest possible number, so `ec` is tested before the
        // size is printed and 0 is shown instead.
        const auto size = fs::file_size(f, ec);
        out += "File = <B><I>" + htmlEscape(name) + "</I></B><I> Date = " + fileTime(f, "%m/%d/%Y") +
               "<BR>  Time = " + fileTime(f, "%H:%M:%S") + "<BR>  Size = " + std::to_string(ec ? 0 : size) +
               " bytes<BR></I>" + kEol;
        out += "<A HREF=\"../" + std::string(folder) + "/" + urlEscape(name) + "\">Download</A>";
        if (deleteCommand) out += " " + link(c, deleteCommand, "Delete", name);
        out += "<HR>" + std::string(kEol);
    }
    return out;
}

// The processing page: the command files of each kind; those with a file
// association can be queued for processing.
std::string processingPage(const AccountContext& c) {
    // The order of the kinds is the order of the page: all ".cmd" files by name, then all ".bcu"
    // files, and so on.
    static const char* kKinds[] = {".cmd", ".bcu", ".fcu", ".ncu", ".acu", ".ini", ".cfg"};
    std::string out;
    for (const char* kind : kKinds) {
        for (const fs::path& f : filesOf(c.accountFolder / "database", kind)) {
            std::string text;
            try {
                text = platform::readFile(f);
            } catch (...) {
            }
            // The key counts only at the very start of the file or directly after a line feed, and
            // only in capitals. An indented key or one in the middle of a line does not make the
            // file a link, nor does a file that cannot be read.
            bool associated = text.starts_with("FILEASSOCIATION=") ||
                              text.find("\nFILEASSOCIATION=") != std::string::npos;
            const std::string name = f.filename().string();
            // The link's parameter is the bare file name, which accountAction later writes to
            // submit.dat.
            out += associated ? link(c, "processfile", htmlEscape(name), name) : htmlEscape(name);
            out += "<BR>" + std::string(kEol);
        }
    }
    if (out.empty()) out = "There are no files in the database folder.<HR>" + std::string(kEol);
    return out;
}

// Used both to list the files and to check a requested name, so the editor accepts the same kinds
// that its list offers. The entries must stay in lower case because the extension is lowered
// before it is compared.
constexpr const char* kCommandKinds[] = {".cmd", ".bcu", ".fcu", ".ncu", ".acu", ".ini", ".cfg"};

// Asked twice: editPage shows such a file as plain text without a form, and saveCommandFile
// refuses it again, because a save request need not come from that form. Case is ignored, so
// "ZQ.INI" is covered too.
bool readOnlyFile(std::string_view name) {
    const std::string n = platform::lowerAscii(name);
    return n == "zq.ini" || n == "zq.cfg";
}

// Must pass before a name from a request is joined to the database folder. Besides the plain-name
// test it refuses ".." anywhere, so even "a..cmd" fails, and it requires one of the known
// extensions in either case: "DAILY.CMD" passes.
bool commandFileName(std::string_view name) {
    if (!platform::isPlainName(name) || name.find("..") != std::string_view::npos) return false;
    const std::string ext = platform::lowerAscii(fs::path(std::string(name)).extension().string());
    return std::find(std::begin(kCommandKinds), std::end(kCommandKinds), ext) != std::end(kCommandKinds);
}

// The administrator's list of command files, each a link to its editor.
std::string editList(const AccountContext& c) {
    std::string out;
    for (const char* kind : kCommandKinds) {
        for (const fs::path& f : filesOf(c.accountFolder / "database", kind)) {
            const std::string name = f.filename().string();
            std::error_code ec;
            const auto size = fs::file_size(f, ec);
            // The name is escaped as the caption and again, by link itself, as the parameter.
            out += link(c, "editcommandfile", htmlEscape(name), name) + " Date = " + fileTime(f, "%m/%d/%Y") +
                   " Time = " + fileTime(f, "%H:%M:%S") + " Size = " + std::to_string(ec ? 0 : size) + " bytes<BR>" +
                   kEol;
        }
    }
    if (out.empty()) out = "There are no files in the database folder.<HR>" + std::string(kEol);
    return out;
}

// The name is checked before it becomes part of a path. One that fails the check, or that has no
// file, brings back the list with a message, without repeating the name.
std::string editPage(const AccountContext& c, std::string_view parameter) {
    const std::string name = platform::trimmed(parameter);
    if (!commandFileName(name) || !platform::isFile(c.accountFolder / "database" / name))
        return framed(c, "Edit Command File", "<P>There is no such command file.</P>" + std::string(kEol) + editList(c));
    std::string text;
    try {
        text = platform::readFile(c.accountFolder / "database" / name);
    } catch (...) {
    }
    std::string form = "<B>" + htmlEscape(name) + "</B><BR>" + kEol;
    if (readOnlyFile(name)) {
        form += "<PRE>" + htmlEscape(text) + "</PRE>" + kEol + "<P>This file cannot be changed here.</P>" + kEol;
    } else {
        // The address carries the file name and the DOCUMENT field carries the text;
        // accountExchange hands both to saveCommandFile. Escaping the text keeps a "</TEXTAREA>"
        // within the file from ending the field early.
        form += "<FORM METHOD=\"POST\" ACTION=\"" + c.page.script + "?command:updateaccountcommandfile:" +
                urlEscape(c.page.account) + ":" + urlEscape(name) + "\">" + kEol +
                "<TEXTAREA NAME=\"DOCUMENT\" ROWS=\"24\" COLS=\"80\">" + htmlEscape(text) + "</TEXTAREA><BR>" + kEol +
                "<INPUT TYPE=\"submit\" VALUE=\"Save\">" + kEol + "</FORM>" + kEol;
    }
    return framed(c, "Edit Command File", form);
}

// The title is placed in the page unescaped, so pass fixed words, as accountPage does.
std::string notAvailable(const AccountContext& c, std::string_view title) {
    return framed(c, title, "<P>" + std::string(title) + " is not available in this version.</P>" + kEol);
}

// A complete page of its own, without the menu or the common opening and closing, so it takes
// nothing from the context.
std::string restrictionPage(const AccountContext&) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char d[16], h[16];
    std::strftime(d, sizeof d, "%m/%d/%Y", &tm);
    std::strftime(h, sizeof h, "%H:%M:%S", &tm);
    return "<HTML>\r\n<HEAD>\r\n<TITLE>Proxy Server Feature Restriction</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=\"ffffff\">\r\n"
           "<STRONG><BIG>This feature is unavailable on this platform.</BIG></STRONG><BR>\r\n- Date : " +
           std::string(d) + " - Time : " + h + "<BR>\r\n</BODY>\r\n</HTML>\r\n";
}

// Holds the profile as tagged text, one tag for each entry of profileFields().
constexpr const char* kProfileFile = "account.dat";

// An account id as the set-up serves it: letters and digits, 1-16.
bool accountId(std::string_view id) {
    // With letters and digits only, an id contains no separator or dot and names exactly one
    // folder, which is why accountFolderOf can append it to a path. "A1" passes, while "a/b", ".."
    // and the empty string fail.
    if (id.empty() || id.size() > 16) return false;
    return std::all_of(id.begin(), id.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); });
}

// The accounts: the account folders beside the administrator's.
std::vector<std::string> accountIds(const AccountContext& c) {
    std::vector<std::string> ids;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c.accountFolder.parent_path(), ec)) {
        const std::string id = e.path().filename().string();
        // The same conditions as in accountFolderOf, a valid id and a "cgi" folder inside, so an
        // id listed here can also be opened. The search covers the parent folder, so the
        // administrator's own folder is listed as well when it meets them.
        if (e.is_directory(ec) && accountId(id) && fs::is_directory(e.path() / "cgi", ec)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The rows follow the order of profileFields(), not that of the profile, and a tag without a value
// gives an empty cell.
std::string profileTable(const AccountProfile& p) {
    std::string out = "<TABLE>" + std::string(kEol);
    for (const ProfileField& f : profileFields()) {
        const auto v = p.find(f.tag);
        out += "<TR><TD>" + std::string(f.label) + " : </TD><TD>" + htmlEscape(v == p.end() ? "" : v->second) +
               "</TD></TR>" + kEol;
    }
    return out + "</TABLE>" + kEol;
}

std::string accountLinks(const AccountContext& c, std::string_view id) {
    return link(c, "profile", "[Profile]", id) + " " + link(c, "editaccount", "[Edit Account]", id) + " " +
           link(c, "selectaccount", "[Select Account]") + "<BR>" + kEol;
}

// The requested id is not repeated on the page; the link leads back to the list of accounts.
std::string noSuchAccount(const AccountContext& c, std::string_view title) {
    return framed(c, title, "<P>There is no such account.</P>" + std::string(kEol) +
                                link(c, "selectaccount", "[Select Account]") + "<BR>" + kEol);
}

// Page 2: an account's profile (the administrator's own without a name).
std::string profilePage(const AccountContext& c, std::string_view parameter) {
    std::string id = platform::trimmed(parameter);
    // Only this page falls back to the caller's own account. The edit and update pages treat an
    // empty id as no such account, so a change needs an explicit one.
    if (id.empty()) id = c.page.account;
    const fs::path folder = accountFolderOf(c, id);
    // An empty path stands for both an id that is not well formed and an account without a "cgi"
    // folder.
    if (folder.empty()) return noSuchAccount(c, "Account Profile");
    return framed(c, "Account Profile", "Account : <B>" + htmlEscape(id) + "</B><BR>" + kEol +
                                            profileTable(readAccountProfile(folder)) + accountLinks(c, id));
}

// Page 4: the accounts, each with its name and its pages.
std::string selectPage(const AccountContext& c) {
    const std::vector<std::string> ids = accountIds(c);
    if (ids.empty()) return framed(c, "Select Account", "There are no accounts.<HR>" + std::string(kEol));
    std::string out = "<TABLE>" + std::string(kEol);
    for (const std::string& id : ids) {
        // An account without a saved profile still gets its row, with the name left blank, because
        // readAccountProfile returns empty values then.
        const AccountProfile p = readAccountProfile(accountFolderOf(c, id));
        const auto name = p.find("ACCOUNTNAME");
        out += "<TR><TD>" + link(c, "profile", htmlEscape(id), id) + "</TD><TD>" +
               htmlEscape(name == p.end() ? "" : name->second) + "</TD><TD>" + link(c, "editaccount", "Edit", id) +
               "</TD></TR>" + kEol;
    }
    return framed(c, "Select Account", out + "</TABLE>" + kEol);
}

// Page 6: the profile as a form that posts to "updateaccount".
std::string editAccountPage(const AccountContext& c, std::string_view parameter) {
    const std::string id = platform::trimmed(parameter);
    const fs::path folder = accountFolderOf(c, id);
    if (folder.empty()) return noSuchAccount(c, "Edit Account");
    const AccountProfile p = readAccountProfile(folder);
    std::string form = "Account : <B>" + htmlEscape(id) + "</B><BR>" + kEol + "<FORM METHOD=\"POST\" ACTION=\"" +
                       c.page.script + "?command:updateaccount:" + urlEscape(c.page.account) + ":" + urlEscape(id) +
                       "\">" + kEol + "<TABLE>" + kEol;
    // Each input is named after its tag, and saveAccountProfile looks the values up by the same
    // tags. MAXLENGTH only helps in the browser; the limit is tested again when saving.
    for (const ProfileField& f : profileFields()) {
        const auto v = p.find(f.tag);
        form += "<TR><TD>" + std::string(f.label) + " : </TD><TD><INPUT TYPE=\"text\" NAME=\"" + std::string(f.tag) +
                "\" SIZE=\"48\" MAXLENGTH=\"" + std::to_string(kProfileValueMax) + "\" VALUE=\"" +
                htmlEscape(v == p.end() ? "" : v->second) + "\"></TD></TR>" + kEol;
    }
    form += "</TABLE>" + std::string(kEol) + "<INPUT TYPE=\"submit\" VALUE=\"Update Account\">" + kEol + "</FORM>" +
            kEol + accountLinks(c, id);
    return framed(c, "Edit Account", form);
}

// Page 7: what the update did, and the profile as it is now.
std::string updateAccountPage(const AccountContext& c, std::string_view parameter, std::string_view note) {
    const std::string id = platform::trimmed(parameter);
    const fs::path folder = accountFolderOf(c, id);
    if (folder.empty()) return noSuchAccount(c, "Update Account");
    // The save has already taken place in accountExchange, and an empty note means that it
    // succeeded. The table below reads the profile from the file again, so after a refused save it
    // shows the values still in force.
    const std::string said = note.empty() ? "Account " + id + " updated." : std::string(note);
    return framed(c, "Update Account", "<P>" + htmlEscape(said) + "</P>" + kEol + profileTable(readAccountProfile(folder)) +
                                           accountLinks(c, id));
}

// Page 201: the processing views of the account.
std::string transactionsPage(const AccountContext& c) {
    std::string out;
    for (const auto& [cmd, caption] : std::initializer_list<std::pair<const char*, const char*>>{
             {"claims", "[Claims]"}, {"batchs", "[Batches]"}, {"jobs", "[Jobs]"}, {"databases", "[Databases]"},
             {"processinglogs", "[Processing Logs]"}})
        out += link(c, cmd, caption) + "<BR>" + kEol;
    return framed(c, "Transactions", out);
}

// Page 312: the job processing server's state for the account and the file
// waiting to be processed.
std::string jobsPage(const AccountContext& c) {
    std::string out;
    // The file that accountAction writes for "processfile": it holds the name of the one waiting
    // file. Missing, empty and unreadable all count as nothing waiting.
    const fs::path submit = c.accountFolder / "cgi" / "submit.dat";
    std::string queued;
    if (platform::isFile(submit)) {
        try {
            queued = platform::trimmed(platform::readFile(submit));
        } catch (...) {
        }
    }
    out += queued.empty() ? "There are no jobs pending for your account<BR>" + std::string(kEol)
                          : "Waiting to be processed : <B>" + htmlEscape(queued) + "</B><BR>" + kEol;
    return framed(c, "Jobs", out);
}

// Page 401: the entries of the account interface.
std::string entriesPage(const AccountContext& c) {
    return framed(c, "Entries", "<TABLE><TR><TD WIDTH=50></TD><TD>" + link(c, "patientaccounts", "[Patient Accounts]") +
                                    "</TD></TR></TABLE>" + kEol);
}

// The account's patient list: the patient file of the account's own
// "database" folder.
std::string accountPatientList(const AccountContext& c, std::string_view command, std::string_view parameter) {
    if (!c.page.session) return patientAccountList(c.page, command, parameter);
    // `in` lives until the function returns, so the list is built while the session is in the
    // account's folder. `command` is passed on unchanged because its variants, such as
    // "patientaccountsbyname", choose the order.
    platform::InDirectory in(*c.page.session, c.accountFolder / "database");
    return patientAccountList(c.page, command, parameter);
}

// The page of a listing a parameter asks for: the digits after its last
// ":" (or the whole parameter); 0 for anything else.
long listPage(std::string_view parameter) {
    // "x:12" and "12" both give 12, while "12a" gives 0, the first page.
    const size_t colon = parameter.rfind(':');
    const std::string_view text = colon == std::string_view::npos ? parameter : parameter.substr(colon + 1);
    long page = 0;
    for (char ch : text) {
        // The limit is tested before each further digit, so the value never exceeds 10000009 and
        // cannot overflow; a longer number falls back to page 0.
        if (ch < '0' || ch > '9' || page > 1000000) return 0;
        page = page * 10 + (ch - '0');
    }
    return page;
}

// The live rows of a table in its controlling order.
long liveRows(platform::Table& t) {
    // Walks the whole table and leaves it at its end, so the listings call toPage before they read
    // a row.
    long n = 0;
    for (t.goTop(); !t.eof(); t.skip())
        if (!t.deleted()) ++n;
    return n;
}

// Leaves `t` on the first live row of page `page` (`t` in its order).
void toPage(platform::Table& t, long page) {
    // Passes over page * kListRowsPerPage live rows; deleted ones are stepped over without being
    // counted, as in liveRows, so the pages neither overlap nor leave gaps. Callers still test
    // deleted() themselves, because the row reached may be a deleted one.
    t.goTop();
    for (long skip = page * kListRowsPerPage; skip > 0 && !t.eof(); t.skip())
        if (!t.deleted()) --skip;
}

// The links of the pages from `page` on (at most twelve), as the patient list
// gives them.
std::string pageLinks(const AccountContext& c, std::string_view command, long page, long pages) {
    // Counting starts at the current page: on page 5 of 30 the links run from [5] to [16], on page
    // 1 of 3 they are [1] and [2]. Page numbers start at 0.
    std::string out;
    for (long n = page, shown = 0; n < pages && shown < 12; ++n, ++shown)
        out += link(c, command, "[" + std::to_string(n) + "]", std::to_string(n)) + kEol;
    return out;
}

// A listing of the account's own "database" folder: `build` gets the
// session moved there and gives the page's content; the session is back
// where it was afterwards. Without a session there is nothing to list.
std::string inAccountDatabase(const AccountContext& c, const std::string& none,
                              const std::function<std::string(platform::Session&)>& build) {
    if (!c.page.session) return none;
    // Declared outside the try block, so it covers the whole of `build` and ends on a normal
    // return as well as after an exception.
    platform::InDirectory in(*c.page.session, c.accountFolder / "database");
    try {
        // A standard exception, from opening a table for instance, gives the same text as an empty
        // listing, and anything already built is dropped. A `build` that can do with partial data
        // must therefore catch its own errors, as the listings do for names, status records and
        // counts.
        return build(*c.page.session);
    } catch (const std::exception&) {
        return none;
    }
}

// Escapes its text, so callers pass raw values, unlike link, whose caption must be escaped
// beforehand.
std::string cell(std::string_view text, bool right = false) {
    return std::string(right ? "<TD ALIGN=RIGHT>" : "<TD>") + htmlEscape(text) + "</TD>";
}

// Page 310: the account's claims (invoices) in invoice order: the invoice,
// its patient, billing date, status and amount.
std::string claimList(const AccountContext& c, std::string_view parameter) {
    // Counts the live invoices, settles the page, and then reads only that page's rows, looking up
    // a patient and a status for each. The count has to come first because it moves the table.
    const std::string none = "<P>There are no claims.</P>" + std::string(kEol);
    return inAccountDatabase(c, none, [&](platform::Session& s) {
        claims::Tables db(s, false);
        platform::Table& inv = db.get("qdb120", 1);
        const long rows = liveRows(inv);
        if (rows <= 0) return none;
        // Rounds up, so a partly filled last page counts: if a page held 20 rows, 41 rows would
        // give (41 + 19) / 20 = 3 pages.
        const long pages = (rows + kListRowsPerPage - 1) / kListRowsPerPage;
        long page = listPage(parameter);
        // A page beyond the end, as from a link made when the list was longer, shows the first
        // page and not an empty table.
        if (page >= pages) page = 0;
        // The patient's name and the invoice's status record, when on file.
        auto patientName = [&](const std::string& person) -> std::string {
            // Caught here, so a patient table that cannot be used costs only the name; the row
            // still shows the patient's id.
            try {
                platform::Table& p = db.get("qdb040", 1);
                if (!claims::findExact(p, "QDB04A", person)) return {};
                return claims::trimmed(p.str("QDB04D")) + ", " + claims::trimmed(p.str("QDB04B"));
            } catch (const std::exception&) {
                return {};
            }
        };
        // Prefers the status of the invoice's own record in qdb110. Without such a record, or when
        // that table fails, it uses `header`, the character taken from the invoice row.
        auto statusOf = [&](const std::string& invoice, char header) -> std::string {
            try {
                platform::Table& h = db.get("qdb110", 1);
                if (claims::findExact(h, "QDB11A", invoice)) return codes::QDB00003(h.str("QDB11B"), "Unknown");
            } catch (const std::exception&) {
            }
            return codes::QDB00003(std::string(1, header), "Unknown");
        };
        std::string out = "<TABLE>" + std::string(kEol) +
                          "<TR><TH ALIGN=LEFT>Invoice</TH><TH ALIGN=LEFT>Patient</TH><TH ALIGN=LEFT>Billing Date</TH>"
                          "<TH ALIGN=LEFT>Status</TH><TH ALIGN=RIGHT>Amount</TH></TR>" +
                          kEol;
        toPage(inv, page);
        // `n` counts the rows shown. The `continue` for a deleted row still moves the table on but
        // leaves `n` alone, so a page is filled up with live rows.
        for (int n = 0; n < kListRowsPerPage && !inv.eof(); inv.skip()) {
            if (inv.deleted()) continue;
            const std::string invoice = inv.trim("QDB12A"), holder = inv.str("QDB12C");
            // The first eight characters of the field are the patient's id and the ninth is the
            // fallback status: "12345678A" gives "12345678" and 'A'. A shorter field gives what
            // there is and a blank status.
            const std::string person = claims::trimmed(holder.substr(0, std::min<size_t>(8, holder.size())));
            const char header = holder.size() > 8 ? holder[8] : ' ';
            const platform::Date billing = inv.date("QDB12G");
            const std::string amount = inv.num("QDB12F").rescaled(2).str();
            std::string patient = database::displayId(person);
            const std::string name = person.empty() ? std::string() : patientName(person);
            if (!name.empty()) patient += " " + name;
            out += "<TR>" + cell(database::displayId(invoice)) + cell(patient) +
                   cell(billing.empty() ? std::string() : shell::dateText(s, billing)) +
                   cell(statusOf(invoice, header)) + cell(amount, true) + "</TR>" + kEol;
            ++n;
        }
        return out + "</TABLE><HR>" + kEol + pageLinks(c, "claims", page, pages);
    });
}

// Page 311: the account's processing batches in batch order: the batch, its
// status date and status, and the claims filed into it.
std::string batchList(const AccountContext& c, std::string_view parameter) {
    // Pages are worked out as in claimList. A failing table gives the same message as having no
    // batches.
    const std::string none = "<P>There are no batches.</P>" + std::string(kEol);
    return inAccountDatabase(c, none, [&](platform::Session& s) {
        claims::Tables db(s, false);
        platform::Table& b = db.get("qdb200", 1);
        const long rows = liveRows(b);
        if (rows <= 0) return none;
        const long pages = (rows + kListRowsPerPage - 1) / kListRowsPerPage;
        long page = listPage(parameter);
        if (page >= pages) page = 0;
        // What is kept of a batch between reading the table and writing the page. All rows are
        // gathered before batchTotals is called on the same `db`, so the walk through `b` does not
        // depend on where that call leaves the tables.
        struct Row {
            std::string batch, status;
            platform::Date date;
        };
        std::vector<Row> shown;
        toPage(b, page);
        for (int n = 0; n < kListRowsPerPage && !b.eof(); b.skip()) {
            if (b.deleted()) continue;
            const std::string st = b.str("QDB20C");
            std::string status = claims::statusText(st.empty() ? ' ' : st[0]);
            // A status without a text of its own is shown as the code stored in the row.
            if (status.empty()) status = claims::trimmed(st);
            shown.push_back({b.trim("QDB20A"), status, b.date("QDB20D")});
            ++n;
        }
        std::string out = "<TABLE>" + std::string(kEol) +
                          "<TR><TH ALIGN=LEFT>Batch</TH><TH ALIGN=LEFT>Date</TH><TH ALIGN=LEFT>Status</TH>"
                          "<TH ALIGN=RIGHT>Claims</TH></TR>" +
                          kEol;
        for (const Row& r : shown) {
            long claimCount = 0;
            // A count that fails shows as 0 for that batch alone; the other rows are unaffected.
            try {
                claimCount = claims::batchTotals(db, r.batch).count;
            } catch (const std::exception&) {
            }
            out += "<TR>" + cell(claims::batchDisplay(r.batch)) +
                   cell(r.date.empty() ? std::string() : shell::dateText(s, r.date)) + cell(r.status) +
                   cell(std::to_string(claimCount), true) + "</TR>" + kEol;
        }
        return out + "</TABLE><HR>" + kEol + pageLinks(c, "batchs", page, pages);
    });
}

}  // namespace

// The one list behind reading, showing, editing and saving a profile: a field added here appears
// in all four. Both address lines have the same label, so only the tag tells them apart. The list
// is built on the first call and lives as long as the program, so the reference stays valid.
const std::vector<ProfileField>& profileFields() {
    static const std::vector<ProfileField> fields = {
        {"ACCOUNTNAME", "Account Name"}, {"ACCOUNTADDR1", "Address"},      {"ACCOUNTADDR2", "Address"},
        {"ACCOUNTCITY", "City"},         {"ACCOUNTSTATE", "State"},        {"ACCOUNTZIP", "Zip Code"},
        {"ACCOUNTPHONE", "Phone Number"}, {"ACCOUNTCONTACT", "Contact"},   {"ACCOUNTEMAIL", "Email Address"},
    };
    return fields;
}

// The result has an entry for every tag, even when the folder is empty or the file is missing or
// unreadable, so callers need no separate error path.
AccountProfile readAccountProfile(const fs::path& accountFolder) {
    AccountProfile p;
    std::string text;
    if (!accountFolder.empty() && platform::isFile(accountFolder / kProfileFile)) {
        try {
            text = platform::readFile(accountFolder / kProfileFile);
        } catch (...) {
        }
    }
    for (const ProfileField& f : profileFields()) p[std::string(f.tag)] = shell::VTX_0001A(text, f.tag);
    return p;
}

// The id is tested before it is joined to the parent folder, which keeps the result directly
// beside the caller's own folder. Callers must test for an empty path, the sign of failure, before
// they use it.
fs::path accountFolderOf(const AccountContext& c, std::string_view id) {
    if (!accountId(id)) return {};
    const fs::path folder = c.accountFolder.parent_path() / std::string(id);
    std::error_code ec;
    if (!fs::is_directory(folder / "cgi", ec)) return {};
    return folder;
}

// Returns an empty string on success and otherwise the message for the page. The mode is tested
// here as well as in accountExchange, so the rule also holds for another caller.
std::string saveAccountProfile(const AccountContext& c, std::string_view id, std::string_view request) {
    if (c.mode != 1) return "Not saved: only the administrator changes an account.";
    const std::string name = platform::trimmed(id);
    const fs::path folder = accountFolderOf(c, name);
    if (folder.empty()) return "Not saved: there is no such account.";
    std::string text;
    // Every value is checked before anything is written, so one that is too long leaves the whole
    // stored profile as it was.
    for (const ProfileField& f : profileFields()) {
        std::string v = shell::VTX_0001A(request, f.tag);
        // Control characters become blanks, which keeps each value on one line: a tab in "A\tB"
        // gives "A B". Trimming comes afterwards so that a line end at the end of a value
        // disappears, and the length is measured on what will be stored.
        for (char& ch : v)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
        v = platform::trimmed(v);
        if (v.size() > kProfileValueMax)
            return "Not saved: " + std::string(f.label) + " is longer than " + std::to_string(kProfileValueMax) +
                   " characters.";
        text += shell::VTX_0001B(v, f.tag);
    }
    try {
        // The file is replaced as a whole with all the tags, not changed field by field.
        platform::writeFileAtomic(folder / kProfileFile, text);
    } catch (...) {
        return "Not saved: the profile of " + name + " cannot be written.";
    }
    return {};
}

int accountPageNumber(std::string_view command, int mode, bool restricted) {
    // The patient list's own page links name the list's order.
    for (std::string_view order : {"patientaccountsbysid", "patientaccountsbyname", "patientaccountsbyssn",
                                   "patientaccountsbyaltid"})
        if (command == order) command = "patientaccounts";
    for (const Command& k : kCommands) {
        if (command != k.name) continue;
        const int page = mode == 1 ? k.admin : k.user;
        // Tested before the restriction, so a user who asks for an administrator's command gets
        // 999 even in a restricted context, while the administrator gets 996 there. An unknown
        // command also ends at 999.
        if (page == 999) return 999;
        if (k.restricted && restricted) return 996;
        return page;
    }
    return 999;
}

// Carries out the commands that change files and returns true only when the change was made.
// accountExchange ignores the result, since the page built afterwards shows the folder as it then
// is. Commands without an action here return false.
bool accountAction(const AccountContext& c, std::string_view command, std::string_view parameter) {
    const std::string name = platform::trimmed(parameter);
    // The name becomes part of a path when deleting and the content of submit.dat when queueing,
    // so a name with ".." in it is refused in both cases.
    const bool plain = platform::isPlainName(name) && name.find("..") == std::string::npos;
    std::error_code ec;
    if (command == "deletefileupload" || command == "deletefiledownload") {
        if (!plain) return false;
        const fs::path f = c.accountFolder / (command == "deletefileupload" ? "upload" : "download") / name;
        // Only a regular file is removed; a folder of that name stays.
        return fs::is_regular_file(f, ec) && fs::remove(f, ec);
    }
    if (command == "processfile") {
        if (!plain) return false;
        const fs::path submit = c.accountFolder / "cgi" / "submit.dat";
        // Only one file waits at a time: while submit.dat exists a further request is refused and
        // the waiting name is kept.
        if (fs::exists(submit, ec)) return false;
        try {
            platform::writeFileAtomic(submit, name);
        } catch (...) {
            return false;
        }
        return true;
    }
    return false;
}

// Returns an empty string when saved, otherwise the reason for the page. The name passes the same
// tests as in editPage, and the text is checked to its end before the file is replaced, so a
// refusal leaves the old content untouched.
std::string saveCommandFile(const AccountContext& c, std::string_view name, std::string_view text) {
    const std::string n = platform::trimmed(name);
    if (!commandFileName(n)) return "Not saved: " + n + " is not a command file of this account.";
    if (readOnlyFile(n)) return "Not saved: " + n + " cannot be changed here.";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find('\n', pos);
        if (e == std::string_view::npos) e = text.size();
        // Capitals and trimming make the test independent of case and indentation, so "  run = x"
        // is treated like "RUN=X". Only this copy is changed; the text is saved as it was sent.
        std::string line = platform::upperAscii(platform::trimmed(text.substr(pos, e - pos)));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        line.erase(0, line.find_first_not_of(" \t"));
        pos = e + 1;
        std::string_view rest = std::string_view(line);
        if (!rest.starts_with("RUN")) continue;
        rest.remove_prefix(3);
        // Removes the blanks between RUN and "="; when nothing else follows, the whole rest goes.
        // "RUNDATE=5" leaves "DATE=5", which does not begin with "=" and so passes, and a "RUN="
        // without a value passes too.
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t") == std::string_view::npos
                                                      ? rest.size()
                                                      : rest.find_first_not_of(" \t")));
        if (rest.starts_with("=") && !platform::trimmed(rest.substr(1)).empty())
            return "Not saved: a command file saved here may not run a program (RUN=).";
    }
    try {
        platform::writeFileAtomic(c.accountFolder / "database" / n, text);
    } catch (...) {
        return "Not saved: " + n + " cannot be written.";
    }
    return {};
}

// The page number alone decides what is shown, so the rights of the table apply before `parameter`
// is looked at. `note` reaches only pages 7 and 10, where an empty one means that the save
// succeeded.
std::string accountPage(const AccountContext& c, std::string_view command, std::string_view parameter,
                        std::string_view note) {
    const int page = accountPageNumber(command, c.mode, c.restricted);
    switch (page) {
        case 1:
            return framed(c, "Administration Main Menu",
                          link(c, "selectaccount", "[Select Account]") + " " + link(c, "profile", "[Profile]") +
                              "<HR>" + kEol + editList(c));
        case 2:
            return profilePage(c, parameter);
        case 3: return notAvailable(c, "Add Account");
        case 4:
            return selectPage(c);
        case 5:
            // The empty extension lists every file of the folder, and the null command leaves out
            // the delete links.
            return framed(c, "Manuals", fileList(c, "manuals", {}, nullptr));
        case 6:
            return editAccountPage(c, parameter);
        case 7:
            return updateAccountPage(c, parameter, note);
        case 8: return notAvailable(c, "Delete Account");
        case 9:
            return editPage(c, parameter);
        case 10:
            return framed(c, "Update Command File",
                          "<P>" + htmlEscape(note.empty() ? std::string_view("Saved.") : note) + "</P>" + kEol +
                              editList(c));
        case 101:
            return framed(c, "Information", "Account : " + htmlEscape(c.page.account) + "<BR>" + kEol);
        case 102:
            return framed(c, "Uploads", fileList(c, "upload", {}, "deletefileupload"));
        case 103:
            return framed(c, "Downloads", fileList(c, "download", {}, "deletefiledownload"));
        case 104:
            return framed(c, "File Archive", fileList(c, "archive", {}, nullptr));
        case 105:
            return framed(c, "Manuals", fileList(c, "manuals", {}, nullptr));
        case 314:
            // The logs share the "database" folder with the tables and command files, so the
            // extension is what separates this list from page 313.
            return framed(c, "Processing Logs", fileList(c, "database", ".log", nullptr));
        case 301:
            return framed(c, "Processing", processingPage(c));
        case 201:
            return transactionsPage(c);
        case 310:
            return framed(c, "Claims", claimList(c, parameter));
        case 311:
            return framed(c, "Batches", batchList(c, parameter));
        case 312:
            return jobsPage(c);
        case 313:
            return framed(c, "Databases", fileList(c, "database", ".dbf", nullptr));
        case 401:
            return entriesPage(c);
        case 402:
            return framed(c, "Patient Accounts", accountPatientList(c, command, parameter));
        case 996: return restrictionPage(c);
        case 999: return timeoutPage(c.page);
        // Reached by the table's numbers that have no case above: 801-805, 997 and 998.
        default: return notAvailable(c, "Account Administration");
    }
}

// Handles at most one request for each call. False means that none was taken, because there is no
// request file or it cannot be read; an unreadable one stays in place for a later call. True means
// that the request was used up, even if no reply came of it.
bool accountExchange(const AccountContext& c) {
    const fs::path cgi = c.accountFolder / "cgi", request = cgi / "request.dat", reply = cgi / "reply.dat";
    if (!platform::isFile(request)) return false;
    std::string text;
    try {
        text = platform::readFile(request);
    } catch (...) {
        return false;
    }
    std::error_code ec;
    // Removed before any work is done, so that a request whose handling fails is not carried out
    // again by the next call.
    fs::remove(request, ec);
    // An earlier reply is still waiting to be collected. The new request is dropped without its
    // action, so that reply is not overwritten.
    if (fs::exists(reply, ec)) return true;
    const std::string command = shell::VTX_0001A(text, "COMMAND"), parameter = shell::VTX_0001A(text, "PARAMETER");
    accountAction(c, command, parameter);
    std::string note;
    // Both saves need mode 1. In other modes these commands lead to page 999 whatever the note
    // says.
    if (command == "updateaccountcommandfile" && c.mode == 1)
        note = saveCommandFile(c, parameter, shell::VTX_0001A(text, "DOCUMENT"));
    // The whole request is passed, not one document, because each profile field arrives under its
    // own tag.
    if (command == "updateaccount" && c.mode == 1) note = saveAccountProfile(c, parameter, text);
    try {
        // The page is built inside the try as well, so an error in building it leaves no reply
        // file.
        platform::writeFileAtomic(reply, accountPage(c, command, parameter, note));
    } catch (...) {
    }
    return true;
}

// Mode 1 records a start and mode 2 a shutdown; any other mode changes nothing. The status file is
// for display, while proxctl.dat is the flag that proxyRunning reads. Errors in writing are not
// caught here and reach the caller.
void proxyStatus(const fs::path& folder, int mode) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char d[16], h[16];
    std::strftime(d, sizeof d, "%m/%d/%Y", &tm);
    std::strftime(h, sizeof h, "%H:%M:%S", &tm);
    const std::string head = shell::VTX_0001B(d, "DATE") + shell::VTX_0001B(h, "TIME");
    if (mode == 1) {
        platform::writeFileAtomic(folder / "proxstat.xml", head + shell::VTX_0001B("Running.", "STATUS"));
        platform::writeFileAtomic(folder / "proxctl.dat", "1");
    } else if (mode == 2) {
        platform::writeFileAtomic(folder / "proxstat.xml", head + shell::VTX_0001B("Shutdown.", "STATUS"));
        std::error_code ec;
        fs::remove(folder / "proxctl.dat", ec);
    }
}

// Goes by the flag file alone and does not look for a running process. Only content that begins
// with "1" after trimming counts; a missing or unreadable file means not running.
bool proxyRunning(const fs::path& folder) {
    const fs::path f = folder / "proxctl.dat";
    if (!platform::isFile(f)) return false;
    try {
        return platform::trimmed(platform::readFile(f)).starts_with("1");
    } catch (...) {
        return false;
    }
}

}  // namespace zq::web
