// crypt: the file and string cipher (libsodium authenticated encryption).
//
// An enciphered file is this system's own format: the 8 bytes "ZQCRYPT1",
// a 16-byte salt, the 24-byte stream header, then chunks of up to 64 KiB,
// each sealed with XChaCha20-Poly1305 (secretstream), the last one tagged
// final. The key is derived from the pass phrase with Argon2id (libsodium's
// interactive limits). A changed, cut or foreign file, or another pass
// phrase, fails to decipher; no output is left behind then.
//
// Results: 1 done; -1 no pass phrase or no input; -2 the input cannot be
// read; -3 the output cannot be written; -4 the input is damaged, not
// enciphered by this library, or enciphered with another pass phrase.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPT_API __attribute__((visibility("default")))

CRYPT_API int32_t SecureFile(const char* input, const char* output, const char* passPhrase);
CRYPT_API int32_t DesecureFile(const char* input, const char* output, const char* passPhrase);
// The string cipher's two texts carry no pass phrase and no room for the
// longer enciphered text, so it is not offered: both give -1.
CRYPT_API int32_t SecureString(const char* text, const char* other);
CRYPT_API int32_t DesecureString(const char* text, const char* other);

#ifdef __cplusplus
}
#endif
