// The system's own PDF 1.3 writer: pages written one by one straight to the
// file, the twelve standard Type 1 fonts in WinAnsiEncoding, JPEG and
// uncompressed TIFF images, outlines and repeating page headers.
//
// A document is a PdfDocument (the AREPORT record): PDFOPEN starts it,
// PDFNEWPAGE starts each page, PDFATSAY writes text, PDFCLOSE finishes the
// file. The output goes to a temporary file in the target's folder and
// replaces the target in one step at PDFCLOSE; a document dropped without
// PDFCLOSE leaves the old file as it was.
//
// Text is Windows-1252 bytes. Bytes that WinAnsiEncoding has no glyph for
// (control codes 0-31, 127, 129, 141, 143, 144 and 157) are printed as "?".
// Marks at the end of a text: code 255 reverse (white on black), code 254
// underline; code 253 followed by three bytes red, green, blue colours the
// text (the four bytes are removed).
//
// Units of positions: "R" rows and columns (rows of 1/lines-per-inch inch,
// columns dividing the printable width into "columns across" steps), "M"
// millimetres from the top-left corner, anything else ("B", "D") PDF points
// from the bottom-left corner.
//
// Widths of text come from fonts.dat, found through `fontsDat` when set,
// else beside the program, else in the build tree; PDFOPEN fails with a
// PdfError when it is missing or damaged.
//
// Errors (a file that cannot be created or written, an unreadable or
// unsupported image, a call without an open document, a missing width
// table) throw PdfError.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "forms/pdf/images.hpp"
#include "forms/pdf/records.hpp"
#include "platform/error.hpp"

namespace zq::forms {

namespace fs = std::filesystem;

class PdfError : public platform::Error {
public:
    using platform::Error::Error;
};

// The whole of `file`; a PdfError ("cannot read " + `what` + ...) when it
// cannot be read.
std::string readPdfInput(const fs::path& file, std::string_view what);

// Text marks.
inline constexpr char kPdfReverse = '\xFF';
inline constexpr char kPdfUnderline = '\xFE';
inline constexpr char kPdfColour = '\xFD';

// A page header item: a recorded call replayed on every new page.
struct PdfHeaderItem {
    bool enabled = true;
    std::string op;            // "PDFATSAY", "PDFCENTER", "PDFRJUST", "PDFBOX", "PDFSETFONT", "PDFIMAGE"
    std::string id;
    std::vector<PdfValue> args;
};

class PdfDocument {
public:
    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Setting: the glyph width table. Empty: beside the program, then the
    // one generated in the build tree.
    fs::path fontsDat;

    // --- document
    void open(const fs::path& file, int columnsAcross = 200, bool flag = false);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // --- pages. Empty text / 0 / -1 keep the current setting.
    void newPage(std::string_view pageSize = {}, std::string_view orientation = {}, int linesPerInch = 0,
                 std::string_view family = {}, int style = -1, double fontSize = 0);
    void setPageSize(std::string_view name);
    void setOrientation(std::string_view code);
    void setLinesPerInch(int lpi);
    int pageNumber(int n = 0);                 // sets the page count when n > 0; returns it
    double newLine(int n = 1);                 // returns the row
    double checkLine(double row);              // returns the row to use

    // --- fonts
    void setFont(std::string_view family = "Times", int style = 0, double size = 10, std::string_view headerId = {});
    void setStyle(int style);                  // same family, size kept
    std::string fontInfo(std::string_view what) const;
    double textWidthMm(std::string_view text);  // PDFLEN

    // --- drawing. Each returns the header id when header editing records the call.
    std::string atSay(std::string_view text, double row, double col, std::string_view unit = "R",
                      bool exact = false, std::string_view headerId = {});
    std::string center(std::string_view text, double row, std::optional<double> col = {},
                       std::string_view unit = "R", bool exact = false, std::string_view headerId = {});
    std::string rightJustify(std::string_view text, double row, double col, std::string_view unit = "R",
                             bool exact = false, std::string_view headerId = {});
    std::string box(double top, double left, double bottom, double right, double border = 0, double shade = 0,
                    std::string_view unit = "M", std::string_view colour = {}, std::string_view headerId = {});
    void box1(double top, double left, double bottom, double right, double lineWidth = 0.5,
              std::string_view strokeColour = {}, std::string_view fillColour = {});
    int text(std::string_view text, double top, double left, double width, int indent = -1, int align = 1,
             std::string_view unit = "R", std::string_view prefix = {}, bool print = true);
    std::string image(const fs::path& file, double row, double col, std::string_view unit = "R",
                      double height = 0, double width = 0, std::string_view headerId = {});

    // --- unit conversions
    double mmToX(double mm) const;
    double mmToY(double mm) const;
    double pointsToMm(double points) const;
    double rowToY(double row) const;
    double rowToMm(double row) const;
    double mmToRow(double mm) const;

