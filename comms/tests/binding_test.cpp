// The binding loads libraries by number from one folder, calls exports by
// wrapper name with the declared arguments, and never lets a missing
// library or export pass for a result.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "comms/binding.hpp"

namespace zq::comms {
namespace {

const std::filesystem::path kBin = std::filesystem::path(ZQ_BINARY_DIR) / "bin";

TEST(BindingTest, WrapperTableIsData) {
    // Two wrappers bind one export, and every wrapper is found by its name.
    ASSERT_NE(findWrapper("ZQX06900BZ"), nullptr);
    EXPECT_EQ(findWrapper("ZQX06900BZ")->exportName, findWrapper("ZQX06900CA")->exportName);
    EXPECT_EQ(findWrapper("ZQX06900BZ")->exportName, "PtlINET_FTPOpenFileForRead");
    EXPECT_EQ(findWrapper("ZQX06900DB")->exportName, findWrapper("ZQX06900DF")->exportName);
    EXPECT_EQ(findWrapper("ZQX06900AC")->args, "tiliiiii");
    EXPECT_EQ(findWrapper("ZQX06900BB")->args.size(), 11u);
    for (const Wrapper& w : wrapperTable()) {
        EXPECT_EQ(findWrapper(w.name), &w) << w.name;
        EXPECT_GE(w.library, 0);
        EXPECT_LE(w.library, 8);
    }
    EXPECT_EQ(findWrapper("ZQX06900CH"), nullptr);
}

TEST(BindingTest, MissingLibrariesAndExportsAreFailuresThatNameThem) {
    // Number 9 loads nothing.
    Library none = ZQX06900AA(kBin, 9);
    EXPECT_FALSE(none.loaded());
    EXPECT_NE(none.error().find("library 9"), std::string::npos);
    CallResult r = call(none, "ZQX06900CB", {128});
    EXPECT_FALSE(r.ok());

    // A library that is not in the folder is named; nothing is looked up elsewhere.
    Library kermit = ZQX06900AA(kBin / "nowhere", kPktxfer);
    EXPECT_FALSE(kermit.loaded());
    r = call(kermit, "ZQX06900BE", {1});
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("pktxfer.so"), std::string::npos) << r.error;

    // An export that the library does not have is named.
    Library ser = ZQX06900AA(kBin, kSerlink);
    ASSERT_TRUE(ser.loaded()) << ser.error();
    r = call(ser, "ZQX06900AI", {1, "file", "X"});
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("PtlRXY_Start"), std::string::npos) << r.error;
    EXPECT_FALSE(call(ser, "ZQX06900QQ", {1}).ok());
    EXPECT_EQ(ZQX06900AB(ser), 1);
    EXPECT_EQ(ZQX06900AB(ser), 0);
    EXPECT_FALSE(call(ser, "ZQX06900CB", {128}).ok());
}

TEST(BindingTest, ArgumentsAreDeclaredTextsComeBackInPlace) {
    Library ser = ZQX06900AA(kBin, kSerlink);
    ASSERT_TRUE(ser.loaded());
    // Extra arguments are dropped, a missing one is passed as zero.
    CallResult r = call(ser, "ZQX06900DL", {7, "/tmp/in.dat", 99, "extra"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value, 1);
    std::string out(20, ' ');
    r = call(ser, "ZQX06900DK", {7, &out});
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(out, "/tmp/in.dat         ");
    std::string tiny(4, ' ');
    call(ser, "ZQX06900DK", {7, &tiny});
    EXPECT_EQ(tiny, "/tmp");                             // never past the caller's length
    EXPECT_EQ(call(ser, "ZQX06900DL", {7}).value, 1);    // the name left out: an empty name
    out.assign(20, ' ');
    call(ser, "ZQX06900DK", {7, &out});
    EXPECT_EQ(out, std::string(20, ' '));
    // A text where a number is declared is refused before any call.
    EXPECT_FALSE(call(ser, "ZQX06900DK", {"7", &out}).ok());
    // Port 0 and 257 are outside every port record.
    EXPECT_EQ(call(ser, "ZQX06900CB", {0}).value, -1);
    EXPECT_EQ(call(ser, "ZQX06900CB", {257}).value, -1);
}

TEST(BindingTest, CompletionPollSleepsAndGivesUp) {
    Library ser = ZQX06900AA(kBin, kSerlink);
    ASSERT_TRUE(ser.loaded());
    auto set = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(::dlsym(ser.handle(), "PtlSetFileCompletionState"));
    ASSERT_NE(set, nullptr);

    // Still running after the time-out: failed.
    set(128, kRunning);
    int reads = 0;
    PollOptions o;
    o.timeout = std::chrono::milliseconds(150);
    o.interval = std::chrono::milliseconds(10);
    o.between = [&] { ++reads; };
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForCompletion(ser, o), kFailed);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    EXPECT_LT(reads, 30);

    // The first value other than 10000 ends it, whatever it is.
    for (int code : {kTransferred, kAborted, kBatchComplete, 77}) {
        set(128, code);
        EXPECT_EQ(waitForCompletion(ser, o), code);
    }
    // Without the serial library the poll cannot read the code: failed.
    Library none;
    EXPECT_EQ(waitForCompletion(none, o), kFailed);
}

}  // namespace
}  // namespace zq::comms
