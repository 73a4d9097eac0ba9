/*
 * Builds the dialogs for picking a date or time, editing the user defaults and editing the text of
 * zq.ini. The calendar and time dialogs each report one choice per run; the session forms of
 * ZQDATE and ZQTIME wrap them in callbacks for the overloads that take the value. The two editors
 * work on local copies loaded from the session, write them back through the save functions, and
 * return whether a save took place. The defaults screen also calls ZQDATE for two of its dates.
 */
#include "shell/ui/settings_screens.hpp"

#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "shell/sysdef.hpp"
#include "shell/zqini.hpp"

namespace zq::shell {

namespace gui = platform::gui;
using platform::Date;

// ---- date and time pickers

int calendarPageDialog(gui::Kit& kit, const CalendarPage& page) {
    // The one int returned is either the day pressed or a kCalendar code, so the caller must tell
    // the two apart.
    gui::Dialog dlg(kit, page.title, 100, 80, 390, 560);
    for (int c = 0; c < 7; ++c) dlg.say(8, 10 + 65 * c, std::string(page.headings[c]), 60).setAlign(gui::Align::Center);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            const int day = page.days[r][c];
            // The handler copies `day` because the loop variable is gone by the time run()
            // delivers a press.
            gui::Button& b = dlg.button(26 + 30 * r, 10 + 65 * c, day ? std::to_string(day) : std::string(),
                                        [&dlg, day] { dlg.end(day); }, {.width = 60, .height = 26});
            // A zero marks a cell outside the month. Its caption is empty, so the id comes from
            // its position: r = 0, c = 2 gives "r1c3".
            if (!day) {
                b.setId("r" + std::to_string(r + 1) + "c" + std::to_string(c + 1));
                b.hide();
            }
        }
    struct Move { const char* caption; int code; };
    const Move moves[] = {{"-Century", kCalendarPrevCentury}, {"-Year", kCalendarPrevYear},
                          {"-Month", kCalendarPrevMonth},     {"+Month", kCalendarNextMonth},
                          {"+Year", kCalendarNextYear},       {"+Century", kCalendarNextCentury}};
    for (int i = 0; i < 6; ++i) {
        const int code = moves[i].code;
        dlg.button(212, 10 + 76 * i, moves[i].caption, [&dlg, code] { dlg.end(code); }, {.width = 72});
    }
    dlg.button(246, 200, "Exit", [&dlg] { dlg.end(kCalendarExit); }, {.width = 72});
    // Closing the window gives the same result as the Exit button, so it can't be taken for a day.
    dlg.setCloseResult(kCalendarExit);
    return dlg.run();
}

Date ZQDATE(platform::Session& s, const Date& given, int mode) {
    gui::Kit& kit = *s.kit;
    return ZQDATE(given, mode, [&kit](const CalendarPage& page, const Date&, int) { return calendarPageDialog(kit, page); });
}

// Shows the time but never changes it: the result only names the button pressed. `shown` needs the
// layout "HH:MM:SS"; substr throws if it has fewer than six characters.
TimeButton timeDialog(gui::Kit& kit, const std::string& shown, const std::string& title) {
    gui::Dialog dlg(kit, title, 150, 200, 300, 440);
    // Stays Exit when the dialog closes without any button being pressed.
    TimeButton pressed = TimeButton::Exit;
    // Makes a handler for one button. `b` is captured by value since the parameter ends with this
    // call, while `pressed` and `dlg` outlive run().
    auto press = [&](TimeButton b) {
        return [&dlg, &pressed, b] {
            pressed = b;
            dlg.end(1);
        };
    };
    const char* names[] = {"HRS", "MIN", "SEC"};
    const TimeButton ups[] = {TimeButton::HoursUp, TimeButton::MinutesUp, TimeButton::SecondsUp};
    const TimeButton downs[] = {TimeButton::HoursDown, TimeButton::MinutesDown, TimeButton::SecondsDown};
    for (int i = 0; i < 3; ++i) {
        const int col = 20 + 70 * i;
        dlg.say(10, col, names[i], 40).setAlign(gui::Align::Center);
        dlg.button(30, col, "+", press(ups[i]), {.width = 40}).setId(std::string(names[i]) + "+");
        // With "12:34:56" the offsets 0, 3 and 6 give "12", "34" and "56". The ids "HRS+", "HRS"
        // and "HRS-" keep the equally captioned buttons of the three columns apart.
        dlg.say(60, col, shown.substr(3 * i, 2), 40).setAlign(gui::Align::Center).setId(names[i]);
        if (i < 2) dlg.say(60, col + 50, ":", 10);
        dlg.button(84, col, "-", press(downs[i]), {.width = 40}).setId(std::string(names[i]) + "-");
    }
    dlg.button(120, 30, "Select", press(TimeButton::Select));
    dlg.button(120, 130, "Exit", press(TimeButton::Exit));
    dlg.run();
    return pressed;
}

