// SENDERROR: the crash report. Error.log and the user's note are zipped,
// enciphered with the crypt library (authenticated, this system's own
// format) under the configured pass phrase and put on the maker's FTP
// server, whose address comes from an address query over verified HTTPS.
// The FTP session is always secured with TLS and checks the server's
// certificate; a server that offers only the clear is not sent the report.
//
// The host, the FTP password and the pass phrase are settings with no
// built-in value, in "programs.ini" in the program directory:
//   SUPPORTHOST=        the maker's web host (name or address, ":port" optional)
//   SUPPORTFTPPASSWORD= the password of the FTP user "support"
//   SUPPORTFTPTLS=      IMPLICIT for implicit TLS; else explicit TLS (AUTH TLS)
//   SUPPORTPASSPHRASE=  the pass phrase of the report cipher
//   TRANSFERTIMEOUT=    seconds a copy may take before it counts as failed (120)
// Without the first three the report cannot be sent and the error dialog
// offers no send button.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace zq::platform { class Session; }

namespace zq::comms {

struct CrashReportSettings {
    std::string host;
    std::string ftpUser = "support";
    std::string ftpPassword;
    int ftpSecurity = 1;       // 1 explicit TLS, 2 implicit TLS
    std::string passPhrase;
    std::string addressPath = "/login/ip.xml";
    std::chrono::seconds timeout{120};
    bool complete() const { return !host.empty() && !ftpPassword.empty() && !passPhrase.empty(); }
};
CrashReportSettings readCrashReportSettings(const std::filesystem::path& programDir);

struct ReportOutcome {
    bool sent = false;
    std::string message;       // "Error Log Sent", or "Error Log Not Sent: " and why
};

// Builds and uploads the report from the session's current directory, with
// the libraries of `libraryFolder`. `show` gets each stage for the dialog's
// label ("Encrypting File", "Connecting <host>", "Sending Error Log").
// The upload is named by the time: YYYYMMDDhhmmss.err.
ReportOutcome SENDERROR(platform::Session& s, const std::filesystem::path& libraryFolder,
                        const CrashReportSettings& settings, const std::string& note,
                        const std::function<void(const std::string&)>& show);

// The error dialog's sender for a program whose libraries are in
// `programDir`; empty (no send button) without complete settings.
std::function<std::string(const std::string&, const std::function<void(const std::string&)>&)>
crashReportSender(platform::Session& s, const std::filesystem::path& programDir);

}  // namespace zq::comms
