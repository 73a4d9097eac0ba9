#include "translator/dbo.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>

#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/dates.hpp"
#include "platform/text.hpp"

namespace zq::translator {

namespace fs = std::filesystem;
using platform::Decimal;

namespace {

using platform::trimmed;

using platform::rtrimmed;

using platform::lowerAscii;

// VAL(): the number at the start of a text (blanks, sign, digits, point);
// 0 when there is none.
Decimal val(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool point = false;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point))) {
        if (text[i] == '.') point = true;
        ++i;
    }
    Decimal d;
    std::string num(text.substr(start, i - start));
    if (num == "-" || num == "+" || num == "." || num.empty()) return Decimal(0, 0);
    if (!Decimal::parse(num, d)) return Decimal(0, 0);
    return d;
}

enum class Item {
    ProvName, ProvFName, ProvLName, PatFName, PatLName, InvsId, InvStatus, Dx1, Dx2, Dx3, Dx4,
    ProcDosFrom1, ProcDosTo1, ProcPos1, ProcTos1, Proc1, ProcAmt1, InsFName, InsLName,
    CarrierName, AllowedAmt, PaidAmt, None
};

// Tested in this order as prefixes of the item text: "DX10" reads as DX1.
constexpr std::pair<std::string_view, Item> kItems[] = {
    {"PROVNAME", Item::ProvName},         {"PROVFNAME", Item::ProvFName},
    {"PROVLNAME", Item::ProvLName},       {"PATFNAME", Item::PatFName},
    {"PATLNAME", Item::PatLName},         {"INVSID", Item::InvsId},
    {"INVSTATUS", Item::InvStatus},       {"DX1", Item::Dx1},
    {"DX2", Item::Dx2},                   {"DX3", Item::Dx3},
    {"DX4", Item::Dx4},                   {"PROCDOSFROM1", Item::ProcDosFrom1},
    {"PROCDOSTO1", Item::ProcDosTo1},     {"PROCPOS1", Item::ProcPos1},
    {"PROCTOS1", Item::ProcTos1},         {"PROC1", Item::Proc1},
    {"PROCAMT1", Item::ProcAmt1},         {"INSFNAME", Item::InsFName},
    {"INSLNAME", Item::InsLName},         {"CARRIERNAME", Item::CarrierName},
    {"ALLOWEDAMT", Item::AllowedAmt},     {"PAIDAMT", Item::PaidAmt},
};

Item itemOf(std::string_view text) {
    std::string u(text);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& [name, item] : kItems)
        if (std::string_view(u).starts_with(name)) return item;
    return Item::None;
}

bool isAmount(Item i) { return i == Item::ProcAmt1 || i == Item::AllowedAmt || i == Item::PaidAmt; }

// The activity rows of each invoice as the walk collecting the batch's
// line keys found them (in that order), with the index's mark before it.
struct ActivityRuns {
    struct Run {
        std::array<char, 18> head{};    // invoice and carrier (the key: they and the batch)
        uint64_t mark = 0;
        uint32_t first = 0, count = 0;  // in `recnos`
        bool is(std::string_view key, std::string_view batch) const {
            return key.size() == head.size() + batch.size() && key.starts_with(std::string_view(head.data(), head.size())) &&
                   key.ends_with(batch);
        }
    };
    std::string batch;
    std::vector<Run> runs;
    std::vector<uint32_t> recnos;
    size_t next = 0;  // the first run the export has not used yet
};

