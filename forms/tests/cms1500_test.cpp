// The CMS-1500 box formatters: golden form lines per group of options, and
// the edge cases of the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "forms/cms1500.hpp"
#include "forms/tests/cms1500_fixture.hpp"

namespace zq::forms {
namespace {

using namespace testing;
namespace fs = std::filesystem;

struct Form {
    claims::testing::DataDir d;
    Form() { buildClaim(d); }
    std::vector<std::string> lines(const std::string& options, bool century = false, int form = 1) {
        FormTables ft(d.s());
        ft.today = platform::Date::fromYMD(2026, 12, 17);
        ft.century = century;
        const FormClaim c = claimOf(ft, kBatch, kCarrier, kInvoice, "?");
        EXPECT_LE(form, formCount(ft, c));
        return formLines(ft, c, options, "", {}, form);
    }
};

std::string render(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t n = 1; n < lines.size(); ++n)
        if (!lines[n].empty()) out += (n < 10 ? "0" : "") + std::to_string(n) + "|" + lines[n] + "|\n";
    return out;
}

void golden(const std::string& name, const std::string& text) {
    const fs::path file = fs::path(ZQ_FORMS_TEST_DIR) / "golden" / (name + ".txt");
    if (const char* w = std::getenv("ZQ_FORMS_GOLDEN"); w && std::string(w) == "write") {
        std::ofstream(file, std::ios::binary) << text;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "no golden file " << file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str()) << name;
}

TEST(Cms1500Lines, GoldenFormLinesPerGroupOfOptions) {
    const std::string o = defaultOptions();
    struct Case {
        const char* name;
        std::string options;
    };
    const Case cases[] = {
        {"defaults-0805", o},
        {"revision-1290", withOption(withOption(withOption(o, 39, 'B'), 14, 'B'), 16, 'C')},
        // Signatures always, four-digit dates, no carrier block ids, the
        // description in 24D, diagnosis codes in 24E, three-wide units,
        // insured even when it is the patient, balance without amount paid.
        {"letters-b",
         [&] {
             std::string x = o;
             for (int n : {3, 4, 8, 13, 16, 21, 24, 26, 36}) x = withOption(x, n, 'B');
             x = withOption(x, 11, 'D');
             x = withOption(x, 31, 'C');
             x = withOption(x, 30, 'Z');
             return x;
         }()},
        // Everything that can be switched off.
        {"letters-off",
         [&] {
             std::string x = o;
             for (int n : {6, 7, 28, 31, 32, 33, 34, 35, 38}) x = withOption(x, n, 'B');
             for (int n : {2, 21, 24}) x = withOption(x, n, 'C');
             x = withOption(x, 10, 'D');
             x = withOption(x, 11, 'A');
             x = withOption(x, 14, 'E');
             x = withOption(x, 26, 'D');
             x = withOption(x, 37, 'B');
             x = withOption(x, 41, 'B');
             return x;
         }()},
    };
    for (const Case& c : cases) {
        Form f;
        golden(c.name, render(f.lines(c.options)));
    }
}

// Column `col` of form line `n` begins with `text`.
::testing::AssertionResult atCol(const std::vector<std::string>& lines, size_t n, size_t col, const std::string& text) {
    const std::string& l = lines.at(n);
    if (l.size() >= col + text.size() && l.compare(col, text.size(), text) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "line " << n << " is \"" << l << "\"; wanted \"" << text << "\" at " << col;
}

TEST(Cms1500Lines, ServiceLinesTextAndTotals) {
    Form f;
    auto l = f.lines(defaultOptions());
    // Line 1: diagnosis 01 flagged for 2 and 4; line 2: diagnosis 06 points with 1.
    EXPECT_TRUE(atCol(l, 43, 0, "02 03 04 02 04 04 11"));
    EXPECT_TRUE(atCol(l, 43, 42, "1,2,4"));
    EXPECT_TRUE(atCol(l, 45, 44, "1"));
    EXPECT_TRUE(atCol(l, 45, 48, "  1234 50"));
    EXPECT_TRUE(atCol(l, 43, 25, "99213 25 59"));
    // Two detail rows and three text lines: service lines 3, 4 and 5.
    EXPECT_EQ(l[47], "     NOTE LINE 1");
    EXPECT_EQ(l[49], "     NOTE LINE 2");
    EXPECT_EQ(l[51], "     NOTE LINE 3");
    EXPECT_TRUE(l[53].empty());
    EXPECT_TRUE(l[46].empty()) << "the shaded row of a text line stays empty";
    // Patient and insured the same person.
    EXPECT_TRUE(atCol(l, 9, 49, "SAME"));
    EXPECT_TRUE(atCol(l, 11, 49, "SAME"));
    // Box 28: 1334.50; box 29 the payments 10.00 + 50.00; box 30 also owes
    // the 5.00 debit adjustment.
    EXPECT_TRUE(atCol(l, 55, 50, "  1334 50     60 00  1279 50")) << l[55];

    // Seven detail rows: six service lines on the first form with their
    // total; the seventh on a second form with its own total, the header
    // boxes repeated and the documentation text after the last line.
    for (const char* n : {"0103", "0104", "0105", "0106", "0107"}) addLine(f.d, n, "1.00");
    l = f.lines(defaultOptions());
    EXPECT_TRUE(atCol(l, 53, 48, "     1 00"));
    EXPECT_TRUE(atCol(l, 55, 50, "  1338 50     60 00  1283 50")) << l[55];
    EXPECT_TRUE(atCol(l, 52, 65, "1CPROVNUM1"));
    const auto second = f.lines(defaultOptions(), false, 2);
    EXPECT_TRUE(atCol(second, 43, 48, "     1 00")) << second[43];
    EXPECT_EQ(second[45], "     NOTE LINE 1");
    EXPECT_TRUE(atCol(second, 55, 50, "     1 00      0 00     1 00")) << second[55];
    for (int n : {1, 9, 29, 37, 57}) EXPECT_EQ(second[static_cast<size_t>(n)], l[static_cast<size_t>(n)]) << n;
}

// Box 29 shows payments only, each once, whether they stand on a line (with
// or without a comment) or on the invoice; adjustments move box 30.
TEST(Cms1500Lines, Box29PaymentsOnlyAdjustmentsMoveBox30) {
    struct Case {
        const char* type;
        const char* key;       // line 0101 or the invoice
        const char* comment;
        const char* boxes;     // 28, 29, 30 (the fixture: 1334.50, 60.00 paid, 5.00 debit adjustment)
    };
    const Case cases[] = {
        {"A", "0101", "WRITE UP", "  1334 50     60 00  1299 50"},   // a debit adjustment is owed, not paid
        {"A", "0000", "", "  1334 50     60 00  1299 50"},
        {"B", "0101", "COURTESY", "  1334 50     60 00  1259 50"},
        {"F", "0000", "", "  1334 50     60 00  1259 50"},
        {"C", "0101", "COPAY", "  1334 50     80 00  1259 50"},
        {"D", "0000", "", "  1334 50     80 00  1259 50"},
        {"E", "0602", "", "  1334 50     80 00  1259 50"},
        {"G", "0000", "", "  1334 50     60 00  1279 50"},   // no type the claim form counts
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.type) + " " + k.key);
        Form f;
        f.d.addRow("qdb150", {{"QDB15A", kInvoice + k.key}, {"QDB15B", k.comment}, {"QDB15E", "20.00"},
                              {"QDB15F", k.type}});
        const auto l = f.lines(defaultOptions());
        EXPECT_TRUE(atCol(l, 55, 50, k.boxes)) << l[55];
    }
}

