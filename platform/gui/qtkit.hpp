// The Qt 6 Widgets backend of the GUI kit, for people. This header does not
// include Qt; programs create the kit here and use it through Kit.
#pragma once
#include <memory>
#include <string>
#include "platform/gui/kit.hpp"

namespace zq::platform::gui {

struct QtKitOptions {
    // Where printing goes when no printer exists (a PDF file per job).
    std::string pdfFolder;                // default: the system's temporary folder
    // Where button pictures named without a folder are looked up.
    std::string imageFolder;
};

// Creates the application object and the kit. `argc` and `argv` must live
// as long as the kit. Throws Error when no display can be opened.
std::unique_ptr<Kit> makeQtKit(int& argc, char** argv, QtKitOptions options = {});

}  // namespace zq::platform::gui
