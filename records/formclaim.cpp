/*
 * Fills the numbered rows of a claim form from the billing tables and builds the texts that show
 * claims in lists and headings. CTL37000B starts from the labelled blankForm, takes rows 1 to 58
 * from CTL37000J, then adds six service lines from serviceLine, each in a block of twenty rows
 * from 60 on, and last the ids. CTL37000O answers for a single item through the same serviceLine.
 * Lookups go through Own, which skips deleted rows, and a missing row mostly ends as an empty
 * value. Nothing here puts or appends a row.
 */
#include "records/formclaim.hpp"

#include <map>

#include "codes/lines/status_lines.hpp"
#include "codes/tables/codetables.hpp"
#include "database/ids.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/text.hpp"
#include "shell/sysdef.hpp"
#include "platform/values.hpp"

namespace zq::records {

using platform::Date;
using platform::Decimal;
using platform::padded;
using platform::rtrimmed;
using platform::Table;
using platform::trimmed;

namespace {

// Opens one table in work areas of its own. A refused open leaves `t` null, and seek then answers
// false, so callers may seek straight away and touch `t` after a success.
struct Own {
    platform::WorkAreas areas;
    Table* t = nullptr;
    Own(platform::Session& s, const char* name, int order) : areas(s) {
        areas.select(1);
        if (database::openTable(areas, database::table(name), order)) t = &areas.current();
    }
    // The first live row whose `field` begins with `key`.
    bool seek(const std::string& key, std::string_view field) {
        // A blank key is refused, because it would match rows whose field is blank.
        if (!t || platform::trimmed(key).empty()) return false;
        for (bool f = t->seek(key); f && !t->eof(); t->skip()) {
            // Just the length of the key is compared, so an invoice id finds the first of its
            // numbered rows. The table is left on the row found, and callers walk on from there.
            if (t->str(field).compare(0, key.size(), key) != 0) return false;
            if (!t->deleted()) return true;
        }
        return false;
    }
};

// A claim-header row of the invoice with kind `kind` (qdb220 order 3:
// invoice + kind).
bool seek220(Own& o, std::string_view invoice, char kind) {
    if (!o.t) return false;
    // `o` must be open in order 3. The invoice is characters 20 to 29 of QDB22A and the kind is
    // QDB22C, so the loop joins the two again to compare them with this key of eleven characters.
    const std::string key = padded(invoice, 10) + kind;
    for (bool f = o.t->seek(key); f && !o.t->eof(); o.t->skip()) {
        if (o.t->str("QDB22A").substr(20, 10) + o.t->str("QDB22C") != key) return false;
        if (!o.t->deleted()) return true;
    }
    return false;
}

// `row` is the index into the form table, except in the template of a service line, where it is an
// offset from the block's first row.
struct Labelled {
    int row;
    const char* label;
    const char* box;
};

// Column 2 and 3 of the labelled rows.
const std::vector<Labelled>& labels() {
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays valid.
    static const std::vector<Labelled> fixed = [] {
        std::vector<Labelled> v = {
            {1, "Patient Name", "BOX 2"},
            {2, "Patient Address", "BOX 5"}, {3, "Patient City", "BOX 5"}, {4, "Patient State", "BOX 5"},
            {5, "Patient Zip Code", "BOX 5"}, {6, "Patient Area Code", "BOX 5"}, {7, "Patient Phone", "BOX 5"},
            {8, "Patient Birthday Month", "BOX 3"}, {9, "Patient Birthday Day", "BOX 3"},
            {10, "Patient Bithday Year", "BOX 3"},
            {11, "Other Insurance", "BOX 9"}, {12, "Other Insurance Policy Number", "BOX 9a"},
            {13, "Other Insured's Birthday Month", "BOX 9b"}, {14, "Other Insured's Birthday Day", "BOX 9b"},
            {15, "Other Insured's Birthday Year", "BOX 9b"},
            {16, "Other Insured's Employer", "BOX 9c"}, {17, "Other Insured's Plan Name", "BOX 9d"},
            {18, "Local Use", "BOX 10d"}, {19, "Insured's ID Number", "BOX 1a"}, {20, "Insured's Name", "BOX 4"},
            {21, "Insured's Address", "BOX 7"}, {22, "Insured's City", "BOX 7"}, {23, "Insured's State", "BOX 7"},
            {24, "Insured's Zip Code", "BOX 7"}, {25, "Insured's Area Code", "BOX 7"},
            {26, "Insured's Phone Number", "BOX 7"},
            {27, "Insured's Policy Number", "BOX 11"},
            {28, "Insured's Birthday Month", "BOX 11a"}, {29, "Insured's Birthday Day", "BOX 11a"},
            {30, "Insured's Birthday Year", "BOX 11a"},
            {31, "Employers Name or School", "BOX 11b"}, {32, "Insured's Insurance Plane Name", "BOX 11c"},
            {33, "Diagnosis Date Month", "BOX 14"}, {34, "Diagnosis Date Day", "BOX 14"},
            {35, "Diagnosis Date Year", "BOX 14"},
            {36, "Referring Source Name", "BOX 17"}, {37, "Referring Source ID", "BOX 17a"},
            {38, "Local Use", "BOX 19"},
            {39, "Diagnosis 1", "BOX 21"}, {40, "Diagnosis 2", "BOX 21"}, {41, "Diagnosis 3", "BOX 21"},
            {42, "Diagnosis 4", "BOX 21"},
            {43, "Date Unable to Work From Month", "BOX 16"}, {44, "Date Unable to Work From Day", "BOX 16"},
            {45, "Date Unable to Work From Year", "BOX 16"}, {46, "Date Unable to Work To Month", "BOX 16"},
            {47, "Date Unable to Work To Day", "BOX 16"}, {48, "Date Unable to Work to Year", "BOX 16"},
            {49, "Hospitalized from Month", "BOX 18"}, {50, "Hospitalized from Day", "BOX 18"},
            {51, "Hospitalized from Year", "BOX 18"}, {52, "Hospitalized to Month", "BOX 18"},
            {53, "Hospitalized to Day", "BOX 18"}, {54, "Hospitalized to Year", "BOX 18"},
            {55, "Lab Charges Dollars", "BOX 20"}, {56, "Lab Charges Cents", "BOX 20"},
            {57, "Medicaid Resubmission Number", "BOX 22"}, {58, "Medicaid Original No", "BOX 22"},
            {201, "Federal Tax ID", "BOX 25"}, {202, "Patient Account Number", "BOX 26"},
            {203, "Amount Paid", "BOX 29"}, {204, "Signature", "BOX 31"},
            {205, "Facility Name", "BOX 32"}, {206, "Address Line 1", "BOX 32"}, {207, "Address Line 2", "BOX 32"},
            {208, "City State Zip", "BOX 32"},
            {209, "Billing Name", "BOX 33"}, {210, "Address Line 1", "BOX 33"}, {211, "City State Zip", "BOX 33"},
            {212, "PIN", "BOX 33"}, {213, "Group Number", "BOX 33"},
        };
        static const Labelled line[18] = {
            {0, "Date of Service from Month", "BOX 24"}, {1, "Date of Service from Day", "BOX 24"},
            {2, "Date of Service from Year", "BOX 24"}, {3, "Date of Service to Month", "BOX 24"},
            {4, "Date of Service to Day", "BOX 24"}, {5, "Date of Service to Year", "BOX 24"},
            {6, "Procedure Code", "BOX 24d"}, {7, "Modifier 1", "BOX 24d"}, {8, "Modifier 2", "BOX 24d"},
            {9, "Modifier 3", "BOX 24d"}, {10, "DX Link", "BOX 24e"}, {11, "Charge Dollars", "BOX 24f"},
            {12, "Charge Cents", "BOX 24f"}, {13, "Units", "BOX 24g"}, {14, "EPSDT", "BOX 24h"},
            {15, "EMG", "BOX 24i"}, {16, "COB", "BOX 24J"}, {17, "Loacl Use", "BOX 24k"}};
        // Each block starts twenty rows after the one before and uses eighteen of them. Base 100
        // with offset 11 gives row 111, the charge dollars of the third line; the highest row is
        // 160 + 17 = 177.
        for (int base : {60, 80, 100, 120, 140, 160})
            for (const Labelled& l : line) v.push_back({base + l.row, l.label, l.box});
        // Place and type of service have one row each for the whole form, in the gap that the
        // first block leaves at 78 and 79.
        v.push_back({78, "Place of Service", "BOX 24b"});
        v.push_back({79, "Type of Service", "BOX 24c"});
        return v;
    }();
    return fixed;
}

struct PersonRec {
    bool found = false;
    std::string first, mi, last, address, city, state, zip, phone, sex;
    Date birth;
};
// For an unknown or blank id `found` is false and the fields stay empty. Callers may use them
// unchecked, since month, day and year turn an empty date into an empty text.
PersonRec person(platform::Session& s, std::string_view id) {
    PersonRec p;
    Own o(s, "qdb040", 1);
    if (!o.seek(padded(id, 8), "QDB04A")) return p;
    Table& t = *o.t;
    p.found = true;
    p.first = t.trim("QDB04B");
    p.mi = t.trim("QDB04C");
    p.last = t.trim("QDB04D");
    p.address = t.trim("QDB04E");
    p.city = t.trim("QDB04G");
    p.state = t.str("QDB04H");
    p.zip = t.trim("QDB04I");
    // Not trimmed, because the area code and number are later cut out by position.
    p.phone = t.str("QDB04K");
    p.birth = t.date("QDB04M");
    p.sex = t.trim("QDB04N");
    return p;
}

// One insurance contract of a patient; `guarantor` is the id of the person who holds it, who may
// be the patient.
struct Coverage {
    bool found = false;
    std::string id, guarantor, carrier, insuredId, group, plan;
};
// The patient's enrollment with order letter `letter` and its coverage.
Coverage coverage(platform::Session& s, std::string_view patient, char letter) {
    Coverage c;
    std::string contract;
    {
        Own e(s, "qdb070", 2);
        // First step: patient and letter lead to the contract id. The form asks with 'B' for the
        // insured's rows and with 'C' for the other insurance.
        if (!e.seek(padded(patient, 8) + letter, "QDB07B")) return c;
        contract = e.t->str("QDB07A");
    }
    Own o(s, "qdb060", 1);
    // Second step: the contract itself. An enrollment whose contract is missing counts as no
    // coverage, as `found` is still false here.
    if (!o.seek(contract, "QDB06A")) return c;
    c.found = true;
    c.id = o.t->trim("QDB06A");
    c.guarantor = o.t->trim("QDB06B");
    c.carrier = o.t->trim("QDB06C");
    c.insuredId = o.t->trim("QDB06D");
    c.group = o.t->trim("QDB06E");
    c.plan = o.t->trim("QDB06F");
    return c;
}

// A missing carrier gives "", which callers cannot tell from a carrier with no plan type;
// carrierOnFile answers that question.
std::string planType(platform::Session& s, std::string_view carrier) {
    Own o(s, "qdb100", 1);
    if (!o.seek(padded(carrier, 8), "QDB10A")) return {};
    return o.t->str("QDB10N");
}
bool carrierOnFile(platform::Session& s, std::string_view carrier) {
    Own o(s, "qdb100", 1);
    return o.seek(padded(carrier, 8), "QDB10A");
}

std::string guarantorName(const PersonRec& g) {
    std::string n = g.last + ", " + g.first;
    if (!g.mi.empty()) n += " " + g.mi + ".";
    return n;
}

std::string two(int n) {
    std::string t = std::to_string(n);
    return t.size() < 2 ? "0" + t : t;
}
// An empty date gives an empty text, here and in the three below, so that its boxes stay blank. 7
// March 2005 gives "03", "07", "2005" and, by year2, "05".
std::string month(const Date& d) { return d.empty() ? std::string() : two(d.month()); }
std::string day(const Date& d) { return d.empty() ? std::string() : two(d.day()); }
std::string year4(const Date& d) { return d.empty() ? std::string() : std::to_string(d.year()); }
std::string year2(const Date& d) { return d.empty() ? std::string() : two(d.year() % 100); }

// The items of service line `n` (1-6): the n-th procedure row of the
// invoice in key order, items named by the rows of line 1 (60-79).
struct LineItems {
    // Keyed 60 to 79 for whichever line was asked for; CTL37000B moves the keys to the block of
    // the line.
    std::map<int, std::string> item;
    std::string error;   // a value too wide for its box (never cut)
};
LineItems serviceLine(platform::Session& s, const FormIds& ids, int n) {
    LineItems out;
    const std::string inv = padded(ids.invoice, 10);
    std::string key4;
    Date from, to;
    std::string pos, tos, code;
    Decimal fee, units;
    {
        Own lines(s, "qdb140", 1);
        if (!lines.seek(inv, "QDB14A")) return out;   // no service rows: the line stays empty
        Table& t = *lines.t;
        int k = 0;
        for (; !t.eof() && t.str("QDB14A").compare(0, inv.size(), inv) == 0; t.skip()) {
            // `k` counts live rows, as ++k is not reached for a deleted one. For n = 2 with rows
            // live, deleted, live, the third row is taken.
            if (t.deleted() || ++k < n) continue;
            // The four characters after the invoice number identify this procedure row. They are
            // also the link to its modifiers and extra units below.
            key4 = t.str("QDB14A").substr(10, 4);
            from = t.date("QDB14C");
            to = t.date("QDB14D");
            pos = t.str("QDB14E").substr(2, 1);
            tos = t.str("QDB14F");
            code = t.trim("QDB14B");
            fee = t.num("QDB14G");
            units = t.num("QDB14I");
            break;
        }
        // Still empty when the loop ran out before the n-th live row.
        if (key4.empty()) return out;   // fewer rows than n
    }
    auto& f = out.item;
    f[60] = month(from);
    f[61] = day(from);
    f[62] = year2(from);
    f[63] = month(to);
    f[64] = day(to);
    f[65] = year2(to);
    // Without the code table the item is simply not set, and the readers of the map leave it
    // blank.
    if (const codes::CodeTable* ct = codes::codeTable(46)) f[78] = codes::codeText(*ct, pos);
    if (const codes::CodeTable* ct = codes::codeTable(25)) f[79] = codes::codeText(*ct, tos).substr(0, 1);
    f[66] = code;
    // The second character of the row's own four-character key.
    f[70] = key4.substr(1, 1);
    Decimal modUnits(0, 0);
    {
        Own mods(s, "qdb160", 1);
        // Modifier keys begin with the invoice and the procedure's four characters, fourteen in
        // all, so this prefix covers the modifiers of this one row.
        const std::string mk = inv + key4;
        int m = 0;
        if (mods.seek(mk, "QDB16A"))
            for (; !mods.t->eof() && mods.t->str("QDB16A").compare(0, mk.size(), mk) == 0; mods.t->skip()) {
                if (mods.t->deleted()) continue;
                // The form has three modifier boxes, but the units of further modifiers still
                // count towards the charge.
                if (m < 3) f[67 + m] = mods.t->str("QDB16B").substr(0, 2);
                ++m;
                modUnits += mods.t->num("QDB16C");
            }
    }
    // Adds the boxes that got no modifier as empty items; try_emplace leaves those already filled
    // alone.
    for (int m = 67; m <= 69; ++m) f.try_emplace(m);
    Decimal extra(0, 0);
    {
        Own docs(s, "qdb330", 1);
        if (docs.seek(inv + key4, "QDB33A")) extra = docs.t->num("QDB33C");
    }
    // Units "free form" (letter 13 of the system settings, "C"): the fee
    // counts once, plus the modifier and extra units.
    const bool oneEach = ids.sysini.size() >= 13 && ids.sysini[12] == 'C';
    // With a fee of 50.00, 3 units and 1 modifier unit, the count is 4 and the charge 200.00.
    // Under "C" the 3 units count as one, so the count is 2 and the charge 100.00.
    const Decimal count = (oneEach ? Decimal(1, 0) : units) + modUnits + extra;
    const Decimal charge = fee.mul(count, 2);
    const std::string line = std::to_string(n);
    bool fits = true;
    // Eight characters with two decimals leave five for dollars, one for the point and two for
    // cents, so 99999.99 is the largest charge that fits.
    const std::string amount = charge.str(8, 2, &fits);
    if (!fits) {
        out.error = "The charge " + charge.str() + " of service line " + line + " does not fit box 24f.";
        // Both boxes are emptied, since part of an amount would read as a different amount.
        f[71] = f[72] = "";
    } else {
        f[71] = amount.substr(0, 5);
        // Starts at 6 to step over the decimal point at index 5.
        f[72] = amount.substr(6, 2);
    }
    bool unitFits = true;
    // The box takes whole units of at most two digits; the charge above was worked out from the
    // count before this.
    f[73] = count.rescaled(0).str(2, 0, &unitFits);
    if (!unitFits) {
        // An error about the charge is kept in preference to one about the units.
        if (out.error.empty()) out.error = "The units " + count.str() + " of service line " + line + " do not fit box 24g.";
        f[73] = "";
    }
    f[74] = f[75] = "";
    // Whole dates as month, day and four-digit year: 7 March 2005 becomes "03072005".
    f[76] = month(from) + day(from) + year4(from);
    f[77] = month(to) + day(to) + year4(to);
    return out;
}

// Item 21: the first 9 characters of the insurance id of a contract with
// the carrier, chosen by letter 14 of the form options.
std::string contractItem(platform::Session& s, const FormIds& ids) {
    // Letter 14 is at index 13. Shorter options give a blank, which the next line turns into an
    // empty item.
    const char letter = ids.formOptions.size() >= 14 ? ids.formOptions[13] : ' ';
    if (letter != 'B' && letter != 'C' && letter != 'D') return {};
    std::string provider, source;
    {
        Own inv(s, "qdb120", 1);
        if (!inv.seek(padded(ids.invoice, 10), "QDB12A")) return {};
        provider = inv.t->str("QDB12D");
        source = inv.t->str("QDB12E");
    }
    // The letter decides whose contract is used: B the provider's, C that of the source in QDB12E,
    // and D that of the owner of the batch named by the processing key.
    std::string owner = letter == 'B' ? provider : source;
    if (letter == 'D') {
        Own batch(s, "qdb200", 1);
        if (!batch.seek(padded(trimmed(ids.processingKey), 12), "QDB20A")) return {};
        owner = batch.t->str("QDB20B");
        // Under D the item is left empty when the batch belongs to the provider of the invoice.
        if (trimmed(owner) == trimmed(provider)) return {};
    }
    Own k(s, "qdb020", 1);
    // The contract key is two ids of eight characters each, so both are trimmed and padded again
    // to keep the carrier at index 8.
    if (!k.seek(padded(trimmed(owner), 8) + padded(trimmed(ids.carrier), 8), "QDB02A")) return {};
    return rtrimmed(k.t->str("QDB02B").substr(0, 9));
}

}  // namespace

FormTable blankForm() {
    FormTable f;
    for (const Labelled& l : labels()) {
        f[static_cast<size_t>(l.row)].label = l.label;
        f[static_cast<size_t>(l.row)].box = l.box;
        // Marks a row that has a label; rows not in the table are left as FormTable makes them.
        f[static_cast<size_t>(l.row)].flag = 1;
    }
    return f;
}

// Gives the value of one form row, reading the tables afresh on each call, so rows may be asked
// for in any order. Rows with no case here give an empty value.
std::string CTL37000J(platform::Session& s, const FormIds& ids, int row) {
    const PersonRec p = person(s, ids.patient);
    auto otherRows = [&](int r) -> std::string {
        // Other insurance is left blank when the carrier is not on file or its plan type is "B".
        // Row 27 prints "NONE" for that same type.
        if (!carrierOnFile(s, ids.carrier) || planType(s, ids.carrier) == "B") return {};
        const Coverage c = coverage(s, ids.patient, 'C');
        if (!c.found) return {};
        // The guarantor was trimmed when read, so the patient's id must be trimmed too or equal
        // ids would differ.
        const bool self = c.guarantor == rtrimmed(ids.patient);
        const PersonRec g = person(s, c.guarantor);
        switch (r) {
        case 11: return padded(self ? "SAME" : (g.found ? guarantorName(g) : ""), 28);
        case 12: return padded(c.group, 28);
        case 13: return self ? "" : month(g.birth);
        case 14: return self ? "" : day(g.birth);
        case 15: return self ? "" : year4(g.birth);
        }
        return {};
    };
    auto insured = [&](int r) -> std::string {
        const Coverage c = coverage(s, ids.patient, 'B');
        if (!c.found) return {};
        // When patients are their own guarantor, name and address read "SAME" and the rest of the
        // personal rows stay blank.
        const bool self = c.guarantor == rtrimmed(ids.patient);
        const PersonRec g = person(s, c.guarantor);
        switch (r) {
        case 19: return c.insuredId;
        case 20: return self ? "SAME" : (g.found ? guarantorName(g) : "");
        case 21: return self ? "SAME" : g.address.substr(0, std::min<size_t>(30, g.address.size()));
        case 22: return self ? "" : g.city.substr(0, std::min<size_t>(32, g.city.size()));
        case 23: return self ? "" : rtrimmed(g.state);
        case 24: return self ? "" : g.zip;
        case 25: return self ? "" : rtrimmed(g.phone.substr(0, 3));
        // Needs all ten digits: 5551234567 gives 555 in row 25 and "123-4567" here. Row 7, the
        // patient's own number, has no dash.
        case 26: return self || g.phone.size() < 10 ? "" : g.phone.substr(3, 3) + "-" + g.phone.substr(6, 4);
        case 27: return planType(s, ids.carrier) == "B" ? "NONE" : c.group;
        case 28: return self ? "" : month(g.birth);
        case 29: return self ? "" : day(g.birth);
        case 30: return self ? "" : year4(g.birth);
        }
        return {};
    };
    switch (row) {
    case 1: return p.found ? padded(p.last + ", " + p.first + " " + p.mi, 28) : padded("", 28);
    case 2: return padded(p.address, 28);
    case 3: return padded(p.city, 24);
    case 4: return padded(p.state, 2);
    case 5: return padded(p.zip, 9);
    case 6: return p.phone.substr(0, std::min<size_t>(3, p.phone.size()));
    case 7: return p.phone.size() > 3 ? p.phone.substr(3, 7) : "";
    case 8: return month(p.birth);
    case 9: return day(p.birth);
    case 10: return year4(p.birth);
    case 11: case 12: case 13: case 14: case 15: return otherRows(row);
    case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        return insured(row);
    case 33: case 34: case 35: {
        Own dx(s, "qdb130", 1);
        // "01" picks the invoice's first diagnosis, whose date fills all three rows.
        if (!dx.seek(padded(ids.invoice, 10) + "01", "QDB13A")) return {};
        const Date d = dx.t->date("QDB13C");
        return row == 33 ? month(d) : row == 34 ? day(d) : year2(d);
    }
    case 36: case 37: {
        std::string source;
        {
            Own inv(s, "qdb120", 1);
            if (!inv.seek(padded(ids.invoice, 10), "QDB12A")) return {};
            // The source is an id shared by both rows: row 36 looks up its name, row 37 its
            // contract with the carrier.
            source = inv.t->str("QDB12E");
        }
        if (row == 36) {
            Own r(s, "qdb320", 1);
            if (!r.seek(source, "QDB32A")) return {};
            const std::string first = rtrimmed(r.t->str("QDB32C").substr(0, 10));
            const std::string last = r.t->str("QDB32B").substr(0, 15);
            return trimmed(first) + " " + rtrimmed(last);
        }
        Own k(s, "qdb020", 1);
        if (!k.seek(source + padded(ids.carrier, 8), "QDB02A")) return {};
        return k.t->trim("QDB02B");
    }
    case 39: case 40: case 41: case 42: {
        Own dx(s, "qdb130", 1);
        // The row gives the sequence number of the diagnosis: 39 becomes "01" and 42 becomes "04".
        if (!dx.seek(padded(ids.invoice, 10) + "0" + std::to_string(row - 38), "QDB13A")) return {};
        return platform::ltrimmed(dx.t->trim("QDB13B"));
    }
    }
    // Rows without a source in the billing tables start empty.
    return {};
}

std::string CTL37000O(platform::Session& s, const FormIds& ids, int item, int line) {
    // Item 21 here is the contract id and not the address that row 21 of CTL37000J holds. It has
    // to come before the range test, which would refuse it.
    if (item == 21) return contractItem(s, ids);
    // "ERR" means that the item or line does not exist on the form; an existing item without a
    // value gives "".
    if (item < 60 || item > 79 || line < 1 || line > 6) return "ERR";
    const LineItems l = serviceLine(s, ids, line);
    const auto it = l.item.find(item);
    return it == l.item.end() ? std::string() : it->second;
}

FormTable CTL37000B(platform::Session& s, const FormIds& ids) {
    FormTable f = blankForm();
    for (int r = 1; r <= 58; ++r) f[static_cast<size_t>(r)].value = CTL37000J(s, ids, r);
    for (int n = 1; n <= 6; ++n) {
        const LineItems line = serviceLine(s, ids, n);
        const size_t base = 60 + 20 * static_cast<size_t>(n - 1);
        for (const auto& [item, value] : line.item) {
            if (item <= 77) f[base + static_cast<size_t>(item - 60)].value = value;
            else if (n == 1) f[static_cast<size_t>(item)].value = value;   // place and type of service: line 1
        }
        // The first error found is kept, so the lowest line with a problem is the one reported.
        if (f.error.empty()) f.error = line.error;
    }
    // Rows 180 to 184 lie beyond the last service row, 177, and carry the ids that the form was
    // filled from.
    f[180].value = ids.patient;
    f[181].value = ids.second;
    f[182].value = ids.contract;
    f[183].value = ids.invoice;
    f[184].value = ids.processingKey;
    return f;
}

std::string CTL37000A(platform::Session& s, std::string_view invoice) {
    std::string status = "error";
    {
        Own o(s, "qdb110", 1);
        if (o.seek(padded(invoice, 10), "QDB11A")) status = codes::QDB00003(o.t->str("QDB11B"), "error");
    }
    const std::string inv = rtrimmed(invoice);
    // A blank id or "?" is shown as it is and not passed to displayId.
    const std::string shortId = inv.empty() || inv == "?" ? inv : database::displayId(inv);
    return platform::padTo("Claim # :" + shortId, 15) + "Status : " + status;
}

std::string CTL37000M(platform::Session& s, std::string_view invoice) {
    Own o(s, "qdb220", 3);
    // "?" and eleven blanks are as wide as the twelve characters cut out below, so the layout does
    // not shift.
    if (!seek220(o, invoice, 'A')) return "?" + std::string(11, ' ');
    return o.t->str("QDB22A").substr(8, 12);
}

// Gives the carrier of the patient's first enrollment, or hands `current` back whenever a step of
// the search fails.
std::string CTL37000N(platform::Session& s, std::string_view patient, std::string_view current) {
    std::string contract;
    {
        Own e(s, "qdb070", 2);
        if (!e.seek(padded(patient, 8), "QDB07B")) return std::string(current);
        // The key was the patient alone, so this is the first live enrollment in order 2. It
        // counts just when its letter, at index 8 after the patient, and QDB07C are both "B".
        if (e.t->str("QDB07B").substr(8, 1) != "B" || e.t->str("QDB07C") != "B") return std::string(current);
        contract = e.t->str("QDB07A");
    }
    Own c(s, "qdb060", 1);
    if (!c.seek(contract, "QDB06A")) return std::string(current);
    return c.t->trim("QDB06C");
}

std::vector<ClaimRow> claimRows(platform::Session& s, std::string_view patient) {
    std::vector<ClaimRow> out;
    // The four tables stay open for the whole walk, so the seeks for each claim do not disturb the
    // position in qdb120.
    Own inv(s, "qdb120", 2);
    Own head(s, "qdb110", 1);
    Own prov(s, "qdb010", 1);
    Own c220(s, "qdb220", 3);
    const std::string key = padded(patient, 8);
    if (!inv.seek(key, "QDB12C")) return out;
    // The first eight characters of QDB12C are the patient, so the walk ends at the first row of
    // another one.
    for (; !inv.t->eof() && inv.t->str("QDB12C").compare(0, 8, key) == 0; inv.t->skip()) {
        if (inv.t->deleted()) continue;
        const std::string id = inv.t->trim("QDB12A");
        std::string line = platform::padTo(database::displayId(id), 10);
        line += head.seek(padded(id, 10), "QDB11A") ? codes::QDB00003(head.t->str("QDB11B"), "error")
                                                     : "Not found in select qdb110";
        const std::string letter = inv.t->str("QDB12C").substr(8, 1);
        // For letters after "C", " *" marks a claim header of kind A and " **" one of kind B; a
        // claim with both gets both marks.
        if (letter > "C") {
            if (seek220(c220, id, 'A')) line += " *";
            if (seek220(c220, id, 'B')) line += " **";
        }
        const std::string provider = inv.t->trim("QDB12D");
        if (prov.seek(padded(provider, 8), "QDB01A")) {
            const std::string mi = prov.t->trim("QDB01T");
            line = platform::padTo(line, 24) + prov.t->trim("QDB01S") + " " + (mi.empty() ? "" : mi + ". ") +
                   prov.t->trim("QDB01B") + " " + prov.t->trim("QDB01R");
        } else {
            line = platform::padTo(line, 37) + provider + " error ";
        }
        // Two blanks after column 46 put the amount at column 48, nine characters wide, so that
        // amounts line up down the list.
        line = platform::padTo(line, 46) + "  " + inv.t->num("QDB12F").str(9, 2);
        out.push_back({id, line});
    }
    return out;
}

Date CTLD37009A(platform::Session& s, std::string_view systemId, const Date& from, const Date& to, int lineFlag,
                std::string_view code, int which) {
    // A line that is switched off or has no code gets an empty date, not the default.
    if (lineFlag == 0 || trimmed(code).empty()) return {};
    const Date fallback = shell::readUserDefaults(s, systemId).serviceDate;
    if (which == 1) return from.empty() ? fallback : from;
    // An end date that is missing falls back to the start date and then to the user's default.
    // With a start of 3 March and no end, both dates are 3 March.
    if (!to.empty()) return to;
    return from.empty() ? fallback : from;
}

std::string diagnosisText(platform::Session& s, std::string_view code) {
    Own o(s, "qdb080", 1);
    // Padded to seven characters, so a short code does not match a longer one that begins the same
    // way.
    if (!o.seek(padded(code, 7), "QDB08A")) return {};
    return o.t->trim("QDB08B");
}

std::string sexLetter(platform::Session& s, std::string_view id) { return person(s, id).sex; }

std::string selectName(platform::Session& s, std::string_view id) {
    const PersonRec p = person(s, id);
    if (!p.found) return {};
    return p.last + ", " + p.first + " " + p.mi + ".";
}

std::array<std::string, 2> sexBoxes(std::string_view letter) {
    // "B" marks the first box and "C" the second; any other letter, or none, leaves both empty.
    if (letter == "B") return {"X", ""};
    if (letter == "C") return {"", "X"};
    return {"", ""};
}

}  // namespace zq::records
