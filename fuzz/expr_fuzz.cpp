// Expressions as index keys, definitions and templates give them: any text
// compiled, then evaluated over a record of four fields and a variable.
#include "fuzz/support.hpp"
#include "platform/error.hpp"
#include "platform/expr.hpp"
#include "platform/tests/record_context.hpp"
using namespace zq::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testing::RecordContext ctx;
    try {
        Expr e = Expr::compile(zq::fuzz::bytes(data, size), ctx);
        (void)e.eval(ctx);
    } catch (const Error&) {
    }
    return 0;
}
