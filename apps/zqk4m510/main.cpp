// zqk4m510: the administration program.
//
//   zqk4m510 [DATA-DIRECTORY]                 the program (needs a display)
//   zqk4m510 --create-data-directory DIR      creates (or brings up to date) a data directory
//   zqk4m510 --check-data-directory DIR       tells whether a data directory is complete
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/zqk4m510/wiring.hpp"
#include "database/filecheck.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/qtkit.hpp"
#include "platform/session.hpp"
#include "shell/ui/mainwin.hpp"
#include "shell/zqini.hpp"

namespace fs = std::filesystem;
using namespace zq;

namespace {

constexpr const char* kCode = "ZQK4M510";

// Finds the folder from the running executable itself, so neither the current directory nor the
// way the program was called matters: a link to /opt/zq/zqk4m510 gives /opt/zq.
fs::path programDirectory(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Where /proc cannot be read, the name the program was called by is taken from the current
    // directory instead.
    if (ec) exe = fs::absolute(argv0, ec);
    return exe.parent_path();
}

// Exit status 2 marks a wrong command line, apart from 1 for work that failed; asking for help
// ends here too.
int usage() {
    std::fprintf(stderr,
                 "usage: zqk4m510 [DATA-DIRECTORY]\n"
                 "       zqk4m510 --create-data-directory DIR\n"
                 "       zqk4m510 --check-data-directory DIR\n");
    return 2;
}

// The session's messages go to the error stream, which leaves standard output to the result lines.
void printMessages(platform::Session& s) {
    for (const std::string& line : s.log().lines()) std::fprintf(stderr, "%s\n", line.c_str());
}

// Settings are built in layers: the defaults are the base for the program folder, and that result
// is the base for the data directory.
shell::SettingsStrings settingsFor(const fs::path& programDir, const fs::path& dataDir) {
    shell::SettingsStrings st = shell::buildSettings(programDir, shell::SettingsStrings::defaults());
    std::error_code ec;
    // A directory still to be created has no settings of its own; with the error code, a missing
    // path answers false instead of throwing.
    if (fs::is_directory(dataDir, ec)) st = shell::buildSettings(dataDir, st);
    return st;
}

// The session stands on the program folder for both of its paths, since the directory may not
// exist until createDataDirectory has run.
int createDirectory(const fs::path& programDir, const fs::path& dir) {
    platform::Session s(programDir, programDir);
    const bool ok = database::createDataDirectory(s, dir, kCode, settingsFor(programDir, dir).isysini);
    printMessages(s);
    if (ok) std::printf("%s: data directory %s is ready\n", kCode, dir.c_str());
    return ok ? 0 : 1;
}

// Gives 0 only when the inspection finds nothing to do, so a script can go by the exit status
// alone.
int checkDirectory(const fs::path& programDir, const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "%s: %s is not a directory\n", kCode, dir.c_str());
        return 1;
    }
    platform::Session s(programDir, dir);
    database::CheckFindings f = database::inspectDataDirectory(s, dir, programDir.string(), {});
    printMessages(s);
    if (!f.needed()) {
        std::printf("%s: data directory %s is complete\n", kCode, dir.c_str());
        return 0;
    }
    // A differing version and missing files are reported independently, and one run can print
    // both.
    if (f.versionDiffers)
        std::printf("%s: version.xml names version \"%s\", this program is \"%s\"%s\n", kCode, f.dataVersion.c_str(),
                    std::string(database::kProgramVersion).c_str(), f.newerData ? " (newer data)" : "");
    for (const std::string& m : f.missing) std::printf("%s: missing %s\n", kCode, m.c_str());
    std::printf("%s: data directory %s needs a reconstruct\n", kCode, dir.c_str());
    return 1;
}

}  // namespace

// The data-directory options return from inside the argument loop, before the display is looked
// for, which is why they work without one.
int main(int argc, char** argv) {
    const fs::path programDir = programDirectory(argv[0]);
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::optional<std::string> dataDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--create-data-directory" || a == "--check-data-directory") {
            // The option and its directory must be the only arguments. With "data
            // --check-data-directory" the option is argument 2 of 3, nothing follows it, and usage
            // is shown.
            if (i + 1 >= argc || argc != 3) return usage();
            // Joining onto an absolute path yields that path unchanged, so only a relative one is
            // placed under the starting directory.
            const fs::path dir = fs::absolute(here / argv[i + 1], ec);
            return a == "--create-data-directory" ? createDirectory(programDir, dir) : checkDirectory(programDir, dir);
        }
        if (a == "--help" || a == "-h") return usage();
        // Refuses unknown double-dash options and a second directory.
        if (a.rfind("--", 0) == 0 || dataDir) return usage();
        // A relative data directory is taken from where the program was started.
        dataDir = a.empty() ? a : (fs::path(a).is_absolute() ? a : (here / a).string());
    }

    // This has to come before the kit is made: Qt ends the process when it finds no usable
    // platform, and the catch below would not see that.
    if (!platform::gui::displayAvailable()) {
        std::fprintf(stderr,
                     "%s: the administration program needs a display (set DISPLAY or WAYLAND_DISPLAY,\n"
                     "or QT_QPA_PLATFORM=offscreen); use --create-data-directory or --check-data-directory\n"
                     "to set up a data directory without one.\n",
                     kCode);
        return 1;
    }
    // Declared before the session, which keeps a bare pointer to it, so that it is destroyed after
    // the session.
    std::unique_ptr<platform::gui::Kit> kit;
    try {
        kit = platform::gui::makeQtKit(argc, argv, {.imageFolder = (programDir / "images").string()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kCode, e.what());
        return 1;
    }
    platform::Session s(programDir, programDir);
    s.kit = kit.get();
    s.setMessages(kit.get());
    shell::Admin admin(s);
    shell::registerShellActions(admin);
    apps::wireScreens(admin);
    return shell::runAdministration(admin, dataDir);
}
