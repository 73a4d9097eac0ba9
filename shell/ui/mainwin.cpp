/*
 * Builds and runs the administration program's main window, from choosing the data directory to
 * the exit code. Menu rows and many bar buttons refer to actions by name; registerShellActions
 * supplies the shell's own, and BUILDMENU tests for each name, so registration has to come before
 * MAIN. Once the window shows, the database is checked and the provider and institution ids are
 * set; switching to another database repeats that check. The functions share one Admin, and the
 * window's callbacks keep a pointer to it, so it must outlive the window.
 */
#include "shell/ui/mainwin.hpp"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>

#include "database/ui/screens.hpp"
#include "platform/gui/launch.hpp"
#include "platform/paths.hpp"
#include "platform/values.hpp"
#include "shell/ui/launchers.hpp"
#include "shell/ui/settings_screens.hpp"
#include "shell/sysdef.hpp"
#include "shell/ui/systype.hpp"
#include "web/face.hpp"

namespace zq::shell {

namespace gui = platform::gui;

// ---- the menu bar

std::string MenuRow::actionName() const {
    // The key of an action is "menu/item" unless the row gives one of its own. That tells the two
    // "Documentation" items of the Help menu apart: one is "Help/Documentation", the other
    // "Help/Documentation (web page)".
    return action ? std::string(action) : std::string(menu) + "/" + item;
}

// Message-bar texts are the system's own; where a menu spelt an item's text
// two ways (item and message) the item's spelling is used for both.
const std::vector<MenuRow>& menuRows() {
    // The order here is the order on screen, both of the menus and of their items. Menu and item
    // texts also form the action keys, so rewording one without changing its registration turns
    // the item into an unavailable one, with no error from the compiler.
    static const std::vector<MenuRow> rows = {
        {"Utilities", "User Defaults", "Set User Defaults"},
        {"Utilities", "Reindex Files", "Reindex Database Files"},
        {"Utilities", "Reconstruct Files", "Rebuild Database Files"},
        {"Utilities", "Data Purge", "Purge Utilities for Database Files"},
        {"Utilities", "Select Database", "Select Database"},
        {"Utilities", "File Archival Sub System", "File Archival Sub System"},
        {"Utilities", "Database Archival", "Database Archive"},
        {"Utilities", "Data Communications", "Terminal Emulator"},
        {"Utilities", "Form Alignment and Control", "Form Alignment and Control"},
        {"Utilities", "X12 File Viewer", "X12 File Viewer"},
        {"Utilities", "Paste and Load Viewer", "Paste X12 text and load it in the X12 File Viewer"},
        {"Utilities", "X12 File Information", "X12 File Information"},
        {"Utilities", "X12 File De-Identifier", "X12 File De-Identifier"},
        {"Utilities", "View DBF File", "View DBF File"},
        {"Utilities", "View ODBC Data", "View ODBC"},
        {"Utilities", "View CSV File", "View CSV File"},
        {"Files", "Clearing Service", "Clearing Service Database"},
        {"Files", "Insurance Carriers", "Insurance Carrier Database"},
        {"Files", "Diagnosis Codes", "Diagnosis Code Database"},
        {"Files", "Procedure Codes", "Procedure Code Database"},
        {"Files", "Condition Codes", "Condition Code Database"},
        {"Files", "Occurrence Codes", "Occurrence Code Database"},
        {"Files", "Value Codes", "Value Code Database"},
        {"Files", "Revenue Codes", "Revenue Code Database"},
        {"Files", "Modifier Codes", "Modifier Code Database"},
        {"Files", "Benefit Tables", "Benefit Tables"},
        {"Files", "Referring Source", "Referring Source Database"},
        {"Files", "Provider Data", "Provider Data"},
        {"Files", "Institution Data", "Institution Data"},
        {"Editors", "Command File Editor", "Command File Editor"},
        {"Editors", "Communications Script Editor", "Communications Script Editor"},
        {"Editors", "ZQ.BCU Editor", "Basic Conversion Utility Editor"},
        {"Editors", "ZQ.FCU Editor", "Frame Conversion Utility Editor"},
        {"Editors", "ZQ.NCU Editor", "Nested Conversion Utility Editor"},
        {"Editors", "ZQ.ACU Editor", "ANSII X12 Conversion Utility Editor", nullptr, "zq.acu"},
        {"Editors", "ZQ.INI Editor", "Customize Product Initialization File"},
        {"Editors", "ZQ.CFG Editor", "X12 Configuration"},
        {"Editors", "ZQ.DBO Editor", "Database Output Editor"},
        {"Logs", "View Command Log", "View Command Log"},
        {"Logs", "View Status Log", "View Status Log"},
        {"Logs", "View Conversion Log", "View Conversion Log"},
        {"Logs", "View Suspend Log", "View Suspend Log"},
        {"Logs", "View File", "View File"},
        {"Logs", "View ODBC Data", "View ODBC"},
        {"Logs", "View BCU Imported Data", "View BCU Imported Data"},
        {"Logs", "View FCU Imported Data", "View FCU Imported Data"},
        {"Functions", "Run Command Translation", "Run Vantrel Script"},
        {"Functions", "Command Line Prompt", "Vantrel Prompt"},
        {"Functions", "Run Communications Script", "Run Data Communications Script File"},
        {"Functions", "X12 Que Processing", "X12 Que Processing"},
        {"Functions", "Patient Accounts", "Patient Accounts"},
        {"Functions", "Invoice Inquiry", "Invoice Inquiry"},
        {"Functions", "Suspended Inquiry", "Suspended Inquiry"},
        {"Functions", "Carrier Batch Processing", "Carrier Batch Processing"},
        {"Functions", "General Batch Processing", "General Batch Processing"},
        {"Functions", "Remittance Batch Processing", "Remittance Batch Processing"},
        {"Functions", "Clearing Service Batch Processing", "Clearing Service Batch Processing"},
        {"Help", "Information", "Information about this system"},
        {"Help", "Documentation", "Complete System Reference Manual"},
        {"Help", "Documentation", "Complete System Reference Manual", "Help/Documentation (web page)"},
        {"Help", "Product Support", "Product Support"},
        {"Help", "Service Account", "Service Account"},
        {"Exit", "Quit Application", "Terminate This Application"},
    };
    return rows;
}

// Opens the documentation address itself, or with `programPage` the page of this program below it.
// The bar button asks for the first, the Help menu's web page item for the second.
void openDocumentation(Admin& a, bool programPage) {
    std::string url = a.programs.documentationUrl;
    if (url.empty()) {
        a.kit().message("Product Documentation",
                        "No address is set for the product documentation (DOCUMENTATION= in programs.ini).");
        return;
    }
    if (programPage) {
        std::string page = a.programCode + ".htm";
        // The page name is put in lower case, so a program code "ZQK4M520" asks for
        // "zqk4m520.htm". The cast to unsigned char is needed because tolower is undefined for
        // negative values.
        for (char& c : page) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Adds a slash only when the address lacks one. Calling back() is valid here because an
        // empty address has already returned.
        url += (url.back() == '/' ? "" : "/") + page;
    }
    web::ZQWB(a.kit(), url, "Product Documentation", a.programs.browsers);
}

void openSupport(Admin& a) {
    if (a.programs.supportUrl.empty()) {
        a.kit().message("Product Support", "No address is set for the product support page (SUPPORTPAGE= in programs.ini).");
        return;
    }
    web::ZQWB(a.kit(), a.programs.supportUrl, "Product Support", a.programs.browsers);
}

// Each key must equal what MenuRow::actionName gives, or the menu item stays unavailable. The
// lambdas' own parameter `a` hides the outer one, so an action works on the Admin handed to it
// when it runs and captures nothing.
void registerShellActions(Admin& a) {
    auto& act = a.actions;
    act.add("Utilities/User Defaults", [](Admin& a, const std::string&) { CTLD01600(a.s, a.systemId); });
    act.add("Utilities/Reindex Files",
            [](Admin& a, const std::string&) { database::ui::CTLD00500(a.s, a.settings.isysini); });
    act.add("Utilities/Reconstruct Files",
            [](Admin& a, const std::string&) { database::ui::CTLD11500(a.s, a.settings.isysini); });
    act.add("Utilities/Select Database", [](Admin& a, const std::string&) { ZQ_SELDB(a); });
    act.add("Utilities/Data Communications", [](Admin& a, const std::string&) { ZQ_COMM(a, ""); });
    act.add("Editors/ZQ.INI Editor", [](Admin& a, const std::string&) { CTLD28100(a.s); });
    // The argument is the command file; when it is empty, ZQ_520 asks the user for one.
    act.add("Functions/Run Command Translation", [](Admin& a, const std::string& file) { ZQ_520(a, file); });
    act.add("Functions/Run Communications Script", [](Admin& a, const std::string&) { ZQ_540(a); });
    act.add("Functions/Patient Accounts", [](Admin& a, const std::string&) { PATACCT(a); });
    act.add("Functions/Invoice Inquiry", [](Admin& a, const std::string&) { INVINQ510(a); });
    act.add("Functions/Suspended Inquiry", [](Admin& a, const std::string&) { SUSINQT510(a); });
    act.add("Functions/Carrier Batch Processing", [](Admin& a, const std::string&) { CBATCH510(a); });
    act.add("Functions/General Batch Processing", [](Admin& a, const std::string&) { GBATCH510(a); });
    act.add("Functions/Remittance Batch Processing", [](Admin& a, const std::string&) { REMITBATCH(a); });
    act.add("Help/Documentation", [](Admin& a, const std::string&) {
        // The reference manual: the program's help file in the program directory.
        fs::path help = platform::resolvePath(a.programCode + ".hlp", a.baseDir);
        // With an error code, is_regular_file does not throw: a path that cannot be examined is
        // reported as not installed, like one that is absent.
        std::error_code ec;
        if (!fs::is_regular_file(help, ec)) {
            a.kit().message("Documentation", "The help file " + a.programCode + ".hlp is not installed.");
            return;
        }
        auto r = gui::openDocument(help.string());
        if (!r.started) a.kit().message("Documentation", "The help file cannot be opened: " + r.error);
    });
    act.add("Help/Documentation (web page)", [](Admin& a, const std::string&) { openDocumentation(a, true); });
    act.add("Help/Product Support", [](Admin& a, const std::string&) { openSupport(a); });
    act.add("Exit/Quit Application", [](Admin& a, const std::string&) {
        // The result is kept in the Admin so that it lives on after this action returns; MAIN's
        // Detach releases it at the end.
        a.splash = web::ZQSPLASH(a.kit(), 0, a.window, a.programCode, a.version);
    });
}

// Adds one item per row and creates a submenu at the first row naming it. The map serves only to
// find it again, so the menus follow the order of the rows and not the alphabet.
void BUILDMENU(Admin& a, gui::MainWindow& window) {
    std::map<std::string, gui::Menu*> menus;
    for (const MenuRow& row : menuRows()) {
        // operator[] inserts a null pointer for a new menu name, and the reference lets the next
        // line fill it in place. The pointers stay in use while further submenus are added.
        gui::Menu*& m = menus[row.menu];
        if (!m) m = &window.menuBar().submenu(row.menu);
        const std::string name = row.actionName();
        // Availability is decided once, here. An action registered after the menu is built would
        // leave its item marked unavailable.
        if (!a.actions.has(name)) {
            m->unavailable(row.item, row.message);
            continue;
        }
        // The callback runs long after this function has returned, so it holds its own copies of
        // the name and argument and a plain pointer to the Admin.
        const std::string arg = row.arg;
        Admin* admin = &a;
        m->item(row.item, row.message, [admin, name, arg] { admin->run(name, arg); });
    }
}

// ---- the button bar

namespace {

// Numbers below ten get a leading zero: 6 gives "bar06.png" and 42 gives "bar42.png".
std::string image(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "bar%02d.png", number);
    return buf;
}

// Looks in the session's current directory, so which buttons appear depends on the data directory
// being current when the bar is built.
bool exists(Admin& a, std::string_view name) { return platform::fileExists(name, a.s.cwd()); }

// An X12 file begins with "ISA" in any letter case.
bool isX12(const fs::path& file) {
    // A file that cannot be opened or is shorter than three bytes fails the read and counts as not
    // X12. Binary mode keeps the bytes as they are.
    std::ifstream in(file, std::ios::binary);
    char head[3] = {};
    if (!in.read(head, 3)) return false;
    return std::toupper(static_cast<unsigned char>(head[0])) == 'I' &&
           std::toupper(static_cast<unsigned char>(head[1])) == 'S' &&
           std::toupper(static_cast<unsigned char>(head[2])) == 'A';
}

// Limits each kind of file to five buttons, keeping the order matchingFiles returns. A directory
// with eight command files therefore gives five "Run" and five "Edit" buttons.
std::vector<std::string> firstFive(Admin& a, std::string_view mask) {
    std::vector<std::string> names = matchingFiles(a.s, mask);
    if (names.size() > 5) names.resize(5);
    return names;
}

}  // namespace

