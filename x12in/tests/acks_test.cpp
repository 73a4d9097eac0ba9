// The 997/999 summary and error lines, the 864 title, the 277 and 271
// named fields, listing rows and detail lines, over small fixtures.
#include <gtest/gtest.h>

#include "codes/refs/codetexts.hpp"
#include "x12in/acks.hpp"
#include "x12in/loader.hpp"
#include "x12in/tests/fixtures.hpp"

using namespace zq::x12in;

namespace {

// The body becomes the only set of one interchange, so ISA, GS and ST stand at indexes 0, 1 and 2,
// and index 2 can be rewritten to an ST with just its id and control number. A load that is not
// whole fails the test without stopping it. The explicit move matters because a member of a local
// is not moved implicitly on return.
SegmentArray load(const std::string& st01, const fx::Segs& body) {
    fx::Segs s = fx::interchange(1, {fx::set(st01, "0001", body)});
    s[2] = "ST*" + st01 + "*0001";
    LoadResult r = loadBytes(fx::join(s), "f.x12");
    EXPECT_TRUE(r.whole()) << r.report();
    return std::move(r.segments);
}

// Same wrapping as load, but with an interchange acknowledgement between ISA and GS, which feeds
// the four Interchange lines of the summary.
SegmentArray withTa1(const fx::Segs& body) {
    fx::Segs s = fx::interchange(1, {fx::set("997", "0001", body)});
    s[2] = "ST*997*0001";
    // This insert has to follow the rewrite of index 2, because it shifts the ST to index 3; in
    // the other order the GS would be overwritten.
    s.insert(s.begin() + 1, "TA1*000000123*230105*1130*R*006");
    LoadResult r = loadBytes(fx::join(s), "f.997");
    return std::move(r.segments);
}

}  // namespace

// Codes that are prefixes or near matches of one another are paired here: 1 with 10 and 12, F3
// with F3F, 006 with 6. A lookup by prefix, substring or numeric value would return the wrong text
// for at least one of them. Unknown codes differ by table: some give an empty string, others a
// sentence saying so.
TEST(Acks, CodeTextsMatchWholeCodes) {
    EXPECT_EQ(ackElementText("1"), "Mandatory data element missing");
    EXPECT_EQ(ackElementText("10"), "Exclusion condition violated");
    EXPECT_EQ(ackErrorText("12"), "Incorrect message length");
    EXPECT_EQ(ackErrorText("1"), "Transaction set not supported");
    EXPECT_EQ(ackErrorText("14"), "");
    EXPECT_EQ(ackSegmentText("9"), "Error Code Not Set");
    EXPECT_EQ(ackCodeText("E", false), "Accepted But Errors Were Noted (Transaction Set Response)");
    EXPECT_EQ(ackCodeText("R", true), "Rejected Advised (Functional Group Response)");
    EXPECT_EQ(ta105Text("006"), "Invald Interchange Sender ID");
    EXPECT_EQ(ta105Text("6"), "");
    EXPECT_EQ(CTL39410E("F3F"), "Finalized Forward");
    EXPECT_EQ(CTL39410E("F3"), "Finalized Revised");
    EXPECT_EQ(CTL39410E("Z9"), "Z9 Industry Code Not Found");
    // A loaded line holds a list name, a code and a text, split at the bars; the CR LF must not
    // end up in the text. Only code 1 is loaded, so the lookup of 12 below has to report itself as
    // not found rather than settle for 1.
    zq::codes::CodeTexts texts = zq::codes::CodeTexts::parse("277 STC01-2|1|For more detailed information, see remittance advice.\r\n");
    EXPECT_EQ(CTL39410H("1", &texts), "For more detailed information, see remittance advice.");
    EXPECT_EQ(CTL39410H("12", &texts), "12 F2 Industry Status Code Not Found");
}

