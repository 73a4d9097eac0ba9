// The system type of a database and the list of databases.
//
// A database is a solo-provider system (type 1, base record "P0000001" in
// qdb010) or a group or institution system (type 2, "I0000001" in qdb260);
// the first start on an empty database asks and creates the base records.
// The databases the program knows are the rows of vtx050 in the base
// directory: a name and a subdirectory of the base directory ("\DATA2").
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; class Table; }

namespace zq::shell {

// CTLD21700: the system type of the database in the current directory:
// 2 when qdb260 holds "I0000001", else 1 when qdb010 holds "P0000001";
// otherwise the dialog "Select System Type" asks ("Exit" 0, "Solo Provider
// Based System" 1, "Group/Institution Based System" 2) and creates the base
// records; closing it without a button returns `current`.
int CTLD21700(platform::Session& s, int current);
// The base records of a new system.
void PROV21700(platform::Session& s, std::string_view providerId);
void INST21700(platform::Session& s, std::string_view institutionId);

// CTLD25600: "Database Selection" over vtx050 of the current directory.
// Returns `result` with element 1 the chosen subdirectory and element 2 the
// chosen name (trailing blanks removed) after "Select"; as given after
// "Exit" (or after "Edit", which opens the editor and closes the list).
std::vector<std::string> CTLD25600(platform::Session& s, std::vector<std::string> result);
// CTLD25601: "Database Configuration Editor" on the current row of `list`
// (vtx050); nothing for mode "N" or when no row is current.
void CTLD25601(platform::Session& s, platform::Table& list, std::string_view mode = "E");
// UPDA25601: stores name and subdirectory in the current row under its lock
// when the subdirectory begins with "\"; otherwise warns and stores
// nothing. False when nothing was stored.
bool UPDA25601(platform::Session& s, platform::Table& list, std::string_view name, std::string_view subdirectory);
// DEL25601: removes the current row after asking. False when it stayed.
bool DEL25601(platform::Session& s, platform::Table& list);

// CTLD21700A: a diagnostic "Alert" with the number of entries of the current
// directory and the position and name of each folder among them.
void CTLD21700A(platform::Session& s);
// CS21700: does nothing.
template <class... A> void CS21700(A&&...) {}

}  // namespace zq::shell
