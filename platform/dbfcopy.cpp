// Table creation from layouts and structure tables, and copies between
// tables and fixed-width or delimited text.
#include <cstring>
#include <ctime>

#include "platform/dbf_impl.hpp"
#include "platform/text.hpp"

namespace zq::platform {

using detail::put16;
using detail::put32;

namespace {

// Creates .dbf tables from field lists and moves rows between tables and text files. Creation goes
// through createAt: checkedLayout normalises and checks the fields, headerBytes encodes them, and
// the bytes are then written out. A copy into a new table creates it first and opens it through
// openOrThrow, which turns a refused open into a DbError. The text writers collect their whole
// output in memory before writing; the text readers split the file with textLines, append one row
// per line and convert values with putText. Both appendFrom functions and the table copies commit
// or close after the last row.
std::vector<FieldDef> checkedLayout(const std::string& file, const std::vector<FieldDef>& layout) {
    if (layout.empty()) throw DbError(file, "a table needs at least one field");
    std::vector<FieldDef> out;
    // Starts at 1 because each record begins with its deletion flag byte, ahead of the first
    // field.
    size_t recLen = 1;
    for (FieldDef d : layout) {
        // Upper case and the removal of trailing blanks come before the checks, so "name " and
        // "NAME" count as the same field below.
        d.name = upperAscii(d.name);
        while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
        if (d.type >= 'a' && d.type <= 'z') d.type = static_cast<char>(d.type - 32);
        // Ten characters is the limit because headerBytes copies the name into an 11-byte slot and
        // needs the last byte to stay NUL.
        if (d.name.empty() || d.name.size() > 10) throw DbError(file, "bad field name \"" + d.name + "\"");
        for (const auto& o : out)
            if (o.name == d.name) throw DbError(file, "field " + d.name + " given twice");
        switch (d.type) {
        case 'C':
            // The header has two bytes for a character width, hence 65535. The record limit below
            // is tighter for a lone field: 65534 plus the flag byte just fits.
            if (d.len < 1 || d.len > 65535) throw DbError(file, "field " + d.name + ": bad width " + std::to_string(d.len));
            d.dec = 0;
            break;
        case 'N':
        case 'F':
            // Decimals need two further places, for a digit and the point: N(5,3) passes, N(5,4)
            // is refused. The dec > 0 test lets N(1,0) through, where len - 2 is negative.
            if (d.len < 1 || d.len > 20 || d.dec < 0 || (d.dec > 0 && d.dec > d.len - 2))
                throw DbError(file, "field " + d.name + ": bad width N(" + std::to_string(d.len) + "," + std::to_string(d.dec) + ")");
            break;
        // Dates, logicals and memos have fixed widths, so whatever the caller gave is overwritten
        // instead of refused.
        case 'D': d.len = 8; d.dec = 0; break;
        case 'L': d.len = 1; d.dec = 0; break;
        case 'M': d.len = 10; d.dec = 0; break;
        default: throw DbError(file, "field " + d.name + ": type '" + std::string(1, d.type) + "' cannot be created");
        }
        recLen += static_cast<size_t>(d.len);
        out.push_back(d);
    }
    // The record length is stored in two bytes of the header; a larger sum would be cut there.
    if (recLen > 65535) throw DbError(file, "record of " + std::to_string(recLen) + " bytes is too long");
    return out;
}

std::string headerBytes(const std::vector<FieldDef>& fields, bool memo) {
    // 32 bytes of table data, 32 for each field and one end mark: four fields give 161 bytes.
    uint32_t headerLen = static_cast<uint32_t>(32 + 32 * fields.size() + 1);
    uint32_t recLen = 1;
    for (const auto& f : fields) recLen += static_cast<uint32_t>(f.len);
    // Zero filling matters: the bytes not set below, including the rest of each name slot, must be
    // NUL.
    std::string h(headerLen, '\0');
    uint8_t* b = reinterpret_cast<uint8_t*>(h.data());
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The high bit tells readers that a memo file belongs to the table.
    b[0] = memo ? 0x83 : 0x03;
    // tm_year already counts from 1900, which is how the header stores it: 2024 becomes 124. The
    // month needs 1 added because tm_mon starts at 0.
    b[1] = static_cast<uint8_t>(tm.tm_year);
    b[2] = static_cast<uint8_t>(tm.tm_mon + 1);
    b[3] = static_cast<uint8_t>(tm.tm_mday);
    put32(b + 4, 0);
    put16(b + 8, static_cast<uint16_t>(headerLen));
    put16(b + 10, static_cast<uint16_t>(recLen));
    b[29] = 0x03;  // code page mark: Windows ANSI (1252), the bytes as stored
    // Field offsets count from the start of the record, so the first is 1, after the deletion
    // flag. Widths 8, 24, 8 and 9 give offsets 1, 9, 33 and 41.
    uint32_t off = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t* d = b + 32 + 32 * i;
        const FieldDef& f = fields[i];
        std::memcpy(d, f.name.data(), f.name.size());
        d[11] = static_cast<uint8_t>(f.type);
        put32(d + 12, off);
        if (f.type == 'C') {
            // A character field has no decimals, so the decimals byte carries the high part of the
            // width: 300 is stored as 44 and 1, since 44 + 1 * 256 = 300.
            d[16] = static_cast<uint8_t>(f.len & 0xFF);
            d[17] = static_cast<uint8_t>(f.len >> 8);  // wide character fields
        } else {
            d[16] = static_cast<uint8_t>(f.len);
            d[17] = static_cast<uint8_t>(f.dec);
        }
        off += static_cast<uint32_t>(f.len);
    }
    // 0x0D ends the field list; readers stop looking for fields here.
    b[headerLen - 1] = 0x0D;
    return h;
}

// The layout is checked before anything is written, so a bad one throws with the files on disk
// untouched. Passing checked fields on also means that a lower-case 'm' still counts as a memo.
void createAt(const fs::path& p, const std::vector<FieldDef>& layout) {
    std::vector<FieldDef> fields = checkedLayout(p.filename().string(), layout);
    bool memo = false;
    for (const auto& f : fields) memo = memo || f.type == 'M';
    std::string bytes = headerBytes(fields, memo);
    // With no records yet, the end-of-file mark directly follows the header.
    bytes += '\x1A';
    writeFileAtomic(p, bytes);
    if (memo) {
        fs::path m = p;
        m.replace_extension(".dbt");
        // The memo file begins with a 512-byte header block. The number set in it is the next free
        // block: 1, as block 0 is the header itself.
        std::string mb(512, '\0');
        put32(reinterpret_cast<uint8_t*>(mb.data()), 1);
        mb[16] = 0x03;
        writeFileAtomic(m, mb);
    }
}

// Callers can use the returned table without a null test, since a null from openTable is thrown as
// "in use". The name is resolved a second time only for the message.
std::unique_ptr<Table> openOrThrow(Session& s, std::string_view file, OpenMode mode) {
    auto t = openTable(s, file, mode);
    if (!t) throw DbError(detail::resolveWithExt(s, file, ".dbf").filename().string(), "in use by another user");
    return t;
}

// Puts a text value into a field of any type, as text files carry them.
// Returns false when the text does not fit the field (the field stays blank).
bool putText(Table& t, int f, const std::string& text) {
    const FieldDef& d = t.fields()[static_cast<size_t>(f)];
    switch (d.type) {
    case 'N':
    case 'F':
    case 'I': {
        Decimal v;
        if (!Decimal::parse(text, v)) return false;
        // An overflow becomes false here, so that the text readers can report it with line number,
        // field and text.
        try {
            t.put(d.name, v);
        } catch (const NumericOverflow&) {
            return false;
        }
        return true;
    }
    case 'D': {
        std::string x = rtrimmed(ltrimmed(text));
        // A blank date is acceptable and leaves the field as the append made it.
        if (x.empty()) return true;
        Date dt = Date::fromDTOS(x);
        // The length test also refuses longer text that starts with a good date, such as
        // "20240115X".
        if (dt.empty() || x.size() != 8) return false;
        t.put(d.name, dt);
        return true;
    }
    // Other types get the text as it is, and true is returned whatever put makes of it.
    default: t.put(d.name, std::string_view(text)); return true;
    }
}

}  // namespace

