// remit835_bench: the 835 remittance report text (the viewer's batch mode
// 100: the listing and every claim's detail through the named fields) and
// the 835 files of mode 113 with IC (one interchange per claim), on
// synthetic 835s of 10,000 and 100,000 claims of three service lines each.
//
//   remit835_bench [--small N] [--large N] [--dir FOLDER] [--no-files]
//
// Prints claims/s of both for both sizes and the ratio of the large run's
// time to the small one's (10 for linear work). Target: at least 10,000
// claims/s for the text, a ratio near 10.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "x12in/fields835.hpp"
#include "x12in/list835.hpp"
#include "x12in/loader.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace zq::x12in;

using namespace zq::bench;
namespace {

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Builds the whole interchange in memory. Last names and ids end in the claim number, so no two
// claims share them, and `count` runs along so that SE can state the size of the set.
std::string make835(long claims) {
    std::string b;
    // Only a size hint: the string still grows when the text turns out longer.
    b.reserve(std::size_t(claims) * 420 + 1000);
    long count = 0;
    // ISA, GS, GE and IEA pass false, because SE counts only the segments of its own set; true
    // adds 1.
    auto seg = [&](const std::string& s, bool inSet = true) {
        b += s;
        b += "~\n";
        count += inSet;
    };
    seg("ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *230110*1200*^*00501*000000001*0*P*:", false);
    seg("GS*HP*PAYER*CLINIC*20230110*1200*1*X*005010X221A1", false);
    count = 0;
    seg("ST*835*0001*005010X221A1");
    // The payment total is 200 for each claim, the paid amount its CLP states: 10,000 claims give
    // 2000000.
    seg("BPR*I*" + std::to_string(claims * 200) + "*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*20230110");
    seg("TRN*1*TRACE0001*1512345678");
    seg("DTM*405*20230109");
    seg("N1*PR*ACME INSURANCE");
    seg("N3*1 PAYER WAY");
    seg("N4*SPRINGFIELD*IL*62701");
    seg("N1*PE*FIRST CLINIC*XX*1234567893");
    seg("LX*1");
    for (long k = 1; k <= claims; ++k) {
        const std::string n = std::to_string(k);
        seg("CLP*PCN" + n + "*1*300*200*30*12*PAYER" + n + "*11*1");
        seg("CAS*OA*23*10");
        seg("NM1*QC*1*LAST" + n + "*FIRST*Q***MI*M" + n);
        seg("NM1*IL*1*LAST" + n + "*SUB*A***MI*S" + n);
        seg("DTM*232*20230101");
        for (int l = 1; l <= 3; ++l) {
            // The line balances: 100 charged less 66.67 paid leaves 33.33, which the 23.33 and the
            // 10 of the two CAS segments make up.
            seg("SVC*HC:9921" + std::to_string(l) + ":25*100*66.67**1");
            seg("DTM*472*20230101");
            seg("CAS*CO*45*23.33");
            seg("CAS*PR*1*10");
            seg("AMT*B6*76.67");
        }
    }
    seg("PLB*1234567893*20231231*WO:REF1*-15.25");
    // SE counts itself, hence the 1. One claim gives 9 segments up to LX, 20 for the claim and 1
    // PLB, so SE states 31.
    seg("SE*" + std::to_string(count + 1) + "*0001");
    seg("GE*1*1", false);
    seg("IEA*1*000000001", false);
    return b;
}

struct Run {
    // Seconds spent in each part; `files` stays 0 when that part is skipped.
    double text = 0, files = 0;
};

Run runOnce(long claims, const fs::path& dir, bool files) {
    // Making, loading and indexing the 835 all happen before the clock starts, so neither figure
    // includes them.
    LoadResult r = loadBytes(make835(claims), "bench.835");
    ItemIndex idx = CTL39400C(r.segments, ItemKind::Set);
    Fields835 f(r.segments, idx, ItemKind::Set);
    Run out;
    auto t0 = Clock::now();
    const std::string text = report835(f, 100);
    out.text = since(t0);
    // Catches a report that lost claims, which would look fast: 10,000 claims must give at least
    // 1,000,000 bytes. It only warns; the figure still counts.
    if (text.size() < std::size_t(claims) * 100) std::fprintf(stderr, "short report (%zu bytes)\n", text.size());
    if (files) {
        const fs::path folder = dir / ("files" + std::to_string(claims));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ConversionSettings cs;
        // The clock restarts once the folder is empty and stops before it is deleted, so only the
        // writing is timed.
        t0 = Clock::now();
        write835Files(f, cs, {folder, dir / "bench.835", "IC,OW", "bench"});
        out.files = since(t0);
        fs::remove_all(folder);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long small = 10000, large = 100000;
    bool files = true;
    fs::path dir;
    // An option that lacks its value, or is unknown, is passed over without a message.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--small") && i + 1 < argc) small = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--large") && i + 1 < argc) large = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
        else if (!std::strcmp(argv[i], "--no-files")) files = false;
    }
    // Must be read before `dir` gets its default: it decides whether the folder is deleted at the
    // end. A folder given with --dir stays.
    const bool own = dir.empty();
    if (own) {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("zq_remit835_bench_" + std::to_string(rd()));
    }
    fs::create_directories(dir);
    const Run a = runOnce(small, dir, files);
    const Run b = runOnce(large, dir, files);
    std::printf("835 text (mode 100): %ld claims %.0f claims/s, %ld claims %.0f claims/s, ratio %.2f\n", small,
                small / a.text, large, large / b.text, b.text / a.text);
    if (files)
        std::printf("835 files (mode 113, IC): %ld claims %.0f claims/s, %ld claims %.0f claims/s, ratio %.2f\n", small,
                    small / a.files, large, large / b.files, b.files / a.files);
    // Only the text has a rate target, judged on the large run; the files are judged on scaling
    // alone.
    rateVerdict("835 text, " + figure(double(large), "") + " claims", large / b.text, "claims/s", 10000,
                "the report is the system's own");
    linearVerdict("835 text", small, a.text, large, b.text);
    if (files) linearVerdict("835 files of one claim each", small, a.files, large, b.files);
    if (own) fs::remove_all(dir);
    return 0;
}
