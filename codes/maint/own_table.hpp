// own_table: a code table opened through its opener in work areas of its own.
#pragma once

#include "platform/session.hpp"

namespace zq::codes {

// One of the code tables, open in work areas of its own; `t` is null when
// the opener refused.
struct OwnTable {
    platform::WorkAreas areas;
    platform::Table* t = nullptr;
    OwnTable(platform::Session& s, bool (*opener)(platform::WorkAreas&)) : areas(s) {
        areas.select(1);
        if (opener(areas)) t = &areas.current();
    }
};

}  // namespace zq::codes