// ---------------------------------------------------------------- structure

void createTable(Session& s, std::string_view file, const std::vector<FieldDef>& layout) {
    createAt(detail::resolveWithExt(s, file, ".dbf"), layout);
}

// Each row of the structure table that is not deleted describes one field, in row order. All four
// columns must exist before a row is read; names, types and widths are checked later by createAt.
void createFromStructure(Session& s, std::string_view file, std::string_view structureFile) {
    auto st = openOrThrow(s, structureFile, OpenMode{true, true});
    const std::string sname = st->path().filename().string();
    for (const char* need : {"FIELD_NAME", "FIELD_TYPE", "FIELD_LEN", "FIELD_DEC"})
        if (st->fieldIndex(need) < 0) throw DbError(sname, std::string("not a structure table: no field ") + need);
    std::vector<FieldDef> layout;
    for (st->goTop(); !st->eof(); st->skip()) {
        if (st->deleted()) continue;
        FieldDef d;
        d.name = rtrimmed(ltrimmed(st->str("FIELD_NAME")));
        std::string type = st->trim("FIELD_TYPE");
        // Only the first letter of the type counts, and a blank type means character.
        d.type = type.empty() ? 'C' : type[0];
        d.len = static_cast<int>(st->num("FIELD_LEN").toInt());
        d.dec = static_cast<int>(st->num("FIELD_DEC").toInt());
        if ((d.type == 'C' || d.type == 'c') && d.dec > 0) {
            // Undoes the split that headerBytes makes: width 44 with 1 decimal becomes 44 + 256 =
            // 300.
            d.len += d.dec * 256;  // wide character field written the xBase way
            d.dec = 0;
        }
        layout.push_back(d);
    }
    // The layout holds its own copies by now, so the structure table is released before the new
    // table is written.
    st.reset();
    createTable(s, file, layout);
}

