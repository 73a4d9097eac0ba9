// The console commands (CTL45000): HELP, INFO, RUN, FORMAT, DOCUMENT, SET,
// REINDEX and RECONSTRUCT, tested in that order as prefixes of the
// upper-cased command ("helpme" is HELP, "runx" is RUN). The "Command Line
// Prompt" window (translator/ui/prompt.hpp) and the FORMAT step of a
// command-file run use them.
//
// The console's data directory is the value VTXDIR of the variable file
// "ZQ.DEF" in the base directory (the current directory when the command
// runs); SET writes it there, so it holds after a restart. RUN runs the
// command file through the translator's batch run inside this program.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/zqini.hpp"
#include "translator/format.hpp"
#include "translator/run_text.hpp"
#include "translator/steps.hpp"

namespace zq::platform { class Session; }

namespace zq::translator {

namespace fs = std::filesystem;

struct Console {
    platform::Session& s;
    char platform = 'C';                  // "C": "/" separates paths; others "\"
    std::string platformName = "Linux";   // INFO's operating system
    shell::SettingsStrings settings = shell::SettingsStrings::defaults();
    std::string programCode = "ZQK4M510";
    Clock clock = Clock::system();
    const RunSteps* steps = nullptr;      // RUN: installSteps() when not given
};

// One command; returns its output (lines ended by CR LF).
std::string CTL45000(Console& c, std::string_view command, std::string_view operand);
// A typed line: the command and its operand split at the first blank.
std::string runTypedLine(Console& c, std::string_view line);

// The help texts (HELP <operand>).
std::string CTL45000A(std::string_view operand, std::string_view lineEnding);
// The console data directory (ZQ.DEF in `baseDir`; `baseDir` when none).
fs::path consoleDataDirectory(const fs::path& baseDir);
// SET: saves it.
void saveConsoleDataDirectory(const fs::path& baseDir, const fs::path& dataDir);

// FORMAT "source,destination,type" with the given source and destination
// directories; returns the output lines (CR LF) and the formatting result.
struct ConsoleFormat {
    std::string output;
    FormatResult result;
    bool sourceFound = false;
};
ConsoleFormat CTL45000D(platform::Session& s, std::string_view operand, std::string_view lineEnding,
                        const fs::path& dataDir, const fs::path& sourceDir, const fs::path& destinationDir,
                        const Clock& clock);

// DOCUMENT: writes the database document of the session's data directory
// to `directory` + "database.htm" (`dataDir` when the directory is empty).
// `output` is the file name written, or why nothing was written.
struct ConsoleDocument {
    std::string output;
    bool written = false;
};
ConsoleDocument CTL45000F(platform::Session& s, std::string_view directory, const fs::path& dataDir,
                          const Clock& clock);

}  // namespace zq::translator
