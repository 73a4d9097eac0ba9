// The code databases' imports and exports over a fresh data directory.
#include <gtest/gtest.h>

#include <map>

#include "codes/maint/codesets.hpp"
#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"

namespace zq::codes {
namespace {

namespace fs = std::filesystem;
using database::testing::DataDir;
using database::testing::putRow;

// Runs the imports and exports of the code sets against a fresh data directory and compares the
// table contents as Row values. The fixture puts rows in with add, reads the live ones back with
// rows and empties a table with clear, so the functions under test are checked by a separate path.
// Exchange files are either written by hand, to pin down parsing and error messages, or produced
// by exportCodes and checked byte by byte, by outside programs or by importing them again. The
// last test holds a row lock in a second process while an import runs.
struct Row {
    std::string code, description, fee, units;
    bool operator==(const Row&) const = default;
};
// GoogleTest uses this operator to print rows when a comparison fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.code << "|" << r.description << "|" << r.fee << "|" << r.units;
}

struct CodeSets : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", "")); }

    // Stores a row directly, without going through an import. Fee and units are ignored unless the
    // member is a procedure set, whose rows also get fixed letters in QDB09D and QDB09E.
    void add(const CodeSet& m, const std::string& code, const std::string& desc, const std::string& fee = "0",
             const std::string& units = "1") {
        std::vector<std::pair<std::string, std::string>> f = {{std::string(m.codeField), code},
                                                              {std::string(m.descField), desc}};
        if (m.procedure) f.insert(f.end(), {{"QDB09C", fee}, {"QDB09F", units}, {"QDB09D", "C"}, {"QDB09E", "B"}});
        putRow(d.s(), m.table, f);
    }

    // The live rows in code order.
    std::vector<Row> rows(const CodeSet& m) {
        std::vector<Row> out;
        platform::WorkAreas areas(d.s());
        areas.select(1);
        EXPECT_TRUE(database::openTable(areas, database::table(m.table), 1));
        platform::Table& t = areas.current();
        for (t.goTop(); !t.eof(); t.skip()) {
            // clear only marks rows as deleted, so they can still turn up in this walk and must be
            // passed over.
            if (t.deleted()) continue;
            // Fee and units stay empty for sets that have none, which is why expected diagnosis
            // rows end in two empty strings.
            Row r{t.trim(m.codeField), t.trim(m.descField), "", ""};
            if (m.procedure) r.fee = t.num("QDB09C").str(), r.units = t.num("QDB09F").str();
            out.push_back(r);
        }
        return out;
    }

    // Marks the rows deleted, each under its own lock, and commits once at the end. A row whose
    // lock is refused stays live.
    void clear(const CodeSet& m) {
        platform::WorkAreas areas(d.s());
        areas.select(1);
        ASSERT_TRUE(database::openTable(areas, database::table(m.table), 1));
        platform::Table& t = areas.current();
        for (t.goTop(); !t.eof(); t.skip())
            if (t.rlock()) t.del();
        t.commit();
    }

    // Starts from the member's defaults for the format and overrides only the file and the range;
    // an empty bound sets no limit. Tests that need other options, such as column positions, call
    // importCodes themselves.
    ImportResult import(const CodeSet& m, Exchange type, const std::string& file, std::string start = {},
                        std::string end = {}) {
        ImportOptions o = importDefaults(m, type, d.dir.path().string());
        o.file = file;
        o.start = start;
        o.end = end;
        return importCodes(d.s(), m, o);
    }

    // Writing the same name again replaces the file, so a path returned earlier stays valid and
    // then leads to the new contents.
    std::string write(const std::string& name, const std::string& bytes) {
        platform::writeFileAtomic(d.file(name), bytes);
        return d.file(name).string();
    }

    DataDir d;
};

