// A browse over a table: the rows of its controlling order whose index key
// begins with a scope prefix (all rows without one), optionally filtered,
// each formatted by the screen. The browse's current row is the table's
// record pointer: picking a row moves the table there, and code that moves
// the table moves the browse.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/dbf.hpp"
#include "platform/gui/dialog.hpp"
#include "platform/gui/source.hpp"

namespace zq::platform::gui {

class TableSource : public BrowseSource {
public:
    using Format = std::function<std::vector<std::string>(Table&)>;

    // The table stays open and in the caller's hands; it must outlive the
    // source. A scope needs an index order (throws Error in record order).
    TableSource(Table& table, Format format, std::string scope = {});

    void setScope(std::string scope);                  // reads the rows again
    void setOrder(int order);                          // the table's order; reads again
    void setFilter(std::function<bool(Table&)> keep);  // reads again
    const std::string& scope() const { return scope_; }
    Table& table() const { return t_; }
    uint32_t recnoAt(size_t index) const;

    // Every field as stored, one cell each (the generic table browser), and
    // columns headed by the field names.
    static Format allFields();
    static std::vector<Column> fieldColumns(const Table& t);

    size_t rowCount() override { return recnos_.size(); }
    std::vector<std::string> row(size_t index) override;
    size_t current() override;
    void setCurrent(size_t index) override;
    // `key` continues the scope: the seek is for scope + key.
    bool seek(std::string_view key, bool soft) override;
    void reload() override;

private:
    std::string keyText();
    Table& t_;
    Format fmt_;
    std::string scope_;
    std::function<bool(Table&)> keep_;
    std::vector<uint32_t> recnos_;
    std::unordered_map<uint32_t, size_t> index_;
    Expr key_;
    int keyOrder_ = -1;
    size_t current_ = 0;
};

}  // namespace zq::platform::gui
