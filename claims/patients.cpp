/*
 * Reads and writes what hangs on a person: the person row, notes, guarantors, coverages and
 * enrollments, account and history lists, web page links, and the fixed-column supplement strings
 * of claim lines. Ids join the tables: qdb050 links a person to a guarantor, qdb070 links a person
 * to a coverage in qdb060, and qdb120 leads from the person to the invoices. The lists usually
 * collect their rows in one scan and look up names and codes afterwards. Row updates follow one
 * order: find the row, take its lock, put the fields, commit; where the lock is refused, that row
 * is not written.
 */
#include "claims/patients.hpp"

#include <algorithm>
#include <cstdio>

#include "claims/clearing.hpp"
#include "claims/names.hpp"
#include "claims/tables.hpp"
#include "codes/tables/codetables.hpp"
#include "database/ids.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::claims {

using platform::Decimal;
using platform::Session;
using platform::Table;
using platform::padTo;

namespace {

// `table` has to be a number that codes::codeTable knows, because its result is dereferenced
// directly.
std::string codeText(int table, char letter) {
    return codes::codeText(*codes::codeTable(table), std::string(1, letter));
}

// A coded field that is empty or blank reads as `fallback`, so that the code after it can count on
// a letter.
char firstLetter(const std::string& s, char fallback = 'A') {
    return s.empty() || s[0] == ' ' ? fallback : s[0];
}

// "LAST, FIRST I" of the current qdb040 row.
std::string commaName(const Table& t) {
    std::string name = t.trim("QDB04D") + ", " + t.trim("QDB04B");
    const std::string mi = t.trim("QDB04C");
    // The initial stands here without a period, unlike in personName.
    if (!mi.empty()) name += " " + mi;
    return name;
}

std::string personCommaName(Tables& db, std::string_view id) {
    Table& t = db.get("qdb040");
    // The empty string is a signal: enrollmentRows turns it into an error text in the line.
    return findExact(t, "QDB04A", id) ? commaName(t) : std::string();
}

std::string carrierNameOf(Tables& db, std::string_view carrier) {
    Table& t = db.get("qdb100");
    return findExact(t, "QDB10A", carrier) ? t.trim("QDB10B") : std::string();
}

}  // namespace

// ---------------------------------------------------------------- persons

std::string ADDPERSID(Session& s, std::string_view state, std::string_view areaCode) {
    Tables db(s, false);
    Table& t = db.get("qdb040");
    const std::string id = db.appendId(t, database::table("qdb040"));
    if (id.empty()) return {};
    // Both coded fields start with 'A', the letter readPerson also assumes for a blank one.
    t.put("QDB04N", "A");
    t.put("QDB04O", "A");
    t.put("QDB04H", state);
    // The area code fills the front of the 10 phone positions and the rest stays blank, so
    // phoneShown has only the area code to show between its brackets.
    const std::string phone = padded(areaCode, 10);
    t.put("QDB04K", phone);
    t.put("QDB04P", phone);
    t.commit();
    return id;
}

bool dropUnnamedPerson(Session& s, std::string_view person) {
    const std::string id = trimmed(person);
    if (id.size() != 8) return false;
    Tables db(s, false);
    Table& t = db.get("qdb040");
    // Only the last name decides. A row that has a first name but no last name still qualifies.
    if (!findExact(t, "QDB04A", id) || !t.trim("QDB04D").empty()) return false;
    // The person must not be in use as either side of a guarantor link, as the insured of a
    // coverage, as an enrolled patient or on an invoice. Deleting the row regardless would leave
    // those rows pointing at nothing.
    if (findPrefix(db.get("qdb050", 1), "QDB05A", id) || findPrefix(db.get("qdb050", 2), "QDB05B", id) ||
        findPrefix(db.get("qdb060", 2), "QDB06B", id) || findPrefix(db.get("qdb070", 2), "QDB07B", id) ||
        findPrefix(db.get("qdb120", 2), "QDB12C", id))
        return false;
    if (!findExact(t, "QDB04A", id) || !db.lock(t)) return false;
    t.del();
    db.done(t);
    return true;
}

std::string SORTDISP(int order) {
    if (order >= 1 && order <= 4) return "#" + std::to_string(order);
    return "other display error";
}

std::string DISP02800(std::string_view id, int order, std::string_view first, std::string_view initial,
                      std::string_view last, std::string_view altId, std::string_view ssn, PickerKind kind) {
    // Gives "SMITH,  JOHN  Q.", with two blanks after the comma and after the first name. The
    // switch below only decides what stands before or after it.
    std::string name = trimmed(last) + ",  " + trimmed(first) + "  ";
    const std::string mi = trimmed(initial);
    if (!mi.empty()) name += mi + ".";
    const std::string shownId = database::displayId(trimmed(id));
    switch (order) {
    case 1: return padTo(shownId, 9) + name;
    // The name leads here and the id follows it, 10 columns further left for the guarantor picker.
    case 2: return padTo(name, kind == PickerKind::Guarantor ? 52 : 62) + shownId;
    case 3: return ssnShown(ssn) + "   " + name;
    case 4: return padded(altId, 16) + name;
    default: return "Function Error :  PERSID()";
    }
}

std::string personListRow(const Table& t, int order, PickerKind kind) {
    return DISP02800(t.str("QDB04A"), order, t.str("QDB04B"), t.str("QDB04C"), t.str("QDB04D"), t.str("QDB04Q"),
                     t.str("QDB04L"), kind);
}

