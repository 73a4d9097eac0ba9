// The communications script runner: loading, the command table, labels,
// waits, the port and the run log. Transfers, FTP and que receives are in
// script_transfers.cpp.
#include "comms/script.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "comms/script_parse.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/textfile.hpp"

namespace zq::comms {

using namespace script;

// Where one command begins another, the longer must stand first, since the search stops at the
// first hit: with "RECEIVE XMODEM CRC" ahead of "RECEIVE XMODEM CRC QUE", the QUE form would never
// be found. A new command needs the same care.
const std::vector<std::string_view>& scriptCommands() {
    static const std::vector<std::string_view> table = {
        "RECEIVE ZMODEM QUE", "COMPORTLOG", "PRINT FILE", "POPUP MENU",
        "SET MENU ITEM A TO", "SET MENU ITEM B TO", "SET MENU ITEM C TO", "SET MENU ITEM D TO",
        "SET MENU ITEM E TO", "SET MENU ITEM F TO", "SET MENU ITEM G TO", "SET MENU ITEM H TO",
        "SET MENU ITEM I TO", "SET MENU ITEM J TO",
        "SET FTP PASSWORD TO", "SET FTP LOGON TO", "SET FTP SITE TO",
        "FTPSELECTDIALUPCONNECT", "FTPDIALUPCONNECT", "FTPCONNECT", "FTPDISCONNECT", "FTPCD", "FTPSEND",
        "FTPRECEIVEQUE", "FTPRECEIVE", "TRANSMIT", "WAITFOR", "QUIT", "GOTO", "PAUSE", "LINK TO WEBPAGE",
        "PREVIEW EMAIL", "SEND EMAIL", "SEND ASCII", "SEND XMODEM CHECKSUM", "SEND XMODEM CRC",
        "SEND XMODEM 1K", "SEND ZMODEM", "SEND KERMIT", "RECEIVE ASCII", "RECEIVE XMODEM CHECKSUM",
        "RECEIVE XMODEM CRC QUE", "RECEIVE XMODEM CRC", "RECEIVE XMODEM 1K", "RECEIVE ZMODEM",
        "RECEIVE KERMIT QUE", "RECEIVE KERMIT", "MESSAGE", "SET TRANSFER TO", "SET EMAIL ADDRESS TO",
        "SET EMAIL XMLTAG TO", "SET EMAIL SUBJECT TO", "SET EMAIL BODY TO", "SET EMAIL ATTACHMENT TO",
        "SET PORT TO",
    };
    return table;
}

// Only the beginning of the line is compared, with no check for a blank after the word, so a label
// such as "PAUSED:" runs as PAUSE when the script reaches it. The result points into the static
// table, not into the local copy, and so outlives this call.
std::string_view scriptCommandOf(std::string_view line) {
    const std::string u = upper(trim(line));
    for (std::string_view c : scriptCommands())
        if (u.rfind(c, 0) == 0) return c;
    return {};
}

std::string controlText(std::string_view t) {
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '^' && i + 1 < t.size()) {
            // "^M" gives 77 - 64 = 13, a carriage return. The letter must be a capital, as "^m"
            // gives 109 - 64 = 45, a minus sign. A "^" at the very end of the text has nothing to
            // act on and stays as it is.
            out += static_cast<char>((static_cast<unsigned char>(t[i + 1]) - 64) & 0xFF);
            ++i;
        } else {
            out += t[i];
        }
    }
    return out;
}

// ---- the run log: scriptlog.dbf in the log directory

struct ScriptRunner::Log {
    // Null when the table could not be created or opened; the rows below are kept all the same.
    std::unique_ptr<platform::Table> table;
    std::vector<std::string> rows;
};

namespace {

std::string stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%H:%M:%S %m/%d/%Y", &tm);
    return b;
}

// Ticks to seconds: 37 becomes "3.7".
std::string tenths(int t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); }

}  // namespace

ScriptRunner::ScriptRunner(platform::Session& s, ScriptHost& host, ScriptOptions o)
    : s_(s), host_(host), o_(std::move(o)), codeWord_(kScriptStartWord) {}

