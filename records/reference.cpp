/*
 * Reads and maintains reference rows whose ids are a two-letter prefix plus a six-digit number,
 * and builds ready-made unit tables from a fixed list. Functions that touch the database open
 * their table anew through Own and return an empty or failure result when it does not open.
 * addSentinel creates a row holding only its id, under a file lock; saveFields then finds that row
 * again and fills it under a row lock. Two kinds of row share a table and differ by prefix: qdb600
 * has WM tables and TC components, qdb630 has XP panels and XC members, with each child row
 * storing its parent's id.
 */
#include "records/reference.hpp"

#include "database/ids.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

namespace zq::records {

using platform::Decimal;
using platform::padded;
using platform::rtrimmed;
using platform::Table;

namespace {

// Holds one table open for the length of a call. t points into areas, so it must not outlive the
// Own; it stays null when the table cannot be opened, which callers test before use.
struct Own {
    platform::WorkAreas areas;
    Table* t = nullptr;
    const database::TableDef* def = nullptr;
    Own(platform::Session& s, std::string_view name, int order) : areas(s) {
        def = &database::table(name);
        areas.select(1);
        if (database::openTable(areas, *def, order)) t = &areas.current();
    }
    // Goes by position: the schema must list the id first and the name second for the functions
    // that take a table name.
    const char* idField() const { return def->fields[0].name; }
    const char* nameField() const { return def->fields[1].name; }
};

// Finds the first undeleted row whose field starts with key, stepping over deleted rows with the
// same key. The open order must be the one on that field. Only key.size() characters are compared,
// so callers pad ids to 8; an unpadded "WM00004" would also match "WM000041".
bool seekExact(Table& t, const std::string& key, std::string_view field) {
    for (bool found = t.seek(key); found && !t.eof(); t.skip()) {
        if (t.str(field).compare(0, key.size(), key) != 0) return false;
        if (!t.deleted()) return true;
    }
    return false;
}

std::vector<RefRow> prefixed(platform::Session& s, std::string_view table, std::string_view prefix) {
    std::vector<RefRow> out;
    Own o(s, table, 1);
    if (!o.t) return out;
    const std::string first = std::string(prefix) + "000001";
    const std::string last = std::string(prefix) + "999998";
    // The seek result is ignored because the first number need not exist; reading starts where the
    // seek lands. Stopping after 999998 keeps the prefix's 999999 sentinel out of the list.
    for (o.t->seek(first, true); !o.t->eof(); o.t->skip()) {
        const std::string id = o.t->str(o.idField());
        if (id > last) break;
        if (!o.t->deleted()) out.push_back({rtrimmed(id), o.t->trim(o.nameField())});
    }
    return out;
}

}  // namespace

std::string addNumbered(platform::Session& s, std::string_view table, std::string_view prefix) {
    Own o(s, table, 1);
    if (!o.t) return {};
    const std::string id = database::appendNewId(s, *o.t, *o.def, prefix, 6);
    if (!id.empty()) {
        // An empty id means no row was added, so there is nothing to commit or unlock.
        o.t->commit();
        o.t->unlock();
    }
    return id;
}

// Numbers a new row from the one just before the prefix's 999999 row, which is created on first
// use and stays last in id order. With "WM000041" before "WM999999" the new id is "WM000042"; with
// no earlier row it is "WM000001". Returns an empty id when the lock or an append fails.
std::string addSentinel(platform::Session& s, std::string_view table, std::string_view prefix) {
    Own o(s, table, 1);
    if (!o.t) return {};
    Table& t = *o.t;
    // The lock covers the whole file from reading the last number to committing the new row;
    // otherwise two sessions could take the same number.
    if (!database::retryBriefly([&] { return t.flock(); })) {
        s.netErr = true;
        return {};
    }
    const std::string sentinel = std::string(prefix) + "999999";
    uint64_t next = 1;
    if (!t.seek(sentinel)) {
        if (!t.append()) {
            t.unlock();
            return {};
        }
        t.put(o.idField(), sentinel);
        t.commit();
    } else {
        t.skip(-1);
        if (!t.bof()) {
            const std::string before = t.str(o.idField());
            // A row of another prefix before the sentinel (the prefix's own
            // rows were all removed) starts the count again, never from a
            // number of the other kind.
            const std::string digits = before.substr(prefix.size(), 6);
            // In qdb600 the row before "WM999999" may be "TC999999"; without the prefix test its
            // digits would give 1000000 and end in the error below.
            if (before.compare(0, prefix.size(), prefix) == 0 && platform::allDigits(digits))
                next = std::stoull(digits) + 1;
        }
    }
    // The range test comes first, so no row is appended once the numbers run out, and the file is
    // unlocked before the throw.
    if (next > 999998 || !t.append()) {
        t.unlock();
        if (next > 999998) throw platform::Error(std::string(table) + ": no free id after " + std::string(prefix) + "999998");
        return {};
    }
    const std::string id = database::formatId(prefix, next, 6);
    t.put(o.idField(), id);
    t.commit();
    t.unlock();
    return id;
}

std::vector<RefRow> unitTables(platform::Session& s) { return prefixed(s, "qdb600", "WM"); }
std::vector<RefRow> panels(platform::Session& s) { return prefixed(s, "qdb630", "XP"); }

// Order 3 groups the rows by QDB60F, the owning table's id, so the loop can stop at the first row
// with another value.
std::vector<RefRow> components(platform::Session& s, std::string_view tableId) {
    std::vector<RefRow> out;
    Own o(s, "qdb600", 3);
    if (!o.t) return out;
    const std::string key = padded(tableId, 8);
    for (bool f = o.t->seek(key); f && !o.t->eof(); o.t->skip()) {
        if (o.t->str("QDB60F") != key) break;
        if (!o.t->deleted()) out.push_back({o.t->trim("QDB60A"), o.t->trim("QDB60B")});
    }
    return out;
}

std::vector<RefRow> rows(platform::Session& s, std::string_view table) {
    std::vector<RefRow> out;
    Own o(s, table, 1);
    if (!o.t) return out;
    // No range is applied here, so 999999 sentinel rows are listed too, unlike in prefixed.
    for (o.t->goTop(); !o.t->eof(); o.t->skip())
        if (!o.t->deleted()) out.push_back({o.t->trim(o.idField()), o.t->trim(o.nameField())});
    return out;
}

std::string componentName(platform::Session& s, std::string_view id) {
    if (rtrimmed(id).empty()) return {};
    Own o(s, "qdb600", 1);
    if (!o.t || !seekExact(*o.t, padded(id, 8), "QDB60A")) return {};
    return o.t->trim("QDB60B");
}

// c is left untouched when the result is false.
bool readComponent(platform::Session& s, std::string_view id, Component& c) {
    Own o(s, "qdb600", 1);
    if (!o.t || rtrimmed(id).empty() || !seekExact(*o.t, padded(id, 8), "QDB60A")) return false;
    c.id = o.t->trim("QDB60A");
    c.name = o.t->trim("QDB60B");
    c.kind = o.t->trim("QDB60C");
    c.value = o.t->num("QDB60D");
    c.relative = o.t->trim("QDB60E");
    c.table = o.t->trim("QDB60F");
    return true;
}

// The new component starts with kind "A" and value 1, and its name is left for a later save.
std::string addComponent(platform::Session& s, std::string_view tableId) {
    const std::string id = addSentinel(s, "qdb600", "TC");
    if (id.empty()) return id;
    if (saveFields(s, "qdb600", id, {{"QDB60C", "A", {}}, {"QDB60D", "", Decimal(1, 0)}, {"QDB60F", std::string(tableId), {}}}) !=
        Saved::Done)
        return {};
    return id;
}

// Locked also covers a table that could not be opened. A blank id is NotFound without a seek.
Saved saveFields(platform::Session& s, std::string_view table, std::string_view id,
                 const std::vector<FieldValue>& values) {
    Own o(s, table, 1);
    if (!o.t) return Saved::Locked;
    if (rtrimmed(id).empty() || !seekExact(*o.t, padded(id, 8), o.idField())) return Saved::NotFound;
    if (!database::retryBriefly([&] { return o.t->rlock(); })) {
        s.netErr = true;
        return Saved::Locked;
    }
    for (const FieldValue& v : values) {
        const database::FieldRow* f = o.def->field(v.field);
        if (!f) throw platform::Error(std::string(table) + ": no field " + v.field);
        // The schema type decides which half of a FieldValue is used: number for 'N' fields,
        // otherwise text padded to the field's width.
        if (f->type == 'N')
            o.t->put(v.field, v.number);
        else
            o.t->put(v.field, padded(v.text, static_cast<size_t>(f->len)));
    }
    o.t->commit();
    o.t->unlock();
    return Saved::Done;
}

// Values come back as text in the order of fields, numeric ones through str(). out is cleared only
// once the row is found.
bool readFields(platform::Session& s, std::string_view table, std::string_view id,
                const std::vector<std::string>& fields, std::vector<std::string>& out) {
    Own o(s, table, 1);
    if (!o.t || rtrimmed(id).empty() || !seekExact(*o.t, padded(id, 8), o.idField())) return false;
    out.clear();
    for (const std::string& f : fields) {
        const database::FieldRow* r = o.def->field(f);
        out.push_back(r && r->type == 'N' ? o.t->num(f).str() : o.t->trim(f));
    }
    return true;
}

// Each component gives its name, how many of it make one of the related unit, and that unit's
// index in the same list, -1 for the base. In the time table "day" is 7 of index 3, the week, and
// "hour" is 24 of index 6, that day.
const std::vector<StandardTable>& standardTables() {
    // Each component relates to the one before it unless the row names another.
    static const std::vector<StandardTable> tables = {
        {"Apothecaries' Fluid Measurement", "Apothecaries' Fluid Measurement",
         {{"pint", 1, -1}, {"fluid ounce", 16, 0}, {"fluid drams", 8, 1}, {"minim", 60, 2}}},
        {"Apothecaries' Weight Measurement", "Apothecaries' Weight Measurement",
         {{"pound", 1, -1}, {"ounce", 12, 0}, {"dram", 8, 1}, {"scruple", 3, 2}}},
        {"Basic Time Measurement", "Time Measurement",
         {{"century", 1, -1}, {"year", 100, 0}, {"month", 12, 1}, {"week", 52, 1}, {"day(leap year)", 366, 1},
          {"day(common year)", 365, 1}, {"day", 7, 3}, {"hour", 24, 6}, {"minute", 60, 7}, {"second", 60, 8}}},
        {"Imperial Linear Measurement", "Imperial Linear Measurement",
         {{"mile", 1, -1}, {"yard", 1760, 0}, {"foot", 5280, 0}, {"foot", 3, 1}, {"inch", 12, 3}}},
        {"Metric Linear Measurement", "Metric Linear Measurement",
         {{"myriameter", 1, -1}, {"kilometer", 10, 0}, {"hectometer", 10, 1}, {"decameter", 10, 2}, {"meter", 10, 3},
          {"decimeter", 10, 4}, {"centimeter", 10, 5}, {"millimeter", 10, 6}}},
        {"Imperial Liquid Measurement", "Imperial Liquid Measurement",
         {{"gallon", 1, -1}, {"quart", 4, 0}, {"pint", 2, 1}, {"gill", 4, 2}, {"fluid ounce", 4, 3}}},
        {"Metric Weights Measurement", "Metric Weight Measurement",
         {{"ton", 1, -1}, {"quintal", 10, 0}, {"myriagarm", 10, 1}, {"kilogram", 10, 2}, {"hectogram", 10, 3},
          {"decagram", 10, 4}, {"gram", 10, 5}, {"decigram", 10, 6}, {"centigram", 10, 7}, {"milligram", 10, 8}}},
    };
    return tables;
}

// Writes the WM row first because the components store its id. An n past the end of the list
// throws from at().
std::string generateStandardTable(platform::Session& s, size_t n) {
    const StandardTable& st = standardTables().at(n);
    const std::string tableId = addSentinel(s, "qdb600", "WM");
    if (tableId.empty()) return {};
    if (saveFields(s, "qdb600", tableId, {{"QDB60B", st.name, {}}, {"QDB60C", "A", {}}}) != Saved::Done) return {};
    std::vector<std::string> ids;
    for (const StandardComponent& c : st.components) {
        const std::string id = addSentinel(s, "qdb600", "TC");
        if (id.empty()) return {};
        // ids runs parallel to st.components, so relativeTo may only point to an earlier entry.
        // For the imperial "inch", ids[3] is the second "foot" row, the one counted from the yard.
        ids.push_back(id);
        const bool base = c.relativeTo < 0;
        if (saveFields(s, "qdb600", id,
                       {{"QDB60B", c.name, {}},
                        {"QDB60C", base ? "A" : "B", {}},
                        {"QDB60D", "", Decimal(c.value, 0)},
                        {"QDB60E", base ? std::string() : ids[static_cast<size_t>(c.relativeTo)], {}},
                        {"QDB60F", tableId, {}}}) != Saved::Done)
            return {};
    }
    return tableId;
}

std::vector<Member> members(platform::Session& s, std::string_view panelId) {
    std::vector<Member> out;
    Own o(s, "qdb630", 3);
    // A separate Own, so looking up a test does not move the loop's place in the panel's rows. If
    // qdb620 does not open, members are still listed, as "not on file".
    Own tests(s, "qdb620", 1);
    if (!o.t) return out;
    const std::string key = padded(panelId, 8);
    for (bool f = o.t->seek(key); f && !o.t->eof(); o.t->skip()) {
        if (o.t->str("QDB63D") != key) break;
        if (o.t->deleted()) continue;
        Member m{o.t->trim("QDB63A"), o.t->trim("QDB63C"), {}};
        if (tests.t && !m.test.empty() && seekExact(*tests.t, padded(m.test, 8), "QDB62A"))
            m.row = padded(m.test, 8) + "  " + tests.t->trim("QDB62B");
        else
            m.row = m.test + " not on file";
        out.push_back(m);
    }
    return out;
}

std::string addMember(platform::Session& s, std::string_view panelId, std::string_view testId) {
    const std::string id = addSentinel(s, "qdb630", "XC");
    if (id.empty()) return id;
    if (saveFields(s, "qdb630", id, {{"QDB63C", std::string(testId), {}}, {"QDB63D", std::string(panelId), {}}}) !=
        Saved::Done)
        return {};
    return id;
}

// The row is only marked deleted, which is why the readers here test deleted(). Locked and
// NotFound mean nothing was changed.
Saved removeRow(platform::Session& s, std::string_view table, std::string_view id) {
    Own o(s, table, 1);
    if (!o.t) return Saved::Locked;
    if (!seekExact(*o.t, padded(id, 8), o.idField())) return Saved::NotFound;
    if (!database::retryBriefly([&] { return o.t->rlock(); })) {
        s.netErr = true;
        return Saved::Locked;
    }
    o.t->del();
    o.t->commit();
    o.t->unlock();
    return Saved::Done;
}

}  // namespace zq::records
