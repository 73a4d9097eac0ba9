// Carrier exchange benchmark: a data directory with N carriers is exported in
// each format, and the export imported into a fresh data directory (every
// record a new carrier with the next id, taken under the table's lock).
// Prints records/s per format and size and the ratio of the times for
// 100,000 against 10,000 carriers (target >= 20,000 records/s, ratio <= 11).
// Each size runs several times and keeps its best time per format and
// direction (a 10,000-carrier export takes a few hundredths of a second,
// which anything else on the machine can double).
//   carrier_exchange_bench [small] [large] [folder]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_util.hpp"
#include "claims/carrier_data.hpp"
#include "platform/session.hpp"

using namespace zq;
using namespace zq::bench;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

void fill(platform::Session& s, long n) {
    platform::WorkAreas areas(s);
    platform::Table& t = openExclusive(areas, "qdb100");
    for (long i = 1; i <= n; ++i) {
        t.append();
        t.put("QDB10A", id("I0", i, 6));
        t.put("QDB10B", "CARRIER & SONS " + std::to_string(i));
        t.put("QDB10C", "PO BOX " + std::to_string(i));
        t.put("QDB10E", "SPRINGFIELD");
        t.put("QDB10F", "IL");
        t.put("QDB10G", "62701");
        t.put("QDB10H", id("", i % 100000, 5));
    }
    areas.closeAll();
}

platform::Session& fresh(std::unique_ptr<platform::Session>& s, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    s = std::make_unique<platform::Session>(dir, dir);
    s->sw.deletedHidden = true;
    if (!database::createDataDirectory(*s, dir, "ZQK4M510", "")) throw std::runtime_error("data directory");
    return *s;
}

struct Times {
    double exp[4] = {}, imp[4] = {};
};

Times run(const fs::path& base, long n) {
    Times t;
    std::unique_ptr<platform::Session> src;
    platform::Session& s = fresh(src, base / "source");
    fill(s, n);
    for (int f = 0; f < 4; ++f) {
        const auto format = static_cast<claims::CarrierFormat>(f + 1);
        const fs::path file = base / (std::string("ins.") + claims::carrierFileExtension(format));
        auto t0 = Clock::now();
        claims::ExchangeResult e = claims::exportCarriers(
            s, {.format = format, .file = file, .fieldDelimiter = "|", .recordDelimiter = "~"});
        t.exp[f] = since(t0);
        if (!e.ok || e.count != n) throw std::runtime_error("export: " + e.message);
        std::unique_ptr<platform::Session> dst;
        platform::Session& d = fresh(dst, base / "target");
        claims::CarrierImport in;
        in.format = format;
        in.file = file;
        in.fieldDelimiter = "|";
        in.recordDelimiter = "~";
        t0 = Clock::now();
        claims::ExchangeResult i = claims::importCarriers(d, in);
        t.imp[f] = since(t0);
        if (!i.ok || i.count != n) throw std::runtime_error("import: " + i.message);
    }
    return t;
}

// The best of `times` runs, entry by entry.
Times best(const fs::path& base, long n, int times) {
    Times b = run(base, n);
    for (int k = 1; k < times; ++k) {
        const Times t = run(base, n);
        for (int f = 0; f < 4; ++f) {
            b.exp[f] = std::min(b.exp[f], t.exp[f]);
            b.imp[f] = std::min(b.imp[f], t.imp[f]);
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    const long small = argc > 1 ? std::atol(argv[1]) : 10000;
    const long large = argc > 2 ? std::atol(argv[2]) : 100000;
    const fs::path base =
        argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / ("carrier_bench." + std::to_string(getpid()));
    const char* names[4] = {"blocked", "delimited", "XML", "DBF"};
    try {
        const Times a = best(base / "small", small, 9);
        const Times b = best(base / "large", large, 5);
        for (int f = 0; f < 4; ++f)
            std::printf("%-9s export %8.0f/s %8.0f/s ratio %5.2f | import %8.0f/s %8.0f/s ratio %5.2f\n", names[f],
                        small / a.exp[f], large / b.exp[f], b.exp[f] / a.exp[f], small / a.imp[f], large / b.imp[f],
                        b.imp[f] / a.imp[f]);
        std::printf("(records/s for %ld and %ld carriers, best of 9 and 5 runs; ratio: time for %ld over time for "
                    "%ld, target <= 11)\n",
                    small, large, large, small);
        const double limit = 11.0 * (double(large) / small) / 10.0;  // linear with 10% room
        for (int f = 0; f < 4; ++f)
            for (const bool exporting : {true, false}) {
                const double tl = exporting ? b.exp[f] : b.imp[f], ts = exporting ? a.exp[f] : a.imp[f];
                verdict(std::string(names[f]) + (exporting ? " export" : " import") + ", " + std::to_string(large) +
                            " carriers",
                        figure(tl, "s", 3), "the same at " + std::to_string(small) + " (" + figure(ts, "s", 3) + ")",
                        tl / ts, Cmp::AtMost, limit);
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "carrier_exchange_bench: %s\n", e.what());
        fs::remove_all(base);
        return 1;
    }
    fs::remove_all(base);
    return 0;
}
