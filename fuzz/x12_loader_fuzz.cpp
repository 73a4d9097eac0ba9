// The X12 loader on any bytes: header search, separators, segments, the
// envelope check and the queries over what loaded.
#include "fuzz/support.hpp"
#include "x12in/loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zq::x12in::LoadResult r = zq::x12in::loadBytes(std::string(zq::fuzz::bytes(data, size)), "fuzz.837");
    (void)r.whole();
    (void)r.report();
    for (auto seg : r.segments) (void)seg.text();
    return 0;
}
