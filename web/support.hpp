// The service account: the customer's profile with the maker's support
// service, the account's state on the support server, and the enciphered
// support archives sent there and received back.
//
// Transfers go over verified HTTPS to the support server (whose address
// the maker's web host gives in "/login/ip.xml") with the account's own
// logon and password; no shared password travels or is stored. The
// profile's password is kept in an owner-only file beside SERVICE.CFG
// ("SERVICE.SEC", mode 0600), never in SERVICE.CFG; a plain PASSWORD of an
// old profile is still read and moves to that file at the next save.
// Archives are enciphered with the crypt library (authenticated).
//
// A received archive is unpacked into a fresh folder (plain entry names
// only) and replaces files of the data directory only after the user has
// agreed to the list; each replaced file is first copied into a backup
// folder.
//
// Settings in "programs.ini" of the program directory, none with a
// built-in value: SUPPORTHOST= (the maker's web host), SUPPORTPASSPHRASE=
// (the archive cipher), SERVICEPASSWORD= (asked before a profile is made),
// SUPPORTDEFAULTPASSWORD= (the profile password when none is kept), and
// SUPPORTFOLDER= (the server's folder, "/support/").
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::web {

namespace fs = std::filesystem;

struct SupportSettings {
    std::string host;
    std::string passPhrase;
    std::string servicePassword;
    std::string defaultPassword;
    std::string folder = "/support/";
    std::string addressPath = "/login/ip.xml";
    std::chrono::seconds timeout{120};
};
SupportSettings readSupportSettings(const fs::path& programDir);

struct ServiceProfile {
    std::string account, ir, logon, password, name, contact, phone, email, connection;
};
// SERVICE.CFG (and SERVICE.SEC) of the base directory; blank tags read as
// empty, the password as the default password setting.
ServiceProfile readProfile(const fs::path& baseDir, const std::string& defaultPassword);
// Rewrites SERVICE.CFG whole (no password in it) and SERVICE.SEC (0600).
bool writeProfile(const fs::path& baseDir, const ServiceProfile& p);
// "SA" + 6 digits.
bool validAccount(const std::string& account);
// 0 Internet (A), 1 Dial Up (B), 2 Encrypted File (any other letter).
int connectionMode(const std::string& letter);

// The support session's network steps.
class SupportLink {
public:
    SupportLink(platform::Session& s, const fs::path& libraryFolder, const SupportSettings& st,
                const ServiceProfile& p);
    // The support server's address from the maker's host; "" when none.
    std::string lookUp();
    // Uploads support.req (FUNCTION), reads the reply's STATUS ("Error"
    // when none came), then uploads FUNCTION "COMPLETE".
    std::string status(const std::string& server, const std::string& function);
    // Sends support.zqz as account + ".zqz" (SA000000: a time stamp).
    bool send(const std::string& server);
    // Downloads serial + ".zqz", deciphers and unpacks it into a fresh
    // folder; gives the folder ("" on failure).
    fs::path receive(const std::string& server);

private:
    bool session(const std::string& log);
    void close();
    bool copyFrom(const std::string& server, const std::string& remote, const fs::path& local);
    bool copyTo(const std::string& server, const fs::path& local, const std::string& remote);

    platform::Session& s_;
    fs::path libs_;
    SupportSettings st_;
    ServiceProfile p_;
};

// Writes support.xml, zips it with `files` and enciphers the archive to
// support.zqz in the data directory. True when support.zqz was made.
bool makeSupportArchive(platform::Session& s, const fs::path& libraryFolder, const SupportSettings& st,
                        const ServiceProfile& p, const std::vector<fs::path>& files, const std::string& baseDir,
                        const std::string& dataDir, const std::string& x12Dir, const std::string& model);
// The files of a whole-database archive: the base tables qdb010-qdb730 that
// exist, then example.cmd, zq.ini, zq.cfg and I0000001.TCF when present.
std::vector<fs::path> databaseFiles(const fs::path& dataDir);

// Moves the files of `received` into `dataDir` after the user agreed to
// the list; each file it replaces is copied into `backup` first. The
// number of files moved (0 when refused).
int applyReceived(platform::Session& s, const fs::path& received, const fs::path& dataDir, const fs::path& backup);

// The secure database copy: "supporto.zqz" (outbound) holds the database
// files enciphered with a key the user types; from "supporti.zqz" (inbound)
// only "zq.ini" is taken, into the folder "vtx" of the data directory.
bool createSecureCopy(platform::Session& s, const fs::path& libraryFolder, const std::string& key);
bool extractSecureCopy(platform::Session& s, const fs::path& libraryFolder, const std::string& key);

}  // namespace zq::web
