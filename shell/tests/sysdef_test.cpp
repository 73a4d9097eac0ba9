/*
 * Checks the per-system defaults file, from built-in values through start-up and the dialog to
 * damaged files. ZQIDEF writes or refreshes the file, SETDEF reads one item by number, and
 * GEN01600 and the form functions store what a user picked. The tests go through a real folder, so
 * each read sees what an earlier call left on disk. Alerts are collected in the folder's sink,
 * where an empty list means the file was accepted.
 */
#include <gtest/gtest.h>

#include "platform/memvars.hpp"
#include "shell/sysdef.hpp"
#include "shell/tests/testdir.hpp"

using namespace zq::shell;
using zq::platform::Date;
using zq::platform::MemVars;
using zq::platform::Value;
using zq::shell::shtest::TestDir;
namespace fs = std::filesystem;

namespace {
std::string text(const Value& v) { return v.asString(); }
}  // namespace

// SETDEF must work before any start has written the file, and reading must neither create it nor
// raise an alert. An unknown item such as 10 gives Nil rather than an error.
TEST(DefaultsFile, MissingFileGivesBuiltInValues) {
    TestDir t;
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 1)), "  ");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 2)), "   ");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 3)), "D");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 4)), "B");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 5)), "B");
    for (int n : {6, 7, 8}) EXPECT_EQ(SETDEF(t.s(), "S0000000", n).asDate(), Date::today());
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 9)), std::string(9, ' '));
    EXPECT_EQ(SETDEF(t.s(), "S0000000", 10).type(), Value::Type::Nil);
    EXPECT_TRUE(t.sink.lines.empty());
    EXPECT_FALSE(fs::exists(t.path() / "S0000000.def"));
}

// ZQIDEF writes a real variable file that a fresh reader (another run)
// restores: fixed SYSDEFA..O, the defaults, today's billing and service dates.
TEST(DefaultsFile, StartWritesTheFileAndDialogSaves) {
    TestDir t;
    ZQIDEF(t.s(), "S0000000", "1.18");
    ASSERT_TRUE(fs::exists(t.path() / "S0000000.def"));
    // A separate MemVars reads the file directly, so these checks don't depend on SETDEF and would
    // catch a mistake shared by the writing and reading code.
    MemVars v;
    v.restore(t.path() / "S0000000.def");
    Value x;
    ASSERT_TRUE(v.get("SYSDEFD", x));
    EXPECT_EQ(x.type(), Value::Type::Numeric);
    EXPECT_TRUE(x.asNumber().isZero());
    ASSERT_TRUE(v.get("SYSDEFG", x));
    EXPECT_EQ(x.asString(), "H");
    ASSERT_TRUE(v.get("SYSDEFR", x));
    EXPECT_EQ(x.asString(), "D");
    ASSERT_TRUE(v.get("SYSDEFW", x));
    EXPECT_EQ(x.asDate(), Date::today());
    // The file must hold the SYSDEF variables and nothing else from the session.
    for (const auto& [name, value] : v.all()) EXPECT_TRUE(name.starts_with("SYSDEF")) << name;

    const Date start = Date::fromYMD(2024, 1, 2), bill = Date::fromYMD(2024, 2, 3),
               dos = Date::fromYMD(2024, 3, 4);
    // The dialog passes the texts shown in its lists, and one-letter codes are stored. All three
    // choices become C, each from its own list, and the trailing blanks of "2 Surgery" don't
    // disturb the lookup.
    GEN01600(t.s(), "S0000000", start, bill, dos, "NY", "212", "Outpatient Hospital",
             "2 Surgery                ", "Accident");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 1)), "NY");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 2)), "212");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 3)), "C");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 4)), "C");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 5)), "C");
    EXPECT_EQ(SETDEF(t.s(), "S0000000", 6).asDate(), start);
    EXPECT_EQ(SETDEF(t.s(), "S0000000", 8).asDate(), dos);

    // The next start keeps the defaults and the start date, and moves the
    // billing date and the date of service to today.
    ZQIDEF(t.s(), "S0000000", "1.18");
    UserDefaults d = readUserDefaults(t.s(), "S0000000");
    EXPECT_EQ(d.state, "NY");
    EXPECT_EQ(d.placeOfService, "C");
    EXPECT_EQ(d.startDate, start);
    EXPECT_EQ(d.billingDate, Date::today());
    EXPECT_EQ(d.serviceDate, Date::today());
    // Another system has its own file.
    EXPECT_EQ(text(SETDEF(t.s(), "S0000001", 1)), "  ");
    // Covers the whole test: neither the rewrites nor the read for a system without a file may
    // raise an alert.
    EXPECT_TRUE(t.sink.lines.empty());
}

