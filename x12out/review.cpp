/*
 * Turns stored rows into the NM1, TRN, UM, HSD and DTP segments of a services review request, one
 * string per call, with "" for a segment that is switched off or has nothing to say. Each call
 * does its own lookups from the Compile and the claim's ids, so no state passes between the
 * builders. The check in reviewProblem reads the same qdb570 row that TRN, UM and HSD are filled
 * from. It has to come before them, because they do not test whether that row exists. Party and
 * date kinds without special treatment here are handed to the 837 builders.
 */
#include "x12out/review.hpp"

#include "platform/text.hpp"
#include "shell/dates.hpp"
#include "x12out/claimrows.hpp"
#include "x12out/claims.hpp"
#include "x12out/envelope.hpp"
#include "x12out/rows.hpp"

namespace zq::x12out {

namespace {

using platform::isBlank;

// An empty date gives "" and is never passed to the formatter.
std::string d8(const platform::Date& d) {
    return d.empty() ? std::string() : shell::dateDigits(d, shell::DateForm::CCYYMMDD);
}

// Element n (1-based) of a built segment replaced by `value`.
std::string withElement(const std::string& segment, const Separators& seps, int n, std::string_view value) {
    // An empty segment means the builder wrote nothing, and it must stay empty.
    if (segment.empty()) return segment;
    size_t at = 0;
    // Each pass steps just beyond one element separator. For NM1*82*1 and n = 1, `at` ends at 4,
    // the start of "82". A segment with fewer than n elements is returned unchanged.
    for (int i = 0; i < n; ++i) {
        at = segment.find(seps.element, at);
        if (at == std::string::npos) return segment;
        ++at;
    }
    // Searching for both separators lets the last element be replaced too. The braces build a
    // two-character set; parentheses would select the count-and-character constructor. One of the
    // two must follow the element, since substr throws when `end` is npos.
    const size_t end = segment.find_first_of(std::string{seps.element, seps.segment}, at);
    return segment.substr(0, at) + std::string(value) + segment.substr(end);
}

Row reviewRow(const Compile& c, std::string_view invoice) {
    RowReader r(c.s, c.rows);
    return r.seek("qdb570", 1, invoice);
}

// An NM1 of a non-person party: entity, type "2", name, id qualifier and id
// (both or neither written).
std::string partyNm1(const Compile& c, std::string_view prefix, std::string_view entity, std::string_view type,
                     std::string_view name, std::string_view qualifier, std::string_view id, const Tokens* t) {
    SegmentBuilder b(c, prefix, "NM1", t);
    if (!b.on()) return {};
    b.raw(1, entity);
    b.raw(2, type);
    b.resolved(3, name);
    b.empty(4, 7);
    // Both picks are taken before either is put, so the pairing test sees the texts as picked, not
    // the raw arguments, and can still clear both.
    Pick q = b.pickRaw(8, qualifier), v = b.pickResolved(9, id);
    if (isBlank(q.text) || isBlank(v.text)) q.text.clear(), v.text.clear();
    b.put(8, q);
    b.put(9, v);
    return b.finish();
}

}  // namespace

// The checks run in order and the first failure is the one reported. The texts are trimmed, so a
// value of blanks counts as missing.
std::string reviewProblem(const Compile& c, std::string_view invoice) {
    const Row review = reviewRow(c, invoice);
    if (!review) return "the invoice has no services review row";
    if (review.trim("QDB57L").empty()) return "its services review row has no trace number (TRN02)";
    if (review.trim("QDB57G").empty()) return "its services review row has no request category (UM01)";
    return {};
}

std::string CTL46710(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    // Tested before the switch so that a disabled NM1 costs no row lookups.
    if (!c.elements.on(std::string(prefix) + "NM1")) return {};
    RowReader r(c.s, c.rows);
    switch (kind) {
    case kSubmitter: {   // the UMO
        ContractRows rows = contractRows(r, c);
        if (!rows.contract) return {};
        Row carrier = r.seek("qdb100", 1, c.carrier);
        Tokens t{};
        t[kCarrierId] = carrier.trim("QDB10H");
        const std::string id = rows.config && !rows.config.trim("QDB66F").empty()
                                   ? rows.config.trim("QDB66F")
                                   : trimmed(rows.contract.sub("QDB02T", 1, 15));
        return partyNm1(c, prefix, "X3", "2", carrier.trim("QDB10B"), "46", id, &t);
    }
    case kReceiver: {    // the requester
        const bool npi = c.npiOn();
        if (c.institutionBased()) {
            Row inst = r.seek("qdb260", 1, c.institution);
            std::string q = "46", id = inst.trim("QDB26L");
            // The NPI replaces the "46" id only when the setting is on and the institution has
            // one. If the id chosen is still empty, partyNm1 drops the qualifier as well.
            if (npi && !inst.trim("QDB26O").empty()) q = "XX", id = inst.trim("QDB26O");
            return partyNm1(c, prefix, "1P", "2", inst.trim("QDB26B"), q, id, nullptr);
        }
        Row p = r.seek("qdb010", 1, c.provider);
        std::string name;
        // Empty parts are skipped without leaving a double space: "A", "" and "C" give "A C".
        for (const char* f : {"QDB01B", "QDB01S", "QDB01T"}) {
            const std::string part = p.trim(f);
            if (part.empty()) continue;
            if (!name.empty()) name.push_back(' ');
            name += part;
        }
        std::string q, id;
        // The later tests overwrite the earlier ones, so "XX" wins over "24" and "24" over "34". A
        // one-character QDB01J or QDB01K counts as absent.
        if (p.trim("QDB01J").size() > 1) q = "34", id = p.trim("QDB01J");
        if (p.trim("QDB01K").size() > 1) q = "24", id = p.trim("QDB01K");
        if (npi && !p.trim("QDB01V").empty()) q = "XX", id = p.trim("QDB01V");
        return partyNm1(c, prefix, "1P", "2", name, q, id, nullptr);
    }
    case kBillingProvider:
    case kLineRendering:
        return {};
    case kRendering:
    case kSupervising:
    case kPurchasedService:
    case kAttending:
    case kOperating: {
        std::string nm1 = CTL21310(c, prefix, kind, ids);
        // NM101 "1P" unless zq.cfg names its own.
        if (SegmentBuilder(c, prefix, "NM1").configured(1)) return nm1;
        // When the 837 builder returned "", withElement leaves it empty, so no stray "1P" appears.
        return withElement(nm1, c.seps, 1, "1P");
    }
    default:
        return CTL21310(c, prefix, kind, ids);
    }
}

std::string CTL46714(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "TRN");
    if (!b.on()) return {};
    Row review = reviewRow(c, ids.invoice);
    b.raw(1, "1");
    b.raw(2, review.trim("QDB57L"));
    b.raw(3, review.trim("QDB57M"));
    return b.finish();
}

