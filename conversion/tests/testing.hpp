// Test helpers of the conversions: a fresh data directory (the database
// fixture) with the translator's run-time settings, writing files into it,
// and reading back the rows a run posted.
#pragma once
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/tests/fixture.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace zq::conversion::testing {

namespace fs = std::filesystem;

struct ConvDir : ::testing::Test {
    database::testing::DataDir d;
    void SetUp() override {
        // The translator's settings: four-digit years, epoch 2001, deleted rows hidden.
        d.s().sw.century = true;
        d.s().sw.epoch = 2001;
        d.s().sw.deletedHidden = true;
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M520", ""));
    }
    platform::Session& s() { return d.s(); }
    fs::path file(const std::string& name) const { return d.file(name); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

    // Every live row of a table in record order, as "f1|f2|..." of the
    // named fields (trimmed; dates as CCYYMMDD, numbers as stored text trimmed).
    std::vector<std::string> rows(const std::string& table, const std::vector<std::string>& fields,
                                  bool withDeleted = false) {
        std::vector<std::string> out;
        platform::WorkAreas areas(s());
        areas.select(1);
        if (database::findTable(table) ? !database::openTable(areas, database::table(table), 0)
                                       : !areas.use(table + ".dbf"))
            return out;
        platform::Table& t = areas.current();
        for (uint32_t r = 1; r <= t.recCount(); ++r) {
            t.go(r);
            if (t.deleted() && !withDeleted) continue;
            std::string line;
            for (size_t i = 0; i < fields.size(); ++i) {
                std::string v = t.str(fields[i]);
                size_t b = v.find_first_not_of(' ');
                size_t e = v.find_last_not_of(' ');
                line += (i ? "|" : "") + (b == std::string::npos ? std::string() : v.substr(b, e - b + 1));
            }
            out.push_back(line + (t.deleted() ? "|*" : ""));
        }
        areas.closeAll();
        return out;
    }
    size_t live(const std::string& table) { return rows(table, {database::table(table).fields[0].name}).size(); }

    // A provider row as the run's billing provider.
    void addProvider(const std::string& id, const std::string& last, const std::string& first = "") {
        platform::WorkAreas areas(s());
        areas.select(1);
        ASSERT_TRUE(database::openTable(areas, database::table("qdb010"), 1));
        platform::Table& t = areas.current();
        ASSERT_TRUE(t.append());
        t.put("QDB01A", id);
        t.put("QDB01B", last);
        t.put("QDB01S", first);
        areas.closeAll();
    }
    // A 5010 billing provider is named by its NPI and has its tax id.
    void giveProviderIds(const std::string& id, const std::string& npi = "1234567893",
                         const std::string& taxId = "371234567") {
        platform::WorkAreas areas(s());
        areas.select(1);
        ASSERT_TRUE(database::openTable(areas, database::table("qdb010"), 1));
        platform::Table& t = areas.current();
        ASSERT_TRUE(t.seek(id) && t.rlock());
        t.put("QDB01V", npi);
        t.put("QDB01K", taxId);
        // an address with the ZIP+4 a 5010 billing provider needs
        t.put("QDB01C", "1 MAIN ST");
        t.put("QDB01E", "SPRINGFIELD");
        t.put("QDB01F", "IL");
        t.put("QDB01G", "627011234");
        t.commit();
        areas.closeAll();
    }
};

inline bool contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// The live rows of a table as an independent reader (python3-dbf) sees
// them: "f1|f2|..." trimmed, numbers as the reader prints them, dates as
// CCYYMMDD. Empty when python3 is missing.
inline std::vector<std::string> independentRows(const fs::path& dir, const std::string& table,
                                                const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    if (!fs::exists("/usr/bin/python3")) return out;
    std::string names;
    for (const auto& f : fields) names += (names.empty() ? "" : ",") + f;
    std::ofstream(dir / "readback.py")
        << "import dbf, sys\n"
           "t = dbf.Table(sys.argv[1])\n"
           "t.open(dbf.READ_ONLY)\n"
           "out = open(sys.argv[3], 'w')\n"
           "for r in t:\n"
           "    if dbf.is_deleted(r): continue\n"
           "    v = []\n"
           "    for f in sys.argv[2].split(','):\n"
           "        x = r[f.lower()]\n"
           "        if hasattr(x, 'strftime'): x = x.strftime('%Y%m%d')\n"
           "        elif isinstance(x, float): x = '%.2f' % x\n"
           "        v.append(str(x if x is not None else '').strip())\n"
           "    out.write('|'.join(v) + '\\n')\n"
           "t.close()\n";
    auto r = platform::runProgram("/usr/bin/python3",
                                  {(dir / "readback.py").string(), (dir / (table + ".dbf")).string(), names,
                                   (dir / "readback.txt").string()},
                                  dir, true);
    if (r.exitCode != 0) return {"python3-dbf failed: " + r.error};
    std::ifstream in(dir / "readback.txt");
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace zq::conversion::testing
