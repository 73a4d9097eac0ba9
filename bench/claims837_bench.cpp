// claims837_bench: the 837 claim report text (the listing's batch mode 100:
// every claim's detail through the named fields) on synthetic 837s of
// 10,000 and 100,000 claims under one billing provider, and the
// de-identifier on a file of about 100 MB.
//
//   claims837_bench [--small N] [--large N] [--mb N] [--dir FOLDER] [--keep]
//
// Prints claims/s for both sizes and the ratio of their times (10 for a
// linear report), and MB/s of the de-identifier. Targets: at least 5,000
// claims/s, a ratio near 10, at least 50 MB/s.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/synthetic837.hpp"
#include "x12in/fields837.hpp"
#include "x12in/list837.hpp"
#include "x12in/loader.hpp"
#include "x12in/streamtools.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace zq::bench;
namespace {

using zq::bench::write837;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Loads the file and builds the mode 100 report; returns the report's
// seconds (the load is not counted).
double report(const fs::path& p, long claims, std::size_t& bytes) {
    zq::x12in::LoadResult r = zq::x12in::loadFile(p);
    if (!r.whole()) {
        std::fprintf(stderr, "load failed: %s\n", r.report().c_str());
        std::exit(1);
    }
    zq::x12in::ItemIndex index = zq::x12in::CTL39400C(r.segments, zq::x12in::ItemKind::Set);
    auto t0 = Clock::now();
    zq::x12in::Fields837 f(r.segments, index, zq::x12in::ItemKind::Set);
    std::string text = zq::x12in::listingReport(f, 100);
    auto t1 = Clock::now();
    if (f.itemCount() != claims) {
        std::fprintf(stderr, "expected %ld claims, found %d\n", claims, f.itemCount());
        std::exit(1);
    }
    bytes = text.size();
    return seconds(t0, t1);
}

}  // namespace

int main(int argc, char** argv) {
    long small = 10000, large = 100000, mb = 100;
    fs::path dir = fs::temp_directory_path() / ("claims837_bench_" + std::to_string(std::random_device{}()));
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--small") small = std::atol(next().c_str());
        else if (a == "--large") large = std::atol(next().c_str());
        else if (a == "--mb") mb = std::atol(next().c_str());
        else if (a == "--dir") dir = next();
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr, "usage: claims837_bench [--small N] [--large N] [--mb N] [--dir FOLDER] [--keep]\n");
            return 2;
        }
    }
    fs::create_directories(dir);
    const fs::path fs1 = dir / "small.837", fs2 = dir / "large.837", fs3 = dir / "big.837";
    write837(fs1, small, false);
    write837(fs2, large, false);
    std::size_t b1 = 0, b2 = 0;
    const double t1 = report(fs1, small, b1);
    const double t2 = report(fs2, large, b2);
    std::printf("837 report, mode 100 detail text\n");
    std::printf("  %8ld claims: %8.3f s  %10.0f claims/s  (%zu bytes of text)\n", small, t1, small / t1, b1);
    std::printf("  %8ld claims: %8.3f s  %10.0f claims/s  (%zu bytes of text)\n", large, t2, large / t2, b2);
    std::printf("  time ratio %.2f for %.0fx the claims (10 is linear)\n", t2 / t1, double(large) / double(small));
    rateVerdict("837 report, " + figure(double(large), "") + " claims", large / t2, "claims/s", 5000,
                "the report is the system's own");
    linearVerdict("837 report", small, t1, large, t2);

    // About `mb` MB: one claim with line breaks is some 420 bytes.
    write837(fs3, mb * 1024 * 1024 / 420, true);
    const double size = double(fs::file_size(fs3)) / (1024.0 * 1024.0);
    auto d0 = Clock::now();
    zq::x12in::Deidentified d = zq::x12in::CTLD49200A(fs3);
    auto d1 = Clock::now();
    if (!d.ok) {
        std::fprintf(stderr, "de-identifier failed: %s\n", d.error.c_str());
        return 1;
    }
    std::printf("De-identifier\n  %.1f MB in %.3f s: %.1f MB/s\n", size, seconds(d0, d1), size / seconds(d0, d1));
    rateVerdict("de-identifier, " + figure(size, "MB", 1), size / seconds(d0, d1), "MB/s", 50,
                "no other program de-identifies an 837 this way");
    if (!keep) fs::remove_all(dir);
    return 0;
}
