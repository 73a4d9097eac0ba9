/*
 * Turns rows of the indexed tables, and the X12 files those rows name, into lines of text for
 * display. CTL44901B hands out items whose keys CTL44901C seeks again, and for an 837 or 835 it
 * then reads that claim's part of the file through the path and position stored in the row. The
 * functions that read tables open them in numbered areas of a local WorkAreas, and the current row
 * of an area is shared state that seek, go and skip move. If a table can't be opened, netErr on
 * the session is cleared and the result is empty, a placeholder, or built without that table.
 */
#include "x12tm/views.hpp"

#include <map>

#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "x12in/fields835.hpp"
#include "x12in/fields837.hpp"
#include "x12in/list835.hpp"
#include "x12in/list837.hpp"
#include "x12in/loader.hpp"

namespace zq::x12tm {

namespace fs = std::filesystem;
using platform::Table;
using platform::padTo;
using platform::trimmed;

namespace {

// Column names are the table number and a letter after a fixed prefix, so table 3 and 'K' read
// QDBXT03K. The value comes back trimmed, so comparisons against it need trimmed text too.
std::string field(const Table& t, int table, char letter) {
    return trimmed(t.str("QDBXT0" + std::to_string(table) + letter));
}

std::string upper(std::string_view v) { return platform::upperAscii(v); }

// TA102 and TA103 of a 997 file's interchange acknowledgement.
std::string ta1DateTime(platform::Session& s, const std::string& path) {
    // Loads the whole file to find its first TA1, which is why CTL44901C remembers the result per
    // file.
    const x12in::LoadResult lr = x12in::loadFile(platform::resolvePath(path, s.cwd()));
    for (std::size_t i = 0; i < lr.segments.size(); ++i)
        if (lr.segments.is(i, "TA1"))
            return std::string(lr.segments.element(i, 2)) + " " + std::string(lr.segments.element(i, 3));
    return " ";
}

// The stretch of a claim's file from `from` to `to` (0: the end).
x12in::LoadResult stretch(platform::Session& s, const std::string& path, std::uint64_t from, std::uint64_t to) {
    const fs::path file = platform::resolvePath(path, s.cwd());
    // The separators are taken from the file's interchange header and not from the stretch,
    // because a claim in the middle of the file doesn't carry them.
    const std::uint64_t isa = x12in::CTL39400AJ(file);
    x12in::Separators seps;
    seps.terminator = x12in::CTL39400J(file, 1, isa);
    seps.element = x12in::CTL39400J(file, 2, isa);
    seps.component = x12in::CTL39400J(file, 3, isa);
    return x12in::CTL39400B(file, seps, from, to, true);
}

std::string mdy(const std::string& yyyymmdd) {
    // Text too short to be a full date passes through unchanged, which also keeps substr within
    // bounds; 20240315 becomes 03-15-2024.
    if (yyyymmdd.size() < 8) return yyyymmdd;
    return yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2) + "-" + yyyymmdd.substr(0, 4);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    // rfind with position 0 tests only the start of the text. An empty prefix matches everything,
    // so callers must rule it out first.
    return upper(text).rfind(upper(prefix), 0) == 0;
}

std::string amountText(const platform::Decimal& d) { return d.rescaled(2).str(); }

}  // namespace

std::vector<std::string> CTL44901A(int kind) {
    switch (kind) {
    case k837:
        return {"File Name", "Service Line PCN", "Claim PCN", "Patient Name", "Patient ID", "Subscriber Name",
                "Subscriber ID", "Provider ID", "PatSub", "Batch Number"};
    case k835:
        return {"File Name", "Received Date", "Patient Name", "Patient ID", "Subscriber Name", "Subscriber ID",
                "Subscriber ID", "TRACEREFID"};
    case k277:
        return {"File Name", "Received Date", "Patient Name", "Patient ID", "Subscriber Name", "Subscriber ID"};
    case k997: return {"File Name", "Batch Number"};
    default: return {"File Name"};
    }
}

