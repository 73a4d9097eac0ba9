/*
 * Lists the files of a folder, registers them in table 1 and stores what the X12 ones contain in
 * tables 2 to 5: 997 acknowledgements, 837 and 835 service lines and 277 subscriber items.
 * CTL44900A builds the file list and flags files that begin with ISA; CTL44900C takes that list,
 * adds missing files to table 1 and hands the flagged ones to Scanner, which splits a file into
 * transaction sets and sends each to the method for its type. Rows carry a key made from path,
 * interchange, set and item, and rows already on file are counted as duplicates, so a folder can
 * be scanned repeatedly. CTL44900D reads the list back from table 1.
 */
#include "x12tm/scan.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <fstream>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "x12in/acks.hpp"
#include "x12in/fields835.hpp"
#include "x12in/fields837.hpp"
#include "x12in/loader.hpp"
#include "x12in/queries.hpp"
#include "x12tm/names.hpp"
#include "x12tm/sets.hpp"
#include "x12tm/tables.hpp"

namespace zq::x12tm {

namespace fs = std::filesystem;
using platform::Table;
using platform::trimmed;

namespace {

// Folds A-Z alone, whatever the locale; other bytes pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Matches without recursion by remembering the latest "*" (`star`) and the name position it has
// reached (`mark`). Going back to the latest star is enough, since an earlier one has already been
// satisfied.
bool wild(std::string_view m, std::string_view n) {
    std::size_t mi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == '?' || lower(m[mi]) == lower(n[ni]))) {
            ++mi, ++ni;
        } else if (mi < m.size() && m[mi] == '*') {
            star = mi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // For "a*c" against "abcc" the star first takes "b", then "bc", and the final "c"
            // matches the end of the mask.
            mi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    // The name is used up here, so what is left of the mask may be nothing but stars, which match
    // empty text.
    return mi == m.size();
}

// A cheap test on the first three bytes, in any case. A file that is shorter or cannot be opened
// gives 0; whether a flagged file really parses is found out later by the loader.
int x12Flag(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char b[3] = {};
    if (!in.read(b, 3)) return 0;
    return lower(b[0]) == 'i' && lower(b[1]) == 's' && lower(b[2]) == 'a' ? 1 : 0;
}

// Whole percent, rounded down: 1 of 3 gives "33". A total of zero gives "0" instead of dividing by
// it.
std::string percent(std::size_t k, std::size_t n) {
    return n == 0 ? std::string("0") : std::to_string(k * 100 / n);
}

// The callbacks of a ScanMeter are optional, so an unset one is skipped here and in the meter
// methods of Scanner.
void say(const ScanMeter& m, const std::string& text) {
    if (m.status) m.status(text);
}

// A value as the table keeps it: cut to the field's width, trailing blanks
// gone. The duplicate test compares these.
std::string kept(std::string_view value, std::size_t width) {
    return platform::rtrimmed(value.substr(0, std::min(value.size(), width)));
}

// Text that does not parse as an amount becomes zero, so a bad or missing amount does not cost the
// service line its row.
platform::Decimal decimal(std::string_view text) {
    platform::Decimal d;
    if (!platform::Decimal::parse(x12in::amount835(text), d)) return platform::Decimal(0, 2);
    return d;
}

// The fields G to O of a claim row, in order.
using Ident = std::array<std::string, 9>;
// In step with Ident: entry 0 is field G and entry 8 is field O. These must equal the widths in
// the tables. If one were larger, a long value would be stored shorter than the text compared with
// it, and a rescan would add the claim again.
constexpr std::array<std::size_t, 9> kIdentWidth = {48, 48, 48, 24, 48, 24, 24, 24, 32};

Ident ident(Ident v) {
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = kept(v[i], kIdentWidth[i]);
    return v;
}

// Whether a claim with this key and these values is on file already.
bool claimOnFile(Table& t, char letter, const std::string& key, const Ident& values) {
    // The table must be in key order, which CTL44900C sets when it opens it, so that rows with
    // equal keys lie together and the walk can stop at the first different key. Several rows can
    // share a key, because a claim has one row per service line. A row with the same key but other
    // values does not count as the same claim, so a file with changed content under the old name
    // adds rows beside the earlier ones.
    const std::string q = std::string("QDBXT0") + letter + "Q";
    if (!t.seek(key)) return false;
    for (; !t.eof() && trimmed(t.str(q)) == key; t.skip()) {
        bool same = true;
        for (std::size_t i = 0; i < values.size() && same; ++i)
            same = trimmed(t.str(std::string("QDBXT0") + letter + static_cast<char>('G' + i))) == trimmed(values[i]);
        if (same) return true;
    }
    return false;
}

// Writes the fields A to Q of a claim row.
void putHead(Table& t, char letter, const std::string& path, int ichg, int set, int item, const Ident& v,
             std::uint64_t offset, const std::string& key) {
    const std::string p = std::string("QDBXT0") + letter;
    t.put(p + "A", path);
    // The report code reads B, D and E back, less 1000, when the key in Q gives it no interchange
    // number, so these fields and the key must describe the same claim.
    t.put(p + "B", number4(ichg));
    t.put(p + "C", "1001");
    t.put(p + "D", number4(set));
    t.put(p + "E", number4(item));
    t.put(p + "F", "1000");
    // The letters run from G for entry 0 to O for entry 8, which leaves P and Q for the offset and
    // the key.
    for (std::size_t i = 0; i < v.size(); ++i) t.put(p + static_cast<char>('G' + i), v[i]);
    t.put(p + "P", static_cast<std::int64_t>(offset));
    t.put(p + "Q", key);
}

// ST02 of the set's ST.
std::string setControl(const x12in::SegmentArray& set) {
    // The first ST decides; a set without one gives "".
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set.kind(i) == x12in::SegKind::ST) return std::string(set.element(i, 2));
    return {};
}

