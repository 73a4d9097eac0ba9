/*
 * Turns parsed X12 segments into readable reports: the summary and error list of an
 * acknowledgement, the claim status items of a 277 and the eligibility items of a 270 or 271, plus
 * the title of an 864. For the last two kinds the segments are first cut into item spans, and
 * named fields are then found inside a span through constant tables that say which segment,
 * element and conversion each name stands for. The row, detail and report functions work only
 * through these names. Items count from 1, and the row list and the report rely on that numbering
 * to pair a heading with its details. The mode number picks plain text, HTML or RTF when the lines
 * are joined at the end.
 */
#include "x12in/acks.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include "codes/refs/codetexts.hpp"
#include "codes/refs/x12dict.hpp"
#include "platform/text.hpp"
#include "x12in/rawview.hpp"

namespace zq::x12in {

namespace {

using platform::padded;

// Both pointers refer to string literals, which lets the tables below be constexpr and need no
// setup at run time.
struct Code {
    const char* code;
    const char* text;
};

// Takes the first exact match, so case and leading zeros count: "001" is found in the TA105 table
// but "1" is not. An unknown code gives an empty text, and the callers decide what to show for it.
std::string lookup(std::string_view code, const Code* begin, const Code* end) {
    for (const Code* c = begin; c != end; ++c)
        if (code == c->code) return c->text;
    return {};
}
// Takes the table's size from its type, so a row can be added to a table without changing a count
// elsewhere.
template <std::size_t N>
std::string lookup(std::string_view code, const Code (&t)[N]) {
    return lookup(code, t, t + N);
}

// Read with element 4 of an AK3 or IK3 segment.
constexpr Code kAk304[] = {
    {"1", "Unrecognized segment ID"},        {"2", "Unexpected segment"},
    {"3", "Mandatory segment missing"},      {"4", "Loop occurs over maximum times"},
    {"5", "Segment exceeds maximum use"},    {"6", "Segment not in defined transaction set"},
    {"7", "Segment not in proper sequence"}, {"8", "Segment has data element errors"},
};
// Read with element 3 of an AK4 or IK4 segment.
constexpr Code kAk403[] = {
    {"1", "Mandatory data element missing"}, {"2", "Conditional required data element missing"},
    {"3", "Too many data elements"},         {"4", "Data element too short"},
    {"5", "Data element too long"},          {"6", "Invalid character in data element"},
    {"7", "Invalid code value"},             {"8", "Invalid date"},
    {"9", "Invalid time"},                   {"10", "Exclusion condition violated"},
};
// Serves set and group responses alike; ackCodeText appends which of the two it was.
constexpr Code kAck[] = {
    {"A", "Accepted"},         {"E", "Accepted But Errors Were Noted"}, {"M", "Rejected MAC"},
    {"R", "Rejected Advised"}, {"W", "Rejected Validity"},              {"X", "Rejected Decryption"},
};
// The numbering has gaps: 14 and 18 to 22 have no row, so these codes give an empty text in the
// summary.
constexpr Code kAckError[] = {
    {"1", "Transaction set not supported"},
    {"2", "Transaction set trailer missing"},
    {"3", "Header and trailer control numbers do not match"},
    {"4", "Segment count is off"},
    {"5", "One or more segments in error"},
    {"6", "Set identifier in error"},
    {"7", "Set control number error"},
    {"8", "Authentification key unknown"},
    {"9", "Encryption key unknown"},
    {"10", "Reqested service unavailable"},
    {"11", "Unknown recipiant"},
    {"12", "Incorrect message length"},
    {"13", "aithentification failed"},
    {"15", "Unknown originator"},
    {"16", "Syntax error"},
    {"17", "Not supported"},
    {"23", "Set control function unique error "},
    {"24", "S3E segment missing"},
    {"25", "S3S segment missing"},
    {"26", "S4E segment missing"},
    {"27", "S4S segment missing"},
};
constexpr Code kTa104[] = {{"A", "Accepted"}, {"E", "Accepted But Errors Were Noted"}, {"R", "Rejected"}};
// The keys are three-digit strings and are compared as text, so the zeros in front are part of the
// code.
constexpr Code kTa105[] = {
    {"000", "No Error"},
    {"001", "ICN Header Trailer Mismatch"},
    {"002", "Standard Not Supported"},
    {"003", "Version Not Supported"},
    {"004", "Segment Terminator Invalid "},
    {"005", "Invalid Interchange Sender ID Qualifier"},
    {"006", "Invald Interchange Sender ID"},
    {"007", "Invalid Interchange Receiver ID Qualifier"},
    {"008", "Invalid Interchange Receiver ID"},
    {"009", "Unknown Interchange Receiver ID"},
    {"010", "Invalid Auth Info Qualifier"},
    {"011", "Invalid Auth Info"},
    {"012", "Invalid Security Info Qualifier"},
    {"013", "Invalid Security Info"},
    {"014", "Invalid Interchange Date"},
    {"015", "Invalid Interchange Time"},
    {"016", "Invalid Interchange Standards ID"},
    {"017", "Invalid Interchange Version ID"},
    {"018", "Invalid Interchange Control Number"},
    {"019", "Invalid Acknowledgment Request"},
    {"020", "Invalid Test Indicator"},
    {"021", "Invalid Number of Included Groups"},
    {"022", "Invalid Control Structure"},
};

// F3 and F3F can stand side by side because codes are compared whole, not by their beginning.
constexpr Code kCategory[] = {
    {"A1", "Acknowledgement Receipt"},
    {"A2", "Acknowledgement Accepted into adjudication system"},
    {"A3", "Acknowledgement Returned"},
    {"A4", "Acknowledgement Not Found"},
    {"P1", "Pending In Process"},
    {"P3", "Pending Requested Information"},
    {"F0", "Finalized"},
    {"F1", "Finalized Payment"},
    {"F2", "Finalized Denied"},
    {"F3", "Finalized Revised"},
    {"F3F", "Finalized Forward"},
    {"E0", "Error in Submitted Data"},
    {"E1", "Response Not Possible"},
};

std::string dateText(std::string_view v) { return CTL39400AF(v, "D"); }

// Drops leading and trailing blanks and reduces runs to one, so "  A   B " becomes "A B". Joined
// names and addresses go through it so that a missing middle part leaves no double blank, and a
// text of nothing but blanks becomes empty.
std::string collapse(const std::string& s) {
    std::string out;
    for (char c : s) {
        // A blank is kept only after a character that is not one, so at most a single blank can be
        // left for the loop below to remove.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The whole-code text of `code` in a dictionary list (set, row, element,
// component); "" when the list does not hold it.
std::string dictText(int set, int row, int el, int comp, std::string_view code, const codes::CodeTexts* texts) {
    // An absent element would otherwise be searched for as a code of its own.
    if (code.empty()) return {};
    codes::CodeTexts none;
    // The order of arguments differs from this function's own: row, element and component come
    // first here and the set follows. `none` takes the place of a null `texts`, since the argument
    // is formed by dereferencing the pointer.
    const codes::X12Value l = codes::ZQX12(row, el, comp, set, 3, texts ? *texts : none);
    for (const codes::X12Code& c : l.list)
        if (c.code == code) return c.text;
    return {};
}

// A named field of the 277 and 271 tables.
enum class Conv : unsigned char { None, Date, Dict, Category, Status, Blank };
// Describes where a value is found: the first `anchor` segment with `qual` in element 01, then, if
// `follow` is set, a later segment of that name with `fqual`. An empty string means that the
// condition is not used, and `comp` 0 means the whole element.
struct Field {
    const char* name;
    const char* anchor;
    const char* qual;
    const char* follow;
    const char* fqual;
    int el, comp;
    Conv conv;
    int row = 0, slot = 0, dcomp = 0;   // Dict: the dictionary node
};

// First segment `id` (with `qual` in element 01) in [from, to).
std::size_t findSeg(const SegmentArray& a, std::size_t from, std::size_t to, std::string_view id, std::string_view qual) {
    for (std::size_t i = from; i < to; ++i)
        if (a.id(i) == id && (qual.empty() || a.element(i, 1) == qual)) return i;
    // SIZE_MAX stands for not found, because 0 is a valid segment index.
    return SIZE_MAX;
}

// Works inside [from, to) only. SUBCITY, for example, finds the NM1 with IL, goes on to the N4
// after it and returns element 1. If the anchor or the following segment is absent the result is
// empty, which the report functions take as nothing to print.
std::string readField(const SegmentArray& a, std::size_t from, std::size_t to, const Field& f, int set,
                      const codes::CodeTexts* texts) {
    std::size_t at = findSeg(a, from, to, f.anchor, f.qual);
    if (at == SIZE_MAX) return {};
    if (*f.follow) {
        std::size_t src = SIZE_MAX;
        for (std::size_t i = at + 1; i < to; ++i) {
            // The match is tested before the stop below, which matters where both names are equal:
            // PAYER looks for an NM1 with PR after the NM1 with IL. It is found only if it is the
            // next NM1, since one with another qualifier ends the search.
            if (a.id(i) == f.follow && (!*f.fqual || a.element(i, 1) == f.fqual)) {
                src = i;
                break;
            }
            if (a.id(i) == f.anchor) break;   // the next anchoring segment
        }
        if (src == SIZE_MAX) return {};
        at = src;
    }
    const std::string v(f.comp ? a.component(at, std::size_t(f.el), std::size_t(f.comp)) : a.element(at, std::size_t(f.el)));
    // Category and Status turn an unknown code into a "Not Found" text, so an empty value is
    // returned before the lookup; otherwise a missing element would be reported as an unknown
    // code. Blank adds its separator only to a value that exists.
    switch (f.conv) {
    case Conv::Date: return dateText(v);
    case Conv::Dict: return dictText(set, f.row, f.slot, f.dcomp, v, texts);
    case Conv::Category: return v.empty() ? v : CTL39410E(v);
    case Conv::Status: return v.empty() ? v : CTL39410H(v, texts);
    case Conv::Blank: return v.empty() ? v : v + " ";
    default: return v;
    }
}

// Compares the whole name, so table names that end in a digit, such as CLAIMSTATUS2, are found
// here before the callers try to split off a number.
const Field* findField(const Field* begin, const Field* end, std::string_view name) {
    for (const Field* f = begin; f != end; ++f)
        if (name == f->name) return f;
    return nullptr;
}

// ---- 277 names ----
constexpr Field k277[] = {
    {"TRACEID", "TRN", "", "", "", 2, 0, Conv::None},
    {"SUBLNAME", "NM1", "IL", "", "", 3, 0, Conv::None},
    {"SUBFNAME", "NM1", "IL", "", "", 4, 0, Conv::None},
    {"SUBMI", "NM1", "IL", "", "", 5, 0, Conv::None},
    {"SUBIDCODE", "NM1", "IL", "", "", 9, 0, Conv::None},
    {"SUBADDR1", "NM1", "IL", "N3", "", 1, 0, Conv::None},
    {"SUBADDR2", "NM1", "IL", "N3", "", 2, 0, Conv::None},
    {"SUBCITY", "NM1", "IL", "N4", "", 1, 0, Conv::None},
    {"SUBST", "NM1", "IL", "N4", "", 2, 0, Conv::None},
    {"SUBZIP", "NM1", "IL", "N4", "", 3, 0, Conv::None},
    {"SUBDOB", "NM1", "IL", "DMG", "", 2, 0, Conv::None},
    {"SUBSEX", "NM1", "IL", "DMG", "", 3, 0, Conv::None},
    {"SUBPAYERCLAIMID", "NM1", "IL", "REF", "1K", 2, 0, Conv::None},
    {"SUBBILLTYPEID", "NM1", "IL", "REF", "BLT", 2, 0, Conv::None},
    {"SUBMRNO", "NM1", "IL", "REF", "EA", 2, 0, Conv::None},
    {"PAYER", "NM1", "IL", "NM1", "PR", 3, 0, Conv::None},
    {"PATLNAME", "NM1", "QC", "", "", 3, 0, Conv::None},
    {"PATFNAME", "NM1", "QC", "", "", 4, 0, Conv::None},
    {"PATMI", "NM1", "QC", "", "", 5, 0, Conv::None},
    {"PATADDR1", "NM1", "QC", "N3", "", 1, 0, Conv::None},
    {"PATADDR2", "NM1", "QC", "N3", "", 2, 0, Conv::None},
    {"PATCITY", "NM1", "QC", "N4", "", 1, 0, Conv::None},
    {"PATST", "NM1", "QC", "N4", "", 2, 0, Conv::None},
    {"PATZIP", "NM1", "QC", "N4", "", 3, 0, Conv::None},
    {"PATPAYERCLAIMID", "NM1", "QC", "REF", "1K", 2, 0, Conv::None},
    {"PATBILLTYPEID", "NM1", "QC", "REF", "BLT", 2, 0, Conv::None},
    {"PATMRNO", "NM1", "QC", "REF", "EA", 2, 0, Conv::None},
    {"CLAIMSTATUSCODE1", "STC", "", "", "", 1, 1, Conv::None},
    {"CLAIMSTATUSCODE2", "STC", "", "", "", 1, 2, Conv::None},
    {"CLAIMSTATUSCODE3", "STC", "", "", "", 1, 3, Conv::None},
    {"CLAIMSTATUS1", "STC", "", "", "", 1, 1, Conv::Category},
    {"CLAIMSTATUS2", "STC", "", "", "", 1, 2, Conv::Status},
    {"CLAIMSTATUS3", "STC", "", "", "", 1, 3, Conv::Dict, 14, 1, 3},
    {"CLAIMTOTALAMOUNT", "STC", "", "", "", 4, 0, Conv::None},
    {"CLAIMPAYMENTAMOUNT", "STC", "", "", "", 5, 0, Conv::None},
    {"CLAIMPAYMENTMETHODCODE", "STC", "", "", "", 6, 0, Conv::None},
    {"CLAIMCHECKDATE", "STC", "", "", "", 7, 0, Conv::None},
    {"CLAIMCHECKNUMBER", "STC", "", "", "", 8, 0, Conv::None},
    {"DATEOFSERVICE", "DTP", "472", "", "", 3, 0, Conv::Date},
    {"CLAIMPERIODDATESTART", "DTP", "232", "", "", 3, 0, Conv::Date},
    {"DATERECEIVED", "DTP", "050", "", "", 3, 0, Conv::Date},
};
// The number is the element of the SVC segment. The names are asked for with a line number behind
// them, as in SERVICELINEAMT2.
constexpr std::pair<const char*, int> k277Lines[] = {
    {"SERVICELINECODE", 1}, {"SERVICELINEAMT", 2}, {"SERVICELINEPAYAMT", 3}, {"SERVICELINEREVENUECODE", 4}};

// ---- 271 names ----
constexpr Field k271Item[] = {
    {"SUBLNAME", "NM1", "IL", "", "", 3, 0, Conv::None},
    {"SUBFNAME", "NM1", "IL", "", "", 4, 0, Conv::None},
    {"SUBMI", "NM1", "IL", "", "", 5, 0, Conv::None},
    {"SUBIDQUAL", "NM1", "IL", "", "", 8, 0, Conv::None},
    {"SUBID", "NM1", "IL", "", "", 9, 0, Conv::None},
    {"SUBADDIDCODE", "NM1", "IL", "REF", "", 1, 0, Conv::None},
    {"SUBADDID", "NM1", "IL", "REF", "", 2, 0, Conv::None},
    {"SUBADDIDCODEDESC", "NM1", "IL", "REF", "", 1, 0, Conv::Dict, 24, 11, 0},
    {"SUBDOB", "NM1", "IL", "DMG", "", 2, 0, Conv::None},
    {"SUBGENDER", "NM1", "IL", "DMG", "", 3, 0, Conv::None},
    {"DEPLNAME", "NM1", "03", "", "", 3, 0, Conv::None},
    {"DEPFNAME", "NM1", "03", "", "", 4, 0, Conv::None},
    {"DEPMI", "NM1", "03", "", "", 5, 0, Conv::None},
    {"DEPID", "NM1", "03", "", "", 9, 0, Conv::None},
    {"SERVICEPROVIDER", "NM1", "82", "", "", 3, 0, Conv::None},
    {"SERVICEPROVIDERID", "NM1", "82", "", "", 9, 0, Conv::None},
    {"XOVERCARRIER", "NM1", "TT", "", "", 3, 0, Conv::None},
    {"SERVICEDATE", "DTP", "472", "", "", 3, 0, Conv::None},
    {"ISSUEDATE", "DTP", "102", "", "", 3, 0, Conv::None},
    {"ELIGIBILITYDATE", "DTP", "307", "", "", 3, 0, Conv::None},
    {"ADMISSIONSERVICEDATE", "DTP", "435", "", "", 3, 0, Conv::None},
    {"INQUIRYCODE", "EQ", "", "", "", 1, 0, Conv::None},
    {"INQUIRYDESC", "EQ", "", "", "", 1, 0, Conv::Dict, 24, 3, 0},
};
// These are searched through the whole file instead of one item's span, so each item shows the
// same values, and they can be read when there is no item at all.
constexpr Field k271Set[] = {
    {"REQVALRESPONSECODE", "AAA", "", "", "", 1, 0, Conv::None},
    {"REQVALREJECTREASONCODE", "AAA", "", "", "", 3, 0, Conv::None},
    {"REQVALREJECTREASONDESC", "AAA", "", "", "", 3, 0, Conv::Dict, 24, 12, 0},
    {"REQVALFOLLOWUPCODE", "AAA", "", "", "", 4, 0, Conv::None},
    {"TRACEREFID", "TRN", "", "", "", 2, 0, Conv::None},
    {"TRACEORGID", "TRN", "", "", "", 3, 0, Conv::None},
    {"TRACEREFRENCEID", "TRN", "", "", "", 4, 0, Conv::None},
    {"INFORMATIONRECEIVERNAME", "NM1", "1P", "", "", 3, 0, Conv::Blank},
    {"INFORMATIONRECEIVERIDTYPECODE", "NM1", "1P", "", "", 8, 0, Conv::Blank},
    {"INFORMATIONRECEIVERIDCODE", "NM1", "1P", "", "", 9, 0, Conv::Blank},
};
// EB01-EB07 by name: the dictionary slot (0: the element itself).
constexpr std::tuple<const char*, int, int> k271Eb[] = {
    {"BENEFIT", 1, 1},     {"COVERAGELEVEL", 2, 2}, {"SERVICETYPE", 3, 3}, {"INSURANCETYPE", 4, 4},
    {"TIMEPERIOD", 6, 7},  {"DESCRIPTION", 5, 0},   {"AMOUNT", 7, 0},
};

// A set's start or end closes an open item, so that no span runs from one transaction set into the
// next.
bool isLevel(const SegmentArray& a, std::size_t i) { return a.kind(i) == SegKind::SE || a.kind(i) == SegKind::ST; }

// Cuts the file into half-open spans, each from its HL to the segment that closes it. Without
// subscribersOnly every HL starts an item. With it only level 22 does, and levels 20 and 21 just
// close, while any other level stays inside. HL 22 at 10, HL 23 at 15, HL 22 at 20 and SE at 30
// give [10, 20) and [20, 30).
ItemSpans spansOf(const SegmentArray& a, bool subscribersOnly) {
    ItemSpans out;
    std::size_t open = SIZE_MAX;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool hl = a.is(i, "HL");
        const bool starts = hl && (!subscribersOnly || a.element(i, 3) == "22");
        // Closing comes before opening, so one HL can end the previous item and start the next at
        // the same index.
        if (open != SIZE_MAX && (starts || isLevel(a, i) || (subscribersOnly && hl && a.element(i, 3) == "20") ||
                                 (subscribersOnly && hl && a.element(i, 3) == "21"))) {
            out.items.emplace_back(open, i);
            open = SIZE_MAX;
        }
        if (starts) open = i;
    }
    // Keeps the last item of a file that stops without an SE segment.
    if (open != SIZE_MAX) out.items.emplace_back(open, a.size());
    return out;
}

// Name + number: the stem and the number (0 when none).
std::pair<std::string_view, int> numbered(std::string_view name) {
    std::size_t cut = name.size();
    while (cut > 0 && name[cut - 1] >= '0' && name[cut - 1] <= '9') --cut;
    // More than six digits count as no number, which keeps stoi within range. "SERVICELINECODE12"
    // gives the stem "SERVICELINECODE" and 12; a result of 0 is rejected by the callers, whose
    // numbering starts at 1.
    if (cut == name.size() || name.size() - cut > 6) return {name, 0};
    return {name.substr(0, cut), std::stoi(std::string(name.substr(cut)))};
}

}  // namespace

// ---------------------------------------------------------------------------
// 997 / 999
// ---------------------------------------------------------------------------

std::string ackSegmentText(std::string_view code) {
    std::string t = lookup(code, kAk304);
    // A missing code and one the table does not hold give the same text, so the sentence built
    // around it is complete in both cases.
    return t.empty() ? "Error Code Not Set" : t;
}
std::string ackElementText(std::string_view code) {
    std::string t = lookup(code, kAk403);
    return t.empty() ? "Error Code Not Set" : t;
}
// An unknown code still gets the suffix, so the result is not empty even when the lookup is; the
// summary therefore tests for a missing segment itself.
std::string ackCodeText(std::string_view code, bool group) {
    return lookup(code, kAck) + (group ? " (Functional Group Response)" : " (Transaction Set Response)");
}
std::string ackErrorText(std::string_view code) { return lookup(code, kAckError); }
std::string ta104Text(std::string_view code) { return lookup(code, kTa104); }
std::string ta105Text(std::string_view code) { return lookup(code, kTa105); }

// The first pass finds the segments for the summary and notes whether there is any segment or
// element error. Only then do two further passes build the error list, with the response codes
// ahead of the details.
AckReport ackReport(const SegmentArray& a) {
    std::size_t ak1 = SIZE_MAX, ak2 = SIZE_MAX, ack = SIZE_MAX, setAck = SIZE_MAX, groupAck = SIZE_MAX, ta1 = SIZE_MAX;
    bool errors = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string_view id = a.id(i);
        // Later segments overwrite earlier ones, so the summary describes the last set response of
        // a file with several. `ack` follows whichever of AK5, IK5 and AK9 came last, and `setAck`
        // and `groupAck` keep the two kinds apart for the error code.
        if (id == "AK1") ak1 = i;
        else if (id == "AK2") ak2 = i;
        else if (id == "AK5" || id == "IK5") ack = setAck = i;
        else if (id == "AK9") ack = groupAck = i;
        else if (id == "TA1") ta1 = i;
        else if (id == "AK3" || id == "AK4" || id == "IK3" || id == "IK4") errors = true;
    }
    // Lets the summary ask for elements of segments the file may not have: an index of SIZE_MAX
    // gives an empty text and is not passed on to the array.
    auto el = [&](std::size_t at, std::size_t n) { return at == SIZE_MAX ? std::string() : std::string(a.element(at, n)); };
    AckReport r;
    const bool lastIsGroup = ack != SIZE_MAX && a.is(ack, "AK9");
    // The error code: a set response's first syntax error code (AK502 /
    // IK502); the group's (AK905) when the file has no set response. AK903
    // is a count of sets, not a code.
    const std::string errorCode = setAck != SIZE_MAX ? el(setAck, 2) : el(groupAck, 5);
    // Without a TA1 the two empty parts leave a single blank, which collapse removes.
    const std::string ta1Date = collapse(el(ta1, 2) + " " + el(ta1, 3));
    // The lines are present whatever the file holds; a missing segment only leaves the value after
    // its label empty.
    r.summary = {
        "Group Control Number :  " + el(ak1, 2),
        "Transaction Set Control Number :  " + el(ak2, 2),
        "Transaction Set Acknowledgement Code :  " + (ack == SIZE_MAX ? std::string() : ackCodeText(el(ack, 1), lastIsGroup)),
        "Transaction Set Error Code :  " + ackErrorText(errorCode),
        "Interchange Acknowledgment Control Number :  " + el(ta1, 1),
        "Interchange Acknowledgement Date-Time :  " + ta1Date,
        "Interchange Acknowledgement Code : " + ta104Text(el(ta1, 4)),
        "Interchange Acknowledgement Note :  " + ta105Text(el(ta1, 5)),
    };
    // A file without AK3, AK4, IK3 or IK4 keeps an empty error list, even if its response code is
    // a rejection; that code already stands in the summary.
    if (!errors) return r;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string_view id = a.id(i);
        if (id == "AK5" || id == "IK5" || id == "AK9") {
            r.errors.push_back(ackCodeText(a.element(i, 1), id == "AK9"));
            r.errors.push_back("");
        }
    }
    // File order ties the element lines to their segment: an AK4 is printed below the AK3 that
    // came before it. Only segments are counted, so three bad elements in one segment still make
    // one numbered entry.
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string_view id = a.id(i);
        if (id == "AK3" || id == "IK3") {
            ++r.count;
            // AK3 with the elements N4, 12, 2010 and 8 as first entry gives "1) In Segment 12,
            // Loop 2010, the N4", followed by the text for code 8 on the next line.
            r.errors.push_back(std::to_string(r.count) + ") In Segment " + std::string(a.element(i, 2)) + ", Loop " +
                               std::string(a.element(i, 3)) + ", the " + std::string(a.element(i, 1)));
            r.errors.push_back("   " + ackSegmentText(a.element(i, 4)) + ".");
        } else if (id == "AK4" || id == "IK4") {
            r.errors.push_back("   - Within this segment, element " + std::string(a.element(i, 1)));
            r.errors.push_back("     which is element " + std::string(a.element(i, 2)) + " of the transaction,");
            r.errors.push_back("     has " + ackElementText(a.element(i, 3)) + ".");
            r.errors.push_back("");
        }
    }
    return r;
}

