/*
 * Builds one table of names for 835 values and answers each lookup by searching the loaded segment
 * array. resolve() finds the table entry of a name and takes apart a trailing number, span() works
 * out the positions of a claim and its set, and run() searches that range by the entry's rule.
 * transaction(), claim() and line() accept names of their own level, and value() picks among them.
 * Const calls fill the mutable caches without a lock, so one object serves one thread at a time.
 * Cached positions and views require that the array outlive the object and stay unchanged.
 */
#include "x12in/fields835.hpp"

#include <algorithm>
#include <array>

#include "codes/refs/codetexts.hpp"
#include "codes/refs/x12dict.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"
#include "platform/values.hpp"

namespace zq::x12in {

namespace {

using L = Level835;
using R = Rule835;
using X = Suffix835;

// ---- the name table, as data ----

// Plain rows: name, anchor, qualifier, follow, follow qualifier, element, component.
struct Row {
    const char* name;
    const char* anchor;
    const char* qual;
    const char* follow;
    const char* fqual;
    int el, comp;
};

// A row with a follow picks the party by its anchor and reads a later segment: PAYERCITY finds the
// N1 whose element 01 is PR, then takes element 1 of an N4 that comes before the next N1.
// PAYEEADID gives no follow qualifier, so the first REF after the payee's N1 answers, whatever its
// element 01 holds.
constexpr Row kTransaction[] = {
    {"SETCONTROLNUMBER", "ST", "", "", "", 2, 0},
    {"TRANSTOTALPAYAMT", "BPR", "", "", "", 2, 0},
    {"TRANSDATE", "BPR", "", "", "", 16, 0},
    {"TRACEREFID", "TRN", "", "", "", 2, 0},
    {"TRACEORGID", "TRN", "", "", "", 3, 0},
    {"TRACEREFRENCEID", "TRN", "", "", "", 4, 0},
    {"RECEIVERID", "REF", "EV", "", "", 2, 0},
    {"PRODDATE", "DTM", "405", "", "", 2, 0},
    {"PAYERNAME", "N1", "PR", "", "", 2, 0},
    {"PAYERADDRESS1", "N1", "PR", "N3", "", 1, 0},
    {"PAYERADDRESS2", "N1", "PR", "N3", "", 2, 0},
    {"PAYERCITY", "N1", "PR", "N4", "", 1, 0},
    {"PAYERSTATE", "N1", "PR", "N4", "", 2, 0},
    {"PAYERZIPCODE", "N1", "PR", "N4", "", 3, 0},
    {"PAYEENAME", "N1", "PE", "", "", 2, 0},
    {"PAYEEID", "N1", "PE", "", "", 4, 0},
    {"PAYEEADID", "N1", "PE", "REF", "", 2, 0},
    {"PAYEEADDRESS1", "N1", "PE", "N3", "", 1, 0},
    {"PAYEEADDRESS2", "N1", "PE", "N3", "", 2, 0},
    {"PAYEECITY", "N1", "PE", "N4", "", 1, 0},
    {"PAYEESTATE", "N1", "PE", "N4", "", 2, 0},
    {"PAYEEZIPCODE", "N1", "PE", "N4", "", 3, 0},
};

// Dictionary rows: name, level, anchor, qualifier, follow, element read,
// dictionary row and element slot (835 set).
struct DictRow {
    const char* name;
    Level835 level;
    const char* anchor;
    const char* qual;
    const char* follow;
    // el is where the code stands in the segment and slot is where the dictionary keeps its texts.
    // The two can differ: TRANSDC reads BPR03 but is looked up under slot 4.
    int el, row, slot;
};
constexpr DictRow kDict[] = {
    {"TRANSHANDCODE", L::Transaction, "BPR", "", "", 1, 2, 1},
    {"TRANSDC", L::Transaction, "BPR", "", "", 3, 2, 4},
    {"TRANSPAYMETHOD", L::Transaction, "BPR", "", "", 4, 2, 5},
    {"PAYEEIDQUAL", L::Transaction, "N1", "PE", "", 3, 13, 3},
    {"PAYEEADIDQUAL", L::Transaction, "N1", "PE", "REF", 1, 16, 1},
    {"CLAIMSTATUS", L::Claim, "CLP", "", "", 2, 20, 2},
    {"CLAIMSTATUSDESC", L::Claim, "CLP", "", "", 2, 20, 2},
    {"FILINDDESC", L::Claim, "CLP", "", "", 6, 20, 6},
    {"CLMADJGRPDESC", L::Claim, "CAS", "", "", 1, 21, 1},
    {"PATIDQUAL", L::Claim, "NM1", "QC", "", 8, 22, 8},
    {"SUBIDQUAL", L::Claim, "NM1", "IL", "", 8, 22, 8},
    {"SERVICEPROVIDERIDQUAL", L::Claim, "NM1", "82", "", 8, 24, 8},
};

// PATIDQUALCODE and SUBIDQUALCODE give the raw code of NM108, while PATIDQUAL and SUBIDQUAL in
// kDict turn the same element into text. These rows are built with Suffix835::None, so a number
// added to one of the names (PATID2) makes it unknown.
constexpr Row kClaim[] = {
    {"CLMCODELISTQUALIFIER", "LQ", "", "", "", 1, 0},
    {"CLMREMARKCODE", "LQ", "", "", "", 2, 0},
    {"PATLNAME", "NM1", "QC", "", "", 3, 0},
    {"PATFNAME", "NM1", "QC", "", "", 4, 0},
    {"PATMI", "NM1", "QC", "", "", 5, 0},
    {"PATIDQUALCODE", "NM1", "QC", "", "", 8, 0},
    {"PATID", "NM1", "QC", "", "", 9, 0},
    {"SUBLNAME", "NM1", "IL", "", "", 3, 0},
    {"SUBFNAME", "NM1", "IL", "", "", 4, 0},
    {"SUBMI", "NM1", "IL", "", "", 5, 0},
    {"SUBIDQUALCODE", "NM1", "IL", "", "", 8, 0},
    {"SUBID", "NM1", "IL", "", "", 9, 0},
    {"SERVICEPROVIDER", "NM1", "82", "", "", 3, 0},
    {"SERVICEPROVIDERID", "NM1", "82", "", "", 9, 0},
    {"XOVERCARRIER", "NM1", "TT", "", "", 3, 0},
    // The published 835 qualifiers of the claim dates ("036", "050"), and
    // the date itself (DTM02).
    {"CLAIMDATEEXP", "DTM", "036", "", "", 2, 0},
    {"CLAIMDATEREC", "DTM", "050", "", "", 2, 0},
    {"CLAIMMSTATEMENTPERIODSTART", "DTM", "232", "", "", 2, 0},
    {"CLAIMMSTATEMENTPERIODEND", "DTM", "233", "", "", 2, 0},
    {"MOAPERCENT", "MOA", "", "", "", 1, 0},
    {"MOAMOUNTPAYABLE", "MOA", "", "", "", 2, 0},
    {"MOAREMARK1", "MOA", "", "", "", 3, 0},
    {"MOAREMARK2", "MOA", "", "", "", 4, 0},
    {"MOAREMARK3", "MOA", "", "", "", 5, 0},
    {"MOAREMARK4", "MOA", "", "", "", 6, 0},
    {"MOAREMARK5", "MOA", "", "", "", 7, 0},
    {"MOAPAYMENT", "MOA", "", "", "", 8, 0},
    {"MOANONPAYABLE", "MOA", "", "", "", 9, 0},
};

// CLP01-13 by name (element = position + 1 in this list; CLAIMSTATUSCODE 2).
constexpr std::array<const char*, 13> kClp = {
    "CLAIMPATCTL", "CLAIMSTATUSCODE", "CLAIMTOTALCHARGE", "CLAIMTOTALPAID", "PATRESPONSIBLE",
    "FILIND", "PAYERCLAIMCODE", "FACILITYTYPECODE", "CLAIMFREQ", "PATSTATCODE", "DRGCODE", "DRGQTY",
    "DISCHGPCT"};
// The CLP names repeated under PRIMARY, SECONDARY and TERTIARY.
constexpr std::array<const char*, 13> kByOrder = {
    "CLAIMPATCTL", "CLAIMTOTALCHARGE", "CLAIMTOTALPAID", "PATRESPONSIBLE", "FILIND", "FILINDDESC",
    "PAYERCLAIMCODE", "FACILITYTYPECODE", "CLAIMFREQ", "PATSTATCODE", "DRGCODE", "DRGQTY", "DISCHGPCT"};

// MIA01-23.
constexpr std::array<const char*, 23> kMia = {
    "MIACOVDVC", "MIAOPOUTAMT", "MIALIFPSYDAYS", "MIADRGAMT", "MIAREMARK1", "MIASHAREAMT",
    "MIAMSPPASSAMT", "MIAPPSCAPAMT", "MIAFSPDRGAMT", "MIAHSPDRGAMT", "MIADHSDRGAMT", "MIAOLDCAPAMT",
    "MIAIMEAMT", "MIAOHSDRG", "MIACOSTRPTDATCNT", "MIAOFSDRG", "MIAPPSCAPOUTAMT", "MIAINDTEACHAMT",
    "MIANONPAYPROAMT", "MIAREMARK2", "MIAREMARK3", "MIAREMARK4", "MIACAPEXCPAMT"};

// Claim REF02 by REF01.
constexpr std::pair<const char*, const char*> kClaimRef[] = {
    {"EA", "MEDICALRECORDIDNUMBER"}, {"1L", "GROUPPOLICYNUMBER"}, {"1W", "MEMBERIDNUMBER"},
    {"9A", "REPRICECLAIMREFNUMBER"}, {"9C", "ADJREPRICECLAIMREFNUMBER"}, {"A6", "EMPLOYEEIDNUMBER"},
    {"BB", "AUTHORIZATIONNUMBER"}, {"CE", "CLASSCONTRACTCODE"}, {"F8", "ORIGINALREFNUMBER"},
    {"G1", "PRIORAUTHORIZATIONMUMBER"}, {"G3", "BENEFITIDNUMBER"}, {"IG", "INSURANCEPOLICYNUMBER"},
    {"SY", "SSN"}, {"1A", "RENPROVBLUECROSSID"}, {"1B", "RENPROVBULESHIELDDID"},
    {"1C", "RENPROVMEDICAREID"}, {"1D", "RENPROVMEDICAIDID"}, {"1G", "RENPROVUPINID"},
    {"1H", "RENPROVCHAMPUSID"}, {"1J", "RENPROVFACILITYID"}, {"HPI", "RENPROVNPIID"},
    {"TJ", "RENPROVTAXID"},
};
// Each qualifier serves both as the tail of a name and as the value that element 01 must hold, so
// AU yields CLAIMSUPPLEMENTALAMTAU. Some end in a digit (D8, F5, T2); this works because resolve()
// tries the whole name before it strips a number.
constexpr const char* kClaimAmt[] = {"AU", "D8", "DY", "F5", "I", "NL", "T2", "ZK", "ZL", "ZM", "ZN", "ZO", "ZZ"};
constexpr const char* kClaimQty[] = {"CA", "CD", "LA", "LE", "NA", "NE", "NR", "OU", "PS", "VS", "ZK", "ZL", "ZM", "ZN", "ZO"};

// Line rows: the anchor is SVC; follow and qualifier as in Row.
constexpr Row kLine[] = {
    {"PROCBILLEDAMT", "SVC", "", "", "", 2, 0},
    {"PROCPAYAMT", "SVC", "", "", "", 3, 0},
    {"PROCREVENUECODE", "SVC", "", "", "", 4, 0},
    {"PROCUNITSPAID", "SVC", "", "", "", 5, 0},
    {"PROCUNITS", "SVC", "", "", "", 7, 0},
    {"PROCEDURECODE", "SVC", "", "", "", 1, 2},
    {"PROCEDURE", "SVC", "", "", "", 1, 2},
    {"PROCEDUREMODA", "SVC", "", "", "", 1, 3},
    {"PROCEDUREMODB", "SVC", "", "", "", 1, 4},
    {"PROCEDUREMODC", "SVC", "", "", "", 1, 5},
    {"PROCEDUREMODD", "SVC", "", "", "", 1, 6},
    {"PROCEDUREDESCRIPTION", "SVC", "", "", "", 1, 7},
    {"DATEOFSERVICE", "SVC", "", "DTM", "472", 2, 0},
    {"SERVICEDATEFROM", "SVC", "", "DTM", "150", 2, 0},
    {"SERVICEDATETO", "SVC", "", "DTM", "151", 2, 0},
    {"PROCPRIORAUTHNUMBER", "SVC", "", "REF", "G1", 2, 0},
    {"PROCCTLNUMBER", "SVC", "", "REF", "6R", 2, 0},
    {"PROCCODELISTQUALIFIER", "SVC", "", "LQ", "", 1, 0},
    {"PROCREMARKCODE", "SVC", "", "LQ", "", 2, 0},
    {"PROCALLOWEDAMT", "SVC", "", "AMT", "B6", 2, 0},
    {"PROCPERDAYLIMITAMT", "SVC", "", "AMT", "DY", 2, 0},
    {"PROCDEDUCTIONAMT", "SVC", "", "AMT", "KH", 2, 0},
    {"PROCNETBILLEDAMT", "SVC", "", "AMT", "NE", 2, 0},
    {"PROCTAXAMT", "SVC", "", "AMT", "T", 2, 0},
    {"PROCTOTALBEFORETAXESAMT", "SVC", "", "AMT", "T2", 2, 0},
    {"PROCCOADJAMT", "SVC", "", "CAS", "CO", 3, 0},
    {"PROCPROTHERAMT", "SVC", "", "CAS", "PR", 3, 0},
};

// The braces fill Name835 by position. Reordering its fields would shift values here, and the
// compiler would not notice a swap among element, component, arg and dictElement, which are all
// int.
std::vector<Name835> buildNames() {
    std::vector<Name835> v;
    auto plain = [&](const Row& r, Level835 lv, Suffix835 sx) {
        Name835 n{r.name, lv, r.anchor, r.qual, r.follow, r.fqual, r.el, r.comp};
        n.suffix = sx;
        v.push_back(std::move(n));
    };
    for (const Row& r : kTransaction) plain(r, L::Transaction, X::None);
    for (const DictRow& d : kDict) {
        Name835 n{d.name, d.level, d.anchor, d.qual, d.follow, "", d.el, 0, R::Dict};
        n.arg = d.row;
        n.dictElement = d.slot;
        // This is the one dictionary name that takes a number, so that CLMADJGRPDESC2 describes
        // the same CAS that CLMADJGRPCODE2 reads.
        if (std::string_view(d.name) == "CLMADJGRPDESC") n.suffix = X::Nth;
        v.push_back(std::move(n));
    }
    // PLB: the first segment's six pairs; the n-th segment by letters A-F.
    v.push_back({"PROVADJREFID", L::Transaction, "PLB", "", "", "", 1, 0, R::Element, X::Nth});
    v.push_back({"PROVADJPERIOD", L::Transaction, "PLB", "", "", "", 2, 0, R::Element, X::Nth});
    // Pair k has its reason composite in element 2k+1 and its amount in 2k+2, so pair 1 is PLB03
    // and PLB04 and pair 6 is PLB13 and PLB14. The digit names are exact and stay on the first
    // PLB. The letter names accept a segment number: PROVADJAMTB3 is element 6 of the third PLB.
    for (int k = 1; k <= 6; ++k) {
        const std::string num = std::to_string(k);
        const std::string letter(1, char('A' + k - 1));
        v.push_back({"PROVADJREASONCODE" + num, L::Transaction, "PLB", "", "", "", 2 * k + 1, 1});
        v.push_back({"PROVADJREASONID" + num, L::Transaction, "PLB", "", "", "", 2 * k + 1, 2});
        v.push_back({"PROVADJAMT" + num, L::Transaction, "PLB", "", "", "", 2 * k + 2, 0});
        v.push_back({"PROVADJREASONCODE" + letter, L::Transaction, "PLB", "", "", "", 2 * k + 1, 1, R::Element, X::Nth});
        v.push_back({"PROVADJREASONID" + letter, L::Transaction, "PLB", "", "", "", 2 * k + 1, 2, R::Element, X::Nth});
        v.push_back({"PROVADJAMT" + letter, L::Transaction, "PLB", "", "", "", 2 * k + 2, 0, R::Element, X::Nth});
    }
    for (std::size_t k = 0; k < kClp.size(); ++k)
        v.push_back({kClp[k], L::Claim, "CLP", "", "", "", int(k) + 1, 0});
    const char* orders[] = {"PRIMARY", "SECONDARY", "TERTIARY"};
    for (int o = 0; o < 3; ++o)
        for (const char* base : kByOrder) {
            Name835 n{std::string(orders[o]) + base, L::Claim, "CLP", "", "", "", 0, 0, R::PayerOrder};
            n.arg = o + 1;
            if (std::string_view(base) == "FILINDDESC") {
                n.element = 6;
                // The nonzero slot is also the switch that run() tests: with it the PayerOrder
                // rule returns dictionary text, without it the raw element.
                n.dictElement = 6;   // the text of CLP06
            } else {
                // The element comes from the position of the same name in kClp: CLAIMTOTALPAID is
                // at index 3 and gives CLP04. A base name must therefore be spelled alike in both
                // lists; one that kClp lacks would become element 14.
                n.element = int(std::find(kClp.begin(), kClp.end(), std::string_view(base)) - kClp.begin()) + 1;
            }
            v.push_back(std::move(n));
        }
    v.push_back({"CLMADJGRPCODE", L::Claim, "CAS", "", "", "", 1, 0, R::Element, X::Nth});
    v.push_back({"CLMADJCODE", L::Claim, "CAS", "", "", "", 2, 0, R::Element, X::Nth});
    v.push_back({"CLMADJAMT", L::Claim, "CAS", "", "", "", 3, 0, R::Element, X::Nth});
    v.push_back({"CLMADJQTY", L::Claim, "CAS", "", "", "", 4, 0, R::Element, X::Nth});
    // The last value is arg, the element where the CasSum rule starts: 3 adds up CAS03, 06, 09,
    // 12, 15 and 18, and 4 adds up CAS04, 07 and so on to 19.
    v.push_back({"XCLMADJAMT", L::Claim, "CAS", "", "", "", 3, 0, R::CasSum, X::Nth, 3});
    v.push_back({"XCLMADJQTY", L::Claim, "CAS", "", "", "", 4, 0, R::CasSum, X::Nth, 4});
    for (const Row& r : kClaim) plain(r, L::Claim, X::None);
    for (const auto& [q, name] : kClaimRef) v.push_back({name, L::Claim, "REF", q, "", "", 2, 0});
    for (const char* q : kClaimAmt) v.push_back({std::string("CLAIMSUPPLEMENTALAMT") + q, L::Claim, "AMT", q, "", "", 2, 0});
    for (const char* q : kClaimQty) v.push_back({std::string("CLAIMSUPPLEMENTALQTY") + q, L::Claim, "QTY", q, "", "", 2, 0});
    for (std::size_t k = 0; k < kMia.size(); ++k) v.push_back({kMia[k], L::Claim, "MIA", "", "", "", int(k) + 1, 0});
    // The anchor is empty because run() answers this rule by scanning the whole claim before it
    // looks for any anchor.
    v.push_back({"MOAMIATYPE", L::Claim, "", "", "", "", 0, 0, R::MoaMia});
    for (const Row& r : kLine) plain(r, L::Line, X::Line);
    const char* reasons[] = {"PROCDEDUCTAMT", "PROCCOINSAMT", "PROCCOPAYAMT"};
    // arg is the reason code searched for under group PR, numbered 1 to 3 in the order of the list
    // above.
    for (int k = 0; k < 3; ++k) v.push_back({reasons[k], L::Line, "SVC", "", "CAS", "PR", 3, 0, R::PrReason, X::Line, k + 1});
    // The elements given here are those of the first triple; run() adds three for each further
    // triple.
    v.push_back({"PROCADJGRPCODE", L::Line, "SVC", "", "CAS", "", 1, 0, R::CasPosition, X::Line});
    v.push_back({"PROCADJCODE", L::Line, "SVC", "", "CAS", "", 2, 0, R::CasPosition, X::Line});
    v.push_back({"PROCADJAMT", L::Line, "SVC", "", "CAS", "", 3, 0, R::CasPosition, X::Line});
    v.push_back({"PROCADJQTY", L::Line, "SVC", "", "CAS", "", 4, 0, R::CasPosition, X::Line});
    v.push_back({"XPROCADJAMT", L::Line, "SVC", "", "CAS", "", 3, 0, R::CasSum, X::Line, 3});
    v.push_back({"XPROCADJQTY", L::Line, "SVC", "", "CAS", "", 4, 0, R::CasSum, X::Line, 4});
    return v;
}

// The keys are views into the strings of names835() and the values point at its elements, so that
// vector must not grow or move once it is built. If two entries had the same name, emplace would
// keep the earlier one.
const std::unordered_map<std::string_view, const Name835*>& nameMap() {
    static const auto m = [] {
        std::unordered_map<std::string_view, const Name835*> out;
        for (const Name835& n : names835()) out.emplace(n.name, &n);
        return out;
    }();
    return m;
}

// The kinds that close a claim's range. span() also stops at LX and PLB, which it tests by id.
bool isEnd(SegKind k) {
    return k == SegKind::CLP || k == SegKind::SE || k == SegKind::GE || k == SegKind::IEA || k == SegKind::ISA ||
           k == SegKind::ST;
}

// A sum of amount texts; false when one is not a number.
platform::Decimal sumOf(const std::vector<std::string_view>& parts) {
    platform::Decimal total(0, 0);
    for (std::string_view p : parts) {
        platform::Decimal d;
        if (!p.empty() && platform::Decimal::parse(p, d)) {
            try {   // kept exact; a part no sum can hold is left out
                // The total is first raised to the finer scale so that no decimals are lost: 10
                // plus 2.50 is added as 10.00 plus 2.50. total is assigned last, so an overflow on
                // the way leaves the earlier sum as it was.
                platform::Decimal sum = d.scale() > total.scale() ? total.rescaled(d.scale()) : total;
                total = sum + d;
            } catch (const platform::DecimalOverflow&) {
            }
        }
    }
    return total;
}

}  // namespace

const std::vector<Name835>& names835() {
    static const std::vector<Name835> v = buildNames();
    return v;
}

// A name with its number: `n` the occurrence or line (0: none written),
// `occ` and `triple` the dotted CAS position.
struct Fields835::Resolved {
    // Null marks an unknown name. Such results are cached and returned too, so callers test this
    // before they use the rest.
    const Name835* name = nullptr;
    int n = 0;
    int occ = 0;
    int triple = 0;
    bool dotted = false;
};

// Commas are dropped as thousands marks, never read as a decimal point: "12,50" becomes "1250.00".
// The fallbacks return the text after that step, so a text that is not a number loses its commas
// as well.
std::string amount835(std::string_view text) {
    std::string t;
    for (char c : text)
        if (c != ',') t += c;
    platform::Decimal d;
    if (platform::trimBlanks(t).empty() || !platform::Decimal::parse(t, d)) return platform::trimmed(t);
    try {
        return d.rescaled(2).str();
    } catch (const platform::DecimalOverflow&) {  // no number holds it in cents: shown as given
        return platform::trimmed(t);
    }
}

// The array, the index and the code texts are kept by reference or pointer, so the caller must
// keep them alive as long as this object.
Fields835::Fields835(const SegmentArray& a, const ItemIndex& index, ItemKind kind, const codes::CodeTexts* texts)
    : a_(a), index_(index), kind_(kind), texts_(texts) {
    for (std::size_t i = 0; i < a_.size(); ++i)
        if (a_.kind(i) == SegKind::ST) sts_.push_back(i);
    for (std::size_t k = 0; k < sts_.size(); ++k) {
        // setEnds_ runs parallel to sts_. The end is exclusive: it is the position of the SE, of
        // the next ST or ISA if no SE came first, or the array's size.
        std::size_t e = sts_[k] + 1;
        while (e < a_.size() && a_.kind(e) != SegKind::SE && a_.kind(e) != SegKind::ST && a_.kind(e) != SegKind::ISA) ++e;
        setEnds_.push_back(e);
    }
    // A default Span has item 0, so without this the first span(0) would take the empty last_ for
    // a cached answer.
    last_.item = -1;
    // The header of the array's first set, for transaction names without a claim.
    headerSpan_.item = 0;
    headerSpan_.st = sts_.empty() ? 0 : sts_.front();
    std::size_t i = headerSpan_.st;
    while (i < a_.size() && !(i > headerSpan_.st && (a_.kind(i) == SegKind::CLP || a_.is(i, "LX") ||
                                                      a_.kind(i) == SegKind::SE || a_.kind(i) == SegKind::ST)))
        ++i;
    headerSpan_.header = i;
    while (i < a_.size() && a_.kind(i) != SegKind::SE && !(i > headerSpan_.st && a_.kind(i) == SegKind::ST)) ++i;
    headerSpan_.set = std::min(a_.size(), i);
    // The claim range is left empty, so a claim or line name run against this span finds nothing,
    // while transaction names still have their header and set.
    headerSpan_.clp = headerSpan_.end = headerSpan_.set;
}

// The destructor is defined here because Resolved is complete only in this file; destroying the
// unique_ptrs in cache_ needs the full type.
Fields835::~Fields835() = default;

int Fields835::claimCount() const {
    // An index can hold the single entry 0 although the array is empty or its first segment
    // belongs to no item. That counts as no claims rather than one.
    if (index_.size() == 1 && index_[0] == 0 && (a_.empty() || a_.item(0, kind_) == 0)) return 0;
    return static_cast<int>(index_.size());
}

// Only the last item asked for is kept, and the result refers to that one slot. A call for another
// item overwrites it, so a caller must not hold the reference across such a call. Reading all
// names of one claim before the next avoids repeated scans.
const Fields835::Span& Fields835::span(int item) const {
    if (item == last_.item) return last_;
    Span sp;
    sp.item = item;
    if (item < 1 || item > claimCount()) {
        // An item out of range gets the header of the array's first set, so transaction names
        // still answer for it. Storing the item number lets a repeated call hit the cache.
        last_ = headerSpan_;
        last_.item = item;
        return last_;
    }
    // The item starts at its CLP. An item without one among its own
    // segments (an item of another set type in the same array) is no
    // claim: it reads nothing, never the next item's CLP.
    const std::size_t start = index_[static_cast<std::size_t>(item - 1)];
    std::size_t p = start;
    while (p < a_.size() && a_.kind(p) != SegKind::CLP && a_.item(p, kind_) == item) ++p;
    if (p < a_.size() && a_.kind(p) != SegKind::CLP) p = a_.size();
    sp.clp = p;
    std::size_t e = p + 1;
    while (e < a_.size() && !isEnd(a_.kind(e)) && !a_.is(e, "LX") && !a_.is(e, "PLB")) {
        if (a_.is(e, "SVC")) sp.svcs.push_back(e);
        ++e;
    }
    // With no CLP found, clp is the array's size and e is one past it. The min brings end back to
    // clp, which gives an empty range and keeps the subtraction below at 0.
    sp.end = std::min(e, a_.size());
    sp.ids.reserve(sp.end - sp.clp);
    sp.quals.reserve(sp.end - sp.clp);
    for (std::size_t i = sp.clp; i < sp.end; ++i) {
        sp.ids.push_back(a_.id(i));
        sp.quals.push_back(a_.element(i, 1));
    }
    // The claim's own set.
    auto it = std::upper_bound(sts_.begin(), sts_.end(), std::min(p, start));
    // upper_bound gives the first ST after the item's start, so the one before it opens the item's
    // set: with STs at 2 and 40, a start of 45 or of 40 itself gives 40. An item ahead of every ST
    // falls back to position 0 and the whole array.
    sp.st = it == sts_.begin() ? 0 : *(it - 1);
    const std::size_t setEnd = it == sts_.begin() ? a_.size() : setEnds_[std::size_t(it - sts_.begin() - 1)];
    const bool claim = p < a_.size();
    // The test h > sp.st lets the scan pass its own first segment, which can be something other
    // than an ST when no ST precedes the item.
    std::size_t h = sp.st;
    while (h < (claim ? p : setEnd) && !(h > sp.st && (a_.kind(h) == SegKind::CLP || a_.is(h, "LX")))) ++h;
    sp.header = h;
    sp.set = claim ? std::max(sp.end, setEnd) : setEnd;
    last_ = std::move(sp);
    return last_;
}

// An item out of range has no service lines in its span, so the count is 0.
int Fields835::lineCount(int item) const { return static_cast<int>(span(item).svcs.size()); }

std::string Fields835::dictText(int row, int element, std::string_view code) const {
    if (code.empty()) return {};
    // The key is unique as long as element stays below 100: row 20, element 6 gives 2006.
    const int key = row * 100 + element;
    auto it = dict_.find(key);
    if (it == dict_.end()) {
        // The list is built on the first request for this row and element and then kept, so texts
        // loaded later do not show up in it. Without code texts an empty set is passed.
        codes::CodeTexts none;
        codes::X12Value l = codes::ZQX12(row, element, 0, 3, 3, texts_ ? *texts_ : none);
        std::vector<std::pair<std::string, std::string>> list;
        for (codes::X12Code& c : l.list) list.emplace_back(std::move(c.code), std::move(c.text));
        it = dict_.emplace(key, std::move(list)).first;
    }
    for (const auto& [c, t] : it->second)
        if (c == code) return t;   // whole codes: "22" is not "2"
    return {};
}

// Misses are cached like hits, and the result is never null itself; only its name can be. Each
// Resolved has its own heap block, so its address survives a rehash of cache_ and can serve as a
// key in tx_.
const Fields835::Resolved* Fields835::resolve(std::string_view name) const {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second.get();
    const std::string key(name);
    auto r = std::make_unique<Resolved>();
    const auto& m = nameMap();
    // The exact name goes first because many names end in a digit of their own: PAYERADDRESS1 must
    // not be read as PAYERADDRESS with number 1.
    if (auto it = m.find(name); it != m.end()) {
        r->name = it->second;
    } else {
        // The name followed by a number (line.occurrence.triple for the CAS
        // positions).
        std::size_t cut = name.size();
        while (cut > 0 && ((name[cut - 1] >= '0' && name[cut - 1] <= '9') || name[cut - 1] == '.')) --cut;
        auto st = m.find(name.substr(0, cut));
        std::string_view rest = name.substr(cut);
        if (st != m.end() && !rest.empty() && rest.front() != '.' && st->second->suffix != X::None) {
            std::vector<int> parts;
            bool ok = true;
            std::size_t b = 0;
            // The <= matters for a trailing dot: in "1." the second round starts at the end of the
            // text, finds an empty part and rejects the name. With < it would pass as plain 1.
            while (ok && b <= rest.size()) {
                const std::size_t dot = rest.find('.', b);
                const std::string_view part = rest.substr(b, dot == std::string_view::npos ? rest.npos : dot - b);
                // Six digits at most keep stoi within the range of int.
                if (part.empty() || part.size() > 6) ok = false;
                else parts.push_back(std::stoi(std::string(part)));
                if (dot == std::string_view::npos) break;
                b = dot + 1;
            }
            const Name835* n = st->second;
            const bool positional = n->rule == R::CasPosition || n->rule == R::CasSum;
            if (ok && (parts.size() == 1 || (positional && n->level == L::Line &&
                                             parts.size() == (n->rule == R::CasSum ? 2u : 3u)))) {
                r->name = n;
                r->n = parts[0];
                if (parts.size() > 1) {
                    r->dotted = true;
                    r->occ = parts[1];
                    r->triple = parts.size() > 2 ? parts[2] : 0;
                }
            }
        }
    }
    const Resolved* out = r.get();
    cache_.emplace(key, std::move(r));
    return out;
}

// The level sets the range [from, to). The rules that scan by themselves return early; the others
// find an anchor, then perhaps a follow segment, and the switch at the end reads the value from
// it.
std::string Fields835::run(const Resolved& r, const Span& sp, int lineNo) const {
    const Name835& n = *r.name;
    std::size_t from = 0, to = 0;
    if (n.level == L::Transaction) {
        from = sp.st;
        // PLB segments come after the claims, outside the header, so those names need the whole
        // set.
        to = n.anchor == "PLB" ? sp.set : sp.header;
    } else if (n.level == L::Claim) {
        from = sp.clp;
        to = sp.end;
    } else {
        const int ln = r.n > 0 ? r.n : lineNo;
        if (ln < 1 || ln > static_cast<int>(sp.svcs.size())) return {};
        from = sp.svcs[static_cast<std::size_t>(ln - 1)];
        // The line ends where the next SVC begins, or with the claim if it is the last.
        to = static_cast<std::size_t>(ln) < sp.svcs.size() ? sp.svcs[static_cast<std::size_t>(ln)] : sp.end;
    }
    // This also catches an item without a CLP, whose range is empty, so MOAMIATYPE gives "" there
    // and "N" only for a real claim with neither segment.
    if (from >= to || from >= a_.size()) return {};
    auto el = [&](std::size_t i, int e, int c) -> std::string {
        return std::string(c > 0 ? a_.component(i, std::size_t(e), std::size_t(c)) : a_.element(i, std::size_t(e)));
    };
    // Inside the claim the ids and qualifiers were read once (span()).
    const bool inClaim = n.level != L::Transaction && from >= sp.clp && to <= sp.end && sp.ids.size() == sp.end - sp.clp;
    auto idOf = [&](std::size_t i) { return inClaim ? sp.ids[i - sp.clp] : a_.id(i); };
    auto matches = [&](std::size_t i, const std::string& id, const std::string& q) {
        if (inClaim) return sp.ids[i - sp.clp] == id && (q.empty() || sp.quals[i - sp.clp] == q);
        return a_.id(i) == id && (q.empty() || a_.element(i, 1) == q);
    };

    if (n.rule == R::MoaMia) {
        bool mia = false;
        for (std::size_t i = from; i < to; ++i) {
            // MOA wins even when an MIA stands before it, so an MIA is only remembered until the
            // scan is done.
            if (idOf(i) == "MOA") return "O";
            mia = mia || idOf(i) == "MIA";
        }
        return mia ? "I" : "N";
    }

    if (n.level == L::Line && !n.follow.empty()) {
        // Follow segments of the line (the line itself is the scope).
        if (n.rule == R::PrReason) {
            const std::string want = std::to_string(n.arg);
            for (std::size_t i = from + 1; i < to; ++i)
                if (matches(i, "CAS", "PR"))
                    for (std::size_t t = 0; t < 6; ++t)
                        if (a_.element(i, 2 + 3 * t) == want) return el(i, int(3 + 3 * t), 0);
            return {};
        }
        if (n.rule == R::CasPosition || n.rule == R::CasSum) {
            const int occ = r.dotted ? r.occ : 1;
            int seen = 0;
            for (std::size_t i = from + 1; i < to; ++i) {
                // The order of the two tests matters: seen goes up only when the segment is a CAS.
                if (idOf(i) != "CAS" || ++seen != occ) continue;
                if (n.rule == R::CasSum) {
                    std::vector<std::string_view> parts;
                    for (int t = 0; t < 6; ++t) parts.push_back(a_.element(i, std::size_t(n.arg + 3 * t)));
                    const platform::Decimal d = sumOf(parts);
                    // Amounts that cancel out, such as 10 and -10, give the same "" as a missing
                    // CAS.
                    return d.isZero() ? std::string() : d.str();
                }
                if (n.element == 1) return el(i, 1, 0);
                // The triple counts from 0: PROCADJAMT1.2.1 reads element 3 + 3 * 1, that is
                // CAS06. The group code above is shared by all triples, so it ignores the number.
                return el(i, n.element + 3 * r.triple, 0);
            }
            return {};
        }
        for (std::size_t i = from + 1; i < to; ++i)
            if (matches(i, n.follow, n.followQualifier)) return el(i, n.element, n.component);
        return {};
    }

    // The anchor: the first, or the n-th with a number after the name (a
    // claim's n-th CAS counts only those before its first SVC).
    std::size_t end = to;
    int want = 1;
    if (n.suffix == X::Nth && r.n > 0) {
        want = r.n;
        // This limit applies only when a number is written. Plain CLMADJCODE searches to the end
        // of the claim, so in a claim with no CAS of its own it can find one under a service line.
        if (n.level == L::Claim && n.anchor == "CAS" && !sp.svcs.empty()) end = std::min(end, sp.svcs.front());
    }
    std::size_t at = SIZE_MAX;
    int seen = 0;
    if (n.anchor == "PLB") {
        // The PLB segments follow the claims: found once per set.
        auto it = plbs_.find(sp.st);
        if (it == plbs_.end()) {
            // The positions are kept by the set's ST, so that many claims of one set do not each
            // scan it to the end.
            std::vector<std::size_t> found;
            for (std::size_t i = from; i < to; ++i)
                if (a_.is(i, "PLB")) found.push_back(i);
            it = plbs_.emplace(sp.st, std::move(found)).first;
        }
        if (want >= 1 && static_cast<std::size_t>(want) <= it->second.size()) at = it->second[std::size_t(want - 1)];
    } else {
        for (std::size_t i = from; i < end; ++i)
            if (matches(i, n.anchor, n.qualifier) && ++seen == want) {
                at = i;
                break;
            }
    }
    if (at == SIZE_MAX) return {};
    std::size_t src = at;
    if (!n.follow.empty()) {
        src = SIZE_MAX;
        for (std::size_t i = at + 1; i < to; ++i) {
            // Without this stop, a payer N1 that has no N3 would pick up the address of the payee
            // N1 after it.
            if (idOf(i) == n.anchor) break;   // the next anchoring segment
            if (matches(i, n.follow, n.followQualifier)) {
                src = i;
                break;
            }
        }
        if (src == SIZE_MAX) return {};
    }
    switch (n.rule) {
    case R::Element: return el(src, n.element, n.component);
    case R::Dict: return dictText(n.arg, n.dictElement, a_.element(src, std::size_t(n.element)));
    case R::PayerOrder: {
        const std::string_view status = a_.element(src, 2);
        // Only the first character of CLP02 is compared, so a status of 19 counts as primary just
        // as 1 does.
        if (status.empty() || status.front() != char('0' + n.arg)) return {};
        if (n.dictElement) return dictText(20, 6, a_.element(src, 6));
        return el(src, n.element, 0);
    }
    case R::CasSum: {
        std::vector<std::string_view> parts;
        for (int t = 0; t < 6; ++t) parts.push_back(a_.element(src, std::size_t(n.arg + 3 * t)));
        const platform::Decimal d = sumOf(parts);
        return d.isZero() ? std::string() : d.str();
    }
    default: return {};
    }
}

std::string Fields835::transaction(std::string_view name, int item) const {
    const Resolved* r = resolve(name);
    if (!r->name || r->name->level != L::Transaction) return {};
    const Span& sp = item > 0 ? span(item) : headerSpan_;
    // The set's ST is the key rather than the item, so all claims of a set share one stored value,
    // as does item 0 with the claims of the first set.
    const auto key = std::make_pair(sp.st, r);
    if (auto it = tx_.find(key); it != tx_.end()) return it->second;
    std::string v = run(*r, sp, 1);
    tx_.emplace(key, v);
    return v;
}

std::string Fields835::claim(int item, std::string_view name) const {
    const Resolved* r = resolve(name);
    // Unlike transaction(), an item out of range gives "" here instead of falling back to the
    // first set.
    if (!r->name || r->name->level != L::Claim || item < 1 || item > claimCount()) return {};
    return run(*r, span(item), 1);
}

std::string Fields835::line(int item, std::string_view name, int line) const {
    const Resolved* r = resolve(name);
    if (!r->name || r->name->level != L::Line || item < 1 || item > claimCount()) return {};
    return run(*r, span(item), line);
}

std::string Fields835::value(int item, std::string_view name, int line) const {
    const Resolved* r = resolve(name);
    if (!r->name) return {};
    // The chosen method resolves the name again, which is a cache lookup by now. An unknown name
    // never gets this far.
    switch (r->name->level) {
    case L::Transaction: return transaction(name, item);
    case L::Claim: return claim(item, name);
    default: return this->line(item, name, line);
    }
}

// Names are compared whole, so one with a number after it, such as PROCADJCODE1, gives false.
// ICLAIMPATCTLSEQSERVLINE is not in the names835() table, so a true result does not promise that
// line() can read the name.
bool CTL39407AO(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "ICLAIMPATCTLSEQSERVLINE", "PROCCTLNUMBER", "PROCREVENUECODE", "PROCEDUREMODA", "PROCEDUREMODB",
        "PROCEDUREMODC", "PROCEDUREMODD", "PROCEDURECODE", "DATEOFSERVICE", "SERVICEDATEFROM",
        "SERVICEDATETO", "PROCPRIORAUTHNUMBER", "PROCADJGRPCODE", "PROCADJCODE"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

std::string CTL39407AL(const Fields835& f, int item, std::string_view name, std::string_view wanted) {
    if (name == "CLMADJCODE") {
        // For this name only CAS02 is compared, in every CAS of the claim including those under
        // service lines; the later triples are not looked at.
        const Fields835::Span& sp = f.span(item);
        const SegmentArray& a = f.segments();
        for (std::size_t i = sp.clp; i < sp.end; ++i)
            if (a.is(i, "CAS") && a.element(i, 2) == wanted) return std::string(wanted);
        return {};
    }
    const int lines = std::min(1000, f.lineCount(item));
    // The name should carry no number of its own: a written line number wins over k, and each
    // round would then read the same line. Empty values are passed over, so an empty wanted gives
    // "".
    for (int k = 1; k <= lines; ++k) {
        std::string v = f.line(item, name, k);
        if (!v.empty() && v == wanted) return v;
    }
    return {};
}

}  // namespace zq::x12in
