// The far end of a pty pair for the XMODEM and ZMODEM tests: an lrzsz
// program whose input and output are a socket that a relay thread copies to
// and from the far line. (Run straight on the line, an lrzsz receiver
// flushes the line as it exits and may take its own last acknowledgement
// with it before socat has passed it on.)
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace zq::xfer::test {

class FarProgram {
public:
    // Starts `args` in `cwd` on the open far line `line` (a file descriptor
    // the caller keeps open).
    FarProgram(int line, const std::filesystem::path& cwd, const std::vector<std::string>& args) : line_(line) {
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(sv[1], 0);
            ::dup2(sv[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            if (::chdir(cwd.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(sv[1]);
        sock_ = sv[0];
        relay_ = std::thread([this] { loop(); });
    }
    ~FarProgram() { wait(1); }

    // The exit status once the program ended, -1 when it had to be killed
    // after `secs`.
    int wait(int secs) {
        if (pid_ <= 0) return status_;
        int st = 0;
        bool ended = false;
        for (int i = 0; i < secs * 100 && !ended; ++i) {
            if (::waitpid(pid_, &st, WNOHANG) == pid_) ended = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
        }
        pid_ = -1;
        stop_ = true;
        if (relay_.joinable()) relay_.join();
        ::close(sock_);
        status_ = ended && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return status_;
    }

private:
    void loop() {
        char b[4096];
        bool outOpen = true;
        while (!stop_) {
            pollfd p[2] = {{outOpen ? sock_ : -1, POLLIN, 0}, {line_, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            if (p[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(sock_, b, sizeof b);
                for (ssize_t done = 0; n > 0 && done < n;) {
                    const ssize_t w = ::write(line_, b + done, static_cast<size_t>(n - done));
                    if (w > 0) done += w;
                    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (n <= 0) outOpen = false;   // the program has ended
            }
            if ((p[1].revents & POLLIN) && outOpen) {
                const ssize_t n = ::read(line_, b, sizeof b);
                if (n > 0) (void)!::send(sock_, b, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
        }
    }
    int line_;
    pid_t pid_ = -1;
    int sock_ = -1;
    int status_ = -1;
    std::atomic<bool> stop_ {false};
    std::thread relay_;
};

}  // namespace zq::xfer::test
