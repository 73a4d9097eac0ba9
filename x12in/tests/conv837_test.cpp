// Conversions of a loaded 837: the 276 request (golden texts with and
// without the zq.ini sections), the one-claim 837 copy, the HL7-style text;
// every 276 and 837 written is read back by our loader and by the npm X12
// parser.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/keyfile.hpp"
#include "x12in/conv837.hpp"
#include "x12in/loader.hpp"
#include "x12in/tests/fixtures837.hpp"
#include "x12out/tests/crosscheck.hpp"

using namespace zq::x12in;
namespace peer = zq::x12out::testing;

namespace {

struct Loaded {
    LoadResult r;
    ItemIndex index;
    std::unique_ptr<Fields837> f;
    explicit Loaded(const fx::Segs& segs) : r(loadBytes(fx::join(segs), "f.837")) {
        EXPECT_TRUE(r.whole()) << r.report();
        index = CTL39400C(r.segments, ItemKind::Set);
        f = std::make_unique<Fields837>(r.segments, index, ItemKind::Set);
    }
};

ConversionClock fixedClock() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 8;
    t.tm_min = 5;
    return t;
}

ConversionSettings settings(const std::string& ini) {
    return conversionSettings(zq::shell::KeyFile::fromText(ini, 80));
}

// The text is whole X12: it loads without a problem, and the independent
// parser agrees with its counts.
void checkX12(const std::string& text, const std::string& name) {
    LoadResult back = loadBytes(text, name);
    EXPECT_TRUE(back.whole()) << back.report();
    fx::TempDir dir;
    peer::PeerCheck c = peer::peerCheck(dir.write(name, text));
    if (!c.ran) {
        if (peer::peersRequired()) ADD_FAILURE() << c.missing;
        return;
    }
    EXPECT_EQ(c.status, 0) << c.text();
}

std::vector<std::string> segmentsOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t b = 0;
    for (std::size_t e; (e = text.find('~', b)) != std::string::npos; b = e + 1) out.push_back(text.substr(b, e - b));
    return out;
}

}  // namespace

TEST(Conv837, Golden276WithoutSectionsTakesTheFileEnvelope) {
    Loaded l(fx837::prof5010());
    Converted c = CTL394CONVA(*l.f, settings(""), 0, fixedClock());
    ASSERT_TRUE(c.ok()) << c.error;
    const std::string want =
        "ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*RECEIVER       *261217*0805*U*00401*000000001*1*P*:~"
        "GS*HR*SENDER*RECEIVER*20261217*0805*1001*X*004010X093A1~"
        "ST*276*0101~BHT*0010*13**20261217~"
        "HL*1**20*1~NM1*PR*2*ACME INSURANCE*****PI*PAY01~"
        "HL*2*1*21*1~NM1*41*2*SUBMITTER CLINIC*****46*S123~"
        "HL*3*2*19*1~NM1*1P*2*FIRST CLINIC*****XX*1234567890~"
        "HL*4*3*22*0~DMG*D8*19800214*M~NM1*QC*1*SMITH*JOHN*Q***MI*A12345~"
        "TRN*1*PAT001~REF*BLT*111~AMT*T3*125~DTP*232*RD8*20230105-20230105~"
        "HL*5*3*22*0~DMG*D8*19750515*F~NM1*QC*1*JONES*MARY****MI*B22222~"
        "TRN*1*PAT002~REF*BLT*111~AMT*T3*80.50~DTP*232*RD8*20230106-20230106~"
        "TRN*1*PAT003~REF*BLT*111~AMT*T3*40~DTP*232*RD8*20230107-20230107~"
        "HL*6*3*22*0~DMG*D8*19900202*F~NM1*QC*1*BROWN*ALICE****MI*C33333~"
        "TRN*1*PAT004~REF*BLT*111~AMT*T3*60~DTP*232*RD8*20230108-20230108~"
        "SE*34*0101~GE*1*1001~IEA*1*000000001~";
    EXPECT_EQ(c.text, want);
    checkX12(c.text, "all.276");
}

