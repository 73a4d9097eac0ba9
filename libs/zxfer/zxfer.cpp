// zxfer: ZMODEM transfers over serlink ports through lrzsz's sz and rz.
#include "libs/zxfer/zxfer.h"

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "libs/xyxfer/child_pump.hpp"

namespace {

using namespace zq::xfer;

// Runs one sz or rz child per port and turns it into step calls, with all state in a per-port
// context whose mutex is held through each call. A send just pumps bytes until the child exits. A
// receive also watches the staging folder: each new file is announced, the caller names its target
// before the next step, and the file is moved there once a later file appears or the child exits
// cleanly. Sends and receives share the context, so starting either stops the other.
struct Ctx {
    std::mutex m;
    ChildPump child;
    bool active = false;
    bool receive = false;
    // Kept across transfers: PtlRz_Start does not reset it.
    bool override = true;
    std::string log;
    fs::path staging;
    // receive: the files in the order they appeared, the index of the one
    // announced and not yet finished (-1 none), how many are finished
    std::vector<std::string> files;
    // Names already listed, so that repeated scans add each staged file only once.
    std::set<std::string> known;
    int current = -1;
    size_t finished = 0;
    bool announcing = false;   // the caller sets the target before the next step
    std::string target;        // the target taken for the current file
    // Stays set until the next receive starts, so one file that could not be delivered makes the
    // whole batch end in -1 even if rz succeeded.
    bool failedMove = false;
};

// Indexed directly by port, 1 to 256, with slot 0 unused; entries are never replaced once made, so
// a pointer from ctx outlives the table lock.
std::array<std::unique_ptr<Ctx>, 257> g_ports;
std::mutex g_portsLock;

Ctx* ctx(int32_t port) {
    if (port < 1 || port > 256) return nullptr;
    std::lock_guard<std::mutex> g(g_portsLock);
    if (!g_ports[port]) g_ports[port] = std::make_unique<Ctx>();
    return g_ports[port].get();
}

// Appends one line per open, and drops it silently if the log is unset or cannot be opened.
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
    // The empty path marks that no staging folder exists any more.
    c.staging.clear();
}

// Reads a text from a port getter into a blank-filled buffer and trims trailing blanks and NULs.
// An all-blank answer becomes an empty string, which finishCurrent takes as no target set.
std::string text(int32_t port, int32_t (*get)(int32_t, char*)) {
    std::string b(1100, ' ');
    get(port, b.data());
    while (!b.empty() && (b.back() == ' ' || b.back() == 0)) b.pop_back();
    return b;
}

void countBytes(int port, size_t n) {
    if (PtlProgressBlock* p = PtlProgress(port)) {
        p->bytes += static_cast<long long>(n);
        // Packets are not counted but derived from the traffic in both directions: 70000 bytes
        // show as 68.
        p->packets = static_cast<int>(p->bytes / 1024);
    }
}

// New files in the staging folder, oldest first.
void scan(Ctx& c) {
    std::vector<std::pair<fs::file_time_type, std::string>> fresh;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c.staging, ec)) {
        const std::string n = e.path().filename().string();
        // Entries that are not regular files are skipped without being remembered, so they are
        // looked at again on the next scan.
        if (c.known.count(n) || !e.is_regular_file(ec)) continue;
        fresh.emplace_back(e.last_write_time(ec), n);
    }
    // Sorts by write time, then by name when the times are equal. This orders only the files new
    // in this scan; earlier ones keep their place, which the index in current relies on.
    std::sort(fresh.begin(), fresh.end());
    for (auto& f : fresh) {
        c.known.insert(f.second);
        c.files.push_back(f.second);
    }
}

