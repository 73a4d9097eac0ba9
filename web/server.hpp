// ZQWebServer: the built-in HTTP/1.0 server of the web interface.
//
// It serves the pages of one folder: GET answers with files (HTML pages
// merged through their "<<...>>" placeholders first), a request with a
// command query ("?command:files:U01") is answered by the web command
// processor, and a request for an absolute address is forwarded to that
// host as a simple proxy.
//
// Nothing is served to someone who has not logged in: GET "/login" gives
// the log-on form, POST "/login" checks the logon and password against the
// users of vtx040 (the salted hashes of the logon dialog) and answers with a
// random session cookie (HttpOnly, SameSite=Strict) that expires after the
// set lifetime; "/logout" ends the session. The account a page is built for
// comes from the session, never from the request.
//
// Requests are read with limits (header and body size, a read time-out) and
// every answer carries a status line: 400 for a malformed or oversized
// request, 404 with the error page for a missing page or a name that would
// leave the page folder, 403 for a proxy host that is not allowed, 501 for
// another method. A requested name is unescaped once and refused when it
// holds "..", "\", ":", NUL or is absolute, and when its resolved path is
// not inside the page folder. Only the listed file types are served.
//
// The proxy serves logged-in users only, and only to hosts on the allow-list
// (empty by default: no proxying at all). The session cookie is never
// passed on.
//
// The server listens on 127.0.0.1 unless told otherwise. All socket events
// run in the thread that calls poll() or serve(), one at a time; a large
// file goes out chunk by chunk so other clients are served between chunks.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }
struct ssl_ctx_st;

namespace zq::web {

namespace fs = std::filesystem;

struct WebServerOptions {
    std::string bindAddress = "127.0.0.1";
    fs::path userFolder;                        // the folder of vtx040; empty: nobody can log in
    std::vector<std::string> proxyHosts;        // "host" or "host:port", compared without case
    std::chrono::seconds sessionLifetime{1800};
    std::chrono::milliseconds readTimeout{10000};
    std::chrono::milliseconds proxyTimeout{30000};
    size_t maxHeader = 16 * 1024;
    size_t maxBody = 1024 * 1024;
    size_t maxClients = 64;
    // HTTPS: the certificate (chain) and its private key, PEM files. Without
    // them the server speaks plain HTTP and listens on a loopback address
    // only.
    fs::path certificate, certificateKey;
    // When every client slot is taken and another connection waits, a
    // client whose request has had no new byte for this long gives up its
    // slot (the longest silent first); until then the newcomer waits,
    // unread, in the queue of the listening socket.
    std::chrono::milliseconds stallLimit{1000};
    // Passwords are checked off the serving thread, at most this many at
    // once (each check takes tens of megabytes for a moment).
    size_t logonChecks = 2;
    // How a typed password is checked against a stored one; empty: the
    // salted hash of the logon dialog (shell::userPasswordMatches).
    std::function<bool(const std::string& stored, const std::string& password)> passwordCheck;
    // Log-on attempts are counted per client address and per logon; from
    // the `logonFreeAttempts`th on, the next one is taken only after a wait
    // (`logonDelay`, doubled with each further attempt up to
    // `logonDelayMax`) and is answered 429 before then, unchecked. A
    // log-on that succeeds clears both counts; a count is forgotten when it
    // has not grown for `logonForget`.
    unsigned logonFreeAttempts = 3;
    std::chrono::seconds logonDelay{1};
    std::chrono::seconds logonDelayMax{300};
    std::chrono::seconds logonForget{3600};
};

// The options from "programs.ini" of the program directory: WEBADDRESS=
// (the address listened on, 127.0.0.1 when not set), WEBPROXYHOSTS= (the
// allow-list, separated by "," or blanks; empty when not set) and
// WEBSESSIONMINUTES= (30), WEBCERTIFICATE= and WEBCERTIFICATEKEY= (file
// names, relative to the program directory; not set: plain HTTP, and on a
// loopback address only).
WebServerOptions readWebServerOptions(const fs::path& programDir);

class ZQWebServer {
public:
    // New: port (0 takes a free one), the page folder (created when
    // missing, with a default page written when that is missing), the
    // default page name, the log name, and two values for the command
    // processor (the model code and the data folder).
    ZQWebServer(platform::Session& s, int port, const fs::path& pageFolder, std::string defPage = "index.htm",
                std::string logName = {}, std::string value1 = "ZQK4M510", std::string value2 = {},
                WebServerOptions options = {});
    ~ZQWebServer();
    ZQWebServer(const ZQWebServer&) = delete;
    ZQWebServer& operator=(const ZQWebServer&) = delete;

