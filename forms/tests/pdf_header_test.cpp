// Repeating page headers, their saved record format, and the small text
// helpers of the writer.
#include <gtest/gtest.h>

#include "forms/pdf/writer.hpp"
#include "forms/tests/pdf_test_support.hpp"

namespace zq::forms {
namespace {

using test::TempDir;

// Records a page header once and checks how it behaves afterwards: drawn on new pages, switched by
// id, and saved and read back. Calls made between PDFEDITONHEADER and PDFEDITOFFHEADER become
// header items and return an id, either the one given or the call's name with a running number.
// The later tests use those ids to disable, enable or delete items, so the order of the calls here
// fixes the names they rely on. The record format and the text helpers are tested on their own.
void recordSampleHeader(AREPORT& r) {
    PDFEDITONHEADER(r);
    EXPECT_EQ(PDFSETFONT(r, "Helvetica", 1, 14), "PDFSETFONT1");
    EXPECT_EQ(PDFCENTER(r, "Monthly Claims", 3, {}, "R", true), "PDFCENTER1");
    EXPECT_EQ(PDFBOX(r, 5, 10, 25, 205, 0, 20, "M", "", "bar"), "bar");
    // The running number is kept per kind of call: this is the second PDFSETFONT and so gets 2,
    // though it is the fourth item.
    EXPECT_EQ(PDFSETFONT(r, "Times", 0, 10), "PDFSETFONT2");
    // The placeholder is stored as written and filled in when a page is drawn, so each page shows
    // its own number.
    EXPECT_EQ(PDFRJUST(r, "Page: #pagenumber#", 64, 200, "R", true), "PDFRJUST1");
    EXPECT_EQ(PDFATSAY(r, "Confidential", 64, 0, "R", true), "PDFATSAY1");
    PDFEDITOFFHEADER(r);
}

TEST(PdfHeader, ItemsRepeatOnEveryPageAndKeepTheBodyClear) {
    TempDir dir;
    auto file = dir / "header.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    recordSampleHeader(r);
    // Only the six drawing calls count; switching the edit mode on and off adds no item.
    EXPECT_EQ(r.headerItems().size(), 6u);
    PDFNEWPAGE(r, "LETTER", "P", 6, "Courier", 0, 10);
    EXPECT_EQ(r.topMargin(), 7);    // below the shaded bar that ends 25 mm down
    EXPECT_EQ(r.lastRow(), 62);     // above the footer line at row 64
    double row = 0;
    // Rows 7 to 62 give 56 lines a page, so 100 lines need two pages. The first line asks for row
    // 0, which the header occupies, and must still end up below the bar.
    for (int i = 0; i < 100; ++i) {
        PDFATSAY(r, "Body" + std::to_string(i), row, 0);
        row = PDFNEWLINE(r);
    }
    PDFCLOSE(r);

    test::expectQpdfClean(file);
    const int pages = test::pdfPageCount(file);
    EXPECT_EQ(pages, 2);
    auto words = test::pdfWords(file);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const test::Word* title = test::findWord(words, "Monthly", page);
        const test::Word* number = test::findWord(words, std::to_string(page), page);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(number, nullptr);
        ASSERT_NE(test::findWord(words, "Confidential", page), nullptr);
        // The starting values lie outside any page, so the first body word replaces both.
        double top = 1e9, bottom = 0;
        for (const auto& w : words) {
            if (w.page != page || w.text.rfind("Body", 0) != 0) continue;
            top = std::min(top, w.yMin);
            bottom = std::max(bottom, w.yMax);
            // the header's Times is put back to the page's Courier: 6 points a character
            EXPECT_NEAR(w.xMax - w.xMin, 6.0 * w.text.size(), 0.01) << w.text;
        }
        // 25 mm is 25 * 72 / 25.4, about 70.9 points. The word positions are measured from the top
        // of the page, so greater means lower down.
        EXPECT_GT(top, 25 * 72 / 25.4);    // below the bar
        EXPECT_GT(top, title->yMax);
        EXPECT_LT(bottom, number->yMin);   // above the footer
    }
    EXPECT_NE(test::pdfLayoutText(file, 2).find("Page: 2"), std::string::npos);
}

TEST(PdfHeader, ItemsAreSwitchedAndDeletedById) {
    TempDir dir;
    auto file = dir / "switch.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    recordSampleHeader(r);
    PDFNEWPAGE(r);
    PDFATSAY(r, "one", 10, 10);
    // Page 1 is still open here, yet it keeps its title: a switch counts from the next PDFNEWPAGE
    // on, because the header has already been drawn on the current page.
    EXPECT_TRUE(PDFDISABLEHEADER(r, "PDFCENTER1"));
    PDFNEWPAGE(r);
    PDFATSAY(r, "two", 10, 10);
    EXPECT_TRUE(PDFENABLEHEADER(r, "PDFCENTER1"));
    EXPECT_TRUE(PDFDELETEHEADER(r, "PDFATSAY1"));
    // The item is gone after the first call, so deleting it again reports false, just as an
    // unknown id does below.
    EXPECT_FALSE(PDFDELETEHEADER(r, "PDFATSAY1"));
    EXPECT_FALSE(PDFENABLEHEADER(r, "nothing"));
    PDFNEWPAGE(r);
    PDFATSAY(r, "three", 10, 10);
    // Drops the whole header, so page 4 holds its body text alone.
    PDFCLOSEHEADER(r);
    PDFNEWPAGE(r);
    PDFATSAY(r, "four", 10, 10);
    PDFCLOSE(r);
    // Every page's first run names its font, also when the page before
    // ended in the same font as the header.
    std::string pdf = test::readBytes(file);
    int streams = 0;
    for (size_t at = pdf.find(" 0 R >>\r\nstream"); at != std::string::npos;
         at = pdf.find(" 0 R >>\r\nstream", at + 1)) {
        ++streams;
        // Finds the first text block after the start of this stream; it must open with a font
        // selection, since a page inherits no font from the one before.
        size_t bt = pdf.find("BT ", at);
        EXPECT_EQ(pdf.compare(bt, 6, "BT /Fo"), 0) << "page " << streams;
    }
    // Guards the loop above: if the search pattern no longer matched the page streams, the loop
    // would check nothing and pass.
    EXPECT_EQ(streams, 4);
    auto has = [&](int page, const char* text) {
        return test::pdfLayoutText(file, page).find(text) != std::string::npos;
    };
    EXPECT_TRUE(has(1, "Monthly") && has(1, "Confidential"));
    EXPECT_TRUE(!has(2, "Monthly") && has(2, "Confidential"));
    EXPECT_TRUE(has(3, "Monthly") && !has(3, "Confidential"));
    EXPECT_TRUE(!has(4, "Monthly") && !has(4, "Page:") && has(4, "four"));
}

TEST(PdfHeader, SavedHeaderReadsBackTheSame) {
    TempDir dir;
    AREPORT r;
    PDFOPEN(r, dir / "a.pdf");
    recordSampleHeader(r);
    // One item is disabled before saving so that the flag, too, has to survive the round trip.
    PDFDISABLEHEADER(r, "PDFATSAY1");
    // Editing can be taken up again: the image is added to the items already recorded.
    PDFEDITONHEADER(r);
    test::writeBytes(dir / "logo.jpg", test::makeJpeg(16, 16));
    PDFIMAGE(r, dir / "logo.jpg", 1, 2, "M", 10, 20);
    PDFEDITOFFHEADER(r);
    PDFSAVEHEADER(r, dir / "saved.hdr");
    // A copy taken before the report is closed, to compare with what the second report reads back.
    auto saved = r.headerItems();
    PDFCLOSE(r);

    AREPORT again;
    PDFOPEN(again, dir / "b.pdf");
    PDFOPENHEADER(again, dir / "saved.hdr");
    ASSERT_EQ(again.headerItems().size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(again.headerItems()[i].op, saved[i].op);
        EXPECT_EQ(again.headerItems()[i].id, saved[i].id);
        EXPECT_EQ(again.headerItems()[i].enabled, saved[i].enabled);
        EXPECT_EQ(again.headerItems()[i].args, saved[i].args) << saved[i].id;
    }
    // Loading a header draws nothing by itself; it takes a new page to make the items appear.
    PDFNEWPAGE(again);
    PDFCLOSE(again);
    std::string text = test::pdfLayoutText(dir / "b.pdf");
    EXPECT_NE(text.find("Monthly Claims"), std::string::npos);
    EXPECT_NE(text.find("Page: 1"), std::string::npos);
    EXPECT_EQ(text.find("Confidential"), std::string::npos);
    EXPECT_NE(test::readBytes(dir / "b.pdf").find("/Image1 Do"), std::string::npos);
    EXPECT_THROW(PDFOPENHEADER(again, dir / "missing.hdr"), PdfError);
}

TEST(PdfHeader, RecordFormat) {
    // A record is a type letter, a length in two bytes with the low byte first, and the value as
    // text. For an array the two bytes count elements, not bytes: the nested example is 3 + 4 + 3
    // + 4 = 14 bytes. The sizes are passed to std::string because a zero byte would otherwise end
    // the text, and literals are split where a following letter or digit would be read as part of
    // the hex escape.
    const std::vector<std::pair<PdfValue, std::string>> cases = {
        {PdfValue::str("AB"), std::string("C\x02\x00" "AB", 5)},
        {PdfValue::str(""), std::string("C\x00\x00", 3)},
        {PdfValue::num(12), std::string("N\x02\x00" "12", 5)},
        {PdfValue::num(-3.5), std::string("N\x04\x00" "-3.5", 7)},
        {PdfValue::date("20261217"), std::string("D\x08\x00" "20261217", 11)},
        {PdfValue::logic(true), std::string("L\x01\x00T", 4)},
        {PdfValue::logic(false), std::string("L\x01\x00" "F", 4)},
        {PdfValue{}, std::string("U\x00\x00", 3)},
        {PdfValue::array({PdfValue::str("x"), PdfValue::array({PdfValue::num(7)})}),
         std::string("A\x02\x00" "C\x01\x00x" "A\x01\x00" "N\x01\x00" "7", 14)},
    };
    for (const auto& [value, bytes] : cases) {
        EXPECT_EQ(WRITEDATA(value), bytes);
        PdfValue back;
        size_t pos = 0;
        ASSERT_TRUE(readValue(bytes, pos, back));
        // The position must land exactly behind the record, because the next element of an array
        // or file is read from there.
        EXPECT_EQ(pos, bytes.size());
        EXPECT_EQ(back, value);
    }
    // Two bytes can hold a length of at most 65,535, so 70,000 characters must be refused rather
    // than stored with a wrong length.
    EXPECT_THROW(WRITEDATA(PdfValue::str(std::string(70000, 'x'))), PdfError);

    // a cut file gives the elements read whole before the cut
    TempDir dir;
    ARRAY2FILE(dir / "values", {PdfValue::str("first"), PdfValue::num(2), PdfValue::str("third")});
    EXPECT_EQ(FILE2ARRAY(dir / "values").size(), 3u);
    std::string bytes = test::readBytes(dir / "values");
    // Losing two bytes leaves the last record shorter than its stated length, so "third" is
    // dropped as a whole instead of coming back as "thi".
    test::writeBytes(dir / "cut", bytes.substr(0, bytes.size() - 2));
    auto cut = FILE2ARRAY(dir / "cut");
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1], PdfValue::num(2));
}

