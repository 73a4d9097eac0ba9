// The basic conversion's field vocabulary: which claim value a field name
// stores, and how (dates, phones, names, value-table codes).
#include "conversion/bcu.hpp"
#include "platform/text.hpp"

namespace zq::conversion {

namespace {

// Turns a column name into a place in the claim, then puts values into the form kept there.
// resolveBcuName returns the index of the first kVocabulary entry the name begins with, plus a
// line number, slot number or three character positions read from the rest of the name.
// storeBcuValue fetches the entry by that index, picks the string to fill and converts the value
// as its Xf says. A target therefore depends on the order of kVocabulary, and storeBcuValue relies
// on bounds checked by resolveBcuName. translateCharacters and recordParse work on text alone and
// touch no claim.
enum class Xf : uint8_t {
    Plain,
    Ignore,      // read and not posted
    Date8,       // CCYYMMDD
    DateYmd,     // CCYY-MM-DD
    DateMdy,     // MM-DD-CCYY
    DateMdcy,    // MMDDCCYY
    DateString,  // :a:b:c
    Statement,   // two CCYYMMDD dates, 1-8 and 10-17
    PhoneDashed, // XXX-XXX-XXXX
    PhoneString, // :a:b:c
    Name,        // last, first MI
    RefName,     // last, first (spaces dropped)
    SexTable,
    SexMale,
    SexFemale,
    RelTable,
    RelLetter,   // not empty gives the letter in `letter`
    Assign,
    CarrierType,
    Pos,
    Tos,         // PROTOS and PROUNITSTYPE
    Csz,
    FirstChar,   // PRODXPOINTERSn
    Amount,      // kept as given; checked by the posting
};

// Says which container Entry::index points into. Line and Array entries also need the number at
// the end of the field name, which resolveBcuName puts in BcuTarget::n; Claim entries use no
// number.
enum class To : uint8_t { Claim, Line, Array, None };
// Selects one of the claim's code arrays. storeBcuValue tests each member except OtherDx, which is
// its final else, so a new member without its own test there would be stored in otherDx.
enum class Arr : uint8_t { ValueCode, ValueAmount, OccCode, OccDate, CondCode, OtherDx };

// One row of the vocabulary. `index` is a plain int so that one field can hold a V, an L or an
// Arr; `to` tells which enum to read it as. `letter` is used by Xf::RelLetter, and `table` is the
// kind handed to lookupUpper by the conversions that look a value up.
struct Entry {
    std::string_view name;
    To to;
    int index;  // V, L or Arr
    Xf xf;
    char letter = 0;
    std::string_view table = {};  // value-table kind
};

// C, Ln, A and Ig build rows that need neither a letter nor a table kind. Rows that need one of
// these are written out in braces in kVocabulary.
constexpr Entry C(std::string_view n, V v, Xf x = Xf::Plain) { return {n, To::Claim, static_cast<int>(v), x}; }
constexpr Entry Ln(std::string_view n, L l, Xf x = Xf::Plain) { return {n, To::Line, static_cast<int>(l), x}; }
constexpr Entry A(std::string_view n, Arr a, Xf x = Xf::Plain) { return {n, To::Array, static_cast<int>(a), x}; }
// An ignored name still resolves to an entry, so a caller can tell it from an unknown name, but
// storeBcuValue returns before it chooses a string.
constexpr Entry Ig(std::string_view n) { return {n, To::None, 0, Xf::Ignore}; }

// The names in the order they are tested: a field name selects the first
// entry it begins with, so longer names stand before their beginnings.
const Entry kVocabulary[] = {
    C("PROPERYCASUALTYCLAIMNUMBER", V::PROPERYCASUALTYCLAIMNUMBER),
    C("COBPAYERPAIDAMT", V::COBPAYERPAIDAMT),
    C("COBAPPROVEREDAMT", V::COBAPPROVEREDAMT),
    C("COBALLOWEDDAMT", V::COBALLOWEDDAMT),
    C("COBPATRESPONSIBILITY", V::COBPATRESPONSIBILITY),
    A("VALUECODE", Arr::ValueCode),
    A("VALUEAMOUNT", Arr::ValueAmount),
    A("OCCURRENCECODE", Arr::OccCode),
    A("OCCURRENCEDATECCYYMMDD", Arr::OccDate, Xf::Date8),
    A("CONDITIONCODE", Arr::CondCode),
    A("OTHERDX", Arr::OtherDx),
    C("CLAIMFREQUENCYCODE", V::CLAIMFREQUENCYCODE),
    C("FACILITYCODEVALUE", V::FACILITYCODEVALUE),
    C("CLAIMALTID", V::CLAIMALTID),
    C("ALTBATCHID", V::ALTBATCHID),
    C("TRACENUM", V::TRACENUM),
    C("TRACECO", V::TRACECO),
    C("CERTTYPE", V::CERTTYPE),
    C("REQCAT", V::REQCAT),
    C("SOURCETYPE", V::SOURCETYPE),
    C("LOSERVE", V::LOSERVE),
    C("FACCODEQUAL", V::FACCODEQUAL),
    C("CLEARINGSERVICENAME", V::CLEARINGSERVICENAME),
    C("CLEARINGSERVICEADDRESSLINE1", V::CLEARINGSERVICEADDRESSLINE1),
    C("CLEARINGSERVICEADDRESSLINE2", V::CLEARINGSERVICEADDRESSLINE2),
    C("CLEARINGSERVICECITY", V::CLEARINGSERVICECITY),
    C("CLEARINGSERVICESTATE", V::CLEARINGSERVICESTATE),
    C("CLEARINGSERVICEZIP", V::CLEARINGSERVICEZIP),
    Ig("CLEARINGSERVICECSZ"),
    Ig("CLEARINGSERVICEPHONE"),
    Ig("CLEARINGSERVICECONTACT"),
    C("USERDEFINEDKEY", V::USERDEFINEDKEY),
    C("USERDEFINEDDATA", V::USERDEFINEDDATA),
    C("ADMITTINGDATECCYYMMDD", V::ADMITTINGDATE, Xf::Date8),
    C("ADMITTINGDATE", V::ADMITTINGDATE, Xf::Date8),
    C("DISCHARGEDATECCYYMMDD", V::DISCHARGEDATE, Xf::Date8),
    C("DISCHARGEDATE", V::DISCHARGEDATE, Xf::Date8),
    C("DISCHARGEHOUR", V::DISCHARGEHOUR),
    C("ADMISSIONTYPE", V::ADMISSIONTYPE),
    C("ADMISSIONSOURCE", V::ADMISSIONSOURCE),
    C("STATEMENTDATE", V::STATEMENTFROM, Xf::Statement),
    C("MEDICALRECORDNUMBER", V::MEDICALRECORDNUMBER),
    C("PRINCIPLEDX", V::PRINCIPLEDX),
    C("ADMITDX", V::ADMITDX),
    Ig("PRINCIPLEPROCDATE"),
    Ig("PRINCIPLEPROC"),
    Ig("ATTENDLNAME"), Ig("ATTENDFNAME"), Ig("ATTENDIDTYPE"), Ig("ATTENDID"),
    Ig("OPERATELNAME"), Ig("OPERATEFNAME"), Ig("OPERATEIDTYPE"), Ig("OPERATEID"),
    C("DATELASTSEEN", V::DATELASTSEEN, Xf::Date8),
    C("DIAGNOSISDATE", V::DIAGNOSISDATE, Xf::Date8),
    C("INSTITUTIONNAME", V::INSTITUTIONNAME),
    C("INSTITUTIONADDR1", V::INSTITUTIONADDR1),
    C("INSTITUTIONADDR2", V::INSTITUTIONADDR2),
    C("INSTITUTIONCITY", V::INSTITUTIONCITY),
    C("INSTITUTIONSTATE", V::INSTITUTIONSTATE),
    C("INSTITUTIONZIP", V::INSTITUTIONZIP),
    C("INSTITUTIONPHONE", V::INSTITUTIONPHONE),
    C("INSTITUTIONINSURANCEIDNUMBER", V::INSTITUTIONINSURANCEIDNUMBER),
    C("INSTITUTIONTAXID", V::INSTITUTIONTAXID),
    C("INTITUTIONTAXONOMYCODE", V::INTITUTIONTAXONOMYCODE),
    C("INSTITUTIONNPI", V::INSTITUTIONNPI),
    C("SUBMITTERNUMBER", V::SUBMITTERNUMBER),
    C("SUBMITTERNAME", V::SUBMITTERNAME),
    C("SUBMITTERADDR1", V::SUBMITTERADDR1),
    C("SUBMITTERADDR2", V::SUBMITTERADDR2),
    C("SUBMITTERCITY", V::SUBMITTERCITY),
    C("SUBMITTERSTATE", V::SUBMITTERSTATE),
    C("SUBMITTERZIP", V::SUBMITTERZIP),
    C("SUBMITTERPHONE", V::SUBMITTERPHONE),
    C("SUBMITTERCONTACT", V::SUBMITTERCONTACT),
    C("SUBMITTERTESTPROD", V::SUBMITTERTESTPROD),
    C("SUBMITTERIDQUALIFIER", V::SUBMITTERIDQUALIFIER),
    C("INSTITUTIONIDQUALIFIER", V::INSTITUTIONIDQUALIFIER),
    C("RECEIVERID", V::RECEIVERID),
    C("PROVLNAME", V::PROVLNAME),
    C("PROVFNAME", V::PROVFNAME),
    C("PROVMI", V::PROVMI),
    C("PROVPOS", V::PROVPOS),
    C("PROVSSN", V::PROVSSN),
    C("PROVTAXID", V::PROVTAXID),
    C("PROVIDERTAXONOMYCODE", V::PROVIDERTAXONOMYCODE),
    C("PROVNPI", V::PROVNPI),
    C("PROVPHONE", V::PROVPHONE),
    C("PROVALTID", V::PROVALTID),
    C("PROVIDQUALIFIER", V::PROVIDQUALIFIER),
    Ig("PATID"),
    C("PATNAME", V::PATLNAME, Xf::Name),
    C("PATSTAT", V::PATSTAT),
    C("PATLNAME", V::PATLNAME),
    C("PATFNAME", V::PATFNAME),
    C("PATMI", V::PATMI),
    C("PATADDR1", V::PATADDR1),
    C("PATADDR2", V::PATADDR2),
    C("PATCITY", V::PATCITY),
    C("PATST", V::PATST),
    C("PATZIP", V::PATZIP),
    C("PATPHONESTRING", V::PATPHONE, Xf::PhoneString),
    C("PATPHONEXXX-XXX-XXXX", V::PATPHONE, Xf::PhoneDashed),
    C("PATPHONE", V::PATPHONE),
    C("PATSEXFEMALE", V::PATSEX, Xf::SexFemale),
    C("PATSEXMALE", V::PATSEX, Xf::SexMale),
    {"PATSEX", To::Claim, static_cast<int>(V::PATSEX), Xf::SexTable, 0, "PATSEX"},
    C("PATDOBCCYY-MM-DD", V::PATDOB, Xf::DateYmd),
    C("PATDOBMM-DD-CCYY", V::PATDOB, Xf::DateMdy),
    C("PATDOBCCYYMMDD", V::PATDOB, Xf::Date8),
    C("PATDOBSTRING", V::PATDOB, Xf::DateString),
    C("PATDOB", V::PATDOB),
    Ig("PATSYSID"),
    C("PATALTID", V::PATALTID),
    C("PATSSN", V::PATSSN),
    {"PATRELSELF", To::Claim, static_cast<int>(V::PATREL), Xf::RelLetter, 'B'},
    {"PATRELSPOUSE", To::Claim, static_cast<int>(V::PATREL), Xf::RelLetter, 'C'},
    {"PATRELCHILD", To::Claim, static_cast<int>(V::PATREL), Xf::RelLetter, 'D'},
    {"PATRELOTHER", To::Claim, static_cast<int>(V::PATREL), Xf::RelLetter, 'E'},
    {"PATREL", To::Claim, static_cast<int>(V::PATREL), Xf::RelTable, 0, "PATREL"},
    C("INSID", V::INSID),
    C("INSNAME", V::INSLNAME, Xf::Name),
    C("INSLNAME", V::INSLNAME),
    C("INSFNAME", V::INSFNAME),
    C("INSMI", V::INSMI),
    C("INSADDR1", V::INSADDR1),
    C("INSADDR2", V::INSADDR2),
    C("INSCITY", V::INSCITY),
    C("INSST", V::INSST),
    C("INSZIP", V::INSZIP),
    C("INSPHONESTRING", V::INSPHONE, Xf::PhoneString),
    C("INSPHONEXXX-XXX-XXXX", V::INSPHONE, Xf::PhoneDashed),
    C("INSPHONE", V::INSPHONE),
    C("INSSEXFEMALE", V::INSSEX, Xf::SexFemale),
    C("INSSEXMALE", V::INSSEX, Xf::SexMale),
    {"INSSEX", To::Claim, static_cast<int>(V::INSSEX), Xf::SexTable, 0, "INSSEX"},
    C("INSDOBCCYY-MM-DD", V::INSDOB, Xf::DateYmd),
    C("INSDOBMM-DD-CCYY", V::INSDOB, Xf::DateMdy),
    C("INSDOBCCYYMMDD", V::INSDOB, Xf::Date8),
    C("INSDOBSTRING", V::INSDOB, Xf::DateString),
    C("INSDOB", V::INSDOB),
    C("INSGRP", V::INSGRP),
    C("PLANNAME", V::PLANNAME),
    C("REFNAME", V::REFLNAME, Xf::RefName),
    C("REFID", V::REFID),
    C("REFNPI", V::REFNPI),
    C("REFLNAME", V::REFLNAME),
    C("REFFNAME", V::REFFNAME),
    Ig("REFMI"),
    C("REFALTID", V::REFALTID),
    C("RENIDTYPE", V::RENIDTYPE),
    C("RENID", V::RENID),
    C("RENLNAME", V::RENLNAME),
    C("RENFNAME", V::RENFNAME),
    Ig("RENMI"),
    C("RENSSN", V::RENSSN),
    C("RENNPI", V::RENNPI),
    C("RENTAXID", V::RENTAXID),
    C("RENTAXONOMY", V::RENTAXONOMY),
    Ig("CONDREL"),
    C("DX1", V::DX1),
    C("DX2", V::DX2),
    C("DX3", V::DX3),
    C("DX4", V::DX4),
    Ln("PRODOSFCCYY-MM-DD", L::PRODOSF, Xf::DateYmd),
    Ln("PRODOSTCCYY-MM-DD", L::PRODOST, Xf::DateYmd),
    Ln("PRODOSFMMDDCCYY", L::PRODOSF, Xf::DateMdcy),
    Ln("PRODOSTMMDDCCYY", L::PRODOST, Xf::DateMdcy),
    Ln("PRODOSF", L::PRODOSF),
    Ln("PRODOST", L::PRODOST),
    {"PROPOS", To::Line, static_cast<int>(L::PROPOS), Xf::Pos, 0, "PROPOS"},
    {"PROTOS", To::Line, static_cast<int>(L::PROTOS), Xf::Tos, 0, "PROTOS"},
    Ln("PREAUTHLINE", L::PREAUTHLINE),
    Ln("XDOCLINE", L::XDOCLINE),
    Ln("SERVICELINEALTID", L::SERVICELINEALTID),
    Ln("DMEID", L::DMEID),
    Ln("DMEUNIT", L::DMEUNIT),
    Ln("DMEQUANTITY", L::DMEQUANTITY),
    Ln("DMERENTAMT", L::DMERENTAMT),
    Ln("DMEPURCHASEAMT", L::DMEPURCHASEAMT),
    Ln("DMEFC", L::DMEFC),
    Ln("REVCODE", L::REVCODE),
    Ln("PROCODE", L::PROCODE),
    Ln("PROMODA", L::PROMODA),
    Ln("PROMODB", L::PROMODB),
    Ln("PROMODC", L::PROMODC),
    Ln("PRODXPOINTERS", L::PRODXPOINTER, Xf::FirstChar),
    Ln("PRODXLNK", L::PRODXPOINTER),
    Ln("PROAMT", L::PROAMT),
    {"PROUNITSTYPE", To::Line, static_cast<int>(L::PROUNITSTYPE), Xf::Tos, 0, "PROUNITSTYPE"},
    Ln("PROUNIT", L::PROUNIT),
    Ln("PRORENIDTYPE", L::PRORENIDTYPE),
    Ln("PRORENID", L::PRORENID),
    Ln("PRORENLNAME", L::PRORENLNAME),
    Ln("PRORENFNAME", L::PRORENFNAME),
    Ln("PRORENMI", L::PRORENMI),
    Ln("PRORENSSN", L::PRORENSSN),
    Ln("PRORENNPI", L::PRORENNPI),
    Ln("PRORENTAXID", L::PRORENTAXID),
    Ln("APPROVEDAMOUNT", L::APPROVEDAMOUNT),
    Ln("NDCCODE", L::NDCCODE),
    Ln("PRORENALTID", L::PRORENALTID),
    C("PREAUTH", V::PREAUTH),
    C("CARRIERALTID", V::CARRIERALTID),
    C("CARRIERNAME", V::CARRIERNAME),
    C("CARRIERID", V::CARRIERID),
    C("CARRIERADDR1", V::CARRIERADDR1),
    C("CARRIERADDR2", V::CARRIERADDR2),
    C("CARRIERCITY", V::CARRIERCITY),
    C("CARRIERST", V::CARRIERST),
    C("CARRIERZIP", V::CARRIERZIP),
    {"CARRIERASSIGN", To::Claim, static_cast<int>(V::CARRIERASSIGN), Xf::Assign, 0, "CARRIERASSIGN"},
    {"CARRIERTYPE", To::Claim, static_cast<int>(V::CARRIERTYPE), Xf::CarrierType, 0, "CARRIERTYPE"},
    C("CARRIERCSZ", V::CARRIERCITY, Xf::Csz),
    C("PROVNAME", V::PROVNAME),
    C("PROVID", V::PROVID),
    C("XDOC", V::XDOC),
    C("FACPOS", V::FACPOS),
    C("FACTYPE", V::FACTYPE),
    C("FACNPI", V::FACNPI),
    C("FACALTID", V::FACALTID),
    C("FACNAME", V::FACNAME),
    C("FACADDR1", V::FACADDR1),
    C("FACADDR2", V::FACADDR2),
    C("FACCITY", V::FACCITY),
    C("FACST", V::FACST),
    C("FACZIP", V::FACZIP),
    // the second, third and fourth insured: read, not posted
    Ig("SPATREL"), Ig("SINS"), Ig("SCARRIER"), Ig("SCARTYPE"),
    Ig("TPATREL"), Ig("TINS"), Ig("TCARRIER"), Ig("TCARTYPE"),
    Ig("QPATREL"), Ig("QINS"), Ig("QCARRIER"), Ig("QCARTYPE"),
};

// Kept as an int to match BcuTarget::entry, where a negative number means that no entry was found.
constexpr int kVocabularySize = static_cast<int>(std::size(kVocabulary));

using platform::allDigits;
using platform::substr1View;

// "MM/DD/CCYY" from month, day and year texts, into `out`.
void dateText(std::string& out, std::string_view mm, std::string_view dd, std::string_view yyyy) {
    // `out` must not own the text behind the three views, since it is cleared before they are
    // read. The parts are joined as they come, with no check of month or day: "20041399" read as
    // CCYYMMDD gives "13/99/2004".
    out.clear();
    out.append(mm);
    out += '/';
    out.append(dd);
    out += '/';
    out.append(yyyy);
}

// A date whose month, day and year (CCYY) start at 1-based positions
// `mm`, `dd` and `yyyy` of `v`, as "MM/DD/CCYY" into `out` (empty stays
// empty).
void datePositions(std::string& out, std::string_view v, size_t mm, size_t dd, size_t yyyy) {
    // Without this test an empty value would still receive the two slashes from dateText and no
    // longer count as empty.
    if (v.empty()) {
        out.clear();
        return;
    }
    dateText(out, substr1View(v, mm, 2), substr1View(v, dd, 2), substr1View(v, yyyy, 4));
}

// CCYYMMDD as "MM/DD/CCYY" into `out` (empty stays empty).
void date8(std::string& out, std::string_view v) { datePositions(out, v, 5, 7, 1); }

// "LAST, FIRST M" or "LAST FIRST M".
void splitName(std::string_view v, std::string& last, std::string& first, std::string& mi, bool withMi) {
    // All three outputs are cleared first, so `v` must not be a view of any of them, and a part
    // that is not found ends up empty instead of keeping an older value.
    last.clear();
    first.clear();
    mi.clear();
    size_t comma = v.find(',');
    if (comma != std::string_view::npos) {
        last = trimmed(v.substr(0, comma));
        std::string_view rest = v.substr(comma + 1);
        // Dropping the blank after the comma lets the search below find the end of the first name.
        // Otherwise "SMITH, JOHN" would give an empty first name, because the blank would be found
        // at position 0.
        if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
        // Without an initial to look for, everything after the comma is the first name, inner
        // blanks included.
        if (!withMi) {
            first = trimmed(rest);
            return;
        }
        // "SMITH, JOHN PAUL Q" gives the first name "JOHN" and the tail "PAUL Q", whose last
        // character stands alone and becomes the initial. With no blank, substr(0, npos) takes the
        // whole rest as the first name.
        size_t sp = rest.find(' ');
        first = trimmed(rest.substr(0, sp));
        std::string tail = sp == std::string_view::npos ? std::string() : trimmed(rest.substr(sp));
        // a single character standing alone at the end is the middle initial
        if (tail.size() == 1 || (tail.size() >= 2 && tail[tail.size() - 2] == ' ')) mi = tail.substr(tail.size() - 1);
        return;
    }
    // Without a comma the first blank divides the name and `withMi` plays no part: "SMITH JOHN Q"
    // gives the last name "SMITH" and the first name "JOHN Q", and `mi` stays empty.
    std::string t = trimmed(v);
    size_t sp = t.find(' ');
    last = t.substr(0, sp);
    first = sp == std::string::npos ? std::string() : trimmed(t.substr(sp));
}

// Removes the blank character anywhere in the text, not just at the ends: "VAN DYKE" becomes
// "VANDYKE". Tabs and other white space stay.
std::string withoutSpaces(std::string s) {
    std::string o;
    for (char c : s)
        if (c != ' ') o += c;
    return o;
}

}  // namespace

// The name must already be in upper case, because the comparison is exact. The table is searched
// from the top and the first entry that fits decides the result, even when its number turns out to
// be unusable.
BcuTarget resolveBcuName(std::string_view upperName) {
    BcuTarget t;
    for (int i = 0; i < kVocabularySize; ++i) {
        const Entry& e = kVocabulary[i];
        if (!upperName.starts_with(e.name)) continue;
        // For a Claim entry without positions this rest is not looked at, so extra characters
        // after a known name do not stop it from matching.
        std::string_view rest = upperName.substr(e.name.size());
        if (e.xf == Xf::DateString || e.xf == Xf::PhoneString) {
            // NAMESTRING:a:b:c
            int parts[3] = {0, 0, 0};
            // Starts before the first part, so digits ahead of the first colon are skipped.
            // "PATDOBSTRING:5:7:1" leaves ":5:7:1" here and gives the parts 5, 7 and 1.
            int k = -1;
            for (char ch : rest) {
                if (ch == ':') {
                    // A fourth colon ends the reading, which keeps `k` inside the three parts.
                    if (++k > 2) break;
                } else if (k >= 0 && ch >= '0' && ch <= '9') {
                    // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2 = 12.
                    // Characters that are neither digits nor colons are passed over, and a part
                    // that is not given stays 0.
                    parts[k] = parts[k] * 10 + (ch - '0');
                }
            }
            // For a date these are the positions of month, day and year; for a phone, those of its
            // three groups. storeBcuValue reads them in this order.
            t.a = parts[0];
            t.b = parts[1];
            t.c = parts[2];
        }
        if (e.to == To::Line || e.to == To::Array) {
            // Lines and code slots have different upper limits. Both are numbered from 1, so 0 is
            // refused below.
            const int limit = e.to == To::Line ? kMaxLines : kCodeSlots;
            // Returns instead of trying later entries, so "PREAUTHLINEX" does not fall through to
            // the shorter "PREAUTH". The limit of three characters also keeps std::stoi within the
            // range of an int.
            if (!allDigits(rest) || rest.size() > 3) return t;  // not a usable line or position
            const int n = std::stoi(std::string(rest));
            if (n < 1 || n > limit) return t;
            t.n = n;
        }
        // Set last, so every early return above leaves the target without an entry and
        // storeBcuValue can skip it by its first test.
        t.entry = i;
        return t;
    }
    return t;
}

// The view points into the constant table, not into `t`, so it stays valid after the target is
// gone. An entry that is not negative must be an index set by resolveBcuName.
std::string_view bcuTargetName(const BcuTarget& t) {
    return t.entry < 0 ? std::string_view() : kVocabulary[t.entry].name;
}

// Applies the CHARACTER rows in table order, each to the result of the one before: with rows A to
// B and then B to C, "A" ends as "C". Changing the order of the rows can change the result.
std::string translateCharacters(std::string value, const ValueTable& table) {
    bool any = false;
    for (const TableRow& r : table) {
        if (r.kind != "CHARACTER") continue;
        // Upper case is applied once, at the first CHARACTER row, so text inserted by the rows
        // keeps its own case. A table without such rows returns the value unchanged.
        if (!any) value = upperAscii(value);
        any = true;
        // A source that is not exactly one character replaces nothing, though its row has already
        // caused the change to upper case.
        if (r.source.size() != 1) continue;
        // The result is built in a second string so that a replacement is not itself scanned again
        // by the same row.
        std::string out;
        for (char ch : value) {
            if (ch == r.source[0]) out += r.code;
            else out += ch;
        }
        value = std::move(out);
    }
    return value;
}

// Splits a value at the delimiter and returns the piece at the 1-based position. With a comma,
// A,"B,C",D has the pieces A, then B,C and then D; position 2 returns B,C and position 4 returns
// an empty string.
std::string recordParse(std::string_view value, char delimiter, int position) {
    // Begins with one empty piece so that back() is valid from the first character on. A delimiter
    // at the end of the value leaves an empty last piece.
    std::vector<std::string> pieces(1);
    char quote = 0;
    for (char ch : value) {
        // Inside quotes the delimiter and the other kind of quote are ordinary text, so "O'NEIL"
        // in double quotes keeps its apostrophe. A quote that is not closed runs to the end of the
        // value.
        if (quote) {
            if (ch == quote) quote = 0;
            else pieces.back() += ch;
            continue;
        }
        if (ch == '"' || ch == '\'') {
            quote = ch;
            continue;
        }
        // A delimiter of 0 means no splitting, so the value stays one piece and loses just its
        // quote marks.
        if (delimiter != 0 && ch == delimiter) {
            pieces.emplace_back();
            continue;
        }
        pieces.back() += ch;
    }
    // A position of 0 or less asks for no single piece: all are joined without their delimiters
    // and quotes, so A,"B,C",D becomes AB,CD.
    if (position <= 0) {
        std::string all;
        for (const auto& p : pieces) all += p;
        return all;
    }
    return static_cast<size_t>(position) <= pieces.size() ? pieces[static_cast<size_t>(position) - 1] : std::string();
}

// Writes one value into the claim. `value` must not be a view of a claim field being written,
// because the date and name conversions clear their outputs before they read it. Fields that share
// a target overwrite each other, so the order of the calls matters.
void storeBcuValue(Claim& claim, const BcuTarget& t, std::string_view value, const ValueTable& table,
                   bool institution) {
    if (t.entry < 0) return;
    const Entry& e = kVocabulary[t.entry];
    if (e.xf == Xf::Ignore) return;
    std::string* slot = nullptr;
    switch (e.to) {
        case To::Claim: slot = &claim.v[static_cast<size_t>(e.index)]; break;
        // `t.n` is the line number from the field name, already held between 1 and kMaxLines by
        // resolveBcuName.
        case To::Line: slot = &claim.line(t.n).v[static_cast<size_t>(e.index)]; break;
        case To::Array: {
            auto& arr = e.index == static_cast<int>(Arr::ValueCode)     ? claim.valueCode
                        : e.index == static_cast<int>(Arr::ValueAmount) ? claim.valueAmount
                        : e.index == static_cast<int>(Arr::OccCode)     ? claim.occurrenceCode
                        : e.index == static_cast<int>(Arr::OccDate)     ? claim.occurrenceDate
                        : e.index == static_cast<int>(Arr::CondCode)    ? claim.conditionCode
                                                                        : claim.otherDx;
            // Slot numbers in field names start at 1 and array indexes at 0. The subtraction
            // relies on resolveBcuName having refused 0 and anything above kCodeSlots.
            slot = &arr[static_cast<size_t>(t.n) - 1];
            break;
        }
        case To::None: return;
    }
    std::string& out = *slot;
    // The letter to fall back on when a code is not recognised: the one already stored, or 'A' for
    // a blank field. It must be read before the switch changes `out`.
    const char keep = out.empty() ? 'A' : out[0];
    // Replaces the whole field with one character, whatever its length was.
    auto letter = [&](char c) { out.assign(1, c); };
    switch (e.xf) {
        case Xf::Plain:
        case Xf::Amount:
        // An empty value is stored too and clears what an earlier field put here, unlike the
        // letter conversions below, which leave the field alone.
        case Xf::Ignore: out = value; break;
        case Xf::Date8: date8(out, value); break;
        // The year is at 1, the month at 6 and the day at 9, so "2004-03-15" becomes "03/15/2004".
        // The separators are skipped by position and may be any character.
        case Xf::DateYmd: datePositions(out, value, 6, 9, 1); break;
        case Xf::DateMdy: datePositions(out, value, 1, 4, 7); break;
        case Xf::DateMdcy: datePositions(out, value, 1, 3, 5); break;
        case Xf::DateString:
            datePositions(out, value, static_cast<size_t>(t.a), static_cast<size_t>(t.b), static_cast<size_t>(t.c));
            break;
        case Xf::Statement:
            // One value fills two fields, so `out` is not used here. In "20040301-20040315" the
            // character at 9 is skipped, giving "03/01/2004" and "03/15/2004".
            date8(claim[V::STATEMENTFROM], substr1View(value, 1, 8));
            date8(claim[V::STATEMENTTO], substr1View(value, 10, 8));
            break;
        // Takes the groups at 1, 5 and 9 and so drops the separators: "555-123-4567" is stored as
        // "5551234567".
        case Xf::PhoneDashed: out = substr1(value, 1, 3) + substr1(value, 5, 3) + substr1(value, 9, 4); break;
        case Xf::PhoneString:
            // The positions come from the field name: with :2:6:10 the value "(555)123-4567" is
            // stored as "5551234567".
            out = substr1(value, static_cast<size_t>(t.a), 3) + substr1(value, static_cast<size_t>(t.b), 3) +
                  substr1(value, static_cast<size_t>(t.c), 4);
            break;
        case Xf::Name: {
            // PATNAME and INSNAME share this conversion. The entry's index names just the last
            // name, so it is used here to choose the matching first name and initial as well.
            const bool pat = e.index == static_cast<int>(V::PATLNAME);
            splitName(value, claim[pat ? V::PATLNAME : V::INSLNAME], claim[pat ? V::PATFNAME : V::INSFNAME],
                      claim[pat ? V::PATMI : V::INSMI], true);
            break;
        }
        case Xf::RefName: {
            std::string mi;
            splitName(value, claim[V::REFLNAME], claim[V::REFFNAME], mi, false);
            // Blanks are removed after the split, since splitName needs them to divide a name that
            // has no comma.
            claim[V::REFLNAME] = withoutSpaces(claim[V::REFLNAME]);
            claim[V::REFFNAME] = withoutSpaces(claim[V::REFFNAME]);
            break;
        }
        // An empty value looks nothing up: the letter keeps its default.
        case Xf::SexTable:
            if (!value.empty()) letter(sexLetter(lookupUpper(e.table, value, table), keep));
            break;
        case Xf::SexMale:
            // Any text at all in the column counts as a mark, even "N". If the male and female
            // columns are both filled, the one stored last decides.
            if (!value.empty()) letter('B');
            break;
        case Xf::SexFemale:
            if (!value.empty()) letter('C');
            break;
        case Xf::RelTable:
            // No earlier letter is passed on here, so a value that is not empty replaces the
            // stored relation whatever the lookup finds.
            if (!value.empty()) letter(relationLetter(lookupUpper(e.table, value, table)));
            break;
        case Xf::RelLetter:
            // The column's text is not examined. The letter comes from the entry, for example 'C'
            // for PATRELSPOUSE.
            if (!value.empty()) letter(e.letter);
            break;
        case Xf::Assign:
            if (!value.empty()) {
                const std::string code = lookupUpper(e.table, value, table);
                // A looked-up code of "0" gives 'A' and "1" gives 'B'. Any other code leaves the
                // first letter as it was, or sets 'A' in a blank field.
                letter(code == "0" ? 'A' : code == "1" ? 'B' : keep);
            }
            break;
        case Xf::CarrierType:
            if (!value.empty()) letter(carrierTypeLetter(lookupUpper(e.table, value, table), keep));
            break;
        case Xf::Pos:
            // The prefix depends on the kind of claim, so the same code is stored differently for
            // an institution. An empty value clears the field here, as it does for Tos below.
            out = value.empty() ? ""
                                : std::string(institution ? "01" : "00") +
                                      posLetter(lookupUpper(e.table, value, table));
            break;
        case Xf::Tos:
            out = value.empty() ? "" : std::string(1, tosLetter(lookupUpper(e.table, value, table)));
            break;
        // Reads city, state and zip in one pass: "NEW YORK, NY 10001" gives "NEW YORK", "NY" and
        // "10001". `part` moves forward only, so commas in the state or zip are kept as text.
        case Xf::Csz: {
            std::string city, state, zip;
            int part = 0;
            for (char ch : value) {
                if (part == 0) {
                    // A comma ends the city once it has at least two characters; an earlier one is
                    // kept as part of the city. Without a comma the whole value becomes the city,
                    // and state and zip are cleared.
                    if (ch == ',' && city.size() > 1) part = 1;
                    else city += ch;
                } else if (part == 1) {
                    // The blank right after the comma must not end the state, so a blank counts
                    // once two characters other than outer blanks have been read.
                    if (ch == ' ' && trimmed(state).size() > 1) part = 2;
                    else state += ch;
                } else {
                    zip += ch;
                }
            }
            claim[V::CARRIERCITY] = trimmed(city);
            claim[V::CARRIERST] = trimmed(state);
            claim[V::CARRIERZIP] = trimmed(zip);
            break;
        }
        // Keeps the first pointer of a list, so "12" is stored as "1". An empty value gives an
        // empty field.
        case Xf::FirstChar: out = value.substr(0, 1); break;
    }
}

}  // namespace zq::conversion
