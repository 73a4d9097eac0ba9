// The patient-account pages of the web interface: the simple interface's
// list (page 200) over the program's patient file and the account
// interface's (page 402) over the account's own "database" folder.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "shell/tagged.hpp"
#include "web/account.hpp"
#include "web/pages.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;
using claims::testing::DataDir;
using database::testing::TempDir;

std::string id(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "P0%06d", n);
    return b;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(PatientPages, SimpleListPagesThroughEveryPersonInTheOrderAsked) {
    DataDir d;
    // One more person than a page holds: the last page has one row.
    for (int n = 1; n <= kPatientRowsPerPage + 1; ++n)
        d.person(id(n), {{"QDB04D", n == 3 ? "<script>X" : "NAME" + std::to_string(100 - n)}, {"QDB04B", "ANN"}});
    PageContext c;
    c.account = "U01";
    c.session = &d.s();

    const std::string first = simplePage(c, "patientaccounts", "U01:0");
    EXPECT_NE(first.find("(Main Menu)"), std::string::npos);
    EXPECT_EQ(count(first, "?command:selectpatient::U01:"), size_t(kPatientRowsPerPage));
    EXPECT_NE(first.find("P-1 "), std::string::npos);
    EXPECT_EQ(first.find("<script>"), std::string::npos);
    EXPECT_NE(first.find("&lt;script&gt;X"), std::string::npos);
    EXPECT_NE(first.find("interface.pl?command:patientaccountsbysid::U01:1\">[1]</A>"), std::string::npos);

    struct Case {
        const char* command;
        const char* parameter;
        const char* holds;    // on the page
        const char* lacks;
    };
    const Case cases[] = {
        {"patientaccountsbysid", "U01:1", "P-21 ", "P-1 "},         // the short last page
        {"patientaccountsbyname", "U01:0", "NAME79", "NAME99"},    // by name: the 21st near the top
        {"patientaccountsbyname", "U01:1", "NAME99", "NAME79"},
        {"patientaccounts", "U01:9", "P-1 ", "P-21 "},               // past the last page: the first
        {"patientaccounts", "U01:x1", "P-1 ", "P-21 "},
        {"patientaccounts", "", "P-1 ", "P-21 "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.command) + " " + k.parameter);
        const std::string page = simplePage(c, k.command, k.parameter);
        EXPECT_NE(page.find(k.holds), std::string::npos);
        EXPECT_EQ(page.find(k.lacks), std::string::npos);
    }

    // Over the exchange: PARAMETER carries the page.
    TempDir cgi;
    platform::writeFileAtomic(cgi.path() / "request.dat",
                              shell::VTX_0001B("patientaccountsbysid", "COMMAND") + shell::VTX_0001B("U01:1", "PARAMETER"));
    ASSERT_TRUE(simpleExchange(cgi.path(), c));
    EXPECT_NE(platform::readFile(cgi.path() / "reply.dat").find("P-21 "), std::string::npos);

    // The query of the built-in server.
    EXPECT_EQ(queryParameter("command:patientaccountsbyname::U01:3"), "U01:3");
    EXPECT_EQ(queryParameter("command:mainmenu:U01"), "");

    // No session, or no patient file: an empty list, no failure.
    c.session = nullptr;
    EXPECT_NE(simplePage(c, "patientaccounts").find("There are no patient accounts."), std::string::npos);
    TempDir empty;
    platform::Session bare(d.s().programDir(), empty.path());
    c.session = &bare;
    EXPECT_NE(simplePage(c, "patientaccounts").find("There are no patient accounts."), std::string::npos);
}

TEST(PatientPages, AccountListComesFromTheAccountsOwnDatabase) {
    DataDir d;
    d.person("P0000001", {{"QDB04D", "ACCOUNTONE"}});
    TempDir sites;
    AccountContext c;
    c.accountFolder = sites.path() / "www" / "SA000001";
    fs::create_directories(c.accountFolder / "cgi");
    fs::copy(d.path(), c.accountFolder / "database", fs::copy_options::recursive);
    d.person("P0000002", {{"QDB04D", "PROGRAMONLY"}});   // the program's file, not the account's
    c.page.account = "SA000001";
    c.page.session = &d.s();

    const std::string page = accountPage(c, "patientaccounts", "");
    EXPECT_NE(page.find("(Patient Accounts)"), std::string::npos);
    EXPECT_NE(page.find("ACCOUNTONE"), std::string::npos);
    EXPECT_EQ(page.find("PROGRAMONLY"), std::string::npos);
    EXPECT_EQ(d.s().cwd(), d.path());   // the session is back where it was

    // The list's own order links stay on the list; the administrator's
    // mode keeps its main menu.
    EXPECT_EQ(accountPageNumber("patientaccountsbyname", 0, true), 402);
    EXPECT_EQ(accountPageNumber("patientaccountsbyname", 1, true), 1);
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("patientaccountsbyname", "COMMAND") +
                                  shell::VTX_0001B("SA000001:0", "PARAMETER"));
    ASSERT_TRUE(accountExchange(c));
    EXPECT_NE(platform::readFile(c.accountFolder / "cgi" / "reply.dat").find("ACCOUNTONE"), std::string::npos);
}

}  // namespace
}  // namespace zq::web
