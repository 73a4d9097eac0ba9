/*
 * Runs the shared compile head CTLD21300 for seven transaction sets, each entry point supplying
 * only its set number.
 */
#include "x12out/heads.hpp"

#include "x12out/family.hpp"

namespace zq::x12out {

namespace {

// `call` is this function's own copy, so a family already set by the caller is replaced for this
// compile while the caller's HeadCall keeps its value.
std::string headOf(platform::Session& s, HeadCall call, int transaction) {
    call.family = &family(transaction);
    return CTLD21300(s, call);
}

}  // namespace

std::string CTLD46700(platform::Session& s, HeadCall call) { return headOf(s, std::move(call), 278); }
std::string CTLD48100(platform::Session& s, HeadCall call) { return headOf(s, std::move(call), 834); }
std::string CTLD43900(platform::Session& s, HeadCall call) { return headOf(s, std::move(call), 835); }
std::string CTLD42500(platform::Session& s, HeadCall call) { return headOf(s, std::move(call), 270); }
std::string CTLD42600(platform::Session& s, HeadCall call) { return headOf(s, std::move(call), 271); }
std::string CTLD43700(platform::Session& s, HeadCall call) { return headOf(s, std::move(call), 276); }
std::string CTLD43800(platform::Session& s, HeadCall call) { return headOf(s, std::move(call), 277); }

}  // namespace zq::x12out
