// Helpers of the PDF writer tests: a scratch folder, the poppler and qpdf
// tools as peers, and small JPEG and TIFF files made in the test.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zq::forms::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }
private:
    fs::path path_;
};

struct RunResult {
    int status = -1;        // exit code
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs a program found on PATH with an argument list (no shell).
RunResult run(const std::vector<std::string>& args);

std::string readBytes(const fs::path& file);
void writeBytes(const fs::path& file, const std::string& bytes);

// qpdf --check; returns its output. Fails the test when qpdf reports anything
// but a clean file.
std::string expectQpdfClean(const fs::path& pdf);
int pdfPageCount(const fs::path& pdf);
// pdftotext -layout of one page (0: all pages).
std::string pdfLayoutText(const fs::path& pdf, int page = 0);

struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;   // points, y from the top of the page
    int page;
};
// pdftotext -bbox: every word with its box.
std::vector<Word> pdfWords(const fs::path& pdf);
const Word* findWord(const std::vector<Word>& words, const std::string& text, int page = 0);

// Checks the cross-reference table against the file: every object from 1 to
// /Size - 1 is defined exactly once, at the offset the table gives.
void expectXrefMatches(const std::string& pdfBytes);

// A tiny valid grey JPEG (every pixel mid grey). `sof` is the frame marker
// (0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...); `padBefore` adds a
// comment segment of that many bytes before the frame header; dpi 0 writes
// a JFIF header without units.
std::string makeJpeg(int width, int height, unsigned sof = 0xC0, size_t padBefore = 0, int dpi = 0,
                     int components = 1);

struct TiffSpec {
    bool bigEndian = false;
    int width = 2, height = 2;
    int samples = 1;            // 1 grey, 3 RGB
    int bits = 8;
    int photometric = 1;        // 0 WhiteIsZero, 1 BlackIsZero, 2 RGB
    int rowsPerStrip = 0;       // 0: one strip
    bool stripsReversed = false; // strips stored in the file last first
    int compression = 1;
    int dpi = 0;                // 0: no resolution fields
    std::string pixels;         // the rows, packed
};
std::string makeTiff(const TiffSpec& spec);

}  // namespace zq::forms::test
