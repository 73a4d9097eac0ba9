// The basic conversion's run: definition, source, batch, records.
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>

#include "conversion/bcu.hpp"
#include "conversion/bcu_sources.hpp"
#include "conversion/odbc.hpp"
#include "conversion/ui/progress_dialog.hpp"
#include "platform/error.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/kit.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace zq::conversion {

namespace fs = std::filesystem;

namespace {

// Turns the letter of option 2 into the word on the "Provider Mode" log line. The word serves the
// log only; the run does not branch on it. A letter outside B to F, 'A' included, shows as
// "Error".
std::string_view providerModeWord(char letter) {
    switch (letter) {
        case 'B': return "ID";
        case 'C': return "ADD";
        case 'D': return "Name";
        case 'E': return "ALTID";
        case 'F': return "SYSTEMID";
        default: return "Error";
    }
}

// The same for option 1 and the "Carrier Mode" line. E, F, G and H share one text, so the log does
// not tell these four apart.
std::string_view carrierModeText(char letter) {
    switch (letter) {
        case 'B': return "ADD1500Paper";
        case 'C': return "ADD1500IMAGE";
        case 'D': return "ADDNSF";
        case 'E':
        case 'F':
        case 'G':
        case 'H': return "ADDX12";
        default: return "Error";
    }
}

using platform::isFile;

}  // namespace

// Chooses between a run behind the progress dialog and a direct one. The dialog needs both display
// 'A' or 'B' and a kit on the session: display 'A' without a kit runs directly. The lambda uses
// the arguments handed to it, not the captured ones, so the dialog's caller decides what the run
// sees.
BcuResult CTLD35800(platform::Session& s, const BcuArgs& args) {
    const bool dialog = (args.display == 'A' || args.display == 'B') && s.kit != nullptr;
    if (!dialog) return CTLD35800A(s, args);
    return runConversionInDialog(s, "Basic Conversion Utility", args,
                                 [&](const BcuArgs& a) { return CTLD35800A(s, a); });
}

// Passes the outcome on in three ways: the run text as session messages, the failures through
// args.failed, the batch id as the return value. The claim counts stay behind here.
std::string basicConversionStep(platform::Session& s, const BcuArgs& args) {
    BcuResult r = CTLD35800(s, args);
    for (const std::string& line : r.runText) s.messages().message("Basic Conversion Utility", line);
    if (args.failed)
        for (const std::string& f : r.failures) args.failed(f);
    return r.batchId;
}

// Runs the definitions of the load list one after another and adds up their results. Each entry
// gets the same args, so a batch id made for one entry is not handed to the next.
BcuResult CTLD35800A(platform::Session& s, const BcuArgs& args) {
    // Works in the data directory for the run and returns to the caller's.
    platform::InDirectory in(s, args.dataDir.empty() ? s.cwd() : s.resolve(args.dataDir));
    // One log serves all entries. Display 'C' gives it an empty progress line in place of the
    // caller's.
    ConversionLog log(s, args.display == 'C' ? ProgressLine{} : args.progress, args.bulk);
    BcuResult total;
    std::vector<std::string> list = args.loadList;
    // An empty load list still means one run: the blank entry goes through definitionFileName like
    // a named one.
    if (list.empty()) list.emplace_back();
    for (const std::string& entry : list) {
        const std::string name = definitionFileName(entry, "zq.bcu", ".bcu");
        BcuResult r = runBcuDefinition(s, args, name, log);
        // "?" stands for no batch. The last entry that has a batch id sets the one returned, and a
        // later entry without one does not wipe it out.
        if (r.batchId != "?") total.batchId = r.batchId;
        total.claimsPosted += r.claimsPosted;
        total.claimsRejected += r.claimsRejected;
        total.claimsDuplicate += r.claimsDuplicate;
        total.failures.insert(total.failures.end(), r.failures.begin(), r.failures.end());
    }
    // Taken after the loop, because the shared log gathers the lines of every entry.
    total.runText = log.runText();
    return total;
}

namespace {
// Declared ahead because runBcuDefinition calls it before its body appears.
BcuResult runDefinition(platform::Session& s, const BcuArgs& args, std::string_view definition, ConversionLog& log);
}

// Keeps a refused table lock from ending the whole load list: it becomes a logged problem and a
// failure text, and the caller goes on with the next entry. Other exceptions pass through.
BcuResult runBcuDefinition(platform::Session& s, const BcuArgs& args, std::string_view definition,
                           ConversionLog& log) {
    try {
        return runDefinition(s, args, definition, log);
    } catch (const LockRefused& e) {
        // another program holds a table the run needs
        log.problem("BCU stopped: " + std::string(e.what()) + ".");
        // A fresh result: counts and batch id gathered before the refusal are not in it.
        BcuResult r;
        r.failures.push_back("Basic Conversion " + std::string(definition) + " stopped: " + e.what());
        return r;
    }
}

