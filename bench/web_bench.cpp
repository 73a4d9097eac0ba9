// Web server benchmark, with ab (apache2-utils) as the client:
//  1. 70 slow clients (each sends a byte of a request every 2 s, and comes
//     back when let go) against the server's 64 client slots; meanwhile ab
//     asks for the log-on page one request at a time. Target: the longest
//     of ab's requests within 50 ms, as ab measures it with no slow
//     clients at all in the same run (the peer) for comparison.
//  2. Throughput (requests/s, ab -c 8) of the same page with the log on
//     against the log off, alternated three times, best of each. Target:
//     on >= 80% of off.
//   web_bench [requests]    (default 5000 for the throughput rounds)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "web/server.hpp"
#include "bench/verdict.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using namespace zq::bench;
namespace {

const char* kAb = "/usr/bin/ab";

// Runs ab with `args` and gives its output ("" when it did not run).
std::string runAb(const std::vector<std::string>& args, const fs::path& dir) {
    const fs::path out = dir / "ab.out";
    std::vector<std::string> argv{kAb};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    const int e = posix_spawn(&pid, kAb, &fa, nullptr, a.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) return {};
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return zq::platform::readFile(out);
}

// A number from ab's output: the first one after `label`; -1 when missing.
double abValue(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    return std::atof(text.c_str() + at + label.size());
}

struct Server {
    std::unique_ptr<zq::web::ZQWebServer> server;
    std::atomic<bool> stop{false};
    std::thread worker;
    Server(zq::platform::Session& s, const fs::path& www, bool logging) {
        server = std::make_unique<zq::web::ZQWebServer>(s, 0, www, "index.htm", logging ? "web.log" : "");
        server->lDebug = logging;
        if (!server->Activate()) throw std::runtime_error(server->lastError());
        worker = std::thread([this] { server->serve(stop); });
    }
    ~Server() {
        stop = true;
        worker.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()) + "/login"; }
};

// One slow client: a request a byte every 2 s, never finished; connects
// again when the server lets it go.
void slowClient(int port, const std::atomic<bool>& stop) {
    const std::string request = "GET /login HTTP/1.0\r\nX-Slow: " + std::string(4000, 'x');
    while (!stop) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            std::this_thread::sleep_for(100ms);
            continue;
        }
        for (size_t i = 0; i < request.size() && !stop; ++i) {
            if (::send(fd, &request[i], 1, MSG_NOSIGNAL) != 1) break;
            for (int k = 0; k < 20 && !stop; ++k) std::this_thread::sleep_for(100ms);
            char c;
            if (::recv(fd, &c, 1, MSG_DONTWAIT) >= 0) break;   // answered (408) or closed
        }
        ::close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int requests = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (!fs::exists(kAb)) {
        std::printf("ab (apache2-utils) is missing: scripts/setup.sh installs it; nothing measured\n");
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("web_bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "www");
    zq::platform::Session s(dir, dir);
    int rc = 0;

    // 1. Slow clients.
    {
        Server srv(s, dir / "www", false);
        const std::vector<std::string> args{"-q", "-r", "-s", "30", "-n", "300", "-c", "1", srv.url()};
        const std::string alone = runAb(args, dir);
        std::atomic<bool> stop{false};
        std::vector<std::thread> slow;
        for (int i = 0; i < 70; ++i) slow.emplace_back(slowClient, srv.server->port(), std::cref(stop));
        std::this_thread::sleep_for(5s);   // every slot taken, six waiting
        const int held = srv.server->Sockets();
        const std::string loaded = runAb(args, dir);
        stop = true;
        for (std::thread& t : slow) t.join();
        const double peer = abValue(alone, "100% "), worst = abValue(loaded, "100% ");
        const double failed = abValue(loaded, "Failed requests:");
        if (peer < 0 || worst < 0) {
            std::printf("slow clients: ab did not run\n");
            rc = 1;
        } else {
            const bool met = worst <= 50 && failed == 0;
            std::printf("slow clients: target longest answer <= 50 ms under 70 slow clients (%d slots held); "
                        "longest %.0f ms (peer, no slow clients: %.0f ms), failed %.0f; limit ratio %.2f: %s\n",
                        held, worst, peer, failed, worst / 50.0, met ? "met" : "NOT met");
            if (!met) rc = 1;
        }
        verdict("web server's longest answer under 70 slow clients", peer < 0 || worst < 0 ? "ab did not run" : figure(worst, "ms"),
                "limit 50 ms (the same page with no slow clients: " + (peer < 0 ? std::string("ab did not run") : figure(peer, "ms")) +
                    (failed > 0 ? "; requests failed" : "") + ")",
                worst / 50.0, Cmp::AtMost, 1.0, peer >= 0 && worst >= 0 && failed == 0);
    }

    // 2. Logging on against off.
    {
        double best[2] = {0, 0};
        for (int round = 0; round < 3; ++round)
            for (int logging = 0; logging < 2; ++logging) {
                Server srv(s, dir / "www", logging == 1);
                const std::string out = runAb({"-q", "-r", "-s", "30", "-n", std::to_string(requests), "-c", "8",
                                               srv.url()},
                                              dir);
                best[logging] = std::max(best[logging], abValue(out, "Requests per second:"));
            }
        std::error_code ec;
        const auto logSize = fs::file_size(dir / "web.log", ec);
        if (best[0] <= 0 || best[1] <= 0) {
            std::printf("logging: ab did not run\n");
            rc = 1;
        } else {
            const double ratio = best[1] / best[0];
            std::printf("logging: target >= 80%% of the rate with the log off; on %.0f req/s, off (peer) %.0f req/s, "
                        "log %.1f MB; ratio %.2f: %s\n",
                        best[1], best[0], static_cast<double>(logSize) / 1e6, ratio, ratio >= 0.8 ? "met" : "NOT met");
            if (ratio < 0.8) rc = 1;
        }
        verdict("web server's rate with the log on", best[1] > 0 ? figure(best[1], "req/s") : "ab did not run",
                "the same with the log off (" + (best[0] > 0 ? figure(best[0], "req/s") : std::string("ab did not run")) + ")",
                best[0] > 0 ? best[1] / best[0] : 0, Cmp::AtLeast, 0.8, best[0] > 0 && best[1] > 0);
    }
    fs::remove_all(dir);
    return rc;
}