// The name of a table the look-ups read, given as a literal: packed into a
// number when compiled, so finding its open table compares numbers.
struct TableName {
    consteval TableName(const char* name) {
        const std::string_view text(name);
        if (text.size() > sizeof(key)) throw "a table name has at most 8 characters";
        for (size_t i = 0; i < text.size(); ++i) key |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
    std::string text() const {
        std::string name;
        for (uint64_t k = key; k != 0; k >>= 8) name += static_cast<char>(k & 0xff);
        return name;
    }
    uint64_t key = 0;
};

// The tables the item look-ups read, open in work areas of their own for
// one export and closed when it ends. Field names are resolved once per
// table. Within one output row (between two newRow() calls) a look-up of
// the key the table was last positioned on is answered from that position:
// the columns of a row ask for the same invoice, line and patient rows many
// times. A later row asking for the same key (the lines of one invoice,
// the provider and carrier of every row) keeps the record found while the
// table's index is unchanged (Table::orderMark), reads that record again
// and checks that it is still there at its key; else it seeks again.
class Lookups {
public:
    explicit Lookups(platform::Session& s) : s_(s), areas_(s) {}
    ~Lookups() { areas_.closeAll(); }

    // The table positioned on `key` (exact length of the key), or nullptr.
    platform::Table* at(TableName table, std::string_view key) {
        Opened* o = open(table);
        if (!o || key.empty()) return nullptr;
        platform::Table* t = o->table;
        const bool there = !t->eof() && t->recno() == o->recno;
        if (o->row == row_ && o->key == key && (!o->found || there)) return o->found ? t : nullptr;
        if (o->found && there && o->key == key && t->orderMark() == o->mark && stillAtEntry(*o)) {
            o->row = row_;
            return t;
        }
        // Rows mostly come in key order: the entry after the rows of a lower
        // key of the same length is where a seek would land when it starts
        // with the key (every entry between was passed over as a seek passes
        // over it). From the row found for that key it is one step on; where
        // a walk over its rows stopped, it is taken while the index is
        // unchanged and its record still makes that entry.
        if (there && o->place != Place::Elsewhere && o->keyField >= 0 && key.size() == o->key.size() &&
            key > o->key && key.size() <= t->fields()[static_cast<size_t>(o->keyField)].len) {
            bool on;
            if (o->place == Place::Found) {
                o->mark = t->orderMark();
                t->skip();
                on = !t->eof();
            } else {
                on = t->orderMark() == o->mark && stillAtEntry(*o);
            }
            if (on && t->raw(o->keyField).starts_with(key)) {
                o->row = row_;
                o->key.assign(key);
                o->found = true;
                o->place = Place::Found;
                o->recno = t->recno();
                o->entry.assign(t->raw(o->keyField));
                return t;
            }
        }
        o->row = row_;
        o->mark = t->orderMark();
        o->key.assign(key);
        o->found = t->seek(key);
        o->place = o->found ? Place::Found : Place::Elsewhere;
        o->recno = t->recno();
        if (o->found && o->keyField >= 0) o->entry.assign(t->raw(o->keyField));
        return o->found ? t : nullptr;
    }
    // The caller walked on with skip() from the row `at` found, over the
    // rows of its key: where it stopped may be the row of the next key.
    void walked(TableName table) {
        Opened* o = open(table);
        if (!o) return;
        platform::Table* t = o->table;
        o->row = 0;
        o->found = false;
        o->place = !t->eof() && o->keyField >= 0 ? Place::After : Place::Elsewhere;
        o->recno = t->recno();
        if (o->place == Place::After) o->entry.assign(t->raw(o->keyField));
    }
    // The index's mark read before the look-up that found the table's row.
    uint64_t mark(TableName table) {
        Opened* o = open(table);
        return o ? o->mark : 0;
    }
    // The first row under `prefix` (in index order) whose `field` holds
    // `value`, or nullptr. The rows under the prefix are kept for the next
    // call with the same prefix as `at` keeps its row: while the index is
    // unchanged each is read again and checked at its key.
    // (`keyName`: the field the prefix is compared with.)
    platform::Table* firstWith(TableName table, std::string_view prefix, const char* keyName,
                               const char* field, std::string_view value) {
        Opened* o = open(table);
        if (!o || prefix.empty()) return nullptr;
        platform::Table* t = o->table;
        const int k = this->field(*t, keyName), f = this->field(*t, field);
        const int a = k == o->keyField ? k : -1;  // the rows are kept when the index is made of it
        o->row = 0;  // the cursor moves: `at` seeks again
        o->place = Place::Elsewhere;
        if (a >= 0 && runs_ && (!o->runValid || o->runPrefix != prefix)) {
            // the walk over the batch's line keys saw these rows already (the
            // export asks for them in that walk's order; an invoice listed
            // twice in the batch was walked twice, its rows held already)
            while (runs_->next < runs_->runs.size() && runs_->runs[runs_->next].is(o->runPrefix, runs_->batch))
                ++runs_->next;
            if (runs_->next < runs_->runs.size() && runs_->runs[runs_->next].is(prefix, runs_->batch)) {
                const ActivityRuns::Run& r = runs_->runs[runs_->next++];
                o->runPrefix.assign(prefix);
                o->runMark = r.mark;
                o->run.assign(runs_->recnos.begin() + r.first, runs_->recnos.begin() + r.first + r.count);
                o->runKeys.clear();
                for (uint32_t i = 0; i < r.count; ++i) o->runKeys.append(prefix);
                o->runValid = true;
            }
        }
        if (a >= 0 && o->runValid && o->runPrefix == prefix && t->orderMark() == o->runMark) {
            const size_t width = t->fields()[static_cast<size_t>(a)].len;
            bool intact = true;
            for (size_t i = 0; i < o->run.size() && intact; ++i) {
                t->go(o->run[i]);
                intact = !t->eof() && !t->deleted() &&
                         t->raw(a) == std::string_view(o->runKeys).substr(i * width, width);
                if (intact && t->raw(f) == value) return t;
            }
            if (intact) return nullptr;
        }
        o->runValid = false;
        o->runPrefix.assign(prefix);
        o->runMark = t->orderMark();
        o->run.clear();
        o->runKeys.clear();
        uint32_t hit = 0;
        if (t->seek(prefix))
            for (; !t->eof() && t->raw(k).starts_with(prefix); t->skip()) {
                if (a < 0) {
                    if (t->raw(f) == value) return t;
                    continue;
                }
                o->run.push_back(t->recno());
                o->runKeys.append(t->raw(a));
                if (!hit && t->raw(f) == value) hit = t->recno();
            }
        o->runValid = a >= 0;
        if (!hit) return nullptr;
        t->go(hit);
        return t;
    }
    // The position of a field of an open table (names given as literals).
    int field(const platform::Table& t, const char* name) {
        FieldRef& slot = fieldMemo_[(reinterpret_cast<uintptr_t>(name) >> 2 ^ reinterpret_cast<uintptr_t>(&t) >> 6) %
                                    fieldMemo_.size()];
        if (slot.table == &t && slot.name == name) return slot.index;
        const int i = t.fieldIndex(name);
        if (i < 0) throw platform::DbError(t.alias(), std::string("no field ") + name);
        slot = {&t, name, i};
        return i;
    }
    std::string str(const platform::Table& t, const char* name) { return t.str(field(t, name)); }
    std::string_view raw(const platform::Table& t, const char* name) { return t.raw(field(t, name)); }
    // A date as the session writes it, and that text read back as a date
    // (the lines of a claim mostly share their dates: the last is kept).
    const std::string& dateText(const platform::Date& d) {
        if (!haveDate_ || d != date_) {
            dateText_ = shell::dateText(s_, d);
            date_ = d;
            haveDate_ = true;
        }
        return dateText_;
    }
    platform::Date dateFromText(const std::string& text) {
        if (!haveText_ || text != text_) {
            textDate_ = shell::dateFromText(s_, text);
            text_ = text;
            haveText_ = true;
        }
        return textDate_;
    }
    // The activity rows the line keys' walk found (kept by the caller).
    void useRuns(ActivityRuns* runs) { runs_ = runs; }
    // Starts the look-ups of the next output row.
    void newRow() { ++row_; }
    platform::Session& s() { return s_; }

private:
    // Where the cursor of a table stands for `at`.
    enum class Place {
        Elsewhere,  // moved by others
        Found,      // on the row found for `key`, in index order
        After,      // on the entry after the rows of `key` (a walk over them stopped there)
    };
    struct Opened {
        platform::Table* table = nullptr;
        int keyField = -1;       // the character field the controlling index is made of; -1: another key
        uint64_t row = 0;        // the output row of the last look-up
        std::string key;         // its key
        bool found = false;
        uint32_t recno = 0;      // the record it found
        uint64_t mark = 0;       // the index's mark before that seek
        Place place = Place::Elsewhere;
        std::string entry;       // the key field of the record at `recno` when the cursor came to it
        // the rows under a prefix (firstWith)
        bool runValid = false;
        std::string runPrefix;
        uint64_t runMark = 0;
        std::vector<uint32_t> run;
        std::string runKeys;     // their key fields, one after another
    };
    struct FieldRef {
        const platform::Table* table = nullptr;
        const char* name = nullptr;
        int index = -1;
    };
    // The record at the cursor read again: it still makes the key of the
    // entry the cursor stands on (the index unchanged since it came there).
    bool stillAtEntry(const Opened& o) {
        if (o.keyField < 0) return false;
        o.table->skip(0);
        return !o.table->eof() && !o.table->deleted() && o.table->raw(o.keyField) == o.entry;
    }
    Opened* open(TableName table) {
        for (size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == table.key) return opened_[i]->table ? opened_[i].get() : nullptr;
        auto o = std::make_unique<Opened>();
        const int n = static_cast<int>(opened_.size()) + 1;
        areas_.select(n);
        database::openTable(areas_, database::table(table.text()), 1);
        o->table = areas_.area(n);
        if (o->table && o->table->order() > 0) {
            const int i = o->table->fieldIndex(trimmed(o->table->indexKeyExpr(o->table->order())));
            if (i >= 0 && o->table->fields()[static_cast<size_t>(i)].type == 'C') o->keyField = i;
        }
        opened_.push_back(std::move(o));
        names_.push_back(table.key);
        return opened_.back()->table ? opened_.back().get() : nullptr;
    }

