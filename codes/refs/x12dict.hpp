// ZQX12: the read-only dictionary of X12 segments and elements that the
// named-field extractors of the 837, 835, 277 and 271 viewers use to turn a
// code into its text. Sets are numbered 1-7 (2 the 837 professional claim,
// 3 the 835, 4 a second 837 outline, 5 the 271, 7 the 277; 1 and 6 hold
// nothing). Each set is a fixed number of row slots, sparsely filled with
// segment rows; each row a fixed number of element slots, sparsely filled
// with element records (or, for a composite, component slots).
//
// The dictionary is literal data built once. Element lists whose texts are
// X12's published code lists ship as codes only: their texts come from the
// data directory's code-text file (codes/refs/codetexts.hpp), and a code
// without a loaded text carries the code itself as its text. The 277's
// STC01-3 list holds the 218 entity identifier codes in code order.
//
//   ZQX12(0, 0, 0, 2, 1)      number of row slots of set 2 (120)
//   ZQX12(13, 0, 0, 2, 1)     number of element slots of row 13 (9)
//   ZQX12(55, 5, 1, 2, 1)     1: component 1 of CLM05 is an element record
//   ZQX12(55, 5, 1, 2, 2)     4: entries in its code list
//   ZQX12(55, 5, 1, 2, 3)     the list: ("11", "Office") ...
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "codes/refs/codetexts.hpp"

namespace zq::codes {

struct X12Code {
    std::string code;
    std::string text;
    bool operator==(const X12Code&) const = default;
};

// What ZQX12 answers: nothing, a number, a plain text (the ST element's
// transaction-set identifier, CLP01's "38") or a code list.
struct X12Value {
    enum class Kind { None, Number, Text, List };
    Kind kind = Kind::None;
    int number = 0;
    std::string text;
    std::vector<X12Code> list;
    bool has() const { return kind != Kind::None; }
};

// row, element, component: 0 = not given. what: 1 slot count or "is an
// element record" (1/0), 2 code-list length, 3 the code list. Any other
// combination answers nothing.
X12Value ZQX12(int row, int element, int component, int set, int what, const CodeTexts& texts = {});

// A segment row as stored, for the viewers' headings.
struct X12Row {
    std::string id, name, area, position, loop, usage, maxUse;
    int elementSlots = 0;
};
// The row in slot `row` of `set`; nullptr when the slot is empty.
const X12Row* x12Row(int set, int row);

// The code-text list names of the lists shipped as codes only (README).
std::vector<std::string> x12TextLists();

}  // namespace zq::codes
