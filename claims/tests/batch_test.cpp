// The batch record: numbering, status updates, and the temporary claim
// lists kept apart for two users of one data directory.
#include <gtest/gtest.h>

#include <chrono>

#include "claims/batch.hpp"
#include "claims/tables.hpp"
#include "claims/templist.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;

TEST(BatchTest, NumberingAndHeader) {
    DataDir d;
    const BatchHeader inst = batchHeader(d.s(), "S0000000", "I0000001", "P0000001", batchtype::All);
    EXPECT_EQ(inst.owner, "I0000001");
    EXPECT_EQ(inst.placeOfService, "01D");
    const BatchHeader solo = batchHeader(d.s(), "S0000000", "?", "P0000001", batchtype::All);
    EXPECT_EQ(solo.owner, "P0000001");
    EXPECT_EQ(solo.placeOfService, "00D");

    EXPECT_EQ(CTL18227(d.s(), solo), "PB0000000001");
    // The next number follows the highest on file, whatever the rows' order.
    d.addRow("qdb200", {{"QDB20A", "PB0000000040"}});
    d.addRow("qdb200", {{"QDB20A", "PB0000000007"}});
    BatchHeader h = solo;
    h.clearingService = "CS000001";
    h.altBatchId = "ALT9";
    EXPECT_EQ(CTL18227(d.s(), h), "PB0000000041");
    EXPECT_EQ(d.field("qdb200", "PB0000000041", "QDB20K"), "CS000001");
    EXPECT_EQ(d.field("qdb200", "PB0000000041", "QDB20L"), "ALT9");
    EXPECT_EQ(d.field("qdb200", "PB0000000041", "QDB20C"), "A");
    EXPECT_EQ(d.field("qdb200", "PB0000000041", "QDB20E"), "A");
    EXPECT_EQ(batchDisplay("PB0000000041"), "PB-41");
}

// Two users of one data directory: the batch row one of them is still
// filling does not keep the other from numbering a batch of its own, and a
// lock another user holds is waited for as long as the run's wait says.
TEST(BatchTest, RunsOfOneDataDirectoryWaitForEachOtherAsTheySay) {
    DataDir d;
    const BatchHeader h = batchHeader(d.s(), "S0000000", "?", "P0000001", batchtype::All);
    Tables mine(d.s(), false);
    EXPECT_EQ(CTL18227(mine, h), "PB0000000001");
    platform::Session other(d.path(), d.path());
    database::testing::ScriptedSink said;
    other.setMessages(&said);
    other.tableWaitSeconds = 3;
    Tables theirs(other, false);
    EXPECT_EQ(CTL18227(theirs, h), "PB0000000002");
    EXPECT_TRUE(said.lines.empty());

    // qdb220 held whole by the first user: the append of the second waits
    // the run's three seconds (not a moment) before it gives up.
    platform::Table& held = mine.get("qdb220");
    ASSERT_TRUE(held.flock());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(theirs.append(theirs.get("qdb220")));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(said.said("qdb220.dbf is locked by another program: waiting for it (up to 3 seconds)"));
    EXPECT_TRUE(said.said("qdb220.dbf still locked after"));
    held.unlock();
    EXPECT_TRUE(theirs.append(theirs.get("qdb220")));
}

TEST(BatchTest, StatusUpdate) {
    DataDir d;
    d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20C", "A"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000001I0000001J"}, {"QDB21B", "A"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000002I0000001J"}, {"QDB21B", "A"}});
    Tables db(d.s(), false);
    EXPECT_TRUE(CTL18221(db, "PB0000000001", 3, 1));
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20C"), "B");
    EXPECT_EQ(d.field("qdb210", "PB0000000001", "QDB21B"), "A");
    EXPECT_TRUE(CTL18221(db, "PB0000000001", 0, 1));
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20C"), "F");
    EXPECT_EQ(d.field("qdb210", "PB0000000001", "QDB21B"), "B");
    EXPECT_EQ(d.field("qdb210", "PB0000000002", "QDB21B"), "A");   // another batch's row
    EXPECT_TRUE(CTL18221(db, "PB0000000001", 0, 2));
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20C"), "G");
    EXPECT_FALSE(CTL18221(db, "PB0000000009", 0, 1));
}

TEST(TempListTest, PrivatePerRunWithErrorValues) {
    DataDir d;
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000001I000000001"}});
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000001I000000002J"}});
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000002I000000003"}});

    // Two users of the data directory, one owner.
    platform::Session other(d.path(), d.path());
    TempList mine(d.s(), "P0000001");
    TempList theirs(other, "P0000001");
    EXPECT_EQ(theirs.read(1).status, "001");
    EXPECT_EQ(mine.build("I0000001", "PB0000000001", 1).count, 2);
    EXPECT_EQ(theirs.build("I0000001", "PB0000000002", 1).count, 1);
    EXPECT_FALSE(std::filesystem::exists(d.path() / "P0000001.TPF"));

    EXPECT_EQ(mine.read(1).status, "004");
    EXPECT_EQ(trimmed(mine.read(1).key), "I0000001PB0000000001I000000001");
    EXPECT_EQ(trimmed(mine.read(2).key), "I0000001PB0000000001I000000002J");
    EXPECT_EQ(mine.read(3).status, "005");
    EXPECT_EQ(trimmed(theirs.read(1).key), "I0000001PB0000000002I000000003");

    EXPECT_EQ(mine.build("I0000001", "PB0000000001", 2).count, 2);   // count only
    EXPECT_EQ(mine.erase().error, 0);
    EXPECT_EQ(mine.read(1).status, "001");
    EXPECT_EQ(mine.erase().value().str(), "9999999999.001");

    TempList noOwner(d.s(), "?");
    EXPECT_EQ(noOwner.build("I0000001", "PB0000000001", 1).value().str(), "9999999999.002");
    EXPECT_EQ(noOwner.read(1).status, "002");
    EXPECT_EQ(mine.build("?", "PB0000000001", 1).value().str(), "9999999999.001");
}

}  // namespace
}  // namespace zq::claims
