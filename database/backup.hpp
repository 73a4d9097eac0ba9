// Database backups: numbered copies of the data directory's database in
// folders BAK00001, BAK00002 ... at a backup location, each with
// backup.xml, and the restore of the data directory from one of them. The
// copy and the restore are those of the archives (archive.hpp).
//
// Where the backups go: the system this was written for put them at the root
// of a drive chosen through a folder picker. Here the location is the folder
// the user chooses ("/" when none is chosen, the root of the only drive).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>
#include "database/archive.hpp"

namespace zq::database {

inline constexpr std::string_view kBackupListHeading = "Backup ID    Date     Time";

// The backups at `location`: BAK00001 ... up to the first number whose
// backup.xml does not exist.
int CTL43600O(const fs::path& location);                      // how many
std::vector<FolderEntry> CTL43600P(const fs::path& location);  // newest first
std::string nextBackupId(const fs::path& location);

// The location for a folder the picker chose ("" for none).
fs::path backupLocation(std::string_view chosen, const fs::path& dataDir);

// Copies the data directory's database into location/backupId and writes
// backup.xml (DATE, TIME, BACKUP ID). A folder that cannot be created ends
// the backup before anything is copied, with "ERROR : Backup Directory " +
// id + " Not Created".
ArchiveOutcome CTL43600M(platform::Session& s, const fs::path& dataDir, std::string_view backupId,
                         const fs::path& location, const Progress& progress = {});
// The confirmed backup: asks "Create Backup of database ..." (" WARNING:
// Backup Database?") naming the next backup folder, then backs up. Returns
// the backup id, empty when declined or failed.
std::string CTLD43600D(platform::Session& s, const fs::path& dataDir, const fs::path& location,
                       const Progress& progress = {});

// Restores the data directory from location/backupId and writes
// restored.xml (DATE, TIME, BACKUP ID) into the backup folder.
ArchiveOutcome CTL43600Q(platform::Session& s, const fs::path& dataDir, std::string_view backupId,
                         const fs::path& location, const Progress& progress = {});
// "Select" of "Select Backup to Restore": asks, then restores. False when
// declined or failed.
bool CTLD43600F(platform::Session& s, const fs::path& dataDir, std::string_view backupId,
                const fs::path& location, const Progress& progress = {});

}  // namespace zq::database
