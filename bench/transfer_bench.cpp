// netxfer against curl(1): 100 MB up and down over a loopback FTP server and
// a loopback HTTPS server, each copy timed from its start to its completion
// code. Prints MB/s for both and the ratio netxfer / curl (target >= 0.8).
// netxfer syncs a download to disk before it renames it into place; curl
// does not, so downloads are also compared with curl followed by a sync of
// its file ("curl+sync"), which is the like-for-like figure.
#include <stdlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "comms/binding.hpp"
#include "libs/netxfer/tests/peers.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using namespace zq::comms;
using zq::testpeers::Peer;
using zq::testpeers::peerScript;

using namespace zq::bench;
namespace {

// 100 MiB, or 104,857,600 bytes; the rates below are in the same unit.
constexpr size_t kSize = 100u << 20;

// Gives the fastest of three runs, which leaves out most outside disturbance. One failed run makes
// the whole figure -1, which report() shows as failed.
double seconds(const std::function<bool()>& run) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run()) return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

bool curl(std::vector<std::string> args) {
    // Without --fail an HTTP error page would count as a finished copy.
    args.insert(args.begin(), {"curl", "-s", "-S", "--fail"});
    pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp("curl", argv.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // False also when curl was killed by a signal or could not be started, as the child then exits
    // with 127.
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

bool syncFile(const std::string& file) {
    // Reading rights are enough: fsync flushes the file's data, including what the curl process
    // wrote, not just writes made through this descriptor.
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// `judged`: the figure the target is set on (a download is judged against
// curl followed by a sync of its file, the like-for-like figure).
void report(const char* what, double ours, double theirs, bool judged = true) {
    const double mb = static_cast<double>(kSize) / (1 << 20);
    // A failed figure that is judged still gets its verdict line, with ratio 0, so it shows as not
    // met instead of dropping out of the results.
    if (ours <= 0 || theirs <= 0) {
        std::printf("%-28s failed (netxfer %.3f s, curl %.3f s)\n", what, ours, theirs);
        if (judged)
            verdict(std::string(what) + ", 100 MB", ours > 0 ? figure(mb / ours, "MB/s", 1) : "failed",
                    "curl (" + (theirs > 0 ? figure(mb / theirs, "MB/s", 1) : std::string("failed")) + ")", 0, Cmp::AtLeast,
                    0.8, theirs > 0);
        return;
    }
    // Both sizes are equal, so curl's time over netxfer's is the ratio of their speeds: 0.4 s
    // against 0.5 s gives 0.80.
    std::printf("%-28s netxfer %8.1f MB/s   curl %8.1f MB/s   ratio %.2f\n", what, mb / ours, mb / theirs,
                theirs / ours);
    if (judged)
        verdict(std::string(what) + ", 100 MB", figure(mb / ours, "MB/s", 1), "curl (" + figure(mb / theirs, "MB/s", 1) + ")",
                theirs / ours, Cmp::AtLeast, 0.8);
}

}  // namespace

int main() {
    char t[] = "/tmp/zq-xferbench-XXXXXX";
    const fs::path base = ::mkdtemp(t);
    for (const char* d : {"ftp", "web", "local"}) fs::create_directory(base / d);
    {
        // The fixed seed gives the same bytes each time, and random bytes leave nothing for
        // compression to gain. The block frees the 100 MB string before the transfers begin.
        std::mt19937 g(1);
        std::string data(kSize, '\0');
        for (char& c : data) c = static_cast<char>(g());
        std::ofstream(base / "local" / "big.bin", std::ios::binary) << data;
        std::ofstream(base / "ftp" / "big.bin", std::ios::binary) << data;
    }
    Peer ftp(peerScript("ftp_peer.py"), {(base / "ftp").string(), "bench", "bench-pw"});
    Peer web(peerScript("https_peer.py"), {(base / "web").string()});
    // Has to follow the start of the HTTPS peer: this program does not create the `files` folder
    // itself.
    fs::copy_file(base / "local" / "big.bin", base / "web" / "files" / "big.bin");
    // Names the peer's own CA, the one curl gets through --cacert. File and variable are both in
    // place before the library is loaded.
    std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "web" / "ca.pem").string() << "\r\n";
    ::setenv("ZQ_NETXFER_INI", (base / "netxfer.ini").c_str(), 1);
    std::ofstream(base / "netrc") << "machine 127.0.0.1 login bench password bench-pw\n";

    const fs::path bin = fs::path(ZQ_BINARY_DIR) / "bin";
    Library ser = ZQX06900AA(bin, kSerlink);
    Library net = ZQX06900AA(bin, kNetxfer);
    if (!ser.loaded() || !net.loaded()) {
        std::fprintf(stderr, "%s %s\n", ser.error().c_str(), net.error().c_str());
        return 1;
    }
    auto ok = [&](std::string_view w, std::initializer_list<Arg> a) { return call(net, w, a).value == 1; };
    // The copy runs on after the starting call returns, so its end is polled for. The 2 ms
    // interval bounds what the waiting adds: about 2% of a copy of 100 ms.
    auto done = [&] { return waitForCompletion(ser, {.timeout = std::chrono::minutes(5), .interval = std::chrono::milliseconds(2)}) == kTransferred; };
    ok("ZQX06900BN", {128, (base / "bench.log").string(), 0});
    ok("ZQX06900BP", {128, "bench"});
    ok("ZQX06900BQ", {128, "bench-pw"});
    ok("ZQX06900BR", {128, ftp.host()});
    const std::string local = (base / "local" / "big.bin").string(), back = (base / "local" / "back.bin").string();
    const std::string ftpUrl = "ftp://" + ftp.host() + "/";
    const std::string netrc = (base / "netrc").string();

    std::printf("100 MB over loopback (best of three)\n");
    // The wait is entered only if the copy started. The two programs upload under different names,
    // so neither overwrites the other's file.
    report("FTP upload",
           seconds([&] { return ok("ZQX06900BY", {128, local, "up.bin"}) && done(); }),
           seconds([&] { return curl({"--netrc-file", netrc, "-P", "-", "-T", local, ftpUrl + "curl-up.bin"}); }));
    // Measured once and used in both reports below: against plain curl for information, and
    // against curl with a sync for the verdict.
    const double ftpDown = seconds([&] { return ok("ZQX06900BX", {128, "big.bin", back}) && done(); });
    report("FTP download", ftpDown,
           seconds([&] { return curl({"--netrc-file", netrc, "-P", "-", "-o", back, ftpUrl + "big.bin"}); }), false);
    // The sync is inside the timed function, so curl also pays for getting its file to disk.
    report("FTP download vs curl+sync", ftpDown, seconds([&] {
               return curl({"--netrc-file", netrc, "-P", "-", "-o", back, ftpUrl + "big.bin"}) && syncFile(back);
           }));

    // The same handle is pointed at the HTTPS peer only now that the FTP copies are done.
    ok("ZQX06900CV", {128, web.host()});
    const std::string webUrl = "https://" + web.host() + "/files/";
    const std::string ca = (base / "web" / "ca.pem").string();
    // The server's reply to the upload is thrown away so that it does not mix with the results.
    report("HTTPS upload",
           seconds([&] { return ok("ZQX06900DR", {128, local, "/files/up.bin"}) && done(); }),
           seconds([&] { return curl({"--cacert", ca, "-o", "/dev/null", "-T", local, webUrl + "curl-up.bin"}); }));
    const double webDown = seconds([&] { return ok("ZQX06900CU", {128, back, "/files/big.bin"}) && done(); });
    report("HTTPS download", webDown, seconds([&] { return curl({"--cacert", ca, "-o", back, webUrl + "big.bin"}); }),
           false);
    report("HTTPS download vs curl+sync", webDown,
           seconds([&] { return curl({"--cacert", ca, "-o", back, webUrl + "big.bin"}) && syncFile(back); }));

    call(net, "ZQX06900BO", {128, 0});
    // With an error code a failed clean-up does not throw, so it cannot spoil a finished run.
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}
