// zqk4m520: the translator; runs one command file and ends.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/crashpoint.hpp"
#include "platform/gui/kit.hpp"
#include "translator/startup.hpp"
#ifdef ZQ_WITH_QT
#include "platform/gui/qtkit.hpp"
#endif

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<std::string> args(argv + 1, argv + argc);
    // The crash trials' kill point (scripts/crash-trials.sh); unset, nothing.
    zq::platform::killAtFromEnvironment();
    zq::translator::StartOptions o;
    std::error_code ec;
    o.startDir = fs::current_path(ec);
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv[0], ec);
    o.programFile = self.string();
    o.programDir = self.parent_path();
    o.out = &std::cout;
    o.err = &std::cerr;
#ifdef ZQ_WITH_QT
    // Only the display modes that show the run text open a window, and only
    // where a person can see it: the run-text dialog waits for "Continue",
    // so a platform without a screen (offscreen, minimal) counts as none.
    o.makeKit = [&argc, argv]() -> std::unique_ptr<zq::platform::gui::Kit> {
        if (!zq::platform::gui::displayAvailable()) return nullptr;
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        const std::string platform = qpa ? qpa : "";
        if (platform.starts_with("offscreen") || platform.starts_with("minimal")) return nullptr;
        return zq::platform::gui::makeQtKit(argc, argv);
    };
#endif
    return zq::translator::MAIN(args, o);
}
