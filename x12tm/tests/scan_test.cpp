// The scan of a folder into the transaction tables: keys, lines, rescans,
// acknowledgements and bad input.
#include <gtest/gtest.h>

#include <map>

#include "database/tests/fixture.hpp"
#include "platform/dbf.hpp"
#include "platform/text.hpp"
#include "x12tm/scan.hpp"
#include "x12tm/tables.hpp"
#include "x12tm/tests/fixtures.hpp"

namespace zq::x12tm {
namespace {

namespace fs = std::filesystem;
using database::testing::DataDir;

// One record as text. Single-letter members carry the last letter of their column; proc, dos and
// amount come from different columns in tables 3 and 4. Members a table does not fill stay empty.
struct Row {
    std::string path, b, d, e, key, f, g, i, j, k, l, n, o, r, proc, dos, amount;
    long offset = 0;
};

std::vector<Row> rows(platform::Session& s, int table) {
    platform::WorkAreas areas(s);
    // qdbxt01 has no scan key and is read in file-name order (1); the others are read in key order
    // (0), which is what lets the tests index rows by their place in the file.
    EXPECT_TRUE(CTL44900G(areas, table, 1, 1 == table ? 1 : 0));
    platform::Table& t = areas.current();
    std::vector<Row> out;
    const std::string p = "QDBXT0" + std::to_string(table);
    // Trimmed so that the padding of fixed-width fields stays out of the comparisons.
    auto f = [&](char c) { return platform::trimmed(t.str(p + c)); };
    for (t.goTop(); !t.eof(); t.skip()) {
        Row r;
        r.path = f('A');
        if (table == 2) {
            r.b = f('B'), r.d = f('D'), r.key = f('E'), r.f = f('F'), r.g = f('G');
        } else if (table >= 3) {
            r.b = f('B'), r.d = f('D'), r.e = f('E'), r.i = f('I'), r.j = f('J'), r.k = f('K'), r.l = f('L');
            r.n = f('N'), r.o = f('O'), r.key = f('Q'), r.offset = static_cast<long>(t.num(p + "P").toInt());
            if (table == 3) r.r = f('R'), r.amount = f('S'), r.proc = f('T'), r.dos = f('U');
            // The three amounts are joined into one text, so a single comparison covers them, such
            // as "25.50/25.50/60.00".
            if (table == 4) r.proc = f('R'), r.dos = f('S'), r.amount = f('T') + "/" + f('U') + "/" + f('V');
        }
        out.push_back(r);
    }
    return out;
}

// The command-file form of the scan: the tables kept when present.
ScanReport scanFolder(platform::Session& s, const fs::path& folder) {
    FileList list;
    // Comes first because the scan writes into tables that must exist. On a later run it fills the
    // list from qdbxt01, and the next call replaces that with the folder's present files.
    EXPECT_TRUE(CTL44900D(s, list));
    CTL44900A(s, list, folder.string() + "\\", "*.*");
    return CTL44900C(s, list, folder.string(), "\\");
}

// Each test gets a fresh data directory. The X12 files go into a subfolder, so the tables and
// indexes beside it are not listed as input.
struct Scan : ::testing::Test {
    DataDir d;
    platform::Session& s() { return d.s(); }
    fs::path in(const std::string& name) { return d.dir.path() / "x12" / name; }
    void SetUp() override { fs::create_directories(d.dir.path() / "x12"); }
};

TEST_F(Scan, KeysNumberInterchangesAndSetsAndKeepFileOrder) {
    // Two interchanges of two sets each; the claims carry the same values
    // in every set, so only the key tells them apart.
    fxtm::write(in("two.x12"), fxtm::file({fx::interchange(1, {fxtm::set837(1, 2, "0001"), fxtm::set837(1, 2, "0002")}),
                                           fx::interchange(2, {fxtm::set837(1, 2, "0001"), fxtm::set837(1, 2, "0002")})}));
    const ScanReport r = scanFolder(s(), d.dir.path() / "x12");
    EXPECT_TRUE(r.problems.empty());
    // 2 interchanges, 2 sets, 2 claims and 3 lines make 24 rows.
    EXPECT_EQ(r.lines837, 2 * 2 * 2 * 3);
    const std::vector<Row> got = rows(s(), 3);
    ASSERT_EQ(got.size(), 24u);
    std::vector<std::string> numbers;
    for (const Row& row : got) {
        const KeyNumbers k = keyNumbers(row.key);
        // Puts the row's own number fields next to the numbers unpacked from its key, so a
        // mismatch between the two shows up in one string.
        numbers.push_back(row.b + "/" + row.d + "/" + row.e + " " + std::to_string(k.interchange) + "." +
                          std::to_string(k.set) + "." + std::to_string(k.item));
        EXPECT_EQ(row.key.size(), kKeyWidth);
        EXPECT_EQ(row.key.substr(0, kDigestWidth), pathDigest(row.path));
    }
    // In key order the claims come as the file holds them.
    const std::vector<std::string> want = {
        "1001/1001/1001 1.1.1", "1001/1001/1002 1.1.2", "1001/1002/1001 1.2.1", "1001/1002/1002 1.2.2",
        "1002/1001/1001 2.1.1", "1002/1001/1002 2.1.2", "1002/1002/1001 2.2.1", "1002/1002/1002 2.2.2"};
    // Each claim fills three rows in a run, so every third row starts a new claim: claim i = 2
    // begins at row 6.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(numbers[i * 3], want[i]) << i;
    const Row& first = got[0];
    // The stored path is the folder, the separator passed to the scan and the name, hence the
    // backslash on any platform.
    EXPECT_EQ(first.path, (d.dir.path() / "x12").string() + "\\two.x12");
    EXPECT_EQ(first.k, "LAST1, M. FIRST");
    EXPECT_EQ(first.j, "PCN1");
    EXPECT_EQ(first.o, "0001");
    // The BHT date 20230101 followed by its time 1230.
    EXPECT_EQ(first.r, "202301011230");
    EXPECT_EQ(first.proc, "99211");
    EXPECT_EQ(first.dos, "20230101");
    EXPECT_EQ(got[1].amount, "25.50");
    // The three lines of a claim share its key and its subscriber HL's offset.
    EXPECT_EQ(got[1].key, first.key);
    EXPECT_EQ(got[2].offset, first.offset);
    EXPECT_GT(first.offset, 0);
    // Row 3 is the first line of the second claim, which sits under another subscriber HL.
    EXPECT_NE(got[3].offset, first.offset);
}

TEST_F(Scan, LongPathsKeepEveryClaimOfEverySet) {
    // Past 48 characters a key cut to its field would make these claims
    // collide and drop all but the first as duplicates.
    const fs::path deep = d.dir.path() / "x12" / std::string(60, 'a') / "received.remittances.folder";
    fs::create_directories(deep);
    // Both files get identical bytes with the same claim in every set, so the path digest and the
    // interchange and set numbers are all that separate the keys.
    const std::string bytes = fxtm::file({fx::interchange(1, {fxtm::set837(1, 1), fxtm::set837(1, 1)}),
                                          fx::interchange(2, {fxtm::set837(1, 1)})});
    fxtm::write(deep / "claims.one.x12", bytes);
    fxtm::write(deep / "claims.two.x12", bytes);
    const ScanReport r = scanFolder(s(), deep);
    EXPECT_EQ(r.duplicates, 0);
    // 2 files of 3 claims with 3 lines each: 18 rows.
    EXPECT_EQ(rows(s(), 3).size(), 2u * 3u * 3u);
}

TEST_F(Scan, ASecondScanAddsNothingAndARenamedFileIsScannedAgain) {
    // Values as the file gives them, leading blanks too, are found again.
    fx::Segs claims = fxtm::set837(1, 3);
    // The blank before LAST2 must survive both the writing and the later lookup; if one side
    // trimmed it, the second scan would take the claim for a new one. The closing star in the
    // prefix keeps LAST20 and the like from matching.
    for (std::string& seg : claims)
        if (seg.rfind("NM1*IL*1*LAST2*", 0) == 0) seg = "NM1*IL*1* LAST2*FIRST";
    fxtm::write(in("a.837"), fxtm::file({fx::interchange(1, {claims})}));
    fxtm::write(in("a.835"), fxtm::file({fx::interchange(2, {fxtm::set835(1, 3)})}));
    fxtm::write(in("a.997"), fxtm::file({fx::interchange(3, {fxtm::ack("0001")})}));
    const fs::path folder = d.dir.path() / "x12";
    const ScanReport first = scanFolder(s(), folder);
    EXPECT_EQ(first.files, 3);
    EXPECT_EQ(first.lines837, 9);
    EXPECT_EQ(first.lines835, 9);
    EXPECT_EQ(first.acks, 1);

    const ScanReport again = scanFolder(s(), folder);
    EXPECT_EQ(again.files, 0);
    EXPECT_EQ(again.rows(), 0);
    // Duplicates count claims and 997 sets, not lines: 3 claims in the 837, 3 in the 835 and one
    // 997 set make 7, though 19 rows are on file.
    EXPECT_EQ(again.duplicates, 3 + 3 + 1);
    EXPECT_EQ(rows(s(), 3).size(), 9u);

    // The key starts with the digest of the path, so the same content under a new name gets new
    // keys.
    fs::rename(in("a.837"), in("b.837"));
    const ScanReport renamed = scanFolder(s(), folder);
    EXPECT_EQ(renamed.files, 1);
    EXPECT_EQ(renamed.lines837, 9);
    EXPECT_EQ(renamed.lines835, 0);
    EXPECT_EQ(rows(s(), 3).size(), 18u);
    // The row of a.837 stays beside that of b.837, so three files leave four rows.
    EXPECT_EQ(rows(s(), 1).size(), 4u);
}

TEST_F(Scan, RemittanceAcknowledgementAndStatusRows) {
    fxtm::write(in("r.835"), fxtm::file({fx::interchange(2, {fxtm::set835(7, 1)})}));
    fxtm::write(in("k.997"), fxtm::file({fx::interchange(3, {fxtm::ack("0001", "A"), fxtm::ack("0002", "R", false, "0002")})}));
    fxtm::write(in("k.999"), fxtm::file({fx::interchange(4, {fxtm::ack("0003", "A", true)})}));
    fxtm::write(in("s.277"), fxtm::file({fx::interchange(5, {fxtm::set277()})}));
    const ScanReport r = scanFolder(s(), d.dir.path() / "x12");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();

    const std::vector<Row> paid = rows(s(), 4);
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(paid[0].k, "LAST7, M. FIRST");
    EXPECT_EQ(paid[0].l, "PCN7");
    EXPECT_EQ(paid[0].n, "TRACE0042");
    EXPECT_EQ(paid[0].proc, "99211");
    EXPECT_EQ(paid[0].dos, "20230101");
    EXPECT_EQ(paid[1].amount, "25.50/25.50/60.00");
    EXPECT_EQ(paid[0].key, paid[2].key);

    // One row per 997 set; the 999 is registered but gives none.
    const std::vector<Row> acks = rows(s(), 2);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0].f, "0001");
    // The code text is that of the set's last AK5 or AK9.
    EXPECT_EQ(acks[0].g, "Accepted (Functional Group Response)");
    EXPECT_EQ(acks[1].f, "0002");
    // D holds the set's number in its interchange plus 1000; the second 997 set gives 1002.
    EXPECT_EQ(acks[1].d, "1002");
    EXPECT_NE(acks[1].g.find("Rejected"), std::string::npos);
    EXPECT_EQ(rows(s(), 1).size(), 4u);

