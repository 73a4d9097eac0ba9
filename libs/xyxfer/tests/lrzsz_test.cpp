// XMODEM and ZMODEM step calls against lrzsz on the far end of a socat pty
// pair.
#include <gtest/gtest.h>

#include "libs/pktxfer/tests/peers.hpp"
#include "libs/xyxfer/tests/far_side.hpp"
#include "libs/xyxfer/xyxfer.h"
#include "libs/zxfer/zxfer.h"

namespace zq::xfer {
namespace {

using namespace zq::kermit::test;
using zq::xfer::test::FarProgram;
// Loads the transfer libraries at run time and drives them through their exported C calls, while a
// FarProgram plays the other side on a pseudo-terminal line. The fixture gives each test a fresh
// temporary folder, a port mapped to one end of the line and a descriptor held on the other. A
// test starts the far program, then calls Start, steps Next until the answer is no longer
// "continue", waits for the far exit status and compares the files. Each far program must be
// waited for before the next one starts, because both would read the same line.
constexpr int kPort = 4;

// Holds the library handles for the whole test run; they are opened once, on the first get(), and
// never closed, so function pointers from fn stay usable between tests.
struct XLibs {
    void* ser = nullptr;
    void* xy = nullptr;
    void* z = nullptr;
    static XLibs& get() {
        static XLibs l = [] {
            XLibs x;
            x.ser = ::dlopen((kBin / "serlink.so").c_str(), RTLD_NOW);
            x.xy = ::dlopen((kBin / "xyxfer.so").c_str(), RTLD_NOW);
            x.z = ::dlopen((kBin / "zxfer.so").c_str(), RTLD_NOW);
            return x;
        }();
        return l;
    }
    template <class F>
    F* fn(const char* name) const {
        // A null handle is skipped because dlsym would take it as a request to search the whole
        // program. The first library that has the name wins, and a name found nowhere gives a null
        // pointer, which XFN would then call.
        for (void* h : {xy, z, ser})
            if (void* p = h ? ::dlsym(h, name) : nullptr) return reinterpret_cast<F*>(p);
        return nullptr;
    }
};
#define XFN(name) (XLibs::get().fn<decltype(::name)>(#name))

// Byte i is (i * 7 + i / 300) mod 256. The second term breaks the 256-byte cycle, so that lost or
// repeated blocks show up: byte 300 is 2101 mod 256 = 53 instead of 52. Byte 150 is 0x1A, the
// XMODEM padding value, so the data also proves that padding bytes inside a file survive.
std::string fixture(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 300) & 0xFF);
    return s;
}

// Steps `next` while it answers `more`, at most `secs` seconds; the last answer.
template <class F>
int drive(F next, int secs, std::initializer_list<int> more = {5}) {
    // The deadline is checked only between steps, so one long step can overrun it. On time-out the
    // last answer, normally 5, is returned and fails the caller's comparison.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(secs);
    int r = 5;
    while (std::find(more.begin(), more.end(), r) != more.end() && std::chrono::steady_clock::now() < until) r = next();
    return r;
}

