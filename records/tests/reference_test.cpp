// The clinical reference databases: ids, standard tables, panel members.
#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "records/reference.hpp"

namespace zq::records {
namespace {

using database::testing::DataDir;

struct Reference : ::testing::Test {
    DataDir d;
    void SetUp() override { ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", "")); }
};

// The first id of a prefix also stores that prefix's sentinel. Two WM ids, one TC id and their two
// sentinels therefore make the five rows counted in qdb600 below.
TEST_F(Reference, SentinelIdsFromAnEmptyTableAndNumberedIds) {
    EXPECT_EQ(addSentinel(d.s(), "qdb600", "WM"), "WM000001");
    // TC shares the table with WM but counts on its own, from the row before its own sentinel.
    EXPECT_EQ(addSentinel(d.s(), "qdb600", "TC"), "TC000001");
    EXPECT_EQ(addSentinel(d.s(), "qdb600", "WM"), "WM000002");
    EXPECT_EQ(addSentinel(d.s(), "qdb630", "XP"), "XP000001");
    // The sentinels stay on file but the lists do not show them.
    EXPECT_EQ(rows(d.s(), "qdb600").size(), 5u);
    EXPECT_EQ(unitTables(d.s()).size(), 2u);
    EXPECT_EQ(panels(d.s()).size(), 1u);
    // The first element is spelled out as std::pair so that the plain braces after it take the
    // same type.
    for (auto [table, prefix] : {std::pair{"qdb480", "D0"}, {"qdb610", "ND"}, {"qdb620", "DT"}}) {
        EXPECT_EQ(addNumbered(d.s(), table, prefix), std::string(prefix) + "000001");
        EXPECT_EQ(addNumbered(d.s(), table, prefix), std::string(prefix) + "000002");
    }
}

// Generating a table again adds a new one and never reuses the first. Each copy must point to its
// own components.
TEST_F(Reference, AStandardTableGeneratedTwiceMakesTwoCopies) {
    const std::string a = generateStandardTable(d.s(), 3);   // imperial linear
    const std::string b = generateStandardTable(d.s(), 3);
    EXPECT_EQ(a, "WM000001");
    EXPECT_EQ(b, "WM000002");
    const auto ca = components(d.s(), a);
    const auto cb = components(d.s(), b);
    ASSERT_EQ(ca.size(), 5u);
    ASSERT_EQ(cb.size(), 5u);
    // The first copy took TC000001 to TC000005, so the second starts at 6.
    EXPECT_EQ(cb[0].id, "TC000006");
    Component inch;
    ASSERT_TRUE(readComponent(d.s(), ca[4].id, inch));
    EXPECT_EQ(inch.name, "inch");
    EXPECT_EQ(inch.kind, "B");
    EXPECT_EQ(inch.value, platform::Decimal(12, 0));
    // The standard list gives the relative as an index, but the stored row holds the component's
    // id. The list has two rows for "foot", so a search by name could pick the wrong one.
    EXPECT_EQ(inch.relative, ca[3].id);   // the second "foot"
    Component yardFoot;
    ASSERT_TRUE(readComponent(d.s(), ca[3].id, yardFoot));
    EXPECT_EQ(yardFoot.relative, ca[1].id);   // 3 per yard
    Component mile;
    ASSERT_TRUE(readComponent(d.s(), ca[0].id, mile));
    // The base component is kind "A" with value 1 and no relative; those measured against another
    // are kind "B".
    EXPECT_EQ(mile.kind, "A");
    EXPECT_EQ(mile.value, platform::Decimal(1, 0));
    EXPECT_EQ(mile.relative, "");
    // Every table generates, each with its components.
    for (size_t n = 0; n < standardTables().size(); ++n)
        EXPECT_EQ(components(d.s(), generateStandardTable(d.s(), n)).size(), standardTables()[n].components.size());
}

TEST_F(Reference, PanelMembersShowTestsOrNotOnFile) {
    const std::string panel = addSentinel(d.s(), "qdb630", "XP");
    const std::string test = addNumbered(d.s(), "qdb620", "DT");
    // Decimal(1105, 1) is 110.5. It is read back below as text with all nine decimals.
    ASSERT_EQ(saveFields(d.s(), "qdb620", test, {{"QDB62B", "GLUCOSE", {}}, {"QDB62D", "", platform::Decimal(1105, 1)}}),
              Saved::Done);
    addMember(d.s(), panel, test);
    // A test that is not on file can still be a member; the missing row only shows when the list
    // is built.
    addMember(d.s(), panel, "DT000042");
    auto m = members(d.s(), panel);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].row, test + "  GLUCOSE");
    EXPECT_EQ(m[1].row, "DT000042 not on file");
    // Removal takes the member's own id and not the test's, so the test row stays on file and can
    // still be read below.
    EXPECT_EQ(removeRow(d.s(), "qdb630", m[1].id), Saved::Done);
    EXPECT_EQ(members(d.s(), panel).size(), 1u);
    std::vector<std::string> f;
    ASSERT_TRUE(readFields(d.s(), "qdb620", test, {"QDB62B", "QDB62D"}, f));
    EXPECT_EQ(f[1], "110.500000000");
    // With no fields to write the row is still looked up, so a missing id is reported.
    EXPECT_EQ(saveFields(d.s(), "qdb620", "DT000077", {}), Saved::NotFound);
}

}  // namespace
}  // namespace zq::records
