// Single-claim processing: a released claim into a one-claim batch, the
// refusals, and cancelling a claim already sent.
#include <gtest/gtest.h>

#include "claims/single.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;
using testing::dbfRows;
using Outcome = SingleClaim::Outcome;

TEST(SingleClaimTest, ReleasedClaimGoesToANewClaimBatchByCoverageOrder) {
    struct Case {
        char order;
        const char* status;
    };
    // Each coverage order gets a fresh data directory, so both runs number their batch
    // PB0000000001 and only the resulting claim status differs: D for order B, F for order C.
    for (const Case c : {Case{'B', "D"}, Case{'C', "F"}}) {
        DataDir d;
        d.carrier("I0000001", "ACME");
        d.person("P0000010");
        d.relation("P0000010", "P0000010", 'B');
        d.coverage("C000000010", "P0000010", "I0000001", "P0000010", c.order);
        d.invoice("I000000010", "P0000010", "P0000001", 'C', {{"0101", "40.00", "2"}, {"0102", "12.50", "1"}});
        // The key is the claim id followed by the line number, I000000010 and 0102, so the extra
        // unit counts for the second line only.
        d.addRow("qdb330", {{"QDB33A", "I0000000100102"}, {"QDB33C", "1"}});   // supplement units

        const SingleClaim r = CTLD25401(d.s(), d.processing(), "I000000010", "P0000010", "C000000010", c.order, {});
        ASSERT_EQ(r.outcome, Outcome::Processed) << c.order;
        EXPECT_EQ(r.batch, "PB0000000001");
        EXPECT_EQ(r.amount.str(), "105.00");   // 2 x 40.00 + (1 + 1) x 12.50
        EXPECT_EQ(d.rows("qdb200", {"QDB20A", "QDB20B", "QDB20C", "QDB20E"}),
                  std::vector<std::string>{"PB0000000001|P0000001|B|E"});
        EXPECT_EQ(d.rows("qdb210", {"QDB21A", "QDB21B"}), std::vector<std::string>{"PB0000000001I0000001B|A"});
        // The key ends in B for both coverage orders, so that letter does not follow the order
        // passed in.
        EXPECT_EQ(d.rows("qdb220", {"QDB22A", "QDB22B", "QDB22C", "QDB22E", "QDB22F"}),
                  std::vector<std::string>{"I0000001PB0000000001I000000010B|P0000010|A|C000000010|P0000010"});
        // The line amounts already include the supplement units: 80.00 and 25.00 add up to the
        // 105.00 reported for the claim.
        EXPECT_EQ(d.rows("qdb230", {"QDB23B", "QDB23C", "QDB23E", "QDB23F"}),
                  (std::vector<std::string>{"0101|A|RB0000000000P0000010|80.00", "0102|A|RB0000000000P0000010|25.00"}));
        // The status is stored twice, alone in qdb110 and behind the patient id in qdb120, and
        // both copies have to change together.
        EXPECT_EQ(d.field("qdb110", "I000000010", "QDB11B"), c.status);
        EXPECT_EQ(d.field("qdb110", "I000000010", "QDB11D"), "A");
        EXPECT_EQ(d.field("qdb120", "I000000010", "QDB12C"), std::string("P0000010") + c.status);
    }
}

TEST(SingleClaimTest, RefusalsLeaveTheClaimAsItWas) {
    DataDir d;
    d.carrier("I0000001", "ACME");
    d.selfPay("P0000010", "C000000010", "I0000001", "I000000010");
    d.invoice("I000000011", "P0000010", "P0000001", 'A', {{"0101", "1.00", "1"}});
    d.invoice("I000000012", "P0000010", "P0000001", 'D', {{"0101", "1.00", "1"}});
    // The A in QDB22C shows that the claim's batch is still open, which makes the third call
    // answer NotComplete. With B there, as in the next test, the same kind of claim can be
    // cancelled.
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000009I000000012B"}, {"QDB22C", "A"}});
    const Processing p = d.processing();
    // Each call is stopped by a different check: a coverage id that is too short, a claim still at
    // A, and a sent claim whose batch is not complete. No confirmation callback is given, as none
    // of them gets as far as asking.
    EXPECT_EQ(CTLD25401(d.s(), p, "I000000010", "P0000010", "C00001", 'B', {}).outcome, Outcome::None);
    EXPECT_EQ(CTLD25401(d.s(), p, "I000000011", "P0000010", "C000000010", 'B', {}).outcome, Outcome::NotReleased);
    EXPECT_EQ(CTLD25401(d.s(), p, "I000000012", "P0000010", "C000000010", 'B', {}).outcome, Outcome::NotComplete);
    // A refusal must come before any batch is created, not merely leave an empty one behind.
    EXPECT_EQ(d.rows("qdb200", {"QDB20A"}).size(), 0u);
    EXPECT_EQ(d.field("qdb110", "I000000011", "QDB11B"), "A");
}

TEST(SingleClaimTest, CancellingASentClaimZeroesChargesAndKeepsPayments) {
    DataDir d;
    d.carrier("I0000001", "ACME");
    d.person("P0000010");
    d.invoice("I000000012", "P0000010", "P0000001", 'D', {{"0101", "60.00", "1"}, {"0102", "15.00", "1"}}, "75.00");
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000009I000000012B"}, {"QDB22C", "B"}});
    d.addRow("qdb150", {{"QDB15A", "I0000000120101"}, {"QDB15E", "20.00"}, {"QDB15F", "E"}});
    const Processing p = d.processing();

    int asked = 0;
    // The comma expression counts the question and then returns the answer. Answering no must
    // change nothing, so the same claim can be used again for the yes below.
    EXPECT_EQ(CTLD25401(d.s(), p, "I000000012", "P0000010", "C000000010", 'B', [&] { return ++asked, false; })
                  .outcome,
              Outcome::Kept);
    EXPECT_EQ(d.field("qdb110", "I000000012", "QDB11B"), "D");

    EXPECT_EQ(CTLD25401(d.s(), p, "I000000012", "P0000010", "C000000010", 'B', [&] { return ++asked, true; })
                  .outcome,
              Outcome::Cancelled);
    // Two calls and two questions: each call asks exactly once.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(d.field("qdb110", "I000000012", "QDB11B"), "L");
    // Both lines keep their rows and only the amounts go to zero, 60.00 and 15.00 alike, and the
    // claim's balance of 75.00 follows. The payment row stays at 20.00 so that money received is
    // still on record.
    EXPECT_EQ(d.rows("qdb140", {"QDB14G"}), (std::vector<std::string>{"0.00", "0.00"}));
    EXPECT_EQ(d.field("qdb120", "I000000012", "QDB12F"), "0.00");
    EXPECT_EQ(d.rows("qdb150", {"QDB15E"}), std::vector<std::string>{"20.00"});
    // Read back by another dBASE reader.
    EXPECT_EQ(dbfRows(d, "qdb140", "QDB14A,QDB14G"), "I0000000120101|0.00\nI0000000120102|0.00\n");
    EXPECT_EQ(dbfRows(d, "qdb150", "QDB15A,QDB15E"), "I0000000120101|20.00\n");
    EXPECT_EQ(dbfRows(d, "qdb110", "QDB11A,QDB11B"), "I000000012|L\n");
}

}  // namespace
}  // namespace zq::claims
