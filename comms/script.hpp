// The communications script runner (ZQD06908): one command per line driving
// a serial session (port, modem commands, waits, protocol transfers, que
// receives) or an FTP session over the internet port 128.
//
// The runner is an engine apart from its dialog: each tick() is 100 ms of
// the script's time. A tick interprets the current line and moves on, or,
// while PAUSE or WAITFOR waits, adds 0.1 s to the wait. The "Script Display"
// dialog (comms/ui/script_display.hpp) calls tick() from a kit timer; tests
// call it in a loop, so time is the count of ticks and never the wall clock.
// A transfer or FTP command works to its end inside one tick, calling the
// host's pump() between steps.
//
//   ScriptHost host;                       // or a host that shows a dialog
//   ScriptRunner run(session, host, {.script = "logon.scr", .logDir = dir});
//   if (run.start()) while (run.tick()) {}
//   run.finish();
#pragma once
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comms/binding.hpp"
#include "comms/setport.hpp"

namespace zq::platform { class Session; }

namespace zq::comms {

namespace fs = std::filesystem;

// The commands in the order their prefixes are tested; the first whose
// prefix begins the upper-cased, trimmed line wins.
const std::vector<std::string_view>& scriptCommands();
// The command a line is (one of scriptCommands()), or "" for a line that
// does nothing (a label, a comment, a blank line).
std::string_view scriptCommandOf(std::string_view line);
// "^X" stands for the control character ASC(X) - 64.
std::string controlText(std::string_view text);

// What the runner shows and asks; the defaults show nothing and ask nobody.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // "Script Status :" text and the two status lines.
    virtual void status(const std::string&) {}
    virtual void statusLines(const std::string&, const std::string&) {}
    // Lets window messages through between the steps of a working command.
    virtual void pump() {}
    virtual void debug(const std::string&) {}
    virtual void message(const std::string& /*title*/, const std::string& /*text*/) {}
    // POPUP MENU: the label of the item chosen ("" none).
    virtual std::string popupMenu(const std::string& /*title*/,
                                  const std::vector<std::pair<std::string, std::string>>& /*caption, label*/) {
        return {};
    }
    virtual void printFile(const std::string& /*title*/, int /*columns*/, const fs::path& /*file*/) {}
    virtual void openWebPage(const std::string& /*address*/) {}
    // The port picker for SET PORT TO SELECT; the default keeps the word.
    virtual std::string pickPort(const std::string& /*id*/, const std::string& codeWord) { return codeWord; }
};

struct ScriptOptions {
    fs::path script;           // the script file (a name resolved in the session's folder)
    fs::path logDir;           // the log directory (logs, que folder)
    int logLevel = 1;          // 0 no log, 1 events, 2 events and received data
    std::string portId = "SCRIPT";
    // Longest wait for a threaded internet copy, and for a transfer that
    // stops answering; a peer that never ends cannot hang the run.
    std::chrono::milliseconds copyTimeout {std::chrono::minutes(10)};
    std::chrono::milliseconds transferTimeout {std::chrono::minutes(30)};
};

// The e-mail settings a script collects; handed to the e-mail step, which
// sends nothing in this system.
struct ScriptEmail {
    int transport = 0;   // 0 none, 1 MAPI, 2 SMTP
    std::string address, xmlTag, subject, body, attachment;
};

class ScriptRunner {
public:
    ScriptRunner(platform::Session& s, ScriptHost& host, ScriptOptions o);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Loads the script, the libraries and the fresh logs. False when the
    // script file is missing (the run ends at once).
    bool start();
    // 100 ms of the run; false once the run has ended.
    bool tick();
    // Closes the port and releases the libraries (also on destruction).
    void finish();

    bool ended() const { return line_ >= lines_.size(); }
    bool waiting() const { return wait_ != Wait::None; }
    size_t currentLine() const { return line_; }   // 0-based
    int port() const { return port_; }
    const std::string& codeWord() const { return codeWord_; }
    const std::string& statusText() const { return status_; }
    const ScriptEmail& email() const { return email_; }
    const std::vector<std::string>& lines() const { return lines_; }
    // The log rows written so far (time, a blank, the date, the event).
    std::vector<std::string> logRows() const;

private:
    enum class Wait { None, Pause, WaitFor };
    void interpret(const std::string& line);
    void log(const std::string& event);
    void setStatus(const std::string& text);
    void lines2(const std::string& a, const std::string& b);
    void gotoLabel(const std::string& name, bool logIt);
    void afterLabel(const std::string& label);   // the line after a label, or the next line
    void waitForTick();
    void pauseTick();
    void quit();

    // transfers, FTP and que receives
    void transferCommand(std::string_view cmd, const std::string& line);
    void ftpCommand(std::string_view cmd, const std::string& line);
    int sendFile(std::string_view protocol, const std::string& file);
    int receiveFile(std::string_view protocol, const std::string& file);
    void receiveQue(std::string_view protocol, const std::string& que);
    bool ftpConnect(const std::string& what, int variant);
    int waitCopy();

    platform::Session& s_;
    ScriptHost& host_;
    ScriptOptions o_;
    std::vector<std::string> lines_;
    size_t line_ = 0;
    bool jumped_ = false;
    Library ser_, net_;
    int port_ = 0;
    std::string codeWord_;
    std::string ftpSite_, ftpLogon_, ftpPassword_;
    std::array<std::string, 10> menu_;
    ScriptEmail email_;
    std::string status_;
    Wait wait_ = Wait::None;
    int waitTicks_ = 0;        // tenths of a second so far
    int waitLimit_ = 0;        // tenths of a second
    std::string waitText_, waitGood_, waitBad_, waitSeconds_, received_;
    bool started_ = false;
    struct Log;
    std::unique_ptr<Log> logTable_;
};

}  // namespace zq::comms
