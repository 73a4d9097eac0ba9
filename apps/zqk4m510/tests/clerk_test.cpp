// The typical interactive request, as a clerk works it through the
// program's menu and screens (played by the scripted backend): a new
// patient with a birth date, a coverage at a carrier, a claim of two lines,
// the carrier batch, its X12 837 and the CMS-1500 screen; then the saved
// rows are read back: dates in this century, amounts as typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "apps/zqk4m510/wiring.hpp"
#include "claims/tests/fixture.hpp"
#include "database/filecheck.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "shell/ui/mainwin.hpp"

namespace zq {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

std::string twoDigits(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n % 100);
    return b;
}

TEST(TypicalInteractiveRequest, PatientCoverageClaimBatch837AndClaimForm) {
    claims::testing::DataDir d;
    // The example's practice (examples/seed.py).
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SPRINGFIELD FAMILY PRACTICE"}, {"QDB01C", "100 MAIN ST"},
                        {"QDB01E", "SPRINGFIELD"}, {"QDB01F", "IL"}, {"QDB01G", "627011234"}, {"QDB01I", "2175550100"},
                        {"QDB01K", "371234567"}, {"QDB01Q", "207Q00000X"}, {"QDB01V", "1234567893"},
                        {"QDB01M", "A"}, {"QDB01N", "A"}});
    d.carrier("I0000001", "ACME HEALTH", "DCF");
    d.setField("qdb100", "I0000001", "QDB10N", "A");
    // The practice's contract with the carrier: its id there, submitter and receiver.
    d.contract("P0000001I0000001", {{"QDB02B", "PROV-ACME-77"}, {"QDB02E", "SUBMIT01        NUM001"},
                                    {"QDB02K", "SPRINGFIELD BILLING"}, {"QDB02Q", "2175550100"}, {"QDB02R", "JANE ROE"},
                                    {"QDB02T", "ACMERCV"}, {"QDB02U", "00501"}});
    d.addRow("qdb080", {{"QDB08A", "R05"}, {"QDB08B", "COUGH"}});
    d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}, {"QDB09C", "40.00"}, {"QDB09F", "1"}});
    fs::copy_file(ZQ_SOURCE_DIR "/examples/zq.cfg", d.path() / "zq.cfg", fs::copy_options::overwrite_existing);

    const int year = platform::Date::today().year();
    const std::string yy = twoDigits(year);
    // A service date in this year's December, typed with two digits of the year.
    const std::string service = "1215" + yy;

    gui::Script script;
    // The patient: added, named, born 03/15/85.
    script.expectDialog("Select Patient").press("Add Patient")
        .expectDialog("Patient Demographics")
        .set("Last Name:", "DOE").set("First Name:", "JANE")
        .set("Date of Birth:", "031585").expectValue("Date of Birth:", "03/15/1985")
        .set("Gender:", "Female")
        .press("Save")
        // Her claims: none yet; first her coverage, she being her own guarantor.
        .expectDialog("Claims Selector (Solo)").press("Coverage")
        .expectDialog("Coverage Selector").press("Add Coverage")
        .expectDialog("Guarantor Selector").press("Add as Self")
        .expectDialog("Guarantor Information").press("Add Coverage")
        .expectDialog("Insurance Carrier Selection").pick("ACME HEALTH").press("Select")
        .expectDialog("Enrollment Editor").set("Insured's Number:", "MRN4711").press("Save")
        .expectDialog("Guarantor Information").press("Continue")
        // The claim: two lines, released.
        .expectDialog("Claims Selector (Solo)").press("Add Claim")
        .set("DX1 Code", "R05")
        // Each line linked to the diagnosis (which confirms its procedure),
        // then its charges typed.
        .set("From 1", service).set("To 1", service).set("Code 1", "99213")
        .press("Link 1").expectDialog("DX Code Link").press("R05")
        .expectDialog("Add or Edit Procedure Code of Claim").press("Select")
        .set("Charges 1", "30.00").set("Units 1", "1")
        .set("From 2", service).set("To 2", service).set("Code 2", "99213")
        .press("Link 2").expectDialog("DX Code Link").press("R05")
        .expectDialog("Add or Edit Procedure Code of Claim").press("Select")
        .set("Charges 2", "45.50").set("Units 2", "1")
        .press("Release")
        .expectDialog("Claims Selector (Solo)").press("Exit");
    gui::ScriptedKit kit(script);
    d.s().kit = &kit;
    d.s().setMessages(&kit);
    shell::setAdministrationSwitches(d.s());
    shell::Admin admin(d.s());
    admin.dataDir = d.path();
    admin.baseDir = d.path();
    admin.providerId = "P0000001";
    shell::registerShellActions(admin);
    apps::wireScreens(admin);
    gui::MainWindow win(kit, "Main", gui::Box::cells(10, 10, 18, 95));
    shell::BUILDMENU(admin, win);
    ASSERT_TRUE(win.choose("Functions/Patient Accounts"));
    kit.expectFinished();

    // The carrier batch of her released claim, its X12 837 and the claim form.
    gui::Script batch;
    batch.expectDialog("Carrier Batch Selection").press("Create Batch")
        .expectDialog("Batch Type").press("Primary Insurance Claims")
        .expectDialog("Select Insurance Carrier").pick("ACME HEALTH", "Carriers").press("Select")
        .expectDialog("Include Released Invoices").set("(Yes/No)", "y").press("Continue")
        .expectDialog("Provider Claim Batch Header")
        .set("Batch Claim Count:", "1").set("     Batch Amount:", "75.50")
        .press("Process Batch")
        .expectDialog("Provider Carrier Batch Processing").press("Continue")
        .expectDialog("Batch Processing Complete").press("Continue")
        .expectDialog("Carrier Batch Selection").press("Select")
        .expectDialog("ANSI X12 837").press("Compile and Transmit X12 837 Batch")
        .expectMessage("was written but not sent")
        // Back at the batches: the claim form of the same batch, and out again.
        .expectDialog("Carrier Batch Selection").press("Select")
        .expectDialog("ANSI X12 837").press("Print CMS-1500")
        .expectDialog("Print CMS-1500").press("Exit")
        .expectDialog("ANSI X12 837").press("Exit")
        .expectDialog("Carrier Batch Selection").press("Exit");
    kit.play(batch);
    ASSERT_TRUE(win.choose("Functions/Carrier Batch Processing"));
    kit.expectFinished();
    d.s().setMessages(nullptr);

    // Read back: the patient born in 1985, the lines dated this year with
    // the charges as typed, the claim's amount, the 837's dates.
    EXPECT_EQ(d.rows("qdb040", {"QDB04D", "QDB04B", "QDB04M"}), (std::vector<std::string>{"DOE|JANE|19850315"}));
    const std::string day = std::to_string(year) + "1215";
    EXPECT_EQ(d.rows("qdb140", {"QDB14B", "QDB14C", "QDB14D", "QDB14G"}),
              (std::vector<std::string>{"99213|" + day + "|" + day + "|30.00", "99213|" + day + "|" + day + "|45.50"}));
    EXPECT_EQ(d.rows("qdb120", {"QDB12F"}), (std::vector<std::string>{"75.50"}));
    const std::string x12 = platform::readFile(d.path() / "I0000001.tcf");
    EXPECT_NE(x12.find("DMG*D8*19850315"), std::string::npos) << x12;
    EXPECT_NE(x12.find("*D8*" + day), std::string::npos) << x12;
}

}  // namespace
}  // namespace zq
