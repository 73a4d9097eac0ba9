// The batch screens played by a script: the carrier batch loop (104, 105,
// run, 106 with quick entry), the general batch screens (046, 080) and the
// clearing-service screens (291, 292).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/paths.hpp"

#include "claims/clearing.hpp"
#include "claims/tests/fixture.hpp"
#include "claims/ui/screens.hpp"
#include "platform/gui/scripted.hpp"

namespace zq::claims::ui {
namespace {

namespace gui = platform::gui;
using testing::DataDir;

// A script step: row `row` of the browse holds `text`.
std::function<void(gui::Dialog&)> rowHas(const char* browse, size_t row, std::string text) {
    // Rows are counted from 1 here but from 0 in rowText, so rowHas("Batches", 1, "Pending") reads
    // rowText(0) and passes if the text stands anywhere in that row. The arguments are captured by
    // copy because the step runs later, when the screen plays the script. A failed ASSERT leaves
    // only this lambda, which keeps a missing browse or a short list from being dereferenced.
    return [=](gui::Dialog& dlg) {
        auto* b = dynamic_cast<gui::Browse*>(dlg.find(browse));
        ASSERT_NE(b, nullptr);
        ASSERT_GE(b->rowCount(), row);
        EXPECT_NE(b->rowText(row - 1).find(text), std::string::npos) << b->rowText(row - 1);
    };
}

// Each test gets its own data directory and scripted kit. Dialogs and messages of the session both
// go to that kit, so one script sees them in the order they appear. TearDown detaches the message
// target while the kit still exists, as members are destroyed only afterwards.
struct ScreensTest : ::testing::Test {
    void SetUp() override {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}, {"QDB01S", "JOHN"}, {"QDB01T", "Q"}});
        d.carrier("I0000001", "ACME HEALTH", "DCF");   // X12 837
        // Both claims are for the same carrier, which is why one carrier batch gathers the two of
        // them, with a balance of 200.00.
        d.selfPay("P0000010", "C000000010", "I0000001", "I000000010");
        d.selfPay("P0000011", "C000000011", "I0000001", "I000000011");
    }
    void TearDown() override { d.s().setMessages(nullptr); }
    DataDir d;
    gui::ScriptedKit kit;
};

TEST_F(ScreensTest, CarrierBatchCreatedHeaderProcessedThenRoutedToItsOutput) {
    const Processing p = d.processing();
    // Every part below keeps the same order: build the script, hand it over with play, call the
    // screen, which takes its input from it, then call expectFinished to prove that no step was
    // left unused.
    gui::Script script;
    script.expectDialog("Carrier Batch Selection").expectRows(0, "Batches").press("Create Batch")
        .expectDialog("Batch Type").press("Primary Insurance Claims")
        .expectDialog("Select Insurance Carrier").pick("ACME HEALTH", "Carriers").press("Select")
        // An answer other than Y, YES, N or NO (any case) is asked again.
        .expectDialog("Include Released Invoices").set("(Yes/No)", "q").press("Continue")
        .expectMessage("Answer Yes or No.")
        .set("(Yes/No)", "y").press("Continue");
    kit.play(script);
    // The result is a routing code: nine digits, then the batch id. Its first three digits match
    // the screen that takes it next, and the whole string is passed on to CTLD10500 below.
    EXPECT_EQ(CTLD10400(d.s(), "104000104", p), "105104104PB0000000001");
    kit.expectFinished();
    // Gathering alone sets the claim to A. It reaches D only once the header has processed the
    // batch, as the check on the second claim shows further down.
    EXPECT_EQ(d.field("qdb110", "I000000010", "QDB11B"), "A");

    // The header: counted claims and balance; the entered totals agree.
    gui::Script header;
    // The count and amount typed here have to agree with the counted 2 and 200.00 before Process
    // Batch is pressed. The four-digit 1000 is tried after the valid 2 and must be turned away by
    // the field itself.
    header.expectDialog("Provider Claim Batch Header")
        .expectValue("Claim Count", "      Claim Count: 2")
        .expectValue("Balance", "          Balance: 200.00")
        .set("Batch Claim Count:", "2").set("     Batch Amount:", "200.00")
        .setRefused("Batch Claim Count:", "1000")
        .press("Process Batch")
        .expectDialog("Provider Carrier Batch Processing").press("Continue")
        .expectDialog("Batch Processing Complete")
        .expectValue("Batch Claim Count", "Batch Claim Count: 2").press("Continue");
    kit.play(header);
    EXPECT_EQ(CTLD10500(d.s(), "105104104PB0000000001", p), "104105104");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20F"), "2");
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20C"), "B");
    EXPECT_EQ(d.field("qdb110", "I000000011", "QDB11B"), "D");

    // Pending with its carrier row pending and format J: the X12 837 compile.
    gui::Script select;
    // The row texts are inspected before Select, so a wrong batch or status fails here by name and
    // not later as an unexpected routing code.
    select.expectDialog("Carrier Batch Selection")
        .inspect("the batch", rowHas("Batches", 1, "ACME HEALTH"))
        .inspect("its status", rowHas("Batches", 1, "Pending")).press("Select");
    kit.play(select);
    // The code now starts with 213 and carries the carrier id before the batch id, while the
    // header's code had the batch id alone.
    EXPECT_EQ(CTLD10400(d.s(), "104105104", p), "213104104I0000001PB0000000001");
    kit.expectFinished();

    // Once its carrier row is complete the batch says so and stays.
    d.addRow("qdb200", {{"QDB20A", "PB0000000002"}, {"QDB20B", "P0000001"}, {"QDB20C", "B"}, {"QDB20E", "F"}});
    // The key joins the batch id, the carrier id and the format letter: PB0000000002, I0000001, J.
    // The B in QDB21B is what marks this carrier row as complete; the format is the same J as in
    // the batch that was compiled above.
    d.addRow("qdb210", {{"QDB21A", "PB0000000002I0000001J"}, {"QDB21B", "B"}});
    gui::Script done;
    // The new batch is the second row. After the message the script presses Exit without expecting
    // a dialog again, so the selection screen must have stayed open; leaving it gives a code that
    // starts with 000.
    done.expectDialog("Carrier Batch Selection").pick(2, "Batches").press("Select")
        .expectMessage("These claims have been updated as complete.").press("Exit");
    kit.play(done);
    EXPECT_EQ(CTLD10400(d.s(), "104000104", p), "000104104");
    kit.expectFinished();
}

