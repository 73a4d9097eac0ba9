// The basic conversion's sources: a DBF table, the imported records of a
// delimited or XML file (kept in bcudata.dbf), or a table of an ODBC data
// source. Internal to the conversion.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/bcu.hpp"

namespace zq::conversion {

class BcuSource {
public:
    virtual ~BcuSource() = default;
    virtual int fieldCount() const = 0;
    virtual std::string fieldName(int i) const = 0;  // 1-based
    virtual long count() const = 0;
    // The values of record n (1-based) in values[1..fieldCount()] (values[0]
    // unused): text values trimmed, dates as the program's date text,
    // numbers as their text, other types "Data Type Error". Returns the
    // number of fields the record itself had (delimited records may be
    // short), or -1 for a record deleted in a DBF source.
    virtual int read(long n, std::vector<std::string>& values) = 0;
    // The file (or data source and table) a record came from.
    virtual std::string origin(long n) const = 0;
};

// A DBF file; nullptr when it cannot be opened (the reason in `error`).
std::unique_ptr<BcuSource> openDbfSource(platform::Session& s, const std::filesystem::path& file, std::string& error);

// Records imported from delimited or XML files into memory and into
// bcudata.dbf of the data directory.
class ImportedRecords : public BcuSource {
public:
    int fieldCount() const override { return fields_; }
    std::string fieldName(int i) const override;
    long count() const override { return static_cast<long>(recFirst_.size()) - 1; }
    int read(long n, std::vector<std::string>& values) override;
    // read() without copies: views of the values (trimmed) in values[1..],
    // valid while the records live.
    int view(long n, std::vector<std::string_view>& values) const;
    std::string origin(long n) const override;

    // ---- building
    ImportedRecords() { recFirst_.push_back(0); starts_.push_back(0); }
    void beginFile(const std::string& name) { files_.push_back(name); }
    // Room for `bytes` more bytes of values.
    void reserve(size_t bytes) {
        const size_t need = arena_.size() + bytes;
        if (need > arena_.capacity()) arena_.reserve(std::max(need, 2 * arena_.capacity()));
    }
    void beginRecord();
    void addField(std::string_view value);   // to the record begun last
    // The widest value of field i (1-based) in any record.
    size_t widest(int i) const { return i >= 1 && static_cast<size_t>(i) <= widths_.size() ? widths_[static_cast<size_t>(i) - 1] : 0; }
    int mostFields() const { return static_cast<int>(widths_.size()); }
    void setFieldCount(int n) { fields_ = n; }
    // Writes bcudata.dbf: fields F_000001 .. as wide as the widest value,
    // at least `minWidths[i]`, at most 254. `scratch` is a private file the
    // table is built in before it replaces bcudata.dbf in `dataDir`.
    void writeTable(platform::Session& s, const std::vector<int>& minWidths, const std::filesystem::path& scratch,
                    const std::filesystem::path& dataDir) const;

private:
    std::string arena_;
    std::vector<uint32_t> starts_;    // start of each field value in arena_, then the end
    std::vector<uint32_t> recFirst_;  // first field of each record, then the total
    std::vector<uint16_t> recFile_;   // the file of each record
    std::vector<std::string> files_;
    std::vector<size_t> widths_;
    int fields_ = 0;
};

struct DelimitedOptions {
    char fieldDelimiter = ',';
    char recordDelimiter = '\r';
    int recordFieldCount = 0;
    bool recordParse = false;
    char parseDelimiter = 0;
    std::vector<int> parsePositions;   // by field number (index 0 unused)
};

// Appends the records of one delimited file. Control bytes are reported
// through `log` (warning box) and dropped. False when the file cannot be
// read (reported).
bool loadDelimited(ImportedRecords& into, const std::filesystem::path& file, const std::string& shown,
                   const DelimitedOptions& o, ConversionLog& log);

// Appends one record per <CLAIM> element of an XML file: the text of each
// element inside it whose tag is a definition's parse position goes to that
// definition's field. False when the file cannot be read or parsed (reported).
bool loadXml(ImportedRecords& into, const std::filesystem::path& file, const std::string& shown,
             const std::vector<BcuField>& fields, int fieldCount, ConversionLog& log);

// A table of an ODBC data source; nullptr with `error` when it cannot be read.
std::unique_ptr<BcuSource> openOdbcSource(platform::Session& s, const std::string& dsn, const std::string& table,
                                          std::string& error);

}  // namespace zq::conversion
