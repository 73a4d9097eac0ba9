/*
 * Builds the segments that name and describe the parties of a claim: NM1, N3, N4, PER, PRV, SBR,
 * PAT, DMG and HL. A builder reads the rows for its party kind through a RowReader on the
 * compile's shared rows, works out the element values and hands them to a SegmentBuilder, which
 * finishes the text; an empty string means the segment is switched off or does not apply. The N3
 * and N4 builders share one address held in c.claim. The relation between subscriber and patient
 * decides whether the patient gets segments of their own.
 */
#include "x12out/parties.hpp"

#include <algorithm>
#include <iterator>

#include "shell/dates.hpp"
#include "x12out/claimrows.hpp"
#include "x12out/envelope.hpp"
#include "x12out/family.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

namespace {

// Becomes NM108 and NM109. The qualifier says what kind of number the id is, so CTL21310 writes
// the two together or not at all.
struct Id {
    std::string qualifier;
    std::string id;
};

// What one NM1 will say: `entity` is NM101, `type` is NM102 ("1" a person, "2" an organisation),
// then the name parts. `write` starts true, so a kind that may lack its party has to clear it,
// which drops the whole segment.
struct Party {
    bool write = true;
    std::string entity, type;
    std::string last, first, middle;
    Id id;
};

using platform::isBlank;

// A date as CCYYMMDD (blank for no date), without the formatting calls of
// shell::dateDigits: the same digits.
std::string ccyymmdd(const platform::Date& d) { return d.empty() ? std::string() : d.dtos(); }

// Skips empty parts, so that no double blank appears: "Lee", "" and "MD" give "Lee MD".
std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out.push_back(' ');
        out += p;
    }
    return out;
}

// An 8-character id standing in characters from..from+7 of a field.
// The referring source named by a line's QDB14K: characters 1-8, else 41-48.
std::string lineOrderingId(const Row& line) {
    std::string id = idAt(line, "QDB14K", 1);
    return id.empty() ? idAt(line, "QDB14K", 41) : id;
}

// The place of service (2 characters) that keys a facility row.
std::string facilityPlace(const Compile& c, RowReader& r, const Row& invoice, bool invoiceOverride) {
    // The claim-level facility passes true and lets the invoice's own place win; the line facility
    // passes false and takes the place of the invoice's first line.
    if (invoiceOverride && !invoice.trim("QDB12T").empty()) return invoice.sub("QDB12T", 1, 2);
    Row first = lineOf(c, r, invoice.trim("QDB12A"), 1);
    return first.sub("QDB14E", 1, 2);
}

// The key is provider id plus place. The provider is read untrimmed to keep its width in the key,
// hence the test for blank rather than empty; with either part lacking no seek is made.
Row facilityRow(const Compile& c, RowReader& r, const Row& invoice, bool invoiceOverride) {
    std::string provider = invoice.str("QDB12D");
    std::string place = facilityPlace(c, r, invoice, invoiceOverride);
    if (isBlank(provider) || place.empty()) return {};
    return r.seek("qdb180", 1, provider + place);
}

// A referring source's id: its national provider id when the NPI choice is
// on, else its tax id, else its social security number (never the SSN or
// the alternate id where the NPI belongs).
// With the NPI choice off, a source whose only id is its NPI still
// carries it: a rendering provider is never named without an id.
Id providerId(const Row& rs, bool npi) {
    if (npi && !rs.trim("QDB32P").empty()) return {"XX", rs.trim("QDB32P")};
    if (!rs.trim("QDB32Q").empty()) return {"24", rs.trim("QDB32Q")};
    if (!rs.trim("QDB32N").empty()) return {"34", rs.trim("QDB32N")};
    if (!rs.trim("QDB32P").empty()) return {"XX", rs.trim("QDB32P")};
    return {};
}

// 5010 names providers by their NPI only (NM108 "XX"); any other id of a
// provider party is left to the REF segments.
Id npiOnly(std::string_view npi) {
    if (isBlank(npi)) return {};
    return {"XX", trimmed(npi)};
}

// The owner half of the qdb020 key is here a referring source's id, taken by the callers from
// QDB12R or QDB14K. An empty owner gives no id instead of a seek by carrier alone.
std::string contractId(RowReader& r, std::string_view owner, std::string_view carrier) {
    if (owner.empty()) return {};
    return r.seek("qdb020", 1, std::string(owner) + std::string(carrier)).trim("QDB02B");
}

Party referringParty(const Row& rs) {
    Party p;
    p.last = rs.trim("QDB32B");
    p.first = rs.trim("QDB32C");
    p.middle = rs.trim("QDB32M");
    return p;
}

