/*
 * Filters the lines of a keyed file down to one section, splits them into rows and answers
 * look-ups by name on those rows. readSection hands parsed rows to ElementTable::add or to a plain
 * list; after that the const look-ups fill mutable caches that point into one another and into
 * rows_. Load a table first and query it afterwards: adding a row ends the life of references
 * handed out before. The functions at the end turn a configured value into output text by way of
 * tokens, tables or composite parts.
 */
#include "x12out/config.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/paths.hpp"
#include "shell/keyfile.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

namespace {

using platform::upperAscii;

using platform::rtrimmed;

using platform::trimmed;

// The line as tested, without the padding of short lines.
std::string_view lineText(const shell::KeyLine& l) {
    return std::string_view(l.upper).substr(0, l.length);
}

// Reads the rows of a keyed section: "[<name>]" switches reading on,
// "[<name>-<id>]" on for the compile's id and off for another, and any
// other header off (elements) or is itself a row (tables).
template <class Add>
void readSection(const shell::KeyFile& f, std::string_view name, std::string_view id,
                 bool otherHeadersAreRows, Add add, bool blanksSkipped = false) {
    const std::string head = "[" + std::string(name) + "]";
    const std::string idHead = "[" + std::string(name) + "-";
    const std::string wanted = upperAscii(id);
    // Lines ahead of the first matching header are ignored.
    bool reading = false;
    for (const shell::KeyLine& l : f) {
        if (l.startsWith(head)) {
            reading = true;
            continue;
        }
        // For X12837 the header start is "[X12837-", 8 characters, so a line must be longer than
        // 13 to count as a carrier header. A shorter one falls through and is treated like a
        // foreign header: it stops the reading of elements, or becomes a row while tables are
        // being read.
        if (l.startsWith(idHead) && l.length > idHead.size() + 5) {
            reading = l.headerId(idHead) == wanted;
            continue;
        }
        if (l.isHeader() && !otherHeadersAreRows) {
            reading = false;
            continue;
        }
        if (reading && l.length > 1) {
            std::string text(lineText(l));
            if (blanksSkipped) std::erase(text, ' ');
            add(parseConfigLine(text));
        }
    }
}

// The position is the result of tokenOf and the index into Tokens, so the order must stay that of
// the Token enum.
const char* const kTokenNames[] = {"$CARRIERID", "$ALTBATCHID", "$RENPROVID", "$PROVID",
                                   "$PROVTAXID", "$PROVSSN",    "$PROVALTID", "$PROVNPI"};

}  // namespace

ConfigRow parseConfigLine(std::string_view line) {
    ConfigRow r;
    std::string* part = &r.name;
    // "A=B,C=D" gives name "A", switch "BD" and value "C", because the second "=" goes back to the
    // switch. Characters past the first 1000 are ignored.
    for (char c : line.substr(0, 1000)) {
        if (c == '=') part = &r.sw;
        else if (c == ',') part = &r.value;
        else part->push_back(c);
    }
    // The switch and the value keep their blanks, so "GS01=ON ,ZZ" yields the switch "ON ", which
    // answer() does not count as on.
    r.name = rtrimmed(upperAscii(r.name));
    return r;
}

// ---- element table

ElementTable::ElementTable(std::vector<ConfigRow> rows) {
    for (auto& r : rows) add(std::move(r));
}

void ElementTable::add(ConfigRow row) {
    row.name = rtrimmed(upperAscii(row.name));
    // A row without a name (a stray "=ON" line) would end the table and
    // switch off every row after it; it is skipped instead.
    if (row.name.empty()) return;
    // The size before the push is the index the new row is about to get.
    byName_[row.name].push_back(rows_.size());
    rows_.push_back(std::move(row));
    // push_back may move the rows that composites_ points to, and the new row can change answers
    // already given. The caches are cleared together because segments_ points into answers_ and
    // composites_, and recentSegments_ into segments_.
    answers_.clear();
    segments_.clear();
    composites_.clear();
    recentSegments_.fill({});
}

const std::vector<const ConfigRow*>& ElementTable::compositeRows(std::string_view name) const {
    auto it = composites_.find(name);
    if (it != composites_.end()) return it->second;
    std::vector<const ConfigRow*> rows;
    for (const ConfigRow* r : leadingMatches(name))
        if (r->value.starts_with(':')) rows.push_back(r);
    // Empty lists are stored too. The reference stays valid through later insertions, since
    // unordered_map does not move its elements when it rehashes; SegmentAnswers relies on that
    // when it keeps pointers.
    return composites_.emplace(std::string(name), std::move(rows)).first->second;
}

