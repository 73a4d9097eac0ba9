// Basic conversion benchmark: imports and posts delimited claims of three
// lines each into an empty data directory, a small run and a run ten times
// larger (best of three and of two), and prints claims per second and the
// ratio of the two times.
//   convert_bench [claims] [folder] [--no-shared]   (claims of the larger run, default 100000)
//   convert_bench --once claims folder               (one run, for profiling)
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "conversion/bcu.hpp"
#include "bench/bench_util.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "platform/session.hpp"

using namespace zq;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace zq::bench;
namespace {

const char* kDefinition =
    "[CONFIG]\n"
    "SOURCETYPE=DELIMITED\n"
    "SOURCEFILE=claims.txt\n"
    "CARRIER=MULTIPLE\n"
    "CARRIERMODE=ADDX12\n"
    "[FIELDS]\n"
    "FIELD=1,PATNAME\nFIELD=2,PATDOBCCYYMMDD\nFIELD=3,PATSEX\nFIELD=4,PATADDR1\nFIELD=5,PATCITY\n"
    "FIELD=6,PATST\nFIELD=7,PATZIP\nFIELD=8,PATREL\nFIELD=9,INSID\nFIELD=10,CARRIERNAME\n"
    "FIELD=11,DX1\nFIELD=12,DX2\n"
    "FIELD=13,PROCODE1\nFIELD=14,PRODOSFMMDDCCYY1\nFIELD=15,PRODXLNK1\nFIELD=16,PROAMT1\nFIELD=17,PROUNIT1\n"
    "FIELD=18,PROCODE2\nFIELD=19,PRODOSFMMDDCCYY2\nFIELD=20,PRODXLNK2\nFIELD=21,PROAMT2\nFIELD=22,PROUNIT2\n"
    "FIELD=23,PROCODE3\nFIELD=24,PRODOSFMMDDCCYY3\nFIELD=25,PRODXLNK3\nFIELD=26,PROAMT3\nFIELD=27,PROUNIT3\n"
    "FIELD=28,PROMODA1\n"
    "[TABLES]\nPATSEX=M,1\nPATSEX=F,2\nPATREL=18,11\n";

void writeClaims(const fs::path& file, long claims) {
    static const char* carriers[] = {"ACME HEALTH", "BLUE RIVER", "STATE MEDICAID", "LIBERTY CARE", "NORTH MUTUAL"};
    static const char* codes[] = {"99213", "99214", "87880", "90460", "36415", "80053"};
    std::ofstream out(file, std::ios::binary);
    char line[512];
    for (long i = 1; i <= claims; ++i) {
        // every claim a new patient, as an office's claims mostly are
        const long patient = i;
        const int day = 1 + static_cast<int>(i % 2) * 14;
        int n = std::snprintf(
            line, sizeof line,
            "\"PATIENT%07ld, ALEX Q\",19%02ld%02ld%02ld,%s,\"%ld MAIN ST, APT 2\",SPRINGFIELD,IL,62704,18,W%09ld,%s,"
            "J069,R05,%s,01%02d2024,1,75.00,1,%s,01%02d2024,2,30.50,1.00,%s,01%02d2024,1,12.25,2,%s\r\n",
            patient, 40 + patient % 50, 1 + patient % 12, 1 + patient % 28, patient % 2 ? "M" : "F", patient,
            patient, carriers[patient % 5], codes[i % 6], day, codes[(i + 1) % 6], day, codes[(i + 2) % 6], day,
            i % 3 == 0 ? "25" : "");
        out.write(line, n);
    }
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One run into a fresh data directory: the seconds the conversion took
// (wall clock; `cpu` gets the processor seconds).
double runOnce(const fs::path& dir, long claims, bool bulk, long* posted, double* cpu = nullptr) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::Session s(dir, dir);
    if (!bench::makeConversionDirectory(s, dir)) return -1;
    std::ofstream(dir / "claims.bcu") << kDefinition;
    writeClaims(dir / "claims.txt", claims);
    conversion::BcuArgs a;
    a.systemId = "S0000001";
    a.providerId = "P0000001";
    a.display = 'C';
    a.loadList = {"claims"};
    a.bulk = bulk;
    auto t0 = Clock::now();
    const double c0 = cpuSeconds();
    conversion::BcuResult r = conversion::CTLD35800(s, a);
    double sec = std::chrono::duration<double>(Clock::now() - t0).count();
    if (cpu) *cpu = cpuSeconds() - c0;
    *posted = r.claimsPosted;
    return sec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string(argv[1]) == "--once") {  // one run, for profiling
        long posted = 0;
        double cpu = 0;
        double t = runOnce(argv[3], std::atol(argv[2]), true, &posted, &cpu);
        std::printf("%ld claims: %.2f s (processor time %.2f s)\n", posted, t, cpu);
        return 0;
    }
    const long large = argc > 1 ? std::atol(argv[1]) : 100000;
    const long small = std::max(1L, large / 10);
    fs::path base;
    bool own = false;
    if (argc > 2) {
        base = argv[2];
    } else {
        std::string t = (fs::temp_directory_path() / "zq-convert-bench.XXXXXX").string();
        if (!mkdtemp(t.data())) return 1;
        base = t;
        own = true;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("convert_bench: delimited claims of 3 lines each into an empty data directory (%s)\n", base.c_str());
    // The best of three small runs and of two large ones: other work on the
    // machine only ever makes a run slower.
    long postedSmall = 0, postedLarge = 0;
    double cSmall = 1e9, cLarge = 1e9, tSmall = 1e9, tLarge = 1e9;
    for (int i = 0; i < 3; ++i) {
        double c = 0;
        tSmall = std::min(tSmall, runOnce(base / "small", small, true, &postedSmall, &c));
        cSmall = std::min(cSmall, c);
    }
    for (int i = 0; i < 2; ++i) {
        double c = 0;
        tLarge = std::min(tLarge, runOnce(base / "large", large, true, &postedLarge, &c));
        cLarge = std::min(cLarge, c);
    }
    if (tSmall < 0 || tLarge < 0) {
        std::printf("the data directory could not be made\n");
        return 1;
    }
    const double rateSmall = postedSmall / tSmall, rateLarge = postedLarge / tLarge;
    std::printf("%7ld claims: %7.2f s  %8.0f claims/s (%ld posted)\n", small, tSmall, rateSmall, postedSmall);
    std::printf("%7ld claims: %7.2f s  %8.0f claims/s (%ld posted)  (target >= 5000: %s)\n", large, tLarge, rateLarge,
                postedLarge, rateLarge >= 5000 ? "met" : "NOT met");
    const double ratio = tLarge / tSmall;
    std::printf("time ratio %ld / %ld claims: %.2f (target <= 11: %s); processor time ratio %.2f\n", large, small,
                ratio, ratio <= 11 ? "met" : "NOT met", cLarge / cSmall);
    rateVerdict("basic conversion, " + figure(double(large), "") + " claims", rateLarge, "claims/s", 5000,
                "no other program reads this definition");
    linearVerdict("basic conversion", small, tSmall, large, tLarge);
    // For information: every table opened shared, as when other users
    // hold the tables open.
    if (argc > 3 && std::string(argv[3]) == "--no-shared") {
        if (own) fs::remove_all(base);
        return 0;
    }
    long postedShared = 0;
    const double tShared = runOnce(base / "shared", small, false, &postedShared);
    std::printf("info: %ld claims with every table opened shared: %.2f s  %.0f claims/s\n", small, tShared,
                postedShared / tShared);
    if (own) fs::remove_all(base);
    return 0;
}
