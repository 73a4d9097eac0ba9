// The X12 posting (CONVERSIONTYPE=PARSER of the X12 837 conversion): the
// conversion loads the definition and hands the file to the X12 viewer in
// its export mode (type "ACU"); the viewer gives each transaction set to
// CTL38016A, which reads it through the named fields and writes billing
// records.
//
//   - an 837 (MODE=837): each claim becomes patient, guarantor, coverage,
//     invoice and lines through the conversion posting (X12 member), in
//     the processing batch of the run; a claim already on file is not
//     posted again, a patient on file is found before one is added;
//   - an 835 (MODE=835): each paid service line whose line item control
//     number (REF*6R) matches an invoice line (QDB14L) gets an insurance
//     payment (qdb150, kind "E", QDB15B the carrier and the remittance
//     batch); a line that matches nothing is named in conv.log.
//
// Every payment of an 835 is posted once. A transaction set is known by its
// payer, trace number and amount (TRN03, TRN02, BPR02: remitkey.hpp), not by
// the interchange that carried it; the key goes on the remittance batch its
// payments are posted under (QDB19G; QDB19B the ISA13, the batch then "B"
// done, QDB19I its carrier). The set is looked at line by line: a paid line
// whose invoice line has as many payments under the set's earlier batches
// (any carrier: the same remittance chosen under another carrier is still
// the same money) as the set paid it before this one is not posted again,
// every other matched line is. So a set that matched nothing, or only part,
// posts what matches once the invoice lines are put right, and a run killed
// after some sets posts the rest when it runs again. A remittance batch
// written before this (QDB19B the ISA13, QDB19G the TRN02) still stops its
// own set. A set with a paid amount that is not a number or more than a
// payment row holds is refused whole. A claim paid with no service line
// (CLP with no SVC) is named in conv.log with its amount and not posted.
// Whenever less is on file for a set than it pays (a line unmatched, a
// claim paid at claim level, BPR02 above what was posted) the run fails
// with the set and the amount named; a BPR02 below it is named too.
//
// conv.log (data directory) is written whole at the end of the run.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "conversion/acu.hpp"
#include "platform/values.hpp"
#include "x12in/segments.hpp"

namespace zq::platform { class Session; }

namespace zq::conversion {

// What the X12 posting counted.
struct X12PostTotals {
    int items = 0;                  // subscriber items (837) or claims (835) read
    int claimsPosted = 0, claimsRejected = 0, claimsDuplicate = 0;
    int lines = 0, linesPosted = 0, linesUnmatched = 0;
    int setsPosted = 0, setsRefused = 0;
    int linesBefore = 0;            // 835 lines whose payment was on file already
    platform::Decimal claimAmount{0, 2}, patientPaid{0, 2}, lineAmount{0, 2}, paid{0, 2};
    platform::Decimal paidBefore{0, 2};   // of those lines
    platform::Decimal notPosted{0, 2};    // paid but not posted (unmatched, claim level)
};

// The conversion state the conversion hands to the posting (the sixth
// entry of the viewer's parse parameters).
struct ConversionState {
    std::string systemId;               // 1
    std::string options;                // 2 the option string
    std::string clearingService = "?";  // 3
    std::string carrier = "?";          // 4 the carrier id ("?" for MODE=837)
    std::string institution = "?";      // 5
    std::string provider = "?";         // 6
    std::string note;                   // 7
    std::string sysini;                 // 8 [SYSTEM] settings string
    std::string passThrough;            // 9
    std::string carrierValue;           // 11 CARRIER=
    std::string batch = "?";            // 15 processing (837) or remittance (835) batch
    long limit = 0;                     // 16 highest item to post (BREAK=; 0 no limit)
    const ValueTable* table = nullptr;  // 17 [TABLES]
    std::string setType;                // 18 "837" or "835"

    // The definition's options for the posting.
    bool debug = false;
    long startClaim = 0;                // STARTCLAIM=: items up to it are skipped
    long claimCount = 0;                // CLAIMCOUNT=
    std::string dxFill;                 // DXFILL=

    // The run.
    Posting* post = nullptr;
    ConversionLog* log = nullptr;
    std::string owner;                  // QDB19H of the remittance batches
    std::string source;                 // the file, for messages
    bool batchUsed = false;             // the remittance batch holds a set

    // What came of it.
    X12PostTotals totals;
    std::vector<std::string> conv;      // conv.log body lines
    std::vector<std::string> failures;  // what could not be done as asked
    std::string startTime, startDate;
};

// CTL38016A: posts the transaction sets of `a` (one interchange or set as
// the viewer hands it) by the state's set type. Returns the batch text.
std::string CTL38016A(platform::Session& s, const x12in::SegmentArray& a, const x12in::ItemIndex& index,
                      ConversionState& state);
// CTL38016C: the three-letter place-of-service code of a line code through
// the PROPOS rows ("0000" A, "1001"-"1025" B-Z, else A; "00" or "01" by
// the institution).
std::string CTL38016C(std::string_view code, const ValueTable* table, std::string_view institution);
// The remittance batches that carry a set's key (remitkey.hpp), in id order.
std::vector<std::string> remittanceBatches(RunTables& db, std::string_view key);
// The remittance batch written before payments were kept per line on which
// ISA13 + TRN02 were posted; "" none.
std::string postedRemittanceBatch(RunTables& db, std::string_view isa13, std::string_view trn02);
// Tests only: called after each 835 set is committed.
inline void (*afterSet)() = nullptr;
// conv.log, written whole.
void writeConvLog(platform::Session& s, const ConversionState& state);

}  // namespace zq::conversion
