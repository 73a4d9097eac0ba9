#include "x12out/rows.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

std::shared_ptr<const RowLayout> RowLayout::of(const platform::Table& t) {
    auto layout = std::make_shared<RowLayout>();
    size_t offset = 0;
    for (const platform::FieldDef& f : t.fields()) {
        layout->fields.emplace(f.name, Field{offset, static_cast<size_t>(f.len), f.type});
        offset += static_cast<size_t>(f.len);
    }
    const auto& fields = t.fields();
    layout->recordLen = offset;
    // Fields of the stored types, one after the other in the record: a row
    // is copied in one piece.
    layout->contiguous = !fields.empty();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].type == 'I' ||
            t.raw(static_cast<int>(i)).data() - t.raw(0).data() !=
                static_cast<std::ptrdiff_t>(layout->fields.find(fields[i].name)->second.offset))
            layout->contiguous = false;
    }
    bool stemmed = !fields.empty();
    const std::string stem = fields.empty() ? std::string() : fields.front().name.substr(0, 5);
    for (const platform::FieldDef& f : fields)
        if (f.name.size() != 6 || f.name.compare(0, 5, stem) != 0 || f.name[5] < 'A' || f.name[5] > 'Z') stemmed = false;
    if (stemmed) {
        layout->stem = stem;
        for (const auto& [name, field] : layout->fields)
            layout->byLetter[static_cast<size_t>(name[5] - 'A')] = &field;
    }
    return layout;
}

Row Row::from(const platform::Table& t) { return from(t, RowLayout::of(t)); }

std::string recordBytes(const platform::Table& t) {
    std::string bytes;
    const size_t n = t.fields().size();
    for (size_t i = 0; i < n; ++i) {
        if (t.fields()[i].type == 'I') bytes += t.str(static_cast<int>(i));
        else bytes += t.raw(static_cast<int>(i));
    }
    return bytes;
}

namespace {

std::string bytesOf(const platform::Table& t, const RowLayout& layout) {
    if (layout.contiguous) return std::string(t.raw(0).data(), layout.recordLen);
    return recordBytes(t);
}

}  // namespace

namespace {

// A row's own copy: its layout and bytes in one allocation, sized to the
// record (in steps) so that remembered rows stay small.
template <size_t N>
struct OwnRow {
    std::shared_ptr<const RowLayout> layout;
    char bytes[N];
};

template <size_t N>
Row ownCopy(const char* data, size_t size, std::shared_ptr<const RowLayout>&& layout) {
    auto own = std::make_shared<OwnRow<N>>();
    if (size != 0) std::memcpy(own->bytes, data, size);
    own->layout = std::move(layout);
    Row r = Row::borrowed(own->layout.get(), own->bytes, size);
    return Row::owned(std::move(r), std::move(own));
}

}  // namespace

Row Row::owned(Row borrowed, std::shared_ptr<const void> owner) {
    borrowed.owner_ = std::move(owner);
    return borrowed;
}

Row Row::from(const platform::Table& t, std::shared_ptr<const RowLayout> layout) {
    const size_t n = layout->recordLen;
    if (layout->contiguous) {
        const char* data = n != 0 ? t.raw(0).data() : nullptr;
        if (n <= 64) return ownCopy<64>(data, n, std::move(layout));
        if (n <= 128) return ownCopy<128>(data, n, std::move(layout));
        if (n <= 192) return ownCopy<192>(data, n, std::move(layout));
        if (n <= 256) return ownCopy<256>(data, n, std::move(layout));
        if (n <= 384) return ownCopy<384>(data, n, std::move(layout));
        if (n <= 512) return ownCopy<512>(data, n, std::move(layout));
    }
    struct Own {
        std::shared_ptr<const RowLayout> layout;
        std::string bytes;
    };
    auto own = std::make_shared<Own>(Own{layout, bytesOf(t, *layout)});
    Row r = borrowed(own->layout.get(), own->bytes.data(), own->bytes.size());
    r.owner_ = std::move(own);
    return r;
}

Row Row::borrowed(const RowLayout* layout, const char* bytes, size_t size) {
    Row r;
    r.layout_ = layout;
    r.bytes_ = bytes;
    r.size_ = size;
    return r;
}

