// serlink: port records, progress blocks, completion codes, receive targets,
// logs, file lists and profile keys; COM ports on termios.
#include "libs/serlink/serlink.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Port numbers run from 1 to 256 and index the record array directly. The array therefore has one
// slot more than this, and slot 0 is never handed out by port().
constexpr int kPorts = 256;

// State kept for one port number. The device side (fd, dataBits) and the record side (open, busy,
// target, logs, lists) share the struct, but a record can be marked open with no device behind it.
// The atomics are read and written without m, so polling them never waits for a thread that holds
// the lock.
struct Port {
    std::mutex m;                      // guards everything below that is not atomic
    bool open = false;
    std::atomic<int> openTick{0};
    std::atomic<int> busy{0};
    std::atomic<int> completion{0};
    std::atomic<int> activity{PTL_IDLE};
    std::atomic<int> abortKey{0};
    // Lies outside the rule of m: its address is given out by PtlProgress, and its names are
    // guarded by a mutex inside the block.
    PtlProgressBlock progress;
    bool targetEnabled = false;
    std::string targetName, nameOnly;
    std::string debugFile, debugTag;
    std::string logFile, logTitle;
    std::vector<std::pair<std::string, long long>> remote;
    std::vector<std::string> local;
    // -1 means no device is open; serialFd passes that value straight on to its callers.
    int fd = -1;
    int dataBits = 8;
};

// Built on first use and kept for the life of the process. Records never move, so the pointers
// from port() and PtlProgress stay valid without any release.
std::array<Port, kPorts + 1>& ports() {
    static std::array<Port, kPorts + 1> p;
    return p;
}

// Single range check for port numbers. A number outside 1 to 256 gives null, which callers must
// test before they touch the record.
Port* port(int32_t n) { return n >= 1 && n <= kPorts ? &ports()[n] : nullptr; }

// One process-wide lock for log appends and profile rewrites, whatever file or port they concern.
// It is separate from the port mutexes.
std::mutex& fileLock() {
    static std::mutex m;
    return m;
}

// Uses the steady clock, so timeouts and ticks are unaffected when the system time is changed.
long long monotonicMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Saturates instead of wrapping: a size of 3,000,000,000 is reported as 2147483647, not as a
// negative number that would look like an error code.
int32_t clamp32(long long v) { return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

// Writes `value` into the caller's buffer of blanks, never past its length.
int32_t fill(char* out, std::string_view value) {
    // The buffer's current text is its capacity, so the caller must pass it terminated and already
    // filled with blanks. With 8 blanks, "COM3" becomes "COM3" plus 4 blanks and returns 4, while
    // a 12-character value is cut to 8. The terminator is never overwritten, and a buffer that
    // starts with a zero byte receives nothing.
    if (!out) return 0;
    const size_t cap = std::strlen(out);
    const size_t n = std::min(cap, value.size());
    std::memcpy(out, value.data(), n);
    std::memset(out + n, ' ', cap - n);
    return static_cast<int32_t>(n);
}

// Turns a null pointer into an empty string, so the setters accept null as "clear this".
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

std::string stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    // The reentrant form fills a local struct, so threads that log at the same moment do not share
    // a result buffer.
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%m/%d/%y %H:%M:%S", &tm);
    return b;
}

// Appends one CR LF line to a log file; lines are cut at 2048 characters.
void appendLine(const std::string& file, std::string line) {
    // No file name means logging is off, which is not treated as an error.
    if (file.empty()) return;
    // The cut comes before the line end is added, so the stored line can reach 2050 bytes with its
    // CR LF.
    if (line.size() > 2048) line.resize(2048);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::lock_guard<std::mutex> g(fileLock());
    // The file is opened and closed for each line, so no log descriptor has to be tracked per
    // port. O_APPEND puts the text at the current end even if another process has added to the
    // file, and a newly created log is limited to its owner.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // Added after trailing line ends were stripped, so a caller's own newline does not produce a
    // blank line; the text and its ending then go out in one write.
    line += "\r\n";
    ssize_t w = ::write(fd, line.data(), line.size());
    (void)w;
    ::close(fd);
}

// ---- INI files

