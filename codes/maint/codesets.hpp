// The six code databases (diagnosis, procedure and the four institutional
// sets: condition, occurrence, value, revenue) share one design: a code, a
// 48-character description, and for procedures a fee, coding letters and
// unit values. This file holds the members as data, the editor's save, and
// the import and export of the four exchange formats:
//
//   10 blocked:   fixed columns, one record per CR LF line
//   11 delimited: code, field delimiter, description ..., record delimiter
//   12 XML:       <TRANSACTION><CODESET><CODE>..</CODE><TITLE>..</TITLE>..
//   13 DBF:       a table CODE C(w), TITLE C(48) [, AMOUNT N(7,2), UNITS N(3)]
//
// Engines only: no dialog. Files are read whole; exports are written to a
// temporary name beside the target and renamed over it, so a failed export
// leaves the old file as it was. Nothing is written to fixed scratch names.
//
// Every import replaces the description of a code already on file and
// appends the others; it never adds a second row for one code.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/session.hpp"
#include "platform/values.hpp"

namespace zq::codes {

struct CodeSet {
    char id;                        // 'D', 'P', 'C', 'O', 'V', 'R'
    std::string_view kind;          // "Diagnosis" ... the word in titles
    std::string_view table;         // "qdb080"
    std::string_view codeField, descField;
    int codeWidth;                  // the table's code width
    int addWidth;                   // the width "Add Code" offers
    int boundWidth;                 // "Starting Code:" / "Ending Code:" width
    std::string_view stem;          // file stem: dia, proc, cond ...
    bool procedure;                 // fee, letters and units travel too
    bool descriptionOrder;          // the table has a description index (order 2)
    int codePos, codeLen, descPos, descLen;   // blocked import defaults
    std::vector<int> xmlWidths;     // XML line columns
    std::string_view screen;        // "025", "026", "313" ...
};

// The members in menu order.
const std::vector<CodeSet>& codeSets();
const CodeSet& codeSet(char id);

enum class Exchange { Blocked = 10, Delimited = 11, Xml = 12, Dbf = 13 };
std::string_view exchangeWords(Exchange t);      // "Block Sequential ASCII" ...
std::string_view exchangeExtension(Exchange t);  // "txt", "seq", "xml", "dbf"
// The default exchange file: directory + "\" + stem + "." + extension.
std::string defaultExchangeFile(const CodeSet& m, Exchange t, std::string_view directory);

// One code as the exchange formats carry it.
struct CodeRow {
    std::string code;
    std::string description;
    platform::Decimal fee{0, 2};    // procedure
    int units = 1;                  // procedure basic unit value
    char method = 'A', type = 'A';  // procedure coding letters
    std::string substitution;       // procedure substitution value
};

// ---- editor save

enum class SaveResult { Saved, Refused, Locked };
// Saves `row` into the member's table (opened here, closed after). `opened`
// is the code the editor started with ("" for Add Code). A blank code, or a
// new code that already exists, is Refused ("... Code is already in database
// or is blank."); otherwise the row (new or existing) is written under its
// lock, Locked when the lock is refused.
SaveResult saveCode(platform::Session& s, const CodeSet& m, std::string_view opened, const CodeRow& row);
std::string refusedText(const CodeSet& m);       // " Diagnosis Code is already in database or is blank."

// ---- range filter

// Both bounds trimmed of trailing blanks; blank bounds are open. Codes
// compare as text, both bounds included.
bool inRange(std::string_view code, std::string_view start, std::string_view end);

// ---- code modification of the blocked import (code table 0032)

// 'A' leaves the code; 'B'..'E' insert "." after character 1..4 when the
// trimmed code is longer than that.
std::string modifyCode(std::string_view code, char letter);

// ---- import

struct ImportOptions {
    Exchange type = Exchange::Blocked;
    std::string file;                 // as the user typed it (resolved in the session's directory)
    std::string start, end;           // range filter
    int codePos = 1, codeLen = 6, descPos = 7, descLen = 48;   // blocked columns
    int feePos = 0, unitsPos = 0;     // procedure blocked columns (0: the defaults below)
    char modification = 'A';          // blocked
    platform::Decimal defaultFee{0, 2};
    int defaultUnits = 1;
    char method = 'A', codeType = 'A';   // procedure blocked import letters
    std::string fieldDelimiter = "*", recordDelimiter = "&";
};
// The dialog's defaults for a member.
ImportOptions importDefaults(const CodeSet& m, Exchange t, std::string_view directory);

struct ImportResult {
    bool fileFound = true;
    std::string fatal;                // why nothing was imported ("" when it ran)
    size_t added = 0, replaced = 0, outOfRange = 0;
    std::vector<std::string> problems;  // "dia.seq record 3: no code"
    bool clean() const { return fileFound && fatal.empty() && problems.empty(); }
};

// percent(0..100) is called as the import proceeds.
using Percent = std::function<void(int)>;
ImportResult importCodes(platform::Session& s, const CodeSet& m, const ImportOptions& o,
                         const Percent& percent = {});

// Parsers used by the import (and the tests): the records of a file.
struct ParsedRecord {
    size_t number = 0;                // record number in the file, from 1
    CodeRow row;
    bool hasFee = false, hasUnits = false;
};
struct Parsed {
    std::vector<ParsedRecord> records;
    std::vector<std::string> problems;
};
Parsed parseBlocked(const CodeSet& m, const ImportOptions& o, const std::vector<std::string>& lines,
                    std::string_view name);
Parsed parseDelimited(const CodeSet& m, std::string_view bytes, std::string_view fieldDelimiter,
                      std::string_view recordDelimiter, std::string_view name);
Parsed parseXml(const CodeSet& m, std::string_view bytes, std::string_view name);

// ---- export

struct ExportOptions {
    Exchange type = Exchange::Blocked;
    std::string file;
    bool removeDecimalPoint = false;  // blocked
    std::string fieldDelimiter = "*", recordDelimiter = "&";
};
struct ExportResult {
    bool written = false;
    size_t rows = 0;
    std::string fatal;                // why no file was written
    std::vector<std::string> problems;  // rows written with a value left out
    bool clean() const { return written && problems.empty(); }
};
ExportResult exportCodes(platform::Session& s, const CodeSet& m, const ExportOptions& o,
                         const Percent& percent = {});

// Text escaping of the XML format: "&", "<", ">" and bytes above 127 (as
// character references of their Windows-1252 characters); decode undoes it
// and leaves a lone "&" of older files as it stands.
std::string xmlEscape(std::string_view text);
std::string xmlDecode(std::string_view text);

}  // namespace zq::codes
