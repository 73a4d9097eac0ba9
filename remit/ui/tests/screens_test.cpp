// The remittance screens through the scripted kit: a batch created, its
// file processed, the posting view and its listing; the que; the 997 screen.
#include <gtest/gtest.h>

#include "platform/gui/scripted.hpp"
#include "platform/process.hpp"
#include "remit/tests/remit_fixture.hpp"
#include "remit/ui/screens.hpp"
#include "shell/tagged.hpp"
#include "x12out/script.hpp"

namespace zq::remit::ui {
namespace {

using namespace remit::testing;
namespace gui = platform::gui;

// Gives each test a fresh data directory with one carrier, one person and one billed line to be
// paid, plus a context without a communications program or X12 viewer.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        // Holds the 835 mapping that the Process button looks for; a test that needs it missing
        // overwrites the file.
        platform::writeFileAtomic(d.file("zq.cfg"), config835());
        database::testing::addRow(d.s(), "qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "ACME HEALTH"}});
        // The names in this row come out as "J. DOE" in the posting view and "DOE, JOHN" in the
        // printed listing.
        database::testing::addRow(d.s(), "qdb040",
                                  {{"QDB04A", "P0000001"}, {"QDB04B", "JOHN"}, {"QDB04D", "DOE"}});
        database::testing::addRow(d.s(), "qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000001D"}});
        billedLine(d.s(), "I000000001", "I0000001", "PB0000000001", "0101", "P0000001", "100.00");
        // institutionId keeps its "?", so owner() falls back to this provider, and the register
        // code ends in P0000001.
        ctx.providerId = "P0000001";
        ctx.systemId = "S0000001";
        ctx.dataDir = d.dir.path();
    }
    // Has to be called before the first screen, as the session draws and reports through the kit
    // set here. The fixture owns the kit, so a test can still ask it for print jobs and leftover
    // script steps afterwards.
    void play(gui::Script& sc) {
        kit = std::make_unique<gui::ScriptedKit>(sc);
        d.s().kit = kit.get();
        d.s().setMessages(kit.get());
    }
    DataDir d;
    RemitContext ctx;
    std::unique_ptr<gui::ScriptedKit> kit;
};

// Plays the navigation loop by hand: each screen's returned code is checked, and the next screen
// is called with the code that would open it. One script spans all five calls, so its steps must
// follow the order of the calls.
TEST_F(Screens, CreateProcessViewAndPrintABatch) {
    gui::Script sc;
    sc.expectDialog("X12 835 Remittance Notice Batch Processing")
        .press("Create Batch")
        .expectDialog("Batch Source Selection")
        .press("Online")
        .expectDialog("Select Insurance Carrier")
        .expectRow(1, "I0000001     ACME HEALTH")
        .press("Select")
        // the header of the new batch: its file arrives, then it is processed
        .expectDialog("X12 835 Remittance Notice Batch Header")
        .inspect("file", [&](gui::Dialog&) {
            platform::writeFileAtomic(d.file("I0000001.rnf"),
                                      file835({{"P0000001", "I0000000010101", "100", "90", "95"}}));
        })
        .press("Process")
        .answer("Yes", "Are you sure?")
        .expectDialog("835 Remittance Processing")
        // back in the list the batch is pending: its posting view and listing
        .expectDialog("X12 835 Remittance Notice Batch Processing")
        .expectRow(1, "RB-1        Pending X12    ACME HEALTH")
        .press("Select")
        .expectDialog("Remittance Notice Posting")
        .expectRow(1, "P-1       J. DOE")
        .press("Listing")
        .expectDialog("Print Remittance Listing")
        .press("Print")
        .expectDialog("Print X12 835 File....")
        .tick()
        .press("Exit")
        .expectDialog("X12 835 Remittance Notice Batch Processing")
        .press("Register");
    play(sc);
    EXPECT_EQ(CTLD41200(d.s(), "412000412", ctx), "411412412RB0000000001");
    EXPECT_EQ(CTLD41100(d.s(), "411412412RB0000000001", ctx, "?"), "412411412");
    // The same Select button now returns 414 instead of 411, because processing has moved the
    // batch out of status "A".
    EXPECT_EQ(CTLD41200(d.s(), "412411412", ctx), "414412412RB0000000001");
    EXPECT_EQ(CTLD41400(d.s(), "414412412RB0000000001", ctx, "?"), "412414412");
    EXPECT_EQ(CTLD41200(d.s(), "412414412", ctx), "089412412P0000001");
    kit->expectFinished();
    // The amounts 100, 90 and 95 of the file end up on the claim line as 100.00 95.00 90.00, next
    // to the batch that posted them.
    EXPECT_EQ(claimLines(d.s()).front(), "I000000001 0101 C RB0000000001P0000001 100.00 95.00 90.00");
    ASSERT_EQ(kit->printJobs().size(), 1u);
    const auto texts = kit->printJobs()[0].pages.at(0).texts();
    bool row = false;
    // Searches all texts of the first page, so the check doesn't depend on the row where the
    // listing prints the line.
    for (const std::string& t : texts)
        row = row || t.find("I000000001 P0000001 DOE, JOHN") != std::string::npos;
    EXPECT_TRUE(row);
}

