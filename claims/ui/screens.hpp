// The batch screens on the GUI kit. Each controller takes the navigation
// code it is called with and returns the next one (characters 1-3 the next
// screen, 4-6 this screen, 7-9 the screen to return to, then the ids:
// 10-17 carrier, 18-29 batch, 30-39 invoice; 046, 080 and 104 give the
// chosen batch in 10-21; 292 the clearing service in 40-47).
//
// The screens run on s.kit and work through the engine of claims/: the
// owner, settings and clearing service come in a Processing.
//
// The administration program registers them in its screen table and menu
// (apps/zqk4m510/wiring.cpp): 104, 105, 106, 046, 080, 292 by number, the
// clearing-service master data under "Files/Clearing Service".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "claims/process.hpp"
#include "platform/values.hpp"

namespace zq::platform { class Session; }

namespace zq::claims::ui {

// ---- carrier batches (loop CBATCH510)

// Screen 104 "Carrier Batch Selection".
std::string CTLD10400(platform::Session& s, std::string_view code, const Processing& p);
// Screen 105 "Provider Claim Batch Header" / "Institution Claim Batch Header".
std::string CTLD10500(platform::Session& s, std::string_view code, const Processing& p);
// Screen 106 "Provider Claim Batch Detail " / "Institution Claim Batch Detail ".
std::string CTLD10600(platform::Session& s, std::string_view code, const Processing& p);

// The processing run with its dialog: display mode 0 "Provider Carrier Batch
// Processing" (Exit / Continue, then "Batch Processing Complete"), 1
// "Carrier Batch Processing" (runs when shown), 2 no dialog.
RunTotals CTLD10501(platform::Session& s, const Processing& p, std::string_view batch, std::string_view carrier,
                    std::optional<long> enteredCount, std::optional<platform::Decimal> enteredAmount,
                    int display);

// "Select Insurance Carrier": the chosen carrier id, or "" when none.
// `newCarrierLetters`: QDB10J, QDB10K, QDB10L of a carrier added here.
std::string selectCarrier(platform::Session& s, std::string_view newCarrierLetters);
// "Include Released Invoices": the answer typed ("YES" gathers).
std::string includeReleasedInvoices(platform::Session& s);

// ---- general batches (loop GBATCH510)

// Screen 046 "Solo Practice General Batch Processing"; `fromCommandFile`
// runs the processing of type All at once.
std::string CTLD04600(platform::Session& s, std::string_view code, const Processing& p,
                      bool fromCommandFile = false);
// Screen 080 "Institution/Group Practice General Batch Selection".
std::string CTLD08000(platform::Session& s, std::string_view code, const Processing& p);
// "Batch Type Selection": the batch type letter chosen, 0 for "Exit".
char CTLD04601(platform::Session& s);
// "Claim Batch Processing": the general run with its status line.
RunTotals CTLD04602(platform::Session& s, const Processing& p, char type);

// ---- clearing services

// Runs a transmission script file through the data communications (the
// administration program starts its communications program and waits).
using ScriptRunner = std::function<void(const std::string& scriptFile)>;

// Screen 291: the clearing-service master data. `soloPractice`: letter 12
// of the [SYSTEM] settings string is "A".
// `run`: "Run Script" of the transmission script editor (without one it
// says that it is not available).
void CTLD29100(platform::Session& s, bool soloPractice, const ScriptRunner& run = {});
// The editor of one service ("Clearing Service Data Editor").
void CTLD29101(platform::Session& s, std::string_view id, const ScriptRunner& run = {});
// Screen 292: clearing-service batches, driven by its step codes. `start`
// is "8" for the unattended start, else the screen starts at "1" (group) or
// "2" (solo practice). `clearing` and `format` are the loop's service and
// its claim format letter. Returns the next navigation code.
std::string CTLD29200(platform::Session& s, std::string_view code, const Processing& p, bool soloPractice,
                      std::string_view clearing, char format, bool unattendedStart = false,
                      const ScriptRunner& run = {});

// ---- batch output and registers

// Screen 047 "Batch Processing Output Control" of the batch in characters
// 10-21 of the code.
std::string CTLD04700(platform::Session& s, std::string_view code, const Processing& p);
// The next code for a carrier row of 047: a pending row goes to the output
// of its format letter (B 059, C 307, I 125, J 213) with carrier and batch;
// another letter stays on 047; "" for a row that is not pending.
std::string CTLD04701(std::string_view code, char format, std::string_view batch, std::string_view carrier,
                      char rowStatus);
// Screen 090 "Processing Register" of the owner (the clearing service in
// characters 40-47, else the run's owner); screen 089 "Remittance Processing
// Register". Both return to the screen that called.
std::string CTLD09000(platform::Session& s, std::string_view code, const Processing& p);
// Screen 068 "Batch Listing" of the batch in characters 18-29 (only the
// carrier in 10-17 when one is given).
std::string CTLD06800(platform::Session& s, std::string_view code, const Processing& p);
std::string CTLD08900(platform::Session& s, std::string_view code, const Processing& p);

// ---- patient account: claim selectors, single claim, invoice inquiry

// Screens 309 "Claims Selector (Solo)" and 310 "Claims Selector
// (Institution/Group)" of a patient: "139" + this screen twice + carrier +
// batch + claim for the claim screen; "000309309" / "000310310" for a
// patient id that is not 8 characters. `toolbar` shows the six claim review
// pictures (enabled for one second by a click in the dialog).
std::string CTLD30900(platform::Session& s, std::string_view code, const Processing& p, std::string_view patient,
                      bool toolbar);
std::string CTLD31000(platform::Session& s, std::string_view code, const Processing& p, std::string_view patient,
                      bool toolbar);
// Screen 254: single-claim processing of a released claim. Goes on to claim
// form printing (059) with carrier, batch and invoice once processed.
std::string CTLD25400(platform::Session& s, std::string_view code, const Processing& p,
                      std::string_view invoice, std::string_view patient);
// Screen 282 "Invoice Inquiry": the highlighted invoice on "Select", "?" on
// "Exit".
std::string CTLD28200(platform::Session& s, bool openFlag = true);

}  // namespace zq::claims::ui
