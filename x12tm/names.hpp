// Small text helpers of the transaction manager.
#pragma once
#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace zq::x12tm {

// Last name, ", ", the middle name + ". " when there is one, the first name.
// No name at all gives "".
inline std::string personName(std::string_view last, std::string_view middle, std::string_view first) {
    if (platform::isBlank(last) && platform::isBlank(first)) return {};
    const std::string mi = platform::trimmed(middle);
    return std::string(last) + ", " + (mi.empty() ? std::string() : mi + ". ") + std::string(first);
}

}  // namespace zq::x12tm
