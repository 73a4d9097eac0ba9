// xyxfer: XMODEM transfers over serlink ports through lrzsz's sx and rx.
#include "libs/xyxfer/xyxfer.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "libs/xyxfer/child_pump.hpp"

namespace {

using namespace zq::xfer;

// Runs one sx or rx child per port and turns its life into step calls. Start launches the child
// and marks the port's context active; each Next pumps bytes between child and port and answers 5
// until the child exits, when its exit status decides the result. A receive lands in a staging
// folder and is moved to the target only after a clean exit. Sends and receives share the one
// context, so starting either stops whatever was running on that port, and the context's mutex is
// held through each call.
constexpr char ACK = 0x06, NAK = 0x15;

struct Ctx {
    std::mutex m;
    ChildPump child;
    // True from a successful child start until step sees the exit or an abort; while false, both
    // Next calls answer -1.
    bool active = false;
    bool receive = false;
    fs::path staging;      // receive: the private folder
    fs::path target;       // receive: the named file
    std::string log;
    int seconds = 10;
    bool acked = false;    // a first block was acknowledged
};

// 257 slots let ports 1 to 256 index directly, with slot 0 unused. Contexts are created on first
// use and never replaced, so the pointer from ctx stays valid after the lock is released.
std::array<std::unique_ptr<Ctx>, 257> g_ports;
// Guards only the table. Each transfer holds its own context's mutex, so a step on one port does
// not block another port.
std::mutex g_portsLock;

Ctx* ctx(int32_t port) {
    if (port < 1 || port > 256) return nullptr;
    std::lock_guard<std::mutex> g(g_portsLock);
    if (!g_ports[port]) g_ports[port] = std::make_unique<Ctx>();
    return g_ports[port].get();
}

// The file is opened anew in append mode for each line, so lines go to its current end even if the
// child writes to the same log. Failure to log is ignored and never affects a transfer.
void logLine(const Ctx& c, const std::string& line) {
    if (c.log.empty()) return;
    const int fd = ::open(c.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string l = line + "\r\n";
    (void)!::write(fd, l.data(), l.size());
    ::close(fd);
}

void clearStaging(Ctx& c) {
    if (c.staging.empty()) return;
    std::error_code ec;
    fs::remove_all(c.staging, ec);
    // Emptying the path makes a second call do nothing.
    c.staging.clear();
}

// Only the first letter counts, in either case: "crc" gives C, while null, empty or unknown text
// gives X.
char modeOf(const char* mode) {
    const char m = mode && *mode ? static_cast<char>(std::toupper(static_cast<unsigned char>(*mode))) : 'X';
    return m == 'C' || m == 'Y' ? m : 'X';
}

// The option is in tenths of a second, so 3 becomes "30" and the default 10 becomes "100".
std::string timeoutArg(const Ctx& c) { return std::to_string(std::clamp(c.seconds, 1, 100) * 10); }

// Counts acknowledged blocks and refused ones from the bytes the receiving
// side sends: the peer's for a send, our rx's for a receive.
void count(int port, Ctx& c, const char* b, size_t n) {
    PtlProgressBlock* p = PtlProgress(port);
    if (!p) return;
    for (size_t i = 0; i < n; ++i) {
        if (b[i] == ACK) {
            ++p->packets;
            // A receiver opens a checksum transfer by sending NAK, so NAKs count as errors only
            // after a first ACK.
            c.acked = true;
        } else if (b[i] == NAK && c.acked) {
            ++p->errors;
            p->lastError = 1;
        }
    }
}

int32_t step(int32_t port, Ctx& c, bool receive) {
    if (!c.active || c.receive != receive) return -1;
    c.child.pump(port, 100, [&](bool fromPort, const char* b, size_t n) {
        // This picks the receiving side's bytes: those from the port on a send, those from our
        // child on a receive.
        if (fromPort != receive) count(port, c, b, n);
        // Counts raw traffic both ways, including protocol bytes, so the total exceeds the file
        // size.
        if (PtlProgressBlock* p = PtlProgress(port)) p->bytes += static_cast<long long>(n);
    });
    if (!c.child.exited()) return 5;
    c.active = false;
    const bool ok = c.child.status() == 0;
    int32_t r = ok ? 1 : -1;
    if (receive) {
        // The name must match the one PtlRXY_Start hands to rx.
        const fs::path staged = c.staging / "xmodem.rcv";
        std::error_code ec;
        if (ok && fs::exists(staged, ec)) {
            if (!moveInto(staged, c.target)) {
                logLine(c, "Cannot write the received file to " + c.target.string());
                r = -1;
            }
        } else if (ok) {
            // A clean exit without a file still counts as a failure.
            r = -1;
        }
        clearStaging(c);
    }
    logLine(c, std::string(receive ? "XMODEM receive " : "XMODEM send ") + (r == 1 ? "complete" : "failed"));
    PtlSetActivity(port, PTL_IDLE);
    return r;
}

// Answers 0 and sends nothing when no transfer is active, so Start can call it unconditionally.
int32_t abortTransfer(int32_t port, Ctx& c) {
    if (!c.active) return 0;
    c.child.kill();
    sendCancel(port);
    c.active = false;
    clearStaging(c);
    logLine(c, "XMODEM transfer aborted");
    PtlSetActivity(port, PTL_IDLE);
    return 1;
}

}  // namespace

extern "C" {

int32_t PtlSXY_Start(int32_t port, const char* file, const char* mode) {
    Ctx* c = ctx(port);
    if (!c || !file || PtlPortIsOpen(port) != 1) return -1;
    std::lock_guard<std::mutex> g(c->m);
    // Runs before the file check, so even a start that then fails ends the previous transfer.
    abortTransfer(port, *c);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        logLine(*c, std::string("File not found: ") + file);
        return -1;
    }
    const std::string prog = protocolProgram("sx");
    if (prog.empty()) {
        logLine(*c, "The XMODEM sender (sx) is not installed");
        return -1;
    }
    std::vector<std::string> args {prog, "-b", "-t", timeoutArg(*c)};
    if (!c->log.empty()) args.push_back("-vv");
    // C adds no option, because in XMODEM the receiver chooses between checksum and CRC.
    if (modeOf(mode) == 'Y') args.push_back("-k");
    // Ends the options, so a file name with a leading dash is not read as one.
    args.push_back("--");
    args.push_back(fs::absolute(file, ec).string());
    PtlResetProgress(port);
    c->acked = false;
    c->receive = false;
    if (!c->child.start(args, {}, c->log)) return -1;
    c->active = true;
    PtlSetActivity(port, PTL_SENDING);
    logLine(*c, std::string("XMODEM send of ") + file);
    return 5;
}

int32_t PtlSXY_Next(int32_t port, const char*) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    return step(port, *c, false);
}

