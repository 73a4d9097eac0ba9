// What a browse shows: rows of cells, a current row, and a seek. Adapters
// exist for rows in memory (here) and for a table in an order and key scope
// (table_source.hpp).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform::gui {

class BrowseSource {
public:
    virtual ~BrowseSource() = default;
    virtual size_t rowCount() = 0;
    // The cells of row `index` (0-based), Windows-1252. Reading a row does
    // not move the current row.
    virtual std::vector<std::string> row(size_t index) = 0;
    virtual size_t current() = 0;         // 0 when there are no rows
    virtual void setCurrent(size_t index) = 0;
    // Moves to the first row whose key begins with `key`; with `soft` a miss
    // stops at the first larger key. False (current row unchanged, unless
    // soft found a larger key) when nothing matched.
    virtual bool seek(std::string_view key, bool soft) = 0;
    // Reads the rows again (they were added, removed or changed).
    virtual void reload() = 0;
};

// Rows held in memory. The seek key is the start of column `keyColumn`;
// for a soft seek the rows must be in ascending order of that column.
class RowsSource : public BrowseSource {
public:
    RowsSource() = default;
    explicit RowsSource(std::vector<std::vector<std::string>> rows, size_t keyColumn = 0);
    // One cell a row.
    static RowsSource lines(const std::vector<std::string>& lines);

    void setRows(std::vector<std::vector<std::string>> rows);
    const std::vector<std::vector<std::string>>& rows() const { return rows_; }
    std::vector<std::vector<std::string>>& rows() { return rows_; }

    size_t rowCount() override { return rows_.size(); }
    std::vector<std::string> row(size_t index) override;
    size_t current() override { return current_; }
    void setCurrent(size_t index) override;
    bool seek(std::string_view key, bool soft) override;
    void reload() override;

private:
    std::vector<std::vector<std::string>> rows_;
    size_t keyColumn_ = 0;
    size_t current_ = 0;
};

}  // namespace zq::platform::gui
