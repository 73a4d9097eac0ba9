/*
 * Tests the segments of a claim file against rule lines in zq.ini, and lays the errors reported by
 * a 997/999 acknowledgement over those segments as notes. For the tests, the table of named values
 * is built first and passed in; runChecksOn then reads the rules, tries each LOOP rule on its
 * loop, and finally looks for segments that no rule names. One CheckRun travels through these
 * steps, gathering findings and the user's wish to stop. The acknowledgement half ties a report to
 * the file through the control number of the file's last GS, and turns the reported segment
 * positions, counted from an ST, into indexes of the array.
 */
#include "x12in/checks.hpp"

#include <cstdlib>

#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/keyfile.hpp"
#include "x12in/loader.hpp"

namespace zq::x12in {

namespace {

using platform::trimmed;
using platform::upperAscii;

std::string num(std::size_t n) { return std::to_string(n); }

// Case is ignored because sectionLines upper-cases the ini text while segment data keeps its own
// case, so " ma" in an element equals "MA" in a rule.
bool sameText(std::string_view a, std::string_view b) {
    return upperAscii(platform::trimBlanks(a)) == upperAscii(platform::trimBlanks(b));
}

// The lines of a section of zq.ini (trimmed, upper-cased): from a line that
// begins with `header` up to a line "COMMAND=0" or the end of the file.
std::vector<std::string> sectionLines(const shell::KeyFile& f, std::string_view header) {
    // The header line itself is not returned, and another bracketed header does not end the
    // section. Callers pass the closing bracket too, which keeps "[X12CHECK]" from matching
    // "[X12CHECKTABLE]".
    std::vector<std::string> out;
    bool in = false;
    for (const shell::KeyLine& l : f) {
        if (!in) {
            in = l.startsWith(header);
            continue;
        }
        if (l.is("COMMAND=0")) break;
        out.push_back(l.upper.substr(0, l.length));
    }
    return out;
}

// Uses the same 80 as the KeyFile::load calls below, so rules given as text and rules read from
// zq.ini go through with one setting.
shell::KeyFile zqIniText(std::string_view text) { return shell::KeyFile::fromText(text, 80); }

// Position of the first comma (1-based), 0 when none.
std::size_t firstComma(std::string_view line) {
    const auto p = line.find(',');
    return p == std::string_view::npos ? 0 : p + 1;
}

// The finding is recorded before the question, so it stays in the run even when the user declines.
// False means stop, and run.stopped carries that out to runChecksOn.
bool ask(platform::Session& s, const std::string& message, CheckRun& run) {
    run.findings.push_back(message);
    if (!s.messages().yesNo(" WARNING.", message + "\r" + "Continue?", true)) {
        run.stopped = true;
        return false;
    }
    return true;
}

// Reads leading digits only: "12A" gives 12, and text without a number gives 0. The copy supplies
// the terminating null that strtol needs and a string_view lacks.
long number(std::string_view s) {
    const std::string t = trimmed(s);
    return std::strtol(t.c_str(), nullptr, 10);
}

}  // namespace

// ---- check table

namespace {

// Several lines may share a name, which makes them a list of permitted values: "POS=11" and
// "POS=12" let a rule with "%POS" accept either.
CheckTable tableFrom(const shell::KeyFile& f) {
    CheckTable t;
    for (const std::string& line : sectionLines(f, "[X12CHECKTABLE]")) {
        if (t.size() >= kCheckTableSize) break;
        // The shortest line considered has four characters, such as "A=11"; a line lacking a name
        // or a value is dropped below.
        if (line.size() <= 3) continue;
        const std::string_view name = CTL39400AG(line, '=', 1);
        const std::string_view value = CTL39400AG(line, '=', 2);
        if (!name.empty() && !value.empty()) t.emplace_back(std::string(name), std::string(value));
    }
    return t;
}

}  // namespace

CheckTable checkTableFromText(std::string_view zqIni) { return tableFrom(zqIniText(zqIni)); }

CheckTable CTL39400T(platform::Session& s) { return tableFrom(shell::KeyFile::load(s, "zq.ini", 80)); }

// ---- check run

int CTL39400S(platform::Session& s, const CheckTable& table, const SegmentArray& a,
              std::string_view line, std::string_view loopId, CheckRun& run) {
    // The comma must stand at position 9 or later, as in "LOOP2000,NM1". A line without a comma
    // gives 0 and is passed over as well.
    if (firstComma(line) <= 8) return 0;
    const std::string seg = trimmed(CTL39400AE(line, 2));
    const std::string element = trimmed(CTL39400AE(line, 3));
    const std::string expected = trimmed(CTL39400AE(line, 4));
    if (seg.empty()) return 0;
    // Tells a loop that is absent, which is no finding, from a loop that is present but lacks the
    // segment, which is one.
    bool loopSeen = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a.loopId(i) != loopId) continue;
        loopSeen = true;
        if (a.id(i) != seg) continue;
        const std::size_t n = i + 1 >= 2 ? i + 1 - 2 : 0;
        // A rule that names just a segment is met by its presence. Whatever the outcome, the first
        // matching segment in the loop settles the rule; later repeats are not looked at.
        if (element.empty()) return 0;
        const std::string_view found = a.element(i, static_cast<std::size_t>(number(element)));
        if (platform::trimBlanks(found).empty()) {
            if (!ask(s, "In line " + num(n) + " Data Element " + element + " not found in the " + seg +
                            " Segment in Loop" + std::string(loopId), run))
                return 1;
            return 0;
        }
        // Without an expected value, any element that is not blank will do. This return also
        // guarantees that front() below has a character to read.
        if (expected.empty()) return 0;
        bool met = false;
        std::string shown = expected;
        // A leading '%' makes the rest a table name, and one pair with that name and the found
        // value is enough. A name missing from the table therefore always leads to the question.
        if (expected.front() == '%') {
            const std::string name = expected.substr(1);
            for (const auto& [k, v] : table)
                if (sameText(k, name) && sameText(v, found)) met = true;
            shown = "in a table";
        } else {
            met = sameText(expected, found);
        }
        if (!met &&
            !ask(s, "In line " + num(n) + " Data Element " + element + " in the " + seg + " Segment in Loop" +
                        std::string(loopId) + " the value " + shown + " was expected and " +
                        std::string(found) + " was found.", run))
            return 1;
        return 0;
    }
    if (loopSeen) {
        const std::size_t n = a.size() >= 2 ? a.size() - 2 : 0;
        if (!ask(s, "In line " + num(n) + " " + seg + " Segment not found in Loop" + std::string(loopId), run))
            return 1;
    }
    return 0;
}

