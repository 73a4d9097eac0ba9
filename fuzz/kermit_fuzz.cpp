// The Kermit receiver as a peer meets it: the input's first byte sets this
// side's parameters (text or binary, check type, windows, long packets,
// repeat counts, 8-bit quoting), the rest is what the peer sends (or, after
// a byte 0xFF, the packets it sends, framed and checked here; after 0xFE,
// the same answering a send of this side's file), written
// into a pseudo-terminal that serves as COM1 while the session steps
// through it on this thread. The same bytes also go through the
// packet data decoder, and through the encoder and back.
//
// Beyond the sanitizers: a received file lands only directly in the receive
// folder (a plain regular file; nothing appears beside the folder), and
// encoding then decoding gives back the bytes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/support.hpp"
#include "libs/pktxfer/kermit.hpp"
#include "libs/pktxfer/pktxfer.h"
#include "libs/serlink/serlink.h"

namespace fs = std::filesystem;
using namespace zq;

namespace {

constexpr int kPort = 1;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "kermit_fuzz: %s\n", what.c_str());
    std::abort();
}

struct Line {
    int master = -1;
    fs::path recv = zq::fuzz::folder() / "recv";
    std::string out;   // the file a send session sends

    Line() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) fault("no pseudo-terminal");
        const std::string slave = ::ptsname(master);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL, 0) | O_NONBLOCK);
        const fs::path ini = zq::fuzz::writeFile("serlink.ini", "[Ports]\nCOM1=" + slave + "\n");
        ::setenv("ZQ_SERLINK_INI", ini.c_str(), 1);
        if (PtlOpen(nullptr, kPort, 115200, 8, 0, 0, 4096, 4096) != kPort) fault("COM1 does not open");
        fs::create_directories(recv);
        std::string bytes(3000, 'a');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 7 == 0 ? i % 256 : 'a' + i % 3);
        out = zq::fuzz::writeFile("OUT.DAT", bytes).string();
    }
    void drain() const {
        char buf[4096];
        while (::read(master, buf, sizeof buf) > 0) {
        }
    }
};

// The packet data decoder: whatever the prefixes, any data decodes; what the
// encoder made decodes to what it was made from.
void coder(std::string_view in, unsigned char opts) {
    kermit::Prefixes p;
    p.qbin = (opts & 1) ? '&' : 0;
    p.rept = (opts & 2) ? '~' : 0;
    if (opts & 4) p.qctl = '!';
    (void)kermit::decode(in, p);
    struct Src {
        std::string_view s;
        size_t at = 0;
        int peek() const { return at < s.size() ? static_cast<unsigned char>(s[at]) : -1; }
        void take() { ++at; }
    } src {in};
    std::string back;
    while (src.peek() >= 0) {
        const std::string d = kermit::encodeData(src, p, 90);
        if (d.empty() || d.size() > 90) fault("the encoder made no progress or overfilled a packet");
        back += kermit::decode(d, p);
    }
    if (back != in) fault("encoding then decoding changed the data");
}

// The packets of a framed input, each with its header and check made here
// the way a sender makes them: records of type, sequence, two bytes of
// length (low, then high: at most 2047) and the data. The check is of type
// 1 up to the Send-Init and then of the type the two sides agree on.
std::string framed(std::string_view in, int ownCheck, bool sending) {
    std::string out;
    int bctu = 1;
    bool agreed = false;
    for (size_t at = 0; at + 4 <= in.size();) {
        const char type = in[at];
        const int seq = static_cast<unsigned char>(in[at + 1]) % 64;
        size_t len = static_cast<unsigned char>(in[at + 2]) + 256 * (static_cast<unsigned char>(in[at + 3]) & 7);
        at += 4;
        len = std::min(len, in.size() - at);
        const std::string_view d = in.substr(at, len);
        at += len;
        // the Send-Init, or (sending) the acknowledgement that answers it
        const bool init = type == 'S' || type == 'I' || (sending && type == 'Y' && !agreed);
        const int check = init ? 1 : bctu;
        const size_t cl = check == 1 ? 1 : static_cast<size_t>(check);
        std::string body;
        if (2 + d.size() + cl <= 94) {
            body = {kermit::tochar(static_cast<int>(2 + d.size() + cl)), kermit::tochar(seq), type};
        } else {
            const int lx = static_cast<int>(d.size() + cl);
            std::string h {kermit::tochar(0), kermit::tochar(seq), type, kermit::tochar(lx / 95), kermit::tochar(lx % 95)};
            body = h + kermit::tochar(kermit::check1Value(h));
        }
        body += d;
        out += '\1' + body + kermit::blockCheck(check, body) + '\r';
        if (type == 'S' || (init && sending)) {
            const int peer = d.size() > 7 && d[7] >= '1' && d[7] <= '3' ? d[7] - '0' : 1;
            bctu = ownCheck != 0 && ownCheck != peer ? 1 : peer;
            agreed = true;
        }
    }
    return out;
}

