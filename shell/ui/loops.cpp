// The screen-flow loops as data, and the one engine that runs them.
#include <initializer_list>
#include <vector>

#include "database/openers.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/kit.hpp"
#include "shell/ui/admin.hpp"
#include "shell/ui/navigation.hpp"
#include "platform/text.hpp"

namespace zq::shell {

// ---- navigation codes

std::string navNext(std::string_view code) { return code.size() >= 3 ? std::string(code.substr(0, 3)) : std::string(); }

using platform::substr1;

void ScreenTable::add(std::string number, ScreenController controller) {
    screens_[std::move(number)] = std::move(controller);
}

const ScreenController* ScreenTable::find(std::string_view number) const {
    auto it = screens_.find(number);
    return it == screens_.end() || !it->second ? nullptr : &it->second;
}

std::vector<std::string> ScreenTable::numbers() const {
    std::vector<std::string> out;
    for (const auto& [number, controller] : screens_)
        if (controller) out.push_back(number);
    return out;
}

namespace {

// What a loop does around one screen.
enum Rule : unsigned {
    kNone = 0,
    kTakeBatch = 1u << 0,              // after: batch id from characters 10-21, or carrier 10-17
                                       // and batch 18-29 from a code that carries both
    kTakeCarrierBatchInvoice = 1u << 1, // after: carrier 10-17, batch 18-29, invoice 30-39
    kLookUpPerson = 1u << 2,           // after: the invoice's person from qdb120
    kTakeInvoice = 1u << 3,            // after: invoice id from characters 10-19
    kTakeForm = 1u << 4,               // after: the form or mode digit, character 40
    kClearGuarantorCoverage = 1u << 5, // after
    kTakeCase = 1u << 6,               // after: case id from characters 10-17
    kTakeClearing = 1u << 7,           // after: clearing service from characters 40-47
    kClearBatch = 1u << 8,             // after
    kClearInvoicePerson = 1u << 9,     // after
    kTakeCarrierBatch = 1u << 10,      // after: carrier 10-17, batch 18-29
    kKeepInsured = 1u << 11,           // after: a 27-character code gives the insured (20-27), cut to 19
    kNeeds17 = 1u << 12,               // before: only with a 17-character code, else the loop ends
    kNeeds19 = 1u << 13,               // before: only with a 19-character code, else the loop ends
    kDemographicsMode = 1u << 14,      // the loop's demographics mode applies
    kCompile = 1u << 15,               // a compile screen: gets the CompileValues
    kClearingCompile = 1u << 16,       // CSBATCH510's 213: asks, compiles, ends
};

struct LoopScreen {
    const char* number;
    unsigned rules = kNone;
    const char* replacement = nullptr;   // the screen is replaced by this start code
};

struct LoopDef {
    const char* name;
    const char* errorPrefix;             // "Base Loop Error" text; nullptr: none
    const char* nineNineNine;            // the alert for "999"; nullptr: an unknown screen
    std::vector<LoopScreen> screens;
};

// The screens the patient loops share.
constexpr LoopScreen kCoverage{"140", kKeepInsured};
constexpr LoopScreen kDemographics{"129", kDemographicsMode};
constexpr LoopScreen kGuarantorSelector{"130"};
constexpr LoopScreen kGuarantor{"137", kNeeds17};
constexpr LoopScreen kEnrollment{"196", kNeeds19};

const LoopDef kCBATCH510{
    "CBATCH510", "Error Code: CBATCH710 : ", "999 error",
    {{"104", kTakeBatch}, {"105"}, {"106", kTakeCarrierBatchInvoice | kLookUpPerson}, {"059"},
     {"107"}, {"125"}, {"213", kCompile}, {"467", kCompile}, {"481", kCompile}, {"068"}, {"090"},
     {"129"}, {"139"}}};

const LoopDef kGBATCH510{
    "GBATCH510", "Error Code: GBATCH510 : ", nullptr,
    // 105 is where 080's "Create Batch" hands the new batch over.
    {{"046", kTakeBatch}, {"080", kTakeBatch}, {"105"}, {"052"}, {"059"}, {"068"}, {"090"}, {"125"},
     {"213", kCompile}, {"047", kTakeCarrierBatch | kClearInvoicePerson}, kCoverage, kDemographics,
     kGuarantorSelector, kGuarantor, kEnrollment}};

const LoopDef kREMITBATCH{
    "REMITBATCH", "Error Code: REMITBATCH : ", nullptr,
    {{"412", kTakeBatch}, {"411", kClearBatch}, {"414"}, {"089"}}};

const LoopDef kCSBATCH510{
    "CSBATCH510", nullptr, "999 Error",
    {{"292", kTakeClearing}, {"059"}, {"125"}, {"090"}, {"068"}, {"213", kClearingCompile}}};

const LoopDef kZQ_J712{
    "ZQ_J712", "Error Code: PATACCT712 : ", nullptr,
    {{"234", kNone, "309000309"}, {"255", kNone, "310000310"}, {"059"}, {"278"}, {"254"},
     {"310", kTakeCarrierBatchInvoice | kTakeForm | kClearGuarantorCoverage},
     {"309", kTakeCarrierBatchInvoice | kTakeForm | kClearGuarantorCoverage}, kCoverage,
     kDemographics, kGuarantorSelector, kGuarantor, kEnrollment, {"139"}}};

const LoopDef kCTLD72504A{
    "CTLD72504A", "Error Code: PATACCT725 : ", nullptr,
    {{"052"}, {"059"}, kCoverage, kDemographics, kGuarantorSelector, kGuarantor, kEnrollment,
     {"031", kTakeInvoice}, {"032"}, {"081", kTakeCarrierBatchInvoice | kTakeForm}, {"112"}, {"139"},
     {"168", kTakeInvoice}, {"434", kTakeInvoice}}};

const LoopDef kPATACCT713{
    "PATACCT713", "Error Code: PATACCT713 : ", nullptr,
    {{"ZZZ", kNone, "309000309"}, {"274"}, {"273"}, {"277", kTakeCase}, kCoverage, kDemographics,
     kGuarantorSelector, kGuarantor, kEnrollment, {"275"}, {"356"}}};

const LoopDef kPATACCTOLD{
    "PATACCTOLD", "Error Code: PATACC : ", nullptr,
    {{"059"}, {"254"}, {"255"}, {"234"}, kCoverage, kDemographics, kGuarantorSelector, kGuarantor,
     {"139"}, kEnrollment}};

const LoopScreen* findScreen(const LoopDef& def, std::string_view number) {
    for (const LoopScreen& sc : def.screens)
        if (number == sc.number) return &sc;
    return nullptr;
}

// The person of an invoice: characters 1-8 of QDB12C; "" when the invoice
// is not on file. Opened in work areas of its own and closed again.
std::string personOfInvoice(platform::Session& s, std::string_view invoice) {
    if (invoice.empty()) return {};
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF1201(areas)) return {};
    platform::Table& t = areas.current();
    std::string person;
    if (t.seek(invoice) && !t.eof()) person = t.str("QDB12C").substr(0, 8);
    areas.closeAll();
    while (!person.empty() && person.back() == ' ') person.pop_back();
    return person;
}

struct LoopRun {
    Admin& a;
    const LoopDef& def;
    int demographicsMode = 0;
};

void applyAfter(LoopRun& run, unsigned rules, std::string& code, NavIds& ids) {
    if (rules & kTakeBatch) {
        // A batch id begins with "PB", a carrier id never does.
        if (code.size() >= 29 && code.compare(9, 2, "PB") != 0 && code.compare(17, 2, "PB") == 0) {
            ids.carrier = substr1(code, 10, 8);
            ids.batch = substr1(code, 18, 12);
        } else {
            ids.batch = substr1(code, 10, 12);
        }
    }
    if (rules & (kTakeCarrierBatchInvoice | kTakeCarrierBatch)) {
        ids.carrier = substr1(code, 10, 8);
        ids.batch = substr1(code, 18, 12);
    }
    if (rules & kTakeCarrierBatchInvoice) ids.invoice = substr1(code, 30, 10);
    if (rules & kTakeInvoice) ids.invoice = substr1(code, 10, 10);
    if (rules & kTakeForm) ids.form = substr1(code, 40, 1);
    if (rules & kClearGuarantorCoverage) ids.guarantor.clear(), ids.coverage.clear();
    if (rules & kTakeCase) ids.caseId = substr1(code, 10, 8);
    // The clearing service the loop started with stays unless a code names another.
    if ((rules & kTakeClearing) && code.size() >= 47) ids.clearing = substr1(code, 40, 8);
    if (rules & kClearBatch) ids.batch.clear();
    if (rules & kClearInvoicePerson) ids.invoice.clear(), ids.person = "?";
    if (rules & kLookUpPerson) {
        std::string person = personOfInvoice(run.a.s, ids.invoice);
        ids.person = person.empty() ? "?" : person;
    }
    if ((rules & kKeepInsured) && code.size() >= 27) {
        ids.insured = substr1(code, 20, 8);
        code.resize(19);
    }
}

// CSBATCH510's compile: asks, runs the clearing service's X12 837 compile
// (the screen table's 213 called from this loop) and ends the loop. A
// compile that did not go through (it said why) names the screen to go on
// with instead of ending, and is not reported complete.
std::string clearingCompile(LoopRun& run, const ScreenController& compile, ScreenCall& call) {
    Admin& a = run.a;
    if (!a.s.messages().yesNo("Compile Batch", "Begin Compiling Clearing Service Batch?", false))
        return "292213292";
    const std::string next = compile(call);
    if (navNext(next) != "000") return next;
    a.s.messages().alert({"Clearing Service Compile Batch Complete."});
    return "000000000";
}

void runLoop(Admin& a, const LoopDef& def, std::string code, NavIds ids, int demographicsMode = 0) {
    auto step = a.trail.enter(def.name);
    LoopRun run{a, def, demographicsMode};
    const CompileValues compileValues;
    std::string previous;                 // the code the last screen was called with
    int unasked = 0;                      // screens not in this version asked for without a choice
    for (;;) {
        const std::string next = navNext(code);
        if (next == "000") return;
        if (next == "999" && def.nineNineNine) {
            a.s.messages().alert({def.nineNineNine});
            return;
        }
        const LoopScreen* sc = findScreen(def, next);
        if (!sc) {
            if (def.errorPrefix) a.s.messages().message("Base Loop Error", def.errorPrefix + code);
            return;
        }
        if (sc->replacement) {
            code = sc->replacement;
            continue;
        }
        if ((sc->rules & kNeeds17) && code.size() != 17) return;
        if ((sc->rules & kNeeds19) && code.size() != 19) return;
        if (sc->rules & kNeeds17) ids.guarantor = substr1(code, 10, 8);
        if (sc->rules & kNeeds19) ids.coverage = substr1(code, 10, 10);
        const ScreenController* controller = a.screens.find(next);
        if (!controller) {
            // Named as the user asked for it (the button or menu item); the
            // screen it was asked from opens again with the same ids. A
            // screen that asks again by itself ends the loop.
            const std::string what = platform::trimmed(a.kit().lastChoice());
            a.kit().notAvailable(what.empty() ? "This function" : what);
            if (previous.empty() || (what.empty() && ++unasked > 1)) return;
            code = previous;
            continue;
        }
        ScreenCall call{a, a.s, def.name, code, ids};
        if (sc->rules & kDemographicsMode) call.mode = run.demographicsMode;
        if (sc->rules & (kCompile | kClearingCompile)) call.compile = &compileValues;
        auto screenStep = a.trail.enter("screen " + next);
        if (sc->rules & kClearingCompile) {
            code = clearingCompile(run, *controller, call);
            continue;
        }
        a.kit().noteChoice({});
        previous = code;
        code = (*controller)(call);
        applyAfter(run, sc->rules, code, ids);
    }
}

// ---- the patient loops' common start

// The patient picker; "" when the user left it without a patient.
std::string choosePatient(Admin& a, std::string_view loop, const std::string& hint, NavIds& ids) {
    const ScreenController* picker = a.screens.find("028");
    if (!picker) {
        const std::string what = platform::trimmed(a.kit().lastChoice());
        a.kit().notAvailable(what.empty() ? "Select Patient" : what);
        return {};
    }
    ids.person = hint;
    ScreenCall call{a, a.s, loop, "028000028", ids};
    std::string person = (*picker)(call);
    return person.size() == 8 ? person : std::string();
}

bool lastNameEmpty(platform::Session& s, const std::string& person) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::QDBF0401(areas)) return false;
    platform::Table& t = areas.current();
    bool empty = t.seek(person) && !t.eof() && t.trim("QDB04D").empty();
    areas.closeAll();
    return empty;
}