    platform::Session& s_;
    platform::WorkAreas areas_;
    std::vector<std::unique_ptr<Opened>> opened_;
    std::vector<uint64_t> names_;  // of `opened_`, TableName::key
    std::array<FieldRef, 64> fieldMemo_{};
    ActivityRuns* runs_ = nullptr;
    bool haveDate_ = false, haveText_ = false;
    platform::Date date_, textDate_;
    std::string dateText_, text_;
    uint64_t row_ = 1;
};

std::string itemValue(Lookups& db, Item item, std::string_view lineKey, std::string_view batchId) {
    const std::string_view key = lineKey;
    const std::string_view invoice = key.substr(0, std::min<size_t>(key.size(), 10));
    const std::string_view carrier = key.size() > 10 ? key.substr(10, 8) : std::string_view();
    const std::string_view line = key.size() > 18 ? key.substr(18, 4) : std::string_view();
    auto trimmedOf = [&](platform::Table* t, const char* name) { return t ? rtrimmed(db.raw(*t, name)) : std::string(); };

    auto invoiceRow = [&]() -> platform::Table* { return db.at("qdb120", invoice); };
    auto provider = [&]() -> platform::Table* {
        platform::Table* inv = invoiceRow();
        return inv ? db.at("qdb010", db.raw(*inv, "QDB12D")) : nullptr;
    };
    auto patient = [&]() -> platform::Table* {
        platform::Table* inv = invoiceRow();
        return inv ? db.at("qdb040", db.raw(*inv, "QDB12C").substr(0, 8)) : nullptr;
    };
    auto procedure = [&]() -> platform::Table* { return db.at("qdb140", std::string(invoice) + std::string(line)); };
    auto diagnosis = [&](const char* n) -> std::string {
        return trimmedOf(db.at("qdb130", std::string(invoice) + n), "QDB13B");
    };

    switch (item) {
        case Item::ProvName: {
            platform::Table* inv = invoiceRow();
            if (!inv) return "Invoice Error : " + std::string(invoice);
            const std::string id = db.str(*inv, "QDB12D");
            platform::Table* p = db.at("qdb010", id);
            return p ? trimmedOf(p, "QDB01S") : "Provider Error : " + rtrimmed(id);
        }
        case Item::ProvFName: return trimmedOf(provider(), "QDB01S");
        case Item::ProvLName: return trimmedOf(provider(), "QDB01B");
        case Item::PatFName: return trimmedOf(patient(), "QDB04B");
        case Item::PatLName: return trimmedOf(patient(), "QDB04D");
        case Item::InvsId: return std::string(invoice);
        case Item::InvStatus: {
            platform::Table* t = db.at("qdb110", invoice);
            if (!t) return {};
            // The filter table lists "All Statuses" first, so a status
            // letter reads one entry further on: "C" (Released) is
            // "Released", "D" (To Primary) "To Primary Insurance".
            const std::string_view status = db.raw(*t, "QDB11B");
            std::string letter = "A";
            if (status.size() == 1 && status[0] >= 'A' && status[0] <= 'M')
                letter = std::string(1, static_cast<char>(status[0] + 1));
            return codes::CTLDT0057(letter, "C").text;
        }
        case Item::Dx1: return diagnosis("01");
        case Item::Dx2: return diagnosis("02");
        case Item::Dx3: return diagnosis("03");
        case Item::Dx4: return diagnosis("04");
        case Item::ProcDosFrom1:
        case Item::ProcDosTo1: {
            platform::Table* p = procedure();
            if (!p) return {};
            return db.dateText(p->date(db.field(*p, item == Item::ProcDosFrom1 ? "QDB14C" : "QDB14D")));
        }
        case Item::ProcPos1: return trimmedOf(procedure(), "QDB14E");
        case Item::ProcTos1: return trimmedOf(procedure(), "QDB14F");
        case Item::Proc1: return trimmedOf(procedure(), "QDB14B");
        case Item::ProcAmt1: {
            const std::string prefix = std::string(invoice) + std::string(carrier) + std::string(batchId);
            platform::Table* t = db.firstWith("qdb230", prefix, "QDB23A", "QDB23B", line);
            return t ? t->num(db.field(*t, "QDB23F")).rescaled(2).str() : std::string();
        }
        case Item::CarrierName: return trimmedOf(db.at("qdb100", carrier), "QDB10B");
        case Item::InsFName:
        case Item::InsLName:
        case Item::AllowedAmt:
        case Item::PaidAmt:
        case Item::None: return {};
    }
    return {};
}

// A column of the output table.
struct Column {
    platform::FieldDef def;
    Item item;
};

// The output's name may not be one of the system's own tables.
bool systemTableName(const fs::path& file) {
    const std::string stem = lowerAscii(file.stem().string());
    if (stem.starts_with("qdb") || stem.starts_with("vtx")) return true;
    return stem == "fcu" || stem == "bcudata" || stem == "temp";
}

bool inside(const fs::path& file, const fs::path& dir) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(file, ec);
    const fs::path d = fs::weakly_canonical(dir, ec);
    const fs::path rel = f.parent_path().lexically_relative(d);
    if (rel.empty()) return false;
    return *rel.begin() != "..";
}

