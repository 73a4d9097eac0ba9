/*
 * Sends X12 data and reports to a print preview, a file or the clipboard, and writes viewer
 * reports as text, HTML, RTF or PDF. The print functions share a pattern: turn the data into
 * lines, open a Sheet, start a page, count lines and begin another page at the limit, then finish.
 * A Sheet maps rows and columns to printer units and must pass ok() before use. For reports,
 * formatReport wraps the viewer in a callback, CTL394RPTA picks the file and calls it for the
 * content, and CTL394RPTB opens the result.
 */
#include "x12in/ui/printouts.hpp"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "forms/pdf/writer.hpp"
#include "forms/ui/cms837_screens.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/launch.hpp"
#include "platform/gui/printer.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "x12in/acks.hpp"
#include "x12in/fields835.hpp"
#include "x12in/list835.hpp"
#include "x12in/segments.hpp"
#include "x12in/viewer.hpp"

namespace zq::x12in::ui {

namespace fs = std::filesystem;
namespace gui = platform::gui;

namespace {

std::tm localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// strftime leaves the buffer unspecified when the result does not fit in it; the two formats used
// below need only 10 and 8 characters.
std::string formatNow(const char* fmt) {
    const std::tm tm = localNow();
    char buf[32];
    std::strftime(buf, sizeof buf, fmt, &tm);
    return buf;
}

std::string printDate() { return formatNow("%m/%d/%Y"); }
std::string printTime() { return formatNow("%H:%M:%S"); }

// Right-aligns to three places, so 7 gets two spaces in front; a number above 999 keeps its full
// width.
std::string pad3(int n) {
    std::string t = std::to_string(n);
    while (t.size() < 3) t.insert(t.begin(), ' ');
    return t;
}

std::string joinCrLf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// A page of character cells on the current printer.
class Sheet {
public:
    // Leaves p_ null when the printer reports no resolution or the job cannot start, and ok() is
    // then false. Cell sizes are whole printer units: at 600 dpi the height is 6600 and the width
    // 4800, so a portrait cell is 100 high and 60 wide, a landscape cell 71 high and 40 wide.
    Sheet(gui::Kit& kit, const std::string& job, bool landscape) : landscape_(landscape) {
        const gui::PrinterInfo info = kit.printerInfo();
        height_ = info.dpiY * 11;
        width_ = info.dpiX * 8;
        if (height_ <= 0 || width_ <= 0) return;
        row_ = height_ / (landscape ? 92 : 66);
        col_ = width_ / (landscape ? 120 : 80);
        p_ = kit.startPrint({.title = job, .preview = true, .landscape = landscape});
        if (!p_) return;
        gui::PrintFont font;
        font.face = "Courier New";
        font.height = height_ / (landscape ? 90 : 60);
        font.width = width_ / (landscape ? 120 : 80);
        p_->setFont(font);
    }
    bool ok() const { return p_ != nullptr; }
    bool landscape() const { return landscape_; }
    // Takes the row first, while the printer's text call takes the horizontal position first, so
    // the two change places here.
    void at(int row, int col, std::string_view text) { p_->text(col * col_, row * row_, text); }
    // Closes the page in progress before starting the next, so callers do not end pages
    // themselves. It must run before header(), which prints the page number raised here.
    void newPage() {
        if (open_) p_->endPage();
        p_->startPage();
        open_ = true;
        ++page_;
    }
    int page() const { return page_; }
    // Ends the last page before the job; the result of end() becomes the result of the print
    // functions.
    bool finish() {
        if (open_) p_->endPage();
        open_ = false;
        return p_->end();
    }
    // The page header: the title at row 2, page, time and date on the
    // right and a rule; returns the first row of the text.
    int header(const std::string& title) {
        // A landscape column is 1/15 inch, so the 11 inch side holds about 165 columns and the
        // rule of 148 fits.
        const int c = landscape_ ? 132 : 52;
        const int rule = landscape_ ? 148 : 80;
        at(2, 2, title);
        at(1, landscape_ ? 138 : 52, "      Page :" + pad3(page_));
        at(2, c, "Print Time : " + printTime());
        at(3, c, "Print Date : " + printDate());
        at(4, 0, std::string(std::size_t(rule), '='));
        return 6;
    }

private:
    std::unique_ptr<gui::Printer> p_;
    bool landscape_ = false;
    bool open_ = false;
    int page_ = 0;
    int height_ = 0, width_ = 0, row_ = 0, col_ = 0;
};

// Writes `text` to the file the user picks (default `name`); false when
// cancelled or the file cannot be written (with a box).
bool toFile(platform::Session& s, const std::string& text, const std::string& name, const std::string& title,
            const std::string& folder) {
    const auto picked = s.kit->pickFile({.title = title, .mask = "*.*", .folder = folder, .name = name, .save = true});
    if (!picked || picked->empty()) return false;
    try {
        platform::writeFileAtomic(*picked, text);
    } catch (const std::exception& e) {
        s.messages().alert({"The file " + *picked + " cannot be written: " + e.what()});
        return false;
    }
    return true;
}

std::string folderOf(const std::string& file) {
    const fs::path p(file);
    return p.has_parent_path() ? p.parent_path().string() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// "Send to:"

char CTL394PRTR(gui::Kit& kit) {
    // Preset to the cancel letter, so closing the box without pressing a button gives the same
    // answer as Cancel.
    char answer = 'Z';
    gui::Dialog dlg(kit, "Send to:", 100, 100, 190, 470);
    dlg.button(25, 10, "Printer", [&] { answer = 'A'; dlg.end(1); }, {.width = 80});
    dlg.button(25, 100, "File", [&] { answer = 'B'; dlg.end(1); }, {.width = 80});
    dlg.button(25, 190, "Clipboard", [&] { answer = 'C'; dlg.end(1); }, {.width = 80});
    dlg.button(25, 280, "Cancel", [&] { answer = 'Z'; dlg.end(0); }, {.width = 80});
    dlg.run();
    return answer;
}

// ---------------------------------------------------------------------------
// The segment dump

std::vector<DumpLine> dumpLines(std::string_view data, char terminator, const SegmentArray* model) {
    // A line ends at the terminator, or after 81 characters when a segment runs longer, so a 106
    // character ISA becomes lines of 81 and 25. The text comes from data alone; the model only
    // supplies error notes, and its n-th entry must be the n-th segment of the data for the notes
    // to land on the right line.
    std::vector<DumpLine> out;
    std::string line;
    int number = 0;
    std::size_t segment = 0;          // the model entry of the segment being read
    bool segmentStart = true;         // the next line starts a segment
    auto flush = [&](bool endsSegment) {
        ++number;
        // The first three lines carry no number and the fourth is 1, so after a two-line ISA and a
        // one-line GS the next segment gets 1. Lines are counted, not segments: a segment cut in
        // two uses two numbers.
        std::string text = number <= 3 ? "    > " : std::to_string(number - 3) + "> ";
        std::string segNote, elemNote;
        // A segment's notes go with its first line (an ISA takes two).
        if (model && segmentStart && segment < model->size()) {
            const auto& sn = model->segmentNotes(segment);
            const auto& en = model->elementNotes(segment);
            if (!sn.empty()) segNote = sn.front();
            if (!en.empty()) elemNote = en.front();
        }
        // One star for each kind of note, so a segment with both kinds starts with "**".
        if (!segNote.empty()) text = "*" + text;
        if (!elemNote.empty()) text = "*" + text;
        DumpLine d{text + line, endsSegment, {}};
        if (!segNote.empty()) d.notes.push_back(std::string(10, ' ') + "- Segment Error : " + segNote);
        if (!elemNote.empty()) d.notes.push_back(std::string(15, ' ') + "- Element Error : " + elemNote);
        out.push_back(std::move(d));
        // After a cut in mid-segment the next line is a continuation: it gets no notes, and the
        // model index stays where it is.
        segmentStart = endsSegment;
        if (endsSegment) ++segment;
        line.clear();
    };
    for (char c : data) {
        // Line breaks in the data are dropped, unless that character is itself the terminator.
        if ((c == '\r' && terminator != '\r') || (c == '\n' && terminator != '\n')) continue;
        line += c;
        // The terminator is tested first, so a segment of exactly 81 characters counts as ended.
        // The other way round it would be flushed as unfinished, and later notes would slip by one
        // segment.
        if (c == terminator) flush(true);
        else if (line.size() >= 81) flush(false);
    }
    // Text after the last terminator becomes a line that does not end a segment, so no dashed rule
    // is printed below it.
    if (!line.empty()) flush(false);
    return out;
}

bool CTL394PRTA(platform::Session& s, const SegmentArray& a) {
    if (!s.kit) return false;
    gui::Kit& kit = *s.kit;
    const char to = CTL394PRTR(kit);
    if (to == 'Z') return false;
    std::string data;
    try {
        // The file is read again because the dump shows its raw text; the array gives the
        // terminator and the notes.
        data = platform::readFile(s.resolve(a.fileName()));
    } catch (const std::exception& e) {
        s.messages().alert({"The file " + a.fileName() + " cannot be read: " + e.what()});
        return false;
    }
    const std::vector<DumpLine> lines = dumpLines(data, a.separators().terminator, &a);
    if (to == 'B' || to == 'C') {
        std::vector<std::string> texts;
        texts.reserve(lines.size());
        // File and clipboard get the lines and notes alone, without the page headers and dashed
        // rules of the print.
        for (const DumpLine& l : lines) {
            texts.push_back(l.text);
            texts.insert(texts.end(), l.notes.begin(), l.notes.end());
        }
        if (to == 'C') {
            kit.setClipboardText(joinCrLf(texts));
            return true;
        }
        return toFile(s, joinCrLf(texts), "x12data.txt", "Destination File", folderOf(a.fileName()));
    }
    kit.setStatusText("Printing X12 File ....");
    Sheet sheet(kit, "Preview X12 File.", false);
    if (!sheet.ok()) return false;
    const std::string title = "ANSI X12 837 File Printing (80 column segment dump)";
    int row = 0, used = 0;
    auto startPage = [&] {
        sheet.newPage();
        sheet.at(2, 2, title);
        sheet.at(4, 2, "  File : " + a.fileName());
        sheet.at(1, 52, "      Page :" + pad3(sheet.page()));
        sheet.at(2, 52, "Print Time : " + printTime());
        sheet.at(3, 52, "Print Date : " + printDate());
        sheet.at(5, 0, std::string(80, '='));
        row = 7;
        used = 0;
    };
    auto put = [&](const std::string& t) {
        if (used >= 50) {
            sheet.at(55, 0, std::string(80, '='));
            sheet.at(56, 50, "Continued on next page.");
            startPage();
        }
        sheet.at(row++, 0, t);
        ++used;
    };
    startPage();
    for (const DumpLine& l : lines) {
        put(l.text);
        for (const std::string& n : l.notes) put(n);
        // The rule goes through put() as well, so it counts as one of the lines of the page.
        if (l.endsSegment) put(std::string(80, '-'));
    }
    sheet.at(55, 0, std::string(80, '='));
    sheet.at(56, 50, "End of X12 File Printing.");
    return sheet.finish();
}

// ---------------------------------------------------------------------------
// Text lines

namespace {

// Text begins at row 6 below a header, or at row 1 without one; the lines per page are counted
// apart from the row and are the same either way. The end mark leaves one blank row after the last
// line.
bool printLines(gui::Kit& kit, const std::vector<std::string>& lines, const std::string& title, bool landscape,
                bool header) {
    kit.setStatusText("Printing " + title + " ....");
    Sheet sheet(kit, "Preview " + title + ".", landscape);
    if (!sheet.ok()) return false;
    const int perPage = landscape ? 46 : 56;
    int row = 0, used = 0;
    auto startPage = [&] {
        sheet.newPage();
        row = header ? sheet.header(title) : 1;
        used = 0;
    };
    startPage();
    for (const std::string& l : lines) {
        if (used >= perPage) {
            sheet.at(row + 2, 60, "Continued.");
            startPage();
        }
        sheet.at(row++, 2, l);
        ++used;
    }
    sheet.at(row + 1, 36, "End of " + title + ".");
    return sheet.finish();
}

}  // namespace

bool CTL394PRTC(platform::Session& s, const std::vector<std::string>& lines, const std::string& title,
                bool landscape, bool header) {
    if (!s.kit) return false;
    const char to = CTL394PRTR(*s.kit);
    if (to == 'Z') return false;
    // No lines, or a single empty one, counts as nothing to send and gives the same false as a
    // cancel.
    if (lines.empty() || (lines.size() == 1 && lines[0].empty())) return false;
    if (to == 'C') {
        s.kit->setClipboardText(joinCrLf(lines));
        return true;
    }
    if (to == 'B') return toFile(s, joinCrLf(lines), "x12data.txt", "Destination File", s.cwd().string());
    return printLines(*s.kit, lines, title, landscape, header);
}

// ---------------------------------------------------------------------------
// 997 data sheet

bool CTL394PRTE(platform::Session& s, const std::string& file, const SegmentArray& a) {
    if (!s.kit) return false;
    std::error_code ec;
    // Only the presence of the file is tested here; the sheet is built from the segment array.
    if (file.empty() || !fs::is_regular_file(s.resolve(file), ec)) return false;
    const AckReport r = ackReport(a);
    gui::Kit& kit = *s.kit;
    kit.setStatusText("Printing X12 997 Data Sheet ....");
    Sheet sheet(kit, "Preview X12 997 Data Sheet.", false);
    if (!sheet.ok()) return false;
    int row = 0, used = 0;
    auto startPage = [&] {
        sheet.newPage();
        sheet.at(2, 2, "ANSI X12 997 Acknowledgement Data Sheet");
        sheet.at(1, 52, "      Page :" + pad3(sheet.page()));
        sheet.at(2, 52, "Print Time : " + printTime());
        sheet.at(3, 52, "Print Date : " + printDate());
        sheet.at(4, 2, "Total Error Count = " + std::to_string(r.count));
        row = 6;
        // The summary is repeated on each page, so the first error row depends on its length: five
        // lines take rows 6 to 10, the rule row 11, row 12 stays blank and the errors begin at row
        // 13.
        for (const std::string& l : r.summary) sheet.at(row++, 2, l);
        sheet.at(row++, 0, std::string(80, '='));
        ++row;
        used = 0;
    };
    startPage();
    for (const std::string& l : r.errors) {
        if (used >= 40) {
            sheet.at(59, 36, "Continued.");
            startPage();
        }
        sheet.at(row++, 2, l);
        ++used;
    }
    sheet.at(row + 1, 20, "End of 997 Acknowledgement Data Sheet.");
    return sheet.finish();
}

// ---------------------------------------------------------------------------
// 864 report

std::vector<std::string> lines864(const SegmentArray& a) {
    std::vector<std::string> out;
    // Takes element 1 of each MSG segment in file order; other segments are passed over, and
    // without any MSG the list is empty.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a.is(i, "MSG")) out.emplace_back(a.element(i, 1));
    return out;
}

bool CTL394PRTG(platform::Session& s, const SegmentArray& a) {
    if (!s.kit) return false;
    gui::Kit& kit = *s.kit;
    // No destination is asked, so this report goes straight to the print preview. An empty list
    // still prints one page with the closing line.
    const std::vector<std::string> lines = lines864(a);
    kit.setStatusText("Printing X12 864 Report ....");
    Sheet sheet(kit, "Preview X12 864 Report", true);
    if (!sheet.ok()) return false;
    // 45 lines a page; every page but the last says it goes on.
    constexpr int kPerPage = 45;
    sheet.newPage();
    int row = 1, used = 0;
    for (const std::string& l : lines) {
        if (used >= kPerPage) {
            // Text fills rows 1 to 45, so a footer at row 47 stays clear of a full page.
            sheet.at(47, 2, "Continued.");
            sheet.newPage();
            row = 1;
            used = 0;
        }
        sheet.at(row++, 2, l);
        ++used;
    }
    sheet.at(47, 2, "End of 864 Report." + std::string(5, ' ') + "File:" + a.fileName() + std::string(5, ' ') +
                        "Printed:" + printDate() + " " + printTime());
    return sheet.finish();
}

// ---------------------------------------------------------------------------
// Remittance sheets

bool CTL394PRTJ(platform::Session& s, const Fields835& f, int kind, int only) {
    if (!s.kit) return false;
    const int claims = f.claimCount();
    if (claims <= 0) return false;
    const bool eob = kind == 0;
    const std::string title = eob ? "EOB" : "Remittance Data Sheet";
    gui::Kit& kit = *s.kit;
    kit.setStatusText("Printing " + title + " ....");
    Sheet sheet(kit, "Preview " + title + ".", eob);
    if (!sheet.ok()) return false;
    const int perPage = eob ? 46 : 53;
    for (int item = 1; item <= claims; ++item) {
        // Items count from 1; zero or a negative value prints all the claims.
        if (only > 0 && item != only) continue;
        std::vector<std::string> lines = eob ? CTL39407Y(f, item) : CTL39407E(f, item, 1);
        // Each claim starts on a page of its own, while the page number runs on through the whole
        // job.
        sheet.newPage();
        int row = sheet.header(title), used = 0;
        for (const std::string& l : lines) {
            // The 53 lines of a data sheet page run from row 6 to row 58, just above the note at
            // row 59; an EOB page stops at row 51.
            if (used >= perPage) {
                sheet.at(59, 36, "Continued.");
                sheet.newPage();
                row = sheet.header(title);
                used = 0;
            }
            sheet.at(row++, 2, l);
            ++used;
        }
        sheet.at(row + 1, 36, "End of " + title + ".");
    }
    return sheet.finish();
}

// ---------------------------------------------------------------------------
// The report writer

std::string reportDocument(ReportFormat f, const std::string& viewText, const std::string& date,
                           const std::string& time) {
    const std::string rule(60, '-');
    std::string out;
    switch (f) {
        case ReportFormat::Text:
            out = "X12 Report\r\n" + rule + "\r\n\r\n" + viewText + "\r\n" + rule + "\r\n" + "Generated - Date:" +
                  date + " Time:" + time + "\r\n" + rule + "\r\n";
            break;
        case ReportFormat::Html:
            out = "<HTML>\r\n<HEAD>\r\n<TITLE>X12 Report</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=\"ffffff\">\r\n<PRE>\r\n" +
                  viewText + "\r\n</PRE><HR>\r\nGenerated - Date:" + date + "\r\n Time:" + time +
                  "<BR>\r\n<HR>\r\n</BODY>\r\n</HTML>\r\n";
            break;
        case ReportFormat::Rtf:
            out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Tms Rmn;}{\\f20\\froman emperorPS;}"
                  "{Fsl240\\f5\\fmodern elite;}}\r\n\\par X12 Report \\par\r\n\\par\r\n" +
                  viewText + "\r\n\\par\r\nGenerated - Date:" + date + "\r\n Time:" + time +
                  "\r\n\\par\r\n\\par\r\n}\r\n";
            break;
        // Stays empty because CTL394RPTA has the PDF drawn straight into its file and does not
        // call this function for it.
        case ReportFormat::Pdf: break;
    }
    return out;
}

void CTL394RPTB(platform::Session& s, const std::string& file, int kind, const ReportPrograms& programs) {
    // The number is that of the report format, 1 for text to 4 for PDF, as CTL394RPTA passes it;
    // any other number opens nothing.
    const std::vector<std::string>* list = nullptr;
    switch (kind) {
        case 1: list = &programs.textEditors; break;
        case 2: list = &programs.browsers; break;
        case 3: list = &programs.wordProcessors; break;
        case 4: list = &programs.pdfReaders; break;
        default: return;
    }
    const gui::LaunchResult r = gui::openDocument(file, *list);
    // The report exists even if no program starts, so the message only says that it is ready.
    if (!r.started) s.messages().alert({file + " is Ready."});
}

std::string CTL394RPTA(platform::Session& s, std::optional<ReportFormat> format, const ReportView& view,
                       const ReportPrograms& programs, int mode) {
    // The view callback runs with modes 100 to 103, so a viewer that gets here while drawing a
    // report receives an empty result instead of a second file dialog.
    if (mode >= 100 || !format || !s.kit || !view.text) return {};
    gui::Kit& kit = *s.kit;
    // Slot 0 is empty because the format numbers start at 1; both tables must follow the order of
    // the enumerators.
    static const char* titles[] = {"", "Formatting to Text", "Formatting to HTML", "Formatting to RTF",
                                   "Formatting to PDF"};
    static const char* names[] = {"", "format.txt", "format.htm", "format.rtf", "format.pdf"};
    const int k = static_cast<int>(*format);
    const auto picked = kit.pickFile({.title = titles[k], .mask = "*.*", .folder = view.folder, .name = names[k],
                                      .save = true});
    if (!picked || picked->empty()) return {};
    const std::string file = *picked;
    kit.setStatusText("Formatting File - Please Wait..");
    // Date and time come from one reading of the clock, so they cannot fall on different sides of
    // midnight.
    const std::tm tm = localNow();
    char d[16], t[16];
    std::strftime(d, sizeof d, "%Y/%m/%d", &tm);
    std::strftime(t, sizeof t, "%H:%M:%S", &tm);
    try {
        if (*format == ReportFormat::Pdf) {
            // written beside the target and moved over it once complete
            const fs::path target(file);
            // Kept in the target's folder so that the rename does not cross file systems; a
            // failure while drawing leaves an earlier report in place.
            const fs::path temp = target.string() + ".part";
            try {
                forms::PdfDocument pdf;
                pdf.open(temp, 200, true);
                view.text(103, &pdf);
                pdf.close();
            } catch (...) {
                std::error_code ec;
                // The error code overload keeps a failed removal from throwing, so the original
                // exception is the one that reaches the outer handler and its message.
                fs::remove(temp, ec);
                throw;
            }
            fs::rename(temp, target);
        } else {
            // The mode is 99 plus the format number: 100 for text, 101 for HTML and 102 for RTF,
            // next to the 103 used for PDF above.
            const std::string body = view.text(99 + k, nullptr);
            platform::writeFileAtomic(file, reportDocument(*format, body, d, t));
        }
    } catch (const std::exception& e) {
        kit.setStatusText("");
        s.messages().alert({"The report " + file + " cannot be written: " + e.what()});
        return {};
    }
    CTL394RPTB(s, file, k, programs);
    kit.setStatusText("");
    return "Format File " + file + " Complete" + std::string(k == 1 ? "\r\n" : "");
}

std::string formatReport(SetView& sv, const std::function<std::string(SetView&)>& viewer) {
    const std::string letter = forms::ui::CTLD39417(sv.s, 1, sv.s.programDir());
    std::optional<ReportFormat> format;
    if (letter == "A") format = ReportFormat::Text;
    else if (letter == "B") format = ReportFormat::Html;
    else if (letter == "C") format = ReportFormat::Rtf;
    else if (letter == "D") format = ReportFormat::Pdf;
    // A letter outside A to D ends the call here with an empty result and no file.
    if (!format) return {};
    ReportView view;
    view.folder = sv.call.folder.empty() ? sv.s.cwd().string() : sv.call.folder;
    // Holds sv and viewer by reference, which works because CTL394RPTA calls it before this
    // function returns; it must not be stored for later use.
    view.text = [&sv, &viewer](int mode, forms::PdfDocument* pdf) {
        ViewerCall call = sv.call;
        // Set on the copy, so only this run draws into the PDF document and sv.call keeps its own
        // value.
        call.pdf = pdf;
        // Repeats the caller's view with the report mode and the copied call. The values are
        // matched by position, so they must follow the member order of SetView.
        SetView batch{sv.s, call, sv.segments, sv.index, sv.settings, sv.checks, sv.params, mode, sv.version, sv.rawView};
        return viewer(batch);
    };
    const ReportPrograms programs{sv.call.textEditors, sv.call.browsers, sv.call.wordProcessors, sv.call.pdfReaders};
    return CTL394RPTA(sv.s, format, view, programs, sv.mode);
}

}  // namespace zq::x12in::ui
