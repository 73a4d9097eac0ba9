// The guard against posting one remittance twice.
//
// A remittance is known by its payments: the check or EFT trace number of
// every transaction set (TRN02) with the payer's id (TRN03); a file without
// TRN segments by its sender and interchange control number (ISA06, ISA13).
// When a remittance batch starts posting a file, the file's key (16
// hexadecimal characters) is stored in the batch row's QDB19G and its
// interchange control number in QDB19B. Another batch over the same payments
// is then refused, whatever file or archive copy it names.
//
//   RemitIdentity id = remittanceIdentity(src.segments());
//   std::string earlier = postedBefore(s, id, "RB0000000002");
//   if (!earlier.empty()) { /* refuse: alreadyPostedText(id, earlier) */ }
//   recordPosted(s, "RB0000000002", id);
//
// Postings without a remittance batch (the X12 posting of a conversion) can
// keep the key where their own rows are (e.g. a payment's QDB15B) and ask
// `postedBefore` for the remittance batches as well.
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
    bool empty() const { return key.empty(); }
};

RemitIdentity remittanceIdentity(const x12in::SegmentArray& a);

// The remittance batch other than `except` whose row carries the key; ""
// when none does.
std::string postedBefore(platform::Session& s, const RemitIdentity& id, std::string_view except = {});

// Stores the key on the batch row under its record lock; false when the row
// is missing or the lock is refused.
bool recordPosted(platform::Session& s, std::string_view batch, const RemitIdentity& id);

// "Remittance already posted by batch RB0000000001 (trace 12345, interchange
// 000000905); it is not posted again."
std::string alreadyPostedText(const RemitIdentity& id, std::string_view batch);

}  // namespace zq::remit
