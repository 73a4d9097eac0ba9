// The dial-up phone book: every decision of the new-entry call over a real
// phone-book file, the entry list through the programs' wrapper, dial
// parameters and phone numbers, and the password kept sealed and out of
// the log.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "comms/binding.hpp"
#include "libs/dialnet/dialnet.h"

namespace zq::comms {
namespace {

namespace fs = std::filesystem;
// ZQ_BINARY_DIR is a macro set by the build; the libraries under test are opened from its bin
// folder.
const fs::path kBin = fs::path(ZQ_BINARY_DIR) / "bin";
constexpr int kPort = 5;
// Passed as the password by create() and searched for in TearDown, so it must be a string that
// could not turn up in the log or phone book by chance.
constexpr const char* kSecret = "Dial-Secret-4471";

// A file that does not exist reads as "", so callers can compare a phone book or log that was
// never created without checking for it first.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own folder with its own settings, phone book and log. The library objects
// are members and so are built before SetUp sets the environment. The settings must therefore be
// read by the calls themselves, which also lets a test rewrite an ini file halfway and see the
// effect.
class Dialnet : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dial.loaded()) << dial.error();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char t[] = "/tmp/zq-dialnet-XXXXXX";
        dir = ::mkdtemp(t);
        book = dir / "phone.pbk";
        std::ofstream(dir / "plain.txt") << "not a device";
        // lines 0-3: a device, a COM port's device, a missing device, a plain file
        std::ofstream(dir / "serlink.ini") << "[Ports]\r\nCOM3=/dev/zero\r\n[Modems]\r\nLINE0=/dev/null\r\nLINE1=COM3\r\n"
                                           << "LINE2=" << (dir / "gone").string() << "\r\nLINE3="
                                           << (dir / "plain.txt").string() << "\r\n";
        std::ofstream(dir / "dialnet.ini") << "[Phonebook]\r\nFILE=" << book.string() << "\r\n";
        ::setenv("ZQ_SERLINK_INI", (dir / "serlink.ini").c_str(), 1);
        ::setenv("ZQ_DIALNET_INI", (dir / "dialnet.ini").c_str(), 1);
        // The tests look for the log under dir, and the library writes it relative to the working
        // directory.
        fs::current_path(dir);   // DIALNET.LOG is written here
    }
    // Runs after every test, so each path a password can take is checked for leaks, refused and
    // failed calls included.
    void TearDown() override {
        EXPECT_EQ(readAll(dir / "DIALNET.LOG").find(kSecret), std::string::npos) << "a password reached the log";
        EXPECT_EQ(readAll(book).find(kSecret), std::string::npos) << "a password stored in the clear";
        // Leaves the folder before it is deleted, so the next test does not start in a directory
        // that is gone.
        fs::current_path("/");
        ::unsetenv("ZQ_DIALNET_INI");
        // With an error code remove_all reports trouble here instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // F is a function type taken with decltype from the header's declaration, so a changed
    // signature there breaks the calls at compile time instead of passing wrong arguments through
    // dlsym.
    template <class F>
    F* fn(const char* name) {
        return reinterpret_cast<F*>(::dlsym(dial.handle(), name));
    }
    // Goes through the wrapper with a buffer of 200 blanks and strips the blanks left over, so the
    // result is just the names with their separators. Names beyond 200 characters would be missing
    // from it.
    std::string list() {
        std::string out(200, ' ');
        CallResult r = call(dial, "ZQX06900DF", {kPort, &out});
        EXPECT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.value, 1);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    // Fixes the user, password, number and country so that a test states only what decides the
    // outcome. A test that needs another password has to call the export directly.
    int create(const char* name, int source, int modemControl, int modemIndex = 0, const char* from = "",
               const char* area = "614") {
        return fn<decltype(PtlINET_SetNewDialupNetworkParms)>("PtlINET_SetNewDialupNetworkParms")(
            kPort, name, "claims", kSecret, "5551234", area, 1, 1, source, from, modemControl, modemIndex);
    }
    // The lines of one entry in the phone book, "" when it has none.
    std::string entry(const std::string& name) {
        const std::string all = readAll(book);
        // The match is on the exact letters of the stored name, unlike the library's own lookup,
        // which ignores case.
        const size_t p = all.find("[" + name + "]\r\n");
        if (p == std::string::npos) return "";
        // The entry ends where the next section header begins, and the line break before that
        // header is left out. The last entry runs to the end of the file.
        const size_t e = all.find("\r\n[", p + 1);
        return all.substr(p, e == std::string::npos ? std::string::npos : e - p);
    }
    // Members are initialized in declaration order and destroyed in reverse, so ser exists before
    // dial and outlives it.
    Library ser = ZQX06900AA(kBin, kSerlink);
    Library dial = ZQX06900AA(kBin, kDialnet);
    fs::path dir, book;
};

