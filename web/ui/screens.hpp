// The web and online services' dialogs on the GUI kit: the information
// dialog with the update check, the latest-version dialog, the service
// account dialog and its profile editor, the example download dialog and
// the local example install, and the web server choice.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "web/examples.hpp"
#include "web/support.hpp"
#include "web/update.hpp"

namespace zq::platform { class Session; }

namespace zq::web {

namespace fs = std::filesystem;

// The information dialog: "Continue" closes, "Check for Updates" runs the
// check with mode 0. Gives the outcome of the last check (result -1 when none ran).
UpdateOutcome showInformation(platform::Session& s, const std::string& modelCode, const std::string& baseDir,
                              const std::string& dataDir, const std::string& x12Dir,
                              const fs::path& libraryFolder, const UpdateSettings& settings,
                              const UpdateHooks& hooks = {});

// The latest-version dialog: "Latest Product Information" with the version
// of `text` (the contents of every VERSION element, tag names without case)
// and the running version; "Continue" and "What's New Page" (which does
// nothing).
void latestVersion(platform::Session& s, const std::string& text, const std::string& version = kVersion);

// Local install: picks a ".zip", asks, unpacks into a new folder of its name
// beside it and creates the program group. The result text.
std::string installLocalExample(platform::Session& s, const ExampleOptions& o, const fs::path& folder);

// "Download Examples": the list, its description and the buttons.
void downloadExamples(platform::Session& s, const ExampleOptions& o, const fs::path& libraryFolder);

// ZQSUPPORT: the dialog. Returns the last status shown ("" when it did not open).
std::string ZQSUPPORT(platform::Session& s, const fs::path& baseDir, const fs::path& dataDir, int supportSwitch,
                      const std::string& folder, const std::string& programCode, const fs::path& libraryFolder,
                      const SupportSettings& st, const std::function<void(const std::string&)>& debug = {});

// The profile editor; true when saved.
bool profileEditor(platform::Session& s, const fs::path& baseDir, const SupportSettings& st);

// "Files to Send": the list of files for "Send Individual Files" ("Cancel"
// empties it, "Add" picks a file, "Remove" drops the current row, the last
// one is blanked instead, "Continue"); empty when cancelled.
std::vector<fs::path> filesToSend(platform::Session& s, const std::string& folder);

// The secure database copy dialog: reports whether "supporti.zqz" is
// present, asks what to do, takes the key ("Enter Encryption Key :") and
// ends with what was done. Returns that text.
std::string secureSupportFile(platform::Session& s, const fs::path& libraryFolder);

// The incident-report list: "There are " + count + " Open Incodent Reports
// for this Account ", the account lines and the list "IR" (rows of id + " "
// + text); "Select" gives "IR_INQUIRY" + the row's id, "" when closed.
struct IncidentRow {
    std::string id, text;
};
std::string incidentReports(platform::Session& s, const ServiceProfile& p, const std::vector<IncidentRow>& rows);
// The incident-entry dialog: the IR lines and the list "IR Entries"; "-"
// gives "UPLOADFILE" + the row's id; "Select", "Post" and "Exit" close ("").
std::string incidentEntry(platform::Session& s, const std::string& number, const std::string& description,
                          const std::string& folder, const std::string& serverData, const std::string& lock,
                          const std::vector<IncidentRow>& entries);

// "Select Web Server": "Localhost" (A), "Remain in Windows mode" (none),
// "Apache 2.0.53" (C) and "Apache 2.2.4" (B), each Apache choice shown only
// when its program exists (`apache20`, `apache22`). Returns the letter, ""
// for none.
std::string selectWebServer(platform::Session& s, const fs::path& apache22, const fs::path& apache20 = {});

}  // namespace zq::web