TEST(Acks, Accepted997HasNoErrorLines) {
    SegmentArray a = load("997", {"AK1*HC*17", "AK2*837*0001", "AK5*A", "AK9*A*1*1*1"});
    AckReport r = ackReport(a);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(r.summary[0], "Group Control Number :  17");
    EXPECT_EQ(r.summary[1], "Transaction Set Control Number :  0001");
    EXPECT_EQ(r.summary[2], "Transaction Set Acknowledgement Code :  Accepted (Functional Group Response)");
    // AK903 is a count of sets, never read as an error code.
    EXPECT_EQ(r.summary[3], "Transaction Set Error Code :  ");
    // Mode 100 is plain text with CR LF line ends: the eight summary lines, the count, then an
    // empty line. Labels stay when there is no TA1 to fill them. The Interchange Acknowledgement
    // Code label has one space after its colon where the others have two, so the spacing has to be
    // kept as it is.
    EXPECT_EQ(ackText(r, 100),
              "Group Control Number :  17\r\nTransaction Set Control Number :  0001\r\n"
              "Transaction Set Acknowledgement Code :  Accepted (Functional Group Response)\r\n"
              "Transaction Set Error Code :  \r\nInterchange Acknowledgment Control Number :  \r\n"
              "Interchange Acknowledgement Date-Time :  \r\nInterchange Acknowledgement Code : \r\n"
              "Interchange Acknowledgement Note :  \r\nAcknowledgement Error Count :  0\r\n\r\n");
}

TEST(Acks, Rejected997And999ErrorLines) {
    // Two AK3 groups, each with one AK4, give two numbered entries. The second leaves the loop
    // empty and uses element code 10, which shows that an empty element keeps its place and that
    // 10 is not read as 1.
    SegmentArray a = withTa1({"AK1*HC*17", "AK2*837*0001", "AK3*NM1*8*2010BA*8", "AK4*3*1035*1",
                              "AK3*DTP*12**3", "AK4*2*373*10", "AK5*R*5", "AK9*R*1*1*0"});
    AckReport r = ackReport(a);
    EXPECT_EQ(r.count, 2);
    // The set response from AK5 comes first and the group response from AK9 second, each followed
    // by an empty line. Then come the entries: AK3*NM1*8*2010BA*8 supplies segment 8, loop 2010BA
    // and the segment code text, and AK4*3*1035*1 supplies element 3, reference 1035 and the
    // element code text. An empty line closes each entry.
    const std::vector<std::string> want = {
        "Rejected Advised (Transaction Set Response)",
        "",
        "Rejected Advised (Functional Group Response)",
        "",
        "1) In Segment 8, Loop 2010BA, the NM1",
        "   Segment has data element errors.",
        "   - Within this segment, element 3",
        "     which is element 1035 of the transaction,",
        "     has Mandatory data element missing.",
        "",
        "2) In Segment 12, Loop , the DTP",
        "   Mandatory segment missing.",
        "   - Within this segment, element 2",
        "     which is element 373 of the transaction,",
        "     has Exclusion condition violated.",
        "",
    };
    EXPECT_EQ(r.errors, want);
    // The 5 in AK5*R*5 gives this text.
    EXPECT_EQ(r.summary[3], "Transaction Set Error Code :  One or more segments in error");
    EXPECT_EQ(r.summary[4], "Interchange Acknowledgment Control Number :  000000123");
    // The TA1 date and time are joined with a space and otherwise left as they arrive.
    EXPECT_EQ(r.summary[5], "Interchange Acknowledgement Date-Time :  230105 1130");
    EXPECT_EQ(r.summary[6], "Interchange Acknowledgement Code : Rejected");
    EXPECT_EQ(r.summary[7], "Interchange Acknowledgement Note :  Invald Interchange Sender ID");
    // Mode 101 writes the same content with HTML breaks in place of CR LF, and the error lines
    // follow the count after one empty line.
    const std::string html = ackText(r, 101);
    EXPECT_NE(html.find("Acknowledgement Error Count :  2<BR><BR>Rejected Advised"), std::string::npos);

    // A 999: IK5 is read where a 997 has AK5; CTX segments are passed over.
    SegmentArray b = load("999", {"AK1*HC*18*005010X222A1", "AK2*837*0002*005010X222A1", "IK3*CLM*22*2300*8",
                                  "CTX*CLM01:PAT001", "IK4*2*782*12*X", "IK5*E*5", "AK9*E*1*1*1"});
    AckReport s = ackReport(b);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.summary[2], "Transaction Set Acknowledgement Code :  Accepted But Errors Were Noted (Functional Group Response)");
    EXPECT_EQ(s.summary[3], "Transaction Set Error Code :  One or more segments in error");
    EXPECT_EQ(s.errors.front(), "Accepted But Errors Were Noted (Transaction Set Response)");
    // Code 12 does have a text in ackErrorText (Incorrect message length), so this also shows that
    // IK4 codes are looked up in the element table and fall back to a fixed text.
    EXPECT_NE(std::find(s.errors.begin(), s.errors.end(), "     has Error Code Not Set."), s.errors.end()) << "12 is no element code";
}

