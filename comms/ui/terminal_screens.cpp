/*
 * Opens a serial port from a port code word and runs one of two terminal dialogs on it. The word
 * comes from the port picker or straight from the caller; runTerminal loads the library, opens the
 * port, runs the dialog and then closes and releases in reverse order. The first type shows
 * received text and offers sending, dialling and file transfers, the second sends keys as they are
 * pressed. Timers poll the port, and the first type has to stop its timer during a transfer
 * because both read the same port.
 */
#include "comms/ui/terminal_screens.hpp"

#include <cctype>

#include "comms/serial_ports.hpp"
#include "comms/terminal.hpp"
#include "comms/ui/port_screens.hpp"
#include "platform/gui/kit.hpp"
#include "platform/text.hpp"

namespace zq::comms::ui {

namespace gui = platform::gui;
namespace fs = std::filesystem;
using platform::trimmed;

namespace {

void debug(platform::Session& s, const std::string& text) { s.log().message("Debug", text); }

// "Select Protocol": the letter of the chosen row; closing keeps `last`.
char selectProtocol(gui::Kit& kit, char last) {
    // Each choice takes 26 pixels, with 30 more for the margins. The letter is captured by value,
    // since the loop's reference is gone when the button is pressed.
    const auto& choices = protocolChoices();
    gui::Dialog dlg(kit, "Select Protocol", 80, 200, 80 + static_cast<int>(choices.size()) * 26 + 30, 440);
    char letter = last;
    int row = 10;
    for (const ProtocolChoice& c : choices) {
        dlg.button(row, 10, "-", [&, l = c.letter] {
            letter = l;
            dlg.end(1);
        }, {.width = 24}).setId(std::string(trimmed(c.caption)));
        dlg.say(row + 4, 44, std::string(c.caption));
        row += 26;
    }
    dlg.run();
    return letter;
}

// "Upload File" / "Download File": the 64-character name; false when the
// dialog was closed without "Continue".
bool askFile(gui::Kit& kit, const char* title, const char* chooser, std::string& name) {
    gui::Dialog dlg(kit, title, 120, 60, 220, 600);
    // The edit works on a blank-padded copy. Browsing fills only that copy; `name` changes after
    // "Continue" alone, with the padding trimmed off, so a closed dialog leaves the earlier name
    // for the next transfer. An empty name is passed on as it is.
    std::string field = platform::padded(name, 64);
    auto& get = dlg.get(14, 10, field, {}, {.width = 64});
    get.setId("File");
    bool go = false;
    dlg.button(50, 10, "Browse", [&] {
        if (auto f = kit.pickFile({.title = chooser, .mask = "*.*"})) {
            field = platform::padded(*f, 64);
            get.refresh();
        }
    }, {.width = 80});
    dlg.button(50, 100, "Continue", [&] {
        go = true;
        dlg.end(1);
    }, {.width = 80});
    dlg.run();
    if (go) name = trimmed(field);
    return go;
}

// "Transmit" and "Dial": the 80-character text typed.
void transmitDialog(gui::Kit& kit, LibraryCalls& calls, int port) {
    gui::Dialog dlg(kit, "Transmit", 120, 20, 220, 620, {.font = gui::FontSize::Small});
    std::string text(80, ' ');
    dlg.get(14, 10, text, {}, {.width = 80}).setId("Text");
    dlg.button(50, 10, "Transmit with CR/LF", [&] {
        // trimmed() takes off the padding of the 80-character field, so "ATZ" goes out as
        // "ATZ\r\n", 5 characters. Blanks typed at the end are lost with it. The result of the
        // call is not looked at, and the dialog closes either way.
        calls.call("ZQX06900AE", {port, trimmed(text) + "\r\n"});
        dlg.end(1);
    }, {.width = 160});
    dlg.button(50, 180, "Transmit", [&] {
        calls.call("ZQX06900AE", {port, trimmed(text)});
        dlg.end(1);
    }, {.width = 100});
    dlg.run();
}

void dialDialog(gui::Kit& kit, LibraryCalls& calls, int port) {
    gui::Dialog dlg(kit, "Dial", 120, 20, 220, 620, {.font = gui::FontSize::Small});
    std::string number(80, ' ');
    dlg.get(14, 10, number, {}, {.width = 80}).setId("Number");
    dlg.button(50, 10, "Continue", [&] {
        // Puts the modem's tone-dial command before the number and a line end after it: 123 is
        // sent as "ATDT123\r\n".
        calls.call("ZQX06900AE", {port, "ATDT" + trimmed(number) + "\r\n"});
        dlg.end(1);
    }, {.width = 100});
    dlg.run();
}

// Lives as long as the open port, so the protocols and file names of one transfer are offered
// again at the next, separately for each direction. `port` is set only after the open has
// succeeded.
struct TerminalState {
    int port = 0;
    fs::path logFolder;
    char uploadProtocol = 'A', downloadProtocol = 'A';
    std::string uploadFile, downloadFile;
    // True from before the download's first dialog until its timer runs again; the display tick
    // then leaves the port alone.
    bool receiving = false;
};

// Builds the dialog, then wires three users of the port to it: the display timer, the two sending
// dialogs and the transfers. The port must be open on entry and is still open on return.
void typeOne(platform::Session& s, LibraryCalls& calls, TerminalState& st) {
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, "Teminal Emulator (Type 1)", 4, 4, 440, 636);
    dlg.say(8, 10, "Time :");
    dlg.say(8, 150, "File Transfer Status :");
    gui::Say& status = dlg.say(8, 340, "Ready", 280);
    status.setId("Status");
    gui::Say& progress1 = dlg.say(26, 10, "", 300);
    progress1.setId("Progress 1");
    gui::Say& progress2 = dlg.say(26, 320, "", 300);
    progress2.setId("Progress 2");
    TerminalDisplay display;
    std::vector<gui::Say*> lines;
    // The controls are made once, 14 pixels apart from 48 down, and `lines[i]` stays tied to
    // display line i; a tick only changes their text.
    for (size_t i = 0; i < TerminalDisplay::kLines; ++i) {
        gui::Say& l = dlg.say(48 + static_cast<int>(i) * 14, 10, "", 600);
        l.setLook({.size = gui::FontSize::Small});
        l.setId("Line " + std::to_string(i + 1));
        lines.push_back(&l);
    }
    gui::Timer& timer = dlg.timer(1, [&] {
        if (st.receiving) return;
        // Asks how much is waiting before reading, and gives up the tick on an error or when
        // nothing is there. At most one byte is taken per tick, so a long burst is shown over many
        // ticks and the buttons stay usable in between.
        CallResult waiting = calls.call("ZQX06900AG", {st.port});
        if (!waiting.ok() || waiting.value <= 0) return;
        CallResult byte = calls.call("ZQX06900AF", {st.port});
        if (!byte.ok() || byte.value < 0) return;
        // The cast gives the display a value from 0 to 255; negative results were turned away just
        // before.
        display.feed(static_cast<unsigned char>(byte.value));
        for (size_t i = 0; i < TerminalDisplay::kLines; ++i) lines[i]->setText(display.lines()[i]);
    });
    timer.setId("Display");
    // Links a transfer to this dialog. The handlers refer to locals of this function, so the hooks
    // must not be kept after it returns.
    TransferHooks hooks;
    hooks.status = [&](const std::string& t) { status.setText(t); };
    hooks.progress = [&](const std::string& a, const std::string& b) {
        progress1.setText(a);
        progress2.setText(b);
    };
    hooks.debug = [&](const std::string& t) { debug(s, t); };
    hooks.pump = [&] { kit.pump(); };

