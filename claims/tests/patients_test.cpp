// Persons, relations, coverages, enrollments, the account ledger, the web
// list fragments and the line supplement strings.
#include <gtest/gtest.h>

#include "claims/patients.hpp"
#include "claims/tests/fixture.hpp"

namespace zq::claims {
namespace {

using testing::DataDir;

// Calls the patient functions that work without dialogs and compares their results with exact
// texts, codes and table rows. The display and picture functions are tried on plain values. The
// others get a fresh DataDir, have rows put in through its helpers, run one or more functions on
// the session d.s(), and read the tables back with rows or field. Row texts are checked to the
// column, since the lists are laid out by fixed widths. Many steps build on rows left by the step
// before within the same test, so their order matters.
TEST(PersonList, RowsAndSeekValuesByOrder) {
    struct Case {
        int order;
        PickerKind kind;
        const char* row;
    };
    const std::string pad62(62 - 19, ' '), pad52(52 - 19, ' ');
    // Order decides what a row starts with: id, name, SSN or alternate number. A null row marks
    // the name order, whose text depends on the kind of picker and is built in the loop. Order 7
    // is not a known one and yields an error text in place of a row.
    const Case cases[] = {
        {1, PickerKind::Patient, "P-123    SMITH,  JOHN  Q."},
        {2, PickerKind::Patient, nullptr},
        {2, PickerKind::Guarantor, nullptr},
        {3, PickerKind::Patient, "123-45-6789   SMITH,  JOHN  Q."},
        {4, PickerKind::Patient, "ALT-77          SMITH,  JOHN  Q."},
        {7, PickerKind::Patient, "Function Error :  PERSID()"},
    };
    for (const Case& c : cases) {
        std::string expected = c.row ? c.row : "";
        // The name takes 16 characters and is filled up so that the id starts at column 62 for a
        // patient and 52 for a guarantor.
        if (c.order == 2)
            expected = "SMITH,  JOHN  Q." + std::string(c.kind == PickerKind::Patient ? 62 - 16 : 52 - 16, ' ') + "P-123";
        EXPECT_EQ(DISP02800("P0000123", c.order, "JOHN", "Q", "SMITH", "ALT-77", "123456789", c.kind), expected)
            << c.order;
    }
    // No initial: no "." either; the last digit of an id of zeros stays.
    EXPECT_EQ(DISP02800("P0000000", 1, "ANN", " ", "LEE", "", "", PickerKind::Patient), "P-0      LEE,  ANN  ");
    EXPECT_EQ(SORTDISP(3), "#3");
    EXPECT_EQ(SORTDISP(5), "other display error");

    struct Seek {
        int order;
        const char* typed;
        std::string value;
    };
    // Typed text becomes an index key. An id gets its P and leading zeros, and a last name is
    // filled to 24 characters before the first name follows (5 + 19 for SMITH). SSN dashes are
    // dropped, and a partial entry stays partial so that it can match as a prefix. Trailing blanks
    // go in each case.
    const Seek seeks[] = {
        {1, "123   ", "P0000123"},
        {2, "Smith, Jo", "SMITH" + std::string(19, ' ') + "JO"},
        {2, "smith", "SMITH"},
        {3, "123-45-6   ", "123456"},
        {3, "123-45-6789", "123456789"},
        {4, "ALT1  ", "ALT1"},
    };
    for (const Seek& s : seeks) EXPECT_EQ(seekValue(s.order, s.typed), s.value) << s.order << s.typed;
    // With false as the last argument the letters keep their case; the 24-character layout stays
    // the same.
    EXPECT_EQ(seekValue(2, "Smith, Jo", false), "Smith" + std::string(19, ' ') + "Jo");
}

TEST(PersonPictures, PhonesAndSsnKeepTheirDigits) {
    // The digits are a fixed ten characters, blanks included. A bare area code must come back as
    // "212" and seven blanks, so the way back goes by position and does not just collect digits.
    const std::pair<const char*, const char*> phones[] = {
        {"2125551212", "(212) 555-1212"}, {"212       ", "(212)    -    "}, {"          ", "(   )    -    "}};
    for (const auto& [digits, shown] : phones) {
        EXPECT_EQ(phoneShown(digits), shown);
        EXPECT_EQ(phoneDigits(shown), digits);
    }
    EXPECT_EQ(ssnShown("123456789"), "123-45-6789");
    EXPECT_EQ(ssnDigits("123-45-6789"), "123456789");
}

TEST(Persons, IdsCountUpFromTheHighestAndTakeTheDefaults) {
    DataDir d;
    // On an empty table numbering starts at 1.
    EXPECT_EQ(ADDPERSID(d.s(), "NY", "212"), "P0000001");
    d.person("P0000041");
    // The next id follows the highest on file and does not fill gaps: after 1 and 41 comes 42, not
    // 2. ADDGSID draws from the same numbers as ADDPERSID.
    EXPECT_EQ(ADDGSID(d.s(), "NY", "212"), "P0000042");
    // State and area code come from the arguments, and the area code goes into both phone fields.
    // The middle row is the fixture's own and shows that existing persons are left untouched.
    EXPECT_EQ(d.rows("qdb040", {"QDB04A", "QDB04H", "QDB04K", "QDB04P", "QDB04N", "QDB04O"}),
              (std::vector<std::string>{"P0000001|NY|212|212|A|A", "P0000041|IL|||C|", "P0000042|NY|212|212|A|A"}));
}

TEST(Persons, WriteBackStoresDigitsAndLeavesTheHiddenFieldsAlone) {
    DataDir d;
    d.person("P0000005", {{"QDB04J", "KEEP THIS"}, {"QDB04R", "R0000001"}, {"QDB04K", "3095550000"}});
    // The form holds phones in their picture, not as stored. The optional is opened without a test
    // because the person was added just above.
    PersonForm p = *readPerson(d.s(), "P0000005");
    EXPECT_EQ(p.homePhone, "(309) 555-0000");
    p.homePhone = "(212) 555-1212";
    // A partly filled picture is allowed; only 718 is left once the row is read back.
    p.workPhone = "(718)    -    ";
    p.ssn = "987-65-4321";
    p.gender = 'B';
    p.marital = 'C';
    p.birth = "19751231";
    p.last = "O'BRIEN";
    ASSERT_TRUE(writePerson(d.s(), p));
    EXPECT_EQ(d.rows("qdb040", {"QDB04D", "QDB04K", "QDB04P", "QDB04L", "QDB04M", "QDB04N", "QDB04O", "QDB04J", "QDB04R"}),
              (std::vector<std::string>{"O'BRIEN|2125551212|718|987654321|19751231|B|C|KEEP THIS|R0000001"}));
    // The same row as python3-dbf reads it.
    EXPECT_EQ(testing::dbfRows(d, "qdb040", "QDB04K,QDB04L,QDB04J"), "2125551212|987654321|KEEP THIS\n");
    // A malformed id and an id not on file both give an empty optional, so callers must test
    // before opening it.
    EXPECT_FALSE(readPerson(d.s(), "P00005").has_value());
    EXPECT_FALSE(readPerson(d.s(), "P0000099").has_value());
}

TEST(Notes, ShrinkingFromFiveLinesToTwoKeepsTheEndRow) {
    DataDir d;
    const std::string prefix = notePrefix("P0000003");
    ASSERT_EQ(prefix, "P0000003        C");
    // Five lines make six rows, as the closing row numbered 9999 is counted too.
    saveNotes(d.s(), prefix, "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
    EXPECT_EQ(d.rows("qdb360", {"QDB36A"}).size(), 6u);
    // The second text is shorter and has no line break at its end, yet it still counts as two
    // lines. Its 80 characters are cut to 72, rows 3 to 5 of the earlier text must disappear, and
    // the closing row stays single.
    saveNotes(d.s(), prefix, "ONE\r\n" + std::string(80, 'x'));
    EXPECT_EQ(d.rows("qdb360", {"QDB36A", "QDB36B"}),
              (std::vector<std::string>{prefix + "   1|ONE", prefix + "   2|" + std::string(72, 'x'), prefix + "9999|"}));
    // Reading puts a line break behind each line, including the last, and the part cut off on
    // saving does not come back.
    EXPECT_EQ(readNotes(d.s(), prefix), "ONE\r\n" + std::string(72, 'x') + "\r\n");
}

// Gives the coverage tests two persons and two carriers. In many of them P0000001 is the patient
// and P0000002 the one who holds the policy, but no relation or coverage exists until a test adds
// it.
struct CoverageTest : ::testing::Test {
    void SetUp() override {
        d.person("P0000001");
        d.person("P0000002");
        d.carrier("I0000001", "ACME HEALTH");
        d.carrier("I0000002", "BETA MUTUAL");
    }
    DataDir d;
};

TEST_F(CoverageTest, FirstCoverageIsPrimaryActiveTheSecondNotSure) {
    EXPECT_EQ(ADDA13706(d.s(), "P0000001", "P0000002", "I0000001"), "C000000001");
    EXPECT_EQ(ADDA13706(d.s(), "P0000001", "P0000002", "I0000002"), "C000000002");
    // A malformed carrier id returns "?" and writes nothing; the checks below find just the two
    // coverages.
    EXPECT_EQ(ADDA13706(d.s(), "P0000001", "P0000002", "I01"), "?");
    EXPECT_EQ(d.rows("qdb060", {"QDB06A", "QDB06B", "QDB06C", "QDB06H"}),
              (std::vector<std::string>{"C000000001|P0000002|I0000001|A", "C000000002|P0000002|I0000002|A"}));
    // QDB07B is the patient id with the order letter behind it. The first coverage gets B for both
    // order and status, shown as Primary and Active. The second gets A for both, so that a patient
    // does not end up with two primaries.
    EXPECT_EQ(d.rows("qdb070", {"QDB07A", "QDB07B", "QDB07C"}),
              (std::vector<std::string>{"C000000001|P0000001B|B", "C000000002|P0000001A|A"}));
    const auto rows = guarantorCoverages(d.s(), "P0000001", "P0000002");
    ASSERT_EQ(rows.size(), 2u);   // in order letter: Not Sure before Primary
    EXPECT_EQ(rows[1].text, "ACME HEALTH" + std::string(25, ' ') + "Primary   Active");
    EXPECT_EQ(rows[0].text, "BETA MUTUAL" + std::string(25, ' ') + "Not Sure  Not Sure");
    // The list is narrowed to the guarantor asked for: P0000001 has coverages as a patient but
    // holds none.
    EXPECT_TRUE(guarantorCoverages(d.s(), "P0000001", "P0000001").empty());
}

TEST_F(CoverageTest, CoverageListShowsMissesInItsRows) {
    d.coverage("C000000001", "P0000002", "I0000001", "P0000001");
    // Each of the next three enrollments has a different gap: a carrier that is not on file, a
    // coverage row that does not exist, and an insured person who is unknown.
    d.coverage("C000000002", "P0000002", "I0000099", "P0000001", 'C');
    d.addRow("qdb070", {{"QDB07A", "C000000003"}, {"QDB07B", "P0000001D"}, {"QDB07C", "B"}});
    d.coverage("C000000004", "P0000077", "I0000002", "P0000001", 'E');
    const auto rows = patientCoverages(d.s(), "P0000001");
    // A gap must not drop the row. Four enrollments give four rows in order letter, B to E, and
    // the failing ones show the id that was looked for with an error number, 060 and 040 matching
    // the tables qdb060 and qdb040.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "Primary     ACME HEALTH" + std::string(23, ' ') + "DOE002, JANE");
    EXPECT_EQ(rows[1].text, "Secondary    C000000002 I0000099 error 100");
    EXPECT_EQ(rows[2].text, "Tertiary      C000000003 Error 060 ");
    EXPECT_EQ(rows[3].text, "Quadinary   BETA MUTUAL" + std::string(23, ' ') + "P0000077 error 040");
}

TEST_F(CoverageTest, RelationStaysWhileItCarriesACoverage) {
    d.relation("P0000002", "P0000001", 'C');
    d.coverage("C000000001", "P0000002", "I0000001", "P0000001");
    // The patient comes first here and the guarantor second, the reverse of d.relation.
    EXPECT_EQ(CTLD13705(d.s(), "P0000001", "P0000002"), RemoveRelation::Enrolled);
    EXPECT_EQ(d.rows("qdb050", {"QDB05A"}).size(), 1u);
    EXPECT_EQ(relationship(d.s(), "P0000001", "P0000002"), 'C');
    // The self relation carries no coverage, so it can go. A pair that was never related gives
    // Missing, which is kept apart from the refusal.
    d.relation("P0000001", "P0000001", 'B');
    EXPECT_EQ(CTLD13705(d.s(), "P0000001", "P0000001"), RemoveRelation::Removed);
    EXPECT_EQ(CTLD13705(d.s(), "P0000001", "P0000009"), RemoveRelation::Missing);
    EXPECT_EQ(d.rows("qdb050", {"QDB05A"}), (std::vector<std::string>{"P0000002"}));
    // "Add as Self" only once.
    EXPECT_TRUE(addSelfRelation(d.s(), "P0000001"));
    EXPECT_FALSE(addSelfRelation(d.s(), "P0000001"));
    setRelationship(d.s(), "P0000001", "P0000002", 'D');
    const auto rows = guarantorRows(d.s(), "P0000001");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text.size(), 68u);
    // A row is 68 characters wide: 14 for the id, then the name, then the relationship ending at
    // the right edge. DOE002, JANE ends at 26 and Parent takes 6, which leaves 36 blanks between
    // them.
    EXPECT_EQ(rows[0].text, "P-2           DOE002, JANE" + std::string(68 - 26 - 6, ' ') + "Parent");
    EXPECT_EQ(rows[1].guarantor, "P0000001");
    // A guarantor missing from the persons shows so in its row.
    d.relation("P0000009", "P0000001", 'E');
    EXPECT_EQ(guarantorRows(d.s(), "P0000001").back().text,
              "P-9           P0000009 errror not on file." + std::string(68 - 42 - 8, ' ') + "Guardian");
}

TEST_F(CoverageTest, EnrollmentSaveKeepsTheSignatureLetter) {
    d.coverage("C000000001", "P0000002", "I0000001", "P0000001");
    d.addRow("qdb420", {{"QDB42A", "P0000001"}, {"QDB42B", "C000000001"}, {"QDB42C", "P0000001"}, {"QDB42D", "B"}});
    // The signature comes from the qdb420 row added above and travels in the form. That is why
    // saving the same form later can keep it.
    EnrollmentForm f = *readEnrollment(d.s(), "P0000001", "P0000001", "C000000001");
    EXPECT_TRUE(f.enrolled);
    EXPECT_EQ(f.signature, 'B');
    // Order and status are letters of the enrollment, while the insured's number belongs to the
    // coverage. UPD19600 therefore has to write both qdb070 and qdb060.
    f.order = 'C';
    f.status = 'D';
    f.insuredNumber = "NEWPOL";
    UPD19600(d.s(), "P0000001", "P0000001", "C000000001", f);
    EXPECT_EQ(d.rows("qdb070", {"QDB07B", "QDB07C"}), (std::vector<std::string>{"P0000001C|D"}));
    EXPECT_EQ(d.field("qdb060", "C000000001", "QDB06D"), "NEWPOL");
    EXPECT_EQ(d.rows("qdb420", {"QDB42D"}), (std::vector<std::string>{"B"}));

    // Organization and office share one field and are joined without a gap, ORG12 and 0042 giving
    // ORG120042. The effective date goes to the enrollment row, not to the coverage.
    f.organization = "ORG12";
    f.office = "0042";
    f.effective = "20260101";
    f.signature = 'D';
    UPD19601(d.s(), "P0000001", "P0000001", "C000000001", f);
    EXPECT_EQ(d.field("qdb060", "C000000001", "QDB06G"), "ORG120042");
    EXPECT_EQ(d.rows("qdb070", {"QDB07E"}), (std::vector<std::string>{"20260101"}));
    EXPECT_EQ(d.rows("qdb420", {"QDB42D"}), (std::vector<std::string>{"D"}));

    // A person without an enrollment: only the qdb420 row is written.
    UPD19600(d.s(), "P0000001", "P0000002", "C000000001", *readEnrollment(d.s(), "P0000001", "P0000002", "C000000001"));
    EXPECT_EQ(d.rows("qdb420", {"QDB42C", "QDB42D"}), (std::vector<std::string>{"P0000001|D", "P0000002|A"}));
    EXPECT_FALSE(readEnrollment(d.s(), "P0000001", "P0000001", "C000000009").has_value());
}

TEST_F(CoverageTest, EnrollmentDeleteRefusedAfterAClaimWentToTheCarrier) {
    d.coverage("C000000001", "P0000001", "I0000001", "P0000001");
    d.invoice("I000000001", "P0000001", "P0000001", 'D', {{"0101", "100.00", "1"}});
    // The claim reaches the coverage in two steps: this row leads from the invoice to carrier and
    // claim, and the qdb220 row with the same parts names the coverage in QDB22E.
    d.addRow("qdb230", {{"QDB23A", "I000000001I0000001PB0000000003"}, {"QDB23B", "0101"}});
    d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000003I000000001J"}, {"QDB22E", "C000000001"}});
    // Refusal must leave both tables alone: the enrollment and the coverage are still there
    // afterwards.
    EXPECT_EQ(deleteEnrollment(d.s(), "P0000001", "P0000001", "C000000001", "I0000001"), EnrollmentDelete::ClaimSent);
    EXPECT_EQ(d.rows("qdb070", {"QDB07A"}).size(), 1u);
    EXPECT_EQ(d.rows("qdb060", {"QDB06A"}).size(), 1u);
}

TEST_F(CoverageTest, EnrollmentDeleteKeepsACoverageOthersAreEnrolledIn) {
    // P0000001 holds the policy; P0000002 is enrolled in it too.
    d.coverage("C000000001", "P0000001", "I0000001", "P0000001");
    d.addRow("qdb070", {{"QDB07A", "C000000001"}, {"QDB07B", "P0000002B"}, {"QDB07C", "B"}});
    // Only the enrollment of P0000001 goes. The coverage row has to stay, although its insured has
    // left, because the enrollment of P0000002 still points to it.
    EXPECT_EQ(deleteEnrollment(d.s(), "P0000001", "P0000001", "C000000001", "I0000001"), EnrollmentDelete::Deleted);
    EXPECT_EQ(d.rows("qdb070", {"QDB07B"}), (std::vector<std::string>{"P0000002B"}));
    EXPECT_EQ(d.rows("qdb060", {"QDB06A"}), (std::vector<std::string>{"C000000001"}));
    // The last enrollment of the insured's own coverage takes the coverage with it.
    d.coverage("C000000002", "P0000002", "I0000002", "P0000002");
    // Nobody else is enrolled in C000000002, so its row goes too, and the one left in qdb060 is
    // C000000001 from the first half.
    EXPECT_EQ(deleteEnrollment(d.s(), "P0000002", "P0000002", "C000000002", "I0000002"), EnrollmentDelete::Deleted);
    EXPECT_EQ(d.rows("qdb060", {"QDB06A"}), (std::vector<std::string>{"C000000001"}));
}

TEST_F(CoverageTest, LedgerBalanceWithDebitAndCreditAdjustments) {
    d.addRow("qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000001C"}, {"QDB12D", "P0000001"}});
    d.addRow("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14C", "20250101"},
                        {"QDB14G", "40.00"}, {"QDB14I", "2"}});
    // Code 99999 has no row in qdb090, so this line shows "Not on file" where the description
    // would stand; its amount counts all the same.
    d.addRow("qdb140", {{"QDB14A", "I0000000010102"}, {"QDB14B", "99999"}, {"QDB14C", "20250102"},
                        {"QDB14G", "10.00"}, {"QDB14I", "1"}});
    // The modifier's one unit is added to the line's two before the price is applied, which turns
    // 80.00 into 120.00.
    d.addRow("qdb160", {{"QDB16A", "I0000000010101 1"}, {"QDB16C", "1"}});
    d.addRow("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "OFFICE VISIT ESTABLISHED PATIENT"}});
    d.addRow("qdb150", {{"QDB15A", "I0000000010101 1"}, {"QDB15C", "20250301"}, {"QDB15E", "15.00"}, {"QDB15F", "B"}});
    // This adjustment is added last but dated 02/01, before the credit of 03/01. The ledger goes
    // by date, so it must come out third. The letter A raises the balance, B lowers it.
    d.addRow("qdb150", {{"QDB15A", "I00000000100 1"}, {"QDB15C", "20250201"}, {"QDB15E", "5.00"}, {"QDB15F", "A"}});
    d.invoice("I000000002", "P0000002", "P0000009", 'C', {{"0101", "99.00", "1"}});
    auto rows = accountByDate(d.s(), "P0000001", d.processing());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].amount.str(), "120.00");   // (2 + 1 modifier unit) x 40.00
    // Each row shows the balance after its own amount: 120.00, then +10.00 is 130.00, +5.00 is
    // 135.00, and -15.00 is 120.00 again.
    EXPECT_EQ(rows[0].balance.str(), "120.00");
    EXPECT_EQ(rows[1].balance.str(), "130.00");
    EXPECT_EQ(rows[2].kind, 'C');                // a debit adjustment raises the balance
    EXPECT_EQ(rows[2].balance.str(), "135.00");
    EXPECT_EQ(rows[3].kind, 'B');                // a credit adjustment lowers it
    EXPECT_EQ(rows[3].balance.str(), "120.00");
    // The description is cut to 20 characters, which ends it at ESTABLI. Debits then start at
    // column 45, credits at 55 and the balance at 65.
    EXPECT_EQ(rows[0].text.substr(0, 45), " 01/01/25 99213 OFFICE VISIT ESTABLI" + std::string(9, ' '));
    EXPECT_EQ(rows[1].text.substr(10, 17), "99999 Not on file");
    EXPECT_EQ(rows[2].text.substr(45, 9), "     5.00");   // Debit column
    EXPECT_EQ(rows[3].text.substr(55, 9), "    15.00");   // Credit column
    EXPECT_EQ(rows[3].text.substr(65, 10), "    120.00");
    // Another provider's invoices show nothing.
    EXPECT_TRUE(accountByDate(d.s(), "P0000002", d.processing()).empty());
}

