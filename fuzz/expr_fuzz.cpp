// Expressions as index keys, definitions and templates give them: any text
// compiled, then evaluated over a record of four fields and a variable.
#include <map>

#include "fuzz/support.hpp"
#include "platform/error.hpp"
#include "platform/expr.hpp"
using namespace zq;
using namespace zq::platform;

namespace {

// NAME C, AMT N(7,2), DT D, FLAG L and the variable MVAR.
class Ctx : public ExprContext {
public:
    int fieldSlot(std::string_view alias, std::string_view name) override {
        if (!alias.empty() && alias != "T") return -1;
        static const std::map<std::string, int, std::less<>> slots = {{"NAME", 0}, {"AMT", 1}, {"DT", 2}, {"FLAG", 3}};
        std::string u(name);
        for (auto& c : u) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        auto it = slots.find(u);
        return it == slots.end() ? -1 : it->second;
    }
    Value fieldValue(int slot) override {
        switch (slot) {
        case 0: return Value::chr("Smith   ");
        case 1: return Value::num(Decimal(1250, 2));
        case 2: return Value::date(Date::fromYMD(2026, 12, 17));
        default: return Value::logical(true);
        }
    }
    bool variable(std::string_view name, Value& out) override {
        if (name != "MVAR" && name != "mvar") return false;
        out = Value::chr("abc");
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Ctx ctx;
    try {
        Expr e = Expr::compile(fuzz::bytes(data, size), ctx);
        (void)e.eval(ctx);
    } catch (const Error&) {
    }
    return 0;
}
