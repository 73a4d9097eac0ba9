/*
 * Loads a JPEG or an uncompressed TIFF into a PdfImage, which pairs the facts about the picture
 * with its data. loadPdfImage picks the parser by file extension, and the parser then checks the
 * content itself. A JPEG is only read as far as its frame header and kept whole, still compressed,
 * while a TIFF is reduced to its bare pixel rows. The resolution fields are set only when the file
 * gives a usable value. Layouts the parsers do not take end in a PdfError that starts with the
 * file name.
 */
#include "forms/pdf/images.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "forms/pdf/writer.hpp"

namespace zq::forms {

namespace {

// The result keeps its dot: "Scan.JPG" gives ".jpg". The cast to unsigned char is needed because
// tolower is undefined for negative char values.
std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// High byte first, as JPEG stores its numbers: bytes 01 2C give 1 * 256 + 44 = 300. The caller
// must have checked that both bytes exist.
unsigned be16(const std::string& b, size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}

}  // namespace

// Walks the marker segments up to the frame header, wherever it lies.
PdfImage parseJpeg(std::string bytes, const std::string& name) {
    auto fail = [&](const std::string& what) -> PdfError { return PdfError(name + ": " + what); };
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
        throw fail("not a JPEG file");
    PdfImage img;
    img.info.kind = PdfImageInfo::Jpeg;
    size_t pos = 2;
    for (;;) {
        while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) != 0xFF) ++pos;  // tolerate junk
        while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) == 0xFF) ++pos;  // fill bytes
        if (pos >= bytes.size()) throw fail("JPEG without a frame header");
        unsigned marker = static_cast<unsigned char>(bytes[pos++]);
        // These markers stand alone. Reading a length after them would take the next marker's
        // bytes for a size.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        // The end of the image or the start of the scan data: a frame header has to come before
        // either.
        if (marker == 0xD9 || marker == 0xDA) throw fail("JPEG without a frame header");
        if (pos + 2 > bytes.size()) throw fail("JPEG cut short");
        // The length counts its own two bytes but not the marker, so pos + length is where the
        // next marker is due.
        unsigned length = be16(bytes, pos);
        if (length < 2 || pos + length > bytes.size()) throw fail("JPEG cut short");
        const size_t seg = pos + 2;  // segment data
        // The 14 bytes reach exactly to the end of the vertical density at seg + 11. The explicit
        // size 5 keeps the zero byte in the compared text.
        if (marker == 0xE0 && length >= 14 && bytes.compare(seg, 5, std::string("JFIF\0", 5)) == 0) {
            unsigned units = static_cast<unsigned char>(bytes[seg + 7]);
            unsigned dx = be16(bytes, seg + 8), dy = be16(bytes, seg + 10);
            // Unit 0 gives only a pixel aspect ratio, so the resolution is left alone. Unit 2 is
            // dots per centimetre: 100 becomes 254 dpi.
            if ((units == 1 || units == 2) && dx > 0 && dy > 0) {
                double f = units == 2 ? 2.54 : 1.0;
                img.info.dpiX = dx * f;
                img.info.dpiY = dy * f;
            }
        }
        // C4, C8 and CC lie in the range of the frame headers but are not frame headers: they are
        // the Huffman tables, a reserved code and the arithmetic coding table.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
                throw fail("unsupported JPEG coding (only baseline, extended and progressive Huffman JPEG)");
            // Two length bytes, one of precision, two each of height and width and one component
            // count make 8. Height comes before width.
            if (length < 8) throw fail("JPEG frame header cut short");
            unsigned precision = static_cast<unsigned char>(bytes[seg]);
            img.info.height = static_cast<int>(be16(bytes, seg + 1));
            img.info.width = static_cast<int>(be16(bytes, seg + 3));
            img.info.components = static_cast<unsigned char>(bytes[seg + 5]);
            img.info.bitsPerComponent = 8;
            if (precision != 8) throw fail("unsupported JPEG precision " + std::to_string(precision) + " bits");
            if (img.info.width == 0 || img.info.height == 0) throw fail("JPEG without image size");
            if (img.info.components != 1 && img.info.components != 3)
                throw fail("unsupported JPEG with " + std::to_string(img.info.components) +
                           " colour components (grey or RGB only)");
            break;
        }
        pos += length;
    }
    // Moved last, since the loop above reads from bytes until the frame header is found.
    img.data = std::move(bytes);
    return img;
}

namespace {

// Reads numbers in the file's own byte order, with a bounds check before each access. It keeps
// references to the bytes and the name, so it must not outlive them.
struct TiffReader {
    const std::string& b;
    const std::string& name;
    bool big;

