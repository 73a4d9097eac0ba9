// Carrier passwords at rest (the Password of an X12 transaction
// configuration, QDB66H of qdb660).
//
// The password is kept enciphered (libsodium secretbox, a random nonce per
// save) in "qdb660.pwd" beside the table, one line per configuration key;
// the table's field then holds only the mark "*ENCRYPTED*". The key is 32
// random bytes, 64 hexadecimal digits, in the file named by CARRIERKEYFILE=
// in "programs.ini" of the program directory ("zqcarrier.key" in the
// program directory when not set), made with mode 0600 on the first save:
// outside the data directory, so a copy of the data alone does not give the
// passwords away. The table, its scripts (qdb360) and the password file are
// readable by their owner only.
//
// A password stored in clear by an earlier version is read as it is, and is
// enciphered when its configuration is next saved.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::x12out {

inline constexpr std::string_view kEncryptedMark = "*ENCRYPTED*";
inline constexpr std::string_view kCarrierSecretsFile = "qdb660.pwd";

// The key file the setting names.
std::filesystem::path carrierKeyFile(const platform::Session& s);

// Enciphers `password` for `configKey` into the password file of the
// session's data directory and gives what the table's field is to hold:
// the mark, or "" for an empty password (its line is removed). Throws
// platform::Error when the key cannot be read or made, or the file written.
std::string sealCarrierPassword(platform::Session& s, std::string_view configKey, std::string_view password);

// The password of `configKey` from what the field holds: a clear value as it
// is; the mark, the deciphered password. Throws platform::Error when it
// cannot be deciphered (no key, another key, no line for the key).
std::string openCarrierPassword(platform::Session& s, std::string_view configKey, std::string_view field);

// Makes the named tables of the session's data directory (with their
// memo files) readable and writable by their owner only.
void keepTablesPrivate(platform::Session& s, std::initializer_list<std::string_view> tables);

}  // namespace zq::x12out
