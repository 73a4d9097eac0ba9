// Test support: a fresh data directory (copied from one made once per test
// program), a session working in it with the translator's switches, a
// fixed clock, and small helpers to put rows and files in place.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "database/tests/fixture.hpp"
#include "platform/session.hpp"
#include "translator/run_text.hpp"
#include "translator/tests/run_command.hpp"

namespace zq::translator::testing {

namespace fs = std::filesystem;

class DataDirectory {
public:
    // `tables`: false gives an empty folder (no database).
    explicit DataDirectory(bool tables = true);
    const fs::path& path() const { return dir_.path(); }
    platform::Session& s() { return *session_; }
    fs::path file(const std::string& name) const { return path() / name; }
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const { return fs::exists(file(name)); }
    // Appends a row to a table of the schema: field name and text (numbers
    // as decimal text, dates as YYYYMMDD).
    void addRow(const std::string& table, std::initializer_list<std::pair<const char*, std::string>> values);

private:
    database::testing::TempDir dir_;
    std::unique_ptr<platform::Session> session_;
};

using database::testing::python;

}  // namespace zq::translator::testing
