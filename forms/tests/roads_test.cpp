// One claim through every road that bills it: claim entry's recompute, the
// single-claim batch, the on-demand batch, the patient invoice, the
// CMS-1500 form (boxes 24F and 28), the NSF records and the 837 line
// charge. Every road must bill the same line amounts under each way of
// counting units (UNITS= letters A, B and C).
#include <gtest/gtest.h>

#include "claims/invoices.hpp"
#include "claims/single.hpp"
#include "claims/tests/fixture.hpp"
#include "comms/nsf.hpp"
#include "forms/cms1500.hpp"
#include "forms/invoice.hpp"
#include "forms/on_demand.hpp"
#include "forms/print_image.hpp"
#include "shell/zqini.hpp"
#include "x12out/claims.hpp"
#include "x12out/rows.hpp"
#include "x12out/segment.hpp"

namespace zq::forms {
namespace {

using claims::testing::DataDir;
using platform::Decimal;

const std::string kCarrier = "I0000001";
const std::string kPatient = "P0000010";
const std::string kCoverage = "C000000010";
const std::string kInvoice = "I000000010";

std::string isysini(char units) {
    std::string s = shell::SettingsStrings::defaults().isysini;
    s[12] = units;
    return s;
}

// A released claim of two lines: 3 units at 100.00 with modifier 59 (one
// unit) and half a supplement unit, and 2 units at 12.35.
void buildClaim(DataDir& d) {
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}, {"QDB01K", "987654321"}});
    d.carrier(kCarrier, "ACME", "DCF");
    d.selfPay(kPatient, kCoverage, kCarrier, kInvoice);
    d.setField("qdb140", kInvoice + "0101", "QDB14I", "3");
    d.addRow("qdb140", {{"QDB14A", kInvoice + "0102"}, {"QDB14B", "99213"}, {"QDB14G", "12.35"}, {"QDB14I", "2"}});
    d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}});
    d.addRow("qdb130", {{"QDB13A", kInvoice + "01"}, {"QDB13B", "401.9"}});
    d.addRow("qdb170", {{"QDB17A", "59"}, {"QDB17C", "1"}});
    d.addRow("qdb160", {{"QDB16A", kInvoice + "0101" + "01"}, {"QDB16B", "59"}, {"QDB16C", "1"}});
    d.addRow("qdb330", {{"QDB33A", kInvoice + "0101"}, {"QDB33C", "0.5"}});
}

// The qdb230 amounts of the invoice in `batch`, in line order.
std::vector<Decimal> filed(DataDir& d, const std::string& batch) {
    std::vector<Decimal> out;
    for (const std::string& row : d.rows("qdb230", {"QDB23A", "QDB23F"})) {
        if (row.find(batch) == std::string::npos) continue;
        Decimal amount;
        EXPECT_TRUE(Decimal::parse(row.substr(row.find('|') + 1), amount)) << row;
        out.push_back(amount);
    }
    return out;
}

// The NSF compile of `batch` with the default options.
comms::NsfCall nsfCall(DataDir& d, const std::string& batch) {
    comms::NsfCall n;
    n.provider = "P0000001";
    n.batch = batch;
    n.carrier = kCarrier;
    n.options = comms::CTL12503(d.s(), kCarrier, shell::SettingsStrings::defaults().iset5ini);
    return n;
}

// The 837's line charges (SV102) of lines 1 to `lines` of the test
// invoice in `batch`, then its claim amount (CLM02).
std::vector<Decimal> amounts837(DataDir& d, const std::string& batch, int lines) {
    x12out::ElementConfig cfg;
    x12out::Compile c(d.s(), cfg, x12out::Separators{});
    c.provider = "P0000001";
    c.carrier = kCarrier;
    c.batch = batch;
    x12out::RowReader rows(d.s());
    std::vector<Decimal> out;
    for (int n = 1; n <= lines; ++n) out.push_back(x12out::lineCharge(c, rows, kInvoice, n));
    out.push_back(x12out::claimAmount(c, rows, kInvoice));
    return out;
}

std::string money9(const Decimal& d) { return d.rescaled(2).str(9, 2); }

