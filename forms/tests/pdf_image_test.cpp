// JPEG passed through as DCT data and uncompressed TIFF, read back with
// pdfimages; unreadable and unsupported images fail clearly.
#include <gtest/gtest.h>

#include <sstream>

#include "forms/pdf/writer.hpp"
#include "forms/tests/pdf_test_support.hpp"

namespace zq::forms {
namespace {

using test::TempDir;

// Places images in a PDF and lets the poppler tools judge the result. Test images are generated in
// a temporary directory, placed with PDFIMAGE and closed into a file; listImages then reads sizes,
// colour and coding from pdfimages, and extractedPixels gets the raw pixels back for comparison
// with the input. Where an image lands and how large it is drawn is read from the matrix in the
// page stream instead.
struct Listed { int width, height; std::string colour, enc; int bpc; };

// pdfimages -list: one row per image placed.
std::vector<Listed> listImages(const fs::path& pdf) {
    auto r = test::run({"pdfimages", "-list", pdf.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Listed> out;
    std::istringstream in(r.out);
    std::string line;
    // The first two lines are the column titles and a rule, so they are read and thrown away.
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string page, num, type, colour, enc, interp, object, id;
        int width, height, comp, bpc;
        // The stream is read by position, so the columns of no interest have to be taken too in
        // order to reach the coding; what follows it is left unread.
        f >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc;
        out.push_back({width, height, colour, enc, bpc});
    }
    return out;
}

// The first image of the file as pdfimages writes it (PPM, PGM or PBM),
// with the header cut off; a grey image written as PPM is cut back to one
// byte a pixel.
std::string extractedPixels(const fs::path& pdf, const fs::path& dir, bool grey) {
    auto r = test::run({"pdfimages", "-f", "1", "-l", "1", pdf.string(), (dir / "img").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The extension depends on the kind of image, so each is tried in turn. The directory must not
    // hold output of an earlier call, or that would be picked up instead.
    for (const char* ext : {"pgm", "ppm", "pbm"}) {
        fs::path f = dir / (std::string("img-000.") + ext);
        if (!fs::exists(f)) continue;
        std::string b = test::readBytes(f);
        // magic, width height, [maxval], each ended by a newline
        int fields = std::string(ext) == "pbm" ? 2 : 3;
        // Steps behind one newline per header field: in "P5", "5 6", "255" the pixels begin after
        // the third. Searching for newlines any further would run into pixel bytes.
        size_t at = 0;
        for (int i = 0; i < fields; ++i) at = b.find('\n', at) + 1;
        std::string pixels = b.substr(at);
        if (grey && std::string(ext) == "ppm") {
            std::string one;
            // In a grey picture the three colour bytes of a pixel are equal, so the first of each
            // three is enough.
            for (size_t i = 0; i < pixels.size(); i += 3) one.push_back(pixels[i]);
            return one;
        }
        return pixels;
    }
    // Marks the test as failed without stopping it; the empty result then fails the caller's
    // comparison as well.
    ADD_FAILURE() << "pdfimages wrote no file";
    return {};
}

TEST(PdfImage, JpegFramesAreFoundAndPassedThrough) {
    // The names vary in case as well, since the file type is taken from the extension, and each
    // size is different so that a mixed-up image shows.
    struct Case { const char* name; unsigned sof; size_t pad; int w, h; };
    const Case cases[] = {
        {"plain.jpg", 0xC0, 0, 16, 8},
        {"UPPER.JPG", 0xC0, 0, 8, 24},
        {"mixed.JpEg", 0xC1, 0, 24, 16},       // extended sequential
        {"progressive.jpg", 0xC2, 0, 40, 8},   // progressive
        {"late.jpg", 0xC0, 30000, 32, 16},     // frame header beyond the first 20,000 bytes
    };
    TempDir dir;
    auto file = dir / "jpeg.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    PDFNEWPAGE(r);
    // With unit B the position is the image's top edge in points from the bottom of the page, so
    // stepping down by 60 keeps images of at most 24 points apart.
    double y = 700;
    for (const auto& c : cases) {
        test::writeBytes(dir / c.name, test::makeJpeg(c.w, c.h, c.sof, c.pad));
        PDFIMAGE(r, dir / c.name, y, 100, "B");
        y -= 60;
    }
    PDFIMAGE(r, dir / "plain.jpg", 300, 300, "B", 50, 100);   // the same file again: one image object
    PDFCLOSE(r);

    std::string pdf = test::readBytes(file);
    test::expectXrefMatches(pdf);
    test::expectQpdfClean(file);
    size_t dct = 0;
    for (size_t at = pdf.find("/Filter [ /DCTDecode ]"); at != std::string::npos;
         at = pdf.find("/Filter [ /DCTDecode ]", at + 1))
        ++dct;
    // Five files are stored although six images are placed, while the listing below has a row for
    // each placement and so one more.
    EXPECT_EQ(dct, std::size(cases));
    auto listed = listImages(file);
    ASSERT_EQ(listed.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(listed[i].width, cases[i].w) << cases[i].name;
        EXPECT_EQ(listed[i].height, cases[i].h) << cases[i].name;
        EXPECT_EQ(listed[i].enc, "jpeg") << cases[i].name;
        EXPECT_EQ(listed[i].colour, "gray") << cases[i].name;
    }
    // no density in the file: one pixel per point; a given size wins
    EXPECT_NE(pdf.find("\r\nq\r\n16.00 0 0 8.00 100.00 692.00 cm\r\n/Image1 Do\r\nQ"), std::string::npos);
    // The last two arguments are height and width, in that order: 50 high and 100 wide. The lower
    // edge is 300 - 50 = 250.
    EXPECT_NE(pdf.find("\r\nq\r\n100.00 0 0 50.00 300.00 250.00 cm\r\n/Image1 Do\r\nQ"), std::string::npos);

    // the DCT data is the file itself, and poppler decodes it
    auto r2 = test::run({"pdfimages", "-j", "-f", "1", "-l", "1", file.string(), (dir / "out").string()});
    ASSERT_EQ(r2.status, 0) << r2.err;
    EXPECT_EQ(test::readBytes(dir / "out-000.jpg"), test::readBytes(dir / "plain.jpg"));
    // A low resolution is enough, as only the decoding matters; an empty error output means that
    // poppler had no complaint about the data either.
    auto render = test::run({"pdftoppm", "-r", "10", "-gray", file.string(), (dir / "page").string()});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(render.err, "");
}

TEST(PdfImage, JpegDensityGivesItsOwnSize) {
    TempDir dir;
    test::writeBytes(dir / "dpi.jpg", test::makeJpeg(144, 72, 0xC0, 0, 144));
    PdfImageInfo info = PDFIMAGEINFO(dir / "dpi.jpg");
    EXPECT_EQ(info.width, 144);
    EXPECT_EQ(info.height, 72);
    EXPECT_EQ(info.dpiX, 144);
    auto file = dir / "dpi.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    // No PDFNEWPAGE comes first, so placing the image starts the page by itself.
    PDFIMAGE(r, dir / "dpi.jpg", 25.4, 25.4, "M");   // 1 inch from the top-left corner
    PDFCLOSE(r);
    // 144 by 72 pixels at 144 dpi are 1 by 0.5 inch, or 72 by 36 points. On a page 792 points
    // high, one inch down, the lower edge is 792 - 72 - 36 = 684.
    EXPECT_NE(test::readBytes(file).find("72.00 0 0 36.00 72.00 684.00 cm"), std::string::npos);
    test::expectQpdfClean(file);
}

TEST(PdfImage, UncompressedTiffsInBothByteOrdersAndManyStrips) {
    struct Case { const char* name; test::TiffSpec spec; const char* colour; };
    auto grey = [](int w, int h) {
        std::string p;
        // The factor gives every pixel of these small pictures its own value, so a swapped row,
        // strip or byte cannot go unnoticed.
        for (int i = 0; i < w * h; ++i) p.push_back(static_cast<char>(i * 7));
        return p;
    };
    std::string rgb;
    // Four by three pixels of three samples make 36 bytes; both byte orders use the same ones,
    // because single bytes have no order and only the file's own fields differ.
    for (int i = 0; i < 3 * 4 * 3; ++i) rgb.push_back(static_cast<char>(i * 11));
    std::vector<Case> cases;
    cases.push_back({"rgb.tif", {false, 4, 3, 3, 8, 2, 0, false, 1, 0, rgb}, "rgb"});
    cases.push_back({"big.TIFF", {true, 5, 6, 1, 8, 1, 2, true, 1, 0, grey(5, 6)}, "gray"});
    cases.push_back({"strips.tif", {false, 3, 7, 1, 8, 1, 1, true, 1, 0, grey(3, 7)}, "gray"});
    cases.push_back({"bigrgb.tif", {true, 4, 3, 3, 8, 2, 1, false, 1, 0, rgb}, "rgb"});
    // 1 bit, white is zero: rows padded to a byte
    cases.push_back({"bits.tif", {false, 10, 2, 1, 1, 0, 0, false, 1, 0, std::string("\xA5\x40\x0F\xC0", 4)}, "gray"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory for each case, because pdfimages writes the same file names every
        // time.
        TempDir dir;
        test::writeBytes(dir / c.name, test::makeTiff(c.spec));
        auto file = dir / "tiff.pdf";
        AREPORT r;
        PDFOPEN(r, file);
        PDFIMAGE(r, dir / c.name, 10, 10, "M", 20, 20);
        PDFCLOSE(r);
        test::expectXrefMatches(test::readBytes(file));
        test::expectQpdfClean(file);
        auto listed = listImages(file);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].width, c.spec.width);
        EXPECT_EQ(listed[0].height, c.spec.height);
        EXPECT_EQ(listed[0].colour, c.colour);
        EXPECT_EQ(listed[0].bpc, c.spec.bits);
        // (a PBM's 1 is black like the TIFF's with white as zero)
        EXPECT_EQ(extractedPixels(file, dir.path(), c.spec.samples == 1), c.spec.pixels);
    }
}

TEST(PdfImage, TiffResolutionGivesItsOwnSize) {
    TempDir dir;
    test::TiffSpec spec{false, 300, 150, 1, 8, 1, 0, false, 1, 150, std::string(300 * 150, '\x80')};
    test::writeBytes(dir / "res.tif", test::makeTiff(spec));
    PdfImageInfo info = PDFIMAGEINFO(dir / "res.tif");
    EXPECT_EQ(info.dpiX, 150);
    EXPECT_EQ(info.dpiY, 150);
    auto file = dir / "res.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    PDFIMAGE(r, dir / "res.tif", 700, 50, "B");
    PDFCLOSE(r);
    // 300 by 150 pixels at 150 dpi are 144 by 72 points, and the top edge at 700 puts the lower
    // one at 700 - 72 = 628.
    EXPECT_NE(test::readBytes(file).find("144.00 0 0 72.00 50.00 628.00 cm"), std::string::npos);
}

// A bad image stops with a message naming the file; nothing is placed and
// the document still closes to a valid file.
TEST(PdfImage, BadImagesFailClearly) {
    TempDir dir;
    test::TiffSpec lzw{false, 2, 2, 1, 8, 1, 0, false, 5, 0, std::string(4, '\0')};
    // Eight by eight grey pixels need 64 bytes and only 20 are there, so the strip ends before the
    // picture does.
    test::TiffSpec cut{true, 8, 8, 1, 8, 1, 0, false, 1, 0, std::string(20, '\0')};
    test::TiffSpec palette{false, 2, 2, 1, 8, 3, 0, false, 1, 0, std::string(4, '\0')};
    test::TiffSpec deep{false, 2, 2, 1, 16, 1, 0, false, 1, 0, std::string(8, '\0')};
    // Each case is a file name, its bytes and a part of the expected message. Empty bytes mean
    // that the file is not written at all, which is how absent.jpg is made to be missing.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"absent.jpg", "", "cannot read the image"},
        {"picture.png", "\x89PNG\r\n\x1a\n", "unsupported image type"},
        {"fake.jpg", "GIF89a not a jpeg", "not a JPEG file"},
        {"arith.jpg", test::makeJpeg(8, 8, 0xC9), "unsupported JPEG coding"},
        {"lossless.jpg", test::makeJpeg(8, 8, 0xC3), "unsupported JPEG coding"},
        {"cmyk.jpg", test::makeJpeg(8, 8, 0xC0, 0, 0, 4), "4 colour components"},
        {"noframe.jpg", std::string("\xFF\xD8\xFF\xD9", 4), "without a frame header"},
        {"short.jpg", test::makeJpeg(8, 8).substr(0, 30), "cut short"},
        {"lzw.tif", test::makeTiff(lzw), "unsupported TIFF compression 5"},
        {"cut.tif", test::makeTiff(cut), "shorter than the image"},
        {"palette.tif", test::makeTiff(palette), "unsupported TIFF colour layout"},
        {"deep.tif", test::makeTiff(deep), "grey depth of 16 bits"},
        {"fake.tif", "II*", "not a TIFF file"},
    };
    auto file = dir / "bad.pdf";
    AREPORT r;
    PDFOPEN(r, file);
    PDFNEWPAGE(r);
    for (const auto& [name, bytes, message] : cases) {
        if (!bytes.empty()) test::writeBytes(dir / name, bytes);
        try {
            PDFIMAGE(r, dir / name, 100, 100, "B");
            // Reached only when PDFIMAGE returns normally. An exception of a type other than
            // PdfError is not caught and fails the test too.
            ADD_FAILURE() << name << ": no error";
        } catch (const PdfError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(message), std::string::npos) << name << ": " << what;
            EXPECT_NE(what.find(name), std::string::npos) << what;
        }
    }
    // The page opened before the failures must still accept text after all of them.
    PDFATSAY(r, "Still fine", 700, 50, "B");
    PDFCLOSE(r);
    test::expectQpdfClean(file);
    std::string pdf = test::readBytes(file);
    // No image object may be left behind, not even an unused entry in the page's resources.
    EXPECT_EQ(pdf.find("/XObject"), std::string::npos);
    EXPECT_NE(test::pdfLayoutText(file).find("Still fine"), std::string::npos);
}

}  // namespace
}  // namespace zq::forms