// Moves the finished current file to its target.
bool finishCurrent(int32_t port, Ctx& c) {
    const std::string name = c.files[static_cast<size_t>(c.current)];
    std::string target = c.target;
    // The file is counted as finished before anything can fail, so a refused or unwritable file
    // does not hold up the rest of the batch.
    c.current = -1;
    ++c.finished;
    // A target equal to the sender's own name does not count as the caller's choice. For a.txt,
    // "Q1.que" is used as given, while "a.txt" or an empty target goes through the plain-name
    // check.
    const bool callerSet = c.override && !target.empty() && target != name;
    if (!callerSet) {
        // The name comes from the sender, so it is used as a path only if it passes this check.
        if (!plainName(name)) {
            logLine(c, "Refused file name: " + name);
            return false;
        }
        target = name;
    }
    std::error_code ec;
    // A relative target is resolved against the process's working folder at this moment, not at
    // the start of the transfer.
    const fs::path to = fs::absolute(target, ec);
    if (!moveInto(c.staging / name, to)) {
        logLine(c, "Cannot write " + to.string());
        return false;
    }
    if (PtlProgressBlock* p = PtlProgress(port)) p->filesDone.fetch_add(1);
    logLine(c, "Received " + name + " as " + to.string());
    return true;
}

int32_t receiveStep(int32_t port, Ctx& c) {
    if (!c.receive || (!c.active && c.staging.empty())) return -1;
    // Reads the target exactly once, in the first step after the announcement. This has to come
    // before the finish check below, since the file may be finished in this same step.
    if (c.announcing) {   // the caller had its turn to name the target
        c.announcing = false;
        c.target = text(port, PtlGetTargetFileName);
        PtlSetTargetEnabled(port, 0);
    }
    if (c.active) c.child.pump(port, 100, [&](bool, const char*, size_t n) { countBytes(port, n); });
    // Runs after the pump, so files created while it ran can be seen in this step.
    scan(c);
    const bool ended = c.child.exited();
    // one event per step: a finished file, an announced one, the end
    if (c.current >= 0 && (static_cast<size_t>(c.current) + 1 < c.files.size() || (ended && c.child.status() == 0))) {
        // A file is known to be whole when the next one has appeared or, for the last, when rz has
        // exited with 0. The answer is 8 even if the move failed; the failure shows only in the
        // final answer.
        if (!finishCurrent(port, c)) c.failedMove = true;
        return 8;
    }
    if (c.current < 0 && c.finished < c.files.size()) {
        // Files finish strictly in list order, so the number finished is also the index of the
        // next one. For two files the events run announce 0, finish 0, announce 1, finish 1.
        c.current = static_cast<int>(c.finished);
        const std::string& name = c.files[static_cast<size_t>(c.current)];
        PtlSetRemoteName(port, name.c_str());
        c.announcing = true;
        if (PtlProgressBlock* p = PtlProgress(port)) {
            std::lock_guard<std::mutex> g(p->m);
            p->displayName = name;
        }
        logLine(c, "Receiving " + name);
        return 5;
    }
    // Reached with no event to report. While events remain after the child's exit, active stays
    // true and further steps deliver them one at a time.
    if (!ended) return 5;
    c.active = false;
    const int status = c.child.status();
    // After a failed exit this also discards a current file that was announced but never
    // completed.
    clearStaging(c);
    PtlSetActivity(port, PTL_IDLE);
    PtlSetTargetEnabled(port, 0);
    if (status == 0 && !c.failedMove) {
        logLine(c, "ZMODEM receive complete");
        return 10;
    }
    logLine(c, "ZMODEM receive failed (" + std::to_string(status) + ")");
    return -1;
}