std::string upper(std::string s) {
    // The cast to unsigned char is required: toupper is undefined for negative values, which high
    // bytes would be where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// A file that cannot be opened gives an empty list, the same as an empty file. Readers then find
// no key, and profileWrite starts from nothing and creates the file.
std::vector<std::string> readLines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string l;
    while (std::getline(in, l)) {
        // Accepts both LF and CR LF files, since getline removes just the LF.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// Section and key are compared trimmed and in upper case, and the first match wins. Returns true
// for a key with nothing after "=", leaving value empty, so callers can tell an empty key from an
// absent one. On false, value is untouched.
bool profileRead(const char* file, const char* section, const char* key, std::string& value) {
    if (!file || !section || !key) return false;
    const std::string sec = upper(trim(section)), k = upper(trim(key));
    // Keys that stand before the first section header can never match.
    bool in = false;
    for (const std::string& raw : readLines(file)) {
        const std::string l = trim(raw);
        if (l.size() >= 2 && l.front() == '[' && l.back() == ']') {
            in = upper(trim(std::string_view(l).substr(1, l.size() - 2))) == sec;
            continue;
        }
        if (!in) continue;
        const size_t eq = l.find('=');
        if (eq != std::string::npos && upper(trim(std::string_view(l).substr(0, eq))) == k) {
            // Splits at the first "=", so a value may itself contain that character: "A=b=c" gives
            // "b=c" for key A.
            value = trim(std::string_view(l).substr(eq + 1));
            return true;
        }
    }
    return false;
}

// Rewrites the whole file with one key set, or removed when value is null or empty. Other lines
// keep their text and order, but line ends become CR LF. Returns 1, or -1 on bad arguments or a
// failed write.
int32_t profileWrite(const char* file, const char* section, const char* key, const char* value) {
    if (!file || !*file || !section || !key || !*key) return -1;
    const std::string sec = upper(trim(section)), k = upper(trim(key));
    const bool erase = !value || !*value;
    // Held from the read to the rename, so two threads changing different keys cannot overwrite
    // each other's result.
    std::lock_guard<std::mutex> g(fileLock());
    std::vector<std::string> lines = readLines(file), out;
    bool in = false, done = false;
    for (const std::string& raw : lines) {
        const std::string l = trim(raw);
        const bool header = l.size() >= 2 && l.front() == '[' && l.back() == ']';
        if (header) {
            // Reaching the next header while still in the wanted section means the key was not
            // there, so it is added at the end of that section, before the new header is copied.
            if (in && !done && !erase) {
                out.push_back(std::string(key) + "=" + value);
                done = true;
            }
            in = upper(trim(std::string_view(l).substr(1, l.size() - 2))) == sec;
        } else if (in) {
            const size_t eq = l.find('=');
            if (eq != std::string::npos && upper(trim(std::string_view(l).substr(0, eq))) == k) {
                // The first match is replaced in place, and later duplicates are dropped because
                // done is already set. When erasing, each match is dropped.
                if (!erase && !done) out.push_back(std::string(key) + "=" + value);
                done = true;
                continue;
            }
        }
        out.push_back(raw);
    }
    // Reached with the key still unplaced in two cases: the wanted section is the last one, so in
    // is still true and the key goes at the end of the file, or the section was never found and
    // needs its header first.
    if (!done && !erase) {
        if (!in) out.push_back("[" + std::string(section) + "]");   // a section not in the file yet
        out.push_back(std::string(key) + "=" + value);
    }
    std::string body;
    for (const std::string& l : out) body += l + "\r\n";
    const fs::path target(file);
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system. The process id keeps two processes from writing to the same temporary file.
    const fs::path tmp = target.string() + ".tmp" + std::to_string(::getpid());
    {
        // The inner block closes the stream, which flushes it, before the rename puts the file in
        // place.
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        if (!o.write(body.data(), static_cast<std::streamsize>(body.size()))) return -1;
    }
    std::error_code ec;
    // Replaces the old file in one step. profileRead takes no lock, and a reader that opens the
    // file sees either the old or the new content.
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return -1;
    }
    return 1;
}

// ---- serial devices

std::string libraryFolder() {
    // Asks the dynamic loader which loaded module contains PtlOpen and takes that module's folder,
    // so the result does not depend on the current directory unless the lookup fails.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&PtlOpen), &info) && info.dli_fname)
        return fs::path(info.dli_fname).parent_path().string();
    return ".";
}

// The environment variable wins when it is set and not empty; otherwise the file is looked for
// beside the library.
std::string settingsFile() {
    if (const char* f = std::getenv("ZQ_SERLINK_INI"); f && *f) return f;
    return (fs::path(libraryFolder()) / "serlink.ini").string();
}

// An entry such as COM3= under [Ports] overrides the default. Without one, numbers shift down by
// one because ttyS devices count from zero: COM3 is /dev/ttyS2. The settings file is read again on
// each call, so edits apply at the next open.
std::string comDevice(int n) {
    std::string v;
    const std::string key = "COM" + std::to_string(n);
    if (profileRead(settingsFile().c_str(), "Ports", key.c_str(), v) && !v.empty()) return v;
    return "/dev/ttyS" + std::to_string(n - 1);
}

speed_t speedOf(int32_t baud) {
    switch (baud) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    // 0 marks an unsupported rate. It is also the value of B0, which means hang up, so it must not
    // reach cfsetispeed; PtlOpen returns -3 first.
    default: return 0;
    }
}

