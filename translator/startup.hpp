// zqk4m520, the translator: runs one command file and ends.
//
//   zqk4m520 COMMANDFILE [QUITFLAG]
//   zqk4m520 --create-data-directory DIR
//   zqk4m520 --check-data-directory DIR
//
// The command file is a path or a name relative to the start directory;
// the quit flag (default 1) has no visible effect without a window. The
// exit code is 0 only for a run that did everything its command file asked:
// a missing command file, a missing command-log table (no database), a
// DIRECTORY= that names no folder, a step this build does not hold, and a
// fatal error give 1.
//
// Display modes: ICON and OFF run without any window. DIALOG, WINDOW and a
// command file without DISPLAY= show the run text in the "Vantrel" dialog
// when the program has a display (a GUI kit); without one the run goes on
// as OFF, says so in the run text and prints the run text on standard
// output in place of the dialog.
//
// Job-control record (JOBCONTROL=ON), one line written whole to
// JOBCONTROLDIRECTORY= + "\" + JOBCONTROLFILE= (the current directory when
// no directory is given):
//   <COMMAND>..</COMMAND><STATUS>RUNNING</STATUS><DIRECTORY>..</DIRECTORY>
//   <PATH>..</PATH><JOB#>..</JOB#><DATE>MM/DD/YYYY</DATE><TIME>HH:MM:SS</TIME>
// STATUS becomes COMPLETE after a completed ICON or OFF run, and FAILED
// after a run that did not complete or ended on a fatal error. A dialog
// mode shown in its dialog leaves RUNNING (the user's "Continue" ends it);
// a dialog mode without a display runs as OFF, so its record too ends
// COMPLETE or FAILED, never RUNNING.
#pragma once
#include <array>
#include <exception>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "translator/command_file.hpp"
#include "translator/dispatcher.hpp"
#include "translator/run_text.hpp"
#include "translator/steps.hpp"

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; }

namespace zq::translator {

namespace fs = std::filesystem;

struct StartOptions {
    fs::path startDir;                    // the current directory at start
    fs::path programDir;                  // where the program file is
    std::string programFile;              // its path, for Error.log
    Clock clock = Clock::system();
    // Makes the GUI kit for the display modes that show the run text;
    // nullptr or an empty result: no display.
    std::function<std::unique_ptr<platform::gui::Kit>()> makeKit;
    // The steps; installSteps() when not given.
    const RunSteps* steps = nullptr;
    std::ostream* out = nullptr;          // run text in place of the dialog
    std::ostream* err = nullptr;          // why a run did not complete
};

// The job-control record.
std::string jobControlRecord(std::string_view commandFile, std::string_view status,
                             const CommandValues& keys, const Clock& clock);

// The progress texts of a run (XDDA): entry 1 the start time, 2 the start
// date, 5 "0".
using ProgressTexts = std::array<std::string, 20>;

// What the batch run did.
struct BatchOutcome {
    RunResult run;
    bool attended = false;                // the run text was shown in the dialog
    std::string fallbackNote;             // why DIALOG/WINDOW ran as OFF
    fs::path jobControlFile;              // empty when none was written
    ProgressTexts progress;
};

// The batch run (CTLD52000) of one command file in the session's current
// directory. `kit` is the display of the dialog modes (nullptr: none).
// `log` collects the messages of the run (and those given before it);
// nullptr: one of its own.
BatchOutcome CTLD52000(platform::Session& s, std::string_view commandFile,
                       const shell::SettingsStrings& settings, const std::string& baseDir,
                       platform::gui::Kit* kit, const StartOptions& options, RunLog* log = nullptr);

// The program: parses the command line, runs and returns the exit code.
// Fatal errors are caught here and go to Error.log (exit code 1).
int MAIN(const std::vector<std::string>& args, const StartOptions& options);

// Error.log in the session's current directory through the shared error
// handler (shell/errorsys.hpp): program, version, time, the error line and
// the tables open (nothing of the data being worked on). Returns 1, the
// exit code of a fatal error.
int writeErrorLog(platform::Session& s, std::string_view programFile, std::exception_ptr error,
                  const Clock& clock);

}  // namespace zq::translator
