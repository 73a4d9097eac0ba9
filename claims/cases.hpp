// Institutional claims: a patient's cases (admissions) with their UB codes,
// the claims filed under a case, their diagnoses, and the processing of one
// released claim into a batch of its own.
//
// A case is one row in each of qdb390 (dates, status, condition codes),
// qdb510 (diagnoses and procedures) and qdb590 (occurrences), all keyed by
// the case id "CM" + 6 digits; qdb690 (value codes) is added by the first
// save of the value codes.
//
//   std::string id = claims::ADD27700(s, "I0000001", "P0000001", "P0000030");
//   std::string inv = claims::ADD27300(s, "P0000030", "P0000001", billing, id, 'B');
//   claims::CaseData c = claims::loadCase(s, id);
//
// Every function opens its tables in work areas of its own and closes them
// before it returns. Every update of an existing row takes its record lock;
// a refused lock leaves that row as it was.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims {

// ---------------------------------------------------------------- cases

// A new case of `person` (ADD27700, ADD13923): "CM" + 6 digits, the next id
// taken under the case table's lock, with its qdb510 ("AAAAAAAA" flags) and
// qdb590 rows. "" when the id could not be taken (nothing was added).
std::string ADD27700(platform::Session& s, std::string_view institution, std::string_view provider,
                     std::string_view person);

struct CaseRow {
    std::string id;
    platform::Date admission, discharge;
    char status = ' ';
};
// The person's cases, qdb390 order 3.
std::vector<CaseRow> personCases(platform::Session& s, std::string_view person);
// A case row of the selectors: "CM-" + the number without leading zeros
// (at least one digit) padded to 9, the admission date, a blank and the
// discharge date, padded to 36.
std::string DISP27700(const CaseRow& c, bool century);

struct OtherProcedure {
    std::string code;
    platform::Date date;
};
struct Occurrence {
    std::string code;
    platform::Date date;
};
struct OccurrenceSpan {
    std::string code;
    platform::Date from, to;
};

// Everything the case editor and its code dialogs show. `found` the case
// row exists; `hasCodes` its qdb510 row, `hasOccurrences` its qdb590 row,
// `hasValues` its qdb690 row.
struct CaseData {
    bool found = false, hasCodes = false, hasOccurrences = false, hasValues = false;
    platform::Date admission, discharge;
    char status = 'A';
    std::string principal, admitting;              // qdb510 B, C
    std::array<std::string, 8> otherDx;            // qdb510 D..K
    std::string procedure;                         // qdb510 L
    platform::Date procedureDate;                  // qdb510 M
    std::array<OtherProcedure, 5> otherProcedures; // qdb510 N/O .. V/W
    std::array<Occurrence, 8> occurrences;         // qdb590 B/C .. P/Q
    std::array<OccurrenceSpan, 2> spans;           // qdb590 R/S/T, U/V/W
    std::array<std::string, 7> conditions;         // qdb390 K..Q
    std::array<std::string, 8> values;             // qdb690 B, D, .. P
};
CaseData loadCase(platform::Session& s, std::string_view caseId);

// The case editor's write (CTLD35600A): admission and discharge dates,
// principal diagnosis copy and status letter on the case row; principal and
// admitting diagnoses and principal procedure with its date on the codes
// row. Nothing goes to the codes row when the case row's lock is refused.
// The other procedures are left as their dialog stored them.
struct CaseEdit {
    platform::Date admission, discharge;
    char status = 'A';
    std::string principal, admitting, procedure;
    platform::Date procedureDate;
};
void CTLD35600A(platform::Session& s, std::string_view caseId, const CaseEdit& e);
// The code dialogs' writes; each writes only its own fields of the rows that
// exist (value codes append their row when there is none).
void CTLD35602A(platform::Session& s, std::string_view caseId, const std::array<std::string, 8>& otherDx);
void CTLD35603A(platform::Session& s, std::string_view caseId, const std::array<Occurrence, 8>& occurrences,
                const std::array<OccurrenceSpan, 2>& spans);
