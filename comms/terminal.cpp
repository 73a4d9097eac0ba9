/*
 * Shows received bytes as scrolling lines and runs file transfers through numbered transfer
 * libraries. A transfer with a protocol loads its library, makes a start call, repeats a step call
 * until a result says stop, releases the library and turns the last result into an end status. One
 * Run object serves one transfer: it makes the calls, records step results, reports progress and
 * keeps in `failed` that a call could not be made. The loops test that flag, because such a call
 * gives no result of its own to stop on.
 */
#include "comms/terminal.hpp"

#include <cstdio>
#include <chrono>
#include <system_error>
#include <thread>

namespace zq::comms {

namespace fs = std::filesystem;

void TerminalDisplay::feed(unsigned char byte) {
    std::string& current = lines_[kLines - 1];
    if (byte > 31) current.push_back(static_cast<char>(byte));
    // A line holds up to 80 characters: the 80th makes the size 80, which is above 79, and the
    // lines move up at once. A line feed is below 32 and is not '\r', so CR LF moves them up only
    // once.
    if (current.size() > 79 || byte == '\r') {
        // Going from the top down takes each line before it is overwritten; the old top line is
        // lost. A moved-from string has no set content, hence the clear below.
        for (size_t i = 0; i + 1 < kLines; ++i) lines_[i] = std::move(lines_[i + 1]);
        lines_[kLines - 1].clear();
    }
}

const std::vector<ProtocolChoice>& protocolChoices() {
    static const std::vector<ProtocolChoice> c{{"ASCII", 'B'},  {"Xmodem", 'C'}, {"Xmodem CRC", 'D'},
                                               {"Xmodem 1K ", 'E'}, {"Zmodem", 'F'}, {"Kermit", 'G'},
                                               {"FTP", 'F'}};
    return c;
}

std::pair<std::string, std::string> transferProgress(LibraryCalls& calls, int port) {
    auto value = [&](std::string_view w) {
        // Goes straight to the library and not through Run::v, so a progress value that cannot be
        // read counts as 0 and does not end the transfer.
        CallResult r = calls.call(w, {port});
        return r.ok() ? r.value : 0;
    };
    char packets[32];
    std::snprintf(packets, sizeof packets, "%8d", value("ZQX06900AM"));
    std::string second;
    if (int errors = value("ZQX06900AN"); errors > 0)
        second = "Error Count=" + std::to_string(errors) + "   Last Error#=" + std::to_string(value("ZQX06900AO"));
    return {std::string("Packets=") + packets, second};
}

namespace {

// One transfer: the library's calls, the transcript, and what went wrong.
class Run {
public:
    // Keeps references to the calls and the hooks, so both must outlive the Run. An empty hook is
    // skipped, since calling an empty std::function throws.
    Run(LibraryCalls& calls, int port, const TransferHooks& hooks) : calls_(calls), port_(port), hooks_(hooks) {}

