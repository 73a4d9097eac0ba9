// Starting the other programs of the system from the administration
// program: the translator for a command file, the outside communications
// program for a script, the outside X12 parser. Each closes all tables
// first, starts the program from its own directory with an argument list
// (never through a shell) and waits for it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform { class Session; }

namespace zq::shell {

namespace fs = std::filesystem;
struct Admin;

// A program to start: its file, its arguments and where it runs.
struct Launch {
    fs::path program;
    std::vector<std::string> args;
    fs::path workingDir;
};

// The program file of a program code in `dir` ("ZQK4M520" -> dir/zqk4m520,
// any letter case); nothing when it is not there.
std::optional<fs::path> programFile(const fs::path& dir, std::string_view code);

// The command file argument of ZQ_520: ".cmd" added when the name holds no
// "." before its last character; the data directory put in front unless it
// came from zq.ini DATADIRECTORY=.
std::string translatorCommandFile(std::string_view name, const fs::path& dataDir, bool dataDirFromIni);
// The script argument of ZQ_540: ".zqs" added to a name without "."; the
// data directory put in front.
std::string communicationsScriptFile(std::string_view name, const fs::path& dataDir);

// The launches (nothing when the program file is missing).
std::optional<Launch> translatorLaunch(const Admin& a, std::string_view commandFile);
std::optional<Launch> communicationsLaunch(const Admin& a, std::string_view script);
std::optional<Launch> parserLaunch(const Admin& a, const fs::path& parserDir, std::string_view parserCode);

// ZQRUNWAIT: the small dialog "ZQRunWait Running Return" runs the program
// and waits for it; a program that cannot be started is reported in the
// "Alert" box ("ZQRunWait run error #" ...). Returns the program's exit
// code, or -1 when it did not start or ended by a signal.
int ZQRUNWAIT(platform::Session& s, const Launch& launch);
// ZQWINEXEC: the same without waiting ("ZQWinExec Running Return").
int ZQWINEXEC(platform::Session& s, const Launch& launch);

// CTLD51001 "Execute Command File" / CTLD51002 "Execute Communications
// Script File": a "Command File:" field, "Browse" (the file picker on
// "*.cmd" / "*.zqs" in `dir`, keeping the name without its folder), "Run"
// and "Exit". The name typed or picked, "" for "Exit".
std::string CTLD51001(platform::Session& s, std::string_view name, const fs::path& dir);
std::string CTLD51002(platform::Session& s, std::string_view name, const fs::path& dir);

// ZQ_520: the translator for a command file (asked for when `commandFile`
// is empty, confirmed when given), with the logon-security switch as its
// second argument.
void ZQ_520(Admin& a, const std::string& commandFile = {});
// ZQ_540: the outside communications program for a script the user names.
void ZQ_540(Admin& a);
// ZQ_560: the outside X12 parser in `parserDir` with the data directory.
void ZQ_560(Admin& a, const fs::path& parserDir, std::string_view parserCode = "ZQK4M560");
// ZQ_COMM: the outside communications program with `script` (none from the
// menu); also called by the compile-and-transmit screens.
void ZQ_COMM(Admin& a, const std::string& script = {});

}  // namespace zq::shell