class Lrzsz : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/bin/sz")) << "lrzsz is installed by scripts/setup.sh";
        ASSERT_NE(XLibs::get().xy, nullptr) << ::dlerror();
        ASSERT_NE(XLibs::get().z, nullptr) << ::dlerror();
        char t[] = "/tmp/zq-lrzsz-XXXXXX";
        dir = ::mkdtemp(t);
        fs::create_directories(dir / "here");
        fs::create_directories(dir / "there");
        // The key COM4 has to agree with kPort, since the test opens port 4 by that number.
        std::ofstream(dir / "serlink.ini") << "[Ports]\r\nCOM4=" << (dir / "com4").string() << "\r\n";
        ::setenv("ZQ_SERLINK_INI", (dir / "serlink.ini").c_str(), 1);
        pty = std::make_unique<PtyPair>(dir / "com4", dir / "far");
        // the far line, which the far programs reach through a relay
        holdFar = ::open((dir / "far").c_str(), O_RDWR | O_NOCTTY);
        // A successful open answers with the port number itself, not with 0 or 1.
        ASSERT_EQ(XFN(PtlOpen)("COM", kPort, 115200, 8, 0, 0, 4096, 4096), kPort);
        // Three seconds reach sx and rx as "30", because their time-out option counts tenths of a
        // second.
        XFN(PtlSetXYModemParmXmodemTime)(kPort, 3);
        XFN(PtlSetXYDebugFile)(kPort, (dir / "XYMODEM.LOG").c_str());
        XFN(PtlSetZmodemDebugFile)(kPort, (dir / "ZMODEM.LOG").c_str());
    }
    void TearDown() override {
        // The logs have to be printed before the folder that holds them is removed below.
        if (HasFailure()) std::cerr << slurp(dir / "XYMODEM.LOG") << slurp(dir / "ZMODEM.LOG");
        XFN(PtlClose)(kPort);
        if (holdFar >= 0) ::close(holdFar);
        pty.reset();
        fs::remove_all(dir);
    }
    fs::path dir;
    std::unique_ptr<PtyPair> pty;
    int holdFar = -1;
};

TEST_F(Lrzsz, XmodemBothWays) {
    const std::string data = fixture(5000);
    std::ofstream(dir / "here/out.bin", std::ios::binary) << data;
    std::ofstream(dir / "there/in.bin", std::ios::binary) << data;

    // a checksum send to rx, whose checksum mode is its default
    auto far = std::make_unique<FarProgram>(holdFar, dir / "there", std::vector<std::string> {"/usr/bin/rx", "-b", "got.bin"});
    ASSERT_EQ(XFN(PtlSXY_Start)(kPort, (dir / "here/out.bin").c_str(), "X"), 5);
    EXPECT_EQ(drive([] { return XFN(PtlSXY_Next)(kPort, "X"); }, 30), 1);
    EXPECT_EQ(far->wait(10), 0);
    // 5000 / 128 is 39 in whole numbers, while the file needs 40 blocks, so the bound leaves a
    // margin of one.
    EXPECT_GE(XFN(PtlGetPackets)(kPort), 5000 / 128);
    std::string got = slurp(dir / "there/got.bin");
    // XMODEM carries no file length and the last block is filled up: 40 blocks of 128 make 5120
    // bytes. Hence only the first 5000 are compared.
    ASSERT_GE(got.size(), data.size());
    EXPECT_TRUE(got.substr(0, data.size()) == data);

    // a 1K receive from sx -k, into a target that already exists
    std::ofstream(dir / "here/target.bin") << "old";
    // The new program is built before the old one is destroyed. This works because wait() above
    // has already joined the old relay, so two relays never compete for the line.
    far = std::make_unique<FarProgram>(holdFar, dir / "there", std::vector<std::string> {"/usr/bin/sx", "-b", "-k", "in.bin"});
    // On a receive "Y" only asks for CRC, just as "C" does; the 1K block size comes from the
    // sender's -k.
    ASSERT_EQ(XFN(PtlRXY_Start)(kPort, (dir / "here/target.bin").c_str(), "Y"), 5);
    EXPECT_EQ(drive([] { return XFN(PtlRXY_Next)(kPort, "Y"); }, 30), 1);
    EXPECT_EQ(far->wait(10), 0);
    got = slurp(dir / "here/target.bin");
    ASSERT_GE(got.size(), data.size());
    EXPECT_TRUE(got.substr(0, data.size()) == data);
    EXPECT_EQ(got.find_first_not_of('\x1a', data.size()), std::string::npos) << "only padding after the data";
}

