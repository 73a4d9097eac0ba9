/*
 * Runs PDF command-line tools on finished files and turns their output into values a test can
 * compare, and builds small JPEG and TIFF images in memory as input. The helpers that question a
 * tool build an argument list, pass it to run, which captures both output streams and the exit
 * status, and then parse the text. The cross-reference check needs no tool and works on the raw
 * bytes of the file. Failures are reported through gtest expectations inside the helpers, so they
 * belong in a running test.
 */
#include "forms/tests/pdf_test_support.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

// POSIX leaves this declaration to the program; it hands the child the environment of the test,
// PATH included.
extern char** environ;

namespace zq::forms::test {

// mkdtemp writes the final name over the X characters, so it needs the string's own writable
// buffer, and path_ is set only after it succeeded.
TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "zq_pdf_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

// The error_code overload reports failure without throwing a filesystem error, which matters in a
// destructor; a directory that cannot be removed is ignored.
TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Starts args[0], looked up in PATH, without a shell, so file names need no quoting. args must not
// be empty.
RunResult run(const std::vector<std::string>& args) {
    RunResult r;
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // These actions run in the child in the order added: stdout and stderr become the write ends,
    // then the read ends are closed.
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&fa, outPipe[0]);
    posix_spawn_file_actions_addclose(&fa, errPipe[0]);
    // The pointers borrow from args, which outlives the call; the null entry marks the end of the
    // list.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    // The parent then closes its copies of the write ends. While it held them, the reads below
    // would never see end of file and the loop would not finish.
    posix_spawn_file_actions_destroy(&fa);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        r.err = "cannot start " + args[0];
        return r;
    }
    // Both pipes are watched together. Reading one to its end first could hang: the child blocks
    // once the other pipe is full.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) sinks[i]->append(buf, static_cast<size_t>(n));
            else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream stays in the array without
                // waking the loop again.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Waiting comes after the draining; a child still blocked on a full pipe would never exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which no check for 0 accepts.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Binary mode keeps CR LF and byte offsets intact. A file that cannot be opened gives an empty
