/*
 * Turns database tables into printable text in two stages that meet in a plain list of lines. A
 * list builder reads its table from top to end and adds one or more lines per record, leaving out
 * the fields whose switch is off. listingPages then cuts such a list into numbered pages without
 * knowing where a record begins, so one record may run over two pages. listingMember ties the
 * stages together: its entries hold the titles, the column headings per order, the switch names
 * and the builder to call.
 */
#include "forms/listings.hpp"

#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::forms {

namespace {

using platform::Table;

// Columns count from 0. A line shorter than col is filled with blanks first, so "ab" at column 5
// gets three blanks before the text. A longer line is never cut; the text then follows directly.
void at(std::string& line, size_t col, const std::string& text) {
    if (line.size() < col) line.resize(col, ' ');
    line += text;
}

// The shared loop of the one-table listings: row is called once per record, with the table
// standing on it, and adds its lines to out. A table that cannot be opened raises an error, which
// keeps that case apart from an empty table.
template <class F>
std::vector<std::string> walk(platform::Session& s, const char* table, int order, F row) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::openTable(areas, database::table(table), order))
        throw platform::Error(std::string("The table ") + table + " is in use by another user.");
    Table& t = areas.current();
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip()) row(t, out);
    areas.closeAll();
    // The row callbacks add at least one line per record, so an empty list here means that no
    // record was visited.
    if (out.empty()) out.push_back("Empty Database");
    return out;
}

using platform::padded;
using platform::trimmed;

// A table that is not found gives an empty text, not an error.
std::string code(const char* table, std::string_view letter) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeText(*t, letter) : std::string();
}

// Switches count from 1, and one beyond the end of the string counts as on: with "AI", switch 1 is
// on, 2 is off and 3 is on.
bool on(const std::string& switches, size_t k) { return switches.size() < k || switches[k - 1] == 'A'; }

// The address and phone lines that carriers, referring sources and
// patients share (switches 1-4), from the named fields.
void addressLines(Table& t, const std::string& sw, const char* const (&f)[6], std::vector<std::string>& out) {
    // A switch that is on adds its line even when the field is blank, so the number of lines per
    // record depends on the switches alone. The order of f matters: entries 2 to 4 are joined into
    // one line under switch 3, and entry 5 belongs to switch 4.
    const std::string five(5, ' ');
    if (on(sw, 1)) out.push_back(five + t.str(f[0]));
    if (on(sw, 2)) out.push_back(five + t.str(f[1]));
    if (on(sw, 3)) out.push_back(five + t.trim(f[2]) + ", " + t.trim(f[3]) + " " + t.trim(f[4]));
    if (on(sw, 4)) out.push_back(five + t.str(f[5]));
}

// "###-##-####" from nine digits; another value is kept as it is.
std::string ssnShown(const std::string& v) {
    // Only the length after trimming is tested. "123456789" becomes "123-45-6789"; a value that
    // already has its dashes is 11 long and passes unchanged.
    const std::string d = trimmed(v);
    if (d.size() != 9) return d;
    return d.substr(0, 3) + "-" + d.substr(3, 2) + "-" + d.substr(5);
}

}  // namespace

// next carries the position from page to page. Of 100 lines, page 1 takes 53 and page 2 the other
// 47, which leaves 7 of its slots blank. Every page comes to 60 lines: three headers, two rules,
// 54 slots and the closing line.
std::vector<std::vector<std::string>> listingPages(const std::vector<std::string>& lines, const ListingPageHead& h) {
    constexpr size_t kPerPage = 53, kSlots = 54;
    std::vector<std::vector<std::string>> pages;
    size_t next = 0;
    // The test for page 1 gives an empty list its one page. Later pages are begun only while lines
    // remain, so exactly 53 lines make one page, not two.
    for (int page = 1; page == 1 || next < lines.size(); ++page) {
        std::vector<std::string> p;
        std::string l1;
        at(l1, static_cast<size_t>(h.titleColumn), h.title);
        at(l1, 121, "Page : ");
        // Numbers below 1000 are filled to four places. After a title that ends before column 121,
        // the label's 7 characters and these 4 bring the line to 132, the width of the rules.
        const std::string n = std::to_string(page);
        l1 += std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n;
        p.push_back(l1);
        const std::string sorted = "Sorted by : " + h.orderName;
        std::string l2;
        // Half the text's length is taken from the middle column 66: "Sorted by : Code" has 16
        // characters and starts at column 58.
        at(l2, 66 - sorted.size() / 2, sorted);
        at(l2, 112, "Printed : " + h.date);
        p.push_back(l2);
        p.push_back(h.heading);
        p.push_back(std::string(132, '='));
        // The last slot fails the first test before next++ is reached, so it stays blank without
        // using up a line.
        for (size_t slot = 0; slot < kSlots; ++slot)
            p.push_back(slot < kPerPage && next < lines.size() ? lines[next++] : std::string());
        p.push_back(std::string(132, '='));
        // next already stands past this page's lines, so this is the same test that decides
        // whether the loop makes another page.
        if (next < lines.size())
            p.push_back(std::string(120, ' ') + "Continued.");
        else
            p.push_back(h.endLine.empty() ? std::string(91, ' ') + "End of " + h.title : h.endLine);
        pages.push_back(std::move(p));
    }
    return pages;
}