// Box 21 prints a seven-character ICD-10 code whole, a point as a blank.
TEST(Cms1500Lines, Box21KeepsTheWholeCode) {
    Form f;
    f.d.setField("qdb130", kInvoice + "01", "QDB13B", "S72001A");
    f.d.setField("qdb130", kInvoice + "03", "QDB13B", "M54.16");
    const auto l = f.lines(defaultOptions());
    EXPECT_TRUE(atCol(l, 37, 2, "S72001A")) << l[37];
    EXPECT_TRUE(atCol(l, 37, 30, "M54 16")) << l[37];
}

TEST(Cms1500Lines, DateFormsAndAmounts) {
    using platform::Date;
    const Date d = Date::fromYMD(2004, 2, 3);
    EXPECT_EQ(dateForm(d, 'A'), "02 03 04");
    EXPECT_EQ(dateForm(d, 'B'), "02 03 2004");
    EXPECT_EQ(dateForm(d, 'B', true), "02032004");
    EXPECT_EQ(dateForm(d, 'A', true), "02 03 04");
    EXPECT_EQ(dateForm(Date(), 'B'), "");
    EXPECT_EQ(amountForm(platform::Decimal(123450, 2)), "  1234 50");
    EXPECT_EQ(amountForm(platform::Decimal(99999999, 2)), "999999 99");
    EXPECT_EQ(amountForm(platform::Decimal(0, 2)), "     0 00");
    EXPECT_EQ(amountForm(platform::Decimal(-550, 2)), "    -5 50");
    // Nothing is cut or overwritten: a text past the column is appended.
    std::string line = "ABCDEFGHIJ";
    at(line, 5, "X");
    EXPECT_EQ(line, "ABCDEFGHIJX");
    at(line, 14, "Y");
    EXPECT_EQ(line, "ABCDEFGHIJX   Y");
}

