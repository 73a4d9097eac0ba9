// The 837 loop assembler (CTL21319): one call's share of an 837 interchange.
//
// It reads the element configuration of zq.cfg, settles the separators,
// walks the batch's claim rows of the work copy (carrier id + batch number,
// key order) and calls the segment builders in the 837's loop order, each
// segment counted and cleaned by the segment output, and writes the call's
// segments to the data file in one step.
//
// The option says which share:
//   0   the opening of an interchange that several calls build (ISA, GS,
//       ST, the header and, with a single provider hierarchy, the billing
//       provider level);
//   1   a whole interchange: one transaction set (TRANSACTIONSET=SINGLE)
//       or one set per claim group (MULTIPLE), with its envelopes;
//   2   a continuation: the claim groups of this carrier, numbering on
//       from the counters passed in;
//   99  the closing: SE, GE and IEA.
// A carrier batch (switch 1) starts its file with options 0 and 1; a
// clearing-service batch appends to the file its caller started.
//
// The loop prefixes of zq.cfg: (none) header, AA. submitter, AB. receiver,
// AC. billing provider, AD. pay-to, AE. subscriber, AL. payer, AF. patient,
// AG. claim, AT. attending, AU. operating, AI. referring or supervising,
// AJ. rendering, AO. purchased service, AK. service facility, AM. other
// subscriber, AN. other payer, AQ. claim date before the lines, AH. service
// line, AP. line pricing, other payer and drug, AS. line referring, AR.
// line facility.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/session.hpp"
#include "x12out/family.hpp"

namespace zq::x12out {

struct AssemblerCall {
    std::filesystem::path dataFile;   // the interchange file
    std::filesystem::path dataDir;    // where zq.cfg is
    std::string ix12ini;              // the X12 settings string
    std::string institution = "?";    // "?" in a provider-based system
    std::string provider;
    std::string batch;                // "PB" + 10 digits
    std::string carrier;
    std::string clearing = "?";       // "?" for a carrier batch
    int sw = 1;                       // 1 carrier batch, 2 clearing-service batch
    int option = 1;                   // 0, 1, 2 or 99
    long hlCounter = 0;               // the last HL id written so far
    long parentHl = 0;                // the billing provider's HL id (option 2)
    long segmentCounter = 0;          // segments of the open set so far (options 2, 99)
    int segmentOffset = 0;            // TRANSACTIONSEGOFFSET=
    std::filesystem::path workCopy;   // the work copy table of the batch's claim rows
    std::string controlNumber;        // the interchange control number (9)
    const Family* family = &claimFamily();   // the transaction set family
    // Compile-log lines ("" when the log is off).
    std::function<void(const std::string&)> log;
    // Progress, 0 to 100, after each claim group.
    std::function<void(int)> meter;
    // The compile's date and time ("HHMM"); today and now when not set.
    platform::Date today;
    std::string hhmm;
};

struct AssemblerResult {
    bool ok = true;
    std::string error;                // why nothing (or not all) was written
    long hlCounter = 0;
    long segmentCounter = 0;
    std::string controlNumber;
    int claims = 0;                   // claims written
    int sets = 0;                     // transaction sets closed
    size_t bytes = 0;                 // bytes written
    // Claims of a 5010 set that would break the guide (too many service
    // lines, a required element empty) are held back: not written, and
    // named here with the reason (the rest of the batch compiles).
    struct HeldBack {
        std::string invoice;
        std::string why;              // "Claim I000000100 held back: ..."
    };
    std::vector<HeldBack> heldBack;
    // The compile tail: HL counter (8), segment counter (8), control number (9).
    std::string tail() const;
};

// The compile tail of three counters.
std::string compileTail(long hlCounter, long segmentCounter, std::string_view controlNumber);

AssemblerResult CTL21319(platform::Session& s, const AssemblerCall& call);

}  // namespace zq::x12out
