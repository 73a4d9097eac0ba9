/*
 * Stores a dictionary of words and phrases, grouped by category, with the text of a phrase kept as
 * numbered line rows in a table of its own. Words and phrases hold their category's id padded to 8
 * characters, and a line's key is the phrase id followed by the line number. Entries are made in
 * two steps: an add function appends a row and returns its new id, then the matching write
 * function fills in the text by that id. Removal marks rows deleted, so the searches here step
 * over such rows, while id assignment still counts them. A category must be empty to go, whereas a
 * phrase takes its lines with it.
 */
#include "codes/maint/phrases.hpp"

#include <chrono>
#include <thread>

#include "codes/maint/own_table.hpp"
#include "database/ids.hpp"
#include "database/openers.hpp"
#include "platform/text.hpp"

namespace zq::codes {

using platform::padded;
using platform::rtrimmed;

namespace {

// Seeks the live row whose `field` begins with `key`.
bool seekLive(platform::Table& t, std::string_view field, const std::string& key) {
    // The seek may land on a deleted row that shares the key with a live one, so the walk goes on
    // while the prefix still matches. Only the prefix is tested; callers that need the exact id
    // compare it themselves.
    if (!t.seek(key)) return false;
    while (!t.eof() && t.deleted()) {
        t.skip();
        if (t.eof() || t.str(field).compare(0, key.size(), key) != 0) return false;
    }
    return !t.eof();
}

bool lockFileBriefly(platform::Table& t) {
    return database::retryBriefly([&] { return t.flock(); });
}

// Appends a row whose id (`idField`, found through index `idOrder`) is the
// highest id with `prefix` plus one, under the table's file lock; rows
// marked deleted count so that no id is handed out twice. "" when refused.
std::string appendWithId(platform::Table& t, std::string_view idField, int idOrder, std::string_view prefix) {
    // The lock comes before the highest id is read. Otherwise two users could read the same
    // highest id and both append its successor.
    if (!lockFileBriefly(t)) return {};
    const int order = t.order();
    t.setOrder(idOrder);
    uint64_t last = 0;
    if (t.seek(prefix, false, true)) {
        // Walks backwards to the nearest id with exactly six digits after the prefix, passing over
        // others. With "CA000041" as the highest, last becomes 41 and the new row gets number 42;
        // with no match the numbering starts at 1.
        for (; !t.bof() && !t.eof(); t.skip(-1)) {
            const std::string id = t.trim(idField);
            if (id.compare(0, prefix.size(), prefix) != 0) break;
            const std::string digits = id.substr(prefix.size());
            if (digits.size() == 6 && platform::allDigits(digits)) {
                last = std::stoull(digits);
                break;
            }
        }
    }
    t.setOrder(order);
    const std::string id = database::formatId(prefix, last + 1, 6);
    // A seventh digit would fail the six-digit test above, so numbering stops at 999999.
    if (last + 1 > 999999 || !t.append()) {
        t.unlock();
        return {};
    }
    t.put(idField, id);
    t.commit();
    t.unlock();
    // The new row is locked again because addWord and addPhrase go on to write the category into
    // it.
    t.rlock();
    return id;
}

std::vector<DictEntry> listScope(platform::Session& s, bool (*opener)(platform::WorkAreas&), std::string_view scope,
                                 std::string_view scopeField, std::string_view idField, std::string_view textField) {
    std::vector<DictEntry> out;
    OwnTable o(s, opener);
    if (!o.t) return out;
    platform::Table& t = *o.t;
    const std::string key(scope);
    // An empty scope lists the whole table from the top. Otherwise the opener's index must be in
    // scope order, since the loop stops at the first row of another scope, and the key must be
    // padded to the full field width to compare equal.
    for (bool found = key.empty() ? (t.goTop(), !t.eof()) : t.seek(key); found && !t.eof(); t.skip()) {
        if (!key.empty() && t.str(scopeField) != key) break;
        if (!t.deleted()) out.push_back({t.trim(idField), t.trim(textField)});
    }
    return out;
}

// Finds the row with `id` through the opener's order and writes `text`.
DictChange writeText(platform::Session& s, bool (*opener)(platform::WorkAreas&), std::string_view idField,
                     std::string_view id, std::string_view textField, std::string_view text) {
    OwnTable o(s, opener);
    if (!o.t) return DictChange::Locked;
    platform::Table& t = *o.t;
    if (!seekLive(t, idField, std::string(id))) return DictChange::NotFound;
    if (!t.rlock()) return DictChange::Locked;
    t.put(textField, text);
    t.commit();
    t.unlock();
    return DictChange::Done;
}

DictChange removeRow(platform::Session& s, bool (*opener)(platform::WorkAreas&), std::string_view idField,
                     std::string_view id) {
    OwnTable o(s, opener);
    if (!o.t) return DictChange::Locked;
    platform::Table& t = *o.t;
    if (!seekLive(t, idField, std::string(id))) return DictChange::NotFound;
    if (!t.rlock()) return DictChange::Locked;
    t.del();
    t.commit();
    t.unlock();
    return DictChange::Done;
}

// The record numbers of the live line rows of a phrase.
std::vector<uint32_t> lineRows(platform::Table& t, std::string_view id) {
    std::vector<uint32_t> out;
    // Padding keeps a short id from matching longer ones: "PH00001" would otherwise also take in
    // the lines of "PH000012".
    const std::string key = padded(id, 8);
    for (bool found = t.seek(key); found && !t.eof(); t.skip()) {
        if (t.str("VTX31A").compare(0, key.size(), key) != 0) break;
        if (!t.deleted()) out.push_back(t.recno());
    }
    return out;
}

// Locks every row in `rows` together (the file lock when there are several);
// false, with nothing locked, when another user holds one of them.
bool lockRows(platform::Table& t, const std::vector<uint32_t>& rows) {
    if (rows.empty()) return true;
    if (rows.size() == 1) {
        t.go(rows[0]);
        return t.rlock();
    }
    // One file lock either succeeds or fails as a whole, so no partly locked set has to be undone.
    return lockFileBriefly(t);
}

}  // namespace

// ---- categories

std::vector<DictEntry> categories(platform::Session& s) {
    return listScope(s, database::VTXF2901, {}, {}, "VTX29A", "VTX29B");
}

std::string addCategory(platform::Session& s) {
    OwnTable o(s, database::VTXF2901);
    return o.t ? appendWithId(*o.t, "VTX29A", 1, "CA") : std::string();
}

DictChange writeCategory(platform::Session& s, std::string_view id, std::string_view name) {
    return writeText(s, database::VTXF2901, "VTX29A", id, "VTX29B", name);
}

DictChange removeCategory(platform::Session& s, std::string_view id) {
    // Words and phrases refer to the category by id, so a single live one of either kind keeps the
    // category row.
    if (!words(s, id).empty() || !phrases(s, id).empty()) return DictChange::NotEmpty;
    return removeRow(s, database::VTXF2901, "VTX29A", id);
}

// ---- words

std::vector<DictEntry> words(platform::Session& s, std::string_view category) {
    return listScope(s, database::VTXF3001, padded(category, 8), "VTX30C", "VTX30B", "VTX30A");
}

std::string addWord(platform::Session& s, std::string_view category) {
    OwnTable o(s, database::VTXF3001);
    if (!o.t) return {};
    // Index 2 holds the ids here; the opener leaves the table in category order, which listScope
    // relies on.
    const std::string id = appendWithId(*o.t, "VTX30B", 2, "W0");
    if (id.empty()) return id;
    o.t->put("VTX30C", padded(category, 8));
    o.t->commit();
    o.t->unlock();
    return id;
}

DictChange writeWord(platform::Session& s, std::string_view id, std::string_view text) {
    // Opened through VTXF3002 because the search needs id order, unlike the category listing. Text
    // beyond wordWidth is cut off.
    return writeText(s, database::VTXF3002, "VTX30B", id, "VTX30A", text.substr(0, std::min(text.size(), wordWidth)));
}

DictChange removeWord(platform::Session& s, std::string_view id) {
    return removeRow(s, database::VTXF3002, "VTX30B", id);
}

std::string CTLD35705G(platform::Session& s, std::string_view wordId) {
    OwnTable o(s, database::VTXF3002);
    if (!o.t || wordId.empty() || !seekLive(*o.t, "VTX30B", std::string(wordId))) return {};
    // The search accepts a prefix, so "W00001" could stop at "W0000100"; this comparison turns
    // such a partial id away.
    if (o.t->trim("VTX30B") != rtrimmed(wordId)) return {};
    return o.t->trim("VTX30A");
}

// ---- phrases

std::vector<DictEntry> phrases(platform::Session& s, std::string_view category) {
    return listScope(s, database::VTXF3201, padded(category, 8), "VTX32C", "VTX32B", "VTX32A");
}

std::string addPhrase(platform::Session& s, std::string_view category) {
    OwnTable o(s, database::VTXF3201);
    if (!o.t) return {};
    const std::string id = appendWithId(*o.t, "VTX32B", 2, "PH");
    if (id.empty()) return id;
    o.t->put("VTX32C", padded(category, 8));
    o.t->commit();
    o.t->unlock();
    return id;
}

DictChange writePhraseTitle(platform::Session& s, std::string_view id, std::string_view title) {
    return writeText(s, database::VTXF3202, "VTX32B", id, "VTX32A", title);
}

DictChange removePhrase(platform::Session& s, std::string_view id) {
    OwnTable phrase(s, database::VTXF3202);
    OwnTable lines(s, database::VTXF3101);
    if (!phrase.t || !lines.t) return DictChange::Locked;
    platform::Table& p = *phrase.t;
    platform::Table& l = *lines.t;
    if (!seekLive(p, "VTX32B", std::string(id))) return DictChange::NotFound;
    // The title row is locked first and the lines second, and nothing is marked until both are
    // held. If the lines are refused, the title lock is given back and the phrase stays whole.
    if (!p.rlock()) return DictChange::Locked;
    const std::vector<uint32_t> rows = lineRows(l, id);
    if (!lockRows(l, rows)) {
        p.unlock();
        return DictChange::Locked;
    }
    // Lines go before the title, so an interruption between the two leaves a phrase that can still
    // be found and removed again.
    for (uint32_t r : rows) {
        l.go(r);
        l.del();
    }
    l.commit();
    l.unlock();
    p.del();
    p.commit();
    p.unlock();
    return DictChange::Done;
}

std::string phraseLineKey(std::string_view id, int line) {
    std::string n = std::to_string(line);
    if (n.size() < 4) n.insert(0, 4 - n.size(), ' ');
    return padded(id, 8) + n;
}

std::string phraseText(platform::Session& s, std::string_view id) {
    OwnTable o(s, database::VTXF3101);
    if (!o.t) return {};
    platform::Table& t = *o.t;
    std::string text;
    // The rows arrive in key order, which is line order. Each line gets a CR LF, the last one
    // included.
    for (uint32_t r : lineRows(t, id)) {
        t.go(r);
        if (t.str("VTX31A").substr(8) == "9999") continue;   // the terminal row
        text += t.trim("VTX31B") + "\r\n";
    }
    return text;
}

std::vector<std::string> phraseLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            // CR LF counts as one break, while a lone CR or LF also ends a line. Without this step
            // every CR LF would add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            any = false;
            continue;
        }
        cur += c;
        any = true;
    }
    if (any) lines.push_back(cur);
    // Long lines wrap at their last blank within the width.
    std::vector<std::string> out;
    for (std::string line : lines) {
        line = rtrimmed(line);
        while (line.size() > phraseLineWidth) {
            // The search starts one position past the last column, so a word that exactly fills
            // the width stays whole. With a width of 10, "abcdefghij klm" is cut at index 10 into
            // "abcdefghij" and "klm", and the blank is dropped. Where no usable blank exists the
            // line is cut at the width, so each pass shortens it.
            size_t cut = line.rfind(' ', phraseLineWidth);
            if (cut == std::string::npos || cut == 0) {
                out.push_back(line.substr(0, phraseLineWidth));
                line = line.substr(phraseLineWidth);
            } else {
                out.push_back(rtrimmed(line.substr(0, cut)));
                line = line.substr(cut + 1);
            }
        }
        out.push_back(line);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

DictChange savePhraseText(platform::Session& s, std::string_view id, std::string_view text) {
    const std::vector<std::string> lines = phraseLines(text);
    // Number 9999 belongs to the terminal row, which leaves 1 to 9998 for text. The test runs
    // before the table is opened.
    if (lines.size() > 9998) return DictChange::NotFound;
    OwnTable o(s, database::VTXF3101);
    if (!o.t) return DictChange::Locked;
    platform::Table& t = *o.t;
    const std::vector<uint32_t> rows = lineRows(t, id);
    // Every old line under one lock, or nothing changes.
    if (!lockFileBriefly(t)) return DictChange::Locked;
    for (uint32_t r : rows) {
        t.go(r);
        t.del();
    }
    int n = 0;
    auto add = [&](const std::string& key, const std::string& line) {
        if (!t.append()) return false;
        t.put("VTX31A", key);
        t.put("VTX31B", line);
        return true;
    };
    // The file lock covers the appends too (an append takes its row's lock).
    bool ok = true;
    // Lines are numbered from 1, and the first refused append stops the rest. Empty text writes
    // just the terminal row, which phraseText reads back as "".
    for (const std::string& line : lines) ok = ok && add(phraseLineKey(id, ++n), line);
    ok = ok && add(phraseLineKey(id, 9999), "");
    t.commit();
    t.unlock();
    return ok ? DictChange::Done : DictChange::Locked;
}

std::string CTLD35707G(platform::Session& s, std::string_view phraseId, int line) {
    if (line < 1 || line > 9999) return {};
    OwnTable o(s, database::VTXF3101);
    if (!o.t) return {};
    const std::string key = phraseLineKey(phraseId, line);
    if (!seekLive(*o.t, "VTX31A", key) || o.t->str("VTX31A") != key) return {};
    return o.t->trim("VTX31B");
}

}  // namespace zq::codes
