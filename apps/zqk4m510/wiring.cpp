#include "apps/zqk4m510/wiring.hpp"

#include "database/archive_screens.hpp"
#include "database/purge_screens.hpp"
#include "shell/mainwin.hpp"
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
    admin.actions.add("Utilities/Data Purge", [](shell::Admin& a, const std::string&) {
        database::ui::CTLD16900(a.s, a.settings.isysini);
    });
    admin.actions.add("Utilities/Database Archival", [](shell::Admin& a, const std::string&) {
        database::ui::ArchiveProgram p{a.programCode, a.baseDir.string(), a.settings.isysini,
                                       [&a](const std::filesystem::path& dir) { shell::ZQ_ARCDB(a, dir); }};
        database::ui::CTLD43600(a.s, a.dataDir, p);
    });
    admin.actions.add("Utilities/File Archival Sub System", [](shell::Admin& a, const std::string&) {
        database::ui::CTLD40900(a.s, a.dataDir);
    });
}

}  // namespace zq::apps
