// The account interface of the web site: each account's folder under
// www (cgi, upload, download, archive, manuals, database) and the pages its
// commands answer with, for an account user (mode 0) or the administrator
// (mode 1, the account "admin").
//
// The mode and the account come from the folder the request was found in,
// never from the request. The administrator's account pages name the
// account they are about in the parameter; it must be a plain id (letters
// and digits) of an account folder beside the administrator's.
//
// An account's profile (the request's ACCOUNTNAME ... ACCOUNTEMAIL) is kept
// in "account.dat" of the account's folder as tagged text, written whole;
// only the administrator changes it. File names a request names (deleting an upload or
// download, queuing a file for processing) must be plain names of that
// folder; anything else is refused and nothing changes.
//
// The account user's listings read the tables of the account's own
// "database" folder (the session is moved there and back), read-only, a
// page of kListRowsPerPage rows at a time (the page number is the
// parameter, or what follows its last ":"; a page past the end shows the
// first), each value HTML-escaped:
//   Claims   (310)  the invoices (qdb120, invoice order): invoice, patient
//                   (id and name from qdb040), billing date, status (qdb110,
//                   else the letter kept with the invoice), amount.
//   Batches  (311)  the processing batches (qdb200, batch order): batch,
//                   status date, status, claims (the batch-claim rows of
//                   qdb220 whose invoice is on file).
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "web/pages.hpp"

namespace zq::web {

namespace fs = std::filesystem;

struct AccountContext {
    PageContext page;            // model code, script ("interface.pl"), account
    fs::path accountFolder;      // www/<account>
    int mode = 0;                // 0 account user, 1 administrator
    bool restricted = true;      // server shutdown and server logs are not offered here
};

// The fields of an account's profile: request tag and label, in page order.
struct ProfileField {
    std::string_view tag, label;
};
const std::vector<ProfileField>& profileFields();
inline constexpr size_t kProfileValueMax = 80;
// Rows per page of the Claims and Batches listings.
inline constexpr int kListRowsPerPage = 20;
// Tag -> value; a profile never written reads as all empty.
using AccountProfile = std::map<std::string, std::string, std::less<>>;
AccountProfile readAccountProfile(const fs::path& accountFolder);

// The folder of account `id` beside the administrator's, or empty when the
// id is not a plain id of an existing account folder.
fs::path accountFolderOf(const AccountContext& c, std::string_view id);

// The administrator's "updateaccount": the profile fields of the request
// (tagged text) saved for account `id`. "" when saved, else why not.
std::string saveAccountProfile(const AccountContext& c, std::string_view id, std::string_view request);

// The page number of a command in a mode (the table of the interface).
int accountPageNumber(std::string_view command, int mode, bool restricted);

// The page of a command (after its action has run); `note` is what the
// action said (shown by the command-file update page).
std::string accountPage(const AccountContext& c, std::string_view command, std::string_view parameter,
                        std::string_view note = {});

// Saves a command file of the account's "database" folder edited over the
// web (the administrator's "updateaccountcommandfile"): a plain name of one
// of the command-file kinds (.cmd .bcu .fcu .ncu .acu .ini .cfg); zq.ini and
// zq.cfg stay read-only, and a text with a RUN= line that names a program
// is refused. "" when saved, else why not.
std::string saveCommandFile(const AccountContext& c, std::string_view name, std::string_view text);

// The actions of "deletefileupload", "deletefiledownload" and
// "processfile": true when the file was deleted or queued.
bool accountAction(const AccountContext& c, std::string_view command, std::string_view parameter);

// The account exchange on the account's cgi folder: as the simple
// exchange, with the action first (the command-file update takes its text
// from DOCUMENT, the account update its profile fields). True when a
// request was taken.
bool accountExchange(const AccountContext& c);

// The proxy status: mode 1 writes proxstat.xml (STATUS "Running.") and
// proxctl.dat holding "1"; mode 2 writes "Shutdown." and deletes proxctl.dat.
void proxyStatus(const fs::path& folder, int mode);
// True when proxctl.dat holds "1" (the set-up's poll runs then).
bool proxyRunning(const fs::path& folder);

}  // namespace zq::web
