// Interchange control numbers: the numbering letters, the counters, and
// that no two processes ever draw the same number.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>

#include "database/openers.hpp"
#include "x12out/tests/compile_fixture.hpp"

namespace zq::x12out {
namespace {

using testing::CompileTest;
namespace fs = std::filesystem;

void setCounter(platform::Session& s, const char* table, const char* key, const char* field, const char* value) {
    s.areas().select(1);
    ASSERT_TRUE(database::openTable(s, database::table(table), 1));
    platform::Table& t = s.areas().current();
    ASSERT_TRUE(t.seek(key));
    ASSERT_TRUE(t.rlock());
    t.put(field, value);
    t.commit();
    s.areas().closeAll();
}

TEST_F(CompileTest, NumberingLetters) {
    setCounter(s(), "qdb100", "I0000123", "QDB10R", "1000000041");
    const platform::Date day = platform::Date::fromYMD(2025, 3, 4);
    struct Case {
        char letter;
        const char* number;
    } cases[] = {
        {'A', "000000123"},   // characters 4-12 of PB0000000123
        {'B', "100000123"},   // "1" in place of character 4
        {'C', "020250403"},   // year, day, month
        {'D', "000250304"},
        {'E', "503040915"},
        {'F', "000000123"},
        {'G', "100000042"},   // the carrier's counter
        {'H', "300000001"},   // X12.SEQ, first use
        {'X', "123456789"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(interchangeNumber(s(), c.letter, "PB0000000123", "I0000123", "?", day, "0915"), c.number) << c.letter;
    EXPECT_EQ(field("qdb100", "I0000123", "QDB10R"), "1000000042");
    EXPECT_EQ(read("X12.SEQ"), "1");

    // The letter decides ISA13 of a compile, and an unknown letter is logged.
    HeadCall h = head();
    h.ix12ini[5] = 'X';
    EXPECT_EQ(CTLD21300(s(), h).substr(25), "123456789");
    EXPECT_NE(read("x12837.log").find("Interchange Number Option X\r\nInterchange Number Option Error\r\n"),
              std::string::npos);
    h.ix12ini[5] = 'B';
    EXPECT_EQ(CTLD21300(s(), h).substr(25), "100000123");
    check(file("I0000123.tcf"));
}

TEST_F(CompileTest, Counters) {
    // X12.SEQ: 41 gives 42 and then holds 42.
    write("X12.SEQ", "41");
    EXPECT_EQ(CTL21301B(s(), "I0000123", "?", 2), "300000042");
    EXPECT_EQ(read("X12.SEQ"), "42");
    // A carrier counter of all nines wraps to zero.
    setCounter(s(), "qdb100", "I0000123", "QDB10R", "1099999999");
    EXPECT_EQ(CTL21301B(s(), "I0000123", "?", 1), "100000000");
    EXPECT_EQ(field("qdb100", "I0000123", "QDB10R"), "1000000000");
    // A clearing service counts in its own row.
    testing::addRow(s(), "qdb500", {{"QDB50A", "CS000001"}, {"QDB50B", "CLEARING HOUSE"}, {"QDB50Q", "2000000007"}});
    EXPECT_EQ(CTL21301B(s(), "I0000123", "CS000001", 1), "200000008");
    EXPECT_EQ(field("qdb500", "CS000001", "QDB50Q"), "2000000008");
    // No row, or another mode: no number.
    bool locked = true;
    EXPECT_EQ(CTL21301B(s(), "I0000999", "?", 1, &locked), "000000000");
    EXPECT_EQ(CTL21301B(s(), "I0000123", "?", 3), "000000000");
}

// A counter row locked by another user gives no number: never the old one
// a second time.
TEST_F(CompileTest, LockedCounterGivesNoNumber) {
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const fs::path d = dir.path();
    pid_t pid = database::testing::startChild([&] {
        platform::Session other(d, d);
        other.areas().select(1);
        if (!database::openTable(other, database::table("qdb100"), 1)) return 1;
        platform::Table& t = other.areas().current();
        if (!t.seek("I0000123") || !t.rlock()) return 2;
        char c = 'l';
        if (::write(fromChild[1], &c, 1) != 1) return 3;
        if (::read(toChild[0], &c, 1) != 1) return 4;
        return 0;
    });
    char c;
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    const std::string before = field("qdb100", "I0000123", "QDB10R");
    bool locked = true;
    EXPECT_EQ(CTL21301B(s(), "I0000123", "?", 1, &locked), "000000000");
    EXPECT_FALSE(locked);
    EXPECT_EQ(field("qdb100", "I0000123", "QDB10R"), before);
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    EXPECT_EQ(database::testing::waitChild(pid), 0);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
    // Free again: the next number.
    EXPECT_EQ(CTL21301B(s(), "I0000123", "?", 1, &locked), "100000001");
    EXPECT_TRUE(locked);
}

// Four processes drawing at once from X12.SEQ and from one carrier's
// counter: every number is drawn once, and the counters end at the total.
TEST_F(CompileTest, CountersAcrossProcesses) {
    constexpr int kProcesses = 4, kDraws = 40;
    const fs::path d = dir.path();
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(database::testing::startChild([d, p] {
            platform::Session own(d, d);
            std::string drawn;
            for (int i = 0; i < kDraws; ++i) {
                drawn += CTL21301B(own, "", "?", 2) + "\n";
                drawn += CTL21301B(own, "I0000123", "?", 1) + "\n";
            }
            platform::writeFileAtomic(d / ("drawn" + std::to_string(p)), drawn);
            return 0;
        }));
    }
    for (pid_t pid : children) EXPECT_EQ(database::testing::waitChild(pid), 0);
    std::set<std::string> numbers;
    size_t total = 0;
    for (int p = 0; p < kProcesses; ++p) {
        std::stringstream lines(read("drawn" + std::to_string(p)));
        for (std::string l; std::getline(lines, l);) {
            ++total;
            numbers.insert(l);
        }
    }
    EXPECT_EQ(total, static_cast<size_t>(2 * kProcesses * kDraws));
    EXPECT_EQ(numbers.size(), total);   // no number twice
    EXPECT_EQ(numbers.count("000000000"), 0u);
    EXPECT_EQ(read("X12.SEQ"), std::to_string(kProcesses * kDraws));
    EXPECT_EQ(field("qdb100", "I0000123", "QDB10R"), "10" + std::string(8 - 3, '0') + std::to_string(kProcesses * kDraws));
}

// Two compiles at once with X12.SEQ numbering: two interchanges, two numbers.
TEST_F(CompileTest, TwoCompilesAtOnce) {
    const fs::path d = dir.path();
    std::vector<pid_t> children;
    for (const char* out : {"one.x12", "two.x12"}) {
        children.push_back(database::testing::startChild([d, out] {
            platform::Session own(d, d);
            own.sw.deletedHidden = true;
            HeadCall h;
            h.provider = "P0000001";
            h.batch = "PB0000000123";
            h.carrier = "I0000123";
            h.dataDir = d;
            h.ix12ini = shell::SettingsStrings::defaults().ix12ini;
            h.ix12ini[5] = 'H';
            h.outFile = out;
            h.logSwitch = 0;
            bool failed = false;
            h.failed = [&](const std::string&) { failed = true; };
            CTLD21300(own, h);
            return failed ? 1 : 0;
        }));
    }
    for (pid_t pid : children) EXPECT_EQ(database::testing::waitChild(pid), 0);
    std::set<std::string> isa13;
    for (const char* out : {"one.x12", "two.x12"}) {
        testing::PeerCheck p = check(file(out));
        const std::string x12 = read(out);
        ASSERT_GT(x12.size(), 100u);
        isa13.insert(x12.substr(90, 9));
    }
    EXPECT_EQ(isa13, (std::set<std::string>{"300000001", "300000002"}));
}

}  // namespace
}  // namespace zq::x12out
