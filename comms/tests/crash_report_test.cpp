// The crash report goes to a loopback FTP server whose address a loopback
// HTTPS server gives, and deciphers there to Error.log and the note.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "comms/binding.hpp"
#include "comms/crash_report.hpp"
#include "libs/netxfer/tests/peers.hpp"
#include "platform/session.hpp"

namespace zq::comms {
namespace {

namespace fs = std::filesystem;
using testpeers::Peer;
using testpeers::peerScript;

const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";

std::string readAll(const fs::path& p) {
    // A file that is not there reads as empty text. Binary mode keeps the \r\n pairs as they are.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string unzipEntry(const fs::path& zipFile, const char* name) {
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
    // The marks in angle brackets make a comparison fail with its reason shown, where empty text
    // could also be an entry of no bytes.
    if (!z) return "<no zip>";
    std::string out;
    if (zip_file_t* f = zip_fopen(z, name, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        zip_fclose(f);
    } else {
        out = "<missing>";
    }
    zip_close(z);
    return out;
}

// Gives each test its own folder, two running peers and settings that lead to a successful report;
// the failure test then changes one thing at a time. The HTTPS peer hands out the FTP peer's
// address, so one report needs both.
class CrashReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/zq-crash-XXXXXX";
        base = ::mkdtemp(t);
        for (const char* d : {"web", "ftp", "ftpca", "data"}) fs::create_directory(base / d);
        ftp = std::make_unique<Peer>(peerScript("ftp_peer.py"),
                                     std::vector<std::string>{(base / "ftp").string(), "support", "ftp-Pw-3141",
                                                              "--tls", (base / "ftpca").string(), "--implicit"});
        web = std::make_unique<Peer>(peerScript("https_peer.py"), std::vector<std::string>{(base / "web").string()});
        // Comes after both peers are made: the text needs the FTP host, and SetUp creates no
        // `files` folder itself.
        std::ofstream(base / "web" / "files" / "ip.xml") << "<IP>" << ftp->host() << "</IP>";
        // Both authorities go in, one for each connection; the failure test later leaves one out.
        testpeers::caBundle(base / "cas.pem", {base / "web" / "ca.pem", base / "ftpca" / "ca.pem"});
        std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "cas.pem").string() << "\r\n";
        ::setenv("ZQ_NETXFER_INI", (base / "netxfer.ini").c_str(), 1);
        std::ofstream(base / "data" / "Error.log") << "Tarn Software Error Handler\r\nError DBFNTX/???\r\n";
        settings.host = web->host(0);
        settings.ftpPassword = "ftp-Pw-3141";
        // 2 is implicit TLS and must match the peer's --implicit.
        settings.ftpSecurity = 2;
        settings.passPhrase = "Zq7-phrase";
        settings.timeout = std::chrono::seconds(30);
    }
    void TearDown() override {
        // The peers go first, since they use the folder removed below.
        ftp.reset();
        web.reset();
        fs::remove_all(base);
    }
    std::vector<fs::path> uploads() {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(base / "ftp"))
            if (e.path().extension() == ".err") out.push_back(e.path());
        return out;
    }
    fs::path base;
    std::unique_ptr<Peer> ftp, web;
    CrashReportSettings settings;
};

TEST_F(CrashReportTest, SentEncipheredAndDeciphersToTheLogAndTheNote) {
    platform::Session s(kBin, base / "data");
    std::vector<std::string> stages;
    ReportOutcome o = SENDERROR(s, kBin, settings, "it broke while saving", [&](const std::string& t) {
        stages.push_back(t);
    });
    // Stops here on failure and prints the transfer log, since the checks below need a report that
    // arrived.
    ASSERT_TRUE(o.sent) << o.message << "\n" << readAll(base / "data" / "errsend.log");
    EXPECT_EQ(o.message, "Error Log Sent");
    EXPECT_EQ(stages, (std::vector<std::string>{"Encrypting File", "Connecting " + settings.host, "Sending Error Log",
                                                "Error Log Sent"}));
    const std::vector<fs::path> sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    // 14 digits of date and time and the 4 characters of ".err" make 18.
    EXPECT_EQ(sent[0].filename().string().size(), 18u);   // YYYYMMDDhhmmss.err
    EXPECT_EQ(readAll(sent[0]).find("it broke"), std::string::npos);

    // Deciphered with the pass phrase, the archive holds Error.log and the note.
    Library crypt = ZQX06900AA(kBin, kCrypt);
    const fs::path zip = base / "back.zip";
    // The wrong phrase is tried first: once the right one has written back.zip, its absence could
    // no longer be checked.
    EXPECT_EQ(call(crypt, "ZQX06900CD", {sent[0].string(), zip.string(), "another phrase"}).value, -4);
    EXPECT_FALSE(fs::exists(zip));
    ASSERT_EQ(call(crypt, "ZQX06900CD", {sent[0].string(), zip.string(), settings.passPhrase}).value, 1);
    EXPECT_EQ(unzipEntry(zip, "error.log"), "Tarn Software Error Handler\r\nError DBFNTX/???\r\n");
    EXPECT_EQ(unzipEntry(zip, "error.inf"), "it broke while saving");

    // Nothing readable is left beside the log, and no password in the transfer log.
    for (const char* gone : {"error.inf", "error.zip", "temp.dat"}) EXPECT_FALSE(fs::exists(base / "data" / gone)) << gone;
    const std::string log = readAll(base / "data" / "errsend.log");
    // readAll gives empty text for a missing log, and no password would be found in that either,
    // so the next check needs this one.
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("ftp-Pw-3141"), std::string::npos);

    // A changed byte is found out.
    std::string bytes = readAll(sent[0]);
    // Flips the lowest bit of the middle byte and leaves the length alone. The phrase used below
    // is the right one, so -4 comes from the change.
    bytes[bytes.size() / 2] ^= 1;
    std::ofstream(base / "bad.err", std::ios::binary) << bytes;
    EXPECT_EQ(call(crypt, "ZQX06900CD", {(base / "bad.err").string(), zip.string(), settings.passPhrase}).value, -4);
}

