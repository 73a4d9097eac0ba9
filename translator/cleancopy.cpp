/*
 * Copies files while cutting a byte pattern out of them, driven by the lines of a command file.
 * Each copy line is split into three names, the pattern file is parsed, and the source is filtered
 * in memory before the result is written in one step. A copy reports through a log text that is
 * afterwards cut into single lines. A copy that stops on an error returns the log it has so far,
 * and the following ones still run.
 */
#include "translator/cleancopy.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/keyfile.hpp"
#include "platform/text.hpp"

namespace zq::translator {

namespace fs = std::filesystem;

namespace {

// LF comes before CR, the reverse of the usual order. cleanCopies splits the log at this pair and
// steps over its two characters, so both places must change together.
constexpr char kLfCr[] = "\n\r";

using platform::trimmed;

std::string errorNumber(int e) {
    char b[16];
    // Keeps the last two digits of the number: 2 gives "02", 113 gives "13".
    std::snprintf(b, sizeof b, "%02d", e % 100);
    return b;
}

// Reads a whole file; false with errno's number on failure.
bool readAll(const fs::path& p, std::string& out, int& err) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) {
        err = errno;
        return false;
    }
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    // Taken before fclose, which may set errno itself. After a read error the bytes read so far
    // stay in the output.
    err = ok ? 0 : errno;
    std::fclose(f);
    return ok;
}

using platform::isFile;

}  // namespace

std::vector<int> parseCleanPattern(std::string_view text) {
    std::vector<int> pattern;
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Digits gather across ignored characters, so "1 3," is 13.
            digits += c;
        } else if (c == ',' || c == '.') {
            // Only the first nine digits are converted, which keeps the number within a long. A
            // separator with no digits before it stands for 0, so ",," gives two zero bytes.
            const long n = digits.empty() ? 0 : std::strtol(digits.substr(0, 9).c_str(), nullptr, 10);
            // 999 is tested before the cut to eight bits, which would turn it into 231. Other
            // large numbers wrap, so 256 becomes 0.
            pattern.push_back(n == 999 ? -1 : static_cast<int>(n & 0xFF));
            digits.clear();
        }
    }
    return pattern;
}

std::string cleanBytes(std::string_view source, const std::vector<int>& pattern, long* removed) {
    std::string out;
    out.reserve(source.size());
    long count = 0;
    const size_t m = pattern.size();
    size_t i = 0;
    while (i < source.size()) {
        // An empty pattern matches nowhere and leaves the source as it is. The length test keeps
        // the comparison from reading past the end.
        bool match = m > 0 && i + m <= source.size();
        for (size_t j = 0; match && j < m; ++j)
            match = pattern[j] < 0 || static_cast<unsigned char>(source[i + j]) == pattern[j];
        if (match) {
            ++count;
            // Stepping over the whole match keeps matches apart: "AAA" with the pattern 65,65
            // loses its first two letters and keeps the last, which counts as one removal.
            i += m;
        } else {
            out += source[i++];
        }
    }
    if (removed) *removed = count;
    return out;
}

std::string CTL52010(platform::Session& s, std::string_view line, std::string_view path) {
    std::string log;
    auto add = [&](const std::string& text) { log += text + kLfCr; };
    auto fail = [&](const std::string& step, int err) {
        const std::string text = "CLEANFILECOPY  <ERROR> " + step + " #" + errorNumber(err);
        add(text);
        s.messages().alert({text});
    };

    // 14 is the length of "CLEANFILECOPY=".
    std::string rest(line.size() > 14 ? line.substr(14) : std::string_view());
    std::vector<std::string> names;
    size_t from = 0;
    // Only the first two commas separate, so the third name keeps any later ones. Names that are
    // not given are filled up as empty below.
    for (int i = 0; i < 2; ++i) {
        size_t comma = rest.find(',', from);
        if (comma == std::string::npos) break;
        names.push_back(trimmed(rest.substr(from, comma - from)));
        from = comma + 1;
    }
    names.push_back(trimmed(rest.substr(std::min(from, rest.size()))));
    names.resize(3);
    if (!path.empty())
        for (std::string& n : names) n = std::string(path) + "\\" + n;
    const std::string& source = names[0];
    const std::string& destination = names[1];
    const std::string& config = names[2];
    add("CLEANFILECOPY      From:" + source);
    add("CLEANFILECOPY        To:" + destination);
    add("CLEANFILECOPY    Config:" + config);

    const fs::path sourceFile = s.resolve(source);
    const fs::path configFile = s.resolve(config);
    if (source.empty() || !isFile(sourceFile)) {
        add("<Error> CLEANFILECOPY Source file not found.");
        add("Source File : " + source);
        return log;
    }
    if (config.empty() || !isFile(configFile)) {
        add("<Error> CLEANFILECOPY Configuration file not found.");
        add("Configuration File : " + config);
        return log;
    }
    std::string patternText;
    int err = 0;
    if (!readAll(configFile, patternText, err)) {
        fail("FC-Open", err);
        return log;
    }
    const std::vector<int> pattern = parseCleanPattern(patternText);
    add("Loaded CLEANFILECOPY Cofiguration ");
    add("     Segment Length of: " + std::to_string(pattern.size()) + " bytes");

    std::string bytes;
    if (!readAll(sourceFile, bytes, err)) {
        fail("FS-Open", err);
        return log;
    }
    long removed = 0;
    const std::string cleaned = cleanBytes(bytes, pattern, &removed);
    try {
        platform::writeFileAtomic(s.resolve(destination), cleaned);
    } catch (const platform::Error&) {
        fail("FD-CREATE", errno);
        return log;
    }
    add("CLEANFILECOPY Source ");
    add("     File Size: " + std::to_string(bytes.size()) + " bytes");
    add("     Segements Cleaned: " + std::to_string(removed));
    return log;
}

std::vector<std::string> cleanCopies(platform::Session& s, std::string_view commandFile) {
    std::vector<std::string> lines;
    if (commandFile.empty()) return lines;
    // The command file is read as the run's reader reads it (256 wide).
    const shell::KeyFile file = shell::KeyFile::load(s, commandFile, 256);
    std::string path;
    for (const shell::KeyLine& l : file) {
        // A PATH= value holds for the copy lines below it, until the next PATH= line.
        if (l.startsWith("PATH=")) {
            path = l.after("PATH=");
            continue;
        }
        if (!l.startsWith("CLEANFILECOPY=") || l.length <= 18) continue;
        const std::string log = CTL52010(s, l.text.substr(0, l.length), path);
        size_t from = 0;
        while (from < log.size()) {
            size_t end = log.find(kLfCr, from);
            if (end == std::string::npos) end = log.size();
            lines.push_back(log.substr(from, end - from));
            from = end + 2;
        }
    }
    return lines;
}

std::string CTL52000C(platform::Session& s, int control, std::string_view commandFile) {
    if (control > 1000) cleanCopies(s, commandFile);
    return {};
}

}  // namespace zq::translator
