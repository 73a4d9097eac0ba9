// The transfer-library binding: both programs reach the serial, transfer,
// dial-up and cipher libraries through one loader (ZQX06900AA), one
// releaser (ZQX06900AB) and one wrapper per library operation, looked up by
// its wrapper name ("ZQX06900BN") in the wrapper table.
//
// Libraries are loaded at the point of use by absolute path from the
// program's library folder only (the program directory), never from a
// search path. A library or export that is missing gives a result whose
// `error` names it; such a result is never a success.
//
//   comms::Library net = comms::ZQX06900AA(s.programDir(), comms::kNetxfer);
//   comms::CallResult r = comms::call(net, "ZQX06900BN", {128, "errsend.log", 0});
//   if (!r.ok() || r.value != 1) ...
//   comms::ZQX06900AB(net);
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zq::comms {

namespace fs = std::filesystem;

// Library numbers.
enum LibraryNumber : int {
    kSerlink = 1, kXyxfer = 2, kZxfer = 3, kPktxfer = 4, kNetxfer = 5, kCrypt = 6, kDialnet = 7, kUtilfun = 8
};

// The file of a library number ("netxfer.so"); empty outside 1-8.
std::string_view libraryFile(int number);

// One wrapper: its name, the export it calls, the library it belongs to (0:
// none named) and its declared arguments after any handle: 'i' int, 'l'
// long (32-bit), 't' text.
struct Wrapper {
    std::string_view name;
    std::string_view exportName;
    int library;
    std::string_view args;
};
const std::vector<Wrapper>& wrapperTable();
const Wrapper* findWrapper(std::string_view name);

// A loaded library: the module handle, or none with the reason.
class Library {
public:
    Library() = default;
    ~Library();
    Library(Library&& o) noexcept;
    Library& operator=(Library&& o) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    int number() const { return number_; }
    const fs::path& file() const { return file_; }
    const std::string& error() const { return error_; }
    void* handle() const { return handle_; }

private:
    friend Library ZQX06900AA(const fs::path& folder, int number);
    friend int ZQX06900AB(Library& lib);
    void* handle_ = nullptr;
    int number_ = 0;
    fs::path file_;
    std::string error_;
};

// Loads library `number` from `folder` (made absolute). A number outside
// 1-8 loads nothing. No handle is cached: a second load of a loaded
// library gives the same module with its load count raised.
Library ZQX06900AA(const fs::path& folder, int number);
// Releases one load; 1 done, 0 when there was nothing to release.
int ZQX06900AB(Library& lib);

// An argument of a wrapper call: an integer, an input text or an output
// text (a string of blanks at the length needed; the export overwrites it
// in place and the caller trims it).
class Arg {
public:
    Arg(int v) : kind_(Kind::Int), i_(v) {}
    Arg(const char* s) : kind_(Kind::Text), in_(s ? s : "") {}
    Arg(std::string s) : kind_(Kind::Text), in_(std::move(s)) {}
    Arg(std::string* out) : kind_(Kind::Out), out_(out) {}

    enum class Kind { Int, Text, Out };
    Kind kind() const { return kind_; }
    int32_t intValue() const { return i_; }
    const std::string& text() const { return in_; }
    std::string* out() const { return out_; }

private:
    Kind kind_;
    int32_t i_ = 0;
    std::string in_;
    std::string* out_ = nullptr;
};

// The export's result, or why no export was called.
struct CallResult {
    int32_t value = 0;
    std::string error;      // empty: the export ran and returned `value`
    bool ok() const { return error.empty(); }
};

// Calls the wrapper's export in `lib`, looked up at every call. Arguments
// beyond the declared ones are dropped; a declared argument left out is
// passed as zero (a null text).
CallResult call(const Library& lib, std::string_view wrapper, std::initializer_list<Arg> args);
CallResult call(const Library& lib, std::string_view wrapper, const std::vector<Arg>& args);

// Waits for a threaded internet copy: reads the completion code of port 128
// from `serlink` (PtlGetFileCompletionState) while it is 10000, sleeping
// `interval` between reads and calling `between` (letting window messages
// through) after each. Gives up with 10002 after `timeout`, and gives 10002
// when the code cannot be read.
struct PollOptions {
    std::chrono::milliseconds timeout{std::chrono::minutes(5)};
    std::chrono::milliseconds interval{std::chrono::milliseconds(20)};
    std::function<void()> between;
    int port = 128;
};
int waitForCompletion(const Library& serlink, const PollOptions& o = {});

// Completion codes of a threaded copy.
inline constexpr int kRunning = 10000, kTransferred = 10001, kFailed = 10002, kAborted = 10003,
                     kBatchFailed = 10004, kBatchComplete = 10005;

// The port of every internet session.
inline constexpr int kInternetPort = 128;

}  // namespace zq::comms