// Every member survives an export and an import in every format, with the
// characters the XML format must escape and a code with a leading zero.
TEST_F(CodeSets, ExportImportRoundTripPerMemberAndFormat) {
    for (const CodeSet& m : codeSets()) {
        for (Exchange type : {Exchange::Blocked, Exchange::Delimited, Exchange::Xml, Exchange::Dbf}) {
            SCOPED_TRACE(std::string(m.kind) + " " + std::string(exchangeWords(type)));
            // The table still holds the rows of the previous format, which would otherwise mix
            // with this round's.
            clear(m);
            // The leading zero would be lost if a code were ever handled as a number. This code
            // also sorts before the second one, so before[0] below is the row with the special
            // characters.
            const std::string first = m.codeWidth == 2 ? "01" : "0450";
            add(m, first, "R&D <BENCH> CAF\xC9 \x80 TEST", "12.50", "3");
            add(m, m.codeWidth == 2 ? "A7" : "99213", "OFFICE VISIT", "1234.00", "1");
            // The expectation is read from the table, not typed in, so code order and number
            // formatting match what rows returns after the import.
            std::vector<Row> before = rows(m);
            // The diagnosis set's XML export spells "&" as "and", so "R&D" comes back as "RandD";
            // the other sets escape it and get it back unchanged.
            if (type == Exchange::Xml && m.id == 'D') before[0].description = "RandD <BENCH> CAF\xC9 \x80 TEST";

            ExportOptions eo;
            eo.type = type;
            eo.file = d.file(std::string(m.stem) + "." + std::string(exchangeExtension(type))).string();
            ExportResult er = exportCodes(d.s(), m, eo);
            ASSERT_TRUE(er.written) << er.fatal;
            if (type == Exchange::Delimited) {
                // "&" is the record delimiter: it cannot travel, and the export says so
                EXPECT_EQ(er.problems, (std::vector<std::string>{
                                           std::string(m.stem) + ".seq: code " + first +
                                           ": a delimiter in the description was written as a blank"}));
                // Index 1 is the "&" of "R&D", which comes back as "R D".
                before[0].description[1] = ' ';
            } else {
                EXPECT_TRUE(er.problems.empty());
            }
            EXPECT_EQ(er.rows, 2u);
            // Emptied again so that the import has to add both rows; were they still live, they
            // would be counted as replaced.
            clear(m);
            ImportOptions io = importDefaults(m, type, d.dir.path().string());
            io.file = eo.file;
            // Letter A leaves codes as they are. With D, for example, "0450" would come back as
            // "045.0" and the comparison would fail.
            io.modification = 'A';
            // Positions count from 1. A code of 5 and a description of 48 characters fill 1 to 53,
            // so the fee starts at 54; it is 9 wide, which puts the units at 63.
            if (type == Exchange::Blocked && m.procedure) io.feePos = 54, io.unitsPos = 63;
            ImportResult ir = importCodes(d.s(), m, io);
            EXPECT_TRUE(ir.clean()) << (ir.problems.empty() ? ir.fatal : ir.problems[0]);
            EXPECT_EQ(ir.added, 2u);
            std::vector<Row> after = rows(m);
            if (type == Exchange::Blocked) {
                // the blocked format upper-cases nothing here; its width is the field's
                for (Row& r : before) r.description = platform::upperAscii(r.description);
            }
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(CodeSets, RangeFilterAndCodeModification) {
    struct Range {
        const char *code, *start, *end;
        bool in;
    };
    // Both bounds are inclusive: 250 and 260 lie within 250-260. Trailing blanks in a bound do not
    // count, so "300  " still admits 300.1.
    for (const Range& r : std::initializer_list<Range>{
             {"250.00", "", "", true}, {"300", "300", "", true}, {"299.9", "300", "", false},
             {"300.1", "300  ", "", true}, {"401.9", "", "401.9", true}, {"402", "", "401.9", false},
             {"250", "250", "260", true}, {"260", "250", "260", true}, {"261", "250", "260", false}}) {
        EXPECT_EQ(inRange(r.code, r.start, r.end), r.in) << r.code << " " << r.start << "-" << r.end;
    }
    struct Mod {
        const char* code;
        char letter;
        const char* out;
    };
    // The letter sets where the point goes: B after the first character, C after the second, D
    // after the third, E after the fourth, A nowhere. A code that ends at that position gets no
    // point, so "401" with D and "1234" with E stay as they are.
    for (const Mod& m : std::initializer_list<Mod>{{"25000", 'D', "250.00"}, {"4019", 'D', "401.9"},
                                                   {"401", 'D', "401"}, {"V7231", 'B', "V.7231"},
                                                   {"25000", 'A', "25000"}, {"12345", 'E', "1234.5"},
                                                   {"1234", 'E', "1234"}, {"E8889", 'C', "E8.889"}}) {
        EXPECT_EQ(modifyCode(m.code, m.letter), m.out) << m.code << " " << m.letter;
    }
}

TEST_F(CodeSets, ImportsReplaceExistingCodesInsteadOfDoublingThem) {
    const CodeSet& dia = codeSet('D');
    // In the delimited format "*" separates the fields and "&" ends a record. The second record
    // carries an extra field on purpose.
    const std::string seq = write("dia.seq", "250.00*DIABETES&401.9*HYPERTENSION*ESSENTIAL&");
    ImportResult r1 = import(dia, Exchange::Delimited, seq);
    EXPECT_EQ(r1.added, 2u);
    write("dia.seq", "250.00*DIABETES MELLITUS&401.9*HYPERTENSION&");
    ImportResult r2 = import(dia, Exchange::Delimited, seq);
    EXPECT_EQ(r2.added, 0u);
    // Codes already on file are counted as replaced, not added, and the new description takes the
    // place of the old one entirely: ESSENTIAL is gone from 401.9.
    EXPECT_EQ(r2.replaced, 2u);
    EXPECT_EQ(rows(dia), (std::vector<Row>{{"250.00", "DIABETES MELLITUS", "", ""}, {"401.9", "HYPERTENSION", "", ""}}));

    // A later delimiter's text joins the description; a start bound drops lower codes.
    clear(dia);
    write("dia.seq", "250.00*DIABETES&300*ANXIETY*STATE&310.1*PERSONALITY&");
    ImportResult r3 = import(dia, Exchange::Delimited, seq, "300");
    EXPECT_EQ(r3.outOfRange, 1u);
    // The extra field is joined without a blank, giving ANXIETYSTATE. Code 250.00 lies below the
    // start bound and is counted, not reported as a problem.
    EXPECT_EQ(rows(dia), (std::vector<Row>{{"300", "ANXIETYSTATE", "", ""}, {"310.1", "PERSONALITY", "", ""}}));

    // Blocked: code length 5, description from 8, decimal after the third position.
    clear(dia);
    // The codes are padded so that both descriptions start at position 8: "25000" with two blanks,
    // "4019" with three. The empty line between them must be skipped without being reported.
    const std::string txt = write("dia.txt", "25000  diabetes\r\n\r\n4019   hypertension\r\n");
    ImportOptions o = importDefaults(dia, Exchange::Blocked, d.dir.path().string());
    o.file = txt;
    o.codeLen = 5;
    o.descPos = 8;
    ImportResult r4 = importCodes(d.s(), dia, o);
    EXPECT_TRUE(r4.clean());
    EXPECT_EQ(rows(dia), (std::vector<Row>{{"250.00", "DIABETES", "", ""}, {"401.9", "HYPERTENSION", "", ""}}));

    // A procedure code that exists keeps its fee and letters.
    const CodeSet& proc = codeSet('P');
    add(proc, "99213", "OLD TEXT", "55.00", "2");
    // The line holds only a code and a description, so it has no fee or units to offer and the
    // stored 55.00 and 2 must survive the replacement.
    write("proc.txt", "99213NEW TEXT\r\n");
    ImportResult r5 = import(proc, Exchange::Blocked, d.file("proc.txt").string());
    EXPECT_EQ(r5.replaced, 1u);
    EXPECT_EQ(rows(proc), (std::vector<Row>{{"99213", "NEW TEXT", "55.00", "2"}}));
}

TEST_F(CodeSets, BlockedExportRemovesOnlyDecimalPoints) {
    add(codeSet('D'), "250.00", "DIABETES");
    add(codeSet('D'), "V72.31", "EXAM");
    add(codeSet('P'), "99213", "OFFICE VISIT", "55.5", "2");
    ExportOptions o;
    // Applies to the codes only: the procedure line below still shows its fee as 55.50.
    o.removeDecimalPoint = true;
    o.file = d.file("dia.txt").string();
    ASSERT_TRUE(exportCodes(d.s(), codeSet('D'), o).clean());
    // The code is padded back to its 6 characters after the point is taken out, "250.00" becoming
    // "25000 ", so descriptions still start at position 7.
    EXPECT_EQ(platform::readFile(d.file("dia.txt")),
              "25000 " + platform::padded("DIABETES", 48) + "\r\nV7231 " + platform::padded("EXAM", 48) + "\r\n");
    o.file = d.file("proc.txt").string();
    ASSERT_TRUE(exportCodes(d.s(), codeSet('P'), o).clean());
    // The fee is written with two decimals, right-aligned in 9 characters, and the units
    // right-aligned in 3.
    EXPECT_EQ(platform::readFile(d.file("proc.txt")), "99213" + platform::padded("OFFICE VISIT", 48) + "    55.50  2\r\n");
}

TEST_F(CodeSets, XmlExportsAreEscapedAndWellFormed) {
    add(codeSet('D'), "V70.0", "Tests & Measures <adult>");
    add(codeSet('P'), "99213", "E&M <LEVEL 3> CAF\xC9", "55.5", "2");
    for (char id : {'D', 'P'}) {
        const CodeSet& m = codeSet(id);
        ExportOptions o;
        o.type = Exchange::Xml;
        o.file = d.file(std::string(m.stem) + ".xml").string();
        ASSERT_TRUE(exportCodes(d.s(), m, o).clean());
        // xmllint with --noout only parses the file and exits with 0 when it is well-formed. The
        // started flag is checked too, so the test needs the program installed at this path.
        platform::RunResult lint = platform::runProgram("/usr/bin/xmllint", {"--noout", o.file}, d.dir.path(), true);
        EXPECT_TRUE(lint.started && lint.exitCode == 0) << "xmllint refused " << o.file;
    }
    const std::string dia = platform::readFile(d.file("dia.xml"));
    // Compared whole, because the column padding and the CR LF line ends are part of the format.
    // The code element is 27 characters long and is filled to 30.
    EXPECT_EQ(dia, "<?xml version=\"1.0\"?>\r\n<TRANSACTION>\r\n" +
                       platform::padTo("<CODESET><CODE>V70.0</CODE>", 30) +
                       platform::padTo("<TITLE>Tests and Measures &lt;adult&gt;</TITLE></CODESET>", 73) +
                       "\r\n</TRANSACTION>\r\n");
    const std::string proc = platform::readFile(d.file("proc.xml"));
    // Byte C9 is written as the character reference 201, its decimal value. The header names no
    // encoding, so a parser assumes UTF-8, where that byte followed by "<" would be malformed.
    EXPECT_NE(proc.find("<TITLE>E&amp;M &lt;LEVEL 3&gt; CAF&#201;</TITLE>"), std::string::npos) << proc;
    EXPECT_NE(proc.find(platform::padTo("<AMOUNT>55.50</AMOUNT>", 24) + "<UNITS>2</UNITS></CODESET>"),
              std::string::npos);

    // Older files with a raw "&" still import; tags in any case.
    clear(codeSet('D'));
    write("old.xml", "<transaction><codeset><code>250.00</code><title>R & D</title></codeset></transaction>");
    EXPECT_TRUE(import(codeSet('D'), Exchange::Xml, d.file("old.xml").string()).clean());
    // The import keeps the "&" as read; the change to "and" belongs to the diagnosis export alone.
    EXPECT_EQ(rows(codeSet('D')), (std::vector<Row>{{"250.00", "R & D", "", ""}}));
}

TEST_F(CodeSets, DbfFilesFromAndForThePeer) {
    // python3-dbf writes the exchange table; a foreign layout is refused by name.
    const std::string made = database::testing::python(
        "import dbf\n"
        "t = dbf.Table('" + d.file("dia.dbf").string() + "', 'CODE C(6); TITLE C(48)', codepage='cp1252')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('250.00', 'DIABETES'))\n"
        "t.append(('401.9', 'HYPERTENSION'))\n"
        "t.close()\n"
        "u = dbf.Table('" + d.file("other.dbf").string() + "', 'ICD C(6); TEXT C(48)')\n"
        "u.open(dbf.READ_WRITE)\n"
        "u.append(('250.00', 'DIABETES'))\n"
        "u.close()\n"
        "print('ok')\n");
    // The script prints its word only after both tables are closed, so this stops the test when
    // Python or its dbf module is not available.
    ASSERT_EQ(made, "ok\n");
    ImportResult good = import(codeSet('D'), Exchange::Dbf, d.file("dia.dbf").string());
    EXPECT_TRUE(good.clean()) << good.fatal;
    EXPECT_EQ(good.added, 2u);
    ImportResult foreign = import(codeSet('D'), Exchange::Dbf, d.file("other.dbf").string());
    // The layout is judged by field names: the widths and the data match the accepted file, yet
    // ICD and TEXT cause a refusal before any row is stored.
    EXPECT_EQ(foreign.fatal, "other.dbf: its first fields are ICD, TEXT, not CODE, TITLE; nothing was imported.");

    add(codeSet('P'), "99213", "OFFICE VISIT", "55.5", "2");
    ExportOptions o;
    o.type = Exchange::Dbf;
    o.file = d.file("proc.dbf").string();
    ASSERT_TRUE(exportCodes(d.s(), codeSet('P'), o).clean());
    // An independent reader opens the exported table, so a misreading shared by this program's own
    // export and import cannot hide. Amount and units must come back as numbers, hence 55.5 and
    // not 55.50.
    EXPECT_EQ(database::testing::python("import dbf\n"
                                        "t = dbf.Table('" + o.file + "')\n"
                                        "t.open()\n"
                                        "print(dbf.field_names(t))\n"
                                        "for r in t: print(r.code.strip(), r.title.strip(), r.amount, r.units)\n"
                                        "t.close()\n"),
              "['code', 'title', 'amount', 'units']\n99213 OFFICE VISIT 55.5 2\n");
}

TEST_F(CodeSets, BadInputIsReportedByFileAndRecord) {
    const CodeSet& proc = codeSet('P');
    // A file that is absent is told apart from one that cannot be read as an exchange file:
    // fileFound is false, and the message still names the file.
    ImportResult missing = import(codeSet('D'), Exchange::Xml, d.file("none.xml").string());
    EXPECT_FALSE(missing.fileFound);
    EXPECT_NE(missing.fatal.find("none.xml"), std::string::npos);

    // Records 2 to 4 each break one rule: a fee that is no number, an empty code, a code of 6
    // characters where 5 fit. A refused record does not stop the run, and the last one counts
    // although no "&" ends it.
    write("proc.seq", "99213*VISIT*55.00*1&99214*VISIT*ABC*1&*NO CODE*1*1&123456*TOO LONG*1*1&99215*LAST*1*1");
    ImportResult bad = import(proc, Exchange::Delimited, d.file("proc.seq").string());
    EXPECT_EQ(bad.added, 2u);   // 99213 and the unterminated last record
    EXPECT_EQ(bad.problems, (std::vector<std::string>{
                                "proc.seq record 2: fee \"ABC\" is not a number",
                                "proc.seq record 3: no code",
                                "proc.seq record 4: code \"123456\" is longer than 5 characters"}));

    // A second CODESET opens before the first is closed. The problem is charged to record 1, the
    // one left open.
    write("bad.xml", "<TRANSACTION><CODESET><CODE>99213</CODE><TITLE>X</TITLE><CODESET><CODE>1</CODE></CODESET>");
    ImportResult unclosed = import(proc, Exchange::Xml, d.file("bad.xml").string());
    EXPECT_EQ(unclosed.problems, (std::vector<std::string>{"bad.xml record 1: <CODESET> without </CODESET>"}));
    write("junk.xml", "this is not an exchange file");
    EXPECT_FALSE(import(proc, Exchange::Xml, d.file("junk.xml").string()).clean());
    write("junk.dbf", "not a table at all, just text");
    EXPECT_NE(import(proc, Exchange::Dbf, d.file("junk.dbf").string()).fatal.find("junk.dbf"), std::string::npos);

    ExportOptions o;
    // The folder does not exist, so the file cannot be created. The export must report this in its
    // result, with the file name in the message.
    o.file = (d.dir.path() / "no-such-folder" / "proc.txt").string();
    ExportResult failed = exportCodes(d.s(), proc, o);
    EXPECT_FALSE(failed.written);
    EXPECT_NE(failed.fatal.find("proc.txt could not be written"), std::string::npos);
}

TEST_F(CodeSets, AnImportLeavesRowsLockedByAnotherUserAndSaysSo) {
    const CodeSet& dia = codeSet('D');
    add(dia, "250.00", "DIABETES");
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const fs::path dir = d.dir.path();
    // The child takes the lock through its own session, as another user would, and keeps it until
    // a byte arrives on toChild. Its return value shows which step failed.
    pid_t pid = database::testing::startChild([&] {
        platform::Session other(dir, dir);
        other.areas().select(1);
        if (!database::QDBF0801(other)) return 1;
        platform::Table& t = other.areas().current();
        if (!t.seek("250.00") || !t.rlock()) return 2;
        char c = 'l';
        if (::write(fromChild[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) return 3;
        return 0;
    });
    char c;
    // Waits for the child's byte, so the import below is sure to meet a locked row.
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    write("dia.seq", "250.00*CHANGED&401.9*HYPERTENSION&");
    ImportResult r = import(dia, Exchange::Delimited, d.file("dia.seq").string());
    // Sent only after the import has returned; released earlier, the lock might be gone before
    // record 1 was tried.
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    EXPECT_EQ(database::testing::waitChild(pid), 0);
    // An import is not all or nothing: the locked code is reported and left alone, while 401.9
    // from the next record is still added.
    EXPECT_EQ(r.added, 1u);
    EXPECT_EQ(r.problems, (std::vector<std::string>{
                              "dia.seq record 1: code 250.00 is locked by another user and was not changed"}));
    // Read after the child has ended. The old description proves that the refused record changed
    // nothing in the row.
    EXPECT_EQ(rows(dia)[0], (Row{"250.00", "DIABETES", "", ""}));
}

}  // namespace
}  // namespace zq::codes