// Describes the buttons without touching the window. An empty action means that BUILDBAR picks the
// behaviour from the button's text, so those texts, including the space at the end of "Product
// Support ", must match its comparisons exactly.
std::vector<BarSpec> barButtons(Admin& a) {
    std::vector<BarSpec> bar;
    auto add = [&](int img, std::string text, std::string action, std::string arg = {}, std::string message = {}) {
        // Without a message of its own, a button shows its text in the message bar as well.
        bar.push_back({image(img), text, message.empty() ? text : message, std::move(action), std::move(arg)});
    };
    const std::vector<std::string> commands = firstFive(a, "*.cmd");
    // No action is named: the beginning "Run " leads BUILDBAR to the translator, with the file
    // name as argument.
    for (const auto& n : commands) add(25, "Run " + n + " Command File", "", n);
    for (const auto& n : commands) add(20, "Edit " + n + " Command File", "Editors/Command File Editor", n);
    for (const auto& n : firstFive(a, "*.bcu"))
        add(22, "Edit " + n + " using the Basic Conversion Utility Editor", "Editors/ZQ.BCU Editor", n);
    for (const auto& n : firstFive(a, "*.acu"))
        add(29, "Edit " + n + " using the ANSI X12  Conversion Utility Editor", "Editors/ZQ.ACU Editor", n);
    if (exists(a, "zq.ncu")) add(33, "Nested Conversion Utiliy Editor", "Editors/ZQ.NCU Editor", "zq.ncu");
    if (exists(a, "zq.fcu")) add(21, "Frame Conversion Utiliy Editor", "Editors/ZQ.FCU Editor", "zq.fcu");
    if (exists(a, "zq.ini")) add(34, "ZQ.INI Editor", "Editors/ZQ.INI Editor");
    if (exists(a, "zq.cfg")) add(35, "ZQ.CFG Editor", "Editors/ZQ.CFG Editor");
    if (exists(a, "zq.dbo")) add(41, "ZQ.DBO Editor", "Editors/ZQ.DBO Editor", "zq.dbo");
    if (exists(a, "status.log")) add(30, "Status Log", "Logs/View Status Log");
    if (exists(a, "command.log")) add(31, "Command Log", "Logs/View Command Log", {}, "Comand Log");
    if (exists(a, "suspend.log")) add(32, "Suspend Log", "Logs/View Suspend Log");
    if (exists(a, "bcudata.dbf")) add(37, "View BCU Imported Data", "Logs/View BCU Imported Data");
    if (exists(a, "fcu.dbf")) add(37, "View FCU Imported Data", "Logs/View FCU Imported Data");
    add(36, "Patient Accounts", "Functions/Patient Accounts");
    // The content decides, not the extension: a file starting with "ISA" opens in the X12 viewer,
    // and another one, having no action, goes to the text editor through its "View " beginning.
    for (const auto& n : firstFive(a, "*.tcf")) {
        if (isX12(a.s.resolve(n))) add(39, "View " + n + "  TCF File", "Utilities/X12 File Viewer", n);
        else add(38, "View " + n + "  TCF File", "", n);
    }
    // A directory of two characters or fewer gives no button. Otherwise it travels as the argument
    // and becomes the parser's directory on a click.
    if (ZQGETBASEDIR(a.s).size() > 2) add(18, "X12 Parser", "", ZQGETBASEDIR(a.s));
    add(6, "Product Documentation", "");
    add(42, "Product Support ", "");
    add(43, "Information About this Application", "Help/Information", {}, "Information");
    add(3, "Exit Application", "");
    return bar;
}