TEST(LineAmountsOnEveryRoad, UnitsWholeFractionalAndFree) {
    struct Case {
        char units;
        Decimal first, second;
    };
    // (3 + 1 + 0.5) x 100.00 and 2 x 12.35; tenths of the units and of the
    // modifier units; one unit of the line plus its other units.
    const Case cases[] = {{'A', Decimal(45000, 2), Decimal(2470, 2)},
                          {'B', Decimal(9000, 2), Decimal(247, 2)},
                          {'C', Decimal(25000, 2), Decimal(1235, 2)}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("UNITS letter ") + k.units);
        DataDir d;
        buildClaim(d);
        const std::string sys = isysini(k.units);
        const Decimal total = k.first + k.second;

        // Claim entry.
        EXPECT_EQ(claims::CTLD03200H(d.s(), sys, kInvoice), total);

        // The on-demand batch (read before the single claim changes the status).
        const std::string demand = newClaimBatch(
            d.s(), OnDemand{.invoice = kInvoice, .patient = kPatient, .provider = "P0000001", .isysini = sys,
                            .today = platform::Date::today()},
            kCoverage, kCarrier, kPatient);
        ASSERT_FALSE(demand.empty());
        EXPECT_EQ(filed(d, demand), (std::vector<Decimal>{k.first, k.second}));

        // The patient invoice: the line charges and the balance.
        const auto pages = invoicePages(d.s(), InvoicePage{.invoice = kInvoice, .guarantor = kPatient,
                                                           .provider = "P0000001", .isysini = sys});
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0][22].substr(45, 9), money9(k.first)) << pages[0][22];
        EXPECT_EQ(pages[0][23].substr(45, 9), money9(k.second)) << pages[0][23];
        EXPECT_EQ(pages[0][4].substr(69, 9), money9(total)) << "the invoice amount of claim entry";

        // The single-claim batch.
        claims::Processing p = d.processing();
        p.isysini = sys;
        const claims::SingleClaim one = claims::CTLD25401(d.s(), p, kInvoice, kPatient, kCoverage, 'B', {});
        ASSERT_EQ(one.outcome, claims::SingleClaim::Outcome::Processed);
        EXPECT_EQ(one.amount, total);
        EXPECT_EQ(filed(d, one.batch), (std::vector<Decimal>{k.first, k.second}));

        // The claim form of that batch: 24F of each line, box 28.
        {
            FormTables ft(d.s());
            const FormClaim c = claimOf(ft, one.batch, kCarrier, kInvoice, "?");
            const auto L = formLines(ft, c, shell::SettingsStrings::defaults().ihcfaini, sys);
            EXPECT_EQ(L[43].substr(48, 9), amountForm(k.first)) << L[43];
            EXPECT_EQ(L[45].substr(48, 9), amountForm(k.second)) << L[45];
            EXPECT_EQ(L[55].substr(50, 9), amountForm(total)) << L[55];
        }

        // NSF: the FA0 charges and the claim trailer.
        const comms::NsfCall n = nsfCall(d, one.batch);
        const comms::NsfResult r = comms::CTLD12500F(d.s(), n);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.charges, total);
        std::vector<std::string> fa0;
        std::string xa0;
        for (const std::string& row : d.rows("qdb370", {"QDB37B"})) {
            if (row.starts_with("FA0")) fa0.push_back(row.substr(70, 7));
            if (row.starts_with("XA0")) xa0 = row.substr(77, 7);
        }
        EXPECT_EQ(fa0, (std::vector<std::string>{comms::nsfMoney(k.first, 7), comms::nsfMoney(k.second, 7)}));
        EXPECT_EQ(xa0, comms::nsfMoney(total, 7));

        // The 837's line charges (SV102) and claim amount (CLM02).
        EXPECT_EQ(amounts837(d, one.batch, 2), (std::vector<Decimal>{k.first, k.second, total}));
    }
}