    // Starts listening; false (with lastError()) when the address cannot be bound.
    bool Activate();
    // Closes the listening socket and every client.
    void End();
    // The number of open client sockets.
    int Sockets() const;
    // The address of a page ("http://127.0.0.1:8080/index.htm").
    std::string Explore(std::string_view page = {}) const;
    // The port listened on (after Activate).
    int port() const { return port_; }
    const std::string& lastError() const { return error_; }

    // One round of socket events, waiting at most `wait` for one.
    void poll(std::chrono::milliseconds wait);
    // Runs rounds until `stop` is set.
    void serve(const std::atomic<bool>& stop);
    // Serves a socket connected by the caller as if it had been accepted
    // (the fuzzing harness hands one end of a socketpair); the server owns
    // it from then on. False (and the socket closed) when no client slot is
    // free.
    bool adopt(int fd, std::string peer);

    // The page text with its placeholders replaced (see the .cpp).
    std::string HtmlMerge(std::string_view text, std::string_view parameters, int socket, std::string_view query);
    // A page of the page folder by its name; "" when missing.
    std::string HtmlRead(std::string_view file);
    bool FileExist(std::string_view file);

    // The page functions placeholders may call, by lower-case name
    // ("ctl45400a()"); the set-up's two are registered from the start.
    void addPageFunction(std::string name, std::function<std::string()> fn);

    // Data of the server.
    std::string cAddress;
    std::string cDefPage = "index.htm";
    fs::path cDefPath;
    std::string cCookie;
    bool lDebug = false;
    std::string cLogFile;
    std::string cHtmlError = "<html><H1>Tarn WebServer: File not found</H1></html>";

    struct Client;

private:
    using Clock = std::chrono::steady_clock;
    void OnAccept();
    void takeAccepted(int fd, const void* address, unsigned length);
    void addClient(int fd, std::string peer);
    void OnRead(Client& c);
    void OnGet(Client& c);
    void OnPost(Client& c);
    void OnProxyRequest(Client& c, const std::string& address);
    void log(const std::string& line);
    std::string sessionUser(const Client& c);
    void answer(Client& c, std::string text);
    void answerStatus(Client& c, int code, const std::string& reason, const std::string& body,
                      const std::string& extraHeaders = {});
    bool pagePath(std::string_view name, fs::path& out) const;
    void serveFile(Client& c, const fs::path& file, const std::string& type);
    void loginPage(Client& c, int code, const std::string& note);
    void commandPage(Client& c, const std::string& query, const std::string& user);
    void closeClient(size_t i);
    size_t stalledClient(Clock::time_point now) const;
    void checkLogon(Client& c, const std::string& logon, const std::string& password);
    void finishLogons();

    platform::Session& s_;
    WebServerOptions opt_;
    int requestedPort_;
    int port_ = 0;
    int listenFd_ = -1;
    int logFd_ = -1;
    ssl_ctx_st* tls_ = nullptr;
    fs::path logPath_;
    std::string value1_, value2_;
    std::string error_;
    std::vector<std::unique_ptr<Client>> aSockets;
    std::map<std::string, std::function<std::string()>> functions_;
    struct Login {
        std::string user;
        std::chrono::steady_clock::time_point expires;
    };
    std::map<std::string, Login> sessions_;
    uint64_t nextClient_ = 0;
    struct Attempts {
        unsigned count = 0;
        Clock::time_point next, last;
    };
    std::map<std::string, Attempts> attempts_;   // "p " + client address, "l " + logon
    struct Checks;
    std::unique_ptr<Checks> checks_;
};

// BUILDSERVER: the server on port 80 (or `port`) with the default page
// "index.htm" in `pageFolder`, the error page of the set-up, log file =
// log name + ".log" and logging on; starts listening and returns cAddress
// ("0.0.0.0" when it could not listen). With stop flag 1 the server is ended
// again at once. The server is given back through `server`.
std::string BUILDSERVER(platform::Session& s, const fs::path& pageFolder, std::string_view logName, int stop,
                        std::string value1, std::string value2, std::unique_ptr<ZQWebServer>& server,
                        int port = 80, WebServerOptions options = {});

}  // namespace zq::web
