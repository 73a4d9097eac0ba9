// Reading base-table rows for the segment builders.
//
// A builder opens the tables it needs through the openers, in work areas
// of its own (so the caller's work areas stay as they are), copies out the
// rows it wants and closes everything when it returns:
//
//     RowReader r(c.s);
//     Row contract = r.seek("qdb020", 1, owner + carrier);
//     if (contract) name = contract.trim("QDB02K");
//
// A compile call that asks for many segments keeps one reader open for the
// whole call and hands it to the builders through Compile::rows; a reader
// made with such a shared reader reads through it and closes nothing.
//
// A shared reader may also remember what it read (`remember(true)`): a
// compile asks for the same contract, carrier, invoice and line rows many
// times per claim, and nothing it reads changes while it compiles. The
// remembered rows are dropped with `forget()` (the assembler does so when
// too many have gathered).
//
// A seek finds the first row (in the order's key order) whose key begins
// with the key given; an empty or blank key finds nothing, and rows marked
// deleted are never taken.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::x12out {

// The field positions of one table's rows.
struct RowLayout {
    struct Field {
        size_t offset = 0;
        size_t len = 0;
        char type = 'C';
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    std::unordered_map<std::string, Field, Hash, std::equal_to<>> fields;
    // The base tables name their fields "QDBnn" + a letter: those are found
    // by the letter.
    std::string stem;                 // "QDBnn" when every field has that form
    std::array<const Field*, 26> byLetter{};
    size_t recordLen = 0;             // the bytes of a row
    bool contiguous = false;          // the table's fields lie one after the other
    const Field* find(std::string_view name) const {
        // Compared character by character: a library call costs more than
        // these five bytes.
        if (name.size() == 6 && stem.size() == 5 && name[5] >= 'A' && name[5] <= 'Z' && name[0] == stem[0] &&
            name[1] == stem[1] && name[2] == stem[2] && name[3] == stem[3] && name[4] == stem[4])
            return byLetter[static_cast<size_t>(name[5] - 'A')];
        auto it = fields.find(name);
        return it == fields.end() ? nullptr : &it->second;
    }
    static std::shared_ptr<const RowLayout> of(const platform::Table& t);
};

// One row copied out of a table; empty when no row was found.
class Row {
public:
    Row() = default;
    explicit operator bool() const { return layout_ != nullptr; }
    bool found() const { return layout_ != nullptr; }
    // The field as stored (blank-padded; "" when the row is missing or has
    // no such field).
    std::string str(std::string_view field) const { return std::string(view(field)); }
    std::string_view view(std::string_view field) const {
        if (!layout_) return {};
        const RowLayout::Field* f = layout_->find(field);
        if (!f || f->offset + f->len > size_) return {};
        return std::string_view(bytes_ + f->offset, f->len);
    }
    // Without blanks on either side.
    std::string trim(std::string_view field) const;
    // Characters from..from+count-1 (1-based) of the stored field.
    std::string sub(std::string_view field, size_t from, size_t count) const;
    platform::Date date(std::string_view field) const;
    platform::Decimal num(std::string_view field) const;

    static Row from(const platform::Table& t);
    static Row from(const platform::Table& t, std::shared_ptr<const RowLayout> layout);
    // A row whose layout and bytes belong to someone else (valid while
    // they live).
    static Row borrowed(const RowLayout* layout, const char* bytes, size_t size);
    // A borrowed row made to keep `owner` (what holds its layout and bytes).
    static Row owned(Row borrowed, std::shared_ptr<const void> owner);

private:
    const RowLayout* layout_ = nullptr;
    const char* bytes_ = nullptr;
    size_t size_ = 0;
    // What keeps the layout and bytes of a row of its own.
    std::shared_ptr<const void> owner_;
};

// Rows found, in key order.
using RowSpan = std::span<const Row>;

// The bytes of one table's record as the builders read them.
std::string recordBytes(const platform::Table& t);

class RowReader {
public:
    explicit RowReader(platform::Session& s, RowReader* shared = nullptr);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // The first row of `table` in index `order` whose key begins with `key`.
    Row seek(std::string_view table, int order, std::string_view key);
    // Every row whose key begins with `key`, in key order (at most `limit`).
    std::vector<Row> all(std::string_view table, int order, std::string_view key,
                         size_t limit = static_cast<size_t>(-1));
    // How many rows have a key beginning with `key`.
    size_t count(std::string_view table, int order, std::string_view key);
    // The rows of all() without a copy; valid for the next few calls of
    // this reader (of the shared one); rows remembered stay until forget()
    // or the reader goes.
    RowSpan rows(std::string_view table, int order, std::string_view key,
                 size_t limit = static_cast<size_t>(-1));

    // The open table positioned on the first matching row (nullptr when the
    // table could not be opened or no row matches); for scans.
    platform::Table* position(std::string_view table, int order, std::string_view key);
    // Skips to the next row that is not deleted; false at the end.
    bool next(platform::Table& t);

    // Remembering rows read (see above); only for a reader that others
    // share, while nothing it reads is written.
    void remember(bool on);
    void forget();
    size_t remembered() const;

private:
    struct Opened;
    struct State;
    State& state() { return state_ ? *state_ : makeState(); }
    State& makeState();
    Opened* open(std::string_view table, int order);
    Opened* openByName(std::string_view table, int order);
    std::vector<Row> read(std::string_view table, int order, std::string_view key, size_t limit);

    platform::Session& s_;
    RowReader* shared_ = nullptr;
    // What a reader of its own keeps (tables opened in work areas of its
    // own, remembered rows); made when first needed, never for a reader
    // over a shared one.
    std::unique_ptr<State> state_;
};

using platform::substr1;  // SUBSTR(), counted from 1
using platform::trimmed;
// The 8-character id at `from` (1-based) of `field`; "" when those
// characters do not hold a whole id.
std::string idAt(const Row& row, std::string_view field, size_t from);

}  // namespace zq::x12out
