// netxfer against real loopback peers: pyftpdlib and a Python HTTPS server
// with a test authority. Completion codes, retries, abort, refused names and
// the mended failures (short reads, non-2xx PUT, failed GET) are checked.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "comms/binding.hpp"
#include "libs/netxfer/tests/peers.hpp"

namespace zq::comms {
namespace {

namespace fs = std::filesystem;
using testpeers::Peer;
using testpeers::peerScript;

// ZQ_BINARY_DIR is a macro set outside the source, so the libraries under test are the ones in
// that tree's bin folder.
const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";
// The same name and password go to the FTP peer as arguments and to the library through ZQX06900BP
// and ZQX06900BQ, so both sides must use these constants. The password is also the text searched
// for in the logs, so it should stay distinctive enough not to turn up there by chance.
constexpr const char* kUser = "support";
constexpr const char* kPassword = "pw-Quokka-77";

// Gives back the file byte for byte. A file that cannot be opened reads as an empty string, so a
// test that must tell missing from empty asks the file system as well.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the old contents. The stream is a temporary, so the file is flushed and closed before
// the next statement hands it to a peer or the library. It creates no folders: the parent must
// exist.
void writeAll(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

// The same seed gives the same bytes on each run, so a failed comparison can be repeated. Each
// byte is the low eight bits of one generator step, which brings in zero bytes and line ends that
// a text-mode copy would change.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(g());
    return s;
}

// A scratch directory with the lifetime of the object. Tests count its entries to find leftovers,
// so each object needs a directory of its own.
class Folder {
public:
    Folder() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char t[] = "/tmp/zq-netxfer-XXXXXX";
        path_ = ::mkdtemp(t);
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The libraries as the programs load them, plus direct exports that no
// wrapper names.
struct Libs {
    // Members are built in this order and destroyed in reverse, so ser is there before net and
    // outlives it. Transfers are started through net, but their completion state is read from ser.
    Library ser = ZQX06900AA(kBin, kSerlink);
    Library net = ZQX06900AA(kBin, kNetxfer);
    template <class F>
    F* fn(const char* name) {
        // dlsym knows nothing of types: F must match the export's real signature, and a misspelt
        // name gives a null pointer that fails when called.
        return reinterpret_cast<F*>(::dlsym(net.handle(), name));
    }
    template <class F>
    F* serFn(const char* name) {
        return reinterpret_cast<F*>(::dlsym(ser.handle(), name));
    }
    // Blocks until the transfer on ser ends, looking every 5 ms for at most 60 seconds by default.
    // Call it after a start that returned 1; the result is the completion code to compare.
    int wait(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        PollOptions o;
        o.timeout = timeout;
        o.interval = std::chrono::milliseconds(5);
        return waitForCompletion(ser, o);
    }
    // Reads the completion code once without waiting, for tests that look at a copy in progress or
    // check that nothing was started.
    int completion() { return call(ser, "ZQX06900CB", {128}).value; }
    // Calls an export by its wrapper name. The expectation covers the call itself; codes such as
    // -1 or -2 from the library are ordinary values and come back to the caller to be checked.
    int v(std::string_view w, std::initializer_list<Arg> a) {
        CallResult r = call(net, w, a);
        EXPECT_TRUE(r.ok()) << r.error;
        return r.value;
    }
};

class FtpTest : public ::testing::Test {
protected:
    // The order matters: the served folder exists before the peer starts, the session and its log
    // are opened with ZQX06900BN, then user and password are set, and ZQX06900BR connects with
    // them. A failed connect prints the log.
    void SetUp() override {
        fs::create_directories(root.path() / "hostile");
        peer = std::make_unique<Peer>(peerScript("ftp_peer.py"),
                                      std::vector<std::string>{root.path().string(), kUser, kPassword});
        ASSERT_TRUE(libs.net.loaded()) << libs.net.error();
        log = local.path() / "ftp.log";
        ASSERT_EQ(libs.v("ZQX06900BN", {128, log.string(), 0}), 1);
        libs.v("ZQX06900BP", {128, kUser});
        libs.v("ZQX06900BQ", {128, kPassword});
        ASSERT_EQ(libs.v("ZQX06900BR", {128, peer->host()}), 1) << readAll(log);
    }
    // Closes the session before reading the log. This also runs when SetUp stops at a failed
    // assertion, so the password check covers refused connects too.
    void TearDown() override {
        libs.v("ZQX06900BO", {128, 0});
        EXPECT_EQ(readAll(log).find(kPassword), std::string::npos) << "a password reached the log";
    }
    // Members are destroyed from the bottom up: libs goes before the peer it talks to, and the
    // peer before the folder it serves.
    Folder root, local;
    std::unique_ptr<Peer> peer;
    Libs libs;
    fs::path log;
};

TEST_F(FtpTest, CopiesBothWaysWholeWhateverTheSize) {
    // Sizes around the old 3096-byte block, which once ended a copy early.
    for (size_t size : {size_t(0), size_t(1), size_t(3096 * 3), size_t(3096 * 3 + 17), size_t(3 << 20)}) {
        SCOPED_TRACE(size);
        // The size doubles as the seed, so each round has different bytes and a file left from the
        // round before cannot pass for the new one.
        const std::string data = randomBytes(size, static_cast<unsigned>(size));
        writeAll(local.path() / "up.bin", data);
        // A return of 1 means only that the copy has started. The outcome comes from wait(), and
        // the files may be compared only after it.
        ASSERT_EQ(libs.v("ZQX06900BY", {128, (local.path() / "up.bin").string(), "remote.bin"}), 1);
        EXPECT_EQ(libs.wait(), kTransferred);
        EXPECT_EQ(readAll(root.path() / "remote.bin"), data);
        // ZQX06900AL on the serial side reports the byte count of the copy: 9305 for the size 3096
        // * 3 + 17.
        EXPECT_EQ(call(libs.ser, "ZQX06900AL", {128}).value, static_cast<int>(size));

        ASSERT_EQ(libs.v("ZQX06900BX", {128, "remote.bin", (local.path() / "down.bin").string()}), 1);
        EXPECT_EQ(libs.wait(), kTransferred);
        EXPECT_EQ(readAll(local.path() / "down.bin"), data);
    }
    // Directory work and the listing.
    ASSERT_EQ(libs.v("ZQX06900DD", {128, "hostile"}), 1);
    // Text comes back in the caller's own buffer, padded with blanks. The nine characters compared
    // below include one blank after "/hostile", which shows that no zero byte ends the text.
    std::string dir(60, ' ');
    libs.v("ZQX06900DE", {128, &dir});
    EXPECT_EQ(dir.substr(0, 9), "/hostile ");
    EXPECT_EQ(libs.v("ZQX06900DD", {128, "no-such-folder"}), -1);
    libs.v("ZQX06900DD", {128, "/"});
    // ZQX06900BT gives the first entry and ZQX06900BU the following ones until the result is no
    // longer 1. Names are cut after their last non-blank, attributes at their first blank: 16
    // marks the folder and 128 the file.
    std::string name(100, ' '), attr(10, ' '), size(20, ' ');
    std::vector<std::string> names;
    for (int r = libs.v("ZQX06900BT", {128, &name, &attr, &size}); r == 1;
         r = libs.v("ZQX06900BU", {128, &name, &attr, &size}))
        names.push_back(name.substr(0, name.find_last_not_of(' ') + 1) + ":" + attr.substr(0, attr.find(' ')));
    // The test sorts the names so that it does not depend on the order in which the server lists
    // them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hostile:16", "remote.bin:128"}));
    EXPECT_EQ(libs.v("ZQX06900BV", {128, "remote.bin"}), 1);
    EXPECT_EQ(libs.v("ZQX06900BV", {128, "absent.bin"}), 0);
    EXPECT_EQ(libs.v("ZQX06900CE", {128, "remote.bin"}), 1);
    EXPECT_FALSE(fs::exists(root.path() / "remote.bin"));
}

TEST_F(FtpTest, AbortStopsTheCopyAndKeepsTheOldFile) {
    // 64 MiB is large enough for the copy to be still running when the completion code is read and
    // the abort is called.
    writeAll(root.path() / "big.bin", randomBytes(64 << 20, 5));
    writeAll(local.path() / "big.bin", "the old copy");
    ASSERT_EQ(libs.v("ZQX06900BX", {128, "big.bin", (local.path() / "big.bin").string()}), 1);
    EXPECT_EQ(libs.completion(), kRunning);
    // The abort returns 1 as soon as it is accepted; the copy then ends by itself with kAborted,
    // so the files may be looked at only after wait().
    auto abort = libs.fn<int32_t(int32_t)>("PtlINET_Thread_ABORT");
    ASSERT_EQ(abort(128), 1);
    EXPECT_EQ(libs.wait(), kAborted);
    EXPECT_EQ(readAll(local.path() / "big.bin"), "the old copy");
    // The two entries are ftp.log and the old big.bin. A partial download under another name would
    // make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(local.path()), fs::directory_iterator()), 2);   // no leftovers
    EXPECT_NE(readAll(log).find("Thread ABORT called"), std::string::npos);
}

TEST_F(FtpTest, ADownloadRetriesTheOpenUntilTheFileIsThere) {
    // The file appears 700 ms after the thread starts, so the first open finds nothing and a later
    // one succeeds. ZQX06900BX itself blocks through these tries and returns 1 once the file is
    // open.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        writeAll(root.path() / "late.txt", "arrived");
    });
    const auto t0 = std::chrono::steady_clock::now();
    const int r = libs.v("ZQX06900BX", {128, "late.txt", (local.path() / "late.txt").string()});
    // The join comes before the assertion, because ASSERT_EQ returns on failure and destroying a
    // thread that is still joinable ends the program.
    later.join();
    ASSERT_EQ(r, 1);
    // The join accounts for about 700 ms at most, so 1900 ms or more shows that the call really
    // paused between its tries.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1900));
    EXPECT_EQ(libs.wait(), kTransferred);
    EXPECT_EQ(readAll(local.path() / "late.txt"), "arrived");
    EXPECT_NE(readAll(log).find("Trying to open again"), std::string::npos);
}

TEST_F(FtpTest, BatchDownloadTakesPlainNamesOnly) {
    writeAll(root.path() / "hostile" / "good1.txt", "one");
    writeAll(root.path() / "hostile" / "good2.txt", "two");
    // This gives the listed name "../escape.txt" a real file on the server, so its absence
    // afterwards comes from the refusal and not from a failed download.
    writeAll(root.path() / "escape.txt", "outside");
    ASSERT_EQ(libs.v("ZQX06900DD", {128, "hostile"}), 1);
    auto attributesBatch = libs.fn<int32_t(int32_t, const char*)>("PtlINET_FTPFileAttributes_Batch");
    ASSERT_EQ(attributesBatch(128, "*.*"), 1);
    // The batch list lives in the serial library, filled by the call above. Its five names are the
    // two good files and the three bad ones looked for in the log further down.
    EXPECT_EQ(libs.serFn<int32_t(int32_t)>("PtlGetFileStringCount")(128), 5);
    const fs::path into = local.path() / "que";
    fs::create_directory(into);
    ASSERT_EQ(libs.v("ZQX06900DG", {128, "*.*", into.string(), 0}), 1);
    // One refused name is enough to make the batch a failure, yet the good files are still fetched
    // and kept.
    EXPECT_EQ(libs.wait(), kBatchFailed);   // refused names: not everything came
    EXPECT_EQ(readAll(into / "good1.txt"), "one");
    EXPECT_EQ(readAll(into / "good2.txt"), "two");
    EXPECT_EQ(std::distance(fs::directory_iterator(into), fs::directory_iterator()), 2);
    // Joined to the target folder "que", "../escape.txt" would land here, one level up;
    // "sub/inner.txt" would need the folder checked next.
    EXPECT_FALSE(fs::exists(local.path() / "escape.txt"));
    EXPECT_FALSE(fs::exists(into / "sub"));
    const std::string text = readAll(log);
    for (const char* n : {"../escape.txt", "sub/inner.txt", "..\\win.txt"})
        EXPECT_NE(text.find(std::string("refused remote name (not a plain file name): ") + n), std::string::npos) << n;
    // The list is used up: a second batch has nothing to fetch.
    EXPECT_EQ(libs.v("ZQX06900DG", {128, "*.*", into.string(), 0}), -1);

    // Only plain names, all there: complete.
    auto add = libs.serFn<int32_t(int32_t, const char*, int32_t)>("PtlRemoteListAdd");
    // Fills the list by hand with one good name, bypassing the listing and its bad names.
    // good1.txt is already in the target folder, and the batch still counts as complete.
    add(128, "good1.txt", 3);
    ASSERT_EQ(libs.v("ZQX06900DG", {128, "*.*", into.string(), 0}), 1);
    EXPECT_EQ(libs.wait(), kBatchComplete);
}

TEST_F(FtpTest, WholeFilesOpenFilesAndRefresh) {
    // Open, write and close: the file is sent on the close.
    using Text = int32_t(int32_t, const char*);
    ASSERT_EQ(libs.fn<Text>("PtlINET_FTPOpenFileForWrite")(128, "written.txt"), 1);
    // Writes return the number of bytes taken, but nothing is visible on the server until the
    // close. The close does the sending before it returns, so no wait() is needed.
    auto write = libs.fn<int32_t(int32_t, const char*, int32_t)>("PtlINET_FTPWriteFile");
    EXPECT_EQ(write(128, "first ", 6), 6);
    EXPECT_EQ(write(128, "second", 6), 6);
    EXPECT_FALSE(fs::exists(root.path() / "written.txt"));
    EXPECT_EQ(libs.fn<int32_t(int32_t)>("PtlINET_FTPFileClose")(128), 1);
    EXPECT_EQ(readAll(root.path() / "written.txt"), "first second");

    // Open for reading through either wrapper, read in pieces.
    for (const char* wrapper : {"ZQX06900BZ", "ZQX06900CA"}) {
        ASSERT_EQ(libs.v(wrapper, {128, "written.txt"}), 1);
        std::string buf(5, ' '), got;
        // With a buffer of 5 the 12 bytes arrive as 5, 5 and 2, then a result of 0 or less ends
        // the loop. Just n characters are appended, since the rest of buf may hold bytes of the
        // piece before.
        for (int n; (n = libs.v("ZQX06900BW", {128, &buf, 5})) > 0;) got += buf.substr(0, static_cast<size_t>(n));
        EXPECT_EQ(got, "first second");
        libs.fn<int32_t(int32_t)>("PtlINET_FTPFileClose")(128);
    }
    EXPECT_EQ(libs.v("ZQX06900BZ", {128, "absent.txt"}), -1);

    // Whole-file get and put in the current directory.
    const fs::path old = fs::current_path();
    // PtlINET_FTP_GetFile takes one name and stores the file in the current directory, which
    // belongs to the whole process. The checks until it is restored are EXPECT, not ASSERT, so a
    // failure cannot return early and leave it changed.
    fs::current_path(local.path());
    EXPECT_EQ(libs.fn<Text>("PtlINET_FTP_GetFile")(128, "written.txt"), 1);
    writeAll(local.path() / "put.txt", "put whole");
    // The local path is absolute, but the server gets just its last part, put.txt. Both whole-file
    // calls finish before they return.
    EXPECT_EQ(libs.fn<Text>("PtlINET_FTP_PutFile")(128, (local.path() / "put.txt").c_str()), 1);
    EXPECT_EQ(libs.fn<Text>("PtlINET_FTP_GetFile")(128, ".."), -1);
    fs::current_path(old);
    EXPECT_EQ(readAll(local.path() / "written.txt"), "first second");
    EXPECT_EQ(readAll(root.path() / "put.txt"), "put whole");

    // Attributes of one entry, and a refresh that returns to the folder.
    EXPECT_EQ(libs.fn<Text>("PtlINET_FTPFileAttributes")(128, "PUT.TXT"), 1);
    std::string attr(4, ' '), size(8, ' '), time(14, ' ');
    // Bare pointers carry no lengths, so the caller's buffers must be wide enough. The size is
    // left-aligned and blank-filled: the 9 bytes of "put whole" become "9" and seven blanks.
    libs.fn<int32_t(int32_t, char*, char*, char*)>("PtlINET_FTP_LastFileAttributes")(128, attr.data(), size.data(),
                                                                                   time.data());
    EXPECT_EQ(size, "9       ");
    EXPECT_EQ(time.substr(0, 2), "20");
    EXPECT_EQ(libs.fn<Text>("PtlINET_FTPFileAttributes")(128, "nothing"), 0);
    ASSERT_EQ(libs.v("ZQX06900DD", {128, "hostile"}), 1);
    EXPECT_EQ(libs.fn<int32_t(int32_t)>("PtlINET_FTP_Refresh")(128), 1);
    std::string dir(20, ' ');
    libs.v("ZQX06900DE", {128, &dir});
    EXPECT_EQ(dir.substr(0, 8), "/hostile");
}

TEST_F(FtpTest, BadInputGivesThePartsCodesAndALogLine) {
    // A first argument out of range gives -2 from all these calls, apart from the -1 for work that
    // fails. ZQX06900BN refuses it too, so no session is opened for it.
    for (int port : {0, 257}) {
        EXPECT_EQ(libs.v("ZQX06900BN", {port, "x.log", 0}), -2);
        EXPECT_EQ(libs.v("ZQX06900BR", {port, peer->host()}), -2);
        EXPECT_EQ(libs.v("ZQX06900BY", {port, "a", "b"}), -2);
        EXPECT_EQ(libs.v("ZQX06900CF", {port, "127.0.0.1"}), -2);
        EXPECT_EQ(libs.v("ZQX06900DC", {port, "dial"}), -2);
    }
    auto batchUp = libs.fn<int32_t(int32_t, const char*, int32_t)>("PtlINET_FTPCopyFileToSiteBatch");
    // Puts a known value in the completion state, so the check after the next call can tell "left
    // alone" from "set again".
    libs.serFn<int32_t(int32_t, int32_t)>("PtlSetFileCompletionState")(128, 1);
    // The pattern matches ftp.log, so -3 is due to the send type 102 and not to a lack of files.
    // The next call has the accepted type 101 and a pattern without a match, which gives -4.
    EXPECT_EQ(batchUp(128, (local.path() / "*").string().c_str(), 102), -3);
    EXPECT_EQ(libs.completion(), 1);                                     // nothing started
    EXPECT_EQ(batchUp(128, (local.path() / "none*").string().c_str(), 101), -4);
    // Unlike the two batch refusals, a missing local file does set the completion state, although
    // no copy starts. The 102 read next is an error code and has nothing to do with the send type
    // 102 above.
    EXPECT_EQ(libs.v("ZQX06900BY", {128, (local.path() / "absent").string(), "x"}), -1);
    EXPECT_EQ(call(libs.ser, "ZQX06900AO", {128}).value, 102);
    EXPECT_EQ(libs.completion(), kFailed);

    // A refused login and no host at all.
    libs.v("ZQX06900BQ", {128, "wrong password"});
    EXPECT_EQ(libs.v("ZQX06900BR", {128, peer->host()}), -1);
    EXPECT_EQ(libs.v("ZQX06900BR", {128, ""}), -1);
    EXPECT_EQ(libs.v("ZQX06900BR", {128, "user@evil/x"}), -1);
    const std::string text = readAll(log);
    EXPECT_NE(text.find("send type invalid: 102"), std::string::npos);
    EXPECT_NE(text.find("FTP SITE Open Failure - Last Error: 67"), std::string::npos) << text;
    // TearDown looks for the right password only, so the wrong one used here needs its own check.
    EXPECT_EQ(text.find("wrong password"), std::string::npos);
}

// ---- HTTPS

class HttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The peer offers three addresses: host(0) with the good certificate, host(1) with one for
        // another host, and host(2), plain HTTP, which "--plain" asks for.
        peer = std::make_unique<Peer>(peerScript("https_peer.py"),
                                      std::vector<std::string>{web.path().string(), "--plain"});
        // The test authority, trusted through the library's settings file.
        writeAll(web.path() / "netxfer.ini", "[HTTPS]\r\nCAFILE=" + (web.path() / "ca.pem").string() + "\r\n");
        ::setenv("ZQ_NETXFER_INI", (web.path() / "netxfer.ini").c_str(), 1);
        // The libraries are created last, behind a pointer, so the settings file and the variable
        // that names it are in place before they load.
        libs = std::make_unique<Libs>();
        ASSERT_TRUE(libs->net.loaded()) << libs->net.error();
        log = local.path() / "http.log";
        ASSERT_EQ(libs->v("ZQX06900BN", {128, log.string(), 0}), 1);
        ASSERT_EQ(libs->v("ZQX06900CV", {128, peer->host(0)}), 1) << readAll(log);
    }
    void TearDown() override { libs->v("ZQX06900BO", {128, 0}); }
    Folder web, local;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<Libs> libs;
    fs::path log;
};

