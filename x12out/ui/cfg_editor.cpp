#include "x12out/ui/cfg_editor.hpp"

#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/session.hpp"

namespace zq::x12out {

namespace gui = platform::gui;

namespace {

// A column of buttons, each ending the dialog with its number.
int choose(gui::Kit& kit, const std::string& title, const std::vector<std::pair<std::string, int>>& buttons) {
    const int height = 40 + static_cast<int>(buttons.size()) * 30;
    gui::Dialog dlg(kit, title, 60, 170, 60 + height, 470);
    int row = 15;
    for (const auto& [caption, result] : buttons) {
        dlg.button(row, 20, caption, [&dlg, r = result] { dlg.end(r); }, {.width = 260});
        row += 30;
    }
    dlg.setCloseResult(0);
    return dlg.run();
}

}  // namespace

int CTL39100C(gui::Kit& kit) {
    std::vector<std::pair<std::string, int>> buttons;
    for (const SetChoice& c : kSetChoices) buttons.emplace_back(c.button, c.number);
    return choose(kit, "Generate X12 Configuration", buttons);
}

int CTL39100D(gui::Kit& kit) {
    std::vector<std::pair<std::string, int>> buttons;
    for (size_t i = 0; i < kKindChoices.size(); ++i)
        buttons.emplace_back(kKindChoices[i].button, static_cast<int>(i) + 1);
    return choose(kit, "Generate X12 837 Configuration", buttons);
}

int CTL39100E(gui::Kit& kit) {
    return choose(kit, "Select x12 Version", {{"Version 5010", kVersion5010}, {"Version 4010", kVersion4010}});
}

GeneratorDialogs kitDialogs(gui::Kit& kit) {
    return {[&kit] { return CTL39100C(kit); }, [&kit] { return CTL39100D(kit); },
            [&kit] { return CTL39100E(kit); }};
}

void CTLD39100(platform::Session& s, const std::vector<std::string>& textEditors) {
    gui::Kit& kit = *s.kit;
    std::string text = zqCfgEditorText(s);
    gui::Dialog dlg(kit, "ZQ.CFG Editor", 10, 10, 470, 630);
    gui::Memo& entry = dlg.memo(10, 10, 400, 600, text);
    entry.setId("zq.cfg");
    dlg.button(425, 20, "Generate", [&] {
        text = CTL39100B(s, text, kitDialogs(kit));
        entry.refresh();
    });
    dlg.button(425, 140, "Save", [&] {
        zqCfgEditorSave(s, text);
        dlg.end(1);
    });
    dlg.button(425, 260, "Import", [&] {
        bool imported = false;
        text = CTL39100A(s, text, [&]() -> std::optional<std::filesystem::path> {
            imported = true;
            auto picked = kit.pickFile({.title = "Select configuration to use.", .mask = "*.cfg",
                                        .folder = s.cwd().string()});
            if (!picked) return std::nullopt;
            return std::filesystem::path(*picked);
        });
        if (imported) dlg.end(2);
        else entry.refresh();
    });
    dlg.button(425, 380, "Notepad", [&] {
        gui::openDocument(s.resolve("zq.cfg").string(), textEditors);
        dlg.end(3);
    });
    dlg.button(425, 500, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

}  // namespace zq::x12out
