// The database output export, read back with an independent DBF reader.
#include <gtest/gtest.h>

#include "database/openers.hpp"
#include "shell/keyfile.hpp"
#include "translator/dbo.hpp"
#include "translator/dispatcher.hpp"
#include "translator/tests/support.hpp"

namespace zq::translator {
namespace {

using testing::DataDirectory;

// Structure, then one line a record: C trimmed, N with two decimals when
// it has any, D as YYYYMMDD.
std::string dump(const std::filesystem::path& table) {
    // The table's path is spliced in between two raw strings. A float prints with two decimals, so
    // 10 reads 10.00; an empty date comes from the reader as None and gives an empty cell.
    return testing::python(R"PY(
import dbf
t = dbf.Table(')PY" + table.string() + R"PY(', codepage='cp1252')
t.open(dbf.READ_ONLY)
print(';'.join(t.structure()))
for r in t:
    cells = []
    for v in r:
        if isinstance(v, float):
            cells.append('%.2f' % v)
        elif hasattr(v, 'strftime'):
            cells.append(v.strftime('%Y%m%d'))
        elif v is None:
            cells.append('')
        else:
            cells.append(str(v).rstrip())
    print('|'.join(cells))
t.close()
)PY");
}

// A batch of one carrier with three invoices and four claim lines.
void batch(DataDirectory& d) {
    // The gaps in these tables matter as much as the rows: provider P0000099 has no qdb010 row and
    // invoice I000000003 no qdb120 row, which leads to the "Provider Error" and "Invoice Error"
    // texts in the exports.
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "WELBY"}, {"QDB01S", "MARCUS"}});
    d.addRow("qdb040", {{"QDB04A", "P0000002"}, {"QDB04B", "ANNA"}, {"QDB04D", "JONES"}});
    d.addRow("qdb100", {{"QDB10A", "I0000005"}, {"QDB10B", "ACME HEALTH"}});
    d.addRow("qdb110", {{"QDB11A", "I000000001"}, {"QDB11B", "D"}});
    d.addRow("qdb110", {{"QDB11A", "I000000002"}, {"QDB11B", "E"}});
    d.addRow("qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000002D"}, {"QDB12D", "P0000001"}});
    d.addRow("qdb120", {{"QDB12A", "I000000002"}, {"QDB12C", "P0000002E"}, {"QDB12D", "P0000099"}});
    d.addRow("qdb130", {{"QDB13A", "I00000000101"}, {"QDB13B", "250.00"}});
    d.addRow("qdb130", {{"QDB13A", "I00000000102"}, {"QDB13B", "401.9"}});
    d.addRow("qdb130", {{"QDB13A", "I00000000103"}, {"QDB13B", "V70.0"}});
    d.addRow("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14C", "20261201"},
                        {"QDB14D", "20261202"}, {"QDB14E", "01D"}, {"QDB14F", "B"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000007I0000005J"}});
    for (const char* inv : {"I000000001", "I000000002", "I000000003"})
        d.addRow("qdb220", {{"QDB22A", std::string("I0000005PB0000000007") + inv + "B"}});
    d.addRow("qdb230", {{"QDB23A", "I000000001I0000005PB0000000007"}, {"QDB23B", "0101"}, {"QDB23F", "125.50"}});
    d.addRow("qdb230", {{"QDB23A", "I000000001I0000005PB0000000007"}, {"QDB23B", "0102"}, {"QDB23F", "1234567.89"}});
    d.addRow("qdb230", {{"QDB23A", "I000000002I0000005PB0000000007"}, {"QDB23B", "0101"}, {"QDB23F", "10"}});
    d.addRow("qdb230", {{"QDB23A", "I000000003I0000005PB0000000007"}, {"QDB23B", "0101"}, {"QDB23F", "5"}});
    // The key is invoice, carrier and batch, I000000001 + I0000005 + PB0000000008. Only the batch
    // differs from the first line, and so this 99 must not turn up in the export of PB0000000007.
    d.addRow("qdb230", {{"QDB23A", "I000000001I0000005PB0000000008"}, {"QDB23B", "0101"}, {"QDB23F", "99"}});
}

