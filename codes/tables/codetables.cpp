/*
 * Finds a code table by its number and translates between stored letters and their texts. Both
 * codeTable overloads end in one linear search of allCodeTables(), and codeAnswer sends a mode
 * letter on to codeText, codeLetter or codeList. The macro near the end stamps out a CTLDTnnnn
 * function for each number in ZQ_CODE_TABLES, which finds its table and hands over to codeAnswer.
 * The tables are only read here, never changed.
 */
#include "codes/tables/codetables.hpp"

#include <algorithm>
#include <cstdio>

namespace zq::codes {

void QDBT0000() {}

const CodeTable* codeTable(std::string_view number) {
    const auto& all = allCodeTables();
    auto it = std::find_if(all.begin(), all.end(),
                           [&](const CodeTable& t) { return t.number == number; });
    return it == all.end() ? nullptr : &*it;
}

// The number is zero-padded to match the stored form, so 15 searches for "0015". The range check
// keeps the result at four digits, which also fits buf.
const CodeTable* codeTable(int number) {
    if (number < 0 || number > 9999) return nullptr;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", number);
    return codeTable(std::string_view(buf));
}

namespace {

// Index of the stored letter: the first of "A".."Z" that the value matches
// (its first character), or -1.
int letterIndex(const CodeTable& t, std::string_view letter) {
    if (letter.empty()) return -1;
    char c = letter.front();
    if (c < 'A' || c > 'Z') return -1;
    int i = c - 'A';
    return i < static_cast<int>(t.texts.size()) ? i : -1;
}

}  // namespace

std::string codeText(const CodeTable& t, std::string_view letter) {
    int i = letterIndex(t, letter);
    if (i < 0) i = 0;
    return t.texts.empty() ? std::string() : std::string(t.texts[static_cast<size_t>(i)]);
}

std::string codeLetter(const CodeTable& t, std::string_view text) {
    for (size_t i = 0; i < t.texts.size(); ++i) {
        if (text.starts_with(t.texts[i])) return std::string(1, static_cast<char>('A' + i));
    }
    return {};
}

std::vector<std::string> codeList(const CodeTable& t, std::string_view letter) {
    std::vector<std::string> list;
    list.push_back(codeText(t, letter));
    // A negative count becomes 0 before the cast, since as a size_t it would turn huge; the outer
    // min keeps the loop inside texts.
    size_t n = std::min(static_cast<size_t>(std::max(t.listCount, 0)), t.texts.size());
    for (size_t i = 0; i < n; ++i) list.emplace_back(t.texts[i]);
    return list;
}

CodeAnswer codeAnswer(const CodeTable& t, std::string_view value, std::string_view mode) {
    QDBT0000();
    CodeAnswer a;
    if (mode == "C") a.text = codeText(t, value);
    else if (mode == "U") a.text = codeLetter(t, value);
    else if (mode == "D") a.list = codeList(t, value);
    return a;
}

// The lookup runs on a function's first call and its pointer is kept. It is dereferenced without a
// test, so a number added to ZQ_CODE_TABLES needs a row in the data too.
#define ZQ_CODE_TABLE(n)                                                     \
    CodeAnswer CTLDT##n(std::string_view value, std::string_view mode) {     \
        static const CodeTable* t = codeTable(std::string_view(#n));         \
        return codeAnswer(*t, value, mode);                                  \
    }
ZQ_CODE_TABLES(ZQ_CODE_TABLE)
#undef ZQ_CODE_TABLE

}  // namespace zq::codes
