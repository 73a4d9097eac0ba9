// Where outside things are, the logon and the security switch.
//
// Three small tagged-text files: config.xml (DATADIR: the folder where X12
// files are put), clms.xml (the outside claims software whose X12 output the
// system takes over) and base.cfg (DATADIR: the base directory of the
// outside X12 parser, read at start for the "X12 Parser" button). Each ends
// with the DATE and TIME of writing and is written whole in one step.
//
// config.xml and clms.xml are in `folder` of `drive`: a letter ("C") or a
// letter and colon ("C:"); the drive means nothing on this platform, so the
// file is folder + "\config.xml" as the folder names it.
//
// The logon checks a user of vtx040 (in the folder of the user table): the
// stored password is a salted hash (never the password), see
// userPasswordHash(). No menu or call of the administration program opens
// these dialogs; they are here for the screens that will.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::shell {

struct Admin;

// ---- config.xml: the X12 file folder
std::string ZQGETDIR(platform::Session& s, std::string_view folder, std::string_view drive);
// Writes config.xml; warns "Specified Folder Does Not Exist" when `value`
// names no folder (the file is written all the same).
void ZQSAVEDIR(platform::Session& s, std::string_view folder, std::string_view value, std::string_view drive);
// "Set X12 File Folder": DATADIR (250), "Browse" (folder picker "X12 File
// Folder"), "Save", "Exit". True when saved.
bool ZQSETDIR(platform::Session& s, std::string_view folder, std::string_view drive);

// ---- base.cfg: the parser's base directory (its reader ZQGETBASEDIR is in admin.hpp)
void ZQSAVEBASEDIR(platform::Session& s, std::string_view value);
// "Set BASE Directory": DATADIR (250), "Browse" ("Base Directory"), "Save", "Exit".
bool ZQSETBASEDIR(platform::Session& s);

// ---- clms.xml: the claims software
// ZQGETCLMS element n: 1 EXECUTABLE, 2 STARTIN, 3 PARAMATER, 4 X12FILE, 5 NAME.
std::string ZQGETCLMS(platform::Session& s, std::string_view folder, std::string_view drive, int n);
// Writes clms.xml; warns "Specified Executable Program File Does Not Exist"
// for a program file that is not there; then asks "Changes require the
// restart of this program. Exit Now?" and closes the main window on Yes.
void ZQSAVECLMS(Admin& a, std::string_view drive, std::string_view folder, std::string_view program,
                std::string_view x12File, std::string_view startIn, std::string_view parameter,
                std::string_view name);
// "Claims Software Configuration ": the five entries with their "Browse"
// buttons, "Save", "Exit" and "Auto Detect System".
void ZQSETCLMS(Admin& a, std::string_view folder, std::string_view startFolder, std::string_view drive);

// The known claims-software packages, looked for on drive C in this order.
struct ClaimsPackage {
    std::string name, program, startIn, x12File;
};
const std::vector<ClaimsPackage>& knownClaimsPackages();
// ZQLISTCLMS: the packages whose program file exists (`root` stands for
// the drive's root folder).
std::vector<ClaimsPackage> ZQLISTCLMS(const std::filesystem::path& root);
// ZQDETECTCLMS: asks, lists the packages found ("None" when nothing was
// found) in "Claims Software Auto Detection Results ", and saves the chosen
// one after asking (ZQDISPLAYCLMS, ZQAPPLYCLMS).
void ZQDETECTCLMS(Admin& a, std::string_view folder, std::string_view drive,
                  const std::filesystem::path& root = "/");

// ---- users, logon, security switch

// The stored form of a user's password: "$A", 16 characters of salt and 14
// of an Argon2id hash (libsodium), 32 characters in all to fit VTX04H.
std::string userPasswordHash(std::string_view password);
// True when `password` (surrounding blanks removed) is the one `stored`
// was made from. A stored value of another form (a password kept in clear
// by an old version) never matches.
bool userPasswordMatches(std::string_view stored, std::string_view password);

// A value of the stored form made of random bytes: checking a password
// against it costs what checking against a user's does, and no password
// matches it (for log-ons that name no user).
std::string decoyPasswordHash();

// The user of `logon` in vtx040 of `userFolder` (the whole logon, rows not
// deleted): its id and stored password; nothing when there is none.
struct UserLogon {
    std::string id;
    std::string stored;
};
std::optional<UserLogon> findUserLogon(platform::Session& s, std::string_view logon,
                                       const std::filesystem::path& userFolder);

// ZQLOGONC: the user id of `logon` in vtx040 of `userFolder` when the
// password matches, else "?"; with `currentUser` "U0000000" no look-up is
// made and it is returned.
std::string ZQLOGONC(platform::Session& s, std::string_view currentUser, std::string_view logon,
                     std::string_view password, const std::filesystem::path& userFolder);
// ZQLOGONB: counts an attempt; true when the dialog is to close (a user was
// found, or the fourth attempt failed).
bool ZQLOGONB(std::string_view userId, int& attempts);
// ZQLOGON: only with `securitySwitch` 1, the dialog "Tarn Software Logon
// - Model :" + code ("   Logon :", "Password :", "Continue", "Exit").
// Returns the user id, or "?" (also after the fourth failed attempt and for
// "Exit"); `result` when the switch is off.
std::string ZQLOGON(platform::Session& s, std::string_view result, int securitySwitch,
                    const std::filesystem::path& userFolder, std::string_view programCode);

// ZQ_SECSW: "Security Control". Returns the switch.
int ZQ_SECSW(Admin& a, int securitySwitch);

}  // namespace zq::shell
