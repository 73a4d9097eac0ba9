// The settings dialogs: "User Defaults", "ZQ.INI Editor", and the date and
// time pickers (their logic is in dates.hpp and sysdef.hpp).
#pragma once
#include <string>
#include <string_view>

#include "platform/values.hpp"
#include "shell/dates.hpp"

namespace zq::platform { class Session; }
namespace zq::platform::gui { class Kit; }

namespace zq::shell {

// CTLD01600: "User Defaults" of the system `systemId`: the eight defaults,
// date pickers on the billing date and the date of service ("-"), "Save"
// (GEN01600) and "Exit". True when saved.
bool CTLD01600(platform::Session& s, std::string_view systemId);

// CTLD28100: "ZQ.INI Editor": the whole of zq.ini in the current directory
// in one box; "Save" writes it back, "Exit" leaves it. True when saved.
bool CTLD28100(platform::Session& s);

// The calendar page dialog (ZQDATEA): titled with the date, weekday
// headings, six rows of seven day buttons ("1" .. "31"), "+Century",
// "-Century", "+Year", "-Year", "+Month", "-Month" and "Exit". Returns the
// code of the button pressed (CalendarCode or the day).
int calendarPageDialog(platform::gui::Kit& kit, const CalendarPage& page);
// ZQDATE through the dialog: the chosen date, or `given` for "Exit".
platform::Date ZQDATE(platform::Session& s, const platform::Date& given, int mode = 0);

// The time picker dialog: "HRS", "MIN", "SEC" with a "+" and a "-" each
// (ids "HRS+", "HRS-", "MIN+" ...), "Select" and "Exit".
TimeButton timeDialog(platform::gui::Kit& kit, const std::string& shown, const std::string& title);
// ZQTIME through the dialog: "HH:MM:SS" chosen, or `given` for "Exit".
std::string ZQTIME(platform::Session& s, std::string_view given);

}  // namespace zq::shell