// Stops whichever transfer is active on the port, a receive included.
int32_t PtlSXY_Abort(int32_t port) {
    Ctx* c = ctx(port);
    if (!c) return 0;
    std::lock_guard<std::mutex> g(c->m);
    return abortTransfer(port, *c);
}

int32_t PtlRXY_Start(int32_t port, const char* file, const char* mode) {
    Ctx* c = ctx(port);
    if (!c || !file || !*file || PtlPortIsOpen(port) != 1) return -1;
    std::lock_guard<std::mutex> g(c->m);
    abortTransfer(port, *c);
    const std::string prog = protocolProgram("rx");
    if (prog.empty()) {
        logLine(*c, "The XMODEM receiver (rx) is not installed");
        return -1;
    }
    c->staging = makeStaging();
    if (c->staging.empty()) return -1;
    std::error_code ec;
    // Made absolute now, so a later change of working folder does not move the target.
    c->target = fs::absolute(file, ec);
    std::vector<std::string> args {prog, "-b", "-t", timeoutArg(*c)};
    if (!c->log.empty()) args.push_back("-vv");
    // Both C and Y ask for CRC; block size is the sender's choice.
    if (modeOf(mode) != 'X') args.push_back("-c");
    args.push_back("--");
    args.push_back("xmodem.rcv");
    PtlResetProgress(port);
    c->acked = false;
    c->receive = true;
    if (!c->child.start(args, c->staging, c->log)) {
        clearStaging(*c);
        return -1;
    }
    c->active = true;
    PtlSetActivity(port, PTL_RECEIVING);
    logLine(*c, std::string("XMODEM receive into ") + c->target.string());
    return 5;
}

int32_t PtlRXY_Next(int32_t port, const char*) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    return step(port, *c, true);
}

int32_t PtlRXY_Abort(int32_t port) {
    Ctx* c = ctx(port);
    if (!c) return 0;
    std::lock_guard<std::mutex> g(c->m);
    return abortTransfer(port, *c);
}

int32_t PtlSetXYDebugFile(int32_t port, const char* file) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    c->log = file ? file : "";
    return 1;
}

int32_t PtlSetXYModemParmXmodemTime(int32_t port, int32_t seconds) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    // Values outside the range are clamped, not refused: 0 becomes 1 and 500 becomes 100. The
    // running child keeps its old value.
    c->seconds = std::clamp(seconds, 1, 100);
    return 1;
}

}  // extern "C"
