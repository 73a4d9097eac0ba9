// x12load_bench: loads a 100 MB X12 837 and a 100 MB X12 835 (synthetic but
// valid) with the x12in loader and, in the same run, with an independent
// streaming parser from the npm registry (x12-parser, tools/test-tools), and
// prints MB/s, peak memory and the ratios.
//
//   x12load_bench [--mb N] [--dir FOLDER] [--runs N] [--keep]
//
// Each load runs in a child process of its own, so that its peak memory
// (maxrss from wait4) is that load's alone. Our loader is timed from opening
// the file to a checked, indexed model; the npm parser from opening the
// stream to its end. Targets: throughput at least 20 times the npm parser's,
// peak memory under 3 times the file size.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "x12in/loader.hpp"
#include "bench/verdict.hpp"

// Generates two X12 files of a chosen size and has each one loaded by child processes, because
// peak memory can only be read per process. The program starts itself again with --child-load for
// its own loader and starts node for the peer. Both kinds of child report on standard output as a
// segment count and seconds, which spawn parses and joins with the memory figure from the kernel.
// main keeps the fastest run of the loader, compares it with the single peer run, and folds the
// results of both files into two overall targets.
extern char** environ;

namespace fs = std::filesystem;

using namespace zq::bench;
namespace {

// ---- the files ----

std::string pad(std::string s, std::size_t n) {
    // Fills up with spaces, but also cuts a longer text to n, so the ISA fields built with it keep
    // their width.
    s.resize(n, ' ');
    return s;
}

// Zero-fills on the left: 7 with width 4 gives 0007. A number wider than the width is kept whole,
// so 12345 with width 4 stays 12345. Callers pass no negative numbers.
std::string num(long n, int width) {
    std::string s = std::to_string(n);
    return std::string(s.size() < std::size_t(width) ? width - s.size() : 0, '0') + s;
}

// Amounts are whole cents until they are written, so sums stay exact: 2505 gives 25.05, the cents
// padded to two digits.
std::string money(long cents) {
    return std::to_string(cents / 100) + "." + num(cents % 100, 2);
}

// Collects segments in memory and writes them in blocks of about 1 MB. It also keeps the two
// counts the generators need: the bytes so far, for the target size, and the segments since
// startSet, for the SE trailer. The destructor does not write the buffer out, so flush must be
// called at the end; trailer does that.
class Writer {
public:
    Writer(const fs::path& p, std::string after) : out_(p, std::ios::binary), after_(std::move(after)) {}
    void seg(const std::string& s) {
        buf_ += s;
        buf_ += '~';
        // after_ follows each terminator: a line break in the 837 and nothing in the 835, so the
        // loader is measured on both layouts.
        buf_ += after_;
        ++inSet_;
        if (buf_.size() > (1u << 20)) flush();
    }
    void flush() {
        out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        written_ += buf_.size();
        buf_.clear();
    }
    // Bytes still in the buffer count too; without them the generators would notice the target up
    // to a block late.
    std::size_t size() const { return written_ + buf_.size(); }
    void startSet() { inSet_ = 0; }
    long inSet() const { return inSet_; }

private:
    std::ofstream out_;
    std::string after_;
    std::string buf_;
    std::size_t written_ = 0;
    long inSet_ = 0;
};

void header(Writer& w, const char* gs01, const char* version) {
    // The padding to 10 and 15 characters brings the ISA to 106 characters with its terminator,
    // the fixed length from which readers take the separators.
    w.seg("ISA*00*" + pad("", 10) + "*00*" + pad("", 10) + "*ZZ*" + pad("CLINICSUBMIT", 15) +
          "*ZZ*" + pad("PAYERRECV", 15) + "*230101*1200*^*00501*000000001*0*P*:");
    w.seg(std::string("GS*") + gs01 + "*CLINICSUBMIT*PAYERRECV*20230101*1200*1*X*" + version);
}

void trailer(Writer& w, long sets) {
    // GE gives the number of sets and repeats the group number 1 from GS; IEA gives one group and
    // repeats the interchange number from ISA. A change in header must be made here too.
    w.seg("GE*" + std::to_string(sets) + "*1");
    w.seg("IEA*1*000000001");
    w.flush();
}

// A professional 837 in sets of 500 claims; each claim 1-4 lines.
std::size_t write837(const fs::path& p, std::size_t target) {
    Writer w(p, "\n");
    // The seed is fixed and the values come from plain remainders, so the same target size gives
    // the same bytes on every run.
    std::mt19937 rng(837);
    header(w, "HC", "005010X222A1");
    long sets = 0, claim = 0;
    // The size is tested before each set and each claim, never within a claim. The file therefore
    // ends a little over the target with its last claim complete, and the last set may hold fewer
    // than 500 claims.
    while (w.size() < target) {
        ++sets;
        std::string ctl = num(sets, 4);
        w.startSet();
        w.seg("ST*837*" + ctl + "*005010X222A1");
        w.seg("BHT*0019*00*" + ctl + "*20230101*1200*CH");
        w.seg("NM1*41*2*VALLEY CLINIC*****46*S12345");
        w.seg("PER*IC*BILLING DESK*TE*5555551234*EM*BILLING@EXAMPLE.COM");
        w.seg("NM1*40*2*CLEARING PAYER*****46*R67890");
        w.seg("HL*1**20*1");
        w.seg("PRV*BI*PXC*207Q00000X");
        w.seg("NM1*85*2*VALLEY CLINIC*****XX*1234567893");
        w.seg("N3*100 MAIN STREET");
        w.seg("N4*SPRINGFIELD*IL*627011234");
        w.seg("REF*EI*371234567");
        // Level 1 is the billing provider written above. Subscribers count on from 2 and name 1 as
        // their parent, and the numbering starts again in each set.
        long hl = 1;
        for (int c = 0; c < 500 && w.size() < target; ++c) {
            ++claim;
            std::string id = num(claim, 8);
            int lines = 1 + int(rng() % 4);
            w.seg("HL*" + std::to_string(++hl) + "*1*22*0");
            w.seg("SBR*P*18*GRP" + num(long(rng() % 100000), 5) + "******CI");
            w.seg("NM1*IL*1*PATIENT" + id + "*JOHN****MI*M" + id);
            w.seg("N3*" + std::to_string(rng() % 9000 + 100) + " ELM STREET");
            w.seg("N4*SPRINGFIELD*IL*62704");
            w.seg("DMG*D8*19" + num(long(rng() % 80 + 20), 2) + "0615*M");
            w.seg("NM1*PR*2*ACME HEALTH PLAN*****PI*60054");
            // The line amounts are drawn before anything is written, because CLM carries their
            // total and comes ahead of the lines. Lines of 2500 and 3000 cents give a CLM amount
            // of 55.00.
            long total = 0;
            std::vector<long> amounts;
            for (int l = 0; l < lines; ++l) {
                amounts.push_back(long(rng() % 30000 + 2500));
                total += amounts.back();
            }
            w.seg("CLM*" + id + "*" + money(total) + "***11:B:1*Y*A*Y*Y");
            w.seg("HI*ABK:J020*ABF:R509");
            for (int l = 0; l < lines; ++l) {
                w.seg("LX*" + std::to_string(l + 1));
                w.seg("SV1*HC:992" + num(long(rng() % 5 + 11), 2) + "*" + money(amounts[std::size_t(l)]) +
                      "*UN*1***1:2");
                w.seg("DTP*472*D8*202301" + num(long(rng() % 28 + 1), 2));
            }
        }
        // SE counts itself and ST as well. startSet ran just before ST, so inSet() covers ST up to
        // here and the 1 added is for SE.
        w.seg("SE*" + std::to_string(w.inSet() + 1) + "*" + ctl);
    }
    // The trailer flushes the buffer, and the stream closes when w goes out of scope, so the file
    // is complete before a child opens it.
    trailer(w, sets);
    return w.size();
}

// An 835 in sets of 1000 claims; each claim 1-3 service lines.
std::size_t write835(const fs::path& p, std::size_t target) {
    Writer w(p, "");
    std::mt19937 rng(835);
    header(w, "HP", "005010X221A1");
    long sets = 0, claim = 0;
    while (w.size() < target) {
        ++sets;
        std::string ctl = num(sets, 4);
        w.startSet();
        w.seg("ST*835*" + ctl);
        w.seg("BPR*I*123456.78*C*ACH*CCP*01*999999999*DA*123456*1512345678**01*999988880*DA*98765*20230110");
        w.seg("TRN*1*" + ctl + "*1512345678");
        w.seg("DTM*405*20230109");
        w.seg("N1*PR*ACME HEALTH PLAN");
        w.seg("N3*1 PAYER WAY");
        w.seg("N4*HARTFORD*CT*06101");
        w.seg("N1*PE*VALLEY CLINIC*XX*1234567893");
        w.seg("LX*1");
        for (int c = 0; c < 1000 && w.size() < target; ++c) {
            ++claim;
            std::string id = num(claim, 8);
            int lines = 1 + int(rng() % 3);
            // As in the 837, the sums must be known before the lines are written, since CLP holds
            // both the billed and the paid total.
            long billed = 0, paid = 0;
            std::vector<long> b, q;
            for (int l = 0; l < lines; ++l) {
                b.push_back(long(rng() % 30000 + 2500));
                // Four fifths of the billed amount, rounded down to a cent. The CAS segment below
                // takes the difference, so each line balances: 2501 billed gives 2000 paid and 501
                // adjusted.
                q.push_back(b.back() * 8 / 10);
                billed += b.back();
                paid += q.back();
            }
            w.seg("CLP*" + id + "*1*" + money(billed) + "*" + money(paid) + "**12*PCN" + id + "*11*1");
            w.seg("NM1*QC*1*PATIENT" + id + "*JOHN****MI*M" + id);
            w.seg("DTM*232*20230101");
            for (int l = 0; l < lines; ++l) {
                w.seg("SVC*HC:99213*" + money(b[std::size_t(l)]) + "*" + money(q[std::size_t(l)]) + "**1");
                w.seg("DTM*472*20230101");
                w.seg("CAS*CO*45*" + money(b[std::size_t(l)] - q[std::size_t(l)]));
                w.seg("AMT*B6*" + money(q[std::size_t(l)]));
            }
        }
        w.seg("SE*" + std::to_string(w.inSet() + 1) + "*" + ctl);
    }
    trailer(w, sets);
    return w.size();
}

// ---- child processes ----

struct Run {
    // False until a child has ended well and its figures were read; main also uses it to tell an
    // unset best run from a real one.
    bool ok = false;
    double seconds = 0;   // as the child measured its own load
    long segments = 0;
    long peakKb = 0;      // maxrss of the child
    std::string note;
};

// Starts args[0] with its standard output on a pipe and waits for its end. A child must print its
// segment count and then its seconds. Standard error is not redirected, so error reports of a
// child go straight to the terminal and are not in note.
Run spawn(const std::vector<std::string>& args) {
    Run r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The p variant searches PATH, which finds node by its bare name; the program's own path
    // contains slashes and is used as it is.
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    // The pipe is read to its end before the wait, since a child that filled the pipe would
    // otherwise block while the parent waited for it. The end only comes once the parent has
    // closed its own write end, as done above.
    for (ssize_t n; rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    ::close(fds[0]);
    if (rc != 0) {
        r.note = std::string("cannot start ") + args[0] + ": " + std::strerror(rc);
        return r;
    }
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    // Linux gives ru_maxrss in kilobytes; main divides by 1024 for MB.
    r.peakKb = ru.ru_maxrss;
    std::istringstream in(out);
    // All three must hold: a normal end, exit code 0 and two readable numbers. A child that was
    // killed or printed something else counts as failed, with its output in the note.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (in >> r.segments >> r.seconds);
    if (!r.ok) r.note = "failed: " + out;
    return r;
}

// The child's side of a run. The clock covers only loadFile, not the start of the process. Only a
// whole load prints the line spawn reads; otherwise the report goes to standard error and the exit
// code 1 marks the run as failed.
int childLoad(const char* file) {
    auto t0 = std::chrono::steady_clock::now();
    zq::x12in::LoadResult r = zq::x12in::loadFile(file);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.whole()) {
        std::fprintf(stderr, "%s", r.report().c_str());
        return 1;
    }
    std::printf("%zu %.6f\n", r.segments.size(), s);
    return 0;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && ::access((fs::path(d) / program).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // This must stay ahead of the option loop, which would reject --child-load as unknown. The
    // arguments must match those main passes to spawn below.
    if (argc == 3 && std::strcmp(argv[1], "--child-load") == 0) return childLoad(argv[2]);

    std::size_t mb = 100;
    int runs = 3;
    bool keep = false;
    fs::path dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mb" && i + 1 < argc) mb = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr, "usage: x12load_bench [--mb N] [--dir FOLDER] [--runs N] [--keep]\n");
            return 2;
        }
    }
    bool ownDir = dir.empty();
    if (ownDir) dir = fs::temp_directory_path() / ("x12load_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);

    // Resolves the path of the running program, so that the children run the same build from
    // whatever folder it was started in.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path tools = fs::path(ZQ_SOURCE_DIR) / "tools" / "test-tools";
    // Both node and the installed package are needed; without either the peer columns stay empty
    // and the speed-up is not measured.
    const bool npm = onPath("node") && fs::exists(tools / "node_modules" / "x12-parser");

    struct File { const char* name; std::size_t (*write)(const fs::path&, std::size_t); };
    const File files[] = {{"837.x12", write837}, {"835.x12", write835}};
    std::printf("x12load_bench: %zu MB files, best of %d runs of our loader, one of the npm parser\n",
                mb, runs);
    if (!npm)
        std::printf("npm parser not available (node or tools/test-tools/node_modules missing: "
                    "run scripts/setup.sh); only our figures follow\n");
    std::printf("%-8s %9s | %9s %9s %6s | %9s %9s | %9s %s\n", "file", "size MB", "ours MB/s",
                "peak MB", "x size", "npm MB/s", "peak MB", "speed-up", "");
    // Each target is met, missed, or not measured (its peer did not run):
    // a target whose peer did not run is never reported as met.
    enum class Target { Met, Missed, NotMeasured };
    auto word = [](Target t) { return t == Target::Met ? "met" : t == Target::Missed ? "NOT met" : "not measured"; };
    // Joins the results of two files: a miss outweighs everything, and an unmeasured target
    // outweighs a met one. Met changes nothing, which makes it the right starting value for both
    // totals.
    auto worst = [](Target a, Target b) {
        if (a == Target::Missed || b == Target::Missed) return Target::Missed;
        if (a == Target::NotMeasured || b == Target::NotMeasured) return Target::NotMeasured;
        return Target::Met;
    };
    Target speedAll = Target::Met, memoryAll = Target::Met;
    for (const File& f : files) {
        fs::path p = dir / f.name;
        // The shift turns MB into bytes: 100 becomes 104,857,600. Rates use the size really
        // written, which is slightly larger.
        std::size_t bytes = f.write(p, mb << 20);
        double sizeMb = double(bytes) / (1 << 20);
        Run best;
        for (int k = 0; k < runs; ++k) {
            Run r = spawn({self.string(), "--child-load", p.string()});
            if (!r.ok) {
                std::printf("%s: our loader %s\n", f.name, r.note.c_str());
                return 1;
            }
            // The fastest run is kept as a whole, so the peak memory shown belongs to that run and
            // is not the highest of all runs.
            if (!best.ok || r.seconds < best.seconds) best = r;
        }
        double ours = sizeMb / best.seconds;
        double peakMb = double(best.peakKb) / 1024;
        const Target memory = peakMb < 3 * sizeMb ? Target::Met : Target::Missed;
        Target speed = Target::NotMeasured;
        double speedPeer = 0, speedRatio = 0;
        std::printf("%-8s %9.1f | %9.1f %9.1f %6.2f |", f.name, sizeMb, ours, peakMb, peakMb / sizeMb);
        if (npm) {
            Run n = spawn({"node", (tools / "x12dump.js").string(), "--count", p.string()});
            // A failed peer run leaves speed as not measured and the benchmark goes on, whereas a
            // failure of our own loader above ends it.
            if (!n.ok) {
                std::printf(" npm parser %s;", n.note.c_str());
            } else {
                double theirs = sizeMb / n.seconds;
                double ratio = ours / theirs;
                speed = ratio >= 20 ? Target::Met : Target::Missed;
                speedPeer = theirs;
                speedRatio = ratio;
                std::printf(" %9.1f %9.1f | %8.1fx %s", theirs, double(n.peakKb) / 1024, ratio,
                            n.segments == best.segments ? "" : "(segment counts differ!)");
                // Differing counts mean the two did not do the same work, so the speed-up counts
                // as missed even at a ratio of 20 or more.
                if (n.segments != best.segments) speed = Target::Missed;
            }
        } else {
            std::printf(" %9s %9s | %9s", "-", "-", "-");
        }
        std::printf(" speed-up %s, memory %s\n", word(speed), word(memory));
        // The last argument turns false when the peer did not run, and also when the ratio reaches
        // 20 but the segment counts differ, a miss the ratio alone would not show.
        verdict(std::string("loader, ") + f.name + " " + figure(sizeMb, "MB"), figure(ours, "MB/s", 1),
                speed == Target::NotMeasured ? std::string("the npm X12 parser (did not run)")
                                             : "the npm X12 parser (" + figure(speedPeer, "MB/s", 1) + ")" +
                                                   (speed == Target::Missed && speedRatio >= 20 ? "; segment counts differ" : ""),
                speedRatio, Cmp::AtLeast, 20, speed != Target::NotMeasured && !(speed == Target::Missed && speedRatio >= 20));
        verdict(std::string("loader peak memory, ") + f.name, figure(peakMb, "MB", 1),
                "limit 3x the file (" + figure(3 * sizeMb, "MB", 1) + "; no peer: a limit of this loader)", peakMb / sizeMb,
                Cmp::AtMost, 3.0);
        speedAll = worst(speedAll, speed);
        memoryAll = worst(memoryAll, memory);
        std::fflush(stdout);
    }
    std::printf("targets: speed-up >= 20x the npm parser: %s; peak memory < 3x the file size: %s\n",
                word(speedAll), word(memoryAll));
    // A folder made here is removed whole; one given with --dir loses just the two generated
    // files. Errors go into ec and do not stop the program.
    if (!keep) {
        std::error_code ec;
        if (ownDir) fs::remove_all(dir, ec);
        else for (const File& f : files) fs::remove(dir / f.name, ec);
    }
    return 0;
}
