// The 837 named fields: the dictionary's groups for every name, and the
// values of one table of names over the small fixtures (two billing
// providers, an item of two claims, three claim types, 4010 and 5010).
#include <gtest/gtest.h>

#include "shell/keyfile.hpp"
#include "x12in/fields837.hpp"
#include "x12in/loader.hpp"
#include "x12in/tests/fixtures837.hpp"

using namespace zq::x12in;

namespace {

// Tests name lookup at three levels: the bare name-to-group resolver, the small text converters,
// and Fields837 answering names over whole interchanges built in memory. Loaded carries the data
// for the last of these: segment strings are joined, parsed into r, and then indexed by item into
// index. Each test passes both members to a Fields837 with the same ItemKind::Set that built the
// index, and asks through header() or claim(). An empty string is the expected answer wherever a
// name has no value.
struct Loaded {
    LoadResult r;
    ItemIndex index;
    // A constructor cannot use the ASSERT macros, which return from the function, so a bad load is
    // recorded with its report and the test runs on. Later mismatches in that test may then be
    // mere consequences of the failed load.
    explicit Loaded(const fx::Segs& segs) : r(loadBytes(fx::join(segs), "f.837")) {
        EXPECT_TRUE(r.whole()) << r.report();
        // Indexing has to follow the load because it reads r.segments.
        index = CTL39400C(r.segments, ItemKind::Set);
    }
};

}  // namespace

// Every dictionary entry, asked as a name (with a number where it takes
// one), resolves to its own group: list order and "begins with" agree.
TEST(Fields837, EveryDictionaryNameResolvesToItsGroup) {
    int checked = 0;
    // The stem is passed as it stands, with no number added. An entry fails here if an earlier,
    // shorter stem catches its name first.
    for (const DictEntry837& e : dictionary837()) {
        std::string name(e.stem);
        EXPECT_EQ(CTL39406AJ(name), e.group) << name;
        ++checked;
    }
    // Keeps the loop from passing without checking anything, as it would over an empty dictionary.
    EXPECT_GT(checked, 400);
    struct Case { const char* name; int group; };
    // Chosen for names that could be caught by the wrong entry: SUBMI (216) is a prefix of
    // SUBMITTERNAME (101), and PAYERST (999) of PAYERSTATE (217). Other rows add a number to a
    // stem, as in PROC3, or use lower case, as in sublname. An unknown name gives 0.
    const Case cases[] = {
        {"SUBMITTERNAME", 101}, {"SUBMI", 216}, {"SUBMITTERID", 103}, {"RETURNTOWORKDATE", 202},
        {"CLAIMAMTDDDDDD_CC", 201}, {"PROC3", 229}, {"OTHERDXB05", 205}, {"OTHERPROC02", 245},
        {"OTHERPROCDATE02", 206}, {"PAYERST", 999}, {"PAYERSTATE", 217}, {"UNKNOWNNAME", 0},
        {"PRIMARYSUBSTATE", 238}, {"HIERARCHIALCLAIMBILLINGPROVIDERID", 240},
        {"BILLINGPROVIDERSECONDARYID2", 108}, {"sublname", 216}, {"TOOTHSURFACE2", 228},
    };
    for (const Case& c : cases) EXPECT_EQ(CTL39406AJ(c.name), c.group) << c.name;
}

TEST(Fields837, UserDefinedFieldsFromX12Udf) {
    // The two definitions differ in loop: MYREF reads a claim-level REF in 2300, MYRECV the
    // receiver's NM1 in 1000B. The second sits under another header on purpose.
    auto ini = zq::shell::KeyFile::fromText(
        "[X12UDF]\r\nUDF=MYREF\r\nSEGMENT=REF\r\nQUALIFIER=G1\r\nLOOP=2300\r\nRETURN=2\r\n"
        "[OTHER]\r\nUDF=MYRECV\r\nSEGMENT=NM1\r\nQUALIFIER=40\r\nLOOP=1000B\r\nRETURN=3\r\n", 80);
    std::vector<UdfField> udf = udfFields(ini);
    // Stops the test here if the size is wrong, since udf[0] is read next.
    ASSERT_EQ(udf.size(), 2u);   // a later header does not end the section
    EXPECT_EQ(udf[0], (UdfField{"MYREF", "REF", "G1", "2300", "2"}));
    // Only the 2300 field gets the user-defined group 300. MYRECV resolves to 0, the same answer
    // as an unknown name, yet header() still finds its value further down.
    EXPECT_EQ(CTL39406AJ("MYREF", udf), 300);
    EXPECT_EQ(CTL39406AJ("MYRECV", udf), 0);

    Loaded f(fx837::prof5010());
    Fields837 x(f.r.segments, f.index, ItemKind::Set, udf);
    // The arguments are item, name, then claim within the item, counted from 1. RETURN=2 picks the
    // second element after the segment ID, so the REF with qualifier G1 yields AUTH9.
    EXPECT_EQ(x.claim(2, "MYREF", 2), "AUTH9");
    EXPECT_EQ(x.claim(2, "MYREF", 1), "");          // not in the first claim
    EXPECT_EQ(x.claim(2, "MYRECV"), "");            // another loop: header only
    // RETURN=3 picks NM103, the name element of the NM1 whose first element is 40.
    EXPECT_EQ(x.header("MYRECV"), "RECEIVER CO");
}

