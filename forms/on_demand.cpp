/*
 * Writes the table rows of a batch made for a single invoice, either as a claim to a carrier or as
 * a bill to a guarantor. Both paths first copy what they need into locals, then let header add the
 * batch record, whose id goes into the keys of the rows that follow. Each row is committed before
 * its table is unlocked. A table that cannot be opened throws, while a refused id or append comes
 * back as an empty string, so callers must handle both.
 */
#include "forms/on_demand.hpp"

#include "claims/process.hpp"
#include "claims/tables.hpp"
#include "database/ids.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::forms {

namespace {

using platform::Decimal;
using platform::Table;
using platform::padded;
using platform::trimmed;

Table& open(platform::WorkAreas& areas, const char* name, int order) {
    areas.select(0);
    if (!database::openTable(areas, database::table(name), order))
        throw platform::Error(std::string("The table ") + name + " is in use by another user.");
    return areas.current();
}

// The batch header: id from the locked generator; "" when refused.
std::string header(platform::Session& s, platform::WorkAreas& areas, const OnDemand& d) {
    Table& b = open(areas, "qdb200", 1);
    const std::string id = database::appendNewId(s, b, database::table("qdb200"));
    if (id.empty()) return id;
    // A blank institution, or the "?" that is the field's default, makes the provider the owner of
    // the batch.
    const std::string owner = trimmed(d.institution).empty() || trimmed(d.institution) == "?" ? d.provider
                                                                                            : d.institution;
    b.put("QDB20B", owner);
    b.put("QDB20C", "B");
    b.put("QDB20D", d.today);
    b.put("QDB20E", "E");
    b.commit();
    b.unlock();
    return id;
}

bool appendRow(Table& t) {
    return t.append();
}

}  // namespace

std::string newClaimBatch(platform::Session& s, const OnDemand& d, const std::string& coverage,
                          const std::string& carrier, const std::string& insured) {
    platform::WorkAreas areas(s);
    const std::string inv = padded(d.invoice, 10);
    // The lines and their charges, read before anything is written.
    struct Line {
        std::string number;
        Decimal charge;
    };
    std::vector<Line> lines;
    {
        // The amounts the batch runs file for the same lines.
        claims::Tables db(s, false);
        claims::Processing p;
        // Set before the filer is built on p, since the line amounts depend on how this string
        // says units count.
        p.isysini = d.isysini;
        claims::ClaimFiler filer(db, p);
        claims::scanPrefix(db.get("qdb140"), "QDB14A", inv, [&](Table& pl) {
            // The key is ten characters of invoice, then four of line number: "00000123450002"
            // gives "0002".
            lines.push_back({pl.str("QDB14A").substr(10, 4), filer.lineAmount(pl)});
            return true;
        });
    }
    const std::string batch = header(s, areas, d);
    if (batch.empty()) return batch;
    Table& cd = open(areas, "qdb230", 1);
    // The table is unlocked only after the last line. An invoice without lines skips the loop and
    // still gets its claim and carrier rows.
    for (const Line& l : lines) {
        if (!appendRow(cd)) return "";
        cd.put("QDB23A", inv + padded(carrier, 8) + batch);
        cd.put("QDB23B", l.number);
        cd.put("QDB23C", "A");
        cd.put("QDB23D", d.today);
        cd.put("QDB23E", "RB0000000000" + padded(d.patient, 8));
        cd.put("QDB23F", l.charge);
        cd.commit();
    }
    cd.unlock();
    Table& ch = open(areas, "qdb220", 1);
    if (!appendRow(ch)) return "";
    ch.put("QDB22A", padded(carrier, 8) + batch + inv + "B");
    ch.put("QDB22B", insured);
    ch.put("QDB22C", "A");
    ch.put("QDB22D", d.today);
    ch.put("QDB22E", coverage);
    ch.commit();
    ch.unlock();
    Table& car = open(areas, "qdb210", 1);
    if (!appendRow(car)) return "";
    car.put("QDB21A", batch + padded(carrier, 8) + "B");
    car.put("QDB21B", "A");
    car.put("QDB21C", d.today);
    car.commit();
    car.unlock();
    areas.closeAll();
    return batch;
}

std::string newInvoiceBatch(platform::Session& s, const OnDemand& d, const std::string& guarantor) {
    platform::WorkAreas areas(s);
    std::string zip;
    // The empty zip and zero amount stand when the guarantor or the invoice is not found; the
    // batch is made all the same.
    Decimal amount(0, 2);
    {
        Table& p = open(areas, "qdb040", 1);
        if (!trimmed(guarantor).empty() && p.seek(padded(guarantor, 8))) zip = trimmed(p.str("QDB04I"));
        Table& i = open(areas, "qdb120", 1);
        if (i.seek(padded(d.invoice, 10))) amount = i.num("QDB12F");
        areas.closeAll();
    }
    const std::string batch = header(s, areas, d);
    if (batch.empty()) return batch;
    Table& r = open(areas, "qdb240", 1);
    if (!appendRow(r)) return "";
    // The zip is filled to ten places so that the patient starts at a fixed distance after the
    // batch id; as the last part, the patient can be trimmed.
    r.put("QDB24A", batch + padded(zip, 10) + trimmed(d.patient));
    r.put("QDB24B", guarantor);
    r.put("QDB24C", "A");
    r.put("QDB24D", d.today);
    r.put("QDB24E", amount);
    r.put("QDB24F", d.invoice);
    r.commit();
    r.unlock();
    areas.closeAll();
    return batch;
}

}  // namespace zq::forms