    int col = 10;
    auto add = [&](const char* caption, std::function<void()> fn) {
        dlg.button(390, col, caption, std::move(fn), {.width = 96});
        col += 102;
    };
    add("Transmit", [&] { transmitDialog(kit, calls, st.port); });
    add("Dial", [&] { dialDialog(kit, calls, st.port); });
    add("Upload", [&] {
        // hooks.pump lets window messages through during the transfer, so a running timer would
        // take bytes from the port in the middle of it. The restart is outside the `if`, so
        // display resumes after a cancelled file dialog too. The protocol chosen is kept even
        // then.
        timer.stop();
        st.uploadProtocol = selectProtocol(kit, st.uploadProtocol);
        if (askFile(kit, "Upload File", "Select File to Upload", st.uploadFile))
            terminalUpload(calls, st.port, st.uploadProtocol, st.uploadFile, st.logFolder, hooks);
        timer.start();
    });
    add("Download", [&] {
        // The flag is set before the timer stops and cleared after it starts again, so no tick can
        // read the port anywhere in between.
        st.receiving = true;
        timer.stop();
        st.downloadProtocol = selectProtocol(kit, st.downloadProtocol);
        if (askFile(kit, "Download File", "Select File", st.downloadFile))
            terminalDownload(calls, st.port, st.downloadProtocol, st.downloadFile, st.logFolder, hooks);
        timer.start();
        st.receiving = false;
    });
    // Both buttons only end the dialog; runTerminal closes the port once typeOne has returned.
    add("Disconnect", [&] { dlg.end(0); });
    add("Exit", [&] { dlg.end(0); });
    dlg.onInit([&] { timer.start(); });
    dlg.run();
}

// The key code of a key as the window reports it: letters as their capital,
// other characters as their code, the named keys as their virtual-key codes.
int keyCode(const gui::Key& k) {
    switch (k.code) {
    case gui::Key::Char: {
        // std::islower and std::toupper are undefined for negative values, so the character is
        // made unsigned first. A typed 'a' (97) is reported as 65, while '5' keeps its code 53.
        const auto c = static_cast<unsigned char>(k.ch);
        return std::islower(c) ? std::toupper(c) : c;
    }
    case gui::Key::Enter: return 13;
    case gui::Key::Escape: return 27;
    case gui::Key::Backspace: return 8;
    case gui::Key::Tab: return 9;
    case gui::Key::PageUp: return 33;
    case gui::Key::PageDown: return 34;
    case gui::Key::End: return 35;
    case gui::Key::Home: return 36;
    case gui::Key::Left: return 37;
    case gui::Key::Up: return 38;
    case gui::Key::Right: return 39;
    case gui::Key::Down: return 40;
    case gui::Key::Delete: return 46;
    case gui::Key::F1: return 112;
    }
    // Any key without a case here gives 0, which lies below the range that typeTwo sends.
    return 0;
}

void typeTwo(platform::Session& s, LibraryCalls& calls, TerminalState& st) {
    gui::Kit& kit = *s.kit;
    gui::Dialog dlg(kit, "Teminal Emulator Type 2", 40, 10, 160, 630);
    dlg.say(10, 10, "ESC-Exit     HOME-Dial      END-Hangup       PGUP-Upload     PGDN-Download");
    gui::Timer& timer = dlg.timer(1000, [&] {
        // Only asks for the waiting count, once a second, and writes it to the debug output; the
        // bytes themselves are not read. A failed call is written as 0.
        CallResult r = calls.call("ZQX06900AG", {st.port});
        debug(s, std::to_string(r.ok() ? r.value : 0));
    });
    timer.setId("Status");
    dlg.onKey([&](const gui::Key& k) {
        if (k.code == gui::Key::Escape) {
            dlg.end(0);
            return true;
        }
        const int code = keyCode(k);
        if (code >= 28 && code <= 127 && code != ' ')
            calls.call("ZQX06900AE", {st.port, std::string(1, static_cast<char>(code))});
        return true;
    });
    dlg.onInit([&] { timer.start(); });
    dlg.run();
}

}  // namespace

