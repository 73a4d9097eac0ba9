// The settings dialogs, the pickers, the ambulance supplement and the
// patient account ledger, each played by a script.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/paths.hpp"
#include "shell/ui/navigation.hpp"
#include "shell/ui/settings_screens.hpp"
#include "shell/sysdef.hpp"
#include "shell/ui/tests/admin_fixture.hpp"

namespace zq::shell {
namespace {

using shtest::AdminFixture;
namespace gui = platform::gui;
using platform::Date;

TEST(SettingsScreens, UserDefaultsSavedWithTheDatePicker) {
    AdminFixture f;
    const Date today = Date::today();
    // Pressing day 15 in the picker picks it in the month shown, which is the current one for a
    // fresh default. Every month has a 15th, so the test does not depend on the day it runs.
    const Date fifteenth = Date::fromYMD(today.year(), today.month(), 15);
    gui::Script script;
    script.expectDialog("User Defaults").press("Exit")
        .expectDialog("User Defaults")
        .set("State", "ny").set("Area Code", "212").set("Place of Service", "Inpatient Hospital")
        .set("Start Date", "01/02/99")
        .press("Billing Date -").press("15")
        .press("Save");
    f.play(script);
    // The first run leaves by Exit: false is returned and no defaults file is created. The second
    // run saves, and the values are then read back from the file.
    EXPECT_FALSE(CTLD01600(f.s(), "S0000000"));
    EXPECT_FALSE(std::filesystem::exists(f.d.file("S0000000.def")));
    EXPECT_TRUE(CTLD01600(f.s(), "S0000000"));
    f.kit.expectFinished();
    UserDefaults d = readUserDefaults(f.s(), "S0000000");
    // What is stored differs from what was typed: "ny" is put in capitals, the place of service
    // becomes its one-letter code B, and the year 99 is read as 1999. The service date was not
    // touched and keeps today's date.
    EXPECT_EQ(d.state, "NY");
    EXPECT_EQ(d.areaCode, "212");
    EXPECT_EQ(d.placeOfService, "B");
    EXPECT_EQ(d.startDate, Date::fromYMD(1999, 1, 2));
    EXPECT_EQ(d.billingDate, fifteenth);
    EXPECT_EQ(d.serviceDate, today);
}

TEST(SettingsScreens, CalendarAndTimePickers) {
    AdminFixture f;
    gui::Script script;
    // One script serves the four calls below in turn. A month step goes to the first of the new
    // month, so December 15, 2025 leads to January 1, 2026, while the century step keeps day and
    // month. Pressing a day ends the picker with that date; Exit gives back the date passed in.
    script.expectDialog("Monday, December 15, 2025").press("+Month")
        .expectDialog("Thursday, January 1, 2026").expectButton("31", true).press("31")
        .expectDialog("Monday, December 15, 2025").press("-Century")
        .expectDialog("Tuesday, December 15, 1925").press("Exit")
        .inspect("time", [](gui::Dialog& d) {
            EXPECT_EQ(static_cast<gui::Say*>(d.find("HRS", gui::Control::Kind::Say))->text(), "23");
        })
        .press("HRS+")
        .press("Exit");
    f.play(script);
    const Date given = Date::fromYMD(2025, 12, 15);
    EXPECT_EQ(ZQDATE(f.s(), given), Date::fromYMD(2026, 1, 31));
    EXPECT_EQ(ZQDATE(f.s(), given), given);
    // The time dialog reports which button was pressed and changes nothing itself.
    EXPECT_EQ(timeDialog(f.kit, "23:59:58", "Current Time : 23:59:58"), TimeButton::HoursUp);
    EXPECT_EQ(ZQTIME(f.s(), "07:30:00"), "07:30:00");   // "Exit": the time given
    f.kit.expectFinished();
}

TEST(SettingsScreens, ZqIniEditorReplacesTheFileOnlyOnSave) {
    AdminFixture f;
    std::ofstream(f.d.file("zq.ini")) << "[SYSTEM]\r\nPASSWORD=NO\r\n";
    gui::Script script;
    script.expectDialog("ZQ.INI Editor").expectValue("zq.ini", "[SYSTEM]\r\nPASSWORD=NO\r\n")
        .set("zq.ini", "[SYSTEM]\r\nPASSWORD=YES\r\n").press("Exit")
        .answer("No", "Save the changes made to zq.ini?")
        .expectDialog("ZQ.INI Editor").press("Exit")   // nothing changed: nothing asked
        .expectDialog("ZQ.INI Editor").set("zq.ini", "[SYSTEM]\r\nOPTION=AMBULANCE\r\n").press("Save")
        // Escape with changes: kept when the answer is yes.
        .expectDialog("ZQ.INI Editor").set("zq.ini", "[SYSTEM]\r\nOPTION=DENTAL\r\n").key({gui::Key::Escape})
        .answer("Yes", "Save the changes made to zq.ini?");
    f.play(script);
    // Exit with changes asks first, and "No" gives false and leaves the file as it was. The next
    // call changes nothing, so it closes without a question.
    EXPECT_FALSE(CTLD28100(f.s()));
    EXPECT_EQ(platform::readFile(f.d.file("zq.ini")), "[SYSTEM]\r\nPASSWORD=NO\r\n");
    EXPECT_FALSE(CTLD28100(f.s()));
    EXPECT_TRUE(CTLD28100(f.s()));
    EXPECT_EQ(platform::readFile(f.d.file("zq.ini")), "[SYSTEM]\r\nOPTION=AMBULANCE\r\n");
    // Escape with changes asks the same question, and "Yes" counts as a save: the call gives true
    // and the new text is in the file.
    EXPECT_TRUE(CTLD28100(f.s()));
    EXPECT_EQ(platform::readFile(f.d.file("zq.ini")), "[SYSTEM]\r\nOPTION=DENTAL\r\n");
    f.kit.expectFinished();
}

TEST(LoopScreens, AmbulanceSupplementWritesItsPlacesOnly) {
    AdminFixture f;
    // The supplement is a fixed record of 200 characters: 6 + 8 + 1 + 50 + 50 + 80 + 5. Different
    // filler in each part makes a write to the wrong place visible.
    std::string sup = "1BC150" + std::string("00000012") + "Z" + std::string(50, 'a') + std::string(50, 'b') +
                      std::string(80, 'c') + "TAIL!";
    ASSERT_EQ(sup.size(), 200u);
    gui::Script script;
    script.expectDialog("Ambulance Trasportation Information")
        .expectValue("Transport:", "Return Trip").expectValue("Transport Reason:", "Nearness of family")
        .expectValue("Patient Weight", "150").expectValue("Condition 1", "Medically necessary")
        .expectValue("Condition 2", "Not Applicable")
        .set("Transport:", "Round Trip").set("Patient Weight", "210").set("Address 1:", "12 Elm St")
        .press("Continue")
        .expectDialog("Ambulance Trasportation Information").set("Patient Weight", "99").close();
    f.play(script);
    std::string out = CTLD43200(f.s(), sup);
    EXPECT_EQ(out.size(), 200u);
    // The transport letter goes from B to D and the weight from 150 to 210, while the reason C
    // between them stays. Address 1 fills places 15 to 64 and is padded with blanks, so nothing of
    // the old text remains behind the nine characters typed.
    EXPECT_EQ(out.substr(0, 6), "1DC210");
    EXPECT_EQ(out.substr(6, 9), "00000012Z");
    EXPECT_EQ(out.substr(15, 50), "12 Elm St" + std::string(41, ' '));
    EXPECT_EQ(out.substr(65), sup.substr(65));
    EXPECT_EQ(CTLD43200(f.s(), sup), sup);   // closed without "Continue"
    f.kit.expectFinished();
}

TEST(LoopScreens, LedgerListsChargesAndPaymentsByDateWithTheBalance) {
    AdminFixture f;
    f.tables({"qdb040", "qdb050", "qdb060", "qdb070", "qdb100", "qdb090", "qdb120", "qdb140", "qdb150", "qdb160",
              "qdb330"});
    f.row("qdb040", {{"QDB04A", "P0000001"}, {"QDB04B", "Jane"}, {"QDB04D", "Doe"}});
    f.row("qdb090", {{"QDB09A", "99213"}, {"QDB09B", "Office visit established patient"}});
    f.row("qdb120", {{"QDB12A", "I000000001"}, {"QDB12C", "P0000001C"}, {"QDB12D", "P0000001"}});
    // The same patient under another provider: the ledger must leave this invoice out, which is
    // why three rows are expected and not four.
    f.row("qdb120", {{"QDB12A", "I000000002"}, {"QDB12C", "P0000001C"}, {"QDB12D", "P0000002"}});   // another provider
    f.row("qdb140", {{"QDB14A", "I0000000010101"}, {"QDB14B", "99213"}, {"QDB14C", "20250301"}, {"QDB14G", "50.00"},
                     {"QDB14I", "2"}});
    f.row("qdb140", {{"QDB14A", "I0000000020101"}, {"QDB14B", "99213"}, {"QDB14C", "20250302"}, {"QDB14G", "80.00"},
                     {"QDB14I", "1"}});
    // This row and the qdb330 row below add to the two units of the charge: 50.00 x (2 + 1 + 0.5)
    // = 175.00.
    f.row("qdb160", {{"QDB16A", "I0000000010101 1"}, {"QDB16C", "1"}});
    f.row("qdb330", {{"QDB33A", "I0000000010101"}, {"QDB33C", "0.5"}});
    // Stored before the entry of March 5 although it is dated March 10, so the expected order can
    // come from the dates alone. B is a credit and A a debit, and the balance runs 175.00, then
    // 185.00, then 85.00.
    f.row("qdb150", {{"QDB15A", "I0000000010101"}, {"QDB15C", "20250310"}, {"QDB15E", "100.00"}, {"QDB15F", "B"}});
    f.row("qdb150", {{"QDB15A", "I0000000010001"}, {"QDB15C", "20250305"}, {"QDB15E", "10.00"}, {"QDB15F", "A"}});

    // Fills up with blanks to the width and never cuts. Charges thus start at column 45, credits
    // at 55 and the balance at 65.
    auto pad = [](std::string s, size_t n) { s.resize(std::max(s.size(), n), ' '); return s; };
    const std::string charge = pad(pad(" 03/01/25 99213 Office visit establi", 45) + "   175.00", 65) + "    175.00";
    const std::string credit = pad(pad(" 03/10/25 99213 Office visit establi", 55) + "   100.00", 65) + "     85.00";
    gui::Script script;
    script.expectDialog("Patient Account Ledger").expectRows(3)
        .expectRow(1, charge).expectRow(3, credit)
        .inspect("debit adjustment", [](gui::Dialog& d) {
            auto* b = static_cast<gui::Browse*>(d.find("", gui::Control::Kind::Browse));
            if (!b) {
                for (auto& c : d.controls())
                    if (c->kind() == gui::Control::Kind::Browse) b = static_cast<gui::Browse*>(c.get());
            }
            ASSERT_TRUE(b);
            // rowText counts from 0 while expectRow counts from 1, so this is the second line, the
            // debit adjustment between the charge and the payment.
            std::string row = b->rowText(1);
            EXPECT_EQ(row.substr(45, 9), "    10.00");
            EXPECT_EQ(row.substr(row.size() - 10), "    185.00");
        })
        .pick(3).press("Select")
        .expectDialog("Patient Account Ledger").press("Exit")
        .expectDialog("Patient Account Ledger").press("Exit");
    f.play(script);
    NavIds ids;
    ids.person = "P0000001";
    ScreenCall call{f.a(), f.s(), "CTLD72504A", "434031031I000000001", ids};
    // Select leads to 032 with the invoice of the row picked behind the code. Exit goes back to
    // 031, which opened the ledger; with the code 434434434 set below, Exit ends with 000 instead.
    EXPECT_EQ(CTLD43400(call), "032434031I000000001");
    EXPECT_EQ(CTLD43400(call), "031434031");
    call.code = "434434434";
    EXPECT_EQ(CTLD43400(call), "000434000");
    f.kit.expectFinished();

    ids.person = "?";
    // Without a person the call returns at once; the script has no step left for a dialog.
    EXPECT_EQ(CTLD43400(call), "434434434");
}

}  // namespace
}  // namespace zq::shell