TEST(Cms1500Lines, CarrierBlockMedicareAndOtherInsured) {
    Form f;
    // Option 11 "A": no carrier block, box 1a still printed.
    auto l = f.lines(withOption(defaultOptions(), 11, 'A'));
    for (size_t n = 1; n <= 4; ++n) EXPECT_TRUE(l[n].empty()) << n;
    EXPECT_TRUE(atCol(l, 7, 30, "X"));
    EXPECT_TRUE(atCol(l, 7, 49, "MRN-77"));
    l = f.lines(defaultOptions());
    EXPECT_TRUE(atCol(l, 1, 33, "ACME HEALTH PLAN                 (I-123)"));
    // The other insured (the spouse): box 9 and 11d.
    EXPECT_TRUE(atCol(l, 17, 0, "DOE JANE"));
    EXPECT_TRUE(atCol(l, 17, 51, "GRP100"));
    EXPECT_TRUE(atCol(l, 21, 0, "03 15 79"));
    EXPECT_TRUE(atCol(l, 21, 23, "X"));
    EXPECT_TRUE(atCol(l, 25, 51, "X"));
    // The program's date text of the translator has four-digit years.
    EXPECT_TRUE(atCol(f.lines(defaultOptions(), true), 9, 30, "02 03 1980"));

    // A Medicare carrier with an active coverage: "NONE", 11b and 11c empty,
    // box 9 only with option 7 "C".
    f.d.addRow("qdb100", {{"QDB10A", "I0000777"}, {"QDB10B", "MEDICARE"}, {"QDB10N", "B"}});
    FormTables ft(f.d.s());
    ft.today = platform::Date::fromYMD(2026, 12, 17);
    FormClaim c = claimOf(ft, kBatch, kCarrier, kInvoice, "?");
    c.carrier = "I0000777";
    auto m = formLines(ft, c, defaultOptions(), "");
    EXPECT_TRUE(atCol(m, 17, 51, "NONE"));
    EXPECT_EQ(m[17].substr(0, 51), std::string(51, ' '));
    EXPECT_EQ(m[21].size(), 41u) << m[21];   // only the box 10b mark
    EXPECT_TRUE(atCol(m, 7, 0, "X"));
    m = formLines(ft, c, withOption(defaultOptions(), 7, 'C'), "");
    EXPECT_TRUE(atCol(m, 17, 0, "DOE JANE"));
    EXPECT_EQ(CTLD05904(ft, kPatient, kPatient, kCoverage, 5, defaultOptions()), "ERROR");
    // Box 9 reads "SAME" when the other coverage's insured is the patient
    // (here the claim is the spouse's coverage, the other one the patient's own).
    EXPECT_EQ(CTLD05905(ft, kPatient, kSpouse, "C000000011", kCarrier, kInvoice, 1, defaultOptions()).substr(0, 5),
              "SAME ");
}

// Signature source "D": the patient's signature row under the provider
// (and the primary coverage) decides boxes 12 and 13; without a row only
// box 13 is on file.
TEST(Cms1500Lines, SignatureRowDecidesBoxes12And13) {
    struct Case {
        const char* letter;    // QDB42D; nullptr: no row
        const char* coverage;  // QDB42B
        bool box12, box13;
    };
    const Case cases[] = {
        {nullptr, "", false, true},   {"B", kCoverage.c_str(), true, false}, {"C", kCoverage.c_str(), false, true},
        {"D", kCoverage.c_str(), true, true}, {"E", kCoverage.c_str(), true, true}, {"A", kCoverage.c_str(), false, false},
        {"D", "C000000099", false, true},  // the row of another coverage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter ? std::string(c.letter) + " " + c.coverage : std::string("no row"));
        Form f;
        f.d.setField("qdb120", kInvoice, "QDB12I", "D");
        if (c.letter)
            f.d.addRow("qdb420", {{"QDB42A", kProvider}, {"QDB42B", c.coverage}, {"QDB42C", kPatient}, {"QDB42D", c.letter}});
        FormTables ft(f.d.s());
        ft.today = platform::Date::fromYMD(2026, 12, 17);
        const std::string l = CTLD05906(ft, "?", kProvider, kBatch, kPatient, kPatient, kCoverage, kCarrier, kInvoice, 1,
                                        defaultOptions());
        EXPECT_EQ(l.rfind("     SIGNATURE ON FILE", 0) == 0, c.box12) << l;
        EXPECT_EQ(l.size() >= 73 && l.compare(56, 17, "SIGNATURE ON FILE") == 0, c.box13) << l;
    }
}

TEST(Cms1500Lines, MissingRowsGiveEmptyBoxes) {
    Form f;
    FormTables ft(f.d.s());
    FormClaim c = claimOf(ft, kBatch, kCarrier, "I000000099", "?");
    EXPECT_FALSE(c.invoiceFound);
    auto l = formLines(ft, c, defaultOptions(), "");
    EXPECT_TRUE(l[43].empty());
    EXPECT_TRUE(l[9].empty());
    EXPECT_EQ(CTLD05903(ft, "?", kProvider, "I0000555", kCoverage, 1, defaultOptions()), "");
    EXPECT_EQ(CTLD05904(ft, "P0009999", kPatient, kCoverage, 1, defaultOptions()), "");
    // A claim with no detail rows: empty service line 1, the shaded row still
    // carries the provider's id on revision 0805.
    EXPECT_EQ(CTLD05907(ft, "PB0000000002", kPatient, kPatient, kCoverage, kCarrier, kInvoice, 1, defaultOptions(), "", "?"), "");
    EXPECT_EQ(CTLD05907(ft, "PB0000000002", kPatient, kPatient, kCoverage, kCarrier, kInvoice, 101, defaultOptions(), "", "?"),
              std::string(65, ' ') + "1CPROVNUM1");
}

}  // namespace
}  // namespace zq::forms