TEST_F(HttpsTest, GetEndsWithTheDataAndAFailedGetLeavesNoFile) {
    const std::string data = randomBytes(3096 * 5 + 11, 9);
    writeAll(web.path() / "files" / "update.dat", data);
    const fs::path target = local.path() / "update.dat";
    // The HTTP copy takes the local path first and the remote one second, the reverse of the FTP
    // download ZQX06900BX.
    ASSERT_EQ(libs->v("ZQX06900CU", {128, target.string(), "/files/update.dat"}), 1);
    EXPECT_EQ(libs->wait(), kTransferred);
    EXPECT_EQ(readAll(target), data);

    // Refused answers: -1 at once, no thread, the code as it was, the old
    // file untouched and nothing new beside it.
    writeAll(target, "kept");
    // 4242 is an arbitrary marker. Finding it again after each refused GET proves that the
    // completion state was not touched.
    libs->serFn<int32_t(int32_t, int32_t)>("PtlSetFileCompletionState")(128, 4242);
    for (int status : {401, 404, 500}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(libs->v("ZQX06900CU", {128, target.string(), "/status/" + std::to_string(status)}), -1);
        EXPECT_EQ(libs->completion(), 4242);
        EXPECT_EQ(readAll(target), "kept");
        // The status of the last answer stays available after the failure, so a caller can tell a
        // 401 from a 404 behind the same -1.
        EXPECT_EQ(libs->v("ZQX06900CW", {128, 0}), status);
        EXPECT_EQ(libs->v("ZQX06900CX", {128, 0}), 100);
    }
    EXPECT_EQ(libs->v("ZQX06900CU", {128, (local.path() / "new.dat").string(), "/files/absent.dat"}), -1);
    EXPECT_FALSE(fs::exists(local.path() / "new.dat"));
    EXPECT_EQ(std::distance(fs::directory_iterator(local.path()), fs::directory_iterator()), 2);  // log + kept
    EXPECT_NE(readAll(log).find("HttpQueryInfo FAILED - return code: 404"), std::string::npos);
}

