// Test helpers for the maintenance tests: rows put into a fixture data
// directory by field name, and the rows that are still live afterwards.
#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "database/tests/fixture.hpp"
#include "platform/session.hpp"

namespace zq::database::testing {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Appends one row (shared open, under the append lock).
inline void addRow(platform::Session& s, const std::string& tableName, const Fields& fields,
                   bool deleted = false) {
    putRow(s, tableName, fields, deleted);
}

// The values of `field` (trimmed) of the rows not marked deleted.
inline std::multiset<std::string> liveValues(platform::Session& s, const std::string& tableName,
                                             const std::string& field) {
    std::multiset<std::string> out;
    platform::WorkAreas areas(s);
    areas.select(1);
    EXPECT_TRUE(openTable(areas, table(tableName), 0));
    platform::Table& t = areas.current();
    for (uint32_t r = 1; r <= t.recCount(); ++r) {
        t.go(r);
        if (!t.deleted()) out.insert(t.trim(field));
    }
    return out;
}

inline bool isLive(platform::Session& s, const std::string& tableName, const std::string& field,
                   const std::string& value) {
    return liveValues(s, tableName, field).count(value) > 0;
}

inline uint32_t rowCount(platform::Session& s, const std::string& tableName) {
    platform::WorkAreas areas(s);
    areas.select(1);
    EXPECT_TRUE(openTable(areas, table(tableName), 0));
    return areas.current().recCount();
}

}  // namespace zq::database::testing
