// Build-time tool: writes fonts.dat, the glyph width table of the PDF writer,
// from the AFM metric files of the standard Type 1 fonts.
//
//   zq_fontsdat_gen <output> <12 AFM files>
//
// The AFM files come in the order Times (regular, bold, italic, bold
// italic), Helvetica (the same four) and Courier (the same four). The output
// is headerless: per family 224 characters (WinAnsi codes 32-255) x 4 styles,
// the 4 styles of a character adjacent, each width a little-endian signed
// 16-bit integer in thousandths of the font size.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Glyph names of WinAnsiEncoding for codes 32-255. The codes WinAnsi leaves
// unused (127, 129, 141, 143, 144, 157) are printed as "?" by the writer, so
// they carry the width of the question mark; 160 (no-break space) and 173
// (soft hyphen) use the space and hyphen glyphs.
const char* const kWinAnsi[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    "at", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "grave", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "question",
    // 128-159
    "Euro", "question", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "question", "Zcaron", "question",
    "question", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "question", "zcaron", "Ydieresis",
    // 160-191
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    // 192-223
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    // 224-255
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

// Reads the "C ... ; WX w ; N name ; ..." lines of one AFM file.
bool readAfm(const std::string& file, std::map<std::string, int>& widths) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "zq_fontsdat_gen: cannot read " << file << "\n";
        return false;
    }
    std::string line;
    bool inMetrics = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("StartCharMetrics", 0) == 0) { inMetrics = true; continue; }
        if (line.rfind("EndCharMetrics", 0) == 0) break;
        if (!inMetrics) continue;
        std::string name;
        int wx = -1;
        std::istringstream fields(line);
        std::string part;
        while (std::getline(fields, part, ';')) {
            std::istringstream words(part);
            std::string key;
            words >> key;
            if (key == "WX") words >> wx;
            else if (key == "N") words >> name;
        }
        if (!name.empty() && wx >= 0) widths.emplace(name, wx);
    }
    if (widths.empty()) {
        std::cerr << "zq_fontsdat_gen: no character metrics in " << file << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 14) {
        std::cerr << "usage: zq_fontsdat_gen <output> <12 AFM files: Times, Helvetica, Courier x regular, bold, italic, bold italic>\n";
        return 2;
    }
    std::vector<std::map<std::string, int>> fonts(12);
    for (int i = 0; i < 12; ++i)
        if (!readAfm(argv[2 + i], fonts[i])) return 1;

    std::string out;
    out.reserve(3 * 896 * 2);
    for (int family = 0; family < 3; ++family) {
        for (int code = 32; code < 256; ++code) {
            for (int style = 0; style < 4; ++style) {
                const auto& metrics = fonts[family * 4 + style];
                const char* glyph = kWinAnsi[code - 32];
                auto it = metrics.find(glyph);
                if (it == metrics.end()) {
                    std::cerr << "zq_fontsdat_gen: glyph " << glyph << " (code " << code
                              << ") missing in " << argv[2 + family * 4 + style] << "\n";
                    return 1;
                }
                auto w = static_cast<uint16_t>(static_cast<int16_t>(it->second));
                out.push_back(static_cast<char>(w & 0xFF));
                out.push_back(static_cast<char>(w >> 8));
            }
        }
    }
    std::string tmp = std::string(argv[1]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
        std::cerr << "zq_fontsdat_gen: cannot write " << tmp << "\n";
        return 1;
    }
    if (std::rename(tmp.c_str(), argv[1]) != 0) {
        std::cerr << "zq_fontsdat_gen: cannot rename " << tmp << " to " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
