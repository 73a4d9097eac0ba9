/*
 * Runs an HTTP or HTTPS server with log-on, page files, command pages and a forwarding proxy,
 * driven by one poll loop. Each turn accepts connections, reads requests until they are whole,
 * passes them to the GET or POST handler and sends prepared answers piece by piece. Password
 * checks run on worker threads, which see just a locked job queue and result list, never the
 * clients, sessions or attempt counts. Activate opens the listening socket and End closes it with
 * all clients, while adopt takes in a connection made elsewhere.
 */
#include "web/server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <system_error>

#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/keyfile.hpp"
#include "shell/ui/folders.hpp"
#include "web/pages.hpp"
#include "web/face.hpp"
#include "web/setup.hpp"

namespace zq::web {

namespace {

using Clock = std::chrono::steady_clock;
// Used twice: as the size of one piece read from a file being sent, and as the size above which
// the status line of a file says 3 instead of 4.
constexpr size_t kChunk = 30000;
constexpr const char* kSessionCookie = "ZQSESSION";
constexpr const char* kDefaultPage =
    "<html>\r\n<title>Tarn WebServer 1.0</title>\r\n<head></head>\r\n<body>\r\n"
    "<h1>Tarn  WebServer default page</h1>\r\n</body>\r\n</html>";

struct ContentType {
    std::string_view ext;
    std::string_view type;   // "" : family + "/" + extension
    std::string_view family;
};
constexpr ContentType kTypes[] = {
    {"class", "application/octet-stream", ""}, {"bmp", "", "image"}, {"gif", "", "image"},
    {"jpg", "image/jpeg", ""}, {"pcx", "", "image"}, {"tif", "", "image"}, {"css", "text/css", ""},
    {"aif", "", "audio"}, {"au", "", "audio"}, {"snd", "", "audio"}, {"wav", "", "audio"},
    {"avi", "", "msvideo"}, {"qt", "", "msvideo"}, {"js", "text/javascript", ""}, {"mid", "", "midi"},
    {"rmi", "", "midi"}, {"mov", "", "quicktime"}, {"swf", "application/futuresplash", ""},
};

// An extension without a row gives an empty string, which OnGet answers with 404, so a new kind of
// file needs a row first. "bmp" has no type of its own and becomes "image/bmp"; "jpg" is spelled
// out as "image/jpeg".
std::string contentType(const std::string& ext) {
    for (const ContentType& t : kTypes)
        if (ext == t.ext) return t.type.empty() ? std::string(t.family) + "/" + ext : std::string(t.type);
    return {};
}

bool setNonBlocking(int fd) {
    // The old flags are read first and kept, because F_SETFL replaces the whole set.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

std::string percentOnly(std::string_view text) {
    // Names are unescaped once: "%2e%2e" becomes ".." and is then refused.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The casts matter: isxdigit is undefined for negative values, which bytes above 127 are
        // where char is signed. Once both digits have passed, std::stoi cannot throw. The output
        // is not scanned again, so "%252e" gives "%2e" and not ".".
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// Splits before it unescapes, so an escaped "&" or "=" stays inside its value:
// "logon=a%26b&password=x" gives "a&b" for "logon". The first pair with the name wins; an absent
// name and an empty value both give an empty string.
std::string formValue(std::string_view body, std::string_view name) {
    size_t pos = 0;
    while (pos <= body.size()) {
        size_t end = body.find('&', pos);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view pair = body.substr(pos, end - pos);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && urlUnescape(pair.substr(0, eq)) == name)
            return urlUnescape(pair.substr(eq + 1));
        pos = end + 1;
    }
    return {};
}

// Turns 32 random bytes into 64 hexadecimal digits, high half first, so the byte 0x3f becomes
// "3f". The server's constructor has started libsodium before this is called.
std::string hexToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : raw) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace

// Starts from the defaults and changes a field only where a line gives a usable value. When a key
// is repeated the later usable line wins, except for proxy hosts, which add up over all their
// lines.
WebServerOptions readWebServerOptions(const fs::path& programDir) {
    WebServerOptions o;
    shell::KeyFile f = shell::KeyFile::load(platform::resolvePath("programs.ini", programDir), 0);
    for (const shell::KeyLine& l : f) {
        if (l.startsWith("WEBADDRESS=")) {
            const std::string v = platform::trimmed(l.afterText("WEBADDRESS="));
            if (!v.empty()) o.bindAddress = v;
        } else if (l.startsWith("WEBPROXYHOSTS=")) {
            std::string v = l.afterText("WEBPROXYHOSTS=");
            // Turning the other separators into blanks lets one split serve them all: "a, b" gives
            // "a" and "b". Runs of separators leave no empty names, since a name starts at the
            // next character that is not a blank.
            for (char& ch : v)
                if (ch == ',' || ch == '\t' || ch == '\r') ch = ' ';
            size_t pos = 0;
            while (pos < v.size()) {
                const size_t b = v.find_first_not_of(' ', pos);
                if (b == std::string::npos) break;
                const size_t e = v.find(' ', b);
                o.proxyHosts.push_back(v.substr(b, e == std::string::npos ? std::string::npos : e - b));
                pos = e == std::string::npos ? v.size() : e;
            }
        } else if (l.startsWith("WEBCERTIFICATE=")) {
            const std::string v = platform::trimmed(l.afterText("WEBCERTIFICATE="));
            if (!v.empty()) o.certificate = platform::resolvePath(v, programDir);
        } else if (l.startsWith("WEBCERTIFICATEKEY=")) {
            const std::string v = platform::trimmed(l.afterText("WEBCERTIFICATEKEY="));
            if (!v.empty()) o.certificateKey = platform::resolvePath(v, programDir);
        } else if (l.startsWith("WEBSESSIONMINUTES=")) {
            const std::string v = platform::trimmed(l.afterText("WEBSESSIONMINUTES="));
            // The length and digit tests stand ahead of std::stoi, so it gets at most 99999 and
            // cannot throw. Zero is refused, as sessions would end as they start.
            if (!v.empty() && v.size() < 6 && platform::allDigits(v) && std::stoi(v) > 0)
                o.sessionLifetime = std::chrono::minutes(std::stoi(v));
        }
    }
    return o;
}

// The password checks of log-ons: a few threads take them from a queue and
// hand the outcome back through `done`, waking poll() through an eventfd.
// A log-on that names no user is checked against a decoy of the same form,
// so every log-on costs one check and the answer's time tells nothing.
struct ZQWebServer::Checks {
    // `client` is the serial and not an index or descriptor, because the client may go, and its
    // descriptor be used again, before the outcome arrives.
    struct Job {
        uint64_t client = 0;
        std::string stored, password, user, logon, peer;
    };
    // Logon and peer travel back with the outcome so that finishLogons can clear their attempt
    // counts even when the client has gone.
    struct Done {
        uint64_t client = 0;
        std::string user;   // empty: refused
        std::string logon, peer;
    };
    std::function<bool(const std::string&, const std::string&)> check;
    std::string decoy = shell::decoyPasswordHash();
    // Guards `jobs`, `done` and `stopping`. The checker, the decoy and the descriptor are set
    // before the threads start and only read while they run, so they need no lock.
    std::mutex m;
    std::condition_variable cv;
    std::deque<Job> jobs;
    std::vector<Done> done;
    std::vector<std::thread> threads;
    bool stopping = false;
    int wakeFd = -1;

