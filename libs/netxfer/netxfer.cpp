// netxfer on libcurl. Every copy runs on its own worker thread at link
// speed and checks its port's run flag between chunks; the completion code
// and progress block live in serlink. A download is written to a temporary
// file beside the target and renamed over it only when the whole file
// arrived, so a failed copy leaves the old file (or none) in place.
#include "libs/netxfer/netxfer.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libs/serlink/serlink.h"

namespace fs = std::filesystem;

namespace {

// Port numbers are the callers' and start at 1, so the context table holds one slot more than this
// and leaves slot 0 unused.
constexpr int kPorts = 256;
constexpr int kBlock = 3096;                  // the packet size the progress block counts in
// Five attempts have four pauses between them, as no caller pauses after its last try; a file that
// never opens therefore costs 4 x 2 seconds of waiting on top of the attempts themselves.
constexpr int kOpenAttempts = 5;
constexpr auto kRetryPause = std::chrono::milliseconds(2000);

// FTP connection security.
enum { kFtpPlain = 0, kFtpExplicitTls = 1, kFtpImplicitTls = 2 };
// Applies only while the FTP port is still 21. Another port set by the caller is kept, also with
// implicit TLS.
constexpr int kFtpImplicitPort = 990;

// Stored in Context::httpLastStep beside httpLastError, so that a caller can tell in which phase
// the error arose: an answer's status, a write into an opened file, or the sending of a request.
enum { kHttpStepStatus = 100, kHttpStepWrite = 101, kHttpStepReadAfterWrite = 102, kHttpStepSend = 103 };

// One listed file or folder. The FTP listings and the link list of an opened URL share this type;
// for a URL the size and time keep their defaults, because the size is asked for later, entry by
// entry.
struct Entry {
    std::string name;
    long long size = 0;
    bool directory = false;
    std::string time;         // as the server gives it
};

// What a connection needs, copied out of the context for a worker thread.
struct Endpoint {
    // Own copies of the strings, so a running copy neither needs the context's lock nor notices a
    // setting changed meanwhile. A host such as "files:2121" brings its own port, and the three
    // port numbers below are then not used.
    std::string agent, host, user, password, caFile, proxy;
    int ftpPort = 21, httpPort = 80, httpsPort = 443;
    int ftpSecurity = 0;      // kFtpPlain, kFtpExplicitTls or kFtpImplicitTls
    bool passive = false, https = false;
};

// The state of one port. No socket is kept here: each operation opens its own curl handle and logs
// in anew, and "connected" only records that the last connect call succeeded and its settings may
// be used. For the same reason the remote directory is remembered on this side and sent again with
// each operation.
struct Context {
    // Guards the settings, flags, listings and file handles. It is not recursive and workers take
    // it to store a response, so it must not be held while joining them, during a transfer, or
    // when calling a helper that locks it itself.
    std::mutex m;
    // Set by PtlINET_Open and cleared by PtlINET_Close; an FTP connect is refused while it is
    // false.
    bool used = false;
    bool dialled = false;
    int autoDial = 0;
    std::string agent = "Microsoft Internet Explorer";
    std::string ftpHost, httpHost, ftpUser, ftpPassword, httpUser, httpPassword;
    int ftpPort = 21, httpPort = 80, httpsPort = 443;
    int ftpSecurity = 0;
    bool passive = false, ftpConnected = false, httpConnected = false, https = false;
    std::string cwd = "/";                    // the remote directory, absolute
    std::string response;                     // the server's last response text (500 characters)
    std::vector<Entry> listing;
    // Index of the next entry to hand out; once it reaches the end, the listing is emptied and the
    // search reports 0.
    size_t listPos = 0;
    // One handle per port, shared by FTP and HTTP reads, so opening a file through either closes
    // the one opened before. Guarded by m and owned by the context.
    FILE* openFile = nullptr;                 // a remote file opened for reading, fetched whole
    // Holds local data only until the close call, which detaches it and uploads it. Opening
    // another file for writing before that drops what was collected.
    FILE* writeFile = nullptr;                // a remote file opened for writing, sent on close
    // Made absolute when the file is opened, so a later change of the remote directory does not
    // move the upload.
    std::string writePath;                    // its remote path (absolute for FTP)
    bool writeAscii = false, writeHttp = false;
    std::string proxy, hostIp;
    Entry last;                               // the entry last looked up
    // Error and step of the last HTTP failure. The error is either an HTTP status such as 404 or a
    // libcurl code, so it has to be read together with the step. A successful call does not reset
    // them.
    int httpLastError = 0, httpLastStep = 0;
    // An opened URL: its folder address and the entries its page lists.
    bool urlOpen = false;
    // Ends in "/", so that an escaped entry name can be appended to it directly.
    std::string urlBase;
    Endpoint urlEndpoint;
    std::vector<Entry> urlListing;
    size_t urlPos = 0;
    // True while a copy may go on. It is atomic because the curl callbacks poll it without the
    // lock; clearing it asks a copy to stop, and the copy itself then cleans up and sets its
    // completion code.
    std::atomic<bool> run{false};
    // Finished threads stay here until somebody joins them, and a thread object still joinable at
    // destruction would end the program. That is why the copies call joinWorkers before adding a
    // new one.
    std::vector<std::thread> threads;
};

// Owns the contexts and libcurl's global state. Global setup has to come before the first handle
// and global cleanup after the last one, which the constructor and the destructor tie to the
// lifetime of the single object in lib().
struct Library {
    std::array<Context, kPorts + 1> ctx;
    Library() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    // The library is being unloaded: stop and wait for every worker first.
    ~Library() {
        // Clears the flags of all ports before joining any, so that the copies wind down side by
        // side instead of one after another.
        for (Context& c : ctx) c.run = false;
        for (Context& c : ctx) {
            std::vector<std::thread> t;
            {
                // The threads are moved out under the lock and joined without it: a worker that is
                // finishing still needs this mutex in storeResponse, and joining while holding it
                // would deadlock.
                std::lock_guard<std::mutex> g(c.m);
                t.swap(c.threads);
            }
            for (std::thread& th : t)
                if (th.joinable()) th.join();
            if (c.openFile) std::fclose(c.openFile);
            if (c.writeFile) std::fclose(c.writeFile);
        }
        curl_global_cleanup();
    }
    // Returns the CAFILE entry of the HTTPS section, or an empty string when there is none; easy()
    // then leaves libcurl's own choice of authorities. The settings file is the one named by the
    // environment variable, else netxfer.ini beside the library.
    static std::string readCaFile() {
        std::string file;
        if (const char* f = std::getenv("ZQ_NETXFER_INI"); f && *f) {
            file = f;
        } else {
            // dladdr finds the module that contains the given function, so the path is that of
            // this library and not of the program that loaded it.
            Dl_info info {};
            if (::dladdr(reinterpret_cast<void*>(&PtlINET_Open), &info) && info.dli_fname)
                file = (fs::path(info.dli_fname).parent_path() / "netxfer.ini").string();
        }
        // The result buffer is handed over as 1024 blanks, and the blanks left at the end are cut
        // off afterwards. A path that itself ended in blanks would lose them.
        std::string out(1024, ' ');
        PtlProfileGetString(file.c_str(), "HTTPS", "CAFILE", "", out.data());
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
};

// The object is built at the first call, and the language makes that initialisation thread-safe,
// so ports may be used from several threads from the start.
Library& lib() {
    static Library l;
    return l;
}

// Maps 1 to 256 to a context and anything else to null, which the exported calls turn into -2. The
// pointer stays valid until the library is unloaded, so workers may keep it.
Context* context(int32_t port) { return port >= 1 && port <= kPorts ? &lib().ctx[port] : nullptr; }

// A null pointer from a caller becomes an empty string, so the code behind the exported calls need
// not test for it.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The cast to unsigned char matters: isspace is undefined for negative values, which bytes above
// 0x7F would become where char is signed.
std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t a = 0;
    while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    return s.substr(a);
}

// Writes into a caller's text buffer whose current string length is its capacity, so it must
// arrive filled, usually with blanks, and zero-terminated. With 8 blanks, "16" becomes "16" and
// six blanks, while "longfilename" is cut to "longfile". The terminator is never touched. An empty
// string has room for nothing and a null buffer is skipped.
void fill(char* out, const std::string& v) {
    if (!out) return;
    const size_t cap = std::strlen(out);
    const size_t n = std::min(cap, v.size());
    std::memcpy(out, v.data(), n);
    std::memset(out + n, ' ', cap - n);
}

void logf(int32_t port, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The declaration above lets the compiler check the arguments against the format. Longer messages
// are cut at 2048 characters, as vsnprintf keeps the last byte for the terminator. It does not
// take the context's lock, so it may be called with that lock held.
void logf(int32_t port, const char* fmt, ...) {
    if (port < 1 || port > kPorts) return;
    char line[2049];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    PtlDebugWrite(port, line);
}

// A host is a name, an IPv4 address or a bracketed IPv6 address, with an
// optional ":port"; nothing else reaches a URL.
bool validHost(const std::string& h) {
    // Since "/", "@", "?" and blanks fail the test, a host cannot bring a path, a login or a query
    // of its own into the URL built from it.
    if (h.empty() || h.size() > 255) return false;
    for (char c : h)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
              c == ']'))
            return false;
    return true;
}

bool hasPort(const std::string& h) {
    const size_t close = h.rfind(']');
    const size_t colon = h.rfind(':');
    return colon != std::string::npos && (close == std::string::npos || colon > close) &&
           h.find(':') == colon;
}

// Also escapes "/", which is why a path has to be split first. libcurl allocates the result, so it
// is copied and given back with curl_free; a failed allocation gives an empty string.
std::string escapeSegment(const std::string& seg) {
    char* e = curl_easy_escape(nullptr, seg.c_str(), static_cast<int>(seg.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

// An absolute remote path for a URL: each segment escaped, "/" kept.
std::string escapePath(const std::string& path) {
    std::string out;
    size_t start = 0;
    // "<=" lets a path that ends in "/" run once more with an empty segment, so "pub/in/" keeps
    // its final slash. For an FTP URL that slash decides between a directory and a file.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        const std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        out += escapeSegment(seg);
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

// An absolute name wins over the directory: "/pub" and "a.txt" give "/pub/a.txt", while "/pub" and
// "/in/a.txt" give "/in/a.txt". The name is not normalised here.
std::string joinRemote(const std::string& dir, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string d = dir.empty() ? "/" : dir;
    if (d.back() != '/') d += '/';
    return d + name;
}

// Normalises "a/../b" and "./" in an absolute remote path.
std::string normalRemote(const std::string& path) {
    // Works as a stack of segments: "/a/./b/../c" pushes a and b, drops b and pushes c, giving
    // "/a/c". A ".." at the root has nothing to drop, so "/../x" gives "/x". Empty segments
    // vanish, and with them double and final slashes.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out = "/";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

// The site's address: implicit TLS speaks TLS from the first byte (port
// 990 unless another was set); plain and explicit TLS start as "ftp://".
std::string ftpSite(const Endpoint& e) {
    std::string host = e.host;
    if (!hasPort(host)) {
        // A port of 21 counts as "not set", as it is the default value; with implicit TLS even an
        // explicit 21 therefore becomes 990.
        const bool implicitDefault = e.ftpSecurity == kFtpImplicitTls && e.ftpPort == 21;
        host += ":" + std::to_string(implicitDefault ? kFtpImplicitPort : e.ftpPort);
    }
    return (e.ftpSecurity == kFtpImplicitTls ? "ftps://" : "ftp://") + host;
}

std::string ftpUrl(const Endpoint& e, const std::string& absPath) {
    // "%2F" makes the path absolute rather than relative to the login folder.
    return ftpSite(e) + "/%2F" + escapePath(absPath.empty() ? std::string() : absPath.substr(1));
}

std::string httpUrl(const Endpoint& e, const std::string& path) {
    std::string host = e.host;
    if (!hasPort(host)) host += ":" + std::to_string(e.https ? e.httpsPort : e.httpPort);
    // A path without a leading slash gets one, so an empty path becomes "/".
    std::string p = path.empty() || path[0] != '/' ? "/" + path : path;
    // The path is the caller's, with its query if any; only blanks and
    // control characters are escaped.
    std::string out;
    for (char c : p) {
        const unsigned char u = static_cast<unsigned char>(c);
        // "/a b?x=1" becomes "/a%20b?x=1". A "%" is left alone, so a path that is escaped already
        // is not escaped twice. The unsigned value is needed both for the comparison and to print
        // bytes above 0x7F as two digits.
        if (u <= 0x20 || u >= 0x7f) {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", u);
            out += b;
        } else {
            out += c;
        }
    }
    return (e.https ? "https://" : "http://") + host + out;
}

// Collects the server's response lines for the log and the context.
struct Responses {
    std::string last;
    std::string pwd;
    long status = 0;
    // curl calls this once for each complete header or control line, which is not zero-terminated.
    // Returning anything but the full length would make curl end the transfer. Empty lines do not
    // replace the last text, so the blank line after HTTP headers leaves the last real one in
    // place.
    static size_t header(char* data, size_t size, size_t n, void* self) {
        auto* r = static_cast<Responses*>(self);
        std::string line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) r->last = line.substr(0, 500);
        // 257 is the FTP answer to PWD, with the folder in quotes: 257 "/home/u" is current gives
        // /home/u. Taking the first and the last quote keeps a quote inside the name, and "b > a"
        // rejects a line with only one.
        if (line.rfind("257 ", 0) == 0) {
            size_t a = line.find('"'), b = line.rfind('"');
            if (a != std::string::npos && b > a) r->pwd = line.substr(a + 1, b - a - 1);
        }
        return size * n;
    }
};

// Builds the handle on which the transfers, listings and checks here are based; callers add the
// URL and override what differs. libcurl copies the string options, so the endpoint need not
// outlive this call, but the response collector must. The caller owns the handle and has to clean
// it up; null means that none could be made.
CURL* easy(const Endpoint& e, Responses* r) {
    CURL* c = curl_easy_init();
    if (!c) return nullptr;
    // Handles run on several threads, and without this libcurl may use signals for name lookup
    // timeouts, which act on the whole process.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, e.agent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // There is no limit on the total time, as large files may take long. Instead a transfer that
    // stays below 1 byte per second for 120 seconds is ended with a timeout error.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    // Replaces libcurl's wider default, so that a URL can never open another scheme such as
    // "file". openUrl narrows it further.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps,http,https");
    // One CWD with the whole folder path instead of one for each level, so the parent folders need
    // not be accessible one by one.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    // A redirect therefore shows up as its 3xx status, which the callers treat as a failure.
    // openUrl turns following on for itself.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Checks the certificate chain, and the 2 below that the certificate is for the host asked
    // for; either failing ends the connection attempt.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!e.caFile.empty()) {
        // The configured authorities in addition to the system's.
        curl_easy_setopt(c, CURLOPT_CAINFO, e.caFile.c_str());
    }
    // A secured FTP session protects the control and the data connections
    // and fails rather than go on in the clear. Its data connections are
    // always opened from here (passive): libcurl does not secure a data
    // connection that the server opens, and a firewall cannot follow a PORT
    // command it cannot read.
    if (e.ftpSecurity != kFtpPlain) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        // TLS 1.2 at most: under TLS 1.3 the server's late session tickets
        // lie unread on a data connection that only sends, so closing it
        // resets the connection and the server can drop the upload's last
        // records while still answering 226.
        curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2 | CURL_SSLVERSION_MAX_TLSv1_2));
    }
    // Active mode: the server connects back to this machine, and "-" lets libcurl use the address
    // of the control connection. Without this option libcurl works passively.
    if (!e.passive && e.ftpSecurity == kFtpPlain) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    if (!e.proxy.empty()) curl_easy_setopt(c, CURLOPT_PROXY, e.proxy.c_str());
    if (!e.user.empty()) curl_easy_setopt(c, CURLOPT_USERNAME, e.user.c_str());
    // A user without a password still gets an explicit empty one. With neither set, libcurl logs
    // in to FTP anonymously and sends no HTTP login.
    if (!e.password.empty() || !e.user.empty()) curl_easy_setopt(c, CURLOPT_PASSWORD, e.password.c_str());
    // Nothing goes to the standard output: callers that want the data set
    // their own writer.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char*, size_t s, size_t n, void*) { return s * n; });
    if (r) {
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Responses::header);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, r);
    }
    // Keeps the answer in the one-request-per-connection form with plain header lines that the
    // header callbacks here read.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    return c;
}

