// The script runner's file transfers: protocol sends and receives over the
// open port, receives into the que folder with its ".que" index, and the FTP
// commands over the internet port 128.
#include <algorithm>
#include <cstdio>

#include "comms/script.hpp"
#include "comms/script_parse.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/tagged.hpp"

namespace zq::comms {

using namespace script;

namespace {

// The buffer goes in as blanks for the library to write over. The result is cut at the first NUL
// and trimmed, so a buffer that comes back still blank gives an empty string. Callers test for
// that instead of a call status, which is dropped here.
std::string outText(const Library& lib, std::string_view wrapper, int port, size_t width = 300) {
    std::string b(width, ' ');
    call(lib, wrapper, {port, &b});
    const size_t nul = b.find('\0');
    if (nul != std::string::npos) b.resize(nul);
    return trim(b);
}

// Right-aligns the count in eight columns, so 42 becomes six blanks and "42" and the packet line
// keeps its width while the count grows. A longer number is not cut.
std::string width8(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%8d", n);
    return b;
}

// The argument counts as quoted when a quote stands right after the command and one separator
// character. The length test comes first, so a line that ends at the command is not read past its
// end.
bool isQuotedLine(std::string_view line, size_t cmdLen) {
    return line.size() > cmdLen + 1 && line[cmdLen + 1] == '"';
}

// One que: its folder, its index and the entry being received.
struct Que {
    fs::path folder, index;
    std::string text;      // the index
    // The sender's name for the entry; "NA" is what the index shows when the sender gave none.
    std::string online = "NA", local;