void CTLD35605A(platform::Session& s, std::string_view caseId, const std::array<OtherProcedure, 5>& procedures);
void CTLD35607A(platform::Session& s, std::string_view caseId, const std::array<std::string, 8>& values);
void CTLD35609A(platform::Session& s, std::string_view caseId, const std::array<std::string, 7>& conditions);
// The description of an occurrence code: its text, code + "Not on File"
// when it is not in qdb540, "" for a blank code.
std::string CTLD35603B(platform::Session& s, std::string_view code);

// CTLD13927A mode 1: the case's principal diagnosis (QDB39H), "" when none.
std::string CTLD13927A(platform::Session& s, std::string_view caseId);

// ---------------------------------------------------------------- claims of a case

// A new claim of the case (ADD27300): invoice "I0" + 8 under the invoice
// table's lock, status "A" with today, its detail row (kind 1, amount 0,
// `billing`, the case id) and the case's diagnoses copied as claim
// diagnoses 01.. in the order principal, admitting, others, up to the first
// blank code. "" when the id could not be taken.
std::string ADD27300(platform::Session& s, std::string_view person, std::string_view provider,
                     const platform::Date& billing, std::string_view caseId, char relatedTo);

struct CaseClaimRow {
    std::string invoice;
    std::string text;       // DISP27300
};
// The claims of a case, qdb120 order 5.
std::vector<CaseClaimRow> caseClaims(platform::Session& s, std::string_view caseId, bool century);

// CTLD27301: the batch of the invoice's batch-claim row with row status
// "A"; "?" + 11 blanks when none.
std::string CTLD27301(platform::Session& s, std::string_view invoice);
// CTLD27303: the carrier of `batch`; else with mode 2 the patient's primary
// carrier; else "?" + 7 blanks.
std::string CTLD27303(platform::Session& s, std::string_view invoice, std::string_view batch, int mode);

// CTLD27500A: the code of claim diagnosis `k` ("01".."10"), 6 blanks when none.
std::string CTLD27500A(platform::Session& s, std::string_view k, std::string_view invoice);
// The ten start values of "Claim Diagnosis Codes": principal, admitting and
// the eight others of the case; empty when the case is not on file.
std::array<std::string, 10> caseDiagnoses(platform::Session& s, std::string_view caseId);
// CTLD27501A: writes the ten codes as claim diagnoses 01..10 (a blank code
// removes its row), then sets the line count QDB13H of each row to 0.
void CTLD27501A(platform::Session& s, std::string_view invoice, const std::array<std::string, 10>& codes);

// ---------------------------------------------------------------- single claim processing

struct InstitutionalRun {
    enum class Outcome {
        None,            // the coverage id is not 10 characters: nothing done
        NotReleased,     // "Claim not in a RELEASED Status."
        NotComplete,     // "Claim not Updated as Complete."
        NoLines,         // "Claim has no service lines." (nothing would be sent)
        NotPrimary,      // "Coverage Not Primary."
        Cancelled,
        Kept,            // answered No to the cancel
        Failed,          // the batch could not be made or the invoice was locked
        Processed,
    };
    Outcome outcome = Outcome::None;
    std::string batch, carrier;
    platform::Decimal amount{0, 2};   // the header's amount
};
// CTLD27401: files one released claim for the primary coverage `coverage`
// into a new batch (status "B", type "E") of its own, the claim to "D".
// A claim already sent whose batch row is complete may be cancelled:
// `cancel` is asked, and a Yes sets status "L", zeroes the line fees and
// the amount and removes its batch-claim rows; its payment rows are kept.
InstitutionalRun CTLD27401(platform::Session& s, std::string_view institution, std::string_view provider,
                           std::string_view invoice, std::string_view person, std::string_view guarantor,
                           std::string_view coverage, std::string_view isysini,
                           const std::function<bool()>& cancel);

}  // namespace zq::claims
