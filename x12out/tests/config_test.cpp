// The zq.cfg reader: line splitting, the two match rules, sections by
// carrier, [TABLES] translations, tokens and composites.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/session.hpp"
#include "shell/keyfile.hpp"
#include "x12out/config.hpp"
#include "x12out/segment.hpp"
#include "x12out/writer.hpp"

namespace zq::x12out {
namespace {

ElementTable elementsOf(std::string_view text, std::string_view carrier = "I0000123",
                        std::string_view section = "X12837") {
    return readElements(shell::KeyFile::fromText(text, 80), carrier, section);
}

TEST(ConfigLine, SplitsNameSwitchAndValue) {
    struct Case {
        const char* line;
        ConfigRow row;
    } cases[] = {
        {"GS01=ON,ZZ", {"GS01", "ON", "ZZ"}},
        {"AA.NM1=ON", {"AA.NM1", "ON", ""}},
        {"ISA01=ON,.", {"ISA01", "ON", "."}},
        {"X12DS=|", {"X12DS", "|", ""}},
        {"CHARACTER=&,+", {"CHARACTER", "&", "+"}},
        {"REL=.,21", {"REL", ".", "21"}},
        // Further "=" and "," switch part and are not kept.
        {"A=B=C,D,E", {"A", "BC", "DE"}},
        {"COMMENT ONLY", {"COMMENT ONLY", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseConfigLine(c.line), c.row) << c.line;
}

// The two match rules, prefixes, sections by carrier, as one table.
TEST(ElementConfig, MatchRules) {
    const char* cfg =
        "ISA=ON\r\n"                       // before any section: not read
        "[X12837]\r\n"
        "G=ON\r\n"                         // one-character names never switch
        "GS=ON\r\n"
        "GS01=ON,ZZ\r\n"
        "GS=ON,XX\r\n"                     // a later leading part wins the value
        "NM1=ON\r\n"
        "NM1=OFF\r\n"                      // the first row wins the switch
        "AA.NM1=ON,Q\r\n"
        "AA.NM103=ON\r\n"
        "isa01=on,.\r\n"                   // lower case read as upper case
        "ISA02=OFF\r\n"
        "=ON\r\n"                          // a stray line does not end the table
        "BHT=ON\r\n"
        "[X12837-I0000123]\r\n"
        "CLM=ON\r\n"
        "CLM05=ON,11\r\n"
        "[X12837-I0000999]\r\n"
        "CLM05=ON,99\r\n"
        "SBR=ON\r\n"
        "[X12278]\r\n"
        "HL=ON\r\n"
        "[X12837]\r\n"
        "PAT=ON\r\n";
    ElementTable t = elementsOf(cfg);
    struct Case {
        const char* name;
        const char* sw;      // switchOf
        const char* raw;     // rawValue
        const char* value;   // value
    } cases[] = {
        {"ISA", "", "", ""},
        {"GS", "ON", "XX", "XX"},
        {"GS01", "ON", "XX", "XX"},
        {"GS08", "", "XX", "XX"},
        {"NM1", "ON", "", ""},
        {"AA.NM1", "ON", "Q", "Q"},
        {"AA.NM103", "ON", "", ""},       // its own row comes last
        {"AA.NM104", "", "Q", "Q"},       // AA.NM1 is its leading part
        {"NM103", "", "", ""},            // "AA.NM1" is no leading part of NM103
        {"ISA01", "ON", ".", ""},
        {"ISA02", "OFF", "", ""},
        {"G", "", "", ""},
        {"BHT", "ON", "", ""},
        {"CLM05", "ON", "11", "11"},      // the carrier's own section
        {"SBR", "", "", ""},              // another carrier's section
        {"HL", "", "", ""},               // the 278 section
        {"PAT", "ON", "", ""},            // a second [X12837] reads on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.switchOf(c.name), c.sw) << c.name;
        EXPECT_EQ(t.rawValue(c.name), c.raw) << c.name;
        EXPECT_EQ(t.value(c.name), c.value) << c.name;
    }
    EXPECT_TRUE(t.on("gs01 "));   // case and trailing blanks ignored
    EXPECT_FALSE(t.on("ISA02"));

    // The same file for another carrier, and as the 278 section.
    EXPECT_EQ(elementsOf(cfg, "I0000999").value("CLM05"), "99");
    EXPECT_EQ(elementsOf(cfg, "I0000999").switchOf("SBR"), "ON");
    ElementTable hl = elementsOf(cfg, "I0000123", "X12278");
    EXPECT_EQ(hl.count(), 1);
    EXPECT_TRUE(hl.on("HL"));
}

TEST(ElementConfig, MissingFileSwitchesEverythingOff) {
    ElementConfig c = readElementConfig("/nonexistent/zq-data", "I0000123");
    EXPECT_EQ(c.elements.count(), 0);
    EXPECT_TRUE(c.tables.empty());
    EXPECT_FALSE(c.elements.on("ISA"));
}

// No row limit: a configuration far beyond a thousand rows answers for its
// last rows too, and for a name asked far beyond any row.
TEST(ElementConfig, LargeConfigurations) {
    std::string cfg = "[X12837]\r\n";
    for (int i = 0; i < 1500; ++i) cfg += "S" + std::to_string(i) + "=ON," + std::to_string(i) + "\r\n";
    cfg += "[TABLES]\r\n";
    for (int i = 0; i < 400; ++i) cfg += "T=" + std::to_string(i) + "K," + std::to_string(i) + "\r\n";
    ElementTable t = elementsOf(cfg);
    EXPECT_EQ(t.count(), 1500);
    EXPECT_EQ(t.switchOf("S1499"), "ON");
    EXPECT_EQ(t.value("S1499"), "1499");
    EXPECT_EQ(t.value("S14990"), "1499");   // "S1499" is its leading part (after S1, S14, S149)
    EXPECT_EQ(t.switchOf(std::string(5000, 'X')), "");
    TableList tl = readTables(shell::KeyFile::fromText(cfg, 80), "I0000123");
    EXPECT_EQ(tl.size(), 400u);
    EXPECT_EQ(CTL21302F(tl, "%T", "399K"), "399");
}

TEST(Tables, TranslationsAndCarrierSections) {
    const char* cfg =
        "[TABLES]\r\n"
        "REL=01,18\r\n"
        "REL=.,21\r\n"
        "RELATION=19,X\r\n"
        "CHARACTER=&,+\r\n"
        "[TABLES-I0000999]\r\n"
        "POS=11,99\r\n"
        "[TABLES-I0000123]\r\n"
        "POS=11, 22 \r\n"
        "[X12837]\r\n"          // any other header is read as a row, reading goes on
        "GS=ON\r\n";
    TableList t = readTables(shell::KeyFile::fromText(cfg, 80), "I0000123");
    struct Case {
        const char* ref;
        const char* key;
        const char* value;
    } cases[] = {
        {"%REL", "01", "18"},
        {"%REL", "", "21"},
        {"%REL", "19", "X"},      // RELATION also belongs to %REL
        {"%RELATION", "01", ""},
        {"%rel", "01", "18"},     // case ignored
        {"%POS", "11", "22"},     // this carrier's table, trimmed
        {"%NONE", "01", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CTL21302F(t, c.ref, c.key), c.value) << c.ref << " " << c.key;
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(t.back(), (ConfigRow{"GS", "ON", ""}));
}

TEST(Values, TokensTablesAndLiterals) {
    ElementTable e = elementsOf(
        "[X12837]\r\n"
        "AC.NM109=ON,$PROVNPI\r\n"
        "AC.NM108=ON,$PROVTAXIDX\r\n"
        "AB.NM109=ON,$NOSUCHTOKEN\r\n"
        "SBR02=ON,%REL\r\n"
        "BHT06=ON,LITERAL\r\n"
        "ISA01=ON,.\r\n");
    TableList tl = readTables(shell::KeyFile::fromText("[TABLES]\r\nREL=01,18\r\nREL=.,21\r\n", 80), "");
    Tokens tok{};
    tok[kProvNpi] = "1234567890";
    tok[kProvTaxId] = "123456789";
    EXPECT_EQ(CTL21302H(tl, e, "AC.", tok, "NM109", ""), "1234567890");
    EXPECT_EQ(CTL21302H(tl, e, "AC.", tok, "NM108", ""), "123456789");
    EXPECT_EQ(CTL21302H(tl, e, "AB.", tok, "NM109", ""), "");
    EXPECT_EQ(CTL21302H(tl, e, "", tok, "SBR02", "01"), "18");
    EXPECT_EQ(CTL21302H(tl, e, "", tok, "SBR02", ""), "21");
    EXPECT_EQ(CTL21302H(tl, e, "", tok, "BHT06", ""), "LITERAL");
    EXPECT_EQ(CTL21302H(tl, e, "", tok, "ISA01", ""), "");
    EXPECT_EQ(CTL21302E(tok, "$PROVSSN"), "");
}

TEST(Values, Composites) {
    ElementTable none;
    EXPECT_EQ(CTL21302I(none, "AG.CLM05", '>', {"11", "", ""}), "11>>");
    ElementTable e = elementsOf(
        "[X12837]\r\n"
        "AG.CLM05=ON,:;B\r\n"
        "AG.CLM=ON,:21;;7;EXTRA\r\n");
    // Every matching row in file order: the second replaces part 1 and 3.
    EXPECT_EQ(CTL21302I(e, "AG.CLM05", '>', {"11", "A", "1"}), "21>B>7");
    EXPECT_EQ(CTL21302I(e, "AG.CLM05", ':', {"11", "A"}), "21:B");
}

// A builder's composite: data parts lose their separators; configured
// parts (every matching row, shorter names too) replace the defaults, the
// same on every call.
TEST(Values, BuilderComposites) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    platform::Session s{dir, dir};
    for (const char* extra : {"", "AG.CLM=ON,:;;7\r\nAG.CLM05=ON,:;Z*\r\n"}) {
        const std::string text = std::string("[X12837]\r\nAG.CLM=ON\r\nAG.CLM05=ON\r\n") + extra;
        const shell::KeyFile f = shell::KeyFile::fromText(text, 80);
        ElementConfig cfg{readElements(f, "I0000123", "X12837"), readTables(f, "I0000123")};
        Compile c(s, cfg, compileSeparators(cfg.elements));
        const std::string sub(1, c.seps.sub);
        const std::string part1 = std::string("1") + c.seps.element + "1" + c.seps.sub + "1";
        const std::string want = *extra ? "1 1 1" + sub + "Z " + sub + "7" : "1 1 1" + sub + "B" + sub;
        for (int round = 0; round < 2; ++round) {
            SegmentBuilder b(c, "AG.", "CLM");
            EXPECT_EQ(b.composite(5, {part1, "B", ""}), want) << extra << " round " << round;
        }
    }
}

}  // namespace
}  // namespace zq::x12out