// The ids of the earlier form of the compile, which has no "XX" id
// before 5010 (a 5010 set keeps its NPI ids: the guide names providers by
// NPI alone).
void earlyIds(const Compile& c, RowReader& r, int kind, const ClaimIds& ids, const Row& invoice, Party& p) {
    // Runs after the switch in CTL21310 and overwrites the ids chosen there. Kinds without a case
    // here keep theirs, and so do those that break on 5010.
    const bool v5010 = c.v5010();
    switch (kind) {
    case kReceiver:
        // Replaces the receiver id in every version, and does not look at the qdb660 row that
        // CTL21310 prefers.
        p.id = {"46", trimmed(contractRows(r, c).contract.sub("QDB02T", 1, 15))};
        break;
    case kBillingProvider: {
        if (v5010) break;
        const std::string billing = ids.billingOwner.empty() ? c.owner() : ids.billingOwner;
        if (c.institutionBased()) {
            p.id = {"24", r.seek("qdb260", 1, billing).trim("QDB26L")};
        } else {
            Row prov = r.seek("qdb010", 1, billing);
            p.id = {};
            // The second assignment wins, so with both numbers filled in the id is QDB01K under
            // "24". A value of one character counts as not filled in: QDB01K holding "0" leaves
            // the "34" id standing.
            if (prov.trim("QDB01J").size() > 1) p.id = {"34", prov.trim("QDB01J")};
            if (prov.trim("QDB01K").size() > 1) p.id = {"24", prov.trim("QDB01K")};
        }
        break;
    }
    case kRendering: {
        if (v5010) break;
        const std::string rsId = idAt(invoice, "QDB12R", 9);
        if (!rsId.empty()) {
            // A referring source on the invoice settles the matter even when its QDB32N is blank;
            // the pair is then left out, and the provider's own numbers are not tried.
            p.id = {"24", r.seek("qdb320", 1, rsId).trim("QDB32N")};
            break;
        }
        Row prov = r.seek("qdb010", 1, invoice.str("QDB12D"));
        // The order is the reverse of the billing provider's: here QDB01J ("34") comes before
        // QDB01K ("24"), and the institution's number is the last resort.
        if (prov.trim("QDB01J").size() > 1) p.id = {"34", prov.trim("QDB01J")};
        else if (prov.trim("QDB01K").size() > 1) p.id = {"24", prov.trim("QDB01K")};
        else p.id = {"24", r.seek("qdb260", 1, c.institution).trim("QDB26L")};
        break;
    }
    case kPayer: {
        const std::string carrierId = r.seek("qdb060", 1, ids.coverage).str("QDB06C");
        Row contract = isBlank(carrierId) ? Row() : r.seek("qdb020", 1, c.owner() + carrierId);
        // Takes the contract's QDB02T even when the carrier row has a QDB10H, which CTL21310 would
        // have used first. Without a contract the payer is named without an id.
        p.id = contract ? Id{"PI", trimmed(contract.sub("QDB02T", 1, 15))} : Id{};
        break;
    }
    case kServiceFacility:
        // The entity is forced in every version, so the facility's own QDB18P is dropped, while
        // its id is kept for 5010.
        p.entity = "77";
        if (!v5010) p.id = {};
        break;
    case kReferring:
    case kSupervising:
        if (!v5010) p.id = {};
        break;
    case kOrdering:
        if (v5010) break;
        // Before 5010 this replaces an NPI already chosen in CTL21310, even when the NPI choice is
        // on.
        p.id = {"24", contractId(r, lineOrderingId(lineOf(c, r, ids.invoice, ids.line)), c.carrier)};
        break;
    default:
        break;
    }
}

}  // namespace

// Gives the relation letter of the first qdb050 row that joins the two. A stored row comes before
// the comparison of ids, so equal ids give "B" (self) only when no row says otherwise. An empty
// result means the relation is unknown; two empty ids are not taken as the same person.
std::string relationLetter(RowReader& r, std::string_view subscriber, std::string_view patient) {
    for (const Row& rel : r.all("qdb050", 1, subscriber))
        if (rel.trim("QDB05B") == patient) return rel.sub("QDB05C", 1, 1);
    if (!subscriber.empty() && subscriber == patient) return "B";
    return {};
}

// An unknown relation counts as "not the subscriber", so callers then treat the patient as a
// separate person.
bool patientIsSubscriber(RowReader& r, std::string_view subscriber, std::string_view patient) {
    return relationLetter(r, subscriber, patient) == "B";
}

bool patientIsSubscriber(platform::Session& s, std::string_view subscriber, std::string_view patient) {
    RowReader r(s);
    return patientIsSubscriber(r, subscriber, patient);
}

// ---- NM1

