// The person list of the pickers: the rows of qdb040 in its controlling
// order, read a page at a time from the index. A seek starts the rows a few
// persons before the one found, so that neither a seek nor the first page
// reads the whole table; setOrder() starts again from the top.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "claims/patients.hpp"
#include "platform/dbf.hpp"
#include "platform/gui/source.hpp"

namespace zq::claims::ui {

class PersonList : public platform::gui::BrowseSource {
public:
    // `t` is qdb040 with its indexes open; it must outlive the list.
    PersonList(platform::Table& t, PickerKind kind);

    void setOrder(int order);
    int order() const { return order_; }
    // The person id of the current row ("" when the list is empty).
    std::string currentId();

    size_t rowCount() override;
    std::vector<std::string> row(size_t index) override;
    size_t current() override { return current_; }
    void setCurrent(size_t index) override;
    bool seek(std::string_view key, bool soft) override;
    void reload() override;

private:
    static constexpr size_t kPage = 40;
    static constexpr int kBefore = 8;
    void startAt(uint32_t recno);
    bool fill(size_t upto);

    platform::Table& t_;
    PickerKind kind_;
    int order_ = 1;
    std::vector<uint32_t> recnos_;
    uint32_t start_ = 0;
    bool complete_ = false;
    size_t current_ = 0;
};

}  // namespace zq::claims::ui
