// Frame and nested conversion benchmark: converts and posts 2,000 and 20,000
// print-image frames of 66 lines, and 10,000 and 100,000 nested claims of
// eight records, each into an empty data directory, and prints claims per
// second and the time ratio of the 10x larger run.
//   framenest_bench [scale [frames|nested]]   (scale 1: the sizes above; 0.1
//   for a quick look; the second argument measures one conversion only)
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "conversion/fcu.hpp"
#include "conversion/ncu.hpp"
#include "bench/bench_util.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "platform/session.hpp"

using namespace zq;
using namespace zq::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Each field is given as line, column and length, counted from 1, so PATNAME=8,1,28 is what
// writeFrames puts at l[7], column 1. PATSEX lists two positions, one per checkbox. A position
// changed here must change in writeFrames too.
const char* kFcu =
    "[CONFIG]\nFILE=claims.prn\nFRAMELEN=66\nCARRIER=MULTIPLE\nCARRIERMODE=ADDX12\nDOS=MMDDCCYY\nDOB=MMDDCCYY\n"
    "[FIELDS]\nCARRIERBOXLINE1=1,40,30\nCARRIERBOXLINE2=2,40,30\nCARRIERBOXLINE3=3,40,30\nCARRIERBOXLINE4=4,40,30\n"
    "PATNAME=8,1,28\nINSID=8,50,12\nPATDOB=10,31,8\nPATSEX=10,42,X,10,45,X\nPATADDR1=12,1,28\nPATCITY=14,1,24\n"
    "PATST=14,26,2\nPATZIP=16,1,10\nINSNAME=8,30,20\nPATREL=12,30,X\n"
    "DX1=42,3,8\nDX2=42,30,8\n"
    "PRODOSF1=48,1,8\nPROCODE1=48,25,5\nPRODXLNK1=48,45,1\nPROAMT1=48,50,8\nPROUNIT1=48,60,3\n"
    "PRODOSF2=50,1,8\nPROCODE2=50,25,5\nPRODXLNK2=50,45,1\nPROAMT2=50,50,8\nPROUNIT2=50,60,3\n";

// Puts text at a 1-based column, padding a short line with spaces and overwriting what is already
// there. For example, column 40 with "ACME HEALTH" gives 39 spaces and then the name. col must be
// at least 1, because col - 1 is unsigned.
std::string place(std::string line, size_t col, const std::string& text) {
    if (line.size() < col - 1 + text.size()) line.resize(col - 1 + text.size(), ' ');
    line.replace(col - 1, text.size(), text);
    return line;
}

// Writes one frame of 66 lines per claim. The values depend only on the claim number, so every run
// of the same size converts identical input.
void writeFrames(const fs::path& file, long frames) {
    static const char* carriers[] = {"ACME HEALTH", "BLUE RIVER", "STATE MEDICAID", "LIBERTY CARE", "NORTH MUTUAL"};
    std::ofstream out(file, std::ios::binary);
    char b[64];
    for (long i = 1; i <= frames; ++i) {
        const long p = i;  // every claim a new patient
        std::string l[66];
        l[0] = place("", 40, carriers[p % 5]);
        // The box number follows the same p % 5 as the carrier name, so each of the five carriers
        // keeps one address throughout the file.
        l[1] = place("", 40, "PO BOX " + std::to_string(p % 5 + 1));
        l[3] = place("", 40, "SPRINGFIELD, IL 62704");
        std::snprintf(b, sizeof b, "PATIENT%07ld, ALEX Q", p);
        // The order of the calls matters: the 22-character name placed at column 30 reaches column
        // 51, and the ID placed last at column 50 overwrites its final two characters. The other
        // way round, the name would destroy the start of the ID.
        l[7] = place(place(place("", 1, b), 30, b), 50, "W" + std::to_string(100000000 + p));
        // Days stay within 1 to 28, so every month gives a valid date. Claim 1 becomes 02021941,
        // in the MMDDCCYY order that the definition declares.
        std::snprintf(b, sizeof b, "%02ld%02ld19%02ld", 1 + p % 12, 1 + p % 28, 40 + p % 50);
        l[9] = place(place("", 31, b), p % 2 ? 42 : 45, "X");
        l[11] = place(place("", 1, std::to_string(p) + " MAIN ST"), 30, "X");
        l[13] = place(place("", 1, "SPRINGFIELD"), 26, "IL");
        l[15] = "62704";
        l[41] = place(place("", 3, "J069"), 30, "R05");
        std::snprintf(b, sizeof b, "01%02ld2024", 1 + (i % 2) * 14);
        l[47] = place(place(place(place(place("", 1, b), 25, "99213"), 45, "1"), 50, "75 00"), 60, "1");
        l[49] = place(place(place(place(place("", 1, b), 25, "87880"), 45, "2"), 50, "30 50"), 60, "1");
        // Blank lines are written as well, since FRAMELEN=66 needs every frame to have the same
        // number of lines; skipping one would shift all later frames.
        for (const std::string& x : l) out << x << "\r\n";
    }
}

