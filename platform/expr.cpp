// xBase expressions: a recursive-descent compiler into a small tree and a
// tree-walking evaluator.
#include "platform/expr.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/error.hpp"
#include "platform/expr_ast.hpp"
#include "platform/text.hpp"

namespace zq::platform {

using ast::Fn;
using ast::Kind;
using ast::Node;
using ast::Op;

namespace {

// Compiles xBase expression text into a tree once and evaluates that tree as often as needed.
// Expr::compile drives a Parser that pulls one token at a time from a Lexer; its methods call each
// other from the loosest binding operator to the tightest. Fields are bound to slot numbers while
// parsing, whereas variables are looked up by name again at each evaluation. Expr::eval walks the
// tree with an Evaluator, which checks operand types as it goes. The context given to eval must
// therefore give slots the same meaning as the one used to compile.
struct FnInfo {
    const char* name;
    Fn fn;
    int minArgs, maxArgs;
};

// Two names may share one Fn, as TRIM and RTRIM or IF and IIF do. The argument limits are enforced
// by the parser, so the evaluator can index its arguments without counting them again.
const FnInfo kFunctions[] = {
    {"SUBSTR", Fn::Substr, 2, 3},     {"LEFT", Fn::Left, 2, 2},         {"RIGHT", Fn::Right, 2, 2},
    {"UPPER", Fn::Upper, 1, 1},       {"LOWER", Fn::Lower, 1, 1},       {"TRIM", Fn::Trim, 1, 1},
    {"RTRIM", Fn::Trim, 1, 1},        {"LTRIM", Fn::LTrim, 1, 1},       {"ALLTRIM", Fn::AllTrim, 1, 1},
    {"STR", Fn::Str, 1, 3},           {"VAL", Fn::Val, 1, 1},           {"DTOS", Fn::Dtos, 1, 1},
    {"DTOC", Fn::Dtoc, 1, 1},         {"CTOD", Fn::Ctod, 1, 1},         {"DATE", Fn::Date, 0, 1},
    {"STOD", Fn::Stod, 1, 1},         {"PADR", Fn::PadR, 2, 3},         {"PADL", Fn::PadL, 2, 3},
    {"PADC", Fn::PadC, 2, 3},         {"SPACE", Fn::Space, 1, 1},       {"REPLICATE", Fn::Replicate, 2, 2},
    {"LEN", Fn::Len, 1, 1},           {"IIF", Fn::Iif, 3, 3},           {"IF", Fn::Iif, 3, 3},
    {"EMPTY", Fn::Empty, 1, 1},       {"YEAR", Fn::Year, 1, 1},         {"MONTH", Fn::Month, 1, 1},
    {"DAY", Fn::Day, 1, 1},           {"STRZERO", Fn::StrZero, 2, 3},   {"ABS", Fn::Abs, 1, 1},
    {"INT", Fn::Int, 1, 1},           {"ROUND", Fn::Round, 2, 2},       {"AT", Fn::At, 2, 2},
    {"TRANSFORM", Fn::Transform, 2, 2}, {"RECNO", Fn::Recno, 0, 0},     {"DELETED", Fn::Deleted, 0, 0},
};

// A name matches a function exactly or, from four letters on, as an
// abbreviation (SUBS, ALLT, TRAN ...).
const FnInfo* findFunction(const std::string& upperName) {
    // Exact names are tried first, since short ones such as AT, IF or STR are below the four
    // letters an abbreviation needs.
    for (const auto& f : kFunctions)
        if (upperName == f.name) return &f;
    if (upperName.size() >= 4) {
        const FnInfo* hit = nullptr;
        for (const auto& f : kFunctions) {
            if (std::strncmp(f.name, upperName.c_str(), upperName.size()) == 0) {
                // An abbreviation that fits two different functions matches neither. Names that
                // share one Fn do not conflict.
                if (hit && hit->fn != f.fn) return nullptr;
                hit = &f;
            }
        }
        return hit;
    }
    return nullptr;
}

// ---------------------------------------------------------------- lexer

enum class Tok { End, Num, Str, Ident, Alias, Op, LParen, RParen, Comma, True, False, And, Or, Not };

// pos counts from 0; Lexer::error adds 1 for the message. An alias token holds the name without
// its arrow.
struct Token {
    Tok t = Tok::End;
    std::string s;  // text of identifier/string/number/operator
    size_t pos = 0;
};

// Keeps only a view of the source, so the text must outlive the lexer.
class Lexer {
public:
    explicit Lexer(std::string_view src) : s_(src) {}
    Token next() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n')) ++p_;
        Token k;
        k.pos = p_;
        // At the end of the text the token keeps its default type End, and further calls return
        // End again.
        if (p_ >= s_.size()) return k;
        char c = s_[p_];
        // A number carries no sign; the parser treats that as a unary operator.
        if ((c >= '0' && c <= '9') || (c == '.' && p_ + 1 < s_.size() && isDigit(s_[p_ + 1]))) {
            size_t b = p_;
            while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
            // The point belongs to the number only when a digit follows. That way 1.AND.2 splits
            // into 1, .AND. and 2.
            if (p_ < s_.size() && s_[p_] == '.' && p_ + 1 < s_.size() && isDigit(s_[p_ + 1])) {
                ++p_;
                while (p_ < s_.size() && isDigit(s_[p_])) ++p_;
            }
            k.t = Tok::Num;
            k.s = std::string(s_.substr(b, p_ - b));
            return k;
        }
        if (c == '"' || c == '\'') {
            // A string runs to the next quote of the same kind and there is no escape. Text that
            // contains one kind of quote has to be enclosed in the other.
            size_t e = s_.find(c, p_ + 1);
            if (e == std::string_view::npos) throw error("unterminated string", p_);
            k.t = Tok::Str;
            k.s = std::string(s_.substr(p_ + 1, e - p_ - 1));
            p_ = e + 1;
            return k;
        }
        if (isAlpha(c)) {
            size_t b = p_;
            while (p_ < s_.size() && (isAlpha(s_[p_]) || isDigit(s_[p_]))) ++p_;
            k.s = std::string(s_.substr(b, p_ - b));
            k.t = Tok::Ident;
            // Looks past blanks for an arrow without consuming them, so "A ->B" is an alias while
            // in "A - B" the minus is left for the next token.
            size_t q = p_;
            while (q < s_.size() && s_[q] == ' ') ++q;
            if (q + 1 < s_.size() && s_[q] == '-' && s_[q + 1] == '>') {
                k.t = Tok::Alias;
                p_ = q + 2;
            }
            return k;
        }
        if (c == '.') {
            size_t e = s_.find('.', p_ + 1);
            if (e != std::string_view::npos) {
                // The text between two points must be exactly one of the known words, in either
                // case; blanks inside the points are not removed.
                std::string w = upperAscii(std::string(s_.substr(p_ + 1, e - p_ - 1)));
                Tok t = Tok::End;
                if (w == "T" || w == "Y") t = Tok::True;
                else if (w == "F" || w == "N") t = Tok::False;
                else if (w == "AND") t = Tok::And;
                else if (w == "OR") t = Tok::Or;
                else if (w == "NOT") t = Tok::Not;
                if (t != Tok::End) {
                    k.t = t;
                    p_ = e + 1;
                    return k;
                }
            }
            throw error("unexpected '.'", p_);
        }
        // The first match wins, so the two-character operators must stand before their first
        // characters: with "<" ahead of "<=", the latter would never be found.
        static const char* ops[] = {"==", "!=", "<>", "<=", ">=", "**", "=", "<", ">", "#",
                                    "$",  "+",  "-",  "*",  "/",  "%",  "^", "!"};
        for (const char* o : ops) {
            size_t n = std::strlen(o);
            if (s_.substr(p_, n) == o) {
                k.t = Tok::Op;
                k.s = o;
                p_ += n;
                return k;
            }
        }
        if (c == '(') { ++p_; k.t = Tok::LParen; return k; }
        if (c == ')') { ++p_; k.t = Tok::RParen; return k; }
        if (c == ',') { ++p_; k.t = Tok::Comma; return k; }
        throw error(std::string("unexpected character '") + c + "'", p_);
    }
    ExprError error(const std::string& what, size_t pos) const {
        return ExprError("expression \"" + std::string(s_) + "\": " + what + " at position " + std::to_string(pos + 1));
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    std::string_view s_;
    size_t p_ = 0;
};

// ---------------------------------------------------------------- parser

class Parser {
public:
    // Reads the first token at once, as each parse method expects tok_ to hold the token it starts
    // with. A bad first character therefore throws from the constructor.
    Parser(std::string_view src, ExprContext& ctx) : lex_(src), ctx_(ctx) { tok_ = lex_.next(); }