// Reports each segment whose id no rule line names, once per occurrence. These are alerts without
// a question, so this pass cannot set run.stopped.
void CTL39400U(platform::Session& s, const SegmentArray& a, const std::vector<std::string>& lines,
               CheckRun& run) {
    std::vector<std::string> named;
    // The comma limit is lower than in CTL39400S because CONTROL lines count here too: in
    // "CONTROL,ISA" it stands at position 8, which makes ISA a known id.
    for (const std::string& l : lines)
        if (firstComma(l) > 6) named.push_back(trimmed(CTL39400AE(l, 2)));
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string id(a.id(i));
        bool known = false;
        for (const std::string& n : named)
            if (n == id) known = true;
        if (known) continue;
        std::string text = "Found unexpected segment in ";
        if (i + 1 > 2) text += " line " + num(i + 1 - 2);
        text += " Segment=" + id;
        if (!a.loopId(i).empty()) text += " Loop=" + std::string(a.loopId(i));
        run.findings.push_back(text);
        s.messages().alert({text});
    }
}

namespace {

CheckRun runChecksOn(platform::Session& s, const shell::KeyFile& zqIni, const CheckTable& table,
                     const SegmentArray& a) {
    CheckRun run;
    std::vector<std::string> lines;
    // Each distinct loop id once ("2310B" stands twice in the table), and a
    // line names a loop only when the id is followed by its comma, so
    // "LOOP2000CA" is not checked in loop 2000C as well.
    std::vector<std::string_view> loops;
    for (std::string_view id : CTL39400AC()) {
        bool seen = false;
        for (std::string_view l : loops) seen = seen || l == id;
        if (!seen) loops.push_back(id);
    }
    for (const std::string& line : sectionLines(zqIni, "[X12CHECK]")) {
        // The first 999 lines are kept for CTL39400U; the checks below still run on lines after
        // those.
        if (lines.size() < 999) lines.push_back(line);
        if (line.starts_with("LOOP")) {
            ++run.configured;
            for (std::string_view id : loops) {
                const std::string head = "LOOP" + std::string(id);
                if (!line.starts_with(head) || (line.size() > head.size() && line[head.size()] != ','))
                    continue;
                // A result of 1 comes only from a declined question, so this break leaves the loop
                // ids and the run.stopped test then leaves the rule lines.
                if (CTL39400S(s, table, a, line, id, run)) break;
            }
        } else if (line.starts_with("CONTROL")) {
            ++run.configured;
        }
        if (run.stopped) break;
    }
    // The search for unexpected segments needs the complete list of rule lines, so it runs after
    // the loop and is skipped when the user stopped early.
    if (!run.stopped) CTL39400U(s, a, lines, run);
    // Shown after a stop as well; the count then covers the LOOP and CONTROL lines reached so far.
    s.messages().alert({"CHECK COMPLETE", num(run.configured) + " configured items have been checked",
                        "aginst " + num(a.size()) + " claim file segments."});
    return run;
}

}  // namespace

