// The administration program's start-up played by a script on a fresh data
// directory, its button bar, and the database switch.
#include <gtest/gtest.h>

#include <fstream>

#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/version.hpp"
#include "platform/paths.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/ui/tests/admin_fixture.hpp"

namespace zq::shell {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

// The scripts wait for this title as the first dialog of each run that gets as far as opening the
// window, and the archive test gives it to a window of its own.
const char* kWindow = "Model ZQK4M510 Vantrel Administration";

// A program directory and a session started in it, as the program starts.
struct Program {
    // Members are destroyed in reverse order, so the order here matters. The Admin goes first
    // because it was built on the session, then the kit, then the session, and the temporary
    // directory last, once nothing above it is left to use its files.
    database::testing::TempDir dir;
    fs::path prog = dir.path() / "prog";
    fs::path data = dir.path() / "data";
    std::unique_ptr<platform::Session> s;
    gui::ScriptedKit kit;
    std::unique_ptr<Admin> admin;
    Program() {
        fs::create_directories(prog);
        fs::create_directories(data);   // a new, empty data directory
        // The session gets the program directory for both paths. A later cwd equal to the data
        // directory therefore proves that the start-up moved there itself.
        s = std::make_unique<platform::Session>(prog, prog);
        s->kit = &kit;
        s->setMessages(&kit);
        admin = std::make_unique<Admin>(*s);
        registerShellActions(*admin);
    }
    // The session outlives the kit, so the message pointer is cleared here, before the members are
    // destroyed.
    ~Program() { s->setMessages(nullptr); }
    // Gives back the exit code of the start-up: 0 after an ordinary quit and also after a declined
    // question, 1 when the data folder is refused.
    int main(const std::optional<std::string>& arg) { return runAdministration(*admin, arg); }
};

// Looks the key up through a second session, so the answer comes from the files in the directory
// and not from the work areas of the session under test. A table that cannot be opened also gives
// false, so a false result does not tell a missing table from a missing row.
bool holds(const fs::path& dir, const char* table, const std::string& key) {
    platform::Session other(dir, dir);
    other.areas().select(1);
    if (!database::openTable(other, table, 1)) return false;
    platform::Table& t = other.areas().current();
    return t.seek(key) && !t.eof();
}

TEST(StartUp, FreshDataDirectoryIsBuiltAndTheSystemTypeAsked) {
    Program p;
    gui::Script script;
    script.expectDialog(kWindow)
        .expectDialog("File Sensor :ZQK4M510")
        .answer("Yes", "Proceed with Reconstruction?")
        .expectDialog("Select System Type")
        .press("Solo Provider Based System")
        // a screen of a later version
        .menu("Files/Insurance Carriers")
        .expectMessage("Insurance Carriers is not available in this version.")
        .press("Patient Accounts")
        .expectMessage("not available in this version.")
        .menu("Exit/Quit Application")
        .tick();
    // The script has to be queued before main, because main returns once the script has quit the
    // application.
    p.kit.play(script);
    EXPECT_EQ(p.main(p.data.string()), 0);
    p.kit.expectFinished();

    Admin& a = *p.admin;
    EXPECT_EQ(a.dataDir, p.data);
    EXPECT_EQ(p.s->cwd(), p.data);
    // The solo choice creates a first provider and no institution, and "?" stands for the id that
    // is not there. The group choice in SelectDatabase gives the opposite pair.
    EXPECT_EQ(a.providerId, "P0000001");
    EXPECT_EQ(a.institutionId, "?");
    EXPECT_EQ(database::readDataVersion(p.data), database::kProgramVersion);
    EXPECT_TRUE(holds(p.data, "qdb010", "P0000001"));
    EXPECT_TRUE(holds(p.data, "qdb270", "P0000001"));
    // This key is the provider id with "00" after it: P0000001 becomes P000000100.
    EXPECT_TRUE(holds(p.data, "qdb180", "P000000100"));
    EXPECT_FALSE(holds(p.data, "qdb260", "I0000001"));
    EXPECT_TRUE(fs::exists(p.prog / "S0000000.def"));   // the defaults of the program directory
    // The splash showed first, then the check, then the question.
    auto titles = p.kit.titles();
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(titles[1], "M510 Vantrel Administration");
    EXPECT_EQ(titles[2], "File Sensor :ZQK4M510");
}

TEST(StartUp, DeclinedReconstructOrSystemTypeEndsTheProgram) {
    {
        Program p;
        gui::Script script;
        script.expectDialog(kWindow).expectDialog("File Sensor :ZQK4M510").answer("No", "Proceed with Reconstruction?");
        p.kit.play(script);
        // Declining is an ordinary end with code 0, and the missing qdb010.dbf shows that no table
        // was built before the answer.
        EXPECT_EQ(p.main(p.data.string()), 0);
        p.kit.expectFinished();
        EXPECT_FALSE(fs::exists(p.data / "qdb010.dbf"));
    }
    {
        // Here the rebuild is accepted and the next question is left by Exit. The run still ends
        // with 0, and neither a first provider nor a first institution may have been written.
        Program p;
        gui::Script script;
        script.expectDialog(kWindow).expectDialog("File Sensor :ZQK4M510").answer("Yes")
            .expectDialog("Select System Type").press("Exit");
        p.kit.play(script);
        EXPECT_EQ(p.main(p.data.string()), 0);
        p.kit.expectFinished();
        EXPECT_FALSE(holds(p.data, "qdb010", "P0000001"));
        EXPECT_FALSE(holds(p.data, "qdb260", "I0000001"));
    }
}

TEST(StartUp, DataDirectoryArgument) {
    {
        Program p;
        gui::Script script;
        script.expectMessage("There is not a nowhere subdirectory. Also make sure there is NOT a space in the folder name.");
        p.kit.play(script);
        // A name without a trailing backslash that leads to no folder stops the program with 1
        // before a window opens.
        EXPECT_EQ(p.main("nowhere"), 1);
        p.kit.expectFinished();
        EXPECT_TRUE(p.kit.titles().empty());   // no window
    }
    {
        // zq.ini DATADIRECTORY= of the program directory wins over the argument.
        Program p;
        fs::create_directories(p.data);
        // The argument below is the same "nowhere" that ended with 1 in the block above. The 0
        // here, together with dataDirFromIni, shows that the ini entry was taken in its place.
        std::ofstream(p.prog / "zq.ini") << "[SYSTEM]\r\nDATADIRECTORY=" << p.data.string() << "\r\n";
        gui::Script script;
        script.expectDialog(kWindow).expectDialog("File Sensor :ZQK4M510").answer("No");
        p.kit.play(script);
        EXPECT_EQ(p.main("nowhere"), 0);
        EXPECT_TRUE(p.admin->dataDirFromIni);
        EXPECT_EQ(p.admin->dataDir, p.data);
        p.kit.expectFinished();
    }
    {
        // A folder name with a trailing backslash is taken without it; one that
        // does not exist at all is reported and the program goes on in the
        // program directory.
        Program p;
        gui::Script script;
        script.expectMessage("There is not a nowhere\\ subdirectory.")
            .expectDialog(kWindow).expectDialog("File Sensor :ZQK4M510").answer("No");
        p.kit.play(script);
        // The literal holds a single backslash at its end. That one character turns the refusal
        // with code 1 into a message followed by a normal start in the program directory.
        EXPECT_EQ(p.main("nowhere\\"), 0);
        EXPECT_EQ(p.admin->dataDir, p.prog);
        p.kit.expectFinished();
    }
}

TEST(ButtonBar, FollowsTheFilesOfTheDataDirectory) {
    shtest::AdminFixture f;
    registerShellActions(f.a());
    auto file = [&](const std::string& name, const std::string& text = "x") {
        std::ofstream(f.d.dir.path() / name) << text;
    };
    // Six command files, created out of order and in mixed case. The list sorts them without
    // regard to case as a, B, c, d, e, F, and the bar stops after five, so F.CMD gets neither a
    // Run nor an Edit button.
    for (const char* n : {"F.CMD", "a.cmd", "B.cmd", "c.cmd", "d.cmd", "e.cmd"}) file(n);
    file("ONE.TCF", "ISA*00*          *00*");
    // This file lacks the ISA segment that opens an X12 interchange, so its button is shown
    // without the viewer action that ONE.TCF gets.
    file("two.tcf", "plain text");
    file("zq.ini");
    file("command.log");
    file("x");   // too short a name to count
    // Text and action are joined into one string so that a single comparison covers wording, order
    // and target. A button without an action appears as its bare text.
    std::vector<std::string> texts;
    for (const BarSpec& b : barButtons(f.a())) texts.push_back(b.text + (b.action.empty() ? "" : " -> " + b.action));
    const std::vector<std::string> expected = {
        "Run a.cmd Command File", "Run B.cmd Command File", "Run c.cmd Command File", "Run d.cmd Command File",
        "Run e.cmd Command File",
        "Edit a.cmd Command File -> Editors/Command File Editor", "Edit B.cmd Command File -> Editors/Command File Editor",
        "Edit c.cmd Command File -> Editors/Command File Editor", "Edit d.cmd Command File -> Editors/Command File Editor",
        "Edit e.cmd Command File -> Editors/Command File Editor",
        "ZQ.INI Editor -> Editors/ZQ.INI Editor", "Command Log -> Logs/View Command Log",
        "Patient Accounts -> Functions/Patient Accounts",
        "View ONE.TCF  TCF File -> Utilities/X12 File Viewer", "View two.tcf  TCF File",
        "Product Documentation", "Product Support ", "Information About this Application -> Help/Information",
        "Exit Application"};
    EXPECT_EQ(texts, expected);
    // With 0 the function answers the number of matches as text. With 1 it answers the name at a
    // position counted from 1: the sixth is F.CMD, and position 7, past the end, gives an empty
    // string.
    EXPECT_EQ(ZQFILE(f.s(), "*.CMD", 0), "6");
    EXPECT_EQ(ZQFILE(f.s(), "*.cmd", 1, 6), "F.CMD");
    EXPECT_EQ(ZQFILE(f.s(), "*.cmd", 1, 7), "");

    // base.cfg with a folder adds the parser button.
    file("base.cfg", "<DATADIR>/opt/parser</DATADIR><DATE>01/02/26</DATE>");
    bool parser = false;
    // The bar is built anew from the folder on this call, so the file just written counts. The
    // argument must be the path between the DATADIR tags, without the tags.
    for (const BarSpec& b : barButtons(f.a())) parser = parser || (b.text == "X12 Parser" && b.arg == "/opt/parser");
    EXPECT_TRUE(parser);
}

TEST(SelectDatabase, PicksCreatesAndChecksTheChosenDatabase) {
    Program p;
    Admin& a = *p.admin;
    ASSERT_TRUE(database::createDataDirectory(*p.s, p.prog, "ZQK4M510", a.settings.isysini));
    {
        // Adds a second database to the selection table. Its folder is stored with a leading
        // backslash, yet it is expected below the program directory: \practice2 becomes
        // prog/practice2.
        p.s->areas().select(1);
        ASSERT_TRUE(database::VTXF0501(*p.s));
        platform::Table& t = p.s->areas().current();
        ASSERT_TRUE(t.append());
        t.put("VTX05E", "Second Practice");
        t.put("VTX05K", "\\practice2");
        t.commit();
        // Closes the areas the test used, so that ZQ_SELDB starts with none of them open.
        p.s->areas().closeAll();
    }
    a.dataDir = p.prog;
    gui::Script script;
    // The file check runs twice. The first pass covers the program directory, which was fully
    // built above and raises no question; the second covers the newly created folder, which is
    // empty and so asks for the rebuild.
    script.expectDialog("File Sensor :ZQK4M510")
        .expectDialog("Database Selection").pick("Second Practice").press("Select")
        .answer("Yes", "There is not a \\practice2 subdirectory. Create it?")
        .expectDialog("File Sensor :ZQK4M510").answer("Yes", "Proceed with Reconstruction?")
        .expectDialog("Select System Type").press("Group/Institution Based System");
    p.kit.play(script);
    EXPECT_EQ(ZQ_SELDB(a), p.prog / "practice2");
    p.kit.expectFinished();
    EXPECT_EQ(p.s->cwd(), p.prog / "practice2");
    EXPECT_EQ(a.databaseName, "Second Practice");
    EXPECT_EQ(a.institutionId, "I0000001");
    EXPECT_EQ(a.providerId, "?");
    EXPECT_TRUE(holds(p.prog / "practice2", "qdb260", "I0000001"));
}

TEST(SelectDatabase, ArchiveDatabaseIsMarkedOnTheMessageBar) {
    Program p;
    Admin& a = *p.admin;
    fs::path archive = p.dir.path() / "ARC00001";
    // The tables exist beforehand, so the check asks for no rebuild. They hold no provider or
    // institution yet, which is why the system type is still asked.
    ASSERT_TRUE(database::createDataDirectory(*p.s, archive, "ZQK4M510", a.settings.isysini));
    gui::MainWindow win(p.kit, kWindow, gui::Box::cells(10, 10, 18, 95));
    a.window = &win;
    gui::Script script;
    script.expectDialog("File Sensor :ZQK4M510").expectDialog("Select System Type").press("Solo Provider Based System");
    p.kit.play(script);
    ZQ_ARCDB(a, archive);
    p.kit.expectFinished();
    // The window is a local that dies before the Admin does, so the pointer to it is taken back
    // first.
    a.window = nullptr;
    EXPECT_EQ(a.dataDir, archive);
    EXPECT_EQ(p.s->cwd(), archive);
    EXPECT_EQ(a.providerId, "P0000001");
    ASSERT_EQ(win.messageItems().size(), 1u);
    EXPECT_EQ(win.messageItems()[0].text, "Archive Database ON");
    EXPECT_EQ(win.messageItems()[0].width, 200);
}

TEST(Ids, ShownWithTheirPrefixAndNumber) {
    // The prefix letters stay, a dash follows, and the leading zeros of the number go: P0000123
    // gives P-123. Zeros inside or at the end stay, as in I000001200, which gives I-1200.
    EXPECT_EQ(ZQ_PERSID("P0000123"), "P-123");
    EXPECT_EQ(ZQ_PSID("P0000001"), "P-1");
    EXPECT_EQ(ZQ_INSTSID("I0000001"), "I-1");
    EXPECT_EQ(ZQ_INVSID("I000001200"), "I-1200");
    EXPECT_EQ(ZQ_PBSID("PB0000000000"), "PB-0");   // zeros only: the last one stays
    EXPECT_EQ(ZQ_RSSID("RS000010"), "RS-10");
    EXPECT_EQ(CTLD30400(std::string("x"), 1, 2), "x");
}

}  // namespace
}  // namespace zq::shell
