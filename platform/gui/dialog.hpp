// Dialogs and their controls, as screens build them. A Dialog is a plain
// model: controls bound to the screen's variables, with the actions that run
// when they are used. The kit (Qt widgets, or a script in tests) shows it.
//
// Geometry is on the 640 x 480 grid: a dialog's box is given in grid units
// on the screen, a control's row and column in grid units inside its dialog.
// Text is Windows-1252 bytes everywhere; the backends convert.
//
//   gui::Dialog dlg(kit, "Reindex Files", 10, 10, 200, 400);
//   auto& m = dlg.meter(60, 20, 300);
//   dlg.say(40, 20, "Percent");
//   dlg.button(120, 20, "Begin Reindexing", [&] { run(m); dlg.end(1); });
//   dlg.button(120, 140, "Exit", [&] { dlg.end(0); });
//   int rc = dlg.run();
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/gui/picture.hpp"
#include "platform/text.hpp"

namespace zq::platform::gui {

class Kit;
class Dialog;
class BrowseSource;

// ---- looks

// The five sizes of the dialog font ("Courier New", shown as the
// metric-compatible Liberation Mono). Heights in grid units: 10, 12, 14, 16, 20;
// a character is 0.6 of the height wide.
enum class FontSize { Small = 1, Normal = 2, Medium = 3, Large = 4, Huge = 5 };
int fontHeight(FontSize size);            // grid units
int charWidth(FontSize size);             // grid units, rounded up

struct Color {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
};
namespace colors {
inline constexpr Color black{0, 0, 0};
inline constexpr Color white{255, 255, 255};
inline constexpr Color red{192, 0, 0};
inline constexpr Color blue{0, 0, 128};
inline constexpr Color lightGrey{192, 192, 192};
}  // namespace colors

struct Look {
    std::optional<FontSize> size;         // the dialog's size when not set
    bool bold = false;
    std::optional<Color> fg, bg;
};

// A character-cell box (rows and columns of the Normal font) on the grid.
struct Box {
    int top = 0, left = 0, bottom = 0, right = 0;   // grid units
    static Box cells(int top, int left, int bottom, int right);
};

// ---- controls

class Control {
public:
    enum class Kind { Say, Get, Button, Combo, Check, Memo, Meter, Browse, Tree, Image };
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return kind_; }
    Dialog& dialog() const { return *dialog_; }
    int row() const { return row_; }
    int col() const { return col_; }
    int width() const { return width_; }      // grid units
    int height() const { return height_; }
    const Look& look() const { return look_; }
    FontSize fontSize() const;

    // Name for scripts and lookups; a control is also found by its label or
    // caption.
    const std::string& id() const { return id_; }
    Control& setId(std::string id) { id_ = std::move(id); return *this; }
    Control& setLook(Look look);
    Control& setSize(int width, int height);

    bool visible() const { return visible_; }
    bool enabled() const { return enabled_; }
    void show(bool on = true);
    void hide() { show(false); }
    void enable(bool on = true);
    void disable() { enable(false); }
    // State rules evaluated when the dialog opens and at every update().
    Control& showIf(std::function<bool()> rule);
    Control& enableIf(std::function<bool()> rule);
    void applyRules();

    // The backend's handle (set while the dialog is shown).
    void* peerData = nullptr;

protected:
    Control(Dialog& d, Kind k, int row, int col, int width, int height);
    void changed();                       // tells the backend that the program changed state

private:
    friend class Dialog;
    Dialog* dialog_;
    Kind kind_;
    int row_, col_, width_, height_;
    Look look_;
    std::string id_;
    bool visible_ = true;
    bool enabled_ = true;
    std::function<bool()> showRule_, enableRule_;
};

enum class Align { Left, Center, Right };

// Static text. setText() changes it while shown (status lines).
class Say : public Control {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text);
    Align align() const { return align_; }
    Say& setAlign(Align a) { align_ = a; changed(); return *this; }
    bool isLabel() const { return label_; }   // drawn for a field's label

private:
    friend class Dialog;
    Say(Dialog& d, int row, int col, std::string text, int width, int height);
    std::string text_;
    Align align_ = Align::Left;
    bool label_ = false;
};

