#include <algorithm>
// The claim posting with claims made in the test: the rules of the steps and
// how the four conversions differ.
#include <gtest/gtest.h>

#include "claims/carrier.hpp"
#include "conversion/posting.hpp"
#include "shell/zqini.hpp"
#include "conversion/tests/testing.hpp"

namespace zq::conversion {
namespace {

using testing::contains;

struct Post : testing::ConvDir {
    std::unique_ptr<ConversionLog> log;
    void SetUp() override {
        ConvDir::SetUp();
        log = std::make_unique<ConversionLog>(s(), ProgressLine{});
        log->capture(true);
    }
    // A claim of one patient, self insured, with one diagnosis and one line.
    static Claim claim(const std::string& last = "SMITH") {
        Claim c;
        c[V::PATLNAME] = last;
        c[V::PATFNAME] = "ANN";
        c[V::PATDOB] = "03/04/1970";
        c[V::PATREL] = "B";
        c[V::INSID] = "X1";
        c[V::CARRIERNAME] = "ACME";
        c[V::DX1] = "J069";
        ClaimLine& l = c.line(1);
        l[L::PROCODE] = "99213";
        l[L::PRODOSF] = "01/15/2024";
        l[L::PRODXPOINTER] = "1";
        l[L::PROAMT] = "100.00";
        l[L::PROUNIT] = "1";
        return c;
    }
    static PostingRules rules(Member m = Member::Basic) {
        PostingRules r;
        r.member = m;
        r.carrier = "MULTIPLE";
        r.carrierMode = CarrierMode::AddX12;
        return r;
    }
    PostingRun run(const std::string& institution = "?", const std::string& sysini = "") {
        PostingRun r;
        r.systemId = "S0000001";
        r.providerId = "P0000001";
        r.institutionId = institution;
        r.sysini = sysini;
        return r;
    }
    void addRow(const std::string& table, const std::vector<std::pair<std::string, std::string>>& fields) {
        database::testing::putRow(s(), table, fields);
    }
};

TEST_F(Post, BatchNumbersCountOnFromTheHighest) {
    {
        Posting p(s(), *log, rules(), run());
        EXPECT_EQ(p.createBatch(), "PB0000000001");
    }
    addRow("qdb200", {{"QDB20A", "PB0000000009"}});
    addRow("qdb200", {{"QDB20A", "PB0000000004"}});
    Posting p(s(), *log, rules(), run("I0000001"));
    EXPECT_EQ(p.createBatch("ALT7"), "PB0000000010") << "whatever the physical order of the rows";
    p.close();
    EXPECT_EQ(rows("qdb200", {"QDB20A", "QDB20B", "QDB20H", "QDB20L"}).back(), "PB0000000010|I0000001|01A|ALT7");
}

TEST_F(Post, RelationNoneAndAProviderFoundByName) {
    addProvider("P0000001", "WELBY", "MARCUS");
    PostingRules r = rules();
    r.institutionMode = InstitutionMode::Add;
    r.providerMode = ProviderMode::Name;
    Posting p(s(), *log, r, run());
    p.createBatch();
    Claim c = claim();
    c[V::PATREL].clear();
    c[V::INSTITUTIONNAME] = "GENERAL HOSPITAL";
    c[V::PROVLNAME] = "WELBY";
    c[V::PROVFNAME] = "MARCUS";
    EXPECT_EQ(p.postClaim(c, 1), PostOutcome::Posted);
    EXPECT_EQ(p.lastIds().institution, "I0000001");
    EXPECT_EQ(p.lastIds().provider, "P0000001");
    p.close();
    EXPECT_EQ(live("qdb010"), 1u) << "the provider found by name is not added again";
    EXPECT_EQ(rows("qdb260", {"QDB26A", "QDB26B", "QDB26K"}), (std::vector<std::string>{"I0000001|GENERAL HOSPITAL|B"}));
    EXPECT_EQ(live("qdb040"), 1u);
    EXPECT_EQ(live("qdb050"), 0u) << "relation A: no guarantor";
    EXPECT_EQ(live("qdb060"), 0u) << "relation A: no coverage";
    EXPECT_EQ(rows("qdb120", {"QDB12D", "QDB12F"}), (std::vector<std::string>{"P0000001|100.00"}));
}

TEST_F(Post, LinesNeedADiagnosis) {
    struct Case {
        InstitutionMode mode;
        bool dxLinkFill;
        const char* dx1;
        const char* pointer;
        const char* code;
        const char* key;  // line key suffix posted, "" none
    } cases[] = {
        {InstitutionMode::First, false, "J069", "1", "99213", "0101"},
        {InstitutionMode::First, false, "", "1", "99213", ""},
        {InstitutionMode::First, false, "J069", "0", "99213", ""},
        {InstitutionMode::First, true, "J069", "0", "99213", "0101"},
        {InstitutionMode::First, true, "", "0", "99213", ""},
        {InstitutionMode::AddHospital, false, "", "0", "", "0001"},
        {InstitutionMode::AddHospital, false, "", "1", "0450", "0101"},
    };
    int n = 0;
    for (const Case& k : cases) {
        PostingRules r = rules();
        r.institutionMode = k.mode;
        r.dxLinkFill = k.dxLinkFill;
        Posting p(s(), *log, r, run());
        p.createBatch();
        Claim c = claim("PATIENT" + std::to_string(++n));
        c[V::DX1] = k.dx1;
        c.line(1)[L::PRODXPOINTER] = k.pointer;
        c.line(1)[L::PROCODE] = k.code;
        ASSERT_EQ(p.postClaim(c, n), PostOutcome::Posted);
        const std::string invoice = p.lastIds().invoice;
        p.close();
        bool found = false;
        for (const auto& key : rows("qdb140", {"QDB14A"})) found = found || key == invoice + k.key;
        EXPECT_EQ(found, *k.key != 0) << "case " << n;
        if (!*k.key && *k.code) {
            EXPECT_TRUE(contains(log->runText(), "Record : " + std::to_string(n) + "  Line 1"));
        }
    }
}

TEST_F(Post, ModifiersAndBalance) {
    // the carrier's own row wins over the row for every carrier; a modifier
    // of one character is ignored
    addRow("qdb100", {{"QDB10A", "I0000001"}, {"QDB10B", "ACME"}});
    addRow("qdb170", {{"QDB17A", "25B"}, {"QDB17C", "2"}});
    addRow("qdb170", {{"QDB17A", "25BI0000001"}, {"QDB17C", "3"}});
    PostingRules r = rules();
    Posting p(s(), *log, r, run("?", "AAAAAAAAAAAAB"));  // letter 13 "B": units in tenths
    p.createBatch();
    Claim c = claim();
    ClaimLine& l = c.line(1);
    l[L::PROUNIT] = "10";
    l[L::PROMODA] = "25";
    l[L::PROMODB] = "5";
    ASSERT_EQ(p.postClaim(c, 1), PostOutcome::Posted);
    p.close();
    EXPECT_EQ(rows("qdb160", {"QDB16B", "QDB16C"}), (std::vector<std::string>{"25BI0000001|3"}));
    // (10 tenths + 3 tenths) x 100.00
    EXPECT_EQ(rows("qdb120", {"QDB12F"}), (std::vector<std::string>{"130.00"}));
}

// A patient found again whose carrier has changed: the batch run of the new
// carrier files the claim; the earlier coverage stays on file, not active,
// and is taken up again when the patient returns to it.
TEST_F(Post, ReturningPatientWithANewCarrier) {
    claims::Processing proc;
    proc.provider = "P0000001";
    proc.iprocini = shell::SettingsStrings::defaults().iprocini;
    proc.isysini = shell::SettingsStrings::defaults().isysini;
    struct Visit {
        const char* carrierName;
        const char* insId;
        const char* date;
        const char* carrier;    // the carrier posted or found
        const char* coverage;   // the claim's coverage
    } visits[] = {
        {"ACME", "X1", "01/15/2024", "I0000001", "C000000001"},
        {"BETA CARE", "B7", "02/20/2024", "I0000002", "C000000002"},
        {"ACME", "X1", "03/11/2024", "I0000001", "C000000001"},
    };
    int n = 0;
    for (const Visit& v : visits) {
        SCOPED_TRACE(v.date);
        std::string batch;
        {
            Posting p(s(), *log, rules(), run());
            batch = p.createBatch();
            Claim c = claim();
            c[V::CARRIERNAME] = v.carrierName;
            c[V::INSID] = v.insId;
            c.line(1)[L::PRODOSF] = v.date;
            ASSERT_EQ(p.postClaim(c, ++n), PostOutcome::Posted);
            EXPECT_EQ(p.lastIds().patient, "P0000001");
            EXPECT_EQ(p.lastIds().carrier, v.carrier);
            EXPECT_EQ(p.lastIds().coverage, v.coverage);
            p.close();
        }
        const claims::RunTotals t = claims::CTLD10501(s(), proc, {.batch = batch, .carrier = v.carrier});
        EXPECT_EQ(t.filed, 1);
        EXPECT_EQ(t.suspended, 0);
        EXPECT_EQ(rows("qdb110", {"QDB11B"}).back(), "D");
    }
    EXPECT_EQ(rows("qdb060", {"QDB06A", "QDB06C", "QDB06D"}),
              (std::vector<std::string>{"C000000001|I0000001|X1", "C000000002|I0000002|B7"}));
    EXPECT_EQ(rows("qdb070", {"QDB07A", "QDB07B", "QDB07C"}),
              (std::vector<std::string>{"C000000001|P0000001B|B", "C000000002|P0000001B|C"}));
    EXPECT_TRUE(contains(log->captured(), "** Coverage C000000001 of P0000001 Not Active"));
    EXPECT_TRUE(contains(log->captured(), "** Coverage C000000001 of P0000001 Active"));
}

TEST_F(Post, FacilityStep) {
    Posting p(s(), *log, rules(Member::X12), run("I0000001"));
    const std::array<std::string, 6> site = {"NORTH CLINIC", "1 ELM ST", "", "SPRINGFIELD", "IL", "62704"};
    EXPECT_EQ(p.facilityStep("01A", "P0000001", site, {"", "11", "", "1234567890"}), "02A")
        << "with an institution the first new row is 02";
    EXPECT_EQ(p.facilityStep("01A", "P0000001", {"north clinic", "", "", "", "", ""}, {}), "02A")
        << "given values are prefixes; empty ones match anything";
    EXPECT_EQ(p.facilityStep("01A", "P0000001", {"SOUTH CLINIC", "", "", "", "", ""}, {}), "03A");
    EXPECT_EQ(p.facilityStep("01A", "P0000001", {"", "", "", "", "", ""}, {}), "02A") << "empty values match the first row";
    EXPECT_EQ(p.facilityStep("01A", "P0000009", {"", "", "", "", "", ""}, {}), "01A") << "no row and no name: the default";
    p.close();
    EXPECT_EQ(rows("qdb180", {"QDB18A", "QDB18B", "QDB18J", "QDB18K", "QDB18N"}),
              (std::vector<std::string>{"P000000102|NORTH CLINIC|A|I0000001|11", "P000000103|SOUTH CLINIC|A|I0000001|"}));
}

TEST_F(Post, FormatCodes) {
    struct Case {
        const char* j;  // submission, paper, electronic letters of the carrier
        const char* k;
        const char* l;
        const char* contractMode;  // QDB02D of the provider contract, "" none
        const char* x12;           // qdb660 row suffix and type, "" none
        const char* code;
    } cases[] = {
        {"A", "C", "F", "", "", "?AA"},
        {"B", "C", "F", "", "", "BAA"},
        {"B", "A", "F", "", "", "?BE"},
        {"D", "C", "F", "", "", "JAA"},
        {"D", "C", "Z", "", "", "?BC"},
        {"D", "C", "F", "B", "", "?AJ"},
        {"D", "C", "F", "", "AEF", "KAA"},
    };
    int n = 0;
    for (const Case& k : cases) {
        const std::string carrier = "I000000" + std::to_string(++n);
        addRow("qdb100", {{"QDB10A", carrier}, {"QDB10J", k.j}, {"QDB10K", k.k}, {"QDB10L", k.l}});
        if (*k.contractMode)
            addRow("qdb020", {{"QDB02A", "P0000001" + carrier}, {"QDB02D", k.contractMode}, {"QDB02I", "F"}});
        if (*k.x12)
            addRow("qdb660", {{"QDB66A", "P0000001" + carrier + std::string(k.x12, 2)}, {"QDB66B", k.x12 + 2}});
        RunTables db(s(), false);
        EXPECT_EQ(CTL18205(db, "?AA", carrier, "?", "P0000001", "?"), k.code) << "case " << n;
    }
}

TEST_F(Post, X12MemberDifferences) {
    PostingRules r = rules(Member::X12);
    r.invoiceStatus = 'E';  // BATCHTYPE=SECONDARY
    Posting p(s(), *log, r, run());
    p.createBatch();
    Claim c = claim("");
    c[V::PATFNAME].clear();
    c[V::INSLNAME] = "JONES";
    c[V::INSFNAME] = "AMY";
    c[V::FACILITYNAME] = "MAIN OFFICE";
    ASSERT_EQ(p.postClaim(c, 1), PostOutcome::Posted);
    EXPECT_EQ(p.lastIds().facilityCode, "01A");
    Claim noLines = claim("BROWN");
    noLines.lines.clear();
    // No line with a procedure code, no invoice: the claim is not counted
    // as posted, and says why.
    ASSERT_EQ(p.postClaim(noLines, 2), PostOutcome::Rejected);
    const std::vector<std::string>& said = log->runText();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& l) {
        return l.find("no service line with a procedure or revenue code") != std::string::npos;
    })) << ::testing::PrintToString(said);
    p.close();
    EXPECT_EQ(rows("qdb040", {"QDB04D"}).size(), 1u) << "nothing of the refused claim is on file";
    EXPECT_EQ(rows("qdb040", {"QDB04D", "QDB04B"}).front(), "JONES|AMY") << "the patient takes the insured's name";
    EXPECT_EQ(rows("qdb110", {"QDB11B"}), (std::vector<std::string>{"E"}));
    EXPECT_EQ(rows("qdb120", {"QDB12C", "QDB12T"}), (std::vector<std::string>{"P0000001E|01A"}));
    EXPECT_EQ(rows("qdb130", {"QDB13E"}), (std::vector<std::string>{"A"}));
}