// The separator is four characters long: a blank, a colon and two blanks. "Status :  Accepted"
// gives "Accepted", and a line without the separator gives "".
std::string afterLabel(const std::string& line) {
    const std::size_t at = line.find(" :  ");
    return at == std::string::npos ? std::string() : line.substr(at + 4);
}

// The state of one scan. It borrows the session, meter, report and work areas from CTL44900C, and
// its table pointers are valid until those areas are closed. A null pointer marks a table that did
// not open.
struct Scanner {
    platform::Session& s;
    const ScanMeter& meter;
    ScanReport& r;
    platform::WorkAreas& areas;
    std::array<Table*, 6> tables{};   // by table number 2-5
    std::array<bool, 6> refused{};

    // An unopened table is reported the first time a set needs it, and `refused` keeps later sets
    // from repeating the message. A scan that holds no set of that type says nothing about it.
    Table* table(int n) {
        if (!tables[n] && !refused[n]) r.problems.push_back(xtTable(n).file() + " cannot be opened; its rows were skipped.");
        refused[n] = true;
        return tables[n];
    }

    // The percentage in the title is the file's place in the whole list, while meterMove shows
    // progress through the claims of the current set.
    void meterOpen(const std::string& title, std::size_t position, std::size_t count) {
        if (meter.open) meter.open(title, "Please Wait...." + percent(position, count) + "% Complete");
    }
    void meterMove(std::size_t k, std::size_t n) {
        if (meter.move) meter.move(static_cast<int>(k * 100 / std::max<std::size_t>(n, 1)));
    }
    void meterClose() {
        if (meter.close) meter.close();
    }