// One table of names over the fixtures.
TEST(Fields837, ValuesOverTheFixtures) {
    Loaded p(fx837::prof5010()), i4(fx837::inst4010()), i5(fx837::inst5010()), d(fx837::dental5010());
    Fields837 prof(p.r.segments, p.index, ItemKind::Set), inst4(i4.r.segments, i4.index, ItemKind::Set),
        inst5(i5.r.segments, i5.index, ItemKind::Set), dent(d.r.segments, d.index, ItemKind::Set);
    // The table below asks for items 1 to 3, so a wrong item count ends the test before its rows
    // produce misleading failures.
    ASSERT_EQ(prof.itemCount(), 3);
    EXPECT_EQ(prof.version(), "5010");
    EXPECT_EQ(inst4.version(), "4010");
    EXPECT_EQ(prof.claimCount(2), 2);
    EXPECT_EQ(prof.lineCount(1), 2);
    EXPECT_EQ(prof.lineCount(2), 2);

    // An occ of 0 marks a header name and leaves item unused; from 1 up it is the claim within the
    // item. The pointer f refers to the locals above and owns nothing.
    struct Case { const Fields837* f; int item, occ; const char* name; const char* want; };
    // Several rows work in pairs. CLAIMAMT gives 125 and its DDDDDD_CC form 125 00; DX1 gives J449
    // and DX1_XX gives J44 9. Item 1 is primary, so its SECONDARYSUBLNAME is empty, while item 3
    // has order code S and answers SECONDARYGROUPID. Rows expecting an empty string guard against
    // values leaking in from another claim, item or line.
    const Case cases[] = {
        // header names
        {&prof, 0, 0, "SUBMITTERNAME", "SUBMITTER CLINIC"},
        {&prof, 0, 0, "SUBMITTERPHONE", "5551234567"},
        {&prof, 0, 0, "SUBMITTERCONTACT", "JANE DOE"},
        {&prof, 0, 0, "RECEIVERNAME", "RECEIVER CO"},
        {&prof, 0, 0, "TSCONTROLNUMBER", "0001"},
        {&prof, 0, 0, "BHTREFID", "0123"},
        {&prof, 0, 0, "BILLINGPROVIDERNAME", "FIRST CLINIC"},
        {&prof, 0, 0, "BILLINGPROVIDERIDTYPE", "National Provider ID"},
        {&prof, 0, 0, "BILLINGPROVIDERSECONDARYID1", "111222333"},
        {&prof, 0, 0, "BILLINGPROVIDERSECONDARYID2", ""},
        {&prof, 0, 0, "BILLINGPROVIDERCITY", "SPRINGFIELD"},
        // subscriber and claim
        {&prof, 1, 1, "SUBMI", "Q"},
        {&prof, 1, 1, "SUBLNAME", "SMITH"},
        {&prof, 1, 1, "SUBDOB", "19800214"},
        {&prof, 1, 1, "SUBORDER", "Primary"},
        {&prof, 1, 1, "SUBREL", "Self"},
        {&prof, 1, 1, "SUBCLMTYPECODE", "CI"},
        {&prof, 1, 1, "PAYERNAME", "ACME INSURANCE"},
        {&prof, 1, 1, "PAYERID", "PAY01"},
        {&prof, 1, 1, "CLAIMID", "PAT001"},
        {&prof, 1, 1, "CLAIMAMT", "125"},
        {&prof, 1, 1, "CLAIMAMTDDDDDD_CC", "125 00"},
        {&prof, 1, 1, "POSCODE", "11"},
        {&prof, 1, 1, "POSDESC", "Office"},
        {&prof, 1, 1, "PROVACCEPTASSIGNMENTCODE", "Assigned"},
        {&prof, 1, 1, "RELEASEOFINFORMATION", "Yes"},
        {&prof, 1, 1, "ONSETOFILLNESDATE", "20230101"},
        {&prof, 1, 1, "RETURNTOWORKDATE", "20230301"},
        {&prof, 1, 1, "RETURNTOWORK", ""},
        {&prof, 1, 1, "DX1", "J449"},
        {&prof, 1, 1, "DX2", "E119"},
        {&prof, 1, 1, "DX1_XX", "J44 9"},
        {&prof, 1, 1, "CLAIMTYPE", "Professional"},
        {&prof, 1, 1, "PROC1", "99213"},
        {&prof, 1, 1, "MODA1", "25"},
        {&prof, 1, 1, "SUPDXLINKB1", "2"},
        {&prof, 1, 1, "PROC2", "85025"},
        {&prof, 1, 1, "AMT2", "25.00"},
        {&prof, 1, 1, "DDDDDD_CC2", "25 00"},
        {&prof, 1, 1, "MM_DD_YY_DOSF2", "01 05 23"},
        {&prof, 1, 1, "MM_DD_YY_DOST2", "01 09 23"},
        {&prof, 1, 1, "MM_DD_YY_DOST1", ""},
        {&prof, 1, 1, "PROC3", ""},                 // no third line
        {&prof, 1, 1, "PRIMARYGROUPID", "GRP01"},
        {&prof, 1, 1, "PRIMARYSUBLNAME", "SMITH"},
        {&prof, 1, 1, "PRIMARYPAYERNAME", "ACME INSURANCE"},
        {&prof, 1, 1, "SECONDARYSUBLNAME", ""},
        {&prof, 1, 1, "PRIORAUTHORIZATIONNUMBER", ""},   // never the next item's
        {&prof, 1, 1, "CLAIMBILLINGPROVIDERNAME", ""},  // items start at HL 22
        {&prof, 1, 1, "HIERARCHIALCLAIMBILLINGPROVIDERNAME", "FIRST CLINIC"},
        {&prof, 1, 1, "PATMSTAT", ""},
        {&prof, 1, 1, "SUBMITTERNAME", ""},          // header names answer nothing here
        {&prof, 1, 1, "NOSUCHNAME", ""},
        {&prof, 0, 1, "CLAIMID", ""},                 // item 0
        // the item with two claims
        {&prof, 2, 1, "CLAIMID", "PAT002"},
        {&prof, 2, 2, "CLAIMID", "PAT003"},
        {&prof, 2, 2, "CLAIMAMT", "40"},
        {&prof, 2, 1, "MULTICLAIMTOTAL", "120.50"},
        {&prof, 2, 2, "SUBLNAME", "JONES"},           // subscriber names: first claim
        {&prof, 2, 1, "PRIORAUTHORIZATIONNUMBER", ""},
        {&prof, 2, 2, "PRIORAUTHORIZATIONNUMBER", "AUTH9"},
        {&prof, 2, 2, "PROC1", "99211"},
        {&prof, 2, 3, "CLAIMID", ""},
        // the second billing provider
        {&prof, 3, 1, "HIERARCHIALCLAIMBILLINGPROVIDERNAME", "SECOND CLINIC"},
        {&prof, 3, 1, "HIERARCHIALCLAIMBILLINGPROVIDERCITY", "SHELBYVILLE"},
        {&prof, 3, 1, "HIERARCHIALCLAIMBILLINGPROVIDERID", "9876543210"},
        {&prof, 3, 1, "SUBORDERCODE", "S"},
        {&prof, 3, 1, "SECONDARYGROUPID", "GRP03"},
        {&prof, 3, 1, "SUBCLMTYPE", "MB"},
        {&prof, 3, 1, "SUBADDR1", ""},                // BROWN has no N3 of her own
        {&prof, 3, 1, "PAYERADDR1", ""},
        // 4010 institutional
        {&inst4, 1, 1, "CLAIMTYPE", "Institutional"},
        {&inst4, 1, 1, "PRINCIPALDX", "4019"},
        {&inst4, 1, 1, "ADMITDX", "78650"},
        {&inst4, 1, 1, "ECODE", "E8889"},
        {&inst4, 1, 1, "OTHERDX01", "25000"},
        {&inst4, 1, 1, "OTHERDX02", "2724"},
        {&inst4, 1, 1, "OTHERDXB01", "V5861"},
        {&inst4, 1, 1, "OTHERDXC01", ""},
        {&inst4, 1, 1, "OTHERDX05", ""},
        {&inst4, 1, 1, "PRINCIPLEPROC", "3995"},
        {&inst4, 1, 1, "PRINCIPLEPROCDATE", "20230102"},
        {&inst4, 1, 1, "VALUECODE01", "01"},
        {&inst4, 1, 1, "VALUEAMOUNT01", "100.50"},
        {&inst4, 1, 1, "CONDITIONCODE01", "01"},
        {&inst4, 1, 1, "ADMISSIONTYPE", "Emergency"},
        {&inst4, 1, 1, "ADMISSIONSOURCE", "Emergency Room"},
        {&inst4, 1, 1, "PATIENTSTATUS", "Discharged to home or self care (routine discharge)"},
        {&inst4, 1, 1, "STATEMENTDATE", "20230101-20230103"},
        {&inst4, 1, 1, "MEDICALRECORDNUMBER", "MR777"},
        {&inst4, 1, 1, "ATTENDLNAME", "HOUSE"},
        {&inst4, 1, 1, "FACILITYNAME", "EAST WING"},
        {&inst4, 1, 1, "FACILITYADDR1", "5 WING RD"},
        {&inst4, 1, 1, "FACILITYIDTYPE", "Employers ID"},
        {&inst4, 1, 1, "IREVCODE1", "0300"},
        {&inst4, 1, 1, "IPROC1", "80053"},
        {&inst4, 1, 1, "IAMT1", "1500.75"},
        {&inst4, 1, 1, "ILINE1", "SV2"},
        {&inst4, 1, 1, "TYPEOFBILL", "111"},
        {&inst4, 0, 0, "BILLINGPROVIDERIDTYPE", "Employers ID"},
        // 5010 institutional: the 5010 HI qualifiers answer the same names
        {&inst5, 1, 1, "PRINCIPALDX", "I10"},
        {&inst5, 1, 1, "ADMITDX", "R0789"},
        {&inst5, 1, 1, "ECODE", "W010XXA"},
        {&inst5, 1, 1, "OTHERDX02", "I509"},
        {&inst5, 1, 1, "PRINCIPLEPROC", "0DTJ4ZZ"},
        {&inst5, 1, 1, "OTHERPROC01", "0FT44ZZ"},
        {&inst5, 1, 1, "OTHERPROCDATE01", "20230103"},
        {&inst5, 1, 1, "FACILITYNAME", "SOUTH CAMPUS"},
        {&inst5, 1, 1, "ADMISSIONTYPE", "5"},
        {&inst5, 1, 1, "PATIENTSTATUS", "Still patient or or expected to return to outpatient services"},
        // 5010 dental
        {&dent, 1, 1, "CLAIMTYPE", "Dental"},
        {&dent, 1, 1, "DPROC1", "D2391"},
        {&dent, 1, 1, "DAMT1", "200"},
        {&dent, 1, 1, "TOOTH1", "14"},
        {&dent, 1, 1, "TOOTHSURFACE1", "Mesial"},
        {&dent, 1, 1, "TOOTHSURFACE2", "Occlusal"},
        {&dent, 1, 1, "TOOTHSURFACE3", ""},
        {&dent, 1, 1, "DLINEITEMCONTROLNUMBER1", ""},
    };
    for (const Case& c : cases) {
        // The row with item 0 and occ 1 still goes to claim(), which must answer empty for an item
        // below the first.
        std::string got = c.occ == 0 ? c.f->header(c.name) : c.f->claim(c.item, c.name, c.occ);
        // Comparing a std::string with want compares the text, not the pointers. The message names
        // the row, as all rows share this one line.
        EXPECT_EQ(got, c.want) << c.name << " item " << c.item << " claim " << c.occ;
    }
}

