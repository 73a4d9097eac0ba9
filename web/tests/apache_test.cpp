// The generated site under a real Apache on 127.0.0.1 and a free port, over
// TLS with a test certificate: log-on, Basic authentication of the user's
// folder, the command exchange with the program's poll, uploads.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "claims/tests/fixture.hpp"
#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "shell/tagged.hpp"
#include "web/apache.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;

// Binds to port 0, because sin_port is left zero, so the kernel picks an unused port and
// getsockname reads it back. The socket is closed before returning so that Apache can bind the
// same number.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Tells only whether a TCP connection to the port succeeds. No TLS is spoken, so it answers "is
// Apache listening yet" and nothing about the site.
bool accepting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The status is the first line of the header dump without its line end. Both fields stay empty
// when curl wrote nothing.
struct Answer {
    std::string status, body;
};

class ApacheSiteTest : public ::testing::Test {
protected:
    // A skip or failed assertion here keeps the test body from running, but TearDown still runs.
    // That is why the clean-up there checks what was really started.
    void SetUp() override {
        if (!fs::exists("/usr/sbin/apache2")) GTEST_SKIP() << "apache2 is not installed";
        base = dir.path();
        // When the test runs as root, Apache is set below to run as www-data, which must be able
        // to reach a folder that root created.
        fs::permissions(base, fs::perms::all, fs::perm_options::add);
        a.serverRoot = base / "apache";
        a.base = base / "site";
        a.port = freePort();
        a.certificate = base / "server.pem";
        a.key = base / "server.key";
        a.admin = "admin@example.invalid";
        a.replyWait = 5;
        // Only root can change to another user, so in an ordinary run both names stay unset.
        if (::geteuid() == 0) a.runUser = a.runGroup = "www-data";
        // The certificate signs itself, so curl can take the same file as its CA. The -nodes
        // option leaves the key without a passphrase, which Apache would otherwise ask for at
        // start-up, and the subjectAltName is needed because curl checks the IP address it
        // connects to.
        const platform::RunResult r = platform::runProgram(
            "/usr/bin/openssl",
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", a.key.string(), "-out",
             a.certificate.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
            base, true);
        ASSERT_EQ(r.exitCode, 0);
        fs::permissions(a.key, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    }
    // The poller is joined first, since destroying a std::thread that is still joinable ends the
    // process. This also covers a body that left early through a failed ASSERT while the poller
    // was running.
    void TearDown() override {
        stop = true;
        if (poller.joinable()) poller.join();
        if (started) apacheStop(a);
    }
    // Runs one request and collects the answer from two files. Curl's exit code is not looked at:
    // a failed or timed-out request shows as an empty status or body, so callers must check for
    // the text they expect.
    Answer curl(const std::vector<std::string>& extra, const std::string& path) {
        // The old files are removed first, or a request that got no answer would seem to return
        // the previous one.
        const fs::path body = base / "body.out", head = base / "head.out";
        fs::remove(body);
        fs::remove(head);
        std::vector<std::string> args = {"-s", "--max-time", "15", "--cacert", a.certificate.string(), "-o",
                                         body.string(), "-D", head.string()};
        // The extra options follow the defaults, so a repeated one such as --max-time overrides
        // the 15 seconds.
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("https://127.0.0.1:" + std::to_string(a.port) + path);
        platform::runProgram("/usr/bin/curl", args, base, true);
        Answer out;
        if (fs::exists(head)) {
            const std::string h = platform::readFile(head);
            out.status = h.substr(0, h.find("\r\n"));
        }
        if (fs::exists(body)) out.body = platform::readFile(body);
        return out;
    }

    database::testing::TempDir dir;
    fs::path base;
    ApacheSetup a;
    // Set only after apacheRestart has reported success, so TearDown does not stop a server that
    // never ran.
    bool started = false;
    // Atomic because the test thread writes it while the poller reads it in its loop condition.
    std::atomic<bool> stop{false};
    std::thread poller;
};

// One Apache and one site serve the whole test, so the sections depend on their order: the log-on
// made early stays in force, and files written by one section are still there for the next. Only
// the poller is replaced, when pollSites needs other accounts or arguments.
TEST_F(ApacheSiteTest, UserFoldersNeedTheirLogonOverTlsAndExchangeCommands) {
    // The id becomes a folder name and the name of a password file, so "../x" must be left out of
    // the site and reported. The admin entry gets a folder of its own like the others.
    const std::vector<WebUser> users = {{"U0000007", "clerk", "Tulip-42"}, {"U0000008", "other", "Rose-17"},
                                        {"admin", "boss", "Oak-Tree-9"}, {"../x", "evil", "x"}};
    const std::string report = writeApacheSite(a, users);
    EXPECT_NE(report.find("Apache General Configuration Complete."), std::string::npos);
    EXPECT_NE(report.find("User not served (id or logon not letters and digits) : ../x"), std::string::npos);
    const std::string pas = platform::readFile(a.base / "pas" / "U0000007");
    // The prefix $6$ marks a SHA-512 crypt hash. Searching backwards from position 0 can match
    // only at the start, so 0 means the file begins with this text.
    EXPECT_EQ(pas.rfind("clerk:$6$", 0), 0u);
    EXPECT_EQ(pas.find("Tulip"), std::string::npos);
    std::string said;
    ASSERT_TRUE(apacheCheck(a, said)) << said << "\n" << platform::readFile(a.configFile());
    ASSERT_EQ(apacheRestart(a), "Apache httpd Service Restarted.\r\n");
    started = true;
    // Waits at most 100 times 50 ms, about 5 seconds. Running out is not an error here; the first
    // request would then fail instead.
    for (int i = 0; i < 100 && !accepting(a.port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Plays the part of the program. It needs a thread of its own because curl() blocks the test
    // thread until the script has its reply, which comes from pollSites.
    poller = std::thread([this] {
        while (!stop) {
            pollSites(a.base, {"U0000007", "U0000008", ""}, "ZQK4M510");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    // The log-on page and script: an account id only leads to the guarded folder.
    EXPECT_NE(curl({}, "/").body.find("Please enter your System Number :"), std::string::npos);
    EXPECT_NE(curl({"--data", "item=U0000007"}, "/cgi/login.pl").body.find(
                  "URL=/www/U0000007/cgi/interface.pl?login"),
              std::string::npos);
    // The posted value decodes to "../x", which is refused as an account rather than built into an
    // address.
    EXPECT_NE(curl({"--data", "item=..%2Fx"}, "/cgi/login.pl").body.find("<P> Invalid Account <P>"), std::string::npos);
    EXPECT_NE(curl({}, "/cgi/menu.pl").body.find("Service Account 1 Main Menu"), std::string::npos);

    const std::string login = "/www/U0000007/cgi/interface.pl?login";
    EXPECT_EQ(curl({}, login).status, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(curl({"-u", "clerk:wrong"}, login).status, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(curl({"-u", "other:Rose-17"}, login).status, "HTTP/1.1 401 Unauthorized");   // another user's folder
    EXPECT_EQ(curl({"-X", "PUT", "-u", "other:Rose-17"}, "/www/U0000007/index.html").status,
              "HTTP/1.1 401 Unauthorized");
    const Answer in = curl({"-u", "clerk:Tulip-42"}, login);
    EXPECT_EQ(in.status, "HTTP/1.1 200 OK");
    EXPECT_NE(in.body.find("Connect to the Account Main Menu"), std::string::npos) << in.body;
    // The first log-on is still in force, so a second one is refused even with the right password.
    // The next line shows that the folder itself still opens.
    EXPECT_NE(curl({"-u", "clerk:Tulip-42"}, login).body.find("Error User Logged in"), std::string::npos);
    EXPECT_EQ(curl({"-u", "clerk:Tulip-42"}, "/www/U0000007/").status, "HTTP/1.1 200 OK");

    // A command goes through request.dat to the program's poll and back.
    const Answer entries = curl({"-u", "clerk:Tulip-42"}, "/www/U0000007/cgi/interface.pl?command:entries:ADMIN:p");
    EXPECT_NE(entries.body.find("[Carrier Batch Processing]"), std::string::npos) << entries.body;
    EXPECT_NE(entries.body.find("interface.pl?command:patientaccounts:U0000007"), std::string::npos);
    EXPECT_EQ(entries.body.find("ADMIN"), std::string::npos);

    // The account interface answers through the same exchange.
    stop = true;
    poller.join();
    stop = false;
    poller = std::thread([this] {
        while (!stop) {
            pollSites(a.base, {"U0000007"}, "ZQK4M510", true);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // page is requested.
    std::ofstream(a.base / "www" / "U0000007" / "download" / "remit.835") << "ISA";
    const Answer downloads = curl({"-u", "clerk:Tulip-42"}, "/www/U0000007/cgi/interface.pl?command:downloads:U0000007");
    EXPECT_NE(downloads.body.find("File = <B><I>remit.835"), std::string::npos) << downloads.body;
    EXPECT_EQ(curl({"-u", "clerk:Tulip-42"}, "/www/U0000007/download/remit.835").body, "ISA");

    // The Claims page lists the invoices of the account's own database, its
    // values escaped.
    stop = true;
    poller.join();
    stop = false;
    claims::testing::DataDir d;
    // The name holds markup, so an unescaped value would show up in the page as a real script tag.
    d.person("P0000001", {{"QDB04D", "<script>LEE"}, {"QDB04B", "AMY"}});
    d.invoice("I000000001", "P0000001", "P0000001", 'C', {}, "75.25");
    // Without overwrite_existing the copy would fail on a file that is already in the account's
    // database folder.
    fs::copy(d.path(), a.base / "www" / "U0000007" / "database",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The thread borrows d, so it must be joined before the test body ends; the next section does
    // that.
    poller = std::thread([this, &d] {
        while (!stop) {
            pollSites(a.base, {"U0000007"}, "ZQK4M510", true, &d.s());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const Answer claimsPage = curl({"-u", "clerk:Tulip-42"}, "/www/U0000007/cgi/interface.pl?command:claims:U0000007");
    EXPECT_NE(claimsPage.body.find("<TD>I-1</TD><TD>P-1 &lt;script&gt;LEE, AMY</TD>"), std::string::npos)
        << claimsPage.body;
    EXPECT_NE(claimsPage.body.find("<TD>Released</TD><TD ALIGN=RIGHT>75.25</TD>"), std::string::npos);
    EXPECT_EQ(claimsPage.body.find("<script>"), std::string::npos);

    // The administrator's form posts an account's profile; the account
    // user's own folder cannot, and cannot reach the administrator's.
    stop = true;
    poller.join();
    stop = false;
    poller = std::thread([this] {
        while (!stop) {
            pollSites(a.base, {"U0000007", "admin"}, "ZQK4M510", true);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const Answer form = curl({"-u", "boss:Oak-Tree-9"}, "/www/admin/cgi/interface.pl?command:editaccount:admin:U0000007");
    EXPECT_NE(form.body.find("command:updateaccount:admin:U0000007"), std::string::npos) << form.body;
    // The posted name decodes to <i>Acme</i>. It is stored in account.dat as it is and escaped
    // only when written into a page, which the checks below tell apart.
    const Answer updated = curl({"-u", "boss:Oak-Tree-9", "--data", "ACCOUNTNAME=%3Ci%3EAcme%3C%2Fi%3E&ACCOUNTCITY=Dayton"},
                                "/www/admin/cgi/interface.pl?command:updateaccount:admin:U0000007");
    EXPECT_NE(updated.body.find("Account U0000007 updated."), std::string::npos) << updated.body;
    EXPECT_NE(updated.body.find("&lt;i&gt;Acme&lt;/i&gt;"), std::string::npos);
    const fs::path profile = a.base / "www" / "U0000007" / "account.dat";
    EXPECT_EQ(shell::VTX_0001A(platform::readFile(profile), "ACCOUNTNAME"), "<i>Acme</i>");
    EXPECT_EQ(shell::VTX_0001A(platform::readFile(profile), "ACCOUNTCITY"), "Dayton");
    // The same command from the clerk's own folder gets no reply, so the script ends with its
    // timeout text. The profile is read again below to show that nothing was stored.
    EXPECT_NE(curl({"-u", "clerk:Tulip-42", "--data", "ACCOUNTNAME=Mine"},
                   "/www/U0000007/cgi/interface.pl?command:updateaccount:U0000007:U0000007")
                  .body.find("999 Timeout Error"),
              std::string::npos);
    EXPECT_EQ(curl({"-u", "clerk:Tulip-42"}, "/www/admin/cgi/interface.pl?command:selectaccount:admin").status,
              "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(shell::VTX_0001A(platform::readFile(profile), "ACCOUNTNAME"), "<i>Acme</i>");

    // Posted values cannot forge a tag in request.dat (no poll for this one).
    stop = true;
    poller.join();
    curl({"-u", "clerk:Tulip-42", "--max-time", "2", "--data",
          "ACCOUNTNAME=x%3C%2FACCOUNTNAME%3E%3CACCOUNT%3EU0000008%3C%2FACCOUNT%3E"},
         "/www/U0000007/cgi/interface.pl?command:mainmenu:U0000007:");
    const fs::path request = a.base / "www" / "U0000007" / "cgi" / "request.dat";
    ASSERT_TRUE(fs::exists(request));
    // The posted value decodes to x</ACCOUNTNAME><ACCOUNT>U0000008</ACCOUNT>. It must read back
    // whole as the ACCOUNTNAME, while ACCOUNT is found once and still holds U0000007.
    const std::string req = platform::readFile(request);
    EXPECT_EQ(shell::VTX_0001A(req, "ACCOUNT"), "U0000007");
    EXPECT_EQ(shell::VTX_0001A(req, "ACCOUNTNAME"), "x</ACCOUNTNAME><ACCOUNT>U0000008</ACCOUNT>");
    EXPECT_EQ(shell::VTX_0001G(req, "ACCOUNT"), 1);

    // Uploads land in the upload folder, which runs no scripts.
    std::ofstream(base / "evil.pl") << "#!/usr/bin/perl\nprint \"Content-type: text/plain\\n\\nRAN\";\n";
    const Answer up = curl({"-u", "clerk:Tulip-42", "-F", "file=@" + (base / "evil.pl").string()},
                           "/www/U0000007/cgi/upload.pl");
    EXPECT_NE(up.body.find("File length: "), std::string::npos) << up.body;
    EXPECT_TRUE(fs::exists(a.base / "www" / "U0000007" / "upload" / "evil.pl"));
    const Answer fetched = curl({"-u", "clerk:Tulip-42"}, "/www/U0000007/upload/evil.pl");
    EXPECT_EQ(fetched.status, "HTTP/1.1 200 OK");
    EXPECT_NE(fetched.body.find("#!/usr/bin/perl"), std::string::npos);
    // An .htaccess in the upload folder could ask Apache to run scripts there, so the name itself
    // is refused.
    std::ofstream(base / ".htaccess") << "Options +ExecCGI";
    EXPECT_NE(curl({"-u", "clerk:Tulip-42", "-F", "file=@" + (base / ".htaccess").string()},
                   "/www/U0000007/cgi/upload.pl").body.find("Invalid file name."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(a.base / "www" / "U0000007" / "upload" / ".htaccess"));
    // PUT stores the body in the user's own upload folder under a plain
    // name; only the folder's user may, and nothing put there runs.
    std::ofstream(base / "put.txt") << "PUT BODY";
    const std::string putFile = (base / "put.txt").string();
    // The empty Expect header stops curl from asking for a "100 Continue" reply, whose status line
    // would come first in the header file and be taken for the result.
    const Answer put = curl({"-u", "clerk:Tulip-42", "-H", "Expect:", "-T", putFile}, "/www/U0000007/report.txt");
    EXPECT_EQ(put.status, "HTTP/1.1 201 Created") << put.body;
    EXPECT_EQ(platform::readFile(a.base / "www" / "U0000007" / "upload" / "report.txt"), "PUT BODY");
    // A null status means that any answer except 201 Created will do, for paths where the exact
    // refusal does not matter.
    struct Refused {
        std::vector<std::string> who;
        const char* path;
        const char* status;
    };
    // The --path-as-is option keeps curl from resolving the dot segments itself, so the server
    // receives the path as written.
    const Refused refused[] = {
        {{}, "/www/U0000007/anon.txt", "HTTP/1.1 401 Unauthorized"},
        {{"-u", "other:Rose-17"}, "/www/U0000007/other.txt", "HTTP/1.1 401 Unauthorized"},
        {{"-u", "clerk:Tulip-42"}, "/www/U0000007/.htaccess", "HTTP/1.1 403 Forbidden"},
        {{"-u", "clerk:Tulip-42", "--path-as-is"}, "/www/U0000007/%2e%2e%2fescaped.txt", nullptr},
        {{"-u", "clerk:Tulip-42", "--path-as-is"}, "/www/U0000007/../U0000008/moved.txt", nullptr},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.path);
        std::vector<std::string> args = r.who;
        args.insert(args.end(), {"-H", "Expect:", "-T", putFile});
        const Answer got = curl(args, r.path);
        if (r.status) EXPECT_EQ(got.status, r.status);
        else EXPECT_NE(got.status, "HTTP/1.1 201 Created");
    }
    // Looks through the whole site for the body, so a refused PUT that was stored anyway is found
    // under whatever name or folder it landed in.
    for (const auto& e : fs::recursive_directory_iterator(a.base))
        if (e.is_regular_file() && e.path().filename() != "report.txt")
            EXPECT_EQ(platform::readFile(e.path()).find("PUT BODY"), std::string::npos) << e.path();
    EXPECT_TRUE(fs::exists(a.base / "www" / "U0000007" / "upload" / "report.txt"));
    // The password files are never served.
    EXPECT_NE(curl({}, "/../pas/U0000007").body.find("clerk:"), 0u);
}

// Certificate and key stay empty, which means no TLS. Basic authentication would then send
// passwords in readable form, so the user's folder must be denied outright. Only the generated
// text is examined, and no Apache is needed.
TEST(ApacheConfig, WithoutTlsTheUserFoldersAreRefused) {
    ApacheSetup a;
    a.serverRoot = "/srv/zq/apache";
    a.base = "/srv/zq";
    a.port = 8080;
    const std::string c = apacheConfig(a, {{"U0000007", "clerk", "x"}});
    EXPECT_EQ(c.find("AuthType Basic"), std::string::npos);
    EXPECT_NE(c.find("<Directory \"/srv/zq/www/U0000007\">\r\n    Options None\r\n    AllowOverride None\r\n"
                     "    Require all denied"),
              std::string::npos);
    EXPECT_NE(c.find("Listen 127.0.0.1:8080\r\n"), std::string::npos);
    EXPECT_NE(c.find("LimitRequestBody 10240000"), std::string::npos);
    EXPECT_EQ(c.find("SSLEngine"), std::string::npos);
}

}  // namespace
}  // namespace zq::web
