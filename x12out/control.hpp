// The X12 837 batch compile-and-transmit control: the compile head
// CTLD21300, its worker, the batch look-ups, the interchange counters, the
// batch-row marking and purge, the compile log and the file archive entry.
//
// One call of the head compiles one processing batch of one carrier (or
// one carrier's share of a clearing-service batch) into the transmission
// data file <data>\<carrier>.tcf (<clearing id>.tcf; ".837" with
// EXTENSION=TYPE; OUTFILE= / OUTPATH= for a carrier batch), writes
// x12837.log, expands the carrier's transmission script (<id>.txt in a
// folder private to the call, removed when the call ends) and starts the
// communications program with it. It returns the navigation code (9 characters)
// followed by the compile tail: the HL counter (8), the segment counter (8)
// and the interchange control number (9), which a caller that compiles in
// several calls (options 0, 2 ..., 99) passes into its next call.
//
//     HeadCall h;
//     h.batch = "PB0000000123"; h.carrier = "I0000123"; h.provider = "P0000001";
//     h.dataDir = dir; h.ix12ini = settings.ix12ini; h.runMode = 2; h.option = 1;
//     std::string result = CTLD21300(s, h);     // "000213000" + tail
//
// Beyond what the head returns, a failure (a data file that cannot be
// written, no zq.cfg, a control number that cannot be drawn, a refused
// transmission script) is handed to HeadCall::failed and shown in the
// "Alert" box; the data file is then never transmitted, archived or
// reported as compiled.
//
// Interchange control numbers (letter 6 of the X12 settings string,
// INTERCHANGENUMBERING=TYPEA to TYPEH) are always nine digits. The carrier
// and clearing-service counters and X12.SEQ are read and written under a
// lock that holds across processes, so two runs never draw the same number;
// a counter that cannot be locked gives no number at all (never the old one).
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"
#include "x12out/assembler.hpp"
#include "x12out/enrollment.hpp"
#include "x12out/review.hpp"

