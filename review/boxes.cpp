/*
 * Builds the text of single claim form boxes from the rows behind one invoice. Each gatherer
 * checks its item number first, then asks private loaders for rows; the loaders open tables
 * through db() on first need and mostly keep what they read, misses included, so later items reuse
 * it. A successful search leaves its table standing on the row found, so fields must be read
 * before the same table is searched again. The ids in the context are trimmed once at
 * construction, and both the comparisons and the padded search keys build on that. The free
 * functions at the end wrap a short-lived reader around one gatherer call.
 */
#include "review/boxes.hpp"

#include <algorithm>

#include "claims/process.hpp"
#include "claims/tables.hpp"
#include "codes/tables/codetables.hpp"
#include "forms/cms1500.hpp"
#include "platform/dbf.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::review {

using claims::findExact;
using claims::findPrefix;
using claims::given;
using claims::scanPrefix;
using platform::Date;
using platform::Decimal;
using platform::padded;
using platform::rtrimmed;
using platform::Table;
using platform::trimmed;

namespace {

const std::string kErr = "ERR";
const std::string kError = "Error";

std::string first(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }
std::string mark(bool on) { return on ? "X" : ""; }
// Empty text reads as a blank, so callers can compare the letter without testing the length first.
char letterOf(std::string_view s) { return s.empty() ? ' ' : s[0]; }

// The remainder lets one helper serve days, row numbers and two-digit years: 1 gives "01", 2005
// gives "05".
std::string two(int n) {
    std::string t = std::to_string(n % 100);
    return t.size() < 2 ? "0" + t : t;
}
std::string four(int n) {
    std::string t = std::to_string(n);
    while (t.size() < 4) t.insert(0, "0");
    return t;
}
// Date parts: 1 month, 2 day, 3 four-digit year, 4 two-digit year.
std::string datePart(const Date& d, int part) {
    // An empty date must give empty text here, or the box would show zeros instead of staying
    // blank.
    if (d.empty()) return {};
    switch (part) {
    case 1: return two(d.month());
    case 2: return two(d.day());
    case 3: return four(d.year());
    default: return two(d.year());
    }
}
std::string mmddyyyy(const Date& d) { return d.empty() ? std::string() : two(d.month()) + two(d.day()) + four(d.year()); }

// Positions count from 1, so n must be at least 1. A settings string shorter than n reads as a
// blank, which callers treat as no choice made.
char option(std::string_view options, int n) {
    return options.size() >= static_cast<size_t>(n) ? options[static_cast<size_t>(n) - 1] : ' ';
}

// Units as the box shows them: whole numbers right-aligned in 2; a count
// with tenths keeps them. Never cut.
std::string unitsText(const Decimal& units) {
    std::string t = units.str();
    // Zeros are stripped only behind a decimal point; without this test "10" would turn into "1".
    // "2.50" becomes "2.5".
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        // When all decimals were zeros the point is left over: "3.00" is cut to "3." and then "3",
        // which the padding below makes " 3".
        if (t.back() == '.') t.pop_back();
    }
    while (t.size() < 2) t.insert(0, " ");
    return t;
}

}  // namespace

std::string displayId(std::string_view id) {
    const std::string t = trimmed(id);
    if (t.empty()) return {};
    std::string digits = t.substr(1);
    // The loop stops one short of the end so that a number made of zeros keeps its last digit:
    // "I000" gives "I-0". A lone letter gives "I-".
    size_t z = 0;
    while (z + 1 < digits.size() && digits[z] == '0') ++z;
    return t.substr(0, 1) + "-" + digits.substr(z);
}

AmountParts amountParts(const Decimal& amount, int dollarsWidth) {
    // The claim form's amount form: whole part, a blank, two decimals, with
    // every digit of a wide amount kept.
    const std::string t = forms::amountForm(amount);
    AmountParts p;
    // Both parts are counted from the end, so the number of dollar digits doesn't matter: "1234
    // 50" splits into "50" and "1234", and a width of 6 then makes the dollars "  1234". The
    // character between them is dropped.
    p.cents = t.substr(t.size() - 2);
    p.dollars = trimmed(t.substr(0, t.size() - 3));
    while (p.dollars.size() < static_cast<size_t>(dollarsWidth)) p.dollars.insert(0, " ");
    return p;
}

// ---------------------------------------------------------------- reader