TEST(WebFragments, LinksEscapeWhatTheyShow) {
    DataDir d;
    d.person("P0000001", {{"QDB04D", "<B>&CO"}, {"QDB04B", "AL"}});
    d.person("P0000002", {{"QDB04D", "ZED"}});
    PageLinks p{"K1", "/zq", "\r\n", "\""};
    const std::string a = CTL02800A(d.s(), p, 2, "0", 1);
    // The fill is reckoned on the name as it reads, 13 characters, and not on its longer escaped
    // form. Counting the escapes would push the id to the left on the page.
    EXPECT_EQ(a, "<A HREF=\"/zq?command:selectpatient::K1:0000000001\">&lt;B&gt;&amp;CO,  AL  " +
                     std::string(62 - 13, ' ') + "P-1</A><BR>\r\n");
    EXPECT_NE(CTL02800A(d.s(), p, 2, "1", 1).find("ZED"), std::string::npos);
    // Two persons are on file, so asking for a start of "2" is past the end and gives an empty
    // string, not an error.
    EXPECT_EQ(CTL02800A(d.s(), p, 2, "2", 1), "");
    EXPECT_EQ(CTL02800B(p, 1, 3, 3),
              "<A HREF=\"/zq?command:patientaccountsbyssn::K1:1\">[1]</A>\r\n"
              "<A HREF=\"/zq?command:patientaccountsbyssn::K1:2\">[2]</A>\r\n");
    EXPECT_EQ(CTL02800D(d.s(), 1, 1, 1), 2);
    EXPECT_EQ(CTL02800D(d.s(), 5, 1, 2), 1);
    // The key goes into the link as well, so it must be escaped like the names; a tag inside it
    // may not come out as a tag.
    PageLinks hostile{"K\"><script>", "/zq", "", "\""};
    EXPECT_EQ(CTL02800C(hostile, 0, 0, 1).find("<script>"), std::string::npos);
}

