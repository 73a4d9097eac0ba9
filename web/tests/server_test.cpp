// The built-in server on an ephemeral loopback port: log-on and session,
// pages and merge, command pages, hostile requests, the proxy; and a real
// client (python3 http.client) through the log-on.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <thread>

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "shell/ui/folders.hpp"
#include "shell/ui/tests/admin_fixture.hpp"
#include "web/server.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;

int connectTo(int port, const char* from = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        sockaddr_in b{};
        b.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &b.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

// Sends `request` as it is and reads the answer until the server closes.
std::string talk(int port, const std::string& request, const char* from = nullptr) {
    const int fd = connectTo(port, from);
    if (fd < 0) return "<no connection>";
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t w = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (w <= 0) break;
        sent += static_cast<size_t>(w);
    }
    std::string out;
    char buf[8192];
    ssize_t r;
    while ((r = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(r));
    ::close(fd);
    return out;
}

std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
std::string bodyOf(const std::string& answer) {
    const size_t e = answer.find("\r\n\r\n");
    return e == std::string::npos ? std::string() : answer.substr(e + 4);
}

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.tables({"vtx040"});
        f.row("vtx040", {{"VTX04A", "U0000007"}, {"VTX04B", "clerk"}, {"VTX04H", shell::userPasswordHash("Tulip-42")}});
        base = f.d.dir.path();
        www = base / "www";
        fs::create_directories(www / "sub");
        fs::create_directories(base / "outside");
        std::ofstream(base / "outside" / "secret.htm") << "SECRET PAGE";
        std::ofstream(base / "secret.htm") << "SECRET PAGE";
        std::ofstream(www / "hello.htm") << "<html>Hello <<QUERY>> on <<nsocket>>: <<nothing()>> <<ctl45400a()>></html>";
        std::ofstream(www / "sub" / "inner.htm") << "inner page";
        std::ofstream(www / "style.css") << "body { color: black }";
        std::ofstream(www / "request.dat") << "<COMMAND>mainmenu</COMMAND>";
        std::string big(70001, 'x');
        for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
        bigFile = big;
        std::ofstream(www / "big.gif", std::ios::binary) << big;
        fs::create_directory_symlink(base / "outside", www / "link");
    }
    void start(WebServerOptions o = {}, std::string logName = {}) {
        o.userFolder = base;
        server = std::make_unique<ZQWebServer>(f.s(), 0, www, "index.htm", logName, "ZQK4M510", base.string(), o);
        server->lDebug = !logName.empty();
        ASSERT_TRUE(server->Activate()) << server->lastError();
        port = server->port();
        worker = std::thread([this] { server->serve(stop); });
    }
    void TearDown() override {
        stop = true;
        if (worker.joinable()) worker.join();
        server.reset();
    }
    // Logs on and gives the session cookie's value.
    std::string login(const std::string& user = "clerk", const std::string& password = "Tulip-42") {
        const std::string body = "logon=" + user + "&password=" + password;
        const std::string a = talk(port, "POST /login HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                             "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        const size_t at = a.find("Set-Cookie: ZQSESSION=");
        if (at == std::string::npos) return {};
        const size_t from = at + 22;
        return a.substr(from, a.find(';', from) - from);
    }
    std::string get(const std::string& target, const std::string& cookie) {
        return talk(port, "GET " + target + " HTTP/1.0\r\nCookie: ZQSESSION=" + cookie + "\r\n\r\n");
    }

    shell::shtest::AdminFixture f;
    fs::path base, www;
    std::string bigFile;
    std::unique_ptr<ZQWebServer> server;
    std::atomic<bool> stop{false};
    std::thread worker;
    int port = 0;
};