const ElementTable::SegmentAnswers& ElementTable::segment(std::string_view name) const {
    auto it = segments_.find(name);
    if (it != segments_.end()) return it->second;
    SegmentAnswers a;
    a.table = this;
    a.name = std::string(name);
    a.segment = &answer(name);
    return segments_.emplace(std::string(name), std::move(a)).first->second;
}

const ElementTable::SegmentAnswers& ElementTable::segmentUncached(std::string_view prefix, std::string_view id,
                                                                 size_t slot) const {
    RecentSegment& r = recentSegments_[slot];
    std::string name;
    name.reserve(prefix.size() + id.size());
    name.append(prefix).append(id);
    const SegmentAnswers& a = segment(name);
    // The slot keeps the addresses of the caller's texts, which are compared but not read through,
    // so the texts need not outlive the call. A pair that lands on an occupied slot displaces the
    // older one, which then costs a look-up in segments_.
    r = {prefix.data(), prefix.size(), id.data(), id.size(), &a};
    return a;
}

const ElementTable::Answer& ElementTable::SegmentAnswers::elementUncached(int n) const {
    const bool cached = n >= 0 && n < static_cast<int>(elements.size());
    std::string full = name;
    // Element 7 of "AG.CLM" asks for "AG.CLM07". Two digits are written, so n has to lie in 0 to
    // 99; from 32 on the answer is remembered in answers_ but not in the array.
    full.push_back(static_cast<char>('0' + (n / 10) % 10));
    full.push_back(static_cast<char>('0' + n % 10));
    const Answer& a = table->answer(full);
    if (cached) elements[static_cast<size_t>(n)] = &a;
    return a;
}

const std::vector<const ConfigRow*>& ElementTable::SegmentAnswers::compositeRows(int n) const {
    const bool cached = n >= 0 && n < static_cast<int>(composites.size());
    if (cached && composites[static_cast<size_t>(n)]) return *composites[static_cast<size_t>(n)];
    std::string full = name;
    full.push_back(static_cast<char>('0' + (n / 10) % 10));
    full.push_back(static_cast<char>('0' + n % 10));
    const std::vector<const ConfigRow*>& rows = table->compositeRows(full);
    if (cached) composites[static_cast<size_t>(n)] = &rows;
    return rows;
}

const ElementTable::Answer& ElementTable::answer(std::string_view name) const {
    // The key is the name as passed, so "gs01" and "GS01" get separate entries with equal
    // contents, and a repeated question skips the upper-casing.
    auto it = answers_.find(name);
    if (it != answers_.end()) return it->second;
    std::string q = rtrimmed(upperAscii(name));
    Answer a{switchUncached(q), rawUncached(q)};
    a.on = a.sw == "ON";
    // A raw "." counts as configured although value() turns it into "".
    a.configured = a.raw.find_first_not_of(' ') != std::string::npos;
    return answers_.emplace(std::string(name), std::move(a)).first->second;
}

std::string ElementTable::switchOf(std::string_view name) const { return answer(name).sw; }

std::string ElementTable::switchUncached(const std::string& q) const {
    if (q.size() <= 1) return {};
    auto it = byName_.find(q);
    return it == byName_.end() ? std::string() : rows_[it->second.front()].sw;
}

std::vector<const ConfigRow*> ElementTable::leadingMatches(std::string_view name) const {
    std::string q = rtrimmed(upperAscii(name));
    std::vector<size_t> hits;
    // Leading parts are looked up by hash instead of comparing against the rows: "GS01" tries "G",
    // "GS", "GS0" and "GS01".
    for (size_t len = 1; len <= q.size(); ++len) {
        auto it = byName_.find(q.substr(0, len));
        if (it != byName_.end()) hits.insert(hits.end(), it->second.begin(), it->second.end());
    }
    // Hits arrive grouped by name length. Sorting the row numbers restores file order, which
    // compositeParts needs because later rows override earlier ones.
    std::sort(hits.begin(), hits.end());
    std::vector<const ConfigRow*> rows;
    rows.reserve(hits.size());
    for (size_t i : hits) rows.push_back(&rows_[i]);
    return rows;
}

std::string ElementTable::rawValue(std::string_view name) const { return answer(name).raw; }

std::string ElementTable::rawUncached(const std::string& q) const {
    const ConfigRow* best = nullptr;
    size_t bestIndex = 0;
    for (size_t len = 1; len <= q.size(); ++len) {
        auto it = byName_.find(q.substr(0, len));
        // The highest row number wins, not the longest name. With "GS01=ON,ZZ" as row 0 and
        // "GS=ON" as row 1, length 2 finds row 1, length 4 finds row 0 and loses, so GS01 gets the
        // empty value of the later row. The test on best lets row 0 be taken, as 0 is not greater
        // than the starting index.
        if (it != byName_.end() && (!best || it->second.back() > bestIndex)) {
            bestIndex = it->second.back();
            best = &rows_[bestIndex];
        }
    }
    return best ? best->value : std::string();
}

