// The information dialog and the update check.
//
// The update check asks the maker's update server whether a newer version
// exists: an address query over verified HTTPS gives the FTP server, the
// request "demo" + serial + ".req" goes there, "demover.xml" gives the
// newest version and the reply "demo" + serial + ".trk" says whether the
// update is offered. Every step is written to demo.log; a failed step ends
// the check with its "Error n" lines and the program goes on.
//
// An installer is run only after its detached Ed25519 signature (the file
// installer name + ".sig" on the FTP site) verifies against the maker's
// public key that ships with the program ("zqupdate.pub" in the program
// directory, 64 hexadecimal digits). One that fails is deleted and nothing
// runs.
//
// The FTP leg is always secured with TLS and the server's certificate is
// checked (explicit TLS, or implicit with SUPPORTFTPTLS=IMPLICIT); a server
// that offers only the clear fails at "Error 7".
//
// Settings in "programs.ini" of the program directory, with no built-in
// host or password (as the crash report): SUPPORTHOST=, SUPPORTFTPPASSWORD=,
// SUPPORTFTPTLS=, TRANSFERTIMEOUT=.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace zq::platform { class Session; }

namespace zq::web {

namespace fs = std::filesystem;

inline constexpr const char* kVersion = " 1.18H-20";
inline constexpr const char* kSubversion = " 1.18H-20";

struct UpdateSettings {
    std::string host;                           // the maker's web host, "name[:port]"
    std::string ftpUser = "support";
    std::string ftpPassword;
    int ftpSecurity = 1;                        // 1 explicit TLS, 2 implicit TLS
    std::string addressPath = "/login/ip.xml";
    std::string remoteIpPath = "/cgi-bin/remoteip.pl";
    std::string publicKeyHex;                   // the maker's Ed25519 public key
    std::chrono::seconds timeout{120};
    std::string version = kVersion;
    std::string subversion = kSubversion;
};
// From programs.ini and zqupdate.pub of the program directory.
UpdateSettings readUpdateSettings(const fs::path& programDir);

// The system disk's serial number stands for the machine: the first eight
// hexadecimal digits (upper case) of the SHA-256 of /etc/machine-id.
std::string volumeSerial(const fs::path& machineId = "/etc/machine-id");

// What the check needs from the program around it.
struct UpdateHooks {
    // Status texts (" Checking on Latest Version ....", the download count).
    std::function<void(const std::string&)> status;
    // Debug output ("Setup File not found", a failed signature).
    std::function<void(const std::string&)> debug;
    // Starts the verified installer; true when it started.
    std::function<bool(const fs::path&)> run;
};

struct UpdateOutcome {
    int result = 0;                 // 0 the server answered "OK", else the mode given
    int error = 0;                  // the "Error n" that ended the check, 0 for none
    std::string errorText;          // its lines as demo.log has them
    bool installerStarted = false;  // the caller then closes the main window
};

// The update check (mode, model code), in the session's current directory
// with the libraries of `libraryFolder`. Questions go to the session's
// message sink.
UpdateOutcome updateCheck(platform::Session& s, const fs::path& libraryFolder, const UpdateSettings& settings,
                          int mode, const std::string& modelCode, const UpdateHooks& hooks = {});

// True when `signature` (64 bytes) signs the file's bytes under the key.
bool verifyInstaller(const fs::path& installer, const std::string& signature, const std::string& publicKeyHex);

}  // namespace zq::web
