/*
 * Builds an HTML page that documents the practice database, and answers whether a claim line's
 * procedure and diagnosis are on file under a benefit. The page starts with linked record counts,
 * goes on to the records of four tables with their contracts or carriers, and ends with the
 * persons by ID and by name. Document appends to one string while it walks tables in numbered work
 * areas; pointers kept to open tables have to be dropped once the areas are closed. The claim
 * analyser functions at the end open their own areas and share just the table opener and the key
 * layout.
 */
#include "forms/database_doc.hpp"

#include <algorithm>
#include <functional>

#include "codes/tables/codetables.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::forms {

namespace {

using platform::Table;
using platform::trimmed;

const std::string Q = "\"";

// A table of the document, opened in an area of `areas`.
Table& open(platform::WorkAreas& areas, int area, const char* name, int order) {
    // The area has to be selected first, since openTable and current() are given no area number.
    // Callers go on using the returned reference while other areas are opened and selected.
    areas.select(area);
    // A failed open ends the whole build: nothing here catches the exception, so
    // writeDatabaseDocument then writes no file.
    if (!database::openTable(areas, database::table(name), order))
        throw platform::Error(std::string("The table ") + name + " is in use by another user.");
    return areas.current();
}

// The sections of the table of contents: number, label, table.
struct Count {
    const char* number;
    const char* label;
    const char* table;
};
// The number becomes the target of the contents link. 0001 to 0004 have to match the numbers in
// sections(), and 0008 the anchor written by personSelection().
constexpr Count kCounts[] = {
    {"0001", "Institution Records", "qdb260"},
    {"0002", "Provider Records", "qdb010"},
    {"0003", "Refering Source Records", "qdb320"},
    {"0004", "Clearing Service Records", "qdb500"},
    {"0005", "Insurance Carrier Records", "qdb100"},
    {"0006", "Provider Contract Records", "qdb020"},
    {"0007", "Provider Site Records", "qdb180"},
    {"0008", "Patient/Guarantor Records", "qdb040"},
    {"0009", "Relation Records", "qdb050"},
    {"0010", "Patient Contract Records", "qdb060"},
    {"0011", "Patient Enrollment Records", "qdb070"},
    {"0012", "Processing Batch Header Records", "qdb200"},
    {"0013", "Insurance Carrier Header Processing Records", "qdb210"},
    {"0014", "Claim Header Processing Records", "qdb220"},
    {"0015", "Claim Detail Processing Records", "qdb230"},
    {"0016", "Patient Invoice Processing Records", "qdb240"},
    {"0017", "Invoice Records", "qdb120"},
    {"0018", "Diagnosis Codes", "qdb080"},
    {"0019", "Procedure Codes", "qdb090"},
};

// One labelled value of a record block: label and field.
struct Label {
    const char* text;
    // Null means that no single field holds the value; section() then joins QDB32B and QDB32C with
    // a comma, so a null fits table qdb320 alone.
    const char* field;
};

// The sections 0001 to 0004: their table, heading and labels.
struct Section {
    const char* number;
    const char* table;
    const char* heading;
    // The first label has to be the record's ID field and never null: section() takes the key for
    // the contract or carrier lookup from it.
    std::vector<Label> labels;
    enum class Name { Field, LastFirst } name;
    // Owner lists the qdb020 contracts whose key starts with the record's ID; ClearingService
    // lists the qdb100 carriers whose QDB10Q equals it.
    enum class Contracts { Owner, ClearingService } contracts;
};

const std::vector<Section>& sections() {
    static const std::vector<Section> all = {
        {"0001", "qdb260", "<B>Institution Records</B><BR>",
         {{"System ID : ", "QDB26A"}, {"Name : ", "QDB26B"}, {"Address Line 1 : ", "QDB26C"},
          {"Address Line 2 : ", "QDB26D"}, {"City : ", "QDB26E"}, {"State: ", "QDB26F"}, {"Zip Code : ", "QDB26G"},
          {"Contact : ", "QDB26H"}, {"Phone : ", "QDB26I"}, {"Federal Tax ID : ", "QDB26L"},
          {"Taxonomy Code : ", "QDB26M"}, {"NPI : ", "QDB26O"}},
         Section::Name::Field, Section::Contracts::Owner},
        {"0002", "qdb010", "<BR><B>Provider Records</B><BR>",
         {{"System ID : ", "QDB01A"}, {"Name : ", "QDB01B"}, {"Address Line 1 : ", "QDB01C"},
          {"Address Line 2 : ", "QDB01D"}, {"City : ", "QDB01E"}, {"State: ", "QDB01F"}, {"Zip Code : ", "QDB01G"},
          {"Contact : ", "QDB01H"}, {"Phone : ", "QDB01I"}, {"Federal Tax ID : ", "QDB01K"},
          {"Taxonomy Code : ", "QDB01Q"}},
         Section::Name::Field, Section::Contracts::Owner},
        {"0003", "qdb320", "<BR><B>Referring Source Records</B><BR>",
         {{"System ID : ", "QDB32A"}, {"Name : ", nullptr}, {"Address Line 1 : ", "QDB32D"},
          {"Address Line 2 : ", "QDB32E"}, {"City : ", "QDB32F"}, {"State: ", "QDB32G"}, {"Zip Code : ", "QDB32H"},
          {"Contact : ", "QDB32I"}, {"Phone : ", "QDB32J"}, {"Federal Tax ID : ", "QDB32Q"},
          {"Taxonomy Code : ", "QDB32R"}},
         Section::Name::LastFirst, Section::Contracts::Owner},
        {"0004", "qdb500", "<BR><B>Clearing Service Records</B><BR>",
         {{"System ID : ", "QDB50A"}, {"Name : ", "QDB50B"}, {"Address Line 1 : ", "QDB50C"},
          {"Address Line 2 : ", "QDB50D"}, {"City : ", "QDB50E"}, {"State: ", "QDB50F"}, {"Zip Code : ", "QDB50G"},
          {"Contact : ", "QDB50H"}, {"Phone : ", "QDB50I"}},
         Section::Name::Field, Section::Contracts::ClearingService},
    };
    return all;
}

// An unknown table gives an empty text, so the page shows a blank there instead of failing.
std::string code(const char* table, std::string_view letter) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeText(*t, letter) : std::string();
}

