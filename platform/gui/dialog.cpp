/*
 * Implements a dialog as a model whose controls write straight into the caller's variables and
 * report each change to a peer, if one is attached. The Dialog factories work out sizes from the
 * font, create the controls and own them. User input comes in through methods such as enter,
 * press, choose and activate, which test visibility and enablement before they store anything or
 * run a callback. Controls hold plain pointers to the bound variables and row sources, so those
 * must live as long as the controls use them. The kit does the running, while end() just records
 * the result and tells the peer.
 */
#include "platform/gui/dialog.hpp"

#include <algorithm>
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/text.hpp"

namespace zq::platform::gui {

int fontHeight(FontSize size) {
    switch (size) {
    case FontSize::Small: return 10;
    case FontSize::Normal: return 12;
    case FontSize::Medium: return 14;
    case FontSize::Large: return 16;
    case FontSize::Huge: return 20;
    }
    return 12;
}

int charWidth(FontSize size) {
    // Multiplies by 0.6 in integers and rounds up: a height of 12 gives (72 + 9) / 10 = 8, and 16
    // gives (96 + 9) / 10 = 10.
    return (fontHeight(size) * 6 + 9) / 10;
}

// A cell is 16 units high and 8 wide, the width of a Normal character, so cells(2, 5, 10, 40) is
// the box 32, 40, 160, 320.
Box Box::cells(int top, int left, int bottom, int right) {
    return Box{top * 16, left * 8, bottom * 16, right * 8};
}

std::string nameKey(std::string_view s) {
    std::string t = trimmed(s);
    while (!t.empty() && t.back() == ':') t.pop_back();
    // The second trim removes blanks that stood before the colon: "Name :" becomes "Name " in the
    // loop and "Name" here.
    return trimmed(t);
}

// ---- Control

Control::Control(Dialog& d, Kind k, int row, int col, int width, int height)
    : dialog_(&d), kind_(k), row_(row), col_(col), width_(width), height_(height) {}

Control::~Control() = default;

FontSize Control::fontSize() const {
    return look_.size ? *look_.size : dialog_->options().font;
}

Control& Control::setLook(Look look) {
    look_ = std::move(look);
    changed();
    return *this;
}

// A zero or negative argument leaves that dimension as it is, so one of them can be changed alone.
Control& Control::setSize(int width, int height) {
    if (width > 0) width_ = width;
    if (height > 0) height_ = height;
    changed();
    return *this;
}

// An unchanged state returns early. applyRules() calls this on every run, and the peer would
// otherwise be told of a change each time.
void Control::show(bool on) {
    if (visible_ == on) return;
    visible_ = on;
    changed();
}

void Control::enable(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    changed();
}

// Before the dialog runs, the rule is just stored, and setRunning(true) evaluates it first. On a
// running dialog it takes effect at once.
Control& Control::showIf(std::function<bool()> rule) {
    showRule_ = std::move(rule);
    if (dialog_->running()) applyRules();
    return *this;
}

Control& Control::enableIf(std::function<bool()> rule) {
    enableRule_ = std::move(rule);
    if (dialog_->running()) applyRules();
    return *this;
}

// A rule overrides manual settings: what show() or enable() set by hand lasts until the next run
// of the rule for that flag.
void Control::applyRules() {
    if (showRule_) show(showRule_());
    if (enableRule_) enable(enableRule_());
}

// Without a peer the change stays in the model, so controls can be altered before the dialog is
// shown.
void Control::changed() {
    if (dialog_->peer()) dialog_->peer()->changed(*this);
}

// ---- Say

Say::Say(Dialog& d, int row, int col, std::string text, int width, int height)
    : Control(d, Kind::Say, row, col, width, height), text_(std::move(text)) {}

void Say::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

// ---- Get

Get::Get(Dialog& d, int row, int col, std::string label, std::string& value, Picture pic,
         GetOptions opts)
    : Control(d, Kind::Get, row, col, 0, 0), label_(std::move(label)), value_(&value),
      picture_(std::move(pic)), opts_(std::move(opts)) {
    // The width of a free-text field is fixed here, from the option or from the value's length at
    // this moment. If both are 0, chars_ is 0: enter() then does no padding and Dialog::get() lays
    // the field out for 20 characters.
    if (picture_.kind() == Picture::Kind::Text)
        chars_ = opts_.width > 0 ? static_cast<size_t>(opts_.width) : value.size();
    else
        chars_ = static_cast<size_t>(opts_.width > 0 ? opts_.width : picture_.width());
}

std::string Get::shown() const {
    return picture_.display(*value_, picture_.kind() == Picture::Kind::Text ? chars_ : 0);
}

// `when` is asked last, so it doesn't run for a hidden, disabled or read-only field. It runs again
// on each call, including the one in enter().
bool Get::editable() const {
    if (!enabled() || !visible() || opts_.readOnly) return false;
    return !opts_.when || opts_.when();
}

bool Get::enter(std::string_view text, std::string* why) {
    if (!editable()) {
        if (why) *why = "the field is not editable";
        return false;
    }
    bool isText = picture_.kind() == Picture::Kind::Text;
    std::string shownNow = shown();
    std::string typed(text);
    // Pads a short text so that it compares equal to a blank-padded shown value: "AB" typed into a
    // 5-character field becomes "AB" and three blanks. Without this, dropping trailing blanks
    // would count as an edit.
    if (isText && chars_ && typed.size() < chars_) typed.resize(chars_, ' ');
    if (typed == shownNow) return true;   // unchanged: the variable keeps its exact value
    std::string stored, err;
    // Parses into a local string, so a text the picture refuses leaves the variable untouched.
    if (!picture_.store(typed, stored, &err, isText ? chars_ : 0)) {
        if (why) *why = err;
        return false;
    }
    if (stored == *value_) return true;   // the same value typed in another form ("7.5")
    // The new value is in the variable while `valid` runs, so a check that reads the bound
    // variable, alone or together with others, sees what was entered. This copy puts the old value
    // back on refusal.
    std::string old = *value_;
    *value_ = stored;
    if (opts_.valid && !opts_.valid(*value_)) {
        *value_ = std::move(old);
        // Tells the peer even though the value is back to the old one, because the field may still
        // show the refused text.
        changed();
        if (why) *why = "the field's check refused it";
        return false;
    }
    // The peer is told before the callback, so the callback starts with this field already
    // reported.
    changed();
    if (opts_.changed) opts_.changed();
    return true;
}

// ---- Button

Button::Button(Dialog& d, int row, int col, std::string caption, std::function<void()> action,
               ButtonOptions opts)
    : Control(d, Kind::Button, row, col, 0, 0), caption_(std::move(caption)),
      action_(std::move(action)), opts_(std::move(opts)) {}

void Button::setCaption(std::string caption) {
    caption_ = std::move(caption);
    changed();
}

// True means that the press was accepted, even if the button has no action to run.
bool Button::press() {
    if (!visible() || !enabled()) return false;
    // A button with a blank caption is noted by its tooltip. Noting comes before the action, so
    // choices made inside the action are recorded after this one.
    dialog().kit().noteChoice(trimmed(caption_).empty() ? opts_.tooltip : trimmed(caption_));
    if (action_) action_();
    return true;
}

// ---- Combo

Combo::Combo(Dialog& d, int row, int col, std::string label, std::string& value,
             std::vector<std::string> items, int width)
    : Control(d, Kind::Combo, row, col, width, 0), label_(std::move(label)), value_(&value),
      items_(std::move(items)) {}

// The bound variable is left alone. If its text is not among the new items, index() returns -1.
void Combo::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    changed();
}