struct GetOptions {
    int width = 0;                        // characters; 0: the picture's or the value's length
    bool password = false;                // input not shown
    bool readOnly = false;
    // Checked when a new value is entered; false refuses it (the variable
    // keeps its old value and the field stays).
    std::function<bool(const std::string& stored)> valid;
    // Checked before the field is edited; false leaves it alone.
    std::function<bool()> when;
    std::function<void()> changed;        // after a new value was stored
};

// An entry field bound to a std::string. The variable holds the stored form
// of its picture (see picture.hpp); a free-text field keeps the variable's
// length (blank-padded) unless a width is given.
class Get : public Control {
public:
    const std::string& label() const { return label_; }
    const Picture& picture() const { return picture_; }
    const GetOptions& options() const { return opts_; }
    size_t chars() const { return chars_; }           // shown width in characters
    std::string& value() const { return *value_; }
    std::string shown() const;                        // the value as the field shows it
    bool editable() const;                            // enabled, not read-only, `when` holds

    // Enters a shown text as a user would leave the field with it: checks the
    // picture, then `valid`. An unchanged text leaves the variable as it was.
    // Returns false with the reason when the text is refused.
    bool enter(std::string_view shown, std::string* why = nullptr);
    // The variable was changed by code: show it again.
    void refresh() { changed(); }

private:
    friend class Dialog;
    Get(Dialog& d, int row, int col, std::string label, std::string& value, Picture pic,
        GetOptions opts);
    std::string label_;
    std::string* value_;
    Picture picture_;
    GetOptions opts_;
    size_t chars_ = 0;
};

struct ButtonOptions {
    int width = 0, height = 0;            // grid units; 0: from the caption
    std::string image;                    // picture file; the caption shows when it is missing
    std::string tooltip;                  // also the message shown on the message bar
    bool isDefault = false;
};

class Button : public Control {
public:
    const std::string& caption() const { return caption_; }
    const ButtonOptions& options() const { return opts_; }
    void setCaption(std::string caption);
    // Runs the action as a press does (refused while hidden or disabled).
    bool press();

private:
    friend class Dialog;
    Button(Dialog& d, int row, int col, std::string caption, std::function<void()> action,
           ButtonOptions opts);
    std::string caption_;
    std::function<void()> action_;
    ButtonOptions opts_;
};

// A drop-down list; the variable holds the chosen text (blank-padded texts
// compare trimmed). Code tables feed the items.
class Combo : public Control {
public:
    const std::string& label() const { return label_; }
    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items);
    int index() const;                    // -1 when the variable matches no item
    std::string& value() const { return *value_; }
    bool choose(int index);               // false when out of range or not editable
    bool choose(std::string_view text);
    Combo& onChange(std::function<void()> fn) { onChange_ = std::move(fn); return *this; }
    void refresh() { changed(); }

private:
    friend class Dialog;
    Combo(Dialog& d, int row, int col, std::string label, std::string& value,
          std::vector<std::string> items, int width);
    std::string label_;
    std::string* value_;
    std::vector<std::string> items_;
    std::function<void()> onChange_;
};

class Check : public Control {
public:
    const std::string& label() const { return label_; }
    bool value() const { return *value_; }
    bool set(bool on);                    // false when not editable
    Check& onChange(std::function<void()> fn) { onChange_ = std::move(fn); return *this; }
    void refresh() { changed(); }

private:
    friend class Dialog;
    Check(Dialog& d, int row, int col, std::string label, bool& value);
    std::string label_;
    bool* value_;
    std::function<void()> onChange_;
};

// A multi-line text; lines in the variable end with CR LF.
class Memo : public Control {
public:
    std::string& value() const { return *value_; }
    bool readOnly() const { return readOnly_; }
    bool enter(std::string text);         // false when read-only or disabled
    void refresh() { changed(); }

private:
    friend class Dialog;
    Memo(Dialog& d, int row, int col, int height, int width, std::string& value, bool readOnly);
    std::string* value_;
    bool readOnly_;
};

