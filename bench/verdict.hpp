// verdict: how every benchmark program states a figure against its target.
#pragma once

#include <cstdio>
#include <string>

namespace zq::bench {

// One figure's verdict, on a line of its own that scripts/bench.sh
// collects:
//   verdict: FIGURE | measured MEASURED | against AGAINST | ratio R (target CMP T) | met
// AGAINST names the peer or limit measured or fixed in the same run, or says
// "no peer: <why>"; the ratio is what the target is set on. A figure whose
// peer did not run (`peerRan` false) is never met. Gives whether it was met.
enum class Cmp { AtLeast, AtMost };
inline bool verdict(const std::string& figure, const std::string& measured, const std::string& against, double ratio,
                    Cmp cmp, double target, bool peerRan = true) {
    const bool holds = cmp == Cmp::AtLeast ? ratio >= target : ratio <= target;
    const bool met = peerRan && holds && ratio == ratio;
    std::printf("verdict: %s | measured %s | against %s | ratio %.3g (target %s %.3g) | %s\n", figure.c_str(),
                measured.c_str(), against.c_str(), ratio, cmp == Cmp::AtLeast ? ">=" : "<=", target,
                met ? "met" : peerRan ? "NOT met" : "NOT met (the peer did not run)");
    std::fflush(stdout);
    return met;
}

// A number with its unit, for the verdict line ("12,345 claims/s").
inline std::string figure(double value, const char* unit, int decimals = 0) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, value);
    std::string digits = b, out;
    const std::size_t dot = digits.find('.');
    const std::size_t whole = dot == std::string::npos ? digits.size() : dot;
    const std::size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > sign && i < whole && (whole - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return *unit ? out + " " + unit : out;
}

// The linear-scaling verdict: `large` items may take at most 1.1 times
// their share of the time `small` items took (10x the items, <= 11x the
// time).
inline bool linearVerdict(const std::string& what, long small, double smallSecs, long large, double largeSecs) {
    return verdict(what + ", " + figure(double(large), "") + " against " + figure(double(small), ""),
                   figure(largeSecs, "s", 3), "the same at " + figure(double(small), "") + " (" + figure(smallSecs, "s", 3) + ")",
                   largeSecs / smallSecs, Cmp::AtMost, 1.1 * double(large) / double(small));
}

// A rate against a fixed limit (no peer does the same work).
inline bool rateVerdict(const std::string& what, double rate, const char* unit, double limit, const std::string& why) {
    return verdict(what, figure(rate, unit), "limit " + figure(limit, unit) + " (no peer: " + why + ")", rate / limit,
                   Cmp::AtLeast, 1.0);
}

}  // namespace zq::bench