// Nearly every line is an edge case. Text before "=" is ignored, lower case is accepted, and a C
// width that is empty, 0 or ABC becomes 10. N gets two decimals and D ignores its 3. "x", "=14"
// and the line under [OTHER] give no column, and the later of the two DATAFILE lines counts.
const char* kDefinition =
    "[CONFIG]\r\n"
    "DATAFILE=first.dbf\r\n"
    "DEBUG=ON\r\n"
    "[FIELDS]\r\n"
    "=01,PROVNAME,C,48\r\n"
    "  label=02,patlname,c,24\r\n"
    "=03,INVSID,C,10\r\n"
    "=04,INVSTATUS,C,30\r\n"
    "=5,DX2,C,\r\n"
    "=06,DX4,C,0\r\n"
    "=07,PROCDOSFROM1,C,ABC\r\n"
    "=08,PROC1X,C,5\r\n"
    "=09,PROCAMT1,N,12\r\n"
    "=10,CARRIERNAME,C,30\r\n"
    "=11,PROCDOSTO1,D,3\r\n"
    "=12,PROCPOS1,C,3\r\n"
    "=13,ALLOWEDAMT,C,5\r\n"
    "x\r\n"
    "=14\r\n"
    "[OTHER]\r\n"
    "=15,DX1,C,6\r\n"
    "[CONFIG]\r\n"
    "DATAFILE=out.dbf\r\n";

TEST(DboTest, ExportsEveryLineOfTheBatch) {
    DataDirectory d;
    batch(d);
    d.write("zq.dbo", kDefinition);
    CTLD44300A(d.s(), d.path(), "PB0000000007");
    EXPECT_TRUE(d.s().log().lines().empty());
    ASSERT_FALSE(d.exists("first.dbf"));
    // Each claim line gives one record, so the first invoice has two. When a provider or invoice
    // can't be found, the message takes the place of the provider's name and the row is still
    // written with its amount.
    EXPECT_EQ(dump(d.file("OUT.DBF")),
              "field01 C(48);field02 C(24);field03 C(10);field04 C(30);field5 C(10);"
              "field06 C(10);field07 C(10);field08 C(5);field09 N(12,2);field10 C(30);"
              "field11 D;field12 C(3);field13 C(5)\n"
              "MARCUS|JONES|I000000001|To Primary Insurance|401.9||12/01/2026|99213|125.50|ACME HEALTH|20261202|01D|\n"
              "MARCUS|JONES|I000000001|To Primary Insurance|401.9||||1234567.89|ACME HEALTH|||\n"
              "Provider Error : P0000099|JONES|I000000002|Primary Reconciled|||||10.00|ACME HEALTH|||\n"
              "Invoice Error : I000000003||I000000003||||||5.00|ACME HEALTH|||\n");
}

// Rows of one invoice keep what the row before found only while nobody
// changed it: another user's changes between two rows show in the next one
// (a replaced patient and provider name, a line moved into the invoice's
// activity ahead of the line it had, the next invoice renamed).
TEST(DboTest, ChangesBetweenRowsShowInTheNextRow) {
    DataDirectory d;
    // Added before batch(d), so it is stored ahead of the lines the invoice gets there. It carries
    // number 0102, like the 1234567.89 line, and after the change below the second exported row
    // shows 99.00 instead of that amount.
    d.addRow("qdb230", {{"QDB23A", "I000000001I0000005PB0000000008"}, {"QDB23B", "0102"}, {"QDB23F", "99"}});
    batch(d);
    d.write("zq.dbo",
            "[CONFIG]\r\nDATAFILE=out.dbf\r\n[FIELDS]\r\n=01,PATLNAME,C,10\r\n=02,PROCAMT1,N,12\r\n"
            "=03,PROVNAME,C,30\r\n");
    // Works in work areas of its own, apart from the export's, as another user would. The record
    // is locked before the put, and the commit comes before the unlock, so the change is complete
    // when the lock goes.
    auto change = [&](const char* table, const char* key, const char* field, const char* value) {
        platform::WorkAreas areas(d.s());
        ASSERT_TRUE(database::openTable(areas, database::table(table), 1, platform::OpenMode{true, false}));
        platform::Table* t = &areas.current();
        ASSERT_TRUE(t->seek(key)) << table;
        ASSERT_TRUE(t->rlock());
        t->put(field, value);
        t->commit();
        t->unlock();
    };
    // The flag limits the changes to the callback's first call. A second round would fail, since
    // it would seek qdb120 key I000000002, which has been renamed by then. The first row still
    // shows JONES, the second already SMITH.
    bool changed = false;
    ASSERT_TRUE(CTLD44300A(d.s(), d.path(), "PB0000000007", [&](int) {
        if (changed) return;
        changed = true;
        change("qdb040", "P0000002", "QDB04D", "SMITH");
        change("qdb010", "P0000001", "QDB01S", "MARK");
        change("qdb230", "I000000001I0000005PB0000000008", "QDB23A", "I000000001I0000005PB0000000007");
        change("qdb120", "I000000002", "QDB12A", "I000000009");
    }));
    EXPECT_EQ(dump(d.file("OUT.DBF")),
              "field01 C(10);field02 N(12,2);field03 C(30)\n"
              "JONES|125.50|MARCUS\n"
              "SMITH|99.00|MARK\n"
              "|10.00|Invoice Error : I000000002\n"
              "|5.00|Invoice Error : I000000003\n");
}

