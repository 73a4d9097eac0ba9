// The screens wired into the program open from their menu items.
#include <gtest/gtest.h>

#include <fstream>

#include "apps/zqk4m510/wiring.hpp"
#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "database/tests/fixture.hpp"
#include "forms/cms837.hpp"
#include "platform/gui/scripted.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/ui/navigation.hpp"

namespace {

namespace gui = zq::platform::gui;

// The program's menu on a data directory, played by `kit`: the shell's
// actions and the wired screens registered, the main window's menu built.
struct WiredMenu {
    // Members are initialized in declaration order, so attach has put the kit on the session
    // before Admin is built from that session and before the window exists. With withDataDir
    // false, or a null provider, the matching Admin field keeps the value its own constructor gave
    // it.
    WiredMenu(zq::database::testing::DataDir& d, gui::ScriptedKit& kit, bool withDataDir = true,
              const char* provider = nullptr)
        : d(d), admin(attach(d, kit)), win(kit, "Main", gui::Box::cells(10, 10, 18, 95)) {
        if (withDataDir) admin.dataDir = d.dir.path();
        if (provider) admin.providerId = provider;
        // Shell actions go in first, then the wired screens, and the menu is built once both sets
        // are registered. A test that changes admin afterwards, as the patient account tests do
        // with icsini, must do so before it calls choose.
        zq::shell::registerShellActions(admin);
        zq::apps::wireScreens(admin);
        zq::shell::BUILDMENU(admin, win);
    }
    // In the tests the kit is declared after the data directory and so is destroyed before it. The
    // session outlives the kit and must not keep it as its message target.
    ~WiredMenu() { d.s().setMessages(nullptr); }

    // Static and returning the session so that it can run inside the initializer of admin, before
    // the fixture is fully built.
    static zq::platform::Session& attach(zq::database::testing::DataDir& d, gui::ScriptedKit& kit) {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        return d.s();
    }

    // Held by reference: the test owns the data directory and must declare it before the
    // WiredMenu. Keep d, admin and win in this order, since the constructor's initializers depend
    // on it.
    zq::database::testing::DataDir& d;
    zq::shell::Admin admin;
    gui::MainWindow win;
};

// The action hands its screen just the session and the list of text editors, so this item must
// open without a data directory. No tables are created here, and false leaves admin.dataDir unset
// by the fixture.
TEST(Wiring, ZqCfgEditorOpensFromItsMenuItem) {
    zq::database::testing::DataDir d;
    gui::Script script;
    script.expectDialog("ZQ.CFG Editor").press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit, false);
    ASSERT_TRUE(menu.win.choose("Editors/ZQ.CFG Editor"));
    // Checked after the menu call has returned, so a screen that never opened shows up as a
    // scripted step still waiting.
    kit.expectFinished();
}

// Seven menu items against six dialogs: the closing cancel() answers the DBF viewer, which starts
// by asking for a file and has to return quietly when none is chosen.
TEST(Wiring, EditorsAndViewersOpenFromTheirMenuItems) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    // Gives the status log viewer, mode 4 of the shared log screen, a one-line log before its menu
    // item is chosen.
    zq::platform::writeFileAtomic(d.file("status.log"), "ok\r\n");
    gui::Script script;
    // The ACU title carries "zq.acu" because a menu choice names no file, and the action then puts
    // in that default name.
    script.expectDialog("ZQ.FCU Editor").press("Exit")
        .expectDialog("ZQ.NCU Editor").press("Exit")
        .expectDialog("ACU Editor : zq.acu").press("Exit")
        .expectDialog("Command File Editor Selection").press("Exit")
        .expectDialog("View Status Log").press("Exit")
        .expectDialog("View Command Log").press("Exit")
        .cancel();
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit);
    // The paths must stand in the order of the script's steps, because the kit plays them in
    // sequence. ASSERT stops at the first failure, so later items are not played against the wrong
    // step; the streamed path names the item that failed.
    for (const char* item : {"Editors/ZQ.FCU Editor", "Editors/ZQ.NCU Editor", "Editors/ZQ.ACU Editor",
                             "Editors/Command File Editor", "Logs/View Status Log", "Logs/View Command Log",
                             "Utilities/View DBF File"})
        ASSERT_TRUE(menu.win.choose(item)) << item;
    kit.expectFinished();
}

