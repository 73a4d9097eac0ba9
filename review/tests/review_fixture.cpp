/*
 * Writes the rows of one claim into a test data directory and sets up the context that points at
 * them. The constructor adds the rows first and then fills the context with the ids used in their
 * keys; with() hands out changed copies of that context and leaves the fixture's own as it is. The
 * tables are tied together by ids that recur inside longer keys, so an id changed in one row has
 * to be changed in the rows and context fields that repeat it.
 */
#include "review/tests/review_fixture.hpp"

#include <stdexcept>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "shell/zqini.hpp"

namespace zq::review::testing {

// planType goes into QDB10N of carrier I0000001, the claim's own; the second carrier keeps "A"
// whatever the caller passes.
ReviewClaim::ReviewClaim(char planType) {
    d.addRow("qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "ACME HEALTH"}, {"QDB10N", std::string(1, planType)}});
    d.addRow("qdb100", {{"QDB10A", "I0000009"}, {"QDB10B", "OTHER PLAN"}, {"QDB10N", "A"}});
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "WELBY"}, {"QDB01S", "MARCUS"}, {"QDB01R", "MD"},
                        {"QDB01C", "9 CLINIC RD"}, {"QDB01D", "SUITE 4"}, {"QDB01E", "SPRINGFIELD"},
                        {"QDB01F", "IL"}, {"QDB01G", "62701"}, {"QDB01J", "123456789"}, {"QDB01K", "361234567"},
                        {"QDB01L", "IL-998877"}});
    d.addRow("qdb180", {{"QDB18A", "P000000111"}, {"QDB18B", "WEST SIDE CLINIC"}, {"QDB18C", "12 WEST ST"},
                        {"QDB18D", "FLOOR 2"}, {"QDB18E", "SPRINGFIELD"}, {"QDB18F", "IL"}, {"QDB18G", "627019999"}});
    // The key is the provider id followed by the carrier id, eight characters each.
    d.contract("P0000001I0000001", {{"QDB02B", "PIN12345678901234"}, {"QDB02C", "B"}});
    d.person("P0000002", {{"QDB04B", "JOHN"}, {"QDB04C", "Q"}, {"QDB04D", "PUBLIC"}, {"QDB04K", "3095551234"},
                          {"QDB04N", "B"}, {"QDB04O", "C"}, {"QDB04L", "987654321"}, {"QDB04M", "19750315"}});
    d.person("P0000003", {{"QDB04B", "MARY"}, {"QDB04D", "PUBLIC"}, {"QDB04E", "7 ELM ST"}, {"QDB04G", "PEORIA"},
                          {"QDB04K", "3095559876"}, {"QDB04M", "19770704"}, {"QDB04N", "C"}});
    d.relation("P0000003", "P0000002", 'C');
    d.relation("P0000002", "P0000002", 'B');
    d.addRow("qdb060", {{"QDB06A", "C000000001"}, {"QDB06B", "P0000003"}, {"QDB06C", "I0000001"},
                        {"QDB06D", "POL-1"}, {"QDB06E", "GRP-77"}, {"QDB06F", "STATE EMPLOYEES"}});
    d.addRow("qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000002B"}, {"QDB07C", "B"}});
    d.addRow("qdb110", {{"QDB11A", "I000000001"}, {"QDB11B", "C"}, {"QDB11C", "20260105"}});
    // QDB12C holds the person id and one more letter; CTLD27800 takes the first eight characters,
    // so "P0000002C" gives P0000002.
    d.addRow("qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000002C"}, {"QDB12D", "P0000001"},
                        {"QDB12E", "RS000001"}, {"QDB12F", "150.00"}, {"QDB12I", "C"}, {"QDB12J", "PA000001"}});
    d.addRow("qdb320", {{"QDB32A", "RS000001"}, {"QDB32B", "REFERRERSONLONGNAME"}, {"QDB32C", "ALEXANDRINA"}});
    d.contract("RS000001I0000001", {{"QDB02B", "REF55"}});
    d.addRow("qdb430", {{"QDB43A", "PA000001"}, {"QDB43F", "AUTH-4242"}});
    d.addRow("qdb130", {{"QDB13A", "I00000000101"}, {"QDB13B", " 250.00"}, {"QDB13C", "20260103"}, {"QDB13E", "F"}});
    d.addRow("qdb130", {{"QDB13A", "I00000000102"}, {"QDB13B", "401.9"}});
    // The key grows from the invoice: I000000001, then 01 for the diagnosis row above, then 01 for
    // the line. The second line ends in 0202 and so belongs to diagnosis 02.
    d.addRow("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14C", "20260105"},
                        {"QDB14D", "20260106"}, {"QDB14E", "11B"}, {"QDB14F", "B"}, {"QDB14G", "50.00"},
                        {"QDB14I", "2"}});
    d.addRow("qdb140", {{"QDB14A", "I0000000010202"}, {"QDB14B", "85025"}, {"QDB14C", "20260105"},
                        {"QDB14E", "00D"}, {"QDB14F", "F"}, {"QDB14G", "10.00"}, {"QDB14I", "3"}});
    d.addRow("qdb160", {{"QDB16A", "I0000000010101 1"}, {"QDB16B", "25"}, {"QDB16C", "1"}});
    d.addRow("qdb160", {{"QDB16A", "I0000000010101 2"}, {"QDB16B", "59X"}});
    d.addRow("qdb330", {{"QDB33A", "I0000000010101"}, {"QDB33B", "0"}, {"QDB33C", "2"}});
    // Of the three payments of this line the screen test expects 40 in item 3 of the totals, which
    // is the row with C; the rows with A and G are there to be left out.
    d.addRow("qdb150", {{"QDB15A", "I0000000010101"}, {"QDB15E", "40.00"}, {"QDB15F", "C"}});
    d.addRow("qdb150", {{"QDB15A", "I0000000010101"}, {"QDB15E", "5.00"}, {"QDB15F", "A"}});
    d.addRow("qdb150", {{"QDB15A", "I0000000010101"}, {"QDB15E", "99.00"}, {"QDB15F", "G"}});
    c.batch = "PB0000000001";
    c.invoice = "I000000001";
    c.person = "P0000002";
    c.carrier = "I0000001";
    c.provider = "P0000001";
    c.institution = "?";
    c.ihcfaini = shell::SettingsStrings::defaults().ihcfaini;
    c.isysini = shell::SettingsStrings::defaults().isysini;
}

// Works on a copy, so one fixture can serve several settings.
Context ReviewClaim::with(char units, const std::string& form) const {
    Context x = c;
    // Short strings are filled up with 'A' before they are written by index.
    if (x.isysini.size() < 13) x.isysini.resize(13, 'A');
    x.isysini[12] = units;
    if (x.ihcfaini.size() < form.size()) x.ihcfaini.resize(form.size(), 'A');
    // A '.' in form keeps the letter already there: "..B" changes the third letter and no other.
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] != '.') x.ihcfaini[i] = form[i];
    return x;
}

}  // namespace zq::review::testing