std::string CTL21310(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    // Asked before any table is read, so that a switched-off segment costs no look-ups.
    if (!c.elements.segment(prefix, "NM1").segment->on) return {};
    RowReader r(c.s, c.rows);
    // Values handed to the builder beside the elements themselves. A kind fills only the entries
    // it has rows for; the others stay empty.
    Tokens t{};
    Party p;
    const bool npi = c.npiOn();
    const std::string owner = c.owner();
    const Row& invoice = invoiceOf(c, r, ids.invoice);

    switch (kind) {
    case kSubmitter: {
        ContractRows rows = contractRows(r, c);
        p.entity = "41", p.type = "2";
        p.last = rows.contract.trim("QDB02K");
        p.id = {"46", trimmed(rows.contract.sub("QDB02E", 1, 16))};
        break;
    }
    case kReceiver: {
        ContractRows rows = contractRows(r, c);
        // Without a contract row there is no receiver NM1, whatever the carrier row holds.
        p.write = rows.contract.found();
        Row carrier = r.seek("qdb100", 1, c.carrier);
        t[kCarrierId] = carrier.trim("QDB10H");
        p.entity = "40", p.type = "2";
        p.last = carrier.trim("QDB10B");
        // The choice depends on the qdb660 row being there, not on QDB66F being filled: a row with
        // a blank QDB66F gives no id rather than falling back to QDB02T.
        p.id = {"46", rows.config ? rows.config.trim("QDB66F") : trimmed(rows.contract.sub("QDB02T", 1, 15))};
        break;
    }
    case kBillingProvider: {
        std::string billing = ids.billingOwner.empty() ? owner : ids.billingOwner;
        p.entity = "85", p.type = "2";
        if (c.institutionBased()) {
            Row inst = r.seek("qdb260", 1, billing);
            p.last = inst.trim("QDB26B");
            // Each of these three lines may overwrite the one before, so their order is the rule:
            // the "24" number, then the NPI when the choice is on, then for 5010 the NPI whether
            // or not the choice is on. A 5010 institution without an NPI therefore ends with no
            // id.
            p.id = {"24", inst.trim("QDB26L")};
            if (npi && !inst.trim("QDB26O").empty()) p.id = {"XX", inst.trim("QDB26O")};
            if (c.v5010()) p.id = npiOnly(inst.trim("QDB26O"));
        } else {
            Row prov = r.seek("qdb010", 1, billing);
            t[kProvNpi] = prov.trim("QDB01V");
            // The billing provider is written as an organisation (type "2"), so all three name
            // parts go into the last-name element.
            p.last = joined({prov.trim("QDB01B"), prov.trim("QDB01S"), prov.trim("QDB01T")});
            if (prov.trim("QDB01J").size() > 1) p.id = {"34", prov.trim("QDB01J")};
            if (prov.trim("QDB01K").size() > 1) p.id = {"24", prov.trim("QDB01K")};
            if (npi && !prov.trim("QDB01V").empty()) p.id = {"XX", prov.trim("QDB01V")};
            if (c.v5010()) p.id = npiOnly(prov.trim("QDB01V"));
        }
        break;
    }
    case kPatient:
    case kSubscriber:
    case kPurchasedService: {
        // A patient who is the subscriber is already named by the subscriber's NM1, so a second
        // one is suppressed.
        if (kind == kPatient && relationOf(c, r, ids.subscriber, ids.patient) == "B") return {};
        Row person = r.seek("qdb040", 1, kind == kPatient ? ids.patient : ids.subscriber);
        Row coverage = r.seek("qdb060", 1, ids.coverage);
        p.entity = kind == kPatient ? "QC" : kind == kSubscriber ? "IL" : "QB";
        p.type = "1";
        p.last = person.trim("QDB04D");
        p.first = person.trim("QDB04B");
        p.middle = person.trim("QDB04C");
        p.id = {kind == kPurchasedService ? "XX" : "MI", coverage.trim("QDB06D")};
        // 5010: the patient is named only; the member id is the subscriber's.
        if (kind == kPatient && c.v5010()) p.id = {};
        break;
    }
    case kPayTo: {
        p.entity = "87", p.type = "2";
        // The provider row is read in both cases because the NPI comes from it: an
        // institution-based compile takes the name from the institution and the NPI from
        // c.provider.
        Row prov = r.seek("qdb010", 1, c.institutionBased() ? c.provider : owner);
        if (c.institutionBased()) {
            p.last = r.seek("qdb260", 1, owner).trim("QDB26B");
        } else {
            p.last = prov.trim("QDB01B");
            p.first = prov.trim("QDB01S");
            p.middle = prov.trim("QDB01T");
        }
        t[kProvNpi] = prov.trim("QDB01V");
        if (npi && !prov.trim("QDB01V").empty()) p.id = {"XX", prov.trim("QDB01V")};
        // Without an NPI: the receiver id with no qualifier, which the
        // qualifier rule below leaves out.
        else p.id = {"", trimmed(contractRows(r, c).contract.sub("QDB02T", 1, 15))};
        // 5010: the pay-to loop is an address; its NM1 names the entity only.
        if (c.v5010()) p.last.clear(), p.first.clear(), p.middle.clear(), p.id = {};
        break;
    }
    case kRendering: {
        p.entity = "82", p.type = "1";
        std::string rsId = idAt(invoice, "QDB12R", 9);
        if (!rsId.empty()) {
            Row rs = r.seek("qdb320", 1, rsId);
            // The values follow the member order of Party (write, entity, type, last, first,
            // middle, id), so a change to that struct must be carried over here.
            p = {true, "82", "1", rs.trim("QDB32B"), rs.trim("QDB32C"), rs.trim("QDB32M"), {}};
            p.id = providerId(rs, npi);
            if (c.v5010()) p.id = npiOnly(rs.trim("QDB32P"));
            // The services review request names a referring source by its
            // number ("24"), or by its NPI when NPI is on and it has one.
            if (c.family->body == FamilyBody::Review) {
                // Stands after the 5010 line and so has the last word for a review request in
                // either version.
                p.id = {"24", rs.trim("QDB32N")};
                if (npi && !rs.trim("QDB32P").empty()) p.id = {"XX", rs.trim("QDB32P")};
            }
            t[kRenProvId] = contractId(r, rsId, c.carrier);
        } else {
            // With no referring source on the invoice, the invoice's own provider renders the
            // service.
            Row prov = r.seek("qdb010", 1, invoice.str("QDB12D"));
            t[kProvNpi] = prov.trim("QDB01V");
            p.last = prov.trim("QDB01B");
            p.first = prov.trim("QDB01S");
            p.middle = prov.trim("QDB01T");
            Row inst = r.seek("qdb260", 1, c.institution);
            // The first number that is filled wins. With NPI on, no provider NPI, and QDB01J and
            // QDB01K blank, the institution's NPI is used; only when that is blank too is its "24"
            // number taken.
            if (npi && !prov.trim("QDB01V").empty()) p.id = {"XX", prov.trim("QDB01V")};
            else if (prov.trim("QDB01J").size() > 1) p.id = {"34", prov.trim("QDB01J")};
            else if (prov.trim("QDB01K").size() > 1) p.id = {"24", prov.trim("QDB01K")};
            else if (npi && !inst.trim("QDB26O").empty()) p.id = {"XX", inst.trim("QDB26O")};
            else p.id = {"24", inst.trim("QDB26L")};
            if (c.v5010()) p.id = npiOnly(prov.trim("QDB01V").empty() ? inst.trim("QDB26O") : prov.trim("QDB01V"));
        }
        break;
    }
    case kPayer: {
        Row coverage = r.seek("qdb060", 1, ids.coverage);
        std::string carrierId = coverage.str("QDB06C");
        Row carrier = r.seek("qdb100", 1, carrierId);
        t[kCarrierId] = carrier.trim("QDB10H");
        p.entity = "PR", p.type = "2";
        p.last = carrier.trim("QDB10B");
        Row contract = isBlank(carrierId) ? Row() : r.seek("qdb020", 1, owner + carrierId);
        // The payer's id is written only when the owner has a contract with the carrier of the
        // coverage; otherwise the payer is named without one.
        if (contract) {
            if (!carrier.trim("QDB10H").empty()) {
                // The carrier's own QDB10H comes first. Only without it do the contract's QDB02T
                // and then QDB66F count, and a qdb660 row replaces QDB02T even when its QDB66F is
                // blank.
                p.id = {"PI", carrier.trim("QDB10H")};
            } else {
                p.id = {"PI", trimmed(contract.sub("QDB02T", 1, 15))};
                Row config = r.seek("qdb660", 1, owner + carrierId);
                if (config) p.id.id = config.trim("QDB66F");
            }
        }
        break;
    }
    case kServiceFacility:
    case kLineFacility: {
        Row facility = facilityRow(c, r, invoice, kind == kServiceFacility);
        // A facility name of one character counts as no name and drops the segment; addressOf
        // makes the same test, so N3 and N4 fall away with it.
        p.write = facility.trim("QDB18B").size() > 1;
        p.entity = facility.trim("QDB18P").empty() ? "77" : facility.trim("QDB18P");
        p.type = "2";
        p.last = facility.trim("QDB18B");
        if (npi && !facility.trim("QDB18R").empty()) p.id = {"XX", facility.trim("QDB18R")};
        break;
    }
    case kReferring:
    case kSupervising: {
        // QDB12E holds a single source, and this letter gives its role: "A" or blank is referring,
        // "B" supervising. An invoice thus gives at most one of the two: with "B" the referring
        // call looks up no row, finds no name and writes nothing.
        std::string letter = invoice.sub("QDB12K", 1, 1);
        bool applies = kind == kReferring ? (letter == "A" || isBlank(letter)) : letter == "B";
        Row rs = applies ? r.seek("qdb320", 1, invoice.trim("QDB12E")) : Row();
        p.entity = kind == kReferring ? "DN" : "DQ";
        p.type = "1";
        p.last = rs.trim("QDB32B");
        p.first = rs.trim("QDB32C");
        p.write = !p.last.empty() || !p.first.empty();
        if (npi && !rs.trim("QDB32P").empty()) p.id = {"XX", rs.trim("QDB32P")};
        break;
    }
    case kOrdering: {
        std::string rsId = lineOrderingId(lineOf(c, r, ids.invoice, ids.line));
        // Without an ordering id on the line there is no NM1. With one, the segment is written
        // even if the source's row gives no name.
        p.write = !rsId.empty();
        Row rs = p.write ? r.seek("qdb320", 1, rsId) : Row();
        Party q = referringParty(rs);
        p.last = q.last, p.first = q.first, p.middle = q.middle;
        p.entity = "DK", p.type = "1";
        if (npi && !rs.trim("QDB32P").empty()) p.id = {"XX", rs.trim("QDB32P")};
        else p.id = {"24", contractId(r, rsId, c.carrier)};
        if (c.v5010()) p.id = npiOnly(rs.trim("QDB32P"));
        break;
    }
    case kAttending:
    case kOperating: {
        // QDB12R holds several 8-character ids at fixed places: 9 rendering, 41 attending, 57
        // operating.
        std::string rsId = idAt(invoice, "QDB12R", kind == kAttending ? 41 : 57);
        p.write = !rsId.empty();
        Row rs = p.write ? r.seek("qdb320", 1, rsId) : Row();
        Party q = referringParty(rs);
        p.last = q.last, p.first = q.first, p.middle = q.middle;
        p.entity = kind == kAttending ? "71" : "72";
        p.type = "1";
        p.id = {"24", rs.trim("QDB32N")};
        if (npi && !rs.trim("QDB32P").empty()) p.id = {"XX", rs.trim("QDB32P")};
        else if (npi && p.write) t[kRenProvId] = contractId(r, rsId, c.carrier);
        if (c.v5010()) p.id = npiOnly(rs.trim("QDB32P"));
        break;
    }
    case kLineRendering: {
        // The line's own rendering source stands in characters 9-16 of QDB14K, beside the ordering
        // ids at 1 and 41.
        std::string rsId = idAt(lineOf(c, r, ids.invoice, ids.line), "QDB14K", 9);
        p.write = !rsId.empty();
        Row rs = p.write ? r.seek("qdb320", 1, rsId) : Row();
        Party q = referringParty(rs);
        p.last = q.last, p.first = q.first, p.middle = q.middle;
        p.entity = "82", p.type = "1";
        p.id = providerId(rs, npi);
        if (c.v5010()) p.id = npiOnly(rs.trim("QDB32P"));
        break;
    }
    default:
        return {};
    }
    // Tested before the earlier ids are applied, so those can change the id of a party but cannot
    // bring back one that was dropped.
    if (!p.write) return {};
    if (c.family->differs.earlyParties) earlyIds(c, r, kind, ids, invoice, p);

    SegmentBuilder b(c, prefix, "NM1", &t);
    if (!b.on()) return {};
    b.resolved(1, p.entity);
    b.resolved(2, p.type);
    b.resolved(3, p.last);
    b.resolved(4, p.first);
    b.resolved(5, p.middle);
    b.resolved(6, "");
    b.resolved(7, "");
    Pick qualifier = b.pickResolved(8, p.id.qualifier);
    Pick id = b.pickResolved(9, p.id.id);
    // The pair is judged on the picked texts, not on p.id, which is why both picks are made before
    // either is put. "XX" with a blank id leaves both elements empty while the name is still
    // written.
    if (isBlank(qualifier.text) || isBlank(id.text)) qualifier.text.clear(), id.text.clear();
    b.put(8, qualifier);
    b.put(9, id);
    return b.finish();
}

