// Screen 278 on the scripted kit: the navigator's outcomes, the pages' areas
// and buttons, the arming of the areas by a click, and a walk through every
// page that leaves the data directory as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/gui/scripted.hpp"
#include "platform/session.hpp"
#include "review/tests/review_fixture.hpp"
#include "review/ui/review_screens.hpp"

namespace zq::review::ui {
namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;
using testing::ReviewClaim;

// The shown id is padded to 15 characters, so "I-1" is followed by twelve blanks before the
// status.
const std::string kTitle = "Claim # :I-1            Status : Released";

// The background a value is drawn on ({1, 2, 3}: no such value).
gui::Color background(const gui::Dialog& d, const char* id) {
    // Looks for the value control alone, by the id runPage gives it, such as "CTLD27813 9 L1". The
    // fallback colour equals none of the colours the tests compare with, so a wrong id fails the
    // check.
    const gui::Control* c = d.find(id, gui::Control::Kind::Say);
    return c && c->look().bg ? *c->look().bg : gui::Color{1, 2, 3};
}

// Builds the call from the fixture's context, without the person, whom CTLD27800 reads from the
// claim's row. Both provider callbacks fail the test when they are called; a test that expects one
// replaces it.
ReviewCall callOf(const ReviewClaim& k, char form = '1') {
    ReviewCall c;
    c.batch = k.c.batch;
    c.carrier = k.c.carrier;
    c.invoice = k.c.invoice;
    c.provider = k.c.provider;
    c.institution = "?";
    c.form = form;
    c.ihcfaini = k.c.ihcfaini;
    c.isysini = k.c.isysini;
    c.soloProvider = [](int) { ADD_FAILURE() << "no provider data expected"; };
    c.groupProviders = [](const std::string&) { ADD_FAILURE() << "no provider data expected"; };
    return c;
}

// Plays the script against the whole review and returns its code. The kit lives on this stack
// frame, so the session's pointer is set just for the call and cleared before returning.
// expectFinished reports steps of the script that were never reached, such as a page that did not
// open.
std::string run(ReviewClaim& k, const gui::Script& script, const ReviewCall& call,
                const std::string& code = "278309309") {
    gui::ScriptedKit kit(script);
    k.d.s().kit = &kit;
    const std::string next = CTLD27800(k.d.s(), code, call);
    kit.expectFinished();
    k.d.s().kit = nullptr;
    return next;
}

// Checks outcomeOf by itself, without a dialog. The results are a page code followed by two digits
// for an area, one letter for a frame button, or nothing for a page change. The solo flag matters
// for the provider areas and for the code of a page change.
TEST(ClaimReview, NavigatorOutcomesByPageAreaAndLetter) {
    struct Row {
        std::string result;
        bool solo;
        Outcome::Kind kind;
        std::string code, page;
    };
    // The claim screen's code carries the invoice behind its nine digits.
    const std::string claim = "139278278I000000001";
    const std::vector<Row> rows = {
        {"2781601", true, Outcome::Leave, "129278278", ""},
        {"2781606", true, Outcome::Leave, "129278278", ""},
        {"2780111", true, Outcome::Leave, "129278278", ""},
        {"2780214", true, Outcome::Leave, claim, ""},
        {"2780218", false, Outcome::Leave, claim, ""},
        {"2780327", true, Outcome::Leave, "129278278", ""},
        {"2780332", true, Outcome::Leave, "129278278", ""},
        {"2781835", true, Outcome::Leave, claim, ""},
        {"2781836", false, Outcome::SoloProvider, "", ""},
        {"2781837", true, Outcome::SoloProvider, "", ""},
        {"2781840", false, Outcome::Providers, "", ""},
        {"2780547", true, Outcome::Leave, claim, ""},
        {"2780548", false, Outcome::Providers, "", ""},
        {"2780548", true, Outcome::SoloProvider, "", ""},
        // An area of another page is no area here: the page is followed.
        {"2781611", true, Outcome::Go, "234278278", "27816"},
        {"27816A", true, Outcome::Leave, "140278278", ""},
        {"27801B", false, Outcome::Leave, "130278278", ""},
        {"27818C", true, Outcome::Leave, "129278278", ""},
        {"27805D", true, Outcome::Leave, claim, ""},
        {"27802", true, Outcome::Go, "234278278", "27802"},
        {"27818", true, Outcome::Go, "234278278", "27818"},     // names no page: the loop ends
        {"27805", false, Outcome::Go, "255278278", "27805"},
        {"000", true, Outcome::Go, "234278278", "000"},
        {"000", false, Outcome::Go, "255278278", "000"},
    };
    for (const Row& r : rows) {
        const Outcome o = outcomeOf(r.result, "I000000001", r.solo);
        EXPECT_EQ(o.kind, r.kind) << r.result;
        // The provider outcomes carry no code, and a page is set for Go alone, so the other fields
        // are left unchecked.
        if (r.kind == Outcome::Leave || r.kind == Outcome::Go) {
            EXPECT_EQ(o.code, r.code) << r.result;
        }
        if (r.kind == Outcome::Go) {
            EXPECT_EQ(o.page, r.page) << r.result;
        }
    }
    // The digit counts pages from 1, so '4' is the fourth page, "27803"; a character outside 1 to
    // 6 opens the first.
    EXPECT_EQ(firstPage('4'), "27803");
    EXPECT_EQ(firstPage('6'), "27805");
    EXPECT_EQ(firstPage('9'), "27816");
    EXPECT_EQ(firstPage(' '), "27816");
}

TEST(ClaimReview, TitleNamesTheClaimAndItsStatus) {
    ReviewClaim k;
    EXPECT_EQ(HEAD27800(k.d.s(), "I000000001"), kTitle);
    // No qdb110 row has this id, so the status stays "error" while the id is still shown, padded
    // to the same width.
    EXPECT_EQ(HEAD27800(k.d.s(), "I000000404"), "Claim # :I-404          Status : error");
}

// Every file of the data directory with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    // Keyed by the path relative to dir, so comparing two snapshots finds added and removed files
    // as well as changed bytes.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        // Binary mode keeps line ends and control bytes as they are on disk.
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[fs::relative(e.path(), dir).string()] = bytes.str();
    }
    return files;
}