// A bar from 0 to `total`.
class Meter : public Control {
public:
    int value() const { return value_; }
    int total() const { return total_; }
    void set(int value);                  // clamped to 0..total; shown at once
    void setTotal(int total);

private:
    friend class Dialog;
    Meter(Dialog& d, int row, int col, int width, int height, int total);
    int value_ = 0;
    int total_ = 100;
};

struct Column {
    std::string header;
    int width = 0;                        // characters; 0: share what is left
    Align align = Align::Left;
};

struct BrowseOptions {
    std::vector<Column> columns;          // empty: one column without a heading
    std::function<void()> onActivate;     // double click / Enter on a row
    std::function<void()> onChange;       // the current row moved
    // A right click on a row moves the current row there and shows these
    // items as a pop-up menu (nothing when empty); the items only inform.
    std::function<std::vector<std::string>()> popup;
};

// Rows of a BrowseSource: a table in an order and key scope, a scratch
// table, or rows held in memory (source.hpp, table_source.hpp). The current
// row is the source's current row (for a table: its record pointer).
class Browse : public Control {
public:
    BrowseSource& source() const { return *source_; }
    const BrowseOptions& options() const { return opts_; }
    size_t rowCount() const;
    std::vector<std::string> row(size_t index) const;   // cells of a row
    std::string rowText(size_t index) const;             // cells joined at their widths
    size_t current() const;
    bool empty() const { return rowCount() == 0; }
    // Moves the current row (runs onChange); false when out of range.
    bool setCurrent(size_t index);
    // Enter or a double click on the current row: runs onActivate, or
    // presses the dialog's select button ("Select", else its default
    // button) when the list has no handler of its own.
    bool activate();
    // A right click on a row: the items of its pop-up menu ("none" when the
    // list has no pop-up, is hidden or disabled, or the row is not there).
    std::vector<std::string> popup(size_t index);
    bool seek(std::string_view key, bool soft = false);
    void goTop();
    void goBottom();
    // Re-reads the source (rows added, removed or changed) and shows it.
    void refresh();

private:
    friend class Dialog;
    Browse(Dialog& d, int row, int col, int height, int width, BrowseSource& src,
           BrowseOptions opts);
    BrowseSource* source_;
    BrowseOptions opts_;
};

// Nodes with text; node 0 is the invisible root.
class Tree : public Control {
public:
    struct Node {
        int parent = -1;
        std::string text;
        bool folder = false;
        std::vector<int> children;
    };
    int add(int parent, std::string text, bool folder = false);
    void clear();
    const std::vector<Node>& nodes() const { return nodes_; }
    int selected() const { return selected_; }
    bool select(int node);                // runs onSelect
    Tree& onSelect(std::function<void(int node)> fn) { onSelect_ = std::move(fn); return *this; }

private:
    friend class Dialog;
    Tree(Dialog& d, int row, int col, int height, int width);
    std::vector<Node> nodes_;
    int selected_ = 0;
    std::function<void(int)> onSelect_;
};

// A picture file drawn scaled into its box (nothing when it is missing).
class Image : public Control {
public:
    const std::string& file() const { return file_; }
    void setFile(std::string file);

private:
    friend class Dialog;
    Image(Dialog& d, int row, int col, int height, int width, std::string file);
    std::string file_;
};

// A window timer: runs its action every interval while started.
class Timer {
public:
    const std::string& id() const { return id_; }
    int interval() const { return interval_; }
    bool running() const { return running_; }
    bool oneShot() const { return oneShot_; }
    void start();
    void stop();
    void fire();                          // runs the action (stopping a one-shot timer first)
    Timer& setId(std::string id) { id_ = std::move(id); return *this; }
    void* peerData = nullptr;

private:
    friend class Dialog;
    Timer(Dialog& d, int ms, std::function<void()> action, bool oneShot);
    Dialog* dialog_;
    std::string id_;
    int interval_;
    std::function<void()> action_;
    bool oneShot_;
    bool running_ = false;
};

// Keys given to a dialog's key handler.
struct Key {
    enum Code { Char, Enter, Escape, Up, Down, Left, Right, PageUp, PageDown, Home, End,
                Backspace, Delete, Tab, F1 };
    Code code = Char;
    char ch = 0;                          // Windows-1252 character for Char
};

