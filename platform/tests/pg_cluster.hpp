// A PostgreSQL 15 server of a test's own: a cluster in a folder of the test
// on a free loopback port, with its own socket folder, stopped when the
// object goes. When the tests run as root the server's programs run as the
// "postgres" user (initdb refuses root). The user "zq" connects without a
// password (trust on the loopback only).
//
//     PgCluster pg(dir / "pg");
//     if (!pg.available()) GTEST_SKIP() << pg.why();
//     ASSERT_TRUE(pg.start());
//     pg.writeDsn(dir, "ZqPg");                  // the data source, registered (odbc_sources.hpp)
//     EXPECT_EQ(pg.query("SELECT 1"), "1\n");
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/tests/odbc_sources.hpp"

namespace zq::platform::test {

class PgCluster {
public:
    explicit PgCluster(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~PgCluster() {
        if (started_) run(bin_ / "pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"});
    }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    static constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";

    bool available() const {
        return std::filesystem::exists(bin_ / "initdb") && std::filesystem::exists(kDriver) &&
               (::geteuid() != 0 || ::getpwnam("postgres"));
    }
    std::string why() const { return "PostgreSQL 15 and its ODBC driver are installed by scripts/setup.sh"; }

    bool start() {
        std::filesystem::create_directories(folder_);
        if (::geteuid() == 0) {
            struct passwd* pw = ::getpwnam("postgres");
            if (!pw || ::chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) return false;
        }
        if (run(bin_ / "initdb", {"-D", data(), "-A", "trust", "-U", "zq", "--no-sync", "-E", "UTF8", "--locale=C"}) != 0)
            return false;
        port_ = freePort();
        if (port_ == 0) return false;
        {
            std::ofstream conf(std::filesystem::path(data()) / "postgresql.conf", std::ios::app);
            conf << "\nport = " << port_ << "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '"
                 << folder_.string() << "'\nfsync = off\n";
        }
        started_ = run(bin_ / "pg_ctl", {"-D", data(), "-l", (folder_ / "server.log").string(), "-w", "start"}) == 0;
        return started_;
    }
    int port() const { return port_; }

    // The data source `dsn` on this server (the driver named by its path),
    // registered with the process's driver manager (odbc_sources.hpp).
    void writeDsn(const std::filesystem::path&, const std::string& dsn) const {
        registerOdbcSource(dsn, std::string("Driver=") + kDriver + "\nServername=127.0.0.1\nPort=" +
                                    std::to_string(port_) + "\nDatabase=postgres\nUsername=zq\n");
    }

    // psql's unaligned answer to `sql` ("" and `ok` false when it failed).
    std::string query(const std::string& sql, bool* ok = nullptr) {
        const std::filesystem::path out = folder_ / "answer.txt";
        std::error_code ec;
        std::filesystem::remove(out, ec);
        const int rc = run(bin_ / "psql", {"-h", "127.0.0.1", "-p", std::to_string(port_), "-U", "zq", "-d", "postgres",
                                           "-At", "-v", "ON_ERROR_STOP=1", "-o", out.string(), "-c", sql});
        if (ok) *ok = rc == 0;
        return std::filesystem::exists(out) ? readFile(out) : std::string();
    }

private:
    std::string data() const { return (folder_ / "data").string(); }
    int run(const std::filesystem::path& program, std::vector<std::string> args) const {
        if (::geteuid() != 0) return runProgram(program, args, folder_, true).exitCode;
        args.insert(args.begin(), {"-u", "postgres", "--", program.string()});
        return runProgram("/usr/sbin/runuser", args, folder_, true).exitCode;
    }
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int p = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            p = ntohs(a.sin_port);
        ::close(fd);
        return p;
    }

    std::filesystem::path bin_ = "/usr/lib/postgresql/15/bin", folder_;
    int port_ = 0;
    bool started_ = false;
};

}  // namespace zq::platform::test
