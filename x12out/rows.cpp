#include "x12out/rows.hpp"

#include "database/openers.hpp"
#include "database/schema.hpp"

namespace zq::x12out {

std::string trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

std::string substr1(std::string_view s, size_t from, size_t count) {
    if (from == 0) from = 1;
    if (from > s.size()) return {};
    return std::string(s.substr(from - 1, count));
}

Row Row::from(const platform::Table& t) {
    Row r;
    r.found_ = true;
    const auto& fields = t.fields();
    for (size_t i = 0; i < fields.size(); ++i) r.fields_.emplace(fields[i].name, t.str(static_cast<int>(i)));
    return r;
}

std::string Row::str(std::string_view field) const {
    auto it = fields_.find(field);
    return it == fields_.end() ? std::string() : it->second;
}

std::string Row::trim(std::string_view field) const { return trimmed(str(field)); }

std::string Row::sub(std::string_view field, size_t from, size_t count) const {
    return substr1(str(field), from, count);
}

platform::Date Row::date(std::string_view field) const { return platform::Date::fromDTOS(str(field)); }

platform::Decimal Row::num(std::string_view field) const {
    platform::Decimal d;
    if (!platform::Decimal::parse(str(field), d)) return {};
    return d;
}

platform::Table* RowReader::open(std::string_view table, int order) {
    if (shared_) return shared_->open(table, order);
    std::string key = std::string(table) + "/" + std::to_string(order);
    auto it = opened_.find(key);
    if (it != opened_.end()) return areas_.area(it->second);
    areas_.select(0);
    int area = areas_.selected();
    if (!database::openTable(areas_, database::table(table), order)) return nullptr;
    opened_.emplace(key, area);
    return areas_.area(area);
}

bool RowReader::next(platform::Table& t) {
    do {
        t.skip(1);
    } while (!t.eof() && t.deleted());
    return !t.eof();
}

platform::Table* RowReader::position(std::string_view table, int order, std::string_view key) {
    if (key.find_first_not_of(' ') == std::string_view::npos) return nullptr;
    platform::Table* t = open(table, order);
    if (!t || !t->seek(key)) return nullptr;
    while (!t->eof() && t->deleted()) t->skip(1);
    if (t->eof()) return nullptr;
    return t;
}

Row RowReader::seek(std::string_view table, int order, std::string_view key) {
    std::vector<Row> rows = all(table, order, key, 1);
    return rows.empty() ? Row() : std::move(rows.front());
}

std::vector<Row> RowReader::all(std::string_view table, int order, std::string_view key, size_t limit) {
    std::vector<Row> rows;
    platform::Table* t = position(table, order, key);
    if (!t) return rows;
    // The controlling index's key of each row, to stop after the last match.
    platform::Expr keyOf = platform::Expr::compile(t->indexKeyExpr(1), *t);
    for (bool more = true; more && rows.size() < limit; more = next(*t)) {
        if (!std::string_view(keyOf.eval(*t).asString()).starts_with(key)) break;
        rows.push_back(Row::from(*t));
    }
    return rows;
}

size_t RowReader::count(std::string_view table, int order, std::string_view key) {
    size_t n = 0;
    platform::Table* t = position(table, order, key);
    if (!t) return 0;
    platform::Expr keyOf = platform::Expr::compile(t->indexKeyExpr(1), *t);
    for (bool more = true; more; more = next(*t)) {
        if (!std::string_view(keyOf.eval(*t).asString()).starts_with(key)) break;
        ++n;
    }
    return n;
}

}  // namespace zq::x12out
