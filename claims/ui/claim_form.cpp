#include "claims/ui/claim_form.hpp"

#include "platform/gui/kit.hpp"
#include "platform/session.hpp"

namespace zq::claims::ui {

std::string CTLD13900(platform::Session& s, std::string_view code, std::string_view, std::string_view, int,
                      const ClaimContext&) {
    if (s.kit) s.kit->notAvailable("The claim screen");
    const std::string ret = code.size() >= 9 ? std::string(code.substr(6, 3)) : std::string("000");
    return ret + "139" + ret;
}

std::string runClaimForm(platform::Session& s, std::string_view self, std::string_view person,
                         std::string_view invoice, const ClaimContext& c) {
    return CTLD13900(s, "139" + std::string(self) + std::string(self), person, invoice, 1, c);
}

}  // namespace zq::claims::ui
