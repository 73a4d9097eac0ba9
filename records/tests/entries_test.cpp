// Medical record entries: ids, texts, saves under the record lock, the
// encounter link, results and the printed entry.
#include <gtest/gtest.h>

#include "database/filecheck.hpp"
#include "database/openers.hpp"
#include "database/tests/fixture.hpp"
#include "platform/paths.hpp"
#include "records/entries.hpp"
#include "records/reference.hpp"

namespace zq::records {
namespace {

using database::testing::DataDir;
using database::testing::putRow;
using platform::Date;

// Each test gets a new fixture, so the data directory starts empty and ids count from 1 in every
// test. The one patient row carries a middle initial and an alternate id because the rounds report
// prints both.
struct Records : ::testing::Test {
    DataDir d;
    std::string folder;
    void SetUp() override {
        // A failed ASSERT here is fatal, and googletest then skips the test body, so no test runs
        // against a half-made directory.
        ASSERT_TRUE(database::createDataDirectory(d.s(), d.dir.path(), "ZQK4M510", ""));
        folder = (d.dir.path() / "mr").string();
        putRow(d.s(), "qdb040", std::vector<std::pair<std::string, std::string>>{
                                    {"QDB04A", "P0000001"}, {"QDB04B", "ANNA"}, {"QDB04C", "M"}, {"QDB04D", "SMITH"},
                                    {"QDB04Q", "ALT1"}});
    }
};

// Adds one entry of each type, edits them, then reads them back twice: through the module's own
// functions and through the Python dbf library.
TEST_F(Records, EntriesOfEveryTypeAddEditReopenAndReadBackWithPythonDbf) {
    const Date day = Date::fromYMD(2026, 3, 4);
    std::vector<std::string> ids;
    // The number runs on across types instead of starting again for each one: types A to E get
    // R0000001 to R0000005.
    for (const char* type : {"A", "B", "C", "D", "E"}) ids.push_back(addEntry(d.s(), "P0000001", type, "DR000001", day, "09:10:11"));
    EXPECT_EQ(ids.front(), "R0000001");
    EXPECT_EQ(ids.back(), "R0000005");
    for (size_t i = 0; i < ids.size(); ++i) {
        auto e = findEntry(d.s(), ids[i]);
        ASSERT_TRUE(e);
        // The index goes into both subject and time so that a value saved on the wrong row shows
        // up. R0000003 has index 2, so it must come back as type C with "Visit 2".
        e->subject = "Visit " + std::to_string(i);
        e->time = "10:00:0" + std::to_string(i);
        ASSERT_EQ(saveEntry(d.s(), folder, *e, "Line one\r\nLine two\r\n"), Write::Done);
    }
    auto back = findEntry(d.s(), "R0000003");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type, "C");
    EXPECT_EQ(back->subject, "Visit 2");
    EXPECT_EQ(readText(d.s(), folder, "R0000003"), "Line one\r\nLine two\r\n");
    EXPECT_EQ(readText(d.s(), folder, "R0000009"), "");   // no file: empty text
    EXPECT_EQ(patientEntries(d.s(), "P0000001").size(), 5u);

