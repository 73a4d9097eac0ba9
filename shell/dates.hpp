// Dates and times shared by every subsystem: the date text of a program,
// the digit forms written into X12 and NSF records, the calendar page and
// date picker logic, the time picker logic.
//
// The two programs show dates differently (the session's switches): the
// administration program MM/DD/YY with epoch 1900, the translator
// MM/DD/YYYY with epoch 2001. Record formats never depend on that: the digit
// forms below are built from the date's own year, month and day, so a date
// of 2025 is 20250501 in either program. Code that holds only a date text
// turns it into a Date with dateFromText (two-digit years placed in the
// hundred years from the epoch) and formats that.
//
// The date and time pickers are dialogs of the GUI; their logic is here and
// the dialog is passed in as a function, so the GUI wraps it and tests drive
// it without a display.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::shell {

using platform::Date;

// ---- texts

// DTOC by the session: MM/DD/YY or MM/DD/YYYY by its century switch;
// blanks when empty.
std::string dateText(const platform::Session& s, const Date& d);
// Today as dateText() writes it.
std::string todayText(const platform::Session& s);
// CTOD: "MM/DD/YY" or "MM/DD/YYYY" (cut by position: month 1-2, day 4-5,
// year from 7), a two-digit year placed in the hundred years starting at
// `epoch` (1900: 1900-1999; 2001: 2001-2100). Empty or invalid: empty.
Date dateFromText(std::string_view text, int epoch);
Date dateFromText(const platform::Session& s, std::string_view text);
// The current local time "HH:MM:SS" (the TIME() of run logs and dialogs).
std::string timeText();
// The current local time "HHMM" (X12 times).
std::string timeDigits();

// Digit forms of record formats. Empty date: "" (callers that need
// "00000000" or blanks say so themselves).
enum class DateForm {
    CCYYMMDD,   // X12 D8, NSF dates
    YYMMDD,     // ISA09, X12 D6
    MMDDYY,
    MMDDCCYY,
};
std::string dateDigits(const Date& d, DateForm form);
// X12 D8 from a date text of either program ("05/01/25" with the epoch
// of the program that wrote it); "" when the text holds no date.
std::string x12DateFromText(std::string_view text, int epoch);

// Names: "Sunday" .. "Saturday" (1 = Sunday), "January" .. "December".
std::string_view weekdayName(int dayOfWeek);
std::string_view monthName(int month);
int daysInMonth(int year, int month);

// ---- calendar page (ZQDATEA) and date picker (ZQDATE)

// Codes a calendar page returns: a day 1..31, or one of these.
enum CalendarCode {
    kCalendarExit = 0,
    kCalendarNextYear = 101,
    kCalendarPrevYear = 102,
    kCalendarNextMonth = 103,
    kCalendarPrevMonth = 104,
    kCalendarNextCentury = 105,
    kCalendarPrevCentury = 106,
};

// What a calendar page shows: the title (weekday, month, day, four-digit
// year: "Thursday, December 17, 2026"), the headings "Sun" .. "Sat" and six
// rows of seven day buttons; 0 marks an unused button.
struct CalendarPage {
    std::string title;
    std::array<std::string_view, 7> headings;
    std::array<std::array<int, 7>, 6> days{};
};
CalendarPage calendarPage(const Date& shown);

// The page a move leads to: +/-Month to the first day of the next or
// previous month (across year ends), +/-Year to the first day of the same
// month a year later or earlier, +/-Century 100 years later or earlier
// (the day kept, or the month's last day when it has fewer); +Century from
// a year above 2900 goes to the same month of the current year. A move that
// would leave the years 1 to 9999 keeps the date.
Date calendarMove(const Date& shown, int code);

// The calendar page dialog: shows the page of `shown` and returns the code
// pressed (a day 1..31 or a CalendarCode).
using CalendarDialog = std::function<int(const CalendarPage& page, const Date& shown, int mode)>;
// ZQDATEA: one calendar page through the dialog.
int ZQDATEA(const Date& shown, int mode, const CalendarDialog& dialog);
// ZQDATE: the date picker. Starts at `given` (today when empty) and shows
// pages until a day is chosen (its date in the shown month) or "Exit"
// (the date given).
Date ZQDATE(const Date& given, int mode, const CalendarDialog& dialog);

// ---- time picker (ZQTIME)

// ZQHRS, ZQMIN, ZQSEC: add 1 (direction 1) or take 1 (direction 2) from a
// two-digit text, wrapping at 0..23 / 0..59; two digits with a leading zero.
std::string ZQHRS(std::string_view hours, int direction);
std::string ZQMIN(std::string_view minutes, int direction);
std::string ZQSEC(std::string_view seconds, int direction);

enum class TimeButton { HoursUp, HoursDown, MinutesUp, MinutesDown, SecondsUp, SecondsDown, Select, Exit };
// The time dialog: shows "HH:MM:SS" (title "Current Time : " + now) and
// returns the button pressed.
using TimeDialog = std::function<TimeButton(const std::string& shown, const std::string& title)>;
// ZQTIME: starts from the current time (`now`, "HH:MM:SS"; the clock when
// empty); "Select" returns the shown time, "Exit" the time given.
std::string ZQTIME(std::string_view given, const TimeDialog& dialog, std::string_view now = {});

}  // namespace zq::shell
