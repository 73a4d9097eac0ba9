// x12scan_bench: the scan of a folder holding an 837 and an 835 of n claims
// of three lines each, for n = 10,000 and 100,000: rows written per second,
// the ratio of the two times (10 when the scan is linear), and the time of
// a second scan of the same folder, which adds nothing.
#include <cstdio>
#include <filesystem>

#include "bench/bench_util.hpp"
#include "x12tm/scan.hpp"
#include "x12tm/tables.hpp"
#include "x12tm/tests/fixtures.hpp"

namespace fs = std::filesystem;
using namespace zq;

namespace {

// Sets of at most 5,000 claims, as senders cut them.
std::string file(bool remit, int claims) {
    std::vector<fx::Segs> sets;
    int control = 1;
    for (int first = 1; first <= claims; first += 5000, ++control) {
        char c[8];
        std::snprintf(c, sizeof c, "%04d", control);
        sets.push_back(remit ? fxtm::set835(first, std::min(5000, claims - first + 1), c)
                             : fxtm::set837(first, std::min(5000, claims - first + 1), c));
    }
    return fxtm::file({fx::interchange(1, sets)});
}

struct Timing {
    double first = 0, second = 0;
    long rows = 0, duplicates = 0;
};

Timing run(const fs::path& root, int claims) {
    const fs::path data = root / ("n" + std::to_string(claims));
    fs::remove_all(data);
    fs::create_directories(data / "in");
    fxtm::write(data / "in" / "claims.837", file(false, claims));
    fxtm::write(data / "in" / "remit.835", file(true, claims));
    platform::Session s(data, data);
    auto scan = [&] {
        x12tm::FileList list;
        if (!x12tm::CTL44900D(s, list)) throw std::runtime_error("tables not made");
        x12tm::CTL44900A(s, list, (data / "in").string() + "\\", "*.*");
        return x12tm::CTL44900C(s, list, (data / "in").string(), "\\");
    };
    Timing t;
    auto t0 = std::chrono::steady_clock::now();
    const x12tm::ScanReport r1 = scan();
    t.first = bench::since(t0);
    t.rows = r1.rows();
    t0 = std::chrono::steady_clock::now();
    const x12tm::ScanReport r2 = scan();
    t.second = bench::since(t0);
    t.duplicates = r2.duplicates;
    if (r2.rows() != 0) std::printf("  the second scan added %ld rows!\n", r2.rows());
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "x12scan_bench";
    fs::create_directories(root);
    const Timing small = run(root, 10000);
    std::printf("10,000 claims: %ld rows in %.2f s = %.0f rows/s; second scan %.2f s (%ld claims on file)\n",
                small.rows, small.first, small.rows / small.first, small.second, small.duplicates);
    const Timing large = run(root, 100000);
    std::printf("100,000 claims: %ld rows in %.2f s = %.0f rows/s; second scan %.2f s (%ld claims on file)\n",
                large.rows, large.first, large.rows / large.first, large.second, large.duplicates);
    std::printf("ratio 100,000 / 10,000: %.2f (10 = linear)\n", large.first / small.first);
    zq::bench::linearVerdict("folder scan", 10000, small.first, 100000, large.first);
    fs::remove_all(root);
    return 0;
}