TEST(PdfHeader, SampleHeaderFile) {
    TempDir dir;
    // Writes a ready header file without any open report; the report below only loads it.
    PDFCREATEHEADER(dir / "sample.hdr", "LETTER", "P", 6, 200);
    AREPORT r;
    PDFOPEN(r, dir / "sample.pdf");
    PDFOPENHEADER(r, dir / "sample.hdr");
    for (int page = 0; page < 2; ++page) {
        PDFNEWPAGE(r, "LETTER", "P", 6, "Times", 0, 10);
        PDFATSAY(r, "Body text", 0, 0);
    }
    PDFCLOSE(r);
    test::expectQpdfClean(dir / "sample.pdf");
    for (int page = 1; page <= 2; ++page) {
        std::string text = test::pdfLayoutText(dir / "sample.pdf", page);
        for (int line = 1; line <= 5; ++line)
            EXPECT_NE(text.find("Test Line " + std::to_string(line)), std::string::npos) << text;
        EXPECT_NE(text.find("Page: " + std::to_string(page)), std::string::npos) << text;
        // The header prints the time of day, which changes from run to run, so only its ending is
        // checked.
        EXPECT_TRUE(text.find(" am") != std::string::npos || text.find(" pm") != std::string::npos) << text;
        // the body starts below the title block
        EXPECT_LT(text.find("Test Line 5"), text.find("Body text")) << text;
    }
}

