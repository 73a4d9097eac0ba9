/*
 * Carries out one console command and answers with text. runTypedLine splits a typed line and
 * hands it to CTL45000, which reads the base directory, looks up the data directory, works inside
 * it for the length of the command and picks one branch by the command's prefix. The branch
 * collects its text in `out`, partly through the help, FORMAT and DOCUMENT functions, whose texts
 * carry no final line end; CTL45000 adds that once at the end. The data directory is read from
 * ZQ.DEF again at each command, so no copy of it is held in between.
 */
#include "translator/console.hpp"

#include "database/maintenance.hpp"
#include "forms/database_doc.hpp"
#include "platform/error.hpp"
#include "platform/memvars.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "translator/startup.hpp"
#include "x12in/segments.hpp"

namespace zq::translator {

namespace {

using platform::trimmed;

// The line end goes only between lines, so two lines "a" and "b" give "a", CR LF, "b". Callers
// that add more text must put a line end before it themselves.
std::string joinLines(const std::vector<std::string>& lines, std::string_view le) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += le;
        out += lines[i];
    }
    return out;
}

std::string stamp(const Clock& clock) { return clock.today().dtoc(true) + "  " + clock.time(); }

}  // namespace

// Falls back to `baseDir` when the file is absent, cannot be read, lacks VTXDIR or holds a blank
// one. The directory found is not tested for existence here; CTL45000 does that before entering
// it.
fs::path consoleDataDirectory(const fs::path& baseDir) {
    const fs::path file = platform::resolvePath("ZQ.DEF", baseDir);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return baseDir;
    try {
        platform::MemVars v;
        v.restore(file);
        platform::Value dir;
        if (v.get("VTXDIR", dir) && !trimmed(dir.asString()).empty()) return fs::path(trimmed(dir.asString()));
    } catch (const std::exception&) {
    }
    return baseDir;
}

// Starts from an empty variable set, so VTXDIR is the one value handed to the save. Errors go up
// to the caller; the SET branch turns them into output text.
void saveConsoleDataDirectory(const fs::path& baseDir, const fs::path& dataDir) {
    platform::MemVars v;
    v.set("VTXDIR", platform::Value::chr(dataDir.string()));
    v.save(platform::resolvePath("ZQ.DEF", baseDir), "VTXDIR");
}

// The operand is matched by prefix too, so "format x" shows the FORMAT text. An empty operand, or
// a command without a text of its own such as INFO or REINDEX, gets the general list.
std::string CTL45000A(std::string_view operand, std::string_view le) {
    const std::string op = platform::upperAscii(trimmed(operand));
    std::vector<std::string> l;
    if (op.starts_with("RUN")) {
        l = {" RUN <fullfilename>", "      Example : RUN \\test\\example.cmd"};
    } else if (op.starts_with("SET")) {
        l = {" SET <fulldatadirectoryname>", "     Example : SET \\testdata", "     Note: Set can be verified by using INFO."};
    } else if (op.starts_with("FORMAT")) {
        l = {" FORMAT <sourcefilename,destinationfilename,destinationfiletype>",
             "      Example : FORMAT TEST.TCF,TEST.HTM,HTML",
             "      Valid Types: HTM or HTML",
             "                   RTF",
             "                   TXT",
             "                   FORMTXT",
             "      Note: The X12 file must be located in the ",
             "            DET data directory."};
    } else if (op.starts_with("DOCUMENT")) {
        l = {" DOCUMENT", "      Example : DOCUMENT", "      Note: The SET data directory is used to",
             "            build a a file called DATABASE.HTM."};
    } else {
        l = {" HELP - This Help Screen.", " HELP <command> - Detail Options of a Command.",
             "     INFO - Current Default Information.", "     SET  - Set Data Directory.",
             "     RUN  - Run a Command File Script.", "     FORMAT - Format X12 File to readable format.",
             "     DOCUMENT - Create HTML document of the Database.",
             "     RECONSTRUCT - Builds or Rebuilds Database.", "     REINDEX - Rebuilds Database Index Pointers."};
    }
    return joinLines(l, le);
}

