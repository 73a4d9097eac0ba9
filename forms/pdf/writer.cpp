/*
 * Builds a PDF 1.3 file page by page into a temporary file that replaces the target when the
 * document closes. Drawing calls convert rows, millimetres or points to page coordinates and
 * append operators to the content of the open page; closing the page numbers and writes its
 * objects together with fonts and images not yet written. Closing the document adds the page tree,
 * outlines and cross-reference table. While header editing is on, most drawing calls are stored as
 * header items instead, and these are replayed on each new page and set the body margins. The free
 * functions at the end forward to the document object.
 */
#include "forms/pdf/writer.hpp"
#include "platform/paths.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "platform/text.hpp"

#ifndef ZQ_PDF_FONTS_DAT
#define ZQ_PDF_FONTS_DAT ""
#endif

namespace zq::forms {

// Turns a platform read error into PdfError and puts `what` into the message, so callers have one
// error type to handle.
std::string readPdfInput(const fs::path& file, std::string_view what) {
    try {
        return platform::readFile(file);
    } catch (const platform::Error& e) {
        throw PdfError("cannot read " + std::string(what) + ": " + e.what());
    }
}

namespace {

// A PDF point is 1/72 inch, so 10 mm is about 28.35 points.
constexpr double kMmToPt = 72.0 / 25.4;
// Output collects in memory up to this size before it is written to the file.
constexpr size_t kFlushAt = 1 << 18;
constexpr int kFamilyBlock = 896;   // 224 characters x 4 styles
// A width takes two bytes, so a family fills 1792 bytes and the three families need at least 5376.
constexpr size_t kFamilyBytes = kFamilyBlock * 2;

// Indexed by font number minus 1. Font numbers run from 1 to 12 in groups of four per family, in
// the style order normal, bold, italic, bold italic; the arithmetic on font_ and the layout of the
// width table depend on this order.
const char* const kFontNames[12] = {
    "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
    "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
};
const char* const kFamilies[3] = {"Times", "Helvetica", "Courier"};

// The order of the table matters, because setPageSize takes the first entry that begins with the
// given name: "JPOST" must come before "JPOSTD", and an empty name selects the first entry,
// LETTER.
struct PageSize { const char* name; double width, height; };
// Width x height in inches, portrait.
const PageSize kPageSizes[] = {
    {"LETTER", 8.5, 11},      {"LEGAL", 8.5, 14},     {"LEDGER", 11, 17},
    {"EXECUTIVE", 7.25, 10.5}, {"A4", 8.27, 11.69},   {"A3", 11.69, 16.54},
    {"JIS B4", 10.12, 14.33}, {"JIS B5", 7.16, 10.12}, {"JPOST", 3.94, 5.83},
    {"JPOSTD", 5.83, 7.87},   {"COM10", 4.12, 9.5},   {"MONARCH", 3.87, 7.5},
    {"C5", 6.38, 9.01},       {"DL", 4.33, 8.66},     {"B5", 6.93, 9.84},
};

const int kLinesPerInch[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 48};

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

using platform::trimmed;

// Writes a number with two decimals and no exponent, since PDF number syntax has none. Values that
// would round to zero are set to 0.0 first, so -0.004 comes out as "0.00" and not "-0.00". NaN and
// infinity also become zero.
void appendFixed(std::string& out, double v) {
    if (!std::isfinite(v) || std::fabs(v) < 0.005) v = 0.0;
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    out.append(buf, res.ptr);
}

void appendInt(std::string& out, long long v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

// A code WinAnsiEncoding prints a glyph for.
bool isWinAnsi(unsigned char c) {
    // The listed codes above 127 have no character in the Windows code page 1252, and 127 is a
    // control code. Codes below 32 are refused too, which glyphWidth relies on when it subtracts
    // 32.
    return c >= 32 && c != 127 && c != 129 && c != 141 && c != 143 && c != 144 && c != 157;
}

// A text with its marks split off: the characters to print, and how to print them.
struct Marked {
    std::string text;
    bool reverse = false;
    bool underline = false;
    bool colour = false;
    unsigned char rgb[3] = {0, 0, 0};
};

// Splits the marks off a text and replaces the bytes WinAnsi lacks by "?".
Marked parseMarks(std::string_view in) {
    Marked m;
    m.text.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // A colour mark is one byte followed by three raw bytes for red, green and blue. It may
        // stand anywhere in the text, and the last one wins. With fewer than three bytes after it,
        // the mark byte stays in the text like a character.
        if (in[i] == kPdfColour && i + 3 < in.size()) {
            m.colour = true;
            for (int k = 0; k < 3; ++k) m.rgb[k] = static_cast<unsigned char>(in[i + 1 + k]);
            i += 3;
            continue;
        }
        m.text.push_back(in[i]);
    }
    // Reverse and underline marks count only at the end of the text and may be stacked in either
    // order. This runs after the colour marks are gone, because the raw colour bytes could equal a
    // mark byte and a colour may follow a mark.
    while (!m.text.empty() && (m.text.back() == kPdfReverse || m.text.back() == kPdfUnderline)) {
        (m.text.back() == kPdfReverse ? m.reverse : m.underline) = true;
        m.text.pop_back();
    }
    // Replacing comes last, since it would turn control bytes that serve as marks into question
    // marks.
    for (char& c : m.text)
        if (!isWinAnsi(static_cast<unsigned char>(c))) c = '?';
    return m;
}

// A PDF literal string body: "\", "(" and ")" each get a backslash, in one
// pass so that no escape is escaped again.
void appendEscaped(std::string& out, std::string_view s) {
    for (char c : s) {
        if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
}

// Makes a string body for places that have no text styling, such as outline titles: the marks are
// read and dropped.
std::string pdfText(std::string_view s) {
    Marked m = parseMarks(s);
    std::string out;
    appendEscaped(out, m.text);
    return out;
}

// Replaces the first tag in the text only. On page 7, "Page: #pagenumber#" becomes "Page: 7".
void replacePageNumber(std::string& s, int page) {
    static constexpr std::string_view kTag = "#pagenumber#";
    size_t at = s.find(kTag);
    if (at != std::string::npos) s.replace(at, kTag.size(), std::to_string(page));
}

// Header arguments may come from a file, so a missing argument or one of another type gives the
// default instead of an error.
std::string argStr(const std::vector<PdfValue>& a, size_t i, std::string_view def = {}) {
    return i < a.size() && a[i].type == 'C' ? a[i].text : std::string(def);
}
double argNum(const std::vector<PdfValue>& a, size_t i, double def = 0) {
    return i < a.size() && a[i].type == 'N' ? a[i].number : def;
}

// Only the first letter counts, in either case, so "mm" and "M" are the same. An empty unit means
// rows and columns; callers treat letters they do not know as points.
char unitCode(std::string_view unit) {
    if (unit.empty()) return 'R';
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0])));
    return c;
}

// When there is no complete colour mark, rgb is left untouched. box1 relies on this to keep its
// default colours.
bool parseColour(std::string_view mark, double rgb[3]) {
    size_t at = mark.find(kPdfColour);
    if (at == std::string_view::npos || at + 3 >= mark.size()) return false;
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<unsigned char>(mark[at + 1 + k]) / 255.0;
    return true;
}

void appendRgb(std::string& out, const double rgb[3]) {
    for (int k = 0; k < 3; ++k) {
        appendFixed(out, rgb[k]);
        out.push_back(' ');
    }
}

// Follows the Linux link to the running executable. If that fails, the empty path tells loadWidths
// to leave this place out.
fs::path programDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

PdfDocument::PdfDocument() = default;

// A document destroyed while still open is abandoned: its temporary file is removed and the target
// is left as it was.
PdfDocument::~PdfDocument() {
    if (file_) {
        std::fclose(file_);
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

// Drops an unfinished file and brings the object back to its starting state. Both open and close
// use it, so page setup and header items made before open are lost and have to be set again after
// it.
void PdfDocument::reset() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        std::error_code ec;
        fs::remove(temp_, ec);
    }
    // Everything back to the state before PDFOPEN; the fonts.dat setting and
    // the width table read from it stay.
    target_.clear();
    temp_.clear();
    // Swapping with an empty string gives back the memory of the buffer, which clear would
    // normally keep.
    std::string().swap(out_);
    position_ = 0;
    font_ = 1;
    fontSize_ = 10;
    lpi_ = 6;
    pageSizeName_ = "LETTER";
    orientation_ = 'P';
    pageWidth_ = 612;
    pageHeight_ = 792;
    columns_ = 200;
    topMargin_ = 1;
    leftMarginMm_ = 10;
    lastRow_ = 65;
    marginsChanged_ = true;
    pageCount_ = 0;
    pageOpen_ = false;
    currentRow_ = 0;
    lastFontWritten_ = 0;
    lastSizeWritten_ = 0;
    content_.clear();
    pageFonts_.clear();
    pageImages_.clear();
    // Object 1 is reserved for the page tree. The first page therefore takes objects 2 to 5, and
    // fonts and images are numbered from 6.
    lastObject_ = 1;
    nextFree_ = lastObject_ + 5;
    pageObjects_.clear();
    offsets_.clear();
    fonts_.clear();
    images_.clear();
    outlines_.clear();
    headers_.clear();
    headerCounters_.clear();
    headerEditing_ = false;
    replaying_ = false;
}