std::string seekValue(int order, std::string_view typed, bool upperKey) {
    switch (order) {
    case 1: {
        // Keeps the last six characters and fills with zeros to the id form: "42" gives
        // "P0000042", and a complete "P0000042" gives itself. Cutting first also keeps 6 -
        // digits.size() from wrapping round.
        std::string digits = trimmed(typed);
        if (digits.size() > 6) digits = digits.substr(digits.size() - 6);
        return "P0" + std::string(6 - digits.size(), '0') + digits;
    }
    case 2: {
        // A comma and blank split last name from first. The last name is filled to 24, so "SMITH,
        // J" becomes SMITH, 19 blanks and J. Blanks at the end are dropped, so that the beginning
        // of a name can serve as the search value. Text without a comma is used as typed.
        const std::string text(typed);
        const size_t comma = text.find(", ");
        std::string key = comma == std::string::npos ? text : padded(text.substr(0, comma), 24) + text.substr(comma + 2);
        key = platform::rtrimmed(key);
        return upperKey ? platform::upperAscii(key) : key;
    }
    case 3: {
        // Takes the text by position as 999-99-9999 and leaves out the places of the dashes:
        // "123-45" gives "12345".
        const std::string t = padded(typed, 11);
        return trimmed(t.substr(0, 3) + t.substr(4, 2) + t.substr(7, 4));
    }
    case 4: return trimmed(typed);
    default: return {};
    }
}

std::string phoneShown(std::string_view digits) {
    // "5551234567" gives "(555) 123-4567". Missing digits stay as blanks, so the signs keep their
    // places.
    const std::string d = padded(digits, 10);
    return "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6, 4);
}

std::string phoneDigits(std::string_view shown) {
    // The reverse of phoneShown. It cuts by position and does not look for digits, so the text
    // needs exactly that layout.
    const std::string t = padded(shown, 14);
    return t.substr(1, 3) + t.substr(6, 3) + t.substr(10, 4);
}

std::string ssnShown(std::string_view digits) {
    // Nine digits become 3, 2 and 4 with dashes between; an empty number shows the dashes alone.
    const std::string d = padded(digits, 9);
    return d.substr(0, 3) + "-" + d.substr(3, 2) + "-" + d.substr(5, 4);
}

std::string ssnDigits(std::string_view shown) {
    // Cuts by position like phoneDigits, so the dashes have to stand in places 4 and 7.
    const std::string t = padded(shown, 11);
    return t.substr(0, 3) + t.substr(4, 2) + t.substr(7, 4);
}

std::optional<PersonForm> readPerson(Session& s, std::string_view id) {
    if (trimmed(id).size() != 8) return std::nullopt;
    Tables db(s, false);
    Table& t = db.get("qdb040");
    if (!findExact(t, "QDB04A", id)) return std::nullopt;
    PersonForm p;
    // The text fields are taken as stored. Phones and the social security number are turned into
    // their shown form, which writePerson takes apart again.
    p.id = t.str("QDB04A");
    p.last = t.str("QDB04D");
    p.first = t.str("QDB04B");
    p.initial = t.str("QDB04C");
    p.prefix = t.str("QDB04T");
    p.suffix = t.str("QDB04U");
    p.address1 = t.str("QDB04E");
    p.address2 = t.str("QDB04F");
    p.city = t.str("QDB04G");
    p.state = t.str("QDB04H");
    p.zip = t.str("QDB04I");
    p.homePhone = phoneShown(t.str("QDB04K"));
    p.workPhone = phoneShown(t.str("QDB04P"));
    p.ssn = ssnShown(t.str("QDB04L"));
    p.birth = t.str("QDB04M");
    // A blank code becomes 'A' in the form, so saving the form unchanged writes 'A' into a field
    // that was blank.
    p.gender = firstLetter(t.str("QDB04N"));
    p.marital = firstLetter(t.str("QDB04O"));
    p.altId = t.str("QDB04Q");
    p.medicalRecord = t.str("QDB04S");
    return p;
}

bool writePerson(Session& s, const PersonForm& p) {
    Tables db(s, false);
    Table& t = db.get("qdb040");
    // The row is found by the id in the form, so the form has to carry the one readPerson gave it.
    // A missing row and a refused lock both give false, and nothing has been written then.
    if (!findExact(t, "QDB04A", p.id) || !db.lock(t)) return false;
    t.put("QDB04D", p.last);
    t.put("QDB04B", p.first);
    t.put("QDB04C", p.initial);
    t.put("QDB04T", p.prefix);
    t.put("QDB04U", p.suffix);
    t.put("QDB04E", p.address1);
    t.put("QDB04F", p.address2);
    t.put("QDB04G", p.city);
    t.put("QDB04H", p.state);
    t.put("QDB04I", p.zip);
    t.put("QDB04K", phoneDigits(p.homePhone));
    t.put("QDB04P", phoneDigits(p.workPhone));
    t.put("QDB04L", ssnDigits(p.ssn));
    // The form holds the birth date as text, year first (YYYYMMDD), and it has to become a date
    // again for the field.
    t.put("QDB04M", platform::Date::fromDTOS(p.birth));
    t.put("QDB04N", std::string(1, p.gender));
    t.put("QDB04O", std::string(1, p.marital));
    t.put("QDB04Q", p.altId);
    t.put("QDB04S", p.medicalRecord);
    t.commit();
    return true;
}

std::string patientName(Session& s, std::string_view id) {
    Tables db(s, false);
    return personCommaName(db, id);
}

// ---------------------------------------------------------------- notes

std::string notePrefix(std::string_view person) { return textKey(person, 'C'); }

std::string readNotes(Session& s, std::string_view prefix) {
    std::string out;
    // The last row gets a line break too. saveNotes takes that break as the end of a line and not
    // as the start of another, so reading and saving does not add an empty row.
    for (const std::string& line : readTextRows(s, prefix)) out += line + "\r\n";
    return out;
}

void saveNotes(Session& s, std::string_view prefix, std::string_view text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // Splits at each line feed and drops one carriage return before it. Empty lines in between
    // stay as rows: "A", an empty line and "B" make three. A row holds at most 72 characters.
    // Empty text gives an empty list.
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        std::string line(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.substr(0, 72));
        // Without this stop npos + 1 would wrap to 0 and the loop would start again from the top
        // of the text.
        if (end == std::string_view::npos) break;
        from = end + 1;
    }
    writeTextRows(s, prefix, lines);
}

// ---------------------------------------------------------------- guarantors