TEST(Supplements, KindsZeroAndOneRoundTrip) {
    const std::string blank0 = "0" + std::string(199, ' ');
    const std::string blank1 = "1" + std::string(199, ' ');
    // Reading a blank string and writing it again brings out the defaults. The first character, 0
    // or 1, tells the two kinds apart.
    const std::string c0 = writeCertificate(readCertificate(blank0));
    const std::string o1 = writeOxygen(readOxygen(blank1));
    struct Case {
        const std::string* s;
        size_t pos;
        std::string value;
    };
    // Positions count from 1, so the loop takes one off before cutting. Blank letters come out as
    // defaults such as A or E, blank dates stay blank, and a blank quantity becomes a 0
    // right-aligned in ten characters.
    const Case cases[] = {
        {&c0, 1, "0"},   {&c0, 35, "A"},  {&c0, 129, "E"}, {&c0, 130, "  "}, {&c0, 132, "         0"},
        {&c0, 146, "A"}, {&c0, 147, "A"}, {&c0, 148, "A"}, {&c0, 36, std::string(16, ' ')},
        {&o1, 1, "1"},   {&o1, 129, "A"}, {&o1, 146, "AA"}, {&o1, 149, "BAAAAAA"},
        {&o1, 156, "         0"}, {&o1, 169, "         0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.s->substr(c.pos - 1, c.value.size()), c.value) << c.pos;
    // The written strings end with their last field and are not filled to 200. For oxygen that is
    // a ten-character number at position 169, which ends at 178.
    EXPECT_EQ(c0.size(), 148u);
    EXPECT_EQ(o1.size(), 178u);

    CertificateSupplement c;
    c.type = 'C';
    c.units = "EA";
    // The pair means 1250 with two decimals, 12.50, and both decimals are kept when it is written.
    c.quantity = platform::Decimal(1250, 2);
    c.initialDate = "20260105";
    c.revisedDate = "20261105";
    c.replacement = 'B';
    const std::string s = writeCertificate(c);
    EXPECT_EQ(s.substr(131, 10), "     12.50");
    // The string is filled to the full 200 characters again before it is read back. Writing the
    // result must then give the same string, which covers the fields not checked one by one.
    const CertificateSupplement back = readCertificate(s + std::string(200 - s.size(), ' '));
    EXPECT_EQ(writeCertificate(back), s);
    EXPECT_EQ(back.initialDate, "20260105");

    OxygenSupplement o;
    o.test = 'C';
    o.treatment = platform::Decimal(3, 0);
    o.saturation = platform::Decimal(88, 0);
    o.discharged = 'B';
    const std::string os = writeOxygen(o);
    EXPECT_EQ(writeOxygen(readOxygen(os)), os);
    EXPECT_EQ(os.substr(168, 10), "        88");
    // A quantity read from 12 characters takes in what stands after the 10.
    std::string wide = os;
    // Twelve characters from offset 155 are replaced by two blanks and ten digits. A reader that
    // took only ten would stop at 12345678; the whole number shows that the two behind the field
    // are read as well.
    wide.replace(155, 12, "  1234567890");
    EXPECT_EQ(readOxygen(wide).treatment.str(), "1234567890");
}

}  // namespace
}  // namespace zq::claims