// PB01 has four characters where a batch id has twelve. The script holds only the message, so no
// header dialog may open, and the code that comes back is all zeros.
TEST_F(ScreensTest, HeaderOfAShortBatchIdIsAModuleError) {
    gui::Script script;
    script.expectMessage("Error Code: CTLDW105 PBSID=LEN : 105104104PB01");
    kit.play(script);
    EXPECT_EQ(CTLD10500(d.s(), "105104104PB01", d.processing()), "000000000");
    kit.expectFinished();
}

TEST_F(ScreensTest, QuickEntryAddsPatientCoverageAndClaim) {
    d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20B", "P0000001"}, {"QDB20C", "A"}, {"QDB20E", "F"}});
    gui::Script script;
    // The title shows the batch number without its leading zeros: PB0000000001 appears as PB-1.
    // The batch has no claims yet, and the patient is added from inside the patient selection, so
    // one pass has to create the patient, the coverage and the claim.
    script.expectDialog("Provider Claim Batch Detail PB-1").expectRows(0, "Claims").press("Add Claim to Batch")
        .expectDialog("Select Provider").pick("JOHN Q. SMITH", "Providers").press("Select")
        .expectDialog("Select Patient").press("Add Patient")
        .expectDialog("Batch Entry Patient Demographics")
        .set("Last Name:", "NEWMAN").set("First Name:", "NORA").set("Home Phone:", "2125551212")
        .set("Soc.Sec.Num.:", "123456789").set("Gender:", "Female").set("Guarantor:", "Self")
        .set("Policy Number:", "POL-77").press("Save");
    kit.play(script);
    const std::string code = CTLD10600(d.s(), "106105104I0000001PB0000000001", d.processing());
    kit.expectFinished();
    // The new claim id is appended to the carrier and batch ids. The fixture already uses the
    // numbers 10 and 11, so the patient, coverage and claim created here all get 12.
    EXPECT_EQ(code, "139106106I0000001PB0000000001I000000012");
    EXPECT_EQ(d.field("qdb040", "P0000012", "QDB04D"), "NEWMAN");
    EXPECT_EQ(d.field("qdb040", "P0000012", "QDB04K"), "2125551212");
    EXPECT_EQ(d.field("qdb040", "P0000012", "QDB04L"), "123456789");
    EXPECT_EQ(d.field("qdb040", "P0000012", "QDB04N"), "C");
    EXPECT_EQ(d.field("qdb050", "P0000012", "QDB05C"), "B");
    EXPECT_EQ(d.field("qdb060", "C000000012", "QDB06D"), "POL-77");
    // The letter after the patient id ranks the coverage, B being the primary one. In QDB12C
    // below, the letter in the same place is the claim's status instead, and A is a claim not yet
    // released.
    EXPECT_EQ(d.field("qdb070", "C000000012", "QDB07B"), "P0000012B");
    EXPECT_EQ(d.field("qdb120", "I000000012", "QDB12C"), "P0000012A");
    EXPECT_EQ(d.field("qdb120", "I000000012", "QDB12D"), "P0000001");
    // The claim's batch row is keyed by carrier id, batch id and claim id joined without
    // separators, so all three have to be at full width.
    EXPECT_EQ(d.field("qdb220", "I0000001PB0000000001I000000012", "QDB22C"), "A");
}

