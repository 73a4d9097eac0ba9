// The error handler of both programs: every run-time error that is not
// absorbed where it happens (a division by zero yields 0 in the expression
// engine; a refused shared open, append or lock raises the session's
// network-error flag) is an exception that reaches the program's top, where
// fatalError() writes Error.log in the current directory, shows the error
// dialog where there is a display, and gives the exit code 1.
//
// Error.log tells what failed and where, and nothing more: the program, its
// version, when, the error text, the steps the program was in (menu item,
// loop, screen, run step) and the tables open at the time with their record
// numbers and index keys, and the process's memory in bytes. It never
// holds field values, variables, passwords or the user's note.
//
//   shell::StepTrail trail;
//   ...
//   { auto step = trail.enter("CTLD00500"); CTLD00500(s, isysini); }
//   ...
//   int main(...) {
//       return shell::runGuarded(s, kit, info, &trail, [&] { return MAIN(...); });
//   }
#pragma once
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; }

namespace zq::shell {

// The steps a program is in, innermost last. When an exception leaves a
// step, the trail as it was at that moment is kept for the error handler
// (the steps themselves are gone by the time the exception is caught).
class StepTrail {
public:
    class Scope {
    public:
        Scope(StepTrail& trail, std::string step);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    private:
        StepTrail& trail_;
        int uncaught_;
    };
    [[nodiscard]] Scope enter(std::string step) { return Scope(*this, std::move(step)); }

    const std::vector<std::string>& active() const { return steps_; }
    // The steps at the last fault, innermost last; the active steps when no
    // exception has left a step since the last clearFault().
    std::vector<std::string> atFault() const;
    void clearFault() { fault_.clear(); }

private:
    std::vector<std::string> steps_;
    std::vector<std::string> fault_;
};

// Sends the crash report with the user's note; `show` takes each stage for
// the dialog's label. Returns the closing message ("Error Log Sent", or
// why it was not sent).
using ReportSender =
    std::function<std::string(const std::string& note, const std::function<void(const std::string&)>& show)>;

// What the handler says about the program.
struct ProgramInfo {
    std::string code;                          // "ZQK4M510"
    std::string version;                       // " 1.18H-20"
    std::filesystem::path executable;          // empty: /proc/self/exe
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    // When the error happened ("12/17/26, 10:11:12"); empty: now, by the
    // session's date form.
    std::string occurredAt;
    // Both transfer libraries were present at start: the dialog offers to
    // send the report, when there is a sender (the report's settings are
    // complete).
    bool transferLibraries = false;
    ReportSender sendReport;
    // Programs to show Error.log with (the text editor setting); the
    // desktop's handler after them.
    std::vector<std::string> editors;
};

// ERRORMESSAGE: the error line. "Error " + subsystem + "/" + subcode, two
// blanks and the description; "(DOS Error n) " in front when the error
// carries an operating-system code.
std::string ERRORMESSAGE(const std::exception& e);
std::string ERRORMESSAGE(std::exception_ptr e);

// The text of Error.log (CR LF lines).
std::string errorLogText(platform::Session& s, const ProgramInfo& p, const std::string& errorLine,
                         const std::vector<std::string>& steps);
// Writes Error.log in the session's current directory, replacing it. False
// when it cannot be written (the handler goes on).
bool writeErrorLog(platform::Session& s, const std::string& text);

// The "Called from" lines of the dialog's stack list, innermost first.
std::vector<std::string> calledFromLines(const std::vector<std::string>& steps);

// ERRORDIALOG's dialog "Tarn Software Error Handler": the error line, the
// stack list, "Exit Program", "See Error.log file" and, with both transfer
// libraries present and a sender, "Send Error to Tarn Software"; a box for
// the user's note. Returns when the user leaves it.
void errorDialog(platform::Session& s, platform::gui::Kit& kit, const ProgramInfo& p,
                 const std::string& errorLine, const std::vector<std::string>& steps);

// The whole handler for a fatal error: Error.log, the error line on the
// standard error output, the dialog when `kit` is given and shows windows
// to a person or runs a script; returns the exit code 1. An error inside the
// handler ends it at once, still with 1.
int fatalError(platform::Session& s, platform::gui::Kit* kit, const ProgramInfo& p,
               const StepTrail* trail, std::exception_ptr e);

// Runs `body` (the program) and hands any exception to fatalError.
int runGuarded(platform::Session& s, platform::gui::Kit* kit, const ProgramInfo& p,
               const StepTrail* trail, const std::function<int()>& body);

}  // namespace zq::shell