// Clears the bar before filling it, so a further call replaces the buttons instead of adding a
// second set.
void BUILDBAR(Admin& a, gui::MainWindow& window) {
    window.clearBar();
    for (const BarSpec& b : barButtons(a)) {
        Admin* admin = &a;
        std::function<void()> fn;
        // The order of these tests matters. A named action wins, so "View BCU Imported Data" runs
        // its action and never reaches the "View " branch. The last branch closes the window, so a
        // new button without an action needs a branch of its own, or it would end the program.
        if (!b.action.empty()) {
            // `b` is captured by value because the list it belongs to is a temporary that is gone
            // when the loop ends.
            fn = [admin, b] { admin->run(b.action, b.arg); };
        } else if (b.text.starts_with("Run ")) {
            fn = [admin, b] { ZQ_520(*admin, b.arg); };
        } else if (b.text.starts_with("View ")) {
            // The name is resolved on the click, against the directory that is current then, and
            // not when the bar is built.
            fn = [admin, b] {
                auto r = gui::openDocument(admin->s.resolve(b.arg).string(), admin->programs.textEditors);
                if (!r.started)
                    admin->kit().message("View TCF File", b.arg + " cannot be shown: " + r.error +
                                                              " (the viewer is TEXTEDITOR= in programs.ini).");
            };
        } else if (b.text == "X12 Parser") {
            fn = [admin, b] { ZQ_560(*admin, platform::resolvePath(b.arg, admin->s.cwd())); };
        } else if (b.text == "Product Documentation") {
            fn = [admin] { openDocumentation(*admin, false); };
        } else if (b.text == "Product Support ") {
            fn = [admin] { openSupport(*admin); };
        } else {
            fn = [admin] { admin->closeWindow(); };
        }
        // Wraps each behaviour in a trail step named after the button. The step stays entered
        // while the action runs, as it is a local that lives until the callback returns.
        window.barButton(b.image, b.text, [admin, fn, text = b.text] {
            auto step = admin->trail.enter(text);
            fn();
        }, b.message);
    }
}

