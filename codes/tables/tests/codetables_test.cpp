/*
 * Checks the code tables in two ways: the shape of the whole data set, and sample answers of the
 * three modes. The first two tests walk all tables and all CTLDTnnnn functions; the others pin
 * down texts, letters and pick lists of chosen tables, edge cases included. The samples quote real
 * table texts, so a change to the data can call for a change here.
 */
#include <gtest/gtest.h>

#include <set>

#include "codes/tables/codetables.hpp"

using namespace zq::codes;

// Guards the limits the lookups count on: a letter can reach no more than 26 texts, and a list
// count above the number of texts would promise entries that codeList cuts off.
TEST(CodeTables, DataIsWellFormed) {
    const auto& all = allCodeTables();
    EXPECT_EQ(all.size(), 61u);
    std::set<std::string_view> seen;
    // Starts empty, which sorts before any four-digit number, so the first table passes the order
    // check as well.
    std::string_view last;
    for (const auto& t : all) {
        SCOPED_TRACE(std::string(t.number));
        EXPECT_EQ(t.number.size(), 4u);
        EXPECT_LT(last, t.number) << "tables in number order, no duplicates";
        last = t.number;
        EXPECT_GE(t.texts.size(), 2u);
        EXPECT_LE(t.texts.size(), 26u);
        EXPECT_GE(t.listCount, 1);
        EXPECT_LE(t.listCount, static_cast<int>(t.texts.size()));
    }
    EXPECT_EQ(codeTable(15), codeTable("0015"));
    EXPECT_EQ(codeTable(4), nullptr);
    EXPECT_EQ(codeTable(-1), nullptr);
}

// Every CTLDTnnnn function answers from its own row of the data.
TEST(CodeTables, EachFunctionUsesItsOwnTable) {
    using Fn = CodeAnswer (*)(std::string_view, std::string_view);
    // Written out by hand instead of through ZQ_CODE_TABLES, so that number and function are
    // paired independently of the macro. A new table needs an entry here; the size check below
    // fails until it has one.
    const std::pair<int, Fn> fns[] = {
        {1, CTLDT0001}, {2, CTLDT0002}, {3, CTLDT0003}, {5, CTLDT0005}, {8, CTLDT0008},
        {9, CTLDT0009}, {14, CTLDT0014}, {15, CTLDT0015}, {16, CTLDT0016}, {17, CTLDT0017},
        {18, CTLDT0018}, {19, CTLDT0019}, {20, CTLDT0020}, {22, CTLDT0022}, {23, CTLDT0023},
        {24, CTLDT0024}, {25, CTLDT0025}, {27, CTLDT0027}, {29, CTLDT0029}, {32, CTLDT0032},
        {33, CTLDT0033}, {34, CTLDT0034}, {36, CTLDT0036}, {37, CTLDT0037}, {38, CTLDT0038},
        {40, CTLDT0040}, {43, CTLDT0043}, {44, CTLDT0044}, {45, CTLDT0045}, {46, CTLDT0046},
        {48, CTLDT0048}, {49, CTLDT0049}, {56, CTLDT0056}, {57, CTLDT0057}, {61, CTLDT0061},
        {73, CTLDT0073}, {74, CTLDT0074}, {75, CTLDT0075}, {76, CTLDT0076}, {77, CTLDT0077},
        {78, CTLDT0078}, {79, CTLDT0079}, {80, CTLDT0080}, {81, CTLDT0081}, {82, CTLDT0082},
        {83, CTLDT0083}, {85, CTLDT0085}, {86, CTLDT0086}, {88, CTLDT0088}, {89, CTLDT0089},
        {90, CTLDT0090}, {91, CTLDT0091}, {92, CTLDT0092}, {93, CTLDT0093}, {94, CTLDT0094},
        {95, CTLDT0095}, {96, CTLDT0096}, {97, CTLDT0097}, {98, CTLDT0098}, {100, CTLDT0100},
        {101, CTLDT0101},
    };
    EXPECT_EQ(std::size(fns), allCodeTables().size());
    for (auto [n, fn] : fns) {
        const CodeTable* t = codeTable(n);
        // ASSERT rather than EXPECT, because the lines below dereference t.
        ASSERT_NE(t, nullptr) << n;
        // The letter of the last text: a table of 4 texts gives 'A' + 3, "D". Its text tells the
        // tables apart better than a first entry that several may share.
        std::string lastLetter(1, static_cast<char>('A' + t->texts.size() - 1));
        EXPECT_EQ(fn(lastLetter, "C").text, t->texts.back()) << n;
        // One more than the list count, because codeList puts the current text on top; the empty
        // letter puts the text of "A" there.
        EXPECT_EQ(fn("", "D").list.size(), static_cast<size_t>(t->listCount) + 1) << n;
    }
}

