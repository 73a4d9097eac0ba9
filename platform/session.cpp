// The session of one program run, and the text-line message sink.
#include "platform/session.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/runlock.hpp"

namespace zq::platform {

void LogSink::alert(const std::vector<std::string>& lines) {
    for (const auto& l : lines) lines_.push_back("Alert: " + l);
}

void LogSink::message(const std::string& title, const std::string& text) {
    lines_.push_back(title + ": " + text);
}

bool LogSink::yesNo(const std::string& title, const std::string& text, bool unattended) {
    lines_.push_back(title + ": " + text + (unattended ? " [Yes]" : " [No]"));
    return unattended;
}

Session::Session(fs::path programDir, fs::path currentDir)
    : programDir_(std::move(programDir)), cwd_(std::move(currentDir)), sink_(&log_),
      areas_(std::make_unique<WorkAreas>(*this)) {}

Session::~Session() {
    try {
        areas_->closeAll();
    } catch (...) {
        // closing must not throw out of a destructor
    }
    areas_.reset();
    if (!scratch_.empty()) {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
    if (scratchLock_ >= 0) ::close(scratchLock_);
}

namespace {

constexpr const char* kScratchPrefix = "zq-scratch.";
constexpr const char* kScratchLock = "zq-run.lock";

// Removes the scratch folders in `tmp` left by runs that are gone: named as
// ours, real folders of this user, holding the lock file and its lock free.
// A folder without the lock file (one being made this moment, or left by a
// build before the lock) is left alone.
void reclaimScratch(const fs::path& tmp) {
    std::error_code ec;
    for (fs::directory_iterator it(tmp, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kScratchPrefix)) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const int fd = openAbandoned(it->path() / kScratchLock);
        if (fd < 0) continue;
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        ::close(fd);
    }
}

}  // namespace

void Session::setMessages(MessageSink* sink) { sink_ = sink ? sink : &log_; }

const fs::path& Session::scratchDir() {
    if (scratch_.empty()) {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        std::string tmpl = (tmp / "zq-scratch.XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        reclaimScratch(tmp);
        if (!::mkdtemp(buf.data())) throw Error(tmpl + ": cannot create the scratch folder");
        const fs::path dir = buf.data();
        // The lock is taken under another name and then given its own, so
        // that no one finds the lock file of a live run unlocked.
        const fs::path taking = dir / ".taking";
        const int fd = ::open(taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 || !lockWholeFile(fd) || ::rename(taking.c_str(), (dir / kScratchLock).c_str()) != 0) {
            if (fd >= 0) ::close(fd);
            fs::remove_all(dir, ec);
            throw Error(dir.string() + ": the scratch folder's lock cannot be taken");
        }
        scratchLock_ = fd;
        scratch_ = dir;
    }
    return scratch_;
}

fs::path Session::scratch(std::string_view name) { return scratchDir() / std::string(name); }

}  // namespace zq::platform