// Writes the rows that createFromStructure reads. FIELD_LEN has five digits, enough for 65535, so
// wide character fields are stored whole, with no split into decimals.
void writeStructureTable(Session& s, std::string_view file, const std::vector<FieldDef>& layout) {
    fs::path p = detail::resolveWithExt(s, file, ".dbf");
    createAt(p, {{"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 5, 0}, {"FIELD_DEC", 'N', 3, 0}});
    auto t = openOrThrow(s, p.string(), OpenMode{false, false});
    for (const auto& d : layout) {
        t->append();
        t->put("FIELD_NAME", std::string_view(d.name));
        // The view needs the explicit length 1: a single char has no terminator after it.
        t->put("FIELD_TYPE", std::string_view(&d.type, 1));
        t->put("FIELD_LEN", static_cast<int64_t>(d.len));
        t->put("FIELD_DEC", static_cast<int64_t>(d.dec));
    }
    t->close();
}

std::vector<FieldDef> readLayout(Session& s, std::string_view file) {
    auto t = openOrThrow(s, file, OpenMode{true, true});
    return t->fields();
}

// ---------------------------------------------------------------- copies between tables

CopyReport appendFrom(Table& dest, std::string_view source) {
    Table::Impl& dm = dest.impl();
    Session& s = *dm.session;
    auto src = openOrThrow(s, source, OpenMode{true, true});
    CopyReport rep;
    const auto& sf = src->fields();
    const auto& df = dest.fields();
    // Gives the destination index for each source field, matched by name, or -1 when there is
    // none. Field order may therefore differ, and a dropped field is reported once, not per row.
    std::vector<int> map(sf.size(), -1);
    for (size_t i = 0; i < sf.size(); ++i) {
        map[i] = dest.fieldIndex(sf[i].name);
        if (map[i] < 0) rep.problems.push_back("field " + sf[i].name + " dropped");
    }
    Table::Impl& sm = src->impl();
    uint32_t n = src->recCount();
    uint32_t row = 0;
    for (uint32_t r = 1; r <= n; ++r) {
        // Goes by record number, so deleted rows are copied too; their mark is set again once the
        // fields are filled.
        src->go(r);
        if (!dest.append()) throw DbError(dm.name, "append refused: the table is locked by another user");
        ++row;
        for (size_t i = 0; i < sf.size(); ++i) {
            int di = map[i];
            if (di < 0) continue;
            const FieldDef& a = sf[i];
            const FieldDef& b = df[static_cast<size_t>(di)];
            std::string rowTag = "row " + std::to_string(row) + ": " + b.name;
            Value v = sm.value(static_cast<int>(i), sm.rec.data());
            if (b.type == 'C' || b.type == 'M') {
                std::string text;
                if (a.type == 'C' || a.type == 'M') text = v.asString();
                else if (a.type == 'D') text = v.asDate().dtos();
                else if (a.type == 'L') text = v.asLogical() ? "T" : "F";
                else text = ltrimmed(src->str(static_cast<int>(i)));
                if (b.type == 'C') {
                    // Trailing blanks do not count as a cut: "ADAMS" padded to 20 fits a C(10)
                    // field unreported, while 12 letters are reported as cut from 12 to 10.
                    std::string kept = rtrimmed(text);
                    if (kept.size() > static_cast<size_t>(b.len))
                        rep.problems.push_back(rowTag + " cut from " + std::to_string(kept.size()) + " to " +
                                               std::to_string(b.len) + " characters");
                }
                dest.put(b.name, std::string_view(text));
                continue;
            }
            if (b.type == 'N' || b.type == 'F' || b.type == 'I') {
                Decimal d;
                // Numbers pass directly and text is parsed; dates and logicals cannot become
                // numbers and are reported. A field with a problem is passed over and the rest of
                // the row still goes in.
                bool ok = true;
                if (v.type() == Value::Type::Numeric) d = v.asNumber();
                else if (v.type() == Value::Type::Character) ok = Decimal::parse(v.asString(), d);
                else ok = false;
                if (!ok) {
                    rep.problems.push_back(rowTag + " left blank: \"" + rtrimmed(src->str(static_cast<int>(i))) + "\" is not a number");
                    continue;
                }
                try {
                    dest.put(b.name, d);
                } catch (const NumericOverflow&) {
                    rep.problems.push_back(rowTag + " left blank: " + d.str() + " does not fit N(" + std::to_string(b.len) + "," +
                                           std::to_string(b.dec) + ")");
                }
                continue;
            }
            if (b.type == 'D') {
                if (v.type() == Value::Type::Date) dest.put(b.name, v.asDate());
                else if (v.type() == Value::Type::Character) {
                    std::string x = rtrimmed(ltrimmed(v.asString()));
                    Date dt = Date::fromDTOS(x);
                    // Only text that is not blank and gives no date is a problem; blank text
                    // passes on as an empty date.
                    if (!x.empty() && dt.empty()) rep.problems.push_back(rowTag + " left blank: \"" + x + "\" is not a date");
                    else dest.put(b.name, dt);
                } else {
                    rep.problems.push_back(rowTag + " left blank: type " + std::string(1, a.type) + " is not a date");
                }
                continue;
            }
            if (b.type == 'L') {
                if (v.type() == Value::Type::Logical) dest.put(b.name, v.asLogical());
                else if (v.type() == Value::Type::Character) dest.put(b.name, std::string_view(v.asString()));
                else rep.problems.push_back(rowTag + " left blank: type " + std::string(1, a.type) + " is not logical");
            }
        }
        if (sm.rec[0] == '*') dest.del();
        ++rep.rows;
    }
    dest.commit();
    return rep;
}

// The keep test ends the copy at the first row it refuses; it does not filter. With rows A, A, B,
// A and a test for A, two rows are copied. Without fromTop the copy starts at the current row, so
// a caller can continue where the last one stopped.
CopyReport copyTo(Table& src, std::string_view file, bool fromTop, const std::function<bool(Table&)>& keep) {
    Table::Impl& sm = src.impl();
    Session& s = *sm.session;
    fs::path p = detail::resolveWithExt(s, file, ".dbf");
    // The new table takes the source's own fields, so that whole records can be handed over
    // unconverted by appendRaw.
    createAt(p, src.fields());
    auto dst = openOrThrow(s, p.string(), OpenMode{false, false});
    Table::Impl& dm = dst->impl();
    CopyReport rep;
    std::vector<int> memos;
    for (size_t i = 0; i < sm.fields.size(); ++i)
        if (sm.fields[i].type == 'M') memos.push_back(static_cast<int>(i));
    if (fromTop) src.goTop();
    while (!src.eof()) {
        if (keep && !keep(src)) break;
        dm.appendRaw(sm.rec.data());
        if (!memos.empty()) {
            for (int f : memos) {
                // A copied record still refers to blocks in the source's memo file. The text is
                // fetched through the source, the copied reference is blanked, and text that is
                // not empty is stored afresh in the new table.
                std::string text = sm.memoText(f, sm.rec.data());
                dm.putRaw(f, "");
                if (!text.empty()) dm.putMemo(f, text);
            }
            dm.flush();
        }
        ++rep.rows;
        src.skip();
    }
    dst->close();
    return rep;
}

// ---------------------------------------------------------------- text files

void copyToSdf(Table& src, std::string_view file) {
    Table::Impl& sm = src.impl();
    fs::path p = detail::resolveWithExt(*sm.session, file, ".txt");
    std::string out;
    for (src.goTop(); !src.eof(); src.skip()) {
        for (size_t i = 0; i < sm.fields.size(); ++i) {
            if (sm.fields[i].type == 'M') continue;
            out += src.str(static_cast<int>(i));
        }
        out += "\r\n";
    }
    writeFileAtomic(p, out);
}

namespace {

// Splits at CR, LF or CR LF and stops at a 0x1A mark. Empty lines are kept, but a line end at the
// very end adds no further line: "A\r\n\nB" gives "A", "" and "B".
std::vector<std::string> textLines(const std::string& data) {
    std::vector<std::string> lines;
    std::string cur;
    bool any = false;
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (c == '\x1A') break;
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            any = false;
            if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            continue;
        }
        cur += c;
        any = true;
    }
    if (any) lines.push_back(cur);
    return lines;
}

}  // namespace

// Cuts each line by the table's field widths, the counterpart of copyToSdf: widths 8 and 24 take
// columns 1-8 and 9-32. Memo fields take no columns. An empty line still appends a row.
uint32_t appendFromSdf(Table& dest, std::string_view file) {
    Table::Impl& dm = dest.impl();
    fs::path p = detail::resolveWithExt(*dm.session, file, ".txt");
    std::vector<std::string> lines = textLines(readFile(p));
    uint32_t n = 0;
    for (const auto& line : lines) {
        if (!dest.append()) throw DbError(dm.name, "append refused: the table is locked by another user");
        size_t pos = 0;
        for (size_t i = 0; i < dm.fields.size(); ++i) {
            const FieldDef& d = dm.fields[i];
            if (d.type == 'M') continue;
            // substr throws when it starts beyond the end, so the fields a short line does not
            // reach get empty text.
            std::string v = pos < line.size() ? line.substr(pos, static_cast<size_t>(d.len)) : std::string();
            pos += static_cast<size_t>(d.len);
            if (!putText(dest, static_cast<int>(i), v))
                throw DbError(p.filename().string(), "line " + std::to_string(n + 1) + ": field " + d.name + " gets \"" + v + "\"");
        }
        ++n;
    }
    dest.commit();
    return n;
}

// Only character fields are quoted, and a quote of 0 turns quoting off. Memos are left out along
// with their separator, which appendFromDelimited relies on when it assigns values.
void copyToDelimited(Table& src, std::string_view file, char delimiter, char quote) {
    Table::Impl& sm = src.impl();
    fs::path p = detail::resolveWithExt(*sm.session, file, ".txt");
    std::string out;
    for (src.goTop(); !src.eof(); src.skip()) {
        bool first = true;
        for (size_t i = 0; i < sm.fields.size(); ++i) {
            const FieldDef& d = sm.fields[i];
            if (d.type == 'M') continue;
            if (!first) out += delimiter;
            first = false;
            std::string v = src.str(static_cast<int>(i));
            if (d.type == 'C') {
                v = rtrimmed(v);
                if (quote) out += quote;
                out += v;
                if (quote) out += quote;
            } else {
                out += rtrimmed(ltrimmed(v));
            }
        }
        out += "\r\n";
    }
    writeFileAtomic(p, out);
}

uint32_t appendFromDelimited(Table& dest, std::string_view file, char delimiter, char quote) {
    Table::Impl& dm = dest.impl();
    fs::path p = detail::resolveWithExt(*dm.session, file, ".txt");
    std::vector<std::string> lines = textLines(readFile(p));
    uint32_t n = 0;
    for (const auto& line : lines) {
        std::vector<std::string> vals;
        std::string cur;
        bool inQuote = false;
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (quote && c == quote) {
                // A quote only switches the state and is dropped, and a delimiter inside quotes is
                // data: "SMITH, J",12 gives the values SMITH, J and 12.
                inQuote = !inQuote;
                continue;
            }
            if (c == delimiter && !inQuote) {
                vals.push_back(cur);
                cur.clear();
                continue;
            }
            cur += c;
        }
        // The last value has no delimiter behind it. An empty line therefore still yields one
        // empty value.
        vals.push_back(cur);
        if (!dest.append()) throw DbError(dm.name, "append refused: the table is locked by another user");
        size_t k = 0;
        // A short line leaves the remaining fields as the append made them, and surplus values are
        // ignored. k moves on only for fields that are not memos.
        for (size_t i = 0; i < dm.fields.size() && k < vals.size(); ++i) {
            const FieldDef& d = dm.fields[i];
            if (d.type == 'M') continue;
            const std::string& v = vals[k++];
            if (!putText(dest, static_cast<int>(i), v))
                throw DbError(p.filename().string(), "line " + std::to_string(n + 1) + ": field " + d.name + " gets \"" + v + "\"");
        }
        ++n;
    }
    dest.commit();
    return n;
}

}  // namespace zq::platform