// Gives -1 both for a bad port number and for a port with no device. The lock is held just long
// enough to copy the descriptor, so a slow write or wait does not block other calls on the same
// port.
int serialFd(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    return p->fd;
}

// Modem lines: LINE0, LINE1, ... under [Modems] in the settings file, each
// a device or a COM name ("COM3" is the device COM3= names). The line's
// name is the text as written there.
std::string modemLine(int32_t index) {
    std::string v;
    // Line numbers start at 0, unlike port numbers. An empty result stands for a bad index, a
    // missing entry and a blank entry alike.
    if (index < 0 || index > 255) return {};
    const std::string key = "LINE" + std::to_string(index);
    if (!profileRead(settingsFile().c_str(), "Modems", key.c_str(), v)) return {};
    return v;
}

}  // namespace

extern "C" {

// ---- serial ports

// Parity code 0 none, 1 odd, 2 even, 3 mark, 4 space; stop-bits code 0 one,
// 2 two (1 is one and a half, taken as two). Returns the port, or -1 bad
// port, -2 the device cannot be opened, -3 a setting the device refuses.
int32_t PtlOpen(const char*, int32_t n, int32_t speed, int32_t dataBits, int32_t parity, int32_t stopBits, int32_t,
                int32_t) {
    Port* p = port(n);
    // Devices can be opened on ports 1 to 10 only, although records exist up to 256.
    if (!p || n > 10) return -1;
    const speed_t sp = speedOf(speed);
    // Settings are checked before the device is touched, so an unsupported speed, data size or
    // parity code also gives -3.
    if (sp == 0 || dataBits < 5 || dataBits > 8 || parity < 0 || parity > 4) return -3;
    const std::string dev = comDevice(n);
    // O_NONBLOCK keeps the open from waiting for a carrier signal and makes later reads and writes
    // return at once; PtlWrite and PtlWaitInput do their waiting with poll. O_NOCTTY stops the
    // line from becoming the process's controlling terminal.
    int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -2;
    termios t {};
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return -2;
    }
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, sp);
    ::cfsetospeed(&t, sp);
    // Must follow cfmakeraw, which itself sets 8 data bits and no parity. The old size, parity and
    // stop bits are cleared first so that the values ORed in below do not mix with what the device
    // had before.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CMSPAR);
    // CLOCAL ignores the modem status lines, so a missing carrier does not hang up the port; CREAD
    // turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
    if (parity == 1) t.c_cflag |= PARENB | PARODD;
    if (parity == 2) t.c_cflag |= PARENB;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    if (parity == 3) t.c_cflag |= PARENB | PARODD | CMSPAR;
    if (parity == 4) t.c_cflag |= PARENB | CMSPAR;
    if (stopBits != 0) t.c_cflag |= CSTOPB;
    // With both VMIN and VTIME at 0, a read returns whatever has arrived, even nothing, without
    // waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        ::close(fd);
        return -3;
    }
    std::lock_guard<std::mutex> g(p->m);
    // The earlier device is closed only once the new one is fully set up, so a failed open leaves
    // the record's previous descriptor in place.
    if (p->fd >= 0) ::close(p->fd);
    p->fd = fd;
    p->dataBits = dataBits;
    p->open = true;
    // Masking to 31 bits keeps the tick non-negative, so it cannot be confused with the -1 error
    // result. It starts again from 0 about every 24.8 days.
    p->openTick = static_cast<int>(monotonicMs() & INT32_MAX);
    return n;
}

