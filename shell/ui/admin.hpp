// The administration program's state for one run (one Admin per process,
// created by the program and passed by reference to the menu, the bar, the
// launchers and the loops) and the registration seams that later screens
// use to plug themselves in:
//
//   admin.actions   menu items and bar buttons, by menu path:
//       admin.actions.add("Files/Insurance Carriers",
//                         [](shell::Admin& a, const std::string&) { claims::CTLD08800(a.s, ...); });
//     A bar button that works on a file calls the action of its menu item
//     with the file name as the argument (the "Edit TEST.CMD Command File"
//     button calls "Editors/Command File Editor" with "TEST.CMD"). An item
//     or button whose action nobody registered says that it is not
//     available in this version.
//   admin.screens   the screen table of the navigation loops (navigation.hpp).
//   admin.options   the ZQXOP option screens by letter (navigation.hpp).
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "shell/errorsys.hpp"
#include "shell/ui/navigation.hpp"
#include "shell/zqini.hpp"

namespace zq::shell {

namespace fs = std::filesystem;

// Where the program hands documents and pages to other programs, from
// "programs.ini" in the program directory: lines KEY=value, the value as
// written (case kept), later lines winning. Program lists are separated by
// ";" and tried in order; when none of them starts, the desktop's default
// handler (xdg-open) opens the file or address.
//   TEXTEDITOR=   programs for text files (Error.log, TCF files that are not X12)
//   PDFREADER=    programs for PDF files
//   BROWSER=      programs for web pages
//   WORDPROCESSOR=  programs for RTF documents
//   DOCUMENTATION=  the address of the product documentation pages
//   SUPPORTPAGE=  the address of the product support page
// The crash report's settings are read from the same file
// (comms/crash_report.hpp: SUPPORTHOST=, SUPPORTFTPPASSWORD=,
// SUPPORTPASSPHRASE=, SUPPORTFTPTLS=, TRANSFERTIMEOUT=).
struct ProgramSettings {
    std::vector<std::string> textEditors, pdfReaders, browsers, wordProcessors;
    std::string documentationUrl, supportUrl;
};
ProgramSettings readProgramSettings(const fs::path& dir);

struct Admin;
using Action = std::function<void(Admin&, const std::string& arg)>;

// Menu and bar actions by menu path ("Utilities/Reindex Files").
class Actions {
public:
    void add(std::string path, Action action);
    const Action* find(std::string_view path) const;
    bool has(std::string_view path) const { return find(path) != nullptr; }

private:
    std::map<std::string, Action, std::less<>> actions_;
};

struct Admin {
    explicit Admin(platform::Session& session);
    ~Admin();
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    platform::Session& s;
    platform::gui::Kit& kit() const { return *s.kit; }

    // Fixed for the program.
    std::string programCode = "ZQK4M510";
    std::string translatorCode = "ZQK4M520";
    std::string version;                  // " 1.18H-20"
    std::string systemId = "S0000000";

    // Where it runs.
    fs::path baseDir;                     // the program directory
    fs::path dataDir;
    bool dataDirFromIni = false;          // the data directory came from zq.ini DATADIRECTORY=
    std::string databaseName;             // chosen with "Select Database"

    // The settings and the current practice.
    SettingsStrings settings = SettingsStrings::defaults();
    int logonSecurity = 0;                // handed to the translator as its quit flag
    std::string providerId = "?";         // "P0000001" for a solo-provider system
    std::string institutionId = "?";      // "I0000001" for an institution system
    bool supportOnline = false;           // zq.ini SUPPORT=ONLINE
    bool transferLibraries = false;       // serlink and netxfer present at start
    ReportSender sendReport;              // the crash report's sender; empty: not configured
    bool archiveOn = false;               // working on an archive database
    ProgramSettings programs;

    // The registration seams.
    Actions actions;
    ScreenTable screens;
    std::map<char, OptionScreen> options;

    // The steps the program is in, for the error handler.
    StepTrail trail;

    // The main window while it runs, and the splash while it shows.
    platform::gui::MainWindow* window = nullptr;
    std::unique_ptr<platform::gui::Dialog> splash;

    // The session works in `dir` from now on.
    void changeDir(const fs::path& dir);
    // Closes the main window, which ends the program.
    void closeWindow();
    // What the error handler says about the program.
    ProgramInfo programInfo() const;
    // Runs the action of a menu path with `arg`, or says that it is not
    // available in this version.
    void run(std::string_view path, const std::string& arg = {});
};

// ---- small helpers of the administration program

// ZQFILE: mode 0, how many files of the current directory match `mask`
// ("*.cmd", letter case ignored); mode 1, the name of the n-th of them
// (from 1; "" when there is none). Only names longer than two characters of
// regular files count; names are in alphabetical order.
std::string ZQFILE(platform::Session& s, std::string_view mask, int mode, int n = 0);
std::vector<std::string> matchingFiles(platform::Session& s, std::string_view mask);

// ZQ_DBTYPE: system type 0 closes the main window (the program ends) and
// gives "?"; type 1 with n 1 gives "P0000001", type 2 with n 2 "I0000001";
// anything else "?".
std::string ZQ_DBTYPE(Admin& a, int systemType, int n);

// ZQGETBASEDIR: DATADIR of "base.cfg" in the current directory, trimmed;
// "" when the file or value is missing.
std::string ZQGETBASEDIR(platform::Session& s);

// Ids as screens show them: the prefix, "-" and the digits after the id's
// letters without leading zeros (the last digit always kept):
// ZQ_PERSID("P0000123") "P-123", ZQ_PBSID("PB0000000000") "PB-0".
std::string ZQ_PERSID(std::string_view id);
std::string ZQ_PSID(std::string_view id);
std::string ZQ_INSTSID(std::string_view id);
std::string ZQ_INVSID(std::string_view id);
std::string ZQ_PBSID(std::string_view id);
std::string ZQ_RSSID(std::string_view id);

// CTLD30400: returns its first argument.
template <class T, class... Rest> T CTLD30400(T value, Rest&&...) { return value; }

// Whether a transfer library ("serlink", "netxfer") is in `dir` under one of
// the names it may carry there (name.so, libname.so, name.dll).
bool libraryPresent(const fs::path& dir, std::string_view name);

}  // namespace zq::shell