    // An acknowledgement concerns a whole set, so its key uses item 0. The value in F decides
    // between rows with that key: the same F is a duplicate, another F gets a row of its own. G is
    // stored but not compared.
    void ack997(const x12in::SegmentArray& set, const std::string& path, int ichg, int setNo) {
        Table* t = table(2);
        if (!t) return;
        const x12in::AckReport rep = x12in::ackReport(set);
        const std::string f = kept(afterLabel(rep.summary[1]), 32), g = kept(afterLabel(rep.summary[2]), 48);
        const std::string key = scanKey(path, ichg, setNo, 0);
        if (t->seek(key))
            for (; !t->eof() && trimmed(t->str("QDBXT02E")) == key; t->skip())
                if (trimmed(t->str("QDBXT02F")) == trimmed(f)) {
                    ++r.duplicates;
                    return;
                }
        // The exception leaves the current file; CTL44900C catches it, notes the problem and goes
        // on with the next file. Rows already appended for this file stay.
        if (!t->append()) throw platform::Error("qdbxt02: append refused");
        t->put("QDBXT02A", path);
        t->put("QDBXT02B", number4(ichg));
        t->put("QDBXT02C", "1001");
        t->put("QDBXT02D", number4(setNo));
        t->put("QDBXT02E", key);
        t->put("QDBXT02F", f);
        t->put("QDBXT02G", g);
        ++r.acks;
    }