std::string ElementTable::value(std::string_view name) const {
    std::string v = rawValue(name);
    return v == "." ? std::string() : v;
}

// ---- reading zq.cfg

shell::KeyFile readZqCfg(const std::filesystem::path& dataDir) {
    return shell::KeyFile::load(platform::resolvePath("zq.cfg", dataDir), 80);
}

ElementTable readElements(const shell::KeyFile& zqCfg, std::string_view carrier, std::string_view section,
                          bool blanksSkipped) {
    ElementTable t;
    readSection(zqCfg, section, carrier, false, [&](ConfigRow r) { t.add(std::move(r)); }, blanksSkipped);
    return t;
}

TableList readTables(const shell::KeyFile& zqCfg, std::string_view carrier) {
    TableList t;
    // Foreign headers do not stop this reading: a "[X12837]" line after "[TABLES]" becomes a row
    // of that name, and the lines below it become rows too, until a "[TABLES-<id>]" header of
    // another carrier.
    readSection(zqCfg, "TABLES", carrier, true, [&](ConfigRow r) {
        if (!r.name.empty()) t.push_back(std::move(r));
    });
    return t;
}

ElementTable CTL21302(const std::filesystem::path& dataDir, std::string_view carrier, std::string_view section) {
    return readElements(readZqCfg(dataDir), carrier, section);
}

TableList CTL21302G(const std::filesystem::path& dataDir, std::string_view carrier) {
    return readTables(readZqCfg(dataDir), carrier);
}

ElementConfig readElementConfig(const std::filesystem::path& dataDir, std::string_view carrier,
                                std::string_view section) {
    shell::KeyFile f = readZqCfg(dataDir);
    return {readElements(f, carrier, section), readTables(f, carrier)};
}

// ---- values

int tokenOf(std::string_view value) {
    std::string v = upperAscii(value);
    for (size_t i = 0; i < std::size(kTokenNames); ++i)
        if (std::string_view(v).starts_with(kTokenNames[i])) return static_cast<int>(i);
    return -1;
}

std::string CTL21302E(const Tokens& tokens, std::string_view value) {
    const int i = tokenOf(value);
    return i < 0 ? std::string() : tokens[static_cast<size_t>(i)];
}

std::string CTL21302F(const TableList& tables, std::string_view reference, std::string_view key) {
    const std::string ref = upperAscii(reference);
    const std::string k = key.empty() ? std::string(".") : upperAscii(key);
    for (const ConfigRow& r : tables) {
        // The reference may be shorter than the name: "%RE" matches table REL, "%REL2" does not.
        // Keys work the same way, so "0" takes the first row whose key starts with 0. A hit with
        // an empty translation still ends the search.
        if (!("%" + r.name).starts_with(ref)) continue;
        if (std::string_view(r.sw).starts_with(k)) return trimmed(r.value);
    }
    return {};
}

std::string CTL21302H(const TableList& tables, const ElementTable& elements, std::string_view prefix,
                      const Tokens& tokens, std::string_view element, std::string_view key) {
    std::string v = elements.value(std::string(prefix) + std::string(element));
    // Values are resolved one step deep: a translation that itself reads "$PROVID" is returned as
    // it stands.
    if (v.starts_with('$')) return CTL21302E(tokens, v);
    if (v.starts_with('%')) return CTL21302F(tables, v, key);
    return v;
}

std::vector<std::string> compositeParts(const ElementTable& elements, std::string_view name,
                                        std::vector<std::string> parts) {
    for (const ConfigRow* r : elements.compositeRows(name)) {
        std::string_view rest = std::string_view(r->value).substr(1);
        // With defaults X, Y, Z and the row ":;A", the empty first piece keeps X, the second sets
        // A, and the missing third leaves Z. Pieces beyond the number of defaults are dropped.
        for (size_t n = 0; n < parts.size(); ++n) {
            size_t semi = rest.find(';');
            std::string_view piece = rest.substr(0, semi);
            if (!piece.empty()) parts[n] = std::string(piece);
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
    }
    return parts;
}

std::string CTL21302I(const ElementTable& elements, std::string_view name, char sub,
                      std::vector<std::string> parts) {
    parts = compositeParts(elements, name, std::move(parts));
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(sub);
        out += parts[i];
    }
    return out;
}

}  // namespace zq::x12out