    // The second reader checks the file format itself, independently of the code that wrote it.
    // strip() is needed because character fields come back padded to their full width.
    EXPECT_EQ(database::testing::python("import dbf\n"
                                        "t = dbf.Table('" + d.file("qdb450.dbf").string() + "')\n"
                                        "t.open()\n"
                                        "for r in t: print(r.qdb45a, r.qdb45c, r.qdb45d, r.qdb45e, r.qdb45f.strip())\n"
                                        "t.close()\n"),
              "R0000001 A 2026-03-04 10:00:00 Visit 0\n"
              "R0000002 B 2026-03-04 10:00:01 Visit 1\n"
              "R0000003 C 2026-03-04 10:00:02 Visit 2\n"
              "R0000004 D 2026-03-04 10:00:03 Visit 3\n"
              "R0000005 E 2026-03-04 10:00:04 Visit 4\n");
}

// The two messages tell the cases apart: "R00001" has six characters and fails on length, while
// "R0000077" is well formed but has no row. The caller's own text ends the message.
TEST_F(Records, BadIdsAreReportedAndWriteNothing) {
    EXPECT_EQ(checkEntryId(d.s(), "R00001", "X"), "Error Code: CTLDW236 MRSID=LEN : X");
    EXPECT_EQ(checkEntryId(d.s(), "R0000077", "X"), "Error Code: CTLDW236 MRSID=EOF : X");
    Entry ghost{"R0000077", "P0000001", "A", Date::today(), "10:00:00", "S", "", ""};
    EXPECT_EQ(saveEntry(d.s(), folder, ghost, "text"), Write::NotFound);
    // The text file must not appear either, so a save has to find the row before it touches the
    // folder.
    EXPECT_FALSE(platform::isFile(std::filesystem::path(folder) / "R0000077.txt"));
    Entry sneaky = ghost;
    // The id becomes part of a file name, so one that would climb out of the folder has to be
    // refused. writeText is called directly to test the name check itself, apart from the row
    // lookup that saveEntry makes.
    sneaky.id = "../evil";
    EXPECT_EQ(writeText(d.s(), folder, sneaky.id, "x"), Write::BadName);
}

// A save covers a table row and a text file. When the row is locked elsewhere both must keep their
// old state, or the subject and the text would no longer belong together.
TEST_F(Records, ARefusedRecordLockWritesNeitherFieldsNorText) {
    const std::string id = addEntry(d.s(), "P0000001", "A", "DR000001", Date::today(), "08:00:00");
    auto e = findEntry(d.s(), id);
    ASSERT_TRUE(e);
    ASSERT_EQ(saveEntry(d.s(), folder, *e, "old"), Write::Done);
    // Another user holds the row.
    platform::WorkAreas other(d.s());
    // A second set of work areas on the same session opens the table again and plays the other
    // user; its lock must conflict with the one saveEntry asks for.
    other.select(1);
    ASSERT_TRUE(database::QDBF4501(other));
    // The seek has to come before rlock, because the lock is taken on the current row.
    ASSERT_TRUE(other.current().seek(id));
    ASSERT_TRUE(other.current().rlock());
    e->subject = "changed";
    EXPECT_EQ(saveEntry(d.s(), folder, *e, "new"), Write::Locked);
    other.current().unlock();
    // Reads the row afresh, since the local copy still holds "changed". The subject is empty
    // because the first save stored the entry without one.
    EXPECT_EQ(findEntry(d.s(), id)->subject, "");
    EXPECT_EQ(readText(d.s(), folder, id), "old");
}

// Follows one entry through the life of its claim: a first encounter makes an invoice, a repeat
// reuses it, a cancelled invoice no longer counts, a locked entry makes none, and the next free
// attempt makes a second one.
TEST_F(Records, EncounterCreatesOneInvoiceAndANewOneAfterCancellation) {
    const std::string id = addEntry(d.s(), "P0000001", "A", "DR000001", Date::today(), "08:00:00");
    auto e = findEntry(d.s(), id);
    const Date billing = Date::fromYMD(2026, 5, 6);
    const std::string first = encounter(d.s(), folder, *e, "seen", billing);
    EXPECT_EQ(first, "I000000001");
    // Read again from the table, to prove that the link was stored on the row and not just
    // returned.
    e = findEntry(d.s(), id);
    EXPECT_EQ(e->link, first);
    EXPECT_TRUE(liveLink(d.s(), first));
    EXPECT_EQ(encounter(d.s(), folder, *e, "seen again", billing), first);   // live link: no second claim
    EXPECT_EQ(readText(d.s(), folder, id), "seen again");
    // Exactly one printed row proves that the repeated encounter added no claim. The date is the
    // billing date passed in, not the entry's own date, which is today.
    EXPECT_EQ(database::testing::python("import dbf\n"
                                        "t = dbf.Table('" + d.file("qdb120.dbf").string() + "')\n"
                                        "t.open()\n"
                                        "for r in t: print(r.qdb12a, r.qdb12c, r.qdb12d, r.qdb12f, r.qdb12g)\n"
                                        "t.close()\n"),
              "I000000001 P0000001A DR000001 0.0 2026-05-06\n");

    // Cancel the claim: the link is dead, "Save" does not write it back and
    // "Encounter" makes a new claim.
    {
        platform::WorkAreas a(d.s());
        a.select(1);
        ASSERT_TRUE(database::QDBF1101(a));
        ASSERT_TRUE(a.current().seek(first));
        ASSERT_TRUE(a.current().rlock());
        // Putting "L" in the invoice's status field is what makes the link dead. The entry still
        // holds the old invoice id, so liveLink has to judge by the invoice row and not by whether
        // a link is present.
        a.current().put("QDB11B", "L");
        a.current().commit();
        a.current().unlock();
    }
    EXPECT_FALSE(liveLink(d.s(), first));
    {
        // The entry held by another user: no claim is made.
        platform::WorkAreas other(d.s());
        // With the entry row held, the new invoice id could not be written to it, so encounter
        // must give up before making a claim. The next claim below gets I000000002, which shows
        // that the refused call used up no number.
        other.select(1);
        ASSERT_TRUE(database::QDBF4501(other));
        ASSERT_TRUE(other.current().seek(id));
        ASSERT_TRUE(other.current().rlock());
        EXPECT_EQ(encounter(d.s(), folder, *e, "blocked", billing), "");
        other.current().unlock();
    }
    // The refusal must leave the text alone as well: "blocked" was not written.
    EXPECT_EQ(readText(d.s(), folder, id), "seen again");
    const std::string second = encounter(d.s(), folder, *e, "new visit", billing);
    EXPECT_EQ(second, "I000000002");
    EXPECT_EQ(findEntry(d.s(), id)->link, second);
}

// A result row is put together through two lookups: the result names a test, and the test's QDB62C
// holds the id of a unit component whose name is printed. Unit and test must therefore exist
// before the result is added.
TEST_F(Records, TestResultsShowNameExactValueAndUnit) {
    const std::string unit = addSentinel(d.s(), "qdb600", "TC");
    // The empty third member is the unused number of a character field; numeric fields use it in
    // place of the text.
    ASSERT_EQ(saveFields(d.s(), "qdb600", unit, {{"QDB60B", "mg/dL", {}}}), Saved::Done);
    const std::string test = addNumbered(d.s(), "qdb620", "DT");
    ASSERT_EQ(saveFields(d.s(), "qdb620", test, {{"QDB62B", "GLUCOSE", {}}, {"QDB62C", unit, {}}}), Saved::Done);
    const std::string id = addEntry(d.s(), "P0000001", "B", "DR000001", Date::today(), "08:00:00");
    // An unknown test id is refused and leaves no row behind, which the count of one result below
    // confirms.
    EXPECT_FALSE(addResult(d.s(), id, "DT000099", Date::today(), "08:00:00"));
    ASSERT_TRUE(addResult(d.s(), id, test, Date::today(), "08:00:01"));
    auto r = results(d.s(), id);
    ASSERT_EQ(r.size(), 1u);
    // The columns are fixed: the name fills 32 characters (7 letters and 25 blanks), the value the
    // next 22 (one digit and 21 blanks), and the unit starts at offset 54.
    EXPECT_EQ(resultRow(r[0]), std::string("GLUCOSE") + std::string(25, ' ') + "0" + std::string(21, ' ') + "mg/dL");
    // The integer 123456789012 with nine decimals is 123.456789012. Its 13 characters must be
    // printed exactly, which rounding through a floating type would put at risk.
    r[0].value = platform::Decimal(123456789012, 9);
    EXPECT_EQ(resultRow(r[0]).substr(32, 13), "123.456789012");
    // Without its test there is no name or unit to show, so an error with the test id takes the
    // place of the whole row.
    r[0].testFound = false;
    EXPECT_EQ(resultRow(r[0]), "Error " + test);
}

// Lines wrap at 72 characters, so 150 become 72, 72 and 6. With the short lines before and after
// them that makes five, and the CR LF pairs belong to none of them.
TEST(RecordText, WrapAndRange) {
    const std::string longLine(150, 'x');
    const auto lines = wrapText("ab\r\n" + longLine + "\r\nend");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "ab");
    // The three pieces must add up to 150, so wrapping neither drops nor repeats a character at a
    // break.
    EXPECT_EQ(lines[1].size() + lines[2].size() + lines[3].size(), 150u);
    EXPECT_EQ(lines[3], std::string(6, 'x'));
    EXPECT_EQ(lines[4], "end");

