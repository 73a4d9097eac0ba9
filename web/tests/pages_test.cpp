// The command processor's pages and exchange, and the set-up files.
#include <gtest/gtest.h>

#include <fstream>

#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "shell/tagged.hpp"
#include "web/pages.hpp"
#include "web/setup.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;
using database::testing::TempDir;

TEST(WebPages, FrameFragmentsAndTimeoutPage) {
    TempDir dir;
    std::ofstream(dir.path() / "header.dat") << "<!-- head -->\r\n";
    std::ofstream(dir.path() / "footer.dat") << "<!-- foot -->\r\n";
    PageContext c;
    c.account = "U01\"><b>";
    c.siteFolder = dir.path();
    const std::string page = simplePage(c, "files");
    EXPECT_EQ(page.rfind("<!-- head -->\r\n<HTML>\r\n<HEAD>\r\n<TITLE>Vantrel Administration  (Files)</TITLE>", 0), 0u)
        << page;
    EXPECT_NE(page.find("<HR>\r\n<!-- foot -->\r\n<P>\r\n</BODY>\r\n</HTML>\r\n"), std::string::npos);
    EXPECT_NE(page.find("<TD WIDTH=50></TD>"), std::string::npos);
    EXPECT_NE(page.find("interface.pl?command:insurancecarrier:U01&quot;&gt;&lt;b&gt;\">[Insurance Carrier]</A>"),
              std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("interface.pl?logout:"), std::string::npos);
    EXPECT_EQ(page.find("testmenu.pl"), std::string::npos);
    c.testAccount = true;
    EXPECT_NE(simplePage(c, "mainmenu").find("<CENTER>\r\n<A HREF=\"testmenu.pl\">[Test Account Main Menu]</A>"),
              std::string::npos);
    c.testAccount = false;

    const std::string timeout = simplePage(c, "");
    EXPECT_NE(timeout.find("<META HTTP-EQUIV=REFRESH CONTENT=\"1;URL=interface.pl?command:mainmenu\">"),
              std::string::npos);
    EXPECT_NE(timeout.find("<H3>999 Timeout Error</H3>"), std::string::npos);

    EXPECT_EQ(simplePageNumber("mainmenux"), 101);
    EXPECT_EQ(simplePageNumber("main"), 999);
    EXPECT_EQ(queryCommand("command:files:U01:x"), "files");
    EXPECT_EQ(queryCommand("command:files"), "files");
    EXPECT_EQ(queryCommand("nothing"), "");
    EXPECT_EQ(urlUnescape("a+b%2Fc%zz%4"), "a b/c%zz%4");
}

TEST(WebPages, SimpleExchangeAnswersOnlyWhenNoReplyWaits) {
    TempDir dir;
    const fs::path cgi = dir.path();
    PageContext c;
    EXPECT_FALSE(simpleExchange(cgi, c));
    platform::writeFileAtomic(cgi / "request.dat", shell::VTX_0001B("entries", "COMMAND") +
                                                     shell::VTX_0001B("", "PARAMETER"));
    EXPECT_TRUE(simpleExchange(cgi, c));
    EXPECT_FALSE(fs::exists(cgi / "request.dat"));
    EXPECT_NE(platform::readFile(cgi / "reply.dat").find("(Entries)"), std::string::npos);
    // A reply still waiting: the next request is deleted without an answer.
    platform::writeFileAtomic(cgi / "request.dat", shell::VTX_0001B("files", "COMMAND"));
    EXPECT_TRUE(simpleExchange(cgi, c));
    EXPECT_FALSE(fs::exists(cgi / "request.dat"));
    EXPECT_NE(platform::readFile(cgi / "reply.dat").find("(Entries)"), std::string::npos);
}

TEST(WebPages, QueryPageIsWrittenForTheBuiltInServer) {
    TempDir dir;
    PageContext c;
    c.account = "U01";
    ASSERT_TRUE(queryPage("command:utilities:U01", c, dir.path() / "out.htm"));
    const std::string page = platform::readFile(dir.path() / "out.htm");
    EXPECT_NE(page.find("index.htm?command:x12viewer:U01"), std::string::npos);
    EXPECT_FALSE(queryPage("command:files", c, dir.path() / "no" / "such" / "out.htm"));
}

TEST(WebSetup, ServerChoiceAlternatesAndRecordsItsType) {
    TempDir dir;
    EXPECT_EQ(readServerChoice(dir.path(), 7), 7);
    EXPECT_EQ(writeServerChoice(dir.path(), ""), "");
    EXPECT_FALSE(fs::exists(dir.path() / "server.xml"));
    struct Step {
        const char* letter;
        const char* status;
        const char* type;
        int read;
    };
    const Step steps[] = {
        {"A", "SERVER", "ZQWEBSERVER", 1}, {"A", "WINDOWS", "", 0},   // twice the same letter: off again
        {"B", "SERVER", "APACHE_2.0", 2},  {"C", "WINDOWS", "", 0},
        {"C", "SERVER", "", 0},   // Apache 2.0.53 records no type
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.letter);
        const std::string debug = writeServerChoice(dir.path(), s.letter);
        const std::string text = platform::readFile(dir.path() / "server.xml");
        EXPECT_EQ(shell::VTX_0001A(text, "STATUS"), s.status);
        EXPECT_EQ(shell::VTX_0001A(text, "SERVER_TYPE"), s.type);
        EXPECT_FALSE(shell::VTX_0001A(text, "DATE").empty());
        EXPECT_FALSE(shell::VTX_0001A(text, "TIME").empty());
        EXPECT_EQ(readServerChoice(dir.path(), 0), s.read);
        EXPECT_EQ(debug.empty(), std::string(s.status) == "WINDOWS");
    }
}

TEST(WebSetup, BasePagesFolderCheckAndTextHelpers) {
    TempDir dir;
    EXPECT_EQ(writeBasePages("Tarn", dir.path() / "www"), "Tarn Started.");
    const std::string index = platform::readFile(dir.path() / "www" / "index.htm");
    EXPECT_NE(index.find("<br><<ctl45400a()>><br>\r\n<<ctl45400b()>><br>"), std::string::npos);
    EXPECT_NE(index.find("Search on bod"), std::string::npos);
    EXPECT_NE(platform::readFile(dir.path() / "www" / "results.htm").find("Tarn Software Results Page"),
              std::string::npos);

    const fs::path sub = dir.path() / "data";
    EXPECT_EQ(folderCheck(sub, "\r\n"), "Created Subdirectory : " + sub.string() + "\r\n");
    std::ofstream(sub / "keep.txt") << "x";
    EXPECT_EQ(folderCheck(sub, "|"), "Data Subdirectory Present : " + sub.string() + "|");
    EXPECT_TRUE(fs::exists(sub / "keep.txt"));
    std::ofstream(dir.path() / "plain") << "x";
    EXPECT_EQ(folderCheck(dir.path() / "plain" / "x", ""), "Created Subdirectory Failure : " +
                                                              (dir.path() / "plain" / "x").string());

    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_wday = 2;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    EXPECT_EQ(dateLine(t), "Tuesday, Febuary 3 2026");
    EXPECT_EQ(timeLine(t), "02:05:09 PM");
    t.tm_hour = 12;
    EXPECT_EQ(timeLine(t), "12:05:09 AM");
    EXPECT_EQ(forwardSlashes("C:\\a\\b"), "C:/a/b");
    EXPECT_EQ(hexToNumber("-1F"), -31);
    EXPECT_EQ(hexToNumber("ff"), 255);
}

}  // namespace
}  // namespace zq::web