namespace {

// Takes one definition from its file to posted claims: settings, source, field checks, loading,
// then record by record. The two field errors return before createBatch is called; a source that
// is not present still goes through createBatch before the return.
BcuResult runDefinition(platform::Session& s, const BcuArgs& args, std::string_view definition, ConversionLog& log) {
    BcuResult result;
    // The current directory is the data directory here, since CTLD35800A has switched to it.
    // Relative names below resolve against it.
    const fs::path dataDir = s.cwd();
    const fs::path defPath = s.resolve(definition);
    log("Loading BCU Configuration");
    log("BCU File = " + defPath.string());
    const Definition d = Definition::load(s, definition);
    // A missing definition does not return here. The failure noted now also keeps the source check
    // below from adding a second one for the same cause.
    if (!d.found()) {
        log.problem("BCU Mapping File : " + defPath.string() + " Not Found.");
        result.failures.push_back("Basic Conversion " + std::string(definition) + " not found");
    }
    BcuConfig cfg = readBcuConfig(d, args.institutionId);
    log("Provider Mode = " + std::string(providerModeWord(cfg.option(2))));
    log("Carrier Mode = " + std::string(carrierModeText(cfg.option(1))));
    log("Carrier = " + (cfg.carrier == "?" ? std::string("Not Set") : cfg.carrier));

    // ---- the source
    const char type = cfg.sourceType();
    fs::path source;
    std::string shown;
    // Case and surrounding blanks do not matter, and only the first two letters count: " on "
    // turns job control on.
    const bool jobControl = upperAscii(trimmed(args.jobControl)).starts_with("ON");
    if (jobControl) {
        const fs::path inPath = s.resolve(args.inPath);
        // Under job control the definition's own file comes first, looked up in the data directory
        // and then in the input path. The caller's inFile is used only when neither place has it.
        if (!cfg.sourceFile.empty() && isFile(s.resolve(cfg.sourceFile))) {
            source = s.resolve(cfg.sourceFile);
            log("Source File:" + cfg.sourceFile + " in Database directory");
        } else if (!cfg.sourceFile.empty() && isFile(platform::resolvePath(cfg.sourceFile, inPath))) {
            source = platform::resolvePath(cfg.sourceFile, inPath);
            log("Source File:" + cfg.sourceFile + " in INPATH directory");
        } else {
            // Taken without a test for existence; the checks by source type further down find out.
            source = platform::resolvePath(args.inFile, inPath);
            log("Source File:" + args.inFile + " in INPATH directory");
        }
        shown = source.filename().string();
    } else {
        log("Source File = " + cfg.sourceFile);
        log("Source DSN = " + cfg.dsn);
        log("Source File Directory = " + cfg.sourceDir);
        // Stays empty when the definition names no file, which the checks for types 'A' and 'D'
        // count as not present.
        if (!cfg.sourceFile.empty()) source = s.resolve(cfg.sourceFile);
        shown = cfg.sourceFile;
    }

    // ---- fields and value table
    log("Tables Array Loaded : " + std::to_string(tableCount(cfg.table)) + " records.");
    const size_t nf = fieldCount(cfg.fields);
    int highest = 0;
    for (size_t i = 0; i < nf; ++i) {
        const BcuField& f = cfg.fields[i];
        // Sequences are field numbers from 1 and are used below as vector indexes, so zero or less
        // stops the run here. The message gives the position in the definition and the text as
        // written: a third field with "X" shows as "3-X".
        if (f.sequence <= 0) {
            log.problem("Field Structure Error ");
            log.problem("- Error : Field Structure Sequence :" + std::to_string(i + 1) + "-" + f.sequenceText);
            result.failures.push_back("Basic Conversion " + std::string(definition) + ": field structure error");
            return result;
        }
        // The highest field number named anywhere. It sizes the parse positions and decides
        // whether a source or a single record is too short.
        highest = std::max(highest, f.sequence);
    }
    // Runs parallel to cfg.fields. Resolving the names once spares the record loop a lookup for
    // each value.
    std::vector<BcuTarget> targets(nf);
    for (size_t i = 0; i < nf; ++i) targets[i] = resolveBcuName(cfg.fields[i].name);

    PostingRun run;
    run.systemId = args.systemId;
    run.sysini = args.sysini;
    // "?" marks an id that was not given, here and for the provider and the batch.
    run.institutionId = args.institutionId.empty() ? "?" : args.institutionId;
    run.providerId = args.providerId.empty() ? "?" : args.providerId;
    run.bulk = args.bulk;
    run.batchId = args.batchId.empty() ? "?" : args.batchId;
    run.batchMade = args.batchMade;
    const bool institution = run.institutionId != "?";

    // ---- check and load
    std::unique_ptr<BcuSource> src;
    // Set for types 'C' and 'D' only. It points into the object src will own and tells the later
    // steps that the records are held in memory.
    ImportedRecords* imported = nullptr;
    std::string failure;
    bool present = true;
    // Each branch settles whether the source is present. Type 'C' has none: a missing delimited
    // file is reported while loading and the run goes on with no records.
    if (type == 'A') {
        present = !source.empty() && isFile(source);
        if (!present && !source.empty()) log.problem("BCU Source File : " + source.string() + " Not Found.");
        if (present) {
            // A file that exists but cannot be opened gives null with the reason in failure, and
            // then counts as not present.
            src = openDbfSource(s, source, failure);
            present = src != nullptr;
        }
    } else if (type == 'B') {
        bool known = false;
        // Data source names are compared without regard to case.
        for (const std::string& dsn : odbc::dataSources()) known = known || upperAscii(dsn) == upperAscii(cfg.dsn);
        present = known && !cfg.dsn.empty();
        if (!known) failure = "the data source " + cfg.dsn + " is not among the machine's ODBC data sources";
        if (present) {
            src = openOdbcSource(s, cfg.dsn, cfg.sourceFile, failure);
            present = src != nullptr;
        }
        shown = cfg.dsn + " " + cfg.sourceFile;
    } else if (type == 'D') {
        // Only the file's existence is tested here; its XML is read in the loading step.
        present = !source.empty() && isFile(source);
        if (!present && !source.empty())
            log.problem("BCU XML Source File : " + source.string() + " Not Found.");
    }
    if (!present) {
        log.problem("Source File Not Present Error");
        log.problem("File: " + (type == 'B' ? shown : source.string()));
        log.problem("Data Dir: " + dataDir.string());
        if (!failure.empty()) log.problem(failure);
        // Adds the general failure only if no earlier one, such as a missing definition, already
        // explains the stop.
        if (result.failures.empty())
            result.failures.push_back("Basic Conversion " + std::string(definition) + ": source not present");
        Posting post(s, log, bcuPostingRules(cfg), run);
        result.batchId = post.createBatch(args.altBatchId);
        log("BCU Complete.");
        return result;
    }

    // Text and XML sources are read completely into memory first, then posted through the same
    // loop as tables.
    if (type == 'C' || type == 'D') {
        auto records = std::make_unique<ImportedRecords>();
        imported = records.get();
        bool loaded = false;
        if (type == 'C') {
            DelimitedOptions o;
            o.fieldDelimiter = cfg.fieldDelimiter;
            o.recordDelimiter = cfg.recordDelimiter;
            o.recordFieldCount = cfg.recordFieldCount;
            o.recordParse = cfg.option(9) == 'B';
            o.parseDelimiter = cfg.parseDelimiter;
            // Indexed by field number, with slot 0 unused. -1 means not set yet, so the first
            // definition of a number wins: with two fields on number 3 and positions "2" and "5",
            // 2 stays. Slots left at -1 become 0 afterwards.
            o.parsePositions.assign(static_cast<size_t>(highest) + 1, -1);
            for (size_t i = 0; i < nf; ++i) {
                const BcuField& f = cfg.fields[i];
                if (o.parsePositions[static_cast<size_t>(f.sequence)] < 0)
                    o.parsePositions[static_cast<size_t>(f.sequence)] = static_cast<int>(leadingNumber(f.parsePosition));
            }
            for (int& p : o.parsePositions) p = std::max(p, 0);
            if (!cfg.sourceDir.empty()) {
                const fs::path dir = s.resolve(cfg.sourceDir);
                log("Reading Source Directory : " + dir.string());
                std::vector<fs::path> files;
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(dir, ec))
                    if (e.is_regular_file()) files.push_back(e.path());
                // A directory is listed in no fixed order. Sorting makes the record numbers, which
                // skip and breakAt refer to, the same on each run over the same files.
                std::sort(files.begin(), files.end());
                log("Source File Directory Count : " + std::to_string(files.size()));
                if (ec) log.problem("BCU Source File Directory : " + dir.string() + " cannot be read.");
                for (const fs::path& f : files) {
                    log("Loading Source A File : " + f.filename().string());
                    // The call stands left of the "or" so that it runs for each file, even after
                    // one has loaded.
                    loaded = loadDelimited(*records, f, f.filename().string(), o, log) || loaded;
                }
                shown = dir.string();
            } else {
                log("Loading Source B File :" + shown);
                if (source.empty() || !isFile(source)) {
                    log.problem("BCU Source File : " + (source.empty() ? shown : source.string()) + " Not Found.");
                } else {
                    loaded = loadDelimited(*records, source, shown, o, log);
                    if (!loaded) log.problem("BCU Source File : " + source.string() + " cannot be read.");
                }
            }
            // At least as large as the highest number named, so that a field's sequence is a valid
            // index into a record's values and into minWidths below.
            records->setFieldCount(std::max({cfg.recordFieldCount, records->mostFields(), highest}));
        } else {
            loaded = loadXml(*records, source, shown, cfg.fields, static_cast<int>(nf), log);
            records->setFieldCount(std::max(cfg.recordFieldCount, highest));
        }
        (void)loaded;
        std::vector<int> minWidths(static_cast<size_t>(records->fieldCount()) + 1, 0);
        for (size_t i = 0; i < nf; ++i) {
            const BcuField& f = cfg.fields[i];
            // The first set length above zero wins when several fields share a number.
            if (minWidths[static_cast<size_t>(f.sequence)] == 0) minWidths[static_cast<size_t>(f.sequence)] = f.setLength;
        }
        // The table is a copy of what was loaded. Posting reads the records in memory, so a failed
        // write is logged and the run goes on.
        try {
            records->writeTable(s, minWidths, s.scratch("bcudata.dbf"), dataDir);
        } catch (const platform::Error& e) {
            log.problem("bcudata.dbf cannot be written: " + std::string(e.what()));
        }
        // Moving hands over ownership but leaves the object where it is, so imported stays valid.
        src = std::move(records);
    }

