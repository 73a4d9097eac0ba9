/*
 * Saves single codes and moves whole code tables in and out as fixed-column text, delimited text,
 * XML or DBF. A CodeSet entry gives a member's table, field names and widths, and the rest works
 * from that entry, with extra steps for the procedure member's fee and units. An import parses the
 * whole file into records and problems before it opens the table, then replaces or adds row by
 * row; a fatal text ends the run, while a problem is noted and the run goes on. An export first
 * copies the live rows to memory and then writes the file.
 */
#include "codes/maint/codesets.hpp"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "shell/textfile.hpp"

namespace zq::codes {

namespace fs = std::filesystem;
using platform::Decimal;
using platform::padded;
using platform::padTo;
using platform::rtrimmed;
using platform::trimmed;

// The blocked import's column defaults follow each member's own blocked
// export, so that a file written by the export reads back as it was: the
// five-character value and revenue codes take columns 1-5 and their
// descriptions start in column 6.
const std::vector<CodeSet>& codeSets() {
    // A static list, so references handed out stay valid. The description column follows the code:
    // 1 + 6 = 7 for diagnosis, 1 + 2 = 3 for condition. The inner braces are the XML export's
    // piece widths. For procedure the first is 15 (opening tags) + 5 (code) + 7 (closing tag) =
    // 27; for condition the second is 7 + 48 + 18 = 73, which includes the closing code set tag.
    static const std::vector<CodeSet> sets = {
        {'D', "Diagnosis", "qdb080", "QDB08A", "QDB08B", 6, 6, 6, "dia", false, true, 1, 6, 7, 48, {30, 73}, "025"},
        {'P', "Procedure", "qdb090", "QDB09A", "QDB09B", 5, 5, 5, "proc", true, true, 1, 5, 6, 48, {27, 73, 24, 29}, "026"},
        {'C', "Condition", "qdb530", "QDB53A", "QDB53B", 2, 2, 5, "cond", false, false, 1, 2, 3, 48, {24, 73}, "313"},
        {'O', "Occurrence", "qdb540", "QDB54A", "QDB54B", 2, 2, 5, "occu", false, false, 1, 2, 3, 48, {24, 73}, "314"},
        {'V', "Value", "qdb550", "QDB55A", "QDB55B", 5, 5, 5, "valu", false, false, 1, 5, 6, 48, {27, 73}, "315"},
        {'R', "Revenue", "qdb560", "QDB56A", "QDB56B", 5, 4, 5, "rev", false, false, 1, 5, 6, 48, {27, 73}, "316"},
    };
    return sets;
}

// Returns a reference into the static list. An id outside D, P, C, O, V and R throws, so there is
// no empty result to test for.
const CodeSet& codeSet(char id) {
    for (const CodeSet& m : codeSets())
        if (m.id == id) return m;
    throw std::invalid_argument(std::string("no code set ") + id);
}

std::string_view exchangeWords(Exchange t) {
    switch (t) {
        case Exchange::Blocked: return "Block Sequential ASCII";
        case Exchange::Delimited: return "Delimited Sequential ASCII";
        case Exchange::Xml: return "XML";
        case Exchange::Dbf: return "DBF File";
    }
    // Reached by a value outside the enumeration. The switch has no default, so a compiler can
    // warn when a new type is not handled.
    return "";
}

std::string_view exchangeExtension(Exchange t) {
    switch (t) {
        case Exchange::Blocked: return "txt";
        case Exchange::Delimited: return "seq";
        case Exchange::Xml: return "xml";
        case Exchange::Dbf: return "dbf";
    }
    return "";
}

std::string defaultExchangeFile(const CodeSet& m, Exchange t, std::string_view directory) {
    // Joined with a backslash: the delimited diagnosis file is the directory followed by
    // "\dia.seq".
    return std::string(directory) + "\\" + std::string(m.stem) + "." + std::string(exchangeExtension(t));
}

// ---- the member's table

namespace {

// The member's table, open in work areas of its own.
struct OpenSet {
    platform::WorkAreas areas;
    platform::Table* t = nullptr;
    // `t` stays null when the table cannot be opened, and callers must test it first. It points
    // into `areas`, so it must not be used after the OpenSet is gone.
    OpenSet(platform::Session& s, const CodeSet& m, bool bulk) : areas(s) {
        areas.select(1);
        const auto& def = database::table(m.table);
        // The import opens with `bulk` set and goes through openForRun; a single save and the
        // export take the ordinary open.
        if (bulk ? database::openForRun(s, areas, def, true) : database::openTable(areas, def, 1))
            t = &areas.current();
    }
};

void putRow(platform::Table& t, const CodeSet& m, const CodeRow& r, bool everything) {
    // Padded to the full width, the same form that the seeks use as their key.
    t.put(m.codeField, padded(r.code, m.codeWidth));
    t.put(m.descField, r.description);
    if (!m.procedure || !everything) return;
    t.put("QDB09C", r.fee);
    t.put("QDB09D", std::string(1, r.method));
    t.put("QDB09E", std::string(1, r.type));
    t.put("QDB09F", static_cast<int64_t>(r.units));
    t.put("QDB09G", r.substitution);
}

// Seeks the live row of `key`; rows marked deleted (purged, not yet packed)
// do not count.
bool seekLive(platform::Table& t, const std::string& key) {
    // Rows of one code lie together in the index, so the walk passes deleted ones until a live row
    // or another code turns up. It compares field 0, which must therefore be the code field. On
    // success the table stands on the live row, ready to be locked.
    if (!t.seek(key)) return false;
    while (!t.eof() && t.deleted()) {
        t.skip();
        if (t.eof() || t.str(0).substr(0, key.size()) != key) return false;
    }
    return !t.eof();
}

}  // namespace

std::string refusedText(const CodeSet& m) {
    return " " + std::string(m.kind) + " Code is already in database or is blank.";
}

// When the code differs from `opened` it must be free, and a new row is appended; the row under
// `opened` is not touched. When they agree the row is rewritten, or appended again if it is no
// longer on file.
SaveResult saveCode(platform::Session& s, const CodeSet& m, std::string_view opened, const CodeRow& row) {
    const std::string code = rtrimmed(row.code);
    if (platform::isBlank(code) || static_cast<int>(code.size()) > m.codeWidth) return SaveResult::Refused;
    OpenSet set(s, m, false);
    if (!set.t) return SaveResult::Locked;
    platform::Table& t = *set.t;
    const std::string key = padded(code, m.codeWidth);
    if (rtrimmed(opened) != code) {
        if (seekLive(t, key)) return SaveResult::Refused;
        if (!t.append()) return SaveResult::Locked;
    } else if (!seekLive(t, key)) {
        if (!t.append()) return SaveResult::Locked;
    } else if (!t.rlock()) {
        return SaveResult::Locked;
    }
    CodeRow r = row;
    r.code = code;
    putRow(t, m, r, true);
    t.commit();
    t.unlock();
    return SaveResult::Saved;
}

// Both ends are inclusive and a blank end is open. Codes compare by character, not by number: with
// end "99" and no start, "99" and "100" pass but "991" does not.
bool inRange(std::string_view code, std::string_view start, std::string_view end) {
    const std::string a = rtrimmed(start), b = rtrimmed(end);
    if (!a.empty() && std::string_view(code) < std::string_view(a)) return false;
    if (!b.empty() && std::string_view(code) > std::string_view(b)) return false;
    return true;
}

// B to E put a point after the first 1 to 4 characters; other letters leave the code alone. For
// "25000" with D, 'D' - 'A' = 3 gives "250.00". "250" has nothing after its third character and
// stays as it is.
std::string modifyCode(std::string_view code, char letter) {
    if (letter < 'B' || letter > 'E') return std::string(code);
    const size_t after = static_cast<size_t>(letter - 'A');
    std::string c = trimmed(code);
    if (c.size() <= after) return std::string(code);
    return c.substr(0, after) + "." + c.substr(after);
}

ImportOptions importDefaults(const CodeSet& m, Exchange t, std::string_view directory) {
    ImportOptions o;
    o.type = t;
    o.file = defaultExchangeFile(m, t, directory);
    o.codePos = m.codePos;
    o.codeLen = m.codeLen;
    o.descPos = m.descPos;
    o.descLen = m.descLen;
    // D puts a point after the third character of a diagnosis code, the counterpart of an export
    // that removes points. A changes nothing.
    o.modification = m.id == 'D' ? 'D' : 'A';
    return o;
}

// ---- XML text

namespace {

// Windows-1252 0x80-0x9F as Unicode (0: unassigned).
constexpr unsigned short cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// From 0xA0 up a byte equals its Unicode number, so just 0x80-0x9F goes through the table: 0x92
// becomes 0x2019. An unassigned slot gives the byte itself.
unsigned codePoint(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return cp1252High[c - 0x80] ? cp1252High[c - 0x80] : c;
    return c;
}

// The reverse of codePoint: 0x2019 stands at index 18, and 0x80 + 18 = 0x92. The result is -1 when
// no byte is found, which the caller must test before using it as a character.
int byteOf(unsigned long cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == cp) return 0x80 + i;
    return -1;
}

}  // namespace