// One instance serves one build(): out_ is appended to and never cleared, so a second call would
// return the first page with the second after it.
class Document {
public:
    Document(platform::Session& s, std::string le) : s_(s), areas_(s), le_(std::move(le)) {}

    std::string build(const std::string& date, const std::string& time) {
        const std::string stamp = date + "  " + time;
        for (const char* l : {"<HTML>", "<HEAD>", "<TITLE>Database Document</TITLE>", "</HEAD>"}) line(l);
        line("<BODY BGCOLOR=" + Q + "ffffff" + Q + ">");
        line("Generated :" + stamp + "<BR>");
        for (const char* l : {"<STRONG><BIG>Database Document</BIG></STRONG><BR>", "<HR>", "<CENTER>"}) line(l);
        line("<A name=" + Q + "0000" + Q + "><H2><I><B>Database Sumary</B><BR> [Table of Contents]</I></H2></A>");
        for (const Count& c : kCounts) {
            Table& t = open(areas_, 1, c.table, 0);
            const std::string n = std::to_string(t.recCount());
            // Right-aligns the count in 10 characters: "1234" gets six spaces before it. The size
            // test matters because 10 - n.size() is unsigned and would wrap for a longer number.
            line("<A HREF=" + Q + "#" + c.number + Q + ">" + c.label + " = " +
                 std::string(n.size() < 10 ? 10 - n.size() : 0, ' ') + n + "</A><BR>");
            // Area 1 is freed here for the next table of the list.
            areas_.closeAll();
        }
        line("<BR><BR></CENTER>");
        for (const Section& sec : sections()) {
            section(sec);
            // From here the pointers in carriers_ and contracts_ no longer refer to open tables.
            // The next section() or personsById() sets them to null before any lookup.
            areas_.closeAll();
        }
        personSelection();
        personsById();
        areas_.closeAll();
        personsByName();
        areas_.closeAll();
        line("<HR>");
        line("<A HREF=" + Q + "?logout" + Q + ">[Logout]</A>");
        line("Generatedd : " + stamp);
        line("</BODY>");
        line("</HTML>");
        return out_;
    }

private:
    // Writes the text as it stands, markup included, so values from records have to be escaped by
    // the caller, mostly through h().
    void line(std::string_view text) {
        out_ += text;
        out_ += le_;
    }
    static std::string h(std::string_view v) { return htmlEscaped(trimmed(v)); }
    void anchor(const std::string& name) { line("<A name=" + Q + name + Q + "></A>"); }
    void link(const std::string& target, const std::string& text) {
        line("<A HREF=" + Q + "#" + target + Q + ">" + text + "</A><BR>");
    }
    void tocLink() { link("0000", " [Table of Contents]"); }