namespace zq::x12out {

// The communications launcher (ZQ_COMM): program code, system value,
// pass-through value, base directory, data directory, script path.
using CommLauncher = std::function<void(const std::string&, const std::string&, const std::string&,
                                        const std::string&, const std::string&, const std::string&)>;

// The head's arguments.
struct HeadCall {
    const Family* family = &claimFamily();  // the transaction set family (x12out/family.hpp)
    std::string programCode = "ZQK4M520";   // own model code
    std::string navigation = "000000000";   // the caller's navigation code
    std::string systemValue;
    std::string institution = "?";          // "?" in a provider-based system
    std::string provider;
    std::string batch;                      // "PB" + 10 digits
    std::string carrier;                    // 8 characters
    std::string invoice = std::string(10, ' ');   // blanks from the batch callers
    std::string baseDir;                    // the program directory
    std::filesystem::path dataDir;
    std::string passThrough;
    std::string ix12ini;                    // the X12 settings string
    std::string clearing = "?";             // clearing-service id, "?" for a carrier batch
    int runMode = 2;                        // 0 interactive, 1 progress dialog, 2 silent
    int option = 1;                         // Interchange ISA/GS Option 0, 1, 2, 99
    long hlCounter = 0;
    long parentHl = 0;
    long segmentCounter = 0;
    std::string workFile = "P0000000";      // the work copy: <name>.tmp (private to the run)
    std::string controlNumber = std::string(9, ' ');
    int logSwitch = 1;                      // > 0 writes x12837.log
    std::string outPath;                    // OUTPATH=
    std::string outFile;                    // OUTFILE=
    CommLauncher comm;                      // ZQ_COMM; empty: nothing is started
    // Opens a compiled file in the X12 file viewer ("View" of the screens);
    // empty: not available in this version.
    std::function<void(const std::filesystem::path&)> viewer;
    // A failure of the call (see above); may be empty.
    std::function<void(const std::string&)> failed;
    // Claims the guide check held back while the rest was compiled: told
    // once per call, with the reasons (one line per claim); may be empty.
    // The translator's run ends with exit code 1 when it was told.
    std::function<void(const std::string&)> heldBack;
    // The claims the call wrote into its data file; may be empty.
    std::function<void(long)> written;
    // The screens' meter (0-100, after each claim group) and status line.
    std::function<void(int)> meter;
    std::function<void(const std::string&)> status;
    // The compile's date and time ("HHMM"); today and now when not set.
    platform::Date today;
    std::string hhmm;
};

// EXIT21300: "213" in characters 7-9 of the code becomes "000" + characters
// 4-6 + "000"; the result is the code (9) followed by the tail.
// `screen` is the family's screen number ("467" for the 278).
std::string EXIT21300(std::string_view code, std::string_view tail, std::string_view screen = "213");

// The head: guards, work copy, by run mode the worker (modes 1 and 2 run
// without a window here; the dialogs of modes 0 and 1 are in
// x12out/ui/compile_screens.hpp) and the navigation result.
std::string CTLD21300(platform::Session& s, const HeadCall& call);

// What the head works out before it compiles.
struct HeadState {
    std::string guard;               // the alert of a wrong id; "" when the ids are right
    std::string code;                // the navigation code of the call
    bool clearing = false;           // a clearing-service batch
    bool nothingToDo = false;        // an opening or closing call of a carrier batch
    std::string label;               // "PB-123"
    bool queued = false;             // a queue row: the file is sent again ("N")
    std::string name;                // the carrier's or clearing service's name
    std::filesystem::path file;      // the file to transmit
    std::string scriptKey;           // its transmission script's key
};
// Fills the state and settles the option (a carrier batch's continuation
// becomes a whole compile).
HeadState headState(platform::Session& s, HeadCall& call);
// The head's answer when it compiles nothing: a wrong id (alerted and
// reported, "000000000") or an opening or closing call. Empty otherwise.
std::optional<std::string> headWithoutCompile(platform::Session& s, const HeadCall& call, const HeadState& h);
// "PB-" and the batch number without its leading zeros.
std::string batchLabel(std::string_view batch);
// The work copy, the worker and its report (`failed`, "Alert").
struct WorkerResult;
WorkerResult compileCall(platform::Session& s, const HeadCall& call, int viewFlag);

// What one worker call did.
struct WorkerResult {
    bool ok = true;
    std::string error;
    std::string tail;                       // the compile tail
    std::filesystem::path dataFile;         // the interchange file
    // The expanded script while the worker ran ("" when none); it is gone,
    // with its private folder, when the worker returns.
    std::filesystem::path script;
    bool compiled = false;                  // the assembler ran
    bool empty = false;                     // no claim of the carrier was filed: nothing written
    bool transmitted = false;               // the communications program was started
    std::string archiveId;                  // the file archive entry ("" when none)
    AssemblerResult assembly;
};

// The X12 837 compile of a whole clearing-service batch, in several calls
// of a head as the command-file run makes them: the empty data file
// <clearing id>.tcf (CTL21300B mode 1); with numbering letter H (letter 6)
// one draw of the clearing service's counter; with letter 2 "B"
// (INTERCHANGECONTROL=CLEARING) an opening call (option 0); one call per
// batch-carrier row of the batch whose output format letter is "J" (option
// 2 with letter 2 "B", else 1); and with letter 2 "B" a closing call
// (option 99). Each call is `base` with the option, the carrier and the
// counters of the call before. `head` makes one call: the screens' head
// with its progress dialog, or the silent one.
//
//     HeadCall h = ...; h.clearing = "CS000001"; h.batch = batch; h.runMode = 1;
//     ClearingCompile r = compileClearingBatch(s, h, [&](const HeadCall& c) { return CTLD21300(s, c, kit); });
//
// Only "J" carriers with a filed claim are compiled; a batch without one
// compiles nothing (no file, no call).
struct ClearingCompile {
    bool ok = true;                         // every call went through
    std::vector<std::string> carriers;      // the carriers compiled, in batch order
    int calls = 0;                          // head calls made
    std::string tail;                       // the last call's compile tail
    std::vector<std::string> failures;      // what the calls reported
};
ClearingCompile compileClearingBatch(platform::Session& s, const HeadCall& base,
                                     const std::function<std::string(const HeadCall&)>& head);

// CTLD21300A: the compile-and-transmit worker. `viewFlag` 1 would open the
// viewer in place of transmitting (not available here: nothing is started).
WorkerResult CTLD21300A(platform::Session& s, const HeadCall& call, int viewFlag = 0);

// The files of a compile.
struct CompileFiles {
    std::filesystem::path dataFile;         // the interchange (alternate name applied)
    std::filesystem::path receiveFile;      // <id>.raf
    std::string scriptName;                 // <id>.txt, inside the call's ScriptFolder
    std::string extension;                  // "tcf" or "837"
};
// Empty dataFile when OUTFILE= is not a plain file name.
CompileFiles compileFiles(const HeadCall& call);

// CTLD21300F: TRANSACTIONSEGOFFSET= of zq.ini [X12], then the loop assembler.
// The family's own assembler: CTL21319 (837 and the translator-only
// members), CTL46719 (278), CTL48119 (834).
AssemblerResult CTLD21300F(platform::Session& s, const AssemblerCall& call);

// CTL21301B: the next interchange number of a counter. Mode 1: the
// carrier's counter QDB10R ("10" + 8 digits; result "1" + 8 digits), or with
// a clearing id the clearing service's QDB50Q ("20" ...; "2" + 8 digits).
// Mode 2: X12.SEQ in the data directory (result "3" + 8 digits).
// "000000000" for a missing row, another mode, or a counter that could not
// be locked (`locked` false then).
std::string CTL21301B(platform::Session& s, std::string_view carrier, std::string_view clearing, int mode,
                      bool* locked = nullptr);

// The interchange control number of letter 6 (A-H) for a batch; "123456789"
// for another letter. Letters G and H draw a counter (empty on a lock
// failure). `now`: the date and time of the choice.
std::string interchangeNumber(platform::Session& s, char letter, std::string_view batch,
                              std::string_view carrier, std::string_view clearing,
                              const platform::Date& today, std::string_view hhmm);

// CTL21300: batch values by mode (see the function); every mode closes the
// tables it opened.
std::string CTL21300(platform::Session& s, int mode, std::string_view institution, std::string_view provider,
                     std::string_view batch, std::string_view carrier, const std::filesystem::path& workCopy,
                     std::string_view clearing, std::string_view transaction = "AB");

// CTL21300G: the work copy of the batch's claim rows (qdb220 rows whose key
// begins with carrier + batch, filed: with a format letter) as `workCopy`;
// returns its path.
std::filesystem::path CTL21300G(platform::Session& s, std::string_view batch, std::string_view carrier,
                                const std::filesystem::path& workCopy);

// CTL21337: marks the batch-carrier row, the batch-claim rows and their
// claim-line rows as transmitted ("B", today), each under its own lock.
// The invoices in `heldBack` (claims the compile held back) stay unmarked.
void CTL21337(platform::Session& s, std::string_view batch, std::string_view carrier,
              const std::vector<std::string>& heldBack = {});

// CTL21336 / CTLD21300B: deletes, under a file lock of qdb370, every queue
// row of batch + carrier. False when the lock was refused (nothing deleted).
bool CTLD21300B(platform::Session& s, std::string_view batch, std::string_view carrier);
bool CTL21336(platform::Session& s, std::string_view institution, std::string_view provider,
              std::string_view batch, std::string_view carrier);

// CTL21300I: the compile log writer: mode 1 creates the file empty, mode 2
// appends the text (the caller adds the line end). False when it could not
// be written.
bool CTL21300I(int mode, const std::filesystem::path& file, std::string_view text);

// CTLD21300G: the after-transmission questions: "Has the batch been
// successfully transmited?" marks the rows, "Post trasmission to archive?"
// archives the data file.
void CTLD21300G(platform::Session& s, const HeadCall& call, const std::filesystem::path& dataFile,
                const std::vector<std::string>& heldBack = {});

// Whether a communications program is there to start: zq.ini's
// DATACOMMUNICATIONS= program, else zqk4m550 in the base directory.
bool communicationsProgramPresent(platform::Session& s, std::string_view baseDir);

}  // namespace zq::x12out
