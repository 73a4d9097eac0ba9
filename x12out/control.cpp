/*
 * Compiles the claims of one carrier, or of all qualifying carriers of a clearing service's batch,
 * into an X12 data file, then expands the transmission script, starts the communications program
 * and archives the file. CTLD21300 runs one call: headState checks and normalizes it, compileCall
 * copies the batch's claims to a scratch table, and CTLD21300A assembles, sends and archives.
 * compileClearingBatch chains such calls over the carriers, carrying the HL counter, segment
 * counter and control number from one result string to the next. The scratch copy must be filled
 * before CTLD21300A runs, because the claims are counted and compiled from it.
 */
#include "x12out/control.hpp"

#include <algorithm>
#include <system_error>

#include "database/filearchive.hpp"
#include "platform/crashpoint.hpp"
#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/error.hpp"
#include "platform/paths.hpp"
#include "shell/dates.hpp"
#include "shell/keyfile.hpp"
#include "shell/zqini.hpp"
#include "x12out/rows.hpp"
#include "x12out/script.hpp"
#include "x12out/secrets.hpp"
#include "x12out/writer.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

namespace fs = std::filesystem;

namespace {

using platform::padded;

using platform::isBlank;

// Both blanks and "?" mean that no clearing service is involved. The answer decides which id names
// the files, which contract is read and how the options of a call are taken, so test it here and
// not with empty().
bool hasClearing(std::string_view clearing) { return !isBlank(clearing) && clearing != "?"; }

// Reads the n-th option letter, counted from 1. A position past the end gives 'A', so a short
// option string behaves as if its remaining choices were 'A': with "BA", position 2 is 'A' and
// position 6 is 'A' too.
char x12Letter(const std::string& ix12ini, int n) {
    return n >= 1 && static_cast<size_t>(n) <= ix12ini.size() ? ix12ini[static_cast<size_t>(n) - 1] : 'A';
}


// The compile log of one call, written in one step at its end.
class CompileLog {
public:
    // With `on` false the object collects nothing and write() still answers true, so callers need
    // not test the switch themselves.
    CompileLog(fs::path file, bool on, bool fresh, std::string eol)
        : file_(std::move(file)), on_(on), fresh_(fresh), eol_(std::move(eol)) {}
    void line(const std::string& text) {
        if (on_) text_ += text + eol_;
    }
    // Hands the assembler a way into this log. The function holds a pointer to this object and
    // must not outlive it; with the log off it is an empty function, which must be tested before
    // it is called.
    std::function<void(const std::string&)> sink() {
        if (!on_) return {};
        return [this](const std::string& t) { line(t); };
    }
    // A fresh log is emptied first and then appended to, so both cases end in the same append.
    // False means the file could not be emptied or written.
    bool write() {
        if (!on_) return true;
        if (fresh_ && !CTL21300I(1, file_, "")) return false;
        return CTL21300I(2, file_, text_);
    }

private:
    fs::path file_;
    bool on_;
    // True for the call that starts a log: the text of the previous compile is dropped. Otherwise
    // this call's lines follow what the file holds.
    bool fresh_;
    std::string eol_;
    std::string text_;
};

// Tells the user and, when the caller gave a `failed` callback, the caller as well. Both get the
// same text with the family's name in front.
void report(platform::Session& s, const HeadCall& call, const std::string& text) {
    const std::string name = std::string(call.family->name) + " ";
    s.messages().alert({name + text});
    if (call.failed) call.failed(name + text);
}

}  // namespace

// ---- navigation

std::string EXIT21300(std::string_view code, std::string_view tail, std::string_view screen) {
    // The code is three groups of three characters. When the last group is this same screen,
    // leaving would lead back to it, so the outer groups become "000": for screen "213",
    // "010020213" becomes "000020000". The tail follows from position 9, where callers cut it out
    // again.
    std::string c = padded(code, 9);
    if (c.substr(6, 3) == screen) c = "000" + c.substr(3, 3) + "000";
    return c + std::string(tail);
}

// ---- files

CompileFiles compileFiles(const HeadCall& call) {
    // Works out names only; no file is touched. The clearing service's id names the files when
    // there is one, else the carrier's, so all carriers of a clearing batch share one data file.
    CompileFiles f;
    const bool clearing = hasClearing(call.clearing);
    const Family& fam = *call.family;
    // The family's own extension needs both option letter 7 'B' and a family that has one;
    // otherwise "tcf" is used.
    f.extension = x12Letter(call.ix12ini, 7) == 'B' && fam.typeExtension ? fam.typeExtension : "tcf";
    const std::string id = clearing ? call.clearing : call.carrier;
    f.dataFile = call.dataDir / (id + "." + f.extension);
    f.receiveFile = call.dataDir / (id + ".raf");
    f.scriptName = id + ".txt";
    const std::string outFile = trimmed(call.outFile);
    // The translator-only members always write <id>.tcf.
    if (!clearing && !outFile.empty() && !fam.differs.plainDataFile) {
        // A name that is not plain leaves dataFile empty. That is the refusal signal: CTLD21300A
        // turns an empty path into an error before it compiles anything.
        if (!platform::isPlainName(outFile)) {
            f.dataFile.clear();
        } else if (!trimmed(call.outPath).empty()) {
            // A relative output folder is taken from the data directory, not from the current one.
            f.dataFile = platform::resolvePath(trimmed(call.outPath), call.dataDir) / outFile;
        } else {
            f.dataFile = call.dataDir / outFile;
        }
    }
    return f;
}

