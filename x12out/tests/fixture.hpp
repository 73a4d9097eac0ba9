// A small data directory for the segment builders: one provider, one
// institution, two carriers with contracts, a subscriber with a dependent
// patient and a patient who is his own subscriber, coverages, enrollments,
// an invoice with two lines, a facility, three referring sources and a
// batch. Made once per test program; tests only read it.
//
// The ids:
//   provider P0000001 (SSN, tax id, NPI), institution I0000001 (QDB26K
//   blank), institution I0000002 (QDB26K "A")
//   carriers I0000123 "ACME HEALTH" (plan "A", payer id ACME1) and
//   I0000124 "MEDICARE PART B" (plan "B", no payer id)
//   contracts P0000001+I0000123 (with its 837 configuration row),
//   P0000001+I0000124, I0000001+I0000123, RS000003+I0000123,
//   clearing service CS000001+I0000000
//   subscriber P0000011 (male, 05/01/1970) with dependent patient P0000010
//   (female, 02/03/2010, relation "D"); P0000012 is his own subscriber
//   (no birth date); P0000013 has separators in his name
//   coverages C000000001 (P0000011 at I0000123), C000000002 (P0000012 at
//   I0000124), C000000003 (P0000011 at I0000124, the patient's secondary)
//   invoice I000000100 of P0000010 by P0000001, referring RS000001 ("A"),
//   rendering RS000002, attending RS000003; lines 0101 (site 01, letter D)
//   and 0102 (ordering RS000001, line rendering RS000002)
//   invoice I000000200 of P0000012, no lines
//   facility P000000101 site P0000001 "SPRINGFIELD CLINIC"
//   batch PB0000000123 (alternate id ALT000123)
#pragma once
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "database/tests/fixture.hpp"
#include "shell/keyfile.hpp"
#include "x12out/segment.hpp"

namespace zq::x12out::testing {

using Fields = std::initializer_list<std::pair<const char*, std::string>>;

// Appends one row; dates as "YYYYMMDD", numbers as text.
inline void addRow(platform::Session& s, const char* table, Fields fields) {
    const database::TableDef& def = database::table(table);
    s.areas().select(1);
    ASSERT_TRUE(database::openTable(s, def, 1));
    platform::Table& t = s.areas().current();
    ASSERT_TRUE(t.append());
    for (const auto& [name, value] : fields) {
        const database::FieldRow* f = def.field(name);
        ASSERT_NE(f, nullptr) << table << "." << name;
        if (f->type == 'D') {
            t.put(name, platform::Date::fromDTOS(value));
        } else if (f->type == 'N') {
            platform::Decimal d;
            ASSERT_TRUE(platform::Decimal::parse(value, d)) << value;
            t.put(name, d);
        } else {
            t.put(name, value);
        }
    }
    t.commit();
    s.areas().close();
}

inline std::string padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

inline void fillClaimData(platform::Session& s) {
    addRow(s, "qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}, {"QDB01S", "JOHN"}, {"QDB01T", "Q"},
                         {"QDB01C", "12 MAIN ST"}, {"QDB01D", "SUITE 4"}, {"QDB01E", "SPRINGFIELD"},
                         {"QDB01F", "IL"}, {"QDB01G", "62701"}, {"QDB01J", "123456789"},
                         {"QDB01K", "987654321"}, {"QDB01V", "1234567893"}, {"QDB01Q", "207Q00000X"}});
    addRow(s, "qdb260", {{"QDB26A", "I0000001"}, {"QDB26B", "GENERAL HOSPITAL"}, {"QDB26C", "1 HOSPITAL RD"},
                         {"QDB26E", "SPRINGFIELD"}, {"QDB26F", "IL"}, {"QDB26G", "62702"},
                         {"QDB26L", "111222333"}, {"QDB26M", "282N00000X"}, {"QDB26O", "1999999984"}});
    addRow(s, "qdb260", {{"QDB26A", "I0000002"}, {"QDB26B", "COUNTY HOSPITAL"}, {"QDB26K", "A"}});
    addRow(s, "qdb100", {{"QDB10A", "I0000123"}, {"QDB10B", "ACME HEALTH"}, {"QDB10C", "PO BOX 100"},
                         {"QDB10E", "CHICAGO"}, {"QDB10F", "IL"}, {"QDB10G", "60601"}, {"QDB10H", "ACME1"},
                         {"QDB10N", "A"}});
    addRow(s, "qdb100", {{"QDB10A", "I0000124"}, {"QDB10B", "MEDICARE PART B"}, {"QDB10N", "B"}});
    addRow(s, "qdb020", {{"QDB02A", "P0000001I0000123"}, {"QDB02B", "PROV-ACME-77"}, {"QDB02D", "I"},
                         {"QDB02E", padded("SUBMIT01", 16) + "NUM001"}, {"QDB02K", "SMITH BILLING"},
                         {"QDB02L", "12 MAIN ST"}, {"QDB02N", "SPRINGFIELD"}, {"QDB02O", "IL"},
                         {"QDB02P", "62701"}, {"QDB02Q", "2175550100"}, {"QDB02R", "JANE DOE"},
                         {"QDB02T", "ACMERCV"}, {"QDB02U", "00501"}});
    addRow(s, "qdb660", {{"QDB66A", "P0000001I0000123AB"}, {"QDB66B", "F"}, {"QDB66C", "SENDERISA"},
                         {"QDB66D", "RECEIVERISA"}, {"QDB66F", "APPRCV"}});
    addRow(s, "qdb020", {{"QDB02A", "P0000001I0000124"}, {"QDB02B", "PROV-MCR-1"}, {"QDB02D", "I"},
                         {"QDB02E", "SUBMIT02"}, {"QDB02T", "MCRRCV"}, {"QDB02U", "00401"}, {"QDB02V", "30"}});
    addRow(s, "qdb020", {{"QDB02A", "I0000001I0000123"}, {"QDB02B", "INST-ACME-1"}, {"QDB02D", "A"},
                         {"QDB02E", "INSTSUB"}, {"QDB02K", "GENERAL BILLING"}, {"QDB02T", "ACMEINST"}});
    addRow(s, "qdb020", {{"QDB02A", "RS000003I0000123"}, {"QDB02B", "ATT-77"}});
    addRow(s, "qdb020", {{"QDB02A", "CS000001I0000000"}, {"QDB02D", "G"}, {"QDB02E", "CLEARSUB"},
                         {"QDB02K", "CLEARING HOUSE"}, {"QDB02Q", "8005550123"}, {"QDB02R", "HELP DESK"},
                         {"QDB02T", "CLEARRCV"}, {"QDB02U", "00501"}});

