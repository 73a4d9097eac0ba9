// carrier_fill: the data directory the compile benchmarks work on, filled
// directly in the tables: a provider, a carrier with its contract, patients
// (every fourth a dependent), coverages, enrollments, invoices with
// diagnoses and three service lines, and the batch rows (batch,
// batch-carrier, batch-claim and batch-line rows).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/session.hpp"

namespace zq::bench {

// `n` as `width` digits, zero-filled on the left.
std::string num(long n, int width);

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b);

struct Batch {
    std::string id;
    long claims;
    long firstInvoice;
};

// The claims of the batches: invoices numbered on from `firstInvoice`;
// `format` is the batch's file format letter ('I' NSF, 'J' X12); with
// `reviews` every invoice also gets a services review row (the 278).
void fillBatches(platform::Session& s, const std::vector<Batch>& batches, char format, bool reviews = false);

}  // namespace zq::bench
