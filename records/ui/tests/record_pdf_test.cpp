// One medical record entry printed through the Qt backend into a PDF file
// and read back with pdftotext (offscreen; skipped without the plugin).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <cstdlib>

#include "database/filecheck.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/qtkit.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "records/entries.hpp"
#include "records/ui/screens.hpp"

namespace zq::records::ui {
namespace {

// Prints one long record entry, the patient listing and the rounds report through the Qt kit into
// three PDF files in the test's data directory, then searches the text that pdftotext extracts
// from them. The kit is built first and lent to the session for the printing calls. One
// RecordsContext serves the three prints, so its pdfFile has to change before the next call or the
// earlier file would be the target again.
TEST(RecordPdf, EntryReadBackByPdftotext) {
    // Qt picks its platform plugin when the application object is built, so this has to come
    // before makeQtKit.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqoffscreen.so";
    // Qt aborts the whole process when it cannot load a platform plugin, so the file is looked for
    // before the kit is made.
    if (!QFileInfo::exists(plugin)) GTEST_SKIP() << "the Qt offscreen platform plugin is not installed";
    // Qt requires argc and argv to stay valid as long as the application object lives, hence the
    // static storage.
    static int argc = 1;
    static char name[] = "zq_records_pdf_tests";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<platform::gui::Kit> kit = platform::gui::makeQtKit(argc, argv);

    database::testing::DataDir d;
    ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
    database::testing::putRow(d.s(), "qdb040", std::vector<std::pair<std::string, std::string>>{
                                                   {"QDB04A", "P0000001"}, {"QDB04B", "ANNA"}, {"QDB04D", "SMITH"}});
    RecordsContext c;
    c.folder = (d.dir.path() / "mr").string();
    c.pdfFile = (d.dir.path() / "entry.pdf").string();
    const std::string id = addEntry(d.s(), "P0000001", "A", "DR000001", platform::Date::fromYMD(2026, 1, 2), "10:00:00");
    Entry e = *findEntry(d.s(), id);
    e.subject = "Annual visit";
    std::string text;
    // Seventy lines, numbered 0 to 69, overflow one page; the checks below look for the first, the
    // last and the continuation notice.
    for (int i = 0; i < 70; ++i) text += "Observation line " + std::to_string(i) + "\r\n";
    ASSERT_EQ(saveEntry(d.s(), c.folder, e, text), Write::Done);
    d.s().kit = kit.get();
    ASSERT_TRUE(CTLD23601(d.s(), *findEntry(d.s(), id), c));
    ListingRange r;
    // A one-day range on the entry's own date, so that the single entry falls inside it.
    r.startDate = r.endDate = platform::Date::fromYMD(2026, 1, 2);
    c.pdfFile = (d.dir.path() / "listing.pdf").string();
    ASSERT_TRUE(printPages(d.s(), "Patient Medical Record Listing",
                           listingPages(d.s(), c.folder, "P0000001", "DR000001", r, r.startDate, "12:00:00"), c));
    c.pdfFile = (d.dir.path() / "rounds.pdf").string();
    ASSERT_TRUE(printPages(d.s(), "Rounds Report.", roundsPages(d.s(), c.folder, "DR000001", r, r.startDate, "12:00:00"), c));
    d.s().kit = nullptr;

    const std::string pdftotext = platform::findProgram("pdftotext");
    // Unlike the missing plugin, a missing pdftotext fails the test instead of skipping it.
    ASSERT_FALSE(pdftotext.empty()) << "pdftotext (poppler-utils) is not installed";
    platform::runProgram(pdftotext, {"-layout", "entry.pdf", "entry.txt"}, d.dir.path(), true);
    const std::string out = platform::readFile(d.dir.path() / "entry.txt");
    for (const char* want : {"Medical Record Entry", "Patient Name :ANNA SMITH", "Subject : Annual visit",
                             "Entry # : R0000001", "Observation line 0", "Continued on next page.",
                             "Observation line 69", "End of record entry."})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    // pdftotext ends a page with a form feed, so two of them mean at least two printed pages.
    EXPECT_GE(std::count(out.begin(), out.end(), '\f'), 2);

    // No provider row was stored, which is why the listing prints "Provider Not On File". The
    // explicit std::pair in the first element fixes the type that the second, plainly braced one
    // converts to.
    for (auto [file, wants] : {std::pair{"listing", std::vector<std::string>{"Patient Medical Record Listing",
                                                                              "Provider :Provider Not On File",
                                                                              "Record ID:R0000001", "Observation line 69",
                                                                              "End of Patient Medical Listing"}},
                               {"rounds", {"Provider Rounds Report", "Patient Name:SMITH, ANNA", "Observation line 69",
                                           "End of Provider Rounds Report."}}}) {
        platform::runProgram(pdftotext, {"-layout", std::string(file) + ".pdf", std::string(file) + ".txt"}, d.dir.path(), true);
        const std::string got = platform::readFile(d.dir.path() / (std::string(file) + ".txt"));
        for (const std::string& want : wants) EXPECT_NE(got.find(want), std::string::npos) << want << "\n" << got;
    }
}

}  // namespace
}  // namespace zq::records::ui
