/*
 * Turns trees of PdfValue into the byte records of saved page headers and back. Writing recurses
 * through the tree and appends to one string, which ARRAY2FILE passes to an atomic file write.
 * Reading walks the bytes with a position that moves on only after a whole value has been parsed,
 * so a failed read leaves the caller at the last good place. Errors of the platform layer leave
 * ARRAY2FILE as PdfError.
 */
#include "forms/pdf/records.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "forms/pdf/writer.hpp"
#include "platform/paths.hpp"

namespace zq::forms {

namespace {

// Gives a number as plain decimal digits without an exponent. Whole values below 1e15 go through
// an integer, which also turns -0.0 into "0". Fractions get six decimals and then lose the
// trailing zeros: 2.5 becomes "2.500000" and ends as "2.5". NaN and infinity are stored as 0.
std::string numberText(double v) {
    if (!std::isfinite(v)) v = 0;
    char buf[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        return std::string(buf, r.ptr);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    std::string s(buf, r.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The length goes out low byte first: 300 is 0x012C and is written as 2C 01. The limit is checked
// before the first byte is appended.
void putHead(std::string& out, char type, size_t length) {
    if (length > 0xFFFF) throw PdfError(std::string("saved header value of type ") + type + " is too long");
    out.push_back(type);
    out.push_back(static_cast<char>(length & 0xFF));
    out.push_back(static_cast<char>(length >> 8));
}

void write(std::string& out, const PdfValue& v) {
    switch (v.type) {
    case 'C':
    case 'D':
        putHead(out, v.type, v.text.size());
        out += v.text;
        break;
    case 'N': {
        std::string digits = numberText(v.number);
        putHead(out, 'N', digits.size());
        out += digits;
        break;
    }
    case 'L':
        putHead(out, 'L', 1);
        out.push_back(v.logical ? 'T' : 'F');
        break;
    case 'A':
        putHead(out, 'A', v.items.size());
        for (const auto& item : v.items) write(out, item);
        break;
    default:
        putHead(out, v.type, 0);
    }
}

}  // namespace

std::string WRITEDATA(const PdfValue& value) {
    std::string out;
    write(out, value);
    return out;
}

namespace {

constexpr int kMaxDepth = 32;   // arrays inside arrays; deeper is a damaged file

bool readValueAt(std::string_view data, size_t& pos, PdfValue& out, int depth) {
    if (pos + 3 > data.size() || depth > kMaxDepth) return false;
    PdfValue v;
    v.type = data[pos];
    size_t length = static_cast<unsigned char>(data[pos + 1]) | (static_cast<unsigned char>(data[pos + 2]) << 8);
    size_t at = pos + 3;
    if (v.type == 'A') {
        for (size_t i = 0; i < length; ++i) {
            PdfValue item;
            if (!readValueAt(data, at, item, depth + 1)) return false;
            v.items.push_back(std::move(item));
        }
    } else if (v.type == 'C' || v.type == 'D' || v.type == 'N' || v.type == 'L') {
        if (at + length > data.size()) return false;
        std::string_view body = data.substr(at, length);
        at += length;
        if (v.type == 'N') {
            std::string t(body);
            // from_chars does not skip blanks, so leading ones are stepped over here. Text that is
            // not a number leaves n at 0 and the record still counts as read.
            size_t b = t.find_first_not_of(' ');
            double n = 0;
            if (b != std::string::npos) std::from_chars(t.data() + b, t.data() + t.size(), n);
            v.number = n;
        } else if (v.type == 'L') {
            v.logical = !body.empty() && (body[0] == 'T' || body[0] == 't');
        } else {
            v.text = std::string(body);
        }
    } else {
        // An empty value of another type; whatever length it claims is skipped.
        if (at + length > data.size()) return false;
        at += length;
    }
    pos = at;
    out = std::move(v);
    return true;
}

}  // namespace

bool readValue(std::string_view data, size_t& pos, PdfValue& out) { return readValueAt(data, pos, out, 0); }

void ARRAY2FILE(const std::filesystem::path& file, const std::vector<PdfValue>& values) {
    const std::string bytes = WRITEDATA(PdfValue::array(values));
    try {
        platform::writeFileAtomic(file, bytes);
    } catch (const platform::Error& e) {
        throw PdfError(std::string("cannot write ") + e.what());
    }
}

std::vector<PdfValue> FILE2ARRAY(const std::filesystem::path& file) {
    const std::string data = readPdfInput(file, "the saved values");

    std::vector<PdfValue> out;
    size_t pos = 0;
    // The outer array is opened by hand because readValue would reject the whole array when just
    // its last element is cut.
    if (data.size() >= 3 && data[0] == 'A') {
        size_t count = static_cast<unsigned char>(data[1]) | (static_cast<unsigned char>(data[2]) << 8);
        pos = 3;
        for (size_t i = 0; i < count; ++i) {
            PdfValue v;
            if (!readValue(data, pos, v)) break;
            out.push_back(std::move(v));
        }
        return out;
    }
    // Without an outer array the bytes are taken as a plain run of values. A successful read moves
    // pos by at least the 3 header bytes, so the loop ends.
    PdfValue v;
    while (readValue(data, pos, v)) out.push_back(std::move(v));
    return out;
}

}  // namespace zq::forms