CheckRun runChecks(platform::Session& s, std::string_view zqIni, const CheckTable& table,
                   const SegmentArray& a) {
    return runChecksOn(s, zqIniText(zqIni), table, a);
}

CheckRun CTL39400K(platform::Session& s, const CheckTable& table, const SegmentArray& a) {
    return runChecksOn(s, shell::KeyFile::load(s, "zq.ini", 80), table, a);
}

// ---- 997/999 overlay

namespace {

struct Code {
    const char* code;
    const char* text;
};

// Codes are compared whole after trimming, so "10" is not taken for "1". An unlisted code gives an
// empty string, which callers pass on as the text.
std::string lookup(std::initializer_list<Code> codes, std::string_view code) {
    const std::string c = trimmed(code);
    for (const Code& k : codes)
        if (c == k.code) return k.text;
    return "";
}

// The walk of the acknowledgement over the lines that belong to the file.
struct AckWalk {
    std::string control;
    bool found = false;
};

// With several groups the last GS06 wins. A file without GS gives an empty string, and the callers
// then match no acknowledgement at all.
std::string lastGroupControl(const SegmentArray& a) {
    std::string control;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.is(i, "GS")) control = trimmed(a.element(i, 6));
    return control;
}

// Position of the ST whose ST02 is `control`; the file's first ST when the
// control number is empty; npos when there is no such set.
std::size_t setStart(const SegmentArray& a, std::string_view control) {
    const std::string want = trimmed(control);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.is(i, "ST") && (want.empty() || trimmed(a.element(i, 2)) == want)) return i;
    return std::string::npos;
}

// A file not recognised as X12 becomes an empty array, so overlay reports the batch as not found
// and acknowledgementText returns an empty text.
SegmentArray loadAck(const fs::path& file) {
    LoadResult r = loadFile(file);
    return r.x12 ? std::move(r.segments) : SegmentArray();
}

}  // namespace

std::string ak304Text(std::string_view code) {
    return lookup({{"1", "Unrecognized segment ID"}, {"2", "Unexpected segment"}, {"3", "Mandatory segment missing"},
                   {"4", "Loop occurs over maximum times"}, {"5", "Segment exceeds maximum use"},
                   {"6", "Segment not in defined transaction set"}, {"7", "Segment not in proper sequence"},
                   {"8", "Segment has data element errors"}},
                  code);
}

std::string ak403Text(std::string_view code) {
    return lookup({{"1", "Mandatory data element missing"}, {"2", "Conditional required data element missing"},
                   {"3", "Too many data elements"}, {"4", "Data element too short"}, {"5", "Data element too long"},
                   {"6", "Invalid character in data element"}, {"7", "Invalid code value"}, {"8", "Invalid date"},
                   {"9", "Invalid time"}, {"10", "Exclusion condition violated"}},
                  code);
}

std::string ak501Text(std::string_view code) {
    return lookup({{"A", "Accepted Advised"}, {"E", "Accepted with Errors"}, {"M", "Rejected MAC"},
                   {"R", "Rejected Advised"}, {"W", "Rejected Validity"}, {"X", "Rejected Decryption"}},
                  code);
}

std::string ak502Text(std::string_view code) {
    return lookup({{"1", "Transaction set not supported"}, {"2", "Transaction set trailer missing"},
                   {"3", "Header and trailer control numbers do not match"}, {"4", "Segment count is off"},
                   {"5", "One or more segments in error"}, {"6", "Set identifier in error"},
                   {"7", "Set control number error"}, {"8", "Authentification key unknown"},
                   {"9", "Encryption key unknown"}, {"10", "Reqested service unavailable"},
                   {"11", "Unknown recipiant"}, {"12", "Incorrect message length"}, {"13", "aithentification failed"},
                   {"15", "Unknown originator"}, {"16", "Syntax error"}, {"17", "Not supported"},
                   {"23", "Set control function unique error "}, {"24", "S3E segment missing"},
                   {"25", "S3S segment missing"}, {"26", "S4E segment missing"}, {"27", "S4S segment missing"}},
                  code);
}

