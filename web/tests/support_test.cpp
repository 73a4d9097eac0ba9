// The service account: the profile and its kept password, the status
// exchange, sending and receiving enciphered archives over a loopback HTTPS
// server, and the dialog.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <fstream>

#include "comms/binding.hpp"
#include "database/tests/fixture.hpp"
#include "libs/netxfer/tests/peers.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/tagged.hpp"
#include "web/support.hpp"
#include "web/update.hpp"
#include "web/ui/screens.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;
const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";

// The failure strings double as results: "<no zip>" when the archive cannot be opened and
// "<missing>" when the entry is absent. An entry that exists but is empty comes back as "",
// because the text is cleared before reading, so a test can tell the three apart.
std::string unzipEntry(const fs::path& zipFile, const char* name) {
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
    if (!z) return "<no zip>";
    std::string out = "<missing>";
    if (zip_file_t* f = zip_fopen(z, name, 0)) {
        out.clear();
        char buf[4096];
        // Signed on purpose: zip_fread returns -1 on a read error, which ends the loop just as 0
        // does at the end of the entry.
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

// Builds a plain zip beside the target, enciphers it under the phrase and removes the plain one,
// giving tests an archive as the support side would supply it. A failed ASSERT_EQ in here returns
// only from this helper; the calling test runs on.
void zipAndSeal(const fs::path& zqz, const std::vector<std::pair<std::string, std::string>>& entries,
                const std::string& phrase) {
    const fs::path zip = zqz.string() + ".zip";
    int err = 0;
    zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : entries) {
        // The last argument of zip_source_buffer hands the buffer to libzip, which releases it
        // with free, so it must come from malloc. libzip reads it only at zip_close, long after
        // the loop variable has moved on. The extra byte keeps an empty entry from asking for zero
        // bytes.
        char* copy = static_cast<char*>(::malloc(bytes.size() + 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_file_add(z, name.c_str(), zip_source_buffer(z, copy, bytes.size(), 1), ZIP_FL_OVERWRITE);
    }
    // The zip reaches the disk only here, so this must come before the cipher call, which is given
    // the path and not the handle.
    zip_close(z);
    comms::Library crypt = comms::ZQX06900AA(kBin, comms::kCrypt);
    ASSERT_EQ(comms::call(crypt, "ZQX06900CC", {zip.string(), zqz.string(), phrase}).value, 1);
    comms::ZQX06900AB(crypt);
    fs::remove(zip);
}

TEST(ServiceProfile, PasswordKeptOwnerOnlyAndNeverInTheProfile) {
    database::testing::TempDir dir;
    const fs::path d = dir.path();
    // With no profile in the directory, the second argument comes back as the password.
    EXPECT_EQ(readProfile(d, "dflt").password, "dflt");
    std::ofstream(d / "SERVICE.CFG") << "<ACCOUNT NUMBER>SA000123</ACCOUNT NUMBER><PASSWORD>old-clear</PASSWORD>"
                                        "<CONNECTION>A</CONNECTION>";
    ServiceProfile p = readProfile(d, "dflt");
    EXPECT_EQ(p.password, "old-clear");   // an old profile still reads
    EXPECT_EQ(connectionMode(p.connection), 0);
    p.password = "N3w-secret";
    // The angle brackets would clash with the tags of SERVICE.CFG if written as they are; the name
    // must survive the round trip unchanged.
    p.name = "Clinic <North>";
    ASSERT_TRUE(writeProfile(d, p));
    const std::string cfg = platform::readFile(d / "SERVICE.CFG");
    // "secret" is part of the new password, so this search catches it in the rewritten profile.
    // The next one shows that the old clear password is gone as well.
    EXPECT_EQ(cfg.find("secret"), std::string::npos);
    EXPECT_EQ(cfg.find("old-clear"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat((d / "SERVICE.SEC").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode; 0600 leaves read and write to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ServiceProfile back = readProfile(d, "dflt");
    EXPECT_EQ(back.password, "N3w-secret");
    EXPECT_EQ(back.name, "Clinic <North>");
    EXPECT_EQ(back.account, "SA000123");

    // Each bad value breaks the form "SA" plus six digits in one way: empty, five digits, another
    // prefix, a letter among the digits, seven digits.
    for (const char* bad : {"", "SA12345", "SB123456", "SA12345X", "SA1234567"}) EXPECT_FALSE(validAccount(bad)) << bad;
    EXPECT_TRUE(validAccount("SA000000"));
    EXPECT_EQ(connectionMode("B"), 1);
    // Z and the empty string both fall to mode 2; neither is reported as an error.
    EXPECT_EQ(connectionMode("Z"), 2);
    EXPECT_EQ(connectionMode(""), 2);
}

// Runs the support code against a local HTTPS server whose web/files folder the tests reach
// directly: they put replies and archives there and read back what was uploaded. The session works
// in data, beside it.
class SupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = dir.path();
        for (const char* d : {"web", "data"}) fs::create_directories(base / d);
        // The peer has to start before the lines below, which write into web/files and name
        // web/ca.pem, although SetUp itself creates only web.
        web = std::make_unique<testpeers::Peer>(testpeers::peerScript("https_peer.py"),
                                                std::vector<std::string>{(base / "web").string()});
        std::ofstream(base / "web" / "files" / "ip.xml") << "<IP>" << web->host(0) << "</IP>";
        // The transfers must accept the peer's own certificate, so this ini names its CA file, and
        // the environment variable set next points to the ini. Overwriting is on because each test
        // has its own directory.
        std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "web" / "ca.pem").string() << "\r\n";
        ::setenv("ZQ_NETXFER_INI", (base / "netxfer.ini").c_str(), 1);
        st.host = web->host(0);
        st.passPhrase = "Sup-phrase-1";
        st.servicePassword = "Svc-Pw-9";
        st.folder = "/files/";
        st.timeout = std::chrono::seconds(30);
        p.account = "SA123456";
        p.logon = "clinic";
        p.password = "Acct-Pw-5";
        p.connection = "A";
        // Replies, requests and inbound archives carry this serial in their names, so tests must
        // build the names from it rather than from fixed text.
        serial = volumeSerial();
        s.setMessages(&sink);
    }
    // sink is declared after s and so is destroyed first; detaching it here leaves the session no
    // pointer to a dead object.
    void TearDown() override { s.setMessages(nullptr); }
    fs::path files() const { return base / "web" / "files"; }

    // Must stay ahead of s, whose initializer calls dir.path(). The session is built before SetUp
    // runs, so its data folder does not exist yet at that moment.
    database::testing::TempDir dir;
    fs::path base;
    std::unique_ptr<testpeers::Peer> web;
    SupportSettings st;
    ServiceProfile p;
    std::string serial;
    platform::Session s{kBin, dir.path() / "data"};
    database::testing::ScriptedSink sink;
};

TEST_F(SupportTest, StatusSendAndReceive) {
    SupportLink link(s, kBin, st, p);
    const std::string server = link.lookUp();
    EXPECT_EQ(server, web->host(0));
    EXPECT_EQ(link.status(server, "INIT"), "Error");   // no reply on the server
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the server is asked for it.
    std::ofstream(files() / ("rep" + serial + ".sup")) << "<STATUS>READY</STATUS>";
    EXPECT_EQ(link.status(server, "INIT"), "READY");
    const std::string req = platform::readFile(files() / ("req" + serial + ".sup"));
    // The request left on the server reads COMPLETE, although status was called with INIT.
    EXPECT_EQ(shell::VTX_0001A(req, "FUNCTION"), "COMPLETE");
    EXPECT_EQ(shell::VTX_0001A(req, "ACCOUNT NUMBER"), "SA123456");
    EXPECT_EQ(req.find("Acct-Pw-5"), std::string::npos);
    EXPECT_FALSE(fs::exists(base / "data" / "support.req"));

    // Send: the database files and support.xml, enciphered.
    std::ofstream(base / "data" / "qdb010.dbf") << "table";
    std::ofstream(base / "data" / "zq.ini") << "[SYSTEM]";
    std::ofstream(base / "data" / "other.txt") << "not sent";
    // send is given only the server, so the archive has to be made beforehand. The .dbf and .ini
    // files go in, and other.txt stays out.
    ASSERT_TRUE(makeSupportArchive(s, kBin, st, p, databaseFiles(base / "data"), "/base", "/data", "/x12", "ZQK4M510"));
    EXPECT_TRUE(link.send(server));
    ASSERT_TRUE(fs::exists(files() / "SA123456.zqz"));
    comms::Library crypt = comms::ZQX06900AA(kBin, comms::kCrypt);
    const fs::path back = base / "back.zip";
    ASSERT_EQ(comms::call(crypt, "ZQX06900CD", {(files() / "SA123456.zqz").string(), back.string(), st.passPhrase}).value, 1);
    comms::ZQX06900AB(crypt);
    EXPECT_EQ(unzipEntry(back, "qdb010.dbf"), "table");
    EXPECT_EQ(unzipEntry(back, "zq.ini"), "[SYSTEM]");
    EXPECT_EQ(unzipEntry(back, "other.txt"), "<missing>");
    EXPECT_EQ(shell::VTX_0001A(unzipEntry(back, "support.xml"), "MODEL"), "ZQK4M510");

    // Receive: replaced only after the list is agreed to, old files kept.
    zipAndSeal(files() / (serial + ".zqz"), {{"zq.ini", "[NEW]"}, {"new.cfg", "n"}}, st.passPhrase);
    fs::path got = link.receive(server);
    ASSERT_FALSE(got.empty());
    sink.answer = false;
    // A refusal returns 0 and changes nothing. It must also leave the received files in place,
    // since the same path is applied again below.
    EXPECT_EQ(applyReceived(s, got, base / "data", base / "data" / "bak"), 0);
    EXPECT_EQ(platform::readFile(base / "data" / "zq.ini"), "[SYSTEM]");
    sink.answer = true;
    // Counts the files put in place: zq.ini, whose old copy goes to bak, and new.cfg, which had no
    // predecessor.
    EXPECT_EQ(applyReceived(s, got, base / "data", base / "data" / "bak"), 2);
    EXPECT_EQ(platform::readFile(base / "data" / "zq.ini"), "[NEW]");
    EXPECT_EQ(platform::readFile(base / "data" / "bak" / "zq.ini"), "[SYSTEM]");
    EXPECT_EQ(platform::readFile(base / "data" / "new.cfg"), "n");

    // A received archive with an entry outside its folder is not unpacked.
    zipAndSeal(files() / (serial + ".zqz"), {{"../escape.ini", "x"}}, st.passPhrase);
    EXPECT_TRUE(link.receive(server).empty());
    EXPECT_FALSE(fs::exists(base / "escape.ini"));
    // Another pass phrase: nothing.
    zipAndSeal(files() / (serial + ".zqz"), {{"zq.ini", "x"}}, "other phrase");
    EXPECT_TRUE(link.receive(server).empty());

    // SA000000 sends under a time stamp.
    ServiceProfile none = p;
    none.account = "SA000000";
    EXPECT_TRUE(SupportLink(s, kBin, st, none).send(server));
    // SA123456 and the serial are eight characters long, so a stem of 14 matches only the archive
    // sent under a time stamp.
    size_t stamped = 0;
    for (const auto& e : fs::directory_iterator(files()))
        if (e.path().extension() == ".zqz" && e.path().stem().string().size() == 14) ++stamped;
    EXPECT_EQ(stamped, 1u);
}

// The script's three dialogs answer the three calls below in order. The state returned is a
// keyword with the picked id joined on, or an empty string for Exit.
TEST_F(SupportTest, IncidentDialogsSetTheirStates) {
    platform::gui::Script script;
    script.expectDialog(" Tarn Software Service and Support.").pick("IR000002").press("Select")
        .expectDialog(" Tarn Software Service and Support.").pick("E2").press("-")
        .expectDialog(" Tarn Software Service and Support.").press("Exit");
    platform::gui::ScriptedKit kit(script);
    s.kit = &kit;
    s.setMessages(&kit);
    // The two literals are joined by the compiler into "IR_INQUIRYIR000002".
    EXPECT_EQ(incidentReports(s, p, {{"IR000001", "printer"}, {"IR000002", "837 rejected"}}), "IR_INQUIRY" "IR000002");
    EXPECT_EQ(incidentEntry(s, "IR000002", "837 rejected", "x", "", "", {{"E1", "a"}, {"E2", "b"}}), "UPLOADFILEE2");
    EXPECT_EQ(incidentEntry(s, "IR000002", "837 rejected", "x", "", "", {}), "");
    kit.expectFinished();
    // kit is a local of this test, while the session lives on until the fixture is destroyed, so
    // the pointer must be cleared.
    s.kit = nullptr;
}

TEST_F(SupportTest, SecureDatabaseCopyOutAndIn) {
    std::ofstream(base / "data" / "qdb010.dbf") << "table";
    std::ofstream(base / "data" / "zq.ini") << "[SYSTEM]";
    platform::gui::Script script;
    // No supporti.zqz exists yet, so the run reports that first and then offers to create the
    // outbound file.
    script.expectMessage("Inbound Secure Support File : Not Present.")
        .answer("Yes", "Create Outbound Secure Support File? ")
        .expectDialog("Secure Support File").set("Enter Encryption Key", "K3y-16-chars-abc").press("OK")
        .expectMessage("The Outbound Secure Support File SUPPORTO.ZQZ has been Created.");
    platform::gui::ScriptedKit kit(script);
    s.kit = &kit;
    s.setMessages(&kit);
    secureSupportFile(s, kBin);
    kit.expectFinished();
    ASSERT_TRUE(fs::exists(base / "data" / "supporto.zqz"));
    EXPECT_EQ(platform::readFile(base / "data" / "supporto.zqz").find("[SYSTEM]"), std::string::npos);

    // Inbound: only zq.ini, into vtx; a wrong key extracts nothing.
    zipAndSeal(base / "data" / "supporti.zqz", {{"zq.ini", "[FROM SUPPORT]"}, {"../evil", "x"}}, "In-key");
    // The wrong key has to be tried first: once the right key has written vtx/zq.ini, its absence
    // could no longer show that nothing was extracted.
    EXPECT_FALSE(extractSecureCopy(s, kBin, "wrong"));
    EXPECT_FALSE(fs::exists(base / "data" / "vtx" / "zq.ini"));
    EXPECT_TRUE(extractSecureCopy(s, kBin, "In-key"));
    EXPECT_EQ(platform::readFile(base / "data" / "vtx" / "zq.ini"), "[FROM SUPPORT]");
    // The live zq.ini is left alone; the extracted copy exists only under vtx.
    EXPECT_EQ(platform::readFile(base / "data" / "zq.ini"), "[SYSTEM]");
    EXPECT_FALSE(fs::exists(base / "evil"));
    s.kit = nullptr;
}

TEST_F(SupportTest, DialogAsksTheServicePasswordBeforeAProfileIsMade) {
    const fs::path baseDir = base / "data";
    platform::gui::Script script;
    script.expectDialog("Enter Service Password").set("Enter Password", "wrong").press("OK");
    platform::gui::ScriptedKit kit(script);
    s.kit = &kit;
    s.setMessages(&kit);
    // A wrong service password ends the call with an empty state, before SERVICE.CFG is written.
    EXPECT_EQ(ZQSUPPORT(s, baseDir, baseDir, 0, "ZQK4M510", "ZQK4M510", kBin, st), "");
    kit.expectFinished();
    EXPECT_FALSE(fs::exists(baseDir / "SERVICE.CFG"));

    // The right password, a profile for account SA000000 over the Internet:
    // status OPEN without asking the server.
    platform::gui::Script second;
    second.expectDialog("Enter Service Password")
        .set("Enter Password", "Svc-Pw-9")
        .press("OK")
        .answer("Yes", "Create Account Profile?")
        .expectDialog(" Tarn Software Service and Support.")
        .set("Connection", "Internet")
        .set("Account Number", "SA000000")
        .set("Logon", "clinic")
        .set("Password", "Acct-Pw-5")
        .press("Save")
        .expectDialog("Tarn Software Secure Service and Support ")
        .expectButton("Send Folder", true, true)
        .click()
        .answer("No", "Send This Screen to Support?")
        .press("Exit");
    platform::gui::ScriptedKit kit2(second);
    s.kit = &kit2;
    s.setMessages(&kit2);
    // No reply file was placed in this test, so a status exchange would give "Error", as in
    // StatusSendAndReceive. OPEN therefore shows that the server's answer was not used.
    EXPECT_EQ(ZQSUPPORT(s, baseDir, baseDir, 0, "ZQK4M510", "ZQK4M510", kBin, st), "OPEN");
    kit2.expectFinished();
    EXPECT_EQ(readProfile(baseDir, "").account, "SA000000");
    EXPECT_EQ(platform::readFile(baseDir / "SERVICE.CFG").find("Acct-Pw-5"), std::string::npos);
    s.kit = nullptr;
}

}  // namespace
}  // namespace zq::web
