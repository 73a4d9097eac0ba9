/*
 * Builds one X12 segment as text from the configured answers of its elements and the defaults its
 * caller gives. The constructor looks up the answers once and starts the text with the segment id;
 * each later call adds a separator and a value if the element's switch is ON. An element number
 * selects the switch and the configured value, not the position, so elements must be added in
 * segment order. The text and the flag that some element holds data build up until finish() ends
 * the segment.
 */
#include "x12out/segment.hpp"


#include "shell/dates.hpp"
#include "shell/zqini.hpp"
#include "x12out/rows.hpp"

namespace zq::x12out {

// Date and time are taken once, so all segments of a compile carry the same ones.
Compile::Compile(platform::Session& session, const ElementConfig& config, const Separators& separators)
    : s(session),
      elements(config.elements),
      tables(config.tables),
      seps(separators),
      ix12ini(shell::SettingsStrings::defaults().ix12ini),
      today(platform::Date::today()),
      hhmm(shell::timeDigits()) {}

// The fallback means a settings string of fewer than 9 letters leaves npiOn() true.
char Compile::x12Letter(int n) const {
    return n >= 1 && static_cast<size_t>(n) <= ix12ini.size() ? ix12ini[n - 1] : 'A';
}

// Batch "PB0000012345" gives "100012345": the first two of its ten digits are left out.
std::string Compile::batchKey() const { return "1" + substr1(batch, 5, 8); }

SegmentBuilder::SegmentBuilder(const Compile& c, std::string_view prefix, std::string_view id,
                               const Tokens* tokens)
    : c_(c), prefix_(prefix), id_(id), tokens_(tokens) {
    answers_ = &c_.elements.segment(prefix, id);
    on_ = answers_->segment->on;
    // Room for the elements is made with the first of them: many builders
    // find nothing to write and return before.
    if (on_) text_.append(id_);
}

const ElementTable::Answer& SegmentBuilder::answer(int n) const { return answers_->element(n); }

// Two digits always: element 3 of "NM1" is "NM103". From 100 on, the hundreds would be lost.
std::string SegmentBuilder::elementName(int n) const {
    std::string name(id_);
    name.push_back(static_cast<char>('0' + (n / 10) % 10));
    name.push_back(static_cast<char>('0' + n % 10));
    return name;
}

bool SegmentBuilder::elementOn(int n) const { return answer(n).on; }

std::string SegmentBuilder::configuredText(int n) const {
    const std::string& raw = answer(n).raw;
    return raw == "." ? std::string() : raw;
}

bool SegmentBuilder::configured(int n) const { return answer(n).configured; }

// A configured "." comes back as empty text still marked configured, so it overrides the default
// instead of falling back to it.
Pick SegmentBuilder::pickRaw(int n, std::string_view def) const {
    const ElementTable::Answer& a = answer(n);
    if (a.configured) return {a.raw == "." ? std::string() : a.raw, true};
    return {std::string(def), false};
}

Pick SegmentBuilder::pickResolved(int n, std::string_view def, std::string_view key) const {
    if (!configured(n)) return {std::string(def), false};
    // A family that knows the first three tokens only keeps the default
    // for a provider token (it never empties an id it cannot fill).
    if (c_.family->differs.fewerTokens) {
        const std::string v = configuredText(n);
        if (v.starts_with('$') && tokenOf(v) > kRenProvId) return {std::string(def), false};
    }
    // Stands in for a builder made without tokens; static, so it is built only once.
    static const Tokens kNoTokens{};
    return {CTL21302H(c_.tables, c_.elements, prefix_, tokens_ ? *tokens_ : kNoTokens, elementName(n), key),
            true};
}

std::string SegmentBuilder::escape(std::string_view v) const {
    std::string out(v);
    for (char& ch : out)
        if (c_.seps.isSeparator(ch)) ch = ' ';
    return out;
}

// With "*" and ":" as element and sub-element separators, the value "A*B:C" is written as "A B C"
// when it is data and as "A B:C" when it is configured.
void SegmentBuilder::append(std::string_view text, bool configured) {
    // Copied whole, then mended in place.
    const Separators& seps = c_.seps;
    room();
    text_.push_back(seps.element);
    if (text.empty()) return;   // an empty element: its separator alone
    const size_t start = text_.size();
    text_.append(text);
    bool data = false;
    for (char* p = text_.data() + start, *end = text_.data() + text_.size(); p != end; ++p) {
        if (seps.isSeparator(*p) && !(configured && *p == seps.sub)) *p = ' ';
        // A value of blanks only does not count as data, so it cannot keep a segment alive by
        // itself.
        if (*p != ' ') data = true;
    }
    if (data) data_ = true;
    // 5010: no data element of a loop ends in blanks (a name or address
    // whose last characters were separators, or padded on file); the
    // envelope's fixed-width elements keep theirs.
    if (!prefix_.empty() && c_.v5010() && !c_.family->differs.earlyClaims)
        while (text_.size() > start && text_.back() == ' ') text_.pop_back();
}

void SegmentBuilder::put(int n, const Pick& value) {
    if (elementOn(n)) append(value.text, value.configured);
}

void SegmentBuilder::fixed(int n, std::string_view def) {
    if (elementOn(n)) append(def, false);
}

// Same result as put(n, pickRaw(n, def)), without copying the value into a Pick.
void SegmentBuilder::raw(int n, std::string_view def) {
    const ElementTable::Answer& a = answer(n);
    if (!a.on) return;
    if (!a.configured) append(def, false);
    else append(a.raw == "." ? std::string_view() : std::string_view(a.raw), true);
}

// Only the switch of `switchOf` counts. Unlike append(), this keeps blanks at the end of the value
// under 5010 too.
void SegmentBuilder::putAs(int n, int switchOf, const Pick& value) {
    (void)n;
    if (!elementOn(switchOf)) return;
    std::string text = value.text;
    for (char& ch : text)
        if (c_.seps.isSeparator(ch) && !(value.configured && ch == c_.seps.sub)) ch = ' ';
    room();
    text_.push_back(c_.seps.element);
    text_ += text;
    if (text.find_first_not_of(' ') != std::string::npos) data_ = true;
}

// The text goes in as it stands, so a caller must already have cleaned any data in it. A lone
// separator is not blank and counts as data.
void SegmentBuilder::putStructural(int n, std::string_view text) {
    if (!elementOn(n)) return;
    room();
    text_.push_back(c_.seps.element);
    text_ += text;
    if (text.find_first_not_of(' ') != std::string_view::npos) data_ = true;
}

// Holds places only: these never mark the segment as having data.
void SegmentBuilder::empty(int from, int to) {
    for (int n = from; n <= to; ++n) putStructural(n, "");
}

std::string SegmentBuilder::composite(int n, const std::vector<std::string>& given) const {
    if (answers_->compositeRows(n).empty()) {
        // Nothing configured: the parts escaped and joined in one pass.
        std::string out;
        // One separator fewer than there are parts: "HC" and "99213" need 2 + 7 - 1 = 8
        // characters, "HC:99213". No parts at all is caught below, where size - 1 would wrap
        // around.
        size_t size = given.size();
        for (const std::string& p : given) size += p.size();
        out.resize(size == 0 ? 0 : size - 1);
        char* at = out.data();
        for (size_t i = 0; i < given.size(); ++i) {
            if (i) *at++ = c_.seps.sub;
            for (char ch : given[i]) *at++ = c_.seps.isSeparator(ch) ? ' ' : ch;
        }
        return out;
    }
    std::vector<std::string> parts;
    parts.reserve(given.size());
    for (const std::string& p : given) parts.push_back(escape(p));
    // Configured parts come in here, after the escaping above, hence the second pass below. It
    // blanks the sub-element separator as well, or one part would turn into two and shift those
    // after it.
    parts = compositeParts(c_.elements, std::string(prefix_) + elementName(n), std::move(parts));
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back(c_.seps.sub);
        std::string part = parts[i];
        for (char& ch : part)   // configured parts: no separators at all
            if (c_.seps.isSeparator(ch)) ch = ' ';
        out += part;
    }
    return out;
}

std::string SegmentBuilder::finish() {
    // A segment may have gathered separators and blanks and still come to nothing here.
    if (!on_ || !data_) return {};
    // Trailing empty elements go, as the writer drops them anyway.
    while (!text_.empty() && text_.back() == c_.seps.element) text_.pop_back();
    text_.push_back(c_.seps.segment);
    // Moves the text out, so finish() must be the last call on a builder.
    return std::move(text_);
}

}  // namespace zq::x12out