TEST_F(WebServerTest, LogOnGivesAnExpiringHttpOnlySessionAndPagesAreServed) {
    WebServerOptions o;
    o.sessionLifetime = std::chrono::seconds(2);
    o.logonFreeAttempts = 100;
    start(o);
    // The default page was written into the page folder.
    EXPECT_NE(platform::readFile(www / "index.htm").find("<h1>Tarn  WebServer default page</h1>"), std::string::npos);

    EXPECT_EQ(statusLine(talk(port, "GET /login HTTP/1.0\r\n\r\n")), "HTTP/1.0 200 OK");
    EXPECT_EQ(login("clerk", "Tulip-4"), "");   // a password that only begins with it
    EXPECT_EQ(login("nobody", "Tulip-42"), "");
    const std::string denied = talk(port, "POST /login HTTP/1.0\r\nContent-Length: 26\r\n\r\nlogon=clerk&password=wrong");
    EXPECT_EQ(statusLine(denied), "HTTP/1.0 403 Forbidden");

    const std::string ok = talk(port, "POST /login HTTP/1.0\r\nContent-Length: 29\r\n\r\nlogon=clerk&password=Tulip-42");
    EXPECT_EQ(statusLine(ok), "HTTP/1.0 302 Found");
    EXPECT_NE(ok.find("; Path=/; HttpOnly; SameSite=Strict; Max-Age=2\r\n"), std::string::npos) << ok;
    const std::string cookie = login();
    ASSERT_EQ(cookie.size(), 64u);

    // The root: the default page with no content-type line.
    const std::string root = get("/", cookie);
    EXPECT_EQ(statusLine(root), "HTTP/1.0 200 OK OnGet 1");
    EXPECT_EQ(root.find("Content-type"), std::string::npos);
    EXPECT_NE(root.find("Tarn  WebServer default page"), std::string::npos);

    // A name without an extension gets ".htm"; placeholders are merged and
    // what came with the request is escaped, never evaluated.
    const std::string hello = get("/hello?%3C%3Cctl45400a()%3E%3E<b>", cookie);
    EXPECT_EQ(statusLine(hello), "HTTP/1.0 200 OK OnGet 2");
    EXPECT_NE(hello.find("Content-type: text/html\r\nContent-length: "), std::string::npos);
    const std::string body = bodyOf(hello);
    EXPECT_NE(body.find("Hello %3C%3Cctl45400a()%3E%3E&lt;b&gt; on "), std::string::npos) << body;
    EXPECT_NE(body.find("( expression error )"), std::string::npos);
    EXPECT_EQ(body.find("<<"), std::string::npos);
    EXPECT_NE(body.find(", "), std::string::npos);   // the date line
    EXPECT_EQ(get("/sub/inner.htm", cookie).substr(0, 23), "HTTP/1.0 200 OK OnGet 2");

    // Other files by type; a large one is sent in chunks, whole.
    const std::string css = get("/style.css", cookie);
    EXPECT_EQ(statusLine(css), "HTTP/1.0 200 OK OnGet 4");
    EXPECT_NE(css.find("Server: zqWebServer 1.0\r\nContent-type: text/css\r\nContent-length: 21\r\n"), std::string::npos);
    const std::string big = get("/big.gif", cookie);
    EXPECT_EQ(statusLine(big), "HTTP/1.0 200 OK OnGet 3");
    EXPECT_NE(big.find("Content-type: image/gif\r\nContent-length: 70001\r\n"), std::string::npos);
    EXPECT_TRUE(bodyOf(big) == bigFile);

    // Missing: a 404 status line with the error page.
    const std::string missing = get("/nothere.htm", cookie);
    EXPECT_EQ(statusLine(missing), "HTTP/1.0 404 Not Found");
    EXPECT_EQ(bodyOf(missing), server->cHtmlError);

    // Logout ends the session; an expired session is no session.
    EXPECT_EQ(statusLine(get("/logout", cookie)), "HTTP/1.0 302 Found");
    EXPECT_EQ(statusLine(get("/hello.htm", cookie)), "HTTP/1.0 302 Found");
    const std::string second = login();
    EXPECT_EQ(statusLine(get("/hello.htm", second)), "HTTP/1.0 200 OK OnGet 2");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(statusLine(get("/hello.htm", second)), "HTTP/1.0 302 Found");
}

