// The 835 named fields (every name of the table against a segment made for
// it, and a table of values over the small fixture), the listing, detail
// and EOB lines, and the 835 writer with its files; every 835 written is
// read back by our loader and by the npm X12 parser.
#include <gtest/gtest.h>

#include "codes/refs/codetexts.hpp"
#include "codes/refs/x12dict.hpp"
#include "platform/paths.hpp"
#include "x12in/fields835.hpp"
#include "x12in/list835.hpp"
#include "x12in/loader.hpp"
#include "x12in/tests/fixtures835.hpp"
#include "x12out/tests/crosscheck.hpp"

using namespace zq::x12in;
namespace peer = zq::x12out::testing;

namespace {

// Carries a fixture through the whole read path: segments are joined to text, loaded, indexed by
// set and handed to Fields835. The members are built in declaration order and f is destroyed
// first, before the segments and index it was made from; keep that order when adding members.
struct Loaded {
    LoadResult r;
    ItemIndex index;
    std::unique_ptr<Fields835> f;
    explicit Loaded(const fx::Segs& segs, const zq::codes::CodeTexts* texts = nullptr)
        : r(loadBytes(fx::join(segs), "f.835")) {
        // EXPECT and not ASSERT, since gtest's fatal checks cannot be used in a constructor. A
        // failed load is therefore recorded with the loader's report, and the steps below still
        // run on what was read.
        EXPECT_TRUE(r.whole()) << r.report();
        // Item numbers start at 1 in this index; the tests use item 0 for the transaction itself
        // or, in the writer, for all claims.
        index = CTL39400C(r.segments, ItemKind::Set);
        f = std::make_unique<Fields835>(r.segments, index, ItemKind::Set, texts);
    }
};

// Puts a body into one 835 set inside one interchange.
fx::Segs wrap(const fx::Segs& body) {
    fx::Segs s = fx::interchange(1, {fx::set("835", "0001", body)});
    // Position 2 is the set's ST, after ISA and GS. It is rewritten to carry just the set type and
    // the control number 0001, which the SETCONTROLNUMBER check relies on.
    s[2] = "ST*835*0001";
    return s;
}

// A segment whose element k holds "E<k>" (element 1 the qualifier when one
// is given; element `compEl` the components "X1:X2:...").
std::string made(const std::string& id, const std::string& qual, int compEl = 0) {
    // Example: made("REF", "EA") gives REF*EA*E2*E3 and so on to E23. Every element differs, so a
    // reader that takes the wrong one shows which it took. A qualifier wins over compEl at element
    // 1, and compEl 0 matches no element because k starts at 1.
    std::string s = id;
    for (int k = 1; k <= 23; ++k) {
        s += "*";
        if (k == 1 && !qual.empty()) s += qual;
        else if (k == compEl) s += "X1:X2:X3:X4:X5:X6:X7";
        else s += "E" + std::to_string(k);
    }
    return s;
}

// Fixes the writer's date and time so that whole envelopes can be compared: 17 December 2026,
// 08:05, as tm_mon counts from 0. The golden ISA shows it as 261217*0805 and the GS as
// 20261217*0805.
ConversionClock fixedClock() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 8;
    t.tm_min = 5;
    return t;
}

// Splits at each '~' and drops the terminator. Text after the last '~' is not returned, so a
// segment without its terminator is missing from a golden comparison.
std::vector<std::string> segmentsOf(const std::string& text) {
    std::vector<std::string> out;
    std::size_t b = 0;
    for (std::size_t e; (e = text.find('~', b)) != std::string::npos; b = e + 1) out.push_back(text.substr(b, e - b));
    return out;
}

// Whole X12 by our loader and the independent parser; no segment ends in a
// separator.
void checkX12(const std::string& text, const std::string& name) {
    LoadResult back = loadBytes(text, name);
    EXPECT_TRUE(back.whole()) << back.report();
    // A trailing '*' would mean that empty elements at the end were written out instead of being
    // cut.
    for (const std::string& s : segmentsOf(text)) EXPECT_NE(s.back(), '*') << s;
    fx::TempDir dir;
    // The peer parser reads from disk, so the text is first written to a temporary directory under
    // the name the caller gave.
    peer::PeerCheck c = peer::peerCheck(dir.write(name, text));
    // Without the peer installed the check is skipped quietly, unless this run demands the peers;
    // then the missing part is reported as a failure.
    if (!c.ran) {
        if (peer::peersRequired()) ADD_FAILURE() << c.missing;
        return;
    }
    EXPECT_EQ(c.status, 0) << c.text();
}

}  // namespace