// These three screens need the tables but no provider. Database Archival also receives the program
// code, program folder and a callback into the shell, none of which is exercised because the
// dialog is left with Exit.
TEST(Wiring, PurgeAndArchiveScreensOpenFromTheirMenuItems) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    script.expectDialog("Purge Utilities").press("Exit")
        .expectDialog("Data Base Archive").press("Exit")
        .expectDialog("File Achival Sub System").press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit);
    for (const char* item : {"Utilities/Data Purge", "Utilities/Database Archival", "Utilities/File Archival Sub System"})
        ASSERT_TRUE(menu.win.choose(item)) << item;
    kit.expectFinished();
}

TEST(Wiring, BatchScreensOpenFromTheirMenuItems) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    // The third step is a question, not a dialog. The new database has been given no clearing
    // service, so the screen offers to add one, and "No" must end it without opening an editor.
    script.expectDialog("Carrier Batch Selection").press("Exit")
        .expectDialog("Solo Practice General Batch Processing").press("Exit")
        .answer("No", "Add a Clearing Service to the Database?");
    gui::ScriptedKit kit(script);
    // The provider id reaches the batch screens through the processing settings that are built for
    // each call, so it is set here before an item is chosen.
    WiredMenu menu(d, kit, true, "P0000001");
    for (const char* item : {"Functions/Carrier Batch Processing", "Functions/General Batch Processing",
                             "Files/Clearing Service"})
        ASSERT_TRUE(menu.win.choose(item)) << item;
    kit.expectFinished();
}

// Calls the registered screen function directly, without menu or loop, so the test itself builds
// what a loop would pass: loop name, navigation code, ids and compile values.
TEST(Wiring, CarrierLoopScreen213OpensTheX12837CompileOfItsCarrierAndBatch) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    script.expectDialog("ANSI X12 837").press("Exit");
    gui::ScriptedKit kit(script);
    // There is no WiredMenu here, so the kit is attached by hand in the order attach uses, before
    // Admin is constructed.
    d.s().kit = &kit;
    d.s().setMessages(&kit);
    zq::shell::Admin admin(d.s());
    admin.dataDir = d.dir.path();
    admin.providerId = "P0000001";
    zq::apps::wireScreens(admin);
    // Screens are looked up by their three-digit number as text. A null result means 213 was not
    // registered, so the assertion must come before the pointer is followed.
    const zq::shell::ScreenController* screen = admin.screens.find("213");
    ASSERT_NE(screen, nullptr);
    zq::shell::NavIds ids;
    const zq::shell::CompileValues values;
    // The code splits as 9 + 8 + 12 characters: navigation "213104104", carrier "I0000001" and
    // batch "PB0000000001". At 29 characters it is just long enough for the compile to read both
    // ids from it, so the default ids are not consulted. A shorter code would fall back to them.
    zq::shell::ScreenCall call{admin, d.s(), "CBATCH510", "213104104I0000001PB0000000001", ids};
    // The compile copies its work file and output names from here when the pointer is set. It
    // points at a local, which has to outlive the call.
    call.compile = &values;
    // "Exit" goes back to the batch screen it came from
    EXPECT_EQ((*screen)(call).substr(0, 6), "104213");
    kit.expectFinished();
    // Done by hand because no WiredMenu destructor runs in this test; the kit is destroyed before
    // the session's owner.
    d.s().setMessages(nullptr);
}