TEST(DefaultsFile, DialogModel) {
    TestDir t;
    // With no file present, the form turns the built-in codes D, B and B into the list texts that
    // belong to them.
    UserDefaultsForm f = userDefaultsForm(t.s(), "S0000000");
    EXPECT_EQ(f.placeOfService, "Doctors Office");
    EXPECT_EQ(f.typeOfService, "1 Medical Care");
    EXPECT_EQ(f.relatedTo, "Illness");
    ASSERT_EQ(f.relatedToList.size(), 7u);
    EXPECT_EQ(f.relatedToList[0], "Illness");
    EXPECT_EQ(f.relatedToList[1], "Not Sure");
    f.state = "CA";
    f.relatedTo = "Auto-Accident";
    saveUserDefaultsForm(t.s(), "S0000000", f);
    // The form holds texts and the file holds codes, so saving has to translate back:
    // "Auto-Accident" is stored as F.
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 5)), "F");
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 1)), "CA");
    CTL01600A();
}

TEST(DefaultsFile, DamagedFileFallsBackWithAnAlert) {
    // Wrong content, binary zeros and an empty file. The zeros need the count constructor, because
    // a string built from a literal would end at the first zero.
    const std::string damaged[] = {
        std::string("this is not a variable file\r\n"),
        std::string(7, '\0'),
        std::string(),
    };
    for (const auto& bytes : damaged) {
        // A new folder for each kind of damage, since ZQIDEF below replaces the damaged file.
        TestDir t;
        t.write("S0000000.def", bytes);
        EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 3)), "D");
        EXPECT_TRUE(t.sink.said("S0000000.def")) << testing::PrintToString(bytes);
        t.sink.lines.clear();
        ZQIDEF(t.s(), "S0000000", "1.18");      // one alert, then a sound file
        // The sink stores an alert line by line, so this one alert counts as three. It was cleared
        // just before so that the alert from SETDEF isn't included.
        EXPECT_EQ(t.sink.lines.size(), 3u);
        t.sink.lines.clear();
        EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 4)), "B");
        EXPECT_TRUE(t.sink.lines.empty());
    }
    // A truncated copy of a sound file.
    TestDir t;
    ZQIDEF(t.s(), "S0000000", "1.18");
    // Half of a valid file begins correctly, so the damage shows up only while its variables are
    // being read.
    fs::resize_file(t.path() / "S0000000.def", fs::file_size(t.path() / "S0000000.def") / 2);
    EXPECT_EQ(text(SETDEF(t.s(), "S0000000", 3)), "D");
    EXPECT_TRUE(t.sink.said("S0000000.def"));
    // A default stored with the wrong type.
    TestDir w;
    MemVars v;
    // SYSDEFR holds a number where item 3 expects a letter, while SYSDEFP is a valid state. Item 1
    // still comes back blank instead of "TX": one value of the wrong type makes the reader drop
    // the whole file, not just that value.
    v.set("SYSDEFR", Value::num(zq::platform::Decimal::fromInt(4)));
    v.set("SYSDEFP", Value::chr("TX"));
    v.save(w.path() / "S0000000.def");
    EXPECT_EQ(text(SETDEF(w.s(), "S0000000", 3)), "D");
    EXPECT_EQ(text(SETDEF(w.s(), "S0000000", 1)), "  ");
    EXPECT_TRUE(w.sink.said("S0000000.def"));
}
