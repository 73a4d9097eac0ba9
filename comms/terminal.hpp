// The terminal emulators' engine, apart from their screens: the 24-line
// display of type 1, and the file transfers of both terminals through the
// transfer libraries (2 XMODEM/YMODEM, 3 ZMODEM, 4 Kermit; progress from
// library 1).
//
// Protocol letters: A none, B ASCII (carried as XMODEM with checksum),
// C Xmodem, D Xmodem CRC, E Xmodem 1K, F Zmodem, G Kermit.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comms/library_calls.hpp"

namespace zq::comms {

// The type 1 display: the current line is the bottom one; a new line moves
// the others up one place.
class TerminalDisplay {
public:
    static constexpr size_t kLines = 24;
    // One received byte: a byte above 31 is added to the current line; the
    // lines move up when the current line is longer than 79 characters or
    // the byte was a carriage return. Other control bytes show nothing.
    void feed(unsigned char byte);
    const std::array<std::string, kLines>& lines() const { return lines_; }

private:
    std::array<std::string, kLines> lines_;
};

// The protocols of the "Select Protocol" dialog, in its order; "FTP" gives
// the ZMODEM letter (the terminal has no FTP transfer of its own).
struct ProtocolChoice {
    std::string_view caption;
    char letter;
};
const std::vector<ProtocolChoice>& protocolChoices();

// What a transfer shows while it runs.
struct TransferHooks {
    std::function<void(const std::string&)> status;
    std::function<void(const std::string& line1, const std::string& line2)> progress;
    std::function<void(const std::string&)> debug;    // the debug output
    std::function<void()> pump;                       // lets window messages through between steps
};

struct TransferResult {
    int result = 0;             // the last step's result (0 when none ran)
    std::string status;         // the end status shown
    std::string transcript;     // downloads: start and step results, one a line
};

// An upload of `file` on an open port: "Upload in Progress", the steps while
// they return 5, then "Upload Complete" (1), "Upload Failed" (-1, after the
// protocol's abort), "Upload Aborted" (4) or "Upload Error" (anything else,
// no protocol, a library that cannot be loaded).
TransferResult terminalUpload(LibraryCalls& calls, int port, char protocol, const std::string& file,
                              const std::filesystem::path& logFolder, const TransferHooks& hooks);

// A download into `file`: "Download in Progress", the protocol's own status,
// its steps, then its end status. XMODEM downloads end as uploads do
// ("Download Complete", "Download Failed", "Download Aborted", "Download
// Error"); ZMODEM and Kermit with their own texts.
TransferResult terminalDownload(LibraryCalls& calls, int port, char protocol, const std::string& file,
                                const std::filesystem::path& logFolder, const TransferHooks& hooks);

// The two progress lines after a step, from library 1's progress block.
std::pair<std::string, std::string> transferProgress(LibraryCalls& calls, int port);

}  // namespace zq::comms