// What every connection of a port takes from its context.
Endpoint endpoint(Context& c, const std::string& host, const std::string& user, const std::string& password) {
    Endpoint e;
    e.agent = c.agent;
    e.host = host;
    e.user = user;
    e.password = password;
    e.caFile = Library::readCaFile();   // the settings as they are now
    e.proxy = c.proxy;
    return e;
}

// Like httpEndpoint, to be called with c.m held. The connection flag is not looked at; callers
// test it under the same lock, so that flag and settings belong together.
Endpoint ftpEndpoint(Context& c) {
    Endpoint e = endpoint(c, c.ftpHost, c.ftpUser, c.ftpPassword);
    e.ftpPort = c.ftpPort;
    e.ftpSecurity = c.ftpSecurity;
    e.passive = c.passive;
    return e;
}

Endpoint httpEndpoint(Context& c) {
    Endpoint e = endpoint(c, c.httpHost, c.httpUser, c.httpPassword);
    e.httpPort = c.httpPort;
    e.httpsPort = c.httpsPort;
    e.https = c.https;
    return e;
}

// clear() alone only sets the length to zero and leaves the characters in the buffer, so they are
// overwritten first.
void wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

// Stores one text setting of a port under its lock.
int32_t setText(int32_t port, std::string Context::*field, const char* value) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    c->*field = text(value);
    return 1;
}

// Stores a password, wiping the one it replaces.
int32_t setSecret(int32_t port, std::string Context::*field, const char* value) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    wipe(c->*field);
    c->*field = text(value);
    return 1;
}

// Stores a TCP port number (1 to 65535).
int32_t setPortNumber(int32_t port, int Context::*field, int32_t value) {
    Context* c = context(port);
    if (!c) return -2;
    if (value < 1 || value > 65535) return -1;
    std::lock_guard<std::mutex> g(c->m);
    c->*field = value;
    return 1;
}

// Waits for the port's worker threads to end.
void joinWorkers(Context& c) {
    std::vector<std::thread> t;
    {
        std::lock_guard<std::mutex> g(c.m);
        t.swap(c.threads);
    }
    for (std::thread& th : t)
        if (th.joinable()) th.join();
}

// Callers join the old workers first, so the port's progress block and run flag belong to one copy
// at a time. The new thread can start while the lock is still held here; a body that wants the
// lock simply waits for it.
void startWorker(Context& c, std::function<void()> body) {
    std::lock_guard<std::mutex> g(c.m);
    c.threads.emplace_back(std::move(body));
}

// A file is local and plain: a batch name from a server may not climb out
// of the receive folder or name another one.
bool plainName(const std::string& n) {
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
           n.find('\\') == std::string::npos && n.find("..") == std::string::npos &&
           std::none_of(n.begin(), n.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
}

// ---- transfers that run on a thread or at once

struct CopyState {
    int32_t port = 0;
    Context* ctx = nullptr;
    PtlProgressBlock* progress = nullptr;
    int fd = -1;              // local file
    // Tells a stop by the run flag from a real failure, as curl reports only a general error code
    // for both. Callers test it before they look at that code.
    bool aborted = false;
    long long written = 0;    // bytes written to the local file
    long long flushed = 0;    // of which the disk has been asked to write
};

// Starts the disk's writing of what arrived every few megabytes, so that
// the sync before the rename has little left to wait for.
void startWriteback(CopyState& s) {
    // 8 MiB. The call only starts the writing and does not wait for it, so it promises nothing
    // about the data being on disk; the fsync in finishTemp does that.
    constexpr long long kStep = 8ll << 20;
    if (s.written - s.flushed >= kStep) {
        ::sync_file_range(s.fd, s.flushed, s.written - s.flushed, SYNC_FILE_RANGE_WRITE);
        s.flushed = s.written;
    }
}

size_t writeLocal(char* data, size_t size, size_t n, void* self) {
    auto* s = static_cast<CopyState*>(self);
    // A short count tells curl to end the transfer with a write error, which makes this the check
    // between chunks of a download.
    if (s->ctx && !s->ctx->run) {
        s->aborted = true;
        return 0;
    }
    const size_t len = size * n;
    size_t done = 0;
    // write() may take only part of the data or be interrupted by a signal, so the loop goes on
    // until the chunk is out. On any other error, a full disk for example, 0 is returned and curl
    // ends the transfer.
    while (done < len) {
        ssize_t w = ::write(s->fd, data + done, len - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        done += static_cast<size_t>(w);
    }
    s->written += static_cast<long long>(len);
    startWriteback(*s);
    if (s->progress) {
        s->progress->bytes += static_cast<long long>(len);
        // Whole blocks only: 10000 bytes count as 3 packets, as 3 x 3096 is 9288 and the rest is
        // not a full block.
        s->progress->packets = static_cast<int>(s->progress->bytes / kBlock);
    }
    return len;
}

size_t readLocal(char* data, size_t size, size_t n, void* self) {
    auto* s = static_cast<CopyState*>(self);
    if (s->ctx && !s->ctx->run) {
        s->aborted = true;
        // Needs this special value, since 0 would mean the end of the file and let the upload
        // finish as if complete.
        return CURL_READFUNC_ABORT;
    }
    ssize_t r;
    do r = ::read(s->fd, data, size * n);
    while (r < 0 && errno == EINTR);
    if (r < 0) return CURL_READFUNC_ABORT;
    if (s->progress) {
        s->progress->bytes += r;
        s->progress->packets = static_cast<int>(s->progress->bytes / kBlock);
    }
    // 0 at the end of the file tells curl that everything was sent.
    return static_cast<size_t>(r);
}

// curl also calls this while no data moves, so an abort stops a transfer that is still connecting
// or has stalled, where the read and write callbacks would not run. A value other than 0 ends the
// transfer.
int progressCheck(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<CopyState*>(self);
    if (s->ctx && !s->ctx->run) {
        s->aborted = true;
        return 1;
    }
    return 0;
}

void watchRunFlag(CURL* c, CopyState* s) {
    // Progress reports are off by default in libcurl, and the callback below would never be called
    // without this.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progressCheck);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, s);
}

// A temporary file beside `target`; -1 when it cannot be made.
int makeTemp(const std::string& target, std::string& tempName) {
    std::string pattern = target + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd >= 0) {
        // mkostemp has put the real name into the buffer. It creates the file readable by its
        // owner only, so the next line gives it the usual rights before it becomes the target.
        tempName = buf.data();
        ::fchmod(fd, 0644);
    }
    return fd;
}

// Puts the finished temporary file in place of `target`.
bool finishTemp(int fd, const std::string& tempName, const std::string& target) {
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(tempName.c_str(), target.c_str()) != 0) {
        ::unlink(tempName.c_str());
        return false;
    }
    return true;
}

// For transfers that failed before finishTemp was called. A negative descriptor and an empty name
// are accepted.
void dropTemp(int fd, const std::string& tempName) {
    if (fd >= 0) ::close(fd);
    if (!tempName.empty()) ::unlink(tempName.c_str());
}

// Keeps the server's own words when there are some, else libcurl's text for the code. It locks
// c.m, so it must not be called with that lock held.
void storeResponse(Context& c, const Responses& r, CURLcode rc) {
    std::lock_guard<std::mutex> g(c.m);
    c.response = r.last.empty() ? curl_easy_strerror(rc) : r.last;
}

// Returns a copy made under the lock, so the text can be logged while another thread stores a new
// one.
std::string responseOf(Context& c) {
    std::lock_guard<std::mutex> g(c.m);
    return c.response;
}

// The size of a remote file (SIZE), -1 when it cannot be opened.
long long remoteSize(int32_t port, Context& c, const Endpoint& e, const std::string& absPath) {
    Responses r;
    CURL* h = easy(e, &r);
    if (!h) return -1;
    const std::string url = ftpUrl(e, absPath);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    CURLcode rc = curl_easy_perform(h);
    curl_off_t len = -1;
    if (rc == CURLE_OK) curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK) {
        storeResponse(c, r, rc);
        logf(port, "FTP file failed to open: %s - Last Error: %d; Text: %s", absPath.c_str(), static_cast<int>(rc),
             responseOf(c).c_str());
        return -1;
    }
    return len < 0 ? 0 : static_cast<long long>(len);
}

// Runs one FTP command list (after a CWD to `dir`); true when the server
// accepted every command.
bool ftpCommands(int32_t port, Context& c, const std::vector<std::string>& commands, const std::string& what) {
    Endpoint e;
    std::string dir;
    {
        std::lock_guard<std::mutex> g(c.m);
        if (!c.ftpConnected) return false;
        e = ftpEndpoint(c);
        dir = c.cwd;
    }
    // FTP commands end at a line break, so a name containing one would send a second command. Such
    // a list is refused before anything is sent.
    for (const std::string& cmd : commands)
        if (cmd.find_first_of("\r\n") != std::string::npos) return false;
    Responses r;
    CURL* h = easy(e, &r);
    if (!h) return false;
    std::string url = ftpUrl(e, dir);
    // The final slash makes curl take the path as a directory and change into it; without it the
    // last part would count as a file name.
    if (url.back() != '/') url += '/';
    curl_slist* list = nullptr;
    for (const std::string& cmd : commands) list = curl_slist_append(list, cmd.c_str());
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    // These commands go out after the directory change, so names in them are relative to it. curl
    // stops at the first one the server refuses: in a rename, RNTO is not sent when RNFR fails.
    // The list must stay alive until the transfer is over, so it is freed after the handle.
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, list);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    curl_slist_free_all(list);
    if (rc != CURLE_OK) {
        storeResponse(c, r, rc);
        logf(port, "FTP %s FAILED - Last Error: %d; TEXT: %s", what.c_str(), static_cast<int>(rc),
             responseOf(c).c_str());
        return false;
    }
    return true;
}

