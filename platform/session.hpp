// One program run: its run-time switches, work areas, current directory,
// network-error flag and message sink. Created by the program (or a test)
// and passed by reference to every screen and step. No other globals.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include "platform/dbf.hpp"
#include "platform/expr.hpp"
#include "platform/messages.hpp"
#include "platform/paths.hpp"

namespace zq::platform {

namespace gui { class Kit; }

struct Switches {
    bool exact = false;          // SET EXACT
    bool deletedHidden = false;  // SET DELETED ON hides rows marked deleted
    bool exclusive = false;      // SET EXCLUSIVE: default open mode
    bool century = false;        // SET CENTURY
    int epoch = 1900;            // SET EPOCH
    bool confirm = true;
    bool escape = true;
    bool bell = false;
};

class Session {
public:
    Session(fs::path programDir, fs::path currentDir);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Switches sw;
    bool netErr = false;         // raised by a refused shared open, append or lock
    // How long a run waits for a table another program holds exclusively
    // before it gives up (seconds; 0: only a brief retry). Unattended runs
    // that share a data directory set it.
    int tableWaitSeconds = 0;

    WorkAreas& areas() { return *areas_; }
    const fs::path& programDir() const { return programDir_; }
    const fs::path& cwd() const { return cwd_; }
    void setCwd(const fs::path& dir) { cwd_ = dir; }
    // A name as the system writes it, resolved against the current directory.
    fs::path resolve(std::string_view name) const { return resolvePath(name, cwd_); }

    MessageSink& messages() { return *sink_; }
    void setMessages(MessageSink* sink);   // nullptr restores the session's LogSink
    LogSink& log() { return log_; }

    // A folder private to this run for scratch tables and work files with
    // fixed names ("temp", "qdb00x"), created on first use and removed with
    // the session. scratch("temp.dbf") names a file in it. The folder holds
    // a lock file locked while the session lives; creating one first removes
    // the scratch folders of runs that ended without removing theirs (a kill):
    // only folders named as ours, owned by this user, whose lock is free.
    const fs::path& scratchDir();
    fs::path scratch(std::string_view name);

    // The GUI kit screens are shown with; nullptr when the run has no display
    // (unattended translator, engine tests).
    gui::Kit* kit = nullptr;

    EvalOptions evalOptions() const { return {sw.exact, sw.century, sw.epoch}; }
    bool openShared() const { return !sw.exclusive; }

private:
    fs::path programDir_;
    fs::path cwd_;
    fs::path scratch_;
    int scratchLock_ = -1;
    LogSink log_;
    MessageSink* sink_;
    std::unique_ptr<WorkAreas> areas_;
};

// Makes `dir` the session's current directory for its lifetime, then
// returns to the one before.
class InDirectory {
public:
    InDirectory(Session& s, const fs::path& dir) : s_(s), saved_(s.cwd()) { s.setCwd(dir); }
    ~InDirectory() { s_.setCwd(saved_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    Session& s_;
    fs::path saved_;
};

}  // namespace zq::platform
