// The acknowledgement and response viewers: 997/999 (CTLD39408), 864
// (CTLD39409), the 277 listing and item (CTLD39410, CTLD39425) and the
// 270/271 listing and item (CTLD39412, CTLD39423), each a set viewer of
// the X12 viewer with its batch modes.
#pragma once
#include <string>

#include "x12in/acks.hpp"
#include "x12in/viewer.hpp"

namespace zq::platform { class Session; }

namespace zq::x12in::ui {

std::string CTLD39408(SetView& sv);
std::string CTLD39409(SetView& sv);
std::string CTLD39410(SetView& sv);
// One 277 item: 100-102 its detail text; otherwise the dialog
// "X12 277 Response Data".
std::string CTLD39425(platform::Session& s, const Fields277& f, int item, int mode);
std::string CTLD39412(SetView& sv);
// One 270/271 item: 100-102 its detail text; otherwise the dialog
// "Eligibility Data Detail".
std::string CTLD39423(platform::Session& s, const Fields271& f, int item, int mode);

}  // namespace zq::x12in::ui
