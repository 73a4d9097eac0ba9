// The claim-processing steps of a command-file run: for each PROCESSDATA=
// kind, released claims become batch rows, the run text closes with the
// batch's claim count and amount, and the suspended claim is in suspend.log.
#include <gtest/gtest.h>

#include "claims/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "translator/tests/run_command.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;

// The expected carrier row is a joined key: batch id, carrier id and format letter.
// PB0000000001I0000002B is the first batch, for carrier I0000002 in format B.
struct Case {
    const char* processData;
    const char* count;
    const char* amount;
    const char* batchRow;     // the batch's carrier row ("" when none is made)
};

// Two claims to file (100.00 and 50.00) and one without lines, all released
// and primary at I0000001, or primary reconciled with a secondary coverage
// at I0000002 for the secondary batch.
void claimsFor(DataDir& d, bool secondary, const std::string& service) {
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}});
    // The contract codes decide the format letter in the expected keys: the DCF carrier gives J
    // and the BCF carrier gives B.
    d.carrier("I0000001", "ACME", "DCF", service);
    d.carrier("I0000002", "SECOND", "BCF");
    const char* ids[] = {"10", "20", "30"};
    for (const char* n : ids) {
        // The ids are filled up to full width around the two digits: "10" gives patient P0000010
        // and claim I000000010.
        const std::string p = std::string("P00000") + n, inv = std::string("I0000000") + n;
        d.person(p);
        d.relation(p, p, 'B');
        d.coverage(std::string("C0000000") + n, p, "I0000001", p);
        if (secondary) {
            // The secondary coverage needs its own id, C000000110 beside the primary C000000010,
            // and C after the patient id ranks it second.
            d.addRow("qdb060", {{"QDB06A", std::string("C0000001") + n}, {"QDB06B", p}, {"QDB06C", "I0000002"}});
            d.addRow("qdb070", {{"QDB07A", std::string("C0000001") + n}, {"QDB07B", p + "C"}, {"QDB07C", "B"}});
        }
        // E stands for a claim whose primary coverage is reconciled, which the secondary batch
        // looks for; C is a plain released claim.
        const char status = secondary ? 'E' : 'C';
        // Claim 30 has no lines, so it must be suspended and add nothing. Claim 20 reaches its
        // 50.00 as 2 x 25.00, which also tests that units are multiplied.
        if (std::string(n) == "30") d.invoice(inv, p, "P0000001", status, {}, "0");
        else if (std::string(n) == "20") d.invoice(inv, p, "P0000001", status, {{"0101", "25.00", "2"}}, "50.00");
        else d.invoice(inv, p, "P0000001", status, {{"0101", "100.00", "1"}}, "100.00");
    }
}