ConsoleDocument CTL45000F(platform::Session& s, std::string_view directory, const fs::path& dataDir,
                          const Clock& clock) {
    const std::string dir = platform::trimmed(directory);
    const fs::path target = dir.empty() ? dataDir : platform::resolvePath(dir, dataDir);
    std::error_code ec;
    if (!fs::is_directory(target, ec)) return {dir + " Directory Not Found", false};
    try {
        // The session works in `dataDir` while the document is built, even when the document
        // itself goes to another `target`.
        platform::InDirectory in(s, dataDir);
        return {forms::writeDatabaseDocument(s, target, clock.today().dtoc(true), clock.time()).string(), true};
    } catch (const std::exception& e) {
        return {"database.htm was not written: " + std::string(e.what()), false};
    }
}

ConsoleFormat CTL45000D(platform::Session& s, std::string_view operand, std::string_view le,
                        const fs::path& dataDir, const fs::path& sourceDir, const fs::path& destinationDir,
                        const Clock& clock) {
    ConsoleFormat f;
    const std::string op(operand);
    // The operand's parts are counted from 1: "TEST.TCF,TEST.HTM,HTML" gives source TEST.TCF,
    // destination TEST.HTM and type HTML.
    const std::string source = trimmed(x12in::CTL39400AE(op, 1)), destination = trimmed(x12in::CTL39400AE(op, 2)),
                      type = trimmed(x12in::CTL39400AE(op, 3));
    std::vector<std::string> l = {"FORMAT X12 File", "Start Date = " + clock.today().dtoc(true),
                                  "Start Time = " + clock.time()};
    std::error_code ec;
    const fs::path file = source.empty() ? fs::path() : platform::resolvePath(source, sourceDir);
    // The error_code form makes an unreadable path count as not found instead of throwing.
    f.sourceFound = !source.empty() && fs::is_regular_file(file, ec);
    if (f.sourceFound) {
        l.push_back("  Source File : " + source);
        l.push_back("  Destination File :" + destination);
        l.push_back("  Format : " + type);
        l.push_back("  Data Directory : " + dataDir.string());
        l.push_back("  Source Directory : " + sourceDir.string());
        l.push_back("  Destination Directory : " + destinationDir.string());
        f.result = CTL52010C(s, {.source = source, .destination = destination, .type = type, .dataDir = dataDir,
                                 .sourceDir = sourceDir, .destinationDir = destinationDir,
                                 .lineEnding = std::string(le)},
                             clock);
        l.push_back(f.result.status);
    } else {
        l.push_back("  " + source + " Source File Not Present.");
        l.push_back("   Data Directory : " + dataDir.string());
        l.push_back("   Source Directory : " + sourceDir.string());
        l.push_back("   Destination Directory : " + destinationDir.string());
        l.push_back("   Destination File :" + destination);
        // The formatter did not run, so the failure is entered by hand; callers can then test
        // `result.failed` in both cases.
        f.result.failed = true;
        f.result.errors.push_back(source + " Source File Not Present.");
    }
    l.push_back("Complete Date = " + clock.today().dtoc(true));
    l.push_back("Complete Time = " + clock.time());
    f.output = joinLines(l, le);
    return f;
}