// string, not an error.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Exit status, both streams and the closing message are checked separately; EXPECT lets the output
// be returned even after a failure.
std::string expectQpdfClean(const fs::path& pdf) {
    RunResult r = run({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("No syntax or stream encoding errors found"), std::string::npos) << r.out << r.err;
    return r.out;
}

// Returns -1 if pdfinfo printed no page line. The 6 skips "Pages:", and atoi passes over the
// blanks before the number.
int pdfPageCount(const fs::path& pdf) {
    RunResult r = run({"pdfinfo", pdf.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << r.err;
    auto at = r.out.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::atoi(r.out.c_str() + at + 6);
}

// A page of 0 or less means the whole document; page 2 adds "-f 2 -l 2". The final "-" sends the
// text to stdout, where run collects it.
std::string pdfLayoutText(const fs::path& pdf, int page) {
    std::vector<std::string> args{"pdftotext", "-layout"};
    if (page > 0) {
        args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
    }
    args.insert(args.end(), {pdf.string(), "-"});
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << r.err;
    return r.out;
}

namespace {

// Reads a number from name="value": the 2 skips the equals sign and the quote, and atof stops at
// the closing quote. A missing attribute gives -1.
double attr(const std::string& line, const std::string& name) {
    auto at = line.find(name + "=\"");
    if (at == std::string::npos) return -1;
    return std::atof(line.c_str() + at + name.size() + 2);
}

std::string unescapeHtml(std::string s) {
    const std::pair<const char*, const char*> ents[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    // The ampersand comes last: "&amp;lt;" stands for the text "&lt;" and would turn into "<" if
    // it were decoded first.
    for (auto [from, to] : ents) {
        size_t at;
        while ((at = s.find(from)) != std::string::npos) s.replace(at, std::strlen(from), to);
    }
    return s;
}

}  // namespace

// Reads the output line by line, relying on each word element standing on one line. Words take the
// number of the latest page tag, so pages count from 1.
std::vector<Word> pdfWords(const fs::path& pdf) {
    RunResult r = run({"pdftotext", "-bbox", pdf.string(), "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Word> words;
    std::istringstream in(r.out);
    std::string line;
    int page = 0;
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) ++page;
        auto at = line.find("<word ");
        if (at == std::string::npos) continue;
        auto open = line.find('>', at);
        auto close = line.find("</word>", open);
        Word w{unescapeHtml(line.substr(open + 1, close - open - 1)), attr(line, "xMin"), attr(line, "yMin"),
               attr(line, "xMax"), attr(line, "yMax"), page};
        words.push_back(w);
    }
    return words;
}

// Returns the first match, or null. The pointer refers into words and dies with that vector; page
// 0 matches any page.
const Word* findWord(const std::vector<Word>& words, const std::string& text, int page) {
    for (const auto& w : words)
        if (w.text == text && (page == 0 || w.page == page)) return &w;
    return nullptr;
}

// ASSERT leaves the function it stands in and so needs a void one; it guards the positions that
// later steps build on.
void expectXrefMatches(const std::string& pdf) {
    auto sx = pdf.rfind("startxref\r\n");
    ASSERT_NE(sx, std::string::npos);
    // 11 is the length of "startxref" with its CR LF; the number after it is the byte offset of
    // the table.
    size_t xref = std::strtoull(pdf.c_str() + sx + 11, nullptr, 10);
    ASSERT_EQ(pdf.compare(xref, 6, "xref\r\n"), 0) << "startxref does not point at xref";
    size_t p = xref + 6;
    ASSERT_EQ(pdf.compare(p, 2, "0 "), 0);
    int size = std::atoi(pdf.c_str() + p + 2);
    p = pdf.find("\r\n", p) + 2;
    ASSERT_EQ(pdf.compare(p, 20, "0000000000 65535 f\r\n"), 0);
    std::map<int, int> defined;  // object number -> times defined
    // Counts object headers found at line starts before the table, independently of the offsets,
    // so a duplicate or unlisted object shows up.
    for (size_t i = 0; i < xref; ++i) {
        if (i != 0 && pdf[i - 1] != '\n') continue;
        size_t j = i;
        while (j < xref && std::isdigit(static_cast<unsigned char>(pdf[j]))) ++j;
        if (j == i || pdf.compare(j, 6, " 0 obj") != 0) continue;
        ++defined[std::atoi(pdf.c_str() + i)];
    }
    for (int n = 1; n < size; ++n) {
        // Entries are exactly 20 bytes: ten digits of offset, then " 00000 n" and CR LF. Entry 3
        // starts at p + 60.
        std::string entry = pdf.substr(p + 20 * static_cast<size_t>(n), 20);
        ASSERT_EQ(entry.substr(10), " 00000 n\r\n") << "entry " << n;
        size_t offset = std::strtoull(entry.c_str(), nullptr, 10);
        std::string head = std::to_string(n) + " 0 obj";
        EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << n << " not at its offset";
        EXPECT_EQ(defined[n], 1) << "object " << n << " defined " << defined[n] << " times";
    }
    // Looking up defined[n] above may have added zero counts, but just for numbers below size, so
    // they cannot fail here.
    for (const auto& [n, times] : defined) EXPECT_LT(n, size) << "object " << n << " beyond /Size";
    EXPECT_NE(pdf.find("trailer << /Size " + std::to_string(size) + " "), std::string::npos);
}

// Writes a decodable JPEG whose coefficients are all zero, a flat image. sof is the second byte of
// the frame marker; 0xC2 selects progressive scans, other values get a single scan.
std::string makeJpeg(int width, int height, unsigned sof, size_t padBefore, int dpi, int components) {
    std::string j;
    auto b = [&](unsigned v) { j.push_back(static_cast<char>(v & 0xFF)); };
    // JPEG stores the high byte first: 300 becomes 01 2C.
    auto w16 = [&](unsigned v) { b(v >> 8); b(v); };
    b(0xFF); b(0xD8);
    // JFIF
    b(0xFF); b(0xE0); w16(16);
    j += std::string("JFIF\0", 5);
    b(1); b(1);
    // Unit 1 means dots per inch. Without a resolution, unit 0 with 1 by 1 states just the pixel
    // aspect ratio.
    b(dpi > 0 ? 1 : 0);
    w16(dpi > 0 ? dpi : 1);
    w16(dpi > 0 ? dpi : 1);
    b(0); b(0);
    if (padBefore > 0) {
        // comment segments of at most 65533 bytes each
        while (padBefore > 0) {
            // The length field has 16 bits and counts itself, so padding is split: 70000 bytes
            // become segments of 65000 and 5000.
            size_t n = std::min<size_t>(padBefore, 65000);
            b(0xFF); b(0xFE); w16(static_cast<unsigned>(n + 2));
            // bytes that look like a frame header, to mislead a byte search
            for (size_t i = 0; i < n; ++i) j.push_back(i % 7 == 0 ? '\xFF' : i % 7 == 1 ? '\xC0' : '\x01');
            padBefore -= n;
        }
    }
    // quantisation table, all ones
    b(0xFF); b(0xDB); w16(67); b(0);
    for (int i = 0; i < 64; ++i) b(1);
    // frame header
    b(0xFF); b(sof); w16(8 + 3 * components); b(8); w16(height); w16(width); b(components);
    for (int c = 0; c < components; ++c) { b(c + 1); b(0x11); b(0); }
    // one-code Huffman tables: DC category 0, AC end of block
    b(0xFF); b(0xC4); w16(20); b(0x00); b(1);
    // The sixteen counts say one code of length 1 and none longer; the symbol 0 follows. So a
    // single zero bit codes it.
    for (int i = 1; i < 16; ++i) b(0);
    b(0);
    b(0xFF); b(0xC4); w16(20); b(0x10); b(1);
    for (int i = 1; i < 16; ++i) b(0);
    b(0);
    // Partial blocks count as whole: 17 by 9 pixels need 3 x 2 = 6. Components are not subsampled,
    // so the number holds for each of them.
    const size_t blocks = static_cast<size_t>((width + 7) / 8) * ((height + 7) / 8);
    // entropy data of `bits` zero bits, padded with ones
    auto zeros = [&](size_t bits) {
        // For 10 bits this gives 00 and 3F. The last byte has at least one zero bit, so FF, which
        // would need a stuffed zero after it, cannot occur.
        for (size_t i = 0; i < (bits + 7) / 8; ++i) b(0xFF >> std::min<size_t>(8, bits - i * 8));
    };
    if (sof != 0xC2) {
        // one scan: per block "0" DC category 0, "0" end of block
        b(0xFF); b(0xDA); w16(6 + 2 * components); b(components);
        for (int c = 0; c < components; ++c) { b(c + 1); b(0x00); }
        b(0); b(63); b(0);
        zeros(2 * blocks * components);
    } else {
        // progressive: a DC scan of all components, then one AC scan each
        b(0xFF); b(0xDA); w16(6 + 2 * components); b(components);
        for (int c = 0; c < components; ++c) { b(c + 1); b(0x00); }
        b(0); b(0); b(0);
        zeros(blocks * components);
        // Progressive AC scans may hold one component each, unlike the DC scan before them.
        for (int c = 0; c < components; ++c) {
            b(0xFF); b(0xDA); w16(8); b(1); b(c + 1); b(0x00);
            b(1); b(63); b(0);
            zeros(blocks);   // end of band in every block
        }
    }
    b(0xFF); b(0xD9);
    return j;
}

// Lays out header, strips, directory and long values in that order. Pixels are copied as given:
// s.compression is written as a tag and nothing is compressed, so the caller supplies matching
// bytes.
std::string makeTiff(const TiffSpec& s) {
    std::string t;
    auto put16 = [&](std::string& o, unsigned v) {
        if (s.bigEndian) { o.push_back(char(v >> 8)); o.push_back(char(v)); }
        else { o.push_back(char(v)); o.push_back(char(v >> 8)); }
    };
    auto put32 = [&](std::string& o, uint32_t v) {
        if (s.bigEndian) { put16(o, v >> 16); put16(o, v & 0xFFFF); }
        else { put16(o, v & 0xFFFF); put16(o, v >> 16); }
    };
    t += s.bigEndian ? "MM" : "II";
    put16(t, 42);
    put32(t, 0);  // directory offset, set below

    // Rows are padded to whole bytes: 10 one-bit pixels take 2 bytes.
    const int rowBytes = (s.width * s.samples * s.bits + 7) / 8;
    const int rps = s.rowsPerStrip > 0 ? s.rowsPerStrip : s.height;
    std::vector<std::string> strips;
    for (int row = 0; row < s.height; row += rps) {
        // The last strip may be shorter: 10 rows at 4 a strip give 4, 4 and 2.
        int rows = std::min(rps, s.height - row);
        strips.push_back(s.pixels.substr(static_cast<size_t>(row) * rowBytes, static_cast<size_t>(rows) * rowBytes));
    }
    std::vector<uint32_t> offsets(strips.size()), counts(strips.size());
    std::vector<size_t> order(strips.size());
    // Changes the order in the file, not in the tables: offsets and counts are indexed by strip
    // number and still list the strips from the top of the image.
    for (size_t i = 0; i < order.size(); ++i) order[i] = s.stripsReversed ? order.size() - 1 - i : i;
    for (size_t k : order) {
        t += "JUNK";  // gap between strips
        offsets[k] = static_cast<uint32_t>(t.size());
        counts[k] = static_cast<uint32_t>(strips[k].size());
        t += strips[k];
    }
    // TIFF wants the directory on an even offset.
    if (t.size() % 2) t.push_back('\0');
    const uint32_t ifd = static_cast<uint32_t>(t.size());

    struct Entry { unsigned tag, type; uint32_t count; std::string data; };
    std::vector<Entry> entries;
    auto shorts = [&](unsigned tag, std::vector<unsigned> v) {
        std::string d;
        for (unsigned x : v) put16(d, x);
        entries.push_back({tag, 3, static_cast<uint32_t>(v.size()), d});
    };
    auto longs = [&](unsigned tag, std::vector<uint32_t> v) {
        std::string d;
        for (uint32_t x : v) put32(d, x);
        entries.push_back({tag, 4, static_cast<uint32_t>(v.size()), d});
    };
    auto rational = [&](unsigned tag, uint32_t num, uint32_t den) {
        std::string d;
        put32(d, num);
        put32(d, den);
        entries.push_back({tag, 5, 1, d});
    };
    // Entries are written in the order added, and TIFF requires ascending tags, so a new one must
    // be inserted at its place.
    longs(256, {static_cast<uint32_t>(s.width)});
    longs(257, {static_cast<uint32_t>(s.height)});
    shorts(258, std::vector<unsigned>(s.samples, s.bits));
    shorts(259, {static_cast<unsigned>(s.compression)});
    shorts(262, {static_cast<unsigned>(s.photometric)});
    longs(273, offsets);
    shorts(277, {static_cast<unsigned>(s.samples)});
    longs(278, {static_cast<uint32_t>(rps)});
    longs(279, counts);
    if (s.dpi > 0) {
        rational(282, static_cast<uint32_t>(s.dpi) * 10, 10);
        rational(283, static_cast<uint32_t>(s.dpi) * 10, 10);
        shorts(296, {2});
    }
    std::string dir, extra;
    // Long values start after the directory: 2 bytes of count, 12 per entry and 4 for the
    // next-directory offset. Nine entries give ifd + 114.
    const uint32_t extraAt = ifd + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    put16(dir, static_cast<unsigned>(entries.size()));
    for (const auto& e : entries) {
        put16(dir, e.tag);
        put16(dir, e.type);
        put32(dir, e.count);
        // Up to 4 bytes sit in the entry itself, left-aligned and zero-filled; longer data, such
        // as three 16-bit sample sizes, is replaced by its offset.
        if (e.data.size() <= 4) {
            std::string v = e.data;
            v.resize(4, '\0');
            dir += v;
        } else {
            put32(dir, extraAt + static_cast<uint32_t>(extra.size()));
            extra += e.data;
        }
    }
    put32(dir, 0);  // no next directory
    t += dir;
    t += extra;
    std::string head;
    put32(head, ifd);
    // The directory's position is known only after the strips, so the placeholder in bytes 4 to 7
    // is overwritten; equal length keeps the other offsets valid.
    t.replace(4, 4, head);
    return t;
}

}  // namespace zq::forms::test
