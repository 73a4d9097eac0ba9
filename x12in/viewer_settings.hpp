// The X12 viewer's settings in zq.ini: the file mask of the picker, the
// field lists of the 837 views, the parser keys and the CMS-1500 box 25
// keys. zq.ini of the current folder is read as every zq.ini reader does
// (lines cut at 80 characters, trimmed, upper-cased), so every value comes
// back in upper case.
//
// Sections: a line that begins with a known header selects its section; a
// line "COMMAND=0" ends the current one; any other header ends nothing (keys
// after it still belong to the section before it).
#pragma once
#include <array>
#include <string>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::x12in {

struct ViewerSettings {
    std::string fileMask = "*.*";                          // query 1
    // Queries 100-111: the comma parts of the FIELD= (and, for the claim
    // screen, TITLE=) lines: [0..1] claim data view parts 1-2, [2..3] claim
    // listing parts 1-2, [4..7] claim screen parts 1-4, [8..11] claim form
    // parts 1-4. A list without any entry is {""}.
    std::array<std::vector<std::string>, 12> fields;
    long fileReadBlock = 0;   // 112
    long startBlock = 0;      // 113
    long blockCount = 0;      // 114
    int mergeStOff = 0;       // 115: 1 when MERGEST= begins with OFF
    std::string box25Ein;     // 116
    std::string box25Ssn;     // 117
    std::string xmlEncoding;  // 118

    ViewerSettings() { fields.fill({""}); }
};

// Reads all viewer settings from zq.ini of the session's current folder; a
// missing zq.ini gives the defaults.
ViewerSettings readViewerSettings(platform::Session& s);
// The same from the lines of a zq.ini already in memory.
ViewerSettings viewerSettingsFromText(const std::string& bytes);

// One viewer setting by its query code: `text` for 1 and 116-118, `list`
// for 100-111, `number` for 112-115. Unknown codes give empty values.
struct ViewerValue {
    std::string text;
    std::vector<std::string> list{""};
    long number = 0;
};
ViewerValue CTL39400L(platform::Session& s, int code);
ViewerValue viewerValue(const ViewerSettings& v, int code);

}  // namespace zq::x12in