// ---- batch values

std::string CTL21300(platform::Session& s, int mode, std::string_view institution, std::string_view provider,
                     std::string_view batch, std::string_view carrier, const fs::path& workCopy,
                     std::string_view clearing, std::string_view transaction) {
    // Answers one question about a batch, chosen by `mode`, always as text; an unknown mode gives
    // an empty string. The contract is looked up under owner and carrier even for a clearing
    // service, while the configuration then comes from the service's own "I0000000" key plus the
    // transaction code.
    const std::string row(transaction);
    const std::string owner = padded(institution == "?" ? provider : institution, 8);
    const std::string car = padded(carrier, 8);
    std::string result;
    {
        RowReader r(s);
        Row contract = r.seek("qdb020", 1, owner + car);
        Row config = hasClearing(clearing) ? r.seek("qdb660", 1, padded(clearing, 8) + "I0000000" + row)
                                           : r.seek("qdb660", 1, owner + car + row);
        switch (mode) {
        // Counts the live claims of the carrier in the scratch copy. When the copy is missing or
        // cannot be opened the result stays empty, which differs from "0": only "0" means that the
        // copy was read and holds no claim.
        case 1: {
            std::error_code ec;
            if (!fs::exists(workCopy, ec)) break;
            auto work = platform::openTable(s, workCopy.string());
            if (!work) break;
            const std::string prefix = car + std::string(batch);
            long n = 0;
            for (work->goTop(); !work->eof(); work->skip(1))
                if (!work->deleted() && work->str("QDB22A").starts_with(prefix)) ++n;
            result = std::to_string(n);
            break;
        }
        // "N" means a queue row exists, so the file made earlier is to be sent again instead of
        // compiled. The key is batch then carrier, the reverse of the claims table. For a clearing
        // service the callers pass its id as the carrier.
        case 2:
            result = r.seek("qdb370", 1, std::string(batch) + car) ? "N" : "Y";
            break;
        case 3: result = trimmed(contract.sub("QDB02E", 1, 15)); break;
        case 4: result = contract.str("QDB02B"); break;
        case 5: result = contract.sub("QDB02E", 28, 15); break;
        case 6: result = contract.trim("QDB02X"); break;
        // Modes 7 and 8 prefer the transaction's configuration row and fall back to the contract.
        // Modes 10 and 11 have no such fallback and give an empty string without a configuration.
        case 7: result = config ? config.trim("QDB66J") : contract.trim("QDB02Y"); break;
        case 8: result = config ? config.trim("QDB66I") : contract.str("QDB02J"); break;
        case 9: result = r.seek("qdb120", 1, institution).str("QDB12D"); break;
        case 10: result = config ? config.trim("QDB66G") : std::string(); break;
        case 11:
            result = config ? openCarrierPassword(s, config.str("QDB66A"), config.trim("QDB66H")) : std::string();
            break;
        case 12: result = std::string(carrier); break;
        // Both modes walk the carriers of the clearing service and count their claim rows in the
        // batch. With three carriers holding 4, 0 and 2 rows, mode 13 gives "6" and mode 14 gives
        // "2", as a carrier without rows is not counted.
        case 13:
        case 14: {
            long rowsCount = 0, carriers = 0;
            for (const Row& c : r.all("qdb100", 3, padded(clearing, 8))) {
                size_t n = r.count("qdb220", 1, padded(c.str("QDB10A"), 8) + std::string(batch));
                rowsCount += static_cast<long>(n);
                if (n > 0) ++carriers;
            }
            result = std::to_string(mode == 13 ? rowsCount : carriers);
            break;
        }
        default:
            break;
        }
    }
    // This closes all work areas of the session, not just those opened here. A caller must not
    // keep a table open in them across this call.
    s.areas().closeAll();
    return result;
}

