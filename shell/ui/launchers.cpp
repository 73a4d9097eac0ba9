/*
 * Starts the outside translator, communications program and X12 parser, and reports what goes
 * wrong. Each menu action closes the open work areas, settles which file to run, and has a launch
 * built from program path, arguments and working directory. No launch means that the program was
 * not found, which is shown in a message; otherwise a small dialog runs it and gives back its exit
 * code. File names from the dialogs are bare, and the folder is supplied later, either in the
 * argument or by the working directory.
 */
#include "shell/ui/launchers.hpp"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <cctype>

#include "platform/gui/kit.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "shell/ui/admin.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace gui = platform::gui;

namespace {

using platform::lowerAscii;

using platform::trimmed;

// A name given to another program: one that starts with "-" is never taken
// for an option.
std::string asArgument(std::string name) {
    // For example "-daily.cmd" becomes "./-daily.cmd", which names the same file relative to the
    // working directory.
    if (!name.empty() && name[0] == '-') name = "./" + name;
    return name;
}

std::string flagText(const Admin& a) { return a.dataDirFromIni ? "1" : "0"; }

int processCount() {
    int n = 0;
    std::error_code ec;
    // Process folders in /proc are named by number, so "1234" counts and "meminfo" does not. If
    // /proc cannot be opened, the loop has no entries and the count is 0.
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) ++n;
    }
    return n;
}

// Returns -1 when the program did not start, its exit code when waited for, and 0 when started
// without waiting.
int runReported(platform::Session& s, const Launch& l, bool wait, const char* title, const char* what) {
    platform::RunResult r;
    gui::Dialog dlg(*s.kit, title, 200, 200, 260, 440);
    dlg.say(10, 10, l.program.filename().string(), 220);
    // The program is run from inside the dialog's own run, so its name is on display meanwhile.
    // The handler then ends the dialog, and `r` is filled by the time the code below reads it.
    dlg.onInit([&] {
        r = platform::runProgram(l.program, l.args, l.workingDir, wait);
        dlg.end(0);
    });
    dlg.run();
    if (!r.started) {
        struct sysinfo info {};
        ::sysinfo(&info);
        // A negative exit code is shown as error 2. Free memory is given in units of `mem_unit`
        // bytes and shown in kilobytes: 2097152 units of 1 byte read as 2048. The widening comes
        // before the multiplication so that the product does not overflow a narrower type.
        s.messages().alert({std::string(what) + " run error #" + std::to_string(r.exitCode < 0 ? 2 : r.exitCode),
                            r.error,
                            "MEM:" + std::to_string(static_cast<unsigned long long>(info.freeram) * info.mem_unit / 1024),
                            "MAXHAND:" + std::to_string(::sysconf(_SC_OPEN_MAX)),
                            "NUMTASK:" + std::to_string(processCount())});
        return -1;
    }
    return wait ? r.exitCode : 0;
}

std::string askFile(platform::Session& s, const char* title, std::string_view name, const fs::path& dir,
                    const char* mask, const char* pickTitle) {
    std::string file(name);
    // Pads to the field's 48 characters but never cuts: a name of 60 stays at 60.
    file.resize(std::max<size_t>(file.size(), 48), ' ');
    bool run = false;
    gui::Dialog dlg(*s.kit, title, 150, 50, 260, 590);
    dlg.get(20, 10, "Command File:", file, {}, {.width = 48});
    dlg.button(60, 20, "Browse", [&] {
        auto picked = s.kit->pickFile({.title = pickTitle, .mask = mask, .folder = dir.string()});
        if (!picked) return;
        // Only the last part of the picked path is kept. The launch code expects a bare name and
        // supplies the data directory itself.
        file = fs::path(*picked).filename().string();
        file.resize(std::max<size_t>(file.size(), 48), ' ');
        dlg.update();
    });
    dlg.button(60, 150, "Run", [&] {
        run = true;
        dlg.end(1);
    }, {.isDefault = true});
    dlg.button(60, 280, "Exit", [&] { dlg.end(0); });
    dlg.run();
    // Running with a blank field gives the same empty text as Exit, and the callers take both as a
    // cancel.
    return run ? trimmed(file) : std::string();
}

// A program that is not there: the box names it, where it was looked for
// and what decides that place.
void reportMissing(Admin& a, const char* title, std::string_view what, std::string_view code, const fs::path& dir,
                   std::string_view where) {
    a.kit().message(title, std::string(what) + " " + lowerAscii(code) + " was not found in " + dir.string() + " (" +
                               std::string(where) + ").");
}

}  // namespace

// The code is lower-cased to form the file name, so "ZQK4M540" is looked for as "zqk4m540". A file
// without execute permission for this user counts as not found.
std::optional<fs::path> programFile(const fs::path& dir, std::string_view code) {
    fs::path p = platform::resolvePath(lowerAscii(code), dir);
    std::error_code ec;
    if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p;
    return std::nullopt;
}

std::string translatorCommandFile(std::string_view name, const fs::path& dataDir, bool dataDirFromIni) {
    std::string file(name);
    // The first dot decides: "daily" becomes "daily.cmd", while "daily.txt" is left as it is.
    const size_t dot = file.find('.');
    if (dot == std::string::npos || dot + 1 >= file.size()) file += ".cmd";
    // With the data directory from the ini file the translator gets a bare name, which fits
    // because translatorLaunch makes that directory its working directory. Otherwise the name
    // carries the directory, and only a bare name needs the guard against a leading "-".
    if (!dataDirFromIni) return (dataDir / file).string();
    return asArgument(file);
}

