// Test support: a filed carrier batch of a solo provider for the NSF tests.
#pragma once
#include <string>

#include "claims/carrier.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::comms::testing {

inline const std::string kCarrier = "I0000001";

// Carrier I0000001 with the provider's contract (submitter ids, name,
// receiver, test letter), and `claims` patients P0000010 ... with one claim
// each of two lines (100.00 and `fee`), gathered and filed into a new batch.
// `service`: the carrier's clearing service.
inline std::string filedBatch(claims::testing::DataDir& d, int claims, const std::string& fee = "100.00",
                              const std::string& service = "") {
    d.carrier(kCarrier, "ACME HEALTH", "DCF", service);
    d.contract("P0000001" + kCarrier, {{"QDB02B", "PROV-NUM-1"}, {"QDB02C", "B"},
                                       {"QDB02E", "SUBMITTER0000001SUB002BATC3PROVBATCH00001"},
                                       {"QDB02K", "Submitter Name"}, {"QDB02T", "RECEIVER00000001B"},
                                       {"QDB02D", "F"}, {"QDB02I", "E"}});
    for (int i = 0; i < claims; ++i) {
        std::string n = std::to_string(10 + i);
        n.insert(0, 7 - n.size(), '0');
        const std::string p = "P" + n, inv = "I00" + n;
        d.selfPay(p, "C00" + n, kCarrier, inv);
        d.addRow("qdb140", {{"QDB14A", inv + "0102"}, {"QDB14B", "99213"}, {"QDB14G", fee}, {"QDB14I", "1"}});
    }
    const claims::Processing pr = d.processing();
    const std::string batch = claims::CTLD10402(d.s(), pr, {.carrier = kCarrier, .mode = 2});
    claims::CTLD10501(d.s(), pr, {.batch = batch, .carrier = kCarrier});
    return batch;
}

}  // namespace zq::comms::testing