// Mode 100 gives plain text, 101 HTML and 102 RTF; any other mode gives an empty result. Each line
// is escaped before its line break is added, so the markup of the break itself stays intact.
std::string joinLinesAck(const std::vector<std::string>& lines, int mode) {
    std::string out;
    for (const std::string& l : lines) {
        if (mode == 100) out += l + "\r\n";
        else if (mode == 101) out += htmlEscape(l) + "<BR>";
        else if (mode == 102) out += rtfEscape(l) + "\\par\r\n";
    }
    return out;
}

// Puts the count line and a blank line between summary and errors. The copy of the summary leaves
// the report unchanged, so it can be rendered again in another mode.
std::string ackText(const AckReport& r, int mode) {
    std::vector<std::string> lines = r.summary;
    lines.push_back(r.countLine());
    lines.push_back("");
    lines.insert(lines.end(), r.errors.begin(), r.errors.end());
    return joinLinesAck(lines, mode);
}

// ---------------------------------------------------------------------------
// 864
// ---------------------------------------------------------------------------

std::string messageTitle864(const SegmentArray& a) {
    std::string t;
    // There is no break, so the last MIT segment wins; without one the title is empty.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.is(i, "MIT")) t = std::string(a.element(i, 2));
    return t;
}

// ---------------------------------------------------------------------------
// 277
// ---------------------------------------------------------------------------

