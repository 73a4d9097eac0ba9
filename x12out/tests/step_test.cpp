// The 837 compile as a step of a translator run: the typical unattended
// request from the claim-processing step on (a stand-in for the carrier
// batch run hands over the fixture's batch), and a compile that fails.
#include <gtest/gtest.h>

#include <sstream>

#include "translator/startup.hpp"
#include "x12out/tests/compile_fixture.hpp"

namespace zq::x12out {
namespace {

using testing::CompileTest;
namespace fs = std::filesystem;

class StepTest : public CompileTest {
protected:
    translator::RunSteps steps;
    std::ostringstream err;

    void SetUp() override {
        CompileTest::SetUp();
        translator::installSteps(steps);
        // The carrier batch run (claims/) is not part of this test: the
        // batch the fixture holds stands for the one it would have made.
        steps.carrierBatch = [](const translator::StepContext&, const translator::CarrierBatchCall&) {
            translator::ProcessResult r;
            r.batchId = "PB0000000123";
            r.claimCount = 3;
            r.batchAmount = platform::Decimal(35100, 2);
            return r;
        };
        write("request.cmd",
              "DISPLAY=ICON\r\nSTATUSLOG=ON\r\nPROVIDER=P0000001\r\nINSTITUTION=?\r\nCARRIER=I0000123\r\n"
              "PROCESSDATA=CARRIER\r\nCOMPILEX12837=YES\r\n");
    }