    // A carrier by id in area 9: its name, or nothing when not on file.
    bool carrier(const std::string& id, std::string& name) {
        Table& c = carriers();
        // A blank ID is refused before the seek, and a trimmed one is padded back to the 8
        // characters of the key: "AB12" is sought with four spaces after it. The name is left
        // untouched when the result is false.
        if (trimmed(id).empty() || !c.seek(platform::padded(id, 8))) return false;
        name = c.trim("QDB10B");
        return true;
    }
    // Opens the carrier table on first use and keeps it for later lookups. Area 9 is used for
    // nothing else in this class, so a lookup does not disturb the loops running in areas 1 to 6.
    Table& carriers() {
        if (!carriers_) carriers_ = &open(areas_, 9, "qdb100", 1);
        return *carriers_;
    }

    // Writes one block per record in order 1, each followed by its contracts or carriers. The two
    // pointers are cleared first because build() closed the areas after the previous step.
    void section(const Section& sec) {
        carriers_ = nullptr;
        contracts_ = nullptr;
        line("<HR>");
        anchor(sec.number);
        tocLink();
        line(sec.heading);
        Table& t = open(areas_, 1, sec.table, 1);
        t.goTop();
        if (t.eof()) {
            line("Database Empty<BR>");
            return;
        }
        for (; !t.eof(); t.skip()) {
            for (const Label& l : sec.labels) {
                const std::string v = l.field ? h(t.str(l.field))
                                              : h(t.trim("QDB32B") + ", " + t.trim("QDB32C"));
                line(std::string(l.text) + v + "<BR>");
            }
            // Read with str() and not trimmed: ownerContracts() compares the first 8 characters of
            // a key with the whole ID, so a shortened ID would match nothing.
            const std::string id = t.str(sec.labels.front().field);
            if (sec.contracts == Section::Contracts::Owner)
                ownerContracts(id);
            else
                serviceCarriers(id);
        }
    }

    // Walks the contracts of one owner. The key QDB02A holds the owner's ID in characters 1-8 and
    // the carrier's in 9-16, so in key order an owner's contracts stand together and the loop can
    // stop at the first other prefix.
    void ownerContracts(const std::string& id) {
        if (!contracts_) contracts_ = &open(areas_, 2, "qdb020", 1);
        Table& k = *contracts_;
        // Without this test a blank ID would list contracts that have a blank owner.
        if (trimmed(id).empty()) return;
        // The result of the seek is not needed: after a miss the loop condition fails at once,
        // either at the end of the table or on another owner's record.
        for (k.seek(id); !k.eof() && k.str("QDB02A").compare(0, 8, id) == 0; k.skip()) {
            const std::string key = k.str("QDB02A");
            // A key of 8 characters or fewer has no carrier part; the empty ID then makes
            // carrier() return false and the error line is written.
            const std::string carrierId = key.size() > 8 ? trimmed(key.substr(8, 8)) : std::string();
            line("<BR>");
            std::string name;
            if (carrier(carrierId, name)) {
                line("Contract Carrier System ID : " + h(carrierId) + "<BR>");
                line("Carrier Name : " + h(name) + "<BR>");
            } else {
                line("Error : " + h(carrierId) + " : Carrier ID not on file  <BR>");
            }
            line("Insurance ID : " + h(k.str("QDB02B")) + "<BR>");
        }
    }

