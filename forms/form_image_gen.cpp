// zq_form_image_gen: draws the claim form's background from its box grid and
// writes it as a PNG picture (named A1531.ZQX for revision 0805, A1249.ZQX
// for revision 1290) into the program folder at build time, or, for an
// output named *.BMP (the clearing-house print control's A1249.BMP), as a
// one-bit BMP picture. The picture is
// 80 grid columns by 62 grid rows, 10 x 20 pixels a cell; the renderer
// scales it onto the page from the page origin.
//
//   zq_form_image_gen <output.png|output.bmp> <0805|1290>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kCellW = 10, kCellH = 20, kCols = 80, kRows = 62;
constexpr int kW = kCols * kCellW, kH = kRows * kCellH;

// A rule of the box grid in grid units: from (col1, row1) to (col2, row2),
// horizontal or vertical. A form line n is printed in grid row n - 1 (from
// 0.3 of it), so a rule between lines n and n + 1 stands at row n.
struct Rule {
    double c1, r1, c2, r2;
};

std::vector<Rule> grid(bool r1290) {
    std::vector<Rule> g;
    auto h = [&](double row, double from, double to) { g.push_back({from, row, to, row}); };
    auto v = [&](double col, double from, double to) { g.push_back({col, from, col, to}); };
    // The frame of the form body (form lines 6 to 61).
    h(5.0, 0, 80);
    h(61.0, 0, 80);
    v(0, 5.0, 61.0);
    v(80, 5.0, 61.0);
    // Boxes 1 to 23: two form lines a box.
    for (int n = 7; n <= 39; n += 2) h(n - 1.2, 0, 80);
    h(40.0, 0, 80);
    v(48.5, 5.0, 40.0);          // patient | insured
    v(29.5, 7.8, 15.8);          // boxes 2, 5 | 3, 6, 8
    v(29.5, 27.8, 31.8);         // box 12 | 13 and 14 | 15
    // Box 24: six service lines, each with its shaded row.
    for (int n = 42; n <= 54; n += 2) h(n - 1.0, 0, 80);
    for (double c : {17.5, 21.5, 24.5, 41.5, 47.5, 57.5, 61.5, 66.5}) v(c, 40.0, 53.0);
    if (!r1290) {
        for (int n = 42; n <= 52; n += 2) h(n - 0.1, 64.5, 80);   // the shaded id rows
    }
    // Boxes 25 to 30.
    h(55.0, 0, 80);
    for (double c : {22.5, 36.5, 49.5, 60.5, 70.5}) v(c, 53.0, 55.0);
    // Boxes 31 to 33.
    for (double c : {22.5, 49.5}) v(c, 55.0, 61.0);
    return g;
}

void put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    put32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

void put16le(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void put32le(std::string& out, uint32_t v) {
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}

// A one-bit BMP: palette black, white; rows bottom-up, each padded to 4 bytes.
std::string bmpOf(const std::vector<uint8_t>& pixels) {
    const uint32_t stride = ((kW + 31) / 32) * 4;
    const uint32_t dataSize = stride * kH, offset = 14 + 40 + 8;
    std::string bmp = "BM";
    put32le(bmp, offset + dataSize);
    put32le(bmp, 0);
    put32le(bmp, offset);
    put32le(bmp, 40);
    put32le(bmp, kW);
    put32le(bmp, kH);
    put16le(bmp, 1);
    put16le(bmp, 1);
    put32le(bmp, 0);              // no compression
    put32le(bmp, dataSize);
    put32le(bmp, 11811);          // 300 pixels per inch
    put32le(bmp, 11811);
    put32le(bmp, 2);
    put32le(bmp, 0);
    put32le(bmp, 0x00000000);     // black
    put32le(bmp, 0x00FFFFFF);     // white
    for (int y = kH - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int x = 0; x < kW; ++x)
            if (pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)])
                row[static_cast<size_t>(x / 8)] = static_cast<char>(row[static_cast<size_t>(x / 8)] | (0x80 >> (x % 8)));
        bmp += row;
    }
    return bmp;
}

bool endsWithBmp(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& ch : ext) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    return ext == ".BMP";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zq_form_image_gen <output.png|output.bmp> <0805|1290>\n");
        return 2;
    }
    const bool r1290 = std::string(argv[2]) == "1290";
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH, 255);
    auto dot = [&](int x, int y) {
        if (x >= 0 && x < kW && y >= 0 && y < kH) pixels[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] = 0;
    };
    for (const Rule& r : grid(r1290)) {
        const int x1 = static_cast<int>(r.c1 * kCellW), y1 = static_cast<int>(r.r1 * kCellH);
        const int x2 = static_cast<int>(r.c2 * kCellW), y2 = static_cast<int>(r.r2 * kCellH);
        if (y1 == y2)
            for (int x = x1; x <= x2; ++x) dot(x, y1), dot(x, y1 + 1);
        else
            for (int y = y1; y <= y2; ++y) dot(x1, y), dot(x1 + 1, y);
    }
    const std::string tmp = std::string(argv[1]) + ".tmp";
    auto writeOut = [&](const std::string& bytes) {
        {
            std::ofstream out(tmp, std::ios::binary);
            out << bytes;
            if (!out) {
                std::fprintf(stderr, "zq_form_image_gen: cannot write %s\n", tmp.c_str());
                return 1;
            }
        }
        if (std::rename(tmp.c_str(), argv[1]) != 0) {
            std::fprintf(stderr, "zq_form_image_gen: cannot replace %s\n", argv[1]);
            return 1;
        }
        return 0;
    };
    if (endsWithBmp(argv[1])) return writeOut(bmpOf(pixels));
    // Grey scanlines, each after its filter byte 0.
    std::string raw;
    raw.reserve(static_cast<size_t>(kW + 1) * kH);
    for (int y = 0; y < kH; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&pixels[static_cast<size_t>(y) * kW]), kW);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK) {
        std::fprintf(stderr, "zq_form_image_gen: compression failed\n");
        return 1;
    }
    packed.resize(size);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, kW);
    put32(ihdr, kH);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);   // 8-bit grey, no interlace
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return writeOut(png);
}
