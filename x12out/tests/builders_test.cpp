// The envelope, header and party builders against golden segments from the
// fixture data directory, under a generated 5010 professional zq.cfg.
#include <gtest/gtest.h>

#include "x12out/envelope.hpp"
#include "x12out/generator.hpp"
#include "x12out/parties.hpp"
#include "platform/paths.hpp"
#include "x12out/tests/crosscheck.hpp"
#include "x12out/tests/fixture.hpp"

namespace zq::x12out {
namespace {

using testing::BuilderTest;

// "NAME=ON" and its elements 1..n "=ON".
std::string segmentLines(const std::string& name, int n) {
    std::string out = name + "=ON\r\n";
    for (int i = 1; i <= n; ++i) out += name + (i < 10 ? "0" : "") + std::to_string(i) + "=ON\r\n";
    return out;
}

// The generated 5010 "Standard Private Professional" section and the loops
// it leaves out.
std::string professional5010() {
    return generatedConfiguration(1, 2, kVersion5010, false, "03/04/25", "09:15:00") + "[X12837]\r\n" +
           segmentLines("AD.NM1", 9) + segmentLines("AT.NM1", 8) + "AT.NM109=ON,$RENPROVID\r\n" +
           segmentLines("AH.NM1", 9) + segmentLines("AL.N3", 2) + segmentLines("AL.N4", 3) +
           segmentLines("AK.N3", 2) + segmentLines("AK.N4", 3) + segmentLines("AH.PER", 6);
}

const ClaimIds kClaim{"P0000011", "P0000010", "C000000001", "I000000100", "P0000001", "", 0};
const ClaimIds kSelf{"P0000012", "P0000012", "C000000002", "I000000200", "P0000001", "", 0};
const ClaimIds kOther{"P0000011", "P0000010", "C000000003", "I000000100", "P0000001", "", 0};

TEST_F(BuilderTest, EnvelopeAndHeader) {
    Compile& k = compile(professional5010());
    settleSeparators(k);
    EXPECT_EQ(k.seps.repetition, '^');
    const std::string isa = CTL21305(k, "123");
    EXPECT_EQ(isa,
              "ISA*00*          *00*          *ZZ*SENDERISA      *ZZ*RECEIVERISA    *250304*0915*^*00501*"
              "000000123*1*T*>~");
    EXPECT_EQ(isa.size(), 106u);
    EXPECT_EQ(CTL21307(k, "000000123"), "GS*HC*SUBMIT01*ACMERCV*20250304*0915*000000123*X*005010X222A1~");
    EXPECT_EQ(CTL21308(k, "", "0001"), "ST*837*0001*005010X222A1~");
    EXPECT_EQ(CTL21309C(k, "", "0001"), "BHT*0019*00*0001*20250304*0915*CH~");
    EXPECT_EQ(CTL21308A(k, "", 25, "0001"), "SE*25*0001~");
    EXPECT_EQ(CTL21307A(k, 1, "000000123"), "GE*1*000000123~");
    EXPECT_EQ(CTL21305A(k, "123"), "IEA*1*000000123~");
    EXPECT_EQ(CTL21309(k, "", "0001"), "");   // BGN is not in an 837 section
    EXPECT_EQ(CTL21309B(k, "AH.", "I000000100", 2), "LX*2~");
    EXPECT_EQ(CTL21309B(k, "AH.", "I000000100", 3), "");
    EXPECT_EQ(CTL21309B(k, "AH.", "I000000100", 0), "");
}

TEST_F(BuilderTest, Parties) {
    Compile& k = compile(professional5010());
    struct Case {
        const char* prefix;
        int kind;
        const ClaimIds& ids;
        int line;
        const char* nm1;
    } cases[] = {
        {"AA.", kSubmitter, kClaim, 0, "NM1*41*2*SMITH BILLING*****46*SUBMIT01~"},
        {"AB.", kReceiver, kClaim, 0, "NM1*40*2*ACME HEALTH*****46*APPRCV~"},
        {"AC.", kBillingProvider, kClaim, 0, "NM1*85*2*SMITH JOHN Q*****XX*1234567893~"},
        {"AD.", kPayTo, kClaim, 0, "NM1*87*2*SMITH*JOHN*Q***XX*1234567893~"},
        {"AE.", kSubscriber, kClaim, 0, "NM1*IL*1*DOE*RICHARD*A***MI*MEM123~"},
        {"AL.", kPayer, kClaim, 0, "NM1*PR*2*ACME HEALTH*****PI*ACME1~"},
        {"AF.", kPatient, kClaim, 0, "NM1*QC*1*DOE*EMILY****MI*MEM123~"},
        {"AF.", kPatient, kSelf, 0, ""},
        {"AT.", kAttending, kClaim, 0, "NM1*71*1*GREY*MEREDITH****24*ATT-77~"},
        {"AI.", kReferring, kClaim, 0, "NM1*DN*1*WELBY*MARCUS****XX*1000000004~"},
        {"AI.", kSupervising, kClaim, 0, ""},
        {"AI.", kSupervising, kSelf, 0, "NM1*DQ*1*WELBY*MARCUS****XX*1000000004~"},
        {"AJ.", kRendering, kClaim, 0, "NM1*82*1*HOUSE*GREG****XX*3000000001~"},
        {"AJ.", kRendering, kSelf, 0, "NM1*82*1*SMITH*JOHN*Q***XX*1234567893~"},
        {"AK.", kServiceFacility, kClaim, 0, "NM1*77*2*SPRINGFIELD CLINIC*****XX*1111111112~"},
        {"AK.", kServiceFacility, kSelf, 0, ""},   // no line: no place of service
        {"AH.", kOrdering, kClaim, 2, "NM1*DK*1*WELBY*MARCUS*J***XX*1000000004~"},
        {"AH.", kOrdering, kClaim, 1, ""},
        {"AH.", kLineRendering, kClaim, 2, "NM1*82*1*HOUSE*GREG****XX*3000000001~"},
        {"AN.", kPayer, kOther, 0, "NM1*PR*2*MEDICARE PART B*****PI*MCRRCV~"},
        {"AE.", 99, kClaim, 0, ""},
    };
    for (const auto& cs : cases) {
        ClaimIds ids = cs.ids;
        ids.line = cs.line;
        EXPECT_EQ(CTL21310(k, cs.prefix, cs.kind, ids), cs.nm1) << cs.prefix << cs.kind;
    }

    struct Address {
        const char* prefix;
        int kind;
        const ClaimIds& ids;
        const char* n3;
        const char* n4;
    } addresses[] = {
        {"AC.", kBillingProvider, kClaim, "N3*12 MAIN ST*SUITE 4~", "N4*SPRINGFIELD*IL*62701~"},
        {"AE.", kSubscriber, kClaim, "N3*9 ELM ST*APT 2~", "N4*SPRINGFIELD*IL*62704~"},
        {"AF.", kPatient, kClaim, "N3*9 ELM ST~", "N4*SPRINGFIELD*IL*62704~"},
        {"AF.", kPatient, kSelf, "", ""},
        {"AK.", kServiceFacility, kClaim, "N3*5 CLINIC WAY~", "N4*SPRINGFIELD*IL*62703~"},
        {"AL.", kPayerAddress, kClaim, "N3*PO BOX 100~", "N4*CHICAGO*IL*60601~"},
        {"AL.", kPayerAddress, kSelf, "", ""},   // the carrier has no address
        {"AA.", kSubmitter, kClaim, "", ""},     // AA.N3 is not switched on
    };
    for (const auto& a : addresses) {
        EXPECT_EQ(CTL21310A(k, a.prefix, a.kind, a.ids), a.n3) << a.prefix << a.kind;
        EXPECT_EQ(CTL21310B(k, a.prefix, a.kind, a.ids), a.n4) << a.prefix << a.kind;
    }

    EXPECT_EQ(CTL21310C(k, "AA.", kSubmitter, kClaim), "PER*IC*JANE DOE*TE*2175550100~");
    ClaimIds line2 = kClaim;
    line2.line = 2;
    EXPECT_EQ(CTL21310C(k, "AH.", kOrdering, line2), "PER*IC*MARCUS WELBY*TE*2175550199~");
    EXPECT_EQ(CTL21310C(k, "AC.", kBillingProvider, kClaim), "");

    EXPECT_EQ(CTL21310E(k, "AE.", 1, kClaim), "SBR*P**GRP9*GOLD PLAN*****CI~");
    EXPECT_EQ(CTL21310E(k, "AM.", 2, kOther), "SBR*S*32**MEDICARE B*MP****MB~");
    EXPECT_EQ(CTL21310E(k, "AE.", 1, kSelf), "SBR*P*18*******MB~");
    EXPECT_EQ(CTL21310F(k, "AF.", kClaim), "PAT*19~");
    EXPECT_EQ(CTL21310F(k, "AF.", kSelf), "");
    EXPECT_EQ(CTL21310G(k, "AE.", 2, kClaim), "DMG*D8*19700501*M~");
    EXPECT_EQ(CTL21310G(k, "AF.", 4, kClaim), "DMG*D8*20100203*F~");
    EXPECT_EQ(CTL21310G(k, "AF.", 4, kSelf), "");
    EXPECT_EQ(CTL21310G(k, "AE.", 2, kSelf), "");   // no birth date

    EXPECT_EQ(CTL21310H(k, "AC.", 1, 0, "20", "1", kClaim), "HL*1**20*1~");
    EXPECT_EQ(CTL21310H(k, "AE.", 2, 1, "22", CTL21310K(s, 1, "P0000011", "P0000010"), kClaim), "HL*2*1*22*1~");
    EXPECT_EQ(CTL21310H(k, "AF.", 3, 2, "23", "0", kClaim), "HL*3*2*23*0~");
    EXPECT_EQ(CTL21310H(k, "AF.", 3, 2, "23", "0", kSelf), "");
    EXPECT_EQ(CTL21310K(s, 1, "P0000012", "P0000012"), "0");
    EXPECT_EQ(CTL21310K(s, 2, "P0000011", "P0000010"), "0");
    EXPECT_EQ(CTL21310K(s, 2, "P0000012", "P0000012"), "1");
    EXPECT_EQ(CTL21310K(s, 1, "P0000011", "P0000099"), "0");
    EXPECT_EQ(CTL21310I(k, 2, "AE.", 1, kClaim), 2);
    EXPECT_EQ(CTL21310I(k, 3, "AF.", 2, kSelf), 2);
    EXPECT_EQ(CTL21310I(k, 3, "AF.", 2, kClaim), 3);
    EXPECT_EQ(CTL21310I(k, 2, "AX.", 2, kClaim), 2);   // no HL switch: no new id
    EXPECT_EQ(CTL21310J(s, 1, 5, "P0000012", "P0000012", 9), 5);
    EXPECT_EQ(CTL21310J(s, 1, 5, "P0000011", "P0000010", 9), 9);
}

// What the settings and the compile's owner change.
TEST_F(BuilderTest, NpiChoiceAndInstitution) {
    Compile& k = compile(professional5010());
    k.ix12ini[8] = 'B';   // NPI=OFF
    EXPECT_EQ(CTL21310(k, "AC.", kBillingProvider, kClaim), "NM1*85*2*SMITH JOHN Q*****24*987654321~");
    // Pay-to without an NPI: the receiver id has no qualifier, so neither is written.
    EXPECT_EQ(CTL21310(k, "AD.", kPayTo, kClaim), "NM1*87*2*SMITH*JOHN*Q~");
    EXPECT_EQ(CTL21310(k, "AJ.", kRendering, kSelf), "NM1*82*1*SMITH*JOHN*Q***34*123456789~");
    EXPECT_EQ(CTL21310(k, "AK.", kServiceFacility, kClaim), "NM1*77*2*SPRINGFIELD CLINIC~");
    k.ix12ini[7] = 'B';   // BATCHTYPE=INSTITUTIONAL does not touch the NPI choice
    k.ix12ini[8] = 'A';
    EXPECT_EQ(CTL21310(k, "AC.", kBillingProvider, kClaim), "NM1*85*2*SMITH JOHN Q*****XX*1234567893~");

    k.institution = "I0000001";
    EXPECT_EQ(CTL21310(k, "AC.", kBillingProvider, kClaim), "NM1*85*2*GENERAL HOSPITAL*****XX*1999999984~");
    EXPECT_EQ(CTL21310(k, "AA.", kSubmitter, kClaim), "NM1*41*2*GENERAL BILLING*****46*INSTSUB~");
    EXPECT_EQ(CTL21310A(k, "AC.", kBillingProvider, kClaim), "N3*1 HOSPITAL RD~");
    // A plan "B" carrier: "MB" under an institution whose QDB26K is blank, "MA" under "A".
    EXPECT_EQ(CTL21310E(k, "AE.", 1, kOther), "SBR*S***MEDICARE B*****MB~");
    k.institution = "I0000002";
    EXPECT_EQ(CTL21310E(k, "AE.", 1, kOther), "SBR*S***MEDICARE B*****MA~");
    // No contract for this owner: no submitter id, no receiver at all.
    EXPECT_EQ(CTL21310(k, "AA.", kSubmitter, kClaim), "NM1*41*2~");
    EXPECT_EQ(CTL21310(k, "AB.", kReceiver, kClaim), "");
    EXPECT_EQ(CTL21310C(k, "AA.", kSubmitter, kClaim), "PER*IC~");

    // A set whose billing provider is another owner.
    k.institution = "I0000001";
    ClaimIds other = kClaim;
    other.billingOwner = "I0000002";
    EXPECT_EQ(CTL21310(k, "AC.", kBillingProvider, other), "NM1*85*2*COUNTY HOSPITAL~");
}

// A clearing-service compile takes the clearing service's contract.
TEST_F(BuilderTest, ClearingServiceContract) {
    Compile& k = compile(professional5010());
    k.clearing = "CS000001";
    std::vector<std::string> log;
    k.log = [&](const std::string& l) { log.push_back(l); };
    // Control mode "G": production.
    EXPECT_EQ(CTL21305(k, "200000001"),
              "ISA*00*          *00*          *ZZ*CLEARSUB       *ZZ*CLEARRCV       *250304*0915*^*00501*"
              "200000001*1*P*>~");
    EXPECT_EQ(CTL21307(k, "200000001"), "GS*HC*CLEARSUB*CLEARRCV*20250304*0915*200000001*X*005010X222A1~");
    EXPECT_EQ(CTL21310(k, "AA.", kSubmitter, kClaim), "NM1*41*2*CLEARING HOUSE*****46*CLEARSUB~");
    EXPECT_EQ(CTL21310C(k, "AA.", kSubmitter, kClaim), "PER*IC*HELP DESK*TE*8005550123~");
    const std::vector<std::string> expected = {
        "Internal Batch Number ALT000123", "Clearing Contract Key : CS000001",
        "Contract Key Found : P0000001-I0000123-CS000001", "Test/Prod Key : G", "Ver:Key : 00501"};
    EXPECT_EQ(log, expected);
    log.clear();
    k.clearing = "CS000009";
    CTL21307(k, "1");
    EXPECT_EQ(log.back(), "End of File Contract Key Error : P0000001-I0000123-CS000009");
}

// The interchange header as zq.cfg switches and configures it. Switch
// lines go before the generated ones (the first switch wins), value lines
// after them (the last value wins).
TEST_F(BuilderTest, InterchangeConfiguration) {
    const std::string all = segmentLines("ISA", 16) + segmentLines("IEA", 2) + segmentLines("GS", 8);
    struct Case {
        const char* switches;
        const char* values;
        const char* carrier;
        const char* isa;
        const char* iea;
    } cases[] = {
        // ISA13 configured as 12: seven zeros on the right; IEA02 follows it.
        {"", "ISA13=ON,12", "I0000123",
         "ISA*00*          *00*          *ZZ*SENDERISA      *ZZ*RECEIVERISA    *250304*0915*^*00501*120000000*1*T*>~",
         "IEA*1*120000000~"},
        // ISA02 off moves ISA03 into the second place.
        {"ISA02=OFF", "", "I0000123",
         "ISA*00*00*          *ZZ*SENDERISA      *ZZ*RECEIVERISA    *250304*0915*^*00501*000000123*1*T*>~",
         "IEA*1*000000123~"},
        // "." is an empty element, still ISA01's two characters; long values
        // are cut; ISA09 stays YYMMDD; ISA16 is the separator in use.
        {"", "ISA01=ON,.\r\nISA06=ON,ABCDEFGHIJKLMNOPQRST\r\nISA09=ON,8\r\nISA16=ON,:", "I0000123",
         "ISA*  *          *00*          *ZZ*ABCDEFGHIJKLMNO*ZZ*RECEIVERISA    *250304*0915*^*00501*000000123*1*T*>~",
         "IEA*1*000000123~"},
        // A 4010 contract and no version configured: 00401 and "U".
        {"", "", "I0000124",
         "ISA*00*          *00*          *30*SUBMIT02       *30*MCRRCV         *250304*0915*U*00401*000000123*1*P*>~",
         "IEA*1*000000123~"},
        // 5010 declared, ISA11 "U" configured: the repetition separator instead.
        {"", "ISA12=ON,00501\r\nISA11=ON,U\r\nISA14=ON,0", "I0000124",
         "ISA*00*          *00*          *30*SUBMIT02       *30*MCRRCV         *250304*0915*^*00501*000000123*0*P*>~",
         "IEA*1*000000123~"},
        // A configured repetition separator; ISA13 from a token, IEA02 alike.
        {"", "ISA12=ON,00501\r\nISA11=ON,!\r\nISA13=ON,$ALTBATCHID", "I0000124",
         "ISA*00*          *00*          *30*SUBMIT02       *30*MCRRCV         *250304*0915*!*00501*000123000*1*P*>~",
         "IEA*1*000123000~"},
    };
    for (const auto& cs : cases) {
        Compile& k = compile(std::string("[X12837]\r\n") + cs.switches + "\r\n" + all + cs.values + "\r\n",
                             cs.carrier);
        settleSeparators(k);
        std::string isa = CTL21305(k, "123");
        EXPECT_EQ(isa, cs.isa) << cs.switches << cs.values;
        if (std::string(cs.switches).empty()) {
            EXPECT_EQ(isa.size(), 106u) << cs.values;
        }
        EXPECT_EQ(CTL21305A(k, "123"), cs.iea) << cs.switches << cs.values;
    }
    // Nothing configured: nothing written.
    Compile& none = compile("");
    EXPECT_EQ(CTL21305(none, "1"), "");
    EXPECT_EQ(CTL21307(none, "1"), "");
    EXPECT_EQ(CTL21310(none, "AA.", kSubmitter, kClaim), "");
}

TEST_F(BuilderTest, ConfiguredValuesAndSwitches) {
    Compile& k = compile(
        "[X12837]\r\nAC.NM104=OFF\r\n" + segmentLines("ST", 3) + segmentLines("SE", 2) + segmentLines("BHT", 6) +
        segmentLines("AC.NM1", 9) + segmentLines("AC.PRV", 3) + segmentLines("AJ.PRV", 3) +
        segmentLines("AE.SBR", 10) + segmentLines("AE.PAT", 9) + segmentLines("AE.DMG", 4) +
        "ST01=ON,838\r\nBHT03=ON,$ALTBATCHID\r\nSE01=ON,%CNT\r\nSE02=ON,$ALTBATCHID\r\n"
        "AC.NM108=ON,$PROVNPI\r\nAC.NM109=ON,$PROVTAXID\r\n"
        "AE.SBR09=ON,%FILING\r\nAE.PAT02=ON,%REL\r\nAE.DMG02=ON,19000101\r\n" + segmentLines("AF.DMG", 3) +
        "AF.DMG01=ON,.\r\n"
        "[TABLES]\r\nCNT=25,26\r\nFILING=CI,ZZ\r\nREL=.,X\r\n");
    // ST03 only with a configured value; SE01 through the table with the count as key.
    EXPECT_EQ(CTL21308(k, "", "1001"), "ST*838*1001~");
    EXPECT_EQ(CTL21308A(k, "", 25, "1001"), "SE*26*ALT000123~");
    EXPECT_EQ(CTL21308A(k, "", 24, "1001"), "SE**ALT000123~");
    EXPECT_EQ(CTL21309C(k, "", "1001"), "BHT*0019*00*ALT000123*20250304*0915*CH~");
    // NM104 off: NM105 moves left. The NPI token is filled, the tax id token is not.
    EXPECT_EQ(CTL21310(k, "AC.", kBillingProvider, kClaim), "NM1*85*2*SMITH JOHN Q~");
    // PRV kind 1 needs the contract row; kind 3 the rendering source.
    EXPECT_EQ(CTL21310D(k, "AC.", 1, kClaim), "PRV*PT*ZZ*207Q00000X~");
    EXPECT_EQ(CTL21310D(k, "AJ.", 3, kClaim), "PRV*PE*PXC*207R00000X~");
    EXPECT_EQ(CTL21310D(k, "AJ.", 3, kSelf), "PRV*PE~");
    EXPECT_EQ(CTL21310D(k, "AJ.", 5, kSelf), "");
    k.provider = "P0000099";   // no contract row for this owner
    EXPECT_EQ(CTL21310D(k, "AC.", 1, kClaim), "");
    k.provider = "P0000001";
    // SBR10 carries SBR09's default; SBR09 itself goes through %FILING.
    EXPECT_EQ(CTL21310E(k, "AE.", 1, kClaim), "SBR*P**GRP9*GOLD PLAN*****ZZ*CI~");
    EXPECT_EQ(CTL21310F(k, "AE.", kClaim), "PAT*19*X~");
    EXPECT_EQ(CTL21310G(k, "AE.", 2, kClaim), "DMG*D8*19000101*M~");
    EXPECT_EQ(CTL21310G(k, "AF.", 4, kClaim), "DMG***F~");   // DMG01 ".": no format without a date
    EXPECT_EQ(CTL21310G(k, "AE.", 1, kClaim), "DMG*BI*19000101*TE*2175550100~");
    // ST03 is written only beside ST02.
    Compile& k2 = compile("[X12837]\r\nST02=OFF\r\n" + segmentLines("ST", 3) + "ST03=ON,005010X222A1\r\n");
    EXPECT_EQ(CTL21308(k2, "", "1001"), "ST*837~");
}

// Separator characters in data or in configured values never add an
// element or a segment.
TEST_F(BuilderTest, SeparatorsInData) {
    Compile& k = compile(professional5010() + "AE.NM105=ON,A*B~C>D\r\n" +
                         "[TABLES]\r\nCHARACTER=&,*~\r\n");
    settleSeparators(k);
    const ClaimIds ids{"P0000013", "P0000013", "C000000004", "", "P0000001", "", 0};
    std::string nm1 = CTL21310(k, "AE.", kSubscriber, ids);
    // A 5010 element never ends in the blanks its separators became.
    EXPECT_EQ(nm1, "NM1*IL*1*O BRIEN JR*PAT RICK*A B C>D***MI*M 1 2~");
    EXPECT_EQ(CTL21310A(k, "AE.", kSubscriber, ids), "N3*1 A B ST~");

    SegmentOutput out(k.seps, k.tables);
    out.add(nm1);
    out.add("N3*A & B~");
    const std::string text = out.text();
    EXPECT_EQ(text, "NM1*IL*1*O BRIEN JR*PAT RICK*A B C>D***MI*M 1 2~N3*A    B~");
    EXPECT_EQ(std::count(text.begin(), text.end(), '~'), 2);
    EXPECT_EQ(std::count(text.begin(), text.end(), '*'), 9 + 1);

    // Another separator set: data "|" becomes a blank, "*" stays data.
    Compile& p = compile(professional5010() + "X12DS=|\r\n");
    const std::string pipe = CTL21310(p, "AE.", kSubscriber, ids);
    EXPECT_EQ(pipe, "NM1|IL|1|O*BRIEN JR^|PAT RICK||||MI|M*1 2~");
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == sep) out.emplace_back();
        else out.back().push_back(ch);
    }
    return out;
}

