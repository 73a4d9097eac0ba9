// A compile test's own copy of the fixture data directory (compiles write
// files, counters and row states), a 5010 professional zq.cfg, and the
// independent check of every interchange the test leaves in it.
#pragma once
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.hpp"
#include "shell/zqini.hpp"
#include "x12out/control.hpp"
#include "x12out/rows.hpp"
#include "x12out/generator.hpp"
#include "x12out/tests/crosscheck.hpp"
#include "x12out/tests/fixture.hpp"

namespace zq::x12out::testing {

// The generated "Standard Private Professional" 5010 section with the
// loops it leaves out switched on as well.
inline std::string professionalConfiguration() {
    auto on = [](const std::string& name, int n) {
        std::string out = name + "=ON\r\n";
        for (int i = 1; i <= n; ++i) out += name + (i < 10 ? "0" : "") + std::to_string(i) + "=ON\r\n";
        return out;
    };
    return generatedConfiguration(1, 2, kVersion5010, false, "03/04/25", "09:15:00") + "[X12837]\r\n" +
           on("AD.NM1", 9) + on("AL.N3", 2) + on("AL.N4", 3) + on("AT.NM1", 9) + on("AH.SV1", 9);
}

// A segment and its elements switched on, as zq.cfg lines.
inline std::string switchedOn(const std::string& name, int n) {
    std::string out = name + "=ON\r\n";
    for (int i = 1; i <= n; ++i) out += name + (i < 10 ? "0" : "") + std::to_string(i) + "=ON\r\n";
    return out;
}

// The generated 5010 sections of the 278 and the 834, with the loops the
// generator leaves out switched on.
inline std::string reviewConfiguration() {
    std::string text = generatedConfiguration(7, 0, kVersion5010, false, "03/04/25", "09:15:00");
    for (size_t at; (at = text.find("AE.PRV=OFF")) != std::string::npos;) text.replace(at, 10, "AE.PRV=ON");
    return text + "[X12278]\r\n" + switchedOn("AD.SBR", 9) + switchedOn("AD.NM1", 9) + switchedOn("AD.DMG", 3) +
           switchedOn("AG.DTP", 3);
}
inline std::string enrollmentConfiguration() {
    return generatedConfiguration(9, 0, kVersion5010, false, "03/04/25", "09:15:00") + "[X12834]\r\n" +
           switchedOn("AD.REF", 2) + switchedOn("AG.DTP", 3);
}

class CompileTest : public ::testing::Test {
protected:
    database::testing::TempDir dir;
    std::unique_ptr<platform::Session> session;
    std::vector<std::string> failures;   // what HeadCall::failed was told
    std::vector<std::string> held;       // what HeadCall::heldBack was told
    std::vector<std::string> checked;    // files the independent parser read

    void SetUp() override {
        fs::copy(ClaimData::dir(), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        session = std::make_unique<platform::Session>(dir.path(), dir.path());
        platform::Session& s = *session;
        s.sw.deletedHidden = true;
        s.sw.century = true;
        s.sw.epoch = 2001;
        write("zq.cfg", professionalConfiguration());
        // The 5010 guide takes the billing provider's ZIP+4 only, and a
        // professional claim with its diagnosis and dates of service.
        changeRow("qdb010", "P0000001", {{"QDB01G", "627011234"}});
        testing::addRow(s, "qdb130", {{"QDB13A", "I00000010001"}, {"QDB13B", "J06.9"}});
        changeRow("qdb140", "I0000001000101", {{"QDB14C", "20250215"}});
        changeRow("qdb140", "I0000001000102", {{"QDB14C", "20250215"}});
        changeRow("qdb140", "I0000005000101", {{"QDB14C", "20250101"}});
    }

    // Every interchange the test left behind goes through the independent
    // parser, whatever the test itself looked at. When the parser could not
    // read one, the test ends skipped (failed where peers are required)
    // after all its own checks.
    void TearDown() override {
        session.reset();
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string ext = e.path().extension().string();
            if (ext != ".tcf" && ext != ".837" && ext != ".x12") continue;
            if (fs::file_size(e.path()) == 0) continue;
            // A 5010 837 interchange follows its implementation guide.
            const std::string text = platform::readFile(e.path());
            if ((text.find("*005010X222") != std::string::npos || text.find("*005010X223") != std::string::npos) &&
                text.find("ST*837*") != std::string::npos) {
                PeerCheck g = peerCheck(e.path(), "x12guide5010.js");
                if (g.ran) {
                    EXPECT_EQ(g.status, 0) << e.path() << "\n" << g.text();
                }
            }
            if (std::find(checked.begin(), checked.end(), e.path().string()) != checked.end()) continue;
            check(e.path());
        }
        if (!peerMissing_.empty()) ZQ_PEER_DID_NOT_RUN(peerMissing_);
    }

public:
    platform::Session& s() { return *session; }
    fs::path file(const std::string& name) const { return dir.path() / name; }
    void write(const std::string& name, const std::string& text) { platform::writeFileAtomic(file(name), text); }
    std::string read(const std::string& name) const {
        return fs::exists(file(name)) ? platform::readFile(file(name)) : std::string();
    }

protected:

