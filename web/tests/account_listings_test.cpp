// The account user's Claims and Batches pages: listings of the invoices and
// processing batches in the account's own "database" folder.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "shell/tagged.hpp"
#include "web/account.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;
using claims::testing::DataDir;
using database::testing::TempDir;

std::string invoiceId(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "I0%08d", n);
    return b;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// An account folder whose database is a copy of `d` as it is now.
struct Account {
    TempDir sites;
    AccountContext c;
    explicit Account(DataDir& d) {
        c.accountFolder = sites.path() / "www" / "SA000001";
        fs::create_directories(c.accountFolder / "cgi");
        fs::copy(d.path(), c.accountFolder / "database", fs::copy_options::recursive);
        c.page.account = "SA000001";
        c.page.session = &d.s();
    }
};

TEST(AccountListings, ClaimsPageThroughTheAccountsInvoices) {
    DataDir d;
    d.person("P0000001", {{"QDB04D", "<b>SMITH"}, {"QDB04B", "ANN"}});
    // The first invoice has a billing date and an amount; the second has no
    // status record, so the letter kept with the invoice gives its status.
    d.addRow("qdb110", {{"QDB11A", invoiceId(1)}, {"QDB11B", "C"}, {"QDB11C", "20250101"}});
    d.addRow("qdb120", {{"QDB12A", invoiceId(1)}, {"QDB12C", "P0000001C"}, {"QDB12F", "1234.5"},
                        {"QDB12G", "20250314"}});
    d.addRow("qdb120", {{"QDB12A", invoiceId(2)}, {"QDB12C", "P0000001B"}, {"QDB12F", "0"}});
    // One more than a page holds.
    for (int n = 3; n <= kListRowsPerPage + 1; ++n) d.invoice(invoiceId(n), "P0000002", "P0000001", 'D', {}, "10");
    Account a(d);
    d.invoice(invoiceId(99), "P0000001", "P0000001", 'A', {}, "1");   // the program's own data, not the account's
    const AccountContext& c = a.c;

    const std::string first = accountPage(c, "claims", "");
    EXPECT_NE(first.find("(Claims)"), std::string::npos);
    EXPECT_EQ(count(first, "<TR><TD>"), size_t(kListRowsPerPage));
    EXPECT_NE(first.find("<TD>I-1</TD><TD>P-1 &lt;b&gt;SMITH, ANN</TD><TD>03/14/25</TD><TD>Released</TD>"
                         "<TD ALIGN=RIGHT>1234.50</TD>"),
              std::string::npos)
        << first;
    EXPECT_EQ(first.find("<b>SMITH"), std::string::npos);
    EXPECT_NE(first.find("<TD>I-2</TD><TD>P-1 &lt;b&gt;SMITH, ANN</TD><TD></TD><TD>Suspended</TD>"), std::string::npos);
    EXPECT_NE(first.find("<TD>P-2</TD>"), std::string::npos);   // a patient not on file: the id alone
    EXPECT_NE(first.find("interface.pl?command:claims:SA000001:1\">[1]</A>"), std::string::npos);
    EXPECT_EQ(first.find("I-99<"), std::string::npos);
    EXPECT_EQ(d.s().cwd(), d.path());   // the session is back where it was

    struct Case {
        const char* parameter;
        const char* holds;
        const char* lacks;
    };
    const Case cases[] = {
        {"1", "<TD>I-21</TD>", "<TD>I-1</TD>"},             // the short last page
        {"SA000001:1", "<TD>I-21</TD>", "<TD>I-1</TD>"},
        {"2", "<TD>I-1</TD>", "<TD>I-21</TD>"},             // past the last page: the first
        {"1x", "<TD>I-1</TD>", "<TD>I-21</TD>"},
        {"99999999999", "<TD>I-1</TD>", "<TD>I-21</TD>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.parameter);
        const std::string page = accountPage(c, "claims", k.parameter);
        EXPECT_NE(page.find(k.holds), std::string::npos);
        EXPECT_EQ(page.find(k.lacks), std::string::npos);
    }

    // Over the exchange, and read-only: the tables are as they were.
    const std::string before = platform::readFile(c.accountFolder / "database" / "qdb120.dbf");
    platform::writeFileAtomic(c.accountFolder / "cgi" / "request.dat",
                              shell::VTX_0001B("claims", "COMMAND") + shell::VTX_0001B("1", "PARAMETER"));
    ASSERT_TRUE(accountExchange(c));
    EXPECT_NE(platform::readFile(c.accountFolder / "cgi" / "reply.dat").find("<TD>I-21</TD>"), std::string::npos);
    EXPECT_EQ(platform::readFile(c.accountFolder / "database" / "qdb120.dbf"), before);
}

TEST(AccountListings, BatchesPageCountsTheClaimsOfEachBatch) {
    DataDir d;
    d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20C", "B"}, {"QDB20D", "20250102"}, {"QDB20F", "7"}});
    d.addRow("qdb200", {{"QDB20A", "PB0000000002"}, {"QDB20C", "F"}, {"QDB20D", "20250103"}});
    // Two claims at two carriers are on file; a row whose invoice is gone
    // is not counted.
    d.addRow("qdb210", {{"QDB21A", "PB0000000001C0000001D"}, {"QDB21B", "A"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000001C0000002D"}, {"QDB21B", "A"}});
    d.addRow("qdb220", {{"QDB22A", "C0000001PB0000000001" + invoiceId(1) + "D"}});
    d.addRow("qdb220", {{"QDB22A", "C0000002PB0000000001" + invoiceId(2) + "D"}});
    d.addRow("qdb220", {{"QDB22A", "C0000001PB0000000001" + invoiceId(9) + "D"}});
    d.invoice(invoiceId(1), "P0000001", "P0000001", 'D', {}, "10");
    d.invoice(invoiceId(2), "P0000001", "P0000001", 'D', {}, "10");
    Account a(d);

    const std::string page = accountPage(a.c, "batchs", "");
    EXPECT_NE(page.find("(Batches)"), std::string::npos);
    EXPECT_NE(page.find("<TR><TD>PB-1</TD><TD>01/02/25</TD><TD>Pending</TD><TD ALIGN=RIGHT>2</TD></TR>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<TR><TD>PB-2</TD><TD>01/03/25</TD><TD>Void</TD><TD ALIGN=RIGHT>0</TD></TR>"),
              std::string::npos);
    EXPECT_NE(page.find("interface.pl?command:batchs:SA000001:0\">[0]</A>"), std::string::npos);
    EXPECT_EQ(page.find("[1]"), std::string::npos);
    EXPECT_EQ(d.s().cwd(), d.path());
}

TEST(AccountListings, NothingToListSaysSo) {
    DataDir d;
    Account a(d);
    struct Case {
        const char* command;
        const char* says;
    };
    for (const Case& k : {Case{"claims", "There are no claims."}, Case{"batchs", "There are no batches."}}) {
        SCOPED_TRACE(k.command);
        AccountContext c = a.c;
        EXPECT_NE(accountPage(c, k.command, "").find(k.says), std::string::npos);   // empty tables
        c.page.session = nullptr;
        EXPECT_NE(accountPage(c, k.command, "").find(k.says), std::string::npos);
        c.page.session = &d.s();
        c.accountFolder = a.sites.path() / "www" / "SA000002";   // no database folder
        fs::create_directories(c.accountFolder / "cgi");
        EXPECT_NE(accountPage(c, k.command, "").find(k.says), std::string::npos);
        EXPECT_EQ(d.s().cwd(), d.path());
        // The administrator's mode keeps its main menu.
        c.mode = 1;
        EXPECT_NE(accountPage(c, k.command, "").find("(Administration Main Menu)"), std::string::npos);
    }
}

}  // namespace
}  // namespace zq::web
