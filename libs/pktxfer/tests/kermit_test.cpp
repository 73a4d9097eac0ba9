// Kermit pieces without a peer: block checks, repeat groups, the parameter
// record and its profile keys.
#include <gtest/gtest.h>

#include <cstring>

#include "libs/pktxfer/kermit.hpp"
#include "libs/pktxfer/tests/peers.hpp"

namespace zq::kermit {
namespace {

using test::Libs;
namespace fs = std::filesystem;

TEST(KermitPieces, BlockChecks) {
    // The character sum is 36 + 32 + 71 + 76 = 215. The one-character check folds bits 6-7 back
    // in: (215 + 3) & 63 = 26, and tochar(26) is ':'.
    EXPECT_EQ(blockCheck(1, "$ GL"), ":");
    // the 12-bit sum, and the CRC's published check value
    unsigned sum = '$' + ' ' + 'G' + 'L';
    // 215 splits into 3 and 23, so the two characters are "#7", high part first.
    EXPECT_EQ(blockCheck(2, "$ GL"), std::string({tochar(static_cast<int>(sum >> 6 & 63)), tochar(static_cast<int>(sum & 63))}));
    EXPECT_EQ(crc16("123456789"), 0x2189u);   // CRC-16/KERMIT check value
    const unsigned c = crc16("$ GL");
    // Sixteen bits need three characters, cut as 4 + 6 + 6 bits from the top.
    EXPECT_EQ(blockCheck(3, "$ GL"),
              std::string({tochar(static_cast<int>(c >> 12 & 15)), tochar(static_cast<int>(c >> 6 & 63)),
                           tochar(static_cast<int>(c & 63))}));
}

// The smallest source encodeData accepts: look at the next byte, then take it. The position stays
// in the object between calls, which is how one long string gets cut into several packets.
struct StringSource {
    std::string s;
    size_t i = 0;
    // The cast to unsigned char keeps byte 0xFF at 255, apart from the -1 that marks the end.
    int peek() const { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; }
    void take() { ++i; }
};

TEST(KermitPieces, EncodingAndDecoding) {
    const Prefixes p {'#', 0, '~'};
    // A repeat count is one printable character, so it stops at 94 (tochar(94) is '~', the last
    // printable one). 200 therefore becomes 94 + 94 + 12, or "~~A~~A~,A" on the wire. The first
    // '~' of each pair is the prefix and the second is the count.
    StringSource run {std::string(200, 'A')};
    const std::string enc = encodeData(run, p, 1000);
    EXPECT_EQ(enc, std::string("~") + tochar(94) + "A~" + tochar(94) + "A~" + tochar(12) + "A");
    EXPECT_EQ(decode(enc, p), std::string(200, 'A'));

    // every byte value, with and without 8-bit quoting and repeat
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // The prefix characters themselves must be quoted when they occur as data, alone or in runs.
    // The five 0x01 bytes need a repeat count and control quoting together.
    all += "##~~~&&&" + std::string(5, '\x01');
    for (Prefixes q : {Prefixes {'#', 0, 0}, Prefixes {'#', '&', 0}, Prefixes {'#', '&', '~'}, Prefixes {'#', 0, '~'}}) {
        StringSource s {all};
        std::string out;
        for (;;) {
            std::string d = encodeData(s, q, 90);
            // An empty result is the only end signal, so encodeData must put at least one item in
            // a packet while bytes remain.
            if (d.empty()) break;
            EXPECT_LE(d.size(), 90u);
            for (unsigned char ch : d) {
                if (q.qbin) {
                    EXPECT_LT(ch, 128) << "8-bit quoting leaves no high bytes";
                }
                // Without an 8-bit prefix, high bytes travel as they are, so those are let through
                // here.
                EXPECT_TRUE((ch >= 32 && ch != 127) || ch >= 128) << "no control characters";
            }
            // Each packet is decoded by itself, which works only if encodeData never splits a
            // prefix sequence over two packets.
            out += decode(d, q);
        }
        EXPECT_EQ(out, all);
    }
}

// Gives each test its own temporary folder for the trace and profile files. No port is opened: the
// parameters can be set and read without one.
class KermitParms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Libs::get().pkt, nullptr) << ::dlerror();
        // mkdtemp writes the final name into this buffer, so it must be an array and not a pointer
        // to a literal.
        char t[] = "/tmp/zq-kparms-XXXXXX";
        dir = ::mkdtemp(t);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(KermitParms, RecordLayoutAndSetters) {
    // The first read expects untouched defaults, so no other test in this program may set
    // parameters on port 40 before it.
    const int port = 40;
    unsigned char r[rec::kSize];
    ASSERT_EQ(KFN(PtlGetKermitParms)(port, r), 1);
    rec::Record d = rec::defaults();
    EXPECT_EQ(0, std::memcmp(r, d.data(), rec::kSize));
    // each setter lands at its offset
    struct Case { int32_t (*set)(int32_t, int32_t); int off; int width; int value; };
    // The record is packed: the single byte at 24 puts the next four-byte field at 25. Such fields
    // are unaligned and have to be copied out, not read through an int pointer.
    const Case cases[] = {
        {KFN(PtlSetKermitInitRetries), 0, 4, 7},   {KFN(PtlSetKermitRetries), 4, 4, 8},
        {KFN(PtlSetKermitImage), 8, 4, 0},         {KFN(PtlSetKermitQuote), 12, 4, 2},
        {KFN(PtlSetKermitRept), 16, 4, 0},         {KFN(PtlSetKermitInitTimeout), 20, 4, 12},
        {KFN(PtlSetKermitStartchar), 24, 1, 2},    {KFN(PtlSetKermitMaxsize), 25, 4, 80},
        {KFN(PtlSetKermitTimeout), 29, 4, 5},      {KFN(PtlSetKermitPadding), 33, 4, 3},
        {KFN(PtlSetKermitPadchar), 37, 1, 0x7f},   {KFN(PtlSetKermitEolchar), 38, 1, 10},
        {KFN(PtlSetKermitQuotechar), 39, 1, '!'},  {KFN(PtlSetKermitQuote8char), 40, 1, '%'},
        {KFN(PtlSetKermitChktype), 41, 1, 3},      {KFN(PtlSetKermitReptchar), 42, 1, '`'},
        {KFN(PtlSetKermitLongsize), 43, 4, 1000},  {KFN(PtlSetKermitWinsize), 47, 4, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(c.set(port, c.value), 0);
    ASSERT_EQ(KFN(PtlGetKermitParms)(port, r), 1);
    for (const Case& c : cases) {
        // Zeroed first because a one-byte field fills only the low byte of `v`, which gives the
        // right number on a little-endian machine.
        int32_t v = 0;
        std::memcpy(&v, r + c.off, static_cast<size_t>(c.width));
        EXPECT_EQ(v, c.value) << "offset " << c.off;
    }
    EXPECT_EQ(KFN(PtlGetKermitLongsize)(port), 1000);
    EXPECT_EQ(KFN(PtlGetKermitChktype)(port), 3);
    EXPECT_EQ(KFN(PtlSetKermitQuitMsg)(port, "ABCDEFG"), 0);
    char q[16];
    EXPECT_EQ(KFN(PtlGetKermitQuitMsg)(port, q), 1);
    EXPECT_STREQ(q, "ABCD");
    // a whole record goes in and out unchanged
    EXPECT_EQ(KFN(PtlSetKermitParms)(port, d.data()), 0);
    ASSERT_EQ(KFN(PtlGetKermitParms)(port, r), 1);
    EXPECT_EQ(0, std::memcmp(r, d.data(), rec::kSize));
    // ports outside 1-256
    for (int bad : {0, 257, -1}) {
        EXPECT_EQ(KFN(PtlGetKermitRetries)(bad), -1);
        EXPECT_EQ(KFN(PtlGetKermitEolchar)(bad), 255);
        EXPECT_EQ(KFN(PtlSetKermitRetries)(bad, 3), -1);
        EXPECT_EQ(KFN(PtlRK_Start)(bad), -1);
        EXPECT_EQ(KFN(PtlSK_Start)(bad, "x", "X"), -1);
        EXPECT_EQ(KFN(PtlGetKermitDebugFile)(bad), -1);
    }
    // the debug file: a full path, or off
    EXPECT_EQ(KFN(PtlSetKermitDebugFile)(port, (dir / "KERMIT.LOG").c_str()), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(KFN(PtlGetKermitDebugFile)(port)), (dir / "KERMIT.LOG").c_str());
    // The parent folder doesn't exist, so the open fails. The earlier path must be gone
    // afterwards, not kept.
    EXPECT_EQ(KFN(PtlSetKermitDebugFile)(port, (dir / "no" / "such" / "K.LOG").c_str()), -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(KFN(PtlGetKermitDebugFile)(port)), "");
    EXPECT_EQ(KFN(PtlSetKermitDebugFile)(port, ""), 0);
}

TEST_F(KermitParms, ProfileKeys) {
    const fs::path ini = dir / "k.ini";
    auto read = [&](const std::string& body, rec::Record& r) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the library reads the file.
        std::ofstream(ini, std::ios::trunc) << "[Kermit]\r\n" << body;
        return KFN(PtlGetProfKermitParms)("Kermit", r.data(), ini.c_str());
    };
    rec::Record r {};
    ASSERT_EQ(read("", r), 1);
    rec::Record d = rec::defaults();
    EXPECT_EQ(rec::geti(r, rec::Retries), 10);
    // With no key of its own, the initial retry limit is three times K_Retries: 10 gives 30 here,
    // and 4 gives 12 in the table below.
    EXPECT_EQ(rec::geti(r, rec::InitRetries), 30);
    EXPECT_EQ(0, std::memcmp(r.data(), d.data(), rec::kSize)) << "an empty section reads as the defaults";

    struct Case { const char* body; int off; int value; };
    // Out-of-range numbers are corrected without an error, each in its own way: 40 windows become
    // 0, checksum 5 becomes 1, timeout 99 is cut to 60 and 0 raised to 1. A packet length above 94
    // sets LongSize and leaves MaxSize at 94, while 80 sets MaxSize and leaves LongSize 0. For
    // K_Quote8Bit the single letter "a" is enough for "always".
    const Case cases[] = {
        {"K_PacketLength=1000\r\n", rec::LongSize, 1000}, {"K_PacketLength=1000\r\n", rec::MaxSize, 94},
        {"K_PacketLength=80\r\n", rec::MaxSize, 80},      {"K_PacketLength=80\r\n", rec::LongSize, 0},
        {"K_Windows=40\r\n", rec::WinSize, 0},            {"K_Windows=7\r\n", rec::WinSize, 7},
        {"K_Checksum=5\r\n", rec::ChkType, 1},            {"K_Checksum=3\r\n", rec::ChkType, 3},
        {"K_Quote8Bit=Parity\r\n", rec::Quote8, 1},       {"K_Quote8Bit=a\r\n", rec::Quote8, 2},
        {"K_Retries=4\r\n", rec::InitRetries, 12},        {"K_Timeout=99\r\n", rec::Timeout, 60},
        {"K_TimeoutInitialization=0\r\n", rec::InitTimeout, 1}, {"K_Padding=3\r\n", rec::Padding, 3},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(read(c.body, r), 1) << c.body;
        // ChkType is one byte wide; geti would read the bytes after it as part of the number.
        const int got = c.off == rec::ChkType ? r[rec::ChkType] : rec::geti(r, c.off);
        EXPECT_EQ(got, c.value) << c.body;
    }
    // Text that can't be understood fails the whole read, unlike a number that is merely out of
    // range.
    EXPECT_EQ(read("K_Quote8Bit=maybe\r\n", r), 0);
    EXPECT_EQ(read("K_Padding=lots\r\n", r), 0);

    // written back: 1000 stays 1000; defaults with write-all off delete every key
    ASSERT_EQ(read("K_PacketLength=1000\r\nK_Quote8Bit=always\r\n", r), 1);
    ASSERT_EQ(KFN(PtlWriteProfKermitParms)("Kermit", r.data(), ini.c_str(), 0), 1);
    std::string text = test::slurp(ini);
    EXPECT_NE(text.find("K_PacketLength=1000"), std::string::npos) << text;
    EXPECT_NE(text.find("K_Quote8Bit=always"), std::string::npos) << text;
    // This search also covers K_RetriesInitialization, which starts with the same letters.
    EXPECT_EQ(text.find("K_Retries"), std::string::npos) << text;

    // The three K_ keys hold default values and must go. "Other" isn't a Kermit key and has to
    // survive the rewrite.
    std::ofstream(ini, std::ios::trunc) << "[Kermit]\r\nK_Retries=10\r\nK_Image=1\r\nK_Windows=0\r\nOther=1\r\n";
    ASSERT_EQ(KFN(PtlWriteProfKermitParms)("Kermit", d.data(), ini.c_str(), 0), 1);
    text = test::slurp(ini);
    EXPECT_EQ(text.find("K_"), std::string::npos) << text;
    EXPECT_NE(text.find("Other=1"), std::string::npos);

    ASSERT_EQ(KFN(PtlWriteProfKermitParms)("Kermit", d.data(), ini.c_str(), 1), 1);
    ASSERT_EQ(KFN(PtlGetProfKermitParms)("Kermit", r.data(), ini.c_str()), 1);
    EXPECT_EQ(0, std::memcmp(r.data(), d.data(), rec::kSize)) << "write all, read back: the same record";
    for (const char* k : {"K_Retries", "K_RetriesInitialization", "K_Image", "K_Quote8Bit", "K_Compression",
                          "K_TimeoutInitialization", "K_Timeout", "K_StartPacket", "K_PacketLength", "K_Padding",
                          "K_PaddingChar", "K_EndOfLineChar", "K_QuoteChar", "K_Quote8BitChar", "K_Checksum",
                          "K_CompressionChar", "K_Windows"})
        EXPECT_NE(test::slurp(ini).find(std::string(k) + "="), std::string::npos) << k;

    // The words read above give 1 for parity and 2 for always; 3 is a value the writer refuses,
    // even with write-all on.
    rec::seti(d, rec::Quote8, 3);
    EXPECT_EQ(KFN(PtlWriteProfKermitParms)("Kermit", d.data(), ini.c_str(), 1), 0);
}

}  // namespace
}  // namespace zq::kermit