TEST_F(WebServerTest, CommandQueriesAnswerWithTheSimpleInterfacePages) {
    f.tables({"qdb040"});
    f.row("qdb040", {{"QDB04A", "P0000001"}, {"QDB04D", "<b>SMITH"}, {"QDB04B", "ANN"}});
    start();
    const std::string cookie = login();
    struct Case {
        const char* query;
        const char* holds;
    };
    const Case cases[] = {
        {"command:mainmenu:X", "Vantrel Administration  (Main Menu)"},
        {"command:mainmenuplus:X", "(Main Menu)"},   // prefix match
        {"command:entries:X", "[Suspened Inquiry]"},
        {"command:files:X", "command:modiifiercodes:U0000007"},
        {"command:utilities:X", "[X12 Viewer]"},
        {"command:patientaccounts:X", "index.htm?command:selectpatient::U0000007:0000000001\">P-1      &lt;b&gt;SMITH"},
        {"command:patientaccountsbyname::X:0", "&lt;b&gt;SMITH,  ANN"},
        {"command::X", "999 Timeout Error"},
        {"command:<script>:X", "999 Timeout Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string a = get(std::string("/index.htm?") + c.query, cookie);
        EXPECT_EQ(statusLine(a), "HTTP/1.0 200 OK OnGet 2");
        EXPECT_NE(a.find(c.holds), std::string::npos) << a;
        EXPECT_EQ(a.find("<script>"), std::string::npos);
    }
    // The account of the links is the session's, never the one asked for.
    const std::string menu = get("/index.htm?command:mainmenu:ADMIN", cookie);
    EXPECT_NE(menu.find("index.htm?command:entries:U0000007"), std::string::npos);
    EXPECT_EQ(menu.find("ADMIN"), std::string::npos);
    // The page folder's own default page stays as it was.
    EXPECT_NE(platform::readFile(www / "index.htm").find("default page"), std::string::npos);
}

TEST_F(WebServerTest, HostileRequestsAreRefused) {
    WebServerOptions o;
    o.maxHeader = 4096;
    o.maxBody = 1000;
    o.readTimeout = std::chrono::seconds(2);   // for the slow client; the others send their request at once
    start(o);
    const std::string cookie = login();
    const std::string c = "Cookie: ZQSESSION=" + cookie + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"no session", "GET /hello.htm HTTP/1.0\r\n\r\n", "HTTP/1.0 302 Found"},
        {"forged session", "GET /hello.htm HTTP/1.0\r\nCookie: ZQSESSION=" + std::string(64, 'a') + "\r\n\r\n",
         "HTTP/1.0 302 Found"},
        {"no session, file", "GET /style.css HTTP/1.0\r\n\r\n", "HTTP/1.0 302 Found"},
        {"no session, command", "GET /index.htm?command:mainmenu:U0000007 HTTP/1.0\r\n\r\n", "HTTP/1.0 302 Found"},
        {"dot dot", "GET /../secret.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"escaped dot dot", "GET /%2e%2e/secret.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"escaped slash", "GET /%2e%2e%2fsecret.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"back slash", "GET /..%5csecret.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"absolute", "GET /%2fetc/passwd HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"double slash", "GET //etc/passwd HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"inner dot dot", "GET /sub/../../secret.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"NUL", "GET /hello.htm%00.gif HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"drive", "GET /C:/secret.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"symlink out", "GET /link/secret.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"exchange file", "GET /request.dat HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 404 Not Found"},
        {"proxy, no session", "GET http://127.0.0.1:9/ HTTP/1.0\r\n\r\n", "HTTP/1.0 403 Forbidden"},
        {"proxy, not allowed", "GET http://127.0.0.1:9/ HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 403 Forbidden"},
        {"proxy post, not allowed", "POST http://example.invalid/x HTTP/1.0\r\n" + c + "Content-Length: 0\r\n\r\n",
         "HTTP/1.0 403 Forbidden"},
        {"malformed", "GARBAGE\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"bad version", "GET / HTTP/2.0\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"bad header", "GET / HTTP/1.0\r\nNo colon here\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"header too large", "GET / HTTP/1.0\r\nX-Fill: " + std::string(5000, 'f') + "\r\n\r\n",
         "HTTP/1.0 400 Bad Request"},
        {"body too large", "POST /x HTTP/1.0\r\nContent-Length: 5000\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"bad length", "POST /x HTTP/1.0\r\nContent-Length: -1\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"chunked", "POST /x HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.0 400 Bad Request"},
        {"other method", "DELETE /hello.htm HTTP/1.0\r\n" + c + "\r\n", "HTTP/1.0 501 Not Implemented"},
        {"slow client", "GET /hello.htm HTTP/1.0\r\n", "HTTP/1.0 408 Request Timeout"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string a = talk(port, k.request);
        EXPECT_EQ(statusLine(a), k.status) << a;
        EXPECT_EQ(a.find("SECRET"), std::string::npos);
    }
    // The server closes a connection just after its answer's last byte has
    // gone: on a busy machine the test may look a moment before that.
    for (int i = 0; i < 500 && server->Sockets() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server->Sockets(), 0);
}

TEST_F(WebServerTest, LogLinesAreAppendedToTheFileAsItIs) {
    // Lines another program wrote stay; the file is written in place, never
    // replaced by a new one (its inode stays the same).
    const fs::path logFile = f.s().resolve("web.log");
    std::ofstream(logFile, std::ios::binary) << "earlier line\r\n";
    const auto inode = [&] {
        struct stat st {};
        ::stat(logFile.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    start({}, "web.log");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(statusLine(talk(port, "GET /login HTTP/1.0\r\n\r\n")), "HTTP/1.0 200 OK");
    stop = true;
    worker.join();
    const std::string text = platform::readFile(logFile);
    EXPECT_EQ(text.rfind("earlier line\r\nZQWebServer : Accept\r\n", 0), 0u) << text;
    size_t lines = 0;
    for (size_t at = text.find("127.0.0.1 GET /login HTTP/1.0\r\n"); at != std::string::npos;
         at = text.find("127.0.0.1 GET /login HTTP/1.0\r\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(inode(), before);
}

// The password checks, seen from inside: each call's stored value, and a
// gate that holds every check until it is opened.
struct CheckProbe {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> stored;
    int running = 0, most = 0;
    bool open = true;
    std::function<bool(const std::string&, const std::string&)> fn() {
        return [this](const std::string& st, const std::string& password) {
            std::unique_lock lock(m);
            stored.push_back(st);
            most = std::max(most, ++running);
            cv.notify_all();
            cv.wait(lock, [this] { return open; });
            --running;
            return shell::userPasswordMatches(st, password);
        };
    }
    void waitFor(size_t calls) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return stored.size() >= calls; });
    }
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

TEST_F(WebServerTest, UnknownAndKnownLogonsGoThroughTheSameCheck) {
    CheckProbe probe;
    WebServerOptions o;
    o.passwordCheck = probe.fn();
    o.logonFreeAttempts = 100;
    f.row("vtx040", {{"VTX04A", "U0000008"}, {"VTX04B", "old"}, {"VTX04H", "plain"}});
    start(o);
    const std::string stored = shell::findUserLogon(f.s(), "clerk", base)->stored;
    const std::string body = "<P>Logon or password not correct.</P>";
    struct Case {
        const char* logon;
        const char* password;
        bool known;
    };
    const Case cases[] = {{"clerk", "wrong", true}, {"nobody", "wrong", false}, {"", "wrong", false},
                          {"clerk ", "Tulip-4", true}, {"Clerk", "Tulip-42", false}};
    std::string refusal;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].logon);
        const std::string form = std::string("logon=") + cases[i].logon + "&password=" + cases[i].password;
        const std::string a = talk(port, "POST /login HTTP/1.0\r\nContent-Length: " + std::to_string(form.size()) +
                                             "\r\n\r\n" + form);
        // One check each, against the user's stored value or a decoy of the same form.
        ASSERT_EQ(probe.stored.size(), i + 1);
        const std::string& checked = probe.stored.back();
        EXPECT_EQ(checked == stored, cases[i].known);
        EXPECT_EQ(checked.size(), 32u);
        EXPECT_EQ(checked.substr(0, 2), "$A");
        // And the same answer, byte for byte.
        EXPECT_EQ(statusLine(a), "HTTP/1.0 403 Forbidden");
        if (refusal.empty()) refusal = a;
        EXPECT_EQ(a, refusal);
    }
    EXPECT_NE(refusal.find(body), std::string::npos);
    EXPECT_FALSE(login().empty());
    EXPECT_EQ(probe.stored.back(), stored);
    // A user whose password was kept in clear by an old version (it never
    // matches) costs a check against the decoy as well.
    EXPECT_EQ(talk(port, "POST /login HTTP/1.0\r\nContent-Length: 24\r\n\r\nlogon=old&password=plain"), refusal);
    EXPECT_EQ(probe.stored.size(), std::size(cases) + 2);
    EXPECT_EQ(probe.stored.back().substr(0, 2), "$A");
}

