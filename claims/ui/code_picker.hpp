// The code pickers of the claim screens: a list of a code table's codes
// and descriptions with "Locate", "Select", "Add Code" and the two sorts.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/session.hpp"

namespace zq::claims::ui {

// The small locate dialog: the text typed, "" on "Exit".
std::string locate(platform::Session& s, const std::string& title, const std::string& label);

struct CodePicker {
    const char* table;
    const char* codeField;
    const char* textField;
    std::string title;
    std::string label;                    // the line above the current code
    bool descriptionOrder = true;         // "Description" sorts by text; else it keeps code order
    // The "Locate" button's dialog (title and prompt).
    std::string locateTitle = "Locate Code", locatePrompt = "Enter Code :";
    // The current code's text; without it, the list's description.
    std::function<std::string(platform::Session&, const std::string&)> describe;
    // The "Add Code" editor (after "Are you sure?"); true when a code was saved.
    std::function<bool(platform::Session&)> addCode;
};

// The picked code; `current` as it was on "Exit".
std::string pickCode(platform::Session& s, const CodePicker& p, std::string_view current);

}  // namespace zq::claims::ui