// An opened folder page lists the entries it links to inside the folder,
// with their sizes; the listing ends with 0 and the URL closed. Another
// scheme, a bad host, a certificate for another host and a refused page
// give -1.
TEST_F(HttpsTest, OpenUrlListsTheEntriesOfTheFolderPage) {
    writeAll(web.path() / "files" / "a b.dat", "12345");
    writeAll(web.path() / "files" / "two.txt", "xy");
    fs::create_directories(web.path() / "files" / "sub");
    auto openHttp = libs->fn<int32_t(int32_t, const char*)>("PtlINET_HTTP_OPEN_URL");
    auto openHttps = libs->fn<int32_t(int32_t, const char*)>("PtlINET_HTTPS_OPEN_URL");
    auto next = libs->fn<int32_t(int32_t, char*, char*, char*)>("PtlINET_HTTP_FindNextFile");
    auto close = libs->fn<int32_t(int32_t)>("PtlINET_HTTP_FindClose");
    // dlsym gives null for a missing export, and calling that would crash the whole test program.
    ASSERT_TRUE(openHttp && openHttps && next && close);
    auto listing = [&] {
        std::vector<std::string> out;
        // The limit of 20 keeps a listing that never ends from hanging the test. Fresh blank
        // buffers in each round keep a short name from showing the tail of a longer one.
        for (int i = 0; i < 20; ++i) {
            std::string name(64, ' '), attributes(8, ' '), size(20, ' ');
            if (next(128, name.data(), attributes.data(), size.data()) != 1) break;
            // Cuts after the last non-blank instead of at the first blank, so "a b.dat" keeps its
            // inner space.
            auto trim = [](std::string t) { return t.substr(0, t.find_last_not_of(' ') + 1); };
            out.push_back(trim(name) + "|" + trim(attributes) + "|" + trim(size));
        }
        return out;
    };
    // Each item is name, attributes and size. The folder carries 16 and size 0, the files 128 and
    // their byte counts, such as 5 for "12345". listing() does not sort, so the order counts too.
    const std::vector<std::string> want = {"a b.dat|128|5", "sub|16|0", "two.txt|128|2"};
    ASSERT_EQ(openHttps(128, ("https://" + peer->host(0) + "/files/").c_str()), 1) << readAll(log);
    EXPECT_EQ(listing(), want);
    std::string name(64, ' '), attributes(8, ' '), size(20, ' ');
    EXPECT_EQ(next(128, name.data(), attributes.data(), size.data()), 0);   // closed

    // A path on the connected site; FindClose ends the listing early.
    ASSERT_EQ(openHttps(128, "/files/?C=M"), 1) << readAll(log);
    EXPECT_EQ(next(128, name.data(), attributes.data(), size.data()), 1);
    EXPECT_EQ(close(128), 1);
    EXPECT_EQ(next(128, name.data(), attributes.data(), size.data()), 0);

    // Plain HTTP on its own scheme only.
    ASSERT_EQ(openHttp(128, ("http://" + peer->host(2) + "/files/").c_str()), 1) << readAll(log);
    EXPECT_EQ(listing(), want);
    // These two addresses work with the matching function, so the -1 comes from the scheme alone.
    EXPECT_EQ(openHttps(128, ("http://" + peer->host(2) + "/files/").c_str()), -1);
    EXPECT_EQ(openHttp(128, ("https://" + peer->host(0) + "/files/").c_str()), -1);
    EXPECT_EQ(openHttp(128, "http://bad host/files/"), -1);
    EXPECT_EQ(openHttps(128, ("https://" + peer->host(1) + "/files/").c_str()), -1);   // another host's certificate
    EXPECT_EQ(openHttps(128, ("https://" + peer->host(0) + "/status/404").c_str()), -1);
    EXPECT_EQ(libs->v("ZQX06900CW", {128, 0}), 404);
    EXPECT_NE(readAll(log).find("URL Open Failure - Last Error: 404"), std::string::npos);
}