TEST_F(WebServerTest, PagesAreServedWhileLogonsAreChecked) {
    CheckProbe probe;
    probe.open = false;
    WebServerOptions o;
    o.passwordCheck = probe.fn();
    o.logonChecks = 2;
    start(o);
    // Three log-ons at once: two are checked, all three wait; the server
    // answers others meanwhile.
    std::vector<std::string> cookies(3);
    std::vector<std::thread> clients;
    for (size_t i = 0; i < cookies.size(); ++i) clients.emplace_back([&, i] { cookies[i] = login(); });
    probe.waitFor(2);
    EXPECT_EQ(statusLine(talk(port, "GET /login HTTP/1.0\r\n\r\n")), "HTTP/1.0 200 OK");
    EXPECT_EQ(statusLine(talk(port, "GET /hello.htm HTTP/1.0\r\n\r\n")), "HTTP/1.0 302 Found");
    probe.release();
    for (std::thread& t : clients) t.join();
    for (const std::string& c : cookies) EXPECT_EQ(c.size(), 64u);
    EXPECT_EQ(probe.stored.size(), 3u);
    EXPECT_LE(probe.most, 2);
}

TEST_F(WebServerTest, LogonsAreSlowedPerClientAndPerLogonAfterFailures) {
    CheckProbe probe;
    WebServerOptions o;
    o.passwordCheck = probe.fn();
    o.logonFreeAttempts = 3;
    o.logonDelay = o.logonDelayMax = std::chrono::seconds(600);   // no wait ends during the test
    start(o);
    const auto attempt = [&](const std::string& logon, const std::string& password, const char* from) {
        const std::string form = "logon=" + logon + "&password=" + password;
        return statusLine(talk(port, "POST /login HTTP/1.0\r\nContent-Length: " + std::to_string(form.size()) +
                                         "\r\n\r\n" + form, from));
    };
    // A success clears the count: two failures, a success, two failures.
    EXPECT_EQ(attempt("clerk", "wrong", "127.0.0.1"), "HTTP/1.0 403 Forbidden");
    EXPECT_EQ(attempt("clerk", "wrong", "127.0.0.1"), "HTTP/1.0 403 Forbidden");
    EXPECT_EQ(attempt("clerk", "Tulip-42", "127.0.0.1"), "HTTP/1.0 302 Found");
    EXPECT_EQ(attempt("clerk", "wrong", "127.0.0.1"), "HTTP/1.0 403 Forbidden");
    EXPECT_EQ(attempt("clerk", "wrong", "127.0.0.1"), "HTTP/1.0 403 Forbidden");
    // The third failure in a row starts the wait; until it ends, attempts
    // are answered unchecked, even with the right password.
    EXPECT_EQ(attempt("clerk", "wrong", "127.0.0.1"), "HTTP/1.0 403 Forbidden");
    const size_t checks = probe.stored.size();
    const std::string refused = talk(port, "POST /login HTTP/1.0\r\nContent-Length: 29\r\n\r\nlogon=clerk&password=Tulip-42");
    EXPECT_EQ(statusLine(refused), "HTTP/1.0 429 Too Many Requests");
    const size_t after = refused.find("\r\nRetry-After: ");
    ASSERT_NE(after, std::string::npos) << refused;
    EXPECT_GT(std::atoi(refused.c_str() + after + 15), 500) << refused;
    struct Case {
        const char* logon;
        const char* from;
        const char* status;
    };
    const Case cases[] = {
        {"clerk", "127.0.0.2", "HTTP/1.0 429 Too Many Requests"},   // the logon waits, from any client
        {"other", "127.0.0.1", "HTTP/1.0 429 Too Many Requests"},   // the client waits, for any logon
        {"other", "127.0.0.2", "HTTP/1.0 403 Forbidden"},           // neither: checked
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.logon) + " from " + k.from);
        EXPECT_EQ(attempt(k.logon, "Tulip-42", k.from), k.status);
    }
    EXPECT_EQ(probe.stored.size(), checks + 1);
}