// Builds the scratch copy of one carrier's filed claims, in key order, replacing any older copy.
// The path comes back even when the new table cannot be opened, so the return value does not tell
// whether rows were copied.
fs::path CTL21300G(platform::Session& s, std::string_view batch, std::string_view carrier, const fs::path& workCopy) {
    std::error_code ec;
    fs::remove(workCopy, ec);
    const database::TableDef& def = database::table("qdb220");
    platform::createTable(s, workCopy.string(), def.layout());
    auto work = platform::openTable(s, workCopy.string(), platform::OpenMode{false, false});
    if (!work) return workCopy;
    const std::string prefix = padded(carrier, 8) + std::string(batch);

    // The batch's rows in key order. They are read through the index while
    // they are few against the table; once they are many (a large batch),
    // reading the whole table in record order is cheaper, and is done
    // instead: never more than about twice the cheaper way.
    // A row found: its key, record number and fields' stored bytes, one
    // after the other (their widths are the table's).
    struct Found {
        std::string key;
        uint32_t recno;
        std::string bytes;
    };
    std::vector<Found> rows;
    std::vector<size_t> widths;
    RowReader r(s);
    // Without a position in the table no row is gathered, and the copy is left as an empty table.
    platform::Table* t = r.position("qdb220", 1, prefix);
    int keyField = -1;
    // Saves the current record unless it is unfiled. The key is carrier (8), batch (12) and
    // invoice (10), so the format letter is the 31st character, index 30; a shorter key cannot
    // hold one and is skipped as well.
    auto take = [&](platform::Table& table) {
        const std::string_view key = table.raw(keyField);
        // A claim gathered into the batch but not filed (no format letter
        // yet) is not compiled.
        if (key.size() < 31 || key[30] == ' ') return;
        Found f{std::string(key), table.recno(), {}};
        // The stored bytes are joined without separators and cut apart again by `widths`. Both
        // loops must therefore run through the fields in the same order.
        for (size_t i = 0; i < widths.size(); ++i) f.bytes += table.raw(static_cast<int>(i));
        rows.push_back(std::move(f));
    };
    if (t) {
        keyField = t->fieldIndex("QDB22A");
        for (const platform::FieldDef& f : t->fields()) widths.push_back(static_cast<size_t>(f.len));
        const uint32_t total = t->recCount();
        bool whole = false;
        size_t read = 0;
        for (bool more = true; more; more = r.next(*t)) {
            if (!t->raw(keyField).starts_with(prefix)) break;
            take(*t);
            // The switch comes once the rows read reach a fortieth of the table: with 4000
            // records, at the 100th row. Rows that take() skips count too, since they cost a read
            // all the same. A table of 40 records or fewer switches at its first row.
            if (++read * 40 >= total) {
                whole = true;
                break;
            }
        }
        if (whole) {
            // The full pass starts again from the first record, so the rows already gathered by
            // index must go or they would be in the copy twice.
            rows.clear();
            // Order 0 leaves the index and walks the records as they are stored, which is why the
            // result may need sorting afterwards.
            t->setOrder(0);
            for (t->goTop(); !t->eof(); t->skip(1))
                if (!t->deleted() && t->raw(keyField).starts_with(prefix)) take(*t);
            // Record order is usually key order already.
            const auto before = [](const Found& a, const Found& b) {
                const int k = a.key.compare(b.key);
                // Equal keys are settled by record number, so their order in the copy does not
                // depend on the sort.
                return k != 0 ? k < 0 : a.recno < b.recno;
            };
            if (!std::is_sorted(rows.begin(), rows.end(), before)) std::sort(rows.begin(), rows.end(), before);
        }
    }
    const auto& fields = def.layout();
    std::vector<int> at;
    // Maps each column to its place in the copy by name. The index i also picks the width and the
    // bytes read from the source table, so that table's columns must stand in the order of the
    // layout.
    for (size_t i = 0; i < fields.size() && i < widths.size(); ++i) at.push_back(work->fieldIndex(fields[i].name));
    for (const Found& f : rows) {
        if (!work->append()) break;
        size_t offset = 0;
        for (size_t i = 0; i < at.size(); ++i) {
            // Each field is cut at the running offset: with widths 31 and 8, the second one is
            // bytes 31 to 38 of the joined string.
            work->putAt(at[i], std::string_view(f.bytes).substr(offset, widths[i]));
            offset += widths[i];
        }
    }
    // The copy is closed here because it is opened again by path later, for example to count its
    // claims.
    work->close();
    return workCopy;
}

// ---- marking, purge

void CTL21337(platform::Session& s, std::string_view batch, std::string_view carrier,
              const std::vector<std::string>& heldBack) {
    // The stored invoice is trimmed before the comparison, so the entries of `heldBack` must come
    // without padding or they will not match.
    auto held = [&](const std::string& invoice) {
        return std::find(heldBack.begin(), heldBack.end(), trimmed(invoice)) != heldBack.end();
    };
    const platform::Date today = platform::Date::today();
    const std::string car = padded(carrier, 8);
    platform::WorkAreas areas(s);
    areas.select(1);
    if (database::openTable(areas, database::table("qdb210"), 1)) {
        platform::Table& t = areas.current();
        // A batch row that is missing, deleted or locked by another user is passed over without a
        // message, and the claims below are still marked.
        if (t.seek(std::string(batch) + car) && !t.deleted() && t.rlock()) {
            t.put("QDB21B", "B");
            t.put("QDB21C", today);
            t.commit();
        }
    }
    areas.select(2);
    // Claims and lines are opened independently. Without the claims table no lines are marked
    // either, since the invoices to look for come from the claims.
    const bool claims = database::openTable(areas, database::table("qdb220"), 1);
    areas.select(3);
    const bool lines = database::openTable(areas, database::table("qdb230"), 1);
    if (claims) {
        platform::Table& c = *areas.area(2);
        const std::string prefix = car + std::string(batch);
        // Record numbers are gathered first and updated afterwards, so that no lock or write
        // disturbs the position of the index walk. The lines below are handled the same way.
        std::vector<uint32_t> rows;
        std::vector<std::string> invoices;
        if (c.seek(prefix)) {
            for (; !c.eof() && c.str("QDB22A").starts_with(prefix); c.skip(1)) {
                // Characters 20 to 29 of the claim key are the invoice. A held-back claim is left
                // out of both lists, so neither it nor its lines are marked.
                if (c.deleted() || held(c.str("QDB22A").substr(20, 10))) continue;
                rows.push_back(c.recno());
                invoices.push_back(c.str("QDB22A").substr(20, 10));
            }
        }
        for (uint32_t rec : rows) {
            c.go(rec);
            if (!c.rlock()) continue;
            c.put("QDB22C", "B");
            c.put("QDB22D", today);
            c.commit();
        }
        if (lines) {
            platform::Table& l = *areas.area(3);
            for (const std::string& invoice : invoices) {
                // The lines table is keyed invoice first, then carrier and batch, unlike the
                // claims table, so each invoice needs a seek of its own.
                const std::string key = invoice + car + std::string(batch);
                std::vector<uint32_t> recs;
                if (l.seek(key))
                    for (; !l.eof() && l.str("QDB23A").starts_with(key); l.skip(1))
                        if (!l.deleted()) recs.push_back(l.recno());
                for (uint32_t rec : recs) {
                    l.go(rec);
                    if (!l.rlock()) continue;
                    l.put("QDB23C", "B");
                    l.put("QDB23D", today);
                    l.commit();
                }
            }
        }
    }
    areas.closeAll();
}