    // Entry k - 1 belongs to item k, so an HL 22 without a known offset must keep its place as 0;
    // leaving it out would shift the offsets of the claims behind it.
    static std::vector<std::uint64_t> hl22Offsets(const x12in::SegmentArray& a) {
        std::vector<std::uint64_t> out;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a.kind(i) == x12in::SegKind::HL22) out.push_back(a.fileOffset(i).value_or(0));
        return out;
    }

    void claims837(const x12in::SegmentArray& set, const std::string& path, int ichg, int setNo,
                   std::size_t position, std::size_t files) {
        Table* t = table(3);
        if (!t) return;
        // The set's control number (ST02), which a 997's AK202 names.
        const std::string control = setControl(set);
        // The cut to 12 leaves an eight-digit date and the first four digits of the time, hours
        // and minutes.
        const std::string when = (x12in::CTL39400AM(set, "TRANSACTIONSETDATE") +
                                  x12in::CTL39400AM(set, "TRANSACTIONSETTIME")).substr(0, 12);
        const x12in::ItemIndex index = x12in::CTL39400C(set, x12in::ItemKind::File);
        const x12in::Fields837 f(set, index, x12in::ItemKind::File);
        const std::vector<std::uint64_t> offsets = hl22Offsets(set);
        const std::size_t count = offsets.size();
        for (std::size_t k = 1; k <= count; ++k) {
            // The meter opens with the first claim and is closed under `count > 0`, so a set
            // without claims does not open it.
            if (k == 1) meterOpen("Processing 837 Data ", position, files);
            meterMove(k, count);
            const int item = static_cast<int>(k);
            // By position, the patient's name goes to I, the claim id to J, the subscriber's name
            // to K and the set control number to O. Entries left blank keep the others on their
            // letters.
            const Ident v = ident({"", "",
                                   personName(f.claim(item, "PATLNAME"), f.claim(item, "PATMI"), f.claim(item, "PATFNAME")),
                                   f.claim(item, "CLAIMID"),
                                   personName(f.claim(item, "SUBLNAME"), f.claim(item, "SUBMI"), f.claim(item, "SUBFNAME")),
                                   "", "", "", control});
            const std::string key = scanKey(path, ichg, setNo, item);
            if (claimOnFile(*t, '3', key, v)) {
                ++r.duplicates;
                continue;
            }
            const std::uint64_t offset = offsets[k - 1];
            // 0 stands for an unknown offset. It cannot be a real one, as the ISA comes before the
            // HL in the file. Such a claim gets no rows.
            if (offset == 0) continue;
            const std::string type = f.claim(item, "CLAIMTYPE");
            const char* const* names = nullptr;
            static const char* const kDental[] = {"DPROC", "DOS", "DAMT"};
            static const char* const kProfessional[] = {"PROC", "DOS", "AMT"};
            static const char* const kInstitutional[] = {"IPROC", "IDOS", "IAMT"};
            if (type == "Dental") names = kDental;
            else if (type == "Professional") names = kProfessional;
            else if (type == "Institutional") names = kInstitutional;
            if (!names) continue;
            // Every line of the claim, whether or not it names a procedure.
            const int lines = f.lineCount(item);
            // The claim's values are repeated on each of its lines. A claim without lines leaves
            // no row, so the next scan does not count it as a duplicate.
            for (int n = 1; n <= lines; ++n) {
                const std::string num = std::to_string(n);
                if (!t->append()) throw platform::Error("qdbxt03: append refused");
                putHead(*t, '3', path, ichg, setNo, item, v, offset, key);
                t->put("QDBXT03R", when);
                t->put("QDBXT03S", decimal(f.claim(item, names[2] + num)));
                t->put("QDBXT03T", f.claim(item, names[0] + num));
                t->put("QDBXT03U", f.claim(item, names[1] + num));
                ++r.lines837;
            }
        }
        if (count > 0) meterClose();
    }

    // Works like claims837, with a claim starting at its CLP segment and a row for each SVC
    // segment below it.
    void claims835(const x12in::SegmentArray& set, const std::string& path, int ichg, int setNo,
                   std::size_t position, std::size_t files) {
        Table* t = table(4);
        if (!t) return;
        const x12in::ItemIndex index = x12in::CTL39400C(set, x12in::ItemKind::File);
        const x12in::Fields835 f(set, index, x12in::ItemKind::File);
        const int count = f.claimCount();
        for (int k = 1; k <= count; ++k) {
            if (k == 1) meterOpen("Processing 835 Data ", position, files);
            meterMove(static_cast<std::size_t>(k), static_cast<std::size_t>(count));
            // The subscriber's name goes to K, the patient control number to L and the trace
            // number to N. The trace number belongs to the payment, so claims paid together share
            // it.
            const Ident v = ident({"", "", "", "",
                                   personName(f.claim(k, "SUBLNAME"), f.claim(k, "SUBMI"), f.claim(k, "SUBFNAME")),
                                   f.claim(k, "CLAIMPATCTL"), "", f.transaction("TRACEREFID", k), ""});
            const std::string key = scanKey(path, ichg, setNo, k);
            if (claimOnFile(*t, '4', key, v)) {
                ++r.duplicates;
                continue;
            }
            const x12in::Fields835::Span& sp = f.span(k);
            // Zero again means that the position of the CLP is unknown, and the claim is passed
            // over.
            const std::uint64_t offset = set.fileOffset(sp.clp).value_or(0);
            if (offset == 0) continue;
            const std::vector<std::size_t> svcs = sp.svcs;
            for (std::size_t j = 1; j <= svcs.size(); ++j) {
                const int line = static_cast<int>(j);
                // The first SVC element is a composite whose second component is the procedure
                // code. It is taken from the segment directly, while the date and amounts go
                // through the field names with the one-based line number.
                const std::string procedure(set.component(svcs[j - 1], 1, 2));
                const std::string dos = f.line(k, "DATEOFSERVICE", line);
                const platform::Decimal billed = decimal(f.line(k, "PROCBILLEDAMT", line));
                const platform::Decimal allowed = decimal(f.line(k, "PROCALLOWEDAMT", line));
                const platform::Decimal paid = decimal(f.line(k, "PROCPAYAMT", line));
                if (!t->append()) throw platform::Error("qdbxt04: append refused");
                putHead(*t, '4', path, ichg, setNo, k, v, offset, key);
                t->put("QDBXT04R", procedure);
                t->put("QDBXT04S", dos);
                t->put("QDBXT04T", billed);
                t->put("QDBXT04U", allowed);
                t->put("QDBXT04V", paid);
                ++r.lines835;
            }
        }
        if (count > 0) meterClose();
    }

    void items277(const x12in::SegmentArray& set, const std::string& path, int ichg, int setNo) {
        Table* t = table(5);
        if (!t) return;
        // The 277's items start at every HL; the subscriber items are those
        // at an HL 22, numbered 1, 2 ... in the set.
        const x12in::Fields277 f(set);
        const x12in::ItemSpans spans = x12in::spans277(set);
        int item = 0;
        for (std::size_t n = 0; n < spans.items.size(); ++n) {
            const std::size_t hl = spans.items[n].first;
            if (set.kind(hl) != x12in::SegKind::HL22) continue;
            ++item;
            // Two numbers are in play: `at` counts all HL items, as Fields277 expects, and `item`
            // counts those at HL 22, as the key expects. If the first three HLs are other levels
            // and the fourth is an HL 22, `at` is 4 and `item` is 1.
            const int at = static_cast<int>(n + 1);
            auto v277 = [&](const char* name) { return f.value(at, name); };
            const Ident v = ident({"", "", personName(v277("PATLNAME"), v277("PATMI"), v277("PATFNAME")), "",
                                   personName(v277("SUBLNAME"), v277("SUBMI"), v277("SUBFNAME")), "", "", "", ""});
            const std::string key = scanKey(path, ichg, setNo, item);
            if (claimOnFile(*t, '5', key, v)) {
                ++r.duplicates;
                continue;
            }
            const std::uint64_t offset = set.fileOffset(hl).value_or(0);
            if (offset == 0) continue;
            if (!t->append()) throw platform::Error("qdbxt05: append refused");
            putHead(*t, '5', path, ichg, setNo, item, v, offset, key);
            ++r.items277;
        }
    }

    // `path` is the text stored in rows and keys, `real` the resolved path that is opened. Keeping
    // `path` the same between scans is what lets duplicates be recognised.
    void file(const std::string& path, const fs::path& real, std::size_t position, std::size_t files) {
        const x12in::LoadResult lr = x12in::loadFile(real);
        if (!lr.x12 || lr.segments.empty()) {
            std::string why = lr.problems.empty() ? std::string("no segments") : lr.problems.front().text;
            r.problems.push_back(path + " was passed over: " + why);
            return;
        }
        ++r.scanned;
        const x12in::SegmentArray& a = lr.segments;
        const x12in::SetPlaces places = x12in::setPlaces(a);
        for (const NumberedSet& ns : numberSets(a, places)) {
            const std::size_t n = ns.index;
            const int ichg = ns.interchange, setNo = ns.set;
            // The index is zero-based and CTL39424A counts sets from 1, hence the + 1. The copy
            // holds this one set, so the methods below number their items from 1 within it.
            const x12in::SegmentArray set = x12in::CTL39424A(n + 1, a, places);
            // Sets of other types are passed over silently, though the file still counts as
            // scanned.
            const std::string type = std::string(x12in::CTL39400AB(set, 1, 1, "ST")).substr(0, 3);
            if (type == "997") ack997(set, path, ichg, setNo);
            else if (type == "837") claims837(set, path, ichg, setNo, position, files);
            else if (type == "835") claims835(set, path, ichg, setNo, position, files);
            else if (type == "277") items277(set, path, ichg, setNo);
        }
    }
};

