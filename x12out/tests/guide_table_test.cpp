// Every section the zq.cfg generator writes for a 5010 837 or 834, as it
// stands (nothing switched on or off by hand), compiled on the fixture's
// batches, gives a set the implementation guide accepts: the project's
// guide check (tools/test-tools/x12guide5010.js) finds nothing.
//
// ZQ_GUIDE_FILES=DIR keeps a copy of each compiled file in DIR (named by
// the case) for a check by hand with another validator.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/paths.hpp"
#include "x12out/control.hpp"
#include "x12out/family.hpp"
#include "x12out/generator.hpp"
#include "x12out/tests/compile_fixture.hpp"

namespace zq::x12out {
namespace {

using testing::CompileTest;
namespace fs = std::filesystem;

struct SectionCase {
    const char* name;   // the file kept under ZQ_GUIDE_FILES
    int set;            // the generator's set: 1 (837) or 9 (834)
    int kind;           // 837 kind 1-5
    bool richer;        // the fixture's claims made richer (below)
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class GuideTable : public CompileTest, public ::testing::WithParamInterface<SectionCase> {
protected:
    // What a real office's claims carry beyond the fixture's: a fourth
    // diagnosis, a 7-character ICD-10 code, an ICD-10 claim throughout.
    void richer() {
        changeRow("qdb130", "I00000030001", {{"QDB13B", "S52521A"}});
        changeRow("qdb130", "I00000030002", {{"QDB13B", "E11.9"}});
        changeRow("qdb130", "I00000030004", {{"QDB13B", "I10"}});
        testing::addRow(s(), "qdb130", {{"QDB13A", "I00000030003"}, {"QDB13B", "Z79.4"}});
        changeRow("qdb130", "I00000050001", {{"QDB13B", "E11.9"}});
        changeRow("qdb510", "CM000001", {{"QDB51B", "E11.9"}, {"QDB51D", "I10"}, {"QDB51E", "Z79.4"}});
    }

    fs::path compiled(const SectionCase& c) {
        write("zq.cfg", generatedConfiguration(c.set, c.kind, kVersion5010, false, "03/04/25", "09:15:00"));
        if (c.richer) richer();
        HeadCall h = head();
        if (c.set == 9) {
            h.family = &family(834);
            h.ix12ini[6] = 'B';   // EXTENSION=TYPE: <carrier>.834
            // The contract's "AE" configuration, and the members' coverage
            // starts (a member without one is held back).
            testing::addRow(s(), "qdb660", {{"QDB66A", "P0000001I0000123AE"}, {"QDB66B", "F"},
                                            {"QDB66C", "SENDER834"}, {"QDB66D", "RECEIVER834"}});
            changeRow("qdb070", "C000000001", {{"QDB07E", "20240101"}});
            changeRow("qdb070", "C000000004", {{"QDB07E", "20240301"}});
        }
        // The hospital kinds compile County Hospital's batch, its case with
        // an admitting diagnosis.
        if (c.kind >= 4) {
            h = countyHospital();
            changeRow("qdb510", "CM000001", {{"QDB51C", "R0789"}});
        }
        CTLD21300(s(), h);
        return file(h.carrier + (c.set == 9 ? ".834" : ".tcf"));
    }
};

TEST_P(GuideTable, GeneratedSectionPassesTheGuide) {
    const SectionCase& c = GetParam();
    const fs::path f = compiled(c);
    EXPECT_TRUE(failures.empty()) << failures.front();
    ASSERT_TRUE(fs::exists(f) && fs::file_size(f) > 0) << read("x12837.log");
    if (const char* keep = std::getenv("ZQ_GUIDE_FILES"))
        fs::copy_file(f, fs::path(keep) / (std::string(c.name) + ".x12"), fs::copy_options::overwrite_existing);
    testing::PeerCheck g = testing::peerCheck(f, "x12guide5010.js");
    if (!g.ran) ZQ_PEER_DID_NOT_RUN(g.missing);
    EXPECT_EQ(g.status, 0) << g.text() << read(f.filename().string());
}

INSTANTIATE_TEST_SUITE_P(Sections, GuideTable,
                         ::testing::Values(SectionCase{"medicare_professional", 1, 1, false},
                                           SectionCase{"private_professional", 1, 2, false},
                                           SectionCase{"private_professional_richer", 1, 2, true},
                                           SectionCase{"managed_care_professional", 1, 3, true},
                                           SectionCase{"medicare_hospital", 1, 4, false},
                                           SectionCase{"private_hospital", 1, 5, true},
                                           SectionCase{"benefit_enrollment", 9, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zq::x12out