    std::unique_ptr<Node> parseAll() {
        auto n = parseOr();
        // A complete expression may be followed by nothing, so "A B" fails here rather than being
        // cut to A.
        if (tok_.t != Tok::End) throw lex_.error("unexpected text", tok_.pos);
        return n;
    }

private:
    // Parsing, evaluating and freeing an expression recurse over its
    // levels: nesting (brackets, calls, signs, .NOT.) and chains of
    // operators are limited so that no text can exhaust the stack.
    static constexpr int kMaxNesting = 200;
    static constexpr int kMaxHeight = 1000;
    // Counts one level for as long as it lives, so that each way out of a parse method, exceptions
    // included, gives the level back. If the constructor throws, the count stays one too high,
    // which does not matter because the parse ends there.
    struct Nested {
        Parser& p;
        explicit Nested(Parser& parser) : p(parser) {
            if (++p.nesting_ > kMaxNesting)
                throw p.lex_.error("nested deeper than " + std::to_string(kMaxNesting) + " levels", p.tok_.pos);
        }
        ~Nested() { --p.nesting_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
    };
    // A chain such as A+B+C+... is parsed in a loop and adds no nesting, yet each operator puts
    // the tree one level higher. Taking the height from the children catches this before
    // evaluation or destruction would recurse too deep.
    std::unique_ptr<Node> grown(std::unique_ptr<Node> n) const {
        for (const auto& k : n->kids) n->height = std::max(n->height, k->height + 1);
        if (n->height > kMaxHeight)
            throw lex_.error("more than " + std::to_string(kMaxHeight) + " operators in one chain", tok_.pos);
        return n;
    }

    void advance() { tok_ = lex_.next(); }
    bool isOp(const char* o) const { return tok_.t == Tok::Op && tok_.s == o; }

    std::unique_ptr<Node> binary(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b) const {
        auto n = std::make_unique<Node>();
        n->kind = Kind::Binary;
        n->op = op;
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return grown(std::move(n));
    }
    std::unique_ptr<Node> unary(Op op, std::unique_ptr<Node> a) const {
        auto n = std::make_unique<Node>();
        n->kind = Kind::Unary;
        n->op = op;
        n->kids.push_back(std::move(a));
        return grown(std::move(n));
    }

