// The layout check of one dialog or box as the Qt backend shows it, shared
// by the layout test and the screen walker:
//   - a widget lies outside its dialog, or two widgets overlap;
//   - a caption or value does not fit its widget by the font's metrics;
//   - a window leaves the available screen area;
//   - a box's title does not fit its title bar.
// A picture of every dialog (by title, once) is left in the given folder.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/gui/qt/qtkit_impl.hpp"
#include "platform/gui/qtkit.hpp"

namespace zq::apptest {

// The Qt kit of the program (its bar pictures) on the offscreen platform,
// with one screen of `width` x `height` logical pixels of `dpr` device
// pixels each (its configuration file goes into `dir`). Null, with the
// reason, where the platform is missing.
inline std::unique_ptr<platform::gui::Kit> offscreenKit(const std::filesystem::path& dir, const char* program, int width,
                                                        int height, int dpr, std::string& reason) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before Qt reads it.
    const std::filesystem::path config = dir / "screen.json";
    std::ofstream(config) << "{\"screens\": [{\"name\": \"" << program << "\", \"x\": 0, \"y\": 0, \"width\": " << width
                          << ", \"height\": " << height << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": " << dpr
                          << "}]}";
    // Qt picks its platform when the application object is created, so this must precede
    // makeQtKit; the final 1 replaces a value already set.
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    // Static because QApplication keeps referring to argc and argv for as long as it lives, which
    // is beyond this call.
    static int argc = 1;
    static char name[64];
    static char* argv[] = {name, nullptr};
    // At most 63 characters are copied, and the zeroed last byte remains as the terminator.
    std::strncpy(name, program, sizeof name - 1);
    // A failure becomes a null kit and a reason, which lets the caller skip its test rather than
    // fail it.
    try {
        return platform::gui::makeQtKit(argc, argv, {.imageFolder = ZQ_SOURCE_DIR "/apps/zqk4m510/images"});
    } catch (const std::exception& e) {
        reason = e.what();
        return nullptr;
    }
}

struct Finding {
    // Orders the findings, largest first.
    int badness;                          // pixels out of place
    std::string text;
};

// Collects the faults of many dialogs and boxes over a whole run. dialog() and box() measure,
// fits() works out what a widget needs, and check() compares that with what it has; whatever is
// wrong ends in add(), to be read through findings().
class LayoutCheck {
public:
    LayoutCheck(std::filesystem::path pictures, int dpr) : pictures_(std::move(pictures)), dpr_(dpr) {
        std::filesystem::create_directories(pictures_);
    }