// ---- database switches

namespace {

// What ends the program after a file check.
bool checkEnds(database::CheckResult r) {
    // The results named here end the program or the switch of database; with the others the caller
    // carries on.
    return r == database::CheckResult::Declined || r == database::CheckResult::NewerData ||
           r == database::CheckResult::PasswordFailed || r == database::CheckResult::Failed;
}

// The file check, settings and system type of the data directory now current.
bool takeDatabase(Admin& a) {
    // The caller must have set a.dataDir and made it the current directory first. The check comes
    // before the settings are read again, so a database that fails it leaves the previous settings
    // and ids in place.
    auto r = database::ui::CTLD16700(a.s, a.programCode, a.settings.isysini, a.dataDir, a.baseDir.string());
    if (checkEnds(r)) {
        a.closeWindow();
        return false;
    }
    a.settings = startSettings(a.s);
    const int type = CTLD21700(a.s, 0);
    a.providerId = ZQ_DBTYPE(a, type, 1);
    a.institutionId = ZQ_DBTYPE(a, type, 2);
    // Type 0 gives false although the settings and ids have been renewed by then; ZQ_ARCDB uses
    // this to leave out its archive notice.
    return type != 0;
}

}  // namespace

// Switches the running program to a database chosen by the user and returns the data directory
// then in force. That is the old one when nothing is chosen, when the directory cannot be used or
// when the first check ends the program.
fs::path ZQ_SELDB(Admin& a) {
    // The check and the selection that follow run from the program directory; the paths below each
    // return to a data directory before leaving.
    a.changeDir(a.baseDir);
    auto r = database::ui::CTLD16700(a.s, a.programCode, a.settings.isysini, a.baseDir, a.baseDir.string());
    if (checkEnds(r)) {
        a.changeDir(a.dataDir);
        a.closeWindow();
        return a.dataDir;
    }
    std::vector<std::string> chosen = CTLD25600(a.s, {"?", ""});
    // "?" stands for no choice, whether the selection returned it or gave an empty list. The first
    // entry is the subdirectory, the second the name of the database.
    const std::string sub = chosen.empty() ? "?" : chosen[0];
    fs::path dir;
    if (sub != "?") {
        a.databaseName = chosen.size() > 1 ? chosen[1] : std::string();
        // Slashes in front are removed so that the name is taken relative to the program
        // directory: "\north" becomes "north". With the slash left in, it would be a path from the
        // root.
        std::string rel = sub;
        while (!rel.empty() && (rel.front() == '\\' || rel.front() == '/')) rel.erase(rel.begin());
        dir = platform::resolvePath(rel, a.baseDir);
        std::error_code ec;
        // The question comes up only when the directory is missing, as && stops at the first false
        // test. Creating it reports failure through `ec` and does not throw.
        if (!fs::is_directory(dir, ec) &&
            a.s.messages().yesNo("Create Subdirectory", "There is not a " + sub + " subdirectory. Create it?", false))
            fs::create_directories(dir, ec);
        // Tested again after the question, so one test covers a directory that was there, one just
        // created, a refusal and a failed creation. In the last two cases a.dataDir keeps its old
        // value.
        if (fs::is_directory(dir, ec)) {
            a.dataDir = dir;
        } else {
            a.s.messages().message("Database Selection Error", "The " + sub + " could NOT be selected. Using " +
                                                                   a.dataDir.string() + " instead.");
        }
    }
    // Also runs when nothing was chosen, because the current directory is still the program
    // directory and has to be moved back. The checks and settings are then renewed for the same
    // database.
    a.changeDir(a.dataDir);
    takeDatabase(a);
    return a.dataDir;
}