TEST(Conv837, Golden276WithSections) {
    Loaded l(fx837::inst4010());
    const std::string ini =
        "[X12837TO276]\r\nISA06=MYSENDER\r\nISA13=42\r\nISA15=TEST\r\nGS2=APP1\r\nCOMMAND=0\r\n"
        "ISA08=IGNORED\r\n[X12837TO837]\r\nISA08=THEPAYER\r\nGS6=77\r\nST2=5\r\nCONVERSIONTYPE=0\r\n";
    ConversionSettings cs = settings(ini);
    EXPECT_EQ(cs.isa15, "P");   // more than one character
    EXPECT_EQ(cs.type, 2);      // 0 is a copy
    Converted c = CTL394CONVA(*l.f, cs, 1, fixedClock());
    ASSERT_TRUE(c.ok()) << c.error;
    const std::string want =
        "ISA*00*          *00*          *ZZ*MYSENDER       *ZZ*THEPAYER       *261217*0805*U*00401*000000042*1*P*:~"
        "GS*HR*APP1*RECEIVER*20261217*0805*77*X*004010X093A1~"
        "ST*276*0005~BHT*0010*13**20261217~"
        "HL*1**20*1~NM1*PR*2*STATE MEDICAID*****PI*MCD~"
        "HL*2*1*21*1~NM1*41*2*HOSPITAL SUBMIT*****46*H1~"
        "HL*3*2*19*1~NM1*1P*2*GENERAL HOSPITAL*****SV*123456789~"
        "HL*4*3*22*0~DMG*D8*19600303*F~NM1*QC*1*DOE*JANE****MI*D444~"
        "TRN*1*INST01~REF*BLT*111~REF*EA*MR777~AMT*T3*1500.75~DTP*232*RD8*20230102-20230102~"
        "SE*17*0005~GE*1*77~IEA*1*000000042~";
    EXPECT_EQ(c.text, want);
    checkX12(c.text, "inst.276");
}

TEST(Conv837, RefusesWhatWouldBreakTheInterchange) {
    Loaded l(fx837::prof5010());
    struct Case { const char* ini; const char* error; };
    const Case cases[] = {
        {"[X12837TO276]\r\nISA06=ABCDEFGHIJKLMNOP\r\n", "ISA06 ABCDEFGHIJKLMNOP is longer than 15 characters."},
        {"[X12837TO276]\r\nISA13=1234567890\r\n", "ISA13 1234567890 is not a control number of up to 9 digits."},
        {"[X12837TO276]\r\nGS6=A1\r\n", "GS6 A1 is not a control number of up to 9 digits."},
        {"[X12837TO276]\r\nGS2=A*B\r\n", "The value A*B holds a separator of the file."},
    };
    for (const Case& k : cases) {
        Converted c = CTL394CONVA(*l.f, settings(k.ini), 0, fixedClock());
        EXPECT_EQ(c.error, k.error);
        EXPECT_EQ(c.text, "");
    }
}

// The second item (claims PAT002 and PAT003) as its own 837, and the item
// of the second billing provider, which keeps its own HL 20.
TEST(Conv837, OneItem837KeepsItsBillingProvider) {
    Loaded l(fx837::prof5010());
    Converted two = CTL394CONVB(*l.f, settings(""), 2, fixedClock());
    ASSERT_TRUE(two.ok()) << two.error;
    auto segs = segmentsOf(two.text);
    EXPECT_EQ(segs[2], "ST*837*0001*005010X222A1");
    EXPECT_NE(two.text.find("NM1*85*2*FIRST CLINIC"), std::string::npos);
    EXPECT_NE(two.text.find("CLM*PAT002"), std::string::npos);
    EXPECT_NE(two.text.find("CLM*PAT003"), std::string::npos);
    EXPECT_EQ(two.text.find("PAT001"), std::string::npos);
    EXPECT_EQ(two.text.find("PAT004"), std::string::npos);
    EXPECT_EQ(segs[segs.size() - 2], "GE*1*1");
    checkX12(two.text, "two.837");

    Converted three = CTL394CONVB(*l.f, settings(""), 3, fixedClock());
    ASSERT_TRUE(three.ok());
    EXPECT_NE(three.text.find("HL*4**20*1~NM1*85*2*SECOND CLINIC"), std::string::npos);
    EXPECT_EQ(three.text.find("FIRST CLINIC"), std::string::npos);
    checkX12(three.text, "three.837");

    Converted all = CTL394CONVB(*l.f, settings(""), 0, fixedClock());
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all.text, fx::join(fx837::prof5010()));   // every item: the file itself
}

TEST(Conv837, Hl7StyleAndClaimFileNames) {
    Loaded l(fx837::prof5010());
    Converted c = CTL394CONVE(*l.f, settings(""), 0);
    EXPECT_EQ(c.text, "MSH~*:\r\nPID*1\r\n~PID*2\r\n~PID*3\r\n~");
    EXPECT_EQ(claimFileName("PAT001", ".276", "claimstatus.276"), "PAT001.276");
    for (const char* bad : {"", "../x", "a/b", "a\\b", "..", "C:x"})
        EXPECT_EQ(claimFileName(bad, ".276", "claimstatus.276"), "claimstatus.276") << bad;
}

