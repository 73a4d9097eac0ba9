/*
 * Tells whether windows can be shown, judging by environment variables alone, and words the box
 * for functions that are missing.
 */
#include "platform/gui/kit.hpp"

#include <cstdlib>
#include <string_view>

namespace zq::platform::gui {

Kit::~Kit() = default;

void Kit::notAvailable(const std::string& what) {
    message("Not Available", what + " is not available in this version.");
}

bool displayAvailable() {
    auto env = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? std::string_view(v) : std::string_view();
    };
    std::string_view platform = env("QT_QPA_PLATFORM");
    // Options after a colon are cut off: "vnc:size=800x600" is compared as "vnc".
    platform = platform.substr(0, platform.find(':'));
    // With no platform named, either display variable will do; xcb needs DISPLAY.
    if (platform.empty() || platform == "xcb") return !env("DISPLAY").empty() || (platform.empty() && !env("WAYLAND_DISPLAY").empty());
    if (platform.rfind("wayland", 0) == 0) return !env("WAYLAND_DISPLAY").empty();
    return true;   // offscreen, minimal, vnc, eglfs, linuxfb: no display server needed
}

}  // namespace zq::platform::gui
