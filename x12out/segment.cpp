#include "x12out/segment.hpp"

#include <chrono>
#include <ctime>
#include <cstdio>

#include "shell/zqini.hpp"
#include "x12out/rows.hpp"

namespace zq::x12out {

namespace {

std::string nowHhmm() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

}  // namespace

Compile::Compile(platform::Session& session, const ElementConfig& config, const Separators& separators)
    : s(session),
      elements(config.elements),
      tables(config.tables),
      seps(separators),
      ix12ini(shell::SettingsStrings::defaults().ix12ini),
      today(platform::Date::today()),
      hhmm(nowHhmm()) {}

char Compile::x12Letter(int n) const {
    return n >= 1 && static_cast<size_t>(n) <= ix12ini.size() ? ix12ini[n - 1] : 'A';
}

std::string Compile::batchKey() const { return "1" + substr1(batch, 5, 8); }

SegmentBuilder::SegmentBuilder(const Compile& c, std::string_view prefix, std::string_view id,
                               const Tokens* tokens)
    : c_(c), prefix_(prefix), id_(id), tokens_(tokens) {
    on_ = c_.elements.on(prefix_ + id_);
    text_ = id_;
}

std::string SegmentBuilder::elementName(int n) const {
    char num[4];
    std::snprintf(num, sizeof num, "%02d", n);
    return id_ + num;
}

bool SegmentBuilder::elementOn(int n) const { return c_.elements.on(prefix_ + elementName(n)); }

std::string SegmentBuilder::configuredText(int n) const { return c_.elements.value(prefix_ + elementName(n)); }

bool SegmentBuilder::configured(int n) const {
    std::string v = c_.elements.rawValue(prefix_ + elementName(n));
    return v.find_first_not_of(' ') != std::string::npos;
}

Pick SegmentBuilder::pickRaw(int n, std::string_view def) const {
    if (configured(n)) return {configuredText(n), true};
    return {std::string(def), false};
}

Pick SegmentBuilder::pickResolved(int n, std::string_view def, std::string_view key) const {
    if (!configured(n)) return {std::string(def), false};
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

void SegmentBuilder::put(int n, const Pick& value) {
    std::string text = value.text;
    for (char& ch : text) {
        if (!c_.seps.isSeparator(ch)) continue;
        if (value.configured && ch == c_.seps.sub) continue;
        ch = ' ';
    }
    putStructural(n, text);
}

void SegmentBuilder::putStructural(int n, std::string_view text) {
    if (!elementOn(n)) return;
    text_.push_back(c_.seps.element);
    text_ += text;
    if (text.find_first_not_of(' ') != std::string_view::npos) data_ = true;
}

void SegmentBuilder::empty(int from, int to) {
    for (int n = from; n <= to; ++n) putStructural(n, "");
}

std::string SegmentBuilder::composite(int n, std::vector<std::string> parts) const {
    for (auto& p : parts) p = escape(p);
    parts = compositeParts(c_.elements, prefix_ + elementName(n), std::move(parts));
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

std::string SegmentBuilder::finish() const {
    if (!on_ || !data_) return {};
    // Trailing empty elements go, as the writer drops them anyway.
    std::string out = text_;
    while (!out.empty() && out.back() == c_.seps.element) out.pop_back();
    return out + c_.seps.segment;
}

}  // namespace zq::x12out
