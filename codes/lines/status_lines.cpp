/*
 * Turns invoice status letters into text and builds the seven lines that describe a person's
 * identity, address and coverages. The person lines come from one table; the coverage lines follow
 * a chain from the person's coverage rows to the coverage and then the carrier. Each call opens
 * the tables in work areas of its own, fills all the lines, closes the areas and returns the
 * single line asked for.
 */
#include "codes/lines/status_lines.hpp"
#include <array>
#include <utility>
#include "codes/tables/codetables.hpp"
#include "database/ids.hpp"
#include "database/openers.hpp"
#include "platform/text.hpp"

namespace zq::codes {

namespace {

using platform::rtrimmed;

using platform::padded;

// A start past the end gives an empty string, where substr alone would throw. Short phone or
// number fields therefore only leave gaps.
std::string sub(const std::string& s, size_t from, size_t n) {
    return from < s.size() ? s.substr(from, n) : std::string();
}

// Whether the pre-authorizations of a person and coverage (order 2) hold
// an active one.
bool activePreauth(platform::Table& a, const std::string& key) {
    if (!a.seek(key)) return false;
    // The walk relies on the rows of one key standing together in this order, and stops at the
    // first row with another key.
    for (; !a.eof() && a.str("QDB43B") + a.str("QDB43C") == key; a.skip())
        if (a.str("QDB43E") == "B") return true;
    return false;
}

}  // namespace

std::string QDB00003(std::string_view letter, std::string_view fallback) {
    static constexpr std::pair<char, const char*> kStatus[] = {
        {'A', "New Invoice"},        {'B', "Suspended"},        {'C', "Released"},
        {'D', "To Primary"},         {'E', "Primary Reconciled"}, {'F', "To Other Insurance"},
        {'G', "Other Reconciled"},   {'H', "To Invoice"},       {'I', "free"},
        {'J', "Collections"},        {'K', "Paid In Full"},     {'L', "Canceled"},
        {'M', "Reordered"}};
    // An empty string and one of blanks only both count as "New". Other input that is not exactly
    // one listed letter gets the fallback.
    if (letter.find_first_not_of(' ') == std::string_view::npos) return "New";
    if (letter.size() == 1)
        for (const auto& [l, text] : kStatus)
            if (l == letter[0]) return text;
    return std::string(fallback);
}

std::string QDB00004(platform::Session& s, std::string_view options, int line,
                     std::string_view personId) {
    namespace db = zq::database;
    std::array<std::string, 7> lines;
    const std::string id(personId);
    platform::WorkAreas areas(s);

    areas.select(1);
    if (db::QDBF0401(areas)) {
        platform::Table& p = areas.current();
        if (!id.empty() && p.seek(id)) {
            lines[0] = rtrimmed(p.str("QDB04D")) + ", " + rtrimmed(p.str("QDB04B")) + " " + p.str("QDB04C") +
                       " (" + db::displayId(rtrimmed(p.str("QDB04A"))) + ")";
            const std::string ssn = p.str("QDB04L");
            lines[1] = padded(p.str("QDB04E"), 54) + sub(ssn, 0, 3) + "-" + sub(ssn, 3, 2) + "-" + sub(ssn, 5, 4);
            const std::string city = rtrimmed(p.str("QDB04G")) + ", " + p.str("QDB04H") + " " + p.str("QDB04I");
            const std::string phone = p.str("QDB04K");
            const bool second = !rtrimmed(p.str("QDB04F")).empty();
            lines[2] = padded(second ? p.str("QDB04F") : city, 54) + "(" + sub(phone, 0, 3) + ") " +
                       sub(phone, 3, 3) + "-" + sub(phone, 6, 4);
            lines[3] = second ? city : std::string();
        }
    }

    int found = 0;
    areas.select(2);
    if (db::QDBF0702(areas)) {
        platform::Table& e = areas.current();
        areas.select(3);
        const bool haveCoverages = db::QDBF0601(areas);
        areas.select(4);
        const bool haveCarriers = db::QDBF1001(areas);
        areas.select(5);
        // The pre-authorizations are opened only when the options start with "B"; otherwise no
        // star can appear.
        const bool havePreauth = options.starts_with("B") && db::QDBF4302(areas);
        if (!id.empty() && e.seek(padded(id, 8))) {
            const std::string person = padded(id, 8);
            // Three rows at most, since only entries 4 to 6 of the array are left for coverages.
            // The padded id keeps the comparison at the full eight characters of the key.
            for (; !e.eof() && found < 3 && e.str("QDB07B").compare(0, 8, person) == 0; e.skip()) {
                const std::string key = e.str("QDB07B");
                std::string text = CTLDT0008(sub(key, 8, 1), "C").text;
                const std::string coverage = e.str("QDB07A");
                if (e.str("QDB07C") == "B") {
                    std::string carrier;
                    if (haveCoverages) {
                        platform::Table& c = *areas.find("qdb060");
                        // A coverage or carrier that is not found leaves the name blank, but the
                        // row still gets its line.
                        if (c.seek(coverage) && haveCarriers) {
                            platform::Table& k = *areas.find("qdb100");
                            if (k.seek(c.str("QDB06C"))) carrier = k.str("QDB10B");
                        }
                    }
                    text = padded(padded(text, 12) + carrier, 62) + CTLDT0009("B", "C").text;
                }
                // Only the first coverage is checked for an active pre-authorization.
                if (found == 0 && havePreauth && activePreauth(*areas.find("qdb430"), padded(id, 8) + coverage))
                    text += " *";
                lines[4 + found++] = text;
            }
        }
    }
    if (found == 0) {
        areas.select(6);
        bool guarantor = false;
        if (db::QDBF0502(areas)) guarantor = !id.empty() && areas.current().seek(id);
        lines[4] = guarantor ? "Self pay" : "Guarantor not on file.";
    }
    areas.closeAll();
    return line >= 1 && line <= 7 ? lines[static_cast<size_t>(line - 1)] : std::string();
}

}  // namespace zq::codes
