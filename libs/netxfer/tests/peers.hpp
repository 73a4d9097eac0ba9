// Loopback peers for the transfer tests and the benchmark: a Python FTP or
// HTTPS server started with an argument list, whose first output line gives
// its ephemeral ports. The peer is stopped when the object goes.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zq::testpeers {

class Peer {
public:
    Peer(const std::string& script, const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        // the argument list is made before the fork: the child of a threaded
        // process may only make async-signal-safe calls
        std::vector<std::string> all = {"/usr/bin/python3", script};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        FILE* out = ::fdopen(fds[0], "r");
        char line[256] = {0};
        if (!out || !std::fgets(line, sizeof line, out)) {
            if (out) std::fclose(out);
            throw std::runtime_error("peer " + script + " did not start");
        }
        std::fclose(out);
        std::istringstream in(line);
        int p;
        while (in >> p) ports_.push_back(p);
    }
    ~Peer() {
        if (pid_ > 0) {
            // one that does not end on SIGTERM within five seconds is killed
            ::kill(pid_, SIGTERM);
            int st;
            for (int i = 0; i < 500; ++i) {
                if (::waitpid(pid_, &st, WNOHANG) == pid_) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &st, 0);
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int port(size_t i = 0) const { return ports_.at(i); }
    std::string host(size_t i = 0) const { return "127.0.0.1:" + std::to_string(port(i)); }

private:
    pid_t pid_ = -1;
    std::vector<int> ports_;
};

// One file of the test authorities of several peers (a trust file holds
// one file only).
inline void caBundle(const std::filesystem::path& out, const std::vector<std::filesystem::path>& authorities) {
    std::string all;
    for (const std::filesystem::path& p : authorities) {
        FILE* f = std::fopen(p.c_str(), "rb");
        if (!f) throw std::runtime_error("no authority " + p.string());
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
        std::fclose(f);
    }
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f || std::fwrite(all.data(), 1, all.size(), f) != all.size()) throw std::runtime_error("no bundle");
    std::fclose(f);
}

inline std::string peerScript(const char* name) {
    return (std::filesystem::path(ZQ_SOURCE_DIR) / "libs/netxfer/tests" / name).string();
}

}  // namespace zq::testpeers
