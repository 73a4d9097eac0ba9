// The zq.cfg section generator and the editor's file side.
#include <gtest/gtest.h>

#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "shell/keyfile.hpp"
#include "x12out/config.hpp"
#include "x12out/generator.hpp"

namespace zq::x12out {
namespace {

// Reads generated text back through the same key-file reader that compiles use, so the tests check
// what a compile would see rather than how the text is laid out. The carrier is fixed to I0000123,
// and the section name picks the transaction set.
ElementTable sectionOf(const std::string& text, const char* section) {
    return readElements(shell::KeyFile::fromText(text, 80), "I0000123", section);
}

// Matches a whole line, leading spaces included, because the CR LF on both sides is part of the
// search. The very first line of a text has no CR LF before it and would not be found.
bool hasLine(const std::string& text, const std::string& line) {
    return text.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(Generator, HeaderLines) {
    const std::string rule(50, '*');
    // The arguments are set, kind, version, updated flag, date and time. Set 8 has no section, so
    // exact equality also proves that nothing follows the second rule.
    EXPECT_EQ(generatedConfiguration(8, 0, kVersion4010, false, "03/04/25", "09:15:00"),
              "********** Tarn Software ANSI X12 Configuration\r\n"
              "********** Generated :03/04/25 09:15:00\r\n"
              "********** Using the ZQ.CFG Generate\r\n" +
                  rule + "\r\n********* X12 Version 4010\r\n" + rule + "\r\n");
    // The flag set to true turns "Generated" into "Updated". Only the start is compared, since the
    // whole 837 template follows the section line.
    std::string t = generatedConfiguration(1, 3, 0, true, "03/04/25", "09:15:00");
    EXPECT_TRUE(t.starts_with("********** Tarn Software ANSI X12 Configuration\r\n"
                              "********** Updated :03/04/25 09:15:00\r\n"
                              "********** Using the ZQ.CFG Generate\r\n" +
                              rule + "\r\n********* Added 837 Claim Submission Configuration\r\n" + rule +
                              "\r\n*********** Managed Care Professional\r\n" + rule + "\r\n\r\n[X12837]\r\n"));
    // Version 0 means none was chosen, and the version line is then left out instead of being
    // printed empty.
    EXPECT_EQ(t.find("X12 Version"), std::string::npos);
    // CR LF everywhere.
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == '\n') {
            // The index test comes first so that a line feed at position 0 fails without reading
            // t[-1]. ASSERT stops at the first bare line feed and prints its offset.
            ASSERT_TRUE(i > 0 && t[i - 1] == '\r') << i;
        }
}

TEST(Generator, ClaimTemplates) {
    // Each row is one kind and version with the switches expected from it. The last row has
    // version 0: its version values are empty, but it follows the same non-5010 branches below as
    // the 4010 rows.
    struct Case {
        int kind, version;
        const char* guide;        // GS08 (and ST03, REF02)
        const char* isa12;
        bool patientLoop, hospital, managedCare;
    } cases[] = {
        {1, kVersion4010, "004010X098A1", "00401", false, false, false},
        {2, kVersion4010, "004010X098A1", "00401", true, false, true},
        {3, kVersion5010, "005010X222A1", "00501", true, false, false},
        {4, kVersion4010, "004010X096A1", "00401", false, true, false},
        {5, kVersion5010, "005010X223A2", "00501", true, true, false},
        {1, 0, "", "", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string text = generatedConfiguration(1, c.kind, c.version, false, "D", "T");
        const ElementTable e = sectionOf(text, "X12837");
        const std::string tag = std::to_string(c.kind) + "/" + std::to_string(c.version);
        EXPECT_EQ(e.value("GS08"), c.guide) << tag;
        EXPECT_EQ(e.value("ISA12"), c.isa12) << tag;
        EXPECT_EQ(e.value("REF02"), c.guide) << tag;
        if (c.version == kVersion5010) {
            EXPECT_EQ(e.value("ST03"), c.guide) << tag;
            EXPECT_EQ(e.switchOf("REF"), "OFF") << tag;   // no header REF in 5010
        } else {
            // An empty switch means the template has no such key, which differs from a key that is
            // present and "OFF".
            EXPECT_EQ(e.switchOf("ST03"), "") << tag;
            EXPECT_EQ(e.switchOf("REF"), "ON") << tag;
        }
        EXPECT_EQ(e.on("AF.HL"), c.patientLoop) << tag;
        EXPECT_EQ(e.on("AN.OI"), c.patientLoop) << tag;
        EXPECT_EQ(e.on("AG.CL1"), c.hospital) << tag;
        EXPECT_EQ(e.on("AG.REF"), c.hospital) << tag;
        // The service segment follows the claim type: SV2 is on for hospital kinds 4 and 5, SV1
        // for kinds 1 to 3, never both.
        EXPECT_EQ(e.on("AH.SV2"), c.hospital) << tag;
        EXPECT_EQ(e.on("AH.SV1"), !c.hospital) << tag;
        EXPECT_EQ(e.on("AP.HCP"), c.managedCare) << tag;
        // What every kind has.
        for (const char* on : {"ISA16", "GS", "ST02", "BHT", "AA.NM109", "AA.PER06", "AB.NM1", "AC.HL04",
                               "AE.SBR09", "AL.NM1", "AG.CLM10", "AH.LX01", "AH.REF", "AH.REF02", "AH.LE", "SE02", "GE",
                               "IEA03"})
            EXPECT_TRUE(e.on(on)) << tag << " " << on;
        EXPECT_EQ(e.switchOf("AC.PRV"), "OFF") << tag;
        // The element keeps its own ON although its segment is OFF one line up: a lookup answers
        // for the exact key and does not inherit from the parent.
        EXPECT_TRUE(e.on("AC.PRV03")) << tag;
        EXPECT_EQ(e.value("BHT06"), "CH") << tag;
        // 5010: "P" is the only patient signature code; an institutional
        // claim has no CLM06 or CLM10.
        const char* clm10 = c.version != kVersion5010 ? "B" : c.hospital ? "" : "P";
        // Traced through the rows: kind 3 in 5010 expects "P", kind 5 in 5010 expects an empty
        // value, and all the others, version 0 included, expect "B".
        EXPECT_EQ(e.value("AG.CLM10"), clm10) << tag;
        EXPECT_EQ(e.value("AG.CLM06"), c.version == kVersion5010 && c.hospital ? "" : "Y") << tag;
        EXPECT_EQ(e.value("AG.CLM05"), "") << tag;
    }
    const ElementTable managed = sectionOf(generatedConfiguration(1, 2, 1, false, "D", "T"), "X12837");
    EXPECT_EQ(managed.value("AP.CAS03"), "0");
    EXPECT_EQ(managed.value("AP.HCP01"), "10");
    EXPECT_EQ(managed.value("AN.OI04"), "M");
    const std::string text = generatedConfiguration(1, 1, 1, false, "D", "T");
    // These checks use the raw text because indentation matters here: each level adds three
    // spaces, so ISA has none, ISA12 and AG.CLM have three and AG.CLM06 has six. A value follows
    // the switch after a comma.
    EXPECT_TRUE(hasLine(text, "********** Claim Header"));
    EXPECT_TRUE(hasLine(text, "   AG.CLM=ON"));
    EXPECT_TRUE(hasLine(text, "      AG.CLM06=ON,Y"));
    EXPECT_TRUE(hasLine(text, "ISA=ON"));
    EXPECT_TRUE(hasLine(text, "   ISA12=ON,00401"));
}

// Each set its own section, with the ids of its own guide.
TEST(Generator, OtherSets) {
    struct Case {
        int set;
        const char* section;
        const char* v4010;
        const char* v5010;
        const char* onlyIn;   // a segment of that set's template
    } cases[] = {
        {2, "X12835", "004010X091A1", "005010X221A1", "REF"},
        {3, "X12276", "004010X093A1", "005010X212", "REF"},
        {7, "X12278", "004010X094A1", "005010X217", "AF.HSD"},
        {9, "X12834", "004010X095A1", "005010X220A1", "AG.HD"},
    };
    for (const auto& c : cases) {
        for (int v : {kVersion4010, kVersion5010}) {
            const std::string text = generatedConfiguration(c.set, 0, v, false, "D", "T");
            const ElementTable e = sectionOf(text, c.section);
            const std::string tag = std::string(c.section) + "/" + std::to_string(v);
            const std::string guide = v == kVersion5010 ? c.v5010 : c.v4010;
            // The segment only has to be present, whether ON or OFF, to show that the right set's
            // template was used.
            EXPECT_TRUE(e.on("ISA") && !e.switchOf(c.onlyIn).empty()) << tag;
            EXPECT_EQ(e.value("GS08"), guide) << tag;
            EXPECT_EQ(e.value("ISA12"), v == kVersion5010 ? "00501" : "00401") << tag;
            EXPECT_EQ(e.value("ST03"), v == kVersion5010 ? guide : "") << tag;
            // The section read as the 837's is empty.
            EXPECT_EQ(sectionOf(text, "X12837").count(), 0) << tag;
        }
    }
    // 834: BGN with its "CH", the REF only for 4010.
    const ElementTable e834 = sectionOf(generatedConfiguration(9, 0, kVersion4010, false, "D", "T"), "X12834");
    EXPECT_EQ(e834.value("BGN06"), "CH");
    EXPECT_EQ(e834.value("REF02"), "004010X095A1");
    // Here the 5010 template drops REF altogether, whereas the 837 template keeps it and switches
    // it OFF.
    EXPECT_EQ(sectionOf(generatedConfiguration(9, 0, kVersion5010, false, "D", "T"), "X12834").switchOf("REF"), "");
    // No version chosen: the 834 has no version values, the others keep 4010.
    EXPECT_EQ(sectionOf(generatedConfiguration(9, 0, 0, false, "D", "T"), "X12834").value("GS08"), "");
    EXPECT_EQ(sectionOf(generatedConfiguration(2, 0, 0, false, "D", "T"), "X12835").value("GS08"), "004010X091A1");
    // The 277, 270 and 271 compiles read [X12837]: no section of their own,
    // the header lines say where their elements are.
    for (int set : {4, 5, 6}) {
        const std::string text = generatedConfiguration(set, 0, kVersion5010, false, "D", "T");
        // The first bracket must be the one inside the sentence naming [X12837]. If neither were
        // found both sides would be npos and still equal, so the next check requires the sentence
        // itself.
        EXPECT_EQ(text.find('['), text.find("[X12837]")) << set;
        EXPECT_NE(text.find(" compile reads the [X12837] section\r\n"), std::string::npos) << set;
        // Ending with that sentence proves no section was written after it.
        EXPECT_TRUE(text.ends_with("section\r\n")) << set;
    }
    // 278 response: header lines only.
    EXPECT_EQ(generatedConfiguration(8, 0, 0, false, "D", "T").find('['), std::string::npos);
}

TEST(Generator, DialogFlow) {
    database::testing::DataDir d;
    database::testing::ScriptedSink sink;
    // The session holds a pointer to the sink, and the sink is destroyed before the data directory
    // because it is declared later. The test therefore sets the pointer back to null at its end.
    d.s().setMessages(&sink);
    int set = 1, kind = 4, version = kVersion4010;
    // The dialogs capture by reference, so assigning set, kind or version later in the test
    // changes what the next call "chooses".
    GeneratorDialogs dialogs{[&] { return set; }, [&] { return kind; }, [&] { return version; }};
    const std::string old = "[TABLES]\r\nREL=01,18\r\n";

    sink.answer = false;   // "Generate New Configuration?" No
    EXPECT_EQ(CTL39100B(d.s(), old, dialogs, "D", "T"), old);
    EXPECT_EQ(sink.questions, 1);
    EXPECT_TRUE(sink.said("WARNING? Generate New Configuration?"));

    sink.answer = true;    // Yes, and keep the old text
    std::string kept = CTL39100B(d.s(), old, dialogs, "D", "T");
    EXPECT_TRUE(sink.said("Retain Current Information? Include New Configuration with Existing Configuration?"));
    // Keeping the old text passes true as the updated flag, hence the "Updated" header. The new
    // text comes first, then a blank line, then the old text unchanged.
    EXPECT_TRUE(kept.starts_with(generatedConfiguration(1, 4, kVersion4010, true, "D", "T")));
    EXPECT_TRUE(kept.ends_with("\r\n" + old));
    EXPECT_NE(kept.find("Updated :D T"), std::string::npos);

    // "No" to keeping: the old text goes.
    struct Scripted : database::testing::ScriptedSink {
        int n = 0;
        // Calls the base so the question is still recorded, but answers Yes only the first time:
        // Yes to generating, No to retaining.
        bool yesNo(const std::string& t, const std::string& x, bool u) override {
            ScriptedSink::yesNo(t, x, u);
            return ++n == 1;
        }
    } firstOnly;
    d.s().setMessages(&firstOnly);
    EXPECT_EQ(CTL39100B(d.s(), old, dialogs, "D", "T"),
              generatedConfiguration(1, 4, kVersion4010, false, "D", "T"));

    d.s().setMessages(&sink);
    set = 0;   // "Exit"
    // Leaving a dialog returns the old text untouched, even though the sink is answering Yes to
    // everything again.
    EXPECT_EQ(CTL39100B(d.s(), old, dialogs, "D", "T"), old);
    set = 1, kind = 0;   // the kind dialog closed
    EXPECT_EQ(CTL39100B(d.s(), old, dialogs, "D", "T"), old);
    set = 8, version = 0;
    // Kind is still 0 from the step above, yet set 8 generates its text: a kind of 0 cancels for
    // the 837 but not here. With empty old text nothing is appended.
    EXPECT_EQ(CTL39100B(d.s(), "", dialogs, "D", "T"), generatedConfiguration(8, 0, 0, true, "D", "T"));
    d.s().setMessages(nullptr);
}

TEST(Editor, FileSide) {
    database::testing::DataDir d;
    database::testing::ScriptedSink sink;
    d.s().setMessages(&sink);
    // A new data directory has no configuration yet, which reads as empty text and not as an
    // error.
    EXPECT_EQ(zqCfgEditorText(d.s()), "");
    zqCfgEditorSave(d.s(), "[X12837]\r\nGS=ON\r\n");
    EXPECT_EQ(zqCfgEditorText(d.s()), "[X12837]\r\nGS=ON\r\n");

    platform::writeFileAtomic(d.file("other.cfg"), "[X12837]\r\nST=ON\r\n");
    auto pick = [&]() -> std::optional<std::filesystem::path> { return d.file("other.cfg"); };
    sink.answer = false;
    // On No the entry keeps its edited text and the stored configuration stays as it was, so
    // neither the picked file nor "edited" is written.
    EXPECT_EQ(CTL39100A(d.s(), "edited", pick), "edited");
    EXPECT_EQ(zqCfgEditorText(d.s()), "[X12837]\r\nGS=ON\r\n");
    EXPECT_TRUE(sink.said("WARNING ? Replace current configuration?"));
    sink.answer = true;
    // On Yes the picked file's text replaces both the entry's text, which is lost, and the stored
    // configuration.
    EXPECT_EQ(CTL39100A(d.s(), "edited", pick), "[X12837]\r\nST=ON\r\n");
    EXPECT_EQ(zqCfgEditorText(d.s()), "[X12837]\r\nST=ON\r\n");
    // Nothing chosen: the entry's text is written.
    EXPECT_EQ(CTL39100A(d.s(), "edited", [] { return std::optional<std::filesystem::path>(); }), "edited");
    EXPECT_EQ(zqCfgEditorText(d.s()), "edited");
    d.s().setMessages(nullptr);
}

}  // namespace
}  // namespace zq::x12out