// What the backend does with a dialog while it is shown.
class DialogPeer {
public:
    virtual ~DialogPeer() = default;
    virtual void changed(Control& c) = 0;
    virtual void timerChanged(Timer& t) = 0;
    virtual void titleChanged() = 0;
    virtual void ended() = 0;             // end() was called
};

struct DialogOptions {
    bool centered = false;                // ignore the box's position, centre on the screen
    FontSize font = FontSize::Normal;
    std::optional<Color> bg;
    bool closable = true;                 // the window's close box / Escape may close it
};

class Dialog {
public:
    Dialog(Kit& kit, std::string title, int top, int left, int bottom, int right,
           DialogOptions opts = {});
    Dialog(Kit& kit, std::string title, Box box, DialogOptions opts = {});
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    Kit& kit() const { return *kit_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const Box& box() const { return box_; }
    const DialogOptions& options() const { return opts_; }

    // ---- building (row and column in grid units inside the dialog)
    Say& say(int row, int col, std::string text, int width = 0);
    // A field with its label drawn at (row, col) and the entry right after it.
    Get& get(int row, int col, std::string label, std::string& value, Picture pic = {},
             GetOptions opts = {});
    // A field without a label of its own (its id or a neighbouring say names it).
    Get& get(int row, int col, std::string& value, Picture pic = {}, GetOptions opts = {});
    Button& button(int row, int col, std::string caption, std::function<void()> action,
                   ButtonOptions opts = {});
    Combo& combo(int row, int col, std::string label, std::string& value,
                 std::vector<std::string> items, int width = 0);
    Check& check(int row, int col, std::string label, bool& value);
    Memo& memo(int row, int col, int height, int width, std::string& value, bool readOnly = false);
    Meter& meter(int row, int col, int width, int height = 0, int total = 100);
    Browse& browse(int row, int col, int height, int width, BrowseSource& source,
                   BrowseOptions opts = {});
    Tree& tree(int row, int col, int height, int width);
    Image& image(int row, int col, int height, int width, std::string file);
    Timer& timer(int ms, std::function<void()> action, bool oneShot = false);

    // ---- events
    // The start-up block: runs once the dialog is shown (it may end it).
    Dialog& onInit(std::function<void()> fn) { onInit_ = std::move(fn); return *this; }
    // A left click on the dialog itself (not on a control).
    Dialog& onClick(std::function<void()> fn) { onClick_ = std::move(fn); return *this; }
    // The close box or Escape: return false to refuse. Without a handler the
    // dialog ends with closeResult().
    Dialog& onClose(std::function<bool()> fn) { onClose_ = std::move(fn); return *this; }
    // Keys typed into the dialog (not into an entry field): true when handled.
    Dialog& onKey(std::function<bool(const Key&)> fn) { onKey_ = std::move(fn); return *this; }
    void setCloseResult(int rc) { closeResult_ = rc; }
    int closeResult() const { return closeResult_; }

    // ---- running
    int run();                            // modal; returns the value given to end()
    void show();                          // not waited for; ends with end()
    void end(int result = 0);
    bool running() const { return running_; }
    bool ended() const { return ended_; }
    int result() const { return result_; }
    // Fields and lists show their variables again; show/enable rules re-run.
    void update();
    // Re-runs the show/enable rules (the backends do it after every input).
    void applyRules();

    // ---- what is in it
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    const std::vector<std::unique_ptr<Timer>>& timers() const { return timers_; }
    // Finds a control by id, label, caption or tooltip (labels compare with
    // surrounding blanks and a trailing ":" ignored). nullptr when none; the
    // first match when several.
    Control* find(std::string_view name, std::optional<Control::Kind> kind = {}) const;
    // A shown image of the dialog written to a file whose extension names
    // the format (.png, .bmp; PNG without one). Qt backend only: the
    // scripted kit records the request and answers false.
    bool saveImage(const std::string& file);

    // ---- for backends
    void attach(DialogPeer* peer) { peer_ = peer; }
    DialogPeer* peer() const { return peer_; }
    void setRunning(bool on);
    void runInit();
    void click();
    bool requestClose();                  // close box: runs onClose, ends when allowed
    // Escape: presses the dialog's exit or cancel button ("Exit", "Cancel",
    // "Close", "Quit") where it has one shown and enabled, else closes it
    // as the close box does. Nothing when the dialog may not be closed.
    bool escape();
    bool key(const Key& k);
    bool hasKeyHandler() const { return static_cast<bool>(onKey_); }

protected:
    template <class T> T& add(std::unique_ptr<T> c);

private:
    friend class Control;
    friend class Timer;
    Kit* kit_;
    std::string title_;
    Box box_;
    DialogOptions opts_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Timer>> timers_;
    std::function<void()> onInit_, onClick_;
    std::function<bool()> onClose_;
    std::function<bool(const Key&)> onKey_;
    DialogPeer* peer_ = nullptr;
    bool running_ = false;
    bool ended_ = false;
    int result_ = 0;
    int closeResult_ = 0;
};

// ---- the main window: a dialog with a menu bar, a button bar, a message
// bar and an optional status line.

class Menu {
public:
    struct Item {
        std::string text;
        std::string message;              // shown on the message bar
        std::function<void()> action;
        std::unique_ptr<Menu> sub;        // a submenu instead of an action
        bool enabled = true;
        bool available = true;            // false: says it is not available in this version
        bool separator = false;
    };
    Menu& submenu(std::string text, std::string message = {});
    Item& item(std::string text, std::string message, std::function<void()> action);
    // An item whose function is not in this version: choosing it says so.
    Item& unavailable(std::string text, std::string message = {});
    void separator();
    // Items stay where they are: references returned by item() remain valid.
    const std::deque<Item>& items() const { return items_; }
    std::deque<Item>& items() { return items_; }
    // Finds an item by its path of texts ("Utilities/Reindex Files").
    Item* find(std::string_view path);

private:
    std::deque<Item> items_;
};

struct BarButton {
    std::string image;                    // picture file; the text shows when it is missing
    std::string text;                     // tooltip and name
    std::string message;                  // message bar text; the text when empty
    std::function<void()> action;
};

enum class WindowState { Normal, Iconic, Maximized };

class MainWindow : public Dialog {
public:
    MainWindow(Kit& kit, std::string title, Box box, DialogOptions opts = {});