// Both sides are trimmed, so a padded variable matches an unpadded item. With duplicate items the
// first one counts.
int Combo::index() const {
    std::string v = trimmed(*value_);
    for (size_t i = 0; i < items_.size(); ++i)
        if (trimmed(items_[i]) == v) return static_cast<int>(i);
    return -1;
}

// The item is stored as listed, with any padding it has. Choosing the current item again still
// runs the callback, unlike Check::set().
bool Combo::choose(int i) {
    if (i < 0 || static_cast<size_t>(i) >= items_.size() || !enabled() || !visible()) return false;
    *value_ = items_[static_cast<size_t>(i)];
    changed();
    if (onChange_) onChange_();
    return true;
}

// Finds the first item with the same trimmed text and leaves the state checks, the store and the
// callback to the index version.
bool Combo::choose(std::string_view text) {
    std::string t = trimmed(text);
    for (size_t i = 0; i < items_.size(); ++i)
        if (trimmed(items_[i]) == t) return choose(static_cast<int>(i));
    return false;
}

// ---- Check

Check::Check(Dialog& d, int row, int col, std::string label, bool& value)
    : Control(d, Kind::Check, row, col, 0, 0), label_(std::move(label)), value_(&value) {}

// Setting the value it already has succeeds without a callback, so false means just that the
// control is hidden or disabled.
bool Check::set(bool on) {
    if (!enabled() || !visible()) return false;
    if (*value_ != on) {
        *value_ = on;
        changed();
        if (onChange_) onChange_();
    }
    return true;
}