TEST(Conv837, FileWithoutClaims) {
    Loaded l(fx837::wrap({"BHT*0019*00*1*20230101*1200*CH", "NM1*41*2*S*****46*S1"}, "5010"));
    EXPECT_EQ(CTL394CONVA(*l.f, settings(""), 0, fixedClock()).error, "No Claims Detected");
    EXPECT_EQ(CTL394CONVB(*l.f, settings(""), 1, fixedClock()).error, "No Claims Detected");
}

// A file cut off inside its last claim: nothing is converted for it.
TEST(Conv837, TruncatedClaimIsRefused) {
    fx::Segs segs = fx837::prof5010();
    segs.resize(segs.size() - 6);   // ends inside BROWN's claim: no SE, GE, IEA
    LoadResult r = loadBytes(fx::join(segs), "cut.837");
    ItemIndex index = CTL39400C(r.segments, ItemKind::Set);
    Fields837 f(r.segments, index, ItemKind::Set);
    ASSERT_EQ(f.itemCount(), 3);
    const std::string why = "Claim PAT004 is cut off (its transaction set has no SE); nothing was written.";
    EXPECT_EQ(CTL394CONVA(f, settings(""), 0, fixedClock()).error, why);
    EXPECT_EQ(CTL394CONVA(f, settings(""), 3, fixedClock()).error, why);
    EXPECT_EQ(CTL394CONVB(f, settings(""), 3, fixedClock()).error, "The transaction set is not closed (truncated file).");
    EXPECT_TRUE(CTL394CONVA(f, settings(""), 1, fixedClock()).ok());   // a whole claim before the cut
}

