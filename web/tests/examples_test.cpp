// The example installer: plain-name unpacking, command files pointed at the
// example's own folder, the download from a loopback HTTPS site, the dialog.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <cstring>
#include <fstream>

#include "database/tests/fixture.hpp"
#include "libs/netxfer/tests/peers.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "web/examples.hpp"
#include "web/ui/screens.hpp"

namespace zq::web {
namespace {

namespace fs = std::filesystem;
// ZQ_BINARY_DIR comes from the build as a macro. The folder is handed to the session and to the
// installer.
const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";

// Writes the entries in the given order with their names unchanged, so a test can build archives
// with names like "../evil.txt". An existing file is replaced. A failed ASSERT leaves only this
// helper, not the test that called it.
void makeZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    for (const auto& [name, bytes] : entries) {
        // The final 1 passed to zip_source_buffer hands the buffer to libzip, which releases it
        // with free, so it has to come from malloc. It must also outlive this loop, because the
        // data is read only when zip_close writes the archive. The extra byte avoids a request for
        // zero bytes when an entry is empty.
        char* copy = static_cast<char*>(::malloc(bytes.size() + 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* src = zip_source_buffer(z, copy, bytes.size(), 1);
        ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Each archive holds a harmless first.txt ahead of the entry under test. A bad name must refuse
// the whole archive, so first.txt may not appear either, even though it comes first.
TEST(Examples, OnlyPlainEntryNamesAreUnpacked) {
    database::testing::TempDir dir;
    const fs::path d = dir.path();
    struct Case {
        const char* entry;
        bool unpacked;
    };
    const Case cases[] = {{"../evil.txt", false}, {"sub/inner.txt", false}, {"..\\win.txt", false},
                          {"/etc/abs.txt", false}, {"C:evil.txt", false},     {"..", false},
                          {"good.cmd", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const fs::path zip = d / "x.zip", out = d / "out";
        // Needed before every round, because unpackPlain refuses a folder that already holds
        // files.
        fs::remove_all(out);
        makeZip(zip, {{"first.txt", "1"}, {c.entry, "payload"}});
        const std::string fault = unpackPlain(zip, out);
        EXPECT_EQ(fault.empty(), c.unpacked) << fault;
        EXPECT_EQ(fs::exists(out / "first.txt"), c.unpacked);
        // This is where "../evil.txt" would land when resolved from the out folder.
        EXPECT_FALSE(fs::exists(d / "evil.txt"));
        EXPECT_FALSE(fs::exists(d / "sub"));
    }
    // Never over a folder that holds files.
    EXPECT_NE(unpackPlain(d / "x.zip", d / "out"), "");
    // A missing archive gives a fault too, and the target folder is not created for it.
    EXPECT_NE(unpackPlain(d / "none.zip", d / "fresh"), "");
    EXPECT_FALSE(fs::exists(d / "fresh"));
}

TEST(Examples, ListClearAndCommandFilesThatRunAProgram) {
    database::testing::DataDir dd;
    database::testing::ScriptedSink sink;
    dd.s().setMessages(&sink);
    const fs::path d = dd.dir.path();
    // With no examples.xml in the folder the list is empty rather than an error.
    EXPECT_TRUE(readExampleList(d).empty());
    // The line break inside the first title must vanish, giving "ClinicBilling".
    std::ofstream(d / "examples.xml") << "<TITLE>Clinic\r\nBilling</TITLE><DESCRIPTION>837 from DBF</DESCRIPTION>"
                                         "<REMOTE_FILE>/files/demo-EX0001.zip</REMOTE_FILE>"
                                         "<TITLE>Second</TITLE><DESCRIPTION>two</DESCRIPTION><REMOTE_FILE>x</REMOTE_FILE>";
    const auto list = readExampleList(d);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "ClinicBilling");
    // The folder name is cut from the remote file: "/files/demo-EX0001.zip" gives "EX0001". When
    // the cut would give something with dots and slashes, the result is empty, so an address
    // cannot lead out of the program's folder.
    EXPECT_EQ(exampleFolder(list[0].remoteFile), "EX0001");
    EXPECT_EQ(exampleFolder("/files/demo-../../x.zip"), "");

    // Clear answered No leaves every file; Yes deletes the configuration files only.
    for (const char* f : {"a.cmd", "zq.ini", "x.TCF", "qdb010.dbf", "example.zip"}) std::ofstream(d / f) << "x";
    sink.answer = false;
    EXPECT_FALSE(clearExamples(dd.s(), "", d / "example.zip"));
    EXPECT_TRUE(fs::exists(d / "a.cmd"));
    sink.answer = true;
    EXPECT_TRUE(clearExamples(dd.s(), "", d / "example.zip"));
    for (const char* gone : {"a.cmd", "zq.ini", "x.TCF", "example.zip"}) EXPECT_FALSE(fs::exists(d / gone)) << gone;
    EXPECT_TRUE(fs::exists(d / "qdb010.dbf"));

    // Command files point at the example's folder; one that runs a program asks.
    const fs::path un = d / "unpacked", target = d / "EX0001";
    fs::create_directories(un);
    // The first line has blanks at both ends and a lower-case keyword. On installation it becomes
    // PATH= followed by the target folder, DIRECTORY is treated likewise, and the third line is
    // only put in capitals.
    std::ofstream(un / "demo.cmd") << "  path=c:\\old \r\ndirectory=c:\\old\r\nconvertbcu=carrier\r\n";
    // The RUN line is what makes installUnpacked ask before it installs anything.
    std::ofstream(un / "run.cmd") << "RUN=calc.exe\r\n";
    std::ofstream(un / "x") << "too short a name";
    sink.answer = false;
    // Answering No gives a fault text and installs nothing: even demo.cmd, which runs no program,
    // is held back and the target folder is not made.
    EXPECT_NE(installUnpacked(dd.s(), un, target), "");
    EXPECT_FALSE(fs::exists(target));
    sink.answer = true;
    EXPECT_EQ(installUnpacked(dd.s(), un, target), "");
    EXPECT_EQ(platform::readFile(target / "demo.cmd"),
              "PATH=" + target.string() + "\r\nDIRECTORY=" + target.string() + "\r\nCONVERTBCU=CARRIER\r\n");
    EXPECT_TRUE(fs::exists(target / "run.cmd"));
    EXPECT_FALSE(fs::exists(target / "x"));
    // The sink was declared after dd and is destroyed before it, so the session must drop its
    // pointer first.
    dd.s().setMessages(nullptr);
}

TEST(Examples, DownloadedExampleGoesIntoItsOwnFolder) {
    database::testing::TempDir dir;
    const fs::path base = dir.path();
    for (const char* d : {"web", "prog", "data", "apps"}) fs::create_directories(base / d);
    // The peer serves the web folder. It is started before the archives are written, because the
    // test itself makes neither web/files nor the ca.pem that the settings file names.
    testpeers::Peer web(testpeers::peerScript("https_peer.py"), {(base / "web").string()});
    std::ofstream(base / "netxfer.ini") << "[HTTPS]\r\nCAFILE=" << (base / "web" / "ca.pem").string() << "\r\n";
    ::setenv("ZQ_NETXFER_INI", (base / "netxfer.ini").c_str(), 1);
    makeZip(base / "web" / "files" / "demo-EX0001.zip", {{"ex.cmd", "DIRECTORY=X\r\n"}, {"ex.bcu", "[BCU]"}});
    makeZip(base / "web" / "files" / "demo-EX0002.zip", {{"../escape.cmd", "x"}});
    // Only the presence of this file matters: the install succeeds while it is there and fails
    // once it is removed further down.
    std::ofstream(base / "prog" / "zqk4m510") << "program";
    std::ofstream(base / "data" / "zq.ini") << "kept";

    platform::Session s(kBin, base / "data");
    database::testing::ScriptedSink sink;
    s.setMessages(&sink);
    std::vector<std::string> debug;
    std::vector<fs::path> restarted;
    ExampleOptions o;
    o.site = web.host(0);
    o.programDir = base / "prog";
    o.applications = base / "apps";
    o.debug = [&](const std::string& t) { debug.push_back(t); };
    // Records the folder instead of starting the program, so the test can check that a restart was
    // asked for once and for the right example.
    o.restart = [&](const fs::path&, const fs::path& folder) { restarted.push_back(folder); };

    // The folder comes from the remote file, giving prog/EX0001, and the line DIRECTORY=X in
    // ex.cmd is rewritten to that folder.
    EXPECT_EQ(installExample(s, o, kBin, {"Clinic", "", "/files/demo-EX0001.zip"}), "Complete");
    EXPECT_EQ(platform::readFile(base / "prog" / "EX0001" / "ex.cmd"),
              "DIRECTORY=" + (base / "prog" / "EX0001").string() + "\r\n");
    EXPECT_TRUE(fs::exists(base / "prog" / "EX0001" / "ex.bcu"));
    EXPECT_EQ(platform::readFile(base / "data" / "zq.ini"), "kept");   // the data directory is untouched
    ASSERT_EQ(restarted.size(), 1u);
    EXPECT_EQ(restarted[0], base / "prog" / "EX0001");
    const std::string entry = platform::readFile(base / "apps" / "tarn-example-EX0001.desktop");
    EXPECT_NE(entry.find("Name=Clinic\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=\"" + (base / "prog" / "zqk4m510").string() + "\" \""), std::string::npos);

    // The archive downloads but holds "../escape.cmd", so it is refused. The next example, EX0003,
    // was never put on the site and ends with the same result.
    EXPECT_EQ(installExample(s, o, kBin, {"Bad", "", "/files/demo-EX0002.zip"}), "Download Example Error");
    EXPECT_FALSE(fs::exists(base / "prog" / "escape.cmd"));
    EXPECT_EQ(installExample(s, o, kBin, {"Gone", "", "/files/demo-EX0003.zip"}), "Download Example Error");

    // The archive that installed before now fails. The caller gets the same short result, while
    // the reason goes to the debug callback.
    fs::remove(base / "prog" / "zqk4m510");
    EXPECT_EQ(installExample(s, o, kBin, {"Clinic", "", "/files/demo-EX0001.zip"}), "Download Example Error");
    EXPECT_EQ(debug.back(), "Example Installation Error. Program not installed in the \\zqk4m510 folder.");
    s.setMessages(nullptr);
}

TEST(Examples, DialogShowsTheListAndItsDescription) {
    database::testing::DataDir dd;
    const fs::path d = dd.dir.path();
    std::ofstream(d / "examples.xml") << "<TITLE>First</TITLE><DESCRIPTION>one</DESCRIPTION><REMOTE_FILE>a</REMOTE_FILE>"
                                         "<TITLE>Second</TITLE><DESCRIPTION>two</DESCRIPTION><REMOTE_FILE>/files/demo-EX0009.zip</REMOTE_FILE>";
    platform::gui::Script script;
    // The steps are played in this order, and expectFinished fails if any is left over. Exit is
    // still pressed after the error message, so a failed install must leave the dialog open.
    script.expectDialog("Download Examples")
        .pick("Second")
        .press("Download and Install")
        .expectMessage("Download and install Second")
        .expectMessage("Download Example Error")
        .press("Exit");
    platform::gui::ScriptedKit kit(script);
    dd.s().kit = &kit;
    dd.s().setMessages(&kit);
    ExampleOptions o;
    // This folder does not exist, so the install cannot succeed and the test reaches the error
    // message without a site of its own.
    o.programDir = d / "noprogram";
    downloadExamples(dd.s(), o, kBin);
    kit.expectFinished();
    dd.s().setMessages(nullptr);
}

}  // namespace
}  // namespace zq::web

namespace zq::web {
namespace {

TEST(FilesToSend, AddRemoveContinueAndCancel) {
    database::testing::DataDir dd;
    platform::gui::Script script;
    script.expectDialog("Files to Send")
        .press("Add").pickFile("/data/a.txt")
        .press("Add").pickFile("/data/b.txt")
        .press("Add").cancel()
        .pick("a.txt").press("Remove")
        .press("Continue")
        .expectDialog("Files to Send")
        .press("Add").pickFile("/data/c.txt")
        .press("Cancel");
    platform::gui::ScriptedKit kit(script);
    dd.s().kit = &kit;
    dd.s().setMessages(&kit);
    EXPECT_EQ(filesToSend(dd.s(), "/data"), std::vector<fs::path>{"/data/b.txt"});
    EXPECT_TRUE(filesToSend(dd.s(), "/data").empty());
    kit.expectFinished();
    dd.s().setMessages(nullptr);
}

TEST(WebServerChoice, ApacheIsOfferedOnlyWhereItsProgramIs) {
    database::testing::DataDir dd;
    // Stands for an installed Apache: any existing file will do, as nothing runs it here.
    std::ofstream(dd.dir.path() / "apache2") << "x";
    platform::gui::Script script;
    script.expectDialog("Select Web Server")
        .expectButton("Apache 2.2.4", true, true)
        .press("Apache 2.2.4")
        .expectDialog("Select Web Server")
        .press("Localhost")
        .expectDialog("Select Web Server")
        .press("Remain in Windows mode");
    platform::gui::ScriptedKit kit(script);
    dd.s().kit = &kit;
    dd.s().setMessages(&kit);
    // The result is "B" for Apache, "A" for Localhost and empty for staying in Windows mode, so
    // callers can tell the last from a choice of server.
    EXPECT_EQ(selectWebServer(dd.s(), dd.dir.path() / "apache2", dd.dir.path() / "none"), "B");
    EXPECT_EQ(selectWebServer(dd.s(), dd.dir.path() / "none"), "A");
    EXPECT_EQ(selectWebServer(dd.s(), dd.dir.path() / "none"), "");
    kit.expectFinished();
    dd.s().setMessages(nullptr);
}

}  // namespace
}  // namespace zq::web

namespace zq::web {
namespace {

// The folder takes the archive's name without its extension: Clinic.zip goes into Clinic. Three
// calls share one script: a good archive, a refused one and a cancelled file choice.
TEST(Examples, LocalInstallUnpacksIntoAFolderOfItsName) {
    database::testing::DataDir dd;
    const fs::path d = dd.dir.path();
    makeZip(d / "Clinic.zip", {{"clinic.cmd", "DIRECTORY=X\r\n"}});
    makeZip(d / "Evil.zip", {{"../evil.cmd", "x"}});
    platform::gui::Script script;
    script.pickFile((d / "Clinic.zip").string())
        .answer("Yes", "Clinic\r\rInstall this example?")
        .pickFile((d / "Evil.zip").string())
        .answer("Yes", "Evil\r\rInstall this example?")
        .expectMessage("UnZip Failure. The archive holds the entry \"../evil.cmd\", which is not a plain file name.")
        .cancel();
    platform::gui::ScriptedKit kit(script);
    dd.s().kit = &kit;
    dd.s().setMessages(&kit);
    ExampleOptions o;
    o.applications = d / "apps";
    o.programDir = d;
    EXPECT_EQ(installLocalExample(dd.s(), o, d), "Complete");
    // Unlike the downloaded example, the command file is kept as it was in the archive, and
    // DIRECTORY=X is not rewritten.
    EXPECT_EQ(platform::readFile(d / "Clinic" / "clinic.cmd"), "DIRECTORY=X\r\n");
    EXPECT_TRUE(fs::exists(d / "apps" / "tarn-example-Clinic.desktop"));
    // The user has agreed, yet the entry name stops the install. Neither the file outside nor the
    // Evil folder may be left behind.
    EXPECT_EQ(installLocalExample(dd.s(), o, d), "Download Example Error");
    EXPECT_FALSE(fs::exists(d / "evil.cmd"));
    EXPECT_FALSE(fs::exists(d / "Evil"));
    // Cancelling the file choice gives an empty result, distinct from both success and failure.
    EXPECT_EQ(installLocalExample(dd.s(), o, d), "");
    kit.expectFinished();
    dd.s().setMessages(nullptr);
}

// The What's New Page button must not close the dialog, since the script presses Continue after
// it.
TEST(LatestVersion, ShowsTheVersionOnTheWebAndTheOneInUse) {
    database::testing::DataDir dd;
    platform::gui::Script script;
    script.expectDialog("Latest Product Information")
        .press("What's New Page")
        .press("Continue");
    platform::gui::ScriptedKit kit(script);
    dd.s().kit = &kit;
    dd.s().setMessages(&kit);
    // The version text holds two tags written in different case, the second with the suffix -01.
    latestVersion(dd.s(), "<version>1.19A</version><VERSION>-01</VERSION>");
    kit.expectFinished();
    dd.s().setMessages(nullptr);
}

}  // namespace
}  // namespace zq::web
