/*
 * Keeps benefits and the procedure and diagnosis pairs filed under them. The helpers walk the rows
 * that share a key prefix, and a successful search leaves the table on the row found, which the
 * writers then lock and change. A pair is stored under one fixed-width key, and both single saving
 * and bulk filling look for that key before adding. Removing a benefit takes its locks first and
 * deletes the details ahead of the benefit row.
 */
#include "codes/maint/benefits.hpp"

#include "codes/maint/own_table.hpp"
#include "database/ids.hpp"
#include "database/openers.hpp"
#include "platform/text.hpp"

namespace zq::codes {

using platform::padded;
using platform::rtrimmed;
using platform::trimmed;

namespace {

// Calls fn on every live row whose `field` begins with `prefix`, in the
// table's order; fn returns false to stop.
template <class Fn>
void forPrefix(platform::Table& t, std::string_view field, const std::string& prefix, Fn fn) {
    // The active order must be the one on `field`: matching rows then lie together and the first
    // other value ends the walk. fn must leave `t` on its row, since skip goes on from there.
    for (bool found = t.seek(prefix); found && !t.eof(); t.skip()) {
        if (t.str(field).compare(0, prefix.size(), prefix) != 0) break;
        if (!t.deleted() && !fn()) break;
    }
}

// Stops on the first live row whose whole field equals `key` and leaves the table there, so the
// caller can lock it at once. `except` passes over the row being rewritten; 0 excludes nothing, as
// record numbers start at 1.
bool existsLive(platform::Table& t, std::string_view field, const std::string& key, uint32_t except = 0) {
    bool found = false;
    forPrefix(t, field, key, [&] {
        if (t.str(field) == key && t.recno() != except) found = true;
        return !found;
    });
    return found;
}

}  // namespace

std::vector<Benefit> benefits(platform::Session& s, std::string_view owner) {
    std::vector<Benefit> out;
    OwnTable o(s, database::QDBF4602);
    if (!o.t) return out;
    platform::Table& t = *o.t;
    forPrefix(t, "QDB46C", padded(owner, 8), [&] {
        out.push_back({t.str("QDB46A"), t.trim("QDB46B"), t.str("QDB46C")});
        return true;
    });
    return out;
}

std::string addBenefit(platform::Session& s, std::string_view owner) {
    OwnTable o(s, database::QDBF4601);
    if (!o.t) return {};
    const std::string id = database::appendNewId(s, *o.t, database::table("qdb460"));
    if (id.empty()) return id;
    o.t->put("QDB46C", padded(owner, 8));
    o.t->commit();
    o.t->unlock();
    return id;
}

bool writeBenefitTitle(platform::Session& s, std::string_view id, std::string_view title) {
    OwnTable o(s, database::QDBF4601);
    // The order of these tests matters: rlock takes the row on which existsLive stopped.
    if (!o.t || !existsLive(*o.t, "QDB46A", std::string(id)) || !o.t->rlock()) return false;
    o.t->put("QDB46B", title);
    o.t->commit();
    o.t->unlock();
    return true;
}

std::vector<BenefitDetail> benefitDetails(platform::Session& s, std::string_view id) {
    std::vector<BenefitDetail> out;
    OwnTable o(s, database::QDBF4701);
    if (!o.t) return out;
    platform::Table& t = *o.t;
    forPrefix(t, "QDB47A", padded(id, 8), [&] {
        out.push_back({t.recno(), t.str("QDB47A"), t.trim("QDB47B"), t.trim("QDB47F"), t.trim("QDB47G")});
        return true;
    });
    return out;
}

// The fixed widths let a benefit id serve as key prefix. "B0000001", "99213" and "25000" give the
// 19 characters "B00000019921325000 ", with one blank at the end.
std::string detailKey(std::string_view benefit, std::string_view procedure, std::string_view diagnosis) {
    return padded(benefit, 8) + padded(procedure, 5) + padded(diagnosis, 6);
}

BenefitChange saveDetail(platform::Session& s, std::string_view benefit, const BenefitDetail& d, uint32_t recno) {
    if (trimmed(d.diagnosis).empty()) return BenefitChange::NoDiagnosis;
    if (trimmed(d.procedure).empty()) return BenefitChange::NoProcedure;
    OwnTable o(s, database::QDBF4701);
    if (!o.t) return BenefitChange::Locked;
    platform::Table& t = *o.t;
    const std::string key = detailKey(benefit, d.procedure, d.diagnosis);
    // Passing recno keeps the row's own key from counting as a duplicate, so a new description
    // alone can be saved.
    if (existsLive(t, "QDB47A", key, recno)) return BenefitChange::OnFile;
    if (recno == 0) {
        if (!t.append()) return BenefitChange::Locked;
    } else {
        // The duplicate search moved the table, so the row must be fetched again before it is
        // locked.
        t.go(recno);
        if (t.eof() || !t.rlock()) return BenefitChange::Locked;
    }
    t.put("QDB47A", key);
    t.put("QDB47B", d.description);
    t.put("QDB47F", d.diagnosis);
    t.put("QDB47G", d.procedure);
    t.commit();
    t.unlock();
    return BenefitChange::Done;
}

BenefitChange deleteDetail(platform::Session& s, std::string_view key) {
    OwnTable o(s, database::QDBF4701);
    if (!o.t) return BenefitChange::Locked;
    platform::Table& t = *o.t;
    const std::string k(key);
    if (!existsLive(t, "QDB47A", k)) return BenefitChange::NotFound;
    if (!t.rlock()) return BenefitChange::Locked;
    t.del();
    t.commit();
    t.unlock();
    return BenefitChange::Done;
}

BenefitChange removeBenefit(platform::Session& s, std::string_view id) {
    OwnTable head(s, database::QDBF4601);
    OwnTable details(s, database::QDBF4701);
    if (!head.t || !details.t) return BenefitChange::Locked;
    platform::Table& h = *head.t;
    platform::Table& d = *details.t;
    if (!existsLive(h, "QDB46A", std::string(id))) return BenefitChange::NotFound;
    if (!h.rlock()) return BenefitChange::Locked;
    std::vector<uint32_t> rows;
    forPrefix(d, "QDB47A", padded(id, 8), [&] {
        rows.push_back(d.recno());
        return true;
    });
    // Every detail under the file lock (or the one row's lock), or nothing.
    bool locked = rows.empty();
    if (rows.size() == 1) {
        d.go(rows[0]);
        locked = d.rlock();
    } else if (!rows.empty()) {
        locked = database::retryBriefly([&] { return d.flock(); });
    }
    // Nothing has been deleted yet at this point, so dropping the lock on the benefit row is all
    // there is to undo.
    if (!locked) {
        h.unlock();
        return BenefitChange::Locked;
    }
    for (uint32_t r : rows) {
        d.go(r);
        d.del();
    }
    // Details are committed before the benefit row is marked. A stop in between leaves a benefit
    // without details, not details without a benefit.
    d.commit();
    d.unlock();
    h.del();
    h.commit();
    h.unlock();
    return BenefitChange::Done;
}

// Goes from each live invoice to its diagnoses, then to the lines filed under invoice and
// diagnosis number, and appends the pairs not yet on file. If one of the five tables cannot be
// opened the result is 0 and nothing is added.
size_t autoGenerate(platform::Session& s, std::string_view benefit, std::string_view owner,
                    const std::function<void(int)>& percent) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1201(areas)) return 0;
    platform::Table& inv = areas.current();
    areas.select(2);
    if (!database::QDBF1301(areas)) return 0;
    platform::Table& dx = areas.current();
    areas.select(3);
    if (!database::QDBF1401(areas)) return 0;
    platform::Table& lines = areas.current();
    areas.select(4);
    if (!database::QDBF2301(areas)) return 0;
    platform::Table& activity = areas.current();
    areas.select(5);
    if (!database::QDBF4701(areas)) return 0;
    platform::Table& det = areas.current();

    const bool carrier = padded(owner, 8) != globalOwner;
    const uint32_t total = inv.recCount();
    uint32_t done = 0;
    size_t added = 0;
    for (inv.goTop(); !inv.eof(); inv.skip()) {
        // Deleted invoices are counted too, because the total includes them. Three invoices give
        // 33, 66 and 100.
        if (percent && total) percent(static_cast<int>(++done * 100 / total));
        if (inv.deleted()) continue;
        const std::string invoice = inv.str("QDB12A");
        if (carrier) {
            bool active = false;
            forPrefix(activity, "QDB23A", invoice + padded(owner, 8), [&] { return !(active = true); });
            if (!active) continue;
        }
        std::vector<std::pair<std::string, std::string>> diagnoses;   // number, code
        forPrefix(dx, "QDB13A", invoice, [&] {
            // The key holds the invoice in ten characters and the diagnosis number in the next
            // two. That number picks the matching lines below.
            diagnoses.emplace_back(dx.str("QDB13A").substr(10, 2), dx.trim("QDB13B"));
            return true;
        });
        for (const auto& [number, code] : diagnoses) {
            if (trimmed(code).size() < 2) continue;
            forPrefix(lines, "QDB14A", invoice + number, [&] {
                const std::string proc = lines.trim("QDB14B");
                if (trimmed(proc).size() < 2) return true;
                const std::string key = detailKey(benefit, proc, code);
                // This also finds pairs appended earlier in the run, so a pair repeated on several
                // invoices is added once.
                if (existsLive(det, "QDB47A", key)) return true;
                if (det.append()) {
                    det.put("QDB47A", key);
                    det.put("QDB47F", code);
                    det.put("QDB47G", proc);
                    ++added;
                }
                return true;
            });
        }
    }
    det.commit();
    det.unlock();
    if (percent && total == 0) percent(100);
    return added;
}

