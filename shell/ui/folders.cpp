/*
 * Reads and writes the small settings files, offers dialogs to edit them, and runs the logon. A
 * dialog fills its fields from the getters, padded to field width, and passes the trimmed text to
 * a save function, which writes the file and then warns about paths that do not exist. Detection
 * of claims software ends in the same save as the hand-filled dialog. For the logon, a dialog
 * sends the typed name and password to a table look-up and a salted Argon2id check, with "?"
 * meaning no user. Dialog state lives in locals that the button handlers capture by reference.
 */
#include "shell/ui/folders.hpp"

#include <sodium.h>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/ui/admin.hpp"
#include "shell/dates.hpp"
#include "shell/tagged.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace fs = std::filesystem;
namespace gui = platform::gui;

namespace {

using platform::trimmed;

using platform::padTo;

// folder + "\" + file on `drive` ("C" or "C:").
fs::path onDrive(platform::Session& s, std::string_view drive, std::string_view folder, std::string_view file) {
    // A bare letter gains its colon and a drive that has one is kept: "C" with folder "\zq" and
    // file "config.xml" becomes "C:\zq\config.xml". An empty drive adds no colon, which leaves
    // folder, backslash and file to be resolved against the session's directory.
    std::string d(drive);
    if (!d.empty() && d.back() != ':') d += ':';
    return platform::resolvePath(d + std::string(folder) + "\\" + std::string(file), s.cwd());
}

std::string readTagged(const fs::path& file) {
    std::error_code ec;
    // The error_code form keeps a failed status query from throwing. A missing file, a folder and
    // an unreadable file all end as empty text, so the getters need no error path of their own.
    if (!fs::is_regular_file(file, ec)) return {};
    try {
        return platform::readFile(file);
    } catch (const platform::Error&) {
        return {};
    }
}

// The elements, then DATE and TIME, one a line.
void writeSettingsFile(platform::Session& s, const fs::path& file,
                       std::initializer_list<std::pair<const char*, std::string_view>> elements) {
    // The whole text is put together before the write, so the atomic write gets it in one piece.
    // The elements keep the caller's order.
    std::string text;
    for (const auto& [tag, value] : elements) text += VTX_0001B(value, tag) + "\r\n";
    text += VTX_0001B(platform::Date::today().dtoc(s.sw.century), "DATE") + "\r\n";
    text += VTX_0001B(timeText(), "TIME") + "\r\n";
    try {
        platform::writeFileAtomic(file, text);
    } catch (const platform::Error& e) {
        // A failed write is reported here and goes no further; the savers then carry on with their
        // own folder or program checks.
        s.messages().alert({file.filename().string() + " <ERROR> FC-Create", e.what()});
    }
}

bool folderExists(platform::Session& s, std::string_view value) {
    std::error_code ec;
    // The blank test comes first, so a blank value counts as no folder and is never resolved
    // against the session's directory.
    return !trimmed(value).empty() && fs::is_directory(platform::resolvePath(trimmed(value), s.cwd()), ec);
}

// A folder field with "Browse", "Save" and "Exit"; `save` gets the value.
bool folderDialog(platform::Session& s, const std::string& title, const std::string& pickTitle, std::string value,
                  const std::function<void(const std::string&)>& save) {
    // The parameter is this function's own copy, shared by the field and the handlers. Padding
    // gives the field its 250 characters, and the value is trimmed again wherever it leaves the
    // field.
    value = padTo(value, 250);
    bool saved = false;
    gui::Dialog dlg(*s.kit, title, 160, 60, 270, 580);
    dlg.get(15, 10, value, {}, {.width = 60}).setId("DATADIR");
    dlg.button(50, 20, "Browse", [&] {
        auto picked = s.kit->pickFolder(pickTitle, trimmed(value));
        if (!picked) return;
        value = padTo(*picked, 250);
        dlg.update();
    });
    dlg.button(50, 200, "Save", [&] {
        // Saving comes before the dialog is ended, so warnings raised by the save function show
        // while the dialog is still open.
        save(trimmed(value));
        saved = true;
        dlg.end(1);
    });
    dlg.button(50, 380, "Exit", [&] { dlg.end(0); });
    dlg.run();
    return saved;
}

}  // namespace

// ---- config.xml and base.cfg

std::string ZQGETDIR(platform::Session& s, std::string_view folder, std::string_view drive) {
    return trimmed(VTX_0001A(readTagged(onDrive(s, drive, folder, "config.xml")), "DATADIR"));
}

