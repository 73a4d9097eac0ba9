// cms1500_bench: formats every claim of a 10,000-claim carrier batch (3
// service lines each) into its CMS-1500 form lines, then compiles the
// batch's print image (qdb280 rows and the .tcf); the same for a batch of
// 1,000 claims in the same data directory. Prints claims/s of each and the
// ratio of the time per claim of the large batch to that of the small one
// (1.0 is linear). Targets: formatting at least 5,000 claims/s, compile at
// least 1,000 claims/s, linear.
//
//   cms1500_bench [--claims N] [--small N] [--dir FOLDER] [--keep]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/carrier_fill.hpp"
#include "claims/tables.hpp"
#include "database/filecheck.hpp"
#include "forms/cms1500.hpp"
#include "forms/print_image.hpp"
#include "platform/dbf.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using namespace zq;
using namespace zq::bench;

namespace {

const std::string kCarrier = "I0000123";

struct Timing {
    double format = 0, compile = 0;
    long claims = 0, lines = 0;
    bool ok = true;
};

Timing run(platform::Session& s, const fs::path& dir, const std::string& batch) {
    Timing t;
    const std::string options = shell::SettingsStrings::defaults().ihcfaini;
    // Formatting: the 60 form lines of every claim, the tables open once.
    auto t0 = std::chrono::steady_clock::now();
    {
        forms::FormTables ft(s, true);
        std::vector<std::string> invoices;
        claims::scanPrefix(ft.get("qdb220"), "QDB22A", kCarrier + batch, [&](platform::Table& r) {
            invoices.push_back(r.str("QDB22A").substr(20, 10));
            return true;
        });
        for (const std::string& inv : invoices) {
            const forms::FormClaim c = forms::claimOf(ft, batch, kCarrier, inv, "?");
            const std::vector<std::string> lines = forms::formLines(ft, c, options, "");
            if (!lines[43].empty()) ++t.claims;
        }
    }
    auto t1 = std::chrono::steady_clock::now();
    t.format = seconds(t0, t1);
    // The compile and the data file.
    forms::PrintImageCall c;
    c.provider = "P0000001";
    c.batch = batch;
    c.carrier = kCarrier;
    c.baseDir = dir.string();
    c.dataDir = dir;
    c.dataFile = dir / (batch + ".tcf");
    c.options = options;
    c.quiet = true;
    c.bulk = true;
    auto t2 = std::chrono::steady_clock::now();
    const forms::PrintImageResult r = forms::CTLD10701(s, c);
    auto t3 = std::chrono::steady_clock::now();
    if (r.fileLines == 0) {
        std::fprintf(stderr, "compile failed: %s\n", r.result.c_str());
        t.ok = false;
    }
    t.lines = r.fileLines;
    t.compile = seconds(t2, t3);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    long large = 10000, small = 1000;
    fs::path dir;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--claims" && i + 1 < argc) large = std::atol(argv[++i]);
        else if (a == "--small" && i + 1 < argc) small = std::atol(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr, "usage: cms1500_bench [--claims N] [--small N] [--dir FOLDER] [--keep]\n");
            return 2;
        }
    }
    if (dir.empty()) dir = fs::temp_directory_path() / ("cms1500-bench-" + std::to_string(::getpid()));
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
    std::printf("cms1500_bench: filling %s with %ld + %ld claims of 3 lines ...\n", dir.c_str(), large, small);
    std::fflush(stdout);
    s.sw.exclusive = true;
    fillBatches(s, {{"PB0000000001", large, 1}, {"PB0000000002", small, large + 1}}, 'H');
    s.sw.exclusive = false;
    s.areas().closeAll();

    const Timing big = run(s, dir, "PB0000000001");
    const Timing little = run(s, dir, "PB0000000002");
    if (!big.ok || !little.ok) return 1;
    auto line = [](const char* what, long n, double secs) {
        std::printf("  %-10s %7ld claims: %7.2f s  %9.0f claims/s\n", what, n, secs, static_cast<double>(n) / secs);
    };
    line("format", large, big.format);
    line("compile", large, big.compile);
    line("format", small, little.format);
    line("compile", small, little.compile);
    const double fr = (big.format / static_cast<double>(large)) / (little.format / static_cast<double>(small));
    const double cr = (big.compile / static_cast<double>(large)) / (little.compile / static_cast<double>(small));
    std::printf("  time per claim, %ld vs %ld claims: format %.2f, compile %.2f (1.0 is linear)\n", large, small, fr, cr);
    std::printf("  print image: %ld lines (%ld claims of 66)\n", big.lines, big.lines / 66);
    const std::string at = figure(double(large), "") + " claims";
    rateVerdict("CMS-1500 form lines, " + at, large / big.format, "claims/s", 5000, "the form is the system's own");
    rateVerdict("CMS-1500 print image compile, " + at, large / big.compile, "claims/s", 1000,
                "the print image is the system's own");
    for (const auto& [what, ratio, lt, st] : {std::tuple{"CMS-1500 form lines", fr, big.format, little.format},
                                              std::tuple{"CMS-1500 print image compile", cr, big.compile, little.compile}})
        verdict(std::string(what) + ", time per claim at " + at, figure(lt / double(large) * 1e6, "us", 1),
                "the same at " + figure(double(small), "") + " claims (" + figure(st / double(small) * 1e6, "us", 1) + ")",
                ratio, Cmp::AtMost, 1.1);
    if (!keep) fs::remove_all(dir);
    return 0;
}
