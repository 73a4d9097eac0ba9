// The editors and viewers through the scripted GUI kit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/paths.hpp"
#include "conversion/odbc.hpp"
#include "translator/ui/editors.hpp"

namespace zq::translator::ui {
namespace {

namespace gui = platform::gui;
namespace fs = std::filesystem;

class Editors : public ::testing::Test {
protected:
    database::testing::DataDir d;
    void run(const gui::Script& script, const std::function<void()>& screen) {
        gui::ScriptedKit kit(script);
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        screen();
        d.s().kit = nullptr;
        d.s().setMessages(nullptr);
        kit.expectFinished();
    }
    std::string dir() const { return d.dir.path().string(); }
};

TEST_F(Editors, CommandFileAddVerifySave) {
    // "run1" typed in the selection dialog: Add creates run1.cmd with its
    // header; Verify keeps it; Save writes the edited text.
    gui::Script add;
    add.expectDialog("Command File Editor Selection")
        .set("Command File Name", "run1")
        .press("Add");
    std::string name;
    run(add, [&] { name = CTLD30001(d.s(), "", dir(), 1); });
    EXPECT_EQ(name, "run1.cmd");
    const std::string header = platform::readFile(d.file("run1.cmd"));
    EXPECT_TRUE(header.starts_with("********************run1.cmd\r\n"));
    EXPECT_NE(header.find(" DIRECTORY=" + dir() + "\r\n"), std::string::npos);

    platform::writeFileAtomic(d.file("run1.cmd"), "DIRECTORY=C:\\OLD\r\nCONVERTFCU=ON");
    gui::Script edit;
    edit.expectDialog("Command File Editor")
        .expectValue("info", "FCU File Error")
        .press("Verify")
        .answer("Yes", "does not match your directory statement")
        .expectMessage("Verify Complete")
        .press("Save");
    run(edit, [&] { CTLD30000(d.s(), dir(), 1, "run1", {"/bin/true"}); });
    EXPECT_EQ(platform::readFile(d.file("run1.cmd")), "DIRECTORY=" + dir() + "\r\nCONVERTFCU=ON\r\n");

    // The same name again is refused; a missing file opens nothing.
    gui::Script again;
    again.expectDialog("Command File Editor Selection").set("Command File Name", "run1").press("Add")
        .expectMessage("Error File Exists.");
    run(again, [&] { EXPECT_EQ(CTLD30001(d.s(), "", dir(), 1), ""); });
    run(gui::Script(), [&] { CTLD30000(d.s(), dir(), 1, "nothere", {}); });
}

TEST_F(Editors, CsvViewer) {
    platform::writeFileAtomic(d.file("a.csv"), "Name,Amount\r\n\"Doe, Jane\",10\r\nRoe,20\r\n");
    gui::Script script;
    script.expectDialog("View CSV File")
        .expectValue("status", "Current Row = 1   Current Column = 1   Total Records = 4   Total Columns = 2")
        .expectValue("header", "Name")
        .press(">")
        .expectRow(1, "Doe, Jane", "fields")
        .pick(2, "fields")
        .expectValue("header", "Amount")
        .press("Header")
        .expectValue("header", "Header Display Off")
        .set("Go To Record", "99")
        .press("Go")
        .expectValue("status", "Current Row = 4   Current Column = 2   Total Records = 4   Total Columns = 2")
        .press("Exit");
    run(script, [&] { CTLD48200(d.s(), dir(), "a.csv"); });
}

TEST_F(Editors, CommandLogSearch) {
    ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    for (const char* line : {"Run started", "CONVERT FCU", "Run ended"})
        database::testing::putRow(d.s(), "vtx070", std::map<std::string, std::string>{{"VTX07E", line}});
    gui::Script log;
    log.expectDialog("View Command Log")
        .expectRow(2, "2>CONVERT FCU", "log")
        .press("Search")
        .expectDialog("Command Log Search for String")
        .set("search", "run ENDED")
        .press("Locate")
        .inspect("row", [](gui::Dialog& dlg) {
            EXPECT_EQ(static_cast<gui::Browse*>(dlg.find("log", gui::Control::Kind::Browse))->current(), 2u);
        })
        .press("Exit");
    run(log, [&] { CTLD33500(d.s(), 2, {}); });

}

TEST_F(Editors, LogModes) {
    platform::writeFileAtomic(d.file("status.log"), "ok\r\n");
    gui::Script script;
    script.expectDialog("View Status Log").expectValue("text", "ok\r\n").press("Exit");
    run(script, [&] { CTLD33500(d.s(), 4, {}); });
    gui::Script conv;
    conv.expectDialog("Conversion Log").expectValue("text", "conv.log  Not found " + dir()).press("Exit");
    run(conv, [&] { CTLD33500(d.s(), 10, {}); });
    platform::writeFileAtomic(d.file("any.txt"), "hello");
    gui::Script view;
    view.expectDialog("Enter File Name")
        .set("View File", "any.txt")
        .press("Continue")
        .expectDialog("View File")
        .expectValue("text", "hello")
        .press("Exit");
    run(view, [&] { CTLD33500(d.s(), 1, {}); });
    gui::Script fcu;
    fcu.expectMessage("File Not Present");
    run(fcu, [&] { CTLD33500(d.s(), 3, {}); });
}

}  // namespace
}  // namespace zq::translator::ui

