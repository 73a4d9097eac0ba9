// Round trip through the 837 compile: claims posted by the basic
// conversion, processed into a carrier batch and compiled to an 837 by a
// command-file run; that 837, converted by the X12 837 conversion into a
// fresh data directory, gives back the batch's patients, invoices, lines
// and amounts.
#include <gtest/gtest.h>

#include "conversion/tests/testing.hpp"
#include "platform/paths.hpp"
#include "translator/tests/run_command.hpp"
#include "x12out/generator.hpp"

namespace zq::conversion {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

struct Dir : testing::ConvDir {
    void TestBody() override {}
    translator::RunResult run(const std::string& commandFile) {
        write("run.cmd", commandFile);
        return translator::testing::runCommandFile(s(), "run.cmd", {.display = 'C'});
    }
};

TEST(RoundTrip, CompiledBatchConvertsBackIntoTheSameClaims) {
    const fs::path examples = fs::path(ZQ_SOURCE_DIR) / "conversion" / "examples";
    Dir a;
    a.SetUp();
    for (const char* f : {"zq.bcu", "claims.txt"}) a.write(f, platform::readFile(examples / f));
    a.addProvider("P0000001", "WELBY", "MARCUS");
    // A 5010 billing provider is named by its NPI and has its tax id and an
    // address with a ZIP+4.
    a.giveProviderIds("P0000001");
    a.write("zq.cfg", x12out::generatedConfiguration(1, 2, x12out::kVersion5010, false, "12/17/26", "10:11:12"));
    const translator::RunResult compiled =
        a.run("CONVERTBCU=CARRIER\r\nPROCESSDATA=CARRIER\r\nCOMPILEX12837=YES\r\nSTATUSLOG=ON\r\nDISPLAY=OFF\r\n");
    ASSERT_TRUE(fs::exists(a.file("I0000001.tcf"))) << compiled.text;

    Dir b;
    b.SetUp();
    // The example definition as shipped.
    b.write("zq.acu", platform::readFile(examples / "zq.acu"));
    b.write("claims.837", platform::readFile(a.file("I0000001.tcf")));
    b.addProvider("P0000001", "WELBY", "MARCUS");
    const translator::RunResult converted = b.run("CONVERTACU=CARRIER\r\nSTATUSLOG=ON\r\nDISPLAY=OFF\r\n");
    EXPECT_EQ(converted.batchId, "PB0000000001") << converted.text;

    // What the batch held: the invoices of carrier I0000001 in A.
    Rows invoices;
    for (const std::string& k : a.rows("qdb220", {"QDB22A"}))
        if (k.starts_with("I0000001")) invoices.push_back(k.substr(20, 10));
    ASSERT_EQ(invoices.size(), 3u);
    auto ofBatch = [&](Dir& d, const char* table, const std::vector<std::string>& fields, size_t keyLength) {
        Rows out;
        for (const std::string& r : d.rows(table, fields))
            for (const std::string& inv : invoices)
                if (&d == &b || r.substr(0, keyLength).starts_with(inv)) {
                    out.push_back(r);
                    break;
                }
        return out;
    };
    // Invoices and lines: ids, balances, codes, dates, place of service,
    // fees, units, modifiers, diagnoses.
    EXPECT_EQ(ofBatch(b, "qdb120", {"QDB12A", "QDB12F"}, 10), ofBatch(a, "qdb120", {"QDB12A", "QDB12F"}, 10));
    const std::vector<std::string> line = {"QDB14A", "QDB14B", "QDB14C", "QDB14D", "QDB14E", "QDB14G", "QDB14I"};
    EXPECT_EQ(ofBatch(b, "qdb140", line, 10), ofBatch(a, "qdb140", line, 10));
    EXPECT_EQ(ofBatch(b, "qdb160", {"QDB16A", "QDB16B"}, 10), ofBatch(a, "qdb160", {"QDB16A", "QDB16B"}, 10));
    EXPECT_EQ(ofBatch(b, "qdb130", {"QDB13A", "QDB13B"}, 10), ofBatch(a, "qdb130", {"QDB13A", "QDB13B"}, 10));
    // The patients of those invoices and their insured, with the same ids
    // (a fresh directory numbers them in the same order).
    const std::vector<std::string> person = {"QDB04A", "QDB04D", "QDB04B", "QDB04C", "QDB04M", "QDB04N",
                                             "QDB04E", "QDB04G", "QDB04H"};
    Rows people = a.rows("qdb040", person);
    people.resize(b.rows("qdb040", person).size());
    EXPECT_EQ(b.rows("qdb040", person), people);
    EXPECT_EQ(b.rows("qdb040", {"QDB04A"}).size(), 3u);
    Rows relations = a.rows("qdb050", {"QDB05A", "QDB05B", "QDB05C"});
    relations.resize(2);
    EXPECT_EQ(b.rows("qdb050", {"QDB05A", "QDB05B", "QDB05C"}), relations);
    const std::vector<std::string> coverage = {"QDB06A", "QDB06B", "QDB06D", "QDB06E"};
    Rows covered = a.rows("qdb060", coverage);
    covered.resize(2);
    EXPECT_EQ(b.rows("qdb060", coverage), covered);
}

}  // namespace
}  // namespace zq::conversion
