// The message writer of a conversion run.
//
// Every message is one entry of the command log (vtx070, 64 characters an
// entry, as the command-log writer keeps them) and the latest one is shown on
// the progress line: the conversion's small dialog, the translator window's
// status line in WINDOW mode, or nothing with DISPLAY=OFF. The caller passes
// the progress line as a function (empty: messages only reach the log).
//
// Problems with the input (a missing source, a bad value in a row, a claim
// that could not be posted) are messages too, and are also kept for the run
// text that the conversion hands back to the command-file run.
//
// The log table stays open for the run (opened once, in work areas of the
// writer's own) and is closed by close() or the destructor.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/tables.hpp"

namespace zq::platform { class Session; }

namespace zq::conversion {

using ProgressLine = std::function<void(const std::string&)>;

class ConversionLog {
public:
    ConversionLog(platform::Session& s, ProgressLine progress, bool bulk = false);
    ~ConversionLog();

    // One message: a command-log entry and the progress line.
    void operator()(std::string_view text);
    // A problem: a message that also goes into the run text.
    void problem(std::string_view text);
    // Lines of the source-file diagnostics: shown together in the warning
    // box ("Alert", one value a line) and logged line by line.
    void alert(const std::vector<std::string>& lines);

    const std::vector<std::string>& runText() const { return runText_; }
    // Keeps every message in memory as well (tests and viewers).
    void capture(bool on) { capture_ = on; }
    const std::vector<std::string>& captured() const { return captured_; }

    void close();

private:
    platform::Session& s_;
    ProgressLine progress_;
    RunTables tables_;
    bool usable_ = true;
    bool capture_ = false;
    std::vector<std::string> runText_;
    std::vector<std::string> captured_;
};

}  // namespace zq::conversion
