// The files the schema makes, read by an independent DBF reader (python3-dbf).
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include "database/filecheck.hpp"
#include "database/maintenance.hpp"
#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace zq::database {
namespace {

// Prints "file|name type(len,dec);..." for every table of the folder, then
// for qdb990.dbf its rows with their deleted mark. Tables with a character
// field wider than 255 (the width's high byte kept in the decimals byte, as
// xBase does) are beyond this reader and left out.
constexpr const char* kScript = R"(
import dbf, glob, os, sys
folder, out = sys.argv[1], sys.argv[2]
lines = []
for path in sorted(glob.glob(os.path.join(folder, '*.dbf'))):
    try:
        t = dbf.Table(path)
        t.open(dbf.READ_ONLY)
    except dbf.DbfError:
        continue
    lines.append(os.path.basename(path) + '|' + ';'.join(t.structure()))
    if os.path.basename(path) == 'qdb990.dbf':
        for r in t:
            lines.append('row|' + '|'.join(str(v).strip() for v in r) + '|' + str(dbf.is_deleted(r)))
    t.close()
open(out, 'w').write('\n'.join(lines) + '\n')
)";

std::string fieldText(const FieldRow& f) {
    std::string name = f.name;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string s = name + " " + f.type;
    if (f.type == 'C') s += "(" + std::to_string(f.len) + ")";
    if (f.type == 'N') s += "(" + std::to_string(f.len) + "," + std::to_string(f.dec) + ")";
    return s;
}

TEST(Peer, IndependentReaderSeesTheSchemaAndTheRestructuredRows) {
    testing::DataDir d;
    ASSERT_TRUE(createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    // A restructured table with a deleted row.
    platform::createTable(d.s(), "qdb990.dbf", {{"QDB99A", 'C', 6, 0}, {"QDB99B", 'N', 5, 1}});
    {
        platform::WorkAreas areas(d.s());
        areas.select(1);
        ASSERT_TRUE(areas.use("qdb990.dbf"));
        platform::Table& t = areas.current();
        ASSERT_TRUE(t.append());
        t.put("QDB99A", "kept");
        t.put("QDB99B", platform::Decimal(125, 1));
        ASSERT_TRUE(t.append());
        t.put("QDB99A", "gone");
        t.del();
        t.commit();
    }
    Problems problems;
    ASSERT_TRUE(restructureFile(d.s(), "qdb990", {{"QDB99A", 'C', 8, 0}, {"QDB99B", 'N', 7, 2}}, problems));

    const auto script = d.dir.path() / "read.py";
    const auto out = d.dir.path() / "read.txt";
    std::ofstream(script) << kScript;
    auto run = platform::runProgram("/usr/bin/python3", {script.string(), d.dir.path().string(), out.string()},
                                    d.dir.path(), true);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_EQ(run.exitCode, 0);

    std::map<std::string, std::string> seen;
    std::vector<std::string> rows;
    std::istringstream in(platform::readFile(out));
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("row|")) rows.push_back(line);
        else seen[line.substr(0, line.find('|'))] = line.substr(line.find('|') + 1);
    }
    int compared = 0;
    for (const TableDef& t : allTables()) {
        bool wide = false;
        for (const FieldRow& f : t.fields) wide = wide || f.len > 255;
        if (wide) continue;
        ++compared;
        std::string want;
        for (const FieldRow& f : t.fields) want += (want.empty() ? "" : ";") + fieldText(f);
        EXPECT_EQ(seen[t.file()], want) << t.name;
    }
    EXPECT_EQ(compared, 116);
    EXPECT_EQ(rows, (std::vector<std::string>{"row|kept|12.5|False", "row|gone|0.0|True"}));
}

}  // namespace
}  // namespace zq::database