void ZQSAVEDIR(platform::Session& s, std::string_view folder, std::string_view value, std::string_view drive) {
    writeSettingsFile(s, onDrive(s, drive, folder, "config.xml"), {{"DATADIR", value}});
    if (!folderExists(s, value)) s.messages().alert({"Specified Folder Does Not Exist"});
}

bool ZQSETDIR(platform::Session& s, std::string_view folder, std::string_view drive) {
    return folderDialog(s, "Set X12 File Folder", "X12 File Folder", ZQGETDIR(s, folder, drive),
                        [&](const std::string& v) { ZQSAVEDIR(s, folder, v, drive); });
}

void ZQSAVEBASEDIR(platform::Session& s, std::string_view value) {
    // The session decides where base.cfg lies; no folder or drive is involved. It uses the same
    // DATADIR tag as config.xml, so only the file tells the two values apart.
    writeSettingsFile(s, s.resolve("base.cfg"), {{"DATADIR", value}});
    if (!folderExists(s, value)) s.messages().alert({"Specified Folder Does Not Exist"});
}

bool ZQSETBASEDIR(platform::Session& s) {
    return folderDialog(s, "Set BASE Directory", "Base Directory", ZQGETBASEDIR(s),
                        [&](const std::string& v) { ZQSAVEBASEDIR(s, v); });
}

// ---- clms.xml

std::string ZQGETCLMS(platform::Session& s, std::string_view folder, std::string_view drive, int n) {
    // The position here is n - 1, so 5 gives "NAME"; an n outside 1 to 5 gives empty text. The
    // look-up goes by tag, so the different order in which ZQSAVECLMS writes the elements does not
    // matter, but the spelling of each tag must be the same in both places.
    static const char* const kTags[] = {"EXECUTABLE", "STARTIN", "PARAMATER", "X12FILE", "NAME"};
    if (n < 1 || n > 5) return {};
    return trimmed(VTX_0001A(readTagged(onDrive(s, drive, folder, "clms.xml")), kTags[n - 1]));
}

// All the texts have the same type, so the compiler will not notice two of them swapped. Drive
// comes before folder here, the reverse of ZQGETCLMS, and the X12 file comes before the start
// folder.
void ZQSAVECLMS(Admin& a, std::string_view drive, std::string_view folder, std::string_view program,
                std::string_view x12File, std::string_view startIn, std::string_view parameter,
                std::string_view name) {
    platform::Session& s = a.s;
    writeSettingsFile(s, onDrive(s, drive, folder, "clms.xml"),
                      {{"EXECUTABLE", program}, {"STARTIN", startIn}, {"PARAMATER", parameter},
                       {"NAME", name}, {"X12FILE", x12File}});
    // A blank program is accepted without a warning, which lets a configuration be cleared. The
    // file has been written by this point, so the warning does not undo the save.
    if (!trimmed(program).empty() && !platform::fileExists(trimmed(program), s.cwd()))
        s.messages().alert({"Specified Executable Program File Does Not Exist"});
    if (s.messages().yesNo("Exit Program Now", "Changes require the restart of this program. Exit Now?", false))
        a.closeWindow();
}

const std::vector<ClaimsPackage>& knownClaimsPackages() {
    // Built once, on the first call, and shared by reference afterwards. Each program path must
    // begin with a drive, a colon and a backslash, because ZQLISTCLMS cuts off exactly three
    // characters.
    static const std::vector<ClaimsPackage> packages = {
        {"Tarn Software Corvane Model:ZQK4M570", "C:\\zqk4m570\\zqk4m570.exe", "C:\\zqk4m570", "C:\\zqk4m570\\*.tcf"},
        {"PC-ACE Pro32", "C:\\winpcace\\pcace32.exe", "C:\\winpcace", "C:\\winpcace\\*.dat"},
        {"PC-ACE Multi User Client32", "C:\\winpcace\\client32.exe", "C:\\winpcace", "C:\\winpcace\\*.dat"},
        {"Medicare Offline Billing Software MOBS", "C:\\mobs\\mobs.exe", "C:\\mobs", "C:\\mobs\\*.txt"},
        {"EZClaim", "C:\\Program Files\\EZClaim\\EZClaim.exe", "C:\\Program Files\\EZClaim", "C:\\*.txt"},
    };
    return packages;
}

std::vector<ClaimsPackage> ZQLISTCLMS(const fs::path& root) {
    std::vector<ClaimsPackage> found;
    for (const ClaimsPackage& p : knownClaimsPackages()) {
        // "C:\dir\file" under the drive's root folder.
        std::string rel = p.program.substr(3);
        // With the prefix gone, "C:\mobs\mobs.exe" is looked for as "mobs\mobs.exe" under `root`.
        // The packages found keep the order of the table.
        if (platform::fileExists(rel, root)) found.push_back(p);
    }
    return found;
}

