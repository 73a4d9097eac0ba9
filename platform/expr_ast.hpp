// Internal: the compiled form of an expression. The table engine reads it to
// turn index keys made of plain fields into byte copies from the record.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/expr.hpp"

namespace zq::platform::ast {

enum class Kind { Literal, Field, Variable, Unary, Binary, Call };

enum class Op {
    None,
    Neg, Plus, Not,                          // unary
    Add, Sub, Mul, Div, Mod, Pow,            // arithmetic
    Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains,
    And, Or
};

enum class Fn {
    Substr, Left, Right, Upper, Lower, Trim, LTrim, AllTrim, Str, Val, Dtos, Dtoc, Ctod,
    Date, Stod, PadR, PadL, PadC, Space, Replicate, Len, Iif, Empty, Year, Month, Day,
    StrZero, Abs, Int, Round, At, Transform, Recno, Deleted
};

struct Node {
    Kind kind = Kind::Literal;
    Op op = Op::None;
    Fn fn = Fn::Substr;
    Value value;          // Literal
    int slot = -1;        // Field
    std::string name;     // Field / Variable / Call (as written)
    std::string alias;    // Field
    std::vector<std::unique_ptr<Node>> kids;
    int height = 1;       // levels from here to the deepest leaf
};

}  // namespace zq::platform::ast

namespace zq::platform {

struct Expr::Impl {
    std::string text;
    std::unique_ptr<ast::Node> root;
};

}  // namespace zq::platform
