// The word and phrase picker that the note and narrative fields of the
// claim screens and the medical records open.
#pragma once
#include <string>
#include "platform/session.hpp"

namespace zq::codes::ui {

// kind 1 words, 2 phrases: the chosen word or phrase id (also put on the
// clipboard as text), or "?" when the user leaves without choosing.
std::string CTLD35703(platform::Session& s, int kind);

}  // namespace zq::codes::ui
