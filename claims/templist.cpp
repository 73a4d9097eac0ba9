#include "claims/templist.hpp"

#include <vector>

#include "claims/tables.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"

namespace zq::claims {

using platform::Decimal;

Decimal TempListResult::value() const {
    if (error == 0) return Decimal(count, 0);
    return Decimal(9999999999000LL + error, 3);
}

TempList::TempList(platform::Session& s, std::string_view owner) : s_(s), owner_(trimmed(owner)) {}

TempList::~TempList() {
    try {
        erase();
    } catch (...) {
    }
}

std::filesystem::path TempList::file() const { return s_.scratch(owner_ + ".TPF"); }

TempListResult TempList::build(std::string_view carrier, std::string_view batch, int mode, Tables* db) {
    TempListResult r;
    if (!given(carrier) || !given(batch)) {
        r.error = 1;
        return r;
    }
    if (!given(owner_)) {
        r.error = 2;
        return r;
    }
    std::vector<std::string> keys;
    {
        std::unique_ptr<Tables> own;
        if (!db) {
            own = std::make_unique<Tables>(s_, false);
            db = own.get();
        }
        scanPrefix(db->get("qdb220"), "QDB22A", pad(carrier, 8) + pad(batch, 12), [&](platform::Table& t) {
            keys.push_back(t.str("QDB22A"));
            return true;
        });
    }
    r.count = static_cast<long>(keys.size());
    if (mode != 1) return r;
    try {
        table_.reset();
        const std::string path = file().string();
        platform::createTable(s_, path, {{"QDB22A", 'C', 31, 0}});
        table_ = platform::openTable(s_, path, platform::OpenMode{false, false});
        if (!table_) throw platform::Error("the list is in use");
        for (const std::string& k : keys) {
            if (!table_->append()) throw platform::Error("the list cannot grow");
            table_->put("QDB22A", k);
        }
        table_->commit();
        built_ = true;
    } catch (const platform::Error&) {
        table_.reset();
        r.error = 3;
    }
    return r;
}

TempEntry TempList::read(long n) {
    if (!given(owner_)) return {"002", {}};
    if (!built_) return {"001", {}};
    if (!table_) return {"003", {}};
    if (n < 1 || static_cast<uint32_t>(n) > table_->recCount()) return {"005", {}};
    table_->go(static_cast<uint32_t>(n));
    return {"004", table_->str("QDB22A")};
}

TempListResult TempList::erase() {
    TempListResult r;
    if (!given(owner_)) {
        r.error = 2;
        return r;
    }
    if (!built_) {
        r.error = 1;
        return r;
    }
    table_.reset();
    built_ = false;
    std::error_code ec;
    if (!std::filesystem::remove(file(), ec)) r.error = 3;
    return r;
}

}  // namespace zq::claims