TEST_F(HttpsTest, PutCountsAsSentOnlyOnTwoHundreds) {
    const fs::path file = local.path() / "report.zqz";
    struct Case {
        std::string body, path;
        int code;
    };
    const std::string report = randomBytes(100000, 3);
    // The start returns 1 in all six cases, even those the server refuses, so the outcome is known
    // only from wait(). The empty body is a valid upload and must create an empty file.
    for (const Case& c : {Case{report, "/files/report.zqz", kTransferred},
                          Case{"", "/files/empty.zqz", kTransferred},
                          Case{"x", "/status/500", kFailed},
                          Case{"x", "/status/401", kFailed},
                          Case{"x", "/status/404", kFailed},
                          Case{"x", "/drop", kFailed}}) {
        SCOPED_TRACE(c.path);
        writeAll(file, c.body);
        ASSERT_EQ(libs->v("ZQX06900DR", {128, file.string(), c.path}), 1);
        EXPECT_EQ(libs->wait(), c.code);
    }
    EXPECT_EQ(readAll(web.path() / "files" / "report.zqz"), report);
    EXPECT_TRUE(fs::exists(web.path() / "files" / "empty.zqz"));
    EXPECT_EQ(fs::file_size(web.path() / "files" / "empty.zqz"), 0u);
    // A file opened for writing is put when it is closed; a refusal is -1.
    auto openWrite = libs->fn<int32_t(int32_t, const char*)>("PtlINET_HTTPSOpenFileForWrite");
    auto write = libs->fn<int32_t(int32_t, const char*, int32_t)>("PtlINET_HTTPWriteFile");
    ASSERT_EQ(openWrite(128, "/files/streamed.txt"), 1);
    EXPECT_EQ(write(128, "streamed", 8), 8);
    EXPECT_EQ(libs->v("ZQX06900CM", {128, 0}), 1);
    EXPECT_EQ(readAll(web.path() / "files" / "streamed.txt"), "streamed");
    // Opening succeeds even for a path that will be refused, because the request is judged only
    // when ZQX06900CM closes the file.
    ASSERT_EQ(openWrite(128, "/status/500"), 1);
    write(128, "x", 1);
    EXPECT_EQ(libs->v("ZQX06900CM", {128, 0}), -1);
    const std::string text = readAll(log);
    EXPECT_NE(text.find("Failed to send after 3 retries - Aborting"), std::string::npos);
    // A send that fails three times is a failure, not a send.
    size_t tries = 0;
    // Counts the message over the whole log. Three tries at "/drop" leave it twice, as the third
    // ends with "Aborting" instead. A total of 2 also shows that the 401, 404 and 500 answers are
    // not sent again.
    for (size_t at = text.find("Send of the request failed - Try Again"); at != std::string::npos;
         at = text.find("Send of the request failed - Try Again", at + 1))
        ++tries;
    EXPECT_EQ(tries, 2u);
    // The log speaks of an abort, yet the completion code of these puts is kFailed; kAborted is
    // not used for them.
    EXPECT_NE(text.find("Internet PUT file FAILED - Calling Thread_Abort"), std::string::npos);
    EXPECT_NE(text.find("Internet PUT file FAILED - return code: 500"), std::string::npos);
    // A missing local file: 102 and failed, no thread.
    EXPECT_EQ(libs->v("ZQX06900DR", {128, (local.path() / "absent").string(), "/files/x"}), -1);
    EXPECT_EQ(libs->completion(), kFailed);
    EXPECT_EQ(call(libs->ser, "ZQX06900AO", {128}).value, 102);
}

