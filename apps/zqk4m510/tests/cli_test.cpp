// zqk4m510's command line, run as a program: the data-directory options
// work without a display, and the program itself says that it needs one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/tests/fixture.hpp"
#include "platform/process.hpp"

namespace {

namespace fs = std::filesystem;
const fs::path kProgram = ZQ_BINARY_DIR "/bin/zqk4m510";

// The exit status, and standard output and error mixed in one text.
struct Outcome {
    int rc;
    std::string out;
};

// Runs the program through the shell with `dir` as its working directory, so relative arguments
// such as "data" land in the test's temporary folder.
Outcome run(const std::vector<std::string>& args, const fs::path& dir) {
    // Output through a file: the program writes to its standard streams.
    const fs::path out = dir / "out.txt";
    // After -c and its script, the shell takes the next word as $0 and the rest as $@. The program
    // must therefore come first, and the quotes keep arguments with spaces whole.
    std::vector<std::string> shArgs = {"-c", "\"$0\" \"$@\" > '" + out.string() + "' 2>&1", kProgram.string()};
    shArgs.insert(shArgs.end(), args.begin(), args.end());
    auto r = zq::platform::runProgram("/bin/sh", shArgs, dir, true);
    std::stringstream ss;
    ss << std::ifstream(out).rdbuf();
    return {r.exitCode, ss.str()};
}

TEST(Zqk4m510Cli, DataDirectoryOptionsWithoutADisplay) {
    zq::database::testing::TempDir t;
    // Nothing has been created yet, so the check fails on the directory itself.
    Outcome check = run({"--check-data-directory", "data"}, t.path());
    EXPECT_EQ(check.rc, 1);
    Outcome create = run({"--create-data-directory", "data"}, t.path());
    EXPECT_EQ(create.rc, 0) << create.out;
    EXPECT_TRUE(fs::exists(t.path() / "data" / "qdb010.dbf"));
    EXPECT_TRUE(fs::exists(t.path() / "data" / "version.xml"));
    EXPECT_EQ(run({"--check-data-directory", "data"}, t.path()).rc, 0);
    // One lost index file is enough to make the directory incomplete, and it must be named.
    fs::remove(t.path() / "data" / "vtx322.ntx");
    Outcome missing = run({"--check-data-directory", "data"}, t.path());
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.out.find("missing vtx322.ntx"), std::string::npos) << missing.out;
    // An option without its directory is a usage error, hence 2 and not 1.
    EXPECT_EQ(run({"--check-data-directory"}, t.path()).rc, 2);

    // All three go, because an offscreen Qt platform also counts as a display.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    // The directory exists by now, so only the display can be what is wanting.
    Outcome noDisplay = run({"data"}, t.path());
    EXPECT_EQ(noDisplay.rc, 1);
    EXPECT_NE(noDisplay.out.find("needs a display"), std::string::npos) << noDisplay.out;
}

}  // namespace
