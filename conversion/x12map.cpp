/*
 * Turns definition lines into segment sets and element rows, then uses them to place each segment
 * of an X12 file in a loop and to pick values out of it. The readers fill plain vectors, the
 * checks test them, and X12Map resolves loops, classes and rules once. X12Source loads the
 * segments, and SegmentWalk joins the two: its constructor fixes the loop of every segment, after
 * which step, value and lookahead only read. The walk keeps references to the array and the map,
 * so both must outlive it.
 */
#include "conversion/x12map.hpp"

#include <algorithm>
#include <map>
#include <system_error>

namespace zq::conversion {

namespace fs = std::filesystem;

namespace {

// An empty prefix matches any text, which is why the searches for openers skip rows without a tag.
bool begins(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The comma-separated columns of a definition line's value, trimmed; at
// most `most` columns (what follows the last one is left out).
std::vector<std::string> columns(std::string_view rest, size_t most) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : rest) {
        if (c == ',') {
            out.push_back(trimmed(cur));
            cur.clear();
            // Only the comma after the last allowed column gets here. Shorter lines end below,
            // where the text after the last comma is added even when empty: "A,,B," gives A, "", B
            // and "".
            if (out.size() == most) return out;
        } else {
            cur += c;
        }
    }
    out.push_back(trimmed(cur));
    return out;
}

// A missing column and a negative number both become 0, which the rules read as "not set"; 250000
// becomes 100000.
int number(const std::vector<std::string>& cols, size_t i) {
    if (i >= cols.size()) return 0;
    long long n = leadingNumber(cols[i]);
    return n < 0 ? 0 : n > 100000 ? 100000 : static_cast<int>(n);
}

std::string column(const std::vector<std::string>& cols, size_t i) { return i < cols.size() ? cols[i] : std::string(); }

}  // namespace

// ---------------------------------------------------------------- readers

std::vector<SegmentSet> CTL38002(std::span<const KeyLine* const> lines, bool* cut) {
    std::vector<SegmentSet> out;
    if (cut) *cut = false;
    for (const KeyLine* l : lines) {
        if (!l->startsWith("SEGMENTSET=")) continue;
        // Tested before a row is added, so exactly 100 rows leave `cut` false and only a further
        // SEGMENTSET= line sets it.
        if (out.size() == kMaxSegmentSets) {
            if (cut) *cut = true;
            break;
        }
        const std::string rest = l->after("SEGMENTSET=");
        // "2010,12,01" gives the id 2010 and the class 1201. Without a comma the whole text is the
        // id and the class stays empty.
        const size_t comma = rest.find(',');
        SegmentSet s;
        s.id = trimmed(rest.substr(0, comma));
        if (comma != std::string::npos) {
            std::string cls;
            for (char c : std::string_view(rest).substr(comma + 1))
                if (c != ',') cls += c;
            s.cls = trimmed(cls);
        }
        out.push_back(std::move(s));
    }
    return out;
}

// A row with an empty id ends the table: for the ids A, "", B the count is 1, and the checks and
// lookups never reach B.
size_t CTL38002A(const std::vector<SegmentSet>& sets) {
    size_t n = 0;
    while (n < sets.size() && !sets[n].id.empty()) ++n;
    return n;
}

std::vector<ElementRow> CTL38003(std::span<const KeyLine* const> lines, bool* cut) {
    std::vector<ElementRow> out;
    if (cut) *cut = false;
    for (const KeyLine* l : lines) {
        if (!l->startsWith("ELEMENT=")) continue;
        if (out.size() == kMaxElementRows) {
            if (cut) *cut = true;
            break;
        }
        // Columns left off the end read as "" or 0, so a row of four columns has no qualifier,
        // composite or lookahead.
        const std::vector<std::string> c = columns(l->after("ELEMENT="), 13);
        ElementRow r;
        r.loop = column(c, 0);
        r.tag = column(c, 1);
        r.position = number(c, 2);
        r.name = column(c, 3);
        r.qualifierPos = number(c, 4);
        r.qualifierValue = column(c, 5);
        r.composite = number(c, 6);
        r.component = number(c, 7);
        r.mvqPos = number(c, 8);
        r.mvqValue = column(c, 9);
        r.aheadTag = column(c, 10);
        r.aheadPos = number(c, 11);
        r.aheadValue = column(c, 12);
        out.push_back(std::move(r));
    }
    return out;
}