TEST_F(HttpsTest, CertificateAndHostAreAlwaysChecked) {
    // A certificate for another host: refused at the connect.
    EXPECT_EQ(libs->v("ZQX06900CV", {128, peer->host(1)}), -1);
    EXPECT_NE(readAll(log).find("HTTPS SITE Open Failure - Last Error: 60"), std::string::npos) << readAll(log);
    EXPECT_EQ(libs->v("ZQX06900CU", {128, (local.path() / "x").string(), "/files/x"}), -1);
    EXPECT_FALSE(fs::exists(local.path() / "x"));
    // The other name the certificate carries.
    EXPECT_EQ(libs->v("ZQX06900CV", {128, "localhost:" + std::to_string(peer->port(0))}), 1);
    // Plain HTTP to the TLS port fails; to a plain server it works.
    writeAll(web.path() / "files" / "plain.txt", "plain");
    EXPECT_EQ(libs->v("ZQX06900CF", {128, peer->host(2)}), 1);
    ASSERT_EQ(libs->v("ZQX06900CO", {128, (local.path() / "plain.txt").string(), "/files/plain.txt"}), 1);
    EXPECT_EQ(libs->wait(), kTransferred);
    EXPECT_EQ(readAll(local.path() / "plain.txt"), "plain");
    // An HTTPS copy on a plain connection is refused.
    EXPECT_EQ(libs->v("ZQX06900CU", {128, (local.path() / "y").string(), "/files/plain.txt"}), -1);
}

