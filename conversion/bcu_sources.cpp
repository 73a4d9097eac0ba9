/*
 * Turns four kinds of source into numbered records of text values. Delimited and XML files are
 * loaded into ImportedRecords, which packs the values into one string and finds them again through
 * offset lists; a DBF table is read row by row, and an ODBC table is fetched whole when opened.
 * Callers read each through the same calls, with records and fields counted from 1 and slot 0 of a
 * record's values left empty. Loading must finish before records are viewed, since the views point
 * into the shared string. File and parse errors go to the log or an error text.
 */
#include "conversion/bcu_sources.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <pugixml.hpp>

#include "conversion/odbc.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "shell/dates.hpp"

namespace zq::conversion {

namespace {

// The widest character column a table gets. addField cuts longer values to it and writeTable caps
// its columns at it, so the two must agree.
constexpr size_t kMaxWidth = 254;

// Pads the number to six digits: field 7 becomes F_000007. At eight characters the name fits the
// ten a DBF field name may have.
std::string fieldNameOf(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "F_%06d", i);
    return b;
}

// Reads a whole file; on failure reports the open diagnostics and returns false.
// UTF-8 text whose characters all lie below 256 as single bytes; any other
// text (already single-byte, or with characters beyond) is kept as it is.
std::string singleByte(std::string_view s) {
    // Works byte by byte and gives up on the first byte that does not fit, so a value is converted
    // completely or not at all.
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += s[i];
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < s.size() &&
                   (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            // The lead byte supplies the top two bits and the next byte the lower six: C3 A9 gives
            // 3 * 64 + 0x29 = 0xE9. Lead bytes C2 and C3 cover exactly the characters 0x80 to
            // 0xFF.
            out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F));
            ++i;
        } else {
            // Returns the input, not out, which may already hold converted characters.
            return std::string(s);
        }
    }
    return out;
}

// Reads in binary so that line ends and control bytes reach the loaders as they are in the file.
// The output is set only on success.
bool readBytes(const std::filesystem::path& file, const std::string& shown, std::string& out, ConversionLog& log) {
    // Cleared first, so that an error left from an earlier call is not reported for this file.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        const int err = errno ? errno : ENOENT;
        log.alert(fileErrorLines(1, err, shown));
        return false;
    }
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on in, so it yields an empty string and counts as
    // read.
    ss << in.rdbuf();
    if (in.bad()) {
        log.alert(fileErrorLines(5, errno ? errno : EIO, shown));
        return false;
    }
    out = ss.str();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- imported records

std::string ImportedRecords::fieldName(int i) const { return fieldNameOf(i); }

// Opens an empty record. recFirst_ holds the first field index of each record plus a closing
// entry, so a new record starts where the last one ended and the list is one longer than the
// number of records.
void ImportedRecords::beginRecord() {
    recFirst_.push_back(recFirst_.back());
    // Refers to the file begun last, so beginFile has to come before the file's records.
    recFile_.push_back(static_cast<uint16_t>(files_.empty() ? 0 : files_.size() - 1));
}

// Adds a value to the record opened last, so beginRecord must have run. The text goes to the end
// of arena_, and starts_ gets its end, which is also the start of the next value.
void ImportedRecords::addField(std::string_view value) {
    if (value.size() > kMaxWidth) value = value.substr(0, kMaxWidth);
    arena_.append(value);
    starts_.push_back(static_cast<uint32_t>(arena_.size()));
    // Moves the closing entry on by one and takes the distance to the record's start as the field
    // number: a record starting at index 6 whose end goes from 8 to 9 has just received field 3.
    // The widths are kept by that number.
    const size_t number = ++recFirst_.back() - recFirst_[recFirst_.size() - 2];
    if (widths_.size() < number) widths_.resize(number, 0);
    widths_[number - 1] = std::max(widths_[number - 1], value.size());
}