// Unlike the cancel and the log line, the kill and the staging cleanup run even when nothing is
// active, and the answer is then 0.
int32_t abortTransfer(int32_t port, Ctx& c) {
    const bool was = c.active;
    c.child.kill();
    if (was) sendCancel(port);
    c.active = false;
    clearStaging(c);
    if (was) {
        logLine(c, "ZMODEM transfer aborted");
        PtlSetActivity(port, PTL_IDLE);
    }
    return was ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t PtlRz_Start(int32_t port, const char*, const char*) {
    Ctx* c = ctx(port);
    if (!c || PtlPortIsOpen(port) != 1) return -1;
    std::lock_guard<std::mutex> g(c->m);
    // Must come before the new staging folder is made, because it deletes the folder of the
    // previous receive.
    abortTransfer(port, *c);
    const std::string prog = protocolProgram("rz");
    if (prog.empty()) {
        logLine(*c, "The ZMODEM receiver (rz) is not installed");
        return -1;
    }
    c->staging = makeStaging();
    if (c->staging.empty()) return -1;
    // With -E rz renames an incoming file whose name already exists, so two files of the same name
    // in a batch are staged separately. -R selects its restricted mode.
    std::vector<std::string> args {prog, "-b", "-E", "-R"};
    if (!c->log.empty()) args.push_back("-vv");
    // Clears the previous batch, whose names would otherwise hide equal names in this one.
    c->files.clear();
    c->known.clear();
    c->current = -1;
    c->finished = 0;
    c->failedMove = false;
    c->announcing = false;
    c->receive = true;
    PtlResetProgress(port);
    // Drops a leftover announcement, which the caller would otherwise take for a new file.
    PtlSetTargetEnabled(port, 0);
    if (!c->child.start(args, c->staging, c->log)) {
        clearStaging(*c);
        return -1;
    }
    c->active = true;
    PtlSetActivity(port, PTL_RECEIVING);
    logLine(*c, "ZMODEM receive started");
    return 5;
}

int32_t PtlRz_Next(int32_t port, const char*) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    return receiveStep(port, *c);
}

// Stops the port's active transfer in either direction.
int32_t PtlRz_Abort(int32_t port) {
    Ctx* c = ctx(port);
    if (!c) return 0;
    std::lock_guard<std::mutex> g(c->m);
    return abortTransfer(port, *c);
}

int32_t PtlRz_OverRide(int32_t port, int32_t flag, const char*, const char*) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    // Consulted when a file is finished, so a change still applies to the file now arriving.
    c->override = flag != 0;
    return 1;
}

// Only the port and the file are used.
int32_t PtlSz_Start(int32_t port, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                    const char* file) {
    Ctx* c = ctx(port);
    if (!c || !file || PtlPortIsOpen(port) != 1) return -1;
    std::lock_guard<std::mutex> g(c->m);
    abortTransfer(port, *c);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        logLine(*c, std::string("File not found: ") + file);
        return -1;
    }
    const std::string prog = protocolProgram("sz");
    if (prog.empty()) {
        logLine(*c, "The ZMODEM sender (sz) is not installed");
        return -1;
    }
    std::vector<std::string> args {prog, "-b"};
    if (!c->log.empty()) args.push_back("-vv");
    // Keeps a file name that begins with a dash from being read as an option.
    args.push_back("--");
    args.push_back(fs::absolute(file, ec).string());
    c->receive = false;
    PtlResetProgress(port);
    if (!c->child.start(args, {}, c->log)) return -1;
    c->active = true;
    PtlSetActivity(port, PTL_SENDING);
    logLine(*c, std::string("ZMODEM send of ") + file);
    return 5;
}

int32_t PtlSz_Next(int32_t port) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    // A send step during a receive answers -1 and leaves that receive running.
    if (!c->active || c->receive) return -1;
    c->child.pump(port, 100, [&](bool, const char*, size_t n) { countBytes(port, n); });
    if (!c->child.exited()) return 5;
    c->active = false;
    PtlSetActivity(port, PTL_IDLE);
    const bool ok = c->child.status() == 0;
    logLine(*c, ok ? "ZMODEM send complete" : "ZMODEM send failed");
    return ok ? 1 : -1;
}

int32_t PtlSz_Abort(int32_t port) {
    Ctx* c = ctx(port);
    if (!c) return 0;
    std::lock_guard<std::mutex> g(c->m);
    return abortTransfer(port, *c);
}

int32_t PtlSetZModemDebugFile(int32_t port, const char* file) {
    Ctx* c = ctx(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    // Null turns logging off. A child already running keeps the verbosity and log it was started
    // with.
    c->log = file ? file : "";
    return 1;
}

// Forwards without locking, since the called function takes the context's mutex, which cannot be
// locked twice by one thread.
int32_t PtlSetZmodemDebugFile(int32_t port, const char* file) { return PtlSetZModemDebugFile(port, file); }

}  // extern "C"