    Checks(size_t count, std::function<bool(const std::string&, const std::string&)> fn) : check(std::move(fn)) {
        if (!check)
            check = [](const std::string& stored, const std::string& password) {
                return shell::userPasswordMatches(stored, password);
            };
        // Non-blocking, because take() reads it on each turn of the loop, mostly with no check
        // finished.
        wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
        // Started last, since run() uses `check` and `wakeFd` without the lock. At least one
        // thread is made: with none, a client whose password is queued would wait without end.
        for (size_t i = 0; i < std::max<size_t>(count, 1); ++i) threads.emplace_back([this] { run(); });
    }
    ~Checks() {
        {
            std::lock_guard lock(m);
            stopping = true;
        }
        cv.notify_all();
        // The descriptor may be closed only after the join, because a thread ending its check
        // still writes to it. Jobs still queued are dropped, but a check already running is waited
        // for.
        for (std::thread& t : threads) t.join();
        ::close(wakeFd);
    }
    void add(Job job) {
        {
            std::lock_guard lock(m);
            jobs.push_back(std::move(job));
        }
        // Notified after the lock is released, so the woken thread does not have to wait for it at
        // once.
        cv.notify_one();
    }
    // A client that has gone is not checked for (the queue never holds more
    // than the clients the server has).
    void cancel(uint64_t client) {
        // A job that a thread has already taken is not found here; its outcome still arrives, and
        // finishLogons drops it because no client has that serial.
        std::lock_guard lock(m);
        std::erase_if(jobs, [&](const Job& j) { return j.client == client; });
    }
    std::vector<Done> take() {
        // The counter is cleared before the results are taken. A check that ends in between sets
        // it again, which costs at worst one idle wake-up; the other way round, the signal of a
        // result not yet taken could be lost.
        uint64_t n;
        (void)!::read(wakeFd, &n, sizeof n);
        std::lock_guard lock(m);
        return std::exchange(done, {});
    }
    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Stays false when the check throws, so a failing check counts as a refusal and the
            // thread lives on.
            bool ok = false;
            try {
                ok = check(job.stored, job.password);
            } catch (...) {
            }
            // Wipes this copy of the password. sodium_memzero is used because the compiler may
            // drop an ordinary clearing of memory that is not read again.
            sodium_memzero(job.password.data(), job.password.size());
            {
                std::lock_guard lock(m);
                done.push_back({job.client, ok ? job.user : std::string(), job.logon, job.peer});
            }
            // Written after the result is stored, so the poll thread finds it once it wakes.
            const uint64_t one = 1;
            (void)!::write(wakeFd, &one, sizeof one);
        }
    }
};

// One connection from accept to close, serving one request. Input gathers in `in` until the
// request is whole, `answered` then stops further reading, and the answer leaves through `out`,
// refilled from `file` or from the proxied host. The descriptors and the TLS object are not freed
// by destruction: closeClient does that, so a client in the list must leave it that way.
struct ZQWebServer::Client {
    int fd = -1;
    int number = 0;
    uint64_t serial = 0;
    bool checking = false;   // its password is being checked
    SSL* ssl = nullptr;      // HTTPS
    bool handshake = false;  // the TLS handshake is not done yet
    // Added to the poll events, because a TLS read may need the socket to be writable and a TLS
    // write may need it to be readable.
    short tlsWants = 0;      // what TLS waits for (POLLIN, POLLOUT) before it can go on
    // Moves with every piece read and is measured against the stall limit.
    Clock::time_point lastInput;
    std::string peer;
    std::string in;
    std::string out;
    size_t outPos = 0;
    std::unique_ptr<std::ifstream> file;
    bool answered = false;
    // Not moved by input, so the whole request must arrive within readTimeout however steadily it
    // trickles in. Once there is an answer, progress in sending or proxying moves it on.
    Clock::time_point deadline;

    // The request.
    std::string method, target, version, requestLine, body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string sessionToken;

    // The proxy's connection to the host.
    int upFd = -1;
    bool upConnecting = false;
    std::string upOut;
    size_t upOutPos = 0;

    // Ignores case and returns the first header with the name; an absent header and an empty one
    // look the same to callers.
    std::string header(std::string_view name) const {
        for (const auto& [n, v] : headers)
            if (platform::lowerAscii(n) == platform::lowerAscii(name)) return v;
        return {};
    }
    // Keeps an answered client open while something is still to be sent or to arrive. `checking`
    // belongs here because checkLogon sets `answered` before there is an answer.
    bool busy() const { return outPos < out.size() || file || upFd >= 0 || checking; }
};

namespace {

// Maps a failed TLS call to what recv() and send() would report, so poll() treats both kinds of
// client alike: having to wait becomes -1 with EAGAIN, an orderly close becomes 0, and the rest
// becomes -1 with ECONNRESET.
ssize_t tlsFailure(ZQWebServer::Client& c, int r) {
    switch (SSL_get_error(c.ssl, r)) {
    case SSL_ERROR_WANT_READ:
        c.tlsWants = POLLIN;
        errno = EAGAIN;
        return -1;
    case SSL_ERROR_WANT_WRITE:
        c.tlsWants = POLLOUT;
        errno = EAGAIN;
        return -1;
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    default:
        // OpenSSL keeps its error queue per thread, so an entry left here could make SSL_get_error
        // misjudge a later call for another client.
        ERR_clear_error();
        errno = ECONNRESET;
        return -1;
    }
}

// recv() and send() of a client, through TLS when it speaks HTTPS (the
// handshake first): -1 with EAGAIN when they would wait.
ssize_t clientRecv(ZQWebServer::Client& c, char* buf, size_t n) {
    if (!c.ssl) return ::recv(c.fd, buf, n, 0);
    // Cleared before each try, as the earlier wait may be over; tlsFailure sets it again when
    // needed.
    c.tlsWants = 0;
    // SSL_accept may need several turns, so it is called again on each read until it returns 1;
    // only then can data be read.
    if (c.handshake) {
        const int r = SSL_accept(c.ssl);
        if (r != 1) return tlsFailure(c, r);
        c.handshake = false;
    }
    const int r = SSL_read(c.ssl, buf, static_cast<int>(n));
    return r > 0 ? r : tlsFailure(c, r);
}

ssize_t clientSend(ZQWebServer::Client& c, const char* buf, size_t n) {
    if (!c.ssl) return ::send(c.fd, buf, n, MSG_NOSIGNAL);
    c.tlsWants = 0;
    // SSL_write takes an int, hence the cap at 1 << 30 bytes; what is left goes out on later
    // turns.
    const int r = SSL_write(c.ssl, buf, static_cast<int>(std::min<size_t>(n, 1 << 30)));
    return r > 0 ? r : tlsFailure(c, r);
}

// An IPv4 address counts when its top byte is 127, an IPv6 one when it is the loopback address or
// a mapped IPv4 address whose first byte, at index 12, is 127. Other address families do not
// count.
bool loopback(const sockaddr* a) {
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    }
    return false;
}

}  // namespace

