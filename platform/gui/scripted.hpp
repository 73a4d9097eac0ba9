// The scripted kit: plays a Script of steps against the dialogs a screen
// opens, as a person would, and records what the screen showed. Used by every
// screen test and by runs without a person.
//
//   gui::Script s;
//   s.expectDialog("Patient Demographics")
//    .set("Home Phone:", "2125551212")
//    .press("Save")
//    .answer("Yes", "Save changes?");
//   gui::ScriptedKit kit(s);
//   auto code = CTLD12900(session, kit, ...);
//   kit.expectFinished();                  // every step was played
//
// Steps act on the innermost open dialog. A step that does not fit what the
// screen does (another dialog title, a button that is not there or is
// disabled, a box nobody expected, the script running out while a dialog
// waits) throws ScriptFailure whose text is the transcript of every dialog
// and box seen, the state of the dialog at that moment, and the steps left.
//
// Fields, lists and buttons are named by id, label or caption; labels
// compare with surrounding blanks and a trailing ":" ignored. Browse rows
// count from 1.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/gui/kit.hpp"

namespace zq::platform::gui {

class ScriptFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Step {
    enum class Kind {
        ExpectDialog, Set, SetRefused, Pick, PickText, Activate, Press, Click, KeyPress, Tick,
        Close, Menu, SelectNode, Answer, ExpectMessage, PickFile, PickFolder, Cancel,
        ExpectValue, ExpectButton, ExpectRow, ExpectRows, Inspect, Popup, Advance
    };
    Kind kind;
    std::string name;                     // dialog title, field, button, browse, timer, menu path
    std::string value;                    // text to set, expected text, path, answer text
    size_t row = 0;
    bool visible = true, enabled = true;
    Key key;
    std::function<void(Dialog&)> fn;
    std::string describe() const;
};

class Script {
public:
    // The next dialog (or main window) to open has this title. A dialog
    // shown without waiting needs no step but takes this one when it is next.
    Script& expectDialog(std::string title);
    // Types `text` into a field as a user would (a picture's literals need
    // not be typed: "2125551212" fills "(999) 999-9999"); a drop-down takes
    // the item's text, a check box "X" (on) or "" (off), a memo its text.
    Script& set(std::string field, std::string text);
    // The same, expecting the field to refuse the text.
    Script& setRefused(std::string field, std::string text);
    Script& pick(size_t row, std::string browse = {});
    Script& pick(std::string rowText, std::string browse = {});   // first row containing the text
    Script& activate(size_t row, std::string browse = {});       // double click on a row
    // A right click on a row whose pop-up menu must hold exactly `items`
    // (trailing blanks ignored); the menu is then dismissed.
    Script& popup(size_t row, std::vector<std::string> items, std::string browse = {});
    Script& press(std::string button);    // a dialog button, or a button-bar button
    Script& click();                      // a left click on the dialog itself
    Script& key(Key k);
    Script& type(std::string text);       // one Char key per character
    Script& tick(std::string timer = {}); // fires the running timers (or the one named)
    // Moves the kit's clock on by `ms` milliseconds: every running timer
    // whose interval has passed since it was started fires, in the order
    // they fall due (a repeating timer as often as its interval fits).
    Script& advance(int ms);
    Script& close();                      // the close box
    Script& menu(std::string path);       // "Utilities/Reindex Files"
    Script& selectNode(std::string text, std::string tree = {});
    // A box: "OK", "Yes" or "No"; `text` (optional) must be in its title or text.
    Script& answer(std::string button, std::string text = {});
    // The next box holds `text` in its title or text; an OK box is closed by
    // this step, a Yes/No box waits for answer().
    Script& expectMessage(std::string text);
    Script& pickFile(std::string path);
    Script& pickFolder(std::string path);
    Script& cancel();                     // a file, folder or printer choice
    // Checks on the open dialog.
    Script& expectValue(std::string field, std::string shown);
    Script& expectButton(std::string caption, bool visible, bool enabled = true);
    Script& expectRow(size_t row, std::string text, std::string browse = {});
    Script& expectRows(size_t count, std::string browse = {});
    Script& inspect(std::string what, std::function<void(Dialog&)> fn);

    Script& add(Step s);
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;
};

class ScriptedKit : public Kit {
public:
    ScriptedKit();
    explicit ScriptedKit(Script script);
    ~ScriptedKit() override;

    // Appends steps to play.
    void play(const Script& script);

