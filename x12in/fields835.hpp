// The 835 named fields: every reader of remittance data (the 835 viewer,
// its 835 writer, the export, the posting, the transaction manager and the
// print-outs) asks for a value by name and gets one element of a loaded
// file, at one of three levels:
//
//     x12in::Fields835 f(array, index, x12in::ItemKind::Set, &codeTexts);
//     f.transaction("TRANSTOTALPAYAMT");        // BPR02 of the set
//     f.claim(2, "CLAIMTOTALPAID");             // CLP04 of the 2nd claim
//     f.line(2, "PROCBILLEDAMT", 1);            // SVC02 of its first line
//     f.line(2, "PROCADJAMT1.2.1");             // CAS06 of the 2nd CAS of line 1
//
// The names are one table (`names835()`, fields835.cpp): each name is
// bound to an anchor segment, the qualifier its element 01 must hold, the
// element (and component) read, a follow segment read after the anchor,
// and how a number at the end of the name is taken (the n-th anchor, a
// line number, or the dotted CAS position).
//
// Scopes, so that a value never comes from another claim or line:
//   - a claim runs from its CLP to the next CLP, LX, PLB or envelope
//     segment;
//   - a service line from its SVC to the next SVC of the claim;
//   - transaction names read the header of the claim's own set (ST up to
//     its first LX or CLP), PLB names the whole set;
//   - a follow segment is looked for after the anchor, up to the next
//     segment with the anchor's id.
// Segment ids, qualifiers and codes are compared whole; a missing segment
// or an unknown name gives "".
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "x12in/segments.hpp"

namespace zq::codes { class CodeTexts; }

namespace zq::x12in {

enum class Level835 : unsigned char { Transaction, Claim, Line };

// How a name finds its value (the "rule" column of the name table).
enum class Rule835 : unsigned char {
    Element,      // element (component) of the anchor or its follow segment
    Dict,         // the X12 dictionary's text of that element (835 set)
    PayerOrder,   // CLP element given only when CLP02 begins with `arg`
    CasSum,       // sum of the six amounts (quantities) of one CAS; "" when 0
    MoaMia,       // "O" / "I" / "N"
    PrReason,     // CAS03.. of the first "PR" adjustment of the line with reason `arg`
    CasPosition,  // line CAS by position: line.occurrence.triple
};

// How a number written after the name is taken.
enum class Suffix835 : unsigned char {
    None,         // the name is exact
    Nth,          // the n-th anchor (claim CAS: of those before the first SVC)
    Line,         // the line number (line names)
};

struct Name835 {
    std::string name;
    Level835 level;
    std::string anchor, qualifier;   // qualifier: element 01 of the anchor ("" any)
    std::string follow, followQualifier;
    int element = 0, component = 0;  // component 0: the whole element
    Rule835 rule = Rule835::Element;
    Suffix835 suffix = Suffix835::None;
    int arg = 0;                     // Dict: dictionary row; PayerOrder: 1-3; PrReason: 1-3; CasSum: 3 / 4
    int dictElement = 0;             // Dict: the dictionary's element slot
};

// Every name, in table order.
const std::vector<Name835>& names835();

class Fields835 {
public:
    // `index` is an item index made in `kind` (CTL39400C): item k is the
    // k-th claim. `texts` gives the published code texts (nullptr: codes).
    Fields835(const SegmentArray& a, const ItemIndex& index, ItemKind kind,
              const codes::CodeTexts* texts = nullptr);
    ~Fields835();

    // CTL39407AC: a transaction name for the set of claim `item` (0: the
    // first set of the array).
    std::string transaction(std::string_view name, int item = 0) const;
    // CTL39407AB: a claim name of claim `item`.
    std::string claim(int item, std::string_view name) const;
    // CTL39407AE: a line name; a line number written after the name wins
    // over `line`.
    std::string line(int item, std::string_view name, int line = 1) const;
    // Any level: the claim's, the line's (line `line`) or the transaction's.
    std::string value(int item, std::string_view name, int line = 1) const;

    int claimCount() const;   // items of the index
    int lineCount(int item) const;

    struct Span {
        int item = 0;
        std::size_t clp = 0, end = 0;          // [clp, end)
        std::size_t st = 0, header = 0, set = 0; // set: [st, set); header: [st, header)
        std::vector<std::size_t> svcs;
        // The ids and first elements of the claim's segments [clp, end).
        std::vector<std::string_view> ids, quals;
    };
    const Span& span(int item) const;
    const SegmentArray& segments() const { return a_; }
    const codes::CodeTexts* texts() const { return texts_; }
    // The whole-code text of `code` in the 835 dictionary (row, element); "".
    std::string dictText(int row, int element, std::string_view code) const;

    struct Resolved;   // a name with its number taken apart (fields835.cpp)

private:
    const Resolved* resolve(std::string_view name) const;
    std::string run(const Resolved& r, const Span& sp, int line) const;

    const SegmentArray& a_;
    const ItemIndex& index_;
    ItemKind kind_;
    const codes::CodeTexts* texts_;
    std::vector<std::size_t> sts_;       // positions of the ST segments
    std::vector<std::size_t> setEnds_;   // where each set ends (its SE, or what cut it off)
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    mutable std::unordered_map<std::string, std::unique_ptr<Resolved>, Hash, std::equal_to<>> cache_;
    mutable std::unordered_map<int, std::vector<std::pair<std::string, std::string>>> dict_;
    mutable Span last_;
    mutable std::unordered_map<std::size_t, std::vector<std::size_t>> plbs_;   // by the set's ST
    struct PairHash {
        std::size_t operator()(const std::pair<std::size_t, const Resolved*>& p) const {
            return std::hash<std::size_t>{}(p.first) * 31 + std::hash<const void*>{}(p.second);
        }
    };
    // Transaction values, the same for every claim of a set: by (ST, name).
    mutable std::unordered_map<std::pair<std::size_t, const Resolved*>, std::string, PairHash> tx_;
    Span headerSpan_;
};

// CTL39407AO: a service-line name that a claim row repeats per line.
bool CTL39407AO(std::string_view name);
// CTL39407AL: the first of lines 1-1000 of the claim whose value of `name`
// equals `wanted` (CLMADJCODE: over the claim's CAS segments); "" when none.
std::string CTL39407AL(const Fields835& f, int item, std::string_view name, std::string_view wanted);

// Amount text with two decimals, commas taken out ("1,234.5" -> "1234.50");
// a text that is not a number comes back trimmed.
std::string amount835(std::string_view text);

}  // namespace zq::x12in