std::vector<std::string> diagnosisListing(platform::Session& s, int order) {
    // The order picks both the table order and the column that leads the line.
    return walk(s, "qdb080", order, [&](Table& t, std::vector<std::string>& out) {
        out.push_back(order == 2 ? "  " + t.str("QDB08B") + "    " + t.str("QDB08A")
                                 : "  " + t.str("QDB08A") + "    " + t.str("QDB08B"));
    });
}

std::vector<std::string> procedureListing(platform::Session& s, int order, const std::string& switches) {
    return walk(s, "qdb090", order, [&](Table& t, std::vector<std::string>& out) {
        std::string l;
        // In order 2 the description leads and is printed whatever switch 1 says; the switch
        // counts only when the code leads.
        if (order == 2)
            l = "  " + t.str("QDB09B") + "    " + t.str("QDB09A");
        else {
            l = "  " + t.str("QDB09A");
            if (on(switches, 1)) l += "    " + t.str("QDB09B");
        }
        // A field that is off takes its gap with it, so the fields after it move left.
        if (on(switches, 2)) l += "     " + t.num("QDB09C").str(9, 2);
        if (on(switches, 3)) l += "     " + t.num("QDB09F").str(3, 0);
        out.push_back(l);
    });
}

std::vector<std::string> carrierListing(platform::Session& s, int order, const std::string& switches) {
    static constexpr const char* kFields[6] = {"QDB10C", "QDB10D", "QDB10E", "QDB10F", "QDB10G", "QDB10I"};
    return walk(s, "qdb100", order, [&](Table& t, std::vector<std::string>& out) {
        out.push_back(order == 2 ? "  " + t.str("QDB10B") + "    " + t.str("QDB10A")
                                 : "  " + t.str("QDB10A") + "    " + t.str("QDB10B"));
        addressLines(t, switches, kFields, out);
        // One switch covers two fields: QDB10H as stored, and QDB10N turned into its text from
        // table 0036.
        if (on(switches, 5)) out.push_back("     " + t.str("QDB10H") + "  " + code("0036", t.str("QDB10N")));
    });
}

std::vector<std::string> modifierListing(platform::Session& s, int order, const std::string& switches) {
    // The walk uses order 1 whatever the caller passes; order 2 only changes which column leads,
    // and the rows keep the same sequence.
    return walk(s, "qdb170", 1, [&](Table& t, std::vector<std::string>& out) {
        std::string l;
        if (order == 2)
            l = "  " + t.str("QDB17B") + "    " + t.str("QDB17A");
        else {
            l = "  " + t.str("QDB17A");
            if (on(switches, 1)) l += "    " + t.str("QDB17B");
        }
        if (on(switches, 2)) l += "    " + t.num("QDB17C").str(3, 0);
        out.push_back(l);
    });
}

std::vector<std::string> referringListing(platform::Session& s, int order, const std::string& switches) {
    static constexpr const char* kFields[6] = {"QDB32D", "QDB32E", "QDB32F", "QDB32G", "QDB32H", "QDB32J"};
    // Up to three tables are read side by side, so each gets its own work area in place of the
    // single one in walk: 1 for the sources, 2 for their contracts, 3 for the carriers.
    platform::WorkAreas areas(s);
    auto open = [&](int area, const char* name, int ord) -> Table& {
        areas.select(area);
        if (!database::openTable(areas, database::table(name), ord))
            throw platform::Error(std::string("The table ") + name + " is in use by another user.");
        return areas.current();
    };
    // Both tables are opened only when switch 5 asks for them. The two pointers are set or null
    // together, which is why the loop tests contracts alone.
    Table* contracts = on(switches, 5) ? &open(2, "qdb020", 1) : nullptr;
    Table* carriers = contracts ? &open(3, "qdb100", 1) : nullptr;
    Table& t = open(1, "qdb320", order);
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip()) {
        const std::string name = t.trim("QDB32B") + ", " + t.trim("QDB32C");
        out.push_back(order == 2 ? "  " + name + "    " + t.str("QDB32A") : "  " + t.str("QDB32A") + "    " + name);
        addressLines(t, switches, kFields, out);
        const std::string id = t.str("QDB32A");
        // A blank id is passed over, as it would match contracts whose own id part is blank.
        if (contracts && !trimmed(id).empty()) {
            // The seek's result is not needed, because the loop condition checks the key itself
            // and stops at the first other id. The key is eight characters of source id, then
            // eight of carrier id: "REF00001CAR00002" gives carrier "CAR00002".
            for (contracts->seek(id); !contracts->eof() && contracts->str("QDB02A").compare(0, 8, id) == 0;
                 contracts->skip()) {
                const std::string key = contracts->str("QDB02A");
                const std::string carrier = key.size() > 8 ? key.substr(8, 8) : std::string();
                // A contract without a carrier id, or whose carrier is not found, gets no line;
                // continue still runs the loop's skip(). The seek also places carriers on the
                // record read next.
                if (trimmed(carrier).empty() || !carriers->seek(padded(carrier, 8))) continue;
                out.push_back("     " + contracts->str("QDB02B") + "  " + carriers->str("QDB10B"));
            }
        }
        out.push_back("             - - - - - - - - - - - - - ");
    }
    areas.closeAll();
    if (out.empty()) out.push_back("Empty Database");
    return out;
}

