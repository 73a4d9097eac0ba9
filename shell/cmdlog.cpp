/*
 * Builds running text for a caller that passes in what it has so far, and on the side adds to,
 * exports or empties a log table. ZQ_CR chooses the work by mode and leaves the table to three
 * helpers. Each opens work areas of its own through openLog and returns silently when that fails,
 * so the text returned is the same either way.
 */
#include "shell/cmdlog.hpp"

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/messages.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace zq::shell {

namespace {

constexpr char kLfCr[] = "\n\r";

std::string padr(std::string_view text, int width) {
    std::string t(text);
    // One resize both pads and cuts: at width 5, "AB" gains three blanks and "ABCDEFG" becomes
    // "ABCDE". A negative width counts as 0.
    t.resize(width > 0 ? static_cast<size_t>(width) : 0, ' ');
    return t;
}

// Opens vtx070 in `areas`; false when it is missing, damaged or refused.
bool openLog(platform::WorkAreas& areas, bool exclusive) {
    try {
        if (!exclusive) return database::VTXF0701(areas);
        platform::OpenMode mode;
        mode.shared = false;
        return database::openTable(areas, database::table("vtx070"), 1, mode);
    } catch (const platform::Error&) {
        return false;
    }
}

void appendEntry(platform::Session& s, std::string_view text) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!openLog(areas, false)) return;
    platform::Table& t = areas.current();
    if (t.append()) {
        t.put("VTX07E", text);
        t.commit();
    }
    areas.closeAll();
}

void writeCommandLog(platform::Session& s) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!openLog(areas, false)) return;
    platform::Table& t = areas.current();
    // Order 0 is record order, so no index decides the sequence of the lines.
    t.setOrder(0);
    std::string out;
    for (t.goTop(); !t.eof(); t.skip()) {
        std::string e = t.trim("VTX07E");
        size_t b = e.find_first_not_of(' ');
        // An entry of blanks gives npos, on which substr would throw; it becomes an empty line
        // instead.
        out += (b == std::string::npos) ? std::string() : e.substr(b);
        out += "\r\n";
    }
    areas.closeAll();
    try {
        platform::writeFileAtomic(s.resolve("command.log"), out);
    } catch (const platform::Error& e) {
        s.messages().alert({"command.log cannot be written.", e.what()});
    }
}

void emptyLog(platform::Session& s) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!openLog(areas, true)) return;
    areas.current().zap();
    areas.closeAll();
}

}  // namespace

std::string ZQ_CR(platform::Session& s, int mode, int width, std::string_view text,
                  std::string_view accumulated) {
    std::string acc(accumulated);
    switch (mode) {
        case 0:
        case 4:
            return acc + std::string(text) + kLfCr;
        case 1:
            // The entry is taken before padding or cutting: at width 3, "HELLO" is logged whole
            // but returned as "HEL".
            appendEntry(s, text);
            return acc + padr(text, width);
        case 2:
            appendEntry(s, text);
            return acc + std::string(text) + kLfCr;
        case 3:
            return acc + padr(text, width);
        case 98:
            writeCommandLog(s);
            return acc;
        case 99:
            emptyLog(s);
            return acc;
        default:
            return acc + padr(text, 45);
    }
}

}  // namespace zq::shell
