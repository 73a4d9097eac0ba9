// dialnet: dial-up phone-book entries kept in this system's own file. There
// is no dial-up networking on this system: the entries are made, copied and
// edited here and nothing dials them.
//
// The phone book is the file named by FILE= under [Phonebook] in
// dialnet.ini beside the library (or the file named by ZQ_DIALNET_INI);
// without one, dialnet.pbk beside the library. It is text: a first line
// "ZQPHONEBOOK 1", then per entry a line "[name]" and "Key=value" lines.
// Values are stored with "%" and control characters as "%XX", so no value can
// start a line of its own. It is written whole to a private temporary file
// and renamed over the old one, owner-only, under a lock file beside it.
//
// A password is sealed (XSalsa20-Poly1305) with a key of 32 random bytes in
// the key file beside the phone book ("<phone book>.key", or KEYFILE=),
// made owner-only on first use; it is never logged.
//
// Return codes of PtlINET_SetNewDialupNetworkParms:
//   -2 invalid entry name, -3 the name is already defined, -4 the phone book
//   cannot be read; -5 the entry or its user name and password cannot be
//   written; -10..-16 the source entry cannot be read (-14 no such entry,
//   -16 no phone book); -17 no source entry named, -18 no entry to copy,
//   -19 no modem for an entry from scratch, or an unknown entry source;
//   -20..-22 the modem line's name; -30..-41 the modem line's device;
//   -42 an unknown modem control.
#include "libs/dialnet/dialnet.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "libs/serlink/serlink.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPorts = 256;
constexpr size_t kMaxName = 256;      // an entry name
constexpr size_t kMaxCredential = 256;   // a user name or password
constexpr const char* kHeader = "ZQPHONEBOOK 1";

// Error numbers logged with the messages (as the dial-up service numbers them).
enum RasError : unsigned {
    eBufferInvalid = 610,
    eCannotOpenPhonebook = 621,
    eCannotFindEntry = 623,
    eCannotWrite = 0x2000,   // this system's own: the phone book could not be written
    eNoKey = 0x2001,         // this system's own: the password key could not be made or read
};

bool goodPort(int32_t port) { return port >= 1 && port <= kPorts; }
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// A caller's text as one log line: control characters as "?", at most 300.
std::string logged(const std::string& s) {
    std::string out = s.substr(0, 300);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return out;
}

// ---- the port's log

struct Log {
    int32_t port;
    explicit Log(int32_t p) : port(p) {
        if (!PtlPortIsOpen(port)) PtlPortOpen(port);
        PtlLogOpen(port, "DIALNET.LOG", "Internet Dial Log");
    }
    __attribute__((format(printf, 2, 3))) void operator()(const char* fmt, ...) const {
        char b[2048];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(b, sizeof b, fmt, ap);
        va_end(ap);
        PtlLogWrite(port, b);
    }
};

// ---- settings

std::string libraryFolder() {
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&PtlINET_GetDialupNetworkID), &info) && info.dli_fname)
        return fs::path(info.dli_fname).parent_path().string();
    return ".";
}

