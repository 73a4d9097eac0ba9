/*
 * Runs the modal dialogs of the web and online services over the session's GUI kit and hands the
 * user's choice back to the caller. Without a kit, every entry point returns its "nothing done"
 * value at once. Buttons do their work in lambdas that capture the function's locals by reference,
 * and those locals, not the code given to `d.end`, carry the result out once `d.run()` returns.
 * The work itself (update check, archives, transfers, example installs) is done by helpers called
 * from the handlers. The support dialog is the largest flow: it loads the profile, settles
 * connection mode and server status, and from these picks which buttons exist, calling the profile
 * editor and the file chooser on the way.
 */
#include "web/ui/screens.hpp"

#include <sodium.h>

#include <algorithm>
#include <ctime>
#include <system_error>

#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/tagged.hpp"
#include "web/face.hpp"
#include "web/setup.hpp"

namespace zq::web {

namespace {

// Errors go into `ec` and are dropped, so a file that is already gone or cannot be removed neither
// throws nor stops the caller.
void erase(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Formats the current local time. The result with its terminator must fit in 32 bytes, because
// strftime leaves the buffer unspecified when it does not. The format used here, "%Y%m%d%H%M%S",
// needs 15: 5 March 2024, 14:07:09 gives "20240305140709".
std::string stamp(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, format, &tm);
    return b;
}

// Compares in a time that does not depend on where the strings differ, which `==` does not
// promise. sodium_memcmp takes a single length, so unequal sizes must be turned away first or it
// would read past the shorter string. A blank `a` is refused even if `b` is blank too, and so is
// everything when libsodium cannot start.
bool sameSecret(const std::string& a, const std::string& b) {
    if (sodium_init() < 0 || a.empty() || a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

UpdateOutcome showInformation(platform::Session& s, const std::string& modelCode, const std::string& baseDir,
                              const std::string& dataDir, const std::string& x12Dir, const fs::path& libraryFolder,
                              const UpdateSettings& settings, const UpdateHooks& hooks) {
    namespace gui = platform::gui;
    UpdateOutcome last;
    // Set before the kit test, so that -1 means "no check ran" both without a kit and when the
    // user only presses Continue.
    last.result = -1;
    if (!s.kit) return last;
    gui::Dialog d(*s.kit, "Information", 40, 20, 340, 620);
    // Indexes 0 to 2 are read below without a size test, so titleLines has to give at least three
    // lines for whatever model code is passed.
    const auto lines = titleLines(modelCode);
    d.image(10, 10, 100, 100, platform::lowerAscii(modelCode) + ".png").disable();
    d.say(10, 125, lines[0], 440).setLook({.bold = true});
    d.say(40, 125, lines[1], 440);
    d.say(60, 125, lines[2], 440);
    d.say(84, 125, "     Model: " + modelCode, 440);
    d.say(104, 125, "   Version:" + settings.version, 440);
    d.say(124, 125, "Subversion:" + settings.subversion, 440);
    d.say(160, 10, "Base Directory : " + baseDir, 560);
    d.say(180, 10, "Data Directory : " + dataDir, 560);
    d.say(200, 10, " X12 Directory : " + x12Dir, 560);
    d.button(250, 120, "Continue", [&] { d.end(0); }, {.width = 120});
    d.button(250, 300, "Check for Updates", [&] {
        // Each press replaces the previous outcome, so the caller sees the last check only. The
        // dialog stays open for another try unless the installer was started; then it closes to
        // let the caller act on `installerStarted`.
        last = updateCheck(s, libraryFolder, settings, 0, modelCode, hooks);
        if (last.installerStarted) d.end(1);
        // A check that could not be made says why (demo.log has the same lines).
        else if (last.error)
            s.messages().message("Check for Updates", "The update check stopped with error " + std::to_string(last.error) +
                                                          ":\r" + last.errorText);
    }, {.width = 150});
    d.run();
    return last;
}

void latestVersion(platform::Session& s, const std::string& text, const std::string& version) {
    namespace gui = platform::gui;
    if (!s.kit) return;
    gui::Dialog d(*s.kit, "Latest Product Information", 100, 40, 240, 600);
    d.say(20, 10, "     Latest version on the web: " + shell::VTX_0001A(text, "VERSION"), 480);
    d.say(44, 10, "The version you are currently using: " + version, 480);
    d.button(90, 80, "Continue", [&] { d.end(0); }, {.width = 120});
    d.button(90, 260, "What's New Page", [] {}, {.width = 150});
    d.run();
}

// Three kinds of result: empty when the user backs out or the pick is not a zip, "Download Example
// Error" after a fault that has already been shown in a message, and "Complete". Callers can
// therefore stay silent on the empty one.
std::string installLocalExample(platform::Session& s, const ExampleOptions& o, const fs::path& folder) {
    if (!s.kit) return {};
    const auto picked = s.kit->pickFile({.title = "Select an example to install.", .mask = "*.zip",
                                         .folder = folder.string()});
    if (!picked || picked->empty()) return {};
    const fs::path zip = *picked;
    // The extension is compared without case, so "demo.Zip" passes, while a pick with another
    // extension ends quietly as if cancelled.
    if (platform::upperAscii(zip.extension().string()) != ".ZIP") return {};
    const std::string name = zip.stem().string();
    if (!s.messages().yesNo("Install Example", name + "\r\rInstall this example?", false)) return {};
    // The folder is named after the archive and lies beside it: /x/demo.zip unpacks into /x/demo.
    // An existing folder is refused before unpacking, so an example the user has already worked in
    // is not mixed with fresh files.
    const fs::path target = zip.parent_path() / name;
    std::error_code ec;
    if (fs::exists(target, ec)) {
        s.messages().message("Install Example", "The folder " + target.string() + " exists already.");
        return "Download Example Error";
    }
    const std::string fault = unpackPlain(zip, target);
    if (!fault.empty()) {
        s.messages().message("Install Example", fault);
        return "Download Example Error";
    }
    // Reached only when unpackPlain gave no fault text, so no program group is made for an archive
    // that failed to unpack.
    createProgramGroup(o, name, target);
    return "Complete";
}

void downloadExamples(platform::Session& s, const ExampleOptions& o, const fs::path& libraryFolder) {
    namespace gui = platform::gui;
    if (!s.kit) return;
    gui::Kit& kit = *s.kit;
    std::vector<Example> list = readExampleList(s.cwd());
    gui::RowsSource rows;
    std::string description;
    // Brings the rows and the description back in step with `list`; call it whenever `list` is
    // replaced, then refresh the widgets. The row index is clamped because the new list may be
    // shorter: with current row 4 and two examples left, min(4, 1) picks row 1. The empty test
    // must come first, since size() - 1 on an empty list wraps to a huge number.
    auto reload = [&] {
        std::vector<std::vector<std::string>> r;
        for (const Example& e : list) r.push_back({e.title});
        rows.setRows(r);
        description = list.empty() ? std::string() : list[std::min(rows.current(), list.size() - 1)].description;
    };
    reload();
    gui::Dialog d(kit, "Download Examples", 20, 40, 440, 600);
    d.say(10, 10, "Select the example that you wish to work with.", 520);
    d.say(26, 10, "select it and it will install the example ", 520);
    d.say(42, 10, "in your system. Find out more details about", 520);
    // Declared ahead of the browse because its onChange handler needs the memo, which is only
    // created afterwards. The null test in the handler covers a change reported before then.
    gui::Memo* memo = nullptr;
    gui::Browse& b = d.browse(66, 10, 150, 520, rows, {.columns = {{"Examples", 0}}, .onActivate = {}, .onChange = [&] {
        description = list.empty() ? std::string() : list[std::min(rows.current(), list.size() - 1)].description;
        if (memo) memo->refresh();
    }});
    memo = &d.memo(226, 10, 100, 520, description, true);
    d.button(340, 10, "Exit", [&] { d.end(0); }, {.width = 80});
    d.button(340, 100, "Examples Web Page", [&] {
        if (o.openPage) o.openPage(o.examplesPage);
    }, {.width = 150});
    d.button(340, 260, "Get Example List", [&] {
        kit.message("Download Examples", "Downloading a list of the latest examples.\rOne moment please...");
        downloadExampleFile(s, libraryFolder, o.site, "/examples/examples.xml", s.resolve("examples.xml"));
        // The list is read again from disk whatever the download did, so the screen shows what the
        // examples file now holds. `reload` must run before the two refreshes, as it changes the
        // rows and the text that they redraw.
        list = readExampleList(s.cwd());
        reload();
        b.refresh();
        memo->refresh();
    }, {.width = 130});
    d.button(370, 10, "Download and Install", [&] {
        if (list.empty()) return;
        // A copy, so the example being installed does not depend on `list` staying unchanged. The
        // index is clamped as in `reload`.
        const Example e = list[std::min(rows.current(), list.size() - 1)];
        kit.message("Download Examples", "Download and install " + e.title);
        const std::string result = installExample(s, o, libraryFolder, e);
        kit.message("Download Examples", result);
        // Any other result leaves the dialog open, so the user can pick again after reading the
        // message.
        if (result == "Complete") d.end(1);
    }, {.width = 170});
    d.button(370, 190, "Clear Examples", [&] {
        // The clearing is done before the restart question, so answering no does not undo it. The
        // answer decides only whether examples.xml is deleted as well, the restart hook called if
        // one is set, and the dialog closed.
        clearExamples(s, "", s.resolve("example.zip"));
        if (kit.yesNo("Restart Program", "Restart this program?", false)) {
            erase(s.resolve("examples.xml"));
            if (o.restart) o.restart(o.programDir / o.programName, s.cwd());
            d.end(1);
        }
    }, {.width = 140});
    d.run();
}

// Edits padded copies of the stored profile and writes them back only on Save. Gives true only if
// Save was pressed and writeProfile succeeded; a failed write closes the dialog too, but gives
// false.
bool profileEditor(platform::Session& s, const fs::path& baseDir, const SupportSettings& st) {
    namespace gui = platform::gui;
    if (!s.kit) return false;
    ServiceProfile p = readProfile(baseDir, st.defaultPassword);
    static const std::vector<std::string> kMethods = {"Internet", "Dial Up", "Encrypted File"};
    // "A" and "B" map to the first two methods and anything else, a blank included, to "Encrypted
    // File". Save maps back the same way, so a profile with an unknown connection letter is stored
    // as "C" even if the user never touched the combo.
    std::string method = p.connection == "A" ? kMethods[0] : p.connection == "B" ? kMethods[1] : kMethods[2];
    auto padded = [](std::string v, size_t n) { return platform::padded(v, n); };
    // The values are padded to fixed widths for editing. Save trims each one, so the padding does
    // not reach the stored profile.
    std::string name = padded(p.name, 48), account = padded(p.account, 8), ir = padded(p.ir, 8),
                logon = padded(p.logon, 24), password = padded(p.password, 24), contact = padded(p.contact, 48),
                phone = padded(p.phone, 24), email = padded(p.email, 48);
    gui::Dialog d(*s.kit, " Tarn Software Service and Support.", 40, 20, 330, 620);
    d.combo(10, 10, "Connection : ", method, kMethods, 20);
    d.get(36, 10, "Account Name : ", name);
    d.get(60, 10, "Account Number: ", account);
    d.get(84, 10, "IR Number: ", ir);
    d.get(108, 10, "Logon : ", logon);
    d.get(132, 10, "Password : ", password, {}, {.password = true});
    d.get(156, 10, "Contact : ", contact);
    d.get(180, 10, "Phone Number : ", phone);
    d.get(204, 10, "Email Address : ", email);
    bool saved = false;
    d.button(260, 140, "Save", [&] {
        // Starts from a fresh profile, not from `p`. A field added to ServiceProfile has to be
        // copied here as well, or saving would reset it to its default.
        ServiceProfile q;
        q.connection = method == kMethods[0] ? "A" : method == kMethods[1] ? "B" : "C";
        q.name = platform::trimmed(name);
        q.account = platform::trimmed(account);
        q.ir = platform::trimmed(ir);
        q.logon = platform::trimmed(logon);
        q.password = platform::trimmed(password);
        q.contact = platform::trimmed(contact);
        q.phone = platform::trimmed(phone);
        q.email = platform::trimmed(email);
        saved = writeProfile(baseDir, q);
        d.end(1);
    }, {.width = 100});
    d.button(260, 300, "Exit", [&] { d.end(0); }, {.width = 100});
    d.run();
    return saved;
}

// Keeps at least one row in the source at all times, a blank one standing for "no files". Remove
// depends on this, as it computes size() - 1. For example: Add a gives [a], Add b gives [a, b],
// Remove on the first row gives [b], Remove again gives [blank], and Continue then returns an
// empty list.
std::vector<fs::path> filesToSend(platform::Session& s, const std::string& folder) {
    namespace gui = platform::gui;
    std::vector<fs::path> out;
    if (!s.kit) return out;
    gui::Kit& kit = *s.kit;
    gui::RowsSource rows({{""}});
    gui::Dialog d(kit, "Files to Send", 60, 60, 330, 580);
    gui::Browse& list = d.browse(10, 10, 200, 500, rows);
    // Set by Continue alone, so closing the dialog in another way returns no files, whatever the
    // rows hold.
    bool go = false;
    d.button(230, 10, "Cancel", [&] { rows.setRows({{""}}); d.end(0); }, {.width = 100});
    d.button(230, 120, "Add", [&] {
        const auto f = kit.pickFile({.title = "Select File to Send", .mask = "*.*", .folder = folder});
        if (!f || platform::trimmed(*f).empty()) return;
        auto r = rows.rows();
        // The first file takes over the blank row instead of being added below it. Later picks are
        // appended without a check for duplicates, so a file picked twice is returned twice.
        if (r.size() == 1 && r[0][0].empty()) r[0][0] = *f;
        else r.push_back({*f});
        rows.setRows(r);
        list.refresh();
    }, {.width = 100});
    d.button(230, 230, "Remove", [&] {
        auto r = rows.rows();
        const size_t at = std::min(rows.current(), r.size() - 1);
        if (r.size() == 1) r[0][0].clear();
        else r.erase(r.begin() + static_cast<long>(at));
        rows.setRows(r);
        list.refresh();
    }, {.width = 100});
    d.button(230, 340, "Continue", [&] { go = true; d.end(1); }, {.width = 120});
    d.run();
    if (!go) return out;
    // Drops the blank row, which would otherwise become an empty path in the result.
    for (const auto& r : rows.rows())
        if (!r.empty() && !platform::trimmed(r[0]).empty()) out.emplace_back(r[0]);
    return out;
}

// Needs a valid service account before the main dialog opens; without one the user must enter the
// service password and create a profile. The status returned is the one from the opening, or from
// the last Receive press, and is empty when the dialog did not open or the session was not online.
std::string ZQSUPPORT(platform::Session& s, const fs::path& baseDir, const fs::path& dataDir, int supportSwitch,
                      const std::string& folder, const std::string& programCode, const fs::path& libraryFolder,
                      const SupportSettings& st, const std::function<void(const std::string&)>& debug) {
    namespace gui = platform::gui;
    if (!s.kit) return {};
    gui::Kit& kit = *s.kit;
    auto dbg = [&](const std::string& t) {
        if (debug) debug(t);
    };
    ServiceProfile p = readProfile(baseDir, st.defaultPassword);
    if (!validAccount(p.account)) {
        if (!p.account.empty()) dbg("There may be a problem with what you have in your Service Account Number field.");
        std::string typed(20, ' ');
        bool entered = false;
        {
            gui::Dialog ask(kit, "Enter Service Password", 120, 120, 240, 480);
            ask.get(20, 10, "Enter Password", typed, {}, {.width = 20, .password = true});
            ask.button(60, 60, "OK", [&] { entered = true; ask.end(1); }, {.width = 80, .isDefault = true});
            ask.button(60, 180, "Cancel", [&] { ask.end(0); }, {.width = 80});
            ask.run();
        }
        // The entry is trimmed because `typed` starts as 20 blanks, which would make its length
        // differ from the configured password.
        if (!entered || !sameSecret(platform::trimmed(typed), st.servicePassword)) return {};
        if (!kit.yesNo(" Tarn Software Service and Support.", "Create Account Profile?", false)) return {};
        profileEditor(s, baseDir, st);
        // The profile is read back from disk and tested again instead of relying on the editor's
        // result, so Exit, a failed write and an invalid account number all end here alike.
        p = readProfile(baseDir, st.defaultPassword);
        if (!validAccount(p.account)) return {};
    }
    // The handlers below treat 0 as able to send, 1 as dial-up and 2 as file only. `mode` is fixed
    // for the life of the dialog, so a connection changed through Account Profile shows its effect
    // at the next opening.
    const int mode = connectionMode(p.connection);
    SupportLink link(s, libraryFolder, st, p);
    std::string server, status;
    // A support switch of 1 forces the server lookup in the other modes too. With mode 1 that can
    // bring up the send and receive buttons; with mode 2 they stay hidden whatever the status
    // says.
    const bool online = mode == 0 || supportSwitch == 1;
    if (online) {
        server = link.lookUp();
        if (server.empty()) dbg("Unable to obtain the Support Server IP Address.");
        // Account SA000000 counts as open without a status request, although the server lookup
        // above has still been made.
        status = p.account == "SA000000" ? "OPEN" : link.status(server, "INIT");
    }

    gui::Dialog d(kit, "Tarn Software Secure Service and Support ", 30, 40, 360, 600);
    if (online) d.say(10, 10, "Server IP: " + server, 520);
    d.say(30, 10, "Account Number : " + p.account, 520);
    d.say(50, 10, "Account Name : " + p.name, 520);
    d.say(70, 10, "Folder : " + folder, 520);
    gui::Say& statusLine = d.say(90, 10, "Status : " + status, 520);
    const std::tm now = localNow();
    gui::Say& dateSay = d.say(110, 10, dateLine(now), 520);
    gui::Say& timeSay = d.say(130, 10, timeLine(now), 520);
    gui::Say& state = d.say(150, 10, "", 520);
    int seconds = 0;
    gui::Say& counter = d.say(170, 10, "0", 100);
    // Fires every 1000 ms to refresh the date and time and to count the seconds since opening:
    // after a minute `counter` shows about 60.
    d.timer(1000, [&] {
        const std::tm t = localNow();
        dateSay.setText(dateLine(t));
        timeSay.setText(timeLine(t));
        counter.setText(std::to_string(++seconds));
    }).start();

    const std::string base = baseDir.string(), data = dataDir.string();
    // Makes the encrypted file, then offers what the mode allows: copying it to a folder (2),
    // sending it (0), or just a notice (1). True means that the file was made; a declined or
    // failed copy or send does not change that.
    auto archive = [&](const std::vector<fs::path>& files) {
        const bool made = makeSupportArchive(s, libraryFolder, st, p, files, base, data, data, programCode);
        if (!made) {
            kit.message("Secure Support File", "The support file could not be made.");
            return false;
        }
        if (mode == 2) {
            kit.message("Secure Support File Creation Complete",
                        "The Encrypted Support File SUPPORT.ZQZ has been Created.");
            if (kit.yesNo("Copy Encrypted Support File.", "Copy Support File to Another Folder?", false)) {
                if (auto to = kit.pickFolder("File Destination Folder", data); to && !to->empty()) {
                    std::error_code ec;
                    // A support.zqz already in the chosen folder is replaced. The error code form
                    // keeps a full or read-only target from throwing out of the button handler.
                    fs::copy_file(s.resolve("support.zqz"), fs::path(*to) / "support.zqz",
                                  fs::copy_options::overwrite_existing, ec);
                    if (!ec) kit.message("Copy Complete", "Encrypted Support File Copied");
                }
            }
        } else if (mode == 0) {
            kit.message("Secure Support File", "The Encrypted Support File SUPPORT.ZQZ has been Created.");
            if (kit.yesNo("Tarn Software Service and Support.", "Send Support File?", false)) {
                state.setText(" Sending File...");
                const bool sent = link.send(server);
                state.setText(sent ? "Support File Sent" : "Support File Not Sent");
                if (sent) dbg("Support File Sent");
            }
        } else {
            kit.message("Secure Support File", "The Encrypted Support File SUPPORT.ZQZ has been Created.");
        }
        return true;
    };

    // A click on the dialog itself offers its picture to support (the kit
    // reports clicks on the dialog, not which button made them).
    d.onClick([&] {
        if (kit.yesNo("Send This Screen to Support?", "Send This Screen to Support?", false))
            d.saveImage((dataDir / "support.bmp").string());
    });
    d.button(200, 10, "Exit", [&] { state.setText(""); d.end(0); }, {.width = 100});
    if (mode == 1)
        d.button(200, 120, "Connect", [&] { kit.message("Connect", "Dial-up is not available in this version."); },
                 {.width = 100});
    // The status is tested once, while the dialog is being built: OPEN gives the two send buttons,
    // READY the receive button. A later status change alters the text line but not the set of
    // buttons.
    if (mode != 2 && status == "OPEN") {
        d.button(230, 10, "Send Folder", [&] {
            state.setText("Sending Support file...");
            archive(databaseFiles(dataDir));
        }, {.width = 150});
        d.button(230, 170, "Send Individual Files", [&] {
            const std::vector<fs::path> chosen = filesToSend(s, data);
            if (!chosen.empty()) archive(chosen);
        }, {.width = 190});
    }
    if (mode != 2 && status == "READY") {
        d.button(230, 10, "Receive Support File", [&] {
            status = link.status(server, "RECEIVE");
            statusLine.setText("Status : " + status);
            // An empty path means that nothing arrived. Otherwise `got` is a working copy which
            // this handler must remove, and only after applyReceived has used it.
            const fs::path got = link.receive(server);
            if (got.empty()) {
                state.setText("Support File Not Received");
                return;
            }
            // The folder name carries the time to the second, such as
            // support-backup-20240305140709, so receives made at different seconds do not share
            // one. The count returned decides the text: zero or less reads as not applied.
            const int moved = applyReceived(s, got, dataDir, dataDir / ("support-backup-" + stamp("%Y%m%d%H%M%S")));
            std::error_code ec;
            fs::remove_all(got, ec);
            state.setText(moved > 0 ? "Support File Received" : "Support File Not Applied");
        }, {.width = 190});
    }
    d.button(260, 10, "Account Profile", [&] { profileEditor(s, baseDir, st); }, {.width = 150});
    if (mode == 2)
        d.button(260, 170, "Create Encrypted File", [&] { archive(databaseFiles(dataDir)); }, {.width = 190});
    d.run();
    return status;
}

// Extracting and creating exclude each other: once the user agrees to extract, the delete and
// create questions are skipped, even if the key is then cancelled. Declining leads through the
// deletions to the create question.
std::string secureSupportFile(platform::Session& s, const fs::path& libraryFolder) {
    namespace gui = platform::gui;
    if (!s.kit) return {};
    gui::Kit& kit = *s.kit;
    const bool inbound = platform::isFile(s.resolve("supporti.zqz"));
    kit.message("Secure Support File",
                std::string("Inbound Secure Support File : ") + (inbound ? "Present." : "Not Present."));
    // Cancel, closing the dialog and an all-blank entry all give an empty string, which both
    // callers take as "do nothing". Trimming removes the blanks that fill the 16-character field,
    // so a shorter key is passed on without them.
    auto askKey = [&]() {
        std::string key(16, ' ');
        bool entered = false;
        gui::Dialog d(kit, "Secure Support File", 120, 120, 240, 500);
        d.get(20, 10, "Enter Encryption Key :", key, {}, {.width = 16, .password = true});
        d.button(60, 60, "OK", [&] { entered = true; d.end(1); }, {.width = 80, .isDefault = true});
        d.button(60, 180, "Cancel", [&] { d.end(0); }, {.width = 80});
        d.run();
        return entered ? platform::trimmed(key) : std::string();
    };
    // Replaced only after a successful extract or create, so a missing key, a failure or a run
    // that merely deleted files all report this text.
    std::string result = "Nothing Created or Extracted";
    if (inbound && kit.yesNo("Secure Support File", "Extract Secure Support File over the existing database? ", false)) {
        const std::string key = askKey();
        if (!key.empty() && extractSecureCopy(s, libraryFolder, key))
            result = "The Inbound Secure Support File has been extracted over the existing database.";
    } else {
        if (inbound && kit.yesNo("Secure Support File", "Delete Existing Inbound Secure Support File? ", false))
            erase(s.resolve("supporti.zqz"));
        // Asked before creating, so that an old outbound file can be cleared away first. Declining
        // does not prevent the create question.
        if (platform::isFile(s.resolve("supporto.zqz")) &&
            kit.yesNo("Secure Support File", "Delete Existing Outbound Secure Support File? ", false))
            erase(s.resolve("supporto.zqz"));
        if (kit.yesNo("Secure Support File", "Create Outbound Secure Support File? ", false)) {
            const std::string key = askKey();
            if (!key.empty() && createSecureCopy(s, libraryFolder, key))
                result = "The Outbound Secure Support File SUPPORTO.ZQZ has been Created.";
        }
    }
    kit.message("Secure Support File Process Complete", result);
    return result;
}

// Shows one line per report, built in the order of `rows`, so the current line of the browse is
// also the index into `rows`. Sorting or filtering the source alone would select the wrong report.
std::string incidentReports(platform::Session& s, const ServiceProfile& p, const std::vector<IncidentRow>& rows) {
    namespace gui = platform::gui;
    if (!s.kit) return {};
    std::vector<std::vector<std::string>> r;
    for (const IncidentRow& row : rows) r.push_back({row.id + " " + row.text});
    gui::RowsSource source(r);
    std::string state;
    gui::Dialog d(*s.kit, " Tarn Software Service and Support.", 30, 40, 420, 600);
    d.say(10, 10, "There are " + std::to_string(rows.size()) + " Open Incodent Reports for this Account ", 540);
    d.say(30, 10, "Account Number : " + p.account, 540);
    d.say(50, 10, "Account Name : " + p.name, 540);
    d.say(70, 10, "Contact : " + p.contact, 540);
    d.say(90, 10, "Phone Number : " + p.phone, 540);
    d.say(110, 10, "Email Address : " + p.email, 540);
    d.browse(136, 10, 180, 540, source, {.columns = {{"IR", 0}}});
    d.button(340, 10, "Select", [&] {
        // Row id "1042" gives "IR_INQUIRY1042". With no rows, Select still closes the dialog but
        // leaves the result empty; the test also keeps size() - 1 from wrapping.
        if (!rows.empty()) state = "IR_INQUIRY" + rows[std::min(source.current(), rows.size() - 1)].id;
        d.end(1);
    }, {.width = 100});
    d.run();
    return state;
}

// Only the "-" button yields a result; every other way out returns an empty string. As in the
// report list, the source lines and `entries` must keep the same order, because the selected line
// is used as an index.
std::string incidentEntry(platform::Session& s, const std::string& number, const std::string& description,
                          const std::string& folder, const std::string& serverData, const std::string& lock,
                          const std::vector<IncidentRow>& entries) {
    namespace gui = platform::gui;
    if (!s.kit) return {};
    std::vector<std::vector<std::string>> r;
    for (const IncidentRow& row : entries) r.push_back({row.id + " " + row.text});
    gui::RowsSource source(r);
    std::string state;
    gui::Dialog d(*s.kit, " Tarn Software Service and Support.", 30, 40, 420, 600);
    d.say(10, 10, "IR Number : " + number, 540);
    d.say(30, 10, "IR Description : " + description, 540);
    d.say(50, 10, "IR Support Folder : " + folder, 540);
    d.say(70, 10, "IR Support Server Data : " + serverData, 540);
    d.say(90, 10, "IR Server Lock : " + lock, 540);
    d.browse(116, 10, 200, 480, source, {.columns = {{"IR Entries", 0}}});
    d.button(116, 500, "-", [&] {
        // Entry id "7" gives "UPLOADFILE7"; the caller has to split the id off the fixed prefix.
        if (!entries.empty()) state = "UPLOADFILE" + entries[std::min(source.current(), entries.size() - 1)].id;
        d.end(1);
    }, {.width = 40}).setId("upload");
    d.button(340, 10, "Select", [&] { d.end(0); }, {.width = 100});
    d.button(340, 120, "Post", [&] { d.end(0); }, {.width = 100});
    d.button(340, 230, "Exit", [&] { d.end(0); }, {.width = 100});
    d.run();
    return state;
}

// The letter is the whole answer. An empty one covers Windows mode, a closed dialog and a session
// without a kit, so callers cannot tell these apart.
std::string selectWebServer(platform::Session& s, const fs::path& apache22, const fs::path& apache20) {
    namespace gui = platform::gui;
    if (!s.kit) return {};
    std::string letter;
    gui::Dialog d(*s.kit, "Select Web Server", 120, 160, 330, 480);
    d.button(20, 40, "Localhost", [&] { letter = "A"; d.end(1); }, {.width = 240});
    d.button(60, 40, "Remain in Windows mode", [&] { letter.clear(); d.end(0); }, {.width = 240});
    // The empty test lets a caller leave out a server by passing no path, as the default for
    // `apache20` does. Both programs are looked for once, while the dialog is being built.
    if (!apache20.empty() && platform::isFile(apache20))
        d.button(100, 40, "Apache 2.0.53", [&] { letter = "C"; d.end(1); }, {.width = 240});
    if (!apache22.empty() && platform::isFile(apache22))
        d.button(140, 40, "Apache 2.2.4", [&] { letter = "B"; d.end(1); }, {.width = 240});
    d.run();
    return letter;
}

}  // namespace zq::web
