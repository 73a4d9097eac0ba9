#include "codes/refs/remit.hpp"

#include <unordered_set>

namespace zq::codes {

namespace {

// A run of codes: prefix + from..to, numbers zero-padded to `width` (0: as
// they come), with one number left out (-1: none).
struct CodeRun {
    const char* prefix;
    int from, to;
    int width;
    int without;
};

// Claim Adjustment Reason Codes: "1" to "225", "A0" to "A8", "B1" to "B23",
// "D1" to "D22", "W1".
constexpr CodeRun adjustmentRuns[] = {
    {"", 1, 225, 0, -1}, {"A", 0, 8, 0, -1}, {"B", 1, 23, 0, -1}, {"D", 1, 22, 0, -1}, {"W", 1, 1, 0, -1},
};

// Remittance Advice Remark Codes: "M1" to "M144", "MA01" to "MA134", "N1" to
// "N504" without N367.
constexpr CodeRun remarkRuns[] = {
    {"M", 1, 144, 0, -1}, {"MA", 1, 134, 2, -1}, {"N", 1, 504, 0, 367},
};

template <size_t N>
std::vector<std::string> expand(const CodeRun (&runs)[N]) {
    std::vector<std::string> out;
    for (const CodeRun& r : runs)
        for (int n = r.from; n <= r.to; ++n) {
            if (n == r.without) continue;
            std::string digits = std::to_string(n);
            if (static_cast<int>(digits.size()) < r.width) digits.insert(0, r.width - digits.size(), '0');
            out.push_back(r.prefix + digits);
        }
    return out;
}

struct CodeList {
    std::vector<std::string> codes;
    std::unordered_set<std::string_view> index;
    explicit CodeList(std::vector<std::string> c) : codes(std::move(c)) {
        for (const auto& code : codes) index.insert(code);
    }
    bool holds(std::string_view code) const { return index.count(code) != 0; }
};

const CodeList& adjustments() {
    static const CodeList list(expand(adjustmentRuns));
    return list;
}

const CodeList& remarks() {
    static const CodeList list(expand(remarkRuns));
    return list;
}

}  // namespace

std::string CTL00015(std::string_view code, const CodeTexts& texts) {
    if (!adjustments().holds(code)) return std::string(code);
    const std::string* t = texts.find("CARC", code);
    return t ? *t : missingText(code);
}

std::string CTL00016(std::string_view code, const CodeTexts& texts) {
    if (!remarks().holds(code)) return std::string(code);
    const std::string* t = texts.find("RARC", code);
    return t ? *t : missingText(code);
}

const std::vector<std::string>& adjustmentReasonCodes() { return adjustments().codes; }
const std::vector<std::string>& remarkCodes() { return remarks().codes; }

}  // namespace zq::codes