// Screen 213 of the clearing-service loop compiles the service's batch; a
// batch without an X12 837 carrier compiles nothing, says so and goes back
// to the batches.
TEST(Wiring, ClearingServiceLoopScreen213CompilesTheServicesBatch) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    // A message is the whole script: no compile dialog may open, because the batch has no carrier
    // to compile for.
    script.expectMessage("X12 837 No carrier of batch PB0000000001 has a claim filed for X12 837: nothing compiled");
    gui::ScriptedKit kit(script);
    d.s().kit = &kit;
    d.s().setMessages(&kit);
    zq::shell::Admin admin(d.s());
    admin.dataDir = d.dir.path();
    admin.providerId = "P0000001";
    zq::apps::wireScreens(admin);
    const zq::shell::ScreenController* screen = admin.screens.find("213");
    ASSERT_NE(screen, nullptr);
    zq::shell::NavIds ids;
    const zq::shell::CompileValues values;
    // Here the code has to reach 47 characters: 29 for navigation, carrier and batch, 10 blanks in
    // the invoice's place, then the service id at offset 39. Without the blanks "CS000001" would
    // be read as part of the invoice and the service taken from the empty ids. The loop name
    // "CSBATCH510" is what selects the clearing-service compile over the interactive one.
    zq::shell::ScreenCall call{admin, d.s(), "CSBATCH510",
                               "213292292I0000001PB0000000001" + std::string(10, ' ') + "CS000001", ids};
    call.compile = &values;
    // A compile that did not go through returns "292000292", which leads back to the batches of
    // screen 292; a successful one would return "000000000".
    EXPECT_EQ((*screen)(call), "292000292");
    kit.expectFinished();
    // The output is named after the clearing service, so a compile that wrongly started would be
    // seen as this file.
    EXPECT_FALSE(std::filesystem::exists(d.dir.path() / "CS000001.tcf"));
    d.s().setMessages(nullptr);
}

}  // namespace

// The X12 file viewer from its menu items and a TCF button of the bar, and
// the Command Line Prompt.
TEST(Wiring, X12ViewerAndPromptOpenFromTheMenuAndBar) {
    // No tables are created: the viewer, the paste screen and the prompt work here with the bare
    // folder.
    zq::database::testing::DataDir d;
    // Seven segments, each ended by "~", with the counts agreeing: SE says 3 for ST, BEG and SE,
    // and GE and IEA each close one. The row checks below depend on this: 7 rows in total, with
    // BEG as the fourth row and the second segment of its transaction set.
    const std::string x12 =
        "ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*RECEIVER       *230101*1200*^*00501*000000001*0*P*:~"
        "GS*HC*S*R*20230101*1200*1*X*005010X222A1~ST*850*1~BEG*00*SA*1~SE*3*1~GE*1*1~IEA*1*000000001~";
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a screen reads it. Binary mode keeps the bytes as they are.
        std::ofstream(d.dir.path() / "ONE.TCF", std::ios::binary) << x12;
    }
    gui::Script script;
    // The file pick answers the first menu item, which names no file. The pasted text then opens
    // in the viewer without a pick, because the paste screen returned a file name. The last viewer
    // step has no pick before it either and belongs to the run call below, not to the menu.
    script.pickFile((d.dir.path() / "ONE.TCF").string())
        .expectDialog("View X12 ").expectRows(7, "Line Data").press("Exit")
        .expectDialog("Paste and Load X12 File").set("X12 Text", x12).press("Continue")
        .expectDialog("View X12 ").expectRow(4, "     2> - BEG*00*SA*1", "Line Data").press("Exit")
        .expectDialog("Command Line Prompt").type("quit").key({gui::Key::Enter})
        .expectDialog("View X12 ").press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit);
    for (const char* item : {"Utilities/X12 File Viewer", "Utilities/Paste and Load Viewer", "Functions/Command Line Prompt"})
        ASSERT_TRUE(menu.win.choose(item)) << item;
    // Stands for a bar button that hands over its file. The action passes mode 2 here too, so it
    // is the given name that must keep the viewer from asking; the bare name is resolved with the
    // data folder passed alongside.
    menu.admin.run("Utilities/X12 File Viewer", "ONE.TCF");
    kit.expectFinished();
    // The action passes the name "X12PASTE"; the pasted text is kept under it in the data folder,
    // and is still there after the viewer has closed.
    EXPECT_TRUE(std::filesystem::exists(d.dir.path() / "X12PASTE.tmp"));
}

