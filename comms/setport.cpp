/*
 * Carries out a script line that chooses a serial port: it updates the six-letter code word, opens
 * the port through serlink and turns on flow control. setPort() takes the port from a COM name in
 * the line or from the picker, then decodes the letters with the small functions above it. The
 * code word belongs to the caller and keeps its new letters even when the open fails. The result
 * is the port number, or 0 when no port was opened.
 */
#include "comms/setport.hpp"

#include <cctype>

#include "comms/binding.hpp"

namespace zq::comms {

namespace {

std::string upper(std::string_view s) {
    std::string u(s);
    // The cast to unsigned char is needed because toupper() is undefined for negative values,
    // which a plain char can hold.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

constexpr std::string_view kPortLetters = "BCDEIJKLMN";   // COM1 .. COM10

}  // namespace

int portNumberOf(char letter) {
    // The position in the string is the port number less one: "I" is at index 4 and gives 5.
    const size_t i = kPortLetters.find(letter);
    return i == std::string_view::npos ? 0 : static_cast<int>(i) + 1;
}

char portLetterOf(int number) {
    // The range test guards the index, and a number outside 1 to 10 gives the character 0, which
    // portNumberOf() turns back into 0.
    return number >= 1 && number <= 10 ? kPortLetters[static_cast<size_t>(number - 1)] : 0;
}

int speedOf(char letter) {
    static const int speeds[] = {300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
    return letter >= 'A' && letter <= 'J' ? speeds[letter - 'A'] : 0;
}

int parityCodeOf(char letter) {
    switch (letter) {
    case 'A': return 1;
    case 'B': return 3;
    case 'C': return 2;
    case 'D': return 5;
    case 'E': return 4;
    default: return 0;
    }
}

int stopBitsCodeOf(char letter) { return letter == 'A' ? 1 : letter == 'B' ? 2 : 0; }

int wordLengthOf(char letter) {
    switch (letter) {
    case 'A': return 7;
    case 'B': return 8;
    case 'C': return 5;
    case 'D': return 6;
    default: return 0;
    }
}

int serlinkParity(int code) {
    switch (code) {
    case 2: return 1;   // odd
    case 3: return 2;   // even
    case 5: return 3;   // mark
    case 4: return 4;   // space
    default: return 0;  // none
    }
}

int serlinkStopBits(int code) { return code == 2 ? 2 : 0; }

int setPort(const Library& serlink, const std::string& id, std::string& codeWord, std::string_view line,
            const PortPicker& picker, const DebugOut& debug) {
    // Letters 1, 2 and 4 are read and written by index below, so a short word is filled up first.
    // The filler "A" is no port letter, so it can't select a port by accident.
    if (codeWord.size() < 6) codeWord.resize(6, 'A');
    const std::string u = upper(line);
    const std::string name = u.size() > 12 ? u.substr(12) : std::string();
    // COM10 is tested first, because the test for one digit would also accept it and choose COM1.
    // A line that names no port and asks for no selection leaves the code word as it was.
    if (name.rfind("COM10", 0) == 0) {
        codeWord[1] = portLetterOf(10);
    } else if (name.size() >= 4 && name.rfind("COM", 0) == 0 && name[3] >= '1' && name[3] <= '9') {
        codeWord[1] = portLetterOf(name[3] - '0');
    } else if (u.rfind("SELECTPORT", 0) == 0 || name.rfind("SELECT", 0) == 0) {
        if (picker) codeWord = picker(id, codeWord);
        // The picker may return a shorter word, so the length is restored before the letters are
        // read.
        if (codeWord.size() < 6) codeWord.resize(6, 'A');
    }
    const int port = portNumberOf(codeWord[1]);
    const int speed = speedOf(codeWord[2]);
    // The picker writes the stop-bits letter fifth (the word length is sixth).
    const int stopBits = stopBitsCodeOf(codeWord[4]);
    // The word length and parity letters are not used: the open asks for 8 data bits, and parity
    // code 1 becomes 0, none. Stop-bits letter B gives code 2 and stays 2, while A gives 1 and
    // becomes 0.
    const CallResult r = call(serlink, "ZQX06900AC",
                              {"COM", port, speed, 8, serlinkParity(1), serlinkStopBits(stopBits), 2048, 2048});
    const int result = r.ok() ? r.value : -1;
    // The open counts only if the library returns the very port number asked for. Port 0, from a
    // letter outside the table, is refused whatever comes back.
    if (port == 0 || result != port) {
        if (debug) debug("Error opening Communications port " + std::to_string(port) + "  #" + std::to_string(result));
        return 0;
    }
    // A flow control failure is only reported. The port is already open, so its number is still
    // returned.
    const CallResult f = call(serlink, "ZQX06900AH", {port, 2});
    if (!f.ok() || f.value != 1) {
        if (debug) debug(std::to_string(f.ok() ? f.value : -1) + " Flow Control Error");
    }
    return port;
}

}  // namespace zq::comms
