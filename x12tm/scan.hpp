// The scan of a folder's X12 files into the transaction tables.
//
//   x12tm::FileList list;
//   x12tm::CTL44900D(s, list, folder);              // from qdbxt01; creates the tables
//   x12tm::CTL44900A(s, list, folder + "\\", "*.*"); // the folder's files
//   x12tm::ScanReport r = x12tm::CTL44900C(s, list, folder, "\\");
//
// Each X12 file is read and loaded once per scan and cut into its
// interchanges and sets in memory. One row is written per 997 set, per 837
// service line, per 835 service line and per 277 subscriber item; a claim
// or 997 set already on file with the same values is not written again, so
// a second scan of the same folder adds nothing, and a file under a new
// name is scanned again. 999 and other sets write nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/session.hpp"

namespace zq::x12tm {

// One file of the folder: name without folder, X12 flag (1 when the first
// three bytes read "ISA" in any case), date YYYYMMDD, time HH:MM:SS, size.
struct FileEntry {
    std::string name;
    int x12 = 0;
    std::string date, time;
    std::int64_t size = 0;
};
using FileList = std::vector<FileEntry>;

// The progress meter and status line of a scan; every member may be empty
// (the translator shows none).
struct ScanMeter {
    std::function<void(const std::string&)> status;
    std::function<void(const std::string& title, const std::string& text)> open;
    std::function<void(int percent)> move;
    std::function<void()> close;
};

// What a scan did: rows written per table, claims and sets skipped as
// already on file, and what went wrong (files that vanished or could not
// be read, files without segments, tables that would not open). Nothing
// that went wrong stops the scan.
struct ScanReport {
    long files = 0;          // qdbxt01 rows added
    long scanned = 0;        // X12 files loaded
    long acks = 0, lines837 = 0, lines835 = 0, items277 = 0;
    long duplicates = 0;     // claims and 997 sets already on file
    std::vector<std::string> problems;
    bool tablesOpen = true;  // false: qdbxt01 could not be opened, nothing scanned
    long rows() const { return acks + lines837 + lines835 + items277; }
};

// "*" and "?" wildcards, any case; "*.*" matches every name.
bool maskMatches(std::string_view mask, std::string_view name);

// CTL44900A: the list refilled from position 1 with an entry per file of
// the folder (ending in the separator) that matches the mask, in name
// order; a folder without files leaves the list as it was.
FileList& CTL44900A(platform::Session& s, FileList& list, const std::string& folder, const std::string& mask,
                    const ScanMeter& meter = {});
// CTL44900B: the entries with the X12 flag.
long CTL44900B(const FileList& list);
// CTLD44900A: the scan summary.
std::string CTLD44900A(const FileList& list);
// CTL44900C: scans the listed files of `folder` into the tables of the
// current directory.
ScanReport CTL44900C(platform::Session& s, const FileList& list, const std::string& folder,
                     const std::string& separator, const ScanMeter& meter = {});
// CTL44900D: the list refilled from qdbxt01 in file-name order; when
// qdbxt01.dbf is absent the five tables are created instead and the list
// is returned as given. False when the tables could not be created.
bool CTL44900D(platform::Session& s, FileList& list, std::string* why = nullptr);
// CTL44900E: the screen's status text ("" when qdbxt01.dbf is absent).
std::string CTL44900E(platform::Session& s, const FileList& list, const std::string& folder, int flag);

}  // namespace zq::x12tm
