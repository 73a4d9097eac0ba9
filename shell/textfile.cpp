/*
 * Turns the bytes of a text file into records and collects readable error texts on the way.
 * loadTextFile opens and reads the whole file, then hands the bytes to splitTextLines, which cuts
 * them at break bytes and passes each finished line to store for width cutting or, under control
 * 36, word splitting. Errors travel beside the lines in TextLoad, so a caller can get both from
 * one load.
 */
#include "shell/textfile.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>
#include "platform/text.hpp"

namespace zq::shell {

namespace {

const char kLfCr[] = "\n\r";

bool isBreak(unsigned char b) { return b == 10 || b == 13 || b == 26; }

// Two-digit file error number, in the numbering the error texts have always
// used (2 file not found, 5 access denied ...).
std::string errorNumber(int err) {
    int n = err;
    if (err == ENOENT) n = 2;
    else if (err == EACCES || err == EPERM) n = 5;
    else if (err == EISDIR) n = 5;
    char buf[8];
    // Other numbers pass through as they are; the remainder keeps two digits, so 104 shows as
    // "04".
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

// The step tells which call failed: 1 open, 2 finding the size, 3 going back to the start, 5
// reading. Control character errors use 6.
std::string fileError(std::string_view what, int err, std::string_view file, int step, int control) {
    std::string t = "Cfile <ERROR> ";
    t += what;
    t += " #" + errorNumber(err);
    t += kLfCr;
    t += "File : ";
    t += file;
    t += kLfCr;
    t += std::to_string(step) + " Control : " + std::to_string(control);
    return t;
}

std::string controlError(unsigned char code, size_t pos, std::string_view file, int control) {
    char num[8];
    // Padded with a blank, not a zero: a TAB shows as "# 9".
    std::snprintf(num, sizeof num, "%2u", static_cast<unsigned>(code));
    std::string t = "Cfile <ERROR> FC-Fread Control Character #";
    t += num;
    t += kLfCr;
    t += "Position : " + std::to_string(pos);
    t += kLfCr;
    t += "File : ";
    t += file;
    t += kLfCr;
    t += "6 Control : " + std::to_string(control);
    return t;
}

using platform::trimmed;

void store(TextLoad& out, std::string line, int control, size_t width) {
    auto cut = [&](std::string s) {
        if (width > 0 && s.size() > width) s.resize(width);
        out.lines.push_back(std::move(s));
    };
    if (control != 36) {
        cut(std::move(line));
        return;
    }
    // Split at the last blank within each 72 characters.
    std::string_view rest = line;
    // A rest of exactly 72 characters is not split. With 100 characters and the last blank of the
    // window at index 65, 66 are taken and trimmed, and 34 remain. At least one character goes
    // each time, so the loop ends.
    while (rest.size() > 72) {
        std::string_view window = rest.substr(0, 72);
        size_t blank = window.rfind(' ');
        size_t take = (blank == std::string_view::npos) ? 72 : blank + 1;
        cut(trimmed(rest.substr(0, take)));
        rest.remove_prefix(take);
    }
    cut(std::string(rest));
}

}  // namespace

std::string TextLoad::errorText() const {
    std::string t;
    for (const auto& e : errors) {
        t += e;
        t += kLfCr;
    }
    return t;
}

std::string_view loaderField(int control) {
    switch (control) {
        case 0: return "QDB00B";
        case 1: return "QDB00A";
        case 2: return "VTX00A";
        case 3: return "VTX00B";
        case 4: return "VTX31B";
        case 28: return "QDB28B";
        case 36: return "QDB36B";
        case 37: return "QDB37B";
        case 38: return "QDB00A";
        default: return {};
    }
}

TextLoad splitTextLines(std::string_view bytes, int control, size_t width, std::string_view shownName) {
    TextLoad out;
    out.found = true;
    std::string line;
    const size_t size = bytes.size();
    for (size_t pos = 0; pos < size; ++pos) {
        const auto b = static_cast<unsigned char>(bytes[pos]);
        if (isBreak(b)) {
            // A closing byte 26 after a finished line is only the old
            // end-of-file mark.
            if (b == 26 && pos + 1 == size && line.empty()) break;
            // The second byte of a pair is skipped here. After CR LF a closing byte 26 therefore
            // meets an empty line and adds nothing.
            if (pos + 1 < size && isBreak(static_cast<unsigned char>(bytes[pos + 1]))) ++pos;
            store(out, std::move(line), control, width);
            // A string that was moved from has no promised content, so it must be emptied before
            // the next line is built.
            line.clear();
        } else if (b < 32) {
            // The position counts from 0 over the whole input, not within the line.
            out.errors.push_back(controlError(b, pos, shownName, control));
        } else {
            line += static_cast<char>(b);
        }
    }
    if (!line.empty()) store(out, std::move(line), control, width);
    return out;
}

TextLoad loadTextFile(const std::filesystem::path& file, int control, size_t width,
                      std::string_view shownName) {
    const std::string name = shownName.empty() ? file.string() : std::string(shownName);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return {};

    TextLoad out;
    out.found = true;
    struct Closer { void operator()(std::FILE* f) const { std::fclose(f); } };
    // Cleared so that a number left by an earlier call is not reported as this file's error.
    errno = 0;
    std::unique_ptr<std::FILE, Closer> f(std::fopen(file.c_str(), "rb"));
    // Opening a directory for reading can succeed on Linux, so a valid handle alone does not prove
    // that this is a file.
    if (!f || std::filesystem::is_directory(file, ec)) {
        out.errors.push_back(fileError("FC-Open", f ? EISDIR : errno, name, 1, control));
        return out;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) {
        out.errors.push_back(fileError("FC-Fmax", errno, name, 2, control));
        return out;
    }
    long size = std::ftell(f.get());
    if (size < 0) {
        out.errors.push_back(fileError("FC-Fmax", errno, name, 2, control));
        return out;
    }
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) {
        out.errors.push_back(fileError("FC-Fmin", errno, name, 3, control));
        return out;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.get());
    // A short read is reported, but the bytes that did arrive are still split into lines.
    if (got < bytes.size()) {
        out.errors.push_back(fileError("FC-Fread", errno ? errno : EIO, name, 5, control));
        bytes.resize(got);
    }
    TextLoad lines = splitTextLines(bytes, control, width, name);
    out.lines = std::move(lines.lines);
    out.errors.insert(out.errors.end(), lines.errors.begin(), lines.errors.end());
    return out;
}

}  // namespace zq::shell