void PdfDocument::requireOpen() const {
    if (!file_) throw PdfError("PDF writer: no document is open");
}

// Finds and reads the glyph widths. An explicit fontsDat setting is the sole place tried; without
// it the folder of the program comes first and then the path set at build time. The places tried
// are kept for the error message.
void PdfDocument::loadWidths() {
    std::vector<fs::path> tried;
    fs::path found;
    if (!fontsDat.empty()) {
        tried.push_back(fontsDat);
        if (fs::is_regular_file(fontsDat)) found = fontsDat;
    } else {
        fs::path dir = programDir();
        if (!dir.empty()) tried.push_back(dir / "fonts.dat");
        if (std::strlen(ZQ_PDF_FONTS_DAT) > 0) tried.push_back(ZQ_PDF_FONTS_DAT);
        for (const auto& p : tried)
            if (fs::is_regular_file(p)) { found = p; break; }
    }
    if (found.empty()) {
        std::string where;
        for (const auto& p : tried) where += (where.empty() ? "" : ", ") + p.string();
        throw PdfError("fonts.dat not found (looked for " + (where.empty() ? std::string("nothing") : where) +
                       "): the PDF writer needs this glyph width table, made at build time "
                       "from the standard font metrics");
    }
    const std::string bytes = readPdfInput(found, "the glyph width table");
    // The table must hold at least the three families and consist of whole family blocks, because
    // glyphWidth finds its entries by position alone.
    if (bytes.size() < 3 * kFamilyBytes || bytes.size() % kFamilyBytes != 0)
        throw PdfError(found.string() + ": damaged glyph width table (" + std::to_string(bytes.size()) +
                       " bytes; expected a multiple of 1792, at least 5376)");
    std::vector<int16_t> w(bytes.size() / 2);
    // The widths are 16-bit numbers with the low byte first. The bytes are made unsigned before
    // they are joined, otherwise a low byte above 127 would spill its sign into the high byte.
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    widths_ = std::move(w);
}

// Starts a document. The width table is loaded before a file is created, so a missing table leaves
// nothing on disk. A second open without close is refused, because reset would throw the
// unfinished document away.
void PdfDocument::open(const fs::path& file, int columnsAcross, bool /*flag*/) {
    if (file_) throw PdfError("PDF writer: a document is already open (" + target_.string() + ")");
    reset();
    loadWidths();
    columns_ = columnsAcross > 0 ? columnsAcross : 200;

    if (file.empty() || !file.has_filename()) throw PdfError("PDF writer: no file name given");
    std::error_code ec;
    if (fs::is_directory(file, ec)) throw PdfError("cannot create " + file.string() + ": it is a folder");
    fs::path dir = file.parent_path();
    // The temporary file lies in the folder of the target, so the final rename stays within one
    // file system and can replace the target in one step.
    std::string tmpl = ((dir.empty() ? fs::path(".") : dir) / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw PdfError("cannot create " + file.string() + ": " + std::strerror(errno));
    // mkstemp creates the file for its owner alone. The usual permissions are restored from the
    // process mask, which can only be read by setting it: a mask of 022 gives mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw PdfError("cannot create " + file.string() + ": " + std::strerror(err));
    }
    target_ = file;
    temp_ = tmpl;
    // Entries 0 and 1 exist from the start. Entry 1, the page tree, is filled in by close; an
    // offset of 0 marks an object not yet written.
    offsets_.assign(2, 0);
    emit("%PDF-1.3\r\n");
}

// position_ counts the bytes handed over, not those already in the file, so object offsets are
// right whatever is still buffered. Output that bypassed emit would shift the cross-reference
// table.
void PdfDocument::emit(std::string_view bytes) {
    out_.append(bytes);
    position_ += bytes.size();
    if (out_.size() >= kFlushAt) flush();
}

void PdfDocument::flush() {
    if (out_.empty()) return;
    if (std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size())
        throw PdfError("cannot write " + target_.string() + ": " + std::strerror(errno));
    out_.clear();
}

// Notes the offset before the object's first byte is emitted, as the cross-reference table needs
// it. Objects may be written in any order, so the table grows to fit the number.
void PdfDocument::beginObject(int number) {
    if (static_cast<size_t>(number) >= offsets_.size()) offsets_.resize(number + 1, 0);
    offsets_[number] = position_;
    std::string head;
    appendInt(head, number);
    head += " 0 obj";
    emit(head);
}

// ---------------------------------------------------------------------------
// Page setup

void PdfDocument::applyPageSetup() {
    // The table holds inches, so letter size gives 612 x 792 points, and landscape swaps the two.
    // Margins depend on the page height and are therefore marked for a new calculation.
    double w = 8.5, h = 11;
    for (const auto& ps : kPageSizes)
        if (pageSizeName_ == ps.name) { w = ps.width; h = ps.height; break; }
    if (orientation_ == 'L') std::swap(w, h);
    pageWidth_ = w * 72;
    pageHeight_ = h * 72;
    marginsChanged_ = true;
}

// Accepts the beginning of a name in any case: "exec" selects EXECUTIVE. A name that matches
// nothing gives LETTER.
void PdfDocument::setPageSize(std::string_view name) {
    std::string n = upper(trimmed(name));
    pageSizeName_ = "LETTER";
    for (const auto& ps : kPageSizes) {
        if (std::string_view(ps.name).substr(0, n.size()) == n) {
            pageSizeName_ = ps.name;
            break;
        }
    }
    applyPageSetup();
}

void PdfDocument::setOrientation(std::string_view code) {
    std::string c = upper(trimmed(code));
    orientation_ = (!c.empty() && c[0] == 'L') ? 'L' : 'P';
    applyPageSetup();
}

// A line height outside the list falls back to 6 lines per inch. Margins are counted in rows, so
// they must be worked out again.
void PdfDocument::setLinesPerInch(int lpi) {
    lpi_ = std::find(std::begin(kLinesPerInch), std::end(kLinesPerInch), lpi) != std::end(kLinesPerInch) ? lpi : 6;
    marginsChanged_ = true;
}

// Sets the number of the current page; the next page gets n + 1. With n at 0 or below it just
// reads. This is the printed number, which is separate from the position in pageObjects_.
int PdfDocument::pageNumber(int n) {
    if (n > 0) pageCount_ = n;
    return pageCount_;
}

// ---------------------------------------------------------------------------
// Units

double PdfDocument::mmToX(double mm) const { return mm * kMmToPt; }
// PDF measures y from the bottom edge, while millimetres and rows count from the top, so the value
// is subtracted from the page height.
double PdfDocument::mmToY(double mm) const { return pageHeight_ - mm * kMmToPt; }
double PdfDocument::pointsToMm(double points) const { return points / kMmToPt; }
// The row is taken from the top edge of the page, without the top margin. At 6 lines per inch row
// 6 lies 72 points down, at y = 720 on a letter page.
double PdfDocument::rowToY(double row) const { return pageHeight_ - row * 72.0 / lpi_; }
double PdfDocument::rowToMm(double row) const { return row * 25.4 / lpi_; }
double PdfDocument::mmToRow(double mm) const { return mm * lpi_ / 25.4; }

// Columns divide the width left between two equal margins, less 9 points. On a letter page with
// 200 columns and margins of 10 mm a column is about 2.73 points wide, and column 100 lands at x =
// 301.5.
double PdfDocument::columnToX(double col) const {
    double left = leftMarginMm_ * kMmToPt;
    return left + (col * 100.0 / columns_) * (pageWidth_ - 2 * left - 9) / 100.0;
}

// Converts a position to points from the bottom left corner. In row units a body row goes through
// checkLine, so this call may start a new page; exact rows and header items count from the top
// edge and do not turn the page.
void PdfDocument::toPoints(double row, double col, std::string_view unit, bool exact, double& x, double& y) {
    switch (unitCode(unit)) {
    case 'R':
        if (!exact && !replaying_) row = checkLine(row) + topMargin_;
        x = columnToX(col);
        y = rowToY(row);
        break;
    case 'M':
        x = col * kMmToPt;
        y = pageHeight_ - row * kMmToPt;
        break;
    default:
        x = col;
        y = row;
    }
}

// Keeps a body row on the page. The row excludes the top margin: with a top margin of 1 and a last
// row of 65, row 64 stays, and row 65 starts a new page and comes back as 0. Callers must go on
// with the returned row.
double PdfDocument::checkLine(double row) {
    requireOpen();
    ensurePage();
    if (row + topMargin_ > lastRow_) {
        newPage();
        row = 0;
    }
    currentRow_ = row;
    return row;
}

// Moves down from the current row. When that passes the last row, newPage sets currentRow_ to 0,
// so the result is the first row of the new page.
double PdfDocument::newLine(int n) {
    requireOpen();
    ensurePage();
    currentRow_ += n;
    if (currentRow_ + topMargin_ > lastRow_) newPage();
    return currentRow_;
}

// ---------------------------------------------------------------------------
// Fonts