void ZQDETECTCLMS(Admin& a, std::string_view folder, std::string_view drive, const fs::path& root) {
    platform::Session& s = a.s;
    if (!s.messages().yesNo("Auto Detect ", "Run auto detection for claims software packages?", false)) return;
    std::vector<ClaimsPackage> found = ZQLISTCLMS(root);
    // The placeholder keeps the list from being empty, so the Select handler has a row to index.
    // Choosing it, after the question, saves blank entries under the name "None".
    if (found.empty()) found.push_back({"None", "", "", ""});
    std::vector<std::string> names;
    // Names are added in the order of `found`, so the row number in the list is also the index of
    // the package.
    for (const auto& p : found) names.push_back(p.name);
    gui::RowsSource rows = gui::RowsSource::lines(names);
    gui::Dialog dlg(*s.kit, "Claims Software Auto Detection Results ", 120, 120, 360, 520);
    gui::Browse& list = dlg.browse(10, 10, 160, 380, rows, {.columns = {{"Software Found"}}});
    dlg.button(190, 60, "Select", [&] {
        // The reference stays good through the save because `found` is not changed once the dialog
        // exists. Answering No returns with the list still open for another choice.
        const ClaimsPackage& p = found[list.current()];
        if (!s.messages().yesNo("Update Claim Software Configuration ", "Set " + p.name + " as the claims software?", false))
            return;
        dlg.end(1);
        ZQSAVECLMS(a, drive, folder, p.program, p.x12File, p.startIn, "", p.name);
    });
    dlg.button(190, 240, "Exit", [&] { dlg.end(0); });
    dlg.run();
}

void ZQSETCLMS(Admin& a, std::string_view folder, std::string_view startFolder, std::string_view drive) {
    platform::Session& s = a.s;
    // The numbers are ZQGETCLMS element numbers, not screen positions: the name is element 5 but
    // is shown first. Entries that are not in the file start as blank fields.
    std::string name = padTo(ZQGETCLMS(s, folder, drive, 5), 250);
    std::string program = padTo(ZQGETCLMS(s, folder, drive, 1), 250);
    std::string startIn = padTo(ZQGETCLMS(s, folder, drive, 2), 250);
    std::string parameter = padTo(ZQGETCLMS(s, folder, drive, 3), 250);
    std::string x12File = padTo(ZQGETCLMS(s, folder, drive, 4), 250);
    gui::Dialog dlg(*s.kit, "Claims Software Configuration ", 40, 30, 440, 610);
    const gui::GetOptions wide{.width = 60};
    dlg.say(10, 10, "The name of the claims software :", 400);
    dlg.get(26, 10, name, {}, wide).setId("The name of the claims software");
    dlg.say(56, 10, "The executable program of the claim software being used:", 500);
    dlg.get(72, 10, program, {}, wide).setId("The executable program of the claim software being used");
    dlg.button(72, 500, "Browse", [&] {
        auto p = s.kit->pickFile({.title = "Select Program File", .mask = "*.exe", .folder = std::string(startFolder)});
        if (p) program = padTo(*p, 250), dlg.update();
    }).setId("Browse program");
    dlg.say(102, 10, "Start in Folder:", 400);
    dlg.get(118, 10, startIn, {}, wide).setId("Start in Folder");
    dlg.button(118, 500, "Browse", [&] {
        auto p = s.kit->pickFolder("X12 File Folder", trimmed(startIn));
        if (p) startIn = padTo(*p, 250), dlg.update();
    }).setId("Browse folder");
    dlg.say(148, 10, "Program Parameter :", 400);
    dlg.get(164, 10, parameter, {}, wide).setId("Program Parameter");
    dlg.say(194, 10, "The name of the X12 file being created :", 400);
    dlg.get(210, 10, x12File, {}, wide).setId("The name of the X12 file being created");
    dlg.button(210, 500, "Browse", [&] {
        auto p = s.kit->pickFile({.title = "Select Program File", .mask = "*.*", .folder = std::string(startFolder)});
        if (p) x12File = padTo(*p, 250), dlg.update();
    }).setId("Browse X12 file");
    dlg.button(260, 30, "Save", [&] {
        // Ending the dialog does not leave the handler, so the save and its questions follow in
        // the same click. The fields are trimmed because each is padded to 250 characters.
        dlg.end(1);
        ZQSAVECLMS(a, drive, folder, trimmed(program), trimmed(x12File), trimmed(startIn), trimmed(parameter),
                   trimmed(name));
    });
    dlg.button(260, 180, "Exit", [&] { dlg.end(0); });
    dlg.button(260, 330, "Auto Detect System", [&] {
        // Detection replaces this dialog instead of returning to it. Text typed here but not saved
        // is dropped, and the search uses the default root.
        dlg.end(2);
        ZQDETECTCLMS(a, folder, drive);
    }, {.width = 170});
    dlg.run();
}