// Here a field is record letter, name, start column and length. Column 1 of a record holds its
// letter, which the ID fields pick up, so data starts at column 2. The widths must match the
// printf formats in writeNested.
const char* kNcu =
    "[CONFIG]\nSOURCEFILE=claims.dat\nCARRIER=MULTIPLE\nCARRIERMODE=ADDX12\n"
    "[RECORDS]\nRECORDSET=A,1101\nRECORDSET=B,1201\nRECORDSET=C,1301\nRECORDSET=D,1401\nRECORDSET=E,1501\n"
    "RECORDSET=F,1601\nRECORDSET=G,1699\nRECORDSET=X,9701\nRECORDSET=Y,9801\nRECORDSET=Z,9901\n"
    "[FIELDS]\nFIELD=B,ID,1,1\nFIELD=C,ID,1,1\nFIELD=D,ID,1,1\nFIELD=E,ID,1,1\nFIELD=F,ID,1,1\nFIELD=G,ID,1,1\n"
    "FIELD=X,ID,1,1\n"
    "FIELD=C,PATLNAME,2,15\nFIELD=C,PATFNAME,17,10\nFIELD=C,PATDOB,27,8\nFIELD=C,PATADDR1,35,20\n"
    "FIELD=D,INSID,2,10\nFIELD=D,CARRIERNAME,12,20\nFIELD=D,INSLNAME,32,15\nFIELD=D,INSFNAME,47,10\n"
    "FIELD=E,DX1,2,7\nFIELD=E,DX2,9,7\n"
    "FIELD=F,PRODOSF,2,8\nFIELD=F,PROCODE,10,5\nFIELD=F,PROAMT,15,7\nFIELD=F,PROUNIT,22,3\nFIELD=F,PRODXLNK,25,1\n"
    "FIELD=G,PROMODA,2,2\n";

// Writes one B record for the file, then for each claim its C, D and E records, two F service
// lines with a G after the first, and a closing X.
void writeNested(const fs::path& file, long claims) {
    static const char* carriers[] = {"ACME HEALTH", "BLUE RIVER", "STATE MEDICAID", "LIBERTY CARE", "NORTH MUTUAL"};
    std::ofstream out(file, std::ios::binary);
    char b[160];
    out << "B\r\n";
    for (long i = 1; i <= claims; ++i) {
        const long p = i;  // every claim a new patient
        // The padding makes fixed columns: 14 characters of name and a space fill PATLNAME's 15,
        // and ALEX with six spaces fills PATFNAME's 10. A claim number above seven digits would
        // push the later fields out of place.
        std::snprintf(b, sizeof b, "CPATIENT%07ld ALEX      19%02ld%02ld%02ld%-20s\r\n", p, 40 + p % 50, 1 + p % 12,
                      1 + p % 28, (std::to_string(p) + " MAIN ST").c_str());
        out << b;
        std::snprintf(b, sizeof b, "DW%09ld%-20sPATIENT%07ld ALEX      \r\n", p, carriers[p % 5], p);
        out << b << "EJ069   R05    \r\n";
        const int day = 1 + static_cast<int>(i % 2) * 14;
        // In the first F record, after the date, the columns read 99213 as PROCODE, 0007500 as
        // PROAMT, 010 as PROUNIT and 1 as PRODXLNK. The last 0 lies beyond the defined fields.
        std::snprintf(b, sizeof b, "F2024%02d%02d99213000750001010\r\nG25\r\nF2024%02d%02d87880000305001020\r\n", 1, day,
                      1, day);
        out << b << "X\r\n";
    }
}