void putValue(Lookups& db, platform::Table& t, int at, const Column& c, const std::string& value) {
    switch (c.def.type) {
        case 'N':
            t.putAt(at, val(value).rescaled(c.def.dec));
            break;
        case 'D':
            t.putAt(at, db.dateFromText(value));
            break;
        case 'L':
            t.putAt(at, !value.empty() && std::string_view("TtYy").find(value[0]) != std::string_view::npos);
            break;
        default:
            t.putAt(at, std::string_view(value));
            break;
    }
}

}  // namespace

std::vector<DboField> CTL44302(const shell::KeyFile& lines) {
    std::vector<DboField> fields;
    bool inFields = false;
    for (const shell::KeyLine& l : lines) {
        if (l.startsWith("[CONFIG]")) { inFields = false; continue; }
        if (l.startsWith("[FIELDS]")) { inFields = true; continue; }
        if (l.isHeader()) { inFields = false; continue; }
        if (!inFields || l.length <= 1) continue;
        std::string body = l.upper.substr(0, l.length);
        const size_t eq = body.find('=');
        if (eq != std::string::npos) body = body.substr(eq + 1);
        std::vector<std::string> part;
        size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            const size_t comma = body.find(',', from);
            if (comma == std::string::npos) break;
            part.push_back(body.substr(from, comma - from));
            from = comma + 1;
        }
        part.push_back(body.substr(std::min(from, body.size())));
        if (part.size() < 2) continue;            // no item
        DboField f;
        f.suffix = trimmed(part[0]);
        f.item = trimmed(part[1]);
        if (part.size() > 2) f.type = trimmed(part[2]);
        if (part.size() > 3) f.width = part[3];
        if (f.item.empty()) continue;
        if (fields.size() < 1000) fields.push_back(std::move(f));
    }
    return fields;
}