// Copies what view finds into strings of the caller's own, which stay valid when more records are
// added.
int ImportedRecords::read(long n, std::vector<std::string>& values) {
    // the strings of the previous record are emptied, their room kept
    values.resize(static_cast<size_t>(fields_) + 1);
    for (std::string& v : values) v.clear();
    std::vector<std::string_view> views;
    const int have = view(n, views);
    for (size_t i = 1; i < views.size() && i < values.size(); ++i) values[i].assign(views[i]);
    return have;
}

// Gives the record's values without copying. The views point into arena_ and hold only until it
// changes.
int ImportedRecords::view(long n, std::vector<std::string_view>& values) const {
    values.assign(static_cast<size_t>(fields_) + 1, std::string_view());
    // A number out of range gives 0 fields and blank values, not an error.
    if (n < 1 || n > count()) return 0;
    const uint32_t first = recFirst_[static_cast<size_t>(n) - 1];
    const uint32_t last = recFirst_[static_cast<size_t>(n)];
    const int have = static_cast<int>(last - first);
    for (int i = 1; i <= have && i <= fields_; ++i) {
        const uint32_t k = first + static_cast<uint32_t>(i) - 1;
        // Blanks are trimmed here and not on storing, so writeTable still sees the values as
        // loaded.
        values[static_cast<size_t>(i)] =
            platform::trimBlanks(std::string_view(arena_).substr(starts_[k], starts_[k + 1] - starts_[k]));
    }
    // The number of fields stored, which can be below or above fields_. Callers use it to spot
    // short records.
    return have;
}

std::string ImportedRecords::origin(long n) const {
    if (n < 1 || n > count() || files_.empty()) return {};
    return files_[recFile_[static_cast<size_t>(n) - 1]];
}

// Writes the records as a table of character columns, built as a scratch file and then copied to
// the data directory in one step.
void ImportedRecords::writeTable(platform::Session& s, const std::vector<int>& minWidths,
                                 const std::filesystem::path& scratch, const std::filesystem::path& dataDir) const {
    std::vector<platform::FieldDef> layout;
    for (int i = 1; i <= fields_; ++i) {
        // The width is the longest value or the asked minimum, whichever is greater, within 1 to
        // 254: a longest value of 12 with a minimum of 20 gives 20, a minimum of 300 gives 254.
        size_t w = std::max<size_t>(1, widest(i));
        if (static_cast<size_t>(i) < minWidths.size()) w = std::max(w, static_cast<size_t>(std::max(0, minWidths[static_cast<size_t>(i)])));
        layout.push_back({fieldNameOf(i), 'C', static_cast<int>(std::min(w, kMaxWidth)), 0});
    }
    // A table needs a column, so a load without fields still gets one of width 1.
    if (layout.empty()) layout.push_back({fieldNameOf(1), 'C', 1, 0});
    platform::createTable(s, scratch.string(), layout);
    {
        auto t = platform::openTable(s, scratch.string(), platform::OpenMode{false, false});
        const int nf = static_cast<int>(layout.size());
        std::vector<int> at;  // the columns' field numbers, found once
        for (const platform::FieldDef& d : layout) at.push_back(t->fieldIndex(d.name));
        for (long r = 1; r <= count(); ++r) {
            const uint32_t first = recFirst_[static_cast<size_t>(r) - 1];
            const uint32_t last = recFirst_[static_cast<size_t>(r)];
            t->append();
            // Stops at the shorter of the layout and the record: a short record leaves its last
            // columns blank, a long one loses the fields beyond the layout.
            for (int i = 0; i < nf && first + static_cast<uint32_t>(i) < last; ++i) {
                const uint32_t k = first + static_cast<uint32_t>(i);
                // the new row is blank: an empty value leaves it so
                if (starts_[k + 1] == starts_[k]) continue;
                t->putAt(at[static_cast<size_t>(i)],
                         std::string_view(arena_).substr(starts_[k], starts_[k + 1] - starts_[k]));
            }
        }
        t->close();
    }
    // The table was closed above, so the scratch file is complete when it is read. The file in the
    // data directory is replaced only now.
    platform::writeFileAtomic(dataDir / "bcudata.dbf", platform::readFile(scratch));
    std::error_code ec;
    // The error code version does not throw: a scratch file that cannot be removed does not spoil
    // a finished table.
    std::filesystem::remove(scratch, ec);
}