ZQWebServer::ZQWebServer(platform::Session& s, int port, const fs::path& pageFolder, std::string defPage,
                         std::string logName, std::string value1, std::string value2, WebServerOptions options)
    : cDefPage(defPage.empty() ? "index.htm" : std::move(defPage)),
      cDefPath(pageFolder.empty() ? fs::path("www") : pageFolder),
      cLogFile(std::move(logName)),
      s_(s),
      opt_(std::move(options)),
      requestedPort_(port < 0 ? 80 : port),
      value1_(std::move(value1)),
      value2_(std::move(value2)) {
    // Must come before tokens are made or passwords checked. sodium_init returns 1 when it has
    // already run, so only a negative value is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    std::error_code ec;
    fs::create_directories(cDefPath, ec);
    // An existing default page is never overwritten. A failed write is ignored, and a request for
    // the bare root then gets a 404.
    if (!platform::isFile(cDefPath / cDefPage)) {
        try {
            platform::writeFileAtomic(cDefPath / cDefPage, kDefaultPage);
        } catch (...) {
        }
    }
    // Keys must be in lower case with their brackets, because HtmlMerge lowers a placeholder's
    // name before it looks here; addPageFunction does the same for names given later.
    functions_["ctl45400a()"] = CTL45400A;
    functions_["ctl45400b()"] = CTL45400B;
}

ZQWebServer::~ZQWebServer() {
    // End() goes first because closeClient still uses `checks_`; the reset then waits for the
    // checking threads before the TLS context is freed.
    End();
    checks_.reset();
    if (tls_) SSL_CTX_free(tls_);
}

void ZQWebServer::addPageFunction(std::string name, std::function<std::string()> fn) {
    functions_[platform::lowerAscii(name)] = std::move(fn);
}

// Succeeds at once when already listening. A failure leaves its reason in `error_` and no socket
// open, so the call can be repeated.
bool ZQWebServer::Activate() {
    if (listenFd_ >= 0) return true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST rules out a name look-up, so a host name as bind address fails here.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    addrinfo* res = nullptr;
    const std::string portText = std::to_string(requestedPort_);
    if (::getaddrinfo(opt_.bindAddress.c_str(), portText.c_str(), &hints, &res) != 0 || !res) {
        error_ = "the address " + opt_.bindAddress + " is not a numeric address";
        return false;
    }
    // Anything but loopback is served over HTTPS only.
    if (!opt_.certificate.empty() || !opt_.certificateKey.empty()) {
        // The context is kept through End() and a later Activate(), so a changed certificate file
        // is not read again by the same server object. Without a separate key file, the
        // certificate file must hold the key as well.
        if (!tls_) {
            SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
            if (!ctx || !SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) ||
                SSL_CTX_use_certificate_chain_file(ctx, opt_.certificate.c_str()) != 1 ||
                SSL_CTX_use_PrivateKey_file(ctx, (opt_.certificateKey.empty() ? opt_.certificate : opt_.certificateKey).c_str(),
                                            SSL_FILETYPE_PEM) != 1 ||
                SSL_CTX_check_private_key(ctx) != 1) {
                char why[256] = "";
                ERR_error_string_n(ERR_get_error(), why, sizeof why);
                ERR_clear_error();
                if (ctx) SSL_CTX_free(ctx);
                error_ = "the certificate " + opt_.certificate.string() + " or its key cannot be used: " + why;
                ::freeaddrinfo(res);
                return false;
            }
            // After a partial write poll() goes on from a new position. Without these modes
            // SSL_write would report success only for a whole piece and would reject a retry whose
            // buffer has moved.
            SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            tls_ = ctx;
        }
    } else if (!loopback(res->ai_addr)) {
        error_ = "the address " + opt_.bindAddress +
                 " is not a loopback address: it is served over HTTPS only (WEBCERTIFICATE= and WEBCERTIFICATEKEY=)";
        ::freeaddrinfo(res);
        return false;
    }
    const int fd = ::socket(res->ai_family, res->ai_socktype, res->ai_protocol);
    int one = 1;
    // Lets the port be bound again soon after a stop, while old connections are still in
    // TIME_WAIT.
    if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || ::bind(fd, res->ai_addr, res->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0 || !setNonBlocking(fd)) {
        error_ = "cannot listen on " + opt_.bindAddress + ":" + portText + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::freeaddrinfo(res);
        return false;
    }
    ::freeaddrinfo(res);
    // Asks for the port really bound, since a requested port of 0 lets the system choose one. An
    // IPv6 host gets brackets in the address, so that its colons are not taken for the one ahead
    // of the port.
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    ::getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    port_ = std::atoi(serv);
    cAddress = std::string(tls_ ? "https://" : "http://") + (a.ss_family == AF_INET6 ? "[" + std::string(host) + "]" : host) + ":" + serv;
    listenFd_ = fd;
    return true;
}

// Closes clients from the last to the first, so no erase has to move others. Sessions, attempt
// counts and the TLS context stay, so a log-on is still valid after another Activate().
void ZQWebServer::End() {
    while (!aSockets.empty()) closeClient(aSockets.size() - 1);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    if (logFd_ >= 0) ::close(logFd_);
    logFd_ = -1;
}

int ZQWebServer::Sockets() const { return static_cast<int>(aSockets.size()); }

std::string ZQWebServer::Explore(std::string_view page) const {
    return cAddress + "/" + std::string(page.empty() ? std::string_view(cDefPage) : page);
}

void ZQWebServer::log(const std::string& line) {
    if (!lDebug || cLogFile.empty()) return;
    // Each line is appended with one write: the log is never read back or
    // rewritten, so its cost does not grow with its size, and lines written
    // by other programs to the same file are kept. The file stays open while
    // it keeps its name.
    const fs::path p = s_.resolve(cLogFile);
    // The name is resolved again for each line, so when the session resolves it to another path
    // the log moves there.
    if (logFd_ >= 0 && p != logPath_) {
        ::close(logFd_);
        logFd_ = -1;
    }
    if (logFd_ < 0) {
        logFd_ = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (logFd_ < 0) return;
        logPath_ = p;
    }
    const std::string text = line + "\r\n";
    (void)!::write(logFd_, text.data(), text.size());
}

// Releases what the client holds and erases it, which moves every later index down by one; loops
// that close clients must allow for that.
void ZQWebServer::closeClient(size_t i) {
    Client& c = *aSockets[i];
    if (c.checking && checks_) checks_->cancel(c.serial);
    if (c.ssl) {
        // SSL_shutdown may not be called during a handshake, so an unfinished one is simply freed.
        if (!c.handshake) SSL_shutdown(c.ssl);   // a close notify, when it goes at once
        SSL_free(c.ssl);
        ERR_clear_error();
    }
    if (c.fd >= 0) ::close(c.fd);
    if (c.upFd >= 0) ::close(c.upFd);
    aSockets.erase(aSockets.begin() + static_cast<long>(i));
}

static std::string statusText(int code, const std::string& reason, const std::string& body,
                              const std::string& extraHeaders);

// The client whose request has stalled longest, when one has for the set
// time; SIZE_MAX when none has.
size_t ZQWebServer::stalledClient(Clock::time_point now) const {
    size_t found = SIZE_MAX;
    for (size_t i = 0; i < aSockets.size(); ++i) {
        const Client& c = *aSockets[i];
        // Clients being answered or checked are not expected to send, so they are not stalled
        // however old their last input is.
        if (c.answered || c.checking || now - c.lastInput < opt_.stallLimit) continue;
        if (found == SIZE_MAX || c.lastInput < aSockets[found]->lastInput) found = i;
    }
    return found;
}

