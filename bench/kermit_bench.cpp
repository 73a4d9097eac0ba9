// pktxfer against C-Kermit: a 20 MB binary file sent over a socat pty pair
// to a receiving C-Kermit, then the same file sent by one C-Kermit to
// another over a fresh pair with the same block check, packet length and
// window. Each copy is timed from the sender's start to its end (best of
// three); the file that arrives is compared with the original. Prints KB/s
// for both and the ratio pktxfer / C-Kermit (target >= 0.8).
//
//   kermit_bench [packet-length [window [block-check]]]   (defaults 2048 8 3)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "libs/pktxfer/tests/peers.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using namespace zq::kermit::test;

using namespace zq::bench;
namespace {

// 20,971,520 bytes, which is 20,480 KB in the 1024-byte unit used for the rates.
constexpr size_t kSize = 20u << 20;
// Must agree with the COM3 entry written to serlink.ini below.
constexpr int kPort = 3;

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Builds the start of a C-Kermit command line. It ends in a comma so that callers can append their
// own cd, send or receive commands. A window below 1 is passed as 1.
std::string settings(int longSize, int window, int chk) {
    return "set block-check " + std::to_string(chk) + ", set window " + std::to_string(std::max(window, 1)) +
           ", set receive packet-length " + std::to_string(longSize) + ", set send packet-length " +
           std::to_string(longSize) + ", set file type binary, set delay 0, ";
}

}  // namespace