// Without the 835 mapping the header says so instead of starting a run that
// can only stop on a mapping error.
TEST_F(Screens, ProcessWithoutThe835ConfigurationSaysWhatIsMissing) {
    // Has a section, but not the one looked for, so the test proves that the section is checked
    // and not just the file. No "Are you sure?" is scripted, since the message comes before that
    // question.
    platform::writeFileAtomic(d.file("zq.cfg"), "[X12837]\r\n");
    remitBatch(d.s(), "RB0000000001", "I0000001", "I0000001");
    gui::Script sc;
    sc.expectDialog("X12 835 Remittance Notice Batch Header")
        .press("Process")
        .expectMessage("the [X12835] section is not in")
        .press("Exit");
    play(sc);
    EXPECT_EQ(CTLD41100(d.s(), "411412412RB0000000001", ctx, "?"), "412411412");
    kit->expectFinished();
}

TEST_F(Screens, RunScriptArchivesWhatTheCommunicationsProgramReceived) {
    // The key is built as runScript builds it: the carrier id filled up to 16 characters, then "J"
    // for the remittance script.
    ASSERT_TRUE(x12out::UPD21304(d.s(), std::string("I0000001") + std::string(8, ' ') + "J",
                                 {"CONNECT", "RECEIVE $RECEIVEFILE", "9999"}));
    remitBatch(d.s(), "RB0000000001", "I0000001", "I0000001");
    // Makes the question about the older file appear. Its content differs from the payer's file,
    // so the archive check below can tell which of the two was copied.
    platform::writeFileAtomic(d.file("I0000001.rnf"), "old");
    std::string scriptText, scriptPath;
    // The stub communications program: a separate program that reads its
    // script and drops the file the script's RECEIVE line names.
    platform::writeFileAtomic(d.file("stubcomm.py"),
                              "import sys, shutil\n"
                              "script = open(sys.argv[1]).read()\n"
                              "open(sys.argv[2] + '.seen', 'w').write(script)\n"
                              "for line in script.splitlines():\n"
                              "    if line.startswith('RECEIVE '):\n"
                              "        shutil.copyfile(sys.argv[2], line[8:].strip('\"'))\n");
    platform::writeFileAtomic(d.file("payer.835"), file835({{"P0000001", "I0000000010101", "100", "90", "95"}}));
    // Keeps the script's path and text for the checks below. The text comes from the ".seen" copy
    // the stub makes, as the stub saw it. The stub drops the 8 characters of "RECEIVE " and the
    // quotes to find the target path.
    ctx.runComm = [&](const std::string& script) {
        scriptPath = script;
        platform::runProgram("/usr/bin/python3", {d.file("stubcomm.py").string(), script, d.file("payer.835").string()},
                             d.dir.path(), true);
        scriptText = platform::readFile(d.file("payer.835.seen"));
    };
    gui::Script sc;
    // The five answers follow the order in which the header and runScript ask; another order there
    // would break the script.
    sc.expectDialog("X12 835 Remittance Notice Batch Header")
        .press("Run Script")
        .answer("Yes", "Are you sure?")
        .answer("Yes", "Delete the Old File?")
        .answer("Yes", "Archive Remittance File?")
        .answer("Yes", "Update Batch Header to Archive?")
        .answer("Yes", "Delete Original File?")
        .press("Exit");
    play(sc);
    EXPECT_EQ(CTLD41100(d.s(), "411412412RB0000000001", ctx, "?"), "412411412");
    kit->expectFinished();
    EXPECT_NE(scriptText.find("RECEIVE \"" + d.file("I0000001.rnf").string() + "\""), std::string::npos) << scriptText;
    EXPECT_FALSE(std::filesystem::exists(scriptPath));   // the script went with its private folder
    EXPECT_FALSE(std::filesystem::exists(d.file("I0000001.rnf")));
    // The redirect was accepted, so the batch now names the archive copy instead of the carrier.
    EXPECT_EQ(fieldOf(d.s(), "qdb190", "RB0000000001", "QDB19L"), "FA000001");
    EXPECT_EQ(platform::readFile(d.file("FA000001.arc")).substr(0, 3), "ISA");
    // "Remittance Carrier:" has 19 characters, the carrier id 8, and one blank follows: 28 in all.
    // The date and time after them vary and are left out.
    EXPECT_EQ(fieldOf(d.s(), "qdb650", "FA000001", "QDB65B").substr(0, 28), "Remittance Carrier:I0000001 ");
}

