// nsfcompile_bench: compiles a carrier batch of 10,000 claims (3 service
// lines each) into NSF records and writes the .tcf, then a batch of 100,000
// claims in the same data directory; prints claims/s and the ratio of the
// time per claim of the large batch to that of the small one (1.0 is
// linear). Target: at least 2,000 claims/s and linear scaling, counted on
// the claims the file holds (its CA0 records).
//
//   nsfcompile_bench [--claims N] [--large N] [--dir FOLDER] [--keep]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "comms/nsf.hpp"
#include "comms/transmit.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace fs = std::filesystem;
using namespace zq;

namespace {

std::string num(long n, int width) {
    std::string s = std::to_string(n);
    return std::string(s.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - s.size() : 0, '0') + s;
}

// Appends rows to one table, opened exclusively for the fill.
class Filler {
public:
    Filler(platform::Session& s, const char* table) : areas_(s), def_(database::table(table)) {
        areas_.select(1);
        if (!database::openTable(areas_, def_, 1)) throw std::runtime_error(std::string("cannot open ") + table);
        t_ = &areas_.current();
    }
    ~Filler() { areas_.closeAll(); }
    void row(std::initializer_list<std::pair<const char*, std::string>> fields) {
        if (!t_->append()) throw std::runtime_error("append refused");
        for (const auto& [name, value] : fields) {
            const database::FieldRow* f = def_.field(name);
            if (f->type == 'D') t_->put(name, platform::Date::fromDTOS(value));
            else if (f->type == 'N') {
                platform::Decimal d;
                platform::Decimal::parse(value, d);
                t_->put(name, d);
            } else {
                t_->put(name, value);
            }
        }
    }

private:
    platform::WorkAreas areas_;
    const database::TableDef& def_;
    platform::Table* t_ = nullptr;
};

struct Batch {
    std::string id;
    long claims;
    long firstInvoice;
};

// The claims of the batches: invoices numbered on from `firstInvoice`.
void fillBatches(platform::Session& s, const std::vector<Batch>& batches) {
    long maxInvoice = 0;
    for (const Batch& b : batches) maxInvoice = std::max(maxInvoice, b.firstInvoice + b.claims);
    const long patients = maxInvoice / 2 + 1;
    {
        Filler t(s, "qdb010");
        t.row({{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}, {"QDB01S", "JOHN"}, {"QDB01C", "12 MAIN ST"},
               {"QDB01E", "SPRINGFIELD"}, {"QDB01F", "IL"}, {"QDB01G", "62701"}, {"QDB01K", "987654321"},
               {"QDB01V", "1234567893"}, {"QDB01Q", "207Q00000X"}});
    }
    {
        Filler t(s, "qdb100");
        t.row({{"QDB10A", "I0000123"}, {"QDB10B", "ACME HEALTH"}, {"QDB10C", "PO BOX 100"}, {"QDB10E", "CHICAGO"},
               {"QDB10F", "IL"}, {"QDB10G", "60601"}, {"QDB10H", "ACME1"}, {"QDB10N", "A"}});
    }
    {
        Filler t(s, "qdb020");
        t.row({{"QDB02A", "P0000001I0000123"}, {"QDB02B", "PROV-ACME-77"}, {"QDB02D", "I"},
               {"QDB02E", "SUBMIT01"}, {"QDB02K", "SMITH BILLING"}, {"QDB02Q", "2175550100"},
               {"QDB02R", "JANE DOE"}, {"QDB02T", "ACMERCV"}, {"QDB02U", "00501"}});
    }
    {
        Filler persons(s, "qdb040");
        Filler relations(s, "qdb050");
        Filler coverages(s, "qdb060");
        Filler enrollments(s, "qdb070");
        for (long p = 1; p <= patients; ++p) {
            const std::string id = "P" + num(p + 100, 7);
            persons.row({{"QDB04A", id}, {"QDB04B", "PAT" + std::to_string(p)}, {"QDB04D", "DOE"},
                         {"QDB04E", std::to_string(p) + " ELM ST"}, {"QDB04G", "SPRINGFIELD"}, {"QDB04H", "IL"},
                         {"QDB04I", "62704"}, {"QDB04M", "19700501"}, {"QDB04N", p % 2 ? "B" : "C"}});
            // Every fourth patient is the dependent of the one before.
            const bool dependent = p % 4 == 0;
            const std::string subscriber = dependent ? "P" + num(p + 99, 7) : id;
            if (dependent) relations.row({{"QDB05A", subscriber}, {"QDB05B", id}, {"QDB05C", "D"}});
            const std::string coverage = "C" + num(p, 9);
            coverages.row({{"QDB06A", coverage}, {"QDB06B", subscriber}, {"QDB06C", "I0000123"},
                           {"QDB06D", "MEM" + std::to_string(p)}, {"QDB06E", "GRP9"}});
            enrollments.row({{"QDB07A", coverage}, {"QDB07B", id + "B"}});
        }
    }
    Filler batchesT(s, "qdb200"), carriers(s, "qdb210"), claims(s, "qdb220"), filed(s, "qdb230");
    Filler invoices(s, "qdb120"), diagnoses(s, "qdb130"), lines(s, "qdb140");
    const char* codes[] = {"99213", "81002", "36415"};
    const char* fees[] = {"75.00", "12.50", "8.25"};
    for (const Batch& b : batches) {
        batchesT.row({{"QDB20A", b.id}, {"QDB20B", "P0000001"}, {"QDB20C", "E"}});
        carriers.row({{"QDB21A", b.id + "I0000123I"}, {"QDB21B", "A"}});
        for (long c = 0; c < b.claims; ++c) {
            const long n = b.firstInvoice + c;
            const long p = n / 2 + 1;
            const std::string invoice = "I" + num(n, 9);
            const std::string patient = "P" + num(p + 100, 7);
            const std::string subscriber = p % 4 == 0 ? "P" + num(p + 99, 7) : patient;
            invoices.row({{"QDB12A", invoice}, {"QDB12C", patient + "C"}, {"QDB12D", "P0000001"},
                          {"QDB12F", "95.75"}, {"QDB12K", "A"}});
            diagnoses.row({{"QDB13A", invoice + "01"}, {"QDB13B", "250.00"}, {"QDB13C", "20250110"}});
            for (int l = 0; l < 3; ++l) {
                const std::string key = invoice + "01" + num(l + 1, 2);
                lines.row({{"QDB14A", key}, {"QDB14B", codes[l]}, {"QDB14C", "20250201"}, {"QDB14D", "20250201"},
                           {"QDB14E", "01D"}, {"QDB14G", fees[l]}, {"QDB14I", "1"}});
                filed.row({{"QDB23A", invoice + "I0000123" + b.id}, {"QDB23B", key.substr(10, 4)},
                           {"QDB23C", "A"}, {"QDB23F", fees[l]}});
            }
            claims.row({{"QDB22A", "I0000123" + b.id + invoice + "I"}, {"QDB22B", subscriber},
                        {"QDB22C", "A"}, {"QDB22E", "C" + num(p, 9)}, {"QDB22F", patient}});
        }
    }
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct Result {
    double secs = 0;
    long claims = 0;   // CA0 records in the file written
    long records = 0;
    bool ok = true;
};

Result compile(platform::Session& s, const fs::path& dir, const std::string& batch) {
    Result r;
    comms::NsfCall c;
    c.provider = "P0000001";
    c.batch = batch;
    c.carrier = "I0000123";
    c.options = "AAB" + std::string(61, 'A');
    c.bulk = true;   // as a translator run compiles
    auto t0 = std::chrono::steady_clock::now();
    const comms::NsfResult n = comms::CTLD12500F(s, c);
    if (!n.ok) {
        std::fprintf(stderr, "compile failed: %s\n", n.error.c_str());
        r.ok = false;
        return r;
    }
    std::string error;
    const fs::path file = dir / (batch + ".tcf");
    r.records = comms::writeNsfFile(s, batch, "I0000123", file, error);
    auto t1 = std::chrono::steady_clock::now();
    if (r.records <= 0) {
        std::fprintf(stderr, "the file was not written: %s\n", error.c_str());
        r.ok = false;
        return r;
    }
    r.secs = seconds(t0, t1);
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("CA0")) ++r.claims;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    long small = 10000, large = 100000;
    fs::path dir;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--claims" && i + 1 < argc) small = std::atol(argv[++i]);
        else if (a == "--large" && i + 1 < argc) large = std::atol(argv[++i]);
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--keep") keep = true;
        else {
            std::fprintf(stderr, "usage: nsfcompile_bench [--claims N] [--large N] [--dir FOLDER] [--keep]\n");
            return 2;
        }
    }
    if (dir.empty()) dir = fs::temp_directory_path() / ("nsfcompile-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    platform::Session s(dir, dir);
    s.sw.deletedHidden = true;
    s.sw.century = true;
    s.sw.epoch = 2001;
    if (!database::createDataDirectory(s, dir, "ZQK4M520", "")) {
        std::fprintf(stderr, "the data directory could not be made\n");
        return 1;
    }
    std::printf("nsfcompile_bench: filling %s with %ld + %ld claims of 3 lines ...\n", dir.c_str(), small, large);
    std::fflush(stdout);
    auto f0 = std::chrono::steady_clock::now();
    s.sw.exclusive = true;
    fillBatches(s, {{"PB0000000001", small, 1}, {"PB0000000002", large, small + 1}});
    s.sw.exclusive = false;
    s.areas().closeAll();
    std::printf("  filled in %.1f s\n", seconds(f0, std::chrono::steady_clock::now()));

    const Result r1 = compile(s, dir, "PB0000000001");
    if (!r1.ok) return 1;
    auto line = [](long asked, const Result& r) {
        std::printf("  %7ld claims written of %ld: %7.2f s  %9.0f claims/s  (%ld records)\n", r.claims, asked, r.secs,
                    static_cast<double>(r.claims) / r.secs, r.records);
    };
    line(small, r1);
    const Result r2 = large > 0 ? compile(s, dir, "PB0000000002") : Result{};
    if (!r2.ok) return 1;
    if (large > 0) {
        line(large, r2);
        const double perSmall = r1.secs / static_cast<double>(std::max(r1.claims, 1L));
        const double perLarge = r2.secs / static_cast<double>(std::max(r2.claims, 1L));
        std::printf("  time per claim, %ld to %ld claims: ratio %.2f (1.0 is linear)\n", large, small, perLarge / perSmall);
    }
    const bool fast = static_cast<double>(r1.claims) / r1.secs >= 2000.0;
    std::printf("  target 2,000 claims/s: %s\n", fast ? "met" : "NOT met");
    if (!keep) fs::remove_all(dir);
    return r1.claims == small && (large == 0 || r2.claims == large) ? 0 : 1;
}
