/*
 * Looks up one row by its id and builds the display name from its fields. The lookups work through
 * the caller's Tables and open none of their own.
 */
#include "claims/names.hpp"

#include "claims/tables.hpp"

namespace zq::claims {

namespace {

// The blank goes in only between two words that exist, so a missing part leaves no double blank:
// "ANN", "" and "LEE" give "ANN LEE".
void addWord(std::string& out, const std::string& word) {
    if (word.empty()) return;
    if (!out.empty()) out += ' ';
    out += word;
}

}  // namespace

std::string CTL00601(Tables& db, std::string_view provider) {
    platform::Table& t = db.get("qdb010");
    if (!given(provider) || !findExact(t, "QDB01A", provider)) return {};
    std::string out;
    addWord(out, t.trim("QDB01S"));
    const std::string mi = t.trim("QDB01T");
    // The period is added only to an initial that exists; otherwise a lone "." would appear.
    if (!mi.empty()) addWord(out, mi + ".");
    addWord(out, t.trim("QDB01B"));
    addWord(out, t.trim("QDB01R"));
    return out;
}

std::string personName(Tables& db, std::string_view person) {
    platform::Table& t = db.get("qdb040");
    if (!given(person) || !findExact(t, "QDB04A", person)) return {};
    std::string out = t.trim("QDB04D") + ", " + t.trim("QDB04B");
    const std::string mi = t.trim("QDB04C");
    if (!mi.empty()) out += " " + mi + ".";
    return out;
}

std::string carrierName(Tables& db, std::string_view carrier) {
    platform::Table& t = db.get("qdb100");
    if (!given(carrier) || !findExact(t, "QDB10A", carrier)) return {};
    return t.trim("QDB10B");
}

std::string institutionName(Tables& db, std::string_view institution) {
    platform::Table& t = db.get("qdb260");
    if (!given(institution) || !findExact(t, "QDB26A", institution)) return {};
    return t.trim("QDB26B");
}

}  // namespace zq::claims
