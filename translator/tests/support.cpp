/*
 * Gives a test its own copy of a data directory that is built once per process, and opens a
 * session on that copy. The build happens on first need, so a fixture asked for an empty folder
 * does not trigger it. The folder is filled before the session is created on it.
 */
#include "translator/tests/support.hpp"

#include <mutex>

#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "shell/zqini.hpp"
#include "translator/dispatcher.hpp"

namespace zq::translator::testing {

namespace {

// One data directory made per test program; every test copies it.
const fs::path& templateDirectory() {
    static database::testing::TempDir dir;
    static std::once_flag once;
    // If the lambda throws, the flag stays unset and the next caller runs the build again.
    std::call_once(once, [] {
        platform::Session s(dir.path(), dir.path());
        const fs::path data = dir.path() / "data";
        if (!database::createDataDirectory(s, data, "ZQK4M520",
                                           shell::SettingsStrings::defaults().isysini))
            throw std::runtime_error("the test data directory cannot be made");
    });
    static const fs::path data = dir.path() / "data";
    return data;
}

}  // namespace

DataDirectory::DataDirectory(bool tables) {
    // Copying a directory this way puts its contents straight into dir_, with no "data" level
    // between.
    if (tables) fs::copy(templateDirectory(), dir_.path(), fs::copy_options::recursive);
    session_ = std::make_unique<platform::Session>(dir_.path(), dir_.path());
    setTranslatorSwitches(*session_);
}

void DataDirectory::write(const std::string& name, const std::string& text) const {
    platform::writeFileAtomic(file(name), text);
}

std::string DataDirectory::read(const std::string& name) const {
    return platform::readFile(file(name));
}

void DataDirectory::addRow(const std::string& table,
                           std::initializer_list<std::pair<const char*, std::string>> values) {
    database::testing::putRow(*session_, table, values);
}

}  // namespace zq::translator::testing
