// The translator program: exit codes, the job-control file, display modes,
// Error.log, the communications launchers and the data-directory options.
#include <gtest/gtest.h>

#include <sstream>

#include "codes/refs/codetexts.hpp"
#include "codes/refs/remit.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/memvars.hpp"
#include "platform/paths.hpp"
#include "shell/tagged.hpp"
#include "translator/comm.hpp"
#include "translator/startup.hpp"
#include "translator/steps.hpp"
#include "translator/tests/support.hpp"
#include "translator/variants.hpp"

namespace zq::translator {
namespace {

namespace gui = platform::gui;
using testing::DataDirectory;

// A kit the program may own and delete while the test keeps the scripted
// kit it forwards to.
class BorrowedKit : public gui::Kit {
public:
    // The kit is kept by reference, so the ScriptedKit must outlive the program run; deleting this
    // object leaves it untouched.
    explicit BorrowedKit(gui::ScriptedKit& k) : k_(k) {}
    // This and the overrides below pass straight through, so the script sees the calls as if the
    // program used it directly.
    void alert(const std::vector<std::string>& l) override { k_.alert(l); }
    void message(const std::string& t, const std::string& x) override { k_.message(t, x); }
    bool yesNo(const std::string& t, const std::string& x, bool u) override { return k_.yesNo(t, x, u); }
    int runModal(gui::Dialog& d) override { return k_.runModal(d); }
    void showModeless(gui::Dialog& d) override { k_.showModeless(d); }
    int runWindow(gui::MainWindow& w, gui::WindowState s) override { return k_.runWindow(w, s); }
    void forget(gui::Dialog& d) override { k_.forget(d); }
    bool saveImage(gui::Dialog& d, const std::string& f) override { return k_.saveImage(d, f); }
    std::optional<std::string> pickFile(const gui::FileQuery& q) override { return k_.pickFile(q); }
    std::optional<std::string> pickFolder(const std::string& t, const std::string& s) override {
        return k_.pickFolder(t, s);
    }
    std::unique_ptr<gui::Printer> startPrint(const gui::PrintJob& j) override { return k_.startPrint(j); }
    bool printerSetup() override { return k_.printerSetup(); }
    gui::PrinterInfo printerInfo() override { return k_.printerInfo(); }
    void pump() override { k_.pump(); }
    void setStatusText(const std::string& t) override { k_.setStatusText(t); }
    std::string clipboardText() override { return k_.clipboardText(); }
    void setClipboardText(const std::string& t) override { k_.setClipboardText(t); }
    bool interactive() const override { return k_.interactive(); }

private:
    gui::ScriptedKit& k_;
};

// One program start with its captured output. The options point at the two streams of the same
// object, so a Program must stay where it was built and not be copied. The streams are not cleared
// between runs.
struct Program {
    DataDirectory& d;
    std::ostringstream out, err;
    StartOptions o;
    explicit Program(DataDirectory& dir) : d(dir) {
        o.startDir = d.path();
        o.programDir = d.path();
        o.programFile = "/opt/zq/zqk4m520";
        // The fixed clock makes the dates in job records, logs and Error.log comparable as exact
        // text.
        o.clock = testing::fixedClock();
        o.out = &out;
        o.err = &err;
    }
    // Without a text no command file is written, which is how the missing-file case is produced.
    int run(const std::string& commandFile, const std::string& text = {}) {
        if (!text.empty()) d.write(commandFile, text);
        return MAIN({commandFile, "1"}, o);
    }
};

// Takes the value between the STATUS tags of a job-control record.
std::string status(const std::string& record) { return shell::VTX_0001A(record, "STATUS"); }

TEST(StartupTest, JobControlRunningThenComplete) {
    DataDirectory d;
    std::filesystem::create_directories(d.file("jobs"));
    RunSteps steps;
    // The normal steps are installed first and then one is replaced, so the rest of the run stays
    // as usual.
    installSteps(steps);
    std::string duringRun;
    // The export step is used as a window into the run: it reads the job record while the work is
    // going on, the only moment at which RUNNING can be seen before COMPLETE replaces it.
    steps.databaseExport = [&](const StepContext& c) {
        duringRun = platform::readFile(platform::resolvePath("jobs/job.xml", c.dataDir));
    };
    Program p(d);
    // The options hold a pointer, so steps must live until the run has returned.
    p.o.steps = &steps;
    EXPECT_EQ(p.run("job.cmd", "DISPLAY=ICON\r\nDATABASECOMPILE=YES\r\nJOBCONTROL=on\r\n"
                               "JOBCONTROLDIRECTORY=jobs\r\nJOBCONTROLFILE=job.xml\r\n"
                               "DIRECTORY=.\r\nPATH=/in\r\nJOB#=17\r\nSTATUSLOG=ON\r\n"),
              0)
        << p.err.str();
    // The value of PATH= comes out in upper case (/in becomes /IN), while the name in
    // JOBCONTROLFILE= must stay as written, or whoever waits for the file would not find it on a
    // file system that tells case apart.
    EXPECT_EQ(duringRun,
              "<COMMAND>job.cmd</COMMAND><STATUS>RUNNING</STATUS><DIRECTORY>.</DIRECTORY>"
              "<PATH>/IN</PATH><JOB#>17</JOB#><DATE>12/17/2026</DATE><TIME>10:11:12</TIME>");
    // The file keeps the name as the command file wrote it.
    EXPECT_EQ(status(d.read("jobs/job.xml")), "COMPLETE");
    EXPECT_FALSE(d.exists("jobs/JOB.XML"));
    // DISPLAY=ICON prints nothing, so a successful job leaves both streams empty.
    EXPECT_EQ(p.out.str(), "");
    EXPECT_EQ(p.err.str(), "");
}

TEST(StartupTest, FailedRunsExitWithOneAndSaySo) {
    // No database in the folder.
    DataDirectory empty(false);
    // A failed start must be told in three places: the job record, the status log and the error
    // stream. The exit code is for the calling script.
    Program p(empty);
    EXPECT_EQ(p.run("run.cmd", "DISPLAY=OFF\r\nJOBCONTROL=ON\r\nJOBCONTROLFILE=job.xml\r\nSTATUSLOG=ON\r\n"), 1);
    EXPECT_EQ(status(empty.read("job.xml")), "FAILED");
    // The log holds this line alone, because the run ends before its usual header blocks.
    EXPECT_EQ(empty.read("status.log"), "Error Database Not Present 12/17/2026  10:11:12\r\n");
    EXPECT_NE(p.err.str().find("no database"), std::string::npos);

    // No command file.
    DataDirectory d;
    Program q(d);
    EXPECT_EQ(q.run("missing.cmd"), 1);
    EXPECT_NE(q.err.str().find("command file missing.cmd not found"), std::string::npos);
    // The dialog it would show goes to standard output without a display.
    EXPECT_NE(q.out.str().find("Command File NOT Found : missing.cmd\r\n"), std::string::npos);

    // A step this build does not hold (the first of these that is missing).
    translator::RunSteps installed;
    translator::installSteps(installed);
    // Which step is tried depends on the build: DOCUMENT if it is absent, else X12SCAN if that is
    // absent. With both present key is null and the block is passed over.
    const char* key = !installed.document ? "DOCUMENT .\r\n" : !installed.x12Scan ? "X12SCAN=YES\r\n" : nullptr;
    const char* said = !installed.document ? "DOCUMENT not available" : "X12SCAN not available";
    if (key) {
        DataDirectory e;
        Program r(e);
        EXPECT_EQ(r.run("x.cmd", std::string("DISPLAY=OFF\r\n") + key + "JOBCONTROL=ON\r\nJOBCONTROLFILE=j\r\n"), 1);
        EXPECT_EQ(status(e.read("j")), "FAILED");
        EXPECT_NE(r.err.str().find(said), std::string::npos) << r.err.str();
    }

    // An export asked for with no zq.dbo writes nothing: a failed step.
    DataDirectory g;
    Program u(g);
    EXPECT_EQ(u.run("g.cmd", "DISPLAY=OFF\r\nDBOCOMPILE=YES\r\nJOBCONTROL=ON\r\nJOBCONTROLFILE=j\r\n"
                             "STATUSLOG=ON\r\n"), 1);
    // The step reports its trouble without throwing, and the job must still end as FAILED and not
    // as COMPLETE.
    EXPECT_EQ(status(g.read("j")), "FAILED");
    EXPECT_NE(g.read("status.log").find("Alert : Create Database File Error :"), std::string::npos);
    EXPECT_NE(u.err.str().find("Database Compile: the output table was not written"), std::string::npos)
        << u.err.str();

    // Conversions that cannot read what they are asked to.
    for (const char* key : {"CONVERTBCU=CARRIER", "CONVERTACU=CARRIER"}) {
        // A fresh folder for each key, so that the record j of the first conversion cannot satisfy
        // the check of the second.
        DataDirectory h;
        Program v(h);
        EXPECT_EQ(v.run("h.cmd", std::string("DISPLAY=OFF\r\n") + key + "\r\nJOBCONTROL=ON\r\nJOBCONTROLFILE=j\r\n"), 1)
            << key;
        EXPECT_EQ(status(h.read("j")), "FAILED") << key;
        EXPECT_NE(v.err.str().find(" not found;"), std::string::npos) << v.err.str();
    }

    // A fatal error: Error.log, exit code 1, the job-control record says so.
    DataDirectory f;
    // No steps are installed here; the export is the only one set, so the error can come from
    // nowhere else.
    RunSteps steps;
    // The exception must be caught inside MAIN and turned into a log and an exit code. If it
    // escaped, the test itself would end here.
    steps.databaseExport = [](const StepContext&) { throw platform::DbError("qdb230.dbf", "damaged"); };
    Program t(f);
    t.o.steps = &steps;
    EXPECT_EQ(t.run("f.cmd", "DISPLAY=OFF\r\nDATABASECOMPILE=YES\r\nJOBCONTROL=ON\r\nJOBCONTROLFILE=j\r\n"), 1);
    EXPECT_EQ(status(f.read("j")), "FAILED");
    const std::string log = f.read("Error.log");
    // 29 characters are the 27 of the heading plus CR LF, so the log has to begin with exactly
    // this line.
    EXPECT_EQ(log.substr(0, 29), "Tarn Software Error Handler\r\n");
    // The path is the programFile of the options, not that of the test binary.
    EXPECT_NE(log.find("   Path and name: /opt/zq/zqk4m520 ("), std::string::npos);
    EXPECT_NE(log.find("   Error occurred at: 12/17/2026, 10:11:12\r\n"), std::string::npos);
    // The table name and the message given to DbError both reach the description, in that order.
    EXPECT_NE(log.find("   Error description: Error DBFNTX/???" "  qdb230.dbf: damaged\r\n"), std::string::npos);
}

TEST(StartupTest, DialogModesWithoutADisplayRunAsOff) {
    DataDirectory d;
    // makeKit is left unset, which is what having no display means to the program.
    Program p(d);
    EXPECT_EQ(p.run("w.cmd", "DISPLAY=WINDOW\r\nSTATUSLOG=ON\r\nJOBCONTROL=ON\r\nJOBCONTROLFILE=j\r\n"), 0);
    const std::string text = d.read("status.log");
    EXPECT_NE(text.find("---------------\r\nDISPLAY=WINDOW not available without a display: run as "
                        "DISPLAY=OFF\r\n---------------\r\n"),
              std::string::npos)
        << text;
    // Run as OFF, the program prints the whole run text, the same bytes that go to the log.
    EXPECT_EQ(p.out.str(), text);
    EXPECT_EQ(status(d.read("j")), "COMPLETE");

    // Messages given before the run (here by the job control) reach the run text.
    EXPECT_EQ(p.run("n.cmd", "DISPLAY=OFF\r\nSTATUSLOG=ON\r\nJOBCONTROL=ON\r\n"), 0);
    EXPECT_NE(d.read("status.log").find("---------------\r\nAlert : JOBCONTROL=ON without "
                                        "JOBCONTROLFILE=: no job-control record written.\r\n"
                                        "---------------\r\n"),
              std::string::npos);
}

TEST(StartupTest, DialogShowsTheRunTextAndWaitsForContinue) {
    DataDirectory d;
    std::string shown;
    gui::Script script;
    // The script must match the dialogs in the order they open. Without the press of Continue at
    // the end the run would not return.
    script.expectDialog("Vantrel")           // the main window
        .expectDialog("Vantrel")             // the run-text dialog
        .inspect("run text", [&](gui::Dialog& dlg) {
            for (const auto& c : dlg.controls())
                if (c->kind() == gui::Control::Kind::Memo) shown = static_cast<gui::Memo&>(*c).value();
        })
        .press("Continue");
    gui::ScriptedKit kit(script);
    Program p(d);
    // The program takes ownership of what the factory returns. Handing out a BorrowedKit leaves
    // the scripted kit alive for the checks after the run.
    p.o.makeKit = [&] { return std::make_unique<BorrowedKit>(kit); };
    EXPECT_EQ(p.run("d.cmd", "DISPLAY=DIALOG\r\nJOBCONTROL=ON\r\nJOBCONTROLFILE=j\r\nSTATUSLOG=ON\r\n"), 0);
    // Fails if a scripted dialog was never reached, which the exit code would not show.
    kit.expectFinished();
    // The dialog and the log must show the same text, so what the user reads is what is kept.
    EXPECT_EQ(shown, d.read("status.log"));
    EXPECT_NE(shown.find("Command File used : d.cmd\r\n"), std::string::npos);
    // The dialog path leaves the record at RUNNING.
    EXPECT_EQ(status(d.read("j")), "RUNNING");
    // With a dialog to show it, the run text is not printed as well.
    EXPECT_EQ(p.out.str(), "");
}

TEST(StartupTest, WindowModeHasTheStatusLine) {
    DataDirectory d;
    // A smallest working output description: one file and one character field of width 10, enough
    // for the export step to succeed.
    d.write("zq.dbo", "[CONFIG]\r\nDATAFILE=out.dbf\r\n[FIELDS]\r\n=01,INVSID,C,10\r\n");
    gui::Script script;
    script.expectDialog("Vantrel").expectDialog("Vantrel").press("Continue");
    gui::ScriptedKit kit(script);
    Program p(d);
    p.o.makeKit = [&] { return std::make_unique<BorrowedKit>(kit); };
    EXPECT_EQ(p.run("w.cmd", "DISPLAY=WINDOW\r\nDATABASECOMPILE=YES\r\n"), 0);
    kit.expectFinished();
    // Three titles although the script answers only two dialogs: the one of the export step comes
    // and goes without needing a scripted answer.
    EXPECT_EQ(kit.titles(), (std::vector<std::string>{"Vantrel", "Vantrel", "Database Output"}));
    EXPECT_EQ(kit.statusText(), "Ready ");
    // DATAFILE= is written in lower case, but the table is created under its upper-case name.
    EXPECT_TRUE(d.exists("OUT.DBF"));
}

TEST(StartupTest, CommunicationsProgramsGetTheirArguments) {
    DataDirectory d;
    // Makes a small shell program that writes its arguments one to a line. An argument with a
    // blank in it stays on one line, so a wrongly split argument would show.
    auto script = [&](const std::string& name, const std::string& out) {
        d.write(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + out + "\n");
        // Without the execute permission the launcher could not start the script.
        std::filesystem::permissions(d.file(name), std::filesystem::perms::owner_all);
    };
    const std::string base = d.path().string();
    // Neither program: nothing runs.
    ZQ_COMM(d.s(), "ZQK4M520", "S0000000", "A", base, base, "/data/I0000005.txt");
    // The control file belongs to the fall-back program, so it is not written when there is
    // nothing to start.
    EXPECT_FALSE(d.exists("D550.CTL"));
    // The fall-back program of the base directory.
    script("zqk4m550", "d550.args");
    // The blank in the file name shows that the arguments are handed over as a list and not pasted
    // into a shell command.
    ZQ_COMM(d.s(), "ZQK4M520", "S0000000", "A", base, base, "/data/my script.txt");
    EXPECT_EQ(d.read("D550.CTL"), "S0000000");
    // The script writes to a relative name, and the result turns up in the data directory, so the
    // program is started with that as its working folder.
    EXPECT_EQ(d.read("d550.args"),
              "ZQK4M520\nS0000000\nA\n" + base + "\n" + base + "\n/data/my script.txt\n");
    // DATACOMMUNICATIONS= names the program (found through the path layer).
    script("comm.sh", "comm.args");
    d.write("zq.ini", "[SYSTEM]\r\nDATACOMMUNICATIONS=" + base + "/comm.sh\r\n");
    // zqk4m550 is still in the folder, and the program named in zq.ini is started all the same.
    ZQ_COMM(d.s(), "ZQK4M520", "S0000000", "B", base, base, "/data/I0000006.txt");
    EXPECT_EQ(d.read("comm.args"), "ZQK4M520\nS0000000\nB\n" + base + "\n" + base + "\n/data/I0000006.txt\n");
    // A command line of RUN= is split into program and arguments.
    EXPECT_EQ(splitCommandLine("\"/my tools/prep\" -a  \"b c\""),
              (std::vector<std::string>{"/my tools/prep", "-a", "b c"}));
}

// The options of a program started in `dir`, its output kept.
StartOptions optionsIn(const std::filesystem::path& dir, std::ostringstream& out, std::ostringstream& err) {
    // The streams are used by address and belong to the caller, who must keep them alive as long
    // as the options.
    StartOptions o;
    o.startDir = dir;
    o.programDir = dir;
    o.out = &out;
    o.err = &err;
    return o;
}

TEST(StartupTest, DataDirectoryOptions) {
    database::testing::TempDir dir;
    std::ostringstream out, err;
    const StartOptions o = optionsIn(dir.path(), out, err);
    // The three calls build on each other: the check fails while the folder is missing, creation
    // makes it, and the same check then passes. "new" is relative and is resolved against
    // startDir.
    EXPECT_EQ(MAIN({"--check-data-directory", "new"}, o), 1);
    EXPECT_EQ(MAIN({"--create-data-directory", "new"}, o), 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "new" / "vtx070.dbf"));
    EXPECT_EQ(MAIN({"--check-data-directory", "new"}, o), 0) << err.str();
    // A start with no arguments is a usage error, so a script that forgets the command file gets a
    // failure and not a silent success.
    EXPECT_EQ(MAIN({}, o), 1);
    EXPECT_NE(err.str().find("usage: zqk4m520"), std::string::npos);
}

// --import-code-texts: the maintainers' CSV (UTF-8, quoted fields with
// commas, quotes and line breaks) into codetext.txt, whose other lines
// stay; the texts then reach the code lists.
TEST(StartupTest, ImportCodeTextsFromTheMaintainersCsv) {
    database::testing::TempDir dir;
    std::ostringstream out, err;
    const StartOptions o = optionsIn(dir.path(), out, err);
    // One line for each outcome: CARC 1 is replaced by the CSV, CARC 2 is not in the CSV and
    // stays, and the RARC line belongs to another list.
    platform::writeFileAtomic(dir.path() / "codetext.txt",
                              "; office texts\r\nCARC|1|old text\r\nCARC|2|kept\r\nRARC|M1|remark\r\n");
    // The byte-order mark must be skipped, or the first heading would not read as Code. The last
    // two records have a blank code and a blank text, to be reported and left out.
    platform::writeFileAtomic(dir.path() / "carc.csv",
                              "\xEF\xBB\xBF" "Code,Description,Start Date,Last Modified\r\n"
                              "1,\"First, new\",01/01/1995,\r\n"
                              "45,\"Charge \"\"exceeds\"\" fee\nschedule\",01/01/1995,\r\n"
                              "97,Caf\xC3\xA9 text,01/01/1995,\r\n"
                              ",no code,,\r\n"
                              "B1,,,\r\n");
    EXPECT_EQ(MAIN({"--import-code-texts", ".", "CARC", "carc.csv"}, o), 0) << err.str();
    // Codes 1, 45 and 97 make the three texts; the records without code or text do not count.
    EXPECT_NE(out.str().find(": 3 texts of CARC from carc.csv"), std::string::npos) << out.str();
    // Rows are CSV records with the heading as row 1, so codes 1, 45 and 97 are rows 2 to 4 and
    // the blank code is row 5. The line break inside the quoted text of 45 does not add a row.
    EXPECT_NE(err.str().find("carc.csv row 5: no code"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("carc.csv row 6: no text for B1"), std::string::npos) << err.str();
    const codes::CodeTexts t = codes::CodeTexts::loadFrom(dir.path());
    // Reading the file back without problems shows that the import wrote lines the loader accepts.
    EXPECT_TRUE(t.problems().empty());
    EXPECT_EQ(codes::CTL00015("1", t), "First, new");
    EXPECT_EQ(codes::CTL00015("2", t), "kept");
    // codetext.txt has one text to a line, so the line break in the field has to become a blank.
    EXPECT_EQ(codes::CTL00015("45", t), "Charge \"exceeds\" fee schedule");
    // The CSV holds the accented letter as the two UTF-8 bytes C3 A9; the stored text has the
    // single byte E9.
    EXPECT_EQ(codes::CTL00015("97", t), "Caf\xE9 text");   // Windows-1252
    EXPECT_EQ(codes::CTL00016("M1", t), "remark");
    // A code found in neither file gets the standard missing text, not an empty string.
    EXPECT_EQ(codes::CTL00015("3", t), codes::missingText("3"));
    EXPECT_TRUE(platform::readFile(dir.path() / "codetext.txt").starts_with("; office texts\r\n"));

    // An unknown list or a missing file writes nothing.
    err.str("");
    EXPECT_EQ(MAIN({"--import-code-texts", ".", "NOSUCH", "carc.csv"}, o), 1);
    EXPECT_NE(err.str().find("\"NOSUCH\" is no code list"), std::string::npos) << err.str();
    EXPECT_EQ(MAIN({"--import-code-texts", ".", "RARC", "none.csv"}, o), 1);
    // The file name is left out here, and the incomplete call is refused like the two before it.
    EXPECT_EQ(MAIN({"--import-code-texts", ".", "RARC"}, o), 1);
}

TEST(StartupTest, FormAlignmentStoresTheOffsets) {
    database::testing::TempDir dir;
    const auto cfg = dir.path() / "PRINTER.CFG";
    // Each offset is set right-aligned in three places: 5 becomes two blanks and 5, 12 becomes one
    // blank and 12.
    EXPECT_EQ(CTLD05911(cfg, 5, 12), "  5 12");
    platform::MemVars vars;
    // Restoring into new variables proves that the offsets are in the file and not only in the
    // returned string.
    vars.restore(cfg);
    platform::Value v;
    ASSERT_TRUE(vars.get("TVH", v));
    EXPECT_EQ(v.asString(), "  5 12");
    // The number chooses the kind of import: 12 is the XML form and 13 offers dia.dbf. The folder
    // is joined with a backslash even when it is written with slashes.
    EXPECT_EQ(diagnosisImportSetup("/data", 12).title, "Import XML Diagnosis Codes");
    EXPECT_EQ(diagnosisImportSetup("/data", 13).defaultFile, "/data\\dia.dbf");
}

}  // namespace
}  // namespace zq::translator
