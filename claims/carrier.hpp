// Carrier batches: a processing batch holding the claims of one insurance
// carrier, type "F" (primary claims) or "K" (secondary claims).
//
// Unattended, as a command file runs it (PROCESSDATA=CARRIER):
//
//   Processing p;  p.institution = ...; p.provider = ...; p.iprocini = ...;
//   std::string batch = CTLD10402(s, p, {.carrier = "I0000123", .mode = 2});
//   RunTotals t = CTLD10501(s, p, {.batch = batch, .carrier = "I0000123"});
//
// CTLD10402 creates the batch (when the carrier's claims are output at all)
// and gathers the released claims whose patient's primary (secondary)
// coverage is with the carrier; CTLD10501 checks every claim of the batch,
// suspends the failing ones and files the others.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "claims/process.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

struct CarrierBatchRequest {
    std::string carrier;
    char kind = 'A';          // "A" primary, "B" secondary, "C" health-care services review request
    int mode = 2;             // 0 ask first, 1 unattended with progress, 2 without asking
    std::string altBatchId;   // QDB20L
    // Mode 0: the answer to "Include Released Invoices" ("YES" gathers).
    std::function<std::string()> answer;
    // A batch made before (by a run that was stopped while it gathered):
    // the claims are gathered into it instead of a new one; those it holds
    // already are not gathered twice.
    std::string batch = "?";
    // Told the new batch's id as soon as its row is on file, before claims
    // are gathered into it.
    std::function<void(const std::string&)> made;
};

// The batch type letter of a carrier batch kind: "F", "K", or blank.
char carrierBatchType(char kind);

// Creates and fills a carrier batch. Returns the batch id, or "?" when none
// was made (a carrier id that is not 8 characters, a carrier whose claims are
// not output, a refused lock). `gathered` receives the claims put in.
std::string CTLD10402(platform::Session& s, const Processing& p, const CarrierBatchRequest& r,
                      long* gathered = nullptr);

// Gathers into an existing batch: released claims (status "C") with a
// primary active enrollment at the carrier for kind "A", primary-reconciled
// claims ("E") with a secondary one for kind "B". Each gets its batch-claim
// row and the status "A" (kind "A") or "F" (kind "B"). Returns the count.
long gatherCarrierClaims(Tables& db, const Processing& p, std::string_view batch, std::string_view carrier,
                         char kind);

struct BatchRunRequest {
    std::string batch;
    std::string carrier;
    // The control totals entered for the batch; each is checked against the
    // batch when given, and a difference is asked about.
    std::optional<long> enteredCount;
    std::optional<platform::Decimal> enteredAmount;
};

// The carrier batch processing run. Every claim of carrier + batch (from the
// temporary list) is checked in this order: invoice and patient (reason R),
// guarantor and enrollment in the batch's coverage order (B, M, I or H),
// carrier (N), lines (Q), the edit checks (O). A failing claim is suspended,
// the others filed ("D" for a primary batch, "F" for a secondary one).
// Claims of the batch that were posted without a known carrier are suspended
// with reason P. The batch ends Pending, or Void when nothing was filed.
RunTotals CTLD10501(platform::Session& s, const Processing& p, const BatchRunRequest& r);

}  // namespace zq::claims