TEST_F(ScreensTest, GeneralBatchOfASoloPractice) {
    const Processing p = d.processing();
    gui::Script script;
    // No header screen comes between here: creating the batch also processes it, so the claim is
    // already at D when the screen returns.
    script.expectDialog("Solo Practice General Batch Processing").press("Create Batch")
        .expectDialog("Batch Type Selection").press("General Processing (All)")
        .expectDialog("Claim Batch Processing")
        .expectRows(1, "Batches").inspect("the batch", rowHas("Batches", 1, "PB-1           Pending"))
        .inspect("its type", rowHas("Batches", 1, "All")).press("Select");
    kit.play(script);
    EXPECT_EQ(CTLD04600(d.s(), "046000046", p), "047046046PB0000000001");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb110", "I000000010", "QDB11B"), "D");

    // From a command file the run goes at once.
    gui::Script unattended;
    unattended.expectDialog("Claim Batch Processing");
    kit.play(unattended);
    // The last argument makes the screen run without input. The script expects the dialog but
    // presses nothing, and a second batch must still come into being.
    EXPECT_EQ(CTLD04600(d.s(), "046000046", p, true), "000046046");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb200", "PB0000000002", "QDB20E"), "A");
}

TEST_F(ScreensTest, InstitutionGeneralBatchCreatesACarrierBatch) {
    Processing p = d.processing();
    // With an institution set and the provider given as "?", the batch is owned by the
    // institution, which the check on QDB20B confirms.
    p.institution = "I0000099";
    p.provider = "?";
    gui::Script script;
    // The answer NO creates the batch without gathering released claims, so the claim has to keep
    // its status C.
    script.expectDialog("Institution/Group Practice General Batch Selection").press("Create Batch")
        .expectDialog("Select Insurance Carrier").press("Name").pick("ACME", "Carriers").press("Select")
        .expectDialog("Include Released Invoices").set("(Yes/No)", "NO").press("Continue");
    kit.play(script);
    EXPECT_EQ(CTLD08000(d.s(), "080000080", p), "105080080PB0000000001");
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20B"), "I0000099");
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20H"), "01D");
    EXPECT_EQ(d.field("qdb110", "I000000010", "QDB11B"), "C");   // not gathered
}

TEST_F(ScreensTest, ClearingServiceScreens) {
    // 291: a group practice adds a service; the carrier is linked once.
    gui::Script master;
    // The question comes before the list, and the service just added is then picked as its first
    // row. The second Link must be refused and leave one linked carrier, not two. The closing Exit
    // presses unwind the windows from the inside out: selector, linked carriers, editor, service
    // list.
    master.answer("Yes", "Add a Clearing Service to the Database?")
        .expectDialog("Clearing Service Data").pick(1, "Services").press("Select")
        .expectDialog("Clearing Service Data Editor").set("Company Name :", "CLEARCO").press("Save")
        .press("Assigned Carriers")
        .expectDialog("Clearing Service Insurance Carrier Data").expectRows(0, "Carriers").press("Link Carrier")
        .expectDialog("Link Insurance Carrier to Clearing Service Selector")
        .inspect("unlinked", rowHas("Carriers", 1, "  Unassigned")).press("Link")
        .inspect("linked", rowHas("Carriers", 1, "  Assigned"))
        .press("Link").expectMessage("This carrier is already assigned to a clearing house.")
        .press("Exit")
        .expectRows(1, "Carriers").press("Exit")
        .press("Exit")
        .press("Exit");
    kit.play(master);
    // False starts at the list of services; true, as in the script test at the end, opens the
    // editor directly.
    CTLD29100(d.s(), false);
    kit.expectFinished();
    EXPECT_EQ(d.field("qdb500", "CS000001", "QDB50B"), "CLEARCO");
    // The link is kept on the carrier's own row, in a field with room for one service, so a
    // carrier cannot belong to two.
    EXPECT_EQ(d.field("qdb100", "I0000001", "QDB10Q"), "CS000001");
    d.contract("CS000001I0000000", {{"QDB02D", "I"}, {"QDB02I", "F"}});

    // 292: the service's batch is made and goes to the X12 837 compile.
    gui::Script batches;
    // Two dialogs in a row have the same title; the first lists the services and the second the
    // batches of the chosen one, so the browse names tell them apart.
    batches.expectDialog("Clearing Service Batch Processing").pick("CLEARCO", "Services").press("Select")
        .expectDialog("Clearing Service Batch Processing").expectRows(0, "Batches").press("Create Batch")
        .answer("Yes", "Are you Sure?").expectDialog("Creating Batch")
        .expectRow(1, "PB-1        Pending          1    2", "Batches").press("Select");
    kit.play(batches);
    // Ten blanks fill the place where the quick-entry code carries a claim id, which puts the
    // service id at a fixed position behind them.
    EXPECT_EQ(CTLD29200(d.s(), "292000292", d.processing(), false, "CS000001", 'J'),
              "213292292I0000001PB0000000001          CS000001");
    kit.expectFinished();
}