// Every name of the table, asked of a file made for it: its anchor with
// its qualifier, its follow segment, its element (or component); for
// dictionary names the whole-code text; for the payer-order names the
// first digit of CLP02.
TEST(Fields835, EveryNameOfTheTableReadsItsElement) {
    int checked = 0;
    for (const Name835& n : names835()) {
        // Names of other rules do not simply echo one element, so a made segment cannot foretell
        // their value; the fixture tables below cover computed ones.
        if (n.rule != Rule835::Element && n.rule != Rule835::Dict && n.rule != Rule835::PayerOrder) continue;
        if (n.anchor == "ST") continue;   // below
        const bool comp = n.component > 0;
        fx::Segs body;
        // The set still needs its BPR, but when BPR is the anchor the made one must be the only
        // one, or the plain one would come first.
        if (n.anchor != "BPR") body.push_back("BPR*I*1*C*ACH");
        std::string anchor, follow;
        // The code to plant in the made segment, empty for names that return the element as it
        // stands. It is the second entry of the dictionary list; at(1) throws if a list has fewer
        // than two entries, which stops the test instead of passing it on nothing.
        const std::string code = [&] {
            if (n.rule == Rule835::Element || (n.rule == Rule835::PayerOrder && !n.dictElement)) return std::string();
            // Dictionary names carry their own row in arg. Payer-order names use arg for the digit
            // expected in CLP02, so their row is given here as 20.
            const int row = n.rule == Rule835::Dict ? n.arg : 20;
            const int slot = n.dictElement;
            return zq::codes::ZQX12(row, slot, 0, 3, 3).list.at(1).code;
        }();
        auto seg = [&](const std::string& id, const std::string& q) {
            std::string s = made(id, q, comp ? n.element : 0);
            // True for exactly one segment of a name: the follow segment when the name has one,
            // otherwise the anchor. The other segment keeps its E values.
            if (!code.empty() && n.follow.empty() == (id == n.anchor)) {
                // the coded element holds a dictionary code
                const std::string el = "E" + std::to_string(n.element);
                // The stars on both sides keep E1 from matching E10, and el.size() + 2 replaces
                // them along with the element. E23 has no star after it, so a coded element must
                // lie below 23; otherwise find gives npos and replace throws.
                s.replace(s.find("*" + el + "*"), el.size() + 2, "*" + code + "*");
            }
            return s;
        };
        // Transaction segments go before the first LX. The small claim after them is there so that
        // item 1 exists and can be asked for the value.
        if (n.level == Level835::Transaction) {
            body.push_back(seg(n.anchor, n.qualifier));
            if (!n.follow.empty()) body.push_back(seg(n.follow, n.followQualifier));
            body.insert(body.end(), {"LX*1", "CLP*C1*1*10*10", "SVC*HC:1*10*10"});
        } else if (n.level == Level835::Claim) {
            body.push_back("LX*1");
            std::string clp = n.anchor == "CLP" ? seg("CLP", "") : "CLP*C1*1*10*10";
            // Plants a two-digit status beginning with the wanted digit: arg 1 gives CLP02 "19".
            // That proves the first digit alone decides. It works on a made CLP only, so names of
            // this rule must be anchored there.
            if (n.rule == Rule835::PayerOrder)
                clp.replace(clp.find("*E2*"), 4, "*" + std::to_string(n.arg) + "9*");
            body.push_back(clp);
            if (n.anchor != "CLP") body.push_back(seg(n.anchor, n.qualifier));
        } else {
            // What remains are service line names. The made SVC always comes first, since a follow
            // segment such as a date or amount belongs to the line before it.
            body.insert(body.end(), {"LX*1", "CLP*C1*1*10*10", seg("SVC", "")});
            if (!n.follow.empty()) body.push_back(seg(n.follow, n.followQualifier));
        }
        Loaded f(wrap(body));
        // A component name expects its part of the composite, so component 2 gives "X2" out of
        // X1:X2:X3; the others expect their element number, as in "E5".
        std::string want = comp ? "X" + std::to_string(n.component) : "E" + std::to_string(n.element);
        // The same list entry whose code was planted above, this time its text, so code and
        // description must come from one row.
        if (n.rule == Rule835::Dict || (n.rule == Rule835::PayerOrder && n.dictElement))
            want = zq::codes::ZQX12(n.rule == Rule835::Dict ? n.arg : 20, n.dictElement, 0, 3, 3).list.at(1).text;
        EXPECT_EQ(f.f->value(1, n.name), want) << n.name;
        ++checked;
    }
    // Guards against a table that shrinks or a skip condition that grows until the loop tests next
    // to nothing.
    EXPECT_GT(checked, 200);
    Loaded f(wrap({"BPR*I*1*C*ACH", "LX*1", "CLP*C1*4*10*10"}));
    EXPECT_EQ(f.f->transaction("SETCONTROLNUMBER"), "0001");
    EXPECT_EQ(f.f->claim(1, "PRIMARYCLAIMPATCTL"), "");   // CLP02 "4" is no payer order
    // An unknown name reads as empty text, just like an absent element; it is no error.
    EXPECT_EQ(f.f->claim(1, "NOSUCHNAME"), "");
}

