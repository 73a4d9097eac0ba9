// A data directory with an administration program's state and a scripted
// kit, for the tests of the shell's screens.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/maintenance.hpp"
#include "database/openers.hpp"
#include "database/tests/fixture.hpp"
#include "platform/gui/scripted.hpp"
#include "shell/ui/admin.hpp"

namespace zq::shell::shtest {

namespace gui = platform::gui;

// The members are destroyed in reverse order: first the Admin, which refers to the session, then
// the kit, then the data directory with the session. Keep that order when adding members.
struct AdminFixture {
    database::testing::DataDir d;
    gui::ScriptedKit kit;
    std::unique_ptr<Admin> admin;

    AdminFixture() {
        d.s().kit = &kit;
        d.s().setMessages(&kit);
        admin = std::make_unique<Admin>(d.s());
        admin->dataDir = d.dir.path();
    }
    // The session outlives the kit, so it must let go of the kit as its message sink here.
    ~AdminFixture() { d.s().setMessages(nullptr); }
    platform::Session& s() { return d.s(); }
    Admin& a() { return *admin; }
    void play(const gui::Script& script) { kit.play(script); }

    // Empty tables of the schema with their indexes.
    void tables(std::initializer_list<const char*> names) {
        // A failed ASSERT leaves only this helper, not the test that called it; the table's name
        // in the output tells which one failed.
        for (const char* n : names) {
            database::Problems problems;
            ASSERT_TRUE(database::restructureTable(s(), database::table(n), problems)) << n;
            ASSERT_TRUE(database::reindexTable(s(), database::table(n), "", problems)) << n;
        }
    }
    // A row of a table.
    void row(const char* table, std::vector<std::pair<const char*, std::string>> fields) {
        s().areas().select(1);
        ASSERT_TRUE(database::openTable(s(), table, 1));
        platform::Table& t = s().areas().current();
        ASSERT_TRUE(t.append());
        for (auto& [name, value] : fields) {
            // The schema, not the caller, decides how the text is stored: "12.50" in an N field
            // becomes a Decimal, "20240131" in a D field a date, and other types take the text as
            // it is. A name the schema lacks fails the test.
            const auto* f = database::table(table).field(name);
            ASSERT_TRUE(f) << name;
            if (f->type == 'N') {
                platform::Decimal v;
                ASSERT_TRUE(platform::Decimal::parse(value, v));
                t.put(name, v);
            } else if (f->type == 'D') {
                t.put(name, platform::Date::fromDTOS(value));
            } else {
                t.put(name, value);
            }
        }
        t.commit();
        s().areas().closeAll();
    }
};

}  // namespace zq::shell::shtest