// Bytes from 0x80 up become decimal references, 0xE9 for example "&#233;", so the result is plain
// ASCII whatever encoding a reader assumes. Quotes stay as they are, since the exported text
// stands between tags and not in attributes.
std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c >= 0x80) out += "&#" + std::to_string(codePoint(c)) + ";";
        else out += ch;
    }
    return out;
}

// Works in a single pass and does not read its own output again, so "&amp;lt;" gives "&lt;" and is
// not decoded further. An ampersand that starts no known entity stays in the text.
std::string xmlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const size_t semi = text.find(';', i + 1);
        // The semicolon must come within ten characters of the ampersand; otherwise the ampersand
        // is plain text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view name = text.substr(i + 1, semi - i - 1);
        int byte = -1;
        if (name == "amp") byte = '&';
        else if (name == "lt") byte = '<';
        else if (name == "gt") byte = '>';
        else if (name == "quot") byte = '"';
        else if (name == "apos") byte = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            // Without digits `end` stays null, and the ampersand is kept as text by the test
            // below.
            const unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // The digits must run to the end of the name. A well-formed number that has no byte in
            // the code page becomes "?" and is not left as an entity.
            if (end && *end == 0) byte = byteOf(cp);
            if (end && *end == 0 && byte < 0) byte = '?';
        }
        if (byte < 0) {
            out += '&';
            continue;
        }
        out += static_cast<char>(byte);
        // Lands on the semicolon; the loop's own step then moves past it.
        i = semi;
    }
    return out;
}

