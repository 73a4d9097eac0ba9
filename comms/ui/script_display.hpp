// The "Script Display" dialog of the communications script runner: a kit
// timer of 100 ms steps the runner (comms/script.hpp) and the dialog shows
// its status; its boxes (MESSAGE, POPUP MENU, PRINT FILE) are kit dialogs.
#pragma once
#include <filesystem>
#include <string>

#include "comms/script.hpp"

namespace zq::platform { class Session; }

namespace zq::comms::ui {

// ZQD06908 (script file, log directory): runs the script in the dialog
// until its last line or until the dialog is closed. Returns false when the
// script file is missing (nothing is shown). `picker` answers SET PORT TO
// SELECT; without one the code word stays as it is.
bool ZQD06908(platform::Session& s, const std::string& script, const std::filesystem::path& logDir,
              PortPicker picker = {}, int logLevel = 1);

}  // namespace zq::comms::ui