TEST(Wiring, FilesMenuOpensTheCodeAndReferenceScreens) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    // Titles here and menu paths below are paired by position, eight of each. A new code screen
    // needs an entry in both lists at the same place.
    for (const char* title : {"Diagnosis Code Data", "Procedure Code Data", "Condition Code Data",
                              "Occurrence Code Data", "Value Code Data", "Revenue Code Data",
                              "Modifier Code Data", "Benefit Table Maintenance"})
        script.expectDialog(title).press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit);
    for (const char* item : {"Files/Diagnosis Codes", "Files/Procedure Codes", "Files/Condition Codes",
                             "Files/Occurrence Codes", "Files/Value Codes", "Files/Revenue Codes",
                             "Files/Modifier Codes", "Files/Benefit Tables"})
        ASSERT_TRUE(menu.win.choose(item)) << item;
    kit.expectFinished();
}

TEST(Wiring, X12StreamToolsOpenFromTheirMenuItems) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    // After the cancelled file choice the script is at its end, so the de-identifier has to return
    // without opening a further dialog.
    script.expectDialog("X12 File Information").press("Exit")
        .cancel();   // the de-identifier's "Select X12 File"
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit);
    for (const char* item : {"Utilities/X12 File Information", "Utilities/X12 File De-Identifier"})
        ASSERT_TRUE(menu.win.choose(item)) << item;
    kit.expectFinished();
}

// "Form Alignment and Control" edits form.cfg of the program folder.
TEST(Wiring, FormAlignmentAndControlWritesFormCfg) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    // Two different numbers are entered so that swapped offsets would be noticed: height must come
    // back as vertical, width as horizontal.
    script.expectDialog("Form Alignment Offset")
        .set("Height offset in pixels:", "12")
        .set(" Width offset in pixels:", "7")
        .press("Continue");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit);
    ASSERT_TRUE(menu.win.choose("Utilities/Form Alignment and Control"));
    kit.expectFinished();
    // Read from the session's program folder, the same one the menu action passes to the screen,
    // and through the forms reader, so the file's format is checked along with the values.
    const zq::forms::FormCfg cfg = zq::forms::readFormCfg(d.s().programDir() / "form.cfg");
    EXPECT_EQ(cfg.vertical, 12);
    EXPECT_EQ(cfg.horizontal, 7);
}

TEST(Wiring, HelpInformationAndServiceAccountOpenTheirDialogs) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    // "Continue" closes the information dialog without starting an installer. Had one been
    // started, the action would close the main window, which the second item still needs.
    script.expectDialog("Information").press("Continue")
        .expectDialog("Enter Service Password").press("Cancel");   // no profile yet
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit);
    for (const char* item : {"Help/Information", "Help/Service Account"})
        ASSERT_TRUE(menu.win.choose(item)) << item;
    kit.expectFinished();
}

TEST(Wiring, PatientScreensAndLineSupplementsAreRegistered) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    script.expectDialog("Suspended Inquiry").press("Exit")
        .expectDialog("DME Procedure Line Type Selection").press("Exit")
        .expectDialog("Additional Spinal Manipulation Service").press("Continue");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit, true, "P0000001");
    ASSERT_TRUE(menu.win.choose("Functions/Suspended Inquiry"));
    // Works on a copy, so the program's own settings stay as they are. The resize makes index 14
    // exist whatever the length was; that character is the option letter under which the line
    // supplement screens are registered.
    std::string sysini = menu.admin.settings.isysini;
    sysini.resize(15, 'A');
    sysini[14] = 'B';
    // Letter 'B' leads to the DME line type screen. Leaving it with Exit gives back an empty
    // supplement, not the 200 blanks passed in.
    EXPECT_EQ(zq::shell::ZQXOP(menu.admin, 2, "", "", sysini, std::string(200, ' ')), "");
    sysini[14] = 'E';
    // Letter 'E' leads to the spinal manipulation screen, where "Continue" without a change
    // returns the supplement exactly as it was given.
    EXPECT_EQ(zq::shell::ZQXOP(menu.admin, 2, "", "", sysini, "2SPINAL"), "2SPINAL");
    kit.expectFinished();
    // A registration check without opening the screens. EXPECT lets the loop run on, so one run
    // reports each missing number.
    for (const char* n : {"028", "027", "129", "130", "137", "140", "196", "112", "168", "434", "139"})
        EXPECT_TRUE(menu.admin.screens.has(n)) << n;
}