// Walks the acknowledgement once with three pieces of state: marked says whether the current part
// concerns this file, base is the ST that positions count from, and last is the segment that later
// detail lines attach to.
OverlayResult overlay(platform::Session& s, const SegmentArray& ack, SegmentArray& a) {
    OverlayResult r;
    r.controlNumber = lastGroupControl(a);
    bool marked = false;
    std::size_t base = setStart(a, "");
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < ack.size(); ++i) {
        const std::string_view id = ack.id(i);
        if (id == "AK1") {
            marked = !r.controlNumber.empty() && trimmed(ack.element(i, 2)) == r.controlNumber;
            r.found = r.found || marked;
            // Until an AK2 or IK2 names a set, positions count from the file's first ST.
            base = setStart(a, "");
            last = std::string::npos;
            continue;
        }
        if (id == "AK2" || id == "IK2") {
            // A set line can also match the control number itself. It then switches marking on
            // until the next AK1 decides anew.
            if (!r.controlNumber.empty() && trimmed(ack.element(i, 2)) == r.controlNumber) {
                marked = true;
                r.found = true;
            }
            // A set number not present in the file gives npos, and the AK3 lines under it are then
            // skipped.
            if (marked) base = setStart(a, ack.element(i, 2));
            last = std::string::npos;
            continue;
        }
        if (!marked) continue;
        if (id == "AK3" || id == "IK3") {
            // Cleared before the checks, so that AK4 and CTX lines after a skipped AK3 do not
            // attach to the previous segment.
            last = std::string::npos;
            const long n = number(ack.element(i, 2));
            // npos must be refused before the sum below, which would wrap: a position of 5 would
            // land on index 3 and mark an unrelated segment.
            if (base == std::string::npos || n < 1) continue;
            // The ST counts as segment 1, so with the ST at index 2 a reported position of 5 means
            // index 6.
            const std::size_t at = base + static_cast<std::size_t>(n) - 1;
            if (at >= a.size()) continue;
            a.setSegmentNotes(at, {ak304Text(ack.element(i, 4))});
            last = at;
            ++r.marked;
        } else if (id == "AK4" || id == "IK4") {
            if (last != std::string::npos) a.setElementNotes(last, {ak403Text(ack.element(i, 3))});
        } else if (id == "CTX") {
            if (last == std::string::npos) continue;
            std::vector<std::string> notes = a.segmentNotes(last);
            // front() needs an element, so a segment without notes first gets an empty one. Each
            // further CTX lengthens the same first note.
            if (notes.empty()) notes.emplace_back();
            notes.front() += " " + std::string(ack.component(i, 1, 1)) + " " + std::string(ack.component(i, 1, 2));
            a.setSegmentNotes(last, std::move(notes));
        }
    }
    if (!r.found)
        s.messages().alert({"The 997/999 for batch " + r.controlNumber + " was not found in this file."});
    return r;
}

OverlayResult CTL39400O(platform::Session& s, const fs::path& ackFile, SegmentArray& a) {
    return overlay(s, loadAck(ackFile), a);
}

// Only AK1 decides whether a group belongs to the file here. The walk does not stop at a match, so
// the last AK5 or IK5 in a matching group supplies the text; kind 1 reads its first element, any
// other kind its second.
std::string acknowledgementText(const SegmentArray& ack, const SegmentArray& a, int kind) {
    const std::string control = lastGroupControl(a);
    bool marked = false;
    std::string text;
    for (std::size_t i = 0; i < ack.size(); ++i) {
        const std::string_view id = ack.id(i);
        if (id == "AK1") marked = !control.empty() && trimmed(ack.element(i, 2)) == control;
        else if (marked && (id == "AK5" || id == "IK5"))
            text = kind == 1 ? ak501Text(ack.element(i, 1)) : ak502Text(ack.element(i, 2));
    }
    return text;
}

std::string CTL39400P(const fs::path& ackFile, const SegmentArray& a, int kind) {
    return acknowledgementText(loadAck(ackFile), a, kind);
}

// n counts from 1: for a list of "A" and "B", 2 gives "2 B". A number outside the list gives the
// number and a trailing blank.
std::string CTL39400V(const std::vector<std::string>& list, std::size_t n) {
    return std::to_string(n) + " " + (n >= 1 && n <= list.size() ? list[n - 1] : std::string());
}

}  // namespace zq::x12in
