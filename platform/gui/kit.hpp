// The GUI kit: what screens are written against. Two backends implement it:
// QtKit (platform/gui/qtkit.hpp) for people, ScriptedKit
// (platform/gui/scripted.hpp) for tests and unattended runs.
//
// The kit is also the session's message sink: "Alert" boxes, message boxes
// and Yes/No questions go through it.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "platform/gui/dialog.hpp"
#include "platform/gui/printer.hpp"
#include "platform/messages.hpp"

namespace zq::platform::gui {

// A file picker's question. `mask` is a pattern such as "*.cmd" (several
// separated by ";"); `folder` the start folder; `save` asks for a name to
// write (the file need not exist).
struct FileQuery {
    std::string title;
    std::string mask = "*.*";
    std::string folder;
    std::string name;                     // proposed name
    bool save = false;
};

class Kit : public MessageSink {
public:
    ~Kit() override;

    // ---- boxes (MessageSink). Titles and texts are Windows-1252.
    // alert(): the warning box titled "Alert", one value a line.
    // message(): a modal box with a title and an OK button.
    // yesNo(): a Yes/No box; `unattended` is the answer an unattended run
    // gives (the kit asks the person).

    // ---- dialogs (called by Dialog; screens call dlg.run(), dlg.show())
    virtual int runModal(Dialog& dlg) = 0;
    virtual void showModeless(Dialog& dlg) = 0;
    virtual int runWindow(MainWindow& win, WindowState state) = 0;
    // The dialog is going away (it may still be shown modeless).
    virtual void forget(Dialog& dlg) = 0;
    virtual bool saveImage(Dialog& dlg, const std::string& file) = 0;

    // ---- pickers: the chosen path, or nothing when cancelled
    virtual std::optional<std::string> pickFile(const FileQuery& q) = 0;
    virtual std::optional<std::string> pickFolder(const std::string& title,
                                                  const std::string& start) = 0;

    // ---- printing
    // Starts a print job on the current printer (or a preview of it); the
    // job is done when the Printer's end() is called or it is destroyed.
    virtual std::unique_ptr<Printer> startPrint(const PrintJob& job) = 0;
    // The platform's printer choice; false when cancelled.
    virtual bool printerSetup() = 0;
    // The current printer's page, resolution and printable area.
    virtual PrinterInfo printerInfo() = 0;
    // Makes the platform's default printer the current one; false when the
    // platform has none to offer.
    virtual bool useDefaultPrinter() { return false; }

    // ---- pictures
    // The size of the screen the program shows its windows on, in pixels
    // (width, height); {0, 0} when the kit has no screen.
    virtual std::pair<int, int> screenSize() { return {0, 0}; }
    // `page` (drawing steps in pixels, as a print job records them) as a
    // picture of width x height pixels on white, written to `file` in the
    // format its extension names (.bmp, .tif, .png). False when it could
    // not be written.
    virtual bool savePicture(const PrintedPage& page, int width, int height, const std::string& file) {
        (void)page, (void)width, (void)height, (void)file;
        return false;
    }

    // ---- the rest
    // Lets the display catch up during long operations (no-op in scripts).
    virtual void pump() = 0;
    // The status line of the program's main window, when it has one.
    virtual void setStatusText(const std::string& text) = 0;
    virtual std::string clipboardText() = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    // True when dialogs are shown to a person (false for scripted kits).
    virtual bool interactive() const = 0;

    // A box saying that a function is not available in this version.
    void notAvailable(const std::string& what);

    // What the user last asked for: the caption of the button pressed, the
    // menu item or bar button chosen (set by the controls themselves), so
    // that code further on can name it ("Register is not available ...").
    void noteChoice(std::string text) { lastChoice_ = std::move(text); }
    const std::string& lastChoice() const { return lastChoice_; }

private:
    std::string lastChoice_;
};

// True when the process can show windows: an X or Wayland display is set,
// or QT_QPA_PLATFORM names a platform that needs none (offscreen, vnc ...).
// Without one the translator runs with its display OFF.
bool displayAvailable();

}  // namespace zq::platform::gui
