// The word and phrase dictionary: ids, words, phrase text save and read.
#include <gtest/gtest.h>

#include "codes/maint/phrases.hpp"
#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"

namespace zq::codes {
namespace {

using database::testing::DataDir;

// googletest builds a new fixture object for each test, so each one starts on a newly created data
// directory and its ids count from 1 again.
struct Dictionary : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", "")); }
    // Collects the line keys that belong to one phrase. The first 8 characters of a key are the
    // phrase id, so `id` must be a full 8-character id; a shorter one would match nothing. Rows
    // marked deleted are passed over, because the walk can still meet them.
    std::vector<std::string> lineKeys(const std::string& id) {
        std::vector<std::string> out;
        platform::WorkAreas areas(d.s());
        areas.select(1);
        EXPECT_TRUE(database::VTXF3101(areas));
        platform::Table& t = areas.current();
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted() && t.str("VTX31A").compare(0, 8, id) == 0) out.push_back(t.str("VTX31A"));
        return out;
    }
    DataDir d;
};

TEST_F(Dictionary, CategoriesAndWords) {
    platform::Session& s = d.s();
    const std::string cat = addCategory(s);
    EXPECT_EQ(cat, "CA000001");
    EXPECT_EQ(addCategory(s), "CA000002");
    EXPECT_EQ(writeCategory(s, cat, "HISTORY"), DictChange::Done);
    const std::string w1 = addWord(s, cat), w2 = addWord(s, cat);
    EXPECT_EQ(w1, "W0000001");
    EXPECT_EQ(w2, "W0000002");
    EXPECT_EQ(writeWord(s, w1, "TRAUMA"), DictChange::Done);
    EXPECT_EQ(writeWord(s, w2, "ACUTE"), DictChange::Done);
    EXPECT_EQ(CTLD35705G(s, w1), "TRAUMA");
    // An id that was never added reads as empty text, not as an error.
    EXPECT_EQ(CTLD35705G(s, "W0000009"), "");
    const std::vector<DictEntry> list = words(s, cat);
    ASSERT_EQ(list.size(), 2u);
    // ACUTE was added second but comes first, so the list is sorted by text and not by id.
    EXPECT_EQ(list[0].text, "ACUTE");   // alphabetical
    EXPECT_TRUE(words(s, "CA000002").empty());
    // A category holding words stays; an empty one goes.
    EXPECT_EQ(removeCategory(s, cat), DictChange::NotEmpty);
    EXPECT_EQ(removeCategory(s, "CA000002"), DictChange::Done);
    EXPECT_EQ(removeWord(s, w1), DictChange::Done);
    // A removed word reads the same as one that never existed.
    EXPECT_EQ(CTLD35705G(s, w1), "");
    EXPECT_EQ(categories(s).size(), 1u);
}

TEST_F(Dictionary, PhraseSaveReadAndRemove) {
    platform::Session& s = d.s();
    const std::string cat = addCategory(s);
    const std::string ph = addPhrase(s, cat);
    EXPECT_EQ(ph, "PH000001");
    EXPECT_EQ(writePhraseTitle(s, ph, "FOLLOW UP"), DictChange::Done);
    // The text mixes both kinds of line end and closes with one. The closing break must not
    // produce a fourth, empty line.
    ASSERT_EQ(savePhraseText(s, ph, "Patient seen.\r\nReturn in two weeks.\nCall if worse.\r\n"), DictChange::Done);
    // A line key is the phrase id followed by the line number, right-aligned in four places. A
    // save also leaves a row numbered 9999, which sorts after the text lines.
    EXPECT_EQ(lineKeys(ph), (std::vector<std::string>{"PH000001   1", "PH000001   2", "PH000001   3",
                                                      "PH0000019999"}));
    EXPECT_EQ(CTLD35707G(s, ph, 2), "Return in two weeks.");
    EXPECT_EQ(CTLD35707G(s, ph, 4), "");
    // Reading joins the lines with CR LF, whichever line end was saved.
    EXPECT_EQ(phraseText(s, ph), "Patient seen.\r\nReturn in two weeks.\r\nCall if worse.\r\n");

    // Saving again replaces the lines; a 100-character line wraps instead of losing its end.
    const std::string longLine = std::string(60, 'a') + " " + std::string(39, 'b');
    // The 60 and 39 characters do not fit on one line together, so the break falls at the blank
    // between them, and the blank itself is dropped.
    ASSERT_EQ(savePhraseText(s, ph, longLine), DictChange::Done);
    EXPECT_EQ(CTLD35707G(s, ph, 1), std::string(60, 'a'));
    EXPECT_EQ(CTLD35707G(s, ph, 2), std::string(39, 'b'));
    EXPECT_EQ(CTLD35707G(s, ph, 3), "");
    // Without a blank to break at, the line is cut at 72 characters: 100 becomes 72 and 28.
    EXPECT_EQ(phraseLines(std::string(100, 'x')), (std::vector<std::string>{std::string(72, 'x'), std::string(28, 'x')}));

    EXPECT_EQ(removePhrase(s, ph), DictChange::Done);
    // The 9999 row has to go together with the text lines.
    EXPECT_TRUE(lineKeys(ph).empty());
    EXPECT_TRUE(phrases(s, cat).empty());
}

TEST_F(Dictionary, APhraseLineLockedElsewhereLeavesThePhraseWhole) {
    platform::Session& s = d.s();
    const std::string ph = addPhrase(s, addCategory(s));
    ASSERT_EQ(savePhraseText(s, ph, "one\r\ntwo\r\n"), DictChange::Done);
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const auto dir = d.dir.path();
    pid_t pid = database::testing::startChild([&] {
        platform::Session other(dir, dir);
        other.areas().select(1);
        if (!database::VTXF3101(other)) return 1;
        platform::Table& t = other.areas().current();
        // The codes 1, 2 and 3 tell which step failed in the child; waitChild hands the result to
        // the parent, which expects 0.
        if (!t.seek(phraseLineKey(ph, 2)) || !t.rlock()) return 2;
        char c = 'l';
        if (::write(fromChild[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) return 3;
        return 0;
    });
    char c;
    // Waits for the child's byte, so neither attempt below can run before the lock is in place.
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    EXPECT_EQ(savePhraseText(s, ph, "changed\r\n"), DictChange::Locked);
    EXPECT_EQ(removePhrase(s, ph), DictChange::Locked);
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    EXPECT_EQ(database::testing::waitChild(pid), 0);
    EXPECT_EQ(phraseText(s, ph), "one\r\ntwo\r\n");
    // Two text lines and the 9999 row.
    EXPECT_EQ(lineKeys(ph).size(), 3u);
}

}  // namespace
}  // namespace zq::codes