std::string Row::trim(std::string_view field) const {
    // Fields are blank-padded: the trailing blanks are passed over eight
    // at a time.
    const std::string_view v = view(field);
    const char* b = v.data();
    const char* e = b + v.size();
    constexpr uint64_t kBlanks = 0x2020202020202020ULL;
    while (e - b >= 8) {
        uint64_t w;
        std::memcpy(&w, e - 8, 8);
        if (w != kBlanks) break;
        e -= 8;
    }
    while (e > b && e[-1] == ' ') --e;
    while (b < e && *b == ' ') ++b;
    return std::string(b, static_cast<size_t>(e - b));
}

std::string Row::sub(std::string_view field, size_t from, size_t count) const {
    return substr1(view(field), from, count);
}

platform::Date Row::date(std::string_view field) const { return platform::Date::fromDTOS(view(field)); }

platform::Decimal Row::num(std::string_view field) const {
    platform::Decimal d;
    if (!platform::Decimal::parse(view(field), d)) return {};
    return d;
}

struct RowReader::Opened {
    int area = 0;
    platform::Table* table = nullptr;
    std::shared_ptr<const RowLayout> layout;
    platform::Expr keyOf;   // the controlling index's key of a row
    // A key made of character fields joined by "+": their positions (the
    // key is their bytes, compared without evaluating the expression).
    std::vector<int> keyFields;
    bool keyStarts(platform::Table& t, std::string_view key) const {
        if (keyFields.empty()) return std::string_view(keyOf.eval(t).asString()).starts_with(key);
        for (int f : keyFields) {
            if (key.empty()) return true;
            const std::string_view part = t.raw(f);
            const size_t n = std::min(part.size(), key.size());
            if (part.compare(0, n, key.substr(0, n)) != 0) return false;
            key.remove_prefix(n);
        }
        return key.empty();
    }
    // Whether the table held no record when the remembered rows of
    // generation `emptyGeneration` began (then no query of it finds one).
    bool empty = false;
    uint64_t emptyGeneration = 0;
};

namespace {

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};

// A query and its rows, looked up without building a key text.
struct Query {
    const void* table = nullptr;   // the opened table and order
    int order = 0;
    std::string key;
    size_t limit = 0;
};
struct QueryView {
    const void* table = nullptr;
    int order = 0;
    std::string_view key;
    size_t limit = 0;
};
QueryView viewOf(const Query& q) { return {q.table, q.order, q.key, q.limit}; }
QueryView viewOf(const QueryView& q) { return q; }
struct QueryHash {
    using is_transparent = void;
    // Keys are short texts: mixed eight bytes at a time, which costs far
    // less than the library's string hash on every look-up.
    static uint64_t keyHash(std::string_view key) {
        uint64_t h = 0x9E3779B97F4A7C15ULL ^ key.size();
        size_t i = 0;
        for (; i + 8 <= key.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, key.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
        }
        if (i < key.size()) {
            uint64_t w = 0;
            std::memcpy(&w, key.data() + i, key.size() - i);
            h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
            h ^= h >> 32;
        }
        return h;
    }
    size_t operator()(const QueryView& q) const {
        size_t h = static_cast<size_t>(keyHash(q.key));
        h ^= std::hash<const void*>{}(q.table) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        uint64_t m = h ^ (static_cast<size_t>(q.order) * 131 + q.limit);
        // Every bit stirred into the low ones, which pick the slot: keys
        // that differ in their last characters only (ids in sequence)
        // would otherwise crowd together.
        m ^= m >> 33;
        m *= 0xFF51AFD7ED558CCDULL;
        m ^= m >> 33;
        m *= 0xC4CEB9FE1A85EC53ULL;
        m ^= m >> 33;
        return static_cast<size_t>(m);
    }
    size_t operator()(const Query& q) const { return (*this)(viewOf(q)); }
};
struct QueryEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        QueryView x = viewOf(a), y = viewOf(b);
        return x.order == y.order && x.limit == y.limit && x.key == y.key && x.table == y.table;
    }
};

}  // namespace

