// The guard against posting one remittance twice.
//
// A remittance is known by its payments: the payer (TRN03), the check or
// EFT trace number (TRN02) and the amount (BPR02) of every transaction set
// (conversion/remitkey.hpp), never by the interchange that carried it; a
// file without TRN segments by its sender and interchange control number
// (ISA06, ISA13). Once a remittance batch has posted something of a file,
// the file's key (16 hexadecimal characters) is stored in the batch row's
// QDB19G and its interchange control number in QDB19B.
//
// Reconciling is guarded line by line by the claim lines themselves (a line
// once reconciled never matches again), so another batch over the same file
// posts what matches now and nothing twice. Generating builds new claims
// for every unit, so a remittance generated once is refused whole.
// Batches written before the key held the amount carry the key of the
// trace numbers and payers alone (`legacyKey`); they still stop the file.
//
//   RemitIdentity id = remittanceIdentity(src.segments());
//   std::string earlier = postedBefore(s, id, "RB0000000002", generate);
//   if (!earlier.empty()) { /* refuse: alreadyPostedText(id, earlier) */ }
//   ... walk ...
//   if (somethingPosted) recordPosted(s, "RB0000000002", id);
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "x12in/segments.hpp"

namespace zq::platform { class Session; }

namespace zq::remit {

struct RemitIdentity {
    std::string interchange;            // ISA13 of the first interchange
    std::vector<std::string> traces;    // TRN02 of every set, in file order
    std::string key;                    // 16 hex characters; "" for a file with no ISA
    std::string legacyKey;              // the key batches were given before it held the amount
    bool empty() const { return key.empty(); }
};

RemitIdentity remittanceIdentity(const x12in::SegmentArray& a);

// The remittance batch other than `except` that stops this file: one
// written with its legacy key, or with `whole` (generate mode) one that
// carries its key; "" when none does.
std::string postedBefore(platform::Session& s, const RemitIdentity& id, std::string_view except = {},
                         bool whole = true);

// Stores the key on the batch row under its record lock; false when the row
// is missing or the lock is refused.
bool recordPosted(platform::Session& s, std::string_view batch, const RemitIdentity& id);

// "Remittance already posted by batch RB0000000001 (trace 12345, interchange
// 000000905); it is not posted again."
std::string alreadyPostedText(const RemitIdentity& id, std::string_view batch);

}  // namespace zq::remit