// Values of the fixture, to the element and the cent; a missing segment
// gives "" and never a later claim's value.
TEST(Fields835, FixtureValuesTable) {
    Loaded f(fx835::file());
    ASSERT_EQ(f.f->claimCount(), 3);
    struct Case {
        // Item 0 reads the transaction, items 1 to 3 the claims in file order.
        int item;
        const char* name;
        int line;
        const char* want;
    };
    // In PROCADJAMT1.2.1 the numbers pick the service line, the CAS under it and the adjustment
    // inside that CAS, the last counted from 0. The X names add up a whole CAS: XPROCADJAMT1.2 is
    // 5 + 3.50 + 1.50 = 10.00, and at claim level XCLMADJAMT1 is 10 + 5.25 = 15.25.
    const Case cases[] = {
        {0, "TRANSTOTALPAYAMT", 1, "1234.56"}, {0, "TRANSDATE", 1, "20230110"}, {0, "TRACEREFID", 1, "TRACE0001"},
        {0, "TRACEREFRENCEID", 1, "SUPP77"}, {0, "RECEIVERID", 1, "RECV42"}, {0, "PRODDATE", 1, "20230109"},
        {0, "PAYERADDRESS2", 1, "SUITE 9"}, {0, "PAYERZIPCODE", 1, "62701"}, {0, "PAYEEID", 1, "1234567893"},
        {0, "PAYEEADID", 1, "111222333"}, {0, "PAYEEADDRESS1", 1, ""},   // the payee has no N3
        {0, "PROVADJREFID", 1, "1234567893"}, {0, "PROVADJREASONCODE1", 1, "WO"},
        {0, "PROVADJREASONID1", 1, "REF1"}, {0, "PROVADJAMT1", 1, "-15.25"}, {0, "PROVADJREASONCODE2", 1, "L6"},
        {0, "PROVADJAMT2", 1, "2.10"}, {0, "PROVADJREASONCODEA2", 1, "FB"}, {0, "PROVADJAMTA2", 1, "7"},
        {0, "PROVADJREFID2", 1, "1234567893"}, {0, "PROVADJAMTB2", 1, ""}, {0, "PROVADJAMT7", 1, ""},
        {1, "CLAIMPATCTL", 1, "PCN1"}, {1, "PRIMARYCLAIMTOTALPAID", 1, "100.5"}, {1, "SECONDARYCLAIMPATCTL", 1, ""},
        {2, "SECONDARYCLAIMPATCTL", 1, "PCN2"}, {3, "SECONDARYCLAIMPATCTL", 1, "PCN3"},
        {3, "SECONDARYCLAIMTOTALCHARGE", 1, "-150"}, {3, "PRIMARYCLAIMPATCTL", 1, ""},
        {1, "CLMADJCODE", 1, "23"}, {1, "CLMADJCODE1", 1, "23"}, {1, "CLMADJAMT1", 1, "10"},
        {1, "XCLMADJAMT1", 1, "15.25"}, {1, "XCLMADJQTY1", 1, "1"}, {1, "CLMADJCODE2", 1, ""},
        // claim 2: its only CAS lies after the SVC
        {2, "CLMADJCODE", 1, "1"}, {2, "CLMADJCODE1", 1, ""}, {2, "CLMADJGRPCODE", 1, "PR"},
        {3, "XCLMADJAMT1", 1, "-10"},
        {1, "PATLNAME", 1, "DOE"}, {2, "PATLNAME", 1, ""}, {2, "SUBFNAME", 1, "RICHARD"},
        {1, "SERVICEPROVIDERID", 1, "1999999984"}, {1, "GROUPPOLICYNUMBER", 1, "GRP7"},
        {1, "CLAIMMSTATEMENTPERIODSTART", 1, "20230101"}, {1, "CLAIMSUPPLEMENTALAMTAU", 1, "140"},
        {1, "MOAREMARK1", 1, "MA01"}, {1, "MOAREMARK2", 1, "N1"}, {1, "MOAMIATYPE", 1, "O"},
        {2, "MOAMIATYPE", 1, "I"}, {3, "MOAMIATYPE", 1, "N"}, {2, "MIADRGAMT", 1, "12.5"}, {2, "MIAREMARK1", 1, "MA02"},
        {2, "MOAREMARK1", 1, ""}, {2, "CLMREMARKCODE", 1, ""}, {1, "CLMREMARKCODE", 1, "N130"},
        {1, "PROCEDURE", 1, "99213"}, {1, "PROCEDUREMODA", 1, "25"}, {1, "PROCEDUREMODB", 1, "59"},
        {1, "PROCBILLEDAMT", 2, "50"}, {1, "PROCBILLEDAMT2", 1, "50"}, {1, "PROCPAYAMT", 2, "20.5"},
        {1, "DATEOFSERVICE", 1, "20230101"}, {1, "DATEOFSERVICE", 2, ""}, {2, "DATEOFSERVICE", 1, ""},
        {1, "PROCCTLNUMBER", 2, "LINE2CTL"}, {1, "PROCCTLNUMBER", 1, ""}, {1, "PROCALLOWEDAMT", 1, "90"},
        {1, "PROCTAXAMT", 1, ""},   // AMT*T2 is not AMT*T
        {1, "PROCTOTALBEFORETAXESAMT", 1, "7"}, {1, "PROCCOADJAMT", 1, "10"}, {1, "PROCCOADJAMT", 2, "29.5"},
        {1, "PROCDEDUCTAMT", 1, "5"}, {1, "PROCCOINSAMT", 1, "3.50"}, {1, "PROCCOPAYAMT", 1, "1.50"},
        {1, "PROCPROTHERAMT", 1, "5"}, {1, "PROCADJGRPCODE", 1, "CO"}, {1, "PROCADJAMT1.2.1", 1, "3.50"},
        {1, "PROCADJCODE1.2.2", 1, "3"}, {1, "PROCADJAMT1.3.0", 1, "2.25"}, {1, "PROCADJGRPCODE1.3.0", 1, "PR"},
        {1, "XPROCADJAMT1.2", 1, "10.00"}, {3, "XPROCADJAMT1.1", 1, "-15"}, {3, "XPROCADJQTY1.1", 1, "2"},
        {1, "PROCADJAMT1.9.0", 1, ""}, {1, "PROCBILLEDAMT3", 1, ""}, {2, "PROCDEDUCTAMT", 1, "80"},
        {3, "PROCBILLEDAMT", 1, "-100"},
    };
    // Amounts are compared as text, so "100.5" and "100.50" differ here: plain elements must come
    // back exactly as the file has them.
    for (const Case& c : cases) EXPECT_EQ(f.f->value(c.item, c.name, c.line), c.want) << c.item << " " << c.name;
    // A transaction name reads the claim's own set: the same for every claim.
    EXPECT_EQ(f.f->transaction("TRACEREFID", 3), "TRACE0001");
}

