/*
 * Turns a report definition into a run over the stored 837 or 835 rows, and separately builds an
 * HTML summary page of the database. The definition text is split into lines, values are looked up
 * in them by key, and those values choose the columns, the sort order and the output. From a
 * stored row the code takes the file path and the claim's position numbers, then goes back to the
 * X12 file through LoadedFiles for the field values. During a report run, work area 1 holds the
 * source rows and area 2 the report table.
 */
#include "x12tm/report.hpp"

#include <algorithm>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "x12in/fields835.hpp"
#include "x12in/fields837.hpp"
#include "x12tm/sets.hpp"
#include "x12tm/tables.hpp"
#include "x12tm/views.hpp"

namespace zq::x12tm {

namespace fs = std::filesystem;
using platform::htmlEscape;
using platform::trimmed;
using platform::upperAscii;

namespace {

// CR and LF both end a line, and the empty piece between them in a CRLF pair is dropped, so the
// line-end style of the file does not matter. Text past 256 characters of a line is lost.
std::vector<std::string> reportLines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty()) out.push_back(line.substr(0, 256));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line.substr(0, 256));
    return out;
}

// The "=" is part of the key, which keeps COLUMN1= from matching a COLUMN10= line. An unknown
// query gives "", which valueIn takes as absent.
std::string keyOf(int query, int number) {
    switch (query) {
    case 1: return "REPORTNAME=";
    case 2: return "DATABASE=";
    case 3: return "SORT=";
    case 4: return "COLUMN" + std::to_string(number) + "=";
    case 5: return "SUBSORT" + std::to_string(number) + "=";
    case 6: return "OUTPUT=";
    case 7: return "OUTPUTFILE=";
    default: return "";
    }
}

// The first line with the key wins even when its value is empty, so a later line with the same key
// is not reached. Blanks before the value stay; callers that compare it trim it first.
std::string valueIn(const std::vector<std::string>& lines, int query, int number) {
    const std::string key = keyOf(query, number);
    if (key.empty()) return "";
    for (const std::string& l : lines) {
        const std::string t = platform::ltrimmed(l);
        if (upperAscii(t.substr(0, key.size())) == key) return platform::rtrimmed(t.substr(key.size()));
    }
    return "";
}

struct Column {
    std::string name;
    int width = 10;
};

// Blank, non-numeric or longer than three digits gives the default 10; other numbers are held to
// 1-254, so "0" gives 1 and "300" gives 254.
int toWidth(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty() || t.size() > 3 || !platform::allDigits(t)) return 10;
    return std::clamp(std::stoi(t), 1, 254);
}

// The claim a row stands for: interchange, set and claim from its key.
KeyNumbers rowNumbers(const platform::Table& t, int table) {
    const std::string p = "QDBXT0" + std::to_string(table);
    // The packed key in field Q is preferred. When it yields no interchange number, the separate
    // fields B, D and E are used, which are stored with 1000 added: "1002" means 2. A blank or
    // non-numeric field gives 0.
    KeyNumbers k = keyNumbers(trimmed(t.str(p + "Q")));
    if (k.interchange > 0) return k;
    auto four = [&](char c) {
        const std::string v = trimmed(t.str(p + c));
        return platform::allDigits(v) && !v.empty() ? std::stoi(v) - 1000 : 0;
    };
    return {four('B'), four('D'), four('E')};
}

}  // namespace

std::string CTL44902C(platform::Session& s, int query, const std::string& reportFile, int number) {
    try {
        return valueIn(reportLines(platform::readFile(platform::resolvePath(reportFile, s.cwd()))), query, number);
    } catch (const platform::Error&) {
        return "";
    }
}

