// Opening documents and web addresses in other programs: the first of the
// configured programs that exists (a text editor, PDF reader or browser from
// the settings), else the desktop's default handler (xdg-open). Programs get
// an argument list and are not waited for; no shell is involved.
#pragma once
#include <string>
#include <vector>

namespace zq::platform::gui {

struct LaunchResult {
    bool started = false;
    std::string program;                  // the program that was started
    std::string error;                    // why nothing was started
};

// `programs`: names or paths in order of preference; empty entries are
// skipped. A document whose name starts with "-" is passed as "./name" so
// that no program takes it for an option.
LaunchResult openDocument(const std::string& file, const std::vector<std::string>& programs = {});
// An address must name its scheme ("https://...", "mailto:..."); anything
// else is refused.
LaunchResult openAddress(const std::string& address, const std::vector<std::string>& programs = {});

}  // namespace zq::platform::gui
