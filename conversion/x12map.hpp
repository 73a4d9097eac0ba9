// The X12 mapping engine: a definition groups segments into loops, gives
// each loop a class that marks its place in the structure of what is read
// (claim, remittance, acknowledgement), and maps elements of segments to
// names. The 837 conversion (acu.hpp) reads it from a *.acu definition; the
// remittance and acknowledgement engines read the same rows from their
// sections of zq.cfg and walk their files with the same pieces:
//
//   std::vector<SegmentSet> sets = CTL38002(d.sectionLines("[SEGMENTS]"));
//   std::vector<ElementRow> rows = CTL38003(d.sectionLines("[ELEMENTS]"));
//   std::string errors = CTL38002B(sets, kClaimClasses);       // "" when complete
//   X12Map map(sets, rows);
//   X12Source src;  src.load(path, overrides);                 // x12in loader
//   SegmentWalk walk(src.segments(), map);
//   for (size_t i = 0; i < walk.size(); ++i) {
//       SegmentStep st = walk.step(i);                          // loop, class, next class
//       for (const ElementRow* r : walk.rules(i))
//           if (std::optional<std::string> v = walk.value(*r, i)) store(r->name, trimmed(*v));
//       ... class transitions of the caller ...
//   }
//
// Definition lines:
//   SEGMENTSET=loop id,class              (at most 100 rows)
//   ELEMENT=loop,tag,position,name,qualifier position,qualifier value,
//           composite flag,component position,MVQPOS,MVQUAL,
//           lookahead tag,lookahead position,lookahead value   (at most 1000 rows)
// A row named "ID" marks the tag that opens its loop: a segment belongs to
// the loop of the first ID row whose tag its own tag begins with, else to the
// loop of the segment before it. Positions count the tag as 1, so the first
// data element is position 2.
//
// The value rule of one row on one segment (`SegmentWalk::value`):
//   - with a qualifier position above 0 the row applies only when the
//     qualifier value is not empty and the element at that position begins
//     with it;
//   - with a lookahead tag the row applies at its anchor: a segment whose tag
//     the lookahead tag begins with and whose element at the lookahead
//     position the lookahead value begins with (an empty element matches).
//     The value is then taken from the following segments: the first whose
//     tag begins with the row's tag gives its element at the lookahead
//     position; a segment of another class ends the search with "". On the
//     segments of its own tag such a row gives the element at its element
//     position, and nothing when that position is 0, so the anchor's value
//     is not overwritten by the next segment of the same tag;
//   - otherwise the row applies to segments whose tag begins with its tag.
//   The value is the element at the element position (nothing when the
//   position is 0); with a composite flag above 0 the component at the
//   component position (from 1), else the whole element, separators and all.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/definition.hpp"
#include "x12in/loader.hpp"

namespace zq::conversion {

struct SegmentSet {
    std::string id;    // loop id
    std::string cls;   // class ("1201")
};

struct ElementRow {
    std::string loop;           // 1
    std::string tag;            // 2
    int position = 0;           // 3 (tag = 1)
    std::string name;           // 4; "ID": the row names the tag that opens the loop
    int qualifierPos = 0;       // 5
    std::string qualifierValue; // 6
    int composite = 0;          // 7 MVFPOS
    int component = 0;          // 8 MVPOS (from 1)
    int mvqPos = 0;             // 9 MVQPOS (shown in the trace only)
    std::string mvqValue;       // 10 MVQUAL (shown in the trace only)
    std::string aheadTag;       // 11
    int aheadPos = 0;           // 12 (tag = 1)
    std::string aheadValue;     // 13

    bool opener() const { return name == "ID"; }
};

inline constexpr size_t kMaxSegmentSets = 100;
inline constexpr size_t kMaxElementRows = 1000;

// The classes a claim mapping must name (in the order they are checked).
inline constexpr std::string_view kClaimClasses[] = {"1101", "1201", "1301", "1401", "1501",
                                                     "1601", "9903", "9902", "9901"};

// ---- section readers

// SEGMENTSET= rows of `lines` (upper case): the text before the first comma
// is the loop id, the rest the class with further commas left out. At most
// 100 rows; `cut` (when given) tells whether rows were left over.
std::vector<SegmentSet> CTL38002(std::span<const KeyLine* const> lines, bool* cut = nullptr);
// The number of leading rows with a loop id.
size_t CTL38002A(const std::vector<SegmentSet>& sets);
// ELEMENT= rows of `lines`: up to 13 comma-separated columns, empty columns
// allowed. At most 1000 rows.
std::vector<ElementRow> CTL38003(std::span<const KeyLine* const> lines, bool* cut = nullptr);
size_t CTL38003A(const std::vector<ElementRow>& rows);

// ---- checks

// The structure check: every class of `classes` must be the class of some
// set (the set's class begins with it). Returns one line "Class Structure
// Error " + class per missing class, each ended by LF CR; "" when none is
// missing.
std::string CTL38002B(const std::vector<SegmentSet>& sets, std::span<const std::string_view> classes);
// The mapping check: 0 when every element row's loop id begins with the id
// of some set, else 1, with the first such loop id in `firstLoop`.
int CTL38003B(const std::vector<SegmentSet>& sets, const std::vector<ElementRow>& rows,
              std::string* firstLoop = nullptr);

// ---- loops and classes

// The loop of a segment with tag `tag`: that of the first ID row whose tag
// the segment's tag begins with, else `previous`.
std::string CTL38003C(std::string_view tag, std::string_view previous, const std::vector<ElementRow>& rows);
// The class of a loop: that of the first set whose id the loop id begins
// with, else "".
std::string CTL38002C(std::string_view loop, const std::vector<SegmentSet>& sets);
// The rows of a loop that are not ID rows, in file order.
std::vector<const ElementRow*> CTL38003D(std::string_view loop, const std::vector<ElementRow>& rows);
// True when an ID row names the tag.
bool CTL38003G(std::string_view tag, const std::vector<ElementRow>& rows);

// Sets and rows made ready for a walk: the loops with their classes and
// rules, looked up once.
class X12Map {
public:
    X12Map() = default;
    X12Map(std::vector<SegmentSet> sets, std::vector<ElementRow> rows);