BoxReader::BoxReader(platform::Session& s, Context c) : today(Date::today()), s_(s), c_(std::move(c)) {
    // Ids are trimmed because they are later compared with trimmed fields and padded again for
    // keys. The two settings strings stay as they came: option() reads ihcfaini by position, and
    // trimming could shift it.
    c_.batch = trimmed(c_.batch);
    c_.invoice = trimmed(c_.invoice);
    c_.person = trimmed(c_.person);
    c_.carrier = trimmed(c_.carrier);
    c_.provider = trimmed(c_.provider);
    c_.institution = trimmed(c_.institution);
    // An empty institution is made the same as the solo mark, so both take the provider path in
    // owner() and totals().
    if (c_.institution.empty()) c_.institution = "?";
}

BoxReader::~BoxReader() {
    // The filer was built on the open tables, so it goes before they are closed. Members are
    // destroyed only after this body has run, which would be too late.
    filer_.reset();
    // There is nothing to close when no item needed a table.
    if (db_) db_->closeAll();
}

claims::Tables& BoxReader::db() {
    // Created on first need, so an item refused for its number opens nothing.
    if (!db_) db_ = std::make_unique<claims::Tables>(s_, false);
    return *db_;
}

// The party whose contract and signature rows count: the institution when there is one, otherwise
// the provider.
std::string BoxReader::owner() const { return given(c_.institution) ? c_.institution : c_.provider; }

// Rows are cached by id, and an id without a row is stored too, with found false, so it is not
// searched again. The returned reference stays valid while more persons are added, because map
// entries don't move.
const BoxReader::Person& BoxReader::person(const std::string& id) {
    auto it = persons_.find(id);
    if (it != persons_.end()) return it->second;
    Person p;
    Table& t = db().get("qdb040");
    if (given(id) && findExact(t, "QDB04A", id)) {
        p.found = true;
        p.last = trimmed(t.str("QDB04D"));
        p.first = trimmed(t.str("QDB04B"));
        p.initial = trimmed(t.str("QDB04C"));
        p.address1 = t.str("QDB04E");
        p.address2 = t.str("QDB04F");
        p.city = t.str("QDB04G");
        p.state = t.str("QDB04H");
        p.zip = t.trim("QDB04I");
        // Padding to 10 keeps the later substr(3, 3) and substr(6, 4) in range for a short or
        // blank number; substr throws when the start lies past the end.
        p.phone = padded(t.str("QDB04K"), 10);
        p.sex = t.str("QDB04N");
        p.marital = t.str("QDB04O");
        p.ssn = t.trim("QDB04L");
        p.alternate = t.trim("QDB04Q");
        p.birth = t.date("QDB04M");
    }
    return persons_.emplace(id, std::move(p)).first->second;
}

// Takes two steps: the person's row for this order letter gives the coverage id, and that id gives
// the policy row. found is set only when both exist, so id may be filled while found is false. The
// gatherers ask for 'B' for the insured boxes and 'C' for the other insured.
const BoxReader::Coverage& BoxReader::coverage(char order) {
    auto it = coverages_.find(order);
    if (it != coverages_.end()) return it->second;
    Coverage c;
    if (given(c_.person)) {
        Table& e = db().get("qdb070", 2);
        if (findPrefix(e, "QDB07B", padded(c_.person, 8) + order)) {
            c.id = trimmed(e.str("QDB07A"));
            Table& t = db().get("qdb060");
            if (given(c.id) && findExact(t, "QDB06A", c.id)) {
                c.found = true;
                c.insured = trimmed(t.str("QDB06B"));
                c.number = t.trim("QDB06D");
                c.group = t.trim("QDB06E");
                c.groupName = t.trim("QDB06F");
            }
        }
    }
    return coverages_.emplace(order, std::move(c)).first->second;
}

// A missing invoice is cached as well, with an amount of zero, so callers test found before they
// show an amount.
const BoxReader::Invoice& BoxReader::invoice() {
    if (invoice_) return *invoice_;
    Invoice v;
    Table& t = db().get("qdb120");
    if (given(c_.invoice) && findExact(t, "QDB12A", c_.invoice)) {
        v.found = true;
        v.provider = trimmed(t.str("QDB12D"));
        v.referring = trimmed(t.str("QDB12E"));
        v.signature = t.str("QDB12I");
        v.preauth = trimmed(t.str("QDB12J"));
        v.amount = t.num("QDB12F");
    }
    return *(invoice_ = v);
}