    const std::vector<Row> status = rows(s(), 5);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].i, "DOE, JOHN");
    EXPECT_EQ(status[0].k, "DOE, JANE");
    EXPECT_GT(status[0].offset, 0);
}

TEST_F(Scan, EveryLineOfAClaimIsKept) {
    // An institutional claim whose second line has no procedure code, a
    // professional claim of 120 lines and a claim without service lines.
    fx::Segs body{"BHT*0019*00*0123*20230101*1230*CH", "HL*1**20*1", "NM1*85*2*HOSPITAL*****XX*1234567890",
                  "HL*2*1*22*0", "NM1*IL*1*PATIENT*INST****MI*I1", "CLM*INST1*300***11:A:1**A*Y*Y",
                  "LX*1", "SV2*0450*HC:99283*200*UN*1", "DTP*472*D8*20230201",
                  "LX*2", "SV2*0250**100*UN*1", "DTP*472*D8*20230202"};
    // Claim 2 under HL 3 with 120 lines; the number continues after the institutional claim's HL
    // 2, and the claim without lines follows as HL 4.
    fx::Segs lng = fxtm::claim837(2, 3, 120);
    body.insert(body.end(), lng.begin(), lng.end());
    for (const char* seg : {"HL*4*1*22*0", "NM1*IL*1*EMPTY*NONE****MI*E1", "CLM*NOLINES*0***11:B:1*Y*A*Y*Y"})
        body.push_back(seg);
    fxtm::write(in("i.837"), fxtm::file({fx::interchange(1, {fx::set("837", "0001", body)})}));
    scanFolder(s(), d.dir.path() / "x12");
    const std::vector<Row> got = rows(s(), 3);
    // Two institutional lines and 120 professional ones; NOLINES adds no row.
    ASSERT_EQ(got.size(), 2u + 120u);
    EXPECT_EQ(got[0].proc, "99283");
    EXPECT_EQ(got[0].amount, "200.00");
    // Without a procedure code the line still keeps its amount and date.
    EXPECT_EQ(got[1].proc, "");
    EXPECT_EQ(got[1].amount, "100.00");
    EXPECT_EQ(got[1].dos, "20230202");
    // The last row, 2 + 120 - 1 = 121, still belongs to the long claim, so none of its lines were
    // lost or moved.
    EXPECT_EQ(got[121].j, "PCN2");
}

