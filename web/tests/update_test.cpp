// The update check against a loopback HTTPS server (address queries) and a
// loopback FTP server (request, version file, reply, signed installer).
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>

#include "database/tests/fixture.hpp"
#include "libs/netxfer/tests/peers.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/tagged.hpp"
#include "web/update.hpp"
#include "web/ui/screens.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;
using testpeers::Peer;
using testpeers::peerScript;

const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";

// Runs the update check against two local servers: HTTPS answers the address queries, and FTP
// takes the request and serves the version file, the reply and the installer. Tests steer the
// outcome by changing the settings or the files in the served folders, then read demo.log.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sodium_init returns 0 the first time and 1 when already initialized, so later tests in
        // the same process get 1; only a negative value is a failure. It must come before the key
        // pair is made.
        ASSERT_GE(sodium_init(), 0);
        base = dir.path();
        for (const char* d : {"web", "ftp", "ftpca", "data"}) fs::create_directory(base / d);
        ftp = std::make_unique<Peer>(peerScript("ftp_peer.py"),
                                     std::vector<std::string>{(base / "ftp").string(), "support", "Ftp-Pw-77", "--tls",
                                                              (base / "ftpca").string()});
        web = std::make_unique<Peer>(peerScript("https_peer.py"), std::vector<std::string>{(base / "web").string()});
        // The HTTPS server's answer decides which FTP server is used, so rewriting this file
        // redirects the check.
        std::ofstream(base / "web" / "files" / "ip.xml") << "<IP>" << ftp->host() << "</IP>";
        // Only the part inside the double brackets counts: the uploaded request must carry it
        // without them.
        std::ofstream(base / "web" / "files" / "remoteip.pl") << "<REMOTE_IP>[[203.0.113.9]]</REMOTE_IP>";
        // The two peers have separate authorities but CAFILE names one file, so both certificates
        // are joined. The peers must already be running, since their ca.pem files are read here.
        testpeers::caBundle(base / "cas.pem", {base / "web" / "ca.pem", base / "ftpca" / "ca.pem"});
        std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "cas.pem").string() << "\r\n";
        ::setenv("ZQ_NETXFER_INI", (base / "netxfer.ini").c_str(), 1);
        crypto_sign_keypair(pk, sk);
        // Two hex digits for each key byte plus the closing zero: 32 bytes give 64 digits, so 65
        // characters.
        char hex[crypto_sign_PUBLICKEYBYTES * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, pk, sizeof pk);
        st.host = web->host(0);
        st.ftpPassword = "Ftp-Pw-77";
        st.remoteIpPath = "/files/remoteip.pl";
        st.publicKeyHex = hex;
        st.timeout = std::chrono::seconds(30);
        serial = volumeSerial();
        // Differs from the program's own 1.18H, so by default the check finds an update and goes
        // on to the reply.
        std::ofstream(base / "ftp" / "demover.xml") << "1.19A-01";
    }
    void TearDown() override {
        // The sink is destroyed before the session, as it is declared later, so it is detached
        // first.
        s.setMessages(nullptr);
        ftp.reset();
        web.reset();
    }
    void reply(const std::string& text) { std::ofstream(base / "ftp" / ("demo" + serial + ".trk")) << text; }
    // The signature is made with the current sk, so a test that swaps the key changes who signs. A
    // bad signature is still well formed and from the right key, but covers the bytes with
    // "tampered" appended; only verification against the file can tell it apart.
    void installer(const std::string& bytes, bool goodSignature) {
        std::ofstream(base / "ftp" / "m510.exe", std::ios::binary) << bytes;
        unsigned char sig[crypto_sign_BYTES];
        std::string signedBytes = goodSignature ? bytes : bytes + "tampered";
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(signedBytes.data()),
                             signedBytes.size(), sk);
        // The length is given explicitly because a signature may contain zero bytes, at which a
        // plain C string would end.
        std::ofstream(base / "ftp" / "m510.exe.sig", std::ios::binary)
            << std::string(reinterpret_cast<char*>(sig), sizeof sig);
    }
    std::string demoLog() { return platform::readFile(base / "data" / "demo.log"); }
    // Passes 3 as the mode, the value that comes back as the result when a step fails. The
    // settings are taken by value, so a test's own copy stays as it was.
    UpdateOutcome check(UpdateSettings settings, const fs::path& libs = kBin) {
        return updateCheck(s, libs, settings, 3, "ZQK4M510", hooks);
    }

    database::testing::TempDir dir;
    fs::path base;
    std::unique_ptr<Peer> ftp, web;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    UpdateSettings st;
    std::string serial;
    platform::Session s{kBin, dir.path() / "data"};
    database::testing::ScriptedSink sink;
    std::vector<fs::path> ran;
    std::vector<std::string> debug;
    // The first hook is left empty. The second collects debug lines, and the third records the
    // installer's path and reports success without running it, so ran shows what would have been
    // started. Both capture this and use the vectors declared above.
    UpdateHooks hooks{{}, [this](const std::string& t) { debug.push_back(t); },
                      [this](const fs::path& p) {
                          ran.push_back(p);
                          return true;
                      }};
};

