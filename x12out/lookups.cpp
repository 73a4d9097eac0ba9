/*
 * Answers single questions about a batch and its claims from the tables, and turns letters into
 * codes. The batch calls open the work copy of a compile: CTL21300E indexes it and gives a record
 * number, which CTL21301 can take as its row and whose key it checks again before answering. That
 * key holds the invoice id, and the other values are read from the invoice and the rows it leads
 * to. Each call makes its own reader, so no open table or row outlives a call.
 */
#include "x12out/lookups.hpp"

#include "x12out/rows.hpp"

namespace zq::x12out {

namespace {

std::string workCopyName(std::string_view workFile) { return std::string(workFile) + ".tmp"; }

// A null result means that there is no work copy in the session's directory; both callers turn
// that into their "nothing found" answer.
std::unique_ptr<platform::Table> openWorkCopy(platform::Session& s, std::string_view workFile) {
    std::string name = workCopyName(workFile);
    if (!std::filesystem::exists(s.resolve(name))) return nullptr;
    return platform::openTable(s, name);
}

// An id counts only when all 8 characters are filled: seven digits and a blank trim to 7
// characters and give "".
std::string idIn(const Row& row, std::string_view field, size_t from) {
    std::string id = trimmed(row.sub(field, from, 8));
    return id.size() == 8 ? id : std::string();
}

}  // namespace

std::filesystem::path workCopyPath(platform::Session& s, std::string_view workFile) {
    return s.resolve(workCopyName(workFile));
}

std::string CTL21301(platform::Session& s, int mode, int row, std::string_view institution,
                     std::string_view provider, std::string_view batch, std::string_view carrier,
                     std::string_view workFile) {
    (void)provider;
    // Indexed by mode, with an unused entry 0, so a new mode needs an entry here and a wider range
    // test below. A row that belongs but has empty fields does not get these values.
    static const char* const kMissing[] = {"", "?", "?", "?", "?", "?", "A", "A", "", "?", "", "", "", "", ""};
    const std::string missing = mode >= 1 && mode <= 14 ? kMissing[mode] : "";
    auto work = openWorkCopy(s, workFile);
    // `row` is tested for being below 1 before the cast, since a negative number would become a
    // very large unsigned one.
    if (!work || row < 1 || static_cast<uint32_t>(row) > work->recCount()) return missing;
    work->go(static_cast<uint32_t>(row));
    if (work->eof()) return missing;
    const std::string key = work->str("QDB22A");
    const bool byBatchOnly = mode == 11 || mode == 13 || mode == 14;
    const bool belongs = byBatchOnly ? substr1(key, 9, 12) == batch
                                     : key.starts_with(std::string(carrier) + std::string(batch));
    if (!belongs) return missing;

    switch (mode) {
    case 2: return work->trim("QDB22B");
    case 3: return work->trim("QDB22E");
    case 10: {
        work->skip(1);
        if (work->eof()) return "0";
        return work->str("QDB22A").starts_with(std::string(carrier) + std::string(batch)) ? "1" : "0";
    }
    default: break;
    }
    // Characters 21-30 follow the carrier id (1-8) and the batch number (9-20).
    const std::string invoiceId = trimmed(substr1(key, 21, 10));
    if (mode == 1) return invoiceId;
    // The key has been copied, so the work copy can be closed before the reader opens other
    // tables.
    work.reset();

    RowReader r(s);
    Row invoice = r.seek("qdb120", 1, invoiceId);
    switch (mode) {
    case 4: return trimmed(invoice.sub("QDB12C", 1, 8));
    case 5: return invoice.trim("QDB12E");
    case 6: return invoice.trim("QDB12I");
    case 7: return invoice.trim("QDB12K");
    case 8: return r.seek("qdb040", 1, trimmed(invoice.sub("QDB12C", 1, 8))).trim("QDB04Q");
    case 9: return invoice.trim("QDB12D");
    case 11: return idIn(invoice, "QDB12R", 9);
    case 13: return idIn(invoice, "QDB12R", 41);
    case 14: return idIn(invoice, "QDB12R", 57);
    case 12: {
        std::vector<Row> lines = r.all("qdb140", 1, invoiceId, 1);
        std::string place = lines.empty() ? std::string() : lines.front().sub("QDB14E", 1, 2);
        std::string owner = invoice.str("QDB12D");
        Row facility = place.empty() ? Row() : r.seek("qdb180", 1, owner + place);
        // The institution stands in only when no facility row is found; a facility whose QDB18K is
        // blank gives "".
        return facility ? facility.trim("QDB18K") : std::string(institution);
    }
    default: return {};
    }
}

int CTL21300E(platform::Session& s, std::string_view institution, std::string_view provider,
              std::string_view batch, std::string_view carrier, std::string_view workFile) {
    (void)institution, (void)provider;
    auto work = openWorkCopy(s, workFile);
    if (!work) return 1;
    // The index must exist before the seek. A failed seek gives 1 as a match in the first record
    // does, so the caller learns the difference only from the key check in CTL21301.
    work->createIndex(std::string(workFile) + ".ntx", "QDB22A");
    if (!work->seek(std::string(carrier) + std::string(batch))) return 1;
    return static_cast<int>(work->recno());
}

int CTL21300C(platform::Session& s, std::string_view invoice) {
    RowReader r(s);
    return static_cast<int>(r.count("qdb140", 1, invoice));
}

std::vector<std::string> CTL21300H(platform::Session& s, std::string_view invoice) {
    RowReader r(s);
    std::vector<std::string> out;
    for (const Row& line : r.all("qdb140", 1, invoice)) out.push_back(line.sub("QDB14A", 11, 4));
    return out;
}

std::string CTL21300F(platform::Session& s, int mode, int n, std::string_view patient,
                      std::string_view coverage, std::string_view invoice, std::string_view ix12ini) {
    RowReader r(s);
    std::vector<std::string> others;
    // The trimmed id is compared with `coverage` as passed, so the caller must pass it without
    // padding, or the patient's own coverage counts as another one.
    for (const Row& e : r.all("qdb070", 2, patient))
        if (e.trim("QDB07A") != coverage) others.push_back(e.trim("QDB07A"));
    if (mode == 1) {
        bool paidOnly = ix12ini.size() >= 11 && ix12ini[10] == 'B';
        if (paidOnly && r.count("qdb150", 1, invoice) == 0) return "0";
        return std::to_string(others.size());
    }
    // `n` counts from 1, so with two other coverages 1 and 2 are valid, and 0 or 3 gives "".
    if (n < 1 || static_cast<size_t>(n) > others.size()) return {};
    if (mode == 2) return others[n - 1];
    if (mode == 3) return r.seek("qdb060", 1, others[n - 1]).trim("QDB06B");
    return {};
}

std::string CTL21302K(std::string_view text) {
    std::string t(text);
    if (t.starts_with('0')) t.erase(0, 1);
    if (t.ends_with('0')) t.pop_back();
    return t;
}

std::string CTL21303(std::string_view letter) {
    static const char* const kCodes[] = {" ",  "21", "22", "11", "12", "52", "32", "31", "41",
                                         "99", "81", "24", "55", "54", "62", "65", "23", "25",
                                         "26", "33", "34", "42", "51", "53", "56", "61"};
    // The range test also keeps the index inside the 26 entries: "D" is index 3 and gives "11".
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'Z') return {};
    return kCodes[letter[0] - 'A'];
}

std::string CTL21303A(std::string_view letter) {
    if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'U') return {};
    int n = letter[0] - 'A' + 1;
    // One-digit numbers get a leading zero: "C" gives "03", "J" gives "10".
    return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace zq::x12out