// No far program runs here, so the receive is still waiting for a sender when it is aborted. The
// old target must survive, and the refused starts must fail before any child is launched.
TEST_F(Lrzsz, AbortedOrRefusedTransfersKeepNothing) {
    std::ofstream(dir / "here/target.bin") << "old";
    ASSERT_EQ(XFN(PtlRXY_Start)(kPort, (dir / "here/target.bin").c_str(), "C"), 5);
    EXPECT_EQ(XFN(PtlRXY_Next)(kPort, "C"), 5);
    EXPECT_EQ(XFN(PtlRXY_Abort)(kPort), 1);
    EXPECT_EQ(XFN(PtlRXY_Next)(kPort, "C"), -1) << "nothing runs after an abort";
    EXPECT_EQ(slurp(dir / "here/target.bin"), "old");
    EXPECT_EQ(XFN(PtlSXY_Start)(kPort, (dir / "here/missing").c_str(), "C"), -1);
    EXPECT_EQ(XFN(PtlSz_Start)(kPort, 3, 8, 0, 2048, 1024, 4098, 4098, 50, 1, (dir / "here/missing").c_str()), -1);
    EXPECT_EQ(XFN(PtlSXY_Start)(9, (dir / "here/target.bin").c_str(), "C"), -1) << "a port that is not open";
}

TEST_F(Lrzsz, ZmodemBatchReceiveTakesTargetsAndSendArrives) {
    const std::string a = fixture(3000), b = fixture(70000);
    std::ofstream(dir / "there/a.txt", std::ios::binary) << a;
    std::ofstream(dir / "there/b.txt", std::ios::binary) << b;
    auto far = std::make_unique<FarProgram>(holdFar, dir / "there", std::vector<std::string> {"/usr/bin/sz", "-b", "a.txt", "b.txt"});
    ASSERT_EQ(XFN(PtlRz_Start)(kPort, "true", "1000"), 5);
    std::vector<std::string> announced;
    std::vector<int> ends;
    int r = 5;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((r == 5 || r == 8) && std::chrono::steady_clock::now() < until) {
        // Repeated before every step, which is harmless because the call only stores a flag.
        XFN(PtlRz_OverRide)(kPort, 1, nullptr, nullptr);
        r = XFN(PtlRz_Next)(kPort, nullptr);
        if (r == 8) ends.push_back(r);
        // An answer of 5 alone does not tell an announcement from plain progress; the enabled
        // target does. The name must be set in this turn, since the next PtlRz_Next reads it and
        // disables the target again.
        if (r == 5 && XFN(PtlGetTargetEnabled)(kPort) == 1) {
            std::string name(100, ' ');
            XFN(PtlGetNameOnly)(kPort, name.data());
            // The name comes back padded with blanks. If it were all blanks, npos + 1 wraps to 0
            // and the whole string is erased.
            name.erase(name.find_last_not_of(' ') + 1);
            announced.push_back(name);
            const fs::path t = dir / "here" / ("Q" + std::to_string(announced.size()) + ".que");
            XFN(PtlSetTargetFileName)(kPort, t.c_str());
        }
    }
    // The expected answers, leaving out plain 5s, are announce a.txt, 8, announce b.txt, 8, then
    // 10 for the batch.
    EXPECT_EQ(r, 10);
    EXPECT_EQ(far->wait(10), 0);
    EXPECT_EQ(announced, (std::vector<std::string> {"a.txt", "b.txt"}));
    EXPECT_EQ(ends.size(), 2u);
    EXPECT_TRUE(slurp(dir / "here/Q1.que") == a);
    EXPECT_TRUE(slurp(dir / "here/Q2.que") == b);

    far = std::make_unique<FarProgram>(holdFar, dir / "there", std::vector<std::string> {"/usr/bin/rz", "-b", "-y"});
    // The sender transmits the file's base name, so it arrives as Q2.que in the far program's
    // folder.
    ASSERT_EQ(XFN(PtlSz_Start)(kPort, 3, 8, 0, 2048, 1024, 4098, 4098, 50, 1, (dir / "here/Q2.que").c_str()), 5);
    EXPECT_EQ(drive([] { return XFN(PtlSz_Next)(kPort); }, 30), 1);
    EXPECT_EQ(far->wait(10), 0);
    EXPECT_TRUE(slurp(dir / "there/Q2.que") == b);
}

}  // namespace
}  // namespace zq::xfer
