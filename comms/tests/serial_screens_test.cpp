// The port list, editor and picker, the terminals (against a stand-in for
// the libraries), the port and user configuration through the scripted
// kit, and the modem detection over a pty pair with a small modem on the
// far end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "claims/tests/fixture.hpp"
#include "comms/serial_ports.hpp"
#include "comms/tests/fake_calls.hpp"
#include "comms/ui/port_config.hpp"
#include "comms/ui/port_screens.hpp"
#include "comms/ui/terminal_screens.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "shell/ui/folders.hpp"

namespace zq::comms::ui {
namespace {

namespace gui = platform::gui;
namespace fs = std::filesystem;
using claims::testing::DataDir;
using testing::FakeCalls;

// The list and the picker open under this same title, and the terminal reaches it through its port
// choice, so a script tells them apart by its buttons and not by the dialog it expects.
constexpr const char* kList = "Data Communications Port Configuration";

// Owns the data folder and session for one test. Tests seed rows, run screens through play() and
// then read the tables and the log back from the same session, so rows and log lines carry over
// from one play() to the next.
struct Screens {
    DataDir d;
    template <class Fn>
    void play(const gui::Script& script, Fn fn) {
        // The kit lives only for this call while the session keeps a bare pointer to it, so both
        // pointers are put back before the end. Messages go through the kit too, which lets a
        // script answer questions such as "Are you sure?". expectFinished() comes last: a screen
        // that ends early leaves steps unplayed, and that has to fail the test.
        gui::ScriptedKit kit(script);
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        fn();
        d.s().kit = nullptr;
        d.s().setMessages(&d.sink());
        kit.expectFinished();
    }
    // Writes one port row straight to the table. `letters` needs six letters in column order:
    // "DAEAAB" is port D (COM3), type A, speed E (9600), parity A, stop bits A, word length B (8
    // bits). The screens' code word has the type first, so the same row reads "ADEAAB" there.
    void port(const std::string& id, const std::string& letters) {   // port, type, speed, parity, stop, word
        d.addRow("vtx020", {{"VTX02A", id}, {"VTX02B", letters.substr(0, 1)}, {"VTX02C", letters.substr(1, 1)},
                            {"VTX02D", letters.substr(2, 1)}, {"VTX02E", letters.substr(3, 1)},
                            {"VTX02F", letters.substr(4, 1)}, {"VTX02G", letters.substr(5, 1)}, {"VTX02I", "D"}});
    }
    // Matches `text` anywhere within a line, and looks at the whole log of the session, not just
    // at the last play().
    bool logged(const std::string& text) {
        for (const auto& l : d.s().log().lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// Gives a readable marker for a missing control, such as "<no Status>", so that a comparison fails
// with the name of the control instead of crashing on a null pointer.
std::string sayText(gui::Dialog& dlg, const std::string& id) {
    auto* c = dynamic_cast<gui::Say*>(dlg.find(id, gui::Control::Kind::Say));
    return c ? c->text() : "<no " + id + ">";
}

// Walks one port through its life: added with defaults, changed in the editor, saved, shown as a
// formatted row, kept on "No" and removed on "Yes". The speed picker is left with Exit, so the row
// must still show the default 9600 next to the chosen COM10 and 5 bit.
TEST(PortScreens, AddEditAndDeleteAPort) {
    Screens sc;
    gui::Script s;
    s.expectDialog(kList)
        .press("Add Port")
        .expectDialog("Data Communications Port Editor")
        .inspect("defaults", [](gui::Dialog& d) {
            // These are the values of a new port before anything is chosen. The saved row below
            // depends on them for the fields the script never touches, such as parity and stop
            // bits.
            EXPECT_EQ(sayText(d, "Port value"), "Com2");
            EXPECT_EQ(sayText(d, "Port Type value"), "Hayes Compatible Modem");
        })
        .press("Port")
        .expectDialog("Communications Port")
        .press("Com10")
        .press("Word Length")
        .expectDialog("Word Length")
        .press("5 Bits")
        .press("Speed")
        .expectDialog("Comspeed Speed")
        .press("Exit")   // keeps the old letter
        .inspect("chosen", [](gui::Dialog& d) { EXPECT_EQ(sayText(d, "Port value"), "Com10"); })
        .press("Save")
        .expectRows(1)
        .expectRow(1, "Modem   COM10       9600    5 bit    None    2 stop bits")
        .press("Delete Port")
        .answer("No", "Are you sure?")
        .expectRows(1)
        .press("Delete Port")
        .answer("Yes", "Are you sure?")
        .expectRows(0)
        .press("Exit");
    std::vector<std::string> before;
    // The id passed here is the value the new rows get in VTX02A, and it ties a port list to its
    // owner.
    sc.play(s, [&] { portList(sc.d.s(), "P0000007"); });
    // The delete packed the table: nothing is left on file.
    sc.d.s().areas().select(1);
    // The table is opened afresh and its records counted, because the screen's own "0 rows" would
    // look the same if the record were still on file with a deletion mark.
    ASSERT_TRUE(sc.d.s().areas().use("vtx020"));
    EXPECT_EQ(sc.d.s().areas().current().recCount(), 0u);
    sc.d.s().areas().closeAll();
}

// Add Port leaves a row behind even when its editor is left with Exit, since Edit Port then finds
// one to open. The first visit drops its parity choice; the second saves a stop bit and a port
// type.
TEST(PortScreens, EditorSavesTheLettersAndANewRowHasTheDefaults) {
    Screens sc;
    gui::Script s;
    s.expectDialog(kList)
        .press("Add Port")
        .expectDialog("Data Communications Port Editor")
        .press("Parity")
        .expectDialog("Parity")
        .press("Mark")
        .press("Exit")   // the editor's Exit writes nothing
        .press("Edit Port")
        .expectDialog("Data Communications Port Editor")
        .press("Stop Bits")
        .expectDialog("Stop Bits")
        .press("1 Stop Bit")
        .press("Port Type")
        .expectDialog("Port Type")
        .press("Direct Connect Serial Communications Port")
        .press("Save")
        .press("Exit");
    sc.play(s, [&] { portList(sc.d.s(), "P0000007"); });
    // Port C (Com2), speed E and word length B are defaults, and so is parity A, because Mark was
    // chosen in the editor that was left with Exit. Type A is the direct connection and stop A is
    // one stop bit, both from the saved visit.
    EXPECT_EQ(sc.d.rows("vtx020", {"VTX02A", "VTX02B", "VTX02C", "VTX02D", "VTX02E", "VTX02F", "VTX02G", "VTX02I"}),
              std::vector<std::string>{"P0000007|C|A|E|A|A|B|D"});
}

// Covers the three ways out of the picker: Select gives the row's code word, Exit gives back the
// word passed in, and a delete followed by Exit changes the table but chooses nothing.
TEST(PortScreens, PickerReturnsTheCodeWordOrWhatCameIn) {
    Screens sc;
    sc.port("P0000001", "DAEAAB");
    // Two rows share one VTX02A value: the column names the owner of the list and is no unique
    // key.
    sc.port("P0000001", "NBICBC");
    std::string word;
    gui::Script pick;
    pick.expectDialog(kList).pick(2).press("Select");
    sc.play(pick, [&] { word = portPicker(sc.d.s(), "P0000001", kNoPort); });
    // The code word swaps the first two columns of the row: port N and type B are stored as "NB"
    // and come back as "BN", with the other four letters in place.
    EXPECT_EQ(word, "BNICBC");

    gui::Script leave;
    leave.expectDialog(kList).press("Exit");
    // Exit must hand back this very word, so a caller that already has a port keeps it when the
    // user backs out.
    sc.play(leave, [&] { word = portPicker(sc.d.s(), "P0000001", "ACEAAB"); });
    EXPECT_EQ(word, "ACEAAB");

    // The picker's delete marks the row and packs nothing.
    gui::Script del;
    // The marked row disappears from the list, which drops from two rows to one, though the file
    // still holds it.
    del.expectDialog(kList).pick(1).press("Delete Port").answer("Yes").expectRows(1).press("Exit");
    sc.play(del, [&] { portPicker(sc.d.s(), "P0000001", kNoPort); });
    sc.d.s().areas().select(1);
    ASSERT_TRUE(sc.d.s().areas().use("vtx020"));
    // recCount() includes rows marked as deleted, so it stays at 2 here, where portList's delete
    // brings the count down to 0.
    EXPECT_EQ(sc.d.s().areas().current().recCount(), 2u);
    sc.d.s().areas().closeAll();
}

// ---- terminals

TEST(Terminal, TypeOneDisplaysTransmitsDialsAndShowsTransferResults) {
    Screens sc;
    sc.port("P0000001", "DAEAAB");
    FakeCalls calls;
    // The result of the open call is the handle for what follows: the 3 given here comes back as
    // the first argument of the later calls on the port.
    calls.answers["ZQX06900AC"] = {3};
    calls.defaults["ZQX06900AG"] = 1;
    // Six bytes for the six "Display" ticks below, one byte a tick. The bell (7) leaves no
    // character on the screen, and the carriage return starts a new line.
    calls.answers["ZQX06900AF"] = {'H', 'i', 7, '\r', 'o', 'k'};
    calls.answers["ZQX06900AJ"] = {5, 1};
    gui::Script s;
    s.expectDialog(kList).press("Select").expectDialog("Teminal Emulator (Type 1)");
    for (int i = 0; i < 6; ++i) s.tick("Display");
    s.inspect("display", [](gui::Dialog& d) {
         EXPECT_EQ(sayText(d, "Line 23"), "Hi");
         EXPECT_EQ(sayText(d, "Line 24"), "ok");
         EXPECT_EQ(sayText(d, "Status"), "Ready");
     })
        .press("Transmit")
        .expectDialog("Transmit")
        .set("Text", "  LOGIN  ")
        .press("Transmit with CR/LF")
        .press("Dial")
        .expectDialog("Dial")
        .set("Number", "5551212")
        .press("Continue")
        .press("Download")
        .expectDialog("Select Protocol")
        .press("Xmodem CRC")
        .expectDialog("Download File")
        .set("File", "/tmp/in.dat")
        .press("Continue")
        .inspect("download", [](gui::Dialog& d) {
            // The download reads its results from the answers listed for ZQX06900AJ, so the status
            // depends on that list and on no real transfer.
            EXPECT_EQ(sayText(d, "Status"), "Download Complete");
            EXPECT_EQ(sayText(d, "Progress 1"), "Packets=       0");
        })
        .press("Upload")
        .expectDialog("Select Protocol")
        .close()   // no protocol chosen yet: nothing is sent
        .expectDialog("Upload File")
        .press("Browse")
        .pickFile("/tmp/out.txt")
        .press("Continue")
        .inspect("upload", [](gui::Dialog& d) { EXPECT_EQ(sayText(d, "Status"), "Upload Error"); })
        .press("Exit");
    sc.play(s, [&] { terminal(sc.d.s(), 1, "/tmp", calls); });
    // The row "DAEAAB" turned into arguments: D gives port 3, E gives 9600 and B gives 8 data
    // bits.
    EXPECT_TRUE(calls.called("ZQX06900AC(COM,3,9600,8,0,0,2048,2048)"));
    EXPECT_TRUE(calls.called("ZQX06900AH(3,0)"));
    // The blanks around "  LOGIN  " are trimmed before the carriage return and line feed are
    // added.
    EXPECT_TRUE(calls.called("ZQX06900AE(3,LOGIN\r\n)"));
    // The dial screen takes the bare number and puts the modem's tone dial command ATDT in front
    // of it.
    EXPECT_TRUE(calls.called("ZQX06900AE(3,ATDT5551212\r\n)"));
    // The last argument carries the protocol: "Xmodem CRC" is passed as C, after the handle and
    // the file name.
    EXPECT_TRUE(calls.called("ZQX06900AI(3,/tmp/in.dat,C)"));
    // Closing the protocol choice does not stop the file dialog from opening, but the upload must
    // then end in "Upload Error" without making this call.
    EXPECT_FALSE(calls.called("ZQX06900AP"));
    // The port is closed next to last, so that the library is still loaded for the close and is
    // released after it.
    EXPECT_EQ(calls.calls[calls.calls.size() - 2], "ZQX06900AD(3)");
    // Loads and releases must balance, so the count is back at zero when the screen has ended.
    EXPECT_EQ(calls.loaded[1], 0);
}

// Type 2 sends keys as they are pressed instead of through a Transmit dialog. Escape ends the
// screen and must still close the port.
TEST(Terminal, TypeTwoSendsKeysButNotTheBlank) {
    Screens sc;
    sc.port("P0000001", "BAEAAB");
    FakeCalls calls;
    calls.answers["ZQX06900AC"] = {1};
    // With this default the waiting count stays at 4 however often it is asked for. The "Status"
    // tick writes it to the log, where the test looks for it.
    calls.defaults["ZQX06900AG"] = 4;
    gui::Script s;
    s.expectDialog(kList)
        .press("Select")
        .expectDialog("Teminal Emulator Type 2")
        .type("a 1")
        .tick("Status")
        .key({gui::Key::Escape});
    sc.play(s, [&] { terminal(sc.d.s(), 2, "/tmp", calls); });
    std::vector<std::string> sent;
    for (const auto& c : calls.calls)
        if (c.rfind("ZQX06900AE", 0) == 0) sent.push_back(c);
    // Typing "a 1" makes two sends and not three: the letter goes out in upper case, the blank is
    // dropped and the digit is unchanged.
    EXPECT_EQ(sent, (std::vector<std::string>{"ZQX06900AE(1,A)", "ZQX06900AE(1,1)"}));
    EXPECT_TRUE(sc.logged("4"));
    EXPECT_TRUE(calls.called("ZQX06900AD(1)"));
}

TEST(Terminal, NoPortChosenOrAnOpenFailureEndsTheScreen) {
    Screens sc;
    sc.port("P0000001", "DAEAAB");
    FakeCalls none;
    gui::Script leave;
    leave.expectDialog(kList).press("Exit");
    sc.play(leave, [&] { terminal(sc.d.s(), 1, "/tmp", none); });
    // Leaving the port list ends the screen before the library is touched, so not even a load is
    // recorded.
    EXPECT_TRUE(none.calls.empty());

    FakeCalls refused;
    // A negative result from the open call means failure. It is logged with the port number, here
    // 3 from letter D, and no terminal dialog may open, which is why the script stops at Select.
    refused.answers["ZQX06900AC"] = {-2};
    gui::Script pick;
    pick.expectDialog(kList).press("Select");
    sc.play(pick, [&] { terminal(sc.d.s(), 1, "/tmp", refused); });
    EXPECT_TRUE(sc.logged("Error opening Communications port 3  #-2"));
    // The library was loaded before the open was tried, so the failure path has to release it as
    // well.
    EXPECT_EQ(refused.calls.back(), "release 1");
    EXPECT_EQ(refused.loaded[1], 0);
}

// ---- port and user configuration

TEST(PortConfiguration, FillsListsResetsAndOpensTheEditor) {
    // Follows one table through four stages: filled up to the wanted number of ports, given users
    // and addresses by hand, cleared by Reset, and opened in the editor.
    Screens sc;
    sc.d.addRow("vtx040", {{"VTX04A", "U0000001"}, {"VTX04C", "Pat Doe"}});
    gui::Script first;
    first.expectDialog("Port Configuration").expectRows(3).press("Exit");
    sc.play(first, [&] { portConfiguration(sc.d.s(), 3); });
    // The new rows get ids counted up from P0000001, and both other columns start as A.
    EXPECT_EQ(sc.d.rows("vtx010", {"VTX01A", "VTX01E", "VTX01D"}),
              (std::vector<std::string>{"P0000001|A|A", "P0000002|A|A", "P0000003|A|A"}));
    {
        // The block ends the life of these work areas before the next screen runs on the same
        // session.
        platform::WorkAreas areas(sc.d.s());
        areas.select(1);
        ASSERT_TRUE(areas.use("vtx010"));
        platform::Table& t = areas.current();
        // One value for each way a user is shown: one that is in vtx040 and gives its name, one
        // shown as "General User", and one that is not on file and shows as its id with "error".
        const char* users[] = {"U0000001", "U0000000", "U0000009"};
        for (int i = 0; i < 3; ++i) {
            // Record numbers start at 1, and each row is locked before it is written.
            t.go(i + 1);
            ASSERT_TRUE(t.rlock());
            t.put("VTX01B", users[i]);
            t.put("VTX01C", "10.0.0.1");
            t.unlock();
        }
    }
    gui::Script reset;
    reset.expectDialog("Port Configuration")
        .expectRows(3)   // a fuller table keeps its rows
        .expectRow(1, "P0000001 General User Port  10.0.0.1  Pat Doe")
        .expectRow(2, "P0000002 General User Port  10.0.0.1  General User")
        .expectRow(3, "P0000003 General User Port  10.0.0.1  U0000009 error")
        .press("Reset");
    sc.play(reset, [&] { portConfiguration(sc.d.s(), 2); });
    // The screen was opened for two ports, yet Reset blanks the user and address in all three
    // rows: it works on the rows on file and not on the number passed in.
    EXPECT_EQ(sc.d.rows("vtx010", {"VTX01B", "VTX01C"}), (std::vector<std::string>{"|", "|", "|"}));

    gui::Script select;
    // After the reset the user column is blank, and a blank user shows as "error" too. "More"
    // opens a second dialog under the same title, so it takes two Saves to get out: the inner one
    // first, then the editor itself.
    select.expectDialog("Port Configuration")
        .expectRow(1, "P0000001 General User Port             error")
        .pick(2)
        .press("Select")
        .expectDialog("Port Configuration Editor")
        .press("More")
        .expectDialog("Port Configuration Editor")
        .press("Save")
        .press("Save");
    sc.play(select, [&] { portConfiguration(sc.d.s(), 3); });
}

// Adds a user, edits the same user again and then tries the screen from another database. The
// stored password is read once and compared later, to show that an edit without a new password
// leaves it as it was.
TEST(UserConfiguration, AddsAUserWithAHashedPassword) {
    Screens sc;
    sc.d.addRow("vtx040", {{"VTX04A", "U0000004"}, {"VTX04C", "Lee Roe"}});
    gui::Script s;
    s.expectDialog("User Configuration")
        .expectRow(1, "U0000004   Lee Roe")
        .press("Add")
        .expectDialog("User Configuration Editor")
        .set("User Name", "Pat Doe")
        .set("Logon", "pdoe")
        .set("Password", "s3cret")
        .press("Save")
        .expectRows(2)
        .expectRow(2, "U0000005   Pat Doe")
        .press("Exit");
    // The database name is accepted with blanks around it and in lower case. The new user gets the
    // id after the highest one here, U0000005 after U0000004.
    sc.play(s, [&] { userConfiguration(sc.d.s(), "ZQDATA", "M0000001", " zqdata "); });
    const std::string stored = sc.d.field("vtx040", "U0000005", "VTX04H");
    EXPECT_EQ(sc.d.field("vtx040", "U0000005", "VTX04B"), "pdoe");
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_TRUE(shell::userPasswordMatches(stored, "s3cret"));
    // A shortened password has to fail, which rules out a comparison that stops at the end of the
    // shorter text.
    EXPECT_FALSE(shell::userPasswordMatches(stored, "s3cre"));

    // A blank password entry keeps the stored one; Exit writes nothing.
    gui::Script again;
    again.expectDialog("User Configuration")
        .pick(2)
        .press("Select")
        .expectDialog("User Configuration Editor")
        .expectValue("Logon", "pdoe")
        .set("Logon", "pat")
        .press("Save");
    sc.play(again, [&] { userConfiguration(sc.d.s(), "ZQDATA", "M0000001", "ZQDATA"); });
    EXPECT_EQ(sc.d.field("vtx040", "U0000005", "VTX04B"), "pat");
    EXPECT_EQ(sc.d.field("vtx040", "U0000005", "VTX04H"), stored);

    // An empty script means that no dialog may open at all: the refusal for another database shows
    // up in the log alone.
    gui::Script none;
    sc.play(none, [&] { userConfiguration(sc.d.s(), "ZQDATA", "M0000001", "OTHER"); });
    EXPECT_TRUE(sc.logged("This function may only be used in the ZQDATA database."));
    // An id that is not on file gives false. No kit is installed at this point, so the editor has
    // to give up before it shows anything.
    EXPECT_FALSE(userConfigEditor(sc.d.s(), "U0000099"));
}

TEST(UserConfiguration, MenuItemsOfAUser) {
    Screens sc;
    std::vector<MenuItem> choices{{"Claims", "C1"}, {"Reports", "R1"}};
    // The items are added in the opposite order to `choices`, so the listing below can show that
    // it follows the order of adding.
    for (int pick : {2, 1}) {
        gui::Script s;
        s.expectDialog("Add Menu Item").pick(pick).press("Select");
        sc.play(s, [&] { EXPECT_TRUE(addMenuItem(sc.d.s(), "M0000001", "U0000001", choices)); });
    }
    // The same user gets an item in a second menu, which must not count towards the first: the
    // count is kept per user and menu.
    gui::Script other;
    other.expectDialog("Add Menu Item").press("Select");
    sc.play(other, [&] { addMenuItem(sc.d.s(), "M0000002", "U0000001", choices); });
    EXPECT_EQ(menuItemCount(sc.d.s(), "U0000001", "M0000001"), 2);
    EXPECT_EQ(menuItemCount(sc.d.s(), "U0000002", "M0000001"), 0);

    // Starts with five stale entries. With a limit of 3, the two stored items fill the first two,
    // the third is cleared to record 0, and the fourth keeps "old" because it lies past the limit.
    std::vector<MenuItem> table(5, MenuItem{"old", "X", 9});
    listMenuItems(sc.d.s(), "U0000001", "M0000001", table, 3);
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[0].title + "|" + table[0].command, "Reports|R1");
    EXPECT_EQ(table[1].title + "|" + table[1].command, "Claims|C1");
    EXPECT_EQ(table[2].recno, 0u);
    EXPECT_EQ(table[3].title, "old");

    // The position counts from 1, so 0 is out of range, 3 is the cleared third entry, and 1
    // deletes table[0], the "Reports" item.
    EXPECT_FALSE(deleteMenuItem(sc.d.s(), table, 0));
    EXPECT_FALSE(deleteMenuItem(sc.d.s(), table, 3));   // an entry without a row
    EXPECT_TRUE(deleteMenuItem(sc.d.s(), table, 1));
    EXPECT_EQ(menuItemCount(sc.d.s(), "U0000001", "M0000001"), 1);
}

// ---- modem detection over a pty pair

class Child {
public:
    // `line`: a device the program reads and writes as its standard input
    // and output (its errors go nowhere).
    explicit Child(std::vector<std::string> args, const fs::path& line = {}) {
        // The child leaves through _exit() when something fails, so that the copied test process
        // never runs the parent's exit handlers or flushes its buffers twice.
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!line.empty()) {
                // O_NOCTTY keeps the pty from becoming the child's controlling terminal.
                const int fd = ::open(line.c_str(), O_RDWR | O_NOCTTY);
                const int null = ::open("/dev/null", O_WRONLY);
                if (fd < 0 || null < 0) ::_exit(126);
                ::dup2(fd, 0);
                ::dup2(fd, 1);
                ::dup2(null, 2);
            }
            // The pointers refer to the strings in `args`, which stay alive until execv() replaces
            // the process. The list must end in a null, and args[0] has to be a full path because
            // execv() does not search PATH.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    // Ends the program: SIGTERM, then SIGKILL after a second (the transfer
    // programs wait out their own time-outs otherwise).
    ~Child() {
        ::kill(pid_, SIGTERM);
        int st;
        // 100 tries of 10 ms make up the second of grace. waitpid() returns the pid once the child
        // has ended, which also reaps it, so no zombie is left behind.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &st, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &st, 0);
    }
    // True once the child holds `device` open (it has set its line).
    bool holds(const fs::path& device) const {
        std::error_code ec;
        // The device names in these tests are links made by socat, while /proc lists the real pty
        // device, so the link is resolved before the comparison.
        const fs::path target = fs::canonical(device, ec);
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec))
            if (fs::read_symlink(fd.path(), ec) == target) return true;
        return false;
    }

private:
    pid_t pid_ = -1;
};

// Asks every 10 ms, so the default 5000 gives 500 tries, and asks once more after the last sleep.
// `done` runs many times and must bear repeating; the time it takes itself comes on top of `ms`.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 10; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A pty pair whose near end is COM1 (COM2-COM10 name nothing) and, unless
// told otherwise, a modem on its far end.
struct ModemLine {
    fs::path dir, near, far, log;
    // Members are destroyed in reverse order, so the modem is stopped before the socat that
    // carries its line.
    std::unique_ptr<Child> socat, modem;
    explicit ModemLine(const fs::path& folder, bool withModem = true) : dir(folder / "pty") {
        fs::create_directories(dir);
        near = dir / "com1", far = dir / "modem", log = dir / "modem.log";
        // raw and echo=0 pass the bytes through unchanged and unrepeated, and ignoreeof keeps the
        // pair alive when a program closes its end.
        socat = std::make_unique<Child>(std::vector<std::string>{
            "/usr/bin/socat", "pty,raw,echo=0,ignoreeof,link=" + near.string(),
            "pty,raw,echo=0,ignoreeof,link=" + far.string()});
        // socat needs a moment to make the links. Without them ready_ stays false, and the tests
        // check it before they use the line.
        if (!waitFor([&] { return fs::exists(near) && fs::exists(far); })) return;
        ready_ = true;
        if (withModem)
            modem = std::make_unique<Child>(std::vector<std::string>{
            "/usr/bin/python3", std::string(ZQ_COMMS_TEST_DIR) + "/modem.py", far.string(), log.string()});
        std::string ini = "[Ports]\r\nCOM1=" + near.string() + "\r\n";
        // COM2 to COM10 point at a path that does not exist, so opening them fails and no real
        // port of the machine is touched.
        for (int n = 2; n <= 10; ++n) ini += "COM" + std::to_string(n) + "=" + (dir / "none").string() + "\r\n";
        platform::writeFileAtomic(dir / "serlink.ini", ini);
        ::setenv("ZQ_SERLINK_INI", (dir / "serlink.ini").c_str(), 1);
    }
    // The variable belongs to the whole process, so two lines cannot be in use at once, and it
    // must not outlive this one's ini file.
    ~ModemLine() { ::unsetenv("ZQ_SERLINK_INI"); }
    bool ready() const { return ready_; }
    bool ready_ = false;
    // The modem writes the log in its own time, so a missing file reads as nothing received yet.
    std::string received() const { return fs::exists(log) ? platform::readFile(log) : std::string(); }
};

TEST(ModemDetection, SendsATOnEveryPortThatOpens) {
    Screens sc;
    ModemLine line(sc.d.path());
    ASSERT_TRUE(line.ready()) << "socat made no pty pair";
    BindingCalls calls(fs::path(ZQ_BINARY_DIR) / "bin");
    gui::Script s;
    s.expectDialog("Automatic Modem Detection")
        .inspect("end", [](gui::Dialog& d) {
            bool complete = false;
            // Looks through the controls by their text, so the test does not depend on which one
            // shows the result.
            for (const auto& c : d.controls())
                if (auto* say = dynamic_cast<gui::Say*>(c.get()); say && say->text() == "Search Complete") complete = true;
            EXPECT_TRUE(complete);
        })
        .press("Cancel");
    sc.play(s, [&] { modemDetection(sc.d.s(), calls); });
    auto count = [&] {
        const std::string got = line.received();
        size_t n = 0;
        // Steps past both letters of each hit, so no "AT" is counted twice.
        for (size_t at = got.find("AT"); at != std::string::npos; at = got.find("AT", at + 2)) ++n;
        return n;
    };
    // The modem may still be reading when the screen has closed, so the test waits for the twelfth
    // command; the exact comparison then catches any surplus already logged. They all come through
    // COM1, the one port that opens.
    EXPECT_TRUE(waitFor([&] { return count() >= 12; })) << count();
    EXPECT_EQ(count(), 12u);
}

TEST(Terminal, TypeOneDialsAModemAndShowsItsAnswer) {
    Screens sc;
    ModemLine line(sc.d.path());
    ASSERT_TRUE(line.ready()) << "socat made no pty pair";
    BindingCalls calls(fs::path(ZQ_BINARY_DIR) / "bin");
    gui::Script s;
    // runTerminal() gets the code word directly, so no port list comes first. In "ABEAAB" the type
    // A stands before the port B, which is COM1.
    s.expectDialog("Teminal Emulator (Type 1)")
        .press("Dial")
        .expectDialog("Dial")
        .set("Number", "5551212")
        .press("Continue")
        .inspect("answer", [&](gui::Dialog&) {
            // "\r\nOK\r\n" waits on the port.
            EXPECT_TRUE(waitFor([&] { return calls.call("ZQX06900AG", {1}).value >= 6; }));
        });
    for (int i = 0; i < 6; ++i) s.tick("Display");
    s.inspect("display", [](gui::Dialog& d) {
         EXPECT_EQ(sayText(d, "Line 22"), "");
         EXPECT_EQ(sayText(d, "Line 23"), "OK");
         EXPECT_EQ(sayText(d, "Line 24"), "");
     })
        .press("Exit");
    sc.play(s, [&] { runTerminal(sc.d.s(), 1, "ABEAAB", sc.d.path(), calls); });
    EXPECT_EQ(line.received(), "ATDT5551212\r\n");
}

TEST(Terminal, TypeOneReceivesAFileByKermit) {
    Screens sc;
    ModemLine line(sc.d.path(), false);
    ASSERT_TRUE(line.ready()) << "socat made no pty pair";
    const fs::path source = line.dir / "CLAIMS.TXT", target = sc.d.path() / "received.txt";
    std::string data;
    for (int i = 0; i < 40; ++i) data += "claim line " + std::to_string(i) + "\r\n";
    // The length of 3 is needed because the text starts with a zero byte, where a plain literal
    // would end. These bytes and the CR LF pairs would show up any text conversion on the way.
    data += std::string("\0\x01\xff", 3);
    platform::writeFileAtomic(source, data);
    BindingCalls calls(fs::path(ZQ_BINARY_DIR) / "bin");
    // Declared outside the script so that the sender runs until play() is over, and after `line`
    // so that it is stopped before the pty pair goes.
    std::unique_ptr<Child> kermit;
    gui::Script s;
    s.expectDialog("Teminal Emulator (Type 1)")
        .inspect("sender", [&](gui::Dialog&) {
            // Started from within the open terminal dialog. "-Y" skips kermit's own start-up file,
            // carrier-watch is off because a pty has no carrier signal, and delay 0 makes it send
            // at once.
            kermit = std::make_unique<Child>(std::vector<std::string>{
                "/usr/bin/kermit", "-Y", "-C",
                "set line " + line.far.string() + ", set speed 9600, set carrier-watch off, set flow none, "
                "set file type binary, set delay 0, send " + source.string() + ", exit"});
        })
        .press("Download")
        .expectDialog("Select Protocol")
        .press("Kermit")
        .expectDialog("Download File")
        .set("File", target.string())
        .press("Continue")
        .inspect("status", [](gui::Dialog& d) { EXPECT_EQ(sayText(d, "Status"), "Kermit Download Complete"); })
        .press("Exit");
    sc.play(s, [&] { runTerminal(sc.d.s(), 1, "ABEAAB", sc.d.path(), calls); });
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(platform::readFile(target), data);
    // The transfer log lands in the folder passed to runTerminal().
    EXPECT_TRUE(fs::exists(sc.d.path() / "KERMIT.LOG"));
}

TEST(Terminal, TypeOneSendsAFileByKermit) {
    Screens sc;
    ModemLine line(sc.d.path(), false);
    ASSERT_TRUE(line.ready()) << "socat made no pty pair";
    const fs::path source = sc.d.path() / "OUT.TXT", inbox = line.dir / "inbox";
    fs::create_directories(inbox);
    const std::string data = "ISA*00*sample*~\r\nIEA*1*000000001~\r\n";
    platform::writeFileAtomic(source, data);
    BindingCalls calls(fs::path(ZQ_BINARY_DIR) / "bin");
    std::unique_ptr<Child> kermit;
    gui::Script s;
    s.expectDialog("Teminal Emulator (Type 1)")
        .inspect("receiver", [&](gui::Dialog&) {
            // Literal file names keep kermit from changing the case of OUT.TXT, the name the test
            // looks for in the inbox.
            kermit = std::make_unique<Child>(std::vector<std::string>{
                "/usr/bin/kermit", "-Y", "-C",
                "set line " + line.far.string() + ", set speed 9600, set carrier-watch off, set flow none, "
                "set file type binary, set file names literal, cd " + inbox.string() + ", receive, exit"});
            // An open device shows that kermit has started on its line, not that it is receiving
            // yet; the short sleep covers the commands in between.
            EXPECT_TRUE(waitFor([&] { return kermit->holds(line.far); }));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        })
        .press("Upload")
        .expectDialog("Select Protocol")
        .press("Kermit")
        .expectDialog("Upload File")
        .set("File", source.string())
        .press("Continue")
        .inspect("status", [](gui::Dialog& d) { EXPECT_EQ(sayText(d, "Status"), "Upload Complete"); })
        .press("Exit");
    sc.play(s, [&] { runTerminal(sc.d.s(), 1, "ABEAAB", sc.d.path(), calls); });
    // The receiver is a separate process and may still be finishing the file when the screen
    // reports success, so the content is polled for.
    EXPECT_TRUE(waitFor([&] { return fs::exists(inbox / "OUT.TXT") && platform::readFile(inbox / "OUT.TXT") == data; }));
    EXPECT_TRUE(fs::exists(sc.d.path() / "PROTOCAL.LOG"));
}

// XMODEM (sx) and ZMODEM (sz) senders on the far end: the file arrives at
// the name chosen in "Download File" and the status shows the result.
TEST(Terminal, TypeOneReceivesByXmodemAndZmodem) {
    // `padded` marks the protocol that sends whole blocks and no file length. `status` is compared
    // exactly, including the two blanks that end the Zmodem text.
    struct Case {
        const char* protocol;
        std::vector<std::string> sender;
        const char* status;
        bool padded;
    } cases[] = {
        {"Xmodem CRC", {"/usr/bin/sx", "-b"}, "Download Complete", true},
        {"Zmodem", {"/usr/bin/sz", "-b"}, "Zmodem Download Complete  ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        Screens sc;
        ModemLine line(sc.d.path(), false);
        ASSERT_TRUE(line.ready()) << "socat made no pty pair";
        std::string data;
        // Steps of 7 wrap through all 256 byte values, control characters included. 3000 is no
        // multiple of 128: 24 XMODEM blocks hold 3072 bytes, which leaves 72 of padding.
        for (int i = 0; i < 3000; ++i) data += static_cast<char>(i * 7);
        platform::writeFileAtomic(line.dir / "batch.dat", data);
        const fs::path target = sc.d.path() / "batch.in";
        BindingCalls calls(fs::path(ZQ_BINARY_DIR) / "bin");
        std::unique_ptr<Child> sender;
        // A copy, because the cases are const and the path of the file to send has to be added at
        // the end.
        std::vector<std::string> args = c.sender;
        args.push_back((line.dir / "batch.dat").string());
        gui::Script s;
        s.expectDialog("Teminal Emulator (Type 1)")
            .inspect("sender", [&](gui::Dialog&) { sender = std::make_unique<Child>(args, line.far); })
            .press("Download")
            .expectDialog("Select Protocol")
            .press(c.protocol)
            .expectDialog("Download File")
            .set("File", target.string())
            .press("Continue")
            .inspect("status", [&](gui::Dialog& d) { EXPECT_EQ(sayText(d, "Status"), c.status); })
            .press("Exit");
        sc.play(s, [&] { runTerminal(sc.d.s(), 1, "ABEAAB", sc.d.path(), calls); });
        // A missing file reads as empty, so the size check reports it instead of the read failing.
        const std::string got = fs::exists(target) ? platform::readFile(target) : std::string();
        ASSERT_GE(got.size(), data.size());
        EXPECT_EQ(got.substr(0, data.size()), data);
        // What follows the data must be nothing but the XMODEM fill byte 0x1A; ZMODEM has to
        // deliver the exact length.
        if (c.padded) EXPECT_EQ(got.find_first_not_of('\x1a', data.size()), std::string::npos);
        else EXPECT_EQ(got.size(), data.size());
        // The source lies in the pty subfolder, so a batch.dat up here could only have come from
        // the transfer using the sender's file name.
        EXPECT_FALSE(fs::exists(sc.d.path() / "batch.dat")) << "the sender's name is not used";
    }
}

}  // namespace
}  // namespace zq::comms::ui
