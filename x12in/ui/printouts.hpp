// The X12 viewers' print-outs and the report writer.
//
// Every print-out asks the kit for the current printer and lays its text on
// a character grid of the page: portrait 66 rows of 80 columns, landscape 92
// rows of 120 columns, "Courier New" sized to the cell. A printer that
// reports no resolution prints nothing.
//
// "Send to:" (CTL394PRTR) lets the user print, write the text to a file or
// put it on the clipboard; only the printed version carries page headers.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; class Printer; }

namespace zq::forms { class PdfDocument; }
namespace zq::x12in {
class SegmentArray;
class Fields835;
struct SetView;
}

namespace zq::x12in::ui {

// ---- "Send to:": 'A' printer, 'B' file, 'C' clipboard, 'Z' cancel.
char CTL394PRTR(platform::gui::Kit& kit);

// ---- the segment dump
struct DumpLine {
    std::string text;                  // the numbered line
    bool endsSegment = false;          // the line ends a segment (a rule follows on paper)
    std::vector<std::string> notes;    // its segment and element error lines
};
// The numbered lines of `data` (CR, unless it is the terminator, and LF
// skipped; a line ends at the terminator, which stays on it, or after 81
// characters): the first three as "    > ", then "1> ", "2> " ... The
// error notes of segment n of `model` (may be null) mark the first line of
// the n-th segment of `data` with a "*" each and follow it.
std::vector<DumpLine> dumpLines(std::string_view data, char terminator, const SegmentArray* model);
// CTL394PRTA: the 80-column segment dump of the file `a` was loaded from,
// to the destination the user picks. False when nothing was written.
bool CTL394PRTA(platform::Session& s, const SegmentArray& a);

// ---- text lines (CTL394PRTC): `lines` to the chosen destination.
bool CTL394PRTC(platform::Session& s, const std::vector<std::string>& lines, const std::string& title,
                bool landscape, bool header = true);

// ---- 997 data sheet (CTL394PRTE): printed only when `file` exists.
bool CTL394PRTE(platform::Session& s, const std::string& file, const SegmentArray& a);

// ---- 864 report (CTL394PRTG): every text line of the 864, landscape, over
// as many pages as it takes.
std::vector<std::string> lines864(const SegmentArray& a);
bool CTL394PRTG(platform::Session& s, const SegmentArray& a);

// ---- remittance sheets (CTL394PRTJ): one section per claim; kind 0 "EOB"
// (landscape), 1 "Remittance Data Sheet" (portrait). `only` > 0 prints that
// claim alone.
bool CTL394PRTJ(platform::Session& s, const Fields835& f, int kind, int only = 0);

// ---- the report writer
enum class ReportFormat { Text = 1, Html = 2, Rtf = 3, Pdf = 4 };

// The whole report around the view's text (already in the format's own
// escaped form): text, HTML or RTF. `date` is YYYY/MM/DD.
std::string reportDocument(ReportFormat f, const std::string& viewText, const std::string& date,
                           const std::string& time);

// Programs for each kind of report, in order of preference (settings);
// the desktop's handler when none of them starts.
struct ReportPrograms {
    std::vector<std::string> textEditors, browsers, wordProcessors, pdfReaders;
};

// CTL394RPTB: opens a written report (kind 1 text ... 4 PDF).
void CTL394RPTB(platform::Session& s, const std::string& file, int kind, const ReportPrograms& programs);

// CTL394RPTA: writes the report of a view. `format` is the user's choice
// (nothing: cancelled); `view` returns the view's text in a batch mode
// (100 text, 101 HTML, 102 RTF, 103 PDF: the view writes into `pdf`).
// Returns "Format File <file> Complete" (text: with CR LF), or "" when
// nothing was written.
struct ReportView {
    std::function<std::string(int mode, forms::PdfDocument* pdf)> text;
    std::string folder;                // where the file dialog starts
};
std::string CTL394RPTA(platform::Session& s, std::optional<ReportFormat> format, const ReportView& view,
                       const ReportPrograms& programs, int mode = 2);

// The viewers' "Format": "Select Format" (mode 1), then the report writer
// over `viewer` called on the same selection in the chosen batch mode; the
// programs are the viewer call's. "" when nothing was written.
std::string formatReport(SetView& sv, const std::function<std::string(SetView&)>& viewer);

}  // namespace zq::x12in::ui
