/*
 * Maintains clearing services and what hangs on them: contract, linked carriers, text rows and
 * batches. Nothing is kept in memory between calls; the tables hold the state, and rows are found
 * by fixed-width keys whose parts are padded with blanks. A carrier's link is stored in the
 * carrier row alone, so linking, unlinking and listing all work on qdb100. Where a group of rows
 * is to be changed, a scan first collects their ids or record numbers and the writes follow, so
 * that moving the record pointer or changing a key does not disturb the scan.
 */
#include "claims/clearing.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "claims/batch.hpp"
#include "claims/tables.hpp"
#include "database/openers.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::claims {

using platform::Date;
using platform::Table;

std::string addClearingService(platform::Session& s) {
    Tables db(s, false);
    Table& t = db.get("qdb500");
    const std::string id = db.appendId(t, database::table("qdb500"));
    // Without an id there is no new row to fill, so the letters below must not be written.
    if (id.empty()) return {};
    t.put("QDB50J", "B");
    t.put("QDB50K", "C");
    t.put("QDB50L", "E");
    t.put("QDB50N", "A");
    t.put("QDB50O", "A");
    t.commit();
    return id;
}

namespace {

// Pairs each column with its member so that reading and saving share one list. A column added here
// is both loaded and stored; QDB50A is the exception, as the save skips it.
constexpr std::array<std::pair<const char*, std::string ClearingService::*>, 8> kServiceFields = {{
    {"QDB50A", &ClearingService::id},
    {"QDB50B", &ClearingService::name},
    {"QDB50C", &ClearingService::address1},
    {"QDB50D", &ClearingService::address2},
    {"QDB50E", &ClearingService::city},
    {"QDB50F", &ClearingService::state},
    {"QDB50G", &ClearingService::zip},
    {"QDB50I", &ClearingService::phone},
}};

}  // namespace

// `out` is left untouched when the service is not found.
bool readClearingService(platform::Session& s, std::string_view id, ClearingService& out) {
    Tables db(s, false);
    Table& t = db.get("qdb500");
    if (!findExact(t, "QDB50A", id)) return false;
    for (const auto& [field, member] : kServiceFields) out.*member = t.trim(field);
    return true;
}

bool saveClearingService(platform::Session& s, const ClearingService& c) {
    Tables db(s, false);
    Table& t = db.get("qdb500");
    // The lock is tried only after the row is found, because it applies to the current record.
    if (!findExact(t, "QDB50A", c.id) || !db.lock(t)) return false;
    // The id is the key the row was just found by, so it is not rewritten.
    for (const auto& [field, member] : kServiceFields)
        if (std::string_view(field) != "QDB50A") t.put(field, c.*member);
    t.commit();
    return true;
}

bool deleteClearingService(platform::Session& s, std::string_view id) {
    // The contract is found by prefix below, so a shorter id could match the contract of another
    // service. Only a full 8-character id goes on.
    if (trimmed(id).size() != 8) return false;
    {
        // Both tables are packed: they are taken for exclusive use first, and
        // when another user has either open nothing is deleted.
        platform::WorkAreas areas(s);
        // The exclusive opens may fail in normal use; the session's error flag is put back so that
        // the attempt leaves no trace in it.
        const bool wasErr = s.netErr;
        areas.select(1);
        const bool services =
            database::openTable(areas, database::table("qdb500"), 1, platform::OpenMode{false, false});
        areas.select(2);
        const bool contracts =
            services && database::openTable(areas, database::table("qdb020"), 1, platform::OpenMode{false, false});
        s.netErr = wasErr;
        if (!services || !contracts) return false;
        Table& t = *areas.area(1);
        // The service is looked up before anything is deleted, so an unknown id leaves the
        // contract alone too.
        if (!findExact(t, "QDB50A", id)) return false;
        t.del();
        Table& c = *areas.area(2);
        if (findPrefix(c, "QDB02A", trimmed(id))) c.del();
        t.pack();
        c.pack();
        areas.closeAll();
    }
    // Runs after the exclusive areas are closed. linkedCarriers returns a finished list, so
    // emptying QDB10Q, the field it searches by, cannot make the loop miss a carrier.
    for (const CarrierRow& c : linkedCarriers(s, id)) unlinkCarrier(s, c.id);
    return true;
}

