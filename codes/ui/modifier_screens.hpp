// The modifier code screens: the "Modifier Code Data" browse, the editor
// (also opened by the claim screens' modifier picker) and the carrier picker.
#pragma once
#include <cstdint>
#include <string>
#include "platform/session.hpp"

namespace zq::codes::ui {

// order 1: key order; 2: description order.
void CTLD04000(platform::Session& s, int order);
// add 1 adds a row, 0 rewrites row `recno`. True when saved.
bool CTLD04001(platform::Session& s, const std::string& key, const std::string& description, int units, int add,
               uint32_t recno);
// The carrier picker: the chosen id, 8 blanks for "Remove Carrier Link", or
// the id it was given on "Exit".
std::string CTLD04002(platform::Session& s, const std::string& carrier);

}  // namespace zq::codes::ui
