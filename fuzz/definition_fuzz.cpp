// The conversion definition readers: a basic (*.bcu) and an X12 837 (*.acu)
// definition with their options, fields, value tables and segment maps.
#include "conversion/acu.hpp"
#include "conversion/bcu.hpp"
#include "conversion/definition.hpp"
#include "conversion/x12map.hpp"
#include "fuzz/support.hpp"
#include "platform/error.hpp"

using namespace zq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Session& s = fuzz::session();
    fuzz::writeFile("f.bcu", fuzz::bytes(data, size));
    try {
        const conversion::Definition d = conversion::Definition::load(s, "f.bcu");
        (void)conversion::readBcuConfig(d, "?");
        const conversion::Definition wide = conversion::Definition::load(s, "f.bcu", 255);
        const conversion::AcuConfig a = conversion::readAcuConfig(wide, d);
        std::string first;
        (void)conversion::CTL38003B(a.sets, a.elements, &first);
    } catch (const platform::Error&) {
    }
    return 0;
}
