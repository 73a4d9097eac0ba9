// Remittance and acknowledgement posting: the 835 parse-and-post engine
// (CTL41300B) and the 997 engine (CTL41900B). Both read their mapping from a
// section of zq.cfg in the data directory ("[X12835]", "[X12997]") with the
// rows of the X12 mapping engine (conversion/x12map.hpp), load the file with
// the X12 loader and walk it segment by segment, gathering named fields and
// posting one unit where it ends.
//
//   RemitArgs a;  a.systemId = "S0000001"; a.providerId = "P0000001"; a.batch = "RB0000000001";
//   a.sourceFile = "I0000001.rnf";
//   RemitResult r = CTL41300B(session, a);   // r.code, r.units, r.posted ...
//
// Nothing posts from a file that did not load whole, from a configuration
// that fails its checks, without a usable RECORDLENGTH= (0, missing, or
// narrower than the longest segment), or when the same remittance (the
// check/EFT trace numbers TRN02 with their payer ids TRN03) was posted by
// another remittance batch (guard.hpp). In those cases the batch keeps its
// status "A" and the result names the reason.
//
// A unit at the end of the file posts like any other. A unit that changes
// nothing (no matching claim line, a bad INVSID or PATSYSID, a bad amount, a
// refused lock) is reported as not posted, with the reason.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convlog.hpp"
#include "conversion/definition.hpp"
#include "conversion/x12map.hpp"

namespace zq::platform { class Session; }

namespace zq::remit {

using conversion::ProgressLine;

// The named fields of the remittance run, in look-up order.
inline constexpr std::string_view kRemitFields[] = {"PATID",    "PATLNAME", "PATFNAME",   "PATSYSID",
                                                    "PATALTID", "INSID",    "INVSID",     "BILLAMT",
                                                    "ALLOWEDAMT", "PAIDAMT", "PROCODE"};
// The named fields of the acknowledgement run.
inline constexpr std::string_view kAckFields[] = {"BID", "ACK", "ERRA", "ERRB", "ERRC", "ERRD", "ERRE"};
// The classes every remittance or acknowledgement mapping declares, in the
// order they are checked.
inline constexpr std::string_view kRemitClasses[] = {"1101", "1201", "1301", "9903", "9902", "9901"};

// The run's section of zq.cfg, read once.
struct RemitConfig {
    bool found = false;          // zq.cfg exists
    std::string options = std::string(conversion::kBlankOptions);  // 1 carrier, 2 provider, 3 posting mode
    std::string sourceFile;      // SOURCEFILE= (case kept)
    long recordLength = 0;       // RECORDLENGTH=
    std::string carrier;         // CARRIER= (read; the batch's carrier is used)
    bool debug = false;          // DEBUG=ON
    std::string clearingService; // CLEARINGSERVICE=
    conversion::SeparatorCodes separators;
    std::vector<conversion::SegmentSet> sets;
    std::vector<conversion::ElementRow> elements;
    conversion::ValueTable table;
    bool generate() const { return options[2] == 'B'; }
};

// Reads the keys, segment sets and element rows of `section` ("[X12835]" or
// "[X12997]": from its header to the end of the file) and the [TABLES] rows.
RemitConfig readRemitConfig(const conversion::Definition& cfg, std::string_view section);

struct RemitArgs {
    std::string dataDir;         // the session's current directory when empty
    std::string systemId;
    std::string providerId = "?";
    std::string institutionId = "?";
    std::string sysini;          // [SYSTEM] settings string
    char display = 'A';
    std::string batch = "?";     // remittance batch; "?": SOURCEFILE= names the file
    std::string sourceFile;      // in the data directory
    std::string carrier;         // the 997 run's carrier
    ProgressLine progress;
    bool bulk = true;            // hold the posting tables for the run (conversion/tables.hpp)
};

struct RemitResult {
    // 0 the walk ran; -1 structure error; 1 mapping error; 2 the source could
    // not be read whole; 3 refused before posting (record length, posted
    // before, batch unusable); 4 stopped (a table in use by another program).
    int code = 0;
    long records = -1;           // source records (-1: the file is missing)
    int units = 0;               // units whose end the walk reached
    int posted = 0;              // units that changed rows
    int notPosted = 0;           // units reported as not posted
    int linesPosted = 0;         // claim-line rows reconciled
    bool batchDone = false;      // the batch was set to "B"
    std::string processingBatch; // generate mode: the processing batch of the run
    std::vector<std::string> problems;  // also in the command log
    std::vector<std::string> lines;     // every progress line
};

// The 835 engine.
RemitResult CTL41300B(platform::Session& s, const RemitArgs& args);

// The 997 engine: accepted batches are updated after the question (on the
// session's message sink) "Batch PB... ACCEPTED. Update?".
RemitResult CTL41900B(platform::Session& s, const RemitArgs& args);

// The remittance batch's 835 file: source "F..." -> source + ".arc",
// "I..." -> source + ".rnf", else "" (no file).
std::string remitSourceFile(std::string_view fileSource);

}  // namespace zq::remit