TEST(Wiring, RemittanceBatchesAndTheQueOpenTheirScreens) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    gui::Script script;
    script.expectDialog("X12 835 Remittance Notice Batch Processing").press("Exit")
        .expectDialog("Select Insurance Carrier").press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit, true, "P0000001");
    // This path is not among the actions wireScreens adds; it comes from the shell, which then
    // reaches the wired screens by number. The que item below is wired directly to its screen.
    ASSERT_TRUE(menu.win.choose("Functions/Remittance Batch Processing"));
    ASSERT_TRUE(menu.win.choose("Functions/X12 Que Processing"));
    kit.expectFinished();
    // Screens 411 and 414 work on a remittance batch, and this test creates none, so they are
    // checked by number instead of being opened.
    for (const char* n : {"412", "411", "414"}) EXPECT_TRUE(menu.admin.screens.has(n)) << n;
}

// The type 2 patient account from the menu: the patient, the invoice list,
// the invoice's items, a line changed in its editor and saved, and back out
// to the main window.
TEST(Wiring, Type2PatientAccountWalksFromTheMenuToALineAndBack) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    {
        // The inner block ends the work areas before the program starts, so the screens open the
        // tables themselves and find the rows stored.
        zq::platform::WorkAreas areas(d.s());
        // The keys nest by prefix: invoice "I000000001", its item with "01" added, and the item's
        // procedure line with another "01", giving "I0000000010101". Change the invoice number and
        // these must change with it.
        const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> rows = {
            {"qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "JANE"}, {"QDB04D", "DOE"}}},
            {"qdb110", {{"QDB11A", "I000000001"}, {"QDB11B", "A"}}},
            {"qdb120", {{"QDB12A", "I000000001"}, {"QDB12B", "1"}, {"QDB12C", "P0000001A"}, {"QDB12E", "?"}}},
            {"qdb130", {{"QDB13A", "I00000000101"}, {"QDB13B", "250.00"}, {"QDB13H", "1"}}},
            {"qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14G", "50.00"}, {"QDB14I", "1"},
                        {"QDB14E", "00D"}, {"QDB14F", "B"}}}};
        // One row per table, each table opened in work area 1 and closed again before the next
        // takes its place. append must come before put, which writes to the current record.
        for (const auto& [table, fields] : rows) {
            areas.select(1);
            ASSERT_TRUE(zq::database::openTable(areas, zq::database::table(table), 1));
            ASSERT_TRUE(areas.current().append());
            for (const auto& [field, value] : fields) areas.current().put(field, value);
            areas.closeAll();
        }
    }
    gui::Script script;
    // The claim screen is expected twice because saving in the procedure editor returns to it.
    // pick(2) chooses the row of the procedure line; the inspection then looks at the same row by
    // index 1, counted from zero.
    script.expectDialog("Select Patient")
        .press("Select")
        .expectDialog("Patient Invoice Selection")
        .press("Select")
        .expectDialog("Type 2 Claim Screen")
        .pick(2)
        .press("Select")
        .expectDialog("Invoice Procedure Editor")
        .set("Procedure Amount", "75")
        .press("Save")
        .expectDialog("Type 2 Claim Screen")
        .inspect("the changed line", [](gui::Dialog& dlg) {
            // The list is found by its kind, and the cast to Browse is valid only behind that
            // test. The row must show 75.00 in place of the stored 50.00, so the screen has
            // refreshed after the save.
            for (const auto& ctl : dlg.controls()) {
                if (ctl->kind() == gui::Control::Kind::Browse) {
                    EXPECT_NE(static_cast<gui::Browse&>(*ctl).rowText(1).find("75.00"), std::string::npos);
                }
            }
        })
        .press("Exit")
        .expectDialog("Patient Invoice Selection")
        .press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit, true, "P0000001");
    // The second character of icsini decides which patient account opens: 'B' the invoice list,
    // 'C' the institutional cases, 'A' the claims selector. The resize guarantees that the
    // character exists, also when the setting was empty.
    menu.admin.settings.icsini.resize(2, 'A');
    menu.admin.settings.icsini[1] = 'B';
    ASSERT_TRUE(menu.win.choose("Functions/Patient Accounts"));
    kit.expectFinished();
    // Opens the table afresh after the walk, so the amount is taken from the stored record and not
    // from the screen: "75" typed in the editor is kept as 75.00.
    zq::platform::WorkAreas areas(d.s());
    areas.select(1);
    ASSERT_TRUE(zq::database::openTable(areas, zq::database::table("qdb140"), 1));
    ASSERT_TRUE(areas.current().seek("I0000000010101"));
    EXPECT_EQ(areas.current().num("QDB14G").str(), "75.00");
}