// ---- FTPS

// A TLS-only pyftpdlib peer (explicit or implicit), trusted or not through
// the library's settings file.
struct Ftps {
    Folder root, certs, local;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<Libs> libs;
    fs::path log;
    Ftps(bool implicit, bool wrongHost, bool trusted) {
        std::vector<std::string> args = {root.path().string(), kUser, kPassword, "--tls", certs.path().string()};
        if (implicit) args.push_back("--implicit");
        if (wrongHost) args.push_back("--wrong-host");
        peer = std::make_unique<Peer>(peerScript("ftp_peer.py"), args);
        // An empty settings file names no authority, so the peer's certificate is untrusted. As
        // with HTTPS, the file and the variable must be ready before Libs is created.
        writeAll(local.path() / "netxfer.ini",
                 trusted ? "[HTTPS]\r\nCAFILE=" + (certs.path() / "ca.pem").string() + "\r\n" : "");
        ::setenv("ZQ_NETXFER_INI", (local.path() / "netxfer.ini").c_str(), 1);
        libs = std::make_unique<Libs>();
        log = local.path() / "ftps.log";
    }
    // Opens the session, sets login and security mode, and connects, in that order, since the mode
    // needs an open session. ASSERT cannot be used in a function that returns a value, so a failed
    // session gives -9, which the tests cannot mistake for the expected -1.
    int connect(int security, bool passive) {
        if (libs->v("ZQX06900BN", {128, log.string(), 0}) != 1) return -9;
        libs->v("ZQX06900BP", {128, kUser});
        libs->v("ZQX06900BQ", {128, kPassword});
        // A negative mode skips the call, leaving the library at its default for the plain FTP
        // case.
        if (security >= 0) EXPECT_EQ(libs->v("ZQX06900DS", {128, security}), 1);
        if (passive)
            return libs->fn<int32_t(int32_t, const char*)>("PtlINET_FTP_Site_Connect_Passive")(128,
                                                                                               peer->host().c_str());
        return libs->v("ZQX06900BR", {128, peer->host()});
    }
    // Plays the part of TearDown: it closes the session, then searches the log while the folders
    // still exist.
    ~Ftps() {
        libs->v("ZQX06900BO", {128, 0});
        EXPECT_EQ(readAll(log).find(kPassword), std::string::npos) << "a password reached the log";
    }
};

