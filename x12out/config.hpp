// The X12 element configuration of zq.cfg: which segments and elements the
// compilers write, with which configured values, and the [TABLES]
// translations and character substitutions.
//
// zq.cfg is a keyed file (shell/keyfile.hpp): lines cut at 80 characters,
// trimmed, upper-cased. While a section of the compile is being read, every
// line longer than one character becomes a row of three texts:
//
//     GS01=ON,ZZ          name "GS01", switch "ON", value "ZZ"
//     AA.NM1=ON           name "AA.NM1", switch "ON", value ""
//     X12DS=|             a separator: its switch holds the character
//     REL=01,18           ([TABLES]) table REL: key "01" gives "18"
//     CHARACTER=&,+       ([TABLES]) every "&" written becomes "+"
//
// The first "=" starts the switch, a "," the value; each further "=" or ","
// switches back to that part and is not kept.
//
// Two match rules, and they differ on purpose:
//   - switch look-up (`switchOf`, CTL21302B): the FIRST row whose name
//     equals the name asked for (both longer than one character);
//   - value look-up (`value`, CTL21302C/D): the LAST row whose name is a
//     leading part of the name asked for, so a row "GS=ON,XX" after
//     "GS01=ON,ZZ" gives GS01 the value XX.
// The general section ([X12837]) and the carrier's own section
// ([X12837-<carrier id>]) feed one table in file order.
//
// Configured values: "" means the built-in default, "." an empty element,
// "$TOKEN" an entry of the builder's token array, "%TABLE" a translation
// through [TABLES], ":a;b;c" the parts of a composite element, anything
// else a literal.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zq::platform { class Session; }
namespace zq::shell { class KeyFile; }

namespace zq::x12out {

struct ConfigRow {
    std::string name;    // upper-cased, trailing blanks removed
    std::string sw;      // the switch (or the separator, the table key, the character)
    std::string value;   // the configured value (or the translation, the replacement)
    bool operator==(const ConfigRow&) const = default;
};

// Splits one trimmed, upper-cased zq.cfg line into its three texts.
ConfigRow parseConfigLine(std::string_view line);

// The element rows of one compile, in file order.
class ElementTable {
public:
    ElementTable() = default;
    explicit ElementTable(std::vector<ConfigRow> rows);

    void add(ConfigRow row);
    const std::vector<ConfigRow>& rows() const { return rows_; }

    // CTL21302A: the number of rows.
    int count() const { return static_cast<int>(rows_.size()); }
    // CTL21302B: the switch of the first row named `name` ("" when none).
    std::string switchOf(std::string_view name) const;
    bool on(std::string_view name) const { return answer(name).on; }
    // CTL21302C: the value of the last row whose name is a leading part of
    // `name` ("" when none).
    std::string rawValue(std::string_view name) const;
    // CTL21302D: the same, "." turned into "".
    std::string value(std::string_view name) const;

    // Both answers for one name, worked out once (a compile asks for the
    // same few hundred names for every claim): the switch (CTL21302B) and
    // the raw value (CTL21302C).
    struct Answer {
        std::string sw;
        std::string raw;
        bool on = false;          // sw == "ON"
        bool configured = false;  // raw holds more than blanks
    };
    const Answer& answer(std::string_view name) const;
    // The answers of a segment name ("AG.CLM") and of its elements 1..31,
    // the elements worked out when first asked for (element(n)).
    struct SegmentAnswers {
        const ElementTable* table = nullptr;
        std::string name;
        const Answer* segment = nullptr;
        mutable std::array<const Answer*, 32> elements{};
        const Answer& element(int n) const {
            if (n >= 0 && n < static_cast<int>(elements.size()) && elements[static_cast<size_t>(n)])
                return *elements[static_cast<size_t>(n)];
            return elementUncached(n);
        }
        const Answer& elementUncached(int n) const;
        // The composite rows (":a;b;c") of element n, worked out once.
        mutable std::array<const std::vector<const ConfigRow*>*, 32> composites{};
        const std::vector<const ConfigRow*>& compositeRows(int n) const;
    };
    const SegmentAnswers& segment(std::string_view name) const;
    // The same for a loop prefix and a segment id, remembered by where the
    // two texts are (builders pass the same literals again and again).
    // The same texts at the same places are still checked by content (a
    // place may hold another text by now), character by character: they
    // are a few characters long.
    const SegmentAnswers& segment(std::string_view prefix, std::string_view id) const {
        uintptr_t h = reinterpret_cast<uintptr_t>(prefix.data()) * 0x9E3779B97F4A7C15ULL;
        h ^= reinterpret_cast<uintptr_t>(id.data()) + 0x7F4A7C15ULL + (h << 6) + (h >> 2);
        const size_t slot = static_cast<size_t>(h ^ (h >> 29)) % recentSegments_.size();
        const RecentSegment& r = recentSegments_[slot];
        if (r.answers && r.prefix == prefix.data() && r.prefixLen == prefix.size() && r.id == id.data() &&
            r.idLen == id.size() && r.answers->name.size() == prefix.size() + id.size()) {
            const char* name = r.answers->name.data();
            bool same = true;
            for (size_t i = 0; i < prefix.size(); ++i) same &= name[i] == prefix[i];
            for (size_t i = 0; i < id.size(); ++i) same &= name[prefix.size() + i] == id[i];
            if (same) return *r.answers;
        }
        return segmentUncached(prefix, id, slot);
    }

private:
    const SegmentAnswers& segmentUncached(std::string_view prefix, std::string_view id, size_t slot) const;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::string switchUncached(const std::string& q) const;
    std::string rawUncached(const std::string& q) const;