// Does nothing after an explicit finish(), which clears started_ on its first run.
ScriptRunner::~ScriptRunner() { finish(); }

// The script is read before anything else changes, so a missing file leaves the earlier logs in
// place. started_ is set ahead of the libraries so that finish() will release them. The file calls
// take an error code because a log that does not exist yet is no reason to stop.
bool ScriptRunner::start() {
    const fs::path file = s_.resolve(o_.script.string());
    shell::TextLoad load = shell::loadTextFile(file, 2, 80);
    if (!load.found) return false;
    lines_ = std::move(load.lines);
    line_ = 0;
    started_ = true;
    ser_ = ZQX06900AA(s_.programDir(), kSerlink);
    net_ = ZQX06900AA(s_.programDir(), kNetxfer);
    std::error_code ec;
    fs::create_directories(o_.logDir, ec);
    fs::remove(o_.logDir / "script.log", ec);
    logTable_ = std::make_unique<Log>();
    const std::string dbf = (o_.logDir / "scriptlog.dbf").string();
    fs::remove(dbf, ec);
    // A log table that fails costs only the table: the run goes on and the rows gather in memory.
    try {
        platform::createTable(s_, dbf, {{"QDB00A", 'C', 120, 0}});
        logTable_->table = platform::openTable(s_, dbf);
    } catch (const std::exception& e) {
        host_.debug(std::string("Script log not available: ") + e.what());
    }
    if (o_.logLevel > 0) log(" Script Log Started ");
    setStatus("Ready");
    return true;
}

// The port is closed while its library is still loaded, then the libraries go. Moving line_ past
// the last line makes ended() true and further ticks idle. The rows in memory stay readable
// through logRows(); script.log is written by quit(), not here.
void ScriptRunner::finish() {
    if (!started_) return;
    started_ = false;
    wait_ = Wait::None;
    if (port_ > 0) {
        call(ser_, "ZQX06900AD", {port_});
        port_ = 0;
    }
    ZQX06900AB(ser_);
    ZQX06900AB(net_);
    if (logTable_ && logTable_->table) {
        // This also runs from the destructor, where an escaping exception would end the program.
        try {
            logTable_->table->close();
        } catch (const std::exception&) {
        }
        logTable_->table.reset();
    }
    line_ = lines_.size();
}

std::vector<std::string> ScriptRunner::logRows() const { return logTable_ ? logTable_->rows : std::vector<std::string>{}; }

void ScriptRunner::log(const std::string& event) {
    if (o_.logLevel <= 0 || !logTable_) return;
    std::string row = stamp() + " " + event;
    // The width of the table's column. The time stamp and its blank take 20 characters, which
    // leaves 100 for the event. The row goes to memory before the table, so a table error cannot
    // lose it there.
    if (row.size() > 120) row.resize(120);
    logTable_->rows.push_back(row);
    if (platform::Table* t = logTable_->table.get()) {
        try {
            if (t->append()) {
                t->put("QDB00A", row);
                t->commit();
            }
        } catch (const std::exception&) {
        }
    }
}

void ScriptRunner::setStatus(const std::string& text) {
    status_ = text;
    host_.status(text);
}

void ScriptRunner::lines2(const std::string& a, const std::string& b) { host_.statusLines(a, b); }

bool ScriptRunner::tick() {
    if (!started_ || ended()) return false;
    if (wait_ == Wait::Pause) {
        pauseTick();
        return !ended();
    }
    if (wait_ == Wait::WaitFor) {
        waitForTick();
        return !ended();
    }
    lines2("Line " + std::to_string(line_ + 1), "");
    jumped_ = false;
    interpret(lines_[line_]);
    // A jump has already set line_, and a wait must keep it on its own line until pauseTick() or
    // waitForTick() moves it on.
    if (!jumped_ && wait_ == Wait::None) ++line_;
    return !ended();
}