const BoxReader::Diagnosis& BoxReader::diagnosis(int n) {
    auto it = diagnoses_.find(n);
    if (it != diagnoses_.end()) return it->second;
    Diagnosis d;
    Table& t = db().get("qdb130");
    // The key is the invoice padded to 10 characters followed by the two-digit number, so
    // diagnosis 1 is searched with "01" from the eleventh character on.
    if (given(c_.invoice) && findExact(t, "QDB13A", padded(c_.invoice, 10) + two(n))) {
        d.found = true;
        d.code = t.str("QDB13B");
        d.related = t.str("QDB13E");
        d.date = t.date("QDB13C");
    }
    return diagnoses_.emplace(n, std::move(d)).first->second;
}

const std::vector<BoxReader::Line>& BoxReader::lines() {
    if (lines_) return *lines_;
    // The list exists from here on, so a claim without an invoice number is remembered as having
    // no lines.
    lines_.emplace();
    if (!given(c_.invoice)) return *lines_;
    if (!processing_) {
        processing_ = std::make_unique<claims::Processing>();
        // The settings are filled in before the filer is built on this object, because
        // lineAmount() is asked through that filer.
        processing_->isysini = c_.isysini;
        filer_ = std::make_unique<claims::ClaimFiler>(db(), *processing_);
    }
    // Record numbers are gathered first and the rows visited again afterwards. The work for each
    // line reads other tables and hands this one to the filer, which should not happen in the
    // middle of a scan.
    std::vector<uint32_t> rows;
    Table& t = db().get("qdb140");
    scanPrefix(t, "QDB14A", padded(c_.invoice, 10), [&](Table& l) {
        rows.push_back(l.recno());
        // Returning false ends the scan, so it stops right after the sixth row is stored.
        return rows.size() < 6;
    });
    for (uint32_t r : rows) {
        t.go(r);
        Line l;
        l.found = true;
        const std::string key = t.str("QDB14A");
        // The suffix is the four characters behind the 10-character invoice. A shorter key is
        // clamped and padded to 4, because serviceLine() takes the second character without a
        // check.
        l.suffix = key.size() >= 14 ? key.substr(10, 4) : padded(key.substr(std::min<size_t>(10, key.size())), 4);
        // Three characters are needed because serviceLine() reads the third one directly.
        const std::string where = padded(t.str("QDB14E"), 3);
        l.place = where;
        l.type = t.str("QDB14F");
        l.procedure = t.trim("QDB14B");
        l.from = t.date("QDB14C");
        l.to = t.date("QDB14D");
        l.units = t.num("QDB14I");
        // Box 24F: the one line amount of every claim output.
        l.charges = filer_->lineAmount(t);
        // The units shown are a sum: the line's own, those of each modifier row and those of the
        // qdb330 row. A line of 1 with a modifier row of 2 gives 3. All modifiers are kept and
        // counted, though serviceLine() shows three at most.
        scanPrefix(db().get("qdb160"), "QDB16A", key, [&](Table& m) {
            l.modifiers.push_back(first(m.str("QDB16B"), 2));
            l.units += m.num("QDB16C");
            return true;
        });
        // The second get() relies on the table still standing on the row that findExact() has just
        // found.
        if (findExact(db().get("qdb330"), "QDB33A", key)) l.units += db().get("qdb330").num("QDB33C");
        lines_->push_back(std::move(l));
    }
    return *lines_;
}

// Works like person(): one search for each id, with a miss remembered as found false.
const BoxReader::Provider& BoxReader::provider(const std::string& id) {
    auto it = providers_.find(id);
    if (it != providers_.end()) return it->second;
    Provider p;
    Table& t = db().get("qdb010");
    if (given(id) && findExact(t, "QDB01A", id)) {
        p.found = true;
        p.last = trimmed(t.str("QDB01B"));
        p.first = trimmed(t.str("QDB01S"));
        p.credentials = trimmed(t.str("QDB01R"));
        p.address1 = t.str("QDB01C");
        p.address2 = t.str("QDB01D");
        p.city = t.str("QDB01E");
        p.state = t.str("QDB01F");
        p.zip = t.trim("QDB01G");
        p.ssn = t.trim("QDB01J");
        p.taxId = t.trim("QDB01K");
        p.licence = t.trim("QDB01L");
    }
    return providers_.emplace(id, std::move(p)).first->second;
}

std::optional<char> BoxReader::planType() {
    // Two levels of optional: the outer one tells whether the carrier was looked up, the inner one
    // whether it is on file.
    if (plan_) return *plan_;
    std::optional<char> p;
    Table& t = db().get("qdb100");
    // A carrier on file with a blank type yields ' ', which is not the same as no carrier:
    // program() then marks item 7 instead of leaving all items empty.
    if (given(c_.carrier) && findExact(t, "QDB10A", c_.carrier)) p = letterOf(t.str("QDB10N"));
    plan_.emplace(p);
    return p;
}

