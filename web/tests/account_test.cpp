// The account interface: its command table by mode, file lists, the file
// actions with their plain-name guard, the exchange, the proxy status.
#include <gtest/gtest.h>

#include <fstream>

#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "shell/tagged.hpp"
#include "web/account.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so a mode or restriction set on c in one
// test does not carry over to the next.
class AccountTest : public ::testing::Test {
protected:
    // Builds one account below "www". The folders must exist beforehand because the tests write
    // into them with std::ofstream, which creates no directories and would fail without a word.
    void SetUp() override {
        c.accountFolder = dir.path() / "www" / "SA000001";
        for (const char* sub : {"cgi", "upload", "download", "archive", "manuals", "database"})
            fs::create_directories(c.accountFolder / sub);
        c.page.account = "SA000001";
        c.page.siteFolder = c.accountFolder;
        // The file lies beside the account folder, so "../outside.txt" taken from that folder
        // would reach it; the tests check that it survives. The unnamed stream closes at the end
        // of the statement, so the text is on disk before a test starts.
        std::ofstream(dir.path() / "www" / "outside.txt") << "keep";
    }
    database::testing::TempDir dir;
    AccountContext c;
};

// The third argument of accountPageNumber is the restriction and the second the mode, 0 for an
// account user and 1 for the administrator. A command gives a page number for each mode: 999 is
// the timeout page, 996 the page for an unavailable feature.
TEST_F(AccountTest, CommandsByModeAndRestriction) {
    struct Case {
        const char* command;
        int user, admin;
    };
    // An account user's own pages send the administrator to main menu 1, as "databases" does with
    // 313 against 1. Administrator commands give the account user 999, the same answer as an empty
    // or unknown name, and "mainmenux" shows that a longer name is not matched by its beginning.
    const Case cases[] = {
        {"mainmenu", 101, 1},       {"profile", 102, 2},          {"addaccount", 999, 996},
        {"editaccount", 999, 6},    {"manuals", 105, 5},          {"proxyservershutdown", 999, 996},
        {"uploads", 102, 1},        {"processinglogs", 314, 1},   {"processing", 301, 1},
        {"databases", 313, 1},      {"patientaccounts", 402, 1},  {"viewapacheerrorlog", 999, 996},
        {"", 999, 999},             {"mainmenux", 999, 999},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        EXPECT_EQ(accountPageNumber(k.command, 0, true), k.user);
        EXPECT_EQ(accountPageNumber(k.command, 1, true), k.admin);
    }
    // Only the restriction differs from the table's row: "addaccount" gives the administrator 996
    // when restricted and 3 when not.
    EXPECT_EQ(accountPageNumber("addaccount", 1, false), 3);
    EXPECT_NE(accountPage(c, "viewapacheerrorlog", "").find("999 Timeout Error"), std::string::npos);   // mode 0
    // The same command now passes the mode check and meets the restriction instead. The mode stays
    // on the shared context, so it must go back to 0 before the account user's page is asked for
    // below.
    c.mode = 1;
    EXPECT_NE(accountPage(c, "viewapacheerrorlog", "").find("This feature is unavailable on this platform."),
              std::string::npos);
    EXPECT_NE(accountPage(c, "patientaccounts", "").find("(Administration Main Menu)"), std::string::npos);
    c.mode = 0;
    EXPECT_NE(accountPage(c, "patientaccounts", "").find("There are no patient accounts."), std::string::npos);
}

