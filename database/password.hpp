// The data-directory password: asked at start when [SYSTEM] letter 8 is "B"
// (zq.ini PASSWORD=YES). The password file "P0000000.pf" in the data
// directory holds one line: a salted, slow hash of the password (never the
// password itself, nor anything it could be recovered from), ended by CR.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include "platform/session.hpp"

namespace zq::database {

inline constexpr std::string_view kPasswordFile = "P0000000.pf";

// The two dialogs of the gate, supplied by the screen layer: the "PASSWORD"
// dialog returns the text typed; the "CONFIRM PASSWORD" dialog (ZQPASSADM)
// returns the confirmation typed.
struct PasswordDialogs {
    std::function<std::string()> enter;
    std::function<std::string()> confirm;
};

// The password gate: true when the program may go on (no password asked,
// or the password is right or has just been set). False after "Password Not
// Correct." (the caller ends the program), and also when no password dialog
// is available to ask with.
bool ZQPASSWORD(platform::Session& s, std::string_view sysini,
                const std::filesystem::path& dataDir, const PasswordDialogs& dialogs);

// "Y" when `password` is right; with no password file yet, "Y" when the
// confirmation (asked through `confirm`) is longer than one character and
// equals the password, which is then stored; else "N".
std::string ZQPASSB(platform::Session& s, std::string_view password,
                    const std::filesystem::path& dataDir,
                    const std::function<std::string()>& confirm);

// ZQPASSB, showing "Password Not Correct." on "N". False: end the program.
bool ZQPASSA(platform::Session& s, std::string_view password,
             const std::filesystem::path& dataDir, const std::function<std::string()>& confirm);

// Whether `stored` (the password file's line) is a hash this program can check.
bool isPasswordHash(std::string_view stored);
// The hash line for a password (salted; a new salt on every call).
std::string hashPassword(std::string_view password);

}  // namespace zq::database