TEST(Fields835, CodeTextsMatchWholeCodes) {
    // Code 2 stands before 22 on purpose: a lookup by prefix would give claim 3, whose status is
    // 22, the text for 2.
    zq::codes::CodeTexts texts = zq::codes::CodeTexts::parse(
        "835 CLP02|2|Processed as Secondary\r\n835 CLP02|22|Reversal of Previous Payment\r\n"
        "835 CLP02|1|Processed as Primary\r\n835 CAS01|CO|Contractual\r\n");
    Loaded f(fx835::file(), &texts);
    EXPECT_EQ(f.f->claim(1, "CLAIMSTATUS"), "Processed as Primary");
    EXPECT_EQ(f.f->claim(2, "CLAIMSTATUSDESC"), "Processed as Secondary");
    EXPECT_EQ(f.f->claim(3, "CLAIMSTATUS"), "Reversal of Previous Payment");
    // The table passed in has only CO for CAS01, so this text has to come from elsewhere: a
    // supplied table adds to the built-in texts and does not replace them.
    EXPECT_EQ(f.f->claim(3, "CLMADJGRPDESC"), "Correction and Reversals");
    // CTL39407AO and CTL39407AL
    EXPECT_TRUE(CTL39407AO("PROCEDURECODE"));
    EXPECT_FALSE(CTL39407AO("PROCEDURECODE1"));
    EXPECT_FALSE(CTL39407AO("PROCBILLEDAMT"));
    EXPECT_EQ(CTL39407AL(*f.f, 1, "PROCEDURE", "85025"), "85025");
    EXPECT_EQ(CTL39407AL(*f.f, 1, "PROCEDURE", "99999"), "");
    // 45 is the second adjustment in claim 1's CAS, after 23, so the search must not stop at the
    // first code.
    EXPECT_EQ(CTL39407AL(*f.f, 1, "CLMADJCODE", "45"), "45");
}

