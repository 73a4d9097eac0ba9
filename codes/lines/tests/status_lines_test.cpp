/*
 * Checks the status text and the seven header lines against small tables built for the test at
 * hand. The fixture creates a data directory, `add` writes one row through work areas of its own,
 * and `person` and `enrolled` build related rows on top of it. `line` then asks for a header line
 * through the same session, so rows have to be committed before it is called. The last test holds
 * tables open itself and checks that a call leaves them as they were.
 */
#include <gtest/gtest.h>
#include "codes/lines/status_lines.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/tests/fixture.hpp"

namespace zq::codes {
namespace {

namespace db = zq::database;

TEST(InvoiceStatus, TextOfEveryLetter) {
    // A run of blanks counts as the blank letter, while lower case "a" and the two-letter "AB"
    // must give the fallback "?".
    const std::pair<const char*, const char*> cases[] = {
        {" ", "New"}, {"", "New"}, {"  ", "New"}, {"A", "New Invoice"}, {"B", "Suspended"},
        {"C", "Released"}, {"D", "To Primary"}, {"E", "Primary Reconciled"},
        {"F", "To Other Insurance"}, {"G", "Other Reconciled"}, {"H", "To Invoice"},
        {"I", "free"}, {"J", "Collections"}, {"K", "Paid In Full"}, {"L", "Canceled"},
        {"M", "Reordered"}, {"Z", "?"}, {"a", "?"}, {"AB", "?"}};
    for (const auto& [letter, text] : cases) EXPECT_EQ(QDB00003(letter, "?"), text) << "[" << letter << "]";
}

// Rows are put field by field: {"QDB04A", "P0000123"}, ...
using Row = std::vector<std::pair<const char*, std::string>>;

class Header : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here keeps the test body from running, so no test works on missing
        // tables.
        ASSERT_TRUE(db::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    }
    void add(const char* tableName, const Row& row) {
        platform::WorkAreas areas(d.s());
        areas.select(1);
        ASSERT_TRUE(db::openTable(areas, db::table(tableName), 1));
        platform::Table& t = areas.current();
        ASSERT_TRUE(t.append());
        for (const auto& [field, value] : row) t.put(field, value);
        t.commit();
    }
    void person(const char* id, const char* address2) {
        add("qdb040", {{"QDB04A", id}, {"QDB04B", "Mary"}, {"QDB04C", "J"}, {"QDB04D", "Smith"},
                       {"QDB04E", "12 Elm Street"}, {"QDB04F", address2}, {"QDB04G", "Springfield"},
                       {"QDB04H", "IL"}, {"QDB04I", "62701"}, {"QDB04K", "2175550123"},
                       {"QDB04L", "123456789"}});
    }
    // An enrollment of the person with coverage `coverage` at carrier `carrier`.
    void enrolled(const char* id, char order, char status, const char* coverage, const char* carrier,
                  const char* carrierName) {
        // The order letter ends the enrollment key: 'B' shows as Primary, 'C' as Secondary, 'D' as
        // Tertiary. Status 'B' reads as active, 'C' does not. The coverage id leads on to the
        // carrier and its name.
        add("qdb070", {{"QDB07A", coverage}, {"QDB07B", std::string(id) + order}, {"QDB07C", std::string(1, status)}});
        add("qdb060", {{"QDB06A", coverage}, {"QDB06B", id}, {"QDB06C", carrier}});
        add("qdb100", {{"QDB10A", carrier}, {"QDB10B", carrierName}});
    }
    std::string line(int n, const char* id = "P0000123", const char* options = "") {
        return QDB00004(d.s(), options, n, id);
    }
    // Cuts as well as fills, so `s` should be no longer than `n`.
    static std::string pad(std::string s, size_t n) { s.resize(n, ' '); return s; }
    db::testing::DataDir d;
};

TEST_F(Header, PersonLinesWithAndWithoutSecondAddressLine) {
    person("P0000123", "");
    person("P0000124", "Apt 4");
    EXPECT_EQ(line(1), "Smith, Mary J (P-123)");
    EXPECT_EQ(line(2), pad("12 Elm Street", 54) + "123-45-6789");
    EXPECT_EQ(line(3), pad("Springfield, IL 62701     ", 54) + "(217) 555-0123");
    EXPECT_EQ(line(4), "");
    EXPECT_EQ(line(3, "P0000124"), pad("Apt 4", 54) + "(217) 555-0123");
    EXPECT_EQ(line(4, "P0000124"), "Springfield, IL 62701     ");
    EXPECT_EQ(line(0), "");
    EXPECT_EQ(line(8), "");
}

TEST_F(Header, CoverageLines) {
    person("P0000123", "");
    // Entered as C, B, D, E, so the lines must follow the order letter and not the order of entry.
    // The fourth coverage gets no line.
    enrolled("P0000123", 'C', 'B', "C000000002", "I0000002", "Second Mutual");
    enrolled("P0000123", 'B', 'C', "C000000001", "I0000001", "First Health");
    enrolled("P0000123", 'D', 'B', "C000000003", "I0000003", "Third Life");
    enrolled("P0000123", 'E', 'B', "C000000004", "I0000004", "Fourth Plan");
    EXPECT_EQ(line(5), "Primary");  // inactive: the order text only
    EXPECT_EQ(line(6), pad(pad("Secondary", 12) + "Second Mutual", 62) + "Active");
    EXPECT_EQ(line(7), pad(pad("Tertiary", 12) + "Third Life", 62) + "Active");
}

TEST_F(Header, ActivePreauthorizationMarksLineFive) {
    person("P0000123", "");
    enrolled("P0000123", 'B', 'B', "C000000001", "I0000001", "First Health");
    add("qdb430", {{"QDB43A", "PA000001"}, {"QDB43B", "P0000123"}, {"QDB43C", "C000000001"}, {"QDB43E", "C"}});
    const std::string plain = pad(pad("Primary", 12) + "First Health", 62) + "Active";
    EXPECT_EQ(line(5, "P0000123", "B"), plain);
    // The row with "C" in QDB43E gave no mark; this one, for the same person and coverage, must be
    // found behind it.
    add("qdb430", {{"QDB43A", "PA000002"}, {"QDB43B", "P0000123"}, {"QDB43C", "C000000001"}, {"QDB43E", "B"}});
    EXPECT_EQ(line(5, "P0000123", "B"), plain + " *");
    EXPECT_EQ(line(5, "P0000123", "A"), plain);
}

TEST_F(Header, NoEnrollment) {
    person("P0000123", "");
    EXPECT_EQ(line(5), "Guarantor not on file.");
    add("qdb050", {{"QDB05A", "P0000123"}, {"QDB05B", "P0000123"}, {"QDB05C", "B"}});
    EXPECT_EQ(line(5), "Self pay");
    EXPECT_EQ(line(6), "");
    // A person not on file: empty person lines, line 5 as above.
    EXPECT_EQ(line(1, "P0000999"), "");
    EXPECT_EQ(line(4, "P0000999"), "");
    EXPECT_EQ(line(5, "P0000999"), "Guarantor not on file.");
}

TEST_F(Header, CallersTablesStayOpen) {
    person("P0000123", "");
    // Area 1 holds the person table and area 2 the carriers, with area 1 selected. Selection,
    // alias, record number and index are compared after the call.
    d.s().areas().select(1);
    ASSERT_TRUE(db::QDBF0402(d.s()));
    d.s().areas().select(2);
    ASSERT_TRUE(db::QDBF1001(d.s()));
    d.s().areas().select(1);
    d.s().areas().current().goTop();
    const uint32_t rec = d.s().areas().current().recno();

    EXPECT_EQ(line(1), "Smith, Mary J (P-123)");
    EXPECT_EQ(d.s().areas().selected(), 1);
    ASSERT_TRUE(d.s().areas().used());
    EXPECT_EQ(d.s().areas().current().alias(), "QDB040");
    EXPECT_EQ(d.s().areas().current().recno(), rec);
    EXPECT_EQ(d.s().areas().current().indexPath(1).filename(), "qdb042.ntx");
    ASSERT_NE(d.s().areas().area(2), nullptr);
    EXPECT_EQ(d.s().areas().area(2)->alias(), "QDB100");
    d.s().areas().closeAll();
}

}  // namespace
}  // namespace zq::codes