ItemSpans spans277(const SegmentArray& a) { return spansOf(a, false); }
ItemSpans spans271(const SegmentArray& a) { return spansOf(a, true); }

// An unknown code is kept in front of the message, so "ZZ" reads "ZZ Industry Code Not Found" and
// the reader still sees what was sent.
std::string CTL39410E(std::string_view code) {
    std::string t = lookup(code, kCategory);
    return t.empty() ? std::string(code) + " Industry Code Not Found" : t;
}

std::string CTL39410H(std::string_view code, const codes::CodeTexts* texts) {
    // Without loaded texts, or with a code they do not hold, control falls through to the message
    // below, which again names the code.
    if (texts)
        if (const std::string* t = texts->find("277 STC01-2", code)) return *t;
    return std::string(code) + " F2 Industry Status Code Not Found";
}

// The spans are computed once here from the parameter and not from the member, so the result does
// not depend on the order in which the members are declared.
Fields277::Fields277(const SegmentArray& a, const codes::CodeTexts* texts)
    : a_(a), texts_(texts), spans_(spans277(a)) {}

// Gives the upper limit for the numbers that `value` accepts behind a service line name. An item
// out of range has no lines.
int Fields277::serviceLines(int item) const {
    if (item < 1 || item > itemCount()) return 0;
    const auto [from, to] = spans_.items[std::size_t(item - 1)];
    int n = 0;
    // The test's true or false is added as 1 or 0.
    for (std::size_t i = from; i < to; ++i) n += a_.is(i, "SVC");
    return n;
}