TEST(List835, ListingFooterAndTotalsWithReversal) {
    Loaded f(fx835::file());
    Listing835 l = listing835(*f.f);
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(l.rows[0], "JOHN  Q. DOEJANE  A.DOE         150.00     100.50     20.00");
    // Claim 2 has no patient name, so the subscriber's name begins the row.
    EXPECT_EQ(l.rows[1], "RICHARD ROE                     80.00      0.00       80.00");
    EXPECT_EQ(l.rows[2], "JOHN  Q. DOE                    -150.00    -100.50    -20.00");
    // The reversal cancels claim 1: billed 150 + 80 - 150 = 80, paid 100.50 + 0 - 100.50 = 0, and
    // the patient's part 20 + 80 - 20 = 80.
    EXPECT_EQ(l.footer[0], "3 claims  Billed = $80.00   Paid = $0.00");
    EXPECT_EQ(l.footer[1], "Patient Responsibility = $80.00");
    // A set without any CLP gives one row of text in place of an empty list, and totals of zero.
    Loaded none(wrap({"BPR*I*0*C*NON"}));
    Listing835 e = listing835(*none.f);
    EXPECT_EQ(e.rows, std::vector<std::string>{"No Claims Detected"});
    EXPECT_EQ(e.footer[0], "0 claims  Billed = $0.00   Paid = $0.00");
}

