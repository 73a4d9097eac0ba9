// Two processes on one table: locks, exclusive opens and appends seen
// through the index. The second process is a fork with its own session.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "fixture.hpp"
#include "platform/ntx.hpp"

namespace zq::platform {
namespace {

using test::DataDirTest;

class SharingTest : public DataDirTest {
protected:
    // Runs `body` in a child process with its own session on the same data
    // directory; returns its exit code (0 when every check held).
    int inOtherProcess(const std::function<int(Session&)>& body) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 99;
            try {
                Session other(dir.path(), dir.path());
                rc = body(other);
            } catch (const std::exception& e) {
                fprintf(stderr, "child: %s\n", e.what());
                rc = 98;
            }
            ::_exit(rc);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A reader's look-ups while another process appends (below).
    void readerFollowsWriter();
};

TEST_F(SharingTest, LocksRefusalsAndAppendsAcrossProcesses) {
    createTable(*s, "shr", {{"K", 'C', 8, 0}, {"V", 'N', 5, 0}});
    auto t = openTable(*s, "shr", OpenMode{true, false});
    for (const char* k : {"AAA", "BBB", "CCC"}) {
        ASSERT_TRUE(t->append());
        t->put("K", k);
    }
    t->createIndex("shr1", "K");
    ASSERT_TRUE(t->seek("BBB"));  // caches the index pages
    ASSERT_TRUE(t->rlock());

    int rc = inOtherProcess([](Session& o) {
        int fails = 0;
        auto& wa = o.areas();
        if (wa.use("shr", {}, OpenMode{false, false}) || !o.netErr) fails |= 1;  // exclusive refused
        if (!wa.use("SHR", {}, OpenMode{true, false})) return 2;
        Table& u = wa.current();
        u.addIndex("shr1");
        if (!u.seek("BBB")) fails |= 4;
        o.netErr = false;
        if (u.rlock() || !o.netErr) fails |= 8;  // the other user holds it
        if (u.flock()) fails |= 16;
        if (!u.seek("CCC") || !u.rlock()) fails |= 32;  // another row is free
        u.put("V", int64_t{7});
        if (!u.append()) return 64;
        u.put("K", "ABC");
        u.commit();
        u.unlock();
        return fails;
    });
    EXPECT_EQ(rc, 0);
    // the other process's append and change, seen through our cached index
    EXPECT_EQ(t->recCount(), 4u);
    ASSERT_TRUE(t->seek("ABC"));
    EXPECT_EQ(t->recno(), 4u);
    ASSERT_TRUE(t->seek("CCC"));
    EXPECT_EQ(t->num("V").toInt(), 7);
    std::string order;
    for (t->goTop(); !t->eof(); t->skip()) order += t->trim("K") + " ";
    EXPECT_EQ(order, "AAA ABC BBB CCC ");
    t->close();

    // an exclusive open keeps every shared open out
    auto x = openTable(*s, "shr", OpenMode{false, false});
    ASSERT_TRUE(x);
    rc = inOtherProcess([](Session& o) { return o.areas().use("shr", {}, OpenMode{true, false}) || !o.netErr ? 1 : 0; });
    EXPECT_EQ(rc, 0);
}

// Two processes append at once: one lets each row go (unlock) before the
// next append, the other appends straight on, so that the row it leaves is
// written together with the next blank row, often no longer the last row.
// Both indexes end up holding every row once, at its key.
TEST_F(SharingTest, ConcurrentAppendsKeepTableAndIndexWhole) {
    createTable(*s, "con", {{"K", 'C', 10, 0}, {"R", 'C', 10, 0}});
    {
        auto t = openTable(*s, "con", OpenMode{false, false});
        t->createIndex("con1", "K");
        t->createIndex("con2", "R+K");
    }
    const int perProcess = 300;
    std::vector<pid_t> kids;
    for (char who : {'a', 'b'}) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 0;
            try {
                Session o(dir.path(), dir.path());
                auto u = openTable(o, "con", OpenMode{true, false});
                u->addIndex("con2");
                u->addIndex("con1");
                for (int i = 0; i < perProcess; ++i) {
                    int tries = 0;
                    while (!u->append())
                        if (++tries > 100000) ::_exit(3);
                    const std::string k = std::string(1, who) + std::to_string(100000 + i);
                    u->put("K", std::string_view(k));
                    u->put("R", std::string_view(std::string(k.rbegin(), k.rend())));
                    if (who == 'a') u->unlock();
                }
                u->unlock();
            } catch (const std::exception& e) {
                fprintf(stderr, "child: %s\n", e.what());
                rc = 2;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    for (pid_t p : kids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto t = openTable(*s, "con", OpenMode{false, false});
    t->addIndex("con1");
    t->addIndex("con2");
    EXPECT_EQ(t->recCount(), 2u * perProcess);
    for (int order : {1, 2}) {
        t->setOrder(order);
        std::set<std::string> keys;
        std::string prev;
        int n = 0;
        for (t->goTop(); !t->eof(); t->skip(), ++n) {
            const std::string k = t->trim("K");
            const std::string r = t->trim("R");
            const std::string at = order == 1 ? k : r + k;
            EXPECT_LT(prev, at) << "order " << order;
            EXPECT_EQ(r, std::string(k.rbegin(), k.rend()));
            prev = at;
            keys.insert(k);
        }
        EXPECT_EQ(n, 2 * perProcess) << "order " << order;
        EXPECT_EQ(keys.size(), 2u * perProcess) << "order " << order;
    }
    for (int i : {1, 2}) EXPECT_TRUE(t->checkIndex(i).agrees()) << "index " << i;
}

// A reader that keeps index pages between look-ups while another process
// appends: every row there before is always found, a walk is always in key
// order and never loses a row, and the appends all show at the end. Long
// keys make a deep index whose pages the reader mostly has not cached, so
// its look-ups keep meeting the other process's splits.
TEST_F(SharingTest, ReaderWithCachedPagesFollowsAnotherProcessWriting) { readerFollowsWriter(); }

// The same with a cache of a few pages in both processes: the reader lets
// leaves go at almost every look-up and reads them again, under the lock,
// as the writer splits them.
TEST_F(SharingTest, ReaderWithASmallCacheFollowsAnotherProcessWriting) {
    const size_t was = detail::setIndexCacheLimit(16);
    readerFollowsWriter();
    detail::setIndexCacheLimit(was);
}

void SharingTest::readerFollowsWriter() {
    createTable(*s, "rdr", {{"K", 'C', 120, 0}});
    auto key = [](char who, int i) {
        // spread over the key space, so the appends split pages everywhere
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        return std::string(1, static_cast<char>('A' + h % 26)) + std::to_string(h % 99991) + who + std::to_string(i);
    };
    const int before = 400, appended = 1500;
    {
        auto t = openTable(*s, "rdr", OpenMode{false, false});
        for (int i = 0; i < before; ++i) {
            ASSERT_TRUE(t->append());
            t->put("K", std::string_view(key('o', i)));
        }
        t->createIndex("rdr1", "K");
    }
    auto t = openTable(*s, "rdr", OpenMode{true, false});
    t->addIndex("rdr1");
    ASSERT_TRUE(t->seek(key('o', 0)));
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            ::close(pipefd[0]);
            Session o(dir.path(), dir.path());
            auto u = openTable(o, "rdr", OpenMode{true, false});
            u->addIndex("rdr1");
            if (::write(pipefd[1], "g", 1) != 1) rc = 4;
            for (int i = 0; i < appended && rc == 0; ++i) {
                int tries = 0;
                while (!u->append())
                    if (++tries > 100000) ::_exit(3);
                u->put("K", std::string_view(key('n', i)));
                // every other row is left by the next append, which writes
                // it in the same index sections as the new blank row
                if (i % 2 == 0 || i + 1 == appended) u->unlock();
            }
        } catch (const std::exception& e) {
            fprintf(stderr, "child: %s\n", e.what());
            rc = 2;
        }
        ::_exit(rc);
    }
    ::close(pipefd[1]);
    char go = 0;
    ASSERT_EQ(::read(pipefd[0], &go, 1), 1);
    ::close(pipefd[0]);
    int status = 0, rounds = 0;
    size_t seen = before;
    bool done = false;
    while (!done) {
        done = ::waitpid(pid, &status, WNOHANG) == pid;
        ++rounds;
        for (int i = 0; i < before; i += 7) ASSERT_TRUE(t->seek(key('o', i))) << key('o', i);
        // A row the other process appended and has not filled yet is in the
        // index with a blank key (there may be two: one read blank just
        // before it was filled, the next one appended since); every filled
        // row shows once, at its key.
        std::string prev;
        size_t n = 0;
        for (t->goTop(); !t->eof(); t->skip()) {
            std::string k = t->trim("K");
            if (k.empty()) {
                ASSERT_TRUE(prev.empty()) << "blank row after " << prev;
                continue;
            }
            ASSERT_LT(prev, k);
            prev = std::move(k);
            ++n;
        }
        ASSERT_GE(n, seen);
        seen = n;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(seen, static_cast<size_t>(before + appended));
    for (int i = 0; i < appended; i += 11) EXPECT_TRUE(t->seek(key('n', i))) << key('n', i);
    EXPECT_GT(rounds, 1);
}

// A reader that has cached many pages: another user grows the index file
// well past what the reader read, then rebuilds it into a shorter file;
// every look-up keeps finding every row.
TEST_F(SharingTest, ReaderFollowsAnIndexGrownAndRebuiltShorter) {
    createTable(*s, "grow", {{"K", 'C', 120, 0}});
    auto key = [](int i) {
        const unsigned h = static_cast<unsigned>(i) * 2654435761u;
        return std::string(1, static_cast<char>('A' + h % 26)) + std::to_string(h % 99991) + "-" + std::to_string(i);
    };
    const int before = 600, added = 6000;   // the reader's first look-ups cache a good many pages
    {
        auto t = openTable(*s, "grow", OpenMode{false, false});
        for (int i = 0; i < before; ++i) {
            ASSERT_TRUE(t->append());
            t->put("K", std::string_view(key(i)));
        }
        t->createIndex("grow1", "K");
    }
    auto reader = openTable(*s, "grow", OpenMode{true, false});
    reader->addIndex("grow1");
    auto expectAll = [&](int rows) {
        for (int i = 0; i < rows; i += 3) ASSERT_TRUE(reader->seek(key(i))) << key(i);
        std::string prev;
        int n = 0;
        for (reader->goTop(); !reader->eof(); reader->skip(), ++n) {
            ASSERT_LT(prev, reader->trim("K"));
            prev = reader->trim("K");
        }
        EXPECT_EQ(n, rows);
    };
    expectAll(before);
    const auto first = fs::file_size(file("grow1.ntx"));

    auto writer = openTable(*s, "grow", OpenMode{true, false});
    writer->addIndex("grow1");
    for (int i = before; i < before + added; ++i) {
        ASSERT_TRUE(writer->append());
        writer->put("K", std::string_view(key(i)));
    }
    writer->unlock();
    const auto grown = fs::file_size(file("grow1.ntx"));
    ASSERT_GT(grown, first + (1u << 20));
    expectAll(before + added);

    writer->reindex();
    ASSERT_LT(fs::file_size(file("grow1.ntx")), grown);
    expectAll(before + added);
}

// While a Reading lives the table is not written: a changed record left or
// an append throws and nothing reaches the file; after it, they work.
TEST_F(SharingTest, AReadingRefusesWrites) {
    createTable(*s, "rd", {{"K", 'C', 8, 0}});
    {
        auto t = openTable(*s, "rd", OpenMode{false, false});
        for (const char* k : {"ANN", "BOB", "CAL"}) {
            ASSERT_TRUE(t->append());
            t->put("K", k);
        }
        t->createIndex("rd1", "K");
    }
    auto t = openTable(*s, "rd", OpenMode{true, false});
    t->addIndex("rd1");
    ASSERT_TRUE(t->seek("BOB"));
    ASSERT_TRUE(t->rlock());
    t->put("K", "BEN");
    {
        Table::Reading reading(*t);   // writes BEN first
        ASSERT_TRUE(t->seek("BEN"));
        ASSERT_TRUE(t->rlock());
        t->put("K", "BOB");
        EXPECT_THROW(t->skip(), DbError);
        EXPECT_THROW(t->append(), DbError);
    }
    auto other = openTable(*s, "rd", OpenMode{true, true});
    other->addIndex("rd1");
    EXPECT_TRUE(other->seek("BEN"));
    EXPECT_FALSE(other->seek("BOB"));
    t->skip();   // the change held back is written now
    t->unlock();
    EXPECT_TRUE(other->seek("BOB"));
    EXPECT_FALSE(other->seek("BEN"));
}

// The order mark stays while nobody changes the index, and moves with an
// append, a key change or a recall made by another process or by this open; an
// exclusive open or a record changed and not yet written never repeats one.
TEST_F(SharingTest, OrderMarkMovesWithEveryIndexChange) {
    createTable(*s, "mk", {{"K", 'C', 8, 0}, {"V", 'N', 5, 0}});
    {
        auto t = openTable(*s, "mk", OpenMode{false, false});
        for (const char* k : {"ANN", "BOB"}) {
            ASSERT_TRUE(t->append());
            t->put("K", k);
        }
        t->createIndex("mk1", "K");
        EXPECT_NE(t->orderMark(), t->orderMark());
    }
    auto t = openTable(*s, "mk", OpenMode{true, false});
    EXPECT_NE(t->orderMark(), t->orderMark());  // no controlling index
    t->addIndex("mk1");
    uint64_t mark = t->orderMark();
    ASSERT_TRUE(t->seek("BOB"));
    EXPECT_EQ(t->orderMark(), mark);

    struct Change {
        const char* what;
        std::function<void(Table&)> body;
    };
    const Change changes[] = {
        {"append", [](Table& u) { u.append(); u.put("K", "CAL"); }},
        {"key change", [](Table& u) { u.seek("ANN"); u.rlock(); u.put("K", "ABE"); }},
        // a recall moves no entry, yet a kept look-up must see the row again
        {"recall", [](Table& u) { u.seek("BOB"); u.rlock(); u.del(); u.commit(); u.recall(); }},
    };
    for (const Change& c : changes) {
        const int rc = inOtherProcess([&](Session& o) {
            auto u = openTable(o, "mk", OpenMode{true, false});
            u->addIndex("mk1");
            c.body(*u);
            u->commit();
            u->unlock();
            return 0;
        });
        ASSERT_EQ(rc, 0) << c.what;
        const uint64_t now = t->orderMark();
        EXPECT_NE(now, mark) << c.what;
        EXPECT_EQ(t->orderMark(), now) << c.what;
        mark = now;
    }
    EXPECT_TRUE(t->seek("ABE"));
    EXPECT_TRUE(t->seek("CAL"));

    // this open's own change: a mark while it is held, another once written
    ASSERT_TRUE(t->seek("BOB") && t->rlock());
    t->put("K", "BEA");
    EXPECT_NE(t->orderMark(), t->orderMark());
    t->commit();
    t->unlock();
    EXPECT_NE(t->orderMark(), mark);
}

}  // namespace
}  // namespace zq::platform

namespace zq::platform {
namespace {

// A shared open checks each entry it reaches against the record read (the
// record may have changed since the look-up): a key made of upper-cased and
// cut fields must still match its own record, so every row shows, in order,
// and a seek finds it.
using SharedKeyTest = test::DataDirTest;
TEST_F(SharedKeyTest, RowsOfAnUpperCasedSubstringKeyShowInASharedOpen) {
    createTable(*s, "mix", {{"K", 'C', 10, 0}, {"L", 'C', 6, 0}});
    auto t = openTable(*s, "mix", OpenMode{true, false});
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"smith", "xab1"}, {"Jones", "yab2"}, {"SMITH", "zaa3"}, {"brown", "qzz4"}, {"jONES", "rab1"}};
    for (const auto& [k, l] : rows) {
        ASSERT_TRUE(t->append());
        t->put("K", std::string_view(k));
        t->put("L", std::string_view(l));
    }
    t->unlock();
    t->createIndex("mix1", "UPPER(K)+SUBSTR(L,2,3)");
    std::vector<uint32_t> order;
    for (t->goTop(); !t->eof(); t->skip()) order.push_back(t->recno());
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 5, 2, 3, 1}));
    ASSERT_TRUE(t->seek("JONES     ab2"));
    EXPECT_EQ(t->recno(), 2u);
    ASSERT_TRUE(t->seek("SMITH"));
    EXPECT_EQ(t->recno(), 3u);
}

