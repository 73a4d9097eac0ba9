// The file archive: copies of outside files (X12 files, reports) kept in the
// data directory under numbered file ids, one row of qdb650 each: QDB65A
// the id "FA" + 6 digits, QDB65B the description. The copy is the id +
// ".arc" in the data directory.
//
//   std::string id = fileArchiveAppend(s, dataDir, "/in/claims.x12", "X12 837 Batch: ...");
//   if (id.empty()) { /* nothing archived */ }
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/session.hpp"

namespace zq::database {

namespace fs = std::filesystem;

// Copies `source` (a name as the system writes it, taken from the data
// directory when relative) into the file archive as a new entry with
// `description`. The id is "FA" + the number after the highest id on file,
// 6 digits. Returns the id; empty (nothing archived) when the name is two
// characters or less after trimming, the file does not exist or cannot be
// read, or qdb650 could not be locked.
std::string fileArchiveAppend(platform::Session& s, const fs::path& dataDir, std::string_view source,
                              std::string_view description);

// The copy of "Copy File into Archive": the entry is described by the
// file's name.
std::string CTL40900A(platform::Session& s, const fs::path& dataDir, std::string_view file);

// "Copy File into Archive": asks "Are you Sure?" ("Copy File to Archive"),
// then the file picker (title "Select file to copy into archive", mask
// "*.*"; it returns the chosen name or "" for none) and copies the file.
// "Y" when a file was archived, else "N".
using FilePicker = std::function<std::string(const std::string& title, const std::string& mask)>;
// `newId` (when given) receives the new file id.
std::string CTLD40900D(platform::Session& s, const fs::path& dataDir, const FilePicker& pickFile,
                       std::string* newId = nullptr);

// The list of "File Achival Sub System": file id + " " + description per
// row, in id order, under kFileArchiveHeading.
inline constexpr std::string_view kFileArchiveHeading = "ID           Description ";
std::vector<std::string> fileArchiveLines(platform::Session& s);

// What the entry editor shows for one entry.
struct FileArchiveEntry {
    std::string id;            // "File ID :"
    std::string description;   // "File Name :" (the entry)
    std::string sizeText;      // "File Size : 1234 Bytes"
    std::string pathText;      // "File Name :  " + the archived file's path
    fs::path file;             // the archived copy
    bool present = false;      // the archived copy exists
};
// nullopt when the id is not on file.
std::optional<FileArchiveEntry> fileArchiveEntry(platform::Session& s, const fs::path& dataDir,
                                                 std::string_view id);
// "Save" of the entry editor: the description under the row's record lock.
// False when the row is missing or its lock refused (the row stays as it was).
bool UPDA40901(platform::Session& s, std::string_view id, std::string_view description);

}  // namespace zq::database