TEST_F(WebServerTest, StalledClientsGiveUpTheirSlotsToWaitingOnes) {
    WebServerOptions o;
    o.maxClients = 3;
    o.readTimeout = std::chrono::seconds(120);   // only a waiting newcomer frees a slot here
    start(o);
    std::vector<int> stalled;
    for (int i = 0; i < 3; ++i) {
        stalled.push_back(connectTo(port));
        ASSERT_GE(stalled.back(), 0);
        ASSERT_EQ(::send(stalled.back(), "GET /hel", 8, MSG_NOSIGNAL), 8);
        for (int k = 0; k < 1000 && server->Sockets() != i + 1; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(server->Sockets(), 3);
    // Every slot is taken: the newcomer waits, is not dropped, and is served
    // once the longest silent client has been let go.
    EXPECT_EQ(statusLine(talk(port, "GET /login HTTP/1.0\r\n\r\n")), "HTTP/1.0 200 OK");
    char buf[256];
    const ssize_t r = ::recv(stalled[0], buf, sizeof buf, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(r, 0))).substr(0, 30), "HTTP/1.0 408 Request Timeout\r\n");
    for (int fd : stalled) ::close(fd);
}

TEST_F(WebServerTest, ConnectionsBeyondTheSlotsWaitAndAreAllServed) {
    WebServerOptions o;
    o.maxClients = 2;
    o.stallLimit = std::chrono::seconds(120);   // nobody is let go: they queue
    start(o);
    std::vector<std::string> answers(40);
    std::vector<std::thread> clients;
    for (size_t i = 0; i < answers.size(); ++i)
        clients.emplace_back([&, i] { answers[i] = talk(port, "GET /login HTTP/1.0\r\n\r\n"); });
    for (std::thread& t : clients) t.join();
    for (const std::string& a : answers) EXPECT_EQ(statusLine(a), "HTTP/1.0 200 OK");
}