// Tries the fixed names first and only then splits off a number, because names such as
// CLAIMSTATUSCODE1 end in a digit without meaning a service line. An unknown name and an item out
// of range both give an empty text. The 7 selects the dictionary set for the 277.
std::string Fields277::value(int item, std::string_view name) const {
    if (item < 1 || item > itemCount()) return {};
    const auto [from, to] = spans_.items[std::size_t(item - 1)];
    if (const Field* f = findField(std::begin(k277), std::end(k277), name)) return readField(a_, from, to, *f, 7, texts_);
    const auto [stem, n] = numbered(name);
    if (n < 1) return {};
    for (const auto& [lineName, el] : k277Lines) {
        if (stem != lineName) continue;
        // `seen` grows only at SVC segments, since && stops before the increment at others.
        // SERVICELINEAMT2 therefore reads element 2 of the second SVC in the item, and a number
        // beyond the last line gives an empty text.
        int seen = 0;
        for (std::size_t i = from; i < to; ++i)
            if (a_.is(i, "SVC") && ++seen == n) return std::string(a_.element(i, std::size_t(el)));
        return {};
    }
    return {};
}

// Adds exactly one row for each item, whichever branch is taken; report277 depends on this when it
// pairs row i with item i + 1. The subscriber's name is preferred and the patient's is used when
// both subscriber names are empty.
std::vector<std::string> rows277(const Fields277& f) {
    std::vector<std::string> rows;
    for (int k = 1; k <= f.itemCount(); ++k) {
        auto v = [&](const char* n) { return f.value(k, n); };
        std::string name;
        if (!v("SUBLNAME").empty() || !v("SUBFNAME").empty()) {
            name = v("SUBLNAME") + " " + v("SUBFNAME") + " " + (v("SUBMI").empty() ? "" : v("SUBMI") + ".");
        } else if (!v("PATLNAME").empty() || !v("PATFNAME").empty()) {
            name = v("PATLNAME") + " " + v("PATFNAME") + " " + (v("PATMI").empty() ? "" : v("PATMI") + ".");
        } else {
            // Every HL of a 277 is an item, also one that carries neither name, so such a level
            // gets this text and keeps its place in the list.
            rows.push_back(" Health Level Error");
            continue;
        }
        // CLAIMID is a name the 277 table does not hold: its column stays empty.
        rows.push_back(platform::rtrimmed(padded(name, 32) + padded(v("CLAIMTOTALAMOUNT"), 10) + v("CLAIMID")));
    }
    // Happens only when there are no items, so this row has no details behind it.
    if (rows.empty()) rows.push_back("No Response Detected");
    return rows;
}