    // A run without a person (`log` may be the session's LogSink): once the
    // script has no steps left, boxes go to `log` (a question gets its
    // unattended answer), pickers and the printer choice are cancelled, print
    // jobs are recorded but not printed (end() answers false), and a dialog
    // that waits for input throws Error. Dialogs that do their work in their
    // start-up block and end themselves run as usual.
    void setUnattended(MessageSink* log) { unattended_ = log; }

    // ---- what the screen did
    struct Event {
        enum class Kind { Dialog, Modeless, Window, Closed, Message, Alert, Question, PickFile,
                          PickFolder, PrinterSetup, Print, Status, Image };
        Kind kind;
        std::string title;
        std::string text;
        int result = 0;
    };
    const std::vector<Event>& events() const { return events_; }
    std::vector<std::string> titles() const;      // dialogs and windows opened, in order
    std::vector<std::string> messages() const;    // texts of messages, alerts and questions
    const std::vector<PrintedJob>& printJobs() const { return jobs_; }
    const std::vector<std::string>& transcript() const { return transcript_; }
    std::string transcriptText() const;
    const std::string& statusText() const { return status_; }

    bool finished() const { return next_ >= steps_.size() && failure_.empty(); }
    // Throws ScriptFailure when steps are left or a failure was caught by
    // the screen on its way out.
    void expectFinished() const;

    // The printer the screens see, and the one useDefaultPrinter() makes
    // current (both a 300-pixel letter page at first).
    PrinterInfo printer;
    PrinterInfo defaultPrinter;
    // The screen the screens see.
    std::pair<int, int> screen{1280, 1024};
    // Pictures asked for: kept for the test to read, no file is written
    // (savePicture() answers true).
    struct SavedPicture {
        std::string file;
        int width = 0, height = 0;
        PrintedPage page;
    };
    const std::vector<SavedPicture>& pictures() const { return pictures_; }

    // ---- Kit
    void alert(const std::vector<std::string>& lines) override;
    void message(const std::string& title, const std::string& text) override;
    bool yesNo(const std::string& title, const std::string& text, bool unattended) override;
    int runModal(Dialog& dlg) override;
    void showModeless(Dialog& dlg) override;
    int runWindow(MainWindow& win, WindowState state) override;
    void forget(Dialog& dlg) override;
    bool saveImage(Dialog& dlg, const std::string& file) override;
    std::pair<int, int> screenSize() override { return screen; }
    bool savePicture(const PrintedPage& page, int width, int height, const std::string& file) override;
    std::optional<std::string> pickFile(const FileQuery& q) override;
    std::optional<std::string> pickFolder(const std::string& title, const std::string& start) override;
    std::unique_ptr<Printer> startPrint(const PrintJob& job) override;
    bool printerSetup() override;
    PrinterInfo printerInfo() override { return printer; }
    bool useDefaultPrinter() override;
    void pump() override {}
    void setStatusText(const std::string& text) override;
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    bool interactive() const override { return false; }

    // The kit's clock: milliseconds moved on by advance() steps.
    int64_t clock() const { return now_; }

private:
    class Peer;
    friend class Peer;
    int runLoop(Dialog& dlg, const char* what);
    void apply(const Step& s, Dialog& dlg);
    std::string box(Event::Kind kind, const std::string& title, const std::string& text,
                    const std::vector<std::string>& buttons);
    void attach(Dialog& dlg);
    void detach(Dialog& dlg);
    void timerChanged(Timer& t);
    void advance(int64_t ms);
    void ended(Dialog& dlg);
    void note(std::string line);
    void snapshot(const Dialog& dlg, const std::string& indent);
    std::vector<std::string> snapshotLines(const Dialog& dlg, const std::string& indent) const;
    [[noreturn]] void fail(const std::string& why);
    [[noreturn]] void failStep(const std::string& why);   // about the step just taken
    void checkFailed() const;
    const Step* peek() const { return next_ < steps_.size() ? &steps_[next_] : nullptr; }
    const Step& take() { return steps_[next_++]; }
    std::string stepName(size_t index) const;

    std::vector<Step> steps_;
    size_t next_ = 0;
    std::vector<Dialog*> stack_;          // modal dialogs and windows, innermost last
    std::vector<Dialog*> modeless_;
    std::map<Dialog*, std::unique_ptr<Peer>> peers_;
    std::vector<Event> events_;
    std::vector<PrintedJob> jobs_;
    std::vector<SavedPicture> pictures_;
    std::vector<std::string> transcript_;
    std::string status_;
    std::string clipboard_;
    std::string failure_;
    MessageSink* unattended_ = nullptr;
    int64_t now_ = 0;
    std::map<Timer*, int64_t> due_;       // running timers: when they fire next
};

}  // namespace zq::platform::gui