// Returns 1 when a device was closed and 0 when there was none, so a second call is harmless.
int32_t PtlClose(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    if (p->fd < 0) return 0;
    ::close(p->fd);
    p->fd = -1;
    return 1;
}

int32_t PtlGetDataBits(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    // Without an open device the answer is 8, not the size used by the last one.
    return p->fd >= 0 ? p->dataBits : 8;
}

// Mode 1 is hardware flow control (RTS/CTS), mode 2 is software (XON/XOFF), and other values
// switch both off. Both kinds are cleared first, so changing mode never leaves the two active
// together.
int32_t PtlSetFlow(int32_t n, int32_t mode) {
    const int fd = serialFd(n);
    if (fd < 0) return -1;
    termios t {};
    if (::tcgetattr(fd, &t) != 0) return -1;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (mode == 1) t.c_cflag |= CRTSCTS;
    if (mode == 2) t.c_iflag |= IXON | IXOFF;
    return ::tcsetattr(fd, TCSANOW, &t) == 0 ? 1 : -1;
}

// Returns the number of bytes the device accepted, which can be less than count. The 5000 ms limit
// covers the whole call, not each write, so on a stalled line the caller gets a short count and
// must send the rest itself.
int32_t PtlWrite(int32_t n, const char* bytes, int32_t count) {
    const int fd = serialFd(n);
    if (fd < 0 || count < 0 || (!bytes && count > 0)) return -1;
    int32_t done = 0;
    const long long until = monotonicMs() + 5000;
    while (done < count) {
        ssize_t w = ::write(fd, bytes + done, static_cast<size_t>(count - done));
        if (w > 0) {
            done += static_cast<int32_t>(w);
            continue;
        }
        // A full buffer and an interrupted call are retried. Other errors end the call, but bytes
        // already accepted are still reported: if 600 of 1000 went out before the failure, the
        // result is 600, not -1.
        if (w < 0 && errno != EAGAIN && errno != EINTR) return done > 0 ? done : -1;
        const long long left = until - monotonicMs();
        if (left <= 0) break;
        // the line's output buffer is full: wait until it takes more
        pollfd pf {fd, POLLOUT, 0};
        ::poll(&pf, 1, 1);
    }
    return done;
}

int32_t PtlPuts(int32_t n, const char* t) { return PtlWrite(n, t, t ? static_cast<int32_t>(std::strlen(t)) : 0); }

int32_t PtlPutc(int32_t n, int32_t byte) {
    const char c = static_cast<char>(byte);
    // A timeout, where PtlWrite returns 0, is reported as -1 too, so 1 always means the byte was
    // accepted.
    return PtlWrite(n, &c, 1) == 1 ? 1 : -1;
}

// Counts the received bytes waiting in the driver without consuming them.
int32_t PtlStatus(int32_t n) {
    const int fd = serialFd(n);
    if (fd < 0) return -1;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) return -1;
    return waiting;
}

int32_t PtlWaitInput(int32_t n, int32_t ms) {
    const int fd = serialFd(n);
    if (fd < 0) return -1;
    pollfd pf {fd, POLLIN, 0};
    // Negative times are raised to 0, because poll would take them as "wait without limit".
    const int r = ::poll(&pf, 1, std::max(0, ms));
    return r > 0 ? 1 : r == 0 ? 0 : -1;
}

int32_t PtlGetc(int32_t n) {
    const int fd = serialFd(n);
    if (fd < 0) return -1;
    // Unsigned so that byte 0xFF comes back as 255 and stays distinct from -1, which stands for no
    // data as well as for failure.
    unsigned char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : -1;
}

// The length of the text already in the buffer is the number of bytes asked for, so the caller
// passes a string of blanks as long as the wanted read.
int32_t PtlRead(int32_t n, char* buffer) {
    return buffer ? PtlReadN(n, buffer, static_cast<int32_t>(std::strlen(buffer))) : -1;
}

int32_t PtlReadN(int32_t n, char* buffer, int32_t count) {
    const int fd = serialFd(n);
    if (fd < 0 || !buffer || count < 0) return -1;
    if (count == 0) return 0;
    ssize_t r = ::read(fd, buffer, static_cast<size_t>(count));
    // An empty line and a read error both give 0; -1 is kept for a port without a device or bad
    // arguments. The data is not terminated here.
    return r > 0 ? static_cast<int32_t>(r) : 0;
}