TEST_F(Scan, BadInputIsPassedOverAndTheScanGoesOn) {
    // Ten files, four of them X12 in lower case; one vanishes after the
    // listing, one holds no segments.
    for (int i = 0; i < 6; ++i) fxtm::write(in("note" + std::to_string(i) + ".txt"), "plain text\r\n");
    std::string lower = fxtm::file({fx::interchange(1, {fxtm::set837(1, 1)})});
    // Only the first three bytes change, which is enough to test that the X12 flag and the loader
    // both ignore case.
    lower.replace(0, 3, "isa");
    fxtm::write(in("low.837"), lower);
    fxtm::write(in("gone.837"), fxtm::file({fx::interchange(2, {fxtm::set837(2, 1)})}));
    // Three bytes earn the X12 flag at listing time, yet there is no segment to load.
    fxtm::write(in("empty.837"), "ISA");
    fxtm::write(in("good.837"), fxtm::file({fx::interchange(3, {fxtm::set837(3, 1)})}));
    FileList list;
    ASSERT_TRUE(CTL44900D(s(), list));
    CTL44900A(s(), list, (d.dir.path() / "x12").string() + "\\", "*.*");
    EXPECT_EQ(CTLD44900A(list), "Scan Complete.\r\n10 Files.\r\n4 ISA Count.\r\n");
    // Removed between the listing and the scan, so the list still names a file that is no longer
    // there.
    fs::remove(in("gone.837"));
    const ScanReport r = CTL44900C(s(), list, (d.dir.path() / "x12").string(), "\\");
    ASSERT_EQ(r.problems.size(), 2u);
    // The vanished file is expected first although empty.837 sorts before it by name.
    EXPECT_NE(r.problems[0].find("gone.837 no longer exists"), std::string::npos) << r.problems[0];
    EXPECT_NE(r.problems[1].find("empty.837 was passed over"), std::string::npos) << r.problems[1];
    // Ten listed files less the vanished one; empty.837 is registered even though it yields no
    // rows.
    EXPECT_EQ(r.files, 9);
    EXPECT_EQ(r.lines837, 6);   // low.837 and good.837
    // The four X12 files are counted from the list, which still holds gone.837, while the record
    // counts come from the tables.
    EXPECT_EQ(CTL44900E(s(), list, "x12", 1),
              "There are 4 X12 Files.\r\nThere are 6 837 Service Records.\r\nThere are 0 835 Service Records.\r\n"
              "There are 0 277 Service Records.\r\nThere are 0 997 Service Records.\r\n");

    // The file list comes back from qdbxt01 in name order.
    FileList back;
    ASSERT_TRUE(CTL44900D(s(), back));
    ASSERT_EQ(back.size(), 9u);
    EXPECT_EQ(back[0].name, "empty.837");
    EXPECT_EQ(back[0].x12, 1);
    // The size is that of the three bytes "ISA".
    EXPECT_EQ(back[0].size, 3);

    // A table that will not open skips its rows; the others are written.
    fs::remove(d.file("qdbxt030.ntx"));
    fxtm::write(in("late.997"), fxtm::file({fx::interchange(9, {fxtm::ack("0009")})}));
    fxtm::write(in("late.837"), fxtm::file({fx::interchange(8, {fxtm::set837(9, 1)})}));
    const ScanReport broken = scanFolder(s(), d.dir.path() / "x12");
    EXPECT_EQ(broken.acks, 1);
    EXPECT_EQ(broken.lines837, 0);
    // empty.837 still lies in the folder without segments, so the table's message is expected
    // second.
    ASSERT_EQ(broken.problems.size(), 2u);
    EXPECT_NE(broken.problems[1].find("qdbxt03.dbf cannot be opened"), std::string::npos) << broken.problems[1];
}

