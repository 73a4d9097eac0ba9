// The frame conversion: definition, normalisation of the cut values, walk
// over the frames of the print image, and the run.
#include "conversion/fcu.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>

#include "conversion/ui/progress_dialog.hpp"
#include "platform/dbf.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"
#include "platform/values.hpp"

namespace zq::conversion {

namespace fs = std::filesystem;

namespace {

// Each rule ties a [CONFIG] line to one position and letter of the option string. A position that
// no line sets keeps its "A", so an absent DOS= acts as letter A, for which no rule exists.
// ADDX12ERRORON1500PAPER has to stand before ADDX12: the first matching rule of a line wins, and
// the shorter text is the beginning of the longer one.
constexpr FlagRule kFlags[] = {
    {"MODE=ADD", 1, 'A'},            {"MODE=ALTID", 1, 'B'},         {"MODE=ID", 1, 'C'},
    {"MODE=NAME", 1, 'D'},           {"MODE=SSN", 1, 'E'},
    {"REFSOURCE=ADD", 2, 'A'},       {"REFSOURCE=NAME", 2, 'B'},     {"REFSOURCE=ALTID", 2, 'C'},
    {"REFSOURCE=NPI", 2, 'D'},
    {"PROVIDERMODE=ADD", 3, 'A'},    {"PROVIDERMODE=NAME", 3, 'B'},  {"PROVIDERMODE=ALTID", 3, 'C'},
    {"PROVIDERMODE=NPI", 3, 'D'},
    {"CARRIERMODE=ERROR", 4, 'A'},   {"CARRIERMODE=ADD1500PAPER", 4, 'B'},
    {"CARRIERMODE=ADD1500IMAGE", 4, 'C'}, {"CARRIERMODE=ADDNSF", 4, 'D'},
    {"CARRIERMODE=ADDX12ERRORON1500PAPER", 4, 'F'}, {"CARRIERMODE=ADDX12", 4, 'E'},
    {"INSID=SSN", 5, 'B'},           {"INSID=ALTID", 5, 'C'},
    {"DOB=MM-DD-YY", 6, 'A'},        {"DOB=MM-DD-CCYY", 6, 'A'},     {"DOB=MMDDYY", 6, 'B'},
    {"DOB=MMDDCCYY", 6, 'C'},
    {"DOS=MMDDYY", 7, 'B'},          {"DOS=MMDDCCYY", 7, 'C'},       {"DOS=DDMMYY", 7, 'D'},
    {"DOS=DDMMCCYY", 7, 'E'},        {"DOS=MM-DD-YY", 7, 'F'},       {"DOS=MM-DD-CCYY", 7, 'G'},
    {"PHONE=MASKA", 8, 'A'},         {"PHONE=MASKB", 8, 'B'},        {"PHONE=MASKC", 8, 'C'},
    {"PHONE=MASKD", 8, 'D'},
    {"SETEPOCH=OFF", 9, 'A'},        {"SETEPOCH=1800", 9, 'B'},      {"SETEPOCH=1900", 9, 'C'},
    {"SETEPOCH=2000", 9, 'D'},       {"SETEPOCH=2001", 9, 'E'},
    {"DIAGNOSISDECIMAL=SPACE", 10, 'B'}, {"DIAGNOSISDECIMAL=AFTER1", 10, 'C'},
    {"DIAGNOSISDECIMAL=AFTER2", 10, 'D'}, {"DIAGNOSISDECIMAL=AFTER3", 10, 'E'},
    {"DIAGNOSISDECIMAL=AFTER4", 10, 'F'}, {"DIAGNOSISDECIMAL=PACK", 10, 'G'},
    {"DXLINK=FILL", 11, 'B'},
    {"CITYSTATEZIP=COMMA", 12, 'A'}, {"CITYSTATEZIP=SPACE", 12, 'B'},
    {"PROAMT=DEFAULT", 14, 'A'},     {"PROAMT=TWOCENTS", 14, 'B'},
};

// These enders go to both optionString and configLines, so the flag letters and the keyed values
// of CTL37902D come from the same stretch of lines. Changing them in one place alone would let the
// two readings drift apart.
#define ZQ_FCU_END {"[FIELDS]", "[TABLES]", "COMMAND=0"}

// Empty pieces are kept so that items hold their place: "A,,B" gives three items with a blank in
// the middle. Empty text gives one empty item, so the result has at least one element.
std::vector<std::string> splitCommas(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == ',') {
            out.push_back(trimmed(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(trimmed(cur));
    return out;
}

// Empty text counts as not numeric, which keeps a blank year, month or pivot out of the century
// arithmetic in fcuBirthDate.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Characters a..b (1-based, inclusive) of a text, shorter at its end.
std::string chars(std::string_view s, size_t a, size_t b) {
    // The first test keeps substr from being asked for a start past the end, which would throw.
    // `a` must be at least 1. A range that overruns the text is shortened: characters 3 to 6 of
    // "0312" are "12".
    if (a > s.size() || b < a) return {};
    return std::string(s.substr(a - 1, std::min(b, s.size()) - a + 1));
}

std::string dateText(const std::string& mm, const std::string& dd, const std::string& yy) {
    // A date counts as absent when all three parts are blank. With one part present the slashes
    // are written all the same, so "03" alone becomes "03//".
    if (trimmed(mm).empty() && trimmed(dd).empty() && trimmed(yy).empty()) return {};
    return mm + "/" + dd + "/" + yy;
}

// The letter of a box field's matched position.
char boxLetter(std::string_view name, int position) {
    // `position` counts from 1 and must not exceed boxPositions(name), since it indexes these
    // arrays directly. PATSEX position 2 gives C; the fifth and seventh CARRIERTYPE positions
    // leave the alphabetical order and give A and T.
    static constexpr char kLetters[] = {'B', 'C', 'D', 'E'};
    if (name == "CARRIERTYPE") {
        static constexpr char kCarrier[] = {'B', 'C', 'D', 'E', 'A', 'F', 'T'};
        return kCarrier[position - 1];
    }
    return kLetters[position - 1];
}

// The counts must stay within the letter arrays of boxLetter: four entries in general, seven for
// CARRIERTYPE. A name not listed gives 0, so fcuFrameValues tries no position for it and its
// letter stays A.
int boxPositions(std::string_view name) {
    if (name == "PATSEX" || name == "INSSEX") return 2;
    if (name == "PATSTAT" || name == "INSSTAT" || name == "CONDREL") return 3;
    if (name == "PATREL" || name == "SPATREL") return 4;
    if (name == "CARRIERTYPE") return 7;
    return 0;
}

}  // namespace

// The first item of a field is its frame row, counted from 1. No items or no number gives 0, which
// fcuFrameValues takes as "not on the frame".
int FcuField::row() const { return items.empty() ? 0 : static_cast<int>(leadingNumber(items[0])); }

// For most keys a later line replaces an earlier one. BREAK=, VPOSOFF= and VFTF= keep their first
// line, and DEBUG= stops being read once it has been ON. An institution id that is empty or "?"
// counts as none and selects the "00" place-of-service prefix in place of "01".
FcuConfig CTL37902D(const Definition& d, std::string_view institutionId) {
    FcuConfig c;
    c.found = d.found();
    c.options = d.optionString(kFlags, ZQ_FCU_END);
    c.institution = institutionId != "?" && !institutionId.empty();
    const std::string prefix = c.institution ? "01" : "00";
    bool breakSeen = false, vposSeen = false, vftfSeen = false, debugSeen = false;
    for (const KeyLine* l : d.configLines(ZQ_FCU_END)) {
        auto value = [&](std::string_view key) { return trimmed(l->after(key)); };
        auto number = [&](std::string_view key) { return leadingNumber(value(key)); };
        // The minus sign is taken off before the digits are read and put back on the result, so
        // "-3" gives -3. Text without a number gives 0.
        auto signedNumber = [&](std::string_view key) {
            std::string v = value(key);
            return !v.empty() && v[0] == '-' ? -leadingNumber(v.substr(1)) : leadingNumber(v);
        };
        if (l->startsWith("CARRIER=")) {
            const std::string v = value("CARRIER=");
            // MULTIPLE is tested before the cut to 8 characters and leaves "?" in the carrier.
            // fcuPostingRules relies on the separate flag to turn that back into "MULTIPLE".
            c.carrierMultiple = v.starts_with("MULTIPLE");
            c.carrier = c.carrierMultiple ? "?" : v.substr(0, 8);
        } else if (l->startsWith("CLEARINGSERVICE=")) {
            const std::string v = value("CLEARINGSERVICE=");
            c.clearingMultiple = v.starts_with("MULTIPLE");
            c.clearingService = c.clearingMultiple ? "?" : v.substr(0, 8);
        } else if (l->startsWith("FILE=")) {
            // A line of length 8 or less is passed over, so it does not clear a file name read
            // earlier.
            if (l->length > 8) c.file = trimmed(l->afterText("FILE="));
        } else if (l->startsWith("SELECTFILE=")) {
            c.selectFile = trimmed(l->afterText("SELECTFILE="));
        } else if (l->startsWith("FRAMELEN=")) {
            c.frameLen = static_cast<int>(number("FRAMELEN="));
        } else if (l->startsWith("FRAMEOFFSET=")) {
            c.frameOffset = signedNumber("FRAMEOFFSET=");
        } else if (l->startsWith("FRAMEWIDTH=")) {
            // The width is held between 1 and 254; a value without a number reads as 0 and becomes
            // 1.
            c.frameWidth = static_cast<int>(std::clamp<long long>(number("FRAMEWIDTH="), 1, 254));
        } else if (l->startsWith("FRAMETRAILER=")) {
            c.frameTrailer = number("FRAMETRAILER=");
        } else if (l->startsWith("DEFAULTPOS=")) {
            // The code is turned into its final three-character form here: "21" gives "00B", or
            // "01B" for an institution. An unknown code ends in A, which fcuClaim treats as no
            // default.
            c.defaultPos = prefix + std::string(1, fcuPosLetter(value("DEFAULTPOS=").substr(0, 2)));
        } else if (l->startsWith("DEFAULTTOS=")) {
            c.defaultTos = value("DEFAULTTOS=").substr(0, 1);
        } else if (l->startsWith("DEFAULTRELATEDTO=")) {
            const std::string v = value("DEFAULTRELATEDTO=");
            // A value other than these two clears the setting, even one made by an earlier line.
            c.defaultRelatedTo = v.starts_with("ILLNESS") ? "B" : v.starts_with("PREGNANCY") ? "D" : "";
        } else if (l->startsWith("PIVOTDATE=")) {
            c.pivot = value("PIVOTDATE=");
        } else if (l->startsWith("DEBUG=") && !debugSeen) {
            c.debug = l->is("DEBUG=ON");
            // The latch follows the value and not the mere presence of the key: DEBUG=OFF leaves
            // the way open for a later DEBUG=ON, while an ON cannot be undone.
            debugSeen = c.debug;
        } else if (l->startsWith("BREAK=") && !breakSeen) {
            c.breakAt = number("BREAK=");
            breakSeen = true;
        } else if (l->startsWith("VPOSOFF=") && !vposSeen) {
            c.vposOff = signedNumber("VPOSOFF=");
            vposSeen = true;
        } else if (l->startsWith("VFTF=") && !vftfSeen) {
            vftfSeen = c.vftf = true;
            std::vector<std::string> items = splitCommas(value("VFTF="));
            // Padding to four items lets the marker and the try count be read by index from a
            // short line; a missing count becomes 0.
            items.resize(4);
            c.vftfMarker = items[0];
            c.vftfTries = static_cast<int>(leadingNumber(items[2]));
        }
    }
    return c;
}

// Adds the field and table definitions to what CTL37902D takes from [CONFIG]. Both lists keep file
// order, and that order matters later: the first definition of a field name and the first matching
// table row win.
FcuConfig readFcuConfig(const Definition& d, std::string_view institutionId) {
    FcuConfig c = CTL37902D(d, institutionId);
    for (const KeyLine* l : d.sectionLines("[FIELDS]")) {
        // sectionLines runs to the end of the file, so without this stop the table lines would be
        // taken for fields, as they also have the form NAME=items.
        if (l->startsWith("[TABLES]")) break;
        if (l->length <= 8 || c.fields.size() >= kMaxFcuFields) continue;
        const size_t eq = l->upper.find('=');
        if (eq == std::string::npos) continue;
        FcuField f;
        f.name = trimmed(std::string_view(l->upper).substr(0, eq));
        // The items come from the upper-cased line, so the marks of a box field are upper-case
        // too. A text field reads row, column, width. A box field reads its row, then column and
        // marks for position 1 at items 1 and 2, for position 2 at items 4 and 5, and so on in
        // steps of three.
        f.items = splitCommas(trimmed(std::string_view(l->upper).substr(eq + 1)));
        // Twenty-one items are just enough for seven box positions: the seventh has its column at
        // index 19 and its marks at index 20.
        if (f.items.size() > 21) f.items.resize(21);
        c.fields.push_back(std::move(f));
    }
    for (const KeyLine* l : d.sectionLines("[TABLES]")) {
        // The limit counts CARRIERTYPE= and CARRIERID= rows together; rows after it are dropped.
        if (c.table.size() >= kMaxFcuTableRows) break;
        FcuTableRow r;
        if (l->startsWith("CARRIERTYPE=")) {
            std::vector<std::string> it = splitCommas(l->afterText("CARRIERTYPE="));
            // The order is text, row, column, spare, value. Short lines are padded with blanks and
            // extra items cut; a row left without text, row or column is skipped when
            // fcuFrameValues searches the table.
            it.resize(5);
            r.carrierType = true;
            r.text = it[0];
            r.row = static_cast<int>(leadingNumber(it[1]));
            r.column = static_cast<int>(leadingNumber(it[2]));
            r.spare = it[3];
            r.value = it[4];
        } else if (l->startsWith("CARRIERID=")) {
            std::vector<std::string> it = splitCommas(l->afterText("CARRIERID="));
            it.resize(2);
            r.text = it[0];
            r.value = it[1];
        } else {
            continue;
        }
        c.table.push_back(std::move(r));
    }
    return c;
}

// Turns option letters into the posting modes. In the first three switches an unexpected letter
// falls to Add, the same result as the letter A of a position no line has set.
PostingRules fcuPostingRules(const FcuConfig& c) {
    PostingRules r;
    r.member = Member::Frame;
    switch (c.option(1)) {
        case 'B': r.personMatch = PersonMatch::AltId; break;
        case 'C': r.personMatch = PersonMatch::Id; break;
        case 'D': r.personMatch = PersonMatch::Name; break;
        case 'E': r.personMatch = PersonMatch::Ssn; break;
        default: r.personMatch = PersonMatch::Add; break;
    }
    switch (c.option(2)) {
        case 'B': r.refSource = RefSourceMode::Name; break;
        case 'C': r.refSource = RefSourceMode::AltId; break;
        case 'D': r.refSource = RefSourceMode::Npi; break;
        default: r.refSource = RefSourceMode::Add; break;
    }
    switch (c.option(3)) {
        case 'B': r.providerMode = ProviderMode::Name; break;
        case 'C': r.providerMode = ProviderMode::AltId; break;
        case 'D': r.providerMode = ProviderMode::Npi; break;
        default: r.providerMode = ProviderMode::Add; break;
    }
    // Letter F is settled here, before the remaining letters go to the shared carrierModeLetter.
    r.carrierMode = c.option(4) == 'F' ? CarrierMode::AddX12ErrorOn1500Paper : carrierModeLetter(c.option(4));
    r.insIdMatch = c.option(5);
    r.dxLinkFill = c.option(11) == 'B';
    // The carrier needs three outcomes: the word MULTIPLE, "?" when none is configured, or the id
    // itself. The clearing service has no such word, because its MULTIPLE case is already stored
    // as "?".
    r.carrier = c.carrierMultiple ? "MULTIPLE" : (c.carrier.empty() ? "?" : c.carrier);
    r.clearingService = c.clearingService.empty() ? "?" : c.clearingService;
    r.relatedTo = c.defaultRelatedTo;
    return r;
}

// ---------------------------------------------------------------- values

std::string fcuPhone(char mask, std::string_view t) {
    // The masks pick digits by fixed place and do not look at what they skip. B turns
    // "555-123-4567" into "5551234567", C does the same for "(555) 123-4567", and D for "555
    // 1234567". Other letters return the text unchanged, and text shorter than its mask yields
    // fewer digits.
    switch (mask) {
        case 'B': return chars(t, 1, 3) + chars(t, 5, 7) + chars(t, 9, 12);
        case 'C': return chars(t, 2, 4) + chars(t, 7, 9) + chars(t, 11, 14);
        case 'D': return chars(t, 1, 3) + chars(t, 5, 11);
        default: return std::string(t);
    }
}

std::string fcuAmount(char letter, std::string_view text) {
    std::string t = trimmed(text);
    if (t.empty()) return {};
    std::string n;
    if (letter == 'B') {
        t.erase(std::remove(t.begin(), t.end(), ','), t.end());
        // The last two digits are cents: "12345" becomes "123.45". Short text is filled with
        // zeros, so "5" becomes "0.05" and "50" becomes "0.50".
        n = t.size() <= 2 ? "0." + std::string(2 - t.size(), '0') + t : t.substr(0, t.size() - 2) + "." + t.substr(t.size() - 2);
    } else {
        // A blank inside the amount stands for the decimal point and commas are dropped: "1,234
        // 50" becomes "1234.50".
        for (char ch : t)
            if (ch == ' ') n += '.';
            else if (ch != ',') n += ch;
    }
    platform::Decimal d;
    // Text that does not parse is handed on rather than blanked, so the printed value stays
    // visible in the claim; with letter B it has already lost its commas.
    return platform::Decimal::parse(n, d) ? d.str() : t;
}

std::string fcuDiagnosis(char letter, std::string_view text) {
    std::string t(text);
    switch (letter) {
        case 'B': std::replace(t.begin(), t.end(), ' ', '.'); return t;
        case 'C':
        case 'D':
        case 'E':
        case 'F': {
            // C to F put the point after 1 to 4 characters. With E, "25000" becomes "250.00",
            // while "401" is not longer than three characters and gets no trailing point.
            const size_t after = static_cast<size_t>(letter - 'B');
            t = trimmed(t);
            if (t.size() > after) t.insert(after, ".");
            return t;
        }
        case 'G': t.erase(std::remove(t.begin(), t.end(), ' '), t.end()); return trimmed(t);
        default: return t;
    }
}

// Letters B to G cut the parts by fixed place and rebuild them as month/day/year. D and E read the
// day first, so "150324" with D gives "03/15/24". F and G step over the separators at places 3 and
// 6. A two-digit year stays as it is, unlike in fcuBirthDate.
std::string fcuServiceDate(char letter, std::string_view text) {
    const std::string t = trimmed(text);
    if (t.empty()) return {};
    switch (letter) {
        case 'B': return dateText(chars(t, 1, 2), chars(t, 3, 4), chars(t, 5, 6));
        case 'C': return dateText(chars(t, 1, 2), chars(t, 3, 4), chars(t, 5, 8));
        case 'D': return dateText(chars(t, 3, 4), chars(t, 1, 2), chars(t, 5, 6));
        case 'E': return dateText(chars(t, 3, 4), chars(t, 1, 2), chars(t, 5, 8));
        case 'F': return dateText(chars(t, 1, 2), chars(t, 4, 5), chars(t, 7, 8));
        case 'G': return dateText(chars(t, 1, 2), chars(t, 4, 5), chars(t, 7, 10));
        default: {
            // Without a format letter the date is trusted to be in month-day-year order already;
            // its hyphens turn into slashes and the rest is untouched.
            std::string s = t;
            std::replace(s.begin(), s.end(), '-', '/');
            return s;
        }
    }
}

std::string fcuBirthDate(char dobLetter, char epochLetter, std::string_view pivot, std::string_view text) {
    const std::string t = trimmed(text);
    if (t.empty()) return {};
    std::string mm, dd, yy;
    switch (dobLetter) {
        case 'B': mm = chars(t, 1, 2), dd = chars(t, 3, 4), yy = chars(t, 5, 6); break;
        case 'C': mm = chars(t, 1, 2), dd = chars(t, 3, 4), yy = chars(t, 5, 8); break;
        // The year is taken from place 7 on for up to four characters, which covers both
        // "03-15-50" and "03-15-1950".
        default: mm = chars(t, 1, 2), dd = chars(t, 4, 5), yy = trimmed(chars(t, 7, 10)); break;
    }
    int century = 0;
    switch (epochLetter) {
        case 'B': century = 18; break;
        case 'C': century = 19; break;
        case 'D': century = 20; break;
        case 'E': century = 21; break;
        default: break;
    }
    // A four-digit year, a year that is not numeric or an epoch letter without a century skips
    // this step, and the year goes out as read.
    if (century && yy.size() == 2 && allDigits(yy)) {
        if (pivot.size() == 6 && allDigits(pivot) && allDigits(mm) && allDigits(dd)) {
            // Dates compared as YYMMDD within the given century.
            const std::string date = yy + mm + dd;
            // The pivot is written MMDDYY, so its last two digits move to the front: "123129"
            // becomes "291231". Only in year-first order does comparing the strings compare the
            // dates.
            const std::string piv = std::string(pivot.substr(4, 2)) + std::string(pivot.substr(0, 4));
            // With epoch C and pivot "123129", a birth date of 03/15/15 compares as "150315", not
            // after the pivot, and becomes 2015. 03/15/50 compares as "500315" and stays 1950. A
            // date equal to the pivot moves to the next century.
            if (date <= piv) ++century;
        }
        yy = std::to_string(century) + yy;
    }
    return mm + "/" + dd + "/" + yy;
}

// Commas and blanks separate alike and runs of them count once, so "SMITH, JOHN QUINCY" gives
// SMITH, JOHN and Q. The order is last, first, middle.
std::array<std::string, 3> fcuSplitName(std::string_view text) {
    std::vector<std::string> w;
    std::string cur;
    for (char ch : text) {
        if (ch == ',' || ch == ' ') {
            if (!cur.empty()) w.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) w.push_back(cur);
    // Pads a short name with blanks and drops words after the third, so the three reads below stay
    // in range.
    w.resize(3);
    return {w[0], w[1], w[2].substr(0, 1)};
}

std::array<std::string, 3> fcuCityStateZip(char letter, std::string_view text) {
    const std::string t(text);
    // With letter B the city ends at the first blank, otherwise at the first comma. Text without
    // that separator is returned whole as the city, with no state or ZIP.
    const size_t end = t.find(letter == 'B' ? ' ' : ',');
    std::string city = trimmed(t.substr(0, end));
    if (end == std::string::npos) return {city, "", ""};
    size_t i = end + 1;
    std::string state;
    // The state is the next two characters that are not blank, whatever they are. "DALLAS, TX
    // 75201" gives DALLAS, TX and 75201, and "DALLAS,TX75201" gives the same.
    while (i < t.size() && state.size() < 2) {
        if (t[i] != ' ') state += t[i];
        ++i;
    }
    // Skip a separator after the state (never a digit of the ZIP).
    if (i < t.size() && (t[i] == ' ' || t[i] == ',' || t[i] == '-' || t[i] == '.')) ++i;
    std::string zip;
    for (; i < t.size(); ++i)
        if (t[i] != ' ') zip += t[i];
    return {city, state, zip};
}

// Takes the four printed lines apart into name, address 1, address 2, city, state, ZIP and id, in
// that order, which fcuClaim reads by index.
std::array<std::string, 7> fcuCarrierBox(const std::array<std::string, 4>& in) {
    std::array<std::string, 4> l;
    for (size_t i = 0; i < 4; ++i) l[i] = trimmed(in[i]);
    std::array<std::string, 7> out;
    const size_t at = l[0].find('@');
    // An "@" ends the name; without one, find gives npos and the whole line is the name.
    out[0] = trimmed(l[0].substr(0, at));
    out[1] = l[1].empty() ? l[2] : l[1];
    out[2] = !l[3].empty() ? l[2] : "";
    if (l[1].empty() && !l[3].empty()) out[2].clear();  // line 3 went to address 1
    const std::string& csz = l[3].empty() ? l[2] : l[3];
    // ZIP: the last run of digits (hyphens inside it skipped).
    long e = static_cast<long>(csz.size()) - 1;
    while (e >= 0 && !std::isdigit(static_cast<unsigned char>(csz[static_cast<size_t>(e)]))) --e;
    // The indexes are signed so that -1 can mean "ran off the left end". A line without a digit
    // leaves them all at -1, and city, state and ZIP come out empty.
    long b = e;
    std::string zip;
    while (b >= 0 && (std::isdigit(static_cast<unsigned char>(csz[static_cast<size_t>(b)])) ||
                      csz[static_cast<size_t>(b)] == '-')) {
        // Digits are put in front because the scan goes right to left; hyphens are dropped, so
        // "75201-1234" gives "752011234".
        if (csz[static_cast<size_t>(b)] != '-') zip.insert(zip.begin(), csz[static_cast<size_t>(b)]);
        --b;
    }
    long s = b;
    while (s >= 0 && (csz[static_cast<size_t>(s)] == ' ' || csz[static_cast<size_t>(s)] == ',')) --s;
    long sb = s;
    while (sb >= 0 && std::isalpha(static_cast<unsigned char>(csz[static_cast<size_t>(sb)]))) --sb;
    // For "DALLAS, TX 75201", s stops at index 9 on the X and sb at index 7 on the blank before
    // the T, which gives "TX". The city is then cut from indexes 0 to 6, and its trailing comma is
    // removed below.
    out[4] = s >= 0 ? csz.substr(static_cast<size_t>(sb + 1), static_cast<size_t>(s - sb)) : "";
    out[5] = zip;
    std::string city = sb >= 0 ? csz.substr(0, static_cast<size_t>(sb)) : "";
    city = trimmed(city);
    while (!city.empty() && (city.back() == ',' || city.back() == ' ')) city.pop_back();
    out[3] = city;
    // The id: the last word of line 1.
    size_t idEnd = l[0].size();
    // Walks back over letters and digits from the end of the line, so "STATE PLAN @12345" gives
    // 12345. A line that ends in another character gives an empty id.
    size_t idStart = idEnd;
    while (idStart > 0 && std::isalnum(static_cast<unsigned char>(l[0][idStart - 1]))) --idStart;
    out[6] = l[0].substr(idStart, idEnd - idStart);
    return out;
}

char fcuPosLetter(std::string_view code) {
    // Codes match on their first two characters after trimming, so "11" and "110" both give D.
    // Since the keys are of equal length and distinct, their order does not affect the result.
    static constexpr std::pair<std::string_view, char> kCodes[] = {
        {"21", 'B'}, {"22", 'C'}, {"11", 'D'}, {"12", 'E'}, {"52", 'F'}, {"32", 'G'}, {"31", 'H'},
        {"41", 'I'}, {"99", 'J'}, {"81", 'K'}, {"24", 'L'}, {"55", 'M'}, {"54", 'N'}, {"62", 'O'},
        {"65", 'P'}, {"23", 'Q'}, {"25", 'R'}, {"26", 'S'}, {"33", 'T'}, {"34", 'U'}, {"42", 'V'},
        {"51", 'W'}, {"53", 'X'}, {"56", 'Y'}, {"61", 'Z'}};
    const std::string c = trimmed(code);
    if (c.empty()) return 'A';
    for (const auto& [k, letter] : kCodes)
        if (c.starts_with(k)) return letter;
    return 'A';
}

char fcuTosLetter(std::string_view code) {
    // The two strings are parallel and must keep the same length: the first character of the code
    // is found in one and its letter read at the same index of the other. Code 7 is at index 5 and
    // gives G. Small letters are not found and give A.
    static constexpr std::string_view kCodes = "123457890ABCDEFGHIJKLMNOX";
    static constexpr std::string_view kLetters = "BCDEFGHHJKLMNOPQRSUUVWXYZ";
    const std::string c = trimmed(code);
    if (c.empty()) return 'A';
    const size_t i = kCodes.find(c[0]);
    return i == std::string_view::npos ? 'A' : kLetters[i];
}

// ---------------------------------------------------------------- frames

std::vector<std::string> fcuFrameValues(const FcuConfig& c, const std::function<std::string(int)>& line) {
    // The result runs parallel to c.fields, so a field that is skipped keeps an empty value at its
    // own index and Values can look both up with one number.
    std::vector<std::string> values(c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
        const FcuField& f = c.fields[i];
        const int row = f.row();
        // A frame length of 0 sets no lower edge. A field outside the frame stays empty, also a
        // box field, whose letter A is then supplied by CTL37902B.
        if (row < 1 || (c.frameLen > 0 && row > c.frameLen)) continue;
        const std::string text = line(row);
        if (!f.box()) {
            const long long col = f.items.size() > 1 ? leadingNumber(f.items[1]) : 0;
            const long long width = f.items.size() > 2 ? leadingNumber(f.items[2]) : 0;
            // A missing or non-numeric column or width reads as 0 and gives an empty value instead
            // of a cut.
            values[i] = col >= 1 && width > 0 ? trimmed(platform::substr1(text, col, width)) : std::string();
            continue;
        }
        char letter = 'A';
        // Limits the loop to positions whose column and marks are both present: position p reads
        // up to index 3p - 1, so five items allow one position and six allow two.
        const int positions = std::min<int>(boxPositions(f.name), static_cast<int>(f.items.size() / 3));
        for (int p = 1; p <= positions; ++p) {
            const long long col = leadingNumber(f.items[static_cast<size_t>(3 * (p - 1) + 1)]);
            const std::string& set = f.items[static_cast<size_t>(3 * (p - 1) + 2)];
            if (col < 1 || static_cast<size_t>(col) > text.size()) continue;
            const char ch = text[static_cast<size_t>(col - 1)];
            // A blank is not accepted as a mark. The loop runs on after a match, so with several
            // marked boxes the rightmost in the definition wins.
            if (ch != ' ' && set.find(ch) != std::string::npos) letter = boxLetter(f.name, p);
        }
        // Text found at a fixed place on the frame overrides the marked box. The first CARRIERTYPE
        // row whose text stands exactly at its row and column decides.
        if (f.name == "CARRIERTYPE")
            for (const FcuTableRow& r : c.table) {
                if (!r.carrierType || r.text.empty() || r.row < 1 || r.column < 1) continue;
                const std::string at = line(r.row);
                if (platform::substr1(at, r.column, static_cast<long long>(r.text.size())) != r.text) continue;
                const long long n = leadingNumber(r.value);
                // The value counts letters from A: 1 gives A and 3 gives C. Anything outside 1 to
                // 20, including a value without a number, gives T.
                letter = n >= 1 && n <= 20 ? static_cast<char>('A' + n - 1) : 'T';
                break;
            }
        values[i] = std::string(1, letter);
    }
    return values;
}

namespace {

// Looks up frame values by field name. It keeps a reference to the value list, which must
// therefore outlive it and be as long as c.fields.
class Values {
public:
    Values(const FcuConfig& c, const std::vector<std::string>& v) : v_(v) {
        // emplace does not overwrite, so when a name is defined twice the first definition
        // supplies the value.
        for (size_t i = 0; i < c.fields.size(); ++i) index_.emplace(c.fields[i].name, i);
    }
    // True as soon as the definition names the field, even when this frame has nothing in it. The
    // carrier branch of fcuClaim needs that difference.
    bool defined(const std::string& name) const { return index_.count(name) > 0; }
    // CTL37902B: the value of a field of the frame; a field without a
    // definition or an empty value gives the default of its kind.
    std::string CTL37902B(const std::string& name, FcuDefault kind) const {
        auto it = index_.find(name);
        // The conditional yields a temporary string in both cases, and binding it to a const
        // reference keeps it alive until the function returns.
        const std::string& v = it == index_.end() ? std::string() : v_[it->second];
        if (!v.empty()) return v;
        switch (kind) {
            case FcuDefault::Number1: return "1";
            case FcuDefault::LetterA: return "A";
            case FcuDefault::Text:
            case FcuDefault::Date: break;
        }
        return {};
    }
    std::string operator()(const std::string& name) const { return CTL37902B(name, FcuDefault::Text); }

private:
    const std::vector<std::string>& v_;
    std::map<std::string, size_t> index_;
};

}  // namespace

std::string CTL37902B(const FcuConfig& c, const std::vector<std::string>& values, const std::string& name,
                      FcuDefault kind) {
    // Builds the name index anew on each call, which suits a single look-up; fcuClaim keeps one
    // Values object for its many reads.
    return Values(c, values).CTL37902B(name, kind);
}

Claim fcuClaim(const FcuConfig& c, const std::vector<std::string>& values, std::vector<int>& leftOut,
               std::vector<std::string>& notes) {
    Values get(c, values);
    Claim k;
    auto copy = [&](V to, const std::string& from) { k[to] = get(from); };
    // Plain copies of claim value and field name. The two differ in places: PATALTID comes from
    // ALTID, INSGRP from INSGPN and SCARTYPE from SCARRIERTYPE. The box fields in this list are
    // set again just below, where an empty value becomes A.
    for (auto [to, from] : std::initializer_list<std::pair<V, const char*>>{
             {V::PROVID, "PROVID"},          {V::PROVTAXID, "PROVTAXID"},     {V::PROVSSN, "PROVSSN"},
             {V::PROVNPI, "PROVNPI"},        {V::FACILITYID, "FACILITYID"},   {V::FACILITYNPI, "FACILITYNPI"},
             {V::FACILITYNAME, "FACILITYNAME"}, {V::FACILITYADDR1, "FACILITYADDR1"},
             {V::FACILITYADDR2, "FACILITYADDR2"}, {V::CARRIERTYPE, "CARRIERTYPE"},
             {V::SCARRIERNAME, "SCARRIERNAME"}, {V::SCARRIERID, "SCARRIERID"}, {V::SCARTYPE, "SCARRIERTYPE"},
             {V::PATADDR1, "PATADDR1"},      {V::PATADDR2, "PATADDR2"},       {V::PATCITY, "PATCITY"},
             {V::PATST, "PATST"},            {V::PATSSN, "PATSSN"},           {V::PATSEX, "PATSEX"},
             {V::PATSTAT, "PATSTAT"},        {V::PATALTID, "ALTID"},          {V::PATREL, "PATREL"},
             {V::SPATREL, "SPATREL"},        {V::INSID, "INSID"},             {V::INSGRP, "INSGPN"},
             {V::INSADDR1, "INSADDR1"},      {V::INSADDR2, "INSADDR2"},       {V::INSCITY, "INSCITY"},
             {V::INSST, "INSST"},            {V::INSSSN, "INSSSN"},           {V::INSSEX, "INSSEX"},
             {V::INSALTID, "INSALTID"},      {V::SINSID, "SINSID"},           {V::SINSGRP, "SINSGPN"},
             {V::SINSADDR1, "SINSADDR1"},    {V::SINSADDR2, "SINSADDR2"},     {V::SINSCITY, "SINSCITY"},
             {V::SINSST, "SINSST"},          {V::SINSZIP, "SINSZIP"},         {V::SINSPHONE, "SINSPHONE"},
             {V::SINSSSN, "SINSSSN"},        {V::SINSSEX, "SINSSEX"},         {V::SINSALTID, "SINSALTID"},
             {V::REFID, "REFID"},            {V::REFNPI, "REFNPI"},           {V::REFALTID, "REFALTID"},
             {V::REFFNAME, "REFFNAME"},      {V::REFLNAME, "REFLNAME"},       {V::RENALTID, "RENALTID"},
             {V::RENNPI, "RENNPI"},          {V::RENID, "RENID"},             {V::RENFNAME, "RENFNAME"},
             {V::RENLNAME, "RENLNAME"},      {V::XDOC, "XDOC"}})
        copy(to, from);
    // the box fields: a letter, "A" when the frame has none
    for (auto [to, from] : std::initializer_list<std::pair<V, const char*>>{
             {V::PATSEX, "PATSEX"}, {V::INSSEX, "INSSEX"}, {V::SINSSEX, "SINSSEX"}, {V::PATSTAT, "PATSTAT"},
             {V::PATREL, "PATREL"}, {V::SPATREL, "SPATREL"}, {V::CARRIERTYPE, "CARRIERTYPE"},
             {V::SCARTYPE, "SCARRIERTYPE"}})
        k[to] = get.CTL37902B(from, FcuDefault::LetterA);
    const char phone = c.option(8);
    k[V::PATPHONE] = fcuPhone(phone, get("PATPHONE"));
    k[V::INSPHONE] = fcuPhone(phone, get("INSPHONE"));
    auto noSpaces = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
        return s;
    };
    k[V::PATZIP] = noSpaces(get("PATZIP"));
    k[V::INSZIP] = noSpaces(get("INSZIP"));

    // names
    auto names = [&](const char* whole, const char* prefix, V last, V first, V mi) {
        // A filled whole-name field wins and is split. Otherwise the separate fields are used,
        // their names built from the prefix, such as PATLNAME, PATFNAME and PATMI.
        const std::string w = get(whole);
        if (!w.empty()) {
            auto n = fcuSplitName(w);
            k[last] = n[0], k[first] = n[1], k[mi] = n[2];
        } else {
            k[last] = get(std::string(prefix) + "LNAME");
            k[first] = get(std::string(prefix) + "FNAME");
            k[mi] = get(std::string(prefix) + "MI");
        }
    };
    names("PATNAME", "PAT", V::PATLNAME, V::PATFNAME, V::PATMI);
    names("INSNAME", "INS", V::INSLNAME, V::INSFNAME, V::INSMI);
    names("SINSNAME", "SINS", V::SINSLNAME, V::SINSFNAME, V::SINSMI);
    names("PROVNAME", "PROV", V::PROVLNAME, V::PROVFNAME, V::PROVMI);
    k[V::PROVNAME] = get("PROVNAME").empty() ? k[V::PROVLNAME] : k[V::PROVLNAME];

    // dates
    const char dob = c.option(6), epoch = c.option(9), dos = c.option(7);
    auto date = [&](const std::string& name) { return get.CTL37902B(name, FcuDefault::Date); };
    k[V::PATDOB] = fcuBirthDate(dob, epoch, c.pivot, date("PATDOB"));
    k[V::INSDOB] = fcuBirthDate(dob, epoch, c.pivot, date("INSDOB"));
    k[V::SINSDOB] = fcuBirthDate(dob, epoch, c.pivot, date("SINSDOB"));
    auto serviceDate = [&](const std::string& name) {
        std::string d = fcuServiceDate(dos, date(name));
        if (d.empty()) {
            std::string y = get(name + "CCYY");
            if (y.empty()) y = get(name + "YY");
            d = dateText(get(name + "MM"), get(name + "DD"), y);
        }
        return d;
    };
    k[V::DIAGNOSISDATE] = serviceDate("DXDT");
    k[V::HOSPITALFROMDATE] = fcuServiceDate(dos, date("HOSPITALFROMDATE"));
    k[V::HOSPITALTODATE] = fcuServiceDate(dos, date("HOSPITALTODATE"));

    // diagnoses
    const std::array<V, 4> dx = {V::DX1, V::DX2, V::DX3, V::DX4};
    // Must run before the service lines, which are left out when the diagnosis they point to is
    // empty.
    for (size_t i = 0; i < 4; ++i) k[dx[i]] = fcuDiagnosis(c.option(10), get("DX" + std::to_string(i + 1)));

    // facility
    const std::string csz = get("FACILITYCSZ");
    // A combined value of one character counts as absent, and the separate city, state and ZIP
    // fields are used.
    if (csz.size() > 1) {
        auto p = fcuCityStateZip(c.option(12), csz);
        k[V::FACILITYCITY] = p[0], k[V::FACILITYST] = p[1], k[V::FACILITYZIP] = p[2];
    } else {
        copy(V::FACILITYCITY, "FACILITYCITY");
        copy(V::FACILITYST, "FACILITYST");
        copy(V::FACILITYZIP, "FACILITYZIP");
    }

    // carrier
    if (get.defined("CARRIERBOXLINE1")) {
        auto b = fcuCarrierBox({get("CARRIERBOXLINE1"), get("CARRIERBOXLINE2"), get("CARRIERBOXLINE3"),
                                get("CARRIERBOXLINE4")});
        k[V::CARRIERNAME] = b[0], k[V::CARRIERADDR1] = b[1], k[V::CARRIERADDR2] = b[2];
        k[V::CARRIERCITY] = b[3], k[V::CARRIERST] = b[4], k[V::CARRIERZIP] = b[5];
        k[V::CARRIERID] = get.defined("CARRIERID") ? get("CARRIERID") : b[6];
    } else {
        copy(V::CARRIERNAME, "CARRIERNAME");
        copy(V::CARRIERID, "CARRIERID");
    }
    // Runs after both branches so that it translates the id from either source. The text matches
    // as a prefix and the first row wins: a row for "12" placed first also catches "12345".
    for (const FcuTableRow& r : c.table)
        if (!r.carrierType && !r.text.empty() && k[V::CARRIERID].starts_with(r.text)) {
            k[V::CARRIERID] = r.value;
            break;
        }

    // service lines
    for (int n = 1; n <= kFcuServiceLines; ++n) {
        const std::string ns = std::to_string(n);
        const std::string code = get("PROCODE" + ns);
        // The first line without a procedure code ends the list, so lines printed below a gap are
        // not read.
        if (code.empty()) break;
        std::vector<std::string> ptr;
        {
            std::string cur;
            // The added blank closes the last pointer, which would otherwise stay in `cur`. Runs
            // of separators count once, and pointers after the fourth are dropped.
            for (char ch : get("PRODXLNK" + ns) + " ") {
                if (ch == ',' || ch == ' ') {
                    if (!cur.empty() && ptr.size() < 4) ptr.push_back(cur);
                    cur.clear();
                } else {
                    cur += ch;
                }
            }
        }
        // DXLINK=FILL supplies diagnosis 1 for a line with no pointer; a pointer that is present
        // but out of range is not replaced.
        if (ptr.empty() && c.option(11) == 'B') ptr.push_back("1");
        const long long first = ptr.empty() ? 0 : leadingNumber(ptr[0]);
        // The first pointer decides: it must be 1 to 4 and lead to a filled diagnosis. The range
        // is tested before it is used as an index.
        if (first < 1 || first > 4 || k[dx[static_cast<size_t>(first - 1)]].empty()) {
            leftOut.push_back(n);
            continue;
        }
        ClaimLine& l = k.line(static_cast<int>(k.lines.size()) + 1);
        l[L::PROCODE] = code;
        l[L::PRODOSF] = serviceDate("PRODOSF" + ns);
        l[L::PRODOST] = serviceDate("PRODOST" + ns);
        std::string joined;
        for (const std::string& p : ptr) joined += (joined.empty() ? "" : ",") + p;
        l[L::PRODXPOINTER] = joined;
        l[L::PROMODA] = get("PROMODA" + ns);
        l[L::PROMODB] = get("PROMODB" + ns);
        l[L::PROMODC] = get("PROMODC" + ns);
        l[L::PROAMT] = fcuAmount(c.option(14), get("PROAMT" + ns));
        {
            std::string u = trimmed(get("PROUNIT" + ns));
            platform::Decimal d;
            // A unit count that does not parse is kept as printed, in the same way as fcuAmount
            // treats an amount.
            l[L::PROUNIT] = u.empty() ? "" : platform::Decimal::parse(u, d) ? d.str() : u;
        }
        const std::string posCode = get("PROPOS" + ns);
        std::string pos = std::string(c.institution ? "01" : "00") + fcuPosLetter(posCode);
        // The default applies when the line's own code gives A. The size test comes before reading
        // the third character, because defaultPos is empty when no DEFAULTPOS= was given.
        if (pos[2] == 'A' && c.defaultPos.size() == 3 && c.defaultPos[2] != 'A') {
            pos = c.defaultPos;
            notes.push_back(" - DEFAULTPOS = " + pos);
        }
        l[L::PROPOS] = pos;
        // DEFAULTTOS= (a type-of-service code) stands for a line whose own
        // code gives no letter, as DEFAULTPOS= does for the place.
        char tos = fcuTosLetter(get("PROTOS" + ns));
        // Unlike defaultPos, defaultTos holds the raw code and is decoded here; the note therefore
        // shows the code as configured and not its letter.
        if (tos == 'A' && !c.defaultTos.empty() && fcuTosLetter(c.defaultTos) != 'A') {
            tos = fcuTosLetter(c.defaultTos);
            notes.push_back(" - DEFAULTTOS = " + c.defaultTos);
        }
        l[L::PROTOS] = std::string(1, tos);
    }
    return k;
}

}  // namespace zq::conversion