TEST_F(Post, NestedMemberDifferences) {
    PostingRules r = rules(Member::Nested);
    r.amountMultiplier = platform::Decimal(1, 2);
    r.unitsMultiplier = platform::Decimal(1, 1);
    Posting p(s(), *log, r, run());
    p.createBatch();
    Claim c = claim();
    ClaimLine& l = c.line(1);
    l[L::PROAMT] = "12345";
    l[L::PROUNIT] = "10";
    l[L::PROADJUSTEDAMT] = "500";
    ASSERT_EQ(p.postClaim(c, 1), PostOutcome::Posted);
    p.close();
    EXPECT_EQ(rows("qdb140", {"QDB14G", "QDB14I"}), (std::vector<std::string>{"123.45|1"}));
    EXPECT_EQ(rows("qdb230", {"QDB23A", "QDB23B", "QDB23E", "QDB23H"}),
              (std::vector<std::string>{"I000000001I0000001PB0000000001|0101|RB0000000000P0000001|5.00"}));
    EXPECT_EQ(rows("qdb150", {"QDB15A", "QDB15E", "QDB15F"}), (std::vector<std::string>{"I0000000010101|5.00|F"}));
    EXPECT_EQ(rows("qdb120", {"QDB12F"}), (std::vector<std::string>{"123.45"})) << "type F payments do not count";
}

TEST_F(Post, FrameMemberBillsUnderTheFirstProvider) {
    addProvider("P0000004", "FIRST");
    addProvider("P0000002", "SECOND");
    PostingRules r = rules(Member::Frame);
    r.providerMode = ProviderMode::Add;
    Posting p(s(), *log, r, run());
    p.createBatch();
    Claim c = claim();
    ASSERT_EQ(p.postClaim(c, 1), PostOutcome::Posted);
    EXPECT_EQ(p.lastIds().provider, "P0000002") << "without an institution: the first provider in id order";
}

}  // namespace
}  // namespace zq::conversion
