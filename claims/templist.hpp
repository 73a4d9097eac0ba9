// The temporary claim list of a batch run: the batch-claim keys of one
// carrier and batch, taken before the run changes them, read back entry by
// entry, then erased.
//
// The list belongs to the run alone: it is held by the run (named by the
// owner id, as the system names it) and never written into the shared data
// directory, so two users processing batches for the same owner at the same
// moment never read or overwrite each other's list.
//
//   TempList list(s, owner);
//   TempListResult r = list.build(carrier, batch, 1);
//   if (r.error) ... r.value() is 9999999999.001 / .002
//   for (long n = 1; n <= r.count; ++n) { TempEntry e = list.read(n); ... e.key }
//   list.erase();
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

class Tables;

struct TempListResult {
    long count = 0;
    int error = 0;            // 0 none, 1 nothing to list, 2 no owner id, 3 no list
    // The system's error value: 9999999999.001 (.002, .003), else the count.
    platform::Decimal value() const;
};

struct TempEntry {
    std::string status;       // "001" no list yet, "002" no owner id, "004" found, "005" beyond the end
    std::string key;          // the batch-claim key when found
    uint32_t recno = 0;       // its record in qdb220 when the list was taken
};

class TempList {
public:
    TempList(platform::Session& s, std::string_view owner);

    // Mode 1 takes the batch-claim keys of carrier + batch (in key order)
    // into the list and returns their count; mode 2 only counts them. With
    // `db`, qdb220 is read through the caller's tables.
    TempListResult build(std::string_view carrier, std::string_view batch, int mode, Tables* db = nullptr);
    // Entry n (1-based).
    TempEntry read(long n) const;
    // Removes the list; error 0 when there was one.
    TempListResult erase();

private:
    platform::Session& s_;
    std::string owner_;
    bool built_ = false;
    std::vector<std::string> keys_;
    std::vector<uint32_t> recnos_;
};

}  // namespace zq::claims
