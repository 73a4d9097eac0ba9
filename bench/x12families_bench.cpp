// x12families_bench: compiles one carrier batch of 100,000 claims (3
// service lines each, every invoice with a services review row) as an X12
// 837, 278 and 834 with the compile head (silent, one call), and a batch of
// 10,000 claims as each; prints claims/s per family, the ratio of the 278
// and 834 rates to the 837's (target >= 0.80) and the ratio of the time
// per claim of the large batch to that of the small one (1.0 is linear).
//
//   x12families_bench [--claims N] [--small N] [--dir FOLDER] [--keep]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/carrier_fill.hpp"
#include "database/filecheck.hpp"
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

// The count comes from the finished file, so a compile that drops or doubles claims shows up as a
// mismatch with the batch size. ok starts true and only the failure callback in compile clears it.
struct Result {
    double secs = 0;
    long claims = 0;   // the claim segments in the file written
    bool ok = true;
};

// Segments of the file that begin with `tag` + the element separator.
long countSegments(const fs::path& file, const std::string& tag) {
    // The whole file is read into memory, after the clock has stopped, so the size of the output
    // does not weigh on the measured time.
    std::ifstream in(file, std::ios::binary);
    const std::string x12((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An ISA segment has a fixed length: the character at index 3 is the element separator and the
    // one at index 105 the segment terminator. A missing or shorter file gives 0, which main then
    // reports as a wrong number of claims.
    if (x12.size() < 106 || !x12.starts_with("ISA")) return 0;
    // The separator is part of the match, so that a longer segment name beginning with the same
    // letters does not count.
    const std::string start = tag + x12[3];
    const char terminator = x12[105];
    long n = 0;
    for (size_t at = 0; at < x12.size();) {
        size_t end = x12.find(terminator, at);
        if (end == std::string::npos) end = x12.size();
        // Line breaks after a terminator are skipped before the tag is compared. The test from <
        // end keeps an empty segment from matching the tag of the segment after it, which would
        // count that one twice.
        const size_t from = x12.find_first_not_of("\r\n", at);
        if (from != std::string::npos && from < end && x12.compare(from, start.size(), start) == 0) ++n;
        at = end + 1;
    }
    return n;
}

// Compiles one batch as the given transaction and counts its claims. Both batches of a transaction
// get the same output name, such as out278.x12, so the count has to be taken here, before the next
// compile uses that name.
Result compile(platform::Session& s, const fs::path& dir, int transaction, const std::string& batch) {
    x12out::HeadCall h;
    h.family = &x12out::family(transaction);
    h.provider = "P0000001";
    h.batch = batch;
    h.carrier = "I0000123";
    h.baseDir = dir.string();
    h.dataDir = dir;
    h.ix12ini = shell::SettingsStrings::defaults().ix12ini;
    h.runMode = 2;
    h.option = 1;
    h.outFile = "out" + std::to_string(transaction) + ".x12";
    // Date and time are fixed, so the clock of the machine does not enter the call.
    h.today = platform::Date::fromYMD(2025, 3, 4);
    h.hhmm = "0915";
    Result r;
    // The callback holds r by reference and may only be called while this function runs.
    h.failed = [&](const std::string& why) {
        std::fprintf(stderr, "compile failed: %s\n", why.c_str());
        r.ok = false;
    };
    const auto t0 = std::chrono::steady_clock::now();
    x12out::CTLD21300(s, h);
    r.secs = seconds(t0, std::chrono::steady_clock::now());
    // Each set marks a claim with another segment, so the tag follows the transaction: TRN for the
    // 278, INS for the 834 and CLM for the 837.
    const char* tag = transaction == 278 ? "TRN" : transaction == 834 ? "INS" : "CLM";
    r.claims = countSegments(dir / h.outFile, tag);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    long large = 100000, small = 10000;
    fs::path dir;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--claims" && i + 1 < argc) large = std::atol(argv[++i]);
        else if (a == "--small" && i + 1 < argc) small = std::atol(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr, "usage: x12families_bench [--claims N] [--small N] [--dir FOLDER] [--keep]\n");
            return 2;
        }
    }
    if (dir.empty()) dir = fs::temp_directory_path() / ("x12families-bench-" + std::to_string(::getpid()));
    // The folder is emptied first, even one given with --dir, so nothing that must be kept may be
    // in it.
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
    // The generated 5010 sections of the three sets.
    const std::string cfg = x12out::generatedConfiguration(1, 2, x12out::kVersion5010, false, "03/04/25", "09:15:00") +
                            x12out::generatedConfiguration(7, 0, x12out::kVersion5010, false, "03/04/25", "09:15:00") +
                            x12out::generatedConfiguration(9, 0, x12out::kVersion5010, false, "03/04/25", "09:15:00");
    platform::writeFileAtomic(dir / "zq.cfg", cfg);
    std::printf("x12families_bench: filling %s with %ld + %ld claims of 3 lines ...\n", dir.c_str(), large, small);
    std::fflush(stdout);
    const auto f0 = std::chrono::steady_clock::now();
    // Exclusive use covers the fill alone. It is switched off and the areas are closed before the
    // first compile.
    s.sw.exclusive = true;
    // The small batch starts at large + 1, by default 100001, so that its claims follow those of
    // the large one instead of overlapping them.
    fillBatches(s, {{"PB0000000001", large, 1}, {"PB0000000002", small, large + 1}}, 'J', true);
    s.sw.exclusive = false;
    s.areas().closeAll();
    std::printf("  filled in %.1f s\n", seconds(f0, std::chrono::steady_clock::now()));

    double rate837 = 0;
    bool met = true;
    // The 837 has to come first: its rate is stored in rate837 and the 278 and 834 are divided by
    // it.
    for (int transaction : {837, 278, 834}) {
        const Result r1 = compile(s, dir, transaction, "PB0000000002");
        const Result r2 = compile(s, dir, transaction, "PB0000000001");
        if (!r1.ok || !r2.ok) return 1;
        const double rate = static_cast<double>(r2.claims) / r2.secs;
        // Time per claim of the large batch over that of the small one. With 10,000 claims in 0.5
        // s (50 us each) and 100,000 in 6 s (60 us each) it gives 1.20, within the limit of 1.25.
        // The lower bound of 1 avoids a division by zero when no claim was written.
        const double linear = (r2.secs / static_cast<double>(std::max(r2.claims, 1L))) /
                              (r1.secs / static_cast<double>(std::max(r1.claims, 1L)));
        if (transaction == 837) rate837 = rate;
        const double ratio = rate837 > 0 ? rate / rate837 : 0;
        std::printf("  X12 %d: %ld of %ld claims in %.2f s, %9.0f claims/s; %ld of %ld in %.2f s; "
                    "linearity %.2f; to the 837 %.2f\n",
                    transaction, r2.claims, large, r2.secs, rate, r1.claims, small, r1.secs, linear, ratio);
        // A wrong count misses the target whatever the speed, since a compile that skips claims
        // would look fast.
        if (r2.claims != large || r1.claims != small) {
            std::printf("  the X12 %d compile wrote fewer or more claims than the batch holds\n", transaction);
            met = false;
        }
        // The 837 is the yardstick here, so its own linearity goes to its verdict below but does
        // not change met.
        if (transaction != 837 && (ratio < 0.8 || linear > 1.25)) met = false;
        const bool whole = r2.claims == large && r1.claims == small;
        if (transaction != 837)
            verdict("X12 " + std::to_string(transaction) + " compile, " + figure(double(large), "") + " claims",
                    figure(rate, "claims/s"), "the 837 compile of the same claims (" + figure(rate837, "claims/s") + ")",
                    ratio, Cmp::AtLeast, 0.8, whole && rate837 > 0);
        verdict("X12 " + std::to_string(transaction) + " compile, time per claim at " + figure(double(large), ""),
                figure(r2.secs / double(std::max(r2.claims, 1L)) * 1e6, "us", 2),
                "the same at " + figure(double(small), "") + " (" + figure(r1.secs / double(std::max(r1.claims, 1L)) * 1e6, "us", 2) + ")",
                linear, Cmp::AtMost, 1.25, whole);
    }
    std::printf("  target: 278 and 834 >= 0.80 of the 837's claims/s, linear: %s\n", met ? "met" : "NOT met");
    if (!keep) fs::remove_all(dir);
    // A missed target still ends with 0; 1 means that the set-up or a compile failed, and 2 a
    // wrong option.
    return 0;
}
