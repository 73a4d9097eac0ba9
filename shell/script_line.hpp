// Transmission scripts: the variables a script template's lines name and
// how one line takes their values.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace zq::shell {

// The values a transmission script's variables take.
struct ScriptValues {
    std::string logon, password, queue, sendFile, receiveFile;
    std::string insId, subId, phoneNumber, email, url;
    std::string time, date;   // for $#TIME() and $#DATE()
};

// Expands one (upper-cased) script line, scanned from position `from`: at
// the first variable the text before it is kept and the value follows in
// double quotation marks; the rest of the line is dropped (kept after
// $SENDFILE). "$#TIME()" and "$#DATE()" give the time and date; any other
// "$#" token makes the line "$#-Error " followed by the rest. A value that
// holds a double quote or a control character cannot stand between quotes:
// the line is left alone, false is returned and `refused` names the variable.
bool expandScriptLine(std::string& line, const ScriptValues& v, size_t from, std::string& refused);

}  // namespace zq::shell