// Lists the values that exist and leaves out the label of each empty one, so the number of lines
// varies from item to item.
std::vector<std::string> detail277(const Fields277& f, int item) {
    std::vector<std::string> L;
    auto v = [&](const std::string& n) { return f.value(item, n); };
    auto add = [&](const std::string& label, const std::string& value) {
        if (!value.empty()) L.push_back(label + value);
    };
    auto person = [&](const char* title, const std::string& p, const char* idLabel, const char* idName) {
        const std::string name = collapse(v(p + "FNAME") + " " + v(p + "MI") + " " + v(p + "LNAME"));
        // Without a name the whole block is left out, including the ID and address that may be
        // present.
        if (name.empty()) return;
        L.push_back(title);
        // The patient call passes null here, as it has no ID line.
        if (idName) add(idLabel, v(idName));
        add("      ", name);
        add("      ", v(p + "ADDR1"));
        add("      ", v(p + "ADDR2"));
        add("      ", collapse(v(p + "CITY") + " " + v(p + "ST") + " " + v(p + "ZIP")));
    };
    person("Subscriber:", "SUB", "      Subscriber ID Code : ", "SUBIDCODE");
    // The table returns this date as it stands in the segment, so it is converted here, and the
    // check date below likewise. The period start, received and service dates are converted by the
    // table itself and are added unchanged.
    add("      Subscriber Date of Birth : ", dateText(v("SUBDOB")));
    add("      Payer : ", v("PAYER"));
    person("  Patient:", "PAT", "", nullptr);
    add("      Check Number : ", v("CLAIMCHECKNUMBER"));
    add("      Check Date: ", dateText(v("CLAIMCHECKDATE")));
    add("      Payment Method : ", v("CLAIMPAYMENTMETHODCODE"));
    add("      Total Claim Amount : ", v("CLAIMTOTALAMOUNT"));
    add("      Claim Status Codes: ",
        collapse(v("CLAIMSTATUSCODE1") + " " + v("CLAIMSTATUSCODE2") + " " + v("CLAIMSTATUSCODE3")));
    // CLAIMSTATUS1 and CLAIMSTATUS2 arrive as texts, or as a "Not Found" message with the code in
    // it; the bare codes are on the line above.
    add("      Claim Status : ", collapse(v("CLAIMSTATUS1") + " " + v("CLAIMSTATUS2")));
    add("      Claim Status Entity : ", v("CLAIMSTATUS3"));
    add("      Claim Trace Reference ID : ", v("TRACEID"));
    add("      Claim Period Start : ", v("CLAIMPERIODDATESTART"));
    add("      Date Received : ", v("DATERECEIVED"));
    add("      Date of Service : ", v("DATEOFSERVICE"));
    // Runs from 1 up to and including the count, which are just the numbers `value` can resolve.
    for (int n = 1; n <= f.serviceLines(item); ++n) {
        const std::string k = std::to_string(n);
        add("      Service Line Code " + k + " : ", v("SERVICELINECODE" + k));
        add("      Service Line Amount " + k + " : ", v("SERVICELINEAMT" + k));
        add("      Service Line Payment Amount " + k + " : ", v("SERVICELINEPAYAMT" + k));
        add("      Service Line Revenue Code " + k + " : ", v("SERVICELINEREVENUECODE" + k));
    }
    return L;
}

