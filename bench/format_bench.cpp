// format_bench: FORMAT ...,TXT (the 837 listing's text report and the raw
// view, written to a file) on a synthetic 837 of about 100 MB, beside the
// loader alone on the same file.
//
//   format_bench [--mb N] [--runs N] [--dir FOLDER] [--keep]
//
// Each run is a child process of its own, so that its peak memory (maxrss
// from wait4) is that run's alone; the best time of the runs counts.
// Targets: the report at least 25% of the loader's MB/s, and its peak
// memory at most 1.5 times the file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/synthetic837.hpp"
#include "bench/verdict.hpp"
#include "platform/session.hpp"
#include "translator/format.hpp"
#include "x12in/loader.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
    bool ok = false;
    double seconds = 1e30;
    double peakMB = 0;
};

// Runs `work` in a child; its seconds come back through a pipe, its peak
// memory from wait4.
template <class F>
Run inChild(F work) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const auto t0 = Clock::now();
        const bool ok = work();
        const double sec = std::chrono::duration<double>(Clock::now() - t0).count();
        const double answer = ok ? sec : -1;
        if (::write(fds[1], &answer, sizeof answer) != sizeof answer) ::_exit(2);
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    double sec = -1;
    const bool got = ::read(fds[0], &sec, sizeof sec) == sizeof sec;
    ::close(fds[0]);
    int status = 0;
    rusage u{};
    ::wait4(pid, &status, 0, &u);
    Run r;
    r.ok = got && sec >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.seconds = sec;
    r.peakMB = static_cast<double>(u.ru_maxrss) / 1024.0;
    return r;
}

void best(Run& into, const Run& r) {
    if (!r.ok) return;
    into.ok = true;
    into.seconds = std::min(into.seconds, r.seconds);
    into.peakMB = std::max(into.peakMB, r.peakMB);
}

}  // namespace

int main(int argc, char** argv) {
    long mb = 100;
    int runs = 3;
    fs::path dir = fs::temp_directory_path() / ("zq_format_bench_" + std::to_string(::getpid()));
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mb" && i + 1 < argc) mb = std::atol(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr, "usage: format_bench [--mb N] [--runs N] [--dir FOLDER] [--keep]\n");
            return 2;
        }
    }
    fs::create_directories(dir);
    // The synthetic 837 holds about 370 bytes a claim.
    const fs::path file = dir / "CLAIMS.837";
    zq::bench::write837(file, mb * 1000000 / 370, false);
    const double sizeMB = static_cast<double>(fs::file_size(file)) / 1e6;

    Run load, report;
    for (int k = 0; k < runs; ++k) {
        best(load, inChild([&] {
            zq::x12in::LoadResult r = zq::x12in::loadFile(file);
            return r.whole() && zq::x12in::CTL39400C(r.segments, zq::x12in::ItemKind::File).size() > 1;
        }));
        best(report, inChild([&] {
            zq::platform::Session s(dir, dir);
            zq::translator::FormatCall call{.source = "CLAIMS.837", .destination = "CLAIMS.TXT", .type = "TXT",
                                            .dataDir = dir, .sourceDir = dir, .destinationDir = dir};
            const zq::translator::FormatResult r = zq::translator::CTL52010C(s, call);
            return r.written && !r.failed;
        }));
    }
    std::error_code ec;
    const double textMB = static_cast<double>(fs::file_size(dir / "CLAIMS.TXT", ec)) / 1e6;
    std::printf("837 of %.1f MB (%ld claims), best of %d runs\n", sizeMB, mb * 1000000 / 370, runs);
    if (!load.ok || !report.ok) {
        std::printf("  %s did not run: targets NOT met\n", load.ok ? "FORMAT TXT" : "the loader");
        if (!keep) fs::remove_all(dir, ec);
        return 1;
    }
    const double loadRate = sizeMB / load.seconds, reportRate = sizeMB / report.seconds;
    std::printf("  loader (peer):  %8.2f s  %8.1f MB/s  peak %7.0f MB\n", load.seconds, loadRate, load.peakMB);
    std::printf("  FORMAT TXT:     %8.2f s  %8.1f MB/s  peak %7.0f MB  (%.1f MB of text)\n", report.seconds, reportRate,
                report.peakMB, textMB);
    const double rate = reportRate / loadRate, memory = report.peakMB / sizeMB;
    std::printf("  rate: FORMAT TXT / loader   %.3f (target >= 0.25): %s\n", rate, rate >= 0.25 ? "met" : "NOT met");
    std::printf("  peak memory / file size     %.2f (target <= 1.50): %s\n", memory, memory <= 1.5 ? "met" : "NOT met");
    using zq::bench::figure;
    zq::bench::verdict("FORMAT TXT of an 837 of " + figure(sizeMB, "MB", 1), figure(reportRate, "MB/s", 1),
                       "the loader on the same file (" + figure(loadRate, "MB/s", 1) + ")", rate, zq::bench::Cmp::AtLeast, 0.25);
    zq::bench::verdict("FORMAT TXT peak memory", figure(report.peakMB, "MB"),
                       "limit 1.5x the file (" + figure(1.5 * sizeMB, "MB", 1) + "; no peer: a limit of this report)", memory,
                       zq::bench::Cmp::AtMost, 1.5);
    if (!keep) fs::remove_all(dir, ec);
    return 0;
}