// For "CLAIMID,12", part 0 is "CLAIMID", part 1 is "12" and part 2 is "" because there is no
// second comma to step over.
std::string CTL44902E(const std::string& text, int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) return "";
        start = comma + 1;
    }
    const std::size_t end = text.find(',', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// `ran` stays false when the name is not plain, the file is missing or it cannot be read. Later
// failures leave it true and are told through `problems`, so a caller has to look at both.
ReportRun CTL44902B(platform::Session& s, const std::string& folder, const std::string& name) {
    ReportRun run;
    if (!platform::isPlainName(name)) return run;
    const fs::path file = platform::resolvePath(folder, s.cwd()) / name;
    if (!platform::isFile(file)) return run;
    std::vector<std::string> lines;
    try {
        lines = reportLines(platform::readFile(file));
    } catch (const platform::Error& e) {
        run.problems.push_back(e.what());
        return run;
    }
    run.ran = true;
    const std::string database = upperAscii(trimmed(valueIn(lines, 2, 0)));
    const std::string sort = upperAscii(trimmed(valueIn(lines, 3, 0)));
    std::vector<Column> columns;
    // Columns must be numbered without gaps: with COLUMN1 and COLUMN3 but no COLUMN2, the loop
    // ends at 2 and COLUMN3 is ignored.
    for (int n = 1; n <= 99; ++n) {
        const std::string v = valueIn(lines, 4, n);
        if (trimmed(v).empty()) break;
        columns.push_back({upperAscii(trimmed(CTL44902E(v, 0))), toWidth(CTL44902E(v, 1))});
    }
    const bool html = upperAscii(trimmed(valueIn(lines, 6, 0))) == "HTML";
    const std::string outputFile = trimmed(valueIn(lines, 7, 0));

    // The report table, one character field per column.
    std::vector<platform::FieldDef> layout;
    for (std::size_t i = 0; i < columns.size(); ++i)
        layout.push_back({"QDB00" + std::to_string(i + 1), 'C', columns[i].width, 0});
    // A table needs at least one field, so a report without columns gets a one-character
    // placeholder. Its records are still appended and counted, but carry no values.
    if (layout.empty()) layout.push_back({"QDB001", 'C', 1, 0});
    const fs::path reportTable = s.scratch("report.dbf");
    platform::WorkAreas areas(s);
    try {
        platform::createTable(s, reportTable.string(), layout);
        areas.select(2);
        if (!areas.use(reportTable.string(), "REPORT")) throw platform::Error("report.dbf is in use");
    } catch (const platform::Error& e) {
        run.problems.push_back(std::string("The report table cannot be made: ") + e.what());
        return run;
    }
    // This reference is kept while the selected area changes below, so the report table must stay
    // open until the row loop ends.
    platform::Table& report = areas.current();

    const int kind = database == "837" ? k837 : database == "835" ? k835 : kNone;
    const int table = tableOfKind(kind);
    int order = 0;
    if (table) {
        const std::vector<std::string> labels = CTL44901A(kind);
        // The sort falls back to the last label when none begins with the SORT text. An absent
        // SORT is an empty prefix, which matches the first label and gives order 1.
        order = static_cast<int>(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (upperAscii(labels[i]).rfind(sort, 0) == 0) {
                order = static_cast<int>(i + 1);
                break;
            }
    }
    // A DATABASE value other than 837 or 835 ends here too, through the same message as a table
    // that would not open. The network error flag is cleared so that this handled failure does not
    // linger in the session.
    if (!table || !CTL44900G(areas, table, 1, order)) {
        s.netErr = false;
        s.messages().alert({"Not open in" + s.cwd().string()});
        run.problems.push_back("Not open in" + s.cwd().string());
        return run;
    }
    platform::Table& rows = areas.current();
    LoadedFiles files;
    std::vector<std::vector<std::string>> records;
    for (rows.goTop(); !rows.eof(); rows.skip()) {
        const KeyNumbers k = rowNumbers(rows, table);
        // When the set cannot be found the pointer is null: the columns stay empty, but the row
        // still produces a report record, so `records` keeps step with the rows read.
        LoadedFiles::Set* set =
            files.set(platform::resolvePath(trimmed(rows.str("QDBXT0" + std::to_string(table) + "A")), s.cwd()),
                      k.interchange, k.set);
        std::vector<std::string> values;
        for (const Column& c : columns) {
            std::string v;
            if (set && kind == k835) {
                const x12in::Fields835& f = set->fields835();
                // A column name does not say which level it belongs to, so the levels are tried in
                // turn: transaction, claim, then service lines from 1 until one gives text. A
                // column that exists per line therefore shows the first non-empty line's value.
                v = f.transaction(c.name, k.item);
                if (v.empty()) v = f.claim(k.item, c.name);
                for (int line = 1, n = f.lineCount(k.item); v.empty() && line <= n; ++line) v = f.line(k.item, c.name, line);
            } else if (set && kind == k837) {
                const x12in::Fields837& f = set->fields837();
                v = f.header(c.name);
                if (v.empty()) v = f.claim(k.item, c.name);
            }
            values.push_back(v);
        }
        // The append needs area 2 selected; area 1 is selected again before the loop moves to the
        // next source row.
        areas.select(2);
        if (!report.append()) {
            run.problems.push_back("report.dbf: a record could not be added.");
            break;
        }
        for (std::size_t i = 0; i < values.size(); ++i) report.put("QDB00" + std::to_string(i + 1), values[i]);
        ++run.records;
        // The untruncated values are kept in memory as well, because the HTML below is built from
        // them after the tables are closed.
        records.push_back(values);
        areas.select(1);
    }
    run.fileLoads = files.loads();
    areas.closeAll();

    if (html) {
        if (outputFile.empty()) {
            run.problems.push_back("OUTPUTFILE= names no file; no HTML was written.");
            return run;
        }
        const std::string q = "\"";
        std::string out = "<HTML>\r\n<HEAD>\r\n<TITLE>REPORT</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=" + q + "ffffff" + q + ">\r\n";
        for (const auto& record : records) {
            out += "<TABLE>\r\n";
            for (std::size_t i = 0; i < record.size(); ++i) {
                // The cut comes before the escaping. Escaping can turn one character into several,
                // so cutting afterwards could split an escape sequence and would count the width
                // wrongly.
                std::string v = record[i].substr(0, static_cast<std::size_t>(columns[i].width));
                out += "<TD WIDTH=" + q + "100" + q + " VALIGN=" + q + "TOP" + q + ">\r\n " + htmlEscape(v) + "\r\n</TD>\r\n";
            }
            out += "</TABLE>\r\n";
        }
        out += "</BODY>\r\n</HTML>\r\n";
        const fs::path target = platform::resolvePath(outputFile, s.cwd());
        try {
            platform::writeFileAtomic(target, out);
            // `output` is set after the write has succeeded, so a non-empty path means the page
            // was written.
            run.output = target.string();
        } catch (const platform::Error& e) {
            run.problems.push_back(e.what());
        }
    }
    return run;
}

namespace {

// A missing, busy or unreadable table counts as 0, which lets the page be built on a database that
// lacks it.
long tableRows(platform::Session& s, const char* name) {
    if (!platform::fileExists(std::string(name) + ".dbf", s.cwd())) return 0;
    try {
        auto t = platform::openTable(s, std::string(name) + ".dbf", platform::OpenMode{true, true});
        s.netErr = false;
        return t ? static_cast<long>(t->recCount()) : 0;
    } catch (const platform::Error&) {
        return 0;
    }
}

}  // namespace

std::string CTL44904A(platform::Session& s, const std::string& lineEnd, const std::string& date,
                      const std::string& time) {
    const std::string q = "\"";
    std::string out;
    auto line = [&](const std::string& text) { out += text + lineEnd; };
    line("<HTML>");
    line("<HEAD>");
    line("<TITLE>Database Document</TITLE>");
    line("</HEAD>");
    line("<BODY BGCOLOR=" + q + "ffffff" + q + ">");
    line("Generated :" + date + "  " + time + "<BR>");
    line("<STRONG><BIG>Database Document</BIG></STRONG><BR>");
    line("<HR>");
    line("<CENTER>");
    line("<A NAME=" + q + "0000" + q + "><H2><I><B>Database Sumary</B><BR> [Table of Contents]</I></H2></A>");
    // The counts are the institutions and the providers of the database.
    line("<A HREF=" + q + "#0001" + q + ">Institution Records = " + std::to_string(tableRows(s, "qdb260")) + "</A><BR>");
    line("<A HREF=" + q + "#0002" + q + ">Provider Records = " + std::to_string(tableRows(s, "qdb010")) + "</A><BR>");
    platform::WorkAreas areas(s);
    // If the 837 table does not open, the claim list is left out and the rest of the page is still
    // produced.
    if (CTL44900G(areas, 3, 1, 9)) {
        platform::Table& t = areas.current();
        // One cache serves the whole loop, so rows that point into the same X12 file can share its
        // loaded form.
        LoadedFiles files;
        for (t.goTop(); !t.eof(); t.skip()) {
            const std::string path = trimmed(t.str("QDBXT03A"));
            const KeyNumbers k = rowNumbers(t, 3);
            std::string amount;
            // The scan writes one row per service line, so a claim with three lines is listed
            // three times here, with the same claim amount. The amount stays blank when the set
            // cannot be loaded.
            if (LoadedFiles::Set* set = files.set(platform::resolvePath(path, s.cwd()), k.interchange, k.set)) {
                amount = x12in::money837(set->fields837().claim(k.item, "CLAIMAMT"));
            }
            line(htmlEscape(trimmed(t.str("QDBXT03K"))) + htmlEscape(path) + htmlEscape(amount) + "<BR>");
        }
    }
    s.netErr = false;
    areas.closeAll();
    line("<BR><BR></CENTER>");
    line("<HR>");
    line("<A NAME=" + q + "0001" + q + "></A><A HREF=" + q + "#0000" + q + "> [Table of Contents]</A>");
    line("<B>Institution Records</B><BR>");
    line("<HR>");
    line("<A HREF=" + q + "?logout" + q + ">[Logout]</A>");
    line("Generatedd : " + date + "  " + time);
    line("</BODY>");
    line("</HTML>");
    return out;
}

}  // namespace zq::x12tm
