// export_pg_bench: the X12 export of an 837 (the default field list, one
// row per claim) to PostgreSQL through ODBC, to CSV and to DBF, beside
// `psql \copy` of the same rows into a table of the same columns, all on
// a PostgreSQL server the benchmark starts in a folder of its own.
//
//   export_pg_bench [--claims N] [--dir FOLDER] [--keep]
//
// The export is timed from the loaded file to the finished table or file;
// the peer from psql's start to its end. Targets: the ODBC export at least
// 25% of the peer's rows/s, CSV and DBF at least 50%.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/synthetic837.hpp"
#include "platform/session.hpp"
#include "platform/tests/pg_cluster.hpp"
#include "x12in/exportengine.hpp"
#include "x12in/exportfields.hpp"
#include "x12in/loader.hpp"
#include "bench/verdict.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace zq::x12in;

namespace {

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Export {
    bool ok = false;
    double seconds = 0;
    int records = 0;
    int columns = 0;
    std::string message;
};

Export run(const SegmentArray& a, const ItemIndex& idx, char target, const fs::path& dir, const std::string& name,
           const std::string& odbcTarget) {
    const std::string claimType = "PROFESSIONAL";
    const std::vector<ExportField> defaults = CTL39404C("837", claimType, false);
    std::string log;
    const std::vector<std::string> names = CTL39404J(dir, "837", claimType, "", defaults, log);
    zq::platform::Session s(dir, dir);
    std::error_code ec;
    fs::remove(dir / (name + ".dbf"), ec);
    ExportJob job{.target = target, .setType = "837", .a = a, .index = idx, .kind = ItemKind::Interchange,
                  .names = names, .defaults = defaults, .header = true, .params = {"CSV", "bench", dir.string(), "", name},
                  .dataDir = dir, .session = &s, .odbcTarget = odbcTarget};
    const auto t0 = Clock::now();
    const ExportOutcome out = CTL39404G(job);
    Export e;
    e.seconds = since(t0);
    e.ok = out.written;
    e.records = out.records;
    e.columns = int(names.size());
    e.message = out.message;
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    long claims = 100000;
    fs::path dir = fs::temp_directory_path() / ("zq_export_pg_bench_" + std::to_string(::getpid()));
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--claims") && i + 1 < argc) claims = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else return std::fprintf(stderr, "usage: export_pg_bench [--claims N] [--dir FOLDER] [--keep]\n"), 2;
    }
    fs::create_directories(dir);
    int status = 0;
    {
        zq::platform::test::PgCluster pg(dir / "pg");
        if (!pg.available() || !pg.start()) {
            std::printf("no PostgreSQL server (%s): targets NOT met\n", pg.why().c_str());
            return 1;
        }
        pg.writeDsn(dir, "ZqBench");

        const fs::path file = dir / "CLAIMS.837";
        zq::bench::write837(file, claims, false);
        const LoadResult r = loadFile(file);
        const ItemIndex idx = CTL39400C(r.segments, ItemKind::Interchange);

        const Export odbc = run(r.segments, idx, 'D', dir, "claims", "ZqBench:claims");
        const Export csv = run(r.segments, idx, 'A', dir, "claims", "");
        const Export dbf = run(r.segments, idx, 'C', dir, "claims", "");

        // The peer: the rows the export wrote, copied out and back into an
        // empty table of the same columns by psql.
        bool copied = odbc.ok;
        // In the server's folder: psql runs as the server's user when the
        // benchmark runs as root.
        const std::string rows = (dir / "pg" / "rows.csv").string();
        if (copied) pg.query("\\copy claims TO '" + rows + "' WITH (FORMAT csv)", &copied);
        if (copied) pg.query("CREATE TABLE peer (LIKE claims)", &copied);
        double peer = 0;
        long peerRows = 0;
        if (copied) {
            const auto t0 = Clock::now();
            pg.query("\\copy peer FROM '" + rows + "' WITH (FORMAT csv)", &copied);
            peer = since(t0);
            peerRows = copied ? std::atol(pg.query("SELECT count(*) FROM peer").c_str()) : 0;
        }
        std::printf("837 of %ld claims, %d columns a row (the default list)\n", claims, odbc.columns);
        auto line = [&](const char* what, const Export& e) {
            if (!e.ok) std::printf("  %-22s failed: %s\n", what, e.message.c_str());
            else std::printf("  %-22s %8.2f s  %10.0f rows/s  (%d rows)\n", what, e.seconds, e.records / e.seconds, e.records);
        };
        line("export to PostgreSQL", odbc);
        line("export to CSV", csv);
        line("export to DBF", dbf);
        if (!copied || peerRows != odbc.records || peer <= 0) {
            std::printf("  psql \\copy (peer) did not run: targets NOT met\n");
            status = 1;
        } else {
            const double peerRate = double(peerRows) / peer;
            std::printf("  %-22s %8.2f s  %10.0f rows/s  (%ld rows)\n", "psql \\copy (peer)", peer, peerRate, peerRows);
            auto verdict = [&](const char* what, const Export& e, double target) {
                const double ratio = e.ok ? (e.records / e.seconds) / peerRate : 0;
                std::printf("  %-22s / peer %.3f (target >= %.2f): %s\n", what, ratio, target,
                            e.ok && ratio >= target ? "met" : "NOT met");
                zq::bench::verdict(std::string("export to ") + what + ", " + zq::bench::figure(double(peerRows), "") + " rows",
                                   e.ok ? zq::bench::figure(e.records / e.seconds, "rows/s") : "failed",
                                   "psql \\copy of the same rows (" + zq::bench::figure(peerRate, "rows/s") + ")", ratio,
                                   zq::bench::Cmp::AtLeast, target);
            };
            verdict("PostgreSQL (ODBC)", odbc, 0.25);
            verdict("CSV", csv, 0.50);
            verdict("DBF", dbf, 0.50);
        }
    }
    if (!keep) fs::remove_all(dir);
    return status;
}
