// Navigation codes and the screen-flow loops of the administration program.
//
// Work screens never call one another: each screen controller returns a
// navigation code naming the next screen, and a loop calls the controllers
// one after another until a code says stop.
//
//   characters 1-3   the next screen ("000" ends the loop, "999" an error)
//              4-6   the screen that produced the code
//              7-9   the screen to return to
//              10-   ids for the next screen, by screen
//
// Each loop is data (loops.cpp): its start code, the screen numbers it
// knows in order, what it takes from the code a screen returns, and its
// "Base Loop Error" text for a screen it does not know. The controllers are
// not part of the loops: they are looked up by screen number in the
// program's ScreenTable, where each screen's own code registers it with one
// line. A screen of the loop that nobody registered says that it is not
// available in this version, and the loop ends.
//
//   admin.screens.add("104", [](shell::ScreenCall& c) {
//       return claims::CTLD10400(c.s, c.code, c.app.settings, c.ids.batch);
//   });
//
// A controller receives the code it is called with and the ids the loop
// remembers, and returns the next code. It opens its tables on entry and
// closes all of them before it returns.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::shell {

struct Admin;

// What a loop remembers between screens (empty until known).
struct NavIds {
    std::string person = "?";   // the patient of a patient loop (8), "?" when none
    std::string guarantor;      // characters 10-17 of a 17-character code (screen 137)
    std::string coverage;       // characters 10-19 of a 19-character code (screen 196)
    std::string insured;        // characters 20-27 of screen 140's 27-character code
    std::string carrier;        // characters 10-17
    std::string batch;          // characters 10-21 (046, 080, 104, 412) or 18-29
    std::string invoice;        // characters 30-39, or 10-19 (031, 168, 434)
    std::string caseId;         // characters 10-17 of screen 277's code
    std::string clearing;       // characters 40-47 of screen 292's code
    std::string form;           // character 40: the one-digit form or mode
    std::string transmission;   // CSBATCH510: the clearing service's claim format letter
};

// The fixed values the batch loops hand to the compile screens
// (213 X12 837, 467 X12 278, 481 X12 834).
struct CompileValues {
    std::string owner = "P0000000";
    std::string clearingBlock = "000000000";
    std::string separator = "\\";
    std::string lineEnd = "\r\n";
    std::string outPath, outFile, platform;   // OUTPATH, OUTFILE, PLATFORM: empty
};

// One call of a screen controller.
struct ScreenCall {
    Admin& app;                 // settings strings, directories, provider and institution
    platform::Session& s;
    std::string_view loop;      // "CBATCH510", "GBATCH510", "REMITBATCH", "CSBATCH510",
                                // "ZQ_J712", "CTLD72504A", "PATACCT713", "PATACCTOLD",
                                // "INVINQ510", "SUSINQT510"
    std::string code;           // the navigation code the screen is called with
    NavIds& ids;
    int mode = 0;               // 2: the demographics screen (129) in its second mode
    const CompileValues* compile = nullptr;   // for 213, 467 and 481 of the batch loops
};

// A screen controller: returns the next navigation code. The selectors
// that start the inquiry and patient loops are registered the same way and
// return the chosen id, or "?": "028" the patient picker "Select Patient"
// (ids.person holds the person to start at), "282" "Invoice Inquiry", "027"
// "Suspended Inquiry".
using ScreenController = std::function<std::string(ScreenCall&)>;

// The screen table: screen number ("104") -> controller.
class ScreenTable {
public:
    // Registers (or replaces) the controller of a three-digit screen number.
    void add(std::string number, ScreenController controller);
    const ScreenController* find(std::string_view number) const;
    bool has(std::string_view number) const { return find(number) != nullptr; }

private:
    std::map<std::string, ScreenController, std::less<>> screens_;
};

// The option screens of ZQXOP, by letter 15 of the [SYSTEM] settings string
// ('B' DME, 'D' anesthesia, 'E' spinal manipulation; 'C', the ambulance
// screen, is built in). Each takes the two values ZQXOP passes on and the
// line supplement string, and returns the string to keep.
using OptionScreen = std::function<std::string(Admin&, std::string_view a, std::string_view b,
                                               std::string_view supplement)>;

// ---- navigation codes

// The next screen (characters 1-3; "" when the code is shorter).
std::string navNext(std::string_view code);

// ---- the loops (each ends when its code reaches "000")

void CBATCH510(Admin& a);     // "Carrier Batch Processing"
void GBATCH510(Admin& a);     // "General Batch Processing"
void REMITBATCH(Admin& a);    // "Remittance Batch Processing"
void CSBATCH510(Admin& a);    // clearing-service batches (no menu item)
// "Patient Accounts": the loop of the claim screen type (letter 2 of the
// [CLAIM SCREEN] settings string). `person`: the patient to start the picker at.
void PATACCT(Admin& a, const std::string& person = "?");
void ZQ_J712(Admin& a, const std::string& person = "?");      // type "A"
void CTLD72504A(Admin& a, const std::string& person = "?");   // type "B"
void PATACCT713(Admin& a, const std::string& person = "?");   // type "C"
void PATACCTOLD(Admin& a, const std::string& person = "?");   // no menu item
void INVINQ510(Admin& a);     // "Invoice Inquiry"
void SUSINQT510(Admin& a);    // "Suspended Inquiry"

// ZQXOP: mode 1 returns "1" (options exist); mode 2 opens the option screen
// of letter 15 of `sysini` and returns its result ("" for OPTION=OFF and
// any letter without a screen); an option screen of a later version says
// so and returns the string unchanged.
std::string ZQXOP(Admin& a, int mode, std::string_view first, std::string_view second,
                  std::string_view sysini, std::string_view supplement);

// CTLD43200: "Ambulance Trasportation Information", the ambulance line
// supplement: edits characters 2-14 and 16-195 of the 200-character string
// and returns it ("Continue"); closed otherwise, the string comes back as it
// was.
std::string CTLD43200(platform::Session& s, std::string_view supplement);

// CTLD43400: screen 434 "Patient Account Ledger" of ids.person: every
// charge and payment of the person's invoices of provider "P0000001" by
// date with a running balance. "Select" opens the row's invoice on the type
// 2 claim screen ("032434" + return screen + invoice id), "Exit" returns
// (EXIT43400).
std::string CTLD43400(ScreenCall& call);
// EXIT43400: return screen + "434" + return screen; "000434000" when the
// return screen is 434 itself.
std::string EXIT43400(std::string_view returnScreen);

}  // namespace zq::shell