// ---- Memo

Memo::Memo(Dialog& d, int row, int col, int height, int width, std::string& value, bool readOnly)
    : Control(d, Kind::Memo, row, col, width, height), value_(&value), readOnly_(readOnly) {}

bool Memo::enter(std::string text) {
    if (readOnly_ || !enabled() || !visible()) return false;
    *value_ = std::move(text);
    changed();
    return true;
}

// ---- Meter

Meter::Meter(Dialog& d, int row, int col, int width, int height, int total)
    : Control(d, Kind::Meter, row, col, width, height), total_(total > 0 ? total : 100) {}

// The comparison follows the clamping: with a total of 100, a call with 250 stores 100 and a later
// 300 changes nothing and tells no one.
void Meter::set(int value) {
    value = std::clamp(value, 0, total_);
    if (value == value_) return;
    value_ = value;
    changed();
}

// A total below 1 becomes 1, which keeps the 0..total_ range in set() valid. The value is pulled
// down with it: 80 of 100 becomes 50 when the total drops to 50.
void Meter::setTotal(int total) {
    total_ = total > 0 ? total : 1;
    value_ = std::min(value_, total_);
    changed();
}

// ---- Browse

Browse::Browse(Dialog& d, int row, int col, int height, int width, BrowseSource& src,
               BrowseOptions opts)
    : Control(d, Kind::Browse, row, col, width, height), source_(&src), opts_(std::move(opts)) {}

size_t Browse::rowCount() const { return source_->rowCount(); }

std::vector<std::string> Browse::row(size_t index) const { return source_->row(index); }

std::string Browse::rowText(size_t index) const {
    std::vector<std::string> cells = source_->row(index);
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        int w = i < opts_.columns.size() ? opts_.columns[i].width : 0;
        // Pads or cuts every cell but the last to its column width, so the last one keeps its full
        // text. With a first width of 5, cells "AB" and "C" give "AB", three blanks of padding,
        // one separating blank and "C".
        if (w > 0 && i + 1 < cells.size()) cell.resize(static_cast<size_t>(w), ' ');
        if (i) out += ' ';
        out += cell;
    }
    return out;
}

size_t Browse::current() const { return source_->current(); }

// The callback runs even when the index is already current; callers that don't want that must
// compare first, as popup() does.
bool Browse::setCurrent(size_t index) {
    if (index >= source_->rowCount()) return false;
    source_->setCurrent(index);
    changed();
    if (opts_.onChange) opts_.onChange();
    return true;
}