// ---- N3, N4

namespace {

using Address = ClaimRows::Address;

// `applies` stays false for a kind without an address, such as the patient who is the subscriber
// or a line without an ordering source. It turns true as soon as a row was asked for, found or
// not, so the callers also test the line or city they need.
Address addressOf(const Compile& c, RowReader& r, int kind, const ClaimIds& ids) {
    Address a;
    auto from = [&](const Row& row, const char* l1, const char* l2, const char* city, const char* st,
                    const char* zip) {
        a.applies = true;
        a.line1 = row.trim(l1);
        a.line2 = row.trim(l2);
        a.city = row.trim(city);
        a.state = row.trim(st);
        a.zip = row.trim(zip);
    };
    const Row& invoice = invoiceOf(c, r, ids.invoice);
    switch (kind) {
    case kSubmitter:
    case kReceiver:
        from(contractRows(r, c).contract, "QDB02L", "QDB02M", "QDB02N", "QDB02O", "QDB02P");
        break;
    case kBillingProvider:
    case kPayTo: {
        // The billing owner given in `ids` counts for the billing provider only; the pay-to
        // address comes from the compile's owner.
        std::string owner = kind == kBillingProvider && !ids.billingOwner.empty() ? ids.billingOwner : c.owner();
        if (c.institutionBased())
            from(r.seek("qdb260", 1, owner), "QDB26C", "QDB26D", "QDB26E", "QDB26F", "QDB26G");
        else
            from(r.seek("qdb010", 1, owner), "QDB01C", "QDB01D", "QDB01E", "QDB01F", "QDB01G");
        break;
    }
    case kPatient:
        if (relationOf(c, r, ids.subscriber, ids.patient) == "B") break;
        from(r.seek("qdb040", 1, ids.patient), "QDB04E", "QDB04F", "QDB04G", "QDB04H", "QDB04I");
        break;
    case kSubscriber:
        from(r.seek("qdb040", 1, ids.subscriber), "QDB04E", "QDB04F", "QDB04G", "QDB04H", "QDB04I");
        break;
    case kRendering:
        from(r.seek("qdb010", 1, invoice.str("QDB12D")), "QDB01C", "QDB01D", "QDB01E", "QDB01F", "QDB01G");
        break;
    case kServiceFacility:
    case kLineFacility: {
        Row facility = facilityRow(c, r, invoice, kind == kServiceFacility);
        if (facility.trim("QDB18B").size() > 1)
            from(facility, "QDB18C", "QDB18D", "QDB18E", "QDB18F", "QDB18G");
        break;
    }
    case kOrdering: {
        std::string rsId = lineOrderingId(lineOf(c, r, ids.invoice, ids.line));
        if (!rsId.empty())
            from(r.seek("qdb320", 1, rsId), "QDB32D", "QDB32E", "QDB32F", "QDB32G", "QDB32H");
        break;
    }
    case kPayerAddress: {
        Row coverage = r.seek("qdb060", 1, ids.coverage);
        from(r.seek("qdb100", 1, coverage.str("QDB06C")), "QDB10C", "QDB10D", "QDB10E", "QDB10F", "QDB10G");
        break;
    }
    default:
        break;
    }
    return a;
}

// The address of addressOf(), kept between a party's N3 and N4.
const Address& knownAddress(const Compile& c, RowReader& r, int kind, const ClaimIds& ids) {
    invoiceOf(c, r, ids.invoice);   // the claim's rows are now this invoice's
    ClaimRows& k = c.claim;
    // The kept address holds for one kind and one set of ids. A party's N3 fills it and its N4
    // reuses it; a call for another party replaces it, and the reference returned earlier then
    // shows the new address. Anything else the address comes to depend on must join this test.
    if (k.addressKind != kind || k.addressIds != ids) {
        k.address = addressOf(c, r, kind, ids);
        k.addressKind = kind;
        k.addressIds = ids;
    }
    return k.address;
}

}  // namespace