void patientLoop(Admin& a, const LoopDef& def, const std::string& start, const std::string& hint,
                 int demographicsMode = 0) {
    NavIds ids;
    std::string person = choosePatient(a, def.name, hint, ids);
    if (person.empty()) return;
    ids.person = person;
    std::string code = start;
    if (lastNameEmpty(a.s, person)) code = "129000" + substr1(start, 7, 3);
    runLoop(a, def, code, ids, demographicsMode);
}

// Letter K of the institution's qdb260 row ("B" when there is none).
char institutionLetter(Admin& a) {
    char letter = 'B';
    if (a.institutionId == "?") return letter;
    platform::WorkAreas areas(a.s);
    areas.select(1);
    if (!database::QDBF2601(areas)) return letter;
    platform::Table& t = areas.current();
    if (t.seek(a.institutionId) && !t.eof()) {
        std::string k = t.str("QDB26K");
        if (!k.empty() && k[0] != ' ') letter = k[0];
    }
    areas.closeAll();
    return letter;
}

void inquiryLoop(Admin& a, const char* loop, const char* selector, const char* name) {
    auto step = a.trail.enter(loop);
    for (;;) {
        const ScreenController* pick = a.screens.find(selector);
        if (!pick) {
            a.kit().notAvailable(name);
            return;
        }
        NavIds ids;
        ScreenCall call{a, a.s, loop, std::string(selector) + "000" + selector, ids};
        std::string invoice = (*pick)(call);
        if (invoice == "?" || invoice.empty()) return;
        std::string person = personOfInvoice(a.s, invoice);
        if (person.empty()) return;
        PATACCT(a, person);
    }
}

}  // namespace

