// X12 File Information and the de-identifier, on files written by the
// tests: the masked copy parses, keeps its segment count and line breaks,
// and no name, id, address, phone or birth date of the fixture survives.
#include <gtest/gtest.h>

#include "platform/paths.hpp"
#include "x12in/loader.hpp"
#include "x12in/streamtools.hpp"
#include "x12in/tests/fixtures837.hpp"
#include "x12out/tests/crosscheck.hpp"

using namespace zq::x12in;
namespace peer = zq::x12out::testing;

TEST(Deidentify, MasksSegmentsByTheTable) {
    struct Case { const char* in; const char* out; };
    // Masking keeps the shape of a value: a letter becomes X or x by its case, a digit becomes 0,
    // and spaces and punctuation stay, so "1 Elm St" gives "0 Xxx Xx". Dates must remain valid
    // dates, so they keep the year and get month and day 01: 19800515 gives 19800101. Qualifiers,
    // amounts and diagnosis codes pass unchanged.
    const Case cases[] = {
        {"NM1*IL*1*Smith*John****MI*A12345", "NM1*IL*1*Xxxxx*Xxxx****MI*X00000"},
        {"N3*1 Elm St*Apt 2", "N3*0 Xxx Xx*Xxx 0"},
        {"N2*Extra Name", "N2*Xxxxx Xxxx"},
        {"PER*IC*JANE DOE*TE*5551234567*EM*a@b.c", "PER*IC*XXXX XXX*TE*0000000000*EM*x@x.x"},
        {"REF*EI*111222333", "REF*EI*000000000"},
        {"SBR*P*18*GRP01*Group Name", "SBR*P*18*XXX00*Xxxxx Xxxx"},
        {"CLM*PAT001*125***11:B:1", "CLM*XXX000*125***11:B:1"},
        {"DMG*D8*19800515*M", "DMG*D8*19800101*M"},
        {"DTP*472*RD8*20230105-20230109", "DTP*472*RD8*20230101-20230101"},
        {"DTP*096*TM*1230", "DTP*096*TM*0000"},
        {"TRN*1*TRACE9*1512345678", "TRN*1*XXXXX0*1512345678"},
        {"CLP*PCN1*1*100*80**12*PAYERCLAIM7", "CLP*XXX0*1*100*80**12*XXXXXXXXXX0"},
        {"NTE*ADD*Patient said hello", "NTE*ADD*Xxxxxxx xxxx xxxxx"},
        {"HI*ABK:J449", "HI*ABK:J449"},
    };
    for (const Case& c : cases) EXPECT_EQ(CTLD49200B(c.in, '*', '~'), c.out) << c.in;
    // Tells whether an element is masked, counting from 1 after the segment id. In NM1*IL*1*Smith
    // element 3 is the name and is masked; element 2 is a code and must stay, or the copy would no
    // longer parse properly.
    EXPECT_EQ(CTLD49200E("NM1", 3), 1);
    EXPECT_EQ(CTLD49200E("NM1", 2), 0);
    EXPECT_EQ(CTLD49200E("N4", 7), 1);
}