TEST(DboTest, DefinitionReaders) {
    shell::KeyFile f = shell::KeyFile::fromText(kDefinition, 80);
    std::vector<DboField> fields = CTL44302(f);
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(CTL44302A(fields), 13);
    EXPECT_EQ(fields[1].suffix, "02");
    EXPECT_EQ(fields[1].item, "PATLNAME");
    // The reader keeps the width as written, here empty; the 10 that the exported table shows for
    // this column is not filled in yet.
    EXPECT_EQ(fields[4].width, "");
    EXPECT_EQ(CTL44302B(f, 1), "OUT.DBF");
    EXPECT_EQ(CTL44302B(f, 3), "1");
    EXPECT_EQ(CTL44302B(f, 4), "");
    // Item names are prefixes tested in order.
    DataDirectory d;
    batch(d);
    // DX10 begins with DX1 and so gets the first diagnosis, 250.00. The third argument is invoice,
    // carrier and line number: I000000001 + I0000005 + 0101.
    EXPECT_EQ(CTL44302D(d.s(), "DX10", "I000000001I00000050101", "PB0000000007"), "250.00");
    EXPECT_EQ(CTL44302D(d.s(), "PROCTOS1", "I000000001I00000050101", "PB0000000007"), "B");
    EXPECT_EQ(CTL44302D(d.s(), "NOSUCH", "I000000001I00000050101", "PB0000000007"), "");
    // A whole percentage: 1 of 3 is 33.3 and gives 33. A total of 0 gives 0, without a division.
    EXPECT_EQ(CTL443(1, 3), 33);
    EXPECT_EQ(CTL443(0, 0), 0);
}

TEST(DboTest, RefusalsAndEmptyBatch) {
    struct Case {
        std::string definition;
        std::string alert;        // first alert line; "" for none
        std::string created;      // table that must exist afterwards
    } cases[] = {
        {"[FIELDS]\r\n=01,INVSID,C,10\r\n", "Alert: Create Database File Error :", ""},
        {"[CONFIG]\r\nDATAFILE=x.dbf\r\n[FIELDS]\r\n=01\r\n", "Alert: Field Configuration Empty Error", ""},
        {"[CONFIG]\r\nDATAFILE=QDB120.DBF\r\n[FIELDS]\r\n=01,INVSID,C,10\r\n",
         "Alert: Create Database File Error :QDB120.DBF", ""},
        {"[CONFIG]\r\nDATAFILE=vtx070\r\n[FIELDS]\r\n=01,INVSID,C,10\r\n",
         "Alert: Create Database File Error :VTX070", ""},
        {"[CONFIG]\r\nDATAFILE=../escape.dbf\r\n[FIELDS]\r\n=01,INVSID,C,10\r\n",
         "Alert: Create Database File Error :../ESCAPE.DBF", ""},
        // A batch without rows: the table with its columns and no record.
        {"[CONFIG]\r\nDATAFILE=empty.dbf\r\n[FIELDS]\r\n=01,INVSID,C,10\r\n=01,PROC1,C,5\r\n",
         "Alert: Database Output: column FIELD01 repeated; the second is left out", "EMPTY.DBF"},
    };
    // A fresh directory for each case keeps the count of entries, taken before zq.dbo is written,
    // free of files from the case before.
    for (const Case& c : cases) {
        DataDirectory d;
        const auto before = std::distance(std::filesystem::directory_iterator(d.path()), {});
        d.write("zq.dbo", c.definition);
        // No claim line belongs to batch "?". That alone is no failure: the last case returns true
        // and leaves a table without records, and its repeated column costs only an alert.
        EXPECT_EQ(CTLD44300A(d.s(), d.path(), "?"), !c.created.empty()) << c.definition;
        const auto& log = d.s().log().lines();
        ASSERT_FALSE(log.empty()) << c.definition;
        EXPECT_EQ(log[0], c.alert) << c.definition;
        const auto after = std::distance(std::filesystem::directory_iterator(d.path()), {});
        if (c.created.empty()) {
            EXPECT_EQ(after, before + 1) << c.definition;   // only zq.dbo was added
        } else {
            EXPECT_EQ(dump(d.file(c.created)), "field01 C(10)\n");
        }
    }
    // The system's table is untouched.
    DataDirectory d;
    // The QDB120.DBF case once more, now with rows to lose: an export written over that table
    // would wipe out the two qdb120 rows that batch() adds.
    batch(d);
    d.write("zq.dbo", cases[2].definition);
    CTLD44300A(d.s(), d.path(), "PB0000000007");
    EXPECT_EQ(CTL52000D(d.s(), "", "I0000005", "PB0000000007"), 2);
    EXPECT_EQ(CTL52000E(d.s(), "", "I0000005", "PB0000000007"), platform::Decimal(0, 2));
}

}  // namespace
}  // namespace zq::translator
