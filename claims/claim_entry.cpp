/*
 * Carries an invoice's claim between its tables and a ClaimValues, and moves the invoice from one
 * status letter to another. loadClaim fills the values, CTLD13912 checks them, and CTLD13907,
 * CTLD13910, CTLD13911 and CTLD13909 take the check's result and write nothing when it is 1. The
 * check and the save both rely on keptDiagnoses and filingKeys, so they agree on which diagnoses
 * and lines survive. A line's key is ten characters of invoice, two digits of diagnosis and two of
 * sequence; payments, modifiers and supplements are found by that key as a prefix. Status letters
 * are written through putStatus, which updates the status row and the copy in the header.
 */
#include "claims/claim_entry.hpp"

#include <map>
#include <set>

#include "claims/process.hpp"
#include "claims/tables.hpp"
#include "platform/dbf.hpp"
#include "platform/session.hpp"

namespace zq::claims {

using platform::Date;
using platform::Decimal;
using platform::Table;

namespace {

// Keeps numbers at a fixed width inside keys: 3 becomes "03". A number above 99 would come out
// three wide and shift the key, so callers stay within 99.
std::string two(int n) {
    std::string t = std::to_string(n);
    return t.size() < 2 ? "0" + t : t;
}

// A column that is short or blank at the position reads as the fallback, so a value that was not
// filled in behaves like the default.
char letterAt(const std::string& s, size_t pos, char fallback) {
    return pos < s.size() && s[pos] != ' ' ? s[pos] : fallback;
}

// Gathers record numbers before the caller touches the rows. Callers then rename, delete or look
// up rows in the same table, which would disturb a scan still in progress.
std::vector<uint32_t> prefixRows(Table& t, std::string_view field, std::string_view prefix) {
    std::vector<uint32_t> recs;
    scanPrefix(t, field, prefix, [&](Table& r) {
        recs.push_back(r.recno());
        return true;
    });
    return recs;
}

const char* const kOrdinals[] = {"first", "second", "third", "fourth", "fifth", "sixth"};

// Takes a zero-based index: 0 gives "first", 6 is past the word list and gives "7th".
std::string ordinal(size_t n) {
    return n < 6 ? kOrdinals[n] : std::to_string(n + 1) + "th";
}

}  // namespace

// ---------------------------------------------------------------- load

std::optional<ClaimValues> loadClaim(platform::Session& s, std::string_view invoice, const ClaimDefaults& d) {
    Tables db(s, false);
    Table& head = db.get("qdb120");
    // A missing header is the one case that yields no claim. Rows absent from the other tables
    // leave the defaults or empty fields in place.
    if (!findExact(head, "QDB12A", invoice)) return std::nullopt;
    ClaimValues v;
    v.invoice = std::string(invoice);
    // QDB12C holds the person in its first eight characters and the status letter after them, as
    // putStatus writes it; the letter is cut off here.
    v.person = trimmed(head.str("QDB12C").substr(0, 8));
    v.provider = head.str("QDB12D");
    v.signatures = letterAt(head.str("QDB12I"), 0, 'D');
    v.routine = letterAt(head.str("QDB12K"), 0, 'A');
    v.encounter = letterAt(head.str("QDB12U"), 0, 'A');
    v.outsideLab = letterAt(head.str("QDB12M"), 0, 'A');
    v.outsideLabCharges = head.num("QDB12N").rescaled(2).str();
    v.localUse = head.str("QDB12L");
    v.resubmission = head.str("QDB12O");
    v.originalRef = head.str("QDB12P");
    // A blank referring value is shown as "?", and CTLD13907 stores the same mark when the field
    // is blank.
    v.referring = trimmed(head.str("QDB12E")).empty() ? "?" : trimmed(head.str("QDB12E"));
    v.preauth = head.str("QDB12J");
    v.caseId = head.str("QDB12H");
    v.linked = head.str("QDB12R");

    Table& st = db.get("qdb110");
    if (findExact(st, "QDB11A", invoice)) v.status = letterAt(st.str("QDB11B"), 0, ' ');

    v.relatedTo = d.relatedTo;
    Table& diag = db.get("qdb130");
    for (int k = 1; k <= 4; ++k) {
        // The invoice is joined as given, so it must already have its full ten characters to match
        // the keys CTLD13907 writes. A missing row leaves its slot empty and the loop goes on, so
        // a gap between diagnoses stays visible to the check.
        if (!findExact(diag, "QDB13A", std::string(invoice) + two(k))) continue;
        v.dx[k - 1] = trimmed(diag.str("QDB13B"));
        // The related-to letter and the dates belong to the whole claim but are read from the
        // first diagnosis row only. Without that row the default letter stands and the dates stay
        // unset.
        if (k == 1) {
            v.relatedTo = letterAt(diag.str("QDB13E"), 0, d.relatedTo);
            v.diagnosisDate = diag.date("QDB13C");
            v.priorIllness = diag.date("QDB13I");
            v.unableFrom = diag.date("QDB13J");
            v.unableTo = diag.date("QDB13K");
            v.hospitalFrom = diag.date("QDB13L");
            v.hospitalTo = diag.date("QDB13M");
        }
    }

    // An institutional claim takes DX1 from its case when it has none.
    if (v.dx[0].empty() && trimmed(v.caseId).size() == 8) {
        Table& cs = db.get("qdb390");
        if (findExact(cs, "QDB39A", trimmed(v.caseId))) v.dx[0] = trimmed(cs.str("QDB39H"));
    }

    // These defaults stand when the invoice has no usable line, or when its first line leaves the
    // columns blank.
    v.placeOfService = std::string(d.institution ? "01" : "00") + d.placeOfService;
    v.typeOfService = d.typeOfService;
    Table& lines = db.get("qdb140");
    Table& mods = db.get("qdb160");
    Table& sup = db.get("qdb330");
    Table& pay = db.get("qdb150");
    bool first = true;
    scanPrefix(lines, "QDB14A", invoice, [&](Table& t) {
        ClaimLine l;
        l.key = t.str("QDB14A");
        // A shorter key cannot hold the invoice, diagnosis and sequence, and the cut at position
        // 10 below relies on that length.
        if (l.key.size() < 14) return true;
        // Lines filed under a diagnosis past DX4 (added on the invoice's
        // item list) keep that number and their key.
        const int dx = std::atoi(l.key.substr(10, 2).c_str());
        // For a key ending in "0203" the cut gives "02", so the line belongs to DX2. Text that is
        // not a number parses to 0, which stands for a line without a diagnosis and is refused by
        // the check if the line has a code.
        l.dx = dx >= 1 && dx <= 99 ? dx : 0;
        l.code = trimmed(t.str("QDB14B"));
        l.from = t.date("QDB14C");
        l.to = t.date("QDB14D");
        l.fee = t.num("QDB14G").rescaled(2);
        l.units = static_cast<int>(t.num("QDB14I").toInt());
        l.attributes = padded(t.str("QDB14J"), 20);
        l.additional = padded(t.str("QDB14M"), 4);
        // Place and type of service are stored on each line but held once per claim. The first
        // line scanned decides them, and the save writes that one value to the lines it files.
        if (first) {
            if (!trimmed(t.str("QDB14E")).empty()) v.placeOfService = padded(t.str("QDB14E"), 3);
            v.typeOfService = letterAt(t.str("QDB14F"), 0, d.typeOfService);
            first = false;
        }
        // A modifier row's key is the line key, a space and the slot digit 1 to 4. A slot without
        // a row stays empty.
        for (int j = 1; j <= 4; ++j)
            if (findExact(mods, "QDB16A", l.key + " " + std::to_string(j)))
                l.modifiers[j - 1] = trimmed(mods.str("QDB16B").substr(0, 2));
        if (findExact(sup, "QDB33A", l.key)) l.supplement = padded(sup.str("QDB33B"), 200);
        // One payment row whose key begins with the line key is enough. The check and the save use
        // this flag to keep such a line from being removed.
        l.paid = findPrefix(pay, "QDB15A", l.key);
        v.lines.push_back(std::move(l));
        return true;
    });
    return v;
}

// ---------------------------------------------------------------- check

std::array<std::string, 4> keptDiagnoses(const ClaimValues& v) {
    std::array<std::string, 4> kept;
    for (int k = 0; k < 4; ++k) {
        // Stops at the first blank instead of skipping it: DX1 and DX3 filled with DX2 blank keeps
        // DX1 alone. Diagnoses are therefore filed without gaps.
        if (trimmed(v.dx[k]).empty()) break;
        kept[k] = trimmed(v.dx[k]);
    }
    return kept;
}

// Returns one key per line, in the same order as v.lines; an empty key means the save drops the
// line. Sequence numbers run separately for each diagnosis: lines on DX1, DX2, DX1 get keys ending
// "0101", "0201", "0102". Dropping or moving a line can thus renumber the later ones of its
// diagnosis.
std::vector<std::string> filingKeys(const ClaimValues& v) {
    std::vector<std::string> keys;
    // Indexed directly by diagnosis number 1 to 4, so slot 0 goes unused.
    std::array<int, 5> count{};
    for (const ClaimLine& l : v.lines) {
        // Lines past DX4 keep the key they were loaded with and use no sequence number. One
        // without a key falls through to the next test and gets an empty key.
        if (l.dx > 4 && !l.key.empty() && !trimmed(l.code).empty()) {
            keys.push_back(l.key);
            continue;
        }
        // The sequence has two digits, so a hundredth line under one diagnosis gets no key, just
        // like an unlinked line or one without a code.
        if (l.dx < 1 || l.dx > 4 || trimmed(l.code).empty() || count[l.dx] >= 99) {
            keys.emplace_back();
            continue;
        }
        keys.push_back(padded(v.invoice, 10) + two(l.dx) + two(++count[l.dx]));
    }
    return keys;
}

// Runs each group of tests even after a failure. Since fail overwrites the two message lines, the
// caller sees the last failure found, and a failure also replaces the analyser result 2 with 1.
// The order of the tests is therefore their priority, lowest first.
CheckResult CTLD13912(platform::Session& s, std::string_view isysini, const ClaimValues& v) {
    CheckResult r;
    r.analyser = isysini.size() >= 14 && isysini[13] == 'B';
    if (r.analyser) r.result = 2;
    auto fail = [&](std::string a, std::string b) {
        r.result = 1;
        r.line1 = std::move(a);
        r.line2 = std::move(b);
    };
    const std::array<std::string, 4> kept = keptDiagnoses(v);
    // Reports at most one line per diagnosis: a line in order reaches the continue, the first bad
    // one reaches the break. With DX1 and DX3 filled and DX2 blank, a line on DX2 gets the first
    // message and a line on DX3 the second.
    for (int k = 1; k <= 4; ++k) {
        for (size_t n = 0; n < v.lines.size(); ++n) {
            if (v.lines[n].dx != k) continue;
            if (trimmed(v.dx[k - 1]).empty())
                fail("Procedure Line " + std::to_string(n + 1) + " is linked to the blank",
                     "diagnosis code in DX" + std::to_string(k) + ".");
            else if (kept[k - 1].empty())
                // A blank DX before it removes this diagnosis on save: the
                // line would be lost with it.
                fail("Procedure Line " + std::to_string(n + 1) + " is linked to DX" + std::to_string(k) + ",",
                     "which follows a blank diagnosis code.");
            else
                continue;
            break;
        }
    }
    Tables db(s, false);
    Table& dxCodes = db.get("qdb080");
    // Blank slots are skipped, so unused diagnoses do not fail the lookup.
    for (const std::string& code : v.dx)
        if (!trimmed(code).empty() && !findExact(dxCodes, "QDB08A", trimmed(code)))
            fail("Diagnosis Code " + trimmed(code) + " is not in the diagnosis ", "code database.");
    Table& pxCodes = db.get("qdb090");
    for (const ClaimLine& l : v.lines)
        if (!trimmed(l.code).empty() && !findExact(pxCodes, "QDB09A", trimmed(l.code)))
            fail("Procedure Code " + trimmed(l.code) + " is not in the procedure ", "code database.");
    for (size_t n = 0; n < v.lines.size(); ++n) {
        const ClaimLine& l = v.lines[n];
        // A line without a code is not tested, because filingKeys gives it no key and the save
        // leaves it out.
        if (!trimmed(l.code).empty() && (l.from.empty() || l.to.empty()))
            fail("Date of Service in line " + std::to_string(n + 1) + " is incomplete.", "");
    }
    for (size_t n = 0; n < v.lines.size(); ++n) {
        const ClaimLine& l = v.lines[n];
        if (!trimmed(l.code).empty() && l.dx == 0)
            fail("The " + ordinal(n) + " procedure line is not linked to", "a diagnosis code.");
    }
    // A line with payments filed under it is not dropped: the payments
    // would be left without their line.
    const std::vector<std::string> keys = filingKeys(v);
    // Uses the same keys the save will compute, so an empty one here is a line the save would
    // drop. Being the last test, its message replaces those of the others.
    for (size_t n = 0; n < v.lines.size(); ++n)
        if (v.lines[n].paid && keys[n].empty())
            fail("Procedure Line " + std::to_string(n + 1) + " has payments on file",
                 "and cannot be removed.");
    return r;
}

// ---------------------------------------------------------------- write

namespace {

// The patient's primary carrier: the enrollment with order letter "B" when
// its status is "B", its coverage's carrier; "" when none.
std::string primaryCarrier(Tables& db, std::string_view person) {
    Table& en = db.get("qdb070", 2);
    // The key is the person padded to eight characters plus the order letter, so an unpadded
    // person would not match.
    if (!findExact(en, "QDB07B", padded(person, 8) + "B")) return {};
    if (letterAt(en.str("QDB07C"), 0, ' ') != 'B') return {};
    const std::string coverage = en.str("QDB07A");
    Table& cov = db.get("qdb060");
    return findExact(cov, "QDB06A", coverage) ? cov.str("QDB06C") : std::string();
}

// CTLD13914: the four modifiers of a line.
void writeModifiers(Tables& db, std::string_view key, const std::array<std::string, 4>& modifiers,
                    const std::string& carrier,
                    const std::function<void(const std::string&, const std::string&)>& warn) {
    // Each slot is settled on its own. Text that is not exactly two characters long removes the
    // slot's row; otherwise the row is updated or appended.
    Table& codes = db.get("qdb170");
    Table& mods = db.get("qdb160");
    for (int j = 1; j <= 4; ++j) {
        const std::string mod = trimmed(modifiers[j - 1]);
        const std::string rowKey = std::string(key) + " " + std::to_string(j);
        if (mod.size() != 2) {
            if (findExact(mods, "QDB16A", rowKey) && db.lock(mods)) {
                mods.del();
                db.done(mods);
            }
            continue;
        }
        std::string found;
        Decimal units(0, 0);
        bool carrierRow = false;
        // A code row's key is the modifier, one separating character, then a carrier from position
        // 3. The row of the patient's carrier wins and ends the scan; a row with a blank carrier
        // is only a fallback and is remembered while the scan goes on.
        scanPrefix(codes, "QDB17A", mod, [&](Table& t) {
            const std::string who = t.str("QDB17A").substr(3);
            if (!carrier.empty() && padded(who, 8) == padded(carrier, 8)) {
                found = t.str("QDB17A");
                units = t.num("QDB17C");
                carrierRow = true;
                return false;
            }
            if (trimmed(who).empty() && !carrierRow) {
                found = t.str("QDB17A");
                units = t.num("QDB17C");
            }
            return true;
        });
        if (found.empty() && warn)
            warn("WARNING: Modifier not in database", "The " + mod + " modifier will NOT be saved with this claim.");
        const bool have = findExact(mods, "QDB16A", rowKey);
        // Reuses the slot's row when there is one, so that a second save does not add a duplicate.
        // If the lock or append fails, the slot is left as it was.
        if (have ? !db.lock(mods) : !db.append(mods)) continue;
        mods.put("QDB16A", rowKey);
        mods.put("QDB16B", found);
        mods.put("QDB16C", units);
        db.done(mods);
    }
}

// CTLD13914A: the supplement string, when its kind is "0" or "1".
void writeSupplement(Tables& db, std::string_view key, const std::string& supplement) {
    const std::string text = padded(supplement, 200);
    // Padding makes the first character exist even for an empty supplement. Any other kind returns
    // here and leaves a supplement row already on file untouched.
    if (text[0] != '0' && text[0] != '1') return;
    Table& sup = db.get("qdb330");
    const bool have = findExact(sup, "QDB33A", key);
    if (have ? !db.lock(sup) : !db.append(sup)) return;
    sup.put("QDB33A", key);
    sup.put("QDB33B", text);
    db.done(sup);
}

// Renames the rows of `table` whose key field begins with `from` so that
// they begin with `to` (the rest of the key kept).
void renameRows(Tables& db, const char* table, const char* field, const std::string& from, const std::string& to) {
    Table& t = db.get(table);
    // The record numbers are collected first because changing the key field moves a row within the
    // order being scanned. Only the leading part is replaced: a modifier key keeps its space and
    // slot digit behind the new line key.
    for (uint32_t r : prefixRows(t, field, from)) {
        t.go(r);
        if (!db.lock(t)) continue;
        t.put(field, to + t.str(field).substr(from.size()));
        db.done(t);
    }
}

// Rows are locked one at a time; one that cannot be locked is skipped and stays on file.
void deleteRows(Tables& db, const char* table, const char* field, const std::string& prefix) {
    Table& t = db.get(table);
    for (uint32_t r : prefixRows(t, field, prefix)) {
        t.go(r);
        if (!db.lock(t)) continue;
        t.del();
        db.done(t);
    }
}

// The rows filed under a line key: the line, its payments, modifiers and
// supplement.
struct KeyedTable {
    const char* table;
    const char* field;
};
// Moving a line renames its rows in each of these tables, so a new table keyed by the line key has
// to be added here or its rows would stay under the old key.
constexpr KeyedTable kLineRows[] = {
    {"qdb140", "QDB14A"}, {"qdb150", "QDB15A"}, {"qdb160", "QDB16A"}, {"qdb330", "QDB33A"}};

}  // namespace

// Expects the result CTLD13912 gave for these same values, since it relies on the check having
// kept lines off dropped diagnoses. It also changes v to match what was filed: dropped diagnoses
// are cleared and lines carry their new keys, so v can be saved again.
void CTLD13907(platform::Session& s, int result, ClaimValues& v,
               const std::function<void(const std::string&, const std::string&)>& warn) {
    if (result == 1) return;
    const std::string inv = padded(v.invoice, 10);
    Tables db(s, false);

    // 1. the header
    Table& head = db.get("qdb120");
    // Only an existing header is updated. Without one, or without its lock, the later steps still
    // run.
    if (findExact(head, "QDB12A", inv) && db.lock(head)) {
        head.put("QDB12I", std::string(1, v.signatures));
        head.put("QDB12E", trimmed(v.referring).empty() ? std::string("?") : v.referring);
        head.put("QDB12H", v.caseId);
        head.put("QDB12L", v.localUse);
        head.put("QDB12K", std::string(1, v.routine));
        head.put("QDB12M", std::string(1, v.outsideLab));
        Decimal charges(0, 2);
        Decimal::parse(v.outsideLabCharges, charges);
        head.put("QDB12N", charges);
        head.put("QDB12O", v.resubmission);
        head.put("QDB12P", v.originalRef);
        head.put("QDB12U", std::string(1, v.encounter));
        head.put("QDB12R", v.linked);
        db.done(head);
    }

    // 2. the diagnoses; a blank one removes itself and every later one
    // with the lines filed under them (the check keeps lines off them).
    const std::array<std::string, 4> kept = keptDiagnoses(v);
    Table& diag = db.get("qdb130");
    for (int k = 1; k <= 4; ++k) {
        const std::string key = inv + two(k);
        const bool have = findExact(diag, "QDB13A", key);
        // The slot is cleared in v as well, so the caller's values agree with the tables after the
        // save.
        if (kept[k - 1].empty()) {
            v.dx[k - 1].clear();
            if (have && db.lock(diag)) {
                diag.del();
                db.done(diag);
            }
            continue;
        }
        if (have ? !db.lock(diag) : !db.append(diag)) continue;
        // A new row of any number gets the related-to letter and "C". On existing rows 2 to 4
        // these two columns are left alone, while row 1 has them rewritten below.
        if (!have) {
            diag.put("QDB13A", key);
            diag.put("QDB13E", std::string(1, v.relatedTo));
            diag.put("QDB13G", "C");
        }
        diag.put("QDB13B", kept[k - 1]);
        if (k == 1) {
            diag.put("QDB13C", v.diagnosisDate);
            diag.put("QDB13E", std::string(1, v.relatedTo));
            diag.put("QDB13G", "C");
            diag.put("QDB13I", v.priorIllness);
            diag.put("QDB13J", v.unableFrom);
            diag.put("QDB13K", v.unableTo);
            diag.put("QDB13L", v.hospitalFrom);
            diag.put("QDB13M", v.hospitalTo);
        }
        db.done(diag);
    }

    // 3. the lines. The rows of every line that changes its key are first
    // moved aside under a key no line uses, the dropped lines deleted, then
    // the moved rows take their new keys: no row ever meets another's key.
    const std::vector<std::string> keys = filingKeys(v);
    std::vector<std::pair<std::string, std::string>> moves;   // aside -> new key
    for (size_t i = 0; i < v.lines.size(); ++i) {
        const ClaimLine& l = v.lines[i];
        // A new line has no rows to move, and a line that keeps its key needs no move.
        if (l.key.empty() || l.key == keys[i]) continue;
        if (keys[i].empty()) {
            if (l.paid) continue;                              // kept: the check refuses this
            // Payments are left out of the deletion. A paid line has already been skipped above,
            // so its other rows stay with them.
            for (const KeyedTable& kt : kLineRows)
                if (std::string_view(kt.table) != "qdb150") deleteRows(db, kt.table, kt.field, l.key);
            continue;
        }
        // For the second line, i is 1 and the key ends in "X101". It is as wide as a line key, and
        // the X stands where filingKeys puts a digit, so it cannot equal a newly numbered key.
        const std::string aside = inv + "X" + std::to_string(100 + i).substr(0, 3);
        for (const KeyedTable& kt : kLineRows) renameRows(db, kt.table, kt.field, l.key, aside);
        moves.emplace_back(aside, keys[i]);
    }
    // Runs only after the whole first pass. If two lines swap "0101" and "0201", both old keys are
    // free by now, whereas renaming directly would mix the rows of the two lines under one key.
    for (const auto& [aside, key] : moves)
        for (const KeyedTable& kt : kLineRows) renameRows(db, kt.table, kt.field, aside, key);

    const std::string carrier = primaryCarrier(db, v.person);
    Table& lines = db.get("qdb140");
    std::array<int, 5> counts{};
    std::vector<ClaimLine> after;
    for (size_t i = 0; i < v.lines.size(); ++i) {
        ClaimLine l = v.lines[i];
        if (keys[i].empty()) {
            if (l.paid && !l.key.empty()) after.push_back(l);   // not removed
            continue;
        }
        // The first four attribute characters go with DX1 to DX4. Those of diagnoses not kept are
        // reset to 'A', which needs the string to have at least four characters; loadClaim pads it
        // to twenty.
        for (int k = 0; k < 4; ++k)
            if (kept[k].empty()) l.attributes[k] = 'A';
        // A moved line is found here under its new key, because the renames are finished. Only a
        // line without a row is appended.
        const bool have = findExact(lines, "QDB14A", keys[i]);
        if (have ? !db.lock(lines) : !db.append(lines)) continue;
        lines.put("QDB14A", keys[i]);
        lines.put("QDB14B", trimmed(l.code));
        lines.put("QDB14C", l.from);
        lines.put("QDB14D", l.to);
        lines.put("QDB14E", v.placeOfService);
        lines.put("QDB14F", std::string(1, v.typeOfService));
        lines.put("QDB14G", l.fee);
        lines.put("QDB14I", static_cast<int64_t>(l.units));
        lines.put("QDB14J", l.attributes);
        lines.put("QDB14M", l.additional);
        db.done(lines);
        writeModifiers(db, keys[i], l.modifiers, carrier, warn);
        writeSupplement(db, keys[i], l.supplement);
        // Lines past DX4 are filed but not counted: the array ends at index 4 and a larger number
        // would write beyond it.
        if (l.dx <= 4) ++counts[l.dx];
        l.key = keys[i];
        after.push_back(std::move(l));
    }
    v.lines = std::move(after);

    // 4. the line count of each diagnosis kept
    for (int k = 1; k <= 4; ++k) {
        // A kept diagnosis without lines is written too, with a count of 0, so an old count does
        // not linger.
        if (kept[k - 1].empty() || !findExact(diag, "QDB13A", inv + two(k)) || !db.lock(diag)) continue;
        diag.put("QDB13H", static_cast<int64_t>(counts[k]));
        db.done(diag);
    }
}

// ---------------------------------------------------------------- status

namespace {

// The invoice status letter with today, and QDB12C person + letter.
void putStatus(Tables& db, std::string_view invoice, std::string_view person, char letter,
               const std::function<void(Table&)>& more = {}) {
    // Finds and locks the two rows separately, so each is updated even when the other is missing
    // or cannot be locked.
    Table& st = db.get("qdb110");
    if (findExact(st, "QDB11A", invoice) && db.lock(st)) {
        st.put("QDB11B", std::string(1, letter));
        st.put("QDB11C", Date::today());
        db.done(st);
    }
    Table& head = db.get("qdb120");
    if (findExact(head, "QDB12A", invoice) && db.lock(head)) {
        // Padding puts the letter at the ninth character, just past the eight that loadClaim reads
        // as the person.
        head.put("QDB12C", padded(person, 8) + letter);
        // Lets a caller set further header columns under the same lock, so they are stored
        // together with the letter.
        if (more) more(head);
        db.done(head);
    }
}

}  // namespace

void CTLD13910(platform::Session& s, int result, std::string_view invoice, std::string_view person,
               const Date& billing) {
    if (result == 1) return;
    Tables db(s, false);
    Table& st = db.get("qdb110");
    // An invoice already in 'A' keeps both its status date and its billing date.
    if (findExact(st, "QDB11A", invoice) && letterAt(st.str("QDB11B"), 0, ' ') == 'A') return;
    putStatus(db, invoice, person, 'A', [&](Table& h) { h.put("QDB12G", billing); });
}

void CTLD13911(platform::Session& s, int result, std::string_view invoice, std::string_view person,
               std::string_view preauth, const Date& billing) {
    if (result == 1) return;
    Tables db(s, false);
    // "?" stands for no value and is stored as eight blanks, so the mark itself does not reach the
    // column.
    const std::string pa = trimmed(preauth) == "?" ? std::string(8, ' ') : std::string(preauth);
    putStatus(db, invoice, person, 'C', [&](Table& h) {
        h.put("QDB12G", billing);
        h.put("QDB12J", pa);
    });
}

// Looks at neither a check result nor the current status, so the caller decides when 'E' applies.
void secondaryStatus(platform::Session& s, std::string_view invoice, std::string_view person) {
    Tables db(s, false);
    putStatus(db, invoice, person, 'E');
}

std::string primaryCarrierOf(platform::Session& s, std::string_view person) {
    Tables db(s, false);
    return primaryCarrier(db, person);
}

bool hasSecondary(platform::Session& s, std::string_view person) {
    Tables db(s, false);
    // Looks for order letter "C" where primaryCarrier looks for "B". Unlike there, the
    // enrollment's own status is not considered.
    return findPrefix(db.get("qdb070", 2), "QDB07B", padded(person, 8) + "C");
}

// Recomputes the invoice's amount from its rows and stores it in the header: line amounts, plus
// payment rows of type 'A', minus those of type 'B'. Lines of 120.00 with an 'A' row of 10.00 and
// a 'B' row of 50.00 give 80.00. With result 1 it returns zero and leaves the stored amount alone.
Decimal CTLD13909(platform::Session& s, std::string_view isysini, int result, std::string_view invoice) {
    Decimal total(0, 2);
    if (result == 1) return total;
    Tables db(s, false);
    Processing p;
    p.isysini = std::string(isysini);
    ClaimFiler filer(db, p);
    const std::string inv = padded(invoice, 10);
    Table& lines = db.get("qdb140");
    Table& mods = db.get("qdb160");
    Table& codes = db.get("qdb170");
    for (uint32_t r : prefixRows(lines, "QDB14A", inv)) {
        lines.go(r);
        const std::string key = lines.str("QDB14A");
        for (uint32_t m : prefixRows(mods, "QDB16A", key)) {
            mods.go(m);
            // The units are taken afresh from the code table. A blank code counts as zero even if
            // the lookup finds a row, and so does a code no longer in the table.
            const Decimal units = findExact(codes, "QDB17A", mods.str("QDB16B")) && !trimmed(mods.str("QDB16B")).empty()
                                      ? codes.num("QDB17C")
                                      : Decimal(0, 0);
            if (!db.lock(mods)) continue;
            mods.put("QDB16C", units);
            db.done(mods);
        }
        // Puts the table back on this line, since lineAmount reads the current row and the
        // position should not depend on the modifier work in between.
        lines.go(r);
        total += filer.lineAmount(lines);
    }
    Table& pay = db.get("qdb150");
    scanPrefix(pay, "QDB15A", inv, [&](Table& t) {
        const char type = letterAt(t.str("QDB15F"), 0, ' ');
        if (type == 'A') total += t.num("QDB15E");
        if (type == 'B') total -= t.num("QDB15E");
        return true;
    });
    total = total.rescaled(2);
    Table& head = db.get("qdb120");
    if (findExact(head, "QDB12A", inv) && db.lock(head)) {
        head.put("QDB12F", total);
        db.done(head);
    }
    return total;
}

// ---------------------------------------------------------------- cancel

bool CTLD13918(platform::Session& s, std::string_view invoice, std::string_view person) {
    const std::string inv = padded(invoice, 10);
    Tables db(s, false);
    Table& st = db.get("qdb110");
    // Returns false before anything is written when the invoice has no status row or its letter
    // does not pass beforeProcessing.
    if (!findExact(st, "QDB11A", inv) || !beforeProcessing(letterAt(st.str("QDB11B"), 0, ' '))) return false;
    // The header total is zeroed under the same lock that stores the letter 'L'.
    putStatus(db, inv, person, 'L', [](Table& h) { h.put("QDB12F", Decimal(0, 2)); });
    Table& lines = db.get("qdb140");
    for (uint32_t r : prefixRows(lines, "QDB14A", inv)) {
        lines.go(r);
        if (!db.lock(lines)) continue;
        // Only the fee is cleared; the line row stays on file with its code and dates.
        lines.put("QDB14G", Decimal(0, 2));
        db.done(lines);
    }
    Table& claims = db.get("qdb220", 3);
    std::vector<uint32_t> recs;
    claims.seek(inv, true);
    for (; !claims.eof(); claims.skip()) {
        // QDB22A is eight characters of carrier, twelve of batch, then the invoice, hence the cut
        // at 20. The walk relies on this order keeping an invoice's rows together and ends at the
        // first row of another one.
        if (claims.str("QDB22A").substr(20, 10) != inv) break;
        if (!claims.deleted()) recs.push_back(claims.recno());
    }
    for (uint32_t r : recs) {
        claims.go(r);
        if (!db.lock(claims)) continue;
        claims.del();
        db.done(claims);
    }
    return true;
}

// ---------------------------------------------------------------- reorder

namespace {

// REO13906: the two history rows and the new status.
void statusChange(Tables& db, std::string_view invoice, std::string_view person, char newStatus) {
    Table& st = db.get("qdb110");
    if (!findExact(st, "QDB11A", invoice)) return;
    // The old letter and date are read first because putStatus overwrites both. History gets the
    // old status with its own date, then an "M" row dated today; the new letter is not logged
    // here.
    const std::string old = st.str("QDB11B").substr(0, 1);
    const Date oldDate = st.date("QDB11C");
    Table& hist = db.get("qdb250");
    if (db.append(hist)) {
        hist.put("QDB25A", invoice);
        hist.put("QDB25B", old);
        hist.put("QDB25C", oldDate);
        db.done(hist);
    }
    if (db.append(hist)) {
        hist.put("QDB25A", invoice);
        hist.put("QDB25B", "M");
        hist.put("QDB25C", Date::today());
        db.done(hist);
    }
    putStatus(db, invoice, person, newStatus);
}

// Whether the coverage is one of the patient's enrollments.
bool enrolledIn(Tables& db, std::string_view person, std::string_view coverage) {
    bool found = false;
    scanPrefix(db.get("qdb070"), "QDB07A", padded(coverage, 10), [&](Table& t) {
        // The scan goes on only while no match is found, so the result cannot be overwritten by a
        // later enrollment.
        found = t.str("QDB07B").substr(0, 8) == padded(person, 8);
        return !found;
    });
    return found;
}

}  // namespace

// The current letter picks the path: 'D', 'F' and 'K' go through the claim batches, 'J' changes at
// once, 'H' depends on the qdb240 rows, and the others only set a message. That message is filled
// in for refusals as well, so the caller can show it either way.
ReorderOutcome reorderInvoice(platform::Session& s, std::string_view invoice, std::string_view person) {
    const std::string inv = padded(invoice, 10);
    ReorderOutcome out;
    Tables db(s, false);
    Table& st = db.get("qdb110");
    const char status = findExact(st, "QDB11A", inv) ? letterAt(st.str("QDB11B"), 0, ' ') : ' ';
    const Date today = Date::today();

    // The batch reorder: `onNew` is the status without claim-line rows.
    auto batchReorder = [&](char newStatus, const std::string& message, bool coverageDecides) {
        Table& cl = db.get("qdb230");
        std::vector<uint32_t> recs = prefixRows(cl, "QDB23A", inv);
        // Without claim rows the new status is 'A', whatever status the caller of the lambda asked
        // for.
        if (recs.empty()) {
            statusChange(db, inv, person, 'A');
            out = {true, 'A', "Reordered as New"};
            return;
        }
        for (uint32_t r : recs) {
            cl.go(r);
            const char c = letterAt(cl.str("QDB23C"), 0, ' ');
            const std::string a = cl.str("QDB23A");
            // The first row in state 'A', 'C' or 'B' decides the outcome. An 'A' row refuses the
            // reorder and hands back carrier and batch, cut from a key of invoice 10, carrier 8
            // and batch 12. Once markBatchComplete has turned such rows to 'B', this test lets
            // them through.
            if (c == 'A') {
                out.message = "Claim batch not updated";
                out.carrier = a.substr(10, 8);
                out.batch = a.substr(18, 12);
                return;
            }
            if (c == 'C') {
                out.message = "Cannot Reorder Claim Reconciled";
                return;
            }
            if (c != 'B') continue;
            // Turns the 'B' rows of this invoice, carrier and batch to 'F'. The loop moves the
            // table off the row that decided, so the code after it works from the copied key.
            for (uint32_t q : prefixRows(cl, "QDB23A", a)) {
                cl.go(q);
                if (letterAt(cl.str("QDB23C"), 0, ' ') != 'B' || !db.lock(cl)) continue;
                cl.put("QDB23C", "F");
                cl.put("QDB23D", today);
                db.done(cl);
            }
            const std::string carrier = a.substr(10, 8), batch = a.substr(18, 12);
            Table& bc = db.get("qdb220");
            std::string coverage;
            // This table's key begins with the carrier, not the invoice. The coverage is read
            // before locking, so it is known even when the row cannot be updated.
            if (findPrefix(bc, "QDB22A", carrier + batch + inv)) {
                coverage = bc.str("QDB22E");
                if (db.lock(bc)) {
                    bc.put("QDB22C", "F");
                    bc.put("QDB22D", today);
                    db.done(bc);
                }
            }
            char target = newStatus;
            std::string text = message;
            if (coverageDecides) {
                // For status 'F' the patient's enrollments decide: a coverage the patient still
                // has gives 'A', a blank or unknown one gives 'B'.
                const bool enrolled = !trimmed(coverage).empty() && enrolledIn(db, person, coverage);
                target = enrolled ? 'A' : 'B';
                text = enrolled ? "Reordered as New" : "Not sure";
            }
            statusChange(db, inv, person, target);
            out = {true, target, text};
            return;
        }
        // No row in a state the reorder knows.
        out.message = "Not sure";
    };

    switch (status) {
    case 'A': out.message = "Invoice in NEW status"; break;
    case 'B': out.message = "Invoice in SUSPEND status"; break;
    case 'C': out.message = "Invoice in RELEASE status"; break;
    case 'D': batchReorder('C', "Invoice Reorder Successful.", false); break;
    case 'E': out.message = "Primary has been reconciled"; break;
    case 'F': batchReorder('A', "", true); break;
    case 'G': out.message = "Other insurance has been reconciled"; break;
    case 'K': batchReorder('C', "Invoice Paid In Full.", false); break;
    case 'J':
        statusChange(db, inv, person, 'C');
        out = {true, 'C', "Not sure"};
        break;
    case 'H': {
        Table& act = db.get("qdb240", 2);
        std::vector<uint32_t> recs;
        act.seek(inv, true);
        for (; !act.eof() && act.str("QDB24F") == inv; act.skip())
            if (!act.deleted()) recs.push_back(act.recno());
        // Stands unless a row below is in state 'A' or 'B'.
        out.message = "Not sure";
        for (uint32_t r : recs) {
            act.go(r);
            const char c = letterAt(act.str("QDB24C"), 0, ' ');
            // An 'A' row only leaves its message and the search goes on, so a later 'B' row can
            // still carry out the reorder.
            if (c == 'A') {
                out.message = "Invoice not printed";
                continue;
            }
            if (c != 'B') continue;
            if (db.lock(act)) {
                act.put("QDB24C", "F");
                act.put("QDB24D", today);
                db.done(act);
            }
            std::set<std::string> batches;
            scanPrefix(db.get("qdb230"), "QDB23A", inv, [&](Table& t) {
                if (letterAt(t.str("QDB23C"), 0, ' ') == 'C') batches.insert(t.str("QDB23A").substr(18, 12));
                return true;
            });
            // Counts the different batches with a row in state 'C', each once however many rows it
            // has: none gives 'C', one gives 'E', two or more give 'G'.
            const char target = batches.empty() ? 'C' : batches.size() == 1 ? 'E' : 'G';
            statusChange(db, inv, person, target);
            out = {true, target, "Invoice Reorder Successful."};
            // Leaves only the loop over the rows, so a single 'B' row is processed; the break
            // after the loop ends the case.
            break;
        }
        break;
    }
    default: out.message = "Not sure"; break;
    }
    return out;
}

void markBatchComplete(platform::Session& s, std::string_view batch, std::string_view carrier) {
    if (trimmed(batch).empty() || trimmed(batch) == "?") return;
    // Both parts are padded because they are joined into keys in differing order: batch then
    // carrier for qdb210, carrier then batch for qdb220, and invoice, carrier, batch for qdb230.
    const std::string b = padded(batch, 12), c = padded(carrier, 8);
    const Date today = Date::today();
    Tables db(s, false);
    Table& bt = db.get("qdb200");
    // Only the batch row depends on QDB20E being 'F'. The carrier and claim rows below are marked
    // in either case.
    if (findExact(bt, "QDB20A", b) && letterAt(bt.str("QDB20E"), 0, ' ') == 'F' && db.lock(bt)) {
        bt.put("QDB20C", "E");
        bt.put("QDB20D", today);
        db.done(bt);
    }
    Table& bcar = db.get("qdb210");
    for (uint32_t r : prefixRows(bcar, "QDB21A", b + c)) {
        bcar.go(r);
        if (!db.lock(bcar)) continue;
        bcar.put("QDB21B", "B");
        bcar.put("QDB21C", today);
        db.done(bcar);
    }
    Table& claims = db.get("qdb220");
    Table& cl = db.get("qdb230");
    for (uint32_t r : prefixRows(claims, "QDB22A", c + b)) {
        claims.go(r);
        // The invoice is read while the table still stands on this claim and then picks out its
        // rows in qdb230. Those rows are set to "B" whatever state they held, even if the claim
        // row itself could not be locked.
        const std::string inv = claims.str("QDB22A").substr(20, 10);
        if (db.lock(claims)) {
            claims.put("QDB22C", "B");
            claims.put("QDB22D", today);
            db.done(claims);
        }
        for (uint32_t q : prefixRows(cl, "QDB23A", inv + c + b)) {
            cl.go(q);
            if (!db.lock(cl)) continue;
            cl.put("QDB23C", "B");
            cl.put("QDB23D", today);
            db.done(cl);
        }
    }
}

}  // namespace zq::claims
