// The settings strings and zq.ini.
//
// The system's configuration reaches the code as ten strings of one-letter
// flags, built from built-in defaults and the keys of zq.ini in the current
// directory. ZQINI applies the keys of zq.ini to the string a mode asks for
// and returns it (or returns one of a few text and number values). zq.ini is
// read again on every call, so a changed file is seen at the next call.
//
// How zq.ini is read (shell/keyfile.hpp): lines cut at 80 characters,
// trimmed, upper-cased, padded to five; headers and keys are prefixes of the
// line, tested in a fixed order, the first key that matches applies, a later
// line overrides an earlier one. Unknown headers change nothing, unknown
// lines are ignored, a missing file leaves everything at the values passed
// in and the defaults below.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::shell {

class KeyFile;

// The ten settings strings; each ZQINI mode names one of them.
struct SettingsStrings {
    std::string isysini;   // mode 1,  16: [SYSTEM]
    std::string iesini;    // mode 2,  16: [ENROLLMENT SCREEN]
    std::string icsini;    // mode 3,  16: [CLAIM SCREEN]
    std::string iprocini;  // mode 4,  64: [PROCESSING], [PROCESSING-id]
    std::string iset5ini;  // mode 5,  64: no keys
    std::string ihcfaini;  // mode 6,  64: [HCFA1500], [CMS1500] and their -id sections
    std::string iset7ini;  // mode 7,  16: no keys
    std::string iset8ini;  // mode 8,  16: no keys
    std::string iset9ini;  // mode 9,  16: no keys
    std::string ix12ini;   // mode 20, 64: [X12], [X12-id]

    static SettingsStrings defaults();
    // The string of a mode (1-9, 20); nullptr for any other mode.
    std::string* byMode(int mode);
    const std::string* byMode(int mode) const;
    bool operator==(const SettingsStrings&) const = default;
};

// Result of ZQINI by mode:
//   1-9, 20  the settings string with the keys applied (length kept)
//   10, 11   the command text: DATACOMMUNICATIONS= of [SYSTEM] (lines longer
//            than 20 characters) or COMMAND= of [TRANSLATOR] (padded to 48),
//            whichever line comes later; 48 blanks when neither is present
//   12       COMMUNICATIONSDIRECTORY= (lines longer than 25); 48 blanks
//   13       SETPOS= of the claim-form section; two blanks
//   14-19    type of service: SETTOS= in every one of these modes,
//            SETTOSUDF1= .. SETTOSUDF5= only in modes 15 .. 19; the last such
//            line wins; one blank
//   21       TRANSACTIONSEGOFFSET= of [X12] as a number in decimal text ("0")
//   28       "1" when [SYSTEM] holds SUPPORT=ONLINE, else "0"
//   other    ""
// `id` is the eight-character carrier or system id that selects the
// [PROCESSING-id], [HCFA1500-id], [CMS1500-id] and [X12-id] sections; "?"
// selects none of them.
std::string ZQINI(platform::Session& s, int mode, std::string_view id, const SettingsStrings& in);

// The same over a key file already read (for callers that read zq.ini from
// elsewhere, and for tests).
std::string ZQINI(const KeyFile& zqIni, int mode, std::string_view id, const SettingsStrings& in);

// DATADIRECTORY= of [SYSTEM] (the rest of the line, upper-cased; the last
// such line wins). Mode 1: the value, or `fallback` when there is none; any
// other mode: the value or "". Only [SYSTEM] and the COMMAND=0 end line are
// honoured.
std::string ZQINIA(platform::Session& s, int mode, std::string_view fallback);
std::string ZQINIA(const KeyFile& zqIni, int mode, std::string_view fallback);

// zq.ini of a folder: "zq.ini", else "ZQ.INI", else any spelling; empty
// when there is none.
std::filesystem::path findZqIni(const std::filesystem::path& dir);
// Its lines, cut at 80 columns. Not found: an empty KeyFile (found() false).
KeyFile readZqIni(const std::filesystem::path& dir);

// Applies a folder's zq.ini to modes 1 to 8 and 20 of `from` (the ninth
// string keeps its value), reading the file once.
SettingsStrings buildSettings(const std::filesystem::path& dir, const SettingsStrings& from,
                              std::string_view id = "?");
// The same with the session's current directory.
SettingsStrings buildSettings(platform::Session& s, const SettingsStrings& from,
                              std::string_view id = "?");
// The strings of a program start: the defaults, then the program
// directory's zq.ini, then the current (data) directory's when it is
// another folder; section id "?".
SettingsStrings startSettings(platform::Session& s);

// "ZQ.INI Editor": the whole text of zq.ini ("" when the file is missing),
// and writing the edited text back (whole, replacing the file; created as
// "zq.ini" when there was none). The dialog itself belongs to the GUI.
std::string zqIniEditorText(platform::Session& s);
void zqIniEditorSave(platform::Session& s, std::string_view text);

// "Replace current initialization file": after the user answers Yes to the
// question (title "WARNING "), `pickFile` lets the user choose a "*.ini"
// file ("Select initialization file to use."); returns its whole text, or
// `text` when the answer is No or nothing was picked.
std::string CTLD28100A(platform::Session& s, std::string_view text,
                       const std::function<std::optional<std::filesystem::path>()>& pickFile);

}  // namespace zq::shell
