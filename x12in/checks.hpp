// Two ways of marking errors on a loaded X12 file.
//
// The configured checks compare the segments with the rules of zq.ini:
// [X12CHECKTABLE] holds value tables (NAME=VALUE), [X12CHECK] holds check
// lines "LOOP<loop id>,<segment id>,<element>,<value>" (a value "%NAME"
// must be one of the table's values for NAME) and "CONTROL..." lines. The
// run reports missing segments, missing elements, wrong values and
// segments that no line names. Every finding is asked as "Continue?"
// through the session's messages; an unattended run answers Yes and the
// findings land in its log.
//
// The 997/999 overlay reads a functional acknowledgement for the loaded
// file and writes its segment and element error texts into the notes of
// the acknowledged segments. Positions of AK3/IK3 count from the ST that
// the AK2/IK2 before them names (ST02), so the marks land on the right
// segments of a file with several sets.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "x12in/segments.hpp"

namespace zq::platform { class Session; }

namespace zq::x12in {

namespace fs = std::filesystem;

// Up to 100 {name, value} pairs.
using CheckTable = std::vector<std::pair<std::string, std::string>>;
inline constexpr std::size_t kCheckTableSize = 100;

// CTL39400T: the check table from [X12CHECKTABLE] of zq.ini in the
// session's current folder (empty when the file or section is missing).
CheckTable CTL39400T(platform::Session& s);
CheckTable checkTableFromText(std::string_view zqIni);

// What a check run found, besides asking about each finding.
struct CheckRun {
    std::vector<std::string> findings;   // every message, in order
    std::size_t configured = 0;          // LOOP and CONTROL lines read
    bool stopped = false;                // the user answered No
};

// CTL39400K: runs the [X12CHECK] rules of zq.ini in the current folder
// over `a`, then reports unexpected segments and ends with the
// "CHECK COMPLETE" Alert.
CheckRun CTL39400K(platform::Session& s, const CheckTable& table, const SegmentArray& a);
CheckRun runChecks(platform::Session& s, std::string_view zqIni, const CheckTable& table,
                   const SegmentArray& a);

// CTL39400S: one check line in one loop. Returns 1 when the user stopped
// the run, else 0; findings are appended to `run`.
int CTL39400S(platform::Session& s, const CheckTable& table, const SegmentArray& a,
              std::string_view line, std::string_view loopId, CheckRun& run);
// CTL39400U: every segment whose id no check line names.
void CTL39400U(platform::Session& s, const SegmentArray& a, const std::vector<std::string>& lines,
               CheckRun& run);

// ---- 997/999 overlay

// The texts of the acknowledgement codes.
std::string ak304Text(std::string_view code);   // segment syntax error
std::string ak403Text(std::string_view code);   // element syntax error
std::string ak501Text(std::string_view code);   // set acknowledgement code
std::string ak502Text(std::string_view code);   // set syntax error

struct OverlayResult {
    bool found = false;            // an AK1 for the file's group was there
    std::string controlNumber;     // GS06 of the file's last GS
    std::size_t marked = 0;        // segments given a note
};

// CTL39400O: loads the acknowledgement `ackFile` and writes its notes into
// `a` (slots 5 and 6). When it holds nothing for the file's group: the
// Alert "The 997/999 for batch <n> was not found in this file." and the
// notes stay as they were.
OverlayResult CTL39400O(platform::Session& s, const fs::path& ackFile, SegmentArray& a);
OverlayResult overlay(platform::Session& s, const SegmentArray& ack, SegmentArray& a);

// CTL39400P: the text of the last matched AK5 (or IK5 of a 999): kind 1 of
// its first element, kind 2 of its second; "" when none.
std::string CTL39400P(const fs::path& ackFile, const SegmentArray& a, int kind);
std::string acknowledgementText(const SegmentArray& ack, const SegmentArray& a, int kind);

// CTL39400V: n + " " + element n of the list (from 1; "" beyond it).
std::string CTL39400V(const std::vector<std::string>& list, std::size_t n);

}  // namespace zq::x12in
