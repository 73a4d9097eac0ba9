/*
 * Encrypts a file under a pass phrase and decrypts it again, one fixed-size chunk at a time, so
 * memory use does not grow with the file. Both directions derive the key from the pass phrase and
 * the salt stored in the file, then run a libsodium stream whose chunks must be handled in order.
 * Results collect in a temporary file that takes the target's name only on commit; any earlier
 * return discards it and leaves an existing target as it was.
 */
#include "libs/crypt/crypt.h"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'Z', 'Q', 'C', 'R', 'Y', 'P', 'T', '1'};
// Part of the file format: decryption reads kChunk plus 17 bytes of overhead, 65553 in all, and
// expects exactly one sealed chunk. With another size, files already written no longer decrypt.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kSalt = crypto_pwhash_SALTBYTES;

bool ready() { return sodium_init() >= 0; }

// The same pass phrase and salt must give the same key, so changing the limits or algorithm locks
// out existing files. False when the derivation fails, for instance for lack of memory.
bool deriveKey(unsigned char* key, size_t keyLen, const char* passPhrase, const unsigned char* salt) {
    return crypto_pwhash(key, keyLen, passPhrase, std::strlen(passPhrase), salt, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                         crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

struct File {
    FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

// The output goes to a temporary name beside it and is renamed over it
// only when complete.
struct Output {
    std::string target, temp;
    File file;
    bool open(const char* name) {
        target = name;
        temp = target + ".tmp" + std::to_string(::getpid());
        file.f = std::fopen(temp.c_str(), "wb");
        return file.f != nullptr;
    }
    bool write(const void* p, size_t n) { return std::fwrite(p, 1, n, file.f) == n; }
    bool commit() {
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on incomplete content.
        const bool ok = std::fflush(file.f) == 0 && ::fsync(::fileno(file.f)) == 0;
        std::fclose(file.f);
        // Null tells both destructors that nothing is left to close or remove.
        file.f = nullptr;
        if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
            std::remove(temp.c_str());
            return false;
        }
        return true;
    }
    ~Output() {
        if (file.f) {
            std::fclose(file.f);
            file.f = nullptr;
            std::remove(temp.c_str());
        }
    }
};

}  // namespace

extern "C" {

int32_t SecureFile(const char* input, const char* output, const char* passPhrase) {
    if (!ready() || !input || !output || !passPhrase || !*passPhrase) return -1;
    File in;
    in.f = std::fopen(input, "rb");
    if (!in.f) return -2;
    Output out;
    if (!out.open(output)) return -3;
    unsigned char salt[kSalt];
    randombytes_buf(salt, sizeof salt);
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    if (!deriveKey(key, sizeof key, passPhrase, salt)) return -1;
    crypto_secretstream_xchacha20poly1305_state st;
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(&st, header, key);
    sodium_memzero(key, sizeof key);
    if (!out.write(kMagic, sizeof kMagic) || !out.write(salt, sizeof salt) || !out.write(header, sizeof header))
        return -3;
    std::vector<unsigned char> buf(kChunk), sealed(kChunk + crypto_secretstream_xchacha20poly1305_ABYTES);
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, kChunk, in.f);
        if (std::ferror(in.f)) return -2;
        // End of file shows only once a read comes up short. A file of 100000 bytes gives chunks
        // of 65536 and 34464, the second final; one of exactly 65536 gives a full chunk and then
        // an empty final one, as does an empty file its only chunk.
        const bool last = std::feof(in.f) != 0;
        unsigned long long len = 0;
        crypto_secretstream_xchacha20poly1305_push(&st, sealed.data(), &len, buf.data(), n, nullptr, 0,
                                                   last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        if (!out.write(sealed.data(), static_cast<size_t>(len))) return -3;
        if (last) break;
    }
    return out.commit() ? 1 : -3;
}

int32_t DesecureFile(const char* input, const char* output, const char* passPhrase) {
    if (!ready() || !input || !output || !passPhrase || !*passPhrase) return -1;
    File in;
    in.f = std::fopen(input, "rb");
    if (!in.f) return -2;
    char magic[sizeof kMagic];
    unsigned char salt[kSalt];
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    if (std::fread(magic, 1, sizeof magic, in.f) != sizeof magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
        std::fread(salt, 1, sizeof salt, in.f) != sizeof salt ||
        std::fread(header, 1, sizeof header, in.f) != sizeof header)
        return -4;
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    if (!deriveKey(key, sizeof key, passPhrase, salt)) return -1;
    crypto_secretstream_xchacha20poly1305_state st;
    const int init = crypto_secretstream_xchacha20poly1305_init_pull(&st, header, key);
    sodium_memzero(key, sizeof key);
    if (init != 0) return -4;
    Output out;
    if (!out.open(output)) return -3;
    std::vector<unsigned char> sealed(kChunk + crypto_secretstream_xchacha20poly1305_ABYTES), plain(kChunk);
    for (;;) {
        const size_t n = std::fread(sealed.data(), 1, sealed.size(), in.f);
        if (std::ferror(in.f)) return -2;
        unsigned long long len = 0;
        unsigned char tag = 0;
        // Each chunk is authenticated before its plain text is written. A wrong pass phrase shows
        // here, on the first chunk, and a file cut exactly between chunks fails here too, as the
        // next read yields 0 bytes.
        if (crypto_secretstream_xchacha20poly1305_pull(&st, plain.data(), &len, &tag, sealed.data(), n, nullptr, 0) != 0)
            return -4;
        if (!out.write(plain.data(), static_cast<size_t>(len))) return -3;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            if (std::fgetc(in.f) != EOF) return -4;   // bytes after the final chunk
            break;
        }
        if (std::feof(in.f)) return -4;                // cut short
    }
    return out.commit() ? 1 : -3;
}

int32_t SecureString(const char*, const char*) { return -1; }

int32_t DesecureString(const char*, const char*) { return -1; }

}  // extern "C"
