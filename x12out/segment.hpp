// The compile context every segment builder takes, and the builder
// convention they all follow.
//
// A builder returns one segment as text ("" when nothing is to be written):
//
//     SegmentBuilder b(c, prefix, "NM1", &tokens);
//     if (!b.on()) return "";                       // prefix + "NM1" not ON
//     b.fixed(1, "85");                             // switchable, not configurable
//     b.resolved(3, name);                          // configured value resolved, key = default
//     b.raw(4, first);                              // configured value as written
//     b.put(8, pick);                               // a value picked earlier (b.pick...)
//     return b.finish();                            // "NM1*85**NAME*FIRST~" or ""
//
// Each element is written only when the switch of prefix + element name
// ("AC.NM103") is ON; an element that is off is left out with its
// separator, so the following elements move one place to the left. A
// configured value (the value look-up of prefix + element, not blank)
// replaces the default; "." gives an empty element.
//
// Separator characters never come from data: a separator character inside
// a data value (or a configured value) becomes a blank, so no value adds an
// element or a segment. A configured value may hold the sub-element
// separator (a composite written out in zq.cfg). Composites built by a
// builder escape each part and join them with the sub-element separator.
//
// A segment none of whose elements carries data is not written: an
// element-less segment ("PRV~") is not valid X12.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/session.hpp"
#include "x12out/claimrows.hpp"
#include "x12out/config.hpp"
#include "x12out/family.hpp"
#include "x12out/writer.hpp"

namespace zq::x12out {

class RowReader;

// One compile call's fixed values. The ElementConfig it is made from must
// outlive it (it keeps references to the element rows and tables).
struct Compile {
    Compile(platform::Session& session, const ElementConfig& config, const Separators& separators);

    platform::Session& s;
    const ElementTable& elements;
    const TableList& tables;
    Separators seps;
    std::string ix12ini;            // the X12 settings string (defaults unless set)
    std::string institution = "?";  // "?" in a provider-based system
    std::string provider;           // the compile's provider
    std::string batch;              // processing batch "PB" + 10 digits
    std::string carrier;            // carrier id (8)
    std::string clearing = "?";     // clearing-service id, "?" for a carrier batch
    platform::Date today;           // the compile's date (today)
    std::string hhmm;               // the compile's time, "HHMM"
    // Compile-log lines (the GS builder's contract lines); empty: no log.
    std::function<void(const std::string&)> log;
    // A reader that keeps the base tables open for the whole call (see
    // x12out/rows.hpp); nullptr: each builder opens and closes its own.
    RowReader* rows = nullptr;
    // The rows of the claim at hand (x12out/claimrows.hpp).
    mutable ClaimRows claim;
    // The transaction set family (x12out/family.hpp): ST01 and GS01
    // defaults, the transaction configuration row.
    const Family* family = &claimFamily();

    bool institutionBased() const { return institution != "?"; }
    bool clearingCompile() const { return !clearing.empty() && clearing != "?"; }
    // The institution, or the provider when the system is provider based.
    std::string owner() const { return institutionBased() ? institution : provider; }
    // Letter n (1-based) of the X12 settings string; 'A' beyond its end.
    char x12Letter(int n) const;
    // The NPI choice: letter 9 (NPI=ON "A", the default; NPI=OFF "B").
    bool npiOn() const { return x12Letter(9) == 'A'; }
    // "1" + characters 5-12 of the batch number (the key of several
    // configured control numbers).
    std::string batchKey() const;

    // The implementation guide the functional group names in GS08
    // ("005010X222A1", "004010X098A1" ...; set by settleSeparators). A 5010
    // guide brings the 5010 rules of the builders (see x12out/README.md);
    // any other keeps the 4010-era values unchanged.
    std::string guide;
    bool v5010() const { return guide.starts_with("00501"); }
    // A 5010 institutional guide (X223).
    bool v5010Institutional() const { return v5010() && guide.find("X223") != std::string::npos; }
};

// A value picked for an element: the configured text or the default, and
// whether it came from zq.cfg.
struct Pick {
    std::string text;
    bool configured = false;
};

class SegmentBuilder {
public:
    SegmentBuilder(const Compile& c, std::string_view prefix, std::string_view id,
                   const Tokens* tokens = nullptr);

    // The segment's own switch (prefix + id).
    bool on() const { return on_; }
    // The switch of element n (prefix + id + two digits).
    bool elementOn(int n) const;
    // "NM103": id + two digits.
    std::string elementName(int n) const;
    // The value look-up of element n, "." as "" (CTL21302D); configured(n)
    // tells whether the raw look-up is not blank.
    std::string configuredText(int n) const;
    bool configured(int n) const;

    // Picks: the configured value when there is one, else the default.
    Pick pickRaw(int n, std::string_view def) const;                        // as written
    Pick pickResolved(int n, std::string_view def, std::string_view key) const;  // tokens, tables
    Pick pickResolved(int n, std::string_view def) const { return pickResolved(n, def, def); }
    Pick pickFixed(std::string_view def) const { return {std::string(def), false}; }

    // Appends element n (when its switch is ON). Data is escaped; configured
    // values keep the sub-element separator.
    void put(int n, const Pick& value);
    // Appends element n without escaping (a separator as ISA16, a composite
    // built by `composite`).
    void putStructural(int n, std::string_view text);
    // Appends element n when the switch of element `switchOf` is ON (an
    // element that follows another's switch).
    void putAs(int n, int switchOf, const Pick& value);

    void fixed(int n, std::string_view def);
    void raw(int n, std::string_view def);
    // As put(n, pickResolved(...)): nothing for an element that is off, the
    // default as it stands when nothing is configured.
    void resolved(int n, std::string_view def, std::string_view key) {
        const ElementTable::Answer& a = answer(n);
        if (!a.on) return;
        if (!a.configured) append(def, false);
        else {
            const Pick p = pickResolved(n, def, key);
            append(p.text, p.configured);
        }
    }
    void resolved(int n, std::string_view def) { resolved(n, def, def); }
    // Empty elements from..to (each switchable).
    void empty(int from, int to);

    // A composite of data parts: each part escaped, joined by the
    // sub-element separator (configured ":a;b;c" parts replace defaults).
    std::string composite(int n, const std::vector<std::string>& parts) const;

    // Escapes a data value: every separator character becomes a blank.
    std::string escape(std::string_view v) const;

    // The segment text with its terminator, without trailing empty
    // elements; "" when the segment is off or none of its elements holds
    // data.
    std::string finish();

    const Compile& compile() const { return c_; }
    std::string_view prefix() const { return prefix_; }

private:
    // The element row answers of element n (prefix + id + two digits).
    const ElementTable::Answer& answer(int n) const;
    // Appends a value as element n (its switch is ON): separator characters
    // become blanks, but for the sub-element separator of a configured value.
    void append(std::string_view text, bool configured);
    // Room for a segment of usual length, made once.
    void room() {
        if (text_.capacity() < 64) text_.reserve(64);
    }

    const Compile& c_;
    // The caller's texts: a builder lives inside the call that names them.
    std::string_view prefix_;
    std::string_view id_;
    const ElementTable::SegmentAnswers* answers_ = nullptr;
    const Tokens* tokens_;
    bool on_ = false;
    std::string text_;
    bool data_ = false;
};

}  // namespace zq::x12out
