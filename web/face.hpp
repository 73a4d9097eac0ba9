// The program's face and its hand-over to other programs: the splash shown
// at start and at quitting, the product title by model code, the windows
// for web pages, and the launchers that open an address in a browser or a
// PDF file in a reader.
//
// The browser and the PDF reader are settings (program names or paths, in
// order of preference); where none of them can be started, the address or
// file goes to the desktop's default handler (xdg-open). Programs get the
// address or file as their one argument, never through a shell.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"

namespace zq::web {

namespace gui = platform::gui;

// ZQTITLE: the full product title of a model code, chosen by its characters
// 6-8: "510" "Vantrel Administration", "520" "Vantrel"; any other code
// "Product Error".
std::string ZQTITLE(std::string_view modelCode);
// The three title lines of the splash ("Vantrel", "Administration", "").
std::vector<std::string> titleLines(std::string_view modelCode);

// ZQSPLASH: the splash, shown without waiting, titled with the model number
// (characters 5-8 of the model code) and the full title, with the title
// lines, "Model : " + code and "Version:" + version. A one-second timer
// closes it. Mode 0 (quitting) also starts a one-second timer on
// `mainWindow` that closes it, which ends the program. The caller keeps the
// returned dialog until the program ends (it is shown while it lives).
std::unique_ptr<gui::Dialog> ZQSPLASH(gui::Kit& kit, int mode, gui::MainWindow* mainWindow,
                                      std::string_view modelCode, std::string_view version);

// RUNBROWSER: mode 1 opens `address` with the first browser that starts,
// else the desktop's handler; other modes do nothing. The first two values
// are not used.
gui::LaunchResult RUNBROWSER(std::string_view, std::string_view, const std::string& address, int mode,
                             const std::vector<std::string>& browsers);
// RUNPDF: opens `file` with the first PDF reader that starts, else the
// desktop's handler.
gui::LaunchResult RUNPDF(const std::string& file, const std::vector<std::string>& readers);

// ZQWB / ZQWB1: the windows that showed a web page inside the program (the
// second maximised). This platform has no browser control to put in a
// window, so the page opens in the browser; a box says why when nothing
// could be started.
gui::LaunchResult ZQWB(gui::Kit& kit, const std::string& address, const std::string& title,
                       const std::vector<std::string>& browsers);
gui::LaunchResult ZQWB1(gui::Kit& kit, const std::string& address, const std::string& title,
                        const std::vector<std::string>& browsers);

}  // namespace zq::web
