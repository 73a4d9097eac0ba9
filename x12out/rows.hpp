// Reading base-table rows for the segment builders.
//
// A builder opens the tables it needs through the openers, in work areas
// of its own (so the caller's work areas stay as they are), copies out the
// rows it wants and closes everything when it returns:
//
//     RowReader r(c.s);
//     Row contract = r.seek("qdb020", 1, owner + carrier);
//     if (contract) name = contract.trim("QDB02K");
//
// A compile call that asks for many segments keeps one reader open for the
// whole call and hands it to the builders through Compile::rows; a reader
// made with such a shared reader reads through it and closes nothing.
//
// A seek finds the first row (in the order's key order) whose key begins
// with the key given; an empty or blank key finds nothing, and rows marked
// deleted are never taken.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"

namespace zq::x12out {

// One row copied out of a table; empty when no row was found.
class Row {
public:
    Row() = default;
    explicit operator bool() const { return found_; }
    bool found() const { return found_; }
    // The field as stored (blank-padded; "" when the row is missing or has
    // no such field).
    std::string str(std::string_view field) const;
    // Without blanks on either side.
    std::string trim(std::string_view field) const;
    // Characters from..from+count-1 (1-based) of the stored field.
    std::string sub(std::string_view field, size_t from, size_t count) const;
    platform::Date date(std::string_view field) const;
    platform::Decimal num(std::string_view field) const;

    static Row from(const platform::Table& t);

private:
    bool found_ = false;
    std::map<std::string, std::string, std::less<>> fields_;
    std::map<std::string, char, std::less<>> types_;
};

class RowReader {
public:
    explicit RowReader(platform::Session& s, RowReader* shared = nullptr) : areas_(s), shared_(shared) {}
    ~RowReader() { areas_.closeAll(); }
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The first row of `table` in index `order` whose key begins with `key`.
    Row seek(std::string_view table, int order, std::string_view key);
    // Every row whose key begins with `key`, in key order (at most `limit`).
    std::vector<Row> all(std::string_view table, int order, std::string_view key,
                         size_t limit = static_cast<size_t>(-1));
    // How many rows have a key beginning with `key`.
    size_t count(std::string_view table, int order, std::string_view key);

    // The open table positioned on the first matching row (nullptr when the
    // table could not be opened or no row matches); for scans.
    platform::Table* position(std::string_view table, int order, std::string_view key);
    // Skips to the next row that is not deleted; false at the end.
    bool next(platform::Table& t);

private:
    platform::Table* open(std::string_view table, int order);
    platform::WorkAreas areas_;
    RowReader* shared_ = nullptr;
    std::map<std::string, int> opened_;   // "qdb020/1" -> work area
};

// Trims blanks on both sides.
std::string trimmed(std::string_view s);
// Characters from..from+count-1 (1-based) of `s`, "" beyond its end.
std::string substr1(std::string_view s, size_t from, size_t count);

}  // namespace zq::x12out