    // `where`: the path that opened the dialog, for the findings.
    void dialog(platform::gui::qt::Form& f, const std::string& where) {
        namespace gui = platform::gui;
        gui::Dialog& d = f.dialog();
        QWidget* top = f.top();
        // Every showing is counted and measured; only the picture is limited to the first showing
        // of a title.
        ++dialogs_;
        const std::string name = "\"" + d.title() + "\" (" + where + ")";
        if (seen_.insert(d.title()).second) {
            std::string file;
            // Characters other than letters and digits become underscores, so "Print CMS-1500" is
            // saved as Print_CMS_1500.png. The cast is needed because isalnum is undefined for
            // negative char values.
            for (char c : d.title().empty() ? std::string("untitled") : d.title())
                file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
            d.saveImage((pictures_ / (file + ".png")).string());
            // The same layout at the display's pixel ratio.
            const QPixmap shot = top->grab();
            // Sizes of widgets are in logical pixels and those of the picture in device pixels: at
            // a ratio of 2, a 400x300 dialog must give 800x600.
            if (shot.width() != top->width() * dpr_ || shot.height() != top->height() * dpr_)
                add(1, name + ": its picture is " + std::to_string(shot.width()) + "x" + std::to_string(shot.height()) +
                           " device pixels for " + text(top->rect()) + " at a pixel ratio of " + std::to_string(dpr_));
        }
        // The window on the screen.
        const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame geometry includes the title bar and borders, which must be on the screen as
        // well.
        const QRect frame = top->frameGeometry();
        if (!avail.contains(frame)) {
            QRect in = avail.intersected(frame);
            // The badness is the larger of the width and height cut off: a 1300x700 frame at the
            // left edge of a 1280x1024 screen counts 20.
            add(frame.width() * frame.height() - in.width() * in.height() > 0 ? std::max(frame.width() - in.width(), frame.height() - in.height()) : 1,
                name + ": the window " + text(frame) + " leaves the screen " + text(avail));
        }
        // Every bar button in sight: none behind the bar's extension arrow.
        for (QToolButton* b : top->findChildren<QToolButton*>("qt_toolbar_ext_button"))
            if (b->isVisible()) add(1, name + ": some bar buttons are hidden behind the bar's extension arrow");
        // Its widgets.
        QWidget* canvas = dynamic_cast<gui::MainWindow*>(&d) ? nullptr : top;
        // Keeps each shown widget with its rectangle for the pairwise overlap test after the loop.
        struct Placed {
            const gui::Control* c;
            QWidget* w;
            QRect r;
        };
        std::vector<Placed> placed;
        for (const auto& c : d.controls()) {
            QWidget* w = f.widgetOf(*c);
            // Hidden controls are left out, as they may share a place with a visible one.
            // isVisibleTo asks about the widget relative to the dialog, whether or not the dialog
            // itself is on the screen.
            if (!w || !c->visible() || !w->isVisibleTo(top)) continue;
            placed.push_back({c.get(), w, w->geometry()});
            const std::string what = name + ": " + describe(*c);
            // The canvas is null for a main window, whose widgets are spared this test but still
            // checked for fit and overlap.
            if (canvas && !canvas->rect().contains(w->geometry())) {
                QRect in = canvas->rect().intersected(w->geometry());
                // An 80 pixel wide widget at x 350 in a canvas 400 wide keeps 50 pixels inside and
                // counts 30. The 1 makes sure that a finding never has a badness of zero.
                add(std::max({w->geometry().width() - in.width(), w->geometry().height() - in.height(), 1}),
                    what + " lies outside its dialog (" + text(w->geometry()) + " in " + text(canvas->rect()) + ")");
            }
            fits(*c, w, what);
        }
        // Starting at i + 1 takes each pair once and never sets a widget against itself.
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                QRect both = placed[i].r.intersected(placed[j].r);
                // Widgets may share a border one pixel wide. Rectangles that do not meet intersect
                // in an empty one, which is passed over here too.
                if (both.width() <= 1 || both.height() <= 1) continue;
                // The shorter side of the common area counts, so an overlap of 40x3 has a badness
                // of 3.
                add(std::min(both.width(), both.height()), name + ": " + describe(*placed[i].c) + " and " +
                                                                describe(*placed[j].c) + " overlap by " + text(both));
            }
    }

    // Tests the title only. With a size hint 300 wide the room is 180, so a title of 200 pixels is
    // a finding of 20.
    void box(QMessageBox& b, const std::string& where) {
        ++boxes_;
        // Lets the box settle its layout for its present text before the hint is read.
        b.adjustSize();
        const int room = b.sizeHint().width() - 120;
        const int need = QFontMetrics(QApplication::font()).horizontalAdvance(b.windowTitle());
        if (need > room)
            add(need - room, "the box \"" + b.windowTitle().toStdString() + "\" (" + where + "): its title does not fit");
    }

    int dialogs() const { return dialogs_; }
    int boxes() const { return boxes_; }
    std::vector<Finding> findings() const {
        std::vector<Finding> out(findings_.begin(), findings_.end());
        // The sort is stable, so findings of equal badness stay in the order they were met.
        std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) { return a.badness > b.badness; });
        return out;
    }

    // Width, height, x and y: a rectangle of 80x20 at 350,10 reads "80x20+350+10".
    static std::string text(const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
               std::to_string(r.y());
    }

