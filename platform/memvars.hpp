// A saved set of named variables (character, numeric, date, logical) in the
// xBase memory-variable file format (.mem layout), used for defaults files.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include "platform/expr.hpp"

namespace zq::platform {

class MemVars {
public:
    void set(const std::string& name, Value v);   // names upper-cased, at most 10 characters
    bool get(const std::string& name, Value& out) const;
    const std::map<std::string, Value>& all() const { return vars_; }
    void clear() { vars_.clear(); }

    // SAVE ALL LIKE <prefix>*: writes the variables whose names start with
    // `prefix` (all when empty), whole and in one step.
    void save(const std::filesystem::path& file, const std::string& prefix = {}) const;
    // RESTORE FROM (additive): throws DbError naming the file when it is
    // missing, truncated or not a variable file.
    void restore(const std::filesystem::path& file);

private:
    std::map<std::string, Value> vars_;
};

}  // namespace zq::platform
