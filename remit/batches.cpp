/*
 * Creates, finds and lists remittance batches, shows their postings and builds the printed batch
 * listing. The table functions open what they need through WorkAreas on the shared session, copy
 * the fields into plain rows and close the areas again. A table that cannot be opened gives an
 * empty or substitute result, with the session's netErr cleared so that the failure does not
 * linger for later calls. The line functions turn those rows into fixed columns and touch no
 * table.
 */
#include "remit/batches.hpp"

#include <algorithm>

#include "database/ids.hpp"
#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "platform/values.hpp"

namespace zq::remit {

using platform::padded;
using platform::trimmed;

namespace {

// Pads to at least `n` characters (never cuts).
std::string atLeast(std::string s, size_t n) {
    // A longer string passes through whole, so an overlong column pushes the later ones to the
    // right.
    if (s.size() < n) s.resize(n, ' ');
    return s;
}

// Places `text` at `col` of `line` (widened as needed).
void put(std::string& line, size_t col, std::string_view text) {
    // Widening comes first because std::string::replace throws when the position lies beyond the
    // end. The text then overwrites what stood in those columns; nothing is shifted.
    if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
    line.replace(col, text.size(), text);
}

}  // namespace

// Shortens an id for display by dropping the zeros after its two-letter prefix: AB000012 becomes
// AB-12. The scan stops before the last character, so AB000000 still shows AB-0. An id of two
// characters or fewer just gets the dash.
std::string twoLetterId(std::string_view id) {
    const std::string t = trimmed(id);
    if (t.size() <= 2) return t + "-";
    size_t i = 2;
    while (i + 1 < t.size() && t[i] == '0') ++i;
    return t.substr(0, 2) + "-" + t.substr(i);
}

// Three stored codes share the text "Pending", so the status cannot be recovered from it; an
// unknown code gives an empty string.
std::string remitStatusText(std::string_view status) {
    if (status == "A") return "Open";
    if (status == "B" || status == "C" || status == "D") return "Pending";
    if (status == "E") return "Complete";
    if (status == "F") return "Void";
    if (status == "G") return "Closed";
    return "";
}

// Returns a name in every case: when the table does not open or the carrier is not found, the text
// "ISID Error" with the id stands in for it.
std::string carrierName(platform::Session& s, std::string_view carrier) {
    platform::WorkAreas areas(s);
    areas.select(1);
    std::string name = "ISID Error " + trimmed(carrier);
    if (database::QDBF1001(areas)) {
        platform::Table& t = areas.current();
        // The field is compared again after the seek because a seek can stop on a longer key that
        // begins with the one sought. An empty id is refused beforehand for the same reason.
        if (!trimmed(carrier).empty() && t.seek(trimmed(carrier)) && !t.eof() && t.trim("QDB10A") == trimmed(carrier))
            name = t.trim("QDB10B");
    }
    s.netErr = false;
    areas.closeAll();
    return name;
}

std::vector<BatchRow> remitBatchRows(platform::Session& s) {
    std::vector<BatchRow> rows;
    {
        platform::WorkAreas areas(s);
        areas.select(1);
        if (!database::QDBF1901(areas)) {
            s.netErr = false;
            return rows;
        }
        platform::Table& t = areas.current();
        for (t.goTop(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            // The carrier id travels in the name field until the loop further down replaces it
            // with the real name.
            rows.push_back({t.trim("QDB19I"), t.trim("QDB19A"), t.trim("QDB19D"), t.trim("QDB19K")});
        }
        areas.closeAll();
    }
    // Runs after the block above has closed its areas, since carrierName selects area 1 of the
    // same session for its own table.
    for (BatchRow& r : rows) r.carrierName = carrierName(s, r.carrierName);
    // Batches of the same carrier keep their table order; substitute names sort among the real
    // ones under "ISID Error".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BatchRow& a, const BatchRow& b) { return a.carrierName < b.carrierName; });
    return rows;
}

std::string batchListLine(const BatchRow& r) {
    const std::string kind = r.kind == "A" ? "Manual" : r.kind == "B" ? "X12" : "error";
    // The columns start at 0, 12, 20 and 27: for example AB-12, then Open at 12, X12 at 20 and the
    // carrier name at 27.
    std::string line = atLeast(twoLetterId(r.batch), 12) + remitStatusText(r.status);
    line = atLeast(line, 20) + kind;
    return atLeast(line, 27) + r.carrierName;
}

// Appends an open batch and returns its new id, or an empty string when the table does not open or
// no id could be obtained.
std::string createRemitBatch(platform::Session& s, std::string_view owner, std::string_view carrier,
                             std::string_view fileSource) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1901(areas)) {
        s.netErr = false;
        return {};
    }
    platform::Table& t = areas.current();
    const std::string id = database::appendNewId(s, t, database::table("qdb190"));
    if (id.empty()) {
        s.netErr = false;
        areas.closeAll();
        return {};
    }
    t.put("QDB19D", "A");
    t.put("QDB19E", platform::Date::today());
    t.put("QDB19H", owner);
    t.put("QDB19I", carrier);
    // Kind B is the one batchListLine shows as X12, and status A above is shown as "Open".
    t.put("QDB19K", "B");
    t.put("QDB19L", fileSource);
    // Written out before the lock is released, so that another user does not get at a half-filled
    // row.
    t.commit();
    t.unlock();
    areas.closeAll();
    return id;
}

