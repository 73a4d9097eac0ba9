// The small dialog a conversion runs in when there is a display: its one
// line shows the progress texts the conversion reports.
#pragma once
#include <functional>
#include <string>

#include "platform/session.hpp"

namespace zq::conversion {

using ProgressLine = std::function<void(const std::string&)>;

// Opens the dialog titled `title` on the session's kit and, as soon as it
// shows, runs `work`, handing it the function that puts a text on the
// dialog's line (the window paints at most every 100 ms, not for every
// text). The dialog closes when `work` returns; an exception from `work`
// reaches the caller after it closed. The session must have a kit.
void runInProgressDialog(platform::Session& s, const std::string& title,
                         const std::function<void(const ProgressLine&)>& work);

// Runs the conversion `run` on `args` in that dialog: every progress text
// goes to the dialog's line and then to the caller's own `args.progress`.
template <class Args, class Run>
auto runConversionInDialog(platform::Session& s, const std::string& title, const Args& args, Run run) {
    decltype(run(args)) result;
    runInProgressDialog(s, title, [&](const ProgressLine& show) {
        Args a = args;
        a.progress = [&](const std::string& text) {
            show(text);
            if (args.progress) args.progress(text);
        };
        result = run(a);
    });
    return result;
}

}  // namespace zq::conversion
