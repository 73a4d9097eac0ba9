// The layouts and index keys of the two databases, written once as data.
// Creation, restructure, the openers, the reindex, the file check and the
// tests are all driven from this table.
//
//   const TableDef& t = table("qdb040");
//   t.file()            "qdb040.dbf"
//   t.indexFile(2)      "qdb042.ntx"
//   t.keyExpr(2, sys)   the key of index 2 under the [SYSTEM] settings string
//   t.layout()          the fields as the table engine takes them
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/dbf.hpp"

namespace zq::database {

// Base and second database; Transaction: the transaction manager's own
// tables qdbxt01 .. qdbxt05 (always in the current directory; the file check,
// reindex and reconstruct do not know them).
enum class Db { Base, Second, Transaction };

struct FieldRow {
    const char* name;
    char type;  // 'C', 'N' or 'D'
    int len;
    int dec;
};

struct TableDef {
    const char* name;                    // "qdb040", "vtx070"
    Db db;
    int number;                          // 1..70 (base), 1..50 (second)
    std::span<const FieldRow> fields;    // in layout order
    std::span<const char* const> keys;   // key expression of index 1, 2 ...
    std::span<const int> openers;        // index numbers that have a named opener
    const char* idPrefix = nullptr;      // record id "P0" + idDigits digits, or none
    int idDigits = 0;
    int upperKey = 0;                    // index whose key is upper-cased by [SYSTEM] letter 1 "B"
    // Transaction tables: the character after the table name of each index
    // file, in key order ("012" names qdbxt020, qdbxt021, qdbxt022).
    const char* indexSuffixes = nullptr;

    std::string file() const;                    // "qdb040.dbf"
    std::string indexName(int n) const;          // "qdb042"
    std::string indexFile(int n) const;          // "qdb042.ntx"
    int indexCount() const { return static_cast<int>(keys.size()); }
    std::vector<platform::FieldDef> layout() const;
    // The key expression of index n (1-based) as the reindex builds it.
    // An empty settings string counts as the default (letter 1 "B").
    std::string keyExpr(int n, std::string_view sysini = {}) const;
    bool hasId() const { return idPrefix != nullptr; }
    // Whether the start-up file check looks for this table and its indexes.
    bool checked() const;
    const FieldRow* field(std::string_view name) const;  // nullptr when absent
};

std::span<const TableDef> allTables();      // base tables, then the second database
std::span<const TableDef> baseTables();     // qdb010 .. qdb700
std::span<const TableDef> secondTables();   // vtx010 .. vtx500
std::span<const TableDef> transactionTables();   // qdbxt01 .. qdbxt05 (not in allTables())
const TableDef* findTable(std::string_view name);  // "qdb040", "QDB040", "qdb040.dbf", "qdbxt03"
const TableDef& table(std::string_view name);      // throws platform::Error when unknown
// Tables that hold carrier logons and passwords or the scripts that use
// them (qdb660, qdb360): made readable by their owner only.
bool privateTable(std::string_view name);

}  // namespace zq::database