// ---------------------------------------------------------------- delimited

bool loadDelimited(ImportedRecords& into, const std::filesystem::path& file, const std::string& shown,
                   const DelimitedOptions& o, ConversionLog& log) {
    // Reads the whole file, then walks it once. Bytes collect in field until a delimiter, a line
    // end or the end of the file passes it to endField, and store opens a new record whenever the
    // field number is back at 1.
    std::string bytes;
    if (!readBytes(file, shown, bytes, log)) return false;
    into.beginFile(shown);
    into.reserve(bytes.size());

    // A line break ends the record while the record delimiter is itself a
    // line-end byte; with another record delimiter it only ends a field.
    const bool lineMode = o.recordDelimiter == '\r' || o.recordDelimiter == '\n';
    int fieldNo = 1;
    std::string field;
    bool inQuotes = false;
    bool quoted = false;          // the current field began with a quote
    // line mode: the fields of the current line stored so far
    size_t inLine = 0;

    // Takes the part of the value chosen by the field's parse position when record parsing is on.
    // Numbers beyond the list use position 0.
    auto parsed = [&](std::string v, int number) {
        if (!o.recordParse) return v;
        const int pos = static_cast<size_t>(number) < o.parsePositions.size() ? o.parsePositions[static_cast<size_t>(number)] : 0;
        return recordParse(v, o.parseDelimiter, pos);
    };
    auto store = [&](std::string_view v) {
        if (fieldNo == 1) into.beginRecord();
        if (o.recordParse) into.addField(parsed(std::string(v), fieldNo));
        else into.addField(v);
        ++fieldNo;
        // A set field count also ends records: with a count of 3, a line of 6 fields makes two
        // records.
        if (o.recordFieldCount > 0 && fieldNo > o.recordFieldCount) fieldNo = 1;
    };
    // Closes the current field. byDelimiter tells that a delimiter ended it, in which case even an
    // empty field is stored so that the ones after it keep their numbers.
    auto endField = [&](bool byDelimiter) {
        if (lineMode) {
            // A line of one field that is blank holds no record: only a
            // field ended by the line end, with none before it, can be one.
            if (byDelimiter || inLine > 0 || !platform::trimBlanks(field).empty()) store(field);
            // Outside line mode a line break after nothing stores no field, so blank lines between
            // records add none. A quoted empty value is stored all the same.
            ++inLine;
        } else if (!field.empty() || byDelimiter || quoted) {
            store(field);
        }
        field.clear();
        quoted = false;
    };
    // The next field opens a new record, however many fields this line had.
    auto endLine = [&] {
        inLine = 0;
        fieldNo = 1;
    };

    // The bytes that end a run of plain bytes: control bytes, the field
    // delimiter and (outside line mode) the record delimiter; inside quotes
    // control bytes other than the field delimiter, and the quote.
    std::array<bool, 256> stopPlain{}, stopQuoted{};
    for (int b = 0; b < 32; ++b) stopPlain[static_cast<size_t>(b)] = stopQuoted[static_cast<size_t>(b)] = true;
    stopPlain[static_cast<unsigned char>(o.fieldDelimiter)] = true;
    if (!lineMode) stopPlain[static_cast<unsigned char>(o.recordDelimiter)] = true;
    // A control byte that serves as field delimiter, such as a tab, is ordinary text inside
    // quotes. The next statement comes after this one so that quotes and line ends stop the run in
    // any case.
    if (static_cast<unsigned char>(o.fieldDelimiter) < 32) stopQuoted[static_cast<unsigned char>(o.fieldDelimiter)] = false;
    stopQuoted['"'] = stopQuoted['\r'] = stopQuoted['\n'] = true;

    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const char c = static_cast<char>(b);
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote stands for one quote character: "a""b" gives a"b. A single one
                // ends the quoted part, and bytes after it up to the delimiter still join the
                // field.
                if (i + 1 < n && bytes[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else if (c == '\r' || c == '\n') {
                // A line break inside quotes becomes one blank, CR LF included, so the value stays
                // on one line and the record goes on.
                field += ' ';
                if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
            } else if (b < 32 && c != o.fieldDelimiter) {
                log.alert(controlCharLines(b, i, shown));
            } else {
                // the quoted bytes up to the next quote or control byte at once
                size_t j = i + 1;
                while (j < n && !stopQuoted[static_cast<unsigned char>(bytes[j])]) ++j;
                field.append(bytes, i, j - i);
                // The loop adds one, so i must rest on the last byte taken. The run holds at least
                // the current byte, which keeps the loop moving.
                i = j - 1;
            }
            continue;
        }
        // A quote opens a quoted field only as its first byte; in 5"x7 it is kept as text.
        if (c == '"' && field.empty() && !quoted) {
            inQuotes = quoted = true;
            continue;
        }
        if (c == o.fieldDelimiter) {
            endField(true);
            continue;
        }
        // The record delimiter ends the field and the record. One line feed or byte 26 right after
        // it is passed over, so files that also break the line after each record gain no empty
        // field.
        if (!lineMode && c == o.recordDelimiter) {
            endField(true);
            fieldNo = 1;
            if (i + 1 < n && (bytes[i + 1] == '\n' || bytes[i + 1] == 26)) ++i;
            continue;
        }
        if (c == '\r' || c == '\n' || b == 26) {
            if (lineMode) {
                // The last field of a line has no delimiter of its own, so the line end closes it.
                // CR LF counts as one line end.
                endField(false);
                endLine();
                if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
            } else {
                // Here the line break ends a field only. fieldNo is left alone, so the record goes
                // on in the next line until its delimiter or the field count ends it.
                endField(false);
                if (i + 1 < n && (bytes[i + 1] == '\n' || bytes[i + 1] == 26)) ++i;
            }
            continue;
        }
        if (b < 32) {
            // Other control bytes are reported with their position and left out of the field.
            log.alert(controlCharLines(b, i, shown));
            continue;
        }
        // the plain bytes up to the next delimiter or control byte at once (a
        // quote inside a field is plain)
        size_t j = i + 1;
        while (j < n && !stopPlain[static_cast<unsigned char>(bytes[j])]) ++j;
        field.append(bytes, i, j - i);
        i = j - 1;
    }
    // what is left at the end of the file is a last field
    if (lineMode) {
        if (!field.empty() || quoted || inLine > 0) {
            endField(false);
            endLine();
        }
    } else if (!field.empty() || quoted) {
        endField(false);
    }
    return true;
}