int CTL44302A(const std::vector<DboField>& fields) {
    int n = 0;
    for (const DboField& f : fields) {
        if (f.item.empty() || n >= 999) break;
        ++n;
    }
    return n;
}

std::string CTL44302B(const shell::KeyFile& lines, int n) {
    bool inConfig = false;
    std::string value = n == 3 ? "0" : "";
    for (const shell::KeyLine& l : lines) {
        if (l.startsWith("[CONFIG]")) { inConfig = true; continue; }
        if (l.isHeader()) { inConfig = false; continue; }
        if (!inConfig) continue;
        switch (n) {
            case 1: if (l.startsWith("DATAFILE=")) value = l.after("DATAFILE="); break;
            case 2: if (l.startsWith("FILETYPE=")) value = l.after("FILETYPE="); break;
            case 3: if (l.startsWith("DEBUG=")) value = l.at(7, 2) == "ON" ? "1" : "0"; break;
            case 4:
                if (l.startsWith("SKIP=")) value = l.after("SKIP=");
                else if (l.startsWith("BREAK=")) value = l.after("BREAK=");
                break;
            default: break;
        }
    }
    return value;
}

std::string CTL44302D(platform::Session& s, std::string_view item, std::string_view lineKey,
                      std::string_view batchId) {
    Lookups db(s);
    return itemValue(db, itemOf(item), lineKey, batchId);
}