// The Transmit screen of a print-image batch: "Data Comm." starts the
// communications program with no script and the screen stays open.
TEST_F(ScreensTest, ClearingServiceTransmitDataCommStartsTheCommunications) {
    d.addRow("qdb500", {{"QDB50A", "CS000001"}, {"QDB50B", "CLEARCO"}});
    // QDB20K ties the batch to the service, and the H that ends the carrier row's key matches the
    // format passed to CTLD29200.
    d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20C", "A"}, {"QDB20K", "CS000001"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000001I0000001H"}});
    std::vector<std::string> started;
    gui::Script script;
    script.expectDialog("Clearing Service Batch Processing").pick("CLEARCO", "Services").press("Select")
        .expectDialog("Clearing Service Batch Processing").expectRows(1, "Batches").press("Select")
        .expectDialog("Transmit Clearing Service Batch").press("Data Comm.")
        .inspect("still open", [&](gui::Dialog&) { EXPECT_EQ(started, std::vector<std::string>{""}); })
        .press("Exit")
        .expectDialog("Clearing Service Batch Processing").press("Exit")
        .expectDialog("Clearing Service Batch Processing").press("Exit");
    kit.play(script);
    CTLD29200(d.s(), "292000292", d.processing(), false, "CS000001", 'H', false,
              [&](const std::string& file) { started.push_back(file); });
    kit.expectFinished();
    EXPECT_EQ(started.size(), 1u);
}

// "Run Script" hands the saved script to the communications program in a
// file of the run's own, owner-only, gone once the program is done.
TEST_F(ScreensTest, ClearingServiceScriptRunsThroughTheCommunications) {
    d.addRow("qdb500", {{"QDB50A", "CS000001"}, {"QDB50B", "CLEARCO"}});
    std::vector<std::string> started;
    std::string sent;
    unsigned mode = 0;
    // The file exists only while this callback runs, so its text and mode have to be taken here.
    // The mask drops the file type and keeps the permission bits; if stat fails, mode stays 0 and
    // the later check for 0600 fails.
    auto run = [&](const std::string& file) {
        started.push_back(file);
        sent = platform::readFile(file);
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
    };
    gui::Script script;
    // The text is typed without a final line end, yet the file must have one. The $ names must
    // arrive as typed, not replaced by values.
    script.expectDialog("Clearing Service Data Editor").press("Transmission Script")
        .expectDialog("Transmission Script Editor").set("Text", "DIAL $PHONENUMBER\r\nSEND $SENDFILE")
        .press("Run Script").press("Exit").press("Exit");
    kit.play(script);
    CTLD29100(d.s(), true, run);
    kit.expectFinished();
    // This has to be an ASSERT, because the next checks read started[0].
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], d.s().scratch("CS000001.txt").string());
    EXPECT_EQ(sent, "DIAL $PHONENUMBER\r\nSEND $SENDFILE\r\n");
    EXPECT_EQ(mode, 0600u);
    EXPECT_FALSE(std::filesystem::exists(started[0]));
    EXPECT_FALSE(std::filesystem::exists(d.path() / "CS000001.txt"));
}

}  // namespace
}  // namespace zq::claims::ui
