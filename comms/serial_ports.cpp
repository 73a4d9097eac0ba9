/*
 * Turns the one-letter settings of a port row into library values, list columns and editor text,
 * and packs or unpacks them as a six-letter code word. One constant table per setting holds the
 * letters, and the lookups go through portLetters() and findPortLetter(), so a letter is defined
 * in one place. A letter outside its table gives 0 as a value and "Error" as text. The parity and
 * stop-bits codes from the tables need one more step, through the two serlink functions, before
 * serlink can take them.
 */
#include "comms/serial_ports.hpp"

namespace zq::comms {

namespace {

// The letters skip from E to I, so a port number can't be worked out from the letter by
// arithmetic. "A" is absent, which makes the port of the code word "AAAAAA" come out as 0.
constexpr PortLetter kPorts[] = {
    {'B', 1, "COM1 ", "Com1", "Com1"},     {'C', 2, "COM2 ", "Com2", "Com2"},
    {'D', 3, "COM3 ", "Com3", "Com3"},     {'E', 4, "COM4 ", "Com4", "Com4"},
    {'I', 5, "COM5 ", "Com5", "Com5"},     {'J', 6, "COM6 ", "Com6", "Com6"},
    {'K', 7, "COM7 ", "Com7", "Com7"},     {'L', 8, "COM8 ", "Com8", "Com8"},
    {'M', 9, "COM9 ", "Com9", "Com9"},     {'N', 10, "COM10", "Com10", "Com10"},
};
constexpr PortLetter kTypes[] = {
    {'A', 1, "Direct  ", "Direct Connect Serial Communications Port", "Direct Connect Serial"},
    {'B', 2, "Modem   ", "Hayes Compatible Modem", "Hayes Compatible Modem"},
};
constexpr PortLetter kSpeeds[] = {
    {'A', 300, "   300", "300", "300"},       {'B', 1200, "  1200", "1200", "1200"},
    {'C', 2400, "  2400", "2400", "2400"},    {'D', 4800, "  4800", "4800", "4800"},
    {'E', 9600, "  9600", "9600", "9600"},    {'F', 19200, " 19200", "19200", "19200"},
    {'G', 38400, " 38400", "38400", "38400"}, {'H', 57600, " 57600", "57600", "57600"},
    {'I', 115200, "115200", "115200", "115200"}, {'J', 230400, "230400", "230400", "230400"},
};
// The values do not follow the letters: B is 3 and C is 2.
constexpr PortLetter kParities[] = {
    {'A', 1, "None", "None", "None"}, {'B', 3, "Even", "Even", "Even"}, {'C', 2, "Odd", "Odd", "Odd"},
    {'D', 5, "Mark", "Mark", "Mark"}, {'E', 4, "Space", "Space", "Space"},
};
constexpr PortLetter kStopBits[] = {
    {'A', 1, "1 stop bit ", "1 Stop Bit", "1 Stop Bit"},
    {'B', 2, "2 stop bits", "2 Stop Bits", "2 Stop Bits"},
};
// Listed in the choice dialog from 5 to 8 bits.
constexpr PortLetter kWordLengths[] = {
    {'C', 5, "5 bit", "5 Bits", "5 Bits"}, {'D', 6, "6 bit", "6 Bits", "6 Bits"},
    {'A', 7, "7 bit", "7 Bits", "7 Bits"}, {'B', 8, "8 bit", "8 Bits", "8 Bits"},
};

}  // namespace

// The span points into constant tables, so it and the rows found through it stay valid for the
// whole run. A value outside the enum gives an empty span, and lookups then find nothing.
std::span<const PortLetter> portLetters(PortSetting setting) {
    switch (setting) {
    case PortSetting::Port: return kPorts;
    case PortSetting::Type: return kTypes;
    case PortSetting::Speed: return kSpeeds;
    case PortSetting::Parity: return kParities;
    case PortSetting::StopBits: return kStopBits;
    case PortSetting::WordLength: return kWordLengths;
    }
    return {};
}

const PortLetter* findPortLetter(PortSetting setting, char letter) {
    for (const PortLetter& l : portLetters(setting))
        if (l.letter == letter) return &l;
    return nullptr;
}

int portValue(PortSetting setting, char letter) {
    const PortLetter* l = findPortLetter(setting, letter);
    return l ? l->value : 0;
}

std::string_view portField(PortSetting setting) {
    switch (setting) {
    case PortSetting::Port: return "VTX02B";
    case PortSetting::Type: return "VTX02C";
    case PortSetting::Speed: return "VTX02D";
    case PortSetting::Parity: return "VTX02E";
    case PortSetting::StopBits: return "VTX02F";
    case PortSetting::WordLength: return "VTX02G";
    }
    return {};
}

std::string portListLine(const PortRow& row) {
    auto text = [](PortSetting s, char letter, std::string_view error) {
        const PortLetter* l = findPortLetter(s, letter);
        return std::string(l ? l->list : error);
    };
    // The error texts are padded like the entries they replace: "Error   " has the eight
    // characters of "Modem   " and " Error" the six of "  9600", so the columns after them stay in
    // place.
    return text(PortSetting::Type, row.type, "Error   ") + text(PortSetting::Port, row.port, "Error") + "     " +
           text(PortSetting::Speed, row.speed, " Error") + "    " +
           text(PortSetting::WordLength, row.wordLength, "Error") + "    " +
           text(PortSetting::Parity, row.parity, "Error") + "    " +
           text(PortSetting::StopBits, row.stopBits, "Error");
}

std::string portEditorText(PortSetting setting, char letter) {
    const PortLetter* l = findPortLetter(setting, letter);
    return std::string(l ? l->editor : "Error");
}

std::string codeWord(const PortRow& row) {
    // The order here must match the positions decodeCodeWord() reads. The default row gives
    // "BCEABB".
    return {row.type, row.port, row.speed, row.parity, row.stopBits, row.wordLength};
}

PortOpen decodeCodeWord(std::string_view word) {
    // A word that is too short reads as blanks, which are in no table, so the missing settings
    // become 0. "ACEAAB" gives port 2, speed 9600 and stop bits 1.
    auto at = [&](size_t i) { return i < word.size() ? word[i] : ' '; };
    PortOpen o;
    o.port = portValue(PortSetting::Port, at(1));
    o.speed = portValue(PortSetting::Speed, at(2));
    o.stopBits = portValue(PortSetting::StopBits, at(4));
    return o;
}

// Odd parity is letter C, code 2 in the table, and becomes 1 here. An unknown code falls back to
// no parity.
int serlinkParityCode(int parityCode) {
    switch (parityCode) {
    case 2: return 1;   // odd
    case 3: return 2;   // even
    case 5: return 3;   // mark
    case 4: return 4;   // space
    default: return 0;  // none
    }
}

int serlinkStopBitsCode(int stopBitsCode) { return stopBitsCode == 2 ? 2 : 0; }

}  // namespace zq::comms