TEST_F(Dialnet, NewEntryDecisions) {
    EXPECT_EQ(list(), "") << "no phone book yet: an empty list";
    struct Case {
        const char* what;
        const char* name;
        int source, modemControl, modemIndex;
        const char* from;
        int result;
        const char* logged;
    };
    const Case cases[] = {
        {"from scratch on line 1", "Clearing House", 200, 100, 1, "", 1, "modem_control=100 modem_id=1"},
        {"the name again, in other letters", "CLEARING HOUSE", 200, 100, 1, "", -3,
         "Invalid Dialup Name - Name is already defined in system"},
        {"empty name", "", 200, 100, 0, "", -2, "Invalid Dialup Name - can not set up dialup with this name"},
        {"name with the list separator", "A;B", 200, 100, 0, "", -2, "can not set up dialup with this name"},
        {"name starting with a point", ".hidden", 200, 100, 0, "", -2, "can not set up dialup with this name"},
        {"from scratch without a modem", "Payer", 200, 101, 0, "", -19,
         "Error - must select valid modem if ras_control = set from scratch"},
        {"unknown modem control", "Payer", 200, 7, 0, "", -42, "Invalid Modem Control Setting:7"},
        {"unknown entry source", "Payer", 9, 101, 0, "", -19, "Error - Invalid ras_control parameter: 9"},
        {"line out of range", "Payer", 200, 100, 9, "", -30, "LineGetDevConfig Bad Device ID"},
        {"line with a missing device", "Payer", 200, 100, 2, "", -40, "LineGetDevConfig No Device"},
        {"line on a plain file", "Payer", 200, 100, 3, "", -31, "LineGetDevConfig No Driver"},
        {"copy of an unnamed entry", "Payer", 201, 101, 0, "", -17, "Error Invalid RAS Device: ras_control:201"},
        {"copy of a missing entry", "Payer", 201, 101, 0, "Nobody", -14,
         "RasGetEntryProperties Error: 26f ERROR_CANNOT_FIND_PHONEBOOK_ENTRY"},
        {"copy of a named entry", "Payer", 201, 101, 0, "Clearing House", 1, "Ignoring Modem Information"},
        {"copy of the first entry on line 0", "Backup", 202, 102, 5, "", 1, "modem_control=102 modem_id=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from no log proves that the expected message comes from this case and not from
        // an earlier one.
        fs::remove(dir / "DIALNET.LOG");
        const std::string before = readAll(book);
        EXPECT_EQ(create(c.name, c.source, c.modemControl, c.modemIndex, c.from), c.result);
        EXPECT_NE(readAll(dir / "DIALNET.LOG").find(c.logged), std::string::npos) << readAll(dir / "DIALNET.LOG");
        if (c.result != 1) {
            EXPECT_EQ(readAll(book), before) << "a refused entry changes nothing";
        }
    }
    // Entries are listed in the order they were created. "Payer" was refused many times before it
    // succeeded, yet appears once.
    EXPECT_EQ(list(), "Clearing House;Payer;Backup;");

    const std::string scratch = entry("Clearing House");
    // Modem index 1 is LINE1=COM3, and [Ports] maps COM3 to /dev/zero. The entry keeps the
    // configured name in DeviceName and the resolved device in DeviceConfig.
    for (const char* line : {"DeviceType=modem", "DeviceName=COM3", "DeviceConfig=comm/datamodem /dev/zero",
                             "Framing=PPP", "Protocols=IP", "PhoneNumber=5551234", "AreaCode=614", "CountryCode=1",
                             "User=claims", "Password=sealed:"})
        EXPECT_NE(scratch.find(line), std::string::npos) << line << "\n" << scratch;
    EXPECT_NE(entry("Payer").find("DeviceName=COM3"), std::string::npos) << "a copy keeps its source's modem";
    EXPECT_NE(entry("Backup").find("DeviceName=/dev/null"), std::string::npos) << "line 0 replaces it";

    // the phone book is the owner's alone, and so is the key that seals its passwords
    struct stat st {};
    ASSERT_EQ(::stat(book.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((book.string() + ".key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // the sealed password opens with that key
    const std::string line = scratch.substr(scratch.find("Password=sealed:") + 16);
    // The 16 skipped above is the length of "Password=sealed:"; the value then ends at the
    // carriage return.
    const std::string b64 = line.substr(0, line.find('\r'));
    // Base64 turns four characters into at most three bytes, so the length of the text is always
    // room enough. The real size comes back in n.
    std::string box(b64.size(), '\0');
    size_t n = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), b64.c_str(), b64.size(),
                                nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    const std::string key = readAll(book.string() + ".key");
    ASSERT_EQ(key.size(), crypto_secretbox_KEYBYTES);
    // The box is the nonce followed by the authentication tag and ciphertext. For the 16-character
    // secret that is 24 + 16 + 16 = 56 bytes, which leaves 16 for the plain text.
    std::string plain(n - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const auto* b = reinterpret_cast<const unsigned char*>(box.data());
    // Opening checks the tag as well, so a result of 0 proves that this key sealed the password
    // and that nothing was altered.
    ASSERT_EQ(crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), b + crypto_secretbox_NONCEBYTES,
                                         n - crypto_secretbox_NONCEBYTES, b,
                                         reinterpret_cast<const unsigned char*>(key.data())),
              0);
    EXPECT_EQ(plain, kSecret);
}

TEST_F(Dialnet, WithoutModemLinesOrPrototype) {
    // Without a [Modems] section even index 0 is out of range, giving the same -30 as a line
    // number that is too high.
    std::ofstream(dir / "serlink.ini", std::ios::trunc) << "[Ports]\r\n";
    EXPECT_EQ(create("Payer", 200, 100, 0), -30) << "no line to read";
    // Copying the first entry needs one to exist. An empty phone book gives -18, while a named
    // source that is not found gives -14.
    EXPECT_EQ(create("Payer", 202, 101), -18);
    EXPECT_NE(readAll(dir / "DIALNET.LOG").find("Error No RAS Device Defined to Copy as Prototype: ras_control:202"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(book));

    // a file that is not a phone book: nothing is listed or written
    std::ofstream(book) << "garbage\r\n";
    std::string out(50, ' ');
    EXPECT_EQ(call(dial, "ZQX06900DF", {kPort, &out}).value, -2);
    // The unreadable phone book is reported before the missing source "X" can be, hence -4 and not
    // -14.
    EXPECT_EQ(create("Payer", 201, 101, 0, "X"), -4);
    EXPECT_EQ(readAll(book), "garbage\r\n");
}

TEST_F(Dialnet, DialParametersAndPhoneNumbers) {
    auto params = fn<decltype(PtlINET_SetDialupNetworkParms)>("PtlINET_SetDialupNetworkParms");
    auto phone = fn<decltype(PtlINET_SetDialupNetworkPhoneNumber)>("PtlINET_SetDialupNetworkPhoneNumber");
    std::ofstream(book) << "garbage\r\n";
    EXPECT_EQ(params(kPort, "Payer", "u", kSecret), -7) << "not a phone book";
    // A missing file counts as an empty phone book, so the result moves from -7 (unreadable) to -8
    // (no such entry).
    fs::remove(book);
    EXPECT_EQ(params(kPort, "Payer", "u", kSecret), -8) << "no phone book: no entry";
    // Created with an empty area code, so that any AreaCode value found later must come from the
    // phone number calls.
    ASSERT_EQ(create("Payer", 200, 102, 0, "", ""), 1);
    EXPECT_EQ(entry("Payer").find("AreaCode=614"), std::string::npos);

    EXPECT_EQ(params(kPort, "Nobody", "u", kSecret), -8);
    EXPECT_EQ(params(kPort, "Payer", std::string(300, 'u').c_str(), kSecret), -6);
    EXPECT_NE(readAll(dir / "DIALNET.LOG").find("RasSetEntryDialParams Error: 262 ERROR_BUFFER_INVALID"),
              std::string::npos);
    // The lookup ignores case, and the entry keeps its name as first written: the next check still
    // finds it as "Payer".
    EXPECT_EQ(params(kPort, "payer", "billing", kSecret), 1);
    EXPECT_NE(entry("Payer").find("User=billing\r\n"), std::string::npos);

    EXPECT_EQ(phone(kPort, "Nobody", "212", "5550000"), -1);
    // Succeeds although the area code is too short to be used; the number alone is stored.
    EXPECT_EQ(phone(kPort, "Payer", "2", "5550000"), 1);
    EXPECT_NE(entry("Payer").find("PhoneNumber=5550000"), std::string::npos);
    EXPECT_EQ(entry("Payer").find("AreaCode=2"), std::string::npos) << "a one-character area code is not set";
    EXPECT_EQ(phone(kPort, "Payer", "212", ""), 1);
    EXPECT_NE(entry("Payer").find("PhoneNumber=5550000"), std::string::npos) << "no number keeps the old one";
    EXPECT_NE(entry("Payer").find("AreaCode=212"), std::string::npos);

    // a value cannot start a line of its own in the phone book
    EXPECT_EQ(phone(kPort, "Payer", "", "555\r\n[Forged]\r\nUser=x"), 1);
    // Had the line breaks been written as given, "Forged" would now be listed as a second entry.
    EXPECT_EQ(list(), "Payer;");

    // a port outside 1-256
    std::string out(20, ' ');
    // 257 and 0 are the first values beyond either end of the port range.
    EXPECT_EQ(call(dial, "ZQX06900DF", {257, &out}).value, -1);
    EXPECT_EQ(params(0, "Payer", "u", "p"), -1);
}

// Writes that fail: the phone book's folder is missing, or the key that
// seals passwords cannot be made. Nothing is left half made.
TEST_F(Dialnet, FailedWritesReportFailure) {
    std::ofstream(dir / "dialnet.ini", std::ios::trunc)
        << "[Phonebook]\r\nFILE=" << (dir / "no-such" / "phone.pbk").string() << "\r\n";
    EXPECT_EQ(create("Payer", 200, 102), -5);
    EXPECT_NE(readAll(dir / "DIALNET.LOG").find("RAS SetEntry Error: "), std::string::npos);

    // The phone book can be written now, but KEYFILE points into a folder that does not exist. The
    // failure therefore comes at sealing the password, after the entry itself was accepted. The
    // code is -5 as before, and only the log message tells the two apart.
    std::ofstream(dir / "dialnet.ini", std::ios::trunc) << "[Phonebook]\r\nFILE=" << book.string()
                                                        << "\r\nKEYFILE=" << (dir / "no-such" / "k").string() << "\r\n";
    EXPECT_EQ(create("Payer", 200, 102), -5);
    EXPECT_NE(readAll(dir / "DIALNET.LOG").find("Failed to set login and password in RAS Error: "), std::string::npos);
    EXPECT_EQ(list(), "") << "the entry without its password is not kept";
    // Called directly because create() always sends a password, and an empty one is what avoids
    // the need for a key.
    ASSERT_EQ(fn<decltype(PtlINET_SetNewDialupNetworkParms)>("PtlINET_SetNewDialupNetworkParms")(
                  kPort, "Payer", "claims", "", "5551234", "", 1, 1, 200, "", 102, 0),
              1)
        << "no password, no key needed";
    auto params = fn<decltype(PtlINET_SetDialupNetworkParms)>("PtlINET_SetDialupNetworkParms");
    // The entry exists this time, so -9 comes from the key that cannot be made and not from the
    // lookup.
    EXPECT_EQ(params(kPort, "Payer", "claims", kSecret), -9);
    EXPECT_NE(readAll(dir / "DIALNET.LOG").find("RasSetEntryDialParams Unknown Error: "), std::string::npos);
}

// The list holds whole names only, as many as the caller's buffer can take.
TEST_F(Dialnet, ListFitsTheBuffer) {
    ASSERT_EQ(create("First", 200, 102), 1);
    ASSERT_EQ(create("Second", 202, 101), 1);
    // "First;" takes 6 of the 10 characters and "Second;" needs 7 more. It is left out whole, the
    // blanks stay, and the call still returns 1.
    std::string out(10, ' ');
    EXPECT_EQ(call(dial, "ZQX06900DB", {kPort, &out}).value, 1);
    EXPECT_EQ(out, "First;    ");
}

}  // namespace
}  // namespace zq::comms