// The run goes on after the label line `name` (compared without case),
// else on the line after the current one.
void ScriptRunner::gotoLabel(const std::string& name, bool logIt) {
    const std::string want = upper(trim(name));
    // The search starts at the top, so the first of two equal labels wins, and labels behind the
    // current line are found too. A label on the last line sets line_ to the end and so ends the
    // run.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string l = trim(lines_[i]);
        if (!l.empty() && l.back() == ':' && upper(trim(l.substr(0, l.size() - 1))) == want && !want.empty()) {
            if (logIt) log(" GOTO  : " + name + "  Found");
            line_ = i + 1;
            jumped_ = true;
            return;
        }
    }
    if (logIt) log(" GOTO  : " + name + "  Not Found");
    line_ += 1;
    // Set here as well, or tick() would add one more and skip a line.
    jumped_ = true;
}

void ScriptRunner::afterLabel(const std::string& label) {
    if (trim(label).empty()) {
        line_ += 1;
        jumped_ = true;
        return;
    }
    gotoLabel(label, false);
}

// The closing row is logged before the text is put together, so that script.log contains it.
void ScriptRunner::quit() {
    setStatus("Quit");
    log(" Script Log Complete ");
    std::string text;
    if (logTable_)
        for (const std::string& r : logTable_->rows) text += r + "\r\n";
    try {
        platform::writeFileAtomic(o_.logDir / "script.log", text);
    } catch (const std::exception& e) {
        host_.debug(e.what());
    }
    // Stops on the last line, not after it, because tick() still adds one once interpret()
    // returns; that step ends the run.
    line_ = lines_.empty() ? 0 : lines_.size() - 1;
}

void ScriptRunner::pauseTick() {
    ++waitTicks_;
    lines2("Pause " + tenths(waitTicks_) + " of " + std::to_string(waitLimit_ / 10) + " seconds", "");
    // The test is "greater than", so PAUSE 3 has a limit of 30 and ends on the 31st waiting tick.
    if (waitTicks_ > waitLimit_) {
        wait_ = Wait::None;
        ++line_;
    }
}

void ScriptRunner::waitForTick() {
    ++waitTicks_;
    if (port_ > 0) {
        const CallResult n = call(ser_, "ZQX06900AG", {port_});
        // At most 499 bytes are taken in one tick, and the rest waits for the next. A failed count
        // reads nothing.
        const int count = n.ok() ? std::min(n.value, 499) : 0;
        for (int i = 0; i < count; ++i) {
            const CallResult c = call(ser_, "ZQX06900AF", {port_});
            if (!c.ok() || c.value < 0) break;
            // Control characters are dropped, so "LOG", a line end and "IN" are searched as
            // "LOGIN".
            if (c.value > 31) received_ += static_cast<char>(c.value);
        }
    }
    // Goes straight to the host, so statusText() keeps the text last given to setStatus().
    host_.status("Waitfor " + waitText_);
    lines2(tenths(waitTicks_) + " of " + waitSeconds_ + " seconds", "Bytes Received = " + std::to_string(received_.size()));
    const auto pieces = [&](const std::string& tag) {
        if (o_.logLevel < 2) return;
        // Pieces of 64 keep a row whole: 20 for the stamp, up to 10 for the tag and 64 of data
        // make 94, within the 120 allowed.
        for (size_t i = 0; i < received_.size(); i += 64) log(tag + received_.substr(i, 64));
    };
    // the whole received text is searched, its last byte too
    if (!waitText_.empty() && upper(received_).find(waitText_) != std::string::npos) {
        wait_ = Wait::None;
        log("GOOD Waitfor:" + waitText_ + " " + waitSeconds_ + " sec.");
        log(" Search Length=" + std::to_string(received_.size()) + " On Length=" + std::to_string(waitText_.size()));
        pieces("  DATA=");
        afterLabel(waitGood_);
        return;
    }
    // Tested after the search, so text that arrives on the last tick still counts as good. An
    // empty wait text never matches and comes here when its time is up.
    if (waitTicks_ > waitLimit_) {
        wait_ = Wait::None;
        log("BAD Waitfor:" + waitText_ + " " + waitSeconds_ + " sec.");
        log(" SSL=" + std::to_string(received_.size()) + " SOSL=" + std::to_string(waitText_.size()));
        pieces("  SSLDATA=");
        afterLabel(waitBad_);
    }
}