std::string BoxReader::contractId(const std::string& owner, std::string* letter) {
    // Cleared before the early returns, so the caller gets an empty letter, not an old one, when
    // there is no contract.
    if (letter) letter->clear();
    if (!given(owner) || !given(c_.carrier)) return {};
    Table& t = db().get("qdb020");
    if (!findExact(t, "QDB02A", padded(owner, 8) + padded(c_.carrier, 8))) return {};
    if (letter) *letter = t.str("QDB02C");
    return t.trim("QDB02B");
}

// The signature source letter of the claim (blank reads as "A") decides;
// "D" asks the signature row of the owner and the patient.
bool BoxReader::signatureOnFile(bool insuredBox) {
    const Invoice& inv = invoice();
    if (!inv.found) return false;
    char s = letterOf(inv.signature);
    if (s == ' ') s = 'A';
    switch (s) {
    case 'C': return true;
    // 'E' fills the patient's box alone and 'F' the insured's box alone, while 'C' fills both.
    // claimData() asks with insuredBox false, insuredSignature() with true.
    case 'E': return !insuredBox;
    case 'F': return insuredBox;
    case 'D': {
        // Without both ids there is no row to ask, and the answer is the same as for a missing
        // row: yes for the insured's box, no for the patient's.
        if (!given(owner()) || !given(c_.person)) return insuredBox;
        // The first row of owner + person in the key order (owner, person,
        // coverage); the key spans two fields, so the row is checked whole.
        Table& t = db().get("qdb420");
        // Both parts are padded to the field width, as the key and the comparisons with whole
        // fields below need it.
        const std::string owner8 = padded(owner(), 8), person8 = padded(c_.person, 8);
        bool found = false;
        // Deleted rows are stepped over, and the loop ends at the first row of another pair. The
        // break leaves the table on the matching row, whose letter is read afterwards.
        if (t.seek(owner8 + person8))
            for (; !t.eof() && t.str("QDB42A") == owner8 && t.str("QDB42C") == person8; t.skip())
                if (!t.deleted()) {
                    found = true;
                    break;
                }
        if (!found) return insuredBox;
        const char d = letterOf(t.str("QDB42D"));
        // 'B' covers the patient's box, 'C' the insured's, and 'D' or 'E' both. With 'C' the
        // patient's box stays empty and the insured's is filled.
        return insuredBox ? (d == 'C' || d == 'D' || d == 'E') : (d == 'B' || d == 'D' || d == 'E');
    }
    default: return false;
    }
}

// ---------------------------------------------------------------- box 1

std::string BoxReader::program(int item) {
    if (item < 1 || item > 7) return kErr;
    const std::optional<char> plan = planType();
    // Without a carrier row all seven items stay empty. With one, exactly one item is marked.
    if (!plan) return {};
    const char p = *plan;
    // Type 'C' gives 2, so item 2 is marked and the other six are not. Letters not listed, a blank
    // among them, fall to 7.
    const int n = p == 'B' ? 1 : p == 'C' ? 2 : p == 'D' ? 3 : p == 'E' ? 4
                : (p == 'A' || p == 'J' || p == 'Q') ? 5 : p == 'F' ? 6 : 7;
    return mark(item == n);
}

// ---------------------------------------------------------------- boxes 2, 3, 5, 6, 8

namespace {
std::string nameForm(std::string_view last, std::string_view firstName, std::string_view initial) {
    std::string out = trimmed(last) + ", " + trimmed(firstName);
    // A blank initial adds neither the space nor the point, so the form is "LAST, FIRST" or "LAST,
    // FIRST M.".
    if (!trimmed(initial).empty()) out += " " + trimmed(initial) + ".";
    return out;
}
}  // namespace