namespace {

std::vector<std::string> lineKeys(platform::Session& s, std::string_view batchId, ActivityRuns* runs) {
    std::vector<std::string> keys;
    const std::string batch(batchId);
    if (trimmed(batch).empty()) return keys;
    Lookups db(s);
    platform::Table* carriers = db.at("qdb210", batch);
    if (!carriers) return keys;
    std::vector<std::string> carrierIds;
    const int batchCarrier = db.field(*carriers, "QDB21A");
    for (; !carriers->eof() && carriers->raw(batchCarrier).starts_with(batch); carriers->skip())
        carrierIds.push_back(carriers->str(batchCarrier).substr(12, 8));
    for (const std::string& carrier : carrierIds) {
        const std::string prefix = carrier + batch;
        std::vector<std::string> invoices;
        if (platform::Table* rows = db.at("qdb220", prefix)) {
            const int claim = db.field(*rows, "QDB22A");
            for (; !rows->eof() && rows->raw(claim).starts_with(prefix); rows->skip())
                invoices.push_back(rows->str(claim).substr(20, 10));
        }
        // The invoices come in key order: the walk over one invoice's lines
        // stops where the next one's may begin (`at` takes it from there).
        for (const std::string& invoice : invoices) {
            const std::string lineKey = invoice + carrier + batch;
            db.newRow();
            platform::Table* lines = db.at("qdb230", lineKey);
            if (lines) {
                const int a = db.field(*lines, "QDB23A"), b = db.field(*lines, "QDB23B");
                // (a run is the rows under the key as a prefix when the key fills the field)
                const bool keep = runs && lineKey.size() == lines->fields()[static_cast<size_t>(a)].len &&
                                  lineKey.size() == 18 + batch.size();
                if (keep) {
                    ActivityRuns::Run& r = runs->runs.emplace_back();
                    std::copy_n(lineKey.begin(), r.head.size(), r.head.begin());
                    r.mark = db.mark("qdb230");
                    r.first = static_cast<uint32_t>(runs->recnos.size());
                }
                for (; !lines->eof() && lines->raw(a) == lineKey; lines->skip()) {
                    std::string& k = keys.emplace_back(lines->raw(a).substr(0, 18));
                    k.append(lines->raw(b));
                    if (keep) runs->recnos.push_back(lines->recno());
                }
                if (keep) {
                    runs->runs.back().count = static_cast<uint32_t>(runs->recnos.size() - runs->runs.back().first);
                    if (runs->runs.back().count == 0) runs->runs.pop_back();  // no row asks for it
                }
                db.walked("qdb230");
            }
        }
    }
    return keys;
}

}  // namespace