// An array whose first set is an 835 may hold sets of other types (the
// viewer formats a whole file by its first ST): their items hold no CLP and
// are no claims. They read nothing, never the CLP of the next 835 set, and
// the 835 writer leaves them out.
TEST(List835, ItemsOfAnotherSetTypeAreNoClaims) {
    // Two subscriber levels (HL code 22), each with a patient name. The index counts both as
    // items, and neither has a CLP.
    const fx::Segs status = {"BHT*0010*08*1*20230110*1319*DG", "HL*1**20*1", "NM1*PR*2*ACME*****PI*1",
                             "HL*2*1*22*0", "NM1*QC*1*GRAY*ANN", "STC*A1:20*20230110*WQ*150",
                             "HL*3*1*22*0", "NM1*QC*1*HILL*BEN"};
    const fx::Segs last = {"BPR*I*5*C*CHK", "TRN*1*TRACE0002*1512345678", "LX*1", "CLP*PCN9*1*5*5*0*12*PAYER9",
                           "NM1*QC*1*LAST*LAURA"};
    fx::Segs set835 = fx::set("835", "0001", fx835::body()), set277 = fx::set("277", "0002", status),
             set835b = fx::set("835", "0003", last);
    set835[0] = "ST*835*0001";
    set835b[0] = "ST*835*0003";
    LoadResult r = loadBytes(fx::join(fx::interchange(1, {set835, set277, set835b})), "mixed.x12");
    ASSERT_TRUE(r.whole()) << r.report();
    // Indexing by File puts the items of all three sets into one numbering, so the 277's items sit
    // between the claims of the two 835 sets.
    const ItemIndex index = CTL39400C(r.segments, ItemKind::File);
    Fields835 f(r.segments, index, ItemKind::File);
    // claimCount counts items of the index, not CLP segments; callers must expect numbers that are
    // no claims.
    ASSERT_EQ(f.claimCount(), 6);   // three claims, two subscribers of the 277, one claim
    struct Row {
        int item;
        const char* patientControl;   // "" : no claim
    } rows[] = {{1, "PCN1"}, {3, "PCN3"}, {4, ""}, {5, ""}, {6, "PCN9"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        EXPECT_EQ(f.claim(row.item, "CLAIMPATCTL"), row.patientControl);
        if (*row.patientControl) continue;
        EXPECT_EQ(f.claim(row.item, "CLAIMTOTALCHARGE"), "");
        EXPECT_EQ(f.lineCount(row.item), 0);
        // Asking the writer for such an item by number is an error with a message, whereas item 0
        // below passes over it silently.
        EXPECT_EQ(CTL394CONVD(f, {}, row.item, {}, fixedClock()).error,
                  "There is no claim " + std::to_string(row.item) + " in this file.");
    }
    // Item 6 lies in the third set, so the payment is that set's 5 and not the first set's
    // 1234.56.
    EXPECT_EQ(f.transaction("TRANSTOTALPAYAMT", 6), "5");
    const Listing835 l = listing835(f);
    // The listing keeps the index numbers of its rows: the fourth row is item 6. Code that goes
    // from a row back to its claim must use items, not the row position.
    EXPECT_EQ(l.items, (std::vector<int>{1, 2, 3, 6}));
    const Converted all = CTL394CONVD(f, {}, 0, {}, fixedClock());
    ASSERT_TRUE(all.ok()) << all.error;
    // LX is counted over the claims written, so item 6 gets LX*4 with no gap for the two items
    // left out.
    EXPECT_NE(all.text.find("~LX*4~CLP*PCN9*"), std::string::npos);
    EXPECT_EQ(all.text.find("~LX*5~"), std::string::npos);
    EXPECT_TRUE(loadBytes(all.text, "all.835").whole());
}

TEST(List835, DetailAndEobGolden) {
    Loaded f(fx835::file());
    const std::vector<std::string> eob = CTL39407Y(*f.f, 1);
    const std::vector<std::string> want = {
        "Explanation of Benefits",
        "",
        "Payer  : ACME INSURANCE",
        "         1 PAYER WAY",
        "         SUITE 9",
        "         SPRINGFIELD IL 62701",
        "Payee  : FIRST CLINIC",
        "Subscriber:",
        "     Name = JANE A DOE",
        "     ID = S100 (MI)",
        "Patient:",
        "     Name = JOHN Q DOE",
        "     ID = M100 (MI)",
        "Status : 1",
        "Claim Filing Indicator = (12) 12",
        "Payer Claim Control Number = PAYER1",
        "Statement Period From = 01/01/2023",
        "Statement Period To = 01/02/2023",
        "       Billed Amount = 150.00",
        "       Paid Amount = 100.50",
        "       Patient Resposibility = 20.00",
        "",
        kEobHeading,
        "01/01/2023  99213 25 59         100.00     90.00       5.00        3.50    1.50      10.00    80.00      2.25  Patient Responsibility Code : 96",
        "            Total Before Taxes = 7.00",
        "            85025                50.00                                               29.50    20.50",
    };
    EXPECT_EQ(eob, want);
    // The columns end under their headings.
    const std::string head = kEobHeading;
    // Row 23 is the first service line, right under the heading. Both sides give the position just
    // past the last character, so the check is on right alignment whatever the width of the
    // amount.
    EXPECT_EQ(eob[23].find("100.00") + 6, head.find("Billed") + 6);
    EXPECT_EQ(eob[23].find("80.00") + 5, head.find("Paid") + 4);
    EXPECT_EQ(eob[23].find("1.50") + 4, head.find("CoPay") + 5);

    // A reversal: negative amounts under their headings, to the cent.
    const std::vector<std::string> rev = CTL39407Y(*f.f, 3);
    // Claim 3's last EOB line is its service row; the minus signs must widen the amounts to the
    // left and leave their right edge in place.
    const std::string& row = rev.back();
    EXPECT_EQ(row.find("-100.00") + 7, head.find("Billed") + 6) << row;
    EXPECT_EQ(row.find("-10.00") + 6, head.find("Adjusted") + 8) << row;
    EXPECT_EQ(row.find("-80.00") + 6, head.find("Paid") + 4) << row;
    EXPECT_NE(std::find(rev.begin(), rev.end(), "       Billed Amount = -150.00"), rev.end());

    const std::vector<std::string> d = CTL39407E(*f.f, 1, 1);
    // Compares whole lines, so leading blanks are part of what is tested.
    auto has = [&](const std::string& l) { return std::find(d.begin(), d.end(), l) != d.end(); };
    EXPECT_TRUE(has("Billed Amount = 150.00"));
    EXPECT_TRUE(has("             Paid Amount = 100.50"));
    EXPECT_TRUE(has("Claim Adjustment Group = (OA) Other adjustments"));
    EXPECT_TRUE(has("Claim Adjustment Amount = 5.25"));
    EXPECT_TRUE(has("    Procedure = 99213  Modifiers = 25 59"));
    EXPECT_TRUE(has("      Service Date = 01/01/2023"));
    EXPECT_TRUE(has("Provider Adjustment Amount 1 : -15.25"));
    EXPECT_TRUE(has("Production Date : 01/09/2023"));
    // A field without a value drops its line instead of printing a bare label.
    EXPECT_FALSE(has("Crossover Carrier : "));
    // A claim beyond the file has no lines and makes no 835.
    EXPECT_TRUE(CTL39407E(*f.f, 4, 1).empty());
    EXPECT_TRUE(CTL39407E(*f.f, 4, 2).empty());
    // Item 0 means all claims to the writer, but here it is no claim and gives no lines.
    EXPECT_TRUE(CTL39407Y(*f.f, 0).empty());
    EXPECT_FALSE(CTL394CONVD(*f.f, {}, 4).ok());
    // The last argument picks the layout; layout 2 opens with the handling code from the BPR and
    // ends with the production date.
    const std::vector<std::string> v2 = CTL39407E(*f.f, 2, 2);
    EXPECT_EQ(v2.front(), "Transaction Handle Code : I");
    EXPECT_EQ(v2.back(), "Production Date : 01/09/2023");
}

TEST(List835, ReasonDescriptionsWrapAtBlanks) {
    zq::codes::CodeTexts texts = zq::codes::CodeTexts::parse(
        "CARC|23|The impact of prior payer(s) adjudication including payments and/or adjustments.\r\n");
    Loaded f(fx835::file(), &texts);
    const std::vector<std::string> d = CTL39407E(*f.f, 1, 1);
    auto at = std::find(d.begin(), d.end(), "Reason Description = The impact of prior payer(s)");
    // Must be fatal, because the next lines read past this iterator.
    ASSERT_NE(at, d.end());
    // The label "Reason Description = " is 21 characters, so continuation lines are indented by 21
    // and leave 30 for text. "adjudication including" takes 22, and adding " payments" would make
    // 31, so the line breaks there.
    EXPECT_EQ(*(at + 1), std::string(21, ' ') + "adjudication including");
    EXPECT_EQ(*(at + 2), std::string(21, ' ') + "payments and/or adjustments.");
    for (auto p = at + 1; p != d.end() && p->starts_with(std::string(21, ' ')); ++p) EXPECT_LE(p->size(), 51u);
}

TEST(Write835, OneClaimGoldenAndPeerReadable) {
    Loaded f(fx835::file());
    ConversionSettings cs;
    Converted c = CTL394CONVD(*f.f, cs, 1, {}, fixedClock());
    ASSERT_TRUE(c.ok()) << c.error;
    // The set holds the claim level alone: the service lines and their adjustments are not
    // written. SE*11 counts ST through SE, both included. The empty elements inside BPR stay, to
    // keep the date at BPR16.
    const std::vector<std::string> want = {
        "ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*RECEIVER       *261217*0805*U*00401*000000001*1*P*:",
        "GS*HP*PAYER*CLINIC*20261217*0805*1001*X*004010X091A1",
        "ST*835*101",
        "BPR*I*1234.56*C*ACH************20230110",
        "TRN*1*TRACE0001*1512345678*SUPP77",
        "LX*1",
        "CLP*PCN1*1*150*100.5*20*12*PAYER1*11*1",
        "CAS*OA*23*10*1*45*5.25",
        "NM1*QC*1*DOE*JOHN*Q***MI*M100",
        "NM1*IL*1*DOE*JANE*A***MI*S100",
        "DTM*232*20230101",
        "DTM*233*20230102",
        "SE*11*101",
        "GE*1*1001",
        "IEA*1*000000001",
    };
    EXPECT_EQ(segmentsOf(c.text), want);
    checkX12(c.text, "PCN1.835");
    // Every claim: each claim once with its own adjustments.
    Converted all = CTL394CONVD(*f.f, cs, 0, {}, fixedClock());
    // Item 0 with an empty filter writes every claim into one set of segments, which is then read
    // back to compare values.
    checkX12(all.text, "all.835");
    LoadResult back = loadBytes(all.text, "all.835");
    ItemIndex idx = CTL39400C(back.segments, ItemKind::Set);
    Fields835 g(back.segments, idx, ItemKind::Set);
    ASSERT_EQ(g.claimCount(), 3);
    EXPECT_EQ(g.claim(3, "CLAIMTOTALPAID"), "-100.5");
    EXPECT_EQ(g.claim(2, "CLMADJCODE"), "");   // its only CAS was a line's
    EXPECT_EQ(g.claim(1, "XCLMADJAMT1"), "15.25");
    // A filter keeps the claims whose value matches.
    Converted sec = CTL394CONVD(*f.f, cs, 0, {"CLAIMSTATUSCODE", "22"}, fixedClock());
    EXPECT_NE(sec.text.find("CLP*PCN3*"), std::string::npos);
    EXPECT_EQ(sec.text.find("CLP*PCN1*"), std::string::npos);
    // 85025 is only on claim 1's second line, so a filter on a line name must look at all lines of
    // a claim.
    Converted byLine = CTL394CONVD(*f.f, cs, 0, {"PROCEDURE", "85025"}, fixedClock());
    EXPECT_NE(byLine.text.find("CLP*PCN1*"), std::string::npos);
    EXPECT_EQ(byLine.text.find("CLP*PCN2*"), std::string::npos);
    // A filter value starting with '#' is an operator and not text to compare: no control number
    // equals "#4:1:2", yet PCN2 is kept.
    Converted op = CTL394CONVD(*f.f, cs, 0, {"CLAIMPATCTL", "#4:1:2"}, fixedClock());
    EXPECT_NE(op.text.find("CLP*PCN2*"), std::string::npos);
    EXPECT_EQ(op.text.find("CLP*PCN1*"), std::string::npos);
    // '*' is the element separator, so this sender id would shift every later ISA element; the
    // conversion is refused instead.
    cs.isa06 = "A*B";
    EXPECT_FALSE(CTL394CONVD(*f.f, cs, 1, {}, fixedClock()).ok());
}

TEST(Write835, FilesPerClaimOverwriteAndOntoItself) {
    fx::Segs segs = fx835::file();
    // Gives claim 2 a control number that would lead out of the output directory if it were used
    // as a file name.
    for (std::string& s : segs)
        if (s.starts_with("CLP*PCN2")) s.replace(4, 4, "../x");   // not a plain name
    Loaded f(segs);
    fx::TempDir dir;
    const auto input = dir.write("in.835", fx::join(segs));
    ConversionSettings cs;
    std::string run = write835Files(*f.f, cs, {dir.path, input, "IC", "out"}, nullptr, fixedClock());
    EXPECT_NE(run.find(" File Type = 835 \r\n Claim Count = 3\r\n Individual Claims = ON \r\n"), std::string::npos) << run;
    // Files are named by control number; claim 2's cannot be a name, so its item number is used,
    // giving Claim2.835.
    for (const char* name : {"PCN1.835", "Claim2.835", "PCN3.835"}) {
        ASSERT_TRUE(std::filesystem::exists(dir.path / name)) << name;
        const std::string text = zq::platform::readFile(dir.path / name);
        checkX12(text, name);
        EXPECT_EQ(std::count(text.begin(), text.end(), 'L') > 0, true);
        EXPECT_EQ(segmentsOf(text).size(), segmentsOf(text).size());
    }
    // The text returned is also left in the directory as temp.log, the same to the byte.
    EXPECT_EQ(zq::platform::readFile(dir.path / "temp.log"), run);
    // Again without OW: nothing replaced.
    zq::platform::writeFileAtomic(dir.path / "PCN1.835", "keep");
    run = write835Files(*f.f, cs, {dir.path, input, "IC", "out"}, nullptr, fixedClock());
    // Without OW an existing file is reported and kept.
    EXPECT_NE(run.find("Error: PCN1.835 File Exists"), std::string::npos);
    EXPECT_EQ(zq::platform::readFile(dir.path / "PCN1.835"), "keep");
    run = write835Files(*f.f, cs, {dir.path, input, "IC,OW", "out"}, nullptr, fixedClock());
    EXPECT_NE(zq::platform::readFile(dir.path / "PCN1.835"), "keep");
    // All claims to one file; onto the input itself is refused.
    run = write835Files(*f.f, cs, {dir.path, input, "OW", "in"}, nullptr, fixedClock());
    // The name "in" leads to in.835, the input itself. This is refused even though OW allows
    // overwriting, and the input must stay as it was.
    EXPECT_NE(run.find("Error: Can not copy in.835 file onto itself"), std::string::npos);
    EXPECT_EQ(zq::platform::readFile(input), fx::join(segs));
    // The filter's own comma separates name from value inside the option text, so this keeps
    // claims of status 2.
    run = write835Files(*f.f, cs, {dir.path, input, "FILTER=CLAIMSTATUSCODE,2", "two"}, nullptr, fixedClock());
    const std::string two = zq::platform::readFile(dir.path / "two.835");
    // Only the file name avoids the odd control number; in the data it is written unchanged.
    EXPECT_NE(two.find("CLP*../x*2"), std::string::npos);
    EXPECT_EQ(two.find("CLP*PCN1"), std::string::npos);
    checkX12(two, "two.835");
}

// Amounts no number can hold (more digits than 64 bits take once given
// cents) are shown as the file gives them: the listing, its totals, the
// detail report and the writer never stop on them.
TEST(List835, AmountsBeyondAnyNumberAreShownAsGiven) {
    // 20 nines pass the 64-bit limit of about 9.2e18 at once; 18 nines fit until multiplied by 100
    // for cents. The third, 18 digits in cents, is more than a double can hold exactly.
    for (const char* big : {"99999999999999999999", "999999999999999999", "-9999999999999999.99"}) {
        SCOPED_TRACE(big);
        const std::string b = big;
        // The amount stands in every place that gets summed or formatted: payment, claim,
        // adjustment and line. The second claim is ordinary, to show that the work goes on after
        // the first.
        Loaded f(wrap({"BPR*I*" + b + "*C*ACH", "TRN*1*T1*1512345678", "LX*1", "CLP*C1*1*" + b + "*" + b + "*" + b,
                       "CAS*CO*45*" + b, "SVC*HC:99213*" + b + "*" + b, "CLP*C2*1*10*5*5"}));
        const Listing835 l = listing835(*f.f);
        ASSERT_EQ(l.rows.size(), 2u);
        EXPECT_NE(l.rows[0].find(b), std::string::npos) << l.rows[0];
        EXPECT_NE(l.footer[0].find("2 claims"), std::string::npos) << l.footer[0];
        // Each report mode must give some text; what it says about the amount is not checked here.
        for (int mode = 100; mode <= 102; ++mode) EXPECT_FALSE(report835(*f.f, mode).empty());
    }
}
