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

std::shared_ptr<const RowLayout> RowLayout::of(const platform::Table& t) {
    auto layout = std::make_shared<RowLayout>();
    size_t offset = 0;
    for (const platform::FieldDef& f : t.fields()) {
        layout->fields.emplace(f.name, Field{offset, static_cast<size_t>(f.len), f.type});
        offset += static_cast<size_t>(f.len);
    }
    return layout;
}

Row Row::from(const platform::Table& t) { return from(t, RowLayout::of(t)); }

Row Row::from(const platform::Table& t, std::shared_ptr<const RowLayout> layout) {
    Row r;
    const size_t n = t.fields().size();
    for (size_t i = 0; i < n; ++i) {
        if (t.fields()[i].type == 'I') r.bytes_ += t.str(static_cast<int>(i));
        else r.bytes_ += t.raw(static_cast<int>(i));
    }
    r.layout_ = std::move(layout);
    return r;
}

std::string_view Row::view(std::string_view field) const {
    if (!layout_) return {};
    auto it = layout_->fields.find(std::string(field));
    if (it == layout_->fields.end() || it->second.offset + it->second.len > bytes_.size()) return {};
    return std::string_view(bytes_).substr(it->second.offset, it->second.len);
}

std::string Row::trim(std::string_view field) const { return trimmed(view(field)); }

std::string Row::sub(std::string_view field, size_t from, size_t count) const {
    return substr1(view(field), from, count);
}

platform::Date Row::date(std::string_view field) const { return platform::Date::fromDTOS(view(field)); }

platform::Decimal Row::num(std::string_view field) const {
    platform::Decimal d;
    if (!platform::Decimal::parse(view(field), d)) return {};
    return d;
}

RowReader::~RowReader() {
    if (areas_) areas_->closeAll();
}

RowReader::Opened* RowReader::open(std::string_view table, int order) {
    if (shared_) return shared_->open(table, order);
    std::string key = std::string(table) + "/" + std::to_string(order);
    auto it = opened_.find(key);
    if (it != opened_.end()) return it->second.table ? &it->second : nullptr;
    if (!areas_) areas_ = std::make_unique<platform::WorkAreas>(s_);
    areas_->select(0);
    Opened o;
    o.area = areas_->selected();
    if (database::openTable(*areas_, database::table(table), order)) {
        o.table = areas_->area(o.area);
        o.layout = RowLayout::of(*o.table);
        o.keyOf = platform::Expr::compile(o.table->indexKeyExpr(1), *o.table);
    }
    // A table that could not be opened stays unopened for this reader.
    auto& slot = opened_.emplace(key, std::move(o)).first->second;
    return slot.table ? &slot : nullptr;
}

bool RowReader::next(platform::Table& t) {
    do {
        t.skip(1);
    } while (!t.eof() && t.deleted());
    return !t.eof();
}

platform::Table* RowReader::position(std::string_view table, int order, std::string_view key) {
    if (key.find_first_not_of(' ') == std::string_view::npos) return nullptr;
    Opened* o = open(table, order);
    if (!o || !o->table->seek(key)) return nullptr;
    platform::Table* t = o->table;
    while (!t->eof() && t->deleted()) t->skip(1);
    if (t->eof()) return nullptr;
    return t;
}

std::vector<Row> RowReader::read(std::string_view table, int order, std::string_view key, size_t limit) {
    std::vector<Row> rows;
    if (key.find_first_not_of(' ') == std::string_view::npos) return rows;
    Opened* o = open(table, order);
    if (!o || !o->table->seek(key)) return rows;
    platform::Table& t = *o->table;
    while (!t.eof() && t.deleted()) t.skip(1);
    for (bool more = !t.eof(); more && rows.size() < limit; more = next(t)) {
        if (!std::string_view(o->keyOf.eval(t).asString()).starts_with(key)) break;
        rows.push_back(Row::from(t, o->layout));
    }
    return rows;
}

std::vector<Row> RowReader::all(std::string_view table, int order, std::string_view key, size_t limit) {
    if (shared_) return shared_->all(table, order, key, limit);
    if (!remember_) return read(table, order, key, limit);
    std::string id;
    id.reserve(table.size() + key.size() + 24);
    id.append(table).push_back('/');
    id += std::to_string(order);
    id.push_back('\x01');
    id.append(key);
    id.push_back('\x01');
    id += std::to_string(limit);
    auto it = cache_.find(id);
    if (it != cache_.end()) return it->second;
    std::vector<Row> rows = read(table, order, key, limit);
    cache_.emplace(std::move(id), rows);
    return rows;
}

Row RowReader::seek(std::string_view table, int order, std::string_view key) {
    std::vector<Row> rows = all(table, order, key, 1);
    return rows.empty() ? Row() : std::move(rows.front());
}

size_t RowReader::count(std::string_view table, int order, std::string_view key) {
    if (shared_) return shared_->count(table, order, key);
    if (remember_) return all(table, order, key).size();
    size_t n = 0;
    if (key.find_first_not_of(' ') == std::string_view::npos) return 0;
    Opened* o = open(table, order);
    if (!o || !o->table->seek(key)) return 0;
    platform::Table& t = *o->table;
    while (!t.eof() && t.deleted()) t.skip(1);
    for (bool more = !t.eof(); more; more = next(t)) {
        if (!std::string_view(o->keyOf.eval(t).asString()).starts_with(key)) break;
        ++n;
    }
    return n;
}

void RowReader::remember(bool on) {
    if (shared_) return shared_->remember(on);
    remember_ = on;
    if (!on) cache_.clear();
}

void RowReader::forget() {
    if (shared_) return shared_->forget();
    cache_.clear();
}

}  // namespace zq::x12out