std::optional<BatchHeader> remitBatch(platform::Session& s, std::string_view batch) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1901(areas)) {
        s.netErr = false;
        return std::nullopt;
    }
    platform::Table& t = areas.current();
    if (trimmed(batch).empty() || !t.seek(trimmed(batch)) || t.eof() || t.trim("QDB19A") != trimmed(batch))
        return std::nullopt;
    // The fourth field, the carrier name, stays empty until the batch table is closed and
    // carrierName can use the work area.
    BatchHeader h{t.trim("QDB19A"), t.trim("QDB19D"), t.trim("QDB19I"), "", t.trim("QDB19L"), t.trim("QDB19H")};
    areas.closeAll();
    h.carrierName = carrierName(s, h.carrier);
    return h;
}

bool redirectBatchSource(platform::Session& s, std::string_view batch, std::string_view archiveId) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1901(areas)) {
        s.netErr = false;
        return false;
    }
    platform::Table& t = areas.current();
    bool ok = false;
    // The row lock is tried again for a short while; if it is not obtained, or the batch is not
    // found, nothing is written and the result is false.
    if (t.seek(batch) && !t.eof() && database::retryBriefly([&] { return t.rlock(); })) {
        t.put("QDB19L", archiveId);
        t.commit();
        t.unlock();
        ok = true;
    }
    s.netErr = false;
    areas.closeAll();
    return ok;
}

std::vector<std::pair<std::string, std::string>> carrierRows(platform::Session& s, bool byName) {
    std::vector<std::pair<std::string, std::string>> rows;
    platform::WorkAreas areas(s);
    areas.select(1);
    // The two openers differ in the order they give, and the rows are returned in that order
    // without sorting here.
    if (!(byName ? database::QDBF1002(areas) : database::QDBF1001(areas))) {
        s.netErr = false;
        return rows;
    }
    platform::Table& t = areas.current();
    for (t.goTop(); !t.eof(); t.skip())
        if (!t.deleted()) rows.emplace_back(t.trim("QDB10A"), t.trim("QDB10B"));
    areas.closeAll();
    return rows;
}

std::vector<PostingRow> postingRows(platform::Session& s, std::string_view batch) {
    std::vector<PostingRow> rows;
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF2302(areas)) {
        s.netErr = false;
        return rows;
    }
    platform::Table& lines = areas.current();
    areas.select(2);
    // The person table is optional: without it the postings are still listed, with "PERSID Error"
    // and the id as the name.
    const bool persons = database::QDBF0401(areas);
    s.netErr = false;
    platform::Table* p = persons ? &areas.current() : nullptr;
    const std::string b = trimmed(batch);
    // QDB23E holds the batch in its first 12 characters and the person in the next 8. The seek
    // finds the first line of the batch and the loop ends where the prefix changes, so the trimmed
    // batch id must itself be 12 characters long to match.
    if (!b.empty() && lines.seek(b))
        for (; !lines.eof() && lines.str("QDB23E").substr(0, 12) == b; lines.skip()) {
            if (lines.deleted()) continue;
            const std::string person = trimmed(lines.str("QDB23E").substr(12, 8));
            std::string name = "PERSID Error " + person;
            if (p && p->seek(person) && !p->eof() && p->trim("QDB04A") == person)
                name = p->trim("QDB04B").substr(0, 1) + ". " + p->trim("QDB04D");
            rows.push_back({name, person});
        }
    areas.closeAll();
    std::stable_sort(rows.begin(), rows.end(), [](const PostingRow& a, const PostingRow& b) { return a.name < b.name; });
    return rows;
}

