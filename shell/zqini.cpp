/*
 * Turns zq.ini into strings of one-letter flags and a few text or number values. A folder leads
 * through findZqIni and readZqIni to a KeyFile; readValues walks its lines once for one mode, lets
 * headers switch sections on and off in State, and hands other lines to applyKey, which fills
 * Values. ZQINI picks one result from such a pass, while buildSettings makes one pass per settings
 * string. Nothing is kept between calls. Keys are matched as prefixes and the first match ends the
 * search, so in the tables a longer key must stand before its own prefix, as
 * PURGESYSTEM=CLEARINGSOLO does before PURGESYSTEM=CLEARING.
 */
#include "shell/zqini.hpp"

#include <cstdlib>

#include "platform/session.hpp"
#include "shell/keyfile.hpp"
#include "platform/text.hpp"

namespace zq::shell {

namespace {

// ---- key tables: (key, letter position, letter), tested in this order.

const FlagRule kSystemKeys[] = {
    {"PURGESYSTEM=ON", 2, 'B'},
    {"PURGESYSTEM=CARRIERSOLO", 2, 'B'},
    {"PURGESYSTEM=CLEARINGSOLO", 2, 'C'},
    {"PURGESYSTEM=CLEARINGGROUP", 2, 'D'},
    {"PURGESYSTEM=CARRIERGROUP", 2, 'E'},
    {"PURGESYSTEM=RELEASEGROUP", 2, 'F'},
    {"PURGESYSTEM=RELEASESOLO", 2, 'G'},
    {"PURGESYSTEM=CLEARING", 2, 'H'},
    {"PURGESYSTEM=CARRIER", 2, 'I'},
    {"PURGESYSTEM=ALL", 2, 'J'},
    {"PASSWORD=YES", 8, 'B'},
    {"CLEARINGSERVICE=SINGLE", 12, 'A'},
    {"CLEARINGSERVICE=MULTI", 12, 'B'},
    {"UNITS=WHOLE", 13, 'A'},
    {"UNITS=FRACTIONAL", 13, 'B'},
    {"UNITS=FREEFORM", 13, 'C'},
    {"ANALIZER=OFF", 14, 'A'},
    {"ANALIZER=ON", 14, 'B'},
    {"OPTION=OFF", 15, 'A'},
    {"OPTION=DME", 15, 'B'},
    {"OPTION=AMBULANCE", 15, 'C'},
    {"OPTION=ANESTHESIA", 15, 'D'},
    {"OPTION=CHIROPRACTIC", 15, 'E'},
};

// There is only one rule, so no line of a later section or file can take the letter back once it
// is set.
const FlagRule kEnrollmentKeys[] = {
    {"LOCATE=NAME", 1, 'B'},
};

// MODE and SCREEN write different positions and do not disturb each other; of several SCREEN lines
// the last one stands.
const FlagRule kClaimScreenKeys[] = {
    {"MODE=LEDGER", 1, 'B'},
    {"SCREEN=TYPE1", 2, 'A'},
    {"SCREEN=TYPE2", 2, 'B'},
    {"SCREEN=TYPE3", 2, 'C'},
};

// Every check has a key for both letters. A later [PROCESSING-id] section can therefore switch off
// what [PROCESSING] switched on, and the other way round.
const FlagRule kProcessingKeys[] = {
    {"CHECKNAME=OFF", 1, 'A'},     {"CHECKNAME=ON", 1, 'B'},
    {"CHECKADDRESS=OFF", 2, 'A'},  {"CHECKADDRESS=ON", 2, 'B'},
    {"CHECKDOB=OFF", 3, 'A'},      {"CHECKDOB=ON", 3, 'B'},
    {"CHECKREFID=OFF", 4, 'A'},    {"CHECKREFID=ON", 4, 'B'},
    {"CHECKALTID=OFF", 5, 'A'},    {"CHECKALTID=ON", 5, 'B'},
    {"CHECKINSID=OFF", 6, 'A'},    {"CHECKINSID=ON", 6, 'B'},
    {"CHECKPROVNAME=OFF", 7, 'A'}, {"CHECKPROVNAME=ON", 7, 'B'},
    {"CHECKPROVID=OFF", 8, 'A'},   {"CHECKPROVID=ON", 8, 'B'},
    {"CHECKGENDER=OFF", 9, 'A'},   {"CHECKGENDER=ON", 9, 'B'},
    {"CHECKPAYERID=OFF", 10, 'A'}, {"CHECKPAYERID=ON", 10, 'B'},
};

// FUNCTIONALGROUP= has no value in its key, so as a prefix it matches whatever follows and gives
// 'A' each time.
const FlagRule kX12Keys[] = {
    {"USE=ALTID", 1, 'B'},
    {"INTERCHANGECONTROL=CARRIER", 2, 'A'},
    {"INTERCHANGECONTROL=CLEARING", 2, 'B'},
    {"FUNCTIONALGROUP=", 3, 'A'},
    {"TRANSACTIONSET=SINGLE", 4, 'A'},
    {"TRANSACTIONSET=MULTIPLE", 4, 'B'},
    {"PROVIDERHIERARCH=SINGLE", 5, 'A'},
    {"PROVIDERHIERARCH=MULTIPLE", 5, 'B'},
    {"INTERCHANGENUMBERING=TYPEA", 6, 'A'},
    {"INTERCHANGENUMBERING=TYPEB", 6, 'B'},
    {"INTERCHANGENUMBERING=TYPEC", 6, 'C'},
    {"INTERCHANGENUMBERING=TYPED", 6, 'D'},
    {"INTERCHANGENUMBERING=TYPEE", 6, 'E'},
    {"INTERCHANGENUMBERING=TYPEF", 6, 'F'},
    {"INTERCHANGENUMBERING=TYPEG", 6, 'G'},
    {"INTERCHANGENUMBERING=TYPEH", 6, 'H'},
    {"EXTENSION=TCF", 7, 'A'},
    {"EXTENSION=TYPE", 7, 'B'},
    {"BATCHTYPE=PROFESSIONAL", 8, 'A'},
    {"BATCHTYPE=INSTITUTIONAL", 8, 'B'},
    {"NPI=ON", 9, 'A'},
    {"NPI=OFF", 9, 'B'},
    {"SORT=INVOICE", 10, 'A'},
    {"SORT=SUBSCRIBER", 10, 'B'},
    {"OTHERINSURANCE=ON", 11, 'A'},
    {"OTHERINSURANCE=PAID", 11, 'B'},
};

// Claim-form section ([HCFA1500] and [CMS1500] are one section).
const FlagRule kClaimFormKeys[] = {
    {"BOX26=ALTID", 1, 'B'}, {"BOX26=SSN", 1, 'C'}, {"BOX26=LOCALUSE", 1, 'D'},
    {"BOX27=OFF", 2, 'C'}, {"BOX27=YESALWAYS", 2, 'B'},
    {"BOX12=ONFILE", 3, 'B'},
    {"BOX13=ONFILE", 4, 'B'},
    {"BOX25=OFF", 5, 'B'},
    {"BOX33=OFF", 6, 'B'},
    {"BOX9=ON", 7, 'A'}, {"BOX9=OFF", 7, 'B'}, {"BOX9=YESALWAYS", 7, 'C'},
    {"BOX12=DATEOFF", 8, 'A'}, {"BOX12=TODAY", 8, 'B'},
    {"BOX24=DOUBLE", 9, 'B'},
    {"BOX31=PROVIDERIDON", 10, 'B'}, {"BOX31=DATEONLY", 10, 'C'}, {"BOX31=OFF", 10, 'D'},
    {"BOX31=PROVIDERIDOFF", 10, 'E'}, {"BOX31=LOCALUSE", 10, 'F'},
    {"TOP=OFF", 11, 'A'}, {"TOP=SYSTEMIDON", 11, 'B'}, {"TOP=SUBMITTERIDON", 11, 'C'},
    {"TOP=INSURANCEIDON", 11, 'D'}, {"TOP=IDOFF", 11, 'E'},
    {"BOX21=DECIMALON", 12, 'B'},
    {"DATECTL=MMDDYY", 13, 'A'}, {"DATECTL=MMDDCCYY", 13, 'B'},
    {"BOX24J=OFF", 14, 'E'}, {"BOX24K=PROVINSID", 14, 'B'}, {"BOX24K=REFSINSID", 14, 'C'},
    {"BOX24K=INSTINSID", 14, 'D'},
    {"FORM=PREPRINTEDNOCHOICE", 15, 'A'}, {"FORM=PREPRINTED", 15, 'B'}, {"FORM=ARTWORK", 15, 'C'},
    {"PROCLINE=DESC10", 16, 'B'}, {"PROCLINE=DESC16", 16, 'C'},
    {"FORM=NORMALELITE", 17, 'A'}, {"FORM=UPPERELITE", 17, 'B'},
    {"BOX20=NO", 18, 'B'}, {"BOX20=YES", 18, 'C'},
    {"BOX20=BOX28", 19, 'B'},
    {"BOX23=SITEID", 20, 'B'},
    {"BOX24E=DX", 21, 'B'}, {"BOX24E=OFF", 21, 'C'},
    {"BOX21=OFF", 22, 'B'},
    {"BOX32=ONALWAYS", 23, 'B'},
    {"BOX24B=1992", 24, 'A'}, {"BOX24B=1984", 24, 'B'}, {"BOX24B=OFF", 24, 'C'},
    {"SETPOS=", 24, 'D'},
    {"BOX33=PHONEOFF", 25, 'A'}, {"BOX33=PHONEON", 25, 'B'},
    {"BOX24G=NORMAL", 26, 'A'}, {"BOX24G=MAX", 26, 'B'}, {"BOX24G=TWOPOS", 26, 'C'},
    {"BOX24G=THREEPOS", 26, 'D'},
    {"BOX24C=OFF", 27, 'B'}, {"SETTOS=", 27, 'C'},
    {"BOX14=OFF", 28, 'B'},
    {"FONT=ARIAL8", 29, 'A'}, {"FONT=COURRIERNEW8", 29, 'B'}, {"FONT=TIMESNEWROMAN8", 29, 'C'},
    {"FONT=SANSERIF8", 29, 'D'}, {"FONT=ARIAL10", 29, 'E'}, {"FONT=COURRIERNEW10", 29, 'F'},
    {"FONT=TIMESNEWROMAN10", 29, 'G'}, {"FONT=SANSERIF10", 29, 'H'}, {"FONT=ARIAL12", 29, 'I'},
    {"FONT=COURRIERNEW12", 29, 'J'}, {"FONT=TIMESNEWROMAN12", 29, 'K'},
    {"FONT=SANSERIF12", 29, 'L'},
    // The whole value is compared: 50 and 55 are not taken for 5.
    {"TOPOFFSET=0", 30, 'Z', true},  {"TOPOFFSET=5", 30, 'B', true},
    {"TOPOFFSET=10", 30, 'C', true}, {"TOPOFFSET=15", 30, 'D', true},
    {"TOPOFFSET=20", 30, 'E', true}, {"TOPOFFSET=25", 30, 'F', true},
    {"TOPOFFSET=30", 30, 'G', true}, {"TOPOFFSET=35", 30, 'H', true},
    {"TOPOFFSET=40", 30, 'I', true}, {"TOPOFFSET=45", 30, 'J', true},
    {"TOPOFFSET=50", 30, 'K', true}, {"TOPOFFSET=55", 30, 'L', true},
    {"TOPOFFSET=60", 30, 'M', true},
    {"BOX4=OFF", 31, 'B'}, {"BOX4=YESALWAYS", 31, 'C'},
    {"BOX6=OFF", 32, 'B'},
    {"BOX8=OFF", 33, 'B'},
    {"BOX10=OFF", 34, 'B'},
    {"BOX11=OFF", 35, 'B'},
    {"BOX29=OFF", 36, 'B'},
    {"BOX30=OFF", 37, 'B'}, {"BOX30=BOX28", 37, 'C'},
    {"BOX24D=DESCRIPTION", 38, 'B'},
    {"FORMREVISION=0805", 39, 'A'}, {"FORMREVISION=1290", 39, 'B'},
    {"TEXTFORMCONTROL=FLAT", 40, 'A'}, {"TEXTFORMCONTROL=FORMFEED", 40, 'B'},
    {"BOX1=OFF", 41, 'B'},
};

// Sections in the order a line is given to the first active one.
enum Section { kSystem, kEnrollment, kClaimScreen, kProcessing, kTranslator, kX12, kClaimForm,
               // kStatement and kReport have no keys; they exist so that their headers end the
               // section before them. kSections is the number of sections and sizes State::active,
               // so it must stay last.
               kStatement, kReport, kSections };

// More than one flag can be set at a time, because the claim-form and [X12-id] headers change
// their own flag and leave the others alone.
struct State {
    bool active[kSections] = {};
    void only(Section s) {
        for (bool& a : active) a = false;
        active[s] = true;
    }
    // For a header whose section does not count in this pass: the lines below it are dropped until
    // another header switches something on.
    void none() {
        for (bool& a : active) a = false;
    }
};

// What one pass over zq.ini gives in one mode.
struct Values {
    // Starts as a copy of the caller's strings, so a flag without a key in the file keeps the
    // letter passed in.
    SettingsStrings strings;
    // The blanks here and below are what the caller gets when the key is absent.
    std::string command = std::string(48, ' ');
    std::string commDirectory = std::string(48, ' ');
    std::string placeOfService = "  ";
    std::string typeOfService = " ";
    long segmentOffset = 0;
    bool support = false;
};

using platform::padTo;

// VAL(): a decimal number from the start of the text, 0 when there is none
// (the whole part; the offset is a count of segments).
long leadingNumber(const std::string& s) {
    // strtol skips leading blanks, accepts a sign and stops at the first character that is no
    // digit: "12.7" gives 12 and "abc" gives 0. A number too large for long gives the nearest
    // limit instead of an error.
    return std::strtol(s.c_str(), nullptr, 10);
}

// The lines of the key file are upper-cased, so the id has to be as well before the exact
// comparison: "p0000001" finds a header with P0000001. Only a to z are changed, independent of the
// locale.
bool sameId(const KeyLine& l, std::string_view prefix, std::string_view id) {
    std::string want(id);
    for (char& c : want) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return l.headerId(prefix) == want;
}

// Applies one line to one section. A line that matches no key, or whose value is too short,
// changes nothing, so the value of an earlier line stays.
void applyKey(const KeyLine& l, Section sec, int mode, Values& v) {
    switch (sec) {
        case kSystem:
            // The flag table goes first; the text keys are tried only when no flag rule matched.
            if (applyFlags(l, kSystemKeys, v.strings.isysini)) return;
            if (l.startsWith("DATACOMMUNICATIONS=")) {
                // The key itself has 19 characters, so a value needs at least two to be taken. The
                // text is stored unpadded, unlike the translator's command below.
                if (l.size() > 20) v.command = l.after("DATACOMMUNICATIONS=");
            } else if (l.startsWith("COMMUNICATIONSDIRECTORY=")) {
                // The key has 24 characters, so again a value of one character is ignored.
                if (l.size() > 25) v.commDirectory = l.after("COMMUNICATIONSDIRECTORY=");
            } else if (l.startsWith("SUPPORT=ONLINE")) {
                v.support = true;
            }
            // DATADIRECTORY= (read by ZQINIA) and SERVICEACCOUNT= have no
            // effect here.
            return;
        case kEnrollment:
            applyFlags(l, kEnrollmentKeys, v.strings.iesini);
            return;
        case kClaimScreen:
            applyFlags(l, kClaimScreenKeys, v.strings.icsini);
            return;
        case kProcessing:
            applyFlags(l, kProcessingKeys, v.strings.iprocini);
            return;
        case kTranslator:
            // Writes the same field as DATACOMMUNICATIONS=, which is why the later of the two
            // lines wins. A command beginning with 0 does not get here, because readValues takes
            // COMMAND=0 as an end line first.
            if (l.startsWith("COMMAND=")) v.command = padTo(l.after("COMMAND="), 48);
            return;
        case kX12:
            if (applyFlags(l, kX12Keys, v.strings.ix12ini)) return;
            // The key has 21 characters, so one character of value is enough.
            if (mode == 21 && l.startsWith("TRANSACTIONSEGOFFSET=") && l.size() > 21) {
                v.segmentOffset = leadingNumber(l.after("TRANSACTIONSEGOFFSET="));
            }
            return;
        case kClaimForm: {
            // The matched rule is kept because SETPOS= and SETTOS= do two things: they set a flag
            // letter and carry a text. SETPOS=11 puts 'D' at position 24 and makes "11" the place
            // of service; SETPOS= alone sets the letter and leaves the text.
            const FlagRule* r = applyFlags(l, kClaimFormKeys, v.strings.ihcfaini);
            if (r && r->key == "SETPOS=") {
                if (l.size() > 7) v.placeOfService = l.after("SETPOS=");
            } else if (r && r->key == "SETTOS=") {
                // Only modes 14 to 19 return this text, so other modes leave it alone.
                if (l.size() > 7 && mode >= 14 && mode <= 19) v.typeOfService = l.after("SETTOS=");
            } else if (!r && l.startsWith("SETTOSUDF")) {
                // Key n belongs to mode 14 + n, so SETTOSUDF3= is read in mode 17 only. The key
                // has 11 characters, and an empty value leaves an earlier SETTOS= in force.
                for (int n = 1; n <= 5; ++n) {
                    std::string key = "SETTOSUDF" + std::to_string(n) + "=";
                    if (l.startsWith(key)) {
                        if (mode == 14 + n && l.size() > 11) v.typeOfService = l.after(key);
                        break;
                    }
                }
            }
            return;
        }
        // Lines of these sections are consumed without effect. kSections is no real section and is
        // listed to make the switch cover the whole enum.
        case kStatement:
        case kReport:
        case kSections:
            return;
    }
}

// Makes one pass for one mode. Headers are tested before keys, and a recognised header is never
// passed to applyKey. The mode matters during the walk as well as for the result, since it decides
// whether [X12] counts and which type-of-service keys apply.
Values readValues(const KeyFile& f, int mode, std::string_view id, const SettingsStrings& in) {
    Values v;
    v.strings = in;
    State st;
    for (const KeyLine& l : f) {
        if (l.startsWith("[SYSTEM]")) st.only(kSystem);
        else if (l.startsWith("[CLAIM SCREEN]")) st.only(kClaimScreen);
        else if (l.startsWith("[PROCESSING]")) st.only(kProcessing);
        else if (l.startsWith("[PROCESSING-") && l.size() > 15) {
            // A section for another id silences everything up to the next header, while a matching
            // one adds to what [PROCESSING] already set, because the strings are not reset between
            // sections. A header of 15 characters or fewer is not seen as one and leaves the
            // active sections as they are.
            if (sameId(l, "[PROCESSING-", id)) st.only(kProcessing);
            else st.none();
        }
        else if (l.startsWith("[ENROLLMENT SCREEN]")) st.only(kEnrollment);
        else if (l.startsWith("[TRANSLATOR]")) st.only(kTranslator);
        else if (l.startsWith("[HCFA1500]") || l.startsWith("[CMS1500]")) st.only(kClaimForm);
        else if (l.startsWith("[HCFA1500-") && l.size() > 13) st.active[kClaimForm] = sameId(l, "[HCFA1500-", id);
        else if (l.startsWith("[CMS1500-") && l.size() > 12) st.active[kClaimForm] = sameId(l, "[CMS1500-", id);
        else if (l.startsWith("[X12]")) {
            // The other sections are cleared in any mode, so that X12 lines are not taken for keys
            // of the section before. In modes other than 20 and 21 they are dropped.
            st.none();
            if (mode == 20 || mode == 21) st.active[kX12] = true;
        }
        else if (l.startsWith("[X12-") && l.size() > 11) st.active[kX12] = sameId(l, "[X12-", id);
        else if (l.startsWith("[STATEMENT]")) st.only(kStatement);
        else if (l.startsWith("[REPORT]")) st.only(kReport);
        else if (l.startsWith("COMMAND=0")) {
            // The translator, X12 and claim-form sections are not in this list and stay active
            // after the end line.
            for (Section s : {kSystem, kEnrollment, kClaimScreen, kProcessing, kStatement, kReport}) {
                st.active[s] = false;
            }
        } else {
            // A line goes to one section at most. If the first active section has no use for it,
            // the next active one is not tried.
            for (int s = 0; s < kSections; ++s) {
                if (st.active[s]) {
                    applyKey(l, static_cast<Section>(s), mode, v);
                    break;
                }
            }
        }
    }
    return v;
}

}  // namespace

// The lengths are part of the contract: 16 or 64 letters, as in "AAB" plus 61. The key tables
// write at fixed positions, up to 15 in the system string and 41 in the claim-form string.
SettingsStrings SettingsStrings::defaults() {
    SettingsStrings s;
    s.isysini = "BAABA$AAAAAAAAAA";
    s.iesini = "BAAAAAAAAAAAAAAA";
    s.icsini = "BAAAAAAAAAAAAAAA";
    s.iprocini = std::string(64, 'A');
    s.iset5ini = "AAB" + std::string(61, 'A');
    s.ihcfaini = std::string(64, 'A');
    // These are indexes counted from 0; the remaining letters stay 'A'.
    s.ihcfaini[7] = 'B';
    s.ihcfaini[10] = 'B';
    s.ihcfaini[14] = 'B';
    s.ihcfaini[28] = 'G';
    s.iset7ini = std::string(16, 'A');
    s.iset8ini = "AAAB" + std::string(12, 'A');
    s.iset9ini = std::string(16, 'A');
    s.ix12ini = "AAB" + std::string(61, 'A');
    return s;
}

std::string* SettingsStrings::byMode(int mode) {
    // Reuses the const overload so that the mode table exists once. Removing const is allowed here
    // because this overload is called on a non-const object.
    return const_cast<std::string*>(static_cast<const SettingsStrings*>(this)->byMode(mode));
}

const std::string* SettingsStrings::byMode(int mode) const {
    switch (mode) {
        case 1: return &isysini;
        case 2: return &iesini;
        case 3: return &icsini;
        case 4: return &iprocini;
        case 5: return &iset5ini;
        case 6: return &ihcfaini;
        case 7: return &iset7ini;
        case 8: return &iset8ini;
        case 9: return &iset9ini;
        case 20: return &ix12ini;
        default: return nullptr;
    }
}

std::string ZQINI(const KeyFile& zqIni, int mode, std::string_view id, const SettingsStrings& in) {
    Values v = readValues(zqIni, mode, id, in);
    // A null pointer means the mode has no settings string, and the result is one of the single
    // values below.
    if (const std::string* str = v.strings.byMode(mode)) return *str;
    switch (mode) {
        case 10:
        case 11: return v.command;
        case 12: return v.commDirectory;
        case 13: return v.placeOfService;
        case 14: case 15: case 16: case 17: case 18: case 19: return v.typeOfService;
        case 21: return std::to_string(v.segmentOffset);
        case 28: return v.support ? "1" : "0";
        default: return {};
    }
}

// Scans on its own rather than through readValues. Other headers do not end [SYSTEM] here, so a
// DATADIRECTORY= line below a later [REPORT] still counts, while one after COMMAND=0 does not.
std::string ZQINIA(const KeyFile& zqIni, int mode, std::string_view fallback) {
    bool system = false;
    std::string value;
    for (const KeyLine& l : zqIni) {
        if (l.startsWith("[SYSTEM]")) system = true;
        else if (l.startsWith("COMMAND=0")) system = false;
        else if (system && l.startsWith("DATADIRECTORY=")) {
            std::string v = l.after("DATADIRECTORY=");
            // A blank value is passed over, so it cannot erase a directory given earlier.
            if (v.find_first_not_of(' ') != std::string::npos) value = v;
        }
    }
    if (!value.empty()) return value;
    return mode == 1 ? std::string(fallback) : std::string();
}

SettingsStrings buildSettings(const std::filesystem::path& dir, const SettingsStrings& from,
                              std::string_view id) {
    KeyFile f = readZqIni(dir);
    if (!f.found()) return from;
    SettingsStrings out = from;
    // One pass per string, each starting from the same input, because [X12] is honoured only in
    // the pass for mode 20. The list may hold only modes that byMode knows, since its pointer is
    // used without a test. The temporary Values lives until the assignment is done, so the copy is
    // taken in time.
    for (int mode : {1, 2, 3, 4, 5, 6, 7, 8, 20}) {
        *out.byMode(mode) = *readValues(f, mode, id, from).strings.byMode(mode);
    }
    return out;
}

}  // namespace zq::shell