    // Opens or starts a que: the folder is made if needed and an existing index is loaded whole.
    // With no index, or one that throws while being read, text stays empty and numbering begins at
    // Q0000001.que.
    Que(const fs::path& logDir, const std::string& name) {
        folder = logDir / "que" / name;
        index = logDir / "que" / (name + ".que");
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (platform::isFile(index)) {
            try {
                text = platform::readFile(index);
            } catch (const std::exception&) {
            }
        }
    }
    // The next local name: "Q0" + the count of STATUS elements + 1 in six
    // digits + ".que"; a file of that name is removed first.
    fs::path prepare() {
        char b[32];
        // With three entries in the index the count is 3 and the name is Q0000004.que. The number
        // moves on only when record() adds another STATUS element, so two calls with no record()
        // between them give the same name, and the second removes what the first one's transfer
        // wrote.
        std::snprintf(b, sizeof b, "Q0%06d.que", shell::VTX_0001G(text, "STATUS") + 1);
        online = "NA";
        local = b;
        std::error_code ec;
        fs::remove(folder / local, ec);
        return folder / local;
    }
    // Closes the entry begun by prepare(), taking online and local as they stand. It must
    // therefore run before the next prepare(), which resets both. One call adds exactly one STATUS
    // element, which the numbering counts.
    void record(bool good, const std::string& spec, const std::string& specFile) {
        text += shell::VTX_0001B(online, "ONLINEFILENAME") + shell::VTX_0001B(local, "LOCALFILENAME") +
                shell::VTX_0001B(good ? "DOWNLOAD WAS GOOD" : "DOWNLOAD WAS BAD", "STATUS") +
                shell::VTX_0001B(spec, "SELECTSPEC") + shell::VTX_0001B(specFile, "SEPECFILENAME");
        // The whole index is written again after each entry, so the files already recorded stay
        // listed if the session breaks off later.
        platform::writeFileAtomic(index, text);
    }
};

}  // namespace

// Waits for the end of an FTP step that has only been started. The completion code is polled
// through the serial library ser_, although the step itself was started through net_. The host is
// pumped between polls so that it stays responsive, and copyTimeout bounds the wait.
int ScriptRunner::waitCopy() {
    PollOptions p;
    p.timeout = o_.copyTimeout;
    p.between = [&] { host_.pump(); };
    return waitForCompletion(ser_, p);
}

// ---- serial transfers

int ScriptRunner::sendFile(std::string_view protocol, const std::string& file) {
    // Each protocol branch loads its own library, starts the upload and leaves the names of its
    // step and abort calls in next and abortCall, so one loop below can drive all of them. The
    // return value is the last code: 1 for complete, -1 for failed.
    const fs::path path = s_.resolve(file);
    setStatus("Upload in Progress");
    lines2("File : " + file, "");
    std::error_code ec;
    Library lib;
    std::string next, abortCall, mode, endTag;
    int r = -1;
    if (protocol == "SEND ASCII" || protocol.rfind("SEND XMODEM", 0) == 0) {
        lib = ZQX06900AA(s_.programDir(), kXyxfer);
        // The mode letter selects the variant: "C" for CRC, "Y" for 1K and "X" for the rest, so
        // SEND ASCII runs through the XMODEM library with "X". It stays empty for ZMODEM and
        // Kermit.
        mode = protocol == "SEND XMODEM CRC" ? "C" : protocol == "SEND XMODEM 1K" ? "Y" : "X";
        if (protocol == "SEND XMODEM CHECKSUM" || protocol == "SEND XMODEM CRC") {
            const fs::path lf = o_.logDir / "XYMODEM.LOG";
            // An earlier log is removed first. The error code overload keeps a missing file from
            // throwing, and ec is not looked at.
            fs::remove(lf, ec);
            call(lib, "ZQX06900BL", {port_, lf.string()});
        } else {
            call(lib, "ZQX06900BL", {port_, ""});
        }
        if (protocol == "SEND XMODEM CHECKSUM") {
            call(lib, "ZQX06900BM", {port_, 60});
            log("START XMODEM CHECKSUM UPLOAD : " + file);
            endTag = "END XMODEM CHECKSUM UPLOAD : ";
        } else if (protocol == "SEND XMODEM CRC") {
            log(" Xmodem CRC Upload Started ");
            endTag = "END XMODEM CRC UPLOAD : ";
        } else {
            endTag = protocol == "SEND ASCII" ? "END ASCII UPLOAD : " : "END XMODEM 1K UPLOAD : ";
        }
        const CallResult s = call(lib, "ZQX06900AP", {port_, path.string(), mode});
        // A call that could not be made is folded into -1, the same code as a failed transfer, so
        // the code below has one value to test for both.
        r = s.ok() ? s.value : -1;
        next = "ZQX06900AQ";
        abortCall = "ZQX06900AR";
    } else if (protocol == "SEND ZMODEM") {
        lib = ZQX06900AA(s_.programDir(), kZxfer);
        const fs::path lf = o_.logDir / "ZMODEM.LOG";
        fs::remove(lf, ec);
        call(lib, "ZQX06900DA", {port_, lf.string()});
        log(" Zmodem Upload Started ");
        const CallResult s =
            call(lib, "ZQX06900BB", {port_, 3, 8, 0, 2048, 1024, 4098, 4098, 50, 1, path.string()});
        r = s.ok() ? s.value : -1;
        next = "ZQX06900BC";
        abortCall = "ZQX06900BD";
        endTag = "END ZMODEM UPLOAD : ";
    } else {   // SEND KERMIT: a file specification, matched in its folder
        lib = ZQX06900AA(s_.programDir(), kPktxfer);
        const fs::path lf = o_.logDir / "KERMIT.LOG";
        fs::remove(lf, ec);
        call(lib, "ZQX06900DQ", {port_, lf.string()});
        log(" Kermit Upload Started ");
        const CallResult s = call(lib, "ZQX06900BH", {port_, path.string(), ""});
        r = s.ok() ? s.value : -1;
        next = "ZQX06900BI";
        abortCall = "ZQX06900BJ";
        endTag = "END KERMIT UPLOAD : ";
    }
    log(" File : " + file);
    // One deadline covers the whole upload and is not moved on by progress, so transferTimeout
    // must be long enough for the largest file. The steady clock keeps a change of the system time
    // from shortening or stretching it.
    const auto until = std::chrono::steady_clock::now() + o_.transferTimeout;
    int packets = 0, errors = 0, lastError = 0;
    // Code 5 means there is more to do. Each pass asks the library for one step, refreshes the
    // counters and pumps the host. A start that returned anything else skips the loop and goes
    // straight to the status below.
    while (r == 5) {
        const CallResult n = call(lib, next, {port_, mode});
        r = n.ok() ? n.value : -1;
        packets = call(ser_, "ZQX06900AM", {port_}).value;
        errors = call(ser_, "ZQX06900AN", {port_}).value;
        lastError = call(ser_, "ZQX06900AO", {port_}).value;
        lines2("Packets=" + width8(packets),
               errors > 0 ? "Error Count=" + std::to_string(errors) + "   Last Error#=" + std::to_string(lastError) : "");
        host_.pump();
        // The deadline is tested only while the code is still 5, so an upload that finishes on a
        // late pass keeps its own result.
        if (r == 5 && std::chrono::steady_clock::now() > until) {
            call(lib, abortCall, {port_});
            r = -1;
        }
    }
    // Final codes of an upload: 1 complete, -1 failed, 4 aborted, anything else an error. The
    // receives use 2 for aborted, so the two tables can't be shared.
    if (r == 1) {
        setStatus("Upload Complete");
    } else if (r == -1) {
        call(lib, abortCall, {port_});
        setStatus("Upload Failed");
    } else if (r == 4) {
        setStatus("Upload Aborted");
    } else {
        setStatus("Upload Error");
    }
    // Only ZMODEM and Kermit log these extra lines. A failed XMODEM or ASCII upload shows its
    // counts in the end line alone, which is written whatever the result.
    if ((protocol == "SEND ZMODEM" || protocol == "SEND KERMIT") && r != 1) {
        log(protocol == "SEND ZMODEM" ? " Zmodem Error " : " Kermit Error ");
        log("   Last Error#=" + std::to_string(lastError));
        log("Packets=" + std::to_string(packets));
    }
    log(endTag + "Packets=" + std::to_string(packets) + "   Error Count=" + std::to_string(errors) +
        "  Last Error#=" + std::to_string(lastError));
    // Nothing returns earlier in this method, so each protocol's library is released here, after
    // the last call made through it.
    ZQX06900AB(lib);
    return r;
}

int ScriptRunner::receiveFile(std::string_view protocol, const std::string& file) {
    const fs::path path = s_.resolve(file);
    setStatus("Download in Progress");
    lines2("File : " + file, "");
    std::error_code ec;
    int r = -1;
    Library lib;
    // Where a file goes whose target the command does not name: the
    // sender's name, when it is a plain name, inside the log directory.
    const auto targetFor = [&]() -> std::string {
        // A name in the command wins. With a blank argument the sender's name is used, but only as
        // a plain name, because it comes from the other side and is joined to the log directory.
        // An empty result tells the caller that there is no usable target.
        if (!trim(file).empty()) return path.string();
        const std::string name = outText(ser_, "ZQX06900DM", port_);
        return platform::isPlainName(name) ? (o_.logDir / name).string() : std::string();
    };
    // The clock starts before the library is loaded and the receive begins, so the time for both
    // counts against transferTimeout.
    const auto until = std::chrono::steady_clock::now() + o_.transferTimeout;
    if (protocol == "RECEIVE ZMODEM") {
        lib = ZQX06900AA(s_.programDir(), kZxfer);
        const fs::path lf = o_.logDir / "ZMODEM.LOG";
        fs::remove(lf, ec);
        call(lib, "ZQX06900DA", {port_, lf.string()});
        const CallResult s = call(lib, "ZQX06900AY", {port_, "true", "1000"});
        r = s.ok() ? s.value : -1;
        // Both 5 and 8 keep a ZMODEM batch going. Code 8 marks the end of one file, with the batch
        // still open, and receiveQue() uses it to close an entry. Testing for 5 alone would stop
        // after the first file.
        while (r == 5 || r == 8) {
            if (!call(lib, "ZQX06900DN", {port_, 1, "", ""}).ok()) setStatus("Zmodem Override Error");
            const CallResult n = call(lib, "ZQX06900AZ", {port_});
            r = n.ok() ? n.value : -1;
            const CallResult enabled = call(ser_, "ZQX06900DJ", {port_});
            if (!enabled.ok() || enabled.value < 0) setStatus("Traget Enable Error");
            // A value of 1 from ZQX06900DJ is the moment when the incoming file can be given its
            // target. It is asked for on each pass because a batch can bring several files.
            if (r == 5 && enabled.value == 1) {
                const std::string t = targetFor();
                // The empty test comes first, so the library is not handed an empty target. The
                // failure is only shown as a status and the loop goes on.
                if (t.empty() || call(ser_, "ZQX06900DL", {port_, t}).value != 1) setStatus("Set Target File Name Error");
            }
            lines2("Packets=" + width8(call(ser_, "ZQX06900AM", {port_}).value), "");
            host_.pump();
            if ((r == 5 || r == 8) && std::chrono::steady_clock::now() > until) {
                call(lib, "ZQX06900BA", {port_});
                r = -1;
            }
        }
        // The final status below knows only 1 as success, so the end code of a batch is mapped to
        // it. 10 would otherwise show as "Download Error".
        if (r == 10) r = 1;   // the batch ended with every file whole
    } else if (protocol == "RECEIVE KERMIT") {
        lib = ZQX06900AA(s_.programDir(), kPktxfer);
        const CallResult s = call(lib, "ZQX06900BE", {port_});
        r = s.ok() ? s.value : -1;
        // Kermit continues on 5 alone and its success code is already 1, so it needs neither the
        // test for 8 nor the mapping of 10 used for ZMODEM.
        while (r == 5) {
            const CallResult n = call(lib, "ZQX06900BF", {port_, ""});
            r = n.ok() ? n.value : -1;
            if (r == 5 && call(ser_, "ZQX06900DJ", {port_}).value == 1) {
                const std::string t = targetFor();
                if (!t.empty()) call(ser_, "ZQX06900DL", {port_, t});
            }
            lines2("Packets=" + width8(call(ser_, "ZQX06900AM", {port_}).value), "");
            host_.pump();
            if (r == 5 && std::chrono::steady_clock::now() > until) {
                call(lib, "ZQX06900BG", {port_});
                r = -1;
            }
        }
    } else {   // the XMODEM receives
        lib = ZQX06900AA(s_.programDir(), kXyxfer);
        // The same letters as in sendFile(): "C" for CRC, "Y" for 1K, and "X" for whatever
        // remains, which is the checksum receive.
        const std::string mode = protocol == "RECEIVE XMODEM CRC" ? "C" : protocol == "RECEIVE XMODEM 1K" ? "Y" : "X";
        const CallResult s = call(lib, "ZQX06900AI", {port_, path.string(), mode});
        r = s.ok() ? s.value : -1;
        while (r == 5) {
            const CallResult n = call(lib, "ZQX06900AJ", {port_, mode});
            r = n.ok() ? n.value : -1;
            lines2("Packets=" + width8(call(ser_, "ZQX06900AM", {port_}).value), "");
            host_.pump();
            // A timeout only sets -1 here. The abort call after the loop then serves timeouts,
            // failed steps and a failed start alike.
            if (r == 5 && std::chrono::steady_clock::now() > until) r = -1;
        }
        if (r == -1) call(lib, "ZQX06900AK", {port_});
    }
    // Final codes of a receive: 1 complete, -1 failed, 2 aborted, the rest an error. receiveQue()
    // relies on the returned 1 to mark its XMODEM entry good.
    if (r == 1) {
        setStatus("Download Complete");
    } else if (r == -1) {
        setStatus("Download Failed    ");
    } else if (r == 2) {
        setStatus("Download Aborted    ");
    } else {
        setStatus("Download Error");
    }
    ZQX06900AB(lib);
    return r;
}

// Each protocol learns about file boundaries in its own way: ZMODEM reports the end of a file,
// XMODEM carries one file, and Kermit shows only the start of the next one. That decides where
// prepare() and record() are called in each branch.
void ScriptRunner::receiveQue(std::string_view protocol, const std::string& name) {
    Que q(o_.logDir, name);
    std::error_code ec;
    const auto until = std::chrono::steady_clock::now() + o_.transferTimeout;
    setStatus("Download in Progress");
    if (protocol == "RECEIVE ZMODEM QUE") {
        // The first local name is made before the receive starts, so a target is ready when the
        // first file is announced. Later names are made right after each finished file.
        fs::path target = q.prepare();
        setStatus("RECEIVE Zmodem QUE File : " + name);
        Library lib = ZQX06900AA(s_.programDir(), kZxfer);
        const fs::path lf = o_.logDir / "ZMODEM.LOG";
        fs::remove(lf, ec);
        call(lib, "ZQX06900DA", {port_, lf.string()});
        const CallResult s = call(lib, "ZQX06900AY", {port_, "true", "1000"});
        int r = s.ok() ? s.value : -1;
        log(" Zmodem Que Start : " + std::to_string(r));
        // True from the moment a file is announced until its end is reported. It tells a batch
        // that stopped between files from one that stopped inside a file.
        bool announced = false;
        while (r == 5 || r == 8) {
            call(lib, "ZQX06900DN", {port_, 1, "", ""});
            const CallResult n = call(lib, "ZQX06900AZ", {port_});
            r = n.ok() ? n.value : -1;
            log(" Zmodem Que Next : " + std::to_string(r));
            if (r == 5 && call(ser_, "ZQX06900DJ", {port_}).value == 1) {
                // The sender's name is kept only as text in the index. The data goes to the Q
                // name, so remote names that repeat or are not valid here can't collide in the
                // folder.
                const std::string remote = outText(ser_, "ZQX06900DM", port_);
                q.online = remote.empty() ? "NA" : remote;
                announced = true;
                if (call(ser_, "ZQX06900DL", {port_, target.string()}).value != 1) setStatus("Set Target File Name Error");
            }
            if (r == 8) {
                // The order matters: record() needs the names of the finished file, and prepare()
                // then counts the new entry. With one entry before, the finished file was
                // Q0000002.que and the next becomes Q0000003.que. The entry is good if the file
                // exists on disk.
                q.record(platform::isFile(target), name, q.local);
                announced = false;
                target = q.prepare();
            }
            lines2("Packets=" + width8(call(ser_, "ZQX06900AM", {port_}).value), "");
            host_.pump();
            if ((r == 5 || r == 8) && std::chrono::steady_clock::now() > until) {
                call(lib, "ZQX06900BA", {port_});
                r = -1;
            }
        }
        if (announced) q.record(false, name, q.local);   // a file cut short
        setStatus(r == 10 ? "Zmodem Download Complete  "
                          : r == -1 ? "Zmodem Download Failed    " : "Zmodem Download Error : " + std::to_string(r));
        ZQX06900AB(lib);
        return;
    }
    if (protocol == "RECEIVE XMODEM CRC QUE") {
        const fs::path target = q.prepare();
        setStatus("RECEIVE Xmodem QUE File : " + name);
        // An XMODEM receive brings one file and this path asks for no sender's name, so
        // receiveFile() does the work with the Q file as its target and the index keeps "NA" as
        // the online name. Only a result of 1 is recorded as good.
        const int r = receiveFile("RECEIVE XMODEM CRC", target.string());
        q.record(r == 1, name, name);
        return;
    }
    // RECEIVE KERMIT QUE: each file header names the next Q file; a file is
    // finished when the next header comes or the receive ends well.
    setStatus("RECEIVE KERMIT QUE File : " + name);
    Library lib = ZQX06900AA(s_.programDir(), kPktxfer);
    const fs::path lf = o_.logDir / "KERMIT.LOG";
    fs::remove(lf, ec);
    call(lib, "ZQX06900DQ", {port_, lf.string()});
    const CallResult s = call(lib, "ZQX06900BE", {port_});
    int r = s.ok() ? s.value : -1;
    // False until the first header arrives, so a receive that ends before that adds no entry to
    // the index.
    bool inProgress = false;
    fs::path target;
    while (r == 5) {
        const CallResult n = call(lib, "ZQX06900BF", {port_, ""});
        r = n.ok() ? n.value : -1;
        if (r == 5 && call(ser_, "ZQX06900DJ", {port_}).value == 1) {
            // A new header proves that the file before it ended, so that one is recorded now,
            // while online and local still belong to it. For headers A, B and C this records A at
            // B and B at C; C is left to the code after the loop.
            if (inProgress) q.record(platform::isFile(target), name, q.local);
            target = q.prepare();
            const std::string remote = outText(ser_, "ZQX06900DM", port_);
            q.online = remote.empty() ? "NA" : remote;
            call(ser_, "ZQX06900DL", {port_, target.string()});
            inProgress = true;
        }
        lines2("Packets=" + width8(call(ser_, "ZQX06900AM", {port_}).value), "");
        host_.pump();
        if (r == 5 && std::chrono::steady_clock::now() > until) {
            call(lib, "ZQX06900BG", {port_});
            r = -1;
        }
    }
    // No further header closes the last file, so it is judged by the end of the session as well:
    // it is good only with code 1 and a file on disk. After a timeout r is -1 and the entry is
    // recorded as bad.
    if (inProgress) q.record(r == 1 && platform::isFile(target), name, q.local);
    setStatus(r == -1  ? "KERMIT Download Failed    "
              : r == 1 ? "KERMIT Download Complete  "
                       : "KERMIT Download Error : " + std::to_string(r));
    ZQX06900AB(lib);
}

// Splits the argument from the line and picks the method by command name. The line must begin with
// cmd, since the argument is cut out by the command's length.
void ScriptRunner::transferCommand(std::string_view cmd, const std::string& line) {
    if (port_ <= 0) return;   // serial transfers need an open port
    const std::string arg = isQuotedLine(line, cmd.size()) ? quoted(line, cmd.size()) : trim(line.substr(cmd.size()));
    if (cmd.rfind("SEND ", 0) == 0) {
        sendFile(cmd, arg);
    } else if (cmd == "RECEIVE ZMODEM QUE" || cmd == "RECEIVE XMODEM CRC QUE" || cmd == "RECEIVE KERMIT QUE") {
        // The name becomes both a folder and an index file under que, so it must be a single plain
        // name. The test runs before Que is built, because its constructor creates the folder.
        if (!platform::isPlainName(arg)) {
            setStatus("Que Name Error");
            log(" Que Name Error : " + arg);
            return;
        }
        receiveQue(cmd, arg);
    } else if (cmd == "RECEIVE ASCII" || cmd == "RECEIVE XMODEM CHECKSUM") {
        // There is no separate ASCII receive: the command runs as an XMODEM checksum receive.
        // receiveFile() itself has no case for the ASCII name.
        receiveFile("RECEIVE XMODEM CHECKSUM", arg);
    } else {
        receiveFile(cmd, arg);
    }
}

// ---- FTP

bool ScriptRunner::ftpConnect(const std::string& what, int variant) {
    // Indexed by variant, then by the step that failed. Variant 1 with a refused password gives
    // failed = 2 and so "Dialup FTP Connect Password Failure". Row 0 is null and must not be used,
    // which is why variant 0 reports no reason.
    static const char* const reasons[3][4] = {
        {nullptr, nullptr, nullptr, nullptr},
        {"Dialup FTP Connect Open Internet Failure", "Dialup FTP Connect Logon Failure",
         "Dialup FTP Connect Password Failure", "Dialup FTP Connect Site Failure"},
        {"Select Dialup FTP Connect Open Internet Failure", "Select Dialup FTP Connect Logon Failure",
         "Select Dialup FTP Connect Password Failure", "Select Dialup FTP Connect Site Failure"}};
    std::error_code ec;
    const fs::path lf = o_.logDir / "ftp.log";
    fs::remove(lf, ec);
    int failed = -1;
    // The steps run in a fixed order: open, logon, password, site. The first one that does not
    // return 1 ends the chain and leaves its number in failed, so nothing after it is tried. With
    // failed still -1 the connection stands.
    if (call(net_, "ZQX06900BN", {kInternetPort, lf.string(), 0}).value != 1) {
        host_.debug("Port Open fail ");
        failed = 0;
    } else if (call(net_, "ZQX06900BP", {kInternetPort, ftpLogon_}).value != 1) {
        host_.debug("Logon fail " + ftpLogon_);
        failed = 1;
    } else if (call(net_, "ZQX06900BQ", {kInternetPort, ftpPassword_}).value != 1) {
        // Only the length of the password reaches the debug output, as asterisks.
        host_.debug("Password fail " + std::string(ftpPassword_.size(), '*'));
        failed = 2;
    } else if (call(net_, "ZQX06900BR", {kInternetPort, ftpSite_}).value != 1) {
        host_.debug("Site connect fail " + ftpSite_);
        failed = 3;
    }
    if (failed >= 0 && variant == 1) log("  Reason :" + std::string(reasons[1][failed]));
    if (failed >= 0 && variant == 2) host_.debug(reasons[2][failed]);
    (void)what;
    return failed < 0;
}

// Each branch leaves its two label names in good and bad and its outcome in ok, and the jump is
// made once at the end. A label that the line does not give stays empty and is passed on like
// that.
void ScriptRunner::ftpCommand(std::string_view cmd, const std::string& line) {
    std::string good, bad;
    bool ok = false;
    if (cmd == "FTPCONNECT" || cmd == "FTPDIALUPCONNECT" || cmd == "FTPSELECTDIALUPCONNECT") {
        std::string name;
        int variant = 0;
        if (cmd == "FTPSELECTDIALUPCONNECT") {
            // This form names no entry, so its first two tokens are already the labels. The
            // command has 22 characters, and 23 also skips the separator.
            const Args a = tokens(line.size() > 23 ? line.substr(23) : "", 0);
            good = a.size() > 0 ? a[0] : "";
            bad = a.size() > 1 ? a[1] : "";
            Library dial = ZQX06900AA(s_.programDir(), kDialnet);
            const std::string list = outText(dial, "ZQX06900DF", kInternetPort, 300);
            ZQX06900AB(dial);
            host_.debug("Dialup entries: " + list);
            // The first entry of the list, up to the semicolon: "A;B" gives "A". Without a
            // semicolon find() returns npos, and min() brings that down to the length of the whole
            // list.
            name = list.substr(0, std::min(list.find(';'), list.size()));
            variant = 2;
        } else {
            const Args a = tokens(line, cmd.size());
            name = a.size() > 0 ? controlText(a[0]) : "";
            good = a.size() > 1 ? a[1] : "";
            bad = a.size() > 2 ? a[2] : "";
            variant = cmd == "FTPDIALUPCONNECT" ? 1 : 0;
        }
        if (variant > 0) {
            // Nothing dials on this system: the dial is asked for (and
            // logged by netxfer), then the session connects over the network.
            call(net_, "ZQX06900DC", {kInternetPort, name});
            log(variant == 1 ? " FTP Dialup Connect " + name : " FTP Select Dialup Connect " + name);
            log(" Dial-up networking is not available on this system: connecting over the network");
        } else {
            log(" FTP Connect " + name);
        }
        log("   Option Good=" + good);
        log("    Option Bad=" + bad);
        ok = ftpConnect(name, variant);
        log(ok ? "   Connection Good" : "   Connection Failed");
        setStatus(ok ? std::string(cmd) + " Complete " : std::string(cmd) + " Failed ");
    } else if (cmd == "FTPCD") {
        const Args a = tokens(line, cmd.size());
        const std::string dir = a.size() > 0 ? controlText(a[0]) : "";
        good = a.size() > 1 ? a[1] : "";
        bad = a.size() > 2 ? a[2] : "";
        ok = call(net_, "ZQX06900DD", {kInternetPort, dir}).value == 1;
        // The change of directory is waited for, so the next FTP command does not start on top of
        // it. The result of the wait is not used: ok reflects whether the call was accepted.
        if (ok) waitCopy();
        log(ok ? " FTP Change Directory Complete " + dir : " FTP Change Directory Failure " + dir);
        setStatus(ok ? "FTPCD Complete " : "FTPCD Failed ");
    } else if (cmd == "FTPSEND") {
        const Args a = tokens(line, cmd.size());
        const std::string local = a.size() > 0 ? controlText(a[0]) : "";
        const std::string remote = a.size() > 1 ? controlText(a[1]) : "";
        good = a.size() > 2 ? a[2] : "";
        bad = a.size() > 3 ? a[3] : "";
        setStatus("FTPSEND File : " + local);
        // The label follows whether the file arrived, not only whether the
        // upload started.
        if (call(net_, "ZQX06900BY", {kInternetPort, s_.resolve(local).string(), remote}).value == 1)
            ok = waitCopy() == kTransferred;
        log(" FTP SEND Local File : " + local);
        log("         Remote File : " + remote);
        log("        Option Good=" + good);
        log("         Option Bad=" + bad);
        log(ok ? "   Send File Good" : "   Send File Failed");
        setStatus(ok ? "FTPSEND Complete " : "FTPSEND Failed ");
    } else if (cmd == "FTPRECEIVEQUE") {
        const Args a = tokens(line, cmd.size());
        const std::string selection = a.size() > 0 ? controlText(a[0]) : "";
        const std::string que = a.size() > 1 ? controlText(a[1]) : "";
        good = a.size() > 2 ? a[2] : "";
        bad = a.size() > 3 ? a[3] : "";
        if (!platform::isPlainName(que)) {
            setStatus("Que Name Error");
            log(" Que Name Error : " + que);
        } else {
            Que q(o_.logDir, que);
            // The remote directory is read only for the log line.
            const std::string dir = outText(net_, "ZQX06900DE", kInternetPort, 300);
            log(" FTP Receive Que : " + dir);
            // The listing is read to its end before the first download starts, so the calls that
            // step through it are not mixed with transfers.
            std::vector<std::string> names;
            std::string name(100, ' '), attr(100, ' '), size(100, ' ');
            int r = call(net_, "ZQX06900BT", {kInternetPort, &name, &attr, &size}).value;
            while (r == 1) {
                if (trim(attr) != "16") names.push_back(trim(name));   // folders are not downloaded
                // The library writes into these buffers, so they are set back to 100 blanks before
                // each call. A long name followed by a short one could otherwise leave its tail
                // behind.
                name.assign(100, ' ');
                attr.assign(100, ' ');
                size.assign(100, ' ');
                r = call(net_, "ZQX06900BU", {kInternetPort, &name, &attr, &size}).value;
            }
            // Each file is judged by its completion code; the run takes the
            // good label when every file arrived.
            ok = true;
            // A failed file does not stop the run: it is recorded as bad and the next one is
            // tried. An empty listing leaves ok true and takes the good label. A que name that was
            // refused never gets here, so its ok stays false and the bad label is taken.
            for (const std::string& n : names) {
                const fs::path target = q.prepare();
                q.online = n;
                setStatus("FTPRECEIVEQUE File : " + n);
                bool arrived = false;
                if (call(net_, "ZQX06900BX", {kInternetPort, n, target.string()}).value == 1)
                    arrived = waitCopy() == kTransferred;
                // One entry for each file, good or bad. This also moves the number on, so the next
                // prepare() can't reuse and delete the file just received.
                q.record(arrived, selection, que);
                log(arrived ? " FTP Receive Good : " + n : " FTP Receive Failed : " + n);
                ok = ok && arrived;
            }
            setStatus(ok ? "FTPRECEIVEQUE Complete " : "FTPRECEIVEQUE Failed ");
        }
    } else if (cmd == "FTPRECEIVE") {
        const Args a = tokens(line, cmd.size());
        good = a.size() > 1 ? a[1] : "";
        bad = a.size() > 2 ? a[2] : "";
        std::string name(100, ' '), attr(100, ' '), size(100, ' ');
        ok = call(net_, "ZQX06900BT", {kInternetPort, &name, &attr, &size}).value == 1;
        setStatus(ok ? "FTPRECEIVE Complete " : "FTPRECEIVE Failed ");
    } else {
        return;
    }
    // The script continues at the label for the outcome. A command that none of the branches knows
    // has returned before this and causes no jump.
    afterLabel(ok ? good : bad);
}

}  // namespace zq::comms