    // Uses the carrier table in order 3, where the carriers of one clearing service follow each
    // other, and in its own area, apart from the order 1 lookups of carriers().
    void serviceCarriers(const std::string& id) {
        Table& c = open(areas_, 3, "qdb100", 3);
        if (trimmed(id).empty()) return;
        for (c.seek(id); !c.eof() && c.str("QDB10Q") == id; c.skip()) {
            line("<BR>");
            line("Contract Carrier System ID : " + h(c.str("QDB10A")) + "<BR>");
            line("Carrier Name : " + h(c.str("QDB10B")) + "<BR>");
        }
    }

    void personSelection() {
        line("<HR>");
        line("<CENTER>");
        line("<H2>Patient/ Gurantor Database Selection</H2>");
        anchor("0008");
        tocLink();
        link("0008A", " Patient/Gurantor in ID Order");
        link("0008B", " Patient/Gurantor in Name Order");
        link("0008C", " Patient/Gurantor in Alternate ID Order");
        line("</CENTER>");
        line("<BR><BR>");
    }

    void personLinks() {
        tocLink();
        link("0008", " [Patient/Gurantor Database Selection]");
    }

    // Both separators are written even when the middle field is empty: "ANN", "" and "LEE" with a
    // space between give two spaces in a row.
    static std::string fullName(const Table& p, const std::string& between) {
        return trimmed(p.str("QDB04B")) + between + trimmed(p.str("QDB04C")) + between + trimmed(p.str("QDB04D"));
    }

    // For each person, follows the links from table to table: relations with QDB05B equal to the
    // person give a guarantor (QDB05A), the guarantor's coverages (QDB06B) give contracts
    // (QDB06A), and the enrollments of a contract (QDB07A) are searched for the person again.
    void personsById() {
        carriers_ = nullptr;
        contracts_ = nullptr;
        line("<HR>");
        anchor("0008A");
        personLinks();
        Table& p = open(areas_, 1, "qdb040", 1);
        Table& invoices = open(areas_, 2, "qdb120", 2);
        Table& relations = open(areas_, 3, "qdb050", 2);
        // The person table is opened a second time on purpose: looking up a guarantor in area 1
        // would move the record that the outer loop stands on.
        Table& guarantors = open(areas_, 4, "qdb040", 1);
        Table& coverages = open(areas_, 5, "qdb060", 2);
        Table& enrollments = open(areas_, 6, "qdb070", 1);
        p.goTop();
        if (p.eof()) return;
        line("<BR><B>Patient/Guarantor Records</B><BR>");
        for (; !p.eof(); p.skip()) {
            const std::string id = p.str("QDB04A");
            line("<HR>");
            line("<TABLE>");
            line("<TD width='190' valign='top'>");
            // personsByName() links to this anchor with the same trimmed and escaped ID, so both
            // places have to form it alike.
            anchor(h(id));
            line("System ID : " + h(id) + "<BR>");
            personLinks();
            line("</TD>");
            line("<TD width='400' valign='top'>");
            line(" Name : " + h(fullName(p, " ")) + "<BR>");
            line(" Address Line 1 : " + h(p.str("QDB04E")) + "<BR>");
            line(" Address Line 2 : " + h(p.str("QDB04F")) + "<BR>");
            line(" City : " + h(p.str("QDB04G")) + "<BR>");
            line(" State: " + h(p.str("QDB04H")) + "<BR>");
            line(" Zip Code : " + h(p.str("QDB04I")) + "<BR>");
            line("<BR>");
            if (!trimmed(id).empty())
                for (invoices.seek(id); !invoices.eof() && invoices.str("QDB12C").compare(0, 8, id) == 0;
                     invoices.skip()) {
                    line("Invoice# : " + h(invoices.str("QDB12A")));
                    line("<BR>");
                }
            line("</TD>");
            line("<TD width='400' valign='top'>");
            if (!trimmed(id).empty())
                for (relations.seek(id); !relations.eof() && relations.str("QDB05B") == id; relations.skip()) {
                    const std::string g = relations.str("QDB05A");
                    // A guarantor that is not on file loses just the name lines; the coverages
                    // under that ID are still walked below. A blank guarantor is passed over
                    // entirely.
                    if (!trimmed(g).empty() && guarantors.seek(g)) {
                        line("<BR>Guarantor : ");
                        line(h(fullName(guarantors, " ")) + " - System ID : " + h(g) + " <BR> Relationship : " +
                             htmlEscaped(code("0017", relations.str("QDB05C"))) + "<BR>");
                    }
                    if (trimmed(g).empty()) continue;
                    for (coverages.seek(g); !coverages.eof() && coverages.str("QDB06B") == g; coverages.skip()) {
                        const std::string contract = coverages.str("QDB06A");
                        // The seek also places the table on the contract's first enrollment, where
                        // the inner loop starts.
                        if (!enrollments.seek(contract)) {
                            line("No one enrolled in contarct : " + h(contract) + "<BR>");
                            continue;
                        }
                        for (; !enrollments.eof() && enrollments.str("QDB07A") == contract; enrollments.skip()) {
                            const std::string who = enrollments.str("QDB07B");
                            // A contract may enroll several persons. QDB07B starts with the
                            // 8-character person ID, and the ninth character is the letter looked
                            // up in code table 0008.
                            if (who.compare(0, 8, id) != 0) continue;
                            line(" " + htmlEscaped(code("0008", who.size() > 8 ? who.substr(8, 1) : "")) + " ");
                            std::string name;
                            const std::string carrierId = trimmed(coverages.str("QDB06C"));
                            if (carrier(carrierId, name))
                                line("Coverage <BR> " + h(name) + "  System ID :" + h(carrierId) + "<BR>");
                            else
                                line("Carrier Error :" + h(carrierId) + "<BR>");
                            line("Insurance ID : " + h(enrollments.str("QDB07D")) + "<BR>");
                        }
                    }
                }
            line("<BR>");
            line("</TD>");
            line("</TABLE>");
        }
    }