void ZQWebServer::OnAccept() {
    // A connection is taken only into a free slot, or into the slot of a
    // stalled client; otherwise it stays queued until a slot is freed, never
    // accepted and then dropped.
    for (;;) {
        if (aSockets.size() >= opt_.maxClients) {
            const size_t stalled = stalledClient(Clock::now());
            if (stalled == SIZE_MAX) return;
            sockaddr_storage probe{};
            socklen_t probeLen = sizeof probe;
            // The new connection is accepted before the stalled client is closed, so nobody loses
            // a slot when the queue turns out to be empty.
            const int fd = ::accept(listenFd_, reinterpret_cast<sockaddr*>(&probe), &probeLen);
            if (fd < 0) return;
            Client& old = *aSockets[stalled];
            log("ZQWebServer : Stalled " + old.peer);
            const std::string timeout = statusText(408, "Request Timeout", "<html>Request Timeout</html>", {});
            // One try without waiting, as a stalled client may not be reading either. A TLS client
            // gets no text, because plain bytes would break its stream.
            if (!old.ssl) (void)!::send(old.fd, timeout.data(), timeout.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            closeClient(stalled);
            takeAccepted(fd, &probe, probeLen);
            continue;
        }
        sockaddr_storage a{};
        socklen_t len = sizeof a;
        const int fd = ::accept(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
        if (fd < 0) return;
        takeAccepted(fd, &a, len);
    }
}

// Closes `fd` itself on failure. The peer text is the numeric host without its port, so checkLogon
// counts log-ons from one host together whatever port they come from.
void ZQWebServer::takeAccepted(int fd, const void* a, unsigned len) {
    if (!setNonBlocking(fd)) {
        ::close(fd);
        return;
    }
    char host[NI_MAXHOST] = "";
    ::getnameinfo(static_cast<const sockaddr*>(a), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    addClient(fd, host);
}

// Takes ownership of `fd`: it is closed here when no TLS object can be made, otherwise later by
// closeClient. The handshake is just marked as due, and clientRecv carries it out.
void ZQWebServer::addClient(int fd, std::string peer) {
    auto c = std::make_unique<Client>();
    c->fd = fd;
    c->number = fd;
    c->serial = ++nextClient_;
    c->lastInput = Clock::now();
    if (tls_) {
        c->ssl = SSL_new(tls_);
        if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) {
            if (c->ssl) SSL_free(c->ssl);
            ERR_clear_error();
            ::close(fd);
            return;
        }
        c->handshake = true;
    }
    c->peer = std::move(peer);
    c->deadline = Clock::now() + opt_.readTimeout;
    log("ZQWebServer : Accept");
    log("oClientSocket:nSocket = " + std::to_string(fd));
    aSockets.push_back(std::move(c));
}

// Owns a valid `fd` from the call on and closes it when the server is full or it cannot be made
// non-blocking, so the caller must not close it after either result.
bool ZQWebServer::adopt(int fd, std::string peer) {
    if (fd < 0) return false;
    if (aSockets.size() >= opt_.maxClients || !setNonBlocking(fd)) {
        ::close(fd);
        return false;
    }
    addClient(fd, std::move(peer));
    return true;
}

void ZQWebServer::answer(Client& c, std::string text) {
    c.out = std::move(text);
    c.outPos = 0;
    c.answered = true;
    // From now on the time limit is for taking the answer.
    c.deadline = Clock::now() + opt_.readTimeout;
}

static std::string statusText(int code, const std::string& reason, const std::string& body,
                              const std::string& extraHeaders) {
    // `extraHeaders` goes in unchanged, so each header in it must end with its own "\r\n".
    return "HTTP/1.0 " + std::to_string(code) + " " + reason + "\r\nServer: ZQWebServer 1.0\r\n" + extraHeaders +
           "Content-type: text/html\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void ZQWebServer::answerStatus(Client& c, int code, const std::string& reason, const std::string& body,
                               const std::string& extraHeaders) {
    answer(c, statusText(code, reason, body, extraHeaders));
}

// Reads what has come; once the request is whole (headers, then a body of
// Content-length bytes) it is parsed and answered.
static bool requestComplete(ZQWebServer::Client& c, const WebServerOptions& o, std::string& fault);

// One turn gathers descriptors, waits, collects finished checks, serves what is ready and then
// closes what is done or overdue. `owner` runs parallel to `fds`, so every push to one needs a
// push to the other. SIZE_MAX stands for the listening socket and SIZE_MAX - 1 for the wake-up of
// the checks.
void ZQWebServer::poll(std::chrono::milliseconds wait) {
    std::vector<pollfd> fds;
    std::vector<std::pair<size_t, bool>> owner;   // client index, upstream
    // With every slot taken, the listening socket is left alone until a
    // client has stalled long enough to give up its slot.
    const auto start = Clock::now();
    if (listenFd_ >= 0 && aSockets.size() >= opt_.maxClients && stalledClient(start) == SIZE_MAX) {
        for (const auto& c : aSockets) {
            if (c->answered || c->checking) continue;
            // Shortens the wait to when the next client reaches the stall limit: with a limit of
            // 10 seconds and input 9.7 seconds ago, due is 300 ms. Rounding up avoids waking just
            // short of the limit.
            const auto due = std::chrono::ceil<std::chrono::milliseconds>(c->lastInput + opt_.stallLimit - start);
            wait = std::clamp(due, std::chrono::milliseconds(1), wait);
        }
    } else if (listenFd_ >= 0) {
        fds.push_back({listenFd_, POLLIN, 0});
        owner.push_back({SIZE_MAX, false});
    }
    if (checks_) {
        fds.push_back({checks_->wakeFd, POLLIN, 0});
        owner.push_back({SIZE_MAX - 1, false});
    }
    for (size_t i = 0; i < aSockets.size(); ++i) {
        Client& c = *aSockets[i];
        short ev = 0;
        if (!c.answered) ev |= POLLIN;
        if (c.outPos < c.out.size() || c.file) ev |= POLLOUT;
        ev |= c.tlsWants;
        fds.push_back({c.fd, ev, 0});
        owner.push_back({i, false});
        if (c.upFd >= 0) {
            short up = POLLIN;
            // Until the connection stands, being writable is the sign that connect() has ended,
            // well or badly. After that the request goes out whole before the host's answer is
            // read.
            if (c.upConnecting || c.upOutPos < c.upOut.size()) up = POLLOUT;
            fds.push_back({c.upFd, up, 0});
            owner.push_back({i, true});
        }
    }
    const int n = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    // Runs on every turn and also empties the wake-up descriptor, which would otherwise end each
    // later wait at once.
    finishLogons();
    std::vector<bool> drop(aSockets.size(), false);
    if (n > 0) {
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!fds[k].revents) continue;
            const auto [i, upstream] = owner[k];
            if (i == SIZE_MAX) {
                OnAccept();
                continue;
            }
            if (i == SIZE_MAX - 1) continue;   // finished checks, answered below
            Client& c = *aSockets[i];
            if (upstream) {
                if (c.upConnecting) {
                    // A non-blocking connect() leaves its result in SO_ERROR; 0 means connected.
                    int err = 0;
                    socklen_t len = sizeof err;
                    ::getsockopt(c.upFd, SOL_SOCKET, SO_ERROR, &err, &len);
                    if (err != 0) {
                        ::close(c.upFd);
                        c.upFd = -1;
                        if (c.out.empty()) answerStatus(c, 502, "Bad Gateway", "<html>The host cannot be reached.</html>");
                        continue;
                    }
                    c.upConnecting = false;
                }
                if (c.upOutPos < c.upOut.size()) {
                    const ssize_t w = ::send(c.upFd, c.upOut.data() + c.upOutPos, c.upOut.size() - c.upOutPos,
                                             MSG_NOSIGNAL);
                    if (w > 0) c.upOutPos += static_cast<size_t>(w);
                    continue;
                }
                char buf[16384];
                const ssize_t r = ::recv(c.upFd, buf, sizeof buf, 0);
                if (r > 0) {
                    log("Proxy Request read " + c.target + ": " + std::to_string(r));
                    c.out.append(buf, static_cast<size_t>(r));
                    // Each piece from the host moves the deadline on, so a long transfer is not
                    // cut while data keeps coming; max() keeps a later deadline from being
                    // shortened.
                    c.deadline = std::max(c.deadline, Clock::now() + opt_.proxyTimeout);
                } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                    ::close(c.upFd);
                    // With the host's side closed and `out` sent, busy() turns false and the
                    // client is closed, which marks the end of the answer.
                    c.upFd = -1;
                }
                continue;
            }
            // A TLS client comes in here on any event, because its handshake or read may have been
            // waiting for the socket to become writable.
            if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) || (c.ssl && !c.answered)) {
                if (!c.answered) {
                    // What has come (TLS may hold more than the socket shows).
                    char buf[8192];
                    ssize_t r;
                    bool closed = false;
                    while ((r = clientRecv(c, buf, sizeof buf)) > 0) {
                        c.in.append(buf, static_cast<size_t>(r));
                        c.lastInput = Clock::now();
                        // A plain client gets one recv() a turn, as poll() reports the rest again.
                        // A TLS client is read until it would wait, and the size test bounds what
                        // it can gather in one turn.
                        if (!c.ssl || c.in.size() > opt_.maxHeader + opt_.maxBody + 8) break;
                    }
                    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed = true;
                    if (closed) {
                        drop[i] = true;
                        continue;
                    }
                    std::string fault;
                    // False with an empty `fault` means that more input is needed, so nothing is
                    // answered yet.
                    if (requestComplete(c, opt_, fault)) OnRead(c);
                    else if (!fault.empty()) answerStatus(c, 400, "Bad Request", "<html>" + fault + "</html>");
                } else if (fds[k].revents & (POLLHUP | POLLERR)) {
                    drop[i] = true;
                    continue;
                }
            }
            if ((fds[k].revents & POLLOUT) || (c.ssl && c.answered && (fds[k].revents & POLLIN))) {
                // The next piece is read only when the last has gone, so memory holds one chunk
                // however large the file is. An empty read marks the end and drops the stream,
                // which lets busy() turn false.
                if (c.outPos >= c.out.size() && c.file) {
                    std::string chunk(kChunk, '\0');
                    c.file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                    chunk.resize(static_cast<size_t>(c.file->gcount()));
                    if (chunk.empty()) c.file.reset();
                    c.out = std::move(chunk);
                    c.outPos = 0;
                }
                if (c.outPos < c.out.size()) {
                    const ssize_t w = clientSend(c, c.out.data() + c.outPos, c.out.size() - c.outPos);
                    if (w > 0) {
                        c.outPos += static_cast<size_t>(w);
                        // A client that keeps taking the answer keeps its connection.
                        c.deadline = std::max(c.deadline, Clock::now() + opt_.readTimeout);
                    }
                    else if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) drop[i] = true;
                }
            }
        }
    }
    const auto now = Clock::now();
    // Goes from back to front, so closing a client does not shift those still to be looked at.
    for (size_t i = aSockets.size(); i-- > 0;) {
        Client& c = *aSockets[i];
        if (i < drop.size() && drop[i]) {
            closeClient(i);
            continue;
        }
        // No deadline applies during a password check; finishLogons sets a new one with its
        // answer.
        if (c.checking) continue;
        if (now > c.deadline) {
            if (!c.answered) {
                // Too slow to send its request: a short answer, then closed.
                answerStatus(c, 408, "Request Timeout", "<html>Request Timeout</html>");
                c.deadline = now + opt_.readTimeout;
                continue;
            }
            closeClient(i);
            continue;
        }
        if (c.answered && !c.busy()) closeClient(i);
    }
}