TEST(Acks, MessageTitle864) {
    // The title comes from the second element of the last MIT; neither the BMG text nor the
    // earlier MIT is used.
    SegmentArray a = load("864", {"BMG*00*TITLE", "MIT*1*FIRST TITLE", "MSG*HELLO", "MIT*2*LAST TITLE", "MSG*BYE"});
    EXPECT_EQ(messageTitle864(a), "LAST TITLE");
}

namespace {
// Item 4 is filled in and item 5 is deliberately sparse. A field reader that runs past its own HL,
// or keeps values from the item before, would show item 4's check number, date or service lines
// under item 5.
fx::Segs body277() {
    return {
        "BHT*0010*08*123*20230110*1200*DG",
        "HL*1**20*1", "NM1*PR*2*ACME INSURANCE*****PI*12345",
        "HL*2*1*21*1", "NM1*41*2*FIRST CLINIC*****46*X1",
        "HL*3*2*19*1", "NM1*85*2*FIRST CLINIC*****XX*1234567893",
        "HL*4*3*22*0", "NM1*IL*1*DOE*JOHN*Q***MI*M100", "TRN*2*PCN1",
        "STC*F1:65:QC*20230108**150*100.50*CHK*20230109*CHK001",
        "REF*1K*PAYERCLM1", "DTP*472*D8*20230101", "SVC*HC:99213*100*80****1", "SVC*HC:85025*50*20.50****1",
        "HL*5*3*22*0", "NM1*IL*1*ROE*RICHARD", "TRN*2*PCN2", "STC*A3:21*20230108**80",
    };
}
// Here the TRN precedes the subscriber's NM1, and the two EB segments fill different elements, so
// numbered fields can be checked against the EB they belong to. The second subscriber has no EB or
// DTP at all.
fx::Segs body271() {
    return {
        "BHT*0022*11*10001234*20230110*1319",
        "HL*1**20*1", "NM1*PR*2*ACME INSURANCE*****PI*12345",
        "HL*2*1*21*1", "NM1*1P*2*FIRST CLINIC*****XX*1234567893",
        "HL*3*2*22*0", "TRN*2*TRACE1*9877281234", "NM1*IL*1*DOE*JOHN*Q***MI*M100", "REF*SY*123456789",
        "DMG*D8*19800214*M", "DTP*307*D8*20230110", "EB*1*IND*30**GOLD PLAN", "EB*C*IND*30***23*500",
        "HL*4*2*22*0", "NM1*IL*1*ROE*RICHARD****MI*R200", "DMG*D8*19750101*F",
    };
}
}  // namespace

