/*
 * Builds the segments around the claims or members: ISA/IEA, GS/GE, ST/SE, and the BGN, BHT and LX
 * that open a set or a line. Values come from the configured elements, the contract rows and the
 * family, and the control numbers are handed in by the caller. Header and trailer are built by
 * separate calls, so the caller must pass the same number to both for them to match.
 * settleSeparators fixes the guide and the repetition separator in the Compile, and has to run
 * before segments that depend on them are built.
 */
#include "x12out/envelope.hpp"


#include "shell/dates.hpp"
#include "x12out/family.hpp"

namespace zq::x12out {

namespace {

using shell::DateForm;
using shell::dateDigits;

// Padded with blanks or cut to `width`.
std::string fixedWidth(std::string_view v, size_t width) {
    // A value that is too long is cut on the right without notice: a 17-character sender id loses
    // its last two characters.
    std::string out(v.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string digitsOf(std::string_view v) {
    std::string out;
    for (char ch : v)
        if (ch >= '0' && ch <= '9') out.push_back(ch);
    return out;
}

// A configured control number: its digits, cut or padded on the right with
// zeros to nine.
std::string configuredControl(std::string_view v) {
    // "123" becomes "123000000" here, while defaultControl turns the same digits into "000000123".
    std::string d = digitsOf(v).substr(0, 9);
    d.resize(9, '0');
    return d;
}

// The control number passed in: its last nine digits, padded on the left.
std::string defaultControl(std::string_view v) {
    std::string d = digitsOf(v);
    // Keeps the low digits, which are the ones that change from one interchange to the next.
    if (d.size() > 9) d = d.substr(d.size() - 9);
    return std::string(9 - d.size(), '0') + d;
}

// Makes the batch row's alternate id available to configured elements that refer to it by token.
Tokens envelopeTokens(RowReader& r, const Compile& c) {
    Tokens t{};
    t[kAltBatchId] = r.seek("qdb200", 1, c.batch).trim("QDB20L");
    return t;
}

// The contract row the GS and BGN builders read: the first row of the
// clearing id for a clearing-service compile.
Row groupContract(RowReader& r, const Compile& c) {
    // Seeks by the clearing id alone, whereas contractRows adds "I0000000" to it, so GS and ISA
    // may read different contract rows.
    if (c.clearingCompile()) return r.seek("qdb020", 1, c.clearing);
    return r.seek("qdb020", 1, c.owner() + c.carrier);
}

std::string gs08Default(const Row& contract) { return trimmed(contract.sub("QDB02U", 1, 5)); }

// A letter or digit would split ordinary data, and a character already in use as a separator would
// make the segments ambiguous.
bool usableRepetition(char ch, const Separators& s) {
    if (ch == 0 || ch == ' ' || s.isSeparator(ch)) return false;
    return !((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'));
}

}  // namespace

// Reads the contract row and, under the same key plus the transaction, the configuration row. An
// empty `transaction` means the family's own. Either row may be missing, and callers test `config`
// before preferring it.
ContractRows contractRows(RowReader& r, const Compile& c, std::string_view transaction) {
    ContractRows rows;
    rows.key = c.clearingCompile() ? c.clearing + "I0000000" : c.owner() + c.carrier;
    rows.contract = r.seek("qdb020", 1, rows.key);
    rows.config = r.seek("qdb660", 1, rows.key + std::string(transaction.empty() ? c.family->configRow : transaction));
    return rows;
}

// The configuration row wins over the contract row whenever it exists, even if its letter is
// blank.
std::string controlMode(const ContractRows& rows) {
    return rows.config ? rows.config.str("QDB66B") : rows.contract.str("QDB02D");
}

// A configured GS08 comes first, then the first five characters of the contract's version field.
// The interchange version is derived from this result.
std::string groupGuide(const Compile& c) {
    std::string gs08 = trimmed(c.elements.value("GS08"));
    if (gs08.empty()) {
        RowReader r(c.s, c.rows);
        gs08 = gs08Default(groupContract(r, c));
    }
    return gs08;
}

std::string interchangeVersion(const Compile& c) {
    // A configured ISA12 overrides the guide. Without one, "005010X222A1" gives "00501", and a
    // guide that does not begin with "005" gives "00401".
    std::string v = trimmed(c.elements.value("ISA12"));
    if (!v.empty()) return fixedWidth(v, 5);
    return groupGuide(c).starts_with("005") ? "00501" : "00401";
}

char repetitionSeparator(const Compile& c) {
    // Compares as text, which orders the versions correctly because both sides have five
    // characters. Before 00501 there is no repetition separator, and 0 tells CTL21305 to write "U"
    // in ISA11.
    if (interchangeVersion(c) < "00501") return 0;
    Separators others = c.seps;
    // The current repetition character must not count as taken. Otherwise a second call, such as
    // the one in CTL21305 after settleSeparators, would reject its own earlier choice and ISA11
    // would name another character.
    others.repetition = 0;
    std::string v = trimmed(c.elements.value("ISA11"));
    // A configured ISA11 is used only if it is a single usable character. Otherwise the first free
    // one of the list is taken: with "^" as element separator that is "|".
    if (v.size() == 1 && usableRepetition(v[0], others)) return v[0];
    for (char ch : std::string_view("^!|{}"))
        if (usableRepetition(ch, others)) return ch;
    return 0;
}

void settleSeparators(Compile& c) {
    c.guide = groupGuide(c);
    c.seps.repetition = 0;
    c.seps.repetition = repetitionSeparator(c);
}

std::string isa13(const Compile& c, std::string_view controlNumber) {
    std::string raw = c.elements.rawValue("ISA13");
    // Tests the raw text, before tokens are replaced, to tell whether ISA13 is configured at all.
    if (raw.find_first_not_of(' ') != std::string::npos) {
        RowReader r(c.s, c.rows);
        Tokens t = envelopeTokens(r, c);
        std::string v = CTL21302H(c.tables, c.elements, "", t, "ISA13", c.elements.value("ISA13"));
        // A value without digits (an empty token, ".") cannot be a control
        // number: the one passed in stays.
        if (!digitsOf(v).empty()) return configuredControl(v);
    }
    return defaultControl(controlNumber);
}

// Builds the interchange header. The ISA has a fixed length and receivers find its separators by
// position, so the elements are brought to their exact width; one short value would shift
// everything behind it.
std::string CTL21305(const Compile& c, std::string_view controlNumber) {
    RowReader r(c.s, c.rows);
    Tokens t = envelopeTokens(r, c);
    SegmentBuilder b(c, "", "ISA", &t);
    if (!b.on()) return {};
    ContractRows rows = contractRows(r, c);
    // The earlier form reads the contract row alone.
    if (c.family->differs.contractEnvelope) rows.config = Row();
    auto width = [](Pick p, size_t w) {
        p.text = fixedWidth(p.text, w);
        return p;
    };
    std::string qualifier = trimmed(rows.contract.str("QDB02V"));
    // A qualifier that is not two characters long is replaced by "ZZ", mutually defined. The same
    // one serves both sender (ISA05) and receiver (ISA07).
    if (qualifier.size() != 2 || c.family->differs.contractEnvelope) qualifier = "ZZ";
    std::string sender = rows.config ? rows.config.sub("QDB66C", 1, 15) : rows.contract.sub("QDB02E", 1, 15);
    std::string receiver = rows.config ? rows.config.sub("QDB66D", 1, 15) : rows.contract.sub("QDB02T", 1, 15);
    std::string mode = controlMode(rows);
    std::string usage = (mode == "G" || mode == "H" || mode == "I") ? "P" : "T";
    std::string version = interchangeVersion(c);
    char repetition = repetitionSeparator(c);

    b.put(1, width(b.pickResolved(1, "00", "00"), 2));
    b.put(2, width(b.pickRaw(2, ""), 10));
    b.put(3, width(b.pickRaw(3, "00"), 2));
    b.put(4, width(b.pickRaw(4, ""), 10));
    b.put(5, width(b.pickRaw(5, qualifier), 2));
    b.put(6, width(b.pickRaw(6, sender), 15));
    b.put(7, width(b.pickRaw(7, qualifier), 2));
    b.put(8, width(b.pickRaw(8, receiver), 15));
    // Always YYMMDD: the ISA date has six characters.
    b.put(9, b.pickFixed(dateDigits(c.today, DateForm::YYMMDD)));
    b.put(10, width(b.pickRaw(10, c.hhmm), 4));
    // From 00501 on ISA11 carries the repetition separator itself; in earlier versions the same
    // position holds the standards id "U".
    if (repetition) b.putStructural(11, std::string(1, repetition));
    else b.put(11, width(b.pickRaw(11, "U"), 1));
    b.put(12, b.pickFixed(version));
    // The trailer calls isa13 with the same arguments, so IEA02 repeats this number.
    b.put(13, b.pickFixed(isa13(c, controlNumber)));
    b.put(14, width(b.pickRaw(14, "1"), 1));
    b.put(15, width(b.pickRaw(15, usage), 1));
    // The sub-element separator this interchange uses.
    b.putStructural(16, std::string(1, c.seps.sub));
    return b.finish();
}

std::string CTL21305A(const Compile& c, std::string_view controlNumber) {
    RowReader r(c.s, c.rows);
    Tokens t = envelopeTokens(r, c);
    SegmentBuilder b(c, "", "IEA", &t);
    if (!b.on()) return {};
    // One functional group per interchange is the default count.
    b.resolved(1, "1", "1");
    Pick configured = b.pickResolved(2, "", c.batchKey());
    // A configured IEA02 counts only if it contains digits, and is then brought to nine like a
    // configured ISA13.
    if (configured.configured && !digitsOf(configured.text).empty()) {
        configured.text = configuredControl(configured.text);
        b.put(2, configured);
    } else {
        // The interchange control number exactly as ISA13 carries it.
        b.fixed(2, isa13(c, controlNumber));
    }
    return b.finish();
}

// Builds the group header and logs which contract row was used. The log lines come before the test
// of the GS switch, so they appear even when the segment is turned off. A missing contract row is
// logged, but the segment is still built, with no sender, receiver or version from the contract.
std::string CTL21307(const Compile& c, std::string_view controlNumber) {
    RowReader r(c.s, c.rows);
    Tokens t = envelopeTokens(r, c);
    Row contract = groupContract(r, c);
    if (c.log) {
        c.log("Internal Batch Number " + t[kAltBatchId]);
        if (c.clearingCompile()) c.log("Clearing Contract Key : " + c.clearing);
        else c.log("Contract Key : " + c.owner() + "-" + c.carrier);
        std::string key = c.owner() + "-" + c.carrier + "-" + c.clearing;
        if (contract) {
            c.log("Contract Key Found : " + key);
            c.log("Test/Prod Key : " + contract.str("QDB02D"));
            c.log("Ver:Key : " + gs08Default(contract));
        } else {
            c.log("End of File Contract Key Error : " + key);
        }
    }
    SegmentBuilder b(c, "", "GS", &t);
    if (!b.on()) return {};
    b.resolved(1, c.family->gs01, c.family->gs01);
    b.raw(2, trimmed(contract.sub("QDB02E", 1, 15)));
    b.raw(3, trimmed(contract.sub("QDB02T", 1, 15)));
    b.fixed(4, dateDigits(c.today, DateForm::CCYYMMDD));
    b.fixed(5, c.hhmm);
    // Resolved with the same arguments as GE02 in CTL21307A, because a receiver compares the two.
    b.resolved(6, std::string(controlNumber), c.batchKey());
    b.fixed(7, "X");
    b.raw(8, gs08Default(contract));
    return b.finish();
}

// `sets` is the number of transaction sets in the group and is written as given; the caller does
// the counting.
std::string CTL21307A(const Compile& c, int sets, std::string_view controlNumber) {
    RowReader r(c.s, c.rows);
    Tokens t = envelopeTokens(r, c);
    SegmentBuilder b(c, "", "GE", &t);
    if (!b.on()) return {};
    b.fixed(1, std::to_string(sets));
    b.resolved(2, std::string(controlNumber), c.batchKey());
    return b.finish();
}

std::string CTL21308(const Compile& c, std::string_view prefix, std::string_view setControl) {
    RowReader r(c.s, c.rows);
    Tokens t = envelopeTokens(r, c);
    SegmentBuilder b(c, prefix, "ST", &t);
    if (!b.on()) return {};
    b.raw(1, c.family->st01);
    b.resolved(2, setControl, b.configuredText(2));
    // The earlier form has no ST03; a 5010 set keeps it (the guide requires
    // its implementation reference).
    const bool noSt03 = c.family->differs.contractEnvelope && !c.v5010();
    // ST03 is written only when zq.cfg configures it and ST02 is switched on.
    if (b.elementOn(2) && b.configured(3) && !noSt03) b.resolved(3, "", b.configuredText(3));
    return b.finish();
}

// `count` is written unchanged. SE01 by the standard includes the ST and SE segments themselves,
// so the caller has to count them in.
std::string CTL21308A(const Compile& c, std::string_view prefix, int count, std::string_view setControl) {
    RowReader r(c.s, c.rows);
    Tokens t = envelopeTokens(r, c);
    SegmentBuilder b(c, prefix, "SE", &t);
    if (!b.on()) return {};
    std::string n = std::to_string(count);
    b.resolved(1, n, n);
    b.resolved(2, setControl, c.batchKey());
    return b.finish();
}

std::string CTL21309(const Compile& c, std::string_view prefix, std::string_view setControl) {
    RowReader r(c.s, c.rows);
    SegmentBuilder b(c, prefix, "BGN");
    // Unlike the GS, the BGN is left out when the contract row is missing.
    if (!b.on() || !groupContract(r, c)) return {};
    b.fixed(1, "00");
    b.fixed(2, setControl);
    b.fixed(3, dateDigits(c.today, DateForm::CCYYMMDD));
    b.fixed(4, c.hhmm);
    // BGN05 to BGN07 stay empty so that the action code falls on BGN08.
    b.empty(5, 7);
    // The 5010 enrollment requires its action code (BGN08): "2", a change,
    // unless zq.cfg gives another.
    if (c.v5010() && c.family->body == FamilyBody::Enrollment) b.raw(8, "2");
    else b.empty(8, 8);
    return b.finish();
}

std::string CTL21309C(const Compile& c, std::string_view prefix, std::string_view setControl) {
    RowReader r(c.s, c.rows);
    Tokens t = envelopeTokens(r, c);
    SegmentBuilder b(c, prefix, "BHT", &t);
    if (!b.on()) return {};
    b.fixed(1, "0019");
    b.raw(2, "00");
    // BHT03 defaults to the set control number unless zq.cfg configures another reference.
    b.resolved(3, setControl, b.configuredText(3));
    b.fixed(4, dateDigits(c.today, DateForm::CCYYMMDD));
    b.fixed(5, c.hhmm);
    b.raw(6, "CH");
    return b.finish();
}

std::string CTL21309B(const Compile& c, std::string_view prefix, std::string_view invoice, int line) {
    SegmentBuilder b(c, prefix, "LX");
    // Lines below 1 must be refused before the cast below, which would turn a negative number into
    // a huge one.
    if (!b.on() || line < 1) return {};
    RowReader r(c.s, c.rows);
    if (static_cast<size_t>(line) > r.count("qdb140", 1, invoice)) return {};
    b.fixed(1, std::to_string(line));
    return b.finish();
}

}  // namespace zq::x12out