    // The compile of batch PB0000000123 for carrier I0000123 by provider
    // P0000001, silent, in one call, on 03/04/2025 at 09:15.
    HeadCall head() {
        HeadCall h;
        h.provider = "P0000001";
        h.batch = "PB0000000123";
        h.carrier = "I0000123";
        h.baseDir = dir.path().string();
        h.dataDir = dir.path();
        h.ix12ini = shell::SettingsStrings::defaults().ix12ini;
        h.runMode = 2;
        h.option = 1;
        h.today = platform::Date::fromYMD(2025, 3, 4);
        h.hhmm = "0915";
        h.failed = [this](const std::string& t) { failures.push_back(t); };
        h.heldBack = [this](const std::string& t) { held.push_back(t); };
        return h;
    }

    // The compile of County Hospital's batch PB0000000124 for carrier
    // I0000124 (institutional): the hospital's address (ZIP+4), ids and EDI
    // contract, and the case claim's attending physician.
    HeadCall countyHospital() {
        changeRow("qdb260", "I0000002",
                  {{"QDB26C", "7 COUNTY RD"}, {"QDB26E", "SPRINGFIELD"}, {"QDB26F", "IL"}, {"QDB26G", "627031234"},
                   {"QDB26L", "444555666"}, {"QDB26M", "282N00000X"}, {"QDB26O", "1497758544"}});
        testing::addRow(s(), "qdb020", {{"QDB02A", "I0000002I0000124"}, {"QDB02B", "INST-MCR-2"}, {"QDB02D", "A"},
                                        {"QDB02E", "COUNTYSUB"}, {"QDB02K", "COUNTY BILLING"},
                                        {"QDB02Q", "2175550123"}, {"QDB02R", "PAT CLERK"}, {"QDB02T", "MCRRCV"},
                                        {"QDB02U", "00501"}});
        changeRow("qdb120", "I000000500", {{"QDB12R", std::string(40, ' ') + "RS000003"}});
        HeadCall h = head();
        h.institution = "I0000002";
        h.batch = "PB0000000124";
        h.carrier = "I0000124";
        return h;
    }

    // The independent check of one file; must hold. A check that could not
    // run is remembered for TearDown.
    PeerCheck check(const fs::path& f) {
        checked.push_back(f.string());
        PeerCheck p = peerCheck(f);
        if (p.ran) {
            EXPECT_EQ(p.status, 0) << f << "\n" << p.text();
        } else {
            peerMissing_ = p.missing;
        }
        return p;
    }
    std::string peerMissing_;

    // The segments of an interchange (terminator "~", no line breaks).
    std::vector<std::string> segments(const std::string& name) const {
        std::vector<std::string> out;
        std::string text = read(name), cur;
        for (char ch : text) {
            if (ch == '~') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(ch);
            }
        }
        return out;
    }
    static long countOf(const std::vector<std::string>& segs, const std::string& start) {
        return std::count_if(segs.begin(), segs.end(), [&](const std::string& s) { return s.starts_with(start); });
    }
public:
    // Sets fields of the first row of `table` whose key begins with `key`.
    void changeRow(const char* table, const std::string& key, Fields fields) {
        platform::WorkAreas areas(s());
        areas.select(1);
        ASSERT_TRUE(database::openTable(areas, database::table(table), 1));
        platform::Table& t = areas.current();
        ASSERT_TRUE(t.seek(key));
        ASSERT_TRUE(t.rlock());
        for (const auto& [name, value] : fields) {
            if (t.fields()[static_cast<size_t>(t.fieldIndex(name))].type == 'D')
                t.put(name, platform::Date::fromYMD(std::stoi(value.substr(0, 4)), std::stoi(value.substr(4, 2)),
                                                    std::stoi(value.substr(6, 2))));
            else
                t.put(name, value);
        }
        t.commit();
        areas.closeAll();
    }

protected:
    // Field `field` of the first row of `table` whose key begins with `key`.
    std::string field(const char* table, const std::string& key, const char* name) {
        RowReader r(s());
        return r.seek(table, 1, key).str(name);
    }
};

inline mode_t modeOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace zq::x12out::testing