// ---- parsers

namespace {

std::string recordName(std::string_view name, std::string_view what, size_t n) {
    return std::string(name) + " " + std::string(what) + " " + std::to_string(n) + ": ";
}

// A whole number or a decimal, blanks around allowed; false when it is not.
bool parseNumber(std::string_view text, Decimal& out) {
    // A blank reads as 0.00, so a record without fee or units is imported and not reported.
    if (platform::isBlank(text)) {
        out = Decimal(0, 2);
        return true;
    }
    return Decimal::parse(text, out);
}

// The code and description checks shared by every format. False (with the
// problem noted) when the record cannot be imported.
bool checkRecord(const CodeSet& m, ParsedRecord& r, Parsed& p, const std::string& where) {
    // Trailing blanks go first, because they would otherwise count in the width test below.
    r.row.code = rtrimmed(r.row.code);
    r.row.description = rtrimmed(r.row.description);
    if (platform::isBlank(r.row.code)) {
        // A record with neither code nor description is dropped without a word; a description that
        // lacks its code is reported.
        if (!platform::isBlank(r.row.description)) p.problems.push_back(where + "no code");
        return false;
    }
    // A long code is refused and not cut, since a cut code could match the row of another code.
    if (static_cast<int>(r.row.code.size()) > m.codeWidth) {
        p.problems.push_back(where + "code \"" + r.row.code + "\" is longer than " +
                             std::to_string(m.codeWidth) + " characters");
        return false;
    }
    return true;
}

// The text from 1-based position `pos` of `line` (blanks there skipped, so a
// right-aligned number is found from the start of its column) to the next
// blank.
std::string toNextBlank(std::string_view line, int pos) {
    // A position past the end of the line gives an empty text, which parseNumber reads as zero.
    if (pos < 1 || static_cast<size_t>(pos) > line.size()) return {};
    std::string_view rest = line.substr(pos - 1);
    // When blanks run to the end of the line, find_first_not_of gives npos. min turns that into
    // the whole rest, so the result is empty and remove_prefix stays within the text.
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
    return std::string(rest.substr(0, rest.find(' ')));
}

}  // namespace