// A turn waits at most 50 ms, so a stop is noticed after about that time plus the work of the
// turn.
void ZQWebServer::serve(const std::atomic<bool>& stop) {
    while (!stop.load()) poll(std::chrono::milliseconds(50));
}

// False with `fault` empty asks for more input, false with `fault` set ends in a 400 answer, and
// true means that the request fields and body are filled. It is called after each read and looks
// for the end of the headers from the start of `in`.
static bool requestComplete(ZQWebServer::Client& c, const WebServerOptions& o, std::string& fault) {
    size_t headerEnd = c.in.find("\r\n\r\n");
    size_t sep = 4;
    // Lines ending in a bare line feed are accepted too; the blank line is then two bytes long
    // instead of four, which the body's position depends on.
    if (headerEnd == std::string::npos) {
        headerEnd = c.in.find("\n\n");
        sep = 2;
    }
    if (headerEnd == std::string::npos || headerEnd > o.maxHeader) {
        // Tested while the end of the headers is still missing, so an endless header is refused
        // instead of gathered.
        if (c.in.size() > o.maxHeader) fault = "Request header too large";
        return false;
    }
    // A filled method means the headers were taken on an earlier call and only the body is
    // awaited, so they are parsed once.
    if (c.method.empty()) {
        std::string head = c.in.substr(0, headerEnd);
        std::vector<std::string> lines;
        size_t pos = 0;
        while (pos <= head.size()) {
            size_t e = head.find('\n', pos);
            if (e == std::string::npos) e = head.size();
            std::string l = head.substr(pos, e - pos);
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
            pos = e + 1;
        }
        const std::string& first = lines[0];
        const size_t a = first.find(' '), b = a == std::string::npos ? a : first.find(' ', a + 1);
        // Exactly two blanks are allowed: "GET /a HTTP/1.1" splits at positions 3 and 6, and a
        // third blank makes the line malformed.
        if (a == std::string::npos || b == std::string::npos || first.find(' ', b + 1) != std::string::npos) {
            fault = "Malformed request line";
            return false;
        }
        std::string method = first.substr(0, a), target = first.substr(a + 1, b - a - 1),
                    version = first.substr(b + 1);
        bool ok = !method.empty() && method.size() <= 16 && !target.empty() &&
                  (version == "HTTP/1.0" || version == "HTTP/1.1");
        for (char ch : method) ok = ok && ch >= 'A' && ch <= 'Z';
        // The target goes into the log and, for proxied requests, into the line sent to the host,
        // so a line break or other control character in it would garble both.
        for (char ch : target) ok = ok && static_cast<unsigned char>(ch) > 32 && ch != 127;
        if (!ok) {
            fault = "Malformed request line";
            return false;
        }
        std::vector<std::pair<std::string, std::string>> headers;
        for (size_t i = 1; i < lines.size(); ++i) {
            // Refuses a line without a name and one with a blank or tab ahead of the colon, which
            // takes in continuation lines that start with a blank.
            const size_t colon = lines[i].find(':');
            if (colon == std::string::npos || colon == 0 ||
                lines[i].find_first_of(" \t") < colon) {
                fault = "Malformed header";
                return false;
            }
            headers.emplace_back(lines[i].substr(0, colon), platform::trimmed(lines[i].substr(colon + 1)));
        }
        c.method = method;
        c.target = target;
        c.version = version;
        c.requestLine = first;
        c.headers = std::move(headers);
        // Bodies are measured by Content-Length alone, so a chunked one is refused rather than
        // misread. The test follows the assignments because header() reads `c.headers`.
        if (!c.header("Transfer-Encoding").empty()) {
            fault = "Transfer-Encoding is not accepted";
            return false;
        }
    }
    size_t length = 0;
    const std::string cl = c.header("Content-Length");
    if (!cl.empty()) {
        // At most twelve digits keep std::stoull in range; maxBody is compared after that.
        if (cl.size() > 12 || !platform::allDigits(cl)) {
            fault = "Malformed Content-Length";
            return false;
        }
        length = std::stoull(cl);
        if (length > o.maxBody) {
            fault = "Request body too large";
            return false;
        }
    }
    // Cannot go below zero, as the blank line was found inside `in`. Bytes after the body are
    // ignored.
    const size_t have = c.in.size() - headerEnd - sep;
    if (have < length) return false;
    c.body = c.in.substr(headerEnd + sep, length);
    return true;
}