// The typical interactive request: "Patient Accounts", the patient, the
// invoice list, a new claim on claim screen 139 with a line picked and
// saved, and back out to the main window.
TEST(Wiring, PatientAccountWalksToClaimScreen139AndBack) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    {
        zq::platform::WorkAreas areas(d.s());
        // One patient, one diagnosis and one procedure, so "Select" in each picker has a single
        // row to take. No invoice is stored, which is why the new claim gets the first number,
        // I000000001.
        const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> rows = {
            {"qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "JANE"}, {"QDB04D", "DOE"}}},
            {"qdb080", {{"QDB08A", "4011"}, {"QDB08B", "HYPERTENSION"}}},
            {"qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}, {"QDB09C", "45.00"}, {"QDB09F", "1"}}}};
        for (const auto& [table, fields] : rows) {
            areas.select(1);
            ASSERT_TRUE(zq::database::openTable(areas, zq::database::table(table), 1));
            ASSERT_TRUE(areas.current().append());
            for (const auto& [field, value] : fields) areas.current().put(field, value);
            areas.closeAll();
        }
    }
    gui::Script script;
    // "Procedure 1" runs two pickers in turn, the diagnosis and then the procedure, before the
    // claim screen continues. The procedure's price of 45.00 arrives as the charge, right-aligned
    // in eight characters. After saving, the invoice list must hold exactly the new claim.
    script.expectDialog("Select Patient")
        .press("Select")
        .expectDialog("Patient Invoice Selection")
        .press("Add Claim")
        .expectDialog("Type 1 Claim Screen    (Invoice:I000000001)    Status:New Invoice")
        .press("Procedure 1")
        .expectDialog("Add or Edit Diagnosis Code in Claim")
        .press("Select")
        .expectDialog("Add or Edit Procedure Code of Claim")
        .press("Select")
        .expectValue("Charges 1", "   45.00")
        .set("Units 1", "2")
        .press("Save")
        .expectDialog("Patient Invoice Selection")
        .expectRows(1)
        .press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit, true, "P0000001");
    menu.admin.settings.icsini.resize(2, 'A');
    menu.admin.settings.icsini[1] = 'B';
    ASSERT_TRUE(menu.win.choose("Functions/Patient Accounts"));
    kit.expectFinished();
    zq::platform::WorkAreas areas(d.s());
    areas.select(1);
    ASSERT_TRUE(zq::database::openTable(areas, zq::database::table("qdb120"), 1));
    ASSERT_TRUE(areas.current().seek("I000000001"));
    // The invoice total is charge times units: 45.00 x 2 = 90.00.
    EXPECT_EQ(areas.current().num("QDB12F").str(), "90.00");
}

// The institutional patient account: the case selector, a new case, the
// claims of the case, a new claim on the type 3 claim screen with its
// diagnosis codes, and back out through the case selector.
TEST(Wiring, InstitutionalPatientAccountWalksFromACaseToItsClaim) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    {
        // Only the patient is stored beforehand; the case and the claim are made during the walk
        // and so receive the first numbers, CM000001 and I000000001.
        zq::platform::WorkAreas areas(d.s());
        areas.select(1);
        ASSERT_TRUE(zq::database::openTable(areas, zq::database::table("qdb040"), 1));
        ASSERT_TRUE(areas.current().append());
        areas.current().put("QDB04A", "P0000001");
        areas.current().put("QDB04B", "JANE");
        areas.current().put("QDB04D", "DOE");
        areas.closeAll();
    }
    gui::Script script;
    // The case selector opens again after "Add Case", now with one row. Leaving the claim goes
    // straight to the case selector, not to the claims selector in between. The diagnosis "4019"
    // comes back padded to six characters.
    script.expectDialog("Select Patient")
        .press("Select")
        .expectDialog("HCFA-1450 Case Selector")
        .press("Add Case")
        .expectDialog("HCFA-1450 Case Selector")
        .expectRows(1, "Cases")
        .press("Select")
        .expectDialog("HCFA-1450 Claims Selector Case Number:CM000001")
        .press("Add Claim")
        .expectDialog("Type 3 Claim Screen    (Invoice:I000000001)    Status:New Invoice")
        .press("Diagnosis Codes")
        .expectDialog("Claim Diagnosis Codes")
        .set("Principal", "4019")
        .press("Save")
        .expectDialog("Type 3 Claim Screen    (Invoice:I000000001)    Status:New Invoice")
        .expectValue("Principal", "4019  ")
        .press("Exit")
        .expectDialog("HCFA-1450 Case Selector")
        .press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit, true, "P0000001");
    menu.admin.settings.icsini.resize(2, 'A');
    menu.admin.settings.icsini[1] = 'C';
    ASSERT_TRUE(menu.win.choose("Functions/Patient Accounts"));
    kit.expectFinished();
    zq::platform::WorkAreas areas(d.s());
    areas.select(1);
    ASSERT_TRUE(zq::database::openTable(areas, zq::database::table("qdb120"), 1));
    ASSERT_TRUE(areas.current().seek("I000000001"));
    // The claim was left with Exit, yet its invoice must be stored and carry the number of the
    // case it was added under.
    EXPECT_EQ(areas.current().str("QDB12H"), "CM000001");
}

