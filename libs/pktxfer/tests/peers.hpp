// What the Kermit tests share: the libraries loaded from the build's bin
// folder, a socat pty pair, and a C-Kermit started with an argument list.
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "libs/pktxfer/pktxfer.h"
#include "libs/serlink/serlink.h"

namespace zq::kermit::test {

namespace fs = std::filesystem;
inline const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";

// Both libraries, loaded once per process as the programs load them.
struct Libs {
    void* ser = nullptr;
    void* pkt = nullptr;
    static Libs& get() {
        static Libs l = [] {
            Libs x;
            x.ser = ::dlopen((kBin / "serlink.so").c_str(), RTLD_NOW);
            x.pkt = ::dlopen((kBin / "pktxfer.so").c_str(), RTLD_NOW);
            return x;
        }();
        return l;
    }
    template <class F>
    F* fn(const char* name) const {
        void* p = ::dlsym(pkt, name);
        if (!p) p = ::dlsym(ser, name);
        return reinterpret_cast<F*>(p);
    }
};
#define KFN(name) (::zq::kermit::test::Libs::get().fn<decltype(::name)>(#name))

inline pid_t spawn(const std::vector<std::string>& args, const fs::path& out = {}) {
    // everything the child needs is made before the fork: a child of a
    // threaded process may only make async-signal-safe calls
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string outName = out.string();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();   // a peer that hangs up its own session must not reach the test
        if (!outName.empty()) {
            int fd = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for a child; kills it after `secs`. Its exit status, -1 when killed.
inline int reap(pid_t pid, int secs) {
    for (int i = 0; i < secs * 100; ++i) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    int st;
    ::waitpid(pid, &st, 0);
    return -1;
}

class PtyPair {
public:
    PtyPair(const fs::path& a, const fs::path& b) : a(a), b(b) {
        pid_ = spawn({"/usr/bin/socat", "pty,raw,echo=0,link=" + a.string(), "pty,raw,echo=0,link=" + b.string()});
        for (int i = 0; i < 300 && !(fs::exists(a) && fs::exists(b)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // socat may be ending by itself as the last side closes; one that does
    // not end on SIGTERM within two seconds is killed.
    ~PtyPair() {
        ::kill(pid_, SIGTERM);
        reap(pid_, 2);
    }
    fs::path a, b;

private:
    pid_t pid_ = -1;
};

// C-Kermit on a line with the given commands (comma separated, as on its
// command line), run without an init file.
inline pid_t ckermit(const fs::path& line, const std::string& commands, const fs::path& log) {
    const std::string all = "set line " + line.string() +
                            ", set speed 115200, set carrier-watch off, set flow none, set file names literal,"
                            " set file collision overwrite, " +
                            commands;
    return spawn({"/usr/bin/kermit", "-Y", "-C", all}, log);
}

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace zq::kermit::test