std::string BoxReader::patient(int item) {
    if (item < 1 || item > 22) return kError;
    // Items 20 to 22 are known but have no text. Answering here, ahead of the person lookup,
    // avoids opening a table.
    if (item >= 20) return {};
    const Person& p = person(c_.person);
    if (!p.found) return {};
    switch (item) {
    case 1: return nameForm(p.last, p.first, p.initial);
    case 2: return rtrimmed(first(p.address1, 30));
    case 3: return rtrimmed(first(p.city, 32));
    case 4: return rtrimmed(p.state);
    case 5: return p.zip;
    // The ten characters are split by position: "2125550100" gives "212" here and "555-0100" in
    // item 7.
    case 6: return trimmed(p.phone).empty() ? std::string() : p.phone.substr(0, 3);
    case 7: return trimmed(p.phone).empty() ? std::string() : p.phone.substr(3, 3) + "-" + p.phone.substr(6, 4);
    case 8: return datePart(p.birth, 1);
    case 9: return datePart(p.birth, 2);
    case 10: return datePart(p.birth, 3);
    case 11: return mark(p.sex == "B");
    case 12: return mark(p.sex == "C");
    case 13: case 14: case 15: case 16: {
        const Coverage& cov = coverage('B');
        if (!cov.found || !given(cov.insured)) return {};
        // The relation row of that insured (guarantor) and this patient.
        std::string rel;
        scanPrefix(db().get("qdb050"), "QDB05A", padded(cov.insured, 8), [&](Table& t) {
            // True moves on to the next row of this insured, so the scan ends at the first row
            // that names the patient.
            if (trimmed(t.str("QDB05B")) != c_.person) return true;
            rel = t.str("QDB05C");
            return false;
        });
        // Items 13 to 16 stand for the letters 'B' to 'E', so item 15 is marked for 'D'. With no
        // relation row the letter is a blank and none of the four is marked.
        const char want = static_cast<char>('B' + (item - 13));
        return mark(letterOf(rel) == want);
    }
    case 17: return mark(p.marital == "B");
    case 18: return mark(p.marital == "C");
    // Item 19 takes all the other values, a blank one included, so one of items 17 to 19 is marked
    // for each person on file.
    default: return mark(p.marital != "B" && p.marital != "C");
    }
}

// ---------------------------------------------------------------- box 9

std::string BoxReader::otherInsured(int item) {
    if (item < 1 || item > 9) return kError;
    const std::optional<char> plan = planType();
    // The whole box stays empty for plan type 'B' and also when the carrier is not on file.
    if (!plan || *plan == 'B') return {};
    const Coverage& cov = coverage('C');
    if (!cov.found) return {};
    const bool same = cov.insured == c_.person;
    const Person& p = person(cov.insured);
    switch (item) {
    case 1: return same ? "SAME" : p.found ? nameForm(p.last, p.first, p.initial) : std::string();
    case 2: return cov.group;
    // Items 3 to 5 map to date parts 1 to 3, the year with four digits. There is no test of found,
    // because a missing person has an empty date and that already gives empty text.
    case 3: case 4: case 5: return same ? std::string() : datePart(p.birth, item - 2);
    case 6: return same || !p.found ? std::string() : mark(p.sex == "B");
    case 7: return same || !p.found ? std::string() : mark(p.sex == "C");
    case 8: return {};
    default: return cov.groupName;
    }
}

// ---------------------------------------------------------------- box 10

std::string BoxReader::relatedTo(int item) {
    if (item < 1 || item > 7) return kErr;
    if (item == 7) return {};
    // Only the first diagnosis decides. If it is missing, the blank letter matches no pair and the
    // "no" item of each pair is marked.
    const Diagnosis& d = diagnosis(1);
    const char r = d.found ? letterOf(d.related) : ' ';
    const char yes = item <= 2 ? 'E' : item <= 4 ? 'F' : 'C';
    // Items form yes/no pairs, the odd one being "yes". With letter 'F', item 3 is marked and item
    // 4 is not, while items 2 and 6 are marked because their pairs don't match.
    return mark((item % 2 == 1) == (r == yes));
}

// ---------------------------------------------------------------- boxes 1a, 4, 7, 11

