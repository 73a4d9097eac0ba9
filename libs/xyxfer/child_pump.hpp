// A protocol program (lrzsz: sx, rx, sz, rz) run as a child process on a
// serlink port: the child's standard input and output are a socket that a
// step call pumps to and from the port. The child is started with an argument
// list (never through a shell), in its own working folder, with its error
// output appended to the protocol log when one is set.
//
// Shared by xyxfer and zxfer; everything here is internal to each library.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "libs/serlink/serlink.h"

namespace zq::xfer {

namespace fs = std::filesystem;

// The lrzsz program `name` from the system's program folders; empty when it
// is not installed.
inline std::string protocolProgram(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

// A private folder (owner only) for one receive; empty when none could be made.
inline fs::path makeStaging() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / "zqxfer.XXXXXX").string();
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) return {};
    return fs::path(buf.data());
}

// A name a sender may give: no folder part, no "..", no drive letter, no
// control characters.
inline bool plainName(const std::string& n) {
    if (n.empty() || n == "." || n == "..") return false;
    if (n.find_first_of("/\\:") != std::string::npos) return false;
    return std::none_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// Moves a finished file to its target: renamed when on the same file
// system, else copied to a temporary name beside the target and renamed
// over it, so the target is never left half written.
inline bool moveInto(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    if (!ec) return true;
    const fs::path tmp = to.string() + ".zqpart";
    ec.clear();
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, to, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::remove(from, ec);
    return true;
}

class ChildPump {
public:
    ~ChildPump() { kill(); }

    // Starts `args` (args[0] the program's path) in `folder`. False when
    // the program could not be started.
    bool start(const std::vector<std::string>& args, const fs::path& folder, const std::string& logFile) {
        kill();
        // One socket pair serves as the child's input and output: a write
        // to a child that has ended fails instead of raising SIGPIPE.
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string dir = folder.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(sv[1], 0);
            ::dup2(sv[1], 1);
            int err = logFile.empty() ? -1 : ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err < 0) err = ::open("/dev/null", O_WRONLY);
            if (err >= 0) ::dup2(err, 2);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(sv[1]);
        if (pid_ < 0) {
            ::close(sv[0]);
            return false;
        }
        fd_ = sv[0];
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        pending_.clear();
        exited_ = false;
        status_ = -1;
        return true;
    }

    bool running() const { return pid_ > 0 && !exited_; }
    bool exited() const { return exited_; }
    // The child's exit status; -1 when killed or not ended.
    int status() const { return status_; }

    // Moves bytes between the port and the child for up to `budgetMs`,
    // handing each block to `watch` (true: from the port, false: to it).
    // Returns once the child has ended and its last output reached the port.
    template <class Watch>
    void pump(int port, int budgetMs, Watch&& watch) {
        if (pid_ <= 0 || exited_) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        char buf[4096];
        for (;;) {
            bool moved = false;
            // child -> port
            for (;;) {
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n <= 0) break;
                watch(false, buf, static_cast<size_t>(n));
                PtlWrite(port, buf, static_cast<int32_t>(n));
                moved = true;
            }
            // port -> child
            if (pending_.empty()) {
                const int waiting = PtlStatus(port);
                if (waiting > 0) {
                    const int32_t n = PtlReadN(port, buf, std::min<int32_t>(waiting, sizeof buf));
                    if (n > 0) {
                        watch(true, buf, static_cast<size_t>(n));
                        pending_.assign(buf, buf + n);
                    }
                }
            }
            if (!pending_.empty() && fd_ >= 0) {
                const ssize_t w = ::send(fd_, pending_.data(), pending_.size(), MSG_NOSIGNAL);
                if (w > 0) {
                    pending_.erase(0, static_cast<size_t>(w));
                    moved = true;
                } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
                    pending_.clear();   // the child closed its input
                }
            }
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                // its last output still goes to the port
                for (;;) {
                    const ssize_t n = ::read(fd_, buf, sizeof buf);
                    if (n <= 0) break;
                    watch(false, buf, static_cast<size_t>(n));
                    PtlWrite(port, buf, static_cast<int32_t>(n));
                }
                exited_ = true;
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                pid_ = -1;
                closeFds();
                return;
            }
            if (std::chrono::steady_clock::now() >= until) return;
            if (!moved) {
                pollfd pf {fd_, POLLIN, 0};
                ::poll(&pf, 1, 5);
            }
        }
    }

    // Stops the child at once.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int st;
            ::waitpid(pid_, &st, 0);
            pid_ = -1;
            exited_ = true;
            status_ = -1;
        }
        closeFds();
    }

private:
    void closeFds() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    bool exited_ = false;
    int status_ = -1;
    std::string pending_;
};

// The cancel sequence of the XMODEM and ZMODEM protocols: eight CAN, then
// as many backspaces.
inline void sendCancel(int port) {
    static const char seq[] = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";
    PtlWrite(port, seq, 16);
}

}  // namespace zq::xfer