    // Brackets and function arguments come back in here, so this one counter covers both. The
    // outermost expression takes level 1, which leaves 199 nested brackets before the limit of 200
    // is passed.
    std::unique_ptr<Node> parseOr() {
        Nested level(*this);
        auto l = parseAnd();
        while (tok_.t == Tok::Or) {
            advance();
            l = binary(Op::Or, std::move(l), parseAnd());
        }
        return l;
    }
    // Binds tighter than .OR.: A .OR. B .AND. C is read as A .OR. (B .AND. C).
    std::unique_ptr<Node> parseAnd() {
        auto l = parseNot();
        while (tok_.t == Tok::And) {
            advance();
            l = binary(Op::And, std::move(l), parseNot());
        }
        return l;
    }
    // Stands above the comparisons, so .NOT. A = B negates the whole comparison. It calls itself
    // for repeated .NOT., and each one counts as a nesting level.
    std::unique_ptr<Node> parseNot() {
        if (tok_.t == Tok::Not || isOp("!")) {
            Nested level(*this);
            advance();
            return unary(Op::Not, parseNot());
        }
        return parseRel();
    }
    // Comparisons group from the left: A = B = C compares the logical result of A = B with C.
    std::unique_ptr<Node> parseRel() {
        auto l = parseAdd();
        for (;;) {
            if (tok_.t != Tok::Op) return l;
            Op op;
            const std::string& s = tok_.s;
            if (s == "=") op = Op::Eq;
            else if (s == "==") op = Op::ExactEq;
            else if (s == "!=" || s == "<>" || s == "#") op = Op::Ne;
            else if (s == "<") op = Op::Lt;
            else if (s == "<=") op = Op::Le;
            else if (s == ">") op = Op::Gt;
            else if (s == ">=") op = Op::Ge;
            else if (s == "$") op = Op::Contains;
            else return l;
            // The operator has to be chosen before this call, because s refers to the text of the
            // token that is replaced here.
            advance();
            l = binary(op, std::move(l), parseAdd());
        }
    }
    // The loop groups from the left, so 10 - 3 - 2 is (10 - 3) - 2 = 5.
    std::unique_ptr<Node> parseAdd() {
        auto l = parseMul();
        while (isOp("+") || isOp("-")) {
            Op op = tok_.s == "+" ? Op::Add : Op::Sub;
            advance();
            l = binary(op, std::move(l), parseMul());
        }
        return l;
    }
    std::unique_ptr<Node> parseMul() {
        auto l = parsePow();
        while (isOp("*") || isOp("/") || isOp("%")) {
            Op op = tok_.s == "*" ? Op::Mul : (tok_.s == "/" ? Op::Div : Op::Mod);
            advance();
            l = binary(op, std::move(l), parsePow());
        }
        return l;
    }
    // Powers group from the left too: 2 ** 3 ** 2 is 8 ** 2 = 64. A sign binds tighter than the
    // power, so -2 ** 2 is 4, and 2 ** -1 needs no brackets.
    std::unique_ptr<Node> parsePow() {
        auto l = parseUnary();
        while (isOp("**") || isOp("^")) {
            advance();
            l = binary(Op::Pow, std::move(l), parseUnary());
        }
        return l;
    }
    std::unique_ptr<Node> parseUnary() {
        if (isOp("-")) {
            Nested level(*this);
            advance();
            return unary(Op::Neg, parseUnary());
        }
        // A plus sign leaves no node behind, but it counts as nesting because the method calls
        // itself for each one.
        if (isOp("+")) {
            Nested level(*this);
            advance();
            return parseUnary();
        }
        return parsePrimary();
    }
    // Literals set only the value and rely on the node's default kind. Each branch moves past the
    // tokens it used, so the caller finds the next operator in tok_.
    std::unique_ptr<Node> parsePrimary() {
        auto n = std::make_unique<Node>();
        switch (tok_.t) {
        case Tok::Num: {
            Decimal d;
            if (!Decimal::parse(tok_.s, d)) throw lex_.error("bad number", tok_.pos);
            n->value = Value::num(d);
            advance();
            return n;
        }
        case Tok::Str:
            n->value = Value::chr(tok_.s);
            advance();
            return n;
        case Tok::True:
        case Tok::False:
            n->value = Value::logical(tok_.t == Tok::True);
            advance();
            return n;
        // Brackets only steer the grouping; the inner tree is returned without a node of its own.
        case Tok::LParen: {
            advance();
            auto inner = parseOr();
            if (tok_.t != Tok::RParen) throw lex_.error("')' expected", tok_.pos);
            advance();
            return inner;
        }
        case Tok::Alias: {
            std::string alias = tok_.s;
            advance();
            if (tok_.t != Tok::Ident) throw lex_.error("field name expected after ->", tok_.pos);
            std::string name = tok_.s;
            size_t pos = tok_.pos;
            advance();
            std::string ua = upperAscii(alias);
            // M-> and MEMVAR-> go straight to the variables, which is how to reach a variable that
            // has the same name as a field.
            if (ua == "M" || ua == "MEMVAR") return variable(name, pos);
            if (ua == "FIELD") ua.clear();
            n->kind = Kind::Field;
            n->alias = alias;
            n->name = name;
            // FIELD-> passes an empty alias, the same as a plain field name does. Any other alias
            // is handed on as it was written.
            n->slot = ctx_.fieldSlot(ua.empty() ? std::string_view() : std::string_view(alias), name);
            if (n->slot < 0) throw lex_.error("unknown field " + alias + "->" + name, pos);
            return n;
        }
        case Tok::Ident: {
            std::string name = tok_.s;
            size_t pos = tok_.pos;
            advance();
            // A name followed by a bracket is a function, even if a field has that name. Otherwise
            // a field is preferred to a variable.
            if (tok_.t == Tok::LParen) return call(name, pos);
            int slot = ctx_.fieldSlot({}, name);
            if (slot >= 0) {
                n->kind = Kind::Field;
                n->name = name;
                n->slot = slot;
                return n;
            }
            return variable(name, pos);
        }
        default:
            throw lex_.error(tok_.t == Tok::End ? "unexpected end" : "unexpected '" + tok_.s + "'", tok_.pos);
        }
    }
    std::unique_ptr<Node> variable(const std::string& name, size_t pos) {
        Value v;
        // The variable must exist at compile time, but the value read here is thrown away.
        // Evaluation fetches it again and so sees later changes.
        if (!ctx_.variable(name, v)) throw lex_.error("unknown name " + name, pos);
        auto n = std::make_unique<Node>();
        n->kind = Kind::Variable;
        n->name = name;
        return n;
    }
    std::unique_ptr<Node> call(const std::string& name, size_t pos) {
        const FnInfo* f = findFunction(upperAscii(name));
        if (!f) throw lex_.error("unknown function " + name, pos);
        advance();  // '('
        auto n = std::make_unique<Node>();
        n->kind = Kind::Call;
        n->fn = f->fn;
        n->name = name;
        // Empty brackets give no arguments. After a comma another argument must follow, since
        // parseOr fails on a closing bracket.
        if (tok_.t != Tok::RParen) {
            for (;;) {
                n->kids.push_back(parseOr());
                if (tok_.t == Tok::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        if (tok_.t != Tok::RParen) throw lex_.error("')' expected", tok_.pos);
        advance();
        n = grown(std::move(n));
        int argc = static_cast<int>(n->kids.size());
        // Evaluator::call reads its required arguments by index and counts only the optional ones,
        // so a wrong number must not get past this point.
        if (argc < f->minArgs || argc > f->maxArgs)
            throw lex_.error("wrong number of arguments to " + name, pos);
        return n;
    }

    Lexer lex_;
    ExprContext& ctx_;
    Token tok_;
    int nesting_ = 0;
};

// ---------------------------------------------------------------- evaluator

struct Evaluator {
    ExprContext& ctx;
    EvalOptions opt;
    // Refers to the text held by the Expr, for the messages only; the evaluator must not outlive
    // it.
    const std::string& text;

    [[noreturn]] void fail(const std::string& what) const {
        throw ExprError("expression \"" + text + "\": " + what);
    }

    // A text built to a length asked for holds at most what a character
    // field or variable holds.
    static constexpr int64_t kMaxText = 65535;
    // Limits only the upper end. Zero and negative lengths pass through, and the callers turn them
    // into empty text or width 0.
    int64_t textLength(int64_t n, const char* what) const {
        if (n > kMaxText) fail(std::string("text longer than 65535 characters in ") + what);
        return n;
    }

    // Returns its own argument by reference. When that is a temporary, as in need(eval(n), ...),
    // the result has to be used within the same statement, as chr and num do by copying the value
    // out.
    const Value& need(const Value& v, Value::Type t, const char* what) const {
        if (v.type() != t) fail(std::string("type mismatch in ") + what);
        return v;
    }
    std::string chr(const Node& n, const char* what) { return need(eval(n), Value::Type::Character, what).asString(); }
    Decimal num(const Node& n, const char* what) { return need(eval(n), Value::Type::Numeric, what).asNumber(); }
    int64_t integer(const Node& n, const char* what) { return num(n, what).toInt(); }

    // string_view compares bytes as unsigned, so characters above 127 sort after the ASCII ones.
    static std::strong_ordering cmpBytes(std::string_view a, std::string_view b) {
        int c = a.compare(b);
        return c < 0 ? std::strong_ordering::less : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

    // String comparison: exact ignores trailing blanks on both sides; with
    // exact off the left side is cut to the right side's length first.
    std::strong_ordering cmpStr(const std::string& a, const std::string& b) const {
        if (opt.exact) return cmpBytes(rtrimmed(a), rtrimmed(b));
        // With exact off, "SMITH" = "SMI" is true but "SMI" = "SMITH" is not, so the order of the
        // operands matters. An empty right side equals any text.
        if (a.size() >= b.size()) return cmpBytes(std::string_view(a).substr(0, b.size()), b);
        return cmpBytes(a, b);
    }

    // Both sides must have the same type; nothing is converted. The switch on type reduces each
    // pair to one ordering, from which the second switch answers the operator.
    Value compare(Op op, const Value& a, const Value& b) {
        if (a.type() != b.type()) fail("type mismatch in comparison");
        std::strong_ordering c = std::strong_ordering::equal;
        switch (a.type()) {
        case Value::Type::Character:
            // == on text ignores the exact setting and compares every byte, trailing blanks
            // included. For the other types it means the same as =.
            if (op == Op::ExactEq) return Value::logical(a.asString() == b.asString());
            c = cmpStr(a.asString(), b.asString());
            break;
        case Value::Type::Numeric: c = a.asNumber() <=> b.asNumber(); break;
        case Value::Type::Date: c = a.asDate().serial() <=> b.asDate().serial(); break;
        case Value::Type::Logical: c = static_cast<int>(a.asLogical()) <=> static_cast<int>(b.asLogical()); break;
        case Value::Type::Nil: break;
        }
        switch (op) {
        case Op::Eq:
        case Op::ExactEq: return Value::logical(c == 0);
        case Op::Ne: return Value::logical(c != 0);
        case Op::Lt: return Value::logical(c < 0);
        case Op::Le: return Value::logical(c <= 0);
        case Op::Gt: return Value::logical(c > 0);
        case Op::Ge: return Value::logical(c >= 0);
        default: fail("bad comparison");
        }
    }

    Value binary(const Node& n) {
        if (n.op == Op::And || n.op == Op::Or) {
            // The right side is evaluated only when the left does not settle the result. A type
            // mismatch on the right therefore goes unnoticed after .F. .AND. or .T. .OR.
            bool l = need(eval(*n.kids[0]), Value::Type::Logical, "logical operator").asLogical();
            if (n.op == Op::And && !l) return Value::logical(false);
            if (n.op == Op::Or && l) return Value::logical(true);
            return Value::logical(need(eval(*n.kids[1]), Value::Type::Logical, "logical operator").asLogical());
        }
        Value a = eval(*n.kids[0]);
        Value b = eval(*n.kids[1]);
        using T = Value::Type;
        switch (n.op) {
        case Op::Add:
            if (a.type() == T::Character && b.type() == T::Character) return Value::chr(a.asString() + b.asString());
            if (a.type() == T::Numeric && b.type() == T::Numeric) return Value::num(a.asNumber() + b.asNumber());
            if (a.type() == T::Date && b.type() == T::Numeric) return Value::date(a.asDate() + static_cast<int>(b.asNumber().toInt()));
            if (a.type() == T::Numeric && b.type() == T::Date) return Value::date(b.asDate() + static_cast<int>(a.asNumber().toInt()));
            fail("type mismatch in +");
        case Op::Sub:
            if (a.type() == T::Character && b.type() == T::Character) {
                // Minus on texts moves the trailing blanks of the left side to the end and so
                // keeps the total length: "AB  " - "C" gives "ABC  ", five characters.
                std::string l = rtrimmed(a.asString());
                std::string r = l + b.asString();
                r.append(a.asString().size() - l.size(), ' ');
                return Value::chr(r);
            }
            if (a.type() == T::Numeric && b.type() == T::Numeric) return Value::num(a.asNumber() - b.asNumber());
            if (a.type() == T::Date && b.type() == T::Numeric) return Value::date(a.asDate() - static_cast<int>(b.asNumber().toInt()));
            // Two dates give the number of days between them, negative when the left one is
            // earlier.
            if (a.type() == T::Date && b.type() == T::Date) return Value::num(Decimal::fromInt(a.asDate() - b.asDate()));
            fail("type mismatch in -");
        case Op::Mul: {
            need(a, T::Numeric, "*");
            need(b, T::Numeric, "*");
            // A product keeps the decimals of both factors, up to 8: two amounts with 2 decimals
            // give 4, while 6 and 6 are held to 8.
            int s = a.asNumber().scale() + b.asNumber().scale();
            return Value::num(a.asNumber().mul(b.asNumber(), s > 8 ? 8 : s));
        }
        case Op::Div: {
            need(a, T::Numeric, "/");
            need(b, T::Numeric, "/");
            // A quotient gets four decimals more than the more precise operand, up to 8, so 1 / 3
            // is worked out to 4 decimals.
            int s = std::max(a.asNumber().scale(), b.asNumber().scale()) + 4;
            return Value::num(a.asNumber().div(b.asNumber(), s > 8 ? 8 : s));
        }
        case Op::Mod: {
            need(a, T::Numeric, "%");
            need(b, T::Numeric, "%");
            // A remainder by zero is 0 here, not an error; the test also protects the integer %
            // below.
            if (b.asNumber().isZero()) return Value::num(Decimal());
            int s = std::max(a.asNumber().scale(), b.asNumber().scale());
            // Both operands are brought to the same scale so that whole units can be divided: 7.5
            // % 2 becomes 75 % 20 = 15, that is 1.5. The sign follows the left operand.
            Decimal x = a.asNumber().rescaled(s), y = b.asNumber().rescaled(s);
            return Value::num(Decimal(x.units() % y.units(), s));
        }
        case Op::Pow: {
            need(a, T::Numeric, "**");
            need(b, T::Numeric, "**");
            const Decimal& x = a.asNumber();
            const Decimal& y = b.asNumber();
            double r = std::pow(x.toDouble(), y.toDouble());
            // a whole power keeps the base's decimals that many times over
            // (at most 18), any other power 8
            const int scale = y.scale() == 0 && y.units() >= 0
                                  ? static_cast<int>(std::min<int64_t>(18, x.scale() * std::min<int64_t>(y.units(), 18)))
                                  : 8;
            // The power is computed in floating point and then brought to the chosen scale: 1.5 **
            // 2 has 1 * 2 = 2 decimals and gives 2.25.
            return Value::num(Decimal::fromDouble(r, scale));
        }
        case Op::Contains:
            need(a, T::Character, "$");
            need(b, T::Character, "$");
            // The left text is looked for in the right one. An empty left text is always found,
            // unlike in AT, which returns 0 for it.
            return Value::logical(b.asString().find(a.asString()) != std::string::npos);
        default: return compare(n.op, a, b);
        }
    }

    // where is 0 to fill on the right, 1 on the left and 2 on both sides. Text that is too long
    // loses its start for 1 and its end otherwise: "12345" to width 3 gives "345" or "123". When
    // centring leaves an odd number of fill characters, the extra one goes to the right.
    static std::string pad(const std::string& s, int64_t n, char fill, int where) {
        if (n <= 0) return {};
        size_t w = static_cast<size_t>(n);
        if (s.size() >= w) return where == 1 ? s.substr(s.size() - w) : s.substr(0, w);
        size_t extra = w - s.size();
        if (where == 0) return s + std::string(extra, fill);
        if (where == 1) return std::string(extra, fill) + s;
        size_t left = extra / 2;
        return std::string(left, fill) + s + std::string(extra - left, fill);
    }

    static std::string valueText(const Value& v, const EvalOptions& o) {
        switch (v.type()) {
        case Value::Type::Character: return v.asString();
        case Value::Type::Numeric: return v.asNumber().str();
        case Value::Type::Date: return v.asDate().dtoc(o.century);
        case Value::Type::Logical: return v.asLogical() ? "T" : "F";
        default: return {};
        }
    }

    // Lays a number out on a picture, giving text as long as the mask. The integer digits are
    // placed from right to left, then the sign, then the decimals. For -1234.5 and "99,999.99" the
    // digits are 1234 and 50, the 1 lands at index 1, the sign at index 0, and the result is
    // "-1,234.50".
    static std::string transformNumber(const Decimal& d, const std::string& pic) {
        std::string p = pic;
        bool blankZero = false;
        if (!p.empty() && p[0] == '@') {
            // An @ prefix runs to the first blank and the mask follows it. Of its letters only Z
            // has an effect, and without a mask even that has none, because the plain number is
            // returned first.
            size_t sp = p.find(' ');
            std::string fn = upperAscii(p.substr(0, sp));
            if (fn.find('Z') != std::string::npos) blankZero = true;
            p = sp == std::string::npos ? std::string() : p.substr(sp + 1);
        }
        if (p.empty()) return d.str();
        size_t dot = p.find('.');
        int decs = 0;
        if (dot != std::string::npos)
            for (size_t i = dot + 1; i < p.size(); ++i)
                if (p[i] == '9' || p[i] == '#') ++decs;
        if (blankZero && d.isZero()) return std::string(p.size(), ' ');
        // The number is brought to the mask's decimals before it is split, so a carry into the
        // integer part is already in the digits placed below.
        std::string digits = d.rescaled(decs).str();
        bool neg = !digits.empty() && digits[0] == '-';
        if (neg) digits.erase(0, 1);
        std::string intPart = digits.substr(0, digits.find('.'));
        std::string frac = decs ? digits.substr(digits.find('.') + 1) : std::string();
        if (intPart == "0" && dot != std::string::npos) {
            // keep a leading zero only when the picture has room for it
        }
        std::string out(p.size(), ' ');
        // integer positions, right to left
        size_t intEnd = dot == std::string::npos ? p.size() : dot;
        int k = static_cast<int>(intPart.size()) - 1;
        int lastDigitPos = -1;
        for (int i = static_cast<int>(intEnd) - 1; i >= 0; --i) {
            char c = p[static_cast<size_t>(i)];
            if (c == '9' || c == '#') {
                if (k >= 0) {
                    out[static_cast<size_t>(i)] = intPart[static_cast<size_t>(k--)];
                    lastDigitPos = i;
                }
            } else if (c == ',') {
                // A comma shows only while digits remain to its left, so 123 in "9,999" gets a
                // blank in its place.
                out[static_cast<size_t>(i)] = k >= 0 ? ',' : ' ';
            } else {
                out[static_cast<size_t>(i)] = c;
            }
        }
        // Digits left over mean that the mask is too narrow. Stars across the full width are
        // returned instead of a shortened number.
        if (k >= 0) return std::string(p.size(), '*');
        if (neg) {
            // The sign needs a position left of the first digit: -12 in "99" has none and becomes
            // "**".
            if (lastDigitPos <= 0) return std::string(p.size(), '*');
            out[static_cast<size_t>(lastDigitPos - 1)] = '-';
        }
        if (dot != std::string::npos) {
            out[dot] = '.';
            size_t fk = 0;
            for (size_t i = dot + 1; i < p.size(); ++i) {
                char c = p[i];
                out[i] = (c == '9' || c == '#') ? (fk < frac.size() ? frac[fk++] : '0') : c;
            }
        }
        return out;
    }

    // Each placeholder takes one character of the text and other mask characters are inserted as
    // they stand: "12345" with "999-99" gives "123-45". Placeholders do not check what they take.
    // Text that runs out gives blanks, and text beyond the mask is dropped.
    static std::string transformText(const std::string& s, const std::string& pic) {
        std::string p = pic;
        bool allUpper = false;
        if (!p.empty() && p[0] == '@') {
            size_t sp = p.find(' ');
            std::string fn = upperAscii(p.substr(0, sp));
            if (fn.find('!') != std::string::npos) allUpper = true;
            p = sp == std::string::npos ? std::string() : p.substr(sp + 1);
        }
        if (p.empty()) return allUpper ? upperAscii(s) : s;
        std::string out;
        size_t k = 0;
        for (char c : p) {
            if (c == '!' || c == 'X' || c == 'x' || c == '9' || c == 'A' || c == 'a' || c == 'N' || c == 'n' || c == '#') {
                char v = k < s.size() ? s[k] : ' ';
                ++k;
                if (c == '!' || allUpper) v = upperAscii(std::string(1, v))[0];
                out += v;
            } else {
                out += c;
            }
        }
        return out;
    }

    Value call(const Node& n) {
        using T = Value::Type;
        const auto& k = n.kids;
        switch (n.fn) {
        case Fn::Substr: {
            std::string s = chr(*k[0], "SUBSTR");
            int64_t start = integer(*k[1], "SUBSTR");
            // A negative start counts from the end: for "ABCDE" and -2 it is 5 - 2 + 1 = 4, giving
            // "DE". One that reaches before the text is raised to 1.
            if (start < 0) start = static_cast<int64_t>(s.size()) + start + 1;
            if (start < 1) start = 1;
            // Must come before the substr call, which throws for a start beyond the end. It also
            // deals with empty text, where start 1 is already too far.
            if (static_cast<size_t>(start) > s.size()) return Value::chr({});
            size_t len = std::string::npos;
            if (k.size() > 2) {
                int64_t l = integer(*k[2], "SUBSTR");
                if (l <= 0) return Value::chr({});
                len = static_cast<size_t>(l);
            }
            return Value::chr(s.substr(static_cast<size_t>(start - 1), len));
        }
        case Fn::Left: {
            std::string s = chr(*k[0], "LEFT");
            int64_t l = integer(*k[1], "LEFT");
            return Value::chr(l <= 0 ? std::string() : s.substr(0, static_cast<size_t>(l)));
        }
        case Fn::Right: {
            std::string s = chr(*k[0], "RIGHT");
            int64_t l = integer(*k[1], "RIGHT");
            if (l <= 0) return Value::chr({});
            size_t w = static_cast<size_t>(l);
            return Value::chr(w >= s.size() ? s : s.substr(s.size() - w));
        }
        case Fn::Upper: return Value::chr(upperAscii(chr(*k[0], "UPPER")));
        case Fn::Lower: return Value::chr(lowerAscii(chr(*k[0], "LOWER")));
        case Fn::Trim: return Value::chr(rtrimmed(chr(*k[0], "TRIM")));
        case Fn::LTrim: return Value::chr(ltrimmed(chr(*k[0], "LTRIM")));
        case Fn::AllTrim: return Value::chr(ltrimmed(rtrimmed(chr(*k[0], "ALLTRIM"))));
        case Fn::Str: {
            Decimal d = num(*k[0], "STR");
            // Without a width the integer part gets 10 places, plus the point and the decimals if
            // there are any: scale 2 gives width 13. A width given alone drops the decimals.
            int width = 10 + (d.scale() > 0 ? d.scale() + 1 : 0);
            int dec = d.scale();
            if (k.size() > 1) {
                width = static_cast<int>(std::max<int64_t>(0, textLength(integer(*k[1], "STR"), "STR")));
                dec = 0;
            }
            if (k.size() > 2) dec = static_cast<int>(std::clamp<int64_t>(integer(*k[2], "STR"), -1, 18));
            // Leaves room for a digit and the point: width 5 with 4 decimals is reduced to 3. At
            // width 2 or less no decimals remain.
            if (dec > 0 && dec >= width - 1) dec = width > 2 ? width - 2 : 0;
            return Value::chr(d.str(width, dec));
        }
        case Fn::StrZero: {
            Decimal d = num(*k[0], "STRZERO");
            int width = static_cast<int>(std::max<int64_t>(0, textLength(integer(*k[1], "STRZERO"), "STRZERO")));
            int dec = k.size() > 2 ? static_cast<int>(std::clamp<int64_t>(integer(*k[2], "STRZERO"), -1, 18)) : 0;
            std::string s = d.str(width, dec);
            // Stars mean that the number did not fit; they are returned before the zero filling
            // touches them.
            if (s.find('*') != std::string::npos) return Value::chr(s);
            bool neg = s.find('-') != std::string::npos;
            // The sign is overwritten along with the blanks and then put back in front: -5 at
            // width 4 goes from "  -5" through "0005" to "-005".
            for (auto& c : s)
                if (c == ' ' || c == '-') c = '0';
            if (neg) s[0] = '-';
            return Value::chr(s);
        }
        // Takes the longest start that looks like a number: "12AB" gives 12 and "1.2.3" gives 1.2.
        // A start that does not parse as a number gives 0 instead of an error.
        case Fn::Val: {
            std::string s = ltrimmed(chr(*k[0], "VAL"));
            size_t e = 0;
            if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
            bool point = false;
            while (e < s.size() && ((s[e] >= '0' && s[e] <= '9') || (s[e] == '.' && !point))) {
                if (s[e] == '.') point = true;
                ++e;
            }
            Decimal d;
            if (!Decimal::parse(s.substr(0, e), d)) d = Decimal();
            return Value::num(d);
        }
        case Fn::Dtos: return Value::chr(need(eval(*k[0]), T::Date, "DTOS").asDate().dtos());
        case Fn::Dtoc: return Value::chr(need(eval(*k[0]), T::Date, "DTOC").asDate().dtoc(opt.century));
        case Fn::Ctod: return Value::date(Date::ctod(chr(*k[0], "CTOD"), opt.epoch));
        case Fn::Stod: return Value::date(Date::fromDTOS(chr(*k[0], "STOD")));
        case Fn::Date: {
            // Without an argument the result is a date, with one it is text. The text form lets an
            // index key join it to other text with +.
            if (k.empty()) return Value::date(Date::today());
            // date(FIELD) in index keys: the date as year, month, day digits
            Value v = eval(*k[0]);
            if (v.type() == T::Date) return Value::chr(v.asDate().dtos());
            if (v.type() == T::Character) return v;
            fail("type mismatch in DATE");
        }
        case Fn::PadR:
        case Fn::PadL:
        case Fn::PadC: {
            // Any type can be padded, as the value is turned into text first. Only the first
            // character of a fill text is used, and an empty one leaves the blank.
            std::string s = valueText(eval(*k[0]), opt);
            int64_t w = textLength(integer(*k[1], "PAD"), "PAD");
            char fill = ' ';
            if (k.size() > 2) {
                std::string f = chr(*k[2], "PAD");
                if (!f.empty()) fill = f[0];
            }
            return Value::chr(pad(s, w, fill, n.fn == Fn::PadR ? 0 : (n.fn == Fn::PadL ? 1 : 2)));
        }
        case Fn::Space: {
            int64_t w = textLength(integer(*k[0], "SPACE"), "SPACE");
            return Value::chr(std::string(w > 0 ? static_cast<size_t>(w) : 0, ' '));
        }
        case Fn::Replicate: {
            std::string s = chr(*k[0], "REPLICATE");
            int64_t c = integer(*k[1], "REPLICATE");
            if (c <= 0 || s.empty()) return Value::chr({});
            // A count above the limit is checked by itself, so the product is only formed for
            // counts where it cannot overflow. 30000 times "ABC" would be 90000 characters and is
            // refused.
            textLength(c > kMaxText ? c : c * static_cast<int64_t>(s.size()), "REPLICATE");
            std::string r;
            r.reserve(static_cast<size_t>(c) * s.size());
            for (int64_t i = 0; i < c; ++i) r += s;
            return Value::chr(r);
        }
        case Fn::Len: {
            Value v = eval(*k[0]);
            if (v.type() != T::Character) fail("type mismatch in LEN");
            return Value::num(Decimal::fromInt(static_cast<int64_t>(v.asString().size())));
        }
        case Fn::Iif: {
            bool c = need(eval(*k[0]), T::Logical, "IIF").asLogical();
            // Only the chosen branch is evaluated. Both were compiled, though, so unknown names
            // fail in either.
            return eval(*k[c ? 1 : 2]);
        }
        case Fn::Empty: {
            Value v = eval(*k[0]);
            // Tabs and line ends count as blank in text. Zero, an empty date, .F. and a value
            // without a type are empty as well.
            switch (v.type()) {
            case T::Character: return Value::logical(v.asString().find_first_not_of(" \t\r\n") == std::string::npos);
            case T::Numeric: return Value::logical(v.asNumber().isZero());
            case T::Date: return Value::logical(v.asDate().empty());
            case T::Logical: return Value::logical(!v.asLogical());
            default: return Value::logical(true);
            }
        }
        case Fn::Year: return Value::num(Decimal::fromInt(need(eval(*k[0]), T::Date, "YEAR").asDate().year()));
        case Fn::Month: return Value::num(Decimal::fromInt(need(eval(*k[0]), T::Date, "MONTH").asDate().month()));
        case Fn::Day: return Value::num(Decimal::fromInt(need(eval(*k[0]), T::Date, "DAY").asDate().day()));
        case Fn::Abs: {
            Decimal d = num(*k[0], "ABS");
            return Value::num(d.units() < 0 ? -d : d);
        }
        case Fn::Int: {
            Decimal d = num(*k[0], "INT");
            return Value::num(Decimal::fromInt(d.toInt()));
        }
        case Fn::Round: {
            Decimal d = num(*k[0], "ROUND");
            int64_t s = integer(*k[1], "ROUND");
            if (s >= 0) return Value::num(d.rescaled(static_cast<int>(s)));
            // Negative places round to the left of the point by dividing by a power of ten and
            // multiplying back: ROUND(1234, -2) goes through 1234 / 100 = 12 to 1200.
            Decimal p = Decimal::fromInt(1);
            for (int64_t i = 0; i < -s && i < 18; ++i) p = p.mul(Decimal::fromInt(10), 0);
            return Value::num(d.div(p, 0).mul(p, 0));
        }
        case Fn::At: {
            std::string needle = chr(*k[0], "AT");
            std::string hay = chr(*k[1], "AT");
            if (needle.empty()) return Value::num(Decimal());
            size_t p = hay.find(needle);
            // Positions count from 1, which leaves 0 free to mean not found.
            return Value::num(Decimal::fromInt(p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1));
        }
        case Fn::Transform: {
            Value v = eval(*k[0]);
            std::string pic = chr(*k[1], "TRANSFORM");
            if (v.type() == T::Numeric) return Value::chr(transformNumber(v.asNumber(), pic));
            if (v.type() == T::Character) return Value::chr(transformText(v.asString(), pic));
            // Dates and logicals ignore the picture, but it must still be a character value
            // because it is evaluated first.
            return Value::chr(valueText(v, opt));
        }
        case Fn::Recno: return Value::num(Decimal::fromInt(ctx.recNo()));
        case Fn::Deleted: return Value::logical(ctx.isDeleted());
        }
        fail("unknown function");
    }

    Value eval(const Node& n) {
        switch (n.kind) {
        case Kind::Literal: return n.value;
        case Kind::Field: return ctx.fieldValue(n.slot);
        case Kind::Variable: {
            Value v;
            // A variable that existed when the expression was compiled may be gone by now, so the
            // lookup is checked again.
            if (!ctx.variable(n.name, v)) fail("unknown name " + n.name);
            return v;
        }
        case Kind::Unary: {
            Value v = eval(*n.kids[0]);
            if (n.op == Op::Not) return Value::logical(!need(v, Value::Type::Logical, ".NOT.").asLogical());
            return Value::num(-need(v, Value::Type::Numeric, "unary -").asNumber());
        }
        case Kind::Binary: return binary(n);
        case Kind::Call: return call(n);
        }
        fail("bad node");
    }
};

}  // namespace

Expr::Expr() = default;
// Defined here, where Impl is a complete type, because unique_ptr needs that to destroy it.
Expr::~Expr() = default;
Expr::Expr(Expr&&) noexcept = default;
Expr& Expr::operator=(Expr&&) noexcept = default;

// The context is used only while parsing and is not kept. The text is copied, so the caller's
// buffer may go away afterwards, and a syntax error throws before an Expr is returned.
Expr Expr::compile(std::string_view text, ExprContext& ctx) {
    Parser p(text, ctx);
    Expr e;
    e.impl_ = std::make_unique<Impl>();
    e.impl_->text = std::string(text);
    e.impl_->root = p.parseAll();
    return e;
}

Value Expr::eval(ExprContext& ctx) const {
    // Reached for an Expr that was default constructed or moved from.
    if (!impl_) throw ExprError("empty expression");
    Evaluator ev{ctx, ctx.options(), impl_->text};
    // Arithmetic overflow is rethrown as ExprError so that the message names the expression; other
    // exceptions, such as those from the context, pass through as they are.
    try {
        return ev.eval(*impl_->root);
    } catch (const DecimalOverflow& e) {
        throw ExprError("expression \"" + impl_->text + "\": " + e.what());
    }
}

const std::string& Expr::text() const {
    // Static, so that the returned reference stays valid for an Expr that holds nothing.
    static const std::string empty;
    return impl_ ? impl_->text : empty;
}

}  // namespace zq::platform
