// The administration program: its start-up, main window, menu and button
// bar, and the database switches.
//
//   platform::Session s(programDir, programDir);
//   s.kit = kit; s.setMessages(kit);
//   shell::Admin admin(s);
//   shell::registerShellActions(admin);      // the menu items built here
//   /* later screens: admin.actions.add(...), admin.screens.add(...) */
//   return shell::runAdministration(admin, dataDirArgument);
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ui/admin.hpp"

namespace zq::shell {

// One row of the menu bar: menu, item, message-bar text, the action's name
// in Admin::actions (menu + "/" + item unless given) and the argument the
// menu hands it.
struct MenuRow {
    const char* menu;
    const char* item;
    const char* message;
    const char* action = nullptr;
    const char* arg = "";
    std::string actionName() const;
};
const std::vector<MenuRow>& menuRows();

// Registers the actions of the menu items this library builds (User
// Defaults, Reindex Files, Reconstruct Files, Select Database, Data
// Communications, ZQ.INI Editor, Run Command Translation, Run
// Communications Script, the Functions loops, Documentation, Product
// Support, Quit Application). The other items wait for their screens.
void registerShellActions(Admin& a);

// BUILDMENU: the menu bar from menuRows(); items without an action say
// that they are not available in this version.
void BUILDMENU(Admin& a, platform::gui::MainWindow& window);

// One button of the bar as BUILDBAR makes it.
struct BarSpec {
    std::string image;     // "bar25.png": the picture's number
    std::string text;      // tooltip and name
    std::string message;   // message bar text
    std::string action;    // Admin::actions name; "" for the built-in ones
    std::string arg;       // the file it works on
};
// The bar for the files of the current directory, in its order.
std::vector<BarSpec> barButtons(Admin& a);
// Fills the window's button bar.
void BUILDBAR(Admin& a, platform::gui::MainWindow& window);

// The main window with its menu, bar and message bar ("Model ZQK4M510
// Vantrel Administration", character cells 10-18 by 10-95), not yet shown.
std::unique_ptr<platform::gui::MainWindow> makeMainWindow(Admin& a);

// The run-time switches of the administration program: dates are shown and
// taken with four-digit years, and a two-digit year typed by hand is read
// in the hundred years around today (birth-date fields: never after today).
void setAdministrationSwitches(platform::Session& s);

// MAIN: the whole run of the program on `dataDirArgument` (or none): the
// settings, the data directory, the main window with its menu and bar, and
// in the window's start-up block the splash, the file check, the system
// type. Returns the exit code when the window closes.
int MAIN(Admin& a, const std::optional<std::string>& dataDirArgument);

// MAIN under the error handler: a fatal error writes Error.log, shows the
// error dialog and gives the exit code 1.
int runAdministration(Admin& a, const std::optional<std::string>& dataDirArgument);

// Opens the product documentation page (the second "Documentation" item
// adds the lower-cased program code + ".htm"), the support page.
void openDocumentation(Admin& a, bool programPage);
void openSupport(Admin& a);

// ZQ_SELDB: "Select Database": file check of the base directory, the
// database list, the chosen subdirectory (created after asking), then the
// file check, settings and system type of the new data directory. Returns
// the data directory.
std::filesystem::path ZQ_SELDB(Admin& a);
// ZQ_ARCDB: works on the archive database in `archiveDir` from now on
// (file check, settings, system type; "Archive Database ON" on the
// message bar).
void ZQ_ARCDB(Admin& a, const std::filesystem::path& archiveDir);

}  // namespace zq::shell
