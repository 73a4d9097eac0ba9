/*
 * Keeps the server choice in server.xml as tagged text and builds the base pages of a site, whose
 * placeholders call the date and time functions defined here. The writer of the choice reads the
 * old file before replacing it, because the recorded STATUS decides what the new one says; the
 * reader turns the same tags into a number. Clock values come from one helper, so pages and record
 * both show local time. The other helpers depend on their arguments and on one folder, and share
 * no state.
 */
#include "web/setup.hpp"

#include <cstdio>
#include <system_error>

#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "shell/tagged.hpp"

namespace zq::web {

namespace {

// Indexed by tm_wday, where 0 is Sunday. The separators are part of the names, so dateLine only
// has to join the pieces.
constexpr const char* kWeekdays[] = {"Sunday, ", "Monday, ", "Tuesday, ", "Wednesday, ",
                                     "Thursday, ", "Friday, ", "Saturday, "};
constexpr const char* kMonths[] = {"January ", "Febuary ", "March ", "April ", "May ", "June ", "July ",
                                   "August ", "September ", "October ", "November ", "December "};

// Pads with a leading zero to at least two digits: 5 gives "05", 12 stays "12".
std::string two(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

}  // namespace

// localtime_r fills the caller's own struct, so calls from different threads don't overwrite each
// other's result as they could with localtime.
std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// tm_year counts from 1900 and tm_mon from 0: wday 4, mon 11, mday 17 and year 126 give "Thursday,
// December 17 2026". The day is not padded, and the remainders keep non-negative indexes inside
// the tables.
std::string dateLine(const std::tm& t) {
    return std::string(kWeekdays[t.tm_wday % 7]) + kMonths[t.tm_mon % 12] + std::to_string(t.tm_mday) + " " +
           std::to_string(t.tm_year + 1900);
}

// Hours above 12 lose 12 before padding: 14:05:09 gives "02:05:09 PM", and 9:05:09 gives "09:05:09
// AM".
std::string timeLine(const std::tm& t) {
    const std::string rest = ":" + two(t.tm_min) + ":" + two(t.tm_sec);
    if (t.tm_hour > 12) return two(t.tm_hour - 12) + rest + " PM";
    return two(t.tm_hour) + rest + " AM";
}

// Takes no arguments, which is the form addPageFunction expects of a function called from a
// placeholder.
std::string CTL45400A() { return dateLine(localNow()); }
std::string CTL45400B() { return timeLine(localNow()); }

std::string writeServerChoice(const fs::path& folder, std::string_view letter) {
    if (letter.empty()) return {};
    const fs::path file = folder / "server.xml";
    std::string old;
    // A missing or unreadable file leaves the old text empty. It then counts as not recording
    // "SERVER", so the first form is written.
    if (platform::isFile(file)) {
        try {
            old = platform::readFile(file);
        } catch (...) {
        }
    }
    const std::tm now = localNow();
    // Both buffers have room to spare: the date needs 11 bytes with its terminator, the time 9.
    char date[16], time[16];
    std::strftime(date, sizeof date, "%m/%d/%Y", &now);
    std::strftime(time, sizeof time, "%H:%M:%S", &now);
    std::string text, debug;
    // This test makes the calls alternate: with letter "A" the first call records SERVER and
    // ZQWEBSERVER, the second WINDOWS without a type, and the third SERVER again.
    if (platform::trimmed(shell::VTX_0001A(old, "STATUS")) != "SERVER") {
        text = shell::VTX_0001B("SERVER", "STATUS");
        if (letter == "A") text += shell::VTX_0001B("ZQWEBSERVER", "SERVER_TYPE");
        else if (letter == "B") text += shell::VTX_0001B("APACHE_2.0", "SERVER_TYPE");
        debug = "This program will end now. When you restart the progarm it will be running as a webserver";
    } else {
        text = shell::VTX_0001B("WINDOWS", "STATUS");
    }
    text += shell::VTX_0001B(date, "DATE") + shell::VTX_0001B(time, "TIME");
    platform::writeFileAtomic(file, text);
    return debug;
}

// The fallback value stands for every case without a usable choice: no file, a failed read,
// another STATUS or an unknown type. The caller can't tell these apart.
int readServerChoice(const fs::path& folder, int dflt) {
    const fs::path file = folder / "server.xml";
    if (!platform::isFile(file)) return dflt;
    std::string text;
    try {
        text = platform::readFile(file);
    } catch (...) {
        return dflt;
    }
    if (platform::trimmed(shell::VTX_0001A(text, "STATUS")) != "SERVER") return dflt;
    const std::string type = platform::trimmed(shell::VTX_0001A(text, "SERVER_TYPE"));
    if (type == "ZQWEBSERVER") return 1;
    if (type == "APACHE_2.0") return 2;
    return dflt;
}

// Both pages are written on each call, replacing index.htm and results.htm of the same name, so
// local edits to them are lost.
std::string writeBasePages(std::string_view name, const fs::path& pageFolder) {
    std::error_code ec;
    fs::create_directories(pageFolder, ec);
    const std::string eol = "\r\n";
    std::string index;
    // The "<<...>>" parts stay in the file as plain text; they are filled in when the page is
    // served, so the date is that of the request and not of this call.
    for (const char* l :
         {"<html>", "<head>", "<title>Tarn Software Server Base Page</title>", "</head>", "<body>",
          "Welcome to the Tarn Software<br>", "Intranet/Internet Server Base Page<br>", "<br><<ctl45400a()>><br>",
          "<<ctl45400b()>><br>", "<form name=\"search\" onsubmit=\"return go()\">", "Item to search:",
          "<input type=\"text\" name=\"item\" size=\"30\">",
          "<input type=\"button\" value=\"Search\" onclick=\"go()\"><br>",
          "<input type=\"radio\" name=\"Headers\" checked>Search on headers",
          "<input type=\"radio\" name=\"Headers\">Search on bod", "</form>", "<script>",
          "function go() {",
          "  var f = document.search;",
          "  window.location = \"results.htm?\" + escape(f.item.value) + \"&\" + f.Headers[0].checked;",
          "  return false;", "}", "</script>", "</body>", "</html>"})
        index += std::string(l) + eol;
    std::string results;
    for (const char* l : {"<html>", "<head>", "<title>Tarn Software Results Page</title>", "</head>", "<body>",
                          "Tarn Software<br>", "Intranet/Internet Server Results Page<br>", "<br><<ctl45400a()>><br>",
                          "<<ctl45400b()>><br>", "</body>", "</html>"})
        results += std::string(l) + eol;
    platform::writeFileAtomic(pageFolder / "index.htm", index);
    platform::writeFileAtomic(pageFolder / "results.htm", results);
    return std::string(name) + " Started.";
}

std::string folderCheck(const fs::path& folder, std::string_view eol) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return "Data Subdirectory Present : " + folder.string() + std::string(eol);
    // The error code is not looked at. The second directory test decides the answer, so a folder
    // that someone else created in the meantime still counts as created.
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec)) return "Created Subdirectory : " + folder.string() + std::string(eol);
    return "Created Subdirectory Failure : " + folder.string() + std::string(eol);
}

std::string forwardSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// Reading stops at the first character that is not a hexadecimal digit, and what came before it
// counts: "1Fz" gives 1 * 16 + 15 = 31, "-A" gives -10, and "" or "xyz" gives 0. A prefix such as
// "0x" ends the number after its zero.
long hexToNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    long n = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        n = n * 16 + d;
    }
    return negative ? -n : n;
}

}  // namespace zq::web
