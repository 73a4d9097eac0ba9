/*
 * Turns key presses into the sixteen-line prompt window. Every key but Escape goes first to
 * CTLD45000A, which changes the input line and the history, and then to CTLD45000B, which changes
 * the displayed lines and runs commands. That order matters: on Enter the first has already reset
 * the input to ".", so the second takes the typed line from the front of the history. The window
 * then copies all the lines to its labels.
 */
#include "translator/ui/prompt.hpp"

#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::translator::ui {

namespace gui = platform::gui;

namespace {

// Moves the lines up by one; the top line is lost and `last` becomes the input line.
void scroll(Prompt& p, std::string last) {
    for (std::size_t i = 0; i + 1 < p.lines.size(); ++i) p.lines[i] = p.lines[i + 1];
    p.lines.back() = std::move(last);
}

bool isQuit(const std::string& command) { return platform::upperAscii(platform::trimmed(command)) == "QUIT"; }

}  // namespace

void CTLD45000A(Prompt& p, const gui::Key& key) {
    switch (key.code) {
    case gui::Key::Enter:
        p.history.push_front(p.input);
        if (p.history.size() > 98) p.history.pop_back();
        p.input = ".";
        p.browse = -1;
        break;
    case gui::Key::Up:
        if (p.history.empty()) break;
        // `browse` starts at -1, so the first Up gives entry 0, the newest; further presses stop
        // at the oldest.
        p.browse = std::min<int>(p.browse + 1, static_cast<int>(p.history.size()) - 1);
        p.input = p.history[static_cast<std::size_t>(p.browse)];
        break;
    case gui::Key::Down:
        if (p.history.empty()) break;
        p.browse = std::max(p.browse - 1, 0);
        p.input = p.history[static_cast<std::size_t>(p.browse)];
        break;
    case gui::Key::Backspace:
        // The leading "." is never deleted, since CTLD45000B strips it to get the command.
        if (p.input.size() > 1) p.input.pop_back();
        break;
    case gui::Key::Char:
        if (key.ch) p.input += key.ch;
        break;
    default:
        break;
    }
}

bool CTLD45000B(Prompt& p, const gui::Key& key, const std::function<std::string(const std::string&)>& run) {
    if (key.code != gui::Key::Enter) {
        p.lines.back() = p.input;
        return true;
    }
    const std::string typed = p.history.empty() ? "." : p.history.front();
    const std::string command = typed.starts_with(".") ? typed.substr(1) : typed;
    if (isQuit(command)) return false;
    p.lines.back() = typed;
    const std::string output = run(command);
    std::size_t start = 0;
    bool any = false;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        scroll(p, line);
        any = true;
        // Passing over the line feed means "a\n" gives one line, not a blank second one.
        start = end + 1;
    }
    // A command without output still moves the display up by a blank line, so its own text stays
    // visible above the new ".".
    if (!any) scroll(p, "");
    scroll(p, ".");
    return true;
}

std::string CTLD45000C(Console& c, const std::string& text) {
    if (platform::trimmed(text).empty()) return ".";
    return runTypedLine(c, text);
}

void CTLD45000(Console& c) {
    gui::Kit& kit = *c.s.kit;
    Prompt p;
    gui::Dialog dlg(kit, "Command Line Prompt", 10, 10, 470, 630);
    std::array<gui::Say*, 16> says{};
    for (std::size_t i = 0; i < says.size(); ++i) {
        says[i] = &dlg.say(10 + static_cast<int>(i) * 26, 10, p.lines[i], 600);
        says[i]->setLook({.size = gui::FontSize::Medium, .bold = true, .fg = gui::colors::blue,
                          .bg = gui::colors::white});
        says[i]->setId("Line " + std::to_string(i + 1));
    }
    auto refresh = [&] {
        for (std::size_t i = 0; i < says.size(); ++i) says[i]->setText(p.lines[i]);
    };
    dlg.onKey([&](const gui::Key& key) {
        // Escape leaves the prompt as QUIT does.
        if (key.code == gui::Key::Escape) {
            dlg.end(0);
            return true;
        }
        CTLD45000A(p, key);
        const bool open = CTLD45000B(p, key, [&](const std::string& command) { return CTLD45000C(c, command); });
        refresh();
        if (!open) dlg.end(0);
        return true;
    });
    dlg.run();
}

}  // namespace zq::translator::ui