std::vector<Item> CTL44901B(platform::Session& s, int kind, int sort) {
    const int table = tableOfKind(kind);
    if (table == 0) return {};
    int order = 0;
    // A sort outside the kind's range falls back to order 0: 3 is accepted for an 837 but gives 0
    // for a 997, which takes only 1 and 2.
    if (kind == k997) order = (sort == 1 || sort == 2) ? sort : 0;
    else order = (sort >= 1 && sort <= 10) ? sort : 0;
    platform::WorkAreas areas(s);
    if (!CTL44900G(areas, table, 1, order)) {
        s.netErr = false;
        return {};
    }
    Table& t = areas.current();
    std::vector<Item> out;
    // Indexed by the value of the kind itself, so this list must change together with the kind
    // constants.
    static const char* const kType[] = {"", "837", "835", "277", ""};
    for (t.goTop(); !t.eof(); t.skip()) {
        if (kind == k997) out.push_back({field(t, 2, 'A'), field(t, 2, 'E'), ""});
        else out.push_back({field(t, table, 'K'), field(t, table, 'Q'), kType[kind]});
    }
    return out;
}

std::vector<std::string> CTL44901C(platform::Session& s, std::size_t item, const std::vector<Item>& items, int kind) {
    if (item >= items.size()) return {"Ready"};
    const std::string& key = items[item].key;
    const int table = tableOfKind(kind);
    if (table == 0) return {"Ready"};
    platform::WorkAreas areas(s);
    if (!CTL44900G(areas, table, 1, 0)) {
        s.netErr = false;
        return {"Ready"};
    }
    Table& t = areas.current();
    // The scan key is column Q except in table 2, where 'Q' - 12 gives 'E', the same column
    // CTL44901B stores as the key of a 997 item. The row is compared with the key again after the
    // seek, so only an exact match counts as found.
    const bool found = !key.empty() && t.seek(key) && field(t, table, 'Q' - (table == 2 ? 12 : 0)) == key;
    if (kind == k277 || kind == k997) {
        std::vector<std::string> out{"Ready"};
        if (found) out.push_back("found " + key);
        return out;
    }
    if (!found) return {"Ready"};
    const std::string path = field(t, table, 'A');
    const std::string control = field(t, table, 'O');
    const auto from = static_cast<std::uint64_t>(t.num("QDBXT0" + std::to_string(table) + "P").toInt());
    std::vector<std::string> out{padTo("File Name: " + path, 60) + "   Batch ID:" + control};
    if (kind == k837 && !control.empty()) {
        // The acknowledgements go into area 2 so that `t`, in area 1, stays on the claim's row;
        // the search for the claim's end further down starts from there.
        areas.select(2);
        if (CTL44900G(areas, 2, 2, 2)) {
            Table& acks = areas.current();
            std::map<std::string, std::string> dates;
            if (acks.seek(control))
                for (; !acks.eof() && field(acks, 2, 'F') == control; acks.skip()) {
                    const std::string file = field(acks, 2, 'A');
                    // Several acknowledgement rows can name the same file, so its date is read
                    // once and reused.
                    if (!dates.count(file)) dates[file] = ta1DateTime(s, file);
                    out.push_back("    997 : " + std::string("   Date/Time:") + dates[file] + "   " + field(acks, 2, 'G'));
                }
        } else {
            s.netErr = false;
        }
        areas.select(1);
    }
    out.push_back("");
    // The claim runs to the next claim of the same file, else to the end.
    std::uint64_t to = 0;
    // Steps over the remaining rows of this claim, leaving `t` on the first row with another key
    // or at the end of the table.
    for (t.skip(); !t.eof() && field(t, table, 'Q') == key; t.skip()) {
    }
    // The next row bounds the claim only if it lies in the same file. With this claim at 500 and
    // the next at 900, the stretch is 500 to 900; if the next row names another file, `to` stays 0
    // and the stretch runs to the end.
    if (!t.eof() && field(t, table, 'A') == path) to = static_cast<std::uint64_t>(t.num("QDBXT0" + std::to_string(table) + "P").toInt());
    const x12in::LoadResult lr = stretch(s, path, from, to);
    const x12in::SegmentArray& a = lr.segments;
    const x12in::ItemIndex index = x12in::CTL39400C(a, x12in::ItemKind::Set);
    std::vector<std::string> detail;
    if (kind == k837) {
        const x12in::Fields837 f(a, index, x12in::ItemKind::Set);
        detail = x12in::CTL39403C(f, 1, 0);
    } else {
        const x12in::Fields835 f(a, index, x12in::ItemKind::Set);
        detail = x12in::CTL39407E(f, 1, 1);
    }
    out.insert(out.end(), detail.begin(), detail.end());
    out.push_back("");
    // The raw segments follow the formatted detail, after a blank line.
    for (std::size_t i = 0; i < a.size(); ++i) out.emplace_back(a.text(i));
    return out;
}

