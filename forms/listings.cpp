#include "forms/listings.hpp"

#include "database/openers.hpp"
#include "database/schema.hpp"
#include "platform/dbf.hpp"
#include "platform/error.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::forms {

namespace {

using platform::Table;

void at(std::string& line, size_t col, const std::string& text) {
    if (line.size() < col) line.resize(col, ' ');
    line += text;
}

template <class F>
std::vector<std::string> walk(platform::Session& s, const char* table, int order, F row) {
    platform::WorkAreas areas(s);
    areas.select(1);
    if (!database::openTable(areas, database::table(table), order))
        throw platform::Error(std::string("The table ") + table + " is in use by another user.");
    Table& t = areas.current();
    std::vector<std::string> out;
    for (t.goTop(); !t.eof(); t.skip()) row(t, out);
    areas.closeAll();
    if (out.empty()) out.push_back("Empty Database");
    return out;
}

bool on(const std::string& switches, size_t k) { return switches.size() < k || switches[k - 1] == 'A'; }

}  // namespace

std::vector<std::vector<std::string>> listingPages(const std::vector<std::string>& lines, const ListingPageHead& h) {
    constexpr size_t kPerPage = 53, kSlots = 54;
    std::vector<std::vector<std::string>> pages;
    size_t next = 0;
    for (int page = 1; page == 1 || next < lines.size(); ++page) {
        std::vector<std::string> p;
        std::string l1;
        at(l1, static_cast<size_t>(h.titleColumn), h.title);
        at(l1, 121, "Page : ");
        const std::string n = std::to_string(page);
        l1 += std::string(n.size() < 4 ? 4 - n.size() : 0, ' ') + n;
        p.push_back(l1);
        const std::string sorted = "Sorted by : " + h.orderName;
        std::string l2;
        at(l2, 66 - sorted.size() / 2, sorted);
        at(l2, 112, "Printed : " + h.date);
        p.push_back(l2);
        p.push_back(h.heading);
        p.push_back(std::string(132, '='));
        for (size_t slot = 0; slot < kSlots; ++slot)
            p.push_back(slot < kPerPage && next < lines.size() ? lines[next++] : std::string());
        p.push_back(std::string(132, '='));
        p.push_back(next < lines.size() ? std::string(120, ' ') + "Continued." : std::string(91, ' ') + "End of " + h.title);
        pages.push_back(std::move(p));
    }
    return pages;
}

std::vector<std::string> diagnosisListing(platform::Session& s, int order) {
    return walk(s, "qdb080", order, [&](Table& t, std::vector<std::string>& out) {
        out.push_back(order == 2 ? "  " + t.str("QDB08B") + "    " + t.str("QDB08A")
                                 : "  " + t.str("QDB08A") + "    " + t.str("QDB08B"));
    });
}

std::vector<std::string> procedureListing(platform::Session& s, int order, const std::string& switches) {
    return walk(s, "qdb090", order, [&](Table& t, std::vector<std::string>& out) {
        std::string l;
        if (order == 2)
            l = "  " + t.str("QDB09B") + "    " + t.str("QDB09A");
        else {
            l = "  " + t.str("QDB09A");
            if (on(switches, 1)) l += "    " + t.str("QDB09B");
        }
        if (on(switches, 2)) l += "     " + t.num("QDB09C").str(9, 2);
        if (on(switches, 3)) l += "     " + t.num("QDB09F").str(3, 0);
        out.push_back(l);
    });
}

}  // namespace zq::forms
