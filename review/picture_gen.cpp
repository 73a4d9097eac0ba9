// review_picture_gen: draws the claim review's pictures from the layout
// table (picture_layout.hpp) and writes each as a 24-bit BMP file NN.bmp in
// the given folder: white boxes with black outlines, each box's number and
// caption in its top-left corner in a 5 x 7 dot font.
//
//   review_picture_gen <folder>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "review/picture_layout.hpp"

namespace {

// Draws every picture of the layout table in memory and saves it as an uncompressed bitmap. main
// takes the pictures one at a time, starts a white Canvas of cols x kCellW by rows x kCellH
// pixels, and draws the boxes that carry the picture's number. All drawing ends in Canvas::dot,
// which clips to the canvas, with y counted downwards from the top. bmp then turns the finished
// canvas into file bytes, and main writes them under a temporary name before renaming.
constexpr int kCellW = 48, kCellH = 22;

// 5 x 7 dots a character, one row a byte (bit 4 is the leftmost dot).
struct Glyph {
    char c;
    uint8_t rows[7];
};
// Searched by character, so the order of entries is free. A character without an entry, such as a
// space or a lower case letter, is drawn as a blank of normal width.
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}}, {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};

// Returns a pointer into the constant table, or nullptr for a character that has no entry; text()
// relies on the null to leave a gap.
const Glyph* glyph(char c) {
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

struct Canvas {
    int w, h;
    // Three bytes a pixel in the order red, green, blue, with no padding between rows: pixel (x,
    // y) starts at (y * w + x) * 3.
    std::vector<uint8_t> rgb;   // top row first
    Canvas(int w_, int h_) : w(w_), h(h_), rgb(static_cast<size_t>(w_ * h_ * 3), 255) {}
    void dot(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
        p[0] = r, p[1] = g, p[2] = b;
    }
    // x1 and y1 are exclusive, so boxes that share a cell edge share no pixels, and a range with
    // x1 <= x0 draws nothing.
    void fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) dot(x, y, r, g, b);
    }
    // The lines are two pixels thick and lie inside the rectangle. Two neighbouring boxes
    // therefore show four black pixels along their common edge.
    void outline(int x0, int y0, int x1, int y1) {
        fill(x0, y0, x1, y0 + 2, 0, 0, 0);
        fill(x0, y1 - 2, x1, y1, 0, 0, 0);
        fill(x0, y0, x0 + 2, y1, 0, 0, 0);
        fill(x1 - 2, y0, x1, y1, 0, 0, 0);
    }
    // Text at (x, y), dots `scale` pixels square; returns the x after it.
    int text(int x, int y, std::string_view s, int scale, int right) {
        for (char c : s) {
            // Stops before the first character whose five dots would cross `right`, so a text is
            // cut at a whole character and never in the middle of one.
            if (x + 5 * scale > right) break;
            if (const Glyph* g = glyph(c))
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g->rows[row] & (0x10 >> col)) fill(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, 0, 0, 0);
            // Five dots of character and one of gap: 12 pixels at scale 2, 6 at scale 1. main
            // measures tabs and captions with the same 12, so the two must change together.
            x += 6 * scale;
        }
        return x;
    }
};

// Appends the low byte first whatever the machine's own byte order, as BMP fields require;
// put32(54) gives 36 00 00 00 in hex.
void put16(std::string& o, uint32_t v) { o += static_cast<char>(v & 0xFF), o += static_cast<char>((v >> 8) & 0xFF); }
void put32(std::string& o, uint32_t v) { put16(o, v & 0xFFFF), put16(o, v >> 16); }

std::string bmp(const Canvas& c) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16. A
    // 12-cell picture is 576 pixels wide, 1728 bytes, and needs no padding.
    const uint32_t stride = (static_cast<uint32_t>(c.w) * 3 + 3) & ~3u;
    const uint32_t size = stride * static_cast<uint32_t>(c.h);
    std::string o = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels. A 576 x 22 picture has 38016 pixel bytes, 38070 in all.
    put32(o, 54 + size);
    put32(o, 0);
    put32(o, 54);
    put32(o, 40);
    put32(o, static_cast<uint32_t>(c.w));
    put32(o, static_cast<uint32_t>(c.h));
    put16(o, 1);
    put16(o, 24);
    put32(o, 0);
    put32(o, size);
    put32(o, 2835);
    put32(o, 2835);
    put32(o, 0);
    put32(o, 0);
    // A positive height in the header means that the bottom row comes first, while the canvas
    // keeps the top row first.
    for (int y = c.h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < c.w; ++x) {
            const uint8_t* p = &c.rgb[static_cast<size_t>((y * c.w + x) * 3)];
            // BMP stores blue, green, red, the reverse of the canvas order.
            row += static_cast<char>(p[2]), row += static_cast<char>(p[1]), row += static_cast<char>(p[0]);
        }
        row.resize(stride, '\0');
        o += row;
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: review_picture_gen <folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    for (const zq::review::PictureSize& p : zq::review::kPictures) {
        Canvas c(p.cols * kCellW, p.rows * kCellH);
        for (const zq::review::PictureBox& b : zq::review::kPictureBoxes) {
            if (b.picture != p.picture) continue;
            // Cells to pixels: the box {53, 4, 0, 4, 1} spans x 192 to 384 and y 0 to 22.
            const int x0 = b.x * kCellW, y0 = b.y * kCellH, x1 = (b.x + b.w) * kCellW, y1 = (b.y + b.h) * kCellH;
            c.outline(x0, y0, x1, y1);
            // The number in a shaded tab, the caption after it; a long
            // caption is drawn at half size so that it fits its box.
            int x = x0 + 4;
            if (!b.number.empty()) {
                // 12 pixels a character plus 6 of margin: "17A" gets a tab 42 pixels wide.
                const int tab = static_cast<int>(b.number.size()) * 12 + 6;
                c.fill(x0 + 2, y0 + 2, x0 + 2 + tab, y1 - 2, 224, 224, 224);
                c.text(x0 + 5, y0 + 4, b.number, 2, x1 - 2);
                x = x0 + 2 + tab + 4;
            }
            const int room = x1 - 4 - x;
            // In picture 11 the 50-character caption would need 600 pixels of the 548 left after
            // its tab, so it is drawn at scale 1 in 300.
            const int scale = static_cast<int>(b.caption.size()) * 12 <= room ? 2 : 1;
            // The offsets centre the text in a box one cell high: 14 rows from 4, or 7 rows from
            // 7, of 22.
            c.text(x, y0 + (scale == 2 ? 4 : 7), b.caption, scale, x1 - 2);
        }
        // The number is not padded with zeros: picture 7 becomes 7.bmp.
        const fs::path file = folder / (std::to_string(p.picture) + ".bmp");
        const fs::path tmp = folder / (std::to_string(p.picture) + ".bmp.tmp");
        {
            std::ofstream out(tmp, std::ios::binary);
            const std::string data = bmp(c);
            out.write(data.data(), static_cast<std::streamsize>(data.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", tmp.string().c_str());
                return 1;
            }
        }
        // The inner block has closed the stream by now. Renaming within one folder replaces an
        // earlier picture in one step, so NN.bmp is not seen half written.
        fs::rename(tmp, file);
    }
    return 0;
}