// kNoPort goes in as the current word, so getting it back means that nothing was picked, and no
// port is opened. Rows added from this picker get an empty id.
void terminal(platform::Session& s, int type, const fs::path& logFolder, LibraryCalls& calls) {
    const std::string word = portPicker(s, "", kNoPort);
    if (word == kNoPort) return;
    runTerminal(s, type, word, logFolder, calls);
}

void runTerminal(platform::Session& s, int type, std::string_view word, const fs::path& logFolder,
                 LibraryCalls& calls) {
    // Nothing needs undoing when the load fails. From here on, each way out has to release the
    // library.
    if (!calls.load(kSerlink)) {
        debug(s, calls.lastError());
        return;
    }
    TerminalState st;
    st.logFolder = logFolder;
    const PortOpen o = decodeCodeWord(word);
    CallResult r = calls.call("ZQX06900AC", {"COM", o.port, o.speed, 8, serlinkParityCode(1),
                                             serlinkStopBitsCode(o.stopBits), 2048, 2048});
    // The open has succeeded only if the port's own number comes back. Port 0 is tested
    // separately, since a result of 0 would otherwise match it. The message ends with the returned
    // number, or with the error text when the call itself failed.
    if (!r.ok() || r.value != o.port || o.port == 0) {
        debug(s, "Error opening Communications port " + std::to_string(o.port) + "  #" +
                     (r.ok() ? std::to_string(r.value) : r.error));
        calls.release(kSerlink);
        return;
    }
    st.port = o.port;
    calls.call("ZQX06900AH", {st.port, 0});
    if (type == 1) typeOne(s, calls, st);
    else typeTwo(s, calls, st);
    // The port is closed while the library is still loaded; after the release the call could not
    // be made.
    calls.call("ZQX06900AD", {st.port});
    calls.release(kSerlink);
}

}  // namespace zq::comms::ui