int PdfDocument::glyphWidth(int font, unsigned char c) const {
    // The table is ordered by family, then character, then style. For "A" (65) in font 6,
    // Helvetica-Bold, the entry is 896 + 33 * 4 + 1 = 1029. Codes without a glyph are measured as
    // the "?" that parseMarks prints for them.
    if (!isWinAnsi(c)) c = '?';
    int family = (font - 1) / 4, style = (font - 1) % 4;
    size_t at = static_cast<size_t>(family) * kFamilyBlock + (c - 32) * 4 + style;
    return at < widths_.size() ? widths_[at] : 0;
}

// Widths are thousandths of the font size: a sum of 5000 at 10 points is 50 points. The table is
// loaded on first use, so text can be measured before a document is open.
double PdfDocument::widthPoints(std::string_view text, int font, double size) {
    if (widths_.empty()) loadWidths();
    long sum = 0;
    for (char c : text) sum += glyphWidth(font, static_cast<unsigned char>(c));
    return sum * size / 1000.0;
}

// The marks are split off first, so they add no width.
double PdfDocument::textWidthMm(std::string_view text) {
    return pointsToMm(widthPoints(parseMarks(text).text, font_, fontSize_));
}

// Positions count from 1, and 0 means the font has not been used in this document.
int PdfDocument::fontPosition(int fontIndex) const {
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].index == fontIndex) return static_cast<int>(i) + 1;
    return 0;
}

// Gives a font its place and reserves its object number on first use. The object itself is written
// by closePage; until then pages can already refer to the number. The position also forms the
// resource name, so entries must keep their order.
int PdfDocument::registerFont(int fontIndex) {
    int pos = fontPosition(fontIndex);
    if (pos) return pos;
    fonts_.push_back({fontIndex, nextFree_++, false});
    return static_cast<int>(fonts_.size());
}

void PdfDocument::selectPageFont(int position) {
    if (std::find(pageFonts_.begin(), pageFonts_.end(), position) == pageFonts_.end())
        pageFonts_.push_back(position);
}

// The one place where the current font changes. It works without an open document, where it merely
// remembers the choice for measuring. A size of 0 or less keeps the current size.
void PdfDocument::applyFont(int fontIndex, double size) {
    font_ = std::clamp(fontIndex, 1, 12);
    if (size > 0) fontSize_ = size;
    if (file_) {
        int pos = registerFont(font_);
        if (pageOpen_) selectPageFont(pos);
    }
}

// Selects a font, or stores the choice as a header item while a header is being edited. During a
// replay the item has to take effect, which is why replaying_ overrides editing.
void PdfDocument::setFont(std::string_view family, int style, double size, std::string_view headerId) {
    if (headerEditing_ && !replaying_) {
        record("PDFSETFONT", headerId, {PdfValue::str(family), PdfValue::num(style), PdfValue::num(size)});
        return;
    }
    std::string f = upper(trimmed(family));
    // A family other than Times or Helvetica gives Courier. The base is the family's normal font
    // and the style is added to it: Helvetica with style 1 is 5 + 1 = 6.
    int base = f == "TIMES" ? 1 : f == "HELVETICA" ? 5 : 9;
    applyFont(base + std::clamp(style, 0, 3), size);
}

void PdfDocument::setStyle(int style) {
    // Integer division finds the family: font 7 gives base 5, and style 1 then selects font 6.
    applyFont((font_ - 1) / 4 * 4 + 1 + std::clamp(style, 0, 3), fontSize_);
}

std::string PdfDocument::fontInfo(std::string_view what) const {
    if (upper(what) == "NAME") return kFamilies[(font_ - 1) / 4];
    return std::to_string((font_ - 1) % 4);
}

// ---------------------------------------------------------------------------
// Pages

void PdfDocument::ensurePage() {
    if (!pageOpen_) newPage();
}

// Finishes the open page and starts the next one. Arguments left empty, and numbers not above
// zero, keep the current setting; a style below zero keeps the current style.
void PdfDocument::newPage(std::string_view pageSize, std::string_view orientation, int linesPerInch,
                          std::string_view family, int style, double fontSize) {
    requireOpen();
    if (pageOpen_) {
        // A page on which nothing was drawn is dropped rather than written. A header drawn on it
        // counts as content.
        if (!content_.empty() || !pageImages_.empty()) closePage();
        else discardPage();
    }
    pageFonts_.clear();
    pageImages_.clear();
    content_.clear();
    ++pageCount_;
    // The page must count as open before the header is drawn. The header calls run ensurePage,
    // which would otherwise start yet another page.
    pageOpen_ = true;

    // Size, orientation and line height come before the header, because its positions are
    // converted with them.
    if (!pageSize.empty()) setPageSize(pageSize);
    if (!orientation.empty()) setOrientation(orientation);
    if (linesPerInch > 0) setLinesPerInch(linesPerInch);
    int base = (font_ - 1) / 4 * 4 + 1;
    if (!family.empty()) {
        std::string f = upper(trimmed(family));
        base = f == "TIMES" ? 1 : f == "HELVETICA" ? 5 : 9;
    }
    int st = style >= 0 ? std::clamp(style, 0, 3) : (font_ - 1) % 4;
    applyFont(base + st, fontSize > 0 ? fontSize : fontSize_);

    // Nothing is written on this page yet: the header's first run carries
    // its font.
    lastFontWritten_ = 0;
    lastSizeWritten_ = 0;
    drawHeader();
    currentRow_ = 0;
    // Zero matches no font number, so the first body run writes its own font operator, whatever
    // the header used.
    lastFontWritten_ = 0;
    lastSizeWritten_ = 0;
    // Comes after the font has been chosen, since the margins use the body font size.
    if (marginsChanged_) margins();
}

void PdfDocument::discardPage() {
    // The number of a page that is never written goes to the next page.
    if (pageCount_ > 0) --pageCount_;
    pageOpen_ = false;
}

void PdfDocument::closePage() {
    // The page takes four objects: n + 1 the page, n + 2 its resources, n + 3 the content and n +
    // 4 the content length. Fonts and images registered meanwhile were numbered from n + 5, so the
    // numbers do not collide.
    const int n = lastObject_;
    std::string s;
    s.reserve(content_.size() + 512);

    // page
    beginObject(n + 1);
    s = "\r\n<<\r\n/Type /Page /Parent 1 0 R\r\n/Resources ";
    appendInt(s, n + 2);
    s += " 0 R\r\n/MediaBox [ 0 0 ";
    appendFixed(s, pageWidth_);
    s += ' ';
    appendFixed(s, pageHeight_);
    s += " ]\r\n/Contents ";
    appendInt(s, n + 3);
    s += " 0 R\r\n>>\r\nendobj\r\n";
    emit(s);
    // The order of this list is the page order of the document, and outline entries refer to pages
    // by their place in it.
    pageObjects_.push_back(n + 1);

    // resources
    beginObject(n + 2);
    s = "\r\n<<\r\n/ColorSpace << /DeviceRGB /DeviceGray >>\r\n/ProcSet [ /PDF /Text /ImageB /ImageC ]\r\n";
    if (!pageFonts_.empty()) {
        s += "/Font\r\n<<\r\n";
        for (int pos : pageFonts_) {
            s += "/Fo";
            appendInt(s, pos);
            s += ' ';
            appendInt(s, fonts_[pos - 1].object);
            s += " 0 R\r\n";
        }
        s += ">>\r\n";
    }
    // An image placed several times on the page gets one resource entry.
    std::vector<int> pageImageList;
    for (const auto& pi : pageImages_)
        if (std::find(pageImageList.begin(), pageImageList.end(), pi.image) == pageImageList.end())
            pageImageList.push_back(pi.image);
    if (!pageImageList.empty()) {
        s += "/XObject\r\n<<\r\n";
        for (int i : pageImageList) {
            s += "/Image";
            appendInt(s, i + 1);
            s += ' ';
            appendInt(s, images_[i].object);
            s += " 0 R\r\n";
        }
        s += ">>\r\n";
    }
    s += ">>\r\nendobj\r\n";
    emit(s);

    // content: the images first, then the runs
    std::string body;
    // An image fills a square of 1 x 1, which the matrix scales and moves to its lower left
    // corner. With a page height of 792, a top of 72 and a height of 144, y is 576. Being drawn
    // first, images lie beneath text and boxes.
    for (const auto& pi : pageImages_) {
        body += "\r\nq\r\n";
        appendFixed(body, pi.width);
        body += " 0 0 ";
        appendFixed(body, pi.height);
        body += ' ';
        appendFixed(body, pi.x);
        body += ' ';
        appendFixed(body, pageHeight_ - pi.top - pi.height);
        body += " cm\r\n/Image";
        appendInt(body, pi.image + 1);
        body += " Do\r\nQ";
    }
    // The stream keyword is emitted without a line end, so the first bytes of the stream have to
    // supply it. Image code starts with one already.
    if (!content_.empty() && content_.compare(0, 2, "\r\n") != 0 && body.empty()) body = "\r\n";
    size_t length = body.size() + content_.size();
    beginObject(n + 3);
    s = " << /Length ";
    // The length is given as a reference to an object of its own, which follows the stream.
    appendInt(s, n + 4);
    s += " 0 R >>\r\nstream";
    emit(s);
    emit(body);
    emit(content_);
    emit("\r\nendstream\r\nendobj\r\n");

    beginObject(n + 4);
    s = "\r\n";
    appendInt(s, static_cast<long long>(length));
    s += "\r\nendobj\r\n";
    emit(s);

    // fonts and images first used up to here
    for (size_t i = 0; i < fonts_.size(); ++i) {
        Font& f = fonts_[i];
        // A font is written once, with the first page closed after its registration. Later pages
        // refer to the same object.
        if (f.written) continue;
        beginObject(f.object);
        s = "\r\n<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Name /Fo";
        appendInt(s, static_cast<long long>(i + 1));
        s += "\r\n/BaseFont /";
        s += kFontNames[f.index - 1];
        s += "\r\n/Encoding /WinAnsiEncoding\r\n>>\r\nendobj\r\n";
        emit(s);
        f.written = true;
    }
    for (size_t i = 0; i < images_.size(); ++i) {
        Image& im = images_[i];
        if (im.written) continue;
        const PdfImageInfo& info = im.image.info;
        beginObject(im.object);
        s = "\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /Image";
        appendInt(s, static_cast<long long>(i + 1));
        // JPEG bytes go in as they are and the viewer decodes them; TIFF rows are already plain
        // samples and need no filter.
        s += info.kind == PdfImageInfo::Jpeg ? "\r\n/Filter [ /DCTDecode ]" : "\r\n/Filter [ ]";
        s += "\r\n/Width ";
        appendInt(s, info.width);
        s += "\r\n/Height ";
        appendInt(s, info.height);
        s += "\r\n/BitsPerComponent ";
        appendInt(s, info.bitsPerComponent);
        s += info.components == 1 ? "\r\n/ColorSpace /DeviceGray" : "\r\n/ColorSpace /DeviceRGB";
        // Reversing the decode range makes 0 print as white, so the samples need not be changed.
        if (info.whiteIsZero) s += "\r\n/Decode [ 1 0 ]";
        s += "\r\n/Length ";
        appendInt(s, static_cast<long long>(im.image.data.size()));
        s += "\r\n>>\r\nstream\r\n";
        emit(s);
        flush();
        // Sending the data in pieces of 8192 bytes lets emit flush in between, so the output
        // buffer does not grow to the size of the image.
        for (size_t at = 0; at < im.image.data.size(); at += 8192)
            emit(std::string_view(im.image.data).substr(at, 8192));
        emit("\r\nendstream\r\nendobj\r\n");
        im.written = true;
        // The pixels are no longer needed once written and their memory is given back. The entry
        // itself stays, because image() still uses its size and resolution when the file is placed
        // again.
        std::string().swap(im.image.data);
    }

    // The highest number used becomes the new base. If the first page registered two fonts,
    // objects 6 and 7, the next page takes 8 to 11 and further fonts or images start at 12.
    lastObject_ = nextFree_ - 1;
    nextFree_ = lastObject_ + 5;
    content_.clear();
    pageFonts_.clear();
    pageImages_.clear();
    pageOpen_ = false;
}