std::vector<std::string> benefitListing(platform::Session& s, std::string_view benefit) {
    std::vector<std::string> out;
    OwnTable o(s, database::QDBF4701);
    if (!o.t) return out;
    platform::Table& t = *o.t;
    bool any = false;
    // A live row of any benefit counts here. A benefit without details in a filled table therefore
    // gets the two total lines with 0, not this text.
    for (t.goTop(); !t.eof() && !any; t.skip()) any = !t.deleted();
    if (!any) return {"Empty Database"};
    std::string current;
    size_t groups = 0, rows = 0, inGroup = 0;
    auto closeGroup = [&] {
        if (current.empty()) return;
        out.push_back(std::string(20, '-') + "  " + current + "  has  " + std::to_string(inGroup) + " diagnosis.");
    };
    forPrefix(t, "QDB47A", padded(benefit, 8), [&] {
        const std::string proc = t.str("QDB47G");
        // In key order the procedure comes before the diagnosis, so equal procedures are adjacent.
        // Rows 99213/250, 99213/401 and 99214/250 make groups of 2 and 1, then "2 Procedures" and
        // "3 Total Records".
        if (proc != current) {
            closeGroup();
            current = proc;
            inGroup = 0;
            ++groups;
        }
        out.push_back(std::string(6, ' ') + padded(proc, 26) + padded(t.str("QDB47F"), 40) + t.trim("QDB47B"));
        ++inGroup;
        ++rows;
        return true;
    });
    // The last group has no following row that would close it.
    closeGroup();
    out.push_back(std::string(60, '-') + "    " + std::to_string(groups) + " Procedures");
    out.push_back(std::string(70, '-') + "    " + std::to_string(rows) + " Total Records");
    return out;
}

}  // namespace zq::codes