Parsed parseBlocked(const CodeSet& m, const ImportOptions& o, const std::vector<std::string>& lines,
                    std::string_view name) {
    Parsed p;
    size_t n = 0;
    for (const std::string& raw : lines) {
        // Blank lines are counted as well, so the number in a message matches the lines as loaded.
        ++n;
        const std::string line = platform::upperAscii(trimmed(raw));
        if (line.empty()) continue;
        const std::string where = recordName(name, "line", n);
        ParsedRecord r;
        r.number = n;
        // A position below 1 is taken as column 1 and a negative length as 0. With the diagnosis
        // defaults the code is in columns 1-6 and the description in 7-54.
        r.row.code = trimmed(platform::substr1(line, static_cast<size_t>(std::max(o.codePos, 1)),
                                                static_cast<size_t>(std::max(o.codeLen, 0))));
        // The point goes in before checkRecord measures the code, so it counts towards the width:
        // "25000" becomes "250.00" and fills all 6 places.
        r.row.code = modifyCode(r.row.code, o.modification);
        r.row.description = trimmed(platform::substr1(line, static_cast<size_t>(std::max(o.descPos, 1)),
                                                       static_cast<size_t>(std::max(o.descLen, 0))));
        if (m.procedure) {
            r.row.fee = o.defaultFee;
            r.row.units = o.defaultUnits;
            r.row.method = o.method;
            r.row.type = o.codeType;
            // Position 0 means the file has no fee column and the default stands. The units below
            // follow the same rule.
            if (o.feePos > 0) {
                const std::string fee = toNextBlank(line, o.feePos);
                Decimal d;
                if (!parseNumber(fee, d)) {
                    p.problems.push_back(where + "fee \"" + fee + "\" is not a number");
                    // A bad number drops the whole record, not just the fee.
                    continue;
                }
                r.row.fee = d.rescaled(2);
            }
            if (o.unitsPos > 0) {
                const std::string units = toNextBlank(line, o.unitsPos);
                Decimal d;
                // Up to 999, because the exports write units in three places.
                if (!parseNumber(units, d) || d.toInt() < 0 || d.toInt() > 999) {
                    p.problems.push_back(where + "base units \"" + units + "\" is not a number from 0 to 999");
                    continue;
                }
                r.row.units = static_cast<int>(d.toInt());
            }
        }
        if (checkRecord(m, r, p, where)) p.records.push_back(std::move(r));
    }
    return p;
}

Parsed parseDelimited(const CodeSet& m, std::string_view bytes, std::string_view fieldDelimiter,
                      std::string_view recordDelimiter, std::string_view name) {
    Parsed p;
    if (fieldDelimiter.empty() || recordDelimiter.empty()) {
        p.problems.push_back(std::string(name) + ": no field or record delimiter given");
        return p;
    }
    // Just the first character of each delimiter counts, so the test above for empty texts must
    // come first.
    const char fd = fieldDelimiter[0], rd = recordDelimiter[0];
    std::string fields[4];
    int field = 0;
    size_t n = 0;
    // Turns the collected fields into one record and clears them for the next. `n` also goes up
    // for refused records, so messages keep the position in the file.
    auto finish = [&] {
        ++n;
        ParsedRecord r;
        r.number = n;
        r.row.code = fields[0];
        r.row.description = fields[1];
        const std::string where = recordName(name, "record", n);
        bool ok = true;
        if (m.procedure) {
            r.row.method = r.row.type = 'A';
            Decimal fee, units;
            if (!parseNumber(fields[2], fee)) {
                p.problems.push_back(where + "fee \"" + rtrimmed(fields[2]) + "\" is not a number");
                ok = false;
            } else if (!parseNumber(fields[3], units) || units.toInt() < 0 || units.toInt() > 999) {
                p.problems.push_back(where + "base units \"" + rtrimmed(fields[3]) + "\" is not a number from 0 to 999");
                ok = false;
            } else {
                r.row.fee = fee.rescaled(2);
                r.row.units = static_cast<int>(units.toInt());
                r.hasFee = r.hasUnits = true;
            }
        }
        if (ok && checkRecord(m, r, p, where)) p.records.push_back(std::move(r));
        for (auto& f : fields) f.clear();
        field = 0;
    };
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // CR, LF, tab and 0x1A fall in this range and are dropped before the delimiters are
        // tested, so records may stand on lines of their own.
        if (c >= 0x02 && c <= 0x1D) continue;
        if (ch == rd) {
            finish();
        } else if (ch == fd) {
            // For procedures "99213*VISIT*50*1&" fills indexes 0 to 3 and gives fee 50.00 and 1
            // unit. Index 4 takes text that is thrown away, which keeps later fields out of the
            // array. For the other members text after a further delimiter joins the description.
            if (m.procedure) field = std::min(field + 1, 4);
            else field = 1;
        } else if (field < 4) {
            fields[field] += ch;
        }
    }
    // A last record without its record delimiter is kept.
    if (field > 0 || !platform::isBlank(fields[0])) finish();
    return p;
}

