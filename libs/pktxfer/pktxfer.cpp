// pktxfer: Kermit over a serlink port. One context per port 1-256 holds the
// parameter record, the negotiated values and the transfer state; every
// export takes the context's lock, so a worker thread and the program never
// touch it at once. The run flag is an atomic the worker tests between steps.
#include "libs/pktxfer/pktxfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libs/pktxfer/kermit.hpp"
#include "libs/serlink/serlink.h"

namespace fs = std::filesystem;
using namespace zq::kermit;

namespace {

// Port numbers start at 1, so table() holds kPorts + 1 entries and entry 0 stays empty.
constexpr int kPorts = 256;
constexpr char SOH = 1;
// Upper bound for this side's long packets, applied when they are offered, when they are agreed
// and when a profile is read: a K_PacketLength of 5000 becomes 2048.
constexpr int kMaxLong = 2048;

// Both directions share these states. A receive runs kWaitInit, kHeader, kOpenFile, kData and back
// to kHeader for each file until the 'B' packet. A get begins with kGetInit and kGetRequest. In a
// send, kGetInit has a second meaning: the next file is open and its header has still to go out,
// so code that tests kGetInit may have to look at the mode too.
enum State { kWaitInit = 0, kHeader = 1, kData = 2, kEofSent = 3, kEobSent = 4, kAborted = 5, kGetInit = 6,
             kGetRequest = 7, kOpenFile = 8, kDone = 9 };
// Codes that countError() leaves in the port's progress block. fail() takes 0 in place of a code
// when the error was counted before.
enum Err { eTimeout = 101, eBadPacket = 102, eRemote = 103, eUnexpected = 104, eOpen = 105, eSequence = 107,
           eFull = 108 };
// Results of recvPacket(). Only with kGood do rtype, rseq and rdata hold a new packet.
enum Read { kIncomplete = 0, kBad = 1, kTimedOut = 2, kGood = 3 };

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A plain file name: no folder, no drive, no way out of the target folder.
bool plainName(const std::string& n) {
    // Refuses more than real paths: "a..b" fails for its two dots and "C:x" for the colon in
    // second place. Both slash kinds count as separators, since the sender may run on another
    // system.
    if (n.empty() || n == "." || n == "..") return false;
    if (n.find_first_of("/\\") != std::string::npos) return false;
    if (n.find("..") != std::string::npos) return false;
    if (n.size() >= 2 && n[1] == ':') return false;
    for (unsigned char c : n)
        if (c < 32) return false;
    return true;
}

// Reading side of a local file: 512-byte reads; in text mode CR is dropped,
// LF goes out as CR LF and Ctrl-Z ends the file.
struct Source {
    int fd = -1;
    bool text = false;
    unsigned char buf[512];
    int len = 0, pos = 0;
    bool eof = false;
    int pending = -1;     // the LF after a CR made for a text line end
    // Counts the bytes handed out, not those read: a text file of three bytes, "a", LF, "b", ends
    // at 4 because of the added CR. nextData() takes differences of it for the progress figures.
    long long taken = 0;
    // Gives the byte at pos without moving on, and refills the buffer once pos has reached len.
    // After the end, eof stays set, so later calls return -1 without another read.
    int raw() {
        if (pos >= len) {
            if (eof || fd < 0) return -1;
            ssize_t r = ::read(fd, buf, sizeof buf);
            if (r <= 0) {
                eof = true;
                return -1;
            }
            len = static_cast<int>(r);
            pos = 0;
        }
        return buf[pos];
    }
    // Repeated calls give the same byte until take() is called, which encodeData() relies on to
    // find where a run ends. In text mode a CR is stepped over here, and an LF is replaced by a
    // pending pair.
    int peek() {
        if (pending >= 0) return pending == 0x10A ? '\r' : pending;
        for (;;) {
            int c = raw();
            if (c < 0) return -1;
            if (!text) return c;
            // Emptying the buffer drops what follows the Ctrl-Z, and eof keeps raw() from reading
            // more of the file.
            if (c == 26) {
                eof = true;
                len = pos = 0;
                return -1;
            }
            if (c == '\r') {
                ++pos;
                continue;
            }
            if (c == '\n') {
                ++pos;
                // 0x10A lies above the byte range, so it can't be mistaken for data: it means the
                // CR is due and the LF after it. For "a", LF, "b" the calls give a, CR, LF, b.
                pending = 0x10A;
                return '\r';
            }
            return c;
        }
    }
    // Must follow a peek() that returned a byte. With a pending line end only that mark changes,
    // because peek() has already moved pos past the LF.
    void take() {
        ++taken;
        if (pending == 0x10A) {
            pending = 0x0A;      // the CR went; the LF follows
            return;
        }
        if (pending == 0x0A) {
            pending = -1;
            return;
        }
        ++pos;
    }
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// Writing side: a 512-byte buffer; the first failed write makes every later
// one fail. The data goes to a temporary file beside the target, renamed
// over it only when the whole file arrived.
struct Sink {
    int fd = -1;
    std::string target, temp;
    char buf[512];
    int len = 0;
    bool failed = false;
    // Repeats the write until the buffer is out, since write() may take only part of it. An error
    // sets failed, and from then on put() and flush() return false until open() clears it.
    bool flush() {
        if (failed || fd < 0) return false;
        int done = 0;
        while (done < len) {
            ssize_t w = ::write(fd, buf + done, static_cast<size_t>(len - done));
            if (w <= 0) {
                failed = true;
                return false;
            }
            done += static_cast<int>(w);
        }
        len = 0;
        return true;
    }
    // The buffer is written out as soon as it is full, so len is below 512 on entry. If that flush
    // fails, the failed flag stops further calls before they could index past the end.
    bool put(char c) {
        if (failed) return false;
        buf[len++] = c;
        return len < static_cast<int>(sizeof buf) || flush();
    }
    // The temporary file is made in the target's own folder so that keep() can rename it within
    // one file system. A target of in/a.txt gives the pattern in/.a.txt.XXXXXX, whose last six
    // characters mkstemp() replaces in place. mkstemp() creates files with mode 0600, hence the
    // change to 0644.
    bool open(const std::string& path) {
        target = path;
        const fs::path t(path);
        const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
        std::string pattern = (folder / ("." + t.filename().string() + ".XXXXXX")).string();
        fd = ::mkstemp(pattern.data());
        if (fd < 0) return false;
        ::fchmod(fd, 0644);
        temp = pattern;
        failed = false;
        len = 0;
        return true;
    }
    // Keeps the file under its name: 1 kept, 0 failed (nothing kept).
    bool keep() {
        // The data is forced to disk before the rename, so the target name isn't given to a file
        // whose contents are still unwritten.
        const bool ok = flush() && ::fsync(fd) == 0;
        ::close(fd);
        fd = -1;
        std::error_code ec;
        if (ok) fs::rename(temp, target, ec);
        // An older file under the target name is left as it was when writing or renaming fails;
        // only the temporary file is removed.
        if (!ok || ec) {
            fs::remove(temp, ec);
            return false;
        }
        temp.clear();
        return true;
    }
    // May be called with nothing open or twice in a row: the descriptor and the temporary name are
    // both reset. After a successful keep() the name is empty, so the finished file isn't touched.
    void discard() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        std::error_code ec;
        if (!temp.empty()) fs::remove(temp, ec);
        temp.clear();
    }
    bool isOpen() const { return fd >= 0; }
};

// One packet of a sliding window. When sending it waits here for its acknowledgement, with its own
// retry count; when receiving it waits for the packets before it.
struct Slot {
    char type = 0;
    std::string data;     // packet data as sent or received (encoded)
    bool acked = false;
    int retries = 0;
};

// The state of one port. The start functions call reset(), which puts the negotiated and transfer
// fields back but leaves parms as the program set them. The fields are used under m, apart from
// run, which may be changed without it.
struct Ctx {
    std::mutex m;
    int openTick = -1;
    rec::Record parms = rec::defaults();
    std::string debugFile;

    // negotiated
    int peerMaxl = 80, longSize = 0, timeout = 10, npad = 0, window = 1;
    char padc = 0, eol = 13, qctl = '#', qbin = 0, rept = 0;
    int bctu = 1;

    // transfer
    char mode = 0;      // 'R' receive, 'S' send, 'G' get
    // kDone at the start, so a step called before a transfer was started returns -1.
    int state = kDone;
    // seq is the number of the packet now expected (receiving) or waiting for its acknowledgement
    // (sending), modulo 64. retries counts failures in a row and goes back to 0 with progress.
    int seq = 0, retries = 0;
    long long lastActivity = 0;
    std::vector<std::string> files;
    size_t fileIndex = 0;
    Source src;
    Sink sink;
    std::string fileName, remoteSpec, recvDirectory;
    // progressed is set when a packet is sent or received. The loops clear it before each step,
    // and wait for input only if it is still false afterwards.
    bool doneReported = false, progressed = false;
    std::string lastSent;     // the last packet as written, for resends

    // input parser
    std::string in;
    // The last good packet, filled by recvPacket(). rdata is still encoded, so file data and names
    // go through decode() first.
    char rtype = 0;
    int rseq = 0;
    std::string rdata;

    // windows: sequence -> slot
    std::map<int, Slot> slots;
    int winLow = 0;     // receive: next sequence to write; send: oldest unacknowledged
    int nextSeq = 0;    // send: next sequence to use
    bool srcEof = false;

