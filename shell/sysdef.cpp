/*
 * Keeps the user defaults of a system in its variable file and holds no copy between calls.
 * Reading starts from the built-in values and replaces them with what the file holds; writing
 * reads first, changes some fields and then builds the whole variable set again. The file stores
 * letters for the three coded fields, while the dialog form carries texts, so the form functions
 * translate in both directions through the code tables.
 */
#include "shell/sysdef.hpp"

#include "codes/tables/codetables.hpp"
#include "platform/error.hpp"
#include "platform/memvars.hpp"
#include "platform/messages.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace zq::shell {

namespace {

using platform::Date;
using platform::Value;

std::string fileName(std::string_view systemId) { return std::string(systemId) + ".def"; }

// The fixed values of SYSDEFA .. SYSDEFO.
void setFixed(platform::MemVars& v) {
    // A null entry stands for the number 0, while "" is an empty character value, so the two must
    // not be swapped. The table needs 15 entries to match the loop below, whose last index, 14,
    // gives the name SYSDEFO.
    static const char* const letters[] = {"",  "",  "A", nullptr, "A", "A", "H", "B",
                                          "D", "A", "C", "A",     "H", "E", "H"};
    for (int i = 0; i < 15; ++i) {
        std::string name = "SYSDEF" + std::string(1, static_cast<char>('A' + i));
        if (letters[i]) v.set(name, Value::chr(letters[i]));
        else v.set(name, Value::num(platform::Decimal::fromInt(0)));
    }
}

// These names and types must agree with the takeText and takeDate calls in readUserDefaults: a
// character value stored where a date is expected would make the next read reject the whole file.
void setDefaults(platform::MemVars& v, const UserDefaults& d) {
    v.set("SYSDEFP", Value::chr(d.state));
    v.set("SYSDEFQ", Value::chr(d.areaCode));
    v.set("SYSDEFR", Value::chr(d.placeOfService));
    v.set("SYSDEFS", Value::chr(d.typeOfService));
    v.set("SYSDEFT", Value::chr(d.relatedTo));
    v.set("SYSDEFU", Value::date(d.startDate));
    v.set("SYSDEFV", Value::date(d.billingDate));
    v.set("SYSDEFW", Value::date(d.serviceDate));
    v.set("SYSDEFZ", Value::chr(d.nine));
}

// An absent variable leaves `out` as it was, so the caller's built-in value stands. The flag is
// only ever set here, not cleared, which lets one flag collect the result of a whole run of calls.
void takeText(const platform::MemVars& v, const char* name, std::string& out, bool& damaged) {
    Value x;
    if (!v.get(name, x)) return;
    if (x.type() == Value::Type::Character) out = x.asString();
    else damaged = true;
}

// Same contract as takeText: absent keeps the date already in `out`, a wrong type only raises the
// flag.
void takeDate(const platform::MemVars& v, const char* name, Date& out, bool& damaged) {
    Value x;
    if (!v.get(name, x)) return;
    if (x.type() == Value::Type::Date) out = x.asDate();
    else damaged = true;
}

void alertDamaged(platform::Session& s, const std::string& name, const std::string& why) {
    s.messages().alert({"Defaults file " + name + " cannot be read.", why,
                        "The built-in defaults are used."});
}

// Starts from an empty variable set, so nothing carries over from the old file unless it is in
// `d`. A write failure ends in an alert and is not reported to the caller, which carries on as
// after a success.
void save(platform::Session& s, std::string_view systemId, const UserDefaults& d) {
    platform::MemVars v;
    setFixed(v);
    setDefaults(v, d);
    const std::string name = fileName(systemId);
    try {
        v.save(s.resolve(name), "SYSDEF");
    } catch (const platform::Error& e) {
        s.messages().alert({"Defaults file " + name + " cannot be written.", e.what()});
    }
}

}  // namespace

UserDefaults builtInUserDefaults() {
    UserDefaults d;
    // One call to today() feeds all three dates, so they agree even when midnight passes.
    d.startDate = d.billingDate = d.serviceDate = Date::today();
    return d;
}

