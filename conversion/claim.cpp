/*
 * Turns value enums back into their names and gives a claim its line growth, default letters and
 * resets. The name tables expand the same lists as the enums, so an enum's number is its index in
 * the table.
 */
#include "conversion/claim.hpp"

namespace zq::conversion {

namespace {

constexpr std::string_view kClaimNames[] = {
#define ZQ_NAME_ITEM(n) #n,
    ZQ_CLAIM_VALUES(ZQ_NAME_ITEM)
#undef ZQ_NAME_ITEM
};
constexpr std::string_view kLineNames[] = {
#define ZQ_NAME_ITEM(n) #n,
    ZQ_LINE_VALUES(ZQ_NAME_ITEM)
#undef ZQ_NAME_ITEM
};

}  // namespace

std::string_view valueName(V v) { return kClaimNames[static_cast<size_t>(v)]; }
std::string_view lineValueName(L v) { return kLineNames[static_cast<size_t>(v)]; }

bool ClaimLine::empty() const {
    for (const auto& s : v)
        if (!s.empty()) return false;
    return true;
}

ClaimLine& Claim::line(int n) {
    if (n < 1) n = 1;
    if (static_cast<size_t>(n) > lines.size()) lines.resize(static_cast<size_t>(n));
    return lines[static_cast<size_t>(n) - 1];
}

char Claim::letter(V n) const {
    const std::string& s = (*this)[n];
    return s.empty() || s[0] == ' ' ? 'A' : s[0];
}

void Claim::clear() {
    // Dropped first, so clearValues has no lines left to walk.
    lines.clear();
    clearValues();
}

void Claim::clearValues() {
    for (auto& s : v) s.clear();
    for (auto& l : lines)
        for (auto& s : l.v) s.clear();
    for (auto* a : {&otherDx, &conditionCode, &occurrenceCode, &occurrenceDate, &valueCode, &valueAmount})
        for (auto& s : *a) s.clear();
}

}  // namespace zq::conversion