std::string localDate(const std::tm& tm) {
    char b[16];
    std::strftime(b, sizeof b, "%Y%m%d", &tm);
    return b;
}
std::string localTime(const std::tm& tm) {
    char b[16];
    std::strftime(b, sizeof b, "%H:%M:%S", &tm);
    return b;
}

}  // namespace

// "*.*" is taken as every file, including names without a dot such as "README", which the plain
// matcher would refuse. Other masks match literally, so "*.txt" does need its dot.
bool maskMatches(std::string_view mask, std::string_view name) {
    if (mask == "*.*" || mask == "*") return true;
    return wild(mask, name);
}

// When nothing matches or the folder cannot be read, `list` keeps its former content. Otherwise it
// is replaced as a whole at the end.
FileList& CTL44900A(platform::Session& s, FileList& list, const std::string& folder, const std::string& mask,
                    const ScanMeter& meter) {
    const fs::path dir = platform::resolvePath(folder.empty() ? std::string(".") : folder, s.cwd());
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && maskMatches(mask, it->path().filename().string())) files.push_back(it->path());
    if (files.empty()) return list;
    // Directory iteration has no defined order; sorting makes the list and the order of the stored
    // rows repeatable.
    std::sort(files.begin(), files.end());
    FileList out;
    for (std::size_t k = 0; k < files.size(); ++k) {
        say(meter, "Loading Directory " + percent(k + 1, files.size()) + "%");
        const fs::path& p = files[k];
        FileEntry e;
        e.name = p.filename().string();
        std::error_code fe;
        const auto size = fs::file_size(p, fe);
        const auto when = fs::last_write_time(p, fe);
        // A file can vanish between the listing and this query, in which case it is left out and
        // the others go on.
        if (e.name.empty() || fe) continue;
        e.size = static_cast<std::int64_t>(size);
        // The file clock may have another epoch than the system clock, so the time is converted
        // before it is turned into local date and time text.
        const std::time_t tt = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
        std::tm tm{};
        localtime_r(&tt, &tm);
        e.date = localDate(tm);
        e.time = localTime(tm);
        e.x12 = x12Flag(p);
        out.push_back(std::move(e));
    }
    list = std::move(out);
    return list;
}

