// The table engine: dBASE III DBF tables (DBT memos read), NTX indexes, work
// areas, record and file locks shared across processes, copy and append
// between tables and text files.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/error.hpp"
#include "platform/expr.hpp"
#include "platform/values.hpp"

namespace zq::platform {

namespace fs = std::filesystem;
class Session;

// One field of a layout. Names are upper-case, at most 10 characters.
// type: 'C' character (len 1..65535), 'N' numeric (len 1..20, dec),
// 'D' date (8), 'L' logical (1), 'M' memo (10); other types are read only.
struct FieldDef {
    std::string name;
    char type = 'C';
    int len = 1;
    int dec = 0;
    bool operator==(const FieldDef&) const = default;
};

struct OpenMode {
    bool shared = true;     // false: exclusive (refused while anyone else has it open)
    bool readOnly = false;
};

// What an append between tables did to values that did not fit.
struct CopyReport {
    uint32_t rows = 0;                    // rows copied
    std::vector<std::string> problems;    // "row 12: QDB01B cut from 60 to 48 characters", "field QDB01X dropped"
};

// How an open index agrees with its table (Table::checkIndex).
struct IndexCheck {
    uint64_t entries = 0;    // entries the index holds
    uint32_t records = 0;    // records of the table
    uint32_t sampled = 0;    // records whose key was looked up
    uint32_t missing = 0;    // of those, not found under their own key
    bool unique = false;     // a unique index holds one entry per key
    bool agrees() const { return missing == 0 && (unique ? entries <= records : entries == records); }
};

class Table : public ExprContext {
public:
    ~Table() override;

    // ---- identity and layout
    const std::string& alias() const;
    const fs::path& path() const;
    const std::vector<FieldDef>& fields() const;
    int fieldIndex(std::string_view name) const;  // -1 when the table has no such field
    bool isShared() const;
    bool isReadOnly() const;

    // ---- indexes (NTX files; each holds its key expression)
    // Opens an index file and adds it after the open ones; the first index
    // opened is the controlling order. Throws DbError for a damaged file.
    void addIndex(std::string_view file);
    // Builds an index over every row (deleted ones too), replacing the file,
    // closes the other open indexes and makes it the controlling order.
    void createIndex(std::string_view file, std::string_view keyExpr, bool unique = false);
    void setOrder(int n);                  // 1-based; 0 = record order
    int order() const;
    int indexCount() const;
    std::string indexKeyExpr(int n) const;
    fs::path indexPath(int n) const;
    void reindex();                        // rebuilds every open index
    // Compares index `n` with the table: its entry count, and the keys of
    // up to `samples` records (spread over the table, the last ones among
    // them) looked up with their record numbers.
    IndexCheck checkIndex(int n, uint32_t samples = 1000);
    void closeIndexes();

    // ---- navigation (in the controlling order when there is one; rows
    // marked deleted are skipped when the session hides them)
    void goTop();
    void goBottom();
    void go(uint32_t recno);               // outside 1..recCount: EOF
    void skip(int64_t n = 1);
    // Prefix seek in the controlling order: found when an index key starts
    // with `key`. A miss leaves EOF, unless `soft`, which stops at the next
    // larger key. `last` finds the last matching key.
    bool seek(std::string_view key, bool soft = false, bool last = false);
    // While a Reading of the table lives, the seeks and steps in its
    // controlling order share one read of that index: a shared open takes
    // the index lock, when a page must come from the file, once for all of
    // them (not once for each), and they see the index as it stood then.
    // Nothing is written to the table meanwhile: a record left changed or
    // an append throws DbError. For look-ups that belong together (a list
    // placed round a row found).
    class Reading {
    public:
        explicit Reading(Table& t);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        Table& t_;
        int slot_ = -1;  // the index read (0-based), -1: record order
    };
    // A mark of the controlling index as it stands now. In a shared open
    // it is the index's update counters, read as a seek reads them: the same
    // mark read later means no entry was added, removed or moved meanwhile
    // (by another user or by this open), so a seek made then lands on the
    // entries it landed on before. Records are not covered: a replaced or
    // deleted record shows when it is read again. An exclusive open, a
    // changed record not yet written, or no controlling index give a new
    // mark at every call (nothing to compare).
    uint64_t orderMark();
    bool eof() const;
    bool bof() const;
    bool found() const;
    uint32_t recno() const;
    uint32_t recCount();                   // re-reads the header in shared mode
    bool deleted() const;

    // ---- field values of the current record
    std::string str(std::string_view field) const;   // as stored, blank-padded (N as text, D as DTOS)
    std::string trim(std::string_view field) const;  // str() without trailing blanks
    Decimal num(std::string_view field) const;       // N, F; blank is 0
    Date date(std::string_view field) const;
    bool logical(std::string_view field) const;
    std::string memo(std::string_view field) const;  // M from the DBT file
    Value get(std::string_view field) const;
    std::string str(int fieldIndex) const;           // fast forms by position (0-based)
    Decimal num(int fieldIndex) const;
    Date date(int fieldIndex) const;
    // The stored bytes of a field of the current record, valid until the
    // record changes (no copy; for scans).
    std::string_view raw(int fieldIndex) const;

