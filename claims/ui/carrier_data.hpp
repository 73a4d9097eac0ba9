// Screen 154 "Insurance Carrier Data": the carrier list, the carrier editor
// with its notes and master index, a new carrier, and the import and export
// of carrier lists (claims/carrier_data.hpp does the work).
#pragma once
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// Screen 154 in `order` (1 id, 2 name); `directory` is where the exchange
// files are proposed.
void CTLD15400(platform::Session& s, int order, std::string_view directory, std::string_view isysini);
// A new carrier ("Link this carrier to the Clearing Service?" when it
// applies); its id, "" when none was added (the table held elsewhere; said).
std::string addCarrier(platform::Session& s, std::string_view clearing, std::string_view isysini);
// "Insurance Carrier Edit" of one carrier; an id not of 8 characters opens nothing.
void CTLD15401(platform::Session& s, std::string_view clearing, std::string_view carrier);
// Import and export with their dialogs.
void CTLD15403(platform::Session& s, std::string_view directory);
void CTLD15404(platform::Session& s, std::string_view directory);
// "Import Type" (mode 1) / "Export Type" (2): 10-13 for the four formats,
// `mode` when closed without a choice.
int CTLD15405(platform::Session& s, int mode);

}  // namespace zq::claims::ui