TEST(FtpsTest, ExplicitAndImplicitTlsCopyBothWays) {
    for (bool implicit : {false, true})
        for (bool passive : {false, true}) {
            SCOPED_TRACE(std::string(implicit ? "implicit" : "explicit") + (passive ? " passive" : " active"));
            Ftps f(implicit, false, true);
            // Mode 1 is explicit TLS and mode 2 implicit; it must match how the peer was started.
            ASSERT_EQ(f.connect(implicit ? 2 : 1, passive), 1) << readAll(f.log);
            const std::string data = randomBytes(200000, 7);
            writeAll(f.local.path() / "up.bin", data);
            ASSERT_EQ(f.libs->v("ZQX06900BY", {128, (f.local.path() / "up.bin").string(), "remote.bin"}), 1);
            EXPECT_EQ(f.libs->wait(), kTransferred) << readAll(f.log);
            // Compared with EXPECT_TRUE so that a mismatch prints the two sizes and the log
            // instead of 200000 random bytes.
            EXPECT_TRUE(readAll(f.root.path() / "remote.bin") == data)
                << readAll(f.root.path() / "remote.bin").size() << " of " << data.size() << "\n" << readAll(f.log);
            ASSERT_EQ(f.libs->v("ZQX06900BX", {128, "remote.bin", (f.local.path() / "down.bin").string()}), 1);
            EXPECT_EQ(f.libs->wait(), kTransferred) << readAll(f.log);
            EXPECT_TRUE(readAll(f.local.path() / "down.bin") == data);
        }
}