// ---- port records

int32_t PtlPortOpen(int32_t n) {
    // Marks the record as open and stamps the time without touching any device; PtlOpen does the
    // same for a port that gets a real one.
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    p->open = true;
    p->openTick = static_cast<int>(monotonicMs() & INT32_MAX);
    return 1;
}

int32_t PtlPortIsOpen(int32_t n) {
    Port* p = port(n);
    if (!p) return 0;
    std::lock_guard<std::mutex> g(p->m);
    return p->open ? 1 : 0;
}

int32_t PtlPortClose(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    // Clears the flag alone. Closing the descriptor is the job of PtlClose.
    p->open = false;
    return 1;
}

int32_t PtlPortOpenTick(int32_t n) {
    Port* p = port(n);
    return p ? p->openTick.load() : -1;
}

int32_t PtlSetBusy(int32_t n, int32_t busy) {
    Port* p = port(n);
    if (!p) return -1;
    p->busy = busy;
    return 1;
}

int32_t PtlGetBusy(int32_t n) {
    Port* p = port(n);
    return p ? p->busy.load() : -1;
}

// ---- progress block

PtlProgressBlock* PtlProgress(int32_t n) {
    Port* p = port(n);
    return p ? &p->progress : nullptr;
}

int32_t PtlResetProgress(int32_t n) {
    PtlProgressBlock* b = PtlProgress(n);
    if (!b) return -1;
    b->bytes = 0;
    b->fileSize = 0;
    b->totalBytes = 0;
    b->packets = 0;
    b->packetSize = 0;
    b->errors = 0;
    b->lastError = 0;
    b->filesDone = 0;
    b->fileTime = 0;
    // The block's own mutex covers the two names, which cannot be changed atomically; the numbers
    // above are stored before it is taken.
    std::lock_guard<std::mutex> g(b->m);
    b->localFile.clear();
    b->displayName.clear();
    return 1;
}

int32_t PtlGetBytes(int32_t n) {
    PtlProgressBlock* b = PtlProgress(n);
    // Clamped, so a transfer beyond 2147483647 bytes stays at that figure instead of turning
    // negative.
    return b ? clamp32(b->bytes) : -1;
}
int32_t PtlGetPackets(int32_t n) {
    PtlProgressBlock* b = PtlProgress(n);
    return b ? b->packets.load() : -1;
}
int32_t PtlGetErrors(int32_t n) {
    PtlProgressBlock* b = PtlProgress(n);
    return b ? b->errors.load() : -1;
}
int32_t PtlGetErrorNo(int32_t n) {
    PtlProgressBlock* b = PtlProgress(n);
    return b ? b->lastError.load() : -1;
}
int32_t PtlGetFileSize(int32_t n) {
    PtlProgressBlock* b = PtlProgress(n);
    return b ? clamp32(b->fileSize) : -1;
}
int32_t PtlGetFilesDone(int32_t n) {
    PtlProgressBlock* b = PtlProgress(n);
    return b ? b->filesDone.load() : -1;
}
int32_t PtlGetDisplayName(int32_t n, char* out) {
    PtlProgressBlock* b = PtlProgress(n);
    if (!b) return -1;
    std::lock_guard<std::mutex> g(b->m);
    // Copied while the lock is held, so the name cannot change halfway through. A name longer than
    // the buffer is cut, and the result is still 1.
    fill(out, b->displayName);
    return 1;
}

// ---- completion code and activity

int32_t PtlGetFileCompletionState(int32_t n, const char*) {
    // The string argument is ignored; the code belongs to the port, not to a file.
    Port* p = port(n);
    return p ? p->completion.load() : -1;
}

int32_t PtlSetFileCompletionState(int32_t n, int32_t code) {
    Port* p = port(n);
    if (!p) return -1;
    p->completion = code;
    return 1;
}

int32_t PtlGetActivity(int32_t n) {
    Port* p = port(n);
    return p ? p->activity.load() : -1;
}

int32_t PtlSetActivity(int32_t n, int32_t code) {
    Port* p = port(n);
    if (!p) return -1;
    p->activity = code;
    return 1;
}

// ---- receive target

int32_t PtlGetTargetEnabled(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    return p->targetEnabled ? 1 : 0;
}

int32_t PtlSetTargetEnabled(int32_t n, int32_t enabled) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    p->targetEnabled = enabled != 0;
    return 1;
}

