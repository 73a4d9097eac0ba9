// The purge screens of the Utilities menu ("Data Purge") and the reporting
// date dialog. The purges themselves are in purge.hpp; these show them.
#pragma once
#include <functional>
#include <string_view>

#include "database/purge.hpp"
#include "platform/gui/kit.hpp"
#include "platform/session.hpp"
#include "platform/values.hpp"

namespace zq::database::ui {

// "Purge Utilities": a "Purge" button beside each of "Patients", "Canceled
// Invoices", "Transmission Files", "Report Files", "Databases" and "System"
// (button ids "Purge Patients" ...), and "Exit". A "Purge" runs its
// confirmed purge and closes the dialog; "Report Files" only closes it.
// The result of the purge that ran (Declined when none did).
PurgeResult CTLD16900(platform::Session& s, std::string_view sysini);

// "Database Purge": a "-" button beside each master-data kind (ids
// "Diagnosis Codes" ... "Provider") returns its kind 1 to 6; "Exit" 0.
int CTLD16901(platform::Session& s);

// "Database Purge in Progress...": "Purge " + kind word + " database.", the
// meter, "Percent" and "Complete"; runs the master-data purge and closes.
PurgeResult CTLD16902(platform::Session& s, int kind, std::string_view kindWord);

// "Set Reporting Date": "  Current Reporting Date:" with `current`, the
// entry "Enter New Reporting Date:" holding it, a small button (id
// "Calendar") that puts the date `pickDate` returns into the entry, and
// "Continue", which closes the dialog. The date entered.
using DatePicker = std::function<platform::Date(const platform::Date& shown)>;
platform::Date CTLD12300(platform::Session& s, const platform::Date& current,
                         const DatePicker& pickDate = {});

}  // namespace zq::database::ui