// True means that the event was taken, even if there was nothing to press. A list with its own
// handler runs it also when it has no rows.
bool Browse::activate() {
    if (!enabled() || !visible()) return false;
    if (opts_.onActivate) {
        opts_.onActivate();
        return true;
    }
    // Without rows there is nothing to select, so no button is pressed on the list's behalf.
    if (empty()) return true;
    Button* select = nullptr;
    for (const auto& c : dialog().controls()) {
        if (c->kind() != Control::Kind::Button || !c->visible() || !c->enabled()) continue;
        auto* b = static_cast<Button*>(c.get());
        if (nameKey(b->caption()) == "Select") {
            select = b;
            break;
        }
        // Remembers the first default button but keeps looking, because a "Select" button further
        // on takes precedence.
        if (!select && b->options().isDefault) select = b;
    }
    if (select) select->press();
    return true;
}

std::vector<std::string> Browse::popup(size_t index) {
    if (!opts_.popup || !enabled() || !visible() || index >= rowCount()) return {};
    // Moves to the clicked row before the items are built, so the callback can read the source's
    // current row. A click on the current row skips the move and so doesn't run onChange.
    if (index != current() && !setCurrent(index)) return {};
    return opts_.popup();
}

// The peer and onChange are told on a miss as well, since the source may have moved its current
// row while looking.
bool Browse::seek(std::string_view key, bool soft) {
    bool found = source_->seek(key, soft);
    changed();
    if (opts_.onChange) opts_.onChange();
    return found;
}

void Browse::goTop() {
    if (source_->rowCount()) setCurrent(0);
}

void Browse::goBottom() {
    size_t n = source_->rowCount();
    // The test for rows matters here because n is unsigned, and 0 - 1 would wrap to the largest
    // value.
    if (n) setCurrent(n - 1);
}

// Reloads first so that the peer reads fresh rows. onChange is not run, even if the reload leaves
// another row current.
void Browse::refresh() {
    source_->reload();
    changed();
}

// ---- Tree

Tree::Tree(Dialog& d, int row, int col, int height, int width)
    : Control(d, Kind::Tree, row, col, width, height) {
    // The root takes index 0, so real nodes are numbered from 1 and a selected_ of 0 means that
    // nothing is selected.
    nodes_.push_back(Node{});
}

// The returned id is the node's index, valid until clear(). A parent out of range puts the node
// under the root.
int Tree::add(int parent, std::string text, bool folder) {
    if (parent < 0 || static_cast<size_t>(parent) >= nodes_.size()) parent = 0;
    int id = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{parent, std::move(text), folder, {}});
    // The parent is looked up by index after the push, because growing the vector may move the
    // nodes and invalidate references to them.
    nodes_[static_cast<size_t>(parent)].children.push_back(id);
    changed();
    return id;
}

// Ids handed out before are void afterwards, as numbering starts at 1 again. The selection is
// reset without running onSelect.
void Tree::clear() {
    nodes_.assign(1, Node{});
    selected_ = 0;
    changed();
}

bool Tree::select(int node) {
    if (node <= 0 || static_cast<size_t>(node) >= nodes_.size() || !enabled() || !visible())
        return false;
    selected_ = node;
    if (onSelect_) onSelect_(node);
    return true;
}

// ---- Image

Image::Image(Dialog& d, int row, int col, int height, int width, std::string file)
    : Control(d, Kind::Image, row, col, width, height), file_(std::move(file)) {}

void Image::setFile(std::string file) {
    file_ = std::move(file);
    changed();
}

// ---- Timer

Timer::Timer(Dialog& d, int ms, std::function<void()> action, bool oneShot)
    : dialog_(&d), interval_(ms), action_(std::move(action)), oneShot_(oneShot) {}