// Calls the screen twice with no carrier, so each call starts at the carrier list. The second call
// finds no que file, which shows that processing has used it up.
TEST_F(Screens, QueProcessingArchivesTheCarriersFiles) {
    std::filesystem::create_directories(d.file("que/I0000001"));
    platform::writeFileAtomic(d.file("que/I0000001/a.txt"), "hello");
    // The que file lists its items as tagged values; the local file name is relative to the
    // carrier's folder under que.
    platform::writeFileAtomic(d.file("que/I0000001.que"),
                              shell::VTX_0001B("OK", "STATUS") + shell::VTX_0001B("a.txt", "LOCALFILENAME"));
    gui::Script sc;
    sc.expectDialog("Select Insurance Carrier")
        .press("Select")
        .expectDialog("X12 Que Processing")
        .expectRow(1, "1     Non X12 File")
        .press("Process Que")
        .answer("Yes", "Process the I0000001 Que? ")
        .expectDialog("Select Insurance Carrier")
        .press("Select")
        .expectMessage("Que file not present for this carrier");
    play(sc);
    EXPECT_EQ(CTLD41600(d.s(), ctx), "000416000");
    EXPECT_EQ(platform::readFile(d.file("FA000001.arc")), "hello");
    EXPECT_EQ(CTLD41600(d.s(), ctx), "000416000");
    kit->expectFinished();
}

// The first call stops at the message because the archive copy doesn't exist yet; its dialog never
// opens. The second finds the copy and opens the screen, where Run Script is refused for an
// archive source.
TEST_F(Screens, AcknowledgementScreenFromAnArchiveCopy) {
    gui::Script sc;
    sc.expectMessage("FA000009.arc Not Present")
        .expectDialog("X12 997 Functional Acknowledgement")
        .press("Run Script")
        .expectMessage("File Archive Transaction.")
        .press("Exit");
    play(sc);
    EXPECT_EQ(CTLD41800(d.s(), "418000418", ctx, "FA000009", "I0000001"), "000418000");
    // Three bytes are enough: the screen checks only that the copy exists and isn't empty, and
    // nothing is posted here.
    platform::writeFileAtomic(d.file("FA000009.arc"), "ISA");
    EXPECT_EQ(CTLD41800(d.s(), "418000418", ctx, "FA000009", "I0000001"), "000418000");
    kit->expectFinished();
}

}  // namespace
}  // namespace zq::remit::ui