// An interchange put together the way the loop assembler does.
std::string interchange(const Compile& k) {
    SegmentOutput out(k.seps, k.tables);
    const std::string control = "42";
    out.add(CTL21305(k, control), SegmentOutput::kNotCounted);
    out.add(CTL21307(k, "42"), SegmentOutput::kNotCounted);
    out.startSet();
    out.add(CTL21308(k, "", "0001"), SegmentOutput::kNotCounted);
    out.add(CTL21309C(k, "", "0001"));
    out.add(CTL21310(k, "AA.", kSubmitter, kClaim));
    out.add(CTL21310C(k, "AA.", kSubmitter, kClaim));
    out.add(CTL21310(k, "AB.", kReceiver, kClaim));
    out.add(CTL21310H(k, "AC.", 1, 0, "20", "1", kClaim));
    out.add(CTL21310(k, "AC.", kBillingProvider, kClaim));
    out.add(CTL21310A(k, "AC.", kBillingProvider, kClaim));
    out.add(CTL21310B(k, "AC.", kBillingProvider, kClaim));
    int hl = 1;
    for (const ClaimIds* ids : {&kClaim, &kSelf}) {
        const int subscriberHl = ++hl;
        out.add(CTL21310H(k, "AE.", subscriberHl, 1, "22", CTL21310K(k.s, 1, ids->subscriber, ids->patient), *ids));
        out.add(CTL21310E(k, "AE.", 1, *ids));
        out.add(CTL21310(k, "AE.", kSubscriber, *ids));
        out.add(CTL21310G(k, "AE.", 2, *ids));
        out.add(CTL21310(k, "AL.", kPayer, *ids));
        if (!patientIsSubscriber(k.s, ids->subscriber, ids->patient)) ++hl;
        out.add(CTL21310H(k, "AF.", hl, subscriberHl, "23", "0", *ids));
        out.add(CTL21310F(k, "AF.", *ids));
        out.add(CTL21310(k, "AF.", kPatient, *ids));
        out.add(CTL21310G(k, "AF.", 4, *ids));
    }
    out.add(CTL21308A(k, "", out.count(), "0001"), SegmentOutput::kNotCounted);
    out.add(CTL21307A(k, 1, "42"), SegmentOutput::kNotCounted);
    out.add(CTL21305A(k, control), SegmentOutput::kNotCounted);
    return out.text();
}

