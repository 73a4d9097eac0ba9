// Where text lands: units, centring, right alignment and word wrap, checked
// with the positions poppler reads back from the file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "forms/pdf/writer.hpp"
#include "forms/tests/pdf_test_support.hpp"

namespace zq::forms {
namespace {

using test::TempDir;
// Points per millimetre, about 2.83: multiply millimetres by it to get points, divide points by it
// to get millimetres.
constexpr double kMm = 72.0 / 25.4;

TEST(PdfLayout, UnitsConvertToPoints) {
    TempDir dir;
    auto file = dir / "units.pdf";
    AREPORT r;
    PDFOPEN(r, file, 200);
    PDFNEWPAGE(r, "LETTER", "P", 6);
    // left margin 10 mm = 28.35 pt; printable width 612 - 2 x 28.35 - 9
    PDFATSAY(r, "R00", 0, 0);                   // row 0 + top margin 1
    // At 6 lines an inch a row is 12 points, so y is 792 - 10 x 12 = 672. A column is 546.31 / 200
    // = 2.73 points, so x is 28.35 + 273.15 = 301.50.
    PDFATSAY(r, "R10", 10, 100, "R", true);     // exact: no margin
    PDFATSAY(r, "M", 25.4, 12.7, "M");
    PDFATSAY(r, "B", 500, 300, "B");
    PDFATSAY(r, "D", 400, 200, "D");
    // From here a row is 72 / 8 = 9 points: row 8 lands at 792 - 72 = 720, and column 200 is the
    // right end of the printable width.
    PDFSETLPI(r, 8);
    PDFATSAY(r, "L8", 8, 200, "R", true);
    PDFCLOSE(r);
    // The runs are searched as plain bytes, which needs page content written uncompressed and
    // numbers with two decimals.
    std::string pdf = test::readBytes(file);
    for (const char* run : {"28.35 780.00 Td (R00)", "301.50 672.00 Td (R10)", "36.00 720.00 Td (M)",
                            "300.00 500.00 Td (B)", "200.00 400.00 Td (D)", "574.65 720.00 Td (L8)"})
        EXPECT_NE(pdf.find(run), std::string::npos) << run;

    // No PDFOPEN or PDFNEWPAGE on this one: the conversions must already work with a page 792
    // points high and 6 lines an inch.
    AREPORT c;
    EXPECT_NEAR(PDFM2X(c, 25.4), 72, 1e-9);
    EXPECT_NEAR(PDFM2Y(c, 25.4), 720, 1e-9);
    EXPECT_NEAR(PDFX2M(c, 72), 25.4, 1e-9);
    EXPECT_NEAR(PDFR2D(c, 6), 720, 1e-9);
    EXPECT_NEAR(PDFR2M(c, 6), 25.4, 1e-9);
    EXPECT_NEAR(PDFM2R(c, 25.4), 6, 1e-9);
}

// fonts.dat against the metrics poppler knows for the standard fonts: a
// centred or right-aligned word lands where the viewer draws it, in every
// family and style.
TEST(PdfLayout, CentreAndRightAlignmentAgreeWithTheViewer) {
    TempDir dir;
    auto file = dir / "align.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    PDFNEWPAGE(r);
    const char* families[] = {"Times", "Helvetica", "Courier"};
    std::vector<std::string> centred, right;
    int row = 0;
    for (int f = 0; f < 3; ++f) {
        for (int style = 0; style < 4; ++style) {
            PDFSETFONT(r, families[f], style, 11);
            // Family and style digits make each head unique, such as "Cent(W)12", so a word can be
            // traced back to its font.
            std::string tag = std::to_string(f) + std::to_string(style);
            // The parentheses are delimiters of PDF strings and the last four bytes lie outside
            // ASCII, so escaping and the widths of accented characters count in the position too.
            centred.push_back("Cent(W)" + tag + "\xC0\xE9\x80\x8C");
            right.push_back("Right%ql" + tag + "\xDF\xFC");
            PDFCENTER(r, centred.back(), row, 100.0);
            PDFRJUST(r, right.back(), row + 1, 190);
            // Two rows used and one left free: the twelve combinations take rows 0 to 34.
            row += 3;
        }
    }
    PDFSETFONT(r, "Helvetica", 0, 10);
    // Glyph widths of T, o, t, a, l in thousandths of the font size: 2223 x 10 / 1000 = 22.23
    // points, or 7.84 mm, the unit PDFLEN returns.
    EXPECT_NEAR(PDFLEN(r, "Total"), (611 + 556 + 278 + 556 + 222) * 10 / 1000.0 / kMm, 1e-9);
    // The width is a plain sum of glyph widths, so the order of the letters must not change it.
    EXPECT_NEAR(PDFLEN(r, PDFREVERSE("Total")), PDFLEN(r, "Total"), 1e-9);
    PDFCLOSE(r);

    test::expectQpdfClean(file);
    auto words = test::pdfWords(file);
    // The same column grid as in the units test. PDFOPEN got no column count here, so the 200
    // relies on its default.
    const double left = 10 * kMm, step = (612 - 2 * left - 9) / 200;
    for (size_t i = 0; i < centred.size(); ++i) {
        // pdftotext gives UTF-8; find the word by its ASCII head
        const test::Word* c = nullptr;
        // Both pointers refer to elements of words, which must stay unchanged while they are used.
        const test::Word* rj = nullptr;
        for (const auto& w : words) {
            // The head is 9 characters, "Cent(W)" and two digits; the right-aligned one is 10.
            // Comparing further would set single bytes against UTF-8 sequences.
            if (w.text.rfind(centred[i].substr(0, 9), 0) == 0) c = &w;
            if (w.text.rfind(right[i].substr(0, 10), 0) == 0) rj = &w;
        }
        ASSERT_NE(c, nullptr) << centred[i];
        ASSERT_NE(rj, nullptr) << right[i];
        EXPECT_NEAR((c->xMin + c->xMax) / 2, left + 100 * step, 0.1) << centred[i];
        // Right-aligned text ends 1 mm before its column: 28.35 + 190 x 2.73 - 2.83 = 544.50
        // points.
        EXPECT_NEAR(rj->xMax, left + 190 * step - kMm, 0.1) << right[i];
    }
}

// Amounts right-aligned on one column stay aligned in the text layout.
TEST(PdfLayout, RightAlignedColumnInTextLayout) {
    TempDir dir;
    auto file = dir / "table.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    // In a fixed-pitch font a character column in the text output corresponds to a fixed distance
    // on the page, so string positions can stand for alignment.
    PDFNEWPAGE(r, "LETTER", "P", 6, "Courier", 0, 10);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Office visit", "125.00"}, {"X-ray", "1,250.50"}, {"Copay", "5.00"}, {"Total", "1,380.50"}};
    int row = 2;
    for (const auto& [label, amount] : rows) {
        PDFATSAY(r, label, row, 10);
        PDFRJUST(r, amount, row, 120);
        ++row;
    }
    PDFCLOSE(r);
    std::string text = test::pdfLayoutText(file);
    // Sets keep distinct values, so a single element at the end means that all rows share one
    // position.
    std::set<size_t> ends, starts;
    for (const auto& [label, amount] : rows) {
        size_t at = text.find(label);
        ASSERT_NE(at, std::string::npos) << text;
        // On the first line rfind returns npos, and adding 1 wraps it to 0, the start of the text.
        size_t lineStart = text.rfind('\n', at) + 1;
        size_t lineEnd = text.find('\n', at);
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        EXPECT_TRUE(line.ends_with(amount)) << line;
        ends.insert(line.size());
        starts.insert(at - lineStart);
    }
    EXPECT_EQ(ends.size(), 1u) << text;
    EXPECT_EQ(starts.size(), 1u) << text;
}

// Lines of a wrapped text as poppler reads them: words grouped by baseline.
struct Line { double xMin, xMax, y; std::string text; };
// Words up to 40 points past the right edge are kept, so an overrunning line reaches the width
// checks instead of dropping out. Words further out are ignored.
std::vector<Line> linesOf(const std::vector<test::Word>& words, double fromX, double toX) {
    std::map<long, Line> byY;
    for (const auto& w : words) {
        if (w.xMin < fromX - 1 || w.xMax > toX + 40) continue;
        // Tenths of a point as key: words whose bottoms round to the same tenth join one line. The
        // map's order then gives the lines from top to bottom, as y grows downwards here.
        long key = std::lround(w.yMax * 10);
        auto [it, fresh] = byY.try_emplace(key, Line{w.xMin, w.xMax, w.yMax, w.text});
        if (!fresh) {
            it->second.xMin = std::min(it->second.xMin, w.xMin);
            it->second.xMax = std::max(it->second.xMax, w.xMax);
            it->second.text += " " + w.text;
        }
    }
    std::vector<Line> out;
    for (auto& [k, l] : byY) out.push_back(l);
    return out;
}

// The alignments are 1 left, 2 centred, 3 right and 4 justified. A negative indent means none; 4
// indents the first line by four blanks.
TEST(PdfLayout, WordWrapKeepsLinesInsideTheWidth) {
    const std::string text =
        "The claim was submitted on time and the carrier acknowledged receipt of the whole batch, "
        "with every service line accepted.\r\n\r\n"
        "Second paragraph: Supercalifragilisticexpialidociousandthensomemorelettersmore ends here.";
    const double leftMm = 20, widthMm = 60;
    struct Case { int align; int indent; };
    const Case cases[] = {{1, -1}, {2, -1}, {3, -1}, {4, -1}, {1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE("align " + std::to_string(c.align) + " indent " + std::to_string(c.indent));
        TempDir dir;
        auto file = dir / "wrap.pdf";
        AREPORT r;
        PDFOPEN(r, file);
        PDFNEWPAGE(r, "LETTER", "P", 6, "Helvetica", 0, 10);
        // PDFTEXTCOUNT gets the same arguments as PDFTEXT and must predict its line count. It runs
        // first, so it must not draw either, or the text would come back twice.
        int counted = PDFTEXTCOUNT(r, text, 30, leftMm, widthMm, c.indent, c.align, "M");
        int lines = PDFTEXT(r, text, 30, leftMm, widthMm, c.indent, c.align, "M");
        PDFCLOSE(r);
        EXPECT_EQ(counted, lines);
        test::expectQpdfClean(file);

        const double x0 = leftMm * kMm, x1 = (leftMm + widthMm) * kMm;
        auto got = linesOf(test::pdfWords(file), x0, x1);
        // Poppler returns no word for the empty line, so the count of lines found is one short of
        // what PDFTEXT reports.
        ASSERT_EQ(static_cast<int>(got.size()) + 1, lines);   // one empty line between the paragraphs
        std::string all;
        int paragraphGaps = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const Line& l = got[i];
            all += l.text + " ";
            EXPECT_GE(l.xMin, x0 - 0.1) << l.text;
            EXPECT_LE(l.xMax, x1 + 0.1) << l.text;
            // Line pitch is 12 points, 24 across the empty line; 13 separates the two. Justified
            // text leaves the last line of a paragraph ragged, and a line of one word has no gap
            // to stretch.
            const bool lastOfParagraph = i + 1 == got.size() || got[i + 1].y - l.y > 13;
            const bool severalWords = l.text.find(' ') != std::string::npos;
            if (c.align == 3 || (c.align == 4 && !lastOfParagraph && severalWords)) {
                EXPECT_NEAR(l.xMax, x1, 0.2) << l.text;
            }
            if (c.align == 2) {
                EXPECT_NEAR((l.xMin + l.xMax) / 2, (x0 + x1) / 2, 0.2) << l.text;
            }
            if (c.align == 1 && c.indent < 0) {
                EXPECT_NEAR(l.xMin, x0, 0.1) << l.text;
            }
            if (i > 0) {
                double gap = l.y - got[i - 1].y;   // one row of 12 points, two across the paragraph break
                if (gap > 13) ++paragraphGaps;
                EXPECT_NEAR(gap, gap > 13 ? 24 : 12, 0.01);
            }
        }
        EXPECT_EQ(paragraphGaps, 1);
        if (c.indent > 0) {
            // 4 x 278 x 10 / 1000 = 11.12 points, so the first line starts at 56.69 + 11.12 =
            // 67.81 and the second is back at 56.69.
            EXPECT_NEAR(got[0].xMin, x0 + 4 * 278 * 10 / 1000.0, 0.1);   // four blanks of Helvetica 10
            EXPECT_NEAR(got[1].xMin, x0, 0.1);
        }
        // every word comes back, the long one in pieces
        for (const char* w : {"claim", "accepted.", "Second", "here."}) EXPECT_NE(all.find(w), std::string::npos) << w;
        // Line ends became blanks in all; dropping the blanks rejoins a word split across lines,
        // and a letter lost at a split would show.
        std::string joined;
        for (char ch : all)
            if (ch != ' ') joined += ch;
        EXPECT_NE(joined.find("Supercalifragilisticexpialidociousandthensomemorelettersmore"), std::string::npos);
    }
}

// Row units start a new page when a row passes the last row.
TEST(PdfLayout, RowsPastTheLastRowContinueOnANewPage) {
    TempDir dir;
    auto file = dir / "rows.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    PDFNEWPAGE(r, "LETTER", "P", 6);
    EXPECT_EQ(r.lastRow(), 65);
    double row = 0;
    for (int i = 0; i < 100; ++i) {
        PDFATSAY(r, "Line" + std::to_string(i), row, 0);
        // The returned row must be fed back, since after a page change it starts again near the
        // top. Line0 to Line64 fill page 1 and Line65 opens page 2.
        row = PDFNEWLINE(r);
    }
    // a row past the last row: the page number is the one of the new page
    PDFATSAY(r, "Page#pagenumber#", 80, 0);
    PDFCLOSE(r);
    test::expectQpdfClean(file);
    EXPECT_EQ(test::pdfPageCount(file), 3);
    auto words = test::pdfWords(file);
    EXPECT_NE(test::findWord(words, "Page3", 3), nullptr);
    const test::Word* last1 = test::findWord(words, "Line64", 1);
    const test::Word* first2 = test::findWord(words, "Line65", 2);
    ASSERT_NE(last1, nullptr);
    ASSERT_NE(first2, nullptr);
    // Equal bottoms show that the first row of the new page gets the same top margin as row 0 of
    // page 1.
    EXPECT_NEAR(first2->yMax, test::findWord(words, "Line0", 1)->yMax, 0.01);
    EXPECT_NE(test::findWord(words, "Line99", 2), nullptr);
}


// Boxes rendered by poppler: shade, colour mark, border bars and the
// stroked box, read back as pixels at 72 dpi (one pixel a point).
TEST(PdfLayout, BoxesFillAndFrame) {
    TempDir dir;
    auto file = dir / "boxes.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    PDFNEWPAGE(r);
    PDFBOX(r, 700, 100, 600, 200, 0, 50, "D");                                   // grey 0.5
    // The length 4 is needed: without it the string would end at the first zero byte. The bytes
    // after the leading mark are red, green and blue.
    PDFBOX(r, 700, 300, 600, 400, 0, 100, "D", std::string("\xFD\xFF\x00\x00", 4));   // red
    PDFBOX(r, 150, 20, 180, 60, 3, 0, "M");                                       // frame only, 3 mm bars
    PDFBOX1(r, 400, 400, 300, 500, 4, {}, std::string("\xFD\x00\x00\xFF", 4));       // blue, black edge
    PDFATSAY(r, "After", 500, 100, "B");
    PDFCLOSE(r);
    test::expectQpdfClean(file);
    // the text after the boxes is black again
    EXPECT_NE(test::readBytes(file).find(" Q\r\nBT /Fo1 10.00 Tf 100.00 500.00 Td (After) Tj ET"), std::string::npos);

    auto render = test::run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", file.string(), (dir / "page").string()});
    ASSERT_EQ(render.status, 0) << render.err;
    std::string ppm = test::readBytes(dir / "page-1.ppm");
    size_t at = 0;
    for (int i = 0; i < 3; ++i) at = ppm.find('\n', at) + 1;   // P6, size, maximum
    // Three bytes a pixel, rows from the top, 612 pixels a row. For (150, 650) the row is 792 -
    // 650 = 142 and the offset (142 x 612 + 150) x 3 past the header.
    auto pixel = [&](double x, double yFromBottom) {
        size_t px = static_cast<size_t>(x), py = static_cast<size_t>(792 - yFromBottom);
        size_t o = at + (py * 612 + px) * 3;
        return std::array<int, 3>{static_cast<unsigned char>(ppm[o]), static_cast<unsigned char>(ppm[o + 1]),
                                  static_cast<unsigned char>(ppm[o + 2])};
    };
    // A tolerance of 3 per channel absorbs rounding, such as 127 or 128 for half grey.
    auto near = [](std::array<int, 3> got, std::array<int, 3> want) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - want[k]) > 3) return false;
        return true;
    };
    EXPECT_TRUE(near(pixel(150, 650), {128, 128, 128}));
    EXPECT_TRUE(near(pixel(350, 650), {255, 0, 0}));
    // the millimetre box: left edge at 20.5 mm, bars 3 mm wide, inside left white
    const double mm = kMm;
    // The vertical millimetres count from the top, hence 792 minus them; 165 is halfway down the
    // box, so this sample hits the left bar. The next one, at 151.5, hits the top bar.
    EXPECT_TRUE(near(pixel(22 * mm, 792 - 165 * mm), {0, 0, 0}));
    EXPECT_TRUE(near(pixel(40 * mm, 792 - 151.5 * mm), {0, 0, 0}));
    EXPECT_TRUE(near(pixel(40 * mm, 792 - 165 * mm), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(19.5 * mm, 792 - 165 * mm), {255, 255, 255}));
    EXPECT_TRUE(near(pixel(450, 350), {0, 0, 255}));
    // Half a point inside the box falls on the black edge, the centre shows the fill, and 10
    // points outside stays white.
    EXPECT_TRUE(near(pixel(400.5, 350), {0, 0, 0}));
    EXPECT_TRUE(near(pixel(390, 350), {255, 255, 255}));
}

}  // namespace
}  // namespace zq::forms
