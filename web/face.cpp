/*
 * Turns a model code into product names, builds the splash from them and hands addresses and
 * documents to outside programs. Both title functions use one table look-up, so an unknown code
 * gives the same error text in the window title and on the splash. The page windows pass down to
 * the browser launcher and add a message box on failure.
 */
#include "web/face.hpp"

#include <cctype>
#include "platform/text.hpp"

namespace zq::web {

namespace {

struct Product {
    std::string_view model;               // characters 6-8 of the model code
    std::string_view lines[3];
    std::string_view title;
};

constexpr Product kProducts[] = {
    {"510", {"Vantrel", "Administration", ""}, "Vantrel Administration"},
    {"520", {"Vantrel", "", ""}, "Vantrel"},
};

// Compares the three characters from index 5, so "ZQK4M510" is looked up as "510". The length test
// guarantees a full key; null means no product, and both callers test for it.
const Product* productOf(std::string_view code) {
    if (code.size() < 8) return nullptr;
    for (const Product& p : kProducts)
        if (code.substr(5, 3) == p.model) return &p;
    return nullptr;
}

using platform::lowerAscii;

}  // namespace

std::string ZQTITLE(std::string_view modelCode) {
    const Product* p = productOf(modelCode);
    return p ? std::string(p->title) : "Product Error";
}

std::vector<std::string> titleLines(std::string_view modelCode) {
    const Product* p = productOf(modelCode);
    if (!p) return {"Product Error", "", ""};
    return {std::string(p->lines[0]), std::string(p->lines[1]), std::string(p->lines[2])};
}

std::unique_ptr<gui::Dialog> ZQSPLASH(gui::Kit& kit, int mode, gui::MainWindow* mainWindow,
                                      std::string_view modelCode, std::string_view version) {
    const std::string code(modelCode);
    // "ZQK4M510" gives "M510"; a code under eight characters is shown whole.
    const std::string number = code.size() >= 8 ? code.substr(4, 4) : code;
    auto dlg = std::make_unique<gui::Dialog>(kit, number + " " + ZQTITLE(code), 140, 170, 330, 470,
                                             gui::DialogOptions{.centered = true});
    gui::Dialog& d = *dlg;
    d.image(10, 10, 100, 100, lowerAscii(code) + ".png").disable();
    auto lines = titleLines(code);
    d.say(14, 125, lines[0], 170).setLook({.size = gui::FontSize::Huge, .bold = true});
    d.say(44, 125, lines[1], 170).setLook({.size = gui::FontSize::Large});
    d.say(68, 125, lines[2], 170);
    d.say(120, 125, "Model : " + code, 170);
    d.say(140, 125, "Version:" + std::string(version), 170);
    // The timer holds the raw pointer because `dlg` is moved out to the caller; the dialog's
    // address stays the same when its owner changes.
    gui::Dialog* self = dlg.get();
    d.timer(1000, [self] { self->end(0); }, true).setId("splash").start();
    if (mode == 0 && mainWindow)
        mainWindow->timer(1000, [mainWindow] { mainWindow->end(0); }, true).setId("quit").start();
    d.show();
    return dlg;
}

gui::LaunchResult RUNBROWSER(std::string_view, std::string_view, const std::string& address, int mode,
                             const std::vector<std::string>& browsers) {
    if (mode != 1) return {false, {}, "mode " + std::to_string(mode) + " opens nothing"};
    return gui::openAddress(address, browsers);
}

gui::LaunchResult RUNPDF(const std::string& file, const std::vector<std::string>& readers) {
    return gui::openDocument(file, readers);
}

gui::LaunchResult ZQWB(gui::Kit& kit, const std::string& address, const std::string& title,
                       const std::vector<std::string>& browsers) {
    // Mode 1 is the one RUNBROWSER acts on, so a failure here comes from the launch and not from
    // the mode.
    gui::LaunchResult r = RUNBROWSER({}, {}, address, 1, browsers);
    if (!r.started) kit.message(title, "The page " + address + " cannot be opened: " + r.error);
    return r;
}

gui::LaunchResult ZQWB1(gui::Kit& kit, const std::string& address, const std::string& title,
                        const std::vector<std::string>& browsers) {
    return ZQWB(kit, address, title, browsers);
}

}  // namespace zq::web