// A small scanner and not a full XML reader: it jumps from tag to tag and adds the text between
// them to the field being collected. Tags other than the code set and its four fields are ignored,
// so the wrapper around the records needs no handling here.
Parsed parseXml(const CodeSet& m, std::string_view bytes, std::string_view name) {
    Parsed p;
    bool inRecord = false;
    int collecting = -1;       // 0 code, 1 title, 2 amount, 3 units
    std::string fields[4];
    bool seen[4] = {};
    size_t n = 0;
    auto finish = [&] {
        ParsedRecord r;
        r.number = n;
        // Entities are decoded after the tags have been split, so an escaped "less than" sign in a
        // title cannot be taken for the start of a tag.
        r.row.code = xmlDecode(fields[0]);
        r.row.description = xmlDecode(fields[1]);
        const std::string where = recordName(name, "record", n);
        bool ok = true;
        if (m.procedure) {
            Decimal fee, units;
            if (!parseNumber(fields[2], fee)) {
                p.problems.push_back(where + "<AMOUNT> \"" + fields[2] + "\" is not a number");
                ok = false;
            } else if (!parseNumber(fields[3], units) || units.toInt() < 0 || units.toInt() > 999) {
                p.problems.push_back(where + "<UNITS> \"" + fields[3] + "\" is not a number from 0 to 999");
                ok = false;
            } else {
                r.row.fee = fee.rescaled(2);
                r.row.units = static_cast<int>(units.toInt());
                // `seen` tells an element that was given, even an empty one, from one left out; in
                // the row both read as zero.
                r.hasFee = seen[2];
                r.hasUnits = seen[3];
            }
        }
        if (ok && checkRecord(m, r, p, where)) p.records.push_back(std::move(r));
    };
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t lt = bytes.find('<', i);
        if (lt == std::string_view::npos) {
            if (collecting >= 0) fields[collecting] += bytes.substr(i);
            break;
        }
        if (collecting >= 0) fields[collecting] += bytes.substr(i, lt - i);
        const size_t gt = bytes.find('>', lt);
        // The scan ends here. Records completed earlier are kept, and one still open is reported
        // after the loop.
        if (gt == std::string_view::npos) {
            p.problems.push_back(std::string(name) + ": a tag is not closed at the end of the file");
            break;
        }
        std::string tag = platform::upperAscii(trimmed(bytes.substr(lt + 1, gt - lt - 1)));
        // A tag is known by its first word in upper case, so attributes and letter case do not
        // matter.
        tag = tag.substr(0, tag.find(' '));
        i = gt + 1;
        // The order must match the indexes of `fields` and `seen`.
        static const char* names[4] = {"CODE", "TITLE", "AMOUNT", "UNITS"};
        if (tag == "CODESET") {
            // The unfinished record is reported and dropped; its number is used in the message
            // before `n` moves on to the new one.
            if (inRecord) p.problems.push_back(recordName(name, "record", n) + "<CODESET> without </CODESET>");
            inRecord = true;
            ++n;
            collecting = -1;
            for (int f = 0; f < 4; ++f) fields[f].clear(), seen[f] = false;
            continue;
        }
        if (tag == "/CODESET") {
            // A closing tag with no open record is passed over.
            if (inRecord) finish();
            inRecord = false;
            collecting = -1;
            continue;
        }
        if (!inRecord) continue;
        for (int f = 0; f < 4; ++f) {
            if (tag == names[f]) collecting = f, seen[f] = true;
            else if (tag == "/" + std::string(names[f]) && collecting == f) collecting = -1;
        }
    }
    if (inRecord) p.problems.push_back(recordName(name, "record", n) + "<CODESET> without </CODESET>");
    return p;
}

// ---- import

