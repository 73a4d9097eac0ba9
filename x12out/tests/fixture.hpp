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
inline void addRow(platform::Session& s, const char* table, Fields fields) { database::testing::putRow(s, table, fields); }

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

// Claims for the claim and service-line builders and the batches that the
// compile tests compile:
//   invoice I000000300 of P0000010 (subscriber P0000011, coverage
//   C000000001): amount 999.99 on file, lines 0101 (99214, fee 100.00, 10
//   units, 02/01-02/03/2025, four modifiers, documentation of form 0102,
//   an NDC) and 0201 (J3420, fee 25.50, 2 units, pointers to 2 and 1,
//   ambulance documentation, drug in qdb680), notes, a pre-authorization,
//   a patient payment, a contract adjustment and an insurance payment
//   invoice I000000400: one equipment line (documentation kind "2")
//   invoice I000000500: institutional (case CM000001 with diagnoses,
//   occurrences, values, condition codes), a revenue-code line, an
//   insurance payment
//   invoice I000000600 of P0000013, his own subscriber (C000000004)
//   invoice I000000700 (no batch): rendering RS000009 (NPI only), an ICD-9
//   diagnosis dated 2014, a first insurance payment of 0.00
//   batch PB0000000123, carrier I0000123 ("J"): I000000100, I000000300,
//   I000000600, with their batch-line rows (I000000300's lines billed at
//   100.00 and 51.00); batch PB0000000124, carrier I0000124: I000000500
//   batch PB0000000125, carrier I0000123: I000000600, queued in qdb370
//   the transmission script template of contract P0000001 + I0000123; logon USER1
//   and password Secret1 in the 837 configuration row
inline void fillBatchData(platform::Session& s) {
    addRow(s, "qdb120", {{"QDB12A", "I000000300"}, {"QDB12C", "P0000010C"}, {"QDB12D", "P0000001"},
                         {"QDB12E", "RS000001"}, {"QDB12F", "999.99"}, {"QDB12J", "PA000001"}, {"QDB12K", "A"},
                         {"QDB12Q", "B"}, {"QDB12S", "CLIA123"}, {"QDB12V", "ACCT300"}});
    addRow(s, "qdb130", {{"QDB13A", "I00000030001"}, {"QDB13B", "250.00"}, {"QDB13C", "20250110"},
                         {"QDB13D", "20250125"}, {"QDB13G", "B"}, {"QDB13L", "20250105"}, {"QDB13M", "20250107"}});
    addRow(s, "qdb130", {{"QDB13A", "I00000030002"}, {"QDB13B", "401.9"}});
    addRow(s, "qdb130", {{"QDB13A", "I00000030004"}, {"QDB13B", "V70.0"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000003000101"}, {"QDB14B", "99214"}, {"QDB14C", "20250201"},
                         {"QDB14D", "20250203"}, {"QDB14E", "01D"}, {"QDB14G", "100.00"}, {"QDB14I", "1"},
                         {"QDB14J", "BB"}, {"QDB14L", "LINECTL1"}, {"QDB14N", "PA000001"}, {"QDB14P", "80.00"},
                         {"QDB14Q", "0002143380"}, {"QDB14R", "10"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000003000201"}, {"QDB14B", "J3420"}, {"QDB14C", "20250201"},
                         {"QDB14D", "20250201"}, {"QDB14E", "01D"}, {"QDB14G", "25.50"}, {"QDB14I", "2"},
                         {"QDB14J", "BB"}, {"QDB14S", "22"}});
    const char* mods[] = {"25", "59", "GT", "76"};
    for (int m = 0; m < 4; ++m)
        addRow(s, "qdb160", {{"QDB16A", "I0000003000101 " + std::to_string(m + 1)}, {"QDB16B", mods[m]}});
    addRow(s, "qdb680", {{"QDB68A", "J3420"}, {"QDB68B", "00409488801"}});
    // Line documentation: form 0102 with answers Y, (none), N, D; certification
    // type "A"; conditions at 147 and 153.
    std::string doc(200, ' ');
    doc.replace(0, 9, "00102Y ND");
    doc[34] = 'A';
    doc.replace(131, 1, "6");
    doc[146] = 'B';
    doc[152] = 'B';
    addRow(s, "qdb330", {{"QDB33A", "I0000003000101"}, {"QDB33B", doc}, {"QDB33D", "OXYGEN NOTE"}});
    std::string ambulance(200, ' ');
    ambulance.replace(0, 5, "AB150");
    ambulance.replace(5, 2, "12");
    ambulance.replace(14, 11, "PICKUP ADDR");
    ambulance.replace(64, 9, "DROP ADDR");
    ambulance.replace(114, 9, "TRIP NOTE");
    addRow(s, "qdb330", {{"QDB33A", "I0000003000201"}, {"QDB33B", ambulance}});
    addRow(s, "qdb150", {{"QDB15A", "I0000003000001"}, {"QDB15C", "20250215"}, {"QDB15E", "20.00"}, {"QDB15F", "C"}});
    addRow(s, "qdb150", {{"QDB15A", "I0000003000101"}, {"QDB15C", "20250301"}, {"QDB15E", "15.00"}, {"QDB15F", "F"}});
    addRow(s, "qdb150", {{"QDB15A", "I0000003000101"}, {"QDB15C", "20250302"}, {"QDB15E", "65.00"}, {"QDB15F", "E"}});
    addRow(s, "qdb360", {{"QDB36A", "I000000300      E   1"}, {"QDB36B", "PATIENT SEEN FOR FOLLOW UP"}});
    addRow(s, "qdb360", {{"QDB36A", "I000000300      E   2"}, {"QDB36B", "  AND LAB WORK"}});
    addRow(s, "qdb360", {{"QDB36A", "I000000300      E9999"}});
    addRow(s, "qdb360", {{"QDB36A", "I0000003000101  E   1"}, {"QDB36B", "LINE NOTE"}});
    addRow(s, "qdb430", {{"QDB43A", "PA000001"}, {"QDB43F", "AUTH777"}, {"QDB43K", "REF9F"}});
    addRow(s, "qdb570", {{"QDB57A", "I000000300"}, {"QDB57R", "PC-CLAIM-1"}});
    addRow(s, "qdb420", {{"QDB42A", "P0000001"}, {"QDB42C", "P0000010"}, {"QDB42B", "C000000003"},
                         {"QDB42D", "D"}, {"QDB42E", "B"}});

    addRow(s, "qdb120", {{"QDB12A", "I000000400"}, {"QDB12C", "P0000012C"}, {"QDB12D", "P0000001"},
                         {"QDB12F", "50.00"}, {"QDB12U", "B"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000004000101"}, {"QDB14B", "E0431"}, {"QDB14E", "01D"},
                         {"QDB14G", "50.00"}, {"QDB14I", "1"}});
    std::string dme(200, ' ');
    dme.replace(0, 6, "2E0431");
    dme.replace(49, 2, "DA");
    dme.replace(51, 2, "30");
    dme.replace(66, 5, "50.00");
    dme.replace(84, 6, "500.00");
    dme[102] = '1';
    addRow(s, "qdb330", {{"QDB33A", "I0000004000101"}, {"QDB33B", dme}});

    addRow(s, "qdb120", {{"QDB12A", "I000000500"}, {"QDB12C", "P0000012C"}, {"QDB12D", "P0000001"},
                         {"QDB12F", "500.00"}, {"QDB12H", "CM000001"}});
    addRow(s, "qdb130", {{"QDB13A", "I00000050001"}, {"QDB13B", "250.00"}, {"QDB13L", "20250101"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000005000101"}, {"QDB14B", "99284"}, {"QDB14E", "01D"},
                         {"QDB14G", "500.00"}, {"QDB14I", "1"}, {"QDB14M", "0450"}, {"QDB14O", "B"}});
    addRow(s, "qdb150", {{"QDB15A", "I0000005000001"}, {"QDB15C", "20250310"}, {"QDB15E", "300.00"}, {"QDB15F", "E"}});
    addRow(s, "qdb390", {{"QDB39A", "CM000001"}, {"QDB39B", "I0000002"}, {"QDB39D", "P0000012"},
                         {"QDB39F", "A"}, {"QDB39G", "13"}, {"QDB39J", "7"}, {"QDB39K", "01"}, {"QDB39L", "02"},
                         {"QDB39R", "1"}, {"QDB39S", "7"}, {"QDB39T", "1645"}, {"QDB39U", "20250101"},
                         {"QDB39V", "20250105"}});
    addRow(s, "qdb510", {{"QDB51A", "CM000001"}, {"QDB51B", "250.00"}, {"QDB51D", "401.9"}, {"QDB51E", "V70.0"}});
    addRow(s, "qdb590", {{"QDB59A", "CM000001"}, {"QDB59B", "11"}, {"QDB59C", "20250101"}, {"QDB59D", "42"},
                         {"QDB59R", "70"}, {"QDB59S", "20250101"}, {"QDB59T", "20250103"}});
    addRow(s, "qdb690", {{"QDB69A", "CM000001"}, {"QDB69B", "80"}, {"QDB69C", "5.00"}});

    addRow(s, "qdb120", {{"QDB12A", "I000000600"}, {"QDB12C", "P0000013C"}, {"QDB12D", "P0000001"},
                         {"QDB12F", "75.00"}});
    addRow(s, "qdb130", {{"QDB13A", "I00000060001"}, {"QDB13B", "J06.9"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000006000101"}, {"QDB14B", "99213"}, {"QDB14C", "20250220"},
                         {"QDB14E", "01D"}, {"QDB14G", "75.00"}, {"QDB14I", "1"}});
    addRow(s, "qdb070", {{"QDB07A", "C000000004"}, {"QDB07B", "P0000013B"}});

    // Invoice I000000700 (in no batch): rendering RS000009, whose only id is
    // its NPI, an ICD-9 diagnosis on a 2014 line, and an insurance payment
    // of 0.00 as its first cash entry.
    addRow(s, "qdb320", {{"QDB32A", "RS000009"}, {"QDB32B", "NPIONLY"}, {"QDB32C", "NORA"}, {"QDB32P", "3000000019"}});
    addRow(s, "qdb120", {{"QDB12A", "I000000700"}, {"QDB12C", "P0000013C"}, {"QDB12D", "P0000001"},
                         {"QDB12F", "75.00"}, {"QDB12R", "        RS000009"}});
    addRow(s, "qdb130", {{"QDB13A", "I00000070001"}, {"QDB13B", "786.50"}});
    addRow(s, "qdb140", {{"QDB14A", "I0000007000101"}, {"QDB14B", "99213"}, {"QDB14C", "20140930"},
                         {"QDB14E", "01D"}, {"QDB14G", "75.00"}, {"QDB14I", "1"}});
    addRow(s, "qdb150", {{"QDB15A", "I0000007000001"}, {"QDB15C", "20141101"}, {"QDB15E", "0.00"}, {"QDB15F", "E"}});

    // The batches.
    addRow(s, "qdb210", {{"QDB21A", "PB0000000123I0000123J"}, {"QDB21B", "A"}});
    for (const char* invoice : {"I000000100", "I000000300"})
        addRow(s, "qdb220", {{"QDB22A", std::string("I0000123PB0000000123") + invoice + "J"},
                             {"QDB22B", "P0000011"}, {"QDB22C", "A"}, {"QDB22E", "C000000001"},
                             {"QDB22F", "P0000010"}});
    addRow(s, "qdb220", {{"QDB22A", "I0000123PB0000000123I000000600J"}, {"QDB22B", "P0000013"}, {"QDB22C", "A"},
                         {"QDB22E", "C000000004"}, {"QDB22F", "P0000013"}});
    const struct {
        const char* invoice;
        const char* line;
        const char* amount;
    } filed[] = {{"I000000100", "0101", "75.00"}, {"I000000100", "0102", "50.00"},
                 {"I000000300", "0101", "100.00"}, {"I000000300", "0201", "51.00"},
                 {"I000000600", "0101", "75.00"}};
    for (const auto& f : filed)
        addRow(s, "qdb230", {{"QDB23A", std::string(f.invoice) + "I0000123PB0000000123"}, {"QDB23B", f.line},
                             {"QDB23C", "A"}, {"QDB23F", f.amount}});
    addRow(s, "qdb200", {{"QDB20A", "PB0000000124"}, {"QDB20B", "I0000002"}});
    addRow(s, "qdb210", {{"QDB21A", "PB0000000124I0000124J"}, {"QDB21B", "A"}});
    addRow(s, "qdb220", {{"QDB22A", "I0000124PB0000000124I000000500J"}, {"QDB22B", "P0000012"}, {"QDB22C", "A"},
                         {"QDB22E", "C000000002"}, {"QDB22F", "P0000012"}});
    addRow(s, "qdb200", {{"QDB20A", "PB0000000125"}, {"QDB20B", "P0000001"}});
    addRow(s, "qdb210", {{"QDB21A", "PB0000000125I0000123J"}, {"QDB21B", "A"}});
    addRow(s, "qdb220", {{"QDB22A", "I0000123PB0000000125I000000600J"}, {"QDB22B", "P0000013"}, {"QDB22C", "A"},
                         {"QDB22E", "C000000004"}, {"QDB22F", "P0000013"}});
    addRow(s, "qdb370", {{"QDB37A", "PB0000000125I0000123"}, {"QDB37B", "QUEUED"}});

    // The 837 configuration row's logon and password, and the script.
    {
        const database::TableDef& def = database::table("qdb660");
        s.areas().select(1);
        ASSERT_TRUE(database::openTable(s, def, 1));
        platform::Table& t = s.areas().current();
        ASSERT_TRUE(t.seek("P0000001I0000123AB"));
        ASSERT_TRUE(t.rlock());
        t.put("QDB66G", "USER1");
        t.put("QDB66H", "Secret1");
        t.put("QDB66I", "8005550199");
        t.commit();
        s.areas().close();
    }
    const char* script[] = {"SET PORT 128",           "login $logon x",        "PASSWORD $PASSWORD",
                            "SEND $SENDFILE NOW",     "RECEIVE $RECEIVEFILE",  "$LOGON IN COLUMN 1",
                            "DIAL $PHONENUMBER",      "BAD $#FOO",             "HANGUP"};
    int n = 0;
    for (const char* line : script) {
        std::string number = std::to_string(++n);
        addRow(s, "qdb360", {{"QDB36A", "P0000001I0000123I" + std::string(4 - number.size(), ' ') + number},
                             {"QDB36B", line}});
    }
    addRow(s, "qdb360", {{"QDB36A", "P0000001I0000123I9999"}});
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
            fillBatchData(s);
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
