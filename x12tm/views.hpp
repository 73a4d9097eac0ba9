// What the transaction manager's dialogs show from its tables: the sort
// labels and item lists of a set kind, the data lines of one item, the
// claim listing that pairs 837 lines with their 997 and 835, and the
// searches by claim id and subscriber name.
#pragma once
#include <string>
#include <vector>

#include "platform/session.hpp"
#include "x12tm/tables.hpp"

namespace zq::x12tm {

// CTL44901A: the sort labels of a set kind; label n opens the table in order n.
std::vector<std::string> CTL44901A(int kind);

// One entry of the item list: what the browse shows, the row's scan key and
// its set type ("837", "835", "277"; "" for a 997 set).
struct Item {
    std::string shown, key, type;
};
// CTL44901B: one entry per row of the kind's table in the order of `sort`.
std::vector<Item> CTL44901B(platform::Session& s, int kind, int sort);
// CTL44901C: the data lines of item `item` (0-based) of `items`.
std::vector<std::string> CTL44901C(platform::Session& s, std::size_t item, const std::vector<Item>& items, int kind);
// CTL44901D: the claim listing.
std::vector<std::string> CTL44901D(platform::Session& s);

// One entry of a search: the line shown, the row's record number, and its
// set type ("837" or "835"; "" for the "Not Found" entry).
struct Found {
    std::string shown;
    std::uint32_t recno = 0;
    std::string type;
};
// CTL44901E: claims whose claim id (837 J, 835 L) equals `text`.
std::vector<Found> CTL44901E(platform::Session& s, const std::string& text);
// CTL44901F: claims whose subscriber name begins with `text`.
std::vector<Found> CTL44901F(platform::Session& s, const std::string& text);

}  // namespace zq::x12tm