namespace {

// Cuts at the last slash or backslash; a name with neither is returned whole.
std::string shownName(const std::string& file) {
    const size_t cut = file.find_last_of("\\/");
    return cut == std::string::npos ? file : file.substr(cut + 1);
}

// Trouble with the file as a whole goes to `res.fatal`, which makes importCodes return before it
// opens the code table. Trouble with a single row goes to the problems.
Parsed parseDbf(platform::Session& s, const CodeSet& m, const fs::path& path, std::string_view name,
                ImportResult& res) {
    Parsed p;
    std::unique_ptr<platform::Table> t;
    try {
        t = platform::openTable(s, path.string(), platform::OpenMode{true, true});
    } catch (const std::exception& e) {
        res.fatal = std::string(name) + " cannot be read as a DBF table: " + e.what();
        return p;
    }
    if (!t) {
        res.fatal = std::string(name) + " is held by another program; nothing was imported.";
        return p;
    }
    std::vector<std::string> want = {"CODE", "TITLE"};
    if (m.procedure) want.insert(want.end(), {"AMOUNT", "UNITS"});
    const auto& fields = t->fields();
    // The size test comes first, so the loop cannot index past the last field. Names must match by
    // position, in either letter case; further fields are ignored.
    bool ok = fields.size() >= want.size();
    for (size_t i = 0; ok && i < want.size(); ++i) ok = platform::upperAscii(fields[i].name) == want[i];
    if (!ok) {
        std::string have;
        for (size_t i = 0; i < fields.size() && i < want.size(); ++i) have += (i ? ", " : "") + fields[i].name;
        std::string expected;
        for (size_t i = 0; i < want.size(); ++i) expected += (i ? ", " : "") + want[i];
        res.fatal = std::string(name) + ": its first fields are " + (have.empty() ? "none" : have) +
                    ", not " + expected + "; nothing was imported.";
        return p;
    }
    size_t n = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        // Deleted rows are counted too, so `n` is the row's place in the table.
        ++n;
        if (t->deleted()) continue;
        ParsedRecord r;
        r.number = n;
        r.row.code = t->trim(fields[0].name);
        r.row.description = t->trim(fields[1].name);
        if (m.procedure) {
            r.row.fee = t->num(fields[2].name).rescaled(2);
            r.row.units = static_cast<int>(t->num(fields[3].name).toInt());
            r.hasFee = r.hasUnits = true;
        }
        if (checkRecord(m, r, p, recordName(name, "record", n))) p.records.push_back(std::move(r));
    }
    return p;
}

}  // namespace

ImportResult importCodes(platform::Session& s, const CodeSet& m, const ImportOptions& o, const Percent& percent) {
    ImportResult res;
    const std::string name = trimmed(o.file);
    const fs::path path = s.resolve(name);
    if (name.empty() || !platform::isFile(path)) {
        res.fileFound = false;
        res.fatal = "File Not Found: " + (name.empty() ? std::string("(no file name)") : name);
        return res;
    }
    const std::string shown = shownName(name);
    // Parsing is complete before the code table is opened, so a file that cannot be read changes
    // no row and holds no lock.
    Parsed parsed;
    try {
        switch (o.type) {
            case Exchange::Blocked: {
                shell::TextLoad load = shell::loadTextFile(path, 1, 80, shown);
                parsed = parseBlocked(m, o, load.lines, shown);
                break;
            }
            case Exchange::Delimited: {
                // Diagnosis and procedure files are read with the fixed delimiters "*" and "&";
                // the other members take those of the options.
                const bool own = m.id != 'D' && m.id != 'P';
                parsed = parseDelimited(m, platform::readFile(path), own ? o.fieldDelimiter : "*",
                                        own ? o.recordDelimiter : "&", shown);
                break;
            }
            case Exchange::Xml: {
                const std::string bytes = platform::readFile(path);
                parsed = parseXml(m, bytes, shown);
                // The wrapper is asked for when neither records nor problems came out. A file with
                // good records but no wrapper is still imported.
                if (parsed.records.empty() && parsed.problems.empty() &&
                    platform::upperAscii(bytes).find("<TRANSACTION") == std::string::npos)
                    parsed.problems.push_back(shown + ": no <TRANSACTION> of code sets in the file");
                break;
            }
            case Exchange::Dbf:
                parsed = parseDbf(s, m, path, shown, res);
                break;
        }
    } catch (const std::exception& e) {
        res.fatal = shown + " cannot be read: " + e.what();
    }
    if (!res.fatal.empty()) return res;
    res.problems = std::move(parsed.problems);

    OpenSet set(s, m, true);
    if (!set.t) {
        res.fatal = std::string(m.table) + " is locked by another user; nothing was imported.";
        return res;
    }
    platform::Table& t = *set.t;
    const size_t total = parsed.records.size();
    // Lets percent be called just when the whole number changes: 1000 records give 101 calls, 0 to
    // 100. Starting at -1 makes the first record report.
    int shownPercent = -1;
    for (size_t i = 0; i < total; ++i) {
        const ParsedRecord& r = parsed.records[i];
        if (percent) {
            const int pc = static_cast<int>((i + 1) * 100 / total);
            if (pc != shownPercent) percent(shownPercent = pc);
        }
        // The range is compared with the code as it will be stored, after a point was put in, so
        // its ends must be written in that form, such as "250.00".
        if (!inRange(r.row.code, o.start, o.end)) {
            ++res.outOfRange;
            continue;
        }
        if (seekLive(t, padded(r.row.code, m.codeWidth))) {
            // A locked row costs its own record and the run goes on; rows already written stay.
            if (!t.rlock()) {
                res.problems.push_back(shown + " record " + std::to_string(r.number) + ": code " + r.row.code +
                                       " is locked by another user and was not changed");
                continue;
            }
            // For a code on file the description alone is written; the other fields of the row
            // keep their values.
            t.put(m.descField, r.row.description);
            ++res.replaced;
        } else {
            if (!t.append()) {
                res.problems.push_back(shown + " record " + std::to_string(r.number) + ": code " + r.row.code +
                                       " could not be added (the table is locked)");
                continue;
            }
            putRow(t, m, r.row, true);
            ++res.added;
        }
    }
    t.commit();
    t.unlock();
    // With no records the loop reports nothing, so completion is reported here.
    if (percent && total == 0) percent(100);
    return res;
}

