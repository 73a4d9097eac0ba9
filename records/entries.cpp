/*
 * Finds, adds and updates medical record entries, keeps the text of an entry in a file named after
 * its id, and lays entries out as printed pages. Lookups open a table through Own, seek a padded
 * key and copy live rows into plain structs, so results stay valid after the table is gone.
 * saveEntry and encounter hold the entry's row lock from before the text is written until the
 * fields are committed. For printing, wrapText cuts a text into fixed-width lines; entryPages
 * places them itself, while the listing and rounds report feed them to Pager. Page positions count
 * in half rows, which pageText turns into plain strings.
 */
#include "records/entries.hpp"

#include <chrono>
#include <ctime>
#include <functional>
#include <map>

#include "codes/tables/codetables.hpp"
#include "database/ids.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"

namespace zq::records {

using platform::Date;
using platform::Decimal;
using platform::padded;
using platform::rtrimmed;
using platform::Table;
using platform::trimmed;

namespace {

// A table open in work areas of its own at `order`; `t` is null when the
// open was refused.
struct Own {
    // `t` is taken from `areas`, so it may be used just as long as this object lives. Several of
    // these can be open at once, each with its own position, which the nested lookups below depend
    // on.
    platform::WorkAreas areas;
    Table* t = nullptr;
    Own(platform::Session& s, const char* name, int order) : areas(s) {
        areas.select(1);
        if (database::openTable(areas, database::table(name), order)) t = &areas.current();
    }
};

// The live row whose key is exactly `key` in the current order.
bool seekExact(Table& t, const std::string& key, std::string_view field) {
    // Compares key.size() characters, so a key shorter than the field matches as a prefix; pad an
    // id to its column width to match it whole. Equal keys stand together in the order, so deleted
    // rows among them are stepped over and the first different key ends the search. On success the
    // table is left on the row found.
    for (bool found = t.seek(key); found && !t.eof(); t.skip()) {
        if (t.str(field).compare(0, key.size(), key) != 0) return false;
        if (!t.deleted()) return true;
    }
    return false;
}

Entry readRow(const Table& t) {
    Entry e;
    e.id = t.trim("QDB45A");
    e.patient = t.trim("QDB45B");
    e.type = t.trim("QDB45C");
    e.date = t.date("QDB45D");
    // Taken with str and not trimmed like the other texts, so the time keeps its stored width; the
    // printouts trim it themselves.
    e.time = t.str("QDB45E");
    e.subject = t.trim("QDB45F");
    e.provider = t.trim("QDB45G");
    e.link = t.trim("QDB45I");
    return e;
}

// Shared walk behind patientEntries and providerEntries. The order number also picks the field to
// compare: 2 goes by patient, anything else by provider, so the two must be kept in step. The rows
// come back in the order of the index.
std::vector<Entry> scope(platform::Session& s, int order, std::string_view who) {
    std::vector<Entry> out;
    Own o(s, "qdb450", order);
    // A refused open looks the same to the caller as an owner without entries.
    if (!o.t) return out;
    const std::string key = padded(who, 8);
    const char* field = order == 2 ? "QDB45B" : "QDB45G";
    for (bool found = o.t->seek(key); found && !o.t->eof(); o.t->skip()) {
        // The whole field is compared with the padded key. The rows of one owner are adjacent, so
        // the first row of another owner ends the walk.
        if (o.t->str(field) != key) break;
        if (!o.t->deleted()) out.push_back(readRow(*o.t));
    }
    return out;
}

// Turns an entry id into its file path, for example "R0000012" into R0000012.txt in the resolved
// folder. An id that is refused gives nullopt, which writeText reports as BadName and readText as
// an empty text.
std::optional<std::filesystem::path> textPath(platform::Session& s, const std::string& folder, std::string_view id) {
    const std::string name = rtrimmed(id) + ".txt";
    // A blank id needs its own test, because it would otherwise name a file called just ".txt",
    // shared by all blank ids.
    if (!platform::isPlainName(name) || rtrimmed(id).empty()) return std::nullopt;
    return s.resolve(folder) / name;
}

// Writes the fields that saveEntry and encounter have in common. It neither locks nor commits: the
// caller must hold the row and commit afterwards. Type and link are left to the callers, which
// treat them differently.
void putFields(Table& t, const Entry& e) {
    t.put("QDB45D", e.date);
    t.put("QDB45E", padded(e.time, 8));
    t.put("QDB45F", padded(e.subject, 48));
}

}  // namespace

std::string typeText(std::string_view letter) {
    const codes::CodeTable* t = codes::codeTable(43);
    return t ? codes::codeText(*t, letter) : std::string();
}

std::string clockText(int h, int m, int sec) {
    char buf[16];
    // The zero padding matters: timeValue reads digit pairs at positions 0, 3 and 6. 9, 5, 0 gives
    // "09:05:00".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, sec);
    return buf;
}

std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Local time of the machine, written into a struct of our own instead of the shared one that
    // localtime uses.
    localtime_r(&now, &tm);
    return clockText(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string addEntry(platform::Session& s, std::string_view patient, std::string_view type,
                     std::string_view provider, const Date& date, std::string_view time) {
    Own o(s, "qdb450", 1);
    if (!o.t) return {};
    // "R" and seven digits make the eight characters that findEntry insists on. The puts below
    // rely on the new row being the current one, and an empty id ends the call before any of them.
    const std::string id = database::appendNewId(s, *o.t, database::table("qdb450"), "R", 7);
    if (id.empty()) return id;
    o.t->put("QDB45B", padded(patient, 8));
    o.t->put("QDB45C", padded(type, 1));
    o.t->put("QDB45D", date);
    o.t->put("QDB45E", padded(time, 8));
    o.t->put("QDB45G", padded(provider, 8));
    // Commit comes before unlock, so that the row is complete before another station can take it.
    // Subject and link are not set here; they come with a later save.
    o.t->commit();
    o.t->unlock();
    return id;
}

std::optional<Entry> findEntry(platform::Session& s, std::string_view id) {
    // An id of another length is turned away before the table is opened.
    if (rtrimmed(id).size() != 8) return std::nullopt;
    Own o(s, "qdb450", 1);
    if (!o.t || !seekExact(*o.t, std::string(id), "QDB45A")) return std::nullopt;
    return readRow(*o.t);
}

std::vector<Entry> patientEntries(platform::Session& s, std::string_view patient) { return scope(s, 2, patient); }
std::vector<Entry> providerEntries(platform::Session& s, std::string_view provider) { return scope(s, 3, provider); }

std::optional<std::pair<Entry, Entry>> firstAndLast(platform::Session& s, std::string_view provider) {
    Own o(s, "qdb450", 3);
    if (!o.t) return std::nullopt;
    std::optional<Entry> first, last;
    const std::string key = padded(provider, 8);
    // Without a provider the walk starts at the top of order 3 and covers the whole table; with
    // one it starts at that provider's first row.
    bool found = provider.empty() ? (o.t->goTop(), !o.t->eof()) : o.t->seek(key);
    for (; found && !o.t->eof(); o.t->skip()) {
        if (!provider.empty() && o.t->str("QDB45G") != key) break;
        if (o.t->deleted()) continue;
        if (!first) first = readRow(*o.t);
        // Overwritten on each live row, so the value left at the end is the last one. Stepping
        // back from the end of the range would need its own handling of deleted rows. A single
        // live row is returned as both first and last.
        last = readRow(*o.t);
    }
    if (!first) return std::nullopt;
    return std::make_pair(*first, *last);
}

std::string checkEntryId(platform::Session& s, std::string_view id, std::string_view code) {
    // Length is tested first, so "R12" gets the LEN message. A nine-character id passes here but
    // is refused by findEntry and gets EOF.
    if (rtrimmed(id).size() < 8) return "Error Code: CTLDW236 MRSID=LEN : " + std::string(code);
    if (!findEntry(s, id)) return "Error Code: CTLDW236 MRSID=EOF : " + std::string(code);
    return {};
}

std::string readText(platform::Session& s, const std::string& folder, std::string_view id) {
    const auto p = textPath(s, folder, id);
    if (!p || !platform::isFile(*p)) return {};
    return platform::readFile(*p);
}

Write writeText(platform::Session& s, const std::string& folder, std::string_view id, std::string_view text) {
    const auto p = textPath(s, folder, id);
    if (!p) return Write::BadName;
    // The folder may not exist before the first text is saved; an existing one is left alone.
    std::filesystem::create_directories(p->parent_path());
    platform::writeFileAtomic(*p, text);
    return Write::Done;
}

bool liveLink(platform::Session& s, std::string_view invoice) {
    // Keeps blank and short links from opening the claim table at all.
    if (rtrimmed(invoice).size() != 10) return false;
    Own o(s, "qdb110", 1);
    if (!o.t || !seekExact(*o.t, std::string(invoice), "QDB11A")) return false;
    return o.t->str("QDB11B") != "L";
}

Write saveEntry(platform::Session& s, const std::string& folder, const Entry& e, std::string_view text) {
    // Checked before any table is opened, so an id that cannot name a file changes nothing.
    if (!textPath(s, folder, e.id)) return Write::BadName;
    // Settled before the entry's row is locked, so the claim table is not searched while others
    // wait for the row.
    const bool writeLink = rtrimmed(e.link).size() == 10 && liveLink(s, e.link);
    Own o(s, "qdb450", 1);
    if (!o.t) return Write::Locked;
    if (!seekExact(*o.t, padded(e.id, 8), "QDB45A")) return Write::NotFound;
    // The lock is tried for a short while. When it stays refused, netErr tells the session and
    // nothing has been written.
    if (!database::retryBriefly([&] { return o.t->rlock(); })) {
        s.netErr = true;
        return Write::Locked;
    }
    // The text first while the row is held: a text that cannot be written
    // leaves the fields as they were.
    const Write w = writeText(s, folder, e.id, text);
    if (w != Write::Done) {
        o.t->unlock();
        return w;
    }
    putFields(*o.t, e);
    // A link that is blank, short or to a canceled claim does not clear the stored one; QDB45I
    // just keeps its old value.
    if (writeLink) o.t->put("QDB45I", padded(e.link, 10));
    o.t->commit();
    o.t->unlock();
    return Write::Done;
}

std::string encounter(platform::Session& s, const std::string& folder, const Entry& e, std::string_view text,
                      const Date& billingDate) {
    if (!textPath(s, folder, e.id)) return {};
    // The entry's row is held first, so that a claim is never made for an
    // entry that cannot take its link.
    Own entry(s, "qdb450", 1);
    if (!entry.t || !seekExact(*entry.t, padded(e.id, 8), "QDB45A")) return {};
    if (!database::retryBriefly([&] { return entry.t->rlock(); })) {
        s.netErr = true;
        return {};
    }
    // From here on the row is held, so each early return below has to call this first.
    auto release = [&] { entry.t->unlock(); };
    std::string invoice = rtrimmed(e.link);
    // A live claim is reused, so calling this again for the same entry does not make a second one.
    // A blank or canceled link is replaced by a new claim.
    if (!liveLink(s, invoice)) {
        invoice.clear();
        {
            Own head(s, "qdb110", 1);
            // The id was cleared above, so a refused open leaves it empty as well. The test below
            // thus covers both failures, and head.t is not null after it.
            if (head.t) invoice = database::appendNewId(s, *head.t, database::table("qdb110"));
            if (invoice.empty()) {
                release();
                return {};
            }
            head.t->put("QDB11B", "A");
            head.t->put("QDB11C", Date::today());
            head.t->commit();
            head.t->unlock();
        }
        Own detail(s, "qdb120", 1);
        if (!detail.t || !detail.t->append()) {
            s.netErr = true;
            release();
            return {};
        }
        Table& d = *detail.t;
        d.put("QDB12A", invoice);
        d.put("QDB12B", Decimal(0, 0));
        // The patient is padded to eight so that the letter lands at index 8, where claimRows
        // reads it.
        d.put("QDB12C", padded(e.patient, 8) + "A");
        d.put("QDB12D", padded(e.provider, 8));
        d.put("QDB12F", Decimal(0, 2));
        d.put("QDB12G", billingDate);
        d.commit();
        d.unlock();
    }
    writeText(s, folder, e.id, text);
    // The type is written here, which saveEntry does not do.
    entry.t->put("QDB45C", padded(e.type, 1));
    putFields(*entry.t, e);
    entry.t->put("QDB45I", padded(invoice, 10));
    entry.t->commit();
    release();
    return invoice;
}

// ---- test results

std::vector<Result> results(platform::Session& s, std::string_view entryId) {
    std::vector<Result> out;
    // Three tables stay open together: seeking in tests or units must not move the position of the
    // result walk.
    Own r(s, "qdb490", 1);
    Own tests(s, "qdb620", 1);
    Own units(s, "qdb600", 1);
    if (!r.t) return out;
    const std::string key = padded(entryId, 8);
    for (bool found = r.t->seek(key); found && !r.t->eof(); r.t->skip()) {
        if (r.t->str("QDB49A") != key) break;
        if (r.t->deleted()) continue;
        Result x;
        x.test = r.t->trim("QDB49B");
        x.unit = r.t->trim("QDB49E");
        x.value = r.t->num("QDB49F");
        // A test or unit that is not on file does not drop the row. The flag stays false, and
        // resultRow prints an error in its place.
        if (tests.t && !x.test.empty() && seekExact(*tests.t, padded(x.test, 8), "QDB62A")) {
            x.testFound = true;
            x.testName = tests.t->trim("QDB62B");
        }
        if (units.t && !x.unit.empty() && seekExact(*units.t, padded(x.unit, 8), "QDB60A")) {
            x.unitFound = true;
            x.unitName = units.t->trim("QDB60B");
        }
        out.push_back(x);
    }
    return out;
}

bool addResult(platform::Session& s, std::string_view entryId, std::string_view test, const Date& date,
               std::string_view time) {
    std::string unit;
    {
        Own tests(s, "qdb620", 1);
        // An unknown test returns false without setting netErr; a refused append below does set
        // it. The caller can tell the two apart that way.
        if (!tests.t || rtrimmed(test).empty() || !seekExact(*tests.t, padded(test, 8), "QDB62A")) return false;
        // Copied before the block ends, since the table is gone after it. str keeps the stored
        // width, so the unit needs no padding when it is put.
        unit = tests.t->str("QDB62C");
    }
    Own r(s, "qdb490", 1);
    if (!r.t || !r.t->append()) {
        s.netErr = true;
        return false;
    }
    r.t->put("QDB49A", padded(entryId, 8));
    r.t->put("QDB49B", padded(test, 8));
    r.t->put("QDB49C", date);
    r.t->put("QDB49D", padded(time, 8));
    r.t->put("QDB49E", unit);
    r.t->put("QDB49F", Decimal(0, 9));
    r.t->commit();
    r.t->unlock();
    return true;
}

std::string resultRow(const Result& r) {
    if (!r.testFound) return "Error " + r.test;
    // The result as a number: exact, without trailing zeros of the stored
    // nine decimals.
    std::string v = r.value.str();
    // Zeros are stripped just when there is a decimal point, or "100" would shrink to "1".
    // "5.250000000" becomes "5.25", and "3.000000000" loses its zeros and then the point to become
    // "3".
    if (v.find('.') != std::string::npos) {
        while (!v.empty() && v.back() == '0') v.pop_back();
        if (!v.empty() && v.back() == '.') v.pop_back();
    }
    // Puts the value at column 32 and the unit at column 54.
    return platform::padTo(padded(r.testName, 32) + v, 54) + (r.unitFound ? r.unitName : "Error");
}

// ---- printouts

std::vector<std::string> wrapText(std::string_view text, size_t width) {
    std::vector<std::string> out;
    std::string line;
    size_t i = 0;
    // True while `line` holds characters not yet put out. It keeps a text that ends in CR LF, or
    // exactly at the width, from gaining an empty last line.
    bool pending = false;
    while (i < text.size()) {
        // CR counts as a line end just when LF follows; alone it is an ordinary character.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out.push_back(line);
            line.clear();
            pending = false;
            i += 2;
            continue;
        }
        line += text[i++];
        pending = true;
        // With width 3, "abcd" gives "abc" and "d". "abc" followed by CR LF and "d" gives "abc",
        // an empty line and "d", because the full line was already put out when CR LF arrives.
        if (line.size() == width) {
            out.push_back(line);
            line.clear();
            pending = false;
        }
    }
    if (pending) out.push_back(line);
    return out;
}

// Makes times comparable as numbers: "14:05:30" gives 14 x 10000 + 5 x 100 + 30 = 140530. A pair
// that is missing or not two digits counts as 0, so "14:05" gives 140500 and an empty text 0. The
// separators are not looked at.
int timeValue(std::string_view t) {
    auto two = [&](size_t at) {
        if (t.size() < at + 2) return 0;
        const char a = t[at], b = t[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
        return (a - '0') * 10 + (b - '0');
    };
    return two(0) * 10000 + two(3) * 100 + two(6);
}

bool inRange(const Entry& e, const Date& startDate, std::string_view startTime, const Date& endDate,
             std::string_view endTime) {
    const int t = timeValue(e.time);
    // The times count on the boundary days alone, and both ends are inclusive. With a start at
    // 08:00:00, an entry at 07:30:00 is left out on the start date but kept on the next day.
    const bool afterStart = e.date > startDate || (e.date == startDate && t >= timeValue(startTime));
    const bool beforeEnd = e.date < endDate || (e.date == endDate && t <= timeValue(endTime));
    return afterStart && beforeEnd;
}

bool passesFilter(const Entry& e, std::string_view filter) {
    // The filter letters run one ahead of the type letters, because "A" stands for all. Any letter
    // not tested here lets each type through, D and E included.
    if (filter == "B") return e.type == "A";
    if (filter == "C") return e.type == "B";
    if (filter == "D") return e.type == "C";
    return true;
}

namespace {

PrintedPage entryHead(const Entry& e, const EntryHead& h, const Date& today, int page) {
    char num[16];
    std::snprintf(num, sizeof num, "%3d", page);
    PrintedPage p = {
        {0, 0, "Medical Record Entry"},
        {1, 0, "         Record Type :" + h.typeText},
        {2, 0, "        Patient Name :" + h.patientName},
        {3, 0, "           System ID :" + h.systemId},
        {4, 0, "        Alternate ID :" + h.alternateId},
        {6, 26, "Subject : " + e.subject},
        {0, 60, std::string("      Page :") + num},
        {1, 60, "   Entry # : " + e.id},
        {2, 60, "Entry Date : " + e.date.dtoc(true)},
        {3, 60, "Entry Time : " + rtrimmed(e.time)},
        {4, 60, "Print Date : " + today.dtoc(true)},
    };
    // Head lines stand one half row apart and would overlap in a full-height font.
    for (PrintedLine& l : p) l.half = true;
    return p;
}

}  // namespace

std::vector<PrintedPage> entryPages(const Entry& e, const EntryHead& head, std::string_view text, const Date& today) {
    std::vector<PrintedPage> pages;
    pages.push_back(entryHead(e, head, today, 1));
    // Counts whole rows, doubled when placed. Row 5 is half row 10, clear of the head, whose
    // lowest line is the subject at half row 6.
    int row = 5;
    for (const std::string& line : wrapText(text, 72)) {
        // Tested before a line is placed, so rows 5 to 56 hold 52 lines and a text of exactly 52
        // stays on one page. The 53rd finds row 57, closes the page and starts the next. An empty
        // text still gives one page with head and end line.
        if (row > 56) {
            pages.back().push_back({60 * 2, 30, "Continued on next page."});
            pages.push_back(entryHead(e, head, today, static_cast<int>(pages.size()) + 1));
            row = 5;
        }
        pages.back().push_back({row * 2, 0, line});
        ++row;
    }
    pages.back().push_back({60 * 2, 30, "End of record entry."});
    return pages;
}

namespace {

// Lays body lines out below a repeated page head: `step` is the line's
// height in half rows. After row 56 a page ends with `rule` at row 59 (when
// set) and "Continued on next page." at row 60.
class Pager {
public:
    Pager(std::function<PrintedPage(int)> head, int firstRow, bool rule)
        : head_(std::move(head)), first_(firstRow), rule_(rule) {
        // Opens page 1 at once, so that line and finish can count on pages_ not being empty.
        newPage();
    }
    void line(int col, std::string text, int step = 2) {
        const bool half = step == 1;
        // The break comes with the line that no longer fits, not after the last that did, so no
        // page is started without a line to put on it.
        if (half_ > 56 * 2) {
            if (rule_) pages_.back().push_back({59 * 2, 0, std::string(78, '=')});
            pages_.back().push_back({60 * 2, rule_ ? 0 : 30, "Continued on next page."});
            newPage();
        }
        pages_.back().push_back({half_, col, std::move(text), half});
        half_ += step;
    }
    void evenRow() {
        // An odd number of half-height lines ends in the middle of a row; this moves to the next
        // whole row before full-height lines follow.
        if (half_ % 2) ++half_;
    }
    // Needs no page check: the last line starts at half row 112 at most, so the rule falls at 114
    // or above and the end text at 116. The pages are moved out, so the Pager must not be used
    // afterwards.
    std::vector<PrintedPage> finish(const std::string& endText) {
        if (half_ % 2) ++half_;
        pages_.back().push_back({half_, 0, std::string(78, '=')});
        pages_.back().push_back({half_ + 2, 0, endText});
        return std::move(pages_);
    }

private:
    void newPage() {
        pages_.push_back(head_(static_cast<int>(pages_.size()) + 1));
        half_ = first_ * 2;
    }
    std::function<PrintedPage(int)> head_;
    int first_;
    bool rule_;
    // The next free half row of the current page.
    int half_ = 0;
    std::vector<PrintedPage> pages_;
};

std::string page3(int n) {
    std::string t = std::to_string(n);
    return t.size() < 3 ? std::string(3 - t.size(), ' ') + t : t;
}

std::string filterText(std::string_view filter) {
    const codes::CodeTable* t = codes::codeTable(44);
    const std::string text = t ? codes::codeText(*t, filter) : std::string();
    // An unknown letter shows the text of "A", in line with passesFilter, which lets everything
    // through for such a letter.
    return text.empty() && t ? codes::codeText(*t, "A") : text;
}

// The first code row of an invoice's diagnoses or procedures with its
// description.
std::string firstCode(platform::Session& s, const char* table, const char* keyField, const char* codeField,
                      const char* codeTable, std::string_view invoice) {
    Own rows(s, table, 1);
    if (!rows.t) return {};
    const std::string key = padded(invoice, 10);
    for (bool f = rows.t->seek(key); f && !rows.t->eof(); rows.t->skip()) {
        if (rows.t->str(keyField).compare(0, key.size(), key) != 0) return {};
        // Deleted rows are passed over, so this is the first live row of the invoice. The result
        // is empty just when there is none: a code without a description still comes back.
        if (rows.t->deleted()) continue;
        const std::string code = rows.t->trim(codeField);
        std::string desc;
        Own codes(s, codeTable, 1);
        // Relies on the code tables having the code as their first field and the description as
        // their second.
        if (codes.t && !code.empty() && seekExact(*codes.t, code, codes.t->fields()[0].name)) desc = codes.t->trim(codes.t->fields()[1].name);
        return code + " " + desc;
    }
    return {};
}

// One entry of the listing or the rounds report: its lines at column 30,
// the text and the separator.
void entryBlock(platform::Session& s, const std::string& folder, const Entry& e, Pager& p) {
    // The block opens with lines of half height, so an entry without a link takes two of them plus
    // an empty one.
    p.line(30, "Entry Date:" + e.date.dtoc(true) + "  Entry Time:" + rtrimmed(e.time) + "  Record ID:" + e.id, 1);
    p.line(30, "    Type:" + typeText(e.type) + "       Subject:" + e.subject, 1);
    if (!rtrimmed(e.link).empty()) {
        p.line(30, "    Encounter #:" + e.link, 1);
        const std::string dx = firstCode(s, "qdb130", "QDB13A", "QDB13B", "qdb080", e.link);
        if (!dx.empty()) p.line(30, "Primary Diagnosis:" + dx, 1);
        const std::string px = firstCode(s, "qdb140", "QDB14A", "QDB14B", "qdb090", e.link);
        if (!px.empty()) p.line(30, "Primary Procedure:" + px, 1);
    }
    p.line(0, "", 1);
    // Three half-height lines from half row 18 end at 21; this moves on to 22 before the
    // full-height text begins.
    p.evenRow();
    for (const std::string& l : wrapText(readText(s, folder, e.id), 72)) p.line(0, l);
    p.line(0, std::string(30, ' ') + std::string(48, '-'));
}

struct PersonRow {
    bool found = false;
    std::string first, mi, last, alternate;
};
PersonRow personRow(platform::Session& s, std::string_view id) {
    PersonRow r;
    Own o(s, "qdb040", 1);
    // A blank id is refused first, since padded it would be a key of eight blanks.
    if (!o.t || rtrimmed(id).empty() || !seekExact(*o.t, padded(id, 8), "QDB04A")) return r;
    r.found = true;
    r.first = o.t->trim("QDB04B");
    r.mi = o.t->trim("QDB04C");
    r.last = o.t->trim("QDB04D");
    r.alternate = o.t->trim("QDB04Q");
    return r;
}

}  // namespace

std::string providerLine(platform::Session& s, std::string_view provider) {
    Own o(s, "qdb010", 1);
    if (!o.t || rtrimmed(provider).empty() || !seekExact(*o.t, padded(provider, 8), "QDB01A")) return "Provider Not On File";
    const std::string first = o.t->trim("QDB01S");
    return (first.empty() ? std::string() : first.substr(0, 1)) + "." + o.t->trim("QDB01B") + " " + o.t->trim("QDB01R");
}

std::vector<PrintedPage> listingPages(platform::Session& s, const std::string& folder, std::string_view patient,
                                      std::string_view provider, const ListingRange& r, const Date& today,
                                      std::string_view printTime) {
    const PersonRow pr = personRow(s, patient);
    const std::string prov = providerLine(s, provider);
    const std::string name = personName(s, patient);
    // Captures by reference, which holds because the Pager that calls it lives and ends in this
    // same function.
    auto head = [&](int page) -> PrintedPage {
        return {{0, 30, "Patient Medical Record Listing"},
                {2, 0, "Include Record Types :" + filterText(r.filter)},
                {4, 0, "Provider :" + prov},
                {6, 0, "Start Date :" + r.startDate.dtoc(true) + " Time : " + r.startTime},
                {8, 0, "  End Date :" + r.endDate.dtoc(true) + " Time : " + r.endTime},
                {10, 0, "Patient Name :" + name},
                {12, 0, "   System ID :" + rtrimmed(patient)},
                {14, 0, "Alternate ID :" + pr.alternate},
                {2, 65, "      Page :" + page3(page)},
                {4, 65, "Print Time : " + std::string(printTime)},
                {6, 65, "Print Date : " + today.dtoc(true)},
                {16, 0, std::string(78, '=')}};
    };
    // The head's rule is at half row 16, so the body starts one row below it, at row 9 or half row
    // 18.
    Pager p(head, 9, true);
    for (const Entry& e : patientEntries(s, patient))
        if (passesFilter(e, r.filter) && inRange(e, r.startDate, r.startTime, r.endDate, r.endTime))
            entryBlock(s, folder, e, p);
    return p.finish("End of Patient Medical Listing");
}

std::vector<PrintedPage> roundsPages(platform::Session& s, const std::string& folder, std::string_view provider,
                                     const ListingRange& r, const Date& today, std::string_view printTime) {
    const std::string prov = providerLine(s, provider);
    auto head = [&](int page) -> PrintedPage {
        return {{0, 0, "Provider Rounds Report"},
                {2, 0, "Include Record Types :" + filterText(r.filter)},
                {4, 0, "Provider :" + prov},
                {6, 0, "Start Date :" + r.startDate.dtoc(true) + " Time : " + r.startTime},
                {8, 0, "  End Date :" + r.endDate.dtoc(true) + " Time : " + r.endTime},
                {2, 62, "      Page :" + page3(page)},
                {4, 62, "Print Time : " + std::string(printTime)},
                {6, 62, "Print Date : " + today.dtoc(true)},
                {10, 0, std::string(78, '=')}};
    };
    // This head is shorter: its rule is at half row 10, so the body starts at row 6.
    Pager p(head, 6, true);
    bool any = false;
    // Order 3 from the provider and the start date; the walk ends after the
    // end date.
    for (const Entry& e : providerEntries(s, provider)) {
        if (e.date > r.endDate) break;
        if (!passesFilter(e, r.filter) || !inRange(e, r.startDate, r.startTime, r.endDate, r.endTime)) continue;
        any = true;
        // A patient who is not on file does not hide the entry: it is printed under an error line
        // with the id.
        const PersonRow pr = personRow(s, e.patient);
        if (pr.found)
            p.line(0, "Patient ID:" + e.patient + "  Alt ID:" + pr.alternate + "  Patient Name:" + pr.last + ", " +
                          pr.first + (pr.mi.empty() ? std::string() : " " + pr.mi + "."));
        else
            p.line(0, "Error Patient ID:" + e.patient);
        entryBlock(s, folder, e, p);
    }
    if (!any) p.line(0, "No Records fit selection criteria.");
    return p.finish("End of Provider Rounds Report.");
}

std::vector<std::string> pageText(const PrintedPage& p) {
    // Keyed by half row, so lines given in any order come out from top to bottom. Half rows
    // without a line are left out, not shown as empty ones.
    std::map<int, std::string> rows;
    for (const PrintedLine& l : p) {
        std::string& r = rows[l.halfRow];
        // Filling up to the column first also keeps the subtraction below from going under zero.
        // "ab" with "xy" at column 4 becomes "ab  xy".
        if (r.size() < static_cast<size_t>(l.col)) r.resize(static_cast<size_t>(l.col), ' ');
        r.replace(static_cast<size_t>(l.col), std::min(l.text.size(), r.size() - static_cast<size_t>(l.col)), l.text);
    }
    std::vector<std::string> out;
    for (auto& [k, v] : rows) out.push_back(v);
    return out;
}

std::string alternateId(platform::Session& s, std::string_view id) { return personRow(s, id).alternate; }

std::string personName(platform::Session& s, std::string_view id) {
    Own o(s, "qdb040", 1);
    if (!o.t || !seekExact(*o.t, padded(id, 8), "QDB04A")) return {};
    std::string name = o.t->trim("QDB04B");
    const std::string mi = o.t->trim("QDB04C");
    if (!mi.empty()) name += " " + mi;
    return name + " " + o.t->trim("QDB04D");
}

}  // namespace zq::records
