// Starting other programs from a translator run: the RUN= program of a
// command file and the communications programs of the compile steps.
// Programs always get an argument list; no shell ever sees a command line.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::translator {

// Splits a command line into program and arguments at blanks; a part in
// double quotes keeps its blanks ("C:\My Tools\prep.exe" /X).
std::vector<std::string> splitCommandLine(std::string_view line);

// Where a program named by the system is: a name with a folder goes through
// the path layer from `base` (case-insensitively); a bare name is looked up
// in `base` first, then on PATH. Empty when there is none.
std::filesystem::path findProgramFile(std::string_view name, const std::filesystem::path& base);

// ZQRUNWAIT: runs the program with its arguments in the current directory
// and waits for it; a program that cannot be started is reported in the
// "Alert" box ("ZQRunWait run error #" and the reason). Returns the exit
// code, or -1 when it did not start.
int runAndWait(platform::Session& s, const std::filesystem::path& program,
               const std::vector<std::string>& args);

// The RUN= step: the command line of the command file (program and
// arguments), waited for.
int runCommandLine(platform::Session& s, std::string_view commandLine);

// The translator's communications launcher. The DATACOMMUNICATIONS=
// program of zq.ini when that file exists, else ZQ_D550. The program gets
// the six values as its arguments (program code, system id, flag, base
// directory, data directory, script), so the transmission script reaches it.
void ZQ_COMM(platform::Session& s, const std::string& programCode, const std::string& systemId,
             const std::string& flag, const std::string& baseDir, const std::string& dataDir,
             const std::string& script);

// The fall-back communications program "zqk4m550" of the base directory:
// writes the system id as the whole of "D550.CTL" in the base directory,
// then runs the program with the six values (the fourth being the base
// directory) and waits. Does nothing when the program is not there.
void ZQ_D550(platform::Session& s, const std::string& programCode, const std::string& systemId,
             const std::string& flag, const std::string& baseDir, const std::string& dataDir,
             const std::string& script);

}  // namespace zq::translator