std::string ZQTIME(platform::Session& s, std::string_view given) {
    gui::Kit& kit = *s.kit;
    return ZQTIME(given, [&kit](const std::string& shown, const std::string& title) {
        return timeDialog(kit, shown, title);
    });
}

// ---- "User Defaults"

bool CTLD01600(platform::Session& s, std::string_view systemId) {
    UserDefaultsForm f = userDefaultsForm(s, systemId);
    const gui::Picture datePicture = gui::Picture::date(s.sw.century, s.sw.epoch);
    // The date fields edit these DTOS strings, not the Date members of `f`, which stay as loaded
    // until Save converts them back.
    std::string start = f.startDate.dtos(), billing = f.billingDate.dtos(), service = f.serviceDate.dtos();
    bool saved = false;

    gui::Dialog dlg(*s.kit, "User Defaults", 60, 50, 400, 600);
    dlg.get(10, 10, "      Start Date :", start, datePicture);
    dlg.get(36, 10, "    Billing Date :", billing, datePicture);
    dlg.button(36, 280, "-", [&] {
        // The picker changes the string behind the field, so update() must follow for the new date
        // to show.
        billing = ZQDATE(s, Date::fromDTOS(billing)).dtos();
        dlg.update();
    }, {.width = 24}).setId("Billing Date -");
    dlg.get(62, 10, " Date of Service :", service, datePicture);
    dlg.button(62, 280, "-", [&] {
        service = ZQDATE(s, Date::fromDTOS(service)).dtos();
        dlg.update();
    }, {.width = 24}).setId("Date of Service -");
    dlg.get(88, 10, "           State :", f.state, "!!");
    dlg.get(114, 10, "       Area Code :", f.areaCode, "999");
    dlg.combo(140, 10, "Place of Service :", f.placeOfService, f.placeOfServiceList);
    dlg.combo(166, 10, " Type of Service :", f.typeOfService, f.typeOfServiceList);
    dlg.combo(192, 10, "      Related To :", f.relatedTo, f.relatedToList);
    dlg.button(240, 120, "Save", [&] {
        // These conversions must come before saveUserDefaultsForm, or the old dates would be
        // stored. The other fields are bound to `f` directly and need no copying.
        f.startDate = Date::fromDTOS(start);
        f.billingDate = Date::fromDTOS(billing);
        f.serviceDate = Date::fromDTOS(service);
        saveUserDefaultsForm(s, systemId, f);
        saved = true;
        dlg.end(1);
    });
    // Edits are dropped here simply because `f` and the strings are local.
    dlg.button(240, 260, "Exit", [&] {
        CTL01600A();
        dlg.end(0);
    });
    dlg.run();
    return saved;
}

// ---- "ZQ.INI Editor"

bool CTLD28100(platform::Session& s) {
    std::string text = zqIniEditorText(s);
    // Kept unedited so that leaving can tell whether the memo text changed.
    const std::string original = text;
    bool saved = false;
    gui::Dialog dlg(*s.kit, "ZQ.INI Editor", 20, 20, 460, 620);
    dlg.memo(10, 10, 380, 580, text).setId("zq.ini");
    // Shared by the Save button and the leaving question. `saved` is set after the write, so an
    // exception from it leaves the flag false.
    auto save = [&] {
        zqIniEditorSave(s, text);
        saved = true;
    };
    dlg.button(400, 180, "Save", [&] {
        save();
        dlg.end(1);
    });
    // Leaving (Exit, Escape, the close box) with changes asks whether to keep them.
    auto leave = [&] {
        // Unchanged text skips the question altogether, as && stops at the first test.
        if (text != original && s.messages().yesNo("ZQ.INI Editor", "Save the changes made to zq.ini?", true)) save();
        dlg.end(saved ? 1 : 0);
    };
    dlg.button(400, 340, "Exit", leave);
    dlg.onClose([&] {
        leave();
        return true;
    });
    dlg.run();
    return saved;
}

}  // namespace zq::shell
