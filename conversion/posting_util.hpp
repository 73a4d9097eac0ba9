// Helpers shared by the posting's source files (not part of the API).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/definition.hpp"
#include "conversion/posting.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/values.hpp"
#include "platform/text.hpp"

namespace zq::conversion::detail {

using platform::padded;

// The schema row of a table, looked up once (the schema is fixed data).
template <FieldText N>
const database::TableDef& schemaTable() {
    static const database::TableDef& def = database::table(N.text);
    return def;
}

// The width of a field of a schema table.
inline size_t width(std::string_view table, std::string_view field) {
    const database::FieldRow* f = database::table(table).field(field);
    return f ? static_cast<size_t>(f->len) : 0;
}

// The first live row (not marked deleted) at or after the seek of `key` in
// the controlling order while `sameKey` holds, for which `accept` holds.
// Leaves the table on that row; false (EOF or elsewhere) when none.
inline bool findRow(platform::Table& t, std::string_view key, const std::function<bool(platform::Table&)>& sameKey,
                    const std::function<bool(platform::Table&)>& accept = {}) {
    if (!t.seek(key)) return false;
    for (; !t.eof() && sameKey(t); t.skip()) {
        if (t.deleted()) continue;
        if (!accept || accept(t)) return true;
    }
    return false;
}

// findRow on an index over one character field: rows whose field equals
// `value` (compared padded to the field's width).
inline bool findBy(platform::Table& t, std::string_view field, std::string_view value,
                   const std::function<bool(platform::Table&)>& accept = {}) {
    const int fi = t.fieldIndex(field);
    const size_t w = t.fields()[static_cast<size_t>(fi)].len;
    const std::string key = padded(value, w);
    return findRow(t, key, [&](platform::Table& x) { return x.raw(fi) == key; }, accept);
}

// Rows whose key begins with `prefix` (the first field(s) of the index).
inline bool findPrefix(platform::Table& t, std::string_view field, std::string_view prefix,
                       const std::function<bool(platform::Table&)>& accept = {}) {
    const int fi = t.fieldIndex(field);
    return findRow(
        t, prefix, [&](platform::Table& x) { return x.raw(fi).substr(0, prefix.size()) == prefix; }, accept);
}

// Whether `value` fits numeric field `field` of schema table `table`.
inline bool fitsField(std::string_view table, std::string_view field, const platform::Decimal& value) {
    const database::FieldRow* f = database::table(table).field(field);
    bool fits = true;
    (void)value.str(f->len, f->dec, &fits);
    return fits;
}

inline std::string idDigits(int n, int digits) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return s;
}

// An amount text: blanks, a leading "$" and thousands commas allowed.
inline bool parseAmount(std::string_view text, platform::Decimal& out) {
    std::string_view t = platform::trimBlanks(text);
    if (!t.empty() && t[0] == '$') t.remove_prefix(1);
    std::string clean;
    if (t.find(',') != std::string_view::npos) {
        for (char c : t)
            if (c != ',') clean += c;
        t = clean;
    }
    if (t.empty()) {
        out = platform::Decimal(0, 2);
        return true;
    }
    return platform::Decimal::parse(t, out);
}

// QDB02D / QDB02I of a new contract by the carrier mode: test/production
// letter and transmission format letter. A referring source's contract knows
// no 278 letter (`with278` false).
inline std::pair<const char*, const char*> contractModeLetters(CarrierMode m, bool with278) {
    switch (m) {
        case CarrierMode::Add1500Image: return {"I", "D"};
        case CarrierMode::AddNsf: return {"I", "E"};
        case CarrierMode::AddX12:
        case CarrierMode::AddX12_837: return {"I", "F"};
        case CarrierMode::AddX12_278:
            if (with278) return {"I", "G"};
            return {"A", "A"};
        default: return {"A", "A"};
    }
}

}  // namespace zq::conversion::detail