TEST(PdfText, Helpers) {
    // Covers the edges of the twelve-hour clock: hour 0 becomes 12 am, 12 stays 12 pm and 13
    // becomes 01 pm. Seconds are cut off, not rounded, as 09:30:59 shows.
    const std::pair<const char*, const char*> times[] = {
        {"00:05:00", "12:05 am"}, {"09:30:59", "09:30 am"}, {"12:00:00", "12:00 pm"},
        {"13:45:10", "01:45 pm"}, {"23:59:59", "11:59 pm"}};
    for (auto [in, out] : times) EXPECT_EQ(TIMEASAMPM(in), out) << in;

    // Neighbouring separators count as one, and those at either end make no empty token, which
    // leaves three.
    const std::string text = "  one, two  three,";
    EXPECT_EQ(NUMTOKEN(text, " ,"), 3);
    EXPECT_EQ(TOKEN(text, " ,", 2), "two");
    EXPECT_EQ(TOKEN(text, " ,", 4), "");
    // Positions count from 1: the two blanks, "one", the comma and the rest put "three" at 13. A
    // token that does not exist gives 0.
    EXPECT_EQ(ATTOKEN(text, " ,", 3), 13);
    EXPECT_EQ(ATTOKEN(text, " ,", 9), 0);
    // The last argument selects the answer, returned as text in each case: 0 the number of tokens,
    // 1 the token itself, 2 its position.
    EXPECT_EQ(ALLTOKEN(text, " ,", 0, 0), "3");
    EXPECT_EQ(ALLTOKEN(text, " ,", 1, 1), "one");
    EXPECT_EQ(ALLTOKEN(text, " ,", 2, 2), "8");
    EXPECT_EQ(NUMTOKEN("a\tb\r\nc\x8D" "d", ""), 4);   // the word-wrap separators by default
    EXPECT_EQ(NUMAT("ab", "xabyabab"), 3);
    // Matches do not overlap: "aaaa" holds "aa" twice, not three times.
    EXPECT_EQ(NUMAT("aa", "aaaa"), 2);
    EXPECT_EQ(CHR_RGB(255), "1.00");
    // 128 / 255 is 0.502, written with two decimals.
    EXPECT_EQ(CHR_RGB(128), "0.50");
    EXPECT_EQ(CHR_RGB(0), "0.00");
    TempDir dir;
    test::writeBytes(dir / "f", "12345");
    EXPECT_EQ(FILESIZE(dir / "f"), 5);
    // A missing file gives -1, which cannot be mistaken for the size of an empty one.
    EXPECT_EQ(FILESIZE(dir / "none"), -1);
}

}  // namespace
}  // namespace zq::forms