// Tells the peer even if the timer is already running, whereas stop() ignores a timer that isn't.
void Timer::start() {
    running_ = true;
    if (dialog_->peer()) dialog_->peer()->timerChanged(*this);
}

void Timer::stop() {
    if (!running_) return;
    running_ = false;
    if (dialog_->peer()) dialog_->peer()->timerChanged(*this);
}

void Timer::fire() {
    // Stopping comes before the action, so the action of a one-shot timer can call start() and the
    // timer stays started.
    if (oneShot_) stop();
    if (action_) action_();
}

// ---- Dialog

Dialog::Dialog(Kit& kit, std::string title, int top, int left, int bottom, int right,
               DialogOptions opts)
    : Dialog(kit, std::move(title), Box{top, left, bottom, right}, std::move(opts)) {}

Dialog::Dialog(Kit& kit, std::string title, Box box, DialogOptions opts)
    : kit_(&kit), title_(std::move(title)), box_(box), opts_(std::move(opts)) {}

Dialog::~Dialog() {
    // Lets the kit drop its reference before the object is gone. When a MainWindow is destroyed,
    // its own members no longer exist at this point, so the kit can rely on the Dialog part alone.
    if (running_ || peer_) kit_->forget(*this);
}

void Dialog::setTitle(std::string title) {
    title_ = std::move(title);
    if (peer_) peer_->titleChanged();
}

template <class T> T& Dialog::add(std::unique_ptr<T> c) {
    // Taken before the move empties the pointer. The control itself stays where it is when
    // controls_ grows, so references returned by the factories hold for the life of the dialog.
    T& ref = *c;
    controls_.push_back(std::move(c));
    if (peer_) peer_->changed(ref);   // a control added while shown
    return ref;
}

Say& Dialog::say(int row, int col, std::string text, int width) {
    int cw = charWidth(opts_.font);
    // Sized for the dialog's font: "Percent" in Normal is 7 * 8 = 56 wide. An empty text still
    // gets one character. A look set later with another size doesn't resize the control.
    int w = width > 0 ? width : static_cast<int>(std::max<size_t>(text.size(), 1)) * cw;
    int h = fontHeight(opts_.font) + 2;   // lines 15 units apart never meet
    // Control constructors are private with Dialog as friend, so std::make_unique can't call them
    // and the factories use new.
    return add(std::unique_ptr<Say>(new Say(*this, row, col, std::move(text), w, h)));
}

Get& Dialog::get(int row, int col, std::string label, std::string& value, Picture pic,
                 GetOptions opts) {
    int cw = charWidth(opts_.font);
    int entryCol = col;
    if (!label.empty()) {
        // The label becomes a say of its own, ahead of the field in controls_, and is passed by
        // copy because the field takes the string below. It sits 3 units lower since the entry is
        // taller than the text.
        say(row + 3, col, label).label_ = true;
        // Leaves one character of space after the label: "Name:" at column 20 in Normal puts the
        // entry at 20 + 6 * 8 = 68.
        entryCol = col + static_cast<int>(label.size() + 1) * cw;
    }
    auto* g = new Get(*this, row, entryCol, std::move(label), value, std::move(pic), std::move(opts));
    // A field of unknown length is laid out for 20 characters, in Normal 20 * 8 + 10 = 170 units.
    // chars() itself stays 0.
    size_t chars = g->chars() ? g->chars() : 20;
    g->width_ = static_cast<int>(chars) * cw + 10;
    g->height_ = fontHeight(opts_.font) + 6;   // fields 20 units apart never meet
    return add(std::unique_ptr<Get>(g));
}

Get& Dialog::get(int row, int col, std::string& value, Picture pic, GetOptions opts) {
    return get(row, col, std::string(), value, std::move(pic), std::move(opts));
}