// No token, an unknown one and an expired one all give an empty user. The end time is fixed at
// log-on and use does not extend it; an expired session is removed when it is met.
std::string ZQWebServer::sessionUser(const Client& c) {
    if (c.sessionToken.empty()) return {};
    auto it = sessions_.find(c.sessionToken);
    if (it == sessions_.end()) return {};
    if (Clock::now() >= it->second.expires) {
        sessions_.erase(it);
        return {};
    }
    return it->second.user;
}

void ZQWebServer::OnRead(Client& c) {
    // Cookies: ours is the session; the others are what pages see as COOKIE.
    c.sessionToken.clear();
    std::string others;
    const std::string cookie = c.header("Cookie");
    size_t pos = 0;
    while (pos < cookie.size()) {
        size_t e = cookie.find(';', pos);
        if (e == std::string::npos) e = cookie.size();
        const std::string part = platform::trimmed(cookie.substr(pos, e - pos));
        if (part.starts_with(std::string(kSessionCookie) + "=")) c.sessionToken = part.substr(std::strlen(kSessionCookie) + 1);
        else if (!part.empty()) others += (others.empty() ? "" : "; ") + part;
        pos = e + 1;
    }
    // Shared by the whole server and set anew for each request, so HtmlMerge sees the right
    // cookies only within the same OnRead call. The session token is left out and so is not merged
    // into pages as COOKIE.
    cCookie = urlUnescape(others);
    // The request line only: headers and bodies carry cookies and passwords.
    log(c.peer + " " + c.requestLine);
    if (c.method == "GET") OnGet(c);
    else if (c.method == "POST") OnPost(c);
    else answerStatus(c, 501, "Not Implemented", "<html>Not Implemented</html>");
}

// Turns an already unescaped name into a path below the page folder, or refuses it and leaves
// `out` alone. The test of the text rejects parts such as ".."; the canonical paths then resolve
// symbolic links, so a link that leads out of the folder is refused too.
bool ZQWebServer::pagePath(std::string_view name, fs::path& out) const {
    if (name.empty()) return false;
    // The length 3 is given because the set holds a zero byte, at which a plain literal would end.
    if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
    if (name.front() == '/') return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t e = name.find('/', pos);
        if (e == std::string_view::npos) e = name.size();
        const std::string_view part = name.substr(pos, e - pos);
        if (part == ".." || part == "." || part.empty()) return false;
        pos = e + 1;
    }
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(cDefPath, ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(platform::resolvePath(name, root), ec);
    if (ec) return false;
    // The added "/" keeps a neighbouring folder out: with the root "/srv/www", the path
    // "/srv/www2/a" does not begin with "/srv/www/".
    const std::string r = root.string() + "/", ps = p.string();
    if (ps.compare(0, r.size(), r) != 0) return false;
    out = p;
    return true;
}

// An empty file and an unreadable one both give an empty string; OnGet asks FileExist to tell them
// apart.
std::string ZQWebServer::HtmlRead(std::string_view file) {
    fs::path p;
    const std::string name = file.find('%') != std::string_view::npos ? percentOnly(file) : std::string(file);
    if (!pagePath(name, p) || !platform::isFile(p)) return {};
    try {
        return platform::readFile(p);
    } catch (...) {
        return {};
    }
}

bool ZQWebServer::FileExist(std::string_view file) {
    fs::path p;
    const std::string name = file.find('%') != std::string_view::npos ? percentOnly(file) : std::string(file);
    if (!pagePath(name, p)) return false;
    std::ifstream in(p, std::ios::binary);
    return platform::isFile(p) && in.good();
}

// Works in one pass and does not scan inserted values again, so a value cannot bring in a further
// placeholder. Values from the request are escaped, but the result of a page function goes in as
// it is, so such a function must escape its own data.
std::string ZQWebServer::HtmlMerge(std::string_view text, std::string_view parameters, int socket,
                                   std::string_view query) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("<<", pos);
        if (open == std::string_view::npos) break;
        const size_t close = text.find(">>", open + 2);
        // An opening mark without a closing one ends the merge; `pos` has not moved, so the tail
        // is copied unchanged below.
        if (close == std::string_view::npos) break;
        out.append(text.substr(pos, open - pos));
        const std::string name = platform::lowerAscii(platform::trimmed(text.substr(open + 2, close - open - 2)));
        std::string value;
        if (name == "parameters") value = htmlEscape(parameters);
        else if (name == "nsocket") value = std::to_string(socket);
        else if (name == "query") value = htmlEscape(query);
        else if (name == "cookie") value = htmlEscape(cCookie);
        else if (auto it = functions_.find(name); it != functions_.end()) {
            try {
                value = it->second();
            } catch (...) {
                // A function that fails ends the merge: the rest stays as it is.
                pos = open;
                break;
            }
        } else {
            value = "( expression error )";
        }
        out += value;
        pos = close + 2;
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

void ZQWebServer::loginPage(Client& c, int code, const std::string& note) {
    std::string page = "<html>\r\n<head><title>" + htmlEscape(ZQTITLE(value1_)) + " Login</title></head>\r\n<body>\r\n";
    if (!note.empty()) page += "<P>" + htmlEscape(note) + "</P>\r\n";
    page +=
        "<form method=\"POST\" action=\"/login\">\r\n"
        "Logon : <input type=\"text\" name=\"logon\" size=\"24\"><br>\r\n"
        "Password : <input type=\"password\" name=\"password\" size=\"24\"><br>\r\n"
        "<input type=\"submit\" value=\"Login\">\r\n</form>\r\n</body>\r\n</html>\r\n";
    answerStatus(c, code, code == 200 ? "OK" : "Forbidden", page);
}

void ZQWebServer::commandPage(Client& c, const std::string& query, const std::string& user) {
    PageContext ctx;
    ctx.modelCode = value1_;
    // Links lead back to the default page with a "command:" query, which OnGet answers through
    // this method whatever the path says.
    ctx.script = cDefPage;
    ctx.account = user;
    ctx.siteFolder = cDefPath;
    ctx.session = &s_;
    const std::string page = simplePage(ctx, queryCommand(query), queryParameter(query));
    char length[16];
    // Pads the length to ten places; blanks between the colon and a header's value are allowed.
    std::snprintf(length, sizeof length, "%10zu", page.size());
    answer(c, "HTTP/1.0 200 OK OnGet 2\r\nServer: ZQWebServer 1.0\r\nContent-type: text/html\r\nContent-length: " +
                  std::string(length) + "\r\n\r\n" + page);
}