struct RowReader::State {
    explicit State(platform::Session& s) : areas(s) {}
    platform::WorkAreas areas;
    // The tables opened, by name and order.
    std::unordered_map<std::string, std::array<std::unique_ptr<Opened>, 8>, NameHash, std::equal_to<>> opened;
    bool remember = false;
    uint64_t generation = 1;   // counts the times the remembered rows went
    // The remembered queries: open addressing over a table of a power of
    // two slots, half full at most. A slot belongs to the generation that
    // filled it; forget() starts a new generation, so the old slots count
    // as free without a pass over them (their rows go when the slot is
    // taken again). A slot is never emptied within its generation, and
    // rows stay where their vector put them when the table grows, so a
    // span handed out stays valid until forget().
    struct Slot {
        uint64_t generation = 0;
        size_t hash = 0;
        Query query;
        std::vector<Row> rows;
    };
    std::vector<Slot> slots = std::vector<Slot>(4096);
    size_t live = 0;
    Slot* find(const QueryView& q, size_t hash) {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.generation != generation) return nullptr;
            if (slot.hash == hash && QueryEq{}(slot.query, q)) return &slot;
        }
    }
    Slot& insert(Query&& q, size_t hash, std::vector<Row>&& rows) {
        if ((live + 1) * 2 > slots.size()) grow();
        const size_t mask = slots.size() - 1;
        size_t i = hash & mask;
        while (slots[i].generation == generation) i = (i + 1) & mask;
        Slot& slot = slots[i];
        slot.generation = generation;
        slot.hash = hash;
        slot.query = std::move(q);
        slot.rows = std::move(rows);
        ++live;
        return slot;
    }
    void grow() {
        std::vector<Slot> old = std::exchange(slots, std::vector<Slot>(slots.size() * 2));
        const size_t mask = slots.size() - 1;
        for (Slot& slot : old) {
            if (slot.generation != generation) continue;
            size_t i = slot.hash & mask;
            while (slots[i].generation == generation) i = (i + 1) & mask;
            slots[i] = std::move(slot);
        }
    }
    // A new generation; `release` also lets go of the old slots' rows.
    void clear(bool release) {
        ++generation;
        live = 0;
        if (release) slots = std::vector<Slot>(4096);
    }
    // Tables asked for by short names (the base tables' "qdbnnn"), found
    // by the name's bytes packed in a word.
    struct RecentTable {
        uint64_t name = 0;
        int order = -1;
        Opened* opened = nullptr;
    };
    std::array<RecentTable, 64> recentTables{};
    // The rows of the last few queries that were not remembered.
    std::array<std::vector<Row>, 8> recent;
    size_t next = 0;
};

RowReader::State& RowReader::makeState() {
    state_ = std::make_unique<State>(s_);
    return *state_;
}

RowReader::RowReader(platform::Session& s, RowReader* shared) : s_(s), shared_(shared) {}

RowReader::~RowReader() {
    if (state_) state_->areas.closeAll();
}

RowReader::Opened* RowReader::open(std::string_view table, int order) {
    if (shared_) return shared_->open(table, order);
    if (order < 0 || order >= 8) return nullptr;
    if (table.empty() || table.size() > 8) return openByName(table, order);
    State& st = state();
    uint64_t packed = 0;
    if (table.size() == 6) {
        // The base tables' names ("qdbnnn"): copied in fixed pieces.
        std::memcpy(&packed, table.data(), 4);
        std::memcpy(reinterpret_cast<char*>(&packed) + 4, table.data() + 4, 2);
    } else {
        std::memcpy(&packed, table.data(), table.size());
    }
    uint64_t mixed = packed ^ static_cast<uint64_t>(order);
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    // Open addressing: a name keeps its place once it has one.
    const size_t n = st.recentTables.size();
    for (size_t i = 0, slot = static_cast<size_t>(mixed) % n; i < n; ++i, slot = (slot + 1) % n) {
        State::RecentTable& recent = st.recentTables[slot];
        if (recent.order < 0) {
            Opened* o = openByName(table, order);
            recent = {packed, order, o};
            return o;
        }
        if (recent.name == packed && recent.order == order) return recent.opened;
    }
    return openByName(table, order);
}

