/*
 * Turns stored template lines into a finished transmission script file, and stores edited template
 * lines back. A 17-character key ties the steps together: scriptKey chooses it, scriptTemplate
 * reads the rows under it, and UPD21304 replaces those rows. CTLD21300H takes a key already
 * chosen, collects the values of the transmission, has expandScript put them into the lines and
 * writes the file. ScriptFolder gives a temporary folder that lasts as long as the object.
 */
#include "x12out/script.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "shell/dates.hpp"
#include "x12out/control.hpp"
#include "x12out/rows.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

namespace fs = std::filesystem;

namespace {

using platform::upperAscii;

// Right-aligned in four places, so that the text order of the keys is the order of the lines: "
// 9" sorts before "  10", where "9" would sort after "10".
std::string lineNumber(size_t n) {
    std::string t = std::to_string(n);
    return std::string(t.size() < 4 ? 4 - t.size() : 0, ' ') + t;
}

using platform::padded;
using platform::rtrimmed;

}  // namespace

ScriptFolder::ScriptFolder(platform::Session& s) {
    std::string tmpl = (s.scratchDir() / "script.XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy; the
    // buffer then holds the folder's real name.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw platform::Error(tmpl + ": the transmission script's folder cannot be made: " + std::strerror(errno));
    path_ = buf.data();
}

ScriptFolder::~ScriptFolder() {
    // With an error code a failed removal is passed over instead of thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// All or nothing: one refused value empties `out`, so no half-expanded script is left.
// Upper-casing comes before the values go in, so it does not touch the case of a logon or
// password.
bool expandScript(const std::vector<std::string>& lines, const ScriptValues& v, std::vector<std::string>& out,
                  std::string& error) {
    out.clear();
    for (const std::string& raw : lines) {
        // Trimmed and upper-cased, scanned from the second character.
        std::string t = upperAscii(trimmed(raw));
        std::string refused;
        if (!shell::expandScriptLine(t, v, 1, refused)) {
            error = "the value of " + refused + " holds a quote or a control character; the transmission script is not written";
            out.clear();
            return false;
        }
        out.push_back(std::move(t));
    }
    return true;
}

// The key is two 8-character parts and "I". A clearing id outranks the carrier, and "?" counts as
// no clearing id. The qdb660 row decides between a specific key and a general one: owner "P1" and
// carrier "C1" give "P1      C1      I" when their row exists, otherwise "C1", fourteen blanks and
// "I".
std::string scriptKey(platform::Session& s, std::string_view institution, std::string_view provider,
                      std::string_view carrier, std::string_view clearing, std::string_view transaction) {
    const std::string row(transaction);
    RowReader r(s);
    const bool hasClearing = !clearing.empty() && clearing != "?";
    if (hasClearing) {
        std::string id = padded(clearing, 8);
        // "I0000000" fills the eight places that the carrier takes in the look-ups below.
        if (r.seek("qdb660", 1, id + "I0000000" + row)) return id + "I0000000I";
        return id + std::string(8, ' ') + "I";
    }
    std::string car = padded(carrier, 8);
    if (institution == "?") {
        std::string owner = padded(provider, 8);
        if (r.seek("qdb660", 1, owner + car + row)) return owner + car + "I";
    } else {
        std::string owner = padded(institution, 8);
        if (r.seek("qdb660", 1, owner + car + row)) return owner + car + "I";
    }
    return car + std::string(8, ' ') + "I";
}

std::string scriptKey(platform::Session& s, const Family& family, std::string_view institution,
                      std::string_view provider, std::string_view carrier, std::string_view clearing) {
    // Families with this flag use the general key without asking qdb660.
    if (!family.differs.carrierScriptKey)
        return scriptKey(s, institution, provider, carrier, clearing, family.configRow);
    const bool hasClearing = !clearing.empty() && clearing != "?";
    return padded(hasClearing ? clearing : carrier, 8) + std::string(8, ' ') + "I";
}

std::vector<std::string> scriptTemplate(platform::Session& s, std::string_view key) {
    RowReader r(s);
    std::vector<std::string> lines;
    // The key is padded to its full 17 characters, so a shorter key cannot match the rows of
    // longer ones. The "9999" end row shares the prefix and comes last. A blank key gives no
    // lines.
    for (const Row& row : r.all("qdb360", 1, padded(key, 17))) {
        lines.push_back(rtrimmed(row.str("QDB36B")));
    }
    return lines;
}

// Returns `scriptFile` on success, or an empty path with `error` set.
fs::path CTLD21300H(platform::Session& s, std::string_view key, const fs::path& scriptFile,
                    std::string_view institution, std::string_view provider, std::string_view batch,
                    std::string_view carrier, const fs::path& sendFile, const fs::path& receiveFile,
                    const fs::path& workCopy, std::string_view clearing, std::string& error,
                    std::string_view transaction, const Family& family) {
    auto value = [&](int mode) {
        return CTL21300(s, mode, institution, provider, batch, carrier, workCopy, clearing, transaction);
    };
    ScriptValues v;
    v.logon = value(10);
    v.password = value(11);
    v.queue = value(12);
    v.insId = value(4);
    v.subId = value(3);
    if (family.differs.shortSubmitterId) {
        // Characters 1-6 of the contract's submitter id.
        RowReader r(s);
        const std::string owner = padded(institution == "?" ? provider : institution, 8);
        // Replaces the id read above even when no contract row is found.
        v.subId = trimmed(r.seek("qdb020", 1, owner + padded(carrier, 8)).sub("QDB02E", 1, 6));
    }
    v.phoneNumber = value(8);
    v.email = value(6);
    v.url = value(7);
    v.sendFile = sendFile.string();
    v.receiveFile = receiveFile.string();
    v.date = shell::dateText(s, platform::Date::today());
    v.time = shell::timeText();

    std::vector<std::string> lines;
    // Expanded before the file is touched: a refused value leaves an earlier script as it was.
    if (!expandScript(scriptTemplate(s, key), v, lines, error)) return {};
    std::string text;
    for (const std::string& l : lines) text += rtrimmed(l) + "\r\n";
    try {
        platform::writeFileAtomic(scriptFile, text, 0600);   // it holds the logon and password
    } catch (const std::exception& e) {
        error = std::string("the transmission script cannot be written: ") + e.what();
        return {};
    }
    return scriptFile;
}

void CTLD21300E(platform::Session& s) {
    // A file that is not there is no error here.
    std::error_code ec;
    for (const char* name : {"xxx", "inotes.tmp"}) {
        fs::remove(s.scratch(name), ec);
    }
}

// A row that cannot be locked or appended makes the result false, but the remaining rows are still
// handled, so false can mean a partly stored script. Saving 3 lines over 5 rewrites rows 1 to 3,
// deletes 4 and 5 and keeps the end row.
bool UPD21304(platform::Session& s, std::string_view key, const std::vector<std::string>& lines) {
    const std::string owner = padded(key, 17);
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::openTable(areas, database::table("qdb360"), 1)) return false;
    platform::Table& t = areas.current();
    bool ok = true;
    for (size_t n = 1; n <= lines.size(); ++n) {
        const std::string k = owner + lineNumber(n);
        if (t.seek(k) && !t.deleted()) {
            if (!t.rlock()) {
                ok = false;
                continue;
            }
        } else if (!t.append()) {
            ok = false;
            continue;
        } else {
            // Only a new row needs its key; a row found by the seek already has it.
            t.put("QDB36A", k);
        }
        t.put("QDB36B", lines[n - 1]);
        t.commit();
    }
    // Rows after the last line, up to the end row, go.
    std::vector<uint32_t> stale;
    bool hasEnd = false;
    if (t.seek(owner)) {
        for (; !t.eof() && t.str("QDB36A").starts_with(owner); t.skip(1)) {
            if (t.deleted()) continue;
            // The four characters after the 17 of the key; atoi below passes over the leading
            // blanks, so "   4" is 4.
            const std::string number = t.str("QDB36A").substr(17, 4);
            if (number == "9999") {
                hasEnd = true;
                continue;
            }
            if (std::atoi(number.c_str()) > static_cast<int>(lines.size())) stale.push_back(t.recno());
        }
    }
    // Deleted after the walk, because go() moves the table's position, which the skip loop depends
    // on.
    for (uint32_t rec : stale) {
        t.go(rec);
        if (t.rlock()) t.del();
        else ok = false;
    }
    if (!hasEnd) {
        if (t.append()) {
            t.put("QDB36A", owner + "9999");
            t.commit();
        } else {
            ok = false;
        }
    }
    areas.closeAll();
    return ok;
}

}  // namespace zq::x12out