std::vector<std::string> CTL44901D(platform::Session& s) {
    platform::WorkAreas areas(s);
    if (!CTL44900G(areas, 3, 1, 9)) {
        s.netErr = false;
        return {};
    }
    Table& lines = areas.current();
    // Both side tables are optional: a null pointer here only drops the 997 or 835 lines from the
    // listing. Each has its own area, so seeking in them doesn't disturb the walk through `lines`.
    Table* acks = CTL44900G(areas, 2, 2, 2) ? areas.area(2) : nullptr;
    Table* paid = CTL44900G(areas, 4, 3, 10) ? areas.area(3) : nullptr;
    s.netErr = false;
    std::vector<std::string> out;
    std::string lastFile;
    bool first = true;
    // The listing runs backwards from the last row of the order, and the file headings below rely
    // on rows of one file being adjacent.
    lines.goBottom();
    for (; !lines.bof() && !lines.eof(); lines.skip(-1)) {
        const std::string file = field(lines, 3, 'A');
        const std::string control = field(lines, 3, 'O');
        // `first` is needed besides the name comparison, because a blank file name on the first
        // row would equal the initial lastFile and lose its heading.
        if (first || file != lastFile) {
            if (!first) out.emplace_back();
            // Read untrimmed, since substr throws when its start lies past the end of the text, as
            // it would for a blank value trimmed to nothing. 202403151430 is shown as 14:30
            // 03-15-2024.
            const std::string r = lines.str("QDBXT03R");
            out.push_back(r.substr(8, 2) + ":" + r.substr(10, 2) + "  " + r.substr(4, 2) + "-" + r.substr(6, 2) + "-" +
                          r.substr(0, 4) + "    " + file);
            // Written once under the file heading, using the control number of the first row met
            // for that file and only the first acknowledgement the seek finds.
            if (acks && !control.empty() && acks->seek(control) && field(*acks, 2, 'F') == control)
                out.push_back("   997  " + control + "   " + field(*acks, 2, 'G'));
            first = false;
            lastFile = file;
        }
        const std::string subscriber = field(lines, 3, 'K'), patient = field(lines, 3, 'I');
        const std::string procedure = field(lines, 3, 'T'), dos = field(lines, 3, 'U');
        std::string line = padTo("        " + subscriber, 35) + "  " + mdy(dos);
        line = padTo(padTo(line, 50) + procedure, 56) + lines.num("QDBXT03S").str(12, 2);
        out.push_back(line);
        // The 835 line of the same procedure and date, paid to this
        // subscriber (else to this patient).
        if (!paid) continue;
        // The key has fixed widths, 5 for the procedure and 8 for the date, so a procedure A12 on
        // 20240315 is sought as "A12  20240315". The loop below compares it with the untrimmed
        // columns for the same reason.
        const std::string want = platform::padded(procedure, 5) + platform::padded(dos, 8);
        if (procedure.empty() || !paid->seek(want)) continue;
        // Remembers the first row of the run so that the second pass can start over from it.
        const uint32_t at = paid->recno();
        std::string label;
        // The whole run is tried against the subscriber before the patient is considered, so a
        // subscriber match further down wins over an earlier patient match. Once a label is set
        // the loop ends without another go, leaving `paid` on the matching row, whose amounts are
        // printed below.
        for (int pass = 0; pass < 2 && label.empty(); ++pass) {
            const std::string& name = pass == 0 ? subscriber : patient;
            for (paid->go(at); !paid->eof() && paid->str("QDBXT04R") + paid->str("QDBXT04S") == want; paid->skip()) {
                const std::string payee = field(*paid, 4, 'K');
                // The name in the 835 row must be the beginning of the 837 name, not the other way
                // round: "Smith, Jo" matches "SMITH, JOHN". Blank names are excluded because an
                // empty prefix would match anyone.
                if (!payee.empty() && !name.empty() && startsWithNoCase(name, payee)) {
                    label = pass == 0 ? "   835 Subscriber" : "   835 Patient";
                    break;
                }
            }
        }
        if (label.empty()) continue;
        out.push_back(padTo(padTo(padTo(label, 24) + "Billed:" + amountText(paid->num("QDBXT04T")), 43) + "Allowed:" +
                                amountText(paid->num("QDBXT04U")),
                            64) +
                      "Paid:" + amountText(paid->num("QDBXT04V")));
    }
    return out;
}