    void status(const std::string& s) {
        if (hooks_.status) hooks_.status(s);
    }
    void debug(const std::string& s) {
        if (hooks_.debug) hooks_.debug(s);
    }
    // A failed load does not set `failed`; callers go by the returned false and then make no
    // release.
    bool load(int library) {
        if (calls_.load(library)) return true;
        debug(calls_.lastError());
        return false;
    }
    // A call's result; a call that could not be made is a failure: it goes
    // to the debug output, `failed` is set and 0 returned.
    int v(std::string_view wrapper, std::vector<Arg> args) {
        CallResult r = calls_.call(wrapper, std::move(args));
        if (!r.ok()) {
            debug(r.error);
            // Stays set through later calls that succeed, until a caller clears it.
            failed = true;
            return 0;
        }
        return r.value;
    }
    int step(std::string_view wrapper, std::vector<Arg> args) {
        const int r = v(wrapper, std::move(args));
        // A call that could not be made is written as 0, just like a real 0; only `failed` tells
        // them apart.
        transcript += std::to_string(r) + "\r\n";
        afterStep();
        // The step calls do not wait for the line: a short pause between
        // them keeps a transfer from spinning a whole processor.
        if (r != -1 && r != 1 && r != 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return r;
    }
    void afterStep() {
        if (hooks_.progress) {
            auto [a, b] = transferProgress(calls_, port_);
            hooks_.progress(a, b);
        }
        if (hooks_.pump) hooks_.pump();
    }
    // The log file `name` in the log folder, erased.
    std::string freshLog(const fs::path& folder, const char* name) {
        const fs::path f = folder / name;
        std::error_code ec;
        fs::remove(f, ec);
        return f.string();
    }

    LibraryCalls& calls_;
    int port_;
    const TransferHooks& hooks_;
    bool failed = false;
    std::string transcript;
};

// Null means the letter is not an XMODEM or YMODEM one, and callers branch on that. Mode letters
// are not protocol letters: protocol D gives mode "C", while protocol C gives "X".
const char* xyMode(char protocol) {
    switch (protocol) {
    case 'B':
    case 'C': return "X";
    case 'D': return "C";
    case 'E': return "Y";
    default: return nullptr;
    }
}

std::string endStatus(const char* what, int result) {
    switch (result) {
    case 1: return std::string(what) + " Complete";
    case -1: return std::string(what) + " Failed";
    case 4: return std::string(what) + " Aborted";
    // 0 lands here, so callers pass 0 when no step ran or a call could not be made.
    default: return std::string(what) + " Error";
    }
}

}  // namespace

TransferResult terminalUpload(LibraryCalls& calls, int port, char protocol, const std::string& file,
                              const fs::path& logFolder, const TransferHooks& hooks) {
    Run run(calls, port, hooks);
    run.status("Upload in Progress");
    TransferResult out;
    int library = 0;
    // Set only once the library is loaded, so it also tells the code below whether there is a
    // library to release.
    const char* next = nullptr;
    const char* abort = nullptr;
    const char* mode = xyMode(protocol);
    if (mode) {
        library = 2;
        if (run.load(library)) {
            run.v("ZQX06900AP", {port, file, mode});
            next = "ZQX06900AQ";
            abort = "ZQX06900AR";
        }
    } else if (protocol == 'F') {
        library = 3;
        if (run.load(library)) {
            const std::string log = run.freshLog(logFolder, "PROTOCAL.LOG");
            if (run.v("ZQX06900CZ", {port, log}) != 1) run.debug("ZModem Error Log Error");
            // A failed log call does not stop the transfer; without this reset the step loop would
            // be skipped.
            run.failed = false;
            run.v("ZQX06900BB", {port, 3, 8, 0, 2048, 1024, 4098, 4098, 50, 1, file});
            next = "ZQX06900BC";
            abort = "ZQX06900BD";
        }
    } else if (protocol == 'G') {
        library = 4;
        if (run.load(library)) {
            const std::string log = run.freshLog(logFolder, "PROTOCAL.LOG");
            if (run.v("ZQX06900DQ", {port, log}) == -1) run.debug("Kermit Log Error");
            run.failed = false;
            run.v("ZQX06900BH", {port, file, "X"});
            next = "ZQX06900BI";
            abort = "ZQX06900BJ";
        }
    }
    if (next && !run.failed) {
        // Results 5, 5, 1 make three steps and end as "Upload Complete".
        do out.result = mode ? run.step(next, {port, mode}) : run.step(next, {port});
        while (out.result == 5 && !run.failed);
        if (out.result == -1) run.v(abort, {port});
    }
    // Runs even when the start call failed, because the load succeeded and has to be paired with a
    // release.
    if (next) calls.release(library);
    out.status = endStatus("Upload", next && !run.failed ? out.result : 0);
    run.status(out.status);
    return out;
}

TransferResult terminalDownload(LibraryCalls& calls, int port, char protocol, const std::string& file,
                                const fs::path& logFolder, const TransferHooks& hooks) {
    Run run(calls, port, hooks);
    run.status("Download in Progress");
    TransferResult out;
    if (const char* mode = xyMode(protocol)) {
        static const char* names[] = {"Download ASCII", "Download Xmodem", "Download Xmodem CRC", "Download Xmodem 1K"};
        // xyMode gave a mode, so the letter is B to E and the index 0 to 3: D gives 2, "Download
        // Xmodem CRC".
        run.status(names[protocol - 'B']);
        bool ran = false;
        if (run.load(2)) {
            run.transcript += std::to_string(run.v("ZQX06900AI", {port, file, mode})) + "\r\n";
            if (!run.failed) {
                ran = true;
                do out.result = run.step("ZQX06900AJ", {port, mode});
                while (out.result == 5 && !run.failed);
            }
            run.v("ZQX06900AK", {port});
            calls.release(2);
        }
        out.status = endStatus("Download", ran && !run.failed ? out.result : 0);
    } else if (protocol == 'F') {
        run.status("Download Zmodem");
        if (run.load(3)) {
            const std::string log = run.freshLog(logFolder, "ZMODEM.LOG");
            if (int r = run.v("ZQX06900DA", {port, log}); r != 1)
                run.debug("ZModem Error Log Error :" + std::to_string(r));
            run.failed = false;
            run.transcript += std::to_string(run.v("ZQX06900AY", {port, "true", "1000"})) + "\r\n";
            // The passes end on -1 (failed) or 10 (every file arrived), and
            // also on 2 (aborted) or a call that could not be made, which
            // would otherwise never end.
            while (!run.failed) {
                if (run.v("ZQX06900DN", {port, 1}) == 1 && run.v("ZQX06900DJ", {port}) == 1) {
                    // The name is written into this text in place, so it needs its length
                    // beforehand. It is not used afterwards: an answer of 1 only leads to the
                    // caller's `file` being handed over.
                    std::string name(300, ' ');
                    if (run.v("ZQX06900DM", {port, &name}) == 1) run.v("ZQX06900DL", {port, file});
                }
                out.result = run.step("ZQX06900AZ", {port});
                if (out.result == -1 || out.result == 10 || out.result == 2) break;
            }
            calls.release(3);
        }
        // When no step ran, the result is still 0 and gives "Zmodem Download Error : 0". The texts
        // for 1 and 10 differ only in trailing blanks.
        switch (out.result) {
        case 1: out.status = "Zmodem Download Complete"; break;
        case -1: out.status = "Zmodem Download Failed    "; break;
        case 2: out.status = "Zmodem Download Aborted    "; break;
        case 4: out.status = "Zmodem Download Waiting"; break;
        case 10: out.status = "Zmodem Download Complete  "; break;
        default: out.status = "Zmodem Download Error : " + std::to_string(out.result);
        }
    } else if (protocol == 'G') {
        run.status("Download Kermit");
        if (run.load(4)) {
            const std::string log = run.freshLog(logFolder, "KERMIT.LOG");
            if (run.v("ZQX06900DQ", {port, log}) == -1) run.debug("Kermit Log Error");
            run.failed = false;
            run.transcript += std::to_string(run.v("ZQX06900BE", {port})) + "\r\n";
            // The passes end on -1 or 1, and on 2 (aborted) or a call that
            // could not be made.
            while (!run.failed) {
                if (run.v("ZQX06900DJ", {port}) == 1) {
                    std::string name(300, ' ');
                    if (run.v("ZQX06900DM", {port, &name}) == 1) run.v("ZQX06900DL", {port, file});
                }
                out.result = run.step("ZQX06900BF", {port});
                // 1 is an end here, while the ZMODEM loop goes on after it.
                if (out.result == -1 || out.result == 1 || out.result == 2) break;
            }
            calls.release(4);
        }
        switch (out.result) {
        case 1: out.status = "Kermit Download Complete"; break;
        case -1: out.status = "Kermit Download Failed    "; break;
        case 2: out.status = "Kermit Download Aborted    "; break;
        case 4: out.status = "Kermit Download Waiting"; break;
        default: out.status = "Kermit Download Error : " + std::to_string(out.result);
        }
    } else {
        // No protocol chosen: nothing runs.
        out.status = "Download Error";
    }
    out.transcript = run.transcript;
    run.status(out.status);
    return out;
}

}  // namespace zq::comms
