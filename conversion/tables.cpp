#include "conversion/tables.hpp"

#include "database/ids.hpp"
#include "database/openers.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"

namespace zq::conversion {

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
        // Before waiting for another run's table, ours are shared with it.
        auto share = [this] {
            for (auto& [n, t] : open_) t->share();
        };
        if (!database::openForRun(s_, *areas_, def, bulk_, share)) throw LockRefused(def.file(), true);
        it = open_.emplace(std::string(name), &areas_->current()).first;
    }
    platform::Table& t = *it->second;
    if (t.order() != order) t.setOrder(order);
    return t;
}

bool RunTables::exclusive(std::string_view name) const {
    auto it = open_.find(name);
    return it != open_.end() && !it->second->isShared();
}

void RunTables::append(platform::Table& t) {
    if (!database::retryBriefly([&] { return t.append(); })) throw LockRefused(t.path().filename().string());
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
    database::retryBriefly([&] {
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
    if (database::retryBriefly([&] { return t.rlock(); })) {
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
    // Records and index pages of every table first, then the counts: a run
    // killed meanwhile leaves its tables at one claim boundary, but for the
    // moment of the count writes.
    for (auto& [name, t] : open_) t->writeHeld();
    for (auto& [name, t] : open_) t->commit();
}

void RunTables::closeAll() {
    claimRows_.clear();
    lastId_.clear();
    open_.clear();
    if (areas_) areas_->closeAll();
}

}  // namespace zq::conversion
