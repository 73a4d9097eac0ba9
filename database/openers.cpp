#include "database/openers.hpp"

#include <chrono>
#include <thread>

namespace zq::database {

namespace {

bool openIn(platform::WorkAreas& areas, const TableDef& t, int order,
            const platform::OpenMode* mode) {
    if (order < 0 || order > t.indexCount())
        throw platform::Error(std::string(t.name) + ": no index " + std::to_string(order));
    const bool opened = mode ? areas.use(t.file(), t.name, *mode) : areas.use(t.file(), t.name);
    if (!opened) return false;
    platform::Table& table = areas.current();
    try {
        if (order > 0) table.addIndex(t.indexFile(order));
        for (int n = 1; n <= t.indexCount(); ++n)
            if (n != order) table.addIndex(t.indexFile(n));
        table.setOrder(order > 0 ? 1 : 0);
        table.goTop();
    } catch (...) {
        areas.close();
        throw;
    }
    return true;
}

}  // namespace

bool openTable(platform::WorkAreas& areas, const TableDef& t, int order,
               platform::OpenMode mode) {
    return openIn(areas, t, order, &mode);
}

bool openTable(platform::WorkAreas& areas, const TableDef& t, int order) {
    return openIn(areas, t, order, nullptr);
}

bool openTable(platform::Session& s, const TableDef& t, int order) {
    return openIn(s.areas(), t, order, nullptr);
}

bool openTable(platform::Session& s, std::string_view name, int order) {
    return openTable(s, table(name), order);
}

bool retryBriefly(const std::function<bool()>& attempt) {
    for (int i = 0; i < 100; ++i) {
        if (attempt()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool openForRun(platform::Session& s, platform::WorkAreas& areas, const TableDef& t, bool bulk) {
    const bool wasErr = s.netErr;
    const bool opened = (bulk && openTable(areas, t, 1, platform::OpenMode{false, false})) ||
                        retryBriefly([&] { return openTable(areas, t, 1, platform::OpenMode{true, false}); });
    if (opened) s.netErr = wasErr;
    return opened;
}

#define ZQ_DATABASE_DEFINE_OPENER(fn, tbl, idx)                              \
    bool fn(platform::Session& s) { return openTable(s, table(tbl), idx); } \
    bool fn(platform::WorkAreas& areas) { return openTable(areas, table(tbl), idx); }
ZQ_DATABASE_OPENERS(ZQ_DATABASE_DEFINE_OPENER)
#undef ZQ_DATABASE_DEFINE_OPENER

std::span<const OpenerEntry> openerList() {
#define ZQ_DATABASE_LIST_OPENER(fn, tbl, idx) {#fn, tbl, idx, static_cast<bool (*)(platform::Session&)>(&fn)},
    static const OpenerEntry list[] = {ZQ_DATABASE_OPENERS(ZQ_DATABASE_LIST_OPENER)};
#undef ZQ_DATABASE_LIST_OPENER
    return list;
}

}  // namespace zq::database
