// The heads of the compile families beside the 837: each is the one compile
// head (CTLD21300, x12out/control.hpp) with the call's family set to its
// transaction set. The result is that of CTLD21300 with the family's
// screen number in the navigation code.
//
//   std::string r = CTLD46700(s, h);   // a 278 of the batch in `h`
#pragma once
#include <string>

#include "x12out/control.hpp"

namespace zq::x12out {

std::string CTLD46700(platform::Session& s, HeadCall call);   // 278 services review request
std::string CTLD48100(platform::Session& s, HeadCall call);   // 834 benefit enrollment
// The translator-only members.
std::string CTLD43900(platform::Session& s, HeadCall call);   // 835
std::string CTLD42500(platform::Session& s, HeadCall call);   // 270
std::string CTLD42600(platform::Session& s, HeadCall call);   // 271
std::string CTLD43700(platform::Session& s, HeadCall call);   // 276
std::string CTLD43800(platform::Session& s, HeadCall call);   // 277

}  // namespace zq::x12out
