/*
 * Turns an exception that reaches the program's top into an Error.log, a line on the standard
 * error output, a dialog where a kit is given, and exit code 1. Scopes of the step trail run
 * first: while the stack unwinds, the innermost one saves the steps, since they are gone once
 * runGuarded catches. fatalError then words the error, takes the saved steps, builds and writes
 * the log text, and opens the dialog last. The log and the dialog share the same error line and
 * the same "Called from" list. Failures inside the handler are caught stage by stage, so the exit
 * code survives them.
 */
#include "shell/errorsys.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/error.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"
#include "platform/values.hpp"
#include "shell/dates.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace fs = std::filesystem;

// ---- the trail

StepTrail::Scope::Scope(StepTrail& trail, std::string step)
    : trail_(trail), uncaught_(std::uncaught_exceptions()) {
    // The exception count taken at entry is compared again on leaving, so a scope opened during
    // the unwinding of an older exception does not take that one for its own. If this push throws,
    // the destructor does not run and no step is popped by mistake.
    trail_.steps_.push_back(std::move(step));
}

// Destructors run from the inside out, so the first one to see a new exception holds the full
// trail. With steps A and B and a throw in B, B's scope stores {A, B}; A's finds fault_ filled and
// leaves it alone. The picture then stays until clearFault(). The copy has to come before the pop,
// or the failing step itself would be lost.
StepTrail::Scope::~Scope() {
    // Left by an exception: keep the innermost picture of where it happened.
    if (std::uncaught_exceptions() > uncaught_ && trail_.fault_.empty()) trail_.fault_ = trail_.steps_;
    if (!trail_.steps_.empty()) trail_.steps_.pop_back();
}

std::vector<std::string> StepTrail::atFault() const { return fault_.empty() ? steps_ : fault_; }

// ---- the error line

std::string ERRORMESSAGE(const std::exception& e) {
    // The first match in this chain names the subsystem, so a type that is also a platform::Error
    // has to be tested before platform::Error.
    std::string subsystem = "???";
    std::string dos;
    if (dynamic_cast<const platform::DbError*>(&e)) subsystem = "DBFNTX";
    else if (dynamic_cast<const platform::ExprError*>(&e)) subsystem = "EXPR";
    else if (dynamic_cast<const platform::Error*>(&e)) subsystem = "ZQ";
    else if (dynamic_cast<const std::bad_alloc*>(&e)) subsystem = "BASE";
    if (const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e)) {
        subsystem = "FILE";
        dos = "(DOS Error " + std::to_string(fe->code().value()) + ") ";
    } else if (const auto* se = dynamic_cast<const std::system_error*>(&e)) {
        subsystem = "SYSTEM";
        dos = "(DOS Error " + std::to_string(se->code().value()) + ") ";
    }
    std::string line = dos + "Error " + subsystem + "/???";
    std::string what = e.what();
    if (!what.empty()) line += "  " + what;
    return line;
}

// Rethrowing is how the type behind the pointer is recovered for the overload above. A null
// pointer and an exception not derived from std::exception both end at the last line.
std::string ERRORMESSAGE(std::exception_ptr e) {
    try {
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return ERRORMESSAGE(x);
    } catch (...) {
    }
    return "Error ???" "/???  unknown error";
}

// ---- Error.log