std::string report277(const Fields277& f, int mode) {
    const std::vector<std::string> rows = rows277(f);
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With no items the single row is a message, and 0 keeps it from being taken for item 1.
        const int item = f.itemCount() ? int(i) + 1 : 0;
        const std::vector<std::string> d = item ? detail277(f, item) : std::vector<std::string>{};
        // HTML sets the row as a heading and ends the item with a rule; the other modes put an
        // empty line between items instead.
        if (mode == 101) out += "<H3>" + htmlEscape(rows[i]) + "</H3>" + joinLinesAck(d, mode) + "<HR>";
        else out += joinLinesAck({rows[i]}, mode) + joinLinesAck(d, mode) + joinLinesAck({""}, mode);
    }
    return out;
}

// ---------------------------------------------------------------------------
// 270 / 271
// ---------------------------------------------------------------------------

Fields271::Fields271(const SegmentArray& a, const codes::CodeTexts* texts)
    : a_(a), texts_(texts), spans_(spans271(a)) {
    // The first ST decides for the whole file, and every set code other than 270 is treated as a
    // 271. A file without an ST leaves the member at its initial value.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.kind(i) == SegKind::ST) {
            is271_ = a.element(i, 1) != "270";
            break;
        }
}

// Counts the EB segments of the item and so limits the numbers for names such as BENEFIT1. An item
// out of range gives 0.
int Fields271::benefits(int item) const {
    if (item < 1 || item > itemCount()) return 0;
    const auto [from, to] = spans_.items[std::size_t(item - 1)];
    int n = 0;
    for (std::size_t i = from; i < to; ++i) n += a_.is(i, "EB");
    return n;
}

