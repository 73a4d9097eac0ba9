// Opening a serial port from a port code word: the six letters the port
// picker builds from a `vtx020` row (type, port, speed, parity, stop bits,
// word length). "AAAAAA" stands for no selection; the script runner starts
// from "ACEAAB".
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace zq::comms {

class Library;

inline constexpr std::string_view kNoSelection = "AAAAAA";
inline constexpr std::string_view kScriptStartWord = "ACEAAB";

// The letter tables of a port row; 0 for a letter outside its table.
int portNumberOf(char letter);     // B COM1 ... N COM10
int speedOf(char letter);          // A 300 ... J 230400
int parityCodeOf(char letter);     // None 1, Even 3, Odd 2, Mark 5, Space 4
int stopBitsCodeOf(char letter);   // A 1, B 2
int wordLengthOf(char letter);     // A 7, B 8, C 5, D 6
// The port letter of COM n (1-10); 0 outside.
char portLetterOf(int number);

// The codes above in serlink's own terms: parity 0 none, 1 odd, 2 even,
// 3 mark, 4 space; stop bits 0 one, 2 two.
int serlinkParity(int parityCode);
int serlinkStopBits(int stopBitsCode);

// What Set port reports that is not a result: the debug output.
using DebugOut = std::function<void(const std::string&)>;
// The port picker: given the code word that came in, the one chosen.
using PortPicker = std::function<std::string(const std::string& id, const std::string& codeWord)>;

// Set port (id, code word, script line, serlink): takes the port named at
// column 13 of the line ("SET PORT TO COM2"), or the picker's choice for
// "SELECTPORT" / "SELECT" at column 13, into the code word, and opens that
// port with 8 data bits and no parity, at the word's speed, with the stop
// bits of its fifth letter (where the picker writes them), buffers of 2048
// and XON/XOFF flow. Returns the port number, or 0 when the open failed.
int setPort(const Library& serlink, const std::string& id, std::string& codeWord, std::string_view line,
            const PortPicker& picker, const DebugOut& debug);

}  // namespace zq::comms
