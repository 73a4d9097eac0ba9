// Professional claim entry: the claim form values of one invoice as claim
// screen 139 carries them, and the writes behind its buttons: the save
// check, the claim write, the status after "Save" and "Release", the
// recompute of the invoice amount, the cancel, the reorder and the marking
// of a batch item as complete.
//
// Keys: a diagnosis is invoice + number (2); a procedure line invoice +
// diagnosis number (2) + line number (2). Payments (qdb150), modifiers
// (qdb160) and line supplements (qdb330) are filed under the line's key and
// move with the line when a save renumbers it.
//
//   claims::ClaimValues v = *claims::loadClaim(s, "I000000012", defaults);
//   v.lines[0].fee = platform::Decimal(4500, 2);
//   claims::CheckResult r = claims::CTLD13912(s, isysini, v);
//   claims::CTLD13907(s, r.result, v);            // nothing when the check failed
//
// Every function opens its tables in work areas of its own and closes them
// before it returns. Every row write takes the row's record lock; a refused
// lock skips that write.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

// One procedure line of the form.
struct ClaimLine {
    std::string key;                       // the key it was loaded under; "" for a new line
    std::string code;                      // procedure code (5)
    platform::Date from, to;
    int dx = 0;                            // linked diagnosis 1-4; 0 not linked (removed on save);
                                           // 5-99 filed under a diagnosis past DX4 (kept as filed)
    platform::Decimal fee{0, 2};           // unit fee
    int units = 0;
    std::array<std::string, 4> modifiers;  // 2 characters each
    std::string attributes = "AAAA" + std::string(16, ' ');   // 20
    std::string additional = std::string(4, ' ');              // QDB14M, passed through
    std::string supplement = std::string(200, ' ');
    bool paid = false;                     // payments are filed under its key
};

// The claim form values of one invoice.
struct ClaimValues {
    std::string invoice, person, provider;
    char status = ' ';                     // QDB11B when the form opened
    std::array<std::string, 4> dx;         // DX1-DX4
    char relatedTo = 'B';
    platform::Date diagnosisDate, priorIllness, unableFrom, unableTo, hospitalFrom, hospitalTo;
    std::string placeOfService = "00D";    // site (2) + place-of-service letter
    char typeOfService = 'B';
    char signatures = 'D', routine = 'A', encounter = 'A', outsideLab = 'A';
    std::string outsideLabCharges = "0.00";
    std::string localUse, resubmission, originalRef;
    std::string referring = "?";           // referring source id, "?" when none
    std::string preauth = std::string(8, ' ');
    std::string caseId = std::string(8, ' ');
    std::string linked = std::string(64, ' ');   // eight ids of 8
    std::vector<ClaimLine> lines;          // every line of the invoice, in key order
};

// The user defaults a claim without stored values starts from.
struct ClaimDefaults {
    char placeOfService = 'D';
    char typeOfService = 'B';
    char relatedTo = 'B';
    bool institution = false;              // the site number is "01" with an institution, else "00"
};

// The invoice's values (CTLD13900's load). Every stored line is carried.
// nullopt when the invoice is not on file.
std::optional<ClaimValues> loadClaim(platform::Session& s, std::string_view invoice, const ClaimDefaults& d);

// Save and release are open while the invoice has not been processed
// (status before "D").
inline bool beforeProcessing(char status) { return status < 'D'; }

// ---------------------------------------------------------------- save

// The save check (CTLD13912): 0 pass, 1 error (nothing may be saved), 2
// the analyser is shown and the save goes on. `line1`/`line2` the message
// of the last failing test.
struct CheckResult {
    int result = 0;
    std::string line1, line2;
    bool analyser = false;                 // ANALIZER=ON: the analysis dialog is shown
};
CheckResult CTLD13912(platform::Session& s, std::string_view isysini, const ClaimValues& v);

// The diagnosis numbers a save keeps: a blank DX ends the list, so the
// diagnoses after it are removed too.
std::array<std::string, 4> keptDiagnoses(const ClaimValues& v);

// The key each line of the form is filed under by a save: invoice +
// diagnosis (2) + the line's number among the lines of that diagnosis in
// screen order (2); "" for a line that is not linked or has no code. A line
// filed under a diagnosis past DX4 keeps its key.
std::vector<std::string> filingKeys(const ClaimValues& v);

// The claim write (CTLD13907): header, diagnoses, procedure lines with
// their modifiers and supplements. Nothing when `result` is 1. Lines are
// renumbered by filingKeys(); the payments, modifiers and supplement of a
// renumbered line move with it; lines the form dropped are deleted with
// their modifiers and supplement. `v` is left as the tables now hold it
// (new keys, removed lines gone). `warn` receives the warnings (title,
// text) of modifiers not on file.
void CTLD13907(platform::Session& s, int result, ClaimValues& v,
               const std::function<void(const std::string&, const std::string&)>& warn = {});

// Status after "Save" (CTLD13910): "A" with today unless it is "A";
// QDB12C person + "A", QDB12G `billing`.
void CTLD13910(platform::Session& s, int result, std::string_view invoice, std::string_view person,
               const platform::Date& billing);
// Release (CTLD13911): "C" with today, QDB12C person + "C", QDB12G
// `billing`, QDB12J the pre-authorization id (blanks for "?").
void CTLD13911(platform::Session& s, int result, std::string_view invoice, std::string_view person,
               std::string_view preauth, const platform::Date& billing);
// "Secondary": status "E" with today, QDB12C person + "E".
void secondaryStatus(platform::Session& s, std::string_view invoice, std::string_view person);
// The patient's primary carrier: the carrier of the enrollment with order
// letter "B" when its status is "B"; "" when none.
std::string primaryCarrierOf(platform::Session& s, std::string_view person);
// True when the patient has an enrollment with order letter "C".
bool hasSecondary(platform::Session& s, std::string_view person);

// The recompute (CTLD13909): every modifier row takes the units of its code
// (0 when unknown), each line's amount comes from the claims library's
// line-amount function under UNITS= (letter 13 of `isysini`), payments of
// type "A" are added and those of type "B" subtracted; written to QDB12F.
// Returns the amount. Nothing when `result` is 1.
platform::Decimal CTLD13909(platform::Session& s, std::string_view isysini, int result, std::string_view invoice);

// ---------------------------------------------------------------- cancel, reorder

// Cancel (CTLD13918, after its question): status "L" with today, every
// line's unit fee 0, QDB12C person + "L", QDB12F 0, the invoice's batch-claim
// rows removed. Payment rows are kept as they are. Refused (false) for an
// invoice at "D" or later.
bool CTLD13918(platform::Session& s, std::string_view invoice, std::string_view person);

// One pass of the reorder by the invoice's status letter.
struct ReorderOutcome {
    bool reordered = false;
    char newStatus = ' ';
    std::string message;                   // the "Claim Reorder" text
    std::string batch = "?", carrier;      // the batch item not marked complete ("?" none)
};
ReorderOutcome reorderInvoice(platform::Session& s, std::string_view invoice, std::string_view person);

// CTLD13921 on Yes: the batch item of `batch` and `carrier` marked
// complete (batch "E" when its letter is "F", batch-carrier row "B", its
// batch-claim and claim-line rows "B"), with today's date.
void markBatchComplete(platform::Session& s, std::string_view batch, std::string_view carrier);

}  // namespace zq::claims