std::string BoxReader::insured(int item) {
    if (item < 1 || item > 18) return kErr;
    // Items 17 and 18 are the yes/no pair for cover with another carrier. They are settled ahead
    // of the coverage lookup below, since they must be answered even when that coverage is
    // missing.
    if (item >= 17) {
        const std::optional<char> plan = planType();
        // Type 'B' leaves both items empty. Unlike in otherInsured(), a carrier that is not on
        // file does not stop here.
        if (plan && *plan == 'B') return {};
        bool other = false;
        if (given(c_.person)) {
            std::vector<std::string> covs;
            scanPrefix(db().get("qdb070", 2), "QDB07B", padded(c_.person, 8), [&](Table& e) {
                const std::string key = e.str("QDB07B");
                // Character 9 of the key is the order letter that follows the padded person; rows
                // with 'A' there are passed over. The length test guards the index.
                if (e.str("QDB07C") == "B" && key.size() >= 9 && key[8] != 'A') covs.push_back(trimmed(e.str("QDB07A")));
                return true;
            });
            Table& t = db().get("qdb060");
            // A policy with the claim's own carrier does not count, nor does an id without a
            // policy row. The carrier can be compared directly because the constructor trimmed it.
            for (const std::string& id : covs)
                if (given(id) && findExact(t, "QDB06A", id) && trimmed(t.str("QDB06C")) != c_.carrier) other = true;
        }
        return mark(item == 17 ? other : !other);
    }
    const Coverage& cov = coverage('B');
    if (!cov.found) return {};
    const bool same = cov.insured == c_.person;
    const Person& p = person(cov.insured);
    // This first switch holds the items that have a value even when the patient is the insured or
    // the insured has no person row.
    switch (item) {
    case 1: return cov.number;
    case 2: return same ? "SAME" : p.found ? nameForm(p.last, p.first, p.initial) : std::string();
    case 3: return same ? "SAME" : rtrimmed(first(p.address1, 30));
    case 9: {
        const std::optional<char> plan = planType();
        return plan && *plan == 'B' ? "NONE" : cov.group;
    }
    case 15: return {};
    default: break;
    }
    // From here on the items stay empty when the patient is the insured, the group name of item 16
    // included.
    if (same || !p.found) return {};
    switch (item) {
    case 4: return rtrimmed(first(p.city, 32));
    case 5: return rtrimmed(p.state);
    case 6: return p.zip;
    case 7: return trimmed(p.phone).empty() ? std::string() : p.phone.substr(0, 3);
    case 8: return trimmed(p.phone).empty() ? std::string() : p.phone.substr(3, 3) + "-" + p.phone.substr(6, 4);
    case 10: case 11: case 12: return datePart(p.birth, item - 9);
    case 13: return mark(p.sex == "B");
    case 14: return mark(p.sex == "C");
    default: return cov.groupName;   // 16
    }
}

// ---------------------------------------------------------------- boxes 12, 14, 17, 17a, 21

std::string BoxReader::claimData(int item) {
    if (item < 1 || item > 15) return kErr;
    switch (item) {
    case 1: return signatureOnFile(false) ? "Signature on file" : std::string();
    // The date goes with the signature: without one on file it stays empty as well.
    case 2: return signatureOnFile(false) ? today.dtoc(s_.sw.century) : std::string();
    case 3: case 4: case 5: {
        const Diagnosis& d = diagnosis(1);
        // Items 3 and 4 are month and day, and item 5 takes part 4, the two-digit year.
        return d.found ? datePart(d.date, item == 5 ? 4 : item - 2) : std::string();
    }
    case 9: case 10: {
        const Invoice& inv = invoice();
        if (!inv.found || !given(inv.referring)) return {};
        // Needs only the contract row, so it is answered before the name is looked up and does not
        // depend on it.
        if (item == 10) return contractId(inv.referring);
        Table& t = db().get("qdb320");
        if (!findExact(t, "QDB32A", inv.referring)) return {};
        return trimmed(first(t.str("QDB32C"), 10)) + " " + rtrimmed(first(t.str("QDB32B"), 15));
    }
    case 12: case 13: case 14: case 15: {
        // Items 12 to 15 are diagnoses 1 to 4.
        const Diagnosis& d = diagnosis(item - 11);
        return d.found ? rtrimmed(platform::ltrimmed(d.code)) : std::string();
    }
    default: return {};   // 6, 7, 8, 11
    }
}

// ---------------------------------------------------------------- boxes 28, 29, 30, 33