TEST(TranslatorRunTest, EveryKindOfBatchReportsItsClaims) {
    const Case cases[] = {
        {"CARRIER", "2", "150.00", "PB0000000001I0000001J"},
        {"RELEASE", "2", "150.00", "PB0000000001I0000001J"},
        {"CLEARINGSERVICE", "2", "150.00", "PB0000000001I0000001J"},
        {"GENERAL", "2", "150.00", "PB0000000001I0000001J"},
        {"SECONDARYCARRIERBATCH", "2", "150.00", "PB0000000001I0000002B"},
    };
    // A new data directory for each kind restarts the numbering, so every case can expect batch
    // PB0000000001. The trace names the kind when a check fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.processData);
        DataDir d;
        translator::setTranslatorSwitches(d.s());
        const std::string kind = c.processData;
        const bool clearing = kind == "CLEARINGSERVICE";
        claimsFor(d, kind == "SECONDARYCARRIERBATCH", clearing ? "CS000001" : "");
        // The service needs its own row and a contract, besides the link that claimsFor puts on
        // the first carrier.
        if (clearing) {
            d.addRow("qdb500", {{"QDB50A", "CS000001"}, {"QDB50B", "CLEARING HOUSE"}});
            d.contract("CS000001I0000000", {{"QDB02D", "I"}, {"QDB02I", "F"}});
        }
        platform::writeFileAtomic(d.path() / "run.cmd", "PROCESSDATA=" + kind +
                                                            "\r\nPROVIDER=P0000001\r\nSTATUSLOG=ON\r\nDISPLAY=OFF\r\n");
        const translator::Clock clock = translator::Clock::system();
        const translator::RunResult r =
            translator::testing::runCommandFile(d.s(), "run.cmd", {.display = 'C', .baseDir = "", .clock = &clock});

        EXPECT_TRUE(r.unavailable.empty());
        // Count and amount are searched as one text with their line ends, so they have to stand
        // together. 100.00 and 50.00 give 150.00 for two claims; the suspended third is in neither
        // figure.
        EXPECT_NE(r.text.find(std::string("Claim Count = ") + c.count + "\r\nBatch Amount = " + c.amount + "\r\n"),
                  std::string::npos)
            << r.text;
        // With STATUSLOG=ON the log must match the returned text exactly, byte for byte.
        EXPECT_EQ(platform::readFile(d.path() / "status.log"), r.text);
        EXPECT_EQ(d.rows("qdb210", {"QDB21A"}), std::vector<std::string>{c.batchRow});
        // Two line rows show that the suspended claim left nothing in the batch.
        EXPECT_EQ(d.rows("qdb230", {"QDB23F"}), (std::vector<std::string>{"100.00", "50.00"}));
        // The claim without lines is suspended and listed with its reason.
        EXPECT_EQ(d.field("qdb110", "I000000030", "QDB11B"), "B");
        const std::string log = platform::readFile(d.path() / "suspend.log");
        EXPECT_NE(log.find("1 I000000030 0.00   DOE030, JANE"), std::string::npos) << log;
        EXPECT_NE(log.find("   - Reason Empty Invoice  - Extended Reason None Extended"), std::string::npos) << log;
        EXPECT_NE(log.find("         1   Total Suspended Invoices"), std::string::npos) << log;
    }
}

TEST(TranslatorRunTest, ABatchWithoutClaimsIsNotCompiled) {
    DataDir d;
    translator::setTranslatorSwitches(d.s());
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}});
    d.carrier("I0000001", "ACME", "DCF");
    d.person("P0000010");   // no guarantor: the only claim is suspended
    d.coverage("C000000010", "P0000010", "I0000001", "P0000010");
    d.invoice("I000000010", "P0000010", "P0000001", 'C', {{"0101", "10.00", "1"}}, "10.00");
    // The command file asks for the compile explicitly, so an empty list of compiled batches below
    // can only come from the batch having no claims.
    platform::writeFileAtomic(d.path() / "run.cmd",
                              "PROCESSDATA=CARRIER\r\nCARRIER=I0000001\r\nCOMPILEX12837=YES\r\nDISPLAY=OFF\r\n");
    translator::RunSteps steps;
    translator::installSteps(steps);
    std::vector<std::string> compiled;
    // The regular steps are installed first and then this one is replaced, so the recording
    // function is the one in place during the run. It is called with the carrier and batch it
    // would compile, and must not be called at all.
    steps.x12[translator::x12Index(837)].compile = [&](const translator::StepContext&, const translator::X12Call& c) {
        compiled.push_back(c.carrier + " " + c.batchId);
        return std::string("213000000") + std::string(25, ' ');
    };
    const translator::Clock clock = translator::Clock::system();
    const translator::RunResult r = translator::testing::runCommandFile(
        d.s(), "run.cmd", {.display = 'C', .baseDir = "", .clock = &clock, .steps = &steps});
    EXPECT_TRUE(compiled.empty());
    // The run reports "?" as its batch, although the row PB0000000001 exists and is closed with
    // status F. The claim itself is marked B in QDB11D, where a processed claim has A.
    EXPECT_EQ(r.batchId, "?");
    EXPECT_NE(r.text.find("Claim Count = 0\r\nBatch Amount = 0.00\r\n"), std::string::npos) << r.text;
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20C"), "F");
    EXPECT_EQ(d.field("qdb110", "I000000010", "QDB11D"), "B");
}

}  // namespace
}  // namespace zq::claims
