// The start-up file check: the data-directory password, version.xml and the
// presence of every table and index, with the offer to reconstruct.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include "database/maintenance.hpp"
#include "database/password.hpp"
#include "database/version.hpp"
#include "platform/session.hpp"

namespace zq::database {

enum class CheckResult {
    Ready,           // nothing needed doing
    Reconstructed,   // a reconstruct was needed, confirmed and done
    Declined,        // a reconstruct was needed and declined: end the program
    NewerData,       // version.xml names a newer version: end the program
    PasswordFailed,  // the password gate said no: end the program
    Failed,          // the reconstruct ran but could not finish (see the messages)
};

struct CheckOptions {
    Progress progress;          // status text and meter of the "File Sensor" dialog
    PasswordDialogs password;   // the password dialogs, when the program has a display
    bool unattendedAnswer = false;  // the reconstruct question's answer where nobody is asked
};

// What the file check looks at, without asking anything.
struct CheckFindings {
    bool versionDiffers = false;   // version.xml missing or naming another version
    bool newerData = false;        // ... naming a newer version than this program's
    std::string dataVersion;       // the version named
    std::vector<std::string> missing;   // "qdb040.dbf", "qdb042.ntx", "qdb040.dbf (unreadable: ...)"
    bool needed() const { return versionDiffers || !missing.empty(); }
};
// The version test (skipped for a network base directory, "\\...") and the
// look at every checked table and index file of `dataDir`, stopping at the
// first table that is missing or whose index is missing.
CheckFindings inspectDataDirectory(platform::Session& s, const std::filesystem::path& dataDir,
                                   std::string_view baseDir, const Progress& progress,
                                   std::string_view version = kProgramVersion);

// The file check (both steps of the "File Sensor" dialog). Returns what
// happened; the caller ends the program on Declined, NewerData and
// PasswordFailed. Works in `dataDir` and leaves the session's current
// directory as it found it.
CheckResult CTLD16700(platform::Session& s, std::string_view programCode, std::string_view sysini,
                      const std::filesystem::path& dataDir, std::string_view baseDir,
                      const CheckOptions& options = {});
// The check itself, without the password gate.
CheckResult CTLD167AB(platform::Session& s, std::string_view programCode, std::string_view version,
                      std::string_view sysini, const std::filesystem::path& dataDir,
                      std::string_view baseDir, const CheckOptions& options = {});
// 1 when version.xml asks for a reconstruct (missing or another version), else 0.
int CTLD16700C(std::string_view programCode, std::string_view baseDir, std::string_view version,
               const std::filesystem::path& dataDir);
// The value of a tag in tagged text.
std::string CTLD16700D(std::string_view text, std::string_view tag);
// An empty entry.
void CTLD167AA();

// The console's reconstruct: restructure of both databases, then the
// console reindex, without dialogs.
bool CTL11500(platform::Session& s, std::string_view sysini);
// "Begin Reconstruction" of the "Reconstruct Files" dialog: the confirmed
// restructure and reindex.
bool CTLD11500(platform::Session& s, std::string_view sysini, const Progress& progress = {});

// Creates (or brings up to date) the data directory `dataDir`: the folder,
// all 120 tables with their indexes and version.xml, without asking. The
// command-line way of both programs to set up a data directory. False (with
// the reasons in the session's messages) when it could not be completed or
// the directory belongs to a newer version.
bool createDataDirectory(platform::Session& s, const std::filesystem::path& dataDir,
                         std::string_view programCode, std::string_view sysini);

}  // namespace zq::database