std::vector<std::string> patientListing(platform::Session& s, int order, const std::string& switches) {
    static constexpr const char* kFields[6] = {"QDB04E", "QDB04F", "QDB04G", "QDB04H", "QDB04I", "QDB04K"};
    return walk(s, "qdb040", order, [&](Table& t, std::vector<std::string>& out) {
        const std::string last = t.trim("QDB04D"), first = t.trim("QDB04B"), mi = t.trim("QDB04C");
        const std::string id = t.str("QDB04A");
        const std::string name = last + ", " + first + " " + mi;
        std::string l;
        // Orders 2 to 4 fill the name to 48 places and put the id behind it. Any other value, 1
        // included, leads with the id and adds a point after the middle initial, as in "Smith, Ann
        // B.".
        switch (order) {
            case 2: l = "  " + padded(name, 48) + id; break;
            // A dashed number takes 11 of the 14 places, leaving three blanks before the name.
            case 3: l = "  " + padded(ssnShown(t.str("QDB04L")), 14) + padded(name, 48) + id; break;
            case 4: {
                const std::string alt = t.trim("QDB04Q");
                // An alternate id of 14 or more characters is kept whole, and the name follows it
                // without a gap.
                l = "  " + (alt.size() < 14 ? padded(alt, 14) : alt) + padded(name, 48) + id;
                break;
            }
            default: l = "  " + trimmed(id) + "    " + last + ", " + first + (mi.empty() ? "" : " " + mi + ".");
        }
        out.push_back(l);
        addressLines(t, switches, kFields, out);
    });
}

const ListingMember& listingMember(Listing which) {
    static const std::string idHead = "   ID        Name       ";
    static const std::string nameHead = "   Name                                               ID  ";
    static const std::string codeHead = "   Code      Description";
    static const std::string descHead = "   Description                                        Code";
    // These names must keep the sequence of switches 1 to 4 in addressLines. with() works on a
    // copy and appends the name of the fifth.
    static const std::vector<std::string> address = {"First Address", "Second Address", "City, State and Zip",
                                                     "Phone Number"};
    auto with = [](std::vector<std::string> v, const char* last) {
        v.push_back(last);
        return v;
    };
    // The enumerators of Listing index this array, so both must keep the same sequence: Modifiers
    // is 3 and takes the fourth entry. The diagnosis builder has no switches parameter, so a
    // lambda without captures fits it to the build pointer. The array is built at the first call
    // and lives until the program ends, so the returned reference stays valid.
    static const ListingMember members[] = {
        {"Insurance Carrier Database Listing", "Insurance Carrier Listing", "Sort Insurance Carriers", 52,
         {{"ID", "ID", idHead}, {"Name", "Name", nameHead}}, with(address, "Carrier Type and Payor ID"),
         carrierListing},
        {"Diagnosis Code Database Listing", "Diagnosis Code Listing", "Sort Diagnosis Codes", 52,
         {{"Code", "Code", codeHead}, {"Description", "Description", descHead}}, {},
         [](platform::Session& s, int order, const std::string&) { return diagnosisListing(s, order); }},
        {"Procedure Code Database Listing", "Procedure Code Listing", "Sort Procedure Codes", 52,
         {{"Code", "Code", codeHead}, {"Description", "Description", descHead}},
         {"Description", "Basic Unit Fee", "Basic Unit Value"}, procedureListing},
        {"Modifier Code Database Listing", "Modifier Code Listing", "Sort Modifier Codes", 52,
         {{"Code", "Code", codeHead}, {"Description", "Description", descHead}},
         {"Description", "Units Value", "Carrier Specific"}, modifierListing},
        {"Referring Source Database Listing", "Referring Source Listing", "Sort Referring Sources", 52,
         {{"ID", "ID", idHead}, {"Name", "Name", nameHead}}, with(address, "Insurance Contract IDs"),
         referringListing},
        {"Patient Listing", "Patient Listing", "Sort Patients", 60,
         {{"ID", "System ID", "   ID        Name "},
          {"Name", "Name", "   Name                                                ID "},
          {"Social Security Number", "Social Security Number", "   Name                                                ID "},
          {"Alternate ID", "Alternate ID", "   Name                                                ID "}},
         with(address, "Coverage"), patientListing},
    };
    return members[static_cast<int>(which)];
}

}  // namespace zq::forms