    // --- outlines (levels start at 1; page 0 is the open page, row -1 the current row)
    void bookOpen();
    void bookAdd(std::string_view title, int level = 1, int page = 0, double row = -1);
    void bookClose();

    // --- page headers
    void editHeaderOn();
    void editHeaderOff();
    std::string addHeaderItem(std::string_view op, std::string_view id, std::vector<PdfValue> args);
    bool deleteHeader(std::string_view id);
    bool enableHeader(std::string_view id, bool on);
    void closeHeader();
    void saveHeader(const fs::path& file) const;
    void openHeader(const fs::path& file);
    void drawHeader();
    void margins();
    const std::vector<PdfHeaderItem>& headerItems() const { return headers_; }
    bool headerEditing() const { return headerEditing_; }

    // --- state read by callers and tests
    int pageCount() const { return pageCount_; }
    double pageWidth() const { return pageWidth_; }
    double pageHeight() const { return pageHeight_; }
    int linesPerInch() const { return lpi_; }
    int columnsAcross() const { return columns_; }
    double topMargin() const { return topMargin_; }
    double lastRow() const { return lastRow_; }
    double currentRow() const { return currentRow_; }
    int currentFont() const { return font_; }
    double fontSize() const { return fontSize_; }
    const std::string& pageSizeName() const { return pageSizeName_; }
    char orientation() const { return orientation_; }
    uint64_t filePosition() const { return position_; }

private:
    struct Font { int index; int object; bool written; };
    struct Image { std::string key; int object; PdfImage image; bool written; };
    struct PlacedImage { int image; double x, top, height, width; };
    struct Outline { std::string title; int level; int page; double y; };

    void requireOpen() const;
    void reset();
    void ensurePage();
    void loadWidths();
    int glyphWidth(int font, unsigned char c) const;
    double widthPoints(std::string_view text, int font, double size);

    int registerFont(int fontIndex);
    void selectPageFont(int position);
    int fontPosition(int fontIndex) const;
    void applyFont(int fontIndex, double size);

    void toPoints(double row, double col, std::string_view unit, bool exact, double& x, double& y);
    double columnToX(double col) const;
    void say(std::string_view text, double x, double y);
    void drawBox(double x0, double y0, double x1, double y1, double border, double shade, std::string_view colour);
    std::string record(std::string_view op, std::string_view id, std::vector<PdfValue> args);
    void replay(const PdfHeaderItem& item);
    void applyPageSetup();

    void closePage();
    void discardPage();
    void beginObject(int number);
    void emit(std::string_view bytes);
    void flush();

    // file
    std::FILE* file_ = nullptr;
    fs::path target_;
    fs::path temp_;
    std::string out_;
    uint64_t position_ = 0;

    // page setup
    int font_ = 1;
    double fontSize_ = 10;
    int lpi_ = 6;
    std::string pageSizeName_ = "LETTER";
    char orientation_ = 'P';
    double pageWidth_ = 612, pageHeight_ = 792;
    int columns_ = 200;
    double topMargin_ = 1;
    double leftMarginMm_ = 10;
    double lastRow_ = 65;
    bool marginsChanged_ = true;

    // pages
    int pageCount_ = 0;
    bool pageOpen_ = false;
    double currentRow_ = 0;
    int lastFontWritten_ = 0;
    double lastSizeWritten_ = 0;
    std::string content_;
    std::vector<int> pageFonts_;
    std::vector<PlacedImage> pageImages_;
    int lastObject_ = 1;
    int nextFree_ = 6;
    std::vector<int> pageObjects_;
    std::vector<uint64_t> offsets_;

    std::vector<Font> fonts_;
    std::vector<Image> images_;
    std::vector<Outline> outlines_;

    // headers
    std::vector<PdfHeaderItem> headers_;
    std::map<std::string, int, std::less<>> headerCounters_;
    bool headerEditing_ = false;
    bool replaying_ = false;