// Follows one file through listing, refusal of bad names, deletion and queueing. The steps build
// on each other: the queue has to be still empty when the first valid "processfile" comes.
TEST_F(AccountTest, FileListsAndActionsTakePlainNamesOnly) {
    EXPECT_NE(accountPage(c, "uploads", "").find("There are no files in the upload folder.<HR>"), std::string::npos);
    // The name needs two encodings: in page text "<" becomes "&lt;", while in a link it becomes
    // "%3C" and the space "%20". The five characters written give the "5 bytes" expected in the
    // list.
    std::ofstream(c.accountFolder / "upload" / "claims <1>.txt") << "12345";
    const std::string list = accountPage(c, "uploads", "");
    EXPECT_NE(list.find("File = <B><I>claims &lt;1&gt;.txt</I></B><I> Date = "), std::string::npos) << list;
    EXPECT_NE(list.find("Size = 5 bytes<BR></I>"), std::string::npos);
    EXPECT_NE(list.find("<A HREF=\"../upload/claims%20%3C1%3E.txt\">Download</A>"), std::string::npos);
    EXPECT_NE(list.find("interface.pl?command:deletefileupload:SA000001:claims%20%3C1%3E.txt"), std::string::npos);
    EXPECT_NE(list.find("There are no jobs pending for your account"), std::string::npos);

    // Parent steps, a subfolder, a backslash path, an empty name, ".." and a drive prefix must be
    // refused by both actions. The backslash and drive forms count on every platform, even where
    // they would be ordinary characters in a file name.
    for (const char* bad : {"../outside.txt", "../../www/outside.txt", "sub/x", "..\\outside.txt", "", "..", "C:x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(accountAction(c, "deletefileupload", bad));
        EXPECT_FALSE(accountAction(c, "processfile", bad));
    }
    EXPECT_TRUE(fs::exists(dir.path() / "www" / "outside.txt"));
    // A false result alone would not show that nothing was written. This also proves that the
    // queue file is absent, which the first valid "processfile" below depends on.
    EXPECT_FALSE(fs::exists(c.accountFolder / "cgi" / "submit.dat"));
    // The action takes the name as it is on disk, not the percent-encoded form that stands in the
    // link.
    EXPECT_TRUE(accountAction(c, "deletefileupload", "claims <1>.txt"));
    EXPECT_FALSE(fs::exists(c.accountFolder / "upload" / "claims <1>.txt"));

    // A file is queued only when none waits.
    EXPECT_TRUE(accountAction(c, "processfile", "daily.cmd"));
    // The waiting "submit.dat" blocks a second entry, and the first is neither replaced nor added
    // to: the file still holds just "daily.cmd", without a line ending.
    EXPECT_FALSE(accountAction(c, "processfile", "other.cmd"));
    EXPECT_EQ(platform::readFile(c.accountFolder / "cgi" / "submit.dat"), "daily.cmd");

    // Processing: files with a file association can be queued.
    std::ofstream(c.accountFolder / "database" / "daily.cmd") << "CONVERTBCU=X\r\nFILEASSOCIATION=.837\r\n";
    // This file has no FILEASSOCIATION line, so it is listed without a link. The check for
    // "plain.bcu<BR>" relies on that, since a link would put "</A>" between the name and the
    // break.
    std::ofstream(c.accountFolder / "database" / "plain.bcu") << "[BCU]\r\n";
    std::ofstream(c.accountFolder / "database" / "run.log") << "log";
    const std::string processing = accountPage(c, "processing", "");
    EXPECT_NE(processing.find("command:processfile:SA000001:daily.cmd\">daily.cmd</A>"), std::string::npos);
    EXPECT_NE(processing.find("plain.bcu<BR>"), std::string::npos);
    EXPECT_NE(accountPage(c, "processinglogs", "").find("File = <B><I>run.log"), std::string::npos);
}

// saveCommandFile returns an empty string when it saved and the reason for refusal otherwise, so
// each case compares empty() with the expected outcome.
TEST_F(AccountTest, CommandFilesEditedOverTheWebRunNoProgram) {
    c.mode = 1;
    const fs::path db = c.accountFolder / "database";
    std::ofstream(db / "daily.cmd") << "CONVERTBCU=X\r\n";
    std::ofstream(db / "zq.ini") << "[SYSTEM]\r\n";
    struct Case {
        const char* name;
        const char* text;
        bool saved;
    };
    // An empty "RUN=" is allowed, but one with a value is refused, also in lower case and with
    // blanks around the key. The settings files are refused by name, in capitals too, as are a
    // path and the ".txt" file. "new.bcu" shows that a file need not exist before it is saved.
    const Case cases[] = {
        {"daily.cmd", "CONVERTBCU=Y\r\nRUN=\r\n", true},
        {"daily.cmd", "CONVERTBCU=Y\r\nRUN=/bin/sh\r\n", false},
        {"daily.cmd", "\t run = calc.exe \r\n", false},
        {"zq.ini", "[SYSTEM]\r\nX=1\r\n", false},
        {"ZQ.CFG", "x", false},
        {"../daily.cmd", "x", false},
        {"notes.txt", "x", false},
        {"new.bcu", "[BCU]\r\n", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + k.text);
        EXPECT_EQ(saveCommandFile(c, k.name, k.text).empty(), k.saved);
    }
    // The order of the cases matters: the first one is saved and the later ones for the same name
    // are refused, so exactly the first text must remain.
    EXPECT_EQ(platform::readFile(db / "daily.cmd"), "CONVERTBCU=Y\r\nRUN=\r\n");
    EXPECT_EQ(platform::readFile(db / "zq.ini"), "[SYSTEM]\r\n");
    // This is where "../daily.cmd" would land when joined to the database folder.
    EXPECT_FALSE(fs::exists(c.accountFolder / "daily.cmd"));

    // Through the exchange: the editor, then a refused update.
    EXPECT_NE(accountPage(c, "editcommandfile", "daily.cmd").find("<TEXTAREA NAME=\"DOCUMENT\""), std::string::npos);
    // The editor refuses the file too, although it exists, so the rule does not wait for the save.
    EXPECT_NE(accountPage(c, "editcommandfile", "zq.ini").find("This file cannot be changed here."), std::string::npos);
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("updateaccountcommandfile", "COMMAND") +
                                  shell::VTX_0001B("daily.cmd", "PARAMETER") +
                                  shell::VTX_0001B("RUN=rm\r\n", "DOCUMENT"));
    // True means that a request was taken and answered, not that its action succeeded; the refusal
    // is found only in the reply.
    EXPECT_TRUE(accountExchange(c));
    EXPECT_NE(platform::readFile(c.accountFolder / "cgi" / "reply.dat").find("may not run a program"), std::string::npos);
    EXPECT_EQ(platform::readFile(db / "daily.cmd"), "CONVERTBCU=Y\r\nRUN=\r\n");
    // An account user cannot update at all.
    fs::remove(c.accountFolder / "cgi" / "reply.dat");
    c.mode = 0;
    // The text has no RUN line and the name is a valid one, so the administrator could save it.
    // The refusal can therefore come only from mode 0.
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("updateaccountcommandfile", "COMMAND") +
                                  shell::VTX_0001B("daily.cmd", "PARAMETER") + shell::VTX_0001B("X=1", "DOCUMENT"));
    EXPECT_TRUE(accountExchange(c));
    EXPECT_NE(platform::readFile(c.accountFolder / "cgi" / "reply.dat").find("999 Timeout Error"), std::string::npos);
    EXPECT_EQ(platform::readFile(db / "daily.cmd"), "CONVERTBCU=Y\r\nRUN=\r\n");
}