// ---------------------------------------------------------------- XML

bool loadXml(ImportedRecords& into, const std::filesystem::path& file, const std::string& shown,
             const std::vector<BcuField>& fields, int fieldCount, ConversionLog& log) {
    // Takes each outermost CLAIM element as one record and fills it from the elements whose tag a
    // definition names as its parse position.
    std::string raw;
    if (!readBytes(file, shown, raw, log)) return false;
    into.beginFile(shown);
    std::string bytes;
    bytes.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto b = static_cast<unsigned char>(raw[i]);
        // Control bytes other than line ends are reported and dropped before parsing, tabs among
        // them. Byte 26 is dropped without a report.
        if (b < 32 && b != 13 && b != 10 && b != 26) {
            log.alert(controlCharLines(b, i, shown));
            continue;
        }
        if (b == 26) continue;
        bytes += raw[i];
    }
    pugi::xml_document doc;
    // Bytes pass through the parser unchanged; values that are UTF-8 (the
    // XML default, and what character references give) become the
    // single-byte text the tables hold.
    pugi::xml_parse_result res = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) {
        log.problem("BCU XML Source File : " + shown + " cannot be read: " + res.description() + " at offset " +
                    std::to_string(res.offset) + ".");
        return false;
    }
    // Definitions by element tag (upper case).
    std::multimap<std::string, int> byTag;
    // Tags are compared in upper case. One tag may feed several field numbers, hence the multimap;
    // definitions without a tag take nothing from the file.
    for (int i = 0; i < fieldCount; ++i)
        if (!fields[static_cast<size_t>(i)].parsePosition.empty() && fields[static_cast<size_t>(i)].sequence > 0)
            byTag.emplace(upperAscii(fields[static_cast<size_t>(i)].parsePosition), fields[static_cast<size_t>(i)].sequence);
    int highest = 0;
    for (int i = 0; i < fieldCount; ++i) highest = std::max(highest, fields[static_cast<size_t>(i)].sequence);

    // Collects the claims first, so that the values are read in a second pass with one record for
    // each claim.
    struct Walker : pugi::xml_tree_walker {
        std::vector<pugi::xml_node> claims;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element && upperAscii(node.name()) == "CLAIM") {
                // a CLAIM inside a CLAIM belongs to the outer one
                for (pugi::xml_node p = node.parent(); p; p = p.parent())
                    if (p.type() == pugi::node_element && upperAscii(p.name()) == "CLAIM") return true;
                claims.push_back(node);
            }
            return true;
        }
    } walker;
    doc.traverse(walker);
    for (pugi::xml_node claim : walker.claims) {
        // Starts out blank for each claim, so a tag that is absent gives an empty value and not
        // that of the claim before.
        std::vector<std::string> values(static_cast<size_t>(highest) + 1);
        struct Inner : pugi::xml_tree_walker {
            const std::multimap<std::string, int>* byTag;
            std::vector<std::string>* values;
            // Visits everything below the claim at any depth. If a tag occurs twice in a claim,
            // the later element overwrites the earlier one, even with an empty text.
            bool for_each(pugi::xml_node& node) override {
                if (node.type() != pugi::node_element) return true;
                auto range = byTag->equal_range(upperAscii(node.name()));
                for (auto it = range.first; it != range.second; ++it)
                    (*values)[static_cast<size_t>(it->second)] = singleByte(node.text().get());
                return true;
            }
        } inner;
        inner.byTag = &byTag;
        inner.values = &values;
        claim.traverse(inner);
        into.beginRecord();
        // Adds a field for each number up to the highest, blank or not, so positions match the
        // sequences and no XML record is short.
        for (int i = 1; i <= highest; ++i) into.addField(values[static_cast<size_t>(i)]);
    }
    return true;
}

