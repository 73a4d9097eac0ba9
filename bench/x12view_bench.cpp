// x12view_bench: the X12 viewer's batch paths.
//
//   x12view_bench [--mb N] [--dir FOLDER] [--keep]
//
// 1. Formats a file of N MB (100 by default) whose sets only the raw view
//    renders (850 purchase orders) as plain text (viewer mode 100) and loads
//    the same file with the loader alone; prints both rates and the ratio.
//    Target: the formatting at least 50% of the loader's MB/s.
// 2. Walks the selection loop of a one-interchange file of 1,000 and of
//    10,000 small 837 sets, each set handed to a viewer that does nothing;
//    prints the best of five CPU times and their ratio. Target: 10 times the sets in at most
//    11 times the time.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/verdict.hpp"
#include "platform/session.hpp"
#include "x12in/loader.hpp"
#include "x12in/viewer.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string num9(long n) {
    std::string s = std::to_string(n);
    return std::string(9 - s.size(), '0') + s;
}

std::string isa(long control) {
    return "ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*RECEIVER       *230101*1200*^*00501*" +
           num9(control) + "*0*P*:~\n";
}

// About `mb` megabytes of 850 sets of 1,000 lines each.
void writePurchaseOrders(const fs::path& file, std::size_t mb) {
    std::ofstream out(file, std::ios::binary);
    std::string buf = isa(1) + "GS*PO*SENDER*RECEIVER*20230101*1200*1*X*005010~\n";
    std::size_t written = 0;
    long sets = 0;
    while (written + buf.size() < mb * 1000000) {
        ++sets;
        const std::string ctl = std::to_string(sets);
        buf += "ST*850*" + ctl + "~\nBEG*00*SA*PO" + ctl + "**20230101~\n";
        for (int l = 1; l <= 1000; ++l)
            buf += "PO1*" + std::to_string(l) + "*12*EA*9.95**VP*ITEM" + std::to_string(l) + "*UP*0123456789~\n";
        buf += "SE*1003*" + ctl + "~\n";
        if (buf.size() > (1u << 20)) {
            out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
            written += buf.size();
            buf.clear();
        }
    }
    buf += "GE*" + std::to_string(sets) + "*1~\nIEA*1*000000001~\n";
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

void writeSets(const fs::path& file, long sets) {
    std::ofstream out(file, std::ios::binary);
    std::string buf = isa(1) + "GS*HC*SENDER*RECEIVER*20230101*1200*1*X*005010X222A1~\n";
    for (long k = 1; k <= sets; ++k) {
        const std::string c = std::to_string(k);
        buf += "ST*837*" + c + "*005010X222A1~BHT*0019*00*" + c + "*20230101*1200*CH~NM1*41*2*SUB*****46*S1~"
               "HL*1**20*1~NM1*85*2*BILLING*****XX*1234567893~HL*2*1*22*0~SBR*P*18*******CI~"
               "NM1*IL*1*DOE*JOHN****MI*M" + c + "~CLM*C" + c + "*100***11:B:1*Y*A*Y*Y~LX*1~"
               "SV1*HC:99213*100*UN*1***1~SE*12*" + c + "~\n";
    }
    buf += "GE*" + std::to_string(sets) + "*1~\nIEA*1*000000001~\n";
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU time of this process: short runs on a busy machine are timed by what
// they used, not by how long they waited for a processor.
double cpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Pushes the file's bytes and the previous run's structures out of the
// processor caches: a user opens a file once, so each timed run starts as a
// first open does instead of finding the last run's data still cached (which
// only a file small enough to fit in the caches would).
void coolCaches() {
    static std::vector<char> scratch(64u << 20);
    for (std::size_t i = 0; i < scratch.size(); i += 64) scratch[i] = static_cast<char>(scratch[i] + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t mb = 100;
    fs::path dir = fs::temp_directory_path() / "zq_x12view_bench";
    bool keep = false;
    bool walkOnly = false;   // leave out the formatting (for profiling the walk)
    long onlySets = 0;       // walk only a file of this many sets
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mb") && i + 1 < argc) mb = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!std::strcmp(argv[i], "--walk-only")) walkOnly = true;
        else if (!std::strcmp(argv[i], "--sets") && i + 1 < argc) walkOnly = true, onlySets = std::strtol(argv[++i], nullptr, 10);
    }
    fs::create_directories(dir);
    zq::platform::Session s(dir, dir);

    // 1. Formatting beside the loader.
    if (!walkOnly) {
    const fs::path big = dir / "PO850.X12";
    writePurchaseOrders(big, mb);
    const double size = static_cast<double>(fs::file_size(big)) / 1e6;
    auto t0 = Clock::now();
    {
        zq::x12in::LoadResult r = zq::x12in::loadFile(big);
        if (!r.x12) return std::fprintf(stderr, "load failed\n"), 1;
    }
    auto t1 = Clock::now();
    zq::x12in::ViewerResult f = zq::x12in::CTLD39400(s, {.file = big.string(), .mode = 100});
    auto t2 = Clock::now();
    if (f.failed || f.text.empty()) return std::fprintf(stderr, "format failed\n"), 1;
    const double load = size / seconds(t0, t1), format = size / seconds(t1, t2);
    std::printf("file %.1f MB: loader %.1f MB/s, formatted text %.1f MB/s (%.1f MB of text)\n", size, load, format,
                static_cast<double>(f.text.size()) / 1e6);
    std::printf("formatting / loader: %.2f (target >= 0.50)\n", format / load);
    zq::bench::verdict("837 formatted as text, " + zq::bench::figure(size, "MB", 1), zq::bench::figure(format, "MB/s", 1),
                       "the loader on the same file (" + zq::bench::figure(load, "MB/s", 1) + ")", format / load,
                       zq::bench::Cmp::AtLeast, 0.5);
    f = {};
    }

    // 2. The selection loop over many sets.
    zq::x12in::SetViewers viewers = zq::x12in::SetViewers::standard();
    long calls = 0;
    viewers.entry("837")->view = [&calls](zq::x12in::SetView&) {
        ++calls;
        return std::string();
    };
    double times[2] = {0, 0}, loads[2] = {0, 0};
    const long counts[2] = {1000, 10000};
    for (int k = 0; k < 2; ++k) {
        if (onlySets && counts[k] != onlySets) continue;
        const fs::path file = dir / ("SETS" + std::to_string(counts[k]) + ".X12");
        writeSets(file, counts[k]);
        // The best of five runs in CPU time: the times are short enough for
        // noise to matter. The loader's share is timed on its own as well.
        times[k] = loads[k] = 1e9;
        for (int run = 0; run < 5; ++run) {
            calls = 0;
            coolCaches();
            const double a = cpu();
            zq::x12in::CTLD39400(
                s, {.file = file.string(), .mode = 109, .params = {"ODBC", file.string(), "", "", "B"}}, &viewers);
            const double b = cpu();
            coolCaches();
            const double b2 = cpu();
            { zq::x12in::LoadResult r = zq::x12in::loadFile(file); }
            const double c = cpu();
            times[k] = std::min(times[k], b - a);
            loads[k] = std::min(loads[k], c - b2);
        }
        std::printf("%ld sets: %.4f s in all, %.4f s of it loading (%ld viewer calls)\n", counts[k], times[k],
                    loads[k], calls);
    }
    std::printf("10x the sets / time ratio: %.2f in all, %.2f for the walk without the load (target <= 11)\n",
                times[1] / times[0], (times[1] - loads[1]) / (times[0] - loads[0]));
    if (times[0] > 0 && times[0] < 1e9 && times[1] > 0 && times[1] < 1e9)
        zq::bench::linearVerdict("selection loop over sets (processor time)", counts[0], times[0], counts[1], times[1]);
    if (!keep) fs::remove_all(dir);
    return 0;
}
