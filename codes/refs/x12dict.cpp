/*
 * Answers questions about X12 transaction sets from constant tables: how many slots a set or row
 * has, whether an element is described, and which codes or plain value it holds. On first use
 * dictionary() turns the three flat tables into a tree of sets, rows, element slots and
 * components, which is only read after that. ZQX12() walks down the tree and answerNode() words
 * the answer at the element level. Texts for code-only lists are not kept in the tree but looked
 * up in the caller's CodeTexts for each answer.
 */
#include "codes/refs/x12dict.hpp"

#include <map>
#include <memory>

namespace zq::codes {

namespace {

// ---- the data, letter for letter as stored

struct SetData {
    int set;
    // The number of slots the set has, not the number of rows described below. Set 2 has 120 slots
    // with only some of them filled, and set 6 has 20 with none filled.
    int rowSlots;
};
// Only sets listed here can be found; any other number gets an empty answer.
constexpr SetData setData[] = {{1, 1}, {2, 120}, {3, 25}, {4, 20}, {5, 63}, {6, 20}, {7, 200}};

struct RowData {
    // Slots count from 1 and may leave gaps. A gap is an empty row, which differs from a row whose
    // elements are not described.
    int set, slot;
    const char *id, *name, *area, *position, *loop, *usage, *maxUse;
    // The upper limit for `slot` in the element table for this row; an entry beyond it makes the
    // build throw.
    int elementSlots;
};
constexpr RowData rowData[] = {
    {2, 1, "ST", "Tranasction Set Header", "Header", "005", "-", "Manditory", "1", 2},
    {2, 2, "BHT", "Beginning of Hierarchical Transaction", "Header", "010", "-", "Manditory", "1", 6},
    {2, 3, "REF", "Transmission Type Identification", "Header", "015", "-", "Optional", "3", 4},
    {2, 4, "NM1", "Submitter Name", "Header", "020", "1000A", "Optional", "10", 11},
    {2, 5, "N2", "Submitter Name", "Header", "020", "1000A", "Optional", "10", 11},
    {2, 13, "NM1", "Billing provider", "Detail", "005", "2000", "Opional", "1", 9},
    {2, 25, "SBR", "Subscriber Information", "Detail", "005", "2000", "Opional", "1", 9},
    {2, 47, "PAT", "Patient Information", "Detail", "007", "2000", "Opional", "1", 9},
    {2, 55, "CLM", "Claim Information", "Detail", "130", "2300", "Opional", "100", 20},
    {2, 111, "REF", "Refering Source ID Type", "Detail", "130", "2300", "Opional", "100", 20},
    {3, 2, "BPR", "FINANCIAL INFORMATION", "Detail", "020", "0000", "Required", "1", 100},
    {3, 13, "N1", "Payee ", "Detail", "010", "2100", "Required", "999", 3},
    {3, 16, "REF", "Payee ", "Detail", "010", "2100", "Required", "999", 3},
    {3, 20, "CLP", "CLAIM PAYMENT INFORMATION", "Detail", "010", "2100", "Required", "999", 13},
    {3, 21, "CAS", "CLAIM ADJUSTMENT INFORMATION", "Detail", "010", "2100", "Required", "99", 19},
    {3, 22, "NM1", "Subscriber", "Detail", "010", "2100", "Required", "1", 10},
    {3, 24, "NM1", "Service Provider", "Detail", "010", "2100", "Required", "1", 10},
    {4, 1, "ST", "Tranasction Set Header", "Header", "005", "-", "Manditory", "1", 2},
    {4, 2, "BHT", "Beginning of Hierarchical Transaction", "Header", "010", "-", "Manditory", "1", 6},
    {5, 1, "ST", "Tranasction Set Header", "Header", "005", "-", "Manditory", "1", 2},
    {5, 2, "BHT", "Beginning of Hierarchical Transaction", "Header", "010", "-", "Manditory", "1", 6},
    {5, 24, "EB", "Benefit", "Header", "000", "-", "Manditory", "1", 12},
    {7, 1, "ST", "Tranasction Set Header", "Header", "005", "-", "Manditory", "1", 2},
    {7, 14, "STC", "Claim Level Status Information", "Detail", "100", "2200D", "Manditory", "1", 12},
};

// What an element slot holds.
enum class Held {
    // The texts are part of the table, so the code-text file is not consulted for these.
    Pairs,      // `list`: "code=text|code=text" as stored
    Codes,      // `list`: blank-separated codes; texts from the code-text list `textList`
    // Asked for its size, such a value gives its length in characters, so "38" answers 2.
    Plain,      // `list`: a plain value without a text (ST01, CLP01)
    // Counts as no element record: `what` 1 gives 0, and `what` 2 and 3 give no value.
    Blank,      // the empty record of three fields (no kind)
};

struct ElementData {
    int set, row, slot;
    int component;      // 0: the slot itself; n: component n of `components`
    // The size of the composite, read only when `component` is not 0. Entries for the same slot
    // must agree on it.
    int components;
    const char *name, *usage;
    Held held;
    const char* list;
    // Empty unless `held` is Codes; x12TextLists() relies on that to pass over the other entries.
    const char* textList;
};

constexpr const char* kST = "Transaction Set Identifier Code";

// Each entry needs its row in the row table, as the build throws for an element slot that its row
// does not have. Long code lists are split into several literals, and each part but the last ends
// in a blank; without it the last code of one part and the first of the next would run together.
// Entries that share a text list, as the two with "835 NM108" do, stand next to each other so that
// x12TextLists() names the list once.
constexpr ElementData elementData[] = {
    // ST: the transaction-set identifier as a plain value
    {2, 1, 1, 0, 0, kST, "Required", Held::Plain, "837", ""},
    {4, 1, 1, 0, 0, kST, "Required", Held::Plain, "837", ""},
    {4, 1, 2, 0, 0, "", "", Held::Blank, "", ""},
    {5, 1, 1, 0, 0, kST, "Required", Held::Plain, "271", ""},
    {5, 1, 2, 0, 0, "", "", Held::Blank, "", ""},
    {7, 1, 1, 0, 0, kST, "Required", Held::Plain, "837", ""},
    {7, 1, 2, 0, 0, "", "", Held::Blank, "", ""},
    // 837
    {2, 13, 8, 0, 0, "Billing provider Code", "Required", Held::Pairs,
     "24=Employers ID|34=Social Security|XX=National Provider ID", ""},
    {2, 25, 1, 0, 0, "Payer Resposibility Sequence Number Code", "Required", Held::Pairs,
     "P=Primary|S=Secondary|T=Tertiary", ""},
    {2, 25, 2, 0, 0, "Individual Relationship Code", "Situational", Held::Pairs, "18=Self", ""},
    {2, 25, 9, 0, 0, "Claim Filing Indicator Code", "Situational", Held::Codes,
     "09 10 11 12 13 14 15 16 AM BL CH CI DS HM LI LM MB MC OF TV VA WC ZZ", "837 SBR09"},
    {2, 47, 1, 0, 0, "Individual Relationship Code", "Required", Held::Codes,
     "01 04 05 07 09 10 15 17 19 20 21 22 23 24 29 32 33 34 36 39 40 41 43 53 G8", "837 PAT01"},
    {2, 55, 5, 1, 3, "Claim Submitter Idenifier", "Required", Held::Pairs,
     "11=Office|12=Home|21=Inpatient|22=Outpatient", ""},
    {2, 111, 2, 0, 0, "Claim Submitter Idenifier", "Required", Held::Codes,
     "0B 1A 1B 1C 1D 1G 1H 1J B3 BQ EI FH G2 G5 LU SY U3 X5", "837 REF01"},
    // 835
    {3, 2, 1, 0, 0, "Claim Status Code", "Required", Held::Codes, "C D H I P U X", "835 BPR01"},
    {3, 2, 2, 0, 0, "Trans Header Code", "Required", Held::Codes, "1 2 3 4 5 10 13 15 16", "835 BPR02"},
    {3, 2, 4, 0, 0, "Trans Debit Credit", "Required", Held::Pairs, "C=Credit|D=Debit", ""},
    {3, 2, 5, 0, 0, "Trans Pay Method", "Required", Held::Codes, "ACH BOP CHK FWT NON CCP CTX", "835 BPR04"},
    {3, 13, 3, 0, 0, "Code", "Required", Held::Codes, "FI XX", "835 N103"},
    {3, 16, 1, 0, 0, "Code", "Required", Held::Codes,
     "0B 1A 1B 1C 1D 1E 1F 1G 1H D3 G2 N5 PQ TJ", "835 REF01"},
    {3, 20, 1, 0, 0, "Claim Submitter's Identifier", "Required", Held::Plain, "38", ""},
    {3, 20, 2, 0, 0, "Claim Status Code", "Required", Held::Codes,
     "1 2 3 4 5 10 13 15 16 17 19 20 21 22 23 25 27", "835 CLP02"},
    {3, 20, 6, 0, 0, "Claim Status Code", "Required", Held::Codes,
     "12 13 14 15 16 AM CH DS HM LM MA MB MC OF TV VA WC", "835 CLP06"},
    {3, 21, 1, 0, 0, "Claim Adjustment Group Code", "Required", Held::Pairs,
     "CO=Contractual Obligations|CR=Correction and Reversals|OA=Other adjustments|"
     "PI=Payor Initiated Reductions|PR=Patient Responsibility", ""},
    {3, 22, 8, 0, 0, "Code", "Required", Held::Codes, "34 HN II MI MR", "835 NM108"},
    {3, 24, 8, 0, 0, "Code", "Required", Held::Codes, "BD BS FI MC PC SL UP XX", "835 NM108"},
    // 271
    {5, 24, 1, 0, 0, "Eligibility or Benefit", "Required", Held::Codes,
     "1 2 3 4 5 6 7 8 A B C CB D E F G H I J K L M MC N O P Q R S T U V W X Y", "271 EB01"},
    {5, 24, 2, 0, 0, "Coverage Level Code", "Required", Held::Codes,
     "CHD DEP ECH EMP ESP FAM IND SPC SPO", "271 EB02"},
    {5, 24, 3, 0, 0, "Service Type Code", "Required", Held::Codes,
     "1 2 3 4 5 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 30 32 33 34 35 36 37 "
     "38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 64 65 66 67 68 69 "
     "70 71 72 73 74 75 76 77 78 79 80 81 82 83 84 85 86 87 88 89 90 91 92 93 94 95 96 97 98 99 A0 A1 "
     "A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF AG AH AI AJ AK AL AM AN AO AQ AR BA BB BC BD BE BF BG "
     "BH BI BJ BK BL BM BN BP BQ BR BS",
     "271 EB03"},
    {5, 24, 4, 0, 0, "Insurance Type Code", "Required", Held::Codes,
     "12 13 14 15 16 41 42 43 47 AP C1 CO CP D DB EP FF GP HM HN HS IN IP LC LD LI LT MA MB MC MH MI "
     "MP OT PE PL PP PR PS QM RP SP TF WC WU",
     "271 EB04"},
    {5, 24, 7, 0, 0, "Time Period Qualifier", "Required", Held::Codes,
     "6 7 13 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36", "271 EB06"},
    {5, 24, 10, 0, 0, "Quantity Qualifier", "Required", Held::Codes,
     "99 CA CE DB DY HS LA LE MN P6 QA S7 S8 VS YY", "271 EB10"},
    {5, 24, 11, 0, 0, "Reference Identification Qualifier", "Required", Held::Codes,
     "18 1L 1W 49 6P A6 CT EA EJ F6 GH HJ IG N6 NQ SY", "271 REF01"},
    {5, 24, 12, 0, 0, "Reference Identification Qualifier", "Required", Held::Codes,
     "04 15 41 42 43 50 51 56 57 58 62 63 64 66 67 72 75 79 T4", "271 AAA03"},
    // 277: the 218 entity identifier codes, in code order ("13" Contracted
    // Service Provider first, "ZZ" last)
    {7, 14, 1, 3, 3, "Entity Identifier Code", "Required", Held::Codes,
     "13 17 1E 1G 1H 1I 1O 1P 1Q 1R 1S 1T 1U 1V 1W 1X 1Y 1Z 28 2A 2B 2E 2I 2K 2P 2Q 2S 2Z 30 36 3A "
     "3C 3D 3E 3F 3G 3H 3I 3J 3K 3L 3M 3N 3O 3P 3Q 3R 3S 3T 3U 3V 3W 3X 3Y 3Z 40 43 44 4A 4B 4C 4D "
     "4E 4F 4G 4H 4I 4J 4L 4M 4N 4O 4P 4Q 4R 4S 4U 4V 4W 4X 4Y 4Z 5A 5B 5C 5D 5E 5F 5G 5H 5I 5J 5K "
     "5L 5M 5N 5O 5P 5Q 5R 5S 5T 5U 5V 5W 5X 5Y 5Z 61 6A 6B 6C 6D 6E 6F 6G 6H 6I 6J 6K 6L 6M 6N 6O "
     "6P 6Q 6R 6S 6U 6V 6W 6X 6Y 71 72 73 74 77 7C 80 82 84 85 87 95 CK CZ D2 DD DJ DK DN DO DQ E1 "
     "E2 E7 E9 FA FD FE G0 G3 GB GD GI GJ GK GM GY HF HH I3 IJ IL IN LI LR MR OB OD OX P0 P2 P3 P4 "
     "P6 P7 PT PV PW QA QB QC QD QE QH QK QL QN QO QS QV QY RC RW S4 SJ SU T4 TQ TT TU UH X3 X4 X5 "
     "ZZ",
     "277 STC01-3"},
};

// ---- the dictionary as built once

struct Node {
    // Slots start as Empty when a row is sized and stay so unless an element entry fills them. A
    // Composite has no record of its own, only components.
    enum class Kind { Empty, Element, Composite, Blank } kind = Kind::Empty;
    // Points into the constant table, so it stays valid for the whole run. It is null for Empty
    // and Composite nodes, so the kind must be checked before it is followed.
    const ElementData* data = nullptr;
    std::vector<X12Code> pairs;       // Pairs and Codes (texts filled at answer time)
    std::vector<Node> components;     // Composite
};

struct Row {
    X12Row row;
    std::vector<Node> slots;
};

struct Set {
    int rowSlots = 0;
    // Keyed by slot number and holding described rows only; a missing key is an empty row slot.
    std::map<int, Row> rows;
};

// Splits at "|" and then at the first "=", keeping the stored order: "P=Primary|S=Secondary" gives
// {P, Primary} and {S, Secondary}. A part without "=" would become both code and text, because
// npos + 1 wraps round to 0.
std::vector<X12Code> parsePairs(std::string_view s) {
    std::vector<X12Code> out;
    while (!s.empty()) {
        size_t bar = s.find('|');
        std::string_view p = s.substr(0, bar);
        size_t eq = p.find('=');
        out.push_back({std::string(p.substr(0, eq)), std::string(p.substr(eq + 1))});
        s = bar == std::string_view::npos ? std::string_view{} : s.substr(bar + 1);
    }
    return out;
}

std::vector<X12Code> parseCodes(std::string_view s) {
    std::vector<X12Code> out;
    while (!s.empty()) {
        size_t sp = s.find(' ');
        // A blank at the very start means two blanks in a row or a leading one, and is skipped so
        // that it does not produce an empty code. Texts stay empty here, since they depend on the
        // file given with each question.
        if (sp != 0) out.push_back({std::string(s.substr(0, sp)), {}});
        s = sp == std::string_view::npos ? std::string_view{} : s.substr(sp + 1);
    }
    return out;
}

Node makeNode(const ElementData& e) {
    Node n;
    n.data = &e;
    n.kind = e.held == Held::Blank ? Node::Kind::Blank : Node::Kind::Element;
    if (e.held == Held::Pairs) n.pairs = parsePairs(e.list);
    if (e.held == Held::Codes) n.pairs = parseCodes(e.list);
    return n;
}

// Builds the tree once, in the initializer of a local static, which C++ runs a single time even
// when several threads arrive together. Callers get a const reference to the shared tree.
const std::map<int, Set>& dictionary() {
    static const std::map<int, Set> sets = [] {
        std::map<int, Set> out;
        // Done for all sets first, so a set without rows, such as 6, still exists and can report
        // its slots.
        for (const SetData& s : setData) out[s.set].rowSlots = s.rowSlots;
        for (const RowData& r : rowData) {
            Row& row = out[r.set].rows[r.slot];
            row.row = {r.id, r.name, r.area, r.position, r.loop, r.usage, r.maxUse, r.elementSlots};
            // Makes every slot of the row exist as Empty, including those no element entry fills.
            // This must come before the element loop, which only looks slots up.
            row.slots.resize(r.elementSlots);
        }
        for (const ElementData& e : elementData) {
            // Table slots count from 1 and the vector from 0. at() throws on a slot outside the
            // row, so a wrong table entry shows on first use and does not write past the vector.
            Node& slot = out[e.set].rows[e.row].slots.at(e.slot - 1);
            if (e.component == 0) {
                slot = makeNode(e);
            } else {
                slot.kind = Node::Kind::Composite;
                // Resizing to the same count again keeps components already filled, so several
                // entries may build up one composite. Row 55, slot 5 of set 2 has three components
                // with only the first filled; the other two stay Empty.
                slot.components.resize(e.components);
                slot.components.at(e.component - 1) = makeNode(e);
            }
        }
        return out;
    }();
    return sets;
}

X12Value number(int n) {
    X12Value v;
    v.kind = X12Value::Kind::Number;
    v.number = n;
    return v;
}

// The code list of an element record, texts filled in.
std::vector<X12Code> codeList(const Node& n, const CodeTexts& texts) {
    // Only for Element nodes, because `data` is null in Empty and Composite ones.
    const ElementData& e = *n.data;
    // A copy, so that the texts of one caller's file do not end up in the shared tree.
    std::vector<X12Code> out = n.pairs;
    if (e.held == Held::Codes)
        for (X12Code& c : out) c.text = texts.textOr(e.textList, c.code);
    return out;
}

// Answers for one slot or component. `what` 1 gives 1 for an element record and 0 for an empty,
// blank or composite one; 2 gives the size and 3 the content. Anything else has no value.
X12Value answerNode(const Node& n, int what, const CodeTexts& texts) {
    if (what == 1) return number(n.kind == Node::Kind::Element ? 1 : 0);
    if (n.kind != Node::Kind::Element || (what != 2 && what != 3)) return {};
    const ElementData& e = *n.data;
    if (e.held == Held::Plain) {
        if (what == 2) return number(static_cast<int>(std::string_view(e.list).size()));
        X12Value v;
        v.kind = X12Value::Kind::Text;
        v.text = e.list;
        return v;
    }
    // Counted from the stored codes, so a code-text file cannot change the number.
    if (what == 2) return number(static_cast<int>(n.pairs.size()));
    std::vector<X12Code> list = codeList(n, texts);
    X12Value v;
    v.kind = X12Value::Kind::List;
    v.list = std::move(list);
    return v;
}

}  // namespace

// Goes down one level for each argument above 0 and stops at the first that is 0 or less. For row
// 55, element 5, component 1, set 2 and `what` 2 it finds the row, takes slot index 4, sees a
// composite, takes component index 0 and returns 4, the number of its pairs. A number out of range
// at any level gives an empty answer, not an error.
X12Value ZQX12(int row, int element, int component, int set, int what, const CodeTexts& texts) {
    const auto& sets = dictionary();
    auto s = sets.find(set);
    if (s == sets.end()) return {};
    // At set level only the slot count can be asked for; `what` 2 and 3 have no value here, and
    // the same holds at row level below.
    if (row <= 0) return what == 1 ? number(s->second.rowSlots) : X12Value{};
    auto r = s->second.rows.find(row);
    if (r == s->second.rows.end()) return {};          // an empty row slot
    const Row& rowNode = r->second;
    if (element <= 0) return what == 1 ? number(rowNode.row.elementSlots) : X12Value{};
    if (element > static_cast<int>(rowNode.slots.size())) return {};
    const Node& slot = rowNode.slots[element - 1];
    if (component <= 0) return answerNode(slot, what, texts);
    // Asking for a component of a slot that is not a composite gives no value, even when the slot
    // itself holds codes.
    if (slot.kind != Node::Kind::Composite || component > static_cast<int>(slot.components.size())) return {};
    return answerNode(slot.components[component - 1], what, texts);
}

// The pointer leads into the static tree, so callers may keep it and must not free it. An unknown
// set and an empty row slot both give nullptr.
const X12Row* x12Row(int set, int row) {
    const auto& sets = dictionary();
    auto s = sets.find(set);
    if (s == sets.end()) return nullptr;
    auto r = s->second.rows.find(row);
    return r == s->second.rows.end() ? nullptr : &r->second.row;
}

// Names the lists in table order. Comparing with the last name alone removes only repeats that
// stand side by side; codeTextLists() checks the whole list again when it merges these names with
// its own.
std::vector<std::string> x12TextLists() {
    std::vector<std::string> out;
    for (const ElementData& e : elementData)
        if (*e.textList && (out.empty() || out.back() != e.textList)) out.push_back(e.textList);
    return out;
}

}  // namespace zq::codes
