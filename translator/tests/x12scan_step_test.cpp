// X12SCAN=YES in a translator run: the data directory's X12 files go into
// the transaction tables once; what is passed over is in the command log.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/dbf.hpp"
#include "translator/startup.hpp"
#include "translator/tests/support.hpp"
#include "x12tm/tables.hpp"
#include "x12tm/tests/fixtures.hpp"

namespace zq::translator {
namespace {

using testing::DataDirectory;

std::vector<std::string> commandLog(platform::Session& s) {
    std::vector<std::string> out;
    auto t = platform::openTable(s, "vtx070.dbf", platform::OpenMode{true, true});
    for (t->goTop(); !t->eof(); t->skip()) out.push_back(t->trim("VTX07E"));
    return out;
}

TEST(X12ScanStep, ScansTheDataDirectoryOnceAndLogsWhatItPassedOver) {
    DataDirectory d;
    d.write("claims.837", fxtm::file({fx::interchange(1, {fxtm::set837(1, 2)})}));
    d.write("remit.835", fxtm::file({fx::interchange(2, {fxtm::set835(1, 2)})}));
    d.write("broken.x12", "ISA");
    std::ostringstream out, err;
    StartOptions o;
    o.startDir = d.path();
    o.programDir = d.path();
    o.clock = testing::fixedClock();
    o.out = &out;
    o.err = &err;
    d.write("scan.cmd", "DISPLAY=OFF\r\nX12SCAN=YES\r\nSTATUSLOG=ON\r\n");
    EXPECT_EQ(MAIN({"scan.cmd", "1"}, o), 0) << err.str();
    EXPECT_EQ(x12tm::rowCount(d.s(), 3), 6);
    EXPECT_EQ(x12tm::rowCount(d.s(), 4), 6);
    const std::vector<std::string> log = commandLog(d.s());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("X12SCAN: ", 0), 0u) << log.back();
    EXPECT_NE(log.back().find("broken.x12"), std::string::npos) << log.back();
    // The run text is left as it was.
    EXPECT_EQ(d.read("status.log").find("X12SCAN"), std::string::npos);

    // The same folder again: nothing added but the logs the first run wrote.
    const long files = x12tm::rowCount(d.s(), 1);
    EXPECT_EQ(MAIN({"scan.cmd", "1"}, o), 0) << err.str();
    EXPECT_EQ(x12tm::rowCount(d.s(), 3), 6);
    EXPECT_LE(x12tm::rowCount(d.s(), 1), files + 2);
}

}  // namespace
}  // namespace zq::translator
