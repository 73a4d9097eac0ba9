// Where the screens of the other folders plug into the administration
// program: one line per menu action, bar action or loop screen.
#pragma once
#include "shell/ui/admin.hpp"

namespace zq::apps {

void wireScreens(shell::Admin& admin);

}  // namespace zq::apps
