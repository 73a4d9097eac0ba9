// Exceptions of the platform layer. Anything thrown and not caught by a
// caller reaches the program's error handler (Error.log, exit code 1).
#pragma once
#include <stdexcept>
#include <string>

namespace zq::platform {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A table, index or memory-variable file problem. The message names the
// file and what is wrong ("qdb040.dbf: header counts 12 records, file holds 10").
class DbError : public Error {
public:
    DbError(const std::string& file, const std::string& what)
        : Error(file + ": " + what), file_(file) {}
    const std::string& file() const { return file_; }
private:
    std::string file_;
};

// A value that does not fit a numeric field (no silent asterisks).
class NumericOverflow : public DbError {
public:
    using DbError::DbError;
};

// Arithmetic whose result a number cannot hold (more than 18 digits, or
// more decimals than its digits leave room for): an error, never a wrong
// number.
class DecimalOverflow : public Error {
public:
    using Error::Error;
};

// An xBase expression that does not compile or evaluate.
class ExprError : public Error {
public:
    using Error::Error;
};

}  // namespace zq::platform
