// Code tables: every coded field of the databases holds one capital letter,
// and a code table knows the text of each letter. A table is an ordered list
// of up to 26 texts (the first for "A", the second for "B" ...) plus a list
// count: how many texts, from "A" on, a pick list offers. Texts are used
// exactly as written, trailing blanks included.
//
// Screens use a table three ways, chosen by a one-letter mode:
//   "C"  text of a stored letter. A value that is no capital letter, or a
//        letter without a text, gives the text of "A".
//   "U"  letter of a text: the first table text (A, B, ... in order) that the
//        given text begins with gives its letter; no match gives "".
//        So "Female  " finds "C", and a text extending an earlier entry gets
//        the earlier letter.
//   "D"  pick list: the text of the given letter (as "C"), then the texts of
//        "A" up to the list count. The current text therefore appears twice
//        when it is among the offered ones.
//
// Each table is a function CTLDTnnnn(value, mode) over the one data table in
// codetable_data.cpp; the typed helpers codeText/codeLetter/codeList do the
// same by table number. Nothing reads the tables from a file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zq::codes {

struct CodeTable {
    std::string_view number;           // "0015"
    std::string_view meaning;          // what the coded field holds
    int listCount;                     // texts offered by a pick list
    std::vector<std::string_view> texts;  // "A", "B", ... in order
};

// Every table, in number order.
const std::vector<CodeTable>& allCodeTables();
// A table by its four-digit number ("0015" or 15); nullptr when there is none.
const CodeTable* codeTable(std::string_view number);
const CodeTable* codeTable(int number);

// The three modes on one table.
std::string codeText(const CodeTable& t, std::string_view letter);      // "C"
std::string codeLetter(const CodeTable& t, std::string_view text);      // "U"
std::vector<std::string> codeList(const CodeTable& t, std::string_view letter);  // "D"

// What a CTLDTnnnn call gives: `text` for "C" (the text) and "U" (the
// letter, "" when none matched); `list` for "D". Any other mode gives both
// empty.
struct CodeAnswer {
    std::string text;
    std::vector<std::string> list;
};
CodeAnswer codeAnswer(const CodeTable& t, std::string_view value, std::string_view mode);

// The empty routine every code table calls first. Does nothing.
void QDBT0000();

// Every code table, for the macro X(number).
#define ZQ_CODE_TABLES(X) \
    X(0001) X(0002) X(0003) X(0005) X(0008) X(0009) X(0014) X(0015) \
    X(0016) X(0017) X(0018) X(0019) X(0020) X(0022) X(0023) X(0024) \
    X(0025) X(0027) X(0029) X(0032) X(0033) X(0034) X(0036) X(0037) \
    X(0038) X(0040) X(0043) X(0044) X(0045) X(0046) X(0048) X(0049) \
    X(0056) X(0057) X(0061) X(0073) X(0074) X(0075) X(0076) X(0077) \
    X(0078) X(0079) X(0080) X(0081) X(0082) X(0083) X(0085) X(0086) \
    X(0088) X(0089) X(0090) X(0091) X(0092) X(0093) X(0094) X(0095) \
    X(0096) X(0097) X(0098) X(0100) X(0101)

#define ZQ_CODE_TABLE(n) CodeAnswer CTLDT##n(std::string_view value, std::string_view mode);
ZQ_CODE_TABLES(ZQ_CODE_TABLE)
#undef ZQ_CODE_TABLE

}  // namespace zq::codes