std::vector<GuarantorRow> guarantorRows(Session& s, std::string_view person) {
    std::vector<GuarantorRow> out;
    if (trimmed(person).size() != 8) return out;
    Tables db(s, false);
    const codes::CodeTable& rel = *codes::codeTable(17);
    std::vector<std::pair<std::string, char>> links;
    // Only the guarantor ids and letters are collected during the scan; the names follow from
    // qdb040 afterwards.
    scanPrefix(db.get("qdb050", 2), "QDB05B", person, [&](Table& t) {
        links.emplace_back(t.str("QDB05A"), firstLetter(t.str("QDB05C")));
        return true;
    });
    Table& persons = db.get("qdb040");
    for (const auto& [g, letter] : links) {
        GuarantorRow r{g, letter, {}};
        std::string row = padTo(database::displayId(g), 14);
        // A link to a person who is not on file still gives a row, so the user can see it.
        if (findExact(persons, "QDB04A", g)) {
            row += commaName(persons);
        } else {
            row += g + " errror not on file.";
        }
        const std::string text = codes::codeText(rel, std::string(1, letter));
        const std::string rt = platform::rtrimmed(text);
        // Fills the row so that the relationship text ends at column 68: a text of 4 characters
        // starts after 64. For a text of 68 or more the width is 0, because the unsigned
        // subtraction would wrap to a huge number.
        r.text = padTo(row, rt.size() < 68 ? 68 - rt.size() : 0) + rt;
        out.push_back(std::move(r));
    }
    return out;
}

bool addRelation(Session& s, std::string_view guarantor, std::string_view person, char letter) {
    Tables db(s, false);
    // No search for an existing link is made here. addSelfRelation makes its own check before it
    // calls this.
    Table& t = db.get("qdb050", 2);
    if (!db.append(t)) return false;
    t.put("QDB05A", guarantor);
    t.put("QDB05B", person);
    t.put("QDB05C", std::string(1, letter));
    t.commit();
    return true;
}

bool addSelfRelation(Session& s, std::string_view person) {
    bool self = false;
    {
        Tables db(s, false);
        scanPrefix(db.get("qdb050", 2), "QDB05B", person, [&](Table& t) {
            // Letter 'B' marks the link of a person to himself. A single 'B' row is enough to end
            // the scan, and its guarantor is not compared.
            if (t.str("QDB05C") == "B") self = true;
            return !self;
        });
    }
    return !self && addRelation(s, person, person, 'B');
}

char relationship(Session& s, std::string_view person, std::string_view guarantor) {
    Tables db(s, false);
    // 'A' is also the answer when the two are not linked, so the result does not tell whether a
    // link exists.
    char letter = 'A';
    scanPrefix(db.get("qdb050", 2), "QDB05B", person, [&](Table& t) {
        if (t.str("QDB05A") != guarantor) return true;
        letter = firstLetter(t.str("QDB05C"));
        return false;
    });
    return letter;
}

void setRelationship(Session& s, std::string_view person, std::string_view guarantor, char letter) {
    Tables db(s, false);
    Table& t = db.get("qdb050", 2);
    // The record numbers are gathered first, so that no row is written while the scan still walks
    // the index. Every link between the two gets the letter; a row whose lock is refused keeps its
    // old one.
    std::vector<uint32_t> rows;
    scanPrefix(t, "QDB05B", person, [&](Table& r) {
        if (r.str("QDB05A") == guarantor) rows.push_back(r.recno());
        return true;
    });
    for (uint32_t r : rows) {
        t.go(r);
        if (!db.lock(t)) continue;
        t.put("QDB05C", std::string(1, letter));
        t.commit();
    }
}

namespace {

// The coverages of `person`'s enrollments (qdb070 order 2), in order.
std::vector<std::pair<std::string, uint32_t>> enrollmentsOf(Tables& db, std::string_view person) {
    std::vector<std::pair<std::string, uint32_t>> out;
    scanPrefix(db.get("qdb070", 2), "QDB07B", padded(person, 8), [&](Table& t) {
        out.emplace_back(t.str("QDB07A"), t.recno());
        return true;
    });
    return out;
}

}  // namespace

RemoveRelation CTLD13705(Session& s, std::string_view person, std::string_view guarantor) {
    Tables db(s, false);
    Table& coverages = db.get("qdb060");
    // A guarantor who insures a coverage the person is enrolled in cannot be taken away. The
    // enrollment would otherwise remain with an insured who is no longer linked to the person.
    for (const auto& [coverage, recno] : enrollmentsOf(db, person))
        if (findExact(coverages, "QDB06A", coverage) && coverages.str("QDB06B") == guarantor)
            return RemoveRelation::Enrolled;
    Table& t = db.get("qdb050", 2);
    // 0 can stand for "no row" because record numbers begin at 1. The scan stops at the first
    // link, so one call removes one row.
    uint32_t row = 0;
    scanPrefix(t, "QDB05B", person, [&](Table& r) {
        if (r.str("QDB05A") != guarantor) return true;
        row = r.recno();
        return false;
    });
    if (!row) return RemoveRelation::Missing;
    t.go(row);
    if (!db.lock(t)) return RemoveRelation::Locked;
    t.del();
    t.commit();
    return RemoveRelation::Removed;
}

// ---------------------------------------------------------------- coverages

std::string ADDA13706(Session& s, std::string_view person, std::string_view guarantor, std::string_view carrier) {
    if (trimmed(carrier).size() != 8) return "?";
    Tables db(s, false);
    bool primary = false;
    // QDB07B is the person (8) and the order letter, so this prefix finds an enrollment of order
    // 'B'. A person without one gets 'B' for the new coverage; while one exists, further coverages
    // get 'A'.
    scanPrefix(db.get("qdb070", 2), "QDB07B", std::string(padded(person, 8)) + "B", [&](Table&) {
        primary = true;
        return false;
    });
    Table& cov = db.get("qdb060");
    const std::string id = db.appendId(cov, database::table("qdb060"));
    if (id.empty()) return "?";
    cov.put("QDB06B", guarantor);
    cov.put("QDB06C", carrier);
    cov.put("QDB06H", "A");
    cov.commit();
    Table& enr = db.get("qdb070");
    if (!db.append(enr)) return id;
    const std::string letter = primary ? "A" : "B";
    enr.put("QDB07A", id);
    // The order letter goes into position 9, where enrollmentRows and readEnrollment pick it out
    // again with substr(8).
    enr.put("QDB07B", std::string(padded(person, 8)) + letter);
    enr.put("QDB07C", letter);
    enr.commit();
    return id;
}

