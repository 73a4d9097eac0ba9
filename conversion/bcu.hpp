// The basic conversion: claims whose fields come one record per claim from
// a DBF table, a delimited text file, an XML file of <CLAIM> elements or a
// table of an ODBC data source. A definition (*.bcu) names the source, maps
// source fields by number to the conversion's field names and gives value
// tables; every record becomes one claim for the posting, and all claims of
// one definition go into one new processing batch.
//
//   BcuArgs a;  a.dataDir = dir; a.systemId = "S0000001"; a.loadList = {"CLAIMS"};
//   BcuResult r = CTLD35800(session, a);      // r.batchId, r.runText
//
// Definition keys ([CONFIG] flag lines set letters of the option string):
//   1 CARRIERMODE=  ERROR A, ADD1500PAPER B, ADD1500IMAGE C, ADDNSF D,
//                   ADDX12 E, ADDX12837 F, ADDX12278 G, ADDX12834 H
//   2 PROVIDERMODE= ERROR A, ID B, ADD C, NAME D, ALTID E, SYSTEMID F
//   3 DXLINK=FILL B   4 UNITS=FILL B   5 PATREL=SELF B   6 PROVIDERNAMEMASK=A B
//   7 SOURCETYPE=   DBF A (default), ODBC B, DELIMITED C, XML D
//   8 INSTITUTIONMODE= ADDHOSPITAL C, ADDPROFESSIONAL B, ADD B
//   9 RECORDPARSE=  OFF A, ON B
//  10 CLEARINGSERVICEMODE= ADDX12 E, SET A, ID B, ADD C, NAME D
// and value lines, by selector: 1 SOURCEFILE= / SOURCETABLE=, 3 CARRIER=,
// 4 DEBUG=, 5 DEFAULTPOS=, 6 DEFAULTTOS=, 7 CLEARINGSERVICE=, 8 SOURCEODBCDSN=,
// 9 BREAK=, 10 SKIP=, 11 FIELDDELIMITER=, 12 PARSEDELIMITER=,
// 13 RECORDFIELDCOUNT=, 14 SOURCEFILEDIRIN=, 15 RECORDDELIMITER=, 16 PROVIDER=.
// [FIELDS]: FIELD=sequence,name,spare,set length,parse position,start,length.
// [TABLES]: CHARACTER, PROPOS, PROUNITSTYPE, PROTOS, CONDREL, PATREL, PATSEX,
// INSSEX, CARRIERASSIGN, CARRIERTYPE rows.
//
// Delimited sources: a field that begins with a double quote runs to the
// closing quote (the delimiter and line ends inside it belong to the value,
// "" stands for one quote) and is stored without its quotes; CR, LF and
// CR LF all end a record while the record delimiter is CR or LF. The
// imported records are kept in bcudata.dbf in the data directory, one
// character field F_000001 ... per source field, each as wide as its longest
// value (at least the set length of the field's definition).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/claim.hpp"
#include "conversion/convlog.hpp"
#include "conversion/definition.hpp"
#include "conversion/posting.hpp"

namespace zq::platform { class Session; }

namespace zq::conversion {

// One [FIELDS] definition. Columns 4 and 5 of the original array are the
// source field's name and the current record's value.
struct BcuField {
    std::string sequenceText;   // item 1 as written
    int sequence = 0;           // the source field's number, from 1
    std::string name;           // the conversion's field name (upper case)
    std::string spare;
    int setLength = 0;
    std::string parsePosition;  // XML: the element tag
    int start = 0;
    int length = 0;
    std::string sourceName;     // filled at run time
};

inline constexpr size_t kMaxBcuFields = 500;

struct BcuConfig {
    bool found = false;
    std::string options = std::string(kBlankOptions);
    std::string sourceFile;        // (1) case kept
    std::string carrier = "?";     // (3)
    std::string debug;             // (4) "1", "0" or ""
    std::string defaultPos;        // (5)
    std::string defaultTos;        // (6)
    std::string clearingService = "?";  // (7)
    std::string dsn;               // (8)
    long breakAt = 0;              // (9)
    long skip = 0;                 // (10)
    char fieldDelimiter = ',';     // (11)
    char parseDelimiter = 0;       // (12)
    int recordFieldCount = 0;      // (13)
    std::string sourceDir;         // (14) case kept
    char recordDelimiter = '\r';   // (15)
    std::string provider;          // (16)
    std::vector<BcuField> fields;
    ValueTable table;