// Finishes the document and puts it in place of the target. When a step fails, reset removes the
// temporary file and the error goes on to the caller; the object can be opened again either way.
void PdfDocument::close() {
    requireOpen();
    try {
        // A document in which nothing was drawn still gets one page, with the header if there is
        // one.
        if (!pageOpen_) newPage();
        closePage();

        std::string s;
        // page tree: only the pages written
        offsets_[1] = position_;
        s = "1 0 obj\r\n<<\r\n/Type /Pages /Count ";
        appendInt(s, static_cast<long long>(pageObjects_.size()));
        s += "\r\n/Kids [";
        for (int p : pageObjects_) {
            s += ' ';
            appendInt(s, p);
            s += " 0 R";
        }
        s += " ]\r\n>>\r\nendobj\r\n";
        emit(s);

        // The closing objects follow the last page object without a gap. With lastObject_ at 7,
        // the information is 8, the catalog 9, the outline root 10, and the outline items start at
        // 11.
        const int info = lastObject_ + 1, catalog = info + 1, outlines = info + 2;
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char date[32];
        std::strftime(date, sizeof date, "%Y%m%d%H%M%S", &tm);
        beginObject(info);
        s = "\r\n<<\r\n/Producer ()\r\n/Title ()\r\n/Author ()\r\n/Creator ()\r\n/Subject ()\r\n/Keywords ()\r\n"
            "/CreationDate (D:";
        s += date;
        s += ")\r\n>>\r\nendobj\r\n";
        emit(s);

        beginObject(catalog);
        s = "\r\n<< /Type /Catalog /Pages 1 0 R /Outlines ";
        appendInt(s, outlines);
        s += " 0 R";
        if (!outlines_.empty()) s += " /PageMode /UseOutlines";
        s += " >>\r\nendobj\r\n";
        emit(s);

        // outline tree: the parent of an item is the nearest earlier item of a
        // lower level; siblings share a parent.
        const int count = static_cast<int>(outlines_.size());
        std::vector<int> parent(count, -1);
        {
            // The stack holds the chain of items that can still take children. Levels 1, 2, 2, 1
            // give the parents -1, 0, 0, -1. A skipped level does no harm: with 1, 3, 2 both later
            // items hang under the first.
            std::vector<int> stack;
            for (int i = 0; i < count; ++i) {
                while (!stack.empty() && outlines_[stack.back()].level >= outlines_[i].level) stack.pop_back();
                parent[i] = stack.empty() ? -1 : stack.back();
                stack.push_back(i);
            }
        }
        // An index of -1 stands for the outline root, so parents can be looked up without a
        // special case.
        auto objectOf = [&](int i) { return i < 0 ? outlines : outlines + 1 + i; };
        std::vector<int> rootKids;
        std::vector<std::vector<int>> kids(count);
        for (int i = 0; i < count; ++i) (parent[i] < 0 ? rootKids : kids[parent[i]]).push_back(i);

        beginObject(outlines);
        if (rootKids.empty()) {
            s = "\r\n<< /Type /Outlines /Count 0 >>\r\nendobj\r\n";
        } else {
            s = "\r\n<< /Type /Outlines /Count ";
            // The root counts just the top items, because items with children are written closed.
            appendInt(s, static_cast<long long>(rootKids.size()));
            s += " /First ";
            appendInt(s, objectOf(rootKids.front()));
            s += " 0 R /Last ";
            appendInt(s, objectOf(rootKids.back()));
            s += " 0 R >>\r\nendobj\r\n";
        }
        emit(s);
        for (int i = 0; i < count; ++i) {
            const Outline& o = outlines_[i];
            const auto& siblings = parent[i] < 0 ? rootKids : kids[parent[i]];
            auto at = std::find(siblings.begin(), siblings.end(), i) - siblings.begin();
            beginObject(objectOf(i));
            s = "\r\n<<\r\n/Parent ";
            appendInt(s, objectOf(parent[i]));
            s += " 0 R\r\n";
            if (!pageObjects_.empty()) {
                // A page number outside the document is moved to the nearest page: page 9 of a
                // document with 5 pages leads to page 5.
                size_t page = static_cast<size_t>(std::clamp(o.page, 1, static_cast<int>(pageObjects_.size())));
                s += "/Dest [";
                appendInt(s, pageObjects_[page - 1]);
                // The last zero of the destination leaves the viewer's zoom unchanged.
                s += " 0 R /XYZ 0 ";
                appendFixed(s, o.y);
                s += " 0]\r\n";
            }
            s += "/Title (";
            s += pdfText(o.title);
            s += ")\r\n";
            auto link = [&](const char* key, int item) {
                s += key;
                appendInt(s, objectOf(item));
                s += " 0 R\r\n";
            };
            if (at > 0) link("/Prev ", siblings[at - 1]);
            if (at + 1 < static_cast<long>(siblings.size())) link("/Next ", siblings[at + 1]);
            if (!kids[i].empty()) {
                link("/First ", kids[i].front());
                link("/Last ", kids[i].back());
                // A negative count tells the viewer to show the item closed; the number is that of
                // its direct children.
                s += "/Count -";
                appendInt(s, static_cast<long long>(kids[i].size()));
                s += "\r\n";
            }
            s += ">>\r\nendobj\r\n";
            emit(s);
        }

        const int objects = outlines + 1 + count;
        offsets_.resize(objects, 0);
        // Object numbers are reserved before their objects are written. A number still without an
        // offset would make the table point at the start of the file, so the document is given up
        // instead.
        for (int i = 1; i < objects; ++i)
            if (offsets_[i] == 0) throw PdfError("PDF writer: object " + std::to_string(i) + " was never written");
        emit("\r\n");
        // Taken after the line end just emitted, because the trailer has to point exactly at the
        // xref keyword.
        uint64_t xref = position_;
        s = "xref\r\n0 ";
        appendInt(s, objects);
        s += "\r\n0000000000 65535 f\r\n";
        emit(s);
        for (int i = 1; i < objects; ++i) {
            char line[24];
            // An entry must be exactly 20 bytes long, since readers find it by its number: 10
            // digits, a blank, 5 digits, a blank, the letter and a two-byte line end.
            std::snprintf(line, sizeof line, "%010llu 00000 n\r\n", static_cast<unsigned long long>(offsets_[i]));
            emit(line);
        }
        s = "trailer << /Size ";
        appendInt(s, objects);
        s += " /Root ";
        appendInt(s, catalog);
        s += " 0 R /Info ";
        appendInt(s, info);
        s += " 0 R >>\r\nstartxref\r\n";
        appendInt(s, static_cast<long long>(xref));
        s += "\r\n%%EOF\r\n";
        emit(s);
        flush();

        // The data is forced to disk before the rename, so that the target name does not come to
        // stand for a file whose contents are still on the way.
        if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)
            throw PdfError("cannot write " + target_.string() + ": " + std::strerror(errno));
        std::FILE* f = file_;
        // Cleared before fclose, because the stream is gone even if closing it fails and reset
        // must not close it again. From here on reset no longer removes the temporary file, so the
        // failing paths below do it.
        file_ = nullptr;
        if (std::fclose(f) != 0) {
            int err = errno;
            std::error_code ec;
            fs::remove(temp_, ec);
            throw PdfError("cannot write " + target_.string() + ": " + std::strerror(err));
        }
        std::error_code ec;
        fs::rename(temp_, target_, ec);
        if (ec) {
            fs::remove(temp_, ec);
            throw PdfError("cannot replace " + target_.string() + ": " + ec.message());
        }
    } catch (...) {
        reset();
        throw;
    }
    // After success this merely clears the state: file_ is null, so the finished file is not
    // touched.
    reset();
}

