// The error handler: Error.log tells what failed and where without any field
// value, the dialog shows whatever happens to the log, the exit code is 1.
#include <gtest/gtest.h>

#include "platform/error.hpp"
#include "platform/gui/scripted.hpp"
#include "shell/errorsys.hpp"
#include "shell/tests/testdir.hpp"

namespace zq::shell {
namespace {

namespace gui = platform::gui;

// Builds the program data the handler prints. The version starts with a blank, which is why the
// log is expected to hold two blanks after "Version :". By default there are no libraries and the
// sender is empty.
ProgramInfo info(bool libraries = false, ReportSender sender = {}) {
    ProgramInfo p;
    p.code = "ZQK4M510";
    p.version = " 1.18H-20";
    p.transferLibraries = libraries;
    p.sendReport = std::move(sender);
    return p;
}

// Drives one fatal error from throw to exit code. A throwing program body runs under runGuarded,
// the script plays the user at the dialog, and afterwards the log is read back from the session's
// folder.
TEST(ErrorSysTest, FatalErrorWritesTheLogShowsTheDialogAndEndsWithOne) {
    shtest::TestDir dir;
    platform::Session& s = dir.s();
    platform::createTable(s, "qdb040.dbf", {{"QDB04A", 'C', 8}, {"QDB04D", 'C', 24}});
    // The table is opened in area 3, not 1, so the expected "  3: => QDB040" proves that the log
    // reports the real area number.
    s.areas().select(3);
    ASSERT_TRUE(s.areas().use("qdb040.dbf"));
    platform::Table& t = s.areas().current();
    ASSERT_TRUE(t.append());
    t.put("QDB04A", "P0000007");
    t.put("QDB04D", "Quillfeather");
    t.commit();
    t.createIndex("qdb041.ntx", "QDB04A");

    StepTrail trail;
    // The script's steps are played in this order. Row 1 is the innermost step and row 2 the one
    // around it, so the trail is shown from the fault outwards.
    gui::Script script;
    script.expectDialog("Tarn Software Error Handler")
        .expectRow(1, "Called from CTLD12900")
        .expectRow(2, "Called from Patient Accounts")
        .expectButton("Send Error to Tarn Software", true)
        .set("Additional Information", "my password is swordfish")
        .press("Send Error to Tarn Software")
        .expectMessage("Error Log Not Sent: the upload failed")
        .inspect("the label tells the last stage", [](gui::Dialog& d) {
            EXPECT_NE(d.find("Error Log Not Sent: the upload failed", gui::Control::Kind::Say), nullptr);
        })
        .press("Exit Program");
    gui::ScriptedKit kit(script);
    std::string sentNote;
    std::vector<std::string> stages;
    // Stands in for the upload: it receives the typed note and a callback for progress texts. The
    // string it returns is what the dialog must then show, both as a message and as a label. It
    // captures locals by reference, so they have to outlive runGuarded.
    ReportSender sender = [&](const std::string& note, const std::function<void(const std::string&)>& show) {
        sentNote = note;
        show("Encrypting File");
        stages.push_back("Encrypting File");
        return std::string("Error Log Not Sent: the upload failed");
    };
    // The explicit "-> int" is required, because a body that does nothing but throw would
    // otherwise deduce void.
    int rc = runGuarded(s, &kit, info(true, sender), &trail, [&]() -> int {
        // Both step guards are destroyed while the exception unwinds, before the handler can write
        // anything. The log still names them, because the trail keeps the steps that were active
        // at the fault.
        auto menu = trail.enter("Patient Accounts");
        auto screen = trail.enter("CTLD12900");
        throw platform::DbError("qdb040.dbf", "record 1 cannot be read");
    });
    EXPECT_EQ(rc, 1);
    kit.expectFinished();
    EXPECT_EQ(sentNote, "my password is swordfish");   // the note goes only into the report

    std::string log = platform::readFile(dir.path() / "Error.log");
    // One piece from each part of the report: heading, version, program code, error line, steps,
    // open areas with field and index names, and memory. DbError's file and message appear joined
    // as "qdb040.dbf: record 1 cannot be read".
    for (const char* part : {"Tarn Software Error Handler\r\n", "Version :  1.18H-20\r\n", "ZQK4M510",
                             "Error description: Error DBFNTX/???  qdb040.dbf: record 1 cannot be read\r\n",
                             "   Called from CTLD12900\r\n   Called from Patient Accounts\r\n",
                             "  3: => QDB040", "QDB04A", "qdb041", "\r\nMemory Analysis\r\n",
                             "      Highest Value: "})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
    // No field value and nothing the user typed reaches the report.
    for (const char* secret : {"Quillfeather", "P0000007", "swordfish"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(ErrorSysTest, UnwritableLogStillShowsTheDialogWithoutSendButtonWhenLibrariesAreMissing) {
    shtest::TestDir dir;
    std::filesystem::create_directory(dir.path() / "Error.log");   // cannot be replaced by a file
    gui::Script script;
    script.expectDialog("Tarn Software Error Handler")
        .expectButton("See Error.log file", true)
        .inspect("no send button", [](gui::Dialog& d) {
            EXPECT_EQ(d.find("Send Error to Tarn Software"), nullptr);
        })
        .close();
    gui::ScriptedKit kit(script);
    // The trail may be null, and a plain std::runtime_error is handled like the platform's own
    // errors.
    EXPECT_EQ(runGuarded(dir.s(), &kit, info(false), nullptr, []() -> int { throw std::runtime_error("boom"); }), 1);
    kit.expectFinished();
    // The libraries without the report's settings (no sender): no send button either.
    gui::Script again;
    again.expectDialog("Tarn Software Error Handler")
        .inspect("no send button", [](gui::Dialog& d) {
            EXPECT_EQ(d.find("Send Error to Tarn Software"), nullptr);
        })
        .close();
    gui::ScriptedKit kit2(again);
    // The libraries are present here but the sender is empty, so the button depends on both
    // conditions and not on the libraries flag alone.
    EXPECT_EQ(runGuarded(dir.s(), &kit2, info(true), nullptr, []() -> int { throw std::runtime_error("boom"); }), 1);
    kit2.expectFinished();
    // The handler has left the blocking folder in place instead of deleting it to make room for
    // the log.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Error.log"));

    // Without a display: the log only, still 1; a run that ends well keeps its code.
    std::filesystem::remove(dir.path() / "Error.log");
    // A thrown int is no std::exception, yet it must be caught as well. It carries no text, so the
    // log says "unknown error".
    EXPECT_EQ(runGuarded(dir.s(), nullptr, info(), nullptr, []() -> int { throw 42; }), 1);
    EXPECT_NE(platform::readFile(dir.path() / "Error.log").find("Error ???" "/???  unknown error"), std::string::npos);
    EXPECT_EQ(runGuarded(dir.s(), nullptr, info(), nullptr, [] { return 0; }), 0);
}

TEST(ErrorSysTest, ErrorLineNamesTheKindOfError) {
    EXPECT_EQ(ERRORMESSAGE(platform::DbError("qdb040.dbf", "damaged")), "Error DBFNTX/???  qdb040.dbf: damaged");
    EXPECT_EQ(ERRORMESSAGE(platform::ExprError("bad key")), "Error EXPR/???  bad key");
    EXPECT_EQ(ERRORMESSAGE(platform::Error("x")), "Error ZQ/???  x");
    // permission_denied is errno 13 on Linux, the number expected after "DOS Error". Searching
    // with rfind from position 0 tests the prefix alone, since the rest of the text comes from the
    // standard library and may vary.
    std::filesystem::filesystem_error fe("cannot open", "zq.ini", std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(ERRORMESSAGE(fe).rfind("(DOS Error 13) Error FILE/???  ", 0), 0u) << ERRORMESSAGE(fe);
}

// active() follows the guards' lifetimes, while atFault() keeps the deepest steps after unwinding.
// When the catch block runs, a and b are gone but outer still lives. After clearFault(), atFault()
// gives the active steps again.
TEST(ErrorSysTest, TrailKeepsTheInnermostStepsOfTheFault) {
    StepTrail trail;
    auto outer = trail.enter("MAIN");
    try {
        auto a = trail.enter("CBATCH510");
        auto b = trail.enter("screen 104");
        throw std::runtime_error("x");
    } catch (...) {
    }
    EXPECT_EQ(trail.active(), std::vector<std::string>{"MAIN"});
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(trail.atFault(), (std::vector<std::string>{"MAIN", "CBATCH510", "screen 104"}));
    trail.clearFault();
    EXPECT_EQ(trail.atFault(), std::vector<std::string>{"MAIN"});
}

}  // namespace
}  // namespace zq::shell
