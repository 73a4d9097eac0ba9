/*
 * Finds a program, starts it with a ready list of arguments and waits for it. A command line is
 * first split into parts, the first of which names the program. The communications step instead
 * takes its program from zq.ini and falls back to a fixed one in the base directory. Both ways
 * meet in runAndWait, which tells the user when a start fails.
 */
#include "translator/comm.hpp"

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/session.hpp"
#include "shell/zqini.hpp"
#include "platform/text.hpp"

namespace zq::translator {

namespace fs = std::filesystem;

namespace {

using platform::trimmed;

using platform::isFile;

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> parts;
    std::string cur;
    // The flag any marks that a part has begun, so "" makes an empty argument while a run of
    // blanks makes none.
    bool inQuotes = false, any = false;
    for (char c : line) {
        if (c == '"') {
            // Quotes may open inside a part: a"b c"d is the one part ab cd. A quote left open runs
            // to the end of the line.
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any) parts.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) parts.push_back(cur);
    return parts;
}

fs::path findProgramFile(std::string_view name, const fs::path& base) {
    if (name.empty()) return {};
    const bool hasFolder = name.find_first_of("/\\:") != std::string_view::npos;
    fs::path p = platform::resolvePath(name, base);
    if (isFile(p)) return p;
    if (hasFolder) return {};
    return platform::findProgram(std::string(name));
}

int runAndWait(platform::Session& s, const fs::path& program, const std::vector<std::string>& args) {
    platform::RunResult r = platform::runProgram(program, args, s.cwd(), true);
    if (!r.started) {
        s.messages().alert({"ZQRunWait run error #", r.error.empty() ? program.string() : r.error});
        return -1;
    }
    return r.exitCode;
}

int runCommandLine(platform::Session& s, std::string_view commandLine) {
    std::vector<std::string> parts = splitCommandLine(commandLine);
    // A blank command line gives -1 without a message, unlike a program that is not found.
    if (parts.empty()) return -1;
    fs::path program = findProgramFile(parts[0], s.cwd());
    if (program.empty()) {
        s.messages().alert({"ZQRunWait run error #", parts[0] + ": program not found"});
        return -1;
    }
    parts.erase(parts.begin());
    return runAndWait(s, program, parts);
}

void ZQ_COMM(platform::Session& s, const std::string& programCode, const std::string& systemId,
             const std::string& flag, const std::string& baseDir, const std::string& dataDir,
             const std::string& script) {
    const std::string name = trimmed(shell::ZQINI(s, 11, "?", shell::SettingsStrings::defaults()));
    if (!name.empty()) {
        fs::path program = platform::resolvePath(name, s.cwd());
        if (isFile(program)) {
            runAndWait(s, program, {programCode, systemId, flag, baseDir, dataDir, script});
            // Once the configured program file exists the fall-back is not tried, even when the
            // start fails.
            return;
        }
    }
    ZQ_D550(s, programCode, systemId, flag, baseDir, dataDir, script);
}

void ZQ_D550(platform::Session& s, const std::string& programCode, const std::string& systemId,
             const std::string& flag, const std::string& baseDir, const std::string& dataDir,
             const std::string& script) {
    const fs::path base = platform::resolvePath(baseDir, s.cwd());
    const fs::path program = platform::resolvePath("zqk4m550", base);
    // Tested before the control file is written, so this step writes no D550.CTL where the program
    // is absent.
    if (!isFile(program)) return;
    const fs::path control = platform::resolvePath("D550.CTL", base);
    try {
        platform::writeFileAtomic(control, systemId);
    } catch (const platform::Error& e) {
        s.messages().alert({"D550.CTL cannot be written.", e.what()});
    }
    // A failed write is reported but does not end the step; whether a D550.CTL is there decides.
    if (!isFile(control)) return;
    runAndWait(s, program, {programCode, systemId, flag, baseDir, dataDir, script});
}

}  // namespace zq::translator