    // Writes go to the current record's buffer and reach the file (and every
    // open index) when the record is left, committed or the table closed.
    // (An exclusive open holds the newest records and index pages back until
    // commit or close; see ENGINE.md.)
    // C: cut or blank-padded to the width. N: throws NumericOverflow when the
    // value does not fit the width. In shared mode the record must be locked
    // (by rlock, flock or append), else DbError.
    void put(std::string_view field, std::string_view text);
    void put(std::string_view field, const char* text) { put(field, std::string_view(text)); }
    void put(std::string_view field, const Decimal& value);
    void put(std::string_view field, int64_t value);
    void put(std::string_view field, const Date& value);
    void put(std::string_view field, bool value);
    void put(std::string_view field, const Value& value);
    // The same by position (0-based, as fieldIndex() gives it), for loops
    // that resolve their field names once.
    void putAt(int fieldIndex, std::string_view text);
    void putAt(int fieldIndex, const Decimal& value);
    void putAt(int fieldIndex, const Date& value);
    void putAt(int fieldIndex, bool value);

    // ---- records
    // APPEND BLANK: adds a blank record, makes it current and (shared) locks
    // it. Returns false and raises the network-error flag when the append
    // lock is refused.
    bool append();
    bool rlock();                          // current record; releases the previous lock
    bool flock();
    void unlock();
    void del();
    void recall();
    void commit();
    // The first half of commit(): the held records and index pages reach
    // the files, the count (the commit point) does not. A caller committing
    // several tables together writes them all so, then commits each: the
    // tables' commit points then lie a few header writes apart.
    void writeHeld();
    void pack();                           // exclusive only; rebuilds open indexes
    void zap();                            // exclusive only
    // Writes what is pending and closes the files (the destructor does the
    // same but cannot report a failure).
    void close();
    // Turns an exclusive open into a shared one in place (what is held is
    // written first; the current record is locked again), so that other
    // programs can open the table while this one goes on using it.
    void share();

    // ---- ExprContext: the table's own fields
    int fieldSlot(std::string_view alias, std::string_view name) override;
    Value fieldValue(int slot) override;
    EvalOptions options() const override;
    uint32_t recNo() override;
    bool isDeleted() override;

    struct Impl;
    explicit Table(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }
private:
    std::unique_ptr<Impl> impl_;
};

// Numbered work areas (1..250) with aliases, as one program run sees them.
class WorkAreas {
public:
    explicit WorkAreas(Session& session);
    ~WorkAreas();

    void select(int area);                 // 0 selects the lowest free area
    bool select(std::string_view alias);   // false when no area has the alias
    int selected() const;
    // Opens a table in the selected area (closing what it held). The alias
    // defaults to the file's base name. Returns false and raises the
    // network-error flag when the open is refused by another user's lock;
    // throws DbError when the file is missing or damaged.
    bool use(std::string_view file, std::string_view alias = {});
    bool use(std::string_view file, std::string_view alias, OpenMode mode);
    Table& current();                      // throws Error when the area is empty
    Table* area(int n);                    // nullptr when empty
    Table* find(std::string_view alias);
    bool used() const;                     // the selected area holds a table
    void close();                          // the selected area
    void closeAll();
    Session& session() { return session_; }

private:
    Session& session_;
    int selected_ = 1;
    std::vector<std::unique_ptr<Table>> areas_;
};

// Opens a table outside the work areas (copies, checks, tools). Returns
// nullptr and raises the network-error flag when another user's open
// refuses it; throws DbError when the file is missing or damaged.
std::unique_ptr<Table> openTable(Session& s, std::string_view file, OpenMode mode = {},
                                 std::string_view alias = {});

// ---- structure and copies (files named as the system names them; resolved
// through the session's current directory)

// Creates (replaces) an empty table with the layout.
void createTable(Session& s, std::string_view file, const std::vector<FieldDef>& layout);
// CREATE ... FROM: the layout is the rows of a structure table (FIELD_NAME,
// FIELD_TYPE, FIELD_LEN, FIELD_DEC).
void createFromStructure(Session& s, std::string_view file, std::string_view structureFile);
// COPY STRUCTURE EXTENDED: writes a structure table describing `layout`.
void writeStructureTable(Session& s, std::string_view file, const std::vector<FieldDef>& layout);
std::vector<FieldDef> readLayout(Session& s, std::string_view file);

// APPEND FROM: appends every row of `source` (deleted rows stay deleted) into
// `dest` by field name; values are converted between types where xBase does,
// cut to narrower widths, fields `dest` lacks are dropped. Every cut or drop
// is listed in the report.
CopyReport appendFrom(Table& dest, std::string_view source);
// COPY TO: copies rows of `src` from the current record in its order while
// `keep` holds (all rows from the top when `fromTop`) into a new table with
// the same layout.
CopyReport copyTo(Table& src, std::string_view file, bool fromTop,
                  const std::function<bool(Table&)>& keep = {});

// Text: SDF is fixed width, one record per CR LF line, fields in layout
// order at their widths. Delimited: fields separated by `delimiter`,
// character values in `quote` (0 for none), CR LF line ends.
void copyToSdf(Table& src, std::string_view file);
uint32_t appendFromSdf(Table& dest, std::string_view file);
void copyToDelimited(Table& src, std::string_view file, char delimiter = ',', char quote = '"');
uint32_t appendFromDelimited(Table& dest, std::string_view file, char delimiter = ',', char quote = '"');

}  // namespace zq::platform