// ---------------------------------------------------------------------------
// Drawing

void PdfDocument::say(std::string_view text, double x, double y) {
    if (text.empty()) return;
    Marked m = parseMarks(text);
    if (m.text.empty()) return;
    int pos = registerFont(font_);
    selectPageFont(pos);

    // x and y are the start of the baseline. The width is needed for the background and the
    // underline alone, so plain text is not measured here.
    double width = (m.reverse || m.underline) ? widthPoints(m.text, font_, fontSize_) : 0;
    // Reverse text is a black bar with white letters on it, and the bar must be drawn first or it
    // would cover them. At 10 points and y = 700 it reaches from 698 to 708. A colour mark in the
    // same text then replaces the white.
    if (m.reverse) {
        drawBox(x, y - 2, x + width + 1, y + fontSize_ - 2, 0, 100, {});
        content_ += " 1 g ";
    }
    if (m.underline) drawBox(x, y - 1, x + width + 1, y - 0.5, 0, 100, {});
    if (m.colour) {
        content_ += "\r\n";
        for (int k = 0; k < 3; ++k) {
            appendFixed(content_, m.rgb[k] / 255.0);
            content_ += ' ';
        }
        content_ += "rg ";
    }
    content_ += "\r\nBT ";
    // The font stays in force from one text block to the next within a page, so the operator is
    // written only when font or size has changed.
    if (font_ != lastFontWritten_ || fontSize_ != lastSizeWritten_) {
        content_ += "/Fo";
        appendInt(content_, pos);
        content_ += ' ';
        appendFixed(content_, fontSize_);
        content_ += " Tf ";
        lastFontWritten_ = font_;
        lastSizeWritten_ = fontSize_;
    }
    appendFixed(content_, x);
    content_ += ' ';
    appendFixed(content_, y);
    content_ += " Td (";
    appendEscaped(content_, m.text);
    content_ += ") Tj ET";
    // The colour of a run is its own: black again after it.
    if (m.reverse || m.colour) content_ += " 0 g ";
}

std::string PdfDocument::atSay(std::string_view text, double row, double col, std::string_view unit, bool exact,
                               std::string_view headerId) {
    // While a header is edited the call is stored and returns the id of the new item; a call that
    // draws returns an empty string.
    if (headerEditing_ && !replaying_)
        return record("PDFATSAY", headerId,
                      {PdfValue::str(text), PdfValue::num(row), PdfValue::num(col), PdfValue::str(unit),
                       PdfValue::logic(exact)});
    requireOpen();
    ensurePage();
    double x, y;
    // Must come before the page number is filled in, because it may start a new page and raise
    // pageCount_.
    toPoints(row, col, unit, exact, x, y);
    std::string t(text);
    replacePageNumber(t, pageCount_);
    say(t, x, y);
    return {};
}

std::string PdfDocument::center(std::string_view text, double row, std::optional<double> col, std::string_view unit,
                                bool exact, std::string_view headerId) {
    // A missing column is stored as an empty value rather than a number, so replay can tell it
    // from column 0 and centre on the page again.
    if (headerEditing_ && !replaying_)
        return record("PDFCENTER", headerId,
                      {PdfValue::str(text), PdfValue::num(row), col ? PdfValue::num(*col) : PdfValue{},
                       PdfValue::str(unit), PdfValue::logic(exact)});
    requireOpen();
    ensurePage();
    double c;
    if (col) c = *col;
    else {
        char u = unitCode(unit);
        // Without a column the text is centred on the middle of the page, expressed in the
        // caller's unit so that toPoints can convert it.
        c = u == 'R' ? columns_ / 2.0 : u == 'M' ? pointsToMm(pageWidth_) / 2 : pageWidth_ / 2;
    }
    double x, y;
    toPoints(row, c, unit, exact, x, y);
    std::string t(text);
    replacePageNumber(t, pageCount_);
    // Measured after the page number has been filled in, since the digits take less room than the
    // tag.
    double w = widthPoints(parseMarks(t).text, font_, fontSize_);
    say(t, x - w / 2, y);
    return {};
}

std::string PdfDocument::rightJustify(std::string_view text, double row, double col, std::string_view unit,
                                      bool exact, std::string_view headerId) {
    if (headerEditing_ && !replaying_)
        return record("PDFRJUST", headerId,
                      {PdfValue::str(text), PdfValue::num(row), PdfValue::num(col), PdfValue::str(unit),
                       PdfValue::logic(exact)});
    requireOpen();
    ensurePage();
    double x, y;
    toPoints(row, col, unit, exact, x, y);
    std::string t(text);
    replacePageNumber(t, pageCount_);
    double w = widthPoints(parseMarks(t).text, font_, fontSize_);
    // The text ends 1 mm to the left of the given position.
    say(t, x - w - kMmToPt, y);
    return {};
}

void PdfDocument::drawBox(double x0, double y0, double x1, double y1, double border, double shade,
                          std::string_view colour) {
    // The corners may come in any order. After the swaps y1 is the top edge, which the border
    // strips below depend on.
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    double w = x1 - x0, h = y1 - y0;
    auto rect = [&](double x, double y, double rw, double rh) {
        content_ += ' ';
        appendFixed(content_, x);
        content_ += ' ';
        appendFixed(content_, y);
        content_ += ' ';
        appendFixed(content_, rw);
        content_ += ' ';
        appendFixed(content_, rh);
        content_ += " re f";
    };
    content_ += "\r\nq";
    // Shade runs from 0 for no fill to 100 for black: 20 gives grey 0.80. A colour replaces the
    // grey but is used just when the shade is above 0.
    if (shade > 0) {
        double rgb[3];
        content_ += ' ';
        if (parseColour(colour, rgb)) {
            appendRgb(content_, rgb);
            content_ += "rg";
        } else {
            appendFixed(content_, 1 - std::min(shade, 100.0) / 100);
            content_ += " g";
        }
        rect(x0, y0, w, h);
    }
    // The border is four filled strips inside the rectangle, so it does not enlarge the box. They
    // follow the fill so that they stay visible.
    if (border > 0) {
        content_ += " 0 g";
        rect(x0, y1 - border, w, border);   // top
        rect(x0, y0, w, border);            // bottom
        rect(x0, y0, border, h);            // left
        rect(x1 - border, y0, border, h);   // right
    }
    content_ += " Q";
}

std::string PdfDocument::box(double top, double left, double bottom, double right, double border, double shade,
                             std::string_view unit, std::string_view colour, std::string_view headerId) {
    if (headerEditing_ && !replaying_)
        return record("PDFBOX", headerId,
                      {PdfValue::num(top), PdfValue::num(left), PdfValue::num(bottom), PdfValue::num(right),
                       PdfValue::num(border), PdfValue::num(shade), PdfValue::str(unit), PdfValue::str(colour)});
    requireOpen();
    ensurePage();
    // In millimetres y counts from the top and x is moved 0.5 mm to the right: a left edge of 4.5
    // lands at 5 mm. Other units, an empty one included, are points from the bottom left; boxes
    // have no row and column form.
    if (unitCode(unit) == 'M') {
        drawBox((left + 0.5) * kMmToPt, mmToY(bottom), (right + 0.5) * kMmToPt, mmToY(top), border * kMmToPt, shade,
                colour);
    } else {
        drawBox(left, bottom, right, top, border, shade, colour);
    }
    return {};
}

