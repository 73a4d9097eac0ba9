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

}  // namespace zq::conversion
