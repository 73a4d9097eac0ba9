// Separators and the segment writer shared by every X12 compiler.
//
// A compile sets its separators once (`compileSeparators`: "*", ">" and "~"
// unless zq.cfg sets X12DS, X12SS or X12ST), builds each segment as text
// with the builders (x12out/segment.hpp keeps separator characters out of
// the data) and hands it to a SegmentOutput, which cleans it the way the
// segment writer does, counts it for SE01 and keeps it until the call
// writes the file:
//
//     Separators seps = compileSeparators(cfg.elements);
//     SegmentOutput out(seps, cfg.tables);
//     out.add(CTL21305(c, control), SegmentOutput::kNotCounted);   // ISA
//     out.startSet();                                              // ST and SE count 2
//     out.add(CTL21308(c, "", setControl), SegmentOutput::kNotCounted);
//     out.add(CTL21309C(c, "", setControl));                       // BHT, counted
//     ...
//     out.add(CTL21308A(c, "", out.count() + offset, setControl), SegmentOutput::kNotCounted);
//     out.writeTo(file, /*append=*/true);
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "x12out/config.hpp"

namespace zq::x12out {

struct Separators {
    char element = '*';
    char sub = '>';
    char segment = '~';
    // The repetition separator that ISA11 declares in a 5010 interchange;
    // 0 in a 4010 interchange (ISA11 is then the standards id "U").
    char repetition = 0;

    bool isSeparator(char c) const {
        return c == element || c == sub || c == segment || (repetition && c == repetition);
    }
};

// CTL21302J mode 0: the text is one of the decimal control codes 7, 9, 10,
// 11, 12, 13, 28, 29, 30, 31.
bool isSeparatorCode(std::string_view text);
// CTL21302J mode 1: the separator a switch text stands for: the control
// character of a code, else the first character of the text (0 for "").
char CTL21302J(std::string_view text);

// The separators of a compile from the switches of X12DS, X12SS and X12ST.
// A separator must be one character that is neither a letter, a digit nor
// a blank, and the three must differ: a switch that breaks this is ignored
// (and when the three still collide, all three stay at their defaults).
// Without `controlCodes` a switch is taken as it stands: a decimal code is
// then a digit and is ignored like any other.
Separators compileSeparators(const ElementTable& elements, bool controlCodes = true);

// The writer's text steps over one segment:
//   - element separators between the last data character and a segment
//     terminator (or the end) are dropped; sub-element separators stay;
//   - unless `raw`: a-z upper-cased and each of % ~ @ [ ] _ { } \ | < > # $
//     made a blank unless it is one of the separators;
//   - with `substitute` (the append mode): each [TABLES] row named CHARACTER
//     in order replaces its character by its text. Separators are never
//     replaced, and a separator inside a replacement text becomes a blank,
//     so a substitution never adds an element or a segment.
std::string cleanSegment(std::string_view segment, bool raw, const Separators& seps,
                         const TableList& tables, bool substitute = true);
// The same, appended to `out`.
void appendCleanSegment(std::string& out, std::string_view segment, bool raw, const Separators& seps,
                        const TableList& tables, bool substitute = true);

// CTL21300B: mode 1 creates `file` empty (replacing it); mode 2 appends the
// cleaned segment. The file is written whole and replaced in one step. False
// when it could not be written (the segment is then lost; nothing is shown).
bool CTL21300B(int mode, const std::filesystem::path& file, std::string_view segment, bool raw,
               const Separators& seps, const TableList& tables);

// CTL21300D: count + 1 when the trimmed segment is not empty, else count.
int CTL21300D(std::string_view segment, int count);

// The segments of one compile call, cleaned and counted, held until they
// are written to the interchange file in one step.
class SegmentOutput {
public:
    enum Counting { kCounted, kNotCounted };

    // Without `substitutions` the [TABLES] CHARACTER rows are not applied.
    SegmentOutput(const Separators& seps, const TableList& tables, bool substitutions = true);

    // Adds a built segment; "" (a segment not written) adds and counts
    // nothing. Returns whether a segment was added.
    bool add(std::string_view segment, Counting counting = kCounted, bool raw = false);

    // The segment counter of the open transaction set: startSet() makes it
    // 2 (ST and SE), every counted segment adds one. setCount() carries it
    // between calls.
    void startSet() { count_ = 2; }
    int count() const { return count_; }
    void setCount(int n) { count_ = n; }

    const Separators& separators() const { return seps_; }
    const std::string& text() const { return text_; }
    int segments() const { return segments_; }   // segments added (counted or not)

    // Writes the segments held to `file`: appended to what the file holds
    // (append) or replacing it, in one step; then empties the buffer.
    // False when the file could not be written.
    bool writeTo(const std::filesystem::path& file, bool append);

private:
    Separators seps_;
    TableList tables_;
    bool substitutions_ = false;      // [TABLES] holds CHARACTER rows
    std::array<char, 256> clean_{};   // each character as the writer writes it
    std::string text_;
    int count_ = 0;
    int segments_ = 0;
};

}  // namespace zq::x12out
