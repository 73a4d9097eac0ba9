// The system type of a database and the database list.
#include <gtest/gtest.h>

#include "shell/ui/systype.hpp"
#include "shell/ui/tests/admin_fixture.hpp"

namespace zq::shell {
namespace {

using shtest::AdminFixture;
namespace gui = platform::gui;

// Each test runs on a new AdminFixture, and the helper leaves no table open between the checks.
class SystemType : public ::testing::Test {
protected:
    void SetUp() override { f.tables({"qdb010", "qdb260", "qdb270", "qdb180"}); }
    // Walks from the top to the end of file without testing deleted(), unlike rows() further down.
    // It takes area 1 and closes all areas at the end, so a table reference obtained before the
    // call must not be used after it.
    int count(const char* table) {
        f.s().areas().select(1);
        EXPECT_TRUE(database::openTable(f.s(), table, 1));
        platform::Table& t = f.s().areas().current();
        int n = 0;
        for (t.goTop(); !t.eof(); t.skip()) ++n;
        f.s().areas().closeAll();
        return n;
    }
    AdminFixture f;
};

// The second row is added while the first is still there, so the change from 1 to 2 shows that
// qdb260 decides even when qdb010 has a row.
TEST_F(SystemType, ReadFromTheBaseRecordsInstitutionFirst) {
    f.row("qdb010", {{"QDB01A", "P0000001"}});
    EXPECT_EQ(CTLD21700(f.s(), 0), 1);
    f.row("qdb260", {{"QDB26A", "I0000001"}});
    EXPECT_EQ(CTLD21700(f.s(), 0), 2);   // both: an institution system
    EXPECT_TRUE(f.kit.titles().empty());
}

// The three scripted dialogs answer the three CTLD21700 calls in order. Exit gives 0, closing the
// window gives back the passed 5, and the solo button gives 1.
TEST_F(SystemType, AskedOnAnEmptyDatabase) {
    gui::Script script;
    script.expectDialog("Select System Type").press("Exit")
        .expectDialog("Select System Type").close()
        .expectDialog("Select System Type").press("Solo Provider Based System");
    f.play(script);
    EXPECT_EQ(CTLD21700(f.s(), 0), 0);
    EXPECT_EQ(CTLD21700(f.s(), 5), 5);   // closed without a button
    // Counts cannot be negative, so a zero sum proves all four tables empty. This has to run
    // before the third call, which adds the records.
    EXPECT_EQ(count("qdb010") + count("qdb260") + count("qdb270") + count("qdb180"), 0);
    EXPECT_EQ(CTLD21700(f.s(), 0), 1);
    f.kit.expectFinished();

    f.s().areas().select(1);
    // ASSERT rather than EXPECT, because the field checks below need an open table and a found
    // record.
    ASSERT_TRUE(database::QDBF2701(f.s()));
    platform::Table& t = f.s().areas().current();
    ASSERT_TRUE(t.seek("P0000001"));
    // Five numbers are checked in one sum with weights 1, 10, 100, 1000 and 10000. The expected
    // values are 0, 30, 60, 90 and 120: 30 * 10 = 300, 60 * 100 = 6000, 90 * 1000 = 90000 and 120
    // * 10000 = 1200000.
    EXPECT_EQ(t.num("QDB27D").toInt() + t.num("QDB27G").toInt() * 10 + t.num("QDB27J").toInt() * 100 +
                  t.num("QDB27M").toInt() * 1000 + t.num("QDB27P").toInt() * 10000,
              0 + 300 + 6000 + 90000 + 1200000);
    EXPECT_EQ(t.str("QDB27U"), "B");
    f.s().areas().closeAll();
    EXPECT_EQ(count("qdb010"), 1);
    EXPECT_EQ(count("qdb180"), 1);

    // A second solo record set is not added for the rows that exist.
    PROV21700(f.s(), "P0000001");
    EXPECT_EQ(count("qdb270"), 1);
    EXPECT_EQ(count("qdb180"), 1);
}

class DatabaseList : public ::testing::Test {
protected:
    void SetUp() override { f.tables({"vtx050"}); }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        f.s().areas().select(1);
        EXPECT_TRUE(database::VTXF0501(f.s()));
        platform::Table& t = f.s().areas().current();
        // A row reads name, bar, subdirectory. An empty row therefore gives a lone bar, which the
        // test can tell from having no row at all.
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) out.push_back(t.trim("VTX05E") + "|" + t.trim("VTX05K"));
        f.s().areas().closeAll();
        return out;
    }
    AdminFixture f;
};

// The script is shared by six CTLD25600 calls, each starting at one Database Selection dialog, so
// the calls and the script steps must stay in the same order.
TEST_F(DatabaseList, AddEditSelectAndDelete) {
    gui::Script script;
    // Add, then leave the editor: an empty row stays.
    script.expectDialog("Database Selection").press("Add Database").answer("Yes", "Are you Sure?")
        .expectDialog("Database Configuration Editor").press("Exit")
        .expectRows(1).press("Exit")
        // Edit it: a subdirectory without "\" is refused, then stored with it.
        .expectDialog("Database Selection").pick(1).press("Edit")
        .expectDialog("Database Configuration Editor").set("Database Name", "Main Street Clinic")
        .set("Subdirectory", "data2").press("Save")
        .expectMessage("Missing \\ in start of subdirectory name.")
        .expectDialog("Database Selection").pick(1).press("Edit")
        .expectDialog("Database Configuration Editor").set("Database Name", "Main Street Clinic")
        .set("Subdirectory", "\\data2").press("Save")
        // Select gives the subdirectory and the name.
        .expectDialog("Database Selection").pick("Main Street Clinic").press("Select")
        .expectDialog("Database Selection").press("Exit")
        // Delete after asking.
        .expectDialog("Database Selection").press("Edit")
        .expectDialog("Database Configuration Editor").press("Delete Entry").answer("Yes", "Are you sure?");
    f.play(script);
    const std::vector<std::string> start{"?", ""};
    EXPECT_EQ(CTLD25600(f.s(), start), start);
    EXPECT_EQ(rows(), std::vector<std::string>{"|"});
    CTLD25600(f.s(), start);
    // The refused save leaves the row as it was: neither the name nor the subdirectory is stored.
    EXPECT_EQ(rows(), std::vector<std::string>{"|"});
    EXPECT_EQ(CTLD25600(f.s(), start), start);
    EXPECT_EQ(rows(), std::vector<std::string>{"Main Street Clinic|\\data2"});
    EXPECT_EQ(CTLD25600(f.s(), start), (std::vector<std::string>{"\\data2", "Main Street Clinic"}));
    EXPECT_EQ(CTLD25600(f.s(), start), start);
    CTLD25600(f.s(), start);
    EXPECT_TRUE(rows().empty());
    f.kit.expectFinished();
    // The dialogs must close what they open, whichever way they were left.
    EXPECT_FALSE(f.s().areas().used());
}

}  // namespace
}  // namespace zq::shell