    std::vector<int16_t> widths_;
};

using AREPORT = PdfDocument;

// ---- The writer's operations by their names ------------------------------

void PDFOPEN(AREPORT& r, const fs::path& file, int columnsAcross = 200, bool flag = false);
void PDFNEWPAGE(AREPORT& r, std::string_view pageSize = {}, std::string_view orientation = {},
                int linesPerInch = 0, std::string_view family = {}, int style = -1, double fontSize = 0);
std::string PDFATSAY(AREPORT& r, std::string_view text, double row, double col, std::string_view unit = "R",
                     bool exact = false, std::string_view headerId = {});
void PDFCLOSE(AREPORT& r);

std::string PDFSETFONT(AREPORT& r, std::string_view family = "Times", int style = 0, double size = 10,
                       std::string_view headerId = {});
void PDFNORMAL(AREPORT& r);
void PDFBOLD(AREPORT& r);
void PDFITALIC(AREPORT& r);
void PDFBOLDITALIC(AREPORT& r);
std::string PDFGETFONTINFO(const AREPORT& r, std::string_view what = "NAME");
double PDFLEN(AREPORT& r, std::string_view text);
std::string PDFREVERSE(std::string_view text);
std::string PDFUNDERLINE(std::string_view text);
std::string PDFCENTER(AREPORT& r, std::string_view text, double row, std::optional<double> col = {},
                      std::string_view unit = "R", bool exact = false, std::string_view headerId = {});
std::string PDFRJUST(AREPORT& r, std::string_view text, double row, double col, std::string_view unit = "R",
                     bool exact = false, std::string_view headerId = {});
std::string PDFBOX(AREPORT& r, double top, double left, double bottom, double right, double border = 0,
                   double shade = 0, std::string_view unit = "M", std::string_view colour = {},
                   std::string_view headerId = {});
void PDFBOX1(AREPORT& r, double top, double left, double bottom, double right, double lineWidth = 0.5,
             std::string_view strokeColour = {}, std::string_view fillColour = {});
int PDFTEXT(AREPORT& r, std::string_view text, double top, double left, double width, int indent = -1,
            int align = 1, std::string_view unit = "R", std::string_view prefix = {}, bool print = true);
int PDFTEXTCOUNT(AREPORT& r, std::string_view text, double top, double left, double width, int indent = -1,
                 int align = 1, std::string_view unit = "R");
double PDFNEWLINE(AREPORT& r, int n = 1);
double PDFCHECKLINE(AREPORT& r, double row);
void PDFPAGESIZE(AREPORT& r, std::string_view name);
void PDFPAGEORIENT(AREPORT& r, std::string_view code);
void PDFSETLPI(AREPORT& r, int lpi);
int PDFPAGENUMBER(AREPORT& r, int n = 0);
std::string PDFIMAGE(AREPORT& r, const fs::path& file, double row, double col, std::string_view unit = "R",
                     double height = 0, double width = 0, std::string_view headerId = {});
double PDFM2X(const AREPORT& r, double mm);
double PDFM2Y(const AREPORT& r, double mm);
double PDFX2M(const AREPORT& r, double points);
double PDFR2D(const AREPORT& r, double row);
double PDFR2M(const AREPORT& r, double row);
double PDFM2R(const AREPORT& r, double mm);
void PDFBOOKOPEN(AREPORT& r);
void PDFBOOKADD(AREPORT& r, std::string_view title, int level = 1, int page = 0, double row = -1);
void PDFBOOKCLOSE(AREPORT& r);

void PDFOPENHEADER(AREPORT& r, const fs::path& file);
void PDFEDITONHEADER(AREPORT& r);
void PDFEDITOFFHEADER(AREPORT& r);
void PDFCLOSEHEADER(AREPORT& r);
bool PDFDELETEHEADER(AREPORT& r, std::string_view id);
bool PDFENABLEHEADER(AREPORT& r, std::string_view id);
bool PDFDISABLEHEADER(AREPORT& r, std::string_view id);
void PDFSAVEHEADER(const AREPORT& r, const fs::path& file);
std::string PDFHEADER(AREPORT& r, std::string_view op, std::string_view id, std::vector<PdfValue> args);
void PDFDRAWHEADER(AREPORT& r);
void PDFMARGINS(AREPORT& r);
// Records the sample header (double page frame, two shaded title bars,
// "Test Line 1" to "Test Line 5", date and time, "Page: #pagenumber#") for
// the given page setup and saves it to `file`.
void PDFCREATEHEADER(const fs::path& file, std::string_view pageSize = "LETTER", std::string_view orientation = "P",
                     int linesPerInch = 6, int columnsAcross = 200);

// ---- Text utilities -------------------------------------------------------

// "HH:MM[:SS]" on the 24-hour clock -> "hh:mm am" / "hh:mm pm".
std::string TIMEASAMPM(std::string_view time);
// Words of `text` separated by any of `delimiters` (runs of delimiters count
// once). Mode 0 counts the words, 1 returns word n, 2 its 1-based position
// (0 when there is none); modes 0 and 2 return the number as text.
std::string ALLTOKEN(std::string_view text, std::string_view delimiters, int n, int mode);
int NUMTOKEN(std::string_view text, std::string_view delimiters);
std::string TOKEN(std::string_view text, std::string_view delimiters, int n);
int ATTOKEN(std::string_view text, std::string_view delimiters, int n);
// The word separators of word wrap: 0, 9, 10, 13, 26, 32, 138, 141.
std::string_view pdfWordSeparators();
int NUMAT(std::string_view search, std::string_view text);
uint64_t FILEPOS(const AREPORT& r);
int64_t FILESIZE(const fs::path& file);  // -1 when it cannot be read
std::string CHR_RGB(unsigned char code);

}  // namespace zq::forms