int32_t PtlSetRemoteName(int32_t n, const char* name) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    p->nameOnly = text(name);
    // Sets both names and enables the target. PtlSetTargetFileName changes targetName alone, so it
    // has to be called after this one to store under another name; nameOnly then still holds the
    // name given here.
    p->targetName = p->nameOnly;
    p->targetEnabled = true;
    return 1;
}

int32_t PtlGetNameOnly(int32_t n, char* out) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    fill(out, p->nameOnly);
    return 1;
}

int32_t PtlSetTargetFileName(int32_t n, const char* file) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    p->targetName = text(file);
    return 1;
}

int32_t PtlGetTargetFileName(int32_t n, char* out) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    fill(out, p->targetName);
    return 1;
}

// ---- logs

int32_t PtlSetPortDebugFile(int32_t n, const char* file) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    p->debugFile = text(file);
    return 1;
}

int32_t PtlSetPortDebugTag(int32_t n, const char* tag) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    p->debugTag = text(tag);
    return 1;
}

int32_t PtlDebugWrite(int32_t n, const char* line) {
    Port* p = port(n);
    if (!p) return -1;
    std::string file, tag;
    {
        // File and tag are copied under the lock and the writing happens after it is released, so
        // slow disk access does not hold up other calls on the port.
        std::lock_guard<std::mutex> g(p->m);
        file = p->debugFile;
        tag = p->debugTag;
    }
    if (file.empty()) return 0;
    // Lines have the form "stamp tag: text"; with no tag the colon follows the stamp directly.
    appendLine(file, stamp() + (tag.empty() ? "" : " " + tag) + ": " + text(line));
    return 1;
}

// Remembers the file name for PtlLogWrite and appends a stamped title line. Existing content is
// kept, and no descriptor stays open between lines.
int32_t PtlLogOpen(int32_t n, const char* file, const char* title) {
    Port* p = port(n);
    if (!p || !file || !*file) return -1;
    {
        std::lock_guard<std::mutex> g(p->m);
        p->logFile = file;
        p->logTitle = text(title);
    }
    appendLine(file, stamp() + " " + text(title));
    return 1;
}

int32_t PtlLogWrite(int32_t n, const char* line) {
    Port* p = port(n);
    if (!p) return -1;
    std::string file;
    {
        std::lock_guard<std::mutex> g(p->m);
        file = p->logFile;
    }
    if (file.empty()) return 0;
    appendLine(file, stamp() + " " + text(line));
    return 1;
}

int32_t PtlLogClose(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> g(p->m);
    // Forgetting the name is all that closing takes; later PtlLogWrite calls then return 0.
    p->logFile.clear();
    return 1;
}

// ---- local files

int32_t PtlFileExists(const char* path) {
    struct stat st {};
    // Regular files only: a folder or a device counts as absent. Because stat follows links, a
    // link to a regular file counts as present.
    return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int32_t PtlFileSizeOf(const char* path) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return clamp32(st.st_size);
}

int32_t PtlFileTime(const char* path) {
    struct stat st {};
    // Unlike the size query, this also answers for folders. The time is in seconds since 1970.
    if (!path || ::stat(path, &st) != 0) return -1;
    return clamp32(st.st_mtime);
}

int32_t PtlFileReadable(const char* path) { return path && PtlFileExists(path) && ::access(path, R_OK) == 0 ? 1 : 0; }

int32_t PtlSplitPath(const char* path, char* folderOut, char* nameOut) {
    const std::string s = text(path);
    // Both slash kinds separate, and the last one stays with the folder: "in/sub\a.txt" splits
    // into "in/sub\" and "a.txt". Without a separator the folder buffer is all blanks.
    const size_t cut = s.find_last_of("/\\");
    fill(folderOut, cut == std::string::npos ? std::string() : s.substr(0, cut + 1));
    fill(nameOut, cut == std::string::npos ? s : s.substr(cut + 1));
    return 1;
}

int32_t PtlNameOfPath(const char* path, char* out) {
    const std::string s = text(path);
    const size_t cut = s.find_last_of("/\\");
    return fill(out, cut == std::string::npos ? s : s.substr(cut + 1));
}

