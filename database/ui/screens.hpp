// The database screens: the "Reindex Files" and "Reconstruct Files"
// dialogs of the Utilities menu, the start-up file check's "File Sensor"
// dialog and the data-directory password dialogs. The work itself is in
// maintenance.hpp, filecheck.hpp and password.hpp; these functions show it.
//
// They live in namespace zq::database::ui because the work functions
// already carry the system's names (database::CTLD11500 is "Begin
// Reconstruction", ui::CTLD11500 the dialog around it).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "database/filecheck.hpp"
#include "platform/gui/kit.hpp"
#include "platform/session.hpp"

namespace zq::database::ui {

// "Reindex Files": closes all tables; a meter (0-100, "Percent" ...
// "Complete") at 0; "Begin Reindexing" rebuilds every index with the meter
// and closes the dialog, "Exit" closes it. True when a reindex ran and
// finished.
bool CTLD00500(platform::Session& s, std::string_view sysini);

// "Reconstruct Files": closes all tables; status text "File Reconstruction"
// and a meter at 0; "Begin Reconstruction" asks, then restructures and
// reindexes both databases and closes the dialog; "Exit" closes it. True
// when a reconstruct ran and finished.
bool CTLD11500(platform::Session& s, std::string_view sysini);
// The same dialog without buttons: it reconstructs when it is first shown.
bool CTLD11500C(platform::Session& s, std::string_view sysini);
// Sets a reconstruct meter to 0.
void CTLD11500A(platform::gui::Meter& meter);

// The "PASSWORD" dialog ("Enter Password", a hidden field of 48
// characters, "CONTINUE"): the text typed.
std::string passwordDialog(platform::gui::Kit& kit);
// ZQPASSADM: the "CONFIRM PASSWORD" dialog ("Confrim Password", "FINISH"):
// the confirmation typed.
std::string ZQPASSADM(platform::gui::Kit& kit);
// Both, for the password gate.
PasswordDialogs passwordDialogs(platform::gui::Kit& kit);

// The start-up file check: the password gate, then the dialog "File Sensor :"
// + program code with its status text and meter, which runs the check when
// it is shown (asking before a reconstruct) and closes itself. The caller
// ends the program on Declined, NewerData, PasswordFailed and Failed.
CheckResult CTLD16700(platform::Session& s, std::string_view programCode, std::string_view sysini,
                      const std::filesystem::path& dataDir, std::string_view baseDir);

}  // namespace zq::database::ui