std::vector<std::string> batchLineKeys(platform::Session& s, std::string_view batchId) {
    return lineKeys(s, batchId, nullptr);
}

int CTL443(size_t done, size_t total) {
    if (total == 0) return 0;
    return static_cast<int>(done * 100 / total);
}

bool CTLD44300A(platform::Session& s, const fs::path& dataDir, std::string_view batchId,
                const std::function<void(int)>& meter) {
    const fs::path definition = platform::resolvePath("zq.dbo", dataDir);
    const shell::KeyFile fieldLines = shell::KeyFile::load(definition, 80);
    const shell::KeyFile configLines = shell::KeyFile::load(definition, 255);
    std::vector<DboField> fields = CTL44302(fieldLines);
    fields.resize(static_cast<size_t>(CTL44302A(fields)));
    const std::string dataFile = rtrimmed(CTL44302B(configLines, 1));

    if (trimmed(dataFile).empty()) {
        s.messages().alert({"Create Database File Error :" + dataFile});
        return false;
    }
    // The columns: "FIELD" + suffix, the type letter, the width (10 when it
    // is not above 0), held to what the table format takes.
    std::vector<Column> columns;
    std::set<std::string> names;
    for (const DboField& f : fields) {
        Column c;
        c.item = itemOf(f.item);
        c.def.name = ("FIELD" + f.suffix).substr(0, 10);
        c.def.type = f.type.empty() ? 'C' : f.type[0];
        int width = static_cast<int>(std::min<int64_t>(val(f.width).toInt(), 100000));
        if (width <= 0) width = 10;
        switch (c.def.type) {
            case 'N':
                c.def.len = std::min(width, 20);
                c.def.dec = isAmount(c.item) ? std::max(0, std::min(2, c.def.len - 2)) : 0;
                break;
            case 'D': c.def.len = 8; break;
            case 'L': c.def.len = 1; break;
            default:
                c.def.type = 'C';
                c.def.len = std::min(width, 254);
                break;
        }
        if (!names.insert(c.def.name).second) {
            s.messages().alert({"Database Output: column " + c.def.name + " repeated; the second is left out"});
            continue;
        }
        columns.push_back(c);
    }
    if (columns.empty()) {
        s.messages().alert({"Field Configuration Empty Error"});
        return false;
    }
    const fs::path output = platform::resolvePath(trimmed(dataFile), dataDir);
    if (!inside(output, dataDir)) {
        s.messages().alert({"Create Database File Error :" + dataFile,
                            "The output table must be in the data directory."});
        return false;
    }
    if (systemTableName(output)) {
        s.messages().alert({"Create Database File Error :" + dataFile,
                            "The output may not replace a table of the system."});
        return false;
    }

    std::vector<platform::FieldDef> layout;
    for (const Column& c : columns) layout.push_back(c.def);
    platform::createTable(s, output.string(), layout);

    ActivityRuns runs;
    runs.batch.assign(batchId);
    const std::vector<std::string> keys = lineKeys(s, batchId, &runs);
    if (keys.empty()) return true;
    Lookups db(s);
    db.useRuns(&runs);
    platform::OpenMode exclusive;
    exclusive.shared = false;
    std::unique_ptr<platform::Table> out = platform::openTable(s, output.string(), exclusive);
    if (!out) {
        s.messages().alert({"Create Database File Error :" + dataFile});
        return false;
    }
    std::vector<int> at;
    for (const Column& c : columns) at.push_back(out->fieldIndex(c.def.name));
    for (size_t i = 0; i < keys.size(); ++i) {
        out->append();
        db.newRow();
        for (size_t k = 0; k < columns.size(); ++k) {
            const Column& c = columns[k];
            const std::string value = itemValue(db, c.item, keys[i], batchId);
            try {
                putValue(db, *out, at[k], c, value);
            } catch (const platform::NumericOverflow&) {
                s.messages().alert({"Database Output: " + value + " does not fit " + c.def.name +
                                    " (invoice " + keys[i].substr(0, 10) + "); left empty"});
            }
        }
        // The rows reach the file in blocks (the table holds the newest
        // back until a commit); the meter moves once a percent.
        const int done = CTL443(i + 1, keys.size());
        if ((i + 1) % 4096 == 0 || i + 1 == keys.size()) out->commit();
        if (meter && (done != CTL443(i, keys.size()) || i + 1 == keys.size())) meter(done);
    }
    out->close();
    return true;
}

