// The administration program's editors of command files, scripts and
// report configurations, the CSV viewer and the log and data viewer (the
// definition editors are in conversion/ui, the DBF viewer in database/ui). Each editor shows the
// whole file in one entry and writes it back whole on "Save"; a file that
// cannot be written says so and the editor stays open with its text.
// "Note Pad" opens the file in the first of `textEditors` that exists (else
// the desktop's handler), the file as one argument, never through a shell.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace zq::platform { class Session; }
namespace zq::conversion::odbc { class Connection; }

namespace zq::translator::ui {

using TextEditors = std::vector<std::string>;   // as conversion::ui::TextEditors

// CTLD30000: kind 1 command file, 2 communications script, 3 report
// configuration of `dataDir`; an empty `name` asks with CTLD30001.
void CTLD30000(platform::Session& s, const std::string& dataDir, int kind, std::string name,
               const TextEditors& editors);
// CTLD30001: the selection dialog; the chosen name or "".
std::string CTLD30001(platform::Session& s, const std::string& name, const std::string& dataDir, int kind);
// CTLD30001A: creates the file with its header; its name or "".
std::string CTLD30001A(platform::Session& s, const std::string& name, const std::string& dataDir, int kind);

// CTLD45900: the plain editor of the same files ("Save" and "Exit" only);
// `kind` is the caller's editor-kind setting, an empty `name` asks with
// CTLD45901. CTLD45901 and CTLD45901A are CTLD30001 and CTLD30001A.
void CTLD45900(platform::Session& s, const std::string& dataDir, int kind, std::string name = {});
std::string CTLD45901(platform::Session& s, const std::string& name, const std::string& dataDir, int kind);
std::string CTLD45901A(platform::Session& s, const std::string& name, const std::string& dataDir, int kind);

// CTLD48200: "View CSV File" on `file`, or one chosen.
void CTLD48200(platform::Session& s, const std::string& startFolder, const std::string& file);

// CTLD33500: the log and data viewer of a mode (1-10).
void CTLD33500(platform::Session& s, int mode, const TextEditors& editors);
// CTLD33501: "Enter File Name"; the entry or "".
std::string CTLD33501(platform::Session& s, const std::string& name);

// CTL33500M: prints `lines` on the current printer as the job " ODBC View ",
// 60 lines a page. "" when printed; "ERROR PLEN=0" (after "Windows Printer
// Device OS Error") when the printer reports no page height, "ERROR PRINT"
// when the job fails.
std::string CTL33500M(platform::Session& s, const std::vector<std::string>& lines);

// CTL33500N: copies `table` (one of the connection's own tables) with its
// rows into a new local table "testdata" of the current directory: the same
// field names (as far as a table field can carry them: upper case, letters,
// digits and "_", at most 10 characters, made unique), types and lengths
// (character fields at most 254). The old testdata is replaced only when the
// copy is complete. Values cut, rounded or refused by their fields are
// counted and reported. False after a message when it fails.
bool CTL33500N(platform::Session& s, conversion::odbc::Connection& conn, const std::string& table);

}  // namespace zq::translator::ui
