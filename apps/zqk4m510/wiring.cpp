#include "apps/zqk4m510/wiring.hpp"

#include "x12out/cfg_editor.hpp"

namespace zq::apps {

// Menu items and bar buttons by menu path, loop screens by number, ZQXOP
// option screens by letter, e.g.
//   admin.actions.add("Files/Insurance Carriers",
//                     [](shell::Admin& a, const std::string&) { claims::CTLD08800(a.s, a.settings); });
//   admin.actions.add("Editors/Command File Editor",
//                     [](shell::Admin& a, const std::string& file) { translator::CTLD30100(a.s, file, 1); });
//   admin.screens.add("104", [](shell::ScreenCall& c) { return claims::CTLD10400(c.s, c.code, c.ids.batch); });
//   admin.options['B'] = [](shell::Admin& a, std::string_view, std::string_view, std::string_view sup) {
//       return claims::CTLD20300(a.s, sup);
//   };
// Anything not registered says that it is not available in this version.
void wireScreens(shell::Admin& admin) {
    admin.actions.add("Editors/ZQ.CFG Editor", [](shell::Admin& a, const std::string&) {
        x12out::CTLD39100(a.s, a.programs.textEditors);
    });
}

}  // namespace zq::apps
