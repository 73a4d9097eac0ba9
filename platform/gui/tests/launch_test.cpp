// Launchers: the configured program when it exists, else xdg-open; the
// document or address arrives as one argument, whatever it holds.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gui/launch.hpp"

namespace zq::platform::gui {
namespace {

namespace fs = std::filesystem;

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "zqlaunch.XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        dir = t;
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        // Only our fake programs on the PATH (and what a shell script needs).
        setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    // A program that writes each argument it got on a line of its own file.
    fs::path fakeProgram(const std::string& name) {
        fs::path prog = dir / name;
        std::ofstream(prog) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (dir / (name + ".args")).string()
                            << ".tmp\"\nmv \"" << (dir / (name + ".args")).string() << ".tmp\" \""
                            << (dir / (name + ".args")).string() << "\"\n";
        ::chmod(prog.c_str(), 0755);
        return prog;
    }
    // The arguments the fake program was started with (it is not waited for).
    std::string argsOf(const std::string& name) {
        fs::path f = dir / (name + ".args");
        for (int i = 0; i < 1200 && !fs::exists(f); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(f);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir;
    std::string oldPath;
};

TEST_F(LaunchTest, ConfiguredProgramFirstWithTheDocumentAsOneArgument) {
    fs::path reader = fakeProgram("reader");
    fakeProgram("xdg-open");
    LaunchResult r = openDocument("claims; rm -rf $HOME.pdf", {"/no/such/acrord32", reader.string()});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.program, reader.string());
    EXPECT_EQ(argsOf("reader"), "claims; rm -rf $HOME.pdf\n");
}

TEST_F(LaunchTest, DefaultHandlerWhenNoProgramIsConfiguredOrFound) {
    fakeProgram("xdg-open");
    LaunchResult r = openAddress("https://example.com/a b?c=1&d=2", {"", "/no/such/firefox"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(argsOf("xdg-open"), "https://example.com/a b?c=1&d=2\n");

    fs::remove(dir / "xdg-open.args");
    ASSERT_TRUE(openDocument("-x.pdf").started);  // never taken for an option
    EXPECT_EQ(argsOf("xdg-open"), "./-x.pdf\n");
}

TEST_F(LaunchTest, RefusesWhatIsNotAnAddressAndReportsNoProgram) {
    fakeProgram("xdg-open");
    EXPECT_FALSE(openAddress("--help").started);
    EXPECT_FALSE(openAddress("example.com").started);
    fs::remove(dir / "xdg-open");
    setenv("PATH", dir.string().c_str(), 1);
    LaunchResult r = openDocument("claims.pdf");
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("no program"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace zq::platform::gui