std::string BoxReader::totals(int item) {
    if (item < 1 || item > 12) return kErr;
    if (item <= 6) {
        const Invoice& inv = invoice();
        if (!inv.found) return {};
        if (!paid_) {
            // The sum grows in a local and is stored once the scan has ended, so paid_ never holds
            // a partial total. Items 3 to 6 and repeated calls then share it.
            claims::CashTotals cash;
            scanPrefix(db().get("qdb150"), "QDB15A", padded(c_.invoice, 10), [&](Table& t) {
                claims::addCashEntry(cash, letterOf(t.str("QDB15F")), t.num("QDB15E"));
                return true;
            });
            paid_ = cash;
        }
        // Box 29 the payments; the adjustments move the balance due of box 30.
        const Decimal amount = item <= 2 ? inv.amount
                             : item <= 4 ? paid_->paid
                                         : inv.amount - paid_->paid + paid_->adjusted();
        // Odd items show the dollars and even ones the cents. An amount of 100.00 with 60.00 paid
        // and adjustments of -10.00 leaves 30.00: item 5 gives "   30" and item 6 "00".
        const AmountParts parts = amountParts(amount, item <= 2 ? 6 : 5);
        return item % 2 == 1 ? parts.dollars : parts.cents;
    }
    const bool solo = !given(c_.institution);
    // Items 11 and 12 depend on contracts alone, so they are answered before the name and address
    // lookup, which could end the call early.
    if (item == 11) return first(contractId(c_.provider), 14);
    if (item == 12) return solo ? std::string() : first(contractId(c_.institution), 14);
    std::string name, a1, a2, city, state, zip;
    if (solo) {
        const Provider& p = provider(c_.provider);
        if (!p.found) return {};
        // Gives the form "A.LAST MD". With no credentials a blank is left at the end, which item 7
        // trims off.
        name = first(p.first, 1) + "." + p.last + " " + p.credentials;
        a1 = p.address1, a2 = p.address2, city = p.city, state = p.state, zip = p.zip;
    } else {
        Table& t = db().get("qdb260");
        if (!findExact(t, "QDB26A", c_.institution)) return {};
        name = rtrimmed(first(t.str("QDB26B"), 28));
        a1 = t.str("QDB26C"), a2 = t.str("QDB26D"), city = t.str("QDB26E"), state = t.str("QDB26F"),
        zip = t.trim("QDB26G");
    }
    switch (item) {
    case 7: return rtrimmed(name);
    case 8: return rtrimmed(first(a1, 28));
    case 9: return rtrimmed(first(a2, 28));
    default: return trimmed(first(city, 18)) + " " + state + " " + zip;   // 10
    }
}

// ---------------------------------------------------------------- box 24

std::string BoxReader::serviceLine(int item, int line) {
    if (item < 1 || item > 21 || line < 1 || line > 6) return kErr;
    const std::vector<Line>& ls = lines();
    // A line number from 1 to 6 beyond the lines on file is an empty box, not an error.
    if (static_cast<size_t>(line) > ls.size()) return {};
    const Line& l = ls[static_cast<size_t>(line) - 1];
    switch (item) {
    // For items 1 and 2 the item number is also the date part, month and day; item 3 asks for the
    // two-digit year.
    case 1: case 2: return datePart(l.from, item);
    case 3: return datePart(l.from, 4);
    case 4: case 5: return datePart(l.to, item - 3);
    case 6: return datePart(l.to, 4);
    case 7: {
        static const codes::CodeTable* places = codes::codeTable(46);
        // Only the third character of the place is decoded; billing() uses the first two as the
        // site's key.
        return codes::codeText(*places, std::string(1, l.place[2]));
    }
    case 8: {
        static const codes::CodeTable* types = codes::codeTable(25);
        return first(codes::codeText(*types, first(l.type, 1)), 1);
    }
    case 9: return l.procedure;
    case 10: case 11: case 12: {
        // Items 10 to 12 are modifiers 0 to 2; a line with fewer leaves the rest empty.
        const size_t n = static_cast<size_t>(item - 10);
        return n < l.modifiers.size() ? l.modifiers[n] : std::string();
    }
    case 13: return l.suffix.substr(1, 1);
    case 14: case 15: {
        const AmountParts parts = amountParts(l.charges, 5);
        return item == 14 ? parts.dollars : parts.cents;
    }
    case 16: return unitsText(l.units);
    case 17: case 18: return {};
    case 19: return mmddyyyy(l.from);
    case 20: return mmddyyyy(l.to);
    default: {   // 21: box 24K
        // Setting 14 picks whose contract id is shown: 'B' the invoice's provider, 'C' the
        // referring one, 'D' the owner of the batch. Other letters leave the box empty.
        const char o14 = option(c_.ihcfaini, 14);
        const Invoice& inv = invoice();
        std::string id;
        if (o14 == 'B') id = contractId(inv.provider);
        else if (o14 == 'C') id = contractId(inv.referring);
        else if (o14 == 'D' && given(c_.batch)) {
            Table& t = db().get("qdb200");
            if (findExact(t, "QDB20A", c_.batch)) {
                const std::string batchOwner = trimmed(t.str("QDB20B"));
                // The batch owner's id appears only when the owner is not the invoice's provider;
                // if they are the same, the box stays empty.
                if (batchOwner != inv.provider) id = contractId(batchOwner);
            }
        }
        return first(id, 9);
    }
    }
}

// ---------------------------------------------------------------- boxes 25, 26, 27, 31, 32