size_t CTL38003A(const std::vector<ElementRow>& rows) {
    size_t n = 0;
    while (n < rows.size() && !rows[n].loop.empty()) ++n;
    return n;
}

// ---------------------------------------------------------------- checks

std::string CTL38002B(const std::vector<SegmentSet>& sets, std::span<const std::string_view> classes) {
    const size_t n = CTL38002A(sets);
    std::string out;
    for (std::string_view cls : classes) {
        bool found = false;
        // The set's class may be longer than the one asked for: "1201A" satisfies "1201", but
        // "120" does not.
        for (size_t i = 0; i < n && !found; ++i) found = begins(sets[i].cls, cls);
        if (!found) out += "Class Structure Error " + std::string(cls) + "\n\r";
    }
    return out;
}

// Matches by prefix just as CTL38002C does, so loop 2010AA is covered by a set 2010. ID rows are
// checked too.
int CTL38003B(const std::vector<SegmentSet>& sets, const std::vector<ElementRow>& rows, std::string* firstLoop) {
    const size_t ns = CTL38002A(sets), nr = CTL38003A(rows);
    if (firstLoop) firstLoop->clear();
    for (size_t i = 0; i < nr; ++i) {
        bool found = false;
        for (size_t k = 0; k < ns && !found; ++k) found = begins(rows[i].loop, sets[k].id);
        if (!found) {
            if (firstLoop) *firstLoop = rows[i].loop;
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------- loops

std::string CTL38003C(std::string_view tag, std::string_view previous, const std::vector<ElementRow>& rows) {
    // The first match in file order wins, not the longest. With ID rows for N and then NM1, a
    // segment NM1 goes to the loop of N, so the longer tag has to come first.
    const size_t n = CTL38003A(rows);
    for (size_t i = 0; i < n; ++i)
        if (rows[i].opener() && !rows[i].tag.empty() && begins(tag, rows[i].tag)) return rows[i].loop;
    return std::string(previous);
}

std::string CTL38002C(std::string_view loop, const std::vector<SegmentSet>& sets) {
    const size_t n = CTL38002A(sets);
    for (size_t i = 0; i < n; ++i)
        if (begins(loop, sets[i].id)) return sets[i].cls;
    return {};
}

// Loop ids must be equal here, unlike the prefix match for classes. The pointers lead into `rows`,
// which must stay alive and unchanged in size while they are used.
std::vector<const ElementRow*> CTL38003D(std::string_view loop, const std::vector<ElementRow>& rows) {
    std::vector<const ElementRow*> out;
    const size_t n = CTL38003A(rows);
    for (size_t i = 0; i < n; ++i)
        if (!rows[i].opener() && rows[i].loop == loop) out.push_back(&rows[i]);
    return out;
}

bool CTL38003G(std::string_view tag, const std::vector<ElementRow>& rows) {
    const size_t n = CTL38003A(rows);
    for (size_t i = 0; i < n; ++i)
        if (rows[i].opener() && !rows[i].tag.empty() && begins(tag, rows[i].tag)) return true;
    return false;
}

X12Map::X12Map(std::vector<SegmentSet> sets, std::vector<ElementRow> rows)
    : sets_(std::move(sets)), rows_(std::move(rows)) {
    // Both tables are cut to their used rows before any rule pointer into rows_ is taken; resizing
    // rows_ later could leave the rules dangling.
    sets_.resize(CTL38002A(sets_));
    rows_.resize(CTL38003A(rows_));
    // Entry 0 stands for segments ahead of the first opener; it has no rules, so they yield no
    // values.
    loops_.push_back(Loop{});
    std::map<std::string, size_t, std::less<>> number;
    auto loopNumber = [&](const std::string& id) {
        auto it = number.find(id);
        if (it != number.end()) return it->second;
        Loop l;
        l.id = id;
        l.cls = CTL38002C(id, sets_);
        l.rules = CTL38003D(id, rows_);
        loops_.push_back(std::move(l));
        number.emplace(id, loops_.size() - 1);
        return loops_.size() - 1;
    };
    for (const ElementRow& r : rows_) {
        const size_t n = loopNumber(r.loop);
        // Kept in row order, so loopOf finds the same first match as CTL38003C.
        if (r.opener() && !r.tag.empty()) openers_.emplace_back(r.tag, n);
    }
}

size_t X12Map::loopOf(std::string_view tag, size_t previous) const {
    for (const auto& [t, n] : openers_)
        if (begins(tag, t)) return n;
    return previous;
}

bool X12Map::opens(std::string_view tag) const {
    for (const auto& o : openers_)
        if (begins(tag, o.first)) return true;
    return false;
}

// ---------------------------------------------------------------- source

long X12Source::load(const fs::path& file, const SeparatorCodes& codes) {
    *this = X12Source{};
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return -1;
    // Set only after the file test, so count() also gives -1 for a missing file.
    present_ = true;
    result_ = x12in::loadFile(file);
    // The header's separators (the defaults when it could not be read),
    // then those the definition sets.
    x12in::Separators probed;
    if (result_.x12) probed = result_.segments.separators();
    seps_ = probed;
    if (codes.terminator > 0) seps_.terminator = static_cast<char>(codes.terminator);
    if (codes.element > 0) seps_.element = static_cast<char>(codes.element);
    if (codes.component > 0) seps_.component = static_cast<char>(codes.component);
    // A header whose separators cannot be read is still read when the
    // definition names all three.
    const bool readable = result_.x12 || (codes.all() && x12in::CTL39400AK(file));
    // The file is split again only when the final separators differ from those of the first load,
    // or that load failed. If the header uses "~", a terminator code of 126 changes nothing and
    // the first result stands; code 10 forces a second load.
    if (readable && (!result_.x12 || !(seps_ == probed))) {
        const std::uint64_t isa = result_.x12 ? result_.isaOffset : x12in::CTL39400AJ(file);
        result_ = x12in::CTL39400B(file, seps_, isa, 0, false);
    }
    return result_.x12 ? count() : 0;
}

std::string X12Source::CTL38005A(long n) const {
    // count() is -1 without a file, so every n is refused then as well.
    if (n < 1 || n > count()) return "Error Source file record " + std::to_string(n);
    std::string text(result_.segments.text(static_cast<size_t>(n - 1)));
    return text + seps_.terminator;
}

std::vector<std::string> CTL38005C(std::string_view text, char element, char terminator) {
    std::vector<std::string> slots(1);
    for (char c : trimmed(text)) {
        if (c == element || c == terminator) slots.emplace_back();
        else slots.back() += c;
    }
    // The closing terminator has opened one slot too many. "N1*A*~" first gives N1, A and two
    // empty slots; dropping one keeps the empty element that is really there.
    if (!text.empty() && trimmed(text).back() == terminator) slots.pop_back();
    return slots;
}

char CTL38005D(const fs::path& file, int kind) {
    static constexpr char kDefaults[] = {'~', '*', '>'};
    if (kind < 1 || kind > 3) return ' ';
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return kDefaults[kind - 1];
    // A blank from the header read means no separator was found, and the default takes its place.
    const char c = x12in::CTL39400J(file, kind, x12in::CTL39400AJ(file));
    return c == ' ' ? kDefaults[kind - 1] : c;
}

// ---------------------------------------------------------------- walk

namespace {

// A segment without an id but with some text uses that whole text as its tag; a blank one has an
// empty tag. The views point into the array.
std::string_view tagAt(const x12in::SegmentArray& a, size_t i) {
    std::string_view id = a.id(i);
    return id.empty() ? trimmed(a.text(i)).empty() ? std::string_view() : a.text(i) : id;
}

}  // namespace

SegmentWalk::SegmentWalk(const x12in::SegmentArray& a, const X12Map& map) : a_(a), map_(map) {
    loop_.resize(a.size());
    // Caches the opener search per distinct tag. SIZE_MAX is needed because a tag that opens
    // nothing must leave the current loop as it is.
    std::map<std::string, size_t, std::less<>> opened;  // tag -> loop it opens (SIZE_MAX: none)
    size_t current = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string_view tag = tagAt(a, i);
        auto it = opened.find(tag);
        if (it == opened.end())
            it = opened.emplace(std::string(tag), map.opens(tag) ? map.loopOf(tag, 0) : SIZE_MAX).first;
        // If only CLP opens a loop, number 1, the segments ISA, CLP, CAS get loops 0, 1, 1.
        if (it->second != SIZE_MAX) current = it->second;
        loop_[i] = static_cast<uint16_t>(current);
    }
}

// `pos` must be below size(). On the last segment the next loop is 0 and the next class empty. Two
// runs of the same loop in a row share loop and class, so nextOpens is what shows that a new one
// starts.
SegmentStep SegmentWalk::step(size_t pos) const {
    SegmentStep st;
    st.pos = pos;
    st.tag = tagAt(a_, pos);
    st.loop = loop_[pos];
    st.cls = map_.loopClass(st.loop);
    if (pos + 1 < size()) {
        st.hasNext = true;
        st.nextLoop = loop_[pos + 1];
        st.nextCls = map_.loopClass(st.nextLoop);
        st.nextOpens = map_.opens(tagAt(a_, pos + 1));
    }
    return st;
}

std::optional<std::string> SegmentWalk::value(const ElementRow& r, size_t pos) const {
    const std::string_view tag = tagAt(a_, pos);
    if (tag.empty()) return std::nullopt;
    auto element = [&](int position) -> std::string_view {
        // Positions count the tag as 1, the array counts the first data element as 1, hence the
        // minus one.
        return position > 0 ? a_.element(pos, static_cast<size_t>(position - 1)) : std::string_view();
    };
    auto plain = [&]() -> std::optional<std::string> {
        if (!begins(tag, r.tag) || r.position <= 0) return std::nullopt;
        if (r.composite > 0) {
            // The rule applies but names no component, so the value is "" and not nullopt.
            if (r.component < 1) return std::string();
            return std::string(a_.component(pos, static_cast<size_t>(r.position - 1), static_cast<size_t>(r.component)));
        }
        return std::string(element(r.position));
    };
    // A qualifier is tested first, and such a row never reaches the lookahead. For
    // NM1*85*2*CLINIC, qualifier position 2 with value 85 and position 4 gives CLINIC.
    if (r.qualifierPos > 0) {
        if (r.qualifierValue.empty() || !begins(element(r.qualifierPos), r.qualifierValue)) return std::nullopt;
        return plain();
    }
    if (!r.aheadTag.empty()) {
        // The comparison runs the other way here: the row's texts must begin with the segment's,
        // so an empty element matches.
        if (begins(r.aheadTag, tag) && begins(r.aheadValue, element(r.aheadPos))) return lookahead(r, pos);
        // plain() tests the opposite direction, so together the two require the tag to equal the
        // row's tag.
        if (begins(r.tag, tag)) return plain();
        return std::nullopt;
    }
    return plain();
}

std::string SegmentWalk::lookahead(const ElementRow& r, size_t pos) const {
    const std::string_view cls = this->cls(pos);
    for (size_t i = pos + 1; i < size(); ++i) {
        // Compares classes, not loops, so the search goes on through other loops of the same
        // class. It comes before the tag test, so a matching tag in another class is not used.
        if (this->cls(i) != cls) return {};
        if (begins(tagAt(a_, i), r.tag))
            return r.aheadPos > 0 ? std::string(a_.element(i, static_cast<size_t>(r.aheadPos - 1))) : std::string();
    }
    return {};
}

std::string traceLine(const SegmentStep& st, const ElementRow& r) {
    std::string t = "CLASS=" + std::string(st.cls) + " NCLASS=" + std::string(st.nextCls) +
                    "  REC=" + std::to_string(st.pos + 1) + " SEG=" + std::string(st.tag) +
                    " POS=" + std::to_string(r.position);
    // Optional parts appear only when their position or flag is above 0.
    if (r.qualifierPos > 0) t += " QPOS=" + std::to_string(r.qualifierPos) + " QVAL=" + r.qualifierValue;
    if (r.composite > 0) t += " MVFPOS=" + std::to_string(r.composite) + " MVPOS=" + std::to_string(r.component);
    if (r.mvqPos > 0) t += " MVQPOS=" + std::to_string(r.mvqPos) + " MVQUAL=" + r.mvqValue;
    return t;
}

}  // namespace zq::conversion
