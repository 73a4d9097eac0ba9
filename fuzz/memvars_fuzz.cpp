// A memory-variable file of any bytes restored, saved again and restored
// from what was saved: the second read must find every variable the first
// one did.
#include "fuzz/support.hpp"
#include "platform/error.hpp"
#include "platform/memvars.hpp"
using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)fuzz::session();
    const auto p = fuzz::writeFile("v.mem", fuzz::bytes(data, size));
    try {
        platform::MemVars m;
        m.restore(p);
        m.save(fuzz::folder() / "w.mem");
        platform::MemVars m2;
        m2.restore(fuzz::folder() / "w.mem");
        if (m2.all().size() != m.all().size()) __builtin_trap();
    } catch (const platform::Error&) {
    }
    return 0;
}
