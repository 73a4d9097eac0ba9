// The text-file loader: turns any text file into one line per record.
//
// Line rules (the same for every reader of the system):
//   - CR (13), LF (10) and the byte 26 each end a line. Two break bytes in a
//     row form one break (CR LF, LF CR, CR CR, LF LF alike); a third starts
//     the next break, so "A" CR LF CR LF "B" gives "A", "", "B".
//   - The byte 26 does not end the file; a byte 26 that is the file's last
//     byte adds no empty line after a completed break.
//   - Other control bytes (below 32, TAB included) are dropped from the line
//     and reported in the error text.
//   - A last line without a break is kept when it is not empty.
//   - A line longer than the receiving field is cut at the field's width
//     (the reader's line limit: 80, 255 or 256).
//   - Control 36 splits a line longer than 72 characters at its last blank
//     within each 72 characters (the piece trimmed), or at 72 when the piece
//     holds no blank; the rest is the last record.
//
// The control number also names the field of the scratch table that
// receives each line:
//     0 QDB00B   1 QDB00A   2 VTX00A   3 VTX00B   4 VTX31B
//    28 QDB28B  36 QDB36B  37 QDB37B  38 QDB00A
//
// Errors never stop the load; they are collected as texts
// ("Cfile <ERROR> FC-Open #02" LF CR "File : x" LF CR "1 Control : 1") and
// returned for the caller to show in the "Alert" box or to ignore.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; class Table; }

namespace zq::shell {

struct TextLoad {
    bool found = false;               // the file exists
    std::vector<std::string> lines;   // one entry per record, cut to the width
    std::vector<std::string> errors;  // one entry per error text
    // All error texts joined, each ended with LF CR ("" when none).
    std::string errorText() const;
};

// The field that receives the lines for a control number ("" for an
// unknown control).
std::string_view loaderField(int control);

// Loads `file` by the rules above. `width` is the receiving field's width
// (0: no cut). `shownName` is the name put in error texts (the path when
// empty). A missing file gives found = false and nothing else.
TextLoad loadTextFile(const std::filesystem::path& file, int control, size_t width,
                      std::string_view shownName = {});
// The same rules over bytes already in memory.
TextLoad splitTextLines(std::string_view bytes, int control, size_t width,
                        std::string_view shownName = {});

// The scratch line table as readers make it: "qdb00x" in the session's
// private scratch folder (two runs never share it), one character field
// `field` of `width`, created empty and opened in work area 1 (closing what
// that area held). Returns the open table.
platform::Table& openLineTable(platform::Session& s, size_t width, std::string_view field = "QDB00A");

// Appends the lines of `file` (a name as the system writes it, resolved in
// the session's current directory) to the table open in work area 1, one
// record per line into the control number's field (cut at that field's
// width), and returns the accumulated error text ("" when all went well or
// the file is missing). Throws platform::Error when work area 1 is empty or
// its table lacks the control's field.
std::string VTX_0026(platform::Session& s, std::string_view file, int control);

}  // namespace zq::shell