std::string BoxReader::billing(int item) {
    if (item < 1 || item > 18) return kErr;
    if (item >= 14) return std::to_string(item);
    switch (item) {
    case 1: {
        const char o1 = option(c_.ihcfaini, 1);
        // Formed from the context's id alone, so this choice works without a person row, unlike
        // the other two.
        if (o1 == 'A') return displayId(c_.person);
        const Person& p = person(c_.person);
        if (!p.found) return {};
        return o1 == 'B' ? p.alternate : o1 == 'C' ? p.ssn : std::string();
    }
    case 2: case 3: case 4: {
        const Provider& p = provider(c_.provider);
        if (!p.found) return {};
        // The tax id comes first and the ssn stands in when it is empty. The marks of items 3 and
        // 4 follow the same test: an empty tax id marks item 3, otherwise item 4 is marked.
        if (item == 2) return p.taxId.empty() ? p.ssn : p.taxId;
        return mark((item == 3) == p.taxId.empty());
    }
    case 5: case 6: {
        std::string letter;
        // Called for the letter alone. Without a contract the letter is empty, so item 6 is
        // marked.
        contractId(owner(), &letter);
        return mark((item == 5) == (letter == "B"));
    }
    case 7: case 8: {
        const Provider& p = provider(c_.provider);
        if (!p.found) return {};
        return item == 7 ? rtrimmed(first(p.first, 1) + "." + p.last + " " + p.credentials) : p.licence;
    }
    case 9: return mmddyyyy(today);
    default: {   // 10-13: box 32, the site of the first line
        if (!given(c_.invoice)) return {};
        Table& l = db().get("qdb140");
        // Reads the first line's row directly; lines() would also work out amounts and units that
        // this box doesn't need.
        if (!findPrefix(l, "QDB14A", padded(c_.invoice, 10))) return {};
        const std::string where = padded(l.str("QDB14E"), 3);
        // These two letters leave box 32 empty, whatever the site. The padding above makes the
        // third character present even for a short field.
        if (where[2] == 'D' || where[2] == 'E') return {};
        Table& t = db().get("qdb180");
        // The site key is the provider padded to 8 plus the first two characters: a place of "01B"
        // searches for site "01".
        if (!given(c_.provider) || !findExact(t, "QDB18A", padded(c_.provider, 8) + where.substr(0, 2))) return {};
        if (item == 10) return rtrimmed(first(t.str("QDB18B"), 25));
        if (item == 11) return rtrimmed(first(t.str("QDB18C"), 25));
        if (item == 12) return rtrimmed(first(t.str("QDB18D"), 25));
        return trimmed(first(t.str("QDB18E"), 18)) + " " + t.str("QDB18F") + " " + first(t.str("QDB18G"), 5);
    }
    }
}

// ---------------------------------------------------------------- boxes 13, 23

std::string BoxReader::insuredSignature(int item) {
    if (item < 1 || item > 19) return kErr;
    if (item == 1) return signatureOnFile(true) ? "Signature on file" : std::string();
    if (item < 19) return {};
    const Invoice& inv = invoice();
    // Only a number of exactly 8 characters after trimming is used as a key; other lengths leave
    // the box empty without a search.
    if (!inv.found || inv.preauth.size() != 8) return {};
    Table& t = db().get("qdb430");
    return findExact(t, "QDB43A", inv.preauth) ? t.trim("QDB43F") : std::string();
}

// ---------------------------------------------------------------- one call per value

namespace {
// The reader lives for this one call, and its destructor closes the tables even if f throws. The
// text is returned by value, so nothing refers to the reader afterwards.
template <class F>
std::string once(platform::Session& s, const Context& c, F f) {
    BoxReader r(s, c);
    return f(r);
}
}  // namespace

// The wrappers add no checks of their own: item ranges and the error words come from the gatherer.
std::string CTLD27806(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.patient(item); });
}
std::string CTLD27807(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.program(item); });
}
std::string CTLD27808(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.otherInsured(item); });
}
std::string CTLD27809(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.relatedTo(item); });
}
std::string CTLD27810(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.insured(item); });
}
std::string CTLD27811(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.claimData(item); });
}
std::string CTLD27812(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.totals(item); });
}
// The one wrapper with a second number; item and line are both checked in serviceLine().
std::string CTLD27813(platform::Session& s, const Context& c, int item, int line) {
    return once(s, c, [&](BoxReader& r) { return r.serviceLine(item, line); });
}
std::string CTLD27814(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.billing(item); });
}
std::string CTLD27815(platform::Session& s, const Context& c, int item) {
    return once(s, c, [&](BoxReader& r) { return r.insuredSignature(item); });
}

}  // namespace zq::review