    addRow(s, "qdb040", {{"QDB04A", "P0000010"}, {"QDB04B", "EMILY"}, {"QDB04D", "DOE"},
                         {"QDB04E", "9 ELM ST"}, {"QDB04G", "SPRINGFIELD"}, {"QDB04H", "IL"},
                         {"QDB04I", "62704"}, {"QDB04M", "20100203"}, {"QDB04N", "C"}});
    addRow(s, "qdb040", {{"QDB04A", "P0000011"}, {"QDB04B", "RICHARD"}, {"QDB04C", "A"}, {"QDB04D", "DOE"},
                         {"QDB04E", "9 ELM ST"}, {"QDB04F", "APT 2"}, {"QDB04G", "SPRINGFIELD"},
                         {"QDB04H", "IL"}, {"QDB04I", "62704"}, {"QDB04M", "19700501"}, {"QDB04N", "B"}});
    addRow(s, "qdb040", {{"QDB04A", "P0000012"}, {"QDB04B", "SAM"}, {"QDB04D", "ROE"},
                         {"QDB04E", "3 OAK AVE"}, {"QDB04G", "PEORIA"}, {"QDB04H", "IL"}, {"QDB04I", "61602"}});
    addRow(s, "qdb040", {{"QDB04A", "P0000013"}, {"QDB04B", "PAT>RICK"}, {"QDB04D", "O*BRIEN~JR^"},
                         {"QDB04E", "1 A*B ST~"}, {"QDB04M", "19800101"}, {"QDB04N", "B"}});
    addRow(s, "qdb050", {{"QDB05A", "P0000011"}, {"QDB05B", "P0000010"}, {"QDB05C", "D"}});
    addRow(s, "qdb050", {{"QDB05A", "P0000012"}, {"QDB05B", "P0000012"}, {"QDB05C", "B"}});
    addRow(s, "qdb060", {{"QDB06A", "C000000001"}, {"QDB06B", "P0000011"}, {"QDB06C", "I0000123"},
                         {"QDB06D", "MEM123"}, {"QDB06E", "GRP9"}, {"QDB06F", "GOLD PLAN"}});
    addRow(s, "qdb060", {{"QDB06A", "C000000002"}, {"QDB06B", "P0000012"}, {"QDB06C", "I0000124"},
                         {"QDB06D", "1EG4TE5MK72"}});
    addRow(s, "qdb060", {{"QDB06A", "C000000003"}, {"QDB06B", "P0000011"}, {"QDB06C", "I0000124"},
                         {"QDB06D", "9XY8"}, {"QDB06F", "MEDICARE B"}});
    addRow(s, "qdb060", {{"QDB06A", "C000000004"}, {"QDB06B", "P0000013"}, {"QDB06C", "I0000123"},
                         {"QDB06D", "M*1~2"}});
    addRow(s, "qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000010B"}});
    addRow(s, "qdb070", {{"QDB07A", "C000000003"}, {"QDB07B", "P0000010C"}});
    addRow(s, "qdb070", {{"QDB07A", "C000000002"}, {"QDB07B", "P0000012B"}});

    addRow(s, "qdb120", {{"QDB12A", "I000000100"}, {"QDB12C", "P0000010A"}, {"QDB12D", "P0000001"},
                         {"QDB12E", "RS000001"}, {"QDB12F", "125.00"}, {"QDB12K", "A"},
                         {"QDB12R", padded("", 8) + padded("RS000002", 32) + padded("RS000003", 16)}});
    addRow(s, "qdb120", {{"QDB12A", "I000000200"}, {"QDB12C", "P0000012A"}, {"QDB12D", "P0000001"},
                         {"QDB12K", "B"}, {"QDB12E", "RS000001"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000001000101"}, {"QDB14B", "99213"}, {"QDB14E", "01D"},
                         {"QDB14G", "75.00"}, {"QDB14I", "1"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000001000102"}, {"QDB14B", "81002"}, {"QDB14E", "01D"},
                         {"QDB14G", "50.00"}, {"QDB14I", "1"}, {"QDB14K", "RS000001RS000002"}});
    addRow(s, "qdb180", {{"QDB18A", "P000000101"}, {"QDB18B", "SPRINGFIELD CLINIC"}, {"QDB18C", "5 CLINIC WAY"},
                         {"QDB18E", "SPRINGFIELD"}, {"QDB18F", "IL"}, {"QDB18G", "62703"},
                         {"QDB18K", "P0000001"}, {"QDB18R", "1111111112"}});
    addRow(s, "qdb320", {{"QDB32A", "RS000001"}, {"QDB32B", "WELBY"}, {"QDB32C", "MARCUS"}, {"QDB32M", "J"},
                         {"QDB32D", "7 PARK PL"}, {"QDB32F", "SPRINGFIELD"}, {"QDB32G", "IL"},
                         {"QDB32H", "62705"}, {"QDB32J", "2175550199"}, {"QDB32P", "1000000004"}});
    addRow(s, "qdb320", {{"QDB32A", "RS000002"}, {"QDB32B", "HOUSE"}, {"QDB32C", "GREG"},
                         {"QDB32O", "2000000008"}, {"QDB32P", "3000000001"}, {"QDB32R", "207R00000X"}});
    addRow(s, "qdb320", {{"QDB32A", "RS000003"}, {"QDB32B", "GREY"}, {"QDB32C", "MEREDITH"},
                         {"QDB32N", "UPIN3"}, {"QDB32R", "207RA0000X"}});
    addRow(s, "qdb200", {{"QDB20A", "PB0000000123"}, {"QDB20B", "I0000123"}, {"QDB20L", "ALT000123"}});
}

// The data directory, made once per test program when a test first needs it.
class ClaimData {
public:
    static const std::filesystem::path& dir() {
        static Holder h;
        return h.dir.path();
    }

private:
    struct Holder {
        database::testing::TempDir dir;
        Holder() {
            platform::Session s(dir.path(), dir.path());
            if (!database::createDataDirectory(s, dir.path(), "ZQK4M510", ""))
                throw std::runtime_error("the fixture data directory could not be made");
            fillClaimData(s);
        }
    };
};

// A test's own session in the shared data directory, a zq.cfg text and a
// compile of provider P0000001, carrier I0000123, batch PB0000000123 on
// 03/04/2025 at 09:15.
class BuilderTest : public ::testing::Test {
protected:
    platform::Session s{ClaimData::dir(), ClaimData::dir()};
    ElementConfig cfg;
    std::unique_ptr<Compile> c;

    // Reads `zqcfg` as the compile's zq.cfg and makes the compile.
    Compile& compile(std::string_view zqcfg, std::string_view carrier = "I0000123") {
        shell::KeyFile f = shell::KeyFile::fromText(zqcfg, 80);
        cfg = {readElements(f, carrier), readTables(f, carrier)};
        c = std::make_unique<Compile>(s, cfg, compileSeparators(cfg.elements));
        c->provider = "P0000001";
        c->carrier = std::string(carrier);
        c->batch = "PB0000000123";
        c->today = platform::Date::fromYMD(2025, 3, 4);
        c->hhmm = "0915";
        return *c;
    }
};

}  // namespace zq::x12out::testing
