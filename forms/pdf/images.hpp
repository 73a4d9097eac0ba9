// Images the PDF writer places: baseline, extended or progressive JPEG
// (passed through as DCT data) and uncompressed TIFF.
#pragma once
#include <filesystem>
#include <string>

namespace zq::forms {

struct PdfImageInfo {
    enum Kind { Jpeg, Tiff } kind = Jpeg;
    int width = 0;              // pixels
    int height = 0;
    int bitsPerComponent = 8;
    int components = 1;         // 1 DeviceGray, 3 DeviceRGB
    bool whiteIsZero = false;   // TIFF photometric 0: the grey values are inverted
    double dpiX = 72;           // resolution; 72 when the file gives none
    double dpiY = 72;
};

struct PdfImage {
    PdfImageInfo info;
    std::string data;           // the stream bytes: the whole JPEG file, or the TIFF's pixel rows
};

// Reads an image by its extension (".jpg"/".jpeg" or ".tif"/".tiff", any
// case) and checks that the content is what the extension says. Throws
// PdfError naming the file when it cannot be read or is not supported:
// another extension, a JPEG coding PDF cannot show (lossless, arithmetic,
// hierarchical, 12-bit), four-colour JPEG, a compressed, tiled, planar or
// palette TIFF, or pixel data shorter than the image.
PdfImage loadPdfImage(const std::filesystem::path& file);

// The facts of an image alone (same checks as loadPdfImage).
PdfImageInfo PDFIMAGEINFO(const std::filesystem::path& file);

// The same, from bytes already read; `name` is used in messages.
PdfImage parseJpeg(std::string bytes, const std::string& name);
PdfImage parseTiff(const std::string& bytes, const std::string& name);

}  // namespace zq::forms
