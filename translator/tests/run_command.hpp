// Test helper: runs a command file of the session's folder the way the
// translator does (the file's keys, the run's display letter, every step
// installed), for the tests of each subsystem's steps.
#pragma once
#include <string>

#include "platform/session.hpp"
#include "translator/command_file.hpp"
#include "translator/dispatcher.hpp"
#include "translator/steps.hpp"

namespace zq::translator::testing {

// 12/17/2026 10:11:12.
inline Clock fixedClock() { return Clock::fixed(platform::Date::fromYMD(2026, 12, 17), "10:11:12"); }

struct CommandRun {
    char display = 0;                  // 0: the letter of the file's DISPLAY=
    std::string baseDir = "/base";
    const Clock* clock = nullptr;      // nullptr: fixedClock()
    const RunSteps* steps = nullptr;   // nullptr: every installed step
};

inline RunResult runCommandFile(platform::Session& s, const std::string& name, const CommandRun& how = {}) {
    RunRequest req;
    req.commandFile = name;
    req.keys = readCommandFile(s, name);
    req.baseDir = how.baseDir;
    const std::string& display = req.keys.get(CommandKey::Display);
    req.display = how.display ? how.display : display.empty() ? 0 : display[0];
    RunSteps installed;
    if (!how.steps) installSteps(installed);
    static const Clock fixed = fixedClock();
    return CTL52000B(s, req, how.steps ? *how.steps : installed, how.clock ? *how.clock : fixed);
}

}  // namespace zq::translator::testing