TEST_F(Scan, TablesAreSchemaDataAndReadBackByAnotherReader) {
    ASSERT_TRUE(CTL44900F(s()));
    EXPECT_TRUE(CTL44900H(s(), d.dir.path().string(), "/"));
    for (const char* f : {"qdbxt011.ntx", "qdbxt020.ntx", "qdbxt022.ntx", "qdbxt03b.ntx", "qdbxt04a.ntx", "qdbxt05a.ntx"})
        EXPECT_TRUE(fs::exists(d.file(f))) << f;
    // Zeros, not -1, show that each new table can be opened.
    EXPECT_EQ(CTL44900I(s(), d.dir.path().string(), "/"),
              "Scanned X12 Files.\r\n 997 Records = 0\r\n 837 Records = 0\r\n 277 Records = 0\r\n 835 Records = 0\r\n");
    // The orders: 0 is the key, anything the table does not list is refused.
    platform::WorkAreas areas(s());
    EXPECT_EQ(CTL44900G(areas, 4, 3, 10), 3);
    // The index chosen by the order is expected in first place, where it controls the table.
    EXPECT_EQ(areas.current().indexKeyExpr(1), "QDBXT04R+QDBXT04S");
    // qdbxt04 does have an eleventh index, but its order number is 0, so 11 is refused. Table 1
    // has no scan key and so no order 0.
    EXPECT_EQ(CTL44900G(areas, 4, 3, 11), 0);
    EXPECT_EQ(CTL44900G(areas, 1, 3, 0), 0);
    // Refused orders return before touching an area, so area 3 still holds qdbxt04 and must be
    // released before the scan below opens it.
    areas.closeAll();
    // Not part of the databases the file check and reindex know.
    EXPECT_EQ(database::findTable("QDBXT03")->indexFile(11), "qdbxt03a.ntx");
    // rfind with position 0 can match only at the start, which makes this a prefix test on the
    // name.
    for (const database::TableDef& t : database::allTables()) EXPECT_NE(std::string(t.name).rfind("qdbxt", 0), 0u);

    fxtm::write(in("p.835"), fxtm::file({fx::interchange(2, {fxtm::set835(5, 1)})}));
    scanFolder(s(), d.dir.path() / "x12");
    // Reads the table through Python's dbf module, so the check does not rest on the platform code
    // that wrote it. It needs Python with that module. Numbers print as floats, so 25.50 appears
    // as 25.5.
    EXPECT_EQ(database::testing::python("import dbf\nt = dbf.Table('" + d.file("qdbxt04.dbf").string() +
                                        "'); t.open()\nfor r in t: print(r['qdbxt04k'].strip(), r['qdbxt04r'].strip(), "
                                        "r['qdbxt04t'], r['qdbxt04v'])\n"),
              "LAST5, M. FIRST 99211 100.0 60.0\nLAST5, M. FIRST 99212 25.5 60.0\nLAST5, M. FIRST 99213 100.0 60.0\n");
}

}  // namespace
}  // namespace zq::x12tm