std::string setting(const char* key) {
    std::string file;
    if (const char* f = std::getenv("ZQ_DIALNET_INI"); f && *f) file = f;
    else file = (fs::path(libraryFolder()) / "dialnet.ini").string();
    std::string out(1024, ' ');
    PtlProfileGetString(file.c_str(), "Phonebook", key, "", out.data());
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

fs::path phoneBookFile() {
    const std::string f = setting("FILE");
    return f.empty() ? fs::path(libraryFolder()) / "dialnet.pbk" : fs::path(f);
}

fs::path keyFile(const fs::path& book) {
    const std::string f = setting("KEYFILE");
    return f.empty() ? fs::path(book.string() + ".key") : fs::path(f);
}

// ---- the phone book

struct Entry {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string get(const std::string& k) const {
        for (const auto& [key, v] : fields)
            if (key == k) return v;
        return {};
    }
    void set(const std::string& k, const std::string& v) {
        for (auto& [key, old] : fields)
            if (key == k) {
                old = v;
                return;
            }
        fields.emplace_back(k, v);
    }
    void erase(const std::string& k) {
        std::erase_if(fields, [&](const auto& f) { return f.first == k; });
    }
};

struct Book {
    std::vector<Entry> entries;
    Entry* find(const std::string& name) {
        for (Entry& e : entries)
            if (strcasecmp(e.name.c_str(), name.c_str()) == 0) return &e;
        return nullptr;
    }
};

std::string escape(const std::string& v) {
    std::string out;
    for (unsigned char c : v) {
        if (c < 32 || c == 127 || c == '%') {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool unescape(const std::string& v, std::string& out) {
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '%') {
            out += v[i];
            continue;
        }
        if (i + 2 >= v.size() || !std::isxdigit(static_cast<unsigned char>(v[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(v[i + 2])))
            return false;
        out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

// Reads the phone book: a missing file is an empty book; false when it
// cannot be read or is not a phone book.
bool load(const fs::path& file, Book& book) {
    book.entries.clear();
    std::error_code ec;
    if (!fs::exists(file, ec)) return !ec;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    std::string all;
    char buf[8192];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, n);
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) return false;
    std::vector<std::string> lines;
    for (size_t p = 0; p < all.size();) {
        size_t e = all.find('\n', p);
        if (e == std::string::npos) e = all.size();
        std::string l = all.substr(p, e - p);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
        p = e + 1;
    }
    if (lines.empty() || lines[0] != kHeader) return false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.empty()) continue;
        if (l.front() == '[' && l.back() == ']' && l.size() >= 2) {
            Entry e;
            if (!unescape(l.substr(1, l.size() - 2), e.name)) return false;
            book.entries.push_back(std::move(e));
            continue;
        }
        const size_t eq = l.find('=');
        if (eq == std::string::npos || book.entries.empty()) return false;
        std::string v;
        if (!unescape(l.substr(eq + 1), v)) return false;
        book.entries.back().fields.emplace_back(l.substr(0, eq), v);
    }
    return true;
}

// Writes the whole phone book to a private temporary file beside it and
// renames it over the old one.
bool save(const fs::path& file, const Book& book) {
    std::string body = std::string(kHeader) + "\r\n";
    for (const Entry& e : book.entries) {
        body += "[" + escape(e.name) + "]\r\n";
        for (const auto& [k, v] : e.fields) body += k + "=" + escape(v) + "\r\n";
    }
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string tmpl = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());   // mode 0600
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < body.size();) {
        const ssize_t w = ::write(fd, body.data() + done, body.size() - done);
        if (w > 0) done += static_cast<size_t>(w);
        else if (!(w < 0 && errno == EINTR)) ok = false;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmpl.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

// One reader or writer of the phone book at a time: a lock within the
// process and a lock file beside the book between processes.
class BookLock {
public:
    explicit BookLock(const fs::path& book) : g_(mutex()) {
        fd_ = ::open((book.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~BookLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    std::lock_guard<std::mutex> g_;
    int fd_ = -1;
};

// ---- sealed passwords

// The key, made on first use; false when it cannot be made or read.
bool passwordKey(const fs::path& file, unsigned char key[crypto_secretbox_KEYBYTES]) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            const bool ok = ::fstat(fd, &st) == 0 && st.st_size == crypto_secretbox_KEYBYTES &&
                            ::read(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES;
            ::close(fd);
            return ok;
        }
        if (errno != ENOENT) return false;
        // a new key, written privately and linked into place (a key another
        // program made at the same time wins)
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        std::string tmpl = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
        const int t = ::mkstemp(tmpl.data());
        if (t < 0) return false;
        unsigned char fresh[crypto_secretbox_KEYBYTES];
        randombytes_buf(fresh, sizeof fresh);
        const bool written = ::write(t, fresh, sizeof fresh) == static_cast<ssize_t>(sizeof fresh) && ::fsync(t) == 0;
        sodium_memzero(fresh, sizeof fresh);
        ::close(t);
        const bool linked = written && (::link(tmpl.c_str(), file.c_str()) == 0 || errno == EEXIST);
        ::unlink(tmpl.c_str());
        if (!linked) return false;
    }
    return false;
}

bool seal(const fs::path& keyPath, const std::string& password, std::string& out) {
    static const bool ready = sodium_init() >= 0;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!ready || !passwordKey(keyPath, key)) return false;
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size(), '\0');
    auto* b = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(b, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(b + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(password.data()),
                          password.size(), b, key);
    sodium_memzero(key, sizeof key);
    std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), b, box.size(), sodium_base64_VARIANT_ORIGINAL);
    b64.resize(std::strlen(b64.c_str()));
    out = "sealed:" + b64;
    return true;
}

