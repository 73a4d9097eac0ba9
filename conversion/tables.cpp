#include "conversion/tables.hpp"

#include <chrono>
#include <thread>

#include "database/ids.hpp"
#include "database/openers.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"

namespace zq::conversion {

namespace {

// A refusal is another user's lock held for a moment; wait it out for up to
// two seconds before giving up.
template <class F>
bool withWaits(F&& attempt) {
    for (int i = 0; i < 100; ++i) {
        if (attempt()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

RunTables::RunTables(platform::Session& s, bool bulk)
    : s_(s), bulk_(bulk), areas_(std::make_unique<platform::WorkAreas>(s)) {}

RunTables::~RunTables() {
    try {
        closeAll();
    } catch (...) {
    }
}

platform::Table& RunTables::get(std::string_view name, int order) {
    auto it = open_.find(name);
    if (it == open_.end()) {
        const database::TableDef& def = database::table(name);
        areas_->select(0);
        Open o;
        const bool wasErr = s_.netErr;
        if (bulk_ && database::openTable(*areas_, def, 1, platform::OpenMode{false, false})) {
            o.exclusive = true;
        } else if (!withWaits([&] { return database::openTable(*areas_, def, 1, platform::OpenMode{true, false}); })) {
            throw LockRefused(def.file(), true);
        }
        s_.netErr = wasErr;
        o.table = &areas_->current();
        it = open_.emplace(std::string(name), o).first;
    }
    platform::Table& t = *it->second.table;
    if (t.order() != order) t.setOrder(order);
    return t;
}

bool RunTables::exclusive(std::string_view name) const {
    auto it = open_.find(name);
    return it != open_.end() && it->second.exclusive;
}

void RunTables::append(platform::Table& t) {
    if (!withWaits([&] { return t.append(); })) throw LockRefused(t.path().filename().string());
    s_.netErr = false;
    claimRows_.emplace_back(&t, t.recno());
}

std::string RunTables::appendId(platform::Table& t, const database::TableDef& def) {
    return appendId(t, def, def.idPrefix, def.idDigits);
}

std::string RunTables::appendId(platform::Table& t, const database::TableDef& def, std::string_view prefix,
                                int digits) {
    const std::string counter = std::string(def.name) + "|" + std::string(prefix);
    auto it = lastId_.find(counter);
    if (it != lastId_.end() && exclusive(def.name)) {
        std::string id = database::formatId(prefix, ++it->second, digits);
        if (static_cast<int>(id.size()) - static_cast<int>(prefix.size()) > digits)
            throw platform::Error(std::string(def.name) + ": no free id after " +
                                  database::formatId(prefix, it->second - 1, digits));
        t.append();
        t.put(def.fields[0].name, id);
        claimRows_.emplace_back(&t, t.recno());
        return id;
    }
    std::string id;
    withWaits([&] {
        id = database::appendNewId(s_, t, def, prefix, digits);
        return !id.empty();
    });
    if (id.empty()) throw LockRefused(def.file());
    s_.netErr = false;
    claimRows_.emplace_back(&t, t.recno());
    if (exclusive(def.name)) lastId_[counter] = std::stoull(id.substr(prefix.size()));
    return id;
}

bool RunTables::lock(platform::Table& t) {
    if (withWaits([&] { return t.rlock(); })) {
        s_.netErr = false;
        return true;
    }
    return false;
}

void RunTables::beginClaim() { claimRows_.clear(); }

size_t RunTables::rollbackClaim() {
    size_t n = 0;
    for (auto it = claimRows_.rbegin(); it != claimRows_.rend(); ++it) {
        platform::Table& t = *it->first;
        t.go(it->second);
        if (t.eof() || !lock(t)) continue;
        t.del();
        t.commit();
        ++n;
    }
    claimRows_.clear();
    return n;
}

void RunTables::commit() {
    for (auto& [name, o] : open_) o.table->commit();
}

void RunTables::closeAll() {
    claimRows_.clear();
    lastId_.clear();
    open_.clear();
    if (areas_) areas_->closeAll();
}

}  // namespace zq::conversion