// A claim of thirteen lines of 10.00 with a seven-character code, a 20.00
// payment and a 5.00 debit adjustment: three forms of six, six and one
// lines on the print image, each totalling its own lines; all thirteen
// lines on the invoice, in NSF and in the 837.
TEST(LineAmountsOnEveryRoad, ThirteenLinesAndASevenCharacterCode) {
    DataDir d;
    d.addRow("qdb010", {{"QDB01A", "P0000001"}, {"QDB01B", "SMITH"}, {"QDB01K", "987654321"}});
    d.carrier(kCarrier, "ACME", "DCF");
    d.selfPay(kPatient, kCoverage, kCarrier, kInvoice);
    d.setField("qdb140", kInvoice + "0101", "QDB14G", "10.00");
    for (int n = 2; n <= 13; ++n)
        d.addRow("qdb140", {{"QDB14A", kInvoice + "01" + (n < 10 ? "0" : "") + std::to_string(n)},
                            {"QDB14B", "99213"}, {"QDB14G", "10.00"}, {"QDB14I", "1"}});
    d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT"}});
    d.addRow("qdb130", {{"QDB13A", kInvoice + "01"}, {"QDB13B", "S72001A"}});
    d.addRow("qdb150", {{"QDB15A", kInvoice + "0108"}, {"QDB15B", "A"}, {"QDB15E", "20.00"}, {"QDB15F", "E"}});
    d.addRow("qdb150", {{"QDB15A", kInvoice + "0001"}, {"QDB15B", "A"}, {"QDB15E", "5.00"}, {"QDB15F", "A"}});
    const std::string sys = isysini('A');
    claims::Processing p = d.processing();
    p.isysini = sys;
    const claims::SingleClaim one = claims::CTLD25401(d.s(), p, kInvoice, kPatient, kCoverage, 'B', {});
    ASSERT_EQ(one.outcome, claims::SingleClaim::Outcome::Processed);
    EXPECT_EQ(one.amount, Decimal(13000, 2));

    // The print image: three pages; box 28-30 of each its own lines, the
    // payment on the form of its line (8: the second), the adjustment on
    // the first; the code whole on every page.
    PrintImageCall pc;
    pc.batch = one.batch;
    pc.carrier = kCarrier;
    pc.options = shell::SettingsStrings::defaults().ihcfaini;
    pc.isysini = sys;
    pc.dataDir = d.path();
    pc.mode = 0;
    std::string error;
    ASSERT_EQ(compilePrintImage(d.s(), pc, error), 3 * 66) << error;
    const std::vector<std::string> rows = d.rows("qdb280", {"QDB28B"});
    ASSERT_EQ(rows.size(), 3u * 66);
    const char* boxes[] = {"    60 00      0 00    65 00", "    60 00     20 00    40 00", "    10 00      0 00    10 00"};
    for (size_t page = 0; page < 3; ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_TRUE(rows[page * 66 + 57].ends_with(boxes[page])) << rows[page * 66 + 57];
        EXPECT_TRUE(rows[page * 66 + 39].starts_with("S72001A")) << rows[page * 66 + 39];
    }

    // The invoice: thirteen lines of 10.00 and the balance after the payment
    // and the adjustment.
    const auto pages = invoicePages(d.s(), InvoicePage{.invoice = kInvoice, .guarantor = kPatient,
                                                       .provider = "P0000001", .isysini = sys});
    ASSERT_EQ(pages.size(), 1u);
    int charged = 0;
    for (int n = 22; n <= 51; ++n)
        if (pages[0][static_cast<size_t>(n)].find("99213") != std::string::npos &&
            pages[0][static_cast<size_t>(n)].substr(45, 9) == money9(Decimal(1000, 2)))
            ++charged;
    EXPECT_EQ(charged, 13);

    // NSF: thirteen lines and their total; the code does not fit the claim
    // record, so this claim is held back by name.
    const comms::NsfCall n = nsfCall(d, one.batch);
    comms::NsfResult r = comms::CTLD12500F(d.s(), n);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.heldBack.size(), 1u);
    EXPECT_NE(r.heldBack[0].find(kInvoice), std::string::npos);
    EXPECT_EQ(r.claims, 0);
    ASSERT_TRUE(comms::CTL12536(d.s(), one.batch, kCarrier, "?"));
    d.setField("qdb130", kInvoice + "01", "QDB13B", "S7200");
    r = comms::CTLD12500F(d.s(), n);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.lines, 13);
    EXPECT_EQ(r.charges, Decimal(13000, 2));

    // The 837.
    const std::vector<Decimal> x12 = amounts837(d, one.batch, 13);
    EXPECT_EQ(x12[12], Decimal(1000, 2));
    EXPECT_EQ(x12[13], Decimal(13000, 2));
}

}  // namespace
}  // namespace zq::forms