TEST(Deidentify, CopyIdentifiesNobodyAndStillParses) {
    fx::TempDir dir;
    const fx::Segs segs = fx::cat(fx837::prof5010(), fx837::inst4010());
    const std::string oneLine = fx::join(segs);
    const std::string lines = fx::join(segs, "\r\n");
    // The same segments twice, with and without line breaks, so the two copies can be compared
    // with each other below.
    const auto a = dir.write("one.x12", oneLine), b = dir.write("lines.x12", lines);
    Deidentified ra = CTLD49200A(a), rb = CTLD49200A(b);
    ASSERT_TRUE(ra.ok) << ra.error;
    ASSERT_TRUE(rb.ok) << rb.error;
    EXPECT_EQ(ra.copy, dir.path / "DI_one.x12");
    EXPECT_EQ(ra.lastSegment, "IEA*1*000000001");
    const std::string ca = zq::platform::readFile(ra.copy), cb = zq::platform::readFile(rb.copy);
    // the same masking on one line and with a line break after each segment
    std::string joined = cb;
    std::erase(joined, '\r');
    std::erase(joined, '\n');
    EXPECT_EQ(ca, joined);
    EXPECT_EQ(std::count(cb.begin(), cb.end(), '\n'), static_cast<long>(segs.size()));
    // Searching ca is enough, because cb was just shown to differ from it in line breaks alone.
    // The message is built only when a check fails, so find has a hit there; it shows 60
    // characters from 40 before the hit, or from the start when the hit is nearer than that.
    for (const char* secret : {"SMITH", "JOHN", "A12345", "1 ELM ST", "SPRINGFIELD", "62702", "19800214",
                               "5551234567", "JANE DOE", "PAT001", "FIRST CLINIC", "1234567890", "111222333",
                               "SUBMITTER", "SENDER", "JONES", "19750515", "BROWN", "C33333", "DOE", "D444",
                               "19600303", "MR777", "EAST WING", "5 WING RD", "HOUSE", "GRP01", "AUTH9",
                               "ACME INSURANCE", "PAY01"})
        EXPECT_EQ(ca.find(secret), std::string::npos) << secret << " in " << ca.substr(ca.find(secret) > 40 ? ca.find(secret) - 40 : 0, 60);
    LoadResult back = loadBytes(ca, "DI_one.x12");
    EXPECT_TRUE(back.whole()) << back.report();
    EXPECT_EQ(back.segments.size(), segs.size());
    EXPECT_EQ(ra.segments, segs.size());
    peer::PeerCheck c = peer::peerCheck(ra.copy);
    // The outside check counts only if it could run. When it could not, the test fails only where
    // the peers are required.
    if (c.ran) EXPECT_EQ(c.status, 0) << c.text();
    else if (peer::peersRequired()) ADD_FAILURE() << c.missing;
}

TEST(Deidentify, MissingSourceWritesNothing) {
    fx::TempDir dir;
    Deidentified r = CTLD49200A(dir.path / "none.x12");
    EXPECT_FALSE(r.ok);
    // rfind with position 0 tests the beginning of the text, so whatever follows the # is left
    // open.
    EXPECT_EQ(r.error.rfind("Cfile <ERROR> FC-Open Read #", 0), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
    // This source can be read but holds no ISA, so it is refused as well and no DI_ copy may be
    // left behind.
    Deidentified n = CTLD49200A(dir.write("text.txt", "hello"));
    EXPECT_FALSE(n.ok);
    EXPECT_FALSE(std::filesystem::exists(dir.path / "DI_text.txt"));
}

// A subscriber and its claim before any ST land beside the interchange;
// the SE that follows still closes the interchange it lies in.
TEST(FileInformation, SubscriberBeforeAnySet) {
    fx::TempDir dir;
    // The tree gets three top nodes: the interchange, a Subscriber node for the loose HL, SBR and
    // CLM, and IEA. SE goes under the interchange, next to ISA. GS and GE appear in neither list.
    const auto f = dir.write("loose.x12", fx::join({fx::isa(1), "GS*HC*S*R*20230101*1200*1*X*005010X222A1", "HL*1**22*0",
                                                    "SBR*P*18", "CLM*X1*10", "SE*4*0001", "GE*1*1", "IEA*1*000000001"}));
    FileInfo info = CTLD47300A(f);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.claims, 1);
    EXPECT_EQ(info.clmTotal.str(), "10.00");
    std::vector<std::string> top, interchange;
    for (const InfoNode& n : info.tree.children) top.push_back(n.text);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[1], "Subscriber");
    EXPECT_EQ(top[2], "IEA");
    for (const InfoNode& n : info.tree.children[0].children) interchange.push_back(n.text);
    EXPECT_EQ(interchange, (std::vector<std::string>{"ISA", "SE"}));
    const InfoNode& sbr = info.tree.children[1].children.at(0);
    EXPECT_EQ(sbr.text, "SBR");
    ASSERT_EQ(sbr.children.size(), 4u);
    EXPECT_EQ(sbr.children[1].text, "CLM X1");
}

