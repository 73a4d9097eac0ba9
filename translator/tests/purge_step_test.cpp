// The run's system purge, wired through installSteps(): chosen by
// PURGESYSTEM= of the data directory's zq.ini, what it removed written to
// the run text.
#include <gtest/gtest.h>

#include "database/openers.hpp"
#include "translator/dispatcher.hpp"
#include "translator/tests/support.hpp"

namespace zq::translator {
namespace {

using testing::DataDirectory;

// Runs a nearly empty command file against a few filled tables and checks what the system purge
// removed, both in the run text and by counting the records again. The choice of purge goes into
// zq.ini, which must be written before the run because the run reads it from the data directory.
// fill() makes the starting records, runPurge() does the run and rows() counts afterwards.
// STATUSLOG=ON makes the run leave its text in status.log too.
RunResult runPurge(DataDirectory& d, const std::string& purge) {
    d.write("zq.ini", "[SYSTEM]\r\nPURGESYSTEM=" + purge + "\r\n");
    d.write("purge.cmd", "STATUSLOG=ON\r\n");
    return testing::runCommandFile(d.s(), "purge.cmd");
}

// Opens the table in work areas of its own, so the count comes from the file and not from what the
// run reported.
uint32_t rows(DataDirectory& d, const char* table) {
    platform::WorkAreas areas(d.s());
    areas.select(1);
    EXPECT_TRUE(database::openTable(areas, database::table(table), 0));
    return areas.current().recCount();
}

// Two records in one table and one in another bring out both wordings, "2 records" and "1 record".
void fill(DataDirectory& d) {
    d.addRow("qdb040", {{"QDB04A", "P0000001"}});
    d.addRow("qdb040", {{"QDB04A", "P0000002"}});
    d.addRow("qdb100", {{"QDB10A", "I0000001"}});
    d.addRow("qdb010", {{"QDB01A", "P0000001"}});
}

TEST(PurgeStep, CarrierSoloEmptiesTheRunTablesAndTheCarriersAndSaysSo) {
    DataDirectory d;
    fill(d);
    RunResult r = runPurge(d, "CARRIERSOLO");
    // The purge runs before the run's header blocks, so its lines come first.
    const size_t started = r.text.find(" - STARTED = ");
    ASSERT_NE(started, std::string::npos);
    const std::string before = r.text.substr(0, started);
    EXPECT_NE(before.find("System Purge : qdb040: 2 records removed\r\n"), std::string::npos) << r.text;
    EXPECT_NE(before.find("System Purge : qdb100: 1 record removed\r\n"), std::string::npos) << r.text;
    // qdb010 is outside this choice: it is not mentioned and keeps its record.
    EXPECT_EQ(r.text.find("qdb010"), std::string::npos);
    EXPECT_NE(r.text.find("Purge Carrier Solo :10:11:12 :12/17/2026\r\n"), std::string::npos);
    EXPECT_EQ(rows(d, "qdb040"), 0u);
    EXPECT_EQ(rows(d, "qdb100"), 0u);
    EXPECT_EQ(rows(d, "qdb010"), 1u);
    EXPECT_TRUE(r.unavailable.empty());
    EXPECT_EQ(d.read("status.log"), r.text);
}

TEST(PurgeStep, OffOrHeldTablesLeaveEverything) {
    DataDirectory d;
    fill(d);
    RunResult off = runPurge(d, "OFF");
    EXPECT_NE(off.text.find("Purge Off :"), std::string::npos);
    EXPECT_EQ(off.text.find("System Purge"), std::string::npos);
    EXPECT_EQ(rows(d, "qdb040"), 2u);

    // Only qdb100 is held, yet qdb040 must keep its two records as well: one table in use stops
    // the purge before anything is removed.
    database::testing::HeldOpen other(d.path(), "qdb100.dbf");
    ASSERT_TRUE(other.opened());
    RunResult held = runPurge(d, "ALL");
    EXPECT_NE(held.text.find("Purge All :"), std::string::npos);
    EXPECT_NE(held.text.find("Database Access Error : qdb100.dbf is in use by another user. "
                             "Nothing was purged."),
              std::string::npos)
        << held.text;
    EXPECT_EQ(rows(d, "qdb040"), 2u);
    EXPECT_EQ(rows(d, "qdb010"), 1u);
}

}  // namespace
}  // namespace zq::translator
