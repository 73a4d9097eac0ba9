// The scripted kit playing small screens written the way the system's
// screens are: a dialog with fields, a list, buttons and a question; nested
// dialogs and timers; a main window; printing and pickers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/gui/scripted.hpp"
#include "platform/error.hpp"
#include "platform/gui/source.hpp"

using namespace zq::platform::gui;

namespace {

// A screen in the usual shape: build, run, read the variables back.
struct Patient {
    std::string last = "Smith" + std::string(19, ' ');   // 24, as the field is stored
    std::string state = "NY";
    std::string phone = "2125551212";
    std::string ssn = "123456789";
    std::string dob = "20261217";
    // Eight characters, the width of the 99999.99 picture, with the number right-aligned. Storing
    // 7.5 therefore gives four spaces and "7.50", not a shorter string.
    std::string amount = "   12.50";
    std::string gender = "Male";
    // Each line is a row with a single cell, so row(i)[0] is the whole text, id and name together.
    RowsSource rows = RowsSource::lines({"P-1      Smith,  John", "P-2      Doe,  Jane", "P-3      Roe,  Rick"});
    std::string picked;
    int saves = 0;
};

// Returns the number the handlers pass to dlg.end(): 0 for Exit, 2 for activating a row, 3 for
// Select, 4 for Release. The tests use it to tell which way the screen was left. The handlers
// capture locals by reference, which holds because run() finishes before this function returns.
int patientScreen(Kit& kit, Patient& p) {
    Dialog dlg(kit, "Patient Demographics", 10, 10, 420, 620);
    dlg.get(10, 10, "Last Name:", p.last);
    // The picture turns typed letters into capitals, so "ca" is stored as "CA". The check then
    // refuses "XX", and a refused entry leaves p.state as it was.
    dlg.get(30, 10, "State:", p.state, "@!", {.valid = [](const std::string& v) { return v != "XX"; }});
    // With @R the brackets, space and dash belong to the display and not to the value:
    // "2125551212" is shown as "(212) 555-1212" and stays ten digits in the variable.
    dlg.get(50, 10, "Home Phone:", p.phone, "@R (999) 999-9999");
    dlg.get(70, 10, "Soc.Sec.Num.:", p.ssn, "@R 999-99-9999");
    dlg.get(90, 10, "Date of Birth:", p.dob, Picture::date());
    dlg.get(110, 10, "Amount:", p.amount, "@N 99999.99");
    dlg.combo(130, 10, "Gender:", p.gender, {"Not Sure", "Male", "Female"});
    // The reference is kept so that the Select button can ask the list for its current row. The
    // activation handler reads p.rows instead, because a variable declared with auto can't be
    // named inside its own initializer.
    auto& list = dlg.browse(160, 10, 120, 400, p.rows,
                            {.columns = {{"Patient"}}, .onActivate = [&] {
                                 p.picked = p.rows.row(p.rows.current())[0];
                                 dlg.end(2);
                             }});
    // Saving does not end the dialog, so a script can press it again or go on to another control.
    // The count goes up on a Yes answer alone.
    dlg.button(300, 10, "Save", [&] {
        if (kit.yesNo("Save", "Save changes?", false)) ++p.saves;
    });
    dlg.button(300, 100, "Select", [&] {
        p.picked = list.row(list.current())[0];
        dlg.end(3);
    });
    // The rule reads the variable, not the text of the field, so the button follows a new state
    // once that has been stored: "NY" enables it, "CA" or "NJ" disables it.
    dlg.button(300, 190, "Release", [&] { dlg.end(4); }).enableIf([&] { return p.state == "NY"; });
    dlg.button(300, 280, "Exit", [&] { dlg.end(0); });
    return dlg.run();
}

// Plays one long visit to the screen, then compares the variables with what each picture should
// have stored. The results depend on both the typed text and the field's format.
TEST(ScriptedKit, PlaysAScreenAndStoresWhatThePicturesSay) {
    Patient p;
    Script s;
    // Labels are matched without their closing colon too, as "Gender" finds "Gender:". pick()
    // takes either part of a row's text or a row number counted from 1. The first Save is answered
    // No and the second Yes, and the later pick(2) replaces the earlier pick of Roe.
    s.expectDialog("Patient Demographics")
        .expectValue("Home Phone:", "(212) 555-1212")
        .expectValue("Date of Birth", "12/17/26")
        .set("Home Phone:", "2025550100")
        .set("Soc.Sec.Num.", "987-65-4321")
        .set("State", "ca")
        .set("Amount", "7.5")
        .set("Gender", "Female")
        .set("Last Name", "Jones")
        .expectRows(3)
        .expectRow(2, "P-2      Doe,  Jane")
        .pick("Roe")
        .press("Save")
        .answer("No", "Save changes?")
        .press("Save")
        .answer("Yes")
        .pick(2)
        .press("Select");
    ScriptedKit kit(s);
    EXPECT_EQ(patientScreen(kit, p), 3);
    kit.expectFinished();
    EXPECT_EQ(p.phone, "2025550100");
    // Typed with dashes and stored without them. The phone number above was typed as bare digits,
    // so a script may use either form for an @R field.
    EXPECT_EQ(p.ssn, "987654321");
    EXPECT_EQ(p.state, "CA");
    EXPECT_EQ(p.amount, "    7.50");
    EXPECT_EQ(p.gender, "Female");
    EXPECT_EQ(p.last, "Jones" + std::string(19, ' '));   // keeps the field's width
    EXPECT_EQ(p.dob, "20261217");                           // untouched: no two-digit year round trip
    // pick(2) is index 1 of the source, so this is Doe and not the Roe row picked earlier.
    EXPECT_EQ(p.picked, "P-2      Doe,  Jane");
    EXPECT_EQ(p.saves, 1);
    EXPECT_EQ(kit.titles(), std::vector<std::string>{"Patient Demographics"});
    // A question is recorded whatever its answer, hence the same text twice for one counted save.
    // Question boxes do not show up in titles().
    EXPECT_EQ(kit.messages(), (std::vector<std::string>{"Save changes?", "Save changes?"}));
}

TEST(ScriptedKit, RefusedInputLeavesTheVariables) {
    Patient p;
    Script s;
    // Each setRefused() step expects the field to turn the text down, for a different reason: a
    // custom check, a character of the wrong kind, a day that does not exist, and seven digits
    // where the picture has room for five before the point. activate(1) then leaves the screen
    // through the list's handler.
    s.setRefused("State", "XX")                   // the field's own check
        .setRefused("Home Phone", "21255a1212")     // a letter in a digit position
        .setRefused("Date of Birth", "02/30/26")
        .setRefused("Amount", "1234567")            // does not fit 99999.99
        .expectValue("State", "NY")
        .activate(1);
    ScriptedKit kit(s);
    // The 2 comes from onActivate, which shows that the row was activated and not merely selected.
    EXPECT_EQ(patientScreen(kit, p), 2);
    kit.expectFinished();
    EXPECT_EQ(p.state, "NY");
    EXPECT_EQ(p.phone, "2125551212");
    EXPECT_EQ(p.dob, "20261217");
    EXPECT_EQ(p.amount, "   12.50");
    EXPECT_EQ(p.picked, "P-1      Smith,  John");
}

TEST(ScriptedKit, ButtonsFollowTheirStateRules) {
    Patient p;
    Script s;
    // The last argument of expectButton() is the expected enabled state. Changing the state field
    // between the two checks flips it, and the final press then hits a disabled button.
    s.expectButton("Release", true, true).set("State", "CA").expectButton("Release", true, false).press("Release");
    ScriptedKit kit(s);
    // The failure is thrown out of dlg.run() and through patientScreen(), so the test catches it
    // here to look at the wording. FAIL() is reached only if the screen returned normally.
    try {
        patientScreen(kit, p);
        FAIL() << "a disabled button was pressed";
    } catch (const ScriptFailure& e) {
        EXPECT_NE(std::string(e.what()).find("button \"Release\" is disabled"), std::string::npos) << e.what();
    }
}

// A script that does not fit the screen fails with the transcript of what
// the screen showed and the steps that were not played.
TEST(ScriptedKit, AMismatchFailsWithTheTranscript) {
    // One script that must fail, with the pieces of text that must all appear in the failure
    // message. The name labels the case in the test output.
    struct Case {
        const char* name;
        Script script;
        std::vector<const char*> fragments;
    };
    std::vector<Case> cases;
    // Steps are numbered from 1, expectations included: expectDialog is 1, set is 2, the failing
    // press is 3, and press("Exit") is 4, which is listed as not played. Setting the state to NJ
    // first makes the transcript show Release as disabled.
    cases.push_back({"unknown button",
                     Script().expectDialog("Patient Demographics").set("State", "NJ").press("Delete").press("Exit"),
                     {"step 3 press(\"Delete\"): no button \"Delete\" in \"Patient Demographics\"",
                      "[open] dialog \"Patient Demographics\"", "get \"State\" = \"NJ\"",
                      "buttons [Save] [Select] [Release (disabled)] [Exit]", "browse #", "3 rows",
                      "--- steps not played", "step 4 press(\"Exit\")"}});
    cases.push_back({"other dialog", Script().expectDialog("Select Patient"),
                     {"step 1 expectDialog(\"Select Patient\"): dialog \"Patient Demographics\" opened instead"}});
    // Save is found and pressed, which opens the question. The next step has to answer that box,
    // so a press aimed at the dialog beneath it fails.
    cases.push_back({"unexpected box", Script().press("Save").press("Exit"),
                     {"[question] \"Save\": \"Save changes?\"", "step 2 press(\"Exit\"): a question box is open instead"}});
    // The only step succeeds, but nothing ends the dialog. Running out of steps while a screen
    // waits is a failure, not a hang.
    cases.push_back({"script too short", Script().set("State", "NJ"),
                     {"the script ended while \"Patient Demographics\" waits for input"}});
    cases.push_back({"wrong answer text", Script().press("Save").answer("Yes", "Delete all?"),
                     {"the box says \"Save\": \"Save changes?\""}});
    for (auto& c : cases) {
        // A fresh Patient for each case, since some scripts change the state to NJ before they
        // fail and the next case counts on the starting values.
        Patient p;
        ScriptedKit kit(c.script);
        try {
            patientScreen(kit, p);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": the script passed";
        } catch (const ScriptFailure& e) {
            std::string text = e.what();
            for (const char* f : c.fragments)
                EXPECT_NE(text.find(f), std::string::npos) << c.name << ": no '" << f << "' in\n" << text;
        }
        // A failed run stays failed even when no steps are left over, as in the "script too short"
        // case, whose single step was played.
        EXPECT_THROW(kit.expectFinished(), ScriptFailure) << c.name;
    }
}

// Exit ends the screen normally with 0, so run() gives no sign of the unused Save step. finished()
// reports it as a value and expectFinished() throws, which is why the other tests call the latter
// after the screen returns.
TEST(ScriptedKit, StepsLeftOverFailTheTest) {
    Patient p;
    ScriptedKit kit(Script().press("Exit").press("Save"));
    EXPECT_EQ(patientScreen(kit, p), 0);
    EXPECT_FALSE(kit.finished());
    EXPECT_THROW(kit.expectFinished(), ScriptFailure);
}

// The claim review's arming: a click on the page enables the area buttons
// for one second; a timer disables them again. Areas open nested dialogs.
std::string reviewPage(Kit& kit) {
    Dialog page(kit, "Claim Review", 0, 0, 480, 640);
    // Stays "000" unless a code is chosen in a nested dialog. Closing the Navigator without
    // choosing leaves it alone.
    std::string result = "000";
    std::vector<Button*> areas;
    // The true makes the timer fire once per start. It is created before the buttons and captures
    // the vector by reference, so it sees the buttons added below. It does not run until a click
    // starts it.
    Timer& disarm = page.timer(1000, [&] { for (auto* b : areas) b->disable(); }, true);
    for (int i = 0; i < 2; ++i) {
        std::string name = "Area " + std::to_string(i + 1);
        // The name is captured by value because it dies at the end of each loop pass, long before
        // a press. kit and result outlive page.run(), so references to them will do.
        areas.push_back(&page.button(100, 10 + 100 * i, name, [&kit, &result, name] {
            Dialog nav(kit, "Navigator", 100, 100, 300, 400);
            nav.button(10, 10, "27801", [&] { result = "27801 via " + name; nav.end(1); });
            // Returning true lets the window be closed without a button, which the script does
            // with close().
            nav.onClose([] { return true; });
            nav.run();
        }));
        // Areas begin disabled, so nothing can be opened before the first click on the page.
        areas.back()->disable();
    }
    page.onClick([&] {
        for (auto* b : areas) b->enable();
        disarm.start();
    });
    page.button(400, 10, "Exit", [&] { page.end(0); });
    page.run();
    return result;
}

TEST(ScriptedKit, ClicksTimersAndNestedDialogs) {
    Script s;
    // The first click arms the areas and tick() fires the timer, which disarms them. The second
    // click arms them again, and opening and closing one Navigator does not disarm them.
    s.expectButton("Area 1", true, false)
        .click()
        .expectButton("Area 1", true, true)
        .tick()
        .expectButton("Area 2", true, false)
        .click()
        .press("Area 2")
        .expectDialog("Navigator")
        .close()                                    // the close handler allows it
        .press("Area 1")                            // still armed: the timer has not fired
        .expectDialog("Navigator")
        .press("27801")
        .press("Exit");
    ScriptedKit kit(s);
    // The Navigator opened from Area 2 was closed without a choice, so the result comes from the
    // second one, and the name shows that each button kept its own copy.
    EXPECT_EQ(reviewPage(kit), "27801 via Area 1");
    kit.expectFinished();
    EXPECT_EQ(kit.titles(), (std::vector<std::string>{"Claim Review", "Navigator", "Navigator"}));
}

// The kit's clock: advance() fires each running timer when its interval has
// passed since it was started, a repeating one as often as it fits.
TEST(ScriptedKit, AdvanceFiresTimersAsTheyFallDue) {
    std::vector<std::string> fired;
    Script s;
    // The repeating timer falls due at 400 and 800, so 999 has two "r". At 1000 the one-shot
    // fires. The click then starts the 500 timer, due at 1500. At 1499 a third "r" from 1200 makes
    // four entries, and one more millisecond brings "late".
    s.advance(999)
        .inspect("before the second", [&](Dialog&) { EXPECT_EQ(fired, (std::vector<std::string>{"r", "r"})); })
        .advance(1)
        .inspect("at the second", [&](Dialog&) { EXPECT_EQ(fired, (std::vector<std::string>{"r", "r", "once"})); })
        .click()                                     // starts the late timer at 1000
        .advance(499)
        .inspect("late not yet", [&](Dialog&) { EXPECT_EQ(fired.size(), 4u); })
        .advance(1)
        .inspect("late", [&](Dialog&) { EXPECT_EQ(fired.back(), "late"); })
        .press("Exit");
    ScriptedKit kit(s);
    Dialog d(kit, "Clock", 0, 0, 200, 300);
    // Without the third argument a timer repeats, and with true it fires once. Neither runs until
    // start() is called.
    d.timer(400, [&] { fired.push_back("r"); }).start();
    d.timer(1000, [&] { fired.push_back("once"); }, true).start();
    Timer& late = d.timer(500, [&] { fired.push_back("late"); }, true);
    d.onClick([&] { late.start(); });
    d.button(100, 10, "Exit", [&] { d.end(0); });
    d.run();
    kit.expectFinished();
    // The sum of the advances, 999 + 1 + 499 + 1. The click and the inspections take no time on
    // this clock.
    EXPECT_EQ(kit.clock(), 1500);
    EXPECT_EQ(fired, (std::vector<std::string>{"r", "r", "once", "r", "late"}));
}

TEST(ScriptedKit, TickWithoutARunningTimerFails) {
    // The page's one timer is started by a click, and this script has none, so tick() finds
    // nothing to fire.
    ScriptedKit kit(Script().tick());
    EXPECT_THROW(reviewPage(kit), ScriptFailure);
}

// The administration window: menu, button bar, message bar, an item that
// is not in this version, a modal dialog with a meter started from the menu.
TEST(ScriptedKit, MainWindowMenusAndButtonBar) {
    Script s;
    // Menu steps name the path with a slash between submenu and item. Begin Reindexing ends the
    // nested dialog itself, so the next menu step is already played against the main window.
    s.expectDialog("Model ZQK4M510 Administration")
        .menu("Utilities/Reindex Files")
        .expectDialog("Reindex Files")
        .expectValue("meter", "0")
        .press("Begin Reindexing")
        .menu("Utilities/X12 File Viewer")
        .expectMessage("X12 File Viewer is not available in this version.")
        .press("Patient Accounts")
        .press("Exit Application");
    ScriptedKit kit(s);
    std::vector<int> meterSeen;
    int accounts = 0;
    std::string message;
    {
        // The window lives in an inner block, so its message is copied out before it is destroyed,
        // while the kit and its records remain for the checks below.
        MainWindow win(kit, "Model ZQK4M510 Administration", Box::cells(10, 10, 18, 95));
        Menu& util = win.menuBar().submenu("Utilities");
        util.item("Reindex Files", "Reindex Database Files", [&] {
            Dialog dlg(kit, "Reindex Files", 10, 10, 200, 400);
            Meter& m = dlg.meter(60, 20, 300);
            // A meter has no label, so this id is the name by which expectValue("meter", "0")
            // finds it.
            m.setId("meter");
            dlg.say(40, 20, "Percent");
            // The whole operation runs inside the button's handler: four passes set 25, 50, 75 and
            // 100. Pumping the kit in between uses up no script step, and end(1) hands control
            // back to the window.
            dlg.button(120, 20, "Begin Reindexing", [&] {
                for (int i = 1; i <= 4; ++i) {
                    m.set(i * 25);
                    meterSeen.push_back(m.value());
                    kit.pump();
                }
                dlg.end(1);
            });
            dlg.button(120, 200, "Exit", [&] { dlg.end(0); });
            dlg.run();
        });
        // Takes no handler; choosing the item shows the message that the script expects.
        util.unavailable("X12 File Viewer");
        win.barButton("36.bmp", "Patient Accounts", [&] { ++accounts; });
        win.barButton("3.bmp", "Exit Application", [&] { win.end(0); });
        win.setMessage("ZQK4M510");
        win.runWindow();
        message = win.message();
    }
    kit.expectFinished();
    EXPECT_EQ(meterSeen, (std::vector<int>{25, 50, 75, 100}));
    EXPECT_EQ(accounts, 1);
    EXPECT_EQ(message, "ZQK4M510");
    EXPECT_EQ(kit.titles(), (std::vector<std::string>{"Model ZQK4M510 Administration", "Reindex Files"}));
}

// The translator's WINDOW mode: the start-up block runs the work, which sets
// the status line, and closes the window; no step is needed.
TEST(ScriptedKit, StatusWindowRunsItsStartUpBlock) {
    // An empty script is enough because the start-up block ends the window before it would wait
    // for input.
    ScriptedKit kit;
    std::vector<std::string> seen;
    MainWindow win(kit, "Vantrel", Box::cells(1, 1, 21, 61));
    Say& status = win.statusLine(200, 8, 460, Look{.bold = true});
    win.onInit([&] {
        kit.setStatusText("Loading");
        // Read back at once, because the next setStatusText() replaces the text. This also shows
        // that the kit's status text reaches the window's own status line.
        seen.push_back(status.text());
        kit.setStatusText("Complete");
        seen.push_back(status.text());
        win.end(0);
    });
    EXPECT_EQ(win.runWindow(WindowState::Normal), 0);
    kit.expectFinished();
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading", "Complete"}));
    EXPECT_EQ(kit.statusText(), "Complete");
}

// A modeless meter dialog around a long operation, closed by the code.
TEST(ScriptedKit, ModelessDialogsNeedNoSteps) {
    ScriptedKit kit(Script().expectDialog("Please Stand By.."));   // optional
    {
        Dialog meter(kit, "Please Stand By..", 100, 100, 200, 400, {.centered = true});
        Meter& bar = meter.meter(40, 10, 280);
        Say& line = meter.say(70, 10, "", 280);
        // show() returns at once, unlike run(), so the loop below can update the controls while
        // the dialog is open.
        meter.show();
        for (int i = 0; i <= 100; i += 50) {
            bar.set(i);
            line.setText("Formatting " + std::to_string(i));
        }
        meter.end();
        // The controls can still be read after end(), since the dialog object lives to the end of
        // the block. The passes are 0, 50 and 100, so the last text is for 100.
        EXPECT_EQ(line.text(), "Formatting 100");
    }
    kit.expectFinished();
    // One event for opening and one for closing; moving the meter and changing the text add none.
    ASSERT_EQ(kit.events().size(), 2u);
    EXPECT_EQ(kit.events()[0].kind, ScriptedKit::Event::Kind::Modeless);
    EXPECT_EQ(kit.events()[1].kind, ScriptedKit::Event::Kind::Closed);
}

TEST(ScriptedKit, AlertsPickersAndPrinterChoice) {
    Script s;
    // The calls below use these steps one by one in the same order. expectMessage() also dismisses
    // its box, so the alert needs no separate answer, and cancel() makes the second file picker
    // return nothing. The last answer matches its box by title, where other tests match by text.
    s.expectMessage("Cfile <ERROR> FC-Open #02")
        .pickFile("/data/test.cmd")
        .cancel()
        .pickFolder("/data/arc")
        .answer("OK")
        .answer("OK", "Invalid Parameter");
    ScriptedKit kit(s);
    kit.alert({"Cfile <ERROR> FC-Open #02", "File : x.txt"});
    EXPECT_EQ(kit.pickFile({.title = "Select Command File", .mask = "*.cmd"}), "/data/test.cmd");
    EXPECT_EQ(kit.pickFile({.title = "Select Import File", .mask = "*.txt"}), std::nullopt);
    EXPECT_EQ(kit.pickFolder("Archive Folder", "/data"), "/data/arc");
    EXPECT_TRUE(kit.printerSetup());
    kit.message("Invalid Parameter", "There is not a X subdirectory.");
    kit.expectFinished();
    // An alert's lines are joined with a line break into one message. The pickers and the printer
    // setup leave no entry here.
    EXPECT_EQ(kit.messages(), (std::vector<std::string>{"Cfile <ERROR> FC-Open #02\nFile : x.txt",
                                                        "There is not a X subdirectory."}));
}

TEST(ScriptedKit, PrintJobsAreRecordedPageByPage) {
    ScriptedKit kit;
    {
        auto prn = kit.startPrint({.title = " CMS-1500 Claim Form "});
        // Stops the test if the resolution differs, because the sizes and positions below are
        // worked out for 300 dots per inch.
        ASSERT_EQ(prn->info().dpiY, 300);
        prn->setFont({.face = "Courier New", .points = 10});
        // A point is 1/72 inch, so 10 * 300 / 72 = 41.67, rounded to 42. At this size Courier New
        // sets 12 characters to the inch, which gives the width 300 / 12 = 25.
        EXPECT_EQ(prn->lineHeight(), 42);           // 10 points at 300 dpi
        EXPECT_EQ(prn->charWidth(), 25);
        prn->startPage();
        // Row and column are multiplied by the current font's cell: 2 * 42 = 84 down and 3 * 25 =
        // 75 across, recorded as "84 75 PATIENT".
        prn->say(2, 3, "PATIENT");
        prn->endPage();
        prn->startPage();
        // A font sized to the form grid: a row of 11 in / 66, a column of 8.5 in / 85.
        prn->setFont({.face = "Courier New", .height = 50, .width = 30});
        // The new font changes the grid: row 1 * 50 = 50 and column 10 * 30 = 300. The box drawn
        // next does not appear among the page's texts.
        prn->say(1, 10, "BOX 2");
        prn->box(0, 0, 100, 100);
        prn->endPage();
        EXPECT_TRUE(prn->end());
    }
    ASSERT_EQ(kit.printJobs().size(), 1u);
    const PrintedJob& job = kit.printJobs()[0];
    EXPECT_EQ(job.job.title, " CMS-1500 Claim Form ");
    ASSERT_EQ(job.pages.size(), 2u);
    EXPECT_EQ(job.pages[0].texts(), std::vector<std::string>{"84 75 PATIENT"});
    EXPECT_EQ(job.pages[1].texts(), std::vector<std::string>{"50 300 BOX 2"});
}

// A run without a person: the start-up block does the work, boxes go to the
// run's log, questions get their unattended answer, nothing is printed, and
// a dialog that would wait for a person is an error.
TEST(ScriptedKit, UnattendedRunsLogInsteadOfAsking) {
    // Declared before the kit, which is handed its address, so that it is destroyed after the kit.
    zq::platform::LogSink log;
    ScriptedKit kit;
    kit.setUnattended(&log);
    std::string status;
    // Both start as the opposite of what is expected, so the checks fail if the start-up block
    // never runs.
    bool answer = false, printed = true;
    Dialog conv(kit, "ANSII X12 837 Conversion Utility", 100, 100, 160, 500);
    Say& line = conv.say(10, 10, "", 380);
    conv.onInit([&] {
        line.setText("Loading");
        kit.alert({"Cfile <ERROR> FC-Open #02", "File : in.837"});
        // The last argument is the answer an unattended run gets, and the question itself still
        // goes to the log.
        answer = kit.yesNo("Run Translator?", "Run TEST.cmd?", true);
        // Unattended printing still hands out a printer that accepts text, so the calling code
        // needs no special case. It learns from end() returning false that nothing was printed.
        auto prn = kit.startPrint({.title = " CMS-1500 Claim Form "});
        prn->say(1, 1, "X");
        printed = prn->end();
        status = line.text();
        conv.end(1);
    });
    EXPECT_EQ(conv.run(), 1);
    EXPECT_EQ(status, "Loading");
    EXPECT_TRUE(answer);
    EXPECT_FALSE(printed);
    std::string logged;
    for (const auto& l : log.lines()) logged += l + "\n";
    EXPECT_NE(logged.find("FC-Open #02"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Run TEST.cmd?"), std::string::npos) << logged;

    // No start-up block ends this dialog, so it would wait for its button. Unattended, run()
    // throws instead of blocking forever.
    Dialog waits(kit, "Vantrel", 100, 100, 300, 500);
    waits.button(10, 10, "Continue", [&] { waits.end(0); });
    EXPECT_THROW(waits.run(), zq::platform::Error);
}

}  // namespace

namespace {

// Without a display the translator runs with its display OFF.
TEST(Display, AvailableOnlyWithADisplayOrAPlatformThatNeedsNone) {
    // A null pointer stands for a variable that is not set at all.
    struct Env {
        const char* platform;
        const char* display;
        const char* wayland;
        bool available;
    };
    // With no platform named, either display variable is enough. A named platform needs its own:
    // xcb looks at DISPLAY and wayland at WAYLAND_DISPLAY, so the other one does not help.
    // offscreen and vnc need neither, and the options after the colon in "vnc:size=800x600" must
    // not hide the platform's name.
    const Env cases[] = {
        {nullptr, nullptr, nullptr, false},  {nullptr, ":0", nullptr, true},
        {nullptr, nullptr, "wayland-0", true}, {"xcb", nullptr, "wayland-0", false},
        {"xcb", ":1", nullptr, true},         {"wayland", ":1", nullptr, false},
        {"offscreen", nullptr, nullptr, true}, {"vnc:size=800x600", nullptr, nullptr, true},
    };
    // Null removes the variable rather than setting it to an empty string, so the unset cases are
    // really unset.
    auto put = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
    // The values are copied because a pointer from getenv() may go stale once the environment
    // changes. had[] keeps an unset variable apart from one that is set but empty.
    std::string saved[3];
    const char* names[3] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    for (const auto& c : cases) {
        put("QT_QPA_PLATFORM", c.platform);
        put("DISPLAY", c.display);
        put("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(displayAvailable(), c.available)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-") << " "
            << (c.wayland ? c.wayland : "-");
    }
    // The environment belongs to the whole process, so it is put back for the tests that run
    // later. The checks above do not leave the test on a mismatch, so this line is still reached.
    for (int i = 0; i < 3; ++i) put(names[i], had[i] ? saved[i].c_str() : nullptr);
}

}  // namespace