void ZQWebServer::serveFile(Client& c, const fs::path& file, const std::string& type) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    auto in = std::make_unique<std::ifstream>(file, std::ios::binary);
    if (ec || !in->good()) {
        answerStatus(c, 404, "Not Found", cHtmlError);
        return;
    }
    const bool large = size > kChunk;
    answer(c, std::string("HTTP/1.0 200 OK OnGet ") + (large ? "3" : "4") + "\r\nServer: " +
                  (large ? "ZQWebServer" : "zqWebServer") + " 1.0\r\nContent-type: " + type +
                  "\r\nContent-length: " + std::to_string(size) + "\r\n\r\n");
    // Set after the headers are in `out`, which poll() sends first; it turns to the stream once
    // `out` is empty.
    c.file = std::move(in);
}

// The order of the tests matters. Login and logout must work without a session, what follows the
// session test needs one, and a command query is answered before the path is taken for a file.
// Absolute addresses go to the proxy after a session test of their own.
void ZQWebServer::OnGet(Client& c) {
    log("OnGet " + c.requestLine);
    if (c.target.starts_with("http://") || c.target.starts_with("https://")) {
        if (sessionUser(c).empty()) {
            answerStatus(c, 403, "Forbidden", "<html>Log in first.</html>");
            return;
        }
        OnProxyRequest(c, c.target);
        return;
    }
    // front() is valid here because requestComplete refuses an empty target.
    if (c.target.front() != '/') {
        answerStatus(c, 400, "Bad Request", "<html>Malformed request</html>");
        return;
    }
    std::string path = c.target.substr(1), query;
    if (const size_t q = path.find('?'); q != std::string::npos) {
        query = path.substr(q + 1);
        path.resize(q);
    }
    if (path == "login") {
        loginPage(c, 200, {});
        return;
    }
    if (path == "logout" || query.starts_with("logout:")) {
        sessions_.erase(c.sessionToken);
        answerStatus(c, 302, "Found", "<html><a href=\"/login\">Login</a></html>",
                     "Location: /login\r\nSet-Cookie: " + std::string(kSessionCookie) +
                         "=; Path=/; HttpOnly; " + std::string(tls_ ? "Secure; " : "") + "SameSite=Strict; Max-Age=0\r\n");
        return;
    }
    const std::string user = sessionUser(c);
    if (user.empty()) {
        answerStatus(c, 302, "Found", "<html><a href=\"/login\">Login</a></html>", "Location: /login\r\n");
        return;
    }
    if (query.starts_with("command:")) {
        commandPage(c, query, user);
        return;
    }
    if (path.empty()) {
        const std::string page = HtmlRead(cDefPage);
        if (page.empty() && !FileExist(cDefPage)) {
            answerStatus(c, 404, "Not Found", cHtmlError);
            return;
        }
        answer(c, "HTTP/1.0 200 OK OnGet 1\r\nServer: ZQWebServer 1.0\r\n\r\n" +
                      HtmlMerge(page, {}, c.number, query));
        return;
    }
    std::string name = percentOnly(path);
    const size_t slash = name.rfind('/');
    // Only a dot after the last slash counts as an extension, so "a.b/page" becomes "a.b/page.htm"
    // while "a/page.css" stays as it is.
    if (name.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) name += ".htm";
    fs::path file;
    if (!pagePath(name, file) || !platform::isFile(file)) {
        answerStatus(c, 404, "Not Found", cHtmlError);
        return;
    }
    // extension() includes the dot, which is cut off; the test for an empty one is needed because
    // substr(1) of an empty string throws.
    const std::string ext = platform::lowerAscii(file.extension().string().substr(
        file.extension().string().empty() ? 0 : 1));
    if (ext == "htm" || ext == "html") {
        std::string page;
        try {
            page = HtmlMerge(platform::readFile(file), {}, c.number, query);
        } catch (...) {
            answerStatus(c, 404, "Not Found", cHtmlError);
            return;
        }
        char length[16];
        std::snprintf(length, sizeof length, "%10zu", page.size());
        answer(c, "HTTP/1.0 200 OK OnGet 2\r\nServer: ZQWebServer 1.0\r\nContent-type: text/html\r\nContent-length: " +
                      std::string(length) + "\r\n\r\n" + page);
        return;
    }
    const std::string type = contentType(ext);
    if (type.empty()) {
        // Only the listed kinds of file are served (never the exchange,
        // log or password files of a site).
        answerStatus(c, 404, "Not Found", cHtmlError);
        return;
    }
    serveFile(c, file, type);
}

void ZQWebServer::OnPost(Client& c) {
    log("OnPost " + c.requestLine);
    if (c.target.starts_with("http://") || c.target.starts_with("https://")) {
        if (sessionUser(c).empty()) {
            answerStatus(c, 403, "Forbidden", "<html>Log in first.</html>");
            return;
        }
        OnProxyRequest(c, c.target);
        return;
    }
    std::string path = c.target.substr(c.target.front() == '/' ? 1 : 0), query;
    if (const size_t q = path.find('?'); q != std::string::npos) {
        query = path.substr(q + 1);
        path.resize(q);
    }
    // Comes ahead of the session test, since a user logging on has no session yet. No answer is
    // ready when this returns unless the attempt was delayed; finishLogons gives it later.
    if (path == "login") {
        checkLogon(c, formValue(c.body, "logon"), formValue(c.body, "password"));
        return;
    }
    const std::string user = sessionUser(c);
    if (user.empty()) {
        answerStatus(c, 302, "Found", "<html><a href=\"/login\">Login</a></html>", "Location: /login\r\n");
        return;
    }
    PageContext ctx;
    ctx.modelCode = value1_;
    ctx.script = "interface.pl";
    ctx.account = user;
    ctx.siteFolder = cDefPath;
    ctx.session = &s_;
    simpleExchange(cDefPath, ctx);
    // The exchange names no page for the answer: the headers alone.
    answer(c, "HTTP/1.0 200 OK OnPost\r\nServer: ZQWebServer 1.0\r\nContent-type: text/html\r\n\r\n");
}