// ---- export

namespace {

// The counterpart of putRow, with the fee at two decimals. An empty method or type falls back to
// 'A', the letter that the delimited import uses.
CodeRow readRow(platform::Table& t, const CodeSet& m) {
    CodeRow r;
    r.code = t.trim(m.codeField);
    r.description = t.trim(m.descField);
    if (m.procedure) {
        r.fee = t.num("QDB09C").rescaled(2);
        r.units = static_cast<int>(t.num("QDB09F").toInt());
        const std::string method = t.str("QDB09D"), type = t.str("QDB09E");
        r.method = method.empty() ? 'A' : method[0];
        r.type = type.empty() ? 'A' : type[0];
        r.substitution = t.trim("QDB09G");
    }
    return r;
}

// "250.00" becomes "25000", which modification D of the import turns back into "250.00".
std::string withoutPoints(std::string code) {
    std::string out;
    for (char c : code)
        if (c != '.') out += c;
    return out;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again. `from` must not be empty.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string unitsText(int units) { return platform::Decimal::fromInt(units).str(3, 0); }

}  // namespace

ExportResult exportCodes(platform::Session& s, const CodeSet& m, const ExportOptions& o, const Percent& percent) {
    ExportResult res;
    const std::string name = trimmed(o.file);
    if (name.empty()) {
        res.fatal = "No file name was given.";
        return res;
    }
    const fs::path path = s.resolve(name);
    const std::string shown = shownName(name);
    // Tested up front, because the loop below reads character 0 of both delimiters.
    if (o.type == Exchange::Delimited && (o.fieldDelimiter.empty() || o.recordDelimiter.empty())) {
        res.fatal = "No field or record delimiter was given.";
        return res;
    }

    std::vector<CodeRow> rows;
    {
        // Lives in a block of its own, so the work areas are given up before the file is written.
        OpenSet set(s, m, false);
        if (!set.t) {
            res.fatal = std::string(m.table) + " is locked by another user; nothing was exported.";
            return res;
        }
        platform::Table& t = *set.t;
        t.setOrder(1);
        for (t.goTop(); !t.eof(); t.skip())
            if (!t.deleted()) rows.push_back(readRow(t, m));
    }
    const size_t total = rows.size();
    auto step = [&](size_t i) {
        if (percent && total) percent(static_cast<int>((i + 1) * 100 / total));
    };

    try {
        if (o.type == Exchange::Dbf) {
            // The temporary table lies beside the target, which keeps the rename within one
            // directory, and the process id keeps two running programs apart.
            const fs::path temp = path.parent_path() / (".export-" + std::to_string(::getpid()) + ".dbf");
            std::vector<platform::FieldDef> layout = {{"CODE", 'C', m.codeWidth, 0}, {"TITLE", 'C', 48, 0}};
            if (m.procedure) layout.insert(layout.end(), {{"AMOUNT", 'N', 7, 2}, {"UNITS", 'N', 3, 0}});
            platform::createTable(s, temp.string(), layout);
            {
                auto t = platform::openTable(s, temp.string(), platform::OpenMode{false, false});
                if (!t) throw platform::Error("the new table could not be opened");
                for (size_t i = 0; i < total; ++i) {
                    const CodeRow& r = rows[i];
                    if (!t->append()) throw platform::Error("a row could not be added");
                    t->put("CODE", r.code);
                    t->put("TITLE", r.description);
                    if (m.procedure) {
                        bool fits = true;
                        // This call is made for `fits` alone. N(7,2) holds up to 9999.99; 10000.00
                        // needs eight characters, so the field is left blank and the code is
                        // listed as a problem.
                        r.fee.str(7, 2, &fits);
                        if (fits) t->put("AMOUNT", r.fee);
                        else res.problems.push_back(shown + ": code " + r.code + ": fee " + r.fee.str() +
                                                    " does not fit AMOUNT N(7,2) and was left blank");
                        t->put("UNITS", static_cast<int64_t>(r.units));
                    }
                    step(i);
                }
                t->commit();
                // Closed before the rename, so the file is finished when it takes its final name.
                t->close();
            }
            std::error_code ec;
            // The form with an error code does not throw, which leaves room to remove the
            // temporary file before the failure is reported.
            fs::rename(temp, path, ec);
            if (ec) {
                fs::remove(temp, ec);
                throw platform::Error("it could not be put in place");
            }
        } else {
            std::string out;
            const std::string crlf = "\r\n";
            if (o.type == Exchange::Xml) {
                if (m.id == 'D') out += "<?xml version=\"1.0\"?>" + crlf;
                out += "<TRANSACTION>" + crlf;
            }
            const auto& w = m.xmlWidths;
            for (size_t i = 0; i < total; ++i) {
                const CodeRow& r = rows[i];
                switch (o.type) {
                    case Exchange::Blocked: {
                        const std::string code = o.removeDecimalPoint ? withoutPoints(r.code) : r.code;
                        out += padded(code, m.codeWidth) + padded(r.description, 48);
                        // Code 5 + description 48 = 53 columns, so the fee stands in columns 54-62
                        // and the units in 63-65.
                        if (m.procedure) out += r.fee.str(9, 2) + unitsText(r.units);
                        out += crlf;
                        break;
                    }
                    case Exchange::Delimited: {
                        // A delimiter inside a description would split the record.
                        std::string desc = r.description;
                        bool cut = false;
                        for (char& c : desc)
                            if (c == o.fieldDelimiter[0] || c == o.recordDelimiter[0]) c = ' ', cut = true;
                        if (cut)
                            res.problems.push_back(shown + ": code " + r.code +
                                                   ": a delimiter in the description was written as a blank");
                        out += r.code + o.fieldDelimiter[0] + desc;
                        if (m.procedure) out += o.fieldDelimiter[0] + r.fee.str() + o.fieldDelimiter[0] + std::to_string(r.units);
                        out += o.recordDelimiter[0];
                        break;
                    }
                    case Exchange::Xml: {
                        std::string desc = r.description;
                        // Must run before xmlEscape. Afterwards the "&" of "&amp;" would be
                        // replaced as well and leave "andamp;".
                        if (m.id == 'D') desc = replaceAll(desc, "&", "and");
                        const std::string code = xmlEscape(r.code);
                        desc = xmlEscape(desc);
                        // The widths w[0] to w[3] belong to code, title, amount and units. The
                        // last piece of a record also carries the closing code set tag, which is
                        // why the two branches differ.
                        out += padTo("<CODESET><CODE>" + code + "</CODE>", w[0]);
                        if (m.procedure) {
                            out += padTo("<TITLE>" + desc + "</TITLE>", w[1]);
                            out += padTo("<AMOUNT>" + r.fee.str() + "</AMOUNT>", w[2]);
                            out += padTo("<UNITS>" + std::to_string(r.units) + "</UNITS></CODESET>", w[3]);
                        } else {
                            out += padTo("<TITLE>" + desc + "</TITLE></CODESET>", w[1]);
                        }
                        out += crlf;
                        break;
                    }
                    // The DBF export is done in the branch above; the case is named so that the
                    // switch covers the enumeration.
                    case Exchange::Dbf:
                        break;
                }
                step(i);
            }
            if (o.type == Exchange::Xml) out += "</TRANSACTION>" + crlf;
            // The text is complete before this single write, so a failure while building it leaves
            // the target as it was.
            platform::writeFileAtomic(path, out);
        }
    } catch (const std::exception& e) {
        res.fatal = shown + " could not be written: " + e.what();
        return res;
    }
    if (percent && total == 0) percent(100);
    // Set once the file is in place. The returns above come before it and fill `fatal` instead.
    res.written = true;
    res.rows = total;
    return res;
}

}  // namespace zq::codes