RowReader::Opened* RowReader::openByName(std::string_view table, int order) {
    State& st = state();
    auto it = st.opened.find(table);
    if (it == st.opened.end()) it = st.opened.emplace(std::string(table), std::array<std::unique_ptr<Opened>, 8>{}).first;
    std::unique_ptr<Opened>& slot = it->second[static_cast<size_t>(order)];
    if (slot) return slot->table ? slot.get() : nullptr;
    st.areas.select(0);
    slot = std::make_unique<Opened>();
    Opened& o = *slot;
    o.area = st.areas.selected();
    if (database::openTable(st.areas, database::table(table), order)) {
        o.table = st.areas.area(o.area);
        o.layout = RowLayout::of(*o.table);
        o.keyOf = platform::Expr::compile(o.table->indexKeyExpr(1), *o.table);
        const std::string expr = o.table->indexKeyExpr(1);
        for (size_t from = 0;;) {
            const size_t plus = expr.find('+', from);
            const std::string name = platform::upperAscii(
                trimmed(std::string_view(expr).substr(from, plus == std::string::npos ? std::string::npos : plus - from)));
            const int f = o.table->fieldIndex(name);
            if (f < 0 || o.table->fields()[static_cast<size_t>(f)].type != 'C') {
                o.keyFields.clear();
                break;
            }
            o.keyFields.push_back(f);
            if (plus == std::string::npos) break;
            from = plus + 1;
        }
    }
    // A table that could not be opened stays unopened for this reader.
    return o.table ? &o : nullptr;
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
    if (limit == 0) return rows;
    rows.reserve(std::min<size_t>(limit, 4));
    // No step past the last row wanted: a seek for one row reads one.
    for (bool more = !t.eof(); more; more = next(t)) {
        if (!o->keyStarts(t, key)) break;
        rows.push_back(Row::from(t, o->layout));
        if (rows.size() >= limit) break;
    }
    return rows;
}

RowSpan RowReader::rows(std::string_view table, int order, std::string_view key, size_t limit) {
    if (shared_) return shared_->rows(table, order, key, limit);
    if (key.find_first_not_of(' ') == std::string_view::npos) return {};
    State& st = state();
    Opened* o = open(table, order);
    if (!o) return {};
    if (!st.remember) {
        std::vector<Row>& out = st.recent[st.next++ % st.recent.size()];
        out = read(table, order, key, limit);
        return out;
    }
    // A table without records (many of the optional ones) is asked once
    // per generation; no query of it is sought or remembered.
    if (o->emptyGeneration != st.generation) {
        o->empty = o->table->recCount() == 0;
        o->emptyGeneration = st.generation;
    }
    if (o->empty) return {};
    const QueryView query{o, order, key, limit};
    const size_t hash = QueryHash{}(query);
    if (State::Slot* slot = st.find(query, hash)) return slot->rows;
    return st.insert(Query{o, order, std::string(key), limit}, hash, read(table, order, key, limit)).rows;
}

std::vector<Row> RowReader::all(std::string_view table, int order, std::string_view key, size_t limit) {
    RowSpan found = rows(table, order, key, limit);
    return std::vector<Row>(found.begin(), found.end());
}

Row RowReader::seek(std::string_view table, int order, std::string_view key) {
    RowSpan found = rows(table, order, key, 1);
    return found.empty() ? Row() : found.front();
}

size_t RowReader::count(std::string_view table, int order, std::string_view key) {
    if (shared_) return shared_->count(table, order, key);
    if (state().remember) return rows(table, order, key).size();
    size_t n = 0;
    if (key.find_first_not_of(' ') == std::string_view::npos) return 0;
    Opened* o = open(table, order);
    if (!o || !o->table->seek(key)) return 0;
    platform::Table& t = *o->table;
    while (!t.eof() && t.deleted()) t.skip(1);
    for (bool more = !t.eof(); more; more = next(t)) {
        if (!o->keyStarts(t, key)) break;
        ++n;
    }
    return n;
}

void RowReader::remember(bool on) {
    if (shared_) return shared_->remember(on);
    State& st = state();
    st.remember = on;
    st.clear(!on);
}

void RowReader::forget() {
    if (shared_) return shared_->forget();
    if (state_) {
        // A table that grew large for one claim of many lines is let go.
        state_->clear(state_->slots.size() > 16384);
    }
}

size_t RowReader::remembered() const {
    if (shared_) return shared_->remembered();
    return state_ ? state_->live : 0;
}

std::string idAt(const Row& row, std::string_view field, size_t from) {
    std::string id = trimmed(row.sub(field, from, 8));
    return id.size() == 8 ? id : std::string();
}

}  // namespace zq::x12out