Button& Dialog::button(int row, int col, std::string caption, std::function<void()> action,
                       ButtonOptions opts) {
    int cw = charWidth(opts_.font);
    // The sizes are worked out before the caption and options are moved away. In Normal, "Exit"
    // would need 4 * 8 + 16 = 48 and gets the minimum of 60, while a 16-character caption gets
    // 144.
    int w = opts.width > 0 ? opts.width : std::max(60, static_cast<int>(caption.size()) * cw + 16);
    int h = opts.height > 0 ? opts.height : fontHeight(opts_.font) + 12;
    auto* b = new Button(*this, row, col, std::move(caption), std::move(action), std::move(opts));
    b->width_ = w;
    b->height_ = h;
    return add(std::unique_ptr<Button>(b));
}

Combo& Dialog::combo(int row, int col, std::string label, std::string& value,
                     std::vector<std::string> items, int width) {
    int cw = charWidth(opts_.font);
    int entryCol = col;
    if (!label.empty()) {
        say(row + 3, col, label).label_ = true;
        entryCol = col + static_cast<int>(label.size() + 1) * cw;
    }
    // Starts from the variable's full length, blanks included, while items count trimmed. If the
    // longest is 10 characters, the width in Normal is 10 * 8 + 30 = 110.
    size_t longest = value.size();
    for (const auto& i : items) longest = std::max(longest, trimmed(i).size());
    int w = width > 0 ? width : static_cast<int>(longest) * cw + 30;
    auto* c = new Combo(*this, row, entryCol, std::move(label), value, std::move(items), w);
    c->height_ = fontHeight(opts_.font) + 6;
    return add(std::unique_ptr<Combo>(c));
}

Check& Dialog::check(int row, int col, std::string label, bool& value) {
    int cw = charWidth(opts_.font);
    auto* c = new Check(*this, row, col, std::move(label), value);
    // Reads the label back from the control because the parameter has been moved from. A
    // 5-character label in Normal gives 5 * 8 + 24 = 64.
    c->width_ = static_cast<int>(c->label().size()) * cw + 24;
    c->height_ = fontHeight(opts_.font) + 6;
    return add(std::unique_ptr<Check>(c));
}

Memo& Dialog::memo(int row, int col, int height, int width, std::string& value, bool readOnly) {
    return add(std::unique_ptr<Memo>(new Memo(*this, row, col, height, width, value, readOnly)));
}

Meter& Dialog::meter(int row, int col, int width, int height, int total) {
    int h = height > 0 ? height : fontHeight(opts_.font) + 6;
    return add(std::unique_ptr<Meter>(new Meter(*this, row, col, width, h, total)));
}

Browse& Dialog::browse(int row, int col, int height, int width, BrowseSource& source,
                       BrowseOptions opts) {
    return add(std::unique_ptr<Browse>(
        new Browse(*this, row, col, height, width, source, std::move(opts))));
}

Tree& Dialog::tree(int row, int col, int height, int width) {
    return add(std::unique_ptr<Tree>(new Tree(*this, row, col, height, width)));
}

Image& Dialog::image(int row, int col, int height, int width, std::string file) {
    return add(std::unique_ptr<Image>(new Image(*this, row, col, height, width, std::move(file))));
}

// The timer is created stopped and needs start(). The peer hears of it already here when the
// dialog is shown.
Timer& Dialog::timer(int ms, std::function<void()> action, bool oneShot) {
    timers_.push_back(std::unique_ptr<Timer>(new Timer(*this, ms, std::move(action), oneShot)));
    Timer& t = *timers_.back();
    if (peer_) peer_->timerChanged(t);
    return t;
}

int Dialog::run() {
    // Clears the mark of an earlier run so that the same dialog can be run again. result_ keeps
    // its old value until end() is called.
    ended_ = false;
    return kit_->runModal(*this);
}

void Dialog::show() {
    ended_ = false;
    kit_->showModeless(*this);
}

// Records the result and notifies the peer, then returns, so statements after end() in an action
// still run. A second call overwrites the result.
void Dialog::end(int result) {
    result_ = result;
    ended_ = true;
    if (peer_) peer_->ended();
}