std::string CTL21310A(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "N3");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    const Address& a = knownAddress(c, r, kind, ids);
    // For submitter and receiver a configured element is enough to write the segment, even with no
    // address in the contract. Other kinds need a first address line.
    bool forced = (kind == kSubmitter || kind == kReceiver) && (b.configured(1) || b.configured(2));
    if (!(a.applies && !a.line1.empty()) && !forced) return {};
    b.resolved(1, a.line1);
    b.resolved(2, a.line2);
    return b.finish();
}

std::string CTL21310B(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "N4");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    const Address& a = knownAddress(c, r, kind, ids);
    bool forced = (kind == kSubmitter || kind == kReceiver) &&
                  (b.configured(1) || b.configured(2) || b.configured(3));
    // N4 hangs on the city as N3 does on the first line, so an address with a street and no city
    // gives N3 alone.
    if (!(a.applies && !a.city.empty()) && !forced) return {};
    b.resolved(1, a.city);
    b.resolved(2, a.state);
    b.resolved(3, a.zip);
    b.empty(4, 6);
    return b.finish();
}

// ---- PER

std::string CTL21310C(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    if (!c.elements.segment(prefix, "PER").segment->on) return {};
    RowReader r(c.s, c.rows);
    std::string name, phone;
    if (kind == kSubmitter) {
        // Three sources in order of precedence: the clearing party's row for a clearing compile,
        // the row keyed by the owner alone (padded to the 8-character id width) for the earlier
        // form, else the contract used by the other segments.
        Row contract = c.clearingCompile() ? r.seek("qdb020", 1, c.clearing)
                       : c.family->differs.earlyParties ? r.seek("qdb020", 1, platform::padded(c.owner(), 8))
                                                        : contractRows(r, c).contract;
        name = contract.trim("QDB02R");
        phone = contract.trim("QDB02Q");
    } else if (kind == kOrdering) {
        std::string rsId = lineOrderingId(lineOf(c, r, ids.invoice, ids.line));
        if (rsId.empty()) return {};
        Row rs = r.seek("qdb320", 1, rsId);
        // The outer trim takes away the joining blank when either name is missing: "" and "Lee"
        // give "Lee".
        name = trimmed(rs.trim("QDB32C") + " " + rs.trim("QDB32B"));
        phone = rs.trim("QDB32J");
    } else {
        return {};
    }
    SegmentBuilder b(c, prefix, "PER");
    if (!b.on()) return {};
    b.raw(1, "IC");
    b.raw(2, name);
    Pick qualifier = b.pickRaw(3, "TE");
    Pick number = b.pickRaw(4, phone);
    // "TE" says that a telephone number follows, so without a number it goes too; the contact name
    // remains.
    if (isBlank(qualifier.text) || isBlank(number.text)) qualifier.text.clear(), number.text.clear();
    b.put(3, qualifier);
    b.put(4, number);
    b.raw(5, "");
    b.raw(6, "");
    return b.finish();
}

