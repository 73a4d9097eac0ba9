// The "ZQ.CFG Editor" screen and the generator's three choice dialogs,
// built on the GUI kit (session.kit).
#pragma once
#include <string>
#include <vector>

#include "x12out/generator.hpp"

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; }

namespace zq::x12out {

// CTLD39100: shows zq.cfg of the current (data) directory in a multi-line
// entry with "Generate" (the generator on the entry's text, not saved),
// "Save" (writes the text and closes), "Import" (CTL39100A; closes after an
// import), "Notepad" (opens zq.cfg in the first of `textEditors` that
// exists, else the desktop's handler, without waiting, and closes) and
// "Exit" (closes without saving).
void CTLD39100(platform::Session& s, const std::vector<std::string>& textEditors = {});

// CTL39100C "Generate X12 Configuration": the set number, 0 for "Exit" or
// the close box.
int CTL39100C(platform::gui::Kit& kit);
// CTL39100D "Generate X12 837 Configuration": the 837 kind 1 to 5, 0 when
// closed.
int CTL39100D(platform::gui::Kit& kit);
// CTL39100E "Select x12 Version": 2 for "Version 5010", 1 for "Version
// 4010", 0 when closed.
int CTL39100E(platform::gui::Kit& kit);

// The three dialogs as the generator takes them.
GeneratorDialogs kitDialogs(platform::gui::Kit& kit);

}  // namespace zq::x12out
