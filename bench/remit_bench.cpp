// remit_bench: the 835 parse-and-post engine (reconcile mode) on synthetic
// 835s of 10,000 and 100,000 claims of three service lines each, against a
// data directory holding every billed line (status "B", no remittance yet).
// Each service line is one posting unit.
//
//   remit_bench [claims] [folder|-]   (default 100000 claims, the small run a
//   tenth of them)
//
// Prints units/s of both runs and the ratio of the large run's time to the
// small one's (10.0 is linear). Target: at least 5,000 units/s, linear.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_util.hpp"
#include "platform/paths.hpp"
#include "remit/remit.hpp"

using namespace zq;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace zq::bench;

namespace {

// The carrier row, the batch row and every billed line's key hold this id, and the remittance file
// is named after it. That file name is spelled out below, so change both together.
constexpr const char* kCarrier = "I0000001";

// Element positions count the segment's tag as 1. In REF*6R*value the value is therefore element
// 3, taken where element 2 is 6R, and in NM1 the last name is element 4. The segments written in
// runOnce must keep to these positions.
const char* const kConfig =
    "[X12835]\r\n"
    "SEGMENTSET=HDR,1101\r\nSEGMENTSET=GRP,1201\r\nSEGMENTSET=SET,1301\r\nSEGMENTSET=CLM,1302\r\n"
    "SEGMENTSET=LIN,1501\r\nSEGMENTSET=UNIT,1401\r\nSEGMENTSET=TRA,9903\r\nSEGMENTSET=TRB,9902\r\n"
    "SEGMENTSET=TRC,9901\r\n"
    "ELEMENT=HDR,ISA,1,ID\r\nELEMENT=GRP,GS,1,ID\r\nELEMENT=SET,ST,1,ID\r\nELEMENT=CLM,CLP,1,ID\r\n"
    "ELEMENT=CLM,NM1,4,PATLNAME,2,QC\r\nELEMENT=CLM,NM1,5,PATFNAME,2,QC\r\nELEMENT=CLM,NM1,10,PATSYSID,2,QC\r\n"
    "ELEMENT=LIN,SVC,1,ID\r\nELEMENT=LIN,SVC,2,PROCODE,0,,1,2\r\nELEMENT=LIN,SVC,3,BILLAMT\r\n"
    "ELEMENT=LIN,SVC,4,PAIDAMT\r\nELEMENT=UNIT,REF,1,ID\r\nELEMENT=UNIT,REF,3,INVSID,2,6R\r\n"
    "ELEMENT=UNIT,AMT,3,ALLOWEDAMT,2,B6\r\n"
    "ELEMENT=TRA,SE,1,ID\r\nELEMENT=TRB,GE,1,ID\r\nELEMENT=TRC,IEA,1,ID\r\nRECORDLENGTH=120\r\n";

struct Run {
    double seconds = 0;
    long units = 0, posted = 0;
};

// Fills a new data directory, writes a remittance that pays every billed line in it, and times
// only the engine's run. Throws when the directory cannot be made or a line is left unposted, so a
// returned time stands for complete work.
Run runOnce(const fs::path& dir, long claims) {
    // Whatever the folder held is deleted first, so lines posted by an earlier run cannot be met
    // again.
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::Session s(dir, dir);
    s.sw.century = true;
    if (!database::createDataDirectory(s, dir, "ZQK4M510", "")) throw std::runtime_error("no data directory");
    // This first clock covers the making of the data, which is printed but is no part of the
    // result.
    auto t0 = Clock::now();
    {
        platform::WorkAreas areas(s);
        platform::Table& carriers = openExclusive(areas, "qdb100");
        carriers.append();
        carriers.put("QDB10A", kCarrier);
        carriers.put("QDB10B", "ACME HEALTH");
        platform::Table& b = openExclusive(areas, "qdb190");
        b.append();
        // The same batch id goes to the engine in `a.batch` below.
        b.put("QDB19A", "RB0000000001");
        b.put("QDB19D", "A");
        b.put("QDB19I", kCarrier);
        b.put("QDB19K", "B");
        b.put("QDB19L", kCarrier);
        platform::Table& lines = openExclusive(areas, "qdb230");
        for (long c = 1; c <= claims; ++c)
            for (int l = 1; l <= 3; ++l) {
                lines.append();
                // The REF*6R of the remittance repeats this claim id followed by the line number
                // of the next field, 0101 to 0103, which is how a paid line names its billed line.
                lines.put("QDB23A", id("I0", c, 8) + kCarrier + "PB0000000001");
                lines.put("QDB23B", "010" + std::to_string(l));
                lines.put("QDB23C", "B");
                // The remainder keeps the patient number between 1 and 999999, so it fits six
                // digits: claim 1 gets 2 and claim 999999 gets 1. The NM1 segment below uses the
                // same formula and must change with it.
                lines.put("QDB23E", "RB0000000000" + id("P0", c % 999999 + 1, 6));
                lines.put("QDB23F", platform::Decimal(10000 + l, 2));
            }
        // The tables were opened for exclusive use, so they are closed before the engine runs on
        // the same session.
        areas.closeAll();
    }
    std::string body = "ST*835*0001~BPR*I*150*C*ACH~TRN*1*EFT" + std::to_string(claims) + "*1999999999~N1*PR*PAYER~";
    long segs = 4;
    for (long c = 1; c <= claims; ++c) {
        const std::string inv = id("I0", c, 8);
        body += "CLP*" + inv + "*1*300.06*270*30*12*X~NM1*QC*1*DOE*JOHN****MI*" + id("P0", c % 999999 + 1, 6) + "~";
        segs += 2;
        for (int l = 1; l <= 3; ++l) {
            const std::string amt = "100.0" + std::to_string(l);
            body += "SVC*HC:99213*" + amt + "*90~REF*6R*" + inv + "010" + std::to_string(l) + "~AMT*B6*95.5~";
            segs += 3;
        }
    }
    body += "SE*" + std::to_string(segs + 1) + "*0001~";
    platform::writeFileAtomic(dir / "I0000001.rnf",
                              "ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER      *261217*1200*^*00501*"
                              "000000905*0*P*:~GS*HP*PAYER*SUB*20261217*1200*905*X*005010X221A1~" +
                                  body + "GE*1*905~IEA*1*000000905~");
    platform::writeFileAtomic(dir / "zq.cfg", kConfig);
    std::printf("  %ld claims and %ld billed lines made in %.2f s\n", claims, claims * 3, since(t0));

    remit::RemitArgs a;
    a.systemId = "S0000001";
    a.providerId = "P0000001";
    a.batch = "RB0000000001";
    // Restarted here so that only the engine's run is measured.
    t0 = Clock::now();
    const remit::RemitResult r = remit::CTL41300B(s, a);
    Run run;
    run.seconds = since(t0);
    run.units = r.units;
    run.posted = r.linesPosted;
    // Five messages at most, as a fault shared by all lines could otherwise print one for each.
    for (size_t i = 0; i < r.problems.size() && i < 5; ++i) std::fprintf(stderr, "  %s\n", r.problems[i].c_str());
    // A run that skipped lines would show too good a rate, so it ends the benchmark: 10,000 claims
    // must post 30,000 lines.
    if (r.code != 0 || r.linesPosted != claims * 3)
        throw std::runtime_error("the run did not reconcile every line (code " + std::to_string(r.code) + ", " +
                                 std::to_string(r.linesPosted) + " lines)");
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const long large = argc > 1 ? std::atol(argv[1]) : 100000;
    // At least one claim, so the small run is never empty. The printed 10.0 for linear holds when
    // the large count is a multiple of ten.
    const long small = std::max(1L, large / 10);
    // A "-" also selects the temporary folder, but as a second argument it keeps the data after
    // the run.
    const fs::path base = argc > 2 && std::string(argv[2]) != "-"
                              ? fs::path(argv[2])
                              : fs::temp_directory_path() / ("remit_bench-" + std::to_string(::getpid()));
    try {
        std::printf("remit_bench: reconcile 835s of %ld and %ld claims (3 lines each) in %s\n", small, large,
                    base.string().c_str());
        const Run a = runOnce(base / "small", small);
        std::printf("reconcile %7ld units: %6.2f s  %9.0f units/s (%ld lines posted)\n", a.units, a.seconds,
                    a.units / a.seconds, a.posted);
        const Run b = runOnce(base / "large", large);
        std::printf("reconcile %7ld units: %6.2f s  %9.0f units/s (%ld lines posted)\n", b.units, b.seconds,
                    b.units / b.seconds, b.posted);
        const double ratio = b.seconds / a.seconds;
        std::printf("10x claims take %.2fx the time (linear is 10.0); target >= 5,000 units/s: %s\n", ratio,
                    b.units / b.seconds >= 5000 && a.units / a.seconds >= 5000 ? "met" : "NOT met");
        rateVerdict("reconcile, " + figure(double(b.units), "") + " units", b.units / b.seconds, "units/s", 5000,
                    "the reconcile is the system's own");
        rateVerdict("reconcile, " + figure(double(a.units), "") + " units", a.units / a.seconds, "units/s", 5000,
                    "the reconcile is the system's own");
        // Reached only when both runs succeed; after an exception the data stays for a look.
        if (argc <= 2) fs::remove_all(base);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "remit_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