TEST(Acks, Fields277RowsAndDetail) {
    SegmentArray a = load("277", body277());
    zq::codes::CodeTexts texts = zq::codes::CodeTexts::parse("277 STC01-2|65|Claim has been paid.\r\n277 STC01-3|QC|Patient\r\n");
    Fields277 f(a, &texts);
    ASSERT_EQ(f.itemCount(), 5);   // one item per HL
    EXPECT_EQ(f.value(4, "SUBLNAME"), "DOE");
    EXPECT_EQ(f.value(4, "TRACEID"), "PCN1");
    EXPECT_EQ(f.value(4, "CLAIMSTATUSCODE2"), "65");
    EXPECT_EQ(f.value(4, "CLAIMSTATUS1"), "Finalized Payment");
    EXPECT_EQ(f.value(4, "CLAIMSTATUS2"), "Claim has been paid.");
    EXPECT_EQ(f.value(4, "CLAIMSTATUS3"), "Patient");
    EXPECT_EQ(f.value(4, "CLAIMPAYMENTAMOUNT"), "100.50");
    EXPECT_EQ(f.value(4, "SUBPAYERCLAIMID"), "PAYERCLM1");
    EXPECT_EQ(f.value(4, "DATEOFSERVICE"), "01/01/2023");
    // The numeric suffix picks the SVC within the item: the second one is SVC*HC:85025*50*20.50,
    // whose paid amount is 20.50. The detail line checked further down shows its charge, 50.
    EXPECT_EQ(f.value(4, "SERVICELINEPAYAMT2"), "20.50");
    // Item 5 has no STC08, no DTP, no SVC: never item 4's.
    EXPECT_EQ(f.value(5, "CLAIMCHECKNUMBER"), "");
    EXPECT_EQ(f.value(5, "DATEOFSERVICE"), "");
    EXPECT_EQ(f.value(5, "SERVICELINECODE1"), "");
    // Item 5's STC01 is A3:21, and the loaded texts hold only 65 for that position, so the code
    // comes back inside a not found message.
    EXPECT_EQ(f.value(5, "CLAIMSTATUS2"), "21 F2 Industry Status Code Not Found");
    EXPECT_EQ(f.value(4, "CLAIMID"), "");   // no table holds it
    const std::vector<std::string> rows = rows277(f);
    // Payer and provider levels get a row too, so a row's index is its item number less one:
    // rows[3] is item 4.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], " Health Level Error");
    EXPECT_EQ(rows[3], "DOE JOHN Q.                     150");
    EXPECT_EQ(rows[4], "ROE RICHARD                     80");
    const std::vector<std::string> d = detail277(f, 4);
    auto has = [&](const std::string& l) { return std::find(d.begin(), d.end(), l) != d.end(); };
    EXPECT_TRUE(has("Subscriber:"));
    EXPECT_TRUE(has("      Subscriber ID Code : M100"));
    EXPECT_TRUE(has("      Check Number : CHK001"));
    EXPECT_TRUE(has("      Claim Status : Finalized Payment Claim has been paid."));
    EXPECT_TRUE(has("      Service Line Amount 2 : 50"));
    const std::vector<std::string> d5 = detail277(f, 5);
    // A detail line whose value is empty is left out altogether, label included.
    EXPECT_EQ(std::find(d5.begin(), d5.end(), "      Check Number : "), d5.end());
    const std::string html = report277(f, 101);
    EXPECT_NE(html.find("<H3>DOE JOHN Q.                     150</H3>Subscriber:<BR>"), std::string::npos);
    // Without an HL there are no items, and the listing falls back to a single message row.
    const SegmentArray empty = load("277", {"BHT*0010*08*123*20230110*1200*DG"});
    Fields277 none(empty);
    EXPECT_EQ(rows277(none), std::vector<std::string>{"No Response Detected"});
}

