// A listing of 54 lines printed through the Qt backend into a PDF file
// (offscreen) and read back with pdftotext: two pages, the first ending
// "Continued.", the second holding the last line and the end line.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdlib>

#include "claims/tests/fixture.hpp"
#include "forms/ui/listing_screens.hpp"
#include "platform/gui/qtkit.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/session.hpp"

namespace zq::forms {
namespace {

// Follows a listing from table rows to paper: 54 rows go into the fixture's data directory, the Qt
// kit is hung on its session, printListing writes the PDF, and the text of each page is searched.
// The codes run from D100 to D153, so D152, the 53rd, is the last on page one and D153 moves to
// page two.
TEST(ListingPdf, FiftyFourLinesPrintOnTwoPages) {
    // Qt chooses its platform plugin when the application object is made, so this must be set
    // before makeQtKit.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqoffscreen.so";
    if (!QFileInfo::exists(plugin)) GTEST_SKIP() << "the Qt offscreen platform plugin is not installed";
    static int argc = 1;
    static char name[] = "zq_listing_pdf_test";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<platform::gui::Kit> kit = platform::gui::makeQtKit(argc, argv);
    const std::string pdftotext = platform::findProgram("pdftotext");
    ASSERT_FALSE(pdftotext.empty()) << "pdftotext (poppler-utils) is not installed";
    claims::testing::DataDir d;
    for (int i = 0; i < 54; ++i) {
        const std::string n = std::to_string(100 + i);
        d.addRow("qdb080", {{"QDB08A", "D" + n}, {"QDB08B", "DIAGNOSIS " + n}});
    }
    // The session is given a plain pointer while the unique_ptr keeps ownership, so it is cleared
    // again once the printing is done.
    d.s().kit = kit.get();
    const std::string pdf = (d.path() / "listing.pdf").string();
    EXPECT_EQ(ui::printListing(d.s(), Listing::Diagnoses, 1, "AAAAAAAAAAAAAAAA", false, pdf), "Complete");
    d.s().kit = nullptr;
    auto page = [&](int n) {
        const std::string out = "page" + std::to_string(n) + ".txt";
        const std::string p = std::to_string(n);
        platform::runProgram(pdftotext, {"-layout", "-f", p, "-l", p, "listing.pdf", out}, d.path(), true);
        return platform::readFile(d.path() / out);
    };
    const std::string one = page(1), two = page(2);
    EXPECT_NE(one.find("Diagnosis Code Database Listing"), std::string::npos);
    EXPECT_NE(one.find("D152"), std::string::npos);
    EXPECT_EQ(one.find("D153"), std::string::npos);
    EXPECT_NE(one.find("Continued."), std::string::npos);
    const size_t at = two.find("Page :");
    ASSERT_NE(at, std::string::npos);
    // Skips the six characters of "Page :" and the blanks after them; the newline in the
    // comparison proves that the number is 2 and not 20 or more.
    EXPECT_EQ(two.substr(two.find_first_not_of(' ', at + 6), 2), "2\n");
    EXPECT_NE(two.find("D153"), std::string::npos);
    EXPECT_NE(two.find("End of Diagnosis Code Database Listing"), std::string::npos);
}

}  // namespace
}  // namespace zq::forms
