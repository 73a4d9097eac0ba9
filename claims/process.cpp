#include "claims/process.hpp"

#include <algorithm>
#include <vector>

#include "claims/batch.hpp"
#include "claims/format.hpp"
#include "claims/tables.hpp"
#include "platform/session.hpp"

namespace zq::claims {

using platform::Date;
using platform::Decimal;
using platform::Table;

std::string Processing::owner() const { return given(institution) ? trimmed(institution) : trimmed(provider); }

ClaimFiler::ClaimFiler(Tables& db, const Processing& p) : db_(db), p_(p) {
    if (p_.isysini.size() >= 13) unitsLetter_ = p_.isysini[12];
}

std::optional<InvoiceFacts> ClaimFiler::invoice(std::string_view invoice) {
    Table& t = db_.get("qdb120");
    if (!findExact(t, "QDB12A", invoice)) return std::nullopt;
    InvoiceFacts f;
    f.patient = trimmed(t.str("QDB12C").substr(0, 8));
    f.provider = t.trim("QDB12D");
    f.referring = t.trim("QDB12E");
    f.balance = t.num("QDB12F");
    return f;
}

std::string ClaimFiler::patientOf(std::string_view invoice) {
    Table& t = db_.get("qdb120");
    if (!findExact(t, "QDB12A", invoice)) return {};
    return trimmed(t.raw(t.fieldIndex("QDB12C")).substr(0, 8));
}

std::optional<ClaimFiler::Enrolled> ClaimFiler::enrolledAt(std::string_view patient, char order,
                                                           std::string_view carrier) {
    Table& en = db_.get("qdb070", 2);
    const int fb = en.fieldIndex("QDB07B"), fc = en.fieldIndex("QDB07C"), fa = en.fieldIndex("QDB07A");
    std::string key = padded(patient, 8);
    key += order;
    std::vector<std::string> coverages;
    if (en.seek(key)) {
        for (; !en.eof() && en.raw(fb).substr(0, key.size()) == key; en.skip()) {
            if (en.deleted() || en.raw(fc) != "B") continue;
            coverages.emplace_back(en.raw(fa));
        }
    }
    if (coverages.empty()) return std::nullopt;
    Table& cov = db_.get("qdb060");
    const std::string car = padded(carrier, 8);
    for (const std::string& c : coverages) {
        if (findExact(cov, "QDB06A", c) && cov.raw(cov.fieldIndex("QDB06C")) == car)
            return Enrolled{trimmed(c), cov.trim("QDB06B")};
    }
    return std::nullopt;
}

bool ClaimFiler::hasLines(std::string_view invoice) {
    return findPrefix(db_.get("qdb140"), "QDB14A", padded(invoice, 10));
}

// ---------------------------------------------------------------- payer

Payer ClaimFiler::payer(std::string_view patient, char order) {
    Payer r;
    struct Guarantor {
        char relation;
        std::string birth, id;
    };
    std::vector<Guarantor> gs;
    scanPrefix(db_.get("qdb050", 2), "QDB05B", padded(patient, 8), [&](Table& t) {
        const std::string rel = t.str("QDB05C");
        const char letter = rel.empty() ? ' ' : rel[0];
        if (letter > 'A' && letter <= 'Z') gs.push_back({letter, {}, t.trim("QDB05A")});
        return true;
    });
    if (gs.empty()) {
        r.verdict = {'B', reason::NoGuarantor, 'A'};
        return r;
    }
    if (gs.size() > 1) {
        Table& persons = db_.get("qdb040");
        for (Guarantor& g : gs)
            if (findExact(persons, "QDB04A", g.id)) g.birth = persons.str("QDB04M");
        std::stable_sort(gs.begin(), gs.end(), [](const Guarantor& a, const Guarantor& b) {
            return a.relation != b.relation ? a.relation < b.relation : a.birth < b.birth;
        });
    }
    r.guarantor = gs.front().id;

    // The patient's active enrollments in this order, with their coverages.
    struct Enrollment {
        std::string coverage, insured, carrier;
        bool coverageFound = false;
    };
    std::vector<Enrollment> es;
    scanPrefix(db_.get("qdb070", 2), "QDB07B", padded(patient, 8) + order, [&](Table& t) {
        if (t.str("QDB07C") == "B") es.push_back({t.trim("QDB07A"), {}, {}, false});
        return true;
    });
    Table& cov = db_.get("qdb060");
    for (Enrollment& e : es) {
        if (!findExact(cov, "QDB06A", e.coverage)) continue;
        e.coverageFound = true;
        e.insured = cov.trim("QDB06B");
        e.carrier = cov.trim("QDB06C");
    }
    for (const Guarantor& g : gs) {
        for (const Enrollment& e : es) {
            if (!e.coverageFound) {
                r.verdict = {'B', reason::ContractOutOfSync, 'A'};
                return r;
            }
            if (e.insured == g.id) {
                r.insured = g.id;
                r.coverage = e.coverage;
                r.carrier = e.carrier;
                return r;
            }
        }
    }
    r.verdict = {'H', reason::None, 'A'};
    return r;
}

// ---------------------------------------------------------------- edit checks

bool ClaimFiler::on(int check) const {
    return p_.iprocini.size() >= static_cast<size_t>(check) && p_.iprocini[static_cast<size_t>(check) - 1] == 'B';
}

const ClaimFiler::Person& ClaimFiler::person(std::string_view id) {
    auto it = persons_.find(id);
    if (it != persons_.end()) return it->second;
    if (persons_.size() > 20000) persons_.clear();
    Person p;
    Table& t = db_.get("qdb040");
    if (findExact(t, "QDB04A", id)) {
        p.found = true;
        p.first = t.trim("QDB04B");
        p.last = t.trim("QDB04D");
        p.address1 = t.trim("QDB04E");
        p.city = t.trim("QDB04G");
        p.state = t.trim("QDB04H");
        p.zip = t.trim("QDB04I");
        p.birth = trimmed(t.str("QDB04M"));
        p.altId = t.trim("QDB04Q");
        const std::string sex = t.str("QDB04N");
        p.sex = sex.empty() || sex[0] == ' ' ? 'A' : sex[0];
    }
    return persons_.emplace(std::string(id), std::move(p)).first->second;
}

std::string ClaimFiler::contractId(std::string_view owner, std::string_view carrier) {
    Table& t = db_.get("qdb020");
    if (!findExact(t, "QDB02A", padded(owner, 8) + padded(carrier, 8))) return {};
    return t.trim("QDB02B");
}

Verdict ClaimFiler::editChecks(std::string_view patient, std::string_view guarantor, std::string_view invoice,
                               std::string_view carrier) {
    Verdict v;
    auto fail = [&](char extended) { v = {'B', reason::ExtendedCheck, extended}; };
    // The person checks: 1 name, 2 address, 3 birth date, 5 alternate id,
    // 9 gender; on the patient, then on the guarantor.
    const bool personChecks = on(1) || on(2) || on(3) || on(5) || on(9);
    for (std::string_view id : {patient, guarantor}) {
        if (!personChecks || !given(id)) continue;
        const Person& p = person(trimmed(id));
        if (on(1) && (p.last.empty() || p.first.empty())) fail('B');
        if (on(2) && (p.address1.empty() || p.city.empty() || p.state.empty() || p.zip.empty())) fail('E');
        if (on(3) && p.birth.size() < 8) fail('D');
        if (on(5) && p.altId.empty()) fail('G');
        if (on(9) && p.sex == 'A') fail('K');
    }
    // 6: a primary active enrollment of the patient with an insured id.
    if (on(6)) {
        bool ok = false;
        scanPrefix(db_.get("qdb070", 2), "QDB07B", padded(patient, 8) + "B", [&](Table& t) {
            ok = t.str("QDB07C") == "B" && !t.trim("QDB07D").empty();
            return !ok;
        });
        if (!ok) fail('F');
    }
    std::optional<InvoiceFacts> inv;
    if (on(4) || on(7) || on(8)) inv = this->invoice(invoice);
    // 4: the referring source's contract with the carrier carries an id.
    if (on(4) && inv && given(inv->referring) && contractId(inv->referring, carrier).empty()) fail('H');
    // 7: the provider's last name.
    if (on(7)) {
        Table& t = db_.get("qdb010");
        if (!inv || !findExact(t, "QDB01A", inv->provider) || t.trim("QDB01B").empty()) fail('I');
    }
    // 8: the provider's contract with the carrier carries an id.
    if (on(8) && (!inv || contractId(inv->provider, carrier).empty())) fail('J');
    // 10: the carrier's payer id.
    if (on(10)) {
        Table& t = db_.get("qdb100");
        if (!findExact(t, "QDB10A", carrier) || t.trim("QDB10H").empty()) fail('L');
    }
    return v;
}

// ---------------------------------------------------------------- carrier

bool ClaimFiler::carrierOnFile(std::string_view carrier) {
    auto it = carriers_.find(carrier);
    if (it != carriers_.end()) return it->second;
    const bool on = given(carrier) && findExact(db_.get("qdb100"), "QDB10A", carrier);
    carriers_.emplace(std::string(carrier), on);
    return on;
}

char ClaimFiler::formatLetter(std::string_view carrier) {
    auto it = formats_.find(carrier);
    if (it != formats_.end()) return it->second;
    const std::string code =
        CTL18205(FormatTables{db_.get("qdb100"), db_.get("qdb020"), db_.get("qdb660")}, "?AA", carrier,
                 p_.institution, given(p_.provider) ? p_.provider : p_.owner(), p_.clearingService);
    const char letter = code.empty() ? '?' : code[0];
    formats_.emplace(std::string(carrier), letter);
    return letter;
}

// ---------------------------------------------------------------- lines

Decimal ClaimFiler::lineAmount(Table& line) {
    const Decimal tenth(1, 1);
    auto scaled = [&](const Decimal& u) { return unitsLetter_ == 'B' ? u.mul(tenth, u.scale() + 1) : u; };
    Decimal units = unitsLetter_ == 'C' ? Decimal(1, 0) : scaled(line.num("QDB14I"));
    const std::string key = line.str("QDB14A");
    // Tables without any row are not searched line by line.
    Table& mods = db_.get("qdb160");
    if (modifiersOnFile_ < 0) modifiersOnFile_ = mods.recCount() > 0;
    if (modifiersOnFile_)
        scanPrefix(mods, "QDB16A", key, [&](Table& m) {
            units += scaled(m.num("QDB16C"));
            return true;
        });
    Table& sup = db_.get("qdb330");
    if (supplementsOnFile_ < 0) supplementsOnFile_ = sup.recCount() > 0;
    if (supplementsOnFile_ && findExact(sup, "QDB33A", key)) units += sup.num("QDB33C");
    return units.mul(line.num("QDB14G"), 2);
}

// ---------------------------------------------------------------- status, suspend, file

bool ClaimFiler::setInvoiceStatus(std::string_view invoice, std::string_view patient, char letter, char reason,
                                  char extended) {
    Table& head = db_.get("qdb110");
    Table& detail = db_.get("qdb120");
    const bool haveHead = findExact(head, "QDB11A", invoice);
    const bool haveDetail = findExact(detail, "QDB12A", invoice);
    if ((haveHead && !db_.lock(head)) || (haveDetail && !db_.lock(detail))) return false;
    if (haveHead) {
        head.put("QDB11B", std::string(1, letter));
        head.put("QDB11C", Date::today());
        if (reason) head.put("QDB11D", std::string(1, reason));
        if (extended) head.put("QDB11E", std::string(1, extended));
    }
    if (haveDetail) detail.put("QDB12C", padded(patient, 8) + letter);
    return true;
}

bool ClaimFiler::suspend(std::string_view batch, std::string_view carrier, std::string_view invoice,
                         std::string_view patient, char reason, char extended) {
    if (!setInvoiceStatus(invoice, patient, 'B', reason, extended)) return false;
    Table& rows = db_.get("qdb220");
    std::vector<uint32_t> recs;
    scanPrefix(rows, "QDB22A", padded(carrier, 8) + padded(batch, 12) + padded(invoice, 10), [&](Table& t) {
        recs.push_back(t.recno());
        return true;
    });
    for (uint32_t r : recs) {
        rows.go(r);
        if (!db_.lock(rows)) continue;
        rows.del();
        db_.done(rows);
    }
    return true;
}

bool ClaimFiler::file(std::string_view batch, std::string_view carrier, std::string_view invoice,
                      std::string_view patient, std::string_view insured, std::string_view coverage, char letter,
                      char statusLetter) {
    const Date today = Date::today();
    const std::string inv = padded(invoice, 10);
    const std::string tail = padded(carrier, 8) + padded(batch, 12);

    // The claim's rows first, then its status: a claim whose rows or status
    // are refused takes back the rows it got and stays as it was for a
    // later batch, and the run says so.
    Table& lines = db_.get("qdb140");
    Table& out = db_.get("qdb230");
    Table& rows = db_.get("qdb220");
    std::vector<uint32_t> added;
    auto refused = [&](const std::string& what) {
        for (uint32_t r : added) {
            out.go(r);
            if (!db_.lock(out)) continue;
            out.del();
            db_.done(out);
        }
        db_.session().messages().alert({"Claim " + trimmed(invoice) + " was not filed; it is left for a later batch:",
                                        what + " is held by another user."});
        return false;
    };

    // One batch-line row per line of the invoice.
    struct Line {
        std::string suffix;
        Decimal amount;
    };
    std::vector<Line> ls;
    scanPrefix(lines, "QDB14A", inv, [&](Table& l) {
        ls.push_back({l.str("QDB14A").substr(10, 4), lineAmount(l)});
        return true;
    });
    const std::string remit = "RB0000000000" + padded(patient, 8);
    for (const Line& l : ls) {
        if (!db_.append(out)) return refused("The batch-line table");
        added.push_back(out.recno());
        out.put("QDB23A", inv + tail);
        out.put("QDB23B", l.suffix);
        out.put("QDB23C", "A");
        out.put("QDB23D", today);
        out.put("QDB23E", remit);
        out.put("QDB23F", l.amount);
        db_.done(out);
    }

    // The batch-claim row, its key completed with the format letter.
    const bool found = findPrefix(rows, "QDB22A", tail + inv);
    if (!(found ? db_.lock(rows) : db_.append(rows))) return refused("The batch-claim row");
    const uint32_t claimRow = rows.recno();
    if (!setInvoiceStatus(invoice, patient, statusLetter, reason::None, 'A')) {
        rows.go(claimRow);
        if (!found) rows.del();
        db_.done(rows);
        return refused("The invoice");
    }
    rows.go(claimRow);
    rows.put("QDB22A", tail + inv + letter);
    rows.put("QDB22B", insured);
    rows.put("QDB22C", "A");
    rows.put("QDB22D", today);
    rows.put("QDB22E", coverage);
    if (!found || rows.trim("QDB22F").empty()) rows.put("QDB22F", patient);
    db_.done(rows);

    const std::string bc = padded(batch, 12) + padded(carrier, 8) + letter;
    if (!batchCarriers_.contains(bc) && addBatchCarrier(db_, batch, carrier, letter)) batchCarriers_.insert(bc);
    return true;
}

}  // namespace zq::claims