TEST(Acks, Fields271RowsDetailAndRejects) {
    SegmentArray a = load("271", body271());
    Fields271 f(a);
    // Unlike the 277, where each HL is an item, only the two HL segments with level code 22 count
    // here, so item 1 is HL*3.
    ASSERT_EQ(f.itemCount(), 2);
    EXPECT_EQ(f.value(1, "SUBID"), "M100");
    EXPECT_EQ(f.value(1, "SUBADDIDCODE"), "SY");
    EXPECT_EQ(f.value(1, "SUBADDIDCODEDESC"), "SY");   // a listed code without a loaded text
    EXPECT_EQ(f.value(1, "ELIGIBILITYDATE"), "20230110");
    EXPECT_EQ(f.value(1, "DESCRIPTION1"), "GOLD PLAN");
    // The suffix counts EB segments, not filled values: the first EB has no amount, yet the 500 of
    // the second is still AMOUNT2 and not AMOUNT1.
    EXPECT_EQ(f.value(1, "AMOUNT2"), "500");
    EXPECT_EQ(f.value(1, "TIMEPERIOD2"), "23");
    EXPECT_EQ(f.value(1, "AMOUNT3"), "");
    EXPECT_EQ(f.value(2, "SUBDOB"), "19750101");
    EXPECT_EQ(f.value(2, "DESCRIPTION1"), "");   // never item 1's
    EXPECT_EQ(f.value(2, "ELIGIBILITYDATE"), "");
    // The receiver is named under HL*2, above the subscriber, so this value is read from outside
    // the item. The trailing space is part of it.
    EXPECT_EQ(f.value(1, "INFORMATIONRECEIVERNAME"), "FIRST CLINIC ");
    EXPECT_EQ(f.value(0, "LINE"), std::string(90, '-'));
    // The 271 row puts the middle initial before the first name, while the 277 row puts it last.
    EXPECT_EQ(rows271(f), (std::vector<std::string>{"DOE Q. JOHN", "ROE RICHARD"}));
    const std::vector<std::string> d = CTL39412E(f, 1);
    auto has = [&](const std::string& l) { return std::find(d.begin(), d.end(), l) != d.end(); };
    EXPECT_TRUE(has("Trace Reference ID  : TRACE1"));
    EXPECT_TRUE(has("          Member Number : M100"));
    EXPECT_TRUE(has("          Gender : Male"));
    // The detail turns the CCYYMMDD birth date into MM/DD/CCYY; the field itself stays as sent, as
    // SUBDOB of item 2 shows.
    EXPECT_TRUE(has("          Date of Birth : 02/14/1980"));
    EXPECT_TRUE(has("Plan Description : GOLD PLAN"));
    EXPECT_TRUE(has("Monetary Amount : 500"));
    const std::vector<std::string> d2 = CTL39412E(f, 2);
    EXPECT_NE(std::find(d2.begin(), d2.end(), "          Gender : Female"), d2.end());
    // Text in every batch mode.
    for (int mode : {100, 101, 102}) EXPECT_FALSE(report271(f, mode).empty()) << mode;
    EXPECT_NE(report271(f, 101).find("<B>DOE Q. JOHN</B><BR>"), std::string::npos);

    // No subscriber item: the reject reason.
    const SegmentArray rejected = load("271", {"BHT*0022*11*1*20230110*1319", "HL*1**20*1", "AAA*N**42*R",
                                               "NM1*PR*2*ACME INSURANCE*****PI*12345"});
    Fields271 rej(rejected);
    // With no level 22 there is no item to list, so the rows come from the AAA instead: its third
    // element, 42, appears in the heading and again, indented, on the second row.
    EXPECT_EQ(rows271(rej), (std::vector<std::string>{"Reject Reason = 42", "  42"}));
    const SegmentArray noReason = load("271", {"BHT*0022*11*1*20230110*1319", "HL*1**20*1"});
    Fields271 blank(noReason);
    EXPECT_EQ(rows271(blank), std::vector<std::string>{"Reject Reason Code Blank "});
    const SegmentArray request = load("270", {"BHT*0022*13*1*20230110*1319", "HL*1**20*1"});
    Fields271 req(request);
    // The set id decides the message for an empty listing: a 270 has requests, not reject reasons.
    EXPECT_EQ(rows271(req), std::vector<std::string>{"No Requests Detected"});
}