namespace {

// One entry per claim (a change of key) of the rows `match` accepts, from
// the row the seek found on.
void collect(Table& t, int table, const std::function<bool()>& match, bool byName, std::vector<Found>& out) {
    // Only neighbouring rows with the same key are merged, and the entry keeps the record number
    // of the first of them. As lastKey starts empty, leading rows with a blank key are passed
    // over.
    std::string lastKey;
    const char idField = table == 3 ? 'J' : 'L';
    // `match` takes no row: it reads the current row of `t` through its capture, so it must be
    // called again after each skip. The first row it refuses ends the run.
    for (; !t.eof() && match(); t.skip()) {
        const std::string key = field(t, table, 'Q');
        if (key == lastKey) continue;
        lastKey = key;
        std::string shown = padTo(field(t, table, idField), 16) + field(t, table, 'K');
        if (byName) shown = padTo(shown, 60) + (table == 3 ? "837" : "835");
        out.push_back({shown, t.recno(), table == 3 ? "837" : "835"});
    }
}

}  // namespace

std::vector<Found> CTL44901E(platform::Session& s, const std::string& text) {
    std::vector<Found> out;
    const std::string want = trimmed(text);
    platform::WorkAreas areas(s);
    // Each table is paired with the order used to seek its claim id. A table that can't be opened
    // is skipped, and the other is still searched.
    for (const auto& [table, order] : {std::pair{3, 5}, std::pair{4, 7}}) {
        if (want.empty() || !CTL44900G(areas, table, 1, order)) continue;
        Table& t = areas.current();
        const char idField = table == 3 ? 'J' : 'L';
        if (t.seek(want)) collect(t, table, [&] { return field(t, table, idField) == want; }, false, out);
    }
    s.netErr = false;
    // The result is never empty: a blank or unmatched search gives one entry with record number 0,
    // which callers must not treat as a row.
    if (out.empty()) out.push_back({text + " Not Found", 0, ""});
    return out;
}

std::vector<Found> CTL44901F(platform::Session& s, const std::string& text) {
    std::vector<Found> out;
    const std::string want = trimmed(text);
    platform::WorkAreas areas(s);
    for (int table : {3, 4}) {
        if (want.empty() || !CTL44900G(areas, table, 1, 6)) continue;
        Table& t = areas.current();
        // The comparison is case-sensitive, unlike the name match in CTL44901D. Entries of both
        // tables share one list, so the set type is added to the shown line.
        if (t.seek(want)) collect(t, table, [&] { return field(t, table, 'K').rfind(want, 0) == 0; }, true, out);
    }
    s.netErr = false;
    if (out.empty()) out.push_back({text + " Not Found", 0, ""});
    return out;
}

}  // namespace zq::x12tm