TEST_F(UpdateTest, EachFailedStepEndsWithItsErrorLines) {
    s.setMessages(&sink);
    sink.answer = false;
    // One way to make the check stop: change spoils the settings or the library directory, error
    // is the number expected, and logs is text that must appear in demo.log.
    struct Case {
        int error;
        std::function<void(UpdateSettings&, fs::path&)> change;
        const char* logs;
    };
    // The cases follow the order of the steps, so a higher number also shows that the earlier
    // steps passed. The log texts are matched character for character, wording and spaces
    // included. The last case must stay, because it uploads the request examined further down.
    const std::vector<Case> cases = {
        {1, [](UpdateSettings&, fs::path& libs) { libs = "/nonexistent"; }, " Unable to Open  "},
        {1, [](UpdateSettings& u, fs::path&) { u.host.clear(); }, " Unable to Open  "},
        {2, [&](UpdateSettings& u, fs::path&) { u.host = web->host(1); }, " Need to be able contact http://"},
        {3, [](UpdateSettings& u, fs::path&) { u.addressPath = "/login/none.xml"; },
         " Unable to get the Tarn Software Server IP Address "},
        {4, [](UpdateSettings& u, fs::path&) { u.remoteIpPath = "/files/none.pl"; }, "/files/none.pl   "},
        {7, [](UpdateSettings& u, fs::path&) { u.ftpPassword = "wrong"; }, " Unable connect to Tarn Software ftp server "},
        // No reply file: the request went up, then Error 11.
        {11, [](UpdateSettings&, fs::path&) {}, " Tarn Software FTP server problems. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Each case starts from fresh copies; otherwise the cleared host of one case would carry
        // over and stop every later one at Error 1.
        UpdateSettings u = st;
        fs::path libs = kBin;
        c.change(u, libs);
        const UpdateOutcome o = check(u, libs);
        EXPECT_EQ(o.error, c.error);
        // On failure the result is the mode passed in, here 3; the dialog test below gets 0 in the
        // same way.
        EXPECT_EQ(o.result, 3);
        const std::string log = demoLog();
        // Searching backwards from position 0 can match only at the start, so this requires the
        // log to begin with the header.
        EXPECT_EQ(log.rfind("Tarn Software Demo Session Log\r\n    Version : 1.18H-20\r\n Subversion : 1.18H-20\r\nStart : ", 0), 0u);
        EXPECT_NE(log.find("Error " + std::to_string(c.error) + "  "), std::string::npos) << log;
        EXPECT_NE(log.find(c.logs), std::string::npos) << log;
        EXPECT_NE(log.find("\r\nComplete "), std::string::npos);
        EXPECT_FALSE(log.find("Ftp-Pw-77") != std::string::npos);
        for (const char* gone : {"demo.req", "democomm.log", "temp.dat"})
            EXPECT_FALSE(fs::exists(base / "data" / gone)) << gone;
    }
    // The FTP leg goes only over TLS with a trusted certificate: an FTP
    // server of another authority, or one that speaks only the clear, ends
    // at Error 7 with nothing sent.
    {
        // The request from the Error 11 case is kept and put back at the end of the block. With
        // the file removed, its absence after both checks shows that nothing was uploaded.
        const std::string sent = platform::readFile(base / "ftp" / ("demo" + serial + ".req"));
        fs::remove(base / "ftp" / ("demo" + serial + ".req"));
        // Serves the same folder with the same login, but without --tls, so only the missing
        // encryption sets it apart from the fixture's server.
        testpeers::Peer plain(peerScript("ftp_peer.py"), {(base / "ftp").string(), "support", "Ftp-Pw-77"});
        // Trusting only the web server's authority lets the address queries pass while the FTP
        // certificate is refused, so the check gets as far as Error 7.
        std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "web" / "ca.pem").string() << "\r\n";
        EXPECT_EQ(check(st).error, 7);
        // The full bundle is restored before the clear-text server is tried, so a missing
        // authority cannot be the cause of the second Error 7.
        std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "cas.pem").string() << "\r\n";
        std::ofstream(base / "web" / "files" / "ip.xml") << "<IP>" << plain.host() << "</IP>";
        EXPECT_EQ(check(st).error, 7);
        // Shows that the check really went to the clear-text server and did not fail on the
        // earlier address.
        EXPECT_NE(demoLog().find(" IP address : " + plain.host()), std::string::npos);
        EXPECT_FALSE(fs::exists(base / "ftp" / ("demo" + serial + ".req")));
        std::ofstream(base / "web" / "files" / "ip.xml") << "<IP>" << ftp->host() << "</IP>";
        std::ofstream(base / "ftp" / ("demo" + serial + ".req")) << sent;
    }

    // The request that went up names the machine and the caller's address.
    const std::string req = platform::readFile(base / "ftp" / ("demo" + serial + ".req"));
    EXPECT_EQ(shell::VTX_0001A(req, "FUNCTION"), "CHECK_FOR_UPDATE");
    EXPECT_EQ(shell::VTX_0001A(req, "IP"), "203.0.113.9");
    EXPECT_EQ(shell::VTX_0001A(req, "MODEL"), "ZQK4M510");
    EXPECT_EQ(serial.size(), 8u);

    // Error 8: the request cannot be stored (a folder of its name is in the way).
    fs::remove(base / "ftp" / ("demo" + serial + ".req"));
    fs::create_directory(base / "ftp" / ("demo" + serial + ".req"));
    EXPECT_EQ(check(st).error, 8);
    EXPECT_NE(demoLog().find(" Unable -  "), std::string::npos);
    // fs::remove also deletes an empty directory, which clears the name for the checks that
    // follow.
    fs::remove(base / "ftp" / ("demo" + serial + ".req"));

    // Error 9: no version file; Error 10: the same version, not downloaded anyway.
    fs::remove(base / "ftp" / "demover.xml");
    EXPECT_EQ(check(st).error, 9);
    // Counts as the same version although the log header gives the program's as 1.18H-20; the
    // missing suffix does not make it a new one.
    std::ofstream(base / "ftp" / "demover.xml") << "1.18H";
    EXPECT_EQ(check(st).error, 10);
    EXPECT_NE(demoLog().find("- Error 10 "), std::string::npos);
    EXPECT_NE(demoLog().find("New Version : 1.18H "), std::string::npos);
    // The sink counts over the whole test, so the checks that failed on the way must not have put
    // a question.
    EXPECT_EQ(sink.questions, 1);
}

