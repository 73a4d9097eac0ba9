#include "conversion/ui/text_editor.hpp"

#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace zq::conversion::ui {

namespace gui = platform::gui;
namespace fs = std::filesystem;

bool isFile(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

// The file's text, "" when it is missing; a file that exists but cannot be
// read says so and gives nothing.
std::optional<std::string> readText(platform::Session& s, const fs::path& file) {
    if (!isFile(file)) return std::string();
    try {
        return platform::readFile(file);
    } catch (const std::exception& e) {
        s.messages().message("File Error", "The file " + file.string() + " cannot be read: " + e.what());
        return std::nullopt;
    }
}

// Writes the whole text; false (with a box) when it cannot.
bool writeText(platform::Session& s, const fs::path& file, const std::string& text) {
    try {
        platform::writeFileAtomic(file, text);
        return true;
    } catch (const std::exception& e) {
        s.messages().message("File Error", "The file " + file.string() + " cannot be written: " + e.what() +
                                               "\r\nThe text is still in the editor.");
        return false;
    }
}

void openInEditor(platform::Session& s, const fs::path& file, const TextEditors& editors) {
    const gui::LaunchResult r = gui::openDocument(file.string(), editors);
    if (!r.started) s.messages().message("Note Pad", "No text editor could be started: " + r.error);
}


// The editor shared by every file: the whole text in one entry, "Save"
// (written whole; without a file, `askName` chooses one), extra buttons,
// an optional information line, and "Exit".
void runEditor(platform::Session& s, const std::string& title, fs::path& file, std::string& text,
               const std::vector<Extra>& extras, const std::string& info,
               const std::function<std::optional<fs::path>()>& askName) {
    gui::Dialog dlg(*s.kit, title, 10, 10, 465, 620);
    gui::Memo& memo = dlg.memo(10, 10, 360, 590, text);
    memo.setId("text");
    if (!info.empty()) dlg.say(378, 10, info, 590).setId("info");
    int col = 10;
    dlg.button(400, col, "Save", [&] {
        if (file.empty() && askName) {
            const auto chosen = askName();
            if (!chosen) return;
            file = *chosen;
        }
        if (file.empty()) {
            s.messages().message(title, "There is no file to save to.");
            return;
        }
        if (writeText(s, file, text)) dlg.end(1);
    });
    col += 100;
    for (const Extra& e : extras) {
        if (!e.shown) continue;
        auto action = e.action;
        dlg.button(400, col, e.caption, [&dlg, action] {
            if (action()) dlg.end(2);
        });
        col += 100;
    }
    dlg.button(400, col, "Exit", [&] { dlg.end(0); });
    dlg.run();
    (void)memo;
}

}  // namespace zq::conversion::ui