namespace zq::shell {

// Works with error codes, so a folder that is missing or cannot be opened gives an empty path
// instead of an exception.
std::filesystem::path findZqIni(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const char* name : {"zq.ini", "ZQ.INI"}) {
        fs::path p = dir / name;
        // Requires a regular file: a directory with this name is passed over.
        if (fs::is_regular_file(p, ec)) return p;
    }
    // Reached only when both fixed spellings fail, for a name such as "Zq.Ini" on a case-sensitive
    // file system. If several such spellings exist, the directory order decides, and that is
    // unspecified.
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        for (char& c : n) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (n == "zq.ini" && e.is_regular_file(ec)) return e.path();
    }
    return {};
}

KeyFile readZqIni(const std::filesystem::path& dir) {
    std::filesystem::path p = findZqIni(dir);
    // The empty KeyFile makes the callers fall back to their input or defaults.
    if (p.empty()) return {};
    return KeyFile::load(p, 80);
}

std::string ZQINI(platform::Session& s, int mode, std::string_view id, const SettingsStrings& in) {
    // The session's current directory is looked up on each call, so after a change of directory
    // the next call reads the other folder's file.
    return ZQINI(readZqIni(s.cwd()), mode, id, in);
}

std::string ZQINIA(platform::Session& s, int mode, std::string_view fallback) {
    return ZQINIA(readZqIni(s.cwd()), mode, fallback);
}

SettingsStrings buildSettings(platform::Session& s, const SettingsStrings& from, std::string_view id) {
    return buildSettings(s.cwd(), from, id);
}

// Builds in two layers. The second starts from the result of the first, so the data directory
// overrides only the flags it names: CHECKDOB=ON in the program directory gives 'B', and
// CHECKDOB=OFF in the data directory turns it back to 'A'.
SettingsStrings startSettings(platform::Session& s) {
    SettingsStrings out = buildSettings(s.programDir(), SettingsStrings::defaults(), "?");
    std::error_code ec;
    // equivalent compares the folders themselves, so two spellings of one path count as the same
    // and the file is not applied twice. On an error it returns false, and the current directory
    // is then tried as well; without a zq.ini there, the first layer is returned unchanged.
    if (!std::filesystem::equivalent(s.programDir(), s.cwd(), ec)) out = buildSettings(s.cwd(), out, "?");
    return out;
}

}  // namespace zq::shell
