// The X12 compile families: one compile (x12out/control.hpp) and a table of
// what differs per transaction set.
//
//   837  screen 213  the claim submission (administration program and
//                    translator)
//   278  screen 467  the health care services review request, its own loop
//                    assembler (x12out/review.hpp)
//   834  screen 481  the benefit enrollment, its own loop assembler
//                    (x12out/enrollment.hpp)
//   835, 270, 271, 276, 277 (screens 439, 425, 426, 437, 438)
//                    translator-only members: the 837 loop assembler under
//                    their own ST01; what they write beyond ST01 is what
//                    the switches of their zq.cfg section turn on, so
//                    their bodies are claim-shaped.
//
// Every family draws its interchange control number once, in the call that
// opens the interchange (option 0 or 1), and carries it in the compile tail
// to the calls that follow, so ISA13, IEA02, GS06 and GE02 always agree.
#pragma once
#include <string>
#include <string_view>

namespace zq::x12out {

enum class FamilyBody {
    Claims,       // the 837 loop assembler (CTL21319)
    Review,       // the 278 loop assembler (CTL46719)
    Enrollment,   // the 834 loop assembler (CTL48119)
};

// What a family does otherwise than the 837: the translator-only members
// are an earlier, smaller form of the claim compile. Each flag is one
// difference; the compile control, the zq.cfg reader and writer, every
// builder and the loop assembler ask for their own. Where a difference
// would leave a mandatory element empty, break the interchange or a 5010
// rule, the valid form stays (said at the flag).
struct Differences {
    // ---- compile control

    // Always <carrier or clearing id>.tcf: no OUTPATH= or OUTFILE=.
    bool plainDataFile = false;
    // No compile log.
    bool noCompileLog = false;
    // An interchange numbering letter other than A-H gives 111111111.
    bool onesForUnknownNumbering = false;
    // The transmission script's key is always the carrier (or clearing
    // service) id + 8 blanks + "I": no contract's own script by its
    // transaction configuration. $LOGON, $PASSWORD and $QUE are still those
    // of the carrier's 837 configuration.
    bool carrierScriptKey = false;
    // $SUBID is characters 1-6 of the contract's submitter id (QDB02E).
    bool shortSubmitterId = false;
    // No silent run: a call in run mode 2 runs as run mode 1, so a whole
    // interchange is handed to the communications program.
    bool noSilentRun = false;

    // ---- element configuration and segment writer

    // Every blank of a zq.cfg line is left out (names, switches and values
    // hold none), so "AG.CLM01 = ON , X" reads as "AG.CLM01=ON,X".
    bool blanksSkipped = false;
    // X12DS, X12SS and X12ST are taken as they stand: no decimal control
    // codes. A code ("13") as it stands is a digit, which no separator may
    // be, so the default separator stays.
    bool literalSeparators = false;
    // Only the tokens $CARRIERID, $ALTBATCHID and $RENPROVID are known. A
    // value naming a provider token ($PROVID ... $PROVNPI) leaves the
    // element at its default, so no id is emptied by a token the family
    // cannot fill.
    bool fewerTokens = false;
    // The segment writer makes no CHARACTER substitutions of [TABLES]
    // ([TABLES] still serves the "%" translations).
    bool noCharacterSubstitutions = false;
    // Every other coverage of the patient is written: no OTHERINSURANCE=PAID
    // rule.
    bool everyOtherCoverage = false;

    // ---- envelope, parties, claims and loops

    // ISA from the contract row alone (no transaction configuration):
    // qualifiers "ZZ", sender and receiver characters 1-15 of the
    // contract's submitter and receiver ids, the usage from its test or
    // production letter; no ST03 before 5010.
    bool contractEnvelope = false;
    // NM1 ids of the earlier form (no "XX" before 5010; receiver and payer
    // from the contract's receiver id; facility entity always "77"; no
    // referring or supervising id; ordering "24" by the contract's
    // provider id); PER of the submitter from the owner's first contract
    // row; PRV "PT"/"PE" under "ZZ", no attending PRV; SBR09 "MB" for
    // every Medicare B coverage.
    bool earlyParties = false;
    // CLM01 without the invoice's account, CLM05 from the first line
    // (no case row); DTP 573 for every claim; HI without the institution
    // type condition; REF of the billing provider without the "EI" choice;
    // SV1 units always the line's units and its place of service without
    // the line's own.
    bool earlyClaims = false;
    // The loop assembler of the earlier form: receiver NM1 alone, payer
    // NM1 alone, no attending or operating loops, no CL1, QTY, SV2, SV5,
    // LIN, line AMT, numbered REFs, line referring or line rendering, one
    // claim per subscriber level.
    bool earlyLoops = false;
    // One transaction set per interchange (no TRANSACTIONSET=MULTIPLE).
    bool oneSetPerInterchange = false;
};

struct Family {
    int transaction;          // 837, 278, 834, 835, 270, 271, 276, 277
    const char* screen;       // "213", "467" ...: guards, navigation codes
    const char* name;         // "X12 278": messages, log and run text
    const char* dialogName;   // "X12 837" for the members that show the 837 texts
    const char* section;      // zq.cfg element section, "X12278"
    const char* st01;         // the default transaction set code
    const char* gs01;         // the default functional identifier code
    const char* configRow;    // the transaction configuration row (qdb660): "AB", "AE"
    const char* typeExtension;   // extension with EXTENSION=TYPE; nullptr: always "tcf"
    FamilyBody body;
    bool translatorOnly;      // compiled by the translator only
    bool claimFormButton;     // the "Print CMS-1500" button of the dialog
    Differences differs;      // what the family writes otherwise than the 837

    std::string number() const { return std::to_string(transaction); }
    // "x12278.log".
    std::string logName() const { return "x12" + number() + ".log"; }
    // "ANSI X12 278".
    std::string title() const { return std::string("ANSI ") + dialogName; }
};

// The family of a transaction set; the 837 for an unknown one.
const Family& family(int transaction);
// The family whose screen number is `screen` ("467"); nullptr when none.
const Family* familyOfScreen(std::string_view screen);
// The 837 family.
const Family& claimFamily();

}  // namespace zq::x12out
