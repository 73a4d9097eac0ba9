// Carrier reconciliation benchmark: a data directory with N claim-line
// processing rows (qdb230; three lines an invoice, half of them reconciled,
// one status "F" row in 50), their invoice lines (qdb140) and one person per
// ten invoices (qdb040), and the report's lines built over it (type "A",
// every date, sorted by remittance batch). Prints rows/s for N/10 and N and
// the ratio of the two rates (target >= 100,000 rows/s, ratio near 1.0).
//   recon_bench [rows] [folder]   (default 1000000)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_util.hpp"
#include "database/filecheck.hpp"
#include "forms/reconciliation.hpp"
#include "platform/session.hpp"

using namespace zq;
using namespace zq::bench;
using platform::Table;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

void fill(platform::Session& s, long rows) {
    platform::WorkAreas areas(s);
    Table& p = openExclusive(areas, "qdb040");
    Table& items = openExclusive(areas, "qdb140");
    Table& lines = openExclusive(areas, "qdb230");
    const long invoices = (rows + 2) / 3;
    for (long n = 1; n <= invoices / 10 + 1; ++n) {
        p.append();
        p.put("QDB04A", id("P", n, 7));
        p.put("QDB04B", "ANN");
        p.put("QDB04D", "SMITH" + std::to_string(n));
    }
    const platform::Date dos = platform::Date::fromYMD(2026, 3, 1);
    for (long r = 0; r < rows; ++r) {
        const long inv = r / 3 + 1;
        const std::string invoice = id("I", inv, 9), line = id("0", r % 3 + 1, 3);
        items.append();
        items.put("QDB14A", invoice + line);
        items.put("QDB14B", "99213");
        items.put("QDB14C", dos + static_cast<int>(r % 28));
        lines.append();
        lines.put("QDB23A", invoice + "I0000123" + id("PB", inv / 100 + 1, 10));
        lines.put("QDB23B", line);
        lines.put("QDB23C", r % 50 == 49 ? "F" : "A");
        lines.put("QDB23E", (inv % 2 ? std::string("RB0000000000") : id("RB", inv / 50 + 1, 10)) + id("P", inv / 10 + 1, 7));
        lines.put("QDB23F", platform::Decimal(10000 + r % 997, 2));
        lines.put("QDB23G", platform::Decimal(8000, 2));
        lines.put("QDB23H", platform::Decimal(6400 + r % 13, 2));
    }
    areas.closeAll();
}

double run(const fs::path& dir, long rows) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    platform::Session s(dir, dir);
    s.sw.deletedHidden = true;
    if (!database::createDataDirectory(s, dir, "ZQK4M510", "")) throw std::runtime_error("data directory");
    auto t0 = Clock::now();
    fill(s, rows);
    std::printf("  %ld rows written in %.1f s\n", rows, since(t0));
    t0 = Clock::now();
    const auto lines = forms::CTL41501(s, "A", "A", platform::Date::fromYMD(2026, 1, 1),
                                       platform::Date::fromYMD(2026, 12, 31));
    const double secs = since(t0);
    const double rate = static_cast<double>(rows) / secs;
    std::printf("  lines over %ld rows: %.2f s, %.0f rows/s, %zu lines\n", rows, secs, rate, lines.size());
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    const long large = argc > 1 ? std::atol(argv[1]) : 1000000;
    const fs::path base =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("recon_bench." + std::to_string(getpid()));
    try {
        const double small = run(base / "small", large / 10);
        const double big = run(base / "large", large);
        std::printf("rows/s: %.0f at %ld, %.0f at %ld (target >= 100000); ratio of rates large/small %.2f\n", small,
                    large / 10, big, large, big / small);
        rateVerdict("remittance lines, " + figure(double(large), "") + " rows", big, "rows/s", 100000,
                    "the reconcile screens are the system's own");
        linearVerdict("remittance lines", large / 10, double(large / 10) / small, large, double(large) / big);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recon_bench: %s\n", e.what());
        fs::remove_all(base);
        return 1;
    }
    fs::remove_all(base);
    return 0;
}