void PdfDocument::box1(double top, double left, double bottom, double right, double lineWidth,
                       std::string_view strokeColour, std::string_view fillColour) {
    requireOpen();
    ensurePage();
    // Black outline and white fill apply when the colour texts hold no mark. The coordinates are
    // points from the bottom of the page.
    double stroke[3] = {0, 0, 0}, fill[3] = {1, 1, 1};
    parseColour(strokeColour, stroke);
    parseColour(fillColour, fill);
    content_ += "\r\nq ";
    appendFixed(content_, lineWidth);
    content_ += " w ";
    appendRgb(content_, stroke);
    content_ += "RG ";
    appendRgb(content_, fill);
    content_ += "rg ";
    appendFixed(content_, std::min(left, right));
    content_ += ' ';
    appendFixed(content_, std::min(top, bottom));
    content_ += ' ';
    appendFixed(content_, std::fabs(right - left));
    content_ += ' ';
    appendFixed(content_, std::fabs(top - bottom));
    content_ += " re B Q";
}

std::string PdfDocument::image(const fs::path& file, double row, double col, std::string_view unit, double height,
                               double width, std::string_view headerId) {
    if (headerEditing_ && !replaying_)
        return record("PDFIMAGE", headerId,
                      {PdfValue::str(file.string()), PdfValue::num(row), PdfValue::num(col), PdfValue::str(unit),
                       PdfValue::num(height), PdfValue::num(width)});
    requireOpen();
    ensurePage();
    std::string key = file.string();
    int idx = -1;
    // A file is loaded once per document and found again by its path text. The same file under two
    // spellings of its path is stored twice.
    for (size_t i = 0; i < images_.size(); ++i)
        if (images_[i].key == key) { idx = static_cast<int>(i); break; }
    if (idx < 0) {
        PdfImage img = loadPdfImage(file);   // throws on an unreadable or unsupported image
        // The object number is reserved here, but the image is written when the page closes. A
        // failed load throws before this, so no number is lost.
        images_.push_back({key, nextFree_++, std::move(img), false});
        idx = static_cast<int>(images_.size()) - 1;
    }
    const PdfImageInfo& info = images_[idx].image.info;
    double x, top, h, w;
    switch (unitCode(unit)) {
    case 'R': {
        double left = leftMarginMm_ * kMmToPt;
        double colWidth = (pageWidth_ - 2 * left - 9) / columns_;
        x = columnToX(col);
        // Body images start below the top margin and header images count from the page edge.
        // Unlike text, an image does not go through checkLine, so it does not turn the page.
        top = (row + (replaying_ ? 0 : topMargin_)) * 72.0 / lpi_;
        h = height * 72.0 / lpi_;
        w = width * colWidth;
        break;
    }
    case 'M':
        x = col * kMmToPt;
        top = row * kMmToPt;
        h = height * kMmToPt;
        w = width * kMmToPt;
        break;
    default:
        x = col;
        top = pageHeight_ - row;
        h = height;
        w = width;
    }
    // A size of 0 or less means the natural size at the image's resolution: 300 pixels at 150 dpi
    // give 144 points. Width and height are treated apart, so giving just one does not keep the
    // proportions.
    if (height <= 0) h = info.height * 72.0 / info.dpiY;
    if (width <= 0) w = info.width * 72.0 / info.dpiX;
    pageImages_.push_back({idx, x, top, h, w});
    return {};
}

// ---------------------------------------------------------------------------
// Word wrap

int PdfDocument::text(std::string_view textIn, double top, double left, double width, int indent, int align,
                      std::string_view unit, std::string_view prefix, bool print) {
    // Breaks a text into lines and prints them, or with print false just counts them. Counting
    // needs no open document and leaves page and row alone. The result includes the blank lines
    // between paragraphs.
    if (print) {
        requireOpen();
        ensurePage();
    }
    if (widths_.empty()) loadWidths();
    const char u = unitCode(unit);
    const double leftPt = leftMarginMm_ * kMmToPt;
    double avail;  // points
    double x0;
    if (u == 'R') {
        avail = width * (pageWidth_ - 2 * leftPt - 9) / columns_;
        x0 = columnToX(left);
    } else if (u == 'M') {
        avail = width * kMmToPt;
        x0 = left * kMmToPt;
    } else {
        avail = width;
        x0 = left;
    }

    // Words and paragraph breaks (two or more line ends between words).
    std::string_view seps = pdfWordSeparators();
    std::vector<std::vector<std::string>> paragraphs(1);
    size_t i = 0;
    while (i < textIn.size()) {
        int lineEnds = 0;
        while (i < textIn.size() && seps.find(textIn[i]) != std::string_view::npos) {
            // A carriage return followed by a line feed counts once, at the line feed. A single
            // line end is just a gap between words; "a\r\n\r\nb" has two and starts a new
            // paragraph.
            if (textIn[i] == '\n') ++lineEnds;
            else if (textIn[i] == '\r' && (i + 1 >= textIn.size() || textIn[i + 1] != '\n')) ++lineEnds;
            ++i;
        }
        if (i >= textIn.size()) break;
        if (lineEnds >= 2 && !paragraphs.back().empty()) paragraphs.emplace_back();
        size_t start = i;
        while (i < textIn.size() && seps.find(textIn[i]) == std::string_view::npos) ++i;
        paragraphs.back().emplace_back(textIn.substr(start, i - start));
    }

    struct Line {
        std::vector<std::string> words;
        double indent = 0;
        bool last = false;     // the last line of its paragraph
        bool blank = false;
    };
    auto wordWidth = [&](std::string_view w) { return widthPoints(parseMarks(w).text, font_, fontSize_); };
    const double space = wordWidth(" ");
    std::vector<Line> lines;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (paragraphs[p].empty()) continue;
        if (!lines.empty()) lines.push_back(Line{{}, 0, true, true});
        Line cur;
        // The indent is a number of blanks and applies to the first line of a paragraph; a fresh
        // Line starts again at 0.
        cur.indent = indent > 0 ? indent * space : 0;
        double curWidth = cur.indent;
        for (std::string word : paragraphs[p]) {
            double ww = wordWidth(word);
            // Words fill a line as long as they fit, an exact fit included. Otherwise the line is
            // finished and the word goes on to the next.
            if (!cur.words.empty() && curWidth + space + ww <= avail) {
                cur.words.push_back(word);
                curWidth += space + ww;
                continue;
            }
            if (!cur.words.empty()) {
                lines.push_back(cur);
                cur = Line{};
                curWidth = 0;
            }
            // A word wider than the line is broken by characters.
            while (curWidth + ww > avail && word.size() > 1) {
                // At least one character is taken even if it is too wide, or the loop would not
                // end. With room for 100 points and characters of 10, a word of 25 breaks into 10,
                // 10 and 5, and the next word may join the last piece.
                size_t take = 1;
                double tw = wordWidth(word.substr(0, 1));
                while (take < word.size()) {
                    double next = tw + wordWidth(word.substr(take, 1));
                    if (curWidth + next > avail) break;
                    tw = next;
                    ++take;
                }
                cur.words.push_back(word.substr(0, take));
                lines.push_back(cur);
                cur = Line{};
                curWidth = 0;
                word.erase(0, take);
                ww = wordWidth(word);
            }
            cur.words.push_back(word);
            curWidth += ww;
        }
        cur.last = true;
        lines.push_back(cur);
    }
    if (!print) return static_cast<int>(lines.size());

    double row = top;
    for (const Line& line : lines) {
        double y;
        if (u == 'R') {
            // May start a new page, which can change the top margin, so y is computed after it. In
            // millimetres and points the text runs on without page breaks.
            row = checkLine(row);
            y = rowToY(row + topMargin_);
        } else if (u == 'M') {
            y = pageHeight_ - row * kMmToPt;
        } else {
            y = row;
        }
        if (!line.blank) {
            double sum = 0;
            for (const auto& w : line.words) sum += wordWidth(w);
            double lineWidth = line.indent + sum + space * (line.words.size() - 1);
            std::string pre(prefix);
            // Full justification spreads the spare width over the gaps: 200 points available,
            // words of 170 and three gaps give 10 points each. The last line of a paragraph and
            // lines of one word stay at the left.
            if (align == 4 && !line.last && line.words.size() > 1) {
                double gap = (avail - line.indent - sum) / (line.words.size() - 1);
                double x = x0 + line.indent;
                for (const auto& w : line.words) {
                    // The prefix goes in front of each run because say ends a colour with the run.
                    // Its width is not part of the layout.
                    say(pre + w, x, y);
                    x += wordWidth(w) + gap;
                }
            } else {
                std::string joined;
                for (size_t k = 0; k < line.words.size(); ++k) {
                    if (k) joined += ' ';
                    joined += line.words[k];
                }
                double x = x0 + line.indent;
                // lineWidth includes the indent, so the indent is added back to get the start of
                // the first word.
                if (align == 2) x = x0 + (avail - lineWidth) / 2 + line.indent;
                else if (align == 3) x = x0 + avail - lineWidth + line.indent;
                say(pre + joined, x, y);
            }
        }
        // Moves one line down. Points grow upwards, so there the step is subtracted; at 6 lines
        // per inch a line is 12 points or about 4.23 mm.
        if (u == 'R') row += 1;
        else if (u == 'M') row += 25.4 / lpi_;
        else row -= 72.0 / lpi_;
    }
    // Leaves the current row just below the text, so that newLine and bookAdd carry on from there.
    if (u == 'R') currentRow_ = row;
    return static_cast<int>(lines.size());
}