// ---- PRV

std::string CTL21310D(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    if (!c.elements.segment(prefix, "PRV").segment->on) return {};
    RowReader r(c.s, c.rows);
    std::string code, qualifier, taxonomy;
    const Row& invoice = invoiceOf(c, r, ids.invoice);
    switch (kind) {
    case 1:
        // Without a contract all three values stay empty here; the 5010 part below fills them in
        // after all.
        if (contractRows(r, c).contract) {
            code = "PT", qualifier = "ZZ";
            taxonomy = c.institutionBased()
                           ? r.seek("qdb260", 1, c.institution).trim("QDB26M")
                           : r.seek("qdb010", 1, ids.provider.empty() ? c.provider : ids.provider).trim("QDB01Q");
        }
        break;
    case 3:
        if (c.family->body == FamilyBody::Review) {
            // The 278's provider of service: the claim's provider, when it
            // has a contract with the carrier.
            const std::string provider = ids.provider.empty() ? c.provider : ids.provider;
            // The owner part of the key is padded to 8 characters so that the carrier id starts at
            // its proper place. No contract means no PRV.
            if (!r.seek("qdb020", 1, platform::padded(provider, 8) + c.carrier)) return {};
            code = "PE", qualifier = "ZZ";
            taxonomy = r.seek("qdb010", 1, provider).trim("QDB01Q");
            break;
        }
        code = "PE", qualifier = c.family->differs.earlyParties ? "ZZ" : "PXC";
        taxonomy = r.seek("qdb320", 1, idAt(invoice, "QDB12R", 9)).trim("QDB32R");
        break;
    case 4:
        if (c.family->differs.earlyParties) return {};
        code = "AT", qualifier = "ZZ";
        taxonomy = r.seek("qdb320", 1, idAt(invoice, "QDB12R", 41)).trim("QDB32R");
        break;
    default:
        return {};
    }
    if (c.v5010()) {
        // 5010: billing "BI", every provider's taxonomy code under "PXC";
        // no PRV at all without a taxonomy code.
        if (kind == 1) code = "BI";
        qualifier = "PXC";
        // Only the case that the switch left empty is read here; with a contract the same taxonomy
        // code was already fetched above.
        if (kind == 1 && !contractRows(r, c).contract)
            taxonomy = c.institutionBased()
                           ? r.seek("qdb260", 1, c.institution).trim("QDB26M")
                           : r.seek("qdb010", 1, ids.provider.empty() ? c.provider : ids.provider).trim("QDB01Q");
    }
    SegmentBuilder b(c, prefix, "PRV");
    if (!b.on()) return {};
    Pick code1 = b.pickRaw(1, code);
    Pick q = b.pickRaw(2, qualifier);
    Pick t = b.pickRaw(3, taxonomy);
    // Judged on the picked text and before the first put. With a blank taxonomy code 5010 writes
    // no PRV, while 4010 still writes the provider code and leaves elements 2 and 3 empty.
    if (c.v5010() && isBlank(t.text)) return {};
    b.put(1, code1);
    if (isBlank(q.text) || isBlank(t.text)) q.text.clear(), t.text.clear();
    b.put(2, q);
    b.put(3, t);
    return b.finish();
}