TEST_F(UpdateTest, OnlyASignedInstallerRuns) {
    s.setMessages(&sink);
    sink.answer = true;
    reply("<STATUS>OK</STATUS><REMOTE_CONTROL>R7</REMOTE_CONTROL><UPDATECONTROL>YES</UPDATECONTROL>");

    installer("#!/bin/sh\nexit 0\n", false);
    UpdateOutcome o = check(st);
    // A refused installer is not a numbered error: result and error are both 0, and the refusal
    // shows in installerStarted and the debug line.
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.error, 0);
    EXPECT_FALSE(o.installerStarted);
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(fs::exists(base / "data" / "tmpsetup.exe"));
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_NE(debug[0].find("signature not valid"), std::string::npos);
    EXPECT_NE(demoLog().find("Control Option : R7 "), std::string::npos);

    installer("#!/bin/sh\nexit 0\n", true);
    o = check(st);
    EXPECT_TRUE(o.installerStarted);
    ASSERT_EQ(ran.size(), 1u);
    // The installer must still be on disk after the check returns, since its path is read back
    // here.
    EXPECT_EQ(platform::readFile(ran[0]), "#!/bin/sh\nexit 0\n");

    // A signature for another key is no signature.
    unsigned char otherPk[crypto_sign_PUBLICKEYBYTES], otherSk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(otherPk, otherSk);
    // Only the signing key changes; st.publicKeyHex still holds the first public key. The next
    // installer is thus correctly signed, but by a key the settings do not name.
    std::memcpy(sk, otherSk, sizeof sk);
    installer("#!/bin/sh\nexit 0\n", true);
    EXPECT_FALSE(check(st).installerStarted);
    // Still 1 from the valid installer above, so this run added nothing.
    EXPECT_EQ(ran.size(), 1u);

    // No to "Download Update?": result 0, nothing fetched.
    sink.answer = false;
    ran.clear();
    o = check(st);
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(fs::exists(base / "data" / "tmpsetup.exe"));
}