// ---------------------------------------------------------------- DBF

namespace {

// Reads a DBF table row by row as text and owns the open table. Fields count from 1 for callers
// and from 0 in the table, hence the i - 1 throughout.
class DbfSource : public BcuSource {
public:
    DbfSource(platform::Session& s, std::unique_ptr<platform::Table> t, std::string shown)
        : s_(s), t_(std::move(t)), shown_(std::move(shown)) {}
    int fieldCount() const override { return static_cast<int>(t_->fields().size()); }
    std::string fieldName(int i) const override { return t_->fields()[static_cast<size_t>(i) - 1].name; }
    long count() const override { return static_cast<long>(t_->recCount()); }
    int read(long n, std::vector<std::string>& values) override {
        const int nf = fieldCount();
        values.assign(static_cast<size_t>(nf) + 1, std::string());
        t_->go(static_cast<uint32_t>(n));
        // Past the end gives 0 fields. A deleted row gives -1, which the caller can tell from a
        // row that is merely short.
        if (t_->eof()) return 0;
        if (t_->deleted()) return -1;
        for (int i = 1; i <= nf; ++i) {
            const platform::FieldDef& f = t_->fields()[static_cast<size_t>(i) - 1];
            std::string& v = values[static_cast<size_t>(i)];
            switch (f.type) {
                case 'C': v = trimmed(t_->str(i - 1)); break;
                case 'D': {
                    platform::Date d = t_->date(f.name);
                    // An empty date becomes empty text instead of going through dateText.
                    v = d.empty() ? std::string() : shell::dateText(s_, d);
                    break;
                }
                case 'N':
                case 'F': v = trimmed(t_->str(i - 1)); break;
                // Other field types put this text in the value and leave the rest of the row
                // usable.
                default: v = "Data Type Error"; break;
            }
        }
        return nf;
    }
    std::string origin(long) const override { return shown_; }

private:
    platform::Session& s_;
    std::unique_ptr<platform::Table> t_;
    std::string shown_;
};

// Serves rows that were all fetched beforehand, so reading needs no connection and a row number
// can be read in any order.
class OdbcSource : public BcuSource {
public:
    OdbcSource(platform::Session& s, std::vector<odbc::Column> cols, std::vector<std::vector<std::string>> rows,
               std::string shown)
        : s_(s), cols_(std::move(cols)), rows_(std::move(rows)), shown_(std::move(shown)) {}
    int fieldCount() const override { return static_cast<int>(cols_.size()); }
    std::string fieldName(int i) const override { return cols_[static_cast<size_t>(i) - 1].name; }
    long count() const override { return static_cast<long>(rows_.size()); }
    int read(long n, std::vector<std::string>& values) override {
        const int nf = fieldCount();
        values.assign(static_cast<size_t>(nf) + 1, std::string());
        if (n < 1 || n > count()) return 0;
        const auto& row = rows_[static_cast<size_t>(n) - 1];
        for (int i = 1; i <= nf; ++i) {
            const std::string& raw = row[static_cast<size_t>(i) - 1];
            std::string& v = values[static_cast<size_t>(i)];
            switch (cols_[static_cast<size_t>(i) - 1].kind) {
                case odbc::Column::Kind::Text: v = trimmed(raw); break;
                // Blanks are removed everywhere, not only at the ends: "- 12" becomes "-12".
                case odbc::Column::Kind::Number:
                    for (char c : raw)
                        if (c != ' ') v += c;
                    break;
                case odbc::Column::Kind::Date: {
                    // "CCYY-MM-DD[ hh:mm:ss]" from the driver
                    const std::string t = trimmed(raw);
                    platform::Date d;
                    // The dashes at positions 4 and 7 decide whether the text is taken as a date:
                    // "2024-03-15 10:00:00" gives year 2024, month 3, day 15, and the time is
                    // dropped.
                    if (t.size() >= 10 && t[4] == '-' && t[7] == '-')
                        d = platform::Date::fromYMD(std::atoi(t.substr(0, 4).c_str()), std::atoi(t.substr(5, 2).c_str()),
                                                    std::atoi(t.substr(8, 2).c_str()));
                    // Text that gives no date is passed on trimmed, as the driver delivered it.
                    v = d.empty() ? t : shell::dateText(s_, d);
                    break;
                }
                case odbc::Column::Kind::Other: v = "Data Type Error"; break;
            }
        }
        return nf;
    }
    std::string origin(long) const override { return shown_; }

private:
    platform::Session& s_;
    std::vector<odbc::Column> cols_;
    std::vector<std::vector<std::string>> rows_;
    std::string shown_;
};

}  // namespace

