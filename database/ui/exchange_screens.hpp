// The dialogs of the QIF and CSV exchange (database/exchange.hpp): the
// "Basic Input Output Utility" and its import and export dialogs. A file
// that cannot be read or written says so and nothing is changed.
#pragma once

namespace zq::platform { class Session; }

namespace zq::database::ui {

// CTLD39201: "Import QIF", "Export QIF", "Import CSV", "Export CSV", "Exit".
void CTLD39201(platform::Session& s);
// CTLD39800 "QIF Import Utility" / CTLD42100 "CSV Import Utility".
void CTLD39800(platform::Session& s);
void CTLD42100(platform::Session& s);
// CTLD39900 "QIF Export Utility".
void CTLD39900(platform::Session& s);
// CTLD42200 "CSV Export Utility".
void CTLD42200(platform::Session& s);

}  // namespace zq::database::ui