// The entries of the current remote directory, by MLSD, or LIST in the
// usual long form where the server has no MLSD.
bool listDirectory(int32_t port, Context& c, std::vector<Entry>& out) {
    Endpoint e;
    std::string dir;
    {
        std::lock_guard<std::mutex> g(c.m);
        if (!c.ftpConnected) return false;
        e = ftpEndpoint(c);
        dir = c.cwd;
    }
    std::string url = ftpUrl(e, dir);
    if (url.back() != '/') url += '/';
    // Each method gets a fresh handle and an empty body, so nothing of a failed MLSD mixes with
    // the LIST answer. If both fail, the stored response is that of LIST.
    for (const char* method : {"MLSD", "LIST"}) {
        Responses r;
        std::string body;
        CURL* h = easy(e, &r);
        if (!h) return false;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* b) {
            static_cast<std::string*>(b)->append(d, s * n);
            return s * n;
        });
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        CURLcode rc = curl_easy_perform(h);
        curl_easy_cleanup(h);
        if (rc != CURLE_OK) {
            storeResponse(c, r, rc);
            continue;
        }
        out.clear();
        size_t start = 0;
        while (start < body.size()) {
            size_t nl = body.find('\n', start);
            std::string line = body.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            start = nl == std::string::npos ? body.size() : nl + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            Entry en;
            if (std::string(method) == "MLSD") {
                // An MLSD line is a list of facts, one blank and the name, as in
                // "type=file;size=1234; my file.txt". Cutting at the first blank keeps blanks
                // inside the name. The facts are lowered for the searches, the name is not.
                const size_t sp = line.find(' ');
                if (sp == std::string::npos) continue;
                en.name = line.substr(sp + 1);
                std::string facts = line.substr(0, sp);
                for (char& ch : facts) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                // The listed folder itself and its parent are entries of their own type in MLSD
                // and are left out, as "." and ".." are below.
                if (facts.find("type=cdir") != std::string::npos || facts.find("type=pdir") != std::string::npos)
                    continue;
                en.directory = facts.find("type=dir") != std::string::npos;
                const size_t sz = facts.find("size=");
                // The 5 and the 7 below are the lengths of "size=" and "modify=". atoll stops at
                // the ";" after the number; the time is cut at that sign and kept as text.
                if (sz != std::string::npos) en.size = std::atoll(facts.c_str() + sz + 5);
                const size_t mod = facts.find("modify=");
                if (mod != std::string::npos) en.time = facts.substr(mod + 7, facts.find(';', mod) - mod - 7);
            } else {
                // "-rw-r--r--   1 owner group   1234 Dec 17 07:11 name"
                size_t pos = 0;
                int field = 0;
                // Each round skips one word and the blanks after it, so pos then stands on the
                // next word. After four words that is the size, after five the date, whose 12
                // characters are "Dec 17 07:11" in the example, and after eight the name, which
                // keeps its own blanks.
                while (field < 8 && pos < line.size()) {
                    while (pos < line.size() && line[pos] != ' ') ++pos;
                    while (pos < line.size() && line[pos] == ' ') ++pos;
                    ++field;
                    if (field == 4) en.size = std::atoll(line.c_str() + pos);
                    if (field == 5) en.time = line.substr(pos, 12);
                }
                // Drops lines with fewer than nine words, such as the "total 12" with which many
                // servers begin.
                if (field < 8 || pos >= line.size()) continue;
                en.name = line.substr(pos);
                en.directory = line[0] == 'd';
            }
            if (en.name == "." || en.name == "..") continue;
            out.push_back(en);
        }
        return true;
    }
    logf(port, "FTP directory listing FAILED; Text: %s", responseOf(c).c_str());
    return false;
}

// Fetches a remote file whole into an unnamed temporary file.
FILE* fetchWhole(int32_t port, Context& c, const Endpoint& e, const std::string& url, long* status) {
    FILE* f = std::tmpfile();
    if (!f) return nullptr;
    CopyState s;
    // ctx and progress stay null here: the run flag does not stop this fetch, and the bytes are
    // counted later, when readOpen hands them out.
    s.port = port;
    s.fd = ::fileno(f);
    Responses r;
    CURL* h = easy(e, &r);
    if (!h) {
        std::fclose(f);
        return nullptr;
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeLocal);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
    CURLcode rc = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(h);
    if (status) *status = code;
    // For HTTP an error page is a successful transfer to curl, and without this test its text
    // would be handed out as the file. FTP failures already show in rc.
    const bool httpBad = url.rfind("http", 0) == 0 && code != 200;
    if (rc != CURLE_OK || httpBad) {
        storeResponse(c, r, rc);
        std::fclose(f);
        return nullptr;
    }
    // The data went in through the descriptor, past the FILE's buffer; rewinding puts the shared
    // position back to the start for fread.
    std::rewind(f);
    return f;
}

// ---- FTP copies

// The FTP endpoint of a connected port and `remote` made absolute from its
// current directory; false when the port has no FTP connection.
bool ftpTarget(Context& c, const std::string& remote, Endpoint& e, std::string& abs) {
    std::lock_guard<std::mutex> g(c.m);
    if (!c.ftpConnected) return false;
    e = ftpEndpoint(c);
    abs = joinRemote(c.cwd, remote);
    return true;
}

// Runs in two parts. The caller's thread checks the settings, asks for the size and creates the
// temporary file, and reports failures there by a negative result. Then a worker does the copy and
// reports through the completion code. A result of 1 therefore means started, not finished.
int32_t ftpDownload(int32_t port, const char* remote, const char* local, bool ascii) {
    Context* c = context(port);
    if (!c) return -2;
    PtlProgressBlock* p = PtlProgress(port);
    PtlResetProgress(port);
    Endpoint e;
    std::string abs;
    if (!ftpTarget(*c, text(remote), e, abs)) return -1;
    const std::string target = text(local);
    if (text(remote).empty() || target.empty()) return -1;
    long long size = -1;
    // This loop blocks the caller, with pauses, until the file answers or five attempts are used
    // up. The size it finds goes into the progress block, so it is known before the first byte
    // arrives.
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        size = remoteSize(port, *c, e, abs);
        if (size >= 0) break;
        p->errors = 1;
        p->lastError = 101;
        if (attempt < kOpenAttempts) {
            logf(port, "Trying to open again");
            std::this_thread::sleep_for(kRetryPause);
        }
    }
    if (size < 0) return -1;
    p->fileSize = size;
    p->packetSize = 1000;
    {
        std::lock_guard<std::mutex> g(p->m);
        p->localFile = target;
        p->displayName = text(remote);
    }
    std::string temp;
    int fd = makeTemp(target, temp);
    if (fd < 0) {
        p->lastError = 104;
        p->errors += 1;
        logf(port, "Can not create PC file: %s", target.c_str());
        return -1;
    }
    // An earlier copy on this port must be over before its run flag and completion code are used
    // again. RUNNING is set before the thread starts; set later, it could overwrite the code of a
    // copy that ended at once.
    joinWorkers(*c);
    PtlSetFileCompletionState(port, PTL_RUNNING);
    c->run = true;
    logf(port, "FTP Got filename: %s, size: %lld", abs.c_str(), size);
    // Everything but the context and progress pointers is captured by value, as this function
    // returns while the thread still runs. The worker now owns the descriptor and the temporary
    // file and must end in finishTemp or dropTemp.
    startWorker(*c, [port, c, p, e, abs, target, temp, fd, ascii] {
        CopyState s{port, c, p, fd};
        Responses r;
        CURL* h = easy(e, &r);
        // The value kept when no handle could be made, so that this case takes the same failure
        // path as a failed transfer.
        CURLcode rc = CURLE_OUT_OF_MEMORY;
        if (h) {
            const std::string url = ftpUrl(e, abs);
            curl_easy_setopt(h, CURLOPT_URL, url.c_str());
            // Text mode (TYPE A) lets the line ends be converted, so the bytes written may differ
            // from the size asked for before.
            curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeLocal);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
            watchRunFlag(h, &s);
            rc = curl_easy_perform(h);
            curl_easy_cleanup(h);
        }
        if (s.aborted) {
            dropTemp(fd, temp);
            logf(port, "Abort Flag Set Writing TX ERROR");
            PtlSetFileCompletionState(port, PTL_ABORTED);
        } else if (rc != CURLE_OK || !finishTemp(fd, temp, target)) {
            // finishTemp is tried only when the transfer succeeded and cleans up after itself, so
            // dropTemp is needed only when it was not reached.
            if (rc != CURLE_OK) dropTemp(fd, temp);
            storeResponse(*c, r, rc);
            p->errors += 1;
            p->lastError = static_cast<int>(rc);
            logf(port, "FTP GetFile FAILED - Last Error: %d; TEXT: %s", static_cast<int>(rc), responseOf(*c).c_str());
            PtlSetFileCompletionState(port, PTL_FAILED);
        } else {
            p->filesDone += 1;
            PtlSetFileCompletionState(port, PTL_TRANSFERRED);
        }
        c->run = false;
    });
    return 1;
}

// The checks of a local file before an upload: 102 not accessible, 103
// cannot be opened for reading. Returns the open descriptor or -1.
int openLocalForUpload(int32_t port, PtlProgressBlock* p, const std::string& local) {
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted, while folders, pipes and
    // devices are refused.
    if (local.empty() || ::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        p->errors += 1;
        p->lastError = 102;
        logf(port, "PC file not accessible: %s", local.c_str());
        return -1;
    }
    int fd = ::open(local.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        p->errors += 1;
        p->lastError = 103;
        logf(port, "Can not open PC file: %s", local.c_str());
        return -1;
    }
    // Filled only after the open succeeded. The caller now owns the descriptor; the upload
    // functions close it.
    p->fileSize = st.st_size;
    p->fileTime = st.st_mtime;
    p->packetSize = 1000;
    std::lock_guard<std::mutex> g(p->m);
    p->localFile = local;
    p->displayName = fs::path(local).filename().string();
    return fd;
}

// One FTP upload from an open local file; the completion code it ends with.
int ftpUploadNow(int32_t port, Context* c, PtlProgressBlock* p, const Endpoint& e, const std::string& abs, int fd,
                 bool ascii) {
    CopyState s{port, c, p, fd};
    struct stat st {};
    ::fstat(fd, &st);
    Responses r;
    CURL* h = easy(e, &r);
    CURLcode rc = CURLE_OUT_OF_MEMORY;
    if (h) {
        const std::string url = ftpUrl(e, abs);
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
        // The size announced is that of the file when the upload starts; curl treats an upload
        // that ends short of it as failed.
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &readLocal);
        curl_easy_setopt(h, CURLOPT_READDATA, &s);
        watchRunFlag(h, &s);
        rc = curl_easy_perform(h);
        curl_easy_cleanup(h);
    }
    ::close(fd);
    if (s.aborted) {
        logf(port, "Abort Flag Set Writing TX ERROR");
        return PTL_ABORTED;
    }
    if (rc != CURLE_OK) {
        storeResponse(*c, r, rc);
        p->errors += 1;
        // A refusal by the server is reported as 101, the same code as a remote file that does not
        // open; other failures keep libcurl's number.
        p->lastError = rc == CURLE_UPLOAD_FAILED || rc == CURLE_REMOTE_ACCESS_DENIED ? 101 : static_cast<int>(rc);
        logf(port, "FTP PutFile FAILED - Last Error: %d; TEXT: %s", static_cast<int>(rc), responseOf(*c).c_str());
        return PTL_FAILED;
    }
    p->filesDone += 1;
    p->totalBytes += st.st_size;
    return PTL_TRANSFERRED;
}

// Like ftpDownload, returns 1 once the worker has started. A local file that cannot be read also
// sets the completion code to failed, so a caller that only polls that code learns of it too.
int32_t ftpUpload(int32_t port, const char* local, const char* remote, bool ascii) {
    Context* c = context(port);
    if (!c) return -2;
    PtlProgressBlock* p = PtlProgress(port);
    PtlResetProgress(port);
    Endpoint e;
    std::string abs;
    if (!ftpTarget(*c, text(remote), e, abs)) return -1;
    if (text(remote).empty()) return -1;
    int fd = openLocalForUpload(port, p, text(local));
    if (fd < 0) {
        PtlSetFileCompletionState(port, PTL_FAILED);
        return -1;
    }
    joinWorkers(*c);
    PtlSetFileCompletionState(port, PTL_RUNNING);
    c->run = true;
    // The descriptor passes to the worker, and ftpUploadNow closes it. The completion code is set
    // before the run flag is cleared.
    startWorker(*c, [port, c, p, e, abs, fd, ascii] {
        const int code = ftpUploadNow(port, c, p, e, abs, fd, ascii);
        PtlSetFileCompletionState(port, code);
        c->run = false;
    });
    return 1;
}

// ---- HTTP copies

// The first answer of a GET, handed from the worker thread to the caller,
// who then lets the body come or stops it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int state = 0;            // 0 waiting, 1 status known, 2 ended before a status
    long status = 0;
    int decision = 0;         // 0 pending, 1 go on, 2 stop
    CURLcode rc = CURLE_OK;
};

// The header callback needs the gate and the curl handle, the write callback only the copy, so
// each gets its own pointer into this object.
struct GetState {
    CopyState copy;
    Gate* gate = nullptr;
    CURL* h = nullptr;
    Responses responses;
};

