// The transmission script of a compile and its template lines.
//
// The template is a stored text of qdb360 under a 17-character script key
// (carrier id + 8 blanks + "I", or a contract's owner id + carrier id + "I",
// or a clearing service's id + "I0000000I"): one row per line, keyed by the
// script key and the line number right-aligned in four characters, ended by
// a row numbered "9999".
//
// Expansion fills in one variable per line: $#TIME(), $#DATE(), $LOGON,
// $PASSWORD, $QUE, $SENDFILE, $RECEIVEFILE, $INSID, $SUBID, $PHONENUMBER,
// $EMAIL and $URL, each value in double quotes. The expanded script holds
// the logon and password, so it is written into a folder of its own
// (ScriptFolder: private to the run, readable by its owner only, removed
// with the script once the transmission is over), and a value that holds a
// quote, a line break or another control character is refused (the script
// is not written): no value can add a line to the script or end its quotes.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"
#include "shell/script_line.hpp"
#include "x12out/family.hpp"

namespace zq::x12out {

using shell::ScriptValues;

// The folder of one expanded script: made inside the session's scratch
// folder with mode 0700 on construction, removed with what it holds on
// destruction, so that another user of the data directory, or another run
// of the same user, never reads or replaces the script.
//
//     ScriptFolder folder(s);
//     fs::path script = CTLD21300H(s, key, folder.file("I0000123.txt"), ...);
//     comm(..., script.string());      // waits for the communications program
//     // the script goes with `folder`
class ScriptFolder {
public:
    explicit ScriptFolder(platform::Session& s);   // throws platform::Error when it cannot be made
    ~ScriptFolder();
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // A plain file name inside the folder.
    std::filesystem::path file(std::string_view name) const { return path_ / std::string(name); }

private:
    std::filesystem::path path_;
};

// The expanded lines of a template. On a refused value returns false and
// names the variable in `error` (never the value).
bool expandScript(const std::vector<std::string>& lines, const ScriptValues& values,
                  std::vector<std::string>& out, std::string& error);

// The script key of a compile; `transaction` is the transaction
// configuration row that gives a contract its own script ("AB", "AE").
std::string scriptKey(platform::Session& s, std::string_view institution, std::string_view provider,
                      std::string_view carrier, std::string_view clearing, std::string_view transaction = "AB");
// The script key of a family's compile: by its transaction configuration
// row, or always the carrier's (clearing service's) own.
std::string scriptKey(platform::Session& s, const Family& family, std::string_view institution,
                      std::string_view provider, std::string_view carrier, std::string_view clearing);

// The template lines of a script key in key order (the end row included).
std::vector<std::string> scriptTemplate(platform::Session& s, std::string_view key);

// CTLD21300H: expands the template of `key` into `scriptFile` (created with
// mode 0600). Returns the script path; empty with `error` set when a value
// was refused or the file could not be written. `family` decides $SUBID.
std::filesystem::path CTLD21300H(platform::Session& s, std::string_view key, const std::filesystem::path& scriptFile,
                                 std::string_view institution, std::string_view provider, std::string_view batch,
                                 std::string_view carrier, const std::filesystem::path& sendFile,
                                 const std::filesystem::path& receiveFile, const std::filesystem::path& workCopy,
                                 std::string_view clearing, std::string& error,
                                 std::string_view transaction = "AB", const Family& family = claimFamily());

// CTLD21300E: erases the scratch files "xxx" and "inotes.tmp".
void CTLD21300E(platform::Session& s);

// UPD21304: stores `lines` as the text of `key` (line n under key + n
// right-aligned in 4; rows after the last line removed; the end row kept).
// False when a row could not be locked or appended.
bool UPD21304(platform::Session& s, std::string_view key, const std::vector<std::string>& lines);

// The translator-only members (835, 270, 271, 276, 277) store and clean up
// after their Transmission Script Editors as the 837 does.
inline bool UPD43904(platform::Session& s, std::string_view key, const std::vector<std::string>& lines) {
    return UPD21304(s, key, lines);
}
inline bool UPD42504(platform::Session& s, std::string_view key, const std::vector<std::string>& lines) {
    return UPD21304(s, key, lines);
}
inline bool UPD42604(platform::Session& s, std::string_view key, const std::vector<std::string>& lines) {
    return UPD21304(s, key, lines);
}
inline bool UPD43704(platform::Session& s, std::string_view key, const std::vector<std::string>& lines) {
    return UPD21304(s, key, lines);
}
inline bool UPD43804(platform::Session& s, std::string_view key, const std::vector<std::string>& lines) {
    return UPD21304(s, key, lines);
}
inline void CU43904(platform::Session& s) { CTLD21300E(s); }
inline void CU42504(platform::Session& s) { CTLD21300E(s); }
inline void CU42604(platform::Session& s) { CTLD21300E(s); }
inline void CU43704(platform::Session& s) { CTLD21300E(s); }
inline void CU43804(platform::Session& s) { CTLD21300E(s); }


}  // namespace zq::x12out