namespace {

// A comma goes in front of a digit when the digits left, itself included, are a multiple of three:
// in 1234567 that is before the 2 (six left) and the 5 (three left), giving 1,234,567. The i > 0
// test keeps 123456 from starting with a comma.
std::string withThousands(uintmax_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Text wider than the column is returned whole: the table shifts, but no digit is lost.
std::string padLeft(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
using platform::padTo;

// The configured path wins over the running process's link. An empty result means unknown, and the
// log then shows a size of 0.
fs::path executableOf(const ProgramInfo& p) {
    if (!p.executable.empty()) return p.executable;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
}

std::string cpuType() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            // The value starts after the colon and one blank, hence the 2. The first processor's
            // line is enough; when none is found, the result is "unknown".
            size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "unknown";
}

long long memoryMegs() {
    long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell, which is reported as 0 megs.
    if (pages <= 0 || size <= 0) return 0;
    // Widened before multiplying, so the product does not overflow where long has 32 bits. The
    // division cuts off and 1 is added: 4194304 pages of 4096 bytes are 16384 megs and show as
    // 16385.
    return static_cast<long long>(pages) * size / (1024 * 1024) + 1;
}

void line(std::string& out, const std::string& text) { out += text + "\r\n"; }

// The process's memory now and at its highest, in bytes (VmRSS and VmHWM);
// -1 where the system does not say.
std::pair<long long, long long> memoryInUse() {
    std::ifstream in("/proc/self/status");
    std::string l;
    long long actual = -1, highest = -1;
    auto bytes = [](const std::string& text) {
        try {
            // The system states these values in kB, so 5120 kB becomes 5242880. stoll skips the
            // blanks after the colon and stops at the unit; text without a number throws and
            // yields -1.
            return std::stoll(text.substr(text.find(':') + 1)) * 1024;
        } catch (...) {
            return -1LL;
        }
    };
    while (std::getline(in, l)) {
        if (l.rfind("VmRSS:", 0) == 0) actual = bytes(l);
        else if (l.rfind("VmHWM:", 0) == 0) highest = bytes(l);
    }
    return {actual, highest};
}

void databasesInUse(std::string& out, platform::Session& s) {
    platform::WorkAreas& areas = s.areas();
    const int current = areas.selected();
    for (int n = 1; n <= 250; ++n) {
        platform::Table* t = nullptr;
        try {
            // An area whose lookup throws is treated as one with no table open.
            t = areas.area(n);
        } catch (...) {
            t = nullptr;
        }
        if (!t) continue;
        // Guarded for each table, so one that fails midway keeps the lines already added, gets a
        // "not readable" line, and the walk goes on to the next area.
        try {
            line(out, "");
            line(out, padLeft(std::to_string(n), 3) + ": " + (n == current ? "=> " : "   ") +
                          padTo(t->alias(), 15) + std::string(20, ' ') + "RddName: DBFNTX");
            line(out, "     ==============================");
            line(out, "     RecNo    RecCount    BOF   EOF");
            line(out, "     " + padLeft(std::to_string(t->recno()), 5) + "    " +
                          padLeft(std::to_string(t->recCount()), 5) + "       " +
                          (t->bof() ? ".T." : ".F.") + "   " + (t->eof() ? ".T." : ".F."));
            line(out, "     Indexes in use " + std::string(23, ' ') + "TagName");
            // At most 15 indexes are listed for a table; the arrow marks the one that equals the
            // current order.
            for (int i = 1; i <= t->indexCount() && i <= 15; ++i)
                line(out, std::string(8, ' ') + (i == t->order() ? "=> " : "   ") +
                              padTo(t->indexKeyExpr(i), 35) + t->indexPath(i).stem().string());
            line(out, "");
            line(out, "     Relations in use");
        } catch (const std::exception& e) {
            line(out, "     (not readable: " + std::string(e.what()) + ")");
        }
    }
}

}  // namespace

// The trail is stored innermost last, so it is walked backwards: {"MENU", "CTLD00500"} gives
// "Called from CTLD00500" first.
std::vector<std::string> calledFromLines(const std::vector<std::string>& steps) {
    std::vector<std::string> out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) out.push_back("Called from " + *it);
    return out;
}

std::string errorLogText(platform::Session& s, const ProgramInfo& p, const std::string& errorLine,
                         const std::vector<std::string>& steps) {
    std::string out;
    line(out, "Tarn Software Error Handler");
    line(out, "===========");
    line(out, "Version : " + p.version);
    line(out, "Subversion :" + p.version);
    line(out, "Program : " + p.code);
    line(out, "===========");

    const fs::path exe = executableOf(p);
    std::error_code ec;
    // With an error code passed, file_size does not throw but returns the largest uintmax_t on
    // failure, so ec must be tested before the size is printed.
    const uintmax_t size = exe.empty() ? 0 : fs::file_size(exe, ec);
    line(out, "   Path and name: " + exe.string() + " (" + std::to_string(sizeof(void*) * 8) + " bits)");
    line(out, "   Size: " + withThousands(ec ? 0 : size) + " bytes");
    // A steady clock is not moved by changes of the system time. 3725 seconds print as 1 hours 2
    // mins 5 secs.
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - p.started).count();
    line(out, "   Time from start: " + std::to_string(secs / 3600) + " hours " + std::to_string(secs / 60 % 60) +
                  " mins " + std::to_string(secs % 60) + " secs");
    line(out, "   Error occurred at: " +
                  (p.occurredAt.empty() ? platform::Date::today().dtoc(s.sw.century) + ", " + timeText() : p.occurredAt));
    line(out, "   Error description: " + errorLine);

    line(out, "");
    line(out, "Stack Calls");
    line(out, "===========");
    for (const std::string& c : calledFromLines(steps)) line(out, "   " + c);

    line(out, "");
    line(out, "System");
    line(out, "======");
    line(out, "   CPU type: " + cpuType());
    line(out, "   Hardware memory: " + std::to_string(memoryMegs()) + " megs");
    line(out, "");
    line(out, "   Compiler version: " + std::string(__VERSION__));
    struct utsname u {};
    if (::uname(&u) == 0)
        line(out, "   Operating system: " + std::string(u.sysname) + " " + u.release + ", " + u.machine);
    line(out, "");
    line(out, "Linked RDDs");
    line(out, "===========");
    line(out, "   DBFNTX");
    line(out, "");
    line(out, "DataBases in use");
    line(out, "================");
    databasesInUse(out, s);
    // Sizes only: the variables themselves are never written.
    const auto [actual, highest] = memoryInUse();
    line(out, "");
    line(out, "Memory Analysis");
    line(out, "===============");
    line(out, "   Dynamic memory consume:");
    // Negative is memoryInUse's mark for a value that could not be read.
    line(out, "      Actual  Value: " + (actual < 0 ? std::string("unknown") : std::to_string(actual) + " bytes"));
    line(out, "      Highest Value: " + (highest < 0 ? std::string("unknown") : std::to_string(highest) + " bytes"));
    return out;
}