namespace {

// Serves both coverage lists. With a null `guarantor` every enrollment of the person gives a row,
// even when its coverage is missing. With a guarantor only the coverages he insures do; one that
// is missing is left out, since its insured is unknown.
std::vector<EnrollmentRow> enrollmentRows(Session& s, std::string_view person, const std::string* guarantor) {
    std::vector<EnrollmentRow> out;
    Tables db(s, false);
    std::vector<EnrollmentRow> found;
    {
        Table& t = db.get("qdb070", 2);
        scanPrefix(t, "QDB07B", padded(person, 8), [&](Table& r) {
            EnrollmentRow e;
            e.coverage = r.str("QDB07A");
            e.order = firstLetter(r.str("QDB07B").substr(8));
            e.status = firstLetter(r.str("QDB07C"));
            found.push_back(e);
            return true;
        });
    }
    Table& cov = db.get("qdb060");
    // The second pass starts after the scan of qdb070 is over, because each row needs lookups in
    // up to three other tables.
    for (EnrollmentRow& e : found) {
        e.coverageFound = findExact(cov, "QDB06A", e.coverage);
        if (e.coverageFound) {
            e.insured = cov.str("QDB06B");
            e.carrier = cov.str("QDB06C");
        }
        if (guarantor) {
            if (!e.coverageFound || e.insured != *guarantor) continue;
            const std::string carrier = carrierNameOf(db, e.carrier);
            // In the guarantor layout the carrier stands at offset 0, the order text at 36 and the
            // status text at 46.
            e.text = padTo(padded(carrier, 34), 36);
            e.text = padTo(e.text + codeText(8, e.order), 46) + codeText(9, e.status);
        } else {
            std::string row = padTo(codeText(8, e.order), 12);
            // A broken chain is shown in the line: a missing coverage, carrier or insured leaves
            // its id and the number of the table that lacks it.
            if (!e.coverageFound) {
                row += "  " + e.coverage + " Error 060 ";
            } else {
                Table& car = db.get("qdb100");
                if (!findExact(car, "QDB10A", e.carrier)) {
                    row += " " + e.coverage + " " + e.carrier + " error 100";
                } else {
                    row = padTo(row + padded(car.trim("QDB10B"), 30), 46);
                    const std::string name = personCommaName(db, e.insured);
                    row += name.empty() ? e.insured + " error 040" : name;
                }
            }
            e.text = row;
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace

std::vector<EnrollmentRow> guarantorCoverages(Session& s, std::string_view person, std::string_view guarantor) {
    // Filled to 8 because enrollmentRows compares it with the whole stored field.
    const std::string g(padded(guarantor, 8));
    return enrollmentRows(s, person, &g);
}

std::vector<EnrollmentRow> patientCoverages(Session& s, std::string_view person) {
    return enrollmentRows(s, person, nullptr);
}

// ---------------------------------------------------------------- enrollment editor

namespace {

// The person's enrollment row in the coverage (qdb070 order 1); 0 when none.
uint32_t findEnrollment(Table& t, std::string_view person, std::string_view coverage) {
    uint32_t row = 0;
    scanPrefix(t, "QDB07A", padded(coverage, 10), [&](Table& r) {
        // Only the first 8 characters are the person; the order letter after them must not take
        // part in the comparison.
        if (r.str("QDB07B").substr(0, 8) != padded(person, 8)) return true;
        row = r.recno();
        return false;
    });
    return row;
}

std::string ownerKey(std::string_view owner, std::string_view person, std::string_view coverage) {
    // A key of 26 characters in the order owner, person, coverage. In the row these are QDB42A,
    // QDB42C and QDB42B, so the key does not follow the field letters.
    return padded(owner, 8) + padded(person, 8) + padded(coverage, 10);
}

// The live qdb420 row of owner + person + coverage (its index key).
bool findSignature(Table& t, std::string_view owner, std::string_view person, std::string_view coverage) {
    const std::string key = ownerKey(owner, person, coverage);
    // The seek may land on a deleted row while a live one with the same key comes after it. The
    // loop therefore goes on until the key changes.
    if (!t.seek(key)) return false;
    for (; !t.eof(); t.skip()) {
        if (t.str("QDB42A") + t.str("QDB42C") + t.str("QDB42B") != key) return false;
        if (!t.deleted()) return true;
    }
    return false;
}

// The qdb420 row of owner + person + coverage: locked for a write, or
// appended when missing. False when neither could be done.
bool signatureRow(Tables& db, Table& t, std::string_view owner, std::string_view person, std::string_view coverage,
                  bool& added) {
    added = false;
    if (findSignature(t, owner, person, coverage)) return db.lock(t);
    if (!db.append(t)) return false;
    // A new row is filled but not committed. That is left to the caller, who may first put another
    // letter than 'A' into QDB42D.
    t.put("QDB42A", owner);
    t.put("QDB42B", coverage);
    t.put("QDB42C", person);
    t.put("QDB42D", "A");
    added = true;
    return true;
}

}  // namespace

std::optional<EnrollmentForm> readEnrollment(Session& s, std::string_view owner, std::string_view person,
                                             std::string_view coverage) {
    Tables db(s, false);
    Table& cov = db.get("qdb060");
    if (!findExact(cov, "QDB06A", coverage)) return std::nullopt;
    EnrollmentForm f;
    f.carrier = cov.str("QDB06C");
    f.insured = cov.str("QDB06B");
    f.insuredNumber = cov.str("QDB06D");
    f.groupNumber = cov.str("QDB06E");
    f.groupName = cov.str("QDB06F");
    const std::string org = cov.str("QDB06G");
    // QDB06G holds two values: the organization in 1-5 and the office in 6-9. UPD19601 joins them
    // in the same way.
    f.organization = org.substr(0, 5);
    f.office = org.substr(5, 4);
    f.employer = cov.str("QDB06T");
    Table& enr = db.get("qdb070");
    // A person who is not enrolled still gets a form with the coverage's data; `enrolled` is set
    // only in this branch.
    if (const uint32_t row = findEnrollment(enr, person, coverage)) {
        enr.go(row);
        f.enrolled = true;
        f.order = firstLetter(enr.str("QDB07B").substr(8));
        f.status = firstLetter(enr.str("QDB07C"));
        f.memberNumber = enr.str("QDB07D");
        f.effective = enr.str("QDB07E");
        f.ending = enr.str("QDB07F");
    } else {
        // Blanks in the width of the fields take the place of the member number and the two dates.
        f.memberNumber = std::string(12, ' ');
        f.effective = f.ending = std::string(8, ' ');
    }
    Table& sig = db.get("qdb420");
    // Without a signature row the form keeps the letter it starts with.
    if (findSignature(sig, owner, person, coverage)) f.signature = firstLetter(sig.str("QDB42D"));
    return f;
}

void UPD19600(Session& s, std::string_view owner, std::string_view person, std::string_view coverage,
              const EnrollmentForm& f) {
    Tables db(s, false);
    Table& enr = db.get("qdb070");
    // Order, status and insured number are written only when the person is enrolled in the
    // coverage. The two rows are locked one after the other, so one can be saved while the other's
    // lock is refused.
    if (const uint32_t row = findEnrollment(enr, person, coverage)) {
        enr.go(row);
        if (db.lock(enr)) {
            enr.put("QDB07B", std::string(padded(person, 8)) + f.order);
            enr.put("QDB07C", std::string(1, f.status));
            enr.commit();
        }
        Table& cov = db.get("qdb060");
        if (findExact(cov, "QDB06A", coverage) && db.lock(cov)) {
            cov.put("QDB06D", f.insuredNumber);
            cov.commit();
        }
    }
    Table& sig = db.get("qdb420");
    bool added = false;
    // A signature row that exists is neither locked nor changed here. A missing one is added with
    // the letter 'A', even when there is no enrollment.
    if (!findSignature(sig, owner, person, coverage) && signatureRow(db, sig, owner, person, coverage, added))
        sig.commit();
}

void UPD19601(Session& s, std::string_view owner, std::string_view person, std::string_view coverage,
              const EnrollmentForm& f) {
    Tables db(s, false);
    Table& enr = db.get("qdb070");
    // Writes the fields that UPD19600 leaves alone. Member number and dates belong to this
    // person's enrollment, while group, organization, office and employer belong to the coverage
    // and so change for everybody enrolled in it.
    if (const uint32_t row = findEnrollment(enr, person, coverage)) {
        enr.go(row);
        if (db.lock(enr)) {
            enr.put("QDB07D", f.memberNumber);
            enr.put("QDB07E", platform::Date::fromDTOS(f.effective));
            enr.put("QDB07F", platform::Date::fromDTOS(f.ending));
            enr.commit();
        }
        Table& cov = db.get("qdb060");
        if (findExact(cov, "QDB06A", coverage) && db.lock(cov)) {
            cov.put("QDB06E", f.groupNumber);
            cov.put("QDB06F", f.groupName);
            cov.put("QDB06G", padded(f.organization, 5) + padded(f.office, 4));
            cov.put("QDB06T", f.employer);
            cov.commit();
        }
    }
    Table& sig = db.get("qdb420");
    bool added = false;
    // Here the letter from the form is set on an existing row as well as on a new one.
    if (signatureRow(db, sig, owner, person, coverage, added)) {
        sig.put("QDB42D", std::string(1, f.signature));
        sig.commit();
    }
}

EnrollmentDelete deleteEnrollment(Session& s, std::string_view person, std::string_view guarantor,
                                  std::string_view coverage, std::string_view carrier) {
    Tables db(s, false);
    const std::string cov10 = padded(coverage, 10), person8 = padded(person, 8);
    Table& enr = db.get("qdb070");
    std::vector<uint32_t> mine;
    bool others = false;
    // Walks every enrollment of the coverage: the person's own rows are the ones to delete, and
    // the rest only show that the coverage is still needed.
    scanPrefix(enr, "QDB07A", cov10, [&](Table& r) {
        if (r.str("QDB07B").substr(0, 8) == person8) mine.push_back(r.recno());
        else others = true;
        return true;
    });
    if (!mine.empty()) {
        // Processed claims of the person that went to the carrier on this coverage.
        std::vector<std::string> invoices;
        scanPrefix(db.get("qdb120", 2), "QDB12C", person8, [&](Table& r) {
            const std::string c = r.str("QDB12C");
            // The character after the 8 of the person is a letter, and invoices where it is 'C' or
            // lower cannot stop the delete. The length test keeps c[8] inside the string.
            if (c.size() >= 9 && c[8] > 'C') invoices.push_back(r.str("QDB12A"));
            return true;
        });
        Table& lines = db.get("qdb230");
        Table& claims = db.get("qdb220");
        for (const std::string& invoice : invoices) {
            std::vector<std::string> batches;
            scanPrefix(lines, "QDB23A", invoice, [&](Table& r) {
                // QDB23A is invoice (10), carrier (8) and batch (12), so the batch starts at
                // position 19.
                batches.push_back(platform::substr1(r.str("QDB23A"), 19, 12));
                return true;
            });
            // The claim key turns the parts round: carrier, batch, invoice. One claim on this
            // coverage is enough to refuse, and since this comes before the first delete, nothing
            // has changed by then.
            for (const std::string& batch : batches)
                if (findPrefix(claims, "QDB22A", padded(carrier, 8) + batch + invoice) && claims.str("QDB22E") == cov10)
                    return EnrollmentDelete::ClaimSent;
        }
    }
    // True when an enrollment in the coverage remains, either another person's or one of this
    // person's whose lock was refused below.
    bool kept = others;
    for (uint32_t r : mine) {
        enr.go(r);
        if (!db.lock(enr)) {
            kept = true;
            continue;
        }
        enr.del();
        enr.commit();
    }
    // The coverage goes with its insured's enrollment, unless another
    // person's enrollment still refers to it.
    if (padded(person, 8) == padded(guarantor, 8) && !kept) {
        Table& c = db.get("qdb060");
        // The insured is tested on the row itself, so a coverage that belongs to someone else
        // stays even when the caller names the person as his own guarantor.
        if (findExact(c, "QDB06A", cov10) && c.str("QDB06B") == person8 && db.lock(c)) {
            c.del();
            c.commit();
        }
    }
    return EnrollmentDelete::Deleted;
}

// ---------------------------------------------------------------- account inquiries

std::vector<LedgerEntry> accountByDate(Session& s, std::string_view person, const Processing& p) {
    std::vector<LedgerEntry> rows;
    if (trimmed(person).size() != 8) return rows;
    Tables db(s, false);
    ClaimFiler filer(db, p);
    std::vector<std::string> invoices;
    scanPrefix(db.get("qdb120", 2), "QDB12C", padded(person, 8), [&](Table& r) {
        // Only invoices whose QDB12D is "P0000001" enter the account.
        if (r.str("QDB12D") == "P0000001") invoices.push_back(r.str("QDB12A"));
        return true;
    });
    Table& lines = db.get("qdb140");
    Table& pays = db.get("qdb150");
    // Adds the qdb150 rows under one key. Payments on a line come as kind 'B' with that line's
    // code; payments on the invoice as a whole come as kind 'C' without a code, under the invoice
    // number followed by "00".
    auto payments = [&](const std::string& key, char kind, const std::string& code, const std::string& invoice) {
        scanPrefix(pays, "QDB15A", key, [&](Table& r) {
            LedgerEntry e;
            e.invoice = invoice;
            e.kind = kind;
            e.date = r.date("QDB15C");
            e.amount = r.num("QDB15E").rescaled(2);
            e.code = code;
            e.paymentType = firstLetter(r.str("QDB15F"), ' ');
            rows.push_back(e);
            return true;
        });
    };
    for (const std::string& invoice : invoices) {
        std::vector<uint32_t> lineRows;
        scanPrefix(lines, "QDB14A", invoice, [&](Table& r) {
            lineRows.push_back(r.recno());
            return true;
        });
        for (uint32_t recno : lineRows) {
            lines.go(recno);
            LedgerEntry e;
            e.invoice = invoice;
            e.date = lines.date("QDB14C");
            e.code = lines.trim("QDB14B");
            // The filer works out the amount from the line the table stands on, so the go() above
            // has to come first.
            e.amount = filer.lineAmount(lines);
            const std::string key = lines.str("QDB14A");
            rows.push_back(e);
            payments(key, 'B', e.code, invoice);
        }
        payments(invoice + "00", 'C', "", invoice);
    }
    // The sort has to be stable: entries of one day keep the order they were collected in, which
    // leaves a charge ahead of its own payments.
    std::stable_sort(rows.begin(), rows.end(), [](const LedgerEntry& a, const LedgerEntry& b) { return a.date < b.date; });
    Table& codesTable = db.get("qdb090");
    Decimal balance(0, 2);
    for (LedgerEntry& e : rows) {
        const bool debit = e.kind == 'A' || e.paymentType == 'A';
        // Kind 'A' entries and payments of type 'A' raise the balance, everything else lowers it.
        // A charge of 100.00, a payment of 30.00 and then 10.00 of type 'A' give 100.00, 70.00 and
        // 80.00. The running sum only makes sense after the sort by date.
        balance = debit ? balance + e.amount : balance - e.amount;
        e.balance = balance;
        std::string line = " " + e.date.dtoc(s.sw.century) + " ";
        if (e.kind == 'A')
            line += padded(e.code, 5) + " " +
                    (findExact(codesTable, "QDB09A", e.code) ? codesTable.str("QDB09B").substr(0, 20) : "Not on file");
        // Amounts that raise the balance stand at offset 45 and those that lower it at 55, which
        // makes two columns.
        line = padTo(line, debit ? 45 : 55) + e.amount.str(9, 2);
        e.text = padTo(padTo(line, 65) + e.balance.str(10, 2), 67);
    }
    return rows;
}

namespace {

std::string historyDate(Session& s, const platform::Date& d) { return d.dtoc(s.sw.century); }

std::string firstProcedure(Tables& db, std::string_view invoice) {
    Table& t = db.get("qdb140");
    // Five blanks take the place of the code when the invoice has no lines, so that the columns
    // after it do not move.
    return findPrefix(t, "QDB14A", invoice) ? t.str("QDB14B") : std::string(5, ' ');
}

}  // namespace

std::vector<std::string> insuranceHistory(Session& s, std::string_view invoice) {
    std::vector<std::string> out;
    Tables db(s, false);
    const std::string code = firstProcedure(db, invoice);
    struct Row { std::string key; char status; platform::Date date; };
    std::vector<Row> rows;
    // The rows are copied out first, and the carrier names are looked up once the scan is done.
    scanPrefix(db.get("qdb230"), "QDB23A", padded(invoice, 10), [&](Table& r) {
        rows.push_back({r.str("QDB23A"), firstLetter(r.str("QDB23C")), r.date("QDB23D")});
        return true;
    });
    for (const Row& r : rows) {
        // The code is that of the invoice's first line and is repeated on every row; it does not
        // tell which line the row is about.
        std::string line = padTo("  " + code + "  " + codeText(91, r.status) + " ", 20);
        line += historyDate(s, r.date) + "  " + platform::substr1(r.key, 19, 12);
        // The carrier is read from positions 11-18 of the key, between the invoice and the batch.
        line = padTo(line, 46) + padded(carrierNameOf(db, platform::substr1(r.key, 11, 8)), 30);
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> guarantorHistory(Session& s, std::string_view invoice) {
    std::vector<std::string> out;
    Tables db(s, false);
    const std::string code = firstProcedure(db, invoice);
    struct Row { std::string guarantor; char status; platform::Date date; std::string key; };
    std::vector<Row> rows;
    scanPrefix(db.get("qdb240"), "QDB24A", padded(invoice, 10), [&](Table& r) {
        rows.push_back({r.str("QDB24B"), firstLetter(r.str("QDB24C")), r.date("QDB24D"), r.str("QDB24A")});
        return true;
    });
    Table& persons = db.get("qdb040");
    for (const Row& r : rows) {
        std::string line = padTo("  " + code + "  " + codeText(91, r.status) + " ", 20);
        // This key has no carrier in it, so the batch follows the invoice directly at position 11.
        // The guarantor comes from its own field, QDB24B.
        line += historyDate(s, r.date) + "  " + platform::substr1(r.key, 11, 12);
        // The name is written first name first here. A guarantor who is not on file is shown by
        // his id.
        std::string name = findExact(persons, "QDB04A", r.guarantor)
                               ? persons.trim("QDB04B") + " " + persons.trim("QDB04D")
                               : r.guarantor;
        out.push_back(padTo(line, 36) + name);
    }
    return out;
}

std::vector<std::string> statusHistory(Session& s, std::string_view invoice) {
    std::vector<std::string> out;
    Tables db(s, false);
    // The lines are built during the scan, because they need nothing but code texts and no other
    // data table.
    scanPrefix(db.get("qdb250"), "QDB25A", padded(invoice, 10), [&](Table& r) {
        out.push_back("  " + historyDate(s, r.date("QDB25C")) + "  " + codeText(92, firstLetter(r.str("QDB25B"))));
        return true;
    });
    return out;
}

std::vector<std::string> suspendedInvoices(Session& s) {
    std::vector<std::string> out;
    Tables db(s, false);
    struct Row { std::string invoice; char reason, missing; };
    std::vector<Row> rows;
    // Only rows whose QDB11B begins with "B" are listed, the same rows CTLD02700D looks for.
    scanPrefix(db.get("qdb110", 2), "QDB11B", "B", [&](Table& r) {
        rows.push_back({r.str("QDB11A"), firstLetter(r.str("QDB11D")), firstLetter(r.str("QDB11E"))});
        return true;
    });
    Table& heads = db.get("qdb120");
    for (const Row& r : rows) {
        std::string line = r.invoice + " ";
        // Reason 'O' is explained by the letter in QDB11E through code table 2; the other reasons
        // have their text in code table 1.
        line += r.reason == 'O' ? r.invoice + " Missing " + codeText(2, r.missing) : codeText(1, r.reason);
        line = padTo(line, 46);
        // An invoice without a header row is still listed, only without a name.
        if (findExact(heads, "QDB12A", r.invoice)) line += personCommaName(db, heads.str("QDB12C").substr(0, 8));
        out.push_back(line);
    }
    return out;
}

std::string CTLD02700D(Session& s, std::string_view value) {
    Tables db(s, false);
    // One matching row is enough for the answer; `value` itself is handed back as it came.
    return findPrefix(db.get("qdb110", 2), "QDB11B", "B") ? std::string(value) : "?";
}

// ---------------------------------------------------------------- web page fragments

namespace {

// Position is order - 1: id, name, social security number, alternate id. seekValue and the link
// texts in CTL02800C use the same sequence, so the three have to change together.
const char* const kOrderCommands[] = {"?command:patientaccountsbysid::", "?command:patientaccountsbyname::",
                                      "?command:patientaccountsbyssn::", "?command:patientaccountsbyaltid::"};

// An order outside 1 to 4 gives the first command, just as CTL02800A falls back to index order 1,
// so that link and list agree.
std::string orderCommand(int order) { return kOrderCommands[order >= 1 && order <= 4 ? order - 1 : 0]; }

}  // namespace

std::string CTL02800A(Session& s, const PageLinks& p, int order, std::string_view page, int rowsPerPage) {
    std::string out;
    if (rowsPerPage <= 0) return out;
    Tables db(s, false);
    Table& t = db.get("qdb040", order >= 1 && order <= 4 ? order : 1);
    t.goTop();
    // Pages count from 0: page "2" with 20 rows passes over 40 live rows. Text that is not a
    // number becomes 0, and a negative number is raised to 0.
    long pageNo = std::max(0L, std::atol(std::string(page).c_str()));
    for (long skip = pageNo * rowsPerPage; skip > 0 && !t.eof(); t.skip())
        if (!t.deleted()) --skip;
    const std::string& q = p.quote;
    for (int n = 0; n < rowsPerPage && !t.eof(); t.skip()) {
        // A deleted row does not use up a place on the page, just as it did not count in the
        // skipping above.
        if (t.deleted()) continue;
        char recno[16];
        // The link carries the record number, filled with zeros to ten digits, and not the
        // person's id.
        std::snprintf(recno, sizeof recno, "%010u", t.recno());
        out += "<A HREF=" + q + htmlEscape(p.address) + "?command:selectpatient::" + htmlEscape(p.requestKey) + ":" +
               recno + q + ">" + htmlEscape(personListRow(t, order)) + "</A><BR>" + p.lineBreak;
        ++n;
    }
    return out;
}

std::string CTL02800B(const PageLinks& p, int current, int pageCount, int order) {
    std::string out;
    const std::string& q = p.quote;
    // Gives at most 12 links, beginning with the current page: page 3 of 5 gives [3] and [4],
    // since the last page is pageCount - 1. At or past the end there are none.
    for (int n = current, shown = 0; n < pageCount && shown < 12; ++n, ++shown)
        out += "<A HREF=" + q + htmlEscape(p.address) + orderCommand(order) + htmlEscape(p.requestKey) + ":" +
               std::to_string(n) + q + ">[" + std::to_string(n) + "]</A>" + p.lineBreak;
    return out;
}

std::string CTL02800C(const PageLinks& p, int current, int pageCount, int order) {
    const std::string& q = p.quote;
    const std::string a = htmlEscape(p.address), key = htmlEscape(p.requestKey);
    std::string out = CTL02800B(p, current, pageCount, order);
    out += "<FORM METHOD=" + q + "POST" + q + " ACTION=" + q + a + "?command:patientaccountssearch:" + key + q + ">" +
           "<INPUT TYPE=" + q + "TEXT" + q + " NAME=" + q + "seek" + q + " SIZE=" + q + "60" + q + ">" +
           "<INPUT TYPE=" + q + "SUBMIT" + q + " VALUE=" + q + "search" + q + "></FORM>" + p.lineBreak;
    const char* const names[] = {"View by System ID", "View by Name", "View by Social Security Number ID",
                                 "View by Alternate ID"};
    // Each view starts again at page 0, because the same page number holds other persons in
    // another order.
    for (int i = 1; i <= 4; ++i)
        out += "<A HREF=" + q + a + orderCommand(i) + key + ":0" + q + ">" + names[i - 1] + "</A>" + p.lineBreak;
    return out;
}

long CTL02800D(Session& s, int rowsPerPage, int order, int mode) {
    (void)order;
    Tables db(s, false);
    const long persons = static_cast<long>(db.get("qdb040").recCount());
    if (mode == 1) return persons;
    if (mode != 2) return 0;
    // The test avoids a division by zero. A page size of 0 gives 0 pages, which the last line
    // raises to 1.
    const long pages = rowsPerPage > 0 ? persons / rowsPerPage : 0;
    return std::max(1L, pages);
}

// ---------------------------------------------------------------- line supplements

namespace {

// `pos` counts from 1, like the column numbers in the four supplement functions below. A place
// past the end, a blank and a zero byte all give the fallback.
char at(std::string_view s, size_t pos, char fallback) {
    if (pos > s.size()) return fallback;
    const char c = s[pos - 1];
    return c == ' ' || c == '\0' ? fallback : c;
}

std::string slot(std::string_view s, size_t pos, size_t width) {
    // The result has exactly `width` characters, even when the string ends earlier or before
    // `pos`.
    std::string out = pos <= s.size() ? std::string(s.substr(pos - 1, width)) : std::string();
    out.resize(width, ' ');
    return out;
}

Decimal number(std::string_view s, size_t pos) {
    Decimal d(0, 0);
    // Reads 12 positions although quantity writes 10. In both layouts the next field starts later
    // (146 after 132, 169 after 156), so the two extra places hold only blanks.
    const std::string text = trimmed(slot(s, pos, 12));
    // Text that does not parse counts as zero, the same as an empty field.
    if (!text.empty() && !Decimal::parse(text, d)) d = Decimal(0, 0);
    return d;
}

// Writes `value` at 1-based `pos`, padding the string with blanks up to it.
void place(std::string& out, size_t pos, std::string_view value) {
    // Whatever already stands at `pos` or after it is cut off before the value is added. Fields
    // therefore have to be placed in rising order of position; a later call with a lower position
    // would wipe out the ones behind it.
    if (out.size() < pos - 1) out.resize(pos - 1, ' ');
    out.resize(pos - 1);
    out += value;
}

std::string quantity(const Decimal& d) {
    bool fits = true;
    // The number is set to the right in 10 places with its own decimals. One that does not fit is
    // written as 0 in the same width, so that the field never spills over.
    std::string text = d.str(10, d.scale(), &fits);
    return fits ? text : std::string(9, ' ') + "0";
}

}  // namespace

CertificateSupplement readCertificate(std::string_view sup) {
    CertificateSupplement c;
    // A short or empty string reads as the fallback letters, blank dates and a quantity of zero.
    // The fallback letter is 'A' except for the documentation, where it is 'E'.
    c.type = at(sup, 35, 'A');
    c.initialDate = slot(sup, 36, 8);
    c.revisedDate = slot(sup, 44, 8);
    c.documentation = at(sup, 129, 'E');
    c.units = slot(sup, 130, 2);
    c.quantity = number(sup, 132);
    c.condition = at(sup, 146, 'A');
    c.signature = at(sup, 147, 'A');
    c.replacement = at(sup, 148, 'A');
    return c;
}

std::string writeCertificate(const CertificateSupplement& c) {
    // Column 1 is "0" for a certificate and "1" for the oxygen form. The columns between the
    // fields below are filled with blanks by place.
    std::string out = "0";
    place(out, 35, std::string(1, c.type));
    place(out, 36, padded(c.initialDate, 8));
    place(out, 44, padded(c.revisedDate, 8));
    place(out, 129, std::string(1, c.documentation));
    place(out, 130, padded(c.units, 2));
    place(out, 132, quantity(c.quantity));
    place(out, 146, std::string(1, c.condition));
    place(out, 147, std::string(1, c.signature));
    place(out, 148, std::string(1, c.replacement));
    return out;
}

OxygenSupplement readOxygen(std::string_view sup) {
    OxygenSupplement o;
    // Column 129 is the type here, while a certificate keeps its documentation letter there.
    // Columns 146 and 147 mean the same in both forms, so the kind of a supplement has to be known
    // before it is read.
    o.type = at(sup, 129, 'A');
    o.condition = at(sup, 146, 'A');
    o.signature = at(sup, 147, 'A');
    o.test = at(sup, 149, 'B');
    o.edema = at(sup, 150, 'A');
    o.pulmonale = at(sup, 151, 'A');
    o.erythrocythemia = at(sup, 152, 'A');
    o.stationary = at(sup, 153, 'A');
    o.ambulation = at(sup, 154, 'A');
    o.discharged = at(sup, 155, 'A');
    o.treatment = number(sup, 156);
    o.saturation = number(sup, 169);
    return o;
}

std::string writeOxygen(const OxygenSupplement& o) {
    std::string out = "1";
    place(out, 129, std::string(1, o.type));
    place(out, 146, std::string(1, o.condition));
    place(out, 147, std::string(1, o.signature));
    place(out, 149, std::string(1, o.test));
    place(out, 150, std::string(1, o.edema));
    place(out, 151, std::string(1, o.pulmonale));
    place(out, 152, std::string(1, o.erythrocythemia));
    place(out, 153, std::string(1, o.stationary));
    place(out, 154, std::string(1, o.ambulation));
    place(out, 155, std::string(1, o.discharged));
    // The two quantities take columns 156-165 and 169-178, which leaves three blanks between them.
    place(out, 156, quantity(o.treatment));
    place(out, 169, quantity(o.saturation));
    return out;
}

}  // namespace zq::claims