// The claims selector's view button opens the claim review on the page it
// names; leaving the review goes back to the selector.
TEST(Wiring, ClaimsSelectorOpensTheClaimReview) {
    zq::database::testing::DataDir d;
    ASSERT_TRUE(zq::database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    {
        zq::platform::WorkAreas areas(d.s());
        // The invoice is stored ready-made, because this walk adds no claim. The procedure line's
        // key starts with the invoice number, which is how the review can find 99213.
        const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> rows = {
            {"qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "JANE"}, {"QDB04D", "DOE"}}},
            {"qdb110", {{"QDB11A", "I000000001"}, {"QDB11B", "C"}}},
            {"qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000001C"}, {"QDB12D", "P0000001"}}},
            {"qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14G", "45.00"}, {"QDB14I", "1"}}}};
        for (const auto& [table, fields] : rows) {
            areas.select(1);
            ASSERT_TRUE(zq::database::openTable(areas, zq::database::table(table), 1));
            ASSERT_TRUE(areas.current().append());
            for (const auto& [field, value] : fields) areas.current().put(field, value);
            areas.closeAll();
        }
    }
    // The whole dialog title, with its run of blanks; invoice I000000001 appears in it in the
    // short form I-1.
    const std::string review = "Claim # :I-1            Status : Released";
    gui::Script script;
    // The review receives its invoice from the ids the loop remembers, so the claim must be picked
    // before "View 5" is pressed. The value check shows that the review opened on that claim's
    // procedure line.
    script.expectDialog("Select Patient")
        .press("Select")
        .expectDialog("Claims Selector (Solo)")
        .click()
        .pick(1, "Claims")
        .press("View 5")
        .expectDialog(review)
        .expectValue("CTLD27813 9 L1", "99213")
        .press("Exit")
        .expectDialog("Claims Selector (Solo)")
        .press("Exit");
    gui::ScriptedKit kit(script);
    WiredMenu menu(d, kit, true, "P0000001");
    menu.admin.settings.icsini.resize(2, 'A');
    menu.admin.settings.icsini[1] = 'A';
    ASSERT_TRUE(menu.win.choose("Functions/Patient Accounts"));
    kit.expectFinished();
}