// A request file goes in, the action runs, and the reply is a page that already shows the result.
// The second half checks the proxy status file, which is independent of the exchange.
TEST_F(AccountTest, ExchangeRunsTheActionAndAnswers) {
    std::ofstream(c.accountFolder / "download" / "remit.835") << "ISA";
    // The three tags are joined into one line of the reply, "Running : 12/17/2026 at 10:00".
    std::ofstream(c.accountFolder / "cgi" / "jobsstat.xml") << "<STATUS>Running</STATUS><DATE>12/17/2026</DATE><TIME>10:00</TIME>";
    // The ACCOUNT tag names someone else on purpose. The exchange works for the account of its
    // context, so the download is deleted in that account's folder and "ADMIN" must not appear in
    // the reply.
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("deletefiledownload", "COMMAND") +
                                  shell::VTX_0001B("remit.835", "PARAMETER") + shell::VTX_0001B("ADMIN", "ACCOUNT"));
    EXPECT_TRUE(accountExchange(c));
    EXPECT_FALSE(fs::exists(c.accountFolder / "download" / "remit.835"));
    const std::string reply = platform::readFile(c.accountFolder / "cgi" / "reply.dat");
    EXPECT_NE(reply.find("Running : 12/17/2026 at 10:00<BR>"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("ADMIN"), std::string::npos);
    // The first call used up the request, so with no new one there is nothing to answer and the
    // result is false.
    EXPECT_FALSE(accountExchange(c));

    // Code 1 records "Running." and code 2 "Shutdown."; proxyRunning must agree with the text in
    // "proxstat.xml" after each change.
    proxyStatus(dir.path(), 1);
    EXPECT_TRUE(proxyRunning(dir.path()));
    EXPECT_EQ(shell::VTX_0001A(platform::readFile(dir.path() / "proxstat.xml"), "STATUS"), "Running.");
    proxyStatus(dir.path(), 2);
    EXPECT_FALSE(proxyRunning(dir.path()));
    EXPECT_EQ(shell::VTX_0001A(platform::readFile(dir.path() / "proxstat.xml"), "STATUS"), "Shutdown.");
}

