// Benefit tables: ids, details, Auto Generate, removal and the listing.
#include <gtest/gtest.h>

#include <array>

#include "codes/maint/benefits.hpp"
#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/text.hpp"

namespace zq::codes {
namespace {

using database::testing::DataDir;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Exercises the benefit functions against a fresh data directory that SetUp creates for each test.
// Rows the benefit functions do not write themselves, such as invoices, go straight into the
// tables through row and invoice. Benefits and their details are made with addBenefit and
// saveDetail, then read back through pairs or benefitListing. The removal test also runs a second
// process that holds a row lock, with two pipes fixing the order of events.
struct Benefits : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", "")); }
    void row(const char* table, Fields f) { database::testing::putRow(d.s(), table, f); }
    // An invoice with diagnoses (number, code) and lines (diagnosis number, line, procedure).
    void invoice(const std::string& id, Fields dx, std::vector<std::array<std::string, 3>> lines) {
        row("qdb120", {{"QDB12A", id}});
        for (auto& [n, code] : dx) row("qdb130", {{"QDB13A", id + n}, {"QDB13B", code}});
        // The line key is invoice id, diagnosis number, then line number, so the diagnosis number
        // ties a procedure to its qdb130 row. For "I000000001", {"02", "01", "93000"} is stored
        // under "I0000000010201" and pairs with the code of diagnosis "02", 401.9.
        for (auto& l : lines) row("qdb140", {{"QDB14A", id + l[0] + l[1]}, {"QDB14B", l[2]}});
    }
    // Keeps the order benefitDetails returns, so comparing with a literal vector also checks the
    // sort: procedure first, then diagnosis.
    std::vector<std::string> pairs(const std::string& id) {
        std::vector<std::string> out;
        for (const BenefitDetail& x : benefitDetails(d.s(), id)) out.push_back(x.procedure + "/" + x.diagnosis);
        return out;
    }
    DataDir d;
};

TEST_F(Benefits, IdsDetailsAndDuplicatePairs) {
    platform::Session& s = d.s();
    const std::string g = addBenefit(s, globalOwner);
    const std::string c = addBenefit(s, "I0000007");
    // Ids come from one sequence shared by the owners: the global benefit takes 1 and the
    // carrier's takes 2.
    EXPECT_EQ(g, "B0000001");
    EXPECT_EQ(c, "B0000002");
    EXPECT_TRUE(writeBenefitTitle(s, g, "PREVENTIVE"));
    ASSERT_EQ(benefits(s, globalOwner).size(), 1u);
    EXPECT_EQ(benefits(s, globalOwner)[0].title, "PREVENTIVE");
    EXPECT_EQ(benefits(s, "I0000007")[0].id, c);

    BenefitDetail x{0, "", "ANNUAL EXAM", "V70.0", "99395"};
    // The last argument picks the row: 0 adds a detail, a record number edits that row.
    EXPECT_EQ(saveDetail(s, g, x, 0), BenefitChange::Done);
    EXPECT_EQ(saveDetail(s, g, x, 0), BenefitChange::OnFile);
    EXPECT_EQ(saveDetail(s, c, x, 0), BenefitChange::Done);   // another benefit may hold it
    EXPECT_EQ(saveDetail(s, g, BenefitDetail{0, "", "", "", "99395"}, 0), BenefitChange::NoDiagnosis);
    EXPECT_EQ(saveDetail(s, g, BenefitDetail{0, "", "", "V70.0", ""}, 0), BenefitChange::NoProcedure);
    // Editing a row may keep its own pair, not take another row's.
    BenefitDetail y{0, "", "", "V20.2", "99391"};
    ASSERT_EQ(saveDetail(s, g, y, 0), BenefitChange::Done);
    // saveDetail returns only a status, so the new row's record number has to be read back before
    // it can be edited.
    const uint32_t second = benefitDetails(s, g)[0].recno;   // 99391/V20.2 sorts first
    y.description = "WELL CHILD";
    EXPECT_EQ(saveDetail(s, g, y, second), BenefitChange::Done);
    EXPECT_EQ(saveDetail(s, g, x, second), BenefitChange::OnFile);
    EXPECT_EQ(pairs(g), (std::vector<std::string>{"99391/V20.2", "99395/V70.0"}));
    EXPECT_EQ(deleteDetail(s, detailKey(g, "99391", "V20.2")), BenefitChange::Done);
    EXPECT_EQ(pairs(g), (std::vector<std::string>{"99395/V70.0"}));
}

TEST_F(Benefits, AutoGenerateTakesTheCarriersInvoicesOnce) {
    platform::Session& s = d.s();
    invoice("I000000001", {{"01", "250.00"}, {"02", "401.9"}}, {{"01", "01", "99213"}, {"02", "01", "93000"}});
    invoice("I000000002", {{"01", "V70.0"}, {"02", "X"}}, {{"01", "01", "99395"}, {"02", "01", "99211"}});
    // This row ties invoice I000000001 to carrier I0000007. Invoice I000000002 gets none, so the
    // carrier's run must yield only the first invoice's two pairs.
    row("qdb230", {{"QDB23A", "I000000001I0000007PB0000000001"}});
    const std::string c = addBenefit(s, "I0000007");
    EXPECT_EQ(autoGenerate(s, c, "I0000007"), 2u);
    EXPECT_EQ(pairs(c), (std::vector<std::string>{"93000/401.9", "99213/250.00"}));
    EXPECT_EQ(autoGenerate(s, c, "I0000007"), 0u);
    const std::string g = addBenefit(s, globalOwner);
    int last = -1;
    // The global owner is not limited to one carrier: two pairs from the first invoice plus
    // 99395/V70.0 from the second make 3.
    EXPECT_EQ(autoGenerate(s, g, globalOwner, [&](int p) { last = p; }), 3u);   // "X" is too short
    EXPECT_EQ(last, 100);
}

TEST_F(Benefits, RemovalTakesEveryDetailOrNone) {
    platform::Session& s = d.s();
    const std::string g = addBenefit(s, globalOwner);
    for (const char* dx : {"250.00", "401.9"}) ASSERT_EQ(saveDetail(s, g, {0, "", "", dx, "99213"}, 0), BenefitChange::Done);
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const auto dir = d.dir.path();
    // The locked row is the second of the two in key order. A removal that deleted as it went
    // along that order would already have lost 250.00 when it met the lock, which the count of 2
    // below would show.
    const std::string key = detailKey(g, "99213", "401.9");
    // The lock must belong to another process with its own session. The distinct return values
    // tell a failed open (1), a failed seek or lock (2) and a broken handshake (3) apart.
    pid_t pid = database::testing::startChild([&] {
        platform::Session other(dir, dir);
        other.areas().select(1);
        if (!database::QDBF4701(other)) return 1;
        platform::Table& t = other.areas().current();
        if (!t.seek(key) || !t.rlock()) return 2;
        char c = 'l';
        if (::write(fromChild[1], &c, 1) != 1 || ::read(toChild[0], &c, 1) != 1) return 3;
        return 0;
    });
    char c;
    // Blocks until the child reports that it holds the lock; without this wait the removal could
    // run first and succeed.
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    EXPECT_EQ(removeBenefit(s, g), BenefitChange::Locked);
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    // The child must have ended, and its lock with it, before the second removal is tried.
    EXPECT_EQ(database::testing::waitChild(pid), 0);
    EXPECT_EQ(pairs(g).size(), 2u);
    EXPECT_EQ(benefits(s, globalOwner).size(), 1u);
    EXPECT_EQ(removeBenefit(s, g), BenefitChange::Done);
    EXPECT_TRUE(pairs(g).empty());
    EXPECT_TRUE(benefits(s, globalOwner).empty());
}

TEST_F(Benefits, ListingGroupsByProcedure) {
    platform::Session& s = d.s();
    // Asked before any benefit exists. A benefit without details, listed at the end while another
    // one has some, gives two zero totals instead.
    EXPECT_EQ(benefitListing(s, "B0000001"), (std::vector<std::string>{"Empty Database"}));
    const std::string g = addBenefit(s, globalOwner);
    const std::string other = addBenefit(s, globalOwner);
    for (const char* dx : {"250.00", "401.9", "V70.0"}) ASSERT_EQ(saveDetail(s, g, {0, "", "CHECK", dx, "99213"}, 0), BenefitChange::Done);
    const std::vector<std::string> lines = benefitListing(s, g);
    // Three detail lines, one subtotal for the single procedure and two closing totals.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], std::string(6, ' ') + platform::padded("99213", 26) + platform::padded("250.00", 40) + "CHECK");
    EXPECT_EQ(lines[3], std::string(20, '-') + "  99213  has  3 diagnosis.");
    EXPECT_EQ(lines[4], std::string(60, '-') + "    1 Procedures");
    EXPECT_EQ(lines[5], std::string(70, '-') + "    3 Total Records");
    EXPECT_EQ(benefitListing(s, other), (std::vector<std::string>{std::string(60, '-') + "    0 Procedures",
                                                                   std::string(70, '-') + "    0 Total Records"}));
}

}  // namespace
}  // namespace zq::codes
