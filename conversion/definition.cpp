/*
 * Picks the parts of a conversion definition out of its key lines and translates coded values.
 * optionString and lastValue both walk the lines that configLines selects, while readValueTable
 * filters those of sectionLines into rows for the lookup functions to search. The line selectors
 * return pointers, not copies, so the definition must outlive their results. The remaining
 * functions stand alone: they map numeric codes to letters, build diagnostic lines, complete file
 * names and read numbers.
 */
#include "conversion/definition.hpp"

#include <cerrno>
#include <cstdio>

#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::conversion {

namespace {

bool beginsWithAny(const KeyLine& l, std::initializer_list<std::string_view> keys) {
    for (std::string_view k : keys)
        if (l.startsWith(k)) return true;
    return false;
}

using platform::rtrimmed;

}  // namespace

Definition Definition::load(platform::Session& s, std::string_view name, size_t width) {
    Definition d;
    d.file_ = shell::KeyFile::load(s, name, width);
    return d;
}

Definition Definition::fromText(std::string_view bytes, size_t width) {
    Definition d;
    d.file_ = shell::KeyFile::fromText(bytes, width);
    return d;
}

// Neither the [CONFIG] header nor the ender is returned. A later [CONFIG] switches the selection
// on again, so the lines of several such sections come back as one list, in file order.
std::vector<const KeyLine*> Definition::configLines(std::initializer_list<std::string_view> enders) const {
    std::vector<const KeyLine*> out;
    bool active = false;
    for (const KeyLine& l : file_.lines()) {
        if (l.startsWith("[CONFIG]")) {
            active = true;
            continue;
        }
        if (active && beginsWithAny(l, enders)) {
            active = false;
            continue;
        }
        if (active) out.push_back(&l);
    }
    return out;
}

// Runs from the first matching header to the end of the file, not to the next header. Callers must
// filter out lines of later sections themselves, as readValueTable does by kind.
std::vector<const KeyLine*> Definition::sectionLines(std::string_view header) const {
    std::vector<const KeyLine*> out;
    bool active = false;
    for (const KeyLine& l : file_.lines()) {
        if (!active) {
            active = l.startsWith(header);
            continue;
        }
        out.push_back(&l);
    }
    return out;
}

std::string Definition::optionString(std::span<const FlagRule> rules,
                                     std::initializer_list<std::string_view> enders) const {
    std::string options(kBlankOptions);
    for (const KeyLine* l : configLines(enders)) shell::applyFlags(*l, rules, options);
    return options;
}

// The last matching line wins, even when its value is empty. found tells a missing key from one
// that is present without a value.
std::string Definition::lastValue(std::string_view key, std::initializer_list<std::string_view> enders,
                                  bool keepCase, bool* found) const {
    std::string value;
    bool any = false;
    for (const KeyLine* l : configLines(enders)) {
        if (!l->startsWith(key)) continue;
        any = true;
        value = rtrimmed(keepCase ? l->afterText(key) : l->after(key));
    }
    if (found) *found = any;
    return value;
}

// ---------------------------------------------------------------- tables

ValueTable readValueTable(const Definition& d, std::span<const std::string_view> kinds) {
    ValueTable rows;
    for (const KeyLine* l : d.sectionLines("[TABLES]")) {
        if (rows.size() >= kMaxTableRows) break;
        const std::string line = rtrimmed(l->upper);
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string_view kind(line.data(), eq);
        bool known = false;
        for (std::string_view k : kinds) known = known || k == kind;
        if (!known) continue;
        TableRow r;
        r.kind.assign(kind);
        std::string rest = line.substr(eq + 1);
        // A line "SEX=M,1,2" gives kind "SEX", source "M" and code "12", since further commas are
        // dropped from the code. Without a comma the whole rest is the source and the code stays
        // empty.
        size_t comma = rest.find(',');
        r.source = rest.substr(0, comma);
        if (comma != std::string::npos)
            for (char c : rest.substr(comma + 1))
                if (c != ',') r.code += c;
        rows.push_back(std::move(r));
    }
    return rows;
}

size_t tableCount(const ValueTable& rows) {
    size_t n = 0;
    while (n < rows.size() && !rows[n].kind.empty()) ++n;
    return n;
}

