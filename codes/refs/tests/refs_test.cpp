// The X12 dictionary and the remittance code lists, with and without a
// code-text file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "codes/refs/remit.hpp"
#include "codes/refs/x12dict.hpp"

namespace zq::codes {
namespace {

using Kind = X12Value::Kind;

// A text file in the shape an office saves the published lists in.
CodeTexts sampleTexts() {
    return CodeTexts::parse(
        "; texts for the tests\r\n"
        "CARC|1|Deductible amount.\r\n"
        "CARC|10|Gender inconsistent.\r\n"
        "CARC|100|Payment made to patient.\r\n"
        "CARC|226|not a listed code\r\n"
        "RARC|M1|Text of M1\r\n"
        "RARC|M10|Text of M10\r\n"
        "RARC|M100|Text of M100|with a bar\r\n"
        "RARC|N367|withdrawn code\r\n"
        "837 SBR09|MB|Medicare Part B\r\n"
        "broken line\r\n"
        "CARC||no code\r\n");
}

// Asks for counts and lengths at each depth: set, row, element slot and component. `what` 1 gives
// the number of slots, or whether an element record exists; `what` 2 gives the number of codes, or
// the length of a plain value.
TEST(X12Dictionary, AnswersTheCasesAsStored) {
    struct Case {
        int row, element, component, set, what;
        Kind kind;
        int number;
    };
    // The fields stand in the argument order of ZQX12, with the set fourth.
    const Case cases[] = {
        {0, 0, 0, 2, 1, Kind::Number, 120}, {0, 0, 0, 3, 1, Kind::Number, 25},
        {0, 0, 0, 7, 1, Kind::Number, 200}, {0, 0, 0, 1, 1, Kind::Number, 1},
        {0, 0, 0, 6, 1, Kind::Number, 20},  {0, 0, 0, 5, 1, Kind::Number, 63},
        {13, 0, 0, 2, 1, Kind::Number, 9},   // billing provider NM1: 9 element slots
        {2, 0, 0, 3, 1, Kind::Number, 100},  // BPR
        {55, 5, 1, 2, 2, Kind::Number, 4},
        {55, 5, 1, 2, 1, Kind::Number, 1},
        {55, 5, 0, 2, 1, Kind::Number, 0},   // a composite is no element record
        {20, 1, 0, 3, 1, Kind::Number, 1},
        {20, 1, 0, 3, 2, Kind::Number, 2},   // the length of "38"
        {2, 1, 0, 3, 2, Kind::Number, 7},
        {25, 9, 0, 2, 2, Kind::Number, 23},
        {47, 1, 0, 2, 2, Kind::Number, 25},
        {111, 2, 0, 2, 2, Kind::Number, 18},
        {24, 1, 0, 5, 2, Kind::Number, 35},
        {24, 3, 0, 5, 2, Kind::Number, 141},
        {24, 4, 0, 5, 2, Kind::Number, 45},
        {24, 7, 0, 5, 2, Kind::Number, 19},
        {1, 1, 0, 5, 2, Kind::Number, 3},    // "271" as a plain value
        {1, 2, 0, 5, 1, Kind::Number, 0},    // the empty record of three fields
        {25, 3, 0, 2, 1, Kind::Number, 0},   // a slot the row leaves empty
        // no value: what 2 or 3 at set or row level, an empty row slot, a bad set
        {0, 0, 0, 2, 2, Kind::None, 0}, {0, 0, 0, 2, 3, Kind::None, 0},
        {13, 0, 0, 2, 2, Kind::None, 0}, {13, 0, 0, 2, 3, Kind::None, 0},
        {6, 0, 0, 2, 1, Kind::None, 0}, {1, 0, 0, 6, 1, Kind::None, 0},
        {0, 0, 0, 8, 1, Kind::None, 0}, {0, 0, 0, 0, 1, Kind::None, 0},
        {13, 8, 0, 2, 4, Kind::None, 0}, {1, 2, 0, 5, 2, Kind::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << "," << c.element << "," << c.component << ","
                                          << c.set << "," << c.what);
        X12Value v = ZQX12(c.row, c.element, c.component, c.set, c.what);
        EXPECT_EQ(v.kind, c.kind);
        // The number means something only for Kind::Number; for Kind::None the kind alone is the
        // answer.
        if (c.kind == Kind::Number) {
            EXPECT_EQ(v.number, c.number);
        }
    }
}

TEST(X12Dictionary, ListsKeepTheirStoredTextsAndOrder) {
    // Slot 5 of row 55 is a composite, so its codes are reached through component 1. These pairs
    // carry their own texts and need no file.
    X12Value place = ZQX12(55, 5, 1, 2, 3);
    ASSERT_EQ(place.kind, Kind::List);
    const std::vector<X12Code> expected = {
        {"11", "Office"}, {"12", "Home"}, {"21", "Inpatient"}, {"22", "Outpatient"}};
    EXPECT_EQ(place.list, expected);

    // A plain value comes back as Kind::Text, where coded elements give Kind::List.
    X12Value clp01 = ZQX12(20, 1, 0, 3, 3);
    ASSERT_EQ(clp01.kind, Kind::Text);
    EXPECT_EQ(clp01.text, "38");
    EXPECT_EQ(ZQX12(1, 1, 0, 2, 3).text, "837");

    X12Value groups = ZQX12(21, 1, 0, 3, 3);
    ASSERT_EQ(groups.list.size(), 5u);
    EXPECT_EQ(groups.list[3], (X12Code{"PI", "Payor Initiated Reductions"}));

    // Row facts letter for letter.
    const X12Row* st = x12Row(7, 1);
    // x12Row takes the set first and the row second, the other way round from ZQX12. The pointer
    // must be checked before it is used, hence ASSERT.
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->name, "Tranasction Set Header");
    EXPECT_EQ(st->usage, "Manditory");
    EXPECT_EQ(x12Row(2, 13)->usage, "Opional");
    EXPECT_EQ(x12Row(3, 13)->name, "Payee ");
    // Set 2 has 120 row slots, but slot 14 is empty, and an empty slot has no row facts.
    EXPECT_EQ(x12Row(2, 14), nullptr);
}

TEST(X12Dictionary, CodeOnlyListsTakeTextsFromTheFile) {
    // Without texts every code is its own text.
    X12Value bare = ZQX12(25, 9, 0, 2, 3);
    // ASSERT, because the index 16 below is only valid if the list has its full length.
    ASSERT_EQ(bare.list.size(), 23u);
    EXPECT_EQ(bare.list[16], (X12Code{"MB", "MB"}));
    X12Value named = ZQX12(25, 9, 0, 2, 3, sampleTexts());
    EXPECT_EQ(named.list[16], (X12Code{"MB", "Medicare Part B"}));
    // The sample file has a text for MB only; a code without one keeps the code as its text, not
    // the missing-text message.
    EXPECT_EQ(named.list[0], (X12Code{"09", "09"}));

    // STC01-3 holds its 218 entity identifier codes, in code order, with or
    // without a file; the file gives texts to its codes and adds none.
    EXPECT_EQ(ZQX12(14, 1, 3, 7, 2).number, 218);
    // QC is one of the 218 codes and gets its text. Q0 is not, so its line must leave the count as
    // it was.
    CodeTexts entities = CodeTexts::parse("277 STC01-3|QC|entity QC\n277 STC01-3|Q0|not a listed code\n");
    EXPECT_EQ(ZQX12(14, 1, 3, 7, 2, entities).number, 218);
    X12Value list = ZQX12(14, 1, 3, 7, 3, entities);
    ASSERT_EQ(list.list.size(), 218u);
    EXPECT_EQ(list.list.front(), (X12Code{"13", "13"}));
    EXPECT_EQ(list.list.back(), (X12Code{"ZZ", "ZZ"}));
    EXPECT_NE(std::find(list.list.begin(), list.list.end(), X12Code{"QC", "entity QC"}), list.list.end());
    EXPECT_TRUE(std::is_sorted(list.list.begin(), list.list.end(),
                               [](const X12Code& a, const X12Code& b) { return a.code < b.code; }));
    // The list was just checked to be sorted, so equal codes would stand side by side; finding no
    // equal neighbours proves that there are no duplicates.
    EXPECT_EQ(std::adjacent_find(list.list.begin(), list.list.end(),
                                 [](const X12Code& a, const X12Code& b) { return a.code == b.code; }),
              list.list.end());
}

TEST(RemittanceCodes, ListsHoldExactlyTheirCodes) {
    const auto& carc = adjustmentReasonCodes();
    const auto& rarc = remarkCodes();
    // The runs add up to 225 + 9 + 23 + 22 + 1 = 280 adjustment codes and 144 + 134 + 503 = 781
    // remark codes, where 503 is 504 less N367.
    EXPECT_EQ(carc.size(), 280u);
    EXPECT_EQ(rarc.size(), 781u);
    // A set drops repeats, so an unchanged size means that each code occurs once.
    EXPECT_EQ(std::set<std::string>(carc.begin(), carc.end()).size(), 280u);
    EXPECT_EQ(std::set<std::string>(rarc.begin(), rarc.end()).size(), 781u);
    EXPECT_EQ(carc.front(), "1");
    EXPECT_EQ(carc.back(), "W1");
    // The MA run pads its numbers to two digits, so the first code is MA01 and not MA1.
    EXPECT_NE(std::find(rarc.begin(), rarc.end(), "MA01"), rarc.end());
    EXPECT_NE(std::find(rarc.begin(), rarc.end(), "M28"), rarc.end());
    EXPECT_EQ(std::find(rarc.begin(), rarc.end(), "N367"), rarc.end());
}

TEST(RemittanceCodes, ExactMatchesWithAndWithoutTexts) {
    const CodeTexts none;
    const CodeTexts texts = sampleTexts();
    struct Case {
        // Default arguments do not apply through a function pointer, so both calls below pass the
        // texts explicitly.
        std::string (*fn)(std::string_view, const CodeTexts&);
        const char* code;
        bool listed;
        const char* withTexts;   // nullptr: the missing-text message
    };
    // The built-in list decides before the file is looked at: 226 and N367 come back unchanged
    // although the file has texts for them. Near misses such as "01", "m1" and "MA1" count as
    // unlisted.
    const Case cases[] = {
        {CTL00015, "1", true, "Deductible amount."},
        {CTL00015, "10", true, "Gender inconsistent."},
        {CTL00015, "100", true, "Payment made to patient."},
        {CTL00015, "A9", false, "A9"},
        {CTL00015, "226", false, "226"},        // in the file, but not a listed code
        {CTL00015, "", false, ""},
        {CTL00015, "01", false, "01"},
        {CTL00015, "45", true, nullptr},        // listed, no text loaded
        {CTL00016, "M1", true, "Text of M1"},
        {CTL00016, "M10", true, "Text of M10"},
        {CTL00016, "M100", true, "Text of M100|with a bar"},
        {CTL00016, "m1", false, "m1"},
        {CTL00016, "N367", false, "N367"},
        {CTL00016, "MA1", false, "MA1"},
        {CTL00016, "M28", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A listed code without a text says so; any other comes back unchanged.
        const std::string missing = c.listed ? missingText(c.code) : std::string(c.code);
        EXPECT_EQ(c.fn(c.code, none), missing);
        // With nullptr in `withTexts` the file has nothing for the code, and the expected answer
        // is the same as without a file.
        EXPECT_EQ(c.fn(c.code, texts), c.withTexts ? std::string(c.withTexts) : missing);
    }
    EXPECT_EQ(missingText("45"), "45: no description on file (codetext.txt)");
}

TEST(CodeTextFile, ReportsBadLinesWithFileAndLine) {
    const CodeTexts t = sampleTexts();
    ASSERT_EQ(t.problems().size(), 2u);
    EXPECT_EQ(t.problems()[0], "codetext.txt line 11: not LIST|CODE|TEXT");
    EXPECT_EQ(t.problems()[1], "codetext.txt line 12: no code");

    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("zqrefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(CodeTexts::loadFrom(dir).empty());        // no file: no texts, no problem
    EXPECT_TRUE(CodeTexts::loadFrom(dir).problems().empty());
    // The temporary stream is closed at the end of this statement, so the line is on disk before
    // loadFrom() reads it.
    std::ofstream(dir / "codetext.txt") << "CARC|2|Coinsurance amount.\n";
    EXPECT_EQ(CTL00015("2", CodeTexts::loadFrom(dir)), "Coinsurance amount.");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zq::codes