// ---- users

namespace {

// Unpadded base64 turns 12 bytes into 16 characters and 10 bytes (80 bits, 6 to a character) into
// 14; with "$A" that makes 2 + 16 + 14 = 32. The offsets in userPasswordMatches are written out as
// numbers and must change together with these sizes.
constexpr size_t kSaltBytes = 12, kHashBytes = 10;

// Calling this repeatedly is harmless: sodium_init returns 1 when the library is already set up,
// and only a negative result is a failure.
void initSodium() {
    if (sodium_init() < 0) throw platform::Error("libsodium could not be initialised");
}

// Argon2id over the password with the 12 salt bytes padded to the 16 the
// function takes; the first 10 bytes of its output.
std::string derive(std::string_view password, const unsigned char* salt12) {
    // The array starts as zeros, so the bytes after the 12 copied ones are the same at every call.
    // Both hashing and checking depend on that.
    unsigned char salt[crypto_pwhash_SALTBYTES] = {};
    std::copy(salt12, salt12 + kSaltBytes, salt);
    // The output length is an input to Argon2, so another buffer size would change even the bytes
    // that are kept. The same holds for the two limits below: none of them is stored with the
    // hash, so a change to any would stop existing passwords from matching.
    unsigned char out[crypto_pwhash_BYTES_MIN];
    if (crypto_pwhash(out, sizeof out, password.data(), password.size(), salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                      crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw platform::Error("the password could not be hashed (out of memory)");
    return std::string(reinterpret_cast<char*>(out), kHashBytes);
}

std::string base64(const unsigned char* bytes, size_t n) {
    // libsodium aborts the program when this buffer is too small for the text and its terminator.
    // The 12-byte salt, the longest input here, needs 17 characters.
    char out[64];
    sodium_bin2base64(out, sizeof out, bytes, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

// Succeeds only if the text decodes as a whole to exactly `n` bytes. With no end pointer given,
// libsodium treats leftover characters as an error.
bool unbase64(std::string_view text, unsigned char* out, size_t n) {
    size_t len = 0;
    return sodium_base642bin(out, n, text.data(), text.size(), nullptr, &len, nullptr,
                             sodium_base64_VARIANT_URLSAFE_NO_PADDING) == 0 && len == n;
}

}  // namespace

// Each call draws a new salt, so hashing one password twice gives two different texts. Stored
// values can be checked through userPasswordMatches but not compared with each other.
std::string userPasswordHash(std::string_view password) {
    initSodium();
    unsigned char salt[kSaltBytes];
    randombytes_buf(salt, sizeof salt);
    const std::string hash = derive(trimmed(password), salt);
    return "$A" + base64(salt, kSaltBytes) +
           base64(reinterpret_cast<const unsigned char*>(hash.data()), kHashBytes);
}

bool userPasswordMatches(std::string_view stored, std::string_view password) {
    const std::string s = trimmed(stored);
    // The length test also makes the fixed cuts below valid: salt text at 2 to 17, hash text at 18
    // to 31. Values of another form are turned away before any hashing.
    if (s.size() != 32 || !s.starts_with("$A")) return false;
    unsigned char salt[kSaltBytes], hash[kHashBytes];
    if (!unbase64(std::string_view(s).substr(2, 16), salt, kSaltBytes) ||
        !unbase64(std::string_view(s).substr(18, 14), hash, kHashBytes))
        return false;
    initSodium();
    // The password is trimmed just as it was when the hash was made, so the blanks that pad the
    // 32-character logon field make no difference.
    const std::string typed = derive(trimmed(password), salt);
    return sodium_memcmp(typed.data(), hash, kHashBytes) == 0;
}

// Both halves are random, so making one runs no Argon2. The value has the right length and
// decodes, which is what takes a check against it all the way through the derivation.
std::string decoyPasswordHash() {
    initSodium();
    unsigned char salt[kSaltBytes], hash[kHashBytes];
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(hash, sizeof hash);
    return "$A" + base64(salt, kSaltBytes) + base64(hash, kHashBytes);
}

std::optional<UserLogon> findUserLogon(platform::Session& s, std::string_view logon, const fs::path& userFolder) {
    std::optional<UserLogon> found;
    const std::string name = trimmed(logon);
    // A blank name stops here; otherwise it would equal the trimmed logon of a row whose VTX04B is
    // blank.
    if (name.empty()) return found;
    platform::InDirectory in(s, userFolder);
    platform::WorkAreas areas(s);
    areas.select(1);
    if (database::VTXF0402(areas)) {
        platform::Table& t = areas.current();
        // The whole logon, not a longer one that begins with it.
        for (t.seek(name); !t.eof() && t.str("VTX04B").starts_with(name); t.skip()) {
            // Seeking "ANN" may also pass "ANNA", which shares the beginning but is skipped by the
            // full comparison. A deleted row is skipped too, and the search goes on to a later row
            // with the same logon.
            if (trimmed(t.str("VTX04B")) != name || t.deleted()) continue;
            found = UserLogon{trimmed(t.str("VTX04A")), t.str("VTX04H")};
            break;
        }
    }
    // The result holds its own strings, so it outlives the closed table. A table that could not be
    // opened gives the same empty result as an unknown logon.
    areas.closeAll();
    return found;
}

std::string ZQLOGONC(platform::Session& s, std::string_view currentUser, std::string_view logon,
                     std::string_view password, const fs::path& userFolder) {
    if (currentUser == "U0000000") return std::string(currentUser);
    const std::optional<UserLogon> u = findUserLogon(s, logon, userFolder);
    // An unknown logon and a wrong password both give "?", so the caller cannot tell one from the
    // other.
    return u && userPasswordMatches(u->stored, password) ? u->id : std::string("?");
}

// With "?" the first three calls return false and the fourth returns true. The caller owns the
// counter and must start it at 0.
bool ZQLOGONB(std::string_view userId, int& attempts) {
    ++attempts;
    return userId != "?" || attempts >= 4;
}

std::string ZQLOGON(platform::Session& s, std::string_view result, int securitySwitch, const fs::path& userFolder,
                    std::string_view programCode) {
    if (securitySwitch != 1) return std::string(result);
    std::string user(result);
    std::string logon(32, ' '), password(32, ' ');
    int attempts = 0;
    gui::Dialog dlg(*s.kit, "Tarn Software Logon     - Model :" + std::string(programCode), 150, 150, 290, 490);
    dlg.get(15, 10, "   Logon :", logon, {}, {.width = 32});
    dlg.get(40, 10, "Password :", password, {}, {.width = 32, .password = true});
    dlg.button(80, 40, "Continue", [&] {
        user = ZQLOGONC(s, user, logon, password, userFolder);
        // Both fields are refilled with 32 blanks after each attempt, so the next one starts empty
        // at full width.
        logon.assign(32, ' ');
        password.assign(32, ' ');
        dlg.update();
        // A found user and the fourth failure both end with 1; after the failure `user` already
        // holds "?", so the return below needs no special case.
        if (ZQLOGONB(user, attempts)) dlg.end(1);
    }, {.isDefault = true});
    dlg.button(80, 190, "Exit", [&] {
        user = "?";
        dlg.end(0);
    });
    // Closing the window counts as Exit. The test of `rc` matters then, because `user` may still
    // hold the `result` passed in.
    dlg.setCloseResult(0);
    const int rc = dlg.run();
    return rc == 1 ? user : std::string("?");
}

int ZQ_SECSW(Admin& a, int securitySwitch) {
    platform::Session& s = a.s;
    // The dialog changes only this copy; the caller learns the new value from the return.
    int sw = securitySwitch;
    gui::Dialog dlg(*s.kit, "Security Control", 150, 110, 280, 570);
    dlg.say(15, 10, sw == 1 ? "Security is Currently ON" : "Security is Currently OFF", 300);
    dlg.button(60, 10, "Continue", [&] { dlg.end(0); });
    dlg.button(60, 120, "Set Security OFF", [&] {
        if (!s.messages().yesNo(" WARNING:", "Turn OFF logon security?", false)) return;
        sw = 0;
        if (a.window)
            a.window->setMessageItems({{"Security ON", 70, gui::colors::red, gui::colors::white}});
        s.messages().alert({"Restart the model " + a.programCode + " for logon", " security to take effect."});
    }, {.width = 150});
    dlg.button(60, 290, "Set Security ON", [] {}, {.width = 150});
    dlg.run();
    return sw;
}

}  // namespace zq::shell
