#include "claims/gather.hpp"

#include <algorithm>
#include <vector>

#include "claims/batch.hpp"
#include "claims/tables.hpp"
#include "platform/session.hpp"

namespace zq::claims {

using platform::Date;
using platform::Table;

namespace {

struct Gathered {
    std::string invoice, patient, insured, coverage;
};

char usable(char letter) { return (letter >= 'A' && letter <= 'Z') ? letter : 0; }

// The batch status from what was filed, and the batch's totals.
RunTotals finish(Tables& db, std::string_view batch, RunTotals t) {
    CTL18221(db, batch, t.filed, 1);
    const BatchTotals after = batchTotals(db, batch);
    t.claimCount = after.count;
    t.amount = after.amount;
    db.commit();
    return t;
}

}  // namespace

int CTL18228A(Tables& db, const Processing& p, std::string_view batch, std::string_view carrier, char letter,
              RunTotals& totals) {
    if (!given(batch) || !given(carrier)) return 0;
    ClaimFiler f(db, p);
    const char code = f.formatLetter(carrier);
    if (code == '?') return 0;
    const char fileAs = usable(letter) ? letter : code;
    const std::string car = padded(carrier, 8);
    const std::string tail = car + padded(batch, 12);
    const Date today = Date::today();

    std::vector<std::string> released;
    scanPrefix(db.get("qdb110", 2), "QDB11B", "C", [&](Table& t) {
        released.push_back(t.str("QDB11A"));
        return true;
    });
    std::vector<Gathered> claims;
    for (const std::string& invoice : released) {
        const std::string patient = f.patientOf(invoice);
        if (patient.empty()) continue;
        const std::optional<ClaimFiler::Enrolled> e = f.enrolledAt(patient, 'B', carrier);
        if (!e) continue;
        Table& rows = db.get("qdb220");
        if (!db.append(rows)) continue;
        rows.put("QDB22A", tail + padded(invoice, 10));
        rows.put("QDB22B", e->insured);
        rows.put("QDB22C", "A");
        rows.put("QDB22D", today);
        rows.put("QDB22E", e->coverage);
        rows.put("QDB22F", patient);
        claims.push_back({invoice, patient, e->insured, e->coverage});
    }
    totals.gathered += static_cast<long>(claims.size());

    long n = 0;
    for (const Gathered& c : claims) {
        if (p.status) p.say("Processing " + std::to_string(++n));
        Verdict v;
        if (!f.hasLines(c.invoice)) v = {'B', reason::EmptyInvoice, 'A'};
        else v = f.editChecks(c.patient, c.insured, c.invoice, carrier);
        const bool done = v.suspended() ? f.suspend(batch, carrier, c.invoice, c.patient, v.reason, v.extended)
                                        : f.file(batch, carrier, c.invoice, c.patient, c.insured, c.coverage,
                                                 fileAs, 'D');
        if (!done) ++totals.skipped;
        else if (v.suspended()) ++totals.suspended;
        else ++totals.filed;
    }
    return claims.empty() ? 0 : 1;
}

int CTL18228(Tables& db, const Processing& p, std::string_view batch, std::string_view service, char letter,
             RunTotals& totals) {
    if (!given(service)) return 0;
    std::vector<std::string> carriers;
    scanPrefix(db.get("qdb100", 3), "QDB10Q", padded(service, 8), [&](Table& t) {
        carriers.push_back(t.trim("QDB10A"));
        return true;
    });
    std::sort(carriers.begin(), carriers.end());
    int any = 0;
    for (const std::string& c : carriers) any |= CTL18228A(db, p, batch, c, letter, totals);
    return any;
}

static RunTotals makeReleaseBatch(platform::Session& s, const Processing& p, std::string_view carrier) {
    RunTotals t;
    if (!given(carrier)) return t;
    Tables db(s, p.bulk);
    ClaimFiler f(db, p);
    if (f.formatLetter(carrier) == '?') {
        s.messages().alert({"Release batch: the claims of carrier " + trimmed(carrier) + " are not output."});
        return t;
    }
    const std::string batch =
        CTL18227(db, batchHeader(s, p.systemId, p.institution, p.provider, batchtype::Primary));
    if (batch.empty()) return t;
    t.batchId = batch;
    CTL18228A(db, p, batch, carrier, 0, t);
    return finish(db, batch, t);
}

static RunTotals makeClearingBatch(platform::Session& s, const Processing& p, std::string_view service, char letter) {
    RunTotals t;
    if (trimmed(service).size() != 8) return t;
    Tables db(s, p.bulk);
    if (!findExact(db.get("qdb500"), "QDB50A", service)) {
        s.messages().alert({"Clearing Service", trimmed(service) + " not on file"});
        return t;
    }
    Processing q = p;
    q.clearingService = trimmed(service);
    BatchHeader h = batchHeader(s, q.systemId, q.institution, q.provider, batchtype::Primary);
    h.clearingService = q.clearingService;
    const std::string batch = CTL18227(db, h);
    if (batch.empty()) return t;
    t.batchId = batch;
    CTL18228(db, q, batch, service, letter, t);
    return finish(db, batch, t);
}


RunTotals releaseBatch(platform::Session& s, const Processing& p, std::string_view carrier) {
    try {
        return makeReleaseBatch(s, p, carrier);
    } catch (const TableBusy& e) {
        tableBusy(s, e, p.failed);
        return {};
    }
}


RunTotals CTLD29207(platform::Session& s, const Processing& p, std::string_view service, char letter) {
    try {
        return makeClearingBatch(s, p, service, letter);
    } catch (const TableBusy& e) {
        tableBusy(s, e, p.failed);
        return {};
    }
}

}  // namespace zq::claims