    const std::vector<SegmentSet>& sets() const { return sets_; }
    const std::vector<ElementRow>& rows() const { return rows_; }

    // Loop numbers: 0 is "no loop yet" (loop id "", class "").
    size_t loops() const { return loops_.size(); }
    const std::string& loopId(size_t loop) const { return loops_[loop].id; }
    const std::string& loopClass(size_t loop) const { return loops_[loop].cls; }
    const std::vector<const ElementRow*>& rules(size_t loop) const { return loops_[loop].rules; }
    // The loop a segment with this tag opens, or `previous`.
    size_t loopOf(std::string_view tag, size_t previous) const;
    bool opens(std::string_view tag) const;

private:
    struct Loop {
        std::string id, cls;
        std::vector<const ElementRow*> rules;
    };
    std::vector<SegmentSet> sets_;
    std::vector<ElementRow> rows_;
    std::vector<Loop> loops_;
    std::vector<std::pair<std::string, size_t>> openers_;  // ID rows: tag -> loop number
};

// ---- the source file

// The separators a definition sets: decimal character codes, used when
// above 0 (SEGMENTTERMINATOR=, DATAELEMENTSEPARATOR=, SEGMENTSEPARATOR=).
struct SeparatorCodes {
    int terminator = 0;
    int element = 0;
    int component = 0;
    bool any() const { return terminator > 0 || element > 0 || component > 0; }
    bool all() const { return terminator > 0 && element > 0 && component > 0; }
};

// An X12 file loaded for a walk. The interchange header is found after a
// byte-order mark, blank lines or CR LF; its separators are read from it
// and then replaced by those the definition sets. Line breaks inside
// segments (files wrapped at 80 columns) and after terminators are not
// part of any segment; several interchanges load into one array.
class X12Source {
public:
    // Loads `file`. Returns the number of segments, -1 when the file is
    // missing, 0 when it cannot be read as X12 (problems() says why, naming
    // the file and the segment).
    long load(const std::filesystem::path& file, const SeparatorCodes& codes = {});

    bool present() const { return present_; }
    bool x12() const { return result_.x12; }
    long count() const { return present_ ? static_cast<long>(result_.segments.size()) : -1; }
    const x12in::Separators& separators() const { return seps_; }
    const x12in::SegmentArray& segments() const { return result_.segments; }
    const x12in::Envelope& envelope() const { return result_.envelope; }
    // Every problem of the load and of the envelope check (file and segment
    // named in each); errors mark sets that did not load whole.
    const std::vector<x12in::Problem>& problems() const { return result_.problems; }

    // Segment n (1-based) as text with its terminator, or "Error Source
    // file record " + n when there is none.
    std::string CTL38005A(long n) const;

private:
    bool present_ = false;
    x12in::Separators seps_;
    x12in::LoadResult result_;
};

// The elements of a segment's text: slot 0 the tag, then the elements in
// order; the terminator and the element separator each close a slot.
std::vector<std::string> CTL38005C(std::string_view text, char element, char terminator);
// One separator read from a file's interchange header (kind 1 terminator,
// 2 element separator, 3 component separator); the default ("~", "*", ">")
// when the file is missing or its header cannot be read.
char CTL38005D(const std::filesystem::path& file, int kind);

// ---- the walk

// Where the walk stands at one segment.
struct SegmentStep {
    size_t pos = 0;                 // 0-based; record number pos + 1
    std::string_view tag;
    size_t loop = 0, nextLoop = 0;  // loop numbers of the map
    std::string_view cls, nextCls;  // "" for none
    bool hasNext = false;
    bool nextOpens = false;         // an ID row names the next segment's tag
};

class SegmentWalk {
public:
    // Works out the loop of every segment in one pass.
    SegmentWalk(const x12in::SegmentArray& a, const X12Map& map);

    size_t size() const { return loop_.size(); }
    SegmentStep step(size_t pos) const;
    size_t loop(size_t pos) const { return loop_[pos]; }
    std::string_view cls(size_t pos) const { return map_.loopClass(loop_[pos]); }
    const std::vector<const ElementRow*>& rules(size_t pos) const { return map_.rules(loop_[pos]); }

    // The value rule (CTL38003F): the value of `rule` on segment `pos`, not
    // trimmed; nullopt when the rule does not apply or gives nothing.
    std::optional<std::string> value(const ElementRow& rule, size_t pos) const;
    // The lookahead (CTL38003H): the element at the rule's lookahead
    // position of the first following segment whose tag begins with the
    // rule's tag, "" when a segment of another class comes first.
    std::string lookahead(const ElementRow& rule, size_t pos) const;

private:
    const x12in::SegmentArray& a_;
    const X12Map& map_;
    std::vector<uint16_t> loop_;
};

// The value rule and its lookahead under the system's names.
inline std::optional<std::string> CTL38003F(const SegmentWalk& w, const ElementRow& rule, size_t pos) {
    return w.value(rule, pos);
}
inline std::string CTL38003H(const SegmentWalk& w, const ElementRow& rule, size_t pos) {
    return w.lookahead(rule, pos);
}

// The trace line of one rule (DEBUG=ON).
std::string traceLine(const SegmentStep& st, const ElementRow& rule);

}  // namespace zq::conversion