// Collects the lines and stops at the blank one that ends the headers, before any body data is
// written. There it reports the status and holds the transfer until the caller has decided.
size_t getHeader(char* data, size_t size, size_t n, void* self) {
    auto* g = static_cast<GetState*>(self);
    Responses::header(data, size, n, &g->responses);
    const std::string line(data, size * n);
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(g->h, CURLINFO_RESPONSE_CODE, &code);
        // Interim answers such as "100 Continue" also end in a blank line, but the real status is
        // still to come, so they are passed over.
        if (code >= 200) {
            std::unique_lock<std::mutex> l(g->gate->m);
            g->gate->state = 1;
            g->gate->status = code;
            g->gate->cv.notify_all();
            g->gate->cv.wait(l, [&] { return g->gate->decision != 0; });
            // Makes curl end the transfer with a write error, so the body of a refused answer is
            // not received.
            if (g->gate->decision != 1) return 0;
        }
    }
    return size * n;
}

// The request runs on the worker, but the caller waits until the server's status is known. An
// error status or a failed connection comes back as -1 with no completion code set; only a 200
// makes it return 1 and leave the body to the worker.
int32_t httpDownload(int32_t port, const char* local, const char* remote, bool https) {
    Context* c = context(port);
    if (!c) return -2;
    PtlProgressBlock* p = PtlProgress(port);
    PtlResetProgress(port);
    Endpoint e;
    {
        std::lock_guard<std::mutex> g(c->m);
        // The scheme of the call has to match the one the port was connected with, since the
        // endpoint carries the host and login of that connection.
        if (!c->httpConnected || c->https != https) {
            p->errors += 1;
            p->lastError = 101;
            return -1;
        }
        e = httpEndpoint(*c);
    }
    const std::string target = text(local);
    const std::string url = httpUrl(e, text(remote));
    p->packetSize = 1000;
    {
        std::lock_guard<std::mutex> g(p->m);
        p->localFile = target;
        p->displayName = text(remote);
    }
    std::string temp;
    int fd = target.empty() ? -1 : makeTemp(target, temp);
    if (fd < 0) {
        p->errors += 1;
        p->lastError = 103;
        logf(port, "Can not open PC file: %s", target.c_str());
        return -1;
    }
    joinWorkers(*c);
    // Shared ownership, because the worker may still use the gate after this function has
    // returned.
    auto gate = std::make_shared<Gate>();
    c->run = true;
    startWorker(*c, [port, c, p, e, url, target, temp, fd, gate] {
        GetState s;
        s.copy = CopyState{port, c, p, fd};
        s.gate = gate.get();
        // No collector is given here, since getHeader replaces the standard header callback and
        // feeds the collector itself.
        s.h = easy(e, nullptr);
        CURLcode rc = CURLE_OUT_OF_MEMORY;
        if (s.h) {
            curl_easy_setopt(s.h, CURLOPT_URL, url.c_str());
            curl_easy_setopt(s.h, CURLOPT_HTTPGET, 1L);
            // Asks caches on the way to fetch the file anew. curl does not copy header lists, so
            // this one is freed only after the transfer.
            curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
            headers = curl_slist_append(headers, "Pragma: no-cache");
            curl_easy_setopt(s.h, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(s.h, CURLOPT_HEADERFUNCTION, &getHeader);
            curl_easy_setopt(s.h, CURLOPT_HEADERDATA, &s);
            curl_easy_setopt(s.h, CURLOPT_WRITEFUNCTION, &writeLocal);
            curl_easy_setopt(s.h, CURLOPT_WRITEDATA, &s.copy);
            watchRunFlag(s.h, &s.copy);
            rc = curl_easy_perform(s.h);
            curl_easy_cleanup(s.h);
            curl_slist_free_all(headers);
        }
        int decision;
        {
            std::unique_lock<std::mutex> l(gate->m);
            // The transfer ended without a final status, for example because no connection came
            // about. The caller is still waiting and has to be woken here. Otherwise the headers
            // came through and the decision is already made.
            if (gate->state == 0) {
                gate->state = 2;
                gate->rc = rc;
                gate->cv.notify_all();
                decision = 2;
            } else {
                decision = gate->decision;
            }
        }
        storeResponse(*c, s.responses, rc);
        // The caller said stop or was told of the failure, and it handles the run flag and the
        // errors itself; the worker only removes its temporary file.
        if (decision != 1) {
            dropTemp(fd, temp);
            return;
        }
        if (s.copy.aborted) {
            dropTemp(fd, temp);
            logf(port, "Closing down HTTP INET thread on abort");
            // An aborted HTTP copy ends as failed, where a single FTP copy ends as aborted.
            PtlSetFileCompletionState(port, PTL_FAILED);
        } else if (rc != CURLE_OK) {
            dropTemp(fd, temp);
            p->errors += 1;
            p->lastError = static_cast<int>(rc);
            logf(port, "HTTP read FAILED - Last Error: %d; TEXT: %s", static_cast<int>(rc), curl_easy_strerror(rc));
            PtlSetFileCompletionState(port, PTL_FAILED);
        } else if (!finishTemp(fd, temp, target)) {
            p->errors += 1;
            p->lastError = 103;
            logf(port, "Can not open PC file: %s", target.c_str());
            PtlSetFileCompletionState(port, PTL_FAILED);
        } else {
            logf(port, "Completed reading HTTP File");
            p->filesDone += 1;
            PtlSetFileCompletionState(port, PTL_TRANSFERRED);
        }
        c->run = false;
    });
    std::unique_lock<std::mutex> l(gate->m);
    gate->cv.wait(l, [&] { return gate->state != 0; });
    if (gate->state == 2) {
        l.unlock();
        c->run = false;
        joinWorkers(*c);
        p->errors += 1;
        p->lastError = 101;
        logf(port, "HTTP SEND REQUEST FAILED - Last Error: %d; TEXT: %s", static_cast<int>(gate->rc),
             responseOf(*c).c_str());
        return -1;
    }
    if (gate->status != 200) {
        // The worker is blocked in getHeader until a decision comes, and it needs the gate's lock
        // to wake up. So the decision is set first, then the lock released, and only then is the
        // worker joined; any other order would hang.
        gate->decision = 2;
        gate->cv.notify_all();
        l.unlock();
        c->run = false;
        joinWorkers(*c);
        p->errors += 1;
        p->lastError = 101;
        {
            std::lock_guard<std::mutex> g(c->m);
            c->httpLastError = static_cast<int>(gate->status);
            c->httpLastStep = kHttpStepStatus;
        }
        logf(port, "HttpQueryInfo FAILED - return code: %ld", gate->status);
        return -1;
    }
    // Set before the worker is let go. In the other order a short file could be finished first,
    // and its final code would then be overwritten by RUNNING.
    PtlSetFileCompletionState(port, PTL_RUNNING);
    gate->decision = 1;
    gate->cv.notify_all();
    return 1;
}

// Keeps the first 4096 bytes for the log and reports the rest as taken too, so a long answer is
// read to its end instead of breaking off the request.
size_t collectBody(char* d, size_t s, size_t n, void* b) {
    std::string* out = static_cast<std::string*>(b);
    if (out->size() < 4096) out->append(d, std::min(s * n, 4096 - out->size()));
    return s * n;
}

// Failures of a connection that broke while sending or answering, where a new try may help. A
// refused connection, an unknown host or a bad certificate is not among them.
bool retryableSend(CURLcode rc) {
    return rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_GOT_NOTHING || rc == CURLE_PARTIAL_FILE;
}

// Sends an open file by PUT, blocks until done and closes fd. Broken sends are repeated up to the
// third send, and a 401 until the third one arrives. The longest run is two broken sends followed
// by three 401 answers, five sends in all. An abort returns failed.
int httpUploadNow(int32_t port, Context* c, PtlProgressBlock* p, const Endpoint& e, const std::string& url, int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    int unauthorised = 0, sends = 0;
    int result = PTL_FAILED;
    for (;;) {
        ++sends;
        ::lseek(fd, 0, SEEK_SET);
        // Each round starts from the beginning of the file, so the bytes counted in the round
        // before do not count again.
        p->bytes = 0;
        CopyState s{port, c, p, fd};
        Responses r;
        std::string body;
        CURL* h = easy(e, &r);
        if (!h) break;
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &readLocal);
        curl_easy_setopt(h, CURLOPT_READDATA, &s);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        watchRunFlag(h, &s);
        CURLcode rc = curl_easy_perform(h);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(h);
        storeResponse(*c, r, rc);
        if (s.aborted) {
            logf(port, "Closing down HTTP INET thread on abort");
            break;
        }
        if (rc != CURLE_OK) {
            std::lock_guard<std::mutex> g(c->m);
            c->httpLastError = static_cast<int>(rc);
            c->httpLastStep = kHttpStepSend;
        }
        // "sends" also counts rounds answered with 401, so a connection that breaks on the third
        // round or later is not tried again.
        if (rc != CURLE_OK && retryableSend(rc) && sends < 3) {
            logf(port, "Send of the request failed - Try Again");
            continue;
        }
        if (rc != CURLE_OK) {
            p->errors += 1;
            p->lastError = static_cast<int>(rc);
            logf(port, "Internet PUT file FAILED - Calling Thread_Abort");
            break;
        }
        logf(port, "Write Complete");
        if (!body.empty()) logf(port, "Buffer:%s", body.c_str());
        if (status == 401) {
            ++unauthorised;
            if (unauthorised >= 3) {
                // The last 401 leaves its status in the context for PtlINET_HTTP_GetLastError.
                logf(port, "Failed to send after 3 retries - Aborting");
                std::lock_guard<std::mutex> g(c->m);
                c->httpLastError = 401;
                c->httpLastStep = kHttpStepStatus;
                break;
            }
            logf(port, "Send Failed - Try Again");
            continue;
        }
        // Any 2xx counts, as servers answer a PUT with 200, 201 or 204.
        if (status >= 200 && status < 300) {
            logf(port, "Internet PUT file SUCCESS");
            p->filesDone += 1;
            result = PTL_TRANSFERRED;
        } else {
            p->errors += 1;
            p->lastError = 101;
            std::lock_guard<std::mutex> g(c->m);
            c->httpLastError = static_cast<int>(status);
            c->httpLastStep = kHttpStepStatus;
            logf(port, "Internet PUT file FAILED - return code: %ld", status);
        }
        break;
    }
    ::close(fd);
    return result;
}

// The file is opened before the worker starts, so an unreadable one fails at once with -1. Unlike
// httpDownload, this does not wait for the server: a refusal by it shows only in the completion
// code.
int32_t httpUpload(int32_t port, const char* local, const char* remote, bool https) {
    Context* c = context(port);
    if (!c) return -2;
    PtlProgressBlock* p = PtlProgress(port);
    PtlResetProgress(port);
    Endpoint e;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->httpConnected || c->https != https) {
            p->errors += 1;
            p->lastError = 101;
            PtlSetFileCompletionState(port, PTL_FAILED);
            return -1;
        }
        e = httpEndpoint(*c);
    }
    int fd = openLocalForUpload(port, p, text(local));
    if (fd < 0) {
        PtlSetFileCompletionState(port, PTL_FAILED);
        return -1;
    }
    const std::string url = httpUrl(e, text(remote));
    joinWorkers(*c);
    PtlSetFileCompletionState(port, PTL_RUNNING);
    c->run = true;
    startWorker(*c, [port, c, p, e, url, fd] {
        PtlSetFileCompletionState(port, httpUploadNow(port, c, p, e, url, fd));
        c->run = false;
    });
    return 1;
}

// Tests that the site can be reached and marks the port as connected. The probe's connection is
// closed again, and the later calls open their own.
int32_t httpConnect(int32_t port, const char* host, bool https) {
    Context* c = context(port);
    if (!c) return -2;
    const std::string h = trimmed(text(host));
    Endpoint e;
    {
        std::lock_guard<std::mutex> g(c->m);
        // Stored before the checks, with the mark cleared: after a failure the port counts as not
        // connected, but PtlINET_HTTP_Refresh can try the same host again.
        c->httpHost = h;
        c->https = https;
        c->httpConnected = false;
        e = httpEndpoint(*c);
    }
    const char* failure = https ? "HTTPS SITE Open Failure - Last Error: %d; Text: %s " :
                                  "HTTP SITE Open Failure - Last Error: %d; Text: %s ";
    if (!validHost(h)) {
        logf(port, failure, 0, "no valid host");
        return -1;
    }
    Responses r;
    CURL* k = easy(e, &r);
    if (!k) return -1;
    const std::string url = httpUrl(e, "/");
    curl_easy_setopt(k, CURLOPT_URL, url.c_str());
    // curl only connects, with the TLS handshake for HTTPS, and sends no request. A wrong login is
    // therefore not noticed here but at the first real transfer.
    curl_easy_setopt(k, CURLOPT_CONNECT_ONLY, 1L);
    CURLcode rc = curl_easy_perform(k);
    curl_easy_cleanup(k);
    if (rc != CURLE_OK) {
        storeResponse(*c, r, rc);
        logf(port, failure, static_cast<int>(rc), responseOf(*c).c_str());
        return -1;
    }
    std::lock_guard<std::mutex> g(c->m);
    c->httpConnected = true;
    return 1;
}