    const Date day = Date::fromYMD(2026, 1, 2);
    Entry at{"R0000001", "P", "A", day, "10:00:00", "", "", ""};
    Entry before = at;
    before.time = "09:59:59";
    // Date and time are compared as one moment. The range ends at 00:00:00 of the next day, a
    // smaller clock time than 10:00:00, so a separate test of the times would wrongly reject this
    // entry. The start itself is included.
    EXPECT_TRUE(inRange(at, day, "10:00:00", day + 1, "00:00:00"));
    EXPECT_FALSE(inRange(before, day, "10:00:00", day + 1, "00:00:00"));
    // On the end date the time still counts: 10:00:00 lies after an end of 09:59:59.
    EXPECT_FALSE(inRange(at, day - 5, "00:00:00", day, "09:59:59"));
    // Filter letters are not type letters: filter "B" lets this type A entry through, and "C" does
    // not.
    EXPECT_TRUE(passesFilter(at, "B"));
    EXPECT_FALSE(passesFilter(at, "C"));
}

// The 60 short lines and the long one, which wraps into two, give 62 body lines. That is more than
// one page holds, so the page break, both footers and the wrapping are tested together.
TEST(RecordPrint, LongTextGoesOnPageAfterPageWithoutLosingACharacter) {
    Entry e{"R0000001", "P0000001", "A", Date::fromYMD(2026, 1, 2), "10:00:00", "Checkup", "", ""};
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += std::string(100, 'y');
    const auto pages = entryPages(e, {"Progress Note", "ANNA M SMITH", "P0000001", "ALT1"}, text, Date::fromYMD(2026, 2, 3));
    ASSERT_EQ(pages.size(), 2u);
    const auto p1 = pageText(pages[0]);
    EXPECT_EQ(p1[0], "Medical Record Entry" + std::string(40, ' ') + "      Page :  1");
    EXPECT_NE(p1[5].find("Subject : Checkup"), std::string::npos);
    EXPECT_EQ(p1.back(), std::string(30, ' ') + "Continued on next page.");
    const auto p2 = pageText(pages[1]);
    EXPECT_EQ(p2.back(), std::string(30, ' ') + "End of record entry.");
    // Gathers the body text of both pages. The bounds on halfRow leave out headings and footers,
    // and the "|" after each line shows where it was cut, so the 100 letters must appear as
    // separate lines of 72 and 28.
    std::string all;
    for (const auto& p : pages)
        for (const auto& l : p)
            if (l.halfRow >= 10 && l.halfRow < 120) all += l.text + "|";
    EXPECT_NE(all.find(std::string(72, 'y') + "|" + std::string(28, 'y') + "|"), std::string::npos);
    EXPECT_NE(all.find("line 59|"), std::string::npos);
}

}  // namespace
}  // namespace zq::records

