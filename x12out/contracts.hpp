// Insurance contracts (qdb020), their X12 transaction configurations
// (qdb660, one per transaction under the contract key) and the scripts kept
// line by line in qdb360.
//
// Contract key: owner (8) + carrier (8); a clearing service's own contract
// is its id + "I0000000". Configuration key: contract key + transaction
// code ("AA" 270, "AB" 837, "AC" 276, "AD" 835, "AE" 278).
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::x12out {

struct Transaction {
    const char* code;        // "AB"
    const char* number;      // "837"
    const char* title;       // the configuration dialog's title
    int deleteKind;          // suffix of the delete confirmation (0: none)
};
// In the contract editor's order: 270, 837, 276, 835, 278.
extern const std::array<Transaction, 5> kTransactions;
const Transaction* transaction(std::string_view code);

// The contract key of an owner and carrier; a clearing service (mode 3)
// stands for itself with "I0000000".
std::string contractKey(std::string_view owner, std::string_view carrier);

// One X12 transaction configuration (QDB66B to QDB66J).
struct TxConfig {
    std::string controlMode = "A";   // transmission mode code: a new one is Inactive
    std::string senderId, receiverId, appSender, appReceiver, logon, password, phone, url;
    // Why a stored password could not be read (it is then empty).
    std::string passwordError;
};

// CTLD06900F: "Present" or "Not Present".
std::string CTLD06900F(platform::Session& s, std::string_view configKey);
std::optional<TxConfig> loadConfig(platform::Session& s, std::string_view configKey);
// The password is kept enciphered (x12out/secrets.hpp); a password stored
// in clear is read as it is.
// CTLD06910A and its twins: replaces the row's fields under its record
// lock, or appends the row. False when the lock or append was refused
// (nothing written). Throws platform::Error when the password cannot be
// enciphered (nothing written to the table).
bool saveConfig(platform::Session& s, std::string_view configKey, const TxConfig& c);
// CTLD06910C and its twins: deletes the row (record lock). False when it
// was missing or locked.
bool deleteConfig(platform::Session& s, std::string_view configKey);

// CTLD06900H: "Y" when the answer typed is "YES" in any case, else `flag`.
std::string CTLD06900H(std::string_view flag, std::string_view answer);
// CTLD06900B: with flag "Y", deletes the contract row and the five
// configuration rows of its key that exist (each under its record lock).
// Returns the rows deleted.
int CTLD06900B(platform::Session& s, std::string_view flag, std::string_view contractKey);

// ---- scripts (qdb360 rows: key + line number right-aligned in 4)

// The lines of a script key, each trimmed and ended with CR LF.
std::string loadScript(platform::Session& s, std::string_view scriptKey);
// UPD06907: stores `text` as the script's lines: the rows of the key are
// deleted and the table packed (exclusive use), then one row per line
// (split at CR LF; a last line without one is kept), each cut to 72
// characters. Without exclusive use of the table nothing changes and the
// answer is false.
bool UPD06907(platform::Session& s, std::string_view scriptKey, std::string_view text);

// CTLD06908A: writes the script of `scriptKey` to `file` (mode 0600) as plain text:
// every qdb360 row whose key begins with it, in key order, one line a row
// with its trailing blanks dropped, each ended by CR LF; the file is
// written whole and replaces the old one in one step. False, with the
// reason in `error`, when the table cannot be read or the file written.
bool CTLD06908A(platform::Session& s, const std::filesystem::path& file, std::string_view scriptKey,
                std::string& error);

}  // namespace zq::x12out