namespace {

// UM and HSD: the four review codes, elements 5-8 empty, element 9 "Y".
std::string reviewCodes(const Compile& c, std::string_view prefix, std::string_view id, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, id);
    if (!b.on()) return {};
    Row review = reviewRow(c, ids.invoice);
    int n = 1;
    for (const char* f : {"QDB57G", "QDB57H", "QDB57I", "QDB57J"}) b.raw(n++, review.trim(f));
    b.empty(5, 8);
    b.raw(9, "Y");
    return b.finish();
}

}  // namespace

std::string CTL46714D(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    return reviewCodes(c, prefix, "UM", ids);
}

std::string CTL46714O(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    return reviewCodes(c, prefix, "HSD", ids);
}

std::string CTL46714A(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    if (kind != 7) return CTL21314A(c, prefix, kind, ids);
    SegmentBuilder b(c, prefix, "DTP");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    Row line = lineOf(c, r, ids.invoice, 1);
    if (!line) return {};
    const platform::Date from = line.date("QDB14C"), to = line.date("QDB14D");
    // Without a start date nothing is written, even if the line has an end date.
    if (from.empty()) return {};
    // A missing or equal end date gives a single D8 date of 8 digits; otherwise RD8 carries both
    // dates joined by a hyphen, 17 characters.
    const bool range = !to.empty() && to != from;
    b.raw(1, "434");
    b.raw(2, range ? "RD8" : "D8");
    b.raw(3, range ? d8(from) + "-" + d8(to) : d8(from));
    return b.finish();
}

}  // namespace zq::x12out