TEST_F(UpdateTest, InformationDialogRunsTheCheck) {
    platform::gui::Script script;
    script.expectDialog("Information")
        .press("Check for Updates")
        .expectMessage("The update check stopped with error 1:\rUnable to Open")   // said, not only logged
        .press("Continue");
    platform::gui::ScriptedKit kit(script);
    s.kit = &kit;
    s.setMessages(&kit);
    UpdateSettings u = st;
    // An empty host stops the check at Error 1 before any server is contacted, which keeps this
    // test to the dialog and its message.
    u.host.clear();
    const UpdateOutcome o = showInformation(s, "ZQK4M510", "/opt/zq", "/opt/zq/data", "/opt/zq/x12", kBin, u, hooks);
    kit.expectFinished();
    EXPECT_EQ(o.error, 1);
    EXPECT_EQ(o.result, 0);   // mode 0 came in
    s.kit = nullptr;
}

TEST(UpdateSettingsTest, ReadFromTheProgramDirectoryWithoutBuiltInValues) {
    database::testing::TempDir dir;
    // An empty directory must leave the host, password and key empty; only the FTP security mode
    // has a default, 1.
    UpdateSettings u = readUpdateSettings(dir.path());
    EXPECT_TRUE(u.host.empty());
    EXPECT_TRUE(u.ftpPassword.empty());
    EXPECT_TRUE(u.publicKeyHex.empty());
    EXPECT_EQ(u.ftpSecurity, 1);
    std::ofstream(dir.path() / "programs.ini")
        << "SUPPORTHOST=maker.example\r\nSUPPORTFTPPASSWORD=P\r\nTRANSFERTIMEOUT=9\r\nSUPPORTFTPTLS=implicit\r\n";
    // The file holds 65 characters, and the newline must be dropped so that the key comes back as
    // exactly 64 digits.
    std::ofstream(dir.path() / "zqupdate.pub") << std::string(64, 'a') << "\n";
    u = readUpdateSettings(dir.path());
    EXPECT_EQ(u.host, "maker.example");
    EXPECT_EQ(u.ftpPassword, "P");
    EXPECT_EQ(u.timeout, std::chrono::seconds(9));
    // "implicit" maps to mode 2, in place of the default 1 seen above.
    EXPECT_EQ(u.ftpSecurity, 2);
    EXPECT_EQ(u.publicKeyHex, std::string(64, 'a'));
    std::ofstream(dir.path() / "id") << "abc\n";
    // The serial must be repeatable for the same file, because it names the request and reply
    // files on the server. When the file is absent it is eight zeros, the same length as a real
    // one.
    EXPECT_EQ(volumeSerial(dir.path() / "id"), volumeSerial(dir.path() / "id"));
    EXPECT_EQ(volumeSerial(dir.path() / "none"), "00000000");
}

}  // namespace
}  // namespace zq::web
