/*
 * Converts between dates and their text or digit forms, and runs the loops behind a calendar and a
 * time picker. Parsing yields a Date and formatting starts from one, with an empty Date standing
 * for "no date" along the way. The pickers keep the shown value in local variables, pass it to a
 * dialog function and act on the code or button it returns until one ends the loop. The session is
 * read just for its century and epoch switches.
 */
#include "shell/dates.hpp"

#include <cstdio>
#include <ctime>

#include "platform/session.hpp"

namespace zq::shell {

namespace {

std::string twoDigits(int n) {
    // Numbers outside 0 to 99 go through snprintf, which widens the text instead of cutting it:
    // 100 gives "100".
    if (n >= 0 && n <= 99) return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string fourDigits(int n) {
    if (n >= 0 && n <= 9999)
        return {static_cast<char>('0' + n / 1000), static_cast<char>('0' + n / 100 % 10),
                static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

// The digits of a text, or -1 when it holds anything else or nothing.
int digitsOf(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Four digits at most, so the sum below stays within 9999. Blank text fails here too, which is
    // how "  /  /  " ends up as an empty date.
    if (s.empty() || s.size() > 4) return -1;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// VAL() of a short text: its leading digits, 0 when none.
int leadingNumber(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        // Stopping above 9999 keeps a long run of digits from overflowing; the caller then limits
        // the value to its own maximum.
        if (n > 9999) break;
    }
    return n;
}

std::string stepTwoDigits(std::string_view text, int direction, int max) {
    int n = leadingNumber(text);
    // With max 23, "23" up would be 24 and becomes 0, and "00" down becomes 23. Any other
    // direction just reformats, so "7" gives "07".
    if (direction == 1) n = (n + 1 > max) ? 0 : n + 1;
    else if (direction == 2) n = (n - 1 < 0) ? max : n - 1;
    // Catches text that was already out of range: "75" down with max 59 is 74 here and ends as 59.
    if (n > max) n = max;
    return twoDigits(n);
}

Date ymdClamped(int y, int m, int d) {
    // The empty date tells calendarMove that the move left the valid years.
    if (y < 1 || y > 9999) return {};
    int last = daysInMonth(y, m);
    // February 29, 2000 moved on a century lands on February 28, 2100, since 2100 is not a leap
    // year.
    return Date::fromYMD(y, m, d > last ? last : d);
}

}  // namespace

// ---- texts

std::string dateText(const platform::Session& s, const Date& d) {
    const bool century = s.sw.century;
    if (d.empty()) return century ? "  /  /    " : "  /  /  ";
    std::string t = twoDigits(d.month()) + "/" + twoDigits(d.day()) + "/";
    return t + (century ? fourDigits(d.year()) : twoDigits(d.year() % 100));
}

Date dateFromText(std::string_view text, int epoch) {
    // Eight characters guarantee two for the year at position 6. The separators are skipped
    // unchecked, so "05-01-25" reads like "05/01/25".
    if (text.size() < 8) return {};
    int m = digitsOf(text.substr(0, 2));
    int d = digitsOf(text.substr(3, 2));
    std::string_view ys = text.substr(6);
    while (!ys.empty() && ys.back() == ' ') ys.remove_suffix(1);
    int y = digitsOf(ys);
    if (m < 0 || d < 0 || y < 0) return {};
    if (ys.size() <= 2) {
        // Start in the epoch's own century and move up one if that falls before the epoch. With
        // epoch 2001, "25" gives 2025, while "00" gives 2000 and so becomes 2100. Longer years are
        // taken as written.
        y += (epoch / 100) * 100;
        if (y < epoch) y += 100;
    }
    return Date::fromYMD(y, m, d);
}

Date dateFromText(const platform::Session& s, std::string_view text) {
    return dateFromText(text, s.sw.epoch);
}

std::string todayText(const platform::Session& s) { return dateText(s, Date::today()); }

std::string timeText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return twoDigits(tm.tm_hour) + ":" + twoDigits(tm.tm_min) + ":" + twoDigits(tm.tm_sec);
}

std::string timeDigits() {
    const std::string t = timeText();
    return t.substr(0, 2) + t.substr(3, 2);
}

std::string dateDigits(const Date& d, DateForm form) {
    if (d.empty()) return {};
    const std::string yyyy = fourDigits(d.year()), mm = twoDigits(d.month()), dd = twoDigits(d.day());
    const std::string yy = yyyy.substr(2);
    switch (form) {
        case DateForm::CCYYMMDD: return yyyy + mm + dd;
        case DateForm::YYMMDD: return yy + mm + dd;
        case DateForm::MMDDYY: return mm + dd + yy;
        case DateForm::MMDDCCYY: return mm + dd + yyyy;
    }
    return {};
}

std::string x12DateFromText(std::string_view text, int epoch) {
    // The epoch must be that of the text's writer: "12/31/99" gives 19991231 with 1900 but
    // 20991231 with 2001.
    return dateDigits(dateFromText(text, epoch), DateForm::CCYYMMDD);
}

std::string_view weekdayName(int dayOfWeek) {
    static constexpr std::string_view names[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                                 "Thursday", "Friday", "Saturday"};
    return (dayOfWeek >= 1 && dayOfWeek <= 7) ? names[dayOfWeek - 1] : std::string_view();
}

std::string_view monthName(int month) {
    static constexpr std::string_view names[] = {"January", "February", "March",     "April",
                                                 "May",     "June",     "July",      "August",
                                                 "September", "October", "November", "December"};
    return (month >= 1 && month <= 12) ? names[month - 1] : std::string_view();
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // Century years are leap only when divisible by 400: 2000 is, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return (month == 2 && leap) ? 29 : days[month - 1];
}

// ---- calendar

CalendarPage calendarPage(const Date& shown) {
    CalendarPage p;
    p.headings = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    if (shown.empty()) return p;
    p.title = std::string(weekdayName(shown.dayOfWeek())) + ", " + std::string(monthName(shown.month())) +
              " " + std::to_string(shown.day()) + ", " + fourDigits(shown.year());
    const Date first = Date::fromYMD(shown.year(), shown.month(), 1);
    // May 2025 starts on a Thursday, so day 1 goes to cell 4 and day 31 to cell 34, row 4, column
    // 6. The latest possible cell is 6 + 30 = 36, which still fits the six rows.
    int cell = first.dayOfWeek() - 1;  // Sunday = column 0
    const int n = daysInMonth(shown.year(), shown.month());
    for (int day = 1; day <= n; ++day, ++cell) p.days[static_cast<size_t>(cell / 7)][static_cast<size_t>(cell % 7)] = day;
    return p;
}

Date calendarMove(const Date& shown, int code) {
    if (shown.empty()) return shown;
    const int y = shown.year(), m = shown.month(), d = shown.day();
    Date to;
    switch (code) {
        case kCalendarNextMonth: to = (m == 12) ? ymdClamped(y + 1, 1, 1) : ymdClamped(y, m + 1, 1); break;
        case kCalendarPrevMonth: to = (m == 1) ? ymdClamped(y - 1, 12, 1) : ymdClamped(y, m - 1, 1); break;
        case kCalendarNextYear: to = ymdClamped(y + 1, m, 1); break;
        case kCalendarPrevYear: to = ymdClamped(y - 1, m, 1); break;
        case kCalendarNextCentury:
            to = (y > 2900) ? ymdClamped(Date::today().year(), m, d) : ymdClamped(y + 100, m, d);
            break;
        case kCalendarPrevCentury: to = ymdClamped(y - 100, m, d); break;
        default: return shown;
    }
    // A refused move leaves the page where it was: year 80 less a century is -20, so the date
    // stays.
    return to.empty() ? shown : to;
}

int ZQDATEA(const Date& shown, int mode, const CalendarDialog& dialog) {
    // Without a dialog the answer is Exit, which makes ZQDATE return the given date instead of
    // looping.
    return dialog ? dialog(calendarPage(shown), shown, mode) : kCalendarExit;
}

Date ZQDATE(const Date& given, int mode, const CalendarDialog& dialog) {
    // The given date is kept apart from the shown one, so leaving returns it unchanged, even when
    // empty.
    Date shown = given.empty() ? Date::today() : given;
    for (;;) {
        const int code = ZQDATEA(shown, mode, dialog);
        if (code >= 1 && code <= 31) {
            if (code <= daysInMonth(shown.year(), shown.month())) {
                return Date::fromYMD(shown.year(), shown.month(), code);
            }
            continue;  // no such day button on this page
        }
        // This test relies on the move codes being consecutive, 101 to 106; a new move needs a
        // code inside the range and a case in calendarMove.
        if (code >= kCalendarNextYear && code <= kCalendarPrevCentury) {
            shown = calendarMove(shown, code);
            continue;
        }
        // Exit ends here, and so does any code that is neither a day nor a move.
        return given;
    }
}

// ---- time

std::string ZQHRS(std::string_view hours, int direction) { return stepTwoDigits(hours, direction, 23); }
// Each part wraps alone: minutes going from 59 to 00 carry nothing into the hours.
std::string ZQMIN(std::string_view minutes, int direction) { return stepTwoDigits(minutes, direction, 59); }
std::string ZQSEC(std::string_view seconds, int direction) { return stepTwoDigits(seconds, direction, 59); }

std::string ZQTIME(std::string_view given, const TimeDialog& dialog, std::string_view now) {
    const std::string start = now.empty() ? timeText() : std::string(now);
    std::string hh = start.substr(0, 2);
    // A start time without minutes or seconds gets "00" for them, so "09:30" opens as 09:30:00.
    std::string mm = start.size() >= 5 ? start.substr(3, 2) : "00";
    std::string ss = start.size() >= 8 ? start.substr(6, 2) : "00";
    const std::string title = "Current Time : " + start;
    if (!dialog) return std::string(given);
    for (;;) {
        // The title keeps the starting time while the shown time follows the buttons.
        switch (dialog(hh + ":" + mm + ":" + ss, title)) {
            case TimeButton::HoursUp: hh = ZQHRS(hh, 1); break;
            case TimeButton::HoursDown: hh = ZQHRS(hh, 2); break;
            case TimeButton::MinutesUp: mm = ZQMIN(mm, 1); break;
            case TimeButton::MinutesDown: mm = ZQMIN(mm, 2); break;
            case TimeButton::SecondsUp: ss = ZQSEC(ss, 1); break;
            case TimeButton::SecondsDown: ss = ZQSEC(ss, 2); break;
            case TimeButton::Select: return hh + ":" + mm + ":" + ss;
            case TimeButton::Exit: return std::string(given);
        }
    }
}

}  // namespace zq::shell