// The order of the tests matters: names that belong to the whole file are answered before the item
// is checked, so rows271 can ask for the reject reason with item 0. Item fields come next and
// numbered EB names last. The 5 selects the dictionary set.
std::string Fields271::value(int item, std::string_view name) const {
    if (name == "LINE") return std::string(90, '-');
    if (const Field* f = findField(std::begin(k271Set), std::end(k271Set), name))
        return readField(a_, 0, a_.size(), *f, 5, texts_);
    if (name == "INFORMATIONRECEIVERIDTYPEDESC") return {};   // the dictionary holds no list for it
    if (item < 1 || item > itemCount()) return {};
    const auto [from, to] = spans_.items[std::size_t(item - 1)];
    if (const Field* f = findField(std::begin(k271Item), std::end(k271Item), name))
        return readField(a_, from, to, *f, 5, texts_);
    const auto [stem, n] = numbered(name);
    if (n < 1) return {};
    // TIMEPERIOD1, for example, reads element 6 of the item's first EB and looks the code up in
    // slot 7. DESCRIPTION and AMOUNT have slot 0 and return the element as it is.
    for (const auto& [ebName, el, slot] : k271Eb) {
        if (stem != ebName) continue;
        int seen = 0;
        for (std::size_t i = from; i < to; ++i) {
            // Skips everything but the nth EB; || leaves `seen` alone at segments of another kind.
            if (!a_.is(i, "EB") || ++seen != n) continue;
            const std::string v(a_.element(i, std::size_t(el)));
            // A code the dictionary does not hold gives an empty text here, so the detail list
            // leaves its line out.
            return slot ? dictText(5, 24, slot, 0, v, texts_) : v;
        }
        return {};
    }
    return {};
}

// Builds last name, middle initial with a period, then first name, as in "LAST M. FIRST", and one
// row for each item. The messages below are used only if the file has no subscriber at all.
std::vector<std::string> rows271(const Fields271& f) {
    std::vector<std::string> rows;
    for (int k = 1; k <= f.itemCount(); ++k) {
        auto v = [&](const char* n) { return f.value(k, n); };
        std::string name = v("SUBLNAME") + " " + (v("SUBMI").empty() ? "" : v("SUBMI") + ". ") + v("SUBFNAME");
        rows.push_back(f.is271() ? platform::rtrimmed(padded(name, 32)) : platform::rtrimmed(name));
    }
    if (!rows.empty()) return rows;
    if (!f.is271()) return {"No Requests Detected"};
    // Item 0 is allowed because the reject fields are read from the whole file.
    const std::string code = f.value(0, "REQVALREJECTREASONCODE");
    if (code.empty()) return {"Reject Reason Code Blank "};
    return {"Reject Reason = " + code, "  " + f.value(0, "REQVALREJECTREASONDESC")};
}

