/*
 * Runs the update check as one straight sequence of steps, each of which runs only while the flag
 * `going` is still true. Transfers are started through one library and waited for through the
 * other, and what arrives is read from a temporary file that one step after another reuses. The
 * first step that fails records its number and lines in the outcome and the log, and control then
 * falls through to the shared cleanup at the end. An offered installer is downloaded together with
 * its signature and is handed to the run hook only after the signature has been verified.
 */
#include "web/update.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "comms/binding.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/keyfile.hpp"
#include "shell/tagged.hpp"
#include "web/face.hpp"

namespace zq::web {

namespace {

using namespace comms;

// The buffer holds 31 characters and a terminator; the two formats used here need 10 and 8.
// strftime leaves the buffer undefined when the text does not fit, so a longer format needs a
// larger buffer.
std::string stamp(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, format, &tm);
    return b;
}
std::string today() { return stamp("%m/%d/%Y"); }
std::string now() { return stamp("%H:%M:%S"); }

// The error_code overload keeps a missing or locked file from throwing, so callers can erase
// without first checking that the file exists.
void erase(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// USER wins when it is set and not empty, then the login name; getlogin returns null for a process
// without a login terminal, and the result is then empty.
std::string networkUser() {
    if (const char* u = std::getenv("USER"); u && *u) return u;
    if (const char* u = ::getlogin()) return u;
    return {};
}

// Accepts exactly n * 2 digits, so a 32-byte key needs 64 characters; a shorter or longer text is
// refused before anything is written to `out`.
bool hexToBytes(std::string_view hex, unsigned char* out, size_t n) {
    if (hex.size() != n * 2) return false;
    size_t len = 0;
    // No ignore set is passed, so a blank or colon among the digits makes the conversion fail
    // instead of being skipped.
    return sodium_hex2bin(out, n, hex.data(), hex.size(), nullptr, &len, nullptr) == 0 && len == n;
}

// demo.log, kept in memory and written whole after every event.
class CheckLog {
public:
    // Writes the heading at once, so demo.log shows a start time even when the very first step of
    // the check fails.
    CheckLog(const fs::path& file, const UpdateSettings& st) : file_(file) {
        text_ = "Tarn Software Demo Session Log\r\n    Version :" + st.version + "\r\n Subversion :" + st.subversion +
                "\r\nStart : " + today() + "  " + now() + "\r\n";
        flush();
    }
    void line(const std::string& l) {
        text_ += l + " " + today() + " " + now() + "\r\n";
        flush();
    }
    void complete() {
        text_ += "Complete " + today() + " " + now() + "\r\n";
        flush();
    }

private:
    // A failed write is dropped because logging must not stop the check. The text stays in memory,
    // so the next flush writes the lines this one missed.
    void flush() {
        try {
            platform::writeFileAtomic(file_, text_);
        } catch (...) {
        }
    }
    fs::path file_;
    std::string text_;
};

}  // namespace

// A key that is absent keeps the default from UpdateSettings, and a key given twice takes its last
// value. IMPLICIT is compared in upper case, so any spelling of it selects 2, and every other
// value selects 1.
UpdateSettings readUpdateSettings(const fs::path& programDir) {
    UpdateSettings u;
    shell::KeyFile f = shell::KeyFile::load(platform::resolvePath("programs.ini", programDir), 0);
    for (const shell::KeyLine& l : f) {
        if (l.startsWith("SUPPORTHOST=")) u.host = platform::trimmed(l.afterText("SUPPORTHOST="));
        else if (l.startsWith("SUPPORTFTPPASSWORD=")) u.ftpPassword = platform::trimmed(l.afterText("SUPPORTFTPPASSWORD="));
        else if (l.startsWith("SUPPORTFTPTLS="))
            u.ftpSecurity = platform::upperAscii(platform::trimmed(l.afterText("SUPPORTFTPTLS="))) == "IMPLICIT" ? 2 : 1;
        else if (l.startsWith("TRANSFERTIMEOUT=")) {
            const std::string v = platform::trimmed(l.afterText("TRANSFERTIMEOUT="));
            // At most six digits are taken, so stol cannot overflow. "90" gives 90 seconds, while
            // "2m" or an empty value leaves the default of 120.
            if (platform::allDigits(v) && !v.empty() && v.size() < 7) u.timeout = std::chrono::seconds(std::stol(v));
        }
    }
    const fs::path key = platform::resolvePath("zqupdate.pub", programDir);
    if (platform::isFile(key)) {
        try {
            u.publicKeyHex = platform::trimmed(platform::readFile(key));
            // Line ends are cut off because hexToBytes compares the exact length: 64 digits and a
            // newline would count as 65 characters and no signature would verify.
            while (!u.publicKeyHex.empty() && (u.publicKeyHex.back() == '\n' || u.publicKeyHex.back() == '\r'))
                u.publicKeyHex.pop_back();
        } catch (...) {
        }
    }
    return u;
}

// An unreadable file gives eight zeros instead of an error. The digest covers the file's bytes as
// they are, including a final newline, so any change to them changes the serial.
std::string volumeSerial(const fs::path& machineId) {
    std::string id;
    try {
        id = platform::readFile(machineId);
    } catch (...) {
        return "00000000";
    }
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(id.data()), id.size());
    // sodium_bin2hex needs two characters for each byte and one for the terminator, 65 in all for
    // the 32-byte digest.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, h, sizeof h);
    return platform::upperAscii(std::string(hex, 8));
}

