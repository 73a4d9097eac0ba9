// The X12 families beside the 837: the 278 services review request and the
// 834 enrollment with their own assemblers, and the translator-only
// members (835, 270, 271, 276, 277) that write the claim body under their
// own ST01. Every interchange these tests leave behind is read by the
// independent parser (envelopes, counts, control numbers, HL parents).
#include <gtest/gtest.h>

#include <map>

#include "shell/keyfile.hpp"
#include "x12out/enrollment.hpp"
#include "x12out/heads.hpp"
#include "x12out/review.hpp"
#include "x12out/tests/compile_fixture.hpp"

namespace zq::x12out {
namespace {

using testing::CompileTest;
namespace fs = std::filesystem;

struct Tail {
    long hl = 0, segments = 0;
    std::string control;
};
Tail tailOf(const std::string& result) {
    Tail t;
    if (result.size() < 34) return t;
    t.hl = std::stol(result.substr(9, 8));
    t.segments = std::stol(result.substr(17, 8));
    t.control = result.substr(25, 9);
    return t;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using testing::enrollmentConfiguration;
using testing::reviewConfiguration;

class FamilyTest : public CompileTest {
protected:
    void SetUp() override {
        CompileTest::SetUp();
        write("zq.cfg", read("zq.cfg") + reviewConfiguration() + enrollmentConfiguration());
        // The "AE" transaction configuration of the contract.
        testing::addRow(s(), "qdb660", {{"QDB66A", "P0000001I0000123AE"}, {"QDB66B", "F"},
                                        {"QDB66C", "SENDER278"}, {"QDB66D", "RECEIVER278"}, {"QDB66F", "UMO0001"}});
        // Services review rows of two of the batch's three claims.
        testing::addRow(s(), "qdb570", {{"QDB57A", "I000000100"}, {"QDB57G", "HS"}, {"QDB57H", "I"},
                                        {"QDB57I", "3"}, {"QDB57J", "11"}, {"QDB57L", "TRACE100"},
                                        {"QDB57M", "9SUBMIT001"}});
        addEnrollmentStart();
    }
    // The patient's enrollment in C000000001 starts on 01/01/2024.
    void addEnrollmentStart() { changeRow("qdb070", "C000000001", {{"QDB07E", "20240101"}}); }
    HeadCall head(int transaction) {
        HeadCall h = CompileTest::head();
        h.family = &family(transaction);
        return h;
    }
};

// One 278 request per claim with a services review row: UMO, requester,
// subscriber, provider of service and service levels, each HL naming the
// level above it; the claim without a review row is left out, named in
// x12278.log and the messages, and stays unmarked. EXTENSION=TYPE names
// the file .278.
TEST_F(FamilyTest, ServicesReviewSingleHierarchy) {
    changeRow("qdb570", "I000000300", {{"QDB57G", "AR"}, {"QDB57L", "TRACE300"}, {"QDB57M", "9SUBMIT001"}});
    HeadCall h = head(278);
    h.ix12ini[6] = 'B';   // EXTENSION=TYPE
    const std::string result = CTLD46700(s(), h);
    EXPECT_EQ(result.substr(0, 9), "000467000");
    EXPECT_TRUE(failures.empty());
    ASSERT_TRUE(fs::exists(file("I0000123.278")));
    const std::vector<std::string> segs = segments("I0000123.278");
    ASSERT_FALSE(segs.empty());
    EXPECT_TRUE(segs[0].starts_with("ISA*00*          *00*          *ZZ*SENDER278      *ZZ*RECEIVER278    *"))
        << segs[0];
    EXPECT_TRUE(segs[1].starts_with("GS*HI*SUBMIT01*ACMERCV*")) << segs[1];
    EXPECT_TRUE(segs[1].ends_with("*005010X217")) << segs[1];
    const std::vector<std::string> want = {
        "HL*1**20*1",
        "NM1*X3*2*ACME HEALTH*****46*UMO0001",
        "HL*2*1*21*1",
        "NM1*1P*2*SMITH JOHN Q*****XX*1234567893",
        "HL*3*2*22*1",
        "HL*4*3*19*1",
        "NM1*1P*1*HOUSE*GREG****XX*3000000001",
        "PRV*PE*PXC*207Q00000X",
        "HL*5*4*SS*0",
        "TRN*1*TRACE100*9SUBMIT001",
        "UM*HS*I*3*11*****Y",
        "HL*6*2*22*1",
        "HL*7*6*19*1",
        "HL*8*7*SS*0",
        "TRN*1*TRACE300*9SUBMIT001",
        "UM*AR********Y",
        "DTP*472*RD8*20250201-20250203",
    };
    size_t at = 0;
    for (const std::string& w : want) {
        while (at < segs.size() && segs[at] != w) ++at;
        EXPECT_LT(at, segs.size()) << "missing: " << w;
        at = 0;
    }
    EXPECT_EQ(countOf(segs, "HL*"), 8);
    EXPECT_EQ(countOf(segs, "TRN*"), 2);
    // The service level's dates are those of its own claim's first line.
    const auto trn300 = std::find(segs.begin(), segs.end(), "TRN*1*TRACE300*9SUBMIT001");
    ASSERT_NE(trn300, segs.end());
    EXPECT_EQ(*(trn300 + 2), "DTP*472*RD8*20250201-20250203");
    EXPECT_EQ(countOf(segs, "ST*278*"), 1);
    EXPECT_TRUE(contains(read("x12278.log"), "Claim I000000600 left out: the invoice has no services review row"));
    EXPECT_FALSE(fs::exists(file("x12837.log")));
    check(file("I0000123.278"));
}

// A claim rendered by a referring source: the provider of service is named
// by the source's number ("24"), or by its NPI when NPI is on and it has one.
TEST_F(FamilyTest, ServicesReviewProviderFromAReferringSource) {
    testing::addRow(s(), "qdb320", {{"QDB32A", "RS000077"}, {"QDB32B", "WILSON"}, {"QDB32C", "JAMES"},
                                    {"QDB32N", "123456789"}, {"QDB32P", "1234567893"}, {"QDB32Q", "551234567"}});
    changeRow("qdb120", "I000000100", {{"QDB12R", "        RS000077"}});
    const struct {
        char npi;          // NPI= letter
        std::string npiOnFile;
        std::string want;
    } cases[] = {
        {'A', "1234567893", "NM1*1P*1*WILSON*JAMES****XX*1234567893"},
        {'A', "", "NM1*1P*1*WILSON*JAMES****24*123456789"},
        {'B', "1234567893", "NM1*1P*1*WILSON*JAMES****24*123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.npi) + " " + c.npiOnFile);
        changeRow("qdb320", "RS000077", {{"QDB32P", c.npiOnFile}});
        HeadCall h = head(278);
        h.ix12ini[8] = c.npi;
        CTLD21300(s(), h);
        const std::vector<std::string> segs = segments("I0000123.tcf");
        EXPECT_NE(std::find(segs.begin(), segs.end(), c.want), segs.end());
        fs::remove(file("I0000123.tcf"));
    }
}

// PROVIDERHIERARCH=MULTIPLE: the provider opens its own "20" level below
// the header's; and with the UMO switch of AA. off the ids still run on
// without a gap.
TEST_F(FamilyTest, ServicesReviewMultipleHierarchy) {
    write("zq.cfg", read("zq.cfg") + "[X12278]\r\nAA.HL=OFF\r\n");
    HeadCall h = head(278);
    h.ix12ini[4] = 'B';   // PROVIDERHIERARCH=MULTIPLE
    CTLD21300(s(), h);
    const std::vector<std::string> segs = segments("I0000123.tcf");
    std::vector<std::string> hl;
    for (const std::string& seg : segs)
        if (seg.starts_with("HL*")) hl.push_back(seg);
    EXPECT_EQ(hl, (std::vector<std::string>{"HL*1**20*1", "HL*2**20*1", "HL*3*2*22*1", "HL*4*3*19*1", "HL*5*4*SS*0"}));
    // A review row without its trace number cannot make a request either.
    EXPECT_TRUE(contains(read("x12278.log"),
                         "Claim I000000300 left out: its services review row has no trace number (TRN02)"));
    check(file("I0000123.tcf"));
}

// A batch none of whose claims has a services review row writes nothing.
TEST_F(FamilyTest, ServicesReviewWithoutReviewRowsWritesNoFile) {
    HeadCall h = head(278);
    h.batch = "PB0000000125";
    write("zq.cfg", read("zq.cfg"));
    testing::addRow(s(), "qdb210", {{"QDB21A", "PB0000000125I0000124J"}, {"QDB21B", "A"}});
    fs::remove(file("I0000123.tcf"));
    // Batch 125 is queued; use a fresh batch of claim 600 only.
    testing::addRow(s(), "qdb210", {{"QDB21A", "PB0000000126I0000123K"}, {"QDB21B", "A"}});
    testing::addRow(s(), "qdb220", {{"QDB22A", "I0000123PB0000000126I000000600K"}, {"QDB22B", "P0000013"},
                                    {"QDB22C", "A"}, {"QDB22E", "C000000004"}});
    h.batch = "PB0000000126";
    CTLD21300(s(), h);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(contains(failures[0], "X12 278 every claim of batch PB0000000126 was left out")) << failures[0];
    EXPECT_TRUE(!fs::exists(file("I0000123.tcf")) || fs::file_size(file("I0000123.tcf")) == 0);
}

// The 834: the sponsor and payer, then per claim row one member without
// hierarchical levels; "005010X220A1" names the guide.
TEST_F(FamilyTest, EnrollmentMembers) {
    HeadCall h = head(834);
    h.ix12ini[6] = 'B';
    const std::string result = CTLD48100(s(), h);
    EXPECT_EQ(result.substr(0, 9), "000481000");
    EXPECT_TRUE(failures.empty());
    const std::vector<std::string> segs = segments("I0000123.834");
    ASSERT_GT(segs.size(), 4u);
    EXPECT_TRUE(segs[1].starts_with("GS*BE*")) << segs[1];
    EXPECT_EQ(segs[2], "ST*834*000000123*005010X220A1");
    EXPECT_EQ(segs[3], "BGN*00*000000123*20250304*0915****2");   // BGN08: a change
    const std::vector<std::string> want = {
        "N1*P5*SMITH JOHN Q*FI*987654321",
        "N1*IN*ACME HEALTH*94*ACME1",
        "INS*N*19*030**A",
        "REF*0F*MEM123",
        "NM1*IL*1*DOE*EMILY",
        "N3*9 ELM ST",
        "N4*SPRINGFIELD*IL*62704",
        "DMG*D8*20100203*F",
        "HD*030**HLT*GOLD PLAN",
        "DTP*348*D8*20240101",
    };
    for (const std::string& w : want)
        EXPECT_NE(std::find(segs.begin(), segs.end(), w), segs.end()) << w;
    EXPECT_EQ(countOf(segs, "HL*"), 0);
    // The third member's coverage has no start on file: held back, named.
    EXPECT_EQ(countOf(segs, "INS*"), 2);
    EXPECT_TRUE(contains(read("x12834.log"), "Claim I000000600 held back: DTP*348 (AG.DTP): no coverage start date "
                                             "is on file for the member"))
        << read("x12834.log");
    EXPECT_EQ(countOf(segs, "NM1*P5"), 0);
    EXPECT_TRUE(contains(read("x12834.log"), "X12 834 Log"));
    check(file("I0000123.834"));
}

// The translator-only members: the claim body under their own ST01, from
// [X12837] or (276) [X12276]; always <carrier>.tcf, no compile log.
TEST_F(FamilyTest, TranslatorMembers) {
    const std::string professional = testing::professionalConfiguration();
    std::string x276 = professional;
    for (size_t at; (at = x276.find("[X12837]")) != std::string::npos;) x276.replace(at, 8, "[X12276]");
    write("zq.cfg", professional + x276 + "[X12276]\r\n  BHT06 = ON , RQ\r\n");
    for (int transaction : {835, 270, 271, 276, 277}) {
        SCOPED_TRACE(transaction);
        fs::remove(file("I0000123.tcf"));
        HeadCall h = head(transaction);
        h.ix12ini[6] = 'B';          // EXTENSION=TYPE: not for these members
        h.ix12ini[5] = 'Z';          // an unknown numbering letter
        h.outFile = "OTHER.X12";     // not for these members
        // Each member's own head sets its family.
        h.family = &claimFamily();
        const std::map<int, std::string (*)(platform::Session&, HeadCall)> heads = {
            {835, CTLD43900}, {270, CTLD42500}, {271, CTLD42600}, {276, CTLD43700}, {277, CTLD43800}};
        const std::string result = heads.at(transaction)(s(), h);
        EXPECT_EQ(result.substr(0, 9), "000" + std::string(family(transaction).screen) + "000");
        const Tail t = tailOf(result);
        EXPECT_EQ(t.control, "111111111");
        ASSERT_TRUE(fs::exists(file("I0000123.tcf")));
        const std::vector<std::string> segs = segments("I0000123.tcf");
        EXPECT_EQ(countOf(segs, "ST*" + std::to_string(transaction) + "*"), 1);
        EXPECT_EQ(countOf(segs, "BHT*0019*00*111111111*20250304*0915*RQ"), transaction == 276 ? 1 : 0);
        EXPECT_EQ(countOf(segs, "CLM*"), 3);
        check(file("I0000123.tcf"));
        EXPECT_TRUE(failures.empty());
    }
    EXPECT_FALSE(fs::exists(file("OTHER.X12")));
    EXPECT_FALSE(fs::exists(file("x12837.log")));
}

// Under a 4010 group the translator-only members write the earlier form
// of the claim compile: the ISA from the contract row alone, no "XX" ids,
// receiver and payers by the contract's receiver id, rendering PRV under
// "ZZ", one claim per subscriber level; the 837 of the same batch keeps its
// own form.
TEST_F(FamilyTest, TranslatorMembersWriteTheEarlierForm) {
    write("zq.cfg", generatedConfiguration(1, 2, kVersion4010, false, "03/04/25", "09:15:00"));
    CTLD21300(s(), head(837));
    const std::vector<std::string> x837 = segments("I0000123.tcf");
    fs::remove(file("I0000123.tcf"));
    CTLD21300(s(), head(835));
    ASSERT_TRUE(failures.empty()) << failures.front();
    const std::vector<std::string> segs = segments("I0000123.tcf");
    check(file("I0000123.tcf"));
    EXPECT_TRUE(failures.empty());

    ASSERT_FALSE(segs.empty());
    EXPECT_TRUE(segs[0].starts_with("ISA*00*          *00*          *ZZ*SUBMIT01       *ZZ*ACMERCV        *"))
        << segs[0];
    long xx = 0;
    for (const std::string& seg : segs) xx += seg.starts_with("NM1*") && contains(seg, "*XX*");
    EXPECT_EQ(xx, 0);
    const struct {
        const char* start;
        long in837, in835;
    } rows[] = {
        {"NM1*40*2*ACME HEALTH*****46*ACMERCV", 0, 1},
        {"NM1*PR*2*ACME HEALTH*****PI*ACMERCV", 0, 3},
        {"CLM*", 3, 3},
        {"NM1*85*2*SMITH JOHN Q*****24*", 0, 1},
        {"SV1*HC>99214>25>59>GT>76*100*UN*1*11*", 0, 1},   // the line's units and place code
        {"HL*", countOf(x837, "HL*"), countOf(x837, "HL*")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.start);
        EXPECT_EQ(countOf(x837, row.start), row.in837);
        EXPECT_EQ(countOf(segs, row.start), row.in835);
    }
    for (const std::string& seg : segs) {
        if (seg.starts_with("PRV*PE*")) {
            EXPECT_TRUE(seg.starts_with("PRV*PE*ZZ*")) << seg;
        }
    }
}

// The members read zq.cfg the earlier way: separators as they stand (a
// decimal control code is no separator for them), no CHARACTER
// substitutions, only the first three tokens, every other coverage; the
// 837 of the same zq.cfg keeps its own reading.
TEST_F(FamilyTest, TranslatorMembersReadZqCfgTheEarlierWay) {
    write("zq.cfg", read("zq.cfg") + "[X12837]\r\nX12ST=13\r\n" + testing::switchedOn("AJ.1.REF", 2) +
                        "AJ.1.REF01=ON,0B\r\nAJ.1.REF02=ON,$PROVTAXID\r\n[TABLES]\r\nCHARACTER=Y,+\r\n");
    auto compile = [&](int transaction) {
        HeadCall h = head(transaction);
        h.ix12ini[10] = 'B';   // OTHERINSURANCE=PAID
        CTLD21300(s(), h);
        return read("I0000123.tcf");
    };
    const std::string x837 = compile(837);
    fs::rename(file("I0000123.tcf"), file("I0000123.837.txt"));
    const std::string x835 = compile(835);
    EXPECT_TRUE(failures.empty()) << (failures.empty() ? "" : failures[0]);
    check(file("I0000123.tcf"));
    const struct {
        const char* part;
        bool in837, in835;
    } rows[] = {
        {"IEA*1*000000123\r", true, false},            // X12ST=13: a carriage return
        {"IEA*1*000000123~", false, true},              // "13" is no separator: the default stays
        {"NM1*QC*1*DOE*EMIL+", true, false},            // CHARACTER=Y,+
        {"NM1*QC*1*DOE*EMILY", false, true},
        {"REF*0B*987654321", true, false},              // $PROVTAXID
        {"REF*0B*PROV-ACME-77", false, true},           // unknown to the member: the default id
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.part);
        EXPECT_EQ(contains(x837, row.part), row.in837);
        EXPECT_EQ(contains(x835, row.part), row.in835);
    }
    // Claim I000000100 has no payment: its other coverage goes only with
    // the member.
    auto count = [](const std::string& text, const std::string& part) {
        long n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(x837, "SBR*S*"), 1);
    EXPECT_EQ(count(x835, "SBR*S*"), 2);
}

// A member's transmission script is always the carrier's own (the 837
// takes the contract's, which its transaction configuration names), with
// $SUBID the first six characters of the submitter id and the logon of the
// carrier's 837 configuration; a member has no silent run, so the whole
// interchange is handed over once even in run mode 2.
TEST_F(FamilyTest, TranslatorMembersSendWithTheCarriersScript) {
    const char* lines[] = {"SUBID $SUBID", "LOGIN $LOGON", "QUEUE $QUE"};
    int n = 0;
    for (const char* line : lines)
        testing::addRow(s(), "qdb360", {{"QDB36A", "I0000123        I   " + std::to_string(++n)}, {"QDB36B", line}});
    testing::addRow(s(), "qdb360", {{"QDB36A", "I0000123        I9999"}});
    write("zqk4m550", "");
    std::vector<std::string> scripts;
    auto run = [&](int transaction, int runMode) {
        scripts.clear();
        HeadCall h = head(transaction);
        h.runMode = runMode;
        h.comm = [&](const std::string&, const std::string&, const std::string&, const std::string&,
                     const std::string&, const std::string& script) { scripts.push_back(platform::readFile(script)); };
        CTLD21300(s(), h);
        EXPECT_TRUE(failures.empty()) << (failures.empty() ? "" : failures[0]);
    };
    run(837, 1);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_TRUE(contains(scripts[0], "PASSWORD \"Secret1\"")) << scripts[0];
    EXPECT_FALSE(contains(scripts[0], "SUBID"));
    run(837, 2);
    EXPECT_TRUE(scripts.empty());

    for (int transaction : {835, 277}) {
        SCOPED_TRACE(transaction);
        run(transaction, 2);
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0], "SUBID \"SUBMIT\"\r\nLOGIN \"USER1\"\r\nQUEUE \"I0000123\"\r\n\r\n");
        // The dialog's "Script" button edits the same script.
        HeadCall h = head(transaction);
        EXPECT_EQ(headState(s(), h).scriptKey, "I0000123        I");
        EXPECT_EQ(h.runMode, 1);
    }
}

// A clearing-service batch of two carriers in one interchange
// (INTERCHANGECONTROL=CLEARING) for every family: the control number is
// drawn once, from the clearing service's counter, and ISA13 = IEA02.
TEST_F(FamilyTest, ClearingServiceRunPerFamily) {
    testing::addRow(s(), "qdb500", {{"QDB50A", "CS000001"}, {"QDB50B", "CLEARING HOUSE"}, {"QDB50Q", "2000000007"}});
    testing::addRow(s(), "qdb210", {{"QDB21A", "PB0000000123I0000124J"}, {"QDB21B", "A"}});
    testing::addRow(s(), "qdb220", {{"QDB22A", "I0000124PB0000000123I000000500J"}, {"QDB22B", "P0000012"},
                                    {"QDB22C", "A"}, {"QDB22E", "C000000002"}});
    testing::addRow(s(), "qdb570", {{"QDB57A", "I000000500"}, {"QDB57G", "HS"}, {"QDB57L", "TRACE500"}});
    std::string x276 = testing::professionalConfiguration();
    for (size_t at; (at = x276.find("[X12837]")) != std::string::npos;) x276.replace(at, 8, "[X12276]");
    write("zq.cfg", read("zq.cfg") + x276);
    long counter = 2000000007;
    for (int transaction : {278, 834, 835, 270, 271, 276, 277}) {
        SCOPED_TRACE(transaction);
        fs::remove(file("CS000001.tcf"));
        HeadCall h = head(transaction);
        h.clearing = "CS000001";
        h.ix12ini[1] = 'B';   // INTERCHANGECONTROL=CLEARING
        h.ix12ini[5] = 'G';   // the counter of the clearing service
        ASSERT_TRUE(CTL21300B(1, file("CS000001.tcf"), "", false, Separators{}, TableList{}));
        auto call = [&](int option, const std::string& carrier, const Tail& t, long parent) {
            HeadCall c = h;
            c.option = option;
            c.carrier = carrier;
            c.hlCounter = t.hl;
            c.parentHl = parent;
            c.segmentCounter = t.segments;
            c.controlNumber = t.control.empty() ? std::string(9, ' ') : t.control;
            return tailOf(CTLD21300(s(), c));
        };
        Tail t = call(0, "I0000123", {}, 0);
        const long parent = t.hl;
        t = call(2, "I0000123", t, parent);
        t = call(2, "I0000124", t, parent);
        t = call(99, "I0000124", t, parent);
        ++counter;
        EXPECT_EQ(field("qdb500", "CS000001", "QDB50Q"), std::to_string(counter));
        const std::string control = std::to_string(counter).substr(2);
        EXPECT_EQ(t.control, "2" + control);
        const std::vector<std::string> segs = segments("CS000001.tcf");
        EXPECT_EQ(countOf(segs, "ISA*"), 1);
        EXPECT_EQ(countOf(segs, "IEA*1*2" + control), 1);
        EXPECT_EQ(countOf(segs, "ST*" + std::to_string(transaction) + "*"), 1);
        EXPECT_TRUE(failures.empty()) << (failures.empty() ? "" : failures[0]);
        failures.clear();
        testing::PeerCheck p = check(file("CS000001.tcf"));
        if (p.ran) {
            EXPECT_EQ(p.with("ISA "), std::vector<std::string>{"ISA 2" + control + " IEA 2" + control + " GROUPS 1 1"});
        }
        fs::copy_file(file("CS000001.tcf"), file("CS" + std::to_string(transaction) + ".x12"));
    }
}

// Bad input: a carrier without an EDI contract, a carrier not on file, a
// zq.cfg without the family's section: a clear line, no interchange.
TEST_F(FamilyTest, BadInputWritesNoFile) {
    const struct {
        int transaction;
        const char* carrier;
        const char* why;
    } cases[] = {
        {278, "I0000124", "X12 278 no EDI contract P0000002-I0000124 is on file: nothing compiled"},
        {835, "I0000999", "X12 835 carrier I0000999 is not on file: nothing compiled"},
        {277, "I0000124", "X12 277 no EDI contract P0000002-I0000124 is on file: nothing compiled"},
    };
    // Provider P0000002 has no contract.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transaction);
        failures.clear();
        HeadCall h = head(c.transaction);
        h.provider = "P0000002";
        h.carrier = c.carrier;
        CTLD21300(s(), h);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0], c.why);
        EXPECT_FALSE(fs::exists(file(std::string(c.carrier) + ".tcf")));
    }
    EXPECT_TRUE(contains(read("x12278.log"), "Error : no EDI contract P0000002-I0000124 is on file"));
    // No [X12834] section.
    failures.clear();
    write("zq.cfg", testing::professionalConfiguration());
    CTLD21300(s(), head(834));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], "X12 834 zq.cfg holds no [X12834] section: no X12 834 element configuration");
    EXPECT_FALSE(fs::exists(file("I0000123.tcf")));
}

