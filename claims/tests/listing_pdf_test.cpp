// The batch listing printed through the Qt backend into a PDF file and read
// back with pdftotext (offscreen; skipped when the platform plugin is
// missing).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdlib>

#include "claims/listing.hpp"
#include "claims/tests/fixture.hpp"
#include "claims/ui/common.hpp"
#include "platform/gui/qtkit.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace zq::claims {
namespace {

// Builds a batch of 40 invoices, prints its summary listing to a PDF through the Qt kit and
// searches the text that pdftotext extracts from it. CTL06801 supplies the body, CTL06800 the page
// headings and the closing lines, and printReport puts them together. The platform variable has to
// be set before the kit is created, and the session must hold the kit before anything is printed.
TEST(ListingPdf, TwoPagesReadBackByPdftotext) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqoffscreen.so";
    if (!QFileInfo::exists(plugin)) GTEST_SKIP() << "the Qt offscreen platform plugin is not installed";
    // Qt's application object goes on using argc and argv after construction, so they are static
    // and outlive the kit.
    static int argc = 1;
    static char name[] = "zq_claims_pdf_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<platform::gui::Kit> kit = platform::gui::makeQtKit(argc, argv);

    testing::DataDir d;
    d.carrier("I0000001", "ACME HEALTH");
    d.addRow("qdb200", {{"QDB20A", "PB0000000003"}, {"QDB20B", "P0000001"}, {"QDB20C", "B"}});
    d.addRow("qdb210", {{"QDB21A", "PB0000000003I0000001J"}, {"QDB21B", "A"}});
    // Invoices I000000010 to I000000049 at 10.00 each: 40 x 10.00 gives the 400.00 searched for
    // below, and at two lines per invoice the body overflows one page.
    for (int i = 10; i < 50; ++i) {
        const std::string inv = "I0000000" + std::to_string(i);
        d.invoice(inv, "P00000" + std::to_string(i), "P0000001", 'D', {{"0101", "10.00", "1"}}, "10.00");
        d.addRow("qdb220", {{"QDB22A", "I0000001PB0000000003" + inv + "J"}});
    }
    d.s().kit = kit.get();
    const std::vector<std::string> body = CTL06801(d.s(), d.processing(), "PB0000000003", "", 'B');
    const std::string pdf = (d.path() / "listing.pdf").string();
    ASSERT_TRUE(ui::detail::printReport(
        d.s(), {.title = " Batch Listing ", .pdfFile = pdf},
        [&](int page) { return CTL06800(d.s(), 1, "PB0000000003", 'B', "JOHN SMITH", page); }, body,
        CTL06800(d.s(), 2, "PB0000000003", 'B', "", 0)));
    d.s().kit = nullptr;

    const std::string pdftotext = platform::findProgram("pdftotext");
    ASSERT_FALSE(pdftotext.empty()) << "pdftotext (poppler-utils) is not installed";
    platform::runProgram(pdftotext, {"-layout", "listing.pdf", "listing.txt"}, d.path(), true);
    const std::string text = platform::readFile(d.path() / "listing.txt");
    EXPECT_NE(text.find("Batch Process Listing"), std::string::npos) << text;
    EXPECT_NE(text.find("I000000049"), std::string::npos) << text;
    EXPECT_NE(text.find("Continued."), std::string::npos);
    EXPECT_NE(text.find("INSURANCE BATCH TOTAL"), std::string::npos);
    EXPECT_NE(text.find("400.00"), std::string::npos);
    EXPECT_NE(text.find("End of Insurance Batch Process Listing"), std::string::npos);
    // pdftotext ends each page with a form feed, so two of them mean two pages.
    EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 2) << "at least two pages";
}

}  // namespace
}  // namespace zq::claims
