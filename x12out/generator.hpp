// The zq.cfg section generator and the file side of the "ZQ.CFG Editor".
//
// The generator writes a ready-made section for one transaction set (for
// 837 one claim kind) and X12 version: every segment and element the
// compilers know, switched on, with the fixed values the set needs:
//
//     ********** Tarn Software ANSI X12 Configuration
//     ********** Generated :12/17/26 10:15:00
//     ...
//
//     [X12837]
//     ISA=ON
//        ISA01=ON
//        ...
//        ISA12=ON,00501
//
//     ********** Submitter (Loop 1000A)
//        AA.NM1=ON
//           AA.NM101=ON
//
// Each set has its own section; 5010 sections carry the 5010 version ids
// (GS08, ST03 and the header REF02, the header REF switched off, since
// 5010 has none). Lines end with CR LF.
//
// The dialogs (set, 837 kind, version, the two questions) are passed in so
// the GUI supplies them and tests script them; their texts are below.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::x12out {

// "Generate X12 Configuration": the buttons and what each generates.
struct SetChoice {
    const char* button;
    int number;
    const char* setLine;   // nullptr: no set line
    const char* section;   // nullptr: no section
};
extern const std::array<SetChoice, 10> kSetChoices;   // the nine sets, then "Exit" (0)

// "Generate X12 837 Configuration": kinds 1 to 5.
struct KindChoice {
    const char* button;
    const char* kindLine;
};
extern const std::array<KindChoice, 5> kKindChoices;

// "Select x12 Version": "Version 5010" gives 2, "Version 4010" 1.
constexpr int kVersion4010 = 1;
constexpr int kVersion5010 = 2;

// The generated text of one choice: the header lines and the section.
// `set` 1-9, `kind` 1-5 (837 only), `version` 0 (no version chosen), 1 or 2.
// `updated` writes "Updated :" in place of "Generated :".
std::string generatedConfiguration(int set, int kind, int version, bool updated, std::string_view date,
                                   std::string_view time);

struct GeneratorDialogs {
    std::function<int()> chooseSet;       // CTL39100C: a set number, 0 for "Exit"
    std::function<int()> chooseKind;      // CTL39100D: 1 to 5, 0 when closed
    std::function<int()> chooseVersion;   // CTL39100E: 2, 1, or 0 when closed
};

// CTL39100B: asks "Generate New Configuration?" ("WARNING") and "Include New
// Configuration with Existing Configuration?" ("Retain Current
// Information") through the session's messages, then the dialogs; returns
// the new text (followed by `text` when the second answer was Yes), or
// `text` unchanged when the first answer is No, the set is "Exit" or the
// 837 kind dialog is closed. `date` and `time` default to now (the
// session's date form, "HH:MM:SS").
std::string CTL39100B(platform::Session& s, std::string_view text, const GeneratorDialogs& dialogs,
                      std::optional<std::string> date = std::nullopt,
                      std::optional<std::string> time = std::nullopt);

// The editor's file side: the text of zq.cfg in the current (data)
// directory ("" when there is none), and writing it back whole.
std::string zqCfgEditorText(platform::Session& s);
void zqCfgEditorSave(platform::Session& s, std::string_view text);

// CTL39100A, "Import": asks "Replace current configuration?" ("WARNING ");
// on Yes `pickFile` chooses a "*.cfg" file ("Select configuration to
// use."), whose text replaces `text` when it exists; the result is then
// written to zq.cfg. On No, `text` is returned and nothing is written.
std::string CTL39100A(platform::Session& s, std::string_view text,
                      const std::function<std::optional<std::filesystem::path>()>& pickFile);

}  // namespace zq::x12out
