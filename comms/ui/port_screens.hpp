// The serial port screens: the port list of vtx020 and its editor, the port
// picker that turns a row into a port code word, and the automatic modem
// detection. No menu starts the list or the detection; the picker is
// reached from SET PORT TO of the communications scripts and from the
// terminal emulators.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "comms/library_calls.hpp"
#include "platform/session.hpp"

namespace zq::comms::ui {

// "Data Communications Port Configuration": the list with "Exit", "Edit
// Port", "Add Port" (a row with the defaults and `id`, then the editor on
// it) and "Delete Port" (asks, marks the row, then packs the table).
void portList(platform::Session& s, std::string_view id);

// "Data Communications Port Editor" on row `recno` of vtx020. True when
// saved.
bool portEditor(platform::Session& s, uint32_t recno);

// The picker: the same list with "Select", which returns the code word of
// the current row; "Exit" returns `word` as it came in. Its "Delete Port"
// marks the row without packing the table.
std::string portPicker(platform::Session& s, std::string_view id, std::string_view word);

// "Automatic Modem Detection": sends "AT" on every port 1-10 that opens,
// twelve times each, through library 1; the answer is not evaluated.
void modemDetection(platform::Session& s, LibraryCalls& calls);

}  // namespace zq::comms::ui
