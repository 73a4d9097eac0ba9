// The EDI contract screens: the contract editor with its five X12
// transaction configurations, the legacy contract editor, the delete
// confirmation, the choosers and the script editor.
//
// The contract screens take: mode (1 provider, 2 institution, 3 clearing
// service), owner id, carrier id ("I0000000" for a clearing service's own
// contract), clearing service id ("?" unless mode 3) and display variant
// (1 small; 2 and 3 add the configurations, the legacy editor and the
// submitter data). Each returns "00" at once, showing nothing, when the
// carrier id is not 8 characters long; "" once shown.
#pragma once
#include <string>
#include <string_view>

namespace zq::platform { class Session; }

namespace zq::x12out {

struct ContractCall {
    int mode = 1;
    std::string owner, carrier, clearing = "?";
    int variant = 2;
};

// CTLD06900: "Provider Insurance Contract Editor", "Institution Insurance
// Contract Editor" or "Clearing Service Contract Editor".
std::string CTLD06900(platform::Session& s, const ContractCall& c);
// The configuration dialog of one transaction ("AA" 270 CTLD06910, "AB" 837
// CTLD06911, "AC" 276 CTLD06913, "AD" 835 CTLD06914, "AE" 278 CTLD06915).
std::string CTLD06910(platform::Session& s, const ContractCall& c, std::string_view code);
// CTLD06901: the submitter data ("Provider Submitter Data" ...); keeps
// characters 23-42 of QDB02E (the EMC ID among them).
std::string CTLD06901(platform::Session& s, const ContractCall& c);
// CTLD06906: the receiver data ("Provider Receiver Data" ...); the receiver
// password is entered masked.
std::string CTLD06906(platform::Session& s, const ContractCall& c);
// CTLD06909: the legacy contract editor.
std::string CTLD06909(platform::Session& s, const ContractCall& c);
// CTLD06900G "Delete Insurance Contract" (kind 1-4 add " 270 Configuration"
// ... " 835 Configuration"): "Y" when "YES" was typed and "Continue"
// pressed, else `flag`.
std::string CTLD06900G(platform::Session& s, std::string_view flag, int kind);
// CTLD06900I: item 1 the editor title, items 2-5 and 7 the configuration
// labels of "AA" ... "AE", item 6 the contract key.
std::string CTLD06900I(std::string_view owner, std::string_view carrier, std::string_view clearing, int mode,
                       int item);
// Choosers: the letter chosen, `letter` when left without a choice.
std::string CTLD06902(platform::Session& s, std::string_view letter);   // "Control Mode"
std::string CTLD06903(platform::Session& s, std::string_view letter);   // "Transmission Format"
std::string CTLD06905(platform::Session& s, std::string_view letter);   // "Select Script Application"
// CTLD06907: the script editor on `keyBase` + the key letter of application
// `letter` (B "I" transmission, C "L", D "K", E "J", F "L"); "A" opens none.
void CTLD06907(platform::Session& s, std::string_view keyBase, std::string_view carrier,
               std::string_view carrierName, char letter);

// Two operations no screen opens:
// CTLD06904 "Programmable Electronic Format Editor": the text file
// <name>.zqf of the data directory in a multi-line field; "Save" writes it
// back (whole, in one step), "Exit" leaves. `name` must be a plain file
// name (no folder); a file not there yet starts empty.
void CTLD06904(platform::Session& s, std::string_view name);
// CTLD06908 "Export Script": "File Name:" (default "script.zqs", in the
// data directory unless a folder is typed) and a status "Ready" that reads
// "Please Stand By" while "Continue" writes the script of `scriptKey`
// (CTLD06908A); a file that exists is overwritten only after "The " + name
// + " exists. Overwrite it?" ("File Exists") is answered Yes.
void CTLD06908(platform::Session& s, std::string_view scriptKey);

}  // namespace zq::x12out