TEST_F(CrashReportTest, AFailedStepSaysTheReportWasNotSent) {
    platform::Session s(kBin, base / "data");
    struct Case {
        const char* what;
        std::function<void(CrashReportSettings&)> change;
        const char* says;
    };
    // Each change is made to a copy of working settings, so a case has one cause of failure;
    // `says` is the part of the message that names it.
    const std::vector<Case> cases = {
        {"refused login", [](CrashReportSettings& c) { c.ftpPassword = "wrong"; }, "refused the secured connection"},
        // Explicit TLS to an implicit-TLS site: no clear fallback.
        {"explicit to implicit", [](CrashReportSettings& c) { c.ftpSecurity = 1; }, "refused the secured connection"},
        {"no address", [](CrashReportSettings& c) { c.addressPath = "/login/none.xml"; }, "the address query failed"},
        {"wrong host certificate", [&](CrashReportSettings& c) { c.host = web->host(1); }, "cannot be reached"},
        {"no settings", [](CrashReportSettings& c) { c.passPhrase.clear(); }, "are not set"},
        // A copy still running at the time-out is 10002: failed, never sent.
        {"time-out", [](CrashReportSettings& c) { c.timeout = std::chrono::seconds(0); }, "(10002)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrashReportSettings changed = settings;
        c.change(changed);
        ReportOutcome o = SENDERROR(s, kBin, changed, "note", {});
        EXPECT_FALSE(o.sent);
        EXPECT_EQ(o.message.rfind("Error Log Not Sent: ", 0), 0u) << o.message;
        EXPECT_NE(o.message.find(c.says), std::string::npos) << o.message;
    }
    // An FTP certificate of an authority not trusted.
    std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "web" / "ca.pem").string() << "\r\n";
    // The settings are the working ones again; only the bundle has changed and now lacks the FTP
    // peer's authority.
    EXPECT_NE(SENDERROR(s, kBin, settings, "note", {}).message.find("certificate"), std::string::npos);
    // Covers the six cases and the certificate one: none of the seven attempts left a report on
    // the server.
    EXPECT_TRUE(uploads().empty());
    // Without the libraries: the missing one is named.
    ReportOutcome o = SENDERROR(s, base, settings, "note", {});
    // `base` was passed as the library folder and holds no libraries.
    EXPECT_FALSE(o.sent);
    EXPECT_NE(o.message.find("crypt.so"), std::string::npos) << o.message;
}

TEST(CrashReportSettingsTest, ReadFromTheProgramSettingsWithoutBuiltInValues) {
    char t[] = "/tmp/zq-crashset-XXXXXX";
    const fs::path dir = ::mkdtemp(t);
    // The folder is still empty, so this shows that the defaults alone do not make the settings
    // complete.
    EXPECT_FALSE(readCrashReportSettings(dir).complete());
    platform::Session s(dir, dir);
    EXPECT_FALSE(crashReportSender(s, dir));
    std::ofstream(dir / "programs.ini") << "SUPPORTHOST=support.example:8443\r\nSUPPORTFTPPASSWORD=Pw\r\n"
                                           "SUPPORTPASSPHRASE=Phrase\r\nTRANSFERTIMEOUT=45\r\nSUPPORTFTPTLS=IMPLICIT\r\n";
    const CrashReportSettings c = readCrashReportSettings(dir);
    EXPECT_TRUE(c.complete());
    EXPECT_EQ(c.host, "support.example:8443");
    // The user is not in the file written above: it has a value without being set there.
    EXPECT_EQ(c.ftpUser, "support");
    EXPECT_EQ(c.timeout, std::chrono::seconds(45));
    EXPECT_EQ(c.ftpSecurity, 2);
    // The default is 1, so the 2 above shows that IMPLICIT was read.
    EXPECT_EQ(CrashReportSettings{}.ftpSecurity, 1);
    // The session was made before programs.ini existed, so the sender depends on the file as it is
    // now, not as it was when the session began.
    EXPECT_TRUE(crashReportSender(s, dir));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zq::comms