// Takes a batch out of the queue by deleting its qdb370 rows under a lock on the whole table.
// False means the table could not be opened or locked and nothing was deleted; true is also the
// answer when there was no row to delete.
bool CTLD21300B(platform::Session& s, std::string_view batch, std::string_view carrier) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::openTable(areas, database::table("qdb370"), 1)) return false;
    platform::Table& t = areas.current();
    if (!t.flock()) {
        areas.closeAll();
        return false;
    }
    // The same key that mode 2 of CTL21300 looks up. Once these rows are gone, that mode answers
    // "Y" and the batch is compiled anew.
    const std::string prefix = std::string(batch) + padded(carrier, 8);
    std::vector<uint32_t> recs;
    if (t.seek(prefix))
        for (; !t.eof() && t.str("QDB37A").starts_with(prefix); t.skip(1))
            if (!t.deleted()) recs.push_back(t.recno());
    for (uint32_t rec : recs) {
        t.go(rec);
        t.del();
    }
    // The deletions are committed before the lock is given up, so another user who gets the table
    // next does not find them half done.
    t.commit();
    t.unlock();
    areas.closeAll();
    return true;
}

// Queue rows are keyed by batch and carrier alone, so the institution and provider have no
// influence on what is deleted.
bool CTL21336(platform::Session& s, std::string_view institution, std::string_view provider, std::string_view batch,
              std::string_view carrier) {
    (void)institution, (void)provider;
    return CTLD21300B(s, batch, carrier);
}

// ---- log, archive

