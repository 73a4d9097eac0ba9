// The data sources a test process gives the ODBC driver manager. The driver
// manager keeps what it once read of its ini files for the life of the
// process, so a test that pointed it at a folder of its own would leave the
// next test of the same process looking there. Every test of a process
// registers its sources here instead: one process-wide pair of files, set
// as the driver manager's once, rewritten whole with every source
// registered so far.
//
//     registerOdbcDriver("SQLite3", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
//     registerOdbcSource("ZqClaims", "Driver=SQLite3\nDatabase=" + db.string() + "\n");
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "platform/paths.hpp"

namespace zq::platform::test {

struct OdbcSources {
    std::filesystem::path folder;
    std::map<std::string, std::string> drivers, sources;  // name -> lines of its section

    static OdbcSources& get() {
        static OdbcSources s;
        return s;
    }
    void write() const {
        std::string inst, ini;
        for (const auto& [name, lines] : drivers) inst += "[" + name + "]\n" + lines;
        for (const auto& [name, lines] : sources) ini += "[" + name + "]\n" + lines;
        platform::writeFileAtomic(folder / "odbcinst.ini", inst);
        platform::writeFileAtomic(folder / "odbc.ini", ini);
    }

private:
    OdbcSources() {
        std::string t = (std::filesystem::temp_directory_path() / "zq-odbc.XXXXXX").string();
        if (::mkdtemp(t.data())) folder = t;
        ::setenv("ODBCSYSINI", folder.c_str(), 1);
        ::setenv("ODBCINI", (folder / "odbc.ini").c_str(), 1);
    }
    ~OdbcSources() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

inline void registerOdbcDriver(const std::string& name, const std::string& library) {
    OdbcSources& s = OdbcSources::get();
    s.drivers[name] = "Driver=" + library + "\n";
    s.write();
}

// `lines`: the section's lines after its name, each ending with "\n".
inline void registerOdbcSource(const std::string& name, const std::string& lines) {
    OdbcSources& s = OdbcSources::get();
    s.sources[name] = lines;
    s.write();
}

}  // namespace zq::platform::test
