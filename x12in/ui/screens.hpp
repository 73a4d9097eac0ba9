// The screens shared by every X12 viewer: the progress meter, the raw view
// "View X12 " with its segment and element screens, "Search", "Go To
// Segement", "Paste and Load X12 File", and the interchange and set
// selection dialogs of the viewer shell.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "x12in/loader.hpp"
#include "x12in/segments.hpp"

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; class Dialog; class Meter; class Say; }

namespace zq::x12in::ui {

namespace gui = platform::gui;

// The progress meter (CTL394MTRA to CTL394MTRD): a centred dialog that does
// not wait, with a bar from 0 to 100 ("Percent" / "Complete") and a status
// line. Without a kit, or with the meters switched off, it does nothing.
class ProgressMeter : public LoadProgress {
public:
    ProgressMeter(gui::Kit* kit, bool off = false);
    ~ProgressMeter() override;
    void CTL394MTRA(const std::string& text, const std::string& title);   // create and show
    void CTL394MTRB();                                                     // close
    void CTL394MTRC(int percent);                                          // move the bar
    void CTL394MTRD(const std::string& text);                              // the status line
    bool shown() const { return dlg_ != nullptr; }
    int percentShown() const;
    // LoadProgress
    void open(const std::string& title, const std::string& text) override { CTL394MTRA(text, title); }
    void percent(int value) override { CTL394MTRC(value); }
    void close() override { CTL394MTRB(); }

private:
    gui::Kit* kit_;
    bool off_;
    std::unique_ptr<gui::Dialog> dlg_;
    gui::Meter* bar_ = nullptr;
    gui::Say* status_ = nullptr;
};

// CTL394SEEK: "Search" with the text entered (40 characters); "" when left
// without "Find".
std::string CTL394SEEK(gui::Kit& kit, const std::string& text);
// CTL394GOTO: "Go To Segement"; the value entered, "" when left without "Go To".
std::string CTL394GOTO(gui::Kit& kit, const std::string& number);
// CTL394PRTQ: "Paste and Load X12 File": writes the pasted text to
// name + ".tmp" in the current folder and returns that name; "" when
// nothing was written.
std::string CTL394PRTQ(platform::Session& s, const std::string& name);

// CTL39400Q: the file picker "Select 997 File" when `first` is 0; "" for
// any other first argument or when nothing was chosen.
std::string CTL39400Q(gui::Kit& kit, int first, const std::string& mask);

// CTLD39401: the segment element browse of segment `pos`.
void CTLD39401(gui::Kit& kit, const SegmentArray& a, std::size_t pos);
// CTLD39402: one element's value.
void CTLD39402(gui::Kit& kit, std::string_view segmentId, std::size_t element, std::string_view value);

// CTLD39420: the raw view "View X12 " of `a`. `print` serves the "Print"
// button (empty: not available in this version).
void CTLD39420(platform::Session& s, const SegmentArray& a, const std::function<void()>& print = {});

// "Select Interchange Control Batch (ISA)": the number of the chosen
// interchange (from 1), 0 when the user left. `viewData` serves "View
// Data", `listing` the "Listing" button (empty: not available).
std::size_t CTLD39405(gui::Kit& kit, const SegmentArray& a, const std::function<void()>& viewData,
                      const std::function<void()>& listing);
// "Select Transaction Set (ST)": the number of the chosen set, 0 when none.
std::size_t CTLD39424(gui::Kit& kit, const SegmentArray& a, const std::function<void()>& viewData);

// The list lines of the two selection dialogs.
std::vector<std::string> interchangeLines(const SegmentArray& a);
std::vector<std::string> setLines(const SegmentArray& a);

}  // namespace zq::x12in::ui
