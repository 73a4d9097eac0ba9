// x12compile_bench: compiles a carrier batch of 100,000 claims (3 service
// lines each) to one X12 837 with the compile head, as a translator run
// does (silent run mode, one call), and a batch of 10,000 claims in the
// same data directory; prints claims/s, MB/s and the ratio of the time per
// claim of the large batch to that of the small one (1.0 is linear).
//
//   x12compile_bench [--claims N] [--small N] [--dir FOLDER] [--keep] [--directory N]
//
// Then the small batch alone in a data directory of its own, and the same
// batch in a data directory of N claims (1,000,000 unless --directory;
// 0 leaves this out): the compile must cost what its batch costs, not what
// the directory holds (target: within 1.3x), and write the same bytes.
//
// The data directory is made fresh and filled directly in the tables:
// providers, a carrier with its contract, patients (every fourth a
// dependent), coverages, enrollments, invoices with diagnoses and lines,
// and the batch rows (batch, batch-carrier, batch-claim and batch-line
// rows). Target: at least 20,000 claims/s and linear scaling, counted on
// the claims the compile wrote (the CLM segments of its file).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/carrier_fill.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"
#include "x12out/control.hpp"
#include "x12out/generator.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using namespace zq;
using namespace zq::bench;

namespace {

struct Result {
    double secs = 0;
    uintmax_t bytes = 0;
    long claims = 0;   // CLM segments in the file written
    bool ok = true;
};

// The claims an interchange holds: its CLM segments, with the element
// separator and segment terminator its ISA gives (characters 4 and 106).
long countClaims(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string x12((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (x12.size() < 106 || !x12.starts_with("ISA")) return 0;
    const char element = x12[3];
    const char terminator = x12[105];
    const std::string tag = std::string("CLM") + element;
    long n = 0;
    size_t start = 0;
    while (start < x12.size()) {
        size_t end = x12.find(terminator, start);
        if (end == std::string::npos) end = x12.size();
        size_t from = x12.find_first_not_of("\r\n", start);
        if (from != std::string::npos && from < end && x12.compare(from, tag.size(), tag) == 0) ++n;
        start = end + 1;
    }
    return n;
}

Result compile(platform::Session& s, const fs::path& dir, const std::string& batch, const std::string& outFile) {
    x12out::HeadCall h;
    h.provider = "P0000001";
    h.batch = batch;
    h.carrier = "I0000123";
    h.baseDir = dir.string();
    h.dataDir = dir;
    h.ix12ini = shell::SettingsStrings::defaults().ix12ini;
    h.runMode = 2;
    h.option = 1;
    h.outFile = outFile;
    // One date and time for every compile, so that outputs compare.
    h.today = platform::Date::fromYMD(2025, 3, 4);
    h.hhmm = "0915";
    Result r;
    h.failed = [&](const std::string& why) {
        std::fprintf(stderr, "compile failed: %s\n", why.c_str());
        r.ok = false;
    };
    auto t0 = std::chrono::steady_clock::now();
    x12out::CTLD21300(s, h);
    auto t1 = std::chrono::steady_clock::now();
    r.secs = seconds(t0, t1);
    std::error_code ec;
    r.bytes = fs::file_size(dir / outFile, ec);
    r.claims = countClaims(dir / outFile);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    long large = 100000, small = 10000, directory = 1000000;
    fs::path dir;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--claims" && i + 1 < argc) large = std::atol(argv[++i]);
        else if (a == "--small" && i + 1 < argc) small = std::atol(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--keep") keep = true;
        else if (a == "--directory" && i + 1 < argc) directory = std::atol(argv[++i]);
        else {
            std::fprintf(stderr, "usage: x12compile_bench [--claims N] [--small N] [--dir FOLDER] [--keep] [--directory N]\n");
            return 2;
        }
    }
    if (dir.empty()) dir = fs::temp_directory_path() / ("x12compile-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    platform::Session s(dir, dir);
    s.sw.deletedHidden = true;
    s.sw.century = true;
    s.sw.epoch = 2001;
    if (!database::createDataDirectory(s, dir, "ZQK4M520", "")) {
        std::fprintf(stderr, "the data directory could not be made\n");
        return 1;
    }
    platform::writeFileAtomic(dir / "zq.cfg", x12out::generatedConfiguration(1, 2, x12out::kVersion5010, false,
                                                                            "03/04/25", "09:15:00"));
    std::printf("x12compile_bench: filling %s with %ld + %ld claims of 3 lines ...\n", dir.c_str(), large, small);
    std::fflush(stdout);
    auto f0 = std::chrono::steady_clock::now();
    s.sw.exclusive = true;
    fillBatches(s, {{"PB0000000001", large, 1}, {"PB0000000002", small, large + 1}}, 'J');
    s.sw.exclusive = false;
    s.areas().closeAll();
    std::printf("  filled in %.1f s\n", seconds(f0, std::chrono::steady_clock::now()));

    Result r1 = compile(s, dir, "PB0000000002", "small.x12");
    Result r2 = compile(s, dir, "PB0000000001", "large.x12");
    if (!r1.ok || !r2.ok) return 1;
    // The rates count the claims written (CLM segments), not those asked for.
    const double perSmall = r1.secs / static_cast<double>(std::max(r1.claims, 1L));
    const double perLarge = r2.secs / static_cast<double>(std::max(r2.claims, 1L));
    auto line = [](long asked, const Result& r) {
        std::printf("  %7ld claims written of %ld: %7.2f s  %9.0f claims/s  %6.1f MB/s  (%.1f MB)\n", r.claims, asked,
                    r.secs, static_cast<double>(r.claims) / r.secs, static_cast<double>(r.bytes) / 1e6 / r.secs,
                    static_cast<double>(r.bytes) / 1e6);
    };
    line(small, r1);
    line(large, r2);
    const bool complete = r1.claims == small && r2.claims == large;
    if (!complete) std::printf("  the compile wrote fewer or more claims than the batches hold\n");
    std::printf("  time per claim, %ld vs %ld claims: ratio %.2f (1.00 is linear)\n", r2.claims, r1.claims,
                perLarge / perSmall);
    std::printf("  target: >= 20000 claims/s and linear scaling: %s\n",
                complete && static_cast<double>(r2.claims) / r2.secs >= 20000 && perLarge / perSmall < 1.25
                    ? "met"
                    : "NOT met");
    verdict("837 compile, " + figure(double(large), "") + " claims", figure(static_cast<double>(r2.claims) / r2.secs, "claims/s"),
            "limit 20,000 claims/s (no peer: the compile is the system's own)" +
                std::string(complete ? "" : "; the compile wrote fewer or more claims than asked"),
            static_cast<double>(r2.claims) / r2.secs / 20000, Cmp::AtLeast, 1.0, complete);
    verdict("837 compile, time per claim at " + figure(double(large), "") + " claims", figure(perLarge * 1e6, "us", 2),
            "the same at " + figure(double(small), "") + " (" + figure(perSmall * 1e6, "us", 2) + ")", perLarge / perSmall,
            Cmp::AtMost, 1.25, complete);
    if (!keep) fs::remove_all(dir);
    if (directory > small) {
        // The same batch, alone and among `directory` claims: both data
        // directories filled first (and written out), then compiled in
        // turn, the best of three each.
        const long sizes[2] = {small, directory};
        fs::path dirs[2];
        std::vector<std::unique_ptr<platform::Session>> sessions;
        for (int k = 0; k < 2; ++k) {
            const fs::path d = dir.string() + (k == 0 ? "-alone" : "-among");
            dirs[k] = d;
            fs::remove_all(d);
            fs::create_directories(d);
            sessions.push_back(std::make_unique<platform::Session>(d, d));
            platform::Session& ds = *sessions.back();
            ds.sw.deletedHidden = true;
            ds.sw.century = true;
            ds.sw.epoch = 2001;
            if (!database::createDataDirectory(ds, d, "ZQK4M520", "")) return 1;
            platform::writeFileAtomic(d / "zq.cfg", x12out::generatedConfiguration(1, 2, x12out::kVersion5010, false,
                                                                                  "03/04/25", "09:15:00"));
            std::printf("  a data directory of %ld claims ...\n", sizes[k]);
            std::fflush(stdout);
            auto g0 = std::chrono::steady_clock::now();
            ds.sw.exclusive = true;
            std::vector<Batch> fill = {{"PB0000000003", small, 1}};
            if (k == 1) fill.push_back({"PB0000000004", directory - small, small + 1});
            fillBatches(ds, fill, 'J');
            ds.sw.exclusive = false;
            ds.areas().closeAll();
            std::printf("    filled in %.1f s\n", seconds(g0, std::chrono::steady_clock::now()));
        }
        ::sync();
        double best[2] = {1e9, 1e9};
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < 2; ++k) {
                Result r = compile(*sessions[static_cast<size_t>(k)], dirs[k], "PB0000000003", "same.x12");
                if (!r.ok) return 1;
                best[k] = std::min(best[k], r.secs);
            }
        }
        const bool same = platform::readFile(dirs[0] / "same.x12") == platform::readFile(dirs[1] / "same.x12");
        if (!keep) {
            for (const fs::path& d : dirs) fs::remove_all(d);
        }
        const double ratio = best[1] / best[0];
        std::printf("  %ld claims among %ld: %.2f s; alone: %.2f s; ratio %.2f (target <= 1.3: %s); output %s\n", small,
                    directory, best[1], best[0], ratio, ratio <= 1.3 ? "met" : "NOT met", same ? "the same" : "DIFFERS");
        verdict("837 compile of " + figure(double(small), "") + " claims among " + figure(double(directory), ""),
                figure(best[1], "s", 2), "the same batch alone (" + figure(best[0], "s", 2) + ")" +
                                             (same ? "" : "; the output DIFFERS"),
                ratio, Cmp::AtMost, 1.3, same);
    }
    return 0;
}