bool CTL21300I(int mode, const fs::path& file, std::string_view text) {
    // Mode 1 creates the file empty or empties it; mode 2 appends; any other mode is refused. File
    // errors thrown inside are turned into false, so callers must look at the result.
    try {
        if (mode == 1) {
            platform::writeFileAtomic(file, "");
            return true;
        }
        if (mode != 2) return false;
        std::string old;
        std::error_code ec;
        // Appending reads the whole file, adds the text in memory and writes everything back in
        // one step. A missing file counts as empty, so mode 2 also creates it.
        if (fs::exists(file, ec)) old = platform::readFile(file);
        old.append(text);
        platform::writeFileAtomic(file, old);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CTLD21300G(platform::Session& s, const HeadCall& call, const fs::path& dataFile,
                const std::vector<std::string>& heldBack) {
    // The two questions are independent: the batch can be archived without being marked as sent,
    // and the other way round. Claims in `heldBack` keep their state even when the answer is yes.
    if (s.messages().yesNo("UPDATE:WARNING", "Has the batch been successfully transmited?", false))
        CTL21337(s, call.batch, call.carrier, heldBack);
    if (s.messages().yesNo("File Archival Subsystem", "Post trasmission to archive?", false))
        database::fileArchiveAppend(s, call.dataDir, dataFile.string(),
                                    std::string(call.family->dialogName) + " Batch:" + call.batch + " Carrier:" +
                                        call.carrier + " " + shell::todayText(s) +
                                        " " + shell::timeText());
}

// The configured program is tried first, taken from the current directory when its name is
// relative; failing that, zqk4m550 in the base directory will do. A path that cannot be examined
// counts as absent.
bool communicationsProgramPresent(platform::Session& s, std::string_view baseDir) {
    std::error_code ec;
    const std::string name = trimmed(shell::ZQINI(s, 11, "?", shell::SettingsStrings::defaults()));
    if (!name.empty() && fs::is_regular_file(platform::resolvePath(name, s.cwd()), ec)) return true;
    const fs::path base = platform::resolvePath(baseDir, s.cwd());
    return fs::is_regular_file(platform::resolvePath("zqk4m550", base), ec);
}

// ---- compile

AssemblerResult CTLD21300F(platform::Session& s, const AssemblerCall& call) {
    // The call is copied because the segment offset is filled in here from the settings, whatever
    // the caller had put there. Text that is not a number gives 0. The family's body then picks
    // the assembler.
    AssemblerCall a = call;
    shell::KeyFile zqIni = shell::readZqIni(call.dataDir);
    a.segmentOffset = std::atoi(shell::ZQINI(zqIni, 21, "?", shell::SettingsStrings::defaults()).c_str());
    switch (a.family->body) {
    case FamilyBody::Review: return CTL46719(s, a);
    case FamilyBody::Enrollment: return CTL48119(s, a);
    case FamilyBody::Claims: break;
    }
    return CTL21319(s, a);
}

// One complete worker call. A batch in the queue skips the assembler and uses the file already
// there. Options 0 and 2 stop after assembling, while 1 and 99 go on to the script, sending and
// archiving. Failures are returned in the result; apart from the notices about empty batches and
// held-back claims, telling the user is left to the caller.
WorkerResult CTLD21300A(platform::Session& s, const HeadCall& call, int viewFlag) {
    WorkerResult w;
    const bool clearing = hasClearing(call.clearing);
    const int sw = clearing ? 2 : 1;
    const CompileFiles files = compileFiles(call);
    const platform::Date today = call.today.empty() ? platform::Date::today() : call.today;
    const std::string date = shell::dateText(s, today);
    const std::string idText = clearing ? call.clearing : call.carrier;
    // The log of a compile starts with the call that opens its interchange;
    // the continuation and closing calls add to it.
    const bool fresh = call.option == 0 || (call.option == 1 && isBlank(call.controlNumber)) ||
                       (call.option == 1 && sw == 1 && isBlank(call.controlNumber));
    const Family& fam = *call.family;
    const std::string name = fam.name;
    // The translator-only members keep no compile log.
    CompileLog log(call.dataDir / fam.logName(), call.logSwitch > 0 && !fam.differs.noCompileLog, fresh, "\r\n");
    log.line(name + " Log");
    log.line("Start : " + date + " " + shell::timeText());
    log.line("Current User Module = " + call.programCode);
    log.line("Base Directory = " + call.baseDir);
    log.line("Data Directory = " + call.dataDir.string());
    log.line("Institution ID = " + call.institution);
    log.line("Provider ID = " + call.provider);
    log.line("Clearing Service ID = " + call.clearing);
    log.line("Carrier ID = " + call.carrier);

    // Each return of this function goes through here, since the log reaches the disk only at this
    // point. A log that cannot be written makes the call fail, but does not replace an earlier
    // error.
    auto finish = [&]() {
        log.line("Complete : " + date + " " + shell::timeText());
        log.line(name + " Log");
        if (!log.write()) {
            if (w.ok) w.error = fam.logName() + " cannot be written in " + call.dataDir.string();
            w.ok = false;
        }
        return w;
    };
    // Records a failure without leaving the function, so the caller must return or test w.ok. The
    // first error is the one reported; later ones appear only in the log.
    auto fail = [&](const std::string& error) {
        w.ok = false;
        if (w.error.empty()) w.error = error;
        log.line("Error : " + error);
    };

    // The families beside the 837 write nothing for a carrier that is not
    // on file or an interchange without its EDI contract (no ISA without
    // ids), and draw no control number for it.
    if (call.family->transaction != 837 && call.option != 99) {
        RowReader r(s);
        // A blank or "?" institution means that the provider owns the contract. The result is
        // padded to 8 because it is the first half of a fixed-width key.
        const std::string owner = padded(isBlank(call.institution) || call.institution == "?" ? call.provider
                                                                                              : call.institution, 8);
        const std::string contract = clearing ? padded(call.clearing, 8) + "I0000000" : owner + padded(call.carrier, 8);
        std::string missing;
        // The carrier is checked for each call that gets here, the contract only for options 0 and
        // 1, which open an interchange. A continuation relies on the check made by its opening
        // call.
        if (!r.seek("qdb100", 1, call.carrier)) missing = "carrier " + call.carrier + " is not on file";
        else if ((call.option == 0 || call.option == 1) && !r.seek("qdb020", 1, contract))
            missing = "no EDI contract " + trimmed(contract.substr(0, 8)) + "-" + contract.substr(8, 8) +
                      " is on file";
        if (!missing.empty()) {
            // The counters go back as they came in, so a chain of calls is not thrown off by a
            // call that compiled nothing.
            w.tail = compileTail(call.hlCounter, call.segmentCounter, call.controlNumber);
            fail(missing + ": nothing compiled");
            s.areas().closeAll();
            return finish();
        }
    }

    // The interchange control number.
    std::string control = call.controlNumber;
    // Only the calls that open an interchange draw a number. Options 2 and 99 keep the one passed
    // in, because X12 requires the interchange trailer to repeat the control number of its header.
    if (call.option == 0 || call.option == 1) {
        const char letter = x12Letter(call.ix12ini, 6);
        log.line(std::string("Interchange Number Option ") + letter);
        if (letter < 'A' || letter > 'H') log.line("Interchange Number Option Error");
        // Hours and minutes are taken from the time text and the character between them is
        // dropped: "14:05" becomes "1405".
        const std::string hhmm = call.hhmm.empty() ? shell::timeText().substr(0, 2) + shell::timeText().substr(3, 2)
                                                   : call.hhmm;
        control = interchangeNumber(s, letter, call.batch, call.carrier, call.clearing, today, hhmm);
        // The translator-only members number an unknown choice 111111111.
        if (fam.differs.onesForUnknownNumbering && (letter < 'A' || letter > 'H')) control = "111111111";
        if (control.empty()) {
            w.tail = compileTail(call.hlCounter, call.segmentCounter, call.controlNumber);
            fail("interchange control number could not be drawn: the counter of " + idText +
                 " is missing or locked by another user");
            return finish();
        }
        log.line("Interchange Number :" + control);
    }
    // Set before the steps that can still fail, so that a later error also returns the number
    // already drawn. A successful assembly replaces it with the new counters.
    w.tail = compileTail(call.hlCounter, call.segmentCounter, control);

    w.dataFile = files.dataFile;
    if (files.dataFile.empty()) {
        fail("OUTFILE= must name a file without a folder: " + call.outFile);
        return finish();
    }

    // Must be the same path that compileCall builds, since that is where the claims were copied.
    const fs::path workCopy = s.scratch(call.workFile + ".tmp");
    const bool queued = CTL21300(s, 2, call.institution, call.provider, call.batch, idText, workCopy, call.clearing) == "N";
    // Tested only for option 1, where one call is the entire interchange. The opening and closing
    // calls of a longer compile have their own segments to write whatever this carrier holds.
    if (!queued && call.option == 1 &&
        CTL21300(s, 1, call.institution, call.provider, call.batch, call.carrier, workCopy, call.clearing) == "0") {
        // An interchange without a claim is not a compile: nothing is
        // written, sent or archived.
        const std::string text = name + " No claim of carrier " + call.carrier + " is filed in batch " + call.batch +
                                 ": nothing compiled";
        log.line(text);
        s.messages().alert({text});
        w.empty = true;
        return finish();
    }
    if (!queued) {
        if (call.status) call.status("Compiling " + std::string(fam.dialogName) + " Batch\r");
        AssemblerCall a;
        a.dataFile = files.dataFile;
        a.dataDir = call.dataDir;
        a.ix12ini = call.ix12ini;
        a.institution = call.institution;
        a.provider = call.provider;
        a.batch = call.batch;
        a.carrier = call.carrier;
        a.clearing = call.clearing;
        a.sw = sw;
        a.option = call.option;
        a.hlCounter = call.hlCounter;
        a.parentHl = call.parentHl;
        a.segmentCounter = call.segmentCounter;
        a.workCopy = workCopy;
        a.controlNumber = control;
        a.log = log.sink();
        a.meter = call.meter;
        a.today = call.today;
        a.hhmm = call.hhmm;
        a.family = call.family;
        w.assembly = CTLD21300F(s, a);
        // Says that the assembler ran, not that it succeeded; w.ok tells the latter.
        w.compiled = true;
        // Held-back claims are not a failure: the rest of the batch goes on. The user sees one
        // reason per line, while the callback gets them joined, as in "NAME claims held back:
        // first; second".
        if (!w.assembly.heldBack.empty()) {
            std::vector<std::string> lines{name + " claims held back"};
            for (const auto& h : w.assembly.heldBack) lines.push_back(h.why);
            s.messages().alert(lines);
            if (call.heldBack) {
                std::string text = lines.front() + ":";
                for (size_t i = 1; i < lines.size(); ++i) text += " " + lines[i] + (i + 1 < lines.size() ? ";" : "");
                call.heldBack(text);
            }
        }
        if (!w.assembly.ok) {
            fail(w.assembly.error);
            return finish();
        }
        if (call.written) call.written(w.assembly.claims);
        w.tail = w.assembly.tail();
    } else {
        log.line("Queued for transmission: the file is sent again as it is");
        std::error_code ec;
        // Nothing is rebuilt for a queued batch, so without the earlier file there is nothing to
        // send.
        if (!fs::is_regular_file(files.dataFile, ec)) {
            fail("the file to send again, " + files.dataFile.string() + ", is missing");
            return finish();
        }
    }

    // Only a whole interchange leaves the system: the closing call of a
    // compile in several calls, or a compile in one call.
    const bool whole = call.option == 1 || call.option == 99;
    if (!whole) return finish();
    platform::crashPoint("x12.written");

    CTLD21300E(s);
    // The expanded script holds the logon and password: it is written into a
    // folder of this call's own and goes with it when the communications
    // program is done with it (or at once when nothing is started).
    std::optional<ScriptFolder> folder;
    try {
        // A folder that cannot be made ends the call here, before anything is sent or archived,
        // though the data file has been written.
        folder.emplace(s);
    } catch (const std::exception& e) {
        fail(e.what());
        return finish();
    }
    std::string scriptError;
    const std::string key = scriptKey(s, fam, call.institution, call.provider, call.carrier, call.clearing);
    // The script lies in the folder held by this function, so the path in w.script is of use only
    // until the function returns.
    w.script = CTLD21300H(s, key, folder->file(files.scriptName), call.institution, call.provider, call.batch,
                          call.carrier, files.dataFile, files.receiveFile, workCopy, call.clearing, scriptError,
                          fam.configRow, fam);
    // There is no return here: sending and archiving both require w.ok, so a failed script stops
    // them and the log is still written at the end.
    if (w.script.empty()) fail(scriptError);

    // Run mode 2 and a nonzero view flag both keep the file from being sent, as does an empty
    // launcher. `transmitted` records that the program was called, not how the transmission ended.
    if (call.runMode != 2 && viewFlag == 0 && w.ok && call.comm && communicationsProgramPresent(s, call.baseDir)) {
        call.comm(call.programCode, call.systemValue, call.passThrough, call.baseDir, call.dataDir.string(),
                  w.script.string());
        w.transmitted = true;
    }
    // Run mode 2 archives without having sent anything, while run mode 0 does not archive here. An
    // empty archive id only leaves out the log line and is not treated as an error.
    if (call.runMode != 0 && w.ok) {
        w.archiveId = database::fileArchiveAppend(
            s, call.dataDir, files.dataFile.string(),
            std::string(fam.dialogName) + " Batch:" + call.batch + " Carrier:" + call.carrier + " " + date + " " +
                shell::timeText());
        if (!w.archiveId.empty()) log.line("Archived as " + w.archiveId);
        platform::crashPoint("x12.archived");
    }
    return finish();
}

// Shortens a batch number for display: "PB0000001234" gives "PB-1234". The scan stops at the last
// position, so an all-zero number still shows "PB-0", and a batch shorter than two characters
// gives just "PB-".
std::string batchLabel(std::string_view batch) {
    // "PB-" and the number from its first non-zero digit among positions
    // 3-11 to position 12.
    size_t from = 2;
    while (from < 11 && from < batch.size() && batch[from] == '0') ++from;
    return "PB-" + std::string(batch.substr(std::min(from, batch.size())));
}

// Checks a call and prepares what a screen shows about it. It also changes the call itself (run
// mode and option), so the compile must be given that same object afterwards. When `guard` is set,
// the fields filled in after the check are not set.
HeadState headState(platform::Session& s, HeadCall& call) {
    HeadState h;
    const std::string old = padded(call.navigation, 9);
    const std::string screen = call.family->screen;
    const std::string guard = "QDB" + screen;
    // A family without a silent run hands its interchange over as run mode 1.
    if (call.family->differs.noSilentRun && call.runMode == 2) call.runMode = 1;
    // The new code is the old middle group, this screen, then the old last group: "010020030" on
    // screen "213" gives "020213030". With "059" in the middle, "010059030" gives "030213030"
    // instead.
    h.code = old.substr(3, 3) + screen + old.substr(6, 3);
    // Back from a screen this one opened (the claim forms, the 276): leaving
    // goes where this screen was to return to, not to that screen again.
    if (old.substr(3, 3) == "059" || old.substr(3, 3) == "437") h.code = old.substr(6, 3) + screen + old.substr(6, 3);
    // Batch, carrier and invoice are joined into fixed-width keys, so a wrong length would shift
    // what follows and miss the rows. The message names the first test that failed, lengths before
    // "?" values.
    if (call.batch.size() != 12 || call.carrier.size() != 8 || call.invoice.size() != 10 || call.invoice == "?" ||
        call.batch == "?" || call.carrier == "?") {
        h.guard = call.batch.size() != 12     ? guard + " Len Error pbsid=" + call.batch
                  : call.carrier.size() != 8  ? guard + " Len Error isid=" + call.carrier
                  : call.invoice.size() != 10 ? guard + " len Error invsid=" + call.invoice
                  : call.invoice == "?"       ? guard + " ? Error invsid="
                  : call.batch == "?"         ? guard + " ? Error pbsid="
                                              : guard + " ? Error isid=";
        return h;
    }
    s.areas().closeAll();
    h.clearing = hasClearing(call.clearing);
    // A carrier batch is one interchange per carrier: the opening and
    // closing calls of a compile in several calls have nothing to do, and a
    // continuation is compiled whole.
    if (!h.clearing) {
        // Without a clearing service, options 0 and 99 return their counters untouched and option
        // 2 becomes 1, so the sequence 0, 2, 99 still yields one complete interchange for the
        // carrier.
        if (call.option == 0 || call.option == 99) h.nothingToDo = true;
        if (call.option == 2) call.option = 1;
    }
    h.file = compileFiles(call).dataFile;
    h.label = batchLabel(call.batch);
    const std::string id = h.clearing ? call.clearing : call.carrier;
    // The scratch path is left empty because mode 2 does not use it.
    h.queued = CTL21300(s, 2, call.institution, call.provider, call.batch, id, {}, call.clearing) == "N";
    {
        RowReader r(s);
        h.name = h.clearing ? r.seek("qdb500", 1, call.clearing).trim("QDB50B")
                            : r.seek("qdb100", 1, call.carrier).trim("QDB10B");
    }
    h.scriptKey = scriptKey(s, *call.family, call.institution, call.provider, call.carrier, call.clearing);
    return h;
}

// Copies the claims, compiles from the copy, then removes it whether or not the compile succeeded.
// Only a failed result is reported; an empty batch has already been announced by the worker.
WorkerResult compileCall(platform::Session& s, const HeadCall& call, int viewFlag) {
    const fs::path work = s.scratch(call.workFile + ".tmp");
    CTL21300G(s, call.batch, call.carrier, work);
    WorkerResult w = CTLD21300A(s, call, viewFlag);
    std::error_code ec;
    fs::remove(work, ec);
    if (!w.ok) report(s, call, w.error);
    return w;
}

// Gives the return string of a call that ends before compiling, or no value when the compile
// should go ahead. A guard error returns nine zeros without counters, which compileClearingBatch
// recognizes by the length; a call with nothing to do hands its counters back unchanged.
std::optional<std::string> headWithoutCompile(platform::Session& s, const HeadCall& call, const HeadState& h) {
    if (!h.guard.empty()) {
        s.messages().alert({h.guard});
        if (call.failed) call.failed(std::string(call.family->name) + " " + h.guard);
        return "000000000";
    }
    if (h.nothingToDo)
        return EXIT21300(h.code, compileTail(call.hlCounter, call.segmentCounter, call.controlNumber), call.family->screen);
    return std::nullopt;
}

// Runs `head` once or more for each carrier and collects the failures. With carriers A and B, one
// shared interchange takes four calls: 0 for A, 2 for A, 2 for B and 99 for B. An interchange per
// carrier takes two calls with option 1.
ClearingCompile compileClearingBatch(platform::Session& s, const HeadCall& base,
                                     const std::function<std::string(const HeadCall&)>& head) {
    ClearingCompile r;
    auto fail = [&](const std::string& text) {
        r.ok = false;
        r.failures.push_back(text);
    };
    if (!hasClearing(base.clearing) || trimmed(base.batch).size() != 12) {
        const std::string text = "X12 837 No clearing-service batch to compile (batch " + trimmed(base.batch) +
                                 ", clearing service " + trimmed(base.clearing) + ")";
        s.messages().alert({text});
        if (base.failed) base.failed(text);
        fail(text);
        return r;
    }
    // The carriers of the batch whose claims go out as X12 837, each with a
    // filed claim at least (a carrier with none has nothing to compile, and
    // as the last carrier of an interchange per carrier it would keep the
    // file from being sent).
    {
        RowReader rows(s);
        std::vector<std::string> jCarriers;
        for (const Row& row : rows.all("qdb210", 1, base.batch)) {
            const std::string key = row.str("QDB21A");
            // The key is batch (12), carrier (8), then a letter at index 20; only 'J' rows take
            // part.
            if (key.size() >= 21 && key[20] == 'J') jCarriers.push_back(key.substr(12, 8));
        }
        for (const std::string& carrier : jCarriers) {
            const auto claims = rows.all("qdb220", 1, carrier + base.batch);
            if (std::any_of(claims.begin(), claims.end(), [](const Row& c) {
                    const std::string key = c.str("QDB22A");
                    // The same test as in CTL21300G: a claim without its format letter would not
                    // reach the scratch copy, so it does not qualify the carrier here either.
                    return key.size() >= 31 && key[30] != ' ';
                }))
                r.carriers.push_back(carrier);
        }
    }
    s.areas().closeAll();
    if (r.carriers.empty()) {
        const std::string text = "X12 837 No carrier of batch " + base.batch + " has a claim filed for X12 837: nothing compiled";
        s.messages().alert({text});
        fail(text);
        return r;
    }

    const bool oneInterchange = x12Letter(base.ix12ini, 2) == 'B';
    const fs::path file = compileFiles(base).dataFile;
    // The shared file is created once, before the first carrier, because the calls that follow add
    // to it.
    if (!CTL21300B(1, file, "", false, Separators{}, TableList{})) {
        const std::string text = "X12 837 The clearing-service file " + file.string() + " could not be created";
        s.messages().alert({text});
        if (base.failed) base.failed(text);
        fail(text);
        return r;
    }
    if (x12Letter(base.ix12ini, 6) == 'H') {
        // Despite its name, `locked` is true when this session could get the counter and false
        // when another user holds it. Trying it now stops the batch before any carrier is
        // compiled.
        bool locked = true;
        CTL21301B(s, "", base.clearing, 1, &locked);
        if (!locked) {
            const std::string text = "X12 837 The clearing service's interchange counter is locked by another user";
            s.messages().alert({text});
            if (base.failed) base.failed(text);
            fail(text);
            return r;
        }
    }

    // This copy carries the running state: each result updates its counters and control number for
    // the next call.
    HeadCall call = base;
    // A failure reported inside a call is noted here too, which clears r.ok and so ends the
    // carrier loop, and is then passed on to the original callback.
    call.failed = [&](const std::string& text) {
        fail(text);
        if (base.failed) base.failed(text);
    };
    // Nine blanks mean that no interchange is open yet. With an interchange per carrier this also
    // makes the first call start a fresh log; the later ones bring a number and add to it.
    call.controlNumber = std::string(9, ' ');
    auto compile = [&](int option, const std::string& carrier) {
        call.option = option;
        call.carrier = carrier;
        const std::string result = head(call);
        ++r.calls;
        // A full result has 34 characters: navigation code (9), HL counter (8), segment counter
        // (8) and control number (9). Anything shorter carries no counters and is taken as a
        // failure, since the next call could not continue from it.
        r.tail = result.size() >= 34 ? result.substr(9, 25) : std::string();
        if (result.size() >= 34) {
            call.hlCounter = std::atol(result.substr(9, 8).c_str());
            call.segmentCounter = std::atol(result.substr(17, 8).c_str());
            call.controlNumber = result.substr(25, 9);
        } else {
            fail("X12 837 The compile of carrier " + carrier + " returned no counters");
        }
        // The HL number reached by the opening call becomes the parent passed to the later calls,
        // so all carriers hang under the same level of the shared interchange.
        if (option == 0) call.parentHl = call.hlCounter;
    };
    // Every call that ends an interchange would send the file as it stands;
    // with an interchange per carrier the file grows carrier by carrier, so
    // only the last call sends it (the earlier carriers are not sent twice).
    // A call that fails ends the compile: what is in the file is not sent.
    if (oneInterchange) compile(0, r.carriers.front());
    for (size_t i = 0; i < r.carriers.size() && r.ok; ++i) {
        // An empty launcher makes CTLD21300A skip the sending for all but the last carrier.
        if (!oneInterchange) call.comm = i + 1 == r.carriers.size() ? base.comm : CommLauncher{};
        compile(oneInterchange ? 2 : 1, r.carriers[i]);
    }
    // The closing call needs a valid carrier to pass the checks in headState, so the last one is
    // named again. It is left out after a failure, and the interchange then stays unclosed and
    // unsent.
    if (oneInterchange && r.ok) compile(99, r.carriers.back());
    return r;
}

// Runs a single call from navigation code to result string. It works on a copy because headState
// may change the run mode and option.
std::string CTLD21300(platform::Session& s, const HeadCall& in) {
    HeadCall call = in;
    HeadState h = headState(s, call);
    if (auto done = headWithoutCompile(s, call, h)) return *done;
    if (call.runMode == 0) {
        // The interactive dialog is the screen's (x12out/ui/compile_screens.hpp).
        s.messages().alert({call.family->title(), "The compile dialog needs a display."});
        // Sixteen blanks stand in place of the counters. The result is 25 characters long, so a
        // chained compile sees that nothing was compiled.
        return EXIT21300(h.code, std::string(16, ' '), call.family->screen);
    }
    // The string has the same form after a failed compile, so success cannot be read from it;
    // errors go through the alert and the `failed` callback.
    return EXIT21300(h.code, compileCall(s, call, 0).tail, call.family->screen);
}

}  // namespace zq::x12out