int main(int argc, char** argv) {
    const int longSize = argc > 1 ? std::atoi(argv[1]) : 2048;
    const int window = argc > 2 ? std::atoi(argv[2]) : 8;
    const int chk = argc > 3 ? std::atoi(argv[3]) : 3;
    if (!fs::exists("/usr/bin/kermit") || !fs::exists("/usr/bin/socat")) {
        std::fprintf(stderr, "kermit_bench needs ckermit and socat (scripts/setup.sh)\n");
        return 1;
    }
    if (!Libs::get().pkt || !Libs::get().ser) {
        std::fprintf(stderr, "cannot load pktxfer.so or serlink.so from %s\n", kBin.c_str());
        return 1;
    }
    char t[] = "/tmp/zq-kermitbench-XXXXXX";
    const fs::path base = ::mkdtemp(t);
    // The original lies in "here"; "there" receives pktxfer's copies and "ck" those of C-Kermit,
    // so neither test can find the other's file.
    for (const char* d : {"here", "there", "ck"}) fs::create_directory(base / d);
    std::string data(kSize, '\0');
    {
        // The fixed seed gives the same bytes on every run, and random data leaves no repeats for
        // a protocol to compress. The buffer stays in memory for the later comparison.
        std::mt19937 g(1);
        for (char& c : data) c = static_cast<char>(g());
        std::ofstream(base / "here" / "BIG.BIN", std::ios::binary) << data;
    }
    // The port entry points to the path where each PtyPair puts its near end, so it has to be in
    // place before PtlOpen is called.
    std::ofstream(base / "serlink.ini") << "[Ports]\r\nCOM3=" << (base / "com3").string() << "\r\n";
    ::setenv("ZQ_SERLINK_INI", (base / "serlink.ini").c_str(), 1);
    const std::string ck = settings(longSize, window, chk);
    const double kb = static_cast<double>(kSize) / 1024;

    // pktxfer to C-Kermit
    double ours = -1;
    // A best time of -1 means that no run has succeeded yet; a failed run is reported and leaves
    // the best time alone.
    for (int run = 0; run < 3; ++run) {
        // Without this, a copy left by the previous run could pass the comparison after a failed
        // transfer.
        fs::remove(base / "there" / "BIG.BIN");
        PtyPair pty(base / "com3", base / "far");
        if (KFN(PtlOpen)("COM", kPort, 115200, 8, 0, 0, 65536, 65536) != kPort) {
            std::fprintf(stderr, "cannot open COM3 on %s\n", (base / "com3").c_str());
            return 1;
        }
        // These calls give pktxfer the same block check, packet length and window that the
        // settings string gives C-Kermit, or the comparison would not be even.
        KFN(PtlSetKermitChktype)(kPort, chk);
        KFN(PtlSetKermitLongsize)(kPort, longSize);
        KFN(PtlSetKermitWinsize)(kPort, window);
        KFN(PtlSetKermitImage)(kPort, 1);
        KFN(PtlSetKermitTimeout)(kPort, 5);
        pid_t k = ckermit(base / "far", ck + "cd " + (base / "there").string() + ", receive, exit", base / "recv1.log");
        // Gives the receiver time to start and wait for packets; the pause lies outside the timed
        // part.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto t0 = std::chrono::steady_clock::now();
        const int r = KFN(PtlSendK)(kPort, (base / "here" / "BIG.BIN").c_str());
        // The time is taken before waiting for the receiver, so its exit is not counted. The wait
        // still has to come before the comparison, so that the file is finished.
        const double s = since(t0);
        reap(k, 60);
        KFN(PtlClose)(kPort);
        if (r != 1 || slurp(base / "there" / "BIG.BIN") != data)
            std::fprintf(stderr, "pktxfer send failed (%d): %s\n", r, slurp(base / "recv1.log").c_str());
        else if (ours < 0 || s < ours)
            ours = s;
    }

    // C-Kermit to C-Kermit
    double theirs = -1;
    for (int run = 0; run < 3; ++run) {
        fs::remove(base / "ck" / "BIG.BIN");
        PtyPair pty(base / "near", base / "far2");
        pid_t k = ckermit(base / "far2", ck + "cd " + (base / "ck").string() + ", receive, exit", base / "recv2.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto t0 = std::chrono::steady_clock::now();
        // This time includes the sending process's start and exit, whereas PtlSendK runs inside
        // this process on a port that is already open.
        pid_t sender = ckermit(base / "near", ck + "send " + (base / "here" / "BIG.BIN").string() + ", exit",
                               base / "send2.log");
        const int st = reap(sender, 600);
        const double s = since(t0);
        reap(k, 60);
        if (st != 0 || slurp(base / "ck" / "BIG.BIN") != data)
            std::fprintf(stderr, "C-Kermit send failed (%d): %s\n", st, slurp(base / "send2.log").c_str());
        else if (theirs < 0 || s < theirs)
            theirs = s;
    }

    std::printf("20 MB binary over a pty pair (best of three): block check %d, packet length %d, window %d\n", chk, longSize, window);
    if (ours > 0) std::printf("pktxfer  -> C-Kermit  %9.1f KB/s  (%.2f s)\n", kb / ours, ours);
    if (theirs > 0) std::printf("C-Kermit -> C-Kermit  %9.1f KB/s  (%.2f s)\n", kb / theirs, theirs);
    // Both sides send the same amount, so the speed ratio is the inverse of the time ratio: 10 s
    // for pktxfer against 9 s for C-Kermit gives 0.90.
    if (ours > 0 && theirs > 0) std::printf("ratio %.2f (target >= 0.8)\n", theirs / ours);
    // If either side has no good run the ratio is passed as 0, and the last argument tells whether
    // the C-Kermit pair produced a time.
    verdict("Kermit send, 20 MB over a pty pair", ours > 0 ? figure(kb / ours, "KB/s", 1) : "failed",
            theirs > 0 ? "C-Kermit to C-Kermit (" + figure(kb / theirs, "KB/s", 1) + ")" : "C-Kermit to C-Kermit (did not run)",
            ours > 0 && theirs > 0 ? theirs / ours : 0, Cmp::AtLeast, 0.8, theirs > 0);
    // With an error code, a failed clean-up does not throw and so cannot change the result.
    std::error_code ec;
    fs::remove_all(base, ec);
    // Success means that both senders delivered an intact file at least once; it does not depend
    // on the speed target.
    return ours > 0 && theirs > 0 ? 0 : 1;
}