// The index header's 16-bit counter comes round to the value a reader saw
// after 65,536 changes; with the same root and free list the reader must
// still see that the index changed.
using CounterTest = test::DataDirTest;
TEST_F(CounterTest, ReaderSeesChangesAfterTheHeaderCounterComesRound) {
    createTable(*s, "wrap", {{"K", 'C', 8, 0}});
    auto t = openTable(*s, "wrap", OpenMode{true, false});
    for (const char* k : {"AAA", "BBB", "CCC"}) {
        ASSERT_TRUE(t->append());
        t->put("K", k);
    }
    t->createIndex("wrap1", "K");
    t->commit();
    ASSERT_TRUE(t->seek("BBB"));   // the reader caches the (one) index page
    auto counter = [&] {
        const std::string h = readFile(dir.path() / "wrap1.ntx").substr(0, 4);
        return static_cast<uint16_t>(static_cast<uint8_t>(h[2]) | static_cast<uint8_t>(h[3]) << 8);
    };
    const uint16_t seen = counter();
    // Another user changes row 2's key back and forth until the counter
    // stands where the reader saw it.
    auto w = openTable(*s, "wrap", OpenMode{true, false});
    w->addIndex("wrap1");
    w->go(2);
    ASSERT_TRUE(w->rlock());
    bool x = false;
    long changes = 0;
    do {
        x = !x;
        w->put("K", x ? "XXX" : "YYY");
        w->commit();
        ++changes;
    } while (counter() != seen && changes < 200000);
    ASSERT_EQ(counter(), seen);
    ASSERT_GT(changes, 1000);
    w->unlock();
    EXPECT_FALSE(t->seek("BBB"));
    ASSERT_TRUE(t->seek(x ? "XXX" : "YYY"));
    EXPECT_EQ(t->recno(), 2u);
}

}  // namespace
}  // namespace zq::platform