// ---- SBR

std::string CTL21310E(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "SBR");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    Row coverage = r.seek("qdb060", 1, ids.coverage);
    Row carrier = r.seek("qdb100", 1, coverage.str("QDB06C"));
    const std::string plan = carrier.sub("QDB10N", 1, 1);

    std::string order;
    for (const Row& e : r.rows("qdb070", 1, ids.coverage)) {
        // QDB07B begins with the 8-character patient id, and the letter at 9 gives the order of
        // payment. For patient "00000042", "00000042C" gives "S" (secondary). The first matching
        // row decides, and a letter other than B, C or D leaves the element empty.
        if (e.trim("QDB07A") != ids.coverage || !e.str("QDB07B").starts_with(ids.patient)) continue;
        std::string letter = e.sub("QDB07B", 9, 1);
        order = letter == "B" ? "P" : letter == "C" ? "S" : letter == "D" ? "T" : "";
        break;
    }

    std::string relation;
    std::string letter = relationOf(c, r, ids.subscriber, ids.patient);
    if (kind == 1) {
        // For kind 1 only "self" is stated here; any other relation is left blank, and the
        // patient's PAT carries it.
        relation = letter == "B" ? "18" : "";
    } else if (letter == "A") relation = "21";
    else if (letter == "B") relation = "18";
    else if (letter == "C") relation = "01";
    else if (letter == "D") {
        relation = "19";
        std::string gender = r.seek("qdb040", 1, ids.patient).sub("QDB04N", 1, 1);
        if (gender == "B") relation = "33";
        else if (gender == "C") relation = "32";
    } else if (letter == "E") relation = "23";

    std::string type;
    if (kind != 1) {
        // The coverage's own QDB06U is used only when no carrier row is found. With a carrier, the
        // plan letter decides, and an unlisted letter gives "OT".
        if (!carrier) type = coverage.trim("QDB06U");
        else if (plan == "A" || plan == "J") type = "C1";   // commercial
        else if (plan == "B") type = "MP";
        else if (plan == "C") type = "MC";
        else if (plan == "H") type = "PP";
        else if (plan == "K") type = "HM";
        else type = "OT";
    }

    // 5010: the other subscriber's relationship takes the guide's codes
    // only (any other relationship is G8), and its insurance type code is
    // one of the Medicare secondary payer codes or none.
    if (kind != 1 && c.v5010() && !c.family->differs.earlyParties) {
        static constexpr std::string_view kRelations[] = {"01", "18", "19", "20", "21", "39", "40", "53", "G8"};
        static constexpr std::string_view kTypes[] = {"12", "13", "14", "15", "16", "41", "42", "43", "47"};
        // A relation outside the list is replaced, an empty one stays empty: letter "D" with
        // gender letter "B" gives "33" above and "G8" here.
        if (!relation.empty() && std::find(std::begin(kRelations), std::end(kRelations), relation) == std::end(kRelations))
            relation = "G8";
        // None of the codes derived from the plan letter is in the list, so in 5010 only a listed
        // value from QDB06U, such as "12", gets through.
        if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) type.clear();
    }

    std::string filing;
    if (plan == "A") filing = "CI";
    else if (plan == "B") {
        std::string k = r.seek("qdb260", 1, c.institution).sub("QDB26K", 1, 1);
        // "MA" needs all three: the claim's own subscriber (kind 1), an institution whose QDB26K
        // starts with "A", and not the earlier form. Every other case of plan "B" is "MB".
        filing = kind == 1 && k == "A" && !c.family->differs.earlyParties ? "MA" : "MB";
    } else if (plan == "C") filing = "MC";
    else if (plan == "D") filing = "CH";
    else if (plan == "H") filing = "09";
    else if (plan == "J") filing = "BL";
    else if (plan == "K") filing = "HM";
    else filing = "ZZ";

    b.resolved(1, order);
    b.resolved(2, relation);
    b.resolved(3, coverage.trim("QDB06E"));
    b.resolved(4, coverage.trim("QDB06F"));
    b.resolved(5, type, "");
    b.resolved(6, "", "");
    b.resolved(7, "", "");
    b.resolved(8, "", "");
    b.resolved(9, filing);
    b.resolved(10, filing, "");
    return b.finish();
}