// Runs in the calling thread. Only a 2xx answer counts as deleted; a failure adds to the errors
// already in the progress block, which is not reset here.
int32_t httpDelete(int32_t port, const char* path, bool https) {
    Context* c = context(port);
    if (!c) return -2;
    Endpoint e;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->httpConnected || c->https != https) return -1;
        e = httpEndpoint(*c);
    }
    Responses r;
    std::string body;
    CURL* h = easy(e, &r);
    if (!h) return -1;
    const std::string url = httpUrl(e, text(path));
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    storeResponse(*c, r, rc);
    if (rc == CURLE_OK && status >= 200 && status < 300) {
        logf(port, https ? "HTTPS file successfully deleted: %s " : "HTTP file successfully deleted: %s ",
             text(path).c_str());
        return 1;
    }
    PtlProgressBlock* p = PtlProgress(port);
    p->errors += 1;
    p->lastError = 106;
    std::lock_guard<std::mutex> g(c->m);
    c->httpLastError = rc == CURLE_OK ? static_cast<int>(status) : static_cast<int>(rc);
    c->httpLastStep = kHttpStepStatus;
    return -1;
}

// Fetches the whole file before returning, so the reads that follow come from the local copy. The
// file opened before is closed even when the new one then fails. On failure the last error is the
// HTTP status, or 0 when no answer came.
int32_t httpOpenForRead(int32_t port, const char* path, bool https) {
    Context* c = context(port);
    if (!c) return -2;
    Endpoint e;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->httpConnected || c->https != https) return -1;
        e = httpEndpoint(*c);
        if (c->openFile) std::fclose(c->openFile);
        c->openFile = nullptr;
    }
    long status = 0;
    FILE* f = fetchWhole(port, *c, e, httpUrl(e, text(path)), &status);
    if (!f) {
        std::lock_guard<std::mutex> g(c->m);
        c->httpLastError = static_cast<int>(status);
        c->httpLastStep = kHttpStepStatus;
        logf(port, "HTTP Open File for Read FAILED - Last Error: %ld; TEXT: %s", status, c->response.c_str());
        return -1;
    }
    std::lock_guard<std::mutex> g(c->m);
    c->openFile = f;
    return 1;
}

// ---- opened URLs and their listings

// A listing page is read whole, up to this size.
constexpr size_t kMaxListingPage = 16u << 20;

// The limit is 16 MiB, 16777216 bytes. A larger page fails as a whole rather than giving a listing
// cut off somewhere.
size_t collectPage(char* d, size_t s, size_t n, void* b) {
    std::string* out = static_cast<std::string*>(b);
    if (out->size() + s * n > kMaxListingPage) return 0;   // ends the transfer with a write error
    out->append(d, s * n);
    return s * n;
}

std::string lowerAscii(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The entries a folder page lists: the targets of its links that name
// something inside the folder itself, a folder when the link ends in "/".
// Parent and sort links, queries, fragments, absolute and other-scheme
// addresses, and names holding "/", "\", ".." or control characters are
// left out; each name comes once, in page order.
std::vector<Entry> pageListing(const std::string& page) {
    std::vector<Entry> out;
    // Lowering works byte by byte and keeps the length, so a position found in this copy is valid
    // in the page itself, from which the names are taken in their own case.
    const std::string low = lowerAscii(page);
    size_t at = 0;
    while ((at = low.find("href", at)) != std::string::npos) {
        // Moves on past the word before anything can "continue", so each round makes progress and
        // the loop ends.
        at += 4;
        size_t i = at;
        while (i < page.size() && std::isspace(static_cast<unsigned char>(page[i]))) ++i;
        if (i >= page.size() || page[i] != '=') continue;
        ++i;
        while (i < page.size() && std::isspace(static_cast<unsigned char>(page[i]))) ++i;
        if (i >= page.size()) break;
        std::string target;
        if (page[i] == '"' || page[i] == '\'') {
            // Looks for the same kind of quote that opened the value. Without a closing one the
            // rest of the page cannot be split, so the scan ends with what was found so far.
            const size_t end = page.find(page[i], i + 1);
            if (end == std::string::npos) break;
            target = page.substr(i + 1, end - i - 1);
            at = end + 1;
        } else {
            size_t end = i;
            while (end < page.size() && !std::isspace(static_cast<unsigned char>(page[end])) && page[end] != '>') ++end;
            target = page.substr(i, end - i);
            at = end;
        }
        for (size_t amp; (amp = target.find("&amp;")) != std::string::npos;) target.replace(amp, 5, "&");
        if (target.empty() || target[0] == '?' || target[0] == '#' || target[0] == '/') continue;
        target = target.substr(0, target.find_first_of("?#"));
        const size_t colon = target.find(':');
        // A colon before the first slash marks a scheme. With no slash, find returns the largest
        // value, so "mailto:x" is caught as well.
        if (colon != std::string::npos && colon < target.find('/')) continue;   // "http:", "mailto:" ...
        Entry e;
        if (!target.empty() && target.back() == '/') {
            e.directory = true;
            target.pop_back();
        }
        int len = 0;
        // Decoded before the name is tested, so that "%2e%2e" or "a%2Fb" is judged by what it
        // stands for.
        char* raw = curl_easy_unescape(nullptr, target.c_str(), static_cast<int>(target.size()), &len);
        e.name = raw ? std::string(raw, static_cast<size_t>(len)) : std::string();
        curl_free(raw);
        bool plain = !e.name.empty() && e.name != "." && e.name.find("..") == std::string::npos &&
                     e.name.find_first_of("/\\") == std::string::npos;
        for (char ch : e.name)
            if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) plain = false;
        if (!plain) continue;
        if (std::none_of(out.begin(), out.end(), [&](const Entry& o) { return o.name == e.name; }))
            out.push_back(std::move(e));
    }
    return out;
}

// The caller must hold c.m. The password is wiped before the endpoint is replaced, as the
// assignment need not overwrite it.
void closeUrl(Context& c) {
    c.urlOpen = false;
    c.urlBase.clear();
    wipe(c.urlEndpoint.password);
    c.urlEndpoint = Endpoint{};
    c.urlListing.clear();
    c.urlPos = 0;
}

// PtlINET_HTTP(S)_OPEN_URL: an address of the call's own scheme, or a path
// on the connected site. The site's login goes only to that site; cookies
// are never kept, and a redirect may not change the scheme.
int32_t openUrl(int32_t port, const char* urlText, bool https) {
    Context* c = context(port);
    if (!c) return -2;
    const std::string given = trimmed(text(urlText));
    const std::string scheme = https ? "https://" : "http://";
    Endpoint e;
    bool connected;
    {
        std::lock_guard<std::mutex> g(c->m);
        closeUrl(*c);
        e = httpEndpoint(*c);
        connected = c->httpConnected && c->https == https;
    }
    e.https = https;
    std::string path;
    // The scheme is compared without regard to case. A host without a port gets the HTTP or HTTPS
    // port set for this port.
    if (lowerAscii(given.substr(0, scheme.size())) == scheme) {
        const std::string rest = given.substr(scheme.size());
        const size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        path = slash == std::string::npos ? "/" : rest.substr(slash);
        if (!validHost(host)) {
            logf(port, "URL Open Failure - Last Error: %d; Text: %s ", 0, "no valid host");
            return -1;
        }
        // The host is compared as written, apart from case: "site:8080" is not the same as "site",
        // and the login is then left out.
        if (lowerAscii(host) != lowerAscii(e.host) || !connected) {
            wipe(e.user);
            wipe(e.password);
        }
        e.host = host;
    } else if (!given.empty() && given[0] == '/' && connected) {
        path = given;
    } else {
        logf(port, "URL Open Failure - Last Error: %d; Text: %s ", 0,
             given.empty() ? "no URL" : ("not a " + scheme + " address or a path on the connected site").c_str());
        return -1;
    }
    const std::string url = httpUrl(e, path);
    Responses r;
    std::string page;
    CURL* h = easy(e, &r);
    if (!h) return -1;
    curl_slist* headers = curl_slist_append(nullptr, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // Narrows the list set in easy(), and the next line does the same for redirects.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectPage);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &page);
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    // The address after any redirects, as relative links refer to that one. The pointer belongs to
    // the handle, so it is copied before the cleanup.
    std::string base = effective ? effective : url;
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    storeResponse(*c, r, rc);
    if (rc != CURLE_OK || status != 200) {
        std::lock_guard<std::mutex> g(c->m);
        c->httpLastError = rc == CURLE_OK ? static_cast<int>(status) : static_cast<int>(rc);
        c->httpLastStep = kHttpStepStatus;
        logf(port, "URL Open Failure - Last Error: %d; Text: %s ", c->httpLastError, c->response.c_str());
        return -1;
    }
    base = base.substr(0, base.find_first_of("?#"));
    base = base.substr(0, base.rfind('/') + 1);   // the folder the page's names are in
    std::lock_guard<std::mutex> g(c->m);
    c->urlOpen = true;
    c->urlBase = base;
    c->urlEndpoint = e;
    c->urlListing = pageListing(page);
    c->urlPos = 0;
    logf(port, "URL Opened: %s (%zu entries)", url.c_str(), c->urlListing.size());
    return 1;
}

// The size the server gives for an entry of the opened URL (HEAD); -1 when
// it gives none.
long long urlEntrySize(const Endpoint& e, const std::string& url) {
    CURL* h = easy(e, nullptr);
    if (!h) return -1;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, e.https ? "https" : "http");
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_off_t size = -1;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    curl_easy_cleanup(h);
    return rc == CURLE_OK && status == 200 ? static_cast<long long>(size) : -1;
}

// Returns the number of bytes read, which is less than asked for near the end of the file and 0
// after it. Each call continues where the last one stopped, and the bytes are added to the
// progress block.
int32_t readOpen(int32_t port, char* buffer, int32_t size) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    if (!c->openFile || !buffer || size < 0) return -1;
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(size), c->openFile);
    if (std::ferror(c->openFile)) return -1;
    if (PtlProgressBlock* p = PtlProgress(port)) p->bytes += static_cast<long long>(n);
    return static_cast<int32_t>(n);
}

// Closing when nothing is open is not an error and also gives 1.
int32_t closeOpen(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    if (c->openFile) std::fclose(c->openFile);
    c->openFile = nullptr;
    return 1;
}

// Logs in once to check host, login and security and to learn the login folder. The settings are
// stored before the test and the mark is cleared, so a failed connect leaves the port
// disconnected.
int32_t ftpConnect(int32_t port, const char* host, bool passive) {
    Context* c = context(port);
    if (!c) return -2;
    const std::string h = trimmed(text(host));
    Endpoint e;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->used) return -1;
        c->ftpHost = h;
        c->ftpConnected = false;
        // Only ever switches passive on; PtlINET_FTP_Site_Connect clears the flag before it comes
        // here.
        if (passive) c->passive = true;
        e = ftpEndpoint(*c);
        e.passive = c->passive;
    }
    if (passive)
        logf(port, "FTP SITE passive connect: host %s port %d user %s password %s", h.c_str(), e.ftpPort,
             e.user.c_str(), std::string(e.password.size(), '*').c_str());
    if (!validHost(h)) {
        logf(port, "FTP SITE Open Failure - Last Error: %d; Text: %s ", 0, "no valid host");
        return -1;
    }
    Responses r;
    CURL* k = easy(e, &r);
    if (!k) return -1;
    // The login folder comes with the answer to the PWD after the login.
    const std::string url = ftpSite(e) + "/";
    curl_easy_setopt(k, CURLOPT_URL, url.c_str());
    curl_easy_setopt(k, CURLOPT_NOBODY, 1L);
    CURLcode rc = curl_easy_perform(k);
    curl_easy_cleanup(k);
    if (rc != CURLE_OK) {
        storeResponse(*c, r, rc);
        logf(port, "FTP SITE Open Failure - Last Error: %d; Text: %s ", static_cast<int>(rc), responseOf(*c).c_str());
        return -1;
    }
    std::lock_guard<std::mutex> g(c->m);
    c->ftpConnected = true;
    // An answer without an absolute folder falls back to "/", which keeps the rule that cwd starts
    // with a slash, on which ftpUrl relies.
    c->cwd = r.pwd.empty() || r.pwd[0] != '/' ? "/" : r.pwd;
    c->response = r.last;
    logf(port, "FTP SITE: %s  OPENED Handle:%d", h.c_str(), port);
    return 1;
}

// True when at least one interface other than loopback is up, running and has an address. It says
// nothing about whether a given host can be reached.
bool networkUp() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK))
            up = true;
    ::freeifaddrs(list);
    return up;
}

constexpr int32_t kConnectionLan = 2;

}  // namespace

