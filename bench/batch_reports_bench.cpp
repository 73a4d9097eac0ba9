// Batch report and selector benchmark.
//
// Listing: a data directory holding one processing batch of N claims of one
// carrier (each claim an invoice with two lines and a payment) is listed in
// the combined balance detail format (I). Prints lines/s for 10,000 and for
// 100,000 claims and the ratio of the times (10.0 is linear).
//
// Opening: the claim selector of one patient (309) and the invoice inquiry
// (282) are opened and closed over 10,000 and 1,000,000 invoices; prints the
// opening times and their ratio (1.0: the size of the tables does not
// matter).
//   batch_reports_bench [claims] [invoices] [folder|-]
//   (defaults 100000 claims, 1000000 invoices; the small runs a tenth and a
//   hundredth of them)
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.hpp"
#include "claims/listing.hpp"
#include "claims/ui/screens.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"

using namespace zq;
using platform::Date;
using platform::Decimal;
using platform::Table;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace zq::bench;
namespace gui = platform::gui;

namespace {

const char* const kBatch = "PB0000000001";
const char* const kCarrier = "I0000001";

// `claims` invoices of `claims` patients, each in the batch; the rest of
// `invoices` ten to a patient; the selector's patient P9000001 has ten.
void make(const fs::path& dir, long claims, long invoices) {
    fs::create_directories(dir);
    platform::Session s(dir, dir);
    if (!database::createDataDirectory(s, dir, "ZQK4M510", shell::SettingsStrings::defaults().isysini))
        throw std::runtime_error("cannot make the data directory");
    const auto t0 = Clock::now();
    platform::WorkAreas areas(s);
    Table& carriers = openExclusive(areas, "qdb100");
    carriers.append();
    carriers.put("QDB10A", kCarrier);
    carriers.put("QDB10B", "ACME HEALTH");
    openExclusive(areas, "qdb010").append();
    areas.current().put("QDB01A", "P0000001");
    areas.current().put("QDB01B", "SMITH");
    Table& procs = openExclusive(areas, "qdb090");
    procs.append();
    procs.put("QDB09A", "99213");
    procs.put("QDB09B", "OFFICE VISIT");
    Table& batches = openExclusive(areas, "qdb200");
    batches.append();
    batches.put("QDB20A", kBatch);
    batches.put("QDB20B", "P0000001");
    batches.put("QDB20C", "B");
    Table& bc = openExclusive(areas, "qdb210");
    bc.append();
    bc.put("QDB21A", std::string(kBatch) + kCarrier + "J");
    bc.put("QDB21B", "A");
    Table& persons = openExclusive(areas, "qdb040");
    Table& heads = openExclusive(areas, "qdb110");
    Table& inv = openExclusive(areas, "qdb120");
    Table& lines = openExclusive(areas, "qdb140");
    Table& pays = openExclusive(areas, "qdb150");
    Table& rows = openExclusive(areas, "qdb220");
    const Date billed = Date::fromYMD(2025, 3, 4);
    const long total = std::max(claims, invoices) + 10;
    for (long n = 1; n <= total; ++n) {
        const bool inBatch = n <= claims;
        const std::string p = inBatch ? id("P0", n, 6) : n > total - 10 ? "P9000001" : id("P1", n / 10, 6);
        const std::string i = id("I0", n, 8);
        if (inBatch) {
            persons.append();
            persons.put("QDB04A", p);
            persons.put("QDB04B", "ANN");
            persons.put("QDB04D", "PATIENT" + std::to_string(n));
        }
        heads.append();
        heads.put("QDB11A", i);
        heads.put("QDB11B", "D");
        heads.put("QDB11C", billed);
        inv.append();
        inv.put("QDB12A", i);
        inv.put("QDB12C", p + "D");
        inv.put("QDB12D", "P0000001");
        inv.put("QDB12F", Decimal(14500, 2));
        inv.put("QDB12G", billed);
        if (!inBatch) continue;
        for (int l = 1; l <= 2; ++l) {
            lines.append();
            lines.put("QDB14A", i + "010" + std::to_string(l));
            lines.put("QDB14B", "99213");
            lines.put("QDB14C", billed);
            lines.put("QDB14G", Decimal(l == 1 ? 12500 : 2000, 2));
            lines.put("QDB14I", static_cast<int64_t>(1));
        }
        pays.append();
        pays.put("QDB15A", i + "0101");
        pays.put("QDB15C", billed);
        pays.put("QDB15E", Decimal(5000, 2));
        pays.put("QDB15F", "E");
        rows.append();
        rows.put("QDB22A", std::string(kCarrier) + kBatch + i + "J");
        rows.put("QDB22B", p);
        rows.put("QDB22F", p);
    }
    areas.closeAll();
    std::printf("  %ld claims in the batch, %ld invoices, made in %.2f s\n", claims, total, since(t0));
}

claims::Processing processing() {
    claims::Processing p;
    p.provider = "P0000001";
    p.isysini = shell::SettingsStrings::defaults().isysini;
    return p;
}

struct Listed {
    size_t lines = 0;
    double seconds = 0;
};

// A listing of the small batch takes about a tenth of a second, so one run
// is at the mercy of the machine's hiccups: the best of three runs, each in
// a session of its own, is kept.
Listed listing(const fs::path& dir) {
    Listed best;
    for (int rep = 0; rep < 3; ++rep) {
        platform::Session s(dir, dir);
        s.sw.deletedHidden = true;
        const auto t0 = Clock::now();
        const std::vector<std::string> l = claims::CTL06801(s, processing(), kBatch, "", 'I');
        const double t = since(t0);
        if (rep == 0 || t < best.seconds) best = {l.size(), t};
    }
    return best;
}

// The opening and closing of a screen on the scripted kit.
template <class F>
double opening(const fs::path& dir, const char* title, F screen) {
    platform::Session s(dir, dir);
    s.sw.deletedHidden = true;
    gui::ScriptedKit kit;
    s.kit = &kit;
    s.setMessages(&kit);
    // Openings take well under a millisecond: the best of many is kept.
    double best = 0;
    for (int rep = 0; rep < 25; ++rep) {
        kit.play(gui::Script().expectDialog(title).press("Exit"));
        const auto t0 = Clock::now();
        screen(s);
        const double t = since(t0);
        if (rep == 0 || t < best) best = t;
    }
    s.setMessages(nullptr);
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long claims = argc > 1 ? std::stol(argv[1]) : 100000;
    const long invoices = argc > 2 ? std::stol(argv[2]) : 1000000;
    fs::path dir;
    if (argc > 3 && std::string(argv[3]) != "-") {
        dir = argv[3];
    } else {
        std::string t = (fs::temp_directory_path() / "zq-reports-bench.XXXXXX").string();
        std::vector<char> b(t.begin(), t.end());
        b.push_back('\0');
        if (!mkdtemp(b.data())) return 1;
        dir = b.data();
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        std::printf("batch_reports_bench in %s\n", dir.c_str());
        make(dir / "small", claims / 10, invoices / 100);
        make(dir / "large", claims, invoices);
        const Listed a = listing(dir / "small"), b = listing(dir / "large");
        std::printf("listing format I, %7ld claims: %zu lines in %.2f s  %9.0f lines/s\n", claims / 10, a.lines,
                    a.seconds, a.lines / a.seconds);
        const double rate = b.lines / b.seconds;
        std::printf("listing format I, %7ld claims: %zu lines in %.2f s  %9.0f lines/s  (target >= 50000: %s)\n",
                    claims, b.lines, b.seconds, rate, rate >= 50000 ? "met" : "NOT met");
        const double ratio = b.seconds / a.seconds;
        std::printf("10x claims take %.2fx the time (linear is 10.0; target <= 11.0: %s)\n", ratio,
                    ratio <= 11.0 ? "met" : "NOT met");
        rateVerdict("listing format I, " + figure(double(claims), "") + " claims", rate, "lines/s", 50000,
                    "the listing is the system's own");
        linearVerdict("listing format I", claims / 10, a.seconds, claims, b.seconds);
        auto selector = [](platform::Session& s) {
            claims::ui::CTLD30900(s, "309000309", processing(), "P9000001", false);
        };
        auto inquiry = [](platform::Session& s) { claims::ui::CTLD28200(s); };
        for (auto [name, title, fn] :
             {std::tuple<const char*, const char*, std::function<void(platform::Session&)>>{
                  "claim selector", "Claims Selector (Solo)", selector},
              {"invoice inquiry", "Invoice Inquiry", inquiry}}) {
            const double small = opening(dir / "small", title, fn), large = opening(dir / "large", title, fn);
            std::printf("%s opens in %.4f s over %ld invoices, %.4f s over %ld: ratio %.2f (target <= 1.5: %s)\n",
                        name, small, std::max(claims / 10, invoices / 100), large, std::max(claims, invoices),
                        large / small, large / small <= 1.5 ? "met" : "NOT met");
            verdict(std::string(name) + " opening, " + figure(double(std::max(claims, invoices)), "") + " invoices",
                    figure(large, "s", 4), "the same over " + figure(double(std::max(claims / 10, invoices / 100)), "") +
                    " (" + figure(small, "s", 4) + ")", large / small, Cmp::AtMost, 1.5);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "batch_reports_bench: %s\n", e.what());
        return 1;
    }
    std::error_code ec;
    if (argc <= 3 || std::string(argv[3]) == "-") fs::remove_all(dir, ec);
    return 0;
}