// The administrator's account pages: the profile kept in the account's
// folder, changed only through the administrator's own folder, every value
// escaped, the account named by a plain id of an existing account folder.
TEST_F(AccountTest, AdministratorKeepsAccountProfiles) {
    // A copy, so that c stays an account user in mode 0 and both sides can be tried in one test.
    // The administrator's folder lies beside the account's folder under "www".
    AccountContext admin = c;
    admin.accountFolder = dir.path() / "www" / "admin";
    fs::create_directories(admin.accountFolder / "cgi");
    admin.page.account = "admin";
    admin.mode = 1;
    // Runs one request and returns its reply. The reply is deleted after reading so that a later
    // call cannot pass on an old answer. The ACCOUNT tag says "admin" whichever context is given,
    // which makes the later call with c a forged request.
    auto exchange = [](const AccountContext& ac, const std::string& command, const std::string& parameter,
                       const std::string& fields) {
        platform::writeFileAtomic(ac.accountFolder / "cgi" / "request.dat",
                                  shell::VTX_0001B(command, "COMMAND") + shell::VTX_0001B(parameter, "PARAMETER") +
                                      shell::VTX_0001B("admin", "ACCOUNT") + fields);
        EXPECT_TRUE(accountExchange(ac));
        const fs::path reply = ac.accountFolder / "cgi" / "reply.dat";
        std::string text = platform::readFile(reply);
        fs::remove(reply);
        return text;
    };
    // The values carry markup, an ampersand, quotes and a line break to test both storing and
    // showing. The city is left out, and must read back as empty.
    const std::string fields = shell::VTX_0001B("Acme <b>Clinic</b> & Co", "ACCOUNTNAME") +
                               shell::VTX_0001B("1 Main St\r\nSuite \"2\"", "ACCOUNTADDR1") +
                               shell::VTX_0001B("OH", "ACCOUNTSTATE") + shell::VTX_0001B("a@b.example", "ACCOUNTEMAIL");

    std::string page = exchange(admin, "updateaccount", "SA000001", fields);
    EXPECT_NE(page.find("(Update Account)"), std::string::npos);
    EXPECT_NE(page.find("Account SA000001 updated."), std::string::npos) << page;
    EXPECT_NE(page.find("Acme &lt;b&gt;Clinic&lt;/b&gt; &amp; Co"), std::string::npos);
    EXPECT_EQ(page.find("<b>Clinic"), std::string::npos);
    // The profile keeps the raw text, and escaping happens only when a page is built; escaping at
    // the save as well would show "&amp;lt;" on the pages. The carriage return and the line feed
    // each become a blank, hence two blanks in the address.
    AccountProfile p = readAccountProfile(c.accountFolder);
    EXPECT_EQ(p["ACCOUNTNAME"], "Acme <b>Clinic</b> & Co");
    EXPECT_EQ(p["ACCOUNTADDR1"], "1 Main St  Suite \"2\"");   // one line
    EXPECT_EQ(p["ACCOUNTCITY"], "");
    EXPECT_EQ(p["ACCOUNTEMAIL"], "a@b.example");

    // Profile, select and edit pages show it escaped; the form posts back.
    page = accountPage(admin, "profile", "SA000001");
    EXPECT_NE(page.find("Email Address : </TD><TD>a@b.example"), std::string::npos) << page;
    page = accountPage(admin, "selectaccount", "");
    EXPECT_NE(page.find("interface.pl?command:profile:admin:SA000001\">SA000001</A></TD><TD>Acme &lt;b&gt;"),
              std::string::npos) << page;
    EXPECT_NE(page.find("command:editaccount:admin:admin"), std::string::npos);
    page = accountPage(admin, "editaccount", "SA000001");
    EXPECT_NE(page.find("ACTION=\"interface.pl?command:updateaccount:admin:SA000001\""), std::string::npos) << page;
    // Inside the attribute a bare quote would end VALUE early, so the quotes must appear as
    // "&quot;". MAXLENGTH only guides the browser; the limit of 80 is checked again when saving,
    // as the refused cases show.
    EXPECT_NE(page.find("NAME=\"ACCOUNTADDR1\" SIZE=\"48\" MAXLENGTH=\"80\" VALUE=\"1 Main St  Suite &quot;2&quot;\""),
              std::string::npos) << page;
    // The administrator's own profile without a name.
    EXPECT_NE(accountPage(admin, "profile", "").find("Account : <B>admin</B>"), std::string::npos);

    // Refused: no such account, an id that is no plain id, a value too long.
    const std::string before = platform::readFile(c.accountFolder / "account.dat");
    struct Refused {
        const char* parameter;
        std::string fields;
        const char* says;
    };
    // From the administrator's folder "../SA000001" leads to a real account, and from "www" the
    // third id leads to "admin", so testing for an existing folder is not enough. The city has 81
    // characters, one over the limit.
    for (const Refused& r : {Refused{"SA000009", fields, "There is no such account."},
                             Refused{"../SA000001", fields, "There is no such account."},
                             Refused{"SA000001/../admin", fields, "There is no such account."},
                             Refused{"SA000001", shell::VTX_0001B(std::string(81, 'x'), "ACCOUNTCITY"),
                                     "Not saved: City is longer than 80 characters."}}) {
        SCOPED_TRACE(r.parameter);
        EXPECT_NE(exchange(admin, "updateaccount", r.parameter, r.fields).find(r.says), std::string::npos);
        EXPECT_EQ(platform::readFile(c.accountFolder / "account.dat"), before);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "account.dat"));
    // The name exists under "www" but is a file, and an account must be a folder.
    EXPECT_NE(accountPage(admin, "editaccount", "outside.txt").find("There is no such account."), std::string::npos);

    // An account user's request, whatever its ACCOUNT tag says, changes nothing.
    EXPECT_NE(exchange(c, "updateaccount", "SA000001", shell::VTX_0001B("Forged", "ACCOUNTNAME")).find("999 Timeout"),
              std::string::npos);
    EXPECT_EQ(platform::readFile(c.accountFolder / "account.dat"), before);
    // Called directly, without the exchange, with valid fields and the user's own account: the
    // save itself checks the mode and returns a reason instead of an empty string.
    EXPECT_NE(saveAccountProfile(c, "SA000001", fields), "");
    // Adding and deleting accounts are restricted here; unrestricted they
    // still do nothing.
    EXPECT_NE(accountPage(admin, "addaccount", "").find("This feature is unavailable on this platform."),
              std::string::npos);
    // Lifting the restriction passes the first refusal and reaches the command's own page, which
    // must still leave the account's profile in place.
    admin.restricted = false;
    EXPECT_NE(accountPage(admin, "deleteaccount", "SA000001").find("Delete Account is not available in this version."),
              std::string::npos);
    EXPECT_TRUE(fs::exists(c.accountFolder / "account.dat"));
}

