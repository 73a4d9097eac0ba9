/*
 * Exchanges support data with a support server and packs or unpacks the encrypted archives used
 * for it. Settings and the service profile are read from tagged or keyed text files and handed to
 * SupportLink, whose operations each open the transfer libraries, connect, copy files and let the
 * link close again. Outgoing data is zipped first and then encrypted by the crypt library;
 * incoming data takes the opposite way and is put in place only after the user agrees. Work files
 * have fixed names in the session's folders, so two operations of one session must not overlap.
 */
#include "web/support.hpp"

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <system_error>

#include "comms/binding.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/keyfile.hpp"
#include "shell/tagged.hpp"
#include "web/examples.hpp"
#include "web/setup.hpp"
#include "web/update.hpp"

namespace zq::web {

namespace {

using namespace comms;

// The error code form doesn't throw, and a file that does not exist is no error. Clean-up code can
// therefore call it whether or not the file was ever made.
void erase(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The formatted text must fit in 32 bytes with its terminator, since strftime leaves the buffer
// unspecified otherwise. The format used for archive names needs 15.
std::string stamp(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, format, &tm);
    return b;
}

// Trimming lets callers compare a value or test it for empty without caring about blanks around
// it.
std::string tag(const std::string& text, const char* name) { return platform::trimmed(shell::VTX_0001A(text, name)); }


}  // namespace

// A key that is not in the file keeps the default of SupportSettings. When a key occurs twice, the
// later line wins.
SupportSettings readSupportSettings(const fs::path& programDir) {
    SupportSettings st;
    shell::KeyFile f = shell::KeyFile::load(platform::resolvePath("programs.ini", programDir), 0);
    auto value = [](const shell::KeyLine& l, const char* key) { return platform::trimmed(l.afterText(key)); };
    for (const shell::KeyLine& l : f) {
        if (l.startsWith("SUPPORTHOST=")) st.host = value(l, "SUPPORTHOST=");
        else if (l.startsWith("SUPPORTPASSPHRASE=")) st.passPhrase = value(l, "SUPPORTPASSPHRASE=");
        else if (l.startsWith("SERVICEPASSWORD=")) st.servicePassword = value(l, "SERVICEPASSWORD=");
        else if (l.startsWith("SUPPORTDEFAULTPASSWORD=")) st.defaultPassword = value(l, "SUPPORTDEFAULTPASSWORD=");
        else if (l.startsWith("SUPPORTFOLDER=")) st.folder = value(l, "SUPPORTFOLDER=");
    }
    return st;
}

// The length is tested first, so substr(2) holds exactly six characters: "SA000123" is valid,
// "SA123" fails on its length and "SA00012X" on its last character.
bool validAccount(const std::string& a) { return a.size() == 8 && a.starts_with("SA") && platform::allDigits(a.substr(2)); }

// Anything but "A" or "B", the empty text included, is mode 2.
int connectionMode(const std::string& letter) {
    if (letter == "A") return 0;
    if (letter == "B") return 1;
    return 2;
}

// Never reports a failure: fields that can't be read come back empty. The password is looked for
// in SERVICE.SEC, then in SERVICE.CFG, and the default is used last, so callers can't tell a
// stored password from the default.
ServiceProfile readProfile(const fs::path& baseDir, const std::string& defaultPassword) {
    ServiceProfile p;
    std::string text, secret;
    const fs::path cfg = platform::resolvePath("SERVICE.CFG", baseDir), sec = platform::resolvePath("SERVICE.SEC", baseDir);
    // One try block covers both reads, so a failure on the first file also skips the second.
    try {
        if (platform::isFile(cfg)) text = platform::readFile(cfg);
        if (platform::isFile(sec)) secret = platform::readFile(sec);
    } catch (...) {
    }
    p.account = tag(text, "ACCOUNT NUMBER");
    p.ir = tag(text, "IR");
    p.logon = tag(text, "LOGON");
    p.name = tag(text, "ACCOUNT NAME");
    p.contact = tag(text, "CONTACT");
    p.phone = tag(text, "PHONE");
    p.email = tag(text, "EMAIL");
    p.connection = tag(text, "CONNECTION");
    p.password = tag(secret, "PASSWORD");
    if (p.password.empty()) p.password = tag(text, "PASSWORD");   // an old profile kept it in clear
    if (p.password.empty()) p.password = defaultPassword;
    return p;
}

// The password goes only into SERVICE.SEC, which is readable by its owner alone (0600).
bool writeProfile(const fs::path& baseDir, const ServiceProfile& p) {
    const std::string text =
        shell::VTX_0001B(p.account, "ACCOUNT NUMBER") + shell::VTX_0001B(p.ir, "IR") + shell::VTX_0001B(p.logon, "LOGON") +
        shell::VTX_0001B(p.name, "ACCOUNT NAME") + shell::VTX_0001B(p.contact, "CONTACT") +
        shell::VTX_0001B(p.phone, "PHONE") + shell::VTX_0001B(p.email, "EMAIL") +
        shell::VTX_0001B(p.connection, "CONNECTION");
    try {
        // The secret file comes first. If it fails, the old SERVICE.CFG stays untouched, and with
        // it a password that an old profile may still hold there; the other order could lose that
        // password.
        platform::writeFileAtomic(platform::resolvePath("SERVICE.SEC", baseDir), shell::VTX_0001B(p.password, "PASSWORD"),
                                  0600);
        platform::writeFileAtomic(platform::resolvePath("SERVICE.CFG", baseDir), text);
    } catch (...) {
        return false;
    }
    return true;
}

SupportLink::SupportLink(platform::Session& s, const fs::path& libraryFolder, const SupportSettings& st,
                         const ServiceProfile& p)
    : s_(s), libs_(libraryFolder), st_(st), p_(p) {}

namespace {
// Owns the two libraries and the opened port for one operation. A call counts as successful only
// when it went through and returned 1. Starting a transfer is not the end of it: callers follow
// the start with copied(), which waits up to the set timeout and is true only for a completed
// transfer.
struct Net {
    Library ser, net;
    PollOptions poll;
    bool ok(std::string_view w, std::initializer_list<Arg> args) {
        CallResult r = call(net, w, args);
        return r.ok() && r.value == 1;
    }
    bool copied() { return waitForCompletion(ser, poll) == kTransferred; }
    ~Net() {
        // The port is closed while its library is still loaded; after the unload there would be
        // nothing left to call.
        if (net.loaded()) call(net, "ZQX06900BO", {kInternetPort, 0});
        ZQX06900AB(net);
        ZQX06900AB(ser);
    }
};

std::unique_ptr<Net> open(platform::Session& s, const fs::path& libs, const SupportSettings& st, const std::string& log) {
    auto n = std::make_unique<Net>();
    n->ser = ZQX06900AA(libs, kSerlink);
    n->net = ZQX06900AA(libs, kNetxfer);
    n->poll.timeout = st.timeout;
    // Returning null here still runs the destructor of Net, so whatever was loaded is released
    // again. Callers must test the pointer before using it.
    if (!n->ser.loaded() || !n->ok("ZQX06900BN", {kInternetPort, s.resolve(log).string(), 0})) return nullptr;
    return n;
}

// The account's own logon, over verified HTTPS to `server`.
bool connectAs(Net& n, const std::string& server, const ServiceProfile& p) {
    // The order matters: logon and password are set before the connection that uses them, and the
    // first failure stops the chain. An empty server name is refused before any call.
    return !server.empty() && n.ok("ZQX06900CI", {kInternetPort, p.logon}) &&
           n.ok("ZQX06900CJ", {kInternetPort, p.password}) && n.ok("ZQX06900CV", {kInternetPort, server});
}
}  // namespace

// Connects to the configured host without setting a logon, fetches the address file and returns
// its IP tag. Any failure gives "", the same value that status, send and receive refuse as a
// server.
std::string SupportLink::lookUp() {
    auto n = open(s_, libs_, st_, "demo.log");
    if (!n || st_.host.empty()) return {};
    const fs::path temp = s_.resolve("temp.dat");
    std::string address;
    if (n->ok("ZQX06900CV", {kInternetPort, st_.host}) &&
        n->ok("ZQX06900CU", {kInternetPort, temp.string(), st_.addressPath}) && n->copied()) {
        try {
            address = tag(platform::readFile(temp), "IP");
        } catch (...) {
        }
    }
    erase(temp);
    return address;
}

// One round trip through files on the server: the request goes up as "req" + serial + ".sup", the
// answer comes down as "rep" + serial + ".sup", and its STATUS is the result. The serial number in
// the names keeps the files of different machines apart.
std::string SupportLink::status(const std::string& server, const std::string& function) {
    const std::string serial = volumeSerial();
    const fs::path req = s_.resolve("support.req"), temp = s_.resolve("temp.dat");
    auto request = [&](const std::string& fn) {
        // The password is the transfer's log-on; it is not written into the request.
        platform::writeFileAtomic(req, shell::VTX_0001B(p_.account, "ACCOUNT NUMBER") + shell::VTX_0001B(p_.ir, "IR") +
                                           shell::VTX_0001B(p_.logon, "LOGON") +
                                           shell::VTX_0001B(serial, "SERIAL NUMBER") + shell::VTX_0001B(fn, "FUNCTION"));
    };
    // Stays in force unless a reply with a non-empty STATUS arrives, so a failed connection, a
    // failed transfer and an empty reply all look the same to the caller.
    std::string result = "Error";
    auto n = open(s_, libs_, st_, "support.log");
    const std::string remoteReq = st_.folder + "req" + serial + ".sup";
    try {
        request(function);
        if (n && connectAs(*n, server, p_) && n->ok("ZQX06900DR", {kInternetPort, req.string(), remoteReq}) &&
            n->copied() &&
            n->ok("ZQX06900CU", {kInternetPort, temp.string(), st_.folder + "rep" + serial + ".sup"}) && n->copied()) {
            const std::string got = tag(platform::readFile(temp), "STATUS");
            if (!got.empty()) result = got;
            erase(temp);
            // Uploads a second request under the same remote name to say that the reply was taken.
            // The result is already set by now, so a failure here doesn't change it.
            request("COMPLETE");
            if (n->ok("ZQX06900DR", {kInternetPort, req.string(), remoteReq})) n->copied();
        }
    } catch (...) {
    }
    erase(temp);
    erase(req);
    return result;
}

bool SupportLink::send(const std::string& server) {
    const fs::path zqz = s_.resolve("support.zqz");
    if (!platform::isFile(zqz)) return false;
    // The account SA000000 gets a time stamp as its archive name, such as "20261217140509.zqz", so
    // that uploads made at different seconds don't replace each other. Other accounts use their
    // number, and a new upload goes to the same name as the last.
    const std::string name = p_.account == "SA000000" ? stamp("%Y%m%d%H%M%S") + ".zqz" : p_.account + ".zqz";
    auto n = open(s_, libs_, st_, "supsend.log");
    return n && connectAs(*n, server, p_) &&
           n->ok("ZQX06900DR", {kInternetPort, zqz.string(), st_.folder + name}) && n->copied();
}

// Returns the folder with the unpacked files, or an empty path on failure. The old archive is
// removed first so that a leftover can't be taken for a new download.
fs::path SupportLink::receive(const std::string& server) {
    const fs::path zqz = s_.resolve("support.zqz"), zip = s_.scratch("support.zip");
    erase(zqz);
    auto n = open(s_, libs_, st_, "support.log");
    if (!n || !connectAs(*n, server, p_) ||
        !n->ok("ZQX06900CU", {kInternetPort, zqz.string(), st_.folder + volumeSerial() + ".zqz"}) || !n->copied())
        return {};
    // Closes the port and unloads the transfer libraries before the crypt library is loaded; the
    // download is complete and the link is no longer needed.
    n.reset();
    Library crypt = ZQX06900AA(libs_, kCrypt);
    CallResult r = call(crypt, "ZQX06900CD", {zqz.string(), zip.string(), st_.passPhrase});
    ZQX06900AB(crypt);
    if (!r.ok() || r.value != 1 || st_.passPhrase.empty()) return {};
    const fs::path folder = s_.scratch("support");
    std::error_code ec;
    // Files of an earlier delivery must go, because applyReceived offers every regular file it
    // finds directly in its folder.
    fs::remove_all(folder, ec);
    const std::string fault = unpackPlain(zip, folder);
    erase(zip);
    if (!fault.empty()) return {};
    return folder;
}

std::vector<fs::path> databaseFiles(const fs::path& dataDir) {
    std::vector<fs::path> out;
    // Tries 73 names, from "qdb010.dbf" to "qdb730.dbf" in steps of ten, and keeps those that
    // exist. The result has a fixed order and can be empty.
    for (int n = 10; n <= 730; n += 10) {
        char name[16];
        std::snprintf(name, sizeof name, "qdb%03d.dbf", n);
        if (platform::fileExists(name, dataDir)) out.push_back(platform::resolvePath(name, dataDir));
    }
    for (const char* f : {"example.cmd", "zq.ini", "zq.cfg", "I0000001.TCF"})
        if (platform::fileExists(f, dataDir)) out.push_back(platform::resolvePath(f, dataDir));
    return out;
}

// Builds support.zqz, the file that SupportLink::send uploads. The description support.xml is
// packed first, followed by the given files. True means that a new encrypted archive is in place.
bool makeSupportArchive(platform::Session& s, const fs::path& libraryFolder, const SupportSettings& st,
                        const ServiceProfile& p, const std::vector<fs::path>& files, const std::string& baseDir,
                        const std::string& dataDir, const std::string& x12Dir, const std::string& model) {
    if (st.passPhrase.empty()) return false;
    const fs::path xml = s.resolve("support.xml"), zipFile = s.scratch("support.zip"), zqz = s.resolve("support.zqz");
    erase(zipFile);
    // With the old archive gone, the file test at the end can only succeed on one made by this
    // call.
    erase(zqz);
    try {
        platform::writeFileAtomic(xml, shell::VTX_0001B(p.account, "ACCOUNT NUMBER") + shell::VTX_0001B(p.ir, "IR") +
                                           shell::VTX_0001B(p.contact, "CONTACT") + shell::VTX_0001B(p.email, "EMAIL") +
                                           shell::VTX_0001B(baseDir, "BASEDIR") + shell::VTX_0001B(dataDir, "DATADIR") +
                                           shell::VTX_0001B(x12Dir, "X12DIR") + shell::VTX_0001B(model, "MODEL"));
    } catch (...) {
        return false;
    }
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    bool ok = z != nullptr;
    std::vector<fs::path> all = {xml};
    all.insert(all.end(), files.begin(), files.end());
    for (const fs::path& f : all) {
        if (!ok) break;
        // A listed file that does not exist is passed over and does not spoil the archive.
        if (!platform::isFile(f)) continue;
        zip_source_t* src = zip_source_file(z, f.c_str(), 0, -1);
        // Entries carry the bare file name, so of two files with the same name from different
        // folders only the later one remains. Once added, the source belongs to the archive; only
        // when adding fails must it be freed here.
        if (!src || zip_file_add(z, f.filename().c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            if (src) zip_source_free(src);
            ok = false;
        }
    }
    if (z) {
        // libzip reads the sources and writes the archive in zip_close, so the files must stay in
        // place until then, and a read error may show up only here. After an earlier failure the
        // archive is discarded and nothing is written.
        if (ok) ok = zip_close(z) == 0;
        else zip_discard(z);
    }
    if (ok) {
        Library crypt = ZQX06900AA(libraryFolder, kCrypt);
        CallResult r = call(crypt, "ZQX06900CC", {zipFile.string(), zqz.string(), st.passPhrase});
        ZQX06900AB(crypt);
        ok = r.ok() && r.value == 1;
    }
    // The unencrypted zip is removed whether or not the encryption worked.
    erase(zipFile);
    return ok && platform::isFile(zqz);
}

// Packs the database files of the session's current folder into supporto.zqz under a key given by
// the caller, not the configured pass phrase. The key is trimmed here and in extractSecureCopy
// alike, so blanks around it make no difference.
bool createSecureCopy(platform::Session& s, const fs::path& libraryFolder, const std::string& key) {
    if (platform::trimmed(key).empty()) return false;
    const fs::path zipFile = s.scratch("supporto.zip"), out = s.resolve("supporto.zqz");
    erase(zipFile);
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    bool ok = z != nullptr;
    for (const fs::path& f : databaseFiles(s.cwd())) {
        if (!ok) break;
        zip_source_t* src = zip_source_file(z, f.c_str(), 0, -1);
        if (!src || zip_file_add(z, f.filename().c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            if (src) zip_source_free(src);
            ok = false;
        }
    }
    if (z) {
        if (ok) ok = zip_close(z) == 0;
        else zip_discard(z);
    }
    if (ok) {
        Library crypt = ZQX06900AA(libraryFolder, kCrypt);
        CallResult r = call(crypt, "ZQX06900CC", {zipFile.string(), out.string(), platform::trimmed(key)});
        ZQX06900AB(crypt);
        ok = r.ok() && r.value == 1;
    }
    erase(zipFile);
    return ok;
}

// Takes only zq.ini out of supporti.zqz and writes it to the "vtx" folder; other entries are
// ignored, and the live zq.ini is not touched. The input name differs from the output of
// createSecureCopy, so a copy must be renamed before it can be read here.
bool extractSecureCopy(platform::Session& s, const fs::path& libraryFolder, const std::string& key) {
    const fs::path in = s.resolve("supporti.zqz"), zipFile = s.scratch("supporti.zip");
    if (!platform::isFile(in) || platform::trimmed(key).empty()) return false;
    Library crypt = ZQX06900AA(libraryFolder, kCrypt);
    CallResult r = call(crypt, "ZQX06900CD", {in.string(), zipFile.string(), platform::trimmed(key)});
    ZQX06900AB(crypt);
    if (!r.ok() || r.value != 1) return false;
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
    bool ok = false;
    if (z) {
        // The name is matched without case, so an entry stored as "ZQ.INI" is found too.
        const zip_int64_t at = zip_name_locate(z, "zq.ini", ZIP_FL_NOCASE);
        if (at >= 0) {
            if (zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(at), 0)) {
                std::string bytes;
                char buf[65536];
                zip_int64_t n;
                while ((n = zip_fread(f, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
                zip_fclose(f);
                // zip_fread ends with 0 at the end of the entry and with a negative value on an
                // error, so a partly read file is never written out.
                if (n == 0) {
                    std::error_code ec;
                    fs::create_directories(s.resolve("vtx"), ec);
                    try {
                        platform::writeFileAtomic(s.resolve("vtx") / "zq.ini", bytes);
                        ok = true;
                    } catch (...) {
                    }
                }
            }
        }
        zip_close(z);
    }
    erase(zipFile);
    return ok;
}

// Returns the number of files put in place. It is 0 when the folder is empty or can't be opened,
// as with the empty path of a failed receive, and also when the user declines.
int applyReceived(platform::Session& s, const fs::path& received, const fs::path& dataDir, const fs::path& backup) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(received, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    if (files.empty()) return 0;
    // Directory order is unspecified; sorting makes the list shown to the user and the order of
    // replacement the same each time.
    std::sort(files.begin(), files.end());
    std::string list;
    for (const fs::path& f : files) list += "\r" + f.filename().string();
    if (!s.messages().yesNo("Receive Support File", "These files replace the files of the same name in the data "
                                                    "directory (the old ones are kept in " +
                                                        backup.string() + "):" + list + "\rProceed?",
                            false))
        return 0;
    fs::create_directories(backup, ec);
    int moved = 0;
    for (const fs::path& f : files) {
        const fs::path target = platform::resolvePath(f.filename().string(), dataDir);
        if (fs::exists(target, ec)) {
            // A backup of the same name from an earlier run is overwritten, so a reused backup
            // folder holds only the latest replaced version.
            fs::copy_file(target, backup / target.filename(), fs::copy_options::overwrite_existing, ec);
            if (ec) return moved;   // nothing is replaced without its backup
        }
        // A rename can't cross file systems, so a copy is tried next; the received file then stays
        // where it was. If that fails too, the run stops without undoing anything: with three
        // files and a failure on the third, 2 is returned and the first two stay replaced.
        fs::rename(f, target, ec);
        if (ec) {
            fs::copy_file(f, target, fs::copy_options::overwrite_existing, ec);
            if (ec) return moved;
        }
        ++moved;
    }
    return moved;
}

}  // namespace zq::web
