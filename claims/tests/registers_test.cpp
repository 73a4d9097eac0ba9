// Closing an owner's completed batches and the processing register's lines.
#include <gtest/gtest.h>

#include "claims/registers.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;

// Closes an owner's batches and builds the lines of the processing register. CTL09000 refuses if
// the letters ask for a register that was not made; otherwise it settles the status of the owner's
// batches from their carrier and statement rows. CTL09001 returns the register as text lines, with
// or without the carrier rows. Each test fills its own data, and the closing calls of the first
// test build on each other.
TEST(RegisterTest, ClosesCompletedBatchesAndReopensCompleteOnesWithPendingRows) {
    DataDir d;
    struct Case {
        const char* batch;
        char status;
        std::vector<std::pair<char, char>> rows;   // {carrier row status, statement row status}; 0 = none
        const char* after;
    };
    // A batch with no pending row (A) ends as G, whichever of these statuses it had. With a
    // pending row, a complete batch (E) goes back to D, while B and C stay as they are.
    const std::vector<Case> cases = {
        {"PB0000000001", 'E', {{'B', 0}, {'B', 0}}, "G"},   // complete, all rows complete
        {"PB0000000002", 'E', {{'B', 0}, {'A', 0}}, "D"},   // complete with a pending row
        {"PB0000000003", 'B', {}, "G"},                     // no rows at all
        {"PB0000000004", 'A', {}, "G"},
        {"PB0000000005", 'F', {{'B', 0}}, "G"},             // void
        {"PB0000000006", 'B', {{'A', 0}}, "B"},             // pending stays
        {"PB0000000007", 'C', {{'B', 'A'}}, "C"},           // a pending statement keeps it open
        {"PB0000000008", 'D', {{0, 'B'}}, "G"},             // statements all done
    };
    for (const Case& c : cases) {
        d.addRow("qdb200", {{"QDB20A", c.batch}, {"QDB20B", "P0000001"}, {"QDB20C", std::string(1, c.status)},
                            {"QDB20D", "20250101"}, {"QDB20E", "F"}});
        int n = 0;
        for (auto [carrierRow, statementRow] : c.rows) {
            ++n;
            if (carrierRow)
                d.addRow("qdb210", {{"QDB21A", std::string(c.batch) + "I000000" + std::to_string(n) + "J"},
                                    {"QDB21B", std::string(1, carrierRow)}});
            if (statementRow)
                d.addRow("qdb240", {{"QDB24A", std::string(c.batch) + "1234" + std::to_string(n)},
                                    {"QDB24C", std::string(1, statementRow)}});
        }
    }
    // Another owner's batch and an already closed one are left alone.
    d.addRow("qdb200", {{"QDB20A", "PB0000000009"}, {"QDB20B", "P0000002"}, {"QDB20C", "E"}});

    std::string isys = d.processing().isysini;
    // With A as the fourth letter, closing is refused until the register has been made, which the
    // third argument tells. The refusal must come before the status changes: PB0000000001 is still
    // E.
    isys[3] = 'A';
    EXPECT_EQ(CTL09000(d.s(), "P0000001", false, isys), kNotPrintedAnswer);
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20C"), "E");

    EXPECT_EQ(CTL09000(d.s(), "P0000001", true, isys), kClosedAnswer);
    for (const Case& c : cases) EXPECT_EQ(d.field("qdb200", c.batch, "QDB20C"), c.after) << c.batch;
    EXPECT_EQ(d.field("qdb200", "PB0000000009", "QDB20C"), "E");

    // Letter 4 "B": no register needed first.
    d.addRow("qdb200", {{"QDB20A", "PB0000000010"}, {"QDB20B", "P0000001"}, {"QDB20C", "E"}});
    std::string noPrint = isys;
    noPrint[3] = 'B';
    EXPECT_EQ(CTL09000(d.s(), "P0000001", false, noPrint), kClosedAnswer);
    EXPECT_EQ(d.field("qdb200", "PB0000000010", "QDB20C"), "G");
}

TEST(RegisterTest, DetailListsCarrierRowsWithClaimCounts) {
    DataDir d;
    d.carrier("I0000001", "ACME HEALTH");
    d.selfPay("P0000010", "C000000010", "I0000001", "I000000010");
    d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20B", "P0000001"}, {"QDB20C", "B"}, {"QDB20E", "F"}});
    d.addRow("qdb200", {{"QDB20A", "PB0000000002"}, {"QDB20B", "P0000001"}, {"QDB20C", "G"}, {"QDB20E", "F"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000001I0000001J"}, {"QDB21B", "A"}, {"QDB21C", "20250102"}});
    // This key starts with the carrier, then the batch and invoice, while the carrier row above
    // starts with the batch. This claim is the 1 counted in the detail.
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000001I000000010J"}});

    const std::vector<std::string> summary = CTL09001(d.s(), "P0000001", false);
    // Batch PB0000000002 is already G and gets no line, leaving one batch line and the end line.
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0].substr(0, 12), "PB0000000001");
    // Columns count from 0: the id fills 0 to 11, and 39 blanks follow.
    EXPECT_EQ(summary[0].find_first_not_of(' ', 12), 51u);
    EXPECT_EQ(summary[1], std::string(100, ' ') + "End of Processsing Register");

    const std::vector<std::string> detail = CTL09001(d.s(), "P0000001", true);
    // The detail adds a heading and one carrier row between the batch line and the end line. In
    // that row the status takes 8 columns from 95 and the right-aligned count 11 from 103.
    ASSERT_EQ(detail.size(), 4u);
    EXPECT_TRUE(detail[1].starts_with("--------- Carrier")) << detail[1];
    EXPECT_TRUE(detail[2].starts_with("     ACME HEALTH")) << detail[2];
    EXPECT_EQ(detail[2].substr(95, 8), "Pending ");
    EXPECT_EQ(detail[2].substr(103, 11), "          1");
}

}  // namespace
}  // namespace zq::claims