TEST_F(WebServerTest, HttpsWithTheCertificateAndSecureCookies) {
    WebServerOptions o;
    o.certificate = base / "server.pem";
    o.certificateKey = base / "server.key";
    const platform::RunResult made = platform::runProgram(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", o.certificateKey.string(), "-out",
         o.certificate.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
        base, true);
    ASSERT_EQ(made.exitCode, 0) << made.error;
    start(o);
    EXPECT_EQ(server->cAddress.rfind("https://127.0.0.1:", 0), 0u) << server->cAddress;
    const std::string url = "https://127.0.0.1:" + std::to_string(port);
    const fs::path headers = base / "tls.hdr", body = base / "tls.out";
    const auto curl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-s", "--max-time", "60", "--cacert", o.certificate.string(), "-o", body.string(),
                                   "-D", headers.string()});
        return platform::runProgram("/usr/bin/curl", args, base, true).exitCode;
    };
    // The handshake verifies against the certificate; pages come over it.
    ASSERT_EQ(curl({url + "/login"}), 0);
    EXPECT_EQ(statusLine(platform::readFile(headers)), "HTTP/1.0 200 OK");
    EXPECT_NE(platform::readFile(body).find("name=\"password\""), std::string::npos);
    // The session cookie is Secure.
    ASSERT_EQ(curl({"--data", "logon=clerk&password=Tulip-42", url + "/login"}), 0);
    const std::string h = platform::readFile(headers);
    EXPECT_EQ(statusLine(h), "HTTP/1.0 302 Found");
    EXPECT_NE(h.find("; Path=/; HttpOnly; Secure; SameSite=Strict; Max-Age=1800\r\n"), std::string::npos) << h;
    // Plain HTTP to it gets no answer in clear.
    EXPECT_EQ(talk(port, "GET /login HTTP/1.0\r\n\r\n").find("HTTP/1.0"), std::string::npos);
}

TEST(WebServerAddress, AnythingButLoopbackOnlyOverHttps) {
    shell::shtest::AdminFixture f;
    for (const char* address : {"0.0.0.0", "::", "192.0.2.1"}) {
        SCOPED_TRACE(address);
        WebServerOptions o;
        o.bindAddress = address;
        ZQWebServer server(f.s(), 0, f.d.dir.path() / "www", "index.htm", "", "ZQK4M510", "", o);
        EXPECT_FALSE(server.Activate());
        EXPECT_NE(server.lastError().find("HTTPS only (WEBCERTIFICATE="), std::string::npos) << server.lastError();
    }
    WebServerOptions o;
    o.bindAddress = "::1";
    ZQWebServer v6(f.s(), 0, f.d.dir.path() / "www", "index.htm", "", "ZQK4M510", "", o);
    if (!v6.Activate()) EXPECT_EQ(v6.lastError().find("HTTPS only"), std::string::npos);
}