// Lists re-read their source, and other controls are reported as changed so that the peer can show
// their variables again. This goes control by control, so a rule on an early control sees a later
// list before its reload.
void Dialog::update() {
    for (auto& c : controls_) {
        c->applyRules();
        if (c->kind() == Control::Kind::Browse) static_cast<Browse&>(*c).refresh();
        else c->changed();
    }
}

void Dialog::applyRules() {
    for (auto& c : controls_) c->applyRules();
}

void Dialog::setRunning(bool on) {
    running_ = on;
    if (on)
        for (auto& c : controls_) c->applyRules();
}

void Dialog::runInit() {
    if (onInit_) onInit_();
}

void Dialog::click() {
    if (onClick_) onClick_();
}

bool Dialog::requestClose() {
    if (!opts_.closable) return false;
    if (onClose_ && !onClose_()) return false;
    // The onClose handler may have called end() with a result of its own, which must not be
    // replaced by closeResult_.
    if (!ended_) end(closeResult_);
    return true;
}

// The names form the outer loop, so "Exit" wins over "Cancel" whatever the order of the controls.
// When a button is found, its action decides and onClose is not asked.
bool Dialog::escape() {
    if (!opts_.closable) return false;
    for (const char* name : {"Exit", "Cancel", "Close", "Quit"})
        for (const auto& c : controls_) {
            if (c->kind() != Control::Kind::Button || !c->visible() || !c->enabled()) continue;
            auto* b = static_cast<Button*>(c.get());
            if (nameKey(b->caption()) == name) return b->press();
        }
    return requestClose();
}

bool Dialog::key(const Key& k) {
    // The handler sees each key first and can take Escape itself by returning true.
    if (onKey_ && onKey_(k)) return true;
    if (k.code == Key::Escape) return escape();
    return false;
}

static bool matches(const Control& c, const std::string& key) {
    // The key has lost outer blanks and trailing colons, so "total:" reaches the id "total" here
    // although the exact comparison in find() missed it.
    if (!c.id().empty() && c.id() == key) return true;
    switch (c.kind()) {
    case Control::Kind::Get: return nameKey(static_cast<const Get&>(c).label()) == key;
    case Control::Kind::Combo: return nameKey(static_cast<const Combo&>(c).label()) == key;
    case Control::Kind::Check: return nameKey(static_cast<const Check&>(c).label()) == key;
    case Control::Kind::Button: {
        const auto& b = static_cast<const Button&>(c);
        return nameKey(b.caption()) == key ||
               (!b.options().tooltip.empty() && nameKey(b.options().tooltip) == key);
    }
    case Control::Kind::Say: return nameKey(static_cast<const Say&>(c).text()) == key;
    default: return false;
    }
}

Control* Dialog::find(std::string_view name, std::optional<Control::Kind> kind) const {
    std::string key = nameKey(name);
    // Ids first, then labels and captions; a say only when asked for.
    for (auto& c : controls_)
        if ((!kind || c->kind() == *kind) && !c->id().empty() && c->id() == std::string(name))
            return c.get();
    for (auto& c : controls_) {
        if (kind && c->kind() != *kind) continue;
        // A labelled field's say comes before the field and has the same text. Without this skip,
        // looking up "Name" would return the label instead of the entry.
        if (!kind && c->kind() == Control::Kind::Say) continue;
        if (matches(*c, key)) return c.get();
    }
    return nullptr;
}

bool Dialog::saveImage(const std::string& file) {
    return kit_->saveImage(*this, file);
}

// ---- Menu

Menu& Menu::submenu(std::string text, std::string message) {
    Item it;
    it.text = std::move(text);
    it.message = std::move(message);
    // The submenu lives on the heap, so the returned reference stays good when the item is moved
    // into the list.
    it.sub = std::make_unique<Menu>();
    items_.push_back(std::move(it));
    return *items_.back().sub;
}