// Counts attempts under two keys, one for the peer and one for the logon name; the prefixes "p "
// and "l " keep both kinds apart in one map. The later of their two waiting times applies, and an
// attempt refused for coming too early is not counted.
void ZQWebServer::checkLogon(Client& c, const std::string& logon, const std::string& password) {
    // The look-up is quick and stays here; the check is slow and goes to the
    // checking threads, the same for a logon that names no user.
    const std::string logonKey = "l " + platform::trimmed(logon), peerKey = "p " + c.peer;
    const auto now = Clock::now();
    Clock::time_point next = now;
    for (const std::string* key : {&peerKey, &logonKey})
        if (auto it = attempts_.find(*key); it != attempts_.end()) next = std::max(next, it->second.next);
    if (next > now) {
        // Rounded up, so a client that waits the stated time is not turned away again for a
        // fraction of a second.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(next - now).count();
        log("Login delayed for " + c.peer);
        answerStatus(c, 429, "Too Many Requests",
                     "<html>Too many log-on attempts: try again in " + std::to_string(seconds) + " seconds.</html>",
                     "Retry-After: " + std::to_string(seconds) + "\r\n");
        return;
    }
    // The attempt counts from now (a success clears it), so log-ons sent
    // together are slowed as ones sent one after the other.
    if (attempts_.size() > 1000) {
        // Sweeps out forgotten entries only when the map has grown large, so an ordinary log-on
        // does not pay for a full pass.
        for (auto it = attempts_.begin(); it != attempts_.end();)
            it = now - it->second.last > opt_.logonForget ? attempts_.erase(it) : std::next(it);
    }
    for (const std::string* key : {&peerKey, &logonKey}) {
        Attempts& a = attempts_[*key];
        if (a.count > 0 && now - a.last > opt_.logonForget) a = {};
        ++a.count;
        a.last = now;
        if (a.count >= opt_.logonFreeAttempts) {
            // With 3 free attempts and a delay of 2 seconds, the third attempt sets 2 << 0 = 2
            // seconds, the fourth 4 and the fifth 8, up to logonDelayMax. The cap of 30 doublings
            // keeps the shift in range.
            const unsigned doublings = std::min(a.count - opt_.logonFreeAttempts, 30u);
            const auto delay = opt_.logonDelay.count() << doublings;
            a.next = now + std::chrono::seconds(std::min<long long>(delay, opt_.logonDelayMax.count()));
        }
    }
    std::optional<shell::UserLogon> u;
    if (!opt_.userFolder.empty()) {
        try {
            u = shell::findUserLogon(s_, logon, opt_.userFolder);
        } catch (const std::exception&) {
            // A failed look-up counts as an unknown user and goes on to the decoy like one.
            u.reset();
        }
    }
    // The checking threads start with the first log-on that gets this far, so a server nobody logs
    // on to runs none.
    if (!checks_) checks_ = std::make_unique<Checks>(opt_.logonChecks, opt_.passwordCheck);
    // A user whose stored value is not of the hash form (a password kept in
    // clear by an old version, which never matches) is checked against the
    // decoy too, so that its answer takes no less time than the others.
    if (u && (platform::trimmed(u->stored).size() != 32 || !platform::trimmed(u->stored).starts_with("$A"))) u.reset();
    Checks::Job job;
    job.client = c.serial;
    job.stored = u ? u->stored : checks_->decoy;
    job.password = password;
    job.user = u ? u->id : std::string();
    job.logon = platform::trimmed(logon);
    job.peer = c.peer;
    checks_->add(std::move(job));
    // `checking` keeps the client open and free of deadlines until the outcome arrives; `answered`
    // stops poll() from reading more of its request.
    c.checking = true;
    c.answered = true;
}

void ZQWebServer::finishLogons() {
    if (!checks_) return;
    for (Checks::Done& d : checks_->take()) {
        if (!d.user.empty() && d.user != "?") {
            // The keys must have the same form as in checkLogon. They are erased before the client
            // is looked up, so a success clears the counts even when the client has left.
            attempts_.erase("l " + d.logon);
            attempts_.erase("p " + d.peer);
        }
        auto it = std::find_if(aSockets.begin(), aSockets.end(), [&](const auto& c) { return c->serial == d.client; });
        if (it == aSockets.end()) continue;   // the client has gone
        Client& c = **it;
        c.checking = false;
        if (d.user.empty() || d.user == "?") {
            log("Login refused for " + c.peer);
            loginPage(c, 403, "Logon or password not correct.");
            continue;
        }
        // Expired sessions go when a new one starts.
        const auto now = Clock::now();
        for (auto s = sessions_.begin(); s != sessions_.end();)
            s = now >= s->second.expires ? sessions_.erase(s) : std::next(s);
        // Every log-on gets a token of its own, so earlier sessions of the same user stay valid
        // until they expire or log out.
        const std::string token = hexToken();
        sessions_[token] = {d.user, now + opt_.sessionLifetime};
        answerStatus(c, 302, "Found", "<html><a href=\"/\">Continue</a></html>",
                     "Location: /\r\nSet-Cookie: " + std::string(kSessionCookie) + "=" + token +
                         "; Path=/; HttpOnly; " + std::string(tls_ ? "Secure; " : "") + "SameSite=Strict; Max-Age=" +
                         std::to_string(opt_.sessionLifetime.count()) + "\r\n");
    }
}

void ZQWebServer::OnProxyRequest(Client& c, const std::string& address) {
    if (!address.starts_with("http://")) {
        answerStatus(c, 501, "Not Implemented", "<html>Only http addresses are forwarded.</html>");
        return;
    }
    const std::string rest = address.substr(7);
    const size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    bool allowed = false;
    // The host is compared with its port as written, ignoring case: a listed "host:8080" does not
    // admit plain "host".
    for (const std::string& h : opt_.proxyHosts)
        allowed = allowed || platform::lowerAscii(h) == platform::lowerAscii(host);
    if (!allowed || host.empty()) {
        log("Proxy refused " + c.peer + " " + host);
        answerStatus(c, 403, "Forbidden", "<html>This host is not served.</html>");
        return;
    }
    std::string name = host, port = "80";
    if (const size_t colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (!platform::allDigits(port) || port.empty() || ::getaddrinfo(name.c_str(), port.c_str(), &hints, &res) != 0 ||
        !res) {
        answerStatus(c, 502, "Bad Gateway", "<html>The host cannot be found.</html>");
        return;
    }
    const int fd = ::socket(res->ai_family, res->ai_socktype, res->ai_protocol);
    // EINPROGRESS is the usual result of a non-blocking connect(); poll() learns the outcome when
    // the socket becomes writable.
    if (fd < 0 || !setNonBlocking(fd) ||
        (::connect(fd, res->ai_addr, res->ai_addrlen) != 0 && errno != EINPROGRESS)) {
        if (fd >= 0) ::close(fd);
        ::freeaddrinfo(res);
        answerStatus(c, 502, "Bad Gateway", "<html>The host cannot be reached.</html>");
        return;
    }
    ::freeaddrinfo(res);
    log(c.peer + " " + host + " " + path);
    std::string request = c.method + " " + path + " " + c.version + "\r\n";
    for (const auto& [n, v] : c.headers) {
        const std::string l = platform::lowerAscii(n);
        // The Cookie header holds this server's own session token, so it must not reach the other
        // host. The connection headers concern one hop and are replaced by "Connection: close",
        // which lets the end of the stream mark the end of the answer.
        if (l == "cookie" || l == "connection" || l == "proxy-connection" || l == "keep-alive" ||
            l.starts_with("proxy-"))
            continue;
        request += n + ": " + v + "\r\n";
    }
    request += "Connection: close\r\n\r\n" + c.body;
    // From here poll() drives the exchange: it finishes the connect, sends `upOut` and copies the
    // host's bytes unchanged into `out`. An open `upFd` keeps busy() true while `out` is still
    // empty.
    c.upFd = fd;
    c.upConnecting = true;
    c.upOut = std::move(request);
    c.upOutPos = 0;
    c.answered = true;
    c.out.clear();
    c.outPos = 0;
    c.deadline = Clock::now() + opt_.proxyTimeout;
}

std::string BUILDSERVER(platform::Session& s, const fs::path& pageFolder, std::string_view logName, int stop,
                        std::string value1, std::string value2, std::unique_ptr<ZQWebServer>& server, int port,
                        WebServerOptions options) {
    // The assignment destroys an earlier server held in `server`, and with it its listening
    // socket, before Activate() binds the port.
    server = std::make_unique<ZQWebServer>(s, port, pageFolder, "index.htm", std::string(logName) + ".log",
                                           std::move(value1), std::move(value2), std::move(options));
    server->cHtmlError =
        "<html><BR><H5>Tarn Software Server Error 404: File not found</H5><P><P><BR></html>";
    server->lDebug = true;
    const bool listening = server->Activate();
    const std::string address = listening ? server->cAddress : "0.0.0.0";
    // The address is still returned after this stop, and the server object stays with the caller,
    // who can activate it again.
    if (stop == 1) server->End();
    return address;
}

}  // namespace zq::web
