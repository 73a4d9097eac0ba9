/*
 * Adds rows for contracts, providers, sites, fees and referring sources, converts a solo database
 * to a group one, and turns pre-authorization records into texts and link decisions. Nothing is
 * remembered between calls; the table functions open what they need themselves. For a
 * pre-authorization, readPreAuth loads the qdb430 row and CTL27902 adds the usage found in the
 * linked qdb120 invoices. That result goes to CTL27900 for its wording, by way of CTL27904, or is
 * judged by preAuthLinkRefusal. linkPreAuth makes no such judgement, so preAuthLinkRefusal has to
 * be asked before it.
 */
#include "claims/master_data.hpp"

#include <algorithm>

#include "claims/tables.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"
#include "shell/zqini.hpp"

namespace zq::claims {

using platform::Table;

namespace {

// The X12 settings string a contract's letters start from.
constexpr const char* kContractX12 = "AAAAAAAAAABAAABAAAAAAAAAAAAAGAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// 7 gives "07". A number above 99 would come out three digits wide, which is why addSite stops at
// 99.
std::string twoDigits(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

std::string plain(long n) { return std::to_string(n); }

}  // namespace

bool confirmedYes(std::string_view answer) { return platform::upperAscii(platform::trimBlanks(answer)) == "YES"; }

std::optional<bool> yesNoAnswer(std::string_view typed) {
    const std::string a = platform::upperAscii(platform::trimBlanks(typed));
    if (a == "Y" || a == "YES") return true;
    if (a == "N" || a == "NO") return false;
    return std::nullopt;
}

// ---------------------------------------------------------------- contracts

char carrierX12Letter2(platform::Session& s, std::string_view carrier) {
    shell::SettingsStrings in = shell::SettingsStrings::defaults();
    // The built-in string is what ZQINI starts from. Its second letter is 'A', the same letter
    // that is returned below when the result has fewer than two characters.
    in.ix12ini = kContractX12;
    const std::string x12 = shell::ZQINI(s, 20, padded(carrier, 8), in);
    return x12.size() >= 2 ? x12[1] : 'A';
}

std::pair<std::string, std::string> duplicateContractMessage(ContractOwner kind) {
    if (kind == ContractOwner::Referring) return {"Referring Source ID Error", " Carrier ID already in database."};
    return {"Provider Insurance Contract Error", " Contract already on file."};
}

AddResult addContract(platform::Session& s, ContractOwner kind, std::string_view owner, std::string_view carrier,
                      int mode) {
    // Both ids have to fill their 8 positions, because the key is the two set side by side: owner
    // in 1-8, carrier in 9-16.
    if (trimmed(carrier).size() != 8 || trimmed(owner).size() != 8) return AddResult::NotAnId;
    const std::string key = padded(owner, 8) + padded(carrier, 8);
    // Group and Referring keep 'A' for all three letters. Solo and Institution take QDB02C from
    // the carrier, where anything but 'B' becomes 'A'. Solo alone changes the other two: with mode
    // 2 it gets QDB02D 'I' and QDB02I 'F'.
    char c = 'A', d = 'A', i = 'A';
    if (kind == ContractOwner::Solo || kind == ContractOwner::Institution)
        c = carrierX12Letter2(s, carrier) == 'B' ? 'B' : 'A';
    if (kind == ContractOwner::Solo) {
        d = mode == 1 ? 'A' : 'I';
        i = 'F';
    }
    try {
        Tables db(s, false);
        Table& t = db.get("qdb020", 1);
        // The search comes before the append, so that a refused duplicate leaves no empty row
        // behind.
        if (findExact(t, "QDB02A", key)) return AddResult::Duplicate;
        if (!db.append(t)) return AddResult::Busy;
        t.put("QDB02A", key);
        t.put("QDB02C", std::string(1, c));
        t.put("QDB02D", std::string(1, d));
        t.put("QDB02F", "A");
        t.put("QDB02G", "A");
        t.put("QDB02H", "A");
        t.put("QDB02I", std::string(1, i));
        db.done(t);
    } catch (const TableBusy&) {
        // A TableBusy raised anywhere in the block ends as the same result as a refused append, so
        // callers have one case to handle.
        return AddResult::Busy;
    }
    return AddResult::Added;
}

// ---------------------------------------------------------------- providers and sites

std::string addSite(platform::Session& s, std::string_view owner, std::string_view ownerLink) {
    const std::string o = padded(owner, 8);
    Tables db(s, false);
    Table& t = db.get("qdb180", 1);
    // The whole owner is scanned under the table's lock, so that two users
    // adding a site at once never take the same number.
    if (!database::retryBriefly([&] { return t.flock(); })) return {};
    // Starting at 0 gives an owner without sites the number "01". Sites 01 and 03 lead to "04";
    // gaps are not filled.
    int high = 0;
    // The switch belongs to the session and not to this table, so it is saved here and put back
    // after the scan. Left changed, it would alter how later reads treat deleted rows.
    const bool hidden = s.sw.deletedHidden;
    s.sw.deletedHidden = false;
    // Deleted sites keep their numbers: a number is never handed out twice.
    t.seek(o, true);
    for (; !t.eof() && t.str("QDB18A").starts_with(o); t.skip()) {
        // QDB18A is the owner (8) and the site number (2). A suffix that is not numeric is passed
        // over, which also keeps letters away from stoi.
        const std::string n = t.str("QDB18A").substr(8, 2);
        if (platform::allDigits(n)) high = std::max(high, std::stoi(n));
    }
    s.sw.deletedHidden = hidden;
    // A number above 99 does not fit the two positions, so an owner that has reached 99 is
    // refused. The table lock is still held on this path and has to be released before returning.
    if (high >= 99 || !t.append()) {
        t.unlock();
        return {};
    }
    const std::string site = twoDigits(high + 1);
    t.put("QDB18A", o + site);
    t.put("QDB18J", "A");
    if (trimmed(ownerLink).size() == 8) t.put("QDB18K", padded(ownerLink, 8));
    t.commit();
    t.unlock();
    return site;
}

std::string addProvider(platform::Session& s, std::string_view institution) {
    std::string id;
    {
        // The provider row is finished inside its own block, so that this Tables is gone before
        // addSite opens another one and locks qdb180.
        Tables db(s, false);
        Table& t = db.get("qdb010", 1);
        id = db.appendId(t, database::table("qdb010"));
        if (id.empty()) return {};
        t.put("QDB01M", "A");
        t.put("QDB01N", "A");
        db.done(t);
    }
    addSite(s, id, institution);
    return id;
}

AddResult addFee(platform::Session& s, std::string_view provider, std::string_view code) {
    if (trimmed(provider).size() != 8 || trimmed(code).empty()) return AddResult::NotAnId;
    // The code takes 5 positions after the provider's 8. A shorter one is filled with blanks, so
    // the duplicate search and the stored key have the same form.
    const std::string key = padded(provider, 8) + padded(code, 5);
    try {
        Tables db(s, false);
        Table& t = db.get("qdb030", 1);
        if (findExact(t, "QDB03A", key)) return AddResult::Duplicate;
        if (!db.append(t)) return AddResult::Busy;
        t.put("QDB03A", key);
        t.put("QDB03C", int64_t{1});
        db.done(t);
    } catch (const TableBusy&) {
        return AddResult::Busy;
    }
    return AddResult::Added;
}

// ---------------------------------------------------------------- referring sources

std::string ADDA06400(platform::Session& s) {
    Tables db(s, false);
    Table& t = db.get("qdb320", 1);
    const std::string id = db.appendId(t, database::table("qdb320"));
    // With an empty id there is no new row to finish.
    if (!id.empty()) db.done(t);
    return id;
}

// ---------------------------------------------------------------- group conversion

ConversionResult convertToGroup(platform::Session& s, const std::function<void()>& seedInstitution) {
    ConversionResult res;
    platform::WorkAreas areas(s);
    // names, tables and fields run in parallel: index n means the same table in all three, so a
    // change to one needs the same change to the others.
    const char* names[3] = {"qdb200", "qdb190", "qdb180"};
    Table* tables[3] = {};
    // All three tables are opened unshared before the first write. This is what lets a refusal
    // return with nothing changed, and with sole use the writes below need no record locks.
    for (int n = 0; n < 3; ++n) {
        areas.select(0);
        if (!database::openTable(areas, database::table(names[n]), 1, {.shared = false})) {
            s.netErr = true;
            res.message = std::string(names[n]) + " is in use by another user. The database was not converted.";
            return res;
        }
        tables[n] = &areas.current();
    }
    // Runs only once all three tables are held and before any row is rewritten. An empty function
    // is skipped.
    if (seedInstitution) seedInstitution();
    const std::string inst = "I0000001";
    const char* fields[3] = {"QDB20B", "QDB19H", "QDB18K"};
    for (int n = 0; n < 3; ++n) {
        Table& t = *tables[n];
        // Record order: the site rows move in their index when QDB18K changes.
        t.setOrder(0);
        for (t.goTop(); !t.eof(); t.skip()) {
            // Deleted rows are stepped over and keep their old values.
            if (t.deleted()) continue;
            t.put(fields[n], inst);
        }
        t.commit();
    }
    areas.closeAll();
    res.done = true;
    return res;
}

// ---------------------------------------------------------------- pre-authorizations

std::string preAuthDisplayId(std::string_view id) {
    // Cuts the two-letter prefix and then the leading zeros: "PA000120" becomes "A-120". An id of
    // two characters or fewer, or one with only zeros after the prefix, gives just "A-".
    std::string digits(id.size() > 2 ? id.substr(2) : std::string_view{});
    digits = platform::trimmed(digits);
    const size_t nz = digits.find_first_not_of('0');
    return "A-" + (nz == std::string::npos ? std::string{} : digits.substr(nz));
}

// The tests run in a fixed order: no id, then mode 5, then used up or expired, then the text by
// type. The number is therefore given for a spent record too, while modes 3 and 4 are empty once
// it is spent.
std::string CTL27900(const PreAuthText& p, int mode) {
    if (trimmed(p.id) == "?" || trimmed(p.id).empty()) return "No Pre Authorization Present.";
    if (mode == 5) return "Authorization Number : " + p.number;
    // Status 'C' ends a record of any type. Type 'D' also ends by its date, and 0 days left
    // already counts as expired. Types 'B' and 'C' are not ended by their limits here: 12 of 10
    // visits still reads as usage.
    const bool over = p.status == 'C' || (p.type == 'D' && p.daysLeft <= 0);
    if (over) {
        if (mode == 1) return p.type == 'A' ? "Authorization Used" : "Authorization Expired";
        if (mode == 2) return p.type == 'A' ? "Pre Authorization has been used." : "Pre Authorization has expired.";
        return {};
    }
    // Worked out ahead of the titles because two modes of types 'B' to 'D' need it. Examples are
    // "3 of 10 visits used." and "1 day till expiration."; amounts are brought to two decimals.
    // Type 'A' has no usage text, so its mode 3 is empty.
    std::string usage;
    switch (p.type) {
        case 'B': usage = plain(p.visitsUsed) + " of " + plain(p.visitsAuthorized) + " visits used."; break;
        case 'C': usage = "$" + p.amountUsed.rescaled(2).str() + " of $" + p.amountAuthorized.rescaled(2).str() + " used."; break;
        case 'D': usage = std::to_string(p.daysLeft) + (p.daysLeft == 1 ? " day till expiration." : " days till expiration."); break;
        default: break;
    }
    switch (p.type) {
        case 'A':
            if (mode == 1) return "Singular";
            if (mode == 2 || mode == 4) return " Singular Pre Authorization";
            return {};
        // For types 'B' to 'D' modes 1 to 3 are picked out, and whatever else arrives, mode 4
        // included, gets title and usage.
        case 'B':
            if (mode == 1) return "Multiple Visit";
            if (mode == 2) return "Multiple Visit Pre Authorization ";
            if (mode == 3) return usage;
            return "Multiple Visit Pre Authorization with  " + usage;
        case 'C':
            if (mode == 1) return "Dollar Value";
            if (mode == 2) return "Dollar Value Pre Authorization ";
            if (mode == 3) return usage;
            return "Dollar Value Pre Authorization " + usage;
        case 'D':
            if (mode == 1) return "Time Span";
            if (mode == 2) return "Time Span Pre Authorization ";
            if (mode == 3) return usage;
            return "Time Span Pre Authorization with " + usage;
        default: return {};
    }
}

PreAuthUsage CTL27902(platform::Session& s, char type, std::string_view id, const platform::Date& endDate,
                      const platform::Date& today) {
    PreAuthUsage u;
    u.amountUsed = platform::Decimal(0, 2);
    // A time span is measured by its end date alone. The invoices are not read, so visits, amount
    // and linkedInvoice keep their starting values. An end 5 days after `today` gives 5, a past
    // one a negative number, an empty date 0.
    if (type == 'D') {
        u.daysLeft = endDate.empty() ? 0 : endDate - today;
        return u;
    }
    if (trimmed(id).size() != 8) return u;
    Tables db(s, false);
    Table& t = db.get("qdb120", 4);
    // Every linking invoice counts as one visit and adds its QDB12F: three invoices of 40.00 make
    // 3 visits and 120.00. Returning true keeps the scan going to the last of them.
    scanPrefix(t, "QDB12J", padded(id, 8), [&](Table& r) {
        if (u.linkedInvoice.empty()) u.linkedInvoice = r.trim("QDB12A");
        ++u.visitsUsed;
        u.amountUsed = u.amountUsed + r.num("QDB12F");
        return true;
    });
    return u;
}

namespace {

struct PreAuthRow {
    bool found = false;
    PreAuthText text;
    platform::Date end;
};

// Callers have to test `found` before anything else. For an id that is too short or not on file
// the text keeps its defaults, and the default status is 'B', which would pass for an active
// record.
PreAuthRow readPreAuth(platform::Session& s, std::string_view id, const platform::Date& today) {
    PreAuthRow r;
    r.text.id = trimmed(id);
    if (r.text.id.size() != 8) return r;
    platform::Date end;
    {
        // The values are copied out inside this block, so that qdb430 is let go before CTL27902
        // opens its own Tables.
        Tables db(s, false);
        Table& t = db.get("qdb430", 1);
        if (!findExact(t, "QDB43A", id)) return r;
        r.found = true;
        r.text.status = t.str("QDB43E")[0];
        r.text.type = t.str("QDB43D")[0];
        r.text.number = t.trim("QDB43F");
        r.text.visitsAuthorized = static_cast<long>(t.num("QDB43G").toInt());
        r.text.amountAuthorized = t.num("QDB43H");
        end = t.date("QDB43J");
    }
    r.end = end;
    const PreAuthUsage u = CTL27902(s, r.text.type, id, end, today);
    // A singular authorization is either used or not, so several linking invoices still count as
    // 1.
    r.text.visitsUsed = r.text.type == 'A' ? (u.visitsUsed > 0 ? 1 : 0) : u.visitsUsed;
    r.text.amountUsed = u.amountUsed;
    r.text.daysLeft = u.daysLeft;
    return r;
}

}  // namespace

std::string CTL27904(platform::Session& s, std::string_view id, int mode, const platform::Date& today) {
    const PreAuthRow r = readPreAuth(s, id, today);
    // The id "?" makes CTL27900 answer that none is present, whatever the mode.
    if (!r.found) return CTL27900({.id = "?"}, mode);
    // Only status 'B' goes on to the usage texts. A record with status 'C' gets the not-in-use
    // wording by this route.
    if (r.text.status == 'B') return CTL27900(r.text, mode);
    if (mode == 1) return "Not in Use";
    if (mode == 2 || mode == 4) return "Pre Authorization not in use.";
    return {};
}

std::vector<std::string> CTL27901(platform::Session& s, std::string_view person, int mode,
                                  const platform::Date& today) {
    // The ids are collected first and the table is let go, because CTL27904 opens its tables anew
    // for each id.
    std::vector<std::string> ids;
    {
        Tables db(s, false);
        Table& t = db.get("qdb430", 2);
        scanPrefix(t, "QDB43B", padded(person, 8), [&](Table& row) {
            if (row.str("QDB43E") == "B") ids.push_back(row.trim("QDB43A"));
            return true;
        });
    }
    // Order 2 is searched by person, so the order by id has to be made here.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> lines;
    for (const std::string& id : ids) lines.push_back(preAuthDisplayId(id) + "  " + CTL27904(s, id, mode, today));
    return lines;
}

std::string preAuthLinkRefusal(platform::Session& s, std::string_view id, std::string_view invoice,
                               const platform::Date& today) {
    const PreAuthRow r = readPreAuth(s, id, today);
    if (!r.found || r.text.status != 'B') return "-";
    switch (r.text.type) {
        case 'A': {
            // Linked by another invoice than this one.
            std::string other;
            Tables db(s, false);
            Table& t = db.get("qdb120", 4);
            scanPrefix(t, "QDB12J", padded(id, 8), [&](Table& row) {
                // An invoice may be linked again to the singular authorization it already holds.
                // The first other invoice stops the scan and is named in the refusal.
                if (row.trim("QDB12A") != trimmed(invoice)) {
                    other = row.trim("QDB12A");
                    return false;
                }
                return true;
            });
            if (!other.empty()) return "Pre Authorization in use by Invoice : " + other;
            return {};
        }
        case 'B':
            // Reaching the limit refuses: 10 used of 10 leaves no room, 9 of 10 passes.
            if (r.text.visitsUsed >= r.text.visitsAuthorized) return "Pre Authorization Usage Exceeded ";
            return {};
        case 'C':
            // Equal amounts refuse as well. The amount of the invoice about to be linked is not
            // weighed: 99.00 used of 100.00 still passes.
            if (!(r.text.amountUsed < r.text.amountAuthorized))
                return "Pre Authorization Amount Exceeded";
            return {};
        case 'D':
            if (r.text.daysLeft < 0) return "Pre Authorization Expired ";
            return {};
        default: return {};
    }
}

bool linkPreAuth(platform::Session& s, std::string_view invoice, std::string_view id) {
    Tables db(s, false);
    Table& t = db.get("qdb120", 1);
    if (!findExact(t, "QDB12A", invoice) || !db.lock(t)) return false;
    // The id is written as given, without a look into qdb430.
    t.put("QDB12J", padded(id, 8));
    db.done(t);
    return true;
}

std::string addPreAuth(platform::Session& s, std::string_view person, std::string_view coverage) {
    // The first test fixes the length; the second refuses a value that reaches 10 characters only
    // through blanks at its ends.
    if (coverage.size() != 10 || trimmed(coverage).size() != 10) return {};
    Tables db(s, false);
    Table& t = db.get("qdb430", 1);
    const std::string id = db.appendId(t, database::table("qdb430"));
    if (id.empty()) return {};
    t.put("QDB43B", padded(person, 8));
    t.put("QDB43C", std::string(coverage));
    // Type 'A' with status 'B' can be used at once: no invoice links it yet, so preAuthLinkRefusal
    // lets the first one through.
    t.put("QDB43D", "A");
    t.put("QDB43E", "B");
    t.put("QDB43G", int64_t{0});
    t.put("QDB43H", platform::Decimal(0, 2));
    db.done(t);
    return id;
}

}  // namespace zq::claims
