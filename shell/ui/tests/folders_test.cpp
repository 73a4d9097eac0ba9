// Folder and claims-software settings, the logon and the security switch.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.hpp"
#include "shell/ui/admin.hpp"
#include "shell/ui/folders.hpp"
#include "shell/ui/tests/admin_fixture.hpp"

namespace zq::shell {
namespace {

namespace fs = std::filesystem;
using shtest::AdminFixture;
namespace gui = platform::gui;

// Saving a folder that does not exist warns but still stores it, which the first save and the read
// after it show. The script is written in the order in which the calls below use it up: the
// warning belongs to ZQSAVEDIR, the dialog to ZQSETBASEDIR.
TEST(Folders, X12FolderAndBaseDirectoryFiles) {
    AdminFixture f;
    const fs::path dir = f.d.dir.path();
    const std::string folder = (dir / "DATA").string();
    fs::create_directories(folder);
    gui::Script script;
    script.expectMessage("Specified Folder Does Not Exist")
        .expectDialog("Set BASE Directory").press("Browse").pickFolder(folder).press("Save");
    f.play(script);
    // A drive given as a letter or with its colon names the same file.
    ZQSAVEDIR(f.s(), folder, "D:\\NOWHERE", "C");
    EXPECT_TRUE(fs::exists(fs::path(folder) / "config.xml"));
    EXPECT_EQ(ZQGETDIR(f.s(), folder, "C:"), "D:\\NOWHERE");
    ZQSAVEDIR(f.s(), folder, folder, "C");   // exists: no warning
    EXPECT_EQ(ZQGETDIR(f.s(), folder, "C"), folder);
    const std::string text = platform::readFile(fs::path(folder) / "config.xml");
    // Position 0: the file starts with the folder's element, with nothing before it. The next two
    // checks fix the order of date and time and the CR LF between the elements.
    EXPECT_EQ(text.find("<DATADIR>"), 0u);
    EXPECT_NE(text.find("</DATADIR>\r\n<DATE>"), std::string::npos);
    EXPECT_NE(text.find("</DATE>\r\n<TIME>"), std::string::npos);

    EXPECT_TRUE(ZQSETBASEDIR(f.s()));
    EXPECT_EQ(ZQGETBASEDIR(f.s()), folder);
    f.kit.expectFinished();

    gui::Script x12;
    // Two runs of the same dialog: the first changes the folder but leaves with "Exit", so the old
    // one must remain; the second stores the new one.
    x12.expectDialog("Set X12 File Folder").expectValue("DATADIR", folder).set("DATADIR", "/srv/x12").press("Exit")
        .expectDialog("Set X12 File Folder").set("DATADIR", dir.string()).press("Save");
    f.play(x12);
    EXPECT_FALSE(ZQSETDIR(f.s(), folder, "C"));
    EXPECT_EQ(ZQGETDIR(f.s(), folder, "C"), folder);
    EXPECT_TRUE(ZQSETDIR(f.s(), folder, "C"));
    EXPECT_EQ(ZQGETDIR(f.s(), folder, "C"), dir.string());
    f.kit.expectFinished();
}

// Walks through one manual save and two searches, the first with nothing to find and the second
// with two packages. A question can be scripted by a part of its text: "Exit Now?" answers the
// same question as the full sentence above it.
TEST(Folders, ClaimsSoftwareAndItsAutomaticSearch) {
    AdminFixture f;
    const fs::path dir = f.d.dir.path();
    const std::string folder = dir.string();
    gui::Script script;
    script.expectMessage("Specified Executable Program File Does Not Exist")
        .answer("No", "Changes require the restart of this program. Exit Now?")
        // nothing installed: "None"
        .answer("Yes", "Run auto detection for claims software packages?")
        .expectDialog("Claims Software Auto Detection Results ").expectRows(1).expectRow(1, "None").press("Exit")
        // two packages installed; the second is chosen
        .answer("Yes", "Run auto detection")
        .expectDialog("Claims Software Auto Detection Results ").expectRows(2).pick("MOBS").press("Select")
        .answer("Yes", "Set Medicare Offline Billing Software MOBS as the claims software?")
        .expectMessage("Specified Executable Program File Does Not Exist")
        .answer("Yes", "Exit Now?");
    f.play(script);
    ZQSAVECLMS(f.a(), "C", folder, "C:\\nowhere\\claims.exe", "*.txt", "C:\\nowhere", "", "Claims");
    EXPECT_EQ(ZQGETCLMS(f.s(), folder, "C", 1), "C:\\nowhere\\claims.exe");
    EXPECT_EQ(ZQGETCLMS(f.s(), folder, "C", 5), "Claims");

    const fs::path root = dir / "root";
    // `root` has not been created yet, so this search finds nothing and its list has the single
    // row "None".
    ZQDETECTCLMS(f.a(), folder, "C", root);
    // Empty programs would do as well for the search's file names; what matters is the folder and
    // name under `root`, which takes the place of drive C.
    for (const char* p : {"winpcace/pcace32.exe", "mobs/mobs.exe"}) {
        fs::create_directories((root / p).parent_path());
        std::ofstream(root / p) << "x";
    }
    ZQDETECTCLMS(f.a(), folder, "C", root);
    f.kit.expectFinished();
    // The number picks the stored setting: 5 is the package's name, 2 its folder and 4 the file
    // pattern inside that folder. The file was found at root/mobs/mobs.exe, yet the settings say
    // "C:\mobs", because `root` is replaced by the drive. That path does not exist here, hence the
    // second warning in the script.
    EXPECT_EQ(ZQGETCLMS(f.s(), folder, "C", 5), "Medicare Offline Billing Software MOBS");
    EXPECT_EQ(ZQGETCLMS(f.s(), folder, "C", 2), "C:\\mobs");
    EXPECT_EQ(ZQGETCLMS(f.s(), folder, "C", 4), "C:\\mobs\\*.txt");
    EXPECT_EQ(ZQGETCLMS(f.s(), folder, "C", 3), "");
}

// The dialog is run twice with the same arguments. The second run starts from what the first one
// stored, so its expected values prove that both the typed name and the picked file were saved.
TEST(Folders, ClaimsSoftwareDialogSaves) {
    AdminFixture f;
    const std::string folder = f.d.dir.path().string();
    gui::Script script;
    script.expectDialog("Claims Software Configuration ")
        .set("The name of the claims software", "Front Desk")
        .press("Browse X12 file").pickFile("/srv/claims/out.x12")
        .press("Save")
        .answer("No", "Exit Now?")
        .expectDialog("Claims Software Configuration ")
        .expectValue("The name of the claims software", "Front Desk")
        .expectValue("The name of the X12 file being created", "/srv/claims/out.x12")
        .press("Exit");
    f.play(script);
    ZQSETCLMS(f.a(), folder, folder, "C");
    ZQSETCLMS(f.a(), folder, folder, "C");
    f.kit.expectFinished();
}

TEST(Logon, PasswordsAreStoredAsSaltedHashes) {
    const std::string a = userPasswordHash("tulip");
    const std::string b = userPasswordHash("tulip");
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);   // salted
    EXPECT_EQ(a.find("tulip"), std::string::npos);
    // Blanks around the typed password do not count, but a longer, shorter, differently cased or
    // empty one is refused.
    EXPECT_TRUE(userPasswordMatches(a, " tulip "));
    for (const char* wrong : {"tulips", "tuli", "Tulip", ""}) EXPECT_FALSE(userPasswordMatches(a, wrong)) << wrong;
    EXPECT_FALSE(userPasswordMatches("tulip", "tulip"));   // a password kept in clear is never accepted
    // 2 + 30 characters give the length of a real hash, so the length alone must not make a stored
    // value acceptable.
    EXPECT_FALSE(userPasswordMatches("$A" + std::string(30, '!'), "tulip"));
}

// Uses up the four attempts in one dialog: a shortened password, a part of the logon, the other
// user's logon with this password, and at last the right pair with blanks around the password. In
// the second dialog all four attempts fail and in the third "Exit" is pressed; both give back the
// "?" passed in.
TEST(Logon, DialogChecksLogonAndPasswordFourAttemptsAtMost) {
    AdminFixture f;
    f.tables({"vtx040"});
    f.row("vtx040", {{"VTX04A", "U0000002"}, {"VTX04B", "admin"}, {"VTX04H", userPasswordHash("s3cret")}});
    // The logon "ad" is the beginning of "admin", so a comparison by prefix would mix up the two
    // users.
    f.row("vtx040", {{"VTX04A", "U0000003"}, {"VTX04B", "ad"}, {"VTX04H", userPasswordHash("other")}});
    const fs::path users = f.d.dir.path();
    // Starts outside the folder of the user table, so that the last check can tell whether ZQLOGON
    // returned to where it was.
    f.a().changeDir(users / "..");   // the current directory is restored afterwards

    EXPECT_EQ(ZQLOGON(f.s(), "?", 0, users, "ZQK4M510"), "?");   // switch off: no dialog
    gui::Script script;
    script.expectDialog("Tarn Software Logon     - Model :ZQK4M510")
        .set("Logon", "admin").set("Password", "s3cre").press("Continue")        // a password that only begins with it
        .expectValue("Logon", "").set("Logon", "adm").set("Password", "s3cret").press("Continue")   // part of a logon
        .set("Logon", "ad").set("Password", "s3cret").press("Continue")          // another user's logon
        .set("Logon", "admin").set("Password", " s3cret ").press("Continue")
        .expectDialog("Tarn Software Logon     - Model :ZQK4M510")
        .set("Logon", "x").press("Continue").press("Continue").press("Continue").press("Continue")
        .expectDialog("Tarn Software Logon     - Model :ZQK4M510").press("Exit");
    f.play(script);
    EXPECT_EQ(ZQLOGON(f.s(), "?", 1, users, "ZQK4M510"), "U0000002");
    EXPECT_EQ(ZQLOGON(f.s(), "?", 1, users, "ZQK4M510"), "?");
    EXPECT_EQ(ZQLOGON(f.s(), "?", 1, users, "ZQK4M510"), "?");
    f.kit.expectFinished();
    EXPECT_EQ(f.s().cwd(), users / "..");
}

// Answering "No" leaves the security on and the dialog open; only "Yes" brings the restart message
// and the result 0.
TEST(Logon, SecuritySwitchOff) {
    AdminFixture f;
    gui::MainWindow win(f.kit, "Main", gui::Box::cells(10, 10, 18, 95));
    f.a().window = &win;
    gui::Script script;
    script.expectDialog("Security Control").expectButton("Set Security ON", true)
        .press("Set Security OFF").answer("No", "Turn OFF logon security?")
        .press("Set Security ON")
        .press("Set Security OFF").answer("Yes", "Turn OFF logon security?")
        .expectMessage("Restart the model ZQK4M510 for logon")
        .press("Continue");
    f.play(script);
    EXPECT_EQ(ZQ_SECSW(f.a(), 1), 0);
    // There is one item, although the switch was pressed several times, and it still reads
    // "Security ON" after the result 0.
    ASSERT_EQ(win.messageItems().size(), 1u);
    EXPECT_EQ(win.messageItems()[0].text, "Security ON");
    f.kit.expectFinished();
    // `win` is declared after the fixture and destroyed before it, so the Admin must not keep the
    // pointer.
    f.a().window = nullptr;
}

}  // namespace
}  // namespace zq::shell
