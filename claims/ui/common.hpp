// Helpers shared by the batch screens (not part of the API).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "platform/text.hpp"

namespace zq::claims::ui::detail {

namespace gui = platform::gui;

using platform::substr1;   // SUBSTR() of a navigation code
// next (3) + this screen (3) + return screen (3) + ids.
std::string nav(std::string_view next, std::string_view self, std::string_view ret, std::string_view ids = {});
// The return screen of a code (characters 7-9), `fallback` when absent.
std::string returnScreen(std::string_view code, std::string_view fallback);

// The two-digit year window of a birth-date field: the hundred years that
// end with this one, so that a birth date is never read into a year to come.
int birthEpoch();

// A message box whose text is several lines.
void lines(platform::Session& s, const std::string& title, const std::vector<std::string>& text);

// The code-table list of a coded field ("D" mode without the repeated
// current text) and the letter of a chosen text.
std::vector<std::string> codeItems(std::string_view table);
std::string codeText(std::string_view table, std::string_view letter);
std::string codeLetter(std::string_view table, std::string_view text);

// Prints a report of 132 columns, six lines an inch: `head` lines on top of
// every page, the body, "Continued." at a page break and `end` after the
// last line. A printer without page length says "ERROR PLEN=0" and prints
// nothing (false).
bool printReport(platform::Session& s, const gui::PrintJob& job,
                 const std::function<std::vector<std::string>(int page)>& head,
                 const std::vector<std::string>& body, const std::vector<std::string>& end);
// `line` blank-padded or cut to `col` characters, then `text`.
std::string at(std::string line, size_t col, std::string_view text);

}  // namespace zq::claims::ui::detail