    for (size_t i = 0; i < nf; ++i) {
        BcuField& f = cfg.fields[i];
        // Numbers beyond the source get no name here; the check below deals with them.
        if (f.sequence <= src->fieldCount()) f.sourceName = src->fieldName(f.sequence);
        if (cfg.debugOn())
            log("Field - " + std::to_string(i + 1) + "-" + std::to_string(f.sequence) + " " + f.name + " " +
                f.sourceName);
    }
    log("Record Field Count : " + std::to_string(src->fieldCount()));
    log("Source Record Count : " + std::to_string(src->count()));

    // A definition naming a field that the source does not have.
    const int available = imported ? imported->mostFields() : src->fieldCount();
    // For imported records the longest one counts, since their field count was already raised to
    // the highest number named: with 12 named and at most 10 found, the field count says 12 and
    // available says 10. Without imported records there is nothing to measure, so the check is
    // left out; tables are checked even when empty.
    if ((!imported || src->count() > 0) && highest > available) {
        for (size_t i = 0; i < nf; ++i)
            if (cfg.fields[i].sequence > available) {
                log.problem("BCU Source : " + shown + " has " + std::to_string(available) + " fields; FIELD " +
                            std::to_string(i + 1) + " (" + cfg.fields[i].name + ") names field " +
                            std::to_string(cfg.fields[i].sequence) + ".");
                break;
            }
        log.problem("Field Structure Error ");
        result.failures.push_back("Basic Conversion " + std::string(definition) +
                                  ": the source has fewer fields than the definition names");
        return result;
    }

