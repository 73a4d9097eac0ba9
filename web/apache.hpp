// The web site under the Apache HTTP Server: the configuration, the
// users' folders and password files, the log-on page and the CGI scripts
// that exchange command files with the program, the restart, and the poll
// of every user's site.
//
// Every user's folder (www/<id>) is guarded by Basic authentication with
// that user's password file (pas/<id>) for every method, and is served over
// TLS only; without a certificate the user folders are refused altogether.
// An account id alone never logs in: the log-on script only leads to the
// guarded folder. The account a command is for is the folder's own id. The
// "upload" folder runs no scripts. Values the scripts write into
// request.dat are escaped as tagged text is, so none forges a tag.
//
// Passwords of vtx040 are kept only as salted hashes, so the web password of
// each user is given at set-up and stored in the password file hashed
// (SHA-512 crypt, which Apache accepts on this platform).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::web {

namespace fs = std::filesystem;

struct WebUser {
    std::string id, logon, password;
};

struct ApacheSetup {
    fs::path program = "/usr/sbin/apache2";
    fs::path serverRoot;                        // conf/, logs/ and the run files
    fs::path modules = "/usr/lib/apache2/modules";
    fs::path mimeTypes = "/etc/mime.types";
    fs::path base;                              // the site tree: www/, pas/, cgi/
    std::string listenAddress = "127.0.0.1";
    int port = 443;
    fs::path certificate, key;                  // empty: no TLS, no user folders
    std::string host = "localhost";
    std::string admin;                          // ServerAdmin (a setting)
    std::string runUser, runGroup;              // when started by root
    std::string perl = "/usr/bin/perl";
    std::string modelCode = "ZQK4M510";
    int replyWait = 30;                         // seconds interface.pl waits for reply.dat
    bool secure() const { return !certificate.empty() && !key.empty(); }
    fs::path configFile() const { return serverRoot / "conf" / "httpd.conf"; }
};

// Writes the configuration, the users' folders, password files and welcome
// pages, the log-on page and the scripts; returns the report
// ("Apache General Configuration Complete." at the end).
std::string writeApacheSite(const ApacheSetup& a, const std::vector<WebUser>& users);

// The configuration text alone.
std::string apacheConfig(const ApacheSetup& a, const std::vector<WebUser>& users);

// "apache2 -t" on the configuration: true when it is accepted; `output`
// gets what the check said.
bool apacheCheck(const ApacheSetup& a, std::string& output);

// Starts or restarts the server on the configuration and waits for the
// command; "Apache httpd Service Restarted." and the line end, or why not.
std::string apacheRestart(const ApacheSetup& a, const std::string& eol = "\r\n");
// Stops it.
bool apacheStop(const ApacheSetup& a);

// The core build report: "Core System Build", start date and time, the
// folder checks, the configuration, the restart, end date and time.
std::string coreBuild(const ApacheSetup& a, const std::vector<WebUser>& users);

// The poll: the simple exchange on every user's cgi folder, or with
// `accounts` the account interface's exchange (the account "admin" in the
// administrator's mode). The patient-account pages list the patient file of
// `session` (an account's from its own "database" folder); without one they
// list none.
int pollSites(const fs::path& base, const std::vector<std::string>& userIds, const std::string& modelCode,
              bool accounts = false, platform::Session* session = nullptr);

// The users list: the ids of all vtx040 rows of `userFolder`, followed by
// one empty entry.
std::vector<std::string> webUserIds(platform::Session& s, const fs::path& userFolder);
// The set-up timer's poll: only while the control file proxctl.dat of
// `controlFolder` holds 1. The number of requests taken.
int pollWhenRunning(const fs::path& controlFolder, const fs::path& base, const std::vector<std::string>& userIds,
                    const std::string& modelCode);

// A password in the hashed form of the password files ("$6$...").
std::string apachePasswordHash(const std::string& password);

}  // namespace zq::web