TEST(Fields837, ConvertersAndTextHelpers) {
    // The decimal point becomes a space, and a whole amount gains 00 for cents.
    EXPECT_EQ(cents837("125.50"), "125 50");
    EXPECT_EQ(cents837("80"), "80 00");
    EXPECT_EQ(mmddyy837("20230105", false), "01 05 23");
    // Six-digit dates are accepted as well as eight-digit ones. With the flag true, this single
    // date gives an empty string, and so does the four-digit text below.
    EXPECT_EQ(mmddyy837("230105", false), "01 05 23");
    EXPECT_EQ(mmddyy837("230105", true), "");
    EXPECT_EQ(mmddyy837("2023", false), "");
    // Lower case is accepted, and a code without a description comes back unchanged.
    EXPECT_EQ(CTL39406AE("m"), "Mesial");
    EXPECT_EQ(CTL39406AE("Z"), "Z");
    EXPECT_EQ(CTL39406AH("EM"), "Employment");
    // Only an amount without a decimal point is padded: 125.5 keeps its single decimal.
    EXPECT_EQ(money837("125"), "125.00");
    EXPECT_EQ(money837("125.5"), "125.5");
    EXPECT_TRUE(CTL39406DB("PROC12"));
    EXPECT_TRUE(CTL39406DB("ADJUDID1"));
    EXPECT_FALSE(CTL39406DB("CLAIMID"));
    // Fields are counted from 1 with the segment ID as the first, so 4 reaches NM103.
    EXPECT_EQ(CTL39406G("NM1*IL*1*SMITH", 4, '*'), "SMITH");
}