namespace zq::translator::ui {
namespace {

class OdbcViewer : public Editors {
protected:
    void source(bool withDsn) {
        platform::writeFileAtomic(d.file("odbcinst.ini"),
                                  "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n");
        platform::writeFileAtomic(d.file("odbc.ini"), withDsn ? "[ZqView]\nDriver=SQLite3\nDatabase=" +
                                                                    d.file("view.db").string() + "\n"
                                                              : std::string("\n"));
        ::setenv("ODBCSYSINI", d.dir.path().c_str(), 1);
        ::setenv("ODBCINI", d.file("odbc.ini").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ODBCSYSINI");
        ::unsetenv("ODBCINI");
    }
};

TEST_F(OdbcViewer, WalkPurgeAndDrop) {
    if (!fs::exists("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so") || !fs::exists("/usr/bin/sqlite3"))
        GTEST_SKIP() << "unixODBC with the SQLite driver is installed by scripts/setup.sh";
    source(true);
    const auto pr = platform::runProgram(
        "/usr/bin/sqlite3",
        {d.file("view.db").string(), "CREATE TABLE \"odd name\" (ID TEXT, AMT NUMERIC);"
                                     "INSERT INTO \"odd name\" VALUES ('A  ', 1.5),('B',2),('C',3);"
                                     "CREATE TABLE keep (X TEXT);"},
        d.dir.path(), true);
    ASSERT_EQ(pr.exitCode, 0) << pr.error;
    gui::Script script;
    script.expectDialog("View ODBC Data")
        .expectValue("status", "Table Not Loaded.")
        .expectRow(1, "Not Loaded", "data")
        .press("Load Table")
        .expectDialog("Select Table")
        .pick("odd name", "tables")
        .press("Select")
        .expectValue("status", "odd name   2 Fields.  3 Records")
        .expectRow(1, "1  > ID                      Type=TEXT Len=65536", "data")
        .press("<")
        .expectValue("status", "odd name  Record 1  of  3 Records")
        .expectRow(1, "A", "data")
        .press(">")
        .press(">")
        .press(">")
        .expectValue("status", "odd name  Record 3  of  3 Records")
        .press("^")
        .expectRows(2, "data")
        // Purge: asks first; "No" leaves the rows.
        .press("Purge Table")
        .expectDialog("Select Table")
        .pick("odd name", "tables")
        .press("Select")
        .answer("No", "Delete every record of odd name?")
        .press("Purge Table")
        .expectDialog("Select Table")
        .pick("odd name", "tables")
        .press("Select")
        .answer("Yes")
        .expectMessage("Complete 3")
        .press("Delete Table")
        .expectDialog("Select Table")
        .pick("odd name", "tables")
        .press("Select")
        .answer("Yes", "Delete the table odd name?")
        .expectMessage("Delete Table Complete")
        .press("Exit");
    run(script, [&] { CTLD33500(d.s(), 5, {}); });
    conversion::odbc::Connection c;
    ASSERT_TRUE(c.open("ZqView"));
    EXPECT_EQ(c.tables(), (std::vector<std::string>{"keep"}));
}

TEST_F(OdbcViewer, NoSources) {
    source(false);
    gui::Script script;
    script.expectDialog("View ODBC Data")
        .expectValue("Data Source", "No Data Sets Available")
        .press("Load Table")
        .expectMessage("session not successfully initialized")
        .press("Exit");
    run(script, [&] { CTLD33500(d.s(), 5, {}); });
}

}  // namespace
}  // namespace zq::translator::ui
