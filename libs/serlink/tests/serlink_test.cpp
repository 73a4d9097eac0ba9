// serlink over a socat pty pair (COM3 mapped to one end by the settings
// file), and the records the transfer libraries share through it.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "comms/binding.hpp"

namespace zq::comms {
namespace {

namespace fs = std::filesystem;
const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";

// Owns a child socat process whose two linked paths, a and b, behave as the ends of one serial
// cable. The constructor starts it and the destructor stops and reaps it, so the paths are usable
// only while the object lives.
class PtyPair {
public:
    explicit PtyPair(const fs::path& dir) : a(dir / "com3"), b(dir / "far") {
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string l1 = "pty,raw,echo=0,link=" + a.string(), l2 = "pty,raw,echo=0,link=" + b.string();
            ::execl("/usr/bin/socat", "socat", l1.c_str(), l2.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Waits up to about 2 s (200 tries of 10 ms) for both links. Running out of tries is not
        // reported here, so the caller has to check that the paths exist.
        for (int i = 0; i < 200 && !(fs::exists(a) && fs::exists(b)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // one that does not end on SIGTERM within two seconds is killed
    ~PtyPair() {
        ::kill(pid_, SIGTERM);
        // WNOHANG makes this a poll. Returning as soon as the child is reaped keeps the later
        // SIGKILL from going to a process number that is no longer ours.
        for (int i = 0; i < 200; ++i) {
            int st;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        int st;
        ::waitpid(pid_, &st, 0);
    }
    fs::path a, b;

private:
    pid_t pid_ = -1;
};

class SerlinkTest : public ::testing::Test {
protected:
    // The order matters: the pty paths must exist before the settings file names them, and the
    // file and environment variable must be in place before any call into the library.
    void SetUp() override {
        char t[] = "/tmp/zq-serlink-XXXXXX";
        dir = ::mkdtemp(t);
        pty = std::make_unique<PtyPair>(dir);
        ASSERT_TRUE(fs::exists(pty->a)) << "socat did not make the pty pair";
        // COM4 names a path that is never created, which gives the tests a configured port with no
        // device. The temporary stream closes at the end of the statement, so the file is complete
        // before the library loads.
        std::ofstream(dir / "serlink.ini") << "[Ports]\r\nCOM3=" << pty->a.string() << "\r\nCOM4=" << (dir / "none").string()
                                           << "\r\n";
        ::setenv("ZQ_SERLINK_INI", (dir / "serlink.ini").c_str(), 1);
        ser = ZQX06900AA(kBin, kSerlink);
        ASSERT_TRUE(ser.loaded()) << ser.error();
    }
    void TearDown() override {
        // Stops socat before the folder holding its links is deleted.
        pty.reset();
        fs::remove_all(dir);
    }
    // Calls an export by name and returns its value. A failed call is recorded without ending the
    // test.
    int v(std::string_view w, std::initializer_list<Arg> a) {
        CallResult r = call(ser, w, a);
        EXPECT_TRUE(r.ok()) << r.error;
        return r.value;
    }
    fs::path dir;
    std::unique_ptr<PtyPair> pty;
    Library ser;
};

TEST_F(SerlinkTest, ComPortTalksToTheOtherEnd) {
    ASSERT_EQ(v("ZQX06900AC", {"COM", 3, 9600, 8, 0, 0, 4096, 4096}), 3);
    EXPECT_EQ(v("ZQX06900AH", {3, 1}), 1);
    EXPECT_EQ(v("ZQX06900AE", {3, "ATZ\r"}), 4);
    int far = ::open(pty->b.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(far, 0);
    char got[16] = {0};
    ssize_t n = 0;
    // One read may return only part of the text, so pieces are gathered until 4 bytes have come.
    // The descriptor is blocking, so the limit of 100 counts reads, not time.
    for (int i = 0; i < 100 && n < 4; ++i) {
        ssize_t r = ::read(far, got + n, sizeof got - 1 - static_cast<size_t>(n));
        if (r > 0) n += r;
    }
    EXPECT_EQ(std::string(got, static_cast<size_t>(n)), "ATZ\r");

    // Eleven bytes: 4 for "OK\r\n" and 7 for "CONNECT". They pass through socat, so the count
    // waiting is polled before it is checked.
    ASSERT_EQ(::write(far, "OK\r\nCONNECT", 11), 11);
    // up to a minute on a busy machine
    for (int i = 0; i < 12000 && v("ZQX06900AG", {3}) < 11; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(v("ZQX06900AG", {3}), 11);
    EXPECT_EQ(v("ZQX06900AF", {3}), 'O');
    EXPECT_EQ(v("ZQX06900AF", {3}), 'K');
    std::string buffer(4, ' ');
    EXPECT_EQ(v("ZQX06900BK", {3, &buffer}), 4);      // no more than the buffer holds
    EXPECT_EQ(buffer, "\r\nCO");
    // 11 bytes less the 2 single reads and the 4 in the buffer leaves "NNECT".
    EXPECT_EQ(v("ZQX06900AG", {3}), 5);
    ::close(far);
    EXPECT_EQ(v("ZQX06900AD", {3}), 1);
    EXPECT_EQ(v("ZQX06900AF", {3}), -1);              // closed

    // Bad ports and settings.
    EXPECT_EQ(v("ZQX06900AC", {"COM", 11, 9600, 8, 0, 0, 0, 0}), -1);
    EXPECT_EQ(v("ZQX06900AC", {"COM", 0, 9600, 8, 0, 0, 0, 0}), -1);
    EXPECT_EQ(v("ZQX06900AC", {"COM", 4, 9600, 8, 0, 0, 0, 0}), -2);   // no such device
    // COM3 opened above with the same data bits, parity and stop bits at 9600, so the speed is
    // what is refused here.
    EXPECT_EQ(v("ZQX06900AC", {"COM", 3, 12345, 8, 0, 0, 0, 0}), -3);
}

TEST_F(SerlinkTest, SharedRecordsProfileKeysAndLists) {
    auto fn = [&](const char* name) { return ::dlsym(ser.handle(), name); };
    // The receive target: a receiver names the file, the caller may change it.
    auto setRemote = reinterpret_cast<int32_t (*)(int32_t, const char*)>(fn("PtlSetRemoteName"));
    // Relies on port 5 starting without a target; the other test does not touch that port.
    EXPECT_EQ(v("ZQX06900DJ", {5}), 0);
    setRemote(5, "CLAIMS.835");
    EXPECT_EQ(v("ZQX06900DJ", {5}), 1);
    // The name has 10 characters, so a 12-character buffer ends in two blanks of padding.
    std::string name(12, ' ');
    v("ZQX06900DM", {5, &name});
    EXPECT_EQ(name, "CLAIMS.835  ");
    v("ZQX06900DL", {5, "/data/que/CLAIMS.835"});
    std::string target(30, ' ');
    v("ZQX06900DK", {5, &target});
    EXPECT_EQ(target.substr(0, 20), "/data/que/CLAIMS.835");

    // Profile keys: read with defaults, write, delete.
    const std::string ini = (dir / "kermit.ini").string();
    auto getInt = reinterpret_cast<int32_t (*)(const char*, const char*, const char*, int32_t)>(fn("PtlProfileGetInt"));
    auto getYes = reinterpret_cast<int32_t (*)(const char*, const char*, const char*, int32_t)>(fn("PtlProfileGetYesNo"));
    auto put = reinterpret_cast<int32_t (*)(const char*, const char*, const char*, const char*)>(fn("PtlProfileWriteString"));
    // The file does not exist yet, so the default comes back; the first write has to create it.
    EXPECT_EQ(getInt(ini.c_str(), "Kermit", "PacketSize", 90), 90);
    EXPECT_EQ(put(ini.c_str(), "Kermit", "PacketSize", "1000"), 1);
    EXPECT_EQ(put(ini.c_str(), "Kermit", "Binary", "Yes"), 1);
    EXPECT_EQ(put(ini.c_str(), "Other", "PacketSize", "5"), 1);
    // Section and key are found whatever their case.
    EXPECT_EQ(getInt(ini.c_str(), "kermit", "packetsize", 90), 1000);
    EXPECT_EQ(getYes(ini.c_str(), "Kermit", "Binary", 0), 1);
    // An empty value deletes the key, so the next read falls back to 90, while the key of the same
    // name under [Other] keeps its 5.
    EXPECT_EQ(put(ini.c_str(), "Kermit", "PacketSize", ""), 1);
    EXPECT_EQ(getInt(ini.c_str(), "Kermit", "PacketSize", 90), 90);
    EXPECT_EQ(getInt(ini.c_str(), "Other", "PacketSize", 90), 5);

    // Remote batch list and name matching.
    auto add = reinterpret_cast<int32_t (*)(int32_t, const char*, int32_t)>(fn("PtlRemoteListAdd"));
    auto count = reinterpret_cast<int32_t (*)(int32_t)>(fn("PtlGetFileStringCount"));
    auto match = reinterpret_cast<int32_t (*)(const char*, const char*)>(fn("PtlCheckFileMatch"));
    add(128, "A.835", 10);
    add(128, "B.997", 20);
    EXPECT_EQ(count(128), 2);
    struct M {
        const char *pattern, *name;
        int result;
    };
    // "*.*" also accepts a name without a dot, "?" stands for the "l" of "claims", and upper case
    // in the pattern matches lower case in the name.
    for (const M& m : {M{"*.*", "noext", 1}, M{"*.835", "claims.835", 1}, M{"*.835", "claims.997", 0},
                       M{"C?AIMS.*", "claims.txt", 1}})
        EXPECT_EQ(match(m.pattern, m.name), m.result) << m.pattern << " " << m.name;
    // Ports outside 1-256 have no record.
    EXPECT_EQ(count(0), -1);
    EXPECT_EQ(count(257), -1);
}

}  // namespace
}  // namespace zq::comms