    // Cleared to ask the worker to stop. It is atomic so that the request doesn't have to wait for
    // the context's lock; the worker sees it before its next step.
    std::atomic<bool> run{false};
    std::thread worker;
};

// A static inside a function is built on first use. The constructor of unloadGuard calls this and
// tableLock(), which makes both outlive that object.
std::array<std::unique_ptr<Ctx>, kPorts + 1>& table() {
    static std::array<std::unique_ptr<Ctx>, kPorts + 1> t;
    return t;
}
std::mutex& tableLock() {
    static std::mutex m;
    return m;
}

// Makes the context on first use and opens the port if it isn't open yet. An entry isn't replaced
// or removed later, so the pointer stays good after the table's lock is released; the caller then
// takes the context's own lock.
Ctx* ctxOf(int32_t port) {
    if (port < 1 || port > kPorts) return nullptr;
    std::lock_guard<std::mutex> g(tableLock());
    auto& c = table()[port];
    if (!c) {
        if (PtlPortIsOpen(port) != 1) PtlPortOpen(port);
        c = std::make_unique<Ctx>();
        c->openTick = PtlPortOpenTick(port);
    }
    return c.get();
}

// A port opened again after the context was made starts from a fresh
// context (not while a worker owns it).
void refresh(int32_t port, Ctx& c) {
    // The open tick tells one opening of the port from the next. Open files and the negotiated
    // values are left alone here, as the next start puts them back through reset().
    const int tick = PtlPortOpenTick(port);
    if (tick == c.openTick || PtlGetBusy(port) == 1) return;
    c.openTick = tick;
    c.parms = rec::defaults();
    c.debugFile.clear();
    c.state = kDone;
    c.in.clear();
}

// Writes formatted lines to the port's debug output when a debug file is set. Text beyond 4095
// characters is cut off.
struct Trace {
    int port;
    const Ctx& c;
    bool on() const { return !c.debugFile.empty(); }
    __attribute__((format(printf, 2, 3))) void line(const char* fmt, ...) const {
        if (!on()) return;
        char b[4096];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(b, sizeof b, fmt, ap);
        va_end(ap);
        PtlDebugWrite(port, b);
    }
};

int chkLen(int bctu) { return bctu == 2 ? 2 : bctu == 3 ? 3 : 1; }

// ---- Send-Init

bool wantQ8(int port, const Ctx& c) {
    // Setting 2 asks for 8-bit quoting in image mode whatever the line; setting 1 asks for it only
    // when the port doesn't carry 8 data bits.
    const int q = rec::geti(c.parms, rec::Quote8);
    const int img = rec::geti(c.parms, rec::Image);
    return (img && q == 2) || (q == 1 && PtlGetDataBits(port) != 8);
}

// The printable characters allowed as a prefix. Letters such as 'Y' and 'N' lie outside both
// ranges, so they can serve as plain answers in the same field, and the -1 of an absent field is
// refused too.
bool prefixChar(int ch) { return (ch >= 33 && ch <= 62) || (ch >= 96 && ch <= 126); }

// Builds the data of 'S' and 'I' packets and of the answer to an 'S'. Numbers are held to their
// range here, because the setters store them unchecked. For an answer takeInit() must have run
// first, as several fields then repeat what was agreed.
std::string initData(int port, const Ctx& c, bool answer) {
    const rec::Record& p = c.parms;
    std::string d;
    d += tochar(std::clamp(rec::geti(p, rec::MaxSize), 10, 94));
    d += tochar(std::clamp(rec::geti(p, rec::Timeout), 1, 60));
    d += tochar(std::max(0, std::min(94, rec::geti(p, rec::Padding))));
    d += ctl(static_cast<char>(p[rec::PadChar]));
    d += tochar(p[rec::Eol] & 63);
    d += static_cast<char>(p[rec::QuoteChar]);
    d += wantQ8(port, c) ? static_cast<char>(p[rec::Quote8Char]) : 'Y';
    const int own = p[rec::ChkType];
    // An answer names the agreed check type. An offer names the own setting, with 1 standing in
    // for 0, which means no preference.
    d += static_cast<char>('0' + (answer ? c.bctu : (own >= 1 && own <= 3 ? own : 1)));
    const bool repOn = rec::geti(p, rec::Repeat) != 0;
    d += repOn ? (answer && c.rept ? c.rept : static_cast<char>(p[rec::ReptChar])) : ' ';
    const int lsz = std::min(rec::geti(p, rec::LongSize), kMaxLong);
    const int win = rec::geti(p, rec::WinSize);
    // These four characters go out only if long packets or windows are wanted. The first is a bit
    // mask, 2 for long packets and 4 for windows. The length is split in base 95: 1000 becomes 10
    // and 50, since 10 * 95 + 50 = 1000.
    if (lsz > 0 || win > 1) {
        d += tochar((lsz > 0 ? 2 : 0) | (win > 1 ? 4 : 0));
        d += tochar(answer && c.window > 1 ? c.window : std::clamp(win, 1, 31));
        const int ls = answer ? c.longSize : lsz;
        d += tochar(ls / 95);
        d += tochar(ls % 95);
    }
    return d;
}

// Takes the peer's Send-Init fields (those present). `answered` is true when
// this side speaks second (its own answer follows from what was agreed).
void takeInit(int port, Ctx& c, const std::string& d) {
    const rec::Record& p = c.parms;
    // Gives -1 for a field the peer left out, as a Send-Init may end early. The tests below then
    // choose the default.
    auto at = [&](size_t i) -> int { return i < d.size() ? static_cast<unsigned char>(d[i]) : -1; };
    c.peerMaxl = at(0) >= 0 && unchar(d[0]) > 0 ? unchar(d[0]) : 80;
    if (at(1) >= 0) c.timeout = std::clamp(unchar(d[1]), 1, 60);
    if (at(2) >= 0) c.npad = unchar(d[2]);
    if (at(3) >= 0) c.padc = ctl(d[3]);
    // An absent or zero line end falls back to CR, so packets to the peer have a terminator.
    c.eol = at(4) >= 0 && unchar(d[4]) > 0 ? static_cast<char>(unchar(d[4])) : 13;
    c.qctl = at(5) >= 0 && d[5] != ' ' ? d[5] : '#';
    // 8-bit quoting
    c.qbin = 0;
    const bool want = wantQ8(port, c);
    const char own8 = static_cast<char>(p[rec::Quote8Char]);
    if (at(6) >= 0) {
        const int q = at(6);
        // 'Y' means the peer will quote if asked, so the own character is used when this side
        // wants quoting. A peer that names a character gets it, unless this side wants quoting
        // with a different one. Other answers, such as 'N', leave quoting off.
        if (q == 'Y' && want) c.qbin = own8;
        else if (prefixChar(q) && (q == own8 || !want)) c.qbin = static_cast<char>(q);
    }
    // block check
    const int own = p[rec::ChkType];
    int peer = at(7) >= '1' && at(7) <= '3' ? at(7) - '0' : 1;
    // Without an own preference the peer's type is taken. Otherwise both must name the same one or
    // type 1 is used: own 3 with peer 3 gives 3, own 3 with peer 2 gives 1.
    c.bctu = own != 0 && own != peer ? 1 : peer;
    // repeat
    c.rept = 0;
    // A repeat prefix equal to the control or 8-bit prefix is refused, since decode() couldn't
    // tell the two apart.
    if (rec::geti(p, rec::Repeat) && prefixChar(at(8)) && at(8) != c.qctl && at(8) != c.qbin)
        c.rept = static_cast<char>(at(8));
    // capabilities, window, long packets
    c.window = 1;
    c.longSize = 0;
    if (at(9) >= 0) {
        // The capability field can run over several characters, each with bit 0 set if another
        // follows. The loop skips to the last one; after the next step i stands at the window
        // size, with the two length characters behind it.
        size_t i = 9;
        const int capas = unchar(d[i]);
        while (at(i) >= 0 && (unchar(d[i]) & 1)) ++i;
        ++i;
        const int ownWin = rec::geti(p, rec::WinSize);
        const int ownLong = std::min(rec::geti(p, rec::LongSize), kMaxLong);
        if ((capas & 4) && ownWin > 1) {
            const int pw = at(i) >= 0 ? unchar(d[i]) : 1;
            // At most 31 of the 64 sequence numbers can be in use at once. This keeps the new
            // numbers and the ones just taken apart, which recvWindowed() needs to recognise a
            // repeated packet.
            c.window = std::clamp(std::min(pw, ownWin), 1, 31);
        }
        if ((capas & 2) && ownLong > 0) {
            int pl = at(i + 1) >= 0 && at(i + 2) >= 0 ? unchar(d[i + 1]) * 95 + unchar(d[i + 2]) : 0;
            // A peer that announces long packets but gives no length, or zero, counts as 500. The
            // smallest of its length, the own setting and kMaxLong is used.
            if (pl == 0) pl = 500;
            c.longSize = std::min({pl, ownLong, kMaxLong});
        }
    }
}

// ---- packets

void tracePacket(int port, const Ctx& c, const char* tag, int seq, char type, const std::string& data) {
    Trace t {port, c};
    // The progress block gets the packet size even when tracing is off, so this stands before the
    // test.
    if (PtlProgressBlock* b = PtlProgress(port)) b->packetSize = static_cast<int>(data.size());
    if (!t.on()) return;
    std::string l = std::string(tag) + " seq=" + (seq < 10 ? " " : "") + std::to_string(seq) + " typ=" + type +
                    " len=" + std::to_string(data.size()) + " ";
    if (data.size() > 90) l += "llen=" + std::to_string(data.size()) + " ";
    char b[96];
    // an acknowledgement carries Send-Init data while the parameters are
    // being exchanged: the answer to 'S' or 'I'
    const bool initAck = type == 'Y' && (c.state == kWaitInit || (c.mode != 'S' && (c.state == kGetInit ||
                                                                                   c.state == kGetRequest)));
    if (type == 'S' || type == 'I' || initAck) {
        // Reads an absent field as 0, so that a short Send-Init can be traced without running past
        // its end.
        auto f = [&](size_t i) { return i < data.size() ? unchar(data[i]) : 0; };
        std::snprintf(b, sizeof b, "maxl=%d time=%d npad=%d ", f(0), f(1), f(2));
        l += b;
        if (data.size() > 5) {
            std::snprintf(b, sizeof b, "padc=0x%x eol=0x%x qctl=%c ", ctl(data[3]) & 0xFF, f(4), data[5]);
            l += b;
        }
        if (data.size() > 8) {
            std::snprintf(b, sizeof b, "qbin='%c' chkt=%c rept='%c' ", data[6], data[7], data[8]);
            l += b;
        }
        if (data.size() > 9) {
            // CAPAS (continued while bit 0 is set), then WINDO, MAXLX1, MAXLX2
            const int capas = f(9);
            size_t i = 9;
            while (i < data.size() && (f(i) & 1)) ++i;
            ++i;
            const int wsize = f(i);
            const int llen = f(i + 1) * 95 + f(i + 2);
            std::snprintf(b, sizeof b, "lpkt=%d swin=%d attr=%d wsize=%d llen=%d ", (capas & 2) ? 1 : 0,
                          (capas & 4) ? 1 : 0, (capas & 8) ? 1 : 0, wsize, llen);
            l += b;
        }
    } else if (type == 'D') {
        l += "Data: '" + data.substr(0, 3900) + "'";
    } else if (type == 'E') {
        l += "Error text: '" + data.substr(0, 3900) + "'";
    }
    // Keeps the line within 4095 characters, however long the data was.
    if (l.size() > 4095) l.resize(4095);
    PtlDebugWrite(port, l.c_str());
}

// Frames, traces, writes and remembers one packet whose data is already encoded. The order on the
// line is padding, start mark, length, number, type, data, check, line end. The check covers what
// lies between the mark and the check itself.
void sendPacket(int port, Ctx& c, char type, int seq, const std::string& data, int bctuOverride = 0) {
    // While parameters are still being exchanged the peer can't know the chosen check type or
    // start character, so these packets use check type 1 and SOH. An answer to 'S' sent in state
    // kGetRequest isn't caught here; receiveStep() passes the type for it.
    const bool init = type == 'S' || type == 'I' || (type == 'Y' && (c.state == kWaitInit || c.state == kGetInit));
    const int bctu = bctuOverride ? bctuOverride : init ? 1 : c.bctu;
    const int cl = chkLen(bctu);
    std::string body;
    const size_t total = 2 + data.size() + static_cast<size_t>(cl);
    // The length character counts number, type, data and check, and tochar() can carry at most 94
    // in it. Anything larger takes the long form.
    if (total <= 94) {
        body += tochar(static_cast<int>(total));
        body += tochar(seq);
        body += type;
    } else {
        // A zero length marks the long form. The real length counts only data and check: 991
        // characters with a 3-character check give 994, sent as 10 and 44. A check over these five
        // header characters lets the receiver trust the length before the data has arrived.
        const int lx = static_cast<int>(data.size()) + cl;
        std::string h;
        h += tochar(0);
        h += tochar(seq);
        h += type;
        h += tochar(lx / 95);
        h += tochar(lx % 95);
        body = h + tochar(check1Value(h));
    }
    body += data;
    body += blockCheck(bctu, body);
    std::string pkt(static_cast<size_t>(std::max(0, c.npad)), c.padc);
    pkt += init ? SOH : static_cast<char>(c.parms[rec::StartChar] ? c.parms[rec::StartChar] : 1);
    pkt += body;
    pkt += c.eol;
    tracePacket(port, c, "S:", seq, type, data);
    PtlWrite(port, pkt.data(), static_cast<int32_t>(pkt.size()));
    // Kept as written, with mark, number and check, so resendLast() can repeat it unchanged even
    // if the state has moved on.
    c.lastSent = pkt;
    c.lastActivity = nowMs();
    c.progressed = true;
}

// Restarts the timeout as well, so the peer gets a full period to answer the repeat.
void resendLast(int port, Ctx& c) {
    if (!c.lastSent.empty()) PtlWrite(port, c.lastSent.data(), static_cast<int32_t>(c.lastSent.size()));
    c.lastActivity = nowMs();
}

// Does nothing but note the error; whether to repeat or give up is up to the caller.
void countError(int port, int err) {
    if (PtlProgressBlock* b = PtlProgress(port)) {
        b->lastError = err;
        b->errors.fetch_add(1);
    }
}

// Which check a received packet carries.
int expectedCheck(const Ctx& c, char type, int len) {
    // The answer has to match what sendPacket() chose on the other side, or the data would be cut
    // at the wrong place.
    if (type == 'S' || type == 'I') return 1;
    // A NAK has no data, so its length gives the check size away: length 3 means one check
    // character, length 5 means three. It can therefore be read even if the two sides don't agree
    // on the type.
    if (type == 'N') return std::clamp(len - 2, 1, 3);
    if (type == 'Y' && (c.state == kWaitInit || c.state == kGetInit) && c.mode != 'R') return 1;
    return c.bctu;
}

// Reads every byte waiting and looks for one whole packet.
int recvPacket(int port, Ctx& c) {
    Trace t {port, c};
    char buf[4096];
    for (;;) {
        const int n = PtlReadN(port, buf, sizeof buf);
        if (n <= 0) break;
        c.in.append(buf, static_cast<size_t>(n));
        // Ends the reading for this call, so a flood of input can't make the buffer grow without
        // limit.
        if (c.in.size() > 64 * 1024) break;
    }
    // In these cases the top bit may be parity and is removed before parsing. Doing it again on
    // bytes left over from an earlier call changes nothing.
    const bool sevenBit = rec::geti(c.parms, rec::Image) == 0 || rec::geti(c.parms, rec::Quote8) == 1 ||
                          PtlGetDataBits(port) != 8;
    const char start = static_cast<char>(c.parms[rec::StartChar] ? c.parms[rec::StartChar] : 1);
    if (sevenBit)
        for (char& ch : c.in) ch = static_cast<char>(ch & 0x7F);
    for (;;) {
        // Both marks are accepted, because init packets begin with SOH even if another start
        // character is set. What lies before the mark, such as padding or a line end, is dropped.
        size_t m = c.in.find_first_of(std::string {SOH, start});
        if (m == std::string::npos) {
            c.in.clear();
            break;
        }
        c.in.erase(0, m);
        // a new mark inside the packet restarts reading there
        auto restartAt = [&](size_t upto) {
            for (size_t i = 1; i < upto && i < c.in.size(); ++i)
                if (c.in[i] == SOH || c.in[i] == start) return i;
            return std::string::npos;
        };
        if (c.in.size() < 4) {
            if (size_t r = restartAt(c.in.size()); r != std::string::npos) {
                c.in.erase(0, r);
                continue;
            }
            break;
        }
        const int len = unchar(c.in[1]);
        const int seq = unchar(c.in[2]);
        const char type = c.in[3];
        // The smallest packet has length 3: number, type and one check character. Only the mark is
        // removed, so the search goes on behind it and can still find a real packet in the same
        // bytes.
        if (len == 1 || len == 2) {
            tracePacket(port, c, "t:", seq, type, "");
            c.in.erase(0, 1);
            return kBad;
        }
        size_t hdr = 4, dataLen = 0, cl = 0;
        if (len == 0) {
            if (c.in.size() < 7) {
                if (size_t r = restartAt(c.in.size()); r != std::string::npos) {
                    c.in.erase(0, r);
                    continue;
                }
                break;
            }
            const std::string h = c.in.substr(1, 5);
            if (check1Value(h) != unchar(c.in[6])) {
                tracePacket(port, c, "L:", seq, type, "");
                tracePacket(port, c, "r:", seq, type, "");
                c.in.erase(0, 1);
                return kBad;
            }
            const int lx = unchar(c.in[4]) * 95 + unchar(c.in[5]);
            // A margin of 100 above the agreed size, or above 94 without long packets, so 194 in
            // that case. A larger length is treated as damage instead of being waited for.
            const int cap = std::max(c.longSize, 94) + 100;
            if (lx > cap) {
                t.line("Possible Packet Problem: datalen: %d long_size: %d", lx, c.longSize);
                c.in.erase(0, 1);
                return kBad;
            }
            // For the long form the length passed is 0, as the length character says nothing about
            // the check there.
            cl = static_cast<size_t>(expectedCheck(c, type, 0));
            if (static_cast<size_t>(lx) < cl) {
                c.in.erase(0, 1);
                return kBad;
            }
            hdr = 7;
            dataLen = static_cast<size_t>(lx) - cl;
        } else {
            cl = static_cast<size_t>(expectedCheck(c, type, len));
            if (static_cast<size_t>(len) < 2 + cl) {
                tracePacket(port, c, "t:", seq, type, "");
                c.in.erase(0, 1);
                return kBad;
            }
            dataLen = static_cast<size_t>(len) - 2 - cl;
        }
        const size_t whole = hdr + dataLen + cl;
        // The encoder sends control characters in quoted form, so a bare mark in here means that
        // the packet was cut off and another began. The test comes before the wait for missing
        // bytes; otherwise the parser would sit on the broken packet.
        if (size_t r = restartAt(std::min(whole, c.in.size())); r != std::string::npos) {
            c.in.erase(0, r);
            continue;
        }
        if (c.in.size() < whole) break;
        // The check leaves out the mark and starts at the length character. In the short form hdr
        // is 4, which gives length, number, type and the data.
        const std::string covered = c.in.substr(1, hdr - 1 + dataLen);
        std::string got = c.in.substr(hdr + dataLen, cl);
        std::string want = blockCheck(static_cast<int>(cl), covered);
        if (got != want && type == 'E' && cl != 1) {
            // an error packet sent before the check type was agreed
            const size_t dl1 = dataLen + cl - 1;
            // The total length stays the same, so with one check character instead of two or three
            // the data is that much longer. If type 1 fits, emptying both strings lets the packet
            // pass the comparison below.
            if (len != 0 && hdr + dl1 + 1 <= c.in.size()) {
                const std::string cov1 = c.in.substr(1, hdr - 1 + dl1);
                if (blockCheck(1, cov1) == c.in.substr(hdr + dl1, 1)) {
                    dataLen = dl1;
                    cl = 1;
                    got = want = "";
                }
            }
        }
        if (got != want) {
            tracePacket(port, c, "chk:", seq, type, "");
            t.line("k_recvpkt: bctu=%d, %x != %x", static_cast<int>(cl), got.empty() ? 0 : unchar(got.back()),
                   want.empty() ? 0 : unchar(want.back()));
            c.in.erase(0, 1);
            return kBad;
        }
        c.rtype = type;
        c.rseq = seq;
        c.rdata = c.in.substr(hdr, dataLen);
        c.in.erase(0, whole);
        tracePacket(port, c, "R:", seq, type, c.rdata);
        c.lastActivity = nowMs();
        c.progressed = true;
        return kGood;
    }
    // The own setting applies until the parameters are agreed, afterwards the time the peer asked
    // for, both held to 1 to 60 seconds.
    const int secs = c.state == kWaitInit || c.state == kGetInit ? rec::geti(c.parms, rec::InitTimeout) : c.timeout;
    if (nowMs() - c.lastActivity > static_cast<long long>(std::clamp(secs, 1, 60)) * 1000) {
        c.in.clear();
        // Starts a new period, so one silence gives one timeout per period and not one per call.
        c.lastActivity = nowMs();
        return kTimedOut;
    }
    return kIncomplete;
}

Prefixes prefixes(const Ctx& c) { return Prefixes {c.qctl, c.qbin, c.rept}; }

void setActivity(int port, int code) { PtlSetActivity(port, code); }

void closeFiles(Ctx& c) {
    c.src.close();
    c.sink.discard();
}

// The common end of a failed transfer. A null text sends nothing, as when the peer itself reported
// the error. The temporary file is removed, so no partial file takes the target name. It returns
// -1 so that callers can return its result directly.
int fail(int port, Ctx& c, int err, const char* text) {
    if (err) countError(port, err);
    if (text) sendPacket(port, c, 'E', c.seq, text);
    closeFiles(c);
    c.slots.clear();
    c.state = kDone;
    c.doneReported = true;
    setActivity(port, PTL_IDLE);
    return -1;
}

// Prepares a new transfer: leftovers of an earlier one are closed, and the negotiated values
// return to those both sides must assume before a Send-Init. The target name on the port is
// cleared too, so a caller's own name has to be set after the start.
void reset(int port, Ctx& c, char mode) {
    closeFiles(c);
    c.mode = mode;
    c.seq = 0;
    c.retries = 0;
    c.in.clear();
    c.slots.clear();
    c.winLow = c.nextSeq = 0;
    c.srcEof = false;
    c.window = 1;
    c.longSize = 0;
    c.bctu = 1;
    c.qbin = c.rept = 0;
    c.qctl = '#';
    c.peerMaxl = 80;
    c.npad = 0;
    c.padc = 0;
    c.eol = static_cast<char>(c.parms[rec::Eol] ? c.parms[rec::Eol] : 13);
    c.timeout = std::clamp(rec::geti(c.parms, rec::Timeout), 1, 60);
    c.doneReported = false;
    c.lastSent.clear();
    c.lastActivity = nowMs();
    c.fileName.clear();
    PtlResetProgress(port);
    PtlSetTargetEnabled(port, 0);
    PtlSetTargetFileName(port, "");
}

// A retry after a bad packet or a timeout: false when the limit is reached.
bool retry(Ctx& c) {
    const int limit = c.state == kWaitInit || c.state == kGetInit ? rec::geti(c.parms, rec::InitRetries)
                                                                    : rec::geti(c.parms, rec::Retries);
    // A limit of 10 allows ten repeats and fails on the eleventh error in a row. Settings below 1
    // still allow one repeat.
    return ++c.retries <= std::max(1, limit);
}

// ---- receive

void writeDecoded(int port, Ctx& c, const std::string& data, bool& ok) {
    // Decodes before the text conversion, because repeat counts and quoted control characters have
    // to be resolved first. After a failed write ok turns false and the rest isn't written.
    const std::string bytes = decode(data, prefixes(c));
    const bool text = rec::geti(c.parms, rec::Image) == 0;
    long long n = 0;
    for (char ch : bytes) {
        // Text is stored with CR LF line ends whichever form arrives: CR is dropped and put back
        // before each LF, so both LF and CR LF come out as CR LF.
        if (text && ch == '\r') continue;
        if (text && ch == '\n') {
            ok = ok && c.sink.put('\r');
            ++n;
        }
        ok = ok && c.sink.put(ch);
        ++n;
    }
    if (PtlProgressBlock* b = PtlProgress(port)) {
        b->bytes += n;
        b->totalBytes += n;
    }
}

// The buffer is filled with blanks and the blanks at the end are cut afterwards. targetName()
// treats its result the same way, which makes the two names comparable.
std::string nameOnly(int port) {
    char b[300];
    std::memset(b, ' ', sizeof b - 1);
    b[sizeof b - 1] = 0;
    PtlGetNameOnly(port, b);
    std::string s(b);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string targetName(int port) {
    char b[1200];
    std::memset(b, ' ', sizeof b - 1);
    b[sizeof b - 1] = 0;
    PtlGetTargetFileName(port, b);
    std::string s(b);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

void setDisplay(int port, const std::string& name) {
    if (PtlProgressBlock* b = PtlProgress(port)) {
        std::lock_guard<std::mutex> g(b->m);
        b->displayName = name;
        b->localFile = name;
    }
}

// Only notes the announced name. The header isn't acknowledged yet, so between this step and the
// next the caller or the worker can set a target of its own; openReceived() then opens the file
// and answers.
int takeFileHeader(int port, Ctx& c) {
    std::string name = decode(c.rdata, prefixes(c));
    if (name.size() > 259) name.resize(259);
    c.fileName = name;
    setDisplay(port, name);
    PtlSetRemoteName(port, name.c_str());
    c.state = kOpenFile;
    return 5;
}

int openReceived(int port, Ctx& c) {
    const std::string announced = c.fileName;
    // Read before the next line switches the target off.
    std::string target = targetName(port);
    PtlSetTargetEnabled(port, 0);
    // the caller's own target wins; the sender's name must be a plain name.
    // The port gives both names back without their trailing blanks (and
    // without what follows a NUL): the target is compared with the name as
    // the port keeps it, so a sender's name never passes as the caller's.
    const bool callerSet = !target.empty() && target != nameOnly(port);
    if (!callerSet) {
        if (!plainName(announced)) {
            Trace {port, c}.line("refused file name: %s", announced.c_str());
            return fail(port, c, eOpen, "Invalid file name");
        }
        target = announced;
    }
    Trace {port, c}.line("opening file: %s", target.c_str());
    if (!c.sink.open(target)) return fail(port, c, eOpen, "open failure");
    // Sent only once the file is open, so the sender doesn't start on data that has nowhere to go.
    // seq already stands at the next packet, hence the step back: (0 + 63) % 64 is 63.
    sendPacket(port, c, 'Y', (c.seq + 63) % 64, "");
    c.state = kData;
    c.slots.clear();
    c.winLow = c.seq;
    return 5;
}

// Ends one file, not the transfer: kHeader then expects another 'F' or the closing 'B'. A
// discarded file counts as done as well.
int endOfFile(int port, Ctx& c, bool discard) {
    if (discard) {
        c.sink.discard();
    } else if (!c.sink.keep()) {
        return fail(port, c, eFull, "File Full");
    }
    if (PtlProgressBlock* b = PtlProgress(port)) b->filesDone.fetch_add(1);
    c.state = kHeader;
    return 5;
}

int recvWindowed(int port, Ctx& c) {
    Trace t {port, c};
    // Distances modulo 64, forward and backward from the next packet to be written. With winLow
    // 62, packet 1 gives off 3 and falls within a window of 4; packet 61 gives off 63 and back 1,
    // so it was taken before.
    const int off = (c.rseq - c.winLow + 64) % 64;
    const int back = (c.winLow - c.rseq + 64) % 64;
    if (c.rtype == 'E') return fail(port, c, eRemote, nullptr);
    if (off < c.window) {
        if (c.rtype == 'D') {
            sendPacket(port, c, 'Y', c.rseq, "");
            Slot& s = c.slots[c.rseq];
            s.type = 'D';
            s.data = c.rdata;
            s.acked = true;
            // Something is missing before this packet. It is asked for by number, while the packet
            // at hand stays in its slot and needn't be sent again.
            if (off > 0 && !c.slots.count(c.winLow)) sendPacket(port, c, 'N', c.winLow, "");
            bool ok = true;
            // Writes the unbroken run from winLow on, so the file grows in order even if packets
            // don't arrive that way. With 5 missing and 6 and 7 held, the arrival of 5 writes all
            // three.
            while (c.slots.count(c.winLow) && c.slots[c.winLow].type == 'D') {
                writeDecoded(port, c, c.slots[c.winLow].data, ok);
                c.slots.erase(c.winLow);
                c.winLow = (c.winLow + 1) % 64;
            }
            c.seq = c.winLow;
            c.retries = 0;
            if (!ok) return fail(port, c, eFull, "File Full");
            return 5;
        }
        if (c.rtype == 'Z') {
            if (off != 0) {     // data still missing before the end of the file
                // The 'Z' isn't kept, so the sender has to send it again once the gap is closed.
                sendPacket(port, c, 'N', c.winLow, "");
                return 5;
            }
            sendPacket(port, c, 'Y', c.rseq, "");
            c.seq = (c.rseq + 1) % 64;
            c.retries = 0;
            c.slots.clear();
            const bool discard = decode(c.rdata, prefixes(c)) == "D";
            if (discard) t.line("file discarded by the sender");
            return endOfFile(port, c, discard);
        }
        t.line("unknown packet type");
        return fail(port, c, eUnexpected, "unknown packet type");
    }
    // The earlier acknowledgement was probably lost. Without a second one the sender would go on
    // repeating this packet until its retries ran out.
    if (back >= 1 && back <= c.window) {   // a packet already taken: acknowledge it again
        sendPacket(port, c, 'Y', c.rseq, "");
        return 5;
    }
    return 5;     // outside the window: ignored
}

// One step of a receive or get. It returns 5 to be called again, 1 when the batch has arrived and
// -1 when the transfer failed or was over already. It takes at most one packet and doesn't wait
// for one.
int receiveStep(int port, Ctx& c) {
    if (c.state == kDone) {
        if (!c.doneReported) {
            PtlDebugWrite(port, "RK_Next: called after K_DONE returned");
            c.doneReported = true;
        }
        return -1;
    }
    // Goes ahead without reading: the header packet still has no answer, so the sender is waiting.
    if (c.state == kOpenFile) return openReceived(port, c);
    const int r = recvPacket(port, c);
    if (r == kIncomplete) return 5;
    if (r == kBad || r == kTimedOut) {
        countError(port, r == kBad ? eBadPacket : eTimeout);
        if (!retry(c)) {
            c.state = kAborted;
            return fail(port, c, 0, "Aborting");
        }
        // In a window the missing packet is asked for by number; otherwise repeating the last
        // answer is enough to make the sender go on.
        if (c.state == kData && c.window > 1) {
            sendPacket(port, c, 'N', c.winLow, "");
        } else {
            resendLast(port, c);
        }
        return 5;
    }
    if (PtlProgressBlock* b = PtlProgress(port)) b->packets.fetch_add(1);
    // In kGetInit an error only means that the peer doesn't accept the 'I' packet, and the get
    // continues below with the defaults.
    if (c.rtype == 'E' && c.state != kGetInit) {
        Trace {port, c}.line("Error text: '%s'", c.rdata.c_str());
        return fail(port, c, eRemote, nullptr);
    }
    if (c.state == kData && c.window > 1) return recvWindowed(port, c);
    if (c.rseq != c.seq) {
        // The sender repeats the packet before this one because it didn't see the answer. The data
        // was already taken, so only the answer is sent again; writing it twice would damage the
        // file.
        if (c.rseq == (c.seq + 63) % 64) {
            resendLast(port, c);
            return 5;
        }
        countError(port, eSequence);
        sendPacket(port, c, 'N', c.seq, "");
        return 5;
    }
    c.retries = 0;
    const int seq = c.seq;
    switch (c.state) {
    case kWaitInit:
    case kGetRequest:
        if (c.rtype == 'S') {
            takeInit(port, c, c.rdata);
            // Check type 1 is given outright, because takeInit() has just set the agreed type and
            // the sender will use that only after reading this answer.
            sendPacket(port, c, 'Y', seq, initData(port, c, true), 1);
            c.seq = (seq + 1) % 64;
            c.state = kHeader;
            return 5;
        }
        if (c.rtype == 'F') {
            c.seq = (seq + 1) % 64;
            return takeFileHeader(port, c);
        }
        if (c.state == kGetRequest && c.rtype == 'Y') return fail(port, c, eRemote, nullptr);
        break;
    case kHeader:
        if (c.rtype == 'F') {
            c.seq = (seq + 1) % 64;
            return takeFileHeader(port, c);
        }
        if (c.rtype == 'B') {
            sendPacket(port, c, 'Y', seq, "");
            Trace {port, c}.line("Returning K_DONE on B packet");
            c.state = kDone;
            setActivity(port, PTL_IDLE);
            return 1;
        }
        break;
    case kData:
        if (c.rtype == 'D') {
            bool ok = true;
            // Written before the acknowledgement, so a full disk is reported as an error for this
            // very packet.
            writeDecoded(port, c, c.rdata, ok);
            if (!ok) return fail(port, c, eFull, "File Full");
            sendPacket(port, c, 'Y', seq, "");
            c.seq = (seq + 1) % 64;
            return 5;
        }
        if (c.rtype == 'Z') {
            sendPacket(port, c, 'Y', seq, "");
            c.seq = (seq + 1) % 64;
            return endOfFile(port, c, decode(c.rdata, prefixes(c)) == "D");
        }
        break;
    case kGetInit:
        if (c.rtype == 'Y' || c.rtype == 'E') {
            if (c.rtype == 'Y') takeInit(port, c, c.rdata);
            // The request still goes out with check type 1. The type for the files is settled when
            // the other side sends its own 'S'.
            c.bctu = 1;
            sendPacket(port, c, 'R', 0, c.remoteSpec, 1);
            c.seq = 0;
            c.state = kGetRequest;
            return 5;
        }
        break;
    default:
        break;
    }
    countError(port, eUnexpected);
    sendPacket(port, c, 'N', c.seq, "");
    return 5;
}

// ---- send

int openNextFile(int port, Ctx& c) {
    // Returns 5 with the next file open, 0 if none is left and -1 after a failure. A file that
    // can't be opened ends the whole transfer, so the loop body runs at most once.
    while (c.fileIndex < c.files.size()) {
        const std::string f = c.files[c.fileIndex++];
        c.src.close();
        c.src = Source {};
        c.src.text = rec::geti(c.parms, rec::Image) == 0;
        c.src.fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (c.src.fd < 0) {
            Trace {port, c}.line("Can not open file: name=%s", f.c_str());
            return fail(port, c, eOpen, "Can not open file");
        }
        struct stat st {};
        ::fstat(c.src.fd, &st);
        if (PtlProgressBlock* b = PtlProgress(port)) {
            b->bytes = 0;
            b->fileSize = st.st_size;
        }
        Trace {port, c}.line(" File Name to Open:%s  Size:%ld", f.c_str(), static_cast<long>(st.st_size));
        c.fileName = f;
        // The number for the coming 'F' packet. It moves only after the open succeeded; with no
        // file left, afterFile() uses the next number for 'B'.
        c.seq = (c.seq + 1) % 64;
        setDisplay(port, fs::path(f).filename().string());
        c.state = kGetInit;     // the file header is due
        c.srcEof = false;
        return 5;
    }
    return 0;
}

// Gives the limit for encodeData(), which starts a group only if the longest possible one still
// fits. Adding maxGroup() - 1 means groups start while fewer than soft characters are out. With
// size 94, check type 1, image mode and repeat but no 8-bit prefix: soft is 87, hard 91 and a
// group at most 4, so the limit is min(90, 91) = 90.
size_t dataLimit(const Ctx& c) {
    const size_t size = static_cast<size_t>(c.longSize > 0 ? c.longSize : std::min(c.peerMaxl, 94));
    const bool text = rec::geti(c.parms, rec::Image) == 0;
    const size_t soft = size - 7 - (text || c.qbin ? 3 : 0);
    // What the frame leaves for data. The long form spends six characters on its header, so size
    // 1000 with check type 3 leaves 991; the short form spends two besides the length character.
    const size_t hard = c.longSize > 0 ? size - 6 - static_cast<size_t>(chkLen(c.bctu))
                                       : size - 2 - static_cast<size_t>(chkLen(c.bctu));
    return std::min(soft + maxGroup(prefixes(c)) - 1, hard);
}

// The next 'D' packet's data; empty at the end of the file.
std::string nextData(int port, Ctx& c) {
    // Progress counts bytes of the file as sent, not the longer encoded text, so the difference in
    // taken is used.
    const long long before = c.src.taken;
    std::string d = encodeData(c.src, prefixes(c), dataLimit(c));
    if (PtlProgressBlock* b = PtlProgress(port)) {
        b->bytes += c.src.taken - before;
        b->totalBytes += c.src.taken - before;
    }
    return d;
}

// Runs when the 'Z' was acknowledged. Either the next file is opened and its header goes out with
// the next step, or 'B' closes the batch.
int afterFile(int port, Ctx& c) {
    c.src.close();
    if (PtlProgressBlock* b = PtlProgress(port)) b->filesDone.fetch_add(1);
    if (openNextFile(port, c) == 5) return 5;
    // Tells a failed open, after which fail() has ended the transfer, from an exhausted list.
    if (c.state == kDone) return -1;
    c.seq = (c.seq + 1) % 64;
    sendPacket(port, c, 'B', c.seq, "");
    c.state = kEobSent;
    return 5;
}

// Takes its number from nextSeq, so callers without a window must set that to seq first. The data
// "D" tells the receiver to throw the file away.
void sendZ(int port, Ctx& c, bool discard) {
    c.seq = c.nextSeq;
    sendPacket(port, c, 'Z', c.seq, discard ? "D" : "");
    c.state = kEofSent;
    c.retries = 0;
}

// Fills free window slots with data packets.
void fillWindow(int port, Ctx& c) {
    // Slots that are acknowledged but stuck behind an older packet still count. This keeps the
    // numbers in flight within one window of winLow.
    while (!c.srcEof && static_cast<int>(c.slots.size()) < c.window) {
        std::string d = nextData(port, c);
        if (d.empty()) {
            c.srcEof = true;
            break;
        }
        Slot& s = c.slots[c.nextSeq];
        s.type = 'D';
        s.data = d;
        sendPacket(port, c, 'D', c.nextSeq, d);
        c.nextSeq = (c.nextSeq + 1) % 64;
    }
    // The end of the file is announced only when no data packet is waiting for its answer.
    if (c.srcEof && c.slots.empty()) sendZ(port, c, false);
}

// One step of a windowed send, given the result of recvPacket(). Packets are answered and repeated
// one by one here, so the counter in the context isn't used; each slot has its own.
int sendWindowed(int port, Ctx& c, int r) {
    if (r == kIncomplete) {
        fillWindow(port, c);
        return 5;
    }
    if (r == kBad) {
        countError(port, eBadPacket);
        return 5;
    }
    if (r == kTimedOut) {
        countError(port, eTimeout);
        if (c.slots.empty()) {
            Trace {port, c}.line("Internal error, K_TIMEOUT");
            return fail(port, c, 0, "Too many retries");
        }
        // Only the oldest unanswered packet is repeated, as it is the one that holds the window
        // back.
        auto it = c.slots.find(c.winLow);
        if (it == c.slots.end()) it = c.slots.begin();
        auto& [sq, s] = *it;
        if (++s.retries > std::max(1, rec::geti(c.parms, rec::Retries))) {
            c.state = kAborted;
            c.seq = c.nextSeq;
            return fail(port, c, 0, "Too many retries");
        }
        sendPacket(port, c, 'D', sq, s.data);
        return 5;
    }
    if (PtlProgressBlock* b = PtlProgress(port)) b->packets.fetch_add(1);
    if (c.rtype == 'E') return fail(port, c, eRemote, nullptr);
    const int off = (c.rseq - c.winLow + 64) % 64;
    const bool inWindow = c.slots.count(c.rseq) && off < c.window;
    if (c.rtype == 'Y') {
        // The receiver can answer a data packet with "X" to give up this file or "Z" to give up
        // the batch. Packets in flight are dropped and the file is closed as discarded; for "Z"
        // the transfer ends too.
        if (c.rdata == "X" || c.rdata == "Z") {
            c.slots.clear();
            c.srcEof = true;
            sendZ(port, c, true);
            if (c.rdata == "Z") return fail(port, c, eRemote, nullptr);
            return 5;
        }
        if (!inWindow) return 5;
        c.slots[c.rseq].acked = true;
        // The window moves only past an unbroken run of answered packets. With 5 to 8 out, an
        // answer for 6 changes nothing yet; the answer for 5 then frees both and winLow becomes 7.
        while (c.slots.count(c.winLow) && c.slots[c.winLow].acked) {
            c.slots.erase(c.winLow);
            c.winLow = (c.winLow + 1) % 64;
        }
        if (c.slots.empty()) c.winLow = c.nextSeq;
        fillWindow(port, c);
        return 5;
    }
    if (c.rtype == 'N') {
        if (inWindow) {
            countError(port, eUnexpected);
            Slot& s = c.slots[c.rseq];
            // Timeouts and NAKs share this count, so one packet can't be repeated forever by a mix
            // of both.
            if (++s.retries > std::max(1, rec::geti(c.parms, rec::Retries))) {
                c.seq = c.nextSeq;
                return fail(port, c, 0, "Too many retries");
            }
            sendPacket(port, c, 'D', c.rseq, s.data);
        } else {
            // The number asked for isn't held here, for instance because it wasn't sent yet, so
            // new data is sent if there is room.
            fillWindow(port, c);
        }
        return 5;
    }
    Trace {port, c}.line("Bad packet while sliding");
    return fail(port, c, eUnexpected, "Bad packet while sliding");
}

// One step of a send, with the same results as receiveStep(). The answer to 'S' opens the first
// file, the header goes out in the following step, and from then on each acknowledgement triggers
// the next packet up to 'Z' and 'B'.
int sendStep(int port, Ctx& c) {
    if (c.state == kDone) return -1;
    if (c.state == kGetInit) {   // the file header is due
        const std::string name = fs::path(c.fileName).filename().string();
        Trace {port, c}.line(" File Name to Send:%s", name.c_str());
        std::string enc;
        // The name is encoded without repeat groups, as each character goes in with a count of 1.
        // Control and prefix characters are still quoted.
        for (unsigned char ch : name) encodeRun(enc, ch, 1, prefixes(c));
        sendPacket(port, c, 'F', c.seq, enc);
        c.state = kHeader;
        c.retries = 0;
        return 5;
    }
    const int r = recvPacket(port, c);
    if (c.state == kData && c.window > 1) return sendWindowed(port, c, r);
    if (r == kIncomplete) return 5;
    if (r == kBad || r == kTimedOut) {
        countError(port, r == kBad ? eBadPacket : eTimeout);
        if (!retry(c)) {
            c.state = kAborted;
            return fail(port, c, 0, "Too many retries");
        }
        resendLast(port, c);
        return 5;
    }
    if (PtlProgressBlock* b = PtlProgress(port)) b->packets.fetch_add(1);
    if (c.rtype == 'E') {
        Trace {port, c}.line("Error text: '%s'", c.rdata.c_str());
        return fail(port, c, eRemote, nullptr);
    }
    // A NAK for the following packet shows that this one arrived, so it counts as an
    // acknowledgement: while 4 is waiting, a NAK for 5 moves on.
    const bool ack = (c.rtype == 'Y' && c.rseq == c.seq) || (c.rtype == 'N' && c.rseq == (c.seq + 1) % 64);
    if (!ack) {
        countError(port, eUnexpected);
        if (!retry(c)) {
            c.state = kAborted;
            return fail(port, c, 0, "Too many retries");
        }
        // Only a NAK asks for a repeat. A stray or late acknowledgement is counted but not
        // answered, since answering it would produce duplicates.
        if (c.rtype == 'N') resendLast(port, c);
        return 5;
    }
    c.retries = 0;
    switch (c.state) {
    case kWaitInit:
        // An answer of five characters or less ends before the control prefix and isn't taken as
        // parameters. The state stays, and a timeout sends the 'S' again.
        if (c.rdata.size() <= 5) {
            countError(port, eUnexpected);
            return 5;
        }
        takeInit(port, c, c.rdata);
        if (openNextFile(port, c) != 5) return c.state == kDone ? -1 : fail(port, c, eOpen, "Can not open file");
        return 5;
    case kHeader:
    case kData: {
        // A receiver's wish to stop is looked for only in answers to data; in answers to the file
        // header the text is ignored.
        if (c.state == kData && (c.rdata == "X" || c.rdata == "Z")) {
            c.seq = (c.seq + 1) % 64;
            c.nextSeq = c.seq;
            sendZ(port, c, true);
            if (c.rdata == "Z") return fail(port, c, eRemote, nullptr);
            return 5;
        }
        c.state = kData;
        c.seq = (c.seq + 1) % 64;
        if (c.window > 1) {
            // The first data packet follows the header's number, and the window starts empty
            // there.
            c.winLow = c.nextSeq = c.seq;
            c.slots.clear();
            fillWindow(port, c);
            return 5;
        }
        std::string d = nextData(port, c);
        // No data means the end of the file. An empty file therefore goes from its header straight
        // to 'Z'.
        if (d.empty()) {
            c.nextSeq = c.seq;
            sendZ(port, c, false);
        } else {
            sendPacket(port, c, 'D', c.seq, d);
        }
        return 5;
    }
    case kEofSent:
        return afterFile(port, c);
    case kEobSent:
        closeFiles(c);
        c.state = kDone;
        c.doneReported = true;
        setActivity(port, PTL_IDLE);
        return 1;
    default:
        return fail(port, c, eUnexpected, "Internal error");
    }
}

// ---- starting

int startReceive(int port, Ctx& c) {
    // The first packet is a NAK for number 0, which invites a waiting sender to start. With the
    // default parameters it is SOH, "# N3", CR: '#' is length 3, the blank is number 0, and the
    // sum 35 + 32 + 78 = 145 folds to 19, sent as '3'.
    reset(port, c, 'R');
    c.state = kWaitInit;
    // the NAK that a timeout resends
    sendPacket(port, c, 'N', 0, "");
    setActivity(port, PTL_RECEIVING);
    return receiveStep(port, c);
}

// Starts with an 'I' packet to exchange parameters. The file request itself is kept in remoteSpec
// and goes out from receiveStep() once the 'I' was answered.
int startGet(int port, Ctx& c, const char* spec) {
    reset(port, c, 'G');
    c.remoteSpec = spec ? spec : "";
    c.state = kGetInit;
    sendPacket(port, c, 'I', 0, initData(port, c, false));
    setActivity(port, PTL_RECEIVING);
    return receiveStep(port, c);
}

// Splits at semicolons and line ends, cuts blanks at both ends and drops empty entries: " a.txt ;
// ;b c.txt" gives "a.txt" and "b c.txt". The NUL is handled like a separator, so the last name is
// taken too.
std::vector<std::string> splitList(const char* list) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = list ? list : ""; ; ++p) {
        if (*p == 0 || *p == ';' || *p == '\n' || *p == '\r') {
            while (!cur.empty() && cur.back() == ' ') cur.pop_back();
            size_t a = cur.find_first_not_of(' ');
            if (a != std::string::npos) out.push_back(cur.substr(a));
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

// Only sends the 'S' packet; files are opened after it has been answered. An empty list ends here
// with -1 and nothing goes to the peer.
int startSendList(int port, Ctx& c, std::vector<std::string> files) {
    reset(port, c, 'S');
    if (files.empty()) {
        c.state = kDone;
        return -1;
    }
    c.files = std::move(files);
    c.fileIndex = 0;
    c.state = kWaitInit;
    sendPacket(port, c, 'S', 0, initData(port, c, false));
    setActivity(port, PTL_SENDING);
    return 5;
}

// The port's file list counts from 1. The names are copied out before the list is freed.
std::vector<std::string> matchingFiles(int port, const char* spec) {
    std::vector<std::string> out;
    if (!spec || !*spec) return out;
    const int n = PtlMakeFileList(port, spec);
    for (int i = 1; i <= n; ++i) {
        char b[1100];
        std::memset(b, ' ', sizeof b - 1);
        b[sizeof b - 1] = 0;
        if (PtlGetFile(port, i, b) != 1) continue;
        std::string s(b);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        if (!s.empty()) out.push_back(s);
    }
    PtlFreeFileList(port);
    return out;
}

int step(int port, Ctx& c) { return c.mode == 'S' ? sendStep(port, c) : receiveStep(port, c); }

// Ends a transfer from outside the steps. The error packet is sent only if a transfer is under
// way, so calling this on an idle port sends nothing.
int abortTransfer(int port, Ctx& c, const char* text) {
    if (c.state != kDone) sendPacket(port, c, 'E', (c.seq + 1) % 64, text);
    closeFiles(c);
    c.files.clear();
    c.slots.clear();
    c.state = kDone;
    c.doneReported = true;
    setActivity(port, PTL_IDLE);
    return 1;
}

// Runs the steps on the caller's thread; the abort key stops the transfer.
int blocking(int port, Ctx& c, int first) {
    // Expects the context's lock to be held, and holds it again on return.
    int r = first;
    while (r == 5) {
        if (PtlAbortKey(port)) {
            abortTransfer(port, c, c.mode == 'S' ? "User Abort" : "Aborting");
            return 4;
        }
        c.progressed = false;
        r = step(port, c);
        if (r == 5 && !c.progressed) {
            // The lock is given up during the wait so that another thread can get in, for example
            // to abort. Such an abort sets kDone, and the next step then ends the loop.
            c.m.unlock();
            PtlWaitInput(port, 25);
            c.m.lock();
        }
    }
    return r;
}

void joinWorker(Ctx& c) {
    if (c.worker.joinable()) c.worker.join();
}

void workerLoop(int port, Ctx* c, bool receive) {
    PtlDebugWrite(port, receive ? "STARTING KERMIT Receive THREAD" : "STARTING KERMIT SEND THREAD");
    setActivity(port, PTL_THREAD_RUNNING);
    int code = PTL_FAILED;
    for (;;) {
        // Held for one step at a time and released at the end of each pass or before the wait, so
        // other calls on this port get their turn.
        std::unique_lock<std::mutex> g(c->m);
        if (!c->run) {
            abortTransfer(port, *c, receive ? "Aborting" : "User Abort");
            code = PTL_FAILED;
            break;
        }
        c->progressed = false;
        const int r = step(port, *c);
        // Between the file header and the opening of the file, the target still being the sender's
        // name means that the program has set none of its own. Only then is the receive folder put
        // in front.
        if (r == 5 && receive && !c->recvDirectory.empty() && c->state == kOpenFile &&
            PtlGetTargetEnabled(port) == 1 && targetName(port) == nameOnly(port)) {
            const std::string name = nameOnly(port);
            // The check has to be made here: with the folder added the target differs from the
            // sender's name, so openReceived() takes it for the caller's and doesn't check it
            // again.
            if (plainName(name)) {
                const std::string t = (fs::path(c->recvDirectory) / name).string();
                Trace {port, *c}.line("Setting Receive file target to:%s", t.c_str());
                PtlSetTargetFileName(port, t.c_str());
            }
        }
        if (r == 1) {
            code = PTL_TRANSFERRED;
            break;
        }
        if (r != 5) {
            // After -1 the transfer has already been closed by the step itself.
            if (r != -1) abortTransfer(port, *c, "Aborting");
            code = PTL_FAILED;
            break;
        }
        if (!c->progressed) {
            g.unlock();
            PtlWaitInput(port, 25);
        }
    }
    c->run = false;
    setActivity(port, PTL_IDLE);
    // The result is set before the busy flag falls, so a program that waits for the flag finds the
    // final state.
    PtlSetFileCompletionState(port, code);
    // Comes last: threaded() and refresh() take a cleared flag to mean that the worker has
    // finished with the context.
    PtlSetBusy(port, 0);
}

// The threaded forms: start under the lock, then hand the steps to a worker.
template <class Start>
int threaded(int32_t port, bool receive, const char* directory, Start start) {
    Ctx* c = ctxOf(port);
    if (!c) return -1;
    if (PtlGetBusy(port) == 1) return -1;
    std::unique_lock<std::mutex> g(c->m);
    // A finished thread still has to be joined before another can be assigned to the same object;
    // assigning over a joinable std::thread ends the program.
    joinWorker(*c);
    refresh(port, *c);
    // The first packet is sent on the caller's thread, so a bad file list or an error at the start
    // is returned directly.
    const int r = start(*c);
    c->recvDirectory = directory ? directory : "";
    if (r != 5 && r != 1) {
        PtlSetFileCompletionState(port, PTL_FAILED);
        return -1;
    }
    PtlSetFileCompletionState(port, PTL_RUNNING);
    PtlSetBusy(port, 1);
    // Set before the thread exists, because the worker tests it first and would otherwise abort at
    // once. The worker can't begin its first step until the lock held here is released.
    c->run = true;
    try {
        c->worker = std::thread(workerLoop, port, c, receive);
    } catch (...) {
        // No thread could be created, so the transfer begun above is closed and the flags are put
        // back.
        abortTransfer(port, *c, "Aborting");
        c->run = false;
        PtlSetBusy(port, 0);
        PtlSetFileCompletionState(port, PTL_FAILED);
        return -1;
    }
    return 1;
}

// Stops and joins every worker when the library is unloaded.
struct Unload {
    // Building both statics here, before this constructor ends, means they are destroyed after
    // this object. The destructor can therefore still use the table.
    Unload() {
        table();
        tableLock();
    }
    ~Unload() {
        for (auto& c : table())
            if (c) {
                c->run = false;
                joinWorker(*c);
            }
    }
} unloadGuard;

// Runs a call under the context's lock after refresh(), so a reopened port is noticed first. A
// port outside 1 to 256 gives the value bad, and f isn't called.
template <class F>
int32_t withCtx(int32_t port, int32_t bad, F f) {
    Ctx* c = ctxOf(port);
    if (!c) return bad;
    std::lock_guard<std::mutex> g(c->m);
    refresh(port, *c);
    return f(*c);
}

int32_t getI(int32_t port, int off) {
    return withCtx(port, -1, [&](Ctx& c) { return rec::geti(c.parms, off); });
}
// Byte fields come back as 0 to 255, and an invalid port gives 255.
int32_t getC(int32_t port, int off) {
    return withCtx(port, 255, [&](Ctx& c) { return static_cast<int32_t>(c.parms[static_cast<size_t>(off)]); });
}
// Stores the value as given. Limits are applied where it is used: a MaxSize of 500 reads back as
// 500, but initData() sends 94.
int32_t setI(int32_t port, int off, int32_t v) {
    return withCtx(port, -1, [&](Ctx& c) {
        rec::seti(c.parms, off, v);
        return 0;
    });
}
int32_t setC(int32_t port, int off, int32_t v) {
    return withCtx(port, -1, [&](Ctx& c) {
        c.parms[static_cast<size_t>(off)] = static_cast<unsigned char>(v);
        return 0;
    });
}

}  // namespace

extern "C" {

// ---- transfers

int32_t PtlRK_Start(int32_t port) {
    return withCtx(port, -1, [&](Ctx& c) {
        return startReceive(port, c);
    });
}

int32_t PtlRK_Next(int32_t port, const char*) {
    return withCtx(port, -1, [&](Ctx& c) { return c.mode == 'S' ? -1 : receiveStep(port, c); });
}

int32_t PtlRK_Abort(int32_t port) {
    return withCtx(port, -1, [&](Ctx& c) { return abortTransfer(port, c, "Aborting"); });
}

int32_t PtlGK_Start(int32_t port, const char* spec) {
    return withCtx(port, -1, [&](Ctx& c) {
        return startGet(port, c, spec);
    });
}

int32_t PtlSK_Start(int32_t port, const char* spec, const char*) {
    return withCtx(port, -1, [&](Ctx& c) {
        return startSendList(port, c, matchingFiles(port, spec));
    });
}

int32_t PtlSK_Start_List(int32_t port, const char* list) {
    return withCtx(port, -1, [&](Ctx& c) {
        return startSendList(port, c, splitList(list));
    });
}

int32_t PtlSK_Next(int32_t port, const char*) {
    return withCtx(port, -1, [&](Ctx& c) { return c.mode == 'S' ? sendStep(port, c) : -1; });
}

int32_t PtlSK_Abort(int32_t port) {
    return withCtx(port, -1, [&](Ctx& c) { return abortTransfer(port, c, "User Abort"); });
}

// The stored message is a ready packet without mark and line end, so it goes out directly and not
// through sendPacket(). The default "$ GL:" has length 4, number 0, type 'G', data 'L' and the
// check ':' from the sum 215. The lock is held during both pauses.
int32_t PtlK_Server_Quit(int32_t port) {
    return withCtx(port, -1, [&](Ctx& c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        char msg[rec::kQuitLen + 1] = {0};
        std::memcpy(msg, c.parms.data() + rec::QuitMsg, rec::kQuitLen);
        std::string pkt;
        pkt += static_cast<char>(c.parms[rec::StartChar] ? c.parms[rec::StartChar] : 1);
        pkt += msg;
        pkt += static_cast<char>(c.parms[rec::Eol] ? c.parms[rec::Eol] : 13);
        PtlWrite(port, pkt.data(), static_cast<int32_t>(pkt.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return 1;
    });
}

int32_t PtlRecvK(int32_t port) {
    return withCtx(port, -1, [&](Ctx& c) {
        return blocking(port, c, startReceive(port, c));
    });
}

int32_t PtlSendK(int32_t port, const char* spec) {
    return withCtx(port, -1, [&](Ctx& c) {
        return blocking(port, c, startSendList(port, c, matchingFiles(port, spec)));
    });
}

int32_t PtlGetK(int32_t port, const char* spec) {
    return withCtx(port, -1, [&](Ctx& c) {
        return blocking(port, c, startGet(port, c, spec));
    });
}

int32_t PtlRK_Thread(int32_t port) {
    return threaded(port, true, nullptr, [&](Ctx& c) { return startReceive(port, c); });
}
int32_t PtlRK_Thread_Directory(int32_t port, const char* dir) {
    return threaded(port, true, dir, [&](Ctx& c) { return startReceive(port, c); });
}
int32_t PtlGK_Thread(int32_t port, const char* spec) {
    return threaded(port, true, nullptr, [&](Ctx& c) { return startGet(port, c, spec); });
}
int32_t PtlGK_Thread_Directory(int32_t port, const char* spec, const char* dir) {
    return threaded(port, true, dir, [&](Ctx& c) { return startGet(port, c, spec); });
}
int32_t PtlSK_Thread(int32_t port, const char* spec) {
    return threaded(port, false, nullptr,
                    [&](Ctx& c) { return startSendList(port, c, matchingFiles(port, spec)); });
}
int32_t PtlSK_List_Thread(int32_t port, const char* list) {
    return threaded(port, false, nullptr, [&](Ctx& c) { return startSendList(port, c, splitList(list)); });
}

// Only asks for the stop and returns at once, without the context's lock. The worker sends the
// error packet and clears the busy flag itself.
int32_t PtlK_Thread_ABORT(int32_t port) {
    Ctx* c = ctxOf(port);
    if (!c) return -1;
    c->run = false;
    return 1;
}

// ---- parameters

int32_t PtlGetKermitInitRetries(int32_t p) { return getI(p, rec::InitRetries); }
int32_t PtlGetKermitRetries(int32_t p) { return getI(p, rec::Retries); }
int32_t PtlGetKermitImage(int32_t p) { return getI(p, rec::Image); }
int32_t PtlGetKermitQuote(int32_t p) { return getI(p, rec::Quote8); }
int32_t PtlGetKermitRept(int32_t p) { return getI(p, rec::Repeat); }
int32_t PtlGetKermitInitTimeout(int32_t p) { return getI(p, rec::InitTimeout); }
int32_t PtlGetKermitMaxsize(int32_t p) { return getI(p, rec::MaxSize); }
int32_t PtlGetKermitTimeout(int32_t p) { return getI(p, rec::Timeout); }
int32_t PtlGetKermitPadding(int32_t p) { return getI(p, rec::Padding); }
int32_t PtlGetKermitLongsize(int32_t p) { return getI(p, rec::LongSize); }
int32_t PtlGetKermitWinsize(int32_t p) { return getI(p, rec::WinSize); }
int32_t PtlGetKermitStartchar(int32_t p) { return getC(p, rec::StartChar); }
int32_t PtlGetKermitPadchar(int32_t p) { return getC(p, rec::PadChar); }
int32_t PtlGetKermitEolchar(int32_t p) { return getC(p, rec::Eol); }
int32_t PtlGetKermitQuotechar(int32_t p) { return getC(p, rec::QuoteChar); }
int32_t PtlGetKermitQuote8char(int32_t p) { return getC(p, rec::Quote8Char); }
int32_t PtlGetKermitChktype(int32_t p) { return getC(p, rec::ChkType); }
int32_t PtlGetKermitReptchar(int32_t p) { return getC(p, rec::ReptChar); }

// The pointer leads into the context's own string, so it is good only until the debug file is next
// changed.
intptr_t PtlGetKermitDebugFile(int32_t port) {
    Ctx* c = ctxOf(port);
    if (!c) return -1;
    std::lock_guard<std::mutex> g(c->m);
    return reinterpret_cast<intptr_t>(c->debugFile.c_str());
}

// Needs room for 15 bytes: 14 of the field, zeros included, and the closing NUL.
int32_t PtlGetKermitQuitMsg(int32_t port, char* out) {
    return withCtx(port, -1, [&](Ctx& c) {
        if (!out) return -1;
        std::memcpy(out, c.parms.data() + rec::QuitMsg, rec::kQuitLen - 1);
        out[rec::kQuitLen - 1] = 0;
        return 1;
    });
}

int32_t PtlGetKermitParms(int32_t port, unsigned char* record) {
    return withCtx(port, -1, [&](Ctx& c) {
        if (!record) return -1;
        std::memcpy(record, c.parms.data(), rec::kSize);
        return 1;
    });
}

int32_t PtlSetKermitInitRetries(int32_t p, int32_t v) { return setI(p, rec::InitRetries, v); }
int32_t PtlSetKermitRetries(int32_t p, int32_t v) { return setI(p, rec::Retries, v); }
int32_t PtlSetKermitImage(int32_t p, int32_t v) { return setI(p, rec::Image, v); }
int32_t PtlSetKermitQuote(int32_t p, int32_t v) { return setI(p, rec::Quote8, v); }
int32_t PtlSetKermitRept(int32_t p, int32_t v) { return setI(p, rec::Repeat, v); }
int32_t PtlSetKermitInitTimeout(int32_t p, int32_t v) { return setI(p, rec::InitTimeout, v); }
int32_t PtlSetKermitMaxsize(int32_t p, int32_t v) { return setI(p, rec::MaxSize, v); }
int32_t PtlSetKermitTimeout(int32_t p, int32_t v) { return setI(p, rec::Timeout, v); }
int32_t PtlSetKermitPadding(int32_t p, int32_t v) { return setI(p, rec::Padding, v); }
int32_t PtlSetKermitLongsize(int32_t p, int32_t v) { return setI(p, rec::LongSize, v); }
int32_t PtlSetKermitWinsize(int32_t p, int32_t v) { return setI(p, rec::WinSize, v); }
int32_t PtlSetKermitStartchar(int32_t p, int32_t v) { return setC(p, rec::StartChar, v); }
int32_t PtlSetKermitPadchar(int32_t p, int32_t v) { return setC(p, rec::PadChar, v); }
int32_t PtlSetKermitEolchar(int32_t p, int32_t v) { return setC(p, rec::Eol, v); }
int32_t PtlSetKermitQuotechar(int32_t p, int32_t v) { return setC(p, rec::QuoteChar, v); }
int32_t PtlSetKermitQuote8char(int32_t p, int32_t v) { return setC(p, rec::Quote8Char, v); }
int32_t PtlSetKermitChktype(int32_t p, int32_t v) { return setC(p, rec::ChkType, v); }
int32_t PtlSetKermitReptchar(int32_t p, int32_t v) { return setC(p, rec::ReptChar, v); }

// Clears the whole field first, so nothing of a longer earlier text remains. At most four
// characters are kept, and a null text leaves the field empty.
int32_t PtlSetKermitQuitMsg(int32_t port, const char* text) {
    return withCtx(port, -1, [&](Ctx& c) {
        std::memset(c.parms.data() + rec::QuitMsg, 0, rec::kQuitLen);
        const size_t n = text ? std::min<size_t>(std::strlen(text), 4) : 0;
        if (n) std::memcpy(c.parms.data() + rec::QuitMsg, text, n);
        return 0;
    });
}

int32_t PtlSetKermitParms(int32_t port, const unsigned char* record) {
    return withCtx(port, -1, [&](Ctx& c) {
        if (!record) return -1;
        std::memcpy(c.parms.data(), record, rec::kSize);
        return 0;
    });
}

// The path is made absolute, so a later change of the working folder doesn't move the file. If it
// is too long or its folder doesn't exist, tracing is switched off and -1 returned; an empty name
// switches it off with 0.
int32_t PtlSetKermitDebugFile(int32_t port, const char* file) {
    return withCtx(port, -1, [&](Ctx& c) {
        PtlSetPortDebugTag(port, "KERMIT");
        if (!file || !*file) {
            c.debugFile.clear();
            PtlSetPortDebugFile(port, "");
            return 0;
        }
        std::error_code ec;
        fs::path full = fs::absolute(file, ec);
        if (ec || full.string().size() > 260 || !fs::is_directory(full.parent_path(), ec)) {
            c.debugFile.clear();
            PtlSetPortDebugFile(port, "");
            return -1;
        }
        c.debugFile = full.string();
        PtlSetPortDebugFile(port, c.debugFile.c_str());
        return 0;
    });
}

// ---- profile keys

int32_t PtlGetProfKermitParms(const char* section, unsigned char* record, const char* ini) {
    if (!record) return 0;
    // Values are gathered in a copy, so the caller's record stays untouched when a key is refused.
    // The quit message has no key and takes its default.
    rec::Record r = rec::defaults();
    auto text = [&](const char* key, const char* dflt) {
        char b[128];
        std::memset(b, ' ', sizeof b - 1);
        b[sizeof b - 1] = 0;
        PtlProfileGetString(ini, section, key, dflt, b);
        std::string s(b);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    // Reads a leading number and ignores what follows it, so "12x" gives 12. Text without a number
    // is reported, and each caller decides what that means.
    auto num = [](const std::string& s, int& out) {
        char* end = nullptr;
        const long v = std::strtol(s.c_str(), &end, 10);
        if (s.empty() || end == s.c_str()) return false;
        out = static_cast<int>(v);
        return true;
    };
    int retries = PtlProfileGetInt(ini, section, "K_Retries", 10);
    if (retries == 0) retries = 10;
    rec::seti(r, rec::Retries, retries);
    // The default follows the normal retries: K_Retries of 5 gives 15 here. An explicit 0 counts
    // as not set.
    int init = PtlProfileGetInt(ini, section, "K_RetriesInitialization", 3 * retries);
    rec::seti(r, rec::InitRetries, init == 0 ? 3 * retries : init);
    rec::seti(r, rec::Image, PtlProfileGetYesNo(ini, section, "K_Image", 1));
    std::string q = text("K_Quote8Bit", "never");
    for (char& ch : q) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    int q8;
    if (q == "never" || q == "n") q8 = 0;
    else if (q == "parity" || q == "p") q8 = 1;
    else if (q == "always" || q == "a") q8 = 2;
    else return 0;
    rec::seti(r, rec::Quote8, q8);
    rec::seti(r, rec::Repeat, PtlProfileGetYesNo(ini, section, "K_Compression", 1));
    rec::seti(r, rec::InitTimeout, std::clamp(PtlProfileGetInt(ini, section, "K_TimeoutInitialization", 10), 1, 60));
    rec::seti(r, rec::Timeout, std::clamp(PtlProfileGetInt(ini, section, "K_Timeout", 1), 1, 60));
    const int startc = PtlProfileGetChar(ini, section, "K_StartPacket", 1);
    r[rec::StartChar] = static_cast<unsigned char>(startc == 0 ? 1 : startc);
    // One key feeds two fields: 60 gives MaxSize 60 and no long packets, while 1000 gives MaxSize
    // 94 and LongSize 1000. The 94 remains for peers that can't take long packets.
    int len = PtlProfileGetInt(ini, section, "K_PacketLength", 94);
    if (len <= 0) len = 94;
    if (len <= 94) {
        rec::seti(r, rec::MaxSize, len);
        rec::seti(r, rec::LongSize, 0);
    } else {
        rec::seti(r, rec::MaxSize, 94);
        rec::seti(r, rec::LongSize, std::min(len, kMaxLong));
    }
    int pad = 0;
    const std::string padText = text("K_Padding", "0");
    if (padText != "0" && !num(padText, pad)) return 0;
    rec::seti(r, rec::Padding, pad);
    r[rec::PadChar] = static_cast<unsigned char>(PtlProfileGetChar(ini, section, "K_PaddingChar", 0));
    r[rec::Eol] = static_cast<unsigned char>(PtlProfileGetChar(ini, section, "K_EndOfLineChar", 13));
    r[rec::QuoteChar] = static_cast<unsigned char>(PtlProfileGetChar(ini, section, "K_QuoteChar", 35));
    r[rec::Quote8Char] = static_cast<unsigned char>(PtlProfileGetChar(ini, section, "K_Quote8BitChar", 38));
    int chk = 0;
    const std::string chkText = text("K_Checksum", "0");
    // 0 stands for no preference. Anything else that isn't 1, 2 or 3 becomes type 1.
    if (chkText != "0") {
        if (!num(chkText, chk) || chk < 1 || chk > 3) chk = 1;
    }
    r[rec::ChkType] = static_cast<unsigned char>(chk);
    r[rec::ReptChar] = static_cast<unsigned char>(PtlProfileGetChar(ini, section, "K_CompressionChar", 126));
    int win = 0;
    const std::string winText = text("K_Windows", "0");
    if (winText != "0") {
        if (!num(winText, win) || win < 1 || win > 31) win = 0;
    }
    rec::seti(r, rec::WinSize, win);
    std::memcpy(record, r.data(), rec::kSize);
    return 1;
}

int32_t PtlWriteProfKermitParms(const char* section, const unsigned char* record, const char* ini, int32_t all) {
    if (!record) return 0;
    rec::Record r;
    std::memcpy(r.data(), record, rec::kSize);
    const int q8 = rec::geti(r, rec::Quote8);
    // Also guards the index into words below.
    if (q8 < 0 || q8 > 2) return 0;
    auto del = [&](const char* key) { return PtlProfileWriteString(ini, section, key, nullptr) == 1; };
    // Without all, a value equal to its default has its key removed, and PtlGetProfKermitParms()
    // then fills in the same default. The defaults here must therefore match the ones used there.
    auto writeInt = [&](const char* key, int v, int dflt) {
        return all || v != dflt ? PtlProfileWriteInt(ini, section, key, v) == 1 : del(key);
    };
    auto writeYes = [&](const char* key, int v, int dflt) {
        return all || v != dflt ? PtlProfileWriteYesNo(ini, section, key, v) == 1 : del(key);
    };
    auto writeChar = [&](const char* key, int v, int dflt) {
        return all || v != dflt ? PtlProfileWriteChar(ini, section, key, v) == 1 : del(key);
    };
    const int retries = rec::geti(r, rec::Retries);
    const int longSize = rec::geti(r, rec::LongSize), maxSize = rec::geti(r, rec::MaxSize);
    static const char* words[] = {"never", "parity", "always"};
    // The chain stops at the first key that fails, and the keys before it stay written. The
    // default for the init retries is three times the normal ones, as in the reader.
    const bool ok =
        writeInt("K_Retries", retries, 10) &&
        writeInt("K_RetriesInitialization", rec::geti(r, rec::InitRetries), 3 * retries) &&
        writeYes("K_Image", rec::geti(r, rec::Image), 1) &&
        (all || q8 != 0 ? PtlProfileWriteString(ini, section, "K_Quote8Bit", words[q8]) == 1 : del("K_Quote8Bit")) &&
        writeYes("K_Compression", rec::geti(r, rec::Repeat), 1) &&
        writeInt("K_TimeoutInitialization", rec::geti(r, rec::InitTimeout), 10) &&
        writeInt("K_Timeout", rec::geti(r, rec::Timeout), 1) &&
        writeChar("K_StartPacket", r[rec::StartChar], 1) &&
        (all || longSize != 0 || maxSize != 94
             ? PtlProfileWriteInt(ini, section, "K_PacketLength", longSize > 0 ? longSize : maxSize) == 1
             : del("K_PacketLength")) &&
        writeInt("K_Padding", rec::geti(r, rec::Padding), 0) &&
        writeChar("K_PaddingChar", r[rec::PadChar], 0) &&
        writeChar("K_EndOfLineChar", r[rec::Eol], 13) &&
        writeChar("K_QuoteChar", r[rec::QuoteChar], 35) &&
        writeChar("K_Quote8BitChar", r[rec::Quote8Char], 38) &&
        writeInt("K_Checksum", r[rec::ChkType], 0) &&
        writeChar("K_CompressionChar", r[rec::ReptChar], 126) &&
        writeInt("K_Windows", rec::geti(r, rec::WinSize), 0);
    return ok ? 1 : 0;
}

}  // extern "C"