long CTL44900B(const FileList& list) {
    return static_cast<long>(std::count_if(list.begin(), list.end(), [](const FileEntry& e) { return e.x12 == 1; }));
}

std::string CTLD44900A(const FileList& list) {
    return "Scan Complete.\r\n" + std::to_string(list.size()) + " Files.\r\n" + std::to_string(CTL44900B(list)) +
           " ISA Count.\r\n";
}

// Works in two passes: first every listed file is checked and registered in table 1, then the X12
// files are read into tables 2 to 5. Without table 1 the scan stops and `tablesOpen` is false; a
// failure of one of the others affects just the sets that need it.
ScanReport CTL44900C(platform::Session& s, const FileList& list, const std::string& folder,
                     const std::string& separator, const ScanMeter& meter) {
    ScanReport r;
    platform::WorkAreas areas(s);
    const std::size_t n = list.size();
    // Runs parallel to `list`. An entry left empty marks a file that was not there in the first
    // pass, and the second pass skips it.
    std::vector<fs::path> real(n);
    // The files: a row for each that is there and not yet registered.
    {
        areas.select(1);
        bool ok = false;
        try {
            ok = database::openTable(areas, xtTable(1), 1);
        } catch (const platform::Error& e) {
            r.problems.push_back(std::string("qdbxt01 cannot be opened: ") + e.what());
        }
        if (!ok) {
            // The open can fail by exception or by returning false. The exception has already left
            // its message, so this one is added just for the second case.
            if (r.problems.empty()) r.problems.push_back("qdbxt01 cannot be opened: it is in use by another program.");
            s.netErr = false;
            r.tablesOpen = false;
            return r;
        }
        Table& files = areas.current();
        for (std::size_t k = 0; k < n; ++k) {
            const FileEntry& e = list[k];
            const std::string path = folder + separator + e.name;
            const fs::path p = platform::resolvePath(path, s.cwd());
            if (e.name.empty() || !platform::isFile(p)) {
                if (!e.name.empty()) r.problems.push_back(path + " no longer exists; it was not scanned.");
                continue;
            }
            // Set before the registration test, because a file already in table 1, or one whose
            // row could not be added, is still scanned for new claims.
            real[k] = p;
            say(meter, "Loading Database " + percent(k + 1, n) + "%");
            // Padding the name to 255 characters makes the search cover the whole key, so a name
            // is not confused with a longer one that begins with it. The folder is not part of the
            // key: a name already registered keeps its row and its earlier date and size.
            if (files.seek(platform::padded(e.name, 255))) continue;
            if (!files.append()) {
                r.problems.push_back("qdbxt01: " + e.name + " could not be added.");
                continue;
            }
            files.put("QDBXT01A", e.name);
            files.put("QDBXT01B", e.date);
            files.put("QDBXT01C", e.time);
            files.put("QDBXT01D", static_cast<std::int64_t>(e.size));
            files.put("QDBXT01E", static_cast<std::int64_t>(e.x12));
            ++r.files;
        }
        areas.closeAll();
    }
    say(meter, "Processing  " + std::to_string(n) + " Files");

    Scanner sc{s, meter, r, areas};
    for (int t = 2; t <= 5; ++t) {
        // Each table sits in the work area of its own number. One that fails to open leaves its
        // pointer null, which Scanner::table reports when a set asks for it.
        areas.select(t);
        try {
            if (database::openForRun(s, areas, xtTable(t), true)) {
                sc.tables[t] = &areas.current();
                // The seeks for duplicates depend on this key order.
                sc.tables[t]->setOrder(indexForOrder(t, 0));
            }
        } catch (const platform::Error&) {
        }
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (list[k].x12 != 1 || real[k].empty()) continue;
        const std::string path = folder + separator + list[k].name;
        try {
            sc.file(path, real[k], k + 1, n);
        } catch (const platform::Error& e) {
            // An error ends the work on this file alone; the loop continues with the next.
            r.problems.push_back(path + ": " + e.what());
        }
    }
    areas.closeAll();
    return r;
}