extern "C" {

// Declared here because the file close calls come before its definition; closing a file opened for
// writing is what sends it.
static int32_t sendWritten(int32_t port, Context* c);

// ---- sessions

int32_t PtlINET_Open(int32_t port, const char* logFile, int32_t mode) {
    Context* c = context(port);
    if (!c) return -2;
    bool dialled;
    {
        std::lock_guard<std::mutex> g(c->m);
        dialled = c->dialled;
    }
    if (!dialled) {
        // Worker and reset would touch the same fields, so the old copy is told to stop and waited
        // for before the state goes back to its defaults. The lock is taken only after the join.
        c->run = false;
        joinWorkers(*c);
        std::lock_guard<std::mutex> g(c->m);
        wipe(c->ftpPassword);
        wipe(c->httpPassword);
        if (c->openFile) std::fclose(c->openFile);
        c->openFile = nullptr;
        if (c->writeFile) std::fclose(c->writeFile);
        c->writeFile = nullptr;
        c->proxy.clear();
        c->hostIp.clear();
        c->agent = "Microsoft Internet Explorer";
        c->ftpHost.clear();
        c->httpHost.clear();
        c->ftpUser.clear();
        c->httpUser.clear();
        c->ftpPort = 21;
        c->ftpSecurity = kFtpPlain;
        c->httpPort = 80;
        c->httpsPort = 443;
        c->passive = c->ftpConnected = c->httpConnected = c->https = false;
        c->cwd = "/";
        c->response.clear();
        c->listing.clear();
        c->listPos = 0;
        c->httpLastError = c->httpLastStep = 0;
        c->autoDial = 0;
    }
    // Opens the serial port object behind the number when it is not open yet, as the log calls
    // below use it. If that fails, the port's settings are reset but it is not marked as used.
    if (!PtlPortIsOpen(port) && PtlPortOpen(port) < 0) return -1;
    PtlSetPortDebugFile(port, logFile ? logFile : "");
    PtlSetPortDebugTag(port, "Lumen FTP");
    std::lock_guard<std::mutex> g(c->m);
    c->used = true;
    if (mode == 10) {
        c->autoDial = 10;
        logf(port, "Auto-dial asked for: this system does not dial; the network as it is will be used");
    }
    return 1;
}

// Stops a running copy and waits for its end, so afterwards no worker uses the port. Passwords are
// wiped, while host and user names stay until the next open.
int32_t PtlINET_Close(int32_t port, int32_t mode) {
    Context* c = context(port);
    if (!c) return -2;
    c->run = false;
    joinWorkers(*c);
    std::lock_guard<std::mutex> g(c->m);
    c->dialled = false;
    if (mode == 11 && c->autoDial) logf(port, "Hang-up asked for: this system did not dial");
    c->used = c->ftpConnected = c->httpConnected = false;
    wipe(c->ftpPassword);
    wipe(c->httpPassword);
    if (c->openFile) std::fclose(c->openFile);
    c->openFile = nullptr;
    return 1;
}

// Returns at once without waiting. The copy sees the flag at its next chunk or progress call,
// removes what it began and sets its completion code; callers should wait for that code.
int32_t PtlINET_Thread_ABORT(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    c->run = false;
    logf(port, "Thread ABORT called");
    return 1;
}

int32_t PtlINET_Set_Agent(int32_t port, const char* agent) { return setText(port, &Context::agent, agent); }

// No dial-up networking on this system: nothing is dialled. The LAN state
// is returned when the network is up, else -3 (no connection).
int32_t PtlDialnet(int32_t port, const char* connection) {
    if (!context(port)) return -2;
    if (!PtlPortIsOpen(port)) PtlPortOpen(port);
    PtlLogOpen(port, "DIALNET.LOG", "Internet Dial Log");
    const bool up = networkUp();
    char line[600];
    if (up) {
        std::snprintf(line, sizeof line, "InternetGetConnectedState returned TRUE, Flags: %x", kConnectionLan);
        PtlLogWrite(port, line);
        PtlLogWrite(port, "LAN connection");
    } else {
        PtlLogWrite(port, "Flags = 0 on Internet Connection");
    }
    std::snprintf(line, sizeof line, "Dial-up is not available on this system: connection %.400s not dialled",
                  text(connection).c_str());
    PtlLogWrite(port, line);
    return up ? kConnectionLan : -3;
}

int32_t PtlINET_HangUp(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    c->dialled = false;
    return 1;
}

// ---- FTP

int32_t PtlINET_Set_FTP_Login(int32_t port, const char* user) { return setText(port, &Context::ftpUser, user); }

int32_t PtlINET_Set_FTP_Password(int32_t port, const char* password) { return setSecret(port, &Context::ftpPassword, password); }

int32_t PtlINET_FTP_Set_Port(int32_t port, int32_t ftpPort) { return setPortNumber(port, &Context::ftpPort, ftpPort); }

int32_t PtlINET_FTP_Set_Security(int32_t port, int32_t mode) {
    Context* c = context(port);
    if (!c) return -2;
    if (mode != kFtpPlain && mode != kFtpExplicitTls && mode != kFtpImplicitTls) return -1;
    std::lock_guard<std::mutex> g(c->m);
    if (!c->used) return -1;
    c->ftpSecurity = mode;
    // The last connect was checked with the other mode, so the site has to be connected again
    // before the next transfer.
    c->ftpConnected = false;
    logf(port, "FTP security: %s", mode == kFtpPlain ? "none" : mode == kFtpExplicitTls ? "explicit TLS" : "implicit TLS");
    return 1;
}

int32_t PtlINET_FTP_Site_Connect(int32_t port, const char* host) {
    if (Context* c = context(port)) {
        std::lock_guard<std::mutex> g(c->m);
        c->passive = false;
    }
    return ftpConnect(port, host, false);
}

int32_t PtlINET_FTP_Site_Connect_Passive(int32_t port, const char* host) { return ftpConnect(port, host, true); }

int32_t PtlINET_FTP_Site_Disconnect(int32_t port, const char*) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    c->ftpConnected = false;
    return 1;
}

// The server is asked first, and the new folder is stored only when it accepts. From "/pub", a
// change to "../in" is joined to "/pub/../in" and normalised to "/in". An empty name leads to the
// current folder.
int32_t PtlINET_FTP_SetCurrentDirectory(int32_t port, const char* dir) {
    Context* c = context(port);
    if (!c) return -2;
    Endpoint e;
    std::string target;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->ftpConnected) return -1;
        e = ftpEndpoint(*c);
        target = normalRemote(joinRemote(c->cwd, trimmed(text(dir))));
    }
    Responses r;
    CURL* h = easy(e, &r);
    if (!h) return -1;
    std::string url = ftpUrl(e, target);
    if (url.back() != '/') url += '/';
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK) {
        storeResponse(*c, r, rc);
        logf(port, "FTP SetCurrentDirectory FAILED - Last Error: %d; TEXT: %s", static_cast<int>(rc),
             responseOf(*c).c_str());
        return -1;
    }
    std::lock_guard<std::mutex> g(c->m);
    c->cwd = target;
    return 1;
}

int32_t PtlINET_FTP_GetCurrentDirectory(int32_t port, char* out) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    if (!c->ftpConnected) return -1;
    fill(out, c->cwd);
    return 1;
}

int32_t PtlINET_FTP_CreateDirectory(int32_t port, const char* dir) {
    if (!context(port)) return -2;
    return ftpCommands(port, *context(port), {"MKD " + text(dir)}, "CreateDirectory") ? 1 : -1;
}

int32_t PtlINET_FTP_RemoveDirectory(int32_t port, const char* dir) {
    if (!context(port)) return -2;
    return ftpCommands(port, *context(port), {"RMD " + text(dir)}, "RemoveDirectory") ? 1 : -1;
}

// Both commands go in one list, since RNTO counts only directly after RNFR on the same connection,
// and each ftpCommands call makes a connection of its own.
int32_t PtlINET_FTP_RenameFile(int32_t port, const char* from, const char* to) {
    if (!context(port)) return -2;
    return ftpCommands(port, *context(port), {"RNFR " + text(from), "RNTO " + text(to)}, "RenameFile") ? 1 : -1;
}

int32_t PtlINET_FTP_DeleteFile(int32_t port, const char* name) {
    if (!context(port)) return -2;
    return ftpCommands(port, *context(port), {"DELE " + text(name)}, "DeleteFile") ? 1 : -1;
}

// Fetches the whole listing at once and hands out the first entry; PtlINET_FTP_FindNextFile then
// works from memory. 0 stands both for a failed listing and for an empty folder.
int32_t PtlINET_FTP_FindFirstFile(int32_t port, char* name, char* attributes, char* size) {
    Context* c = context(port);
    if (!c) return -2;
    std::vector<Entry> list;
    if (!listDirectory(port, *c, list)) return 0;
    {
        std::lock_guard<std::mutex> g(c->m);
        c->listing = std::move(list);
        c->listPos = 0;
    }
    return PtlINET_FTP_FindNextFile(port, name, attributes, size);
}

// The three buffers follow the rule of fill(): they must arrive filled to their full width.
// Attribute 16 marks a folder and 128 a file. After the last entry the listing is released, and
// further calls keep returning 0.
int32_t PtlINET_FTP_FindNextFile(int32_t port, char* name, char* attributes, char* size) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    if (c->listPos >= c->listing.size()) {
        c->listing.clear();
        c->listPos = 0;
        return 0;
    }
    const Entry& e = c->listing[c->listPos++];
    fill(name, e.name);
    fill(attributes, e.directory ? "16" : "128");
    fill(size, std::to_string(e.size));
    return 1;
}

int32_t PtlINET_FTP_FindClose(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    c->listing.clear();
    c->listPos = 0;
    return 1;
}

// Adds the matching files to the port's remote batch list, which the batch download and delete
// work through; folders are skipped. It returns 1 when the folder had entries, even if none of
// them matched.
int32_t PtlINET_FTPFileAttributes_Batch(int32_t port, const char* pattern) {
    Context* c = context(port);
    if (!c) return -2;
    std::vector<Entry> list;
    if (!listDirectory(port, *c, list) || list.empty()) {
        logf(port, "FTPFileAttribute: No files found");
        return -1;
    }
    for (const Entry& e : list) {
        if (e.directory || !PtlCheckFileMatch(pattern ? pattern : "*.*", e.name.c_str())) continue;
        // The list takes 32-bit sizes, so a larger file is entered with 2147483647 instead of an
        // overflowed number.
        const int n = PtlRemoteListAdd(port, e.name.c_str(), static_cast<int32_t>(std::min<long long>(e.size, INT32_MAX)));
        logf(port, "Match - Adding file %d", n);
    }
    return 1;
}

int32_t PtlINET_FTPOpenFileForRead(int32_t port, const char* name) {
    Context* c = context(port);
    if (!c) return -2;
    Endpoint e;
    std::string abs;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->ftpConnected) return -1;
        e = ftpEndpoint(*c);
        abs = joinRemote(c->cwd, text(name));
        // The file opened before is closed even if the new one cannot be fetched. The fetch itself
        // runs after the lock is released, as it stores the response under the same lock.
        if (c->openFile) std::fclose(c->openFile);
        c->openFile = nullptr;
    }
    FILE* f = fetchWhole(port, *c, e, ftpUrl(e, abs), nullptr);
    if (!f) {
        logf(port, "FTP Open File for Read FAILED: %s; TEXT: %s", abs.c_str(), responseOf(*c).c_str());
        return -1;
    }
    std::lock_guard<std::mutex> g(c->m);
    c->openFile = f;
    return 1;
}

int32_t PtlINET_FTPReadFile(int32_t port, char* buffer, int32_t size) { return readOpen(port, buffer, size); }

// Serves files opened for reading and for writing. A pending write is uploaded here, so the call
// can take as long as a transfer, and -1 means that the data did not arrive.
int32_t PtlINET_FTPFileClose(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    const int32_t sent = sendWritten(port, c);
    closeOpen(port);
    return sent < 0 ? -1 : 1;
}

// 0 covers a file that is not there, a failed connection and a port that is not connected; only a
// bad port number gives -2.
int32_t PtlINET_FTPFileExist(int32_t port, const char* name) {
    Context* c = context(port);
    if (!c) return -2;
    Endpoint e;
    std::string abs;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->ftpConnected) return 0;
        e = ftpEndpoint(*c);
        abs = joinRemote(c->cwd, text(name));
    }
    if (remoteSize(port, *c, e, abs) >= 0) return 1;
    logf(port, "PtlINET_FTPFileExist returning FALSE");
    return 0;
}

int32_t PtlINET_FTPCopyFileToSite(int32_t port, const char* local, const char* remote) {
    return ftpUpload(port, local, remote, false);
}
int32_t PtlINET_FTPCopyFileToSiteASCII(int32_t port, const char* local, const char* remote) {
    return ftpUpload(port, local, remote, true);
}
// Remote name first, local second. The HTTP calls take the local name first in both directions.
int32_t PtlINET_FTPCopyFileFromSite(int32_t port, const char* remote, const char* local) {
    return ftpDownload(port, remote, local, false);
}
int32_t PtlINET_FTPCopyFileFromSiteASCII(int32_t port, const char* remote, const char* local) {
    return ftpDownload(port, remote, local, true);
}

