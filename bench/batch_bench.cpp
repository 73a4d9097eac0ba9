// Claim batching benchmark: a data directory with N released claims spread
// over four carriers (each claim a patient who is his own guarantor with a
// primary active coverage, an invoice and one or two lines) is collected into
// carrier batches as an unattended run does it: for each carrier the batch is
// created and filled (CTLD10402) and processed (CTLD10501), every claim
// checked and filed. Prints claims/s for 10,000 and for 100,000 claims and
// the ratio of the times (10.0 is linear).
//   batch_bench [claims] [folder|-] [runs]   (default 100000 claims, the small
//   run a tenth of them; each size collected `runs` times (3) on fresh copies
//   of its data directory, the best time kept)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.hpp"
#include "claims/carrier.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"

using namespace zq;
using platform::Date;
using platform::Decimal;
using platform::Table;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace zq::bench;

namespace {

// makeClaims() deals the claims out over this list and run() collects for each entry in it, so no
// claim is left without a batch run. The deal uses a literal 4, which has to change together with
// the number of entries.
const char* const kCarriers[] = {"I0000001", "I0000002", "I0000003", "I0000004"};

// Fills the tables through one set of work areas, one pass per claim. The rows of a claim are tied
// by shared keys: p joins person, relation, coverage and invoice, c joins coverage and enrollment,
// and inv joins head, invoice and lines.
void makeClaims(platform::Session& s, long claims) {
    platform::WorkAreas areas(s);
    Table& carriers = openExclusive(areas, "qdb100");
    for (const char* c : kCarriers) {
        carriers.append();
        carriers.put("QDB10A", c);
        carriers.put("QDB10B", std::string("CARRIER ") + c);
        carriers.put("QDB10H", "PAYER");
        carriers.put("QDB10J", "D");
        carriers.put("QDB10K", "C");
        carriers.put("QDB10L", "F");
    }
    // The opened table becomes the current area, so the two puts below reach it through
    // areas.current(). They must come before the next openExclusive().
    openExclusive(areas, "qdb010").append();
    areas.current().put("QDB01A", "P0000001");
    areas.current().put("QDB01B", "SMITH");
    Table& persons = openExclusive(areas, "qdb040");
    Table& relations = openExclusive(areas, "qdb050");
    Table& coverages = openExclusive(areas, "qdb060");
    Table& enrollments = openExclusive(areas, "qdb070");
    Table& heads = openExclusive(areas, "qdb110");
    Table& invoices = openExclusive(areas, "qdb120");
    Table& lines = openExclusive(areas, "qdb140");
    const Date billed = Date::fromYMD(2025, 3, 4);
    for (long n = 1; n <= claims; ++n) {
        const std::string p = id("P0", n, 6), c = id("C0", n, 8), inv = id("I0", n, 8);
        persons.append();
        persons.put("QDB04A", p);
        persons.put("QDB04B", "ANN");
        persons.put("QDB04D", "PATIENT" + std::to_string(n));
        // Spreads the dates over 1950 to 1999 and all twelve months; day 1 exists in each month.
        // Claim 100000 gets 1 May 1950, as 100000 % 50 is 0 and 100000 % 12 is 4.
        persons.put("QDB04M", Date::fromYMD(1950 + static_cast<int>(n % 50), 1 + static_cast<int>(n % 12), 1));
        relations.append();
        relations.put("QDB05A", p);
        relations.put("QDB05B", p);
        relations.put("QDB05C", "B");
        coverages.append();
        coverages.put("QDB06A", c);
        coverages.put("QDB06B", p);
        // Claim 1 goes to I0000002 and claim 4 to I0000001; 10,000 claims give each carrier 2,500.
        coverages.put("QDB06C", kCarriers[n % 4]);
        enrollments.append();
        enrollments.put("QDB07A", c);
        enrollments.put("QDB07B", p + "B");
        enrollments.put("QDB07C", "B");
        enrollments.put("QDB07D", "MRN");
        heads.append();
        heads.put("QDB11A", inv);
        heads.put("QDB11B", "C");
        heads.put("QDB11C", billed);
        invoices.append();
        invoices.put("QDB12A", inv);
        invoices.put("QDB12C", p + "C");
        invoices.put("QDB12D", "P0000001");
        // The amount has to agree with the lines written below. An even claim has one line of
        // 125.00; an odd one adds 2 times 20.00, which makes 165.00.
        invoices.put("QDB12F", Decimal(12500 + (n % 2) * 4000, 2));
        invoices.put("QDB12G", billed);
        for (int l = 1; l <= 1 + static_cast<int>(n % 2); ++l) {
            lines.append();
            // The line number is a single digit at the end of the key, so the key keeps its length
            // only while a claim has fewer than ten lines.
            lines.put("QDB14A", inv + "010" + std::to_string(l));
            lines.put("QDB14B", "99213");
            lines.put("QDB14G", Decimal(l == 1 ? 12500 : 2000, 2));
            lines.put("QDB14I", static_cast<int64_t>(l));
        }
    }
    areas.closeAll();
}

// The figures of one timed run over all carriers. The gather time is contained in seconds, so the
// difference is what processing the batches took.
struct Result {
    long filed = 0;
    double seconds = 0;
    double gather = 0;   // of which creating and filling the batches
};

// Makes the data directory with `claims` released claims in `dir`.
void prepare(const fs::path& dir, long claims) {
    fs::create_directories(dir);
    platform::Session s(dir, dir);
    // A refusal ends the whole benchmark through the catch in main(), with exit code 1.
    if (!database::createDataDirectory(s, dir, "ZQK4M520", shell::SettingsStrings::defaults().isysini))
        throw std::runtime_error("cannot make the data directory");
    // The clock starts after the empty directory exists, so the printed time covers the filling
    // alone.
    const auto t0 = Clock::now();
    makeClaims(s, claims);
    std::printf("  %ld claims made in %.2f s\n", claims, since(t0));
}

// Collects the claims of a copy of `templateDir`; the best of `reps` runs.
Result run(const fs::path& templateDir, const fs::path& work, int reps) {
    Result best;
    for (int rep = 0; rep < reps; ++rep) {
        std::error_code ec;
        // The small and the large measurement share this work folder. fs::copy throws on a file
        // that already exists, so leftovers have to go first; a folder that is not there is no
        // error.
        fs::remove_all(work, ec);
        fs::copy(templateDir, work, fs::copy_options::recursive);
        platform::Session s(work, work);
        s.sw.deletedHidden = true;
        claims::Processing p;
        p.provider = "P0000001";
        p.iprocini = shell::SettingsStrings::defaults().iprocini;
        p.isysini = shell::SettingsStrings::defaults().isysini;
        p.bulk = true;
        Result r;
        // Copying the data and opening the session stay outside the measured time.
        const auto t0 = Clock::now();
        for (const char* c : kCarriers) {
            const auto g0 = Clock::now();
            // The batch must be filled before it is processed: the number returned here tells
            // CTLD10501 which batch to take.
            const std::string batch = claims::CTLD10402(s, p, {.carrier = c, .mode = 2});
            r.gather += since(g0);
            r.filed += claims::CTLD10501(s, p, {.batch = batch, .carrier = c}).filed;
        }
        r.seconds = since(t0);
        // The first run is taken unconditionally, since best.seconds starts at 0 and no time is
        // below that. The whole result is copied, so filed and gather belong to the same run as
        // the best time.
        if (rep == 0 || r.seconds < best.seconds) best = r;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long claims = argc > 1 ? std::stol(argv[1]) : 100000;
    // At least one run is forced; with none, the times would stay 0 and the rates would divide by
    // zero.
    const int reps = argc > 3 ? std::max(1, std::stoi(argv[3])) : 3;
    fs::path dir;
    bool own = false;
    // A dash selects a temporary folder, which lets the number of runs be given without naming a
    // folder.
    if (argc > 2 && std::string(argv[2]) != "-") {
        dir = argv[2];
    } else {
        std::string t = (fs::temp_directory_path() / "zq-batch-bench.XXXXXX").string();
        // mkdtemp() writes the final name over the X characters, so it needs a writable buffer
        // with a closing null.
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (!mkdtemp(b.data())) return 1;
        dir = b.data();
        own = true;
    }
    // Line buffering shows each progress line as it is finished, even when the output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("batch_bench: %ld and %ld released claims over 4 carriers in %s (best of %d runs each)\n",
                claims / 10, claims, dir.c_str(), reps);
    try {
        prepare(dir / "small", claims / 10);
        prepare(dir / "large", claims);
        const Result small = run(dir / "small", dir / "work", reps);
        // The rate counts claims actually filed, not claims made, so claims left unfiled lower it.
        const double smallRate = small.filed / small.seconds;
        std::printf("collect %7ld claims into carrier batches: %6.2f s  %9.0f claims/s (%ld filed; gathering %.2f s)\n",
                    claims / 10, small.seconds, smallRate, small.filed, small.gather);
        const Result large = run(dir / "large", dir / "work", reps);
        const double largeRate = large.filed / large.seconds;
        std::printf("collect %7ld claims into carrier batches: %6.2f s  %9.0f claims/s (%ld filed; gathering %.2f s)"
                    "  (target >= 20000: %s)\n",
                    claims, large.seconds, largeRate, large.filed, large.gather, largeRate >= 20000 ? "met" : "NOT met");
        // The small run has claims / 10 in whole numbers, so 10.0 means linear only when the count
        // is a multiple of ten. For example, 0.50 s and 5.50 s give 11.0, within the limit of
        // 12.0.
        const double ratio = large.seconds / small.seconds;
        std::printf("10x claims take %.2fx the time (linear is 10.0; target <= 12.0: %s)\n", ratio,
                    ratio <= 12.0 ? "met" : "NOT met");
        rateVerdict("carrier batches, " + figure(double(claims), "") + " claims", largeRate, "claims/s", 20000,
                    "batching is the system's own");
        verdict("carrier batches, 10x claims", figure(large.seconds, "s", 2),
                "the same at " + figure(double(claims / 10), "") + " (" + figure(small.seconds, "s", 2) + ")", ratio,
                Cmp::AtMost, 12.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "batch_bench: %s\n", e.what());
        return 1;
    }
    // Only the temporary folder made above is removed; a folder named by the caller keeps its
    // small and large data. The error code keeps a failed removal from throwing outside the try
    // block.
    if (own) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A missed target is only printed and still ends here with 0.
    return 0;
}