// An item is copied with its own set's header and billing provider only;
// an item whose set was cut off by the next set is refused even though a
// later set has its SE, and so is an item that lies in no set.
TEST(Conv837, OneItem837StaysInsideItsSet) {
    const fx::Segs noGroup = {"BHT*0019*00*0124*20230101*1200*CH", "NM1*41*2*OTHER SUBMITTER*****46*S124",
                              "HL*1**22*0", "SBR*P*18*GRP09******CI", "NM1*IL*1*GRAY*ANN****MI*D44444",
                              "CLM*PAT009*30***11:B:1*Y*A*Y*Y", "LX*1", "SV1*HC:99211*30*UN*1***1"};
    fx::Segs cutFirst = fx::interchange(1, {fx::set("837", "0001", fx837::prof5010Body()), fx::set("837", "0002", noGroup)});
    cutFirst.erase(std::find_if(cutFirst.begin(), cutFirst.end(),
                                [](const std::string& g) { return g.starts_with("SE*") && g.ends_with("*0001"); }));
    cutFirst[cutFirst.size() - 2] = "GE*1*1";
    fx::Segs stray = fx837::prof5010();
    const fx::Segs strayItem = {"HL*9**22*0", "SBR*P*18", "NM1*IL*1*STRAY*SAM", "CLM*PAT010*5***11:B:1*Y*A*Y*Y"};
    stray.insert(stray.end() - 2, strayItem.begin(), strayItem.end());
    struct Row {
        const char* what;
        fx::Segs file;
        std::string claim;   // the claim of the item converted
        bool converted;
    } rows[] = {
        {"a set without a billing provider group after one with two",
         fx::interchange(1, {fx::set("837", "0001", fx837::prof5010Body()), fx::set("837", "0002", noGroup)}),
         "PAT009", true},
        {"the last item of a set that the next set cuts off", cutFirst, "PAT004", false},
        {"an item after the set's SE, in no set", stray, "PAT010", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        LoadResult l = loadBytes(fx::join(r.file), "two.837");
        ItemIndex index = CTL39400C(l.segments, ItemKind::File);
        Fields837 f(l.segments, index, ItemKind::File);
        int item = 0;
        for (int k = 1; k <= f.itemCount(); ++k)
            if (f.claim(k, "CLAIMID") == r.claim) item = k;
        ASSERT_NE(item, 0);
        Converted c = CTL394CONVB(f, settings(""), item, fixedClock());
        EXPECT_EQ(c.ok(), r.converted) << c.error;
        if (!r.converted) continue;
        EXPECT_NE(c.text.find("CLM*" + r.claim), std::string::npos);
        EXPECT_EQ(c.text.find("CLINIC"), std::string::npos) << "nothing of the first set";
        EXPECT_NE(c.text.find("~ST*837*0002*005010X222A1~BHT*0019*00*0124"), std::string::npos);
        checkX12(c.text, "one.837");
    }
}

// A control byte inside the file's ISA (dropped from the segment's text)
// leaves the copy's header at its fixed 106 characters.
TEST(Conv837, OneItem837HeaderKeepsItsFixedWidth) {
    fx::Segs segs = fx837::prof5010();
    const std::string header = segs[0];
    segs[0][8] = '\x01';   // in ISA02's blanks
    LoadResult r = loadBytes(fx::join(segs), "ctl.837");
    ASSERT_TRUE(r.x12) << r.report();
    ItemIndex index = CTL39400C(r.segments, ItemKind::Set);
    Fields837 f(r.segments, index, ItemKind::Set);
    Converted c = CTL394CONVB(f, settings(""), 2, fixedClock());
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_EQ(segmentsOf(c.text).front(), header);
    checkX12(c.text, "ctl.837");

    // A header read only because its bytes count 106: no copy of it would
    // read back, so nothing is written.
    segs[0] = header;
    segs[0].replace(4, 13, "0000*\x01       ");   // ISA01 of four, ISA02 of eight with the control byte
    LoadResult loose = loadBytes(fx::join(segs), "loose.837");
    ASSERT_TRUE(loose.x12) << loose.report();
    ItemIndex looseIndex = CTL39400C(loose.segments, ItemKind::Set);
    Fields837 lf(loose.segments, looseIndex, ItemKind::Set);
    EXPECT_EQ(CTL394CONVB(lf, settings(""), 2, fixedClock()).error,
              "The interchange header before the claim cannot be read.");

    // A header whose fields are not of their widths, read by its separators,
    // with a terminator 105 characters in: the segment read is cut there, and
    // its 105 characters are no header to copy.
    segs[0] = header;
    segs[0].insert(35, std::string(28, 'X'));   // ISA06 28 characters too long
    std::string cut = fx::join(segs);
    cut.insert(105, "~");                        // after ISA09's separator
    LoadResult shortHeader = loadBytes(cut, "cut.837");
    ASSERT_TRUE(shortHeader.x12) << shortHeader.report();
    ASSERT_EQ(shortHeader.segments.text(0).size(), 105u);
    ItemIndex cutIndex = CTL39400C(shortHeader.segments, ItemKind::Set);
    Fields837 cf(shortHeader.segments, cutIndex, ItemKind::Set);
    EXPECT_EQ(CTL394CONVB(cf, settings(""), 2, fixedClock()).error,
              "The interchange header before the claim cannot be read.");
}

// An item of an 835 set in the same interchange is no 837 item to copy.
TEST(Conv837, OneItem837OnlyFromAn837Set) {
    const fx::Segs remit = {"BPR*I*5*C*CHK", "TRN*1*T1*1", "LX*1", "CLP*PCN9*1*5*5*0*12*PAYER9"};
    LoadResult r = loadBytes(fx::join(fx::interchange(1, {fx::set("837", "0001", fx837::prof5010Body()),
                                                          fx::set("835", "0002", remit)})), "mixed.x12");
    ASSERT_TRUE(r.whole()) << r.report();
    ItemIndex index = CTL39400C(r.segments, ItemKind::File);
    Fields837 f(r.segments, index, ItemKind::File);
    ASSERT_EQ(f.itemCount(), 4);   // three subscribers and the CLP
    EXPECT_TRUE(CTL394CONVB(f, settings(""), 3, fixedClock()).ok());
    EXPECT_EQ(CTL394CONVB(f, settings(""), 4, fixedClock()).error, "The item is not in an 837 transaction set.");
}

// CONVERSIONTYPE=1 builds the request form with "837" in ST01.
TEST(Conv837, BuildFormOfThe837) {
    Loaded l(fx837::dental5010());
    ConversionSettings cs = settings("[X12837TO837]\r\nCONVERSIONTYPE=1\r\n");
    EXPECT_EQ(cs.type, 1);
    EXPECT_EQ(settings("[X12837TO276]\r\nCONVERSIONTYPE=1\r\n").type, 2);   // only its own section
    Converted c = CTL394CONVB(*l.f, cs, 1, fixedClock());
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_NE(c.text.find("~ST*837*0101~BHT*0010*13**20261217~"), std::string::npos);
    EXPECT_TRUE(loadBytes(c.text, "built.837").whole());
}

// A request for one item names that item's payer and billing provider.
TEST(Conv837, OneItemRequestNamesItsPayer) {
    Loaded l(fx837::prof5010());
    Converted c = CTL394CONVA(*l.f, settings(""), 3, fixedClock());
    ASSERT_TRUE(c.ok()) << c.error;
    EXPECT_NE(c.text.find("~NM1*PR*2*MEDICARE*****PI*MCR~"), std::string::npos);
    EXPECT_NE(c.text.find("~NM1*1P*2*SECOND CLINIC*****XX*9876543210~"), std::string::npos);
    EXPECT_NE(c.text.find("~HL*4*3*22*0~DMG*D8*19900202*F~NM1*QC*1*BROWN*ALICE****MI*C33333~TRN*1*PAT004~"),
              std::string::npos);
    checkX12(c.text, "one.276");
}
