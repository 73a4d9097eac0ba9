/*
 * Keeps a patient's institutional cases in several tables joined by the case id, opens claims from
 * them and files one claim at a time into a batch. The letter tables below map array slots to
 * field names, and loadCase() and the save functions walk them the same way, so what one dialog
 * saves comes back in the same slot. ADD27300() copies the case's diagnoses into rows of the
 * claim's own; later case edits do not reach them, while CTLD27501A() rewrites them. A claim's
 * status is read from two places: caseClaims() takes it from qdb110, CTLD27401() from the ninth
 * character of QDB12C.
 */
#include "claims/cases.hpp"

#include "claims/batch.hpp"
#include "claims/claim_entry.hpp"
#include "claims/process.hpp"
#include "claims/single.hpp"
#include "claims/tables.hpp"
#include "codes/lines/status_lines.hpp"
#include "database/ids.hpp"
#include "database/schema.hpp"
#include "platform/session.hpp"

namespace zq::claims {

using platform::Date;
using platform::Decimal;
using platform::Table;

namespace {

// Field names by letter: "QDB51" + 'D' -> "QDB51D".
std::string fld(const char* stem, char letter) { return std::string(stem) + letter; }

// An empty field and a blank one both give ' ', so callers can compare one letter without testing
// the length first.
char letterOf(const std::string& s) { return !s.empty() && s[0] != ' ' ? s[0] : ' '; }

// The other procedure pairs of qdb510 and the occurrences of qdb590.
constexpr char kProcLetters[5][2] = {{'N', 'O'}, {'P', 'Q'}, {'R', 'S'}, {'T', 'U'}, {'V', 'W'}};
// Each row is a code field and its date field, in slot order; changing the order would move stored
// data to other slots.
constexpr char kOccLetters[8][2] = {{'B', 'C'}, {'D', 'E'}, {'F', 'G'}, {'H', 'I'},
                                    {'J', 'K'}, {'L', 'M'}, {'N', 'O'}, {'P', 'Q'}};
// Code, from date and to date of each span; these fields follow directly on the occurrence pairs
// above.
constexpr char kSpanLetters[2][3] = {{'R', 'S', 'T'}, {'U', 'V', 'W'}};
// Every second letter only, so the field cannot be computed as 'B' + k the way the diagnosis
// fields are.
constexpr char kValueLetters[8] = {'B', 'D', 'F', 'H', 'J', 'L', 'N', 'P'};

// Trims before padding, so an id passed with or without surrounding blanks leads to the same
// 8-character key.
std::string caseKey(std::string_view id) { return padded(trimmed(id), 8); }

}  // namespace

// ---------------------------------------------------------------- cases

std::string ADD27700(platform::Session& s, std::string_view institution, std::string_view provider,
                     std::string_view person) {
    Tables db(s, false);
    Table& c = db.get("qdb390");
    const std::string id = db.appendId(c, database::table("qdb390"));
    if (id.empty()) return {};
    c.put("QDB39B", std::string(institution));
    c.put("QDB39C", std::string(provider));
    c.put("QDB39D", std::string(person));
    c.put("QDB39F", "A");
    // The case row is finished before its companion rows are tried. If one of those cannot be
    // appended the id is still returned, and loadCase() then shows the gap through hasCodes or
    // hasOccurrences.
    db.done(c);
    Table& codes = db.get("qdb510");
    if (db.append(codes)) {
        codes.put("QDB51A", id);
        codes.put("QDB51X", "AAAAAAAA");
        db.done(codes);
    }
    Table& occ = db.get("qdb590");
    if (db.append(occ)) {
        occ.put("QDB59A", id);
        db.done(occ);
    }
    return id;
}

std::vector<CaseRow> personCases(platform::Session& s, std::string_view person) {
    std::vector<CaseRow> out;
    Tables db(s, false);
    scanPrefix(db.get("qdb390", 3), "QDB39D", padded(person, 8), [&](Table& t) {
        out.push_back({t.trim("QDB39A"), t.date("QDB39E"), t.date("QDB39I"), letterOf(t.str("QDB39F"))});
        return true;
    });
    return out;
}

// Skips the zeros after "CM" but stops at the last digit: "CM000120" gives "CM-120" and "CM000000"
// gives "CM-0". Padding the id to 8 first keeps the index valid for a shorter id.
std::string DISP27700(const CaseRow& c, bool century) {
    const std::string id = padded(c.id, 8);
    size_t i = 2;
    while (i < 7 && id[i] == '0') ++i;
    const std::string row = padded("CM-" + trimmed(id.substr(i)), 9) + c.admission.dtoc(century) + " " +
                            c.discharge.dtoc(century);
    return padded(row, 36);
}

// Looks up the four rows independently. A missing row leaves its part of the result at the
// defaults and its flag false, and the other rows are still read.
CaseData loadCase(platform::Session& s, std::string_view caseId) {
    CaseData d;
    const std::string key = caseKey(caseId);
    Tables db(s, false);
    Table& c = db.get("qdb390");
    if (findExact(c, "QDB39A", key)) {
        d.found = true;
        d.admission = c.date("QDB39E");
        d.discharge = c.date("QDB39I");
        const char st = letterOf(c.str("QDB39F"));
        // A blank stored status is shown as 'A', the letter ADD27700() gives a new case.
        d.status = st == ' ' ? 'A' : st;
        // Slots 0 to 6 are the fields QDB39K to QDB39Q; CTLD35609A() writes them with the same
        // arithmetic.
        for (size_t k = 0; k < 7; ++k) d.conditions[k] = c.trim(fld("QDB39", static_cast<char>('K' + k)));
    }
    Table& codes = db.get("qdb510");
    if (findExact(codes, "QDB51A", key)) {
        d.hasCodes = true;
        d.principal = codes.trim("QDB51B");
        d.admitting = codes.trim("QDB51C");
        for (size_t k = 0; k < 8; ++k) d.otherDx[k] = codes.trim(fld("QDB51", static_cast<char>('D' + k)));
        d.procedure = codes.trim("QDB51L");
        d.procedureDate = codes.date("QDB51M");
        for (size_t k = 0; k < 5; ++k)
            d.otherProcedures[k] = {codes.trim(fld("QDB51", kProcLetters[k][0])),
                                    codes.date(fld("QDB51", kProcLetters[k][1]))};
    }
    Table& occ = db.get("qdb590");
    if (findExact(occ, "QDB59A", key)) {
        d.hasOccurrences = true;
        for (size_t k = 0; k < 8; ++k)
            d.occurrences[k] = {occ.trim(fld("QDB59", kOccLetters[k][0])), occ.date(fld("QDB59", kOccLetters[k][1]))};
        for (size_t k = 0; k < 2; ++k)
            d.spans[k] = {occ.trim(fld("QDB59", kSpanLetters[k][0])), occ.date(fld("QDB59", kSpanLetters[k][1])),
                          occ.date(fld("QDB59", kSpanLetters[k][2]))};
    }
    Table& val = db.get("qdb690");
    if (findExact(val, "QDB69A", key)) {
        d.hasValues = true;
        for (size_t k = 0; k < 8; ++k) d.values[k] = val.trim(fld("QDB69", kValueLetters[k]));
    }
    return d;
}

void CTLD35600A(platform::Session& s, std::string_view caseId, const CaseEdit& e) {
    const std::string key = caseKey(caseId);
    Tables db(s, false);
    Table& c = db.get("qdb390");
    if (!findExact(c, "QDB39A", key) || !db.lock(c)) return;
    c.put("QDB39E", e.admission);
    // The principal diagnosis is stored twice, here and in QDB51B below. CTLD13927A() reads this
    // copy and loadCase() the other, so both have to be written from the same value.
    c.put("QDB39H", e.principal);
    c.put("QDB39I", e.discharge);
    c.put("QDB39F", std::string(1, e.status));
    db.done(c);
    Table& codes = db.get("qdb510");
    if (!findExact(codes, "QDB51A", key) || !db.lock(codes)) return;
    codes.put("QDB51B", e.principal);
    codes.put("QDB51C", e.admitting);
    codes.put("QDB51L", e.procedure);
    codes.put("QDB51M", e.procedureDate);
    db.done(codes);
}

void CTLD35602A(platform::Session& s, std::string_view caseId, const std::array<std::string, 8>& otherDx) {
    Tables db(s, false);
    Table& codes = db.get("qdb510");
    if (!findExact(codes, "QDB51A", caseKey(caseId)) || !db.lock(codes)) return;
    // All eight slots are written, so a blank entry clears the code that was stored there.
    for (size_t k = 0; k < 8; ++k) codes.put(fld("QDB51", static_cast<char>('D' + k)), otherDx[k]);
    db.done(codes);
}

void CTLD35603A(platform::Session& s, std::string_view caseId, const std::array<Occurrence, 8>& occurrences,
                const std::array<OccurrenceSpan, 2>& spans) {
    const std::string key = caseKey(caseId);
    Tables db(s, false);
    Table& c = db.get("qdb390");
    // The case row is locked although nothing is written to it: when the case is missing or its
    // lock is refused, the occurrences are not saved either.
    if (!findExact(c, "QDB39A", key) || !db.lock(c)) return;
    Table& occ = db.get("qdb590");
    if (!findExact(occ, "QDB59A", key) || !db.lock(occ)) return;
    for (size_t k = 0; k < 8; ++k) {
        occ.put(fld("QDB59", kOccLetters[k][0]), occurrences[k].code);
        occ.put(fld("QDB59", kOccLetters[k][1]), occurrences[k].date);
    }
    for (size_t k = 0; k < 2; ++k) {
        occ.put(fld("QDB59", kSpanLetters[k][0]), spans[k].code);
        occ.put(fld("QDB59", kSpanLetters[k][1]), spans[k].from);
        occ.put(fld("QDB59", kSpanLetters[k][2]), spans[k].to);
    }
    db.done(occ);
}

void CTLD35605A(platform::Session& s, std::string_view caseId, const std::array<OtherProcedure, 5>& procedures) {
    const std::string key = caseKey(caseId);
    Tables db(s, false);
    Table& c = db.get("qdb390");
    // As in CTLD35603A(), the lock on the case row only guards the save; the codes row is the one
    // that changes.
    if (!findExact(c, "QDB39A", key) || !db.lock(c)) return;
    Table& codes = db.get("qdb510");
    if (!findExact(codes, "QDB51A", key) || !db.lock(codes)) return;
    for (size_t k = 0; k < 5; ++k) {
        codes.put(fld("QDB51", kProcLetters[k][0]), procedures[k].code);
        codes.put(fld("QDB51", kProcLetters[k][1]), procedures[k].date);
    }
    db.done(codes);
}

void CTLD35607A(platform::Session& s, std::string_view caseId, const std::array<std::string, 8>& values) {
    const std::string key = caseKey(caseId);
    Tables db(s, false);
    Table& val = db.get("qdb690");
    // Updates the row when there is one and appends it otherwise. The key is put only on the
    // append path, and both paths then share the writes below. A refused lock or append saves
    // nothing.
    if (findExact(val, "QDB69A", key)) {
        if (!db.lock(val)) return;
    } else {
        if (!db.append(val)) return;
        val.put("QDB69A", key);
    }
    for (size_t k = 0; k < 8; ++k) val.put(fld("QDB69", kValueLetters[k]), values[k]);
    db.done(val);
}

void CTLD35609A(platform::Session& s, std::string_view caseId, const std::array<std::string, 7>& conditions) {
    Tables db(s, false);
    Table& c = db.get("qdb390");
    // The condition codes are fields of the case row itself, so this one lock covers the whole
    // save.
    if (!findExact(c, "QDB39A", caseKey(caseId)) || !db.lock(c)) return;
    for (size_t k = 0; k < 7; ++k) c.put(fld("QDB39", static_cast<char>('K' + k)), conditions[k]);
    db.done(c);
}

std::string CTLD35603B(platform::Session& s, std::string_view code) {
    const std::string c = trimmed(code);
    if (c.empty()) return {};
    Tables db(s, false);
    Table& t = db.get("qdb540");
    // The text is joined without a blank: an unknown code "X1" gives "X1Not on File".
    return findExact(t, "QDB54A", c) ? t.trim("QDB54B") : c + "Not on File";
}

std::string CTLD13927A(platform::Session& s, std::string_view caseId) {
    // Without this test a blank id would be padded to eight blanks and searched for as a key.
    if (trimmed(caseId).empty()) return {};
    Tables db(s, false);
    Table& c = db.get("qdb390");
    return findExact(c, "QDB39A", caseKey(caseId)) ? c.trim("QDB39H") : std::string();
}

// ---------------------------------------------------------------- claims of a case

std::string ADD27300(platform::Session& s, std::string_view person, std::string_view provider,
                     const Date& billing, std::string_view caseId, char relatedTo) {
    Tables db(s, false);
    const std::string id = db.newInvoiceHead();
    if (id.empty()) return {};
    Table& detail = db.get("qdb120");
    if (db.append(detail)) {
        detail.put("QDB12A", id);
        detail.put("QDB12B", Decimal(1, 0));
        // Only the 8 characters of the person are stored, which leaves the ninth position, the
        // status copy, blank. CTLD27401() sorts a blank below 'C' and so answers NotReleased for a
        // claim fresh from here.
        detail.put("QDB12C", padded(person, 8));
        detail.put("QDB12D", std::string(provider));
        detail.put("QDB12F", Decimal(0, 2));
        detail.put("QDB12G", billing);
        detail.put("QDB12H", caseKey(caseId));
        db.done(detail);
    }
    Table& codes = db.get("qdb510");
    // A case without a codes row still yields a valid claim, just one without diagnoses.
    if (!findExact(codes, "QDB51A", caseKey(caseId))) return id;
    std::vector<std::string> dx;
    // The ten fields B to K run principal, admitting, then the eight others. With B filled, C
    // blank and D filled only B is copied, so the claim's diagnosis numbers have no gaps.
    for (char f = 'B'; f <= 'K'; ++f) {
        const std::string code = codes.trim(fld("QDB51", f));
        if (code.empty()) break;   // the first blank code ends the copy
        dx.push_back(code);
    }
    Table& diag = db.get("qdb130");
    for (size_t k = 0; k < dx.size(); ++k) {
        if (!db.append(diag)) break;
        // The key is the invoice id and a two-digit number: k = 0 gives "01" and k = 9 gives "10".
        // CTLD27500A() and CTLD27501A() build the same key.
        diag.put("QDB13A", id + (k + 1 < 10 ? "0" : "") + std::to_string(k + 1));
        diag.put("QDB13B", dx[k]);
        diag.put("QDB13E", std::string(1, relatedTo));
        diag.put("QDB13G", "C");
        db.done(diag);
    }
    return id;
}

std::vector<CaseClaimRow> caseClaims(platform::Session& s, std::string_view caseId, bool century) {
    std::vector<CaseClaimRow> out;
    const std::string key = caseKey(caseId);
    Tables db(s, false);
    Table& status = db.get("qdb110");
    Table& batchRows = db.get("qdb220", 3);
    struct Head {
        std::string invoice;
        Date billing;
        Decimal amount;
    };
    // The claims are collected first, and the status and batch tables are consulted only after the
    // scan of qdb120 has ended.
    std::vector<Head> heads;
    scanPrefix(db.get("qdb120", 5), "QDB12H", key, [&](Table& t) {
        if (t.str("QDB12H") == key) heads.push_back({t.trim("QDB12A"), t.date("QDB12G"), t.num("QDB12F")});
        return true;
    });
    for (const Head& h : heads) {
        std::string text = padded(database::displayId(h.invoice), 11);
        char letter = ' ';
        if (findExact(status, "QDB11A", h.invoice)) {
            letter = letterOf(status.str("QDB11B"));
            text += codes::QDB00003(std::string(1, letter), "?");
        } else {
            text += "Not found in select qdb110";
        }
        // Batch rows are looked up only for status letters after 'C'; for a blank, 'A', 'B' or 'C'
        // no star is added.
        if (letter > 'C' && letter != ' ') {
            // Tells whether the invoice has an undeleted batch row with the given status. Order 3
            // is searched by invoice plus status letter, for example "I000000012" and 'A' as 11
            // characters. The loop passes over deleted rows while that pair still matches and
            // gives up at the first row that differs.
            auto has = [&](char rowStatus) {
                const std::string want = padded(h.invoice, 10) + rowStatus;
                if (!batchRows.seek(want)) return false;
                for (; !batchRows.eof(); batchRows.skip()) {
                    const std::string k = batchRows.str("QDB22A");
                    // The invoice is at characters 21 to 30 of QDB22A. The length test comes first
                    // because substr() throws when its start lies beyond the end of the string.
                    if (k.size() < 30 || k.substr(20, 10) + letterOf(batchRows.str("QDB22C")) != want) return false;
                    if (!batchRows.deleted()) return true;
                }
                return false;
            };
            if (has('A')) text += " *";
            if (has('B')) text += " **";
        }
        // Padding to 50 lines up the date and amount columns whatever the length of the status
        // text and stars.
        text = padded(text, 50) + h.billing.dtoc(century) + "  " + h.amount.rescaled(2).str(9, 2);
        out.push_back({h.invoice, text});
    }
    return out;
}

std::string CTLD27301(platform::Session& s, std::string_view invoice) {
    const InvoiceBatchRow r = invoiceBatchRow(s, invoice, 'A');
    // Both results fill 12 characters, the width of the batch part of a qdb210 key.
    return r.batch.empty() ? "?" + std::string(11, ' ') : padded(r.batch, 12);
}

std::string CTLD27303(platform::Session& s, std::string_view invoice, std::string_view batch, int mode) {
    const std::string none = "?" + std::string(7, ' ');
    {
        Tables db(s, false);
        if (given(trimmed(batch))) {
            Table& bc = db.get("qdb210");
            // QDB21A holds the batch in its first 12 characters and the carrier in the next 8, so
            // the carrier is cut from the key itself. A batch that is not found goes on to the
            // mode test below.
            if (findPrefix(bc, "QDB21A", padded(batch, 12))) return bc.str("QDB21A").substr(12, 8);
        }
        if (mode != 2) return none;
        Table& head = db.get("qdb120");
        if (!findExact(head, "QDB12A", invoice)) return none;
        // Cuts off the status letter that can follow the person id in this field.
        const std::string person = head.str("QDB12C").substr(0, 8);
        // The person's first enrollment: primary and active.
        Table& en = db.get("qdb070", 2);
        if (!findPrefix(en, "QDB07B", person)) return none;
        const std::string b = en.str("QDB07B");
        // The ninth character of QDB07B must be 'B' for primary and QDB07C must start with 'B' for
        // active. Only the first enrollment found is tested; if it fails, later ones are not
        // tried.
        if (b.size() < 9 || b[8] != 'B' || letterOf(en.str("QDB07C")) != 'B') return none;
        Table& cov = db.get("qdb060");
        if (!findExact(cov, "QDB06A", en.str("QDB07A"))) return none;
        return padded(cov.trim("QDB06C"), 8);
    }
}

std::string CTLD27500A(platform::Session& s, std::string_view k, std::string_view invoice) {
    Tables db(s, false);
    Table& t = db.get("qdb130");
    return findExact(t, "QDB13A", padded(invoice, 10) + std::string(k)) ? padded(t.trim("QDB13B"), 6)
                                                                         : std::string(6, ' ');
}

std::array<std::string, 10> caseDiagnoses(platform::Session& s, std::string_view caseId) {
    std::array<std::string, 10> out;
    const CaseData d = loadCase(s, caseId);
    // A missing case gives ten blanks. For a case on file each code keeps its slot, so a blank
    // admitting code stays as a blank second entry, unlike the copy in ADD27300(), which stops
    // there.
    if (!d.found) return out;
    out[0] = d.principal;
    out[1] = d.admitting;
    for (size_t k = 0; k < 8; ++k) out[k + 2] = d.otherDx[k];
    return out;
}

// Works slot by slot, the row number being the slot plus one. With codes in slots 0 and 2 only,
// rows 01 and 03 are written and an existing row 02 is removed; the later codes do not move up.
void CTLD27501A(platform::Session& s, std::string_view invoice, const std::array<std::string, 10>& codes) {
    const std::string inv = padded(invoice, 10);
    Tables db(s, false);
    Table& t = db.get("qdb130");
    auto keyOf = [&](size_t k) { return inv + (k + 1 < 10 ? "0" : "") + std::to_string(k + 1); };
    for (size_t k = 0; k < 10; ++k) {
        const std::string code = trimmed(codes[k]);
        if (findExact(t, "QDB13A", keyOf(k))) {
            // A refused lock skips this diagnosis only; the remaining ones are still written.
            if (!db.lock(t)) continue;
            if (code.empty()) {
                t.del();
            } else {
                t.put("QDB13B", code);
                // On an update only the first diagnosis has QDB13E and QDB13G reset; the others
                // keep what they held. Newly appended rows get "A" in both, whatever their number.
                if (k == 0) {
                    t.put("QDB13E", "A");
                    t.put("QDB13G", "A");
                }
            }
            db.done(t);
        } else if (!code.empty() && db.append(t)) {
            t.put("QDB13A", keyOf(k));
            t.put("QDB13B", code);
            t.put("QDB13E", "A");
            t.put("QDB13G", "A");
            db.done(t);
        }
    }
    // A second pass finds each row again by its key, so it covers the rows updated above as well
    // as the appended ones.
    for (size_t k = 0; k < 10; ++k) {
        if (!findExact(t, "QDB13A", keyOf(k)) || !db.lock(t)) continue;
        t.put("QDB13H", Decimal(0, 0));
        db.done(t);
    }
}

// ---------------------------------------------------------------- single claim processing

InstitutionalRun CTLD27401(platform::Session& s, std::string_view institution, std::string_view provider,
                           std::string_view invoice, std::string_view person, std::string_view guarantor,
                           std::string_view coverage, std::string_view isysini,
                           const std::function<bool()>& cancel) {
    InstitutionalRun r;
    // Any other length leaves the outcome at None, before a table is opened.
    if (trimmed(coverage).size() != 10) return r;
    // Both ids are padded because they are joined with further characters into keys below; a
    // shorter id would shift the letter after it.
    const std::string inv = padded(invoice, 10);
    const std::string per = padded(person, 8);
    Processing p;
    p.institution = given(institution) ? trimmed(institution) : "?";
    p.provider = trimmed(provider);
    p.isysini = std::string(isysini);
    Tables db(s, false);
    ClaimFiler f(db, p);

    Table& head = db.get("qdb120");
    char copy = ' ';
    if (findExact(head, "QDB12A", inv)) {
        // Set before any of the checks, so the amount is also available with the outcomes that
        // refuse the claim.
        r.amount = head.num("QDB12F").rescaled(2);
        const std::string c = head.str("QDB12C");
        copy = c.size() >= 9 ? c[8] : ' ';
        // The letters are compared by order. A blank, 'A' or 'B' is not yet released, 'C' goes
        // straight to the coverage checks, and a later letter first has its batch rows examined.
        if (copy < 'C') {
            r.outcome = InstitutionalRun::Outcome::NotReleased;
            return r;
        }
    }
    // A batch row with status 'A' stops the run and one with 'B' offers the cancel. With neither,
    // the claim falls through and is filed like a released one.
    if (copy > 'C') {
        if (!invoiceBatchRow(s, inv, 'A').batch.empty()) {
            r.outcome = InstitutionalRun::Outcome::NotComplete;
            return r;
        }
        if (!invoiceBatchRow(s, inv, 'B').batch.empty()) {
            // Set before asking, so it stands when the answer is No and also when no `cancel`
            // function was passed.
            r.outcome = InstitutionalRun::Outcome::Kept;
            if (cancel && cancel()) {
                // Status "L", fees and amount 0, batch-claim rows removed;
                // the payment rows stay: they are money received.
                Table& st = db.get("qdb110");
                if (findExact(st, "QDB11A", inv) && db.lock(st)) {
                    st.put("QDB11B", "L");
                    st.put("QDB11C", Date::today());
                    db.done(st);
                }
                Table& lines = db.get("qdb140");
                // Record numbers are gathered first and each line is then visited by number, so no
                // line is locked or written while the scan is still walking the table. The
                // batch-claim rows below are handled the same way.
                std::vector<uint32_t> recs;
                scanPrefix(lines, "QDB14A", inv, [&](Table& l) {
                    recs.push_back(l.recno());
                    return true;
                });
                for (uint32_t rec : recs) {
                    lines.go(rec);
                    if (!db.lock(lines)) continue;
                    lines.put("QDB14G", Decimal(0, 2));
                    db.done(lines);
                }
                Table& h = db.get("qdb120");
                if (findExact(h, "QDB12A", inv) && db.lock(h)) {
                    // Writes the status copy to match the "L" put in qdb110 above. `per` is
                    // exactly the 8-character id, which puts the letter in the ninth position,
                    // where the check at the top reads it.
                    h.put("QDB12C", per + "L");
                    h.put("QDB12F", Decimal(0, 2));
                    db.done(h);
                }
                Table& rows = db.get("qdb220", 3);
                recs.clear();
                // Searches by invoice alone, without a status letter, so rows of every status are
                // collected. The loop ends at the first row of another invoice.
                rows.seek(inv, true);
                for (; !rows.eof(); rows.skip()) {
                    if (rows.str("QDB22A").substr(20, 10) != inv) break;
                    if (!rows.deleted()) recs.push_back(rows.recno());
                }
                for (uint32_t rec : recs) {
                    rows.go(rec);
                    if (!db.lock(rows)) continue;
                    rows.del();
                    db.done(rows);
                }
                r.outcome = InstitutionalRun::Outcome::Cancelled;
            }
            return r;
        }
    }

    // The chosen coverage must be the patient's primary enrollment.
    Table& en = db.get("qdb070", 2);
    // The ninth character 'B' limits the search to primary enrollments, and the first one found
    // must carry the chosen coverage id. This check and the two after it come before the batch is
    // made, so a refused claim leaves no empty batch behind.
    if (!findPrefix(en, "QDB07B", per + "B") || trimmed(en.str("QDB07A")) != trimmed(coverage)) {
        r.outcome = InstitutionalRun::Outcome::NotPrimary;
        return r;
    }
    // A claim without lines would be filed with nothing to send.
    if (!f.hasLines(inv)) {
        r.outcome = InstitutionalRun::Outcome::NoLines;
        return r;
    }
    Table& cov = db.get("qdb060");
    if (!findExact(cov, "QDB06A", coverage)) {
        r.outcome = InstitutionalRun::Outcome::NotPrimary;
        return r;
    }
    r.carrier = cov.trim("QDB06C");
    // The guarantor counts only when it is exactly 8 characters long; otherwise the insured comes
    // from the coverage row.
    const std::string insured = given(trimmed(guarantor)) && trimmed(guarantor).size() == 8 ? trimmed(guarantor)
                                                                                            : cov.trim("QDB06B");
    BatchHeader h;
    // The batch belongs to the institution when one is given, else to the provider.
    h.owner = given(institution) ? trimmed(institution) : trimmed(provider);
    h.type = batchtype::Claim;
    h.status = status::Pending;
    const std::string batch = CTL18227(db, h);
    if (batch.empty()) {
        r.outcome = InstitutionalRun::Outcome::Failed;
        return r;
    }
    // Stored before filing, so a failed run still names the batch that is voided below.
    r.batch = batch;
    // The batch already exists at this point. When the claim cannot be filed into it, the batch is
    // marked void instead of staying pending, and that change is committed too.
    if (!f.file(batch, r.carrier, inv, per, insured, coverage, 'B', 'D')) {
        setBatchStatus(db, batch, status::Void);   // nothing was filed into it
        r.outcome = InstitutionalRun::Outcome::Failed;
        db.commit();
        return r;
    }
    db.commit();
    r.outcome = InstitutionalRun::Outcome::Processed;
    return r;
}

}  // namespace zq::claims