// Returns null with the reason in error, both when the table comes back empty-handed and when
// opening throws a platform error, so the caller has one case to handle.
std::unique_ptr<BcuSource> openDbfSource(platform::Session& s, const std::filesystem::path& file, std::string& error) {
    try {
        auto t = platform::openTable(s, file.string(), platform::OpenMode{true, true});
        if (!t) {
            error = "the file is held exclusively by another user";
            return nullptr;
        }
        return std::make_unique<DbfSource>(s, std::move(t), file.filename().string());
    } catch (const platform::Error& e) {
        error = e.what();
        return nullptr;
    }
}

// Fetches the complete table while the connection is open. The connection ends with this function;
// the source keeps only the columns and rows moved into it.
std::unique_ptr<BcuSource> openOdbcSource(platform::Session& s, const std::string& dsn, const std::string& table,
                                          std::string& error) {
    odbc::Connection c;
    if (!c.open(dsn)) {
        error = c.error();
        return nullptr;
    }
    std::vector<odbc::Column> cols;
    std::vector<std::vector<std::string>> rows;
    if (!c.readTable(table, cols, rows)) {
        error = c.error();
        return nullptr;
    }
    return std::make_unique<OdbcSource>(s, std::move(cols), std::move(rows), dsn + " " + table);
}

}  // namespace zq::conversion