// Collects the detail lines of one item: values of the whole file first, then subscriber,
// dependent, inquiry and dates, and finally one block for each benefit.
std::vector<std::string> CTL39412E(const Fields271& f, int item) {
    std::vector<std::string> L;
    auto v = [&](const std::string& n) { return f.value(item, n); };
    auto add = [&](const std::string& label, const std::string& value) {
        // Tests the trimmed value, so one of nothing but blanks prints no label, yet the value is
        // added with its own blanks.
        if (!platform::trimBlanks(value).empty()) L.push_back(label + value);
    };
    add("Trace Reference ID  : ", v("TRACEREFID"));
    add("Trace Original ID  : ", v("TRACEORGID"));
    add("Information Receiver  : ", platform::rtrimmed(v("INFORMATIONRECEIVERNAME")));
    // Both values come with a blank behind them when present, so they join as "ID TYPE" without a
    // separator here; rtrimmed removes the last blank.
    add("Information Receiver ID  : ", platform::rtrimmed(v("INFORMATIONRECEIVERIDCODE") + v("INFORMATIONRECEIVERIDTYPECODE")));
    add("Requested Valid Response Code  : ", v("REQVALRESPONSECODE"));
    const std::string reject = v("REQVALREJECTREASONCODE");
    // The code is printed even if the dictionary has no description for it.
    if (!reject.empty()) L.push_back("Requested Valid Reject Reason Code  : " + reject + "  " + v("REQVALREJECTREASONDESC"));
    add("Requested Valid Follow Up Action Code  : ", v("REQVALFOLLOWUPCODE"));
    const std::string sub = collapse(v("SUBFNAME") + " " + v("SUBMI") + " " + v("SUBLNAME"));
    // An ID alone is enough to show the block; `add` then skips the empty name.
    if (!sub.empty() || !v("SUBID").empty()) {
        L.push_back("Subscriber:");
        add("          ", sub);
        const std::string q = v("SUBIDQUAL");
        add(q == "MI" ? "          Member Number : " : q == "ZZ" ? "          Mutually Defined : " : "          ID : ", v("SUBID"));
        const std::string addId = v("SUBADDID");
        if (!addId.empty()) {
            const std::string desc = v("SUBADDIDCODEDESC");
            // The description serves as the label, and the raw qualifier takes its place when the
            // dictionary has none, so the number is not printed without a label.
            L.push_back("          " + (desc.empty() ? v("SUBADDIDCODE") : desc) + " : " + addId);
        }
        add("          Date of Birth : ", dateText(v("SUBDOB")));
        const std::string g = v("SUBGENDER");
        // Any other gender code, or none, prints no line.
        if (g == "M") L.push_back("          Gender : Male");
        else if (g == "F") L.push_back("          Gender : Female");
    }
    const std::string dep = collapse(v("DEPFNAME") + " " + v("DEPMI") + " " + v("DEPLNAME"));
    // The dependent needs a name; an ID without one is not shown, unlike the subscriber's.
    if (!dep.empty()) {
        L.push_back("Dependent:");
        add("          ", dep);
        add("          ID : ", v("DEPID"));
    }
    add(" Eligibility Benefit Inqury Code  : ", v("INQUIRYCODE"));
    add(" Eligibility Benefit Inqury Description  : ", v("INQUIRYDESC"));
    // The 271 table returns all of its dates unconverted, so each one passes through dateText
    // here.
    add(" Service Date : ", dateText(v("SERVICEDATE")));
    add(" Issue Date : ", dateText(v("ISSUEDATE")));
    add(" Eligibility Date : ", dateText(v("ELIGIBILITYDATE")));
    add(" Admission Date : ", dateText(v("ADMISSIONSERVICEDATE")));
    for (int n = 1; n <= f.benefits(item); ++n) {
        const std::string k = std::to_string(n);
        const std::string benefit = v("BENEFIT" + k);
        // Pushed directly and not through `add`, so every EB gets its heading even when the
        // benefit has no text, and the lines below it stay apart from the previous benefit.
        L.push_back("Benefit Eligability Information :" + (benefit.empty() ? "" : " " + benefit));
        add("Coverage Level  : ", v("COVERAGELEVEL" + k));
        add("Service Type  : ", v("SERVICETYPE" + k));
        add("Insurance Type  : ", v("INSURANCETYPE" + k));
        add("Plan Description : ", v("DESCRIPTION" + k));
        add("Time Period : ", v("TIMEPERIOD" + k));
        add("Monetary Amount : ", v("AMOUNT" + k));
    }
    return L;
}

// Joins each row with the details of the item at the same position. Unlike the 277 report it puts
// no separator between items.
std::string report271(const Fields271& f, int mode) {
    const std::vector<std::string> rows = rows271(f);
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A rejected file can have two message rows and no items, so the item number depends on
        // itemCount and not on the number of rows.
        const int item = f.itemCount() ? int(i) + 1 : 0;
        const std::vector<std::string> d = item ? CTL39412E(f, item) : std::vector<std::string>{};
        if (mode == 101) out += "<B>" + htmlEscape(rows[i]) + "</B><BR>" + joinLinesAck(d, mode);
        else out += joinLinesAck({rows[i]}, mode) + joinLinesAck(d, mode);
    }
    return out;
}

}  // namespace zq::x12in
