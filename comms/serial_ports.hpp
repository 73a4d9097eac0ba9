// Serial ports of vtx020: the letter tables of a port row, its list line,
// the six-letter port code word the picker builds, and what an open of the
// port hands to serlink.
//
// A row stores one letter per setting (VTX02B port, VTX02C type, VTX02D
// speed, VTX02E parity, VTX02F stop bits, VTX02G word length). The code word
// holds type, port, speed, parity, stop bits, word length in that order;
// "AAAAAA" stands for no selection; the script runner starts from "ACEAAB".
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zq::comms {

// One letter of a setting: the value handed to the library, the text of the
// port list and the text of the editor and its choice dialog.
struct PortLetter {
    char letter;
    int value;
    std::string_view list;     // "COM1 ", "   300", "7 bit", "None", "1 stop bit ", "Direct  "
    std::string_view choice;   // "Com1", "300", "7 Bits", "None", "1 Stop Bit", "Direct Connect Serial ..."
    std::string_view editor;   // what the editor line shows
};

enum class PortSetting { Port, Type, Speed, Parity, StopBits, WordLength };

// The letters of a setting, in the order the choice dialog lists them.
std::span<const PortLetter> portLetters(PortSetting setting);
// The letter's row; nullptr for a letter outside the table.
const PortLetter* findPortLetter(PortSetting setting, char letter);
// The value handed to the library; 0 for a letter outside the table.
int portValue(PortSetting setting, char letter);
// The vtx020 field of a setting ("VTX02B" ...).
std::string_view portField(PortSetting setting);

// A row's letters.
struct PortRow {
    char port = 'C', type = 'B', speed = 'E', parity = 'A', stopBits = 'B', wordLength = 'B';
};
// The letters a new row gets (VTX02I is "D").
inline constexpr PortRow kNewPortRow{};

inline constexpr std::string_view kPortListHeader = "Type    Port      Speed    Length   Parity   StopBits";
// The list line of a row; a letter outside its table shows "Error".
std::string portListLine(const PortRow& row);
// The editor's text of a setting ("Hayes Compatible Modem", "Error").
std::string portEditorText(PortSetting setting, char letter);

// ---- the code word
inline constexpr std::string_view kNoPort = "AAAAAA";
std::string codeWord(const PortRow& row);

// What an open of the port from a code word asks for, as this system's
// settings name them: the port number (1-10; 0 for a letter outside the
// table), the speed in bits per second, and the stop-bits code (1 or 2; 0
// outside the table). Each letter is read where the picker wrote it: the
// stop bits are the fifth letter (the word length, sixth, and the parity,
// fourth, are not used: an open always asks for 8 data bits and no parity).
struct PortOpen {
    int port = 0;
    int speed = 0;
    int stopBits = 0;
};
PortOpen decodeCodeWord(std::string_view word);

// serlink's own codes for a parity code (None 1, Odd 2, Even 3, Space 4,
// Mark 5) and a stop-bits code (1, 2): serlink counts parity from 0 (none,
// odd, even, mark, space) and takes 0 for one stop bit, 2 for two.
int serlinkParityCode(int parityCode);
int serlinkStopBitsCode(int stopBitsCode);

}  // namespace zq::comms