int32_t PtlMakeFileList(int32_t n, const char* wildcard) {
    Port* p = port(n);
    if (!p || !wildcard) return -1;
    std::vector<std::string> files;
    glob_t g {};
    // Sorting is left to std::sort below, which orders by byte value regardless of locale. When
    // nothing matches, the list becomes empty and the result is 0.
    if (::glob(wildcard, GLOB_NOSORT, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i)
            if (PtlFileExists(g.gl_pathv[i])) files.emplace_back(g.gl_pathv[i]);
    ::globfree(&g);
    std::sort(files.begin(), files.end());
    // Taken after the directory scan, so other calls on the port are not held up by the file
    // system. The new list replaces the old one in one step.
    std::lock_guard<std::mutex> l(p->m);
    p->local = std::move(files);
    return static_cast<int32_t>(p->local.size());
}

int32_t PtlGetFile(int32_t n, int32_t i, char* out) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> l(p->m);
    // Entries count from 1. The test for values below 1 must come first, since a negative index
    // would turn into a huge number in the cast. Out of range returns 0 and leaves the buffer
    // untouched.
    if (i < 1 || static_cast<size_t>(i) > p->local.size()) return 0;
    fill(out, p->local[static_cast<size_t>(i - 1)]);
    return 1;
}

int32_t PtlGetFileCount(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> l(p->m);
    return static_cast<int32_t>(p->local.size());
}

int32_t PtlFreeFileList(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> l(p->m);
    p->local.clear();
    return 1;
}

// ---- remote batch list

int32_t PtlRemoteListClear(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> l(p->m);
    p->remote.clear();
    return 1;
}

int32_t PtlRemoteListAdd(int32_t n, const char* name, int32_t size) {
    Port* p = port(n);
    if (!p || !name) return -1;
    std::lock_guard<std::mutex> l(p->m);
    // Duplicates are kept, and the returned count is also the number under which this entry can be
    // fetched.
    p->remote.emplace_back(name, size);
    return static_cast<int32_t>(p->remote.size());
}

int32_t PtlGetFileStringCount(int32_t n) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> l(p->m);
    return static_cast<int32_t>(p->remote.size());
}

int32_t PtlRemoteListName(int32_t n, int32_t i, char* out) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> l(p->m);
    if (i < 1 || static_cast<size_t>(i) > p->remote.size()) return 0;
    fill(out, p->remote[static_cast<size_t>(i - 1)].first);
    return 1;
}

int32_t PtlRemoteListSize(int32_t n, int32_t i) {
    Port* p = port(n);
    if (!p) return -1;
    std::lock_guard<std::mutex> l(p->m);
    // Out of range is -1 here, not 0 as for the name, because 0 is a valid file size.
    if (i < 1 || static_cast<size_t>(i) > p->remote.size()) return -1;
    return clamp32(p->remote[static_cast<size_t>(i - 1)].second);
}

// Wildcards "*" and "?", case ignored; "*.*" matches every name.
int32_t PtlCheckFileMatch(const char* pattern, const char* name) {
    if (!pattern || !name) return 0;
    // "*.*" needs its own case, since fnmatch would demand a real dot and refuse a name such as
    // "README".
    if (std::strcmp(pattern, "*.*") == 0 || std::strcmp(pattern, "*") == 0) return 1;
    // FNM_NOESCAPE makes a backslash an ordinary character. Square brackets in a pattern still
    // form character sets.
    return ::fnmatch(pattern, name, FNM_CASEFOLD | FNM_NOESCAPE) == 0 ? 1 : 0;
}

// ---- profile

int32_t PtlProfileGetString(const char* file, const char* section, const char* key, const char* dflt, char* out) {
    std::string v;
    // The default applies only when the key is absent. A key present but empty fills the buffer
    // with blanks and returns 0.
    if (!profileRead(file, section, key, v)) v = text(dflt);
    return fill(out, v);
}

int32_t PtlProfileGetInt(const char* file, const char* section, const char* key, int32_t dflt) {
    std::string v;
    if (!profileRead(file, section, key, v) || v.empty()) return dflt;
    char* end = nullptr;
    long r = std::strtol(v.c_str(), &end, 10);
    // The whole value has to be a decimal number: "12" gives 12, but "12ms" gives the default.
    return end && *end == 0 ? static_cast<int32_t>(r) : dflt;
}