    PdfError fail(const std::string& what) const { return PdfError(name + ": " + what); }
    // The sum is made in 64 bits, so a 32-bit offset from the file plus a length cannot wrap round
    // to a small number.
    void need(uint64_t at, uint64_t n) const {
        if (at + n > b.size()) throw fail("TIFF cut short");
    }
    unsigned u16(uint64_t at) const {
        need(at, 2);
        unsigned x = static_cast<unsigned char>(b[at]), y = static_cast<unsigned char>(b[at + 1]);
        return big ? (x << 8 | y) : (y << 8 | x);
    }
    uint32_t u32(uint64_t at) const {
        need(at, 4);
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            // Takes the most significant byte first in both orders: indexes 0 to 3 for big-endian,
            // 3 down to 0 for little-endian.
            uint32_t byte = static_cast<unsigned char>(b[at + (big ? i : 3 - i)]);
            v = v << 8 | byte;
        }
        return v;
    }
    // The values of one directory entry as unsigned numbers (BYTE, SHORT,
    // LONG); RATIONAL as numerator / denominator pairs.
    std::vector<double> values(uint64_t entry) const {
        unsigned type = u16(entry + 2);
        uint32_t count = u32(entry + 4);
        unsigned size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 0;
        if (size == 0) throw fail("TIFF field of unsupported type " + std::to_string(type));
        // Checked before reserve, so that a wrong count cannot ask for far more memory than the
        // file could fill.
        if (count > b.size()) throw fail("TIFF cut short");
        // Values that fit in four bytes lie in the entry itself, larger ones at the offset stored
        // there. Two SHORTs take 4 bytes and stay; the three of an RGB image take 6 and are found
        // by offset.
        uint64_t at = static_cast<uint64_t>(size) * count <= 4 ? entry + 8 : u32(entry + 8);
        need(at, static_cast<uint64_t>(size) * count);
        std::vector<double> v;
        v.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t p = at + static_cast<uint64_t>(i) * size;
            if (type == 1) v.push_back(static_cast<unsigned char>(b[p]));
            else if (type == 3) v.push_back(u16(p));
            else if (type == 4) v.push_back(u32(p));
            else {
                // A zero denominator gives 0, which the resolution test in parseTiff treats as not
                // given.
                uint32_t den = u32(p + 4);
                v.push_back(den ? static_cast<double>(u32(p)) / den : 0);
            }
        }
        return v;
    }
};

}  // namespace

