// The pre-authorization screens of a claim: the choice loop with its list,
// link and removal, the editor and a new pre-authorization
// (claims/master_data.hpp computes the usage and the texts).
#pragma once
#include <string>
#include <string_view>

#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// The choice loop: returns the pre-authorization id (8 characters) the
// invoice is linked to afterwards.
std::string CTLD27900(platform::Session& s, std::string_view person, std::string_view preAuth,
                      std::string_view invoice, const platform::Date& today);
// "Pre Authorization Information": "0" + the linked id, or "2" + an id to edit.
std::string CTLD27909(platform::Session& s, std::string_view person, std::string_view preAuth,
                      std::string_view invoice, const platform::Date& today);
// "Pre Authorization" of one id.
void CTLD27902(platform::Session& s, std::string_view id, const platform::Date& today);

}  // namespace zq::claims::ui