// Moves the program to an archive database. The archive flag is set before the check, so it is
// already on while the check and the settings are processed, and it stays on if they fail.
void ZQ_ARCDB(Admin& a, const fs::path& archiveDir) {
    a.dataDir = archiveDir;
    a.changeDir(archiveDir);
    a.archiveOn = true;
    if (!takeDatabase(a)) return;
    // The notice needs a window; a.window is null before MAIN has built one and again after it is
    // done.
    if (a.window)
        a.window->setMessageItems({{"Archive Database ON", 200, gui::colors::red, gui::colors::white}});
}

// ---- start-up

std::unique_ptr<gui::MainWindow> makeMainWindow(Admin& a) {
    // Builds the window complete with menu and bar but does not show it. The caller owns it and
    // must already have the data directory current and the actions registered, since the bar looks
    // for files and the menu for action names.
    auto window = std::make_unique<gui::MainWindow>(a.kit(), "Model " + a.programCode + " " + web::ZQTITLE(a.programCode),
                                                    gui::Box::cells(10, 10, 18, 95),
                                                    gui::DialogOptions{.bg = gui::colors::white});
    BUILDMENU(a, *window);
    BUILDBAR(a, *window);
    window->setMessage(a.programCode);
    return window;
}

void setAdministrationSwitches(platform::Session& s) {
    s.sw.century = true;
    // Follows the clock instead of being fixed: a start in 2030 sets the epoch to 1980, one in
    // 2031 to 1981.
    s.sw.epoch = platform::Date::today().year() - 50;
}

