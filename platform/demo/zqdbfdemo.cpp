// zqdbfdemo <folder>: shows the table engine at work in a folder: creates a
// table, appends rows, builds two indexes, seeks, skips, locks and packs.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "platform/dbf.hpp"
#include "platform/session.hpp"

using namespace zq::platform;

namespace {

// Takes a small table through creation, shared appends, indexing, seeks, a locked change, deletion
// and an exclusive pack, printing each stage. show prints whatever row the preceding call left
// current, so the order of the calls decides the output. The seeks need the indexes built before
// them, and the pack needs the table closed and reopened. Exceptions that reach main's handler
// give exit code 1, a missing argument gives 2.
void show(Table& t, const char* what) {
    std::printf("  %-28s", what);
    if (t.eof()) {
        std::printf("EOF\n");
        return;
    }
    std::printf("#%u %s %s %s %s%s\n", t.recno(), t.str("QDB04A").c_str(), t.str("QDB04D").c_str(),
                t.date("QDB04M").dtoc(true).c_str(), t.num("BALANCE").str().c_str(), t.deleted() ? " (deleted)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zqdbfdemo <folder>\n");
        return 2;
    }
    try {
        std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        Session s(dir, dir);
        std::printf("zqdbfdemo: tables in %s\n", dir.c_str());

        createTable(s, "demo", {{"QDB04A", 'C', 8, 0}, {"QDB04D", 'C', 24, 0}, {"QDB04M", 'D', 8, 0}, {"BALANCE", 'N', 9, 2}});
        std::printf("created demo.dbf\n");

        auto& wa = s.areas();
        wa.select(1);
        if (!wa.use("DEMO")) {
            std::printf("demo.dbf is in use by another user\n");
            return 1;
        }
        Table& t = wa.current();
        // Decimal takes units and scale: 12050 with 2 is 120.50. The ids are deliberately out of
        // order, so the listing by index differs from record order.
        struct Row {
            const char* id;
            const char* name;
            Date born;
            Decimal balance;
        } rows[] = {
            {"P0000003", "WALKER", Date::fromYMD(1961, 4, 2), Decimal(12050, 2)},
            {"P0000001", "ADAMS", Date::fromYMD(1985, 11, 30), Decimal(0, 2)},
            {"P0000004", "MORGAN", Date::fromYMD(1972, 1, 15), Decimal(-2500, 2)},
            {"P0000002", "BAKER", Date::fromYMD(1990, 7, 4), Decimal(99999, 2)},
        };
        for (const auto& r : rows) {
            if (!t.append()) {
                std::printf("append refused (network error)\n");
                return 1;
            }
            t.put("QDB04A", r.id);
            t.put("QDB04D", r.name);
            t.put("QDB04M", r.born);
            t.put("BALANCE", r.balance);
        }
        t.unlock();
        std::printf("appended %u rows (shared open, each row locked by its append)\n", t.recCount());

        t.createIndex("demo2", "UPPER(QDB04D)+date(QDB04M)");
        t.createIndex("demo1", "QDB04A");
        // Added after demo1 was built so that it becomes order 2, which setOrder(2) below counts
        // on.
        t.addIndex("demo2");
        std::printf("built demo1.ntx on \"%s\" and demo2.ntx on \"%s\"; order %d\n", t.indexKeyExpr(1).c_str(),
                    t.indexKeyExpr(2).c_str(), t.order());

        std::printf("in id order:\n");
        for (t.goTop(); !t.eof(); t.skip()) show(t, "skip");
        t.seek("P0000002");
        show(t, "seek P0000002");
        t.seek("P0000009");
        show(t, "seek P0000009");
        t.setOrder(2);
        // No name begins with C, so the soft seek settles on the next higher key, MORGAN.
        t.seek("C", true);
        show(t, "name order: soft seek C");
        t.seek("MOR");
        show(t, "seek MOR");
        t.skip(-1);
        show(t, "skip -1");

        t.seek("BAKER");
        // The table is open shared here, so the record is locked before it is changed.
        bool locked = t.rlock();
        std::printf("  lock record %u: %s\n", t.recno(), locked ? "granted" : "refused");
        t.put("BALANCE", Decimal(100000, 2));
        show(t, "balance raised");
        try {
            // 10000000.00 needs 11 places and BALANCE has 9, so this put is expected to throw.
            t.put("BALANCE", Decimal(1000000000, 2));
        } catch (const NumericOverflow& e) {
            std::printf("  refused: %s\n", e.what());
        }
        // This only marks the row; it stays in the table until the pack.
        t.del();
        t.unlock();
        show(t, "deleted");

        wa.close();
        // Must be set before the next use, which opens the table for the pack.
        s.sw.exclusive = true;
        wa.use("demo");
        Table& x = wa.current();
        // Both indexes are opened before the pack so that it rebuilds them; demo1 comes first, for
        // the listing by id.
        x.addIndex("demo1");
        x.addIndex("demo2");
        x.pack();
        std::printf("packed (exclusive): %u rows left, indexes rebuilt\n", x.recCount());
        for (x.goTop(); !x.eof(); x.skip()) show(x, "skip");
        wa.closeAll();
        std::printf("zqdbfdemo: done\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zqdbfdemo: %s\n", e.what());
        return 1;
    }
}
