// Person and carrier lists exchanged with outside bookkeeping files: QIF
// "List of Accounts" (persons by alternate id) and "Category List"
// (carriers by payer id), and the CSV export of persons with or without
// their invoices. The dialogs are in database/ui/exchange_screens.hpp.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::database {

// Kind 1: accounts (persons), kind 2: categories (carriers).
enum class QifKind { Accounts = 1, Categories = 2 };

// ---- reading

// The records of a QIF file: CR and vertical tab become blanks, a "^" ends
// a record, which is kept with trailing blanks removed; text after the last
// "^" is not a record.
std::vector<std::string> qifRecords(std::string_view bytes);

// One record's parts. Markers count only at the start of a word (the start
// of the record or after a blank or line end), in their order: accounts N,
// T, D; categories N, D, I (the last marker is the last such word, so a
// description may hold words beginning with it). A name that no later
// marker ends is not a name.
struct QifRecord {
    bool named = false;            // a name was started and ended by a marker
    std::string name, type, description;   // trimmed
};
QifRecord parseQifRecord(std::string_view record, QifKind kind);

// A description "Last, First M." split into last name, first name and
// middle initial (blanks after the comma are not part of the first name).
struct PersonName {
    std::string last, first, middle;
};
PersonName splitQifName(std::string_view description);

// Imports the records: a person (accounts) or carrier (categories) is added
// for every named record whose name no row holds yet as alternate id (payer
// id). Returns the number added.
int importQif(platform::Session& s, std::string_view bytes, QifKind kind);

// ---- writing

// The QIF text of the persons with an alternate id (accounts) or carriers
// with a payer id (categories), in that id's order; `crlf`: CR LF after the
// header and after each record.
std::string exportQif(platform::Session& s, QifKind kind, bool crlf);

// The CSV text of every person in alternate-id order, one line each, or,
// `claims`, one line per invoice of the person (none for a person without
// invoices). Fields holding a comma, a quote or a line end are quoted.
std::string exportCsv(platform::Session& s, bool claims);

// A CSV field quoted when it has to be.
std::string csvField(std::string_view text);

}  // namespace zq::database
