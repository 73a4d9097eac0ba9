// Typical-request benchmark: the translator runs examples/example.cmd (clean
// file copy, basic conversion, carrier batch, X12 837 compile, database
// output export) as a user would, on a fresh copy of examples/ whose
// claims.txt holds N delimited claims (every claim a new patient, two or
// three lines each, one carrier). Prints claims/s and peak memory of the
// translator for N/10 and N claims, and the ratio of the two times.
//   request_bench [claims] [folder]      (default 100000; folder kept if given)
//   request_bench --once claims folder   (one run, kept, for profiling)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/verdict.hpp"

// Handed to each started program, so it inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using namespace zq::bench;
namespace {

struct Run {
    // Negative until a program has run to its end; main also reads it as "no best run yet".
    double sec = -1;
    double peakMB = 0;
    int rc = -1;
};

// Runs a program in `dir` with its output to `log`; its time, peak resident
// memory and exit code.
Run run(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& log) {
    // posix_spawn wants a null-terminated array of non-const pointers. They point into the
    // caller's strings, which outlive the call.
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Appending lets the set-up steps and the timed run share one log. Standard error is
    // duplicated from descriptor 1, so this open has to come first.
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    // The child takes its working directory from this process, so it is switched for the spawn and
    // put back at once. It belongs to the whole process: no other thread may depend on it
    // meanwhile.
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    Run r;
    pid_t pid = 0;
    auto t0 = Clock::now();
    int e = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), environ);
    fs::current_path(here);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) return r;
    int status = 0;
    rusage u{};
    // wait4 gives the usage of this child alone; getrusage for children would give the largest of
    // all those waited for so far, set-up steps included.
    if (wait4(pid, &status, 0, &u) < 0) return r;
    r.sec = std::chrono::duration<double>(Clock::now() - t0).count();
    // Linux reports ru_maxrss in kilobytes.
    r.peakMB = static_cast<double>(u.ru_maxrss) / 1024.0;
    // A program ended by a signal gets 128, which callers treat as a failure like any other
    // nonzero code.
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

// Every field follows from the claim number, so the same count gives the same file and runs can be
// compared.
void writeClaims(const fs::path& file, long claims) {
    static const char* codes[] = {"99213", "99214", "87880", "90460", "36415", "80053"};
    static const char* dx[] = {"J069", "M545", "Z0000", "E119", "I10", "R05"};
    std::ofstream out(file, std::ios::binary);
    char line[768];
    for (long i = 1; i <= claims; ++i) {
        const long p = i;  // every claim a new patient
        // Odd claims fall in March, even ones in January; days run from 1 to 27, so each date
        // exists.
        const int month = 1 + static_cast<int>(i % 2) * 2;
        const int day = 1 + static_cast<int>(p % 27);
        const bool third = i % 3 == 0;
        char extra[96] = "";
        // Both forms hold six fields, so all rows have the same number of columns. Claim 3 gets
        // 80053,03042024,11,1,9.00,1 and claim 4 gets five bare commas.
        if (third) std::snprintf(extra, sizeof extra, "%s,%02d%02d2024,11,1,9.00,1", codes[(i + 2) % 6], month, day);
        else std::snprintf(extra, sizeof extra, ",,,,,");
        // the carrier's line ids of the claim's lines (a remittance names them)
        char third3[24] = "";
        if (third) std::snprintf(third3, sizeof third3, "CLM%08ldL3", i);
        // Names and addresses carry commas inside quotes, so the reader has to honour quoting.
        // Birth years run from 1940 to 1989. `n` is the length the row needs, and the write below
        // relies on it, so a longer format must still fit in `line`.
        int n = std::snprintf(
            line, sizeof line,
            "A%07ld,\"PATIENT%07ld, ALEX Q\",19%02ld%02ld%02ld,%s,\"%ld OAK ST, APT 4\",SPRINGFIELD,IL,62704,217-555-0101,18,"
            "W%09ld,\"PATIENT%07ld, ALEX Q\",19%02ld%02ld%02ld,GRP100,ACME HEALTH PLAN,PO BOX 5000,\"SPRINGFIELD, IL 62701\",ACME01,"
            "CLM%08ld,%s,%s,%s,%02d%02d2024,11,1,%ld.00,1,%s,%s,%02d%02d2024,22,1,30.50,1.00,%s,"
            "CLM%08ldL1,CLM%08ldL2,%s\r\n",
            p, p, 40 + p % 50, 1 + p % 12, 1 + p % 28, p % 2 ? "M" : "F", p, p, p, 40 + p % 50, 1 + p % 12, 1 + p % 28, i,
            dx[i % 6], i % 2 ? dx[(i + 1) % 6] : "", codes[i % 6], month, day, 50 + i % 100, i % 4 == 0 ? "25" : "",
            codes[(i + 1) % 6], month, day, extra, i, i, third3);
        out.write(line, n);
    }
}