// No limit on lines per claim: line 150 is found by its LX01.
TEST(Fields837, ClaimOfManyLines) {
    // Held in a named object so that begin() and end() below come from the same container.
    const fx::Segs file = fx837::dental5010();
    // the set's body up to its CLM (without ISA, GS, ST, the line, SE, GE, IEA)
    fx::Segs segs(file.begin() + 3, file.end() - 6);
    // Guards the fixed offsets above: if the fixture gains or loses a segment in its line or
    // envelope, the cut no longer ends at CLM and the test stops here.
    ASSERT_TRUE(segs.back().starts_with("CLM*"));
    for (int n = 1; n <= 150; ++n) {
        segs.push_back("LX*" + std::to_string(n));
        segs.push_back("SV1*HC:9" + std::to_string(1000 + n) + "*1.01*UN*1***1");
    }
    // Puts the envelope cut off above back around the extended body.
    Loaded l(fx837::wrap(segs, "5010"));
    Fields837 f(l.r.segments, l.index, ItemKind::Set);
    EXPECT_EQ(f.lineCount(1), 150);
    EXPECT_EQ(f.claim(1, "PROC150"), "91150");
    EXPECT_EQ(f.claim(1, "AMT99"), "1.01");
    EXPECT_EQ(f.claim(1, "PROC151"), "");
    EXPECT_EQ(f.claim(1, "PROC1"), "91001");
}