TEST_F(WebServerTest, ProxyForwardsToAllowedHostsWithoutTheSessionCookie) {
    // The host: one connection, answered, its request kept.
    const int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(lfd, 1);
    socklen_t len = sizeof a;
    ::getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    const int hostPort = ntohs(a.sin_port);
    std::string seen;
    std::thread host([&] {
        const int fd = ::accept(lfd, nullptr, nullptr);
        char buf[4096];
        while (seen.find("\r\n\r\n") == std::string::npos) {
            const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
            if (r <= 0) break;
            seen.append(buf, static_cast<size_t>(r));
        }
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nfrom host!\n";
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(fd);
    });
    WebServerOptions o;
    o.proxyHosts = {"127.0.0.1:" + std::to_string(hostPort)};
    start(o);
    const std::string cookie = login();
    const std::string answer = talk(port, "GET http://127.0.0.1:" + std::to_string(hostPort) +
                                                  "/page?x=1 HTTP/1.0\r\nCookie: ZQSESSION=" + cookie +
                                                  "\r\nX-Test: yes\r\n\r\n");
    host.join();
    ::close(lfd);
    EXPECT_EQ(answer, "HTTP/1.0 200 OK\r\nContent-Length: 11\r\n\r\nfrom host!\n");
    EXPECT_EQ(seen.substr(0, seen.find("\r\n")), "GET /page?x=1 HTTP/1.0");
    EXPECT_NE(seen.find("X-Test: yes\r\n"), std::string::npos);
    EXPECT_EQ(seen.find(cookie), std::string::npos);
}

TEST_F(WebServerTest, RealClientLogsOnAndFollowsTheSession) {
    WebServerOptions o;
    start(o);
    const fs::path script = base / "client.py";
    std::ofstream(script) << R"PY(
import http.client, sys
port = int(sys.argv[1])
def req(method, path, body=None, headers={}):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request(method, path, body=body, headers=headers)
    r = c.getresponse()
    return r.status, r.getheader("Set-Cookie") or "", r.read().decode("latin-1")
st, _, _ = req("GET", "/hello.htm")
assert st == 302, st
st, cookie, _ = req("POST", "/login", "logon=clerk&password=Tulip-42",
                    {"Content-Type": "application/x-www-form-urlencoded"})
assert st == 302 and "HttpOnly" in cookie, (st, cookie)
session = cookie.split(";")[0]
st, _, body = req("GET", "/index.htm?command:entries:x", headers={"Cookie": session})
assert st == 200 and "[Carrier Batch Processing]" in body, (st, body)
st, _, body = req("GET", "/missing", headers={"Cookie": session})
assert st == 404 and "File not found" in body, (st, body)
st, _, body = req("PUT", "/hello.htm", "x", headers={"Cookie": session})
assert st == 501, st
)PY";
    const platform::RunResult r =
        platform::runProgram("/usr/bin/python3", {script.string(), std::to_string(port)}, base, true);
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    // And curl, for a page and its headers.
    const fs::path out = base / "curl.out", headers = base / "curl.hdr";
    const platform::RunResult c = platform::runProgram(
        "/usr/bin/curl", {"-s", "-o", out.string(), "-D", headers.string(), "http://127.0.0.1:" + std::to_string(port) + "/"},
        base, true);
    EXPECT_TRUE(c.started);
    EXPECT_EQ(c.exitCode, 0);
    EXPECT_EQ(statusLine(platform::readFile(headers)), "HTTP/1.0 302 Found");
    EXPECT_NE(platform::readFile(headers).find("Location: /login\r\n"), std::string::npos);
}

TEST(HtmlMerge, PlaceholdersFromThePageOnly) {
    shell::shtest::AdminFixture f;
    const fs::path www = f.d.dir.path() / "pages";
    ZQWebServer server(f.s(), 0, www);
    server.cCookie = "theme=<dark>";
    server.addPageFunction("Broken()", []() -> std::string { throw std::runtime_error("x"); });
    server.addPageFunction("greeting()", [] { return std::string("hi <<query>>"); });
    EXPECT_EQ(server.HtmlMerge("a<<PARAMETERS>>b<<NSOCKET>>c<<Query>>d<<cookie>>e", "p<1>", 7, "q&"),
              "ap&lt;1&gt;b7cq&amp;dtheme=&lt;dark&gt;e");
    EXPECT_EQ(server.HtmlMerge("<<greeting()>>|<<who()>>", "", 0, "Q"), "hi <<query>>|( expression error )");
    EXPECT_EQ(server.HtmlMerge("one <<nsocket>> <<broken()>> <<nsocket>>", "", 3, ""), "one 3 <<broken()>> <<nsocket>>");
    EXPECT_EQ(server.HtmlMerge("open << never closed", "", 0, ""), "open << never closed");
    // The page folder was made, with its default page.
    EXPECT_TRUE(server.FileExist("index.htm"));
    EXPECT_TRUE(server.FileExist("index%2ehtm"));
    EXPECT_FALSE(server.FileExist("../index.htm"));
}