std::string CTLD44300(const StepContext& ctx, int mode, std::string_view navigation) {
    std::string nav(navigation);
    nav.resize(9, ' ');
    const std::string result = nav.substr(3, 3) + "443" + nav.substr(6, 3);
    platform::Session& s = ctx.s;
    if (ctx.status) ctx.status("Ready ");
    if (!s.kit) {
        if (mode == 1 && !CTLD44300A(s, ctx.dataDir, ctx.batchId) && ctx.failed)
            ctx.failed("Database Compile: the output table was not written");
        return result;
    }
    using namespace platform::gui;
    if (mode == 1) {
        Dialog dlg(*s.kit, "Database Output", 10, 10, 110, 330);
        Meter& meter = dlg.meter(40, 20, 280);
        dlg.say(15, 20, " Status : Ready ");
        bool written = false;
        dlg.onInit([&] {
            written = CTLD44300A(s, ctx.dataDir, ctx.batchId, [&](int p) {
                meter.set(p);
                s.kit->pump();
            });
            dlg.end(0);
        });
        dlg.run();
        if (!written && ctx.failed) ctx.failed("Database Compile: the output table was not written");
    } else {
        Dialog dlg(*s.kit, "Database Output", 10, 10, 200, 400);
        dlg.say(15, 20, "  Batch : " + ctx.batchId);
        dlg.say(35, 20, " Status : Ready ");
        dlg.meter(60, 20, 340);
        dlg.button(120, 20, "Compile Database Output", [] {});
        dlg.button(120, 260, "Exit", [&] { dlg.end(0); });
        dlg.run();
    }
    return result;
}

}  // namespace zq::translator
