/*
 * Turns the constant table rows into file names, index names, key expressions and field lists, and
 * finds a row by name. findTable() searches the rows of both databases first and the transaction
 * tables after them; table() does the same but throws when nothing matches. The rows are constant
 * and nothing is cached, so calls need no order and returned pointers and spans stay valid for the
 * whole run.
 */
#include "database/schema.hpp"
#include <cctype>
#include "platform/error.hpp"

namespace zq::database {

namespace detail {
std::span<const TableDef> schemaTables();
std::span<const TableDef> transactionTables();
}

namespace {

// Split point of allTables(): rows 0 to 69 are the base database and the rest the second, so an
// added base row needs a higher count.
constexpr size_t kBaseCount = 70;

std::string twoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

std::string prefixOf(const TableDef& t) { return t.db == Db::Base ? "qdb" : "vtx"; }

}  // namespace

std::string TableDef::file() const { return std::string(name) + ".dbf"; }

// n is not checked here and must be 1 to indexCount(). Number 4 with n 2 gives qdb042; qdbxt03
// with n 11 takes suffix 'a' and gives qdbxt03a.
std::string TableDef::indexName(int n) const {
    if (indexSuffixes) return std::string(name) + indexSuffixes[n - 1];
    return prefixOf(*this) + twoDigits(number) + std::to_string(n);
}

std::string TableDef::indexFile(int n) const { return indexName(n) + ".ntx"; }

std::vector<platform::FieldDef> TableDef::layout() const {
    std::vector<platform::FieldDef> out;
    out.reserve(fields.size());
    for (const FieldRow& f : fields) out.push_back({f.name, f.type, f.len, f.dec});
    return out;
}

std::string TableDef::keyExpr(int n, std::string_view sysini) const {
    if (n < 1 || n > indexCount())
        throw platform::Error(std::string(name) + ": no index " + std::to_string(n));
    std::string key = keys[static_cast<size_t>(n - 1)];
    const bool upper = sysini.empty() || sysini[0] == 'B';
    // For qdb040, n 2 and an empty string this gives UPPER(QDB04D+QDB04B+QDB04C). An upperKey of 0
    // matches no index, as n starts at 1.
    if (n == upperKey && upper) key = "UPPER(" + key + ")";
    return key;
}

bool TableDef::checked() const {
    // Every base table but the last; the second database up to vtx320.
    if (db == Db::Transaction) return false;
    return db == Db::Base ? number <= 69 : number <= 32;
}

const FieldRow* TableDef::field(std::string_view fname) const {
    for (const FieldRow& f : fields) {
        std::string_view n(f.name);
        // Names of different length cannot match, so a name padded with blanks is not found.
        if (n.size() != fname.size()) continue;
        bool same = true;
        for (size_t i = 0; i < n.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(n[i])) ==
                   std::toupper(static_cast<unsigned char>(fname[i]));
        if (same) return &f;
    }
    return nullptr;
}

std::span<const TableDef> allTables() { return detail::schemaTables(); }
std::span<const TableDef> baseTables() { return allTables().first(kBaseCount); }
std::span<const TableDef> secondTables() { return allTables().subspan(kBaseCount); }
std::span<const TableDef> transactionTables() { return detail::transactionTables(); }

const TableDef* findTable(std::string_view name) {
    std::string key;
    for (char c : name) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key.size() > 4 && key.ends_with(".dbf")) key.resize(key.size() - 4);
    for (const TableDef& t : allTables())
        if (key == t.name) return &t;
    for (const TableDef& t : transactionTables())
        if (key == t.name) return &t;
    return nullptr;
}

bool privateTable(std::string_view name) { return name == "qdb660" || name == "qdb360"; }

const TableDef& table(std::string_view name) {
    if (const TableDef* t = findTable(name)) return *t;
    throw platform::Error("no table " + std::string(name) + " in the schema");
}

}  // namespace zq::database