// Checks that the menu pages link to the user's own commands and that the pages behind them read
// the account's folders.
TEST_F(AccountTest, AccountUserPagesLeadToTheAccountsOwnFiles) {
    std::string page = accountPage(c, "transactions", "");
    for (const char* cmd : {"claims", "batchs", "jobs", "databases", "processinglogs"})
        EXPECT_NE(page.find("interface.pl?command:" + std::string(cmd) + ":SA000001\""), std::string::npos) << cmd;
    EXPECT_NE(accountPage(c, "entries", "").find("interface.pl?command:patientaccounts:SA000001\">[Patient Accounts]"),
              std::string::npos);

    std::ofstream(c.accountFolder / "database" / "qdb010.dbf") << "DBF";
    // The log lies in the same folder as the table, so its absence from the page shows that
    // "databases" filters what it lists.
    std::ofstream(c.accountFolder / "database" / "run.log") << "log";
    page = accountPage(c, "databases", "");
    EXPECT_NE(page.find("File = <B><I>qdb010.dbf"), std::string::npos) << page;
    EXPECT_NE(page.find("\"../database/qdb010.dbf\">Download</A>"), std::string::npos);
    EXPECT_EQ(page.find("run.log"), std::string::npos);

    EXPECT_NE(accountPage(c, "jobs", "").find("(Jobs)"), std::string::npos);
    EXPECT_NE(accountPage(c, "jobs", "").find("</H3>"), std::string::npos);
    std::ofstream(c.accountFolder / "database" / "claims.cmd") << "FILEASSOCIATION=837\r\n";
    // Queueing writes the name that the jobs page then shows as waiting, so this call has to come
    // before that page is read.
    EXPECT_TRUE(accountAction(c, "processfile", "claims.cmd"));
    EXPECT_NE(accountPage(c, "jobs", "").find("Waiting to be processed : <B>claims.cmd</B>"), std::string::npos);
    EXPECT_NE(accountPage(c, "claims", "").find("There are no claims."), std::string::npos);
}

}  // namespace
}  // namespace zq::web
