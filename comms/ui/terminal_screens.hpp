// The terminal emulators: type 1, a dialog with a 24-line display, typed
// transmissions, modem dialling and file transfers; type 2, a bare window
// that sends keys. No menu starts either; both pick their port with the
// port picker.
#pragma once
#include <filesystem>
#include <string_view>

#include "comms/library_calls.hpp"
#include "platform/session.hpp"

namespace zq::comms::ui {

// Picks a port (an unchanged "AAAAAA" ends at once), opens it through
// library 1 with 8 data bits and no parity, runs the screen of `type` and
// closes the port. An open failure goes to the debug output (the run log).
// The transfer logs ("PROTOCAL.LOG", "ZMODEM.LOG", "KERMIT.LOG") are written
// in `logFolder`.
void terminal(platform::Session& s, int type, const std::filesystem::path& logFolder, LibraryCalls& calls);
// The same on the port of a code word already picked.
void runTerminal(platform::Session& s, int type, std::string_view word, const std::filesystem::path& logFolder,
                 LibraryCalls& calls);

}  // namespace zq::comms::ui
