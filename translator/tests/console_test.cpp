// The console commands and the "Command Line Prompt" window.
#include <gtest/gtest.h>

#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "translator/console.hpp"
#include "translator/tests/run_command.hpp"
#include "translator/tests/support.hpp"
#include "translator/ui/prompt.hpp"
#include "x12in/tests/fixtures.hpp"

using namespace zq::translator;
using zq::translator::testing::DataDirectory;
namespace gui = zq::platform::gui;

namespace {

// The fixed clock lets the DOCUMENT test below expect an exact "Generated :12/17/2026  10:11:12"
// line; with the real time that text would change from run to run.
Console console(zq::platform::Session& s) {
    Console c{s};
    c.clock = zq::translator::testing::fixedClock();
    return c;
}

}  // namespace

// Commands are prefixes tested in order; the output's first line tells
// which command ran.
TEST(ConsoleCommands, PrefixesInOrder) {
    DataDirectory d(false);
    zq::platform::LogSink log;
    // The sink collects the warning boxes as lines. It is declared after d and so destroyed before
    // d's session, which is why setMessages(nullptr) takes it out again at the end.
    d.s().setMessages(&log);
    Console c = console(d.s());
    struct Row {
        const char* command;
        const char* operand;
        const char* first;   // start of the output
        const char* box;     // the warning box shown
    } rows[] = {
        {"helpme", "", " HELP - This Help Screen.", "HELP..."},
        {"HELP", "format", " FORMAT <sourcefilename,destinationfilename,destinationfiletype>", "HELP..."},
        {"info", "", "Information:", "INFO..."},
        {"runx", "", "Run Vantrel", "RUNNING..."},
        {"FORMAT", "none.x12,none.txt,TXT", "FORMAT X12 File", "FORMATING X12 FILE..."},
        {"DOCUMENT", "", "database.htm was not written", "GENERATING DATABASE DOCUMENT..."},
        {"SET", "", " SET <fulldatadirectoryname>", "SETING..."},
        {"bogus", "", "bogus Invalid Command", nullptr},
    };
    // Only the start of the word has to match, in upper or lower case: "helpme" runs HELP and
    // "runx" runs RUN. "bogus" matches nothing, so it is echoed as typed and raises no box, which
    // the null in its row stands for.
    for (const Row& r : rows) {
        log.clear();
        const std::string out = CTL45000(c, r.command, r.operand);
        EXPECT_TRUE(out.starts_with(r.first)) << r.command << ": " << out;
        EXPECT_TRUE(out.ends_with("\r\n"));
        if (r.box) {
            ASSERT_FALSE(log.lines().empty()) << r.command;
            EXPECT_NE(log.lines().back().find(r.box), std::string::npos) << r.command;
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
    // An empty command is not reported as invalid; its answer is the bare line end that closes the
    // other outputs too.
    EXPECT_EQ(CTL45000(c, "", ""), "\r\n");
    d.s().setMessages(nullptr);
}

// DOCUMENT writes database.htm into the data directory or the named one,
// and the command file's DOCUMENT step does the same after the run; a
// directory that does not exist gets nothing.
TEST(ConsoleCommands, DocumentWritesDatabaseHtm) {
    DataDirectory d;
    d.addRow("qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "JOHN"}, {"QDB04D", "SMITH"}});
    Console c = console(d.s());
    EXPECT_EQ(CTL45000(c, "DOCUMENT", ""), (d.path() / "database.htm").string() + "\r\n");
    const std::string doc = d.read("database.htm");
    EXPECT_TRUE(doc.starts_with("<HTML>\r\n")) << doc.substr(0, 40);
    EXPECT_NE(doc.find("Generated :12/17/2026  10:11:12<BR>"), std::string::npos);
    EXPECT_NE(doc.find("Patient/Guarantor Records =          1</A><BR>"), std::string::npos);

    std::filesystem::create_directories(d.file("docs"));
    EXPECT_TRUE(CTL45000(c, "DOCUMENT", "docs").ends_with("database.htm\r\n"));
    EXPECT_TRUE(d.exists("docs/database.htm"));
    EXPECT_EQ(CTL45000(c, "DOCUMENT", "nowhere"), "nowhere Directory Not Found\r\n");
    EXPECT_FALSE(d.exists("nowhere"));

    // The runner gets only the address of steps, so steps has to live until the second run has
    // ended. The blank between DOCUMENT and "after" is not part of the directory name.
    RunSteps steps;
    installSteps(steps);
    std::filesystem::create_directories(d.file("after"));
    d.write("doc.cmd", "DOCUMENT after\r\n");
    const RunResult r = zq::translator::testing::runCommandFile(d.s(), "doc.cmd", {.steps = &steps});
    EXPECT_TRUE(r.completed()) << r.text;
    EXPECT_TRUE(d.read("after/database.htm").ends_with("</HTML>\r\n"));
    d.write("bad.cmd", "DOCUMENT missing\r\n");
    EXPECT_FALSE(zq::translator::testing::runCommandFile(d.s(), "bad.cmd", {.steps = &steps}).completed());
}

// SET writes ZQ.DEF; INFO shows the directory, also in a new session.
TEST(ConsoleCommands, SetThenInfoAfterRestart) {
    DataDirectory d(false);
    std::filesystem::create_directories(d.file("data"));
    {
        Console c = console(d.s());
        const std::string out = runTypedLine(c, "SET " + d.file("data").string());
        EXPECT_NE(out.find(" Data Directory = " + d.file("data").string()), std::string::npos) << out;
        // The refused SET must leave the earlier setting alone: INFO below still has to show the
        // directory from the first SET.
        EXPECT_TRUE(runTypedLine(c, "SET /no/such/dir").starts_with("/no/such/dir Directory Not Found"));
    }
    // A second session shares no memory with the first, so the data directory that INFO prints
    // must have been read back from disk.
    zq::platform::Session again(d.path(), d.path());
    Console c = console(again);
    const std::string info = runTypedLine(c, "info");
    EXPECT_NE(info.find("     Data Directory = " + d.file("data").string()), std::string::npos) << info;
    EXPECT_NE(info.find("     Base Directory = " + d.path().string()), std::string::npos);
    EXPECT_EQ(again.cwd(), d.path());   // back in the base directory afterwards
}

// FORMAT works in the console's data directory; RUN runs a command file in
// this program.
TEST(ConsoleCommands, FormatAndRunInTheDataDirectory) {
    DataDirectory d;
    // The file name is in upper case here, while job.cmd below asks for po.x12: the name has to be
    // found whatever its case.
    d.write("PO.X12", fx::join(fx::interchange(1, {fx::set("850", "1", {"BEG*00*SA*1"})})));
    Console c = console(d.s());
    std::string out = runTypedLine(c, "FORMAT PO.X12,PO.TXT,TXT");
    EXPECT_NE(out.find("  Format Text Complete"), std::string::npos) << out;
    EXPECT_TRUE(d.exists("PO.TXT"));

    d.write("job.cmd", "STATUSLOG=ON\r\nFORMAT po.x12,job.htm,HTML\r\n");
    // Two files prove that the job's lines were carried out and not merely read: STATUSLOG=ON
    // leaves status.log, the FORMAT line leaves job.htm.
    out = runTypedLine(c, "RUN job.cmd");
    EXPECT_NE(out.find("Command File = job.cmd"), std::string::npos);
    EXPECT_TRUE(d.exists("status.log"));
    EXPECT_TRUE(d.exists("job.htm"));
    out = runTypedLine(c, "RUN nothing.cmd");
    EXPECT_NE(out.find("nothing.cmd Command File Not Found"), std::string::npos) << out;
}

TEST(PromptHistory, UpAndDown) {
    ui::Prompt p;
    // Feeds the text one key at a time, as typing would; the Enter then files the line in the
    // history.
    auto enter = [&](const std::string& text) {
        for (char ch : text) ui::CTLD45000A(p, {gui::Key::Char, ch});
        ui::CTLD45000A(p, {gui::Key::Enter});
    };
    enter("one");
    enter("two");
    enter("three");
    ui::CTLD45000A(p, {gui::Key::Up});
    EXPECT_EQ(p.input, ".three");
    ui::CTLD45000A(p, {gui::Key::Up});
    EXPECT_EQ(p.input, ".two");
    ui::CTLD45000A(p, {gui::Key::Down});
    ui::CTLD45000A(p, {gui::Key::Down});
    EXPECT_EQ(p.input, ".three");   // the newest stays
    // With the three lines above this makes 123 entries, of which 98 are held. Repeated lines are
    // not merged: if they were, only a handful would be left.
    for (int i = 0; i < 120; ++i) enter("x");
    EXPECT_EQ(p.history.size(), 98u);
}

TEST(PromptWindow, TypedCommandsAndQuit) {
    DataDirectory d(false);
    gui::Script sc;
    sc.expectDialog("Command Line Prompt")
        .expectValue("Line 16", ".")
        .type("helpme")
        .expectValue("Line 16", ".helpme")
        .key({gui::Key::Enter})
        .expectMessage("HELP...")
        .expectValue("Line 16", ".")
        .expectValue("Line 15", "     REINDEX - Rebuilds Database Index Pointers.")
        .key({gui::Key::Enter})
        .expectValue("Line 15", ".")
        .type("quit")
        .key({gui::Key::Enter})
        // Escape leaves too.
        .expectDialog("Command Line Prompt")
        .type("dir")
        .key({gui::Key::Escape});
    gui::ScriptedKit kit(sc);
    d.s().kit = &kit;
    d.s().setMessages(&kit);
    Console c = console(d.s());
    // The first call uses up the script as far as quit, the second plays the rest up to Escape.
    // expectFinished then fails if a step was never reached.
    ui::CTLD45000(c);
    ui::CTLD45000(c);
    kit.expectFinished();
    // kit is destroyed before d, so both of the session's pointers to it are cleared while it
    // still exists.
    d.s().setMessages(nullptr);
    d.s().kit = nullptr;
}
