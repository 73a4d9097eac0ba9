// The archive screens of the Utilities menu: "Database Archival" (archives,
// backups, restores, notes, the import of an older installation) and the
// "File Archival Sub System". The work is in archive.hpp, backup.hpp and
// filearchive.hpp; these functions show it.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/archive.hpp"
#include "database/backup.hpp"
#include "database/filearchive.hpp"
#include "platform/gui/kit.hpp"
#include "platform/session.hpp"

namespace zq::database::ui {

namespace fs = std::filesystem;

// What the archive screens need from the program.
struct ArchiveProgram {
    std::string programCode = "ZQK4M510";
    std::string baseDir;                  // the program directory
    std::string sysini;                   // the [SYSTEM] settings string
    // "Select" of the archive view: the program works on the archive folder
    // from now on (the main window's ZQ_ARCDB).
    std::function<void(const fs::path& archiveFolder)> selectArchive;
    fs::path driveRoot = "/";             // where older installations are looked for
};

// "Data Base Archive": the archives under "Archival ID    Date     Time"
// (browse id "Archives"), "Select" (the archive view of the highlighted
// archive), "Create New Archive", "Create Backup", "Restore from Backup",
// "Exit", and the import button of an older installation when one is
// present. Returns the data directory the program works on afterwards
// (the archive folder after "Select" in the view).
fs::path CTLD43600(platform::Session& s, const fs::path& dataDir, const ArchiveProgram& program);

// The confirmed archive with its dialogs: the questions, the folder picker
// for another source, the meter "Create Data Base Archive" and the notes
// editor. The new archive id, empty when none was made.
std::string CTLD43600A(platform::Session& s, const fs::path& dataDir, int mode,
                       const fs::path& source = {});
// The restore from an archive with its meter "Restore Data Base from Archive".
bool CTLD43600C(platform::Session& s, const fs::path& dataDir, const std::string& archiveId, int mode);
// "Create Backup": the folder picker "Select the Database Folder" chooses
// the location, the question, then the meter "Backup Database to ".
std::string CTLD43600D(platform::Session& s, const fs::path& dataDir);
// "Restore from Backup": the folder picker chooses the location, then
// "Select Backup to Restore" lists its backups (browse "Backups") with
// "Select" (asks, restores with the meter "Restore Data Base from Backup")
// and "Exit".
bool CTLD43600E(platform::Session& s, const fs::path& dataDir);
// The import of an older installation with the meter; closes nothing.
bool CTLD43600G(platform::Session& s, const fs::path& dataDir, const fs::path& olderFolder);

// The archive view ("Data Base Archive" with "Archive ID : " and
// "Created : "): the file check on the archive first, then the information
// text with "Exit", "Print", "Compare", "Select", "Restore" and "Notes".
// True when "Select" switched the program to the archive.
bool CTLD43601(platform::Session& s, const fs::path& dataDir, const FolderEntry& entry,
               const ArchiveProgram& program);
// "Select Data Base Archive": "Current" and the archives (browse
// "Archives"); the chosen id ("" for "Current"), nullopt for "Exit".
std::optional<std::string> CTLD43601A(platform::Session& s, const std::vector<FolderEntry>& list);
// "Archive Database Notes": the notes in a memo (id "Notes"); "Save" stores
// them and closes, "Continue" closes without saving.
void CTLD43601B(platform::Session& s, const std::string& archiveId);

// "File Achival Sub System": the file archive under "ID           Description "
// (browse "Files"), "Select" (the entry editor of the highlighted row),
// "Copy File into Archive" and "Exit". `viewer` opens an archived file in
// the X12 file viewer (nullptr: not available in this version).
using FileViewer = std::function<void(const fs::path& file)>;
void CTLD40900(platform::Session& s, const fs::path& dataDir, const FileViewer& viewer = {});
// "File Achival Entry Editor" of one entry: "File ID :", the description
// entry "File Name :", the size and path; "Save", "X12 Viewer", "Exit".
// Opens nothing for an id that is not on file.
void CTLD40901(platform::Session& s, const fs::path& dataDir, const std::string& fileId,
               const FileViewer& viewer = {});

}  // namespace zq::database::ui