// Uploads `list` one file after the other on one thread, each under its
// own name; 10005 when all went, 10004 at the first that did not.
static int32_t batchUpload(int32_t port, Context* c, const std::vector<std::string>& list, int32_t type) {
    Endpoint e;
    std::string dir;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->ftpConnected) return -1;
        e = ftpEndpoint(*c);
        dir = c->cwd;
    }
    PtlProgressBlock* p = PtlProgress(port);
    joinWorkers(*c);
    PtlResetProgress(port);
    PtlSetFileCompletionState(port, PTL_RUNNING);
    c->run = true;
    // The list is captured by value, so the caller's copy may go. ftpUploadNow counts each
    // finished file in the progress block; "done" is only for the log.
    startWorker(*c, [port, c, p, e, dir, list, type] {
        int done = 0;
        int code = PTL_BATCH_COMPLETE;
        for (const std::string& local : list) {
            int fd = openLocalForUpload(port, p, local);
            if (fd < 0) {
                code = PTL_BATCH_FAILED;
                break;
            }
            // Only the file name is taken over: "/data/out/a.txt" goes to "a.txt" in the remote
            // folder that was current when the batch began. Type 100 sends as text, 101 unchanged.
            const int r = ftpUploadNow(port, c, p, e, joinRemote(dir, fs::path(local).filename().string()), fd,
                                       type == 100);
            if (r == PTL_ABORTED) {
                logf(port, "Closing down BATCH INET thread on abort");
                // An abort ends an upload batch as failed; the download batch ends as aborted
                // instead.
                code = PTL_BATCH_FAILED;
                break;
            }
            if (r != PTL_TRANSFERRED) {
                logf(port, "BATCH INET file transfer error: terminating thread");
                code = PTL_BATCH_FAILED;
                break;
            }
            ++done;
        }
        if (code == PTL_BATCH_COMPLETE) logf(port, "BATCH INET SUCCESS file transfer Complete: Last file : %d", done);
        PtlSetFileCompletionState(port, code);
        c->run = false;
    });
    return 1;
}

// Batch upload of the files a wildcard names, each under its own name.
int32_t PtlINET_FTPCopyFileToSiteBatch(int32_t port, const char* files, int32_t type) {
    Context* c = context(port);
    if (!c) return -2;
    if (type != 100 && type != 101) {
        logf(port, "send type invalid: %d", type);
        return -3;
    }
    const int count = PtlMakeFileList(port, files ? files : "");
    if (count <= 0) {
        logf(port, "PtlGetFile( ) returned NULL");
        return -4;
    }
    std::vector<std::string> list;
    // The file list is numbered from 1. The names are copied out, so the port's list can be freed
    // before the worker starts.
    for (int i = 1; i <= count; ++i) {
        std::string name(1024, ' ');
        if (PtlGetFile(port, i, name.data()) == 1) list.push_back(trimmed(name));
    }
    PtlFreeFileList(port);
    return batchUpload(port, c, list, type);
}

// Batch upload of a list of local files separated by ";" or line ends.
int32_t PtlINET_FTPCopyFileToSiteList(int32_t port, const char* files, int32_t type) {
    Context* c = context(port);
    if (!c) return -2;
    if (type != 100 && type != 101) {
        logf(port, "send type invalid: %d", type);
        return -3;
    }
    std::vector<std::string> list;
    std::string item;
    // The added ";" ends the last item too. "a.txt; b.txt" gives two names without the blank, and
    // the empty item between the two characters of a CR LF line end is skipped.
    for (const char ch : text(files) + ";") {
        if (ch == ';' || ch == '\n' || ch == '\r') {
            if (!trimmed(item).empty()) list.push_back(trimmed(item));
            item.clear();
        } else {
            item += ch;
        }
    }
    if (list.empty()) {
        logf(port, "PtlGetFile( ) returned NULL");
        return -4;
    }
    return batchUpload(port, c, list, type);
}

// Batch download of the port's remote batch list into `localDir`. Only
// plain names are taken: a listed name with a folder separator or ".." is
// refused and logged, and the batch then ends as failed after the others.
int32_t PtlINET_FTPCopyFileFromSite_Batch(int32_t port, const char*, const char* localDir, int32_t type) {
    Context* c = context(port);
    if (!c) return -2;
    std::string dir = trimmed(text(localDir));
    // A folder shorter than two characters, the empty one included, stands for the current folder.
    // The slash added next lets names be appended directly.
    if (dir.size() < 2) dir = ".";
    if (dir.back() != '/') dir += '/';
    const int count = PtlGetFileStringCount(port);
    if (count < 1) return -1;
    std::vector<std::pair<std::string, long long>> files;
    for (int i = 1; i <= count; ++i) {
        // The names and sizes are copied out before the worker starts, so it does not depend on
        // the port's list while it runs.
        std::string name(1024, ' ');
        PtlRemoteListName(port, i, name.data());
        files.emplace_back(trimmed(name), PtlRemoteListSize(port, i));
    }
    Endpoint e;
    std::string cwd;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (!c->ftpConnected) {
            PtlRemoteListClear(port);
            return -1;
        }
        e = ftpEndpoint(*c);
        cwd = c->cwd;
    }
    PtlProgressBlock* p = PtlProgress(port);
    joinWorkers(*c);
    PtlResetProgress(port);
    // The first plain name must open (5 attempts) before the batch starts.
    auto first = std::find_if(files.begin(), files.end(), [](const auto& f) { return plainName(f.first); });
    if (first != files.end()) {
        logf(port, "BATCH INET file: Starting first file: %s  #:%d Total Files: %d Receive Dir: %s",
             first->first.c_str(), static_cast<int>(first - files.begin()) + 1, count, dir.c_str());
        long long size = -1;
        for (int attempt = 1; attempt <= kOpenAttempts && size < 0; ++attempt) {
            size = remoteSize(port, *c, e, joinRemote(cwd, first->first));
            if (size < 0 && attempt < kOpenAttempts) {
                logf(port, "Trying to open again");
                std::this_thread::sleep_for(kRetryPause);
            }
        }
        if (size < 0) {
            p->errors += 1;
            p->lastError = 101;
            PtlSetFileCompletionState(port, PTL_BATCH_FAILED);
            PtlRemoteListClear(port);
            return -1;
        }
    }
    PtlSetFileCompletionState(port, PTL_RUNNING);
    c->run = true;
    startWorker(*c, [port, c, p, e, cwd, dir, files, type] {
        int code = PTL_BATCH_COMPLETE, done = 0;
        bool refused = false;
        for (const auto& [name, size] : files) {
            // A refused name does not end the batch, unlike a failed transfer. Files already
            // received stay in place in both cases.
            if (!plainName(name)) {
                logf(port, "BATCH RECEIVE refused remote name (not a plain file name): %s", name.c_str());
                p->errors += 1;
                refused = true;
                continue;
            }
            const std::string target = dir + name;
            p->fileSize = size;
            {
                std::lock_guard<std::mutex> g(p->m);
                p->localFile = target;
                p->displayName = name;
            }
            std::string temp;
            int fd = makeTemp(target, temp);
            if (fd < 0) {
                p->lastError = 104;
                code = PTL_BATCH_FAILED;
                break;
            }
            CopyState s{port, c, p, fd};
            Responses r;
            CURL* h = easy(e, &r);
            CURLcode rc = CURLE_OUT_OF_MEMORY;
            if (h) {
                const std::string url = ftpUrl(e, joinRemote(cwd, name));
                curl_easy_setopt(h, CURLOPT_URL, url.c_str());
                curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, type == 100 ? 1L : 0L);
                curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeLocal);
                curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
                watchRunFlag(h, &s);
                rc = curl_easy_perform(h);
                curl_easy_cleanup(h);
            }
            if (s.aborted) {
                dropTemp(fd, temp);
                logf(port, "Closing down BATCH INET thread on abort");
                code = PTL_ABORTED;
                break;
            }
            if (rc != CURLE_OK || !finishTemp(fd, temp, target)) {
                if (rc != CURLE_OK) dropTemp(fd, temp);
                storeResponse(*c, r, rc);
                p->errors += 1;
                // 101 for a failed transfer, 104 when the data arrived but could not be put in
                // place on the local disk.
                p->lastError = rc != CURLE_OK ? 101 : 104;
                logf(port, "BATCH INET file transfer error: terminating thread");
                code = PTL_BATCH_FAILED;
                break;
            }
            ++done;
            p->filesDone = done;
        }
        if (code == PTL_BATCH_COMPLETE && refused) code = PTL_BATCH_FAILED;
        if (code == PTL_BATCH_COMPLETE)
            logf(port, "BATCH RECEIVE INET SUCCESS file transfer Complete: Last file : %d", done);
        // Cleared before the completion code is set, so a caller that sees the code can begin a
        // new list without having it wiped by this thread.
        PtlRemoteListClear(port);
        PtlSetFileCompletionState(port, code);
        c->run = false;
    });
    return 1;
}

// Results: -8 for an invalid count, -4 for an empty list, -9 when the server refused a file, 1
// when all went. It stops at the first refusal; files deleted before that stay deleted, and the
// list is cleared either way.
int32_t PtlINET_FTPDeleteFileFromSite_Batch(int32_t port, const char* logged) {
    Context* c = context(port);
    if (!c) return -2;
    const int count = PtlGetFileStringCount(port);
    logf(port, "Batch delete: %s", text(logged).c_str());
    if (count < 0) return -8;
    if (count == 0) return -4;
    int rc = 1;
    for (int i = 1; i <= count && rc == 1; ++i) {
        std::string name(1024, ' ');
        PtlRemoteListName(port, i, name.data());
        if (!ftpCommands(port, *c, {"DELE " + trimmed(name)}, "DeleteFile")) rc = -9;
    }
    PtlRemoteListClear(port);
    return rc;
}

int32_t PtlINET_FTPRenameFileExtensionFromSite_Batch(int32_t port, const char* logged, const char* extension) {
    Context* c = context(port);
    if (!c) return -2;
    const int count = PtlGetFileStringCount(port);
    logf(port, "Batch rename: %s", text(logged).c_str());
    for (int i = 1; i <= count; ++i) {
        std::string name(1024, ' ');
        PtlRemoteListName(port, i, name.data());
        const std::string from = trimmed(name);
        const size_t dot = from.rfind('.');
        // The dot is kept from the old name, so the extension is given without one: "report.txt"
        // with "bak" becomes "report.bak". Only the part after the last dot changes.
        const std::string to = (dot == std::string::npos ? std::string() : from.substr(0, dot + 1)) + text(extension);
        if (!ftpCommands(port, *c, {"RNFR " + from, "RNTO " + to}, "RenameFile")) return -10;
    }
    return 1;
}

// ---- HTTP and HTTPS

int32_t PtlINET_Set_HTTP_Login(int32_t port, const char* user) { return setText(port, &Context::httpUser, user); }

int32_t PtlINET_Set_HTTP_Password(int32_t port, const char* password) { return setSecret(port, &Context::httpPassword, password); }

int32_t PtlINET_HTTP_Set_Port(int32_t port, int32_t httpPort) { return setPortNumber(port, &Context::httpPort, httpPort); }

int32_t PtlINET_HTTPS_Set_Port(int32_t port, int32_t httpsPort) { return setPortNumber(port, &Context::httpsPort, httpsPort); }

int32_t PtlINET_HTTP_Connect(int32_t port, const char* host) { return httpConnect(port, host, false); }
int32_t PtlINET_HTTPS_Connect(int32_t port, const char* host) { return httpConnect(port, host, true); }

int32_t PtlINET_HTTP_Disconnect(int32_t port, const char*) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    c->httpConnected = false;
    return 1;
}

// Local name first, unlike the FTP call for the same direction.
int32_t PtlINET_HTTPCopyFileFromSite(int32_t port, const char* local, const char* remote) {
    return httpDownload(port, local, remote, false);
}
int32_t PtlINET_HTTPSCopyFileFromSite(int32_t port, const char* local, const char* remote) {
    return httpDownload(port, local, remote, true);
}
int32_t PtlINET_HTTPCopyFileToSite(int32_t port, const char* local, const char* remote) {
    return httpUpload(port, local, remote, false);
}
int32_t PtlINET_HTTPSCopyFileToSite(int32_t port, const char* local, const char* remote) {
    return httpUpload(port, local, remote, true);
}
int32_t PtlINET_HTTP_DeleteFile(int32_t port, const char* path) { return httpDelete(port, path, false); }
int32_t PtlINET_HTTPS_DeleteFile(int32_t port, const char* path) { return httpDelete(port, path, true); }
int32_t PtlINET_HTTPOpenFileForRead(int32_t port, const char* path) { return httpOpenForRead(port, path, false); }
int32_t PtlINET_HTTPSOpenFileForRead(int32_t port, const char* path) { return httpOpenForRead(port, path, true); }
// Also reads files opened over HTTPS, as the open call has already fetched them into the same
// local handle.
int32_t PtlINET_HTTPReadFile(int32_t port, char* buffer, int32_t size) { return readOpen(port, buffer, size); }
int32_t PtlINET_HTTPFileClose(int32_t port, const char*) {
    Context* c = context(port);
    if (!c) return -2;
    const int32_t sent = sendWritten(port, c);
    closeOpen(port);
    return sent < 0 ? -1 : 1;
}

int32_t PtlINET_HTTP_SetLastError(int32_t port, int32_t code, int32_t step) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    c->httpLastError = code;
    c->httpLastStep = step;
    return 1;
}

// Reading the error does not clear it. A caller that wants to tell a new error from an old one can
// reset it with PtlINET_HTTP_SetLastError.
int32_t PtlINET_HTTP_GetLastError(int32_t port, const char*) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    return c->httpLastError;
}

int32_t PtlINET_HTTP_GetLastErrorFunction(int32_t port, const char*) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    return c->httpLastStep;
}


// ---- more sessions and FTP

