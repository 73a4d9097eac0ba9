/*
 * Checks date texts, calendar pages and the date and time pickers without a screen. The pickers
 * take their dialog as a callback, so the tests feed them prepared answers and record what they
 * were shown. Most expectations use fixed dates; those tied to the current day are computed from
 * today() at run time.
 */
#include <gtest/gtest.h>

#include <deque>

#include "platform/session.hpp"
#include "shell/dates.hpp"

using namespace zq::shell;
using zq::platform::Date;

TEST(Dates, TextsOfEachProgram) {
    namespace fs = std::filesystem;
    // The two sessions differ only in the century and epoch settings, so each pair of expectations
    // below shows the effect of those alone.
    zq::platform::Session admin(fs::temp_directory_path(), fs::temp_directory_path());
    zq::platform::Session translator(fs::temp_directory_path(), fs::temp_directory_path());
    translator.sw.century = true;
    translator.sw.epoch = 2001;
    const Date d = Date::fromYMD(2025, 5, 1);
    EXPECT_EQ(dateText(admin, d), "05/01/25");
    EXPECT_EQ(dateText(translator, d), "05/01/2025");
    // An empty date keeps its slashes, and its year part is as wide as the century setting asks:
    // two or four blanks.
    EXPECT_EQ(dateText(admin, Date()), "  /  /  ");
    EXPECT_EQ(dateText(translator, Date()), "  /  /    ");
    // The same text gives 2025 where the epoch is 2001, and 1925 in the session left at its
    // initial settings.
    EXPECT_EQ(dateFromText(translator, "05/01/25"), d);
    EXPECT_EQ(dateFromText(admin, "05/01/25"), Date::fromYMD(1925, 5, 1));
}