    Menu& menuBar() { return menu_; }
    const Menu& menuBar() const { return menu_; }
    // Button bar buttons (36 x 36 grid units).
    BarButton& barButton(std::string image, std::string text, std::function<void()> action,
                         std::string message = {});
    const std::deque<BarButton>& barButtons() const { return bar_; }
    void clearBar();

    // The message bar: its main text and extra items ("Archive Database ON").
    const std::string& message() const { return message_; }
    void setMessage(std::string text);
    struct MessageItem { std::string text; int width = 0; std::optional<Color> fg, bg; };
    const std::vector<MessageItem>& messageItems() const { return items_; }
    void setMessageItems(std::vector<MessageItem> items);

    // The status line of the translator's window: a say across the window.
    Say& statusLine(int row, int col, int width, Look look = {});
    Say* status() const { return status_; }

    // Runs the window until end() (the start-up block is onInit()).
    int runWindow(WindowState state = WindowState::Normal);
    WindowState state() const { return state_; }

    // Chooses a menu item or bar button as the user would.
    bool choose(std::string_view menuPath);
    bool pressBar(std::string_view text);

    class WindowPeer {
    public:
        virtual ~WindowPeer() = default;
        virtual void barChanged() = 0;
        virtual void messageChanged() = 0;
    };
    void attachWindow(WindowPeer* p) { windowPeer_ = p; }

private:
    Menu menu_;
    std::deque<BarButton> bar_;
    std::string message_;
    std::vector<MessageItem> items_;
    Say* status_ = nullptr;
    WindowState state_ = WindowState::Normal;
    WindowPeer* windowPeer_ = nullptr;
};

using platform::trimmed;  // `s` without blanks at either end
// A name as scripts give it: trimmed, without a trailing ":".
std::string nameKey(std::string_view s);

}  // namespace zq::platform::gui
