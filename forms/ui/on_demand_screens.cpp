/*
 * Offers the printing of one invoice of a patient and turns the user's choice into the navigation
 * code of the next screen. The menu CTLD08100 runs a selector for its first two buttons; the
 * selector reads the patient's rows into memory, lets select() show them and has a batch made for
 * the chosen row. An empty string from a selector leaves the menu open, while a code closes it and
 * becomes its result. The lookup tables are closed again before a selector's list opens, so they
 * are not held while the user decides.
 */
#include "forms/ui/on_demand_screens.hpp"

#include "codes/tables/codetables.hpp"
#include "database/ids.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "forms/on_demand.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/kit.hpp"
#include "platform/gui/source.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::forms::ui {

namespace gui = platform::gui;
using platform::Table;
using platform::padded;
using platform::trimmed;

namespace {

std::string code(const char* table, std::string_view letter) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeText(*t, letter) : std::string();
}

// Pads up to `col` but never cuts: text that already reaches past `col` gets the new text directly
// behind it, and the later columns of that row may shift right.
void at(std::string& line, size_t col, const std::string& text) {
    if (line.size() < col) line.resize(col, ' ');
    line += text;
}

// Work areas of its own, apart from those of the session. The destructor closes them on every way
// out, also when a later open() throws because a table is in use.
struct Lookup {
    platform::WorkAreas areas;
    explicit Lookup(platform::Session& s) : areas(s) {}
    ~Lookup() { areas.closeAll(); }
    Table& open(const char* name, int order) {
        // As in xBase, area 0 stands for an unused one, so the tables opened earlier stay open
        // beside this one.
        areas.select(0);
        if (!database::openTable(areas, database::table(name), order))
            throw std::runtime_error(std::string("The table ") + name + " is in use by another user.");
        return areas.current();
    }
};

std::string personName(Table& p) {
    return trimmed(p.str("QDB04D")) + ", " + trimmed(p.str("QDB04B")) + " " + trimmed(p.str("QDB04C"));
}

struct Choice {
    std::string id;          // coverage or guarantor
    std::string carrier, insured;
};

// The list of one selector: its rows and what each row stands for.
struct Listing {
    // Both vectors grow together, one entry per record, because the row number the list returns is
    // used as the index into `choices`.
    std::vector<std::vector<std::string>> rows;
    std::vector<Choice> choices;
};

// `patient` must be padded to 8 characters: QDB07B holds the patient in its first 8 and the letter
// of the coverage order in the ninth. Records that lead to no coverage, carrier or person are
// still listed, with an error text in place of the name.
Listing coverages(platform::Session& s, const std::string& patient) {
    Listing l;
    Lookup db(s);
    Table& e = db.open("qdb070", 2);
    Table& cov = db.open("qdb060", 1);
    Table& car = db.open("qdb100", 1);
    Table& per = db.open("qdb040", 1);
    // The result of the seek needs no test: after a miss the record is at the end or belongs to
    // another patient, and the condition stops the loop at once.
    for (e.seek(patient); !e.eof() && e.str("QDB07B").compare(0, 8, patient) == 0; e.skip()) {
        const std::string id = trimmed(e.str("QDB07A"));
        std::string line = code("0008", e.str("QDB07B").substr(8, 1));
        Choice ch{id, "", ""};
        if (!id.empty() && cov.seek(padded(id, 10))) {
            ch.carrier = trimmed(cov.str("QDB06C"));
            ch.insured = trimmed(cov.str("QDB06B"));
            if (!ch.carrier.empty() && car.seek(padded(ch.carrier, 8)))
                at(line, 12, trimmed(car.str("QDB10B").substr(0, 30)));
            else
                at(line, 12, id + " " + ch.carrier + " error 100");
            if (!ch.insured.empty() && per.seek(padded(ch.insured, 8)))
                at(line, 46, personName(per));
            else
                at(line, 46, ch.insured + " error 040");
        } else {
            at(line, 12, id + " Error 060 ");
        }
        l.rows.push_back({line});
        l.choices.push_back(ch);
    }
    return l;
}

Listing guarantors(platform::Session& s, const std::string& patient) {
    Listing l;
    Lookup db(s);
    Table& r = db.open("qdb050", 2);
    Table& per = db.open("qdb040", 1);
    // The whole field is compared here, so an unpadded shorter id would match nothing.
    for (r.seek(patient); !r.eof() && r.str("QDB05B") == patient; r.skip()) {
        const std::string g = trimmed(r.str("QDB05A"));
        std::string line;
        if (!g.empty() && per.seek(padded(g, 8))) {
            line = padded(database::displayId(g), 14) + personName(per);
            const std::string rel = code("0017", r.str("QDB05C"));
            // Right-aligns the relationship to end at column 68: one of 6 characters widens the
            // line to 62 first. When both together reach 68 or more, it follows the name without a
            // gap.
            if (line.size() + rel.size() < 68) line.resize(68 - rel.size(), ' ');
            line += rel;
        } else {
            line = g + " errror not on file.";
        }
        l.rows.push_back({line});
        l.choices.push_back({g, "", ""});
    }
    return l;
}

