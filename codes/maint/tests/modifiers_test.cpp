// Modifier keys are unique whether a row is added or edited.
#include <gtest/gtest.h>

#include "codes/maint/modifiers.hpp"
#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"

namespace zq::codes {
namespace {

using database::testing::DataDir;

// Walks the table from top to end of file and returns the QDB17A values in the order met, so
// comparing the result with a list checks count and order as well as the keys. A failed open is
// recorded by EXPECT_TRUE but does not stop the helper.
std::vector<std::string> keys(platform::Session& s) {
    std::vector<std::string> out;
    platform::WorkAreas areas(s);
    areas.select(1);
    EXPECT_TRUE(database::QDBF1701(areas));
    platform::Table& t = areas.current();
    for (t.goTop(); !t.eof(); t.skip()) out.push_back(t.str("QDB17A"));
    return out;
}

TEST(Modifiers, KeysStayUniqueOnAddAndEdit) {
    DataDir d;
    ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    platform::Session& s = d.s();
    // A key is 11 characters: two for the code, one letter and eight for the carrier. An empty
    // carrier becomes eight blanks.
    const std::string all = modifierKey("25", 'B', "");
    EXPECT_EQ(all, "25B        ");
    EXPECT_EQ(saveModifier(s, all, "SIGNIFICANT E/M", 0, true, 0), ModifierSave::Saved);
    EXPECT_EQ(saveModifier(s, all, "AGAIN", 0, true, 0), ModifierSave::Refused);
    // A three-character key is refused, not padded out to 11.
    EXPECT_EQ(saveModifier(s, "5 B", "SHORT", 0, true, 0), ModifierSave::Refused);
    EXPECT_EQ(saveModifier(s, modifierKey("25", 'B', "I0000001"), "CARRIER ONE", 1, true, 0), ModifierSave::Saved);
    EXPECT_EQ(saveModifier(s, modifierKey("25", 'B', "I0000002"), "CARRIER TWO", 1, true, 0), ModifierSave::Saved);
    EXPECT_EQ(keys(s), (std::vector<std::string>{"25B        ", "25BI0000001", "25BI0000002"}));
    // Row 3 may keep its own key, but not take row 2's.
    EXPECT_EQ(saveModifier(s, modifierKey("25", 'B', "I0000002"), "RENAMED", 2, false, 3), ModifierSave::Saved);
    EXPECT_EQ(saveModifier(s, modifierKey("25", 'B', "I0000001"), "CLASH", 2, false, 3), ModifierSave::Refused);
    // Row 3 moves to a free key. The list below still has three entries and no longer holds
    // 25BI0000002, so the edit rewrote the row and did not add a fourth.
    EXPECT_EQ(saveModifier(s, modifierKey("26", 'B', "I0000002"), "MOVED", 2, false, 3), ModifierSave::Saved);
    EXPECT_EQ(keys(s), (std::vector<std::string>{"25B        ", "25BI0000001", "26BI0000002"}));
}

TEST(Modifiers, CarrierAsTheBrowseShowsIt) {
    // Leading zeros go, but a number of all zeros keeps one. Blanks in the carrier part or a key
    // that ends before it give N/A.
    const std::pair<const char*, const char*> cases[] = {
        {"25BI0000123", "I-123"}, {"25BI0000000", "I-0"}, {"25BI0012345", "I-12345"},
        {"25B        ", "N/A"},   {"25BI0001   ", "N/A"}, {"25", "N/A"}};
    for (const auto& [key, shown] : cases) EXPECT_EQ(modifierCarrierShown(key), shown) << key;
}

}  // namespace
}  // namespace zq::codes