// The first image of the file; its strips are joined in order.
PdfImage parseTiff(const std::string& bytes, const std::string& name) {
    if (bytes.size() < 8 || !((bytes[0] == 'I' && bytes[1] == 'I') || (bytes[0] == 'M' && bytes[1] == 'M')))
        throw PdfError(name + ": not a TIFF file");
    TiffReader r{bytes, name, bytes[0] == 'M'};
    if (r.u16(2) != 42) throw r.fail("not a TIFF file");
    uint32_t ifd = r.u32(4);
    unsigned entries = r.u16(ifd);

    // Tags may be absent, so these start at the values TIFF assumes, such as 1 bit, 1 sample and
    // inches. The -1 marks a missing photometric tag, which is settled once the sample count is
    // known.
    double width = 0, height = 0, compression = 1, photometric = -1, samples = 1, planar = 1, fillOrder = 1;
    double resX = 0, resY = 0, resUnit = 2, rowsPerStrip = 0;
    std::vector<double> bits{1}, offsets, counts;
    bool tiled = false, palette = false;
    auto first = [&](uint64_t e) {
        std::vector<double> v = r.values(e);
        if (v.empty()) throw r.fail("TIFF field without a value");
        return v[0];
    };
    for (unsigned i = 0; i < entries; ++i) {
        // Entries are 12 bytes each and follow the two-byte count, so the third one starts at ifd
        // + 26.
        uint64_t e = ifd + 2 + 12ull * i;
        unsigned tag = r.u16(e);
        // Only the tags needed here are decoded. Others, such as text fields, are passed over,
        // although values would refuse their type.
        switch (tag) {
        case 256: width = first(e); break;
        case 257: height = first(e); break;
        case 258: bits = r.values(e); break;
        case 259: compression = first(e); break;
        case 262: photometric = first(e); break;
        case 266: fillOrder = first(e); break;
        case 273: offsets = r.values(e); break;
        case 277: samples = first(e); break;
        case 278: rowsPerStrip = first(e); break;
        case 279: counts = r.values(e); break;
        case 282: resX = first(e); break;
        case 283: resY = first(e); break;
        case 284: planar = first(e); break;
        case 296: resUnit = first(e); break;
        case 320: palette = true; break;
        case 322: case 323: case 324: case 325: tiled = true; break;
        default: break;
        }
    }
    (void)rowsPerStrip;
    if (compression != 1)
        throw r.fail("unsupported TIFF compression " + std::to_string(static_cast<int>(compression)) +
                     " (only uncompressed TIFF)");
    if (tiled) throw r.fail("unsupported tiled TIFF");
    if (width < 1 || height < 1 || width > 65535 || height > 65535) throw r.fail("TIFF without a valid image size");
    for (double b : bits)
        if (b != bits[0]) throw r.fail("unsupported TIFF with mixed sample sizes");
    int bps = static_cast<int>(bits[0]);
    int spp = static_cast<int>(samples);
    if (photometric < 0) photometric = spp >= 3 ? 2 : 1;

    PdfImage img;
    PdfImageInfo& info = img.info;
    info.kind = PdfImageInfo::Tiff;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.bitsPerComponent = bps;
    // A colour map rules out the grey path even if the photometric value says grey.
    if ((photometric == 0 || photometric == 1) && spp == 1 && !palette) {
        if (bps != 1 && bps != 2 && bps != 4 && bps != 8)
            throw r.fail("unsupported TIFF grey depth of " + std::to_string(bps) + " bits");
        info.components = 1;
        // The samples are not inverted here; the flag tells the user of the image that 0 means
        // white.
        info.whiteIsZero = photometric == 0;
    } else if (photometric == 2 && spp == 3) {
        if (bps != 8) throw r.fail("unsupported TIFF colour depth of " + std::to_string(bps) + " bits");
        info.components = 3;
    } else {
        throw r.fail("unsupported TIFF colour layout (grey or RGB only, no palette or extra channels)");
    }
    if (spp > 1 && planar != 1) throw r.fail("unsupported TIFF with separate colour planes");
    // The order of bits within a byte is checked only where a byte can hold more than one sample.
    if (fillOrder != 1 && bps < 8) throw r.fail("unsupported TIFF fill order");

    double unit = resUnit == 3 ? 2.54 : 1.0;
    if (resUnit != 1 && resX > 0 && resY > 0) {
        info.dpiX = resX * unit;
        info.dpiY = resY * unit;
    }

    // Each row is rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
    const uint64_t rowBytes = (static_cast<uint64_t>(info.width) * spp * bps + 7) / 8;
    const uint64_t need = rowBytes * info.height;
    if (offsets.empty()) throw r.fail("TIFF without image data");
    // The data is uncompressed, so it cannot be larger than the file. Testing this first also
    // bounds the reserve below.
    if (need > bytes.size()) throw r.fail("TIFF image data shorter than the image");
    // With a single strip the missing byte count can only be the whole image; with several strips
    // it cannot be worked out this way.
    if (counts.empty() && offsets.size() == 1) counts.push_back(static_cast<double>(need));
    if (counts.size() != offsets.size()) throw r.fail("TIFF strip tables do not match");
    img.data.reserve(need);
    for (size_t i = 0; i < offsets.size() && img.data.size() < need; ++i) {
        uint64_t at = static_cast<uint64_t>(offsets[i]), n = static_cast<uint64_t>(counts[i]);
        // The strip is checked at its full stated length before it is cut to what the image still
        // needs. Padding after the last row is dropped by that cut.
        r.need(at, n);
        n = std::min<uint64_t>(n, need - img.data.size());
        img.data.append(bytes, at, n);
    }
    if (img.data.size() < need) throw r.fail("TIFF image data shorter than the image");
    return img;
}

// A TIFF named .jpg is not detected as such: it goes to parseJpeg and fails there as not a JPEG
// file.
PdfImage loadPdfImage(const std::filesystem::path& file) {
    std::string ext = lowerExtension(file);
    if (ext == ".jpg" || ext == ".jpeg") return parseJpeg(readPdfInput(file, "the image"), file.string());
    if (ext == ".tif" || ext == ".tiff") return parseTiff(readPdfInput(file, "the image"), file.string());
    throw PdfError(file.string() + ": unsupported image type (JPEG .jpg or uncompressed TIFF .tif)");
}

// Runs the complete load and drops the pixel data, so it throws for the same files as
// loadPdfImage.
PdfImageInfo PDFIMAGEINFO(const std::filesystem::path& file) { return loadPdfImage(file).info; }

}  // namespace zq::forms
