// The que of a carrier's received files and the file-archive append.
//
// The transmission script run writes the que file "que/<carrier>.que" in
// the data directory (tagged text: one STATUS element per received file and
// its LOCALFILENAME) and leaves each file in "que/<carrier>/". A
// LOCALFILENAME is a plain name inside that folder: a name with a path
// separator, a drive or "..", or an empty one, is refused (listed, never
// read, archived or erased).
//
//   QueList q = readQue(dataDir, "I0000001");     // q.state, q.rows
//   QueOutcome o = processQue(s, dataDir, q);      // archive, then erase what was archived
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::remit {

namespace fs = std::filesystem;

struct QueRow {
    std::string text;      // what the list shows
    std::string name;      // LOCALFILENAME as given
    fs::path file;         // the received file; empty when the name was refused
    bool x12 = false;      // the file begins with "ISA"
};

struct QueList {
    enum State { Ready, Missing, Empty } state = Missing;
    std::string carrier;
    fs::path queFile;
    std::vector<QueRow> rows;
};

// Reads the que file and names every received file (see the row texts of
// queRowText).
QueList readQue(const fs::path& dataDir, std::string_view carrier);

// The text of one received file: "Non X12 File"; "X12 File with n
// Interchange Control Headers."; "X12 File with n Transaction Set
// Headers."; or the set id + two blanks + (997) AK202, acknowledgement and
// error text, (864) the message title, else "Unknown X12 File".
std::string queRowText(const fs::path& file);

// The list line: the row number padded to five, a blank, the text.
std::string queLine(size_t number, const QueRow& row);

// CTLD41800H: copies `source` into the file archive as a new entry
// described by `description`; the new id, "" when nothing was archived
// (a name of two characters or less, a missing file, a refused lock). The
// row is added only together with its copy.
std::string CTLD41800H(platform::Session& s, const fs::path& dataDir, std::string_view source,
                       std::string_view description);

struct QueOutcome {
    std::vector<std::string> archived;   // new archive ids
    std::vector<std::string> kept;       // files left in the que (their copy failed), with the reason
    bool queFileErased = false;
};

// "Process Que": archives every row's file (description: the row's text)
// and erases the files whose copy is complete; the que file is erased only
// when no file had to be kept. Files already gone are passed over.
QueOutcome processQue(platform::Session& s, const fs::path& dataDir, const QueList& q);

// "Purge Que": erases every listed file and then the que file.
QueOutcome purgeQue(const QueList& q);

}  // namespace zq::remit
