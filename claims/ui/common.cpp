/*
 * Builds and takes apart the fixed-width codes by which screens name the next screen, and wraps
 * the code-table lookups so that an unknown table gives an empty result instead of a null pointer.
 */
#include "claims/ui/common.hpp"

#include "codes/tables/codetables.hpp"
#include "platform/text.hpp"
#include "platform/values.hpp"

namespace zq::claims::ui::detail {


std::string nav(std::string_view next, std::string_view self, std::string_view ret, std::string_view ids) {
    return std::string(next) + std::string(self) + std::string(ret) + std::string(ids);
}

std::string returnScreen(std::string_view code, std::string_view fallback) {
    // "047046031" gives "031"; a code that ends before its ninth character gives the fallback.
    std::string r = substr1(code, 7, 3);
    return r.size() == 3 ? r : std::string(fallback);
}

void lines(platform::Session& s, const std::string& title, const std::vector<std::string>& text) {
    std::string joined;
    for (const std::string& l : text) joined += (joined.empty() ? "" : "\r\n") + l;
    s.messages().message(title, joined);
}

// In 2025 this is 1926, so two-digit years run from 1926 to 2025.
int birthEpoch() { return platform::Date::today().year() - 99; }

std::vector<std::string> codeItems(std::string_view table) {
    const codes::CodeTable* t = codes::codeTable(table);
    std::vector<std::string> out;
    if (!t) return out;
    // Stops at the smaller of listCount and the number of texts, so a count larger than the texts
    // cannot index past their end.
    for (int i = 0; i < t->listCount && i < static_cast<int>(t->texts.size()); ++i)
        out.emplace_back(t->texts[static_cast<size_t>(i)]);
    return out;
}

std::string codeText(std::string_view table, std::string_view letter) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeText(*t, letter) : std::string();
}

std::string codeLetter(std::string_view table, std::string_view text) {
    const codes::CodeTable* t = codes::codeTable(table);
    return t ? codes::codeLetter(*t, text) : std::string();
}

}  // namespace zq::claims::ui::detail
