// The basic conversion's definition: option string, value lines, fields and
// value table.
#include "conversion/bcu.hpp"

namespace zq::conversion {

namespace {

// The letter of a row is also an index: bcuPostingRules turns positions 1, 2 and 10 into modes by
// counting from 'A', so a new letter there needs an entry at the same place in its array. Where
// one spelling begins with another, the longer one stands first (ADDX12837 before ADDX12,
// ADDHOSPITAL before ADD); keep new rows in that order so that a match on the beginning of a line
// cannot take the shorter one.
constexpr FlagRule kFlags[] = {
    {"CARRIERMODE=ERROR", 1, 'A'},          {"CARRIERMODE=ADD1500PAPER", 1, 'B'},
    {"CARRIERMODE=ADD1500IMAGE", 1, 'C'},   {"CARRIERMODE=ADDNSF", 1, 'D'},
    {"CARRIERMODE=ADDX12837", 1, 'F'},      {"CARRIERMODE=ADDX12278", 1, 'G'},
    {"CARRIERMODE=ADDX12834", 1, 'H'},      {"CARRIERMODE=ADDX12", 1, 'E'},
    {"PROVIDERMODE=ERROR", 2, 'A'},         {"PROVIDERMODE=ID", 2, 'B'},
    {"PROVIDERMODE=ADD", 2, 'C'},           {"PROVIDERMODE=NAME", 2, 'D'},
    {"PROVIDERMODE=ALTID", 2, 'E'},         {"PROVIDERMODE=SYSTEMID", 2, 'F'},
    {"DXLINK=FILL", 3, 'B'},                {"UNITS=FILL", 4, 'B'},
    {"PATREL=SELF", 5, 'B'},                {"PROVIDERNAMEMASK=A", 6, 'B'},
    {"SOURCETYPE=ODBC", 7, 'B'},            {"SOURCETYPE=DELIMITED", 7, 'C'},
    {"SOURCETYPE=XML", 7, 'D'},             {"INSTITUTIONMODE=ADDHOSPITAL", 8, 'C'},
    {"INSTITUTIONMODE=ADDPROFESSIONAL", 8, 'B'}, {"INSTITUTIONMODE=ADD", 8, 'B'},
    {"RECORDPARSE=OFF", 9, 'A'},            {"RECORDPARSE=ON", 9, 'B'},
    {"CLEARINGSERVICEMODE=ADDX12", 10, 'E'}, {"CLEARINGSERVICEMODE=SET", 10, 'A'},
    {"CLEARINGSERVICEMODE=ID", 10, 'B'},    {"CLEARINGSERVICEMODE=ADD", 10, 'C'},
    {"CLEARINGSERVICEMODE=NAME", 10, 'D'},
};

// This list is what readBcuConfig hands to readValueTable, so a new kind of [TABLES] row has to be
// named here as well.
constexpr std::string_view kKinds[] = {"CHARACTER", "PROPOS",   "PROUNITSTYPE",  "PROTOS",     "CONDREL",
                                       "PATREL",    "PATSEX",   "INSSEX",        "CARRIERASSIGN", "CARRIERTYPE"};

// A macro because a bare braced list has no type of its own; it lets the flag scan and the
// value-line scan be given the same end marker.
#define ZQ_CONFIG_END {"[FIELDS]"}

// Splits at the first six commas only and trims each item. "3,PROCODE,,5" gives "3", "PROCODE",
// "", "5" and three empty items.
std::vector<std::string> splitFieldLine(std::string_view rest) {
    // Seven items; text after a seventh comma joins the seventh.
    std::vector<std::string> items;
    std::string cur;
    for (char ch : rest) {
        if (ch == ',' && items.size() < 6) {
            items.push_back(trimmed(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    items.push_back(trimmed(cur));
    // At most seven items exist here, so this only pads short rows; the caller reads items 0 to 6
    // without checking the count.
    items.resize(7);
    return items;
}

// True for digits only: an empty text, a sign or a decimal point makes it false.
bool isNumber(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Turns a decimal character code into the character, for example 9 into a tab. Zero, negative
// codes and codes above 255 give `otherwise`.
char codeChar(long long code, char otherwise) {
    return code > 0 && code < 256 ? static_cast<char>(code) : otherwise;
}

}  // namespace

// Starts from the defaults, lets the value lines overwrite them, then adds the field rows and the
// value table. CTL35802 goes through here too, so both readers agree on every value.
BcuConfig readBcuConfig(const Definition& d, std::string_view institutionId, std::string_view csDefault,
                        std::string_view carrierDefault) {
    BcuConfig c;
    c.found = d.found();
    c.options = d.optionString(kFlags, ZQ_CONFIG_END);
    c.carrier = std::string(carrierDefault);
    c.clearingService = std::string(csDefault);
    // Both "?" and an empty id count as no institution. DEFAULTPOS=11 becomes "0111" with an
    // institution and "0011" without one.
    const std::string prefix = institutionId != "?" && !institutionId.empty() ? "01" : "00";
    // A key that occurs twice keeps the value of the line visited last. CLEARINGSERVICE= is taken
    // only when the line is exactly 24 long, the 16 characters of the key plus an id of 8; any
    // other length sets "?", even over the caller's default.
    for (const KeyLine* l : d.configLines(ZQ_CONFIG_END)) {
        auto value = [&](std::string_view key) { return trimmed(l->after(key)); };
        // Used for the source file, table and directory, whose upper and lower case must survive;
        // the other keys go through `value`.
        auto text = [&](std::string_view key) { return trimmed(l->afterText(key)); };
        if (l->startsWith("SOURCEFILEDIRIN=")) c.sourceDir = text("SOURCEFILEDIRIN=");
        else if (l->startsWith("SOURCEFILE=")) c.sourceFile = text("SOURCEFILE=");
        else if (l->startsWith("SOURCETABLE=")) c.sourceFile = text("SOURCETABLE=");
        else if (l->startsWith("CARRIER=")) c.carrier = value("CARRIER=");
        else if (l->startsWith("DEBUG=")) c.debug = value("DEBUG=").starts_with("ON") ? "1" : "0";
        else if (l->startsWith("DEFAULTPOS=")) c.defaultPos = prefix + value("DEFAULTPOS=").substr(0, 2);
        else if (l->startsWith("DEFAULTTOS=")) c.defaultTos = value("DEFAULTTOS=").substr(0, 1);
        else if (l->startsWith("CLEARINGSERVICE=") && !l->startsWith("CLEARINGSERVICEMODE="))
            c.clearingService = l->length == 24 ? l->at(17, 8) : "?";
        else if (l->startsWith("SOURCEODBCDSN=")) c.dsn = value("SOURCEODBCDSN=");
        else if (l->startsWith("BREAK=")) c.breakAt = static_cast<long>(leadingNumber(value("BREAK=")));
        else if (l->startsWith("SKIP=")) c.skip = static_cast<long>(leadingNumber(value("SKIP=")));
        else if (l->startsWith("FIELDDELIMITER="))
            c.fieldDelimiter = codeChar(leadingNumber(value("FIELDDELIMITER=")), ',');
        else if (l->startsWith("PARSEDELIMITER="))
            c.parseDelimiter = codeChar(leadingNumber(value("PARSEDELIMITER=")), 0);
        else if (l->startsWith("RECORDFIELDCOUNT="))
            c.recordFieldCount = static_cast<int>(leadingNumber(value("RECORDFIELDCOUNT=")));
        else if (l->startsWith("RECORDDELIMITER="))
            c.recordDelimiter = codeChar(leadingNumber(value("RECORDDELIMITER=")), '\r');
        else if (l->startsWith("PROVIDER=")) c.provider = value("PROVIDER=");
    }
    for (const KeyLine* l : d.sectionLines("[FIELDS]")) {
        // Rows beyond the limit are dropped without a message. Lines that are not FIELD= do not
        // count towards it.
        if (c.fields.size() >= kMaxBcuFields) break;
        if (!l->startsWith("FIELD=")) continue;
        std::string rest = l->after("FIELD=");
        while (!rest.empty() && rest.back() == ' ') rest.pop_back();
        // "3,PROCODE,,5,2,1,4" gives source field 3, name PROCODE, an empty spare, set length 5,
        // parse position "2", start 1 and length 4.
        std::vector<std::string> it = splitFieldLine(rest);
        BcuField f;
        f.sequenceText = it[0];
        // A sequence that is not all digits becomes 0, which is no source field since they count
        // from 1; sequenceText still holds what was written.
        f.sequence = isNumber(it[0]) ? static_cast<int>(leadingNumber(it[0])) : 0;
        f.name = it[1];
        f.spare = it[2];
        f.setLength = static_cast<int>(leadingNumber(it[3]));
        f.parsePosition = it[4];
        f.start = static_cast<int>(leadingNumber(it[5]));
        f.length = static_cast<int>(leadingNumber(it[6]));
        c.fields.push_back(std::move(f));
    }
    c.table = readValueTable(d, kKinds);
    return c;
}

size_t fieldCount(const std::vector<BcuField>& fields) {
    // Stops at the first row without a name, so named rows after a gap are not counted.
    size_t n = 0;
    while (n < fields.size() && !fields[n].name.empty()) ++n;
    return n;
}

std::string CTL35802(const Definition& d, int selector, std::string_view csDefault, std::string_view carrierDefault,
                     std::string_view institutionId) {
    // The whole definition is read again on each call; a caller that needs several values does
    // better with readBcuConfig.
    const BcuConfig c = readBcuConfig(d, institutionId, csDefault, carrierDefault);
    auto num = [](long long n) { return std::to_string(n); };
    // A zero character becomes an empty string, not a string holding one NUL.
    auto chr = [](char ch) { return ch ? std::string(1, ch) : std::string(); };
    switch (selector) {
        case 0: return c.options;
        case 1: return c.sourceFile;
        case 3: return c.carrier;
        case 4: return c.debug;
        case 5: return c.defaultPos;
        case 6: return c.defaultTos;
        case 7: return c.clearingService;
        case 8: return c.dsn;
        case 9: return num(c.breakAt);
        case 10: return num(c.skip);
        case 11: return chr(c.fieldDelimiter);
        // Unlike the other two delimiters this one is returned as its decimal code, "0" when none
        // is set. The cast keeps codes above 127 from coming out negative.
        case 12: return num(static_cast<unsigned char>(c.parseDelimiter));
        case 13: return num(c.recordFieldCount);
        case 14: return c.sourceDir;
        case 15: return chr(c.recordDelimiter);
        case 16: return c.provider;
        // Selector 2 and numbers outside 0 to 16 end here with an empty string.
        default: return {};
    }
}

// Translates option letters into the posting's modes; a position no flag line has set falls back
// to its default mode.
PostingRules bcuPostingRules(const BcuConfig& c) {
    PostingRules r;
    r.member = Member::Basic;
    // The order of these three arrays follows the letters in kFlags: entry 0 is 'A', entry 1 is
    // 'B' and so on. Reordering one changes what existing definitions mean.
    static const CarrierMode carriers[] = {CarrierMode::Error,  CarrierMode::Add1500Paper, CarrierMode::Add1500Image,
                                           CarrierMode::AddNsf, CarrierMode::AddX12,       CarrierMode::AddX12_837,
                                           CarrierMode::AddX12_278, CarrierMode::AddX12_834};
    static const ProviderMode providers[] = {ProviderMode::Error, ProviderMode::Id,    ProviderMode::Add,
                                             ProviderMode::Name,  ProviderMode::AltId, ProviderMode::SystemId};
    static const ClearingMode clearing[] = {ClearingMode::Set, ClearingMode::Id, ClearingMode::Add,
                                            ClearingMode::Name, ClearingMode::AddX12};
    // 'F' at position 1 gives index 5, AddX12_837. A blank gives 32 - 65 = -33 and so the
    // fallback, as does a letter past the end of the array.
    auto pick = [&](int pos, auto& table, auto fallback) {
        const int i = c.option(pos) - 'A';
        return i >= 0 && static_cast<size_t>(i) < std::size(table) ? table[i] : fallback;
    };
    r.carrierMode = pick(1, carriers, CarrierMode::Error);
    r.providerMode = pick(2, providers, ProviderMode::Error);
    r.dxLinkFill = c.option(3) == 'B';
    r.unitsFill = c.option(4) == 'B';
    r.patRelSelf = c.option(5) == 'B';
    r.providerNameMask = c.option(6) == 'B';
    r.institutionMode = c.option(8) == 'C'   ? InstitutionMode::AddHospital
                        : c.option(8) == 'B' ? InstitutionMode::Add
                                             : InstitutionMode::First;
    r.clearingMode = pick(10, clearing, ClearingMode::Set);
    // A CARRIER= line with nothing after it leaves an empty text, which is turned back into "?"
    // here; the clearing service is treated alike, while the provider is passed on even when
    // empty.
    r.carrier = c.carrier.empty() ? "?" : c.carrier;
    r.clearingService = c.clearingService.empty() ? "?" : c.clearingService;
    r.systemProvider = c.provider;
    return r;
}

}  // namespace zq::conversion