void checkFolders(const Line& l) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(zq::fuzz::folder(), ec)) {
        const std::string n = e.path().filename().string();
        if (n != "recv" && n != "serlink.ini" && n != "OUT.DAT") fault("a file appeared beside the receive folder: " + n);
    }
    for (const auto& e : fs::directory_iterator(l.recv, ec)) {
        if (!e.is_regular_file(ec) || e.is_symlink(ec)) fault("not a plain file in the receive folder: " + e.path().string());
        static const bool show = std::getenv("KERMIT_FUZZ_SHOW") != nullptr;   // to look at what one input left
        if (show) std::fprintf(stderr, "received %s (%ju bytes)\n", e.path().filename().c_str(),
                               static_cast<uintmax_t>(e.file_size(ec)));
        fs::remove(e.path(), ec);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Line line;
    if (size < 1) return 0;
    const unsigned char opts = data[0];
    std::string_view peer(reinterpret_cast<const char*>(data) + 1, size - 1);
    coder(peer, opts);
    // A second byte 0xFF: the rest is packets to frame (see framed()); 0xFE:
    // the same, answering a send of a file of this side.
    std::string made;
    const bool sending = !peer.empty() && static_cast<unsigned char>(peer[0]) == 0xFE;
    if (!peer.empty() && (static_cast<unsigned char>(peer[0]) == 0xFF || sending)) {
        made = framed(peer.substr(1), (opts >> 1) & 3, sending);
        peer = made;
    }

    PtlSetKermitImage(kPort, (opts & 1) ? 1 : 0);
    PtlSetKermitChktype(kPort, (opts >> 1) & 3);
    PtlSetKermitWinsize(kPort, (opts & 8) ? 4 : 0);
    PtlSetKermitLongsize(kPort, (opts & 16) ? 500 : 0);
    PtlSetKermitRept(kPort, (opts & 32) ? 1 : 0);
    PtlSetKermitQuote(kPort, (opts & 64) ? 2 : 0);
    PtlSetKermitRetries(kPort, (opts & 128) ? 200 : 10);
    PtlSetKermitInitRetries(kPort, (opts & 128) ? 200 : 30);
    line.drain();

    // The receiver names files from its current folder: the receive folder
    // while the session runs (libFuzzer reads its corpus from where it started).
    const fs::path home = fs::current_path();
    fs::current_path(line.recv);
    int r = sending ? PtlSK_Start_List(kPort, line.out.c_str()) : PtlRK_Start(kPort);
    size_t sent = 0;
    int idle = 0;
    long progress = -1;
    while (r == 5) {
        if (sent < peer.size()) {
            const ssize_t w = ::write(line.master, peer.data() + sent, std::min<size_t>(peer.size() - sent, 512));
            if (w > 0) sent += static_cast<size_t>(w);
        }
        r = sending ? PtlSK_Next(kPort, "") : PtlRK_Next(kPort, "");
        line.drain();
        // Once all is sent and read and the steps take no more packets (nor
        // find bad ones), what was whole has been dealt with.
        const long now = PtlGetPackets(kPort) + PtlGetErrors(kPort);
        if (now != progress || sent < peer.size() || PtlStatus(kPort) != 0) idle = 0;
        else if (++idle > 4) break;
        progress = now;
    }
    if (std::getenv("KERMIT_FUZZ_SHOW")) std::fprintf(stderr, "session ended with %d after %d packets\n", r,
                                                     PtlGetPackets(kPort));
    if (r == 5) sending ? PtlSK_Abort(kPort) : PtlRK_Abort(kPort);
    fs::current_path(home);
    line.drain();
    checkFolders(line);
    return 0;
}
