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

#define ZQ_CODE_TABLE(n) CodeAnswer CTLDT##n(std::string_view value, std::string_view mode);
ZQ_CODE_TABLE(0001) ZQ_CODE_TABLE(0002) ZQ_CODE_TABLE(0003) ZQ_CODE_TABLE(0005)
ZQ_CODE_TABLE(0008) ZQ_CODE_TABLE(0009) ZQ_CODE_TABLE(0014) ZQ_CODE_TABLE(0015)
ZQ_CODE_TABLE(0016) ZQ_CODE_TABLE(0017) ZQ_CODE_TABLE(0018) ZQ_CODE_TABLE(0019)
ZQ_CODE_TABLE(0020) ZQ_CODE_TABLE(0022) ZQ_CODE_TABLE(0023) ZQ_CODE_TABLE(0024)
ZQ_CODE_TABLE(0025) ZQ_CODE_TABLE(0027) ZQ_CODE_TABLE(0029) ZQ_CODE_TABLE(0032)
ZQ_CODE_TABLE(0033) ZQ_CODE_TABLE(0034) ZQ_CODE_TABLE(0036) ZQ_CODE_TABLE(0037)
ZQ_CODE_TABLE(0038) ZQ_CODE_TABLE(0040) ZQ_CODE_TABLE(0043) ZQ_CODE_TABLE(0044)
ZQ_CODE_TABLE(0045) ZQ_CODE_TABLE(0046) ZQ_CODE_TABLE(0048) ZQ_CODE_TABLE(0049)
ZQ_CODE_TABLE(0056) ZQ_CODE_TABLE(0057) ZQ_CODE_TABLE(0061) ZQ_CODE_TABLE(0073)
ZQ_CODE_TABLE(0074) ZQ_CODE_TABLE(0075) ZQ_CODE_TABLE(0076) ZQ_CODE_TABLE(0077)
ZQ_CODE_TABLE(0078) ZQ_CODE_TABLE(0079) ZQ_CODE_TABLE(0080) ZQ_CODE_TABLE(0081)
ZQ_CODE_TABLE(0082) ZQ_CODE_TABLE(0083) ZQ_CODE_TABLE(0085) ZQ_CODE_TABLE(0086)
ZQ_CODE_TABLE(0088) ZQ_CODE_TABLE(0089) ZQ_CODE_TABLE(0090) ZQ_CODE_TABLE(0091)
ZQ_CODE_TABLE(0092) ZQ_CODE_TABLE(0093) ZQ_CODE_TABLE(0094) ZQ_CODE_TABLE(0095)
ZQ_CODE_TABLE(0096) ZQ_CODE_TABLE(0097) ZQ_CODE_TABLE(0098) ZQ_CODE_TABLE(0100)
ZQ_CODE_TABLE(0101)
#undef ZQ_CODE_TABLE

}  // namespace zq::codes