// A selector dialog: the patient line, the list and "Select" / "Exit".
// Returns the chosen row, or -1.
int select(gui::Kit& kit, const std::string& title, const std::string& patientLine, const std::string& heading,
           Listing& l) {
    gui::RowsSource rows;
    rows.setRows(l.rows);
    gui::Dialog dlg(kit, title, 40, 40, 420, 620);
    dlg.say(10, 10, patientLine, 560).setId("Patient");
    gui::Browse& list = dlg.browse(40, 10, 280, 560, rows, {.columns = {{heading, 90}}});
    list.setId("List");
    int chosen = -1;
    dlg.button(340, 10, "Select", [&] {
        // With an empty list the button does nothing and the dialog stays open, so a returned row
        // always has a choice behind it.
        if (l.choices.empty()) return;
        chosen = static_cast<int>(list.current());
        dlg.end(1);
    });
    dlg.button(340, 100, "Exit", [&] { dlg.end(0); });
    dlg.setCloseResult(0);
    dlg.run();
    return chosen;
}

}  // namespace

namespace {

// What both selectors start from: the patient, its header line and the
// data of the batch they make.
struct Selection {
    std::string ret;            // the screen 081 was opened from
    std::string patient;        // 8
    std::string patientLine;
    OnDemand d;
};

Selection selection(platform::Session& s, const Screen081Call& c) {
    Selection sel;
    // Characters 7 to 9 name the screen to go back to: "000081034" gives "034". Padding first
    // keeps substr within the string when the code is short.
    sel.ret = padded(c.navigation, 9).substr(6, 3);
    sel.patient = padded(trimmed(c.person), 8);
    {
        // The inner block closes the patient table before the caller goes on to its list and
        // batch. A patient not on file leaves the header line empty.
        Lookup db(s);
        Table& p = db.open("qdb040", 1);
        if (trimmed(c.person) != "?" && !trimmed(c.person).empty() && p.seek(sel.patient))
            sel.patientLine = "Patient : " + database::displayId(sel.patient) + "  " + personName(p);
    }
    sel.d = OnDemand{.invoice = padded(c.invoice, 10), .patient = sel.patient, .institution = c.institution,
                     .provider = c.provider, .isysini = c.isysini, .today = platform::Date::today()};
    return sel;
}

void batchRefused(platform::Session& s) {
    s.messages().alert({"The batch could not be created: a table is in use by another user."});
}

}  // namespace

std::string CTLD08101(platform::Session& s, const Screen081Call& c) {
    if (!s.kit || trimmed(c.person) == "?" || trimmed(c.person).empty()) return {};
    const Selection sel = selection(s, c);
    Listing l = coverages(s, sel.patient);
    const int k = select(*s.kit, "On Demand Form Coverage Selection", sel.patientLine,
                         "Order      Carrier                         Guarantor", l);
    if (k < 0) return {};
    const Choice& ch = l.choices[static_cast<size_t>(k)];
    // The carrier is empty when the coverage record was not found or names none; no batch is made
    // then and the user is back at the menu.
    if (ch.carrier.empty()) return {};
    const std::string batch = newClaimBatch(s, sel.d, ch.id, ch.carrier, ch.insured);
    if (batch.empty()) {
        batchRefused(s);
        return {};
    }
    // The first two parts take 6 + 3 = 9 characters, so the carrier starts at character 10 and the
    // batch at 18. The padding to 8 holds these places for shorter ids.
    return "059081" + sel.ret + padded(ch.carrier, 8) + batch + sel.d.invoice;
}

std::string CTLD08102(platform::Session& s, const Screen081Call& c) {
    // The length test also turns away "?" and an empty id.
    if (!s.kit || trimmed(c.person).size() != 8) return {};
    const Selection sel = selection(s, c);
    Listing l = guarantors(s, sel.patient);
    const int k = select(*s.kit, "On Demand Form Guarantor Selector", sel.patientLine,
                         "System ID      Guarantor Name                      Relationship to Patient", l);
    if (k < 0) return {};
    const std::string g = l.choices[static_cast<size_t>(k)].id;
    const std::string batch = newInvoiceBatch(s, sel.d, g);
    if (batch.empty()) {
        batchRefused(s);
        return {};
    }
    return "052081" + sel.ret + padded(g, 8) + batch + sel.d.invoice;
}

std::string CTLD08100(platform::Session& s, const Screen081Call& c) {
    const std::string ret = padded(c.navigation, 9).substr(6, 3);
    // The result unless a selector succeeds: with "034" as the calling screen it is "034081034".
    const std::string nav = ret + "081" + ret;
    if (!s.kit) return nav;
    gui::Kit& kit = *s.kit;
    std::string result = nav;
    gui::Dialog dlg(kit, "On Demand Forms", 60, 60, 300, 420);
    // Ends the menu only for a code that is not empty, so "Exit" in a selector or a refused batch
    // returns the user to the menu.
    auto chosen = [&](const std::string& next) {
        if (next.empty()) return;
        result = next;
        dlg.end(1);
    };
    dlg.button(20, 20, "Print HCFA-1500 Insurance Form", [&] { chosen(CTLD08101(s, c)); }, {.width = 300});
    dlg.button(60, 20, "Print Invoice for Visit", [&] { chosen(CTLD08102(s, c)); }, {.width = 300});
    dlg.button(100, 20, "Print Statement of Account", [&] { dlg.end(0); }, {.width = 300});
    dlg.button(140, 20, "Exit", [&] { dlg.end(0); }, {.width = 300});
    dlg.setCloseResult(0);
    dlg.run();
    // These are the session's areas, not those of a Lookup; tables the caller had open in them are
    // closed too.
    s.areas().closeAll();
    return result;
}

}  // namespace zq::forms::ui
