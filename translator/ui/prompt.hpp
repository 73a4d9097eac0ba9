// The "Command Line Prompt" window (CTLD45000): sixteen lines, the last one
// the input line (".", then what is typed). Enter runs the line through the
// console commands (translator/console.hpp) and shows the output; Up and
// Down browse the last 98 lines entered; "quit" closes the window.
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <string>

#include "platform/gui/dialog.hpp"
#include "translator/console.hpp"

namespace zq::translator::ui {

struct Prompt {
    std::array<std::string, 16> lines{"Vantrel", "Command Prompt", "", "", "", "", "", "", "", "", "", "", "", "", "", "."};
    std::deque<std::string> history;     // newest first, at most 98
    int browse = -1;                     // index into history while browsing
    std::string input = ".";
};

// CTLD45000A: the history for a key (Enter keeps the input line; Up / Down
// bring an older / newer one back; other characters are typed).
void CTLD45000A(Prompt& p, const platform::gui::Key& key);
// CTLD45000B: the display for a key; on Enter the command (the input line
// after its ".") goes to `run` and its output fills the last lines. False
// when the command was "QUIT".
bool CTLD45000B(Prompt& p, const platform::gui::Key& key,
                const std::function<std::string(const std::string&)>& run);
// CTLD45000C: an empty line gives "."; anything else is run.
std::string CTLD45000C(Console& c, const std::string& text);

// The window.
void CTLD45000(Console& c);

}  // namespace zq::translator::ui