// One interchange per family from the fixture batch, pinned byte for byte
// (ZQ_WRITE_GOLDEN_DIR=<folder> writes them anew): the ST01, the zq.cfg
// section and the file name of each.
TEST_F(FamilyTest, GoldenInterchangePerFamily) {
    changeRow("qdb010", "P0000001", {{"QDB01G", "62701"}});   // as the goldens were written
    changeRow("qdb570", "I000000300", {{"QDB57G", "AR"}, {"QDB57L", "TRACE300"}, {"QDB57M", "9SUBMIT001"}});
    std::string x276 = testing::professionalConfiguration();
    for (size_t at; (at = x276.find("[X12837]")) != std::string::npos;) x276.replace(at, 8, "[X12276]");
    write("zq.cfg", read("zq.cfg") + x276 + "[X12276]\r\nBHT06=ON,RQ\r\n");
    const struct {
        int transaction;
        const char* file;     // the file the compile writes (EXTENSION=TYPE)
        const char* golden;
    } cases[] = {
        {278, "I0000123.278", "review278.x12"},  {834, "I0000123.834", "enrollment834.x12"},
        {835, "I0000123.tcf", "member835.x12"},  {270, "I0000123.tcf", "member270.x12"},
        {271, "I0000123.tcf", "member271.x12"},  {276, "I0000123.tcf", "member276.x12"},
        {277, "I0000123.tcf", "member277.x12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transaction);
        fs::remove(file(c.file));
        HeadCall h = head(c.transaction);
        h.ix12ini[6] = 'B';   // EXTENSION=TYPE
        CTLD21300(s(), h);
        EXPECT_TRUE(failures.empty()) << (failures.empty() ? "" : failures[0]);
        const std::string written = read(c.file);
        ASSERT_FALSE(written.empty());
        EXPECT_NE(written.find("ST*" + std::to_string(c.transaction) + "*"), std::string::npos);
        if (const char* out = std::getenv("ZQ_WRITE_GOLDEN_DIR"))
            platform::writeFileAtomic(fs::path(out) / c.golden, written);
        const fs::path golden = fs::path(ZQ_SOURCE_DIR) / "x12out" / "tests" / "golden" / c.golden;
        ASSERT_TRUE(fs::exists(golden)) << golden;
        EXPECT_EQ(written, platform::readFile(golden));
        check(file(c.file));
        fs::rename(file(c.file), file(std::string("golden-") + c.golden));
    }
}

// The 278 and 834 party builders by the settings and relationships.
TEST(FamilyBuilders, RequesterAndMember) {
    platform::Session s{testing::ClaimData::dir(), testing::ClaimData::dir()};
    const std::string text = "[X12278]\r\nAB.NM1=ON\r\n" + testing::switchedOn("AB.NM1", 9) +
                             "[X12834]\r\n" + testing::switchedOn("AD.INS", 5);
    const shell::KeyFile f = shell::KeyFile::fromText(text, 80);
    ElementConfig review{readElements(f, "I0000123", "X12278"), readTables(f, "I0000123")};
    ElementConfig enrollment{readElements(f, "I0000123", "X12834"), readTables(f, "I0000123")};
    Compile c(s, review, compileSeparators(review.elements));
    c.family = &family(278);
    c.provider = "P0000001";
    c.carrier = "I0000123";
    // With the NPI choice off the requester is named by the tax id, which
    // comes after the SSN.
    c.ix12ini = shell::SettingsStrings::defaults().ix12ini;
    EXPECT_EQ(CTL46710(c, "AB.", kReceiver, {}), "NM1*1P*2*SMITH JOHN Q*****XX*1234567893~");
    c.ix12ini[8] = 'B';
    EXPECT_EQ(CTL46710(c, "AB.", kReceiver, {}), "NM1*1P*2*SMITH JOHN Q*****24*987654321~");
    c.institution = "I0000001";
    EXPECT_EQ(CTL46710(c, "AB.", kReceiver, {}), "NM1*1P*2*GENERAL HOSPITAL*****46*111222333~");

    Compile e(s, enrollment, compileSeparators(enrollment.elements));
    e.family = &family(834);
    ClaimIds child;
    child.subscriber = "P0000011";
    child.patient = "P0000010";
    EXPECT_EQ(CTL48110I(e, "AD.", child), "INS*N*19*030**A~");
    ClaimIds self;
    self.subscriber = self.patient = "P0000012";
    EXPECT_EQ(CTL48110I(e, "AD.", self), "INS*Y*18*030**A~");
}

// Blanks around "=" and "," in zq.cfg give the translator-only members the
// same rows as without.
TEST(FamilyConfig, BlanksAroundTheEqualsSign) {
    const std::string tight = "[X12276]\r\nAG.CLM=ON\r\nAG.CLM01=ON,ACCT\r\n";
    const std::string loose = "[X12276]\r\nAG.CLM = ON\r\n  AG.CLM01 = ON , ACCT\r\n";
    ElementTable a = readElements(shell::KeyFile::fromText(tight, 80), "I0000123", "X12276");
    ElementTable b = readElements(shell::KeyFile::fromText(loose, 80), "I0000123", "X12276", true);
    EXPECT_TRUE(b.on("AG.CLM"));
    EXPECT_TRUE(b.on("AG.CLM01"));
    EXPECT_EQ(a.value("AG.CLM01"), "ACCT");
    EXPECT_EQ(b.value("AG.CLM01"), a.value("AG.CLM01"));
}

}  // namespace
}  // namespace zq::x12out