// An exception from resolving the name or from writing becomes false. fatalError ignores the
// result, so an unwritable directory does not keep the dialog from opening.
bool writeErrorLog(platform::Session& s, const std::string& text) {
    try {
        platform::writeFileAtomic(s.resolve("Error.log"), text);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- the dialog

void errorDialog(platform::Session& s, platform::gui::Kit& kit, const ProgramInfo& p,
                 const std::string& errorLine, const std::vector<std::string>& steps) {
    namespace gui = platform::gui;
    gui::Dialog dlg(kit, "Tarn Software Error Handler", 40, 80, 400, 560);
    dlg.say(8, 10, errorLine, 460).setLook({.bold = true});
    dlg.say(40, 10, "Stack List");
    gui::RowsSource stack = gui::RowsSource::lines(calledFromLines(steps));
    dlg.browse(56, 10, 110, 460, stack).setId("Stack List");
    gui::Say& label = dlg.say(174, 10, "Additional Information:", 300);
    // The button callbacks refer to this string, the label and the dialog by reference, so these
    // locals must outlive dlg.run().
    std::string note;
    dlg.memo(190, 10, 90, 460, note).setId("Additional Information");
    dlg.button(300, 10, "Exit Program", [&] { dlg.end(0); }, {.width = 110});
    dlg.button(300, 128, "See Error.log file", [&] {
        auto r = gui::openDocument(s.resolve("Error.log").string(), p.editors);
        if (!r.started) kit.message("Error.log", "Error.log cannot be shown: " + r.error);
    }, {.width = 150});
    // The sender is tested as well because calling an empty std::function throws.
    if (p.transferLibraries && p.sendReport)
        dlg.button(300, 286, "Send Error to Tarn Software", [&] {
            // The label follows each stage while the report is being sent; the closing message
            // then goes both there and into a message box.
            const std::string said = p.sendReport(note, [&](const std::string& stage) { label.setText(stage); });
            label.setText(said);
            kit.message("Tarn Software Error Handler", said);
        }, {.width = 184});
    dlg.run();
}

int fatalError(platform::Session& s, platform::gui::Kit* kit, const ProgramInfo& p,
               const StepTrail* trail, std::exception_ptr e) {
    try {
        const std::string errorLine = ERRORMESSAGE(e);
        const std::vector<std::string> steps = trail ? trail->atFault() : std::vector<std::string>{};
        // Printed before the log and the dialog are tried, so the error is still reported when
        // those fail.
        std::fprintf(stderr, "%s: %s\n", p.code.c_str(), errorLine.c_str());
        std::string text;
        try {
            text = errorLogText(s, p, errorLine, steps);
        } catch (...) {
            // When the full report cannot be built, for instance because a session call throws,
            // the log still gets the error line.
            text = "Tarn Software Error Handler\r\nError description: " + errorLine + "\r\n";
        }
        writeErrorLog(s, text);
        // Comes after the write because the dialog offers to open Error.log.
        if (kit) errorDialog(s, *kit, p, errorLine, steps);
    } catch (const std::exception& inner) {
        std::fprintf(stderr, "%s: %s from Errorsys\n", p.code.c_str(), inner.what());
    } catch (...) {
        std::fprintf(stderr, "%s: error from Errorsys\n", p.code.c_str());
    }
    return 1;
}

// A normal return passes the body's own exit code through. Catching everything here also makes
// sure the stack unwinds, which the step scopes need to save the trail; with no handler at all,
// unwinding is not guaranteed.
int runGuarded(platform::Session& s, platform::gui::Kit* kit, const ProgramInfo& p,
               const StepTrail* trail, const std::function<int()>& body) {
    try {
        return body();
    } catch (...) {
        return fatalError(s, kit, p, trail, std::current_exception());
    }
}

}  // namespace zq::shell
