// The DBF viewer and the generic table browser.
#pragma once
#include <string>

namespace zq::platform { class Session; }

namespace zq::database::ui {

// CTLD46900: "Select a DBF file" in `startFolder`, shown in the generic
// table browser.
void CTLD46900(platform::Session& s, const std::string& startFolder);
// The generic table browser on a table file (read-only, every field, headed
// by the field names); a file that is not a table says so.
void browseTable(platform::Session& s, const std::string& file, const std::string& title);

}  // namespace zq::database::ui
