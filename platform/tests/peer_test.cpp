// Cross-checks with an independent DBF implementation (Debian's python3-dbf).
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "platform/process.hpp"

namespace zq::platform {
namespace {

using test::DataDirTest;

const char* kPython = "/usr/bin/python3";

// Runs Python scripts in the test's data directory, and skips the tests where the interpreter or
// its dbf module is not installed.
class PeerTest : public DataDirTest {
protected:
    void SetUp() override {
        if (!fs::exists(kPython)) GTEST_SKIP() << "no /usr/bin/python3 (scripts/setup.sh installs python3-dbf)";
        // The interpreter may be there without the module, so an import is tried as well.
        RunResult r = runProgram(kPython, {"-c", "import dbf"}, dir.path(), true);
        if (!r.started || r.exitCode != 0) GTEST_SKIP() << "python3-dbf missing (scripts/setup.sh installs it)";
    }
    // Runs a script with `args` as sys.argv[1] onwards and returns what it wrote to py.out in the
    // data directory, or "" when there is no such file. A failed run is recorded but does not stop
    // the caller, whose own comparison then fails too.
    std::string python(const std::string& script, const std::vector<std::string>& args) {
        std::vector<std::string> a = {"-c", script};
        a.insert(a.end(), args.begin(), args.end());
        RunResult r = runProgram(kPython, a, dir.path(), true);
        EXPECT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exitCode, 0);
        return fs::exists(file("py.out")) ? readFile(file("py.out")) : std::string();
    }
};

// One line a row: C trimmed, N with its decimals, D as YYYYMMDD, L, M.
const char* kDump = R"PY(
import dbf, sys
t = dbf.Table(sys.argv[1], codepage='cp1252')
t.open(dbf.READ_ONLY)
out = []
for r in t:
    amt = r.amt
    out.append('|'.join([
        r.name.rstrip(),
        '%.2f' % amt if amt is not None else '',
        '%d' % r.units if r.units is not None else '',
        r.seen.strftime('%Y%m%d') if r.seen else '',
        {True: 'T', False: 'F', None: '?'}[r.ok],
        (r.note or '').replace('\r', '\\r').replace('\n', '\\n'),
        '*' if dbf.is_deleted(r) else '',
    ]))
t.close()
open('py.out', 'wb').write(('\n'.join(out) + '\n').encode('cp1252'))
)PY";

struct Row {
    std::string name;
    Decimal amt;
    int64_t units;
    Date seen;
    bool ok;
    std::string note;
    bool deleted;
};

// The rows both directions must agree on; the Python script that makes py.dbf repeats them by
// hand, so change both together. Decimal(1234567, 2) is 12345.67 and Decimal(-5, 2) is -0.05. \xE9
// and \x80 are e-acute and the euro sign in cp1252, Date() is an empty date, and the 700-character
// note is longer than one 512-byte memo block.
const std::vector<Row> kRows = {
    {"Smith", Decimal(1234567, 2), 7, Date::fromYMD(2026, 12, 17), true, "first\r\nsecond", false},
    {"caf\xE9 \x80", Decimal(-5, 2), -12, Date(), false, "", false},
    {"", Decimal(0, 2), 0, Date::fromYMD(1999, 1, 31), true, std::string(700, 'm'), true},
};

// Builds the text kDump should write, field by field in the same order. The second row, for
// example, ends in "|-0.05|-12||F||": no date, no note, not deleted.
std::string expected() {
    std::string s;
    for (const auto& r : kRows) {
        std::string note = r.note;
        // kDump writes line breaks as visible escapes to keep one line a row. Just this note has
        // any, so another one with breaks would need the same treatment here.
        if (note == "first\r\nsecond") note = "first\\r\\nsecond";
        s += r.name + "|" + r.amt.rescaled(2).str() + "|" + std::to_string(r.units) +
             "|" + (r.seen.empty() ? "" : r.seen.dtos()) + "|" + (r.ok ? "T" : "F") + "|" + note + "|" +
             (r.deleted ? "*" : "") + "\n";
    }
    return s;
}

TEST_F(PeerTest, EngineTablesReadByPythonDbf) {
    createTable(*s, "eng", {{"NAME", 'C', 12, 0}, {"AMT", 'N', 10, 2}, {"UNITS", 'N', 4, 0}, {"SEEN", 'D', 8, 0},
                            {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}});
    auto t = openTable(*s, "eng", OpenMode{false, false});
    for (const auto& r : kRows) {
        t->append();
        t->put("NAME", std::string_view(r.name));
        t->put("AMT", r.amt);
        t->put("UNITS", r.units);
        t->put("SEEN", r.seen);
        t->put("OK", r.ok);
        t->put("NOTE", std::string_view(r.note));
        if (r.deleted) t->del();
    }
    // Closed before Python opens the files by itself, so that the last row and its deletion mark
    // are on disk.
    t->close();
    EXPECT_EQ(python(kDump, {"eng.dbf"}), expected());
}

TEST_F(PeerTest, PythonDbfTablesReadByTheEngine) {
    // In the raw string the backslash escapes reach Python untouched, and Python turns them into
    // characters. Writing "done" is the last step, so getting it back shows that the script ran to
    // its end.
    const char* make = R"PY(
import dbf, datetime
t = dbf.Table('py.dbf', 'NAME C(12); AMT N(10,2); UNITS N(4,0); SEEN D; OK L; NOTE M', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Smith', 12345.67, 7, datetime.date(2026, 12, 17), True, 'first\r\nsecond'))
t.append(('caf\xe9 \u20ac', -0.05, -12, None, False, ''))
t.append(('', 0, 0, datetime.date(1999, 1, 31), True, 'm' * 700))
dbf.delete(t[2])
t.close()
open('py.out', 'w').write('done')
)PY";
    ASSERT_EQ(python(make, {}), "done");
    // The script made py.dbf in lower case, so this open also relies on names matching without
    // regard to case.
    auto t = openTable(*s, "PY.DBF");
    // The deleted third row counts as well. A different count stops the test here, before the loop
    // uses i as an index into kRows.
    ASSERT_EQ(t->recCount(), kRows.size());
    uint32_t i = 0;
    // No index is open, so the walk goes in record order and row i is the script's append number
    // i.
    for (t->goTop(); !t->eof(); t->skip(), ++i) {
        const Row& r = kRows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(t->trim("NAME"), r.name);
        EXPECT_EQ(t->num("AMT"), r.amt);
        EXPECT_EQ(t->num("UNITS").toInt(), r.units);
        EXPECT_EQ(t->date("SEEN"), r.seen);
        EXPECT_EQ(t->logical("OK"), r.ok);
        EXPECT_EQ(t->memo("NOTE"), r.note);
        EXPECT_EQ(t->deleted(), r.deleted);
    }
    // Shows that the walk did not end early or pass over the deleted row.
    EXPECT_EQ(i, kRows.size());
}

}  // namespace
}  // namespace zq::platform