int32_t PtlProfileGetYesNo(const char* file, const char* section, const char* key, int32_t dflt) {
    std::string v;
    if (!profileRead(file, section, key, v) || v.empty()) return dflt;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
    // Just the first character decides, in either case: "true" is 1 and "no" is 0, while "off"
    // falls back to the default.
    return c == 'Y' || c == '1' || c == 'T' ? 1 : c == 'N' || c == '0' || c == 'F' ? 0 : dflt;
}

int32_t PtlProfileGetChar(const char* file, const char* section, const char* key, int32_t dflt) {
    std::string v;
    if (!profileRead(file, section, key, v) || v.empty()) return dflt;
    // a character that a line cannot hold is kept as its decimal code
    if (v.size() > 1 && v.find_first_not_of("0123456789") == std::string::npos) return std::atoi(v.c_str()) & 0xFF;
    // A single character stands for itself, even a digit: "7" gives 55, the code of that
    // character, while "65" is taken by the line above as code 65.
    return static_cast<unsigned char>(v[0]);
}

// A null or empty value removes the key, as profileWrite defines it.
int32_t PtlProfileWriteString(const char* file, const char* section, const char* key, const char* value) {
    return profileWrite(file, section, key, value);
}

int32_t PtlProfileWriteInt(const char* file, const char* section, const char* key, int32_t value) {
    return profileWrite(file, section, key, std::to_string(value).c_str());
}

int32_t PtlProfileWriteYesNo(const char* file, const char* section, const char* key, int32_t value) {
    return profileWrite(file, section, key, value ? "Yes" : "No");
}

int32_t PtlProfileWriteChar(const char* file, const char* section, const char* key, int32_t value) {
    const int c = value & 0xFF;
    // Characters stored as they are must survive being read back. A blank would be trimmed away,
    // and digits are written as codes so that they cannot be mixed up with one: "7" is stored as
    // "55".
    if (c > 32 && c < 127 && !(c >= '0' && c <= '9')) {
        const char v[2] = {static_cast<char>(c), 0};
        return profileWrite(file, section, key, v);
    }
    // control characters, blanks, digits and high bytes as their decimal code
    std::string code = std::to_string(c);
    // Two digits at least, because PtlProfileGetChar takes one digit as a character. Tab, code 9,
    // is stored as "09" and read back as 9; "9" would come back as 57.
    if (code.size() < 2) code = "0" + code;
    return profileWrite(file, section, key, code.c_str());
}

// ---- timing, modems, abort key

int32_t PtlTickCount(void) { return static_cast<int32_t>(monotonicMs() & INT32_MAX); }

// The port argument is not used; zero and negative times return at once.
int32_t PtlDelay(int32_t, int32_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 1;
}

// Keeps no state: initialising just counts the configured lines, and the shutdown call has nothing
// to release.
int32_t PtlTAPI_INIT(void) { return PtlModemCount(); }
// Counts up from LINE0 and stops at the first gap, so with LINE0, LINE1 and LINE3 the result is 2.
// The settings file is read again for each line tested.
int32_t PtlModemCount(void) {
    int32_t n = 0;
    while (n < 256 && !modemLine(n).empty()) ++n;
    return n;
}
int32_t PtlModemName(int32_t index, char* out) {
    const std::string v = modemLine(index);
    fill(out, v);
    return v.empty() ? 0 : 1;
}
int32_t PtlModemDevice(int32_t index, char* out) {
    std::string v = modemLine(index);
    // The length test demands at least one digit after "COM". Text of another shape, such as a
    // device path, is passed on unchanged.
    if (v.size() >= 4 && strncasecmp(v.c_str(), "COM", 3) == 0 && v.find_first_not_of("0123456789", 3) == std::string::npos) {
        const int n = std::atoi(v.c_str() + 3);
        // A number outside 1 to 256 is not translated, so "COM300" is returned as written.
        if (n >= 1 && n <= 256) v = comDevice(n);
    }
    fill(out, v);
    return v.empty() ? 0 : 1;
}
int32_t PtlTAPI_Shutdown(void) { return 1; }

int32_t PtlAbortKey(int32_t n) {
    Port* p = port(n);
    // A bad port reads as 0, not -1, so a loop that tests for a non-zero flag does not take it for
    // an abort.
    return p ? p->abortKey.load() : 0;
}

int32_t PtlSetAbortKey(int32_t n, int32_t flag) {
    Port* p = port(n);
    if (!p) return -1;
    // The flag stays as set until another call changes it; reading does not clear it.
    p->abortKey = flag;
    return 1;
}

}  // extern "C"
