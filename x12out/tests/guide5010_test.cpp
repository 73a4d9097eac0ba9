// Claims in a 5010 set follow the implementation guide named in GS08; the
// same builders under a 4010 group keep the 4010-era values (the other
// builder tests run without a guide and are the 4010 goldens).
#include <gtest/gtest.h>

#include "x12out/claims.hpp"
#include "x12out/generator.hpp"
#include "x12out/parties.hpp"
#include "x12out/tests/fixture.hpp"

namespace zq::x12out {
namespace {

using testing::BuilderTest;

// Writes the segment's own switch, then one per element from 01, with a zero before single digits:
// on("AC.REF", 3) switches on AC.REF, AC.REF01, AC.REF02 and AC.REF03. The extra lines go last, as
// the tests rely on a later line for a key replacing an earlier one.
std::string on(const std::string& name, int n, const std::string& values = "") {
    std::string out = name + "=ON\r\n";
    for (int i = 1; i <= n; ++i) out += name + (i < 10 ? "0" : "") + std::to_string(i) + "=ON\r\n";
    return out + values;
}

// Every segment the cases below use, switched on, with the generator's
// 4010 claim values (CLM10 "B") as an older zq.cfg would have them.
std::string config() {
    std::string cfg = "[X12837]\r\n";
    for (const char* p : {"AA.", "AB.", "AC.", "AD.", "AE.", "AF.", "AG.", "AH.", "AI.", "AJ.", "AK.", "AL.", "AM.",
                          "AN.", "AT.", "AU.", "AP."}) {
        // The number is the highest element that gets a switch. Only the first entry names
        // std::pair: the list's element type is deduced from it and the other braces convert to
        // it.
        for (auto [seg, n] : {std::pair{"NM1", 9}, {"REF", 3}, {"PRV", 3}, {"CLM", 20}, {"DTP", 3}, {"AMT", 3},
                              {"HI", 8}, {"CL1", 4}, {"SV1", 21}, {"SV2", 7}})
            cfg += on(std::string(p) + seg, n);
    }
    // The REF without a prefix is the one built with an empty prefix in the header case. The loop
    // has already switched on CLM06 and CLM10 without a value, so these lines must follow it.
    cfg += on("REF", 3) + "AG.CLM06=ON,Y\r\nAG.CLM10=ON,B\r\n";
    return cfg;
}

// kClaim and kClaim3 differ only in the fourth id. The expected texts depend on the records these
// ids find in the fixture, so one changed id can upset several cases.
const ClaimIds kClaim{"P0000011", "P0000010", "C000000001", "I000000100", "P0000001", "", 0};
const ClaimIds kClaim3{"P0000011", "P0000010", "C000000001", "I000000300", "P0000001", "", 0};
const ClaimIds kHospital{"P0000012", "P0000012", "C000000002", "I000000500", "P0000001", "", 0};
const ClaimIds kIcd9{"P0000013", "P0000013", "C000000004", "I000000700", "P0000001", "", 0};

ClaimIds line(ClaimIds ids, int n) {
    ids.line = n;
    return ids;
}

struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the tables must not capture anything.
    std::string (*build)(const Compile&);
    const char* v4010;   // as before
    const char* v5010;
};

void expectBoth(Compile& k, const char* guide4010, const char* guide5010, std::initializer_list<Case> cases) {
    for (const char* guide : {guide4010, guide5010}) {
        // One Compile serves both passes and only its guide changes, so a difference in output
        // comes from the guide. After the call it still holds the 5010 guide.
        k.guide = guide;
        for (const Case& c : cases) EXPECT_EQ(c.build(k), k.v5010() ? c.v5010 : c.v4010) << c.what << " " << guide;
    }
}

TEST_F(BuilderTest, ProfessionalClaimFollowsItsGuide) {
    Compile& k = compile(config());
    // An empty expected text means that the builder writes no segment. In the CLM case, 4010 ends
    // in Y**Y**B, which is CLM06, CLM08 and CLM10; in 5010 the B goes, and the separators left at
    // the end go with it.
    expectBoth(k, "004010X098A1", "005010X222A1", {
        {"billing provider tax id",
         [](auto& k) { return CTL21314E(k, "AC.", 4, kClaim); }, "REF*G2*PROV-ACME-77~", "REF*EI*987654321~"},
        {"pay-to: an address", [](auto& k) { return CTL21310(k, "AD.", kPayTo, kClaim); },
         "NM1*87*2*SMITH*JOHN*Q***XX*1234567893~", "NM1*87*2~"},
        {"pay-to REF", [](auto& k) { return CTL21314E(k, "AD.", 4, kClaim); }, "REF*G2*PROV-ACME-77~", ""},
        {"patient: no member id", [](auto& k) { return CTL21310(k, "AF.", kPatient, kClaim); },
         "NM1*QC*1*DOE*EMILY****MI*MEM123~", "NM1*QC*1*DOE*EMILY~"},
        {"attending: NPI only", [](auto& k) { return CTL21310(k, "AT.", kAttending, kClaim); },
         "NM1*71*1*GREY*MEREDITH****24*UPIN3~", "NM1*71*1*GREY*MEREDITH~"},
        {"header REF*87", [](auto& k) { return CTL21314E(k, "", 1, kClaim3); }, "", ""},
        {"AMT C5", [](auto& k) { return CTL21314C(k, "AG.", 1, kClaim3); }, "AMT*C5*999.99~", ""},
        {"AMT F5 stays", [](auto& k) { return CTL21314C(k, "AG.", 2, kClaim3); }, "AMT*F5*20~", "AMT*F5*20~"},
        {"CLM10 B is no 5010 code", [](auto& k) { return CTL21314(k, "AG.", kClaim3); },
         "CLM*ACCT300*151***11>B>1*Y**Y**B~", "CLM*ACCT300*151***11>B>1*Y**Y~"},
        {"billing PRV", [](auto& k) { return CTL21310D(k, "AC.", 1, kClaim); }, "PRV*PT*ZZ*207Q00000X~",
         "PRV*BI*PXC*207Q00000X~"},
        {"rendering PRV without taxonomy", [](auto& k) { return CTL21310D(k, "AJ.", 3, kIcd9); }, "PRV*PE~", ""},
        {"ICD-10 qualifiers", [](auto& k) { return CTL21322A(k, "AG.", kClaim3); },
         "HI*BK>25000*BF>4019*BF>V700~", "HI*ABK>25000*ABF>4019*ABF>V700~"},
        {"ICD-9 before 2015-10-01", [](auto& k) { return CTL21322A(k, "AG.", kIcd9); }, "HI*BK>78650~",
         "HI*BK>78650~"},
    });
}

TEST_F(BuilderTest, FiveOTenClaimTenTakesP) {
    // config() already sets CLM10 to B and the appended line overrides it, so this shows that 5010
    // drops the value B and not the element.
    Compile& k = compile(config() + "AG.CLM10=ON,P\r\n");
    k.guide = "005010X222A1";
    EXPECT_EQ(CTL21314(k, "AG.", kClaim3), "CLM*ACCT300*151***11>B>1*Y**Y**P~");
}

TEST_F(BuilderTest, InstitutionalClaimFollowsItsGuide) {
    Compile& k = compile(config() + "AG.CLM07=ON,A\r\n", "I0000124");
    k.institution = "I0000002";
    // CLM07 follows CLM06, so the dropped CLM06 leaves an empty place in 5010: 13>A>7*Y*A***B
    // becomes 13>A>7**A. The DTP, BH and AMT cases expect the same text twice, to catch a 5010
    // rule that reaches too far.
    expectBoth(k, "004010X096A1", "005010X223A2", {
        {"CLM06 and CLM10 not used", [](auto& k) { return CTL21314(k, "AG.", kHospital); },
         "CLM*P0000012*500***13>A>7*Y*A***B~", "CLM*P0000012*500***13>A>7**A~"},
        {"patient status", [](auto& k) { return CTL21309P(k, "AG.", kHospital); }, "CL1*1*7~", "CL1*1*7*01~"},
        {"discharge hour", [](auto& k) { return CTL21314A(k, "AG.", 8, kHospital); }, "DTP*096*TM*1645~",
         "DTP*096*TM*1645~"},
        {"principal diagnosis", [](auto& k) { return CTL21322B(k, "AG.", 1, kHospital); }, "HI*BK>25000~",
         "HI*ABK>25000~"},
        {"other diagnoses", [](auto& k) { return CTL21322B(k, "AG.", 2, kHospital); }, "HI*BF>4019*BF>V700~",
         "HI*ABF>4019*ABF>V700~"},
        {"occurrence codes keep theirs", [](auto& k) { return CTL21322B(k, "AG.", 4, kHospital); },
         "HI*BH>11>D8>20250101~", "HI*BH>11>D8>20250101~"},
        {"other payer paid", [](auto& k) { return CTL21314C(k, "AM.", 3, kHospital); }, "AMT*D*300~", "AMT*D*300~"},
    });
}

// An earlier payer that paid nothing is still reported (AMT*D*0), and a
// rendering source whose only id is its NPI keeps it with NPI=OFF.
TEST_F(BuilderTest, PaidNothingAndNpiOnlyRendering) {
    Compile& k = compile(config());
    EXPECT_EQ(CTL21314C(k, "AM.", 3, kIcd9), "AMT*D*0~");
    k.ix12ini[8] = 'B';   // NPI=OFF
    EXPECT_EQ(CTL21310(k, "AJ.", kRendering, kIcd9), "NM1*82*1*NPIONLY*NORA****XX*3000000019~");
    // This provider has a tax id to use in place of the NPI, so 24 replaces XX. The switch stays
    // off for the 5010 check below, which is what makes that check meaningful.
    EXPECT_EQ(CTL21310(k, "AC.", kBillingProvider, kClaim), "NM1*85*2*SMITH JOHN Q*****24*987654321~");
    // 5010 names the billing provider by its NPI whatever the choice.
    k.guide = "005010X222A1";
    EXPECT_EQ(CTL21310(k, "AC.", kBillingProvider, kClaim), "NM1*85*2*SMITH JOHN Q*****XX*1234567893~");
}

TEST_F(BuilderTest, RevenueCodeOnlyLineHasNoProcedure) {
    Compile& k = compile(config() + "AH.SV202=ON\r\n", "I0000124");
    k.institution = "I0000002";
    k.guide = "005010X223A2";
    EXPECT_EQ(CTL21314M(k, "AH.", line(kHospital, 1)), "SV2*0450*HC>99284*500*DA*1~");
}

}  // namespace
}  // namespace zq::x12out