// Runs one line to its end or sets up a wait for later ticks. Arguments are cut from the trimmed
// line at the length of the command word, with their case kept.
void ScriptRunner::interpret(const std::string& raw) {
    const std::string line = trim(raw);
    const std::string_view cmd = scriptCommandOf(line);
    if (cmd.empty()) return;
    const std::string u = upper(line);

    if (cmd == "COMPORTLOG") {
        std::error_code ec;
        const fs::path f = o_.logDir / "comport.log";
        fs::remove(f, ec);
        call(ser_, "ZQX06900CY", {port_, f.string()});
        return;
    }
    if (cmd == "PRINT FILE") {
        const Args a = tokens(line, cmd.size());
        const std::string title = a.size() > 0 ? a[0] : "";
        int cols = a.size() > 1 ? std::atoi(a[1].c_str()) : 0;
        // A missing, unreadable or small width becomes 132; 80 and above are kept.
        if (cols < 80) cols = 132;
        const std::string file = a.size() > 2 ? a[2] : "";
        host_.printFile(title, cols, s_.resolve(file));
        return;
    }
    if (cmd == "POPUP MENU") {
        const std::string title = quoted(line, cmd.size());
        std::vector<std::pair<std::string, std::string>> items;
        for (const std::string& m : menu_) {
            if (trim(m).empty()) continue;
            const Args a = tokens(m, 0);
            items.emplace_back(a.size() > 0 ? a[0] : m, a.size() > 1 ? a[1] : "");
        }
        const std::string label = host_.popupMenu(title, items);
        // The items serve one menu only; the next POPUP MENU needs them set again. With no choice
        // made, the script goes on at the next line.
        for (std::string& m : menu_) m.clear();
        if (!label.empty()) gotoLabel(label, false);
        return;
    }
    if (cmd.rfind("SET MENU ITEM ", 0) == 0) {
        // Character 14 is the item letter, so A to J give 0 to 9, exactly the ten places of menu_.
        // An eleventh letter in the command table would need a larger array.
        menu_[static_cast<size_t>(cmd[14] - 'A')] = line.size() > 19 ? trim(line.substr(19)) : "";
        return;
    }
    if (cmd == "SET FTP PASSWORD TO") {
        ftpPassword_ = controlText(quotedOrBlank(line, cmd.size()));
        log(" SET FTP Password : " + std::string(ftpPassword_.size(), '*'));
        return;
    }
    if (cmd == "SET FTP LOGON TO") {
        ftpLogon_ = controlText(quotedOrBlank(line, cmd.size()));
        log(" SET FTP Logon : " + ftpLogon_);
        return;
    }
    if (cmd == "SET FTP SITE TO") {
        ftpSite_ = controlText(quotedOrBlank(line, cmd.size()));
        log(" SET FTP Site To : " + ftpSite_);
        return;
    }
    // Must stand before the test for "FTP", which would pass it on to ftpCommand().
    if (cmd == "FTPDISCONNECT") return;
    if (cmd.rfind("FTP", 0) == 0) {
        ftpCommand(cmd, line);
        return;
    }
    if (cmd == "TRANSMIT") {
        if (port_ <= 0) return;
        const std::string text = controlText(quoted(line, cmd.size()));
        const CallResult r = call(ser_, "ZQX06900AE", {port_, text});
        // Waits only when the send was accepted, pumping the host meanwhile; the status and the
        // log row follow in either case.
        if (r.ok() && r.value >= 0) {
            PollOptions p;
            p.timeout = o_.copyTimeout;
            p.between = [&] { host_.pump(); };
            waitForCompletion(ser_, p);
        }
        setStatus("Transmit " + text);
        log(" Transmit : " + text);
        return;
    }
    if (cmd == "WAITFOR") {
        if (port_ <= 0) return;
        const Args a = tokens(line, cmd.size());
        // Upper-cased here because the received text is too when searched, which makes the match
        // blind to case. WAITFOR "ogin:" 30 OK BAD looks for "OGIN:" with a limit of 300 ticks,
        // then goes on at label OK or BAD.
        waitText_ = upper(controlText(a.size() > 0 ? a[0] : ""));
        waitSeconds_ = a.size() > 1 ? a[1] : "0";
        waitGood_ = a.size() > 2 ? a[2] : "";
        waitBad_ = a.size() > 3 ? a[3] : "";
        waitLimit_ = std::max(0, std::atoi(waitSeconds_.c_str())) * 10;
        waitTicks_ = 0;
        received_.clear();
        wait_ = Wait::WaitFor;
        return;
    }
    if (cmd == "QUIT") {
        quit();
        return;
    }
    if (cmd == "GOTO") {
        gotoLabel(line.size() > 5 ? trim(line.substr(5)) : "", true);
        return;
    }
    if (cmd == "PAUSE") {
        // Without a port there is no pause at all, and the script goes straight on.
        if (port_ <= 0) return;
        // Reads three characters at most, so "PAUSE 15" sets 150 ticks; no number, or zero, means
        // 10 seconds.
        int secs = line.size() > 6 ? std::atoi(line.substr(6, 3).c_str()) : 0;
        if (secs <= 0) secs = 10;
        waitLimit_ = secs * 10;
        waitTicks_ = 0;
        wait_ = Wait::Pause;
        return;
    }
    if (cmd == "LINK TO WEBPAGE") {
        host_.openWebPage(quoted(line, cmd.size()));
        return;
    }
    if (cmd == "PREVIEW EMAIL" || cmd == "SEND EMAIL") {
        // The e-mail step of this system sends nothing; the run says so.
        setStatus("E-mail is not sent by this system");
        log(" E-mail not sent: this system sends no e-mail");
        return;
    }
    if (cmd == "MESSAGE") {
        host_.message("Script Message", controlText(quoted(line, cmd.size())));
        return;
    }
    if (cmd == "SET TRANSFER TO") {
        const std::string t = u.size() > 16 ? u.substr(16, 4) : "";
        email_.transport = t == "MAPI" ? 1 : t == "SMTP" ? 2 : 0;
        return;
    }
    if (cmd == "SET EMAIL ADDRESS TO") {
        email_.address = quoted(line, cmd.size());
        return;
    }
    if (cmd == "SET EMAIL XMLTAG TO") {
        email_.xmlTag = quoted(line, cmd.size());
        return;
    }
    if (cmd == "SET EMAIL SUBJECT TO") {
        email_.subject = quoted(line, cmd.size());
        return;
    }
    if (cmd == "SET EMAIL ATTACHMENT TO") {
        email_.attachment = quoted(line, cmd.size());
        return;
    }
    if (cmd == "SET EMAIL BODY TO") {
        const std::string rest = trim(line.substr(cmd.size()));
        if (upper(rest).rfind("FILE", 0) == 0) {
            const Args a = tokens(rest, 4);
            std::string body;
            try {
                body = platform::readFile(s_.resolve(a.empty() ? "" : a[0]));
            } catch (const std::exception& e) {
                host_.debug(e.what());
            }
            // Only a body read from a file is wrapped, and with the tag known at this moment, so
            // SET EMAIL XMLTAG TO has to come earlier in the script. A file that cannot be read
            // gives an empty body, still inside its tags.
            email_.body = email_.xmlTag.empty() ? body : "<" + email_.xmlTag + ">" + body + "</" + email_.xmlTag + ">";
        } else {
            email_.body = quoted(line, cmd.size());
        }
        return;
    }
    if (cmd == "SET PORT TO") {
        if (port_ > 0) {
            call(ser_, "ZQX06900AD", {port_});
            // Cleared at once, so that finish() does not close the same port again.
            port_ = 0;
        }
        port_ = setPort(
            ser_, o_.portId, codeWord_, line,
            [&](const std::string& id, const std::string& w) { return host_.pickPort(id, w); },
            [&](const std::string& d) { host_.debug(d); });
        // With port_ at 0 the script runs on, but TRANSMIT, WAITFOR and PAUSE pass without effect.
        if (port_ == 0) {
            setStatus("Port Set Error");
            log(" Port Set Error ");
        }
        return;
    }
    // What is left by now are the SEND and RECEIVE commands, apart from SEND EMAIL.
    transferCommand(cmd, line);
}

}  // namespace zq::comms
