// The launchers start stub programs: each records where it ran and every
// argument it got, one a line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/paths.hpp"
#include "shell/ui/launchers.hpp"
#include "shell/ui/tests/admin_fixture.hpp"

namespace zq::shell {
namespace {

namespace fs = std::filesystem;
using shtest::AdminFixture;
namespace gui = platform::gui;

// Program and data directory are separate folders, so the working directory a stub records shows
// which of the two it was started in. Each test starts with the data directory as the current one.
class Launchers : public ::testing::Test {
protected:
    void SetUp() override {
        base = f.d.dir.path() / "prog";
        data = f.d.dir.path() / "data";
        fs::create_directories(base);
        fs::create_directories(data);
        f.a().baseDir = base;
        f.a().dataDir = data;
        f.a().changeDir(data);
    }
    // A stub program `name` in `dir` that writes its working directory and
    // arguments to dir/name.out.
    void stub(const fs::path& dir, const std::string& name) {
        fs::path p = dir / name;
        // "$@" in quotes keeps an argument with blanks in one piece, so "a b" gives one line, not
        // two. The stream is a temporary and closes at the end of this statement; a script still
        // open for writing could not be started.
        std::ofstream(p) << "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << (dir / (name + ".out")).string()
                         << "'\n";
        ::chmod(p.c_str(), 0755);
    }
    // Gives an empty text when the stub has not run, which lets a test poll for the output.
    std::string out(const fs::path& dir, const std::string& name) {
        std::ifstream in(dir / (name + ".out"));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Builds the text a stub writes: "/d" and "0" give "/d", a line end, "0" and a line end.
    std::string lines(std::initializer_list<std::string> l) {
        std::string s;
        for (const auto& x : l) s += x + "\n";
        return s;
    }
    AdminFixture f;
    fs::path base, data;
};

// Covers the three ways to name a command file and the two ways to refuse a run. The last argument
// the translator gets follows `logonSecurity`: "0" at first, "1" once it is set.
TEST_F(Launchers, TranslatorRunsInTheDataDirectoryWithCommandFileAndSwitch) {
    stub(base, "zqk4m520");
    gui::Script script;
    script.answer("Yes", "Run TEST?").expectDialog("ZQRunWait Running Return")
        // DATADIRECTORY= set: the name as it is
        .answer("Yes", "Run RUN.B?").expectDialog("ZQRunWait Running Return")
        // no name: asked for, picked with Browse
        .expectDialog("Execute Command File").press("Browse").pickFile((data / "NIGHTLY.CMD").string())
        .expectValue("Command File:", "NIGHTLY.CMD").press("Run").expectDialog("ZQRunWait Running Return")
        // No, and Exit, start nothing
        .answer("No", "Run TEST?")
        .expectDialog("Execute Command File").press("Exit");
    f.play(script);
    f.tables({"qdb040"});
    // Left open on purpose: ZQ_520 has to close it before the translator starts.
    ASSERT_TRUE(database::openTable(f.s(), "qdb040", 1));
    ZQ_520(f.a(), "TEST");
    EXPECT_FALSE(f.s().areas().used());   // the translator finds the tables free
    EXPECT_EQ(out(base, "zqk4m520"), lines({data.string(), (data / "TEST.cmd").string(), "0"}));
    f.a().dataDirFromIni = true;
    f.a().logonSecurity = 1;
    ZQ_520(f.a(), "RUN.B");
    EXPECT_EQ(out(base, "zqk4m520"), lines({data.string(), "RUN.B", "1"}));
    f.a().dataDirFromIni = false;
    ZQ_520(f.a());
    EXPECT_EQ(out(base, "zqk4m520"), lines({data.string(), (data / "NIGHTLY.CMD").string(), "1"}));
    // Removes the record of the last run, so that a file found afterwards could only come from a
    // new start.
    fs::remove(base / "zqk4m520.out");
    ZQ_520(f.a(), "TEST");
    ZQ_520(f.a());
    EXPECT_FALSE(fs::exists(base / "zqk4m520.out"));
    f.kit.expectFinished();
    EXPECT_EQ(f.s().cwd(), data);
}

// A run that fails (here: no database where it runs) is reported, not passed over.
TEST_F(Launchers, ATranslatorRunThatFailsIsReported) {
    // Exits with 1 at once and writes no record; the message must carry this code and the name
    // given to ZQ_520.
    std::ofstream(base / "zqk4m520") << "#!/bin/sh\nexit 1\n";
    ::chmod((base / "zqk4m520").c_str(), 0755);
    gui::Script script;
    script.answer("Yes", "Run TEST?").expectDialog("ZQRunWait Running Return")
        .expectMessage("The translator ended with exit code 1: TEST did not run to its end.");
    f.play(script);
    ZQ_520(f.a(), "TEST");
    f.kit.expectFinished();
}

// ".cmd" is added when the name has no extension, and a dot at the very end does not count as one:
// "TEST." becomes "TEST..cmd". The data directory is put in front only when `fromIni` is false. A
// name starting with a dash gets "./" so that it does not look like a switch.
TEST_F(Launchers, CommandFileNames) {
    struct Case { const char* name; bool fromIni; std::string expected; };
    for (const Case& c : {Case{"TEST", false, (data / "TEST.cmd").string()}, Case{"TEST", true, "TEST.cmd"},
                          Case{"a.b", false, (data / "a.b").string()}, Case{"TEST.", true, "TEST..cmd"},
                          Case{"-x", true, "./-x.cmd"}})
        EXPECT_EQ(translatorCommandFile(c.name, data, c.fromIni), c.expected) << c.name;
}

// Checks the exact argument lists and the working directories: the communications program runs in
// the program directory, the parser in its own folder with the data directory as its only
// argument.
TEST_F(Launchers, CommunicationsProgramAndParserGetTheirArgumentLists) {
    stub(base, "zqk4m540");
    fs::path parser = f.d.dir.path() / "parser";
    fs::create_directories(parser);
    stub(parser, "zqk4m560");
    gui::Script script;
    script.expectDialog("Execute Communications Script File").set("Command File:", "dial us").press("Run")
        .expectDialog("ZQRunWait Running Return")
        .expectDialog("ZQRunWait Running Return")
        .expectDialog("ZQRunWait Running Return");
    f.play(script);
    ZQ_540(f.a());
    // The typed "dial us" arrives as one argument despite the blank, with the data directory in
    // front and ".zqs" behind it.
    EXPECT_EQ(out(base, "zqk4m540"), lines({base.string(), "ZQK4M510", "S0000000", "0", base.string(), data.string(),
                                            (data / "dial us.zqs").string()}));
    ZQ_COMM(f.a());   // from the menu: no script
    // Without a script the last argument is left out altogether; an empty one would show as an
    // extra blank line.
    EXPECT_EQ(out(base, "zqk4m540"), lines({base.string(), "ZQK4M510", "S0000000", "0", base.string(), data.string()}));
    ZQ_560(f.a(), parser);
    EXPECT_EQ(out(parser, "zqk4m560"), lines({parser.string(), data.string()}));
    f.kit.expectFinished();
}

// A program file that is not there: the box names the program, where it was
// looked for and what says so; nothing is started.
TEST_F(Launchers, AMissingProgramIsNamedWithItsSetting) {
    gui::Script script;
    // No stub is written in this test. The translator is reported only after its question is
    // answered, the other two at once, and the script has no "Running" dialog because nothing may
    // start.
    script.expectMessage("The communications program zqk4m540 was not found in " + base.string() +
                         " (it is looked for in the program directory).")
        .expectMessage("The X12 parser zqk4m560 was not found in " + data.string() + " (the folder is DATADIR of base.cfg).")
        .answer("Yes", "Run TEST?")
        .expectMessage("The translator zqk4m520 was not found in " + base.string() +
                       " (it is looked for in the program directory).");
    f.play(script);
    ZQ_COMM(f.a());
    ZQ_560(f.a(), data);
    ZQ_520(f.a(), "TEST");
    f.kit.expectFinished();
}

TEST_F(Launchers, WinExecDoesNotWait) {
    stub(base, "viewer");
    gui::Script script;
    script.expectDialog("ZQWinExec Running Return");
    f.play(script);
    // The 0 says that the program was started, not how it ended. "$HOME" must arrive unchanged, so
    // no shell may expand the arguments on the way.
    EXPECT_EQ(ZQWINEXEC(f.s(), {base / "viewer", {"a b", "$HOME"}, data}), 0);
    // Polls for the complete text rather than for the file, since the stub's shell creates the
    // file before it fills it. 2400 waits of 25 ms make 60 seconds.
    const std::string expected = lines({data.string(), "a b", "$HOME"});
    // not waited for: up to a minute on a busy machine
    for (int i = 0; i < 2400 && out(base, "viewer") != expected; ++i) ::usleep(25000);
    EXPECT_EQ(out(base, "viewer"), expected);
    f.kit.expectFinished();
}

TEST_F(Launchers, AProgramThatCannotStartIsReported) {
    // The file exists and may be executed, so the check for a missing program passes; the start
    // itself fails because the interpreter on its first line does not exist.
    std::ofstream(base / "zqk4m540") << "#!/no/such/interpreter\n";
    ::chmod((base / "zqk4m540").c_str(), 0755);
    gui::Script script;
    script.expectDialog("ZQRunWait Running Return").expectMessage("ZQRunWait run error #");
    f.play(script);
    ZQ_COMM(f.a(), "x.zqs");
    f.kit.expectFinished();
}

}  // namespace
}  // namespace zq::shell