// Every page, reached by its pictures and the Navigator, shows its values;
// nothing is written.
TEST(ClaimReview, WalkThroughEveryPageWritesNothing) {
    ReviewClaim k;
    // Taken after the fixture has written its rows, so a later difference comes from the review
    // itself.
    const auto before = snapshot(k.d.path());
    gui::Script s;
    // The path is 27816, 27801, 27802, 27803, 27804, 27805 and back to 27816 by the Navigator. A
    // click on the page comes before each picture button, because those stay disabled until the
    // page is clicked. Exit needs no click.
    s.expectDialog(kTitle)
        .expectValue("CTLD27806 1", "PUBLIC, JOHN Q.")
        .expectValue("CTLD27807 5", "X")
        .expectValue("CTLD27809 3", "X")
        .click()
        .press("Area 17")
        .expectDialog(kTitle)
        .expectValue("CTLD27810 2", "PUBLIC, MARY")
        .expectValue("CTLD27810 9", "GRP-77")
        .click()
        .press("Area 20")
        .expectDialog(kTitle)
        .expectValue("CTLD27811 1", "Signature on file")
        .expectValue("CTLD27811 12", "250.00")
        .click()
        .press("Area 31")
        .expectDialog(kTitle)
        .expectValue("CTLD27815 19", "AUTH-4242")
        .click()
        .press("Area 35")
        .expectDialog(kTitle)
        .expectValue("CTLD27813 9 L1", "99213")
        .expectValue("CTLD27813 9 L2", "85025")
        .expectValue("CTLD27813 9 L3", "")
        .expectValue("CTLD27814 10", "WEST SIDE CLINIC")
        .click()
        .press("Area 52")
        .expectDialog(kTitle)
        .expectValue("CTLD27812 1", "   150")
        .expectValue("CTLD27812 3", "   40")
        .expectValue("CTLD27813 14 L1", "  250")
        .inspect("page 6: the left part of the lines on grey", [](gui::Dialog& d) {
            // This page greys the items already shown on the page before it and leaves the
            // charges, units and item 21 white, the reverse of the service-line page.
            auto bg = [&](const char* id) { return background(d, id); };
            EXPECT_EQ(bg("CTLD27813 9 L1"), gui::colors::lightGrey);
            EXPECT_EQ(bg("CTLD27813 14 L1"), gui::colors::white);
            EXPECT_EQ(bg("CTLD27813 21 L1"), gui::colors::white);
            EXPECT_EQ(bg("CTLD27812 11"), gui::colors::white);
        })
        .click()
        .press("Navigator")
        .expectDialog("Navigator")
        .click()
        .press("Page 1")
        .expectDialog(kTitle)
        .expectValue("CTLD27806 1", "PUBLIC, JOHN Q.")
        .press("Exit");
    // Exit answers "000", which ends the loop with the solo code, since the institution is "?".
    EXPECT_EQ(run(k, s, callOf(k)), "234278278");
    EXPECT_EQ(snapshot(k.d.path()), before);
}