// ---------------------------------------------------------------------------
// Outlines

void PdfDocument::bookOpen() { outlines_.clear(); }

void PdfDocument::bookAdd(std::string_view title, int level, int page, double row) {
    requireOpen();
    ensurePage();
    // The page is the place in the document, counted from 1, not the printed number that
    // pageNumber can change. Pages already written plus one is the open page.
    if (page <= 0) page = static_cast<int>(pageObjects_.size()) + 1;  // the open page
    if (row < 0) row = currentRow_;
    outlines_.push_back({std::string(title), std::max(level, 1), page, rowToY(row + topMargin_)});
}

// Nothing remains to be done here: the collected entries are written when the document is closed.
void PdfDocument::bookClose() {}

// ---------------------------------------------------------------------------
// Page headers

void PdfDocument::editHeaderOn() { headerEditing_ = true; }
void PdfDocument::editHeaderOff() { headerEditing_ = false; }

// Stores a drawing call as a header item and returns its id. Items are replayed in the order
// stored, so a font item affects those after it.
std::string PdfDocument::record(std::string_view op, std::string_view id, std::vector<PdfValue> args) {
    std::string newId(id);
    if (newId.empty()) {
        int& n = headerCounters_[std::string(op)];
        auto taken = [&](const std::string& candidate) {
            return std::any_of(headers_.begin(), headers_.end(),
                               [&](const PdfHeaderItem& h) { return h.id == candidate; });
        };
        // The made-up id is the operation and a counter, such as "PDFATSAY1". Numbers in use are
        // passed over, because items loaded from a file bring their own ids without moving the
        // counters.
        do newId = std::string(op) + std::to_string(++n);
        while (taken(newId));
    }
    headers_.push_back({true, std::string(op), newId, std::move(args)});
    marginsChanged_ = true;
    return newId;
}

std::string PdfDocument::addHeaderItem(std::string_view op, std::string_view id, std::vector<PdfValue> args) {
    // The operation is put in capitals because replay and margins compare it that way. One they do
    // not know is kept but draws nothing.
    return record(upper(op), id, std::move(args));
}

bool PdfDocument::deleteHeader(std::string_view id) {
    auto it = std::find_if(headers_.begin(), headers_.end(), [&](const PdfHeaderItem& h) { return h.id == id; });
    if (it == headers_.end()) return false;
    headers_.erase(it);
    // The new margins are worked out when the next page starts; the open page keeps its own.
    marginsChanged_ = true;
    return true;
}

bool PdfDocument::enableHeader(std::string_view id, bool on) {
    auto it = std::find_if(headers_.begin(), headers_.end(), [&](const PdfHeaderItem& h) { return h.id == id; });
    if (it == headers_.end()) return false;
    it->enabled = on;
    marginsChanged_ = true;
    return true;
}

void PdfDocument::closeHeader() {
    headers_.clear();
    headerCounters_.clear();
    marginsChanged_ = true;
}

void PdfDocument::saveHeader(const fs::path& file) const {
    // An item becomes an array of four values: enabled, operation, id and arguments. openHeader
    // expects this order.
    std::vector<PdfValue> items;
    for (const auto& h : headers_)
        items.push_back(PdfValue::array(
            {PdfValue::logic(h.enabled), PdfValue::str(h.op), PdfValue::str(h.id), PdfValue::array(h.args)}));
    ARRAY2FILE(file, items);
}

void PdfDocument::openHeader(const fs::path& file) {
    // The items are collected apart and swapped in at the end, so a file that cannot be read
    // leaves the current header as it was.
    std::vector<PdfHeaderItem> items;
    for (const PdfValue& v : FILE2ARRAY(file)) {
        // An entry without a text operation and an argument array is passed over. A missing
        // enabled flag counts as enabled.
        if (v.type != 'A' || v.items.size() < 4 || v.items[1].type != 'C' || v.items[3].type != 'A') continue;
        PdfHeaderItem h;
        h.enabled = v.items[0].type != 'L' || v.items[0].logical;
        h.op = v.items[1].text;
        h.id = v.items[2].type == 'C' ? v.items[2].text : std::string();
        h.args = v.items[3].items;
        items.push_back(std::move(h));
    }
    headers_ = std::move(items);
    marginsChanged_ = true;
}

// Runs a stored item through the method that recorded it. The argument positions must match those
// in the record calls, also for items saved to files earlier. Rows are passed as exact, so header
// items do not turn the page.
void PdfDocument::replay(const PdfHeaderItem& item) {
    const auto& a = item.args;
    if (item.op == "PDFATSAY") {
        atSay(argStr(a, 0), argNum(a, 1), argNum(a, 2), argStr(a, 3, "R"), true);
    } else if (item.op == "PDFCENTER") {
        std::optional<double> col;
        if (a.size() > 2 && a[2].type == 'N') col = a[2].number;
        center(argStr(a, 0), argNum(a, 1), col, argStr(a, 3, "R"), true);
    } else if (item.op == "PDFRJUST") {
        rightJustify(argStr(a, 0), argNum(a, 1), argNum(a, 2), argStr(a, 3, "R"), true);
    } else if (item.op == "PDFBOX") {
        box(argNum(a, 0), argNum(a, 1), argNum(a, 2), argNum(a, 3), argNum(a, 4), argNum(a, 5), argStr(a, 6, "M"),
            argStr(a, 7));
    } else if (item.op == "PDFSETFONT") {
        setFont(argStr(a, 0, "Times"), static_cast<int>(argNum(a, 1)), argNum(a, 2, 10));
    } else if (item.op == "PDFIMAGE") {
        image(argStr(a, 0), argNum(a, 1), argNum(a, 2), argStr(a, 3, "R"), argNum(a, 4), argNum(a, 5));
    }
}

void PdfDocument::drawHeader() {
    requireOpen();
    if (std::none_of(headers_.begin(), headers_.end(), [](const PdfHeaderItem& h) { return h.enabled; })) return;
    const int font = font_;
    const double size = fontSize_;
    // The guard clears the flag on the way out even when an item throws, for instance because its
    // image cannot be loaded. Otherwise later body calls would be treated as header items.
    struct Replaying {
        bool& flag;
        explicit Replaying(bool& f) : flag(f) { flag = true; }
        ~Replaying() { flag = false; }
    } guard(replaying_);
    for (const auto& h : headers_)
        if (h.enabled) replay(h);
    // Font items of the header have changed the current font, so the one chosen for the body is
    // put back.
    applyFont(font, size);
}

// Top margin and last row so that body text stays clear of the header
// items: items in the upper half of the page push the top margin down,
// items in the lower half pull the last row up; items across the middle
// (a page frame) are left out.
void PdfDocument::margins() {
    // The last row without a header: a letter page at 6 lines per inch gives 11 * 6 - 1 = 65.
    const double baseLast = pageHeight_ / 72.0 * lpi_ - 1;
    double upperBottom = -1, lowerTop = -1;
    double size = fontSize_;
    for (const auto& h : headers_) {
        if (!h.enabled) continue;
        const auto& a = h.args;
        double t, b;  // points from the top of the page
        auto fromTop = [&](double row, std::string_view unit) {
            char u = unitCode(unit);
            return u == 'R' ? row * 72.0 / lpi_ : u == 'M' ? row * kMmToPt : pageHeight_ - row;
        };
        // The size follows the font items in the same order as the replay, so text items are
        // measured in the size they print with.
        if (h.op == "PDFSETFONT") {
            size = argNum(a, 2, 10);
            continue;
        } else if (h.op == "PDFATSAY" || h.op == "PDFCENTER" || h.op == "PDFRJUST") {
            double base = fromTop(argNum(a, 1), argStr(a, 3, "R"));
            // The position of a text is its baseline: letters are taken to reach one font size
            // above it and a quarter below.
            t = base - size;
            b = base + size * 0.25;
        } else if (h.op == "PDFBOX") {
            bool mm = unitCode(argStr(a, 6, "M")) == 'M';
            t = mm ? argNum(a, 0) * kMmToPt : pageHeight_ - argNum(a, 0);
            b = mm ? argNum(a, 2) * kMmToPt : pageHeight_ - argNum(a, 2);
            if (b < t) std::swap(t, b);
        } else if (h.op == "PDFIMAGE") {
            char u = unitCode(argStr(a, 3, "R"));
            t = fromTop(argNum(a, 1), argStr(a, 3, "R"));
            double height = argNum(a, 4);
            double hp = u == 'R' ? height * 72.0 / lpi_ : u == 'M' ? height * kMmToPt : height;
            // An image without a height has its natural one, as in image(). If the file cannot be
            // read it counts as having no height, so this calculation does not fail because of it.
            if (height <= 0) {
                try {
                    PdfImageInfo info = PDFIMAGEINFO(argStr(a, 0));
                    hp = info.height * 72.0 / info.dpiY;
                } catch (const PdfError&) {
                    hp = 0;
                }
            }
            b = t + hp;
        } else {
            continue;
        }
        if (b <= pageHeight_ / 2) upperBottom = std::max(upperBottom, b);
        else if (t >= pageHeight_ / 2) lowerTop = lowerTop < 0 ? t : std::min(lowerTop, t);
    }
    topMargin_ = 1;
    // Rounds up, with one body line of room: a header ending 100 points down and a 10 point font
    // give (100 + 10) * 6 / 72 = 9.17, so the margin is 10 rows.
    if (upperBottom >= 0) topMargin_ = std::max(1.0, std::ceil((upperBottom + fontSize_) * lpi_ / 72.0));
    lastRow_ = baseLast;
    // Rounds down, with room for the letters below the baseline: a footer starting 740 points down
    // gives (740 - 2.5) * 6 / 72 = 61.46, so the last row is 61.
    if (lowerTop >= 0) lastRow_ = std::min(baseLast, std::floor((lowerTop - fontSize_ * 0.25) * lpi_ / 72.0));
    marginsChanged_ = false;
}