// The interchange read back by the separators its ISA declares.
TEST_F(BuilderTest, WholeInterchangeIsWellFormed) {
    Compile& k = compile(professional5010() + "X12DS=|\r\nX12ST=~\r\n");
    settleSeparators(k);
    const std::string x12 = interchange(k);
    // A reader kept open for the whole call gives the same interchange.
    RowReader shared(s);
    k.rows = &shared;
    EXPECT_EQ(interchange(k), x12);
    // The independent parser reads it as we do (checked at the end).
    testing::PeerCheck p;
    {
        database::testing::TempDir dir;
        platform::writeFileAtomic(dir.path() / "whole.x12", x12);
        p = testing::peerCheck(dir.path() / "whole.x12");
        if (p.ran) {
            EXPECT_EQ(p.status, 0) << p.text();
            EXPECT_EQ(p.with("ISA "), std::vector<std::string>{"ISA 000000042 IEA 000000042 GROUPS 1 1"});
        }
    }


    ASSERT_GE(x12.size(), 106u);
    const char element = x12[3], sub = x12[104], terminator = x12[105];
    EXPECT_EQ(element, '|');
    EXPECT_EQ(sub, '>');
    EXPECT_EQ(terminator, '~');
    std::vector<std::string> segments = split(x12, terminator);
    ASSERT_EQ(segments.back(), "");
    segments.pop_back();
    std::vector<std::vector<std::string>> e;
    for (const auto& seg : segments) {
        e.push_back(split(seg, element));
        const std::string& id = e.back()[0];
        EXPECT_TRUE(id.size() >= 2 && id.size() <= 3) << seg;
        EXPECT_GT(e.back().size(), 1u) << seg;
    }
    ASSERT_EQ(e.front()[0], "ISA");
    ASSERT_EQ(e.front().size(), 17u);
    const size_t widths[] = {2, 10, 2, 10, 2, 15, 2, 15, 6, 4, 1, 5, 9, 1, 1, 1};
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(e.front()[i + 1].size(), widths[i]) << "ISA" << i + 1;
    const char repetition = e.front()[11][0];
    EXPECT_EQ(repetition, '^');
    EXPECT_EQ(std::count(x12.begin(), x12.end(), repetition), 1);

    auto find = [&](const char* id) {
        for (const auto& s : e)
            if (s[0] == id) return s;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(find("IEA")[2], e.front()[13]);
    EXPECT_EQ(find("IEA")[2], "000000042");
    EXPECT_EQ(find("GE")[2], find("GS")[6]);
    EXPECT_EQ(find("SE")[2], find("ST")[2]);
    size_t st = 0, se = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        if (e[i][0] == "ST") st = i;
        if (e[i][0] == "SE") se = i;
    }
    EXPECT_EQ(find("SE")[1], std::to_string(se - st + 1));
    // The patient who is his own subscriber has no patient level.
    EXPECT_EQ(std::count_if(e.begin(), e.end(), [](const auto& s) { return s[0] == "PAT"; }), 1);
    EXPECT_EQ(std::count_if(e.begin(), e.end(), [](const auto& s) { return s[0] == "HL"; }), 4);
    if (!p.ran) ZQ_PEER_DID_NOT_RUN(p.missing);
}

}  // namespace
}  // namespace zq::x12out
