/*
 * Holds the running state of the administration program and finds what a menu path should do.
 * Admin::run looks the path up among the registered actions and calls the one found with the Admin
 * itself, so actions share the session, settings and window through one object. Around it stand
 * helpers that read programs.ini and base.cfg, list files by mask and shorten ids for the screen.
 * ZQFILE and ZQGETBASEDIR work in the session's current directory, so their answers change after
 * changeDir.
 */
#include "shell/ui/admin.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>

#include "database/version.hpp"
#include "platform/paths.hpp"
#include "shell/keyfile.hpp"
#include "shell/tagged.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace {

using platform::trimmed;

std::vector<std::string> programList(std::string_view value) {
    std::vector<std::string> out;
    size_t start = 0;
    // The test allows start to equal the size, which happens after a closing ";"; the empty part
    // is then dropped. "a; ;b" gives "a" and "b".
    while (start <= value.size()) {
        size_t semi = value.find(';', start);
        std::string part = trimmed(value.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
        if (!part.empty()) out.push_back(part);
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return out;
}

}  // namespace

ProgramSettings readProgramSettings(const fs::path& dir) {
    ProgramSettings p;
    // Width 0 switches the line cut off, so long program lists and addresses arrive whole.
    KeyFile f = KeyFile::load(platform::resolvePath("programs.ini", dir), 0);
    for (const KeyLine& l : f) {
        if (l.startsWith("TEXTEDITOR=")) p.textEditors = programList(trimmed(l.afterText("TEXTEDITOR=")));
        else if (l.startsWith("PDFREADER=")) p.pdfReaders = programList(trimmed(l.afterText("PDFREADER=")));
        else if (l.startsWith("BROWSER=")) p.browsers = programList(trimmed(l.afterText("BROWSER=")));
        else if (l.startsWith("WORDPROCESSOR=")) p.wordProcessors = programList(trimmed(l.afterText("WORDPROCESSOR=")));
        else if (l.startsWith("DOCUMENTATION=")) p.documentationUrl = trimmed(l.afterText("DOCUMENTATION="));
        else if (l.startsWith("SUPPORTPAGE=")) p.supportUrl = trimmed(l.afterText("SUPPORTPAGE="));
    }
    return p;
}

// Adding a path a second time replaces its earlier action.
void Actions::add(std::string path, Action action) { actions_[std::move(path)] = std::move(action); }

const Action* Actions::find(std::string_view path) const {
    auto it = actions_.find(path);
    // An empty function stored under a path counts as not registered, because calling it would
    // throw.
    return it == actions_.end() || !it->second ? nullptr : &it->second;
}

Admin::Admin(platform::Session& session)
    : s(session), version(database::kProgramVersion), baseDir(session.programDir()), dataDir(session.cwd()) {}

Admin::~Admin() = default;

// Moves only the session; dataDir keeps the directory that was current when the Admin was built.
void Admin::changeDir(const fs::path& dir) { s.setCwd(dir); }

void Admin::closeWindow() {
    if (window) window->end(0);
}

ProgramInfo Admin::programInfo() const {
    ProgramInfo p;
    p.code = programCode;
    p.version = version;
    p.transferLibraries = transferLibraries;
    p.sendReport = sendReport;
    p.editors = programs.textEditors;
    return p;
}

void Admin::run(std::string_view path, const std::string& arg) {
    const Action* action = actions.find(path);
    // The user sees only the part after the last "/": "Files/Insurance Carriers" becomes
    // "Insurance Carriers". A path without "/" is shown whole.
    std::string item(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
    if (!action) {
        kit().notAvailable(item);
        return;
    }
    // Kept in a named variable so that it lives until the action has returned or thrown.
    auto step = trail.enter(std::string(path));
    (*action)(*this, arg);
}

// ---- helpers

std::vector<std::string> matchingFiles(platform::Session& s, std::string_view mask) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string pattern(mask);
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(s.cwd(), ec)) {
        std::string name = e.path().filename().string();
        if (name.size() <= 2 || !e.is_regular_file(ec)) continue;
        // FNM_PERIOD keeps names that begin with a dot out of masks such as "*.cmd".
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    });
    return names;
}

std::string ZQFILE(platform::Session& s, std::string_view mask, int mode, int n) {
    // The directory is read again on each call, so the n-th name can shift between calls when
    // files come or go.
    std::vector<std::string> names = matchingFiles(s, mask);
    if (mode == 0) return std::to_string(names.size());
    if (mode == 1 && n >= 1 && static_cast<size_t>(n) <= names.size()) return names[n - 1];
    return {};
}

std::string ZQ_DBTYPE(Admin& a, int systemType, int n) {
    if (systemType == 0) {
        a.closeWindow();
        return "?";
    }
    if (systemType == 1 && n == 1) return "P0000001";
    if (systemType == 2 && n == 2) return "I0000001";
    return "?";
}

std::string ZQGETBASEDIR(platform::Session& s) {
    fs::path f = s.resolve("base.cfg");
    std::error_code ec;
    if (!fs::is_regular_file(f, ec)) return {};
    // The file can still fail to read after the check above; that too gives "".
    try {
        return trimmed(VTX_0001A(platform::readFile(f), "DATADIR"));
    } catch (const platform::Error&) {
        return {};
    }
}

namespace {

// The prefix brings its own dash. Zeros are removed only from the front: "I0001200" with "I-"
// gives "I-1200". An id of letters alone gives just the prefix, and "?" is kept, as in "P-?".
std::string shownId(std::string_view prefix, std::string_view id) {
    size_t first = 0;
    while (first < id.size() && std::isalpha(static_cast<unsigned char>(id[first]))) ++first;
    std::string digits(id.substr(first));
    while (digits.size() > 1 && digits.front() == '0') digits.erase(digits.begin());
    return std::string(prefix) + digits;
}

}  // namespace

std::string ZQ_PERSID(std::string_view id) { return shownId("P-", id); }
std::string ZQ_PSID(std::string_view id) { return shownId("P-", id); }
std::string ZQ_INSTSID(std::string_view id) { return shownId("I-", id); }
std::string ZQ_INVSID(std::string_view id) { return shownId("I-", id); }
std::string ZQ_PBSID(std::string_view id) { return shownId("PB-", id); }
std::string ZQ_RSSID(std::string_view id) { return shownId("RS-", id); }

bool libraryPresent(const fs::path& dir, std::string_view name) {
    const std::string n(name);
    // Looks only for the file names; nothing is loaded, so a library that is found may still fail
    // to load later.
    for (const std::string& file : {n + ".so", "lib" + n + ".so", n + ".dll"})
        if (platform::fileExists(file, dir)) return true;
    return false;
}

}  // namespace zq::shell
