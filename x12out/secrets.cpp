/*
 * Keeps carrier passwords as enciphered lines in a file of their own. Sealing loads or makes the
 * key, turns the password into a base64 line, then locks the data folder and rewrites the whole
 * file with the old line of that configuration key replaced. Opening goes the other way: it finds
 * the line, decodes it and deciphers it with the same key, which it never makes itself. The mark
 * in the table's field tells a sealed password from one stored in clear.
 */
#include "x12out/secrets.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/keyfile.hpp"

namespace zq::x12out {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// Every use of libsodium here comes after this call. Repeated calls are fine: sodium_init() gives
// 1 when the library is already set up, and only a negative result is a failure.
void initSodium() {
    if (sodium_init() < 0) throw platform::Error("libsodium could not be initialised");
}

// The key, from its file; made (random, mode 0600, never replacing one
// another program made first) when `make` and the file is missing.
std::vector<unsigned char> loadKey(const fs::path& file, bool make) {
    std::vector<unsigned char> key(crypto_secretbox_KEYBYTES);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        if (!make) throw platform::Error("the carrier password key " + file.string() + " is missing");
        initSodium();
        randombytes_buf(key.data(), key.size());
        std::string hex(key.size() * 2 + 1, '\0');
        sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
        hex.pop_back();
        // The process id keeps two programs from sharing a work file. link() fails with EEXIST
        // when the key file is already there, where a rename would replace it and leave every
        // password sealed with the first key unreadable.
        const fs::path work = file.string() + "." + std::to_string(::getpid()) + ".new";
        platform::writeFileAtomic(work, hex + "\r\n", kOwnerOnly);
        const int linked = ::link(work.c_str(), file.c_str());
        // Saved at once, since removing the work file may change errno.
        const int err = errno;
        fs::remove(work, ec);
        if (linked != 0 && err != EEXIST)
            throw platform::Error("the carrier password key " + file.string() + " cannot be made: " + std::strerror(err));
    }
    // Read back even when a key was just made: if another program linked its file first, the
    // random bytes above are not the key in use and must be overwritten by the file's.
    std::string text = platform::readFile(file);
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    size_t len = 0;
    // 32 bytes need exactly 64 digits. With no end pointer given, sodium_hex2bin also fails on a
    // character that is not a digit, so a damaged file never yields a partial key.
    if (text.size() != key.size() * 2 ||
        sodium_hex2bin(key.data(), key.size(), text.data(), text.size(), nullptr, &len, nullptr) != 0 ||
        len != key.size())
        throw platform::Error("the carrier password key " + file.string() + " is not 64 hexadecimal digits");
    return key;
}

// Sealing and opening both build the key here, so blanks around a configuration key make no
// difference to the 18 characters they compare.
std::string padKey(std::string_view configKey) { return platform::padded(platform::trimmed(configKey), 18); }

// The lines of the password file: key (18) + " " + base64(nonce, box).
std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::error_code ec;
    // No file yet means no passwords: the first save starts from an empty list.
    if (!fs::exists(file, ec)) return lines;
    const std::string text = platform::readFile(file);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        std::string l = text.substr(pos, e - pos);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // 18 characters of key and one blank make 19, so a line kept here has at least one
        // character of base64 and substr(19) is in range. Shorter lines are dropped, and so vanish
        // at the next save.
        if (l.size() > 19) lines.push_back(std::move(l));
        pos = e + 1;
    }
    return lines;
}

