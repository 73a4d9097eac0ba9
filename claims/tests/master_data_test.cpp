// Contracts, providers and sites, fees, referring sources, the group
// conversion and pre-authorizations.
#include <gtest/gtest.h>

#include "claims/master_data.hpp"
#include "claims/tests/fixture.hpp"
#include "platform/paths.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;
using platform::Date;
using platform::Decimal;

// Runs the master data functions and compares the ids, codes and messages they return and the rows
// they leave in the tables. A typed confirmation ignores case and outer blanks but needs the whole
// word. The add functions build keys by joining ids and codes, number new records after existing
// ones and report a repeat without storing a second row. For pre-authorizations, the texts are
// first checked for given figures and then looked up by id, where usage comes from the linked
// invoices. Steps within a test share data, so an inserted one can shift later ids and counts.
TEST(MasterData, YesInAnyCaseConfirms) {
    const std::pair<const char*, bool> cases[] = {{"YES", true}, {"yes", true}, {"Yes", true}, {" yes ", true},
                                                  {"no", false}, {"", false},   {"YE", false}, {"YESS", false}};
    for (const auto& [typed, yes] : cases) EXPECT_EQ(confirmedYes(typed), yes) << typed;
}

TEST(MasterData, ContractLettersByKindAndDuplicates) {
    DataDir d;
    // Carrier I0000002 sends through the clearing house: letter 2 "B".
    platform::writeFileAtomic(d.path() / "zq.ini", "[X12-I0000002]\r\nINTERCHANGECONTROL=CLEARING\r\n");
    EXPECT_EQ(carrierX12Letter2(d.s(), "I0000001"), 'A');
    EXPECT_EQ(carrierX12Letter2(d.s(), "I0000002"), 'B');
    struct Case {
        ContractOwner kind;
        const char* owner;
        const char* carrier;
        int mode;
        const char* letters;   // C D F G H I
    };
    const Case cases[] = {
        {ContractOwner::Solo, "P0000001", "I0000001", 1, "AAAAAF"},
        {ContractOwner::Solo, "P0000002", "I0000002", 1, "BAAAAF"},
        {ContractOwner::Solo, "P0000003", "I0000002", 2, "BIAAAF"},
        {ContractOwner::Group, "P0000004", "I0000002", 1, "AAAAAA"},
        {ContractOwner::Institution, "I0000001", "I0000002", 1, "BAAAAA"},
        {ContractOwner::Institution, "I0000009", "I0000001", 1, "AAAAAA"},
        {ContractOwner::Referring, "RS000001", "I0000002", 1, "AAAAAA"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(addContract(d.s(), c.kind, c.owner, c.carrier, c.mode), AddResult::Added) << c.owner;
        EXPECT_EQ(d.field("qdb020", std::string(c.owner) + c.carrier, "QDB02C") +
                      d.field("qdb020", std::string(c.owner) + c.carrier, "QDB02D") +
                      d.field("qdb020", std::string(c.owner) + c.carrier, "QDB02F") +
                      d.field("qdb020", std::string(c.owner) + c.carrier, "QDB02G") +
                      d.field("qdb020", std::string(c.owner) + c.carrier, "QDB02H") +
                      d.field("qdb020", std::string(c.owner) + c.carrier, "QDB02I"),
                  c.letters)
            << c.owner;
        EXPECT_EQ(addContract(d.s(), c.kind, c.owner, c.carrier, c.mode), AddResult::Duplicate);
    }
    // Neither "?" nor the six-character "I00001" passes as a carrier id. These refusals and the
    // repeated adds above store nothing, which leaves the row count at the seven cases.
    EXPECT_EQ(addContract(d.s(), ContractOwner::Group, "P0000004", "?", 1), AddResult::NotAnId);
    EXPECT_EQ(addContract(d.s(), ContractOwner::Group, "P0000004", "I00001", 1), AddResult::NotAnId);
    EXPECT_EQ(d.rows("qdb020", {"QDB02A"}).size(), 7u);
    EXPECT_EQ(duplicateContractMessage(ContractOwner::Referring).second, " Carrier ID already in database.");
    EXPECT_EQ(duplicateContractMessage(ContractOwner::Solo).first, "Provider Insurance Contract Error");
}

TEST(MasterData, ProvidersSitesFeesAndSources) {
    DataDir d;
    EXPECT_EQ(addProvider(d.s(), "I0000001"), "P0000001");
    EXPECT_EQ(d.rows("qdb010", {"QDB01A", "QDB01M", "QDB01N"}), (std::vector<std::string>{"P0000001|A|A"}));
    // Adding the provider also creates its site 01, keyed P0000001 + 01, and links it to the
    // institution in QDB18K.
    EXPECT_EQ(d.rows("qdb180", {"QDB18A", "QDB18J", "QDB18K"}), (std::vector<std::string>{"P000000101|A|I0000001"}));
    // Sites 01 and 02 give 03; a deleted site still holds its number.
    EXPECT_EQ(addSite(d.s(), "P0000001", "?"), "02");
    EXPECT_EQ(addSite(d.s(), "P0000001", "I0000001"), "03");
    database::testing::putRow(d.s(), "qdb180", testing::Fields{{"QDB18A", "P000000104"}}, true);
    EXPECT_EQ(addSite(d.s(), "P0000001", ""), "05");
    // Site numbers run per provider: P0000002 has no site yet and gets 01, although P0000001 has
    // reached 05.
    EXPECT_EQ(addSite(d.s(), "P0000002", ""), "01");
    // The "?" passed for site 02 ends up as an empty link, not as text.
    EXPECT_EQ(d.field("qdb180", "P000000102", "QDB18K"), "");

    EXPECT_EQ(addFee(d.s(), "P0000001", "99213"), AddResult::Added);
    EXPECT_EQ(addFee(d.s(), "P0000001", "99213"), AddResult::Duplicate);
    EXPECT_EQ(d.rows("qdb030", {"QDB03A", "QDB03C"}), (std::vector<std::string>{"P000000199213|1"}));

    EXPECT_EQ(ADDA06400(d.s()), "RS000001");
    EXPECT_EQ(ADDA06400(d.s()), "RS000002");
}

TEST(MasterData, GroupConversionIsAllOrNothing) {
    DataDir d;
    d.addRow("qdb200", {{"QDB20A", "PB0000000001"}, {"QDB20B", "P0000001"}});
    d.addRow("qdb190", {{"QDB19A", "RB0000000001"}, {"QDB19H", "P0000001"}});
    d.addRow("qdb180", {{"QDB18A", "P000000101"}, {"QDB18B", "MAIN OFFICE"}});
    d.addRow("qdb180", {{"QDB18A", "P000000102"}, {"QDB18B", "ANNEX"}});
    int seeded = 0;
    // One table at a time is held open. While qdb180 is held the other two are free, so a
    // conversion that wrote as it went would already have changed them.
    for (const char* held : {"qdb200.dbf", "qdb190.dbf", "qdb180.dbf"}) {
        database::testing::HeldOpen other(d.path(), held);
        ASSERT_TRUE(other.opened());
        const ConversionResult r = convertToGroup(d.s(), [&] { ++seeded; });
        EXPECT_FALSE(r.done);
        EXPECT_NE(r.message.find(std::string(held).substr(0, 6) + " is in use by another user"), std::string::npos)
            << r.message;
    }
    // Checked after all three refusals: the callback has not run and both tables still name the
    // provider.
    EXPECT_EQ(seeded, 0);
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20B"), "P0000001");
    EXPECT_EQ(d.field("qdb190", "RB0000000001", "QDB19H"), "P0000001");
    // Clears the error flag so that the run that must succeed does not start with a state left by
    // the refused ones.
    d.s().netErr = false;

    const ConversionResult r = convertToGroup(d.s(), [&] { ++seeded; });
    ASSERT_TRUE(r.done) << r.message;
    EXPECT_EQ(seeded, 1);
    EXPECT_EQ(d.field("qdb200", "PB0000000001", "QDB20B"), "I0000001");
    EXPECT_EQ(d.field("qdb190", "RB0000000001", "QDB19H"), "I0000001");
    // The site names stay; each site is linked to the institution.
    EXPECT_EQ(d.rows("qdb180", {"QDB18A", "QDB18B", "QDB18K"}),
              (std::vector<std::string>{"P000000101|MAIN OFFICE|I0000001", "P000000102|ANNEX|I0000001"}));
}

TEST(PreAuthorization, TextsByTypeModeAndStatus) {
    const Decimal used(12550, 2), authorized(50000, 2);
    struct Case {
        char type, status;
        int days, mode;
        const char* text;
    };
    // Mode 1 gives a short name, 2 a title, 3 the usage, 4 title and usage together and 5 the
    // number. Type A has no usage, so mode 3 is empty and mode 4 equals mode 2. Type D reads as
    // expired from 0 days on even with status B, while status C reads as used for type A and as
    // expired for type B. Blanks are compared too, such as the two before "2 of 3" in mode 4.
    const Case cases[] = {
        {'A', 'B', 0, 1, "Singular"},
        {'A', 'B', 0, 2, " Singular Pre Authorization"},
        {'A', 'B', 0, 3, ""},
        {'A', 'B', 0, 4, " Singular Pre Authorization"},
        {'B', 'B', 0, 1, "Multiple Visit"},
        {'B', 'B', 0, 2, "Multiple Visit Pre Authorization "},
        {'B', 'B', 0, 3, "2 of 3 visits used."},
        {'B', 'B', 0, 4, "Multiple Visit Pre Authorization with  2 of 3 visits used."},
        {'C', 'B', 0, 1, "Dollar Value"},
        {'C', 'B', 0, 3, "$125.50 of $500.00 used."},
        {'C', 'B', 0, 4, "Dollar Value Pre Authorization $125.50 of $500.00 used."},
        {'D', 'B', 5, 1, "Time Span"},
        {'D', 'B', 5, 3, "5 days till expiration."},
        {'D', 'B', 1, 3, "1 day till expiration."},
        {'D', 'B', 5, 4, "Time Span Pre Authorization with 5 days till expiration."},
        {'D', 'B', 0, 1, "Authorization Expired"},
        {'D', 'B', -2, 2, "Pre Authorization has expired."},
        {'D', 'B', 0, 3, ""},
        {'A', 'C', 0, 1, "Authorization Used"},
        {'A', 'C', 0, 2, "Pre Authorization has been used."},
        {'B', 'C', 0, 1, "Authorization Expired"},
        {'C', 'C', 0, 4, ""},
        {'B', 'B', 0, 5, "Authorization Number : AUTH-1"},
        {'D', 'C', 0, 5, "Authorization Number : AUTH-1"},
    };
    for (const Case& c : cases) {
        // Visits and amounts are filled in for each case alike, so the text has to pick those of
        // its own type: B reads 2 of 3, C reads 125.50 of 500.00.
        PreAuthText p{.id = "PA000001", .status = c.status, .type = c.type, .visitsUsed = 2, .visitsAuthorized = 3,
                      .amountUsed = used, .amountAuthorized = authorized, .daysLeft = c.days, .number = "AUTH-1"};
        EXPECT_EQ(CTL27900(p, c.mode), c.text) << c.type << c.status << c.days << " mode " << c.mode;
    }
    EXPECT_EQ(CTL27900({.id = "?"}, 2), "No Pre Authorization Present.");
    // The leading P and the zeros before 120 are dropped, while the zero at the end stays.
    EXPECT_EQ(preAuthDisplayId("PA000120"), "A-120");
}

TEST(PreAuthorization, UsageClaimFormTextsAndLinkRefusals) {
    DataDir d;
    const Date today = Date::fromYMD(2026, 12, 17);
    // The rows differ in type, status, limits and end date. QDB43B is fixed at P0000009, which is
    // how the summary below finds them.
    auto auth = [&](const char* id, const char* type, const char* status, const char* visits, const char* amount,
                    const std::string& end) {
        d.addRow("qdb430", {{"QDB43A", id}, {"QDB43B", "P0000009"}, {"QDB43C", "C000000001"}, {"QDB43D", type},
                            {"QDB43E", status}, {"QDB43F", "N1"}, {"QDB43G", visits}, {"QDB43H", amount},
                            {"QDB43J", end}});
    };
    auth("PA000001", "A", "B", "0", "0", "");
    auth("PA000002", "B", "B", "3", "0", "");
    auth("PA000003", "C", "B", "0", "150.00", "");
    auth("PA000004", "D", "B", "0", "0", "20261217");   // ends today
    auth("PA000005", "D", "B", "0", "0", "20261216");   // ended yesterday
    auth("PA000006", "B", "A", "9", "0", "");           // off
    auth("PA000007", "C", "B", "0", "500.00", "");
    // QDB12J holds the authorization's id. Visits and amounts used are worked out from these links
    // and from QDB12F.
    auto invoice = [&](const char* id, const char* link, const char* amount) {
        d.addRow("qdb120", {{"QDB12A", id}, {"QDB12J", link}, {"QDB12F", amount}});
    };
    invoice("I000000001", "PA000001", "10");
    for (const char* i : {"I000000002", "I000000003", "I000000004"}) invoice(i, "PA000002", "10");
    invoice("I000000005", "PA000003", "100.00");
    invoice("I000000006", "PA000003", "50.00");
    invoice("I000000007", "PA000007", "20.00");
    invoice("I000000008", "", "0");

    struct Link {
        const char* id;
        const char* invoice;
        const char* refusal;
    };
    // A limit refuses once it is reached: three linked invoices against 3 visits, or 100.00 +
    // 50.00 against 150.00. PA000007, at 20.00 of 500.00, still accepts another invoice.
    const Link links[] = {
        {"PA000001", "I000000008", "Pre Authorization in use by Invoice : I000000001"},
        {"PA000001", "I000000001", ""},   // its own invoice
        {"PA000002", "I000000008", "Pre Authorization Usage Exceeded "},
        {"PA000003", "I000000008", "Pre Authorization Amount Exceeded"},
        {"PA000004", "I000000008", ""},   // 0 days left still links
        {"PA000005", "I000000008", "Pre Authorization Expired "},
        {"PA000006", "I000000008", "-"},  // not active
        {"PA000007", "I000000008", ""},
    };
    for (const Link& l : links) EXPECT_EQ(preAuthLinkRefusal(d.s(), l.id, l.invoice, today), l.refusal) << l.id;

    // On its end date the text already says expired, although the same authorization passes the
    // link check above.
    EXPECT_EQ(CTL27904(d.s(), "PA000004", 1, today), "Authorization Expired");
    EXPECT_EQ(CTL27904(d.s(), "PA000002", 4, today), "Multiple Visit Pre Authorization with  3 of 3 visits used.");
    EXPECT_EQ(CTL27904(d.s(), "PA000007", 3, today), "$20.00 of $500.00 used.");
    EXPECT_EQ(CTL27904(d.s(), "PA000006", 1, today), "Not in Use");
    EXPECT_EQ(CTL27904(d.s(), "PA000006", 2, today), "Pre Authorization not in use.");
    EXPECT_EQ(CTL27904(d.s(), "PA000006", 3, today), "");
    EXPECT_EQ(CTL27904(d.s(), "?", 2, today), "No Pre Authorization Present.");

    // The summary: the person's Active ones only (not PA000006, not another
    // person's), in id order, with the claim-form text of the mode.
    d.addRow("qdb430", {{"QDB43A", "PA000000"}, {"QDB43B", "P0000010"}, {"QDB43D", "A"}, {"QDB43E", "B"}});
    // PA000000 has the lowest id and would lead the list if the person were not filtered. Each
    // entry is the display id, two blanks and the text of the mode.
    EXPECT_EQ(CTL27901(d.s(), "P0000009", 1, today),
              (std::vector<std::string>{"A-1  Singular", "A-2  Multiple Visit", "A-3  Dollar Value",
                                        "A-4  Authorization Expired", "A-5  Authorization Expired",
                                        "A-7  Dollar Value"}));
    EXPECT_EQ(CTL27901(d.s(), "P0000009", 5, today).front(), "A-1  Authorization Number : N1");
    EXPECT_TRUE(CTL27901(d.s(), "P0000011", 1, today).empty());

    ASSERT_TRUE(linkPreAuth(d.s(), "I000000008", "PA000007"));
    EXPECT_EQ(d.field("qdb120", "I000000008", "QDB12J"), "PA000007");
    EXPECT_EQ(addPreAuth(d.s(), "P0000009", "C000000001"), "PA000008");
    // The short "C0001" gives an empty id and adds no row, so PA000008, numbered after PA000007,
    // is still the last one below.
    EXPECT_EQ(addPreAuth(d.s(), "P0000009", "C0001"), "");
    EXPECT_EQ(d.rows("qdb430", {"QDB43A", "QDB43B", "QDB43C", "QDB43D", "QDB43E", "QDB43G"}).back(),
              "PA000008|P0000009|C000000001|A|B|0");
}

}  // namespace
}  // namespace zq::claims
