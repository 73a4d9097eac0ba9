// Kermit transfers against C-Kermit over a socat pty pair, a noisy relay
// between two pairs, and a scripted peer for what a real Kermit never sends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>

#include "libs/pktxfer/kermit.hpp"
#include "libs/pktxfer/tests/peers.hpp"

namespace zq::kermit {
namespace {

using namespace test;
namespace fs = std::filesystem;
// Has to agree with the COM3 entry that SetUp writes into serlink.ini.
constexpr int kPort = 3;

// Builds data that is hard on the encoder: every byte value once, then long runs of a control
// byte, both prefix characters and a high byte, then short random runs. The run of 300 NULs is
// longer than one repeat count can hold (94), so it must be split.
std::string binaryFixture(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    s += std::string(300, '\0') + std::string(200, '~') + std::string(97, '#') + std::string(50, '\xff');
    while (s.size() < n) {
        // One run in seven may be up to 120 long, and the others are 1 to 3, so repeated and
        // single characters mix.
        const int k = static_cast<int>(g() % 7);
        s.append(static_cast<size_t>(1 + g() % (k == 0 ? 120 : 3)), static_cast<char>(g() & 0xFF));
    }
    // Cuts off what the last run added beyond `n`.
    s.resize(n);
    return s;
}

// Copies bytes between two pty ends, dropping or changing one now and then.
class NoisyRelay {
public:
    // A zero for either interval turns that kind of damage off. Both ends are opened non-blocking
    // so that one stalled side can't hold up a read from the other.
    NoisyRelay(const fs::path& x, const fs::path& y, int dropEvery, int corruptEvery)
        : drop_(dropEvery), corrupt_(corruptEvery) {
        fx_ = ::open(x.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        fy_ = ::open(y.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        t_ = std::thread([this] { loop(); });
    }
    ~NoisyRelay() {
        // The order counts: the flag lets loop() end, the join waits for it, and only then may the
        // descriptors it polls be closed.
        stop_ = true;
        t_.join();
        ::close(fx_);
        ::close(fy_);
    }
    std::atomic<bool> dead {false};   // drops everything

private:
    void pass(int from, int to) {
        char b[4096];
        ssize_t n = ::read(from, b, sizeof b);
        if (n <= 0) return;
        std::string out;
        for (ssize_t i = 0; i < n; ++i) {
            // One counter serves both directions, so acknowledgements get damaged as well as data.
            // A byte due for both kinds of damage is dropped, since that test comes first.
            ++count_;
            if (dead || (drop_ && count_ % drop_ == 0)) continue;
            char c = b[i];
            // Flips three bits, so the byte always changes: 'A' (0x41) becomes 'T' (0x54).
            if (corrupt_ && count_ % corrupt_ == 0) c = static_cast<char>(c ^ 0x15);
            out += c;
        }
        size_t done = 0;
        // The descriptor is non-blocking, so a write may take only part of the data or fail while
        // the pty is full. The rest is retried after a short pause, as otherwise the relay would
        // lose bytes beyond those it means to.
        while (done < out.size()) {
            ssize_t w = ::write(to, out.data() + done, out.size() - done);
            if (w > 0) done += static_cast<size_t>(w);
            else std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    void loop() {
        while (!stop_) {
            pollfd p[2] = {{fx_, POLLIN, 0}, {fy_, POLLIN, 0}};
            // The 20 ms limit is what lets the thread notice stop_ on a quiet line.
            if (::poll(p, 2, 20) <= 0) continue;
            if (p[0].revents & POLLIN) pass(fx_, fy_);
            if (p[1].revents & POLLIN) pass(fy_, fx_);
        }
    }
    int fx_ = -1, fy_ = -1;
    long long count_ = 0;
    int drop_, corrupt_;
    std::atomic<bool> stop_ {false};
    std::thread t_;
};

// Sets up one transfer bench per test: a "here" folder for this side, a "there" folder for the
// peer, and a serlink.ini that maps COM3 to a pty link. A test calls link() to create the line and
// open the port, then parms() if it needs other settings.
class KermitTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists("/usr/bin/kermit")) << "ckermit is installed by scripts/setup.sh";
        ASSERT_NE(Libs::get().pkt, nullptr) << ::dlerror();
        char t[] = "/tmp/zq-kermit-XXXXXX";
        dir = ::mkdtemp(t);
        fs::create_directories(dir / "here");
        fs::create_directories(dir / "there");
        // The pty doesn't exist yet; link() makes it under this name before it opens the port.
        std::ofstream(dir / "serlink.ini") << "[Ports]\r\nCOM3=" << (dir / "com3").string() << "\r\n";
        ::setenv("ZQ_SERLINK_INI", (dir / "serlink.ini").c_str(), 1);
    }
    void TearDown() override {
        // Cleared because the library stays loaded for the whole process, and a key left set could
        // stop the next test's transfer.
        KFN(PtlSetAbortKey)(kPort, 0);
        KFN(PtlClose)(kPort);
        // The relay goes before the pairs, since its thread still reads and writes their ends.
        relay.reset();
        pty2.reset();
        pty.reset();
        fs::remove_all(dir);
    }
    // COM3 straight to the far end, or through a noisy relay.
    void link(int dataBits = 8, int dropEvery = 0, int corruptEvery = 0) {
        // With noise the path is com3 - r1 - relay - r2 - far, and without it com3 - far. The peer
        // opens "far" in both cases, so tests needn't know which one is in use.
        if (dropEvery || corruptEvery) {
            pty = std::make_unique<PtyPair>(dir / "com3", dir / "r1");
            pty2 = std::make_unique<PtyPair>(dir / "r2", dir / "far");
            relay = std::make_unique<NoisyRelay>(dir / "r1", dir / "r2", dropEvery, corruptEvery);
        } else {
            pty = std::make_unique<PtyPair>(dir / "com3", dir / "far");
        }
        // PtyPair's constructor waits for both links to appear, so the device is there to be
        // opened. Success is the port number itself.
        ASSERT_EQ(KFN(PtlOpen)("COM", kPort, 115200, dataBits, 0, 0, 4096, 4096), kPort);
        // Short timeouts keep lost packets from slowing the tests. A test that wants others must
        // set them after link().
        KFN(PtlSetKermitInitTimeout)(kPort, 1);
        KFN(PtlSetKermitTimeout)(kPort, 2);
    }
    void parms(int chk, int longSize, int window, int image = 1, int q8 = 0) {
        KFN(PtlSetKermitChktype)(kPort, chk);
        KFN(PtlSetKermitLongsize)(kPort, longSize);
        KFN(PtlSetKermitWinsize)(kPort, window);
        KFN(PtlSetKermitImage)(kPort, image);
        KFN(PtlSetKermitQuote)(kPort, q8);
    }
    static std::string ckSettings(int chk, int longSize, int window, bool text = false, bool parity = false) {
        // This side uses 0 for "no window" and "no long packets", while C-Kermit is given a window
        // of at least 1 and a length of 90. The result ends in a comma so the caller can append
        // more commands.
        std::string s = "set block-check " + std::to_string(chk) + ", set window " + std::to_string(std::max(window, 1)) +
                        ", set receive packet-length " + std::to_string(longSize > 0 ? longSize : 90) +
                        ", set file type " + (text ? "text" : "binary") + ", set delay 0, ";
        // Goes with link(7) and a quote setting of 1 on this side; all three have to match for the
        // seven-bit case.
        if (parity) s += "set parity even, ";
        return s;
    }
    fs::path dir;
    std::unique_ptr<PtyPair> pty, pty2;
    std::unique_ptr<NoisyRelay> relay;
};

// One row of the table below. A zero longSize or window leaves that feature out, and parity
// selects the seven-bit line.
struct Setting {
    int chk, longSize, window;
    bool parity;
};

// The same transfer settings both ways: this side sends to C-Kermit, then
// receives from it, byte-identical.
TEST_F(KermitTransfer, BinaryBothWaysWithCKermit) {
    // The rows cover each check type, then long packets and windows alone and together, and last a
    // seven-bit line where high bytes must be quoted.
    const Setting settings[] = {{1, 0, 0, false}, {2, 0, 0, false}, {3, 1000, 0, false}, {3, 0, 4, false},
                                {3, 2000, 8, false}, {1, 500, 4, true}};
    int n = 0;
    for (const Setting& s : settings) {
        SCOPED_TRACE("check " + std::to_string(s.chk) + " long " + std::to_string(s.longSize) + " window " +
                     std::to_string(s.window) + (s.parity ? " parity" : ""));
        // Each round has its own length, seed and name: B0.BIN has 40000 bytes, B1.BIN 41000. A
        // file left from an earlier round can't pass for the new one.
        const std::string data = binaryFixture(40000 + 1000 * static_cast<size_t>(n), static_cast<unsigned>(n));
        const std::string name = "B" + std::to_string(n++) + ".BIN";
        std::ofstream(dir / "here" / name, std::ios::binary) << data;
        link(s.parity ? 7 : 8);
        parms(s.chk, s.longSize, s.window, 1, s.parity ? 1 : 0);
        // The peer is started first because PtlSendK blocks until the transfer is over.
        pid_t k = ckermit(dir / "far",
                          ckSettings(s.chk, s.longSize, s.window, false, s.parity) + "cd " + (dir / "there").string() +
                              ", receive, exit",
                          dir / "ck-recv.log");
        EXPECT_EQ(KFN(PtlSendK)(kPort, (dir / "here" / name).c_str()), 1);
        // C-Kermit must have exited before its file is compared, or the last part might not be
        // written yet.
        reap(k, 20);
        // Compared inside EXPECT_TRUE so that a failure prints the peer's log and not 40 KB of
        // binary.
        EXPECT_TRUE(slurp(dir / "there" / name) == data) << slurp(dir / "ck-recv.log");
        KFN(PtlClose)(kPort);
        // The pair has to go before link() runs again, because the new one uses the same link
        // names.
        pty.reset();

        // and back
        fs::remove(dir / "here" / name);
        link(s.parity ? 7 : 8);
        parms(s.chk, s.longSize, s.window, 1, s.parity ? 1 : 0);
        // PtlRecvK stores files in the current directory, so this decides where the file lands.
        fs::current_path(dir / "here");
        k = ckermit(dir / "far",
                    ckSettings(s.chk, s.longSize, s.window, false, s.parity) + "send " + (dir / "there" / name).string() +
                        ", exit",
                    dir / "ck-send.log");
        EXPECT_EQ(KFN(PtlRecvK)(kPort), 1);
        reap(k, 20);
        EXPECT_TRUE(slurp(dir / "here" / name) == data) << slurp(dir / "ck-send.log");
        EXPECT_EQ(KFN(PtlGetFilesDone)(kPort), 1);
        EXPECT_EQ(KFN(PtlGetActivity)(kPort), PTL_IDLE);
        KFN(PtlClose)(kPort);
        pty.reset();
    }
}

// Text mode: local lines end CR LF, C-Kermit's end LF.
TEST_F(KermitTransfer, TextBothWays) {
    // `unix` is the same text with each CR taken out, which is what the peer's copy should look
    // like.
    const std::string local = "ISA*00*          *00*\r\nGS*HC\r\nline three\r\n";
    std::string unix = local;
    for (size_t p; (p = unix.find('\r')) != std::string::npos;) unix.erase(p, 1);
    // Byte 0x1A ends a text file for the sender. The words after it must not be sent, and the
    // comparison with `unix` would show them.
    std::ofstream(dir / "here" / "T.TXT", std::ios::binary) << local << '\x1a' << "after the end";
    link();
    // The last 0 sets image off, which selects text mode; C-Kermit gets the matching file type
    // through ckSettings.
    parms(3, 0, 0, 0);
    pid_t k = ckermit(dir / "far", ckSettings(3, 0, 0, true) + "cd " + (dir / "there").string() + ", receive, exit",
                      dir / "ck.log");
    EXPECT_EQ(KFN(PtlSendK)(kPort, (dir / "here" / "T.TXT").c_str()), 1);
    reap(k, 20);
    EXPECT_EQ(slurp(dir / "there" / "T.TXT"), unix);

    std::ofstream(dir / "there" / "U.TXT", std::ios::binary) << unix;
    fs::current_path(dir / "here");
    // The port and pair stay open from the first half, so this also tests a receive that follows a
    // send on one open port.
    k = ckermit(dir / "far", ckSettings(3, 0, 0, true) + "send " + (dir / "there" / "U.TXT").string() + ", exit",
                dir / "ck.log");
    EXPECT_EQ(KFN(PtlRecvK)(kPort), 1);
    reap(k, 20);
    EXPECT_EQ(slurp(dir / "here" / "U.TXT"), local);
}

// A get from a C-Kermit server on a worker thread into a folder, then the
// quit message ends the server.
TEST_F(KermitTransfer, GetFromServerThenQuit) {
    const std::string data = binaryFixture(30000, 9);
    std::ofstream(dir / "there" / "REMIT.835", std::ios::binary) << data;
    link();
    parms(3, 1000, 4);
    pid_t k = ckermit(dir / "far", ckSettings(3, 1000, 4) + "cd " + (dir / "there").string() + ", enable bye, server, exit",
                      dir / "ck.log");
    // Gives the server time to start before the request goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The folder is handed over with the call, so the current directory isn't changed for this
    // test.
    ASSERT_EQ(KFN(PtlGK_Thread_Directory)(kPort, "REMIT.835", (dir / "here").c_str()), 1);
    EXPECT_EQ(KFN(PtlRK_Thread)(kPort), -1) << "the port is busy";
    int code = PTL_RUNNING;
    // Polls for up to 2000 x 10 ms, about 20 seconds.
    for (int i = 0; i < 2000 && code == PTL_RUNNING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        code = KFN(PtlGetFileCompletionState)(kPort, "");
    }
    EXPECT_EQ(code, PTL_TRANSFERRED);
    EXPECT_TRUE(slurp(dir / "here" / "REMIT.835") == data);
    ::signal(SIGHUP, SIG_IGN);   // the peer's logout hangs up the line
    EXPECT_EQ(KFN(PtlK_Server_Quit)(kPort), 1);
    // reap() returns -1 when it has to kill the child, so any other value means the server exited
    // by itself.
    EXPECT_NE(reap(k, 10), -1) << "the server ended on the quit message: " << slurp(dir / "ck.log");
}

// Dropped and changed bytes: NAKs, retries and windows recover.
TEST_F(KermitTransfer, NoisyLinkRecovers) {
    const std::string data = binaryFixture(60000, 3);
    std::ofstream(dir / "here" / "N.BIN", std::ios::binary) << data;
    // 0 tests the one-packet-at-a-time exchange and 4 the sliding window, which recover from a
    // lost packet in different ways.
    for (int window : {0, 4}) {
        SCOPED_TRACE("window " + std::to_string(window));
        // One byte in 1499 is lost and one in 2003 changed, together about one in 860. With
        // packets of up to 500 characters, roughly every other full one is hit.
        link(8, 1499, 2003);
        parms(3, 500, window);
        // A packet and its repeats can be damaged several times in a row, so the limit is raised
        // to keep bad luck from ending the transfer.
        KFN(PtlSetKermitRetries)(kPort, 20);
        pid_t k = ckermit(dir / "far",
                          ckSettings(3, 500, window) + "set retry-limit 30, set receive timeout 2, cd " +
                              (dir / "there").string() + ", receive, exit",
                          dir / "ck.log");
        EXPECT_EQ(KFN(PtlSendK)(kPort, (dir / "here" / "N.BIN").c_str()), 1);
        reap(k, 60);
        EXPECT_TRUE(slurp(dir / "there" / "N.BIN") == data) << slurp(dir / "ck.log");
        // Shows that the noise really reached the transfer; without it a relay that did no damage
        // would pass too.
        EXPECT_GT(KFN(PtlGetErrors)(kPort), 0);
        KFN(PtlClose)(kPort);
        relay.reset();
        pty2.reset();
        pty.reset();
        // Otherwise the second round could pass on the file from the first.
        fs::remove(dir / "there" / "N.BIN");
    }
}

// ---- a scripted peer on the far end

class Peer {
public:
    explicit Peer(const fs::path& far) { fd_ = ::open(far.c_str(), O_RDWR | O_NOCTTY); }
    ~Peer() { ::close(fd_); }
    void raw(const std::string& s) { EXPECT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    void send(char type, int seq, const std::string& data, int bctu = 1) {
        // LEN counts everything after itself: sequence, type, data and check. An empty 'Z' with a
        // one-character check has LEN 3, sent as '#'. The limit is 94, so with that check the data
        // may be at most 91 characters.
        std::string body {tochar(static_cast<int>(2 + data.size() + static_cast<size_t>(bctu))), tochar(seq), type};
        body += data;
        // The check covers LEN through the data. The mark in front and the CR behind are added
        // afterwards and stay out of it.
        body += blockCheck(bctu, body);
        raw(std::string(1, '\1') + body + "\r");
    }
    // The next packet's type and sequence from this side's output, or 0.
    std::pair<char, int> next(int ms = 3000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            size_t m = in_.find('\1');
            // Mark, LEN, sequence and type must all have arrived before any of them is read.
            if (m != std::string::npos && in_.size() >= m + 4) {
                const size_t len = static_cast<size_t>(unchar(in_[m + 1]));
                // The whole packet is the mark, the LEN character and LEN more, so LEN 3 makes 5
                // bytes. If some are still to come, the loop reads more first.
                if (in_.size() >= m + 2 + len) {
                    std::pair<char, int> r {in_[m + 3], unchar(in_[m + 2])};
                    last = in_.substr(m + 4, len >= 3 ? len - 3 : 0);
                    // Anything before the mark goes too, which clears the CR that ended the packet
                    // before.
                    in_.erase(0, m + 2 + len);
                    return r;
                }
            }
            pollfd p {fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char b[512];
                ssize_t n = ::read(fd_, b, sizeof b);
                if (n > 0) in_.append(b, static_cast<size_t>(n));
            }
        }
        // Type 0 can't come from a real packet, so callers test for it to see that the time ran
        // out.
        return {0, -1};
    }
    // Waits for a packet of `type`.
    bool expect(char type, int ms = 3000) {
        // Packets of other types are read and thrown away while waiting. A test must therefore ask
        // for packets in the order they are sent, as a skipped one can't be found later.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
            if (next(100).first == type) return true;
        return false;
    }
    std::string last;

private:
    int fd_ = -1;
    std::string in_;
};

// Send-Init data of the scripted sender: maxl 94, time 2, no padding, CR,
// "#", willing to 8-bit quote, check 1, repeat "~", windows of 4 on request.
std::string peerInit(bool windows) {
    std::string d {tochar(94), tochar(2), tochar(0), ctl(0), tochar(13), '#', 'Y', '1', '~'};
    // The four added fields are capabilities (4 is sliding windows), the window size 4, and a
    // long-packet length of 0.
    if (windows) d += std::string {tochar(4), tochar(4), tochar(0), tochar(0)};
    return d;
}

// A receive step loop on this thread: the result of the last step.
int receiveSteps(int first, int maxSteps = 20000) {
    // Pass 5 to start stepping; any other value comes straight back. If the step limit runs out
    // the result is still 5, which none of the callers accept.
    int r = first;
    for (int i = 0; i < maxSteps && r == 5; ++i) {
        r = KFN(PtlRK_Next)(kPort, "");
        // Waits only while the transfer is running, so the loop neither spins nor delays the final
        // result.
        if (r == 5) KFN(PtlWaitInput)(kPort, 5);
    }
    return r;
}

// The sender names the file: only a plain name inside the target folder.
TEST_F(KermitTransfer, SenderNamesOnlyAPlainFile) {
    // (trailing blanks and a NUL: the port keeps such a name cut short)
    const std::string bads[] = {"../ESCAPE.TXT", "/tmp/ABS.TXT", "SUB\\X.TXT", "C:X.TXT", "..", "A/B",
                                "../ESCAPE.TXT ", "/tmp/ABS.TXT   ", std::string("OK\0/../ESCAPE.TXT", 17)};
    for (const std::string& bad : bads) {
        SCOPED_TRACE(bad);
        link();
        KFN(PtlSetKermitRetries)(kPort, 2);
        fs::current_path(dir / "here");
        Peer peer(dir / "far");
        ASSERT_EQ(KFN(PtlRK_Start)(kPort), 5);
        peer.send('S', 0, peerInit(false));
        // The peer needs its own thread: it waits for an answer that this thread produces by
        // stepping the receiver.
        std::thread t([&] {
            peer.expect('Y');
            std::string enc;
            // The name is encoded like data because one of them holds a NUL, which must travel as
            // a quoted control character ("#@").
            for (unsigned char ch : bad) encodeRun(enc, ch, 1, Prefixes {'#', 0, '~'});
            peer.send('F', 1, enc);
        });
        const int r = receiveSteps(5);
        t.join();
        EXPECT_EQ(r, -1);
        EXPECT_TRUE(peer.expect('E'));
        EXPECT_EQ(KFN(PtlGetErrorNo)(kPort), 105);
        // The current directory is dir/here, so "../ESCAPE.TXT" would end up here.
        EXPECT_FALSE(fs::exists(dir / "ESCAPE.TXT"));
        EXPECT_FALSE(fs::exists("/tmp/ABS.TXT"));
        EXPECT_TRUE(fs::is_empty(dir / "here"));
        KFN(PtlClose)(kPort);
        pty.reset();
    }
    // a target the caller set wins over the sender's name
    link();
    fs::current_path(dir / "here");
    Peer peer(dir / "far");
    ASSERT_EQ(KFN(PtlRK_Start)(kPort), 5);
    std::thread t([&] {
        peer.send('S', 0, peerInit(false));
        peer.expect('Y');
        peer.send('F', 1, "../ESCAPE.TXT");
        peer.expect('Y');
        peer.send('D', 2, "hello");
        peer.expect('Y');
        peer.send('Z', 3, "");
        peer.expect('Y');
        peer.send('B', 4, "");
    });
    int r = 5;
    // Steps until the file header has come in and the target name may be set. The name has to be
    // given before the next step, so the loop stops right there.
    for (int i = 0; i < 400 && r == 5 && KFN(PtlGetTargetEnabled)(kPort) != 1; ++i) {
        r = KFN(PtlRK_Next)(kPort, "");
        KFN(PtlWaitInput)(kPort, 5);
    }
    EXPECT_EQ(KFN(PtlGetTargetEnabled)(kPort), 1);
    KFN(PtlSetTargetFileName)(kPort, (dir / "there" / "CHOSEN.TXT").c_str());
    EXPECT_EQ(receiveSteps(5), 1);
    t.join();
    EXPECT_EQ(slurp(dir / "there" / "CHOSEN.TXT"), "hello");
    EXPECT_EQ(KFN(PtlRK_Next)(kPort, ""), -1) << "called again after it was done";
}

// A receive that fails, or a window with a packet never delivered, keeps
// nothing; a 'Z' with "D" discards the file; 'B' at once gives 1 and no file.
TEST_F(KermitTransfer, IncompleteFilesAreDiscarded) {
    // One scripted sender: whether it offers windows, what it sends after the file header, and how
    // the receive must end.
    struct Case {
        const char* what;
        bool windows;
        std::vector<std::pair<char, std::string>> packets;   // from sequence 2 on; '-' skips a sequence
        int result;
    };
    // In the first case the peer falls silent after one data packet. In the second, sequence 3 is
    // never sent, so "third" (4) and the end of file (5) arrive behind a gap that can't be closed.
    // In the third, the sender withdraws the file but ends properly, so the result is 1 with
    // nothing kept.
    const Case cases[] = {
        {"link dies mid-file", false, {{'D', "part one"}}, -1},
        {"window gap at end of file", true, {{'D', "first"}, {'-', ""}, {'D', "third"}, {'Z', ""}}, -1},
        {"sender discards", false, {{'D', "part"}, {'Z', "D"}, {'B', ""}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link();
        KFN(PtlSetKermitRetries)(kPort, 2);
        KFN(PtlSetKermitTimeout)(kPort, 1);
        if (c.windows) KFN(PtlSetKermitWinsize)(kPort, 4);
        fs::current_path(dir / "here");
        Peer peer(dir / "far");
        ASSERT_EQ(KFN(PtlRK_Start)(kPort), 5);
        std::thread t([&] {
            peer.send('S', 0, peerInit(c.windows));
            peer.expect('Y');
            peer.send('F', 1, "CLAIMS.TXT");
            peer.expect('Y');
            int seq = 2;
            for (const auto& [type, data] : c.packets) {
                // A '-' uses up its sequence number without sending anything, which makes the gap.
                if (type != '-') peer.send(type, seq, data);
                ++seq;
                // With windows the packets go out in one burst, since waiting for an answer to
                // each would never put data behind the gap.
                if (!c.windows) peer.expect('Y');
            }
        });
        EXPECT_EQ(receiveSteps(5), c.result);
        t.join();
        EXPECT_FALSE(fs::exists(dir / "here" / "CLAIMS.TXT"));
        EXPECT_TRUE(fs::is_empty(dir / "here")) << "no partial or temporary file is left";
        KFN(PtlClose)(kPort);
        pty.reset();
    }
    link();
    Peer peer(dir / "far");
    ASSERT_EQ(KFN(PtlRK_Start)(kPort), 5);
    std::thread t([&] {
        peer.send('S', 0, peerInit(false));
        peer.expect('Y');
        // The sender signs off straight after its Send-Init, without naming a file.
        peer.send('B', 1, "");
    });
    EXPECT_EQ(receiveSteps(5), 1);
    t.join();
    EXPECT_TRUE(fs::is_empty(dir / "here"));
}

// Bad input: short LEN, a mark inside a packet, a wrong check, an oversized
// long packet. Each is a bad packet, never a crash; the good one after is read.
TEST_F(KermitTransfer, BadPacketsAreRejected) {
    link();
    KFN(PtlSetKermitLongsize)(kPort, 200);
    Peer peer(dir / "far");
    ASSERT_EQ(KFN(PtlRK_Start)(kPort), 5);
    const std::string init = peerInit(false);
    // LEN is 3 + 9 = 12 for this Send-Init: sequence, type, nine data characters and a
    // one-character check.
    std::string good {tochar(static_cast<int>(3 + init.size())), tochar(0), 'S'};
    good += init;
    good += blockCheck(1, good);
    std::string wrong = good;
    // Picks a character that differs from the right check whatever that check is.
    wrong.back() = static_cast<char>(wrong.back() == '!' ? '"' : '!');
    // A LEN of zero announces a long packet whose length follows in two base-95 digits: 90 x 95 +
    // 0 = 8550, far above the 200 allowed. Its header check is correct, so only the size is left
    // as a reason to reject it.
    const std::string oversized = std::string("\1") + tochar(0) + tochar(0) + "D" + tochar(90) + tochar(0);
    peer.raw(std::string("\1") + tochar(1) + tochar(0) + "S\r");      // LEN 1
    peer.raw(std::string("\1") + tochar(2) + tochar(0) + "S\r");      // LEN 2
    peer.raw("\1" + wrong + "\r");                                    // bad check
    peer.raw(oversized + blockCheck(1, oversized.substr(1)) + "xxxx\r");
    // Promises 40 characters but delivers five before the next mark. The receiver has to start
    // afresh at that mark, or it would swallow the good packet.
    peer.raw(std::string("\1") + tochar(40) + tochar(0) + "Dabc");   // cut short by the next mark
    peer.raw("\1" + good + "\r");
    std::pair<char, int> got;
    int r = 5;
    for (int i = 0; i < 200 && r == 5; ++i) {
        r = KFN(PtlRK_Next)(kPort, "");
        // Stops at the first packet accepted, so the counts below belong to this burst alone.
        if (KFN(PtlGetPackets)(kPort) > 0) break;
        KFN(PtlWaitInput)(kPort, 5);
    }
    EXPECT_EQ(r, 5);
    EXPECT_EQ(KFN(PtlGetPackets)(kPort), 1);
    EXPECT_GE(KFN(PtlGetErrors)(kPort), 4);
    // Bad packets may have been answered with NAKs, which are read first and skipped.
    do got = peer.next(); while (got.first == 'N');
    EXPECT_EQ(got.first, 'Y') << "the Send-Init after the bad packets is answered";
    KFN(PtlRK_Abort)(kPort);
    EXPECT_TRUE(peer.expect('E'));

    // no such file to send; nothing happens
    EXPECT_EQ(KFN(PtlSK_Start)(kPort, (dir / "none*.x").c_str(), "X"), -1);
}

// Send-Init negotiation, as the trace shows both sides of it: the peer's
// offer, and this side's answer with what was agreed.
TEST_F(KermitTransfer, SendInitNegotiationIsTraced) {
    // One negotiation: this side's settings, the tail of the peer's Send-Init, and the text each
    // trace line must contain.
    struct Case {
        const char* what;
        int chk, longSize, window;   // this side
        std::string peerTail;        // the peer's CHKT, REPT and capabilities
        const char* offer;           // in the R: line
        const char* answer;          // in the S: line
    };
    // The capability bits are 2 for long packets, 4 for windows and 8 for attributes. Then come
    // the window size 4 and the length 10 x 95 + 50 = 1000.
    const std::string longAndWindows {tochar(2 | 4 | 8), tochar(4), tochar(10), tochar(50)};   // 1000
    // A check setting of 0 accepts the peer's type, while 2 against 3 falls back to 1. Window and
    // length take the smaller side: 4 and 2 give 2, 1000 and 500 give 500. In the last case the
    // peer has no long packets, so the agreed length is 0 although this side still shows lpkt=1.
    const Case cases[] = {
        {"long packets and windows, the smaller of each", 0, 500, 2, "3~" + longAndWindows,
         "qbin='Y' chkt=3 rept='~' lpkt=1 swin=1 attr=1 wsize=4 llen=1000 ",
         "chkt=3 rept='~' lpkt=1 swin=1 attr=0 wsize=2 llen=500 "},
        {"check types differ: type 1; no capabilities offered back", 2, 0, 0, "3~" + longAndWindows,
         "chkt=3 rept='~' lpkt=1 swin=1 attr=1 wsize=4 llen=1000 ", "chkt=1 rept='~' "},
        {"windows only", 0, 1000, 8, std::string("2~") + tochar(4) + tochar(31), "lpkt=0 swin=1 attr=0 wsize=31 llen=0 ",
         "chkt=2 rept='~' lpkt=1 swin=1 attr=0 wsize=8 llen=0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        link();
        parms(c.chk, c.longSize, c.window);
        const fs::path log = dir / "KERMIT.LOG";
        // The searches below take the first match, so lines from an earlier round must not be
        // there.
        fs::remove(log);
        ASSERT_EQ(KFN(PtlSetKermitDebugFile)(kPort, log.c_str()), 0);
        Peer peer(dir / "far");
        ASSERT_EQ(KFN(PtlRK_Start)(kPort), 5);
        peer.send('S', 0, std::string {tochar(94), tochar(2), tochar(0), ctl(0), tochar(13), '#', 'Y'} + c.peerTail);
        std::pair<char, int> got;
        for (int i = 0; i < 400 && got.first != 'Y'; ++i) {   // past the NAK the start sent
            KFN(PtlRK_Next)(kPort, "");
            // A short wait, because this one thread plays both sides and has to get back to
            // stepping the receiver.
            got = peer.next(5);
        }
        EXPECT_EQ(got.first, 'Y');
        KFN(PtlRK_Abort)(kPort);
        const std::string trace = slurp(log);
        const size_t r = trace.find("R: seq= 0 typ=S");
        const size_t a = trace.find("S: seq= 0 typ=Y");
        ASSERT_NE(r, std::string::npos) << trace;
        ASSERT_NE(a, std::string::npos) << trace;
        // Cut to a single line, so that a value found in it can't come from some other packet.
        const std::string offer = trace.substr(r, trace.find('\n', r) - r);
        const std::string answer = trace.substr(a, trace.find('\n', a) - a);
        EXPECT_NE(offer.find("maxl=94 time=2 npad=0 padc=0x0 eol=0xd qctl=#"), std::string::npos) << offer;
        EXPECT_NE(offer.find(c.offer), std::string::npos) << offer;
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
        KFN(PtlSetKermitDebugFile)(kPort, "");
        KFN(PtlClose)(kPort);
        pty.reset();
    }
}

// Retry limits on a dead link: 31 timeouts at the start, 11 in the data.
TEST_F(KermitTransfer, DeadLinkFailsAtTheRetryLimits) {
    link();
    KFN(PtlSetKermitInitTimeout)(kPort, 1);
    // The first wait and three retries make four timeouts of one second. That explains the 3 to 6
    // second bounds and the error count of 4.
    KFN(PtlSetKermitInitRetries)(kPort, 3);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(KFN(PtlRecvK)(kPort), -1);
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(secs, 3);
    EXPECT_LE(secs, 6);
    EXPECT_EQ(KFN(PtlGetErrorNo)(kPort), 101);
    EXPECT_EQ(KFN(PtlGetErrors)(kPort), 4);
    EXPECT_EQ(KFN(PtlGetActivity)(kPort), PTL_IDLE);

    // in the data state: the retry limit counts
    Peer peer(dir / "far");
    fs::current_path(dir / "here");
    KFN(PtlSetKermitRetries)(kPort, 2);
    KFN(PtlSetKermitTimeout)(kPort, 1);
    ASSERT_EQ(KFN(PtlRK_Start)(kPort), 5);
    std::thread t([&] {
        peer.send('S', 0, peerInit(false));
        peer.expect('Y');
        // The peer names a file and then stays silent, so the timeouts fall in the data state,
        // where the ordinary limit of 2 applies.
        peer.send('F', 1, "X.TXT");
    });
    EXPECT_EQ(receiveSteps(5), -1);
    t.join();
    int acks = 0;
    // Reads what is still queued until nothing comes for 200 ms.
    for (std::pair<char, int> p; (p = peer.next(200)).first;) acks += p.first == 'Y' ? 1 : 0;
    EXPECT_EQ(KFN(PtlGetErrors)(kPort), 3) << "two retries, then the third timeout ends it";
}

// The abort key ends a blocking transfer with 4; the thread abort with 10002.
TEST_F(KermitTransfer, AbortsReportAborted) {
    link();
    KFN(PtlSetAbortKey)(kPort, 1);
    Peer peer(dir / "far");
    // The peer sends nothing at all, so only the abort key can end this call so early.
    EXPECT_EQ(KFN(PtlRecvK)(kPort), 4);
    EXPECT_TRUE(peer.expect('E'));
    // Cleared so that the threaded half is ended by PtlK_Thread_ABORT alone.
    KFN(PtlSetAbortKey)(kPort, 0);

    ASSERT_EQ(KFN(PtlRK_Thread)(kPort), 1);
    EXPECT_EQ(KFN(PtlGetFileCompletionState)(kPort, ""), PTL_RUNNING);
    // Gives the worker time to get into the transfer, so that the abort meets it while waiting for
    // the peer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(KFN(PtlK_Thread_ABORT)(kPort), 1);
    int code = PTL_RUNNING;
    // The abort is only a request; the worker gets up to 3 seconds to act on it and report.
    for (int i = 0; i < 300 && code == PTL_RUNNING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        code = KFN(PtlGetFileCompletionState)(kPort, "");
    }
    EXPECT_EQ(code, PTL_FAILED);
    EXPECT_TRUE(peer.expect('E'));
    // Once the worker has reported, the port must be free for the next transfer.
    EXPECT_EQ(KFN(PtlGetBusy)(kPort), 0);
}

}  // namespace
}  // namespace zq::kermit