namespace {

// Both tests are prefix matches and the first hit wins, so row order matters: "M" finds a source
// "MALE" if that row comes first. An empty asked text matches the first row of the kind. No match
// gives an empty code.
std::string lookup(std::string_view kind, std::string_view asked, const ValueTable& rows) {
    for (const TableRow& r : rows) {
        if (r.kind.empty()) break;
        if (std::string_view(r.kind).starts_with(kind) && std::string_view(r.source).starts_with(asked))
            return r.code;
    }
    return {};
}

}  // namespace

std::string lookupUpper(std::string_view kind, std::string_view value, const ValueTable& rows) {
    return lookup(kind, upperAscii(trimmed(value)), rows);
}

// Leaves the case of the value alone, unlike lookupUpper, so letters match only in the case the
// row has.
std::string lookupStored(std::string_view kind, std::string_view value, const ValueTable& rows) {
    return lookup(kind, trimmed(value), rows);
}

// ---------------------------------------------------------------- letters

namespace {

// "base+1".."base+count" give the letters from `first`.
char codeInRange(std::string_view code, int base, int count, char first, char otherwise) {
    // The code must be as long as the base: "1003" passes for 1000, "01003" does not. This also
    // keeps the number short enough for stoi.
    if (code.size() != std::to_string(base).size()) return otherwise;
    for (char c : code)
        if (c < '0' || c > '9') return otherwise;
    int n = std::stoi(std::string(code)) - base;
    if (n < 1 || n > count) return otherwise;
    // With base 1000 and first 'B', "1003" gives n = 3 and so 'D'; "1025" gives 'Z', the reason a
    // count of 25 is the most that fits.
    return static_cast<char>(first + n - 1);
}

}  // namespace

char relationLetter(std::string_view code) {
    if (code == "11") return 'B';
    if (code == "12") return 'C';
    if (code == "13") return 'D';
    if (code == "14") return 'E';
    return 'A';
}

char sexLetter(std::string_view code, char keep) {
    if (code == "1") return 'B';
    if (code == "2") return 'C';
    return keep;
}

char posLetter(std::string_view code) {
    if (code == "0000") return 'A';
    return codeInRange(code, 1000, 25, 'B', 'A');
}

char tosLetter(std::string_view code) {
    if (code == "000") return 'A';
    return codeInRange(code, 100, 25, 'B', 'A');
}

char carrierTypeLetter(std::string_view code, char keep) {
    // The base itself gives n = 0 in codeInRange, which would return keep, so "100" needs its own
    // test.
    if (code == "100") return 'A';
    return codeInRange(code, 100, 19, 'B', keep);
}

// ---------------------------------------------------------------- diagnostics

std::vector<std::string> fileErrorLines(int step, int err, std::string_view path) {
    static const char* kWhat[] = {"", "FC-Open", "FC-Fmax", "FC-Fmin", "FC-Fseek Loop", "FC-Fread"};
    int n = err;
    // Missing files are reported as 2 and refused access as 5, whatever the platform's own numbers
    // are; other errors keep their number, cut to two digits below.
    if (err == ENOENT) n = 2;
    else if (err == EACCES || err == EPERM || err == EISDIR) n = 5;
    char num[8];
    std::snprintf(num, sizeof num, "%02d", n % 100);
    std::string what = (step >= 1 && step <= 5) ? kWhat[step] : "FC-Fread";
    return {"Cfile <ERROR> " + what + " #" + num, "File : " + std::string(path),
            std::to_string(step) + " Control : "};
}

std::vector<std::string> controlCharLines(unsigned char code, size_t position, std::string_view path) {
    char num[8];
    std::snprintf(num, sizeof num, "%2u", static_cast<unsigned>(code));
    return {std::string("Cfile <ERROR> FC-Fread Control Character #") + num,
            "Position : " + std::to_string(position), "File : " + std::string(path), "6 Control : "};
}

// ---------------------------------------------------------------- text

std::string definitionFileName(std::string_view entry, std::string_view fallback, std::string_view extension) {
    std::string name = trimmed(entry);
    if (name.empty()) return std::string(fallback);
    // Only a dot fourth from the end counts as an extension: "ABC.DEF" stays as it is, while
    // "ABC.C" still gets the extension added.
    if (name.size() < 4 || name[name.size() - 4] != '.') name += extension;
    return name;
}

// Skips spaces, takes one sign and stops at the first non-digit: " -12A" gives -12, and a text
// without digits gives 0.
long long leadingNumber(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    long long n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        // Tested before the multiplication so that n cannot overflow; digits after this point are
        // ignored.
        if (n > 100000000000LL) break;
        n = n * 10 + (s[i] - '0');
    }
    return neg ? -n : n;
}

}  // namespace zq::conversion