UserDefaults readUserDefaults(platform::Session& s, std::string_view systemId) {
    UserDefaults d = builtInUserDefaults();
    const std::string name = fileName(systemId);
    // A missing file is a normal state and gives no alert, unlike the failures below.
    if (!platform::fileExists(name, s.cwd())) return d;
    platform::MemVars v;
    try {
        v.restore(s.resolve(name));
    } catch (const platform::Error& e) {
        alertDamaged(s, name, e.what());
        return builtInUserDefaults();
    }
    // Without this test an empty set would pass as good, since takeText and takeDate accept absent
    // variables.
    if (v.all().empty()) {
        alertDamaged(s, name, "It holds no defaults.");
        return d;
    }
    bool damaged = false;
    // The values go into a copy so that one wrong type discards them all. If SYSDEFP holds a good
    // state but SYSDEFU is text, the caller gets `d` with the built-in state too, not a mixture.
    UserDefaults r = d;
    takeText(v, "SYSDEFP", r.state, damaged);
    takeText(v, "SYSDEFQ", r.areaCode, damaged);
    takeText(v, "SYSDEFR", r.placeOfService, damaged);
    takeText(v, "SYSDEFS", r.typeOfService, damaged);
    takeText(v, "SYSDEFT", r.relatedTo, damaged);
    takeDate(v, "SYSDEFU", r.startDate, damaged);
    takeDate(v, "SYSDEFV", r.billingDate, damaged);
    takeDate(v, "SYSDEFW", r.serviceDate, damaged);
    takeText(v, "SYSDEFZ", r.nine, damaged);
    if (damaged) {
        alertDamaged(s, name, "A default is stored with the wrong type.");
        return d;
    }
    return r;
}

// The numbers 1 to 8 follow SYSDEFP to SYSDEFW, and 9 is SYSDEFZ. Because each call reads the file
// again, a damaged file raises its alert on each call.
platform::Value SETDEF(platform::Session& s, std::string_view systemId, int n) {
    const UserDefaults d = readUserDefaults(s, systemId);
    switch (n) {
        case 1: return Value::chr(d.state);
        case 2: return Value::chr(d.areaCode);
        case 3: return Value::chr(d.placeOfService);
        case 4: return Value::chr(d.typeOfService);
        case 5: return Value::chr(d.relatedTo);
        case 6: return Value::date(d.startDate);
        case 7: return Value::date(d.billingDate);
        case 8: return Value::date(d.serviceDate);
        case 9: return Value::chr(d.nine);
        default: return {};
    }
}

void ZQIDEF(platform::Session& s, std::string_view systemId, std::string_view /*version*/) {
    UserDefaults d = readUserDefaults(s, systemId);
    // The start date is left as read, so it stays at the stored day while the other two move on.
    d.billingDate = d.serviceDate = Date::today();
    save(s, systemId, d);
}

void GEN01600(platform::Session& s, std::string_view systemId, const Date& startDate,
              const Date& billingDate, const Date& serviceDate, std::string_view state,
              std::string_view areaCode, std::string_view placeOfServiceText,
              std::string_view typeOfServiceText, std::string_view relatedToText) {
    UserDefaults d = readUserDefaults(s, systemId);   // keeps SYSDEFZ
    d.startDate = startDate;
    d.billingDate = billingDate;
    d.serviceDate = serviceDate;
    d.state = std::string(state);
    d.areaCode = std::string(areaCode);
    // The dialog's texts are turned back into letters here, the reverse of the mode "C" calls in
    // userDefaultsForm. Storing the texts themselves would put them where readers expect letters.
    d.placeOfService = codes::CTLDT0024(placeOfServiceText, "U").text;
    d.typeOfService = codes::CTLDT0025(typeOfServiceText, "U").text;
    d.relatedTo = codes::CTLDT0016(relatedToText, "U").text;
    save(s, systemId, d);
}

void CTL01600A() {}

UserDefaultsForm userDefaultsForm(platform::Session& s, std::string_view systemId) {
    const UserDefaults d = readUserDefaults(s, systemId);
    UserDefaultsForm f;
    f.startDate = d.startDate;
    f.billingDate = d.billingDate;
    f.serviceDate = d.serviceDate;
    f.state = d.state;
    f.areaCode = d.areaCode;
    f.placeOfService = codes::CTLDT0024(d.placeOfService, "C").text;
    f.typeOfService = codes::CTLDT0025(d.typeOfService, "C").text;
    f.relatedTo = codes::CTLDT0016(d.relatedTo, "C").text;
    // The lists are requested with the stored letter from `d`, not with the text just placed in
    // the form.
    f.placeOfServiceList = codes::CTLDT0024(d.placeOfService, "D").list;
    f.typeOfServiceList = codes::CTLDT0025(d.typeOfService, "D").list;
    f.relatedToList = codes::CTLDT0016(d.relatedTo, "D").list;
    return f;
}

// The three pick lists in the form are for display and are not written.
void saveUserDefaultsForm(platform::Session& s, std::string_view systemId, const UserDefaultsForm& f) {
    GEN01600(s, systemId, f.startDate, f.billingDate, f.serviceDate, f.state, f.areaCode,
             f.placeOfService, f.typeOfService, f.relatedTo);
}

}  // namespace zq::shell