// Amounts no total can hold with the others (17 decimals, 18 digits) do
// not stop the file information: they count in cents, or not at all.
TEST(FileInformation, AmountsBeyondAnyTotal) {
    fx::TempDir dir;
    // Claims: 150 plus 9.99999999999999999, which counts in cents as 10.00, gives 160.00. Service
    // lines: the 18-digit amount is left out and 40 remains, so the total is 40.00.
    const auto f = dir.write("big.x12", fx::join({fx::isa(1), "GS*HC*S*R*20230101*1200*1*X*005010X222A1",
                                                  "ST*837*0001", "HL*1**22*0", "SBR*P*18", "CLM*X1*150",
                                                  "SV1*HC:99213*999999999999999999*UN*2", "CLM*X2*9.99999999999999999",
                                                  "SV1*HC:99213*40*UN*1", "SE*8*0001", "GE*1*1", "IEA*1*000000001"}));
    FileInfo info = CTLD47300A(f);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.claims, 2);
    EXPECT_EQ(info.clmTotal.str(), "160.00");
    EXPECT_EQ(info.slTotal.str(), "40.00");
}

TEST(FileInformation, TreeCountsAndTotals) {
    fx::TempDir dir;
    fx::Segs second = fx837::inst4010();
    // Replaces the ISA so that the second interchange has its own header when both are joined in
    // one file.
    second[0] = fx837::isa4010(2);
    const auto f = dir.write("two.x12", fx::join(fx::cat(fx837::prof5010(), second), "\n"));
    FileInfo info = CTLD47300A(f);
    ASSERT_TRUE(info.ok) << info.error;
    EXPECT_EQ(info.claims, 5);
    EXPECT_EQ(info.sets, 2);
    EXPECT_EQ(info.clmTotal.str(), "1806.25");   // 125 + 80.50 + 40 + 60 + 1500.75
    EXPECT_EQ(info.slTotal.str(), "1806.25");
    EXPECT_EQ(info.tree.text, "two.x12");
    int interchanges = 0, iea = 0;
    // IEA is a sibling of its interchange node, not a child, so both are counted at the top level.
    // The interchange text is matched by its beginning because more follows it.
    for (const InfoNode& n : info.tree.children) {
        interchanges += n.text.starts_with("INTERCHANGE CONTROL HEADER ");
        iea += n.text == "IEA";
    }
    EXPECT_EQ(interchanges, 2);
    EXPECT_EQ(iea, 2);
    const InfoNode& first = info.tree.children[0];
    ASSERT_GE(first.children.size(), 3u);
    EXPECT_EQ(first.children[0].text, "ISA");
    EXPECT_EQ(first.children[1].text, "Batch");
    const InfoNode& st = first.children[1].children[0];
    EXPECT_EQ(st.text, "ST_         1");
    ASSERT_EQ(st.children.size(), 3u);   // three subscribers
    // Index 1 is the second of the three subscribers. Its first child reads "CLM CLM", so the node
    // with the claim's own number, PAT002, comes at index 1.
    const InfoNode& sbr = st.children[1].children[0];
    EXPECT_EQ(sbr.text, "SBR");
    EXPECT_EQ(sbr.children.front().text, "CLM CLM");
    EXPECT_EQ(sbr.children[1].text, "CLM PAT002");
    EXPECT_EQ(first.children.back().text, "SE");
    // Here the segment id is piece 1, so piece 3 is the second element, 12, and the terminator is
    // cut off. CTLD49200E counts differently: there the id is left out.
    EXPECT_EQ(CTLD47300B("CLM*A*12~", '*', '~', 3), "12");
}
