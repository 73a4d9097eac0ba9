/*
 * Fetches a ZIP of example data, installs it into a subfolder of the program's folder and offers
 * the result to the caller's restart hook. installExample drives the work: it downloads into the
 * session's scratch area, unpacks there, and lets installUnpacked rewrite and move the files, so
 * the target is filled only after the archive has been read in full. The unpacking and installing
 * steps report by text, where an empty string means success. Reading the example list and clearing
 * old files are separate entry points that installExample does not call.
 */
#include "web/examples.hpp"

#include <zip.h>

#include <algorithm>
#include <system_error>

#include "comms/binding.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/tagged.hpp"

namespace zq::web {

namespace {

constexpr const char* kGroup = "Tarn Software Example Folder";

// The error code is dropped on purpose: a file that is already gone, or cannot be removed, must
// not stop the caller. The code is local, so a caller's own `ec` keeps its value across this call.
void erase(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// The hook may be unset, and calling an empty std::function would throw.
void say(const ExampleOptions& o, const std::string& t) {
    if (o.debug) o.debug(t);
}

// Desktop-entry Exec= quoting: every argument in double quotes with the
// reserved characters escaped.
std::string execArg(const std::string& a) {
    // For example, /opt/a$b comes out as "/opt/a\$b", with the outer quotes included.
    std::string out = "\"";
    for (char c : a) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Also used for the Name= line of a desktop entry, where a line break would end the value and
// begin a new key.
std::string oneLine(std::string t) {
    std::erase(t, '\r');
    std::erase(t, '\n');
    return t;
}

}  // namespace

// Downloads `remote` from the example site over verified HTTPS to `local`.
bool downloadExampleFile(platform::Session& s, const fs::path& libraryFolder, const std::string& site,
              const std::string& remote, const fs::path& local) {
    using namespace comms;
    Library ser = ZQX06900AA(libraryFolder, kSerlink);
    Library net = ZQX06900AA(libraryFolder, kNetxfer);
    // A step counts as done only when the call itself succeeded and the library returned 1.
    auto ok = [&](std::string_view w, std::initializer_list<Arg> args) {
        CallResult r = call(net, w, args);
        return r.ok() && r.value == 1;
    };
    // The && chain fixes the order and stops at the first step that fails, so the wait is reached
    // only after all three requests were accepted.
    bool done = ser.loaded() && !site.empty() &&
                ok("ZQX06900BN", {kInternetPort, s.resolve("examples.log").string(), 0}) &&
                ok("ZQX06900CV", {kInternetPort, site}) &&
                ok("ZQX06900CU", {kInternetPort, local.string(), remote}) &&
                waitForCompletion(ser) == kTransferred;
    // Runs after a failed step as well as after a good one, and must come before the libraries are
    // released below.
    if (net.loaded()) call(net, "ZQX06900BO", {kInternetPort, 0});
    ZQX06900AB(net);
    ZQX06900AB(ser);
    // A partial file must not stay behind, since it could be taken for a finished archive.
    if (!done) erase(local);
    // A reported transfer is not enough; the file must really exist.
    return done && platform::isFile(local);
}

std::vector<Example> readExampleList(const fs::path& folder) {
    std::vector<Example> out;
    const fs::path file = folder / "examples.xml";
    if (!platform::isFile(file)) return out;
    std::string text;
    try {
        text = platform::readFile(file);
    } catch (...) {
        return out;
    }
    // The number of titles decides the number of examples, and the n-th title, description and
    // remote file belong together. Entries are counted from 1.
    const int n = shell::VTX_0001G(text, "TITLE");
    for (int i = 1; i <= n; ++i)
        out.push_back({oneLine(shell::VTX_0001H(text, "TITLE", i)), shell::VTX_0001H(text, "DESCRIPTION", i),
                       platform::trimmed(shell::VTX_0001H(text, "REMOTE_FILE", i))});
    return out;
}

std::string exampleFolder(const std::string& remoteFile) {
    // Positions count from 1: "abcdefghijklDEMO01.zip" gives "DEMO01". The name becomes a folder
    // under the program's folder, so one that is not plain yields "" and installExample stops
    // there.
    const std::string name = platform::trimmed(platform::substr1(remoteFile, 13, 6));
    return platform::isPlainName(name) ? name : std::string();
}

std::string unpackPlain(const fs::path& zipFile, const fs::path& folder) {
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) return "the folder " + folder.string() + " is not empty";
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
    if (!z) return "UnZip Failure.";
    const zip_int64_t n = zip_get_num_entries(z, 0);
    // The names are all checked in a pass of their own before anything is written, so one bad
    // entry in last place still leaves the disk untouched.
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        const std::string name = raw ? raw : "";   // the name lives only as long as the archive is open
        if (!raw || !platform::isPlainName(name)) {
            zip_close(z);
            return "UnZip Failure. The archive holds the entry \"" + name + "\", which is not a plain file name.";
        }
    }
    fs::create_directories(folder, ec);
    std::string fault;
    // An entry is read whole into memory before it is written. The loop also ends once the catch
    // below sets `fault`.
    for (zip_int64_t i = 0; i < n && fault.empty(); ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            fault = "UnZip Failure.";
            break;
        }
        std::string bytes;
        char buf[65536];
        zip_int64_t r;
        while ((r = zip_fread(f, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(r));
        zip_fclose(f);
        // zip_fread gives 0 at the end of an entry and a negative value on an error, so the loop
        // above ends for both and they are told apart here.
        if (r < 0) {
            fault = "UnZip Failure.";
            break;
        }
        try {
            platform::writeFileAtomic(folder / name, bytes);
        } catch (...) {
            fault = "UnZip Failure.";
        }
    }
    zip_close(z);
    // A failure part way removes the whole folder, including one that existed empty before the
    // call.
    if (!fault.empty()) fs::remove_all(folder, ec);
    return fault;
}

bool clearExamples(platform::Session& s, const std::string& title, const fs::path& archive) {
    if (!s.messages().yesNo("Are You Sure?", "This process will delete any existing configuration files.\r Proceed?",
                            false))
        return false;
    (void)title;
    erase(archive);
    static const char* kMasks[] = {".cmd", ".bcu", ".fcu", ".ncu", ".acu", ".cfg", ".log", ".ini", ".tcf"};
    std::error_code ec;
    // Only the folder itself is searched, not its subfolders. Extensions are compared in lower
    // case, so SETUP.CFG goes too, while a file named just ".ini" has no extension and stays.
    for (const auto& e : fs::directory_iterator(s.cwd(), ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string ext = platform::lowerAscii(e.path().extension().string());
        if (std::find(std::begin(kMasks), std::end(kMasks), ext) != std::end(kMasks)) erase(e.path());
    }
    return true;
}

std::string installUnpacked(platform::Session& s, const fs::path& unpacked, const fs::path& target) {
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(unpacked, ec))
        if (e.is_regular_file(ec) && e.path().filename().string().size() > 2) files.push_back(e.path());
    // Directory order is unspecified; sorting gives the questions and the moves a fixed order.
    std::sort(files.begin(), files.end());
    // Command files are checked before anything moves.
    std::vector<std::pair<fs::path, std::string>> rewritten;
    for (const fs::path& f : files) {
        if (platform::lowerAscii(f.extension().string()) != ".cmd") continue;
        std::string text;
        try {
            text = platform::readFile(f);
        } catch (...) {
            return "The command file " + f.filename().string() + " cannot be read.";
        }
        std::string out, program;
        size_t pos = 0;
        // For "run=abc\n" the line end is found at 7, the line becomes "RUN=ABC" and `pos` becomes
        // 8, the text's size, so a final line break adds no empty line. A last line without a
        // break ends at the text's size instead.
        while (pos < text.size()) {
            size_t e = text.find('\n', pos);
            if (e == std::string::npos) e = text.size();
            std::string line = platform::upperAscii(platform::trimmed(text.substr(pos, e - pos)));
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            pos = e + 1;
            if (line.starts_with("PATH")) line = "PATH=" + target.string();
            else if (line.starts_with("DIRECTORY")) line = "DIRECTORY=" + target.string();
            else if (line.starts_with("RUN=") && !platform::trimmed(line.substr(4)).empty())
                program = platform::trimmed(line.substr(4));
            out += line + "\r\n";
        }
        // Asked while the target is still untouched, so a No to any command file leaves it without
        // a single new file.
        if (!program.empty() &&
            !s.messages().yesNo("Install Example", "The command file " + f.filename().string() +
                                                       " runs the program " + program + ".\rInstall it?", false))
            return "Not installed: " + f.filename().string() + " runs a program.";
        rewritten.emplace_back(f, out);
    }
    fs::create_directories(target, ec);
    for (const fs::path& f : files) {
        const fs::path to = target / f.filename();
        // Command files were queued under their source path; a match means the rewritten text is
        // written in place of the original.
        auto it = std::find_if(rewritten.begin(), rewritten.end(), [&](const auto& r) { return r.first == f; });
        try {
            if (it != rewritten.end()) {
                platform::writeFileAtomic(to, it->second);
                erase(f);
            } else {
                // A rename cannot cross file systems, and the scratch area may lie on another one
                // than the target; copying and then deleting covers that case.
                fs::rename(f, to, ec);
                if (ec) {
                    fs::copy_file(f, to, fs::copy_options::overwrite_existing, ec);
                    erase(f);
                }
            }
        } catch (...) {
            return "The file " + f.filename().string() + " cannot be installed.";
        }
        // Holds the outcome of the rename, or of the copy that replaced it. For a rewritten
        // command file it still holds that of an earlier step, so a failed create_directories is
        // reported here as well.
        if (ec) return "The file " + f.filename().string() + " cannot be installed.";
    }
    return {};
}

bool createProgramGroup(const ExampleOptions& o, const std::string& name, const fs::path& folder) {
    if (o.applications.empty()) return false;
    std::error_code ec;
    fs::create_directories(o.applications, ec);
    const fs::path program = o.programDir / o.programName;
    // The entry names come from the folder's last part: DEMO01 gives tarn-example-DEMO01.desktop
    // and tarn-example-DEMO01-documentation.desktop, and installing again replaces both. `folder`
    // must not end in a slash, or that part is empty.
    const std::string id = "tarn-example-" + folder.filename().string();
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + oneLine(name) +
                              "\nComment=" + kGroup + "\nExec=" + execArg(program.string()) + " " +
                              execArg(folder.string()) + "\nPath=" + folder.string() +
                              "\nCategories=Office;\nTerminal=false\n";
    const std::string docs = "[Desktop Entry]\nType=Link\nName=" + o.programName + " Documentation\nComment=" +
                             kGroup + "\nURL=file://" + (o.programDir / (o.programName + ".htm")).string() + "\n";
    try {
        platform::writeFileAtomic(o.applications / (id + ".desktop"), entry);
        platform::writeFileAtomic(o.applications / (id + "-documentation.desktop"), docs);
    } catch (...) {
        return false;
    }
    return true;
}

std::string installExample(platform::Session& s, const ExampleOptions& o, const fs::path& libraryFolder,
                           const Example& e) {
    // Every early return below hands back this text; "Complete" is returned only at the very end.
    std::string result = "Download Example Error";
    if (!platform::isFile(o.programDir / o.programName)) {
        say(o, "Example Installation Error. Program not installed in the \\" + o.programName + " folder.");
        return result;
    }
    const std::string folderName = exampleFolder(e.remoteFile);
    if (folderName.empty()) return result;
    const fs::path folder = o.programDir / folderName;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (!s.messages().yesNo("Create Subdirectory", "There is not a " + folderName + " subdirectory. Create it?",
                                false))
            return result;
        fs::create_directories(folder, ec);
        // Judged by whether the folder now exists, not by the error code.
        if (!fs::is_directory(folder, ec)) return result;
    }
    if (!s.messages().yesNo("Download and install", "Download and install this example", false)) return result;
    const fs::path archive = s.scratch("example.zip"), unpacked = s.scratch("examples");
    // Leftovers of an earlier run would make unpackPlain refuse the folder as not empty.
    fs::remove_all(unpacked, ec);
    if (!downloadExampleFile(s, libraryFolder, o.site, e.remoteFile, archive)) {
        s.messages().message("Download and install", "Missing " + archive.filename().string());
        return result;
    }
    const std::string fault = unpackPlain(archive, unpacked);
    erase(archive);
    if (!fault.empty()) {
        s.messages().message("Download and install", fault);
        return result;
    }
    const std::string installed = installUnpacked(s, unpacked, folder);
    // Done before the result is looked at, so the scratch folder goes after a refusal too.
    fs::remove_all(unpacked, ec);
    if (!installed.empty()) {
        s.messages().message("Download and install", installed);
        return result;
    }
    say(o, "This program will now restart " + e.title + ".");
    // The result is ignored: without an applications folder the example still counts as installed.
    createProgramGroup(o, e.title, folder);
    if (o.restart) o.restart(o.programDir / o.programName, folder);
    return "Complete";
}

}  // namespace zq::web
