// Procedure modifiers (qdb170): one row per modifier, type letter (code
// table 0040) and carrier (8 characters, blank for every carrier). The key
// modifier (2) + type (1) + carrier (8) is unique: Add and edit both refuse
// a key that another row holds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/session.hpp"

namespace zq::codes {

// modifier + type letter + carrier id, 11 characters.
std::string modifierKey(std::string_view modifier, char type, std::string_view carrier);

enum class ModifierSave { Saved, Refused, Locked };
// Adds (`add`) or rewrites row `recno` with `key`, description and units.
// A modifier shorter than 2 characters, or a key that exists on another row,
// is Refused and nothing is written; a refused lock is Locked.
ModifierSave saveModifier(platform::Session& s, std::string_view key, std::string_view description, int units,
                          bool add, uint32_t recno);
inline constexpr std::string_view modifierRefused = " Modifier Code is already in database or is blank.";

// The carrier as the browse shows it: "I-123" for I0000123, "N/A" when the
// key holds no 8-character carrier id.
std::string modifierCarrierShown(std::string_view key);

}  // namespace zq::codes
