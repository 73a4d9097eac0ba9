/*
 * Works out the format code in stages, each of which may overwrite what the one before it left:
 * the carrier's letters, the contract's letters, then the X12 rows. The letter rules are table
 * lookups that replace either the first letter or the whole code. No table is written; the lookups
 * only move the record pointers of the tables passed in.
 */
#include "claims/format.hpp"

#include <array>

#include "claims/tables.hpp"
#include "platform/session.hpp"

namespace zq::claims {

namespace {

// A rule row: the letter read, and either the new first letter or a whole
// code that replaces the caller's.
struct RuleRow {
    char letter;
    char first;              // new first letter; 0 when `whole` applies
    const char* whole;       // whole code, or nullptr
};

// Paper-form letters.
constexpr std::array<RuleRow, 8> kPaper = {{
    {'A', 0, "?BE"}, {'B', 0, "?BE"}, {'C', 'B', nullptr}, {'D', 'A', nullptr},
    {'E', 'E', nullptr}, {'F', 'F', nullptr}, {'G', 'D', nullptr}, {'H', 'L', nullptr},
}};
// Electronic letters; any other letter gives "?BC".
constexpr std::array<RuleRow, 7> kElectronic = {{
    {'B', 'C', nullptr}, {'C', 'G', nullptr}, {'D', 'H', nullptr}, {'E', 'I', nullptr},
    {'F', 'J', nullptr}, {'G', 'K', nullptr}, {'H', 'L', nullptr},
}};

// nullptr for a letter without a row; paperRule then keeps the code, while electronicRule gives
// "?BC".
template <size_t N>
const RuleRow* rowOf(const std::array<RuleRow, N>& rows, char letter) {
    for (const RuleRow& r : rows)
        if (r.letter == letter) return &r;
    return nullptr;
}

// Replacing the first letter keeps the other two: "?AA" with paper letter "C" becomes "BAA", while
// "A" gives "?BE" whatever came in. `code` must not be empty, which the callers ensure by padding
// it to 3.
std::string apply(std::string code, const RuleRow& r) {
    if (r.whole) return r.whole;
    code[0] = r.first;
    return code;
}

// Reads the current record, so the row must have been found first. An empty value counts as a
// blank.
char first(const platform::Table& t, std::string_view field) {
    const std::string v = t.str(field);
    return v.empty() ? ' ' : v[0];
}

// The floor itself does not count: with 'C', the letters "D" to "Z" pass. Blanks and lower-case
// letters fail.
bool letterAbove(char letter, char floor) { return letter > floor && letter <= 'Z'; }

}  // namespace

std::string paperRule(std::string code, char letter) {
    code = padded(code, 3);
    const RuleRow* r = rowOf(kPaper, letter);
    return r ? apply(code, *r) : code;
}

std::string electronicRule(std::string code, char letter) {
    code = padded(code, 3);
    const RuleRow* r = rowOf(kElectronic, letter);
    return r ? apply(code, *r) : std::string("?BC");
}

std::string CTL18205(FormatTables t, std::string_view start, std::string_view carrier,
                     std::string_view institution, std::string_view owner, std::string_view clearing) {
    std::string code = padded(start, 3);
    if (!findExact(t.carriers, "QDB10A", carrier)) return code;
    const bool viaClearing = given(clearing);
    char submission = first(t.carriers, "QDB10J");
    char electronic = first(t.carriers, "QDB10L");
    const char paper = first(t.carriers, "QDB10K");
    // A carrier linked to this clearing service is treated as electronic whatever its own letters
    // say: "D" turns "?AA" into "HAA". This must precede the test for "A", which would otherwise
    // end the work here.
    if (viaClearing && trimmed(t.carriers.str("QDB10Q")) == trimmed(clearing)) {
        submission = 'C';
        electronic = 'D';
    }
    // Submission "A" ends the decision; neither the contract nor the X12 rows can change the code
    // after it.
    if (submission == 'A') return code;
    if (submission == 'B') code = paperRule(code, paper);
    else if (submission == 'C' || submission == 'D') code = electronicRule(code, electronic);

    // The contract decides.
    const std::string contractOwner = viaClearing            ? trimmed(clearing)
                                      : given(institution)   ? trimmed(institution)
                                                             : trimmed(owner);
    const std::string contractCarrier = viaClearing ? "I0000000" : trimmed(carrier);
    const std::string base = padded(contractOwner, 8) + padded(contractCarrier, 8);
    // These rules start from the carrier's result, not from `start`: "?BC" with mode "D" and
    // letter "E" becomes "IBC". Mode "A" or a missing contract leaves the code alone.
    if (findExact(t.contracts, "QDB02A", base)) {
        const char mode = first(t.contracts, "QDB02D");
        // Only the middle letter survives: "HAA" becomes "?AJ".
        if (mode == 'B') code = std::string("?") + code[1] + "J";
        else if (mode == 'C') code = paperRule(code, first(t.contracts, "QDB02G"));
        else if (letterAbove(mode, 'C')) code = electronicRule(code, first(t.contracts, "QDB02I"));
    }
    auto typeAbove = [&](const std::string& key, char floor) {
        return findExact(t.x12, "QDB66A", key) && letterAbove(first(t.x12, "QDB66B"), floor);
    };
    // The X12 rows are looked up even when no contract row was found, and can give a "?" code an
    // output letter: "?AJ" becomes "JAJ".
    if (typeAbove(base + "AB", 'E')) code[0] = 'J';
    // Through a clearing service the letter must be "J" or later, otherwise "F" or later.
    bool k = typeAbove(base + "AE", viaClearing ? 'I' : 'E');
    // Without a clearing service the provider's own 278 row counts as well
    // when an institution owns the work.
    if (!k && !viaClearing && given(owner) && trimmed(owner) != contractOwner)
        k = typeAbove(padded(trimmed(owner), 8) + padded(contractCarrier, 8) + "AE", 'E');
    // Set after "J", so the 278 row wins when both apply.
    if (k) code[0] = 'K';
    return code;
}

// `db` must outlive the inner call, since FormatTables holds only references to its tables.
std::string CTL18205(platform::Session& s, std::string_view start, std::string_view carrier,
                     std::string_view institution, std::string_view owner, std::string_view clearing) {
    Tables db(s, false);
    return CTL18205(FormatTables{db.get("qdb100"), db.get("qdb020"), db.get("qdb660")}, start, carrier,
                    institution, owner, clearing);
}

}  // namespace zq::claims