    // Lists the persons in order 2 as links to the blocks written by personsById(). The areas have
    // to be closed in between, as area 1 is opened again in another order.
    void personsByName() {
        line("<HR>");
        anchor("0008B");
        personLinks();
        Table& p = open(areas_, 1, "qdb040", 2);
        p.goTop();
        if (p.eof()) return;
        line("<BR><B>Patient/Gurantor in Name Order</B><BR>");
        for (; !p.eof(); p.skip()) {
            const std::string last = trimmed(p.str("QDB04D")), first = trimmed(p.str("QDB04B"));
            const std::string mi = trimmed(p.str("QDB04C"));
            std::string text = " - " + last + ", " + first;
            if (!mi.empty()) text += " " + mi + ".";
            // Fills last and first name up to 40 characters: SMITH and ANN make 8, so 32 dashes
            // follow. The initial and the punctuation are not counted. The signed type lets a
            // longer name go below zero, which the next line turns into no dashes.
            const long dashes = 40L - static_cast<long>((last + first).size());
            text += " " + std::string(dashes > 0 ? dashes : 0, '-') + "  " + trimmed(p.str("QDB04A"));
            // The fields were joined unescaped, so the visible text is escaped here, once, as a
            // whole.
            line("<A HREF=" + Q + "#" + h(p.str("QDB04A")) + Q + ">" + htmlEscaped(text) + "</A><BR>");
        }
    }

    platform::Session& s_;
    platform::WorkAreas areas_;
    std::string le_;
    std::string out_;
    // Points into areas_ and owns nothing; null means not opened since the areas were last closed.
    // The same holds for contracts_.
    Table* carriers_ = nullptr;
    Table* contracts_ = nullptr;
};

}  // namespace

std::string CTL28300A(platform::Session& s, const std::string& date, const std::string& time, const std::string& le) {
    Document d(s, le);
    return d.build(date, time);
}

