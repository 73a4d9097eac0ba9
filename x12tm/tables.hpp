// The transaction manager's five tables: creation, the opener by order, the
// scan key and the count texts. The layouts are schema data
// (database/schema_data.cpp, Db::Transaction); the orders below say which
// index file controls each order number of a table.
//
//   qdbxt01 scanned files        qdbxt02 997 sets      qdbxt03 837 lines
//   qdbxt04 835 lines            qdbxt05 277 items
//
// The tables always live in the current directory.
#pragma once
#include <string>
#include <string_view>

#include "database/schema.hpp"
#include "platform/session.hpp"

namespace zq::x12tm {

// Set kinds: 1 = 837 (qdbxt03), 2 = 835 (qdbxt04), 3 = 277 (qdbxt05),
// 4 = 997 (qdbxt02), 0 = none.
enum SetKind { kNone = 0, k837 = 1, k835 = 2, k277 = 3, k997 = 4 };

// Table 1-5 (qdbxt01 .. qdbxt05).
const database::TableDef& xtTable(int table);
// The index (1-based, in the table's key list) that controls `order`; 0 when
// the table does not list the order.
int indexForOrder(int table, int order);
// The table of a set kind (3, 4, 5 or 2); 0 for none.
int tableOfKind(int kind);

// CTL44900F: the five tables created empty with all their index files in
// the current directory, replacing existing ones. False (with `why`) when
// one could not be written.
bool CTL44900F(platform::Session& s, std::string* why = nullptr);
// CTL44900G: selects work area `area` of `areas` and opens table 1-5 there
// in `order`; returns the area, or 0 for an order the table does not list
// or a table that cannot be opened.
int CTL44900G(platform::WorkAreas& areas, int table, int area, int order);
// CTL44900H: all five table files exist in the folder.
bool CTL44900H(platform::Session& s, const std::string& folder, const std::string& separator);
// CTL44900I: the record-count text.
std::string CTL44900I(platform::Session& s, const std::string& folder, const std::string& separator);
// Rows of table 1-5; -1 when it cannot be opened.
long rowCount(platform::Session& s, int table);

// The scan key of a claim (or, with item 0, of a 997 set): a fixed-width
// digest of the path (kDigestWidth characters), then five six-digit numbers:
// interchange, group (1), set, item and 0, each + 100000. A file's claims
// sort in file order; claims of different files or sets never share a key,
// however long the path is or however many claims a set holds. The key
// fills QDBXT02E (56) whole and fits QDBXT03Q-05Q (68).
inline constexpr std::size_t kDigestWidth = 26;
inline constexpr std::size_t kKeyWidth = kDigestWidth + 30;
std::string pathDigest(std::string_view path);
std::string scanKey(std::string_view path, int interchange, int set, int item);
// The interchange, set and item numbers of a key (0 when it is not one).
struct KeyNumbers {
    int interchange = 0, set = 0, item = 0;
};
KeyNumbers keyNumbers(std::string_view key);
// A count written as four characters: count + 1000 (the fields B to E).
std::string number4(int count);

}  // namespace zq::x12tm