// The kit's clock moves by advance(), so the limit is checked to the millisecond: still enabled
// after 999, disabled after 1000. In the second part 1200 milliseconds pass from the first of its
// clicks but 600 from the last, so the area is still enabled only because a click restarts the
// timer.
TEST(ClaimReview, AreasAreArmedForOneSecondByAClickOnThePage) {
    ReviewClaim k;
    gui::Script s;
    s.expectDialog(kTitle)
        .expectButton("Area 14", true, false)
        .expectButton("Navigator", true, false)
        .click()
        .expectButton("Area 14", true, true)
        .advance(999)
        .expectButton("Area 14", true, true)
        .advance(1)
        .expectButton("Area 14", true, false)
        .expectButton("Navigator", true, false)
        // A second click arms them again for a full second.
        .click()
        .advance(600)
        .click()
        .advance(600)
        .expectButton("Area 11", true, true)
        .press("Area 11");
    // Picture 11 carries the result "2781601", which the area table sends to the code 129278278.
    EXPECT_EQ(run(k, s, callOf(k)), "129278278");
}

// Each case runs the review from the page its form digit opens and checks the code it returns. The
// institution decides between 234278278 and 255278278 when the review is left by Exit.
TEST(ClaimReview, PageButtonsAndAreasLeaveTheReview) {
    struct Case {
        char form;
        std::string institution;
        std::vector<std::string> presses;   // after a click on the page
        std::string want;
    };
    const std::string claim = "139278278I000000001";
    const std::vector<Case> cases = {
        {'3', "?", {"Area 24"}, claim},                 // box 14 -> the claim screen
        {'5', "?", {"Area 45"}, claim},                 // box 24
        {'6', "?", {"Area 57"}, claim},
        {'4', "?", {"Coverage"}, "140278278"},
        {'5', "?", {"Guarantor"}, "130278278"},
        {'2', "?", {"Demographics"}, "129278278"},
        {'6', "?", {"Claim Detail"}, claim},
        {'1', "G0000001", {"Exit"}, "255278278"},
        {'9', "?", {"Area 18", "Exit"}, "234278278"},   // form digit 9: page 1, then page 4
    };
    for (const Case& c : cases) {
        ReviewClaim k;
        gui::Script s;
        // One dialog is expected per press, so a case with two presses also proves that the first
        // one opened another page.
        for (const std::string& p : c.presses) s.expectDialog(kTitle).click().press(p);
        ReviewCall call = callOf(k, c.form);
        call.institution = c.institution;
        EXPECT_EQ(run(k, s, call), c.want) << c.form << " " << c.presses.front();
    }
}