    char option(int position) const { return options[static_cast<size_t>(position - 1)]; }
    char sourceType() const { return option(7); }
    bool debugOn() const { return debug == "1"; }
};

// Reads a definition once. `csDefault` and `carrierDefault` are the values
// of CLEARINGSERVICE= and CARRIER= when the keys are absent; the
// institution id ("?" for none) decides the DEFAULTPOS= prefix.
BcuConfig readBcuConfig(const Definition& d, std::string_view institutionId, std::string_view csDefault = "?",
                        std::string_view carrierDefault = "?");
// The option reader by selector: 0 the option string, 1-16 one value (the
// selector's default when the key is absent or the file missing).
std::string CTL35802(const Definition& d, int selector, std::string_view csDefault, std::string_view carrierDefault,
                     std::string_view institutionId);
// The number of leading [FIELDS] rows with a name.
size_t fieldCount(const std::vector<BcuField>& fields);
// The posting rules of a definition.
PostingRules bcuPostingRules(const BcuConfig& c);

// ---- field vocabulary

// What a field name stores (resolved once per definition).
struct BcuTarget {
    int entry = -1;   // index into the vocabulary; -1: not a name of the vocabulary
    int n = 0;        // line or code position (1-based) for names ending in a number
    int a = 0, b = 0, c = 0;  // positions of the ...STRING:a:b:c names
};
BcuTarget resolveBcuName(std::string_view upperName);
// The vocabulary name a target stands for ("PROCODE", "PATDOBCCYYMMDD").
std::string_view bcuTargetName(const BcuTarget& t);
// Stores one value (already cut and translated) into the claim with the
// name's transformation. `institution` decides the "00"/"01" prefix of
// place-of-service codes.
void storeBcuValue(Claim& claim, const BcuTarget& t, std::string_view value, const ValueTable& table,
                   bool institution);
// The CHARACTER rows of the value table applied to a value (upper-cased
// when there are any).
std::string translateCharacters(std::string value, const ValueTable& table);
// The record parse of delimited sources: piece `position` (0: all pieces
// joined) of `value` split at `delimiter` outside quotes; quotes dropped.
std::string recordParse(std::string_view value, char delimiter, int position);

// ---- run

struct BcuArgs {
    std::string dataDir;            // the data directory (the session's current directory when empty)
    std::string systemId;
    std::string providerId = "?";
    std::string institutionId = "?";
    std::string sysini;             // [SYSTEM] settings string
    char display = 'A';             // A DIALOG, B ICON, C OFF, D WINDOW
    std::string inPath, inFile, platform, jobControl, userPath;
    std::vector<std::string> loadList;
    std::string altBatchId;         // the command file's alternate batch id
    // A batch on file that a run stopped while it was posting into it: the
    // claims go into it instead of a new one ("?": a new batch).
    std::string batchId = "?";
    // Told the batch's id as soon as it is on file, before any claim.
    std::function<void(const std::string&)> batchMade;
    ProgressLine progress;          // the progress line (dialog or window status line)
    bool bulk = true;               // open the posting tables exclusively where free
    // A step of the translator that could not do what it was asked (see
    // `failures` of the result) says so here: the run then fails.
    std::function<void(const std::string&)> failed;
};

struct BcuResult {
    std::string batchId = "?";      // the batch of the last definition that made one
    std::vector<std::string> runText;   // problems for the run text
    int claimsPosted = 0;
    int claimsRejected = 0;
    int claimsDuplicate = 0;
    // What the conversion could not do as asked (its definition or source
    // missing, a stop, claims a lock kept out): the run text has the detail.
    std::vector<std::string> failures;
};

// The run entry: with display letter "C" (OFF) or "D" (WINDOW), or without
// a display, it runs the worker directly; otherwise the worker runs inside
// the small dialog "Basic Conversion Utility", whose one line shows the
// latest message, and the dialog closes when the work ends.
BcuResult CTLD35800(platform::Session& s, const BcuArgs& args);
// The worker: every definition of the load list (an empty list or entry
// means zq.bcu; ".bcu" is added to a name whose fourth character from the
// end is not ".") as a run of its own with its own batch.
BcuResult CTLD35800A(platform::Session& s, const BcuArgs& args);
// One definition file (a name in the data directory).
BcuResult runBcuDefinition(platform::Session& s, const BcuArgs& args, std::string_view definition,
                           ConversionLog& log);
// The basic conversion as a command-file run starts it (CONVERTBCU=,
// CONVERTDBF=): the problems go to the run text through the session's
// messages; returns the batch id ("?" when no definition made one).
std::string basicConversionStep(platform::Session& s, const BcuArgs& args);

}  // namespace zq::conversion