// ---------------------------------------------------------------------------
// The operations by their names

void PDFOPEN(AREPORT& r, const fs::path& file, int columnsAcross, bool flag) { r.open(file, columnsAcross, flag); }
void PDFNEWPAGE(AREPORT& r, std::string_view pageSize, std::string_view orientation, int linesPerInch,
                std::string_view family, int style, double fontSize) {
    r.newPage(pageSize, orientation, linesPerInch, family, style, fontSize);
}
std::string PDFATSAY(AREPORT& r, std::string_view text, double row, double col, std::string_view unit, bool exact,
                     std::string_view headerId) {
    return r.atSay(text, row, col, unit, exact, headerId);
}
void PDFCLOSE(AREPORT& r) { r.close(); }

std::string PDFSETFONT(AREPORT& r, std::string_view family, int style, double size, std::string_view headerId) {
    // setFont returns nothing, so while recording the id is read from the item it has just added
    // at the end of the list.
    bool recording = r.headerEditing();
    r.setFont(family, style, size, headerId);
    return recording && !r.headerItems().empty() ? r.headerItems().back().id : std::string();
}
void PDFNORMAL(AREPORT& r) { r.setStyle(0); }
void PDFBOLD(AREPORT& r) { r.setStyle(1); }
void PDFITALIC(AREPORT& r) { r.setStyle(2); }
void PDFBOLDITALIC(AREPORT& r) { r.setStyle(3); }
std::string PDFGETFONTINFO(const AREPORT& r, std::string_view what) { return r.fontInfo(what); }
double PDFLEN(AREPORT& r, std::string_view text) { return r.textWidthMm(text); }
// The mark goes at the end, where parseMarks looks for it, so text added after it would turn it
// into an ordinary byte.
std::string PDFREVERSE(std::string_view text) { return std::string(text) + kPdfReverse; }
std::string PDFUNDERLINE(std::string_view text) { return std::string(text) + kPdfUnderline; }
std::string PDFCENTER(AREPORT& r, std::string_view text, double row, std::optional<double> col,
                      std::string_view unit, bool exact, std::string_view headerId) {
    return r.center(text, row, col, unit, exact, headerId);
}
std::string PDFRJUST(AREPORT& r, std::string_view text, double row, double col, std::string_view unit, bool exact,
                     std::string_view headerId) {
    return r.rightJustify(text, row, col, unit, exact, headerId);
}
std::string PDFBOX(AREPORT& r, double top, double left, double bottom, double right, double border, double shade,
                   std::string_view unit, std::string_view colour, std::string_view headerId) {
    return r.box(top, left, bottom, right, border, shade, unit, colour, headerId);
}
void PDFBOX1(AREPORT& r, double top, double left, double bottom, double right, double lineWidth,
             std::string_view strokeColour, std::string_view fillColour) {
    r.box1(top, left, bottom, right, lineWidth, strokeColour, fillColour);
}
int PDFTEXT(AREPORT& r, std::string_view text, double top, double left, double width, int indent, int align,
            std::string_view unit, std::string_view prefix, bool print) {
    return r.text(text, top, left, width, indent, align, unit, prefix, print);
}
int PDFTEXTCOUNT(AREPORT& r, std::string_view text, double top, double left, double width, int indent, int align,
                 std::string_view unit) {
    // Uses the same line breaking as PDFTEXT, so the count is right for the font and size selected
    // at the time of the call.
    return r.text(text, top, left, width, indent, align, unit, {}, false);
}
double PDFNEWLINE(AREPORT& r, int n) { return r.newLine(n); }
double PDFCHECKLINE(AREPORT& r, double row) { return r.checkLine(row); }
void PDFPAGESIZE(AREPORT& r, std::string_view name) { r.setPageSize(name); }
void PDFPAGEORIENT(AREPORT& r, std::string_view code) { r.setOrientation(code); }
void PDFSETLPI(AREPORT& r, int lpi) { r.setLinesPerInch(lpi); }
int PDFPAGENUMBER(AREPORT& r, int n) { return r.pageNumber(n); }
std::string PDFIMAGE(AREPORT& r, const fs::path& file, double row, double col, std::string_view unit, double height,
                     double width, std::string_view headerId) {
    return r.image(file, row, col, unit, height, width, headerId);
}
double PDFM2X(const AREPORT& r, double mm) { return r.mmToX(mm); }
double PDFM2Y(const AREPORT& r, double mm) { return r.mmToY(mm); }
double PDFX2M(const AREPORT& r, double points) { return r.pointsToMm(points); }
double PDFR2D(const AREPORT& r, double row) { return r.rowToY(row); }
double PDFR2M(const AREPORT& r, double row) { return r.rowToMm(row); }
double PDFM2R(const AREPORT& r, double mm) { return r.mmToRow(mm); }
void PDFBOOKOPEN(AREPORT& r) { r.bookOpen(); }
void PDFBOOKADD(AREPORT& r, std::string_view title, int level, int page, double row) {
    r.bookAdd(title, level, page, row);
}
void PDFBOOKCLOSE(AREPORT& r) { r.bookClose(); }

void PDFOPENHEADER(AREPORT& r, const fs::path& file) { r.openHeader(file); }
void PDFEDITONHEADER(AREPORT& r) { r.editHeaderOn(); }
void PDFEDITOFFHEADER(AREPORT& r) { r.editHeaderOff(); }
void PDFCLOSEHEADER(AREPORT& r) { r.closeHeader(); }
bool PDFDELETEHEADER(AREPORT& r, std::string_view id) { return r.deleteHeader(id); }
bool PDFENABLEHEADER(AREPORT& r, std::string_view id) { return r.enableHeader(id, true); }
bool PDFDISABLEHEADER(AREPORT& r, std::string_view id) { return r.enableHeader(id, false); }
void PDFSAVEHEADER(const AREPORT& r, const fs::path& file) { r.saveHeader(file); }
std::string PDFHEADER(AREPORT& r, std::string_view op, std::string_view id, std::vector<PdfValue> args) {
    return r.addHeaderItem(op, id, std::move(args));
}
void PDFDRAWHEADER(AREPORT& r) { r.drawHeader(); }
void PDFMARGINS(AREPORT& r) { r.margins(); }

void PDFCREATEHEADER(const fs::path& file, std::string_view pageSize, std::string_view orientation,
                     int linesPerInch, int columnsAcross) {
    (void)columnsAcross;  // the sample is laid out in millimetres
    // This document is not opened: recording needs no file. Page size and orientation serve to lay
    // out the items and are not saved with them.
    PdfDocument d;
    d.setPageSize(pageSize);
    d.setOrientation(orientation);
    d.setLinesPerInch(linesPerInch);
    const double w = d.pointsToMm(d.pageWidth()), h = d.pointsToMm(d.pageHeight());
    // Must be on before the first drawing call, which would otherwise fail for want of an open
    // document.
    d.editHeaderOn();
    // double page frame
    d.box(5, 4.5, h - 5, w - 5.5, 0.5, 0, "M");
    // Box edges move 0.5 mm to the right when drawn, so 6 and w - 7 leave 6.5 mm on both sides.
    // Both frames cross the middle of the page and so do not affect the margins.
    d.box(6.5, 6, h - 6.5, w - 7, 0.2, 0, "M");
    // two shaded title bars
    d.box(10, 9.5, 19, w - 10.5, 0, 20, "M");
    d.box(20, 9.5, 25, w - 10.5, 0, 10, "M");
    d.setFont("Helvetica", 1, 12);
    d.center("Test Line 1", 16.5, {}, "M", true);
    d.setFont("Helvetica", 0, 9);
    d.center("Test Line 2", 23.7, {}, "M", true);
    d.atSay("Test Line 3", 30, 12, "M", true);
    d.atSay("Test Line 4", 34, 12, "M", true);
    d.atSay("Test Line 5", 38, 12, "M", true);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16], clock[16];
    std::strftime(date, sizeof date, "%m/%d/%Y", &tm);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
    d.rightJustify(std::string(date) + " " + TIMEASAMPM(clock), 30, w - 11, "M", true);
    // The tag is stored as it stands, because recording happens before it would be replaced. Each
    // page then fills in its own number.
    d.rightJustify("Page: #pagenumber#", h - 10, w - 11, "M", true);
    d.editHeaderOff();
    d.saveHeader(file);
}

uint64_t FILEPOS(const AREPORT& r) { return r.filePosition(); }

}  // namespace zq::forms
