// Kermit packet pieces with no port or file behind them: character
// encoding, the three block checks, the parameter record's layout and the
// data encoder's repeat groups. pktxfer builds on them; the tests check
// them directly.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zq::kermit {

inline char tochar(int v) { return static_cast<char>(v + 32); }
inline int unchar(char c) { return (static_cast<unsigned char>(c) - 32) & 0xFF; }
inline char ctl(char c) { return static_cast<char>(c ^ 64); }

// Type 1: the 12-bit byte sum folded into six bits.
inline int check1Value(std::string_view s) {
    unsigned sum = 0;
    for (unsigned char c : s) sum += c;
    sum &= 07777;
    return static_cast<int>((sum + ((sum >> 6) & 3)) & 63);
}

// CRC-CCITT, reflected, initial 0, four bits at a time from two tables.
inline unsigned crc16(std::string_view s) {
    static constexpr std::array<unsigned, 16> lo = {0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
                                                    0x8408, 0x9489, 0xa50a, 0xb58b, 0xc60c, 0xd68d, 0xe70e, 0xf78f};
    static constexpr std::array<unsigned, 16> hi = {0x0000, 0x1189, 0x2312, 0x329b, 0x4624, 0x57ad, 0x6536, 0x74bf,
                                                    0x8c48, 0x9dc1, 0xaf5a, 0xbed3, 0xca6c, 0xdbe5, 0xe97e, 0xf8f7};
    unsigned crc = 0;
    for (unsigned char c : s) {
        const unsigned q = (crc ^ c) & 0xFF;
        crc = (crc >> 8) ^ lo[q >> 4] ^ hi[q & 15];
    }
    return crc & 0xFFFF;
}

// The check characters of type 1, 2 or 3 over `s`.
inline std::string blockCheck(int type, std::string_view s) {
    if (type == 2) {
        unsigned sum = 0;
        for (unsigned char c : s) sum += c;
        sum &= 07777;
        return {tochar(static_cast<int>((sum >> 6) & 63)), tochar(static_cast<int>(sum & 63))};
    }
    if (type == 3) {
        const unsigned c = crc16(s);
        return {tochar(static_cast<int>((c >> 12) & 15)), tochar(static_cast<int>((c >> 6) & 63)),
                tochar(static_cast<int>(c & 63))};
    }
    return {tochar(check1Value(s))};
}

// The 66-byte parameter record, packed with no gaps.
namespace rec {
constexpr int kSize = 66;
enum Offset : int {
    InitRetries = 0, Retries = 4, Image = 8, Quote8 = 12, Repeat = 16, InitTimeout = 20, StartChar = 24,
    MaxSize = 25, Timeout = 29, Padding = 33, PadChar = 37, Eol = 38, QuoteChar = 39, Quote8Char = 40,
    ChkType = 41, ReptChar = 42, LongSize = 43, WinSize = 47, QuitMsg = 51
};
constexpr int kQuitLen = 15;
using Record = std::array<unsigned char, kSize>;
inline int32_t geti(const Record& r, int off) {
    int32_t v;
    std::memcpy(&v, r.data() + off, 4);
    return v;
}
inline void seti(Record& r, int off, int32_t v) { std::memcpy(r.data() + off, &v, 4); }
inline Record defaults() {
    Record r {};
    seti(r, InitRetries, 30);
    seti(r, Retries, 10);
    seti(r, Image, 1);
    seti(r, Quote8, 0);
    seti(r, Repeat, 1);
    seti(r, InitTimeout, 10);
    r[StartChar] = 1;
    seti(r, MaxSize, 94);
    seti(r, Timeout, 1);
    seti(r, Padding, 0);
    r[PadChar] = 0;
    r[Eol] = 13;
    r[QuoteChar] = '#';
    r[Quote8Char] = '&';
    r[ChkType] = 0;
    r[ReptChar] = '~';
    seti(r, LongSize, 0);
    seti(r, WinSize, 0);
    std::memcpy(r.data() + QuitMsg, "$ GL:", 5);
    return r;
}
}  // namespace rec

// The prefixes in use for one direction of a transfer.
struct Prefixes {
    char qctl = '#';
    char qbin = 0;     // 0: no 8-bit quoting
    char rept = 0;     // 0: no repeat compression
};

// Appends the encoding of `count` copies of byte `b` (count 1-94).
inline void encodeRun(std::string& out, unsigned char b, int count, const Prefixes& p) {
    std::string one;
    unsigned char a = b;
    if (p.qbin && (a & 0x80)) {
        one += p.qbin;
        a &= 0x7F;
    }
    const unsigned char a7 = a & 0x7F;
    if (a7 < 32 || a7 == 127) {
        one += p.qctl;
        one += static_cast<char>(a ^ 64);
    } else if (a7 == static_cast<unsigned char>(p.qctl) || (p.qbin && a7 == static_cast<unsigned char>(p.qbin)) ||
               (p.rept && a7 == static_cast<unsigned char>(p.rept))) {
        one += p.qctl;
        one += static_cast<char>(a);
    } else {
        one += static_cast<char>(a);
    }
    if (p.rept && (count > 2 || (count == 2 && one.size() > 1))) {
        out += p.rept;
        out += tochar(count);
        out += one;
        return;
    }
    for (int i = 0; i < count; ++i) out += one;
}

// Longest encoding of one group: repeat prefix and count, 8-bit prefix,
// control prefix, the character.
inline size_t maxGroup(const Prefixes& p) { return 2 + (p.rept ? 2 : 0) + (p.qbin ? 1 : 0); }

// Fills one packet's data from `src` (peek(): the next byte or -1 at the
// end; take(): consume it): runs of equal bytes become repeat groups of at
// most 94; stops before `limit` characters could be passed.
template <class Src>
std::string encodeData(Src& src, const Prefixes& p, size_t limit) {
    std::string out;
    const size_t g = maxGroup(p);
    while (out.size() + g <= limit) {
        const int b = src.peek();
        if (b < 0) break;
        src.take();
        int n = 1;
        if (p.rept)
            while (n < 94 && src.peek() == b) {
                src.take();
                ++n;
            }
        encodeRun(out, static_cast<unsigned char>(b), n, p);
    }
    return out;
}

// Decodes packet data into bytes; repeat counts expand.
inline std::string decode(std::string_view d, const Prefixes& p) {
    std::string out;
    for (size_t i = 0; i < d.size();) {
        int count = 1;
        if (p.rept && d[i] == p.rept && i + 1 < d.size()) {
            count = unchar(d[i + 1]);
            i += 2;
            if (i >= d.size()) break;
        }
        unsigned char bit8 = 0;
        if (p.qbin && d[i] == p.qbin) {
            bit8 = 0x80;
            if (++i >= d.size()) break;
        }
        unsigned char c = static_cast<unsigned char>(d[i]);
        if (c == static_cast<unsigned char>(p.qctl)) {
            if (++i >= d.size()) break;
            c = static_cast<unsigned char>(d[i]);
            const unsigned char low = c & 0x7F;
            if (low >= 63 && low <= 95 && c != static_cast<unsigned char>(p.qctl)) c ^= 64;
        }
        ++i;
        out.append(static_cast<size_t>(count), static_cast<char>(c | bit8));
    }
    return out;
}

}  // namespace zq::kermit