// ---- entries

// A name the phone book can hold: 1-256 characters, not starting with a
// point or a blank, no control characters, no ";" (it ends a name in the
// entry list).
bool validName(const std::string& n) {
    if (n.empty() || n.size() > kMaxName || n.front() == '.' || n.front() == ' ') return false;
    for (unsigned char c : n)
        if (c < 32 || c == 127 || c == ';') return false;
    return true;
}

const char* errorName(unsigned e) {
    switch (e) {
    case eBufferInvalid: return "ERROR_BUFFER_INVALID";
    case eCannotOpenPhonebook: return "ERROR_CANNOT_OPEN_PHONEBOOK";
    case eCannotFindEntry: return "ERROR_CANNOT_FIND_PHONEBOOK_ENTRY";
    default: return nullptr;
    }
}

int dialParamsCode(unsigned e) {
    switch (e) {
    case eBufferInvalid: return -6;
    case eCannotOpenPhonebook: return -7;
    case eCannotFindEntry: return -8;
    default: return -9;
    }
}

// Reads the entry's dial parameters, sets user and password and writes them
// back. 0 done, else the error number (logged with `what` "Get" or "Set").
unsigned setDialParams(const Log& log, const std::string& entry, const std::string& user,
                       const std::string& password) {
    const fs::path file = phoneBookFile();
    BookLock lock(file);
    Book book;
    unsigned err = 0;
    const char* op = "RasGetEntryDialParams";
    Entry* e = nullptr;
    if (!load(file, book)) {
        err = eCannotOpenPhonebook;
    } else if (!(e = book.find(entry))) {
        err = eCannotFindEntry;
    } else {
        op = "RasSetEntryDialParams";
        std::string sealed;
        if (user.size() > kMaxCredential || password.size() > kMaxCredential) {
            err = eBufferInvalid;
        } else if (!password.empty() && !seal(keyFile(file), password, sealed)) {
            err = eNoKey;
        } else {
            e->set("User", user);
            if (password.empty()) e->erase("Password");
            else e->set("Password", sealed);
            if (!save(file, book)) err = eCannotWrite;
        }
    }
    if (err) {
        if (const char* n = errorName(err)) log("%s Error: %x %s", op, err, n);
        else log("%s Unknown Error: %x", op, err);
    }
    return err;
}

// The device of a modem line, as its device configuration ("comm/datamodem").
// 0 or the negative result for the line.
using DeviceFn = int32_t (*)(int32_t, char*);