    std::vector<ConfigRow> rows_;
    // Row numbers of each name, in file order (both rules answer from it).
    std::unordered_map<std::string, std::vector<size_t>> byName_;
    mutable std::unordered_map<std::string, Answer, NameHash, std::equal_to<>> answers_;
    mutable std::unordered_map<std::string, SegmentAnswers, NameHash, std::equal_to<>> segments_;
    mutable std::unordered_map<std::string, std::vector<const ConfigRow*>, NameHash, std::equal_to<>> composites_;
    struct RecentSegment {
        const char* prefix = nullptr;
        size_t prefixLen = 0;
        const char* id = nullptr;
        size_t idLen = 0;
        const SegmentAnswers* answers = nullptr;
    };
    mutable std::array<RecentSegment, 1024> recentSegments_{};
public:
    // Every row whose name is a leading part of `name`, in file order.
    std::vector<const ConfigRow*> leadingMatches(std::string_view name) const;
    // Of those, the rows whose value is a composite list (":a;b;c");
    // worked out once per name.
    const std::vector<const ConfigRow*>& compositeRows(std::string_view name) const;
};

// The [TABLES] rows, in file order.
using TableList = std::vector<ConfigRow>;

// Everything a compile reads from zq.cfg: its element section and the
// [TABLES] list.
struct ElementConfig {
    ElementTable elements;
    TableList tables;
};

// CTL21302: the element rows of `section` ("X12837", "X12278", "X12834",
// "X12276" ...) from `dataDir`/zq.cfg: the lines of "[<section>]" and of
// "[<section>-<carrier>]". No file: an empty table (everything off).
ElementTable CTL21302(const std::filesystem::path& dataDir, std::string_view carrier,
                      std::string_view section = "X12837");
// `blanksSkipped`: every blank of a line is left out first (the translator-
// only families, whose names, switches and values hold none), so that
// "AG.CLM01 = ON , X" reads as "AG.CLM01=ON,X".
ElementTable readElements(const shell::KeyFile& zqCfg, std::string_view carrier,
                          std::string_view section = "X12837", bool blanksSkipped = false);
// CTL21302G: the [TABLES] and "[TABLES-<carrier>]" rows.
TableList CTL21302G(const std::filesystem::path& dataDir, std::string_view carrier);
TableList readTables(const shell::KeyFile& zqCfg, std::string_view carrier);
// Both, reading zq.cfg once.
ElementConfig readElementConfig(const std::filesystem::path& dataDir, std::string_view carrier,
                                std::string_view section = "X12837");
// The lines of zq.cfg in `dataDir` (any spelling of the name), cut at 80.
shell::KeyFile readZqCfg(const std::filesystem::path& dataDir);

// ---- tokens

// The token array a builder fills before it asks for values.
enum Token {
    kCarrierId = 0,   // $CARRIERID
    kAltBatchId,      // $ALTBATCHID
    kRenProvId,       // $RENPROVID
    kProvId,          // $PROVID
    kProvTaxId,       // $PROVTAXID
    kProvSsn,         // $PROVSSN
    kProvAltId,       // $PROVALTID
    kProvNpi,         // $PROVNPI
};
using Tokens = std::array<std::string, 10>;

// CTL21302E: the entry of the first token (in the order above) that
// `value` begins with; "" for an unknown token.
std::string CTL21302E(const Tokens& tokens, std::string_view value);
// The token (in the order above) that `value` begins with; -1 for none.
int tokenOf(std::string_view value);

// CTL21302F: a translation through the table named by `reference` ("%REL"):
// rows whose "%" + name begins with the reference; with a key, the first
// whose key begins with `key`; with an empty key, the first whose key
// begins with "."; its translation trimmed. "" when nothing matches.
std::string CTL21302F(const TableList& tables, std::string_view reference, std::string_view key);

// CTL21302H: the configured value of element `element` of loop `prefix`
// (the value look-up of prefix + element, "." as ""), with tokens and table
// references resolved; `key` is the key of a table translation.
std::string CTL21302H(const TableList& tables, const ElementTable& elements, std::string_view prefix,
                      const Tokens& tokens, std::string_view element, std::string_view key);

// CTL21302I: a composite element: `parts` hold the defaults; a configured
// value ":a;b;c" of `name` (every matching row, value look-up rule, in file
// order) replaces the parts whose piece is not empty. Joined by `sub`,
// empty parts included.
std::string CTL21302I(const ElementTable& elements, std::string_view name, char sub,
                      std::vector<std::string> parts);
// The parts of CTL21302I before they are joined.
std::vector<std::string> compositeParts(const ElementTable& elements, std::string_view name,
                                        std::vector<std::string> parts);

}  // namespace zq::x12out