std::string communicationsScriptFile(std::string_view name, const fs::path& dataDir) {
    std::string file(name);
    if (file.find('.') == std::string::npos) file += ".zqs";
    // Joining with "/" drops the data directory when the name is itself an absolute path.
    return (dataDir / file).string();
}

std::optional<Launch> translatorLaunch(const Admin& a, std::string_view commandFile) {
    auto program = programFile(a.baseDir, a.translatorCode);
    if (!program) return std::nullopt;
    // The translator works on the database of the folder it runs in: the
    // data directory, which need not be the program directory.
    return Launch{*program, {translatorCommandFile(commandFile, a.dataDir, a.dataDirFromIni), std::to_string(a.logonSecurity)},
                  a.dataDir};
}

std::optional<Launch> communicationsLaunch(const Admin& a, std::string_view script) {
    auto program = programFile(a.baseDir, "ZQK4M540");
    if (!program) return std::nullopt;
    // The arguments go by position, so the optional script must stay last. Unlike the translator,
    // this program runs in the program directory and is told the data directory as its fifth
    // argument.
    Launch l{*program, {a.programCode, a.systemId, flagText(a), a.baseDir.string(), a.dataDir.string()}, a.baseDir};
    // An empty script (the menu's "Data Communications") is no argument at all.
    if (!script.empty()) l.args.push_back(asArgument(std::string(script)));
    return l;
}

std::optional<Launch> parserLaunch(const Admin& a, const fs::path& parserDir, std::string_view parserCode) {
    auto program = programFile(parserDir, parserCode);
    if (!program) return std::nullopt;
    // The parser runs in its own folder and learns of the data directory only through its single
    // argument.
    return Launch{*program, {a.dataDir.string()}, parserDir};
}

int ZQRUNWAIT(platform::Session& s, const Launch& l) { return runReported(s, l, true, "ZQRunWait Running Return", "ZQRunWait"); }
int ZQWINEXEC(platform::Session& s, const Launch& l) { return runReported(s, l, false, "ZQWinExec Running Return", "ZQWinExec"); }

std::string CTLD51001(platform::Session& s, std::string_view name, const fs::path& dir) {
    return askFile(s, "Execute Command File", name, dir, "*.cmd", "Select Command File");
}

std::string CTLD51002(platform::Session& s, std::string_view name, const fs::path& dir) {
    return askFile(s, "Execute Communications Script File", name, dir, "*.zqs", "Select ZQ Script File");
}

void ZQ_520(Admin& a, const std::string& commandFile) {
    // The work areas are closed before anything is asked, so they are closed even when the user
    // then cancels. The translator works on the database in the data directory, and this program
    // should not hold its tables open meanwhile.
    a.s.areas().closeAll();
    std::string name = commandFile;
    // Without a name, the file dialog serves as the confirmation; a name passed in has to be
    // confirmed by a question instead.
    if (name.empty()) {
        name = CTLD51001(a.s, "", a.dataDir);
    } else if (!a.s.messages().yesNo("Run Translator?", "Run " + name + "?", false)) {
        return;
    }
    if (name.empty()) return;
    auto launch = translatorLaunch(a, name);
    if (!launch) return reportMissing(a, "Run Command Translation", "The translator", a.translatorCode, a.baseDir,
                                      "it is looked for in the program directory");
    // A result of -1 has already been reported by the run itself, and 0 needs no message, so only
    // positive codes are reported below.
    const int code = ZQRUNWAIT(a.s, *launch);
    // A run that did not do everything its command file asked says so here
    // too (its run text and logs are in the data directory).
    if (code > 0)
        a.kit().message("Run Command Translation", "The translator ended with exit code " + std::to_string(code) +
                                                       ": " + name + " did not run to its end. See its run text in " +
                                                       a.dataDir.string() + ".");
}

void ZQ_540(Admin& a) {
    a.s.areas().closeAll();
    std::string name = CTLD51002(a.s, "", a.dataDir);
    if (name.empty()) return;
    // The script is passed with its full path here, and since the name is not empty, the program
    // always gets its sixth argument.
    auto launch = communicationsLaunch(a, communicationsScriptFile(name, a.dataDir));
    if (!launch) return reportMissing(a, "Data Communications", "The communications program", "ZQK4M540", a.baseDir,
                                      "it is looked for in the program directory");
    ZQRUNWAIT(a.s, *launch);
}

void ZQ_560(Admin& a, const fs::path& parserDir, std::string_view parserCode) {
    a.s.areas().closeAll();
    auto launch = parserLaunch(a, parserDir, parserCode);
    // The message names base.cfg because, unlike the other two programs, the parser is not looked
    // for in the program directory.
    if (!launch) return reportMissing(a, "X12 Parser", "The X12 parser", parserCode, parserDir,
                                      "the folder is DATADIR of base.cfg");
    ZQRUNWAIT(a.s, *launch);
}

void ZQ_COMM(Admin& a, const std::string& script) {
    a.s.areas().closeAll();
    // The script goes on as the caller gave it, with no extension or folder added; an empty one
    // starts the program with its five fixed arguments.
    auto launch = communicationsLaunch(a, script);
    if (!launch) return reportMissing(a, "Data Communications", "The communications program", "ZQK4M540", a.baseDir,
                                      "it is looked for in the program directory");
    ZQRUNWAIT(a.s, *launch);
}

}  // namespace zq::shell