TEST(WebServerOptionsTest, LoopbackAndNoProxyUnlessSet) {
    database::testing::TempDir dir;
    WebServerOptions o = readWebServerOptions(dir.path());
    EXPECT_EQ(o.bindAddress, "127.0.0.1");
    EXPECT_TRUE(o.proxyHosts.empty());
    std::ofstream(dir.path() / "programs.ini") << "WEBADDRESS=0.0.0.0\r\nWEBPROXYHOSTS=payer.example, 10.0.0.5:8080\r\n"
                                                  "WEBSESSIONMINUTES=5\r\nWEBCERTIFICATE=tls/site.pem\r\n"
                                                  "WEBCERTIFICATEKEY=/etc/site.key\r\n";
    o = readWebServerOptions(dir.path());
    EXPECT_EQ(o.bindAddress, "0.0.0.0");
    EXPECT_EQ(o.proxyHosts, (std::vector<std::string>{"payer.example", "10.0.0.5:8080"}));
    EXPECT_EQ(o.sessionLifetime, std::chrono::seconds(300));
    EXPECT_EQ(o.certificate, dir.path() / "tls" / "site.pem");
    EXPECT_EQ(o.certificateKey, fs::path("/etc/site.key"));
}

TEST(BuildServer, ListensOnLoopbackAndStopsOnRequest) {
    shell::shtest::AdminFixture f;
    std::unique_ptr<ZQWebServer> server;
    const std::string address =
        BUILDSERVER(f.s(), f.d.dir.path() / "www", "web", 0, "ZQK4M510", "", server, 0);
    EXPECT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;
    EXPECT_NE(server->cHtmlError.find("Tarn Software Server Error 404"), std::string::npos);
    EXPECT_EQ(server->Explore("a.htm"), address + "/a.htm");
    // Taken port: no listening, "0.0.0.0".
    std::unique_ptr<ZQWebServer> second;
    EXPECT_EQ(BUILDSERVER(f.s(), f.d.dir.path() / "www", "web", 0, "ZQK4M510", "", second, server->port()),
              "0.0.0.0");
}

}  // namespace
}  // namespace zq::web

#include "shell/tagged.hpp"
#include "web/account.hpp"
#include "web/apache.hpp"

namespace zq::web {
namespace {

TEST(WebUsers, EveryUserThenOneEmptyEntryAndThePollFollowsItsControlFile) {
    shell::shtest::AdminFixture f;
    f.tables({"vtx040"});
    f.row("vtx040", {{"VTX04A", "U0000002"}, {"VTX04B", "admin"}});
    f.row("vtx040", {{"VTX04A", "U0000003"}, {"VTX04B", "clerk"}});
    const fs::path base = f.d.dir.path();
    const std::vector<std::string> ids = webUserIds(f.s(), base);
    EXPECT_EQ(ids, (std::vector<std::string>{"U0000002", "U0000003", ""}));
    EXPECT_EQ(f.s().cwd(), base);

    fs::create_directories(base / "www" / "U0000003" / "cgi");
    platform::writeFileAtomic(base / "www" / "U0000003" / "cgi" / "request.dat", shell::VTX_0001B("files", "COMMAND"));
    EXPECT_EQ(pollWhenRunning(base, base, ids, "ZQK4M510"), 0);   // no control file: no poll
    proxyStatus(base, 1);
    EXPECT_EQ(pollWhenRunning(base, base, ids, "ZQK4M510"), 1);
    EXPECT_NE(platform::readFile(base / "www" / "U0000003" / "cgi" / "reply.dat").find("(Files)"), std::string::npos);
}

}  // namespace
}  // namespace zq::web
