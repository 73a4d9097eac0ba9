// Two processes on one table: locks, exclusive opens and appends seen
// through the index. The second process is a fork with its own session.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "fixture.hpp"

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

TEST_F(SharingTest, ConcurrentAppendsKeepTableAndIndexWhole) {
    createTable(*s, "con", {{"K", 'C', 10, 0}});
    {
        auto t = openTable(*s, "con", OpenMode{false, false});
        t->createIndex("con1", "K");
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
                u->addIndex("con1");
                for (int i = 0; i < perProcess; ++i) {
                    int tries = 0;
                    while (!u->append())
                        if (++tries > 100000) ::_exit(3);
                    u->put("K", std::string_view(std::string(1, who) + std::to_string(100000 + i)));
                    u->unlock();
                }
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
    EXPECT_EQ(t->recCount(), 2u * perProcess);
    std::set<std::string> keys;
    std::string prev;
    int n = 0;
    for (t->goTop(); !t->eof(); t->skip(), ++n) {
        std::string k = t->trim("K");
        EXPECT_LT(prev, k);
        prev = k;
        keys.insert(k);
    }
    EXPECT_EQ(n, 2 * perProcess);
    EXPECT_EQ(keys.size(), 2u * perProcess);
}

}  // namespace
}  // namespace zq::platform
