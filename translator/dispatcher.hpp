// The run dispatcher of a command file (CTL52000B) with the suspended-
// invoice log (CTL52010A) and the invoice counters.
//
// A run, in this order: the command-log table must be present in the
// current directory; start lines; change into DIRECTORY=; rebuild the
// settings strings from its zq.ini; RUN=; the run's ids; erase the old
// logs; purge; the header lines; institution, provider and clearing-service
// checks; conversions (basic, frame, nested, X12 837); claim processing;
// the edit-check summary; NSF, claim-form and X12 compiles (837, 835, 270,
// 271, 276, 277, 278, 834); the database output export; suspend.log;
// command.log; the closing block; status.log; FORMAT, DOCUMENT, X12SCAN and
// DESTINATIONFILE=. The run text is returned whole.
//
// On Linux a missing DIRECTORY= leaves the run in the current directory and
// its logs there (never at the file-system root); a DIRECTORY= that names
// no directory stops the run with an error line instead of running on
// another folder's tables.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/values.hpp"
#include "shell/zqini.hpp"
#include "translator/command_file.hpp"
#include "translator/run_text.hpp"
#include "translator/steps.hpp"

namespace zq::platform { class Session; }

namespace zq::translator {

inline constexpr std::string_view kProgramCode = "ZQK4M520";
inline constexpr std::string_view kSystemId = "S0000000";
inline constexpr std::string_view kVersion = " 1.18H-20";

struct RunRequest {
    std::string commandFile;            // as the caller named it
    CommandValues keys;                 // the command file's values as the caller read them
    std::string programCode = std::string(kProgramCode);
    std::string baseDir;                // the start directory
    std::string systemId = std::string(kSystemId);
    char display = 0;                   // display mode letter (0 when DISPLAY= is absent)
    shell::SettingsStrings settings = shell::SettingsStrings::defaults();
    std::string separator = "\\";
    std::string lineEnding = "\r\n";
    // Lines added as blocks after the run's header (display fall-back, the
    // clean copies' log).
    std::vector<std::string> notes;
    Communications comm;
    std::function<void(const std::string&)> status;
    std::function<void(const std::string&)> progress;
};

// How long a run's steps wait for a table another program holds
// exclusively, when TABLEWAIT= does not say (seconds).
inline constexpr int kDefaultTableWait = 600;

struct RunResult {
    std::string text;                   // the run text
    bool commandFileFound = false;
    bool databasePresent = false;       // vtx070.dbf was there
    bool dataDirectoryFound = true;     // DIRECTORY= named an existing folder (or none)
    std::vector<std::string> unavailable;   // steps asked for that this build does not hold
    std::vector<std::string> failed;        // what steps reported they could not do
    std::string batchId = "?";
    // The run did all it was asked to: the exit code is 0 only then.
    bool completed() const {
        return commandFileFound && databasePresent && dataDirectoryFound && unavailable.empty() &&
               failed.empty();
    }
};

// The dispatcher. Works in the session's current directory; leaves the
// session in the run's data directory. Messages of the steps become run-text
// lines (the session's message sink is replaced during the run and
// restored; `shown` also shows them to a person).
RunResult CTL52000B(platform::Session& s, const RunRequest& req, const RunSteps& steps,
                    const Clock& clock, platform::MessageSink* shown = nullptr,
                    RunLog* log = nullptr);

// Writes suspend.log into the data directory (current directory) and
// returns the number of suspended invoices.
long CTL52010A(platform::Session& s, const Clock& clock);
// The number of invoices with status "A" (n = 1), "B" (2), "C" (3) or "D" (4).
long CTL52010B(platform::Session& s, int n);
// The invoices of a batch and carrier whose invoice exists, and the sum of
// their amounts.
long CTL52000D(platform::Session& s, const std::string& ignored, const std::string& carrier,
               const std::string& batch);
platform::Decimal CTL52000E(platform::Session& s, const std::string& ignored,
                            const std::string& carrier, const std::string& batch);
// The run-text echo: does nothing.
inline void ZQ_IO(const std::string&) {}

// The suspend.log text itself.
std::string suspendLogText(platform::Session& s, const Clock& clock, long* count = nullptr);

// The translator's run-time switches: exact comparison off, deleted rows
// hidden, shared opens, four-digit years, epoch 2001, confirm and escape on,
// bell off.
void setTranslatorSwitches(platform::Session& s);

}  // namespace zq::translator