std::string postingLine(const PostingRow& r) { return atLeast(database::displayId(r.person), 10) + r.name; }

// Collects the rows while the tables are open, then lays them out on pages of 66 lines. A batch
// without lines, or a line table that does not open, still gives one page with heading and footer.
std::vector<Page> listingPages(platform::Session& s, std::string_view batch, std::string_view date,
                               std::string_view time) {
    // The rows first (index 2 order), then the pages.
    std::vector<std::string> rows;
    {
        platform::WorkAreas areas(s);
        areas.select(1);
        const bool ok = database::QDBF2302(areas);
        s.netErr = false;
        if (ok) {
            platform::Table& lines = areas.current();
            areas.select(2);
            platform::Table* inv = database::QDBF1201(areas) ? &areas.current() : nullptr;
            areas.select(3);
            platform::Table* per = database::QDBF0401(areas) ? &areas.current() : nullptr;
            s.netErr = false;
            const std::string b = trimmed(batch);
            if (!b.empty() && lines.seek(b))
                for (; !lines.eof() && lines.str("QDB23E").substr(0, 12) == b; lines.skip()) {
                    if (lines.deleted()) continue;
                    const std::string invoice = lines.str("QDB23A").substr(0, 10);
                    std::string person;
                    // The person is reached through the invoice: the posting line gives the
                    // invoice number, and the first 8 characters of its QDB12C give the person id.
                    // If either lookup fails the line is still printed, with "Not on File" in
                    // place of the name.
                    if (inv && inv->seek(invoice) && !inv->eof() && inv->str("QDB12A") == invoice)
                        person = inv->str("QDB12C").substr(0, 8);
                    std::string who = " ** Not on File in Database";
                    if (per && !trimmed(person).empty() && per->seek(person) && !per->eof() &&
                        per->str("QDB04A") == person)
                        who = per->trim("QDB04D") + ", " + per->trim("QDB04B");
                    // Invoice, person id and name take the first 50 columns, with the name from
                    // column 20; the three amounts follow with two decimals.
                    std::string line = padded(invoice + " " + padded(person, 8) + " " + who, 50);
                    for (const char* f : {"QDB23F", "QDB23G", "QDB23H"}) line += lines.num(f).str(15, 2);
                    rows.push_back(line);
                }
            areas.closeAll();
        }
    }
    std::vector<Page> pages;
    auto newPage = [&] {
        Page p(66);
        p[0] = "Remittance Batch Listing";
        char num[8];
        // The page is not yet in the vector, so its number is the current count plus one.
        std::snprintf(num, sizeof num, "%3d", static_cast<int>(pages.size() + 1));
        put(p[1], 52, "      Page :" + std::string(num));
        put(p[2], 0, "  Batch : " + std::string(batch));
        put(p[2], 52, "Print Time : " + std::string(time));
        put(p[3], 0, "Carrier : ");
        put(p[3], 52, "Print Date : " + std::string(date));
        p[5] = std::string(80, '=');
        pages.push_back(std::move(p));
    };
    // Called before the loop so that pages.back() is valid even when there are no rows.
    newPage();
    size_t line = 7;
    for (const std::string& r : rows) {
        if (line >= 54) {
            newPage();
            line = 7;
        }
        pages.back()[line++] = r;
    }
    pages.back()[55] = std::string(80, '=');
    put(pages.back()[56], 50, "End of X12 835 File Printing.");
    return pages;
}

}  // namespace zq::remit