private:
    static std::string describe(const platform::gui::Control& c) {
        namespace gui = platform::gui;
        // The kind decides the cast, so a case must name the class that reports that kind.
        switch (c.kind()) {
        case gui::Control::Kind::Say: return "text \"" + static_cast<const gui::Say&>(c).text() + "\"";
        case gui::Control::Kind::Get: return "field \"" + static_cast<const gui::Get&>(c).label() + "\"";
        case gui::Control::Kind::Button: {
            const auto& b = static_cast<const gui::Button&>(c);
            // A button that shows only a picture has no caption and is named by its tooltip.
            return "button \"" + (b.caption().empty() ? b.options().tooltip : b.caption()) + "\"";
        }
        case gui::Control::Kind::Combo: return "list \"" + static_cast<const gui::Combo&>(c).label() + "\"";
        case gui::Control::Kind::Check: return "check box \"" + static_cast<const gui::Check&>(c).label() + "\"";
        default: return "a control at " + std::to_string(c.row()) + "," + std::to_string(c.col());
        }
    }

    // The text of a widget against its room, by the metrics of its font.
    void fits(const platform::gui::Control& c, QWidget* w, const std::string& what) {
        // Measured in the widget's own font, which may differ from the application's.
        QFontMetrics fm(w->font());
        int needW = 0, needH = fm.height();
        QString shown;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Labels that hold a picture, or nothing, have no text to measure.
            if (!l->pixmap().isNull() || l->text().isEmpty()) return;
            shown = l->text();
            // The widest line sets the width needed, and the line breaks plus one give the number
            // of lines: one break at a font height of 15 needs 30 pixels.
            for (const QString& line : shown.split('\n')) needW = std::max(needW, fm.horizontalAdvance(line));
            needH = fm.height() * static_cast<int>(shown.count('\n') + 1);
            check(needW, l->contentsRect().width(), needH, l->contentsRect().height(), what, shown);
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            if (b->text().isEmpty()) return;
            const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
            needW = fm.horizontalAdvance(b->text()) + 2 * margin;
            // An icon takes its own width and a gap of 4 from the caption's room.
            if (!b->icon().isNull()) needW += b->iconSize().width() + 4;
            check(needW, b->width(), fm.height() + 4, b->height(), what, b->text());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // The cast relies on line edits being made for Get controls alone. Without a mask the
            // field is taken as full of the letter W, at least one; with a mask, what it displays
            // now is measured.
            const auto& g = static_cast<const platform::gui::Get&>(c);
            // Room for the whole value the field can hold.
            QString full = e->inputMask().isEmpty() ? QString(static_cast<int>(std::max<size_t>(g.chars(), 1)), QChar('W'))
                                                    : e->displayText();
            // Ten characters of 11 pixels need 110 + 8 = 118.
            needW = fm.horizontalAdvance(full) + 8;
            check(needW, e->width(), fm.height() + 4, e->height(), what, "its value");
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // All items count, not just the chosen one, since any of them may come to be shown.
            for (int i = 0; i < cb->count(); ++i) needW = std::max(needW, fm.horizontalAdvance(cb->itemText(i)));
            needW += cb->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, cb) + 12;
            check(needW, cb->width(), fm.height() + 4, cb->height(), what, "its longest item");
        } else if (auto* ck = qobject_cast<QCheckBox*>(w)) {
            // The size hint covers the box and its caption together.
            check(ck->sizeHint().width(), ck->width(), fm.height(), ck->height(), what, ck->text());
        }
    }

    // Width and height are judged separately, so one widget can yield two findings; an exact fit
    // passes.
    void check(int needW, int haveW, int needH, int haveH, const std::string& what, const QString& of) {
        if (needW > haveW)
            add(needW - haveW, what + ": \"" + of.toStdString() + "\" needs " + std::to_string(needW) + " pixels across, has " +
                                   std::to_string(haveW));
        if (needH > haveH)
            add(needH - haveH, what + ": \"" + of.toStdString() + "\" needs " + std::to_string(needH) + " pixels down, has " +
                                   std::to_string(haveH));
    }

    // The same text is recorded once, however often the dialog shows. As the text holds the path
    // that opened the dialog, a fault reached by two paths is listed twice.
    void add(int badness, std::string text) {
        if (known_.insert(text).second) findings_.push_back({badness, std::move(text)});
    }

    std::filesystem::path pictures_;
    int dpr_;
    // Titles already pictured, and the texts of findings already recorded.
    std::set<std::string> seen_, known_;
    std::vector<Finding> findings_;
    int dialogs_ = 0, boxes_ = 0;
};

}  // namespace zq::apptest