DeviceFn modemDeviceFn() {
    static DeviceFn fn = [] {
        void* lib = ::dlopen((fs::path(libraryFolder()) / "serlink.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!lib) lib = ::dlopen((fs::path(libraryFolder()) / "serlink.so").c_str(), RTLD_NOW);
        return lib ? reinterpret_cast<DeviceFn>(::dlsym(lib, "PtlModemDevice")) : nullptr;
    }();
    return fn;
}

int lineDeviceConfig(const Log& log, int line, std::string& config) {
    const DeviceFn fn = modemDeviceFn();
    if (!fn) {
        log("LineGetDevConfig Operation Unavailable");
        return -33;
    }
    std::string dev(1024, ' ');
    if (line < 0 || fn(line, dev.data()) != 1) {
        log("LineGetDevConfig Bad Device ID");
        return -30;
    }
    while (!dev.empty() && dev.back() == ' ') dev.pop_back();
    struct stat st {};
    if (::stat(dev.c_str(), &st) != 0) {
        log("LineGetDevConfig No Device");
        return -40;
    }
    if (!S_ISCHR(st.st_mode)) {
        log("LineGetDevConfig No Driver");
        return -31;
    }
    config = "comm/datamodem " + dev;
    return 0;
}

// The modem line's name through the telephony start-up; 0 or the result.
int lineName(const Log& log, int line, std::string& name) {
    const int lines = PtlTAPI_INIT();
    if (lines <= 0) {
        log("Cant get modem name PtlTAPI_INIT rtn: %d", lines);
        return -20;
    }
    int r = 0;
    const int count = PtlModemCount();
    std::string n(512, ' ');
    int got = 0;
    if (count == 0) {
        log("Can't get modem name modem count is 0");
        r = -21;
    } else if (line >= count) {
        log("modem_id: %d is greater than or equal to modem_count: %d", line, count);
        r = -22;
    } else if ((got = PtlModemName(line, n.data())) != 1) {
        log("modem_id: %d got invalid name return: %d", line, got);
        r = -22;
    } else {
        while (!n.empty() && n.back() == ' ') n.pop_back();
        name = n;
    }
    PtlTAPI_Shutdown();
    return r;
}

Entry fromScratch(const std::string& modem, const std::string& config) {
    Entry e;
    e.set("Options", "UseCountryAndAreaCodes,RemoteDefaultGateway,SoftwareCompression");
    e.set("CountryID", "1");
    e.set("CountryCode", "1");
    e.set("Protocols", "IP");
    e.set("Framing", "PPP");
    e.set("DeviceType", "modem");
    e.set("DeviceName", modem);
    e.set("DeviceConfig", config);
    return e;
}

int create(const Log& log, const std::string& name, const std::string& user, const std::string& password,
           const std::string& phone, const std::string& area, int countryCode, int countryId, int source,
           const std::string& sourceEntry, int modemControl, int modemIndex) {
    const fs::path file = phoneBookFile();
    {
        BookLock lock(file);
        Book book;
        // 1. the new name
        if (!validName(name)) {
            log("Invalid Dialup Name - can not set up dialup with this name");
            return -2;
        }
        if (!load(file, book)) {
            log("Invalid Dialup Name - Other RAS Error: %x", static_cast<unsigned>(eCannotOpenPhonebook));
            return -4;
        }
        if (book.find(name)) {
            log("Invalid Dialup Name - Name is already defined in system");
            return -3;
        }
        // 2. the prototype: the first entry
        const std::string prototype = book.entries.empty() ? std::string() : book.entries.front().name;
        log("modem_control=%d modem_id=%d", modemControl, modemIndex);
        // 3. the modem
        std::string modem, config;
        if (modemControl == DIALNET_MODEM_BY_INDEX || modemControl == DIALNET_MODEM_LINE0) {
            const int line = modemControl == DIALNET_MODEM_LINE0 ? 0 : modemIndex;
            if (int r = lineDeviceConfig(log, line, config)) return r;
            if (int r = lineName(log, line, modem)) return r;
        } else if (modemControl == DIALNET_MODEM_IGNORED) {
            log("Ignoring Modem Information");
        } else {
            log("Invalid Modem Control Setting:%d", modemControl);
            return -42;
        }
        // 4. the entry's source
        Entry e;
        std::string from;
        if (source == DIALNET_FROM_SCRATCH) {
            if (modem.empty()) {
                log("Error - must select valid modem if ras_control = set from scratch");
                return -19;
            }
            e = fromScratch(modem, config);
        } else if (source == DIALNET_COPY_NAMED) {
            if (sourceEntry.empty()) {
                log("Error Invalid RAS Device: ras_control:%d ras_device:<%s>", source, logged(sourceEntry).c_str());
                return -17;
            }
            from = sourceEntry;
        } else if (source == DIALNET_COPY_FIRST) {
            if (prototype.empty()) {
                std::string list;
                for (const Entry& x : book.entries) list += x.name + ";";
                log("Error No RAS Device Defined to Copy as Prototype: ras_control:%d entry_strings:<%s>", source,
                    logged(list).c_str());
                return -18;
            }
            from = prototype;
        } else {
            log("Error - Invalid ras_control parameter: %d", source);
            return -19;
        }
        if (!from.empty()) {
            const Entry* src = book.find(from);
            if (!src) {
                log("RasGetEntryProperties Error: %x ERROR_CANNOT_FIND_PHONEBOOK_ENTRY",
                    static_cast<unsigned>(eCannotFindEntry));
                return -14;
            }
            e = *src;   // the entry's properties; its user name and password stay its own
            e.erase("User");
            e.erase("Password");
            if (!modem.empty()) {
                e.set("DeviceType", "modem");
                e.set("DeviceName", modem);
                e.set("DeviceConfig", config);
            }
        }
        // 5. number and codes
        e.name = name;
        e.set("AreaCode", area);
        e.set("PhoneNumber", phone);
        if (!area.empty()) {
            std::string opts = e.get("Options");
            if (opts.find("UseCountryAndAreaCodes") == std::string::npos)
                opts = opts.empty() ? "UseCountryAndAreaCodes" : "UseCountryAndAreaCodes," + opts;
            e.set("Options", opts);
            e.set("CountryID", std::to_string(countryId));
            e.set("CountryCode", std::to_string(countryCode));
        }
        // 6. written under the new name
        book.entries.push_back(e);
        if (!save(file, book)) {
            log("RAS SetEntry Error: %x", static_cast<unsigned>(eCannotWrite));
            return -5;
        }
    }
    if (unsigned err = setDialParams(log, name, user, password)) {
        log("Failed to set login and password in RAS Error: %x", err);
        // the entry goes again, so that the same set-up can be tried again
        BookLock lock(file);
        Book book;
        if (load(file, book)) {
            std::erase_if(book.entries, [&](const Entry& e) { return strcasecmp(e.name.c_str(), name.c_str()) == 0; });
            save(file, book);
        }
        return -5;
    }
    log("Dialup entry %s set up; it is not dialled on this system", name.c_str());
    return 1;
}

}  // namespace

extern "C" {

int32_t PtlINET_GetDialupNetworkID(int32_t port, char* out) {
    if (!goodPort(port)) return -1;
    const Log log(port);
    const fs::path file = phoneBookFile();
    Book book;
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        BookLock lock(file);
        ok = load(file, book);
    }
    if (!ok) {
        log("RasEnumEntries Error: %x ERROR_CANNOT_OPEN_PHONEBOOK", static_cast<unsigned>(eCannotOpenPhonebook));
        return -2;
    }
    std::string list;
    const size_t cap = out ? std::strlen(out) : 0;
    size_t listed = 0;
    for (const Entry& e : book.entries) {
        if (list.size() + e.name.size() + 1 > cap) break;
        list += e.name + ";";
        ++listed;
    }
    if (listed < book.entries.size())
        log("Dialup entry list: %zu of %zu entries fit the list", listed, book.entries.size());
    if (out) {
        std::memcpy(out, list.data(), list.size());
        std::memset(out + list.size(), ' ', cap - list.size());
    }
    return 1;
}

int32_t PtlINET_SetDialupNetworkParms(int32_t port, const char* entry, const char* user, const char* password) {
    if (!goodPort(port)) return -1;
    const Log log(port);
    const unsigned err = setDialParams(log, text(entry), text(user), text(password));
    return err ? dialParamsCode(err) : 1;
}

int32_t PtlINET_SetDialupNetworkPhoneNumber(int32_t port, const char* entry, const char* areaCode,
                                            const char* phoneNumber) {
    if (!goodPort(port)) return -1;
    const Log log(port);
    const fs::path file = phoneBookFile();
    BookLock lock(file);
    Book book;
    Entry* e = nullptr;
    if (!load(file, book) || !(e = book.find(text(entry)))) {
        log("RasGetEntryProperties Error: cannot read entry <%s>", logged(text(entry)).c_str());
        return -1;
    }
    if (!text(phoneNumber).empty()) e->set("PhoneNumber", text(phoneNumber));
    if (text(areaCode).size() > 1) e->set("AreaCode", text(areaCode));
    if (!save(file, book)) {
        log("RasSetEntryProperties Error: %x", static_cast<unsigned>(eCannotWrite));
        return -1;
    }
    return 1;
}

int32_t PtlINET_SetNewDialupNetworkParms(int32_t port, const char* entry, const char* user, const char* password,
                                         const char* phoneNumber, const char* areaCode, int32_t countryCode,
                                         int32_t countryId, int32_t entrySource, const char* sourceEntry,
                                         int32_t modemControl, int32_t modemIndex) {
    if (!goodPort(port)) return -1;
    const Log log(port);
    return create(log, text(entry), text(user), text(password), text(phoneNumber), text(areaCode), countryCode,
                  countryId, entrySource, text(sourceEntry), modemControl, modemIndex);
}

}  // extern "C"