// When table 1 does not exist yet, the result is that of CTL44900F and `list` is not touched. It
// is likewise left alone when the table cannot be opened.
bool CTL44900D(platform::Session& s, FileList& list, std::string* why) {
    if (!platform::fileExists(xtTable(1).file(), s.cwd())) return CTL44900F(s, why);
    platform::WorkAreas areas(s);
    if (!CTL44900G(areas, 1, 1, 1)) {
        s.netErr = false;
        if (why) *why = "qdbxt01 cannot be opened.";
        return false;
    }
    Table& t = areas.current();
    FileList out;
    for (t.goTop(); !t.eof(); t.skip()) {
        FileEntry e;
        e.name = trimmed(t.str("QDBXT01A"));
        e.date = t.str("QDBXT01B");
        e.time = trimmed(t.str("QDBXT01C"));
        e.size = t.num("QDBXT01D").toInt();
        e.x12 = static_cast<int>(t.num("QDBXT01E").toInt());
        out.push_back(std::move(e));
    }
    areas.closeAll();
    list = std::move(out);
    return true;
}

// Gives "" when table 1 does not exist. Flag 0 puts the file count and folder in front; other
// values give the record counts alone.
std::string CTL44900E(platform::Session& s, const FileList& list, const std::string& folder, int flag) {
    if (!platform::fileExists(xtTable(1).file(), s.cwd())) return "";
    std::string out;
    if (flag == 0)
        out = "File Tables Are Present\r\n\r\nThere are " + std::to_string(list.size()) + " Files in the " + folder +
              " data folder.\r\n";
    out += "There are " + std::to_string(CTL44900B(list)) + " X12 Files.\r\n";
    // A negative row count is shown as 0.
    auto count = [&](int t) { return std::to_string(std::max(0L, rowCount(s, t))); };
    out += "There are " + count(3) + " 837 Service Records.\r\n";
    out += "There are " + count(4) + " 835 Service Records.\r\n";
    out += "There are " + count(5) + " 277 Service Records.\r\n";
    out += "There are " + count(2) + " 997 Service Records.\r\n";
    return out;
}

}  // namespace zq::x12tm