std::filesystem::path writeDatabaseDocument(platform::Session& s, const std::filesystem::path& dir,
                                            const std::string& date, const std::string& time) {
    const std::filesystem::path file = dir / "database.htm";
    // The text is complete before the file is touched, so a table that cannot be opened leaves an
    // earlier database.htm as it was.
    const std::string text = CTL28300A(s, date, time, "\r\n");
    platform::writeFileAtomic(file, text);
    return file;
}

// ---- the claim analyser

namespace {

// The pointer counts from 1: pointer 2 takes dx[1]. Outside 1 to 4 the result is empty, which also
// keeps the index within range.
std::string pointedDiagnosis(const AnalyserLine& line) {
    return line.pointer >= 1 && line.pointer <= 4 ? trimmed(line.dx[static_cast<size_t>(line.pointer - 1)])
                                                   : std::string();
}

}  // namespace

// Returns 1 when the benefit has an entry for the line's procedure and diagnosis, otherwise 0. The
// key is the benefit ID in 8 characters, the procedure in 5, then the diagnosis unpadded: "B1",
// "99213" and "J10" give "B1", six spaces, "99213J10".
int CTLD36800C(platform::Session& s, const std::string& benefitId, const AnalyserLine& line) {
    platform::WorkAreas areas(s);
    Table& d = open(areas, 1, "qdb470", 1);
    const std::string key = platform::padded(benefitId, 8) + platform::padded(line.procedure, 5) +
                            pointedDiagnosis(line);
    return d.seek(key) ? 1 : 0;
}

std::string CTLD36800B(const std::string& owner, const std::string& title, int lineNumber,
                       const AnalyserLine& line) {
    std::string b = "Procedure Line " + std::to_string(lineNumber) + " " + pointedDiagnosis(line) + "  " +
                    trimmed(line.procedure) + " on file.";
    if (owner.starts_with("G"))
        b += "- Under Global Benefit Title : \r\n     " + trimmed(title) + "\r\n";
    else if (owner.starts_with("I"))
        b += "- Under Carrier Specific Benefit Title : \r\n     " + trimmed(title) + "\r\n";
    return b;
}

std::string CTLD36800A(platform::Session& s, int mode, const AnalyserLine& line) {
    std::string out = "Claim Analizer Report\r\n";
    // Any mode but 1 gets the title line alone, without a table being opened.
    if (mode != 1) return out;
    platform::WorkAreas areas(s);
    Table& b = open(areas, 1, "qdb460", 1);
    Table& d = open(areas, 2, "qdb470", 1);
    long global = 0, specific = 0, total = 0;
    const std::string carrierId = platform::padded(line.carrier, 8);
    for (b.goTop(); !b.eof(); b.skip()) {
        const std::string owner = b.str("QDB46C");
        // The total takes in every benefit, also those of other carriers. With one global benefit,
        // one of the line's carrier and one of another carrier, the report shows 1, 1 and 3.
        ++total;
        if (owner.starts_with("G"))
            ++global;
        else if (!trimmed(line.carrier).empty() && owner == carrierId)
            ++specific;
        // Placed after the counting, so a line without a diagnosis pointer still gets the full
        // totals and just skips the lookup.
        if (line.pointer <= 0) continue;
        // The same key layout as in CTLD36800C, with the benefit ID taken straight from the
        // record.
        const std::string key = b.str("QDB46A") + platform::padded(line.procedure, 5) + pointedDiagnosis(line);
        // Hits are added during the walk, so they stand above the totals. The line number is 1
        // because the report covers a single claim line.
        if (d.seek(key)) out += CTLD36800B(owner, b.str("QDB46B"), 1, line) + "\r\n";
    }
    out += "- Global Benefits : " + std::to_string(global) + "\r\n\r\n";
    out += "-- Carrier Specific Benefits : " + std::to_string(specific) + "\r\n";
    out += "--- Total Benefits : " + std::to_string(total) + "\r\n";
    return out;
}

}  // namespace zq::forms