// Processor seconds (user and system) of this process so far.
double cpuSeconds() {
    // RUSAGE_SELF covers all threads of this process but no child processes, so work moved into a
    // child would drop out of the figure.
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// The large starting values lose to any real time in std::min. They are also what run returns when
// its set-up fails, so such a run cannot become the best one.
struct Timing {
    double wall = 1e9, cpu = 1e9;
};

// Builds a fresh directory and its input, then times a single conversion. On a failed set-up
// *posted keeps its earlier value.
Timing run(const fs::path& dir, bool frames, long n, long* posted) {
    // Claims posted by an earlier run must not remain, or the conversion would no longer start
    // from an empty directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::Session s(dir, dir);
    if (!bench::makeConversionDirectory(s, dir)) return {};
    if (frames) {
        // The temporary stream closes at the end of this statement, so the definition is complete
        // on disk before the conversion opens it.
        std::ofstream(dir / "zq.fcu") << kFcu;
        writeFrames(dir / "claims.prn", n);
    } else {
        std::ofstream(dir / "zq.ncu") << kNcu;
        writeNested(dir / "claims.dat", n);
    }
    // The pages the set-up left dirty are written out before the clock
    // starts, so that their write-back does not land in the measured run.
    ::sync();
    const double c0 = cpuSeconds();
    auto t0 = Clock::now();
    if (frames) {
        conversion::FcuArgs a;
        a.systemId = "S0000001";
        a.providerId = "P0000001";
        a.display = 'C';
        *posted = conversion::CTLD37900(s, a).claimsPosted;
    } else {
        conversion::NcuArgs a;
        a.systemId = "S0000001";
        a.providerId = "P0000001";
        a.display = 'C';
        *posted = conversion::CTLD32500(s, a).claimsPosted;
    }
    // Braced initialisers are evaluated left to right: the elapsed time is read first, so the
    // processor interval encloses the elapsed one.
    return {std::chrono::duration<double>(Clock::now() - t0).count(), cpuSeconds() - c0};
}

void measure(const fs::path& base, bool frames, long small, double target) {
    const char* what = frames ? "frames" : "nested claims";
    long ps = 0, pl = 0;
    Timing ts, tl;
    // best of three: the machine's other load only ever adds time
    auto best = [](Timing& b, Timing t) {
        // The two minima are kept separately and may come from different runs.
        b.wall = std::min(b.wall, t.wall);
        b.cpu = std::min(b.cpu, t.cpu);
    };
    for (int i = 0; i < 3; ++i) best(ts, run(base / "small", frames, small, &ps));
    for (int i = 0; i < 3; ++i) best(tl, run(base / "large", frames, small * 10, &pl));
    // The rate counts posted claims, not generated ones, so claims that fail to post lower it. For
    // example, 20,000 posted in 5 s is 4,000 claims/s.
    const double rs = ps / ts.wall, rl = pl / tl.wall;
    std::printf("%7ld %s: %7.2f s  %8.0f claims/s (%ld posted; %.2f s processor)\n", small, what, ts.wall, rs, ps,
                ts.cpu);
    // Only the larger run is held to the rate target.
    std::printf("%7ld %s: %7.2f s  %8.0f claims/s (%ld posted; %.2f s processor)  (target >= %.0f: %s)\n",
                small * 10, what, tl.wall, rl, pl, tl.cpu, target, rl >= target ? "met" : "NOT met");
    // The processor-time ratio is the one to read on a loaded machine: the
    // elapsed time there also measures the other programs.
    std::printf("time ratio 10x %s: %.2f elapsed, %.2f processor (target <= 11: %s)\n", what, tl.wall / ts.wall,
                tl.cpu / ts.cpu, tl.wall / ts.wall <= 11 ? "met" : tl.cpu / ts.cpu <= 11 ? "met in processor time" : "NOT met");
    rateVerdict(std::string(what) + ", " + figure(double(small * 10), "") + " claims", rl, "claims/s", target,
                "no other program reads this definition");
    // Processor time: on a loaded machine the elapsed time also measures
    // the other programs.
    linearVerdict(std::string(what) + " (processor time)", small, ts.cpu, small * 10, tl.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number gives scale 0, which the minimum of one claim below turns into
    // runs of 1 and 10.
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    // mkdtemp replaces the X characters in place, so the path is copied to base only after the
    // call.
    std::string t = (fs::temp_directory_path() / "zq-framenest-bench.XXXXXX").string();
    if (!mkdtemp(t.data())) return 1;
    const fs::path base = t;
    // Line buffering shows each result as soon as it is ready, even when the output goes to a pipe
    // or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string only = argc > 2 ? argv[2] : "";
    // Scale 0.1 gives 200 and 2,000 frames. Any second argument other than the two known words
    // runs both measurements.
    if (only != "nested") measure(base / "fcu", true, std::max(1L, static_cast<long>(2000 * scale)), 3000);
    if (only != "frames") measure(base / "ncu", false, std::max(1L, static_cast<long>(10000 * scale)), 5000);
    fs::remove_all(base);
    // A missed target is only printed; the exit status stays 0.
    return 0;
}