// Holds the data directory's password file for one change at a time.
class FileLock {
public:
    // The folder is locked, not the password file, which may not exist yet. flock is advisory: it
    // holds back only programs that take the same lock.
    explicit FileLock(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw platform::Error("the folder " + dir.string() + " cannot be locked: " + std::strerror(errno));
    }
    // Closing the descriptor also gives up the lock.
    ~FileLock() { ::close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

}  // namespace

// A blank CARRIERKEYFILE= counts as not set.
fs::path carrierKeyFile(const platform::Session& s) {
    const shell::KeyFile f = shell::KeyFile::load(platform::resolvePath("programs.ini", s.programDir()), 0);
    if (const shell::KeyLine* l = f.last("CARRIERKEYFILE=")) {
        const std::string v = platform::trimmed(l->afterText("CARRIERKEYFILE="));
        if (!v.empty()) return platform::resolvePath(v, s.programDir());
    }
    return s.programDir() / "zqcarrier.key";
}

std::string sealCarrierPassword(platform::Session& s, std::string_view configKey, std::string_view password) {
    const fs::path file = s.resolve(kCarrierSecretsFile);
    const std::string key = padKey(configKey);
    std::string line;
    if (!password.empty()) {
        const std::vector<unsigned char> k = loadKey(carrierKeyFile(s), true);
        initSodium();
        // Nonce (24 bytes), authentication tag (16), then the enciphered text: a password of 10
        // characters gives 50 bytes, or 68 characters of base64.
        std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + password.size());
        randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(password.data()), password.size(), sealed.data(),
                              k.data());
        std::string b64(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(b64.data(), b64.size(), sealed.data(), sealed.size(), sodium_base64_VARIANT_ORIGINAL);
        // The encoded length counts the closing NUL, which must not reach the file.
        b64.resize(std::strlen(b64.c_str()));
        line = key + " " + b64;
    }
    // Held from the reading to the writing: two saves that read the same lines would otherwise
    // each write a file without the other's change. Enciphering is done before, so a failure there
    // leaves the file untouched.
    FileLock lock(file.parent_path());
    std::vector<std::string> lines = readLines(file);
    // Runs for an empty password too, which is how its line is removed.
    std::erase_if(lines, [&](const std::string& l) { return l.compare(0, 18, key) == 0; });
    if (!line.empty()) lines.push_back(line);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    platform::writeFileAtomic(file, text, kOwnerOnly);
    return password.empty() ? std::string() : std::string(kEncryptedMark);
}

std::string openCarrierPassword(platform::Session& s, std::string_view configKey, std::string_view field) {
    if (platform::trimmed(field) != kEncryptedMark) return std::string(field);
    const std::string key = padKey(configKey);
    std::string b64;
    // Runs through to the end, so the last of several lines for one key counts.
    for (const std::string& l : readLines(s.resolve(kCarrierSecretsFile)))
        if (l.compare(0, 18, key) == 0) b64 = l.substr(19);
    if (b64.empty()) throw platform::Error("the carrier password of " + platform::trimmed(configKey) + " is missing from " +
                                           std::string(kCarrierSecretsFile));
    const std::vector<unsigned char> k = loadKey(carrierKeyFile(s), false);
    initSodium();
    // Base64 text is longer than the bytes it stands for, so its own length is room enough.
    std::vector<unsigned char> sealed(b64.size());
    size_t len = 0;
    // At least 40 bytes, nonce and tag, must be there; with fewer, the subtraction that sizes the
    // password would wrap around to a huge number.
    if (sodium_base642bin(sealed.data(), sealed.size(), b64.data(), b64.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        throw platform::Error("the carrier password of " + platform::trimmed(configKey) + " is damaged");
    std::string password(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is checked before anything is deciphered: another key or a single changed byte ends
    // in the error, never in a wrong password.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()),
                                   sealed.data() + crypto_secretbox_NONCEBYTES, len - crypto_secretbox_NONCEBYTES,
                                   sealed.data(), k.data()) != 0)
        throw platform::Error("the carrier password of " + platform::trimmed(configKey) +
                              " cannot be read with the key " + carrierKeyFile(s).string());
    return password;
}

void keepTablesPrivate(platform::Session& s, std::initializer_list<std::string_view> tables) {
    for (std::string_view t : tables)
        for (const char* ext : {".dbf", ".dbt"}) {
            // A table without a memo file is normal, so a missing file is passed over.
            const fs::path p = s.resolve(std::string(t) + ext);
            std::error_code ec;
            if (fs::exists(p, ec)) ::chmod(p.c_str(), kOwnerOnly);
        }
}

}  // namespace zq::x12out