// Two-digit years are placed by the epoch window of the program; the digit
// forms come from the date's own year, so they are right on both sides of
// a century boundary.
TEST(Dates, CenturyAcrossBoundaries) {
    struct Case { const char* text; int epoch; const char* d8; };
    // The epoch is the first year of a 100-year window. With 2001, "99" is 2099 but "00" is 2100,
    // because 2000 lies before the window; with 1950, "49" is 2049 and "50" is 1950. Four-digit
    // years ignore the epoch. Impossible dates, blanks and parts without leading zeros give an
    // empty text.
    const Case cases[] = {
        {"12/31/99", 1900, "19991231"}, {"01/01/00", 1900, "19000101"},
        {"12/31/99", 2001, "20991231"}, {"01/01/00", 2001, "21000101"},
        {"01/01/01", 2001, "20010101"}, {"02/29/00", 1950, "20000229"},
        {"12/31/49", 1950, "20491231"}, {"01/01/50", 1950, "19500101"},
        {"05/01/2025", 1900, "20250501"}, {"05/01/1999", 2001, "19990501"},
        {"02/29/2023", 1900, ""}, {"  /  /  ", 1900, ""}, {"13/01/25", 1900, ""},
        {"", 1900, ""}, {"5/1/25", 1900, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(x12DateFromText(c.text, c.epoch), c.d8) << c.text << " " << c.epoch;

    const Date d = Date::fromYMD(2000, 2, 29);
    EXPECT_EQ(dateDigits(d, DateForm::CCYYMMDD), "20000229");
    EXPECT_EQ(dateDigits(d, DateForm::YYMMDD), "000229");
    EXPECT_EQ(dateDigits(d, DateForm::MMDDYY), "022900");
    EXPECT_EQ(dateDigits(d, DateForm::MMDDCCYY), "02292000");
    EXPECT_EQ(dateDigits(Date::fromYMD(1999, 12, 31), DateForm::CCYYMMDD), "19991231");
    EXPECT_EQ(dateDigits(Date(), DateForm::CCYYMMDD), "");
}

TEST(Dates, CalendarPage) {
    // May 2026 starts on a Friday and needs all six rows (31 days).
    CalendarPage p = calendarPage(Date::fromYMD(2026, 5, 17));
    EXPECT_EQ(p.title, "Sunday, May 17, 2026");
    EXPECT_EQ(p.headings.front(), "Sun");
    EXPECT_EQ(p.headings.back(), "Sat");
    EXPECT_EQ(p.days[0][4], 0);
    EXPECT_EQ(p.days[0][5], 1);
    EXPECT_EQ(p.days[1][0], 3);
    EXPECT_EQ(p.days[5][0], 31);
    EXPECT_EQ(p.days[5][1], 0);
    // February 2032 (leap year) starts on a Sunday.
    CalendarPage f = calendarPage(Date::fromYMD(2032, 2, 1));
    // With the 1st in the first cell, the 29th falls exactly four rows below it.
    EXPECT_EQ(f.days[0][0], 1);
    EXPECT_EQ(f.days[4][0], 29);
    EXPECT_EQ(f.days[4][1], 0);
}

TEST(Dates, CalendarMoves) {
    struct Case { Date from; int code; Date to; };
    auto ymd = Date::fromYMD;
    // Month and year moves land on the first of the month, while century moves keep the day. 29
    // February 2000 becomes 28 February 2100 because 2100 is not a leap year. Moves past the last
    // year and codes that are no move return the date unchanged.
    const Case cases[] = {
        {ymd(2026, 12, 15), kCalendarNextMonth, ymd(2027, 1, 1)},
        {ymd(2026, 1, 15), kCalendarPrevMonth, ymd(2025, 12, 1)},
        {ymd(2026, 3, 31), kCalendarNextYear, ymd(2027, 3, 1)},
        {ymd(2026, 3, 31), kCalendarPrevYear, ymd(2025, 3, 1)},
        {ymd(2000, 2, 29), kCalendarNextCentury, ymd(2100, 2, 28)},
        {ymd(2026, 6, 10), kCalendarPrevCentury, ymd(1926, 6, 10)},
        {ymd(50, 6, 10), kCalendarPrevCentury, ymd(50, 6, 10)},       // would leave year 1
        {ymd(9999, 12, 1), kCalendarNextMonth, ymd(9999, 12, 1)},
        {ymd(2026, 6, 10), 7, ymd(2026, 6, 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(calendarMove(c.from, c.code), c.to) << c.from.dtos() << " " << c.code;
    // +Century above 2900: the same month of the current year.
    Date far = calendarMove(ymd(2950, 8, 5), kCalendarNextCentury);
    EXPECT_EQ(far.year(), Date::today().year());
    EXPECT_EQ(far.month(), 8);
}

TEST(Dates, DatePicker) {
    // A scripted calendar dialog: answers the codes in order, records pages.
    auto script = [](std::deque<int> codes, std::vector<Date>& shown) {
        // The codes are copied into the callback and used up there, while `shown` is a reference
        // that the test reads afterwards. A script must end with a code that makes ZQDATE return,
        // since front() on an empty queue is undefined.
        return [codes, &shown](const CalendarPage&, const Date& d, int) mutable {
            shown.push_back(d);
            int c = codes.front();
            codes.pop_front();
            return c;
        };
    };
    std::vector<Date> shown;
    const Date given = Date::fromYMD(2026, 12, 15);
    // A positive code picks that day in the month on show: the move leads to 1 January 2027, and
    // 20 then gives the 20th.
    EXPECT_EQ(ZQDATE(given, 0, script({kCalendarNextMonth, 20}, shown)), Date::fromYMD(2027, 1, 20));
    EXPECT_EQ(shown.back(), Date::fromYMD(2027, 1, 1));

    shown.clear();   // a day the month lacks is no button: the page shows again
    EXPECT_EQ(ZQDATE(Date::fromYMD(2026, 2, 3), 0, script({30, 28}, shown)), Date::fromYMD(2026, 2, 28));
    EXPECT_EQ(shown.size(), 2u);

    shown.clear();   // "Exit" gives the date given, an empty one too
    // Leaving with Exit discards the year move made before it.
    EXPECT_EQ(ZQDATE(given, 0, script({kCalendarPrevYear, kCalendarExit}, shown)), given);
    EXPECT_EQ(ZQDATE(Date(), 0, script({kCalendarExit}, shown)), Date());
    EXPECT_EQ(shown.back(), Date::today());     // an empty date starts at today
}

TEST(Dates, TimeSteps) {
    struct Case { std::string (*fn)(std::string_view, int); const char* in; int dir; const char* out; };
    // Direction 1 steps up, 2 steps down and any other value, here 3, leaves the text alone. Hours
    // wrap at 24, minutes and seconds at 60. An empty text counts as 0, and results have two
    // digits, so "7" becomes "08".
    const Case cases[] = {
        {ZQHRS, "23", 1, "00"}, {ZQHRS, "00", 2, "23"}, {ZQHRS, "09", 1, "10"},
        {ZQMIN, "00", 2, "59"}, {ZQMIN, "59", 1, "00"}, {ZQSEC, "30", 2, "29"},
        {ZQSEC, "7", 1, "08"},  {ZQSEC, "", 1, "01"},   {ZQMIN, "15", 3, "15"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.fn(c.in, c.dir), c.out) << c.in << " " << c.dir;
}

TEST(Dates, TimePicker) {
    std::deque<TimeButton> presses = {TimeButton::HoursUp, TimeButton::MinutesDown,
                                      TimeButton::SecondsUp, TimeButton::Select};
    std::string title;
    // The callback refers to `presses` itself, so refilling the queue below scripts the second
    // call.
    auto dialog = [&](const std::string&, const std::string& t) {
        title = t;
        TimeButton b = presses.front();
        presses.pop_front();
        return b;
    };
    // Picking starts from the third argument, and the parts do not carry into each other: hours 23
    // up to 00, minutes 00 down to 59, seconds 59 up to 00. The first argument comes back only on
    // Exit.
    EXPECT_EQ(ZQTIME("08:00:00", dialog, "23:00:59"), "00:59:00");
    // The title seen at the last press still holds the starting time, not the stepped one.
    EXPECT_EQ(title, "Current Time : 23:00:59");
    presses = {TimeButton::HoursUp, TimeButton::Exit};
    EXPECT_EQ(ZQTIME("08:00:00", dialog, "10:00:00"), "08:00:00");
    // Only the length is checked, because the text follows the clock.
    EXPECT_EQ(timeText().size(), 8u);
}
