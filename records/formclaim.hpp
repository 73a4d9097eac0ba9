// The claim editor in form layout: its field table of 250 rows (value,
// label, form box), loaded from the billing tables for one claim, the page
// title and the rows of "Select Claim". No display.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"

namespace zq::records {

struct FormRow {
    std::string value, label, box;
    int flag = 0;   // 1 for every labelled row
};

struct FormIds {
    std::string processingKey = "?", carrier = "?", invoice = "?", contract = "?", patient = "?", second = "?";
    std::string sysini, formOptions;
};

struct FormTable {
    std::array<FormRow, 251> rows;   // 1-based; row 0 unused
    std::string error;               // a value that does not fit its box (never cut)
    FormRow& operator[](size_t n) { return rows.at(n); }
    const FormRow& operator[](size_t n) const { return rows.at(n); }
};

// The fixed labels and box names (column 2 and 3) of every row.
FormTable blankForm();
// CTL37000B: the field table loaded for the ids (rows 180-184 hold the ids).
FormTable CTL37000B(platform::Session& s, const FormIds& ids);
// CTL37000J: one header row's value.
std::string CTL37000J(platform::Session& s, const FormIds& ids, int row);
// CTL37000O: one item of service line `line` (1-6, the n-th procedure row
// of the invoice), the items named by the rows of line 1 (60-79; empty when
// the invoice has fewer rows); item 21 the first 9 characters of the
// insurance id of the contract that letter 14 of the form options names
// ("B" the invoice's provider, "C" its referring source, "D" the batch
// owner when not the provider); any other item "ERR".
std::string CTL37000O(platform::Session& s, const FormIds& ids, int item, int line);
// CTL37000A: "Claim # :" + short invoice id padded to 15 + "Status : " + text.
std::string CTL37000A(platform::Session& s, std::string_view invoice);
// CTL37000M: characters 9-20 of the invoice's first claim-header key, or
// "?" + 11 blanks.
std::string CTL37000M(platform::Session& s, std::string_view invoice);
// CTL37000N: the carrier of the patient's active primary enrollment, else `current`.
std::string CTL37000N(platform::Session& s, std::string_view patient, std::string_view current);

// The rows of "Select Claim" for a patient, with their invoice ids.
struct ClaimRow {
    std::string invoice, text;
};
std::vector<ClaimRow> claimRows(platform::Session& s, std::string_view patient);

// The sex letter of a person (QDB04N), "" when not on file.
std::string sexLetter(platform::Session& s, std::string_view person);
// "LAST, FIRST M." as "Select Claim" heads it.
std::string selectName(platform::Session& s, std::string_view person);

// CTLD37009A: the default date of a service line: empty when `lineFlag`
// is 0 or the code is blank; `which` 1 the from date (else the user default
// date of service), 2 the to date (else the from date, else that default).
platform::Date CTLD37009A(platform::Session& s, std::string_view systemId, const platform::Date& from,
                          const platform::Date& to, int lineFlag, std::string_view code, int which);
// A diagnosis code's description (qdb080), "" when not on file.
std::string diagnosisText(platform::Session& s, std::string_view code);

// The patient sex check boxes from the sex letter ("B" male, "C" female).
std::array<std::string, 2> sexBoxes(std::string_view letter);

}  // namespace zq::records