    int run() {
        translator::StartOptions o;
        o.startDir = dir.path();
        o.programDir = dir.path();
        o.programFile = (dir.path() / "zqk4m520").string();
        o.clock = translator::Clock::fixed(platform::Date::fromYMD(2025, 3, 4), "09:15:00");
        o.steps = &steps;
        o.err = &err;
        return translator::MAIN({"request.cmd"}, o);
    }
};

TEST_F(StepTest, TypicalRequestFromTheBatchOn) {
    EXPECT_EQ(run(), 0) << err.str();
    const std::string status = read("status.log");
    for (const char* line : {"X12 837 Compile Start Time:09:15:00\r\n",
                             "Creating X12 837 File  Carrier:I0000123 Batch:PB0000000123\r\n"
                             "X12 837 File Create Point B\r\n",
                             "Claim Count = 3\r\n", "Batch Amount = 351.00\r\n"})
        EXPECT_NE(status.find(line), std::string::npos) << line << "\n" << status;
    EXPECT_EQ(status.find("Alert"), std::string::npos) << status;
    testing::PeerCheck p = check(file("I0000123.tcf"));
    if (p.ran) {
        EXPECT_EQ(p.with("ISA "), std::vector<std::string>{"ISA 000000123 IEA 000000123 GROUPS 1 1"});
    }
    EXPECT_NE(read("x12837.log").find("Interchange Number :000000123"), std::string::npos);
    EXPECT_FALSE(fs::exists(file("I0000123.txt")));   // the script never lands in the data directory
    EXPECT_TRUE(fs::exists(file("FA000001.arc")));
}

// OUTPATH= and OUTFILE= name the interchange as the command file writes
// them (an existing folder is found whatever its case).
TEST_F(StepTest, OutputFileKeepsTheLettersOfTheCommandFile) {
    fs::create_directory(file("Out"));
    write("request.cmd", read("request.cmd") + "OUTPATH=out\r\nOUTFILE=Claims.x12\r\n");
    EXPECT_EQ(run(), 0) << err.str();
    EXPECT_TRUE(fs::exists(file("Out/Claims.x12")));
    EXPECT_FALSE(fs::exists(file("Out/CLAIMS.X12")));
    check(file("Out/Claims.x12"));
}

// No zq.cfg: the run text says so and the run fails; no data file.
TEST_F(StepTest, MissingConfigurationFailsTheRun) {
    fs::remove(file("zq.cfg"));
    EXPECT_EQ(run(), 1);
    const std::string status = read("status.log");
    EXPECT_NE(status.find("Alert : X12 837 zq.cfg is missing"), std::string::npos) << status;
    EXPECT_NE(err.str().find("zq.cfg is missing"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(file("I0000123.tcf")));
}

// A claim the guide refuses (here the billing provider's 5-digit ZIP, so
// every claim of the batch) is held back: the run text and the compile
// log name the claim, the element and the rule, and the run fails.
TEST_F(StepTest, ClaimTheGuideRefusesFailsTheRun) {
    changeRow("qdb010", "P0000001", {{"QDB01G", "62701"}});
    EXPECT_EQ(run(), 1);
    const std::string why =
        "Claim I000000100 held back: N403 (AC.N4): the billing provider's ZIP code \"62701\" is not the 9-digit "
        "ZIP+4 the guide requires";
    EXPECT_NE(read("status.log").find(why), std::string::npos) << read("status.log");
    EXPECT_NE(read("x12837.log").find(why), std::string::npos) << read("x12837.log");
    EXPECT_NE(err.str().find(why), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(file("I0000123.tcf")) && fs::file_size(file("I0000123.tcf")) > 0);
}

// One claim held back, the rest compiled and sent: the run still fails.
TEST_F(StepTest, HeldBackClaimFailsTheRunButTheRestIsCompiled) {
    changeRow("qdb060", "C000000004", {{"QDB06D", ""}});
    EXPECT_EQ(run(), 1);
    EXPECT_NE(read("status.log").find("Claim I000000600 held back: NM109 (AE.NM1): the subscriber has no id"),
              std::string::npos)
        << read("status.log");
    EXPECT_EQ(read("I0000123.tcf").find("CLM*P0000013*"), std::string::npos);
    // The claim count is what was written.
    EXPECT_NE(read("status.log").find("Claim Count = 2\r\n"), std::string::npos) << read("status.log");
}

// COMPILEX12278= or COMPILEX12834= on a batch that routes no carrier to
// it (no "K" or "L" row): nothing is written, the run text says why and
// the run fails.
TEST_F(StepTest, CompileWithNoCarrierRoutedSaysWhy) {
    for (const char* tx : {"278", "834"}) {
        SCOPED_TRACE(tx);
        write("request.cmd", "DISPLAY=ICON\r\nSTATUSLOG=ON\r\nPROVIDER=P0000001\r\nINSTITUTION=?\r\nCARRIER=I0000123\r\n"
                             "PROCESSDATA=CARRIER\r\nCOMPILEX12" + std::string(tx) + "=YES\r\n");
        EXPECT_EQ(run(), 1);
        const std::string why =
            "X12 " + std::string(tx) + " Compile: no carrier of batch PB0000000123 is routed to X12 " + tx +
            ": nothing compiled";
        EXPECT_NE(read("status.log").find(why + "\r\n"), std::string::npos) << read("status.log");
        EXPECT_NE(err.str().find(why), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(file("I0000123.tcf")));
    }
}

// COMPILEX12276= with the generator's [X12276] section, which switches on
// the envelope only: no set without a claim is written; the run says why.
TEST_F(StepTest, SectionWithoutClaimSegmentsWritesNoEmptySet) {
    write("zq.cfg", read("zq.cfg") + generatedConfiguration(3, 0, kVersion5010, false, "03/04/25", "09:15:00"));
    write("request.cmd", "DISPLAY=ICON\r\nSTATUSLOG=ON\r\nPROVIDER=P0000001\r\nINSTITUTION=?\r\nCARRIER=I0000123\r\n"
                         "PROCESSDATA=CARRIER\r\nCOMPILEX12276=YES\r\n");
    EXPECT_EQ(run(), 1);
    const std::string why = "X12 276 zq.cfg [X12276] does not switch on AG.CLM: no claim can be written; nothing compiled";
    EXPECT_NE(read("status.log").find(why), std::string::npos) << read("status.log");
    EXPECT_NE(err.str().find(why), std::string::npos) << err.str();
    EXPECT_EQ(read("I0000123.tcf").find("ST*276*"), std::string::npos) << read("I0000123.tcf");
    EXPECT_NE(read("status.log").find("Claim Count = 0\r\n"), std::string::npos) << read("status.log");
}

// COMPILEX12276= and COMPILEX12278=: the 276 compiles the batch's "J"
// rows under ST*276, the 278 its "K" rows (EXTENSION=TYPE: .278), each
// with its lines in the run text.
TEST_F(StepTest, OtherFamiliesInTheRun) {
    std::string x276 = testing::professionalConfiguration();
    for (size_t at; (at = x276.find("[X12837]")) != std::string::npos;) x276.replace(at, 8, "[X12276]");
    write("zq.cfg", read("zq.cfg") + x276 + testing::reviewConfiguration());
    write("zq.ini", "[X12]\r\nEXTENSION=TYPE\r\n");
    testing::addRow(s(), "qdb210", {{"QDB21A", "PB0000000123I0000123K"}, {"QDB21B", "A"}});
    testing::addRow(s(), "qdb570", {{"QDB57A", "I000000100"}, {"QDB57G", "HS"}, {"QDB57L", "TRACE100"}});
    testing::addRow(s(), "qdb570", {{"QDB57A", "I000000600"}, {"QDB57G", "HS"}, {"QDB57L", "TRACE600"}});
    changeRow("qdb570", "I000000300", {{"QDB57G", "AR"}, {"QDB57L", "TRACE300"}});
    write("request.cmd",
          "DISPLAY=ICON\r\nSTATUSLOG=ON\r\nPROVIDER=P0000001\r\nINSTITUTION=?\r\nCARRIER=I0000123\r\n"
          "PROCESSDATA=CARRIER\r\nCOMPILEX12276=YES\r\nCOMPILEX12278=YES\r\n");
    EXPECT_EQ(run(), 0) << err.str();
    const std::string status = read("status.log");
    for (const char* line : {"X12 276 Compile Start Time:09:15:00\r\n",
                             "Creating X12 276 File  Carrier:I0000123 Batch:PB0000000123\r\n",
                             "Creating X12 278 File  Carrier:I0000123 Batch:PB0000000123\r\n"
                             "X12 278 File Create Point B\r\n"})
        EXPECT_NE(status.find(line), std::string::npos) << line << "\n" << status;
    EXPECT_EQ(status.find("not available"), std::string::npos) << status;
    EXPECT_NE(read("I0000123.tcf").find("ST*276*"), std::string::npos);
    EXPECT_NE(read("I0000123.278").find("ST*278*"), std::string::npos);
    check(file("I0000123.tcf"));
    check(file("I0000123.278"));
}

}  // namespace
}  // namespace zq::x12out
