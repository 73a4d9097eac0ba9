// The clinical reference databases: drugs (qdb480), weights and
// measurements (qdb600: unit tables and their components), foods (qdb610),
// diagnostic tests (qdb620) and test panels (qdb630). No display.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"
#include "platform/values.hpp"

namespace zq::records {

// Drugs "D0", foods "ND", tests "DT": the next number after the last row in
// id order, appended under the table's lock. "" when refused.
std::string addNumbered(platform::Session& s, std::string_view table, std::string_view prefix);

// The shared tables (qdb600 "WM"/"TC", qdb630 "XP"/"XC"): the id comes from
// the row before the prefix's sentinel ("WM999999" ...), which is appended
// with the first id. The new row is appended under the table's lock and
// holds the id; "" when refused.
std::string addSentinel(platform::Session& s, std::string_view table, std::string_view prefix);

struct RefRow {
    std::string id, name;
};
// Unit tables ("WM" 000001..999998) and panels ("XP"), in id order.
std::vector<RefRow> unitTables(platform::Session& s);
std::vector<RefRow> panels(platform::Session& s);
// The components of a unit table (order 3).
std::vector<RefRow> components(platform::Session& s, std::string_view tableId);
// Drugs, foods or tests: id and name in id order.
std::vector<RefRow> rows(platform::Session& s, std::string_view table);

// CTL38203C: the component's name, or "".
std::string componentName(platform::Session& s, std::string_view componentId);

struct Component {
    std::string id, name, kind = "A", relative, table;
    platform::Decimal value = platform::Decimal(1, 0);
};
bool readComponent(platform::Session& s, std::string_view id, Component& out);
// Adds a component ("TC" id, kind "A", value 1, `tableId`); "" when refused.
std::string addComponent(platform::Session& s, std::string_view tableId);

enum class Saved { Done, Locked, NotFound };
// Writes fields by name on the row `id` of `table` under its record lock;
// a refused lock writes nothing. Numbers are exact decimals.
struct FieldValue {
    std::string field;
    std::string text;          // for C fields
    platform::Decimal number;  // for N fields
};
Saved saveFields(platform::Session& s, std::string_view table, std::string_view id,
                 const std::vector<FieldValue>& values);
// Reads the named fields of row `id` (N fields as exact text); false when
// the row is missing.
bool readFields(platform::Session& s, std::string_view table, std::string_view id,
                const std::vector<std::string>& fields, std::vector<std::string>& out);

// The seven standard tables of "Generate Weights and Measurement Table".
struct StandardComponent {
    const char* name;
    int value;        // per the relative; 1 for the base
    int relativeTo;   // index of the relative in the list; -1 for the base
};
struct StandardTable {
    const char* button;
    const char* name;
    std::vector<StandardComponent> components;
};
const std::vector<StandardTable>& standardTables();
// Appends table `n` (0-based) and its components; returns the table id, ""
// when refused.
std::string generateStandardTable(platform::Session& s, size_t n);

// Panel members: test id and the shown row ("DT000001  Name" or
// "DT000009 not on file"), with the member's own id.
struct Member {
    std::string id, test, row;
};
std::vector<Member> members(platform::Session& s, std::string_view panelId);
std::string addMember(platform::Session& s, std::string_view panelId, std::string_view testId);
Saved removeRow(platform::Session& s, std::string_view table, std::string_view id);

}  // namespace zq::records
