/*
 * Builds the member, sponsor and payer segments of the X12 834 enrollment from the database rows.
 * Each builder first asks its SegmentBuilder whether the segment is switched on and returns an
 * empty string if not, then reads its rows through a RowReader on the compile's shared row store,
 * fills the elements by position and returns the finished text. The builders keep no state between
 * calls, and the order of the segments is left to the caller. The member builders find their rows
 * through the patient, subscriber and coverage ids in ClaimIds.
 */
#include "x12out/enrollment.hpp"

#include "platform/text.hpp"
#include "shell/dates.hpp"
#include "x12out/rows.hpp"

namespace zq::x12out {

namespace {

using platform::isBlank;

// Qualifier and value: both or neither.
void idPair(SegmentBuilder& b, int n, std::string_view qualifier, std::string_view id) {
    // Both elements are picked before the test, so it sees the texts that would really be written;
    // a qualifier without its id, or the reverse, clears the two together.
    Pick q = b.pickRaw(n, qualifier), v = b.pickResolved(n + 1, id);
    if (isBlank(q.text) || isBlank(v.text)) q.text.clear(), v.text.clear();
    b.put(n, q);
    b.put(n + 1, v);
}

// The member's relationship to the subscriber (INS02).
std::string relationshipCode(std::string_view letter) {
    // The letters are the system's own relation codes; an empty or unknown one falls through to
    // "G8", so INS02 always gets a code.
    if (letter == "B") return "18";
    if (letter == "C") return "01";
    if (letter == "D") return "19";
    if (letter == "E") return "23";
    return "G8";
}

// The patient's enrollment row of the claim's coverage.
Row enrollmentOf(RowReader& r, const ClaimIds& ids) {
    // One coverage can have rows for several patients, so they are scanned for the patient's
    // 8-character id and the first match wins. Without a match the empty row has no start date,
    // and CTL48114D then writes no DTP.
    for (const Row& e : r.all("qdb070", 1, ids.coverage))
        if (e.sub("QDB07B", 1, 8) == ids.patient) return e;
    return {};
}

}  // namespace

// Kind 1 gives the sponsor; any other value gives the payer.
std::string CTL48110N(const Compile& c, std::string_view prefix, int kind) {
    SegmentBuilder b(c, prefix, "N1");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    if (kind == 1) {
        std::string name, taxId;
        // An institution-based system takes name and tax id from the institution's row, otherwise
        // they come from the provider's row.
        if (c.institutionBased()) {
            Row inst = r.seek("qdb260", 1, c.institution);
            name = inst.trim("QDB26B");
            taxId = inst.trim("QDB26L");
        } else {
            Row p = r.seek("qdb010", 1, c.provider);
            name = p.trim("QDB01B");
            // The further name parts are joined with one blank each, and empty parts are skipped
            // so that no double blanks appear.
            for (const char* f : {"QDB01S", "QDB01T"})
                if (!p.trim(f).empty()) name += " " + p.trim(f);
            taxId = p.trim("QDB01K");
        }
        b.raw(1, "P5");
        b.resolved(2, name);
        idPair(b, 3, "FI", taxId);
        return b.finish();
    }
    Row carrier = r.seek("qdb100", 1, c.carrier);
    Tokens t{};
    t[kCarrierId] = carrier.trim("QDB10H");
    // A second builder is needed because the payer's elements may refer to the carrier id token,
    // which is known only once the carrier row is read.
    SegmentBuilder p(c, prefix, "N1", &t);
    p.raw(1, "IN");
    p.resolved(2, carrier.trim("QDB10B"));
    idPair(p, 3, "94", carrier.trim("QDB10H"));
    return p.finish();
}

std::string CTL48110I(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "INS");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    // INS01 and INS02 both derive from this one letter, so they cannot contradict each other: "B"
    // gives Y and 18, "C" gives N and 01.
    const std::string letter = relationLetter(r, ids.subscriber, ids.patient);
    b.raw(1, letter == "B" ? "Y" : "N");
    b.raw(2, relationshipCode(letter));
    b.raw(3, "030");
    // Holds the place of INS04 so that "A" lands in INS05.
    b.raw(4, "");
    b.raw(5, "A");
    return b.finish();
}

std::string CTL48110R(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "REF");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    // A coverage without a member id loses the "0F" as well, through idPair.
    idPair(b, 1, "0F", r.seek("qdb060", 1, ids.coverage).trim("QDB06D"));
    return b.finish();
}

std::string CTL48110(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "NM1");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    Row person = r.seek("qdb040", 1, ids.patient);
    b.raw(1, "IL");
    b.raw(2, "1");
    b.raw(3, person.trim("QDB04D"));
    b.raw(4, person.trim("QDB04B"));
    b.raw(5, person.trim("QDB04C"));
    // NM106 and NM107 stay empty so that the id qualifier falls on NM108.
    b.empty(6, 7);
    const std::string ssn = person.trim("QDB04L");
    // Only a value of exactly nine characters is sent. One stored with dashes has eleven and is
    // left out together with its "34".
    idPair(b, 8, "34", ssn.size() == 9 ? ssn : std::string());
    return b.finish();
}

// Street lines of the patient, not of the subscriber, even when the two differ.
std::string CTL48110A(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "N3");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    Row person = r.seek("qdb040", 1, ids.patient);
    b.raw(1, person.trim("QDB04E"));
    b.raw(2, person.trim("QDB04F"));
    return b.finish();
}

std::string CTL48110B(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "N4");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    Row person = r.seek("qdb040", 1, ids.patient);
    // N401 to N403 are city, state and postal code in the standard's order.
    b.raw(1, person.trim("QDB04G"));
    b.raw(2, person.trim("QDB04H"));
    b.raw(3, person.trim("QDB04I"));
    return b.finish();
}

std::string CTL48110G(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "DMG");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    Row person = r.seek("qdb040", 1, ids.patient);
    const platform::Date born = person.date("QDB04M");
    // Without a birth date the whole DMG is dropped, even when the sex is on file.
    if (born.empty()) return {};
    const std::string g = person.sub("QDB04N", 1, 1);
    b.raw(1, "D8");
    b.raw(2, shell::dateDigits(born, shell::DateForm::CCYYMMDD));
    // The stored letter B becomes M and C becomes F; anything else, a blank included, is sent as U
    // for unknown.
    b.raw(3, g == "B" ? "M" : g == "C" ? "F" : "U");
    return b.finish();
}

std::string CTL48114H(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "HD");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    b.raw(1, "030");
    // HD02 is left empty so that "HLT" stays in HD03.
    b.raw(2, "");
    b.raw(3, "HLT");
    b.raw(4, r.seek("qdb060", 1, ids.coverage).trim("QDB06F"));
    return b.finish();
}

std::string CTL48114D(const Compile& c, std::string_view prefix, const ClaimIds& ids) {
    SegmentBuilder b(c, prefix, "DTP");
    if (!b.on()) return {};
    RowReader r(c.s, c.rows);
    const platform::Date start = enrollmentOf(r, ids).date("QDB07E");
    // The segment would be meaningless without its date, so none is written when the patient has
    // no enrollment row or the row has no start.
    if (start.empty()) return {};
    b.raw(1, "348");
    b.raw(2, "D8");
    b.raw(3, shell::dateDigits(start, shell::DateForm::CCYYMMDD));
    return b.finish();
}

}  // namespace zq::x12out