Menu::Item& Menu::item(std::string text, std::string message, std::function<void()> action) {
    Item it;
    it.text = std::move(text);
    it.message = std::move(message);
    it.action = std::move(action);
    items_.push_back(std::move(it));
    return items_.back();
}

Menu::Item& Menu::unavailable(std::string text, std::string message) {
    Item& it = item(std::move(text), std::move(message), {});
    // The item stays enabled on purpose of being choosable: MainWindow::choose() refuses disabled
    // items before it gets to the notice.
    it.available = false;
    return it;
}

void Menu::separator() {
    Item it;
    it.separator = true;
    items_.push_back(std::move(it));
}

Menu::Item* Menu::find(std::string_view path) {
    size_t slash = path.find('/');
    // Without a slash the whole path is the name. "Utilities/Reindex Files" matches "Utilities"
    // here and passes "Reindex Files" to that submenu.
    std::string head = nameKey(path.substr(0, slash));
    for (auto& it : items_) {
        if (it.separator || nameKey(it.text) != head) continue;
        if (slash == std::string_view::npos) return &it;
        if (it.sub) {
            // A miss in one submenu doesn't end the search, so a later item with the same text is
            // tried too.
            if (Item* found = it.sub->find(path.substr(slash + 1))) return found;
        }
    }
    return nullptr;
}

// ---- MainWindow

MainWindow::MainWindow(Kit& kit, std::string title, Box box, DialogOptions opts)
    : Dialog(kit, std::move(title), box, std::move(opts)) {}

BarButton& MainWindow::barButton(std::string image, std::string text, std::function<void()> action,
                                 std::string message) {
    // Adding at the end of a deque leaves earlier elements in place, so returned references stay
    // valid until clearBar().
    bar_.push_back(BarButton{std::move(image), std::move(text), std::move(message), std::move(action)});
    if (windowPeer_) windowPeer_->barChanged();
    return bar_.back();
}

void MainWindow::clearBar() {
    bar_.clear();
    if (windowPeer_) windowPeer_->barChanged();
}

void MainWindow::setMessage(std::string text) {
    message_ = std::move(text);
    if (windowPeer_) windowPeer_->messageChanged();
}

void MainWindow::setMessageItems(std::vector<MessageItem> items) {
    items_ = std::move(items);
    if (windowPeer_) windowPeer_->messageChanged();
}

Say& MainWindow::statusLine(int row, int col, int width, Look look) {
    // With a width of 0 the empty text gives room for just one character, so pass the real width.
    // A second call adds another say and moves status_ to it.
    Say& s = say(row, col, std::string(), width);
    s.setLook(std::move(look));
    s.setId("status");
    status_ = &s;
    return s;
}

int MainWindow::runWindow(WindowState state) {
    state_ = state;
    return kit().runWindow(*this, state);
}

// False means that the path leads nowhere, to a submenu or to a disabled item. An unavailable item
// counts as chosen: it is noted, the kit gives its notice, and its action is not run.
bool MainWindow::choose(std::string_view menuPath) {
    Menu::Item* it = menu_.find(menuPath);
    if (!it || it->sub || !it->enabled) return false;
    kit().noteChoice(it->text);
    if (!it->available) kit().notAvailable(it->text);
    else if (it->action) it->action();
    return true;
}

bool MainWindow::pressBar(std::string_view text) {
    std::string key = nameKey(text);
    for (size_t i = 0; i < bar_.size(); ++i) {
        if (nameKey(bar_[i].text) != key) continue;
        auto action = bar_[i].action;   // the action may rebuild the bar
        kit().noteChoice(trimmed(bar_[i].text));
        // Nothing in bar_ is touched after the action, since it may have cleared the buttons. With
        // equal texts the first button is the one pressed.
        if (action) action();
        return true;
    }
    return false;
}

}  // namespace zq::platform::gui