void CBATCH510(Admin& a) { runLoop(a, kCBATCH510, "104000104", {}); }

void GBATCH510(Admin& a) {
    runLoop(a, kGBATCH510, a.institutionId == "?" ? "046000046" : "080000080", {});
}

void REMITBATCH(Admin& a) { runLoop(a, kREMITBATCH, "412000412", {}); }

void CSBATCH510(Admin& a) {
    NavIds ids;
    {
        platform::WorkAreas areas(a.s);
        areas.select(1);
        // Without a clearing service there is nothing to process: it says so
        // (instead of returning without a word).
        auto none = [&] {
            areas.closeAll();
            a.s.messages().message("Clearing Service Batch Processing",
                                   "There is no clearing service in this database. Add one with Files > Clearing Service.");
        };
        if (!database::QDBF5001(areas)) return none();
        platform::Table& cs = areas.current();
        cs.goTop();
        while (!cs.eof() && cs.deleted()) cs.skip();
        if (cs.eof()) return none();
        ids.clearing = cs.trim("QDB50A");
        areas.select(2);
        char letter = ' ';
        if (database::QDBF0201(areas)) {
            platform::Table& contract = areas.current();
            if (contract.seek(ids.clearing) && !contract.eof()) letter = contract.str("QDB02I")[0];
        }
        ids.transmission = letter == 'E' ? "I" : letter == 'F' ? "J" : "H";
        areas.closeAll();
    }
    runLoop(a, kCSBATCH510, "292000292", ids);
}

