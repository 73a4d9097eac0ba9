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

class AccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        c.accountFolder = dir.path() / "www" / "SA000001";
        for (const char* sub : {"cgi", "upload", "download", "archive", "manuals", "database"})
            fs::create_directories(c.accountFolder / sub);
        c.page.account = "SA000001";
        c.page.siteFolder = c.accountFolder;
        std::ofstream(dir.path() / "www" / "outside.txt") << "keep";
    }
    database::testing::TempDir dir;
    AccountContext c;
};

TEST_F(AccountTest, CommandsByModeAndRestriction) {
    struct Case {
        const char* command;
        int user, admin;
    };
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
    EXPECT_EQ(accountPageNumber("addaccount", 1, false), 3);
    EXPECT_NE(accountPage(c, "viewapacheerrorlog", "").find("999 Timeout Error"), std::string::npos);   // mode 0
    c.mode = 1;
    EXPECT_NE(accountPage(c, "viewapacheerrorlog", "").find("This feature is unavailable on this platform."),
              std::string::npos);
    EXPECT_NE(accountPage(c, "patientaccounts", "").find("(Administration Main Menu)"), std::string::npos);
    c.mode = 0;
    EXPECT_NE(accountPage(c, "patientaccounts", "").find("There are no patient accounts."), std::string::npos);
}

TEST_F(AccountTest, FileListsAndActionsTakePlainNamesOnly) {
    EXPECT_NE(accountPage(c, "uploads", "").find("There are no files in the upload folder.<HR>"), std::string::npos);
    std::ofstream(c.accountFolder / "upload" / "claims <1>.txt") << "12345";
    const std::string list = accountPage(c, "uploads", "");
    EXPECT_NE(list.find("File = <B><I>claims &lt;1&gt;.txt</I></B><I> Date = "), std::string::npos) << list;
    EXPECT_NE(list.find("Size = 5 bytes<BR></I>"), std::string::npos);
    EXPECT_NE(list.find("<A HREF=\"../upload/claims%20%3C1%3E.txt\">Download</A>"), std::string::npos);
    EXPECT_NE(list.find("interface.pl?command:deletefileupload:SA000001:claims%20%3C1%3E.txt"), std::string::npos);
    EXPECT_NE(list.find("There are no jobs pending for your account"), std::string::npos);

    for (const char* bad : {"../outside.txt", "../../www/outside.txt", "sub/x", "..\\outside.txt", "", "..", "C:x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(accountAction(c, "deletefileupload", bad));
        EXPECT_FALSE(accountAction(c, "processfile", bad));
    }
    EXPECT_TRUE(fs::exists(dir.path() / "www" / "outside.txt"));
    EXPECT_FALSE(fs::exists(c.accountFolder / "cgi" / "submit.dat"));
    EXPECT_TRUE(accountAction(c, "deletefileupload", "claims <1>.txt"));
    EXPECT_FALSE(fs::exists(c.accountFolder / "upload" / "claims <1>.txt"));

    // A file is queued only when none waits.
    EXPECT_TRUE(accountAction(c, "processfile", "daily.cmd"));
    EXPECT_FALSE(accountAction(c, "processfile", "other.cmd"));
    EXPECT_EQ(platform::readFile(c.accountFolder / "cgi" / "submit.dat"), "daily.cmd");

    // Processing: files with a file association can be queued.
    std::ofstream(c.accountFolder / "database" / "daily.cmd") << "CONVERTBCU=X\r\nFILEASSOCIATION=.837\r\n";
    std::ofstream(c.accountFolder / "database" / "plain.bcu") << "[BCU]\r\n";
    std::ofstream(c.accountFolder / "database" / "run.log") << "log";
    const std::string processing = accountPage(c, "processing", "");
    EXPECT_NE(processing.find("command:processfile:SA000001:daily.cmd\">daily.cmd</A>"), std::string::npos);
    EXPECT_NE(processing.find("plain.bcu<BR>"), std::string::npos);
    EXPECT_NE(accountPage(c, "processinglogs", "").find("File = <B><I>run.log"), std::string::npos);
}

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
    EXPECT_EQ(platform::readFile(db / "daily.cmd"), "CONVERTBCU=Y\r\nRUN=\r\n");
    EXPECT_EQ(platform::readFile(db / "zq.ini"), "[SYSTEM]\r\n");
    EXPECT_FALSE(fs::exists(c.accountFolder / "daily.cmd"));

    // Through the exchange: the editor, then a refused update.
    EXPECT_NE(accountPage(c, "editcommandfile", "daily.cmd").find("<TEXTAREA NAME=\"DOCUMENT\""), std::string::npos);
    EXPECT_NE(accountPage(c, "editcommandfile", "zq.ini").find("This file cannot be changed here."), std::string::npos);
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("updateaccountcommandfile", "COMMAND") +
                                  shell::VTX_0001B("daily.cmd", "PARAMETER") +
                                  shell::VTX_0001B("RUN=rm\r\n", "DOCUMENT"));
    EXPECT_TRUE(accountExchange(c));
    EXPECT_NE(platform::readFile(c.accountFolder / "cgi" / "reply.dat").find("may not run a program"), std::string::npos);
    EXPECT_EQ(platform::readFile(db / "daily.cmd"), "CONVERTBCU=Y\r\nRUN=\r\n");
    // An account user cannot update at all.
    fs::remove(c.accountFolder / "cgi" / "reply.dat");
    c.mode = 0;
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("updateaccountcommandfile", "COMMAND") +
                                  shell::VTX_0001B("daily.cmd", "PARAMETER") + shell::VTX_0001B("X=1", "DOCUMENT"));
    EXPECT_TRUE(accountExchange(c));
    EXPECT_NE(platform::readFile(c.accountFolder / "cgi" / "reply.dat").find("999 Timeout Error"), std::string::npos);
    EXPECT_EQ(platform::readFile(db / "daily.cmd"), "CONVERTBCU=Y\r\nRUN=\r\n");
}

TEST_F(AccountTest, ExchangeRunsTheActionAndAnswers) {
    std::ofstream(c.accountFolder / "download" / "remit.835") << "ISA";
    std::ofstream(c.accountFolder / "cgi" / "jobsstat.xml") << "<STATUS>Running</STATUS><DATE>12/17/2026</DATE><TIME>10:00</TIME>";
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("deletefiledownload", "COMMAND") +
                                  shell::VTX_0001B("remit.835", "PARAMETER") + shell::VTX_0001B("ADMIN", "ACCOUNT"));
    EXPECT_TRUE(accountExchange(c));
    EXPECT_FALSE(fs::exists(c.accountFolder / "download" / "remit.835"));
    const std::string reply = platform::readFile(c.accountFolder / "cgi" / "reply.dat");
    EXPECT_NE(reply.find("Running : 12/17/2026 at 10:00<BR>"), std::string::npos) << reply;
    EXPECT_EQ(reply.find("ADMIN"), std::string::npos);
    EXPECT_FALSE(accountExchange(c));

    proxyStatus(dir.path(), 1);
    EXPECT_TRUE(proxyRunning(dir.path()));
    EXPECT_EQ(shell::VTX_0001A(platform::readFile(dir.path() / "proxstat.xml"), "STATUS"), "Running.");
    proxyStatus(dir.path(), 2);
    EXPECT_FALSE(proxyRunning(dir.path()));
    EXPECT_EQ(shell::VTX_0001A(platform::readFile(dir.path() / "proxstat.xml"), "STATUS"), "Shutdown.");
}

}  // namespace
}  // namespace zq::web
