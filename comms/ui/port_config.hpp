// Port and user configuration: the ports the web and file servers use
// (vtx010), the users who log on through them (vtx040) and a user's menu
// items (vtx060). No menu starts these screens or the menu-item operations.
//
// New port and user ids ("P0" / "U0" and six digits) come from the id
// generator under the table's lock. A user's password is stored as a salted
// hash (shell::userPasswordHash), never as typed; its entry is masked.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"

namespace zq::comms::ui {

// The port types of VTX01E ("General User Port" ...; "Error" for another
// letter) and the user types of VTX04E (" General" ...).
std::string portTypeName(std::string_view letter);
std::string userTypeName(std::string_view letter);

// "Port Configuration": fills vtx010 up to `count` rows, then lists them
// with "Exit", "Select" (the editor for the current port) and "Reset"
// (clears the user and address of every row it can lock).
void portConfiguration(platform::Session& s, int count);
// The list line of the current vtx010 row, the user named from vtx040.
std::string portConfigLine(platform::Session& s, const platform::Table& port, platform::Table* users);
// "Port Configuration Editor": shows the port id; neither "Save" writes.
void portConfigEditor(platform::Session& s, std::string_view portId);

// "User Configuration": only when `currentDb` (trimmed, upper-cased) is
// `database`; otherwise a line goes to the debug output. "Select" opens the
// editor for the current user, "Add" appends a user with the next id.
void userConfiguration(platform::Session& s, std::string_view database, std::string_view menuId,
                       std::string_view currentDb);
// "User Configuration Editor": name, logon and password. A password left
// blank keeps the stored one. False when the user is not on file or
// nothing was saved.
bool userConfigEditor(platform::Session& s, std::string_view userId);

// ---- a user's menu items (vtx060, key: user id + menu id)
struct MenuItem {
    std::string title;
    std::string command;
    uint32_t recno = 0;
};
int menuItemCount(platform::Session& s, std::string_view userId, std::string_view menuId);
// The items into `table` after clearing its first `clear` entries.
void listMenuItems(platform::Session& s, std::string_view userId, std::string_view menuId,
                   std::vector<MenuItem>& table, size_t clear);
// Marks the item at `position` (from 1) deleted under a record lock;
// position 0 or an entry without a row does nothing. True when deleted.
bool deleteMenuItem(platform::Session& s, const std::vector<MenuItem>& table, size_t position);
// "Add Menu Item" over `choices` (title and command): "Select" appends a
// row whose key is `menuId` after `userId`. True when a row was added.
bool addMenuItem(platform::Session& s, std::string_view menuId, std::string_view userId,
                 const std::vector<MenuItem>& choices);

}  // namespace zq::comms::ui