void ZQ_J712(Admin& a, const std::string& person) {
    const int mode = institutionLetter(a) == 'A' ? 2 : 0;
    patientLoop(a, kZQ_J712, a.institutionId == "?" ? "309000309" : "310000310", person, mode);
}

void CTLD72504A(Admin& a, const std::string& person) { patientLoop(a, kCTLD72504A, "031000031", person); }

void PATACCT713(Admin& a, const std::string& person) { patientLoop(a, kPATACCT713, "277000277", person); }

void PATACCTOLD(Admin& a, const std::string& person) {
    if (a.settings.isysini.size() >= 15 && a.settings.isysini[14] == 'F') {
        patientLoop(a, kPATACCT713, "277000277", person);
        return;
    }
    patientLoop(a, kPATACCTOLD, a.institutionId == "?" ? "234000234" : "255000255", person);
}

void PATACCT(Admin& a, const std::string& person) {
    auto step = a.trail.enter("PATACCT");
    const char type = a.settings.icsini.size() >= 2 ? a.settings.icsini[1] : 'A';
    switch (type) {
    case 'A': ZQ_J712(a, person); break;
    case 'B': CTLD72504A(a, person); break;
    case 'C': PATACCT713(a, person); break;
    default:
        a.s.messages().alert({"The configured Claim Screen Type is not available in this product."});
        break;
    }
}

void INVINQ510(Admin& a) { inquiryLoop(a, "INVINQ510", "282", "Invoice Inquiry"); }
void SUSINQT510(Admin& a) { inquiryLoop(a, "SUSINQT510", "027", "Suspended Inquiry"); }

std::string ZQXOP(Admin& a, int mode, std::string_view first, std::string_view second,
                  std::string_view sysini, std::string_view supplement) {
    if (mode == 1) return "1";
    if (mode != 2) return {};
    const char letter = sysini.size() >= 15 ? sysini[14] : 'A';
    if (letter == 'C') return CTLD43200(a.s, supplement);
    if (letter != 'B' && letter != 'D' && letter != 'E') return {};
    auto it = a.options.find(letter);
    if (it == a.options.end() || !it->second) {
        static const char* const kNames[] = {"The DME supplement", "", "The anesthesia options",
                                             "The spinal manipulation supplement"};
        a.kit().notAvailable(kNames[letter - 'B']);
        return std::string(supplement);
    }
    return it->second(a, first, second, supplement);
}

}  // namespace zq::shell
