// Starting other programs: always an argument list, never a shell.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zq::platform {

struct RunResult {
    bool started = false;   // false: the program could not be started (see error)
    int exitCode = -1;      // when waited for; -1 when killed by a signal or not waited
    std::string error;
};

// Starts `program` with `args` (not including argv[0]) in `workingDir`.
// With `wait` it returns after the program ends, else at once.
RunResult runProgram(const std::filesystem::path& program,
                     const std::vector<std::string>& args,
                     const std::filesystem::path& workingDir,
                     bool wait);

// Finds a program by bare name on PATH (an absolute or relative path is
// returned as given). Empty when not found.
std::filesystem::path findProgram(const std::string& name);

}  // namespace zq::platform
