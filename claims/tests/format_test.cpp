// The claim output format code: the carrier's letters, the contract's mode
// and letters, the X12 transaction rows, and the clearing-service case, as
// one table of cases over one data directory.
#include <gtest/gtest.h>

#include "claims/format.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

struct Case {
    const char* label;
    const char* letters;      // carrier QDB10J, QDB10K, QDB10L ("" no carrier row)
    const char* contract;     // QDB02D, QDB02G, QDB02I of the deciding contract ("" none)
    const char* ab;           // type letter of the 837 row ("" none)
    const char* ae;           // type letter of the 278 row ("" none)
    bool clearing;            // the carrier is linked to the clearing service given
    bool institution;         // an institution owns the work
    const char* expected;
};

const Case kCases[] = {
    {"unknown carrier keeps the start", "", "", "", "", false, false, "?AA"},
    {"submission A keeps the start", "ACF", "FAF", "", "", false, false, "?AA"},
    {"paper A", "BAF", "", "", "", false, false, "?BE"},
    {"paper B", "BBF", "", "", "", false, false, "?BE"},
    {"paper C", "BCF", "", "", "", false, false, "BAA"},
    {"paper D", "BDF", "", "", "", false, false, "AAA"},
    {"paper E", "BEF", "", "", "", false, false, "EAA"},
    {"paper F", "BFF", "", "", "", false, false, "FAA"},
    {"paper G", "BGF", "", "", "", false, false, "DAA"},
    {"paper H", "BHF", "", "", "", false, false, "LAA"},
    {"paper other letter keeps", "BZF", "", "", "", false, false, "?AA"},
    {"electronic B", "CCB", "", "", "", false, false, "CAA"},
    {"electronic C", "DCC", "", "", "", false, false, "GAA"},
    {"electronic D", "CCD", "", "", "", false, false, "HAA"},
    {"electronic E", "CCE", "", "", "", false, false, "IAA"},
    {"electronic F", "CCF", "", "", "", false, false, "JAA"},
    {"electronic G", "CCG", "", "", "", false, false, "KAA"},
    {"electronic H", "CCH", "", "", "", false, false, "LAA"},
    {"electronic other letter", "CCA", "", "", "", false, false, "?BC"},
    {"contract inactive leaves", "CCF", "AAA", "", "", false, false, "JAA"},
    {"contract not processing", "CCF", "BCF", "", "", false, false, "?AJ"},
    {"contract paper only", "CCF", "CCF", "", "", false, false, "BAA"},
    {"contract transmission", "BCF", "IAE", "", "", false, false, "IAA"},
    {"837 row above E", "BCF", "", "F", "", false, false, "JAA"},
    {"837 row of type E does not count", "BCF", "", "E", "", false, false, "BAA"},
    {"278 row above E", "CCF", "", "", "F", false, false, "KAA"},
    {"institution's contract decides", "CCF", "BCF", "", "", false, true, "?AJ"},
    {"clearing service: electronic D", "BCB", "", "", "", true, false, "HAA"},
    {"clearing service contract", "BCB", "IAF", "", "", true, false, "JAA"},
    {"clearing 278 row of type F is not enough", "BCB", "", "", "F", true, false, "HAA"},
    {"clearing 278 row above I", "BCB", "", "", "J", true, false, "KAA"},
};

TEST(FormatCodeTest, RuleTable) {
    testing::DataDir d;
    // One carrier (and one clearing service) per case.
    int n = 0;
    for (const Case& c : kCases) {
        ++n;
        char id[16], cs[16];
        std::snprintf(id, sizeof id, "I00000%02d", n);
        std::snprintf(cs, sizeof cs, "CS0000%02d", n);
        if (*c.letters) d.carrier(id, c.label, c.letters, c.clearing ? cs : "");
        const std::string owner = c.clearing ? cs : c.institution ? "I0000099" : "P0000001";
        const std::string key = owner + (c.clearing ? std::string("I0000000") : std::string(id));
        if (*c.contract) {
            d.contract(key, {{"QDB02D", std::string(1, c.contract[0])},
                             {"QDB02G", std::string(1, c.contract[1])},
                             {"QDB02I", std::string(1, c.contract[2])}});
            // The provider's own contract must not decide when an institution owns the work.
            if (c.institution) d.contract(std::string("P0000001") + id, {{"QDB02D", "C"}, {"QDB02G", "C"}});
        }
        if (*c.ab) d.addRow("qdb660", {{"QDB66A", key + "AB"}, {"QDB66B", c.ab}});
        if (*c.ae) d.addRow("qdb660", {{"QDB66A", key + "AE"}, {"QDB66B", c.ae}});
    }
    n = 0;
    for (const Case& c : kCases) {
        ++n;
        char id[16], cs[16];
        std::snprintf(id, sizeof id, "I00000%02d", n);
        std::snprintf(cs, sizeof cs, "CS0000%02d", n);
        EXPECT_EQ(CTL18205(d.s(), "?AA", id, c.institution ? "I0000099" : "?", "P0000001", c.clearing ? cs : "?"),
                  c.expected)
            << c.label;
    }
}

TEST(FormatCodeTest, ProviderTransactionRowCountsUnderAnInstitution) {
    testing::DataDir d;
    d.carrier("I0000001", "ACME", "BCF");
    d.addRow("qdb660", {{"QDB66A", "P0000001I0000001AE"}, {"QDB66B", "F"}});
    EXPECT_EQ(CTL18205(d.s(), "?AA", "I0000001", "I0000099", "P0000001", "?"), "KAA");
    EXPECT_EQ(CTL18205(d.s(), "?AA", "I0000001", "I0000099", "P0000002", "?"), "BAA");
}

}  // namespace
}  // namespace zq::claims