std::string CTL45000(Console& c, std::string_view commandText, std::string_view operandText) {
    platform::Session& s = c.s;
    const std::string le = "\r\n";
    // Only the command is upper-cased. The operand keeps its case because it may hold file names,
    // which can be case-sensitive.
    const std::string command = platform::upperAscii(trimmed(commandText));
    const std::string operand = trimmed(operandText);
    // Must be read before `here` changes the current directory: from then on s.cwd() is the
    // directory worked in, and `base` is still needed to find ZQ.DEF.
    const fs::path base = s.cwd();
    const fs::path data = consoleDataDirectory(base);
    std::error_code ec;
    // A saved directory that no longer exists is passed over in favour of `base`, so commands
    // still run and SET can name another. INFO then shows the saved name as Data Directory but
    // `base` as Current Directory.
    platform::InDirectory here(s, fs::is_directory(data, ec) ? data : base);
    auto box = [&](const std::string& text) { s.messages().alert({text}); };
    std::string out;
    if (command.starts_with("HELP")) {
        box("HELP...");
        out = CTL45000A(operand, le);
    } else if (command.starts_with("INFO")) {
        box("INFO...");
        out = joinLines({"Information:", "   Operating System = " + c.platformName,
                         "  Current Directory = " + s.cwd().string(), "     Base Directory = " + base.string(),
                         "     Data Directory = " + data.string()},
                        le);
    } else if (command.starts_with("RUN")) {
        box("RUNNING...");
        out = joinLines({"Run Vantrel", "Start Date = " + c.clock.today().dtoc(true), "Start Time = " + c.clock.time(),
                         "Command File = " + operand},
                        le);
        if (operand.empty()) {
            out += le + " RUN <fullfilename>";
        } else {
            StartOptions o;
            o.startDir = s.cwd();
            o.programDir = s.programDir();
            o.clock = c.clock;
            o.steps = c.steps;
            // Declared outside the `if` because `o.steps` may point to it until CTLD52000 returns.
            RunSteps own;
            if (!o.steps) {
                installSteps(own);
                o.steps = &own;
            }
            const BatchOutcome b = CTLD52000(s, operand, c.settings, s.cwd().string(), nullptr, o);
            // A missing command file is tested first, so it gives its own message and not the one
            // about an incomplete run.
            if (!b.run.commandFileFound) out += le + operand + " Command File Not Found";
            else if (!b.run.completed()) out += le + "The run did not complete: see status.log";
        }
    } else if (command.starts_with("FORMAT")) {
        box("FORMATING X12 FILE...");
        out = CTL45000D(s, operand, le, s.cwd(), s.cwd(), s.cwd(), c.clock).output;
    } else if (command.starts_with("DOCUMENT")) {
        box("GENERATING DATABASE DOCUMENT...");
        out = CTL45000F(s, operand, s.cwd(), c.clock).output;
    } else if (command.starts_with("SET")) {
        box("SETING...");
        // Resolved against `base`, not the present data directory: with base /zq and data
        // directory /zq/a, "SET b" means /zq/b, not /zq/a/b.
        const fs::path dir = operand.empty() ? fs::path() : platform::resolvePath(operand, base);
        if (operand.empty()) {
            out = CTL45000A("SET", le);
        } else if (!fs::is_directory(dir, ec)) {
            out = operand + " Directory Not Found";
        } else {
            try {
                // Takes effect from the next command; this one has already entered its directory.
                saveConsoleDataDirectory(base, dir);
                out = joinLines({"Set Data Directory", "Base Directory = " + base.string(),
                                 " Data Directory = " + dir.string()},
                                le);
            } catch (const std::exception& e) {
                out = "ZQ.DEF cannot be written: " + std::string(e.what());
            }
        }
    } else if (command.starts_with("REINDEX")) {
        box("REINDEXING...");
        out = "Reindex Started : " + stamp(c.clock) + le;
        if (!database::CTL00500(s, c.settings.isysini)) out += "Reindex did not complete." + le;
        // Written after a failure as well; the line before it tells the two outcomes apart.
        out += "Reindex Completed : " + stamp(c.clock);
    } else if (command.starts_with("RECONSTRUCT")) {
        box("RECONSTRUCTING...");
        out = "Reconstruct Started : " + stamp(c.clock) + le;
        if (!database::reconstruct(s, c.settings.isysini, c.programCode, {}, true))
            out += "Reconstruct did not complete." + le;
        out += "Reconstruct Completed : " + stamp(c.clock) + le;
        out += "Reindex Started : " + stamp(c.clock) + le;
        // The index rebuild follows even when the reconstruction reported failure, and each step
        // reports its own outcome.
        if (!database::CTL00500(s, c.settings.isysini)) out += "Reindex did not complete." + le;
        out += "Reindex Completed : " + stamp(c.clock);
    } else if (!command.empty()) {
        // Shortened names end here, since the typed text must begin with the full command name:
        // "REIN" is invalid. An empty command gives no message, just the final line end.
        out = trimmed(commandText) + " Invalid Command";
    }
    return out + le;
}

// Trimming first keeps leading blanks from producing an empty command. Further blanks before the
// operand do no harm, as CTL45000 trims it: "SET   data" gives SET and "data".
std::string runTypedLine(Console& c, std::string_view line) {
    const std::string t = trimmed(line);
    const std::size_t blank = t.find(' ');
    if (blank == std::string::npos) return CTL45000(c, t, "");
    return CTL45000(c, t.substr(0, blank), t.substr(blank + 1));
}

}  // namespace zq::translator