// A file that cannot be opened gives an empty string, which then fails the check for the claim
// count.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh data directory in `dir` from examples/ with `claims` claims; the
// translator's run of example.cmd on it.
Run once(const fs::path& dir, long claims) {
    const std::string bin = ZQ_BIN_DIR "/zqk4m520";
    // Deletes all that `dir` holds; with --once that is the very folder named on the command line.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(ZQ_SOURCE_DIR "/examples"))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    const fs::path log = dir / "bench.log";
    // The steps run in this order and the first failure stops the rest; none of them is in the
    // measured time.
    if (run({bin, "--create-data-directory", dir.string()}, dir, log).rc != 0 ||
        run({"/usr/bin/python3", (dir / "seed.py").string(), dir.string()}, dir, log).rc != 0 ||
        run({bin, "--create-data-directory", dir.string()}, dir, log).rc != 0) {
        std::fprintf(stderr, "request_bench: cannot set up %s (see %s)\n", dir.c_str(), log.c_str());
        std::exit(1);
    }
    // Written after the copy, so it replaces the claims.txt that came from the examples.
    writeClaims(dir / "claims.txt", claims);
    Run r = run({bin, "example.cmd", "1"}, dir, log);
    // An exit code of 0 is not enough: the status log must also state the full claim count, or a
    // run that dropped claims would pass as a fast one.
    const std::string status = slurp(dir / "status.log");
    const std::string want = "Claim Count = " + std::to_string(claims);
    if (r.rc != 0 || status.find(want) == std::string::npos) {
        std::fprintf(stderr, "request_bench: the run of %ld claims failed (exit code %d; see %s/status.log)\n", claims, r.rc,
                     dir.c_str());
        std::exit(1);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering shows each result as it comes, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 3 && std::string(argv[1]) == "--once") {
        Run r = once(argv[3], std::atol(argv[2]));
        std::printf("%ld claims: %.2f s, %.0f claims/s, peak %.0f MB\n", std::atol(argv[2]), r.sec,
                    std::atol(argv[2]) / r.sec, r.peakMB);
        return 0;
    }
    const long large = argc > 1 ? std::atol(argv[1]) : 100000;
    const long small = std::max(1L, large / 10);
    fs::path base;
    bool own = argc <= 2;
    if (!own) {
        base = argv[2];
    } else {
        std::string t = (fs::temp_directory_path() / "zq-request.XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated
        // copy.
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (!mkdtemp(b.data())) return 1;
        base = b.data();
    }
    std::printf("request_bench: example.cmd on %ld and %ld claims in %s\n", small, large, base.c_str());
    Run best[2];
    const long sizes[2] = {small, large};
    for (int k = 0; k < 2; ++k) {
        // The small run is short and more easily disturbed, and it is the divisor of the time
        // ratio, so the fastest of three counts. The large one runs once.
        for (int round = 0; round < (k == 0 ? 3 : 1); ++round) {
            Run r = once(base / ("run" + std::to_string(sizes[k])), sizes[k]);
            if (best[k].sec < 0 || r.sec < best[k].sec) best[k] = r;
        }
        std::printf("%7ld claims: %6.2f s = %6.0f claims/s, peak memory %4.0f MB\n", sizes[k], best[k].sec,
                    sizes[k] / best[k].sec, best[k].peakMB);
    }
    const double rate = large / best[1].sec;
    const double ratio = best[1].sec / best[0].sec;
    std::printf("end to end, %ld claims:      %6.0f claims/s (limit 10000: ratio %.2f, target >= 1: %s)\n", large,
                rate, rate / 10000, rate >= 10000 ? "met" : "NOT met");
    std::printf("peak memory, %ld claims:     %6.0f MB (target <= 250: %s)\n", large, best[1].peakMB,
                best[1].peakMB <= 250 ? "met" : "NOT met");
    // The limit follows the real sizes: 100,000 against 10,000 gives 11, while 95 against 9 gives
    // 11.61.
    std::printf("time ratio %ld / %ld claims: %6.2fx (target <= 11x: %s)\n", large, small, ratio,
                ratio <= 11.0 * large / small / 10.0 ? "met" : "NOT met");
    rateVerdict("typical request, " + figure(double(large), "") + " claims of new patients", rate, "claims/s", 10000,
                "no other program runs this request");
    // The ratio is the share of the limit used: 200 MB gives 0.8.
    verdict("typical request peak memory, " + figure(double(large), "") + " claims", figure(best[1].peakMB, "MB"),
            "limit 250 MB (no peer: the limit set for the request)", best[1].peakMB / 250, Cmp::AtMost, 1.0);
    linearVerdict("typical request", small, best[0].sec, large, best[1].sec);
    if (own) fs::remove_all(base);
    return 0;
}
