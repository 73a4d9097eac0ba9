// xBase expressions evaluated at run time: index keys, fields named by text,
// template placeholders. An expression is compiled once and evaluated many
// times (once per record for an index key).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include "platform/values.hpp"

namespace zq::platform {

class Value {
public:
    enum class Type { Nil, Character, Numeric, Date, Logical };
    Value() = default;
    static Value chr(std::string s) { Value v; v.type_ = Type::Character; v.s_ = std::move(s); return v; }
    static Value num(Decimal d) { Value v; v.type_ = Type::Numeric; v.n_ = d; return v; }
    static Value date(Date d) { Value v; v.type_ = Type::Date; v.d_ = d; return v; }
    static Value logical(bool b) { Value v; v.type_ = Type::Logical; v.b_ = b; return v; }

    Type type() const { return type_; }
    const std::string& asString() const { return s_; }
    const Decimal& asNumber() const { return n_; }
    const Date& asDate() const { return d_; }
    bool asLogical() const { return b_; }

private:
    Type type_ = Type::Nil;
    std::string s_;
    Decimal n_;
    Date d_;
    bool b_ = false;
};

// Options that change how expressions behave (the program's run-time switches).
struct EvalOptions {
    bool exact = false;     // "=" on strings: prefix compare unless exact
    bool century = false;   // DTOC gives four-digit years
    int epoch = 1900;       // CTOD two-digit year window
};

// Resolves the names an expression uses. Implemented by tables (their own
// fields) and by callers that add aliases or variables.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    // Compile time: a slot number for a field (alias may be empty), or -1.
    virtual int fieldSlot(std::string_view alias, std::string_view name) = 0;
    // Evaluation time: the value of a slot in the current record.
    virtual Value fieldValue(int slot) = 0;
    // Variables (memory variables, template values): false when unknown.
    virtual bool variable(std::string_view name, Value& out) { (void)name; (void)out; return false; }
    virtual EvalOptions options() const { return {}; }
    // RECNO() and DELETED() of the context's current record (tables).
    virtual uint32_t recNo() { return 0; }
    virtual bool isDeleted() { return false; }
};

// A compiled expression. Supported: field names (optionally alias->field),
// variables, string/numeric/date/logical literals, + - * / on the usual
// types, comparisons (=, ==, !=, <>, #, <, <=, >, >=, $), .AND. .OR. .NOT.,
// parentheses, and the functions SUBSTR, LEFT, RIGHT, UPPER, LOWER, TRIM,
// RTRIM, LTRIM, ALLTRIM, STR, VAL, DTOS, DTOC, CTOD, DATE, STOD, PADR, PADL,
// PADC, SPACE, REPLICATE, LEN, IIF, EMPTY, YEAR, MONTH, DAY, STRZERO, ABS,
// INT, ROUND, AT, TRANSFORM (simple pictures), RECNO, DELETED.
class Expr {
public:
    Expr();
    ~Expr();
    Expr(Expr&&) noexcept;
    Expr& operator=(Expr&&) noexcept;

    // Throws ExprError naming the text and position on a syntax error or an
    // unknown name.
    static Expr compile(std::string_view text, ExprContext& ctx);
    Value eval(ExprContext& ctx) const;
    const std::string& text() const;
    bool valid() const { return impl_ != nullptr; }

    struct Impl;
    const Impl* impl() const { return impl_.get(); }  // the compiled tree (engine use)
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zq::platform