// ---- PAT

std::string CTL21310F(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "PAT");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    const std::string& letter = relationOf(c, r, ids.subscriber, ids.patient);
    // The subscriber's SBR already says "18" for self, so no PAT is written.
    if (letter == "B") return {};
    // An unknown relation gives an empty code, but the segment is still built. Unlike the SBR,
    // letter "D" is "19" here whatever the gender.
    std::string code = letter == "A" ? "21" : letter == "C" ? "01" : letter == "D" ? "19" : letter == "E" ? "23" : "";
    b.resolved(1, code);
    for (int n = 2; n <= 9; ++n) b.resolved(n, "", "");
    return b.finish();
}

// ---- DMG

std::string CTL21310G(const Compile& c, std::string_view prefix, int kind, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "DMG");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    if (kind == 1) {
        Row contract = contractRows(r, c).contract;
        b.raw(1, "BI");
        b.raw(2, contract.trim("QDB02R"));
        b.raw(3, "TE");
        b.raw(4, contract.trim("QDB02Q"));
        return b.finish();
    }
    if (kind != 2 && kind != 4) return {};
    if (kind == 4 && relationOf(c, r, ids.subscriber, ids.patient) == "B") return {};
    Row person = r.seek("qdb040", 1, kind == 4 ? ids.patient : ids.subscriber);
    platform::Date born = person.date("QDB04M");
    // Without a birth date the segment is dropped, even when the gender is known.
    if (born.empty()) return {};
    std::string g = person.sub("QDB04N", 1, 1);
    Pick format = b.pickRaw(1, "D8");
    Pick date = b.pickRaw(2, ccyymmdd(born));
    // "D8" names the form of the date (CCYYMMDD), so neither is written without the other.
    if (isBlank(format.text) || isBlank(date.text)) format.text.clear(), date.text.clear();
    b.put(1, format);
    b.put(2, date);
    b.raw(3, g == "A" ? "U" : g == "B" ? "M" : g == "C" ? "F" : "");
    b.raw(4, "");
    return b.finish();
}

// ---- HL

std::string CTL21310H(const Compile& c, std::string_view prefix, int id, int parent, std::string_view level,
                      std::string_view child, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "HL");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    // Level "23" is the patient's own level below the subscriber, which is not needed when the two
    // are one person.
    if (level == "23" && relationOf(c, r, ids.subscriber, ids.patient) == "B") return {};
    b.raw(1, std::to_string(id));
    // A parent of 0 marks a top level, whose parent element has to be empty rather than "0".
    b.raw(2, parent == 0 ? std::string() : std::to_string(parent));
    b.raw(3, level);
    b.raw(4, child);
    return b.finish();
}

// Gives the next HL number, or the old one when no HL is written. Its conditions mirror those of
// CTL21310H, mode 3 standing for level "23"; if the two differ, the numbering gets gaps or repeats
// and the parent numbers no longer fit.
int CTL21310I(const Compile& c, int mode, std::string_view prefix, int counter, const ClaimIds& ids) {
    if (!c.elements.segment(prefix, "HL").segment->on) return counter;
    RowReader r(c.s, c.rows);
    if (mode == 3 && relationOf(c, r, ids.subscriber, ids.patient) == "B") return counter;
    return counter + 1;
}

// Mode 1 gives "1" when the patient is someone other than the subscriber, any other mode "1" when
// they are the same. Letter "C" gives "1" in mode 1 and "0" in mode 2; an unknown relation gives
// "0" in both.
std::string CTL21310K(platform::Session& s, int mode, std::string_view subscriber, std::string_view patient) {
    RowReader r(s);
    std::string letter = relationLetter(r, subscriber, patient);
    if (letter.empty()) return "0";
    bool self = letter == "B";
    if (mode == 1) return self ? "0" : "1";
    return self ? "1" : "0";
}

// Chooses between two numbers: `value` when the patient is the subscriber, `other` when not or
// when the relation is unknown. Mode 2 gives 1 without reading any table.
int CTL21310J(platform::Session& s, int mode, int value, std::string_view subscriber, std::string_view patient,
              int other) {
    if (mode == 2) return 1;
    return patientIsSubscriber(s, subscriber, patient) ? value : other;
}

}  // namespace zq::x12out