// Walks to the provider area on the last-but-one page, once without and once with an institution,
// and checks which callback runs and what it is given.
TEST(ClaimReview, ProviderAreasOpenTheProviderDataAndEnd) {
    for (const std::string institution : {"?", "G0000001"}) {
        ReviewClaim k;
        int solo = 0;
        std::string group;
        // The callbacks that fail the test are replaced by ones that record their argument.
        ReviewCall call = callOf(k, '1');
        call.institution = institution;
        call.soloProvider = [&](int mode) { solo = mode; };
        call.groupProviders = [&](const std::string& i) { group = i; };
        gui::Script s;
        s.expectDialog(kTitle).click().press("Area 14")            // page 3
            .expectDialog(kTitle).click().press("Area 29")         // page 5
            .expectDialog(kTitle).click().press("Area 50");        // box 32: provider data
        // The code of the last page change stands.
        EXPECT_EQ(run(k, s, call), institution == "?" ? "234278278" : "255278278") << institution;
        // 1 is the mode CTLD27800 passes; 0 means the solo callback never ran. In the same way an
        // empty group means the other callback was not used.
        EXPECT_EQ(solo, institution == "?" ? 1 : 0);
        EXPECT_EQ(group, institution == "?" ? "" : "G0000001");
    }
}

// A closed Navigator hands back the "000" it was given, and the page passes that on as its own
// result. The review ends as with Exit instead of returning to the page.
TEST(ClaimReview, NavigatorClosedWithoutAChoiceEndsTheReview) {
    ReviewClaim k;
    gui::Script s;
    s.expectDialog(kTitle).click().press("Navigator").expectDialog("Navigator").expectButton("Page 4", true, false)
        .close();
    EXPECT_EQ(run(k, s, callOf(k)), "234278278");
}

// "I0001" and the empty id fail the length check; I000000404 has ten characters but no qdb120 row.
TEST(ClaimReview, BadIdsShowNoPage) {
    ReviewClaim k;
    for (const std::string invoice : {"I0001", "", "I000000404"}) {
        ReviewCall call = callOf(k);
        call.invoice = invoice;
        // The script is empty, as no dialog may open. The code returned is built from the one
        // passed in: from "278309309I0001" come characters 4 to 6, then "278", then characters 7
        // to 9, giving "309278309".
        EXPECT_EQ(run(k, gui::Script(), call, "278309309I0001"), "309278309") << invoice;
    }
}

// Opens the service-line page twice, with the six-part dates and then with the four-digit years,
// on a second line whose from date has been emptied.
TEST(ClaimReview, ServiceLinesByDateForm) {
    ReviewClaim k;
    k.d.setField("qdb140", "I0000000010202", "QDB14C", "");
    gui::Script six;
    six.expectDialog(kTitle)
        .expectValue("CTLD27813 1 L1", "01")
        .expectValue("CTLD27813 3 L1", "26")
        .expectValue("CTLD27813 6 L1", "26")
        .expectValue("CTLD27813 1 L3", "")
        .expectValue("CTLD27813 14 L2", "   30")
        .inspect("charges and units on grey, the rest on white", [](gui::Dialog& d) {
            auto bg = [&](const char* id) { return background(d, id); };
            for (const char* id : {"CTLD27813 14 L1", "CTLD27813 16 L1", "CTLD27813 18 L6"})
                EXPECT_EQ(bg(id), gui::colors::lightGrey) << id;
            for (const char* id : {"CTLD27813 9 L1", "CTLD27813 13 L1", "CTLD27814 7"})
                EXPECT_EQ(bg(id), gui::colors::white) << id;
        })
        .press("Exit");
    EXPECT_EQ(run(k, six, callOf(k, '5')), "234278278");
    // Four-digit dates: a line without a from date shows no dates at all.
    ReviewCall call = callOf(k, '5');
    // Index 12 exists only in a string of 13 letters; the maximum keeps a longer string from being
    // cut.
    call.ihcfaini.resize(std::max<size_t>(call.ihcfaini.size(), 13), 'A');
    call.ihcfaini[12] = 'B';
    // Gives the line a to date without a from date, so the blank item 20 below shows that the page
    // held it back and not that there was nothing to show.
    k.d.setField("qdb140", "I0000000010202", "QDB14D", "20260107");
    gui::Script four;
    four.expectDialog(kTitle)
        .expectValue("CTLD27813 19 L1", "01052026")
        .expectValue("CTLD27813 20 L1", "01062026")
        .expectValue("CTLD27813 19 L2", "")
        .expectValue("CTLD27813 20 L2", "")
        .press("Exit");
    EXPECT_EQ(run(k, four, call), "234278278");
}

}  // namespace
}  // namespace zq::review::ui