bool serviceContract(platform::Session& s, std::string_view id) {
    if (trimmed(id).size() != 8) return false;
    Tables db(s, false);
    Table& c = db.get("qdb020");
    // 8 characters of service id plus the 8 of "I0000000" give the 16-character key that CTL18205
    // builds for work sent through a clearing service.
    const std::string key = padded(id, 8) + "I0000000";
    // An existing contract is kept as it is; the starting letters go only into a new row.
    if (findExact(c, "QDB02A", key)) return true;
    if (!db.append(c)) return false;
    c.put("QDB02A", key);
    // "A" in QDB02D makes CTL18205 keep the code the carrier gave. The "E" in QDB02I counts only
    // once QDB02D is "D" to "Z"; it then sets the first letter to "I".
    for (const char* f : {"QDB02C", "QDB02D", "QDB02F", "QDB02G", "QDB02H", "QDB02V"}) c.put(f, "A");
    c.put("QDB02I", "E");
    c.commit();
    return true;
}

std::vector<CarrierRow> allCarriers(platform::Session& s) {
    Tables db(s, false);
    std::vector<CarrierRow> out;
    Table& t = db.get("qdb100");
    for (t.goTop(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        out.push_back({t.trim("QDB10A"), t.trim("QDB10B"), t.trim("QDB10Q")});
    }
    return out;
}

std::vector<CarrierRow> linkedCarriers(platform::Session& s, std::string_view service) {
    std::vector<CarrierRow> out;
    if (!given(service)) return out;
    Tables db(s, false);
    // The third index serves the search by service, so the rows are sorted by carrier id
    // afterwards.
    scanPrefix(db.get("qdb100", 3), "QDB10Q", padded(service, 8), [&](Table& t) {
        out.push_back({t.trim("QDB10A"), t.trim("QDB10B"), t.trim("QDB10Q")});
        return true;
    });
    std::sort(out.begin(), out.end(), [](const CarrierRow& a, const CarrierRow& b) { return a.id < b.id; });
    return out;
}

LinkResult linkCarrier(platform::Session& s, std::string_view service, std::string_view carrier) {
    Tables db(s, false);
    Table& t = db.get("qdb100");
    if (!findExact(t, "QDB10A", carrier)) return LinkResult::Missing;
    // Tested before the lock, so a carrier that has a service is reported as assigned even while
    // another user holds its row.
    if (!t.trim("QDB10Q").empty()) return LinkResult::AlreadyAssigned;
    if (!db.lock(t)) return LinkResult::Locked;
    t.put("QDB10Q", trimmed(service));
    t.commit();
    return LinkResult::Linked;
}

bool unlinkCarrier(platform::Session& s, std::string_view carrier) {
    Tables db(s, false);
    Table& t = db.get("qdb100");
    // Also false for a carrier not on file. A carrier without a service is written again and gives
    // true.
    if (!findExact(t, "QDB10A", carrier) || !db.lock(t)) return false;
    t.put("QDB10Q", "");
    t.commit();
    return true;
}

// ---------------------------------------------------------------- text rows

std::string textKey(std::string_view id, char kind) { return padded(id, 16) + kind; }

namespace {

// Right-aligned in four characters, so that text order is number order: 7 gives "   7" and sorts
// before "  12".
std::string lineNumber(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%4d", n % 10000);
    return b;
}

}  // namespace

std::vector<std::string> readTextRows(platform::Session& s, std::string_view key) {
    std::vector<std::string> out;
    Tables db(s, false);
    // `key` must have its full width, as textKey builds it (16 + 1), because the line number is
    // read right behind it. Blank lines come back as empty strings, which keeps later lines in
    // place.
    scanPrefix(db.get("qdb360"), "QDB36A", key, [&](Table& t) {
        const std::string k = t.str("QDB36A");
        if (k.substr(key.size(), 4) == "9999") return false;
        out.push_back(t.trim("QDB36B"));
        return true;
    });
    return out;
}

void writeTextRows(platform::Session& s, std::string_view key, const std::vector<std::string>& lines) {
    Tables db(s, false);
    Table& t = db.get("qdb360");
    const int n = static_cast<int>(lines.size());
    for (int i = 1; i <= n; ++i) {
        const std::string k = std::string(key) + lineNumber(i);
        const bool found = findExact(t, "QDB36A", k);
        // An existing row needs its lock, a new one a successful append. When that is refused the
        // line is skipped and the others are still written.
        if (found ? !db.lock(t) : !db.append(t)) continue;
        t.put("QDB36A", k);
        t.put("QDB36B", lines[static_cast<size_t>(i) - 1]);
        t.commit();
    }
    // Rows after the last line up to the end row go.
    std::vector<uint32_t> extra;
    bool end = false;
    // With 3 lines over 5 stored ones, rows 4 and 5 are collected. An empty list collects every
    // numbered row above 0, while the end row stays.
    scanPrefix(t, "QDB36A", key, [&](Table& x) {
        const std::string num = x.str("QDB36A").substr(key.size(), 4);
        if (num == "9999") end = true;
        else if (std::atoi(num.c_str()) > n) extra.push_back(x.recno());
        return true;
    });
    for (uint32_t r : extra) {
        t.go(r);
        if (!db.lock(t)) continue;
        t.del();
        t.commit();
    }
    // The end row is added only when the scan did not meet one, so repeated saves do not pile up
    // end rows.
    if (!end && db.append(t)) {
        t.put("QDB36A", std::string(key) + "9999");
        t.commit();
    }
}

// ---------------------------------------------------------------- batches

std::vector<ServiceBatch> serviceBatches(platform::Session& s, std::string_view service) {
    std::vector<ServiceBatch> out;
    if (!given(service)) return out;
    Tables db(s, false);
    Table& b = db.get("qdb200");
    for (b.goTop(); !b.eof(); b.skip()) {
        if (b.deleted() || b.trim("QDB20K") != trimmed(service)) continue;
        const std::string st = b.str("QDB20C");
        const char letter = st.empty() ? ' ' : st[0];
        // A blank status reads as ' ' and falls outside "A" to "F", so such a batch is not listed.
        if (letter < 'A' || letter > 'F') continue;
        out.push_back({b.trim("QDB20A"), letter, 0, 0});
    }
    for (ServiceBatch& sb : out) {
        std::vector<std::string> carriers;
        // qdb210 keys are batch (12) + carrier (8), while qdb220 keys begin with carrier (8) +
        // batch (12). The carriers must therefore be known before the claims can be counted.
        scanPrefix(db.get("qdb210"), "QDB21A", padded(sb.batch, 12), [&](Table& t) {
            carriers.push_back(t.str("QDB21A").substr(12, 8));
            return true;
        });
        sb.carriers = static_cast<long>(carriers.size());
        for (const std::string& c : carriers)
            scanPrefix(db.get("qdb220"), "QDB22A", c + padded(sb.batch, 12), [&](Table&) {
                ++sb.claims;
                return true;
            });
    }
    return out;
}

std::string serviceBatchRow(const ServiceBatch& b) {
    std::string row = padded(batchDisplay(b.batch), 12);
    row += padded(statusText(b.status), 14);
    char counts[32];
    // 12 + 14 characters stand before the counts, which puts them at column 27; 3 carriers and 25
    // claims give "   3   25".
    std::snprintf(counts, sizeof counts, "%4ld%5ld", b.carriers, b.claims);
    return row + counts;
}

void CTLD29203(platform::Session& s, std::string_view batch) {
    Tables db(s, false);
    setBatchStatus(db, batch, status::Complete);
    const Date today = Date::today();
    // A refused lock leaves only this row unchanged; the callers still go on to the rows below it.
    // The old status is not tested, so a second run stamps the rows with the new date.
    auto complete = [&](Table& t, uint32_t rec, const char* statusField, const char* dateField) {
        t.go(rec);
        if (!db.lock(t)) return;
        t.put(statusField, "B");
        t.put(dateField, today);
        t.commit();
    };
    Table& carriers = db.get("qdb210");
    std::vector<std::pair<uint32_t, std::string>> rows;
    scanPrefix(carriers, "QDB21A", padded(batch, 12), [&](Table& t) {
        rows.emplace_back(t.recno(), t.str("QDB21A").substr(12, 8));
        return true;
    });
    for (const auto& [rec, carrier] : rows) {
        complete(carriers, rec, "QDB21B", "QDB21C");
        Table& claims = db.get("qdb220");
        std::vector<std::pair<uint32_t, std::string>> cs;
        // The invoice is the 10 characters after carrier (8) and batch (12). The line key turns
        // the order round: invoice + carrier + batch.
        scanPrefix(claims, "QDB22A", carrier + padded(batch, 12), [&](Table& t) {
            cs.emplace_back(t.recno(), t.str("QDB22A").substr(20, 10));
            return true;
        });
        for (const auto& [crec, invoice] : cs) {
            complete(claims, crec, "QDB22C", "QDB22D");
            Table& lines = db.get("qdb230");
            std::vector<uint32_t> ls;
            scanPrefix(lines, "QDB23A", invoice + carrier + padded(batch, 12), [&](Table& t) {
                ls.push_back(t.recno());
                return true;
            });
            for (uint32_t l : ls) complete(lines, l, "QDB23C", "QDB23D");
        }
    }
}

// ---------------------------------------------------------------- script

std::optional<std::string> substituteScriptLine(std::string_view line, const ScriptValues& v) {
    // Upper-casing comes before the expansion, so it touches the script text and not the inserted
    // values.
    std::string up = platform::upperAscii(line);
    std::string refused;
    // The expansion works on `up` in place. What it reports in `refused` is not passed on; the
    // caller sees only the empty result.
    if (!shell::expandScriptLine(up, v, 0, refused)) return std::nullopt;
    return up;
}

}  // namespace zq::claims