// Returns 1 when the data directory named does not exist or the file check fails, and 0 otherwise,
// including when the user declines the check. An unknown directory returns before a window is
// built.
int MAIN(Admin& a, const std::optional<std::string>& dataDirArgument) {
    platform::Session& s = a.s;
    auto step = a.trail.enter("MAIN");
    setAdministrationSwitches(s);
    gui::Kit& kit = a.kit();
    int exitCode = 0;

    // 1-4: in the program directory.
    a.baseDir = s.programDir();
    // The settings, programs.ini and the data directory entry are all read from here, so this has
    // to come before them.
    a.changeDir(a.baseDir);
    // Transfers count as present only when both libraries are.
    a.transferLibraries = libraryPresent(a.baseDir, "serlink") && libraryPresent(a.baseDir, "netxfer");
    // First layer of the settings: the program directory's values over the defaults. The result
    // becomes the base for the data directory's settings further down, so a value not set there
    // keeps what was found here.
    a.settings = buildSettings(s, SettingsStrings::defaults());
    a.programs = readProgramSettings(a.baseDir);
    ZQIDEF(s, a.systemId, a.version);
    // "?" means no id yet. The real ones are known only after the file check, when the window
    // first shows.
    a.providerId = a.institutionId = "?";
    a.supportOnline = ZQINI(s, 28, "?", a.settings) == "1";

    // 5-6: the data directory.
    std::optional<std::string> arg = dataDirArgument;
    // Read while the program directory is still current. A value here replaces the command line
    // argument, and the flag records where the directory came from, because the translator's
    // command file name is built differently in that case.
    const std::string fromIni = ZQINIA(s, 2, "");
    if (!fromIni.empty()) {
        arg = fromIni;
        a.dataDirFromIni = true;
    }
    // The program directory serves as data directory when none is named.
    a.dataDir = a.baseDir;
    if (arg && !arg->empty()) {
        const std::string& name = *arg;
        std::error_code ec;
        fs::path dir = platform::resolvePath(name, a.baseDir);
        if (fs::is_directory(dir, ec)) {
            a.dataDir = dir;
        } else if (name.back() == '\\' || name.back() == '/') {
            // A name ending in a slash is tried again without it, so "DATA\" finds "DATA". If that
            // fails too, the user is told and the program goes on in the program directory,
            // whereas a missing name without the slash ends it.
            fs::path without = platform::resolvePath(name.substr(0, name.size() - 1), a.baseDir);
            if (fs::is_directory(without, ec)) a.dataDir = without;
            else kit.message("Invalid Parameter", "There is not a " + name + " subdirectory.");
        } else {
            kit.message("Invalid Directory ", "There is not a " + name +
                                                  " subdirectory. Also make sure there is NOT a space in the folder name.");
            return 1;
        }
    }
    // Must come before the settings and the window are built: the second layer of settings and the
    // bar's buttons both depend on the files of this directory.
    a.changeDir(a.dataDir);

    // 7: the data directory's settings.
    a.settings = buildSettings(s, a.settings);

    // 8-11: the window with its menu, bar and message bar.
    std::unique_ptr<gui::MainWindow> win = makeMainWindow(a);
    gui::MainWindow& window = *win;
    a.window = &window;
    // Declared after `win`, so it is destroyed first: the pointer is cleared and the splash
    // released while the window still exists. This holds for an exception as well as for a normal
    // return.
    struct Detach {
        Admin& a;
        ~Detach() {
            a.window = nullptr;
            a.splash.reset();
        }
    } detach{a};

    // 12: when the window first shows.
    window.onInit([&] {
        // This callback refers to locals of MAIN, which is valid because it runs inside runWindow,
        // before MAIN returns.
        a.splash = web::ZQSPLASH(kit, 1, &window, a.programCode, a.version);
        auto r = database::ui::CTLD16700(s, a.programCode, a.settings.isysini, a.dataDir, a.baseDir.string());
        if (checkEnds(r)) {
            // Declining is the user's own decision and keeps exit code 0; newer data, a failed
            // password and a failed check give 1.
            if (r != database::CheckResult::Declined) exitCode = 1;
            // Ending the window makes runWindow return. The return that follows leaves both ids at
            // "?", as the system type is not determined for a database that did not pass.
            window.end(0);
            return;
        }
        const int type = CTLD21700(s, 0);
        a.providerId = ZQ_DBTYPE(a, type, 1);
        a.institutionId = ZQ_DBTYPE(a, type, 2);
        // The menu's actions read the current state when chosen, so the
        // menu built above already serves the system type found here.
    });

    // 13: until the window closes.
    window.runWindow(gui::WindowState::Normal);
    return exitCode;
}

// Last stop for exceptions. By the time the handler runs, MAIN's locals have been unwound, so
// a.window is null and the window is gone; the report works from the session's kit and the Admin,
// and its result becomes the exit code.
int runAdministration(Admin& a, const std::optional<std::string>& dataDirArgument) {
    try {
        return MAIN(a, dataDirArgument);
    } catch (...) {
        // The program's details as start-up found them (transfer libraries, editors).
        return fatalError(a.s, a.s.kit, a.programInfo(), &a.trail, std::current_exception());
    }
}

}  // namespace zq::shell
