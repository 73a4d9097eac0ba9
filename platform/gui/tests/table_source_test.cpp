// Browses over a real table: order, key-prefix scope, the record pointer as
// the current row, and a screen picking a row through the scripted kit.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/gui/table_source.hpp"
#include "platform/session.hpp"

namespace zq::platform::gui {
namespace {

class TableSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (std::filesystem::temp_directory_path() / "zqgui.XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        dir = t;
        s = std::make_unique<Session>(dir, dir);
        createTable(*s, "people", {{"ID", 'C', 8, 0}, {"NAME", 'C', 24, 0}, {"AMT", 'N', 9, 2}});
        ASSERT_TRUE(s->areas().use("people", {}, OpenMode{false, false}));
        Table& p = s->areas().current();
        // Record numbers 1..5; "Doe" (4) is deleted.
        for (auto [id, name] : {std::pair{"P0000001", "Smith"}, {"P0000002", "Adams"},
                                {"P0000003", "smithers"}, {"P0000004", "Doe"}, {"P0000005", "Smithson"}}) {
            ASSERT_TRUE(p.append());
            p.put("ID", id);
            p.put("NAME", name);
        }
        p.go(4);
        p.del();
        p.createIndex("peopid", "ID");
        p.createIndex("peopname", "UPPER(NAME)");
        p.addIndex("peopid");                     // order 1 by name, order 2 by id
        table = &p;
    }
    void TearDown() override {
        s.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static TableSource::Format idAndName() {
        return [](Table& t) { return std::vector<std::string>{t.trim("ID"), t.trim("NAME")}; };
    }
    std::vector<std::string> names(TableSource& src) {
        std::vector<std::string> out;
        for (size_t i = 0; i < src.rowCount(); ++i) out.push_back(src.row(i)[1]);
        return out;
    }

    std::filesystem::path dir;
    std::unique_ptr<Session> s;
    Table* table = nullptr;
};

TEST_F(TableSourceTest, ScopeOrderAndTheRecordPointer) {
    Table& t = *table;
    TableSource src(t, idAndName(), "SMITH");
    EXPECT_EQ(names(src), (std::vector<std::string>{"Smith", "smithers", "Smithson"}));
    EXPECT_EQ(src.current(), 0u);
    EXPECT_EQ(t.recno(), 1u);

    // Picking a row moves the table; reading rows does not.
    src.setCurrent(2);
    EXPECT_EQ(t.recno(), 5u);
    src.row(0);
    EXPECT_EQ(t.recno(), 5u);
    // Code that moves the table moves the browse.
    t.go(3);
    EXPECT_EQ(src.current(), 1u);

    // A seek continues the scope; a miss leaves the row where it was.
    EXPECT_TRUE(src.seek("SON", false));
    EXPECT_EQ(t.recno(), 5u);
    EXPECT_FALSE(src.seek("Z", false));
    EXPECT_EQ(t.recno(), 5u);

    // Without a scope: every row in the order, deleted ones too unless hidden.
    src.setScope({});
    EXPECT_EQ(names(src), (std::vector<std::string>{"Adams", "Doe", "Smith", "smithers", "Smithson"}));
    EXPECT_EQ(src.current(), 4u);                 // still on Smithson
    s->sw.deletedHidden = true;
    src.reload();
    EXPECT_EQ(names(src), (std::vector<std::string>{"Adams", "Smith", "smithers", "Smithson"}));

    src.setOrder(2);
    EXPECT_EQ(names(src), (std::vector<std::string>{"Smith", "Adams", "smithers", "Smithson"}));
    src.setFilter([](Table& r) { return r.trim("NAME").size() > 5; });
    EXPECT_EQ(names(src), (std::vector<std::string>{"smithers", "Smithson"}));

    // A scope with no rows leaves the table at its end.
    src.setFilter({});
    src.setOrder(1);
    src.setScope("ZZ");
    EXPECT_EQ(src.rowCount(), 0u);
    EXPECT_TRUE(t.eof());

    t.setOrder(0);
    EXPECT_THROW(src.setScope("SMITH"), Error);
}

TEST_F(TableSourceTest, RowsAddedAfterwardsShowOnRefresh) {
    Table& t = *table;
    TableSource src(t, idAndName(), "SMITH");
    ASSERT_EQ(src.rowCount(), 3u);
    ASSERT_TRUE(t.append());
    t.put("ID", "P0000006");
    t.put("NAME", "Smithy");
    t.commit();
    src.reload();
    EXPECT_EQ(names(src), (std::vector<std::string>{"Smith", "smithers", "Smithson", "Smithy"}));
    EXPECT_EQ(src.current(), 3u);                 // the new row was current and stays so
}

// The usual picker: a list over the table, "Select" reads the current row's id.
TEST_F(TableSourceTest, AScreenPicksARowOfTheTable) {
    Table& t = *table;
    Script script;
    script.expectDialog("Select Patient")
        .expectRows(3)
        .expectRow(1, "P0000001 Smith")
        .pick("Smithson")
        .press("Select");
    ScriptedKit kit(script);

    TableSource src(t, [](Table& r) { return std::vector<std::string>{r.trim("ID") + " " + r.trim("NAME")}; }, "SMITH");
    Dialog dlg(kit, "Select Patient", 10, 10, 300, 500);
    std::string chosen = "?";
    dlg.browse(10, 10, 200, 400, src);
    dlg.button(250, 10, "Select", [&] {
        chosen = t.trim("ID");
        dlg.end(1);
    });
    dlg.button(250, 100, "Exit", [&] { dlg.end(0); });
    EXPECT_EQ(dlg.run(), 1);
    kit.expectFinished();
    EXPECT_EQ(chosen, "P0000005");
}

TEST_F(TableSourceTest, GenericBrowserShowsEveryField) {
    Table& t = *table;
    t.setOrder(2);
    TableSource src(t, TableSource::allFields());
    auto cols = TableSource::fieldColumns(t);
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[1].header, "NAME");
    EXPECT_EQ(cols[1].width, 24);
    EXPECT_EQ(cols[2].align, Align::Right);
    auto row = src.row(0);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], "P0000001");
    EXPECT_EQ(row[1], "Smith" + std::string(19, ' '));   // as stored
    EXPECT_EQ(row[2].size(), 9u);
}

}  // namespace
}  // namespace zq::platform::gui
