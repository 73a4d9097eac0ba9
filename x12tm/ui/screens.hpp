// The transaction manager's screens: "Orvalt" (CTLD44900) with its scan,
// and its dialogs View Data (CTLD44901), "EDI Reporting" (CTLD44902), the
// claim listing (CTLD44903) and Generate (CTLD44904).
//
// No menu of the administration program names the transaction manager, so
// nothing in the programs opens these screens; CTLD44900 is the entry point
// for a caller:
//
//   x12tm::ui::OrvaltContext c;
//   c.folder = dataDir.string();          // the folder scanned and reported on
//   c.browsers = admin.programs.browsers;
//   x12tm::ui::CTLD44900(s, c);
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/session.hpp"

namespace zq::x12tm::ui {

struct OrvaltContext {
    std::string folder;                    // the scan folder (the data directory)
    std::string separator = "\\";
    std::vector<std::string> browsers;     // the browser launcher's programs
    std::vector<std::string> textEditors;  // the report editor's "Note Pad" programs
    // Opens the Database Document; empty: the browser launcher (mode 1).
    std::function<void(const std::string& file)> openPage;
};

void CTLD44900(platform::Session& s, const OrvaltContext& c);
void CTLD44901(platform::Session& s, const OrvaltContext& c);
void CTLD44902(platform::Session& s, const OrvaltContext& c);
void CTLD44903(platform::Session& s, const OrvaltContext& c);
void CTLD44904(platform::Session& s, const OrvaltContext& c);

}  // namespace zq::x12tm::ui