// As many billing providers as subscribers: items start at HL 20, and the
// claim's own billing provider names answer from the item.
TEST(Fields837, ItemsStartingAtTheBillingProvider) {
    // Two billing providers with one subscriber each, which gives the equal counts this case
    // needs.
    Loaded l(fx::interchange(1, {fx::set("837", "0001", fx::body837p({1, 1}))}));
    Fields837 f(l.r.segments, l.index, ItemKind::Set);
    ASSERT_EQ(f.itemCount(), 2);
    // Both spellings agree here because the provider's loop lies inside the item. In the
    // professional fixture, whose items start at the subscriber, only the HIERARCHIAL form finds a
    // name.
    EXPECT_EQ(f.claim(2, "CLAIMBILLINGPROVIDERNAME"), "BILLING 2");
    EXPECT_EQ(f.claim(2, "HIERARCHIALCLAIMBILLINGPROVIDERNAME"), "BILLING 2");
    EXPECT_EQ(f.claim(1, "CLAIMBILLINGPROVIDERSECONDARYID1"), "123456789");
    EXPECT_EQ(f.claim(2, "SUBFNAME"), "JOHN2-1");
    EXPECT_EQ(f.claim(2, "CLAIMID"), "C2-1");
    // The header form answers with the first billing provider, even though the set holds two.
    EXPECT_EQ(f.header("BILLINGPROVIDERNAME"), "BILLING 1");
}