TEST(FtpsTest, AnUntrustedOrMisnamedCertificateOrThePlainProtocolIsRefused) {
    struct Case {
        const char* what;
        bool implicit, wrongHost, trusted;
        int security;      // -1: none asked for
    };
    // Each case breaks one thing. The misnamed certificate comes with a trusted authority, for
    // example, so only the name can cause the refusal.
    for (const Case& c : {Case{"untrusted authority, explicit", false, false, false, 1},
                          Case{"untrusted authority, implicit", true, false, false, 2},
                          Case{"certificate for another host", false, true, true, 1},
                          Case{"plain FTP to a TLS-only site", false, false, true, -1}}) {
        SCOPED_TRACE(c.what);
        Ftps f(c.implicit, c.wrongHost, c.trusted);
        EXPECT_EQ(f.connect(c.security, false), -1);
        EXPECT_NE(readAll(f.log).find("FTP SITE Open Failure"), std::string::npos) << readAll(f.log);
        // Nothing is sent over the refused connection either.
        writeAll(f.local.path() / "up.bin", "secret");
        // The upload may be refused at once or start and fail later; both are accepted. What
        // counts is that it does not end as kTransferred and that no file appears on the server.
        if (f.libs->v("ZQX06900BY", {128, (f.local.path() / "up.bin").string(), "remote.bin"}) == 1)
            EXPECT_NE(f.libs->wait(), kTransferred);
        EXPECT_FALSE(fs::exists(f.root.path() / "remote.bin"));
    }
    // A mode outside 0-2 is refused, and so is one set before the session.
    Libs libs;
    // Each Ftps above closed session 128 in its destructor, so none is open here and a valid mode
    // is refused with -1.
    EXPECT_EQ(libs.v("ZQX06900DS", {128, 1}), -1);
    Folder dir;
    ASSERT_EQ(libs.v("ZQX06900BN", {128, (dir.path() / "x.log").string(), 0}), 1);
    EXPECT_EQ(libs.v("ZQX06900DS", {128, 3}), -1);
    // The number 300 is out of range and gives -2, while the bad mode 3 on a good number gives -1.
    EXPECT_EQ(libs.v("ZQX06900DS", {300, 1}), -2);
    libs.v("ZQX06900BO", {128, 0});
}

TEST(DialTest, NeverDialsAndSaysSo) {
    Folder dir;
    const fs::path old = fs::current_path();
    // DIALNET.LOG is written to the current directory, so the test moves to its own folder for the
    // call and moves back before any check. No session is opened first: the dial call works
    // without one.
    fs::current_path(dir.path());
    Libs libs;
    const int r = libs.v("ZQX06900DC", {128, "Office ISP"});
    fs::current_path(old);
    // Either code is accepted as long as nothing is dialled; the log must say so and name the
    // connection that was asked for.
    EXPECT_TRUE(r == 2 || r == -3) << r;
    const std::string text = readAll(dir.path() / "DIALNET.LOG");
    EXPECT_NE(text.find("Internet Dial Log"), std::string::npos);
    EXPECT_NE(text.find("Dial-up is not available on this system: connection Office ISP not dialled"),
              std::string::npos);
}

}  // namespace
}  // namespace zq::comms
