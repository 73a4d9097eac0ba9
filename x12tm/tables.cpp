/*
 * Builds the five transaction tables from their schema definitions, opens one under a chosen
 * order, counts records, and packs and unpacks the scan keys. Table numbers run from 1 to 5 and
 * are resolved by xtTable, while the order table turns an order number into the index to put in
 * control. A table must have been created in the current directory before it can be opened or
 * counted there. Apart from a bad table number, which throws, failures to create, open or count
 * come back as false, 0 or -1.
 */
#include "x12tm/tables.hpp"

#include <sodium.h>

#include <array>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"

namespace zq::x12tm {

namespace {

// Order number -> index (1-based in the table's key list), per table. Order
// 0 is the scan key, 1 the file name, 2 to 9 the fields G to N.
constexpr int kNo = 0;
// Rows are the table number less 1, columns the order. kNo equals the 0 that indexForOrder gives
// for out-of-range input, so callers test one value. Table 4 order 10 gives index 10 (R+S); its
// index 11 is reached by order 0, and order 11 is refused.
constexpr std::array<std::array<int, 13>, 5> kOrders = {{
    {kNo, 1, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo},   // qdbxt01: A
    {1, 2, 3, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo},       // qdbxt02: E, A, F
    {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},                       // qdbxt03: Q, A, G-N, T, Q, U
    {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kNo, kNo},                     // qdbxt04: Q, A, G-N, R+S
    {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kNo, kNo},                     // qdbxt05: Q, A, G-N, O
}};

}  // namespace

const database::TableDef& xtTable(int table) {
    const auto all = database::transactionTables();
    // Checked before the subtraction, because table 0 would otherwise turn into a huge unsigned
    // position.
    if (table < 1 || table > static_cast<int>(all.size()))
        throw platform::Error("no transaction table " + std::to_string(table));
    return all[static_cast<size_t>(table - 1)];
}

int indexForOrder(int table, int order) {
    if (table < 1 || table > 5 || order < 0 || order > 12) return 0;
    return kOrders[static_cast<size_t>(table - 1)][static_cast<size_t>(order)];
}

int tableOfKind(int kind) {
    switch (kind) {
    case k837: return 3;
    case k835: return 4;
    case k277: return 5;
    case k997: return 2;
    default: return 0;
    }
}

// Stops at the first table that fails and leaves the tables made before it in place.
bool CTL44900F(platform::Session& s, std::string* why) {
    for (int t = 1; t <= 5; ++t) {
        const database::TableDef& def = xtTable(t);
        try {
            platform::createTable(s, def.file(), def.layout());
            platform::WorkAreas areas(s);
            areas.select(1);
            if (!areas.use(def.file(), def.name, platform::OpenMode{false, false})) {
                // The refusal is reported through the return value, so the session's flag is
                // cleared and does not linger for later code.
                s.netErr = false;
                if (why) *why = def.file() + " is in use by another program.";
                return false;
            }
            for (int n = 1; n <= def.indexCount(); ++n) areas.current().createIndex(def.indexFile(n), def.keyExpr(n));
            areas.closeAll();
        } catch (const platform::Error& e) {
            if (why) *why = def.file() + ": " + e.what();
            return false;
        }
    }
    return true;
}

int CTL44900G(platform::WorkAreas& areas, int table, int area, int order) {
    // Looked up before the select, so a refused order leaves the selected area and its open table
    // as they were.
    const int index = indexForOrder(table, order);
    if (index == 0) return 0;
    areas.select(area);
    try {
        if (!database::openTable(areas, xtTable(table), index)) return 0;
    } catch (const platform::Error&) {
        return 0;
    }
    return area;
}

bool CTL44900H(platform::Session& s, const std::string& folder, const std::string& separator) {
    for (int t = 1; t <= 5; ++t)
        if (!platform::fileExists(folder + separator + xtTable(t).file(), s.cwd())) return false;
    return true;
}

namespace {

// Gives -1 both for a table that is held and for one that raises an error; 0 therefore means an
// opened, empty table.
long countIn(platform::Session& s, const std::string& file) {
    try {
        auto t = platform::openTable(s, file, platform::OpenMode{true, true});
        if (!t) {
            s.netErr = false;
            return -1;
        }
        return static_cast<long>(t->recCount());
    } catch (const platform::Error&) {
        return -1;
    }
}

}  // namespace

std::string CTL44900I(platform::Session& s, const std::string& folder, const std::string& separator) {
    auto file = [&](int t) { return folder + separator + xtTable(t).file(); };
    if (!platform::fileExists(file(2), s.cwd())) return "No Files Scanned";
    std::string out = "Scanned X12 Files.\r\n 997 Records = " + std::to_string(countIn(s, file(2))) + "\r\n";
    // Each line only while the file before it and its own are there.
    static constexpr std::pair<int, const char*> kNext[] = {{3, " 837 Records = "}, {5, " 277 Records = "},
                                                            {4, " 835 Records = "}};
    // The chain runs 997, 837, 277, 835. A missing qdbxt03 ends the text after the 997 line, even
    // if the later two tables exist.
    int before = 2;
    for (const auto& [t, label] : kNext) {
        if (!platform::fileExists(file(before), s.cwd()) || !platform::fileExists(file(t), s.cwd())) break;
        out += label + std::to_string(countIn(s, file(t))) + "\r\n";
        before = t;
    }
    return out;
}

long rowCount(platform::Session& s, int table) {
    if (!platform::fileExists(xtTable(table).file(), s.cwd())) return -1;
    return countIn(s, xtTable(table).file());
}

// The bytes are hashed as given, so the same file reached by another spelling or case of its path
// gets another digest. 13 hash bytes become 26 hex digits.
std::string pathDigest(std::string_view path) {
    // A static initializer runs once, before the first hash.
    static const int ready = sodium_init();
    (void)ready;
    std::array<unsigned char, kDigestWidth / 2> out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(path.data()), path.size(),
                       nullptr, 0);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(kDigestWidth);
    for (unsigned char c : out) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

std::string number4(int count) {
    // The pad is used just for sums below 1000: count 3 gives "1003", count -5 gives " 995".
    std::string n = std::to_string(count + 1000);
    return n.size() < 4 ? std::string(4 - n.size(), ' ') + n : n;
}

namespace {
// The added 100000 keeps counts from 0 to 899999 at six digits, so text order equals number order.
std::string number6(int count) { return std::to_string(100000 + count); }
int fromNumber6(std::string_view key, std::size_t at) {
    if (key.size() < at + 6) return 0;
    int v = 0;
    for (char c : key.substr(at, 6)) {
        if (c < '0' || c > '9') return 0;
        v = v * 10 + (c - '0');
    }
    return v - 100000;
}
}  // namespace

std::string scanKey(std::string_view path, int interchange, int set, int item) {
    // Interchange 2, set 1, item 3 gives the digest, then 100002 100001 100001 100003 100000: 26 +
    // 30 = 56 characters.
    return pathDigest(path) + number6(interchange) + number6(1) + number6(set) + number6(item) + number6(0);
}

KeyNumbers keyNumbers(std::string_view key) {
    // The offsets are 0, 12 and 18 past the digest; the group at 6 is constant and is skipped.
    return {fromNumber6(key, kDigestWidth), fromNumber6(key, kDigestWidth + 12), fromNumber6(key, kDigestWidth + 18)};
}

}  // namespace zq::x12tm