TEST(CodeTables, TextOfLetter) {
    struct Case { int table; const char* letter; const char* text; };
    const Case cases[] = {
        {15, "B", "Male"},
        {3, " ", "UB-82"},                       // no capital letter: text of "A"
        {15, "", "Not Sure"},
        {15, "b", "Not Sure"},                   // small letters are no letters
        {15, "Z", "Not Sure"},                   // a letter without a text
        {46, "D", "11"},
        {24, "D", "Doctors Office"},
        {45, "G", "7"},
        {5, "K", "Secondary Claim Batch"},      // beyond the list count, still a text
        {25, "Y", "  User Defined 5"},
        {2, "B", "Name "},                       // trailing blank kept
        {83, "G", "Cash or Check Payment ****"},
        {57, "N", "---------------"},
    };
    // codeTable is dereferenced directly, so a case may only name a table that exists.
    for (const auto& c : cases) {
        EXPECT_EQ(codeText(*codeTable(c.table), c.letter), c.text) << c.table << " " << c.letter;
    }
    EXPECT_EQ(CTLDT0015("B", "C").text, "Male");
}

TEST(CodeTables, LetterOfText) {
    struct Case { int table; const char* text; const char* letter; };
    const Case cases[] = {
        {15, "Female", "C"},
        {15, "Female      ", "C"},               // padded from a combo box
        {27, "Yes", "B"},
        {27, "Male", ""},                        // no match: no letter
        {2, "Name", ""},                         // table text is "Name " with its blank
        {2, "Name ", "B"},
        {5, "Primary Claim Batch", "B"},         // extends "Primary", an earlier text
        {25, "  User Defined 3", "W"},
        {45, " ", "A"},
        {46, "11", "D"},
        {86, "30 Still patient or expected return outpatient", "K"},
        {15, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codeLetter(*codeTable(c.table), c.text), c.letter) << c.table << " '" << c.text << "'";
    }
    EXPECT_EQ(CTLDT0015("Female", "U").text, "C");
}

TEST(CodeTables, PickList) {
    // "Male" comes twice: once as the current text on top and once in its place among the three
    // offered.
    EXPECT_EQ(CTLDT0015("B", "D").list,
              (std::vector<std::string>{"Male", "Not Sure", "Male", "Female"}));

    // "L" is the twelfth letter and the list offers eleven, so its text stands on top and is not
    // repeated below; the last entry is the text of "K".
    auto formats = CTLDT0003("L", "D").list;     // 11 of 12 offered
    ASSERT_EQ(formats.size(), 12u);
    EXPECT_EQ(formats.front(), "ANSI ASC X12 834");
    EXPECT_EQ(formats[1], "UB-82");
    EXPECT_EQ(formats.back(), "ANSI ASC X12 278");

    // The 24 offered texts and the one on top make 25. The last is the text of "X", one short of
    // the "Y" text that TextOfLetter reads.
    auto types = CTLDT0025("?", "D").list;       // unknown letter: text of "A" on top
    ASSERT_EQ(types.size(), 25u);
    EXPECT_EQ(types.front(), "Not Sure");
    EXPECT_EQ(types.back(), "  User Defined 4");

    // "W" has a text of its own, "99", though the list offers just the first two; a fallback would
    // have put " " on top.
    EXPECT_EQ(CTLDT0085("W", "D").list, (std::vector<std::string>{"99", " ", "01"}));
}

// Modes are compared as whole strings, so a small "c" or the two letters "CU" select nothing, even
// though "B" is a valid letter here.
TEST(CodeTables, OtherModesGiveNothing) {
    for (const char* mode : {"X", "", "c", "CU"}) {
        auto a = CTLDT0015("B", mode);
        EXPECT_TRUE(a.text.empty()) << mode;
        EXPECT_TRUE(a.list.empty()) << mode;
    }
}
