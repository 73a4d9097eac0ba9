// The temporary claim list of a batch run: the batch-claim keys of one
// carrier and batch, copied before the run changes them, in a one-field
// table (QDB22A) named by the owner id with the extension ".TPF".
//
// The list lives in the run's private scratch folder (Session::scratch), not
// in the shared data directory, so two users processing batches for the same
// owner at the same moment never write into each other's list.
//
//   TempList list(s, owner);
//   TempListResult r = list.build(carrier, batch, 1);
//   if (r.error) ... r.value() is 9999999999.001 / .002 / .003
//   for (long n = 1; n <= r.count; ++n) { TempEntry e = list.read(n); ... e.key }
//   list.erase();
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/dbf.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

class Tables;

struct TempListResult {
    long count = 0;
    int error = 0;            // 0 none, 1 nothing to list, 2 no owner id, 3 no file
    // The system's error value: 9999999999.001 (.002, .003), else the count.
    platform::Decimal value() const;
};

struct TempEntry {
    std::string status;       // "001" no list yet, "002" no owner id, "003" no file, "004" found, "005" beyond the end
    std::string key;          // the batch-claim key when found
};

class TempList {
public:
    TempList(platform::Session& s, std::string_view owner);
    ~TempList();
    TempList(const TempList&) = delete;
    TempList& operator=(const TempList&) = delete;

    // Mode 1 copies the batch-claim keys of carrier + batch (in key order)
    // into the list and returns their count; mode 2 only counts them. With
    // `db`, qdb220 is read through the caller's tables.
    TempListResult build(std::string_view carrier, std::string_view batch, int mode, Tables* db = nullptr);
    // Entry n (1-based).
    TempEntry read(long n);
    // Removes the list; error 0 when it was there.
    TempListResult erase();

    // Where the list is kept.
    std::filesystem::path file() const;

private:
    platform::Session& s_;
    std::string owner_;
    bool built_ = false;
    std::unique_ptr<platform::Table> table_;
};

}  // namespace zq::claims