// Every failure, from an unusable key to an unreadable file, gives false, so the caller has one
// refusal path. sodium_init returns 1 when the library is already set up, hence the test for a
// negative value.
bool verifyInstaller(const fs::path& installer, const std::string& signature, const std::string& publicKeyHex) {
    if (sodium_init() < 0) return false;
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    // The verify call takes no signature length and reads 64 bytes, so the size has to be checked
    // before its pointer is passed on.
    if (signature.size() != crypto_sign_BYTES || !hexToBytes(publicKeyHex, key, sizeof key)) return false;
    std::string bytes;
    try {
        bytes = platform::readFile(installer);
    } catch (...) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), key) == 0;
}

UpdateOutcome updateCheck(platform::Session& s, const fs::path& libraryFolder, const UpdateSettings& st, int mode,
                          const std::string& modelCode, const UpdateHooks& hooks) {
    // The hooks may be empty, as they are by default, and calling an empty std::function would
    // throw.
    auto status = [&](const std::string& t) {
        if (hooks.status) hooks.status(t);
    };
    auto debug = [&](const std::string& t) {
        if (hooks.debug) hooks.debug(t);
    };
    UpdateOutcome out;
    // Stays at `mode` until the server's reply has STATUS "OK". A reply with another status leaves
    // it so with `error` still 0, so the two fields have to be read together.
    out.result = mode;
    status(" Checking on Latest Version ....");
    CheckLog log(s.resolve("demo.log"), st);
    const fs::path temp = s.resolve("temp.dat"), request = s.resolve("demo.req");
    const std::string serial = volumeSerial();

    Library ser = ZQX06900AA(libraryFolder, kSerlink);
    Library net = ZQX06900AA(libraryFolder, kNetxfer);
    PollOptions poll;
    poll.timeout = st.timeout;
    // Succeeds only if the call itself went through and the wrapper returned 1. For a transfer
    // this means no more than started; `copied` waits for its end.
    auto ok = [&](std::string_view wrapper, std::initializer_list<Arg> args) {
        CallResult r = call(net, wrapper, args);
        return r.ok() && r.value == 1;
    };
    auto copied = [&]() { return waitForCompletion(ser, poll) == kTransferred; };
    // Records the failure but leaves `going` alone, so each caller clears the flag itself. The
    // trimmed lines are joined with "\r" between them and none at the end.
    auto fail = [&](int n, std::initializer_list<std::string> lines) {
        out.error = n;
        log.line((n == 10 ? "- Error " : "Error ") + std::to_string(n) + " ");
        for (const std::string& l : lines) {
            log.line(l);
            out.errorText += (out.errorText.empty() ? "" : "\r") + platform::trimmed(l);
        }
    };
    // Deletes the file after reading so that the next transfer cannot be mistaken for this one. A
    // failed read gives an empty text, which the callers treat like an empty answer.
    auto readTemp = [&]() {
        std::string t;
        try {
            t = platform::readFile(temp);
        } catch (...) {
        }
        erase(temp);
        return t;
    };

    bool going = ser.loaded() && !st.host.empty() &&
                 ok("ZQX06900BN", {kInternetPort, s.resolve("democomm.log").string(), 0});
    if (!going) fail(1, {" Unable to Open  "});
    if (going && !(going = ok("ZQX06900CV", {kInternetPort, st.host})))
        fail(2, {" Unable to connect to http  ", " Need to be able contact http://" + st.host + "  "});
    std::string ftpAddress, publicAddress;
    if (going) {
        going = ok("ZQX06900CU", {kInternetPort, temp.string(), st.addressPath}) && copied();
        ftpAddress = going ? platform::trimmed(shell::VTX_0001A(readTemp(), "IP")) : std::string();
        // One test covers both a failed transfer and an answer without an IP value, since both
        // leave the address empty.
        if (ftpAddress.empty()) {
            going = false;
            fail(3, {" Unable to get the Tarn Software Server IP Address "});
        }
    }
    if (going) {
        going = ok("ZQX06900CU", {kInternetPort, temp.string(), st.remoteIpPath}) && copied();
        const std::string raw = going ? platform::trimmed(shell::VTX_0001A(readTemp(), "REMOTE_IP")) : std::string();
        // Drops two characters at each end of the value: 15 characters become substr(2, 11). Four
        // or fewer leave nothing, which ends the check with error 4.
        publicAddress = raw.size() > 4 ? raw.substr(2, raw.size() - 4) : std::string();
        if (publicAddress.empty()) {
            going = false;
            fail(4, {" Unable to determine your IP address ", " using http://" + st.host + st.remoteIpPath + "   "});
        }
    }
    if (going) {
        const std::string req =
            shell::VTX_0001B(serial, "SERIAL_NUMBER") + shell::VTX_0001B("CHECK_FOR_UPDATE", "FUNCTION") +
            shell::VTX_0001B("English", "LANGUAGE") + shell::VTX_0001B(networkUser(), "WINDOWS_NET_USER") +
            shell::VTX_0001B(st.version, "VERSION") + shell::VTX_0001B(st.subversion, "SUBVERSION") +
            shell::VTX_0001B(modelCode, "MODEL") + shell::VTX_0001B(publicAddress, "IP") +
            shell::VTX_0001B(today(), "DATE") + shell::VTX_0001B(now(), "TIME");
        try {
            platform::writeFileAtomic(request, req);
        } catch (...) {
        }
        // The strings behind this list live until the end of the block, so the list can be handed
        // to `fail` in each branch below.
        const std::initializer_list<std::string> lines = {" Unable connect to Tarn Software ftp server ",
                                                          " IP address : " + ftpAddress};
        // User, password and the kind of TLS are set before the connect call that uses them; the
        // error number tells which of these steps failed.
        if (!ok("ZQX06900BP", {kInternetPort, st.ftpUser})) going = false, fail(5, lines);
        else if (!ok("ZQX06900BQ", {kInternetPort, st.ftpPassword})) going = false, fail(6, lines);
        else if (!ok("ZQX06900DS", {kInternetPort, st.ftpSecurity == 2 ? 2 : 1}) ||
                 !ok("ZQX06900BR", {kInternetPort, ftpAddress}))
            going = false, fail(7, lines);
    }
    // The request goes up before the reply is fetched, because both names carry the serial and the
    // .trk file is the answer for this machine.
    if (going && !(going = ok("ZQX06900BY", {kInternetPort, request.string(), "demo" + serial + ".req"}) && copied()))
        fail(8, {" Unable -  "});
    std::string newest;
    if (going) {
        going = ok("ZQX06900BX", {kInternetPort, "demover.xml", temp.string()}) && copied();
        if (!going) fail(9, {" Unable -  "});
        else newest = platform::trimmed(readTemp());
    }
    // A prefix test, not an ordering: version "1.18H-20" matches "1.18H-20" and also "1.18H". An
    // empty answer matches too and leads to the same question. Answering yes goes on without
    // setting an error.
    if (going && platform::trimmed(st.version).starts_with(newest)) {
        if (!s.messages().yesNo("No New Version.", "Download it anyway?", false)) {
            going = false;
            fail(10, {"Old Version : " + st.version, "New Version : " + newest, " Need Newest Version ",
                      " Visit http://" + st.host + " to download newest version. "});
        }
    }
    std::string reply;
    if (going) {
        going = ok("ZQX06900BX", {kInternetPort, "demo" + serial + ".trk", temp.string()}) && copied();
        if (!going) fail(11, {" Unable to read remote file  ", " Tarn Software FTP server problems. "});
        else reply = readTemp();
    }
    if (going && platform::trimmed(shell::VTX_0001A(reply, "STATUS")) == "OK") {
        out.result = 0;
        log.line("OK");
        log.line("For IP Address : " + publicAddress);
        log.line("Network User : " + networkUser());
        log.line("Serial Number : " + serial);
        const std::string control = platform::trimmed(shell::VTX_0001A(reply, "REMOTE_CONTROL"));
        if (!control.empty()) log.line("Control Option : " + control);
        if (platform::trimmed(shell::VTX_0001A(reply, "UPDATECONTROL")) == "YES" &&
            s.messages().yesNo("Update Available", "Download Update?", false)) {
            // A model code of eight or more characters gives its fifth to eighth: "ABCDEFGH" asks
            // for "/efgh.exe". A shorter code is used whole.
            const std::string code = modelCode.size() >= 8 ? modelCode.substr(4, 4) : modelCode;
            const std::string remote = "/" + platform::lowerAscii(code) + ".exe";
            const fs::path installer = s.resolve("tmpsetup.exe"), signature = s.resolve("tmpsetup.sig");
            status(" Downloading Latest Version ....");
            int counter = 100, polls = 0;
            PollOptions counting = poll;
            // The first count appears at poll 9901, because the counter starts at 100, and later
            // ones follow every 10001 polls. Both counters run on from the installer to the
            // signature download.
            counting.between = [&] {
                ++polls;
                if (++counter > 10000) {
                    counter = 0;
                    status("Downloading Latest Version .... " + std::to_string(polls));
                }
            };
            // Leftovers of an earlier run go first, so that the file test below speaks only of
            // this download.
            erase(installer);
            erase(signature);
            bool got = ok("ZQX06900BX", {kInternetPort, remote, installer.string()}) &&
                       waitForCompletion(ser, counting) == kTransferred;
            got = got && ok("ZQX06900BX", {kInternetPort, remote + ".sig", signature.string()}) &&
                  waitForCompletion(ser, counting) == kTransferred;
            // Stays empty when either download or the read fails. An empty signature has the wrong
            // length for verifyInstaller, so a partly downloaded installer is deleted by the
            // branch below.
            std::string sig;
            if (got) {
                try {
                    sig = platform::readFile(signature);
                } catch (...) {
                }
            }
            erase(signature);
            if (!platform::isFile(installer)) {
                debug("Setup File not found");
                log.line("Setup File not found");
            } else if (!verifyInstaller(installer, sig, st.publicKeyHex)) {
                erase(installer);
                const std::string why = "Setup File signature not valid: " + remote + " deleted, nothing run";
                log.line(why);
                debug(why);
            } else {
                std::error_code ec;
                // The downloaded file needs the execute right before the hook can start it;
                // replace leaves all rights to the owner and none to group or others.
                fs::permissions(installer, fs::perms::owner_all, fs::perm_options::replace, ec);
                out.installerStarted = hooks.run ? hooks.run(installer) : false;
                log.line(out.installerStarted ? "Setup File started" : "Setup File could not be started");
            }
        }
    }
    // Reached after success and failure alike. The port call needs the library still loaded, so it
    // comes before both libraries are given up, and the files used for the exchange are erased
    // last.
    if (net.loaded()) call(net, "ZQX06900BO", {kInternetPort, 0});
    ZQX06900AB(net);
    ZQX06900AB(ser);
    log.complete();
    erase(s.resolve("democomm.log"));
    erase(request);
    erase(temp);
    return out;
}

}  // namespace zq::web
