// export_bench: the X12 data export engine on synthetic files: an 837P of
// one claim of two lines per subscriber and an 835 of three service lines
// per claim, each of 10,000 and 100,000 claims, exported with the default
// field lists to CSV, XML and DBF.
//
//   export_bench [--small N] [--large N] [--dir FOLDER] [--keep]
//
// Prints claims/s per set, target and size, the ratio of the large run's
// time to the small one's (10 for linear work) and the peak memory of the
// process. Target: at least 10,000 claims/s to CSV, a ratio near 10.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/session.hpp"
#include "x12in/exportengine.hpp"
#include "x12in/exportfields.hpp"
#include "x12in/fields837.hpp"
#include "x12in/loader.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace zq::x12in;

using namespace zq::bench;
namespace {

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string num(long n, int width) {
    std::string s = std::to_string(n);
    return std::string(s.size() < std::size_t(width) ? width - s.size() : 0, '0') + s;
}

struct Text {
    std::string b;
    long count = 0;
    void seg(const std::string& s, bool inSet = true) {
        b += s;
        b += "~\n";
        count += inSet;
    }
};

std::string make837(long claims) {
    Text t;
    t.b.reserve(std::size_t(claims) * 420 + 1000);
    t.seg("ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*RECEIVER       *230101*1200*^*00501*000000001*0*P*:", false);
    t.seg("GS*HC*SENDER*RECEIVER*20230101*1200*1*X*005010X222A1", false);
    t.count = 0;
    t.seg("ST*837*0001*005010X222A1");
    t.seg("BHT*0019*00*0123*20230101*1200*CH");
    t.seg("NM1*41*2*SUBMITTER CLINIC*****46*S123");
    t.seg("NM1*40*2*RECEIVER CO*****46*R999");
    t.seg("HL*1**20*1");
    t.seg("NM1*85*2*FIRST CLINIC*****XX*1234567890");
    t.seg("N3*100 MAIN ST");
    t.seg("N4*SPRINGFIELD*IL*62701");
    t.seg("REF*EI*111222333");
    for (long k = 1; k <= claims; ++k) {
        const std::string n = num(k, 7);
        t.seg("HL*" + std::to_string(k + 1) + "*1*22*0");
        t.seg("SBR*P*18*GRP" + n + "******CI");
        t.seg("NM1*IL*1*LAST" + n + "*FIRST*Q***MI*M" + n);
        t.seg("N3*" + std::to_string(k) + " ELM ST");
        t.seg("N4*SPRINGFIELD*IL*62702");
        t.seg("DMG*D8*19800214*M");
        t.seg("NM1*PR*2*ACME INSURANCE*****PI*PAY01");
        t.seg("CLM*PCN" + n + "*125.50***11:B:1*Y*A*Y*Y");
        t.seg("HI*ABK:J449*ABF:E119");
        t.seg("LX*1");
        t.seg("SV1*HC:99213:25*100*UN*1***1:2");
        t.seg("DTP*472*D8*20230105");
        t.seg("LX*2");
        t.seg("SV1*HC:85025*25.50*UN*1***1");
        t.seg("DTP*472*D8*20230105");
    }
    t.seg("SE*" + std::to_string(t.count + 1) + "*0001");
    t.seg("GE*1*1", false);
    t.seg("IEA*1*000000001", false);
    return t.b;
}

std::string make835(long claims) {
    Text t;
    t.b.reserve(std::size_t(claims) * 420 + 1000);
    t.seg("ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *230110*1200*^*00501*000000001*0*P*:", false);
    t.seg("GS*HP*PAYER*CLINIC*20230110*1200*1*X*005010X221A1", false);
    t.count = 0;
    t.seg("ST*835*0001*005010X221A1");
    t.seg("BPR*I*" + std::to_string(claims * 200) + "*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*20230110");
    t.seg("TRN*1*TRACE0001*1512345678");
    t.seg("N1*PR*ACME INSURANCE");
    t.seg("N1*PE*FIRST CLINIC*XX*1234567893");
    t.seg("LX*1");
    for (long k = 1; k <= claims; ++k) {
        const std::string n = std::to_string(k);
        t.seg("CLP*PCN" + n + "*1*300*200*30*12*PAYER" + n + "*11*1");
        t.seg("CAS*OA*23*10");
        t.seg("NM1*QC*1*LAST" + n + "*FIRST*Q***MI*M" + n);
        t.seg("DTM*232*20230101");
        for (int l = 1; l <= 3; ++l) {
            t.seg("SVC*HC:9921" + std::to_string(l) + ":25*100*66.67**1");
            t.seg("DTM*472*20230101");
            t.seg("CAS*CO*45*23.33");
        }
    }
    t.seg("SE*" + std::to_string(t.count + 1) + "*0001");
    t.seg("GE*1*1", false);
    t.seg("IEA*1*000000001", false);
    return t.b;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Seconds of one export of `claims` claims of a set to a target.
double exportOnce(const std::string& set, long claims, char target, const fs::path& dir) {
    const LoadResult r = loadBytes(set == "837" ? make837(claims) : make835(claims), "bench." + set);
    const ItemKind kind = set == "837" ? ItemKind::Interchange : ItemKind::Set;
    const ItemIndex idx = CTL39400C(r.segments, kind);
    const std::string claimType = "PROFESSIONAL";
    const std::vector<ExportField> defaults = CTL39404C(set, claimType, false);
    std::string log;
    const std::vector<std::string> names = CTL39404J(dir, set, claimType, "", defaults, log);
    zq::platform::Session s(dir, dir);
    const std::string name = "out" + set + std::string(1, target) + std::to_string(claims);
    std::error_code ec;
    fs::remove(dir / (name + ".dbf"), ec);
    ExportJob job{.target = target, .setType = set, .a = r.segments, .index = idx, .kind = kind, .names = names,
                  .defaults = defaults, .header = true, .params = {"CSV", "bench", dir.string(), "", name},
                  .dataDir = dir, .session = &s};
    const auto t0 = Clock::now();
    const ExportOutcome out = CTL39404G(job);
    const double t = since(t0);
    if (!out.written || out.records != claims) {
        std::fprintf(stderr, "%s %c: %s (%d records)\n", set.c_str(), target, out.message.c_str(), out.records);
        std::exit(1);
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    long small = 10000, large = 100000;
    fs::path dir = fs::temp_directory_path() / "zq_export_bench";
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--small") && i + 1 < argc) small = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--large") && i + 1 < argc) large = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
    }
    fs::create_directories(dir);
    std::printf("%-4s %-4s %10s %12s %10s %12s %7s\n", "set", "to", "claims", "claims/s", "claims", "claims/s", "ratio");
    bool csvFast = true;
    for (const char* set : {"837", "835"})
        for (const auto& [target, label] : {std::pair{'A', "CSV"}, {'B', "XML"}, {'C', "DBF"}}) {
            const double a = exportOnce(set, small, target, dir);
            const double b = exportOnce(set, large, target, dir);
            std::printf("%-4s %-4s %10ld %12.0f %10ld %12.0f %7.2f\n", set, label, small, double(small) / a, large,
                        double(large) / b, b / a);
            if (target == 'A' && double(large) / b < 10000) csvFast = false;
            linearVerdict(std::string(set) + " export to " + label, small, a, large, b);
            if (target == 'A')
                rateVerdict(std::string(set) + " export to CSV, " + figure(double(large), "") + " claims", double(large) / b,
                            "rows/s", 50000, "psql \\copy of the same rows is measured by export_pg_bench");
        }
    std::printf("peak memory %ld KB\n", peakKb());
    std::printf("CSV at least 10,000 claims/s: %s\n", csvFast ? "yes" : "no");
    if (!keep) fs::remove_all(dir);
    return 0;
}
