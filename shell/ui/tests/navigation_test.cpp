// The screen-flow loops over stub controllers: each case says what the
// stubs answer and which screens the loop must call with which codes and
// ids, and what it must show.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "shell/ui/navigation.hpp"
#include "shell/ui/tests/admin_fixture.hpp"

namespace zq::shell {
namespace {

using shtest::AdminFixture;
namespace gui = platform::gui;

// Stub controllers: each registered screen answers from its queue and
// notes "screen code" (and, where a case asks, an id) for every call.
struct Stubs {
    // Answers by screen number, used from the front. A number with an empty queue is still
    // registered and notes its calls; a number that is absent stays unknown to the Admin, which is
    // how the cases play a screen that is not available.
    std::map<std::string, std::deque<std::string>> replies;
    std::vector<std::string> trace;
    std::function<std::string(const ScreenCall&)> note;   // extra detail per call

    // The registered functions keep a pointer to this object and look their queue up at call time,
    // so the Stubs must outlive the loop and must not be moved or copied after this call.
    void registerIn(Admin& a) {
        for (auto& [number, queue] : replies) {
            const std::string n = number;
            a.screens.add(n, [this, n](ScreenCall& c) {
                std::string line = n + " " + c.code;
                if (note) line += note(c);
                trace.push_back(line);
                auto& q = replies[n];
                // With its answers used up, a screen returns a code that begins with 000, the code
                // that ends a loop: 104 gives 000104000. A loop that calls too often thus stops
                // and fails on the trace instead of running on.
                if (q.empty()) return std::string("000") + n + "000";
                std::string r = q.front();
                q.pop_front();
                return r;
            });
        }
    }
};

// One run of a loop as data: what the screens answer, which calls must follow and which messages
// must appear. The last two fields have defaults, so a case that needs no extra detail and no
// special setting can leave them out.
struct LoopCase {
    const char* name;
    std::function<void(Admin&)> loop;
    std::map<std::string, std::deque<std::string>> replies;
    std::vector<std::string> expected;
    std::vector<std::string> boxes;                   // texts of the boxes shown, in order
    std::function<std::string(const ScreenCall&)> note = {};
    std::function<void(Admin&)> setup = {};
};

// Codes are nine digits with the ids run on behind them and no separator, so the widths matter: a
// batch id has 12 characters, an invoice id 10, and a carrier or person id 8. Shortening one of
// these constants would shift whatever follows it.
const std::string kBatch = "PB0000000007";
const std::string kInvoice = "I000000042";

class Loops : public ::testing::Test {
protected:
    void SetUp() override {
        f.tables({"qdb040", "qdb120", "qdb260", "qdb500", "qdb020"});
        f.row("qdb040", {{"QDB04A", "P0000001"}, {"QDB04D", "Doe"}});
        f.row("qdb040", {{"QDB04A", "P0000002"}});   // no last name yet
        // Ties the invoice to person P0000001. The cases in which a screen answers with the
        // invoice alone rely on this row to find the person.
        f.row("qdb120", {{"QDB12A", kInvoice}, {"QDB12C", "P0000001C"}, {"QDB12D", "P0000001"}});
    }
    // Plays one case and checks both sides of it: the calls the stubs noted, and that the script's
    // messages were used up.
    void run(const LoopCase& c) {
        SCOPED_TRACE(c.name);
        Stubs stubs;
        stubs.replies = c.replies;
        stubs.note = c.note;
        Admin& a = f.a();
        // The cases of one test share the fixture, so screens, institution and settings go back to
        // their starting state here. The case's own setup comes after this, or it would be
        // overwritten.
        a.screens = ScreenTable{};
        a.institutionId = "?";
        a.settings = SettingsStrings::defaults();
        if (c.setup) c.setup(a);
        stubs.registerIn(a);
        gui::Script script;
        for (const auto& b : c.boxes) script.expectMessage(b);
        f.play(script);
        c.loop(a);
        EXPECT_EQ(stubs.trace, c.expected);
        f.kit.expectFinished();
    }
    AdminFixture f;
};

TEST_F(Loops, BatchLoopsFollowTheCodesAndKeepTheIds) {
    // Shows the ids as carrier|batch|invoice|person. An id not yet known is empty, except the
    // person, which starts as "?".
    auto batchNote = [](const ScreenCall& c) { return " [" + c.ids.carrier + "|" + c.ids.batch + "|" + c.ids.invoice + "|" + c.ids.person + "]"; };
    // In the second case 106 answers 39 characters: 9 of code, 8 of carrier, 12 of batch and 10 of
    // invoice, and the person comes from qdb120. In the third, ten blanks in the invoice's place
    // leave that id empty, and 059's bare code keeps carrier and batch. In the case of the
    // unregistered 125, the first refusal opens 104 again with its first code and the second ends
    // the loop, so the third queued answer is never asked for.
    const LoopCase cases[] = {
        {"carrier batches: 104's batch id reaches 105, 000 ends", CBATCH510,
         {{"104", {"105104104" + kBatch}}, {"105", {"000105104"}}},
         {"104 104000104 [|||?]", "105 105104104" + kBatch + " [|" + kBatch + "||?]"}, {}, batchNote},
        {"carrier batches: 106 gives carrier, batch and invoice, the invoice's person is looked up", CBATCH510,
         {{"104", {"106104104"}}, {"106", {"129106104I0000099" + kBatch + kInvoice}}, {"129", {"000129104"}}},
         {"104 104000104 [|||?]", "106 106104104 [|||?]",
          "129 129106104I0000099" + kBatch + kInvoice + " [I0000099|" + kBatch + "|" + kInvoice + "|P0000001]"},
         {}, batchNote},
        {"carrier batches: 104's carrier and batch reach the 837 screen and the claim forms it opens", CBATCH510,
         {{"104", {"213104104I0000099" + kBatch}}, {"213", {"059213104I0000099" + kBatch + "          "}},
          {"059", {"213059104"}}},
         {"104 104000104 [|||?]", "213 213104104I0000099" + kBatch + " [I0000099|" + kBatch + "||?]",
          "059 059213104I0000099" + kBatch + "           [I0000099|" + kBatch + "||?]",
          "213 213059104 [I0000099|" + kBatch + "||?]"},
         {}, batchNote},
        {"carrier batches: 999 is an error", CBATCH510, {{"104", {"999104104"}}}, {"104 104000104"}, {"999 error"}},
        {"carrier batches: a screen it does not know", CBATCH510, {{"104", {"777104104"}}}, {"104 104000104"},
         {"Error Code: CBATCH710 : 777104104"}},
        {"carrier batches: a screen nobody registered yet; the screen asked from opens again", CBATCH510,
         {{"104", {"125104104", "125104104", "125104104"}}}, {"104 104000104", "104 104000104"},
         {"This function is not available in this version.", "This function is not available in this version."}},
        {"general batches start at 080 with an institution; 047 takes carrier and batch", GBATCH510,
         {{"080", {"047080080"}}, {"047", {"059047080I0000005" + kBatch}}, {"059", {"000059080"}}},
         {"080 080000080 [|||?]", "047 047080080 [|||?]", "059 059047080I0000005" + kBatch + " [I0000005|" + kBatch + "||?]"},
         {}, batchNote, [](Admin& a) { a.institutionId = "I0000001"; }},
        {"general batches: 080's new batch opens 105", GBATCH510,
         {{"080", {"105080080" + kBatch}}, {"105", {"000105080"}}},
         {"080 080000080 [|||?]", "105 105080080" + kBatch + " [|" + kBatch + "||?]"},
         {}, batchNote, [](Admin& a) { a.institutionId = "I0000001"; }},
        {"general batches: 140's insured is kept and its 19 characters open 196; 137 needs 17", GBATCH510,
         {{"046", {"140046046"}}, {"140", {"196140046C000000001P0000009"}}, {"196", {"137196046P0000003"}},
          {"137", {"137137046P00000031"}}},
         {"046 046000046 []", "140 140046046 []", "196 196140046C000000001 [C000000001/P0000009]",
          "137 137196046P0000003 [P0000003]"},
         {}, [](const ScreenCall& c) {
             // Adds the ids for 196 and 137 alone; other screens show empty brackets. Screen 140
             // answers 27 characters, of which 196 receives 19, nine of code and ten of coverage,
             // while the insured P0000009 travels in the ids. Screen 137 needs 9 + 8 = 17, so its
             // own answer of 18 ends the loop without a second call.
             std::string s = " [";
             if (c.code.starts_with("196")) s += c.ids.coverage + "/" + c.ids.insured;
             if (c.code.starts_with("137")) s += c.ids.guarantor;
             return s + "]";
         }},
        {"general batches: 196 with a code of the wrong length ends the loop", GBATCH510,
         {{"046", {"196046046C00000001"}}}, {"046 046000046"}},
        {"remittance batches: 411 forgets the batch", REMITBATCH,
         {{"412", {"411412412RB0000000003"}}, {"411", {"414411412"}}, {"414", {"000414412"}}},
         {"412 412000412 []", "411 411412412RB0000000003 [RB0000000003]", "414 414411412 []"},
         {}, [](const ScreenCall& c) { return " [" + c.ids.batch + "]"; }},
        {"remittance batches: unknown screen", REMITBATCH, {{"412", {"104412412"}}}, {"412 412000412"},
         {"Error Code: REMITBATCH : 104412412"}},
    };
    for (const LoopCase& c : cases) run(c);
}

TEST_F(Loops, PatientLoopsStartWithThePickerAndDispatchByClaimScreenType) {
    // The second character of icsini chooses the claim screen type. In the cases below B leads to
    // 031, A to 309 and C to 277, while D gives a message.
    auto type = [](char letter) { return [letter](Admin& a) { a.settings.icsini[1] = letter; }; };
    auto patients = [](Admin& a) { PATACCT(a); };
    // The picker 028 answers a bare person id, or "?" for none, and not a code. In the case
    // without a chosen patient 031 is registered with no answers, so a wrong call to it would show
    // in the trace. For type D even the picker stays unopened. In the invoice inquiry 282 answers
    // an invoice, the picker opens with that invoice's person, and 282 returns until it answers
    // "?".
    const LoopCase cases[] = {
        {"type B: the invoice list first, 434 with the patient", patients,
         {{"028", {"P0000001"}}, {"031", {"434031031" + kInvoice}}, {"434", {"000434000"}}},
         {"028 028000028 [?]", "031 031000031 [P0000001]", "434 434031031" + kInvoice + " [P0000001 " + kInvoice + "]"},
         {}, [](const ScreenCall& c) { return " [" + c.ids.person + (c.ids.invoice.empty() ? "" : " " + c.ids.invoice) + "]"; },
         type('B')},
        {"type B: no patient chosen ends at once", patients, {{"028", {"?"}}, {"031", {}}}, {"028 028000028"}, {}, {},
         type('B')},
        {"type B: a patient without a last name goes to the demographics first", patients,
         {{"028", {"P0000002"}}, {"129", {"031129031"}}, {"031", {"000031031"}}},
         {"028 028000028", "129 129000031", "031 031129031"}, {}, {}, type('B')},
        {"type A: 234 restarts at the solo claims selector", patients,
         {{"028", {"P0000001"}}, {"309", {"234309309", "129309309"}}, {"129", {"000129309"}}},
         {"028 028000028 0", "309 309000309 0", "309 309000309 0", "129 129309309 0"}, {},
         [](const ScreenCall& c) { return " " + std::to_string(c.mode); }, type('A')},
        {"type C: ZZZ becomes 309000309, a screen this loop does not know", patients,
         {{"028", {"P0000001"}}, {"277", {"ZZZ277277CM000001"}}}, {"028 028000028", "277 277000277"},
         {"Error Code: PATACCT713 : 309000309"}, {}, type('C')},
        {"type D is not available", patients, {{"028", {"P0000001"}}}, {},
         {"The configured Claim Screen Type is not available in this product."}, {}, type('D')},
        {"without a patient picker", patients, {}, {}, {"is not available in this version."}, {}, type('B')},
        {"invoice inquiry opens the invoice's patient until nothing is chosen", INVINQ510,
         {{"282", {kInvoice, "?"}}, {"028", {"?"}}}, {"282 282000282", "028 028000028 [P0000001]", "282 282000282"},
         {}, [](const ScreenCall& c) { return c.code.starts_with("028") ? " [" + c.ids.person + "]" : std::string(); },
         type('B')},
    };
    for (const LoopCase& c : cases) run(c);
}

TEST_F(Loops, InstitutionLetterAGivesTheDemographicsItsSecondMode) {
    // The letter A in QDB26K, with this institution current, is what changes the call. P0000002
    // has no last name, so the demographics screen 129 comes first, and here it gets mode 2 and
    // the code 129000310, where the type B case above had 129000031.
    f.row("qdb260", {{"QDB26A", "I0000001"}, {"QDB26K", "A"}});
    const LoopCase c{"type A with an institution", [](Admin& a) { PATACCT(a); },
                     {{"028", {"P0000002"}}, {"129", {"000129310"}}}, {"028 028000028 0", "129 129000310 2"}, {},
                     [](const ScreenCall& c) { return " " + std::to_string(c.mode); },
                     [](Admin& a) {
                         a.settings.icsini[1] = 'A';
                         a.institutionId = "I0000001";
                     }};
    run(c);
}

TEST_F(Loops, ClearingServiceLoopTakesTheFirstServiceAndItsFormat) {
    f.row("qdb500", {{"QDB50A", "CS000001"}});
    f.row("qdb020", {{"QDB02A", "CS000001I0000001"}, {"QDB02I", "E"}});
    const LoopCase c{"clearing-service batches compile on 213 after asking", CSBATCH510,
                     {{"292", {"213292292"}}, {"213", {"000213292"}}},
                     {"292 292000292 [CS000001 I]", "213 213292292 [CS000001 I]"},
                     {"Begin Compiling Clearing Service Batch?", "Clearing Service Compile Batch Complete."},
                     [](const ScreenCall& c) { return " [" + c.ids.clearing + " " + c.ids.transmission + "]"; }};
    // Played by hand and not through run, because run expects plain messages and the compile
    // question needs a "Yes". Replies, note and expected calls still come from the case; its loop
    // and boxes are not read here.
    Stubs stubs;
    stubs.replies = c.replies;
    stubs.note = c.note;
    stubs.registerIn(f.a());
    gui::Script script;
    script.answer("Yes", "Begin Compiling Clearing Service Batch?").expectMessage("Clearing Service Compile Batch Complete.");
    f.play(script);
    CSBATCH510(f.a());
    EXPECT_EQ(stubs.trace, c.expected);
    f.kit.expectFinished();
}

// Without any clearing service the loop opens nothing and says why.
TEST_F(Loops, ClearingServiceLoopWithoutAServiceSaysSo) {
    f.tables({"qdb500"});
    Stubs stubs;
    // Screen 292 is registered with no answers, so that opening it by mistake would leave an entry
    // in the trace.
    stubs.replies = {{"292", {}}};
    stubs.registerIn(f.a());
    gui::Script script;
    script.expectMessage("There is no clearing service in this database.");
    f.play(script);
    CSBATCH510(f.a());
    EXPECT_TRUE(stubs.trace.empty());
    f.kit.expectFinished();
}

// A compile that did not go through is not reported complete: the loop
// goes on where the compile says (back to the batches).
TEST_F(Loops, ClearingServiceCompileThatFailsGoesBackToTheBatches) {
    f.row("qdb500", {{"QDB50A", "CS000001"}});
    Stubs stubs;
    // After the compile 213 answers 292000292, where the successful case answers 000213292. The
    // loop must open 292 again without the completion message, and the second answer of 292 then
    // ends it.
    stubs.replies = {{"292", {"213292292", "000292292"}}, {"213", {"292000292"}}};
    stubs.registerIn(f.a());
    gui::Script script;
    script.answer("Yes", "Begin Compiling Clearing Service Batch?");
    f.play(script);
    CSBATCH510(f.a());
    EXPECT_EQ(stubs.trace, (std::vector<std::string>{"292 292000292", "213 213292292", "292 292000292"}));
    f.kit.expectFinished();
}

// A button whose screen is not in this version says so by its caption and
// leaves the user on the screen it was pressed on.
TEST_F(Loops, AButtonForAScreenNotInThisVersionKeepsItsScreen) {
    Admin& a = f.a();
    a.screens = ScreenTable{};
    int shown = 0;
    // A real dialog stands in for the queued stub, because the message has to take its wording
    // from the caption of the button pressed.
    a.screens.add("104", [&shown](ScreenCall& c) {
        ++shown;
        // The answer unless Register is pressed: 000 ends the loop, so Exit has nothing to set.
        std::string next = "000104104";
        gui::Dialog dlg(c.s.kit ? *c.s.kit : c.app.kit(), "Carrier Batch List", 10, 10, 300, 500);
        dlg.button(250, 10, "Register", [&] { next = "068104104"; dlg.end(1); });
        dlg.button(250, 120, "Exit", [&] { dlg.end(0); });
        dlg.run();
        return next;
    });
    gui::Script script;
    script.expectDialog("Carrier Batch List").press("Register")
        .expectMessage("Register is not available in this version.")
        .expectDialog("Carrier Batch List").press("Exit");
    f.play(script);
    CBATCH510(a);
    // Once for the press on Register, whose screen 068 is not registered, and once more after the
    // message, where Exit ends the loop.
    EXPECT_EQ(shown, 2);
    f.kit.expectFinished();
}

TEST_F(Loops, OptionScreensByTheSystemSetting) {
    Admin& a = f.a();
    const std::string sup(200, ' ');
    // With 1 the call answers whether the option screen applies, with 2 it runs it. For this
    // setting string 1 gives "1" and 2 gives an empty string.
    EXPECT_EQ(ZQXOP(a, 1, "", "", "BAABA$AAAAAAAAAA", sup), "1");
    EXPECT_EQ(ZQXOP(a, 2, "", "", "BAABA$AAAAAAAAAA", sup), "");            // OPTION=OFF
    gui::Script script;
    script.expectMessage("The DME supplement is not available in this version.");
    f.play(script);
    // The setting strings in this test differ in their second-to-last letter. B has no function
    // registered, so a message appears and the supplement comes back as it was given.
    EXPECT_EQ(ZQXOP(a, 2, "", "", "BAABA$AAAAAAAABA", "1ABC"), "1ABC");     // not built yet: unchanged
    // Registers a function under the letter E. The "!" it appends proves that the supplement
    // passes through it and that its result is what ZQXOP returns.
    a.options['E'] = [](Admin&, std::string_view, std::string_view, std::string_view s) { return std::string(s) + "!"; };
    EXPECT_EQ(ZQXOP(a, 2, "", "", "BAABA$AAAAAAAAEA", "x"), "x!");
    f.kit.expectFinished();
}

}  // namespace
}  // namespace zq::shell