namespace zq::records {
namespace {

// Both reports run over the same four entries: one a second before the range, one exactly at its
// start, one of type B, and one whose patient is not on file.
TEST_F(Records, ListingKeepsTheRangeAndRoundsNameThePatients) {
    const Date day = Date::fromYMD(2026, 4, 1);
    const std::string early = addEntry(d.s(), "P0000001", "A", "DR000001", day, "09:59:59");
    const std::string atStart = addEntry(d.s(), "P0000001", "A", "DR000001", day, "10:00:00");
    const std::string vitals = addEntry(d.s(), "P0000001", "B", "DR000001", day, "11:00:00");
    // No patient row P0000404 exists. The entry is accepted all the same, and the rounds report
    // has to cope with it later.
    const std::string ghost = addEntry(d.s(), "P0000404", "A", "DR000001", day, "12:00:00");
    for (const std::string& id : {early, atStart, vitals, ghost}) {
        auto e = findEntry(d.s(), id);
        e->subject = "S" + id;
        // The 80 letters are longer than a printed line, so the listing must break them into 72
        // and 8.
        ASSERT_EQ(saveEntry(d.s(), folder, *e, "text of " + id + "\r\n" + std::string(80, 'q')), Write::Done);
    }
    // The filter keeps its default for the first listing, which lets both type A and type B
    // entries through.
    ListingRange r;
    r.startDate = day;
    r.startTime = "10:00:00";
    r.endDate = day;
    r.endTime = "23:59:59";
    // Puts a line feed after each printed line, so a search for "\n...\n" matches only a whole
    // line and not a part of a longer one.
    auto join = [](const std::vector<PrintedPage>& pages) {
        std::string all;
        for (const auto& p : pages)
            for (const auto& l : pageText(p)) all += l + "\n";
        return all;
    };
    const std::string listing = join(listingPages(d.s(), folder, "P0000001", "DR000001", r, day, "12:00:00"));
    EXPECT_EQ(listing.find("Record ID:" + early), std::string::npos) << listing;
    EXPECT_NE(listing.find("Record ID:" + atStart), std::string::npos);
    EXPECT_NE(listing.find("Record ID:" + vitals), std::string::npos);
    // The fixture has no provider row, yet the listing is still made, with this text in place of
    // the name.
    EXPECT_NE(listing.find("Provider :Provider Not On File"), std::string::npos);
    EXPECT_NE(listing.find("\n" + std::string(72, 'q') + "\n" + std::string(8, 'q') + "\n"), std::string::npos);
    EXPECT_NE(listing.find("End of Patient Medical Listing"), std::string::npos);

    r.filter = "C";   // vitals: diagnostic records only
    const std::string rounds = join(roundsPages(d.s(), folder, "DR000001", r, day, "12:00:00"));
    EXPECT_EQ(rounds.find("Record ID:" + atStart), std::string::npos) << rounds;
    EXPECT_NE(rounds.find("Patient ID:P0000001  Alt ID:ALT1  Patient Name:SMITH, ANNA M."), std::string::npos) << rounds;
    r.filter = "A";
    const std::string all = join(roundsPages(d.s(), folder, "DR000001", r, day, "12:00:00"));
    // A missing patient gives an error line in place of the heading, and the report still runs on
    // to its last line.
    EXPECT_NE(all.find("Error Patient ID:P0000404"), std::string::npos);
    EXPECT_NE(all.find("End of Provider Rounds Report."), std::string::npos);
    // A provider without entries still gets a report that says so, rather than an empty list of
    // pages.
    EXPECT_NE(join(roundsPages(d.s(), folder, "DR000009", r, day, "12:00:00")).find("No Records fit selection criteria."),
              std::string::npos);
}

}  // namespace
}  // namespace zq::records
