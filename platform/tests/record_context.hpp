// An expression context over one fixed record, for the expression tests
// and the expression harness: fields NAME C(8), AMT N(7,2), DT D, FLAG L
// (alias T) and the variable MVAR.
#pragma once
#include <cctype>
#include <map>
#include <string>
#include <string_view>

#include "platform/expr.hpp"

namespace zq::platform::testing {

class RecordContext : public ExprContext {
public:
    bool exact = false;
    int fieldSlot(std::string_view alias, std::string_view name) override {
        if (!alias.empty() && alias != "T") return -1;
        static const std::map<std::string, int, std::less<>> slots = {{"NAME", 0}, {"AMT", 1}, {"DT", 2}, {"FLAG", 3}};
        std::string u(name);
        for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
    EvalOptions options() const override { return {exact, false, 1900}; }
    uint32_t recNo() override { return 42; }
};

}  // namespace zq::platform::testing