    // ---- batch and records
    Posting post(s, log, bcuPostingRules(cfg), run);
    // Called only after the field checks, so a faulty definition leaves no batch behind.
    result.batchId = post.createBatch(args.altBatchId);
    const long count = src->count();
    std::vector<std::string> values;
    std::vector<std::string_view> view;   // the values of the record
    // The character rows of the value table, picked out once for all records.
    ValueTable characterRows;
    for (const TableRow& r : cfg.table)
        if (r.kind == "CHARACTER") characterRows.push_back(r);
    Claim claim;
    std::string v;   // a value taken apart or translated
    long nextCommit = 1000;
    // Both limits are record numbers, not amounts: skip 5 and breakAt 20 take records 6 to 20. A
    // breakAt of zero sets no end.
    for (long n = cfg.skip + 1; n <= count; ++n) {
        if (cfg.breakAt > 0 && n > cfg.breakAt) break;
        log("--------------------------------");
        log("Record : " + std::to_string(n));
        int have = 0;
        // Imported records are viewed in place. Other sources fill values, and the views are
        // renewed after each read because they point into those strings. In both cases slot 0 is
        // unused, so a sequence is the index.
        if (imported) {
            have = imported->view(n, view);
        } else {
            have = src->read(n, values);
            view.assign(values.begin(), values.end());
        }
        const std::string where = src->origin(n) + " Record : " + std::to_string(n);
        // A deleted record enters none of the three counts.
        if (have < 0) {
            log(where + "  deleted in the source; skipped.");
            continue;
        }
        // The earlier check looked at the source as a whole; a single record can still be shorter.
        // It is rejected whole rather than posted with gaps, and the message names the first field
        // in definition order that is out of reach.
        if (have < highest) {
            for (size_t i = 0; i < nf; ++i)
                if (cfg.fields[i].sequence > have) {
                    log.problem(where + "  has " + std::to_string(have) + " fields; field " +
                                std::to_string(cfg.fields[i].sequence) + " (" + cfg.fields[i].name +
                                ") is missing; not posted.");
                    break;
                }
            result.failures.push_back("Basic Conversion " + std::string(definition) + ": " + where +
                                      " not posted, a field is missing");
            ++result.claimsRejected;
            continue;
        }
        // One claim object serves all records; without this a value of the previous record could
        // stay in it.
        claim.clearValues();
        for (size_t i = 0; i < nf; ++i) {
            const BcuField& f = cfg.fields[i];
            // the source value itself unless a part of it is taken or its
            // characters are translated
            std::string_view value = view[static_cast<size_t>(f.sequence)];
            // Debug mode also makes the copy, because the "Data" line below prints v. The part is
            // taken first and the characters translated after, so the translation sees only that
            // part.
            if ((f.start > 0 && f.length > 0) || !characterRows.empty() || cfg.debugOn()) {
                v = value;
                if (f.start > 0 && f.length > 0)
                    v = substr1(v, static_cast<size_t>(f.start), static_cast<size_t>(f.length));
                if (!characterRows.empty()) v = translateCharacters(std::move(v), characterRows);
                value = v;
            }
            if (cfg.debugOn()) {
                log("BCU:" + std::to_string(i + 1) + " Field:" + std::to_string(f.sequence) + " " + f.name +
                    " DBF->" + f.sourceName);
                if (f.setLength > 0) log(" Set Length = " + std::to_string(f.setLength));
                if (!f.parsePosition.empty()) log(" Parse Position = " + f.parsePosition);
                log("     Data = " + v);
                // A warning only: the value goes on to storeBcuValue uncut.
                if (f.setLength > 0 && static_cast<int>(v.size()) > f.setLength)
                    log("WARNING** the data length of " + std::to_string(v.size()) +
                        " is larger than the set length of " + std::to_string(f.setLength));
            }
            // The value may lie in v, which the next field overwrites, so it is handed over within
            // this pass.
            storeBcuValue(claim, targets[i], value, cfg.table, institution);
        }
        // Set before postClaim so that the claim is posted under the file it came from.
        post.setSource(src->origin(n));
        switch (post.postClaim(claim, n)) {
            case PostOutcome::Posted: ++result.claimsPosted; break;
            case PostOutcome::Duplicate: ++result.claimsDuplicate; break;
            case PostOutcome::Rejected: ++result.claimsRejected; break;
        }
        // Write the held index pages now and then: after 1,000 claims, then
        // after twice as many each time (a doubling step keeps the writing
        // in proportion to the run).
        if (n - cfg.skip == nextCommit) {
            post.commit();
            nextCommit *= 2;
        }
        if (post.stopped()) {
            log.problem("BCU stopped at record " + std::to_string(n) + ": the records after it are not posted.");
            result.failures.push_back("Basic Conversion " + std::string(definition) + " stopped at record " +
                                      std::to_string(n));
            // Leaves the loop only: a stopped run is still closed and its counts reported below.
            break;
        }
    }
    post.close();
    if (post.lockedOut() > 0)
        result.failures.push_back("Basic Conversion " + std::string(definition) + ": " +
                                  std::to_string(post.lockedOut()) + " claims not posted, a table stayed locked");
    if (!post.refused().empty())
        result.failures.push_back("Basic Conversion " + std::string(definition) + ": " + post.refusedText());
    log("BCU Claims Posted : " + std::to_string(result.claimsPosted));
    // Rejected and duplicate claims are logged as problems, and only when there are some; the
    // posted count is logged even at zero.
    if (result.claimsRejected > 0) log.problem("BCU Claims Not Posted : " + std::to_string(result.claimsRejected));
    if (result.claimsDuplicate > 0)
        log.problem("BCU Claims Already On File : " + std::to_string(result.claimsDuplicate));
    log("BCU Complete.");
    return result;
}

}  // namespace
}  // namespace zq::conversion
