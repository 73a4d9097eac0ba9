// The contract editor, its X12 transaction configurations, the delete
// confirmation and the script store, played by a script.
#include <gtest/gtest.h>

#include <mutex>

#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "shell/zqini.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "x12out/contracts.hpp"
#include "x12out/control.hpp"
#include "x12out/ui/contract_screens.hpp"

namespace zq::x12out {
namespace {

namespace gui = platform::gui;
namespace fs = std::filesystem;
using database::testing::putRow;
using database::testing::TempDir;

// The data directory is built once per process, on first use, and the tests copy from it instead
// of creating their own. If creation throws, call_once leaves the flag unset, so the next test
// tries again. Nothing may be written into this directory, since later tests would inherit the
// change.
const fs::path& templateDirectory() {
    static TempDir dir;
    static std::once_flag once;
    std::call_once(once, [] {
        platform::Session s(dir.path(), dir.path());
        if (!database::createDataDirectory(s, dir.path() / "data", "ZQK4M510",
                                           shell::SettingsStrings::defaults().isysini))
            throw std::runtime_error("the test data directory cannot be made");
    });
    static const fs::path data = dir.path() / "data";
    return data;
}

// Each test gets its own copy of the data, its own session and its own scripted kit, so rows left
// by one test are never seen by the next.
struct ContractScreens : ::testing::Test {
    void SetUp() override {
        // The contents of the template go straight into `dir`, which then serves as both
        // directories given to the session. That is why the tests find tables, scripts and exports
        // directly under dir.path().
        fs::copy(templateDirectory(), dir.path(), fs::copy_options::recursive);
        session = std::make_unique<platform::Session>(dir.path(), dir.path());
        s().kit = &kit;
        s().setMessages(&kit);
        // The carrier that the contract below points to. The contract key is the provider id
        // followed by the carrier id, P0000001 and I0000001, and the tests extend it with a suffix
        // for configurations and scripts.
        putRow(s(), "qdb100", std::vector<std::pair<std::string, std::string>>{{"QDB10A", "I0000001"},
                                                                                {"QDB10B", "ACME HEALTH"}});
        // QDB02E packs several values at fixed positions: 16 characters of submitter id, 6 of
        // submitter number, then "KEEP " and the EMC id from offset 27. The blanks after
        // SUBMITTER-ID are therefore part of the layout.
        putRow(s(), "qdb020", std::vector<std::pair<std::string, std::string>>{
                                  {"QDB02A", "P0000001I0000001"}, {"QDB02B", "OLDID"}, {"QDB02C", "A"},
                                  {"QDB02E", "SUBMITTER-ID    SUB001KEEP EMC-ID"}});
    }
    // The kit is declared after the session and so is destroyed before it; the session must let go
    // of it as a message target first.
    void TearDown() override { s().setMessages(nullptr); }
    platform::Session& s() { return *session; }
    // The rows of a table: the named fields of each live row joined by "|".
    std::vector<std::string> rows(const char* table, std::initializer_list<const char*> fields) {
        platform::WorkAreas areas(s());
        areas.select(1);
        EXPECT_TRUE(database::openTable(areas, database::table(table), 1));
        platform::Table& t = areas.current();
        std::vector<std::string> out;
        for (t.goTop(); !t.eof(); t.skip()) {
            // A row marked as deleted can still be reached by skip(), so it is passed over here.
            // Otherwise the delete test would count rows that are gone.
            if (t.deleted()) continue;
            std::string row;
            // The bar is added only once the row holds text, so an empty first field leaves no
            // trace: the values "" and "X" give "X", not "|X". Put a field that is always filled,
            // such as the key, first.
            for (const char* f : fields) row += (row.empty() ? "" : "|") + t.trim(f);
            out.push_back(row);
        }
        return out;
    }
    TempDir dir;
    std::unique_ptr<platform::Session> session;
    gui::ScriptedKit kit;
    // Both ids match the rows put by SetUp, so this call opens the contract P0000001I0000001.
    ContractCall provider{1, "P0000001", "I0000001", "?", 2};
};

// One script runs through nested dialogs. The first Save closes the configuration and the second
// closes the contract editor; between them the 837 status must already read Present, so the editor
// has to refresh it when the inner dialog returns.
TEST_F(ContractScreens, ConfigurationSavedFromTheEditorShowsPresent) {
    gui::Script script;
    script.expectDialog("Provider Insurance Contract Editor")
        .expectValue("Insurance Carrier", "Insurance Carrier: ACME HEALTH")
        .expectValue("837 Configuration", "Claim Submission Configuration Not Present")
        .expectValue("270 Configuration", "Eligibility Configuration Not Present")
        .press("Configure 837")
        .expectDialog("X12 837 Claim Submission Configuration")
        .expectValue("Control Mode", "Control Mode: Inactive")
        .expectValue("Interchange Sender ID:", "")
        .press("Control Mode Choice").expectDialog("Control Mode").press("Production")
        .set("Interchange Sender ID:", "SENDER1").set("Logon:", "USER").set("Password:", "S3CRET")
        .press("Save")
        .expectValue("837 Configuration", "Claim Submission Configuration Present")
        .set("Insurance ID Number:", "NEWID").set("Accept Assignment:", "Yes")
        .press("Save");
    // The script is loaded before the screen is called because the whole dialogue is played inside
    // CTLD06900. expectFinished then fails if the screen returned with steps left over.
    kit.play(script);
    EXPECT_EQ(CTLD06900(s(), provider), "");
    kit.expectFinished();
    // The configuration is stored under the contract key plus AB. The password column holds only a
    // mark, so the check after this one goes through loadConfig to get the real password back.
    EXPECT_EQ(rows("qdb660", {"QDB66A", "QDB66B", "QDB66C", "QDB66G", "QDB66H"}),
              std::vector<std::string>{"P0000001I0000001AB|I|SENDER1|USER|*ENCRYPTED*"});
    EXPECT_EQ(loadConfig(s(), "P0000001I0000001AB")->password, "S3CRET");
    // SetUp stored OLDID and A. Both columns differ now, which shows that the outer Save wrote the
    // fields set after the configuration dialog had closed.
    EXPECT_EQ(rows("qdb020", {"QDB02B", "QDB02C"}), std::vector<std::string>{"NEWID|B"});
    // The password is masked: the transcript of what was shown never holds it.
    EXPECT_EQ(kit.transcriptText().find("= \"S3CRET\""), std::string::npos);
    // The masked form must appear as well; without this check the one above would also pass if the
    // password field were missing from the transcript altogether.
    EXPECT_NE(kit.transcriptText().find("get \"Password\" = \"****"), std::string::npos);

    // A carrier id that is not 8 characters shows nothing.
    EXPECT_EQ(CTLD06900(s(), {1, "P0000001", "I01", "?", 2}), "00");
    // The configuration screen can be called without the editor, so it has to refuse the
    // three-character id I01 by itself.
    EXPECT_EQ(CTLD06910(s(), {1, "P0000001", "I01", "?", 2}, "AB"), "00");
}

// The steps build on one another: a clear password is read, saved enciphered, read with a foreign
// key and finally emptied. Their order matters, as each starts from the table, password file and
// key file the previous one left.
TEST_F(ContractScreens, CarrierPasswordsAreKeptEncipheredWithAKeyOutsideTheData) {
    TempDir keys;
    const fs::path keyFile = keys.path() / "carrier.key";
    // The setting must be in place before the first save. It names a file that does not exist yet,
    // in a temporary directory apart from the data, so the save itself has to create the key.
    platform::writeFileAtomic(s().programDir() / "programs.ini", "CARRIERKEYFILE=" + keyFile.string() + "\r\n");
    const std::string key = "P0000001I0000001AB";
    // Masked to the owner, group and other bits, so that special mode bits do not disturb the
    // comparisons.
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    // Reads the password the way the compile does, from separate provider, carrier and transaction
    // codes instead of the joined key. It is a lambda because the same read is repeated after each
    // change and must throw at the end.
    const auto password = [&] { return CTL21300(s(), 11, "?", "P0000001", "", "I0000001", {}, "", "AB"); };

    // A password stored in clear by an earlier version still reads, in the
    // editor and in the compile.
    putRow(s(), "qdb660", std::vector<std::pair<std::string, std::string>>{{"QDB66A", key}, {"QDB66H", "OldClear"}});
    EXPECT_EQ(loadConfig(s(), key)->password, "OldClear");
    EXPECT_EQ(password(), "OldClear");

    // Saved again, it is enciphered: the table holds the mark, neither the
    // table nor the password file holds the password, and both it and the
    // key made on the way are the owner's only.
    TxConfig c = *loadConfig(s(), key);
    // The caller hands over the password in clear; enciphering is the job of saveConfig.
    c.password = "S3cret-Pw!";
    ASSERT_TRUE(saveConfig(s(), key, c));
    // Comparing the complete list of rows also proves that the save replaced the old row instead
    // of adding a second one with the same key.
    EXPECT_EQ(rows("qdb660", {"QDB66A", "QDB66H"}), std::vector<std::string>{key + "|*ENCRYPTED*"});
    const fs::path table = s().resolve("qdb660.dbf"), secrets = s().resolve("qdb660.pwd");
    for (const fs::path& p : {table, secrets}) {
        SCOPED_TRACE(p.string());
        // The raw bytes are searched, and only for the start of the password, so a truncated
        // remnant in either file would be found too.
        EXPECT_EQ(platform::readFile(p).find("S3cret"), std::string::npos);
        EXPECT_EQ(mode(p), fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(mode(keyFile), fs::perms::owner_read | fs::perms::owner_write);
    // 64 key characters and a CR LF make 66, the same shape as the replacement key written further
    // down.
    EXPECT_EQ(platform::readFile(keyFile).size(), 66u);
    EXPECT_EQ(loadConfig(s(), key)->password, "S3cret-Pw!");
    EXPECT_EQ(password(), "S3cret-Pw!");

    // Scripts are private too.
    ASSERT_TRUE(UPD06907(s(), "P0000001I0000001A", "LOGON $LOGON\r\nPASSWORD $PASSWORD\r\n"));
    EXPECT_EQ(mode(s().resolve("qdb360.dbf")), fs::perms::owner_read | fs::perms::owner_write);
    std::string error;
    ASSERT_TRUE(CTLD06908A(s(), dir.path() / "out.scr", "P0000001I0000001A", error)) << error;
    // An exported script lies outside the table, so its mode has to be checked on its own.
    EXPECT_EQ(mode(dir.path() / "out.scr"), fs::perms::owner_read | fs::perms::owner_write);

    // With another key it cannot be read: the editor says so, the compile stops.
    platform::writeFileAtomic(keyFile, std::string(64, 'a') + "\r\n");
    EXPECT_EQ(loadConfig(s(), key)->password, "");
    EXPECT_NE(loadConfig(s(), key)->passwordError.find("cannot be read with the key"), std::string::npos);
    EXPECT_THROW(password(), platform::Error);

    // An empty password leaves an empty field and no line.
    c.password.clear();
    // This save succeeds although the key file still holds the other key, so clearing a password
    // does not depend on being able to read the old one.
    ASSERT_TRUE(saveConfig(s(), key, c));
    EXPECT_EQ(rows("qdb660", {"QDB66H"}), std::vector<std::string>{""});
    EXPECT_EQ(platform::readFile(secrets), "");
}

TEST_F(ContractScreens, CarrierButtonSavesThenOpensTheCarrierEditor) {
    gui::Script script;
    script.expectDialog("Provider Insurance Contract Editor")
        .set("Insurance ID Number:", "NEWID")
        .press("Carrier Editor")
        .expectDialog("Insurance Carrier Edit")
        .expectValue("Carrier Name:", "ACME HEALTH")
        .set("Carrier Name:", "ACME HEALTH PLAN")
        .press("Save");
    kit.play(script);
    CTLD06900(s(), provider);
    kit.expectFinished();
    // The contract editor's own Save is never pressed in the script, so NEWID can only have been
    // stored by the Carrier Editor button.
    EXPECT_EQ(rows("qdb020", {"QDB02B"}), std::vector<std::string>{"NEWID"});
    EXPECT_EQ(rows("qdb100", {"QDB10B"}), std::vector<std::string>{"ACME HEALTH PLAN"});
}

TEST_F(ContractScreens, DeletingTheContractTakesItsConfigurations) {
    for (const char* code : {"AA", "AB", "AC", "AD", "AE"}) saveConfig(s(), std::string("P0000001I0000001") + code, {});
    saveConfig(s(), "P0000002I0000001AB", {});   // another contract's
    // "no" (or "Exit") deletes nothing; the editor closes either way.
    kit.play(gui::Script().expectDialog("Provider Insurance Contract Editor").press("Delete")
                 .expectDialog("Delete Insurance Contract").set("Answer", "no").press("Continue"));
    CTLD06900(s(), provider);
    kit.expectFinished();
    // Five configurations of this contract and one of P0000002 make six.
    EXPECT_EQ(rows("qdb660", {"QDB66A"}).size(), 6u);

    kit.play(gui::Script().expectDialog("Provider Insurance Contract Editor").press("Delete")
                 .expectDialog("Delete Insurance Contract").set("Answer", "yEs").press("Continue"));
    CTLD06900(s(), provider);
    kit.expectFinished();
    // The surviving row shares the carrier id and the code AB with the deleted contract, so it
    // stays only if the deletion matches the provider part of the key as well.
    EXPECT_EQ(rows("qdb660", {"QDB66A"}), std::vector<std::string>{"P0000002I0000001AB"});
    EXPECT_TRUE(rows("qdb020", {"QDB02A"}).empty());
}

TEST_F(ContractScreens, SubmitterDataKeepsTheEmcIdAndLegacyKeepsTheSubmitter) {
    gui::Script script;
    // Legacy Configuration opens a dialog with the same title as the editor it comes from; the EMC
    // ID field tells them apart. EMC2 is typed before Receiver Data opens, so it must survive that
    // nested dialog until the last Save.
    script.expectDialog("Provider Insurance Contract Editor").press("Submitter Data")
        .expectDialog("Provider Submitter Data")
        .expectValue("Submitter ID:", "SUBMITTER-ID")
        .set("Submitter ID:", "NEWSUB").set("Submitter Number:", "42").set("Submitter Name:", "CLINIC")
        .press("Save")
        .press("Legacy Configuration")
        .expectDialog("Provider Insurance Contract Editor")
        .expectValue("EMC ID:", "EMC-ID")
        .set("EMC ID:", "EMC2").press("Receiver Data")
        .expectDialog("Provider Receiver Data").set("Receiver ID:", "RCV1").set("Receiver Password:", "PW123456")
        .press("Save")
        .press("Save");
    kit.play(script);
    CTLD06900(s(), provider);
    kit.expectFinished();
    // NEWSUB is padded to 16 characters and 42 to 6, "KEEP " is carried over from SetUp, and EMC2
    // replaces the EMC id at offset 27. Each screen rewrites its own part of QDB02E and must leave
    // the rest in place.
    EXPECT_EQ(rows("qdb020", {"QDB02E", "QDB02K", "QDB02S"}),
              std::vector<std::string>{"NEWSUB          42    KEEP EMC2|CLINIC|PW123456"});
    EXPECT_EQ(kit.transcriptText().find("= \"PW123456\""), std::string::npos);
}

// Case and surrounding blanks are ignored, but the word must be complete: " YeS " confirms, while
// a single "Y" does not.
TEST(ContractDelete, AnswerMustBeYes) {
    EXPECT_EQ(CTLD06900H("N", "yes"), "Y");
    EXPECT_EQ(CTLD06900H("N", " YeS "), "Y");
    EXPECT_EQ(CTLD06900H("N", "Y"), "N");
    EXPECT_EQ(CTLD06900H("N", ""), "N");
}

TEST_F(ContractScreens, ScriptStoreRoundTrip) {
    const std::string key = "P0000001I0000001I";
    putRow(s(), "qdb360", std::vector<std::pair<std::string, std::string>>{{"QDB36A", key + "   9"},
                                                                            {"QDB36B", "OLD LINE"}});
    const std::string longLine(80, 'X');
    struct Case {
        std::string text;
        std::vector<std::string> stored;
        std::string loaded;
    };
    // In the first case the leading blanks stay in the table but are gone when the script is
    // loaded, and the last line gains the line break it lacked. In the second, 80 characters are
    // cut to 72. An empty text leaves no rows at all.
    const Case cases[] = {
        {"  DIAL 555  \r\nSEND $SENDFILE\r\nLAST", {"   1|  DIAL 555", "   2|SEND $SENDFILE", "   3|LAST"},
         "DIAL 555\r\nSEND $SENDFILE\r\nLAST\r\n"},
        {longLine + "\r\n", {"   1|" + longLine.substr(0, 72)}, longLine.substr(0, 72) + "\r\n"},
        {"A\nB\r\n", {"   1|AB"}, "AB\r\n"},   // a stray line break cannot make a line of its own
        {"", {}, ""},
    };
    // The cases share one table, so each also checks that the lines of the previous script are
    // gone.
    for (const Case& c : cases) {
        ASSERT_TRUE(UPD06907(s(), key, c.text));
        std::vector<std::string> stored;
        for (const std::string& r : rows("qdb360", {"QDB36A", "QDB36B"}))
            if (r.starts_with(key)) stored.push_back(r.substr(key.size()));
        EXPECT_EQ(stored, c.stored) << c.text;
        EXPECT_EQ(loadScript(s(), key), c.loaded);
    }
}

TEST_F(ContractScreens, ScriptStoreWithoutExclusiveUseChangesNothing) {
    const std::string key = "P0000001I0000001I";
    ASSERT_TRUE(UPD06907(s(), key, "KEEP\r\n"));
    // Holds the table open as another user would, for the rest of the test. Storing needs the
    // table exclusively, while loadScript can still read it.
    database::testing::HeldOpen other(dir.path(), "qdb360.dbf");
    ASSERT_TRUE(other.opened());
    EXPECT_FALSE(UPD06907(s(), key, "NEW\r\n"));
    EXPECT_EQ(loadScript(s(), key), "KEEP\r\n");

    // After the message the editor stays open with the text unsaved, which is why the script has
    // to press Exit.
    gui::Script script;
    script.expectDialog("Transmission Script Editor").set("Script", "NEW").press("Save")
        .expectMessage("in use by another user").press("Exit");
    kit.play(script);
    CTLD06907(s(), "P0000001I0000001", "I0000001", "ACME HEALTH", 'B');
    kit.expectFinished();
    EXPECT_EQ(loadScript(s(), key), "KEEP\r\n");
}

// The script export: lines in key order without trailing blanks; an
// existing file is overwritten only when the user says so; a blank name
// writes nothing.
TEST_F(ContractScreens, ScriptExport) {
    const std::string key = "P0000001I0000001I";
    for (const auto& [number, line] : std::vector<std::pair<std::string, std::string>>{
             {"   2", "SEND $SENDFILE   "}, {"   1", "DIAL 555"}, {"9999", ""}})
        putRow(s(), "qdb360", std::vector<std::pair<std::string, std::string>>{{"QDB36A", key + number},
                                                                                {"QDB36B", line}});
    // A script of another carrier, which must not appear in the export.
    putRow(s(), "qdb360", std::vector<std::pair<std::string, std::string>>{{"QDB36A", "P0000001I0000002I   1"},
                                                                            {"QDB36B", "OTHER"}});
    const fs::path out = dir.path() / "script.zqs";
    const std::string expected = "DIAL 555\r\nSEND $SENDFILE\r\n\r\n";

    gui::Script script;
    // The offered file name is left as it is and leads to script.zqs in the data directory.
    script.expectDialog("Export Script").expectValue("status", "Ready").press("Continue");
    kit.play(script);
    CTLD06908(s(), key);
    kit.expectFinished();
    EXPECT_EQ(platform::readFile(out), expected);

    platform::writeFileAtomic(out, "KEEP");
    gui::Script keep;
    keep.expectDialog("Export Script").press("Continue").answer("No", "The script.zqs exists. Overwrite it?");
    kit.play(keep);
    CTLD06908(s(), key);
    kit.expectFinished();
    EXPECT_EQ(platform::readFile(out), "KEEP");

    // A blank name brings a message but does not close the dialog. The second name is new, so no
    // overwrite question follows.
    gui::Script other;
    other.expectDialog("Export Script").set("File Name:", "").press("Continue")
        .expectMessage("Type the name of the file")
        .set("File Name:", "mine.zqs").press("Continue");
    kit.play(other);
    CTLD06908(s(), key);
    kit.expectFinished();
    EXPECT_EQ(platform::readFile(dir.path() / "mine.zqs"), expected);

    // The file still holds KEEP from the refused export, so finding the script in it proves that
    // it was replaced.
    gui::Script over;
    over.expectDialog("Export Script").press("Continue").answer("Yes", "The script.zqs exists. Overwrite it?");
    kit.play(over);
    CTLD06908(s(), key);
    kit.expectFinished();
    EXPECT_EQ(platform::readFile(out), expected);
}

// The format editor edits <name>.zqf of the data directory; a name with a
// folder in it is refused.
TEST_F(ContractScreens, FormatEditor) {
    platform::writeFileAtomic(dir.path() / "claims.zqf", "OLD\r\n");
    // One script serves all three calls below: the first saves, the second types LOST and leaves
    // with Exit, and the third gets a message without any dialog.
    gui::Script script;
    script.expectDialog("Programmable Electronic Format Editor").expectValue("Format", "OLD\r\n")
        .set("Format", "FIELD 1\r\nFIELD 2\r\n").press("Save")
        .expectDialog("Programmable Electronic Format Editor").set("Format", "LOST").press("Exit")
        .expectMessage("../x.zqf is not a file name of the data directory.");
    kit.play(script);
    CTLD06904(s(), "claims");
    EXPECT_EQ(platform::readFile(dir.path() / "claims.zqf"), "FIELD 1\r\nFIELD 2\r\n");
    CTLD06904(s(), "claims");
    EXPECT_EQ(platform::readFile(dir.path() / "claims.zqf"), "FIELD 1\r\nFIELD 2\r\n");
    CTLD06904(s(), "../x");
    kit.expectFinished();
    // With the suffix added, ../x would have landed beside the data directory.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x.zqf"));
}

}  // namespace
}  // namespace zq::x12out