int32_t PtlINET_Open_Proxy(int32_t port, const char* proxy, const char* logFile) {
    Context* c = context(port);
    if (!c) return -2;
    const std::string p = trimmed(text(proxy));
    if (!validHost(p)) return -1;
    const int32_t r = PtlINET_Open(port, logFile, 0);
    if (r != 1) return r;
    PtlSetPortDebugTag(port, "Lumen FTP - PROXY");
    std::lock_guard<std::mutex> g(c->m);
    // Stored after the open, because PtlINET_Open clears the proxy along with the other settings.
    // The address is checked before, so a bad one leaves the port as it was.
    c->proxy = p;
    return 1;
}

int32_t PtlINET_Set_HOSTIP(int32_t port, const char* address) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    c->hostIp = trimmed(text(address));
    return 1;
}

int32_t PtlINET_FTP_Refresh(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    std::string host, dir;
    bool passive;
    {
        std::lock_guard<std::mutex> g(c->m);
        // Host, folder and mode are saved first, as ftpConnect replaces the folder with the login
        // folder. The folder is then set again through the server, which also shows whether it
        // still exists. -5 means no connection, -6 that the folder was refused.
        host = c->ftpHost;
        dir = c->cwd;
        passive = c->passive;
        c->ftpConnected = false;
    }
    if (ftpConnect(port, host.c_str(), passive) != 1) {
        logf(port, "FTP site did not open");
        return -5;
    }
    if (dir != "/" && PtlINET_FTP_SetCurrentDirectory(port, dir.c_str()) != 1) {
        logf(port, "FTP site did not change directories properly");
        return -6;
    }
    return 1;
}

// Looks the name up in a fresh listing of the current folder, without regard to ASCII case, and
// keeps the first match for PtlINET_FTP_LastFileAttributes. 1 means found, 0 not in the folder, -1
// no listing or an empty one.
int32_t PtlINET_FTPFileAttributes(int32_t port, const char* name) {
    Context* c = context(port);
    if (!c) return -2;
    std::vector<Entry> list;
    if (!listDirectory(port, *c, list) || list.empty()) {
        logf(port, "FTPFileAttribute: No files found");
        return -1;
    }
    const std::string wanted = text(name);
    for (const Entry& e : list) {
        if (e.name.size() == wanted.size() &&
            std::equal(e.name.begin(), e.name.end(), wanted.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            std::lock_guard<std::mutex> g(c->m);
            c->last = e;
            return 1;
        }
    }
    return 0;
}

// Returns what the last successful lookup found, without asking the server. The time is text as
// the listing gave it, so its form depends on whether MLSD or LIST was used.
int32_t PtlINET_FTP_LastFileAttributes(int32_t port, char* attributes, char* size, char* time) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    fill(attributes, c->last.directory ? "16" : "128");
    fill(size, std::to_string(c->last.size));
    fill(time, c->last.time);
    return 1;
}

// Whole-file get into the current directory under the remote file's name,
// up to five attempts two seconds apart.
static int32_t ftpGetWhole(int32_t port, const char* remote, bool ascii) {
    Context* c = context(port);
    if (!c) return -2;
    Endpoint e;
    std::string abs;
    if (!ftpTarget(*c, text(remote), e, abs)) return -1;
    // Only the last part of the remote path names the local file: "/pub/a.txt" is written to
    // "a.txt". A path ending in "/" has no last part and is refused by the test below.
    const std::string target = fs::path(text(remote)).filename().string();
    if (!plainName(target)) {
        logf(port, "FTP GetFile refused name (not a plain file name): %s", text(remote).c_str());
        return -1;
    }
    PtlProgressBlock* p = PtlProgress(port);
    PtlResetProgress(port);
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        std::string temp;
        const int fd = makeTemp(target, temp);
        if (fd < 0) {
            p->lastError = 104;
            return -1;
        }
        // No context is given, so the run flag is not looked at and PtlINET_Thread_ABORT does not
        // stop this get. It runs in the calling thread and returns only when the file is there or
        // the attempts are used up.
        CopyState s{port, nullptr, p, fd};
        Responses r;
        CURL* h = easy(e, &r);
        CURLcode rc = CURLE_OUT_OF_MEMORY;
        if (h) {
            const std::string url = ftpUrl(e, abs);
            curl_easy_setopt(h, CURLOPT_URL, url.c_str());
            curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeLocal);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &s);
            rc = curl_easy_perform(h);
            curl_easy_cleanup(h);
        }
        // Each attempt has its own temporary file, which is gone when the next one begins:
        // finishTemp removes it if it fails, dropTemp if the transfer did.
        if (rc == CURLE_OK && finishTemp(fd, temp, target)) return 1;
        if (rc != CURLE_OK) dropTemp(fd, temp);
        storeResponse(*c, r, rc);
        p->errors += 1;
        p->lastError = 101;
        logf(port, "FTP GetFile FAILED - Last Error: %d; TEXT: %s", static_cast<int>(rc), responseOf(*c).c_str());
        if (attempt < kOpenAttempts) {
            logf(port, "Trying to open again");
            std::this_thread::sleep_for(kRetryPause);
        }
    }
    return -1;
}

// Whole-file put under the local file's name, up to five attempts.
static int32_t ftpPutWhole(int32_t port, const char* local, bool ascii) {
    Context* c = context(port);
    if (!c) return -2;
    Endpoint e;
    std::string abs;
    if (!ftpTarget(*c, fs::path(text(local)).filename().string(), e, abs)) return -1;
    PtlProgressBlock* p = PtlProgress(port);
    PtlResetProgress(port);
    // The put below uses the port's run flag and progress block from the calling thread, so a
    // running copy is waited for first.
    joinWorkers(*c);
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        // Opened again for each attempt, because ftpUploadNow has closed the descriptor. An
        // unreadable file ends the call at once, as does an abort; only failed transfers are
        // repeated.
        const int fd = openLocalForUpload(port, p, text(local));
        if (fd < 0) return -1;
        c->run = true;
        const int code = ftpUploadNow(port, c, p, e, abs, fd, ascii);
        c->run = false;
        if (code == PTL_TRANSFERRED) return 1;
        if (code == PTL_ABORTED) return -1;
        if (attempt < kOpenAttempts) {
            logf(port, "Trying to open again");
            std::this_thread::sleep_for(kRetryPause);
        }
    }
    return -1;
}

int32_t PtlINET_FTP_GetFile(int32_t port, const char* remote) { return ftpGetWhole(port, remote, false); }
int32_t PtlINET_FTP_GetFileASCII(int32_t port, const char* remote) { return ftpGetWhole(port, remote, true); }
int32_t PtlINET_FTP_PutFile(int32_t port, const char* local) { return ftpPutWhole(port, local, false); }
int32_t PtlINET_FTP_PutFileASCII(int32_t port, const char* local) { return ftpPutWhole(port, local, true); }

// A remote file opened for writing collects what is written and is sent
// whole when it is closed.
static int32_t openForWrite(int32_t port, const std::string& path, bool http, bool https, bool ascii) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    if (http ? (!c->httpConnected || c->https != https) : !c->ftpConnected) return -1;
    if (c->writeFile) std::fclose(c->writeFile);
    c->writeFile = std::tmpfile();
    if (!c->writeFile) return -1;
    c->writePath = http ? path : joinRemote(c->cwd, path);
    c->writeHttp = http;
    c->writeAscii = ascii;
    return 1;
}

static int32_t writeOpen(int32_t port, const char* buffer, int32_t size, bool http) {
    Context* c = context(port);
    if (!c) return -2;
    std::lock_guard<std::mutex> g(c->m);
    // The kind of write call has to fit the kind of file opened: FTP writes do not go into a file
    // opened for HTTP or the other way round. Only the HTTP side records the failure for
    // PtlINET_HTTP_GetLastError.
    if (!c->writeFile || c->writeHttp != http || !buffer || size < 0) {
        if (http) {
            c->httpLastError = -1;
            c->httpLastStep = kHttpStepWrite;
        }
        return -1;
    }
    if (std::fwrite(buffer, 1, static_cast<size_t>(size), c->writeFile) != static_cast<size_t>(size)) return -1;
    if (PtlProgressBlock* p = PtlProgress(port)) p->bytes += size;
    return size;
}

// Sends a file opened for writing; 1 when the server took it whole.
static int32_t sendWritten(int32_t port, Context* c) {
    FILE* f;
    std::string path;
    bool http, ascii;
    Endpoint e;
    {
        std::lock_guard<std::mutex> g(c->m);
        f = c->writeFile;
        // Detached under the lock, so the data is sent once: a second close finds nothing, and a
        // failed upload is not tried again.
        c->writeFile = nullptr;
        path = c->writePath;
        http = c->writeHttp;
        ascii = c->writeAscii;
        e = http ? httpEndpoint(*c) : ftpEndpoint(*c);
    }
    if (!f) return 0;
    // The upload reads through the descriptor and takes the size from fstat, so what fwrite still
    // buffers has to reach the file first.
    std::fflush(f);
    // The upload functions close the descriptor they get, and fclose would close it as well. The
    // duplicate gives each its own, and it keeps the unnamed temporary file alive after fclose.
    const int fd = ::dup(::fileno(f));
    std::fclose(f);
    if (fd < 0) return -1;
    ::lseek(fd, 0, SEEK_SET);
    PtlProgressBlock* p = PtlProgress(port);
    c->run = true;
    int code;
    if (http) {
        code = httpUploadNow(port, c, p, e, httpUrl(e, path), fd);
    } else {
        code = ftpUploadNow(port, c, p, e, path, fd, ascii);
    }
    c->run = false;
    return code == PTL_TRANSFERRED ? 1 : -1;
}

int32_t PtlINET_FTPOpenFileForWrite(int32_t port, const char* name) {
    return openForWrite(port, text(name), false, false, false);
}
int32_t PtlINET_FTPOpenFileForWriteASCII(int32_t port, const char* name) {
    return openForWrite(port, text(name), false, false, true);
}
// The text variant reads the file exactly like the plain one; no line ends are converted.
int32_t PtlINET_FTPOpenFileForReadASCII(int32_t port, const char* name) { return PtlINET_FTPOpenFileForRead(port, name); }
int32_t PtlINET_FTPWriteFile(int32_t port, const char* buffer, int32_t size) {
    return writeOpen(port, buffer, size, false);
}

int32_t PtlINET_HTTPOpenFileForWrite(int32_t port, const char* path) {
    return openForWrite(port, text(path), true, false, false);
}
int32_t PtlINET_HTTPSOpenFileForWrite(int32_t port, const char* path) {
    return openForWrite(port, text(path), true, true, false);
}
int32_t PtlINET_HTTPWriteFile(int32_t port, const char* buffer, int32_t size) {
    return writeOpen(port, buffer, size, true);
}

int32_t PtlINET_HTTP_OPEN_URL(int32_t port, const char* url) { return openUrl(port, url, false); }
int32_t PtlINET_HTTPS_OPEN_URL(int32_t port, const char* url) { return openUrl(port, url, true); }

// Hands out one entry of the page read by the open call, with its size asked from the server each
// time, so each file costs a request. The lock is held only to pick the entry, not during that
// request.
int32_t PtlINET_HTTP_FindNextFile(int32_t port, char* name, char* attributes, char* size) {
    Context* c = context(port);
    if (!c) return -2;
    Entry entry;
    Endpoint e;
    std::string url;
    bool connected = false;
    {
        std::lock_guard<std::mutex> g(c->m);
        if (c->urlOpen && c->urlPos < c->urlListing.size()) {
            entry = c->urlListing[c->urlPos++];
            e = c->urlEndpoint;
            // The name was decoded when the page was read, so it is escaped again here: "a b.txt"
            // is asked for as "a%20b.txt".
            url = c->urlBase + escapeSegment(entry.name);
        } else {
            closeUrl(*c);
            connected = c->httpConnected;
        }
    }
    // An empty address marks the end, as a picked entry always has one. The lock has been released
    // by now, which the refresh needs, as it takes it itself.
    if (url.empty()) {
        // The listing is done: the URL is closed and the connection made anew.
        if (connected) PtlINET_HTTP_Refresh(port);
        return 0;
    }
    const long long bytes = entry.directory ? 0 : urlEntrySize(e, url);
    fill(name, entry.name);
    fill(attributes, entry.directory ? "16" : "128");
    // A size the server does not give is -1.
    fill(size, std::to_string(bytes));
    return 1;
}

// Ends a listing before its last entry. The site connection is checked again if there was one, and
// -1 then means that it no longer opens.
int32_t PtlINET_HTTP_FindClose(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    bool connected;
    {
        std::lock_guard<std::mutex> g(c->m);
        closeUrl(*c);
        connected = c->httpConnected;
    }
    if (connected && PtlINET_HTTP_Refresh(port) != 1) return -1;
    return 1;
}

// Connects again to the stored host with the scheme used before. A file open for reading is
// closed, and the port stays disconnected when the host does not answer, which gives -5.
int32_t PtlINET_HTTP_Refresh(int32_t port) {
    Context* c = context(port);
    if (!c) return -2;
    std::string host;
    bool https;
    {
        std::lock_guard<std::mutex> g(c->m);
        host = c->httpHost;
        https = c->https;
        if (c->openFile) std::fclose(c->openFile);
        c->openFile = nullptr;
        c->httpConnected = false;
    }
    if (httpConnect(port, host.c_str(), https) != 1) {
        logf(port, "HTTP site did not properly connect");
        return -5;
    }
    logf(port, "REFRESH HTTP - Completed");
    return 1;
}

}  // extern "C"
