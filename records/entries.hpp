// Medical records: a patient's dated entries (qdb450), their texts (entry id
// + ".txt" in the medical-records folder), test results (qdb490) and the
// lines of the printed entry, listing and rounds report. No display.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"
#include "platform/values.hpp"

namespace zq::records {

struct Entry {
    std::string id;        // QDB45A "R" + 7 digits
    std::string patient;   // QDB45B
    std::string type;      // QDB45C letter A..E
    platform::Date date;   // QDB45D
    std::string time;      // QDB45E "HH:MM:SS"
    std::string subject;   // QDB45F
    std::string provider;  // QDB45G
    std::string link;      // QDB45I invoice id or blank
};

enum class Write { Done, Locked, NotFound, BadName };

// The type text of a letter (code table 0043), "" for another letter.
std::string typeText(std::string_view letter);
// "HH:MM:SS" of a clock time.
std::string clockText(int h, int m, int s);
std::string nowText();

// Appends an entry: next id under the table's lock, the patient, type,
// date, time and provider. "" when the table could not be locked.
std::string addEntry(platform::Session& s, std::string_view patient, std::string_view type,
                     std::string_view provider, const platform::Date& date, std::string_view time);

std::optional<Entry> findEntry(platform::Session& s, std::string_view id);
// A patient's entries in date and time order (order 2).
std::vector<Entry> patientEntries(platform::Session& s, std::string_view patient);
// A provider's entries in date and time order (order 3).
std::vector<Entry> providerEntries(platform::Session& s, std::string_view provider);
// The first and last entry of the whole table in order 3 (listing defaults).
std::optional<std::pair<Entry, Entry>> firstAndLast(platform::Session& s, std::string_view provider = {});

// The screens' check of an entry id: "" when it is on file, else the
// message ("Error Code: CTLDW236 MRSID=LEN : ..." / "...=EOF : ...").
std::string checkEntryId(platform::Session& s, std::string_view id, std::string_view code);

// The entry text: "" when the file is missing.
std::string readText(platform::Session& s, const std::string& folder, std::string_view id);
// Writes the text whole and replaces the old file in one step.
Write writeText(platform::Session& s, const std::string& folder, std::string_view id, std::string_view text);

// Whether `invoice` names a claim that exists and is not canceled ("L").
bool liveLink(platform::Session& s, std::string_view invoice);

// "Save": under the entry's record lock write subject, date and time (and
// the link when it is a 10-character id to a live claim), then the text.
// A refused lock writes neither (the text would otherwise belong to fields
// still on file as before).
Write saveEntry(platform::Session& s, const std::string& folder, const Entry& e, std::string_view text);

// "Encounter": a new claim (invoice "I0" + 8, qdb110 status "A" today,
// qdb120 with the patient, provider, amount 0 and `billingDate`) when the
// entry has no live link, then the entry and its text written with the
// link. Returns the linked invoice id ("" when a lock was refused).
std::string encounter(platform::Session& s, const std::string& folder, const Entry& e, std::string_view text,
                      const platform::Date& billingDate);

// ---- test results
struct Result {
    std::string test, testName, unit, unitName;
    platform::Decimal value;
    bool testFound = false, unitFound = false;
};
std::vector<Result> results(platform::Session& s, std::string_view entryId);
// Appends a result row for `test` (its unit, result 0). false when the test
// is missing or the table is locked.
bool addResult(platform::Session& s, std::string_view entryId, std::string_view test, const platform::Date& date,
               std::string_view time);
// The row of the diagnostic record's list.
std::string resultRow(const Result& r);

// ---- printouts
// Splits a text at CR LF and after `width` characters; nothing is lost.
std::vector<std::string> wrapText(std::string_view text, size_t width = 72);

// HH x 10000 + MM x 100 + SS of "HH:MM:SS".
int timeValue(std::string_view hhmmss);
// The listing's range test.
bool inRange(const Entry& e, const platform::Date& startDate, std::string_view startTime,
             const platform::Date& endDate, std::string_view endTime);
// The record-type filter (code table 0044 letter): A all, B type A, C type B, D type C.
bool passesFilter(const Entry& e, std::string_view filter);

struct PrintedLine {
    int halfRow;   // in half rows of the 66-row page (head lines are half a row apart)
    int col;       // 0-based column of the 80
    std::string text;
    bool half = false;   // one of lines half a row apart: printed in a font half a row high
};
using PrintedPage = std::vector<PrintedLine>;

struct EntryHead {
    std::string typeText, patientName, systemId, alternateId;
};
// The pages of one printed entry.
std::vector<PrintedPage> entryPages(const Entry& e, const EntryHead& head, std::string_view text,
                                    const platform::Date& today);

struct ListingRange {
    platform::Date startDate, endDate;
    std::string startTime = "00:00:00", endTime = "23:59:59";
    std::string filter = "A";   // code table 0044 letter
};
// The pages of a patient's medical record listing (CTLD29402).
std::vector<PrintedPage> listingPages(platform::Session& s, const std::string& folder, std::string_view patient,
                                      std::string_view provider, const ListingRange& r, const platform::Date& today,
                                      std::string_view printTime);
// The pages of a provider's rounds report (CTLD23701).
std::vector<PrintedPage> roundsPages(platform::Session& s, const std::string& folder, std::string_view provider,
                                     const ListingRange& r, const platform::Date& today, std::string_view printTime);
// "F.LAST CRED", or "Provider Not On File".
std::string providerLine(platform::Session& s, std::string_view provider);

// A page as plain text lines (row by row, columns placed), for tests and
// the preview.
std::vector<std::string> pageText(const PrintedPage& p);

// A person's alternate id (QDB04Q), "" when not on file.
std::string alternateId(platform::Session& s, std::string_view id);
// Names of a person: "First M Last" as the screens head them.
std::string personName(platform::Session& s, std::string_view id);

}  // namespace zq::records
