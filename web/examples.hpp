// The example data installer: example sets (command files, conversion
// definitions, settings and data) fetched from the maker's example site or
// picked from a local ZIP file.
//
// An example is installed into a folder of its own, never over the data
// directory: the archive is unpacked into a fresh folder (every entry must
// be a plain file name, else nothing is unpacked), its files move into the
// example's folder, and its command files are pointed at that folder. A
// command file that names a program to run (RUN=) is installed only after
// the user agrees. The program is then offered a restart on the example.
//
// On this platform the program group is a set of desktop entries
// (".desktop" files) in the user's applications folder.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::web {

namespace fs = std::filesystem;

struct Example {
    std::string title, description, remoteFile;
};
// The examples of "examples.xml" in `folder` (TITLE, DESCRIPTION and
// REMOTE_FILE, the n-th of each together; titles without CR and LF). A
// missing file gives none.
std::vector<Example> readExampleList(const fs::path& folder);

// The example's folder name: characters 13-18 of its remote file name;
// "" when that is not a plain name.
std::string exampleFolder(const std::string& remoteFile);

// Unpacks `zip` into `folder`, which must not exist yet or be empty.
// Every entry must be a plain file name ("../x", "a/b", "C:x", "\x" refuse
// the archive, and nothing is written). "" when done, else why not.
std::string unpackPlain(const fs::path& zip, const fs::path& folder);

// Settings and hand-over of the installer.
struct ExampleOptions {
    std::string site;                   // the example site, "host[:port]" (HTTPS)
    std::string examplesPage;           // the examples web page
    fs::path programDir;                // where the program "zqk4m510" is
    std::string programName = "zqk4m510";
    fs::path applications;              // the folder of desktop entries
    std::function<void(const std::string&)> debug;
    // Restarts the program on a folder (start it, close the main window).
    std::function<void(const fs::path& program, const fs::path& folder)> restart;
    std::function<void(const std::string&)> openPage;   // the examples page in a browser
};

// Clear: asks, then deletes the archive and every configuration file of the
// session's current folder ("*.cmd", "*.bcu", "*.fcu", "*.ncu", "*.acu",
// "*.cfg", "*.log", "*.ini", "*.tcf"). True when they were deleted.
bool clearExamples(platform::Session& s, const std::string& title, const fs::path& archive);

// Installs an unpacked example from `unpacked` into `target`: files with
// names longer than two characters move there (replacing files of the same
// name); ".cmd" files are rewritten trimmed and upper-cased with PATH= and
// DIRECTORY= naming `target`. A command file with RUN= asks first; No
// installs nothing. "" when done, else why not.
std::string installUnpacked(platform::Session& s, const fs::path& unpacked, const fs::path& target);

// Writes the desktop entries of an example: the program started on the
// example folder, titled with the example's name, and its documentation.
bool createProgramGroup(const ExampleOptions& o, const std::string& name, const fs::path& folder);

// Downloads and installs the selected example; the result text
// ("Complete" or "Download Example Error" and the like).
std::string installExample(platform::Session& s, const ExampleOptions& o, const fs::path& libraryFolder,
                           const Example& e);

// Downloads `remote` from the example site over verified HTTPS to `local`.
bool downloadExampleFile(platform::Session& s, const fs::path& libraryFolder, const std::string& site,
                         const std::string& remote, const fs::path& local);

}  // namespace zq::web
